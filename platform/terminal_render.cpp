// Page to terminal: only the cells that changed since the last Present are
// sent, each with the least that makes it right (the video state and the
// cursor position the terminal is in are kept). The page sits at the
// top-left; a terminal too small for it shows a notice instead until it is
// made large enough.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/terminal_render.h"

#include <curses.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/video.h"

namespace {

// The adapter's colour order (black, blue, green, cyan, red, magenta,
// brown, light grey) in the terminal's numbers.
constexpr short kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ASCII stand-ins for the bytes outside 20h-7Eh, for a terminal without
// UTF-8 (the alternate character set covers the lines and blocks).
constexpr char kStandIn[] =
    " ***************><|!PS_|^v><L-^v"  // 00h-1Fh
    "                                "  // 20h-3Fh (ASCII, not used)
    "                                "  // 40h-5Fh
    "                               ^"  // 60h-7Fh: 7Fh the house
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80h-9Fh
    "aiounNao?--//!<>###|++++++|+++++"  // A0h-BFh
    "++++-++++++++=+++++++++++++#####"  // C0h-DFh
    "aBGpSsutFTOd8fen=+><()/~o..vn2# "; // E0h-FFh

static_assert(sizeof(kStandIn) == 256 + 1, "one stand-in per byte");

struct AcsEntry {
  uint8_t byte;
  char acs;
};

// Single and double lines alike become the single lines of the set.
constexpr AcsEntry kAcs[] = {
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'},
    {0xD6, 'l'}, {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'}, {0xC0, 'm'}, {0xC8, 'm'},
    {0xD4, 'm'}, {0xD3, 'm'}, {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'}, {0xC3, 't'},
    {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'},
    {0xD0, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'}, {0xDB, '0'}, {0xDC, '0'},
    {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'}, {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'h'}, {0xF8, 'f'},
    {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'}, {0x07, '~'}, {0xF9, '~'},
    {0xFA, '~'}, {0xFE, '~'}, {0x04, '`'}, {0x1A, '+'}, {0x10, '+'}, {0x1B, ','}, {0x11, ','},
    {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'},
};

// Green, cyan, brown and light grey backgrounds are the highlights of the
// colour scheme; without colours they are shown in reverse video.
bool LightBackground(int bg) { return bg == 2 || bg == 3 || bg == 6 || bg == 7; }

const char* const kNotice =
    "This program needs a terminal of at least 80 columns and 25 rows. "
    "Make the window larger to go on.";

}  // namespace

CellLook LookOf(uint8_t attribute, ColourMode mode) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  CellLook look;
  look.blink = (attribute & 0x80) != 0;
  if (mode == ColourMode::None) {
    look.reverse = LightBackground(bg);
    look.bold = fg >= 8;
    return look;
  }
  look.bg = kTerminalColour[bg];
  look.fg = kTerminalColour[fg & 7];
  if (fg >= 8) {
    if (mode == ColourMode::Sixteen)
      look.fg = static_cast<short>(look.fg + 8);
    else
      look.bold = true;
  }
  return look;
}

NarrowGlyph NarrowGlyphOf(uint8_t byte) {
  NarrowGlyph g;
  if (byte >= 0x20 && byte < 0x7F) {
    g.ascii = static_cast<char>(byte);
    return g;
  }
  g.ascii = kStandIn[byte];
  for (const AcsEntry& e : kAcs) {
    if (e.byte == byte) {
      g.acs = e.acs;
      break;
    }
  }
  return g;
}

std::string PageTextForShell(bool utf8) {
  int last = 0;
  const int cursorRow = CursorScreenRow();
  for (int r = 1; r <= kScreenRows && r <= cursorRow; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const uint8_t ch = GetCellChar(r, c);
      if (ch != ' ' && ch != 0 && ch != 0xFF) {
        last = r;
        break;
      }
    }
  }
  std::string out;
  for (int r = 1; r <= last; ++r) {
    std::string line;
    for (int c = 1; c <= kScreenCols; ++c) {
      const uint8_t ch = GetCellChar(r, c);
      line += utf8 ? Cp437ToUtf8(ch) : std::string(1, NarrowGlyphOf(ch).ascii);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

namespace {
// Delays ("$<5>") are for terminals long gone; an emulator needs none.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* end = std::strchr(s, '>');
      if (end) {
        s = end;
        continue;
      }
    }
    out += *s;
  }
  return out;
}


std::string Param(const std::string& cap, int a) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a);
  return s ? s : std::string();
}

std::string Param(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? s : std::string();
}
}  // namespace

std::string TerminalCapability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(s);
}

bool PageRenderer::Start(bool utf8) {
  utf8_ = utf8;
  caps_.cup = TerminalCapability("cup");
  caps_.setaf = TerminalCapability("setaf");
  caps_.setab = TerminalCapability("setab");
  caps_.sgr0 = TerminalCapability("sgr0");
  caps_.bold = TerminalCapability("bold");
  caps_.blink = TerminalCapability("blink");
  caps_.rev = TerminalCapability("rev");
  caps_.civis = TerminalCapability("civis");
  caps_.cnorm = TerminalCapability("cnorm");
  caps_.smacs = TerminalCapability("smacs");
  caps_.rmacs = TerminalCapability("rmacs");
  caps_.clear = TerminalCapability("clear");
  caps_.am = tigetflag("am") > 0;
  caps_.xenl = tigetflag("xenl") > 0;
  if (caps_.cup.empty()) return false;
  const int colours = tigetnum("colors");
  mode_ = ColourMode::None;
  if (!caps_.setaf.empty() && !caps_.setab.empty()) {
    if (colours >= 16)
      mode_ = ColourMode::Sixteen;
    else if (colours >= 8)
      mode_ = ColourMode::Eight;
  }
  // A glyph the terminal would show two cells wide (or not at all) would
  // shift the rest of its row: such bytes send their stand-in.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const auto wc = static_cast<wchar_t>(Cp437ToUnicode(byte));
    utf8Glyph_[b] = wcwidth(wc) == 1 ? Cp437ToUtf8(byte) : std::string(1, NarrowGlyphOf(byte).ascii);
  }
  Invalidate();
  return true;
}

bool PageRenderer::TooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }

