// The pseudo-terminal and the emulator behind PtyProgram. The program's
// output goes into libvterm as it is read; answers the emulator owes the
// program (to a status query) go back through the pty.
#include "pty_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace xterm {
// A key pressed with Alt arrives as ESC followed by that key's byte, so Alt('x') is the two bytes
// ESC x.
std::string Alt(char c) { return std::string("\e") + c; }

// The SGR report gives the column before the row, although callers pass row first: MousePress(5,
// 6, 0) yields "\e[<0;6;5M".
std::string MousePress(int row, int col, int button) {
  return "\e[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         "M";
}
// A release differs from its press only in the final lowercase 'm'; the button number is kept.
std::string MouseRelease(int row, int col, int button) {
  return "\e[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         "m";
}
std::string MouseMove(int row, int col) {
  // 32 marks motion, 3 no button held.
  return "\e[<35;" + std::to_string(col) + ";" + std::to_string(row) + "M";
}
}  // namespace xterm

namespace {
// Picks the 1-, 2-, 3- or 4-byte form by the code point's range; for example U+00E9 gives 0xC0 | 3
// = 0xC3, then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

// libvterm calls this when the program's output changes a terminal property; the three values kept
// here are the ones TerminalRestored checks at the end. It returns 1 for every property, handled
// or not.
int PtyProgram::OnSetTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<PtyProgram*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursorVisible_ = val->boolean;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->altScreen_ = val->boolean;
      break;
    case VTERM_PROP_MOUSE:
      self->mouseMode_ = val->number;
      break;
    default:
      break;
  }
  return 1;
}

// Bytes the emulator itself produces, such as the answer to a status query, go back through the
// master so the program reads them as input. They are dropped once the master is closed or the
// program has exited, and a short write is not retried.
void PtyProgram::OnOutput(const char* s, size_t len, void* user) {
  auto* self = static_cast<PtyProgram*>(user);
  if (self->master_ >= 0 && !self->exited_) {
    ssize_t n = write(self->master_, s, len);
    (void)n;
  }
}

// The emulator is built before any child, so it can be fed and read even when no program is given.
// The child's window size is set inside forkpty, so its first size query already sees rows_ by
// cols_.
PtyProgram::PtyProgram(Options options)
    : options_(std::move(options)), rows_(options_.rows), cols_(options_.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyProgram::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // Without this, switches to the alternate screen would not be reported, and AltScreen and
  // TerminalRestored could not see them.
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps the pointer: the table must outlive the screen.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &PtyProgram::OnSetTermProp;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);

  // With no program, only the emulator is set up and no child is forked.
  if (options_.program.empty()) return;
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  pid_t pid = forkpty(&master_, nullptr, nullptr, &ws);
  // On a failed fork the master stays at -1; Send, Pump and the other pty calls check for this.
  if (pid < 0) {
    master_ = -1;
    return;
  }
  // In the child, a failed chdir or identity change ends with 126 and a failed execv with 127, so
  // the two can be told apart. _exit skips the exit handlers the child inherited from the test
  // process.
  if (pid == 0) {
    if (!options_.workDir.empty() && chdir(options_.workDir.c_str()) != 0) _exit(126);
    // An empty optional removes the variable, so a test can take away what the runner's own
    // environment holds.
    auto apply = [](const std::string& name, const std::optional<std::string>& value) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    };
    apply("TERM", options_.term);
    apply("LANG", options_.lang);
    // LC_ALL and LC_CTYPE take precedence over LANG when the locale is chosen, so both are cleared
    // to let options_.lang decide.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    // Applied after TERM and LANG, so these entries can override either of them.
    for (const auto& [name, value] : options_.env) apply(name, value);
    // The signal mask survives execv, so the program starts with these signals already blocked.
    if (!options_.blockedSignals.empty()) {
      sigset_t set;
      sigemptyset(&set);
      for (int sig : options_.blockedSignals) sigaddset(&set, sig);
      sigprocmask(SIG_BLOCK, &set, nullptr);
    }
    // Groups are dropped and the gid set before setuid, because once a process has lost root it
    // can no longer change its groups. The same number serves as both uid and gid.
    if (options_.uid >= 0) {
      if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options_.uid)) != 0 ||
          setuid(static_cast<uid_t>(options_.uid)) != 0)
        _exit(126);
    }
    // stdin becomes /dev/null, while stdout and stderr stay on the pty.
    if (!options_.stdinIsTerminal) {
      int fd = open("/dev/null", O_RDONLY);
      if (fd >= 0) {
        dup2(fd, 0);
        close(fd);
      }
    }
    // argv[0] is the program path itself, and the list ends with the null pointer that execv
    // requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options_.program.c_str()));
    for (auto& a : options_.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(options_.program.c_str(), argv.data());
    _exit(127);
  }
  pid_ = pid;
  // With the master non-blocking, read and write report EAGAIN instead of stalling the test when
  // the program is silent or not reading.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// A child still running is killed and reaped, so it neither outlives the test nor stays behind as
