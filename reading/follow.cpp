// FollowLink, GoBack and the LinkHistory.
//
// A link whose target lies past the document's end is not followed: the
// page, topRecord and the history stay as they were, so that the link
// commands go on computing record numbers from the page on the screen. A
// target below 1 (other than the program mark, which Enter runs instead)
// is followed: ShowPage raises it to record 1.
// Going back to a page that no longer exists keeps the shown page current
// in the same way and drops the entry.
#include "reading/follow.h"

#include <algorithm>
#include <string>

#include "reading/page_display.h"
#include "document/page_state.h"
#include "reading/marking.h"
#include "reading/session.h"
#include "platform/video.h"
#include "ui/line_input.h"
#include "ui/screen.h"

LinkHistory& History() { return Reading().history; }

void PushHistory(int32_t pageTop, uint8_t linkIndex) {
  LinkHistory& h = History();
  if (h.count >= kHistoryCapacity) return;
  uint8_t* e = h.block + h.count * kHistoryEntryBytes;
  const uint32_t v = static_cast<uint32_t>(pageTop);
  e[0] = v & 0xFF;
  e[1] = (v >> 8) & 0xFF;
  e[2] = (v >> 16) & 0xFF;
  e[3] = (v >> 24) & 0xFF;
  e[4] = linkIndex;
  ++h.count;
}

int32_t HistoryPageTop(int k) {
  const uint8_t* e = History().block + (k - 1) * kHistoryEntryBytes;
  return static_cast<int32_t>(uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 |
                              uint32_t(e[3]) << 24);
}

uint8_t HistoryLinkIndex(int k) { return History().block[(k - 1) * kHistoryEntryBytes + 4]; }

namespace {

// The link's words as the old page shows them, trimmed and in lower case.
std::string ReadLinkText(int row, const LinkSlot& slot) {
  std::string text;
  const int from = std::max<int>(1, slot.startColumn);
  const int to = std::min<int>(kScreenCols, int(slot.startColumn) + slot.linkLength - 1);
  for (int c = from; c <= to; ++c) text += static_cast<char>(GetCellChar(row, c));
  if (!text.empty() && (uint8_t(text[0]) < 32 || uint8_t(text[0]) > 126)) text[0] = ' ';
  return text;
}

std::string Normalise(std::string text) {
  TrimLowerCase(text);
  return text;
}

// Light blue on the first occurrence in the first line that holds it; cells
// of links keep their colours.
void MarkLandingText(const std::string& words) {
  if (words.empty()) return;
  PageState& page = Page();
  for (int i = 1; i <= page.linesOnPage; ++i) {
    const std::string line = LowerCaseCopy(page.ScreenPage[i - 1].Text());
    const size_t at = line.find(words);
    if (at == std::string::npos) continue;
    const int p = static_cast<int>(at) + 1;
    for (int c = p; c <= p + int(words.size()) - 1; ++c)
      if (GetCellAttribute(i + 2, c) == TextAttribute())
        SetCellAttribute(i + 2, c, FoundAttribute());
    return;
  }
}

}  // namespace

void FollowLink(MakerState& state, PageFlags& flags) {
  PageState& page = Page();
  if (page.selected.pageTop == 0) return;
  const int row = page.selected.row, slotNo = page.selected.slot;
  const LinkSlot slot = page.ScreenPage[row - 1].Slot(slotNo);
  const int32_t target = slot.Target();
  if (slot.IsProgram() || target > page.DocumentEnd(state.cacheCount)) {
    // Not followed. A click selects a link without drawing it and counts
    // on the page being redrawn: draw the selection where it now is.
    SelectLinkByIndex(LinkIndex(row, slotNo));
    return;
  }
  const int32_t leftTop = state.topRecord;
  const uint16_t leftCount = History().count;
  PushHistory(state.topRecord, LinkIndex(row, slotNo));
  state.topRecord = target;
  EraseMouseCursor();
  const std::string words = Normalise(ReadLinkText(row + 2, slot));
  DrawMouseCursor();
  ShowStatePage(state, flags);
  if (flags.atEnd && state.topRecord != std::max<int32_t>(target, 1)) {
    // The file has fewer records than it had when it was counted: the old
    // page is still on the screen and stays the current one.
    state.topRecord = leftTop;
    History().count = leftCount;
    SelectLinkByIndex(LinkIndex(row, slotNo));
    return;
  }
  EraseMouseCursor();
  if (state.linkState == Marked) state.linkState = Idle;
  MarkLandingText(words);
  DrawMouseCursor();
}

void GoBack(MakerState& state, PageFlags& flags) {
  LinkHistory& h = History();
  if (h.count == 0) return;
  if (state.linkState == Marked) CancelMarking(state);
  const int32_t leftTop = state.topRecord;
  const int32_t top = HistoryPageTop(h.count);
  state.topRecord = top;
  state.cacheFirst = CacheInvalid;
  ShowStatePage(state, flags);
  if (flags.atEnd && state.topRecord != std::max<int32_t>(top, 1)) {
    // The page lies past the end now (lines deleted since): ShowPage drew
    // nothing, and the page on the screen stays the current one.
    state.topRecord = leftTop;
    --h.count;
    return;
  }
  SelectLinkByIndex(HistoryLinkIndex(h.count));
  --h.count;
}
