// The text console over the page of video.h: an output window, a cursor
// inside it and a current attribute. Every write goes to the page; the
// terminal renderer shows the page and puts the hardware cursor where the
// console cursor stands. Coordinates given to and read from the console are
// relative to the window, as a DOS console's were; rows and columns from 1.
#pragma once
#include <cstdint>
#include <string_view>

struct ConsoleWindow {
  int left = 1, top = 1, right = 80, bottom = 25;
};

// Window (x1, y1, x2, y2): columns then rows, absolute. An invalid window is
// ignored. The cursor moves to the window's top-left cell.
void Window(int left, int top, int right, int bottom);
ConsoleWindow GetWindow();
void SetWindow(const ConsoleWindow& w);  // restores a saved window, cursor kept if inside

void ClrScr();  // window to blanks in CurrentAttribute, cursor to (1, 1)
void ClrEol();  // from the cursor to the window's right edge
void InsLine(); // blank line at the cursor row, rows below move down
void DelLine(); // cursor row removed, rows below move up, blank last row

void GotoXY(int col, int row);  // relative to the window; outside it: ignored
int WhereX();
int WhereY();
// Absolute cursor cell, for the renderer.
int CursorScreenColumn();
int CursorScreenRow();

// Writes each byte as its glyph except CR, LF, BS and BEL, which act.
void Write(std::string_view text);
void WriteChar(uint8_t ch);
void WriteLn(std::string_view text = {});

void TextColor(int colour);       // foreground rules of the attribute vocabulary
void TextBackground(int colour);  // background: bits 4-6 only
uint8_t CurrentAttribute();
void SetCurrentAttribute(uint8_t attr);

// Scrolls rows top..bottom (absolute, full width of the window) up by one
// line, as the video scroll service did; the freed row is blank in attr.
void ScrollWindowUp(int top, int bottom, uint8_t attr);

// Full-screen window, cursor at (1,1), attribute 07h (tests call this).
void ResetConsole();
