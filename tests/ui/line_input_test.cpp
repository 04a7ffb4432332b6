// The line input field in prompt mode and in edit mode, its link shifts
// and the text helpers.
#include "ui/line_input.h"

#include <cstring>
#include <vector>

#include "document/page_state.h"
#include "platform/console.h"
#include "platform/input.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "ui/screen.h"
#include "maker/edit_line.h"

namespace {

// The exit code starts at 255, which no case expects, so a call that leaves it unset fails the
// check on the code.
struct Result {
  std::string text;
  uint8_t code = 255;
  int cursor = 0;
};

// Each helper queues nothing itself: a test pushes its keys into input first, because LineInput
// reads them while it runs and returns only on a key that ends it.
class LineInputTest : public PlatformTest {
 protected:
  // A search-style prompt at column 21 of row 5.
  Result Prompt(std::string text, int maxLength, bool insert = true, uint8_t topic = 8) {
    // The field starts at column 21, so index i of the text sits at column 20 + i; the tests turn
    // WhereX() back into an index by subtracting 20.
    GotoXY(21, 5);
    Result r{std::move(text)};
    int cursor = 1;
    // Here the seventh argument is 0 and no link list is passed, while EditModeTest's Edit passes
    // 1 and the page's links; cursor goes in as index 1 and comes back as the index at exit.
    LineInput(r.text, static_cast<int>(r.text.size()), maxLength, insert, r.code, topic, 0,
              cursor);
    r.cursor = cursor;
    return r;
  }
  TempDir dir;  // no help file here, wherever the tests are started
};

TEST_F(LineInputTest, PromptKeysFromTable) {
  struct Case {
    const char* name;
    std::string given;
    int maxLength;
    bool insert;
    std::vector<uint8_t> keys;  // 0 is followed by a scan code
    std::string expected;
    uint8_t code;
    uint8_t topic = 8;
  };
  // E is the zero byte that puts the next entry in as a scan code, so {E, scan::Right} is one
  // Right press.
  const uint8_t E = 0;
  const std::vector<Case> cases = {
      {"typing first replaces the given text", "hello", 50, true, {'x', 13}, "x", 13},
      {"Right first keeps it", "hello", 50, true, {E, scan::Right, 'x', 13}, "hxello", 13},
      {"Left first keeps it", "hello", 50, true, {E, scan::Left, 'x', 13}, "xhello", 13},
      {"Backspace at index 1 does nothing", "hello", 50, true, {8, 13}, "hello", 13},
      {"Escape cancels", "hello", 50, true, {'a', 27}, "", 13},
      {"F8 cancels", "hello", 50, true, {E, scan::F8}, "", 13},
      {"Home accepts unchanged", "hello", 50, true, {E, scan::Home}, "hello", 10},
      {"End accepts unchanged", "hello", 50, true, {E, scan::End}, "hello", 11},
      {"Down is ignored outside file prompts", "ab", 50, true, {E, scan::Down, 13}, "ab", 13},
      {"overwrite past maxLength replaces the last", "", 5, false, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 13}, "abcdg", 13},
      {"insert past maxLength pushes out the last", "", 5, true, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 13}, "abcdg", 13},
      {"insert in a full field loses the last", "abcde", 5, true,
       {E, scan::Right, E, scan::Right, 'X', 13}, "abXcd", 13},
      {"Right stops at the end of the text", "ab", 50, true,
       {E, scan::Right, E, scan::Right, E, scan::Right, E, scan::Right, 'x', 13}, "abx", 13},
      {"Del removes under the cursor", "abcdef", 50, true,
       {E, scan::Right, E, scan::Right, E, scan::Del, 13}, "abdef", 13},
      // No help file where the tests run: the viewer's message, then the field again.
      {"F1 shows help and input goes on", "ab", 50, true, {E, scan::F1, 13, 'x', 13}, "x", 13},
      {"Tab is ignored in a prompt", "ab", 50, true, {9, 13}, "ab", 13},
      {"Ins toggles to overwrite", "abc", 50, true, {E, scan::Right, E, scan::Ins, 'X', 13}, "aXc", 13},
      {"keys that end only an edited line are ignored", "ab", 50, true,
       {E, scan::F2, E, scan::Up, E, scan::PgDn, E, scan::PgUp, E, scan::AltN, E, scan::AltY,
        E, scan::CtrlPgUp, E, scan::CtrlPgDn, E, scan::AltD, E, scan::AltC, 10, 13},
       "ab", 13},
      // Escape in the file list closes it without a name; the field goes on.
      {"Down opens the file list for a file prompt", "ab", 50, true, {E, scan::Down, 27, 'x', 13},
       "x", 13, 2},
      {"Down is ignored in the blank file prompt", "ab", 50, true, {E, scan::Down, 13}, "ab", 13, 15},
      // Code page 437 beyond ASCII: accented letters, box drawing, NBSP.
      {"characters from 80h on are typed", "", 50, true, {'C', 'a', 'f', 0x82, 0xC4, 0xFF, 13},
       "Caf\x82\xC4\xFF", 13},
      {"and edited like any other", "", 50, true, {0xA4, 0x81, E, scan::Left, 8, 0x90, 13},
       "\x90\xA4", 13},
      {"control bytes and DEL are not typed", "", 50, true, {1, 'a', 3, 0x7F, 'b', 13}, "ab", 13},
  };
  // Each case is run alone: key queue, screen and cursor are set up again before its keys are
  // pushed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // All of a case's keys are queued before the call; Done() below then shows that the exit key
    // was the last one and that none were left unread.
    for (uint8_t k : c.keys) input.Key(k);
    Result r = Prompt(c.given, c.maxLength, c.insert, c.topic);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(input.Done());
    // After the call the hardware cursor is hidden again, whatever key ended the field.
    EXPECT_FALSE(HardwareCursorVisible());
  }
}

