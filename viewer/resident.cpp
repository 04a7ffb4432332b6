// The resident loop and its variables.
#include "viewer/resident.h"

#include "launch/swap_exec.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/files.h"
#include "platform/places.h"
#include "ui/screen.h"

namespace {
ExitProc gPrevious = nullptr;
uint8_t gStartAttribute = 0x07;
// The work folder of a run under way, for an end during the run.
std::string gRunFolder;

void ViewerExit() {
  SetExitProc(gPrevious);
  RemoveWorkFolder(gRunFolder);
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
      // Without a work folder the swap file has no place: the disk method
      // then fails as a swap failure, the memory methods do not need one.
      std::string& workFolder = gRunFolder;
      const bool haveFolder = MakeWorkFolder(workFolder) == 0;
      const std::string swapFile = haveFolder ? ChooseSwapFile(workFolder) : std::string();
      calls.emptyBuffer();
      v.runResult = swapExec(v.programPath, v.arguments, swapFile, method);
      RemoveWorkFolder(workFolder);
      workFolder.clear();
    }
    calls.main(v);
    if (v.RunRequest) continue;
    ReleaseHeap(v.heapMark);
    if (hasParameter) return;
    v.RunRequest = false;
  }
}
