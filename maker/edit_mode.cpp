// Edit mode: entering it, the editing passes with their exit-code table,
// the one-line moves, and leaving it.
//
// Nothing typed may be lost: every write-back of the window is followed by
// a reload only when it succeeded. When it failed, the window stays as it
// is, dirty, and whatever was to follow it (a move, a page, leaving edit
// mode) does not happen; the write-back has shown why, and the same key
// tries again.
#include "reading/document_errors.h"
#include "maker/edit_mode.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/page_cache.h"
#include "reading/page_display.h"
#include "document/page_state.h"
#include "document/write_back.h"
#include "maker/save_window.h"
#include "reading/session.h"
#include "maker/edit_line.h"
#include "maker/line_ops.h"
#include "reading/reading_screen.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/video.h"
#include "document/link_record.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr int kFirstRow = 3;
constexpr int kLastRow = 24;
constexpr uint8_t kEditHelpTopic = 16;
constexpr uint8_t kLineChar = 0xC4;
constexpr std::string_view kEditorOn = " ==EDITOR IS ON== ";
constexpr std::string_view kExitEdit = "F2=Exit Edit";
// The question when the edits cannot reach the file on leaving (it cannot
// be written, or the author would not write over another program's change:
// that question is the write-back's, maker/save_window).
constexpr std::string_view kDropQuestion = "Exit Edit, drop changes?";

void PutChars(int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size() && col + int(i) <= kScreenCols; ++i)
    SetCellChar(row, col + int(i), static_cast<uint8_t>(text[i]));
}

void PaintRow(int row, uint8_t attr) {
  for (int c = 1; c <= kScreenCols; ++c) SetCellAttribute(row, c, attr);
}

int LastPageRow() { return std::max(kFirstRow, Page().linesOnPage + 2); }

void ClampPosition(EditSession& s) {
  s.row = std::clamp(s.row, kFirstRow, LastPageRow());
  s.column = std::clamp(s.column, 1, kScreenCols);
}

