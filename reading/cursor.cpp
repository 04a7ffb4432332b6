// Cursor movement and link selection on the link screen.
//
// The cursor stays on the page rows 3 .. linesOnPage + 2. Scrolling by one
// line moves the ScreenPage entries and the screen rows instead of
// redrawing the page; Up at the top goes through ScrollPageBack.
#include "reading/document_errors.h"
#include "reading/cursor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/page_cache.h"
#include "reading/page_display.h"
#include "document/page_state.h"
#include "platform/console.h"
#include "platform/video.h"
#include "ui/screen.h"

namespace {

// Page line i is shown on screen row i + 2, so rows 3 to 24 hold the page; row 25 is the key row.
constexpr int kFirstRow = 3;
constexpr int kLastRow = 24;

// With 10 lines on the page this gives row 12, the lowest row the cursor may reach on a short
// page.
int LastPageRow() { return Page().linesOnPage + 2; }

struct PageLink {
  int row;     // 1..22
  int column;  // start column
  int slot;    // 1..3
};

// Every link of the shown page in reading order; equal start columns keep
// slot order.
std::vector<PageLink> LinksInReadingOrder() {
  std::vector<PageLink> links;
  PageState& page = Page();
  for (int i = 1; i <= page.linesOnPage; ++i)
    for (int s = 1; s <= 3; ++s) {
      const LinkSlot& slot = page.ScreenPage[i - 1].Slot(s);
      if (!slot.Empty()) links.push_back({i, slot.startColumn, s});
    }
  std::stable_sort(links.begin(), links.end(), [](const PageLink& a, const PageLink& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  return links;
}

void PaintLink(const PageLink& l, bool selected) {
  const LinkSlot& s = Page().ScreenPage[l.row - 1].Slot(l.slot);
  uint8_t attr = s.IsProgram() ? ProgramLinkAttribute : LinkAttribute;
  if (selected) attr = s.IsProgram() ? SelectedProgramLinkAttribute : SelectedLinkAttribute;
  const int from = std::max(1, l.column);
  // The link's cells are clipped to columns 1-80: a link at column 78 of length 5 gives to =
  // min(80, 82) = 80.
  const int to = std::min(kScreenCols, l.column + s.linkLength - 1);
  for (int c = from; c <= to; ++c) SetCellAttribute(l.row + 2, c, attr);
}

// Tab (step +1) and Shift-Tab (step -1): the next link around the page.
void StepSelection(int step) {
  PageState& page = Page();
  // A pageTop of 0 means the page has no selected link, so Tab does nothing.
  if (page.selected.pageTop == 0) return;
  const std::vector<PageLink> links = LinksInReadingOrder();
  auto at = std::find_if(links.begin(), links.end(), [&](const PageLink& l) {
    return l.row == page.selected.row && l.slot == page.selected.slot;
  });
  if (at == links.end()) return;
  EraseMouseCursor();
  // Painting every link plain first clears the old selection's colour without having to know which
  // one it was.
  for (const PageLink& l : links) PaintLink(l, false);
  const int n = static_cast<int>(links.size());
  // Adding n keeps the index non-negative: with 4 links, Shift-Tab from index 0 gives (0 - 1 + 4)
  // % 4 = 3, the last link.
  const PageLink& next = links[((at - links.begin()) + step + n) % n];
  PaintLink(next, true);
  page.selected.row = static_cast<uint8_t>(next.row);
  page.selected.slot = static_cast<uint8_t>(next.slot);
  DrawMouseCursor();
}

}  // namespace

void CursorDown(MakerState& state, PageFlags& flags) {
  PageState& page = Page();
  const int col = WhereX(), row = WhereY();
  if (page.linesOnPage == 0) return;
  // On a page shorter than the screen, the cursor never goes below the page's last line.
  if (page.linesOnPage < kPageLines && row >= LastPageRow()) return;
  if (row < kLastRow) {
    GotoXY(col, row + 1);
    return;
  }
  // When the page already shows the document's last line, Down at the bottom row does nothing.
  if (state.topRecord + kPageLines > page.DocumentEnd(state.cacheCount)) return;
  state.topRecord += 1;
  EraseMouseCursor();
  const int32_t last = state.topRecord + kPageLines - 1;
  // The line scrolled in must lie in the cache window. If it is still missing after a load, the
  // step is undone and the screen is left as it was.
  if (last > state.cacheFirst + state.cacheCount - 1) {
    LoadWindowOrEnd(state, flags);
    if (flags.atEnd || last > state.cacheFirst + state.cacheCount - 1) {
      state.topRecord -= 1;
      DrawMouseCursor();
      return;
    }
  }
  // ScrollPageForward shifts the ScreenPage by one entry and reads only the new bottom line from
  // the cache.
  ScrollPageForward(state.topRecord, state.cacheFirst, col);
}

void CursorUp(MakerState& state, PageFlags& flags) {
  const int col = WhereX(), row = WhereY();
  if (state.topRecord == 1 && row <= kFirstRow) return;
  if (row > kFirstRow) {
    GotoXY(col, row - 1);
    return;
  }
  // ScrollPageBack refills the page from the lowered topRecord, so the cursor is put back on row
  // 3.
  state.topRecord -= 1;
  ScrollPageBack(state, flags);
  GotoXY(col, kFirstRow);
}

void CursorLeft(MakerState& state, PageFlags& flags) {
  const int col = WhereX(), row = WhereY();
  if (col > 1) {
    GotoXY(col - 1, row);
  } else if (row <= kFirstRow) {
    CursorUp(state, flags);
    // WhereY is read again because CursorUp may have scrolled and left the cursor on row 3.
    GotoXY(kScreenCols, WhereY());
  } else {
    GotoXY(kScreenCols, row - 1);
  }
}

void CursorRight(MakerState& state, PageFlags& flags) {
  const int col = WhereX(), row = WhereY();
  if (col < kScreenCols) {
    GotoXY(col + 1, row);
  } else if (row == kLastRow) {
    // The cursor stays in column 80 on the new bottom line; it does not go to column 1.
    CursorDown(state, flags);
  } else if (row < LastPageRow()) {
    GotoXY(1, row + 1);
  }
}

void ScrollByWheel(MakerState& state, PageFlags& flags, int step) {
  const int col = WhereX(), row = WhereY();
  for (int i = 0; i < kWheelLines; ++i) {
    const int32_t top = state.topRecord;
    if (step > 0) {
      // Placing the cursor on the edge row makes each step scroll the page instead of moving the
      // cursor.
      GotoXY(col, kLastRow);
      CursorDown(state, flags);
    } else {
      GotoXY(col, kFirstRow);
      CursorUp(state, flags);
    }
    if (state.topRecord == top) break;  // at an end of the document
  }
  GotoXY(col, row);
}

void SelectNextLink() { StepSelection(+1); }
void SelectPreviousLink() { StepSelection(-1); }
