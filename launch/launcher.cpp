// The program launcher: runs the program that the selected program link
// shows, or the command interpreter for "dos", "command" and "command.com",
// and brings the link screen back on the same page with the same link
// selected and the link history as it was.
//
// Names keep the case the link shows (file names are case-sensitive here);
// the tests on the program word look at its lower-case form. A batch file
// or .com hit is a script run by the interpreter; an executable file
// without an extension counts as an .exe hit and is started directly.
#include "launch/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "document/page_display.h"
#include "document/page_state.h"
#include "launch/swap_exec.h"
#include "maker/follow.h"
#include "maker/link_screen.h"
#include "maker/settings.h"
#include "maker/startup.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/exit_chain.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/input.h"
#include "platform/places.h"
#include "platform/video.h"
#include "ui/input_routines.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kRunHelpTopic = 12;
constexpr std::string_view kShellNotice = "Type \"Exit\" to return to Quendal..";
constexpr std::string_view kRunKeyRow =
    "Tab/Enter=activate CtrRt,F5=mark  F10=closelink  F4=linkprogram  F3=deletelink";

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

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
  for (char ch : Trim(raw)) {
    const auto b = static_cast<uint8_t>(ch);
    text += b < 0x80 ? std::string(1, ch) : Cp437ToUtf8(b);
  }
  return text;
}

