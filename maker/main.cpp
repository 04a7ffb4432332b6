// QUENDAL, the maker: terminal, start-up, then the entry loop for ever.
#include "maker/entry_loop.h"
#include "maker/startup.h"
#include "reading/session.h"
#include "reading/usage.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  if (PrintInformation(argc, argv, ProgramKind::Maker)) return 0;
  if (!StartTerminal()) return 1;
  StartSession();
  static MakerState state;
  StartUp(argc, argv, state);
  EntryLoop(state);
}
