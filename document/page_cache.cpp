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
  int64_t n = 0;
  if (FileSizeRecords(f, n) != 0) {
    FileClose(f);
    return Fatal("could not access file");
  }
  if (FileClose(f) != 0) return Fatal("could not access file");
  Page().recordCount = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return {};
}

DocumentError LoadCacheWindow(DocumentWindow& window, PageFlags& flags) {
  int32_t& cacheFirst = window.cacheFirst;
  int32_t& cacheCount = window.cacheCount;
  const int32_t top = window.topRecord;
  const std::string& fileName = window.fileName;
  bool& failed = flags.failed;
  bool& atEnd = flags.atEnd;
  PageState& page = Page();
  if (cacheFirst < kLowWindowStart) cacheFirst = CacheInvalid;
  // Forward when the page's last line counted so far lies past a window
  // from cacheFirst: testing the top record alone would, for a page scrolled
  // 279 records into its window, search backwards and find the window
  // before it, which does not hold the new last line.
  const int32_t lastLine = top + std::max<int32_t>(page.linesOnPage, 1) - 1;
  const bool forward = lastLine - cacheFirst > kWindowStep - 1;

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
  if (cacheFirst < 1) cacheFirst = 1;

  failed = false;
  atEnd = false;
  // Page-down forgets the window on purpose, and paging back leaves it.
  // The records of the window last read, and of the one before it, are
  // still in memory, and no file has been changed since (a rebuild through
  // a new file renamed into place counts as much as a record written): a window asked for again
  // is not read again, and a window that shares records with them reads
  // only the rest, in one block.
  const uint64_t into = HeapSerial(page.PageCache);
  const bool inStep = page.loadedCount > 0 && cacheCount == page.loadedCount && !page.cacheDirty &&
                      page.loadedInto == into && page.loadedName == fileName &&
                      page.loadedAtWrite == FileChanges();
  if (inStep && cacheFirst == page.loadedFirst) {
    CacheStats().reuses += 1;
    return {};
  }
  DosFile f;
  if (FileOpen(f, fileName, FileMode::Read, kRecordSize) != 0) {
    failed = true;
    return Fatal("error loading file");
  }
  int64_t size = 0;
  if (FileSizeRecords(f, size) != 0) {
    FileClose(f);
    failed = true;
    return Fatal("could not access file");
  }
  if (int64_t(cacheFirst) - 1 >= size) {
    FileClose(f);
    atEnd = true;
    if (forward) cacheFirst = page.loadedFirst;
    return {};
  }
  const auto want = static_cast<int32_t>(std::min<int64_t>(kWindowStep, size - (cacheFirst - 1)));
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
  const bool beforeInStep = before.count > 0 && before.name == fileName && before.into == into &&
                            before.atWrite == FileChanges();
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
    if (FileSeek(f, int64_t(cacheFirst) - 1 + missingFrom) != 0) {
      FileClose(f);
      failed = true;
      return Fatal("could not access file");
    }
    int64_t done = 0;
    const int32_t span = missingTo - missingFrom + 1;
    if (FileRead(f, page.PageCache + missingFrom, span, done) != 0) {
      failed = true;
      FileClose(f);
      return Fatal("could not read file");
    }
    // A file that ended early ends the window there.
    if (done < span) count = missingFrom + static_cast<int32_t>(done);
    CacheStats().loads += 1;
    CacheStats().recordsRead += done;
  } else {
    CacheStats().reuses += 1;
  }
  if (FileClose(f) != 0) {
    failed = true;
    return Fatal("could not read file");
  }
  if (inStep) {
    std::swap(before, current);
    before.name = fileName;
    before.into = into;
    before.atWrite = FileChanges();
  }
  cacheCount = count;
  page.loadedFirst = cacheFirst;
  page.loadedCount = cacheCount;
  page.windowLinesMoved = false;
  page.loadedName = fileName;
  page.loadedInto = into;
  page.loadedAtWrite = FileChanges();
  return {};
}
