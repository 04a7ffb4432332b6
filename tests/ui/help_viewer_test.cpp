// The help viewer: the topic ring, the page layout, its clicks, the exact
// restoring of what it covered, and a missing or damaged help file.
#include "ui/help_viewer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/mouse_driver.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "ui/screen.h"

namespace {

// A help file whose page t says "Page of topic t" on its first line and
// "second line t" on its second.
std::string HelpFile(int records) {
  // Record r holds topic r+1, so topic t starts at byte (t-1)*kHelpRecordSize; every byte not
  // written below stays zero.
  std::string bytes(static_cast<size_t>(records) * kHelpRecordSize, '\0');
  for (int r = 0; r < records; ++r) {
    const std::string lines[] = {"Page of topic " + std::to_string(r + 1),
                                 "second line " + std::to_string(r + 1)};
    for (int f = 0; f < 2; ++f) {
      // Each line is an 80-byte field with the text length in its first byte and the text after
      // it. For example, "Page of topic 12" is 16 characters, so field[0] is 16.
      char* field = bytes.data() + r * kHelpRecordSize + f * 80;
      field[0] = static_cast<char>(lines[f].size());
      std::memcpy(field + 1, lines[f].data(), lines[f].size());
    }
  }
  return bytes;
}

class HelpViewerTest : public PlatformTest {
 protected:
  // dir is the folder searched first: the search test finds a copy placed there under the bare
  // name. Writing dorvask.hlp into it is therefore enough for HelpViewer to find the file.
  TempDir dir;
  // The topic shown now, read from the page's first line.
  static int ShownTopic() {
    // Row 4, columns 2-30, is the first text line inside the frame. std::stoi stops at the spaces
    // that pad the number, and a row without "topic " gives -1.
    const std::string row = RowText(4, 2, 30);
    const auto p = row.find("topic ");
    return p == std::string::npos ? -1 : std::stoi(row.substr(p + 6));
  }
};

TEST_F(HelpViewerTest, NextWalksTheRingFromMainCommands) {
  dir.Write("dorvask.hlp", HelpFile(20));
  std::vector<int> seen;
  std::vector<std::string> titles;
  // This Then is queued before any key, so it runs at the viewer's first wait and records the
  // opening topic 4. Each later Then sees the page drawn for the key just before it.
  input.Then([&] { seen.push_back(ShownTopic()); });
  // Lower and upper case alternate to show that both advance. Twelve steps pass every ring member
  // (4, 5, 6, 7, 8, 16, 17, 1, 2, 3, 15, 18) and come back to 4.
  for (int i = 0; i < 12; ++i)
    input.Keys(i % 2 ? "N" : "n").Then([&] {
      seen.push_back(ShownTopic());
      titles.push_back(RowText(2, 20, 76));
    });
  input.Keys("e");
  HelpViewer(4);
  EXPECT_EQ(seen, (std::vector<int>{4, 5, 6, 7, 8, 16, 17, 1, 2, 3, 15, 18, 4}));
  // Row 2, columns 20-76, holds "QuenDal Help System:   " and the title, padded to 57 cells.
  // titles[0] belongs to topic 5 and titles[3] to topic 8.
  EXPECT_EQ(titles[0], "QuenDal Help System:   Cursor commands                   ");
  EXPECT_EQ(titles[3], "QuenDal Help System:   Searching" + std::string(25, ' '));
}

TEST_F(HelpViewerTest, LastWalksTheRingBackwards) {
  dir.Write("dorvask.hlp", HelpFile(20));
  std::vector<int> seen;
  // Starting from 4, each step goes to the ring member before, so the sequence is the Next walk in
  // reverse.
  for (int i = 0; i < 12; ++i) input.Keys(i % 2 ? "L" : "l").Then([&] { seen.push_back(ShownTopic()); });
  input.Key(key::Esc);
  HelpViewer(4);
  EXPECT_EQ(seen, (std::vector<int>{18, 15, 3, 2, 1, 17, 16, 8, 7, 6, 5, 4}));
}

TEST_F(HelpViewerTest, TopicOutsideTheRingHasNoTitle) {
  dir.Write("dorvask.hlp", HelpFile(20));
  struct Case {
    uint8_t topic;
    const char* key;
    int after;
  };
  // Off the ring, Next goes to 1 (from 12 and from 13) and Last goes one lower (12 to 11, 9 to 8,
  // 19 to 18). Topic 3 is on the ring and has a title, and a key that is not a command leaves it
  // shown.
  for (const Case& c : {Case{12, "n", 1}, Case{12, "l", 11}, Case{9, "l", 8}, Case{3, "x", 3},
                        Case{13, "n", 1}, Case{19, "l", 18}}) {
    SCOPED_TRACE(int(c.topic));
    // SetUp runs again so that each case starts from a freshly set-up platform and script, while
    // the file in dir stays.
    SetUp();
    std::string row2;
    int shown = 0;
    input.Then([&] { row2 = RowText(2, 1, 80); }).Keys(c.key).Then([&] { shown = ShownTopic(); });
    input.Keys("E");
    HelpViewer(c.topic);
    if (c.topic == 3)
      EXPECT_NE(row2.find("Link File"), std::string::npos);
    else
      EXPECT_EQ(row2, std::string(19, ' ') + "QuenDal Help System:   " + std::string(38, ' '));
    EXPECT_EQ(shown, c.after);
  }
}

TEST_F(HelpViewerTest, PageLayoutAndColours) {
  dir.Write("dorvask.hlp", HelpFile(20));
  input.Then([&] {
    // The frame covers rows 3 to 24 across all 80 columns, and page text starts at column 2 of row
    // 4.
    EXPECT_EQ(RowText(3, 1, 2), "\xC9\xCD");
    EXPECT_EQ(GetCellAttribute(3, 1), 0x1D);
    EXPECT_EQ(RowText(24, 79, 80), "\xCD\xBC");
    EXPECT_EQ(RowText(4, 1, 21), "\xBAPage of topic 6     ");
    EXPECT_EQ(GetCellAttribute(4, 2), 0x1E);
    EXPECT_EQ(RowText(5, 2, 14), "second line 6");
    // Row 25 is the key row; the help routine's click regions (columns 20-27, 32-39, 45-52) lie
    // under these three labels.
    EXPECT_EQ(RowText(25, 20, 52), "N = Next    L = Last     E = Exit");
    EXPECT_EQ(GetCellAttribute(25, 20), 0x1F);
    EXPECT_EQ(GetCellAttribute(2, 20), 0x1F);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    EXPECT_FALSE(HardwareCursorVisible());
  });
  input.Ext(scan::F1).Keys("e");  // an extended key shows the page again
  HelpViewer(6);
  // Done() shows that the viewer consumed the whole script, including the key after F1, before it
  // returned.
  EXPECT_TRUE(input.Done());
}

TEST_F(HelpViewerTest, RestoresScreenWindowColoursAndCursorExactly) {
  dir.Write("dorvask.hlp", HelpFile(20));
  // Every cell and attribute byte gets a position-dependent value, so a cell the viewer fails to
  // put back shows up in the comparison below.
  for (int i = 0; i < kScreenBytes; ++i) Video().bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  Mouse().MouseEnabled = true;
  ASSERT_TRUE(MouseReset());
  Mouse().MouseRow = 12;
  Mouse().MouseColumn = 33;
  // before is taken ahead of DrawMouseCursor, so the mouse cursor is erased before the screens are
  // compared.
  const std::vector<uint8_t> before = PageBytes();
  DrawMouseCursor();
  // The window, cursor position and attribute are set to values unlike the viewer's own, so the
  // checks after the call show that each one is restored.
  Window(5, 6, 60, 20);
  GotoXY(7, 3);
  SetCurrentAttribute(0x4E);
  SetTextCursorVisible(true);

  // Clicks on the key row: N, L, N (a key), then E.
  input.Click(25, 27).Click(25, 32).Keys("n").Click(25, 45);
  HelpViewer(4);
  EXPECT_TRUE(input.Done());
  // The mouse cursor stays at the last click, drawn on top of the restored screen.
  EXPECT_EQ(Mouse().MouseRow, 25);
  EXPECT_EQ(GetCellChar(25, Mouse().MouseColumn), 0xDB);
  // With the mouse cursor (which walked to the clicks) taken off, every
  // cell is as before.
  EraseMouseCursor();
  EXPECT_EQ(PageBytes(), before);
  const ConsoleWindow w = GetWindow();
  EXPECT_EQ(w.left, 5);
  EXPECT_EQ(w.top, 6);
  EXPECT_EQ(w.right, 60);
  EXPECT_EQ(w.bottom, 20);
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(CurrentAttribute(), 0x4E);
  EXPECT_FALSE(HardwareCursorVisible());
}

TEST_F(HelpViewerTest, KeysOnlyRestoreIsByteForByte) {
  dir.Write("dorvask.hlp", HelpFile(20));
  for (int i = 0; i < kScreenBytes; ++i) Video().bytes[i] = static_cast<uint8_t>(i * 13 + 1);
  GotoXY(44, 17);
  SetCurrentAttribute(0x2A);
  const std::vector<uint8_t> before = PageBytes();
  // From topic 1, the keys n, n and l show 2, 3 and 2, and Esc closes the viewer just as E does.
  input.Keys("nnl").Key(key::Esc);
  HelpViewer(1);
  EXPECT_EQ(PageBytes(), before);
  EXPECT_EQ(WhereX(), 44);
  EXPECT_EQ(WhereY(), 17);
  EXPECT_EQ(CurrentAttribute(), 0x2A);
}

TEST_F(HelpViewerTest, CannotAccessHelpFile) {
  struct Case {
    const char* name;
    int records;  // -1: no file
    bool readOnly;
    uint8_t topic;
    std::string keysBeforeFailure;
  };
  // Topic 8 has no record in a five-record file, and topic 0 would lie before the first record.
  // With four records, the first page shows and only the step to topic 5 fails.
  for (const Case& c : {Case{"missing file", -1, false, 4, ""},
                        Case{"read-only file", 20, true, 4, ""},
                        Case{"no record for the topic", 5, false, 8, ""},
                        Case{"topic 0", 20, false, 0, ""},
                        Case{"paging to a missing record", 4, false, 4, "n"}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    TempDir d;
    if (c.records >= 0) d.Write("dorvask.hlp", HelpFile(c.records));
    if (c.readOnly) chmod((d.path() + "/dorvask.hlp").c_str(), 0444);
    // access checks with the real user's rights, so for root the 0444 file still passes W_OK.
    if (c.readOnly && access((d.path() + "/dorvask.hlp").c_str(), W_OK) == 0) {
      continue;  // running as root: the file stays writable
    }
    for (int i = 0; i < kScreenBytes; ++i) Video().bytes[i] = static_cast<uint8_t>(i * 5);
    GotoXY(3, 4);
    const std::vector<uint8_t> before = PageBytes();
    std::string message;
    // The message occupies row 11, columns 27-49, which is 23 cells, its exact length. Enter
    // dismisses it, after which the screen must match what was there before the viewer.
    input.Keys(c.keysBeforeFailure).Then([&] { message = RowText(11, 27, 49); }).Key(key::Enter);
    HelpViewer(c.topic);
    EXPECT_EQ(message, "Cannot access help file");
    EXPECT_EQ(PageBytes(), before);
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 4);
    EXPECT_TRUE(input.Done());
  }
}

TEST_F(HelpViewerTest, DamagedFieldsAndShortLastRecordDoNoHarm) {
  std::string bytes = HelpFile(20);
  // Topic 15: every length byte 255, read as 79; the file ends in the
  // middle of topic 18's record.
  for (int f = 0; f < 25; ++f) bytes[14 * kHelpRecordSize + f * 80] = static_cast<char>(255);
  // Records 1-17 stay whole, while topic 18's record keeps only its first 1000 bytes.
  bytes.resize(17 * kHelpRecordSize + 1000);
  dir.Write("dorvask.hlp", bytes);
  const std::vector<uint8_t> before = PageBytes();
  std::string message;
  // The frame is drawn even though topic 15's lengths are damaged; l then goes to 3, the ring
  // member before 15.
  input.Then([] { EXPECT_EQ(GetCellChar(3, 1), 0xC9); })
      .Keys("l")
      .Then([] { EXPECT_EQ(ShownTopic(), 3); })
      .Keys("nn")  // 15, then 18 in the cut record
      .Then([&] { message = RowText(11, 27, 49); })
      .Key(key::Enter);
  HelpViewer(15);
  EXPECT_EQ(message, "Cannot access help file");
  EXPECT_EQ(PageBytes(), before);
}

TEST(HelpTopicRingTest, EveryRingTopicLeadsBackThroughL) {
  // For every byte value with a title, Last undoes Next and Next lands on another titled topic, so
  // the ring is closed.
  for (int t = 0; t < 256; ++t) {
    const uint8_t n = NextHelpTopic(static_cast<uint8_t>(t));
    if (HelpTopicTitle(static_cast<uint8_t>(t))) {
      EXPECT_EQ(LastHelpTopic(n), t);
      EXPECT_NE(HelpTopicTitle(n), nullptr);
    }
  }
  EXPECT_EQ(NextHelpTopic(7), 8);
  // Any topic off the ring goes Next to 1. Last of 0 is 17, the same as Last of 1.
  EXPECT_EQ(NextHelpTopic(200), 1);
  EXPECT_EQ(LastHelpTopic(0), 17);
  EXPECT_EQ(LastHelpTopic(1), 17);
  EXPECT_EQ(LastHelpTopic(12), 11);
}

class HelpFileSearchTest : public HelpViewerTest {
 protected:
  InstallLayout inst;
};

TEST_F(HelpFileSearchTest, FoldersInOrderAndWhoseCopyEachHolds) {
  struct Place {
    std::string file, found;
    bool installed;
  };
  // A copy in the current folder is reported under the bare name. Only the two installation
  // folders mark a copy as installed.
  const std::vector<Place> places = {
      {dir.path() + "/dorvask.hlp", "dorvask.hlp", false},
      {inst.userDir + "dorvask.hlp", inst.userDir + "dorvask.hlp", false},
      {inst.bin + "dorvask.hlp", inst.bin + "dorvask.hlp", true},
      {inst.share + "dorvask.hlp", inst.share + "dorvask.hlp", true},
  };
  std::filesystem::create_directories(inst.userDir);
  // The content does not matter here, because these checks use only where FindHelpFile finds a
  // copy.
  for (const Place& p : places) inst.Write(p.file, "x");
  // Each one taken away uncovers the next.
  for (const Place& p : places) {
    SCOPED_TRACE(p.found);
    // Every copy further along still exists at this point, so the result shows the first folder in
    // the search order that holds one.
    const HelpFileLocation at = FindHelpFile();
    EXPECT_EQ(at.path, p.found);
    EXPECT_EQ(at.installed, p.installed);
    std::filesystem::remove(p.file);
  }
  EXPECT_EQ(FindHelpFile().path, "dorvask.hlp");
  EXPECT_FALSE(FindHelpFile().installed);
  EXPECT_EQ(HelpFileFolders(),
            (std::vector<std::string>{"the current folder", inst.userDir, inst.bin, inst.share}));
}

TEST_F(HelpFileSearchTest, InstalledCopyIsReadByAUserWhoCannotWriteItButTheUsersOwnMustBeWritable) {
  inst.Write(inst.share + "dorvask.hlp", HelpFile(20));
  // A read-only copy in the share folder, with dir opened to other users, so the viewer runs under
  // AsNobody.
  chmod((inst.share + "dorvask.hlp").c_str(), 0444);
  chmod(dir.path().c_str(), 0755);
  int r = AsNobody([this] {
    int shown = -1;
    input.Then([&] { shown = ShownTopic(); }).Keys("e");
    HelpViewer(4);
    // The lambda runs as another user and reports through its return value, 0 for success, which
    // is checked outside.
    return shown == 4 ? 0 : 1;
  });
  EXPECT_EQ(r, 0);

  // A copy in the user's folder that the user cannot write is the user's
  // read-only file: not used, although the installation has one.
  std::filesystem::create_directories(inst.userDir);
  chmod(inst.userDir.c_str(), 0755);
  inst.Write(inst.userDir + "dorvask.hlp", HelpFile(20));
  chmod((inst.userDir + "dorvask.hlp").c_str(), 0444);
  r = AsNobody([this] {
    std::string message;
    input.Then([&] { message = RowText(11, 27, 49); }).Key(key::Enter);
    HelpViewer(4);
    return message == "Cannot access help file" ? 0 : 1;
  });
  EXPECT_EQ(r, 0);
}

TEST(HelpFileLookupTest, CurrentDirectoryFirst) {
  TempDir d;
  EXPECT_EQ(HelpFilePath(), "dorvask.hlp");  // neither here nor beside the tests: bare name
  d.Write("DORVASK.HLP", "x");
  EXPECT_EQ(HelpFilePath(), "dorvask.hlp");  // found without regard to case
}

}  // namespace
