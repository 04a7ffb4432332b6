// The text page: 25 rows of 80 cells, each a CP437 character byte and an
// attribute byte, laid out as the colour adapter's video memory was
// (row r, column c at byte (r-1)*160 + (c-1)*2). Everything the program
// shows is written here; the terminal renderer (terminal.cpp) copies it to
// the real terminal. Rows and columns count from 1.
#pragma once
#include <cstdint>

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenBytes = kScreenRows * kScreenCols * 2;

struct VideoPage {
  uint8_t bytes[kScreenBytes];
};

// The one page of the process.
VideoPage& Video();

uint8_t GetCellChar(int row, int col);
uint8_t GetCellAttribute(int row, int col);
void SetCellChar(int row, int col, uint8_t ch);
void SetCellAttribute(int row, int col, uint8_t attr);
void SetCell(int row, int col, uint8_t ch, uint8_t attr);

// Scrolls of whole page rows (all 80 columns), noted by the console as it
// makes them, so that the renderer can move the terminal's rows too
// instead of drawing them again. by > 0 moves rows up, < 0 down; the
// rows freed are left to the renderer's comparison of cells. Only a
// few are kept between two frames; scrolls beyond them are simply drawn.
struct RowScroll {
  int top = 0, bottom = 0, by = 0;
};
void NoteRowScroll(int top, int bottom, int by);
// The scrolls noted since the last call, oldest first; at most max are
// copied, and the list is empty afterwards.
int TakeRowScrolls(RowScroll* into, int max);

// Hardware (terminal) cursor visibility, as the cursor-type service set it.
void SetHardwareCursorVisible(bool visible);
bool HardwareCursorVisible();

// There is no monochrome adapter here; kept so that callers read as the
// rules for mode 7 are written.
inline bool MonochromeVideo() { return false; }

// Clears the page to blanks on black and shows the cursor (tests call this).
void ResetVideo();
