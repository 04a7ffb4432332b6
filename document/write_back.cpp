// WriteWindowBack and RenumberTargets: bringing the editor's PageCache
// window into the link file. The notice while it works, its messages and
// the write-back at the program's end are the maker's (maker/save_window).
//
// A window that kept its length is written over its own records with one
// seek and one block write. A window that grew or shrank moves every record
// after it, so the whole document is written anew into a hidden file beside
// the link file (the head copied in blocks of 600 records, the window, the
// tail in blocks), flushed, and renamed over the link file in one step: a
// failure or a kill at any point leaves the old document whole under its
// name, and the next document is never seen half-written. The hidden file
// never ends in ".qdv", so nothing lists it as a document.
//
// A failure returns its message, leaves the link file as it was and keeps
// the window dirty, so that the edits stay in memory and nobody drops them.
#include "document/write_back.h"

#include <algorithm>
#include <cstring>

#include "document/on_disk.h"
#include "document/page_state.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace {

constexpr int32_t kCopyRecords = 600;  // one block of the copy buffer
constexpr int64_t kBlocksPerFlushStart = 16;  // about 1 MB
constexpr const char* kCannotOpen = "Could not acces file";
constexpr const char* kCannotAccess = "Could not access file";

// The copy buffer, from the heap for the duration of one write-back.
class CopyBuffer {
 public:
  CopyBuffer()
      : mark_(MarkHeap()),
        records_(static_cast<LineRecord*>(HeapTake(sizeof(LineRecord) * kCopyRecords))) {}
  ~CopyBuffer() { ReleaseHeap(mark_); }
  CopyBuffer(const CopyBuffer&) = delete;
  CopyBuffer& operator=(const CopyBuffer&) = delete;
  LineRecord* records() const { return records_; }

 private:
  HeapMark mark_;
  LineRecord* records_;
};

// The last record of the document after the write. A document emptied
// entirely has no record to lead to; targets then keep at least 1, so that
// a link never turns into an empty slot.
int32_t LastRecord(int32_t cacheCount) {
  return std::max<int32_t>(1, Page().DocumentEnd(cacheCount));
}

// Brings the targets of window records that lead past the document's end
// back to its last record.
void ClampWindowTargets(LineRecord* records, int32_t count, int32_t last) {
  for (int32_t i = 0; i < count; ++i)
    for (LinkSlot& s : records[i].slots)
      if (s.Target() > last) s.SetTarget(last);
}

// Writes the window at the file's position, from the copy buffer: its
// targets are clamped there, so that the window in memory changes only
// once the file holds it.
bool WriteWindow(DosFile& f, LineRecord* buffer, int32_t cacheCount) {
  if (cacheCount == 0) return true;
  std::memcpy(static_cast<void*>(buffer), Page().PageCache, sizeof(LineRecord) * cacheCount);
  ClampWindowTargets(buffer, cacheCount, LastRecord(cacheCount));
  return FileWrite(f, buffer, cacheCount) == 0;
}

DocumentError WriteInPlace(DosFile& link, int32_t cacheCount) {
  const PageState& page = Page();
  bool written;
  {
    CopyBuffer buffer;
    written = FileSeek(link, int64_t(page.loadedFirst) - 1) == 0 &&
              WriteWindow(link, buffer.records(), cacheCount);
  }
  const bool closed = FileClose(link) == 0;
  if (written && closed) return {};
  return Failure(kCannotAccess);
}

// Copies records from the link file's position into out through
// RenumberTargets: count of them, or (count < 0) up to the end of the file.
// False on a failure, or when fewer than count records were there.
bool CopyRecords(DosFile& link, DosFile& out, LineRecord* buffer, int64_t count,
                 int32_t cacheCount) {
  const bool toEnd = count < 0;
  int64_t blocks = 0;
  while (toEnd || count > 0) {
    const int64_t want = toEnd ? kCopyRecords : std::min<int64_t>(kCopyRecords, count);
    int64_t done = 0;
    if (FileRead(link, buffer, want, done) != 0) return false;
    if (done == 0) return toEnd;
    RenumberTargets(buffer, done, cacheCount);
    if (FileWrite(out, buffer, done) != 0) return false;
    // The disk works while the copy goes on, rather than all at the flush.
    if (++blocks % kBlocksPerFlushStart == 0) FileStartFlush(out);
    if (!toEnd) {
      if (done < want) return false;
      count -= done;
    }
  }
  return true;
}

