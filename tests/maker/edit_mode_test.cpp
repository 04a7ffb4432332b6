// Edit mode driven through the link screen's E with a key script: the
// line operations checked in the link file byte for byte (texts, links and
// the targets that follow moved lines), the moves and scrolls, the window
// written back when it fills, lines saved in place while no line moved,
// and what happens when the file cannot be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "../document/page_test_documents.h"
#include "document/page_state.h"
#include "reading/follow.h"
#include "reading/reading_screen.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "document/write_back.h"
#include "support/test_support.h"
#include "ui/line_input.h"
#include "ui/screen.h"
#include "maker/link_screen.h"

namespace {

using testdoc::Line;
using testdoc::SetLink;

// A line whose text starts in column 1 (no lead cell).
LineRecord Raw(const std::string& text) {
  LineRecord r = BlankRecord();
  r.length = static_cast<uint8_t>(text.size());
  std::memcpy(r.text, text.data(), text.size());
  return r;
}

std::string ScreenText() {
  std::string all;
  for (int r = 1; r <= 25; ++r) all += RowText(r) + "\n";
  return all;
}

std::string Trim(std::string s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

class EditModeTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    TakeScreenSaveBuffer();
    InsertMode() = true;
  }
  // The document, opened through the file menu; then E.
  void Edit(const std::vector<LineRecord>& doc) {
    dir.Write("doc.qdv", testdoc::Bytes(doc));
    input.Keys("2").Keys("doc.qdv").Key(key::Enter).Keys("E");
  }
  void Ext(uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) input.Ext(scan);
  }
  void Check(std::function<void()> fn) { input.Then(std::move(fn)); }
  // F2 leaves edit mode, F8 the link screen.
  void Run() {
    input.Ext(scan::F2).Ext(scan::F8);
    RunLinkScreen(state);
  }
  std::vector<LineRecord> File() const {
    const std::string bytes = dir.Read("doc.qdv");
    std::vector<LineRecord> doc(bytes.size() / sizeof(LineRecord));
    std::memcpy(doc.data(), bytes.data(), doc.size() * sizeof(LineRecord));
    return doc;
  }
  void ExpectFile(const std::vector<LineRecord>& want) const {
    const std::vector<LineRecord> got = File();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(testdoc::RecordBytes(got[i]), testdoc::RecordBytes(want[i])) << "record " << i + 1;
  }
  void ExpectCursor(int col, int row) {
    Check([=] {
      EXPECT_EQ(WhereX(), col);
      EXPECT_EQ(WhereY(), row);
    });
  }

  TempDir dir;
  MakerState state;
};

// Ten lines; line 1 links to lines 4, 5 and 10, line 8 to line 5.
std::vector<LineRecord> LinkedTen() {
  std::vector<LineRecord> doc = testdoc::Numbered(10);
  SetLink(doc[0], 1, 4, 2, 4);
  SetLink(doc[0], 2, 5, 7, 1);
  SetLink(doc[0], 3, 10, 9, 1);
  SetLink(doc[7], 1, 5, 2, 4);
  return doc;
}

TEST_F(EditModeTest, AltNInsertsAnEmptyLineAboveAndLinksFollowTheirText) {
  Edit(LinkedTen());
  Ext(scan::Down, 4);
  Ext(scan::Right, 3);
  Ext(scan::AltN);
  ExpectCursor(1, 7);
  Check([] {
    EXPECT_EQ(Trim(RowText(7)), "");
    EXPECT_EQ(Trim(RowText(8, 2)), "line 5");
  });
  Run();
  std::vector<LineRecord> want = LinkedTen();
  want.insert(want.begin() + 4, BlankRecord());
  want[0].Slot(2).SetTarget(6);   // line 5 is now line 6
  want[0].Slot(3).SetTarget(11);  // line 10 is now line 11
  want[8].Slot(1).SetTarget(6);   // old line 8, now 9
  ExpectFile(want);
}

