// Counting records and loading the PageCache window.
//
// Windows start at 1, 301, 601 and so on, moved back or forward by 22
// records when the page would otherwise straddle their start or end: a page
// at record 287 gets the window 23-322, one at 309 gets 301-600.
#include "document/page_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "document/document_state.h"
#include "document/on_disk.h"
#include "document/page_state.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace {
constexpr int32_t kRecentre = 22;
// Below this a window start is treated as no window at all, so that the
// search for a window always runs forward from record 1.
constexpr int32_t kLowWindowStart = 150;

// The window before the one in the PageCache, and room to set the present
// one aside while the next is put together.
HeldWindow& Held() { return Document().held; }
HeldWindow& Spare() { return Document().spare; }
}  // namespace

PageCacheStats& CacheStats() { return Document().stats; }

DocumentError CountRecords(const std::string& fileName) {
  DosFile f;
  if (FileOpen(f, fileName, FileMode::Read, kRecordSize) != 0) return Failure("could not add to file");
  ClosingFile closing(f);
  int64_t n = 0;
  if (FileSizeRecords(f, n) != 0) return Fatal("could not access file");
  if (closing.Close() != 0) return Fatal("could not access file");
  Page().recordCount = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return {};
}

namespace {

// Where the window for a page at top starts: windows start at 1, 301, 601
// and so on, moved by 22 records when the page would straddle their start
// or end. forward tells whether the search went forward.
int32_t PlaceWindow(int32_t cacheFirst, int32_t top, int32_t linesOnPage, bool& forward) {
  if (cacheFirst < kLowWindowStart) cacheFirst = CacheInvalid;
  // Forward when the page's last line counted so far lies past a window
  // from cacheFirst: testing the top record alone would, for a page scrolled
  // 279 records into its window, search backwards and find the window
  // before it, which does not hold the new last line.
  const int32_t lastLine = top + std::max<int32_t>(linesOnPage, 1) - 1;
  forward = lastLine - cacheFirst > kWindowStep - 1;
  if (top == 1) {
    cacheFirst = 1;
  } else if (forward) {
    // Until the last page line counted so far lies inside the window.
    do {
      cacheFirst += kWindowStep;
    } while (!(lastLine - cacheFirst < kWindowStep));
  } else {
    do {
      cacheFirst -= kWindowStep;
      if (cacheFirst < 1) cacheFirst = 1;
    } while (!(cacheFirst <= top - 1));
  }
  if (top < cacheFirst) cacheFirst -= kRecentre;
  if (top - cacheFirst > kWindowStep - kRecentre - 1) cacheFirst += kRecentre;
  return cacheFirst < 1 ? 1 : cacheFirst;
}

// What the records in memory were read from, to tell whether they still
// are the file's.
struct InStep {
  uint64_t into;    // heap serial of the PageCache block
  FileStamp stamp;  // the file as it is now
};

// Fills the window's want records from cacheFirst on: from the windows
// still in memory where they hold them, the rest with one seek and one
// block read. Returns the records the window holds (fewer when the file
// ended early); -1 when the seek failed, -2 when the read did.
int32_t FillWindow(DosFile& f, const std::string& fileName, int32_t cacheFirst, int32_t want,
                   bool inStep, const InStep& now) {
  PageState& page = Page();
  // The window now in memory goes aside as the one before; the records
  // wanted come from it and from the one that was before it.
  HeldWindow& before = Held();
  HeldWindow& current = Spare();
  current.first = current.count = 0;
  if (inStep) {
    current.records.assign(page.PageCache, page.PageCache + page.loadedCount);
    current.first = page.loadedFirst;
    current.count = page.loadedCount;
  }
  const bool beforeInStep = before.count > 0 && before.name == fileName && before.into == now.into &&
                            before.atWrite == FileChanges() && before.stamp == now.stamp;
  int32_t missingFrom = want, missingTo = -1;  // indexes into the window
  for (int32_t i = 0; i < want;) {
    const int32_t n = cacheFirst + i;
    int32_t copied = current.CopyTo(page.PageCache + i, n, want - i);
    if (copied == 0 && beforeInStep) copied = before.CopyTo(page.PageCache + i, n, want - i);
    if (copied > 0) {
      i += copied;
      continue;
    }
    missingFrom = std::min(missingFrom, i);
    missingTo = i;
    ++i;
  }
  int32_t count = want;
  if (missingTo >= 0) {
    if (FileSeek(f, int64_t(cacheFirst) - 1 + missingFrom) != 0) return -1;
    int64_t done = 0;
    const int32_t span = missingTo - missingFrom + 1;
    if (FileRead(f, page.PageCache + missingFrom, span, done) != 0) return -2;
    // A file that ended early ends the window there.
    if (done < span) count = missingFrom + static_cast<int32_t>(done);
    CacheStats().loads += 1;
    CacheStats().recordsRead += done;
  } else {
    CacheStats().reuses += 1;
  }
  if (inStep) {
    std::swap(before, current);
    before.name = fileName;
    before.into = now.into;
    before.atWrite = FileChanges();
    before.stamp = now.stamp;
  }
  return count;
}

// The window just read is the one in step with the file.
void NoteWindowLoaded(const DocumentWindow& window, const InStep& now) {
  PageState& page = Page();
  page.loadedFirst = window.cacheFirst;
  page.loadedCount = window.cacheCount;
  page.windowLinesMoved = false;
  page.loadedName = window.fileName;
  page.loadedInto = now.into;
  page.loadedAtWrite = FileChanges();
  NoteWindowRead(window.fileName, now.stamp);
}

}  // namespace