// Backspace in its three places: just past the end, on the last character,
// in the middle (which leaves a blank and keeps the rest in place).
TEST_F(LineInputTest, BackspaceByPosition) {
  struct Case {
    int rights;  // Right presses from index 1
    std::string expected;
    int cursorAfter;
  };
  // From "abcdef" at index 1: six Rights reach index 7 past the end and Backspace drops 'f'
  // (cursor 6); five reach 'f' itself, which goes too (cursor 5); two reach 'c', and the 'b'
  // before it becomes a blank (cursor 2).
  for (const Case& c : {Case{6, "abcde", 6}, Case{5, "abcde", 5}, Case{2, "a cdef", 2}}) {
    SCOPED_TRACE(c.rights);
    SetUp();
    int captured = 0;
    for (int i = 0; i < c.rights; ++i) input.Ext(scan::Right);
    // The cursor is read after the Backspace and before Enter, so it is the position Backspace
    // left.
    input.Key(8).Then([&] { captured = WhereX() - 20; }).Key(13);
    Result r = Prompt("abcdef", 50, false);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(captured, c.cursorAfter);
    // The expected text is padded to six cells because a shortened line must leave blanks where
    // its old characters were drawn.
    EXPECT_EQ(RowText(5, 21, 26), (c.expected + "      ").substr(0, 6));
  }
}

TEST_F(LineInputTest, FreshFieldBlanksTheOldTextOnScreen) {
  // The first key is a character, so the given "hello" is dropped and its five cells are blanked
  // on screen.
  input.Keys("x\r");
  Prompt("hello", 50);
  EXPECT_EQ(RowText(5, 21, 26), "x     ");
}

