// SwapExec with real child programs: results, the swap file of the disk
// method, the command tail, and what the child inherits.
#include "launch/swap_exec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/heap.h"
#include "support/test_support.h"

namespace {

class SwapExecTest : public PlatformTest {
 protected:
  TempDir dir;
};

// The command goes inside double quotes so the tail splitter hands it to sh -c as one argument; a
// command that itself holds a double quote would be split differently.
uint16_t Shell(const std::string& command, uint8_t method = kSwapXms) {
  return SwapExec("/bin/sh", "-c \"" + command + "\"", "swap.zzz", method);
}

// Exit codes come back as they are, while starts that fail give results with 0x03 in the high
// byte, and the low byte differs by cause. A method mask of 0 gives 0x0200 before anything is run.
TEST_F(SwapExecTest, ResultsOfRunsAndOfStartsThatFail) {
  dir.Write("plain.txt", "not a program\n");
  dir.Write("noformat", "\x7f" "ELF garbage");
  chmod((dir.path() + "/noformat").c_str(), 0755);
  mkdir((dir.path() + "/folder").c_str(), 0755);
  struct Case {
    const char* program;
    const char* arguments;
    uint8_t method;
    uint16_t result;
  } cases[] = {
      {"/bin/sh", "-c \"exit 5\"", kSwapXms, 0x0005},
      {"/bin/sh", "-c \"exit 0\"", kSwapEms, 0x0000},
      {"/bin/sh", "-c \"exit 300\"", kSwapXms, 300 & 0xFF},
      {"./missing-program", "", kSwapXms, 0x0302},
      {"", "", kSwapXms, 0x0302},                 // an empty path: no fatal error
      {"nodir/program", "", kSwapXms, 0x0302},
      {"plain.txt/program", "", kSwapXms, 0x0303},
      {"./plain.txt", "", kSwapXms, 0x0305},      // no execute permission
      {"./folder", "", kSwapXms, 0x0305},
      {"./noformat", "", kSwapXms, 0x030B},
      {"/bin/sh", "-c \"exit 5\"", 0, 0x0200},    // no method allowed
  };
  // Only the low byte of an exit status reaches the result: exit 300 gives 300 & 0xFF = 44.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    EXPECT_EQ(SwapExec(c.program, c.arguments, "swap.zzz", c.method), c.result);
    // After every case, including failed starts, no swap file may be left behind.
    EXPECT_FALSE(FileExists("swap.zzz"));
  }
}

TEST_F(SwapExecTest, DiskMethodHoldsTheHeapInTheSwapFileWhileTheChildRuns) {
  auto* block = static_cast<unsigned char*>(HeapTake(40000));
  // The pattern i * 7 makes neighbouring bytes differ, so the comparison below catches a heap that
  // comes back shifted or altered after the disk swap.
  for (int i = 0; i < 40000; ++i) block[i] = static_cast<unsigned char>(i * 7);
  const std::string swap = "swap.zzz";  // the tail is short: a relative name
  // The child sees the file, as large as the heap's blocks, and no other
  // user may read it.
  const std::string check = "test -f " + swap + " && test $(stat -c %s " + swap +
                            ") -ge 40000 && test $(stat -c %a " + swap + ") = 600";
  // The child exits 0 only if all three checks on the swap file pass.
  EXPECT_EQ(Shell(check, kSwapDisk), 0);
  EXPECT_FALSE(FileExists("swap.zzz"));
  bool same = true;
  for (int i = 0; i < 40000; ++i) same = same && block[i] == static_cast<unsigned char>(i * 7);
  EXPECT_TRUE(same);
  // Memory methods come first: no swap file at all.
  EXPECT_EQ(Shell("test ! -e " + swap, kSwapXms | kSwapDisk), 0);
  // A swap file left over is recreated.
  dir.Write("swap.zzz", "left over from a run that was killed");
  // Getting 3 back shows that the stale file did not stop the swap or the run.
  EXPECT_EQ(Shell("exit 3", kSwapDisk), 3);
  EXPECT_FALSE(FileExists("swap.zzz"));
}

int gFailCall = 0;
FileCall gFailKind = FileCall::Create;
// The hook makes only the gFailCall-th call of kind gFailKind fail, and lets every other call
// through.
int FailOne(FileCall call, int64_t n) {
  return call == gFailKind && n == gFailCall ? doserr::WriteFault : 0;
}

TEST_F(SwapExecTest, DiskMethodThatCannotWriteRunsNothing) {
  HeapTake(4000);
  HeapTake(2200);
  for (FileCall kind : {FileCall::Create, FileCall::Write}) {
    gFailKind = kind;
    gFailCall = kind == FileCall::Write ? 2 : 1;
    SetFileCallHook(FailOne);
    // A disk swap that cannot be written gives the same 0x0200 as no allowed method, and the child
    // is never started.
    EXPECT_EQ(Shell("touch ran", kSwapDisk), 0x0200);
    SetFileCallHook(nullptr);
    EXPECT_FALSE(FileExists("ran"));
  }
}

