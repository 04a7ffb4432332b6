// Search (F) and printing (P) on the link screen: where a hit brings the
// page and the cursor, what a search that finds nothing leaves, and the
// bytes that reach the printer, with the failures that end a job.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../document/page_test_documents.h"
#include "document/page_cache.h"
#include "document/page_state.h"
#include "reading/reading_screen.h"
#include "reading/print.h"
#include "reading/search.h"
#include "platform/console.h"
#include "platform/printer.h"
#include "platform/scan_codes.h"
#include "support/test_support.h"
#include "ui/line_input.h"
#include "ui/screen.h"
#include "maker/link_screen.h"

namespace {

using testdoc::Line;

class SearchPrintTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    TakeScreenSaveBuffer();
    LastSearchText().clear();
  }
  void TearDown() override {
    SetPrinterFailHook(nullptr);
    ClosePrinterStream();
    unsetenv("QUENDAL_PRINTER");
    PlatformTest::TearDown();
  }
  // A fresh start for the next case of a table.
  void Fresh() {
    ResetPlatformForTest(input);
    TakeScreenSaveBuffer();
    Page() = PageState{};
    state = MakerState{};
  }
  void Open(const std::vector<LineRecord>& doc) {
    dir.Write("doc.qdv", testdoc::Bytes(doc));
    input.Keys("2").Keys("doc.qdv").Key(key::Enter);
  }
  // F, the text typed into the field, Enter.
  void Find(const std::string& text) {
    input.Key('f').Keys(text).Key(key::Enter);
  }
  void Check(std::function<void()> fn) { input.Then(std::move(fn)); }
  // Checks the message box and confirms it.
  void ExpectMessage(const std::string& text, bool* seen) {
    Check([=] {
      *seen = true;
      EXPECT_NE(RowText(11, 26, 55).find(text), std::string::npos) << RowText(11, 26, 55);
    });
    input.Key(key::Enter);
  }
  void Run() {
    input.Ext(scan::F8);
    RunLinkScreen(state);
  }
  std::vector<LineRecord> Doc(int lines, std::vector<std::pair<int, std::string>> texts) {
    std::vector<LineRecord> doc = testdoc::Numbered(lines);
    for (auto& [n, text] : texts) doc[n - 1] = Line(text);
    return doc;
  }

  TempDir dir;
  MakerState state;
};

