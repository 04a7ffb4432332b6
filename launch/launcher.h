// The program launcher: runs the selected program link and brings the link
// screen back on the same page with the same link selected.
#pragma once
#include <cstdint>
#include <string>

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

// After a run: whether any cell of the screen holds something other than a
// blank (the program left output to read), and the wait for a key or a
// click with "Press any key" on row 2.
bool ScreenHasText();
void PressAnyKey();