TEST_F(EditModeTest, EnterSplitsTheLineAndTheLinkMovesWithItsWord) {
  std::vector<LineRecord> doc = {Raw("Hello world"), Line("two"), Line("three")};
  SetLink(doc[0], 1, 3, 7, 5);  // "world"
  SetLink(doc[2], 1, 1, 2, 3);  // leads to the split line
  SetLink(doc[2], 2, 2, 6, 3);  // leads to the line after it
  Edit(doc);
  Ext(scan::Right, 6);
  input.Key(key::Enter);
  ExpectCursor(1, 4);
  Check([] { EXPECT_EQ(Trim(RowText(4)), "world"); });
  Run();
  LineRecord first = Raw("Hello world");  // bytes past the length stay
  first.length = 6;
  SetLink(first, 1, 0, 7, 5);  // emptied; start and length stay
  LineRecord second = Raw("world");
  SetLink(second, 1, 4, 1, 5);
  LineRecord three = Line("three");
  SetLink(three, 1, 2, 2, 3);
  SetLink(three, 2, 3, 6, 3);
  ExpectFile({first, second, Line("two"), three});
}

TEST_F(EditModeTest, EnterAtTheEndOfTheLastLineAddsAnEmptyLine) {
  Edit({Line("one"), Line("two")});
  input.Ext(scan::Down);
  Ext(scan::Right, 4);
  input.Key(key::Enter);
  ExpectCursor(1, 5);
  Run();
  ExpectFile({Line("one"), Line("two"), BlankRecord()});
}

TEST_F(EditModeTest, EnterWithInsertOffOnlyMovesToTheNextLine) {
  const std::vector<LineRecord> doc = LinkedTen();
  Edit(doc);
  Ext(scan::Ins);
  Ext(scan::Right, 4);
  input.Key(key::Enter);
  ExpectCursor(1, 4);
  Check([] { EXPECT_TRUE(Page().cacheDirty); });
  Run();
  ExpectFile(doc);
}

TEST_F(EditModeTest, AltY) {
  {
    SCOPED_TRACE("the only line stays");
    Edit({Line("only")});
    Ext(scan::AltY);
    Run();
    ExpectFile({Line("only")});
  }
  {
    SCOPED_TRACE("the last line goes and the cursor moves up");
    ResetPlatformForTest(input);
    Page() = PageState{};
    state = MakerState{};
    std::vector<LineRecord> doc = {Line("a"), Line("b"), Line("c"), Line("d"), Line("e")};
    SetLink(doc[0], 1, 4, 2, 1);  // to d
    SetLink(doc[1], 1, 3, 2, 1);  // to c
    Edit(doc);
    Ext(scan::Down, 4);
    Ext(scan::AltY);
    ExpectCursor(1, 6);
    Check([] { EXPECT_EQ(Page().linesOnPage, 4); });
    // Deleting c: the link to d follows it to line 3, the link to c leads
    // to d, which took its place.
    Ext(scan::Up);
    Ext(scan::AltY);
    ExpectCursor(1, 5);
    Run();
    LineRecord a = Line("a");
    SetLink(a, 1, 3, 2, 1);
    LineRecord b = Line("b");
    SetLink(b, 1, 3, 2, 1);
    ExpectFile({a, b, Line("d")});
  }
}

TEST_F(EditModeTest, AltYOnTheOnlyLineOfALastPageShowsThePageBefore) {
  Edit(testdoc::Numbered(23));
  Ext(scan::PgDn);
  Ext(scan::AltY);
  Check([this] {
    EXPECT_EQ(state.topRecord, 1);
    EXPECT_EQ(Page().linesOnPage, 22);
    EXPECT_EQ(Trim(RowText(24, 2)), "line 22");
    EXPECT_EQ(WhereY(), 24);
  });
  Run();
  ExpectFile(testdoc::Numbered(22));
}

