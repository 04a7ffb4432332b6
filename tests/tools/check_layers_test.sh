#!/usr/bin/env bash
# tools/check-layers passes on the tree as it is and fails on a copy with an
# include planted upward (document including reading) and on one with two
# folders on a level including each other (ui and document).
set -euo pipefail
src=$1
check=$src/tools/check-layers
bash "$check" "$src"

plant() {  # folder, include, what the check must say
  local tmp; tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  cp -r "$src"/{platform,ui,document,launch,reading,maker,viewer} "$tmp"/
  echo "#include \"$2\"" >> "$tmp/$1/$(ls "$tmp/$1" | grep '\.h$' | head -n 1)"
  local out
  if out=$(bash "$check" "$tmp" 2>&1); then
    echo "not caught: $1 including $2" >&2
    return 1
  fi
  grep -q "$3" <<<"$out" || { echo "unexpected report: $out" >&2; return 1; }
}
plant document reading/session.h "document includes reading"
plant viewer maker/link_screen.h "viewer includes maker"
plant ui document/page_state.h "ui includes document"
echo "planted includes caught"