TEST_F(LineInputTest, WordMovesOverACommandLine) {
  std::vector<int> seen;
  auto note = [&] { seen.push_back(WhereX() - 20); };
  for (int i = 0; i < 5; ++i) input.Ext(scan::CtrlRight).Then(note);
  for (int i = 0; i < 5; ++i) input.Ext(scan::CtrlLeft).Then(note);
  input.Key(13);
  Result r = Prompt("copy a.txt b", 50);
  // In "copy a.txt b" the dot splits words: Ctrl-Right goes 6, 8 (the 't' after '.'), 12, then 13
  // just past the end and stays there; Ctrl-Left goes back 12, 8, 6, 1 and stays at 1.
  EXPECT_EQ(seen, (std::vector<int>{6, 8, 12, 13, 13, 12, 8, 6, 1, 1}));
  EXPECT_EQ(r.text, "copy a.txt b");
}

TEST_F(LineInputTest, CtrlRightAtMaxLengthStays) {
  int seen = 0;
  // With maxLength 5 the first Ctrl-Right reaches 'c' at index 4; the next word start would be
  // index 6, beyond the limit, so the cursor stays at 4.
  input.Ext(scan::CtrlRight).Ext(scan::CtrlRight).Then([&] { seen = WhereX() - 20; }).Key(13);
  Prompt("ab cd", 5);
  EXPECT_EQ(seen, 4);
}

TEST_F(LineInputTest, CtrlLeftOverTrailingSpacesStopsAfterTheLastWord) {
  int seen = 0;
  // Seven Rights put the cursor on index 8, among the trailing blanks of a ten-character text.
  for (int i = 0; i < 7; ++i) input.Ext(scan::Right);
  input.Ext(scan::CtrlLeft).Then([&] { seen = WhereX() - 20; }).Key(13);
  Prompt("ab cd     ", 50);
  // Index 6 is the blank just after "cd", not the start of "cd" at index 4.
  EXPECT_EQ(seen, 6);
}

