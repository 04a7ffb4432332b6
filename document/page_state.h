// The page buffers and the window bookkeeping that the link screen, the
// editor, the input routines and the launcher share. The routines that fill
// them live in page_cache.cpp and page_display.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/link_record.h"
#include "platform/files.h"

constexpr int32_t CacheInvalid = -299;
constexpr int kPageLines = 22;
constexpr int kCacheCapacity = 400;  // records; a load fills at most 300
constexpr int kWindowStep = 300;

struct SelectedLink {
  int32_t pageTop = 0;  // 0: no link selected
  uint8_t row = 0;      // 1..22
  uint8_t slot = 0;     // 1..3
};

// Where the document in hand is and which part of it is in memory: its
// file, the first record of the PageCache window (CacheInvalid: none), the
// record on the first page row, and how many records the window holds.
struct DocumentWindow {
  std::string fileName;
  int32_t cacheFirst = CacheInvalid;
  int32_t topRecord = 1;
  int32_t cacheCount = 0;
};

// What a page display reports: a file failure, and a page past the end.
struct PageFlags {
  bool failed = false;
  bool atEnd = false;
};

// The link index of a row and slot: row * 3 + slot - 1 (0 means none).
inline uint8_t LinkIndex(int row, int slot) { return static_cast<uint8_t>(row * 3 + slot - 1); }

struct PageState {
  LineRecord* PageCache = nullptr;   // 400 records, heap block
  LineRecord* ScreenPage = nullptr;  // 22 records, heap block
  int32_t loadedFirst = 0;
  int32_t loadedCount = 0;
  // What the last load read, so that a window asked for again while it is
  // still in memory and in step with the file is not read a second time.
  std::string loadedName;
  uint64_t loadedInto = 0;  // heap serial of the PageCache block read into
  uint64_t loadedAtWrite = 0;  // FileChanges() at that load
  // The file as that load found it, and the window's records as read (or
  // as this program last wrote them): another program's change to the
  // document since shows against these before anything is written.
  FileStamp loadedStamp;
  std::vector<LineRecord> loadedRecords;
  int32_t recordCount = 0;
  // Where each line of the window as loaded stands now, after the editor's
  // insertions and deletions; valid while windowLinesMoved is set (the
  // first line operation since the load sets it). Records outside the
  // window that lead into it follow their text by it at the write-back.
  int32_t windowLines[kWindowStep] = {};
  bool windowLinesMoved = false;
  bool cacheDirty = false;
  bool editorOn = false;
  uint8_t linesOnPage = 0;
  // The topRecord of the page on the screen, as its links were last
  // coloured: where the page stays when a reload has to be refused.
  int32_t shownTop = 0;
  SelectedLink selected;

  // The record number of the document's last line, the editor's unsaved
  // insertions and deletions counted in.
  int32_t DocumentEnd(int32_t cacheCount) const { return cacheCount - loadedCount + recordCount; }
};

// The one instance of the program.
PageState& Page();