// An 80-character line followed by "xyz abc" with links on xyz and abc.
std::vector<LineRecord> WrapDocument(const LineRecord& next) {
  return {Raw(std::string(40, 'a') + std::string(40, 'b')), next, Line("after")};
}

TEST_F(EditModeTest, AltDPullsTheNextLinesFirstCharacterUp) {
  LineRecord next = Raw("xyz abc");
  SetLink(next, 1, 3, 1, 3);
  SetLink(next, 2, 1, 5, 3);
  Edit(WrapDocument(next));
  Ext(scan::Right, 9);
  Ext(scan::AltD);
  ExpectCursor(10, 3);
  Check([] {
    EXPECT_EQ(GetCellChar(3, 80), 'x');
    EXPECT_EQ(Trim(RowText(4)), "yz abc");
  });
  Run();
  LineRecord first = Raw(std::string(39, 'a') + std::string(40, 'b') + "x");
  LineRecord second = Raw("yz abc");
  SetLink(second, 1, 3, 1, 2);
  SetLink(second, 2, 1, 4, 3);
  std::vector<LineRecord> want = WrapDocument(second);
  want[0] = first;
  // Bytes past a length mean nothing; the file keeps what was there.
  want[1].text[6] = 'c';
  ExpectFile(want);
}

// A page-break line shows empty, and goes as an empty line does.
TEST_F(EditModeTest, AltDDeletesAnEmptyOrBlankNextLine) {
  const struct {
    const char* what;
    LineRecord next;
  } cases[] = {{"empty", Raw("")}, {"blanks", Raw("     ")}, {"page break", testdoc::PageBreak()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPlatformForTest(input);
    Page() = PageState{};
    state = MakerState{};
    std::vector<LineRecord> doc = {Raw("abc"), c.next, Line("after")};
    SetLink(doc[0], 1, 3, 1, 2);  // leads past the deleted line
    Edit(doc);
    input.Ext(scan::Right).Ext(scan::AltD);
    ExpectCursor(2, 3);
    Run();
    LineRecord first = Raw("ac");
    SetLink(first, 1, 2, 1, 1);  // "ab" lost its b, and line 3 is line 2
    first.text[2] = 'c';
    ExpectFile({first, Line("after")});
  }
}

// On a page-break line, which shows empty, the character pulled up stays
// in sight: the line is taken as empty and no longer breaks the page.
TEST_F(EditModeTest, AltDOnAPageBreakLineTakesItAsEmpty) {
  Edit({Raw("one"), testdoc::PageBreak(), Raw("xyz")});
  input.Ext(scan::Down).Ext(scan::AltD);
  Check([] { EXPECT_EQ(GetCellChar(4, 80), 'x'); });
  Run();
  LineRecord rest = Raw("yz");
  rest.text[2] = 'z';  // bytes past a length stay as they were
  ExpectFile({Raw("one"), Raw(std::string(79, ' ') + "x"), rest});
}

TEST_F(EditModeTest, AltDOnTheLastLineOnlyDeletesTheCharacter) {
  Edit({Raw("one"), Raw("abc")});
  input.Ext(scan::Down).Ext(scan::AltD);
  Run();
  LineRecord last = Raw("bc");
  last.text[2] = 'c';
  ExpectFile({Raw("one"), last});
}

TEST_F(EditModeTest, EveryLineOperationEmptiesTheHistory) {
  const struct {
    const char* what;
    std::function<void(HeadlessInput&)> keys;
  } cases[] = {
      {"Alt-N", [](HeadlessInput& in) { in.Ext(scan::AltN); }},
      {"Enter", [](HeadlessInput& in) { in.Key(key::Enter); }},
      {"Enter, insert off", [](HeadlessInput& in) { in.Ext(scan::Ins).Key(key::Enter); }},
      {"Alt-Y", [](HeadlessInput& in) { in.Ext(scan::AltY); }},
      {"Alt-D", [](HeadlessInput& in) { in.Ext(scan::AltD); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPlatformForTest(input);
    Page() = PageState{};
    state = MakerState{};
    InsertMode() = true;
    Edit(testdoc::Numbered(5));
    Check([] { PushHistory(1, 3); });
    c.keys(input);
    Check([] { EXPECT_EQ(History().count, 0); });
    Run();
  }
}

TEST_F(EditModeTest, AnInsertionThatFillsTheWindowWritesItBackBeforeThePageIsShown) {
  Edit(testdoc::Numbered(320));
  Ext(scan::AltN, 99);
  Check([this] {
    EXPECT_EQ(state.cacheCount, 399);
    EXPECT_EQ(File().size(), 320u);
  });
  Ext(scan::AltN);
  Check([this] {
    EXPECT_FALSE(Page().cacheDirty);
    EXPECT_EQ(File().size(), 420u);
    EXPECT_EQ(Page().recordCount, 420);
    EXPECT_LE(state.cacheCount, 300);
    EXPECT_EQ(state.cacheFirst, Page().loadedFirst);
    EXPECT_EQ(Trim(RowText(3)), "");
    EXPECT_EQ(Page().ScreenPage[0].length, 0);
  });
  Run();
  std::vector<LineRecord> want(100, BlankRecord());
  for (const LineRecord& r : testdoc::Numbered(320)) want.push_back(r);
  ExpectFile(want);
}

// Line 1 lies before the window of the page at line 331 and leads into it;
// its links must follow their text through the lines inserted and deleted
// there, whether the window keeps its length (written in place) or not.
TEST_F(EditModeTest, LinksFromOutsideTheWindowFollowTheirText) {
  const struct {
    const char* what;
    std::function<void()> keys;
    int32_t want[3];
  } cases[] = {
      {"a line inserted above line 340",
       [this] {
         Ext(scan::Down, 9);
         Ext(scan::AltN);
       },
       {341, 351, 361}},
      {"and then old line 354 deleted",
       [this] {
         Ext(scan::Down, 9);
         Ext(scan::AltN);
         Ext(scan::Down, 15);
         Ext(scan::AltY);
       },
       {341, 351, 360}},
      // Links to the split line go to the new line below, as those held in
      // the window do.
      {"line 340 split with Enter",
       [this] {
         Ext(scan::Down, 9);
         Ext(scan::Right, 3);
         input.Key(key::Enter);
       },
       {341, 351, 361}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LineRecord> doc = testdoc::Numbered(400);
    SetLink(doc[0], 1, 340, 2, 1);
    SetLink(doc[0], 2, 350, 4, 1);
    SetLink(doc[0], 3, 360, 6, 1);
    Edit(doc);
    Ext(scan::PgDn, 15);
    Check([this] {
      EXPECT_EQ(state.topRecord, 331);
      EXPECT_GT(state.cacheFirst, 1);
    });
    c.keys();
    Run();
    const std::vector<LineRecord> got = File();
    ASSERT_GE(got.size(), 1u);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(got[0].Slot(k).Target(), c.want[k - 1]) << "slot " << k;
  }
}

TEST_F(EditModeTest, Movement) {
  const struct {
    const char* what;
    int lines;
    std::vector<uint8_t> keys;  // extended keys
    int32_t top;
    int col, row;
  } cases[] = {
      {"Up on line 1", 30, {scan::Up}, 1, 1, 3},
      {"Down on the last line", 5, {scan::Down, scan::Down, scan::Down, scan::Down, scan::Down}, 1, 1, 7},
      {"Down at row 24 scrolls", 30, std::vector<uint8_t>(22, scan::Down), 2, 1, 24},
      {"Up at row 3 scrolls back", 30, {scan::PgDn, scan::Up}, 22, 1, 3},
      {"PgDn moves 22 lines onto a short page", 30, {scan::PgDn}, 23, 1, 3},
      {"PgDn on the last page", 30, {scan::PgDn, scan::PgDn}, 23, 1, 3},
      {"PgUp", 30, {scan::PgDn, scan::PgUp}, 1, 1, 3},
      {"Ctrl-PgDn on 10 lines", 10, {scan::CtrlPgDn}, 1, 1, 3},
      {"Ctrl-PgDn on 100 lines", 100, {scan::CtrlPgDn}, 79, 1, 3},
      {"Ctrl-PgUp", 100, {scan::CtrlPgDn, scan::CtrlPgUp}, 1, 1, 3},
      {"End", 5, {scan::End}, 1, 1, 7},
      {"Right at column 80", 5, std::vector<uint8_t>(80, scan::Right), 1, 1, 4},
      {"Right at column 80 of the last line", 1, std::vector<uint8_t>(80, scan::Right), 1, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPlatformForTest(input);
    Page() = PageState{};
    state = MakerState{};
    Edit(testdoc::Numbered(c.lines));
    for (uint8_t k : c.keys) input.Ext(k);
    Check([&] {
      EXPECT_EQ(state.topRecord, c.top);
      EXPECT_EQ(WhereX(), c.col);
      EXPECT_EQ(WhereY(), c.row);
      EXPECT_EQ(Trim(RowText(3, 2)), "line " + std::to_string(c.top));
    });
    Run();
  }
}

TEST_F(EditModeTest, TabPastColumn80GoesToTheNextLine) {
  Edit(testdoc::Numbered(3));
  for (int i = 0; i < 10; ++i) input.Key(key::Tab);
  ExpectCursor(1, 4);
  Run();
}

TEST_F(EditModeTest, UpOnAShortLastPageShowsOneLineMore) {
  Edit(testdoc::Numbered(30));
  Ext(scan::PgDn);
  Ext(scan::Up);
  Check([] {
    EXPECT_EQ(Page().linesOnPage, 9);
    EXPECT_EQ(Trim(RowText(11, 2)), "line 30");
  });
  // The line shown last is editable.
  Ext(scan::Down, 8);
  input.Keys("Z");
  Run();
  std::vector<LineRecord> want = testdoc::Numbered(30);
  want[29] = Raw(std::string("Z") + '\0' + "line 30");
  ExpectFile(want);
}

// The cursor passes lines that end before its column: they stay as they
// are in the file (a page-break line above all, which shows empty).
TEST_F(EditModeTest, PassingShortLinesLeavesThemAsTheyAre) {
  const std::vector<LineRecord> doc = {Line("a line long enough"), testdoc::PageBreak(), Line("ab"),
                                       Line("another long line")};
  const struct {
    const char* what;
    std::function<void()> keys;
  } cases[] = {
      {"Down and Up", [this] { Ext(scan::Right, 12), Ext(scan::Down, 3), Ext(scan::Up, 3); }},
      {"Tab past the end, then Down", [this] { Ext(scan::Down, 2), input.Key(key::Tab), Ext(scan::Down); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Edit(doc);
    c.keys();
    Run();
    ExpectFile(doc);
  }
}

TEST_F(EditModeTest, ChangedTextIsWrittenInPlaceAndLeavingWritesNothingMore) {
  Edit(testdoc::Numbered(10));
  input.Keys("X").Ext(scan::Down);
  std::vector<LineRecord> want = testdoc::Numbered(10);
  want[0] = Raw(std::string("X") + '\0' + "line 1");
  uint64_t changes = 0;
  Check([&] {
    ExpectFile(want);
    EXPECT_FALSE(Page().cacheDirty);
    changes = FileChanges();
  });
  Run();
  EXPECT_EQ(FileChanges(), changes);
  ExpectFile(want);
}

TEST_F(EditModeTest, LeavingAfterALineOperationRebuildsTheFile) {
  Edit(testdoc::Numbered(10));
  Ext(scan::AltN);
  Check([this] { EXPECT_EQ(File().size(), 10u); });
  Run();
  EXPECT_EQ(File().size(), 11u);
  EXPECT_FALSE(Page().editorOn);
  EXPECT_FALSE(Page().cacheDirty);
}

TEST_F(EditModeTest, EditorRows) {
  Edit(testdoc::Numbered(3));
  Check([] {
    EXPECT_EQ(RowText(2, 1, 18), " ==EDITOR IS ON== ");
    EXPECT_EQ(GetCellAttribute(2, 3) & 0x0F, 14);
    EXPECT_EQ(RowText(1, 68, 79), "F2=Exit Edit");
    EXPECT_EQ(Trim(RowText(1, 39, 54)), "");
    // Nothing of the link screen's longer key row is left at its end.
    EXPECT_EQ(Trim(RowText(25)),
              "Enter   AltY=deleteline.   AltN=insertline.  AltC=clearline.  AltD=deletewrap");
    for (uint8_t a : RowAttrs(25)) EXPECT_EQ(a, EditorStatusAttribute);
    EXPECT_TRUE(Page().editorOn);
  });
  // Escape and F8 do nothing in edit mode.
  input.Key(key::Esc).Ext(scan::F8);
  Check([] { EXPECT_TRUE(Page().editorOn); });
  input.Ext(scan::F2);
  Check([] {
    EXPECT_FALSE(Page().editorOn);
    EXPECT_EQ(Trim(RowText(1)),
              "Quendal    PageUp-down    Up/Down     F=Find    E=Edit    F1=Help    F8=Exit");
    EXPECT_EQ(RowText(2, 1, 45), std::string(45, '\xC4'));
    EXPECT_EQ(RowText(2, 46, 80), " Ctrl-PgUp=Top   Ctrl-PgDown=Bottom");
    EXPECT_EQ(Trim(RowText(25)),
              "Tab/Enter=activate CtrRt,F5=mark  F10=closelink  F4=linkprogram  F3=deletelink");
  });
  input.Ext(scan::F8);
  RunLinkScreen(state);
}

TEST_F(EditModeTest, ClicksOnTheKeyRowAndThePage) {
  Mouse().MouseEnabled = true;
  Edit(testdoc::Numbered(10));
  // The mouse cursor walks to the clicked cell while the program polls;
  // a check waits in virtual time until the program waits again.
  int64_t clock = 0;
  auto click = [&](int row, int col, std::function<void()> check) {
    input.Click(row, col);
    clock += 1000;
    input.At(clock).Then(std::move(check));
  };
  click(6, 4, [] {  // the text: the cursor goes there
    EXPECT_EQ(WhereX(), 4);
    EXPECT_EQ(WhereY(), 6);
  });
  click(25, 30, [this] { EXPECT_EQ(state.cacheCount, 11); });  // AltN=insertline
  click(1, 70, [] { EXPECT_FALSE(Page().editorOn); });       // F2=Exit Edit
  input.Ext(scan::F8);
  RunLinkScreen(state);
  EXPECT_EQ(File().size(), 11u);
  EXPECT_EQ(File()[3].length, 0);
}

TEST_F(EditModeTest, ControlCharactersAndALongBurstOfTyping) {
  Edit({Raw(""), Raw("cd")});
  input.Key(1).Key(7).Key(0x7F).Key(0x1F);  // not typed
  input.Keys(std::string(170, 'q'));       // a paste: the lines fill and split
  Run();
  const std::vector<LineRecord> got = File();
  ASSERT_EQ(got.size(), 4u);
  std::string all;
  for (const LineRecord& r : got) all += std::string(r.Text()) + "|";
  EXPECT_EQ(all, std::string(80, 'q') + "|" + std::string(80, 'q') + "|" + std::string(10, 'q') +
                     "|cd|");
}

// The file cannot be written: a changed line stays in the window and the
// editor keeps the window dirty until a write-back succeeds.
int FailWrites(FileCall call, int64_t) { return call == FileCall::Write ? doserr::WriteFault : 0; }

TEST_F(EditModeTest, AFileThatCannotBeWrittenLosesNothing) {
  Edit(testdoc::Numbered(10));
  Check([] { SetFileCallHook(FailWrites); });
  input.Keys("X").Ext(scan::Down);
  Check([] { EXPECT_NE(ScreenText().find("could not change file"), std::string::npos); });
  input.Key(key::Enter);
  Check([this] {
    EXPECT_TRUE(Page().cacheDirty);
    EXPECT_EQ(Page().PageCache[0].At(1), 'X');
    ExpectFile(testdoc::Numbered(10));
  });
  // F2 cannot write the window back: asked whether to drop the edits; No
  // goes on editing with them.
  input.Ext(scan::F2);
  input.Key(key::Enter);
  Check([] { EXPECT_NE(ScreenText().find("Exit Edit, drop changes?"), std::string::npos); });
  input.Key('n');
  Check([] {
    EXPECT_TRUE(Page().editorOn);
    EXPECT_TRUE(Page().cacheDirty);
    EXPECT_EQ(ScreenText().find("Exit Edit, drop changes?"), std::string::npos);
    SetFileCallHook(nullptr);
  });
  Run();
  std::vector<LineRecord> want = testdoc::Numbered(10);
  want[0] = Raw(std::string("X") + '\0' + "line 1");
  ExpectFile(want);
}

// Yes drops them: the editor ends, the page and the window show the file
// as it is, and nothing was written, whether the line could not be
// written (F2 on it) or the window (a line inserted, F2 elsewhere).
TEST_F(EditModeTest, EditsThatCannotBeWrittenAreDroppedOnYes) {
  for (const bool inserted : {false, true}) {
    SCOPED_TRACE(inserted ? "a line inserted" : "a line typed into");
    ResetPlatformForTest(input);
    Page() = PageState{};
    state = MakerState{};
    Edit(testdoc::Numbered(30));
    Check([] { SetFileCallHook(FailWrites); });
    if (inserted) {
      input.Ext(scan::Down).Ext(scan::AltN).Keys("new").Ext(scan::Down);
      input.Ext(scan::F2).Key(key::Enter);  // "Could not access file"
    } else {
      input.Ext(scan::Down).Keys("X").Ext(scan::F2).Key(key::Enter);  // "could not change file"
    }
    Check([] { EXPECT_NE(ScreenText().find("Exit Edit, drop changes?"), std::string::npos); });
    input.Key('y');
    Check([this] {
      EXPECT_FALSE(Page().cacheDirty);
      EXPECT_EQ(ScreenText().find(" ==EDITOR IS ON== "), std::string::npos);
      EXPECT_EQ(Trim(RowText(4, 2)), "line 2");
      EXPECT_EQ(Trim(RowText(24, 2)), "line 22");
      EXPECT_EQ(state.cacheCount, 30);
      EXPECT_EQ(std::string(Page().PageCache[1].Text().substr(1)), "line 2");
      ExpectFile(testdoc::Numbered(30));
      SetFileCallHook(nullptr);
    });
    input.Ext(scan::F8);
    RunLinkScreen(state);
    ExpectFile(testdoc::Numbered(30));
  }
}

// The page ends where the window ends; a line deleted on it needs the line
// after the window, which needs the write-back first. When that fails the
// page shows the window as it is, without the deleted line.
TEST_F(EditModeTest, APageThatCannotMoveShowsTheWindowAsItIs) {
  Edit(testdoc::Numbered(320));
  Ext(scan::PgDn, 12);
  Ext(scan::Down, 21 + 14);
  Check([this] {
    ASSERT_EQ(state.topRecord, 279);
    ASSERT_EQ(state.cacheFirst + state.cacheCount - 1, 300);
    SetFileCallHook(FailWrites);
  });
  Ext(scan::AltY);  // line 300, on row 24
  input.Key(key::Enter);  // the write-back's message
  Check([this] {
    EXPECT_EQ(state.topRecord, 279);
    EXPECT_EQ(Page().linesOnPage, 21);
    EXPECT_EQ(Trim(RowText(23, 2)), "line 299");
    EXPECT_EQ(Trim(RowText(24)), "");
    EXPECT_TRUE(Page().cacheDirty);
    SetFileCallHook(nullptr);
  });
  Run();
  std::vector<LineRecord> want = testdoc::Numbered(320);
  want.erase(want.begin() + 299);
  ExpectFile(want);
}

// Cut short by another program, the file is not written into: the author
// is asked, and even after yes the window has no place in the file; the
// window keeps the document, and F2 tries again once the file is back.
TEST_F(EditModeTest, AFileCutShortByAnotherProgramKeepsTheDocumentInTheWindow) {
  Edit(testdoc::Numbered(10));
  const std::string path = dir.path() + "/doc.qdv";
  Check([&] { ASSERT_EQ(truncate(path.c_str(), 0), 0); });
  Ext(scan::Down, 4);
  input.Keys("X").Ext(scan::Down);
  Check([] { EXPECT_NE(ScreenText().find("Changed on disk. Overwrite?"), std::string::npos); });
  input.Key('y');
  Check([] { EXPECT_NE(ScreenText().find("Could not access file"), std::string::npos); });
  input.Key(key::Enter);
  input.Ext(scan::F2).Key('y');
  Check([] { EXPECT_NE(ScreenText().find("Could not access file"), std::string::npos); });
  input.Key(key::Enter);
  Check([] { EXPECT_NE(ScreenText().find("Exit Edit, drop changes?"), std::string::npos); });
  input.Key('n');  // the edits are not dropped
  std::vector<LineRecord> want = testdoc::Numbered(10);
  want[4] = Raw(std::string("X") + '\0' + "line 5");
  Check([&] {
    EXPECT_TRUE(Page().editorOn);
    EXPECT_EQ(dir.Read("doc.qdv"), "");
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(testdoc::RecordBytes(Page().PageCache[i]), testdoc::RecordBytes(want[i]));
    // The file back, written a while later than it was read.
    dir.Write("doc.qdv", testdoc::Bytes(testdoc::Numbered(10)));
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  });
  input.Ext(scan::F2).Key('y').Ext(scan::F8);
  RunLinkScreen(state);
  ExpectFile(want);
}

// Another program wrote a line of the document (same size, same file)
// while the editor had it: the line the author leaves is not written over
// it unasked. No keeps the edit in the window only; yes writes the window.
TEST_F(EditModeTest, ALineWrittenByAnotherProgramIsNotOverwrittenUnasked) {
  Edit(testdoc::Numbered(10));
  std::vector<LineRecord> other = testdoc::Numbered(10);
  other[1] = Line("other 2");
  Check([&] {
    // Written in place with the file's time put back: only the bytes tell.
    const std::string path = dir.path() + "/doc.qdv";
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    dir.Write("doc.qdv", testdoc::Bytes(other));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  });
  Ext(scan::Down);
  input.Keys("Y").Ext(scan::Down);
  Check([] { EXPECT_NE(ScreenText().find("Changed on disk. Overwrite?"), std::string::npos); });
  input.Key('n');
  Check([&] {
    EXPECT_TRUE(Page().editorOn);
    EXPECT_TRUE(Page().cacheDirty);
    EXPECT_EQ(GetCellChar(4, 1), 'Y');
    EXPECT_EQ(Trim(RowText(4, 3)), "line 2");
    ExpectFile(other);
  });
  input.Ext(scan::F2);
  Check([] { EXPECT_NE(ScreenText().find("Changed on disk. Overwrite?"), std::string::npos); });
  input.Key('y').Ext(scan::F8);
  RunLinkScreen(state);
  std::vector<LineRecord> want = testdoc::Numbered(10);
  want[1] = Raw(std::string("Y") + '\0' + "line 2");
  ExpectFile(want);
}

}  // namespace
