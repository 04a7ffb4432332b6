// The viewing logic over a key script: a document from the command line,
// following and going back, finding and printing, finishing, a program button handed to the
// resident part and the page brought back after the run, files that are
// no link files, and a document that shrinks while it is shown. The file
// is never written.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../document/page_test_documents.h"
#include "document/page_state.h"
#include "reading/follow.h"
#include "reading/settings.h"
#include "platform/printer.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "ui/screen.h"
#include "viewer/resident.h"
#include "viewer/viewing.h"

namespace {

using testdoc::Line;
using testdoc::SetLink;

class ViewingTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Resident() = ResidentVars{};
    ViewerArguments() = {"doc.qdv"};
    std::vector<LineRecord> doc = testdoc::Numbered(60);
    SetLink(doc[2], 1, 30, 2, 4);                  // "line" of line 3 leads to record 30
    doc[4] = Line("run echo hello");
    SetLink(doc[4], 1, kProgramTarget, 6, 10);     // "echo hello", a program button
    bytes = testdoc::Bytes(doc);
    dir.Write("doc.qdv", bytes);
    ViewerInit();
  }
  void Main() {
    ResidentVars& v = Resident();
    ViewerMain(v.var1, v.var2, v.var3, v.var4, v.var5, v.programPath, v.arguments, v.viewerText,
               v.var9);
  }
  bool Selected(int row, int from, int to) {
    for (uint8_t a : RowAttrs(row, from, to))
      if (a != SelectedLinkAttribute && a != SelectedProgramLinkAttribute) return false;
    return true;
  }
  std::string Screen() {
    std::string s;
    for (int r = 1; r <= 25; ++r) s += RowText(r) + "\n";
    return s;
  }
  TempDir dir;
  std::string bytes;
};

TEST_F(ViewingTest, FollowGoBackAndFinishWithEscape) {
  bool followed = false, back = false;
  input.Then([&] {
    EXPECT_NE(RowText(1).find("Dovrane"), std::string::npos);
    EXPECT_NE(RowText(25).find("Esc=Back"), std::string::npos);
    EXPECT_TRUE(Selected(5, 2, 5)) << Screen();
  });
  input.Key(key::Enter).Then([&] {
    followed = RowText(3).find("line 30") != std::string::npos;
    EXPECT_EQ(History().count, 1);
  });
  input.Key(key::Esc).Then([&] {
    back = RowText(3).find("line 1") != std::string::npos && Selected(5, 2, 5);
  });
  input.Key(key::Esc);
  Main();
  EXPECT_TRUE(followed);
  EXPECT_TRUE(back);
  EXPECT_FALSE(Resident().RunRequest);
  EXPECT_EQ(Resident().var5, 0);
  EXPECT_TRUE(input.Done());
  EXPECT_EQ(dir.Read("doc.qdv"), bytes);
}

TEST_F(ViewingTest, MovingKeysAreTheLinkScreensAndF8Finishes) {
  input.Ext(scan::PgDn).Then([] { EXPECT_NE(RowText(3).find("line 23"), std::string::npos); });
  input.Ext(scan::CtrlPgDn).Then([] { EXPECT_NE(RowText(24).find("line 60"), std::string::npos); });
  input.Ext(scan::CtrlPgUp).Key(key::Tab).Then([this] { EXPECT_TRUE(Selected(7, 6, 15)); });
  input.Ext(scan::ShiftTab).Then([this] { EXPECT_TRUE(Selected(5, 2, 5)); });
  // Keys that change a document in the maker do nothing here.
  input.Ext(scan::F3).Ext(scan::F4).Ext(scan::CtrlRight).Ext(scan::F5).Ext(scan::F10).Keys("eE");
  input.Ext(scan::F8);
  Main();
  EXPECT_TRUE(input.Done());
  EXPECT_FALSE(Resident().RunRequest);
  EXPECT_EQ(dir.Read("doc.qdv"), bytes);
}

TEST_F(ViewingTest, ProgramButtonIsHandedOverAndThePageComesBackAfterTheRun) {
  input.Ext(scan::PgDn).Ext(scan::PgUp).Key(key::Tab).Key(key::Enter);
  input.Then([] { EXPECT_NE(RowText(11).find("Execute program?"), std::string::npos); });
  input.Keys("y");
  Main();
  ResidentVars& v = Resident();
  ASSERT_TRUE(v.RunRequest);
  EXPECT_EQ(std::filesystem::path(v.programPath).filename(), "echo");
  EXPECT_EQ(v.programPath[0], '/');
  EXPECT_EQ(v.arguments, "hello");
  EXPECT_EQ(v.runMethod, SwapMethod());
  EXPECT_EQ(v.var5, 1);
  EXPECT_EQ(v.var4, LinkIndex(5, 1));
  EXPECT_EQ(v.viewerText, "doc.qdv");

  // The run failed to start: the page is back with the button selected, and
  // the failure is said.
  v.runResult = 0x0302;
  for (int r = 3; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) SetCell(r, c, 'x', 0x07);  // what a child left
  input.Then([&] {
    EXPECT_NE(Screen().find("Error in Shell"), std::string::npos) << Screen();
  });
  input.Key(key::Enter).Then([&] {
    EXPECT_NE(RowText(3).find("line 1"), std::string::npos) << Screen();
    EXPECT_TRUE(Selected(7, 6, 15)) << Screen();
    EXPECT_NE(RowText(1).find("Dovrane"), std::string::npos);
  });
  // Escape walks back along a history kept through the run.
  input.Key(key::Esc);
  Main();
  EXPECT_TRUE(input.Done());
  EXPECT_FALSE(v.RunRequest);
  EXPECT_EQ(dir.Read("doc.qdv"), bytes);
}

