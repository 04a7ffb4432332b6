// The link commands and the PendingLink.
//
// A new link is written into the line as the file holds it at that moment
// (the one record is read back first), not into the copy taken when the
// marking began: a link deleted from the same line meanwhile stays deleted,
// and a page-break line keeps its stored length.
//
// The line is the one the author sees: when another program changed the
// document meanwhile, the line (and the line the link leads to) is found
// again by its text and its neighbours, and the page is read again where
// it now stands; a line that is gone or cannot be told from another gets
// nothing and the author is told. A write that fails is a message; the
// program goes on with the link as it was before the command.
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
constexpr const char* kLineChanged = "Line changed on disk";

void Refuse(const char* message) { MessageBox(message); }

// Puts the line character back over the " Link Pending " notice.
void ClearPendingNotice() {
  EraseMouseCursor();
  for (int c = 1; c <= 20; ++c) SetCellChar(2, c, kLineChar);
  DrawMouseCursor();
}

// The document changed under the page: the count and the window are read
// again and the page shown from top (kept within the document).
void ReloadPage(MakerState& state, PageFlags& flags, int32_t top) {
  int32_t count = 0;
  if (CountRecordsInFile(state.fileName, count) == 0) Page().recordCount = count;
  state.cacheFirst = CacheInvalid;
  state.topRecord = std::clamp<int32_t>(top, 1, std::max<int32_t>(1, count));
  flags.atEnd = false;
  ShowStatePage(state, flags);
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

// Every marked cell is a blank or the lead cell's 0.
bool MarkedTextIsBlank(const PendingLink& p) {
  const LinkSlot& marked = p.record.Slot(p.slot);
  for (int c = marked.startColumn; c < marked.startColumn + marked.linkLength && c <= kScreenCols; ++c) {
    const uint8_t ch = GetCellChar(p.row + 2, c);
    if (c >= 1 && ch != ' ' && ch != 0) return false;
  }
  return true;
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
    p.seen = SeenInWindow(p.pageTop + p.row - 1, state.cacheFirst, state.cacheCount, 3);
    if (p.seen.records.empty()) p.seen.records.push_back(line);  // page outside the window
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
  PendingLink& p = ThePendingLink();
  LinkSlot value = p.record.Slot(p.slot);
  value.SetTarget(state.topRecord);
  const SeenLine target = SeenInWindow(state.topRecord, state.cacheFirst, state.cacheCount, 3);
  const LinkWriteResult w = WriteLinkSlot(state.fileName, p.seen, p.slot, value, &target);
  if (w.outcome == LinkWrite::Failed) {
    // Nothing written: the link stays pending, to be closed again.
    Refuse("Could not access disk");
    return;
  }
  state.linkState = Idle;
  SetTextCursorVisible(false);
  if (w.outcome == LinkWrite::LineGone) {
    Refuse(kLineChanged);
    ReloadPage(state, flags, state.topRecord);
    TextColor(15);
    ClearPendingNotice();
    SetTextCursorVisible(true);
    GotoXY(1, 3);
    return;
  }
  // Back on the page of the line, wherever it now stands.
  const int32_t top = p.pageTop + (w.line - p.seen.number);
  if (w.outcome == LinkWrite::Moved) {
    ReloadPage(state, flags, top);
  } else {
    state.cacheFirst = CacheInvalid;
    state.topRecord = top;
    ShowStatePage(state, flags);
  }
  const int row = w.line - state.topRecord + 1;
  if (row >= 1 && row <= Page().linesOnPage) PutIntoPage(state, row, w.record);
  EraseMouseCursor();
  HighlightLinks(state.topRecord);
  DrawMouseCursor();
  if (row >= 1 && row <= kPageLines) SelectLinkByIndex(LinkIndex(row, p.slot));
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
  PendingLink& p = ThePendingLink();
  // Blank cells (past a line's text) make no command: such a button would
  // run nothing, and the document's check rightly reports it.
  if (MarkedTextIsBlank(p)) {
    Refuse("No program to run");
    return;
  }
  if (!YesNoPrompt("Make a program button?", kLinkHelpTopic)) return;
  LinkSlot value = p.record.Slot(p.slot);
  value.SetTarget(kProgramTarget);
  SeenLine seen = p.seen;
  seen.number = state.topRecord + p.row - 1;
  const LinkWriteResult w = WriteLinkSlot(state.fileName, seen, p.slot, value, nullptr);
  if (w.outcome == LinkWrite::Failed) {
    // Nothing written: the marking goes on.
    Refuse("Could not access disk");
    return;
  }
  p.record.Slot(p.slot).SetTarget(kProgramTarget);
  state.linkState = Idle;
  if (w.outcome != LinkWrite::Written) {
    PageFlags flags;
    if (w.outcome == LinkWrite::LineGone) Refuse(kLineChanged);
    ReloadPage(state, flags,
               w.outcome == LinkWrite::Moved ? state.topRecord + (w.line - seen.number)
                                             : state.topRecord);
    TextColor(15);
    SetTextCursorVisible(true);
    return;
  }
  EraseMouseCursor();
  HighlightLinks(state.topRecord);
  PutIntoPage(state, p.row, w.record);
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
  const int32_t n = state.topRecord + r - 1;
  SeenLine seen = SeenInWindow(n, state.cacheFirst, state.cacheCount, 3);
  if (seen.records.empty()) seen.records.push_back(page.ScreenPage[r - 1]);  // page outside the window
  LinkSlot value = page.ScreenPage[r - 1].Slot(s);
  value.SetTarget(0);
  const LinkWriteResult w = WriteLinkSlot(state.fileName, seen, s, value, nullptr);
  if (w.outcome == LinkWrite::Failed) {
    // Nothing written: the link stays, as it is shown.
    Refuse("error reading file");
    GotoXY(col, row);
    return;
  }
  if (w.outcome != LinkWrite::Written) {
    PageFlags flags;
    if (w.outcome == LinkWrite::LineGone) Refuse(kLineChanged);
    ReloadPage(state, flags,
               w.outcome == LinkWrite::Moved ? state.topRecord + (w.line - n) : state.topRecord);
    SetTextCursorVisible(true);
    return;
  }
  LinkSlot& shown = page.ScreenPage[r - 1].Slot(s);
  EraseMouseCursor();
  const int from = std::max<int>(1, shown.startColumn);
  const int to = std::min<int>(kScreenCols, int(shown.startColumn) + shown.linkLength - 1);
  for (int c = from; c <= to; ++c) SetCellAttribute(r + 2, c, TextAttribute());
  DrawMouseCursor();
  shown.SetTarget(0);
  if (state.cacheFirst != CacheInvalid && n >= state.cacheFirst &&
      n <= state.cacheFirst + state.cacheCount - 1)
    page.PageCache[n - state.cacheFirst].Slot(s).SetTarget(0);
  page.selected.pageTop = 0;
  EraseMouseCursor();
  HighlightLinks(state.topRecord);
  DrawMouseCursor();
  GotoXY(col, row);
}
