// The link commands and the PendingLink.
//
// A new link is written into the line as the file holds it at that moment
// (the one record is read back first), not into the copy taken when the
// marking began: a link deleted from the same line meanwhile stays deleted,
// and a page-break line keeps its stored length.
#include "reading/document_errors.h"
#include "maker/links.h"

#include <algorithm>

#include "document/page_cache.h"
#include "reading/page_display.h"
#include "document/page_state.h"
#include "platform/console.h"
#include "platform/video.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "reading/marking.h"

namespace {

constexpr uint8_t kLineChar = 0xC4;
constexpr int kLinkHelpTopic = 6;

void Refuse(const char* message) { MessageBox(message); }

// Puts the line character back over the " Link Pending " notice.
void ClearPendingNotice() {
  EraseMouseCursor();
  for (int c = 1; c <= 20; ++c) SetCellChar(2, c, kLineChar);
  DrawMouseCursor();
}

// Writes the pending slot into record n as the file now holds it.
LineRecord WritePendingSlot(const std::string& fileName, int32_t n) {
  const PendingLink& p = ThePendingLink();
  LineRecord line;
  int32_t read = 0;
  if (ReadRecords(fileName, n, 1, &line, read) != 0 || read != 1)
    FatalFileError("Could not access disk");
  line.Slot(p.slot) = p.record.Slot(p.slot);
  line.kind = 1;
  if (WriteRecord(fileName, n, line) != 0) FatalFileError("Could not access disk");
  return line;
}

// HighlightLinks writes cells and leaves the mouse cursor to its caller:
// outside ShowPage the commands erase the mouse cursor around it, or a cell
// recoloured under the block would get its old colour back when the mouse
// cursor next moves.

// Puts a record that was just written into the ScreenPage and, when it
// lies inside the window, into the PageCache.
void PutIntoPage(const MakerState& state, int row, const LineRecord& line) {
  PageState& page = Page();
  const int32_t n = state.topRecord + row - 1;
  if (n >= state.cacheFirst && n <= state.cacheFirst + state.cacheCount - 1 &&
      state.cacheFirst != CacheInvalid)
    page.PageCache[n - state.cacheFirst] = line;
  LineRecord& entry = page.ScreenPage[row - 1];
  entry = line;
  if (entry.IsPageBreak()) entry.length = 0;
}

}  // namespace

void MarkNext(MakerState& state) {
  PageState& page = Page();
  const int x = WhereX(), y = WhereY();
  if (y < 3 || y > page.linesOnPage + 2) return;  // no line under the cursor
  if (x >= kScreenCols) return;
  EraseMouseCursor();
  const bool overlaps = IsLinkCellAttribute(GetCellAttribute(y, x + 1)) ||
                        (state.linkState != Marked && IsLinkCellAttribute(GetCellAttribute(y, x)));
  DrawMouseCursor();
  if (overlaps) {
    SetTextCursorVisible(false);
    Refuse("Cannot overlap another link");
    SetTextCursorVisible(true);
    return;
  }
  if (state.linkState == Pending) {
    state.linkState = Idle;
    EraseMouseCursor();
    for (int c = 1; c <= 20; ++c) SetCellChar(2, c, kLineChar);
    for (int r = 3; r <= page.linesOnPage + 2; ++r)
      for (int c = 1; c <= kScreenCols; ++c)
        if (IsMarkCellAttribute(GetCellAttribute(r, c))) SetCellAttribute(r, c, TextAttribute());
    DrawMouseCursor();
  }
  PendingLink& p = ThePendingLink();
  if (state.linkState == Idle) {
    const LineRecord& line = page.ScreenPage[y - 3];
    int slot = 0;
    for (int s = 3; s >= 1; --s)
      if (line.Slot(s).Empty()) slot = s;
    if (!slot) {
      Refuse("3 Links this line already");
      return;
    }
    EraseMouseCursor();
    SaveScreen();
    DrawMouseCursor();
    state.linkState = Marked;
    p.record = line;
    p.pageTop = state.topRecord;
    p.row = static_cast<uint8_t>(y - 2);
    p.slot = static_cast<uint8_t>(slot);
    p.linkIndex = LinkIndex(p.row, slot);
    p.record.Slot(slot).startColumn = static_cast<uint8_t>(x);
    p.record.Slot(slot).linkLength = 1;
    p.record.kind = 1;
  }
  EraseMouseCursor();
  SetCellAttribute(y, x, MarkAttribute);
  GotoXY(x + 1, y);
  SetCellAttribute(y, x + 1, MarkAttribute);
  DrawMouseCursor();
  p.record.Slot(p.slot).linkLength += 1;
}

