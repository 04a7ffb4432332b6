// Program runs and signals end to end, in both programs: a child that
// never stops writing is still stopped by Ctrl-C, by SIGTERM and SIGHUP,
// and by the terminal going away, with no process left behind; the work
// files of a run stay out of the user's folders; the line being typed is
// kept when the maker is ended; a stop and continue, Ctrl-Z and fg, and
// every signal whose default ends a program leave the terminal as it was.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

#ifndef DOVRANE_BIN
#define DOVRANE_BIN ""
#endif

namespace {

namespace fs = std::filesystem;

constexpr int32_t kProgram = -1;
// How long the user may wait for a program to give way to Ctrl-C, a
// signal or a closed terminal.
constexpr int kPatienceMs = 2000;
constexpr int kClosedTerminalMs = 3000;
constexpr std::string_view kCtrlC = "\x03", kCtrlZ = "\x1a";

// The state letter of /proc/<pid>/stat ('R', 'S', 'T', 'Z', ...), or 0
// when there is no such process.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return 0;
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = all.rfind(')');
  return close != std::string::npos && close + 2 < all.size() ? all[close + 2] : 0;
}

// Gone, or ended and only waiting to be reaped.
bool ProcessGone(pid_t pid) {
  const char state = ProcessState(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
}

bool Selected(const PtyProgram& p, int row, int from, int to) {
  for (int c = from; c <= to; ++c)
    if (p.CellAt(row, c).DosBackground() != 7) return false;
  return true;
}

// The settings record (record 19 of the help file) with "disk" in its swap
// field, so that every run writes the program's memory to a swap file.
void StoreDiskSwap(const std::string& helpFile) {
  std::fstream f(helpFile, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(19 * 2000 + 320);
  f.write("\x04" "disk", 5);
}

enum class Kind { Maker, Viewer };
std::string KindName(Kind k) { return k == Kind::Maker ? "Maker" : "Viewer"; }

// A document in a fresh folder whose first line holds a program button
// (columns 6 on), opened in the maker's link screen or the reader with the
// button selected.
class RunE2e {
 public:
  void WriteDocument(const std::string& command) {
    command_ = command;
    if (!fs::exists(dir.path() + "/dorvask.hlp"))
      fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
    std::ofstream out(dir.path() + "/doc.qdv", std::ios::binary);
    out << Record("run " + command, {{kProgram, 6, int(command.size())}});
    for (int n = 2; n <= 30; ++n) out << Record("line " + std::to_string(n));
  }

  void Start(Kind kind, const std::string& command,
             const std::function<void(PtyProgram::Options&)>& adjust = {}) {
    WriteDocument(command);
    Launch(kind, adjust);
  }

  // The program over the document already written.
  void Launch(Kind kind, const std::function<void(PtyProgram::Options&)>& adjust = {}) {
    const std::string& command = command_;
    auto o = kind == Kind::Maker ? ProgramOptions(QUENDAL_BIN, dir.path())
                                 : ProgramOptions(DOVRANE_BIN, dir.path(), {"doc.qdv"});
    o.env.push_back({"QUENDAL_PRINTER", dir.path() + "/printer"});
    o.env.push_back({"COMSPEC", "/bin/sh"});
    if (adjust) adjust(o);
    p = std::make_unique<PtyProgram>(o);
    ASSERT_TRUE(p->Started());
    if (kind == Kind::Maker) {
      ASSERT_TRUE(p->WaitForText("QUENDAL")) << p->ScreenText();
      ASSERT_TRUE(OpenLinkFile(*p, "doc.qdv"));
    }
    ASSERT_TRUE(p->WaitForText("run " + command, 5000, 3)) << p->ScreenText();
    ASSERT_TRUE(ButtonSelected()) << p->ScreenText();
  }

  ::testing::AssertionResult ButtonSelected() {
    if (p->WaitUntil([&] { return Selected(*p, 3, 6, 5 + int(command_.size())); }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the button is not selected";
  }

  // Enter and yes to "Execute program?".
  void RunButton() {
    p->Send(xterm::Enter);
    ASSERT_TRUE(p->WaitForText("Execute progra")) << p->ScreenText();
    p->Send("y");
  }

  // The pid a script wrote into a file of the folder before it went on.
  pid_t ChildPid(const std::string& file = "pid.txt") {
    std::string pid;
    if (!p->WaitUntil([&] { return !(pid = ReadAll(dir.path() + "/" + file)).empty() &&
                                   pid.back() == '\n'; }, 10000))
      return -1;
    return static_cast<pid_t>(std::stol(pid));
  }

  // A screen full of the child's output.
  ::testing::AssertionResult Flooded() {
    if (p->WaitUntil([&] { return p->RowText(12).starts_with("y ") &&
                                  p->RowText(20).starts_with("y "); }, 10000))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no output of the child:\n" << p->ScreenText();
  }

  Folder dir;
  std::unique_ptr<PtyProgram> p;

 private:
  Kind kind_ = Kind::Maker;
  std::string command_;
};

constexpr const char* kYes = "echo $$ > pid.txt; exec yes";

// ---- 1. A child that never stops writing ------------------------------

class WritingChildE2e : public RunE2e, public ::testing::TestWithParam<Kind> {};

TEST_P(WritingChildE2e, CtrlCReachesItAndTheProgramGoesOn) {
  WriteScript(dir.path() + "/flood.sh", kYes);
  ASSERT_NO_FATAL_FAILURE(Start(GetParam(), "./flood.sh"));
  ASSERT_NO_FATAL_FAILURE(RunButton());
  const pid_t child = ChildPid();
  ASSERT_GT(child, 0);
  ASSERT_TRUE(Flooded());

  p->Send(kCtrlC);
  EXPECT_TRUE(p->WaitUntil([&] { return ProcessGone(child); }, kPatienceMs))
      << "state " << ProcessState(child);
  ASSERT_TRUE(p->WaitForText("Press any key", 5000, 2)) << p->ScreenText();
  p->Send("x");
  ASSERT_TRUE(p->WaitForText("with code 130")) << p->ScreenText();
  p->Send(xterm::Enter);
  ASSERT_TRUE(ButtonSelected()) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("run ./flood.sh", 5000, 3)) << p->ScreenText();

  p->Kill(SIGTERM);
  EXPECT_EQ(p->WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(p->TerminalRestored());
}

TEST_P(WritingChildE2e, EndingSignalsEndItsGroupAndTheProgram) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(sig));
    // The child and one it leaves writing in the background, in its group.
    WriteScript(dir.path() + "/flood.sh",
                "yes >/dev/null & echo $! > bg.txt; " + std::string(kYes));
    fs::remove(dir.path() + "/pid.txt");
    fs::remove(dir.path() + "/bg.txt");
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), "./flood.sh"));
    ASSERT_NO_FATAL_FAILURE(RunButton());
    const pid_t child = ChildPid(), background = ChildPid("bg.txt");
    ASSERT_GT(child, 0);
    ASSERT_GT(background, 0);
    ASSERT_TRUE(Flooded());

    p->Kill(sig);
    EXPECT_EQ(p->WaitExit(kPatienceMs), 128 + sig) << p->ScreenText();
    EXPECT_TRUE(p->WaitUntil([&] { return ProcessGone(child); }, 500))
        << "state " << ProcessState(child);
    EXPECT_TRUE(p->WaitUntil([&] { return ProcessGone(background); }, 500))
        << "state " << ProcessState(background);
    if (sig == SIGTERM) {
      EXPECT_TRUE(p->TerminalRestored());
    }
    EXPECT_FALSE(fs::exists(dir.path() + "/temp.zzz"));
  }
}

