// Search end to end (F in the real maker), and printing end to end
// through a real print spooler: the test starts a CUPS
// scheduler of its own (its configuration, spool and state in a private
// folder, listening on a socket there, its backend folder holding one
// backend that appends each job to a file), makes a raw queue on it the
// default destination, and lets the real quendal print with its default
// printer command. No system service is needed or touched. When the
// scheduler cannot run here the test fails and says why.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

namespace fs = std::filesystem;

// The first of the places a program of the CUPS packages lives in.
std::string FindProgram(const std::string& name, const std::vector<std::string>& dirs) {
  std::vector<std::string> all = dirs;
  if (const char* path = getenv("PATH")) {
    std::string p = path;
    for (size_t start = 0; start <= p.size();) {
      const size_t end = p.find(':', start);
      all.push_back(p.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  for (const std::string& d : all) {
    const std::string candidate = d + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

// Runs a program with its output kept; the exit code, -1 when it did not run.
int Run(const std::vector<std::string>& argv, std::string& output) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scheduler of the test's own.
class PrivateSpooler {
 public:
  PrivateSpooler() {
    char tmpl[] = "/tmp/quendal-cups-XXXXXX";
    dir_ = mkdtemp(tmpl);
    socket_ = dir_ + "/cups.sock";
    printed_ = dir_ + "/out/printed";
  }
  ~PrivateSpooler() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    unsetenv("CUPS_SERVER");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Starts the scheduler and makes the raw queue the default destination;
  // on failure returns why.
  std::string Start() {
    const std::vector<std::string> sbin = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};
    const std::string cupsd = FindProgram("cupsd", sbin);
    lpadmin_ = FindProgram("lpadmin", sbin);
    lpstat_ = FindProgram("lpstat", sbin);
    const std::string exec = "/usr/lib/cups/daemon/cups-exec";
    if (cupsd.empty() || lpadmin_.empty() || lpstat_.empty() || FindProgram("lp", sbin).empty())
      return "the CUPS scheduler or its client programs are not installed "
             "(packages cups-daemon and cups-client; bash tools/setup installs them)";
    if (access(exec.c_str(), X_OK) != 0) return exec + " is missing (package cups-daemon)";

    for (const char* sub : {"spool/temp", "cache", "state", "log", "bin/backend", "bin/daemon", "out"})
      fs::create_directories(dir_ + "/" + sub);
    fs::create_symlink(exec, dir_ + "/bin/daemon/cups-exec");
    WriteFile(dir_ + "/cupsd.conf",
              "Listen " + socket_ + "\n"
              "Browsing Off\nWebInterface No\nLogLevel info\nDefaultAuthType None\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    WriteFile(dir_ + "/cups-files.conf",
              "ServerRoot " + dir_ + "\nServerBin " + dir_ + "/bin\nStateDir " + dir_ +
                  "/state\nCacheDir " + dir_ + "/cache\nRequestRoot " + dir_ +
                  "/spool\nTempDir " + dir_ + "/spool/temp\nAccessLog " + dir_ +
                  "/log/access_log\nErrorLog " + dir_ + "/log/error_log\nPageLog " + dir_ +
                  "/log/page_log\nPrintcap " + dir_ + "/printcap\n");
    // Mode 0700: the scheduler runs such a backend as the user it runs as
    // itself, so the job can be written where the test reads it.
    WriteFile(dir_ + "/bin/backend/qtest",
              "#!/bin/sh\n[ $# -eq 0 ] && exit 0\ncat \"${6:--}\" >> \"${DEVICE_URI#qtest:}\"\n",
              0700);

    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl(cupsd.c_str(), "cupsd", "-f", "-c", (dir_ + "/cupsd.conf").c_str(), "-s",
            (dir_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return "fork failed";
    setenv("CUPS_SERVER", socket_.c_str(), 1);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return "cupsd ended at start (status " + std::to_string(status) + "); its log:\n" +
               ReadAll(dir_ + "/log/error_log");
      }
      std::string out;
      if (fs::exists(socket_) && Run({lpstat_, "-r"}, out) == 0) break;
      if (std::chrono::steady_clock::now() > end)
        return "cupsd did not answer within 20 s; its log:\n" + ReadAll(dir_ + "/log/error_log");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string out;
    if (Run({lpadmin_, "-p", "qtest", "-E", "-v", "qtest:" + printed_}, out) != 0)
      return "lpadmin could not make the queue: " + out;
    if (Run({lpadmin_, "-d", "qtest"}, out) != 0)
      return "lpadmin could not make the queue the default: " + out;
    return {};
  }

  const std::string& socket() const { return socket_; }
  const std::string& printed() const { return printed_; }
  std::string Log() const { return ReadAll(dir_ + "/log/error_log"); }

 private:
  std::string dir_, socket_, printed_, lpadmin_, lpstat_;
  pid_t pid_ = -1;
};

std::string PageBreakRecord() {
  std::string r(100, '\0');
  r[0] = 1;
  r[1] = 2;
  r[3] = '\f';
  return r;
}

TEST(PrintE2eTest, DefaultPrinterCommandReachesTheSpoolerByteForByte) {
  PrivateSpooler spooler;
  const std::string why = spooler.Start();
  ASSERT_TRUE(why.empty()) << "cannot run a CUPS scheduler for this test: " << why;

  Folder dir;
  fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  WriteFile(dir.path() + "/doc.qdv",
            Record("one") + Record("two") + Record("three") + PageBreakRecord() + Record("four"));

  auto o = ProgramOptions(QUENDAL_BIN, dir.path());
  o.env.push_back({"QUENDAL_PRINTER", std::nullopt});  // the default: lp -o raw
  o.env.push_back({"CUPS_SERVER", spooler.socket()});
  PtyProgram p(o);
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(OpenLinkFile(p, "doc.qdv"));

  p.Send("p");
  // (The mouse cursor's block stands in row 11, column 40.)
  ASSERT_TRUE(p.WaitForText("Print the Docu")) << p.ScreenText();
  p.Send("y");
  const std::string expected = std::string("\0one\r\n\0two\r\n\0three\r\n\f\0four\r\n\f\r\n", 31);
  const bool arrived = p.WaitUntil([&] { return ReadAll(spooler.printed()).size() >= expected.size(); }, 30000);
  EXPECT_TRUE(arrived) << "the job did not reach the queue's file; the scheduler's log:\n"
                       << spooler.Log() << "\nthe screen:\n" << p.ScreenText();
  EXPECT_EQ(ReadAll(spooler.printed()), expected);
  // The job is done when the spooler's command has ended: a key sent
  // before that would give up waiting for it.
  const std::string children =
      "/proc/" + std::to_string(p.Pid()) + "/task/" + std::to_string(p.Pid()) + "/children";
  EXPECT_TRUE(p.WaitUntil([&] { return ReadAll(children).empty(); }, 30000))
      << "the printer command did not end: " << ReadAll(children);
  p.Settle();
  EXPECT_EQ(p.ScreenText().find("Printer error"), std::string::npos) << p.ScreenText();

  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("5");
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(p.TerminalRestored());
}

// F with a text in capitals finds its line beyond the first window; the
// page shows it on row 13 with the cursor on the occurrence, and F again
// with the offered text reports the end.
TEST(SearchE2eTest, FindsForwardAndReportsTheEnd) {
  Folder dir;
  fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  std::string doc;
  for (int n = 1; n <= 700; ++n) doc += Record(n == 450 ? "where the Quick Brown fox is" : "line " + std::to_string(n));
  WriteFile(dir.path() + "/doc.qdv", doc);

  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  ASSERT_TRUE(OpenLinkFile(p, "doc.qdv"));

  p.Send("F");
  ASSERT_TRUE(p.WaitForText("Text to Search: ", 5000, 5)) << p.ScreenText();
  p.Send(" QUICK BROWN ");
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("where the Quick Brown fox is", 5000, 13)) << p.ScreenText();
  EXPECT_NE(p.RowText(3).find("line 440"), std::string::npos) << p.ScreenText();
  EXPECT_EQ(p.CursorRow(), 13);
  EXPECT_EQ(p.CursorColumn(), 12);

  p.Send("f");
  ASSERT_TRUE(p.WaitForText("quick brown", 5000, 5)) << p.ScreenText();
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitForText("Text not foun")) << p.ScreenText();  // the mouse block covers column 40
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitUntil([&] { return p.ScreenText().find("Text not foun") == std::string::npos; }))
      << p.ScreenText();
  EXPECT_NE(p.RowText(13).find("where the Quick Brown fox is"), std::string::npos) << p.ScreenText();
  EXPECT_EQ(p.CursorRow(), 13);
  EXPECT_EQ(p.CursorColumn(), 12);

  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("5");
  EXPECT_EQ(p.WaitExit(), 0);
}

}  // namespace
