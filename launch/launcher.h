// The program launcher: runs the selected program link and brings the link
// screen back on the same page with the same link selected.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/page_state.h"

void ProgramLauncher(int32_t& cacheFirst, int32_t& topRecord, int32_t& cacheCount,
                     std::string& fileName);

// The selected program link's text as a command line: its characters as the
// screen shows them, blanks trimmed, names beyond ASCII in UTF-8.
std::string ProgramLinkText(const SelectedLink& sel);

// How a command line is started from the current folder, for SwapExec: the
// program found by the extension search and PATH, the interpreter ("/c "
// and the line) for batch files and redirection, or the interactive
// interpreter for "dos", "command" and "command.com". An empty line plans
// nothing (an empty program).
struct RunPlan {
  std::string program, arguments;
  bool shell = false;  // the interactive interpreter
};
RunPlan PlanProgramRun(const std::string& command);

// Before a run: the program starts on a clear screen in the start colours,
// an interactive shell below a notice of how to come back.
void ClearScreenForRun(bool shell, std::string_view shellNotice);
// After a program (not a shell) ran: what it left on the screen stays until
// a key or a click ("Press any key" on row 2), and an exit code other than
// 0 is reported.
void ShowRunEnd(uint8_t exitCode);
