// The arrow keys of the link screen, with one-line scrolling at the top and
// bottom page rows, and Tab and Shift-Tab, which move the selection through
// the page's links in reading order (row, then start column).
#pragma once
#include "reading/reading_screen.h"
#include "reading/maker_state.h"

void CursorDown(MakerState& state, PageFlags& flags);
void CursorUp(MakerState& state, PageFlags& flags);
void CursorLeft(MakerState& state, PageFlags& flags);
void CursorRight(MakerState& state, PageFlags& flags);
// A notch of the mouse wheel (step +1 down, -1 up): the page moves by
// kWheelLines lines, each as the arrows move it at the page's edge (the
// file read as for Down), while the cursor keeps its place on the screen.
inline constexpr int kWheelLines = 3;
void ScrollByWheel(MakerState& state, PageFlags& flags, int step);
void SelectNextLink();
void SelectPreviousLink();
