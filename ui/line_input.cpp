// LineInput in its two modes, the link shifts of edit mode, and the text
// helpers. Prompt mode edits a field that starts at the console cursor;
// edit mode edits the ScreenPage line on the cursor row from column 1 and
// leaves saving the line and the line operations to the editor, which reads
// the exit code. The field is drawn through the console, in its colours.
#include "ui/line_input.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/input.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "ui/file_picker.h"
#include "ui/help_viewer.h"
#include "ui/input_routines.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace {

// Extended keys that end editing of a line in edit mode, and the exit code
// each one hands the editor.
struct EditExit {
  uint8_t scan;
  uint8_t code;
};
constexpr EditExit kEditExits[] = {
    {scan::F2, lineexit::F2},         {scan::Up, lineexit::Up},
    {scan::PgDn, lineexit::PgDn},     {scan::PgUp, lineexit::PgUp},
    {scan::AltN, lineexit::AltN},     {scan::AltY, lineexit::AltY},
    {scan::CtrlPgUp, lineexit::CtrlPgUp}, {scan::CtrlPgDn, lineexit::CtrlPgDn},
    {scan::Down, lineexit::Down},     {scan::WheelUp, lineexit::WheelUp},
    {scan::WheelDown, lineexit::WheelDown},
};

const uint8_t* EditExitFor(uint8_t sc) {
  for (const EditExit& e : kEditExits)
    if (e.scan == sc) return &e.code;
  return nullptr;
}

bool IsWordChar(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 0x41 && c <= 0x7A); }

// Topics whose prompts name files: they read with PromptInput.
bool FilePromptTopic(uint8_t t) { return t == 2 || t == 3 || t == 15 || t == 18; }
// Topics whose prompts may open the file picker with Down.
bool PickerTopic(uint8_t t) { return t == 2 || t == 3 || t == 18; }

// The working state of one call. Characters are 1-based as the field
// counts them; the array has room past the longest field so that every
// index the keys can reach stays inside it.
struct Field {
  uint8_t buf[260];
  int len = 0;
  int maxLength = 1;
  int cursor = 1;
  int startColumn = 1, startRow = 1;
  int width = 80, height = 25;
  bool edit = false;
  const EditorLinks* links = nullptr;  // edit mode: the line's links
  bool fresh = false;

  uint8_t At(int i) const { return (i >= 1 && i <= len) ? buf[i] : ' '; }

  // Window-relative cell of index i: a column past the window's width goes
  // on at the start of the next row.
  void CellOf(int i, int& col, int& row) const {
    col = startColumn + i - 1;
    row = startRow;
    while (col > width) {
      col -= width;
      ++row;
    }
  }

  // A field that runs past the window's last row scrolls the window up,
  // and the field's start moves up with it.
  void GotoIndex(int i) {
    int col, row;
    CellOf(i, col, row);
    while (row > height) {
      const ConsoleWindow w = GetWindow();
      ScrollWindowUp(w.top, w.bottom, CurrentAttribute());
      --startRow;
      --row;
    }
    GotoXY(col, row);
  }

  // Writes characters from..to at their cells.
  void WriteRange(int from, int to) {
    if (from > to) return;
    GotoIndex(from);
    Write(std::string_view(reinterpret_cast<const char*>(buf + from), to - from + 1));
  }

  void WriteSpaces(int from, int count) {
    if (count <= 0) return;
    GotoIndex(from);
    Write(std::string(count, ' '));
  }
};

void ShowInsertIndicator(bool insertMode) {
  const ConsoleWindow w = GetWindow();
  const int x = WhereX(), y = WhereY();
  Window(1, 1, 80, 25);
  GotoXY(30, 2);
  Write("INSERT ");
  Write(insertMode ? "ON " : "OFF");
  WriteLn();
  SetWindow(w);
  GotoXY(x, y);
}


// Deletes the character under the cursor (edit mode moves the links first).
void DeleteAt(Field& f) {
  if (f.cursor > f.len || f.len == 0) return;
  f.fresh = false;
  if (f.edit) f.links->deleteAt(f.startRow, f.startColumn + f.cursor - 1);
  std::memmove(f.buf + f.cursor, f.buf + f.cursor + 1, f.len - f.cursor);
  --f.len;
  const int x = WhereX(), y = WhereY();
  if (f.len == 0) {
    f.WriteSpaces(f.cursor, 1);
  } else {
    f.WriteRange(f.cursor, f.len);
    Write(" ");
  }
  GotoXY(x, y);
}

