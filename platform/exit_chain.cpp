// Halt runs the chain of exit procedures, then ends the process.
#include "platform/exit_chain.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
ExitProc gExitProc = nullptr;
void (*gHaltHandler)(int) = nullptr;
std::vector<std::string> gAfterExit;
}  // namespace

ExitProc CurrentExitProc() { return gExitProc; }
void SetExitProc(ExitProc proc) { gExitProc = proc; }

void PrintAfterExit(const char* line) { gAfterExit.emplace_back(line); }

void SetHaltHandler(void (*handler)(int)) { gHaltHandler = handler; }

void Halt(int code) {
  // Each procedure reinstalls its predecessor; a procedure that does not is
  // not run twice.
  while (gExitProc) {
    ExitProc p = gExitProc;
    gExitProc = nullptr;
    p();
  }
  for (const std::string& line : gAfterExit) std::printf("%s\n", line.c_str());
  gAfterExit.clear();
  std::fflush(stdout);
  if (gHaltHandler) gHaltHandler(code);
  std::exit(code);
}