// a zombie.
PtyProgram::~PtyProgram() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    int st = 0;
    waitpid(pid_, &st, 0);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

// Every byte is kept raw in output_ as well, because Settle measures it and TerminalRestored
// searches it for escape sequences.
void PtyProgram::Feed(const char* s, size_t len) {
  output_.append(s, len);
  vterm_input_write(vt_, s, len);
}

// Partial writes are resumed. On EAGAIN the pty is full because the program is not reading, so its
// output is drained for 5 ms to let it get back to its input. Any other error drops the rest of
// the bytes.
void PtyProgram::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        Pump(5);
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Reads for ms milliseconds, then keeps reading while data still arrives, up to 100 ms past the
// deadline.
void PtyProgram::Pump(int ms) {
  if (master_ < 0) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    return;
  }
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // What is already there is read past the time asked for, but a program
  // that never stops writing must not keep the caller here for ever.
  const auto latest = end + std::chrono::milliseconds(100);
  char buf[8192];
  for (;;) {
    long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now())
                    .count();
    // A negative timeout would make poll wait forever; 0 makes it only check.
    if (left < 0) left = 0;
    struct pollfd p {
      master_, POLLIN, 0
    };
    int r = poll(&p, 1, static_cast<int>(left));
    bool got = false;
    if (r > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        Feed(buf, static_cast<size_t>(n));
        got = true;
      } else if (left > 0) {
        // The slave side is closed (EIO): nothing more will come; do not spin.
        usleep(static_cast<useconds_t>(std::min<long>(left, 10) * 1000));
      }
    }
    // After the deadline, the first poll that yields nothing ends the call, and so does reaching
    // latest; Pump(20) against a program that writes nonstop returns after about 120 ms.
    if (left == 0 && (!got || std::chrono::steady_clock::now() >= latest)) return;
  }
}

// Returns after quietMs with no new output, or at timeoutMs either way, without saying which. With
// Settle(300, 5000), each Pump(20) that brings bytes restarts the 300 ms.
void PtyProgram::Settle(int quietMs, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t seen = output_.size();
  auto quietSince = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    Pump(20);
    if (output_.size() != seen) {
      seen = output_.size();
      quietSince = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - quietSince >= std::chrono::milliseconds(quietMs)) {
      return;
    }
  }
}

// A positive row limits the search to that 1-based row; 0 searches the whole screen.
bool PtyProgram::WaitForText(std::string_view text, int timeoutMs, int row) {
  return WaitUntil(
      [&] {
        if (row > 0) return RowText(row).find(text) != std::string::npos;
        return ScreenText().find(text) != std::string::npos;
      },
      timeoutMs);
}

// Rows are 1-based and an out-of-range row gives an empty string. Empty cells become spaces, so
// for ASCII text a byte index is the column minus one.
std::string PtyProgram::RowText(int row) const {
  std::string s;
  if (row < 1 || row > rows_) return s;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide glyph
    AppendUtf8(s, cell.chars[0] ? cell.chars[0] : U' ');
  }
  return s;
}

// Each row ends with a newline, so a search text without one cannot match across two rows.
std::string PtyProgram::ScreenText() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) s += RowText(r) + "\n";
  return s;
}

// Default colours and anything beyond the 16 basic indexed colours give -1, so only explicit basic
// colours compare equal.
int PtyProgram::PaletteIndex(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return c.indexed.idx;
  return -1;
}

// Bit 3, the bright bit, is kept and the low three bits go through kDos: palette index 11 gives
// kDos[3] + 8 = 6 + 8 = 14, the value the link-screen test expects for its marks.
int PtyProgram::Cell::DosColour(int paletteIndex) {
  if (paletteIndex < 0 || paletteIndex > 15) return -1;
  static constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kDos[paletteIndex & 7] + (paletteIndex & 8);
}

// Row and column are 1-based and must lie on the screen, since unlike RowText there is no range
// check here.
PtyProgram::Cell PtyProgram::CellAt(int row, int col) const {
  Cell out;
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  // Both empty cells and the right half of a wide glyph read as a space.
  out.glyph = cell.chars[0] && cell.chars[0] != static_cast<uint32_t>(-1) ? cell.chars[0] : U' ';
  out.fg = cell.fg;
  out.bg = cell.bg;
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.reverse = cell.attrs.reverse;
  out.underline = cell.attrs.underline != 0;
  out.fgIndex = PaletteIndex(cell.fg);
  out.bgIndex = PaletteIndex(cell.bg);
  return out;
}

// libvterm counts from 0; adding 1 matches RowText and CellAt.
int PtyProgram::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyProgram::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

// The emulator is resized first, then the window size is set on the master, after which the kernel
// signals SIGWINCH to the terminal's foreground process group.
void PtyProgram::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  if (master_ < 0) return;
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

// After this every pty call sees master_ at -1: Send does nothing and Pump only sleeps.
void PtyProgram::CloseTerminal() {
  if (master_ < 0) return;
  close(master_);
  master_ = -1;
}

