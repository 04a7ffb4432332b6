// ShowPage, ScrollPageBack, HighlightLinks and SelectLinkByIndex: filling
// the ScreenPage from the PageCache window and drawing it on rows 3 to 24,
// the key rows around it, and the link colours of the shown page.
//
// Page text goes straight into the cells, so that control bytes in a line
// show as their glyphs and nothing of a line can move the cursor or scroll.
// Link cells are clipped to columns 1-80 whatever a slot says.
#include "reading/document_errors.h"
#include "reading/page_display.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/page_cache.h"
#include "document/page_state.h"
#include "reading/session.h"
#include "platform/console.h"
#include "platform/video.h"
#include "ui/screen.h"

namespace {


void PaintRowAttr(int row, uint8_t attr) {
  for (int c = 1; c <= kScreenCols; ++c) SetCellAttribute(row, c, attr);
}

// Writes ScreenPage entry i on its row; the rest of the row is untouched.
void WriteLine(int i, uint8_t attr) {
  const LineRecord& r = Page().ScreenPage[i - 1];
  for (int p = 1; p <= r.Length(); ++p) SetCell(i + 2, p, r.At(p), attr);
}

void PaintLink(int row, const LinkSlot& s, uint8_t attr) {
  const int from = std::max<int>(1, s.startColumn);
  const int to = std::min<int>(kScreenCols, int(s.startColumn) + s.linkLength - 1);
  for (int c = from; c <= to; ++c) SetCellAttribute(row, c, attr);
}

uint8_t PlainColour(const LinkSlot& s) {
  return s.IsProgram() ? ProgramLinkAttribute : LinkAttribute;
}
uint8_t SelectedColour(const LinkSlot& s) {
  return s.IsProgram() ? SelectedProgramLinkAttribute : SelectedLinkAttribute;
}

// Before a reload while the editor's window holds unsaved edits, the window
// goes into the file. When it cannot (the message has been shown), the
// window must stay in memory with its edits: false, and nothing is reloaded.
bool WriteBackBeforeReload(DocumentWindow& window) {
  PageState& page = Page();
  if (!page.editorOn || !page.cacheDirty) return true;
  const auto writeBack = Reading().writeBackWindow;
  if (writeBack && !writeBack(window)) return false;
  window.cacheFirst = CacheInvalid;
  return true;
}

// The page stays where it is after a write-back that failed: the window as
// it is in memory, the page last shown (its lines and its top), the screen
// untouched. failed tells the caller that the page did not move.
bool KeepShownPage(int32_t& cacheFirst, int32_t& topRecord, bool& failed,
                   const LineRecord* shown, uint8_t shownLines) {
  PageState& page = Page();
  cacheFirst = page.loadedFirst;
  if (page.shownTop >= 1) topRecord = page.shownTop;
  std::memcpy(static_cast<void*>(page.ScreenPage), shown, sizeof(LineRecord) * kPageLines);
  page.linesOnPage = shownLines;
  failed = true;
  return false;
}

// A page that starts past the end of the document is not shown: topRecord
// goes back by a page (undoing the page-down that ran past the end) and the
// page on the screen and in the ScreenPage stays the current one. A
// document without any record has no page to go back to: it stays at
// record 1 with no lines.
bool PastTheEnd(int32_t& topRecord, int32_t cacheCount, uint8_t shownLines) {
  PageState& page = Page();
  topRecord -= kPageLines;
  page.linesOnPage = shownLines;
  if (topRecord < 1) topRecord = 1;
  if (page.DocumentEnd(cacheCount) < 1) {
    page.linesOnPage = 0;
    page.selected.pageTop = 0;
  }
  return false;
}

// Steps shared by ShowPage and ScrollPageBack: make the page that starts at
// topRecord current in the ScreenPage. Returns false when nothing is to be
// drawn (the page lies past the end, or the document has no lines).
bool FillPage(DocumentWindow& window, PageFlags& flags) {
  int32_t& cacheFirst = window.cacheFirst;
  int32_t& topRecord = window.topRecord;
  const int32_t& cacheCount = window.cacheCount;
  bool& failed = flags.failed;
  bool& atEnd = flags.atEnd;
  PageState& page = Page();
  const uint8_t shownLines = page.linesOnPage;
  // While the window holds unsaved edits a reload may be refused; the page
  // shown is then kept as it is.
  LineRecord shown[kPageLines];
  const bool dirty = page.editorOn && page.cacheDirty;
  if (dirty) std::memcpy(static_cast<void*>(shown), page.ScreenPage, sizeof shown);
  atEnd = false;
  page.linesOnPage = 1;
  // A page above record 1 is the first page; raising it before any load
  // keeps the window search from looking for a window before record 1.
  if (topRecord < 1) topRecord = 1;
  if (cacheFirst == CacheInvalid || cacheFirst + cacheCount - 1 < topRecord) {
    if (!WriteBackBeforeReload(window))
      return KeepShownPage(cacheFirst, topRecord, failed, shown, shownLines);
    LoadWindowOrEnd(window, flags);
  }
  if (atEnd) return PastTheEnd(topRecord, cacheCount, shownLines);
  if (topRecord < cacheFirst) {
    if (!WriteBackBeforeReload(window))
      return KeepShownPage(cacheFirst, topRecord, failed, shown, shownLines);
    cacheFirst = CacheInvalid;
    LoadWindowOrEnd(window, flags);
  }

  atEnd = false;
  page.linesOnPage = 0;
  for (int i = 1; i <= kPageLines; ++i) {
    page.linesOnPage = static_cast<uint8_t>(i);
    const int32_t n = topRecord + i - 1;
    // Read at every line: a reload inside the fill comes after a write-back
    // that may have changed the record count.
    const int32_t documentEnd = page.DocumentEnd(cacheCount);
    if (page.editorOn && page.cacheDirty && n > documentEnd) {
      page.linesOnPage = static_cast<uint8_t>(i - 1);
      atEnd = true;
      break;
    }
    if (n > cacheFirst + cacheCount - 1) {
      if (!WriteBackBeforeReload(window))
        return KeepShownPage(cacheFirst, topRecord, failed, shown, shownLines);
      cacheFirst = CacheInvalid;
      LoadWindowOrEnd(window, flags);
      // A window that still ends before line i means the file ends there:
      // filling again would load the same window for ever.
      if (atEnd || n > cacheFirst + cacheCount - 1) {
        atEnd = true;
        page.linesOnPage = static_cast<uint8_t>(i - 1);
        break;
      }
      i = 0;  // fill again from the first line with the new window
      continue;
    }
    LineRecord& entry = page.ScreenPage[i - 1];
    entry = page.PageCache[n - cacheFirst];
    if (entry.IsPageBreak()) entry.length = 0;
    if (n == documentEnd) break;
  }
  // The end of the file met before the first line: the page lies past it.
  if (page.linesOnPage == 0 && atEnd) return PastTheEnd(topRecord, cacheCount, shownLines);
  if (page.linesOnPage == 0) {
    page.selected.pageTop = 0;
    return false;
  }
  EraseMouseCursor();
  return true;
}

void FinishPage(int32_t topRecord) {
  GotoXY(1, 3);
  HighlightLinks(topRecord);
  DrawMouseCursor();
  SetTextCursorVisible(true);
}

}  // namespace

