// The file menu: its screen, the keys and clicks of the menu, the four
// prompt screens, and the Text File, Link, Blank and Delete commands with
// their messages and the files they leave.
#include "maker/file_menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "document/link_record.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "support/golden.h"
#include "support/test_support.h"
#include "ui/line_input.h"
#include "ui/screen.h"

namespace {

// Removes leading and trailing blanks, so "  ab " becomes "ab". On an all-blank string the first
// erase empties it, and the second then computes npos + 1 = 0 and erases nothing.
std::string Trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Builds n records of kRecordSize zero bytes whose first (kind) byte is 1, except record 7, which
// takes kindOfRecord7. Records(10, 2) therefore gives ten records with a kind byte of 2 in the
// seventh only.
std::string Records(int n, uint8_t kindOfRecord7 = 1) {
  std::string b;
  for (int i = 1; i <= n; ++i) {
    std::string r(kRecordSize, '\0');
    r[0] = static_cast<char>(i == 7 ? kindOfRecord7 : 1);
    b += r;
  }
  return b;
}

// Each test starts with the menu on item 1 and insert mode on. Every message or question is
// recorded in shown at the moment the script reaches the key that dismisses it.
class FileMenuTest : public PlatformTest {
 protected:
  TempDir dir;
  std::vector<std::string> shown;  // message and question texts, in order

  void SetUp() override {
    PlatformTest::SetUp();
    // The menu keeps its last choice between runs, so this reset is what makes HighlightedItem()
    // start at 1 in every test.
    FileMenuLastChoice() = 1;
    InsertMode() = true;
  }

  // Reads row 11, columns 26-54, while the message is still up, then dismisses it with Enter.
  void Message() {
    input.Then([this] { shown.push_back(Trimmed(RowText(11, 26, 54))); }).Key(key::Enter);
  }
  // Records the yes/no question the same way, then answers it with the given letter.
  void Answer(char yn) {
    input.Then([this] { shown.push_back(Trimmed(RowText(11, 26, 54))); }).Key(static_cast<uint8_t>(yn));
  }
  // Chooses item k and types name into its prompt.
  void Command(char k, const std::string& name) {
    input.Key(static_cast<uint8_t>(k)).Keys(name).Key(key::Enter);
  }
  // The menu is waiting: end the run with key 5.
  void QuitHere() { input.Key('5'); }

