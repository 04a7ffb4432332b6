// CountRecords and LoadCacheWindow: window placement for a page being
// scrolled line by line, the end of the file, and the fatal failures.
#include <string>
#include <vector>

#include "document/page_cache.h"
#include "document/page_state.h"
#include "page_test_documents.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/scan_codes.h"
#include "loose_window.h"
#include "reading/document_errors.h"
#include "support/test_support.h"

namespace {

class PageCacheTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Page().PageCache = static_cast<LineRecord*>(HeapTake(40000));
    dir.Write("doc.qdv", testdoc::Bytes(testdoc::Numbered(1000)));
  }
  TempDir dir;
  bool failed = false, atEnd = false;
};

// A full page scrolled down one line whose new last line left the window:
// the next window holds the whole page, also after the first crossing.
TEST_F(PageCacheTest, ScrolledPageGetsAWindowHoldingItsLastLine) {
  Page().linesOnPage = 22;
  struct Case {
    int32_t window, top, first;
  } cases[] = {{1, 280, 279}, {279, 558, 557}, {557, 836, 835}, {CacheInvalid, 700, 601}};
  for (const Case& c : cases) {
    int32_t cacheFirst = c.window, cacheCount = 0;
    LoadWindowOrEnd(cacheFirst, c.top, cacheCount, failed, atEnd, "doc.qdv");
    EXPECT_EQ(cacheFirst, c.first) << c.top;
    EXPECT_LE(cacheFirst, c.top);
    EXPECT_GE(cacheFirst + cacheCount - 1, std::min(c.top + 21, 1000)) << c.top;
    EXPECT_EQ(Page().loadedFirst, cacheFirst);
    EXPECT_EQ(Page().loadedCount, cacheCount);
    EXPECT_EQ(std::string(Page().PageCache[0].Text().substr(1)),
              "line " + std::to_string(cacheFirst));
  }
}

TEST_F(PageCacheTest, WindowPastTheEndKeepsTheLoadedOne) {
  Page().linesOnPage = 1;
  int32_t cacheFirst = CacheInvalid, cacheCount = 0;
  LoadWindowOrEnd(cacheFirst, 901, cacheCount, failed, atEnd, "doc.qdv");
  ASSERT_FALSE(atEnd);
  EXPECT_EQ(cacheFirst, 901);
  EXPECT_EQ(cacheCount, 100);
  cacheFirst = CacheInvalid;
  LoadWindowOrEnd(cacheFirst, 1300, cacheCount, failed, atEnd, "doc.qdv");
  EXPECT_TRUE(atEnd);
  EXPECT_FALSE(failed);
  EXPECT_EQ(cacheFirst, 901);
  EXPECT_EQ(cacheCount, 100);
}

TEST_F(PageCacheTest, CountAndFailures) {
  ShowDocumentError(CountRecords("doc.qdv"));
  EXPECT_EQ(Page().recordCount, 1000);
  // A file that cannot be opened: the message, and the count stays.
  input.Key(key::Enter);
  ShowDocumentError(CountRecords("none.qdv"));
  EXPECT_EQ(Page().recordCount, 1000);
  EXPECT_TRUE(input.Done());

  int32_t cacheFirst = CacheInvalid, cacheCount = 0;
  std::string shown;
  input.Then([&] { shown = RowText(11, 27, 44); }).Key(key::Enter);
  try {
    LoadWindowOrEnd(cacheFirst, 1, cacheCount, failed, atEnd, "none.qdv");
    ADD_FAILURE() << "the program went on";
  } catch (const HaltCalled& h) {
    EXPECT_EQ(h.code, 0);
  }
  EXPECT_EQ(shown, "error loading file");
  EXPECT_TRUE(failed);
}