void Enter(EditSession& s) {
  EraseMouseCursor();
  s.column = WhereX();
  s.row = WhereY();
  ClampPosition(s);
  Window(1, 1, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  // The link screen's key row is longer: blanked first, so that none of
  // it stays behind the editor's.
  PutChars(25, 1, std::string(kScreenCols, ' '));
  PutChars(25, 1, kEditorKeyRow);
  PaintRow(25, EditorStatusAttribute);
  GotoXY(1, 2);
  TextColor(14);
  Write(kEditorOn);
  WriteLn();
  TextColor(15);
  PutChars(1, 39, std::string(16, ' '));
  GotoXY(68, 1);
  Write(kExitEdit);
  PageState& page = Page();
  page.cacheDirty = false;
  page.loadedCount = s.window.cacheCount;
  page.windowLinesMoved = false;
  page.editorOn = true;
  SetTextCursorVisible(true);
  DrawMouseCursor();
}

// Puts the link screen's rows back.
void Leave(EditSession& s) {
  EraseMouseCursor();
  WhiteOnBackground();
  DrawFrameRows(PageRows().commandRow, PageRows().keyRow);
  for (int c = 1; c <= 40; ++c) SetCell(2, c, kLineChar, TextAttribute());
  GotoXY(s.column, s.row);
  DrawMouseCursor();
}

// The edits could not reach the file (it cannot be written, or the author
// would not write over another program's change): leaving means dropping
// them, which the author is asked first. Yes reads the page again from the
// file as it now is; No stays in edit mode with every edit kept.
bool LeaveDroppingEdits(EditSession& s) {
  if (!YesNoPrompt(kDropQuestion, kEditHelpTopic)) return false;
  PageState& page = Page();
  page.cacheDirty = false;
  page.windowLinesMoved = false;
  // The window in memory holds the dropped edits: it is read again.
  page.loadedName.clear();
  s.window.cacheFirst = CacheInvalid;
  int32_t count = 0;
  if (CountRecordsInFile(s.window.fileName, count) == 0) page.recordCount = count;
  s.flags.atEnd = false;
  ShowEditPage(s);
  s.column = 1;
  ClampPosition(s);
  return true;
}

// F2: a dirty window goes into the file first. Returns false, staying in
// edit mode, when that failed and the author keeps the edits.
bool ReadyToLeave(EditSession& s) {
  EraseMouseCursor();
  if (Page().cacheDirty) {
    if (!SaveWindow(s)) return LeaveDroppingEdits(s);
    ShowEditPage(s);
    s.column = 1;
    ClampPosition(s);
  }
  return true;
}

void ToPageTop(EditSession& s) {
  s.row = kFirstRow;
  s.column = 1;
}

void PageDown(EditSession& s) {
  if (s.window.topRecord + kPageLines > Page().DocumentEnd(s.window.cacheCount)) return;
  ToPageTop(s);
  s.window.topRecord += kPageLines;
  ShowEditPage(s);
}

void PageUp(EditSession& s) {
  if (s.window.topRecord <= 1 || !SaveWindow(s)) return;
  ToPageTop(s);
  s.flags.atEnd = false;
  s.window.topRecord -= kPageLines;
  ShowEditPage(s);
}

void Top(EditSession& s) {
  if (!SaveWindow(s)) return;
  ToPageTop(s);
  s.flags.atEnd = false;
  s.window.topRecord = 1;
  ShowEditPage(s);
}

// The window is written back whether it changed or not; a clean window
// that could not be written holds nothing that is not in the file, so the
// bottom is shown all the same.
void Bottom(EditSession& s) {
  PageState& page = Page();
  const bool dirty = page.cacheDirty;
  if (!WriteBackCache(s.window)) {
    if (dirty) return;
    page.cacheDirty = false;
  }
  s.window.cacheFirst = CacheInvalid;
  ToPageTop(s);
  s.window.topRecord = std::max<int32_t>(1, page.recordCount - (kPageLines - 1));
  ShowEditPage(s);
}

// A notch of the wheel: the page moves three lines, each as Down on the
// last row (or Up on the first) moves it, and the cursor keeps its place
// on the screen.
void Wheel(EditSession& s, int step) {
  const int row = s.row;
  for (int i = 0; i < 3; ++i) {
    s.row = step > 0 ? kLastRow : kFirstRow;
    const int32_t top = s.window.topRecord;
    if (step > 0 ? !MoveDownOneLine(s) : !MoveUpOneLine(s)) break;
    if (s.window.topRecord == top) break;
  }
  s.row = row;
  ClampPosition(s);
}

// What the editor does with each exit code of LineInput, after the line
// has been saved.
struct ExitAction {
  uint8_t code;
  void (*run)(EditSession&);
};
constexpr ExitAction kActions[] = {
    {lineexit::Up, [](EditSession& s) { MoveUpOneLine(s); }},
    {lineexit::Down, [](EditSession& s) { MoveDownOneLine(s); }},
    {lineexit::PgDn, PageDown},
    {lineexit::PgUp, PageUp},
    {lineexit::CtrlPgUp, Top},
    {lineexit::CtrlPgDn, Bottom},
    {lineexit::Home, ToPageTop},
    {lineexit::End, [](EditSession& s) { s.row = LastPageRow(), s.column = 1; }},
    {lineexit::AltN, InsertLineAbove},
    {lineexit::AltY, DeleteLine},
    {lineexit::AltD, DeleteAndWrap},
    {lineexit::WheelDown, [](EditSession& s) { Wheel(s, +1); }},
    {lineexit::WheelUp, [](EditSession& s) { Wheel(s, -1); }},
};

bool SameLine(const LineRecord& a, const LineRecord& b) {
  return a.Text() == b.Text() && std::memcmp(a.slots, b.slots, sizeof a.slots) == 0;
}

// One editing pass over the line on the edit row; returns the exit code.
// lineKept tells that the pass's line could not be written and is held in
// the window only.
// The line under the cursor as one pass of the editor works on it.
struct PassLine {
  int row = 3;          // its screen row
  LineRecord unchanged;  // as it was when the pass began
  std::string working;  // as edited
  bool noLine = false;  // no line held: nothing typed can be kept
};

void PutBackTheLine(const PassLine& line, LineRecord& entry);

// The line being typed when the program is ended (SIGTERM, SIGHUP, the
// terminal gone) is saved as the key that ends a pass would have saved it,
// before the dirty window's own write-back (installed earlier, so run
// later) takes the window to the file.
struct TypingUnderWay {
  EditSession* session = nullptr;
  PassLine line;
  ExitProc previous = nullptr;
} gTyping;

void KeepTypedLine() {
  SetExitProc(gTyping.previous);
  PageState& page = Page();
  PassLine& line = gTyping.line;
  if (!gTyping.session || !page.ScreenPage || !LineInputText(line.working)) return;
  LineRecord& entry = page.ScreenPage[line.row - 3];
  PutBackTheLine(line, entry);
  if (!SameLine(entry, line.unchanged)) (void)SaveEditedLine(*gTyping.session, line.row, true);
}

void StartTyping(EditSession& s, const PassLine& line) {
  gTyping = {&s, line, CurrentExitProc()};
  SetExitProc(KeepTypedLine);
}

void EndTyping() {
  if (CurrentExitProc() == KeepTypedLine) SetExitProc(gTyping.previous);
  gTyping.session = nullptr;
}

// Before the pass: a window that reached its capacity and could not be
// written back then is tried again, so that the next insertion has room.
PassLine BeginPass(EditSession& s) {
  PageState& page = Page();
  if (page.cacheDirty && s.window.cacheCount >= kCacheCapacity && SaveWindow(s)) ShowEditPage(s);
  ClampPosition(s);
  SetTextCursorVisible(false);
  PassLine line;
  // No line held (the window emptied and could not be written back):
  // nothing typed can be kept, so only the keys that end the pass count.
  line.noLine = page.linesOnPage == 0;
  if (line.noLine) page.ScreenPage[0] = BlankRecord();
  line.row = s.row;
  line.unchanged = page.ScreenPage[line.row - 3];
  line.working = std::string(line.unchanged.Text());
  return line;
}

// The line input field over the line; returns the key that ended it.
uint8_t EditTheLine(EditSession& s, PassLine& line) {
  GotoXY(1, line.row);
  ClrEol();
  GotoXY(s.column, line.row);
  SetTextCursorVisible(true);
  uint8_t code = lineexit::Accept;
  int cursor = s.column;
  if (!line.noLine) StartTyping(s, line);
  LineInput(line.working, static_cast<int>(line.working.size()), kLineWidth, InsertMode(), code,
            kEditHelpTopic, s.window.topRecord, cursor, &PageEditorLinks());
  EndTyping();
  SetTextCursorVisible(false);
  s.row = WhereY();
  s.column = cursor;
  ClampPosition(s);
  GotoXY(s.column, s.row);
  return code;
}

// LineInput pads a line with blanks up to a cursor that stands past its
// end. A line that only gained such blanks is the line it was: passing it
// must not change the file (a page-break line, shown empty, would lose its
// form feed).
void PutBackTheLine(const PassLine& line, LineRecord& entry) {
  std::string working = line.working;
  const std::string_view before = line.unchanged.Text();
  if (working.size() > before.size() && working.starts_with(before) &&
      working.find_first_not_of(' ', before.size()) == std::string::npos)
    working = before;
  working.resize(std::min<std::size_t>(working.size(), kLineWidth));
  std::memcpy(entry.text, working.data(), working.size());
  entry.length = static_cast<uint8_t>(working.size());
}

// After the key that ended the pass: the page's links coloured again and
// the cursor where the key left it.
void EndPass(EditSession& s) {
  EraseMouseCursor();
  HighlightLinks(s.window.topRecord);
  DrawMouseCursor();
  SetTextCursorVisible(true);
  ClampPosition(s);
  GotoXY(s.column, s.row);
}

uint8_t EditingPass(EditSession& s, bool& lineKept) {
  lineKept = false;
  PassLine line = BeginPass(s);
  LineRecord& entry = Page().ScreenPage[line.row - 3];
  uint8_t code = EditTheLine(s, line);

  std::string carried = CarryOverText();
  bool split = code == lineexit::Enter && InsertMode();
  const bool inserting = split || code == lineexit::AltN;
  // Still no room (the write-back keeps failing): nothing is inserted, and
  // a split line gets its cut-off part back.
  const bool room = s.window.cacheCount < kCacheCapacity;
  if (inserting && !room) {
    if (split) line.working = (line.working + carried).substr(0, kLineWidth);
    carried.clear();
    split = false;
    code = lineexit::Accept;
  }
  LinkSlot moved[3] = {};
  if (inserting && room) {
    RenumberForInsert(s, s.Line());
    if (split) SplitSlots(entry, static_cast<int>(line.working.size()), moved);
    // The renumbered targets hold only once the line is inserted: the line
    // goes into the window with the insertion, never on its own into the
    // file, where it would lead one line too far until the write-back.
    Page().cacheDirty = true;
  }

  PutBackTheLine(line, entry);
  if (line.noLine) return code == lineexit::F2 ? code : lineexit::Accept;
  if (!SameLine(entry, line.unchanged)) lineKept = !SaveEditedLine(s, line.row);

  if (code == lineexit::Enter) {
    if (split)
      SplitLine(s, moved, carried);
    else
      NextLineWithoutInsert(s);
  }
  for (const ExitAction& a : kActions)
    if (a.code == code) a.run(s);
  EndPass(s);
  return code;
}

}  // namespace

