// Stand-in until the help file and its viewer exist: says so in a message
// box and leaves the screen as it was.
#include "ui/help_viewer.h"

#include "ui/message_box.h"
#include "ui/screen.h"

void HelpViewer(uint8_t) {
  MessageBox("Cannot access help file");
  SetTextCursorVisible(false);
}