PageKeyRows& PageRows() { return Reading().keyRows; }

void ShowPage(DocumentWindow& window, PageFlags& flags) {
  if (!FillPage(window, flags)) return;
  const int32_t topRecord = window.topRecord;
  PageState& page = Page();
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  const uint8_t text = CurrentAttribute();
  Window(1, 3, 80, 25);
  ClrScr();
  Window(1, 1, 80, 25);
  SetTextCursorVisible(false);
  for (int i = 1; i <= page.linesOnPage; ++i) WriteLine(i, text);
  if (page.editorOn) {
    PutText(25, 1, kEditorKeyRow, text);
    PaintRowAttr(25, EditorStatusAttribute);
  } else {
    PutText(25, 1, PageRows().keyRow, text);
    for (int c = 1; c <= kScreenCols; ++c) SetCell(1, c, ' ', text);
    PutText(1, 1, PageRows().commandRow, text);
    PaintRowAttr(1, StatusAttribute);
    PaintRowAttr(25, StatusAttribute);
  }
  FinishPage(topRecord);
}

void ScrollPageForward(int32_t topRecord, int32_t cacheFirst, int column) {
  PageState& page = Page();
  const int32_t last = topRecord + kPageLines - 1;
  std::memmove(&page.ScreenPage[0], &page.ScreenPage[1], sizeof(LineRecord) * (kPageLines - 1));
  LineRecord& entry = page.ScreenPage[kPageLines - 1];
  entry = page.PageCache[last - cacheFirst];
  if (entry.IsPageBreak()) entry.length = 0;
  ScrollWindowUp(3, 2 + kPageLines, TextAttribute());
  WriteLine(kPageLines, TextAttribute());
  HighlightLinks(topRecord);
  DrawMouseCursor();
  SetTextCursorVisible(true);
  GotoXY(column, 2 + kPageLines);
}

