// The input routines driven by a scripted mouse: region tables, the repeat
// rule, right before left, the motion threshold and the borders.
#include "ui/input_routines.h"

#include <functional>
#include <string>

#include "document/page_state.h"
#include "platform/console.h"
#include "platform/input.h"
#include "platform/key_decoder.h"
#include "platform/mouse_driver.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "ui/screen.h"

namespace {

// SetUp enables and resets the mouse and shows a page of five blank lines on rows 3 to 7.
// screenPage[1] is row 4 in a test below, and row 7 is the last page row.
class InputRoutinesTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Mouse().MouseEnabled = true;
    ASSERT_TRUE(MouseReset());
    for (auto& r : screenPage) r = BlankRecord();
    Page().ScreenPage = screenPage;
    Page().linesOnPage = 5;
  }
  LineRecord screenPage[22];
  // buttonState is passed by reference to the routines that take it. The tests show it at 1 while
  // a button is held on a region that repeats, and at 0 after the release or on regions that do
  // not repeat.
  uint8_t buttonState = 0;
};

struct Expect {
  uint8_t code;
  bool ext;
};

// What a routine returned: its byte, or the scan code behind a 0.
Expect Read(const std::function<uint8_t()>& routine) {
  uint8_t k = routine();
  if (k == 0) return {Mouse().PendingScanCode, true};
  return {k, false};
}

struct RegionCase {
  const char* routine;
  int row, col;
  uint8_t code;
  bool ext;
};