DocumentError Rebuild(DosFile& link, const std::string& fileName, int32_t cacheCount) {
  PageState& page = Page();
  DosFile out;
  std::string tempName;
  if (FileCreateReplacement(out, fileName, kRecordSize, tempName) != 0) {
    (void)FileClose(link);  // only read from: the failure told is the new file's
    return Failure(kCannotAccess);
  }
  bool ok;
  {
    CopyBuffer buffer;
    ok = CopyRecords(link, out, buffer.records(), int64_t(page.loadedFirst) - 1, cacheCount) &&
         WriteWindow(out, buffer.records(), cacheCount) &&
         FileSeek(link, int64_t(page.loadedFirst) - 1 + page.loadedCount) == 0 &&
         CopyRecords(link, out, buffer.records(), -1, cacheCount);
  }
  const bool closed = FileClose(link) == 0;
  if (ok && closed && FileCommitReplacement(out, tempName, fileName) == 0) {
    page.recordCount += cacheCount - page.loadedCount;
    return {};
  }
  FileDiscardReplacement(out, tempName);
  return Failure(kCannotAccess);
}

}  // namespace

void RenumberTargets(LineRecord* records, int64_t count, int32_t cacheCount) {
  const PageState& page = Page();
  const int32_t d = cacheCount - page.loadedCount;
  // Past the window means at or past its end as it was loaded: that is
  // where the records that move begin in the old file.
  const int64_t windowEnd = int64_t(page.loadedFirst) + page.loadedCount;
  const int32_t last = LastRecord(cacheCount);
  const int64_t tracked = std::min<int32_t>(page.loadedCount, kWindowStep);
  for (int64_t i = 0; i < count; ++i)
    for (LinkSlot& s : records[i].slots) {
      const int32_t t = s.Target();
      if (t < page.loadedFirst || t < 1) continue;  // before the window, 0 and -1
      int64_t now = t;
      if (t >= windowEnd)
        now = int64_t(t) + d;
      else if (page.windowLinesMoved && t - page.loadedFirst < tracked)
        now = page.windowLines[t - page.loadedFirst];
      else
        continue;
      s.SetTarget(static_cast<int32_t>(std::clamp<int64_t>(now, 1, last)));
    }
}

void ShiftWindowLines(int32_t from, int32_t by) {
  PageState& page = Page();
  const int32_t tracked = std::min<int32_t>(page.loadedCount, kWindowStep);
  if (!page.windowLinesMoved) {
    for (int32_t i = 0; i < tracked; ++i) page.windowLines[i] = page.loadedFirst + i;
    page.windowLinesMoved = true;
  }
  for (int32_t i = 0; i < tracked; ++i)
    if (page.windowLines[i] >= from) page.windowLines[i] += by;
}

DocumentError WriteWindowBack(const std::string& fileName, int32_t cacheCount,
                              bool overwriteChanges) {
  PageState& page = Page();
  DosFile link;
  if (FileOpen(link, fileName, FileMode::ReadWrite, kRecordSize) != 0) return Failure(kCannotOpen);
  // The writes below close the file themselves; this closes it on the way
  // out of a failure before them.
  ClosingFile closing(link);
  // Another program may have written the document since the window was
  // read: its lines would be lost under the window, or the window would
  // land on other lines. Nothing is written unless the author says so.
  const OnDisk onDisk = WindowAsLoaded(link, page.loadedFirst, page.loadedCount);
  if (onDisk == OnDisk::Unreadable || (onDisk == OnDisk::Changed && !overwriteChanges))
    return onDisk == OnDisk::Unreadable ? Failure(kCannotAccess) : ChangedOnDisk();
  // Another program may have cut the file short since the window was read:
  // its records are no longer where the window goes.
  int64_t records = 0;
  if (FileSizeRecords(link, records) != 0 ||
      records < int64_t(page.loadedFirst) - 1 + page.loadedCount) {
    return Failure(kCannotAccess);
  }
  page.recordCount = static_cast<int32_t>(std::min<int64_t>(records, INT32_MAX));
  // The window holds no more records than the copy buffer.
  static_assert(kCacheCapacity <= kCopyRecords);
  const int32_t end = LastRecord(cacheCount);
  // Lines that moved inside a window of unchanged length (one inserted,
  // one deleted) move the targets of records outside it too.
  const bool inPlace = cacheCount == page.loadedCount && !page.windowLinesMoved;
  if (const DocumentError e =
          inPlace ? WriteInPlace(link, cacheCount) : Rebuild(link, fileName, cacheCount))
    return e;
  page.windowLinesMoved = false;
  // The window as the file now holds it (recordCount has moved on).
  ClampWindowTargets(page.PageCache, cacheCount, end);
  page.cacheDirty = false;
  if (inPlace)
    NoteOwnWrite(fileName, page.loadedFirst, page.PageCache, cacheCount);
  else
    NoteOwnWrite(fileName, 0, nullptr, 0);
  return {};
}
