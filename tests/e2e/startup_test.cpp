// Start-up end to end: an option word given to the real quendal is stored
// in the help file of the current folder and shows at the next start, and
// the end of the program gives the terminal back with the credit line.
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

std::string StoredField(const std::string& help, int field) {
  const size_t at = 19 * 2000 + field * 80;
  if (help.size() < at + 80) return "<short file>";
  return help.substr(at + 1, static_cast<uint8_t>(help[at]));
}

class StartUpE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(QUENDAL_HELP_FILE));
    // A copy in the folder: the one beside the program stays untouched.
    std::filesystem::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  }
  // Runs quendal with the words until its first screen is up, and returns
  // it still running.
  std::unique_ptr<PtyProgram> Run(std::vector<std::string> args) {
    auto o = ProgramOptions(QUENDAL_BIN, dir.path(), std::move(args));
    o.env.push_back({"QUENDAL_PRINTER", dir.path() + "/printer"});
    auto p = std::make_unique<PtyProgram>(o);
    EXPECT_TRUE(p->Started());
    p->Settle(300, 5000);
    return p;
  }
  // Ends it with SIGTERM and checks the terminal it leaves.
  void End(PtyProgram& p) {
    p.Kill(SIGTERM);
    CheckEnded(p, 128 + SIGTERM);
  }
  // The program has ended, or is ending, with that status (0 for an end of
  // its own, 128 + the signal that ended it): the terminal is given back
  // with the credit line on it once.
  void CheckEnded(PtyProgram& p, int status = 0) {
    EXPECT_EQ(p.WaitExit(), status);
    EXPECT_TRUE(p.TerminalRestored());
    p.Pump(100);
    const std::string screen = p.ScreenText();
    const auto at = screen.find("Quendal Text Link Maker V 2.0");
    ASSERT_NE(at, std::string::npos) << screen;
    EXPECT_EQ(screen.find("Quendal Text Link Maker", at + 1), std::string::npos) << screen;
  }
  std::string Help() const { return ReadAll(dir.path() + "/dorvask.hlp"); }
  Folder dir;
};

TEST_F(StartUpE2eTest, BackgroundWordIsStoredAndShownAtTheNextStart) {
  auto first = Run({"  BLUE "});
  EXPECT_EQ(StoredField(Help(), 3), "blue");
  // The terminal's palette numbers blue 4 (the page's 1).
  EXPECT_EQ(first->CellAt(1, 1).bgIndex, 4) << first->ScreenText();
  End(*first);

  auto second = Run({});
  EXPECT_EQ(second->CellAt(1, 1).bgIndex, 4);
  End(*second);

  auto third = Run({"black"});
  EXPECT_EQ(StoredField(Help(), 3), "black");
  const int bg = third->CellAt(1, 1).bgIndex;
  EXPECT_TRUE(bg == 0 || bg == -1) << bg;  // black, or the terminal's default
  End(*third);
}

TEST_F(StartUpE2eTest, MouseWordsAreStoredAndTheMouseCursorFollowsThem) {
  auto off = Run({"nomouse"});
  EXPECT_EQ(StoredField(Help(), 0), "don't want mouse");
  EXPECT_EQ(StoredField(Help(), 1), "sensitive");
  EXPECT_EQ(off->ScreenText().find("\xE2\x96\x88"), std::string::npos) << off->ScreenText();
  End(*off);

  auto on = Run({"mouse", "/1"});
  EXPECT_EQ(StoredField(Help(), 0), "want mouse");
  EXPECT_EQ(StoredField(Help(), 1), "sensitive");
  End(*on);

  // The stored wish holds for a start without a word: the program's own
  // mouse cursor (a block) is drawn once the mouse is used.
  auto again = Run({});
  EXPECT_EQ(again->ScreenText().find("\xE2\x96\x88"), std::string::npos) << again->ScreenText();
  again->Send(xterm::MouseMove(12, 40));
  EXPECT_TRUE(again->WaitUntil(
      [&] { return again->ScreenText().find("\xE2\x96\x88") != std::string::npos; }))
      << again->ScreenText();
  End(*again);
}

TEST_F(StartUpE2eTest, QuitInTheFileMenuEndsWithTheCreditLine) {
  auto p = Run({});
  p->Send("5");
  CheckEnded(*p);
}

TEST_F(StartUpE2eTest, AnyOtherWordChangesNothing) {
  const std::string before = Help();
  auto p = Run({"readme.qdv"});
  EXPECT_EQ(Help(), before);
  End(*p);
}

}  // namespace
