// DOVRANE, the reader: the run-time start (error report, terminal, exit
// procedure), the printer set-up, the overlay loader, then the resident
// loop of viewing and program runs.
#include <cstdlib>

#include "maker/usage.h"
#include "platform/exit_chain.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "viewer/overlay.h"
#include "viewer/resident.h"

#if __has_include("launch/swap_exec.h")
#include "launch/swap_exec.h"
#define QUENDAL_HAVE_SWAP_EXEC 1
#endif

namespace {
uint16_t RunProgram(const std::string& program, const std::string& arguments,
                    const std::string& swapFile, uint8_t method) {
#ifdef QUENDAL_HAVE_SWAP_EXEC
  return SwapExec(program, arguments, swapFile, method);
#else
  // Without the swapping executor in this build no method can hold the
  // viewer while a child runs: status 2, nothing run.
  (void)program, (void)arguments, (void)swapFile, (void)method;
  return 0x0200;
#endif
}
}  // namespace

int main(int argc, char** argv) {
  if (PrintInformation(argc, argv, ProgramKind::Viewer)) return 0;
  InstallRunTimeErrorReport();
  if (!StartTerminal()) return 1;
  InstallViewerExit();
  for (int i = 1; i < argc; ++i) ViewerArguments().push_back(argv[i]);
  OpenPrinterStream();
  OverlayOpen(kOverlayOpenName);
  ViewingCalls calls = OverlayCalls();
  RunViewer(calls, RunProgram, argc > 1);
  Halt(0);
}
