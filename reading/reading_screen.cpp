// The reading screen that the maker's link screen and the reader share: the
// opening of a document (its buffers, the frame of rows 1, 2 and 25, the
// first page) and the commands that only read it, paging among them. The
// arrows and Tab are cursor.cpp's, Enter and Escape follow.cpp's; the
// maker's own keys are dispatched by maker/link_screen.cpp.
#include "reading/document_errors.h"
#include "reading/reading_screen.h"

#include <string_view>

#include "document/link_record.h"
#include "document/page_cache.h"
#include "reading/page_display.h"
#include "document/page_state.h"
#include "reading/cursor.h"
#include "reading/follow.h"
#include "reading/marking.h"
#include "reading/print.h"
#include "reading/search.h"
#include "reading/session.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "ui/input_routines.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kLineChar = 0xC4;

// The mark behind which the set-up takes the document's buffers; going
// back to it gives them all back at once.
HeapMark gBufferMark = 0;



void ReleaseDocumentBuffers() {
  PageState& page = Page();
  if (page.PageCache && HeapHolds(page.PageCache)) ReleaseHeap(gBufferMark);
  page.PageCache = nullptr;
  page.ScreenPage = nullptr;
  History().block = nullptr;
}


struct Command {
  bool ext;      // an extended key: code is its scan code
  uint8_t code;
  void (*run)(MakerState&, PageFlags&);
};

void CancelIfMarked(MakerState& s) {
  if (s.linkState == Marked) CancelMarking(s);
}

void Tab(MakerState&, PageFlags&) {
  SelectNextLink();
}

void ShiftTab(MakerState&, PageFlags&) {
  SelectPreviousLink();
}

void Home(MakerState& s, PageFlags&) {
  CancelIfMarked(s);
  GotoXY(1, 3);
}

void Up(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  CursorUp(s, f);
}

void PageUp(MakerState& s, PageFlags& f) {
  if (s.topRecord > 1) {
    f.atEnd = false;
    s.topRecord -= kPageLines;
    ShowStatePage(s, f);
    if (s.linkState == Marked) s.linkState = Idle;
  }
}

void Left(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  CursorLeft(s, f);
}

void Right(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  CursorRight(s, f);
}

void End(MakerState& s, PageFlags&) {
  CancelIfMarked(s);
  GotoXY(1, Page().linesOnPage > 0 ? Page().linesOnPage + 2 : 3);
}

void Down(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  CursorDown(s, f);
}

// A notch of the wheel: the page moves, the cursor stays on its row.
void WheelDown(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  ScrollByWheel(s, f, +1);
}

void WheelUp(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  ScrollByWheel(s, f, -1);
}

void PageDown(MakerState& s, PageFlags& f) {
  if (s.topRecord + kPageLines <= Page().DocumentEnd(s.cacheCount)) {
    s.topRecord += kPageLines;
    s.cacheFirst = CacheInvalid;
    ShowStatePage(s, f);
    if (s.linkState == Marked) s.linkState = Idle;
  }
}

// The last 22 records fill the page.
void Bottom(MakerState& s, PageFlags& f) {
  int32_t count = 0;
  if (CountRecordsInFile(s.fileName, count) != 0) FatalFileError("error reading file");
  s.topRecord = count - (kPageLines - 1);
  if (s.topRecord < 1) s.topRecord = 1;
  ShowStatePage(s, f);
  if (s.linkState == Marked) s.linkState = Idle;
}

void Top(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  f.atEnd = false;
  s.cacheFirst = CacheInvalid;
  s.topRecord = 1;
  ShowStatePage(s, f);
}

void Find(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  SearchText(s, f);
}

void Print(MakerState& s, PageFlags&) {
  const int column = WhereX(), row = WhereY();
  PrintDocument(s.fileName);
  GotoXY(column, row);
  SetTextCursorVisible(true);
}

