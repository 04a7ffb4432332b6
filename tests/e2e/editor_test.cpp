// Edit mode end to end: the real quendal in a pseudo-terminal, keys sent
// in bursts as a terminal delivers them. A line is typed into, a line is
// inserted with Alt-N, a line is split with Enter, one deleted with Alt-Y,
// one re-wrapped with Alt-D, Ctrl-PgDn writes the window back and F2
// leaves; the link file is then checked byte for byte, links inside and
// outside the window leading to the same text as before.
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

using Slot = RecordSlot;

std::string NumberedLine(int n, std::vector<Slot> slots = {}) {
  return Record("line " + std::to_string(n), std::move(slots));
}

// From the maker's start: doc.qdv opened on the link screen, then E.
::testing::AssertionResult EditDocument(PtyProgram& p) {
  if (!p.Started()) return ::testing::AssertionFailure() << "the maker did not start";
  if (!p.WaitForText("QUENDAL")) return ::testing::AssertionFailure() << p.ScreenText();
  if (::testing::AssertionResult opened = OpenLinkFile(p, "doc.qdv"); !opened) return opened;
  p.Send("e");
  if (!p.WaitForText(" ==EDITOR IS ON== ", 5000, 2))
    return ::testing::AssertionFailure() << "no editor:\n" << p.ScreenText();
  return ::testing::AssertionSuccess();
}

TEST(EditorE2eTest, TypeInsertSplitDeleteWrapAndLeave) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  // 400 lines; line 1 leads to line 10, line 5 to line 28, and line 380
  // (past the first window of 300) to line 350.
  std::vector<std::string> doc;
  for (int n = 1; n <= 400; ++n) doc.push_back(NumberedLine(n));
  doc[0] = NumberedLine(1, {{10, 2, 4}});
  doc[4] = NumberedLine(5, {{28, 2, 4}});
  doc[379] = NumberedLine(380, {{350, 2, 4}});
  {
    std::ofstream out(file, std::ios::binary);
    for (const std::string& r : doc) out << r;
  }

  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(EditDocument(p));
  ASSERT_TRUE(p.WaitForText("F2=Exit Edit", 5000, 1)) << p.ScreenText();

  // Line 2: "NEW " typed after the lead cell.
  p.Send(std::string(xterm::Down) + std::string(xterm::Right) + "NEW ");
  ASSERT_TRUE(p.WaitForText("NEW line 2", 5000, 4)) << p.ScreenText();

  // Two lines down (line 4), Alt-N: an empty line 4 under the cursor.
  p.Send(std::string(xterm::Down) + std::string(xterm::Down) + xterm::Alt('n'));
  ASSERT_TRUE(p.WaitForText("line 4", 5000, 7)) << p.ScreenText();
  EXPECT_EQ(p.CursorRow(), 6);
  EXPECT_EQ(p.CursorColumn(), 1);

  // On it, "split here", then Enter before "here": "here" goes to a new
  // line 5 and the cursor to its column 1.
  std::string keys = "split here";
  for (int i = 0; i < 4; ++i) keys += xterm::Left;
  keys += xterm::Enter;
  p.Send(keys);
  ASSERT_TRUE(p.WaitForText("here", 5000, 7)) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return p.RowText(6).rfind("split ", 0) == 0; })) << p.ScreenText();
  EXPECT_EQ(p.CursorRow(), 7);
  EXPECT_EQ(p.CursorColumn(), 1);

  // Alt-Y deletes "here"; old line 4 comes up under the cursor. Alt-D
  // there deletes its lead cell and pulls up the lead cell of old line 5.
  p.Send(xterm::Alt('y') + xterm::Alt('d'));
  ASSERT_TRUE(p.WaitUntil([&] { return p.RowText(7).rfind("line 4 ", 0) == 0; })) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return p.RowText(8).rfind("line 5 ", 0) == 0; })) << p.ScreenText();

  // Ctrl-PgDn writes the window back and shows the last 22 lines; F2.
  p.Send(std::string(xterm::CtrlPgDn) + std::string(xterm::F2));
  ASSERT_TRUE(p.WaitForText("F=Find", 5000, 1)) << p.ScreenText();
  EXPECT_TRUE(p.WaitForText("line 379", 5000, 3)) << p.ScreenText();
  EXPECT_TRUE(p.WaitForText("line 400", 5000, 24)) << p.ScreenText();

  // The file: one line more. Targets that led past the inserted lines
  // (line 10, line 28, and line 350 from outside the window) lead one line
  // further; the line after the split took its links one column left.
  std::vector<std::string> want;
  want.push_back(NumberedLine(1, {{11, 2, 4}}));
  want.push_back(Record("NEW line 2"));
  want.push_back(NumberedLine(3));
  want.push_back(RawRecord("split ", 6));
  want.push_back(RawRecord("line 4" + std::string(73, ' ') + std::string(1, '\0'), 80));
  std::string five = RawRecord("line 55", 6, {{29, 1, 4}});
  want.push_back(five);
  for (int n = 6; n <= 400; ++n)
    want.push_back(n == 380 ? NumberedLine(380, {{351, 2, 4}}) : NumberedLine(n));
  std::string expected;
  for (const std::string& r : want) expected += r;
  const std::string got = ReadAll(file);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(got.substr(i * 100, 100), want[i]) << "record " << i + 1;

  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("5");
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(p.TerminalRestored());
  EXPECT_EQ(ReadAll(file), expected);
}

// A line inserted and the program ended by a signal before F2: the window
// is written back on the way out, so the inserted line is in the file.
class EditorSignalE2eTest : public ::testing::TestWithParam<int> {};

TEST_P(EditorSignalE2eTest, DirtyWindowIsWrittenBackBeforeTheEnd) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  std::string original;
  for (int n = 1; n <= 30; ++n)
    original += NumberedLine(n, n == 1 ? std::vector<Slot>{{20, 2, 4}} : std::vector<Slot>{});
  {
    std::ofstream out(file, std::ios::binary);
    out << original;
  }
  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(EditDocument(p));
  p.Send(xterm::Alt('n'));
  ASSERT_TRUE(p.WaitForText("line 1", 5000, 4)) << p.ScreenText();
  EXPECT_EQ(ReadAll(file), original) << "nothing written before the end";

  p.Kill(GetParam());
  EXPECT_EQ(p.WaitExit(), 128 + GetParam());
  if (GetParam() != SIGHUP) {
    EXPECT_TRUE(p.TerminalRestored());
  }
  const std::string got = ReadAll(file);
  ASSERT_EQ(got.size(), original.size() + 100);
  // The new line: kind 1, no text, three empty slots (its text bytes mean
  // nothing).
  EXPECT_EQ(got.substr(0, 2), std::string("\1\0", 2));
  EXPECT_EQ(got.substr(82, 18), std::string(18, '\0'));
  EXPECT_EQ(got.substr(100, 100), NumberedLine(1, {{21, 2, 4}}));
  EXPECT_EQ(got.substr(200), original.substr(100));
}

INSTANTIATE_TEST_SUITE_P(Signals, EditorSignalE2eTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Hangup"; });

}  // namespace
