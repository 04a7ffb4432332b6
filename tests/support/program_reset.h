// Puts the program's shared state back to what a fresh start has, for tests
// and fuzz targets: page, console, keyboard, mouse, colours, page
// bookkeeping and heap; installs input as the backend and makes Halt throw
// HaltCalled instead of ending the process.
#pragma once
#include "support/headless.h"

void ResetProgramState(HeadlessInput& input);
