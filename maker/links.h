// Making and deleting links on the link screen: marking text with
// Ctrl-Right, making it pending (F5), closing it on the page it shall lead
// to (F10), making it a program button (F4), deleting the selected link
// (F3). Each change is written to the link file at once, one record.
#pragma once
#include <cstdint>

#include "document/link_record.h"
#include "reading/marking.h"
#include "reading/reading_screen.h"
#include "reading/maker_state.h"

void MarkNext(MakerState& state);
void MakePending(MakerState& state);
void CloseLink(MakerState& state, PageFlags& flags);
void MakeProgramButton(MakerState& state);
void DeleteLink(MakerState& state);