// Each case names a routine, the cell clicked, and the code that click must give. Most regions are
// probed at both end cells, so a region that is too narrow or too wide fails.
const RegionCase kRegionCases[] = {
    // link screen key row, navigation row and command row, both ends of each region
    {"link", 25, 1, key::Tab, false},          {"link", 25, 3, key::Tab, false},
    {"link", 25, 5, key::Enter, false},        {"link", 25, 18, key::Enter, false},
    {"link", 25, 20, scan::CtrlRight, true},   {"link", 25, 24, scan::CtrlRight, true},
    {"link", 25, 26, scan::F5, true},          {"link", 25, 32, scan::F5, true},
    {"link", 25, 35, scan::F10, true},         {"link", 25, 47, scan::F10, true},
    {"link", 25, 50, scan::F4, true},          {"link", 25, 63, scan::F4, true},
    {"link", 25, 66, scan::F3, true},          {"link", 25, 78, scan::F3, true},
    {"link", 2, 47, scan::CtrlPgUp, true},     {"link", 2, 59, scan::CtrlPgUp, true},
    {"link", 2, 63, scan::CtrlPgDn, true},     {"link", 2, 80, scan::CtrlPgDn, true},
    {"link", 1, 12, scan::PgUp, true},         {"link", 1, 17, scan::PgUp, true},
    {"link", 1, 19, scan::PgDn, true},         {"link", 1, 22, scan::PgDn, true},
    {"link", 1, 27, scan::Up, true},           {"link", 1, 33, scan::Down, true},
    {"link", 1, 39, 'f', false},               {"link", 1, 44, 'f', false},
    {"link", 1, 49, 'e', false},               {"link", 1, 54, 'e', false},
    {"link", 1, 59, scan::F1, true},           {"link", 1, 65, scan::F1, true},
    {"link", 1, 69, scan::F8, true},           {"link", 1, 75, scan::F8, true},
    // reader: its own key row (Shift-Tab, Esc, P) and F8 under its label
    {"reader", 25, 1, key::Tab, false},        {"reader", 25, 3, key::Tab, false},
    {"reader", 25, 5, key::Enter, false},      {"reader", 25, 21, key::Enter, false},
    {"reader", 25, 25, scan::ShiftTab, true},  {"reader", 25, 47, scan::ShiftTab, true},
    {"reader", 25, 51, key::Esc, false},       {"reader", 25, 58, key::Esc, false},
    {"reader", 25, 62, 'p', false},            {"reader", 25, 68, 'p', false},
    {"reader", 2, 47, scan::CtrlPgUp, true},   {"reader", 2, 80, scan::CtrlPgDn, true},
    {"reader", 1, 12, scan::PgUp, true},       {"reader", 1, 22, scan::PgDn, true},
    {"reader", 1, 27, scan::Up, true},         {"reader", 1, 33, scan::Down, true},
    {"reader", 1, 39, 'f', false},             {"reader", 1, 44, 'f', false},
    {"reader", 1, 59, scan::F1, true},         {"reader", 1, 65, scan::F1, true},
    {"reader", 1, 70, scan::F8, true},         {"reader", 1, 76, scan::F8, true},
    // editor: no f/e, F2 in place of F8, its own key row, page clicks give LF
    {"editor", 25, 1, key::Enter, false},      {"editor", 25, 5, key::Enter, false},
    {"editor", 25, 9, scan::AltY, true},       {"editor", 25, 24, scan::AltY, true},
    {"editor", 25, 28, scan::AltN, true},      {"editor", 25, 43, scan::AltN, true},
    {"editor", 25, 46, scan::AltC, true},      {"editor", 25, 60, scan::AltC, true},
    {"editor", 25, 63, scan::AltD, true},      {"editor", 25, 77, scan::AltD, true},
    {"editor", 1, 68, scan::F2, true},         {"editor", 1, 80, scan::F2, true},
    {"editor", 1, 59, scan::F1, true},         {"editor", 2, 50, scan::CtrlPgUp, true},
    {"editor", 4, 10, key::LineFeed, false},
    {"question", 13, 29, 'y', false},          {"question", 13, 33, 'y', false},
    {"question", 13, 38, 'n', false},          {"question", 13, 41, 'n', false},
    {"message", 1, 1, key::Enter, false},      {"message", 25, 80, key::Enter, false},
    {"help", 25, 20, 'n', false},              {"help", 25, 27, 'n', false},
    {"help", 25, 32, 'l', false},              {"help", 25, 39, 'l', false},
    {"help", 25, 45, 'e', false},              {"help", 25, 52, 'e', false},
    {"menu", 10, 60, scan::F1, true},          {"menu", 10, 68, scan::F1, true},
    {"menu", 16, 30, '1', false},              {"menu", 17, 51, '2', false},
    {"menu", 18, 40, '3', false},              {"menu", 19, 30, '4', false},
    {"menu", 20, 51, '5', false},
    {"filelist", 2, 70, 0xFA, false},          {"filelist", 2, 79, 0xFA, false},
    {"filelist", 12, 30, 0x65, false},         {"filelist", 24, 49, 0x71, false},
    {"filelist", 18, 40, 0x6B, false},
    {"prompt", 2, 70, scan::F1, true},         {"prompt", 2, 79, scan::F1, true},
    {"prompt", 14, 30, key::Enter, false},     {"prompt", 14, 38, key::Enter, false},
    {"prompt", 14, 43, key::Esc, false},       {"prompt", 14, 48, key::Esc, false},
    {"prompt", 16, 30, scan::Down, true},      {"prompt", 16, 47, scan::Down, true},
};

// Cells next to the regions, where a click must do nothing.
const RegionCase kMissCases[] = {
    {"link", 25, 4, 0, false},     {"link", 25, 19, 0, false},   {"link", 25, 79, 0, false},
    {"link", 1, 11, 0, false},     {"link", 1, 18, 0, false},    {"link", 1, 76, 0, false},
    {"link", 2, 46, 0, false},     {"link", 2, 60, 0, false},    {"link", 8, 10, 0, false},
    {"editor", 1, 39, 0, false},   {"editor", 1, 49, 0, false},  {"editor", 25, 6, 0, false},
    {"editor", 25, 78, 0, false},  {"question", 13, 28, 0, false}, {"question", 13, 34, 0, false},
    {"question", 12, 30, 0, false}, {"help", 25, 28, 0, false},  {"help", 24, 20, 0, false},
    {"menu", 15, 30, 0, false},    {"menu", 21, 30, 0, false},   {"menu", 16, 52, 0, false},
    {"filelist", 11, 30, 0, false}, {"filelist", 25, 30, 0, false}, {"filelist", 12, 50, 0, false},
    {"prompt", 14, 39, 0, false},  {"prompt", 16, 48, 0, false}, {"prompt", 2, 80, 0, false},
    {"reader", 25, 4, 0, false},   {"reader", 25, 22, 0, false}, {"reader", 25, 50, 0, false},
    {"reader", 25, 59, 0, false},  {"reader", 25, 69, 0, false}, {"reader", 1, 49, 0, false},
    {"reader", 1, 69, 0, false},   {"reader", 1, 77, 0, false},
};

