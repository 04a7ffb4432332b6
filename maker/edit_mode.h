// Edit mode: the shown page as an editable text, entered with E on the
// link screen and left with F2. One editing pass hands the line under the
// cursor to LineInput and acts on the key that ended it; the cursor moves
// and the one-line scrolls are here, saving a line and the line operations
// in line_ops.cpp.
#pragma once
#include <cstdint>
#include <string>

#include "document/page_state.h"

// One run of edit mode: the document and window it works on (the link
// screen's own, by reference, so that the link screen goes on with the
// window as the editor leaves it), the edit position and the flags every
// page display reports into.
struct EditSession {
  DocumentWindow& window;
  int row = 3;     // 3..24
  int column = 1;  // 1..80
  PageFlags flags;

  // Line number of the line on the edit row.
  int32_t Line() const { return window.topRecord + row - 3; }
};

// Runs edit mode until F2 has brought every edit into the file. The caller
// sets editorOn before and clears it after (the link screen's E does).
void RunEditMode(DocumentWindow& window);

// Moves the edit position one line down or up, scrolling the page by one
// line at row 24 or row 3. Returns false when it did not move (the end or
// the start of the document, or a window that could not be written back
// before the move).
bool MoveDownOneLine(EditSession& s);
bool MoveUpOneLine(EditSession& s);

// ShowPage for the session's page. A page that starts past the end of the
// document (its only line was deleted) is not drawn by ShowPage, which
// goes back a page instead: that page is then shown.
void ShowEditPage(EditSession& s);

// Brings a dirty window into the file and has it read again before its
// next use. Returns false, with the window kept as it is, when the
// write-back failed (it has shown why).
bool SaveWindow(EditSession& s);
