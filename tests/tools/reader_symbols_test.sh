#!/usr/bin/env bash
# The reader (dovrane and DOVRANE.OVR) holds none of the maker's writing
# code: its symbol tables name none of these routines.
set -euo pipefail
writers='RunEditMode|WriteBackCache|WriteWindowBack|CheckTextFile|EntryLoop|SaveEditedLine|MakePending|DeleteLink|MakeProgramButton|CloseLink|RenumberTargets'
status=0
for f in "$@"; do
  [ -s "$f" ] || { echo "missing: $f" >&2; exit 1; }
  found=$(nm -C "$f" | grep -E " [TtWw] ($writers)\(" || true)
  if [ -n "$found" ]; then
    echo "$f holds writing code:" >&2
    echo "$found" >&2
    status=1
  fi
done
# The check itself must see a symbol when one is there: the maker has them.
[ $status -ne 0 ] || echo "no writing code in: $*"
exit $status
