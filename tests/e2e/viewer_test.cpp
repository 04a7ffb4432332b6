// The reader end to end: a link file made by the real quendal (a text file
// converted, a link and a program button made), then read by the real
// dovrane from a folder that cannot be written: a link followed and gone
// back along, a text found, the program button run and the same page back, the end on
// Escape with the terminal given back; the file unchanged byte for byte.
// And a viewer whose overlay is missing or is a text file.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pty_harness.h"

#ifndef DOVRANE_BIN
#define DOVRANE_BIN ""
#endif

namespace {

namespace fs = std::filesystem;

bool Selected(const PtyProgram& p, int row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    const PtyProgram::Cell cell = p.CellAt(row, c);
    if (cell.DosBackground() != 7) return false;
  }
  return true;
}

// Converts story.txt in dir and makes, with the maker's keys, a link from
// "Story" on line 3 to the second page and a program button over line 5.
void MakeDocument(const std::string& dir, const std::string& command) {
  {
    std::ofstream out(dir + "/story.txt");
    for (int n = 1; n <= 60; ++n) out << (n == 5 ? command : "Story line " + std::to_string(n)) << "\n";
  }
  auto o = ProgramOptions(QUENDAL_BIN, dir);
  o.env.push_back({"QUENDAL_PRINTER", dir + "/printer"});
  PtyProgram p(o);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("1");
  ASSERT_TRUE(p.WaitForText("Text file to format: ", 5000, 10)) << p.ScreenText();
  p.Send("story.txt");
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Story line 1", 5000, 3)) << p.ScreenText();
  p.Send(std::string(xterm::Down) + std::string(xterm::Down) + std::string(xterm::Right));
  for (int i = 0; i < 4; ++i) p.Send(xterm::CtrlRight);
  p.Send(xterm::F5);
  ASSERT_TRUE(p.WaitForText(" Link Pending ", 5000, 2)) << p.ScreenText();
  p.Send(xterm::PgDn);
  ASSERT_TRUE(p.WaitForText("Story line 23", 5000, 3)) << p.ScreenText();
  p.Send(xterm::F10);
  ASSERT_TRUE(p.WaitForText("Story line 1", 5000, 3)) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 5, 2, 6); })) << p.ScreenText();
  p.Send(xterm::Home);
  for (int i = 0; i < 4; ++i) p.Send(xterm::Down);
  p.Send(xterm::Right);
  for (size_t i = 1; i < command.size(); ++i) p.Send(xterm::CtrlRight);
  p.Send(xterm::F4);
  ASSERT_TRUE(p.WaitForText("<Y>es    <N>o", 5000, 13)) << p.ScreenText();
  p.Send("y");
  ASSERT_TRUE(p.WaitUntil([&] { return p.ScreenText().find("<Y>es") == std::string::npos; }));
  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("5");
  ASSERT_EQ(p.WaitExit(), 0);
}

