// Start-up: option words stored in the help file's settings record, the
// settings derived from it, the initial state and the exit procedure.
#include "maker/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/page_state.h"
#include "maker/file_menu.h"
#include "reading/follow.h"
#include "reading/session.h"
#include "reading/settings.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "ui/help_viewer.h"
#include "ui/line_input.h"
#include "ui/screen.h"

namespace {

// Record 19 starts at byte 38000 because records are 2000 bytes each and are counted from 0, so it
// is the last of the 20 records HelpFile builds.
constexpr size_t kRecord19 = 19 * 2000;

// Lays out one 80-byte field as a length byte followed by the text, with zeros after it: "blue"
// gives 4, then b, l, u, e, then 75 zero bytes. The texts used here are all shorter than 80.
std::string Field(const std::string& text) {
  std::string f(80, '\0');
  f[0] = static_cast<char>(text.size());
  std::memcpy(f.data() + 1, text.data(), text.size());
  return f;
}

// A help file of 20 records whose record 19 holds the five texts and, in
// bytes 400-1999, a pattern that must survive every update.
std::string HelpFile(const std::vector<std::string>& fields) {
  // Every byte outside record 19 is 'h', so any stray write elsewhere shows up when the file is
  // compared after a start.
  std::string bytes(20 * 2000, 'h');
  std::string rec;
  for (const std::string& f : fields) rec += Field(f);
  // Five fields fill bytes 0-399 of the record, and this loop fills the other 1600 with varied
  // values from 0 to 250 (i = 400 gives 12400 % 251 = 101). With five fields the record is exactly
  // 2000 bytes.
  for (int i = 400; i < 2000; ++i) rec += static_cast<char>(i * 31 % 251);
  // Replacing exactly 2000 bytes keeps the file at 40000 bytes only when five fields were passed,
  // which every caller does.
  bytes.replace(kRecord19, 2000, rec);
  return bytes;
}

// The stored texts that lead to the defaults the option-word cases start from: mouse wanted,
// sensitive, exec, black background, memory.
const std::vector<std::string> kFresh = {"want mouse", "sensitive", "exec", "black", "memory"};

// Field n starts at 38000 + n * 80, so field 3 (the colour) starts at 38240. Its length byte says
// how many of the following bytes to return.
std::string StoredField(const std::string& file, int field) {
  const size_t at = kRecord19 + field * 80;
  return file.substr(at + 1, static_cast<uint8_t>(file[at]));
}

class StartUpTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // Whatever printer the start-up opens writes to /dev/null.
    setenv("QUENDAL_PRINTER", "/dev/null", 1);
    // Each case starts with a known threshold. The loops call SetUp again, so every case resets
    // it.
    Mouse().MouseThreshold = 0;
  }
  // The program name is placed in front, so Start({}) gives argc 1. argv points into the local
  // args, which stays alive through StartUp, and ends with a null entry as a C main expects.
  void Start(std::vector<std::string> args) {
    args.insert(args.begin(), "quendal");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // As the program starts: a fresh session, then the start-up.
    StartSession();
    StartUp(static_cast<int>(args.size()), argv.data(), state);
  }
  MakerState state;
  TempDir dir;
};

