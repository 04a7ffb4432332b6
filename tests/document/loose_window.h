// The page routines over a window kept in loose variables, as the tests of
// the document layer keep it: the window is put together, used, and its
// values copied back.
#pragma once
#include <cstdint>
#include <string>

#include "document/page_state.h"
#include "reading/document_errors.h"
#include "reading/page_display.h"

template <class Routine>
void OnLooseWindow(Routine routine, int32_t& cacheFirst, int32_t& topRecord, int32_t& cacheCount,
                   const std::string& name, bool& failed, bool& atEnd) {
  DocumentWindow window{name, cacheFirst, topRecord, cacheCount};
  PageFlags flags{failed, atEnd};
  // Copied back also when the routine ends the program (Halt throws here).
  struct CopyBack {
    DocumentWindow& w;
    PageFlags& f;
    int32_t &first, &top, &count;
    bool &failed, &atEnd;
    ~CopyBack() {
      first = w.cacheFirst, top = w.topRecord, count = w.cacheCount;
      failed = f.failed, atEnd = f.atEnd;
    }
  } copyBack{window, flags, cacheFirst, topRecord, cacheCount, failed, atEnd};
  routine(window, flags);
}

inline void LoadWindowOrEnd(int32_t& cacheFirst, int32_t top, int32_t& cacheCount, bool& failed,
                            bool& atEnd, const std::string& name) {
  OnLooseWindow([](DocumentWindow& w, PageFlags& f) { LoadWindowOrEnd(w, f); }, cacheFirst, top,
                cacheCount, name, failed, atEnd);
}

inline void ShowPage(int32_t& cacheFirst, int32_t& topRecord, int32_t& cacheCount,
                     const std::string& name, bool& failed, bool& atEnd) {
  OnLooseWindow([](DocumentWindow& w, PageFlags& f) { ShowPage(w, f); }, cacheFirst, topRecord,
                cacheCount, name, failed, atEnd);
}

inline void ScrollPageBack(int32_t& cacheFirst, int32_t& topRecord, int32_t& cacheCount,
                           const std::string& name, bool& failed, bool& atEnd) {
  OnLooseWindow([](DocumentWindow& w, PageFlags& f) { ScrollPageBack(w, f); }, cacheFirst,
                topRecord, cacheCount, name, failed, atEnd);
}
