// The maker's program-lifetime state: which document is open, where in it
// the author is, and what the link screen was doing.
#pragma once
#include <cstdint>
#include <string>

#include "document/page_state.h"

enum LinkState : uint8_t { Idle = 0, Marked = 1, Pending = 2 };

// The document window (its fileName as the file menu gave it), and what the
// link screen was doing.
struct MakerState : DocumentWindow {
  LinkState linkState = Idle;
  bool executeRequested = false;  // the link screen returned to run a program link
};
