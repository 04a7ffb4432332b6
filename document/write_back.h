// Writing the PageCache window back into the link file after the editor
// changed it: in place when the window kept its length, otherwise by
// rebuilding the whole file beside it and renaming the new file over the
// old one, so that a failure or a kill leaves the old document or the new
// one, never a mixture.
#pragma once
#include <cstdint>
#include <string>

#include "document/link_record.h"

// Brings the window into the file. Shows "  Please Wait  " at the top left
// while it works and puts the screen back as it was. Returns true when the
// file now holds the window; on a failure it shows the message, leaves the
// link file as it was and keeps the window dirty (cacheDirty stays set), so
// the caller must not drop the window. After a rebuild the caller reloads
// the window (cacheFirst := CacheInvalid) before it relies on DocumentEnd.
// A document that another program changed since the window was read is
// written over only when the question set below answers yes; otherwise
// nothing is written and the result is false as for a failure, with the
// window kept dirty.
bool WriteBackCache(const std::string& fileName, int32_t& topRecord, int32_t& cacheFirst,
                    int32_t& cacheCount);

// The question the write-back asks before it writes over another program's
// change to the document: true to write. The maker sets its own; without
// one nothing is written over.
using OverwriteQuestion = bool (*)();
void SetOverwriteQuestion(OverwriteQuestion ask);

// Shifts, in a block of records copied from outside the window, the targets
// that point past the window by d = cacheCount - loadedCount, moves those
// that lead into it to where their line now stands (ShiftWindowLines), and
// brings a target past the document's end back to its last record.
void RenumberTargets(LineRecord* records, int64_t count, int32_t cacheCount);

// The editor moved the lines of the window from line `from` on by `by`
// (+1 an insertion, -1 a deletion), as it did the window's own targets:
// targets from outside the window follow at the write-back.
void ShiftWindowLines(int32_t from, int32_t by);

// The window that a dirty editor leaves when the program ends (SIGTERM,
// SIGHUP, a fatal error): given once, with the maker's own state, it is
// written back on the way out through the exit chain, without any message
// or wait. Installs that exit procedure above the one installed last.
void SetWriteBackOnExit(const std::string* fileName, int32_t* topRecord, int32_t* cacheFirst,
                        int32_t* cacheCount);
