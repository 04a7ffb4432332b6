// The PendingLink and the end of a marking.
#include "reading/marking.h"

#include <algorithm>

#include "platform/video.h"
#include "reading/session.h"
#include "ui/screen.h"

PendingLink& ThePendingLink() { return Reading().pending; }

// Only the marked cells take back the colours they had when the marking
// began: Tab and F3 work while text is marked, and the rest of the screen
// must go on showing the selection and the links as they are now.
void CancelMarking(MakerState& state) {
  state.linkState = Idle;
  const PendingLink& p = ThePendingLink();
  const LinkSlot& marked = p.record.Slot(p.slot);
  const int row = p.row + 2;
  const uint8_t* saved = ScreenSaveBuffer();
  EraseMouseCursor();
  const int from = std::max<int>(1, marked.startColumn);
  const int to = std::min<int>(kScreenCols, int(marked.startColumn) + marked.linkLength - 1);
  for (int c = from; c <= to; ++c)
    SetCellAttribute(row, c, saved[(row - 1) * kScreenCols * 2 + (c - 1) * 2 + 1]);
  DrawMouseCursor();
}

