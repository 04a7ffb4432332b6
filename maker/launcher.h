// The maker's program launcher: runs the selected program link and brings
// the link screen back on the same page with the same link selected and the
// link history as it was.
#pragma once
#include <cstdint>
#include <string>

#include "document/page_state.h"

void ProgramLauncher(DocumentWindow& window);
