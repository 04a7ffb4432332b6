// The bytes the renderer sends: the page is drawn into a pseudo-terminal
// of 80 x 25 (TERM=xterm-256color, UTF-8) and every byte that comes out of
// it is counted, for the first frame, a frame with nothing changed, a
// one-cell change (same colours, then new ones), a row of text, and a
// change of the whole page. Prints one line per case and the one-cell
// cost against its budget of 32 bytes; exits non-zero over budget.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/input.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

std::atomic<long> gBytes{0};
FILE* gReport = nullptr;

void Drain(int master) {
  char buf[8192];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      gBytes += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// Presents, then waits until the terminal side has been quiet for a while.
long Frame() {
  const long before = gBytes.load();
  Backend().Present();
  long seen = -1;
  while (seen != gBytes.load()) {
    seen = gBytes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  return gBytes.load() - before;
}

void Report(const char* what, long bytes) { std::fprintf(gReport, "%-34s %6ld bytes\n", what, bytes); }

}  // namespace

int main() {
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    std::perror("openpty");
    return 2;
  }
  // The report goes where standard output went; the program's terminal
  // is the pty.
  gReport = fdopen(dup(STDOUT_FILENO), "w");
  setvbuf(gReport, nullptr, _IOLBF, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  close(slave);
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  std::thread(Drain, master).detach();

  if (!StartTerminal()) return 2;
  ResetConsole();
  SetCurrentAttribute(0x0F);
  ClrScr();
  Report("first frame (whole page)", Frame());
  Report("nothing changed", Frame());

  SetCell(12, 40, 'X', 0x0F);
  const long oneCell = Frame();
  Report("one cell, same colours", oneCell);
  SetCell(5, 10, 'Y', 0x30);
  const long oneCellColour = Frame();
  Report("one cell, new colours", oneCellColour);

  GotoXY(1, 20);
  Write("A row of ordinary text written through the console.");
  Report("one row of text", Frame());

  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      SetCell(r, c, static_cast<uint8_t>('a' + (r + c) % 26),
              static_cast<uint8_t>(r % 3 == 0 ? 0x30 : (c % 7 == 0 ? 0x2F : 0x0F)));
  Report("whole page, three colours", Frame());

  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) SetCell(r, c, 0xB0 + (r + c) % 48, 0x1F);
  Report("whole page of line drawing", Frame());

  const long worst = oneCell > oneCellColour ? oneCell : oneCellColour;
  std::fprintf(gReport, "one-cell change: %ld bytes of a 32-byte budget (ratio %.2f)\n", worst,
               worst / 32.0);
  std::fflush(gReport);
  Halt(worst < 32 ? 0 : 1);
}
