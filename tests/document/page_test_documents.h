// Link files for the page and link screen tests: numbered lines, links put
// into slots, page-break lines, and the file's bytes.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "document/link_record.h"

namespace testdoc {

// A converted line: the lead cell 0, then the text.
inline LineRecord Line(const std::string& text) {
  LineRecord r = BlankRecord();
  const size_t n = text.size() > 79 ? 79 : text.size();
  r.length = static_cast<uint8_t>(n + 1);
  std::memcpy(r.text + 1, text.data(), n);
  return r;
}

inline LineRecord PageBreak() {
  LineRecord r = BlankRecord();
  r.length = 2;
  r.text[1] = kFormFeed;
  return r;
}

inline void SetLink(LineRecord& r, int slot, int32_t target, int start, int length) {
  r.Slot(slot).SetTarget(target);
  r.Slot(slot).startColumn = static_cast<uint8_t>(start);
  r.Slot(slot).linkLength = static_cast<uint8_t>(length);
}

// Records 1..n reading "line 1", "line 2", ...
inline std::vector<LineRecord> Numbered(int n) {
  std::vector<LineRecord> doc;
  for (int i = 1; i <= n; ++i) doc.push_back(Line("line " + std::to_string(i)));
  return doc;
}

inline std::string Bytes(const std::vector<LineRecord>& doc) {
  return std::string(reinterpret_cast<const char*>(doc.data()), doc.size() * sizeof(LineRecord));
}

inline std::string RecordBytes(const LineRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

}  // namespace testdoc
