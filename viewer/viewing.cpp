// The viewing logic: opening a document, the key loop of the reading
// screen, and the hand-over of a program button to the resident part.
// Paging, the arrows, Tab, Shift-Tab, search and print are the link
// screen's own commands (RunReadingCommand); Enter and Escape are the maker's FollowLink and
// GoBack. Nothing here opens the document for writing.
#include "viewer/viewing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "document/link_record.h"
#include "document/on_disk.h"
#include "reading/page_display.h"
#include "document/page_state.h"
#include "reading/program_run.h"
#include "launch/swap_exec.h"
#include "reading/link_file_prompt.h"
#include "reading/follow.h"
#include "reading/reading_screen.h"
#include "reading/settings.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/heap.h"
#include "platform/input.h"
#include "platform/mouse_driver.h"
#include "platform/video.h"
#include "platform/scan_codes.h"
#include "ui/help_viewer.h"
#include "ui/input_routines.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "reading/session.h"
#include "viewer/resident.h"

namespace {

constexpr uint16_t kFresh = 0, kBackFromRun = 1;
// The interpreters here know only the small-letter "exit".
constexpr const char* kShellNotice = "Type \"exit\" to return to Dovrane..";

constexpr LinkScreenFrame kFrame = {
    "Dovrane Text Link Reader V 2.0  by the Quendal team",
    "Dovrane    PageUp-down    Up/Down     F=Find              F1=Help    F8=Exit",
    "Tab/Enter=Select Link   Shift-Tab=Previous Link   Esc=Back   P=Print",
};

// How the key loop ends.
enum class End { Finished, RunProgram };

// Draws the frame again and the page of the last run, with its button
// selected, and says so when the program could not be run. What a program
// left on the screen is still there: it stays until a key, and an exit
// code other than 0 is reported, as the maker's launcher does.
void BackFromRun(MakerState& s, PageFlags& flags, int32_t linkIndex) {
  LinkScreenButtonState() = 0;
  const ResidentVars& r = Resident();
  const bool shell = r.arguments.empty() && r.programPath == CommandInterpreter();
  if ((r.runResult >> 8) == 0 && !shell) ShowRunEnd(r.runResult & 0xFF);
  EraseMouseCursor();
  Window(1, 1, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  ClrScr();
  DrawMouseCursor();
  DrawLinkScreenFrame(kFrame);
  s.cacheFirst = CacheInvalid;
  ShowStatePage(s, flags);
  SelectLinkByIndex(static_cast<uint8_t>(linkIndex));
  if ((Resident().runResult >> 8) != 0) MessageBox("Error in Shell");
  SetTextCursorVisible(true);
}

// The document named on the command line (once), else one asked for with
// the Link prompt; backing out of the prompt ends the program. False when
// the named file is no link file (its message shown).
bool OpenDocument(MakerState& s, PageFlags& flags, uint16_t& commandLineDone) {
  ClearForDocumentChoice();
  std::string name;
  if (!ViewerArguments().empty() && !commandLineDone) {
    commandLineDone = 1;
    name = ViewerArguments().front();
    if (const char* problem = LinkFileProblem(name)) {
      MessageBox(problem);
      return false;
    }
  } else {
    bool backedOut = false;
    while (!AskForLinkFile(name, &backedOut))
      if (backedOut) Halt(0);
  }
  s.fileName = name;
  OpenOnLinkScreen(s, flags, kFrame);
  return true;
}

// Enter: a program button is handed over (after the question unless the
// settings skip it); any other link is followed.
bool Enter(MakerState& s, PageFlags& flags, std::string& program, std::string& arguments) {
  PageState& page = Page();
  if (page.selected.pageTop == 0 ||
      !page.ScreenPage[page.selected.row - 1].Slot(page.selected.slot).IsProgram()) {
    FollowLink(s, flags);
    return false;
  }
  const SelectedLink sel = page.selected;
  if (!SkipRunPrompt()) {
    const bool yes = YesNoPrompt("Execute program?", kRunPromptHelpTopic);
    SetTextCursorVisible(true);
    if (!yes) return false;
  }
  // The command is read from the screen: the mouse cursor must not stand
  // on one of its letters.
  EraseMouseCursor();
  const RunPlan plan = PlanProgramRun(ProgramLinkText(sel));
  DrawMouseCursor();
  if (plan.program.empty()) {
    MessageBox("No program to run");
    return false;
  }
  program = plan.program;
  arguments = plan.arguments;
  if (program.size() > kResidentTextMax) program.resize(kResidentTextMax);
  if (arguments.size() > kResidentTextMax) arguments.resize(kResidentTextMax);
  Resident().runMethod = SwapMethod();
  Resident().RunRequest = true;
  // The program starts on a clear screen, so that all it leaves there is
  // its own output.
  EraseMouseCursor();
  ClearScreenForRun(plan.shell, kShellNotice);
  return true;
}

// How often the reader looks at the document while no key comes.
constexpr int kDiskPollMs = 500;

// Another program wrote or replaced the document: the window is read
// again, whole, and the page drawn from it, so that the screen never shows
// part of the old document beside part of the new one. The page keeps its
// place while the document still reaches it and shows the new end when it
// does not. A write that goes on while the window is read shows as a
// change once more, and the window is read again.
void FollowDiskChanges(MakerState& s, PageFlags& flags) {
  for (int tries = 0; tries < 3 && ChangedOnDisk(s.fileName); ++tries) {
    int32_t count = 0;
    // Gone for the moment (a replacement under way): the page stays.
    if (CountRecordsInFile(s.fileName, count) != 0) return;
    PageState& page = Page();
    page.recordCount = count;
    s.cacheFirst = CacheInvalid;
    flags.atEnd = false;
    if (count == 0) {
      // Nothing to draw: the old lines go, and no link is left to choose.
      s.topRecord = 1;
      page.linesOnPage = 0;
      page.selected = SelectedLink{};
      EraseMouseCursor();
      for (int r = 3; r <= 24; ++r)
        for (int c = 1; c <= kScreenCols; ++c) SetCell(r, c, ' ', TextAttribute());
      DrawMouseCursor();
      return;
    }
    if (s.topRecord > count) s.topRecord = std::max<int32_t>(1, count - (kPageLines - 1));
    const int column = WhereX(), row = WhereY();
    ShowStatePage(s, flags);
    GotoXY(column, std::min<int>(row, std::max(3, Page().linesOnPage + 2)));
  }
}

End ReadDocument(MakerState& s, PageFlags& flags, std::string& program, std::string& arguments) {
  for (;;) {
    FollowDiskChanges(s, flags);
    while (!KeyPressed() && !MouseWorkPending()) {
      WaitForInput(kDiskPollMs);
      FollowDiskChanges(s, flags);
    }
    bool fromMouse = false;
    uint8_t code = ReaderInput(fromMouse, s.topRecord, LinkScreenButtonState());
    const bool ext = code == 0;
    if (ext) code = NextScanCode(fromMouse);
    if (!ext && code == key::Enter) {
      if (Enter(s, flags, program, arguments)) return End::RunProgram;
    } else if (!ext && code == key::Esc) {
      if (History().count == 0) return End::Finished;
      GoBack(s, flags);
    } else if (ext && code == scan::F8) {
      return End::Finished;
    } else if (ext && code == scan::F1) {
      HelpViewer(kViewerHelpTopic);
      SetTextCursorVisible(true);
    } else {
      RunReadingCommand(s, flags, ext, code);
    }
  }
}

}  // namespace

extern "C" void ViewerInit() {
  StartSession();
  TakeScreenSaveBuffer();
  Resident().heapMark = MarkHeap();
  ReadSettings();
  PageRows() = {std::string(kFrame.commandRow), std::string(kFrame.keyRow)};
  SetTextCursorVisible(false);
  Window(1, 1, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  ClrScr();
}

extern "C" void ViewerMain(int32_t& cacheFirst, int32_t& topRecord, int32_t& cacheCount,
                           int32_t& linkIndex, uint16_t& phase, std::string& programPath,
                           std::string& arguments, std::string& fileName, uint16_t& commandLineDone) {
  ResidentVars& r = Resident();
  r.RunRequest = false;
  MakerState s;
  s.fileName = fileName;
  s.cacheFirst = cacheFirst;
  s.topRecord = topRecord;
  s.cacheCount = cacheCount;
  PageFlags flags;
  bool open = true;
  if (phase == kBackFromRun) {
    BackFromRun(s, flags, linkIndex);
  } else {
    open = OpenDocument(s, flags, commandLineDone);
  }
  const End end = open ? ReadDocument(s, flags, programPath, arguments) : End::Finished;
  fileName = s.fileName;
  cacheFirst = s.cacheFirst;
  topRecord = s.topRecord;
  cacheCount = s.cacheCount;
  if (end == End::RunProgram) {
    linkIndex = LinkIndex(Page().selected.row, Page().selected.slot);
    phase = kBackFromRun;
  } else {
    phase = kFresh;
  }
}
