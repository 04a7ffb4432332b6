// The printer stream over a file, a device or a pipe. The pipe's command
// runs with its output thrown away: a spooler's "request id is ..." must
// not land on the program's screen.
#include "platform/printer.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/files.h"

namespace {
PrinterStream gPrinter;

void Open() {
  PrinterStream& p = gPrinter;
  p.file = nullptr;
  if (p.pipe) {
    // A reader that went away must make the write fail, not end the program.
    signal(SIGPIPE, SIG_IGN);
    const std::string command = "exec >/dev/null 2>&1; " + p.target;
    // Close-on-exec: a program run from the maker must not hold the job open.
    p.file = popen(command.c_str(), "we");
  } else {
    p.file = std::fopen(p.target.c_str(), "abe");
  }
}

int Close() {
  PrinterStream& p = gPrinter;
  if (!p.file) return doserr::WriteFault;
  int result = 0;
  if (p.pipe) {
    const int status = pclose(p.file);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) result = doserr::WriteFault;
  } else if (std::fclose(p.file) != 0) {
    result = doserr::WriteFault;
  }
  p.file = nullptr;
  return result;
}

void CloseAtExit() { ClosePrinterStream(); }
}  // namespace

PrinterStream& Printer() { return gPrinter; }

void OpenPrinterStream() {
  static bool registered = false;
  if (gPrinter.file) Close();
  const char* env = std::getenv("QUENDAL_PRINTER");
  std::string name = env && *env ? env : kDefaultPrinter;
  gPrinter.pipe = name[0] == '|';
  gPrinter.target = gPrinter.pipe ? name.substr(1) : name;
  Open();
  if (!registered) {
    registered = true;
    std::atexit(CloseAtExit);
  }
}

int PrinterWrite(std::string_view bytes) {
  FILE* f = gPrinter.file;
  if (!f) return doserr::WriteFault;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0) {
    std::clearerr(f);
    return doserr::WriteFault;
  }
  return 0;
}

int PrinterWriteLine(std::string_view line) {
  std::string bytes(line);
  bytes += "\r\n";
  return PrinterWrite(bytes);
}

int PrinterEndJob() {
  if (!gPrinter.file) return doserr::WriteFault;
  if (!gPrinter.pipe) return std::fflush(gPrinter.file) == 0 ? 0 : doserr::WriteFault;
  const int result = Close();
  Open();
  return result;
}

void ClosePrinterStream() {
  if (gPrinter.file) Close();
}
