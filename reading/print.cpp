// Printing: the link file read one record at a time and each line's text,
// lead cell included, written to the printer stream as one line. Links are
// not printed.
#include "reading/print.h"

#include <string_view>

#include "document/link_record.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/printer.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kPrintHelpTopic = 1;

// A job that failed is given up before its message, so that nothing of it
// is printed later and the next one starts on a fresh stream.
void GiveUp(DosFile& f, std::string_view message) {
  PrinterCancelJob();
  MessageBox(message);
  (void)FileClose(f);  // only read; the job's failure is the one told
}

// A key pressed while the printer took nothing: the user asked to stop,
// and the printer has not failed. What it was given stays given; the rest
// of the line it was taking and the last page's form feed follow once it
// takes bytes again, while the program goes on.
void StoppedWhileWaiting(DosFile& f, bool eject = true, bool told = false) {
  PrinterFinishStopped(eject ? "\x0C\r\n" : "");
  if (!told) MessageBox("Print job stopped");
  if (FileClose(f) != 0) MessageBox("could not access file");
}

}  // namespace

void PrintDocument(const std::string& fileName) {
  const int column = WhereX(), row = WhereY();
  DosFile f;
  if (FileOpen(f, fileName, FileMode::Read, kRecordSize) != 0) {
    MessageBox("Could not access file");
    return;
  }
  const bool yes = YesNoPrompt("Print the Document?", kPrintHelpTopic);
  GotoXY(column, row);
  SetTextCursorVisible(true);
  if (!yes) {
    (void)FileClose(f);  // only read, and nothing printed
    return;
  }

  bool told = false;
  for (;;) {
    LineRecord record;
    int64_t done = 0;
    if (FileRead(f, &record, 1, done) != 0) return GiveUp(f, "Could not access file");
    if (done == 0) break;
    // A page break is the form feed alone: the next line starts at the top
    // of the new page.
    const int result = record.IsPageBreak() ? PrinterWrite("\x0C") : PrinterWriteLine(record.Text());
    if (result == kPrinterStopped) return StoppedWhileWaiting(f);
    if (result != 0) return GiveUp(f, "Printer error");
    if (KeyPressed()) {
      if (ReadKey() == 0) ReadKey();
      MessageBox("Print job stopped");
      told = true;
      break;
    }
  }
  const int ejected = PrinterWriteLine("\x0C");
  if (ejected == kPrinterStopped) return StoppedWhileWaiting(f, false, told);
  if (ejected != 0) return GiveUp(f, "Printer error");
  if (PrinterEndJob() != 0) {
    MessageBox("Printer error");
    (void)FileClose(f);  // only read; the printer's failure is the one told
    return;
  }
  if (FileClose(f) != 0) MessageBox("could not access file");
}
