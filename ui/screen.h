// Colours, the attribute vocabulary, boxes, the text cursor switch, the
// whole-screen save buffer and the program's own mouse cursor.
#pragma once
#include <string>
#include <string_view>
#include <cstdint>

struct ColourScheme {
  uint8_t BackgroundColour = 0;  // 0 black, 1 blue or 5 magenta
};
ColourScheme& Colours();

// Attribute values written straight into cells.
inline uint8_t TextAttribute() { return static_cast<uint8_t>(Colours().BackgroundColour * 16 + 15); }
inline uint8_t FoundAttribute() { return static_cast<uint8_t>(Colours().BackgroundColour * 16 + 9); }
constexpr uint8_t StatusAttribute = 0x30;
constexpr uint8_t LinkAttribute = 0x30;
constexpr uint8_t ProgramLinkAttribute = 0x2F;
constexpr uint8_t SelectedLinkAttribute = 0x70;
constexpr uint8_t SelectedProgramLinkAttribute = 0x71;
constexpr uint8_t MarkAttribute = 0x3E;
constexpr uint8_t EditorStatusAttribute = 0x6F;
constexpr uint8_t NoticeAttribute = 0x0F;

// A cell whose attribute is above 0Fh and is neither text nor found text
// belongs to a link.
bool IsLinkCellAttribute(uint8_t attribute);
// A cell with a yellow foreground carries a mark.
inline bool IsMarkCellAttribute(uint8_t attribute) { return (attribute & 0x0F) == 14; }

// Double-line frame; leaves CurrentAttribute at the border colours, the
// window full screen and the cursor at (left, top); the interior untouched.
void DrawBox(uint8_t borderColour, uint8_t background, uint8_t left, uint8_t top, uint8_t right,
             uint8_t bottom);

void SetTextCursorVisible(bool visible);

// Writes text into the cells of row from column col on, in attribute attr,
// cut at the right edge; the console and its cursor are left alone.
void PutText(int row, int col, std::string_view text, uint8_t attr);

// The whole screen as the window, white on the scheme's background.
void WhiteOnBackground();

// A file name as the page shows it: a UTF-8 name in its code page 437 form,
// and BEL, BS, LF and CR (which the console acts on instead of showing) as
// '?', so that a name cannot move the cursor out of its place.
std::string NameOnScreen(std::string_view name);

// The one 4000-byte copy of the whole page.
void TakeScreenSaveBuffer();  // from the heap, at start-up and after a program run
uint8_t* ScreenSaveBuffer();
void SaveScreen();
void RestoreScreen();

// The mouse cursor: a block in one cell, drawn only while the mouse is in
// use, and only once the mouse has been moved or clicked: before that it
// would hide a letter from a user who works with the keyboard alone.
struct MouseState {
  bool MouseEnabled = false;
  // The block has been drawn since the first mouse report.
  bool CursorShown = false;
  uint8_t MouseThreshold = 0;
  uint8_t MouseRow = 11, MouseColumn = 40;
  uint8_t MouseCursorSave[2] = {' ', 0x07};
  // Set when an input routine made its key from a click.
  bool KeyFromMouse = false;
  // The scan code of an extended key made from a click.
  uint8_t PendingScanCode = 0;
};
MouseState& Mouse();

void EraseMouseCursor();
void DrawMouseCursor();
