// The PageCache window and the shown page: window placement, fill, drawing,
// link colours and selection, and the ends of the document.
#include <string>
#include <vector>

#include "document/page_cache.h"
#include "reading/page_display.h"
#include "document/page_state.h"
#include "page_test_documents.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/video.h"
#include "loose_window.h"
#include "reading/document_errors.h"
#include "support/test_support.h"
#include "ui/screen.h"

namespace {

using testdoc::Line;
using testdoc::SetLink;

// Each test gets a PageCache of 40000 heap bytes and a ScreenPage of 2200, plus the window
// variables that ShowPage reads and updates from one call to the next, so consecutive Show calls
// behave like a reader moving through one open document.
class PageDisplayTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Page().PageCache = static_cast<LineRecord*>(HeapTake(40000));
    Page().ScreenPage = static_cast<LineRecord*>(HeapTake(2200));
  }

  // Writes the records as raw bytes, counts them into Page().recordCount through CountRecords, and
  // drops the window so the first Show loads afresh.
  void Open(const std::vector<LineRecord>& doc) {
    dir.Write("doc.qdv", testdoc::Bytes(doc));
    ShowDocumentError(CountRecords("doc.qdv"));
    cacheFirst = CacheInvalid;
    cacheCount = 0;
  }

  // With invalidate false the current window is kept, and ShowPage must work out for itself
  // whether the page still fits inside it.
  void Show(int32_t top, bool invalidate = true) {
    topRecord = top;
    if (invalidate) cacheFirst = CacheInvalid;
    ShowPage(cacheFirst, topRecord, cacheCount, name, failed, atEnd);
  }

  TempDir dir;
  std::string name = "doc.qdv";
  // cacheFirst and cacheCount are passed by reference, and ShowPage rewrites them on every reload;
  // it can also move topRecord back when asked for a page past the end.
  int32_t cacheFirst = CacheInvalid, topRecord = 1, cacheCount = 0;
  bool failed = false, atEnd = false;
};

