// WriteBackCache: the window written in place, the rebuild with its shifted
// targets, the notice on the screen, every file call of a rebuild failing
// or killed in turn, the write-back at the program's end, and link files
// that changed under the editor's feet.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document/page_cache.h"
#include "reading/page_display.h"
#include "document/page_state.h"
#include "document/write_back.h"
#include "page_test_documents.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "loose_window.h"
#include "reading/document_errors.h"
#include "support/test_support.h"
#include "ui/screen.h"
#include "maker/save_window.h"
#include "reading/session.h"

namespace {

using testdoc::Bytes;
using testdoc::Line;
using testdoc::SetLink;

struct Target {
  int32_t record;  // record number in the document it is looked up in
  int slot;
  int32_t target;
};

// A 700-record document with links from the head, the window 1-300 and the
// tail to places before, into, at the end of and past the window, to the
// end and past the end, program links and an emptied slot whose start and
// length stay.
std::vector<LineRecord> LinkedDocument() {
  std::vector<LineRecord> doc = testdoc::Numbered(700);
  const Target links[] = {
      {10, 1, 500}, {20, 1, 900},  {20, 2, -1},  {100, 1, 650}, {100, 2, -1},
      {640, 1, 301}, {641, 1, 300}, {650, 1, 400}, {650, 2, -1}, {660, 1, 650},
      {670, 1, 699}, {680, 1, 700}, {690, 1, 900}, {695, 1, 5},
  };
  for (const Target& t : links) SetLink(doc[t.record - 1], t.slot, t.target, 2 * t.slot, 2);
  // An emptied slot: target 0 with its start and length left behind.
  SetLink(doc[649], 3, 0, 30, 4);
  return doc;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Nothing in the folder besides doc.qdv that could be taken for a
// document: the file picker's listing of link files shows doc.qdv alone,
// and any other file is hidden and not named as a link file.
void ExpectNoStrayDocument(const std::string& path) {
  for (const std::string& name : FolderEntries(path)) {
    if (name == "doc.qdv") continue;
    EXPECT_EQ(name[0], '.') << name;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_FALSE(lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".qdv") == 0) << name;
  }
  SearchRec s;
  std::vector<std::string> listed;
  for (int e = FindFirst(path + "/*.qdv", attr::ReadOnly | attr::Archive, s); e == 0;
       e = FindNext(s))
    listed.push_back(s.name);
  FindClose(s);
  EXPECT_EQ(listed, std::vector<std::string>{"doc.qdv"});
}

// Where the first record that differs lies, for a readable failure.
std::string FirstDifference(const std::string& got, const std::vector<LineRecord>& want) {
  const std::string w = Bytes(want);
  if (got == w) return "";
  for (size_t i = 0; i < std::min(got.size(), w.size()); ++i)
    if (got[i] != w[i]) return "record " + std::to_string(i / kRecordSize + 1) + " differs";
  return "sizes " + std::to_string(got.size() / kRecordSize) + " and " +
         std::to_string(w.size() / kRecordSize);
}

class WriteBackTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Page().PageCache = static_cast<LineRecord*>(HeapTake(40000));
    Page().ScreenPage = static_cast<LineRecord*>(HeapTake(2200));
    // As edit mode does when it starts: a reload writes a dirty window back.
    Reading().writeBackWindow = WriteBackCache;
  }

  // The file as doc, and the window around top loaded from it, as the
  // editor finds it when it starts.
  void Open(const std::vector<LineRecord>& doc, int32_t top = 1) {
    dir.Write("doc.qdv", Bytes(doc));
    PageState& page = Page();
    page.linesOnPage = 22;
    page.recordCount = static_cast<int32_t>(doc.size());
    cacheFirst = CacheInvalid;
    topRecord = top;
    bool failed = false, atEnd = false;
    LoadWindowOrEnd(cacheFirst, top, cacheCount, failed, atEnd, "doc.qdv");
    page.editorOn = true;
  }

  // Line operations as the editor makes them: k new lines before window
  // index at, or (k < 0) -k lines removed from there.
  void Insert(int32_t at, int32_t k) {
    LineRecord* w = Page().PageCache;
    std::memmove(static_cast<void*>(w + at + k), w + at, sizeof(LineRecord) * (cacheCount - at));
    for (int32_t i = 0; i < k; ++i) w[at + i] = Line("new " + std::to_string(i));
    cacheCount += k;
    Page().cacheDirty = true;
  }
  void Remove(int32_t at, int32_t k) {
    LineRecord* w = Page().PageCache;
    std::memmove(static_cast<void*>(w + at), w + at + k,
                 sizeof(LineRecord) * (cacheCount - at - k));
    cacheCount -= k;
    Page().cacheDirty = true;
  }

  std::vector<LineRecord> Window() const {
    return std::vector<LineRecord>(Page().PageCache, Page().PageCache + cacheCount);
  }

  bool WriteBack() { return WriteBackCache(window); }

  // The message box a failing write-back shows, answered with Enter.
  void ExpectMessage() {
    input.Then([this] { message = RowText(11, 27, 48); }).Key(key::Enter);
  }

  TempDir dir;
  DocumentWindow window{"doc.qdv"};
  int32_t& topRecord = window.topRecord;
  int32_t& cacheFirst = window.cacheFirst;
  int32_t& cacheCount = window.cacheCount;
  std::string message;
};

