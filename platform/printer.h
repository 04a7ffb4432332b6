// The printer: PrinterStream stands in for the raw LPT1 device stream. The
// environment variable QUENDAL_PRINTER names it: a path (a device or a
// file; bytes are appended unchanged) or "|command" (a pipe to a command
// that reads the bytes). Without it the system's spooler is used, in raw
// mode ("|lp -o raw"). Bytes pass unchanged: no translation at all.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

struct PrinterStream {
  std::string target;   // as named: a path, or a command after '|'
  bool pipe = false;
  FILE* file = nullptr;  // null when opening failed
};
PrinterStream& Printer();

constexpr const char* kDefaultPrinter = "|lp -o raw";

// The printer set-up: opens the stream for the whole run. A failure is not
// reported; writes then fail.
void OpenPrinterStream();

// Writes the bytes and pushes them to the printer at once, so that a
// failure is known right after the line that met it. Returns 0, or
// doserr::WriteFault when the printer did not take them.
int PrinterWrite(std::string_view bytes);
// A line: its bytes, then CR LF.
int PrinterWriteLine(std::string_view line);

// Ends a print job: a pipe is closed (its exit status reported, so that a
// spooler that refused the job counts as an error) and opened again for
// the next job; a path is only flushed. A spooler prints a job only once
// its input ends, so printing calls this after its last form feed.
int PrinterEndJob();

// Closes the stream (also run at program end).
void ClosePrinterStream();
