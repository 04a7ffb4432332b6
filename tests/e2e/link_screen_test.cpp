// The link screen end to end: the real quendal in a pseudo-terminal opens
// a document through the file menu's Link File command; a link is marked
// with Ctrl-Right, made pending with F5, closed a page further on with
// F10, followed with Enter, gone back along with Escape and deleted with
// F3. The link file is checked byte for byte after each step.
#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

bool SelectedColours(const PtyProgram& p, int row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    const PtyProgram::Cell cell = p.CellAt(row, c);
    if (cell.DosBackground() != 7 || cell.DosForeground() != 0) return false;
  }
  return true;
}

TEST(LinkScreenE2eTest, MakeFollowGoBackAndDeleteALink) {
  Folder dir;
  std::filesystem::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  const std::string file = dir.path() + "/doc.qdv";
  {
    std::ofstream out(file, std::ios::binary);
    for (int n = 1; n <= 100; ++n) out << Record("line " + std::to_string(n));
  }
  const std::string original = ReadAll(file);

  auto o = ProgramOptions(QUENDAL_BIN, dir.path());
  o.env.push_back({"QUENDAL_PRINTER", dir.path() + "/printer"});
  PtyProgram p(o);
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();

  // The document, through the Link File command.
  ASSERT_TRUE(OpenLinkFile(p, "doc.qdv"));
  ASSERT_TRUE(p.WaitForText("line 1", 5000, 3)) << p.ScreenText();
  EXPECT_TRUE(p.RowText(24).find("line 22") != std::string::npos) << p.ScreenText();

  // Mark columns 5-8 of line 3 and make it pending: nothing written yet.
  p.Send(xterm::Down);
  p.Send(xterm::Down);
  for (int i = 0; i < 4; ++i) p.Send(xterm::Right);
  for (int i = 0; i < 3; ++i) p.Send(xterm::CtrlRight);
  p.Send(xterm::F5);
  ASSERT_TRUE(p.WaitForText(" Link Pending ", 5000, 2)) << p.ScreenText();
  EXPECT_EQ(p.CellAt(5, 5).DosForeground(), 14);  // yellow marks
  EXPECT_EQ(p.CellAt(5, 8).DosForeground(), 14);
  EXPECT_EQ(ReadAll(file), original);

  // One page on, F10: the link leads to record 23, and the screen is back
  // on the page of the marked text with the new link selected.
  p.Send(xterm::PgDn);
  ASSERT_TRUE(p.WaitForText("line 23", 5000, 3)) << p.ScreenText();
  p.Send(xterm::F10);
  ASSERT_TRUE(p.WaitForText("line 1", 5000, 3)) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return SelectedColours(p, 5, 5, 8); })) << p.ScreenText();
  EXPECT_EQ(p.RowText(2).find("Link Pending"), std::string::npos);
  std::string expected = original;
  expected.replace(200, 100, Record("line 3", {{23, 5, 4}}));
  EXPECT_EQ(ReadAll(file), expected);

  // Enter follows it; following changes nothing in the file.
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("line 23", 5000, 3)) << p.ScreenText();
  EXPECT_EQ(ReadAll(file), expected);

  // Escape goes back with the link selected again.
  p.Send(xterm::Esc);
  ASSERT_TRUE(p.WaitForText("line 1", 5000, 3)) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return SelectedColours(p, 5, 5, 8); })) << p.ScreenText();
  EXPECT_EQ(ReadAll(file), expected);

  // F3 and Y delete it: the target becomes 0, start and length stay.
  p.Send(xterm::F3);
  ASSERT_TRUE(p.WaitForText("<Y>es    <N>o", 5000, 13)) << p.ScreenText();
  p.Send("y");
  ASSERT_TRUE(p.WaitUntil([&] { return p.ScreenText().find("<Y>es") == std::string::npos; }));
  ASSERT_TRUE(p.WaitUntil([&] { return !SelectedColours(p, 5, 5, 8); })) << p.ScreenText();
  expected.replace(200, 100, Record("line 3", {{0, 5, 4}}));
  EXPECT_TRUE(p.WaitUntil([&] { return ReadAll(file) == expected; }));

  // F8 leaves for the file menu; Quit ends the program.
  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("5");
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(p.TerminalRestored());
  EXPECT_EQ(ReadAll(file), expected);
}

// A stop from outside (kill -TSTP) and the continue after it: the link screen comes back whole, and goes on drawing
// as it should.
TEST(LinkScreenE2eTest, StopAndContinueBringTheScreenBackWhole) {
  Folder dir;
  {
    std::ofstream out(dir.path() + "/doc.qdv", std::ios::binary);
    for (int n = 1; n <= 100; ++n) out << Record("line " + std::to_string(n));
  }
  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(OpenLinkFile(p, "doc.qdv"));
  ASSERT_TRUE(p.WaitForText("line 1", 5000, 3)) << p.ScreenText();
  p.Settle();
  const std::string before = p.ScreenText();

  p.Kill(SIGTSTP);
  p.Settle(300);
  p.Kill(SIGCONT);
  p.Settle(300);
  EXPECT_EQ(p.ScreenText(), before);
  EXPECT_TRUE(p.AltScreen());

  p.Send(xterm::PgDn);
  ASSERT_TRUE(p.WaitForText("line 23", 5000, 3)) << p.ScreenText();
  p.Settle();
  EXPECT_EQ(p.RowText(3).substr(0, 9), " line 23 ") << p.ScreenText();
  EXPECT_EQ(p.RowText(1).substr(0, 7), "Quendal") << p.ScreenText();
  p.Kill(SIGTERM);
  EXPECT_EQ(p.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(p.TerminalRestored());
}

}  // namespace