// The page could not move because the dirty window could not be written
// back: the page is drawn from the window as it now is, as far as the
// window goes, so that the screen shows the edits just made.
static void ShowHeldLines(EditSession& s) {
  PageState& page = Page();
  const int32_t last = std::min(s.window.cacheFirst + s.window.cacheCount - 1, page.DocumentEnd(s.window.cacheCount));
  if (s.window.topRecord > last) s.window.topRecord = last - (kPageLines - 1);
  s.window.topRecord = std::max({s.window.topRecord, s.window.cacheFirst, int32_t{1}});
  const int32_t lines = std::clamp<int32_t>(last - s.window.topRecord + 1, 0, kPageLines);
  for (int32_t i = 0; i < lines; ++i) {
    LineRecord& entry = page.ScreenPage[i];
    entry = page.PageCache[s.window.topRecord - s.window.cacheFirst + i];
    if (entry.IsPageBreak()) entry.length = 0;
  }
  page.linesOnPage = static_cast<uint8_t>(lines);
  EraseMouseCursor();
  for (int row = kFirstRow; row <= kLastRow; ++row) {
    for (int c = 1; c <= kScreenCols; ++c) SetCell(row, c, ' ', TextAttribute());
    if (row - kFirstRow < lines) {
      const LineRecord& entry = page.ScreenPage[row - kFirstRow];
      for (int p = 1; p <= entry.Length(); ++p) SetCell(row, p, entry.At(p), TextAttribute());
    }
  }
  HighlightLinks(s.window.topRecord);
  DrawMouseCursor();
  SetTextCursorVisible(true);
}

