// Minimal start-up until options and settings are read: full-screen white
// on black, cursor hidden, and an exit procedure that clears the screen.
#include "maker/startup.h"

#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/heap.h"
#include "ui/screen.h"

namespace {
ExitProc gPrevious = nullptr;
uint8_t gStartAttribute = 0x07;

void MakerExit() {
  SetExitProc(gPrevious);
  SetCurrentAttribute(gStartAttribute);
  Window(1, 1, 80, 25);
  ClrScr();
  SetTextCursorVisible(true);
  WriteLn("Quendal Text Link Maker V 2.0");
}
}  // namespace

void StartUp(int, char**, MakerState& state) {
  state.executeRequested = false;
  gPrevious = CurrentExitProc();
  SetExitProc(MakerExit);
  gStartAttribute = CurrentAttribute();
  TakeScreenSaveBuffer();
  SetTextCursorVisible(false);
  Window(1, 1, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  ClrScr();
}
