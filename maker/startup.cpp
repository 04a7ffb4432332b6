// Start-up: stores an option word, reads the settings, gives the shared
// state its first values, takes the screen save buffer between two heap
// marks, clears the screen and installs the exit procedure. The printer is
// set up first (platform/printer.h).
#include "maker/startup.h"

#include "document/page_state.h"
#include "maker/save_window.h"
#include "maker/file_menu.h"
#include "reading/follow.h"
#include "reading/settings.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/printer.h"
#include "ui/line_input.h"
#include "ui/screen.h"

namespace {
ExitProc gPrevious = nullptr;
HeapMark gStartMark = 0;
HeapMark gLinkScreenMark = 0;

void MakerExit() {
  ReleaseHeap(gStartMark);
  SetExitProc(gPrevious);
  SetCurrentAttribute(StartAttribute());
  Window(1, 1, 80, 25);
  ClrScr();
  SetTextCursorVisible(true);
  // The terminal, once given back, shows the lines left on the page above
  // the cursor, so this line ends up on the user's terminal exactly once.
  WriteLn(kCreditLine);
}
}  // namespace

HeapMark StartHeapMark() { return gStartMark; }
HeapMark LinkScreenHeapMark() { return gLinkScreenMark; }

void StartUp(int argc, char** argv, MakerState& state) {
  OpenPrinterStream();
  StoreOptionWord(argc, argv);

  gStartMark = MarkHeap();
  state.executeRequested = false;
  // Ctrl-C and Ctrl-Break are ordinary keys already: the terminal is raw.
  gPrevious = CurrentExitProc();
  SetExitProc(MakerExit);
  // Above the maker's own end, so that a dirty editor window reaches the
  // file while the screen and the buffers are still there.
  SetWriteBackOnExit(&state);
  StartAttribute() = CurrentAttribute();

  TakeScreenSaveBuffer();
  gLinkScreenMark = MarkHeap();

  ReadSettings();

  SetTextCursorVisible(false);
  Window(1, 1, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  ClrScr();
}
