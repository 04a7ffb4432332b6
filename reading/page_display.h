// Drawing the shown page: filling the ScreenPage from the PageCache window,
// drawing rows 3 to 24 with the key rows, the one-line scroll back, and the
// colouring and selection of the page's links.
#pragma once
#include <cstdint>
#include <string>

#include "document/page_state.h"
#include "reading/key_rows.h"

// The command row (row 1) and key row (row 25) that ShowPage draws outside
// the editor: the maker's, unless a program sets its own.
struct PageKeyRows {
  std::string commandRow{kMakerCommandRow}, keyRow{kMakerKeyRow};
};
PageKeyRows& PageRows();

// Makes the page that starts at topRecord current and draws it. failed and
// atEnd report the window load; atEnd also means "past the end of the
// document", in which case topRecord is lowered by 22 and nothing is drawn.
// While the editor's window holds unsaved edits, a reload writes it back
// first; when that write-back fails, nothing is reloaded or drawn: failed is
// set, and cacheFirst, topRecord, the ScreenPage and the screen stay with
// the page that was shown.
void ShowPage(DocumentWindow& window, PageFlags& flags);

// As ShowPage, but draws by pushing the shown rows down one line and
// writing only the new first row (Up on the first page row).
void ScrollPageBack(DocumentWindow& window, PageFlags& flags);

// Down on the bottom page row, once topRecord has moved on by one and the
// window holds the page's new last line: the shown rows move up one line,
// the new last row is written, the links coloured again, and the cursor
// put at column on row 24.
void ScrollPageForward(int32_t topRecord, int32_t cacheFirst, int column);

// Colours every link of the shown page and selects the first one in reading
// order (none: the selection's page top becomes 0).
void HighlightLinks(int32_t topRecord);

// Selects the link with index row * 3 + slot - 1; 0 or an empty slot
// changes nothing.
void SelectLinkByIndex(uint8_t index);