TEST(TextHelpersTest, TrimLowerCaseAndLowerCaseCopy) {
  struct Case {
    std::string in, out;
  };
  // Blanks go at both ends and ASCII letters are lowered, while the inner tab and byte C4h stay as
  // they are.
  for (const Case& c : {Case{"", ""}, Case{"    ", ""}, Case{"  MoUsE ", "mouse"},
                        Case{" A b\tC ", "a b\tc"}, Case{"\xC4Z", "\xC4z"}}) {
    std::string t = c.in;
    TrimLowerCase(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
  // LowerCaseCopy lowers the letters but keeps the blanks at both ends.
  EXPECT_EQ(LowerCaseCopy(" ReadMe.QDV "), " readme.qdv ");
}

// Edit mode: a page of three lines in the ScreenPage, the cursor on row 3.
class EditModeTest : public PlatformTest {
 protected:
  // The fixture's three records become the page, so screen row r is lines_[r - 3]; each is cleared
  // and set to a blank record before a test writes into it.
  void SetUp() override {
    PlatformTest::SetUp();
    std::memset(lines_, 0, sizeof lines_);
    for (auto& l : lines_) l = BlankRecord();
    Page().ScreenPage = lines_;
    Page().linesOnPage = 3;
    Page().editorOn = true;
    EditorButtonState() = 0;
  }
  // The page is reset because its ScreenPage points into this fixture's array, which is gone after
  // the test.
  void TearDown() override {
    Page() = PageState{};
    PlatformTest::TearDown();
  }
  void SetLine(int row, const std::string& text) {
    // Only the first text.size() bytes and the length are written; bytes past the length are left
    // as they were.
    LineRecord& l = lines_[row - 3];
    l.length = static_cast<uint8_t>(text.size());
    std::memcpy(l.text, text.data(), text.size());
  }
  void SetLink(int row, int slot, int32_t target, int start, int length) {
    LinkSlot& s = lines_[row - 3].Slot(slot);
    s.SetTarget(target);
    s.startColumn = static_cast<uint8_t>(start);
    s.linkLength = static_cast<uint8_t>(length);
  }
  // In edit mode the cursor is a screen column from 1 to 80, not an index, and the line may be up
  // to 80 characters long.
  Result Edit(std::string text, int column, bool insert, int row = 3) {
    GotoXY(column, row);
    Result r{std::move(text)};
    int cursor = column;
    LineInput(r.text, static_cast<int>(r.text.size()), 80, insert, r.code, 16, 1, cursor,
              &PageEditorLinks());
    r.cursor = cursor;
    return r;
  }
  LineRecord lines_[kPageLines];
};

TEST_F(EditModeTest, EnterSplitsOnlyWithInsertOn) {
  SetLine(3, "abcdef");
  input.Key(13);
  // Enter at column 4 with insert on keeps "abc" on the row and leaves "def" as the carry-over for
  // the next line.
  Result r = Edit("abcdef", 4, true);
  EXPECT_EQ(r.text, "abc");
  EXPECT_EQ(CarryOverText(), "def");
  EXPECT_EQ(r.code, lineexit::Enter);
  EXPECT_EQ(RowText(3, 1, 8), "abc     ");
  // Row 2 shows the insert state at column 30: INSERT ON here, INSERT OFF after the second call.
  EXPECT_EQ(RowText(2, 30, 38), "INSERT ON");

  input.Key(13);
  r = Edit("abcdef", 4, false);
  EXPECT_EQ(r.text, "abcdef");
  EXPECT_EQ(CarryOverText(), "");
  EXPECT_EQ(r.code, lineexit::Enter);
  EXPECT_EQ(RowText(2, 30, 39), "INSERT OFF");
}

// Each case gives the keys, the column the cursor starts on, the exit code and the cursor column
// at exit.
TEST_F(EditModeTest, KeysThatEndTheCall) {
  struct Case {
    std::vector<uint8_t> keys;
    int column;
    uint8_t code;
    int cursor;
  };
  const uint8_t E = 0;
  // Tab moves eight columns: from 60 two Tabs reach 76, while from 75 a Tab would pass 80 and ends
  // with Down and the cursor on column 1, as Right on column 80 does.
  const std::vector<Case> cases = {
      {{E, scan::F2}, 5, lineexit::F2, 5},
      {{E, scan::Up}, 5, lineexit::Up, 5},
      {{E, scan::Down}, 5, lineexit::Down, 5},
      {{E, scan::PgDn}, 5, lineexit::PgDn, 5},
      {{E, scan::PgUp}, 5, lineexit::PgUp, 5},
      {{E, scan::AltN}, 5, lineexit::AltN, 5},
      {{E, scan::AltY}, 5, lineexit::AltY, 5},
      {{E, scan::CtrlPgUp}, 5, lineexit::CtrlPgUp, 5},
      {{E, scan::CtrlPgDn}, 5, lineexit::CtrlPgDn, 5},
      {{E, scan::Home}, 5, lineexit::Home, 5},
      {{E, scan::End}, 5, lineexit::End, 5},
      {{E, scan::AltD}, 5, lineexit::AltD, 5},
      // LF is what a click on a page row gives: the click moved the cursor.
      {{10}, 5, lineexit::Accept, 5},
      {{E, scan::Right, 10}, 5, lineexit::Accept, 6},
      {{E, scan::Right}, 80, lineexit::Down, 1},
      {{9}, 75, lineexit::Down, 1},
      {{9, 9, E, scan::F2}, 60, lineexit::F2, 76},
      // Escape and F8 do nothing while editing.
      {{27, E, scan::F8, E, scan::F2}, 5, lineexit::F2, 5},
  };
  for (const Case& c : cases) {
    // The trace names a case by its last key and starting column, since the cases have no names.
    SCOPED_TRACE(testing::Message() << int(c.keys.back()) << " at " << c.column);
    SetUp();
    SetLine(3, "hello");
    for (uint8_t k : c.keys) input.Key(k);
    Result r = Edit("hello", c.column, true);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.cursor, c.cursor);
    EXPECT_TRUE(input.Done());
  }
}

TEST_F(EditModeTest, TabPadsTheTextWithSpaces) {
  SetLine(3, "ab");
  // Tab from column 3 reaches column 11, so eight blanks come between "ab" and the 'x' typed
  // there.
  input.Key(9).Keys("x").Ext(scan::F2);
  Result r = Edit("ab", 3, false);
  EXPECT_EQ(r.text, "ab        x");
}

TEST_F(EditModeTest, TypingThatFillsColumn80Ends) {
  const std::string line79(79, 'a');
  SetLine(3, line79);
  input.Keys("b");
  // Typing into column 80 completes an 80-character line, and the call ends with Enter at once
  // with the cursor left on 80.
  Result r = Edit(line79, 80, false);
  EXPECT_EQ(r.code, lineexit::Enter);
  EXPECT_EQ(r.text, line79 + "b");
  EXPECT_EQ(r.cursor, 80);

  // Overwriting in a full line replaces the character under the cursor.
  std::string full(79, 'a');
  full += 'z';
  SetLine(3, full);
  input.Keys("b").Ext(scan::F2);
  r = Edit(full, 10, false);
  EXPECT_EQ(r.text, std::string(9, 'a') + "b" + std::string(69, 'a') + "z");
  // The overwrite keeps the line at 80 characters, and nothing is written on row 4 at column 1.
  EXPECT_EQ(GetCellChar(4, 1), ' ');
}

// Inserting into a full line would push its last character out: the
// keystroke is refused with the bell, and the line, its links and the
// cursor stay. A blank at column 80 that no link covers may go.
TEST_F(EditModeTest, InsertIntoAFullLineIsRefused) {
  std::string full;
  // The letters run 'a' to 'z' over and over, so each of the 80 positions can be told apart in the
  // text checks.
  for (int i = 0; i < 80; ++i) full += static_cast<char>('a' + i % 26);
  std::string blankEnd = full.substr(0, 79) + " ";
  struct Case {
    const char* name;
    std::string line;
    int column;
    int linkStart, linkLength;  // slot 1
    bool fits;
  };
  const Case cases[] = {
      {"in the middle", full, 10, 70, 6, false},
      {"at column 1, before a link", full, 1, 1, 4, false},
      {"at column 80", full, 80, 0, 0, false},
      {"a blank at column 80 under a link", blankEnd, 10, 78, 3, false},
      {"a blank at column 80 may go", blankEnd, 10, 70, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetLine(3, c.line);
    // A zero length means no link: that case has an empty slot 1.
    if (c.linkLength) SetLink(3, 1, 9, c.linkStart, c.linkLength);
    // The bell count is read before the call, so only bells from this keystroke are counted.
    const int bells = input.bells;
    input.Keys("x").Ext(scan::F2);
    Result r = Edit(c.line, c.column, true);
    EXPECT_EQ(r.code, lineexit::F2);
    EXPECT_EQ(input.bells - bells, c.fits ? 0 : 1);
    if (c.fits) {
      // The 'x' goes in at column 10 and the 70 characters after it move right one column; the
      // blank at column 80 is the one dropped, keeping the line at 80.
      EXPECT_EQ(r.text, c.line.substr(0, 9) + "x" + c.line.substr(9, 70));
      EXPECT_EQ(r.cursor, c.column + 1);
      // The link from 70 to 75 lies after the insertion point, so it starts one column later, at
      // 71.
      EXPECT_EQ(lines_[0].Slot(1).startColumn, c.linkStart + 1);
      continue;
    }
    // A refused insertion leaves text, cursor, screen row and the slot 1 link exactly as given.
    EXPECT_EQ(r.text, c.line);
    EXPECT_EQ(r.cursor, c.column);
    EXPECT_EQ(RowText(3), c.line);
    const LinkSlot& l = lines_[0].Slot(1);
    EXPECT_EQ(l.startColumn, c.linkStart);
    EXPECT_EQ(l.linkLength, c.linkLength);
  }
}

// A paste into a full line stops there: one bell, and the rest of the
// burst that waits is dropped up to the next key that is not a character.
TEST_F(EditModeTest, APasteStopsAtTheFullLine) {
  const std::string full(80, 'q');
  SetLine(3, full);
  const int bells = input.bells;
  // The keys of the paste and F2 are pushed straight into the key queue before the call, as a
  // burst that waits.
  for (char c : std::string("pasted text")) PushKey(static_cast<uint8_t>(c));
  PushExtendedKey(scan::F2);
  // The first pasted character finds the line full, rings once, and the rest up to F2 is dropped;
  // F2 then ends the call.
  Result r = Edit(full, 5, true);
  EXPECT_EQ(r.code, lineexit::F2);
  EXPECT_EQ(r.text, full);
  EXPECT_EQ(r.cursor, 5);
  EXPECT_EQ(input.bells - bells, 1);

  // Into a line with room, a paste goes in up to the full line.
  SetUp();
  const std::string line(76, 'q');
  SetLine(3, line);
  // A line of 76 characters has room for four more: "abcd" goes in at column 1, "efgh" is dropped
  // with one bell, and the cursor ends on column 5.
  for (char c : std::string("abcdefgh")) PushKey(static_cast<uint8_t>(c));
  PushExtendedKey(scan::F2);
  r = Edit(line, 1, true);
  EXPECT_EQ(r.text, "abcd" + line);
  EXPECT_EQ(r.cursor, 5);
  // This 2 is measured from the count read before the first part.
  EXPECT_EQ(input.bells - bells, 2);
}

TEST_F(EditModeTest, RightPastTheEndExtendsWithSpaces) {
  SetLine(3, "ab");
  input.Ext(scan::Right).Ext(scan::Right).Keys("x").Ext(scan::F2);
  // From column 2 two Rights reach column 4, past the end of "ab", so column 3 is filled with a
  // blank before 'x'.
  Result r = Edit("ab", 2, false);
  EXPECT_EQ(r.text, "ab x");
}

TEST_F(EditModeTest, AltCClearsToTheEndOfTheRow) {
  SetLine(3, "hello world");
  input.Ext(scan::AltC).Ext(scan::F2);
  // Alt-C on column 6 cuts the text from that column on, and the call does not end until F2.
  Result r = Edit("hello world", 6, true);
  EXPECT_EQ(r.text, "hello");
  EXPECT_EQ(RowText(3, 1, 12), "hello       ");
}

// Typing inside, at the start of and near the end of links, through the
// real keystroke path.
TEST_F(EditModeTest, InsertKeepsLinksInStep) {
  struct Case {
    const char* name;
    int start, length, column;
    // expStart 0 means the slot must be empty after the edit.
    int expStart, expLength;  // 0, 0: emptied
  };
  // Link columns are traced with an 'x' typed at the given column: 10..14 typed at 12 grows to
  // length 6; at 10 it moves to 11; at 15 it stays; 79..80 moves to 80 with length 1; one at 80 is
  // emptied; 75..80 typed into at 78 keeps 75 and 6.
  for (const Case& c : {Case{"inside lengthens", 10, 5, 12, 10, 6},
                        Case{"on the first character moves", 10, 5, 10, 11, 5},
                        Case{"after the link leaves it", 10, 5, 15, 10, 5},
                        Case{"pushed to column 80 shrinks", 78, 2, 5, 79, 2},
                        Case{"ending at 80 loses a character", 79, 2, 5, 80, 1},
                        Case{"past column 80 disappears", 80, 1, 5, 0, 0},
                        Case{"growing at column 80 stays inside", 75, 6, 78, 75, 6}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    // 79 characters: the insertion fits, and links up to column 80 move.
    std::string text(79, '.');
    SetLine(3, text);
    // Slot 2 with target 42 checks that a shift keeps the slot's target as well as its columns.
    SetLink(3, 2, 42, c.start, c.length);
    input.Keys("x").Ext(scan::F2);
    // Only the link is checked; the returned text is not.
    Edit(text, c.column, true);
    const LinkSlot& s = lines_[0].Slot(2);
    if (c.expStart == 0) {
      EXPECT_TRUE(s.Empty());
    } else {
      EXPECT_EQ(s.Target(), 42);
      EXPECT_EQ(s.startColumn, c.expStart);
      EXPECT_EQ(s.linkLength, c.expLength);
    }
  }
}

TEST_F(EditModeTest, DeleteKeepsLinksInStep) {
  struct Case {
    const char* name;
    uint8_t scan;
    int start, length, column;
    int expStart, expLength;
  };
  // On 40 dots: deleting at 12 inside 10..14 leaves length 4, at 3 before it moves the start to 9,
  // at 20 after it leaves it; a one-character link whose character is deleted is emptied.
  for (const Case& c : {Case{"inside shortens", scan::Del, 10, 5, 12, 10, 4},
                        Case{"before moves left", scan::Del, 10, 5, 3, 9, 5},
                        Case{"after leaves it", scan::Del, 10, 5, 20, 10, 5},
                        Case{"last character gone empties", scan::Del, 10, 1, 10, 0, 0},
                        Case{"at column 1 empties", scan::Del, 1, 1, 1, 0, 0},
                        Case{"Alt-D deletes too", scan::AltD, 10, 5, 3, 9, 5}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::string text(40, '.');
    SetLine(3, text);
    // The link's target is kProgramTarget, so each surviving link must still be a program link.
    SetLink(3, 1, kProgramTarget, c.start, c.length);
    input.Ext(c.scan);
    // Del keeps editing and needs F2 to end the call, while Alt-D ends the call itself with its
    // own code.
    if (c.scan == scan::Del) input.Ext(scan::F2);
    Result r = Edit(text, c.column, true);
    // One character is removed from the 40 in every case.
    EXPECT_EQ(r.text.size(), 39u);
    EXPECT_EQ(r.code, c.scan == scan::Del ? lineexit::F2 : lineexit::AltD);
    const LinkSlot& s = lines_[0].Slot(1);
    if (c.expStart == 0) {
      EXPECT_TRUE(s.Empty());
    } else {
      EXPECT_TRUE(s.IsProgram());
      EXPECT_EQ(s.startColumn, c.expStart);
      EXPECT_EQ(s.linkLength, c.expLength);
    }
  }
}

TEST_F(EditModeTest, ShiftsResetTheRowToTextColours) {
  Colours().BackgroundColour = 1;
  for (int c = 1; c <= 80; ++c) SetCellAttribute(4, c, LinkAttribute);
  ShiftLinksForInsert(4, 1);
  // Each attribute 0x1F is white text on background colour 1, so a shift redraws the whole row in
  // text colours even where no link moved.
  EXPECT_EQ(RowAttrs(4), std::vector<uint8_t>(80, 0x1F));
  for (int c = 1; c <= 80; ++c) SetCellAttribute(4, c, LinkAttribute);
  ShiftLinksForDelete(4, 1);
  EXPECT_EQ(RowAttrs(4), std::vector<uint8_t>(80, 0x1F));
}

TEST_F(EditModeTest, DelRewritesTheRestFollowedByABlank) {
  SetLine(3, "abcdef");
  input.Ext(scan::Del).Ext(scan::F2);
  Result r = Edit("abcdef", 2, true);
  EXPECT_EQ(r.text, "acdef");
  // The rest of the line is rewritten one column left, and a blank goes where its old last
  // character was.
  EXPECT_EQ(RowText(3, 1, 7), "acdef  ");
}

}  // namespace
