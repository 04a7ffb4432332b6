// Typing as a UTF-8 terminal delivers it, end to end: the real quendal in
// a pseudo-terminal (LANG=C.UTF-8). Characters code page 437 has are
// stored as its bytes, one it lacks is refused with the bell; a file name
// typed in UTF-8 opens the file of that name; keys typed into a full line
// leave it and its links as they were; a conversion gives typographic
// characters their nearest form and tells what became '?'.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

using Slot = RecordSlot;

// How many times the program has rung the bell so far.
int Bells(const PtyProgram& p) {
  const std::string& out = p.Output();
  return static_cast<int>(std::count(out.begin(), out.end(), '\a'));
}

// A converted text's link file: one record reused, so bytes past a line's
// length keep what earlier lines left there.
std::string LinkFileOf(const std::vector<std::string>& lines) {
  std::string rec(100, '\0'), out;
  rec[0] = 1;
  for (const std::string& l : lines) {
    rec[1] = static_cast<char>(l.size() + 1);
    std::memcpy(&rec[3], l.data(), l.size());
    out += rec;
  }
  return out;
}

// The colours of a row's 80 cells.
std::vector<std::pair<int, int>> RowColours(const PtyProgram& p, int row) {
  std::vector<std::pair<int, int>> colours;
  for (int c = 1; c <= 80; ++c) colours.emplace_back(p.CellAt(row, c).fgIndex, p.CellAt(row, c).bgIndex);
  return colours;
}

void WriteDocument(const std::string& path, const std::vector<std::string>& records) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& r : records) out << r;
}

// From the maker's start: name opened on the link screen, then E.
::testing::AssertionResult EditDocument(PtyProgram& p, std::string_view name) {
  if (!p.Started()) return ::testing::AssertionFailure() << "the maker did not start";
  if (!p.WaitForText("QUENDAL")) return ::testing::AssertionFailure() << p.ScreenText();
  if (::testing::AssertionResult opened = OpenLinkFile(p, name); !opened) return opened;
  p.Send("e");
  if (!p.WaitForText(" ==EDITOR IS ON== ", 5000, 2))
    return ::testing::AssertionFailure() << "no editor:\n" << p.ScreenText();
  return ::testing::AssertionSuccess();
}

TEST(TypingE2eTest, Utf8LettersAreStoredAsCodePage437AndTheEuroIsRefused) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  WriteDocument(file, {Record(""), Record("second")});
  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(EditDocument(p, "doc.qdv"));

  // After the lead cell: e acute, n tilde, u diaeresis, three box-drawing
  // characters, each arriving as UTF-8.
  p.Send(std::string(xterm::Right) + "\xC3\xA9 \xC3\xB1 \xC3\xBC \xE2\x94\x80\xE2\x94\x82\xE2\x94\x8C");
  ASSERT_TRUE(p.WaitUntil([&] { return p.RowText(3).rfind(" é ñ ü ─│┌", 0) == 0; })) << p.ScreenText();
  const int bells = Bells(p);
  ASSERT_GT(p.CursorColumn(), 10);
  const int column = p.CursorColumn();

  // The euro sign: the bell, nothing typed, the cursor where it was.
  p.Send("\xE2\x82\xAC");
  ASSERT_TRUE(p.WaitUntil([&] { return Bells(p) == bells + 1; })) << p.ScreenText();
  p.Settle();
  EXPECT_EQ(p.CursorColumn(), column);
  EXPECT_EQ(p.RowText(3).rfind(" é ñ ü ─│┌ ", 0), 0u) << p.ScreenText();

  // An x right after: the euro left no trace.
  p.Send("x");
  p.Send(xterm::F2);
  ASSERT_TRUE(p.WaitForText("Tab/Enter=activate", 5000, 25)) << p.ScreenText();
  const std::string want = Record("\x82 \xA4 \x81 \xC4\xB3\xDAx") + Record("second");
  EXPECT_TRUE(p.WaitUntil([&] { return ReadAll(file) == want; }))
      << ::testing::PrintToString(ReadAll(file).substr(0, 20));
  EXPECT_EQ(Bells(p), bells + 1);

  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Kill(SIGTERM);
  EXPECT_NE(p.WaitExit(), -1);
  EXPECT_TRUE(p.TerminalRestored());
}

// The file's name is UTF-8 on the disk; typed at the prompt it arrives as
// code page 437 (o with stroke as the phi-like glyph the code page long
// wrote it with) and names that file.
TEST(TypingE2eTest, AUtf8FileNameTypedAtThePromptOpensTheFile) {
  Folder dir;
  WriteDocument(dir.path() + "/\xC3\xBCn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9.qdv",
                {Record("opened by its own name")});
  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("2");
  ASSERT_TRUE(p.WaitForText("Link File to load: ", 5000, 10)) << p.ScreenText();
  const int bells = Bells(p);
  p.Send("\xC3\xBCn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9.qdv");
  ASSERT_TRUE(p.WaitForText("ünïcφdé.qdv", 5000, 10)) << p.ScreenText();
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("opened by its own name", 5000, 3)) << p.ScreenText();
  EXPECT_EQ(Bells(p), bells);

  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Kill(SIGTERM);
  EXPECT_NE(p.WaitExit(), -1);
  EXPECT_TRUE(p.TerminalRestored());
}