void ShowEditPage(EditSession& s) {
  for (;;) {
    const int32_t asked = s.window.topRecord;
    s.flags.failed = false;
    ShowPage(s.window, s.flags);
    if (s.flags.failed) {
      ShowHeldLines(s);
      return;
    }
    if (!(s.flags.atEnd && s.window.topRecord < asked)) break;
  }
}

bool SaveWindow(EditSession& s) {
  if (Page().cacheDirty && !WriteBackCache(s.window))
    return false;
  s.window.cacheFirst = CacheInvalid;
  return true;
}

bool MoveDownOneLine(EditSession& s) {
  PageState& page = Page();
  if (s.Line() >= page.DocumentEnd(s.window.cacheCount)) return false;
  if (s.row < kLastRow) {
    if (s.row + 1 > page.linesOnPage + 2) return false;
    s.row += 1;
    GotoXY(s.column, s.row);
    return true;
  }
  EraseMouseCursor();
  s.window.topRecord += 1;
  const int32_t last = s.window.topRecord + kPageLines - 1;
  if (last > s.window.cacheFirst + s.window.cacheCount - 1) {
    bool loaded = !page.cacheDirty || SaveWindow(s);
    if (loaded) {
      LoadWindowOrEnd(s.window, s.flags);
      loaded = !s.flags.atEnd && last <= s.window.cacheFirst + s.window.cacheCount - 1;
    }
    if (!loaded) {
      s.window.topRecord -= 1;
      DrawMouseCursor();
      return false;
    }
  }
  ScrollPageForward(s.window.topRecord, s.window.cacheFirst, s.column);
  return true;
}

bool MoveUpOneLine(EditSession& s) {
  if (s.window.topRecord == 1 && s.row <= kFirstRow) return false;
  if (s.row > kFirstRow) {
    s.row -= 1;
    GotoXY(s.column, s.row);
    return true;
  }
  const int32_t top = s.window.topRecord;
  if (top - 1 < s.window.cacheFirst && Page().cacheDirty && !SaveWindow(s)) return false;
  s.window.topRecord = top - 1;
  ScrollPageBack(s.window, s.flags);
  if (s.flags.atEnd && s.window.topRecord != top - 1) {
    // The file ended before that line (another program cut it short): the
    // page stays as it was.
    s.window.topRecord = top;
    return false;
  }
  GotoXY(s.column, kFirstRow);
  return true;
}

void RunEditMode(DocumentWindow& window) {
  // A page move while the window is dirty writes it back first.
  Reading().writeBackWindow = WriteBackCache;
  EditSession s{window, 3, 1, PageFlags{}};
  Enter(s);
  for (;;) {
    bool lineKept = false;
    if (EditingPass(s, lineKept) != lineexit::F2) continue;
    // A line just refused by the file, or not written over another
    // program's change, has had its answer: leaving then only asks
    // whether to drop the edits.
    if (lineKept ? LeaveDroppingEdits(s) : ReadyToLeave(s)) break;
  }
  Leave(s);
}
