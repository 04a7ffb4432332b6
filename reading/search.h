// Text search: F on the link screen (and in the viewer) asks for a text and
// brings the page to the next line of the document that holds it, looking
// forward from the line after the cursor, without regard to the case of
// A-Z, one line at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/page_state.h"

// The text of the last search started, at most 50 characters, offered
// again in the field; empty at program start.
std::string& LastSearchText();

// Asks for a text and searches. The window bookkeeping and the page flags
// are the caller's, by reference; the page routines of the document layer
// draw the result. A hit leaves the found line on row 13 (higher near the
// top of the document) with the cursor on the occurrence; no hit shows
// "Text not found" and the page from where it was.
void SearchText(DocumentWindow& window, PageFlags& flags);

// Position (from 1) of the first occurrence of needle, which is already in
// lower case, in line with A-Z folded to a-z; 0 when there is none.
int FindFolded(std::string_view line, std::string_view needle);
