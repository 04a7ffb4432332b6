// Start-up and the exit procedure of the maker.
#pragma once
#include "maker/maker_state.h"

// Option word, settings, initial state, screen and exit procedure.
void StartUp(int argc, char** argv, MakerState& state);
