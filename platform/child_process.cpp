// The child program's run: its pseudo-terminal, the relay between it, the
// real terminal and the emulator that keeps its screen, and the copy of
// that screen into the page. The hand-over of the real terminal itself
// (leaving curses and taking the terminal back) is terminal.cpp's.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/input.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

// Modes a child may leave on that would upset the program or the shell
// after it: attributes, a hidden cursor, mouse reports, bracketed paste,
// the alternate screen. The program sets its own modes again on taking the
// terminal back.
constexpr const char* kChildModesOff =
    "\033[0m\033[?25h\033[?1000l\033[?1002l\033[?1003l\033[?1005l\033[?1006l\033[?1015l"
    "\033[?2004l\033[?1049l";
// How long the child's group has to end after it was told its terminal
// hung up, before it is killed: the program is to be gone within 2 s of
// the signal that ends it.
constexpr int kHangUpGraceMs = 1000;
// What one pass of the relay reads from the child: small enough that keys
// and signals are looked at between two pieces whatever the child writes.
constexpr std::size_t kRelayPiece = 4096;
// After the child's end, what is still in its terminal is shown, up to
// this much (a process it left behind may go on writing).
constexpr int kFinalPieces = 64;

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Writes to the real terminal at its own speed. A write held up by a slow
// terminal gives way to an ending signal (which interrupts it); a terminal
// that is gone ends the program as a hang-up would.
void WriteToTerminal(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) {
      if (TerminalEndRequested()) return;
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 100);
      if (TerminalEndRequested()) return;
      continue;
    }
    if (n <= 0) {
      TerminalLost();
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void WriteAll(int fd, const std::string& s) { WriteAll(fd, s.data(), s.size()); }

// The page as the child's starting screen: cleared, the page's non-blank
// text in place, the cursor at the console's cursor.
std::string PageAsTerminalBytes() {
  std::string out = "\033[0m\033[H\033[2J";
  for (int r = 1; r <= kScreenRows; ++r) {
    int last = kScreenCols;
    while (last >= 1 && (GetCellChar(r, last) == ' ' || GetCellChar(r, last) == 0)) --last;
    if (last < 1) continue;
    out += "\033[" + std::to_string(r) + ";1H";
    for (int c = 1; c <= last; ++c) out += Cp437ToUtf8(GetCellChar(r, c));
  }
  out += "\033[" + std::to_string(CursorScreenRow()) + ";" + std::to_string(CursorScreenColumn()) +
         "H\033[?25h";
  return out;
}

// The terminal's palette order (black, red, green, yellow, blue, magenta,
// cyan, white) as the page's colour numbers.
int DosColour(const VTermColor& c, int fallback) {
  if (!VTERM_COLOR_IS_INDEXED(&c) || VTERM_COLOR_IS_DEFAULT_FG(&c) ||
      VTERM_COLOR_IS_DEFAULT_BG(&c) || c.indexed.idx > 15)
    return fallback;
  static constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kDos[c.indexed.idx & 7] + (c.indexed.idx & 8);
}

uint8_t DosAttribute(const VTermScreenCell& cell) {
  int fg = DosColour(cell.fg, 7), bg = DosColour(cell.bg, 0);
  if (cell.attrs.bold && fg < 8) fg += 8;
  if (cell.attrs.reverse) std::swap(fg, bg);
  return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15) | (cell.attrs.blink ? 0x80 : 0));
}

bool CellBlank(VTermScreen* screen, int row, int col) {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen, VTermPos{row, col}, &cell)) return true;
  return cell.chars[0] == 0 || cell.chars[0] == ' ';
}

// The child's screen into the page: the 25 rows that end with its last
// output or its cursor, whichever is lower.
void CopyScreenToPage(VTerm* vt, VTermScreen* screen) {
  int rows = 0, cols = 0;
  vterm_get_size(vt, &rows, &cols);
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  int lowest = cursor.row;
  for (int r = rows - 1; r > lowest; --r) {
    bool blank = true;
    for (int c = 0; c < std::min(cols, kScreenCols) && blank; ++c) blank = CellBlank(screen, r, c);
    if (!blank) {
      lowest = r;
      break;
    }
  }
  const int first = std::clamp(lowest - (kScreenRows - 1), 0, std::max(0, rows - kScreenRows));
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const int vr = first + r - 1, vc = c - 1;
      VTermScreenCell cell;
      if (vr >= rows || vc >= cols || !vterm_screen_get_cell(screen, VTermPos{vr, vc}, &cell)) {
        SetCell(r, c, ' ', 0x07);
        continue;
      }
      const uint32_t ch = cell.chars[0];
      SetCell(r, c, ch == 0 || ch == ' ' ? ' ' : UnicodeToCp437(static_cast<char32_t>(ch)),
              DosAttribute(cell));
    }
  }
  const int cr = cursor.row - first + 1, cc = cursor.col + 1;
  if (cr >= 1 && cr <= kScreenRows && cc <= kScreenCols) {
    Window(1, 1, 80, 25);
    GotoXY(cc, cr);
  }
}

