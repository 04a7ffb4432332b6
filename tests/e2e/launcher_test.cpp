// Program links end to end: the real quendal in a pseudo-terminal runs a
// command that prints, a full-screen program, the interactive shell and a
// program that leaves the terminal in odd modes, and comes back each time
// to the same page with the same link selected.
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

constexpr int32_t kProgram = -1;

bool SelectedColours(const PtyProgram& p, int row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    const PtyProgram::Cell cell = p.CellAt(row, c);
    if (cell.DosBackground() != 7) return false;
  }
  return true;
}

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
}

// Record 2 links to record 23; record 25 holds a plain link and a program
// link whose text is command.
class ProgramLinkE2e : public ::testing::Test {
 protected:
  void Start(const std::string& command) {
    std::filesystem::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
    std::ofstream out(dir.path() + "/doc.qdv", std::ios::binary);
    for (int n = 1; n <= 40; ++n) {
      if (n == 2)
        out << Record("go to page two", {{23, 2, 5}});
      else if (n == 25)
        out << Record("other " + command, {{30, 2, 5}, {kProgram, 8, int(command.size())}});
      else
        out << Record("line " + std::to_string(n));
    }
    out.close();
    auto o = ProgramOptions(QUENDAL_BIN, dir.path());
    o.env.push_back({"QUENDAL_PRINTER", dir.path() + "/printer"});
    o.env.push_back({"COMSPEC", "/bin/sh"});
    p = std::make_unique<PtyProgram>(o);
    ASSERT_TRUE(p->Started());
    ASSERT_TRUE(p->WaitForText("QUENDAL")) << p->ScreenText();
    ASSERT_TRUE(OpenLinkFile(*p, "doc.qdv"));
    ASSERT_TRUE(p->WaitForText("go to page two", 5000, 4)) << p->ScreenText();
    // Follow to the second page, then Tab to the program link.
    p->Send(xterm::Enter);
    ASSERT_TRUE(p->WaitForText("line 23", 5000, 3)) << p->ScreenText();
    p->Send(xterm::Tab);
    ASSERT_TRUE(p->WaitUntil([&] { return SelectedColours(*p, 5, 8, 8 + int(command.size()) - 1); }))
        << p->ScreenText();
  }
  // Enter and yes to "Execute program?".
  void Run() {
    p->Send(xterm::Enter);
    ASSERT_TRUE(p->WaitForText("Execute progra")) << p->ScreenText();
    p->Send("y");
  }
  // The link screen back on the same page with the program link selected,
  // and Escape going back to the first page.
  void ExpectSamePageAndHistory(const std::string& command) {
    // The frame drawn after a run leaves row 2 blank up to the navigation
    // text; until then the screen may still be the one before the run.
    ASSERT_TRUE(p->WaitUntil([&] { return p->CellAt(2, 1).glyph == U' '; }, 10000))
        << p->ScreenText();
    ASSERT_TRUE(p->WaitForText("Quendal    PageUp-down", 5000, 1)) << p->ScreenText();
    ASSERT_TRUE(p->WaitForText("line 23", 5000, 3)) << p->ScreenText();
    EXPECT_TRUE(p->WaitUntil([&] { return SelectedColours(*p, 5, 8, 8 + int(command.size()) - 1); }))
        << p->ScreenText();
    EXPECT_EQ(p->RowText(25).substr(0, 18), "Tab/Enter=activate");
    p->Send(xterm::Esc);
    EXPECT_TRUE(p->WaitForText("go to page two", 5000, 4)) << p->ScreenText();
    p->Send(xterm::F8);
    ASSERT_TRUE(p->WaitForText("QUENDAL")) << p->ScreenText();
    p->Send("5");
    EXPECT_EQ(p->WaitExit(), 0);
    EXPECT_TRUE(p->TerminalRestored());
  }

  Folder dir;
  std::unique_ptr<PtyProgram> p;
};

TEST_F(ProgramLinkE2e, CommandThatPrintsPausesThenTheLinkScreenComesBack) {
  ASSERT_NO_FATAL_FAILURE(Start("echo hello there"));
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_TRUE(p->WaitForText("hello there", 5000)) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("Press any key", 5000, 2)) << p->ScreenText();
  EXPECT_TRUE(p->CellAt(2, 68).blink);
  p->Send("x");
  ExpectSamePageAndHistory("echo hello there");
}

