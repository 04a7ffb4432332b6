// Clicks through the real terminal: the quendal link screen in a
// pseudo-terminal, sent SGR mouse reports the way terminals deliver them:
// a short click's press and release apart by a moment or in one write, and
// the release of one click sharing a write with the press of the next.
// Every click acts exactly once.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

class MouseE2eTest : public ::testing::Test {
 protected:
  // Opens a document of 100 lines whose line 3 (columns 5-8) links to
  // record 23, and whose line 25, shown on the same row once that link is
  // followed, links from the same cells to record 45.
  void SetUp() override { Open("xterm-256color"); }
  void Open(const std::string& term) {
    std::filesystem::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream out(dir.path() + "/doc.qdv", std::ios::binary);
    for (int n = 1; n <= 100; ++n) {
      if (n == 3) out << Record("line 3", {{23, 5, 4}});
      else if (n == 25) out << Record("line 25", {{45, 5, 4}});
      else out << Record("line " + std::to_string(n));
    }
    out.close();
    auto o = ProgramOptions(QUENDAL_BIN, dir.path());
    o.term = term;
    if (p && !p->Exited()) p->Kill(SIGTERM);
    p = std::make_unique<PtyProgram>(o);
    ASSERT_TRUE(p->Started());
    ASSERT_TRUE(p->WaitForText("QUENDAL")) << p->ScreenText();
    ASSERT_TRUE(OpenLinkFile(*p, "doc.qdv"));
    ASSERT_TRUE(p->WaitForText("line 1 ", 5000, 3)) << p->ScreenText();
  }
  void TearDown() override {
    if (p && !p->Exited()) p->Kill(SIGTERM);
  }

  // The line shown on row 3 as the screen stands.
  std::string TopLine() const {
    std::string row = p->RowText(3);
    const size_t end = row.find_last_not_of(' ');
    row.erase(end == std::string::npos ? 0 : end + 1);
    row.erase(0, row.find_first_not_of(' '));
    return row;
  }

  // Waits for row 3 to show want.
  ::testing::AssertionResult ShowsTop(const std::string& want) {
    if (p->WaitUntil([&] { return TopLine() == want; }, 5000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row 3 shows \"" << TopLine() << "\", not \"" << want << '"';
  }
  // Once the program has settled: still want, so that nothing acted twice.
  ::testing::AssertionResult StaysTop(const std::string& want) {
    p->Settle(300, 5000);
    return ShowsTop(want);
  }
  static std::string Line(int n) { return "line " + std::to_string(n); }

  Folder dir;
  std::unique_ptr<PtyProgram> p;
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Sends a press, then its release gapMs later; returns the gap the program
// was really given (a loaded machine may sleep this process longer).
int PressAndRelease(PtyProgram& p, int row, int col, int gapMs) {
  const auto start = std::chrono::steady_clock::now();
  p.Send(xterm::MousePress(row, col));
  Sleep(gapMs);
  p.Send(xterm::MouseRelease(row, col));
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
}

int LineNumber(const std::string& top) {
  return top.rfind("line ", 0) == 0 ? std::atoi(top.c_str() + 5) : -1;
}

// A release 100 ms after its press is seen within the repeat rule's 200 ms.
// Should this process oversleep toward 200 ms, the program rightly takes the
// button for held: that round does not count and is tried again.
TEST_F(MouseE2eTest, AShortClickOnDownScrollsOneLine) {
  bool tried = false;
  for (int round = 0; round < 5 && !tried; ++round) {
    const int before = LineNumber(TopLine());
    const int gap = PressAndRelease(*p, 1, 31, 100);
    if (gap > 160) {
      p->Settle(300, 5000);  // taken for held: let the repeats end
      continue;
    }
    tried = true;
    EXPECT_TRUE(ShowsTop(Line(before + 1))) << "released after " << gap << " ms";
  }
  EXPECT_TRUE(tried) << "this machine never slept 100 ms in less than 160";
  // Press and release in one write: one line more.
  const int before = LineNumber(TopLine());
  p->Send(xterm::MouseClick(1, 31));
  EXPECT_TRUE(StaysTop(Line(before + 1)));
}

TEST_F(MouseE2eTest, AHeldButtonOnDownRepeats) {
  const int gap = PressAndRelease(*p, 1, 31, 700);
  // The press, then one more line every 200 ms while held; a loaded
  // machine may stretch the program's 200 ms but not shorten them.
  p->Settle(300, 5000);
  const int n = LineNumber(TopLine());
  EXPECT_GE(n, 3) << "a held button repeats";
  EXPECT_LE(n, 2 + gap / 200 + 1) << "held for " << gap << " ms";
}

TEST_F(MouseE2eTest, AShortClickOnALinkFollowsOnlyThatLink) {
  bool tried = false;
  for (int round = 0; round < 5 && !tried; ++round) {
    const int gap = PressAndRelease(*p, 5, 6, 100);
    if (gap > 160) {
      // Taken for held: go back to the start and try again.
      p->Settle(300, 5000);
      for (int i = 0; i < 3 && TopLine() != "line 1"; ++i) {
        p->Send(xterm::Esc);
        p->Settle(300, 5000);
      }
      continue;
    }
    tried = true;
    EXPECT_TRUE(StaysTop("line 23")) << "released after " << gap << " ms";
    // One Escape goes back to where the click was made.
    p->Send(xterm::Esc);
    EXPECT_TRUE(StaysTop("line 1"));
  }
  EXPECT_TRUE(tried) << "this machine never slept 100 ms in less than 160";
}

TEST_F(MouseE2eTest, TwoQuickClicksActAsTwoClicks) {
  // The link's press and release, and the press on PgDn, in one write.
  p->Send(xterm::MouseClick(5, 6) + xterm::MousePress(1, 20));
  Sleep(60);
  p->Send(xterm::MouseRelease(1, 20));
  EXPECT_TRUE(ShowsTop("line 45"));
  // The mouse still works: one more click on PgUp.
  p->Send(xterm::MouseClick(1, 13));
  EXPECT_TRUE(ShowsTop("line 23"));
  // And no queued click waits for the next key.
  p->Send(xterm::Esc);
  EXPECT_TRUE(StaysTop("line 1"));
}

std::string X10(int b, int row, int col) {
  return std::string("\033[M") + static_cast<char>(32 + b) + static_cast<char>(32 + col) +
         static_cast<char>(32 + row);
}

// A description that names the older report form (tmux's): those reports
// work, and so do SGR reports sent anyway; a click outside 80 x 25 does
// nothing and loses nothing.
TEST_F(MouseE2eTest, OlderReportFormAndReportsOutsideThePage) {
  Open("tmux-256color");
  EXPECT_EQ(p->Output().find("\033[?1006h"), std::string::npos) << "SGR asked of a terminal without it";
  p->Send(X10(0, 1, 31) + X10(3, 1, 31));
  EXPECT_TRUE(ShowsTop("line 2"));
  p->Send(xterm::MouseClick(1, 31));
  EXPECT_TRUE(ShowsTop("line 3"));
  p->Send(X10(0, 30, 90) + X10(3, 30, 90) + xterm::MouseClick(40, 120));
  p->Send(X10(0, 1, 31) + X10(3, 1, 31));
  EXPECT_TRUE(StaysTop("line 4"));
}

}  // namespace
