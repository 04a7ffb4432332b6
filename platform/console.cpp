// The console: window, cursor, current attribute and the CRT-style writes.
#include "platform/console.h"

#include "platform/video.h"

#include <cstring>

namespace {
ConsoleWindow gWin;
// One-based, so 1,1 is the window's top left cell, whatever the window's place on the page.
int gX = 1, gY = 1;  // relative to the window
// Background in bits 4 to 6, foreground in bits 0 to 3, bit 7 set by TextColor for colours above
// 15.
uint8_t gAttr = 0x07;

int Width() { return gWin.right - gWin.left + 1; }
int Height() { return gWin.bottom - gWin.top + 1; }

// The window's columns on the page, as cell offsets of a row: whole rows are
// blanked and moved in one piece (a screen is cleared at every page shown).
bool RowSpan(int absRow, int& from, int& to) {
  // Rows off the page give false, so callers skip them; the window's columns are clipped to the
  // page.
  if (absRow < 1 || absRow > kScreenRows) return false;
  from = gWin.left < 1 ? 1 : gWin.left;
  to = gWin.right > kScreenCols ? kScreenCols : gWin.right;
  return from <= to;
}

// Two bytes per cell, character then attribute, so the next row starts 2 * kScreenCols bytes
// further on.
uint8_t* RowCells(int absRow, int col) { return Video().bytes + ((absRow - 1) * kScreenCols + col - 1) * 2; }

void BlankRow(int absRow) {
  int from, to;
  if (!RowSpan(absRow, from, to)) return;
  uint8_t* cells = RowCells(absRow, from);
  cells[0] = ' ';
  cells[1] = gAttr;
  // The first cell copied over the rest, doubling each time.
  const size_t total = static_cast<size_t>(to - from + 1) * 2;
  // The copied source never overlaps its target, since n never exceeds done; for 80 columns (160
  // bytes) it copies 2, 4, 8, 16, 32, 64, then the last 32.
  for (size_t done = 2; done < total;) {
    const size_t n = done < total - done ? done : total - done;
    std::memcpy(cells + done, cells, n);
    done += n;
  }
}

// Only the window's columns move; cells outside it stay as they were.
void CopyRow(int fromAbs, int toAbs) {
  int from, to;
  if (fromAbs < 1 || fromAbs > kScreenRows || !RowSpan(toAbs, from, to)) return;
  std::memmove(RowCells(toAbs, from), RowCells(fromAbs, from), static_cast<size_t>(to - from + 1) * 2);
}

// Rows of the window moved as a whole; the renderer can move them on the
// terminal too when they span the page's width.
void NoteWindowRows(int top, int bottom, int by) {
  // Narrower windows are left to the ordinary redraw.
  if (gWin.left == 1 && gWin.right == kScreenCols) NoteRowScroll(top, bottom, by);
}

void ScrollUpInWindow() {
  for (int r = gWin.top; r < gWin.bottom; ++r) CopyRow(r + 1, r);
  BlankRow(gWin.bottom);
  NoteWindowRows(gWin.top, gWin.bottom, 1);
}

void LineFeed() {
  // On the bottom row the window scrolls and the cursor stays.
  if (gY < Height()) {
    ++gY;
  } else {
    ScrollUpInWindow();
  }
}
}  // namespace

void Window(int left, int top, int right, int bottom) {
  // A rectangle off the page or inverted is ignored and keeps the old window and cursor.
  if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows || left > right ||
      top > bottom)
    return;
  gWin = {left, top, right, bottom};
  gX = 1;
  gY = 1;
}

ConsoleWindow GetWindow() { return gWin; }

void SetWindow(const ConsoleWindow& w) {
  int absX = CursorScreenColumn(), absY = CursorScreenRow();
  Window(w.left, w.top, w.right, w.bottom);
  // A cursor outside the new window stays homed by Window.
  if (absX >= gWin.left && absX <= gWin.right && absY >= gWin.top && absY <= gWin.bottom) {
    gX = absX - gWin.left + 1;
    gY = absY - gWin.top + 1;
  }
}

void ClrScr() {
  for (int r = gWin.top; r <= gWin.bottom; ++r) BlankRow(r);
  gX = 1;
  gY = 1;
}

void ClrEol() {
  int row = gWin.top + gY - 1;
  for (int c = gWin.left + gX - 1; c <= gWin.right; ++c) SetCell(row, c, ' ', gAttr);
}

void InsLine() {
  int row = gWin.top + gY - 1;
  // The window's bottom row is pushed out; the cursor row becomes blank.
  for (int r = gWin.bottom; r > row; --r) CopyRow(r - 1, r);
  BlankRow(row);
  NoteWindowRows(row, gWin.bottom, -1);
}

void DelLine() {
  int row = gWin.top + gY - 1;
  for (int r = row; r < gWin.bottom; ++r) CopyRow(r + 1, r);
  BlankRow(gWin.bottom);
  NoteWindowRows(row, gWin.bottom, 1);
}

void GotoXY(int col, int row) {
  // A position outside the window leaves the cursor where it was.
  if (col < 1 || row < 1 || col > Width() || row > Height()) return;
  gX = col;
  gY = row;
}

int WhereX() { return gX; }
int WhereY() { return gY; }
int CursorScreenColumn() { return gWin.left + gX - 1; }
int CursorScreenRow() { return gWin.top + gY - 1; }

void WriteChar(uint8_t ch) {
  switch (ch) {
    case 7:  // BEL: the terminal has its own bell; the page shows nothing
      return;
    case 8:
      if (gX > 1) --gX;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      gX = 1;
      return;
    default:
      break;
  }
  SetCell(CursorScreenRow(), CursorScreenColumn(), ch, gAttr);
  // At the right edge the cursor wraps to column 1 of the next line, scrolling at the bottom.
  if (gX < Width()) {
    ++gX;
  } else {
    gX = 1;
    LineFeed();
  }
}

void Write(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void WriteLn(std::string_view text) {
  Write(text);
  WriteChar(13);
  WriteChar(10);
}

void TextColor(int colour) {
  // With gAttr 0x07, TextColor(15) gives 0x0F and TextColor(20) gives 0x84; the background bits
  // are kept.
  if (colour <= 15)
    gAttr = static_cast<uint8_t>((gAttr & 0x70) | (colour & 0x0F));
  else
    gAttr = static_cast<uint8_t>((gAttr & 0x70) | (colour & 0x0F) | 0x80);
}

void TextBackground(int colour) {
  // With gAttr 0x0F, TextBackground(1) gives 0x1F; blink and foreground stay.
  gAttr = static_cast<uint8_t>((gAttr & 0x8F) | ((colour & 7) << 4));
}

uint8_t CurrentAttribute() { return gAttr; }
void SetCurrentAttribute(uint8_t attr) { gAttr = attr; }

void ScrollWindowUp(int top, int bottom, uint8_t attr) {
  if (top < 1 || bottom > kScreenRows || top > bottom) return;
  // Rows come from the arguments but columns from the current window.
  for (int r = top; r < bottom; ++r)
    for (int c = gWin.left; c <= gWin.right; ++c)
      SetCell(r, c, GetCellChar(r + 1, c), GetCellAttribute(r + 1, c));
  for (int c = gWin.left; c <= gWin.right; ++c) SetCell(bottom, c, ' ', attr);
  NoteWindowRows(top, bottom, 1);
}

void ResetConsole() {
  // An empty window, so a later Window call is needed before the cursor means anything.
  gWin = {};
  gX = 1;
  gY = 1;
  gAttr = 0x07;
}
