// The link screen: set-up, frame and key dispatch.
#pragma once
#include "maker/maker_state.h"

// Returns on F8 (executeRequested false) or on Enter over a selected
// program link (executeRequested true).
void RunLinkScreen(MakerState& state);
