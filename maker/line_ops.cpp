// Saving an edited line and the line operations of edit mode.
//
// The window (PageCache) is the document while the editor works: lines are
// inserted into it and removed from it, and the targets of its own records
// are kept pointing at the same text. Records outside the window keep
// theirs until the write-back moves them the same way. Every operation
// works only on a line that lies inside the window; the page fill keeps
// the shown lines there, so a line outside it is left alone rather than
// guessed at.
#include "maker/line_ops.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "document/on_disk.h"
#include "reading/page_display.h"
#include "document/page_state.h"
#include "document/write_back.h"
#include "maker/save_window.h"
#include "reading/follow.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/video.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr int kLastRow = 24;

// Place of line n in the window (0-based), or -1 when it is not held there.
int32_t WindowIndex(const EditSession& s, int32_t n) {
  const int32_t i = n - s.window.cacheFirst;
  return (s.window.cacheFirst != CacheInvalid && i >= 0 && i < s.window.cacheCount) ? i : -1;
}

// The places the history holds no longer match the document.
void ForgetHistory() { History().count = 0; }

void ShiftTargets(LineRecord& r, int32_t from, int32_t by) {
  for (int k = 1; k <= 3; ++k) {
    const int32_t t = r.Slot(k).Target();
    // A target already at the largest number leads past any document and
    // stays there rather than wrap round.
    if (t > 0 && t >= from)
      r.Slot(k).SetTarget(static_cast<int32_t>(std::clamp<int64_t>(int64_t(t) + by, 1, INT32_MAX)));
  }
}

// Every window target that leads past line n now leads one line less far.
void RenumberForDelete(EditSession& s, int32_t n) {
  for (int32_t i = 0; i < s.window.cacheCount; ++i) ShiftTargets(Page().PageCache[i], n + 1, -1);
  ShiftWindowLines(n + 1, -1);
}

void InsertIntoWindow(EditSession& s, int32_t at, const LineRecord& r) {
  LineRecord* cache = Page().PageCache;
  std::memmove(cache + at + 1, cache + at, sizeof(LineRecord) * (s.window.cacheCount - at));
  cache[at] = r;
  s.window.cacheCount += 1;
  Page().cacheDirty = true;
}

void RemoveFromWindow(EditSession& s, int32_t at) {
  LineRecord* cache = Page().PageCache;
  std::memmove(cache + at, cache + at + 1, sizeof(LineRecord) * (s.window.cacheCount - at - 1));
  s.window.cacheCount -= 1;
  Page().cacheDirty = true;
}

// A window grown to its capacity goes into the file at once.
void WriteBackIfFull(EditSession& s) {
  if (s.window.cacheCount >= kCacheCapacity) SaveWindow(s);
}

// Shows a ScreenPage copy of a record: a page-break line shows empty.
LineRecord ShownCopy(const LineRecord& r) {
  LineRecord c = r;
  if (c.IsPageBreak()) c.length = 0;
  return c;
}

void DrawRowText(int row, const LineRecord& r) {
  for (int p = 1; p <= r.Length(); ++p) SetCell(row, p, r.At(p), TextAttribute());
}

bool BlankOnly(const LineRecord& r) {
  for (int p = 1; p <= r.Length(); ++p)
    if (r.At(p) != ' ') return false;
  return true;
}

// The next line loses its first character; its links follow.
void DropFirstCharacter(LineRecord& r) {
  const int n = r.Length();
  std::memmove(r.text, r.text + 1, n - 1);
  r.length = static_cast<uint8_t>(n - 1);
  for (int k = 1; k <= 3; ++k) {
    LinkSlot& l = r.Slot(k);
    if (l.Empty()) continue;
    if (l.startColumn <= 1 && l.startColumn + l.linkLength - 1 >= 1) {
      l.linkLength = static_cast<uint8_t>(l.linkLength - 1);
      if (l.linkLength == 0) l.SetTarget(0);
    } else if (l.startColumn > 1) {
      l.startColumn = static_cast<uint8_t>(l.startColumn - 1);
    }
  }
}

// How a line written straight into the file went.
enum class LineWrite { Written, Failed, Changed };

