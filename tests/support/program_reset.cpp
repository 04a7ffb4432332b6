/*
 * Resets the platform around the scripted backend, makes Halt throw HaltCalled with its code,
 * clears the exit and file hooks, frees the heap and starts a session.
 */
#include "support/program_reset.h"

#include "reading/session.h"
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
  StartSession();
}