std::function<uint8_t()> RoutineNamed(const std::string& name, uint8_t& buttonState) {
  // fromMouse is static so the returned lambdas can still use it after this function returns.
  // buttonState refers to the caller's variable.
  static bool fromMouse;
  if (name == "link") return [&] { return LinkScreenInput(fromMouse, 7, buttonState); };
  if (name == "reader") return [&] { return ReaderInput(fromMouse, 7, buttonState); };
  if (name == "editor") return [&] { return EditorInput(fromMouse, buttonState); };
  if (name == "question") return [] { return QuestionInput(); };
  if (name == "message") return [] { return MessageInput(); };
  if (name == "help") return [] { return HelpInput(); };
  if (name == "menu") return [] { return MenuInput(); };
  if (name == "filelist") return [] { return FileListInput(); };
  // Any other name falls through to the prompt routine.
  return [] { return PromptInput(fromMouse); };
}

TEST_F(InputRoutinesTest, EveryRegionGivesItsKey) {
  for (const RegionCase& c : kRegionCases) {
    SCOPED_TRACE(std::string(c.routine) + " row " + std::to_string(c.row) + " col " +
                 std::to_string(c.col));
    buttonState = 0;
    // Click presses and releases at the cell and moves the mouse there, which is what the MouseRow
    // and MouseColumn checks confirm.
    input.Click(c.row, c.col);
    Expect got = Read(RoutineNamed(c.routine, buttonState));
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.ext, c.ext);
    EXPECT_TRUE(Mouse().KeyFromMouse);
    EXPECT_EQ(Mouse().MouseRow, c.row);
    EXPECT_EQ(Mouse().MouseColumn, c.col);
  }
}

TEST_F(InputRoutinesTest, ClicksBesideTheRegionsAreIgnored) {
  for (const RegionCase& c : kMissCases) {
    SCOPED_TRACE(std::string(c.routine) + " row " + std::to_string(c.row) + " col " +
                 std::to_string(c.col));
    buttonState = 0;
    // The ignored click leaves the routine waiting, so it returns the key, and KeyFromMouse is
    // false because that key came from the keyboard.
    input.Click(c.row, c.col).Keys("x");
    Expect got = Read(RoutineNamed(c.routine, buttonState));
    EXPECT_EQ(got.code, 'x');
    EXPECT_FALSE(Mouse().KeyFromMouse);
  }
}

TEST_F(InputRoutinesTest, RightClickIsEscapeEverywhere) {
  for (const char* name : {"link", "reader", "editor", "question", "message", "help", "menu",
                           "filelist", "prompt"}) {
    SCOPED_TRACE(name);
    buttonState = 0;
    // The third argument selects the second button; the right button gives Esc in every routine.
    input.Click(20, 20, 1);
    EXPECT_EQ(RoutineNamed(name, buttonState)(), key::Esc);
    EXPECT_TRUE(Mouse().KeyFromMouse);
  }
}

TEST_F(InputRoutinesTest, LinkScreenPageClickSelectsTheFirstMatchingSlot) {
  LineRecord& line = screenPage[1];  // row 4
  // Row 4 is the page's second line. Slot 2 (columns 8-10) is the first slot with a target that
  // covers column 10; slot 3 (columns 9-12) covers it as well but comes later.
  line.Slot(1).SetTarget(0);         // empty slot covering the column: skipped
  line.Slot(1).startColumn = 5;
  line.Slot(1).linkLength = 10;
  line.Slot(2).SetTarget(kProgramTarget);
  line.Slot(2).startColumn = 8;
  line.Slot(2).linkLength = 3;
  line.Slot(3).SetTarget(40);
  line.Slot(3).startColumn = 9;
  line.Slot(3).linkLength = 4;
  bool fromMouse = false;
  input.Click(4, 10);
  // The second argument, 45, comes back as selected.pageTop; selected.row 2 is the page line, not
  // the screen row.
  EXPECT_EQ(LinkScreenInput(fromMouse, 45, buttonState), key::Enter);
  EXPECT_TRUE(fromMouse);
  EXPECT_EQ(Page().selected.pageTop, 45);
  EXPECT_EQ(Page().selected.row, 2);
  EXPECT_EQ(Page().selected.slot, 2);
  EXPECT_EQ(buttonState, 1);  // page rows repeat

  // Beside the links: the text cursor goes to the row above, then Down.
  buttonState = 0;
  // Row 6 has no links, so the text cursor moves to row 5 at column 30 and Down is queued. The
  // Down then moves it onto the clicked row.
  input.Click(6, 30);
  EXPECT_EQ(LinkScreenInput(fromMouse, 45, buttonState), 0);
  EXPECT_EQ(Mouse().PendingScanCode, scan::Down);
  EXPECT_EQ(WhereX(), 30);
  EXPECT_EQ(WhereY(), 5);
}

