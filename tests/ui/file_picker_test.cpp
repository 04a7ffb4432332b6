// The file picker over real directories: paging with More, the shown form
// of entries, the .qdv filter, walking into directories and back, the
// full path returned with the current directory left as it was, the labels
// put back on closing, and the faults of unreadable and unwritable places.
#include "ui/file_picker.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "ui/screen.h"

namespace {

std::string Cwd() {
  std::string d;
  EXPECT_EQ(GetCurrentDir(d), 0);
  return d;
}

class FilePickerTest : public PlatformTest {
 protected:
  TempDir dir;
  std::vector<std::string> messages;

  // The picker opened from a prompt field at (31, 10).
  std::string Pick(uint8_t topic) {
    GotoXY(31, 10);
    std::string name = "old";
    FilePicker(topic, name);
    EXPECT_TRUE(input.Done());
    return name;
  }
  // Item i (from 1) of the page on the screen, as shown.
  static std::string Item(int i) { return RowText(11 + i, 30, 49); }
  static std::string PathRow() {
    std::string s = RowText(11, 30, 80);
    return s.substr(0, s.find(static_cast<char>(0xCD)) == std::string::npos
                           ? s.find_last_not_of(' ') + 1
                           : s.find(static_cast<char>(0xCD)));
  }
  void ConfirmMessage() {
    input.Then([this] {
      std::string s = RowText(11, 27, 54);
      messages.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
    }).Key(key::Enter);
  }
};

TEST_F(FilePickerTest, ThirtyFilesArePagedWithMore) {
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "file%02d.txt", i);
    dir.Write(name, "x");
  }
  std::vector<std::vector<std::string>> pages;
  auto note = [&] {
    std::vector<std::string> p;
    for (int i = 1; i <= 13 && GetCellChar(11 + i, 30) != ' '; ++i) p.push_back(Item(i));
    pages.push_back(p);
  };
  for (int k = 0; k < 5; ++k) input.Then(note).Key('e');  // More, five times
  input.Then(note).Key(key::Esc);
  EXPECT_EQ(Pick(2), "");

  const std::string blank8(8, ' ');
  ASSERT_EQ(pages.size(), 6u);
  ASSERT_EQ(pages[0].size(), 13u);
  EXPECT_EQ(pages[0][0], "More" + std::string(16, ' '));
  EXPECT_EQ(pages[0][1], ".              <DIR>");
  EXPECT_EQ(pages[0][2], "..             <DIR>");
  EXPECT_EQ(pages[0][3], "file01.txt  " + blank8);
  EXPECT_EQ(pages[0][10], "file08.txt  " + blank8);
  EXPECT_EQ(pages[0][11], "Top    " + std::string(13, ' '));
  EXPECT_EQ(pages[0][12], "Exit   " + std::string(13, ' '));
  EXPECT_EQ(pages[1][1], "file09.txt  " + blank8);
  EXPECT_EQ(pages[3].size(), 5u);  // file29 and file30
  EXPECT_EQ(pages[3][2], "file30.txt  " + blank8);
  EXPECT_EQ(pages[4], pages[3]);  // More on the last page shows it again
  EXPECT_EQ(pages[5], pages[3]);
}

TEST_F(FilePickerTest, ChoiceInAnotherDirectoryIsAFullPath) {
  std::filesystem::create_directory(dir.path() + "/Sub Dir");
  dir.Write("Sub Dir/my notes.txt", "x");
  dir.Write("zz.txt", "x");
  input.Then([] {
    EXPECT_EQ(Item(4), "Sub Dir        <DIR>");
    EXPECT_EQ(GetCellChar(11, 29), 0xC9);
    EXPECT_EQ(GetCellChar(25, 50), 0xBC);
  }).Ext(scan::Down).Ext(scan::Down).Ext(scan::Down).Key(key::Enter);  // item 4
  input.Then([this] { EXPECT_EQ(PathRow(), dir.path() + "/Sub Dir"); }).Key('h');  // item 4
  const std::string before = Cwd();
  EXPECT_EQ(Pick(2), dir.path() + "/Sub Dir/my notes.txt");
  EXPECT_EQ(Cwd(), before);
}

TEST_F(FilePickerTest, ClosingPutsThePromptLabelsBack) {
  Colours().BackgroundColour = 1;
  for (int r = 11; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) SetCell(r, c, 'x', 0x4E);
  input.Key(key::Esc);
  EXPECT_EQ(Pick(2), "");
  EXPECT_EQ(RowText(14, 30, 49), "--Enter--    Escape ");
  EXPECT_EQ(RowText(16, 30, 48), "DwnArrow: File Menu");
  EXPECT_EQ(RowText(20), std::string(80, ' '));
  EXPECT_EQ(RowAttrs(25), std::vector<uint8_t>(80, 0x1F));
  EXPECT_EQ(RowText(10, 1, 5), "     ");
  EXPECT_EQ(WhereX(), 31);
  EXPECT_EQ(WhereY(), 10);
  EXPECT_EQ(CurrentAttribute(), 0x70);
  EXPECT_TRUE(HardwareCursorVisible());
}

