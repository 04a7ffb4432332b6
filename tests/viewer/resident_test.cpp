// The viewer's resident loop with a stand-in for the viewing logic and for
// SwapExec: the swap file choice, the end or restart when the viewing
// logic finishes, what a program run may change, and the overlay loader's
// search and its run-time error report.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launch/swap_exec.h"
#include "platform/heap.h"
#include "support/test_support.h"
#include "viewer/overlay.h"
#include "viewer/resident.h"

namespace {

// Records the arguments of one SwapExec call, so a test can check what a run was given.
struct SwapCall {
  std::string program, arguments, swapFile;
  uint8_t method;
};

class ResidentTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The resident variables are reset before each test, so nothing from an earlier run leaks into
    // one.
    Resident() = ResidentVars{};
  }
  TempDir dir;
  std::vector<SwapCall> runs;
  std::vector<std::string> events;
  SwapExecCall swap = [this](const std::string& p, const std::string& a, const std::string& s,
                             uint8_t m) {
    events.push_back("swap");
    runs.push_back({p, a, s, m});
    return uint16_t(0x0005);
  };
};

// A viewing logic that asks for one program run, then finishes.
ViewingCalls OneRun(std::vector<std::string>& events, int& mainCalls) {
  ViewingCalls c;
  c.init = [&events] { events.push_back("init"); };
  c.emptyBuffer = [&events] { events.push_back("empty"); };
  c.main = [&events, &mainCalls](ResidentVars& v) {
    events.push_back("main");
    ++mainCalls;
    // Only odd calls ask for a run: the first call of main requests one, the second finishes the
    // viewing logic.
    v.RunRequest = mainCalls % 2 == 1;
    if (v.RunRequest) {
      v.programPath = "/bin/true";
      v.arguments = "a b";
      v.runMethod = 4;
    }
  };
  return c;
}

// Each run's swap file lies in a fresh private folder of the viewer's own
// (under $XDG_RUNTIME_DIR here), removed after the run; a file of the
// user's named like it is left alone.
TEST_F(ResidentTest, SwapFileGoesIntoAPrivateFolderOfItsOwn) {
  const std::string run = dir.path() + "/run";
  // The runtime folder is made with mode 0700, the same mode the work folder must have during the
  // run.
  mkdir(run.c_str(), 0700);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  // The user's own "swap.zzz" is written into the test folder to show that a file of that name
  // outside the work folder is not touched.
  dir.Write("swap.zzz", "USERDATA");
  bool folderDuringRun = false;
  SwapExecCall look = [&](const std::string& p, const std::string& a, const std::string& s,
                          uint8_t m) {
    struct stat st;
    const std::string folder = s.substr(0, s.rfind('/'));
    folderDuringRun = stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                      (st.st_mode & 0777) == 0700;
    return swap(p, a, s, m);
  };
  int mainCalls = 0;
  ViewingCalls calls = OneRun(events, mainCalls);
  RunViewer(calls, look, true);
  // The environment is put back before the asserts, since a failing ASSERT returns at once and
  // would leave the changed value.
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");

  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].swapFile.starts_with(run + "/quendal-")) << runs[0].swapFile;
  EXPECT_TRUE(runs[0].swapFile.ends_with("/swap.zzz")) << runs[0].swapFile;
  EXPECT_TRUE(folderDuringRun);
  // The work folder must be removed after the run, leaving the runtime folder empty.
  EXPECT_TRUE(std::filesystem::is_empty(run)) << "the work folder is left behind";
  EXPECT_EQ(dir.Read("swap.zzz"), "USERDATA");
  EXPECT_EQ(runs[0].program, "/bin/true");
  EXPECT_EQ(runs[0].arguments, "a b");
  EXPECT_EQ(runs[0].method, 4);
  EXPECT_EQ(Resident().runResult, 0x0005);
}

// In a work folder that already holds "swap.zzz" the other name is taken.
TEST_F(ResidentTest, SwapFileIsSwapZyzWhenSwapZzzIsThere) {
  const std::string folder = dir.path() + "/";
  EXPECT_EQ(ChooseSwapFile(folder), folder + "swap.zzz");
  dir.Write("swap.zzz", "left over");
  // With "swap.zzz" already there, ChooseSwapFile takes "swap.zyz" instead.
  EXPECT_EQ(ChooseSwapFile(folder), folder + "swap.zyz");
}

TEST_F(ResidentTest, WithAParameterTheViewerEndsWhenTheViewingLogicFinishes) {
  int mainCalls = 0;
  ViewingCalls calls = OneRun(events, mainCalls);
  RunViewer(calls, swap, true);
  // The overlay is emptied before the run, never called during it.
  EXPECT_EQ(events, (std::vector<std::string>{"init", "main", "empty", "swap", "main"}));
}

TEST_F(ResidentTest, WithoutAParameterTheViewingLogicStartsAgain) {
  int mainCalls = 0;
  ViewingCalls calls = OneRun(events, mainCalls);
  auto finishing = calls.main;
  calls.main = [&](ResidentVars& v) {
    // The check comes before the count rises: calls one to four are run, finish, run, finish, and
    // the fifth call halts with the count at 4.
    if (mainCalls == 4) Halt(0);  // the reader quits on the third start
    finishing(v);
  };
  try {
    RunViewer(calls, swap, false);
    FAIL() << "the loop returned";
  } catch (const HaltCalled&) {
  }
  EXPECT_EQ(mainCalls, 4);
  EXPECT_EQ(runs.size(), 2u);
  // Restarting the viewing logic calls main again but not init.
  EXPECT_EQ(std::count(events.begin(), events.end(), "init"), 1);
}

