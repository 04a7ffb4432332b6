// The program launcher between two link screens: what a program link runs
// and how, the pause, the messages, and the page, selection and history
// that come back. Real programs run in a pseudo-terminal; small shell
// scripts stand in for batch files and programs and leave notes of how
// they were called.
#include "reading/program_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../document/page_test_documents.h"
#include "document/page_state.h"
#include "launch/swap_exec.h"
#include "reading/follow.h"
#include "reading/reading_screen.h"
#include "reading/settings.h"
#include "platform/files.h"
#include "platform/scan_codes.h"
#include "support/program_reset.h"
#include "support/test_support.h"
#include "ui/screen.h"
#include "maker/link_screen.h"
#include "maker/launcher.h"

namespace {

using testdoc::Line;
using testdoc::SetLink;

class LauncherTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    TakeScreenSaveBuffer();
    SkipRunPrompt() = true;
    SwapMethod() = 7;
    setenv("COMSPEC", "/bin/sh", 1);
  }
  // A fresh program for the next case of a table.
  void Fresh() {
    ResetProgramState(input);
    TakeScreenSaveBuffer();
    SkipRunPrompt() = true;
    state = MakerState{};
  }
  void TearDown() override {
    SkipRunPrompt() = false;
    unsetenv("COMSPEC");
    PlatformTest::TearDown();
  }
  // A one-page document whose first line is a program link over the text.
  void OpenProgramLink(const std::string& text) {
    std::vector<LineRecord> doc = testdoc::Numbered(5);
    doc[0] = Line(text);
    SetLink(doc[0], 1, kProgramTarget, 2, static_cast<int>(text.size()));
    Open(doc);
  }
  void Open(const std::vector<LineRecord>& doc) {
    dir.Write("doc.qdv", testdoc::Bytes(doc));
    input.Keys("2").Keys("doc.qdv").Key(key::Enter);
  }
  // Enter on the selected link, then the launcher.
  void RunSelected() {
    input.Key(key::Enter);
    RunLinkScreen(state);
    ASSERT_TRUE(state.executeRequested);
    Launch();
  }
  void Launch() {
    ProgramLauncher(state);
  }
  void Script(const std::string& name, const std::string& body, bool executable = true) {
    dir.Write(name, "#!/bin/sh\n" + body + "\n");
    chmod((dir.path() + "/" + name).c_str(), executable ? 0755 : 0644);
  }
  std::string MessageText() const {
    const std::string t = RowText(11, 27, 54);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  std::string Cwd() const {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
  }

  TempDir dir;
  MakerState state;
};

