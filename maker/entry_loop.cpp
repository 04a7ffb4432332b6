// The entry loop.
#include "maker/entry_loop.h"

#include "maker/launcher.h"
#include "maker/link_screen.h"

void EntryLoop(MakerState& state) {
  for (;;) {
    RunLinkScreen(state);
    // The launcher runs only when the link screen came back asking for it; either way, the link
    // screen shows again.
    if (state.executeRequested)
      ProgramLauncher(state);
  }
}
