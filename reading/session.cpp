// The current session and the binding of the layers' shares.
#include "reading/session.h"

namespace {

std::unique_ptr<Session> gSession;

std::unique_ptr<Session> Bound();

// The reading screen's page as the screen kit's input routines see it.
int LinesOnShownPage() { return Page().linesOnPage; }

int LinkAt(int row, int col) {
  const PageState& page = Page();
  if (!page.ScreenPage || row < 1 || row > kPageLines) return 0;
  const LineRecord& line = page.ScreenPage[row - 1];
  for (int s = 1; s <= 3; ++s) {
    const LinkSlot& slot = line.Slot(s);
    if (!slot.Empty() && col >= slot.startColumn && col <= slot.startColumn + slot.linkLength - 1)
      return s;
  }
  return 0;
}

void SelectClicked(int32_t pageTop, int row, int slot) {
  Page().selected = {pageTop, static_cast<uint8_t>(row), static_cast<uint8_t>(slot)};
}

std::unique_ptr<Session> Bound() {
  auto fresh = std::make_unique<Session>();
  fresh->ui.shownPage = {LinesOnShownPage, LinkAt, SelectClicked};
  BindUiState(fresh->ui);
  BindDocumentState(fresh->document);
  return fresh;
}

// The first session exists before main, so that no layer ever works on a
// share that a later binding would drop.
const bool gFirst = (gSession = Bound(), true);

}  // namespace

Session& StartSession() {
  gSession = Bound();
  return *gSession;
}

Session& CurrentSession() { return *gSession; }

ReadingState& Reading() { return CurrentSession().reading; }
