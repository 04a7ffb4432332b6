// The polling loop shared by the input routines and their region tables.
//
// One pass: a waiting key wins; else (for the link screen and the editor)
// the repeat rule for a held button; else a fresh click; else one cell of
// cursor motion. A pass with nothing to do waits on the terminal, so an idle
// program uses no processor time.
#include "ui/input_routines.h"

#include <array>
#include <span>

#include "platform/console.h"
#include "platform/input.h"
#include "platform/mouse_driver.h"
#include "platform/scan_codes.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace {

enum class Action : uint8_t {
  Key,           // return the key
  CursorTop,     // move the text cursor to column 1, row 3, then the key
  CursorBottom,  // column 1 of the page's last row, then the key
};

struct Region {
  uint8_t row, from, to;
  uint8_t code;  // the ordinary code, or the scan code when ext
  bool ext;
  bool repeats;
  Action action = Action::Key;
};

// The paging labels of rows 1 and 2 that the link screen, the reader and
// the editor share. No region of a screen's own overlaps them.
constexpr Region kPagingRegions[] = {
    {2, 47, 59, scan::CtrlPgUp, true, true},
    {2, 63, 80, scan::CtrlPgDn, true, true},
    {1, 12, 17, scan::PgUp, true, false},
    {1, 19, 22, scan::PgDn, true, false},
    {1, 27, 28, scan::Up, true, true, Action::CursorTop},
    {1, 30, 33, scan::Down, true, true, Action::CursorBottom},
    {1, 59, 65, scan::F1, true, false},
};

template <std::size_t N>
constexpr std::array<Region, N + std::size(kPagingRegions)> WithPaging(const Region (&own)[N]) {
  std::array<Region, N + std::size(kPagingRegions)> all{};
  std::size_t i = 0;
  for (const Region& r : own) all[i++] = r;
  for (const Region& r : kPagingRegions) all[i++] = r;
  return all;
}

constexpr Region kLinkScreenOwnRegions[] = {
    {25, 1, 3, key::Tab, false, false},
    {25, 5, 18, key::Enter, false, false},
    {25, 20, 24, scan::CtrlRight, true, false},
    {25, 26, 32, scan::F5, true, false},
    {25, 35, 47, scan::F10, true, false},
    {25, 50, 63, scan::F4, true, false},
    {25, 66, 78, scan::F3, true, false},
    {1, 39, 44, 'f', false, false},
    {1, 49, 54, 'e', false, false},
    {1, 69, 75, scan::F8, true, false},
};
constexpr auto kLinkScreenRegions = WithPaging(kLinkScreenOwnRegions);

// The reader's rows: "Dovrane    PageUp-down    Up/Down     F=Find
// F1=Help    F8=Exit" and "Tab/Enter=Select Link   Shift-Tab=Previous Link
// Esc=Back   P=Print".
constexpr Region kReaderOwnRegions[] = {
    {25, 1, 3, key::Tab, false, false},
    {25, 5, 21, key::Enter, false, false},
    {25, 25, 47, scan::ShiftTab, true, false},
    {25, 51, 58, key::Esc, false, false},
    {25, 62, 68, 'p', false, false},
    {1, 39, 44, 'f', false, false},
    {1, 70, 76, scan::F8, true, false},
};
constexpr auto kReaderRegions = WithPaging(kReaderOwnRegions);

constexpr Region kEditorOwnRegions[] = {
    {25, 1, 5, key::Enter, false, false},
    {25, 9, 24, scan::AltY, true, false},
    {25, 28, 43, scan::AltN, true, false},
    {25, 46, 60, scan::AltC, true, false},
    {25, 63, 77, scan::AltD, true, true},
    {1, 68, 80, scan::F2, true, false},
};
constexpr auto kEditorRegions = WithPaging(kEditorOwnRegions);

constexpr Region kQuestionRegions[] = {
    {13, 29, 33, 'y', false, false},
    {13, 38, 41, 'n', false, false},
};

constexpr Region kHelpRegions[] = {
    {25, 20, 27, 'n', false, false},
    {25, 32, 39, 'l', false, false},
    {25, 45, 52, 'e', false, false},
};

constexpr Region kMenuRegions[] = {
    {10, 60, 68, scan::F1, true, false},
    {16, 30, 51, '1', false, false},
    {17, 30, 51, '2', false, false},
    {18, 30, 51, '3', false, false},
    {19, 30, 51, '4', false, false},
    {20, 30, 51, '5', false, false},
};