TEST_F(WriteBackTest, ChangedLinesAreWrittenInPlace) {
  std::vector<LineRecord> doc = testdoc::Numbered(100);
  Open(doc);
  Page().PageCache[4] = Line("changed five");
  Page().PageCache[99] = Line("changed hundred");
  Page().cacheDirty = true;
  static std::map<FileCall, int> calls;
  calls.clear();
  SetFileCallHook([](FileCall c, int64_t) {
    ++calls[c];
    return 0;
  });
  ASSERT_TRUE(WriteBack());
  SetFileCallHook(nullptr);
  doc[4] = Line("changed five");
  doc[99] = Line("changed hundred");
  EXPECT_EQ(FirstDifference(dir.Read("doc.qdv"), doc), "");
  // One seek and one block write; no file made beside it.
  EXPECT_EQ(calls[FileCall::Create], 0);
  EXPECT_EQ(calls[FileCall::Write], 1);
  EXPECT_EQ(calls[FileCall::Seek], 1);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.qdv"});
  EXPECT_FALSE(Page().cacheDirty);
  EXPECT_EQ(Page().recordCount, 100);
}

// Two lines inserted into, or removed from, a window of the 700-record
// document: the file gets the new window, the records around it with their
// targets past the window's end as loaded shifted, targets past the new end
// brought back to the last record, and everything else as it was.
TEST_F(WriteBackTest, RebuildShiftsTargetsPastTheWindow) {
  struct Case {
    const char* what;
    int32_t top;  // the page the window is loaded for
    int32_t d;    // lines inserted (> 0) or removed (< 0) at window index 49
    std::vector<Target> targets;  // in the new numbering
  } cases[] = {
      {"two inserted in 1-300", 1, 2,
       {{10, 1, 500}, {20, 1, 702}, {20, 2, -1}, {102, 1, 650}, {102, 2, -1}, {642, 1, 303},
        {643, 1, 300}, {652, 1, 402}, {652, 2, -1}, {662, 1, 652}, {672, 1, 701},
        {682, 1, 702}, {692, 1, 702}, {697, 1, 5}}},
      {"two removed from 1-300", 1, -2,
       {{10, 1, 500}, {20, 1, 698}, {20, 2, -1}, {98, 1, 650}, {98, 2, -1}, {638, 1, 299},
        {639, 1, 300}, {648, 1, 398}, {648, 2, -1}, {658, 1, 648}, {668, 1, 697},
        {678, 1, 698}, {688, 1, 698}, {693, 1, 5}}},
      // The window 301-600: the head is copied too and its targets past the
      // window shift, those into it stay.
      {"two inserted in 301-600", 320, 2,
       {{10, 1, 500}, {20, 1, 702}, {20, 2, -1}, {100, 1, 652}, {100, 2, -1}, {642, 1, 301},
        {643, 1, 300}, {652, 1, 400}, {652, 2, -1}, {662, 1, 652}, {672, 1, 701},
        {682, 1, 702}, {692, 1, 702}, {697, 1, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<LineRecord> original = LinkedDocument();
    Open(original, c.top);
    const int32_t first = Page().loadedFirst;
    ASSERT_EQ(cacheCount, 300);
    if (c.d > 0) Insert(49, c.d);
    else Remove(49, -c.d);

    std::vector<LineRecord> want = original;
    const auto at = want.begin() + (first - 1 + 49);
    if (c.d > 0) want.insert(at, Page().PageCache + 49, Page().PageCache + 49 + c.d);
    else want.erase(at, at - c.d);
    for (const Target& t : c.targets) want[t.record - 1].Slot(t.slot).SetTarget(t.target);

    ASSERT_TRUE(WriteBack());
    EXPECT_EQ(FirstDifference(dir.Read("doc.qdv"), want), "");
    EXPECT_EQ(Page().recordCount, 700 + c.d);
    EXPECT_FALSE(Page().cacheDirty);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.qdv"});
  }
}

TEST_F(WriteBackTest, PleaseWaitShowsWhileWritingAndTheScreenComesBack) {
  Mouse().MouseEnabled = true;
  Mouse().MouseRow = 12;
  Mouse().MouseColumn = 40;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) SetCell(r, c, static_cast<uint8_t>('a' + (r + c) % 26), 0x1E);
  DrawMouseCursor();
  const std::vector<uint8_t> before = PageBytes();
  for (int32_t d : {0, 1}) {
    SCOPED_TRACE(d);
    Open(LinkedDocument());
    Insert(3, d);
    Page().cacheDirty = true;
    static std::string notice;
    static std::vector<uint8_t> noticeAttrs;
    static uint8_t underMouse;
    notice.clear();
    SetFileCallHook([](FileCall c, int64_t n) {
      if (c == FileCall::Write && n == 1) {
        notice = RowText(1, 1, 16);
        noticeAttrs = RowAttrs(1, 1, 15);
        underMouse = GetCellChar(12, 40);
      }
      return 0;
    });
    ASSERT_TRUE(WriteBack());
    SetFileCallHook(nullptr);
    EXPECT_EQ(notice, "  Please Wait  " + std::string(1, char('a' + 17 % 26)));
    EXPECT_EQ(noticeAttrs, std::vector<uint8_t>(15, NoticeAttribute));
    EXPECT_EQ(underMouse, 'a' + (12 + 40) % 26) << "the mouse cursor is erased meanwhile";
    EXPECT_EQ(PageBytes(), before);
  }
}

// Every file call of a rebuild fails in turn: the message, the old file
// whole, no file left beside it, and the window still dirty and unchanged.
TEST_F(WriteBackTest, EachFailingCallOfARebuildKeepsTheOldFile) {
  const std::vector<LineRecord> original = LinkedDocument();
  const std::string oldBytes = Bytes(original);
  // What a rebuild calls, counted on a clean run.
  static std::map<FileCall, int64_t> calls;
  calls.clear();
  Open(original);
  Insert(10, 2);
  SetFileCallHook([](FileCall c, int64_t n) {
    calls[c] = n;
    return 0;
  });
  ASSERT_TRUE(WriteBack());
  SetFileCallHook(nullptr);
  for (FileCall c : {FileCall::Open, FileCall::Create, FileCall::Read, FileCall::Write,
                     FileCall::Seek, FileCall::Flush, FileCall::Close, FileCall::Rename})
    ASSERT_GT(calls[c], 0) << int(c);

  static FileCall failCall;
  static int64_t failAt;
  for (const auto& [call, count] : calls) {
    for (failAt = 1; failAt <= count; ++failAt) {
      failCall = call;
      SCOPED_TRACE("call " + std::to_string(int(call)) + " #" + std::to_string(failAt));
      Open(original);
      Insert(10, 2);
      const std::vector<LineRecord> window = Window();
      ExpectMessage();
      SetFileCallHook([](FileCall c, int64_t n) {
        return c == failCall && n == failAt ? doserr::WriteFault : 0;
      });
      EXPECT_FALSE(WriteBack());
      SetFileCallHook(nullptr);
      EXPECT_EQ(message, call == FileCall::Open ? "Could not acces file  "
                                                : "Could not access file ");
      EXPECT_TRUE(input.Done());
      EXPECT_TRUE(dir.Read("doc.qdv") == oldBytes);
      EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.qdv"});
      EXPECT_TRUE(Page().cacheDirty);
      EXPECT_EQ(Page().recordCount, 700);
      EXPECT_TRUE(Bytes(Window()) == Bytes(window));
    }
  }
}

// The process killed at each file call of a rebuild: the link file is the
// old document or the new one, whole, and nothing beside it passes for a
// document.
TEST_F(WriteBackTest, AKillAtAnyStepLeavesTheOldOrTheNewDocument) {
  const std::vector<LineRecord> original = LinkedDocument();
  const std::string oldBytes = Bytes(original);
  Open(original);
  Insert(10, 2);
  static std::map<FileCall, int64_t> calls;
  calls.clear();
  SetFileCallHook([](FileCall c, int64_t n) {
    calls[c] = n;
    return 0;
  });
  ASSERT_TRUE(WriteBack());
  SetFileCallHook(nullptr);
  const std::string newBytes = dir.Read("doc.qdv");
  ASSERT_NE(newBytes, oldBytes);

  static FileCall killCall;
  static int64_t killAt;
  for (const auto& [call, count] : calls) {
    for (killAt = 1; killAt <= count; ++killAt) {
      killCall = call;
      SCOPED_TRACE("call " + std::to_string(int(call)) + " #" + std::to_string(killAt));
      Open(original);
      Insert(10, 2);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        SetFileCallHook([](FileCall c, int64_t n) {
          if (c == killCall && n == killAt) _exit(7);
          return 0;
        });
        _exit(WriteBack() ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 7);
      const std::string now = dir.Read("doc.qdv");
      EXPECT_TRUE(now == oldBytes || now == newBytes) << "the link file is neither document";
      ExpectNoStrayDocument(dir.path());
    }
  }
}

TEST_F(WriteBackTest, ADirtyEditorWindowIsWrittenBackWhenTheProgramEnds) {
  std::vector<LineRecord> doc = LinkedDocument();
  struct Case {
    bool editorOn, dirty;
    bool written;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.editorOn) + std::to_string(c.dirty));
    Open(doc);
    Insert(0, 1);
    Page().cacheDirty = c.dirty;
    Page().editorOn = c.editorOn;
    SetExitProc(nullptr);
    SetWriteBackOnExit(&window);
    try {
      Halt(0);
      ADD_FAILURE() << "the program went on";
    } catch (const HaltCalled& h) {
      EXPECT_EQ(h.code, 0);
    }
    EXPECT_EQ(dir.Read("doc.qdv").size(), (700u + (c.written ? 1 : 0)) * kRecordSize);
  }
  // A write-back that fails at the end waits for nobody: no message.
  Open(doc);
  Insert(0, 1);
  SetExitProc(nullptr);
  SetWriteBackOnExit(&window);
  SetFileCallHook([](FileCall c, int64_t) { return c == FileCall::Rename ? doserr::WriteFault : 0; });
  EXPECT_THROW(Halt(0), HaltCalled);
  SetFileCallHook(nullptr);
  EXPECT_TRUE(dir.Read("doc.qdv") == Bytes(doc));
  EXPECT_TRUE(input.Done());
}

