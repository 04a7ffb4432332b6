// Halt runs the chain of exit procedures, then ends the process.
#include "platform/exit_chain.h"

#include <cstdio>
#include <cstdlib>

namespace {
ExitProc gExitProc = nullptr;
void (*gHaltHandler)(int) = nullptr;
}  // namespace

ExitProc CurrentExitProc() { return gExitProc; }
void SetExitProc(ExitProc proc) { gExitProc = proc; }

void SetHaltHandler(void (*handler)(int)) { gHaltHandler = handler; }

void Halt(int code) {
  // Each procedure reinstalls its predecessor; a procedure that does not is
  // not run twice.
  while (gExitProc) {
    ExitProc p = gExitProc;
    gExitProc = nullptr;
    p();
  }
  std::fflush(stdout);
  if (gHaltHandler) gHaltHandler(code);
  std::exit(code);
}