TEST(ViewerE2eTest, ReadsAMakersDocumentFollowsRunsAndLeavesItUnchanged) {
  Folder dir;
  // The child writes beside the reader's folder, which cannot be written.
  const std::string command = "touch ../ran.txt";
  MakeDocument(dir.path(), command);
  if (HasFatalFailure()) return;

  // The reader's copy, in a folder of its own that cannot be written.
  const std::string ro = dir.path() + "/ro";
  fs::create_directory(ro);
  fs::copy_file(dir.path() + "/story.qdv", ro + "/story.qdv");
  const std::string original = ReadAll(ro + "/story.qdv");
  // The maker wrote the link (record 3 to record 23) and the button (-1).
  ASSERT_GE(original.size(), 6000u);
  auto target = [&](int record) {
    int32_t t = 0;
    std::memcpy(&t, original.data() + (record - 1) * 100 + 82, 4);
    return t;
  };
  ASSERT_EQ(target(3), 23);
  ASSERT_EQ(target(5), -1);
  struct stat before;
  ASSERT_EQ(stat((ro + "/story.qdv").c_str(), &before), 0);
  chmod((ro + "/story.qdv").c_str(), 0444);
  chmod(ro.c_str(), 0555);

  PtyProgram p(ProgramOptions(DOVRANE_BIN, ro, {"story.qdv"}));
  ASSERT_TRUE(p.WaitForText("Story line 1", 5000, 3)) << p.ScreenText();
  EXPECT_NE(p.RowText(1).find("Dovrane"), std::string::npos) << p.ScreenText();
  EXPECT_TRUE(p.WaitForText("Esc=Back", 5000, 25)) << p.ScreenText();

  // Follow the link and go back.
  ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 5, 2, 6); })) << p.ScreenText();
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Story line 23", 5000, 3)) << p.ScreenText();
  p.Send(xterm::Esc);
  ASSERT_TRUE(p.WaitForText("Story line 1", 5000, 3)) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 5, 2, 6); })) << p.ScreenText();

  // F finds a line further on; Ctrl-PgUp is back on the first page.
  p.Send("f");
  ASSERT_TRUE(p.WaitForText("Text to Search", 5000)) << p.ScreenText();
  p.Send("story LINE 40");
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Story line 40", 5000, 13)) << p.ScreenText();
  p.Send(xterm::CtrlPgUp);
  ASSERT_TRUE(p.WaitForText("Story line 1", 5000, 3)) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 5, 2, 6); })) << p.ScreenText();

  // The program button: the question, the run, the same page back.
  p.Send(xterm::Tab);
  ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 7, 2, 14); })) << p.ScreenText();
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Execute progra", 5000, 11)) << p.ScreenText();
  p.Send("y");
  EXPECT_TRUE(p.WaitUntil([&] { return fs::exists(dir.path() + "/ran.txt"); }, 10000));
  ASSERT_TRUE(p.WaitForText("Story line 1", 10000, 3)) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 7, 2, 14); })) << p.ScreenText();
  EXPECT_NE(p.RowText(1).find("Dovrane"), std::string::npos) << p.ScreenText();

  // Escape with nothing to go back to ends the reader started with a file.
  p.Send(xterm::Esc);
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(p.TerminalRestored());
  EXPECT_NE(p.Output().find("Dovrane Text Link Reader"), std::string::npos);

  chmod(ro.c_str(), 0755);
  EXPECT_EQ(ReadAll(ro + "/story.qdv"), original);
  struct stat after;
  ASSERT_EQ(stat((ro + "/story.qdv").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A program button's output stays on the screen until a key, and a program
// that fails says so, before the document comes back with the button
// selected. A program that prints nothing comes straight back.
TEST(ViewerE2eTest, ProgramOutputAndFailureAreShownBeforeTheDocumentReturns) {
  struct Case {
    const char* command;
    const char* output;   // on the screen after the run; nullptr: nothing
    const char* message;  // the message box after it; nullptr: none
  };
  for (const Case& c : {Case{"seq 4001 4003", "4002", nullptr},
                        Case{"false", nullptr, "with code 1"},
                        Case{"touch made-by-child", nullptr, nullptr}}) {
    SCOPED_TRACE(c.command);
    Folder dir;
    fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
    {
      const std::string command = c.command;
      std::ofstream out(dir.path() + "/run.qdv", std::ios::binary);
      out << Record("A button:") << Record(command, {{-1, 2, static_cast<int>(command.size())}});
      for (int n = 3; n <= 30; ++n) out << Record("Line " + std::to_string(n));
    }
    PtyProgram p(ProgramOptions(DOVRANE_BIN, dir.path(), {"run.qdv"}));
    ASSERT_TRUE(p.WaitForText("A button:", 5000, 3)) << p.ScreenText();
    const int last = static_cast<int>(std::strlen(c.command)) + 1;
    ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 4, 2, last); })) << p.ScreenText();
    p.Send(xterm::Enter);
    ASSERT_TRUE(p.WaitForText("Execute progra", 5000, 11)) << p.ScreenText();
    p.Send("y");
    if (c.output) {
      ASSERT_TRUE(p.WaitForText(c.output, 10000)) << p.ScreenText();
      ASSERT_TRUE(p.WaitForText("Press any key", 5000, 2)) << p.ScreenText();
      p.Settle();
      EXPECT_EQ(p.ScreenText().find("A button:"), std::string::npos) << p.ScreenText();
      p.Send(" ");
    }
    if (c.message) {
      ASSERT_TRUE(p.WaitForText(c.message, 10000)) << p.ScreenText();
      p.Send(xterm::Enter);
    }
    ASSERT_TRUE(p.WaitForText("A button:", 10000, 3)) << p.ScreenText();
    ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 4, 2, last); })) << p.ScreenText();
    p.Settle();
    EXPECT_EQ(p.ScreenText().find("Press any key"), std::string::npos) << p.ScreenText();
    EXPECT_EQ(p.ScreenText().find("Program ended"), std::string::npos) << p.ScreenText();
    p.Send(xterm::F8);
    EXPECT_EQ(p.WaitExit(), 0);
    EXPECT_TRUE(p.TerminalRestored());
  }
}