// The link file changed by others while the editor holds the window: made
// read-only, the disk full, deleted, cut short. A message, the file as the
// other program left it, and the window kept. A file cut short is another
// program's change: the author is asked first, and even after yes the
// window has no place in it.
TEST_F(WriteBackTest, ALinkFileChangedByOthersKeepsTheWindow) {
  const std::vector<LineRecord> doc = LinkedDocument();
  struct Case {
    const char* what;
    int32_t d;
    const char* message;
  } cases[] = {
      {"deleted", 0, "Could not acces file  "},
      {"deleted", 2, "Could not acces file  "},
      {"cut to 50 records", 0, "Could not access file "},
      {"cut to 50 records", 2, "Could not access file "},
      {"disk full", 2, "Could not access file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.d));
    Open(doc);
    Page().PageCache[5] = Line("edited");
    Insert(10, c.d);
    Page().cacheDirty = true;
    const std::vector<LineRecord> window = Window();
    const std::string what = c.what;
    std::string expected;
    if (what == "deleted") {
      ASSERT_EQ(unlink("doc.qdv"), 0);
    } else if (what == "cut to 50 records") {
      ASSERT_EQ(truncate("doc.qdv", 50 * kRecordSize), 0);
      expected = Bytes(doc).substr(0, 50 * kRecordSize);
    } else {
      expected = Bytes(doc);
    }
    std::string question;
    if (what == "cut to 50 records")
      input.Then([&] { question = RowText(11, 26, 52); }).Key('y');
    ExpectMessage();
    bool ok = true;
    if (what == "disk full")
      WithFileSizeLimit(300 * kRecordSize, [&] { ok = WriteBack(); });
    else
      ok = WriteBack();
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(question, what == "cut to 50 records" ? "Changed on disk. Overwrite?" : "");
    if (what == "deleted") {
      EXPECT_TRUE(FolderEntries(dir.path()).empty());
    } else {
      EXPECT_TRUE(dir.Read("doc.qdv") == expected);
      EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.qdv"});
    }
    EXPECT_TRUE(Page().cacheDirty);
    EXPECT_TRUE(Bytes(Window()) == Bytes(window));
  }
}

// Read-only link files are not written, in place or rebuilt (as an
// ordinary user: root writes anything).
TEST_F(WriteBackTest, AReadOnlyLinkFileIsLeftAlone) {
  const std::vector<LineRecord> doc = LinkedDocument();
  for (int32_t d : {0, 2}) {
    SCOPED_TRACE(d);
    Open(doc);
    Page().PageCache[5] = Line("edited");
    Insert(10, d);
    Page().cacheDirty = true;
    chmod(dir.path().c_str(), 0777);
    chmod("doc.qdv", 0444);
    ExpectMessage();
    const int rc = AsNobody([&] {
      if (WriteBack()) return 1;
      if (message != "Could not acces file  ") return 2;
      if (!Page().cacheDirty) return 3;
      return 0;
    });
    ASSERT_NE(rc, 90) << "could not run as an ordinary user";
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(dir.Read("doc.qdv") == Bytes(doc));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.qdv"});
    chmod("doc.qdv", 0644);
  }
}

// A reload in the editor writes a dirty window back first; when that fails,
// the page stays where it was with its window, its lines and its screen.
TEST_F(WriteBackTest, ShowPageWritesBackBeforeAReloadAndStaysWhenItCannot) {
  const std::vector<LineRecord> doc = LinkedDocument();
  struct Case {
    const char* what;
    int32_t shownTop, newTop;
    bool invalidate;        // the editor's PgUp drops the window itself
    const char* firstLine;  // on the new page, once the write-back succeeds
  } cases[] = {
      {"page-down past the window", 1, 323, false, "line 321"},
      {"page-up before the window", 320, 298, true, "line 298"},
      {"a page running out of the window", 1, 290, false, "line 288"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool failed = false, atEnd = false;
    Open(doc, c.shownTop);
    ShowPage(cacheFirst, topRecord, cacheCount, "doc.qdv", failed, atEnd);
    const int32_t first = cacheFirst;
    Insert(0, 2);
    const std::vector<uint8_t> screen = PageBytes();
    const std::vector<LineRecord> window = Window();
    const std::vector<LineRecord> shown(Page().ScreenPage, Page().ScreenPage + kPageLines);
    const uint8_t lines = Page().linesOnPage;
    ExpectMessage();
    SetFileCallHook(
        [](FileCall call, int64_t) { return call == FileCall::Rename ? doserr::WriteFault : 0; });
    topRecord = c.newTop;
    if (c.invalidate) cacheFirst = CacheInvalid;
    ShowPage(cacheFirst, topRecord, cacheCount, "doc.qdv", failed, atEnd);
    SetFileCallHook(nullptr);
    EXPECT_EQ(message, "Could not access file ");
    EXPECT_TRUE(failed);
    EXPECT_EQ(topRecord, c.shownTop);
    EXPECT_EQ(cacheFirst, first);
    EXPECT_EQ(cacheCount, 302);
    EXPECT_TRUE(Page().cacheDirty);
    EXPECT_TRUE(Bytes(Window()) == Bytes(window));
    EXPECT_EQ(Page().linesOnPage, lines);
    EXPECT_TRUE(Bytes({Page().ScreenPage, Page().ScreenPage + kPageLines}) == Bytes(shown));
    EXPECT_EQ(PageBytes(), screen);
    EXPECT_TRUE(dir.Read("doc.qdv") == Bytes(doc));

    // The same move once the file can be written: the window goes in first,
    // and the page comes from the rebuilt file.
    failed = false;
    topRecord = c.newTop;
    if (c.invalidate) cacheFirst = CacheInvalid;
    ShowPage(cacheFirst, topRecord, cacheCount, "doc.qdv", failed, atEnd);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(Page().cacheDirty);
    EXPECT_EQ(Page().recordCount, 702);
    EXPECT_EQ(dir.Read("doc.qdv").size(), 702u * kRecordSize);
    EXPECT_EQ(topRecord, c.newTop);
    EXPECT_EQ(RowText(3, 2, 9), c.firstLine);
  }
}

}  // namespace
