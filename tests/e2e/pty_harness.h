// The end-to-end harness: runs a real program in a pseudo-terminal and
// keeps its screen in a libvterm emulator, so that tests can send the
// bytes a terminal sends for keys and mouse reports and read back what
// the program shows (text, colours, blink, glyphs, cursor) and how it
// leaves the terminal when it ends.
//
// Typical use:
//   PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
//   ASSERT_TRUE(p.WaitForText("Quit"));
//   p.Send(xterm::F1);
//   EXPECT_EQ(p.WaitExit(), 0);
//   EXPECT_TRUE(p.TerminalRestored());
//
// Rows and columns count from 1, as the program's page does.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vterm.h>

// Paths handed in by the build (tests/e2e/CMakeLists.txt).
#ifndef QUENDAL_BIN
#define QUENDAL_BIN ""
#endif
#ifndef KEYECHO_BIN
#define KEYECHO_BIN ""
#endif
// The built help file; it exists only when the build makes one.
#ifndef QUENDAL_HELP_FILE
#define QUENDAL_HELP_FILE ""
#endif

// The bytes xterm (TERM=xterm-256color, normal cursor-key mode) sends.
namespace xterm {
inline constexpr std::string_view F1 = "\eOP", F2 = "\eOQ", F3 = "\eOR", F4 = "\eOS",
                                  F5 = "\e[15~", F6 = "\e[17~", F7 = "\e[18~", F8 = "\e[19~",
                                  F9 = "\e[20~", F10 = "\e[21~";
// The cursor keys as sent once the program has switched the keypad to
// application mode, as curses does.
inline constexpr std::string_view Up = "\eOA", Down = "\eOB", Right = "\eOC", Left = "\eOD",
                                  Home = "\eOH", End = "\eOF", PgUp = "\e[5~", PgDn = "\e[6~",
                                  Ins = "\e[2~", Del = "\e[3~";
inline constexpr std::string_view CtrlLeft = "\e[1;5D", CtrlRight = "\e[1;5C",
                                  CtrlPgUp = "\e[5;5~", CtrlPgDn = "\e[6;5~",
                                  ShiftTab = "\e[Z", AltHome = "\e[1;3H", AltEnd = "\e[1;3F";
inline constexpr std::string_view Enter = "\r", Tab = "\t", Esc = "\e", Backspace = "\x7f";
// Alt + a key: Esc and the key together.
std::string Alt(char c);
// SGR mouse reports (1-based cell); button 0 left, 2 right.
std::string MousePress(int row, int col, int button = 0);
std::string MouseRelease(int row, int col, int button = 0);
std::string MouseMove(int row, int col);
inline std::string MouseClick(int row, int col, int button = 0) {
  return MousePress(row, col, button) + MouseRelease(row, col, button);
}
}  // namespace xterm

// A fresh folder for one test, removed afterwards.
class Folder {
 public:
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The whole content of a file ("" when it cannot be read).
std::string ReadAll(const std::string& path);

class PtyProgram {
 public:
  struct Options {
    std::string program;             // path of the program to run
    std::vector<std::string> args;   // arguments after the program name
    std::string workDir;             // empty: the test's current directory
    int rows = 25, cols = 80;
    // TERM and LANG are set to these; nullopt removes the variable.
    std::optional<std::string> term = "xterm-256color";
    std::optional<std::string> lang = "C.UTF-8";
    // More variables: a value of nullopt removes the variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    bool stdinIsTerminal = true;     // false: standard input is /dev/null
    // Signals the program starts with blocked (it never hears of them
    // unless it unblocks them).
    std::vector<int> blockedSignals;
    // Runs the program as this user id (and group id) when not -1; only a
    // test running as root can.
    int uid = -1;
  };

  // One cell of the emulated screen.
  struct Cell {
    char32_t glyph = U' ';  // first code point; a blank for an empty cell
    VTermColor fg{}, bg{};
    bool bold = false, blink = false, reverse = false, underline = false;
    // Palette index 0-15 of the colour (the terminal's order: 0 black,
    // 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8-15
    // bright), or -1 for a default or RGB colour that is not one of them.
    int fgIndex = -1, bgIndex = -1;
    // The colours as the page's attribute numbers them (0 black, 1 blue,
    // ... 6 brown, 7 light grey, 8-15 bright), or -1. Bold on 0-7 counts
    // as bright: a terminal with 8 colours is given bright ones that way.
    int DosForeground() const { return DosColour(bold && fgIndex >= 0 && fgIndex < 8 ? fgIndex + 8 : fgIndex); }
    int DosBackground() const { return DosColour(bgIndex); }
    static int DosColour(int paletteIndex);
  };

