// The stamp and the bytes of the window as loaded, and the checks made
// against them before a write.
//
// The stamp (device, inode, size, modification time) tells a file that was
// replaced, grown, cut or written since; a write within the same tick of
// the file system's clock leaves the stamp alone, so in-place writes also
// compare the records they overwrite with the bytes read there.
#include "document/on_disk.h"

#include <algorithm>
#include <cstring>

#include "document/page_state.h"

namespace {

bool SameBytes(const LineRecord& a, const LineRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every record of the document now; false when it cannot be read.
bool ReadWholeDocument(const std::string& fileName, std::vector<LineRecord>& out) {
  int32_t count = 0;
  if (CountRecordsInFile(fileName, count) != 0) return false;
  out.resize(static_cast<size_t>(count));
  int32_t read = 0;
  if (count > 0 && (ReadRecords(fileName, 1, count, out.data(), read) != 0 || read != count))
    return false;
  return true;
}

// Record n of the document now, when there is one.
bool ReadOne(const std::string& fileName, int32_t n, LineRecord& out) {
  int32_t read = 0;
  return n >= 1 && ReadRecords(fileName, n, 1, &out, read) == 0 && read == 1;
}

bool SlotAllows(const LineRecord& now, int slot, const LinkSlot& value, const LinkSlot& seen) {
  const LinkSlot& s = now.Slot(slot);
  if (value.Target() != 0) return s.Empty();
  // A deletion: the slot still holds the link that was selected.
  return !s.Empty() && s.startColumn == seen.startColumn && s.linkLength == seen.linkLength;
}

}  // namespace

void NoteWindowRead(const std::string& fileName, const FileStamp& stamp) {
  PageState& page = Page();
  page.loadedStamp = stamp;
  page.loadedName = fileName;
  page.loadedRecords.assign(page.PageCache, page.PageCache + std::max(0, page.loadedCount));
}

void NoteOwnWrite(const std::string& fileName, int32_t first, const LineRecord* records,
                  int32_t count) {
  PageState& page = Page();
  if (fileName != page.loadedName) return;
  page.loadedStamp = FileStampOf(fileName);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = int64_t(first) + i - page.loadedFirst;
    if (at >= 0 && at < int64_t(page.loadedRecords.size())) page.loadedRecords[at] = records[i];
  }
}

bool ChangedOnDisk(const std::string& fileName) {
  const PageState& page = Page();
  if (fileName != page.loadedName || page.loadedStamp.size < 0) return false;  // nothing read yet
  return !(FileStampOf(fileName) == page.loadedStamp);
}

OnDisk WindowAsLoaded(DosFile& f, int32_t first, int32_t count) {
  const PageState& page = Page();
  if (page.loadedStamp.size < 0) return OnDisk::AsLoaded;  // no window read: nothing to hold against
  if (!(FileStampOf(f) == page.loadedStamp)) return OnDisk::Changed;
  const int64_t from = int64_t(first) - page.loadedFirst;
  if (count <= 0) return OnDisk::AsLoaded;
  if (from < 0 || from + count > int64_t(page.loadedRecords.size())) return OnDisk::Changed;
  std::vector<LineRecord> now(static_cast<size_t>(count));
  int64_t done = 0;
  if (FileReadAt(f, int64_t(first) - 1, now.data(), count, done) != 0) return OnDisk::Unreadable;
  if (done != count) return OnDisk::Changed;
  for (int32_t i = 0; i < count; ++i)
    if (!SameBytes(now[i], page.loadedRecords[from + i])) return OnDisk::Changed;
  return OnDisk::AsLoaded;
}

SeenLine SeenInWindow(int32_t n, int32_t cacheFirst, int32_t cacheCount, int32_t around) {
  SeenLine seen;
  seen.number = n;
  const PageState& page = Page();
  if (cacheFirst == CacheInvalid || n < cacheFirst || n > cacheFirst + cacheCount - 1) return seen;
  const int32_t i = n - cacheFirst;
  const int32_t from = std::max(0, i - around), to = std::min(cacheCount - 1, i + around);
  seen.records.assign(page.PageCache + from, page.PageCache + to + 1);
  seen.at = i - from;
  return seen;
}

bool SameText(const LineRecord& a, const LineRecord& b) {
  return a.Text() == b.Text() && a.IsPageBreak() == b.IsPageBreak();
}

int32_t FindSeenLine(const std::vector<LineRecord>& records, const SeenLine& seen) {
  if (seen.records.empty()) return 0;
  const int64_t total = static_cast<int64_t>(records.size());
  const int32_t before = seen.at, after = static_cast<int32_t>(seen.records.size()) - 1 - seen.at;
  // The line alone first, then with more and more of its neighbours, until
  // one place is left; none, or several to the end, and it cannot be told.
  for (int32_t k = 0; k <= std::max(before, after); ++k) {
    int64_t found = 0, matches = 0;
    for (int64_t p = 0; p < total; ++p) {
      bool match = true;
      for (int32_t d = -std::min(k, before); match && d <= std::min(k, after); ++d) {
        const int64_t q = p + d;
        match = q >= 0 && q < total && SameText(records[q], seen.records[seen.at + d]);
      }
      if (match) {
        ++matches;
        found = p + 1;
      }
    }
    if (matches == 1) return static_cast<int32_t>(found);
    if (matches == 0) return 0;
  }
  return 0;
}

LinkWriteResult WriteLinkSlot(const std::string& fileName, const SeenLine& line, int slot,
                              const LinkSlot& slotValue, const SeenLine* targetSeen) {
  LinkWriteResult result;
  const LinkSlot seenSlot =
      line.records.empty() ? slotValue : line.records[line.at].Slot(slot);
  LineRecord now;
  // In step: the file is the one the window was read from, and the line and
  // the target's line still hold the text seen at their numbers.
  bool inStep = !ChangedOnDisk(fileName) && ReadOne(fileName, line.number, now) &&
                (line.records.empty() || SameText(now, line.records[line.at]));
  LineRecord targetNow;
  if (inStep && targetSeen && !targetSeen->records.empty())
    inStep = ReadOne(fileName, targetSeen->number, targetNow) &&
             SameText(targetNow, targetSeen->records[targetSeen->at]);
  result.line = line.number;
  result.target = targetSeen ? targetSeen->number : slotValue.Target();
  if (!inStep) {
    std::vector<LineRecord> all;
    if (!ReadWholeDocument(fileName, all)) return result;  // Failed
    result.line = FindSeenLine(all, line);
    if (targetSeen) result.target = FindSeenLine(all, *targetSeen);
    if (result.line == 0 || (targetSeen && result.target == 0)) {
      result.outcome = LinkWrite::LineGone;
      return result;
    }
    now = all[result.line - 1];
  }
  if (!SlotAllows(now, slot, slotValue, seenSlot)) {
    result.outcome = LinkWrite::LineGone;
    return result;
  }
  now.Slot(slot) = slotValue;
  now.Slot(slot).SetTarget(result.target);
  now.kind = 1;
  if (WriteRecord(fileName, result.line, now) != 0) {
    result.outcome = LinkWrite::Failed;
    return result;
  }
  result.record = now;
  // A window read before another program's change stays marked as stale,
  // so that the page is read again before anything else is written.
  if (inStep) NoteOwnWrite(fileName, result.line, &now, 1);
  result.outcome = inStep ? LinkWrite::Written : LinkWrite::Moved;
  return result;
}