void ScrollPageBack(DocumentWindow& window, PageFlags& flags) {
  if (!FillPage(window, flags)) return;
  const int32_t topRecord = window.topRecord;
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  SetTextCursorVisible(false);
  // Rows 3-23 move down one row within rows 1-24; the key row stays.
  Window(1, 1, 80, 24);
  GotoXY(1, 3);
  InsLine();
  Window(1, 1, 80, 25);
  WriteLine(1, CurrentAttribute());
  FinishPage(topRecord);
}

void HighlightLinks(int32_t topRecord) {
  PageState& page = Page();
  // Every page change ends here, scrolls included.
  page.shownTop = topRecord;
  for (int i = 1; i <= page.linesOnPage; ++i)
    for (int s = 1; s <= 3; ++s) {
      const LinkSlot& slot = page.ScreenPage[i - 1].Slot(s);
      if (!slot.Empty()) PaintLink(i + 2, slot, PlainColour(slot));
    }
  for (int i = 1; i <= page.linesOnPage; ++i) {
    const LineRecord& line = page.ScreenPage[i - 1];
    int first = 0;
    for (int s = 1; s <= 3; ++s) {
      if (line.Slot(s).Empty()) continue;
      if (!first || line.Slot(s).startColumn < line.Slot(first).startColumn) first = s;
    }
    if (first) {
      PaintLink(i + 2, line.Slot(first), SelectedColour(line.Slot(first)));
      page.selected = {topRecord, static_cast<uint8_t>(i), static_cast<uint8_t>(first)};
      return;
    }
    page.selected.pageTop = 0;
  }
  if (page.linesOnPage == 0) page.selected.pageTop = 0;
}

void SelectLinkByIndex(uint8_t index) {
  if (index == 0) return;
  PageState& page = Page();
  const int row = index / 3, slotNo = index % 3 + 1;
  // Only a row of the shown page: entries past it are left from older pages.
  if (row < 1 || row > page.linesOnPage) return;
  const LinkSlot& slot = page.ScreenPage[row - 1].Slot(slotNo);
  if (slot.Empty()) return;
  EraseMouseCursor();
  page.selected.row = static_cast<uint8_t>(row);
  page.selected.slot = static_cast<uint8_t>(slotNo);
  for (int r = 3; r <= page.linesOnPage + 2; ++r)
    for (int c = 1; c <= kScreenCols; ++c) {
      const uint8_t a = GetCellAttribute(r, c);
      if ((a & 0x70) == 0x70)
        SetCellAttribute(r, c, (a & 1) ? ProgramLinkAttribute : LinkAttribute);
    }
  PaintLink(row + 2, slot, SelectedColour(slot));
  DrawMouseCursor();
}