// The terminal closed while the child writes (a terminal window closed, a
// tmux session killed): nothing is left running, neither the program nor
// the child. Also when the program never hears the hang-up signal, and
// learns of it only from the terminal's failing reads and writes.
TEST_P(WritingChildE2e, ClosedTerminalLeavesNoProcess) {
  for (bool hangUpHeard : {true, false}) {
    SCOPED_TRACE(hangUpHeard ? "SIGHUP delivered" : "SIGHUP blocked");
    WriteScript(dir.path() + "/flood.sh", kYes);
    fs::remove(dir.path() + "/pid.txt");
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), "./flood.sh", [&](PtyProgram::Options& o) {
      if (!hangUpHeard) o.blockedSignals = {SIGHUP};
    }));
    ASSERT_NO_FATAL_FAILURE(RunButton());
    const pid_t child = ChildPid();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(Flooded());
    const pid_t program = p->Pid();

    p->CloseTerminal();
    EXPECT_NE(p->WaitExit(kClosedTerminalMs), -1)
        << "the program is still there, state " << ProcessState(program) << ", "
        << p->CpuNanoseconds() / 1000000 << " ms of processor time";
    EXPECT_TRUE(p->WaitUntil([&] { return ProcessGone(child); }, 500))
        << "the child is still there, state " << ProcessState(child);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, WritingChildE2e,
                         ::testing::Values(Kind::Maker, Kind::Viewer),
                         [](const auto& info) { return KindName(info.param); });