// Paging forward forgets the window each time; what is still in memory is
// not read again, and a write to the file makes the next load read it all.
TEST_F(PageCacheTest, RecordsStillInMemoryAreNotReadAgain) {
  Page().linesOnPage = 1;
  CacheStats() = {};
  int32_t cacheFirst = CacheInvalid, cacheCount = 0;
  LoadWindowOrEnd(cacheFirst, 1, cacheCount, failed, atEnd, "doc.qdv");
  EXPECT_EQ(CacheStats().recordsRead, 300);
  cacheFirst = CacheInvalid;
  LoadWindowOrEnd(cacheFirst, 23, cacheCount, failed, atEnd, "doc.qdv");  // same window
  EXPECT_EQ(cacheFirst, 1);
  EXPECT_EQ(CacheStats().recordsRead, 300);
  cacheFirst = CacheInvalid;
  LoadWindowOrEnd(cacheFirst, 287, cacheCount, failed, atEnd, "doc.qdv");  // 23-322
  EXPECT_EQ(cacheFirst, 23);
  EXPECT_EQ(cacheCount, 300);
  EXPECT_EQ(CacheStats().recordsRead, 322);  // only 301-322 came from the file
  for (int i : {0, 277, 278, 299})
    EXPECT_EQ(std::string(Page().PageCache[i].Text().substr(1)), "line " + std::to_string(23 + i));

  // A record written since the load: the same window is read afresh.
  LineRecord changed = testdoc::Line("changed");
  ASSERT_EQ(WriteRecord("doc.qdv", 30, changed), 0);
  cacheFirst = CacheInvalid;
  LoadWindowOrEnd(cacheFirst, 287, cacheCount, failed, atEnd, "doc.qdv");
  EXPECT_EQ(CacheStats().recordsRead, 622);
  EXPECT_EQ(std::string(Page().PageCache[30 - 23].Text().substr(1)), "changed");

  // A fresh buffer (the heap released and taken again) holds nothing.
  ReleaseHeap(0);
  Page().PageCache = static_cast<LineRecord*>(HeapTake(40000));
  cacheFirst = CacheInvalid;
  LoadWindowOrEnd(cacheFirst, 287, cacheCount, failed, atEnd, "doc.qdv");
  EXPECT_EQ(CacheStats().recordsRead, 922);
  EXPECT_EQ(std::string(Page().PageCache[0].Text().substr(1)), "line 23");
}

// Paging back keeps what it shares with the window in memory and reads
// only the rest; going to and fro across a window's start reads nothing
// once both windows have been read, until a write to the file.
TEST_F(PageCacheTest, PagingBackReadsOnlyWhatIsNotInMemory) {
  Page().linesOnPage = 1;
  CacheStats() = {};
  int32_t cacheFirst = CacheInvalid, cacheCount = 0;
  auto load = [&](int32_t top) {
    cacheFirst = CacheInvalid;
    LoadWindowOrEnd(cacheFirst, top, cacheCount, failed, atEnd, "doc.qdv");
  };
  auto lineAt = [&](int i) { return std::string(Page().PageCache[i].Text().substr(1)); };
  struct Step {
    int32_t top, first, readSoFar;
  } steps[] = {
      {309, 301, 300},  // 301-600 from the file
      {287, 23, 578},   // 23-322: only 23-300 read
      {309, 301, 578},  // both windows in memory from now on
      {287, 23, 578},
      {309, 301, 578},
  };
  for (const Step& st : steps) {
    load(st.top);
    EXPECT_EQ(cacheFirst, st.first) << st.top;
    EXPECT_EQ(cacheCount, 300) << st.top;
    EXPECT_EQ(CacheStats().recordsRead, st.readSoFar) << st.top;
    for (int i : {0, 277, 278, 299}) EXPECT_EQ(lineAt(i), "line " + std::to_string(st.first + i)) << st.top;
  }
  // A write: neither window is trusted any more.
  ASSERT_EQ(WriteRecord("doc.qdv", 30, testdoc::Line("changed")), 0);
  load(287);
  EXPECT_EQ(CacheStats().recordsRead, 878);
  EXPECT_EQ(lineAt(30 - 23), "changed");
  // A rebuild with as many records, through a new file renamed into place:
  // read afresh as well.
  {
    std::vector<LineRecord> rebuilt = testdoc::Numbered(1000);
    rebuilt[40 - 1] = testdoc::Line("rebuilt");
    DosFile f;
    std::string temp;
    ASSERT_EQ(FileCreateReplacement(f, "doc.qdv", kRecordSize, temp), 0);
    ASSERT_EQ(FileWrite(f, rebuilt.data(), 1000), 0);
    ASSERT_EQ(FileCommitReplacement(f, temp, "doc.qdv"), 0);
  }
  load(287);
  EXPECT_EQ(lineAt(40 - 23), "rebuilt");
  // The end of the document: a window shorter than 300, from memory too.
  load(990);  // 901-1000
  load(880);  // 601-900
  const int64_t read = CacheStats().recordsRead;
  load(990);
  EXPECT_EQ(CacheStats().recordsRead, read);
  EXPECT_EQ(cacheFirst, 901);
  EXPECT_EQ(cacheCount, 100);
  EXPECT_EQ(lineAt(cacheCount - 1), "line 1000");
}

}  // namespace