constexpr Region kFileListRegions[] = {
    {2, 70, 79, 0xFA, false, false},
    {12, 30, 49, 0x65, false, false},
    {13, 30, 49, 0x66, false, false},
    {14, 30, 49, 0x67, false, false},
    {15, 30, 49, 0x68, false, false},
    {16, 30, 49, 0x69, false, false},
    {17, 30, 49, 0x6A, false, false},
    {18, 30, 49, 0x6B, false, false},
    {19, 30, 49, 0x6C, false, false},
    {20, 30, 49, 0x6D, false, false},
    {21, 30, 49, 0x6E, false, false},
    {22, 30, 49, 0x6F, false, false},
    {23, 30, 49, 0x70, false, false},
    {24, 30, 49, 0x71, false, false},
};

constexpr Region kPromptRegions[] = {
    {2, 70, 79, scan::F1, true, false},
    {14, 30, 38, key::Enter, false, false},
    {14, 43, 48, key::Esc, false, false},
    {16, 30, 47, scan::Down, true, false},
};

// What a left click on a cell outside the fixed regions does.
enum class PageRows : uint8_t { None, LinkScreen, Editor, Anywhere };

// What a notch of the wheel becomes: nothing, the page screens' own wheel
// codes (their commands scroll the page), the arrows that move a list's
// highlight, or the help viewer's next and last page.
enum class Wheel : uint8_t { Ignored, Scroll, Arrows, Pages };

struct Routine {
  std::span<const Region> regions;
  PageRows pageRows = PageRows::None;
  uint8_t* buttonState = nullptr;  // the repeat rule applies when set
  int32_t pageTop = 0;
  Wheel wheel = Wheel::Ignored;
};

struct Hit {
  bool found = false;
  uint8_t code = 0;
  bool ext = false;
  bool repeats = false;
};

Hit Produce(uint8_t code, bool ext, bool repeats) { return {true, code, ext, repeats}; }

// The link screen's page rows: the first slot of the clicked line (slot 1
// first) whose columns hold the mouse column selects that link; otherwise
// the text cursor goes to the clicked cell by way of Down.
Hit LinkScreenPageClick(int row, int col, int32_t pageTop) {
  const ShownPage& page = Ui().shownPage;
  if (const int slot = page.linkAt ? page.linkAt(row - 2, col) : 0) {
    page.select(pageTop, row - 2, slot);
    return Produce(key::Enter, false, true);
  }
  GotoXY(col, row - 1);
  return Produce(scan::Down, true, true);
}

int LinesOnPage() {
  const ShownPage& page = Ui().shownPage;
  return page.linesOnPage ? page.linesOnPage() : 0;
}

Hit LookUp(const Routine& r, int row, int col) {
  for (const Region& g : r.regions) {
    if (g.row != row || col < g.from || col > g.to) continue;
    if (g.action == Action::CursorTop) GotoXY(1, 3);
    if (g.action == Action::CursorBottom) GotoXY(1, LinesOnPage() + 2);
    return Produce(g.code, g.ext, g.repeats);
  }
  const bool onPage = row >= 3 && row <= LinesOnPage() + 2;
  switch (r.pageRows) {
    case PageRows::LinkScreen:
      if (onPage) return LinkScreenPageClick(row, col, r.pageTop);
      break;
    case PageRows::Editor:
      if (onPage) {
        GotoXY(col, row);
        return Produce(key::LineFeed, false, true);
      }
      break;
    case PageRows::Anywhere:
      return Produce(key::Enter, false, false);
    case PageRows::None:
      break;
  }
  return {};
}

// One cell of motion per axis when a count passes the threshold.
bool MoveMouseCursor() {
  MouseState& m = Mouse();
  int dx = 0, dy = 0;
  MouseMotion(dx, dy);
  const int t = m.MouseThreshold;
  const int stepX = dx < -t ? -1 : (dx > t ? 1 : 0);
  const int stepY = dy < -t ? -1 : (dy > t ? 1 : 0);
  if (!stepX && !stepY) return false;
  EraseMouseCursor();
  int col = m.MouseColumn + stepX, row = m.MouseRow + stepY;
  m.MouseColumn = static_cast<uint8_t>(col < 1 ? 1 : (col > 80 ? 80 : col));
  m.MouseRow = static_cast<uint8_t>(row < 1 ? 1 : (row > 25 ? 25 : row));
  DrawMouseCursor();
  return true;
}

// The key a notch stands for in this routine: hit.found false when the
// routine has none (the notch is dropped).
Hit WheelKey(const Routine& r, int step) {
  const bool down = step > 0;
  switch (r.wheel) {
    case Wheel::Scroll: return Produce(down ? scan::WheelDown : scan::WheelUp, true, false);
    case Wheel::Arrows: return Produce(down ? scan::Down : scan::Up, true, false);
    case Wheel::Pages: return Produce(down ? 'n' : 'l', false, false);
    case Wheel::Ignored: break;
  }
  return {};
}

