// The printer: PrinterStream stands in for the raw LPT1 device stream. The
// environment variable QUENDAL_PRINTER names it: a path (a device or a
// file; bytes are appended unchanged) or "|command" (a pipe to a command
// that reads the bytes, one command run per print job). Without it the
// system's spooler is used, in raw mode ("|lp -o raw"). Bytes pass
// unchanged: no translation at all.
//
// Nothing here waits for a printer without also watching the keyboard: a
// printer that takes no more bytes, or a command that does not end, is
// given up on when a key is pressed (the key is read and dropped), and the
// call reports the failure.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

struct PrinterStream {
  std::string target;  // as named: a path, or a command after '|'
  bool pipe = false;
  int fd = -1;         // the file, or the pipe to the running command; -1 when not open
  pid_t pid = -1;      // the command of the job in progress
  // The parent's copy of the pipe's read end: bytes still in the pipe when
  // the command has ended are bytes it never took.
  int unread = -1;
};
PrinterStream& Printer();

constexpr const char* kDefaultPrinter = "|lp -o raw";

// The printer set-up: opens the stream for the whole run (a pipe's command
// is started by the first write of each job). A failure is not reported;
// writes then fail.
void OpenPrinterStream();

// Writes the bytes and hands them to the printer at once, so that a
// failure is known right after the line that met it. Returns 0, or
// doserr::WriteFault when the printer did not take them.
int PrinterWrite(std::string_view bytes);
// A line: its bytes, then CR LF.
int PrinterWriteLine(std::string_view line);

// Ends a print job: a pipe is closed and its command waited for (a command
// that failed, or ended without reading the whole job, is an error); a
// path has nothing to flush. A spooler prints a job only once its input
// ends, so printing calls this after its last form feed.
int PrinterEndJob();

// Gives up a job that failed: a pipe's command is stopped and nothing of
// the job is printed; a path has nothing to undo.
void PrinterCancelJob();

// Closes the stream (also run at program end).
void ClosePrinterStream();

// The failure switch, for tests: asked before every write with its number
// since the switch was set (from 1); true makes that write fail as a
// printer fault would. nullptr removes it.
using PrinterFailHook = bool (*)(int64_t write);
void SetPrinterFailHook(PrinterFailHook hook);
