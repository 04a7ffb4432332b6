// What edit mode does with a line once LineInput hands it back: saving a
// changed line, the line operations (Alt-N, Enter, Alt-Y, Alt-D) with the
// link targets of the window kept in step with lines that move, and the
// single-record reads and writes of the file they need.
#pragma once
#include <cstdint>
#include <string>

#include "document/link_record.h"
#include "maker/edit_mode.h"

// Stores the ScreenPage entry of `row` (the row the pass started on, whose
// text the caller has set) in the window, and straight into the file while
// the window is clean. A write that fails shows "could not change file" and
// keeps the line in the window, which is then marked dirty so that the
// write-back brings it into the file later. A document another program
// changed since the window was read is written only as a whole window,
// when the author chooses to write over that change. Returns false when
// the line is held in the window only (failed, or not written over).
// quiet: on the way out of the program, where nothing may wait for a key:
// a line that cannot be written as it is stays in the window, dirty,
// without a word or a question, for the window's own write-back.
bool SaveEditedLine(EditSession& s, int row, bool quiet = false);

// One record of the link file, read or written directly. A failure shows
// "could not access disk" and returns false; nothing is changed.
bool ReadRecordAt(const std::string& fileName, int32_t n, LineRecord& record);
bool WriteRecordAt(const std::string& fileName, int32_t n, const LineRecord& record);

// Before a line is inserted at or after line `line`: every target of the
// window and of the ScreenPage entry on `row` that leads to line `line` or
// further now leads one line further.
void RenumberForInsert(EditSession& s, int32_t line);

// The link slots a line split at `keptLength` hands to its new second
// half: those starting past the kept text move there, one slot number
// each, with their start reduced by keptLength; they are emptied in
// `line`.
void SplitSlots(LineRecord& line, int keptLength, LinkSlot (&moved)[3]);

// The line operations. Each empties the LinkHistory and leaves the window
// dirty; the page is drawn again.
void InsertLineAbove(EditSession& s);                          // Alt-N
void SplitLine(EditSession& s, const LinkSlot (&moved)[3],     // Enter, insert on
               const std::string& carried);
void NextLineWithoutInsert(EditSession& s);                    // Enter, insert off
void DeleteLine(EditSession& s);                               // Alt-Y
void DeleteAndWrap(EditSession& s);                            // Alt-D
