// Documents that cannot be written, and documents that another program
// changes while they are open, end to end with the real programs: a
// document made immutable (which holds even for root) is left through the
// editor's question with the file unchanged, and a link closed on it is a
// message; two makers on one document, the second asked before it writes
// over the first's line, and a link made in the second after the first
// inserted a line goes on the line it shows; the reader showing the last
// page of a document replaced by a shorter one shows the new end.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

#ifndef DOVRANE_BIN
#define DOVRANE_BIN ""
#endif

namespace {

std::string Lines(const std::string& word, int count) {
  std::string doc;
  for (int n = 1; n <= count; ++n) doc += Record(word + " " + std::to_string(n));
  return doc;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Record n (from 1) of a link file's bytes.
std::string RecordOf(const std::string& file, int n) { return file.substr((n - 1) * 100, 100); }

// A file that cannot be written by this process, whoever it runs as: the
// immutable flag (root ignores permissions but not that flag), or, for an
// ordinary user, permissions taken away. Taken back at the end.
class Unwritable {
 public:
  explicit Unwritable(const std::string& path) : path_(path) {
    if (SetImmutable(true)) {
      immutable_ = true;
    } else if (geteuid() != 0 && chmod(path.c_str(), 0444) == 0) {
      chmodded_ = true;
    }
  }
  ~Unwritable() {
    if (immutable_) SetImmutable(false);
    if (chmodded_) chmod(path_.c_str(), 0644);
  }
  bool ok() const { return immutable_ || chmodded_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
  }
  std::string path_;
  bool immutable_ = false, chmodded_ = false;
};

// The box in the middle of the screen says text on row 11 (a message from
// column 27, a question from 26). The mouse cursor's block stands on
// column 40 until the mouse is used: that cell matches anything.
bool BoxSays(const PtyProgram& p, std::string_view text) {
  for (int from : {26, 27}) {
    bool match = true;
    for (size_t i = 0; match && i < text.size(); ++i) {
      const int col = from + static_cast<int>(i);
      match = col == 40 || p.CellAt(11, col).glyph == static_cast<char32_t>(text[i]);
    }
    if (match) return true;
  }
  return false;
}

::testing::AssertionResult WaitForBox(PtyProgram& p, std::string_view text) {
  if (p.WaitUntil([&] { return BoxSays(p, text); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no box \"" << text << "\":\n" << p.ScreenText();
}

::testing::AssertionResult StartEditing(PtyProgram& p) {
  p.Send("e");
  if (!p.WaitForText(" ==EDITOR IS ON== ", 5000, 2))
    return ::testing::AssertionFailure() << "no editor:\n" << p.ScreenText();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Open(PtyProgram& p) {
  if (!p.WaitForText("QUENDAL")) return ::testing::AssertionFailure() << p.ScreenText();
  return OpenLinkFile(p, "doc.qdv");
}

std::string Downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += xterm::Down;
  return keys;
}

TEST(SharedDocumentE2eTest, UnwritableDocumentIsLeftThroughTheQuestionAndALinkCloseIsAMessage) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  const std::string original = Lines("line", 30);
  WriteFile(file, original);
  Unwritable lock(file);
  if (!lock.ok()) GTEST_SKIP() << "no way here to make a file that root cannot write";
  {
    // The way really fails: not even this process can open it for writing.
    const int fd = open(file.c_str(), O_RDWR);
    if (fd >= 0) {
      close(fd);
      GTEST_SKIP() << "the file can still be written";
    }
  }

  PtyProgram p(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(Open(p));
  ASSERT_TRUE(StartEditing(p));
  // A letter typed on line 2, then F2: the line cannot be written.
  p.Send(std::string(xterm::Down) + std::string(xterm::Right) + "X" + std::string(xterm::F2));
  ASSERT_TRUE(WaitForBox(p, "could not change file"));
  p.Send(xterm::Enter);
  ASSERT_TRUE(WaitForBox(p, "Exit Edit, drop changes?"));
  // No: still editing, the letter still there.
  p.Send("n");
  ASSERT_TRUE(p.WaitUntil([&] { return p.RowText(11).find("Exit Edit") == std::string::npos; }))
      << p.ScreenText();
  EXPECT_TRUE(p.WaitForText(" ==EDITOR IS ON== ", 5000, 2)) << p.ScreenText();
  EXPECT_EQ(p.RowText(4).substr(0, 7), " Xline ") << p.ScreenText();
  // Escape and F8 do nothing in the editor; F2 again: the window cannot be
  // written either, and the question comes again. Yes leaves.
  p.Send(std::string(xterm::Esc));
  p.Send(xterm::F8);
  p.Send(xterm::F2);
  ASSERT_TRUE(WaitForBox(p, "Could not acces file"));
  p.Send(xterm::Enter);
  ASSERT_TRUE(WaitForBox(p, "Exit Edit, drop changes?"));
  p.Send("y");
  ASSERT_TRUE(p.WaitForText("F=Find", 5000, 1)) << p.ScreenText();
  // The page shows the document as the file holds it.
  ASSERT_TRUE(p.WaitUntil([&] { return p.RowText(4).substr(0, 7) == " line 2"; })) << p.ScreenText();
  EXPECT_EQ(ReadAll(file), original);

  // A link marked on line 3 and closed: a message, and the program goes on.
  p.Send(std::string(xterm::Home) + Downs(2) + std::string(xterm::Right));
  p.Send(std::string(xterm::CtrlRight) + std::string(xterm::CtrlRight) + std::string(xterm::F5));
  ASSERT_TRUE(p.WaitForText(" Link Pending ", 5000, 2)) << p.ScreenText();
  p.Send(xterm::F10);
  ASSERT_TRUE(WaitForBox(p, "Could not access disk"));
  p.Send(xterm::Enter);
  ASSERT_TRUE(p.WaitUntil([&] { return p.RowText(11).find("Could not") == std::string::npos; }))
      << p.ScreenText();
  EXPECT_FALSE(p.Exited());
  EXPECT_EQ(ReadAll(file), original);
  // Still the link screen: F8 and Quit end the program normally.
  p.Send(xterm::F8);
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  p.Send("5");
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(p.TerminalRestored());
  EXPECT_EQ(ReadAll(file), original);
}

TEST(SharedDocumentE2eTest, SecondMakerIsAskedBeforeItWritesOverTheFirstsLine) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  WriteFile(file, Lines("line", 30));

  // B loads the document first.
  PtyProgram b(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(Open(b));
  {
    // A edits line 5 and leaves edit mode.
    PtyProgram a(ProgramOptions(QUENDAL_BIN, dir.path()));
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(StartEditing(a));
    a.Send(Downs(4) + std::string(xterm::Right) + "A" + std::string(xterm::F2));
    ASSERT_TRUE(a.WaitForText("F=Find", 5000, 1)) << a.ScreenText();
    ASSERT_TRUE(a.WaitUntil([&] { return RecordOf(ReadAll(file), 5) == Record("Aline 5"); }));
  }
  // B edits line 9 and presses F2: asked; No, then No to dropping: still
  // editing with its line, and the file holds A's line 5.
  ASSERT_TRUE(StartEditing(b));
  b.Send(Downs(8) + std::string(xterm::Right) + "B" + std::string(xterm::F2));
  ASSERT_TRUE(WaitForBox(b, "Changed on disk. Overwrite?"));
  b.Send("n");
  ASSERT_TRUE(WaitForBox(b, "Exit Edit, drop changes?"));
  b.Send("n");
  ASSERT_TRUE(b.WaitUntil([&] { return b.RowText(11).find("Exit Edit") == std::string::npos; }))
      << b.ScreenText();
  EXPECT_TRUE(b.WaitForText(" ==EDITOR IS ON== ", 5000, 2)) << b.ScreenText();
  EXPECT_EQ(b.RowText(11).substr(0, 8), " Bline 9") << b.ScreenText();
  std::string now = ReadAll(file);
  EXPECT_EQ(RecordOf(now, 5), Record("Aline 5"));
  EXPECT_EQ(RecordOf(now, 9), Record("line 9"));

  // F2 again, Yes: B's window is written, over A's line.
  b.Send(xterm::F2);
  ASSERT_TRUE(WaitForBox(b, "Changed on disk. Overwrite?"));
  b.Send("y");
  ASSERT_TRUE(b.WaitForText("F=Find", 5000, 1)) << b.ScreenText();
  now = ReadAll(file);
  ASSERT_EQ(now.size(), 3000u);
  EXPECT_EQ(RecordOf(now, 5), Record("line 5"));
  EXPECT_EQ(RecordOf(now, 9), Record("Bline 9"));
  b.Send(xterm::F8);
  ASSERT_TRUE(b.WaitForText("QUENDAL")) << b.ScreenText();
  b.Send("5");
  EXPECT_EQ(b.WaitExit(), 0);
}

TEST(SharedDocumentE2eTest, LinkMadeAfterAnotherMakerInsertedALineGoesOnTheLineShown) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  WriteFile(file, Lines("line", 60));

  // B marks "line" on line 9, makes it pending and pages to page 2.
  PtyProgram b(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(Open(b));
  b.Send(Downs(8) + std::string(xterm::Right));
  for (int i = 0; i < 3; ++i) b.Send(xterm::CtrlRight);
  b.Send(xterm::F5);
  ASSERT_TRUE(b.WaitForText(" Link Pending ", 5000, 2)) << b.ScreenText();
  b.Send(xterm::PgDn);
  ASSERT_TRUE(b.WaitForText("line 23", 5000, 3)) << b.ScreenText();

  // A inserts a line above line 3 and leaves: every line from 3 on moves.
  {
    PtyProgram a(ProgramOptions(QUENDAL_BIN, dir.path()));
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(StartEditing(a));
    a.Send(Downs(2) + xterm::Alt('n') + std::string(xterm::F2));
    ASSERT_TRUE(a.WaitForText("F=Find", 5000, 1)) << a.ScreenText();
    ASSERT_TRUE(a.WaitUntil([&] { return ReadAll(file).size() == 6100u; }));
  }
  // B closes the link on the page it shows (line 23): the link goes on
  // "line 9", now record 10, and leads to "line 23", now record 24.
  b.Send(xterm::F10);
  ASSERT_TRUE(b.WaitUntil([&] { return b.RowText(11).substr(0, 7) == " line 9"; }))
      << b.ScreenText();
  const std::string now = ReadAll(file);
  ASSERT_EQ(now.size(), 6100u);
  EXPECT_EQ(RecordOf(now, 10), Record("line 9", {{24, 2, 4}}));
  EXPECT_EQ(RecordOf(now, 9), Record("line 8"));
  EXPECT_EQ(RecordOf(now, 24), Record("line 23"));
  // The new link is drawn selected where B saw the line.
  EXPECT_EQ(b.CellAt(11, 2).DosBackground(), 7) << b.ScreenText();
  b.Send(xterm::F8);
  ASSERT_TRUE(b.WaitForText("QUENDAL")) << b.ScreenText();
  b.Send("5");
  EXPECT_EQ(b.WaitExit(), 0);
}

// How the document is replaced: a new file renamed over it, or the same
// file cut and written again.
class ReaderReloadE2eTest : public ::testing::TestWithParam<bool> {};

TEST_P(ReaderReloadE2eTest, DocumentReplacedByAShorterOneShowsItsEnd) {
  Folder dir;
  const std::string file = dir.path() + "/doc.qdv";
  WriteFile(file, Lines("old", 70));
  PtyProgram p(ProgramOptions(DOVRANE_BIN, dir.path(), {"doc.qdv"}));
  ASSERT_TRUE(p.WaitForText("old 1", 5000, 3)) << p.ScreenText();
  p.Send(xterm::CtrlPgDn);
  ASSERT_TRUE(p.WaitForText("old 70", 5000, 24)) << p.ScreenText();

  const std::string shorter = Lines("new", 30);
  if (GetParam()) {
    WriteFile(dir.path() + "/next.qdv", shorter);
    ASSERT_EQ(std::rename((dir.path() + "/next.qdv").c_str(), file.c_str()), 0);
  } else {
    WriteFile(file, shorter);
  }
  // Without a key: the new end, lines 9 to 30, and nothing of the old.
  ASSERT_TRUE(p.WaitForText("new 30", 5000, 24)) << p.ScreenText();
  EXPECT_EQ(p.RowText(3).substr(0, 6), " new 9") << p.ScreenText();
  for (int row = 3; row <= 24; ++row)
    EXPECT_EQ(p.RowText(row).find("old"), std::string::npos) << "row " << row << "\n" << p.ScreenText();
  // Paging on it works on the new document.
  p.Send(xterm::PgUp);
  ASSERT_TRUE(p.WaitForText("new 1", 5000, 3)) << p.ScreenText();
  p.Send(xterm::F8);
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(p.TerminalRestored());
}

INSTANTIATE_TEST_SUITE_P(Ways, ReaderReloadE2eTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Renamed" : "Rewritten"; });

}  // namespace