// ---- 3. Work files -----------------------------------------------------

// A folder the user cannot write to (an installed sample, a read-only
// mount) runs a button in the maker as it does in the reader.
TEST(WorkFilesE2e, ReadOnlyFolderRunsAButtonInTheMaker) {
  RunE2e t;
  WriteScript(t.dir.path() + "/say.sh", "echo ran in $(pwd)");
  t.WriteDocument("./say.sh");
  chmod(t.dir.path().c_str(), 0555);
  ASSERT_NO_FATAL_FAILURE(t.Launch(Kind::Maker, [](PtyProgram::Options& o) {
    // Root writes anywhere: the maker runs as a user who cannot.
    if (geteuid() == 0) o.uid = 65534;
  }));
  ASSERT_NO_FATAL_FAILURE(t.RunButton());
  EXPECT_TRUE(t.p->WaitForText("ran in " + t.dir.path(), 5000)) << t.p->ScreenText();
  EXPECT_EQ(t.p->ScreenText().find("Cannot execute shell"), std::string::npos);
  ASSERT_TRUE(t.p->WaitForText("Press any key", 5000, 2)) << t.p->ScreenText();
  t.p->Send("x");
  ASSERT_TRUE(t.ButtonSelected()) << t.p->ScreenText();
  t.p->Send(xterm::F8);
  ASSERT_TRUE(t.p->WaitForText("QUENDAL")) << t.p->ScreenText();
  t.p->Send("5");
  EXPECT_EQ(t.p->WaitExit(), 0);
  chmod(t.dir.path().c_str(), 0755);
}

class UserFilesE2e : public RunE2e, public ::testing::TestWithParam<Kind> {};

// Files of the user's that carry the work files' names, the swap method
// "disk" stored: two runs neither read, overwrite nor delete them, and
// leave no file of their own in the folder.
TEST_P(UserFilesE2e, FilesNamedLikeWorkFilesAreLeftAlone) {
  const std::vector<std::string> names = {"temp.zzz", "temp.yyy", "swap.zzz", "swap.zyz"};
  for (const std::string& n : names) std::ofstream(dir.path() + "/" + n) << "USERDATA " << n;
  fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  StoreDiskSwap(dir.path() + "/dorvask.hlp");
  WriteScript(dir.path() + "/look.sh", "ls -a > seen.txt");
  ASSERT_NO_FATAL_FAILURE(Start(GetParam(), "./look.sh"));
  std::set<std::string> before;
  for (const auto& e : fs::directory_iterator(dir.path())) before.insert(e.path().filename());

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::remove(dir.path() + "/seen.txt");
    ASSERT_NO_FATAL_FAILURE(RunButton());
    ASSERT_TRUE(p->WaitUntil([&] { return fs::exists(dir.path() + "/seen.txt"); }, 10000))
        << p->ScreenText();
    p->Settle();
    ASSERT_TRUE(p->WaitForText("run ./look.sh", 5000, 3)) << p->ScreenText();
    ASSERT_TRUE(ButtonSelected()) << p->ScreenText();
    // What the child saw beside it: the folder as the user made it.
    std::string seen = ReadAll(dir.path() + "/seen.txt");
    std::set<std::string> listed;
    for (size_t at = 0; at < seen.size();) {
      const size_t end = seen.find('\n', at);
      listed.insert(seen.substr(at, end - at));
      at = end == std::string::npos ? seen.size() : end + 1;
    }
    std::set<std::string> expected = before;
    expected.insert({".", "..", "seen.txt"});
    EXPECT_EQ(listed, expected) << seen;
  }
  for (const std::string& n : names) EXPECT_EQ(ReadAll(dir.path() + "/" + n), "USERDATA " + n);
  p->Kill(SIGTERM);
  EXPECT_EQ(p->WaitExit(), 128 + SIGTERM);
  std::set<std::string> after;
  for (const auto& e : fs::directory_iterator(dir.path())) after.insert(e.path().filename());
  before.insert("seen.txt");
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Programs, UserFilesE2e, ::testing::Values(Kind::Maker, Kind::Viewer),
                         [](const auto& info) { return KindName(info.param); });