// The keys whose commands only read the document: moving through it, its
// selection or the cursor, searching and printing.
constexpr Command kReadingCommands[] = {
    {false, key::Tab, Tab},
    {false, 'F', Find},
    {false, 'f', Find},
    {false, 'P', Print},
    {false, 'p', Print},
    {true, scan::ShiftTab, ShiftTab},
    {true, scan::Home, Home},
    {true, scan::Up, Up},
    {true, scan::PgUp, PageUp},
    {true, scan::Left, Left},
    {true, scan::Right, Right},
    {true, scan::End, End},
    {true, scan::Down, Down},
    {true, scan::PgDn, PageDown},
    {true, scan::CtrlPgDn, Bottom},
    {true, scan::CtrlPgUp, Top},
    {true, scan::WheelDown, WheelDown},
    {true, scan::WheelUp, WheelUp},
};

}  // namespace

void DrawLineAcross(int from, int to) {
  for (int c = from; c <= to; ++c) SetCell(2, c, kLineChar, TextAttribute());
}

void TakeDocumentBuffers() {
  gBufferMark = MarkHeap();
  PageState& page = Page();
  page.PageCache = static_cast<LineRecord*>(HeapTake(kCacheCapacity * sizeof(LineRecord)));
  History().block = static_cast<uint8_t*>(HeapTake(kHistoryBlockBytes));
  page.ScreenPage = static_cast<LineRecord*>(HeapTake(kPageLines * sizeof(LineRecord)));
}

uint8_t& LinkScreenButtonState() { return Reading().linkScreenButtons; }

void ShowStatePage(MakerState& state, PageFlags& flags) {
  ShowPage(state, flags);
}

void ClearForDocumentChoice() {
  SetTextCursorVisible(false);
  ReleaseDocumentBuffers();

  EraseMouseCursor();
  StartMouse(LinkScreenButtonState());
  Mouse().MouseRow = 11;
  Mouse().MouseColumn = 40;

  WhiteOnBackground();
  ClrScr();
  DrawLineAcross(1, 80);
  DrawMouseCursor();
}

void DrawFrameRows(std::string_view commandRow, std::string_view keyRow) {
  for (int c = 1; c <= kScreenCols; ++c) {
    SetCell(1, c, ' ', StatusAttribute);
    SetCell(25, c, ' ', StatusAttribute);
  }
  PutText(1, 1, commandRow, StatusAttribute);
  PutText(25, 1, keyRow, StatusAttribute);
  PutText(2, 46, kLinkScreenNavigation, StatusAttribute);
  for (int c = 46; c <= kScreenCols; ++c) SetCellAttribute(2, c, StatusAttribute);
}

void DrawLinkScreenFrame(const LinkScreenFrame& frame) {
  EraseMouseCursor();
  DrawFrameRows(frame.commandRow, frame.keyRow);
  DrawLineAcross(1, 45);
  DrawMouseCursor();
}

void OpenOnLinkScreen(MakerState& state, PageFlags& flags, const LinkScreenFrame& frame) {
  EraseMouseCursor();
  WhiteOnBackground();
  ClrScr();
  GotoXY(14, 1);
  Write(frame.title);
  WriteLn();
  DrawLineAcross(1, 80);
  DrawMouseCursor();
  ShowDocumentError(CountRecords(state.fileName));

  DrawLinkScreenFrame(frame);

  TakeDocumentBuffers();
  PageState& page = Page();
  state.cacheCount = 0;
  History().count = 0;
  state.cacheFirst = CacheInvalid;
  state.topRecord = 1;
  page.linesOnPage = 0;
  page.loadedFirst = 0;
  page.loadedCount = 0;
  page.windowLinesMoved = false;
  page.selected = SelectedLink{};
  flags = PageFlags{};
  GotoXY(1, 3);
  ShowStatePage(state, flags);
  SetTextCursorVisible(true);
  state.linkState = Idle;
}

bool RunReadingCommand(MakerState& state, PageFlags& flags, bool ext, uint8_t code) {
  for (const Command& c : kReadingCommands)
    if (c.ext == ext && c.code == code) {
      c.run(state, flags);
      return true;
    }
  return false;
}
