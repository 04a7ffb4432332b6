// The document as last read or written, against the file as another
// program left it: the window read again when the file changed, a line
// found again by its text and its neighbours, and one link slot written
// onto the line the author saw, or nowhere.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

#include "document/on_disk.h"
#include "document/page_cache.h"
#include "document/page_state.h"
#include "page_test_documents.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "support/test_support.h"

namespace {

using testdoc::Line;

class OnDiskTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Page().PageCache = static_cast<LineRecord*>(HeapTake(40000));
    Page().linesOnPage = 22;
  }
  // The window of the first page, read afresh.
  void LoadFirstWindow() {
    DocumentWindow window{"doc.qdv", CacheInvalid, 1, cacheCount};
    PageFlags flags;
    EXPECT_FALSE(LoadCacheWindow(window, flags));
    cacheFirst = window.cacheFirst;
    cacheCount = window.cacheCount;
  }
  void Load(const std::vector<LineRecord>& doc) {
    dir.Write("doc.qdv", testdoc::Bytes(doc));
    LoadFirstWindow();
  }
  // Writes the file as another program would, in place: with the
  // modification time it had (keepTime), so that only the bytes tell, or
  // with one a second later, as a write a moment later leaves it.
  void OtherProgramWrites(const std::vector<LineRecord>& doc, bool keepTime) {
    struct stat st;
    ASSERT_EQ(stat("doc.qdv", &st), 0);
    dir.Write("doc.qdv", testdoc::Bytes(doc));
    timespec times[2] = {st.st_atim, st.st_mtim};
    if (!keepTime) times[1].tv_sec += 1;
    ASSERT_EQ(utimensat(AT_FDCWD, "doc.qdv", times, 0), 0);
  }
  std::vector<LineRecord> File() const {
    const std::string bytes = dir.Read("doc.qdv");
    std::vector<LineRecord> doc(bytes.size() / sizeof(LineRecord));
    std::memcpy(static_cast<void*>(doc.data()), bytes.data(), doc.size() * sizeof(LineRecord));
    return doc;
  }
  OnDisk Check(int32_t first, int32_t count) {
    DosFile f;
    EXPECT_EQ(FileOpen(f, "doc.qdv", FileMode::Read, kRecordSize), 0);
    const OnDisk r = WindowAsLoaded(f, first, count);
    EXPECT_EQ(FileClose(f), 0);
    return r;
  }

  TempDir dir;
  int32_t cacheFirst = CacheInvalid, cacheCount = 0;
};

// Same size, same time, one record's bytes changed: only the bytes tell,
// and only for the records compared. A new time or size is a change even
// when the bytes are the same.
TEST_F(OnDiskTest, ChangesShowInTheStampOrInTheBytes) {
  const std::vector<LineRecord> doc = testdoc::Numbered(50);
  Load(doc);
  EXPECT_FALSE(ChangedOnDisk("doc.qdv"));
  EXPECT_EQ(Check(1, 50), OnDisk::AsLoaded);

  std::vector<LineRecord> other = doc;
  other[9] = Line("line X");
  OtherProgramWrites(other, true);
  EXPECT_FALSE(ChangedOnDisk("doc.qdv"));
  EXPECT_EQ(Check(10, 1), OnDisk::Changed);
  EXPECT_EQ(Check(9, 1), OnDisk::AsLoaded);
  EXPECT_EQ(Check(1, 50), OnDisk::Changed);

  // Written a moment later: the stamp tells, and the window asked for
  // again is read again, not taken from memory.
  other[10] = Line("line Y");
  OtherProgramWrites(other, false);
  EXPECT_TRUE(ChangedOnDisk("doc.qdv"));
  LoadFirstWindow();
  EXPECT_EQ(std::string(Page().PageCache[9].Text().substr(1)), "line X");
  EXPECT_EQ(std::string(Page().PageCache[10].Text().substr(1)), "line Y");
  EXPECT_FALSE(ChangedOnDisk("doc.qdv"));
  EXPECT_EQ(Check(1, 50), OnDisk::AsLoaded);

  std::vector<LineRecord> longer = doc;
  longer.push_back(Line("line 51"));
  OtherProgramWrites(longer, true);
  EXPECT_TRUE(ChangedOnDisk("doc.qdv"));
  EXPECT_EQ(Check(20, 1), OnDisk::Changed);
}