DocumentError LoadCacheWindow(DocumentWindow& window, PageFlags& flags) {
  PageState& page = Page();
  const std::string& fileName = window.fileName;
  bool forward = false;
  window.cacheFirst = PlaceWindow(window.cacheFirst, window.topRecord, page.linesOnPage, forward);
  flags = PageFlags{};
  // Page-down forgets the window on purpose, and paging back leaves it.
  // The records of the window last read, and of the one before it, are
  // still in memory, and no file has been changed since (a rebuild through
  // a new file renamed into place counts as much as a record written): a
  // window asked for again is not read again, and a window that shares
  // records with them reads only the rest, in one block. Another program's
  // change to the file shows in its stamp: then everything is read again.
  const InStep now{HeapSerial(page.PageCache), FileStampOf(fileName)};
  const bool inStep = page.loadedCount > 0 && window.cacheCount == page.loadedCount &&
                      !page.cacheDirty && page.loadedInto == now.into &&
                      page.loadedName == fileName && page.loadedAtWrite == FileChanges() &&
                      page.loadedStamp == now.stamp;
  if (inStep && window.cacheFirst == page.loadedFirst) {
    CacheStats().reuses += 1;
    return {};
  }
  flags.failed = true;  // until the window is read
  DosFile f;
  if (FileOpen(f, fileName, FileMode::Read, kRecordSize) != 0) return Fatal("error loading file");
  ClosingFile closing(f);
  int64_t size = 0;
  if (FileSizeRecords(f, size) != 0) return Fatal("could not access file");
  if (int64_t(window.cacheFirst) - 1 >= size) {
    flags = {false, true};
    if (forward) window.cacheFirst = page.loadedFirst;
    return {};
  }
  const auto want =
      static_cast<int32_t>(std::min<int64_t>(kWindowStep, size - (window.cacheFirst - 1)));
  const int32_t count = FillWindow(f, fileName, window.cacheFirst, want, inStep, now);
  if (count == -1) return Fatal("could not access file");
  if (count < 0) return Fatal("could not read file");
  if (closing.Close() != 0) return Fatal("could not read file");
  flags.failed = false;
  window.cacheCount = count;
  NoteWindowLoaded(window, now);
  return {};
}
