// The reading screen that the maker's link screen and the reader share:
// opening a document on it, its frame, and the commands that only read.
#pragma once
#include <cstdint>
#include <string_view>

#include "reading/key_rows.h"
#include "reading/maker_state.h"

// The link screen's mouse-button state, kept between its input calls; the
// launcher sets it to 0 after a program run.
uint8_t& LinkScreenButtonState();

// ShowPage for the document and page in state.
void ShowStatePage(MakerState& state, PageFlags& flags);

// The texts of the frame: the title shown while the document is counted,
// then the command row (row 1) and the key row (row 25).
struct LinkScreenFrame {
  std::string_view title, commandRow, keyRow;
};

// Hides the cursor, gives back the buffers of the last document, starts the
// mouse and clears the screen to the line of row 2, ready for the choice
// of a document.
void ClearForDocumentChoice();
// Rows 1 and 25 (the command row and the key row, in the status colours)
// and the paging keys on row 2 from column 46: what every frame of the
// reading screen has.
void DrawFrameRows(std::string_view commandRow, std::string_view keyRow);
// Draws rows 1, 2 and 25 of the frame; the page rows stay as they are.
void DrawLinkScreenFrame(const LinkScreenFrame& frame);
// Counts the document in state.fileName, draws the frame, takes the
// document's buffers, empties the history and shows the first page.
void OpenOnLinkScreen(MakerState& state, PageFlags& flags, const LinkScreenFrame& frame);
// Runs the link screen's own command for the keys whose commands only read
// the document (arrows, paging, Home, End, Tab, Shift-Tab, F to find, P
// to print) and returns true; any other key: false, nothing done.
bool RunReadingCommand(MakerState& state, PageFlags& flags, bool ext, uint8_t code);

// The line of row 2 (character C4h in the text colours) from column from to to.
void DrawLineAcross(int from, int to);
// Takes the document's buffers (PageCache, history block, ScreenPage)
// behind a heap mark of their own.
void TakeDocumentBuffers();
