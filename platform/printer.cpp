// The printer stream over a file, a device or a pipe. The pipe's command
// runs with its output thrown away: a spooler's "request id is ..." must
// not land on the program's screen. Writes do not block: while the printer
// takes nothing the stream waits on it and on the keyboard together.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/input.h"

namespace {
PrinterStream gPrinter;

PrinterFailHook gFailHook = nullptr;
int64_t gWrites = 0;

// How long one look at the printer waits before the keyboard is looked at.
constexpr int kPollMs = 10;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A key ends a wait for the printer; it is read (with the scan code of an
// extended key) so that it does not act a second time afterwards.
bool KeyGivesUp() {
  WaitForInput(kPollMs);
  if (!KeyPressed()) return false;
  if (ReadKey() == 0) ReadKey();
  return true;
}

// The wait status of the job's command once it has ended (-1: lost).
int gCommandStatus = 0;

bool CommandEnded() {
  PrinterStream& p = gPrinter;
  if (p.pid < 0) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(p.pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  gCommandStatus = r < 0 ? -1 : status;
  p.pid = -1;
  return true;
}

bool StartCommand() {
  PrinterStream& p = gPrinter;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // A group of its own, so that cancelling a job stops whatever the
    // command started too.
    setpgid(0, 0);
    dup2(fds[0], 0);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    signal(SIGPIPE, SIG_DFL);
    execl("/bin/sh", "sh", "-c", p.target.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);  // as the child does: whichever runs first
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  p.fd = fds[1];
  p.unread = fds[0];
  p.pid = pid;
  gCommandStatus = 0;
  return true;
}

// Waits until the printer takes bytes again: 0 then, doserr::WriteFault
// when it never will (its command ended), kPrinterStopped when a key gave
// up on it.
int WaitWritable() {
  PrinterStream& p = gPrinter;
  for (;;) {
    if (p.pipe && CommandEnded()) return doserr::WriteFault;
    pollfd pfd{p.fd, POLLOUT, 0};
    const int r = poll(&pfd, 1, kPollMs);
    if (r > 0) return (pfd.revents & POLLOUT) != 0 ? 0 : doserr::WriteFault;
    if (r < 0 && errno != EINTR) return doserr::WriteFault;
    if (KeyGivesUp()) return kPrinterStopped;
  }
}

// A stopped job: what the printer has not taken yet, and whether the job
// ends once that is out.
std::string gOwed;
bool gEndOwed = false;
bool gInWrite = false;  // PrinterWrite is at work: the idle work waits

// Writes what the printer takes now without waiting. 0 when all is out, 1
// when some is left, doserr::WriteFault when it never will take it.
int WriteSome(std::string& bytes) {
  PrinterStream& p = gPrinter;
  while (!bytes.empty()) {
    const ssize_t n = write(p.fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return p.pipe && CommandEnded() ? doserr::WriteFault : 1;
    } else {
      return doserr::WriteFault;
    }
  }
  return 0;
}

void DropOwed() {
  gOwed.clear();
  gEndOwed = false;
}

// The idle work of a stopped job: true while it is not done.
bool SendOwed() {
  PrinterStream& p = gPrinter;
  if (gInWrite) return true;
  if (p.fd < 0 && p.pid < 0) {
    DropOwed();
    return false;
  }
  if (p.fd >= 0 && !gOwed.empty()) {
    const int r = WriteSome(gOwed);
    if (r == 1) return true;
    if (r != 0) {
      // The printer failed meanwhile; the user was told the job stopped.
      DropOwed();
      if (p.pipe) PrinterCancelJob();
      return false;
    }
  }
  if (!gEndOwed || !p.pipe) {
    DropOwed();
    return false;
  }
  // A pipe's job ends with the end of its input; its command is waited
  // for without holding anything up.
  if (p.fd >= 0) {
    close(p.fd);
    p.fd = -1;
  }
  if (!CommandEnded()) return true;
  if (p.unread >= 0) close(p.unread);
  p.unread = -1;
  DropOwed();
  return false;
}

void StopCommand() {
  PrinterStream& p = gPrinter;
  kill(-p.pid, SIGKILL);
  kill(p.pid, SIGKILL);
}

// Ends the pipe's job; 0 when its command took every byte and succeeded.
// A command that was stopped ends at once, so no key is looked for then.
int FinishCommand(bool stopped) {
  PrinterStream& p = gPrinter;
  CloseFd(p.fd);
  bool given = stopped;
  while (!CommandEnded()) {
    poll(nullptr, 0, kPollMs);
    if (!given && KeyGivesUp()) {
      given = true;
      StopCommand();
    }
  }
  int left = 0;
  if (p.unread >= 0 && ioctl(p.unread, FIONREAD, &left) != 0) left = 0;
  CloseFd(p.unread);
  const int status = gCommandStatus;
  const bool ok = !given && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && left == 0;
  return ok ? 0 : doserr::WriteFault;
}

void CloseAtExit() { ClosePrinterStream(); }
}  // namespace

PrinterStream& Printer() { return gPrinter; }

void OpenPrinterStream() {
  static bool registered = false;
  ClosePrinterStream();
  const char* env = std::getenv("QUENDAL_PRINTER");
  std::string name = env && *env ? env : kDefaultPrinter;
  // A reader that went away must make the write fail, not end the program.
  signal(SIGPIPE, SIG_IGN);
  gPrinter.pipe = name[0] == '|';
  gPrinter.target = gPrinter.pipe ? name.substr(1) : name;
  // Not blocking: a FIFO without a reader fails here instead of holding up
  // the start, and a device that stops taking bytes can be waited on.
  if (!gPrinter.pipe)
    gPrinter.fd = open(gPrinter.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (!registered) {
    registered = true;
    std::atexit(CloseAtExit);
  }
}

int PrinterWrite(std::string_view bytes) {
  PrinterStream& p = gPrinter;
  if (PrinterOwes() && p.pipe && p.fd < 0) {
    // The last job's input has ended; its command finishes alone.
    if (p.unread >= 0) close(p.unread);
    p.unread = -1;
    p.pid = -1;
    DropOwed();
  }
  if (p.pipe && p.fd < 0 && !StartCommand()) return doserr::WriteFault;
  if (p.fd < 0) return doserr::WriteFault;
  if (gFailHook && gFailHook(++gWrites)) return doserr::WriteFault;
  // Bytes a stopped job still owes go first, so that its lines stay whole.
  std::string all = gOwed;
  all.append(bytes);
  DropOwed();
  SetIdleWork(nullptr);
  gInWrite = true;
  int result = 0;
  while (result == 0 && !all.empty()) {
    result = WriteSome(all);
    if (result == 1) result = WaitWritable();
  }
  gInWrite = false;
  if (result == kPrinterStopped) {
    gOwed = std::move(all);
    return kPrinterStopped;
  }
  if (result != 0) return doserr::WriteFault;
  // A command reads its job to the end; one that ended before the job did
  // (a printer command that does not exist, a spooler that refused) has
  // not printed this line.
  if (p.pipe && CommandEnded()) return doserr::WriteFault;
  return 0;
}

int PrinterWriteLine(std::string_view line) {
  std::string bytes(line);
  bytes += "\r\n";
  return PrinterWrite(bytes);
}

int PrinterEndJob() {
  PrinterStream& p = gPrinter;
  if (!p.pipe) return p.fd < 0 ? doserr::WriteFault : 0;
  if (p.fd < 0) return 0;  // no job was started
  return FinishCommand(false);
}

void PrinterFinishStopped(std::string_view closing) {
  gOwed.append(closing);
  gEndOwed = true;
  if (SendOwed()) SetIdleWork(SendOwed);
}

bool PrinterOwes() { return !gOwed.empty() || gEndOwed; }

void PrinterCancelJob() {
  DropOwed();
  PrinterStream& p = gPrinter;
  if (!p.pipe || p.fd < 0) return;
  if (p.pid > 0) StopCommand();
  FinishCommand(true);
}

void SetPrinterFailHook(PrinterFailHook hook) {
  gFailHook = hook;
  gWrites = 0;
}

void ClosePrinterStream() {
  PrinterStream& p = gPrinter;
  DropOwed();
  SetIdleWork(nullptr);
  // A command still running gets the end of its input and finishes alone.
  CloseFd(p.fd);
  CloseFd(p.unread);
  p.pid = -1;
}