// Writes to the slave side as another process on that terminal would, so the text reaches the
// emulator as though the program had printed it. O_NOCTTY keeps the test process from taking the
// terminal as its own.
void PtyProgram::WriteFromOutside(std::string_view text) {
  if (master_ < 0) return;
  const char* name = ptsname(master_);
  if (!name) return;
  const int fd = open(name, O_WRONLY | O_NOCTTY);
  if (fd < 0) return;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n <= 0) break;
    text.remove_prefix(static_cast<size_t>(n));
  }
  close(fd);
}

// No signal is sent once the child is reaped, because by then its pid may belong to another
// process.
void PtyProgram::Kill(int signal) {
  if (pid_ > 0 && !exited_) kill(pid_, signal);
}

// The status follows the shell's rule, exit code or 128 plus the signal, so SIGTERM gives 143, as
// the stop test expects.
void PtyProgram::ReapIfEnded() {
  if (pid_ <= 0 || exited_) return;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    exited_ = true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
}

// Returns -1 when there is no child or on timeout. Output is drained while waiting, so a program
// writing on its way out is not held by a full pty.
int PtyProgram::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!exited_) {
    Pump(20);
    ReapIfEnded();
    if (!exited_ && std::chrono::steady_clock::now() >= end) return -1;
  }
  Pump(50);  // whatever is still in the pty
  return status_;
}

::testing::AssertionResult PtyProgram::TerminalRestored() const {
  // Each failed check adds its reason, so one message lists everything the program left behind.
  std::ostringstream why;
  if (altScreen_) why << "the alternate screen is still on; ";
  if (!cursorVisible_) why << "the cursor is hidden; ";
  if (mouseMode_ != VTERM_PROP_MOUSE_NONE) why << "mouse reporting is on (" << mouseMode_ << "); ";
  // Only the last enabling of motion reporting counts; earlier on and off pairs are ignored.
  size_t on = output_.rfind("\e[?1003h");
  if (on != std::string::npos && output_.find("\e[?1003l", on) == std::string::npos)
    why << "motion reporting was never turned off; ";
  struct termios t {};
  // The master reports the slave's line settings, so this shows whether the program restored
  // cooked mode.
  if (master_ >= 0 && tcgetattr(master_, &t) == 0) {
    if (!(t.c_lflag & ICANON)) why << "the line discipline is left without ICANON; ";
    if (!(t.c_lflag & ECHO)) why << "echo is left off; ";
  }
  std::string s = why.str();
  if (s.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << s;
}

// mkdtemp replaces the Xs with a unique name and creates the directory.
Folder::Folder() {
  char tmpl[] = "/tmp/quendal-e2e-XXXXXX";
  path_ = mkdtemp(tmpl);
}

// The error_code overload keeps the destructor from throwing if removal fails.
Folder::~Folder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Read in binary so byte-for-byte comparisons see the file exactly; a missing file gives an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

::testing::AssertionResult OpenLinkFile(PtyProgram& p, std::string_view name) {
  // "2" picks Link File on the file menu. Success means the link screen's help text has reached
  // row 25.
  p.Send("2");
  if (!p.WaitForText("Link File to load"))
    return ::testing::AssertionFailure() << "no Link File prompt:\n" << p.ScreenText();
  p.Send(name);
  p.Send(xterm::Enter);
  if (!p.WaitForText("Tab/Enter=activate", 5000, 25))
    return ::testing::AssertionFailure() << "no link screen for " << name << ":\n" << p.ScreenText();
  return ::testing::AssertionSuccess();
}

// Builds a 100-byte record: byte 1 takes length as given, the text fills bytes 2 to 81 (cut at 80,
// the rest zero), and up to three 6-byte slots start at byte 82. Slot {23, 5, 4} as the first
// gives bytes 82 to 85 = 23, 0, 0, 0, then 86 = 5 and 87 = 4, little-endian whatever the host.
std::string RawRecord(const std::string& bytes, int length, std::vector<RecordSlot> slots) {
  std::string r(100, '\0');
  r[0] = 1;
  r[1] = static_cast<char>(length);
  bytes.copy(&r[2], std::min<size_t>(bytes.size(), 80));
  for (size_t s = 0; s < slots.size() && s < 3; ++s) {
    const uint32_t t = static_cast<uint32_t>(slots[s].target);
    for (int i = 0; i < 4; ++i) r[82 + 6 * s + i] = static_cast<char>((t >> (8 * i)) & 0xFF);
    r[86 + 6 * s] = static_cast<char>(slots[s].start);
    r[87 + 6 * s] = static_cast<char>(slots[s].length);
  }
  return r;
}

// The first field of Linux's /proc/<pid>/schedstat is the time spent on a CPU, in nanoseconds. The
// result is -1 when it cannot be read, as once the process is gone.
long long PtyProgram::CpuNanoseconds() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
  long long ns = -1;
  if (!(in >> ns)) return -1;
  return ns;
}
