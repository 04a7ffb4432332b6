// Program buttons are not run yet: the launcher says so and returns, and
// the link screen resumes on the same page.
#include "launch/launcher.h"

#include "ui/message_box.h"

void ProgramLauncher(int32_t&, int32_t&, int32_t&, std::string&) {
  MessageBox("Programs cannot be run yet");
}