namespace {

bool CanOpen(const char* name) {
  DosFile f;
  if (FileOpen(f, name, FileMode::Read, 1) != 0) return false;
  FileClose(f);
  return true;
}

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
void SplitCommand(const std::string& command, std::string& program, std::string& arguments) {
  program = command;
  arguments.clear();
  if (const auto blank = command.find(' '); blank != std::string::npos) {
    program = command.substr(0, blank);
    arguments = Trim(command.substr(blank));
  }
}

// Steps 8 and 9: the program found and how it is started.
RunPlan Plan(const std::string& command, const std::string& program,
             const std::string& arguments) {
  RunPlan plan{program, arguments};
  Found found;
  if (program.find('.') == std::string::npos) found = ExtensionSearch(program);
  const std::string word = Lower(program);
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

// The history block as it lies in memory, count x 5 bytes.
bool SaveHistory(const std::string& name) {
  DosFile f;
  if (FileCreateWork(f, name, 1) != 0) return false;
  LinkHistory& h = History();
  if (FileWrite(f, h.block, int64_t(h.count) * kHistoryEntryBytes) != 0) h.count = 0;
  return FileClose(f) == 0;
}

void LoadHistory(const std::string& name) {
  LinkHistory& h = History();
  DosFile f;
  bool ok = FileOpen(f, name, FileMode::Read, 1) == 0;
  if (ok) {
    int64_t done = 0;
    const int64_t want = int64_t(h.count) * kHistoryEntryBytes;
    ok = FileRead(f, h.block, want, done) == 0 && done == want;
    ok = FileClose(f) == 0 && ok;
  }
  if (!ok) h.count = 0;
  FileDelete(name);
}

void TakeBuffersAgain() {
  TakeScreenSaveBuffer();
  PageState& page = Page();
  page.ScreenPage = static_cast<LineRecord*>(HeapTake(kPageLines * sizeof(LineRecord)));
  page.PageCache = static_cast<LineRecord*>(HeapTake(kCacheCapacity * sizeof(LineRecord)));
  History().block = static_cast<uint8_t*>(HeapTake(kHistoryBlockBytes));
}

// The program may end while a run is under way (SIGTERM or SIGHUP in the
// run or at the pause after it): the history file and its work folder are
// not left behind and the folder the program was in is current again for
// the rest of the exit.
struct RunUnderWay {
  std::string historyName, workFolder, savedDir;
  ExitProc previous = nullptr;
} gRun;

void EndDuringRun() {
  SetExitProc(gRun.previous);
  ChangeDir(gRun.savedDir);
  FileDelete(gRun.historyName);
  RemoveWorkFolder(gRun.workFolder);
}

void StartRunCleanup(const std::string& historyName, const std::string& workFolder,
                     const std::string& savedDir) {
  gRun = {historyName, workFolder, savedDir, CurrentExitProc()};
  SetExitProc(EndDuringRun);
}

void EndRunCleanup() {
  if (CurrentExitProc() == EndDuringRun) SetExitProc(gRun.previous);
}

void RedrawFrame() {
  Window(1, 1, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  ClrScr();
  GotoXY(46, 2);
  Write(kLinkScreenNavigation);
  WriteLn();
  for (int c = 46; c <= kScreenCols; ++c) SetCellAttribute(2, c, StatusAttribute);
  GotoXY(1, 25);
  Write(kRunKeyRow);
  GotoXY(1, 1);
  ClrEol();
  Write(kLinkScreenCommandRow);
  GotoXY(1, 1);
  for (int c = 1; c <= kScreenCols; ++c) {
    SetCellAttribute(1, c, StatusAttribute);
    SetCellAttribute(25, c, StatusAttribute);
  }
  DrawMouseCursor();
}

}  // namespace

RunPlan PlanProgramRun(const std::string& command) {
  const std::string line = Trim(command);
  if (line.empty()) return {};
  std::string program, arguments;
  SplitCommand(line, program, arguments);
  return Plan(line, program, arguments);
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

void ProgramLauncher(int32_t& cacheFirst, int32_t& topRecord, int32_t& cacheCount,
                     std::string& fileName) {
  if (!SkipRunPrompt() && !YesNoPrompt("Execute program?", kRunHelpTopic)) return;
  SetTextCursorVisible(true);
  EraseMouseCursor();

  const SelectedLink selected = Page().selected;
  const std::string command = selected.pageTop != 0 ? ProgramLinkText(selected) : std::string();
  if (command.empty()) {
    MessageBox("No program to run");
    return;
  }
  std::string program, arguments;
  SplitCommand(command, program, arguments);

  // The work files of the run (the history, the swap file) go into a fresh
  // folder of the program's own, never among the user's files: nothing of
  // the user's is overwritten or deleted, and a folder the user cannot
  // write to runs programs all the same. The name written is the one read
  // back.
  std::string workFolder;
  if (MakeWorkFolder(workFolder) != 0) {
    MessageBox("Cannot execute shell");
    return;
  }
  const std::string historyName =
      workFolder + (CanOpen((workFolder + "temp.zzz").c_str()) ? "temp.yyy" : "temp.zzz");
  if (!SaveHistory(historyName)) {
    FileDelete(historyName);
    RemoveWorkFolder(workFolder);
    MessageBox("Cannot execute shell");
    return;
  }

  std::string savedDir;
  GetCurrentDir(savedDir);
  StartRunCleanup(historyName, workFolder, savedDir);
  // The command line the interpreter would run, from the program's folder.
  std::string line = command;
  if (const auto sep = program.find_last_of("\\/"); sep != std::string::npos) {
    std::string dir = program.substr(0, sep);
    if (dir.empty()) dir = "/";
    program = program.substr(sep + 1);
    line = "./" + command.substr(sep + 1);
    if (ChangeDir(dir) != 0) {
      EndRunCleanup();
      FileDelete(historyName);
      RemoveWorkFolder(workFolder);
      MessageBox("Path not found");
      return;
    }
  }

  const RunPlan plan = program.empty() ? RunPlan{CommandInterpreter(), "/c " + line, false}
                                       : Plan(line, program, arguments);
  ClearScreenForRun(plan.shell, kShellNotice);

  const uint8_t savedLink = selected.pageTop != 0 ? LinkIndex(selected.row, selected.slot) : 0;
  ReleaseHeap(StartHeapMark());
  Page().PageCache = nullptr;
  Page().ScreenPage = nullptr;
  History().block = nullptr;

  const std::string swapName = ChooseSwapFile(workFolder);
  const uint16_t result = SwapExec(plan.program, plan.arguments, swapName, SwapMethod());

  FlushKeyboard();
  SetTextCursorVisible(false);
  StartMouse(LinkScreenButtonState());
  const uint8_t status = result >> 8, code = result & 0xFF;
  if (status != kSwapRan)
    MessageBox(result == (kSwapStartFailed << 8 | doserr::NotEnoughMemory) ? "Not enough memory"
                                                                           : "Error in Shell");
  Window(1, 1, 80, 25);
  if (status == kSwapRan && !plan.shell) ShowRunEnd(code);

  ChangeDir(savedDir);
  TakeBuffersAgain();
  LoadHistory(historyName);
  RemoveWorkFolder(workFolder);
  EndRunCleanup();
  cacheFirst = CacheInvalid;
  RedrawFrame();
  bool failed = false, atEnd = false;
  ShowPage(cacheFirst, topRecord, cacheCount, fileName, failed, atEnd);
  SetTextCursorVisible(true);
  SelectLinkByIndex(savedLink);
}