void WordRight(Field& f) {
  f.fresh = false;
  for (int i = f.cursor; i < f.len; ++i)
    if (!IsWordChar(f.buf[i]) && IsWordChar(f.buf[i + 1])) {
      f.cursor = i + 1;
      return;
    }
  int last = 0;
  for (int i = f.len; i >= f.cursor && i >= 1; --i)
    if (f.buf[i] != ' ') {
      last = i;
      break;
    }
  if (last > 0 && last < f.len)
    f.cursor = last + 1;
  else if (f.len < f.maxLength)
    f.cursor = f.len + 1;
}

void WordLeft(Field& f) {
  f.fresh = false;
  bool onlySpaces = true;
  for (int i = std::max(f.cursor - 1, 1); i <= f.len; ++i)
    if (f.buf[i] != ' ') onlySpaces = false;
  for (int i = f.cursor - 1; i >= 1; --i) {
    if (onlySpaces) {
      if (f.At(i) != ' ') {
        f.cursor = i + 1;
        return;
      }
    } else if (i > 1 && !IsWordChar(f.At(i - 1)) && IsWordChar(f.At(i))) {
      f.cursor = i;
      return;
    }
  }
  f.cursor = 1;
}

void Backspace(Field& f) {
  if (f.cursor <= 1) return;
  const int k = (f.cursor > f.maxLength || f.cursor == f.len) ? f.cursor : f.cursor - 1;
  f.buf[k] = ' ';
  f.WriteSpaces(k, 1);
  if (f.cursor >= f.len && f.len > 0) --f.len;
  --f.cursor;
}

// A character typed or pasted: the printable ASCII and everything from
// 80h on (accented letters, box drawing, the Greek and mathematical signs).
bool Typeable(uint8_t k) { return (k >= 32 && k <= 126) || k >= 0x80; }

// Edit mode with insert on: a character inserted into a full line would
// push the line's last character out. It fits only when that character is
// a blank no link covers.
bool InsertFits(const Field& f) {
  if (f.len < f.maxLength || f.cursor > f.len) return true;
  if (f.buf[f.len] != ' ') return false;
  return !(f.links && f.links->coversColumn &&
           f.links->coversColumn(f.startRow, f.startColumn + f.len - 1));
}

// Returns true when the keystroke ends the call (edit mode, column 80 of
// an 80-character line).
bool Type(Field& f, uint8_t ch, bool insertMode) {
  if (f.edit && insertMode) f.links->insertAt(f.startRow, f.startColumn + f.cursor - 1);
  if (f.fresh) {
    f.fresh = false;
    f.WriteSpaces(1, f.len);
    f.len = 0;
    f.cursor = 1;
  }
  if (!insertMode) {
    f.buf[f.cursor] = ch;
    f.WriteRange(f.cursor, f.cursor);
    if (f.cursor > f.len) ++f.len;
    if (f.cursor < f.maxLength) ++f.cursor;
  } else {
    const int at = f.cursor;
    const int lastKept = std::min(f.len, f.maxLength - 1);
    if (lastKept >= at) std::memmove(f.buf + at + 1, f.buf + at, lastKept - at + 1);
    f.buf[at] = ch;
    if (f.len < f.maxLength) ++f.len;
    if (f.cursor < f.maxLength) ++f.cursor;
    f.WriteRange(at, f.len);
  }
  if (f.edit && f.startColumn + f.cursor - 1 == 80 && f.len == 80) return true;
  return false;
}
}  // namespace

bool& InsertMode() { return Ui().insertMode; }
std::string& CarryOverText() { return Ui().carryOver; }
uint8_t& EditorButtonState() { return Ui().editorButtons; }

namespace {

// The field being edited, while LineInput runs (nested calls keep the
// outer one's place and put it back).
const Field* gLiveField = nullptr;
struct LiveField {
  const Field* outer;
  explicit LiveField(const Field* f) : outer(gLiveField) { gLiveField = f; }
  ~LiveField() { gLiveField = outer; }
  LiveField(const LiveField&) = delete;
  LiveField& operator=(const LiveField&) = delete;
};
}  // namespace

bool LineInputText(std::string& text) {
  if (!gLiveField) return false;
  text.assign(reinterpret_cast<const char*>(gLiveField->buf + 1),
              static_cast<std::size_t>(std::clamp(gLiveField->len, 0, 255)));
  return true;
}

namespace {

// How a key left the field: still open, or ended with its exit code (and
// for a prompt, whether the user backed out).
struct Outcome {
  bool done = false;
  bool cancelled = false;
  uint8_t code = lineexit::Accept;

