// The document layer's share of the session (reading/session.h): the page
// and window bookkeeping, and the windows kept in memory. The session binds
// a fresh one; until then a default one serves.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document/link_record.h"
#include "document/page_cache.h"
#include "document/page_state.h"
#include "platform/files.h"

// A copy of a window that was in the PageCache, and what it was in step
// with when it was taken.
struct HeldWindow {
  std::vector<LineRecord> records;
  int32_t first = 0, count = 0;
  std::string name;
  uint64_t into = 0, atWrite = 0;
  FileStamp stamp;  // the file it was read from

  // Copies the held records from record number n on, at most max of them;
  // returns how many.
  int32_t CopyTo(LineRecord* out, int32_t n, int32_t max) const {
    if (n < first || n >= first + count) return 0;
    const int32_t k = std::min(max, first + count - n);
    std::memcpy(static_cast<void*>(out), records.data() + (n - first), sizeof(LineRecord) * k);
    return k;
  }
};

struct DocumentState {
  PageState page;
  HeldWindow held;   // the window before the one in the PageCache
  HeldWindow spare;  // the present one, set aside while the next is read
  PageCacheStats stats;
};

DocumentState& Document();
void BindDocumentState(DocumentState& state);
