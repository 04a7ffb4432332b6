// The marking that the maker's link commands begin (Ctrl-Right) and that
// any move of the reading screen ends: the PendingLink holds the line's
// record with the new link in one slot, and cancelling gives the marked
// cells back the colours they had when the marking began.
#pragma once
#include <cstdint>

#include "document/link_record.h"
#include "document/on_disk.h"
#include "reading/maker_state.h"

// The link being made: the line's record with the new link in one slot.
struct PendingLink {
  LineRecord record{};
  int32_t pageTop = 0;    // topRecord when marking began
  uint8_t row = 0;        // page row of the line, 1..22
  uint8_t slot = 0;       // the slot that receives the link
  uint8_t linkIndex = 0;  // row * 3 + slot - 1
  SeenLine seen;          // the line and its neighbours as shown when marking began
};
PendingLink& ThePendingLink();

// Ends a marking: back to Idle, the marked cells in the colours they had
// before it began.
void CancelMarking(MakerState& state);