uint8_t Run(const Routine& r, bool& keyFromMouse) {
  MouseState& m = Mouse();
  keyFromMouse = false;
  m.KeyFromMouse = false;
  if (!m.MouseEnabled) return ReadKey();
  for (;;) {
    if (KeyPressed()) {
      if (r.buttonState) *r.buttonState = 0;
      return ReadKey();
    }
    // The first report shows the mouse cursor, also when it does not move it.
    if (!m.CursorShown && MouseEverReported()) DrawMouseCursor();
    if (const int step = MouseWheelStep()) {
      const Hit hit = WheelKey(r, step);
      if (!hit.found) continue;
      if (r.buttonState) *r.buttonState = 0;
      keyFromMouse = m.KeyFromMouse = true;
      if (hit.ext) {
        m.PendingScanCode = hit.code;
        return 0;
      }
      return hit.code;
    }
    uint8_t button = 0;
    bool clicked = false;
    if (r.buttonState && *r.buttonState == 1) {
      // Held down: one more click every 200 ms until the button is let go.
      Delay(200);
      uint8_t b = 0;
      bool released = false;
      PollLeftRelease(b, released);
      if (released) {
        *r.buttonState = 0;
      } else {
        clicked = true;
        button = 1;
      }
    }
    if (!clicked) {
      if (r.buttonState) MouseReleaseInfo(0);  // only releases after this press count
      PollButtonPress(button, clicked);
    }
    if (!clicked) {
      if (!MoveMouseCursor()) WaitForInput(r.buttonState && *r.buttonState == 1 ? 0 : -1);
      continue;
    }
    if (button == 2) {
      if (r.buttonState) *r.buttonState = 0;
      keyFromMouse = m.KeyFromMouse = true;
      return key::Esc;
    }
    Hit hit = LookUp(r, m.MouseRow, m.MouseColumn);
    if (!hit.found) continue;
    if (r.buttonState) *r.buttonState = hit.repeats ? 1 : 0;
    keyFromMouse = m.KeyFromMouse = true;
    if (hit.ext) {
      m.PendingScanCode = hit.code;
      return 0;
    }
    return hit.code;
  }
}

uint8_t RunShared(const Routine& r) {
  bool fromMouse = false;
  return Run(r, fromMouse);
}
}  // namespace

void PollButtonPress(uint8_t& button, bool& clicked) {
  clicked = false;
  if (MousePressInfo(1) > 0) {
    button = 2;
    clicked = true;
  } else if (MousePressInfo(0) > 0) {
    button = 1;
    clicked = true;
  }
}

void PollLeftRelease(uint8_t& button, bool& released) {
  released = false;
  if (MouseReleaseInfo(0) > 0) {
    button = 0;
    released = true;
  }
}

void StartMouse(uint8_t& linkScreenButtonState) {
  if (Mouse().MouseEnabled && !MouseReset()) Mouse().MouseEnabled = false;
  linkScreenButtonState = 0;
}

uint8_t LinkScreenInput(bool& keyFromMouse, int32_t pageTop, uint8_t& buttonState) {
  return Run({kLinkScreenRegions, PageRows::LinkScreen, &buttonState, pageTop, Wheel::Scroll},
             keyFromMouse);
}

uint8_t ReaderInput(bool& keyFromMouse, int32_t pageTop, uint8_t& buttonState) {
  return Run({kReaderRegions, PageRows::LinkScreen, &buttonState, pageTop, Wheel::Scroll},
             keyFromMouse);
}

uint8_t EditorInput(bool& keyFromMouse, uint8_t& buttonState) {
  return Run({kEditorRegions, PageRows::Editor, &buttonState, 0, Wheel::Scroll}, keyFromMouse);
}

uint8_t QuestionInput() { return RunShared({kQuestionRegions}); }
uint8_t MessageInput() { return RunShared({{}, PageRows::Anywhere}); }
uint8_t HelpInput() { return RunShared({kHelpRegions, PageRows::None, nullptr, 0, Wheel::Pages}); }
uint8_t MenuInput() { return RunShared({kMenuRegions, PageRows::None, nullptr, 0, Wheel::Arrows}); }
uint8_t FileListInput() {
  return RunShared({kFileListRegions, PageRows::None, nullptr, 0, Wheel::Arrows});
}
uint8_t PromptInput(bool& keyFromMouse) { return Run({kPromptRegions}, keyFromMouse); }

uint8_t NextScanCode(bool keyFromMouse) {
  return keyFromMouse ? Mouse().PendingScanCode : ReadKey();
}
