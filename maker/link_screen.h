// The maker's link screen: the reading screen (reading/reading_screen.h)
// with the author's own keys on top: making, closing and deleting links,
// program buttons, edit mode, help, and F8 back to the file menu.
#pragma once
#include "reading/maker_state.h"

// Returns on F8 (executeRequested false) or on Enter over a selected
// program link (executeRequested true).
void RunLinkScreen(MakerState& state);
