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
void SelectNextLink();
void SelectPreviousLink();