TEST_F(LauncherTest, WhatTheLinkRunsAndHow) {
  struct Case {
    const char* link;
    const char* expect;  // what the program wrote into ran.txt
  } cases[] = {
      // An executable without an extension is started directly, with the
      // case the link shows.
      {"Prog One two", "direct:One two"},
      // A script standing for a batch file goes to the interpreter.
      {"report Arg", "batch:Arg"},
      // Redirection in the program word: the interpreter runs the line.
      {"cat<in.txt>ran.txt", "from in.txt"},
      // A program word with a "." is started directly: no redirection.
      {"Prog.x > out", "x:> out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Fresh();
    Script("Prog", "echo \"direct:$*\" > ran.txt");
    Script("report.bat", "echo \"batch:$1\" > ran.txt", false);
    Script("Prog.x", "echo \"x:$*\" > ran.txt");
    dir.Write("in.txt", "from in.txt\n");
    (void)FileDelete("ran.txt");  // may not be there yet
    OpenProgramLink(c.link);
    RunSelected();
    EXPECT_EQ(dir.Read("ran.txt"), std::string(c.expect) + "\n");
    EXPECT_TRUE(input.Done());  // a blank screen: no pause
  }
}

// The plan the reader hands to its resident part: the same search and the
// same interpreter rules as the maker's run, from the current folder.
TEST_F(LauncherTest, PlansFromTheCurrentFolder) {
  Script("Prog", "true");
  Script("report.bat", "true", false);
  struct Case {
    const char* line;
    std::string program, arguments;
    bool shell;
  } cases[] = {
      {"   ", "", "", false},
      {"DoS", "/bin/sh", "", true},
      {" command.com ", "/bin/sh", "", true},
      {"Prog  a  b ", "./Prog", "a  b", false},
      {"report x", "/bin/sh", "/c '/bin/sh' './report.bat' x", false},
      {"sort<data.txt", "/bin/sh", "/c sort<data.txt", false},
      {"no-such-program-here x", "/bin/sh", "/c no-such-program-here x", false},
  };
  for (const Case& c : cases) {
    const RunPlan plan = PlanProgramRun(c.line);
    EXPECT_EQ(plan.program, c.program) << c.line;
    EXPECT_EQ(plan.arguments, c.arguments) << c.line;
    EXPECT_EQ(plan.shell, c.shell) << c.line;
  }
  const RunPlan sh = PlanProgramRun("sh -c true");  // found along PATH
  EXPECT_EQ(sh.program.front(), '/');
  EXPECT_EQ(sh.arguments, "-c true");
}

TEST_F(LauncherTest, ProgramInAnotherFolderRunsThereAndTheFolderComesBack) {
  mkdir((dir.path() + "/Tools").c_str(), 0755);
  Script("Tools/where", "pwd > ran.txt; echo \"$*\" >> ran.txt");
  const std::string before = Cwd();
  OpenProgramLink("Tools/where Here");
  RunSelected();
  EXPECT_EQ(dir.Read("Tools/ran.txt"), dir.path() + "/Tools\nHere\n");
  EXPECT_EQ(Cwd(), before);

  // A folder that does not exist: nothing runs, nothing is left behind.
  Fresh();
  OpenProgramLink("Missing/where");
  input.Key(key::Enter);
  RunLinkScreen(state);
  input.Then([&] { EXPECT_EQ(MessageText(), "Path not found"); }).Key(key::Enter);
  Launch();
  EXPECT_EQ(Cwd(), before);
  EXPECT_FALSE(FileExists("temp.zzz"));
}

// SIGTERM or SIGHUP ends the program through Halt; one that comes at the
// pause after a run leaves no history file and the first folder current.
TEST_F(LauncherTest, EndAtThePauseLeavesNoHistoryFileAndTheFolderBack) {
  mkdir((dir.path() + "/Tools").c_str(), 0755);
  Script("Tools/where", "echo ran");
  const std::string before = Cwd();
  OpenProgramLink("Tools/where");
  input.Key(key::Enter);
  RunLinkScreen(state);
  input.Then([&] {
    EXPECT_EQ(RowText(2, 68, 80), "Press any key");
    Halt(0);
  });
  EXPECT_THROW(Launch(), HaltCalled);
  EXPECT_EQ(Cwd(), before);
  EXPECT_FALSE(FileExists("temp.zzz"));
  EXPECT_FALSE(FileExists("Tools/temp.zzz"));
}

TEST_F(LauncherTest, ShellWordsOpenTheInterpreterWithoutArgumentsOrPause) {
  Script("shell.sh", "echo \"shell:$#\" > ran.txt");
  setenv("COMSPEC", (dir.path() + "/shell.sh").c_str(), 1);
  for (const char* word : {"DoS", "command", "COMMAND.COM"}) {
    SCOPED_TRACE(word);
    Fresh();
    (void)FileDelete("ran.txt");  // may not be there yet
    OpenProgramLink(word);
    RunSelected();  // a pause would wait for a key the script does not hold
    EXPECT_EQ(dir.Read("ran.txt"), "shell:0\n");
  }
}

TEST_F(LauncherTest, OutputLeftOnTheScreenGetsAPause) {
  dir.Write("data.txt", "pear\napple\n");
  struct Case {
    const char* link;
    const char* row1;  // on the child's screen under "Press any key"
    const char* message;
  } cases[] = {
      {"sort<data.txt", "apple ", ""},
      // Started directly, sort is given "<" as a file name.
      {"sort < data.txt", "cannot read",
       "Program ended with code 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Fresh();
    OpenProgramLink(c.link);
    input.Key(key::Enter);
    RunLinkScreen(state);
    input.Then([&] {
      EXPECT_NE(RowText(1).find(c.row1), std::string::npos) << RowText(1);
      EXPECT_EQ(RowText(2, 68, 80), "Press any key");
      EXPECT_EQ(RowAttrs(2, 68, 68)[0], 0x8F);
    });
    input.Ext(scan::F1);  // an extended key: both bytes are taken
    if (*c.message) input.Then([&] { EXPECT_EQ(MessageText(), c.message); }).Key(key::Enter);
    Launch();
    EXPECT_TRUE(input.Done());
  }
}

TEST_F(LauncherTest, FailedStartsSayErrorInShell) {
  Script("notes.txt", "echo never > ran.txt", false);
  for (const char* link : {"notes.txt", "missing.exe", "."}) {
    SCOPED_TRACE(link);
    Fresh();
    OpenProgramLink(link);
    input.Key(key::Enter);
    RunLinkScreen(state);
    input.Then([&] { EXPECT_EQ(MessageText(), "Error in Shell"); }).Key(key::Enter);
    Launch();
    EXPECT_TRUE(input.Done());
  }
  EXPECT_FALSE(FileExists("ran.txt"));
}

TEST_F(LauncherTest, EmptyLinkTextRunsNothing) {
  OpenProgramLink("     ");
  input.Key(key::Enter);
  RunLinkScreen(state);
  input.Then([&] { EXPECT_EQ(MessageText(), "No program to run"); }).Key(key::Enter);
  Launch();
  EXPECT_TRUE(input.Done());
}

TEST_F(LauncherTest, AskedFirstUnlessTheSettingSkipsIt) {
  SkipRunPrompt() = false;
  Script("Prog", "echo ran > ran.txt");
  OpenProgramLink("Prog");
  input.Key(key::Enter);
  RunLinkScreen(state);
  input.Then([] { EXPECT_NE(RowText(11).find("Execute program?"), std::string::npos); }).Keys("n");
  Launch();
  EXPECT_FALSE(FileExists("ran.txt"));
  input.Keys("y");
  Launch();
  EXPECT_EQ(dir.Read("ran.txt"), "ran\n");
}

// A document whose first page links to the second, where a program link
// sits in the second slot of its line.
std::vector<LineRecord> TwoPages() {
  std::vector<LineRecord> doc = testdoc::Numbered(40);
  doc[1] = Line("go to page two");
  SetLink(doc[1], 1, 23, 2, 5);
  doc[24] = Line("other Check more");
  SetLink(doc[24], 1, 30, 2, 5);
  SetLink(doc[24], 2, kProgramTarget, 8, 5);
  return doc;
}

// The work files of a run (history, swap file) go into a private folder of
// the program's own under $XDG_RUNTIME_DIR, removed after the run: files of
// the user's that carry the same names are neither read, overwritten nor
// deleted, and the page, the selection and the history come back.
TEST_F(LauncherTest, PageSelectionAndHistoryComeBackWithWorkFilesOutOfTheUsersFolder) {
  const std::vector<std::string> names = {"temp.zzz", "temp.yyy", "swap.zzz", "swap.zyz"};
  for (const std::string& n : names) dir.Write(n, "USERDATA " + n);
  const std::string run = dir.path() + "/run";
  mkdir(run.c_str(), 0700);
  const char* oldRun = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedRun = oldRun ? oldRun : "";
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  SwapMethod() = kSwapDisk;
  Script("Check", "ls > ran.txt; ls \"$XDG_RUNTIME_DIR\"/quendal-* > work.txt");
  Open(TwoPages());
  input.Key(key::Enter);          // follow to page two
  input.Key(key::Tab);            // the program link
  RunSelected();
  if (oldRun) setenv("XDG_RUNTIME_DIR", savedRun.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");

  EXPECT_EQ(dir.Read("ran.txt"), "Check\ndoc.qdv\nran.txt\nrun\nswap.zyz\nswap.zzz\ntemp.yyy\ntemp.zzz\n");
  EXPECT_EQ(dir.Read("work.txt"), "swap.zzz\ntemp.zzz\n");
  for (const std::string& n : names) EXPECT_EQ(dir.Read(n), "USERDATA " + n);
  EXPECT_TRUE(std::filesystem::is_empty(run)) << "the work folder is left behind";
  EXPECT_EQ(state.topRecord, 23);
  EXPECT_EQ(Page().selected.row, 3);
  EXPECT_EQ(Page().selected.slot, 2);
  ASSERT_EQ(History().count, 1);
  EXPECT_EQ(HistoryPageTop(1), 1);
  EXPECT_EQ(RowText(1, 1, 7), "Quendal");
  EXPECT_EQ(RowText(25, 1, 18), "Tab/Enter=activate");
  EXPECT_EQ(RowText(5, 2, 17), "other Check more");
  // Escape still goes back along the history.
  input.Key(key::Esc).Then([&] { EXPECT_EQ(state.topRecord, 1); }).Ext(scan::F8);
  RunLinkScreen(state);
}

int FailCreate(FileCall call, int64_t) { return call == FileCall::Create ? doserr::AccessDenied : 0; }

TEST_F(LauncherTest, NoHistoryFileRunsNothingAndKeepsTheHistory) {
  Script("Check", "echo ran > ran.txt");
  Open(TwoPages());
  input.Key(key::Enter).Key(key::Tab).Key(key::Enter);
  RunLinkScreen(state);
  SetFileCallHook(FailCreate);
  input.Then([&] { EXPECT_EQ(MessageText(), "Cannot execute shell"); }).Key(key::Enter);
  Launch();
  SetFileCallHook(nullptr);
  EXPECT_FALSE(FileExists("ran.txt"));
  EXPECT_EQ(History().count, 1);
  EXPECT_EQ(state.topRecord, 23);
}

}  // namespace