// Writes record n of the file in place, but only into a file that still
// holds it as it was read: a file cut short by another program would
// otherwise get a gap of empty bytes before the line, and a file another
// program wrote since would lose its change or take the line on another.
LineWrite WriteLineInPlace(const std::string& fileName, int32_t n, const LineRecord& r) {
  DosFile f;
  if (FileOpen(f, fileName, FileMode::ReadWrite, kRecordSize) != 0) return LineWrite::Failed;
  switch (WindowAsLoaded(f, n, 1)) {
    case OnDisk::AsLoaded:
      break;
    case OnDisk::Changed:
      (void)FileClose(f);  // nothing written: the change is what is told
      return LineWrite::Changed;
    case OnDisk::Unreadable:
      (void)FileClose(f);  // nothing written: the read's failure is told
      return LineWrite::Failed;
  }
  int64_t size = 0;
  bool ok = FileSizeRecords(f, size) == 0 && n <= size && FileSeek(f, int64_t(n) - 1) == 0 &&
            FileWrite(f, &r, 1) == 0;
  if (FileClose(f) != 0) ok = false;
  if (!ok) return LineWrite::Failed;
  NoteOwnWrite(fileName, n, &r, 1);
  return LineWrite::Written;
}

}  // namespace

bool SaveEditedLine(EditSession& s, int row, bool quiet) {
  PageState& page = Page();
  LineRecord& entry = page.ScreenPage[row - 3];
  // A typed line shorter than two characters would otherwise keep the
  // form feed of a page-break line it was typed over, and show empty.
  if (entry.length < 2 && entry.text[1] == kFormFeed) entry.text[1] = ' ';
  const int32_t n = s.window.topRecord + row - 3;
  const int32_t at = WindowIndex(s, n);
  if (at >= 0) page.PageCache[at] = entry;
  if (page.cacheDirty) return true;
  const LineWrite written = WriteLineInPlace(s.window.fileName, n, entry);
  if (quiet && written != LineWrite::Written) {
    if (at >= 0) page.cacheDirty = true;
    return false;
  }
  switch (written) {
    case LineWrite::Written:
      return true;
    case LineWrite::Failed:
      MessageBox("could not change file");
      // The line stays in the window, and the window goes to the file
      // through the write-back, which is tried again until it succeeds.
      if (at >= 0) page.cacheDirty = true;
      return false;
    case LineWrite::Changed:
      break;
  }
  // Another program changed the document: the line joins the window, and
  // the window goes to the file only if the author chooses to write over
  // that change (the write-back asks); otherwise it stays here, dirty.
  if (at < 0) return false;
  page.cacheDirty = true;
  if (!SaveWindow(s)) return false;
  const int column = s.column, editRow = s.row;
  ShowEditPage(s);
  s.column = column;
  s.row = std::min<int>(editRow, std::max(3, page.linesOnPage + 2));
  return true;
}

bool ReadRecordAt(const std::string& fileName, int32_t n, LineRecord& record) {
  int32_t read = 0;
  if (ReadRecords(fileName, n, 1, &record, read) != 0 || read != 1) {
    MessageBox("could not access disk");
    return false;
  }
  return true;
}

bool WriteRecordAt(const std::string& fileName, int32_t n, const LineRecord& record) {
  if (WriteRecord(fileName, n, record) != 0) {
    MessageBox("could not access disk");
    return false;
  }
  // The file as it is now is the one the window stands for: this write is
  // no other program's change.
  NoteOwnWrite(fileName, n, &record, 1);
  return true;
}

void RenumberForInsert(EditSession& s, int32_t line) {
  PageState& page = Page();
  for (int32_t i = 0; i < s.window.cacheCount; ++i) ShiftTargets(page.PageCache[i], line, +1);
  ShiftTargets(page.ScreenPage[s.row - 3], line, +1);
  ShiftWindowLines(line, +1);
}

void SplitSlots(LineRecord& line, int keptLength, LinkSlot (&moved)[3]) {
  for (int k = 1; k <= 3; ++k) {
    LinkSlot& l = line.Slot(k);
    std::memset(&moved[k - 1], 0, sizeof(LinkSlot));
    if (l.Empty() || l.startColumn <= keptLength) continue;
    moved[k - 1] = l;
    moved[k - 1].startColumn = static_cast<uint8_t>(l.startColumn - keptLength);
    l.SetTarget(0);
  }
}

void InsertLineAbove(EditSession& s) {
  const int32_t at = WindowIndex(s, s.Line());
  if (at < 0) return;
  ForgetHistory();
  s.column = 1;
  InsertIntoWindow(s, at, BlankRecord());
  WriteBackIfFull(s);
  ShowEditPage(s);
}