TEST_F(StartUpTest, OptionWordsAreStoredAndTakeEffect) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> stored;  // the five fields afterwards
    bool mouse;
    int threshold;
    bool skip;
    int colour;
    int swap;
  };
  // From these rows: words are trimmed and case-folded ("  MOUSE ", "Magenta"). "mouse" with " /1
  // " stores "sensitive" and gives threshold 0, while "mouse" alone or with "/2" stores "not
  // sensitive" and gives threshold 1. A third word is ignored. Colours map black 0, blue 1,
  // magenta 5, and the swap method maps memory to 7 and disk to 4.
  const std::vector<Case> cases = {
      {{"  MOUSE ", "/1"}, {"want mouse", "sensitive", "exec", "black", "memory"}, true, 0, false, 0, 7},
      {{"mouse"}, {"want mouse", "not sensitive", "exec", "black", "memory"}, true, 1, false, 0, 7},
      {{"Mouse", " /1 ", "extra"}, {"want mouse", "sensitive", "exec", "black", "memory"}, true, 0, false, 0, 7},
      {{"mouse", "/2"}, {"want mouse", "not sensitive", "exec", "black", "memory"}, true, 1, false, 0, 7},
      {{"nomouse"}, {"don't want mouse", "sensitive", "exec", "black", "memory"}, false, 0, false, 0, 7},
      {{"NOEXEC"}, {"want mouse", "sensitive", "noexec", "black", "memory"}, true, 0, true, 0, 7},
      {{"exec"}, {"want mouse", "sensitive", "exec", "black", "memory"}, true, 0, false, 0, 7},
      {{"blue"}, {"want mouse", "sensitive", "exec", "blue", "memory"}, true, 0, false, 1, 7},
      {{"Magenta"}, {"want mouse", "sensitive", "exec", "magenta", "memory"}, true, 0, false, 5, 7},
      {{"black"}, {"want mouse", "sensitive", "exec", "black", "memory"}, true, 0, false, 0, 7},
      {{"disk"}, {"want mouse", "sensitive", "exec", "black", "disk"}, true, 0, false, 0, 4},
      {{"memory"}, {"want mouse", "sensitive", "exec", "black", "memory"}, true, 0, false, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    SetUp();
    const std::string before = HelpFile(kFresh);
    dir.Write("dorvask.hlp", before);
    Start(c.args);
    const std::string after = dir.Read("dorvask.hlp");
    ASSERT_EQ(after.size(), before.size());
    for (int f = 0; f < 5; ++f) EXPECT_EQ(StoredField(after, f), c.stored[f]) << f;
    // Record 19 is the last record, so this substring runs to the end of the file and covers the
    // whole pattern.
    EXPECT_EQ(after.substr(kRecord19 + 400), before.substr(kRecord19 + 400));
    EXPECT_EQ(after.substr(0, kRecord19), before.substr(0, kRecord19));
    EXPECT_EQ(Mouse().MouseEnabled, c.mouse);
    EXPECT_EQ(Mouse().MouseThreshold, c.threshold);
    EXPECT_EQ(SkipRunPrompt(), c.skip);
    EXPECT_EQ(Colours().BackgroundColour, c.colour);
    EXPECT_EQ(SwapMethod(), c.swap);
  }
}

TEST_F(StartUpTest, NomouseKeepsTheStoredSensitivity) {
  dir.Write("dorvask.hlp", HelpFile({"want mouse", "not sensitive", "exec", "black", "memory"}));
  Start({"nomouse"});
  const std::string after = dir.Read("dorvask.hlp");
  // Turning the mouse off rewrites only field 0. The threshold still comes from the stored "not
  // sensitive" in field 1.
  EXPECT_EQ(StoredField(after, 0), "don't want mouse");
  EXPECT_EQ(StoredField(after, 1), "not sensitive");
  EXPECT_FALSE(Mouse().MouseEnabled);
  EXPECT_EQ(Mouse().MouseThreshold, 1);
}

TEST_F(StartUpTest, OtherWordsChangeNothing) {
  // None of these is an option: a file name, blank words, a longer word that begins with "mouse",
  // "/1" on its own, and a word too long for an 80-byte field. The trace shows sizes because some
  // of the words are blank.
  for (const std::string& word : std::vector<std::string>{"readme.qdv", "", "   ", "mousey", "/1", std::string(300, 'x')}) {
    SCOPED_TRACE(word.size());
    SetUp();
    const std::string before = HelpFile({"don't want mouse", "sensitive", "noexec", "magenta", "disk"});
    dir.Write("dorvask.hlp", before);
    Start({word});
    EXPECT_EQ(dir.Read("dorvask.hlp"), before);
    // The settings come unchanged from the file: magenta is 5, noexec skips the run prompt, and
    // disk is 4.
    EXPECT_EQ(Colours().BackgroundColour, 5);
    EXPECT_TRUE(SkipRunPrompt());
    EXPECT_EQ(SwapMethod(), 4);
  }
}

