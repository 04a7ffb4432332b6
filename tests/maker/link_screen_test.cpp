// The link screen driven through RunLinkScreen with a key script: paging,
// cursor movement and scrolling, Tab order, making, closing and deleting
// links (checked in the file byte for byte), following links and going
// back, clicks, and documents a maker would never write.
#include <functional>
#include <string>
#include <vector>

#include "../document/page_test_documents.h"
#include "document/page_cache.h"
#include "document/page_state.h"
#include "reading/follow.h"
#include "reading/reading_screen.h"
#include "platform/console.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "support/golden.h"
#include "support/test_support.h"
#include "ui/screen.h"
#include "maker/link_screen.h"

namespace {

using testdoc::Line;
using testdoc::SetLink;

class LinkScreenTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    TakeScreenSaveBuffer();  // the heap was reset: a block of this test's own
  }
  // Writes the document and opens it through the file menu's Link File
  // command when the link screen sets up.
  void Open(const std::vector<LineRecord>& doc, const std::string& name = "doc.qdv") {
    dir.Write(name, testdoc::Bytes(doc));
    input.Keys("2").Keys(name).Key(key::Enter);
  }
  // Runs the link screen over the script so far, then F8.
  void Run() {
    input.Ext(scan::F8);
    RunLinkScreen(state);
  }
  // Key script chaining with repeat counts.
  struct Script {
    HeadlessInput& in;
    Script& Ext(uint8_t scan, int times = 1) {
      for (int i = 0; i < times; ++i) in.Ext(scan);
      return *this;
    }
    Script& Keys(const char* text) {
      in.Keys(text);
      return *this;
    }
    Script& Key(uint8_t code) {
      in.Key(code);
      return *this;
    }
  };
  Script Ext(uint8_t scan, int times = 1) { return Script{input}.Ext(scan, times); }
  void Check(std::function<void()> fn) { input.Then(std::move(fn)); }
  std::string File() const { return dir.Read("doc.qdv"); }
  std::string MessageText() const { return RowText(11, 27, 54); }

  TempDir dir;
  MakerState state;
};

