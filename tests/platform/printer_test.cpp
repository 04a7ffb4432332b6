// The printer stream: a path gets the bytes appended unchanged, a pipe
// hands them to its command, and failures show as write errors.
#include "platform/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "support/headless.h"
#include "platform/input.h"
#include "support/test_support.h"

namespace {

class PrinterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClosePrinterStream();
    unsetenv("QUENDAL_PRINTER");
  }
  TempDir dir;
  const std::string bytes = std::string("line\tone\x1A\x0C\x00\xFF", 12);
};

TEST_F(PrinterTest, PathGetsBytesAppendedUnchanged) {
  dir.Write("lpt1", "old job\r\n");
  setenv("QUENDAL_PRINTER", (dir.path() + "/lpt1").c_str(), 1);
  OpenPrinterStream();
  EXPECT_EQ(PrinterWriteLine(bytes), 0);
  EXPECT_EQ(PrinterWrite("\x0C"), 0);
  // Each write reaches the file at once, not at the end of the run.
  EXPECT_EQ(dir.Read("lpt1"), "old job\r\n" + bytes + "\r\n\x0C");
  EXPECT_EQ(PrinterEndJob(), 0);
}

TEST_F(PrinterTest, PipeHandsTheJobToItsCommand) {
  setenv("QUENDAL_PRINTER", ("|cat >> " + dir.path() + "/spool").c_str(), 1);
  OpenPrinterStream();
  EXPECT_TRUE(Printer().pipe);
  EXPECT_EQ(PrinterWriteLine(bytes), 0);
  EXPECT_EQ(PrinterEndJob(), 0);
  EXPECT_EQ(dir.Read("spool"), bytes + "\r\n");
  // A second job goes through a fresh pipe.
  EXPECT_EQ(PrinterWriteLine("two"), 0);
  EXPECT_EQ(PrinterEndJob(), 0);
  EXPECT_EQ(dir.Read("spool"), bytes + "\r\ntwo\r\n");
}

TEST_F(PrinterTest, DefaultIsTheSpoolerInRawMode) {
  unsetenv("QUENDAL_PRINTER");
  OpenPrinterStream();
  EXPECT_TRUE(Printer().pipe);
  EXPECT_EQ(Printer().target, "lp -o raw");
  ClosePrinterStream();
}

TEST_F(PrinterTest, FailuresAreWriteErrors) {
  // Opening fails silently; every write then reports the error.
  setenv("QUENDAL_PRINTER", (dir.path() + "/no/such/dir/lpt1").c_str(), 1);
  OpenPrinterStream();
  EXPECT_LT(Printer().fd, 0);
  EXPECT_EQ(PrinterWriteLine("x"), doserr::WriteFault);
  EXPECT_EQ(PrinterEndJob(), doserr::WriteFault);

  // A device that takes nothing: the line that failed is the one reported.
  setenv("QUENDAL_PRINTER", "/dev/full", 1);
  OpenPrinterStream();
  EXPECT_EQ(PrinterWriteLine("x"), doserr::WriteFault);
  EXPECT_EQ(PrinterWriteLine("y"), doserr::WriteFault);

  // A spooler that refuses the job, and one that went away before reading.
  setenv("QUENDAL_PRINTER", "|exit 3", 1);
  OpenPrinterStream();
  PrinterWriteLine("x");
  EXPECT_EQ(PrinterEndJob(), doserr::WriteFault);
  std::string big(1 << 20, 'p');
  EXPECT_EQ(PrinterWrite(big), doserr::WriteFault);  // no SIGPIPE end
}

// A printer that takes nothing until the user presses a key: the job stops,
// the printer has not failed, and once it takes bytes again it gets the
// rest of the line it was taking and the closing form feed, line by line
// whole, while the program waits for the user.
TEST_F(PrinterTest, AKeyWhileThePrinterStallsStopsAndTheRestFollowsLater) {
  HeadlessInput input;
  ResetPlatformForTest(input);
  const std::string fifo = dir.path() + "/lpt1";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  setenv("QUENDAL_PRINTER", fifo.c_str(), 1);
  OpenPrinterStream();
  ASSERT_GE(Printer().fd, 0);

  input.Keys("q");
  const std::string line(98, 'x');
  int result = 0, sent = 0;
  while (sent < 1000 && (result = PrinterWriteLine(line)) == 0) ++sent;
  ASSERT_EQ(result, kPrinterStopped) << "the stall was not given up on";
  ++sent;  // the line the key met is owed in part
  EXPECT_FALSE(KeyPressed()) << "the key was left to act again";
  EXPECT_TRUE(PrinterOwes());

  auto drain = [&] {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(reader, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
  };
  // Still stalled: the closing bytes wait too.
  PrinterFinishStopped("\x0C\r\n");
  std::string printed;
  for (int i = 0; i < 400 && PrinterOwes(); ++i) {
    if (i % 4 == 3) printed += drain();  // the printer takes bytes now and then
    WaitForInput(10);                    // the program waits for the user meanwhile
  }
  EXPECT_FALSE(PrinterOwes());
  printed += drain();
  std::string want;
  for (int i = 0; i < sent; ++i) want += line + "\r\n";
  want += "\x0C\r\n";
  EXPECT_EQ(printed.size(), want.size());
  EXPECT_TRUE(printed == want);
  close(reader);
}

}  // namespace
