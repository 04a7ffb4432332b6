// Halt runs the chain of exit procedures, then ends the process.
#include "platform/exit_chain.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
ExitProc gExitProc = nullptr;
void (*gHaltHandler)(int) = nullptr;
}  // namespace

ExitProc CurrentExitProc() { return gExitProc; }
void SetExitProc(ExitProc proc) { gExitProc = proc; }

void SetHaltHandler(void (*handler)(int)) { gHaltHandler = handler; }

namespace {
void RunChain() {
  // Each procedure reinstalls its predecessor; a procedure that does not is
  // not run twice.
  while (gExitProc) {
    ExitProc p = gExitProc;
    gExitProc = nullptr;
    p();
  }
}
}  // namespace

void Halt(int code) {
  RunChain();
  std::fflush(stdout);
  if (gHaltHandler) gHaltHandler(code);
  std::exit(code);
}

void HaltBySignal(int sig) {
  RunChain();
  std::fflush(stdout);
  if (gHaltHandler) gHaltHandler(128 + sig);
  EndBySignal(sig);
}

void EndBySignal(int sig) {
  std::fflush(nullptr);
  // The program has put everything away by now: a core image of this
  // tidy end (SIGQUIT, SIGXCPU and the like) would tell nothing and would
  // land among the user's files.
  const struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  // A signal whose default does not end the process: the status a shell
  // would show for it.
  _exit(128 + sig);
}
