// Placeholder until the link screen is built: shows that no document screen
// exists yet and ends the program through the exit chain.
#include "maker/link_screen.h"

#include "platform/exit_chain.h"
#include "ui/message_box.h"

void RunLinkScreen(MakerState&) {
  MessageBox("Link screen not built yet");
  Halt(0);
}
