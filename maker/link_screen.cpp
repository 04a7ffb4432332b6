// The link screen's key loop. A key of the maker's own is dispatched from
// the table below; every other key goes to the reading commands that the
// reader shares (reading/reading_screen.cpp).
#include "maker/link_screen.h"

#include <string_view>

#include "document/page_state.h"
#include "maker/edit_mode.h"
#include "maker/file_menu.h"
#include "maker/links.h"
#include "platform/console.h"
#include "platform/scan_codes.h"
#include "reading/follow.h"
#include "reading/marking.h"
#include "reading/page_display.h"
#include "reading/reading_screen.h"
#include "ui/help_viewer.h"
#include "ui/input_routines.h"
#include "ui/line_input.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kLinkScreenHelpTopic = 4;
constexpr std::string_view kTitle = "Quendal Text Link Maker V 2.0  by the Quendal team";
constexpr std::string_view kSetUpKeyRow =
    "Tab/Enter=Select Link   Ctrl-Rt,F5=Mark   F10=Close Link   F3=deletelink";

void SetUp(MakerState& state, PageFlags& flags) {
  ClearForDocumentChoice();
  FileMenu(state.fileName);
  OpenOnLinkScreen(state, flags, {kTitle, kMakerCommandRow, kSetUpKeyRow});
}

// What the loop does after a command: go on, or return to the entry loop.
enum class After { Stay, Leave };

struct Command {
  bool ext;  // an extended key: code is its scan code
  uint8_t code;
  After (*run)(MakerState&, PageFlags&);
};

After Enter(MakerState& s, PageFlags& f) {
  PageState& page = Page();
  if (page.selected.pageTop != 0 &&
      page.ScreenPage[page.selected.row - 1].Slot(page.selected.slot).IsProgram()) {
    // The launcher replaces the screen save buffer that a marking would be
    // cancelled from, so the marking ends before the program runs.
    if (s.linkState == Marked) {
      const uint8_t selected = LinkIndex(page.selected.row, page.selected.slot);
      CancelMarking(s);
      SelectLinkByIndex(selected);
    }
    s.executeRequested = true;
    return After::Leave;
  }
  FollowLink(s, f);
  return After::Stay;
}

After Escape(MakerState& s, PageFlags& f) {
  GoBack(s, f);
  return After::Stay;
}

After Help(MakerState&, PageFlags&) {
  HelpViewer(kLinkScreenHelpTopic);
  SetTextCursorVisible(true);
  return After::Stay;
}

After Delete(MakerState& s, PageFlags&) {
  DeleteLink(s);
  return After::Stay;
}

After ProgramButton(MakerState& s, PageFlags&) {
  MakeProgramButton(s);
  return After::Stay;
}

After MakeLinkPending(MakerState& s, PageFlags&) {
  MakePending(s);
  return After::Stay;
}

After Exit(MakerState&, PageFlags&) { return After::Leave; }

After Close(MakerState& s, PageFlags& f) {
  CloseLink(s, f);
  return After::Stay;
}

After Mark(MakerState& s, PageFlags&) {
  MarkNext(s);
  return After::Stay;
}

// A document without lines has nothing to edit: E then changes nothing.
After Edit(MakerState& s, PageFlags&) {
  PageState& page = Page();
  if (page.linesOnPage == 0) return After::Stay;
  if (s.linkState == Marked) CancelMarking(s);
  s.linkState = Idle;
  page.editorOn = true;
  LinkScreenButtonState() = 0;
  EditorButtonState() = 0;
  RunEditMode(s);
  LinkScreenButtonState() = 0;
  EditorButtonState() = 0;
  page.editorOn = false;
  EraseMouseCursor();
  DrawLineAcross(1, 45);
  DrawMouseCursor();
  return After::Stay;
}

constexpr Command kMakerCommands[] = {
    {false, key::Enter, Enter},
    {false, key::Esc, Escape},
    {false, 'E', Edit},
    {false, 'e', Edit},
    {true, scan::F1, Help},
    {true, scan::F3, Delete},
    {true, scan::F4, ProgramButton},
    {true, scan::F5, MakeLinkPending},
    {true, scan::F8, Exit},
    {true, scan::F10, Close},
    {true, scan::CtrlRight, Mark},
};

}  // namespace

void RunLinkScreen(MakerState& state) {
  PageFlags flags;
  if (!state.executeRequested) SetUp(state, flags);
  state.executeRequested = false;
  for (;;) {
    bool fromMouse = false;
    uint8_t code = LinkScreenInput(fromMouse, state.topRecord, LinkScreenButtonState());
    const bool ext = code == 0;
    if (ext) code = NextScanCode(fromMouse);
    bool mine = false;
    for (const Command& c : kMakerCommands) {
      if (c.ext != ext || c.code != code) continue;
      mine = true;
      if (c.run(state, flags) == After::Leave) return;
      break;
    }
    if (!mine) RunReadingCommand(state, flags, ext, code);
  }
}
