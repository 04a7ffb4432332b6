// The links of the line being edited.
#include "maker/edit_line.h"

#include "document/page_state.h"
#include "platform/video.h"
#include "reading/page_display.h"
#include "ui/screen.h"

namespace {

// Screen rows 3 to 2+kPageLines map onto ScreenPage entries from 0 (row 3 is entry 0); any other
// row, or no page, gives null.
LineRecord* LineOnRow(int row) {
  PageState& p = Page();
  if (!p.ScreenPage || row < 3 || row > 2 + kPageLines) return nullptr;
  return &p.ScreenPage[row - 3];
}

void PlainRow(int row) {
  if (row < 1 || row > 25) return;
  for (int c = 1; c <= 80; ++c) SetCellAttribute(row, c, TextAttribute());
}

void EmptySlot(LinkSlot& s) {
  s.SetTarget(0);
  s.startColumn = 0;
  s.linkLength = 0;
}

}  // namespace

// Two passes: a link covering col loses one character, then every link starting right of col moves
// one column left. For a link at 10 of length 4 (columns 10..13), deleting at 12 leaves length 3,
// and deleting at 5 moves its start to 9.
void ShiftLinksForDelete(int row, int col) {
  PlainRow(row);
  LineRecord* line = LineOnRow(row);
  if (!line) return;
  for (int s = 1; s <= 3; ++s) {
    LinkSlot& l = line->Slot(s);
    if (l.Empty()) continue;
    const int start = l.startColumn, end = start + l.linkLength - 1;
    if (col >= start && col <= end) {
      --l.linkLength;
      // A link whose every character is gone would hold its slot while
      // being drawn nowhere and reached by no click: it goes.
      if (l.linkLength == 0) EmptySlot(l);
    }
  }
  for (int s = 1; s <= 3; ++s) {
    LinkSlot& l = line->Slot(s);
    if (l.Empty() || l.startColumn <= col) continue;
    --l.startColumn;
    if (l.startColumn == 0) EmptySlot(l);
  }
}

// Typing inside a link, past its first column, lengthens it; typing at or before its start moves
// it right instead. For link 10..13, inserting at 11 gives length 5, and inserting at 10 moves it
// to 11..14.
void ShiftLinksForInsert(int row, int col) {
  PlainRow(row);
  LineRecord* line = LineOnRow(row);
  if (!line) return;
  for (int s = 1; s <= 3; ++s) {
    LinkSlot& l = line->Slot(s);
    if (l.Empty()) continue;
    const int start = l.startColumn, end = start + l.linkLength - 1;
    if (start + 1 <= col && col <= end) {
      ++l.linkLength;
      if (start + l.linkLength - 1 > kLineWidth) --l.linkLength;
    }
  }
  for (int s = 1; s <= 3; ++s) {
    LinkSlot& l = line->Slot(s);
    if (l.Empty() || l.startColumn < col) continue;
    const int start = l.startColumn + 1;
    // A link pushed past kLineWidth has no column left and its slot is freed; one still on the
    // line is shortened so its end stays within kLineWidth.
    if (start > kLineWidth) {
      EmptySlot(l);
      continue;
    }
    l.startColumn = static_cast<uint8_t>(start);
    if (start + l.linkLength - 1 > kLineWidth) --l.linkLength;
  }
}

bool LinkCoversColumn(int row, int col) {
  const LineRecord* line = LineOnRow(row);
  if (!line) return false;
  for (int s = 1; s <= 3; ++s) {
    const LinkSlot& l = line->Slot(s);
    if (!l.Empty() && l.startColumn <= col && col <= l.startColumn + l.linkLength - 1) return true;
  }
  return false;
}

const EditorLinks& PageEditorLinks() {
  static constexpr EditorLinks kLinks{ShiftLinksForInsert, ShiftLinksForDelete, HighlightLinks,
                                      LinkCoversColumn};
  return kLinks;
}
