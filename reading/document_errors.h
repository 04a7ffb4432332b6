// The document layer's failures as the screens show them: a message box,
// and for a fatal one the end of the program (exit code 0).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/document_error.h"
#include "document/page_state.h"

// Shows message and ends the program with exit code 0: what every file
// failure on the link screen and during a page load does.
[[noreturn]] void FatalFileError(std::string_view message);

// Shows a failure (nothing when there is none); a fatal one ends the program.
void ShowDocumentError(const DocumentError& error);

// LoadCacheWindow, whose failures end the program after their message.
void LoadWindowOrEnd(DocumentWindow& window, PageFlags& flags);