TEST_F(InputRoutinesTest, CommandRowUpAndDownPlaceTheTextCursorFirst) {
  bool fromMouse = false;
  GotoXY(40, 12);
  // The Up label at row 1 first puts the text cursor at column 1 of the page's first row, 3. Down
  // puts it on row 7, the last of the five page rows.
  input.Click(1, 28);
  EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), 0);
  EXPECT_EQ(Mouse().PendingScanCode, scan::Up);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 3);
  buttonState = 0;
  input.Click(1, 31);
  EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), 0);
  EXPECT_EQ(Mouse().PendingScanCode, scan::Down);
  EXPECT_EQ(WhereY(), 7);  // last row of a 5-line page
}

TEST_F(InputRoutinesTest, HeldButtonRepeatsEvery200msUntilReleased) {
  bool fromMouse = false;
  // The button is held from time 0 and released at 500 ms on the Ctrl-PgUp region.
  input.Press(2, 50).At(500).Release(2, 50);
  int repeats = 0;
  // Each call yields one key. The loop ends when a call finds the script used up and throws.
  try {
    for (;;) {
      uint8_t k = LinkScreenInput(fromMouse, 1, buttonState);
      ASSERT_EQ(k, 0);
      ASSERT_EQ(Mouse().PendingScanCode, scan::CtrlPgUp);
      ++repeats;
    }
  } catch (const ScriptExhausted&) {
  }
  // At 0 (the press), 200 and 400; the release comes before the 600 ms look.
  EXPECT_EQ(repeats, 3);
  EXPECT_EQ(buttonState, 0);
}

TEST_F(InputRoutinesTest, HeldButtonOnANonRepeatingRegionGivesOneKey) {
  bool fromMouse = false;
  // PgUp does not repeat, so a 1000 ms hold gives a single key, buttonState stays 0, and the next
  // call returns the key.
  input.Press(1, 12).At(1000).Release(1, 12).Keys("k");
  EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), 0);
  EXPECT_EQ(Mouse().PendingScanCode, scan::PgUp);
  EXPECT_EQ(buttonState, 0);
  EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), 'k');
}

TEST_F(InputRoutinesTest, HeldButtonRepeatsAtTheCursorsCurrentCell) {
  // Held on the page: the repeat lands wherever the cursor now stands.
  bool fromMouse = false;
  // The empty Then splits the press from the move, so the first call acts on row 4 alone.
  input.Press(4, 10).Then([] {}).MoveTo(5, 10).At(1000).Release(5, 10);
  EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), 0);  // Down at the press
  // Row 4 has no link, so the text cursor goes to row 3 and Down is queued. The repeat then acts
  // at row 5, where the mouse now is, while buttonState shows the button still held.
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), 0);
  EXPECT_EQ(Mouse().PendingScanCode, scan::Down);
  EXPECT_EQ(buttonState, 1);
}

TEST_F(InputRoutinesTest, RightBeatsLeftAndKeysBeatClicks) {
  // Both buttons pressed at the cursor's cell in the same pass.
  MouseTrackCursor(16, 35);
  Mouse().MouseRow = 16;
  Mouse().MouseColumn = 35;
  // The left press is queued before the right press, yet the right one wins. The left press is not
  // lost: row 16 of the menu gives '1' on the next call.
  PushMouseReport({MouseReport::Press, 0, 16, 35});
  PushMouseReport({MouseReport::Press, 1, 16, 35});
  EXPECT_EQ(MenuInput(), key::Esc);
  EXPECT_EQ(MenuInput(), '1');

  // A key waiting together with a click: the key first, the click next.
  PushMouseReport({MouseReport::Press, 0, 16, 35});
  PushKey('q');
  EXPECT_EQ(MenuInput(), 'q');
  EXPECT_EQ(MenuInput(), '1');
}

