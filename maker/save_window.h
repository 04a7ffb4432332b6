// The editor's window written back as the author sees it: "  Please Wait  "
// at the top left while it works, the message of a failure, and the
// write-back of a dirty window when the program ends.
#pragma once
#include <cstdint>
#include <string>

#include "document/page_state.h"

// Brings the window into the file (document/write_back.h). Shows
// "  Please Wait  " at the top left while it works and puts the screen back
// as it was. Returns true when the file now holds the window; on a failure
// it shows the message, leaves the link file as it was and keeps the window
// dirty, so the caller must not drop the window. After a rebuild the caller
// reloads the window (cacheFirst := CacheInvalid) before it relies on
// DocumentEnd.
bool WriteBackCache(DocumentWindow& window);

// The window that a dirty editor leaves when the program ends (SIGTERM,
// SIGHUP, a fatal error): given once, with the maker's own state, it is
// written back on the way out through the exit chain, without any message
// or wait. Installs that exit procedure above the one installed last.
void SetWriteBackOnExit(DocumentWindow* window);