TEST_F(FilePickerTest, LinkFilePromptsListDirectoriesAndQdvFilesOnly) {
  for (const char* f : {"a.txt", "b.QDV", "c.qdv.bak", "d.doc"}) dir.Write(f, "x");
  std::filesystem::create_directory(dir.path() + "/e.dir");
  for (uint8_t topic : {3, 18}) {
    input.Then([] {
      EXPECT_EQ(Item(2), ".              <DIR>");
      EXPECT_EQ(Item(3), "..             <DIR>");
      EXPECT_EQ(Item(4), "b.QDV       " + std::string(8, ' '));
      EXPECT_EQ(Item(5), "c.qdv.bak   " + std::string(8, ' '));
      EXPECT_EQ(Item(6), "e.dir          <DIR>");
      EXPECT_EQ(Item(7), "Top    " + std::string(13, ' '));
    }).Key('h');
    EXPECT_EQ(Pick(topic), dir.path() + "/b.QDV");
  }
}

TEST_F(FilePickerTest, NamesOfTwelveAndMoreCharacters) {
  dir.Write("abcdefgh.txt", "x");
  dir.Write("a rather long name.txt", "x");
  input.Then([] {
    EXPECT_EQ(Item(4), "a rather lo~" + std::string(8, ' '));
    EXPECT_EQ(Item(5), "abcdefgh.txt" + std::string(8, ' '));
  }).Key('h');
  EXPECT_EQ(Pick(2), dir.path() + "/a rather long name.txt");
}

// Names may hold bytes the console acts on (BEL, BS, LF, CR): each shows as
// '?' in its own row, the box stays whole, and the real name is returned.
TEST_F(FilePickerTest, ControlCharactersInNamesStayInTheirRow) {
  std::filesystem::create_directory(dir.path() + "/d\rir");
  for (const char* f : {"a\nb.txt", "c\rd.txt", "e\bf.txt", "g\ah.txt"}) dir.Write(f, "x");
  input.Then([this] {
    const char* shown[] = {"a?b.txt     ", "c?d.txt     ", "d?ir        ", "e?f.txt     ", "g?h.txt     "};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Item(4 + i).substr(0, 12), shown[i]) << i;
    EXPECT_EQ(Item(6), "d?ir           <DIR>");
    for (int r = 12; r <= 24; ++r) {
      EXPECT_EQ(GetCellChar(r, 29), 0xBA) << r;  // both sides of the box
      EXPECT_EQ(GetCellChar(r, 50), 0xBA) << r;
      EXPECT_EQ(RowText(r, 1, 28), std::string(28, ' ')) << r;
    }
    EXPECT_EQ(PathRow(), dir.path());
  }).Key('h');
  EXPECT_EQ(Pick(2), dir.path() + "/a\nb.txt");
}

TEST_F(FilePickerTest, TopStartsTheListingAgain) {
  for (int i = 0; i < 15; ++i) dir.Write("f" + std::to_string(i + 10), "x");
  input.Key('e');  // More: f19 ...
  input.Then([] { EXPECT_EQ(Item(2).substr(0, 3), "f18"); }).Ext(scan::Up).Ext(scan::Up).Key(key::Enter);
  input.Then([] { EXPECT_EQ(Item(4).substr(0, 3), "f10"); }).Key(key::Esc);
  EXPECT_EQ(Pick(2), "");
}

TEST_F(FilePickerTest, ParentOfAFirstLevelDirectoryIsTheRoot) {
  ASSERT_EQ(ChangeDir("/tmp"), 0);
  input.Then([] { EXPECT_EQ(Item(3).substr(0, 3), ".. "); }).Key('3');
  input.Then([] { EXPECT_EQ(PathRow(), "/"); }).Key(key::Esc);
  EXPECT_EQ(Pick(2), "");
  EXPECT_EQ(Cwd(), "/tmp");
}

TEST_F(FilePickerTest, RootThatCannotBeWrittenToIsNotEntered) {
  ASSERT_EQ(ChangeDir("/tmp"), 0);
  const int r = AsNobody([this] {
    input.Key('3');  // ..
    ConfirmMessage();
    std::string path;
    input.Then([&] { path = PathRow(); }).Key(key::Esc);
    const std::string name = Pick(3);
    return name.empty() && path == "/tmp" &&
                   messages == std::vector<std::string>{"Disk cannot be written to"}
               ? 0
               : 1;
  });
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(std::filesystem::exists("/test.qqq"));
}

