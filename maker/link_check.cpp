// The link file checks: one record at a time, the file streamed through a
// fixed buffer so that memory does not grow with the document.
#include "maker/link_check.h"

#include <algorithm>
#include <memory>

#include "maker/file_words.h"
#include "platform/files.h"

namespace {

constexpr int kBlockRecords = 10000;  // records read at a time (1 MB)

std::string Columns(int from, int to) { return std::to_string(from) + "-" + std::to_string(to); }

// The column to name for a link: its first column when that is on the line.
int JumpColumn(const LinkSlot& s) {
  return s.startColumn >= 1 && s.startColumn <= kLineWidth ? s.startColumn : 1;
}

// Whether the characters a program button covers give no command: all of
// them blank or NUL, or past the line's text (shown as blanks).
bool BlankCommand(const LineRecord& r, const LinkSlot& s) {
  const int last = std::min(s.startColumn + s.linkLength - 1, std::min(kLineWidth, r.Length()));
  for (int c = std::max<int>(s.startColumn, 1); c <= last; ++c)
    if (r.At(c) != ' ' && r.At(c) != 0) return false;
  return true;
}

}  // namespace

int CheckLinkRecord(const LineRecord& r, int64_t n, int64_t recordCount, const ProblemReport& report) {
  // The common sound record costs a few compares.
  int used = 0;
  for (int s = 1; s <= 3; ++s) used += !r.Slot(s).Empty();
  if (r.kind == 1 && r.length <= kLineWidth && used == 0) return 0;

  int found = 0;
  auto say = [&](int column, std::string text) {
    ++found;
    report(CheckProblem{n, column, std::move(text)});
  };
  if (r.kind != 1) say(1, "kind byte " + std::to_string(r.kind) + " is not 1 (not a line record)");
  if (r.length > kLineWidth)
    say(1, "length byte " + std::to_string(r.length) + " is over 80");
  for (int i = 1; i <= 3; ++i) {
    const LinkSlot& s = r.Slot(i);
    if (s.Empty()) continue;
    const std::string slot = "slot " + std::to_string(i);
    const int first = s.startColumn, last = s.startColumn + s.linkLength - 1;
    if (s.linkLength == 0)
      say(JumpColumn(s), "link in " + slot + " covers no column (length 0)");
    else if (first < 1 || last > kLineWidth)
      say(JumpColumn(s), "link in " + slot + " covers columns " + Columns(first, last) +
                             ", outside 1-80");
    const int32_t t = s.Target();
    if (t != kProgramTarget && (t < 1 || t > recordCount))
      say(JumpColumn(s), "link in " + slot + " leads to record " + std::to_string(t) +
                             (recordCount > 0 ? ", not a record of the document (1-" +
                                                    std::to_string(recordCount) + ")"
                                              : ", but the document has no records"));
    if (t == kProgramTarget && BlankCommand(r, s))
      say(JumpColumn(s), "program button in " + slot + " has no command (its text is " +
                             (s.linkLength == 0 ? "empty)" : "blank)"));
  }
  for (int i = 1; i <= 3; ++i)
    for (int j = i + 1; j <= 3; ++j) {
      const LinkSlot &a = r.Slot(i), &b = r.Slot(j);
      if (a.Empty() || b.Empty() || a.linkLength == 0 || b.linkLength == 0) continue;
      const int aEnd = a.startColumn + a.linkLength - 1, bEnd = b.startColumn + b.linkLength - 1;
      if (a.startColumn > bEnd || b.startColumn > aEnd) continue;
      const LinkSlot& later = a.startColumn >= b.startColumn ? a : b;
      say(JumpColumn(later), "links in slots " + std::to_string(i) + " and " + std::to_string(j) +
                                 " overlap (columns " + Columns(a.startColumn, aEnd) + " and " +
                                 Columns(b.startColumn, bEnd) + ")");
    }
  return found;
}

std::string CheckLinkFile(const std::string& name, const ProblemReport& report,
                          const ByteProgress& progress, int64_t& problems) {
  problems = 0;
  DosFile f;
  int64_t size = 0;
  if (std::string why = OpenForReading(f, name, size); !why.empty()) return why;
  const int64_t records = size / kRecordSize;
  auto block = std::make_unique<LineRecord[]>(kBlockRecords);
  int64_t n = 0;
  std::string failure;
  while (n < records) {
    int64_t got = 0;
    const int64_t want = std::min<int64_t>(kBlockRecords, records - n);
    if (FileRead(f, block.get(), want * kRecordSize, got) != 0) {
      failure = "cannot be read";
      break;
    }
    got /= kRecordSize;
    for (int64_t i = 0; i < got; ++i) problems += CheckLinkRecord(block[i], n + i + 1, records, report);
    n += got;
    if (got < want) {
      failure = "became shorter while it was read";
      break;
    }
    if (progress) progress(n * kRecordSize, size);
  }
  (void)FileClose(f);  // only read: what it held has been read or the failure told
  if (!failure.empty()) return failure;
  if (const int64_t rest = size % kRecordSize) {
    ++problems;
    report(CheckProblem{records + 1, 1,
                        "file size " + std::to_string(size) +
                            " is not a whole number of 100-byte records (" + std::to_string(rest) +
                            " bytes of a partial record at the end)"});
  }
  return {};
}