TEST_F(ViewingTest, FindAndPrintAreTheMakersAndChangeNothing) {
  setenv("QUENDAL_PRINTER", (dir.path() + "/lpt").c_str(), 1);
  OpenPrinterStream();
  input.Keys("f").Then([] { EXPECT_NE(RowText(1).find("F=Find"), std::string::npos); });
  input.Keys("line 40").Key(key::Enter).Then([] {
    EXPECT_NE(RowText(13).find("line 40"), std::string::npos) << RowText(13);
  });
  input.Keys("P").Then([] { EXPECT_NE(RowText(11).find("Print the Document?"), std::string::npos); });
  // F8 comes later: a key while the job runs would stop it.
  input.Keys("y").At(60000).Ext(scan::F8);
  Main();
  ClosePrinterStream();
  unsetenv("QUENDAL_PRINTER");
  EXPECT_TRUE(input.Done());
  const std::string printed = dir.Read("lpt");
  // Each line as the record holds it, its lead cell (0) first.
  const std::string lines = std::string("\0run echo hello\r\n\0line 6\r\n", 25);
  EXPECT_EQ(printed.substr(0, 9), std::string("\0line 1\r\n", 9));
  EXPECT_NE(printed.find(lines), std::string::npos);
  EXPECT_EQ(dir.Read("doc.qdv"), bytes);
}

TEST_F(ViewingTest, NoToTheQuestionRunsNothing) {
  input.Key(key::Tab).Key(key::Enter).Keys("n").Ext(scan::F8);
  Main();
  EXPECT_FALSE(Resident().RunRequest);
  EXPECT_TRUE(input.Done());
}

TEST_F(ViewingTest, FilesThatAreNoLinkFilesGetTheirMessage) {
  dir.Write("notes.txt", "plain text\r\n");
  dir.Write("text.qdv", std::string(300, 'a'));
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& c : {Case{"missing.qdv", "Could not open file"},
                        Case{"notes.txt", "Not a.qdv file"},
                        Case{"text.qdv", "Not a .qdv file"}}) {
    Resident() = ResidentVars{};
    ViewerArguments() = {c.name};
    bool shown = false;
    input.Then([&] { shown = Screen().find(c.message) != std::string::npos; }).Key(key::Enter);
    Main();
    EXPECT_TRUE(shown) << c.name;
    EXPECT_FALSE(Resident().RunRequest);
    EXPECT_TRUE(input.Done());
  }
}

TEST_F(ViewingTest, WithoutAParameterTheLinkPromptAsksAndEscapeThereEnds) {
  ViewerArguments().clear();
  input.Then([] { EXPECT_NE(RowText(10).find("Link File to load: "), std::string::npos); });
  input.Keys("DOC.QDV").Key(key::Enter);
  input.Then([] { EXPECT_NE(RowText(3).find("line 1"), std::string::npos); });
  input.Ext(scan::F8);
  Main();
  EXPECT_EQ(Resident().viewerText, "doc.qdv");
  input.Key(key::Esc);
  int code = -1;
  try {
    Main();
  } catch (const HaltCalled& h) {
    code = h.code;
  }
  EXPECT_EQ(code, 0);
}

TEST_F(ViewingTest, ADocumentThatChangesSizeWhileShownNeverLeavesABrokenPage) {
  input.Then([this] { dir.Write("doc.qdv", bytes.substr(0, 10 * kRecordSize)); });
  input.Ext(scan::CtrlPgDn).Then([] {
    EXPECT_NE(RowText(3).find("line 1 "), std::string::npos);
    EXPECT_NE(RowText(12).find("line 10"), std::string::npos);
  });
  input.Ext(scan::PgDn).Ext(scan::Down).Ext(scan::Up);
  input.Then([this] { dir.Write("doc.qdv", testdoc::Bytes(testdoc::Numbered(100))); });
  // The reader reads a document that changed under it again: the records
  // added since it was opened are there, and Ctrl-PgDn shows its new end.
  input.Ext(scan::CtrlPgDn).Then([] {
    EXPECT_NE(RowText(3).find("line 79"), std::string::npos) << RowText(3);
    EXPECT_NE(RowText(24).find("line 100"), std::string::npos) << RowText(24);
  });
  input.Ext(scan::F8);
  Main();
  EXPECT_TRUE(input.Done());
}

TEST_F(ViewingTest, ADocumentInAFolderThatCannotBeWrittenIsRead) {
  chmod("doc.qdv", 0444);
  chmod(dir.path().c_str(), 0555);
  const int r = AsNobody([this] {
    bool followed = false;
    input.Key(key::Enter).Then([&] { followed = RowText(3).find("line 30") != std::string::npos; });
    input.Key(key::Esc).Ext(scan::F8);
    Main();
    return followed && input.Done() && dir.Read("doc.qdv") == bytes ? 0 : 1;
  });
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(r, 0);
}

}  // namespace