TEST_F(InputRoutinesTest, MotionThresholdAndBorders) {
  struct Case {
    uint8_t threshold;
    int dx, dy;
    int startRow, startCol;
    int row, col;
  };
  // Each case gives the threshold, the motion in mickeys, the start cell and the expected cell. In
  // every case, motion larger than the threshold moves the cursor one cell along that axis,
  // whatever its size: 2 mickeys at threshold 1 and 5 at threshold 0 each move one cell. The
  // cursor never leaves rows 1-25 or columns 1-80.
  const Case cases[] = {
      {0, 1, 0, 11, 40, 11, 41},   {1, 1, 0, 11, 40, 11, 40},   {1, 2, 0, 11, 40, 11, 41},
      {1, -2, 0, 11, 40, 11, 39},  {1, 0, -1, 11, 40, 11, 40},  {1, 0, 2, 11, 40, 12, 40},
      {0, 5, 5, 11, 40, 12, 41},   {0, 9, 0, 11, 80, 11, 80},   {0, -9, 0, 11, 1, 11, 1},
      {0, 0, -9, 1, 40, 1, 40},    {0, 0, 9, 25, 40, 25, 40},   {0, -3, -3, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "threshold " << int(c.threshold) << " motion " << c.dx
                                    << "," << c.dy);
    Mouse().MouseThreshold = c.threshold;
    Mouse().MouseRow = c.startRow;
    Mouse().MouseColumn = c.startCol;
    MouseTrackCursor(c.startRow, c.startCol);
    // The key ends the wait, so HelpInput returns after the motion has been applied.
    input.Mickeys(c.dx, c.dy).Keys("z");
    EXPECT_EQ(HelpInput(), 'z');
    EXPECT_EQ(Mouse().MouseRow, c.row);
    EXPECT_EQ(Mouse().MouseColumn, c.col);
  }
}

TEST_F(InputRoutinesTest, TheCursorIsDrawnWhereItMovesAndTheCellRestored) {
  SetCell(11, 41, 'A', 0x70);
  SetCell(11, 42, 'B', 0x1F);
  DrawMouseCursor();
  // The mouse starts at 11,40 after SetUp, and 4 mickeys at the default threshold move it to
  // 11,41.
  input.Mickeys(4, 0).Keys("a");
  EXPECT_EQ(HelpInput(), 'a');
  EXPECT_EQ(GetCellChar(11, 41), 0xDB);
  EXPECT_EQ(GetCellAttribute(11, 41), 0x00);  // black block on light grey
  // The second move puts the first cell back, both character and attribute, before the cursor is
  // drawn at 11,42.
  input.Mickeys(4, 0).Keys("z");
  EXPECT_EQ(HelpInput(), 'z');
  EXPECT_EQ(GetCellChar(11, 41), 'A');
  EXPECT_EQ(GetCellAttribute(11, 41), 0x70);
  EXPECT_EQ(GetCellChar(11, 42), 0xDB);
  EXPECT_EQ(GetCellAttribute(11, 42), 0x0F);  // white block elsewhere
}

TEST_F(InputRoutinesTest, WithoutTheMouseOnlyKeysCount) {
  Mouse().MouseEnabled = false;
  // With the mouse disabled the click is dropped, and fromMouse is cleared even though it started
  // true.
  input.Click(25, 1).Keys("k");
  bool fromMouse = true;
  EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), 'k');
  EXPECT_FALSE(fromMouse);
}

TEST_F(InputRoutinesTest, StartMouseTurnsTheMouseOffWhenNoneAnswers) {
  buttonState = 1;
  // With no mouse answering, StartMouse turns the mouse off and also clears a held button state
  // left from before.
  input.mouse = false;
  StartMouse(buttonState);
  EXPECT_FALSE(Mouse().MouseEnabled);
  EXPECT_EQ(buttonState, 0);
}

