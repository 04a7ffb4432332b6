// The session: every piece of program state that lives from one command to
// the next (page and window, history, pending link, insert mode, search
// text, button states, settings, key rows), in one object. Each program's
// start, the reader's start and each test or fuzz input make a fresh one,
// so nothing of one run reaches the next. Only what stands in for the
// machine (the screen page, the terminal, the heap, the exit chain) lives
// outside it.
//
// Each layer keeps its share in a state of its own (UiState, DocumentState)
// that the session binds, so that a layer never reaches above itself.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document/document_state.h"
#include "reading/follow.h"
#include "reading/marking.h"
#include "reading/page_display.h"
#include "ui/ui_state.h"

struct ReadingState {
  LinkHistory history;
  PendingLink pending;
  std::string lastSearch;     // offered again in the search field
  PageKeyRows keyRows;        // rows 1 and 25 that ShowPage draws
  bool skipRunPrompt = false; // the settings
  uint8_t swapMethod = 7;
  uint8_t startAttribute = 0x07;
  uint8_t linkScreenButtons = 0;  // the link screen's mouse button state
  int fileMenuChoice = 1;         // the maker's file menu highlight
  // Writes the editor's dirty window back before a reload (the maker's
  // edit mode sets it; the reader never has a dirty window). False: it
  // could not, and the window must stay.
  bool (*writeBackWindow)(DocumentWindow& window) = nullptr;
};

struct Session {
  UiState ui;
  DocumentState document;
  ReadingState reading;
};

// Makes a fresh session the current one, every piece of state at its first
// value, and gives the one before back.
Session& StartSession();
// The current session (the program starts with a fresh one).
Session& CurrentSession();
ReadingState& Reading();