// A program button clicked with the mouse runs the text the button shows,
// not the mouse cursor's block drawn over the clicked letter.
TEST(ViewerE2eTest, ClickedProgramButtonRunsItsOwnCommand) {
  Folder dir;
  fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  const std::string command = "touch made-by-click";
  {
    std::ofstream out(dir.path() + "/click.qdv", std::ios::binary);
    out << Record(command, {{-1, 2, static_cast<int>(command.size())}});
    for (int n = 2; n <= 30; ++n) out << Record("Line " + std::to_string(n));
  }
  PtyProgram p(ProgramOptions(DOVRANE_BIN, dir.path(), {"click.qdv"}));
  ASSERT_TRUE(p.WaitForText("touch made", 5000, 3)) << p.ScreenText();
  p.Send(xterm::MouseClick(3, 4));
  ASSERT_TRUE(p.WaitForText("Execute progra", 5000, 11)) << p.ScreenText();
  p.Send("y");
  EXPECT_TRUE(p.WaitUntil([&] { return fs::exists(dir.path() + "/made-by-click"); }, 10000))
      << p.ScreenText();
  // The page again, the mouse cursor still on the clicked letter.
  ASSERT_TRUE(p.WaitForText("ch made-by-click", 10000, 3)) << p.ScreenText();
  p.Send(xterm::F8);
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(p.TerminalRestored());
}

// The reader's key row under the mouse: "Shift-Tab=Previous Link" selects
// the link before, "Esc=Back" goes back along a followed link, "P=Print"
// prints.
TEST(ViewerE2eTest, KeyRowLabelsAnswerClicks) {
  Folder dir;
  fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  {
    std::ofstream out(dir.path() + "/keys.qdv", std::ios::binary);
    out << Record("First link", {{30, 2, 5}}) << Record("Second link", {{40, 2, 6}});
    for (int n = 3; n <= 50; ++n) out << Record("Line " + std::to_string(n));
  }
  auto o = ProgramOptions(DOVRANE_BIN, dir.path(), {"keys.qdv"});
  o.env.push_back({"QUENDAL_PRINTER", dir.path() + "/printer"});
  PtyProgram p(o);
  ASSERT_TRUE(p.WaitForText("First link", 5000, 3)) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 3, 2, 6); })) << p.ScreenText();
  p.Send(xterm::Tab);
  ASSERT_TRUE(p.WaitUntil([&] { return Selected(p, 4, 2, 7); })) << p.ScreenText();

  p.Send(xterm::MouseClick(25, 30));
  EXPECT_TRUE(p.WaitUntil([&] { return Selected(p, 3, 2, 6); })) << p.ScreenText();

  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Line 30", 5000, 3)) << p.ScreenText();
  p.Send(xterm::MouseClick(25, 54));
  EXPECT_TRUE(p.WaitForText("First link", 5000, 3)) << p.ScreenText();

  p.Send(xterm::MouseClick(25, 65));
  ASSERT_TRUE(p.WaitForText("Print the Document?", 5000)) << p.ScreenText();
  p.Send("y");
  EXPECT_TRUE(p.WaitUntil([&] { return ReadAll(dir.path() + "/printer").find("Line 50") !=
                                        std::string::npos; }))
      << p.ScreenText();

  p.Send(xterm::F8);
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(p.TerminalRestored());
}

TEST(ViewerE2eTest, MissingOrTextOverlayEndsWithARunTimeError) {
  struct Case {
    const char* overlay;  // nullptr: none
    int code;
    const char* report;
  };
  for (const Case& c : {Case{nullptr, 208, "Runtime error 208"},
                        Case{"This is not a program.\n", 209, "Runtime error 209"}}) {
    Folder dir;
    // The viewer alone in a folder; its overlay is looked for beside it.
    fs::copy_file(DOVRANE_BIN, dir.path() + "/dovrane");
    fs::permissions(dir.path() + "/dovrane", fs::perms::owner_all);
    if (c.overlay) std::ofstream(dir.path() + "/DOVRANE.OVR") << c.overlay;
    auto o = ProgramOptions(dir.path() + "/dovrane", dir.path(), {"x.qdv"});
    o.env.push_back({"PATH", "/nonexistent"});
    PtyProgram p(o);
    EXPECT_EQ(p.WaitExit(), c.code);
    EXPECT_NE(p.Output().find(c.report), std::string::npos) << p.Output();
    EXPECT_TRUE(p.TerminalRestored());
  }
}

}  // namespace