TEST_F(InputRoutinesTest, AnIdleRoutineWaitsInsteadOfPolling) {
  // With nothing scripted the routine must block (the script runs out at
  // once) rather than spin through passes of virtual time.
  const int before = input.presents;
  EXPECT_THROW(MenuInput(), ScriptExhausted);
  // presents counts passes of the routine's wait. Two at most, with the virtual clock still at 0,
  // shows that the routine blocked instead of stepping time forward.
  EXPECT_LE(input.presents - before, 2);
  EXPECT_EQ(input.Now(), 0);
}

// A press released within the 200 ms of the repeat rule is one click: the
// release that arrives during the wait is counted, not left for later.
TEST_F(InputRoutinesTest, AShortClickActsOnce) {
  const struct {
    const char* where;
    int row, col;
    uint8_t scan;
  } cases[] = {{"a page row", 4, 10, scan::Down}, {"the Down label", 1, 31, scan::Down},
               {"Ctrl-PgUp", 2, 50, scan::CtrlPgUp}};
  for (const auto& c : cases) {
    // Every release time is under 200 ms, so the repeat never fires and the release is taken
    // during the wait.
    for (int releaseAfter : {60, 100, 150, 199}) {
      SCOPED_TRACE(testing::Message() << c.where << ", released after " << releaseAfter);
      bool fromMouse = false;
      buttonState = 0;
      // Virtual time carries over between cases, so each script is placed relative to the current
      // time.
      const int64_t t = input.Now();
      input.At(t).Press(c.row, c.col).At(t + releaseAfter).Release(c.row, c.col);
      input.At(t + 1000).Keys("k");
      EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), 0);
      EXPECT_EQ(Mouse().PendingScanCode, c.scan);
      // The key scripted at 1000 ms comes next, with no second click from the release.
      EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), 'k');
      EXPECT_FALSE(fromMouse);
      EXPECT_EQ(buttonState, 0);
    }
  }
}

TEST_F(InputRoutinesTest, AButtonHeld700msRepeatsFourTimes) {
  bool fromMouse = false;
  input.Press(1, 31).At(700).Release(1, 31).At(2000).Keys("k");
  int downs = 0;
  uint8_t k;
  // Calls continue while they return 0 (an extended key); the first nonzero result is the scripted
  // 'k'.
  while ((k = LinkScreenInput(fromMouse, 1, buttonState)) == 0) {
    EXPECT_EQ(Mouse().PendingScanCode, scan::Down);
    ++downs;
  }
  // At the press, 200, 400 and 600 ms; released before the look at 800.
  EXPECT_EQ(downs, 4);
  EXPECT_EQ(k, 'k');
}

// What a terminal sends in one read, through the decoder into the driver:
// a link's press and release with the press on PgDn, then PgDn's release.
// Each click acts once, in order, and the mouse goes on working.
TEST_F(InputRoutinesTest, AReleaseSharingAReadWithTheNextPressLosesNeither) {
  // Row 5 is screenPage[2]; the link covers columns 5-8.
  screenPage[2].Slot(1).SetTarget(23);  // row 5, columns 5-8
  screenPage[2].Slot(1).startColumn = 5;
  screenPage[2].Slot(1).linkLength = 4;
  KeyDecoder decoder;
  // Every byte must decode as a mouse report, leaving no keys. The reports are queued to the
  // driver in the order they arrived.
  auto terminalSends = [&](const std::string& bytes) {
    std::vector<int> codes(bytes.begin(), bytes.end());
    std::vector<MouseReport> reports;
    EXPECT_TRUE(decoder.Decode(codes, &reports).empty());
    for (const MouseReport& r : reports) PushMouseReport(r);
  };
  bool fromMouse = false;
  // In the xterm SGR form ESC [ < button ; column ; row, a trailing M is a press and m a release.
  // This read holds the link click at column 6, row 5, and the press on PgDn at column 20, row 1.
  terminalSends("\033[<0;6;5M\033[<0;6;5m\033[<0;20;1M");
  // PgDn's release arrives 60 ms later, inside the repeat window, so PgDn acts once. The PgUp
  // click at column 13 follows at 300 ms.
  input.At(60).Then([&] { terminalSends("\033[<0;20;1m"); });
  input.At(300).Then([&] { terminalSends("\033[<0;13;1M\033[<0;13;1m"); });
  input.At(1000).Keys("k");
  EXPECT_EQ(LinkScreenInput(fromMouse, 1, buttonState), key::Enter);
  EXPECT_EQ(Page().selected.slot, 1);
  EXPECT_EQ(LinkScreenInput(fromMouse, 23, buttonState), 0);
  EXPECT_EQ(Mouse().PendingScanCode, scan::PgDn);
  EXPECT_EQ(LinkScreenInput(fromMouse, 45, buttonState), 0);
  EXPECT_EQ(Mouse().PendingScanCode, scan::PgUp);
  EXPECT_EQ(LinkScreenInput(fromMouse, 23, buttonState), 'k');
  EXPECT_EQ(buttonState, 0);
}