void PageRenderer::Invalidate() {
  valid_ = false;
  lookKnown_ = false;
  acsOn_ = false;
  curRow_ = curCol_ = -1;
  cursorShown_ = -1;
}

std::string PageRenderer::ResetBytes() const {
  std::string s;
  if (acsOn_) s += caps_.rmacs;
  s += caps_.sgr0 + caps_.cnorm;
  return s;
}

void PageRenderer::Flush() {
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = write(STDOUT_FILENO, out_.data() + done, out_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // the terminal is gone; nothing to be done about it
    }
    done += static_cast<std::size_t>(n);
  }
  out_.clear();
}

void PageRenderer::MoveTo(int row, int col) {
  if (row == curRow_ && col == curCol_) return;
  out_ += Param(caps_.cup, row - 1, col - 1);
  curRow_ = row;
  curCol_ = col;
}

void PageRenderer::SetLook(const CellLook& want) {
  if (lookKnown_ && want == look_) return;
  const bool reset = !lookKnown_ || (look_.bold && !want.bold) || (look_.blink && !want.blink) ||
                     (look_.reverse && !want.reverse);
  bool coloursKnown = lookKnown_;
  CellLook now = look_;
  if (reset) {
    if (acsOn_) out_ += caps_.rmacs;
    acsOn_ = false;
    out_ += caps_.sgr0;
    now = CellLook{};
    coloursKnown = false;
  }
  if (want.bold && !now.bold) out_ += caps_.bold;
  if (want.blink && !now.blink) out_ += caps_.blink;
  if (want.reverse && !now.reverse) out_ += caps_.rev;
  if (mode_ != ColourMode::None) {
    if (!coloursKnown || want.fg != now.fg) out_ += Param(caps_.setaf, want.fg);
    if (!coloursKnown || want.bg != now.bg) out_ += Param(caps_.setab, want.bg);
  }
  look_ = want;
  lookKnown_ = true;
}

