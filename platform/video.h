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

// Hardware (terminal) cursor visibility, as the cursor-type service set it.
void SetHardwareCursorVisible(bool visible);
bool HardwareCursorVisible();

// There is no monochrome adapter here; kept so that callers read as the
// rules for mode 7 are written.
inline bool MonochromeVideo() { return false; }

// Clears the page to blanks on black and shows the cursor (tests call this).
void ResetVideo();
