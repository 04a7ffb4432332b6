// The line input field: the one routine that edits a line of text on the
// screen. In prompt mode it reads a file name or a search text; in edit
// mode (the editor is on) it edits the line under the cursor in place,
// keeps that line's links in step with inserted and deleted characters and
// tells the editor, through the exit code, which key ended the editing.
// Also the two small text helpers that prompts and the search use.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Exit codes of LineInput.
namespace lineexit {
constexpr uint8_t F2 = 0, Up = 1, Down = 2, PgDn = 3, PgUp = 4, AltN = 5, AltY = 6, CtrlPgUp = 7,
                  CtrlPgDn = 8, Enter = 9, Home = 10, End = 11, AltD = 12, Accept = 13,
                  WheelUp = 14, WheelDown = 15;
}

// Insert mode shared by every field (on at program start).
bool& InsertMode();
// In edit mode, Enter with insert on leaves here the part of the line from
// the cursor on, for the editor to put on a new line; emptied on every call.
std::string& CarryOverText();
// The editor's mouse button state, read by edit mode's input routine; the
// editor sets it to 0 when it is entered and left.
uint8_t& EditorButtonState();

// What the editor hands the field in edit mode: how the links of the line
// on a screen row move with a character inserted or deleted at a column
// (both first give the row's cells the text colours), and how the page's
// links are coloured again while the line is edited.
struct EditorLinks {
  void (*insertAt)(int row, int col);
  void (*deleteAt)(int row, int col);
  void (*recolour)(int32_t pageTop);
  // Whether a link of the line on a screen row covers a column (a full
  // line may lose a blank at column 80 to an insertion only when none does).
  bool (*coversColumn)(int row, int col) = nullptr;
};

// text: in out (at most 255 characters); length: the text's length on entry
// (the call works on a copy); maxLength: clamped to 1..255; insertMode: the
// shared InsertMode, toggled by Ins; exitCode: which key ended the call;
// helpTopic: what F1 opens, and in prompt mode the input routine and whether
// Down opens the file picker; pageTop: edit mode's top record for the link
// colours; cursor: in out, 1-based index of the character under the cursor.
// The field starts at the console cursor (column 1 in edit mode) and uses
// the console's colours. editor: null for a prompt; in edit mode the
// editor's links of the line.
void LineInput(std::string& text, int length, int maxLength, bool& insertMode, uint8_t& exitCode,
               uint8_t helpTopic, int32_t pageTop, int& cursor,
               const EditorLinks* editor = nullptr);

// The text that the LineInput running now holds so far, for a caller that
// must keep it when the program ends in the middle of the typing; false
// when no LineInput runs.
bool LineInputText(std::string& text);

// The text without the blanks (32 only) at both ends.
std::string TrimBlanks(std::string_view text);
// Empty and all-space texts become empty; otherwise blanks (32 only) at
// both ends go and A-Z become a-z.
void TrimLowerCase(std::string& text);
// A copy with A-Z turned into a-z.
std::string LowerCaseCopy(std::string_view text);
