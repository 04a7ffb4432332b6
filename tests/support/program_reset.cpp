#include "support/program_reset.h"

#include "document/page_state.h"
#include "document/write_back.h"
#include "platform/exit_chain.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "ui/screen.h"

namespace {
void ThrowHalt(int code) { throw HaltCalled{code}; }
}  // namespace

void ResetProgramState(HeadlessInput& input) {
  ResetPlatformForTest(input);
  SetHaltHandler(ThrowHalt);
  SetExitProc(nullptr);
  SetFileCallHook(nullptr);
  ReleaseHeap(0);
  Colours() = ColourScheme{};
  Mouse() = MouseState{};
  Page() = PageState{};
  SetOverwriteQuestion(nullptr);
}