// Replies the emulator makes to a child's queries go back to the child
// only when no real terminal is there to answer them.
void OnEmulatorOutput(const char* s, size_t len, void* user) {
  const int master = *static_cast<int*>(user);
  if (master >= 0) WriteAll(master, s, len);
}

// Why a path cannot be started, found before the terminal is handed over;
// 0 when exec may be tried.
int StartCheck(const std::string& path) {
  if (path.empty()) return ENOENT;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (access(path.c_str(), X_OK) != 0) return errno;
  return 0;
}

[[noreturn]] void ExecChild(int slave, int errorPipe, const char* path, char* const* args) {
  // Only async-signal-safe calls from here on.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  // None of the program's open files: the error pipe closes itself on exec.
  if (errorPipe > 3) close_range(3, static_cast<unsigned>(errorPipe) - 1, 0);
  close_range(static_cast<unsigned>(errorPipe) + 1, ~0U, 0);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path, args);
  const int e = errno;
  ssize_t n = write(errorPipe, &e, sizeof e);
  (void)n;
  _exit(127);
}

struct WindowSize {
  int rows = kScreenRows, cols = kScreenCols;
  bool operator==(const WindowSize&) const = default;
};

WindowSize TerminalSize(bool real) {
  WindowSize size;
  struct winsize ws {};
  if (real && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size.rows = ws.ws_row;
    size.cols = ws.ws_col;
  }
  return size;
}

void SetPtySize(int master, const WindowSize& s) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(s.rows);
  ws.ws_col = static_cast<unsigned short>(s.cols);
  ioctl(master, TIOCSWINSZ, &ws);
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

enum class Piece { Relayed, NoneYet, End };

// One piece of what the child wrote, to the real terminal and the
// emulator. End: all the descriptors of the child's terminal are closed.
Piece RelayOutput(int master, bool real, bool toTerminal, VTerm* vt) {
  char buf[kRelayPiece];
  ssize_t n;
  do n = read(master, buf, sizeof buf);
  while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return Piece::NoneYet;
  if (n <= 0) return Piece::End;
  if (real && toTerminal) WriteToTerminal(buf, static_cast<std::size_t>(n));
  vterm_input_write(vt, buf, static_cast<std::size_t>(n));
  return Piece::Relayed;
}

// The child's whole process group is told that its terminal hangs up (and
// woken, should it be stopped).
void HangUpGroup(pid_t pid) {
  kill(-pid, SIGHUP);
  kill(-pid, SIGCONT);
  kill(pid, SIGHUP);
}

// Relays until the child ends; its wait status. Every pass looks at the
// keyboard, the signals and the child's end, and relays at most one piece
// of the child's output, so that a child that never stops writing cannot
// shut the user out. When the program is to end (an ending signal, or the
// terminal gone) the child's group is hung up, and killed if it has not
// ended after the grace time.
int Relay(pid_t pid, int master, bool real, VTerm* vt) {
  const int pidfd = OpenPidFd(pid);
  const int wake = real ? TerminalWakeDescriptor() : -1;
  bool outputOpen = true, inputOpen = real;
  WindowSize size = TerminalSize(real);
  bool hungUp = false, killed = false;
  auto hungUpAt = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) break;
    if (real && TerminalEndRequested() && !hungUp) {
      HangUpGroup(pid);
      hungUp = true;
      hungUpAt = std::chrono::steady_clock::now();
    }
    if (hungUp && !killed &&
        std::chrono::steady_clock::now() - hungUpAt >
            std::chrono::milliseconds(kHangUpGraceMs)) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      killed = true;
    }
    struct pollfd fds[4];
    int n = 0;
    const int iOut = outputOpen ? n : -1;
    if (outputOpen) fds[n++] = {master, POLLIN, 0};
    const int iIn = inputOpen ? n : -1;
    if (inputOpen) fds[n++] = {STDIN_FILENO, POLLIN, 0};
    const int iWake = wake >= 0 ? n : -1;
    if (wake >= 0) fds[n++] = {wake, POLLIN, 0};
    if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
    // Without a process descriptor the end is noticed by polling.
    const int timeout = hungUp ? 50 : (pidfd >= 0 ? -1 : 100);
    if (poll(fds, static_cast<nfds_t>(n), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (iIn >= 0 && fds[iIn].revents) {
      char buf[1024];
      const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
      if (got > 0) {
        WriteAll(master, buf, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        inputOpen = false;  // the terminal went away
        TerminalLost();
      }
    }
    if (iOut >= 0 && fds[iOut].revents)
      outputOpen = RelayOutput(master, real, !TerminalEndRequested(), vt) != Piece::End;
    if (iWake >= 0 && fds[iWake].revents) {
      DrainTerminalWake();
      const WindowSize now = TerminalSize(real);
      if (!(now == size)) {
        size = now;
        SetPtySize(master, size);
        vterm_set_size(vt, size.rows, size.cols);
      }
    }
  }
  if (pidfd >= 0) close(pidfd);
  // What the child wrote just before it ended.
  for (int i = 0; outputOpen && i < kFinalPieces; ++i)
    outputOpen = RelayOutput(master, real, !TerminalEndRequested(), vt) == Piece::Relayed;
  return status;
}

}  // namespace