// ---- 4. Signals ---------------------------------------------------------

// "UNLEFT" typed into line 1 in edit mode, no key after it that saves the
// line: an ending signal saves it before the program ends by the signal.
class TypedLineE2e : public ::testing::TestWithParam<int> {};

TEST_P(TypedLineE2e, TheLineBeingTypedIsSaved) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  {
    std::ofstream out(file, std::ios::binary);
    for (int n = 1; n <= 30; ++n) out << Record("line " + std::to_string(n));
  }
  const std::string original = ReadAll(file);
  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(OpenLinkFile(p, "doc.qdv"));
  p.Send("e");
  ASSERT_TRUE(p.WaitForText(" ==EDITOR IS ON== ", 5000, 2)) << p.ScreenText();
  p.Send(std::string(xterm::Down) + std::string(xterm::Right) + "UNLEFT");
  ASSERT_TRUE(p.WaitForText("UNLEFTline 2", 5000, 4)) << p.ScreenText();
  EXPECT_EQ(ReadAll(file), original) << "nothing written before the end";

  p.Kill(GetParam());
  EXPECT_EQ(p.WaitExit(), 128 + GetParam());
  const std::string got = ReadAll(file);
  ASSERT_EQ(got.size(), original.size());
  EXPECT_EQ(got.substr(100, 100), Record("UNLEFTline 2"));
  EXPECT_EQ(got.substr(0, 100), original.substr(0, 100));
  EXPECT_EQ(got.substr(200), original.substr(200));
}

INSTANTIATE_TEST_SUITE_P(Signals, TypedLineE2e, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The maker's link screen over a document of 100 lines.
std::unique_ptr<PtyProgram> LinkScreen(const Folder& dir, PtyProgram::Options o = {}) {
  {
    std::ofstream out(dir.path() + "/doc.qdv", std::ios::binary);
    for (int n = 1; n <= 100; ++n) out << Record("line " + std::to_string(n));
  }
  if (o.program.empty()) o = ProgramOptions(QUENDAL_BIN, dir.path());
  auto p = std::make_unique<PtyProgram>(o);
  EXPECT_TRUE(p->WaitForText("QUENDAL")) << p->ScreenText();
  EXPECT_TRUE(OpenLinkFile(*p, dir.path() + "/doc.qdv"));
  EXPECT_TRUE(p->WaitForText("line 1", 5000, 3)) << p->ScreenText();
  p->Settle();
  return p;
}

// SIGSTOP cannot be caught; the shell that stopped the program writes its
// lines over the page meanwhile. SIGCONT brings the page back whole.
TEST(SignalsE2e, StopAndContinueRedrawTheWholeScreen) {
  Folder dir;
  auto p = LinkScreen(dir);
  const std::string before = p->ScreenText();

  p->Kill(SIGSTOP);
  ASSERT_TRUE(p->WaitUntil([&] { return ProcessState(p->Pid()) == 'T'; }));
  p->WriteFromOutside("\r\n[1]+  Stopped                 quendal\r\n$ fg\r\nquendal\r\n");
  ASSERT_TRUE(p->WaitUntil([&] { return p->ScreenText() != before; })) << p->ScreenText();
  p->Kill(SIGCONT);
  EXPECT_TRUE(p->WaitUntil([&] { return p->ScreenText() == before; })) << p->ScreenText();
  EXPECT_TRUE(p->AltScreen());

  // Keys act as before.
  p->Send(xterm::PgDn);
  EXPECT_TRUE(p->WaitForText(" line 23 ", 5000, 3)) << p->ScreenText();
  p->Kill(SIGTERM);
  EXPECT_EQ(p->WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(p->TerminalRestored());
}

struct EndingSignal {
  Kind kind;
  int sig;
};
void PrintTo(const EndingSignal& e, std::ostream* os) {
  *os << KindName(e.kind) << sigabbrev_np(e.sig);
}

class EndingSignalE2e : public ::testing::TestWithParam<EndingSignal> {};

// Any signal whose default ends a program: the terminal is given back as
// on SIGTERM, and the parent sees the program ended by that signal.
TEST_P(EndingSignalE2e, TerminalRestoredAndEndedByTheSignal) {
  Folder dir;
  fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  std::ofstream(dir.path() + "/doc.qdv", std::ios::binary) << Record("first line");
  const bool maker = GetParam().kind == Kind::Maker;
  auto o = maker ? ProgramOptions(QUENDAL_BIN, dir.path())
                 : ProgramOptions(DOVRANE_BIN, dir.path(), {"doc.qdv"});
  PtyProgram p(o);
  ASSERT_TRUE(p.WaitForText(maker ? "QUENDAL" : "first line")) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] { return p.AltScreen() && p.MouseMode() != 0; }));
  p.Settle();
  p.Kill(GetParam().sig);
  EXPECT_EQ(p.WaitExit(), 128 + GetParam().sig);
  EXPECT_TRUE(p.TerminalRestored());
  EXPECT_NE(p.Output().find(maker ? "Quendal Text Link Maker" : "Dovrane Text Link Reader"),
            std::string::npos);
  // No core image among the user's files.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("core")) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignalE2e,
    ::testing::Values(EndingSignal{Kind::Maker, SIGQUIT}, EndingSignal{Kind::Maker, SIGUSR1},
                      EndingSignal{Kind::Maker, SIGUSR2}, EndingSignal{Kind::Maker, SIGALRM},
                      EndingSignal{Kind::Maker, SIGINT}, EndingSignal{Kind::Viewer, SIGQUIT},
                      EndingSignal{Kind::Viewer, SIGUSR1}),
    [](const auto& info) {
      return KindName(info.param.kind) + sigabbrev_np(info.param.sig);
    });