void MakePending(MakerState& state) {
  if (state.linkState == Idle) {
    Refuse("No link highlighted");
    return;
  }
  EraseMouseCursor();
  state.linkState = Pending;
  constexpr char kNotice[] = " Link Pending ";
  for (int c = 1; c <= 14; ++c) SetCellChar(2, c, static_cast<uint8_t>(kNotice[c - 1]));
  DrawMouseCursor();
}

void CloseLink(MakerState& state, PageFlags& flags) {
  if (state.linkState != Pending) {
    Refuse("No link pending");
    return;
  }
  state.linkState = Idle;
  PendingLink& p = ThePendingLink();
  p.record.Slot(p.slot).SetTarget(state.topRecord);
  const LineRecord line = WritePendingSlot(state.fileName, p.pageTop + p.row - 1);
  SetTextCursorVisible(false);
  state.cacheFirst = CacheInvalid;
  state.topRecord = p.pageTop;
  ShowStatePage(state, flags);
  if (p.row <= Page().linesOnPage) PutIntoPage(state, p.row, line);
  EraseMouseCursor();
  HighlightLinks(state.topRecord);
  DrawMouseCursor();
  SelectLinkByIndex(p.linkIndex);
  TextColor(15);
  ClearPendingNotice();
  SetTextCursorVisible(true);
  GotoXY(1, 3);
}

void MakeProgramButton(MakerState& state) {
  if (state.linkState != Marked) {
    Refuse("No link highlighted");
    return;
  }
  if (!YesNoPrompt("Make a program button?", kLinkHelpTopic)) return;
  PendingLink& p = ThePendingLink();
  p.record.Slot(p.slot).SetTarget(kProgramTarget);
  state.linkState = Idle;
  const LineRecord line = WritePendingSlot(state.fileName, state.topRecord + p.row - 1);
  EraseMouseCursor();
  HighlightLinks(state.topRecord);
  PutIntoPage(state, p.row, line);
  HighlightLinks(state.topRecord);
  DrawMouseCursor();
  TextColor(15);
  SetTextCursorVisible(true);
}

void DeleteLink(MakerState& state) {
  PageState& page = Page();
  const int col = WhereX(), row = WhereY();
  if (page.selected.pageTop == 0) {
    GotoXY(col, row);
    return;
  }
  if (!YesNoPrompt("Delete the link?", kLinkHelpTopic)) {
    GotoXY(col, row);
    return;
  }
  const int r = page.selected.row, s = page.selected.slot;
  LinkSlot& shown = page.ScreenPage[r - 1].Slot(s);
  EraseMouseCursor();
  const int from = std::max<int>(1, shown.startColumn);
  const int to = std::min<int>(kScreenCols, int(shown.startColumn) + shown.linkLength - 1);
  for (int c = from; c <= to; ++c) SetCellAttribute(r + 2, c, TextAttribute());
  DrawMouseCursor();
  shown.SetTarget(0);
  // The cache record is written when the line is in the window, so that a
  // page-break line keeps its stored length; the page is always inside the
  // window outside the editor.
  const int32_t n = state.topRecord + r - 1;
  const LineRecord* toWrite = &page.ScreenPage[r - 1];
  if (state.cacheFirst != CacheInvalid && n >= state.cacheFirst &&
      n <= state.cacheFirst + state.cacheCount - 1) {
    LineRecord& cached = page.PageCache[n - state.cacheFirst];
    cached.Slot(s).SetTarget(0);
    toWrite = &cached;
  }
  if (WriteRecord(state.fileName, n, *toWrite) != 0) FatalFileError("error reading file");
  page.selected.pageTop = 0;
  EraseMouseCursor();
  HighlightLinks(state.topRecord);
  DrawMouseCursor();
  GotoXY(col, row);
}
