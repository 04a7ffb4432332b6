// The terminal backend: start-up and restore of the terminal, the wait on
// its input, and the decoding of what arrives into the key queue and the
// mouse driver. Drawing is terminal_render.cpp's; the key tables are
// key_decoder.cpp's.
//
// Signals: every signal whose default action ends the process (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, ...) only sets a flag and wakes
// the wait through a pipe; the program then runs the whole exit chain and
// ends by that same signal, so that its parent sees how it ended. A resize
// wakes the wait the same way. A stop (Ctrl-Z, SIGTSTP) gives the terminal
// back first; a continue (SIGCONT, also after a SIGSTOP that could not be
// caught) takes it back with the page drawn whole. A crash restores the
// terminal with bytes prepared at start, the one thing safe to do there.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/terminal.h"

#include <curses.h>
#include <term.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/exit_chain.h"
#include "platform/input.h"
#include "platform/key_decoder.h"
#include "platform/mouse_driver.h"
#include "platform/terminal_render.h"
#include "platform/video.h"

namespace {

constexpr const char* kClicksOn = "\033[?1000h";
constexpr const char* kSgrOn = "\033[?1006h";
constexpr const char* kMotionOn = "\033[?1003h";
constexpr const char* kMouseOff = "\033[?1003l\033[?1006l\033[?1000l";
constexpr int kEscapeDelayMs = 25;
constexpr int kSuspendKey = 26;  // Ctrl-Z

volatile sig_atomic_t gActive = 0;     // curses holds the terminal
volatile sig_atomic_t gEndSignal = 0;   // the first ending signal that arrived
volatile sig_atomic_t gStopSignal = 0;  // SIGTSTP arrived, or Ctrl-Z was typed
volatile sig_atomic_t gContinued = 0;   // SIGCONT arrived
int gWakePipe[2] = {-1, -1};
struct sigaction gOldWinch {};
struct termios gShellModes {};
bool gHaveShellModes = false;
// What a crash writes to put the terminal back (prepared at start).
char gEmergencyBytes[256];
std::size_t gEmergencyLength = 0;

bool gSuspended = false;
bool gEnding = false;
bool gUtf8 = true;
bool gMouse = false;      // the terminal can report the mouse
bool gReporting = false;  // and was asked to (the mouse is in use)
bool gSgrMouse = false;
SCREEN* gScreen = nullptr;
// Keys are read through a pad: reading through a window would let curses
// repaint it, and the renderer alone writes the cells.
WINDOW* gKeys = nullptr;
ExitProc gPreviousExit = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;
PageRenderer gRenderer;
KeyDecoder gDecoder;

const char* ProgramName() { return program_invocation_short_name; }

void WakeWait() {
  if (gWakePipe[1] >= 0) {
    const int saved = errno;
    ssize_t n = write(gWakePipe[1], "w", 1);
    (void)n;
    errno = saved;
  }
}

void OnEndSignal(int sig) {
  if (!gEndSignal) gEndSignal = sig;
  WakeWait();
}

void OnStopSignal(int) {
  gStopSignal = 1;
  WakeWait();
}

void OnContinueSignal(int) {
  gContinued = 1;
  WakeWait();
}

// The signals that would end the program without a word: each ends it
// through the exit chain instead. Crashes (SIGSEGV and the like) are
// OnCrash's; SIGPIPE stays as the printer sets it; SIGTRAP and SIGSYS are
// left to debuggers and sandboxes.
constexpr int kAlwaysCaught[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCaughtUnlessIgnored[] = {
    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGXCPU, SIGXFSZ,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

void OnResizeSignal(int sig) {
  // curses notes the new size in its own handler; the pipe wakes the wait
  // so that the resize is read at once.
  if (!(gOldWinch.sa_flags & SA_SIGINFO) && gOldWinch.sa_handler != SIG_DFL &&
      gOldWinch.sa_handler != SIG_IGN)
    gOldWinch.sa_handler(sig);
  WakeWait();
}

[[maybe_unused]] void OnCrash(int sig) {
  if (gActive) {
    ssize_t n = write(STDOUT_FILENO, gEmergencyBytes, gEmergencyLength);
    (void)n;
    if (gHaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &gShellModes);
  }
  raise(sig);  // the handler was reset: the default action follows
}

void PrepareEmergencyBytes() {
  std::string bytes;
  if (gReporting) bytes += kMouseOff;
  bytes += gRenderer.FullRegionBytes();
  for (const char* cap : {"sgr0", "cnorm", "rmcup", "rmkx"}) bytes += TerminalCapability(cap);
  bytes += "\r\n";
  gEmergencyLength = std::min(bytes.size(), sizeof gEmergencyBytes);
  std::memcpy(gEmergencyBytes, bytes.data(), gEmergencyLength);
}

void InstallHandler(int sig, void (*handler)(int), int flags, struct sigaction* old = nullptr) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, old);
}

void WriteRaw(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Plain video, the cursor shown and mouse reports off, ahead of curses'
// own restore (which leaves the screen).
void LeaveProgramMode() {
  WriteRaw(gRenderer.ResetBytes() + (gReporting ? kMouseOff : ""));
  endwin();
}

// Gives the terminal back. printPage: the exit chain's end, where the lines
// the program left on its page (its credit line) are printed on the
// restored terminal, as they stayed on the screen of a DOS program.
void Restore(bool printPage) {
  if (!gActive) return;
  gActive = 0;
  if (!gSuspended) LeaveProgramMode();
  gSuspended = false;
  if (gHaveShellModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &gShellModes);
  if (printPage && gEndSignal != SIGHUP) {
    const std::string text = PageTextForShell(gUtf8);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::fflush(stdout);
  SetInputBackend(nullptr);
}

void TerminalExit() {
  SetExitProc(gPreviousExit);
  Restore(true);
}

void RestoreAtExit() { Restore(false); }

[[noreturn]] void RestoreOnTerminate() {
  Restore(false);
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

// A stop (Ctrl-Z typed, which the raw terminal hands over as a key, or
// kill -TSTP): the terminal is given back before the process stops, and
// taken back with the page drawn whole when it goes on. Curses' own stop
// handler would redraw only what curses holds, and the renderer, not
// knowing, would send changes to a cleared screen. A continue without a
// stop the program saw (SIGSTOP cannot be caught) finds the shell's lines
// over the page and perhaps its terminal modes: the terminal is taken
// again the same way. While a child program holds the terminal both wait
// until it is taken back, which redraws anyway.
void CheckStopSignal() {
  if (gStopSignal) {
    gStopSignal = 0;
    const bool give = gActive && !gSuspended;
    if (give) SuspendTerminal();
    std::fflush(stdout);
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // the default action: stop (a group without a shell goes on)
    InstallHandler(SIGTSTP, OnStopSignal, SA_RESTART);
    if (give) {
      ResumeTerminal();
      gRenderer.Present();
    }
  }
  if (gContinued && gActive && !gSuspended) {
    gContinued = 0;
    SuspendTerminal();
    ResumeTerminal();
    gRenderer.Present();
  }
}

// Acts on an ending signal: once, through the exit chain, ending by it.
void CheckEndSignal() {
  CheckStopSignal();
  if (gEndSignal && !gEnding) {
    gEnding = true;
    HaltBySignal(gEndSignal);
  }
}

// Nothing will ever be read again: the program ends as on SIGHUP. When it
// is already ending (an exit procedure waits for a key), the wait can never
// be answered, so the process ends at once rather than spin.
void TerminalGone() {
  if (!gEndSignal) gEndSignal = SIGHUP;
  if (gEnding) EndBySignal(gEndSignal);
  CheckEndSignal();
}

void DrainWakePipe() {
  char buf[64];
  while (read(gWakePipe[0], buf, sizeof buf) > 0) {
  }
}

void MouseReportsOn();

class TerminalBackend : public InputBackend {
 public:
  void Present() override {
    CheckEndSignal();
    if (!gActive || gSuspended) return;
    gRenderer.Present();
  }

  void Wait(int timeoutMs) override {
    CheckEndSignal();
    if (!gActive || gSuspended) {
      Pause(timeoutMs);
      return;
    }
    if (ReleaseHeld() || Drain()) return;
    const auto start = std::chrono::steady_clock::now();
    int emptyReads = 0;
    for (;;) {
      int wait = -1;
      if (timeoutMs >= 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        wait = spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
      }
      struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
      const int r = poll(fds, 2, wait);
      if (r > 0 && fds[1].revents) DrainWakePipe();
      CheckEndSignal();
      if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) TerminalGone();
      if (Drain()) return;
      if (r > 0 && (fds[0].revents & POLLIN)) {
        // Readable but nothing read: at the end of the input.
        int pending = 0;
        if (ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0 && ++emptyReads >= 3)
          TerminalGone();
      } else {
        emptyReads = 0;
      }
      if (wait == 0 || (r == 0 && timeoutMs >= 0)) return;
    }
  }

  void Sleep(int ms) override { Pause(ms); }

  void FlushInput() override {
    held_.clear();
    if (gActive && !gSuspended) flushinp();
  }

  bool MouseReporting() override {
    if (gMouse && !gReporting && gActive) {
      gReporting = true;
      PrepareEmergencyBytes();
      if (!gSuspended) MouseReportsOn();
    }
    return gMouse;
  }

  void Bell() override {
    if (gActive && !gSuspended) beep();
  }

 private:
  // Waits without reading the terminal; an ending signal still ends it.
  void Pause(int ms) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      CheckEndSignal();
      int wait = -1;
      if (ms >= 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        if (spent >= ms) return;
        wait = static_cast<int>(ms - spent);
      }
      struct pollfd p = {gWakePipe[0], POLLIN, 0};
      if (poll(&p, 1, wait) > 0) DrainWakePipe();
    }
  }

  // Keys typed while the terminal was too small wait for it to be large
  // enough, so that none acts on a screen the user cannot see.
  bool ReleaseHeld() {
    if (held_.empty() || gRenderer.TooSmall()) return false;
    for (const DosKey& k : held_) Push(k);
    held_.clear();
    return true;
  }

  static void Push(const DosKey& k) {
    if (k.extended)
      PushExtendedKey(k.code);
    else
      PushKey(k.code);
  }

  // Reads everything waiting. True when a key, a mouse report or a resize
  // came.
  bool Drain() {
    std::vector<int> codes;
    bool happened = false;
    bool refused = false;
    int waits = 0;
    for (;;) {
      wint_t wc = 0;
      const int r = wget_wch(gKeys, &wc);
      if (r == ERR) {
        // A mouse report cut between two reads: its rest follows at once.
        if (waits < 3 && KeyDecoder::EndsInsideMouseReport(codes)) {
          ++waits;
          struct pollfd p = {STDIN_FILENO, POLLIN, 0};
          if (poll(&p, 1, kEscapeDelayMs * 2) > 0) continue;
        }
        break;
      }
      if (r == KEY_CODE_YES) {
        if (wc == KEY_RESIZE) {
          gRenderer.Invalidate();
          PrepareEmergencyBytes();  // the whole screen is another region now
          happened = true;
        } else {
          codes.push_back(static_cast<int>(wc));
        }
        continue;
      }
      // A character arrives as its CP437 byte; one without a typed form
      // is refused with the bell, never typed as something else.
      const int typed = TypedCp437(static_cast<char32_t>(wc));
      if (typed < 0) refused = true;
      else codes.push_back(typed);
    }
    if (refused) {
      Bell();
      happened = true;
    }
    if (codes.empty()) return happened;
    std::vector<MouseReport> reports;
    std::vector<DosKey> keys = gDecoder.Decode(codes, &reports);
    // Ctrl-Z suspends the program, as in other full-screen programs; it
    // acts once the keys before it have been taken.
    std::erase_if(keys, [](const DosKey& k) {
      if (k.extended || k.code != kSuspendKey) return false;
      gStopSignal = 1;
      WakeWait();
      return true;
    });
    for (const MouseReport& r : reports) {
      // While the page cannot be seen a click would act blind; a release
      // still counts, so that no button stays held.
      if (!gRenderer.TooSmall() || r.kind == MouseReport::Release) PushMouseReport(r);
    }
    for (const DosKey& k : keys) {
      if (gRenderer.TooSmall())
        held_.push_back(k);
      else
        Push(k);
    }
    ReleaseHeld();
    return true;
  }

  std::deque<DosKey> held_;
};

TerminalBackend gBackend;

// Whether the terminal description exists. Asked before newterm, which
// does not give back what it took for a name it could not find.
bool Described(const char* name) {
  int err = 0;
  if (setupterm(name, STDOUT_FILENO, &err) != OK) return false;
  TERMINAL* probe = cur_term;
  set_curterm(nullptr);
  del_curterm(probe);
  return true;
}

// The terminal description: TERM, else a common one, with a word on
// standard error when TERM could not be used.
SCREEN* OpenScreen() {
  const char* term = std::getenv("TERM");
  std::vector<std::string> names;
  if (term && *term) names.emplace_back(term);
  for (const char* fallback : {"xterm-256color", "xterm", "vt100"})
    if (names.empty() || names.front() != fallback) names.emplace_back(fallback);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0 || !(term && *term)) {
      if (term && *term)
        std::fprintf(stderr, "%s: terminal type \"%s\" is unknown; trying %s\n", ProgramName(),
                     term, names[i].c_str());
      else
        std::fprintf(stderr, "%s: TERM is not set; trying %s\n", ProgramName(), names[i].c_str());
    }
    if (!Described(names[i].c_str())) continue;
    if (SCREEN* s = newterm(names[i].c_str(), stdout, stdin)) return s;
  }
  return nullptr;
}

