// QUENDAL, the maker: a subcommand run without the terminal, or the
// terminal, start-up, then the entry loop for ever.
#include "maker/command_line.h"
#include "maker/entry_loop.h"
#include "maker/startup.h"
#include "reading/session.h"
#include "reading/usage.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  // convert, check and export run without the terminal.
  if (const int status = RunSubcommand(argc, argv); status >= 0) return status;
  if (PrintInformation(argc, argv, ProgramKind::Maker)) return 0;
  if (!StartTerminal()) return 1;
  StartSession();
  static MakerState state;
  StartUp(argc, argv, state);
  EntryLoop(state);
}