  void Finish(uint8_t exitCode) {
    code = exitCode;
    done = true;
  }
};

Field OpenField(const std::string& text, int length, int maxLength, bool insertMode,
                const EditorLinks* editor) {
  Field f;
  std::memset(f.buf, ' ', sizeof f.buf);
  f.maxLength = std::clamp(maxLength, 1, 255);
  f.len = std::clamp(std::min<int>(length, static_cast<int>(text.size())), 0, 255);
  std::memcpy(f.buf + 1, text.data(), f.len);
  const ConsoleWindow w = GetWindow();
  f.width = w.right - w.left + 1;
  f.height = w.bottom - w.top + 1;
  f.links = editor;
  f.edit = editor != nullptr;
  if (f.edit) ShowInsertIndicator(insertMode);
  f.startColumn = f.edit ? 1 : WhereX();
  f.startRow = WhereY();
  f.fresh = !f.edit;
  return f;
}

// The editor line before each key: the cursor's column is the field's, the
// page's links coloured, and blanks up to a cursor past the line's end.
void FollowEditorCursor(Field& f, int32_t pageTop) {
  f.cursor = WhereX();
  GotoXY(f.cursor, f.startRow);
  EraseMouseCursor();
  f.links->recolour(pageTop);
  DrawMouseCursor();
  if (f.len < f.cursor - 1) {
    for (int i = f.len + 1; i < f.cursor; ++i) f.buf[i] = ' ';
    f.len = f.cursor - 1;
  }
}

// The key from the routine that fits the field: the editor's, a file-name
// prompt's, or any other prompt's.
uint8_t ReadFieldKey(const Field& f, uint8_t helpTopic, bool& keyFromMouse) {
  keyFromMouse = false;
  if (f.edit) return EditorInput(keyFromMouse, Ui().editorButtons);
  if (FilePromptTopic(helpTopic)) return PromptInput(keyFromMouse);
  const uint8_t k = MessageInput();
  keyFromMouse = Mouse().KeyFromMouse;
  return k;
}

// The keys only the editor line has. True when the key was one of them.
bool EditorLineKey(Field& f, bool ext, uint8_t k, bool insertMode, Outcome& out) {
  if (ext) {
    if (const uint8_t* exit = EditExitFor(k)) {
      out.Finish(*exit);
      return true;
    }
    switch (k) {
      case scan::AltD:
        DeleteAt(f);
        out.Finish(lineexit::AltD);
        return true;
      case scan::AltC:
        ClrEol();
        f.len = std::min(f.len, WhereX() - 1);
        return true;
      case scan::Right:
        if (WhereX() != 80) return false;
        f.cursor = 1;
        out.Finish(lineexit::Down);
        return true;
      default:
        return false;
    }
  }
  switch (k) {
    case key::Enter:
      // With insert on, the rest of the line from the cursor is carried
      // over to the new line the editor makes.
      if (insertMode) {
        if (f.cursor <= f.len) {
          Ui().carryOver.assign(reinterpret_cast<const char*>(f.buf + f.cursor), f.len - f.cursor + 1);
          f.len = f.cursor - 1;
        }
        GotoXY(f.startColumn, f.startRow);
        ClrEol();
        f.WriteRange(1, f.len);
        f.GotoIndex(f.cursor);
      }
      out.Finish(lineexit::Enter);
      return true;
    case key::LineFeed:  // a click on the page: the cursor went there
      f.cursor = WhereX();
      out.Finish(lineexit::Accept);
      return true;
    case key::Tab:
      f.cursor += 8;
      if (f.cursor > 80) {
        f.cursor = 1;
        GotoXY(1, f.startRow);
        out.Finish(lineexit::Down);
      } else {
        for (int i = f.len + 1; i < f.cursor; ++i) f.buf[i] = ' ';
        f.len = std::max(f.len, f.cursor - 1);
        f.GotoIndex(f.cursor);
      }
      return true;
    case key::Esc:  // nothing to back out of
      return true;
    default:
      return false;
  }
}

// The keys only a prompt has. True when the key was one of them.
bool PromptKey(Field& f, bool ext, uint8_t k, uint8_t helpTopic, Outcome& out) {
  if (ext) {
    switch (k) {
      case scan::F8:
        out.cancelled = true;
        out.Finish(lineexit::Accept);
        return true;
      case scan::Down:
        if (!PickerTopic(helpTopic)) return true;
        if (std::string name; FilePicker(helpTopic, name), !name.empty()) {
          const int n = std::min<int>(static_cast<int>(name.size()), 255);
          std::memcpy(f.buf + 1, name.data(), n);
          f.len = n;
          out.Finish(lineexit::Accept);
        } else {
          f.GotoIndex(f.cursor);
          SetTextCursorVisible(true);
        }
        return true;
      case scan::AltD:
      case scan::AltC:
        return true;
      default:
        return false;
    }
  }
  switch (k) {
    case key::Enter:
      out.Finish(lineexit::Accept);
      return true;
    case key::Esc:
      out.cancelled = true;
      out.Finish(lineexit::Accept);
      return true;
    case key::LineFeed:
    case key::Tab:
      return true;
    default:
      return false;
  }
}

// The keys both have: help, moves, insert, deleting and typing.
void SharedKey(Field& f, bool ext, uint8_t k, uint8_t helpTopic, bool& insertMode, Outcome& out) {
  if (ext) {
    switch (k) {
      case scan::F1:
        HelpViewer(helpTopic);
        EraseMouseCursor();
        SetTextCursorVisible(true);
        break;
      case scan::Home:
        out.Finish(lineexit::Home);
        break;
      case scan::End:
        out.Finish(lineexit::End);
        break;
      case scan::Left:
        // Left as the first key means "edit the given text", also where
        // the cursor cannot move.
        f.fresh = false;
        if (f.cursor > 1) {
          --f.cursor;
          f.GotoIndex(f.cursor);
        }
        break;
      case scan::Right:
        if (f.edit || (f.cursor <= f.len && f.cursor < f.maxLength)) {
          if (f.cursor > f.len && f.cursor < f.maxLength) {
            ++f.len;
            f.buf[f.len] = ' ';
          }
          f.fresh = false;
          ++f.cursor;
          f.GotoIndex(f.cursor);
        }
        break;
      case scan::CtrlRight:
        WordRight(f);
        f.GotoIndex(f.cursor);
        break;
      case scan::CtrlLeft:
        WordLeft(f);
        f.GotoIndex(f.cursor);
        break;
      case scan::Ins:
        insertMode = !insertMode;
        if (f.edit) ShowInsertIndicator(insertMode);
        break;
      case scan::Del:
        DeleteAt(f);
        break;
      default:
        break;
    }
    return;
  }
  if (k == key::Backspace) {
    Backspace(f);
    f.GotoIndex(f.cursor);
  } else if (Typeable(k)) {
    if (f.edit && insertMode && !f.fresh && !InsertFits(f)) {
      // The line is full: the character is refused and the line, its
      // links and the cursor stay. What else of a paste waits goes too.
      Beep();
      DropWaitingCharacters();
      return;
    }
    const bool ends = Type(f, k, insertMode);
    f.GotoIndex(f.cursor);
    if (ends) out.Finish(lineexit::Enter);
  }
}

}  // namespace