  // Runs the menu; returns the exit code when it ended the program, or -1
  // when it returned with a file name.
  int Run(std::string& fileName) {
    // The menu ends the program by throwing HaltCalled with the exit code. Both paths check that
    // the whole key script was used, so a leftover or missing key fails the test.
    try {
      FileMenu(fileName);
    } catch (const HaltCalled& h) {
      EXPECT_TRUE(input.Done());
      return h.code;
    }
    EXPECT_TRUE(input.Done());
    return -1;
  }
  // Items sit on rows 16 to 20, so the row whose column 30 has attribute 0x70 gives its number:
  // row 16 is 1 and row 20 is 5 (Quit). It returns 0 when no row is highlighted.
  int HighlightedItem() {
    for (int r = 16; r <= 20; ++r)
      if (GetCellAttribute(r, 30) == 0x70) return r - 15;
    return 0;
  }
};

TEST_F(FileMenuTest, MenuScreen) {
  Colours().BackgroundColour = 5;  // magenta, to tell the scheme from the blue
  input.Then([] {
    EXPECT_EQ(RowText(1, 2, 12), "Quendal V 2");
    EXPECT_EQ(RowAttrs(1, 2, 80), std::vector<uint8_t>(79, 0x1F));
    EXPECT_EQ(RowText(10, 60, 68), "F1 = Help");
    EXPECT_EQ(RowText(10, 35, 45), "  QUENDAL  ");
    EXPECT_EQ(RowAttrs(10, 35, 45), std::vector<uint8_t>(11, 0x1E));
    EXPECT_EQ(GetCellChar(8, 9), 0xC9);
    // The frame cells and row 5 take 0x5F, background 5 in the high nibble, while the title bar
    // and the row 12 cells stay 0x1F. Only part of the screen follows the colour scheme.
    EXPECT_EQ(GetCellAttribute(8, 9), 0x5F);
    EXPECT_EQ(GetCellAttribute(1, 1), 0x5F);
    EXPECT_EQ(RowAttrs(5), std::vector<uint8_t>(80, 0x5F));
    EXPECT_EQ(GetCellChar(21, 52), 0xBC);
    EXPECT_EQ(GetCellAttribute(21, 52), 0x5E);
    EXPECT_EQ(RowAttrs(12, 10, 28), std::vector<uint8_t>(19, 0x1F));
    EXPECT_EQ(RowText(16, 30, 51), "Text  File            ");
    EXPECT_EQ(RowText(17, 30, 51), "Link            .qdv  ");
    EXPECT_EQ(RowText(20, 30, 51), "Quit                  ");
    EXPECT_EQ(RowAttrs(16, 30, 51), std::vector<uint8_t>(22, 0x70));
    EXPECT_EQ(RowAttrs(17, 30, 51), std::vector<uint8_t>(22, 0x5F));
    EXPECT_FALSE(HardwareCursorVisible());
  });
  // The golden comparison runs after the explicit checks, on the same screen.
  input.Then([] { EXPECT_GOLDEN_SCREEN("file_menu"); });
  QuitHere();
  std::string name;
  EXPECT_EQ(Run(name), 0);
}

// Each case ends a separate run: key 5, Up from item 1 wrapping round to item 5, or a left click
// on row 20.
TEST_F(FileMenuTest, QuitEndsTheProgram) {
  const struct {
    const char* what;
    std::function<void(HeadlessInput&)> keys;
  } cases[] = {
      {"key 5", [](HeadlessInput& in) { in.Key('5'); }},
      {"Enter on Quit, reached by wrapping upwards",
       [](HeadlessInput& in) { in.Ext(scan::Up).Key(key::Enter); }},
      {"a click on Quit", [](HeadlessInput& in) { in.Click(20, 40); }},
  };
  // The Click case needs the mouse enabled and reset first, or it would not reach the menu.
  Mouse().MouseEnabled = true;
  MouseReset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.keys(input);
    std::string name;
    EXPECT_EQ(Run(name), 0);
  }
}

TEST_F(FileMenuTest, EscapeRightClickAndOtherKeysAreIgnored) {
  Mouse().MouseEnabled = true;
  MouseReset();
  // Escape, a button-1 press, letters that name no item, an unused digit and F8 must all leave the
  // menu on item 1.
  input.Key(key::Esc).Press(3, 3, 1).Keys("eE6x").Ext(scan::F8);
  input.Then([this] { EXPECT_EQ(HighlightedItem(), 1); });
  input.Ext(scan::Down).Ext(scan::Down).Ext(scan::Down).Ext(scan::Down).Ext(scan::Down);
  input.Then([this] { EXPECT_EQ(HighlightedItem(), 1); });  // down wraps from Quit
  QuitHere();
  std::string name;
  EXPECT_EQ(Run(name), 0);
  // Row 10 is where the prompts draw, so its columns still being blank show that none opened.
  EXPECT_EQ(RowText(10, 10, 30), std::string(21, ' '));  // no prompt was opened
}

