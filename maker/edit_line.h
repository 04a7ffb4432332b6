// The links of the line being edited: they move with the characters
// typed or deleted before and inside them (the line input field calls
// these through EditorLinks while edit mode edits a ScreenPage line).
#pragma once
#include "ui/line_input.h"

// Keeps the links of the ScreenPage line shown on screen row `row` (3..24)
// in step with a character inserted or deleted at column col. Both first
// give all 80 cells of the row TextAttribute.
void ShiftLinksForInsert(int row, int col);
void ShiftLinksForDelete(int row, int col);

// Whether a link of the ScreenPage line on screen row `row` covers col.
bool LinkCoversColumn(int row, int col);

// The two shifts, the page's link colours and the look at a column's
// links, for LineInput in edit mode.
const EditorLinks& PageEditorLinks();
