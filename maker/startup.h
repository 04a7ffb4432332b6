// Start-up and the exit procedure of the maker: the option word, the
// settings, the initial state, the screen and the heap marks, and the
// procedure that gives the screen back at the end.
#pragma once
#include "reading/maker_state.h"
#include "platform/heap.h"

// The credit line written when the program ends.
constexpr const char* kCreditLine = "Quendal Text Link Maker V 2.0";

// Option word, settings, initial state, screen and exit procedure.
void StartUp(int argc, char** argv, MakerState& state);

// The heap as start-up found it (the launcher and the exit procedure go
// back to it), and the mark behind the screen save buffer, where the link
// screen takes its blocks.
HeapMark StartHeapMark();
HeapMark LinkScreenHeapMark();