// Notches arrive in bursts; each becomes one key of the routine, none lost
// and none doubled, in the order turned; where the wheel means nothing it
// is dropped and the next key comes through.
TEST_F(InputRoutinesTest, EachWheelNotchIsOneKeyOfItsRoutine) {
  auto notches = [&](std::initializer_list<int> steps) {
    // A positive step is a wheel report with button 1 and a negative step one with button 0, all
    // at 11,40. Each report is scripted on its own.
    for (int step : steps) input.Mouse({MouseReport::Wheel, step > 0 ? 1 : 0, 11, 40});
  };
  const struct {
    const char* routine;
    Expect down, up;
  } cases[] = {
      {"link", {scan::WheelDown, true}, {scan::WheelUp, true}},
      {"reader", {scan::WheelDown, true}, {scan::WheelUp, true}},
      {"editor", {scan::WheelDown, true}, {scan::WheelUp, true}},
      {"menu", {scan::Down, true}, {scan::Up, true}},
      {"filelist", {scan::Down, true}, {scan::Up, true}},
      {"help", {'n', false}, {'l', false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    auto routine = RoutineNamed(c.routine, buttonState);
    // Three notches one way and then one back; each must come out as its own key, in that order.
    notches({+1, +1, +1, -1});
    input.Keys("k");
    for (int i = 0; i < 3; ++i) {
      const Expect e = Read(routine);
      EXPECT_EQ(e.code, c.down.code);
      EXPECT_EQ(e.ext, c.down.ext);
      // A result that is not extended, such as the help routine's letters, must be marked as
      // coming from the mouse.
      EXPECT_TRUE(Mouse().KeyFromMouse || c.down.ext);
    }
    const Expect e = Read(routine);
    EXPECT_EQ(e.code, c.up.code);
    EXPECT_EQ(e.ext, c.up.ext);
    EXPECT_EQ(Read(routine).code, 'k');
  }
  // These routines ignore the wheel, so all three notches are dropped and the key arrives first.
  for (const char* name : {"message", "question", "prompt"}) {
    SCOPED_TRACE(name);
    notches({+1, -1, +1});
    input.Keys("k");
    EXPECT_EQ(Read(RoutineNamed(name, buttonState)).code, 'k');
  }
}

TEST_F(InputRoutinesTest, TheMouseCursorShowsOnlyFromTheFirstReportOn) {
  // The driver is reset and the cursor marked hidden, as before any mouse report has come in.
  ResetMouseDriver();
  Mouse().CursorShown = false;
  SetCell(11, 40, 'M', 0x70);
  DrawMouseCursor();
  EXPECT_EQ(GetCellChar(11, 40), 'M') << "drawn before the mouse was touched";
  EraseMouseCursor();
  EXPECT_EQ(GetCellChar(11, 40), 'M');
  input.Keys("a");
  EXPECT_EQ(HelpInput(), 'a');
  EXPECT_EQ(GetCellChar(11, 40), 'M');
  // A press on the cell where the cursor stands, without any motion.
  input.Click(11, 40).Keys("z");
  EXPECT_EQ(MessageInput(), key::Enter);
  EXPECT_EQ(GetCellChar(11, 40), 0xDB);
  EraseMouseCursor();
  EXPECT_EQ(GetCellChar(11, 40), 'M');
  EXPECT_EQ(GetCellAttribute(11, 40), 0x70);
}

}  // namespace
