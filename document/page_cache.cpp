// Counting records and loading the PageCache window.
//
// Windows start at 1, 301, 601 and so on, moved back or forward by 22
// records when the page would otherwise straddle their start or end: a page
// at record 287 gets the window 23-322, one at 309 gets 301-600.
#include "document/page_cache.h"

#include <algorithm>
#include <cstring>

#include "document/page_state.h"
#include "platform/exit_chain.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "ui/message_box.h"

namespace {
constexpr int32_t kRecentre = 22;
// Below this a window start is treated as no window at all, so that the
// search for a window always runs forward from record 1.
constexpr int32_t kLowWindowStart = 150;
}  // namespace

PageCacheStats& CacheStats() {
  static PageCacheStats stats;
  return stats;
}

void FatalFileError(std::string_view message) {
  MessageBox(message);
  Halt(0);
}

void CountRecords(const std::string& fileName) {
  DosFile f;
  if (FileOpen(f, fileName, FileMode::Read, kRecordSize) != 0) {
    MessageBox("could not add to file");
    return;
  }
  int64_t n = 0;
  if (FileSizeRecords(f, n) != 0) {
    FileClose(f);
    FatalFileError("could not access file");
  }
  if (FileClose(f) != 0) FatalFileError("could not access file");
  Page().recordCount = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

void LoadCacheWindow(int32_t& cacheFirst, int32_t top, int32_t& cacheCount, bool& failed,
                     bool& atEnd, const std::string& fileName) {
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
  // Page-down forgets the window on purpose. The records of the window last
  // read are still in memory, unchanged by any write since: a window asked
  // for again is not read again, and a window further on keeps the part it
  // shares with the last one and reads only the rest.
  int32_t kept = 0;
  const bool inStep = page.loadedCount > 0 && cacheCount == page.loadedCount && !page.cacheDirty &&
                      page.loadedInto == HeapSerial(page.PageCache) &&
                      page.loadedName == fileName && page.loadedAtWrite == RecordWrites();
  if (inStep && cacheFirst == page.loadedFirst) {
    CacheStats().reuses += 1;
    return;
  }
  const int32_t loadedEnd = page.loadedFirst + page.loadedCount;  // one past the last
  if (inStep && cacheFirst > page.loadedFirst && cacheFirst < loadedEnd) {
    kept = loadedEnd - cacheFirst;
    std::memmove(page.PageCache, page.PageCache + (cacheFirst - page.loadedFirst),
                 sizeof(LineRecord) * kept);
  }
  DosFile f;
  if (FileOpen(f, fileName, FileMode::Read, kRecordSize) != 0) {
    failed = true;
    FatalFileError("error loading file");
  }
  if (FileSeek(f, int64_t(cacheFirst) - 1 + kept) != 0) {
    FileClose(f);
    failed = true;
    FatalFileError("could not access file");
  }
  int64_t size = 0;
  if (FileSizeRecords(f, size) != 0) {
    FileClose(f);
    failed = true;
    FatalFileError("could not access file");
  }
  if (kept == 0 && int64_t(cacheFirst) - 1 >= size) {
    FileClose(f);
    atEnd = true;
    if (forward) cacheFirst = page.loadedFirst;
    return;
  }
  int64_t done = 0;
  if (FileRead(f, page.PageCache + kept, kWindowStep - kept, done) != 0) {
    failed = true;
    FileClose(f);
    FatalFileError("could not read file");
  }
  cacheCount = kept + static_cast<int32_t>(done);
  page.loadedFirst = cacheFirst;
  CacheStats().loads += 1;
  CacheStats().recordsRead += done;
  if (FileClose(f) != 0) {
    failed = true;
    FatalFileError("could not read file");
  }
  page.loadedCount = cacheCount;
  page.loadedName = fileName;
  page.loadedInto = HeapSerial(page.PageCache);
  page.loadedAtWrite = RecordWrites();
}
