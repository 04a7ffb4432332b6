// Showing the document layer's failures.
#include "reading/document_errors.h"

#include "document/page_cache.h"
#include "platform/exit_chain.h"
#include "ui/message_box.h"

void FatalFileError(std::string_view message) {
  MessageBox(message);
  Halt(0);
}

void ShowDocumentError(const DocumentError& error) {
  if (!error) return;
  // FatalFileError does not return, so the message box below is shown only for a failure that is
  // not fatal.
  if (error.fatal) FatalFileError(error.message);
  MessageBox(error.message);
}

void LoadWindowOrEnd(DocumentWindow& window, PageFlags& flags) {
  ShowDocumentError(LoadCacheWindow(window, flags));
}
