// The text page and the hardware cursor switch.
#include "platform/video.h"

#include <cstring>

namespace {
VideoPage gPage;
bool gCursorVisible = true;
// Only this many scrolls are kept between two frames; NoteRowScroll drops any beyond them, and the
// renderer then finds those rows by comparing cells.
constexpr int kKeptScrolls = 16;
RowScroll gScrolls[kKeptScrolls];
int gScrollCount = 0;

// Each row takes 160 bytes (80 cells of a character byte and an attribute byte): row 2, column 3
// gives 160 + 4 = 164 for the character and 165 for its attribute.
inline int Offset(int row, int col) { return (row - 1) * 160 + (col - 1) * 2; }
inline bool Inside(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}
}  // namespace

VideoPage& Video() { return gPage; }

// Cells outside the page read as 0, and writes to them are ignored.
uint8_t GetCellChar(int row, int col) { return Inside(row, col) ? gPage.bytes[Offset(row, col)] : 0; }
uint8_t GetCellAttribute(int row, int col) {
  return Inside(row, col) ? gPage.bytes[Offset(row, col) + 1] : 0;
}
void SetCellChar(int row, int col, uint8_t ch) {
  if (Inside(row, col)) gPage.bytes[Offset(row, col)] = ch;
}
void SetCellAttribute(int row, int col, uint8_t attr) {
  if (Inside(row, col)) gPage.bytes[Offset(row, col) + 1] = attr;
}
void SetCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (!Inside(row, col)) return;
  gPage.bytes[Offset(row, col)] = ch;
  gPage.bytes[Offset(row, col) + 1] = attr;
}

void NoteRowScroll(int top, int bottom, int by) {
  // A region outside the page, of one row or upside down, or a shift by zero rows is not noted.
  if (top < 1 || bottom > kScreenRows || top >= bottom || by == 0) return;
  if (gScrollCount < kKeptScrolls) gScrolls[gScrollCount++] = {top, bottom, by};
}

int TakeRowScrolls(RowScroll* into, int max) {
  const int n = gScrollCount < max ? gScrollCount : max;
  for (int i = 0; i < n; ++i) into[i] = gScrolls[i];
  // The count is reset even when max was smaller than it, so the scrolls not copied are lost.
  gScrollCount = 0;
  return n;
}

void SetHardwareCursorVisible(bool visible) { gCursorVisible = visible; }
bool HardwareCursorVisible() { return gCursorVisible; }

void ResetVideo() {
  for (int i = 0; i < kScreenBytes; i += 2) {
    gPage.bytes[i] = ' ';
    gPage.bytes[i + 1] = 0x07;
  }
  gCursorVisible = true;
  // Scrolls noted before the reset no longer describe the page, so they are dropped with it.
  gScrollCount = 0;
}