TEST_F(PageDisplayTest, ShortDocumentFillsTheTopRowsAndTheFrame) {
  Open(testdoc::Numbered(5));
  Show(1);
  EXPECT_EQ(Page().linesOnPage, 5);
  EXPECT_EQ(cacheFirst, 1);
  EXPECT_EQ(cacheCount, 5);
  // Rows 1 and 25 are status lines, so record i is drawn on row i+2, with its text starting at
  // column 2.
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(RowText(i + 2, 2, 7), "line " + std::to_string(i)) << "row " << i + 2;
  // Below the five lines, rows 8 to 24 are blanked both in text and in colour.
  for (int r = 8; r <= 24; ++r) {
    EXPECT_EQ(RowText(r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(RowAttrs(r), std::vector<uint8_t>(80, TextAttribute())) << "row " << r;
  }
  EXPECT_EQ(RowText(1, 1, 76),
            "Quendal    PageUp-down    Up/Down     F=Find    E=Edit    F1=Help    F8=Exit");
  EXPECT_EQ(RowText(25, 1, 78),
            "Tab/Enter=activate CtrRt,F5=mark  F10=closelink  F4=linkprogram  F3=deletelink");
  EXPECT_EQ(RowAttrs(1), std::vector<uint8_t>(80, StatusAttribute));
  EXPECT_EQ(RowAttrs(25), std::vector<uint8_t>(80, StatusAttribute));
  // The cursor is left at column 1 of row 3, the first page row. A pageTop of 0 means no link is
  // selected.
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(Page().selected.pageTop, 0);
}

// Page-downs through a 700-record document: each reload reads a window of
// at most 300 records placed around the page.
TEST_F(PageDisplayTest, WindowsOfTheSevenHundredRecordDocument) {
  Open(testdoc::Numbered(700));
  // Where a page ends the document the line count shrinks: top 683 gives 700-683+1 = 18 lines,
  // taken from a window of records 601-700.
  struct Case {
    int32_t top, first, count, lines;
  } cases[] = {
      {265, 1, 300, 22},  {287, 23, 300, 22}, {309, 301, 300, 22},
      {595, 323, 300, 22}, {683, 601, 100, 18}, {1, 1, 300, 22},
  };
  for (const Case& c : cases) {
    // CacheStats().loads shows that each invalidated Show loads exactly once.
    const int64_t reads = CacheStats().loads;
    Show(c.top);
    EXPECT_EQ(CacheStats().loads, reads + 1) << c.top;
    EXPECT_EQ(cacheFirst, c.first) << c.top;
    EXPECT_EQ(cacheCount, c.count) << c.top;
    EXPECT_EQ(Page().linesOnPage, c.lines) << c.top;
    EXPECT_EQ(topRecord, c.top);
    // The page's last record lands on row lines+2; for top 265 that is record 286 on row 24.
    const int last = c.top + c.lines - 1;
    const std::string want = "line " + std::to_string(last);
    EXPECT_EQ(RowText(c.lines + 2, 2, 1 + int(want.size())), want) << c.top;
  }
  // 18 lines at 683: rows 21-24 are blank.
  Show(683);
  // Eighteen lines fill rows 3 to 20, so row 24 stays blank.
  EXPECT_EQ(RowText(24), std::string(80, ' '));
}

// A page that straddles the end of the window without a page-down (after
// a search or a followed link) is refilled from a window that holds it.
TEST_F(PageDisplayTest, PageRunningOutOfTheWindowIsFilledFromTheNextOne) {
  Open(testdoc::Numbered(700));
  Show(1);
  // The window 1-300 is still held, but the page 290-311 runs past record 300, so ShowPage has to
  // reload.
  Show(290, false);
  EXPECT_EQ(Page().linesOnPage, 22);
  EXPECT_LE(cacheFirst, 290);
  EXPECT_GE(cacheFirst + cacheCount - 1, 311);
  EXPECT_EQ(RowText(3, 2, 9), "line 290");
  EXPECT_EQ(RowText(24, 2, 9), "line 311");
}

TEST_F(PageDisplayTest, PageBreakLineShowsEmptyWhileTheCacheKeepsItsLength) {
  std::vector<LineRecord> doc = testdoc::Numbered(4);
  doc[1] = testdoc::PageBreak();
  Open(doc);
  Show(1);
  // The form-feed record is blanked only in the ScreenPage copy; the cache keeps its length of 2.
  EXPECT_EQ(Page().ScreenPage[1].length, 0);
  EXPECT_EQ(Page().PageCache[1].length, 2);
  EXPECT_EQ(RowText(4), std::string(80, ' '));
  EXPECT_EQ(RowText(5, 2, 7), "line 3");
}

TEST_F(PageDisplayTest, FirstLinkInReadingOrderIsSelected) {
  std::vector<LineRecord> doc = testdoc::Numbered(6);
  // Slot 1 sits at column 60 and slot 2 at column 40, so the selection follows column order, not
  // slot order.
  SetLink(doc[3], 1, 2, 60, 4);
  SetLink(doc[3], 2, 3, 40, 5);
  SetLink(doc[4], 1, kProgramTarget, 2, 4);
  Open(doc);
  Show(1);
  const SelectedLink s = Page().selected;
  EXPECT_EQ(s.pageTop, 1);
  EXPECT_EQ(s.row, 4);
  EXPECT_EQ(s.slot, 2);
  EXPECT_EQ(RowAttrs(6, 40, 44), std::vector<uint8_t>(5, SelectedLinkAttribute));
  EXPECT_EQ(RowAttrs(6, 60, 63), std::vector<uint8_t>(4, LinkAttribute));
  EXPECT_EQ(RowAttrs(7, 2, 5), std::vector<uint8_t>(4, ProgramLinkAttribute));
  // Columns 39 and 45 check that the selected colour stops at the link's bounds.
  EXPECT_EQ(GetCellAttribute(6, 39), TextAttribute());
  EXPECT_EQ(GetCellAttribute(6, 45), TextAttribute());
}

TEST_F(PageDisplayTest, SelectLinkByIndex) {
  std::vector<LineRecord> doc = testdoc::Numbered(3);
  SetLink(doc[0], 1, 2, 2, 4);
  SetLink(doc[1], 2, kProgramTarget, 10, 3);
  Open(doc);
  Show(1);
  const std::vector<uint8_t> before = PageBytes();
  // Index 0, an empty slot and a row below the page each leave the screen bytes and the selection
  // unchanged.
  SelectLinkByIndex(0);
  SelectLinkByIndex(LinkIndex(2, 1));  // an empty slot
  SelectLinkByIndex(LinkIndex(9, 1));  // below the page
  EXPECT_EQ(PageBytes(), before);
  EXPECT_EQ(Page().selected.row, 1);

  SelectLinkByIndex(7);  // row 2, slot 2
  EXPECT_EQ(Page().selected.row, 2);
  EXPECT_EQ(Page().selected.slot, 2);
  EXPECT_EQ(Page().selected.pageTop, 1);
  // Screen row 4 is page row 2. The program link gets its own selected colour, while the old
  // selection on row 3 goes back to the plain link colour.
  EXPECT_EQ(RowAttrs(4, 10, 12), std::vector<uint8_t>(3, SelectedProgramLinkAttribute));
  EXPECT_EQ(RowAttrs(3, 2, 5), std::vector<uint8_t>(4, LinkAttribute));
}

TEST_F(PageDisplayTest, EmptyFileKeepsRecordOneAndShowsNoLines) {
  Open({});
  Show(1);
  // With no records, atEnd is set and topRecord stays at 1.
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(topRecord, 1);
  EXPECT_EQ(Page().linesOnPage, 0);
  EXPECT_EQ(Page().selected.pageTop, 0);
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(RowText(r), std::string(80, ' '));
}

// A page asked for past the end: nothing is drawn, the page on the screen
// stays the current one, and filling does not loop over the last window.
TEST_F(PageDisplayTest, PagePastTheEndLeavesTheShownPage) {
  Open(testdoc::Numbered(700));
  Show(1);
  const std::vector<uint8_t> before = PageBytes();
  for (int32_t top : {750, 1000}) {
    Show(top);
    EXPECT_TRUE(atEnd) << top;
    // topRecord goes back by the 22 lines of the shown page, so 750 ends as 728.
    EXPECT_EQ(topRecord, top - 22) << top;
    EXPECT_EQ(Page().linesOnPage, 22) << top;
    EXPECT_EQ(PageBytes(), before) << top;
    EXPECT_EQ(std::string(Page().ScreenPage[0].Text().substr(1)), "line 1");
  }
}

TEST_F(PageDisplayTest, ScrollPageBackPushesRowsDown) {
  std::vector<LineRecord> doc = testdoc::Numbered(60);
  SetLink(doc[22], 1, 1, 2, 4);  // record 23
  SetLink(doc[21], 1, 1, 3, 2);  // record 22
  Open(doc);
  Show(23);
  const std::vector<uint8_t> row25 = RowAttrs(25);
  EXPECT_EQ(Page().selected.row, 1);
  topRecord = 22;
  // topRecord is already one line back, so ScrollPageBack only has to draw record 22 on row 3 and
  // push the other rows down.
  ScrollPageBack(cacheFirst, topRecord, cacheCount, name, failed, atEnd);
  EXPECT_EQ(RowText(3, 2, 8), "line 22");
  EXPECT_EQ(RowText(4, 2, 8), "line 23");
  EXPECT_EQ(RowText(24, 2, 8), "line 43");
  EXPECT_EQ(RowAttrs(25), row25);
  // The row that moved down keeps its link, now in the plain colour.
  EXPECT_EQ(RowAttrs(4, 2, 5), std::vector<uint8_t>(4, LinkAttribute));
  EXPECT_EQ(RowAttrs(3, 3, 4), std::vector<uint8_t>(2, SelectedLinkAttribute));
  EXPECT_EQ(Page().selected.row, 1);
  // ScreenPage shifts as well: its last entry is now 22+21 = record 43.
  EXPECT_EQ(std::string(Page().ScreenPage[21].Text().substr(1)), "line 43");
}

// Bytes a maker never writes: shown clipped to the page, nothing else
// touched.
TEST_F(PageDisplayTest, OddRecordsStayInsideThePage) {
  std::vector<LineRecord> doc = testdoc::Numbered(4);
  // A length of 200 is clipped to the 80 page columns.
  doc[0].length = 200;
  SetLink(doc[1], 1, 3, 0, 5);     // start column 0
  SetLink(doc[2], 1, 3, 200, 9);   // start past column 80
  SetLink(doc[3], 1, 2, 75, 255);  // runs past column 80
  Open(doc);
  Show(1);
  EXPECT_EQ(Page().ScreenPage[0].Length(), 80);
  // A start column of 0 is drawn from column 1, so the five-cell link shows in columns 1-4.
  EXPECT_EQ(RowAttrs(4, 1, 4), std::vector<uint8_t>(4, SelectedLinkAttribute));
  // A link at column 75 with length 255 is coloured only up to column 80.
  EXPECT_EQ(RowAttrs(6, 75, 80), std::vector<uint8_t>(6, LinkAttribute));
  EXPECT_EQ(RowAttrs(25), std::vector<uint8_t>(80, StatusAttribute));
  // Row 7 lies past the four records, and the odd link data leaves it plain.
  EXPECT_EQ(GetCellAttribute(7, 1), TextAttribute());
}

}  // namespace
