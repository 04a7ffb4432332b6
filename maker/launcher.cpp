// The program launcher: runs the program that the selected program link
// shows, or the command interpreter for "dos", "command" and "command.com",
// and brings the link screen back on the same page with the same link
// selected and the link history as it was. How the command line is planned
// is reading/program_run.cpp's, shared with the reader.
#include "maker/launcher.h"

#include <string_view>

#include "document/page_state.h"
#include "launch/swap_exec.h"
#include "maker/startup.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/input.h"
#include "platform/places.h"
#include "platform/video.h"
#include "reading/follow.h"
#include "reading/page_display.h"
#include "reading/program_run.h"
#include "reading/reading_screen.h"
#include "reading/settings.h"
#include "ui/input_routines.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kRunHelpTopic = 12;
constexpr std::string_view kShellNotice = "Type \"Exit\" to return to Quendal..";

bool CanOpen(const char* name) {
  DosFile f;
  if (FileOpen(f, name, FileMode::Read, 1) != 0) return false;
  (void)FileClose(f);  // only opened to see that it is there
  return true;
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
  (void)FileDelete(name);  // read back or not, the history file has served
}

void TakeBuffersAgain() {
  TakeScreenSaveBuffer();
  TakeDocumentBuffers();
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
  // The program is ending: nobody is left to tell of a failure.
  (void)ChangeDir(gRun.savedDir);
  (void)FileDelete(gRun.historyName);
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
  WhiteOnBackground();
  ClrScr();
  DrawFrameRows(kMakerCommandRow, kMakerKeyRow);
  GotoXY(1, 1);
  DrawMouseCursor();
}

}  // namespace

void ProgramLauncher(DocumentWindow& window) {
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
    (void)FileDelete(historyName);  // the failure told is the history's
    RemoveWorkFolder(workFolder);
    MessageBox("Cannot execute shell");
    return;
  }

  std::string savedDir;
  if (GetCurrentDir(savedDir) != 0) savedDir = ".";  // then the run starts and ends here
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
      (void)FileDelete(historyName);  // the folder's failure is the one told
      RemoveWorkFolder(workFolder);
      MessageBox("Path not found");
      return;
    }
  }

  const RunPlan plan = program.empty() ? RunPlan{CommandInterpreter(), "/c " + line, false}
                                       : PlanRun(line, program, arguments);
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

  (void)ChangeDir(savedDir);  // a folder gone meanwhile: the program goes on where it is
  TakeBuffersAgain();
  LoadHistory(historyName);
  RemoveWorkFolder(workFolder);
  EndRunCleanup();
  window.cacheFirst = CacheInvalid;
  RedrawFrame();
  PageFlags flags;
  ShowPage(window, flags);
  SetTextCursorVisible(true);
  SelectLinkByIndex(savedLink);
}