// Ten characters typed at once into a line of 80 with insert on: refused
// with the bell; the line, its links and the cursor stay. The next line
// is edited afterwards, so the file is known to hold what the editor did.
TEST(TypingE2eTest, TenCharactersTypedIntoAFullLineLeaveItAndItsLinks) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  std::string text;
  for (int i = 0; i < 79; ++i) text += static_cast<char>('a' + i % 26);
  const std::vector<std::string> doc = {Record(text, {{2, 2, 5}, {2, 70, 6}}), Record("target line"),
                                        Record("")};
  WriteDocument(file, doc);
  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(EditDocument(p, "doc.qdv"));
  ASSERT_TRUE(p.WaitForText("INSERT ON", 5000, 2)) << p.ScreenText();
  const std::string row = p.RowText(3);
  const auto colours = RowColours(p, 3);

  std::string keys;
  for (int i = 0; i < 5; ++i) keys += xterm::Right;
  p.Send(keys);
  ASSERT_TRUE(p.WaitUntil([&] { return p.CursorColumn() == 6; })) << p.CursorColumn();
  const int bells = Bells(p);
  p.Send("0123456789");
  ASSERT_TRUE(p.WaitUntil([&] { return Bells(p) > bells; })) << p.ScreenText();
  p.Settle();
  EXPECT_EQ(p.RowText(3), row);
  EXPECT_EQ(p.CursorRow(), 3);
  EXPECT_EQ(p.CursorColumn(), 6);
  EXPECT_EQ(RowColours(p, 3), colours);  // the links where they were

  // Down to the next line, "ok " at its start, F2.
  keys = xterm::Down;
  for (int i = 0; i < 5; ++i) keys += xterm::Left;
  p.Send(keys + "ok ");
  ASSERT_TRUE(p.WaitUntil([&] { return p.RowText(4).rfind("ok ", 0) == 0; })) << p.ScreenText();
  p.Send(xterm::F2);
  ASSERT_TRUE(p.WaitForText("Tab/Enter=activate", 5000, 25)) << p.ScreenText();
  const std::string line2 = std::string("\x01\x0Fok \0target line", 17);
  EXPECT_TRUE(p.WaitUntil([&] { return ReadAll(file).substr(100, 17) == line2; }))
      << ::testing::PrintToString(ReadAll(file).substr(100, 17));
  EXPECT_EQ(ReadAll(file).substr(0, 100), doc[0]);

  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Kill(SIGTERM);
  EXPECT_NE(p.WaitExit(), -1);
  EXPECT_TRUE(p.TerminalRestored());
}

// A UTF-8 text with typographic characters and two CJK ones: the first
// take their nearest forms, the CJK ones become '?', and a message says
// how many and on which line the first stands.
TEST(TypingE2eTest, ConversionGivesNearestFormsAndTellsWhatBecameAQuestionMark) {
  Folder dir;
  std::ofstream(dir.path() + "/typo.txt", std::ios::binary)
      << "\xE2\x80\x9CQuote\xE2\x80\x9D \xE2\x80\x98it\xE2\x80\x99s\xE2\x80\x99 \xE2\x80\x9E" "a\xE2\x80\x9A"
         " \xE2\x80\x93 \xE2\x80\x94 \xE2\x80\xA6 \xE2\x80\xA2 1\xC2\xA0" "000 \xE2\x82\xAC \xC2\xA9 \xC2\xAE"
         " \xE2\x84\xA2 caf\xC3\xA9\n"
         "\xE6\x97\xA5\xE6\x9C\xAC\n";
  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("1");
  ASSERT_TRUE(p.WaitForText("Text file to format: ", 5000, 10)) << p.ScreenText();
  p.Send("typo.txt");
  p.Send(xterm::Enter);
  // (The mouse block may stand on a letter of the first row.)
  ASSERT_TRUE(p.WaitForText("2 characters ", 5000, 11)) << p.ScreenText();
  EXPECT_NE(p.RowText(11).find("came ?"), std::string::npos) << p.ScreenText();
  EXPECT_NE(p.RowText(12).find("first on line 2"), std::string::npos) << p.ScreenText();
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Tab/Enter=activate", 5000, 25)) << p.ScreenText();
  EXPECT_NE(p.RowText(3).find("\"Quote\" 'it's' \"a' - - ... ∙ 1 000 EUR (c) (R) TM café"),
            std::string::npos)
      << p.ScreenText();
  EXPECT_EQ(ReadAll(dir.path() + "/typo.qdv"),
            LinkFileOf({"\"Quote\" 'it's' \"a' - - ... \xF9 1 000 EUR (c) (R) TM caf\x82", "??", ""}));

  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Kill(SIGTERM);
  EXPECT_NE(p.WaitExit(), -1);
  EXPECT_TRUE(p.TerminalRestored());
}

}  // namespace