void LineInput(std::string& text, int length, int maxLength, bool& insertMode, uint8_t& exitCode,
               uint8_t helpTopic, int32_t pageTop, int& cursor, const EditorLinks* editor) {
  Ui().carryOver.clear();
  Field f = OpenField(text, length, maxLength, insertMode, editor);
  const LiveField live(&f);
  f.cursor = std::clamp(cursor, 1, 256);
  EraseMouseCursor();
  f.WriteRange(1, f.len);
  DrawMouseCursor();
  f.GotoIndex(f.cursor);
  SetTextCursorVisible(true);

  Outcome out;
  while (!out.done) {
    if (f.edit) FollowEditorCursor(f, pageTop);
    bool keyFromMouse = false;
    uint8_t k = ReadFieldKey(f, helpTopic, keyFromMouse);
    EraseMouseCursor();
    const bool ext = k == 0;
    if (ext) k = NextScanCode(keyFromMouse);
    const bool own = f.edit ? EditorLineKey(f, ext, k, insertMode, out)
                            : PromptKey(f, ext, k, helpTopic, out);
    if (!own) SharedKey(f, ext, k, helpTopic, insertMode, out);
    DrawMouseCursor();
  }

  exitCode = out.code;
  if (out.cancelled)
    text.clear();
  else
    text.assign(reinterpret_cast<const char*>(f.buf + 1), f.len);
  cursor = f.cursor;
  SetTextCursorVisible(false);
}

std::string TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

void TrimLowerCase(std::string& text) { text = LowerCaseCopy(TrimBlanks(text)); }

std::string LowerCaseCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
