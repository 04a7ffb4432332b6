// The document as this program last read or wrote it, and the checks that
// keep a write from landing on a file another program changed meanwhile.
// Nothing here asks or shows anything: the results go to the screen above,
// which turns them into its questions and messages.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/link_record.h"
#include "platform/files.h"

// After a load of the window from a file whose stamp was `stamp`: what the
// window was read from.
void NoteWindowRead(const std::string& fileName, const FileStamp& stamp);
// After this program wrote records first .. first + count - 1 of the
// document (or, with count 0, replaced it whole): the file as it is now is
// the one the window stands for.
void NoteOwnWrite(const std::string& fileName, int32_t first, const LineRecord* records,
                  int32_t count);
// The file under the name is no longer the one the window was read from
// (another file, another size, another modification time).
bool ChangedOnDisk(const std::string& fileName);
// Whether the open document f still holds, at records first .. first +
// count - 1 of the window as loaded, the bytes that were read there, under
// the stamp noted (the file's position does not move).
enum class OnDisk { AsLoaded, Changed, Unreadable };
OnDisk WindowAsLoaded(DosFile& f, int32_t first, int32_t count);

// A line as the author sees it, with the lines around it as they were
// shown: what tells it from another line of the same text.
struct SeenLine {
  std::vector<LineRecord> records;  // consecutive lines as seen
  int32_t at = 0;                   // the line's place among them
  int32_t number = 0;               // its record number as seen
};
// The lines around record n of the window (up to `around` each side).
SeenLine SeenInWindow(int32_t n, int32_t cacheFirst, int32_t cacheCount, int32_t around = 3);
// Two records that show the same line: the same text and page break; the
// targets may have been renumbered since.
bool SameText(const LineRecord& a, const LineRecord& b);
// Where the seen line stands among records (numbered from 1): its record
// number, or 0 when it is not there or cannot be told from another line.
int32_t FindSeenLine(const std::vector<LineRecord>& records, const SeenLine& seen);

// Writing one link slot into a line of the document, one record. The line
// (and for a link to a place, the line its target leads to) is looked for
// where the author saw it; when the document changed under the window it
// is found again by its text and the lines around it.
enum class LinkWrite {
  Written,   // on the line seen, at its number as seen
  Moved,     // on the line seen, in a document changed meanwhile: read it again
             // (line and target tell where the line and its target stand)
  LineGone,  // the line (or the target's line) is no longer to be found: nothing written
  Failed,    // the file could not be read or written: nothing written
};
struct LinkWriteResult {
  LinkWrite outcome = LinkWrite::Failed;
  int32_t line = 0;      // where the line stands now
  int32_t target = 0;    // the target as written
  LineRecord record{};   // the record as written
};
// Puts `slotValue` into slot `slot` (1..3) of the line seen. targetSeen is
// the line the link leads to (its target is set to where that line stands
// now), or nullptr for a program button or a deletion, whose slot is
// written as given. A deletion (slotValue's target 0) needs the slot to
// still hold the link as seen; a new link needs it empty.
LinkWriteResult WriteLinkSlot(const std::string& fileName, const SeenLine& line, int slot,
                              const LinkSlot& slotValue, const SeenLine* targetSeen);
