// The printer: PrinterStream stands in for the raw LPT1 device stream. The
// environment variable QUENDAL_PRINTER names it: a path (a device or a
// file; bytes are appended unchanged) or "|command" (a pipe to a command
// that reads the bytes, one command run per print job). Without it the
// system's spooler is used, in raw mode ("|lp -o raw"). Bytes pass
// unchanged: no translation at all.
//
// Nothing here waits for a printer without also watching the keyboard: a
// printer that takes no more bytes is waited for until a key is pressed
// (the key is read and dropped); the write then reports that it was
// stopped, and what the printer has not taken yet stays owed to it. A
// command that does not end is given up on the same way, as a failure.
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
// failure is known right after the line that met it. Returns 0,
// doserr::WriteFault when the printer did not take them, or
// kPrinterStopped when a key was pressed while the printer took nothing:
// the bytes it has not taken are then owed (PrinterFinishStopped).
// Bytes still owed from a stopped job go first.
constexpr int kPrinterStopped = -1;
int PrinterWrite(std::string_view bytes);
// A line: its bytes, then CR LF.
int PrinterWriteLine(std::string_view line);

// Ends a print job: a pipe is closed and its command waited for (a command
// that failed, or ended without reading the whole job, is an error); a
// path has nothing to flush. A spooler prints a job only once its input
// ends, so printing calls this after its last form feed.
int PrinterEndJob();

// Ends a job that a key stopped: the bytes still owed, then closing (the
// last page's form feed), go to the printer once it takes bytes again,
// while the program waits for the user (SetIdleWork), and the job then
// ends as PrinterEndJob ends it. Nothing already taken is withdrawn.
void PrinterFinishStopped(std::string_view closing);
// Whether a stopped job still owes the printer bytes or its end.
bool PrinterOwes();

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