// An interactive shell with job control, quiet and with a plain prompt.
PtyProgram::Options Shell(const Folder& dir) {
  auto o = ProgramOptions("/bin/bash", dir.path(), {"--norc", "--noprofile", "-i"});
  o.env.push_back({"HOME", dir.path()});
  o.env.push_back({"PS1", "$ "});
  o.env.push_back({"QUENDAL_PRINTER", dir.path() + "/printer"});
  return o;
}

// Ctrl-Z in the maker started from a shell: the terminal is given back and
// the maker stopped; fg brings it back drawn whole, and it goes on.
TEST(SignalsE2e, CtrlZSuspendsAndFgBringsTheScreenBack) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "no bash";
  Folder dir;
  {
    std::ofstream out(dir.path() + "/doc.qdv", std::ios::binary);
    for (int n = 1; n <= 100; ++n) out << Record("line " + std::to_string(n));
  }
  PtyProgram p(Shell(dir));
  ASSERT_TRUE(p.WaitForText("$ ")) << p.ScreenText();
  p.Send(std::string(QUENDAL_BIN) + "\r");
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(OpenLinkFile(p, "doc.qdv"));
  ASSERT_TRUE(p.WaitForText("line 1", 5000, 3)) << p.ScreenText();
  p.Settle();
  const std::string before = p.ScreenText();

  p.Send(kCtrlZ);
  ASSERT_TRUE(p.WaitUntil([&] { return !p.AltScreen(); })) << p.ScreenText();
  ASSERT_TRUE(p.WaitForText("Stopped")) << p.ScreenText();
  EXPECT_TRUE(p.CursorVisible());
  EXPECT_EQ(p.MouseMode(), 0);
  // The shell is at its prompt again, and answers.
  p.Send("echo back at the shell\r");
  ASSERT_TRUE(p.WaitForText("back at the shell", 5000)) << p.ScreenText();

  p.Send("fg\r");
  ASSERT_TRUE(p.WaitUntil([&] { return p.AltScreen(); })) << p.ScreenText();
  EXPECT_TRUE(p.WaitUntil([&] { return p.ScreenText() == before; })) << p.ScreenText();
  p.Send(xterm::PgDn);
  EXPECT_TRUE(p.WaitForText(" line 23 ", 5000, 3)) << p.ScreenText();
  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("5");
  ASSERT_TRUE(p.WaitUntil([&] { return !p.AltScreen(); })) << p.ScreenText();
  p.Send("exit\r");
  EXPECT_NE(p.WaitExit(), -1);
}

