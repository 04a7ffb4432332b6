// Placeholder until the file menu exists: a document put in fileName
// beforehand is used as it is; without one the program ends.
#include "maker/file_menu.h"

#include "platform/exit_chain.h"
#include "ui/message_box.h"

void FileMenu(std::string& fileName) {
  if (!fileName.empty()) return;
  MessageBox("File menu not built yet");
  Halt(0);
}