TEST_F(OnDiskTest, ASeenLineIsFoundByItsTextAndItsNeighbours) {
  auto Doc = [](std::vector<std::string> texts) {
    std::vector<LineRecord> doc;
    for (const std::string& t : texts) doc.push_back(Line(t));
    return doc;
  };
  const std::vector<LineRecord> seenDoc = Doc({"a", "", "b", "", "c", "", "d"});
  auto Seen = [&](int32_t n) {
    SeenLine s;
    s.number = n;
    const int32_t from = std::max(1, n - 3), to = std::min<int32_t>(7, n + 3);
    s.records.assign(seenDoc.begin() + (from - 1), seenDoc.begin() + to);
    s.at = n - from;
    return s;
  };
  struct Case {
    const char* what;
    std::vector<std::string> now;
    int32_t line;  // the seen line's number
    int32_t want;  // where it is found, 0 for nowhere
  } cases[] = {
      {"unchanged, a unique text", {"a", "", "b", "", "c", "", "d"}, 3, 3},
      {"two lines inserted above", {"x", "y", "a", "", "b", "", "c", "", "d"}, 5, 7},
      {"an empty line told apart by its neighbours", {"x", "a", "", "b", "", "c", "", "d"}, 4, 5},
      {"the line's text changed", {"a", "", "B", "", "c", "", "d"}, 3, 0},
      {"the line deleted", {"a", "", "", "c", "", "d"}, 3, 0},
      {"twice with the same neighbours", {"a", "", "b", "", "c", "", "d", "a", "", "b", "", "c", "", "d"}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindSeenLine(Doc(c.now), Seen(c.line)), c.want);
  }
}

// One link slot written onto the line seen: in step, the line as it is in
// the file at its number; after another program inserted a line above it,
// on the line where it now stands, its target on the line the author saw
// there; a line changed or a slot taken meanwhile gets nothing.
TEST_F(OnDiskTest, ALinkGoesOnTheLineSeenOrNowhere) {
  const std::vector<LineRecord> doc = testdoc::Numbered(60);
  LinkSlot link{};
  link.startColumn = 2;
  link.linkLength = 4;
  link.SetTarget(30);
  {
    SCOPED_TRACE("in step");
    Load(doc);
    const SeenLine line = SeenInWindow(9, cacheFirst, cacheCount);
    const SeenLine target = SeenInWindow(30, cacheFirst, cacheCount);
    const LinkWriteResult w = WriteLinkSlot("doc.qdv", line, 1, link, &target);
    EXPECT_EQ(w.outcome, LinkWrite::Written);
    std::vector<LineRecord> want = doc;
    testdoc::SetLink(want[8], 1, 30, 2, 4);
    EXPECT_EQ(testdoc::Bytes(File()), testdoc::Bytes(want));
    EXPECT_FALSE(ChangedOnDisk("doc.qdv"));
  }
  {
    SCOPED_TRACE("a line inserted above by another program");
    Load(doc);
    const SeenLine line = SeenInWindow(9, cacheFirst, cacheCount);
    const SeenLine target = SeenInWindow(30, cacheFirst, cacheCount);
    std::vector<LineRecord> other = doc;
    other.insert(other.begin() + 2, Line("inserted"));
    OtherProgramWrites(other, false);
    const LinkWriteResult w = WriteLinkSlot("doc.qdv", line, 1, link, &target);
    EXPECT_EQ(w.outcome, LinkWrite::Moved);
    EXPECT_EQ(w.line, 10);
    EXPECT_EQ(w.target, 31);
    testdoc::SetLink(other[9], 1, 31, 2, 4);
    EXPECT_EQ(testdoc::Bytes(File()), testdoc::Bytes(other));
  }
  {
    SCOPED_TRACE("the line changed by another program");
    Load(doc);
    const SeenLine line = SeenInWindow(9, cacheFirst, cacheCount);
    std::vector<LineRecord> other = doc;
    other[8] = Line("line nine");
    OtherProgramWrites(other, true);
    LinkSlot button = link;
    button.SetTarget(kProgramTarget);
    EXPECT_EQ(WriteLinkSlot("doc.qdv", line, 1, button, nullptr).outcome, LinkWrite::LineGone);
    EXPECT_EQ(testdoc::Bytes(File()), testdoc::Bytes(other));
  }
  {
    SCOPED_TRACE("the slot taken by another program");
    Load(doc);
    const SeenLine line = SeenInWindow(9, cacheFirst, cacheCount);
    std::vector<LineRecord> other = doc;
    testdoc::SetLink(other[8], 1, 5, 3, 2);
    OtherProgramWrites(other, false);
    const SeenLine target = SeenInWindow(30, cacheFirst, cacheCount);
    EXPECT_EQ(WriteLinkSlot("doc.qdv", line, 1, link, &target).outcome, LinkWrite::LineGone);
    EXPECT_EQ(testdoc::Bytes(File()), testdoc::Bytes(other));
  }
  {
    SCOPED_TRACE("a file that cannot be written");
    Load(doc);
    const SeenLine line = SeenInWindow(9, cacheFirst, cacheCount);
    const SeenLine target = SeenInWindow(30, cacheFirst, cacheCount);
    SetFileCallHook([](FileCall c, int64_t) { return c == FileCall::Write ? doserr::WriteFault : 0; });
    EXPECT_EQ(WriteLinkSlot("doc.qdv", line, 1, link, &target).outcome, LinkWrite::Failed);
    SetFileCallHook(nullptr);
    EXPECT_EQ(testdoc::Bytes(File()), testdoc::Bytes(doc));
  }
}

}  // namespace