TEST_F(ResidentTest, HeapGoesBackToTheViewersMarkWhenItFinishes) {
  ViewingCalls calls;
  size_t before = 0;
  calls.init = [&] {
    // Memory taken before the mark is outside what the viewer gives back.
    HeapTake(100);  // kept: taken before the mark
    Resident().heapMark = MarkHeap();
    before = HeapBlocksInUse();
  };
  calls.emptyBuffer = [] {};
  calls.main = [](ResidentVars& v) {
    HeapTake(1000);
    HeapTake(1000);
    v.RunRequest = false;
  };
  RunViewer(calls, swap, true);
  // The two blocks taken in main are freed back to the mark, so the count of blocks in use is what
  // it was at the mark.
  EXPECT_EQ(HeapBlocksInUse(), before);
}

TEST_F(ResidentTest, ARunChangesNoResidentVariableButTheResult) {
  ResidentVars atReturn;
  int mainCalls = 0;
  ViewingCalls calls;
  calls.init = [] {};
  calls.emptyBuffer = [] {};
  // The first call sets every resident variable and asks a run; the second checks that only
  // runResult changed across the run.
  calls.main = [&](ResidentVars& v) {
    ++mainCalls;
    if (mainCalls == 1) {
      v.var1 = -299;
      v.var2 = 123456;
      v.var3 = 77;
      v.var4 = 15;
      v.var5 = 1;
      v.programPath = std::string(255, 'p');
      v.arguments = std::string(200, 'a');
      v.viewerText = "doc.qdv";
      v.var9 = 1;
      v.runMethod = 7;
      v.heapMark = MarkHeap();
      v.RunRequest = true;
      atReturn = v;
      return;
    }
    ResidentVars expected = atReturn;
    expected.runResult = 0x0302;
    EXPECT_TRUE(v == expected) << "a resident variable other than the result changed";
    EXPECT_EQ(v.runResult, 0x0302);
    v.RunRequest = false;
  };
  SwapExecCall missing = [](const std::string&, const std::string&, const std::string&, uint8_t) {
    return uint16_t(0x0302);
  };
  RunViewer(calls, missing, true);
  EXPECT_EQ(mainCalls, 2);
}

TEST(OverlaySearchTest, ViewerFolderFirstThenAbsolutePathFolders) {
  TempDir cwd;
  namespace fs = std::filesystem;
  for (const char* d : {"prog", "p1", "p2", "rel"}) fs::create_directory(cwd.path() + "/" + d);
  const std::string prog = cwd.path() + "/prog", p1 = cwd.path() + "/p1", p2 = cwd.path() + "/p2";
  cwd.Write("DOVRANE.OVR", "in the current folder");
  cwd.Write("rel/DOVRANE.OVR", "in a relative PATH entry");
  cwd.Write("p2/DOVRANE.OVR", "x");
  // The PATH holds the relative entries "rel" and "." and an empty one, then two absolute folders;
  // only p2 holds the overlay among those absolute folders.
  const std::string path = "rel:.::" + p1 + ":" + p2;
  // The copies in the current folder and in "rel" are passed over: only absolute PATH folders are
  // searched after the viewer's own.
  EXPECT_EQ(FindOverlayFile("DOVRANE.OVR", prog, path), p2 + "/DOVRANE.OVR");
  cwd.Write("prog/DOVRANE.OVR", "x");
  // Once the viewer's folder holds the file, it is found there before any PATH folder.
  EXPECT_EQ(FindOverlayFile("DOVRANE.OVR", prog, path), prog + "/DOVRANE.OVR");
  // A folder of that name is no overlay.
  fs::create_directory(p1 + "/X.OVR");
  EXPECT_EQ(FindOverlayFile("X.OVR", prog, path), "");
  // With no viewer folder and only relative PATH entries, no file is found.
  EXPECT_EQ(FindOverlayFile("DOVRANE.OVR", "", "rel:."), "");
}

class OverlayLoadTest : public PlatformTest {
 protected:
  void TearDown() override {
    if (oldPath) setenv("PATH", oldPath->c_str(), 1);
    PlatformTest::TearDown();
  }
  void SetPath(const std::string& p) {
    const char* old = std::getenv("PATH");
    // The first value of PATH is saved only once, so several SetPath calls still restore the one
    // from before the test.
    if (!oldPath) oldPath = old ? old : "";
    setenv("PATH", p.c_str(), 1);
  }
  std::optional<std::string> oldPath;
};

TEST_F(OverlayLoadTest, MissingOrBrokenOverlayStopsAtViewerInitWithARunTimeError) {
  struct Case {
    const char* content;  // nullptr: no file
    int code;
  };
  // No file gives kOverlayNotFound; a file of plain text or an empty file gives kOverlayReadError.
  for (const Case& c : {Case{nullptr, kOverlayNotFound}, Case{"just some text\n", kOverlayReadError},
                        Case{"", kOverlayReadError}}) {
    TempDir dir;
    if (c.content) dir.Write("DOVRANE.OVR", c.content);
    SetPath(dir.path());
    // Opening does not stop the program even when the file is missing or broken; it only finds the
    // path.
    OverlayOpen(kOverlayOpenName);
    if (c.content) {
      EXPECT_EQ(OverlayPath(), dir.path() + "/DOVRANE.OVR");
    }
    ViewingCalls calls = OverlayCalls();
    int halted = -1;
    try {
      // The run-time error comes from the init call of the overlay's viewing calls, as a halt with
      // that error code; -1 stays when no halt comes.
      calls.init();
    } catch (const HaltCalled& h) {
      halted = h.code;
    }
    EXPECT_EQ(halted, c.code) << (c.content ? c.content : "(missing)");
  }
}

}  // namespace
