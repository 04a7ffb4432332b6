/*
 * Renders the page as text rows plus run-length attribute lines, then compares that text with a
 * stored file or rewrites the file when updating. Both writing and comparing use ScreenAsGolden,
 * so stored files and fresh renders share one format.
 */
#include "support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "platform/video.h"

std::string ScreenAsGolden() {
  std::ostringstream out;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) out << Cp437ToUtf8(GetCellChar(r, c));
    out << "|\n";
  }
  out << "attributes (row: count*attr ...)\n";
  for (int r = 1; r <= kScreenRows; ++r) {
    // Rows below 10 are zero-padded so each prefix is two digits, e.g. "07:".
    out << (r < 10 ? "0" : "") << r << ":";
    int c = 1;
    while (c <= kScreenCols) {
      const uint8_t a = GetCellAttribute(r, c);
      int n = 0;
      while (c <= kScreenCols && GetCellAttribute(r, c) == a) ++c, ++n;
      char buf[16];
      std::snprintf(buf, sizeof buf, " %d*%02X", n, a);
      out << buf;
    }
    out << "\n";
  }
  return out.str();
}

std::string CompareWithGolden(const std::string& name) {
  const std::string path = std::string(QUENDAL_GOLDEN_DIR) + "/" + name + ".txt";
  const std::string now = ScreenAsGolden();
  const char* update = std::getenv("QUENDAL_UPDATE_GOLDEN");
  // Any non-empty value not starting with '0' means update: the file is rewritten and a match
  // reported.
  if (update && *update && *update != '0') {
    std::ofstream(path, std::ios::binary) << now;
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "no golden screen " + path + " (run with QUENDAL_UPDATE_GOLDEN=1 to make it)";
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string stored = ss.str();
  if (stored == now) return {};
  // Name the first line that differs.
  std::istringstream a(stored), b(now);
  std::string la, lb;
  int line = 1;
  while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
  return "screen differs from " + path + " at line " + std::to_string(line) + "\nstored: " + la +
         "\nnow:    " + lb;
}