  explicit PtyProgram(Options options);

  ~PtyProgram();  // kills a program still running
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  void Send(std::string_view bytes);
  // Reads what the program has written for ms milliseconds, and what is
  // there by then (for at most 100 ms more while the program goes on
  // writing).
  void Pump(int ms = 50);
  // Pumps until nothing new comes for quietMs (at most timeoutMs in all).
  void Settle(int quietMs = 150, int timeoutMs = 3000);

  // Polls until text is on row (1-25; 0 for any row), pumping the output.
  bool WaitForText(std::string_view text, int timeoutMs = 5000, int row = 0);
  // Polls until pred() holds.
  template <class Pred>
  bool WaitUntil(Pred pred, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (pred()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      Pump(20);
    }
  }

  // The emulated screen (UTF-8, trailing blanks kept).
  std::string RowText(int row) const;
  std::string ScreenText() const;  // all rows, each ended by '\n'
  Cell CellAt(int row, int col) const;
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  int MouseMode() const { return mouseMode_; }  // VTERM_PROP_MOUSE_*

  // The processor time the program has had, in nanoseconds, from
  // /proc/PID/schedstat; -1 when it cannot be read.
  long long CpuNanoseconds() const;

  // Changes the terminal's size (the program gets SIGWINCH).
  void Resize(int rows, int cols);
  // Closes the terminal, as a terminal window closed or a tmux session
  // killed does: the program's terminal hangs up. Nothing is read after.
  void CloseTerminal();
  // Writes text onto the terminal from outside the program (as a shell
  // writes its lines while the program is stopped).
  void WriteFromOutside(std::string_view text);

  // Everything the program has written, raw.
  const std::string& Output() const { return output_; }

  void Kill(int signal);
  // Waits for the end: the exit code, 128 + the signal for a killed
  // program, or -1 when it did not end in time.
  int WaitExit(int timeoutMs = 5000);
  bool Exited() const { return exited_; }

  // After the end: the alternate screen was left, the cursor is visible,
  // mouse reporting is off, and the program asked for motion reporting
  // to end if it had turned it on. Explains itself in a failure.
  ::testing::AssertionResult TerminalRestored() const;

  static int PaletteIndex(const VTermColor& c);

 private:
  static int OnSetTermProp(VTermProp prop, VTermValue* val, void* user);
  static void OnOutput(const char* s, size_t len, void* user);
  void Feed(const char* s, size_t len);
  void ReapIfEnded();

  Options options_;
  int master_ = -1;
  pid_t pid_ = -1;
  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  bool cursorVisible_ = true, altScreen_ = false;
  int mouseMode_ = 0;
  bool exited_ = false;
  int status_ = -1;
};

// Link-file records for the documents the tests open.
struct RecordSlot {
  int32_t target = 0;  // 0 empty, -1 a program link, n record n
  int start = 0, length = 0;
};
// 100 bytes: kind 1, the length byte, the text bytes exactly as given (the
// rest zero), then up to three slots.
std::string RawRecord(const std::string& bytes, int length, std::vector<RecordSlot> slots = {});
// A converted line: the lead cell 0, then the text.
inline std::string Record(const std::string& text, std::vector<RecordSlot> slots = {}) {
  return RawRecord(std::string(1, '\0') + text, static_cast<int>(text.size()) + 1, std::move(slots));
}

// From the maker's file menu: the Link File command with name, until the
// link screen's key row stands on row 25. Explains itself in a failure.
::testing::AssertionResult OpenLinkFile(PtyProgram& p, std::string_view name);

// Options for a program in a folder; change the rest before starting.
inline PtyProgram::Options ProgramOptions(std::string program, std::string workDir = {},
                                          std::vector<std::string> args = {}) {
  PtyProgram::Options o;
  o.program = std::move(program);
  o.workDir = std::move(workDir);
  o.args = std::move(args);
  return o;
}