int FailReads(FileCall call, int64_t) { return call == FileCall::Read ? doserr::ReadFault : 0; }

TEST_F(SwapExecTest, HeapThatCannotBeReadBackIsFatal) {
  // Threadsafe style re-runs the test binary for the dying child instead of forking the current
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HeapTake(4000);
  // Here the child runs, but the heap cannot be read back, so the process must end with code 255
  // and this message.
  EXPECT_EXIT(
      {
        SetFileCallHook(FailReads);
        Shell("exit 0", kSwapDisk);
      },
      ::testing::ExitedWithCode(255), "Fatal Swapping Error! Unable to reload program.");
}

TEST_F(SwapExecTest, TailIsCutTo127CharactersAndSplitAtBlanks) {
  // Each word carries the offset where it starts, so a word missing from the output shows where
  // the tail was cut.
  std::string args;
  while (args.size() < 200) args += "word" + std::to_string(args.size()) + " ";
  dir.Write("args.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > args.out\n");
  chmod((dir.path() + "/args.sh").c_str(), 0755);
  EXPECT_EQ(SwapExec("./args.sh", args, "swap.zzz", kSwapXms), 0);
  std::string expected;
  for (const std::string& w : SplitCommandTail(args.substr(0, 127))) expected += "[" + w + "]";
  EXPECT_EQ(dir.Read("args.out"), expected);
  // The word starting at offset 196 lies past the first 127 characters, so it must not reach the
  // child.
  EXPECT_EQ(expected.find("[word196"), std::string::npos);

  EXPECT_EQ(SwapExec("./args.sh", "  a \"b  c\" d\"e f\"   ", "swap.zzz", kSwapXms), 0);
  // Runs of blanks separate words, quotes group blanks and are removed, and a quote in mid-word
  // joins it: d"e f" gives [de f].
  EXPECT_EQ(dir.Read("args.out"), "[a][b  c][de f]");
}

TEST_F(SwapExecTest, InterpreterTakesTheRestOfASlashCTail) {
  // With COMSPEC naming the shell, everything after /c reaches it as one command, so the redirect
  // and exit 4 take effect there.
  setenv("COMSPEC", "/bin/sh", 1);
  EXPECT_EQ(SwapExec("/bin/sh", "/c echo one>out.txt; exit 4", "swap.zzz", kSwapXms), 4);
  EXPECT_EQ(dir.Read("out.txt"), "one\n");
  unsetenv("COMSPEC");
}

TEST_F(SwapExecTest, ChildGetsDefaultSignalsAnEmptyMaskAndNoOpenFiles) {
  struct sigaction ignore {}, oldPipe {}, oldInt {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);  // as the printer pipe sets it
  sigaction(SIGINT, &ignore, &oldInt);
  sigset_t term, oldMask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &oldMask);
  const int fd = open(dir.path().c_str(), O_RDONLY);  // not closed on exec

  // Writing to a closed pipe kills, as it does from a shell.
  EXPECT_EQ(Shell("(yes; echo $? > status) | true"), 0);
  // 141 is 128 + SIGPIPE: yes was killed by the signal, not left ignoring it.
  EXPECT_EQ(dir.Read("status"), "141\n");
  EXPECT_EQ(Shell("kill -INT $$; exit 0"), 128 + SIGINT);
  EXPECT_EQ(Shell("kill -TERM $$; exit 0"), 128 + SIGTERM);
  // test exits 1 because the parent's descriptor is not open in the child.
  EXPECT_EQ(Shell("test -e /proc/self/fd/" + std::to_string(fd)), 1);

  // The parent's state is restored so later tests run with their usual signals.
  close(fd);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
}

TEST_F(SwapExecTest, ChildsLastScreenIsLeftInThePage) {
  EXPECT_EQ(Shell("printf 'first line\\nsecond \\033[31mred\\033[0m'"), 0);
  EXPECT_EQ(RowText(1, 1, 10), "first line");
  EXPECT_EQ(RowText(2, 1, 10), "second red");
  // Column 8 holds the r of "red". 0x04 is red on black and 0x07 is the default light grey.
  EXPECT_EQ(RowAttrs(2, 8, 8)[0], 0x04);
  EXPECT_EQ(RowAttrs(2, 1, 1)[0], 0x07);
  EXPECT_EQ(Shell("printf 'x\\033[H\\033[2J'"), 0);
  // ESC[H ESC[2J clears the page, so row 1 is 80 blanks.
  EXPECT_EQ(RowText(1), std::string(80, ' '));
}

}  // namespace
