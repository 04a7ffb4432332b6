// Text search over the PageCache window: the prompt box on rows 3-7, the
// scan that reloads the window as it runs past its end, and the page shown
// around the hit.
#include "reading/document_errors.h"
#include "reading/search.h"

#include "reading/session.h"

#include <array>
#include <cstring>

#include "document/link_record.h"
#include "document/page_cache.h"
#include "reading/page_display.h"
#include "document/page_state.h"
#include "platform/console.h"
#include "platform/input.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr int kSearchLength = 50;
constexpr uint8_t kSearchHelpTopic = 8;
constexpr int kFieldColumn = 21, kFieldRow = 5;
constexpr int kFoundRow = 13;

// The fold of LowerCaseCopy, as a table.
constexpr std::array<uint8_t, 256> kFold = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return t;
}();

void WhiteOnScheme() {
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
}

// The box and its field; returns the text typed, trimmed and lowered
// (empty: the user backed out).
std::string AskForText(int32_t topRecord) {
  EraseMouseCursor();
  SaveScreen();
  DrawBox(15, Colours().BackgroundColour, 1, 3, 80, 7);
  Window(2, 4, 79, 6);
  TextColor(0);
  TextBackground(15);
  ClrScr();
  Window(1, 1, 80, 25);
  GotoXY(5, kFieldRow);
  Write("Text to Search: ");
  WhiteOnScheme();
  Write(std::string(kSearchLength, ' '));
  GotoXY(kFieldColumn, kFieldRow);
  std::string text = LastSearchText();
  DrawMouseCursor();
  uint8_t exitCode = 0;
  int cursor = 1;
  LineInput(text, static_cast<int>(text.size()), kSearchLength, InsertMode(), exitCode,
            kSearchHelpTopic, topRecord, cursor);
  TrimLowerCase(text);
  WhiteOnScheme();
  return text;
}

}  // namespace

std::string& LastSearchText() { return Reading().lastSearch; }

int FindFolded(std::string_view line, std::string_view needle) {
  const size_t n = needle.size();
  if (n == 0 || n > line.size()) return 0;
  // Candidates are found with memchr on the first character in both cases;
  // only they are compared in full, folded.
  const char lower = needle[0];
  const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 32) : lower;
  const char* const begin = line.data();
  const char* const lastStart = begin + (line.size() - n);
  for (const char* from = begin; from <= lastStart;) {
    const size_t span = static_cast<size_t>(lastStart - from) + 1;
    const char* a = static_cast<const char*>(std::memchr(from, lower, span));
    // The other case only before the first hit of this one.
    const size_t before = a ? static_cast<size_t>(a - from) : span;
    const char* b =
        upper == lower ? nullptr : static_cast<const char*>(std::memchr(from, upper, before));
    const char* at = b ? b : a;
    if (!at) return 0;
    size_t i = 1;
    while (i < n && kFold[static_cast<uint8_t>(at[i])] == static_cast<uint8_t>(needle[i])) ++i;
    if (i == n) return static_cast<int>(at - begin) + 1;
    from = at + 1;
  }
  return 0;
}

void SearchText(DocumentWindow& window, PageFlags& flags) {
  bool& atEnd = flags.atEnd;
  int32_t& cacheFirst = window.cacheFirst;
  int32_t& topRecord = window.topRecord;
  const int32_t& cacheCount = window.cacheCount;
  const int column = WhereX(), row = WhereY();
  const std::string text = AskForText(topRecord);
  if (text.empty()) {
    RestoreScreen();
    SetTextCursorVisible(true);
    DrawMouseCursor();
    GotoXY(column, row);
    return;
  }

  GotoXY(30, 6);
  WriteLn("Searching...");
  LastSearchText() = text;
  SetTextCursorVisible(false);
  // The scan waits for nothing, so the screen is brought up to date here.
  Backend().Present();

  PageState& page = Page();
  const int32_t startTop = topRecord;
  // topRecord runs over the document from the line after the cursor's.
  topRecord = topRecord + row - 2;
  int found = 0;
  for (;;) {
    atEnd = false;
    // A window of fewer than 300 records reaches the end of the file.
    if (cacheCount < kWindowStep && topRecord - cacheFirst + 1 > cacheCount) break;
    if (cacheFirst + cacheCount - 1 < topRecord) {
      LoadWindowOrEnd(window, flags);
      if (atEnd) break;
    }
    const LineRecord& line = page.PageCache[topRecord - cacheFirst];
    ++topRecord;
    found = FindFolded(line.Text(), text);
    if (found) break;
  }
  RestoreScreen();
  DrawMouseCursor();

  if (!found) {
    topRecord = startTop;
    cacheFirst = CacheInvalid;
    ShowPage(window, flags);
    atEnd = false;
    MessageBox("Text not found");
    SetTextCursorVisible(true);
    GotoXY(column, row);
    return;
  }

  const int32_t foundLine = topRecord - 1;
  int foundRow = kFoundRow;
  topRecord = foundLine - (kFoundRow - 3);
  if (topRecord < 1) {
    topRecord = 1;
    foundRow = foundLine + 2;
  }
  ShowPage(window, flags);
  atEnd = false;
  GotoXY(found, foundRow);
  SetTextCursorVisible(true);
}
