// The link screen: set-up, frame and key dispatch.
#pragma once
#include <cstdint>

#include "maker/maker_state.h"

// Returns on F8 (executeRequested false) or on Enter over a selected
// program link (executeRequested true).
void RunLinkScreen(MakerState& state);

// The link screen's mouse-button state, kept between its input calls; the
// launcher sets it to 0 after a program run.
uint8_t& LinkScreenButtonState();

// The two flags every page display of the link screen reports into.
struct PageFlags {
  bool failed = false;
  bool atEnd = false;
};

// ShowPage for the document and page in state.
void ShowStatePage(MakerState& state, PageFlags& flags);
