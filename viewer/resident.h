// The viewer's resident part: the variables it keeps for the viewing logic,
// the loop between viewing and program runs, the swap file choice, and the
// small services the viewing logic calls (the text cursor switch, the mouse
// driver and the printer come from the platform and ui layers). The viewing
// logic itself is in the overlay (viewing.cpp), loaded by overlay.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/heap.h"

// Texts of at most 255 characters, as the viewing logic hands them over.
constexpr std::size_t kResidentTextMax = 255;

struct ResidentVars {
  // State of the viewing logic, kept across program runs and restarts; the
  // resident part only passes them on.
  int32_t var1 = 0, var2 = 0, var3 = 0, var4 = 0;
  uint16_t var5 = 0;
  std::string programPath;  // the program to run
  std::string arguments;    // its command line
  std::string viewerText;
  uint16_t var9 = 0;
  bool RunRequest = false;  // set by the viewing logic to have a program run
  uint8_t runMethod = 0;    // swap method bits for the next run
  uint16_t runResult = 0;   // SwapExec's result of the last run
  HeapMark heapMark = 0;    // recorded by the viewing logic

  bool operator==(const ResidentVars&) const = default;
};
ResidentVars& Resident();

// The words of the viewer's command line after the program name.
std::vector<std::string>& ViewerArguments();

// The credit line written when the viewer ends.
constexpr const char* kViewerCreditLine = "Dovrane Text Link Reader V 2.0";

// There are no drive letters here, so no drive is ever a shared or
// substituted one: always false.
bool SharedDriveCheck(uint8_t& drive);

// The viewing logic as the loop calls it; the overlay loader provides the
// real one, tests their own.
struct ViewingCalls {
  std::function<void()> init;
  std::function<void(ResidentVars&)> main;  // ViewerMain over the variables
  std::function<void()> emptyBuffer;        // unload the overlay before a run
};
using SwapExecCall = std::function<uint16_t(const std::string& program,
                                            const std::string& arguments,
                                            const std::string& swapFile, uint8_t method)>;

// Start-up steps 3 and 4 and the main loop. Each run gets a fresh work
// folder of the program's own for its swap file (ChooseSwapFile there),
// removed after the run; the user's folders are never written. Returns (for the caller to end
// the program with exit code 0) when the viewing logic has finished and
// the viewer was started with a parameter; otherwise it starts the viewing
// logic again, for ever.
void RunViewer(ViewingCalls& calls, const SwapExecCall& swapExec, bool hasParameter);

// The resident part's exit procedure: the screen cleared, the cursor shown
// and the credit line written; installed by InstallViewerExit.
void InstallViewerExit();
