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

struct Slot {
  int32_t target = 0;
  int start = 0, length = 0;
};

// A 100-byte record: kind 1, the length, the text bytes as given (the rest
// zero), slot 1.
std::string Record(const std::string& bytes, int length, Slot slot = {}) {
  std::string r(100, '\0');
  r[0] = 1;
  r[1] = static_cast<char>(length);
  std::memcpy(&r[2], bytes.data(), bytes.size());
  const uint32_t t = static_cast<uint32_t>(slot.target);
  for (int i = 0; i < 4; ++i) r[82 + i] = static_cast<char>((t >> (8 * i)) & 0xFF);
  r[86] = static_cast<char>(slot.start);
  r[87] = static_cast<char>(slot.length);
  return r;
}

// A converted line: the lead cell 0, then the text.
std::string Converted(const std::string& text, Slot slot = {}) {
  return Record(std::string(1, '\0') + text, static_cast<int>(text.size()) + 1, slot);
}

std::string NumberedLine(int n, Slot slot = {}) { return Converted("line " + std::to_string(n), slot); }

TEST(EditorE2eTest, TypeInsertSplitDeleteWrapAndLeave) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  // 400 lines; line 1 leads to line 10, line 5 to line 28, and line 380
  // (past the first window of 300) to line 350.
  std::vector<std::string> doc;
  for (int n = 1; n <= 400; ++n) doc.push_back(NumberedLine(n));
  doc[0] = NumberedLine(1, {10, 2, 4});
  doc[4] = NumberedLine(5, {28, 2, 4});
  doc[379] = NumberedLine(380, {350, 2, 4});
  {
    std::ofstream out(file, std::ios::binary);
    for (const std::string& r : doc) out << r;
  }

  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(OpenLinkFile(p, "doc.qdv"));

  p.Send("e");
  ASSERT_TRUE(p.WaitForText(" ==EDITOR IS ON== ", 5000, 2)) << p.ScreenText();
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
  want.push_back(NumberedLine(1, {11, 2, 4}));
  want.push_back(Converted("NEW line 2"));
  want.push_back(NumberedLine(3));
  want.push_back(Record("split ", 6));
  want.push_back(Record("line 4" + std::string(73, ' ') + std::string(1, '\0'), 80));
  std::string five = Record("line 55", 6, {29, 1, 4});
  want.push_back(five);
  for (int n = 6; n <= 400; ++n)
    want.push_back(n == 380 ? NumberedLine(380, {351, 2, 4}) : NumberedLine(n));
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
  for (int n = 1; n <= 30; ++n) original += NumberedLine(n, n == 1 ? Slot{20, 2, 4} : Slot{});
  {
    std::ofstream out(file, std::ios::binary);
    out << original;
  }
  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(OpenLinkFile(p, "doc.qdv"));
  p.Send("e");
  ASSERT_TRUE(p.WaitForText(" ==EDITOR IS ON== ", 5000, 2)) << p.ScreenText();
  p.Send(xterm::Alt('n'));
  ASSERT_TRUE(p.WaitForText("line 1", 5000, 4)) << p.ScreenText();
  EXPECT_EQ(ReadAll(file), original) << "nothing written before the end";

  p.Kill(GetParam());
  EXPECT_EQ(p.WaitExit(), 0);
  if (GetParam() != SIGHUP) {
    EXPECT_TRUE(p.TerminalRestored());
  }
  const std::string got = ReadAll(file);
  ASSERT_EQ(got.size(), original.size() + 100);
  // The new line: kind 1, no text, three empty slots (its text bytes mean
  // nothing).
  EXPECT_EQ(got.substr(0, 2), std::string("\1\0", 2));
  EXPECT_EQ(got.substr(82, 18), std::string(18, '\0'));
  EXPECT_EQ(got.substr(100, 100), NumberedLine(1, {21, 2, 4}));
  EXPECT_EQ(got.substr(200), original.substr(100));
}

INSTANTIATE_TEST_SUITE_P(Signals, EditorSignalE2eTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Hangup"; });

}  // namespace