void PageRenderer::PutGlyph(uint8_t ch) {
  if (utf8_) {
    out_ += utf8Glyph_[ch];
    return;
  }
  const NarrowGlyph g = NarrowGlyphOf(ch);
  const chtype acs = g.acs ? NCURSES_ACS(g.acs) : 0;
  const bool alternate = (acs & A_ALTCHARSET) && !caps_.smacs.empty();
  if (alternate != acsOn_) {
    out_ += alternate ? caps_.smacs : caps_.rmacs;
    acsOn_ = alternate;
  }
  out_ += alternate ? static_cast<char>(acs & A_CHARTEXT) : g.ascii;
}

void PageRenderer::DrawNotice() {
  SetLook(LookOf(0x07, mode_));
  if (acsOn_) out_ += caps_.rmacs;
  acsOn_ = false;
  out_ += caps_.clear;
  curRow_ = curCol_ = -1;
  // Word-wrapped to whatever width there is.
  const std::string text = kNotice;
  int row = 1, col = 1;
  for (std::size_t i = 0; i < text.size() && row <= LINES;) {
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    const int len = static_cast<int>(end - i);
    if (col > 1 && col + len - 1 > COLS) {
      ++row;
      col = 1;
      if (row > LINES) break;
    }
    MoveTo(row, col);
    out_ += text.substr(i, static_cast<std::size_t>(std::min(len, COLS - col + 1)));
    col += len + 1;
    curRow_ = -1;
    i = end + 1;
  }
  if (cursorShown_ != 0 && !caps_.civis.empty()) {
    out_ += caps_.civis;
    cursorShown_ = 0;
  }
  Flush();
}

void PageRenderer::Present() {
  if (TooSmall()) {
    if (!noticeShown_) {
      DrawNotice();
      noticeShown_ = true;
    }
    valid_ = false;
    return;
  }
  if (!valid_) {
    // Everything, including what lies beyond the page on a larger terminal.
    noticeShown_ = false;
    lookKnown_ = false;
    SetLook(LookOf(0x07, mode_));
    out_ += caps_.clear;
    curRow_ = curCol_ = -1;
  }
  // Writing the last cell of the screen scrolls a terminal that wraps at
  // once; that one cell is left alone there.
  const bool skipCorner = caps_.am && !caps_.xenl && LINES == kScreenRows && COLS == kScreenCols;
  const uint8_t* page = Video().bytes;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const int i = (r - 1) * kScreenCols + (c - 1);
      const uint8_t ch = page[i * 2], attr = page[i * 2 + 1];
      const auto cell = static_cast<uint16_t>(ch | (attr << 8));
      if (valid_ && shadow_[i] == cell) continue;
      shadow_[i] = cell;
      if (skipCorner && r == kScreenRows && c == kScreenCols) continue;
      MoveTo(r, c);
      SetLook(LookOf(attr, mode_));
      PutGlyph(ch);
      // At the right edge the terminal's cursor waits to wrap: unknown.
      curCol_ = c == COLS ? -1 : c + 1;
      if (curCol_ < 0) curRow_ = -1;
    }
  }
  valid_ = true;
  int row = CursorScreenRow(), col = CursorScreenColumn();
  row = row < 1 ? 1 : (row > kScreenRows ? kScreenRows : row);
  col = col < 1 ? 1 : (col > kScreenCols ? kScreenCols : col);
  MoveTo(row, col);
  const int want = HardwareCursorVisible() ? 1 : 0;
  if (want != cursorShown_) {
    out_ += want ? caps_.cnorm : caps_.civis;
    cursorShown_ = want;
  }
  if (!out_.empty()) Flush();
}
