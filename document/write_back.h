// Writing the PageCache window back into the link file after the editor
// changed it: in place when the window kept its length, otherwise by
// rebuilding the whole file beside it and renaming the new file over the
// old one, so that a failure or a kill leaves the old document or the new
// one, never a mixture.
#pragma once
#include <cstdint>
#include <string>

#include "document/document_error.h"
#include "document/link_record.h"

// Brings the window into the file. Returns no error when the file now holds
// the window; on a failure the link file is as it was and the window stays
// dirty (cacheDirty stays set), so the caller must not drop it. After a
// rebuild the caller reloads the window (cacheFirst := CacheInvalid) before
// it relies on DocumentEnd. A document that another program changed since
// the window was read is written over only with overwriteChanges; without
// it nothing is written and the error says changedOnDisk.
DocumentError WriteWindowBack(const std::string& fileName, int32_t cacheCount,
                              bool overwriteChanges = false);

// Shifts, in a block of records copied from outside the window, the targets
// that point past the window by d = cacheCount - loadedCount, moves those
// that lead into it to where their line now stands (ShiftWindowLines), and
// brings a target past the document's end back to its last record.
void RenumberTargets(LineRecord* records, int64_t count, int32_t cacheCount);

// The editor moved the lines of the window from line `from` on by `by`
// (+1 an insertion, -1 a deletion), as it did the window's own targets:
// targets from outside the window follow at the write-back.
void ShiftWindowLines(int32_t from, int32_t by);
