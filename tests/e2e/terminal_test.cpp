// The terminal backend end to end, through keyecho: the bytes a terminal
// sends become the DOS key codes, clicks become keys, the page reaches the
// terminal with its colours and glyphs, and the terminal is given back in
// its ordinary state however the program ends.
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

PtyProgram::Options Keyecho() { return ProgramOptions(KEYECHO_BIN); }

// Starts keyecho and waits for its screen.
class KeyechoTest : public ::testing::Test {
 protected:
  void Start(PtyProgram::Options o = Keyecho()) {
    p.emplace(std::move(o));
    ASSERT_TRUE(p->Started());
    ASSERT_TRUE(p->WaitForText("keyecho:", 5000, 1)) << p->ScreenText();
  }
  // Sends bytes and waits for the next report on row 12.
  ::testing::AssertionResult Expect(std::string_view bytes, const std::string& codes) {
    ++count;
    p->Send(bytes);
    const std::string want = "#" + std::to_string(count) + " " + codes;
    auto row = [&] {
      std::string r = p->RowText(12);
      while (!r.empty() && r.back() == ' ') r.pop_back();
      return r;
    };
    if (p->WaitUntil([&] { return row() == want; }, 3000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted \"" << want << "\", row 12 is \"" << row()
                                         << "\"";
  }
  std::optional<PtyProgram> p;
  int count = 0;
};

struct KeyCase {
  const char* name;
  std::string bytes;
  const char* codes;
};

TEST_F(KeyechoTest, TerminalKeysArriveAsDosCodes) {
  const KeyCase cases[] = {
      {"F1", std::string(xterm::F1), "00 3B"},
      {"F2", std::string(xterm::F2), "00 3C"},
      {"F10", std::string(xterm::F10), "00 44"},
      {"Ctrl-Right", std::string(xterm::CtrlRight), "00 74"},
      {"Ctrl-Left", std::string(xterm::CtrlLeft), "00 73"},
      {"Ctrl-PgUp", std::string(xterm::CtrlPgUp), "00 84"},
      {"Ctrl-PgDn", std::string(xterm::CtrlPgDn), "00 76"},
      {"Shift-Tab", std::string(xterm::ShiftTab), "00 0F"},
      {"Alt-N", xterm::Alt('n'), "00 31"},
      {"Alt-Y", xterm::Alt('y'), "00 15"},
      {"Alt-C", xterm::Alt('c'), "00 2E"},
      {"Alt-D", xterm::Alt('d'), "00 20"},
      {"Alt-Q, shifted", xterm::Alt('Q'), "00 10"},
      {"Esc alone", std::string(xterm::Esc), "1B"},
      {"Alt-1", xterm::Alt('1'), "00 3B"},
      {"Alt-0", xterm::Alt('0'), "00 44"},
      {"Alt-Home", std::string(xterm::AltHome), "00 84"},
      {"Alt-End", std::string(xterm::AltEnd), "00 76"},
      {"Backspace as 127", "\x7f", "08"},
      {"Backspace as 8", "\x08", "08"},
      {"Enter", "\r", "0D"},
      {"Ctrl-C is a key", "\x03", "03"},
      {"Home", std::string(xterm::Home), "00 47"},
      {"Home under tmux", "\e[1~", "00 47"},
      {"End under tmux", "\e[4~", "00 4F"},
      {"Up in normal cursor mode", "\e[A", "00 48"},
      {"PgDn", std::string(xterm::PgDn), "00 51"},
      {"Del", std::string(xterm::Del), "00 53"},
      {"Ins", std::string(xterm::Ins), "00 52"},
      {"e acute typed in UTF-8", "\xc3\xa9", "82"},
      {"an unknown sequence is not typed", "\e[1;2Px", "78"},
  };
  Start();
  for (const KeyCase& c : cases) EXPECT_TRUE(Expect(c.bytes, c.codes)) << c.name;
}

// Under TERM=screen (tmux's and GNU screen's long-time setting) the
// description names no modified keys, but the terminal sends them all the
// same: marking with Ctrl-Right and Top and Bottom must still work there.
TEST_F(KeyechoTest, ModifiedKeysArriveUnderADescriptionWithoutThem) {
  PtyProgram::Options o = Keyecho();
  o.term = "screen";
  Start(o);
  EXPECT_TRUE(Expect(xterm::CtrlRight, "00 74"));
  EXPECT_TRUE(Expect(xterm::CtrlPgDn, "00 76"));
  EXPECT_TRUE(Expect(xterm::AltHome, "00 84"));
  EXPECT_TRUE(Expect(xterm::Right, "00 4D"));
}

TEST_F(KeyechoTest, ClicksBecomeKeysWhereTheyLand) {
  Start();
  EXPECT_EQ(p->MouseMode(), VTERM_PROP_MOUSE_MOVE);
  // The program's cursor walks from row 11, column 40 to the click first.
  EXPECT_TRUE(Expect(xterm::MouseClick(15, 60), "0D M"));
  EXPECT_TRUE(p->WaitUntil([&] { return p->CellAt(15, 60).glyph == U'\u2588'; }));
  EXPECT_TRUE(Expect(xterm::MouseClick(15, 60, 2), "1B M"));
  // Motion alone makes no key, and the cursor follows it.
  p->Send(xterm::MouseMove(20, 30));
  EXPECT_TRUE(p->WaitUntil([&] { return p->CellAt(20, 30).glyph == U'\u2588'; }));
  EXPECT_TRUE(Expect("x", "78"));
}

struct ColourCase {
  uint8_t attribute;
  int fg, bg;
  bool blink;
};

TEST_F(KeyechoTest, VocabularyColoursAndBoxGlyphsReachTheTerminal) {
  Start();
  const ColourCase cases[] = {
      {0x30, 0, 3, false}, {0x2F, 15, 2, false}, {0x70, 0, 7, false},
      {0x3E, 14, 3, false}, {0x6F, 15, 6, false}, {0x09, 9, 0, false},
      {0x8F, 15, 0, true},  {0x71, 1, 7, false},  {0x0F, 15, 0, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const PtyProgram::Cell cell = p->CellAt(3, 3 + static_cast<int>(i) * 8);
    SCOPED_TRACE(::testing::Message() << "attribute " << std::hex << int(cases[i].attribute));
    EXPECT_EQ(cell.DosForeground(), cases[i].fg);
    EXPECT_EQ(cell.DosBackground(), cases[i].bg);
    EXPECT_EQ(cell.blink, cases[i].blink);
  }
  EXPECT_EQ(p->CellAt(5, 2).glyph, U'╔');
  EXPECT_EQ(p->CellAt(5, 40).glyph, U'╗');
  EXPECT_EQ(p->CellAt(9, 2).glyph, U'╚');
  EXPECT_EQ(p->CellAt(9, 40).glyph, U'╝');
  EXPECT_EQ(p->CellAt(5, 20).glyph, U'═');
  EXPECT_EQ(p->CellAt(7, 40).glyph, U'║');
  EXPECT_EQ(p->CellAt(5, 2).DosForeground(), 14);  // the border colour
  const char32_t glyphs[] = {U'☺', U'⌂', U'é', U'π', U'░', U'█', U' '};
  for (std::size_t i = 0; i < std::size(glyphs); ++i)
    EXPECT_EQ(p->CellAt(7, 4 + static_cast<int>(i) * 2).glyph, glyphs[i]) << "glyph " << i;
  // The hardware cursor stands where the console's does (its move may come
  // a little after the cells on a loaded machine).
  EXPECT_TRUE(p->WaitUntil([&] { return p->CursorRow() == 12 && p->CursorColumn() == 1; }))
      << "cursor at row " << p->CursorRow() << ", column " << p->CursorColumn();
}

TEST_F(KeyechoTest, WithoutUtf8BoxesUseTheLineDrawingSet) {
  PtyProgram::Options o = Keyecho();
  o.lang = "C";
  Start(o);
  // Double lines become the single lines of the terminal's set.
  EXPECT_EQ(p->CellAt(5, 2).glyph, U'┌');
  EXPECT_EQ(p->CellAt(5, 20).glyph, U'─');
  EXPECT_EQ(p->CellAt(7, 8).glyph, U'e');  // e acute's stand-in
  EXPECT_TRUE(Expect("z", "7A"));
}

TEST_F(KeyechoTest, WithoutColoursHighlightsAreReverseVideo) {
  PtyProgram::Options o = Keyecho();
  o.term = "vt100";
  Start(o);
  EXPECT_TRUE(p->CellAt(1, 3).reverse);   // status row, black on cyan
  EXPECT_FALSE(p->CellAt(3, 67).reverse); // white on black
  EXPECT_TRUE(Expect("\eOP", "00 3B"));   // vt100's F1
}

TEST_F(KeyechoTest, OneCellChangeCostsFewBytes) {
  Start();
  p->Settle();
  const std::size_t before = p->Output().size();
  p->Send("c");
  ASSERT_TRUE(p->WaitUntil([&] { return p->CellAt(20, 5).glyph == U'B'; }));
  p->Settle();
  EXPECT_LT(p->Output().size() - before, 32u)
      << "sent: " << ::testing::PrintToString(p->Output().substr(before));
}

TEST_F(KeyechoTest, NormalEndRestoresTheTerminal) {
  Start();
  p->Send("q");
  EXPECT_EQ(p->WaitExit(), 0);
  EXPECT_TRUE(p->TerminalRestored());
  // The program's last words stay on the ordinary screen.
  EXPECT_NE(p->ScreenText().find("keyecho ended"), std::string::npos) << p->ScreenText();
}

TEST_F(KeyechoTest, TerminalHandedOverAndTakenBackIsRedrawn) {
  Start();
  const std::size_t before = p->Output().size();
  p->Send("s");
  ASSERT_TRUE(p->WaitUntil([&] { return !p->AltScreen(); }));
  EXPECT_EQ(p->MouseMode(), VTERM_PROP_MOUSE_NONE);
  ASSERT_TRUE(p->WaitUntil([&] { return p->AltScreen(); }));
  EXPECT_TRUE(p->WaitForText("keyecho:", 3000, 1)) << p->ScreenText();
  EXPECT_EQ(p->CellAt(5, 2).glyph, U'╔');
  EXPECT_EQ(p->MouseMode(), VTERM_PROP_MOUSE_MOVE);
  EXPECT_NE(p->Output().find("shell mode", before), std::string::npos);
  EXPECT_TRUE(Expect(xterm::F2, "00 3C"));
}

struct AbnormalEnd {
  const char* name;
  const char* key;
  int status;
};
void PrintTo(const AbnormalEnd& e, std::ostream* os) { *os << e.name; }

class AbnormalEndTest : public KeyechoTest, public ::testing::WithParamInterface<AbnormalEnd> {};

TEST_P(AbnormalEndTest, TerminalIsRestoredAnyway) {
#if defined(__SANITIZE_ADDRESS__)
  if (GetParam().status == 128 + SIGSEGV) GTEST_SKIP() << "the sanitizer takes crashes itself";
#endif
  Start();
  p->Send(GetParam().key);
  EXPECT_EQ(p->WaitExit(), GetParam().status);
  EXPECT_TRUE(p->TerminalRestored());
}

INSTANTIATE_TEST_SUITE_P(Ends, AbnormalEndTest,
                         ::testing::Values(AbnormalEnd{"ExitPastTheChain", "$", 3},
                                           AbnormalEnd{"UncaughtException", "!", 128 + SIGABRT},
                                           AbnormalEnd{"Crash", "%", 128 + SIGSEGV}),
                         [](const auto& info) { return std::string(info.param.name); });

class SignalEndTest : public KeyechoTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalEndTest, EndsThroughTheExitChainAndRestoresTheTerminal) {
  Start();
  p->Kill(GetParam());
  EXPECT_EQ(p->WaitExit(), 128 + GetParam());
  EXPECT_TRUE(p->TerminalRestored());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(KeyechoTest, IdleProgramUsesNoProcessorTime) {
  Start();
  p->Settle();
  // The processor time the scheduler counted, in nanoseconds: fine enough
  // to see a program that wakes up to poll within half a second.
  const long long before = p->CpuNanoseconds();
  ASSERT_GE(before, 0) << "no /proc/PID/schedstat";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long long used = p->CpuNanoseconds() - before;
  // 1% of a core over 0.5 s.
  EXPECT_LT(used, 5'000'000) << used << " ns";
}

TEST_F(KeyechoTest, SmallTerminalShowsANoticeAndHoldsKeysUntilLargeEnough) {
  PtyProgram::Options o = Keyecho();
  o.rows = 20;
  o.cols = 70;
  p.emplace(o);
  ASSERT_TRUE(p->WaitForText("80 columns")) << p->ScreenText();
  p->Send("x");
  p->Settle();
  EXPECT_EQ(p->ScreenText().find("#1"), std::string::npos);
  p->Resize(25, 80);
  ASSERT_TRUE(p->WaitForText("keyecho:", 5000, 1)) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("#1 78", 3000, 12)) << p->ScreenText();
  // Smaller again, then larger than needed: the page redraws at the top-left.
  p->Resize(10, 40);
  EXPECT_TRUE(p->WaitForText("terminal"));
  p->Resize(30, 100);
  EXPECT_TRUE(p->WaitForText("keyecho:", 5000, 1)) << p->ScreenText();
  EXPECT_EQ(p->CellAt(5, 2).glyph, U'╔');
  p->Send("q");
  EXPECT_EQ(p->WaitExit(), 0);
  EXPECT_TRUE(p->TerminalRestored());
}

class TermVariableTest : public KeyechoTest,
                         public ::testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(TermVariableTest, UnsetOrUnknownTermStillWorks) {
  PtyProgram::Options o = Keyecho();
  o.term = GetParam();
  Start(o);
  EXPECT_TRUE(Expect(xterm::F1, "00 3B"));
  p->Send("q");
  EXPECT_EQ(p->WaitExit(), 0) << p->ScreenText();
  EXPECT_TRUE(p->TerminalRestored());
  EXPECT_NE(p->Output().find("trying xterm-256color"), std::string::npos)
      << "no word on the fallback";
}

INSTANTIATE_TEST_SUITE_P(Term, TermVariableTest,
                         ::testing::Values(std::nullopt, std::string("no-such-terminal")));

TEST(TerminalStart, StandardInputNotATerminalIsRefusedCleanly) {
  PtyProgram::Options o = Keyecho();
  o.stdinIsTerminal = false;
  PtyProgram p(o);
  ASSERT_TRUE(p.Started());
  EXPECT_EQ(p.WaitExit(), 1);
  EXPECT_NE(p.Output().find("standard input is not a terminal"), std::string::npos)
      << p.Output();
  // Nothing was sent to the terminal but the message.
  EXPECT_EQ(p.Output().find('\e'), std::string::npos) << ::testing::PrintToString(p.Output());
}

TEST(TerminalStart, TheMakerStartsAndEndsCleanlyOnSigterm) {
  PtyProgram p(ProgramOptions(QUENDAL_BIN));
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitUntil([&] { return p.AltScreen(); }));
  p.Settle();
  p.Kill(SIGTERM);
  EXPECT_EQ(p.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(p.TerminalRestored());
}

}  // namespace