// The mouse reports are read from the input as they come, not through
// curses: curses hands over one report per read and merges or drops the
// others, and a press and its release, or a release and the next press,
// often arrive together. So curses is told to leave the report's prefix
// alone, and the program switches reporting on and off itself: clicks,
// every motion, and the SGR form where the description names it.
void StartMouseReports() {
  const char* kmous = tigetstr("kmous");
  gMouse = false;
  if (kmous == nullptr || kmous == reinterpret_cast<char*>(-1) || !*kmous) return;
  keyok(KEY_MOUSE, FALSE);
  gSgrMouse = std::strcmp(kmous, "\033[<") == 0;
  gMouse = true;
}

// After curses' own set-up (start and resume), which would otherwise undo
// it; only once the mouse is in use.
void MouseReportsOn() {
  if (gReporting) WriteRaw(std::string(kClicksOn) + (gSgrMouse ? kSgrOn : "") + kMotionOn);
}

}  // namespace

bool StartTerminal() {
  if (gActive) return true;
  if (!isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "%s: standard input is not a terminal\n", ProgramName());
    return false;
  }
  if (!isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: standard output is not a terminal\n", ProgramName());
    return false;
  }
  std::setlocale(LC_CTYPE, "");
  gUtf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  gHaveShellModes = tcgetattr(STDIN_FILENO, &gShellModes) == 0;

  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "%s: cannot set up the terminal: %s\n", ProgramName(),
                 std::strerror(errno));
    return false;
  }
  // Ours before curses starts, so that curses does not put its own in.
  // Without SA_RESTART: a write blocked on a slow terminal returns, and the
  // signal is seen.
  for (int sig : kAlwaysCaught) InstallHandler(sig, OnEndSignal, 0);
  auto unlessIgnored = [](int sig) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      InstallHandler(sig, OnEndSignal, 0);
  };
  for (int sig : kCaughtUnlessIgnored) unlessIgnored(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) unlessIgnored(sig);
  InstallHandler(SIGTSTP, OnStopSignal, SA_RESTART);
  InstallHandler(SIGCONT, OnContinueSignal, SA_RESTART);

  gScreen = OpenScreen();
  if (!gScreen) {
    std::fprintf(stderr, "%s: no usable terminal description\n", ProgramName());
    return false;
  }
  set_term(gScreen);
  raw();
  noecho();
  nonl();
  gKeys = newpad(1, 1);
  if (!gKeys || !gRenderer.Start(gUtf8)) {
    endwin();
    std::fprintf(stderr, "%s: this terminal cannot place its cursor\n", ProgramName());
    return false;
  }
  gActive = 1;
  intrflush(gKeys, FALSE);
  keypad(gKeys, TRUE);
  nodelay(gKeys, TRUE);
  set_escdelay(kEscapeDelayMs);
  gDecoder.BindNamedKeys();
  StartMouseReports();
  PrepareEmergencyBytes();
  // curses has its resize handler in place now; ours runs it, then wakes.
  InstallHandler(SIGWINCH, OnResizeSignal, SA_RESTART, &gOldWinch);

  SetInputBackend(&gBackend);
  gPreviousExit = CurrentExitProc();
  SetExitProc(TerminalExit);
  static bool once = false;
  if (!once) {
    once = true;
    std::atexit(RestoreAtExit);
    gPreviousTerminate = std::set_terminate(RestoreOnTerminate);
#if !defined(__SANITIZE_ADDRESS__)
    // (The sanitizers report crashes themselves and need these signals.)
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
      InstallHandler(sig, OnCrash, static_cast<int>(SA_RESETHAND));
#endif
  }
  MouseReportsOn();
  return true;
}

void SuspendTerminal() {
  if (!gActive || gSuspended) return;
  LeaveProgramMode();
  gSuspended = true;
}

void ResumeTerminal() {
  if (!gActive || !gSuspended) return;
  gSuspended = false;
  // curses takes the terminal back (modes, keypad, click reports) and
  // clears it; the page is then drawn whole.
  wnoutrefresh(stdscr);
  doupdate();
  MouseReportsOn();
  gRenderer.Invalidate();
  gContinued = 0;  // the page is drawn whole now anyway
}

bool TerminalStarted() { return gActive != 0; }
int TerminalWakeDescriptor() { return gActive ? gWakePipe[0] : -1; }
void DrainTerminalWake() {
  if (gWakePipe[0] >= 0) DrainWakePipe();
}
bool TerminalEndRequested() { return gEndSignal != 0; }
void TerminalLost() {
  if (!gEndSignal) gEndSignal = SIGHUP;
  WakeWait();
}
void CheckTerminalSignals() { CheckEndSignal(); }