TEST_F(ProgramLinkE2e, FullScreenChildLeavesTheScreenWhole) {
  WriteScript(dir.path() + "/full.sh",
              "printf '\\033[?1049h\\033[2J\\033[Hfull screen\\033[?1000h\\033[?25l'; read k;"
              " printf '\\033[?1049l'");
  ASSERT_NO_FATAL_FAILURE(Start("./full.sh"));
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_TRUE(p->WaitForText("full screen", 5000, 1)) << p->ScreenText();
  p->Send("\r");  // the key goes to the child
  ASSERT_TRUE(p->WaitForText("line 23", 5000, 3)) << p->ScreenText();
  EXPECT_EQ(p->ScreenText().find("full screen"), std::string::npos) << p->ScreenText();
  EXPECT_EQ(p->ScreenText().find("Press any key"), std::string::npos) << p->ScreenText();
  EXPECT_TRUE(p->CursorVisible());
  ExpectSamePageAndHistory("./full.sh");
}

TEST_F(ProgramLinkE2e, ShellRunsUntilExitWithoutPause) {
  ASSERT_NO_FATAL_FAILURE(Start("DOS"));
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_TRUE(p->WaitForText("Type \"Exit\" to return to Quendal..", 5000, 1)) << p->ScreenText();
  p->Send("echo made > made.txt\r");
  ASSERT_TRUE(p->WaitUntil([&] { return ReadAll(dir.path() + "/made.txt") == "made\n"; }))
      << p->ScreenText();
  p->Send("exit\r");
  ExpectSamePageAndHistory("DOS");
}

TEST_F(ProgramLinkE2e, ChildLeavingRawModeAndNoMouseDoesNotUpsetTheMaker) {
  WriteScript(dir.path() + "/odd.sh", "stty raw -echo; printf '\\033[?1000l\\033[?1003l\\033[H\\033[2J'");
  ASSERT_NO_FATAL_FAILURE(Start("./odd.sh"));
  const int mouse = p->MouseMode();
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_TRUE(p->WaitForText("line 23", 5000, 3)) << p->ScreenText();
  EXPECT_EQ(p->MouseMode(), mouse);
  ExpectSamePageAndHistory("./odd.sh");
}

TEST_F(ProgramLinkE2e, ChildThatNeverEndsIsEndedWithTheMaker) {
  ASSERT_NO_FATAL_FAILURE(Start("sleep 1000"));
  ASSERT_NO_FATAL_FAILURE(Run());
  p->Pump(300);
  p->Kill(SIGTERM);
  EXPECT_EQ(p->WaitExit(10000), 128 + SIGTERM);
  EXPECT_TRUE(p->TerminalRestored());
}

// The answer to "Execute program?" and the shell's first command typed in
// one burst: the command reaches the shell.
TEST_F(ProgramLinkE2e, KeysTypedAheadOfTheRunReachTheChild) {
  ASSERT_NO_FATAL_FAILURE(Start("DOS"));
  p->Send(xterm::Enter);
  ASSERT_TRUE(p->WaitForText("Execute progra")) << p->ScreenText();
  p->Send("yecho made > made.txt\r");
  EXPECT_TRUE(p->WaitUntil([&] { return ReadAll(dir.path() + "/made.txt") == "made\n"; }))
      << p->ScreenText();
  p->Send("exit\r");
  ExpectSamePageAndHistory("DOS");
}

// A hang-up while a program runs: the child is ended, the terminal given
// back and no history file is left in the folder.
TEST_F(ProgramLinkE2e, HangUpDuringARunLeavesNoChildAndNoHistoryFile) {
  WriteScript(dir.path() + "/wait.sh", "echo $$ > pid.txt; exec sleep 1000");
  ASSERT_NO_FATAL_FAILURE(Start("./wait.sh"));
  ASSERT_NO_FATAL_FAILURE(Run());
  std::string pid;
  ASSERT_TRUE(p->WaitUntil([&] { return !(pid = ReadAll(dir.path() + "/pid.txt")).empty(); }));
  p->Kill(SIGHUP);
  EXPECT_EQ(p->WaitExit(10000), 128 + SIGHUP);
  EXPECT_TRUE(p->TerminalRestored());
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/temp.zzz"));
  EXPECT_TRUE(p->WaitUntil([&] { return kill(std::stoi(pid), 0) != 0; }, 3000));
}

}  // namespace
