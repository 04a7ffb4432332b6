// The printer stream: a path gets the bytes appended unchanged, a pipe
// hands them to its command, and failures show as write errors.
#include "platform/printer.h"

#include <cstdlib>
#include <string>

#include "platform/files.h"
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

}  // namespace
