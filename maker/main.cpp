// QUENDAL, the maker: terminal, start-up, then the entry loop for ever.
#include "maker/entry_loop.h"
#include "maker/startup.h"
#include "maker/usage.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  if (PrintInformation(argc, argv, ProgramKind::Maker)) return 0;
  if (!StartTerminal()) return 1;
  static MakerState state;
  StartUp(argc, argv, state);
  EntryLoop(state);
}