std::string TrimRight(std::string s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

TEST_F(SearchPrintTest, HitBringsTheFoundLineToRowThirteenOrHigher) {
  struct Case {
    const char* what;
    int lines;
    int hitLine;
    const char* lineText;
    const char* typed;
    int32_t top;
    int row, column;
  } cases[] = {
      {"trimmed and lowered", 100, 40, "the QUICK BROWN FOX", "  Quick Brown  ", 30, 13, 6},
      {"near the top", 100, 5, "a fox here", "fox", 1, 7, 4},
      {"beyond the loaded window", 1000, 700, "far away fox", "FOX", 690, 13, 11},
      {"the document's last line", 60, 60, "last fox", "fox", 50, 13, 7},
      {"after bytes above 126", 30, 20, "\xC1\xDA zZ", "zz", 10, 13, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    LastSearchText().clear();
    // Bytes above 126 are no letters: "\xDA\xDA" is not "ZZ" with its top bit set.
    Open(Doc(c.lines, {{c.hitLine, c.lineText}, {3, "\xDA\xDA"}}));
    Find(c.typed);
    Check([&] {
      EXPECT_EQ(state.topRecord, c.top);
      EXPECT_EQ(WhereY(), c.row);
      EXPECT_EQ(WhereX(), c.column);
      EXPECT_EQ(TrimRight(RowText(c.row, 2)), c.lineText);
      // The box is gone and the page is whole.
      EXPECT_EQ(TrimRight(RowText(3, 2)), c.top == 1 ? "line 1" : "line " + std::to_string(c.top));
    });
    Run();
    std::string want = c.typed;
    TrimLowerCase(want);
    EXPECT_EQ(LastSearchText(), want);
  }
}

// Repeated F walks through the hits, the field offering the last text;
// past the last hit the page stays where it was.
TEST_F(SearchPrintTest, RepeatedSearchWalksThroughTheHitsThenReportsNotFound) {
  Open(Doc(800, {{5, "fox one"}, {40, "fox two FOX"}, {700, "the last fox"}}));
  Find("fox");
  Check([&] { EXPECT_EQ(state.topRecord, 1); });
  for (int32_t top : {30, 690}) {
    input.Key('f');
    Check([&] {
      EXPECT_EQ(TrimRight(RowText(5, 5, 60)), "Text to Search: fox");
      EXPECT_EQ(RowText(5, 21, 70), "fox" + std::string(47, ' '));
    });
    input.Key(key::Enter);
    Check([&, top] {
      EXPECT_EQ(state.topRecord, top);
      EXPECT_EQ(WhereY(), 13);
    });
  }
  std::vector<uint8_t> before;
  Check([&] { before = PageBytes(); });
  input.Key('f').Key(key::Enter);
  bool seen = false;
  ExpectMessage("Text not found", &seen);
  Check([&] {
    EXPECT_EQ(state.topRecord, 690);
    EXPECT_EQ(WhereY(), 13);
    EXPECT_EQ(WhereX(), 11);
    EXPECT_EQ(PageBytes(), before);
  });
  Run();
  EXPECT_TRUE(seen);
}

TEST_F(SearchPrintTest, NothingFound) {
  struct Case {
    const char* what;
    int lines;
    std::vector<std::pair<int, std::string>> texts;
    std::vector<uint8_t> moves;  // extended keys before F
    const char* typed;
  } cases[] = {
      {"from the last line", 10, {{10, "fox"}}, {scan::End}, "fox"},
      {"split over two lines", 30, {{10, "the quick"}, {11, "brown fox"}}, {}, "quick brown"},
      {"only on the cursor's own line", 30, {{1, "fox"}}, {}, "fox"},
      {"an empty document", 0, {}, {}, "fox"},
      // The last window is full: its end is found by a load past it.
      {"to the end of two full windows", 600, {}, {}, "fox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Open(Doc(c.lines, c.texts));
    for (uint8_t k : c.moves) input.Ext(k);
    std::vector<uint8_t> before;
    int x = 0, y = 0;
    Check([&] {
      before = PageBytes();
      x = WhereX();
      y = WhereY();
    });
    Find(c.typed);
    bool seen = false;
    ExpectMessage("Text not found", &seen);
    Check([&] {
      EXPECT_EQ(state.topRecord, 1);
      EXPECT_EQ(PageBytes(), before);
      EXPECT_EQ(WhereX(), x);
      EXPECT_EQ(WhereY(), y);
    });
    Run();
    EXPECT_TRUE(seen);
  }
}

// Escape, F8, a blank field: the screen, the page and the last text stay.
TEST_F(SearchPrintTest, BackingOutChangesNothing) {
  for (const char* how : {"escape", "f8", "blanks"}) {
    SCOPED_TRACE(how);
    Fresh();
    LastSearchText() = "older";
    Open(Doc(100, {{50, "fox"}}));
    input.Ext(scan::Down).Ext(scan::Right);
    std::vector<uint8_t> before;
    Check([&] { before = PageBytes(); });
    input.Key('F');
    const std::string how_s = how;
    if (how_s == "escape") input.Key(key::Esc);
    if (how_s == "f8") input.Ext(scan::F8);
    if (how_s == "blanks") input.Keys("     ").Key(key::Enter);
    Check([&] {
      EXPECT_EQ(PageBytes(), before);
      EXPECT_EQ(WhereX(), 2);
      EXPECT_EQ(WhereY(), 4);
      EXPECT_EQ(state.topRecord, 1);
    });
    Run();
    EXPECT_EQ(LastSearchText(), "older");
  }
}

TEST_F(SearchPrintTest, FieldHoldsFiftyCharacters) {
  const std::string fifty = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN";
  Open(Doc(40, {{30, fifty}}));
  Find(fifty + "xyz");  // insert mode pushes the last character out
  bool seen = false;
  ExpectMessage("Text not found", &seen);
  Run();
  EXPECT_TRUE(seen);
  ASSERT_EQ(LastSearchText().size(), 50u);
  EXPECT_EQ(LastSearchText().substr(0, 49), "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklm");
  EXPECT_EQ(state.topRecord, 1);  // not found: the last character differs

  // Typed exactly, it is found.
  Fresh();
  Open(Doc(40, {{30, fifty}}));
  Find(fifty);
  Run();
  EXPECT_EQ(state.topRecord, 20);
}

TEST(FindFoldedTest, FoldsOnlyAToZ) {
  struct Case {
    std::string line, needle;
    int at;
  } cases[] = {
      {"xx QUICK brown", "quick", 4},
      {"ab", "abc", 0},
      {"abc", "", 0},
      {"ab ab", "ab", 1},
      {"aab", "ab", 2},          // a first candidate that fails
      {"AaB", "ab", 2},          // candidates in both cases
      {"Qx qUICK", "quick", 4},  // the upper-case candidate comes first
      {"x 1a 1A", "1a", 3},      // a first character that is no letter
      {"abcde", "de", 4},        // at the very end
      {std::string("\xC1\xE1") + "a", "a", 3},  // bytes above 126 are no letters
      {"[\\]^_`", "{|}~", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindFolded(c.line, c.needle), c.at) << c.line << " / " << c.needle;
}

// --- Printing -------------------------------------------------------------

class PrintTest : public SearchPrintTest {
 protected:
  void UsePrinter(const std::string& name) {
    setenv("QUENDAL_PRINTER", name.c_str(), 1);
    OpenPrinterStream();
  }
  std::string Printed() const { return dir.Read("lpt"); }
  // What follows in the script comes only when the program waits for it:
  // printing looks for a key after every line and would take it early.
  void Later() { input.At(input.Now() + 60000); }
  // Yes to the question, then "Printer error", after which the screen is
  // as it was.
  void PrintMeetingAnError() {
    const std::vector<uint8_t> before = PageBytes();
    input.Key('y');
    Later();
    bool seen = false;
    ExpectMessage("Printer error", &seen);
    PrintDocument("doc.qdv");
    EXPECT_TRUE(seen);
    EXPECT_EQ(PageBytes(), before);
  }
  // A document of three lines, a page break and a fourth line, as
  // conversion makes it (each line led by the cell 0).
  std::vector<LineRecord> ThreeLinesAndABreak() {
    return {Line("one"), Line("two"), Line("three"), testdoc::PageBreak(), Line("four")};
  }
  const std::string kPrintedDoc = std::string("\0one\r\n\0two\r\n\0three\r\n\f\0four\r\n", 28);
};

TEST_F(PrintTest, LinesLeadCellsAndFormFeedsByteForByte) {
  std::vector<LineRecord> doc = ThreeLinesAndABreak();
  testdoc::SetLink(doc[0], 1, 3, 2, 3);  // links are not printed
  // A line the editor wrote without a lead cell prints as it is.
  LineRecord plain = BlankRecord();
  plain.length = 3;
  std::memcpy(plain.text, "a\x82z", 3);
  doc.push_back(plain);
  dir.Write("doc.qdv", testdoc::Bytes(doc));
  UsePrinter(dir.path() + "/lpt");
  input.Key('y');
  PrintDocument("doc.qdv");
  EXPECT_EQ(Printed(), kPrintedDoc + "a\x82z\r\n\f\r\n");
}

TEST_F(PrintTest, NoSendsNothing) {
  Open(ThreeLinesAndABreak());
  UsePrinter(dir.path() + "/lpt");
  input.Ext(scan::Down).Ext(scan::Right);
  std::vector<uint8_t> before;
  Check([&] { before = PageBytes(); });
  input.Key('p');
  Check([&] { EXPECT_NE(RowText(11, 26, 55).find("Print the Document?"), std::string::npos); });
  input.Key('n');
  Check([&] {
    EXPECT_EQ(PageBytes(), before);
    EXPECT_EQ(WhereX(), 2);
    EXPECT_EQ(WhereY(), 4);
  });
  Run();
  EXPECT_EQ(Printed(), "");
}

// A key stops the job after the line printed when it came; the page is
// still ejected. An extended key is read whole: its scan code does not act
// afterwards.
TEST_F(PrintTest, KeyStopsAfterTheCurrentLineAndStillEjects) {
  dir.Write("doc.qdv", testdoc::Bytes(ThreeLinesAndABreak()));
  UsePrinter(dir.path() + "/lpt");
  input.Key('y').Ext(scan::F1);
  bool seen = false;
  ExpectMessage("Print job stopped", &seen);
  PrintDocument("doc.qdv");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(input.Done());
  EXPECT_EQ(Printed(), std::string("\0one\r\n\f\r\n", 9));
}

TEST_F(PrintTest, PrinterErrorEndsTheJob) {
  struct Case {
    const char* what;
    int64_t failingWrite;
    std::string printed;
  } cases[] = {
      {"first line: nothing more, no form feed", 1, ""},
      {"third line", 3, std::string("\0one\r\n\0two\r\n", 12)},
      {"the final form feed", 6, kPrintedDoc},
  };
  static int64_t failing = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPlatformForTest(input);
    dir.Write("doc.qdv", testdoc::Bytes(ThreeLinesAndABreak()));
    dir.Write("lpt", "");
    UsePrinter(dir.path() + "/lpt");
    failing = c.failingWrite;
    SetPrinterFailHook([](int64_t n) { return n == failing; });
    PrintMeetingAnError();
    EXPECT_EQ(Printed(), c.printed);
  }
}

TEST_F(PrintTest, PrintersThatFail) {
  struct Case {
    const char* what;
    std::string printer;
  } cases[] = {
      {"a path that cannot be opened", dir.path() + "/no/such/dir/lpt"},
      {"a command that does not exist", "|quendal-no-such-printer-command"},
      {"a command that exits at once", "|true"},
      {"a command that fails", "|cat >/dev/null; exit 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPlatformForTest(input);
    dir.Write("doc.qdv", testdoc::Bytes(ThreeLinesAndABreak()));
    UsePrinter(c.printer);
    PrintMeetingAnError();
  }
}

// A printer that takes nothing (a command that never reads, its pipe full)
// holds the job until a key gives up on it; the job's command is stopped.
// A key while the printer takes nothing is the user asking to stop, not a
// failing printer: the job is kept, with the rest owed to the printer.
TEST_F(PrintTest, BlockedPrinterIsStoppedByAKeyAndKeepsItsJob) {
  std::vector<LineRecord> doc(2000, Line(std::string(79, 'x')));
  dir.Write("doc.qdv", testdoc::Bytes(doc));
  UsePrinter("|sleep 60");
  input.Key('y').At(input.Now() + 300).Key('q');
  bool seen = false;
  ExpectMessage("Print job stopped", &seen);
  PrintDocument("doc.qdv");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(input.Done());
  EXPECT_GT(Printer().pid, 0) << "the job was cancelled";
  EXPECT_TRUE(PrinterOwes());
  PrinterCancelJob();
  EXPECT_EQ(Printer().pid, -1);
  EXPECT_FALSE(PrinterOwes());
}

TEST_F(PrintTest, UnreadableLinkFile) {
  UsePrinter(dir.path() + "/lpt");
  bool seen = false;
  ExpectMessage("Could not access file", &seen);
  PrintDocument("missing.qdv");
  EXPECT_TRUE(seen);
  EXPECT_EQ(Printed(), "");
}

}  // namespace