std::string Trim(std::string s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// Text of a page row after the lead cell.
std::string Shown(int row) { return Trim(RowText(row, 2, 80)); }

TEST_F(LinkScreenTest, PagingKeys) {
  struct Case {
    const char* what;
    int records;
    std::vector<uint8_t> keys;
    int32_t top;
    int lines;
  } cases[] = {
      {"PgDn past the last record does nothing", 22, {scan::PgDn}, 1, 22},
      {"PgDn onto the last record shows one line", 23, {scan::PgDn}, 23, 1},
      {"PgUp on the first page does nothing", 40, {scan::PgUp}, 1, 22},
      {"PgUp from record 10 shows record 1", 31, {scan::CtrlPgDn, scan::PgUp}, 1, 22},
      {"Ctrl-PgDn on 10 records", 10, {scan::CtrlPgDn}, 1, 10},
      {"Ctrl-PgDn on 100 records", 100, {scan::CtrlPgDn}, 79, 22},
      {"Ctrl-PgUp from the bottom", 100, {scan::CtrlPgDn, scan::CtrlPgUp}, 1, 22},
      {"PgDn twice", 100, {scan::PgDn, scan::PgDn}, 45, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPlatformForTest(input);
    Page() = PageState{};
    state = MakerState{};
    Open(testdoc::Numbered(c.records));
    for (uint8_t k : c.keys) input.Ext(k);
    Run();
    EXPECT_EQ(state.topRecord, c.top);
    EXPECT_EQ(Page().linesOnPage, c.lines);
    EXPECT_EQ(Shown(3), "line " + std::to_string(c.top));
    EXPECT_EQ(Shown(c.lines + 2), "line " + std::to_string(c.top + c.lines - 1));
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 3);
  }
}

TEST_F(LinkScreenTest, DownScrollsOneLineUntilTheLastRecordIsOnRowTwentyFour) {
  Open(testdoc::Numbered(30));
  Ext(scan::Right, 4);
  Ext(scan::Down, 40);
  Run();
  EXPECT_EQ(state.topRecord, 9);
  EXPECT_EQ(Shown(3), "line 9");
  EXPECT_EQ(Shown(24), "line 30");
  EXPECT_EQ(WhereY(), 24);
  EXPECT_EQ(WhereX(), 5);
  for (int i = 1; i <= 22; ++i)
    EXPECT_EQ(std::string(Page().ScreenPage[i - 1].Text().substr(1)), "line " + std::to_string(8 + i));
}

// Scrolling line by line through three windows reaches the last record,
// with the screen and the ScreenPage in step at every line.
TEST_F(LinkScreenTest, ScrollingCrossesWindowsToTheEnd) {
  Open(testdoc::Numbered(700));
  Ext(scan::Down, 21);
  int32_t mismatches = 0;
  for (int k = 0; k < 700; ++k) {
    input.Ext(scan::Down);
    Check([&] {
      const std::string want = "line " + std::to_string(state.topRecord + 21);
      if (Shown(24) != want ||
          std::string(Page().ScreenPage[21].Text().substr(1)) != want)
        ++mismatches;
    });
  }
  const int64_t loadsBefore = CacheStats().loads;
  Run();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(state.topRecord, 679);
  EXPECT_EQ(Shown(24), "line 700");
  EXPECT_LE(CacheStats().loads - loadsBefore, 4);
}

TEST_F(LinkScreenTest, CursorEdges) {
  {
    SCOPED_TRACE("short page");
    Open(testdoc::Numbered(5));
    Ext(scan::End);
    Check([] { EXPECT_EQ(WhereY(), 7); EXPECT_EQ(WhereX(), 1); });
    Ext(scan::Down);
    Check([] { EXPECT_EQ(WhereY(), 7); });
    Ext(scan::Left);  // column 80 of row 6
    Ext(scan::Down);
    Check([] { EXPECT_EQ(WhereY(), 7); EXPECT_EQ(WhereX(), 80); });
    Ext(scan::Right);
    Check([] { EXPECT_EQ(WhereY(), 7); EXPECT_EQ(WhereX(), 80); });
    Ext(scan::Home).Ext(scan::Left);
    Check([] { EXPECT_EQ(WhereY(), 3); EXPECT_EQ(WhereX(), 80); });
    Ext(scan::Up);
    Check([] { EXPECT_EQ(WhereY(), 3); });
    Run();
    EXPECT_EQ(state.topRecord, 1);
  }
  {
    SCOPED_TRACE("full pages");
    ResetPlatformForTest(input);
    state = MakerState{};
    std::vector<LineRecord> doc = testdoc::Numbered(60);
    SetLink(doc[22], 1, 1, 30, 3);  // record 23
    SetLink(doc[23], 1, 1, 2, 3);   // record 24
    Open(doc);
    Ext(scan::End);
    for (int i = 0; i < 80; ++i) input.Ext(scan::Right);  // col 80 of row 24, then scroll
    Check([&] {
      EXPECT_EQ(state.topRecord, 2);
      EXPECT_EQ(WhereY(), 24);
      EXPECT_EQ(WhereX(), 80);
      EXPECT_EQ(Shown(24), "line 23");
      EXPECT_EQ(Page().selected.row, 22);  // record 23, the first with a link
    });
    Ext(scan::PgDn).Ext(scan::Up);
    Check([&] {
      EXPECT_EQ(state.topRecord, 23);
      EXPECT_EQ(Shown(3), "line 23");
      EXPECT_EQ(Page().selected.row, 1);
      EXPECT_EQ(RowAttrs(3, 30, 32), std::vector<uint8_t>(3, SelectedLinkAttribute));
      EXPECT_EQ(RowAttrs(4, 2, 4), std::vector<uint8_t>(3, LinkAttribute));
    });
    Run();
  }
}

TEST_F(LinkScreenTest, TabAndShiftTabGoRoundInReadingOrder) {
  std::vector<LineRecord> doc = testdoc::Numbered(6);
  SetLink(doc[0], 1, 2, 40, 3);
  SetLink(doc[0], 2, 3, 10, 3);
  SetLink(doc[2], 1, 4, 1, 3);
  Open(doc);
  std::vector<std::pair<int, int>> seen;  // row, start column
  auto note = [&] {
    const SelectedLink s = Page().selected;
    seen.push_back({s.row, Page().ScreenPage[s.row - 1].Slot(s.slot).startColumn});
    int selectedCells = 0;
    for (int r = 3; r <= 8; ++r)
      for (uint8_t a : RowAttrs(r)) selectedCells += a == SelectedLinkAttribute;
    EXPECT_EQ(selectedCells, 3);
  };
  Check(note);
  for (int i = 0; i < 3; ++i) {
    input.Key(key::Tab);
    Check(note);
  }
  Ext(scan::ShiftTab);
  Check(note);
  Ext(scan::ShiftTab);
  Check(note);
  Run();
  const std::vector<std::pair<int, int>> want = {{1, 10}, {1, 40}, {3, 1}, {1, 10}, {3, 1}, {1, 40}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(state.linkState, Idle);
}

TEST_F(LinkScreenTest, TabWithOneLinkOrNone) {
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  SetLink(doc[4], 2, 9, 5, 4);
  Open(doc);
  std::vector<uint8_t> before;
  Check([&] { before = PageBytes(); });
  input.Key(key::Tab);
  Ext(scan::ShiftTab);
  Check([&] {
    EXPECT_EQ(PageBytes(), before);
    EXPECT_EQ(Page().selected.row, 5);
  });
  Ext(scan::PgDn);
  Check([&] { before = PageBytes(); });
  input.Key(key::Tab);
  Check([&] {
    EXPECT_EQ(PageBytes(), before);
    EXPECT_EQ(Page().selected.pageTop, 0);
  });
  Run();
}

// Ctrl-Right three times on line 3, F5, three pages on, F10: the link is in
// the file and the author is back on its page with the link selected.
TEST_F(LinkScreenTest, LinkClosedThreePagesLater) {
  std::vector<LineRecord> doc = testdoc::Numbered(100);
  Open(doc);
  const std::string before = File();
  Ext(scan::Down, 2);
  Ext(scan::Right, 4);
  Ext(scan::CtrlRight, 3);
  Check([&] {
    EXPECT_EQ(state.linkState, Marked);
    EXPECT_EQ(RowAttrs(5, 5, 8), std::vector<uint8_t>(4, MarkAttribute));
    EXPECT_EQ(WhereX(), 8);
  });
  Ext(scan::F5);
  Check([&] {
    EXPECT_EQ(state.linkState, Pending);
    EXPECT_EQ(RowText(2, 1, 14), " Link Pending ");
  });
  Ext(scan::PgDn, 3);
  Check([&] {
    EXPECT_EQ(state.topRecord, 67);
    EXPECT_EQ(File(), before);
  });
  Ext(scan::F10);
  Run();
  LineRecord want = doc[2];
  SetLink(want, 1, 67, 5, 4);
  std::string expected = before;
  expected.replace(200, 100, testdoc::RecordBytes(want));
  EXPECT_EQ(File(), expected);
  EXPECT_EQ(state.linkState, Idle);
  EXPECT_EQ(state.topRecord, 1);
  EXPECT_EQ(Page().selected.row, 3);
  EXPECT_EQ(Page().selected.slot, 1);
  EXPECT_EQ(RowAttrs(5, 5, 8), std::vector<uint8_t>(4, SelectedLinkAttribute));
  EXPECT_EQ(RowText(2, 1, 20), std::string(20, char(0xC4)));
  EXPECT_EQ(WhereY(), 3);
}

// The whole screen kept as a golden: frame rows, a page with links, a
// program button and a page-break line, the first link selected, and a
// link pending with its marked words.
TEST_F(LinkScreenTest, ScreenWithLinksAndAPendingLink) {
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  doc[1] = testdoc::Line("See chapter two or run the listing");
  SetLink(doc[1], 1, 23, 6, 11);      // "chapter two"
  SetLink(doc[1], 2, kProgramTarget, 29, 7);  // "listing"
  doc[4] = testdoc::PageBreak();
  Open(doc);
  Check([] { EXPECT_GOLDEN_SCREEN("link_screen"); });
  Ext(scan::Down, 5);
  Ext(scan::CtrlRight, 3);
  Ext(scan::F5);
  Check([] { EXPECT_GOLDEN_SCREEN("link_screen_pending"); });
  Run();
}

TEST_F(LinkScreenTest, LinkToItsOwnPageAndFreedSlotFirst) {
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  SetLink(doc[0], 2, 5, 2, 3);
  SetLink(doc[0], 3, 6, 10, 3);
  doc[0].Slot(1).startColumn = 50;  // a deleted link leaves its bytes
  doc[0].Slot(1).linkLength = 2;
  Open(doc);
  Ext(scan::Right, 39);  // column 40
  Ext(scan::CtrlRight, 2).Ext(scan::F5).Ext(scan::F10);
  Run();
  LineRecord want = doc[0];
  SetLink(want, 1, 1, 40, 3);
  EXPECT_EQ(File().substr(0, 100), testdoc::RecordBytes(want));
  EXPECT_EQ(File().substr(100), testdoc::Bytes(doc).substr(100));
}

TEST_F(LinkScreenTest, MarkingRefusalsAndEdges) {
  struct Case {
    const char* what;
    int column;       // cursor column on row 3 before Ctrl-Right
    int presses;
    const char* message;  // nullptr: no refusal
    LinkState after;
    int markedFrom, markedTo;
  } cases[] = {
      {"column 79 marks 79 and 80 only", 79, 3, nullptr, Marked, 79, 80},
      {"column 80 does nothing", 80, 1, nullptr, Idle, 0, 0},
      {"a link in the next cell", 19, 1, "Cannot overlap another link", Idle, 0, 0},
      {"starting on a link", 20, 1, "Cannot overlap another link", Idle, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPlatformForTest(input);
    state = MakerState{};
    std::vector<LineRecord> doc = testdoc::Numbered(30);
    SetLink(doc[0], 1, 5, 20, 4);
    Open(doc);
    Ext(scan::Right, c.column - 1);
    for (int i = 0; i < c.presses; ++i) {
      input.Ext(scan::CtrlRight);
      if (c.message) {
        Check([&] { EXPECT_EQ(Trim(MessageText()), c.message); });
        input.Key(key::Enter);
      }
    }
    Check([&] {
      EXPECT_EQ(state.linkState, c.after);
      for (int col = 1; col <= 80; ++col) {
        const bool marked = col >= c.markedFrom && col <= c.markedTo;
        EXPECT_EQ(GetCellAttribute(3, col) == MarkAttribute, marked) << col;
      }
    });
    Run();
  }
}

TEST_F(LinkScreenTest, CommandsThatRefuse) {
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  SetLink(doc[1], 1, 5, 2, 2);
  SetLink(doc[1], 2, 5, 6, 2);
  SetLink(doc[1], 3, 5, 10, 2);
  Open(doc);
  const std::string before = File();
  struct Step {
    uint8_t scan;
    const char* message;
  } steps[] = {{scan::F5, "No link highlighted"},
               {scan::F4, "No link highlighted"},
               {scan::F10, "No link pending"}};
  for (const Step& s : steps) {
    input.Ext(s.scan);
    Check([&] { EXPECT_EQ(Trim(MessageText()), s.message); });
    input.Key(key::Enter);
  }
  Ext(scan::Down).Ext(scan::Right, 20).Ext(scan::CtrlRight);
  Check([&] { EXPECT_EQ(Trim(MessageText()), "3 Links this line already"); });
  input.Key(key::Enter);
  Check([&] { EXPECT_EQ(state.linkState, Idle); });
  // Marked: F10 still has nothing pending.
  Ext(scan::Up).Ext(scan::CtrlRight).Ext(scan::F10);
  Check([&] { EXPECT_EQ(Trim(MessageText()), "No link pending"); });
  input.Key(key::Enter);
  Check([&] { EXPECT_EQ(state.linkState, Marked); });
  // An arrow key cancels the marking and puts the screen back.
  Ext(scan::Left);
  Check([&] {
    EXPECT_EQ(state.linkState, Idle);
    for (uint8_t a : RowAttrs(3)) EXPECT_NE(a, MarkAttribute);
  });
  Run();
  EXPECT_EQ(File(), before);
}

// Tab and F3 work while text is marked; cancelling the marking afterwards
// takes the marks away and nothing else: the screen goes on showing the
// link that Enter follows as selected, and no longer shows a deleted link.
TEST_F(LinkScreenTest, CancellingAMarkingKeepsTheSelectionAndDeletionsMadeMeanwhile) {
  std::vector<LineRecord> doc = testdoc::Numbered(60);
  SetLink(doc[0], 1, 23, 2, 4);  // row 3, selected first
  SetLink(doc[1], 1, 45, 2, 4);  // row 4
  Open(doc);
  Ext(scan::Down, 4).Ext(scan::CtrlRight, 2);  // marks on row 7
  input.Key(key::Tab);                         // selects row 4's link
  Ext(scan::Up);                               // cancels the marking
  Check([&] {
    EXPECT_EQ(state.linkState, Idle);
    EXPECT_EQ(RowAttrs(7, 1, 2), std::vector<uint8_t>(2, TextAttribute()));
    EXPECT_EQ(Page().selected.row, 2);
    EXPECT_EQ(RowAttrs(3, 2, 5), std::vector<uint8_t>(4, LinkAttribute));
    EXPECT_EQ(RowAttrs(4, 2, 5), std::vector<uint8_t>(4, SelectedLinkAttribute));
  });
  input.Key(key::Enter);  // follows the link shown selected
  Check([&] { EXPECT_EQ(state.topRecord, 45); });
  input.Key(key::Esc);
  // F3 while marked deletes row 3's link; after the cancel its cells are
  // plain text, and marking may start on them.
  Ext(scan::ShiftTab).Ext(scan::Down, 2).Ext(scan::CtrlRight, 2);
  Ext(scan::F3).Keys("y");
  Ext(scan::Home);
  Check([&] {
    EXPECT_EQ(state.linkState, Idle);
    EXPECT_EQ(RowAttrs(3, 2, 5), std::vector<uint8_t>(4, TextAttribute()));
    EXPECT_EQ(RowAttrs(4, 2, 5), std::vector<uint8_t>(4, SelectedLinkAttribute));
    EXPECT_EQ(Page().selected.row, 2);
  });
  Ext(scan::Right).Ext(scan::CtrlRight);
  Check([&] {
    EXPECT_EQ(state.linkState, Marked);
    EXPECT_EQ(RowAttrs(3, 2, 3), std::vector<uint8_t>(2, MarkAttribute));
  });
  Run();
}

TEST_F(LinkScreenTest, DeleteLinkClearsTheTargetOnly) {
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  SetLink(doc[3], 2, 9, 4, 3);
  Open(doc);
  Ext(scan::F3).Keys("n");
  Check([&] { EXPECT_EQ(File(), testdoc::Bytes(doc)); });
  Ext(scan::Right, 6);
  Ext(scan::F3).Keys("y");
  Run();
  LineRecord want = doc[3];
  want.Slot(2).SetTarget(0);
  std::vector<LineRecord> after = doc;
  after[3] = want;
  EXPECT_EQ(File(), testdoc::Bytes(after));
  EXPECT_EQ(Page().selected.pageTop, 0);
  EXPECT_EQ(RowAttrs(6, 4, 6), std::vector<uint8_t>(3, TextAttribute()));
  EXPECT_EQ(WhereX(), 7);  // the cursor is put back
}

TEST_F(LinkScreenTest, ProgramButton) {
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  doc[4] = Line("run editor now");
  SetLink(doc[6], 1, 20, 2, 3);
  Open(doc);
  Ext(scan::Down, 4).Ext(scan::Right, 5).Ext(scan::CtrlRight, 5);
  Ext(scan::F4).Keys("n");
  Check([&] { EXPECT_EQ(state.linkState, Marked); });
  Ext(scan::F4).Keys("y");
  Check([&] {
    EXPECT_EQ(state.linkState, Idle);
    EXPECT_EQ(RowAttrs(7, 6, 11), std::vector<uint8_t>(6, SelectedProgramLinkAttribute));
    EXPECT_EQ(Page().selected.row, 5);
  });
  input.Key(key::Enter);
  RunLinkScreen(state);  // returns on Enter over the program button
  EXPECT_TRUE(state.executeRequested);
  EXPECT_EQ(History().count, 0);
  LineRecord want = doc[4];
  SetLink(want, 1, kProgramTarget, 6, 6);
  EXPECT_EQ(File().substr(400, 100), testdoc::RecordBytes(want));
  // Back from the run: no set-up, same page; Tab then shows the plain
  // program colour.
  input.Key(key::Tab);
  Run();
  EXPECT_FALSE(state.executeRequested);
  EXPECT_EQ(RowAttrs(7, 6, 11), std::vector<uint8_t>(6, ProgramLinkAttribute));
}

// Blank cells past a line's text make no program button: it would run
// nothing. The marking stays, and nothing is written.
TEST_F(LinkScreenTest, BlankMarkedTextMakesNoProgramButton) {
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  doc[4] = Line("run");
  Open(doc);
  const std::string before = File();
  Ext(scan::Down, 4).Ext(scan::Right, 10).Ext(scan::CtrlRight, 4);
  input.Ext(scan::F4);
  Check([&] { EXPECT_EQ(Trim(MessageText()), "No program to run"); });
  input.Key(key::Enter);
  Check([&] { EXPECT_EQ(state.linkState, Marked); });
  EXPECT_EQ(File(), before);
}

TEST_F(LinkScreenTest, EnterOnAProgramButtonEndsAMarking) {
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  SetLink(doc[0], 1, kProgramTarget, 2, 4);
  Open(doc);
  std::vector<uint8_t> before;
  Ext(scan::Down, 3);
  Check([&] { before = PageBytes(); });
  Ext(scan::CtrlRight, 2);
  input.Key(key::Enter);
  RunLinkScreen(state);
  EXPECT_TRUE(state.executeRequested);
  EXPECT_EQ(state.linkState, Idle);
  EXPECT_EQ(PageBytes(), before);
}

// The mouse cursor resting on cells that F3 and F4 recolour: once it moves
// away the cells show their new colours, not the ones it covered.
TEST_F(LinkScreenTest, RecolouringUnderTheMouseCursorKeepsTheNewColours) {
  Mouse().MouseEnabled = true;
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  doc[4] = Line("run editor now");
  SetLink(doc[0], 1, 5, 2, 4);   // record 1, selected first
  SetLink(doc[1], 1, 6, 10, 3);  // record 2, selected after F3
  Open(doc);
  int64_t clock = 0;
  auto moveTo = [&](int row, int col) {
    input.MoveTo(row, col);
    clock += 1000;
    input.At(clock).Then([=] {
      EXPECT_EQ(Mouse().MouseRow, row);
      EXPECT_EQ(Mouse().MouseColumn, col);
    });
  };
  moveTo(4, 11);
  Ext(scan::F3).Keys("y");
  moveTo(15, 40);
  Check([] {
    EXPECT_EQ(Page().selected.row, 2);
    EXPECT_EQ(RowAttrs(4, 10, 12), std::vector<uint8_t>(3, SelectedLinkAttribute));
  });
  // F3 again leaves the page without links; then a program button made
  // under the mouse cursor.
  Ext(scan::F3).Keys("y");
  moveTo(7, 8);
  Ext(scan::Down, 4).Ext(scan::Right, 5).Ext(scan::CtrlRight, 5);
  Ext(scan::F4).Keys("y");
  moveTo(15, 40);
  Check([] {
    EXPECT_EQ(Page().selected.row, 5);
    EXPECT_EQ(RowAttrs(7, 6, 11), std::vector<uint8_t>(6, SelectedProgramLinkAttribute));
  });
  Run();
}

class FollowTest : public LinkScreenTest {
 protected:
  // Record 1 carries a link on "Chapter Two" to record 23.
  std::vector<LineRecord> Doc() {
    std::vector<LineRecord> doc = testdoc::Numbered(60);
    doc[0] = Line("See Chapter Two");
    SetLink(doc[0], 1, 23, 6, 11);
    return doc;
  }
};

TEST_F(FollowTest, LandingTextOnTheFirstMatchingLineOnly) {
  std::vector<LineRecord> doc = Doc();
  doc[24] = Line("see chapter two below, chapter two");  // record 25, page row 3
  doc[26] = Line("CHAPTER TWO again");
  SetLink(doc[24], 1, 1, 30, 3);  // a link inside the second occurrence
  Open(doc);
  input.Key(key::Enter);
  Run();
  EXPECT_EQ(state.topRecord, 23);
  EXPECT_EQ(History().count, 1);
  std::vector<uint8_t> row = RowAttrs(5);
  for (int c = 1; c <= 80; ++c) {
    const bool found = c >= 6 && c <= 16;
    EXPECT_EQ(row[c - 1] == FoundAttribute(), found) << c;
  }
  for (uint8_t a : RowAttrs(7)) EXPECT_NE(a, FoundAttribute());
  EXPECT_EQ(Page().selected.row, 3);  // ShowPage's first link
}

TEST_F(FollowTest, FoundColourFollowsTheBackgroundAndMissingWordsMarkNothing) {
  Colours().BackgroundColour = 1;
  std::vector<LineRecord> doc = Doc();
  doc[22] = Line("chapter two");  // record 23
  Open(doc);
  input.Key(key::Enter);
  Check([] { EXPECT_EQ(RowAttrs(3, 2, 12), std::vector<uint8_t>(11, 0x19)); });
  input.Key(key::Esc);
  Check([&] {
    EXPECT_EQ(state.topRecord, 1);
    EXPECT_EQ(RowAttrs(3, 6, 16), std::vector<uint8_t>(11, SelectedLinkAttribute));
  });
  input.Key(key::Esc);  // empty history: nothing
  Check([&] { EXPECT_EQ(state.topRecord, 1); });
  Run();
  ResetPlatformForTest(input);
  state = MakerState{};
  Open(Doc());
  input.Key(key::Enter);
  Run();
  for (int r = 3; r <= 24; ++r)
    for (uint8_t a : RowAttrs(r)) EXPECT_NE(a, 0x19);
}

TEST_F(FollowTest, ThousandFollowedLinksAndBack) {
  std::vector<LineRecord> doc = Doc();
  doc[22] = Line("Back to one");
  SetLink(doc[22], 1, 1, 2, 4);
  Open(doc);
  for (int i = 0; i < 1001; ++i) input.Key(key::Enter);
  Check([&] {
    EXPECT_EQ(History().count, 1000);
    EXPECT_EQ(state.topRecord, 23);
  });
  // The 1001st step is not recorded: the first Escape goes to the page the
  // 1000th step left, which is the page reached again.
  std::vector<int32_t> tops;
  for (int i = 0; i < 1000; ++i) {
    input.Key(key::Esc);
    Check([&] { tops.push_back(state.topRecord); });
  }
  input.Key(key::Esc);
  Run();
  ASSERT_EQ(tops.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(tops[i], i % 2 == 0 ? 23 : 1) << i;
  EXPECT_EQ(History().count, 0);
  EXPECT_EQ(state.topRecord, 1);
  EXPECT_EQ(Page().selected.row, 1);
}

TEST_F(FollowTest, PendingLinkSurvivesFollowingAndClosesOnThePageReached) {
  std::vector<LineRecord> doc = Doc();
  Open(doc);
  Ext(scan::Down, 2).Ext(scan::CtrlRight, 2).Ext(scan::F5);
  input.Key(key::Enter);
  Check([&] {
    EXPECT_EQ(state.linkState, Pending);
    EXPECT_EQ(state.topRecord, 23);
  });
  Ext(scan::F10);
  Run();
  LineRecord want = doc[2];
  SetLink(want, 1, 23, 1, 3);
  EXPECT_EQ(File().substr(200, 100), testdoc::RecordBytes(want));
  EXPECT_EQ(state.topRecord, 1);
}

TEST_F(FollowTest, TargetsPastTheEndAreNotFollowed) {
  for (int32_t target : {61, 5000, INT32_MAX}) {
    SCOPED_TRACE(target);
    ResetPlatformForTest(input);
    state = MakerState{};
    std::vector<LineRecord> doc = Doc();
    doc[0].Slot(1).SetTarget(target);
    Open(doc);
    std::vector<uint8_t> before;
    Check([&] { before = PageBytes(); });
    input.Key(key::Enter);
    Check([&] {
      EXPECT_EQ(PageBytes(), before);
      EXPECT_EQ(state.topRecord, 1);
      EXPECT_EQ(History().count, 0);
    });
    Ext(scan::PgDn);
    Check([&] { EXPECT_EQ(state.topRecord, 23); });
    Run();
    EXPECT_EQ(File(), testdoc::Bytes(doc));
  }
}

// A click on a link whose target is past the end selects it without
// following it: the screen shows that link selected, the one F3 deletes.
TEST_F(FollowTest, ClickedLinkThatIsNotFollowedIsDrawnSelected) {
  Mouse().MouseEnabled = true;
  std::vector<LineRecord> doc = Doc();
  doc[4] = Line("nowhere at all");
  SetLink(doc[4], 1, 900, 2, 7);  // record 5, row 7
  Open(doc);
  input.Click(7, 4);
  input.At(1000).Then([&] {
    EXPECT_EQ(state.topRecord, 1);
    EXPECT_EQ(History().count, 0);
    EXPECT_EQ(Page().selected.row, 5);
    EXPECT_EQ(RowAttrs(3, 6, 16), std::vector<uint8_t>(11, LinkAttribute));
  });
  input.MoveTo(20, 40);
  input.At(2000).Then([&] {
    EXPECT_EQ(RowAttrs(7, 2, 8), std::vector<uint8_t>(7, SelectedLinkAttribute));
  });
  Ext(scan::F3).Keys("y");
  Run();
  std::vector<LineRecord> after = doc;
  after[4].Slot(1).SetTarget(0);
  EXPECT_EQ(File(), testdoc::Bytes(after));
}

// A target below 1 that is not the program mark, which a maker never
// writes: ShowPage raises it to record 1, so the link leads to the first
// page and Escape comes back.
TEST_F(FollowTest, TargetsBelowOneLeadToTheFirstPage) {
  for (int32_t target : {-2, INT32_MIN}) {
    SCOPED_TRACE(target);
    ResetPlatformForTest(input);
    state = MakerState{};
    std::vector<LineRecord> doc = testdoc::Numbered(60);
    doc[22] = Line("line one");  // record 23, first row of the second page
    SetLink(doc[22], 1, target, 7, 3);
    Open(doc);
    Ext(scan::PgDn);
    input.Key(key::Enter);
    Check([&] {
      EXPECT_EQ(state.topRecord, 1);
      EXPECT_EQ(History().count, 1);
      EXPECT_EQ(Shown(3), "line 1");
      // The link's word "one" does not occur on the first page.
      for (int r = 3; r <= 24; ++r)
        for (uint8_t a : RowAttrs(r)) EXPECT_NE(a, FoundAttribute());
    });
    input.Key(key::Esc);
    Check([&] {
      EXPECT_EQ(state.topRecord, 23);
      EXPECT_EQ(History().count, 0);
      EXPECT_EQ(RowAttrs(3, 7, 9), std::vector<uint8_t>(3, SelectedLinkAttribute));
    });
    Run();
    EXPECT_EQ(File(), testdoc::Bytes(doc));
  }
}

// A history entry whose page lies past the end (as lines deleted in the
// editor can leave it): Escape drops it and the shown page stays current.
TEST_F(FollowTest, GoingBackToAPageThatIsGoneKeepsTheShownPage) {
  Open(Doc());
  input.Key(key::Enter);  // to record 23
  std::vector<uint8_t> before;
  Check([&] {
    PushHistory(500, LinkIndex(1, 1));
    before = PageBytes();
  });
  input.Key(key::Esc);
  Check([&] {
    EXPECT_EQ(state.topRecord, 23);
    EXPECT_EQ(History().count, 1);
    EXPECT_EQ(PageBytes(), before);
    EXPECT_EQ(Shown(3), "line 23");
  });
  input.Key(key::Esc);  // the entry before it still goes back
  Run();
  EXPECT_EQ(state.topRecord, 1);
  EXPECT_EQ(History().count, 0);
}

// Records a maker never writes are shown, tabbed through and followed
// without touching anything outside the page or in the file.
TEST_F(LinkScreenTest, OddRecordsAreViewedWithoutChange) {
  std::vector<LineRecord> doc = testdoc::Numbered(50);
  doc[0].length = 255;
  SetLink(doc[0], 1, 30, 0, 6);
  SetLink(doc[1], 1, -7, 200, 4);
  SetLink(doc[1], 2, 900, 79, 200);
  SetLink(doc[2], 3, 24, 81, 0);
  SetLink(doc[3], 1, 2, 78, 255);
  doc[4].text[1] = kFormFeed;  // a page break whatever its length says
  SetLink(doc[4], 2, 10, 3, 5);
  Open(doc);
  for (int i = 0; i < 8; ++i) {
    input.Key(key::Tab).Key(key::Enter);
    Check([] {
      EXPECT_EQ(RowAttrs(25), std::vector<uint8_t>(80, StatusAttribute));
      EXPECT_EQ(RowAttrs(1), std::vector<uint8_t>(80, StatusAttribute));
    });
    input.Key(key::Esc);
  }
  Ext(scan::ShiftTab, 3).Ext(scan::CtrlPgDn).Ext(scan::PgUp).Ext(scan::Down, 30);
  Run();
  EXPECT_EQ(File(), testdoc::Bytes(doc));
}

TEST_F(LinkScreenTest, EmptyFileShowsNoLinesAndKeysChangeNothing) {
  Open({});
  Check([] {
    EXPECT_EQ(RowText(25, 1, 72),
              "Tab/Enter=Select Link   Ctrl-Rt,F5=Mark   F10=Close Link   F3=deletelink");
  });
  Ext(scan::Down).Ext(scan::End).Ext(scan::CtrlRight).Ext(scan::Right, 85);
  Ext(scan::PgDn).Ext(scan::CtrlPgDn).Ext(scan::PgUp).Ext(scan::F3);
  input.Key(key::Tab).Key(key::Enter).Key(key::Esc);
  Run();
  EXPECT_EQ(state.topRecord, 1);
  EXPECT_EQ(state.linkState, Idle);
  EXPECT_EQ(Page().linesOnPage, 0);
  EXPECT_EQ(File(), "");
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(RowText(r), std::string(80, ' '));
}

TEST_F(LinkScreenTest, F8WithALinkPendingStartsTheNextDocumentIdle) {
  Open(testdoc::Numbered(30));
  Ext(scan::CtrlRight, 2).Ext(scan::F5).Ext(scan::F8);
  RunLinkScreen(state);
  EXPECT_EQ(state.linkState, Pending);
  const std::string first = File();
  Open(testdoc::Numbered(3), "two.qdv");
  Ext(scan::F10);
  Check([&] { EXPECT_EQ(Trim(MessageText()), "No link pending"); });
  input.Key(key::Enter);
  Run();
  EXPECT_EQ(state.linkState, Idle);
  EXPECT_EQ(Page().linesOnPage, 3);
  EXPECT_EQ(File(), first);
}

TEST_F(LinkScreenTest, ClicksOnTheScreen) {
  Mouse().MouseEnabled = true;
  std::vector<LineRecord> doc = testdoc::Numbered(100);
  doc[4] = Line("go to page two");
  SetLink(doc[4], 1, 23, 7, 4);
  Open(doc);
  // The mouse cursor walks to the clicked cell while the program polls;
  // a check waits in virtual time until the program waits again.
  int64_t clock = 0;
  auto click = [&](int row, int col, int button, std::function<void()> check) {
    input.Click(row, col, button);
    clock += 1000;
    input.At(clock).Then(std::move(check));
  };
  click(1, 20, 0, [&] { EXPECT_EQ(state.topRecord, 23); });  // PgDn
  click(1, 14, 0, [&] { EXPECT_EQ(state.topRecord, 1); });   // PgUp
  click(7, 8, 0, [&] {  // the link: selected and followed
    EXPECT_EQ(state.topRecord, 23);
    EXPECT_EQ(History().count, 1);
  });
  click(10, 10, 1, [&] {  // right click: Escape
    EXPECT_EQ(state.topRecord, 1);
    EXPECT_EQ(Page().selected.row, 5);
  });
  click(12, 33, 0, [] {  // a page cell without a link: the cursor goes there
    EXPECT_EQ(WhereY(), 12);
    EXPECT_EQ(WhereX(), 33);
  });
  click(2, 70, 0, [&] { EXPECT_EQ(state.topRecord, 79); });  // Ctrl-PgDn
  click(2, 50, 0, [&] { EXPECT_EQ(state.topRecord, 1); });   // Ctrl-PgUp
  click(25, 2, 0, [] {});                                    // Tab: one link only
  click(25, 68, 0, [&] { EXPECT_EQ(RowText(11, 26, 41), "Delete the link?"); });
  input.Keys("n");
  input.Click(1, 72);  // F8
  RunLinkScreen(state);
  EXPECT_FALSE(state.executeRequested);
  EXPECT_EQ(File(), testdoc::Bytes(doc));
}

}  // namespace
