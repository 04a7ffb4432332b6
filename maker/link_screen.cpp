// The link screen: its set-up for a newly opened document, the frame of
// rows 1, 2 and 25, and the key loop with its dispatch table. The commands
// live in cursor.cpp (arrows, Tab), links.cpp (making and deleting links)
// and follow.cpp (Enter and Escape); paging is here.
#include "maker/link_screen.h"

#include <string_view>

#include "document/link_record.h"
#include "document/page_cache.h"
#include "document/page_display.h"
#include "document/page_state.h"
#include "maker/cursor.h"
#include "maker/edit_mode.h"
#include "maker/file_menu.h"
#include "maker/follow.h"
#include "maker/links.h"
#include "maker/print.h"
#include "maker/search.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "ui/help_viewer.h"
#include "ui/input_routines.h"
#include "ui/line_input.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kLineChar = 0xC4;
constexpr uint8_t kLinkScreenHelpTopic = 4;
constexpr std::string_view kTitle = "Quendal Text Link Maker V 2.0  by the Quendal team";
constexpr std::string_view kNavigation = kLinkScreenNavigation;
constexpr std::string_view kSetUpKeyRow =
    "Tab/Enter=Select Link   Ctrl-Rt,F5=Mark   F10=Close Link   F3=deletelink";
constexpr std::string_view kCommandRow = kLinkScreenCommandRow;

// The mark behind which the set-up takes the document's buffers; going
// back to it gives them all back at once.
HeapMark gBufferMark = 0;

void PutText(int row, int col, std::string_view text) {
  const uint8_t a = CurrentAttribute();
  for (size_t i = 0; i < text.size() && col + int(i) <= kScreenCols; ++i)
    SetCell(row, col + int(i), static_cast<uint8_t>(text[i]), a);
}

void LineAcross(int from, int to) {
  for (int c = from; c <= to; ++c) SetCell(2, c, kLineChar, TextAttribute());
}

