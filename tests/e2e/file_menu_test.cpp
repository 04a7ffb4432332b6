// The file menu end to end: the real quendal in a pseudo-terminal, started
// in an empty folder, converts a text file from another folder, shows its
// first page, loads the link file again by a name typed in capitals with
// blanks around it, deletes it, and quits.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {


bool Highlighted(const PtyProgram& p, int row) {
  const PtyProgram::Cell c = p.CellAt(row, 30);
  return c.DosBackground() == 7 && c.DosForeground() == 0;
}

TEST(FileMenuE2eTest, ConvertLoadDeleteQuit) {
  Folder work, source;
  std::vector<std::string> lines;
  std::string text;
  for (int n = 1; n <= 30; ++n) {
    lines.push_back("Story line " + std::to_string(n));
    text += lines.back() + "\r\n";
  }
  lines.push_back("");
  std::ofstream(source.path() + "/Story.TXT", std::ios::binary) << text;
  const std::string linkFile = work.path() + "/story.qdv";

  PtyProgram p(ProgramOptions(QUENDAL_BIN, work.path()));
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return Highlighted(p, 16); })) << p.ScreenText();

  // Text File: the file in the other folder becomes story.qdv here.
  p.Send("1");
  ASSERT_TRUE(p.WaitForText("Text file to format: ", 5000, 10)) << p.ScreenText();
  p.Send(source.path() + "/story.txt");
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Story line 1", 5000, 3)) << p.ScreenText();
  EXPECT_NE(p.RowText(24).find("Story line 22"), std::string::npos) << p.ScreenText();
  EXPECT_EQ(ReadAll(linkFile), LinkFileOf(lines));
  EXPECT_FALSE(std::filesystem::exists(source.path() + "/story.qdv"));

  // F8: back to the menu, the highlight where it was.
  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return Highlighted(p, 16); })) << p.ScreenText();

  // Link: the same file by a name in capitals with blanks around it.
  p.Send("2");
  ASSERT_TRUE(p.WaitForText("Link File to load: ", 5000, 10)) << p.ScreenText();
  p.Send("  STORY.QDV  ");
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Story line 1", 5000, 3)) << p.ScreenText();

  // F8 and Delete, answered Yes.
  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return Highlighted(p, 17); })) << p.ScreenText();
  p.Send("4");
  ASSERT_TRUE(p.WaitForText(".QDV FILE TO DELETE: ", 5000, 10)) << p.ScreenText();
  p.Send("story.qdv");
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Delete this", 5000, 11)) << p.ScreenText();  // the mouse cursor may cover a letter
  p.Send("y");
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return Highlighted(p, 19); })) << p.ScreenText();
  EXPECT_FALSE(std::filesystem::exists(linkFile));

  // Quit: Down to it and Enter.
  p.Send(xterm::Down);
  ASSERT_TRUE(p.WaitUntil([&] { return Highlighted(p, 20); })) << p.ScreenText();
  p.Send(xterm::Enter);
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(p.TerminalRestored());
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

}  // namespace
