// The screen kit's share of the session (reading/session.h): what its
// routines keep from one call to the next. The session binds a fresh one;
// until then a default one serves, so that the kit works on its own.
#pragma once
#include <cstdint>
#include <string>

#include "ui/screen.h"

// What the page screens' input routines need of the page shown, given by
// whoever shows one (the reading screen): the number of its lines, and the
// link a click lands on, which the routine then selects.
struct ShownPage {
  int (*linesOnPage)() = nullptr;
  // The slot (1..3) of the first link on page row `row` (1..22) whose
  // columns hold col; 0 when there is none.
  int (*linkAt)(int row, int col) = nullptr;
  void (*select)(int32_t pageTop, int row, int slot) = nullptr;
};

struct UiState {
  ColourScheme colours;
  MouseState mouse;
  bool insertMode = true;      // shared by every field, on at start
  std::string carryOver;       // the split-off part of a line (Enter in edit mode)
  uint8_t editorButtons = 0;   // the editor's mouse button state
  std::string pickerStartDir;  // the folder the file picker was opened from
  ShownPage shownPage;
};

UiState& Ui();
void BindUiState(UiState& state);