// The field column is one past the prompt text, which starts at column 10. "Text file to format: "
// is 21 characters, filling columns 10-30, so its field starts at 31.
TEST_F(FileMenuTest, PromptScreens) {
  const struct {
    char key;
    const char* text;
    int field;
    bool hint, downLine;
  } cases[] = {
      {'1', "Text file to format: ", 31, false, true},
      {'2', "Link File to load: ", 29, true, true},
      {'3', "Blank Link File: ", 27, true, false},
      {'4', ".QDV FILE TO DELETE: ", 31, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    input.Key(static_cast<uint8_t>(c.key)).Then([&] {
      EXPECT_EQ(RowText(10, 10, c.field - 1), c.text);
      EXPECT_EQ(RowAttrs(10, c.field, c.field + 49), std::vector<uint8_t>(50, 0x70));
      EXPECT_EQ(GetCellAttribute(10, c.field - 1), 0x0F);
      EXPECT_EQ(WhereX(), c.field);
      EXPECT_EQ(WhereY(), 10);
      EXPECT_EQ(RowText(2, 71, 79), "F1 = Help");
      EXPECT_EQ(RowText(14, 30, 49), "--Enter--    Escape ");
      EXPECT_EQ(RowText(8, 10, 33), c.hint ? "Must have .qdv extension" : std::string(24, ' '));
      EXPECT_EQ(RowText(16, 30, 47), c.downLine ? "DnArrow: File Menu" : std::string(18, ' '));
      EXPECT_EQ(RowText(1, 2, 12), "Quendal V 2");
    });
    // Escape after typing returns to the menu with the chosen item highlighted, the name untouched
    // and no message.
    input.Keys("abc").Key(key::Esc);  // Escape: back to the menu, nothing done
    input.Then([&] { EXPECT_EQ(HighlightedItem(), c.key - '0'); });
    QuitHere();
    std::string name = "before";
    EXPECT_EQ(Run(name), 0);
    EXPECT_EQ(name, "before");
    EXPECT_TRUE(shown.empty());
  }
}

TEST_F(FileMenuTest, TextFileConvertsAndReturnsTheLinkFile) {
  dir.Write("Notes.TXT", "Hello\r\n");
  // The typed name is trimmed and lower-cased, and its extension is replaced, so "  NOTES.TXT  "
  // becomes notes.qdv. The first record holds kind 1, then length 6 (the NUL lead cell plus five
  // letters), then the text.
  Command('1', "  NOTES.TXT  ");
  std::string name;
  EXPECT_EQ(Run(name), -1);
  EXPECT_EQ(name, "notes.qdv");
  const std::string f = dir.Read("notes.qdv");
  ASSERT_EQ(f.size(), 200u);
  EXPECT_EQ(f.substr(0, 8), std::string("\x01\x06\x00Hello", 8));
  EXPECT_EQ(FileMenuLastChoice(), 1);
}

TEST_F(FileMenuTest, TextFileFailureShowsTheMenuAgain) {
  // A name carrying .qdv is refused with a message, and the menu comes back on item 1.
  Command('1', "x.qdv.txt");
  Message();
  input.Then([this] { EXPECT_EQ(HighlightedItem(), 1); });
  QuitHere();
  std::string name;
  EXPECT_EQ(Run(name), 0);
  EXPECT_EQ(shown, std::vector<std::string>{"Not a DOS text file"});
}

TEST_F(FileMenuTest, LinkChecksTheNameAndTheFirstRecords) {
  // bad7 has kind 2 in record 7. bad100 holds 100 good records plus one stray byte and is
  // accepted.
  dir.Write("bad7.qdv", Records(10, 2));
  dir.Write("bad100.qdv", Records(100, 1) + std::string("\x02", 1));
  // The 100th record's kind byte lies past the 99 that are looked at.
  dir.Write("bad100th.qdv", Records(99) + std::string("\x02", 1) + std::string(99, '\0'));
  // A name with .qdv not at its end is accepted, and an empty file passes the record check.
  dir.Write("empty.qdv.bak", "");
  dir.Write("Doc.qdv", Records(3));
  const struct {
    const char* typed;
    const char* message;  // nullptr: accepted
    const char* name;
  } cases[] = {
      {"notes.txt", "Not a.qdv file", nullptr},
      {"missing.qdv", "Could not open file", nullptr},
      {"bad7.qdv", "Not a .qdv file", nullptr},
      {"bad100.qdv", nullptr, "bad100.qdv"},
      {"bad100th.qdv", nullptr, "bad100th.qdv"},
      {"empty.qdv.bak", nullptr, "empty.qdv.bak"},
      {"   DOC.QDV ", nullptr, "doc.qdv"},
  };
  // Refused cases need a Message and a Quit to end the run. Accepted cases return -1 with the
  // trimmed, lower-cased name and show nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    shown.clear();
    Command('2', c.typed);
    if (c.message) {
      Message();
      QuitHere();
    }
    std::string name = "before";
    const int end = Run(name);
    if (c.message) {
      EXPECT_EQ(end, 0);
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
      EXPECT_EQ(name, "before");
    } else {
      EXPECT_EQ(end, -1);
      EXPECT_EQ(name, c.name);
      EXPECT_TRUE(shown.empty());
    }
  }
}

