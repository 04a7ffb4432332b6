// The PageCache window: counting a link file's records and reading the
// window of up to 300 records around the page to be shown, with one open,
// one seek and one block read. Drawing the page is page_display.cpp's.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/document_error.h"
#include "document/page_state.h"

// Counts the records of the document into Page().recordCount. A file that
// cannot be opened leaves the count as it was (the load that follows then
// fails); any later failure is fatal.
DocumentError CountRecords(const std::string& fileName);

// Chooses a window that holds record topRecord (and, going forward, the page's
// lines counted so far) and reads it into the PageCache. A window starting
// past the end of the file sets atEnd and reads nothing; going forward,
// cacheFirst is then put back to the last loaded window. A file failure
// sets failed and is fatal.
DocumentError LoadCacheWindow(DocumentWindow& window, PageFlags& flags);

// Disk traffic of the window, for the benchmarks.
struct PageCacheStats {
  int64_t loads = 0;        // block reads
  int64_t recordsRead = 0;  // records they brought in
  int64_t reuses = 0;       // windows asked for again and still in memory
};
PageCacheStats& CacheStats();