namespace {

// The child's pseudo-terminal, in the modes the user's shell has, and the
// emulator that keeps its screen, started from the page.
struct ChildTerminal {
  bool real = false;       // a real terminal is relayed to
  bool haveModes = false;  // the shell's modes were read
  struct termios shellModes {};
  int master = -1, slave = -1;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int replyTo = -1;  // where the emulator's answers go without a terminal
};

// Opens the pseudo-terminal; 0 or the system's error number.
int OpenChildTerminal(ChildTerminal& t, const WindowSize& size) {
  // The child's terminal starts in the modes the user's shell has.
  t.haveModes = t.real && tcgetattr(STDIN_FILENO, &t.shellModes) == 0;
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_col = static_cast<unsigned short>(size.cols);
  if (openpty(&t.master, &t.slave, nullptr, t.haveModes ? &t.shellModes : nullptr, &ws) != 0)
    return errno;
  fcntl(t.master, F_SETFD, FD_CLOEXEC);
  fcntl(t.slave, F_SETFD, FD_CLOEXEC);
  return 0;
}

// The emulator holds the page as the child finds it; the real terminal
// shows the same.
void StartEmulator(ChildTerminal& t, const WindowSize& size) {
  t.vt = vterm_new(size.rows, size.cols);
  vterm_set_utf8(t.vt, 1);
  t.replyTo = t.real ? -1 : t.master;
  vterm_output_set_callback(t.vt, OnEmulatorOutput, &t.replyTo);
  t.screen = vterm_obtain_screen(t.vt);
  vterm_screen_enable_altscreen(t.screen, 1);
  vterm_screen_reset(t.screen, 1);
  const std::string start = PageAsTerminalBytes();
  vterm_input_write(t.vt, start.data(), start.size());
  if (t.real) WriteAll(STDOUT_FILENO, start);
  // Keys go to the child's terminal, which does its own line editing.
  if (t.haveModes) {
    struct termios raw = t.shellModes;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  }
}

// Starts the child on the pseudo-terminal and relays until it has ended;
// a start that failed reports the error its exec gave.
void StartAndRelay(ChildTerminal& t, const std::string& path, const std::vector<std::string>& argv,
                   int errorPipe[2], ChildOutcome& outcome) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) ExecChild(t.slave, errorPipe[1], path.c_str(), args.data());
  close(t.slave);
  close(errorPipe[1]);
  if (pid < 0) {
    outcome.startError = errno;
    return;
  }
  int e = 0;
  ssize_t got;
  do got = read(errorPipe[0], &e, sizeof e);
  while (got < 0 && errno == EINTR);
  int status = 0;
  if (got == static_cast<ssize_t>(sizeof e)) {
    outcome.startError = e;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return;
  }
  // Keys typed ahead of the start (after the answer to a question, in the
  // same burst) are the child's first input.
  if (t.real) WriteAll(t.master, TakeTypeAhead());
  fcntl(t.master, F_SETFL, fcntl(t.master, F_GETFL) | O_NONBLOCK);
  status = Relay(pid, t.master, t.real, t.vt);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  else outcome.exitCode = WEXITSTATUS(status);
  CopyScreenToPage(t.vt, t.screen);
}

// The user's modes back, the child's modes off, the emulator and the
// pseudo-terminal gone.
void CloseChildTerminal(ChildTerminal& t) {
  // On the way out nothing waits for a terminal that may not be read.
  const bool ending = t.real && TerminalEndRequested();
  if (t.haveModes) tcsetattr(STDIN_FILENO, ending ? TCSANOW : TCSADRAIN, &t.shellModes);
  if (t.real) WriteToTerminal(kChildModesOff, std::strlen(kChildModesOff));
  t.replyTo = -1;
  vterm_free(t.vt);
  close(t.master);
}

}  // namespace

ChildOutcome RunChild(const std::string& path, const std::vector<std::string>& argv) {
  ChildOutcome outcome;
  if (int e = StartCheck(path)) {
    outcome.startError = e;
    return outcome;
  }
  ChildTerminal t;
  t.real = TerminalStarted();
  const WindowSize size = TerminalSize(t.real);

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    outcome.startError = errno;
    return outcome;
  }
  SuspendTerminal();
  if (int e = OpenChildTerminal(t, size)) {
    outcome.startError = e;
    close(errorPipe[0]);
    close(errorPipe[1]);
    return outcome;
  }
  StartEmulator(t, size);
  StartAndRelay(t, path, argv, errorPipe, outcome);
  close(errorPipe[0]);
  CloseChildTerminal(t);
  return outcome;
}