TEST_F(FileMenuTest, LinkByTheFilePicker) {
  dir.Write("Pick.qdv", Records(1));
  dir.Write("other.txt", "x");
  // Down at the prompt opens the file list, which shows its first entry on row 15, and 'h' takes
  // it. The name returned is the full path, compared here with a lower-cased copy.
  input.Key('2').Ext(scan::Down);
  input.Then([] { EXPECT_EQ(RowText(15, 30, 49), "Pick.qdv            "); }).Key('h');
  std::string name;
  EXPECT_EQ(Run(name), -1);
  EXPECT_EQ(name, LowerCaseCopy(dir.path() + "/pick.qdv"));
}

// Two files whose names differ only in case: the one picked from the list
// is the one loaded or deleted, not its twin.
TEST_F(FileMenuTest, APickedFileIsNotTakenForItsCaseTwin) {
  // The twins hold one and two records, so afterwards notes.qdv can be told apart by its contents.
  dir.Write("Notes.qdv", Records(1));
  dir.Write("notes.qdv", Records(2));
  const auto pickNotes = [this](char command) {
    input.Key(static_cast<uint8_t>(command)).Ext(scan::Down);
    input.Then([] { EXPECT_EQ(RowText(15, 30, 49), "Notes.qdv           "); }).Key('h');
  };
  std::string name;
  pickNotes('2');
  EXPECT_EQ(Run(name), -1);
  EXPECT_TRUE(name.ends_with("/Notes.qdv")) << name;

  pickNotes('4');
  Answer('y');
  QuitHere();
  EXPECT_EQ(Run(name), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/Notes.qdv"));
  EXPECT_EQ(dir.Read("notes.qdv"), Records(2));
}

// A file listed by the picker and gone before it is chosen: a message, and
// the menu again.
TEST_F(FileMenuTest, AFileThatVanishesAfterTheListIsAMessage) {
  dir.Write("Gone.qdv", Records(1));
  input.Key('2').Ext(scan::Down);
  // The file is removed between the list being drawn and the pick, so the open fails after the
  // list has been shown.
  input.Then([this] { std::filesystem::remove(dir.path() + "/Gone.qdv"); }).Key('h');
  Message();
  QuitHere();
  std::string name = "before";
  EXPECT_EQ(Run(name), 0);
  EXPECT_EQ(shown, std::vector<std::string>{"Could not open file"});
  EXPECT_EQ(name, "before");
}

TEST_F(FileMenuTest, BlankMakesOneEmptyRecord) {
  std::string name;
  // ".qdv" alone is refused. The second attempt then writes a.qdv as one record with kind 1 and
  // every other byte zero, and the last choice becomes 3.
  Command('3', ".qdv");
  Message();
  Command('3', "A.QDV");
  EXPECT_EQ(Run(name), -1);
  EXPECT_EQ(shown, std::vector<std::string>{"must have .qdv extension"});
  EXPECT_EQ(name, "a.qdv");
  std::string blank(kRecordSize, '\0');
  blank[0] = 1;
  EXPECT_EQ(dir.Read("a.qdv"), blank);
  EXPECT_EQ(FileMenuLastChoice(), 3);
}

TEST_F(FileMenuTest, BlankOverAnExistingFileAsksFirst) {
  // The answer n leaves the file as it was. The check before the second y shows that nothing is
  // written until the question is answered.
  dir.Write("doc.qdv", "precious");
  Command('3', "doc.qdv");
  Answer('n');
  Command('3', "doc.qdv");
  input.Then([this] { EXPECT_EQ(dir.Read("doc.qdv"), "precious"); });
  Answer('y');
  std::string name;
  EXPECT_EQ(Run(name), -1);
  EXPECT_EQ(shown, (std::vector<std::string>{".qdv Exists. Overwrite?", ".qdv Exists. Overwrite?"}));
  EXPECT_EQ(dir.Read("doc.qdv").size(), 100u);
}

TEST_F(FileMenuTest, DeleteAsksAndKeepsTheLastChoice) {
  dir.Write("old.qdv", Records(1));
  // In order: the .txt name is refused, n keeps the file, and y on a missing file gives "could not
  // delete file". The menu then reopens on Delete, so Enter alone chooses it.
  Command('4', "old.txt");
  Message();
  Command('4', "old.qdv");
  Answer('n');
  input.Then([this] { EXPECT_TRUE(std::filesystem::exists(dir.path() + "/old.qdv")); });
  Command('4', "nosuch.qdv");
  Answer('y');
  Message();
  input.Then([this] { EXPECT_EQ(HighlightedItem(), 4); });
  input.Key(key::Enter).Keys(" OLD.QDV ").Key(key::Enter);  // Enter on the highlighted Delete
  Answer('y');
  QuitHere();
  std::string name = "before";
  EXPECT_EQ(Run(name), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"must have .qdv extension", "Delete this file",
                                             "Delete this file", "could not delete file",
                                             "Delete this file"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/old.qdv"));
  EXPECT_EQ(name, "before");
}

// A FIFO (whose open would wait for a writer for ever), a directory and a
// device are refused at every prompt as files that cannot be opened or
// created; each is left as it was.
TEST_F(FileMenuTest, NamesThatAreNotRegularFilesAreRefusedAtEveryPrompt) {
  ASSERT_EQ(mkfifo("f.qdv", 0644), 0);
  ASSERT_EQ(mkfifo("f.txt", 0644), 0);
  ASSERT_EQ(mkdir("x.qdv", 0755), 0);
  ASSERT_EQ(mkdir("x.txt", 0755), 0);
  // A symbolic link to /dev/zero stands for a device behind a .qdv name.
  ASSERT_EQ(symlink("/dev/zero", "z.qdv"), 0);
  dir.Write("t.txt", "text\r\n");
  // The conversion of t.txt then fails on creating its output rather than on reading its input.
  ASSERT_EQ(mkfifo("t.qdv", 0644), 0);  // the output name of t.txt
  const struct {
    char command;
    const char* typed;
    const char* message;
  } cases[] = {
      {'1', "f.txt", "Could not open file"},   {'1', "x.txt", "Could not open file"},
      {'1', "/dev/zero", "Could not open file"}, {'1', "t.txt", "Could not create file"},
      {'2', "f.qdv", "Could not open file"},   {'2', "x.qdv", "Could not open file"},
      {'2', "z.qdv", "Could not open file"},   {'3', "f.qdv", "Could not create file"},
      {'3', "x.qdv", "Could not create file"}, {'3', "z.qdv", "Could not create file"},
  };
  alarm(60);  // a blocked open fails the test instead of hanging it
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.command) + " " + c.typed);
    shown.clear();
    Command(c.command, c.typed);
    Message();
    QuitHere();
    std::string name = "before";
    EXPECT_EQ(Run(name), 0);
    EXPECT_EQ(shown, std::vector<std::string>{c.message});
  }
  // Cancels the pending alarm so it cannot fire in a later test.
  alarm(0);
  struct stat st;
  // lstat is used so each name is checked as itself, not through a link: every FIFO must still be
  // a FIFO and not a regular file written over it.
  for (const char* fifo : {"f.qdv", "f.txt", "t.qdv"})
    EXPECT_TRUE(lstat(fifo, &st) == 0 && S_ISFIFO(st.st_mode)) << fifo;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/x.qdv"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/z.qdv"));
}

}  // namespace