TEST_F(StartUpTest, UnreadableHelpFileLeavesTheDefaults) {
  struct Case {
    const char* name;
    int bytes;  // -1: no file
    bool readOnly;
  };
  // "short" stops one byte before record 19 ends, so the record cannot be read whole.
  for (const Case& c : {Case{"missing", -1, false}, Case{"short", 19 * 2000 + 1999, false},
                        Case{"empty", 0, false}, Case{"read-only", 20 * 2000, true}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    TempDir d;
    std::string before;
    if (c.bytes >= 0) {
      before = HelpFile({"want mouse", "not sensitive", "noexec", "blue", "disk"}).substr(0, c.bytes);
      d.Write("dorvask.hlp", before);
    }
    if (c.readOnly) {
      chmod("dorvask.hlp", 0444);
      // A process that can still write the file, as root can, cannot test the read-only case, so
      // it is skipped.
      if (access("dorvask.hlp", W_OK) == 0) continue;  // root writes anyway
    }
    // Even the option "magenta" does not take effect: every value stays at its default and the
    // file keeps its bytes.
    Start({"magenta"});
    EXPECT_FALSE(Mouse().MouseEnabled);
    EXPECT_EQ(Mouse().MouseThreshold, 0);
    EXPECT_FALSE(SkipRunPrompt());
    EXPECT_EQ(Colours().BackgroundColour, 0);
    EXPECT_EQ(SwapMethod(), 7);
    if (c.bytes >= 0) {
      EXPECT_EQ(d.Read("dorvask.hlp"), before);
    }
  }
}

TEST_F(StartUpTest, EmptyOrDamagedFieldsGiveTheFallbacks) {
  std::string file = HelpFile({"", "", "", "", ""});
  dir.Write("dorvask.hlp", file);
  Start({});
  EXPECT_FALSE(Mouse().MouseEnabled);
  EXPECT_EQ(Mouse().MouseThreshold, 1);  // read, and not "sensitive"
  EXPECT_FALSE(SkipRunPrompt());
  EXPECT_EQ(Colours().BackgroundColour, 0);
  EXPECT_EQ(SwapMethod(), 7);

  // Length bytes above 79 are read as 79: no text matches, nothing breaks.
  SetUp();
  file = HelpFile({"want mouse", "sensitive", "noexec", "blue", "disk"});
  // 200 is written over each field's length byte.
  for (int f = 0; f < 5; ++f) file[kRecord19 + f * 80] = static_cast<char>(200);
  dir.Write("dorvask.hlp", file);
  Start({"exec"});
  EXPECT_FALSE(Mouse().MouseEnabled);
  EXPECT_EQ(Mouse().MouseThreshold, 1);
  EXPECT_FALSE(SkipRunPrompt());  // "exec" was stored over the damaged field
  EXPECT_EQ(StoredField(dir.Read("dorvask.hlp"), 2), "exec");
  EXPECT_EQ(Colours().BackgroundColour, 0);
  EXPECT_EQ(SwapMethod(), 7);
}

TEST_F(StartUpTest, AnInstalledHelpFileIsCopiedForTheUserBeforeAnOptionIsStored) {
  InstallLayout inst;
  const std::string installedPath = inst.share + "dorvask.hlp";
  const std::string userPath = inst.userDir + "dorvask.hlp";
  const std::string installed = HelpFile({"want mouse", "sensitive", "exec", "magenta", "memory"});
  inst.Write(installedPath, installed);
  chmod(installedPath.c_str(), 0444);

  Start({});
  EXPECT_EQ(Colours().BackgroundColour, 5);  // read from the installation's copy
  // Without an option nothing is stored, so the user folder is not even created.
  EXPECT_FALSE(inst.Exists(inst.userDir));   // nothing to store, no copy

  SetUp();
  Start({"blue"});
  EXPECT_EQ(Colours().BackgroundColour, 1);
  std::string user = inst.Read(userPath);
  ASSERT_EQ(user.size(), installed.size());
  EXPECT_EQ(StoredField(user, 3), "blue");
  // Byte for byte the installation's copy but for the colour field.
  EXPECT_TRUE(user.substr(0, kRecord19 + 240) == installed.substr(0, kRecord19 + 240));
  EXPECT_TRUE(user.substr(kRecord19 + 320) == installed.substr(kRecord19 + 320));
  EXPECT_TRUE(inst.Read(installedPath) == installed);
  struct stat st;
  ASSERT_EQ(stat(inst.userDir.c_str(), &st), 0);
  // The user folder is created readable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // From now on the user's copy is found first and takes the next option.
  SetUp();
  Start({"disk"});
  user = inst.Read(userPath);
  EXPECT_EQ(StoredField(user, 3), "blue");
  EXPECT_EQ(StoredField(user, 4), "disk");
  EXPECT_EQ(Colours().BackgroundColour, 1);
  EXPECT_EQ(SwapMethod(), 4);
  EXPECT_TRUE(inst.Read(installedPath) == installed);
}

TEST_F(StartUpTest, AUserCopyThatCannotBeMadeLeavesNoTraceAndStoresNothing) {
  struct Case {
    const char* name;
    bool noUserFolder;
    FileCallHook hook;
  };
  const Case cases[] = {
      {"no user folder can be made", true, nullptr},
      {"the copy's fifth write fails",
       false, [](FileCall c, int64_t n) { return c == FileCall::Write && n == 5 ? doserr::WriteFault : 0; }},
      {"the flush fails", false, [](FileCall c, int64_t) { return c == FileCall::Flush ? doserr::WriteFault : 0; }},
      {"the rename fails", false, [](FileCall c, int64_t) { return c == FileCall::Rename ? doserr::AccessDenied : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    InstallLayout inst;
    // A path under /dev/null cannot become a directory, so the user folder cannot be made.
    if (c.noUserFolder) setenv("XDG_CONFIG_HOME", "/dev/null/config", 1);
    const std::string installed = HelpFile({"want mouse", "sensitive", "exec", "magenta", "memory"});
    inst.Write(inst.share + "dorvask.hlp", installed);
    SetFileCallHook(c.hook);
    Start({"blue"});
    // The hook is removed before the test's own reads, so those reads cannot fail.
    SetFileCallHook(nullptr);
    // "blue" was not applied: the installation's magenta (5) still holds.
    EXPECT_EQ(Colours().BackgroundColour, 5);  // the installation's setting
    EXPECT_TRUE(inst.Read(inst.share + "dorvask.hlp") == installed);
    EXPECT_FALSE(inst.Exists(inst.userDir + "dorvask.hlp"));
    EXPECT_FALSE(inst.Exists(inst.userDir + "dorvask.tmp"));
  }
}

TEST_F(StartUpTest, TheUsersOwnReadOnlyCopyKeepsTheDefaultsOverAnInstalledOne) {
  InstallLayout inst;
  const std::string installed = HelpFile({"want mouse", "sensitive", "noexec", "magenta", "disk"});
  const std::string own = HelpFile({"want mouse", "sensitive", "noexec", "blue", "disk"});
  inst.Write(inst.share + "dorvask.hlp", installed);
  std::filesystem::create_directories(inst.userDir);
  chmod(inst.userDir.c_str(), 0755);
  inst.Write(inst.userDir + "dorvask.hlp", own);
  chmod((inst.userDir + "dorvask.hlp").c_str(), 0444);
  // The other user needs to be able to enter the temporary folder to reach the files under it.
  chmod(dir.path().c_str(), 0755);
  // The checks are folded into the returned code: 0 only when colour, run prompt, swap method and
  // mouse are all at their defaults. So a user copy that exists but cannot be written wins over
  // the installation's copy, and neither its blue nor the installation's magenta is used.
  const int r = AsNobody([this] {
    Start({"black"});
    return Colours().BackgroundColour == 0 && !SkipRunPrompt() && SwapMethod() == 7 &&
                   !Mouse().MouseEnabled
               ? 0
               : 1;
  });
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(inst.Read(inst.userDir + "dorvask.hlp") == own);
  EXPECT_TRUE(inst.Read(inst.share + "dorvask.hlp") == installed);
}

TEST_F(StartUpTest, InitialStateScreenAndHeapMarks) {
  dir.Write("dorvask.hlp", HelpFile({"don't want mouse", "sensitive", "exec", "blue", "memory"}));
  // Each of these is set to a value different from the one Start must leave.
  InsertMode() = false;
  Page().editorOn = true;
  Page().cacheDirty = true;
  History().count = 12;
  FileMenuLastChoice() = 4;
  state.executeRequested = true;
  // One block is taken before the mark, so a mark of zero cannot pass by chance.
  HeapTake(16);
  const HeapMark mark = MarkHeap();
  SetCurrentAttribute(0x2C);
  Window(3, 3, 20, 10);
  SetTextCursorVisible(true);

  Start({});
  EXPECT_TRUE(InsertMode());
  EXPECT_FALSE(Page().editorOn);
  EXPECT_FALSE(Page().cacheDirty);
  EXPECT_EQ(History().count, 0);
  EXPECT_EQ(FileMenuLastChoice(), 1);
  EXPECT_FALSE(state.executeRequested);
  EXPECT_EQ(StartAttribute(), 0x2C);
  EXPECT_EQ(StartHeapMark(), mark);
  // Start takes exactly one block after the start mark, the screen save buffer, and the link
  // screen's mark comes after it.
  EXPECT_EQ(LinkScreenHeapMark(), mark + 1);
  EXPECT_TRUE(HeapHolds(ScreenSaveBuffer()));
  EXPECT_EQ(HeapBlocksInUse(), mark + 1);
  EXPECT_FALSE(HardwareCursorVisible());
  const ConsoleWindow w = GetWindow();
  // Only the sum is checked: 1 + 1 + 80 + 25 is the full 80-by-25 screen.
  EXPECT_EQ(w.left + w.top + w.right + w.bottom, 1 + 1 + 80 + 25);
  // 0x1F is white on blue, the blue background read from the file.
  EXPECT_EQ(CurrentAttribute(), 0x1F);
  EXPECT_EQ(RowAttrs(25), std::vector<uint8_t>(80, 0x1F));
  EXPECT_EQ(RowText(13), std::string(80, ' '));
}

TEST_F(StartUpTest, ExitRestoresTheScreenAndWritesTheCreditLine) {
  dir.Write("dorvask.hlp", HelpFile(kFresh));
  // The variable is static so that a lambda without captures can become the exit procedure.
  static bool previousRan = false;
  previousRan = false;
  SetExitProc([] { previousRan = true; });
  SetCurrentAttribute(0x07);
  Start({"magenta"});
  // These blocks, the small window and the new attribute are taken after the start and must all be
  // undone at exit.
  HeapTake(40000);
  Window(10, 10, 30, 20);
  SetCurrentAttribute(0x5F);
  WriteLn("page text");

  // In tests Halt throws rather than ending the process. The exit procedure Start installed runs
  // first and then calls the one that was set before it.
  EXPECT_THROW(Halt(0), HaltCalled);
  EXPECT_TRUE(previousRan);
  EXPECT_EQ(CurrentExitProc(), nullptr);
  EXPECT_EQ(RowText(1, 1, 29), kCreditLine);
  EXPECT_EQ(RowText(1, 30, 80), std::string(51, ' '));
  EXPECT_EQ(RowText(10), std::string(80, ' '));
  // The attribute recorded at start (0x07) is restored, and the cursor ends on the row below the
  // credit line.
  EXPECT_EQ(GetCellAttribute(1, 1), 0x07);
  EXPECT_EQ(CurrentAttribute(), 0x07);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_TRUE(HardwareCursorVisible());
  EXPECT_EQ(HeapBlocksInUse(), StartHeapMark());
}

}  // namespace
