// Making and deleting links on the link screen: marking text with
// Ctrl-Right, making it pending (F5), closing it on the page it shall lead
// to (F10), making it a program button (F4), deleting the selected link
// (F3). Each change is written to the link file at once, one record.
#pragma once
#include <cstdint>

#include "document/link_record.h"
#include "document/on_disk.h"
#include "maker/link_screen.h"
#include "maker/maker_state.h"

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

void MarkNext(MakerState& state);
void MakePending(MakerState& state);
void CloseLink(MakerState& state, PageFlags& flags);
void MakeProgramButton(MakerState& state);
void DeleteLink(MakerState& state);
