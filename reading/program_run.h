// Planning a program run: the command line of a program link, the program
// that runs it, and the screen before and after the run.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/page_state.h"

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

// The first word of a command line (program) and the rest, blanks trimmed.
void SplitCommand(const std::string& command, std::string& program, std::string& arguments);
// The plan for a command line already split into program and arguments.
RunPlan PlanRun(const std::string& command, const std::string& program,
                const std::string& arguments);

// Before a run: the program starts on a clear screen in the start colours,
// an interactive shell below a notice of how to come back.
void ClearScreenForRun(bool shell, std::string_view shellNotice);
// After a program (not a shell) ran: what it left on the screen stays until
// a key or a click ("Press any key" on row 2), and an exit code other than
// 0 is reported.
void ShowRunEnd(uint8_t exitCode);
