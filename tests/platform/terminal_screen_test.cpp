// The renderer's bytes fed to a terminal emulator (libvterm): after a long
// random run of what the screens do (page turns, one-line scrolls both
// ways, deleted and inserted lines, boxes, saved and restored screens,
// recolourings, stray glyphs, cursor moves) the emulated terminal shows
// exactly the page after every frame, for terminal descriptions with and
// without back-colour erase, scroll regions, insert/delete line, colours
// and UTF-8, and on a terminal larger than the page.
#include <vterm.h>  // ahead of term.h, whose capability macros clash with its names

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/terminal_render.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "ui/screen.h"

namespace {

// A terminal description loaded for the renderer, without a terminal.
class Description {
 public:
  explicit Description(const char* name) {
    fd_ = open("/dev/null", O_WRONLY);
    int err = 0;
    ok_ = setupterm(name, fd_, &err) == OK;
  }
  ~Description() {
    if (ok_) del_curterm(cur_term);
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

class Emulator {
 public:
  Emulator(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible = val->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
  }
  ~Emulator() { vterm_free(vt_); }
  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  VTermScreenCell At(int row, int col) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  char32_t Glyph(int row, int col) const {
    const uint32_t c = At(row, col).chars[0];
    return c && c != static_cast<uint32_t>(-1) ? c : U' ';
  }
  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool cursorVisible = true;

 private:
  int rows_, cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

int IndexOf(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
}

struct TermCase {
  const char* term;
  bool utf8;
  int rows, cols;
};

class TerminalScreenTest : public PlatformTest, public ::testing::WithParamInterface<TermCase> {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    oldLocale_ = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  void TearDown() override {
    std::setlocale(LC_CTYPE, oldLocale_.c_str());
    PlatformTest::TearDown();
  }

  // What the emulator shows for a byte drawn through the terminal's
  // line-drawing set: learnt from the emulator itself.
  char32_t LineDrawingGlyph(char acs) {
    Emulator e(1, 4);
    e.Feed(TerminalCapability("smacs") + acs + TerminalCapability("rmacs"));
    return e.Glyph(1, 1);
  }

  char32_t ExpectedGlyph(uint8_t ch, bool utf8) {
    if (utf8) {
      const char32_t cp = Cp437ToUnicode(ch);
      return wcwidth(static_cast<wchar_t>(cp)) == 1 ? cp : char32_t(NarrowGlyphOf(ch).ascii);
    }
    const NarrowGlyph g = NarrowGlyphOf(ch);
    if (g.acs && (NCURSES_ACS(g.acs) & A_ALTCHARSET)) return LineDrawingGlyph(g.acs);
    return char32_t(static_cast<unsigned char>(g.ascii));
  }

  // Every page cell as the terminal shows it; the message names the first
  // cell out of step.
  ::testing::AssertionResult SameAsPage(const Emulator& e, const PageRenderer& r, bool utf8,
                                        int rows, int cols, bool skipCorner) {
    for (int row = 1; row <= rows; ++row)
      for (int col = 1; col <= cols; ++col) {
        const VTermScreenCell cell = e.At(row, col);
        const char32_t glyph = e.Glyph(row, col);
        const bool onPage = row <= kScreenRows && col <= kScreenCols;
        if (!onPage) {
          // Beyond the page: blank in the colour the screen was cleared with.
          const CellLook clear = LookOf(0x07, r.Mode());
          if (glyph != U' ' || (r.Mode() != ColourMode::None && IndexOf(cell.bg) != clear.bg))
            return ::testing::AssertionFailure() << "off-page cell " << row << "," << col << " not blank";
          continue;
        }
        if (skipCorner && row == kScreenRows && col == kScreenCols) continue;
        const uint8_t ch = GetCellChar(row, col), attr = GetCellAttribute(row, col);
        const CellLook want = LookOf(attr, r.Mode());
        const char32_t wantGlyph = ExpectedGlyph(ch, utf8);
        const bool blank = wantGlyph == U' ';
        bool same = glyph == wantGlyph && bool(cell.attrs.reverse) == want.reverse;
        if (r.Mode() != ColourMode::None) same = same && IndexOf(cell.bg) == want.bg;
        if (!blank) {
          same = same && bool(cell.attrs.bold) == want.bold && bool(cell.attrs.blink) == want.blink;
          if (r.Mode() != ColourMode::None) same = same && IndexOf(cell.fg) == want.fg;
        }
        if (!same)
          return ::testing::AssertionFailure()
                 << "cell " << row << "," << col << ": page has byte " << int(ch) << " attr "
                 << std::hex << int(attr) << std::dec << ", terminal shows U+" << std::hex
                 << uint32_t(glyph) << " fg " << std::dec << IndexOf(cell.fg) << " bg "
                 << IndexOf(cell.bg) << " bold " << int(cell.attrs.bold) << " blink "
                 << int(cell.attrs.blink) << " reverse " << int(cell.attrs.reverse);
      }
    const VTermPos pos = e.Cursor();
    if (pos.row + 1 != CursorScreenRow() || pos.col + 1 != CursorScreenColumn())
      return ::testing::AssertionFailure() << "cursor at " << pos.row + 1 << "," << pos.col + 1
                                           << ", console at " << CursorScreenRow() << ","
                                           << CursorScreenColumn();
    // (Descriptions without civis cannot hide the cursor at all.)
    if (!TerminalCapability("civis").empty() && e.cursorVisible != HardwareCursorVisible())
      return ::testing::AssertionFailure() << "cursor visibility out of step";
    return ::testing::AssertionSuccess();
  }

  std::string oldLocale_;
};

// The screens' own kinds of change, chosen at random.
class Churn {
 public:
  explicit Churn(uint32_t seed) : rng_(seed) {}

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  uint8_t Attribute() {
    static constexpr uint8_t kVocabulary[] = {0x0F, 0x1F, 0x5F, 0x30, 0x2F, 0x70, 0x71,
                                              0x3E, 0x09, 0x6F, 0x07, 0x8F, 0x4C};
    if (Pick(0, 4) == 0) return static_cast<uint8_t>(Pick(0, 255));
    return kVocabulary[Pick(0, int(std::size(kVocabulary)) - 1)];
  }

  uint8_t Char() {
    switch (Pick(0, 9)) {
      case 0: return static_cast<uint8_t>(Pick(0, 255));
      case 1: return static_cast<uint8_t>(Pick(0xB0, 0xDF));  // lines and blocks
      case 2: return 0;
      case 3: return ' ';
      default: return static_cast<uint8_t>(Pick('a', 'z'));
    }
  }

  // A line of a document: the lead cell, then text of some length, in
  // text colour with a link or two painted on it.
  void Line(int row) {
    const uint8_t text = text_;
    const int length = Pick(0, 5) == 0 ? 0 : Pick(1, 80);
    SetCell(row, 1, 0, text);
    for (int c = 2; c <= length; ++c) SetCell(row, c, Pick(0, 6) ? Char() : ' ', text);
    if (Pick(0, 3) == 0) {
      const int from = Pick(2, 70);
      const uint8_t link = Pick(0, 1) ? 0x30 : 0x2F;
      for (int c = from; c < from + Pick(1, 10) && c <= kScreenCols; ++c) SetCellAttribute(row, c, link);
    }
  }

  void Step() {
    switch (Pick(0, 12)) {
      case 0: {  // a page turn
        text_ = Pick(0, 2) == 0 ? 0x1F : 0x0F;
        SetCurrentAttribute(text_);
        Window(1, 3, 80, 25);
        ClrScr();
        Window(1, 1, 80, 25);
        for (int r = 3; r <= 24; ++r)
          if (Pick(0, 9)) Line(r);
        for (int c = 1; c <= kScreenCols; ++c) {
          SetCell(1, c, static_cast<uint8_t>(c < 60 ? 'A' + c % 26 : ' '), 0x30);
          SetCell(25, c, static_cast<uint8_t>(c < 70 ? 'a' + c % 26 : ' '), 0x30);
        }
        break;
      }
      case 1:
      case 2: {  // Down at the page's bottom: rows 3-24 up, the new row 24
        const int by = Pick(0, 5) ? 1 : Pick(2, 4);
        for (int k = 0; k < by; ++k) {
          ScrollWindowUp(3, 24, text_);
          Line(24);
        }
        break;
      }
      case 3:
      case 4: {  // Up at the page's top: rows 3-23 down, the new row 3
        Window(1, 1, 80, 24);
        GotoXY(1, 3);
        InsLine();
        Window(1, 1, 80, 25);
        Line(3);
        break;
      }
      case 5: {  // a line deleted or inserted in a full-width window
        const int top = Pick(1, 20), bottom = Pick(top + 1, 25);
        Window(1, top, 80, bottom);
        GotoXY(1, Pick(1, bottom - top + 1));
        if (Pick(0, 1)) DelLine(); else InsLine();
        Window(1, 1, 80, 25);
        break;
      }
      case 6: {  // lines written past a window's bottom scroll it
        const int top = Pick(1, 22), bottom = Pick(top + 1, 25);
        const bool wide = Pick(0, 2) != 0;
        const int left = wide ? 1 : Pick(1, 40), right = wide ? 80 : Pick(left + 1, 80);
        Window(left, top, right, bottom);
        SetCurrentAttribute(Attribute());
        GotoXY(1, bottom - top + 1);
        for (int k = Pick(1, 3); k > 0; --k) WriteLn(std::string(size_t(Pick(0, 20)), char(Pick('A', 'Z'))));
        Window(1, 1, 80, 25);
        break;
      }
      case 7: {  // a box, cleared inside, sometimes put back at once
        if (Pick(0, 1)) SaveScreen();
        const int left = Pick(1, 60), top = Pick(1, 18);
        const int right = Pick(left + 2, 80), bottom = Pick(top + 2, 25);
        DrawBox(static_cast<uint8_t>(Pick(9, 15)), static_cast<uint8_t>(Pick(0, 7)),
                static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(right),
                static_cast<uint8_t>(bottom));
        Window(left + 1, top + 1, right - 1, bottom - 1);
        TextBackground(7);
        ClrScr();
        Window(1, 1, 80, 25);
        break;
      }
      case 8:
        RestoreScreen();
        break;
      case 9: {  // a recolouring: a link selected, marked text
        const int row = Pick(1, 25), from = Pick(1, 80);
        const uint8_t attr = Attribute();
        for (int c = from; c <= std::min(80, from + Pick(0, 30)); ++c) SetCellAttribute(row, c, attr);
        break;
      }
      case 10:  // stray cells
        for (int k = Pick(1, 6); k > 0; --k) SetCell(Pick(1, 25), Pick(1, 80), Char(), Attribute());
        break;
      case 11:
        SetHardwareCursorVisible(Pick(0, 3) != 0);
        break;
      default:
        break;
    }
    GotoXY(Pick(1, 80), Pick(1, 25));
  }

 private:
  std::mt19937 rng_;
  uint8_t text_ = 0x0F;
};

class TerminalScreenPlainTest : public PlatformTest {};

TEST_P(TerminalScreenTest, NeverACellOutOfStep) {
  const TermCase tc = GetParam();
  Description d(tc.term);
  ASSERT_TRUE(d.ok()) << "no terminal description " << tc.term;
  PageRenderer r;
  std::string bytes;
  r.FixSize(tc.rows, tc.cols);
  r.CaptureOutput(&bytes);
  ASSERT_TRUE(r.Start(tc.utf8));
  const bool skipCorner = tigetflag("am") > 0 && tigetflag("xenl") <= 0 && tc.rows == kScreenRows &&
                          tc.cols == kScreenCols;
  Emulator e(tc.rows, tc.cols);
  Churn churn(20261212u + static_cast<uint32_t>(tc.rows * tc.cols) + tc.term[0]);
  for (int frame = 1; frame <= 1500; ++frame) {
    for (int k = churn.Pick(1, 4); k > 0; --k) churn.Step();
    if (churn.Pick(0, 200) == 0) r.Invalidate();  // a resize or a return from a child
    r.Present();
    e.Feed(bytes);
    bytes.clear();
    ASSERT_TRUE(SameAsPage(e, r, tc.utf8, tc.rows, tc.cols, skipCorner)) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalScreenTest,
    ::testing::Values(TermCase{"xterm-256color", true, 25, 80},   // bce, scroll region
                      TermCase{"tmux-256color", true, 25, 80},    // no back-colour erase
                      TermCase{"ansi", true, 25, 80},             // insert/delete line; wraps at once
                      TermCase{"vt100", true, 25, 80},            // no colours
                      TermCase{"xterm", true, 25, 80},            // eight colours, bright as bold
                      TermCase{"xterm-256color", false, 25, 80},  // line drawing set
                      TermCase{"xterm-256color", true, 30, 100}),  // larger than the page
    [](const ::testing::TestParamInfo<TermCase>& info) {
      std::string name = info.param.term;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      name += info.param.utf8 ? "_utf8" : "_narrow";
      return name + "_" + std::to_string(info.param.rows) + "x" + std::to_string(info.param.cols);
    });

// A one-line scroll of a full page goes out as a scroll and the one new
// row, not as the page drawn again: by a scroll region where there is one
// (left set for the next scroll, and given back whole by the restore),
// else by a line deleted and one inserted.
TEST_F(TerminalScreenPlainTest, ScrollsOfThePageGoOutAsScrolls) {
  struct Case {
    const char* term;
    std::vector<std::string> sequences;  // sent for Down, then for Up
    std::string reset;                   // in the restore's bytes afterwards
  } cases[] = {
      {"xterm-256color", {"\e[3;24r", "\e[24;1H\n", "\e[3;1H\eM"}, "\e[1;25r"},
      {"ansi", {"\e[M", "\e[L"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Description d(c.term);
    ASSERT_TRUE(d.ok());
    PageRenderer r;
    std::string bytes;
    r.FixSize(25, 80);
    r.CaptureOutput(&bytes);
    ASSERT_TRUE(r.Start(true));
    Churn churn(7);
    for (int row = 3; row <= 24; ++row) churn.Line(row);
    r.Present();
    bytes.clear();
    ScrollWindowUp(3, 24, 0x0F);
    churn.Line(24);
    r.Present();
    const std::string down = bytes;
    bytes.clear();
    Window(1, 1, 80, 24);
    GotoXY(1, 3);
    InsLine();
    Window(1, 1, 80, 25);
    churn.Line(3);
    r.Present();
    const std::string up = bytes;
    for (const std::string& s : c.sequences)
      EXPECT_NE((down + up).find(s), std::string::npos) << "no " << s.substr(1);
    if (!c.reset.empty()) {
      EXPECT_EQ(r.ResetBytes().find(c.reset), 0u);
    }
    // The new row (at most 80 cells with a link) and the scroll itself.
    EXPECT_LT(down.size(), 150u);
    EXPECT_LT(up.size(), 150u);
  }
}

}  // namespace
