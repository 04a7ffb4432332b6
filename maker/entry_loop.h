// The maker's one loop: the link screen, and the launcher whenever the link
// screen comes back asking for a program link to be run. It has no exit of
// its own; the program ends from inside its callees.
#pragma once
#include "reading/maker_state.h"

[[noreturn]] void EntryLoop(MakerState& state);
