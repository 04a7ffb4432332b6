// DOVRANE, the reader: the run-time start (error report, terminal, exit
// procedure), the printer set-up, the overlay loader, then the resident
// loop of viewing and program runs.
#include <cstdlib>
#include <cstring>

#include "launch/swap_exec.h"
#include "reading/usage.h"
#include "platform/exit_chain.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "viewer/overlay.h"
#include "viewer/resident.h"

int main(int argc, char** argv) {
  if (PrintInformation(argc, argv, ProgramKind::Viewer)) return 0;
  InstallRunTimeErrorReport();
  if (!StartTerminal()) return 1;
  InstallViewerExit();
  // "--" ends the options: what follows is a file name even when it
  // begins with '-'.
  const int first = argc > 1 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
  for (int i = first; i < argc; ++i) ViewerArguments().push_back(argv[i]);
  OpenPrinterStream();
  OverlayOpen(kOverlayOpenName);
  ViewingCalls calls = OverlayCalls();
  RunViewer(calls, SwapExec, argc > first);
  Halt(0);
}