// During a program run Ctrl-Z is the child's: a shell run from a button
// stops its own job, and the maker goes on running.
TEST(SignalsE2e, CtrlZDuringARunGoesToTheChild) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "no bash";
  RunE2e t;
  ASSERT_NO_FATAL_FAILURE(t.Start(Kind::Maker, "dos", [&](PtyProgram::Options& o) {
    o.env.push_back({"COMSPEC", "/bin/bash"});
    o.env.push_back({"HOME", t.dir.path()});
    o.env.push_back({"PS1", "$ "});
  }));
  ASSERT_NO_FATAL_FAILURE(t.RunButton());
  PtyProgram& p = *t.p;
  ASSERT_TRUE(p.WaitForText("Type \"Exit\"", 5000, 1)) << p.ScreenText();
  // The shell's prompt (the system's own start file may set another).
  ASSERT_TRUE(p.WaitUntil([&] { return p.RowText(2).find_first_not_of(' ') != std::string::npos; }))
      << p.ScreenText();
  p.Send("sleep 60\r");
  p.Settle();
  p.Send(kCtrlZ);
  ASSERT_TRUE(p.WaitForText("Stopped")) << p.ScreenText();
  EXPECT_NE(ProcessState(p.Pid()), 'T');
  EXPECT_FALSE(p.AltScreen());
  // The job goes on in the foreground and is ended there.
  p.Send("fg\r");
  ASSERT_TRUE(p.WaitUntil([&] { return p.ScreenText().find("sleep 60", p.ScreenText().find("fg")) !=
                                       std::string::npos; }))
      << p.ScreenText();
  p.Settle();
  p.Send(kCtrlC);
  p.Send("exit\r");
  ASSERT_TRUE(t.ButtonSelected()) << p.ScreenText();
  EXPECT_TRUE(p.WaitForText("run dos", 5000, 3)) << p.ScreenText();
  p.Kill(SIGTERM);
  EXPECT_EQ(p.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(p.TerminalRestored());
}

// ---- 5. Small ones ------------------------------------------------------

TEST(ViewerOptionsE2e, DoubleDashEndsTheOptions) {
  Folder dir;
  std::ofstream(dir.path() + "/-odd.qdv", std::ios::binary) << Record("an odd name");
  std::ofstream(dir.path() + "/doc.qdv", std::ios::binary) << Record("a plain name");
  for (const char* name : {"doc.qdv", "-odd.qdv"}) {
    SCOPED_TRACE(name);
    PtyProgram p(ProgramOptions(DOVRANE_BIN, dir.path(), {"--", name}));
    ASSERT_TRUE(p.WaitForText(name[0] == '-' ? "an odd name" : "a plain name", 5000, 3))
        << p.ScreenText();
    // Started with a file, Escape ends it.
    p.Send(xterm::Esc);
    EXPECT_EQ(p.WaitExit(), 0);
    EXPECT_TRUE(p.TerminalRestored());
  }
}

// The overlay file removed while a program runs: the reader cannot find it
// when it comes back, and says so.
TEST(ViewerOptionsE2e, OverlayRemovedDuringARunIsNotFound) {
  RunE2e t;  // for its folder
  const std::string bin = t.dir.path() + "/bin";
  fs::create_directory(bin);
  fs::copy_file(DOVRANE_BIN, bin + "/dovrane");
  fs::copy_file(fs::path(DOVRANE_BIN).parent_path() / "DOVRANE.OVR", bin + "/DOVRANE.OVR");
  fs::permissions(bin + "/dovrane", fs::perms::owner_all);
  WriteScript(t.dir.path() + "/gone.sh", "rm " + bin + "/DOVRANE.OVR");
  {
    std::ofstream out(t.dir.path() + "/doc.qdv", std::ios::binary);
    out << Record("run ./gone.sh", {{kProgram, 6, 9}});
  }
  fs::copy_file(QUENDAL_HELP_FILE, t.dir.path() + "/dorvask.hlp");
  auto o = ProgramOptions(bin + "/dovrane", t.dir.path(), {"doc.qdv"});
  o.env.push_back({"PATH", "/usr/bin:/bin"});
  PtyProgram p(o);
  ASSERT_TRUE(p.WaitForText("run ./gone.sh", 5000, 3)) << p.ScreenText();
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Execute progra")) << p.ScreenText();
  p.Send("y");
  EXPECT_EQ(p.WaitExit(10000), 208);
  EXPECT_NE(p.Output().find("Runtime error 208"), std::string::npos) << p.Output();
  EXPECT_TRUE(p.TerminalRestored());
}

}  // namespace
