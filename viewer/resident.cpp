// The resident loop and its variables.
#include "viewer/resident.h"

#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/files.h"
#include "ui/screen.h"

namespace {
ExitProc gPrevious = nullptr;
uint8_t gStartAttribute = 0x07;

void ViewerExit() {
  SetExitProc(gPrevious);
  SetCurrentAttribute(gStartAttribute);
  Window(1, 1, 80, 25);
  ClrScr();
  SetTextCursorVisible(true);
  WriteLn(kViewerCreditLine);
}
}  // namespace

ResidentVars& Resident() {
  static ResidentVars vars;
  return vars;
}

std::vector<std::string>& ViewerArguments() {
  static std::vector<std::string> args;
  return args;
}

std::string ChooseSwapFile() {
  DosFile f;
  if (FileOpen(f, "swap.zzz", FileMode::Read, 1) == 0) {
    (void)FileClose(f);  // only opened to see that it is there
    return "swap.zyz";
  }
  return "swap.zzz";
}

bool SharedDriveCheck(uint8_t&) { return false; }

void InstallViewerExit() {
  gStartAttribute = CurrentAttribute();
  gPrevious = CurrentExitProc();
  SetExitProc(ViewerExit);
}

void RunViewer(ViewingCalls& calls, const SwapExecCall& swapExec, bool hasParameter) {
  ResidentVars& v = Resident();
  calls.init();
  v.RunRequest = false;
  for (;;) {
    if (v.RunRequest) {
      const uint8_t method = v.runMethod;
      const std::string swapFile = ChooseSwapFile();
      calls.emptyBuffer();
      v.runResult = swapExec(v.programPath, v.arguments, swapFile, method);
    }
    calls.main(v);
    if (v.RunRequest) continue;
    ReleaseHeap(v.heapMark);
    if (hasParameter) return;
    v.RunRequest = false;
  }
}