void WhiteOnBackground() {
  Window(1, 1, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
}

void ReleaseDocumentBuffers() {
  PageState& page = Page();
  if (page.PageCache && HeapHolds(page.PageCache)) ReleaseHeap(gBufferMark);
  page.PageCache = nullptr;
  page.ScreenPage = nullptr;
  History().block = nullptr;
}

void TakeDocumentBuffers() {
  gBufferMark = MarkHeap();
  PageState& page = Page();
  page.PageCache = static_cast<LineRecord*>(HeapTake(kCacheCapacity * sizeof(LineRecord)));
  History().block = static_cast<uint8_t*>(HeapTake(kHistoryBlockBytes));
  page.ScreenPage = static_cast<LineRecord*>(HeapTake(kPageLines * sizeof(LineRecord)));
}

void SetUp(MakerState& state, PageFlags& flags) {
  ClearForDocumentChoice();
  FileMenu(state.fileName);
  OpenOnLinkScreen(state, flags, {kTitle, kCommandRow, kSetUpKeyRow});
}

// What the loop does after a command: go on, or return to the entry loop.
enum class After { Stay, Leave };

struct Command {
  bool ext;      // an extended key: code is its scan code
  uint8_t code;
  After (*run)(MakerState&, PageFlags&);
};

void CancelIfMarked(MakerState& s) {
  if (s.linkState == Marked) CancelMarking(s);
}

After Enter(MakerState& s, PageFlags& f) {
  PageState& page = Page();
  if (page.selected.pageTop != 0 &&
      page.ScreenPage[page.selected.row - 1].Slot(page.selected.slot).IsProgram()) {
    // The launcher replaces the screen save buffer that a marking would be
    // cancelled from, so the marking ends before the program runs.
    if (s.linkState == Marked) {
      const uint8_t selected = LinkIndex(page.selected.row, page.selected.slot);
      CancelMarking(s);
      SelectLinkByIndex(selected);
    }
    s.executeRequested = true;
    return After::Leave;
  }
  FollowLink(s, f);
  return After::Stay;
}

After Escape(MakerState& s, PageFlags& f) {
  GoBack(s, f);
  return After::Stay;
}

After Tab(MakerState&, PageFlags&) {
  SelectNextLink();
  return After::Stay;
}

After ShiftTab(MakerState&, PageFlags&) {
  SelectPreviousLink();
  return After::Stay;
}

After Help(MakerState&, PageFlags&) {
  HelpViewer(kLinkScreenHelpTopic);
  SetTextCursorVisible(true);
  return After::Stay;
}

After Delete(MakerState& s, PageFlags&) {
  DeleteLink(s);
  return After::Stay;
}

After ProgramButton(MakerState& s, PageFlags&) {
  MakeProgramButton(s);
  return After::Stay;
}

After MakeLinkPending(MakerState& s, PageFlags&) {
  MakePending(s);
  return After::Stay;
}

After Exit(MakerState&, PageFlags&) { return After::Leave; }

After Close(MakerState& s, PageFlags& f) {
  CloseLink(s, f);
  return After::Stay;
}

After Home(MakerState& s, PageFlags&) {
  CancelIfMarked(s);
  GotoXY(1, 3);
  return After::Stay;
}

After Up(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  CursorUp(s, f);
  return After::Stay;
}

After PageUp(MakerState& s, PageFlags& f) {
  if (s.topRecord > 1) {
    f.atEnd = false;
    s.topRecord -= kPageLines;
    ShowStatePage(s, f);
    if (s.linkState == Marked) s.linkState = Idle;
  }
  return After::Stay;
}

After Left(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  CursorLeft(s, f);
  return After::Stay;
}

After Right(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  CursorRight(s, f);
  return After::Stay;
}

After End(MakerState& s, PageFlags&) {
  CancelIfMarked(s);
  GotoXY(1, Page().linesOnPage > 0 ? Page().linesOnPage + 2 : 3);
  return After::Stay;
}

After Down(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  CursorDown(s, f);
  return After::Stay;
}

After WheelDown(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  ScrollByWheel(s, f, +1);
  return After::Stay;
}

After WheelUp(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  ScrollByWheel(s, f, -1);
  return After::Stay;
}

After PageDown(MakerState& s, PageFlags& f) {
  if (s.topRecord + kPageLines <= Page().DocumentEnd(s.cacheCount)) {
    s.topRecord += kPageLines;
    s.cacheFirst = CacheInvalid;
    ShowStatePage(s, f);
    if (s.linkState == Marked) s.linkState = Idle;
  }
  return After::Stay;
}

After Mark(MakerState& s, PageFlags&) {
  MarkNext(s);
  return After::Stay;
}

// The last 22 records fill the page.
After Bottom(MakerState& s, PageFlags& f) {
  int32_t count = 0;
  if (CountRecordsInFile(s.fileName, count) != 0) FatalFileError("error reading file");
  s.topRecord = count - (kPageLines - 1);
  if (s.topRecord < 1) s.topRecord = 1;
  ShowStatePage(s, f);
  if (s.linkState == Marked) s.linkState = Idle;
  return After::Stay;
}

After Top(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  f.atEnd = false;
  s.cacheFirst = CacheInvalid;
  s.topRecord = 1;
  ShowStatePage(s, f);
  return After::Stay;
}

After Find(MakerState& s, PageFlags& f) {
  CancelIfMarked(s);
  SearchText(s.cacheFirst, s.topRecord, s.cacheCount, s.fileName, f.failed, f.atEnd);
  return After::Stay;
}

After Print(MakerState& s, PageFlags&) {
  const int column = WhereX(), row = WhereY();
  PrintDocument(s.fileName);
  GotoXY(column, row);
  SetTextCursorVisible(true);
  return After::Stay;
}

// A document without lines has nothing to edit: E then changes nothing.
After Edit(MakerState& s, PageFlags&) {
  PageState& page = Page();
  if (page.linesOnPage == 0) return After::Stay;
  CancelIfMarked(s);
  s.linkState = Idle;
  page.editorOn = true;
  LinkScreenButtonState() = 0;
  EditorButtonState() = 0;
  RunEditMode(s.fileName, s.topRecord, s.cacheFirst, s.cacheCount);
  LinkScreenButtonState() = 0;
  EditorButtonState() = 0;
  page.editorOn = false;
  EraseMouseCursor();
  LineAcross(1, 45);
  DrawMouseCursor();
  return After::Stay;
}

constexpr Command kCommands[] = {
    {false, key::Enter, Enter},
    {false, key::Esc, Escape},
    {false, key::Tab, Tab},
    {false, 'F', Find},
    {false, 'f', Find},
    {false, 'E', Edit},
    {false, 'e', Edit},
    {false, 'P', Print},
    {false, 'p', Print},
    {true, scan::ShiftTab, ShiftTab},
    {true, scan::F1, Help},
    {true, scan::F3, Delete},
    {true, scan::F4, ProgramButton},
    {true, scan::F5, MakeLinkPending},
    {true, scan::F8, Exit},
    {true, scan::F10, Close},
    {true, scan::Home, Home},
    {true, scan::Up, Up},
    {true, scan::PgUp, PageUp},
    {true, scan::Left, Left},
    {true, scan::Right, Right},
    {true, scan::End, End},
    {true, scan::Down, Down},
    {true, scan::PgDn, PageDown},
    {true, scan::CtrlRight, Mark},
    {true, scan::CtrlPgDn, Bottom},
    {true, scan::CtrlPgUp, Top},
    {true, scan::WheelDown, WheelDown},
    {true, scan::WheelUp, WheelUp},
};

}  // namespace

