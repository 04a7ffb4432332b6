// Planning a program run, which both programs do: the command line that a
// program link shows, the program or interpreter that runs it, and the
// screen before and after the run. The maker's launcher is
// maker/launcher.cpp; the reader's run is viewer/viewing.cpp's.
//
// Names keep the case the link shows (file names are case-sensitive here);
// the tests on the program word look at its lower-case form. A batch file
// or .com hit is a script run by the interpreter; an executable file
// without an extension counts as an .exe hit and is started directly.
#include "reading/program_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "reading/page_display.h"
#include "document/page_state.h"
#include "reading/settings.h"
#include "launch/swap_exec.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/video.h"
#include "ui/input_routines.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"

// The file system's names are UTF-8, so characters beyond ASCII are given
// in that form.
std::string ProgramLinkText(const SelectedLink& sel) {
  const LinkSlot& slot = Page().ScreenPage[sel.row - 1].Slot(sel.slot);
  const int row = sel.row + 2;
  std::string raw;
  for (int c = slot.startColumn; c < slot.startColumn + slot.linkLength && c <= kScreenCols; ++c)
    if (c >= 1) raw += static_cast<char>(GetCellChar(row, c));
  if (!raw.empty() && (static_cast<uint8_t>(raw[0]) < 0x20 || static_cast<uint8_t>(raw[0]) > 0x7E))
    raw[0] = ' ';
  std::string text;
  for (char ch : TrimBlanks(raw)) {
    const auto b = static_cast<uint8_t>(ch);
    text += b < 0x80 ? std::string(1, ch) : Cp437ToUtf8(b);
  }
  return text;
}

namespace {

// A name as the directory spells it, "./" in front of a bare name so that
// it is not looked up along PATH.
std::string ExecPath(const std::string& name) {
  std::string p = ResolveDosName(name);
  return p.find('/') == std::string::npos ? "./" + p : p;
}

bool Executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> PathDirectories() {
  std::vector<std::string> dirs;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    dirs.push_back(dir.empty() ? "." : dir);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return dirs;
}

std::string InDirectory(const std::string& dir, const std::string& name) {
  return dir == "." ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
}

enum class Hit { None, Script, Program };
struct Found {
  Hit hit = Hit::None;
  std::string path;  // what to run or to give the interpreter
};

// One directory: program.bat, .com, .exe, then an executable file of the
// bare name.
Found LookIn(const std::string& dir, const std::string& program) {
  for (const char* ext : {".bat", ".com", ".exe"}) {
    const std::string name = InDirectory(dir, program + ext);
    if (!FileExists(name)) continue;
    return {std::string_view(ext) == ".exe" ? Hit::Program : Hit::Script, ExecPath(name)};
  }
  const std::string bare = InDirectory(dir, program);
  if (Executable(ResolveDosName(bare))) return {Hit::Program, ExecPath(bare)};
  return {};
}

Found ExtensionSearch(const std::string& program) {
  if (Found f = LookIn(".", program); f.hit != Hit::None) return f;
  for (const std::string& dir : PathDirectories())
    if (Found f = LookIn(dir, program); f.hit != Hit::None) return f;
  return {};
}

// A program with a "." started directly: the current directory, then PATH.
std::string SearchExact(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  if (FileExists(program)) return ExecPath(program);
  for (const std::string& dir : PathDirectories()) {
    const std::string name = InDirectory(dir, program);
    if (FileExists(name)) return ResolveDosName(name);
  }
  return program;
}

std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The program word and the rest of the line.
}  // namespace

void SplitCommand(const std::string& command, std::string& program, std::string& arguments) {
  program = command;
  arguments.clear();
  if (const auto blank = command.find(' '); blank != std::string::npos) {
    program = command.substr(0, blank);
    arguments = TrimBlanks(command.substr(blank));
  }
}

// Steps 8 and 9: the program found and how it is started.
RunPlan PlanRun(const std::string& command, const std::string& program,
             const std::string& arguments) {
  RunPlan plan{program, arguments};
  Found found;
  if (program.find('.') == std::string::npos) found = ExtensionSearch(program);
  const std::string word = LowerCaseCopy(program);
  const std::string interpreter = CommandInterpreter();
  if (found.hit == Hit::Program) {
    plan.program = found.path;
    return plan;
  }
  if (word == "dos" || word == "command" || word == "command.com") {
    plan.program = interpreter;
    plan.arguments.clear();
    plan.shell = true;
    return plan;
  }
  if (word.find('.') != std::string::npos && word.find_first_of("<>|") == std::string::npos &&
      word.find(".bat") == std::string::npos) {
    plan.program = SearchExact(program);
    return plan;
  }
  // The interpreter runs the command line; a batch file found is named by
  // its path, run by the interpreter itself when it may not be executed.
  std::string line = command;
  if (found.hit == Hit::Script) {
    const std::string script =
        Executable(found.path) ? ShellQuoted(found.path)
                               : ShellQuoted(interpreter) + " " + ShellQuoted(found.path);
    line = script + (arguments.empty() ? "" : " " + arguments);
  }
  plan.program = interpreter;
  plan.arguments = "/c " + line;
  return plan;
}

RunPlan PlanProgramRun(const std::string& command) {
  const std::string line = TrimBlanks(command);
  if (line.empty()) return {};
  std::string program, arguments;
  SplitCommand(line, program, arguments);
  return PlanRun(line, program, arguments);
}

namespace {
bool ScreenHasText() {
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      if (GetCellChar(r, c) != ' ') return true;
  return false;
}

void PressAnyKey() {
  DrawMouseCursor();
  Window(1, 1, 80, 25);
  GotoXY(68, 2);
  TextColor(0x8F);
  TextBackground(Colours().BackgroundColour);
  Write("Press any key");
  WriteLn();
  if (MessageInput() == 0) NextScanCode(Mouse().KeyFromMouse);
}
}  // namespace

void ClearScreenForRun(bool shell, std::string_view shellNotice) {
  SetCurrentAttribute(StartAttribute());
  Window(1, 1, 80, 25);
  ClrScr();
  if (shell) WriteLn(shellNotice);
}

void ShowRunEnd(uint8_t exitCode) {
  Window(1, 1, 80, 25);
  if (ScreenHasText()) PressAnyKey();
  if (exitCode != 0) MessageBox("Program ended with code " + std::to_string(exitCode));
}