void SplitLine(EditSession& s, const LinkSlot (&moved)[3], const std::string& carried) {
  const int32_t at = WindowIndex(s, s.Line());
  if (at < 0) return;
  ForgetHistory();
  s.column = 1;
  LineRecord second = BlankRecord();
  const size_t n = std::min<size_t>(carried.size(), kLineWidth);
  std::memcpy(second.text, carried.data(), n);
  second.length = static_cast<uint8_t>(n);
  for (int k = 0; k < 3; ++k) second.slots[k] = moved[k];
  InsertIntoWindow(s, at + 1, second);
  WriteBackIfFull(s);
  ShowEditPage(s);
  MoveDownOneLine(s);
}

void NextLineWithoutInsert(EditSession& s) {
  ForgetHistory();
  s.column = 1;
  MoveDownOneLine(s);
  Page().cacheDirty = true;
  ShowEditPage(s);
}

void DeleteLine(EditSession& s) {
  PageState& page = Page();
  if (page.DocumentEnd(s.window.cacheCount) <= 1) return;
  const int32_t n = s.Line();
  const int32_t at = WindowIndex(s, n);
  if (at < 0) return;
  ForgetHistory();
  s.column = 1;
  RemoveFromWindow(s, at);
  RenumberForDelete(s, n);
  if (s.window.cacheCount < 1) SaveWindow(s);
  ShowEditPage(s);
  // The last line was deleted: the cursor goes to the line above it, on
  // the page before when it was the only line of its page.
  if (n > page.DocumentEnd(s.window.cacheCount))
    s.row = std::clamp<int32_t>(n - 1 - s.window.topRecord + 3, 3, std::max(3, page.linesOnPage + 2));
}

void DeleteAndWrap(EditSession& s) {
  PageState& page = Page();
  const int32_t n = s.Line();
  const int32_t at = WindowIndex(s, n);
  if (at < 0 || n >= page.DocumentEnd(s.window.cacheCount)) return;
  const int column = s.column;

  // The next line: from the window, or the record that follows the window
  // in the file.
  const int32_t nextAt = WindowIndex(s, n + 1);
  const int32_t nextInFile = s.window.cacheFirst + page.loadedCount;
  LineRecord next;
  if (nextAt >= 0) {
    next = page.PageCache[nextAt];
  } else {
    // The line after the window is taken from the file by its number: in a
    // document another program changed, that may be another line.
    if (ChangedOnDisk(s.window.fileName)) {
      MessageBox("Line changed on disk");
      return;
    }
    if (!ReadRecordAt(s.window.fileName, nextInFile, next)) return;
  }

  // A page-break line shows empty and goes as an empty line does; taking
  // a character from it would leave a line that breaks nothing and shows
  // its form feed.
  if (next.Length() == 0 || BlankOnly(next) || next.IsPageBreak()) {
    if (!MoveDownOneLine(s)) return;
    const int32_t gone = WindowIndex(s, s.Line());
    if (gone < 0) return;
    ForgetHistory();
    RemoveFromWindow(s, gone);
    RenumberForDelete(s, s.Line());
    ShowEditPage(s);
    s.row = std::clamp<int32_t>(n - s.window.topRecord + 3, 3, kLastRow);
    s.column = column;
    return;
  }

  const uint8_t first = next.text[0];
  DropFirstCharacter(next);
  // A next line outside the window is written first: if that fails, the
  // current line has not taken its character yet and nothing is doubled.
  if (nextAt < 0 && !WriteRecordAt(s.window.fileName, nextInFile, next)) return;
  ForgetHistory();
  page.cacheDirty = true;
  LineRecord& current = page.PageCache[at];
  // On a page-break line, which shows empty, the character pulled up would
  // vanish behind the form feed: the line is taken as the empty line it
  // shows.
  if (current.IsPageBreak()) current.length = 0;
  for (int p = current.Length() + 1; p <= kLineWidth; ++p) current.text[p - 1] = ' ';
  current.length = kLineWidth;
  current.text[kLineWidth - 1] = first;
  if (nextAt >= 0) page.PageCache[nextAt] = next;
  page.ScreenPage[s.row - 3] = ShownCopy(current);

  EraseMouseCursor();
  DrawRowText(s.row, page.ScreenPage[s.row - 3]);
  if (s.row < kLastRow && s.row + 1 <= page.linesOnPage + 2) {
    page.ScreenPage[s.row - 2] = ShownCopy(next);
    for (int c = 1; c <= kScreenCols; ++c) SetCell(s.row + 1, c, ' ', TextAttribute());
    DrawRowText(s.row + 1, page.ScreenPage[s.row - 2]);
  }
  DrawMouseCursor();
}