uint8_t& LinkScreenButtonState() {
  static uint8_t state = 0;
  return state;
}

void ShowStatePage(MakerState& state, PageFlags& flags) {
  ShowPage(state.cacheFirst, state.topRecord, state.cacheCount, state.fileName, flags.failed,
           flags.atEnd);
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
  LineAcross(1, 80);
  DrawMouseCursor();
}

void DrawLinkScreenFrame(const LinkScreenFrame& frame) {
  EraseMouseCursor();
  PutText(2, 46, kNavigation);
  PutText(25, 1, frame.keyRow);
  for (int c = 1; c <= kScreenCols; ++c) SetCell(1, c, ' ', CurrentAttribute());
  PutText(1, 1, frame.commandRow);
  LineAcross(1, 45);
  for (int c = 46; c <= kScreenCols; ++c) SetCellAttribute(2, c, StatusAttribute);
  for (int c = 1; c <= kScreenCols; ++c) {
    SetCellAttribute(1, c, StatusAttribute);
    SetCellAttribute(25, c, StatusAttribute);
  }
  DrawMouseCursor();
}

void OpenOnLinkScreen(MakerState& state, PageFlags& flags, const LinkScreenFrame& frame) {
  EraseMouseCursor();
  WhiteOnBackground();
  ClrScr();
  GotoXY(14, 1);
  Write(frame.title);
  WriteLn();
  LineAcross(1, 80);
  DrawMouseCursor();
  CountRecords(state.fileName);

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
  // Keys whose commands only read the document: moving through it, its
  // selection or the cursor, searching and printing.
  struct Key {
    bool ext;
    uint8_t code;
  };
  static constexpr Key kReading[] = {
      {false, key::Tab},      {true, scan::ShiftTab}, {true, scan::Home},
      {true, scan::Up},       {true, scan::PgUp},     {true, scan::Left},
      {true, scan::Right},    {true, scan::End},      {true, scan::Down},
      {true, scan::PgDn},     {true, scan::CtrlPgDn}, {true, scan::CtrlPgUp},
      {false, 'F'},           {false, 'f'},           {false, 'P'},
      {false, 'p'},           {true, scan::WheelDown}, {true, scan::WheelUp},
  };
  bool reading = false;
  for (const Key& k : kReading) reading = reading || (k.ext == ext && k.code == code);
  if (!reading) return false;
  for (const Command& c : kCommands)
    if (c.ext == ext && c.code == code) c.run(state, flags);
  return true;
}

void RunLinkScreen(MakerState& state) {
  PageFlags flags;
  if (!state.executeRequested) SetUp(state, flags);
  state.executeRequested = false;
  for (;;) {
    bool fromMouse = false;
    uint8_t code = LinkScreenInput(fromMouse, state.topRecord, LinkScreenButtonState());
    const bool ext = code == 0;
    if (ext) code = NextScanCode(fromMouse);
    for (const Command& c : kCommands) {
      if (c.ext != ext || c.code != code) continue;
      if (c.run(state, flags) == After::Leave) return;
      break;
    }
  }
}