TEST_F(FilePickerTest, UnreadableDirectories) {
  chmod(dir.path().c_str(), 0777);
  std::filesystem::create_directory(dir.path() + "/blind");
  chmod((dir.path() + "/blind").c_str(), 0111);
  dir.Write("zz.txt", "x");
  // Entering a directory that lists nothing leaves it again: the page shown
  // is the one of the directory the user stands in.
  int r = AsNobody([this] {
    std::string path, third;
    input.Key('h');  // blind
    input.Then([&] { path = PathRow(); third = Item(4); }).Key('i');
    return Pick(2) == dir.path() + "/zz.txt" && path == dir.path() &&
                   third.substr(0, 5) == "blind"
               ? 0
               : 1;
  });
  EXPECT_EQ(r, 0);
  // A picker opened there has no page to fall back on: More, Top, Exit.
  r = AsNobody([this] {
    if (ChangeDir("blind") != 0) return 2;
    std::string items;
    input.Then([&] { items = Item(1) + "|" + Item(2) + "|" + Item(3) + "|" + Item(4); })
        .Key('f')
        .Key(key::Esc);
    return Pick(2).empty() && items == "More" + std::string(16, ' ') + "|Top" +
                                           std::string(17, ' ') + "|Exit" + std::string(16, ' ') +
                                           "|" + std::string(20, ' ')
               ? 0
               : 1;
  });
  EXPECT_EQ(r, 0);
}

TEST_F(FilePickerTest, PathLongerThan255IsRefusedWithoutLosingAnything) {
  std::string deep = dir.path();
  for (int i = 0; i < 4; ++i) {
    deep += "/" + std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directory(deep);
  }
  const std::string file = std::string(46, 'n') + ".txt";
  std::FILE* f = std::fopen((deep + "/" + file).c_str(), "w");
  std::fputs("keep", f);
  std::fclose(f);
  ASSERT_GT(deep.size() + 1 + file.size(), 255u);
  ASSERT_EQ(ChangeDir(deep), 0);
  input.Key('h');
  ConfirmMessage();
  input.Then([] { EXPECT_EQ(Item(4).substr(0, 11), std::string(11, 'n')); }).Key(key::Esc);
  EXPECT_EQ(Pick(2), "");
  EXPECT_EQ(messages, std::vector<std::string>{"Could not open file"});
  EXPECT_TRUE(std::filesystem::exists(deep + "/" + file));
}

// "." is listed in a subdirectory as a directory; choosing it lists the
// same folder again, from its first entry. The root lists neither.
TEST_F(FilePickerTest, DotListsTheSameFolderAgain) {
  dir.Write("a.txt", "x");
  input.Then([this] {
    EXPECT_EQ(Item(2), ".              <DIR>");
    EXPECT_EQ(Item(3), "..             <DIR>");
    EXPECT_EQ(PathRow(), dir.path());
  }).Key('f');  // item 2: "."
  input.Then([this] {
    EXPECT_EQ(PathRow(), dir.path());
    EXPECT_EQ(Item(2), ".              <DIR>");
    EXPECT_EQ(Item(4), "a.txt       " + std::string(8, ' '));
  }).Key('h');
  EXPECT_EQ(Pick(2), dir.path() + "/a.txt");
  ASSERT_EQ(ChangeDir("/"), 0);
  input.Then([] { EXPECT_NE(Item(2).substr(0, 2), ". "); EXPECT_NE(Item(2).substr(0, 3), ".. "); })
      .Key(key::Esc);
  EXPECT_EQ(Pick(2), "");
}

}  // namespace

namespace {

// A folder removed after the list showed it: the user is told it cannot be
// found and stays on the folder listed, no disk to insert.
TEST_F(FilePickerTest, FolderRemovedAfterTheListingIsNotFound) {
  std::filesystem::create_directory(dir.path() + "/Gone");
  dir.Write("zz.txt", "x");
  const std::string before = Cwd();
  std::string shown;
  input.Then([&] {
    shown = Item(4);
    std::filesystem::remove(dir.path() + "/Gone");
  }).Key('h');  // item 4
  ConfirmMessage();
  std::string path;
  input.Then([&] { path = PathRow(); }).Key(key::Esc);
  EXPECT_EQ(Pick(2), "");
  EXPECT_EQ(shown.substr(0, 4), "Gone");
  EXPECT_EQ(messages, std::vector<std::string>{"Path not found"});
  EXPECT_EQ(path, dir.path());
  EXPECT_EQ(Cwd(), before);
}

}  // namespace
