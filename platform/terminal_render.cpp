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
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <vector>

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

// The page's states without colour: each a different mix of reverse,
// bold and underline (by attribute, blink aside; the text and landing
// colours, whose background varies, follow in LookOf).
struct MonoLook {
  uint8_t attribute;
  bool reverse, bold, underline;
};
constexpr MonoLook kMonoLooks[] = {
    {0x30, true, false, false},  // a link (and the status rows)
    {0x2F, true, false, true},   // a program button
    {0x70, true, true, false},   // the selected link (and the boxes' inside)
    {0x71, true, true, true},    // the selected program button
    {0x3E, false, true, true},   // marked cells, a pending link's words
};

// The notice shown instead of the page, longest first: the first one that
// fits the terminal whole is used.
constexpr const char* kNotices[] = {
    "This program needs a terminal of at least 80 columns and 25 rows. "
    "Make the window larger to go on.",
    "Needs 80 x 25: make the window larger.",
    "Too small: needs 80 x 25",
    "Needs 80x25",
    "80x25",
};

}  // namespace

CellLook LookOf(uint8_t attribute, ColourMode mode) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  CellLook look;
  look.blink = (attribute & 0x80) != 0;
  if (mode == ColourMode::None) {
    for (const MonoLook& m : kMonoLooks) {
      if (m.attribute != (attribute & 0x7F)) continue;
      look.reverse = m.reverse;
      look.bold = m.bold;
      look.underline = m.underline;
      return look;
    }
    look.reverse = LightBackground(bg);
    if (!look.reverse && fg == 15) return look;  // text, on any background
    look.underline = !look.reverse && fg == 9;   // the landing text
    look.bold = !look.underline && fg >= 8;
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

ColourMode ChooseColourMode(int colours, const char* noColor) {
  if (noColor && *noColor) return ColourMode::None;
  if (colours >= 16) return ColourMode::Sixteen;
  if (colours >= 8) return ColourMode::Eight;
  return ColourMode::None;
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

// A terminal cell that nothing is known of; no page cell has this value.
constexpr uint32_t kUnknownCell = 0xFFFFFFFFu;

// The page cell as it looks: byte 0 shows as a blank, and a blank shows
// only its background (its foreground and blink cannot be seen), so cells
// that look the same have the same value.
uint32_t ShownCell(uint8_t ch, uint8_t attr) {
  if (ch == 0 || ch == ' ') return ' ' | static_cast<uint32_t>(attr & 0x70) << 8;
  return ch | static_cast<uint32_t>(attr) << 8;
}

// Marks a blank that shows an underline (only without colours).
constexpr uint32_t kUnderlinedBlank = 1u << 24;

bool BlankCell(uint32_t shown) { return (shown & 0xFF) == ' '; }
uint8_t AttrOf(uint32_t shown) { return static_cast<uint8_t>(shown >> 8); }

// Whether a cell in look a may be written in look b: the same look, or a
// blank whose background and reverse video agree.
bool LooksAlike(const CellLook& a, const CellLook& b, bool blank) {
  if (!blank) return a == b;
  return a.bg == b.bg && a.reverse == b.reverse && a.underline == b.underline;
}

// Several steps of a one-line capability, or its counted form.
std::string Repeated(const std::string& one, const std::string& counted, int n) {
  std::string many;
  if (!one.empty())
    for (int i = 0; i < n; ++i) many += one;
  const std::string param = Param(counted, n);
  if (many.empty() || (!param.empty() && param.size() < many.size())) return param;
  return many;
}
}  // namespace

std::string TerminalCapability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(s);
}

std::vector<NoticeLine> NoticeLayout(int rows, int cols) {
  std::vector<NoticeLine> lines;
  if (rows < 1 || cols < 1) return lines;
  for (const char* notice : kNotices) {
    // Word-wrapped; a word wider than the terminal, a line below its last
    // row, or a letter in its bottom-right cell (where writing scrolls a
    // terminal that wraps at once) and the next, shorter notice is tried.
    lines.clear();
    const std::string text = notice;
    bool fits = true;
    std::size_t i = 0;
    while (fits && i < text.size()) {
      std::string line;
      while (i < text.size()) {
        std::size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(i, end - i);
        const std::size_t width = line.empty() ? word.size() : line.size() + 1 + word.size();
        if (width > static_cast<std::size_t>(cols)) break;
        line = line.empty() ? word : line + " " + word;
        i = end + 1;
      }
      const int row = static_cast<int>(lines.size()) + 1;
      fits = !line.empty() && row <= rows &&
             !(row == rows && static_cast<int>(line.size()) >= cols);
      if (fits) lines.push_back({row, 1, line});
    }
    if (fits) return lines;
  }
  // Not even the shortest: as much of it as the terminal holds, off the
  // bottom-right cell.
  lines.clear();
  std::string shortest = kNotices[std::size(kNotices) - 1];
  const int room = rows > 1 ? cols : cols - 1;
  if (room > 0) lines.push_back({1, 1, shortest.substr(0, static_cast<std::size_t>(room))});
  return lines;
}

// A blank shows its underline too.
uint32_t PageRenderer::Shown(uint8_t ch, uint8_t attr) const {
  const uint32_t shown = ShownCell(ch, attr);
  if (mode_ == ColourMode::None && BlankCell(shown) && LookOf(attr, mode_).underline)
    return shown | kUnderlinedBlank;
  return shown;
}

bool PageRenderer::Start(bool utf8) {
  utf8_ = utf8;
  Caps& c = caps_;
  const std::pair<std::string*, const char*> strings[] = {
      {&c.cup, "cup"},     {&c.setaf, "setaf"}, {&c.setab, "setab"}, {&c.sgr0, "sgr0"},
      {&c.bold, "bold"},   {&c.blink, "blink"}, {&c.rev, "rev"},     {&c.civis, "civis"},
      {&c.smul, "smul"},
      {&c.cnorm, "cnorm"}, {&c.smacs, "smacs"}, {&c.rmacs, "rmacs"}, {&c.clear, "clear"},
      {&c.el, "el"},       {&c.cuf, "cuf"},     {&c.cuf1, "cuf1"},   {&c.csr, "csr"},
      {&c.ind, "ind"},     {&c.indn, "indn"},   {&c.ri, "ri"},       {&c.rin, "rin"},
      {&c.il, "il"},       {&c.il1, "il1"},     {&c.dl, "dl"},       {&c.dl1, "dl1"},
  };
  for (const auto& [field, name] : strings) *field = TerminalCapability(name);
  c.am = tigetflag("am") > 0;
  c.xenl = tigetflag("xenl") > 0;
  c.bce = tigetflag("bce") > 0;
  if (c.cup.empty()) return false;
  const int colours = c.setaf.empty() || c.setab.empty() ? 0 : tigetnum("colors");
  mode_ = ChooseColourMode(colours, std::getenv("NO_COLOR"));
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

void PageRenderer::FixSize(int rows, int cols) {
  fixedRows_ = rows;
  fixedCols_ = cols;
}

int PageRenderer::Rows() const { return fixedRows_ ? fixedRows_ : LINES; }
int PageRenderer::Cols() const { return fixedCols_ ? fixedCols_ : COLS; }

bool PageRenderer::TooSmall() const { return Rows() < kScreenRows || Cols() < kScreenCols; }

void PageRenderer::Invalidate() {
  valid_ = false;
  noticeShown_ = false;  // a new size needs the notice laid out for it
  regionTop_ = regionBottom_ = 0;
  lookKnown_ = false;
  acsOn_ = false;
  curRow_ = curCol_ = -1;
  cursorShown_ = -1;
}

std::string PageRenderer::FullRegionBytes() const { return Param(caps_.csr, 0, Rows() - 1); }

std::string PageRenderer::ResetBytes() const {
  std::string s;
  if (!RegionIsScreen()) s += FullRegionBytes();
  if (acsOn_) s += caps_.rmacs;
  s += caps_.sgr0 + caps_.cnorm;
  return s;
}

void PageRenderer::Flush() {
  if (capture_) {
    *capture_ += out_;
    out_.clear();
    return;
  }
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

bool PageRenderer::Alternate(uint8_t ch) const {
  if (utf8_) return false;
  const NarrowGlyph g = NarrowGlyphOf(ch);
  const chtype acs = g.acs ? NCURSES_ACS(g.acs) : 0;
  return (acs & A_ALTCHARSET) && !caps_.smacs.empty();
}

std::string PageRenderer::GlyphBytes(uint8_t ch) const {
  if (utf8_) return utf8Glyph_[ch];
  if (Alternate(ch)) return std::string(1, static_cast<char>(NCURSES_ACS(NarrowGlyphOf(ch).acs) & A_CHARTEXT));
  return std::string(1, NarrowGlyphOf(ch).ascii);
}

// A cell the terminal already shows right, in the video state the terminal
// is in now: writing its glyph again moves the cursor over it unchanged.
bool PageRenderer::WritesThrough(int row, int col) const {
  const int i = (row - 1) * kScreenCols + (col - 1);
  const uint8_t* cell = Video().bytes + i * 2;
  const uint32_t shown = Shown(cell[0], cell[1]);
  if (!lookKnown_ || shadow_[i] != shown) return false;
  if (Alternate(cell[0]) != acsOn_) return false;
  return LooksAlike(LookOf(cell[1], mode_), look_, BlankCell(shown));
}

// The bytes that move the cursor from column from to column to (to > from)
// of a row: the cells between written through, or a cursor-forward.
bool PageRenderer::Forward(int row, int from, int to, std::string& how) const {
  if (to == from) return true;
  // Written through only while that is short; a cursor-forward is at most
  // a few bytes.
  constexpr std::size_t kLongest = 8;
  std::string through;
  bool canThrough = to - from <= static_cast<int>(kLongest);
  for (int c = from; canThrough && c < to; ++c) {
    canThrough = WritesThrough(row, c);
    if (canThrough) through += GlyphBytes(Video().bytes[((row - 1) * kScreenCols + (c - 1)) * 2]);
  }
  if (!canThrough) through.clear();
  std::string jump = to - from == 1 && !caps_.cuf1.empty() ? caps_.cuf1 : Param(caps_.cuf, to - from);
  if (canThrough && (jump.empty() || through.size() <= jump.size())) {
    how += through;
    return true;
  }
  if (jump.empty()) return false;
  how += jump;
  return true;
}

void PageRenderer::MoveTo(int row, int col) {
  if (row == curRow_ && col == curCol_) return;
  std::string best = Param(caps_.cup, row - 1, col - 1);
  // Each way starts from what it sends first and adds the way forward.
  auto consider = [&](const char* start, int from) {
    std::string how(start);
    if (Forward(row, from, col, how) && how.size() < best.size()) best = std::move(how);
  };
  if (curRow_ == row && curCol_ >= 1) {
    if (col > curCol_) consider("", curCol_);
    consider("\r", 1);
  }
  // Down a row: CR LF, away from the bottoms of the screen and of the
  // scroll region, where it would scroll.
  if (curRow_ >= 1 && row == curRow_ + 1 && curRow_ < Rows() && regionBottom_ > 0 &&
      curRow_ != regionBottom_)
    consider("\r\n", 1);
  out_ += best;
  curRow_ = row;
  curCol_ = col;
}

void PageRenderer::SetLook(const CellLook& want) {
  if (lookKnown_ && want == look_) return;
  const bool reset = !lookKnown_ || (look_.bold && !want.bold) || (look_.blink && !want.blink) ||
                     (look_.reverse && !want.reverse) || (look_.underline && !want.underline);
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
  if (want.underline && !now.underline) out_ += caps_.smul;
  if (mode_ != ColourMode::None) {
    if (!coloursKnown || want.fg != now.fg) out_ += Param(caps_.setaf, want.fg);
    if (!coloursKnown || want.bg != now.bg) out_ += Param(caps_.setab, want.bg);
  }
  look_ = want;
  lookKnown_ = true;
}

// For blanks only the background shows: the look in force serves when its
// background and reverse video agree.
void PageRenderer::SetBlankLook(const CellLook& want) {
  if (lookKnown_ && LooksAlike(want, look_, true)) return;
  SetLook(want);
}

// Whether erasing (clear, clear to end of line) in this look leaves blanks
// that look like the page's blanks in it: the terminal erases in the
// current background only when it has back-colour erase, never in
// reverse video, and beyond the page's 80 columns, where the erase also
// reaches, the background must be the one the screen was cleared with.
bool PageRenderer::Erases(const CellLook& look) const {
  if (look.reverse || look.underline) return false;
  if (mode_ != ColourMode::None && !caps_.bce) return false;
  return Cols() == kScreenCols || look.bg == LookOf(0x07, mode_).bg;
}

void PageRenderer::PutGlyph(uint8_t ch) {
  const bool alternate = Alternate(ch);
  if (!utf8_ && alternate != acsOn_) {
    out_ += alternate ? caps_.smacs : caps_.rmacs;
    acsOn_ = alternate;
  }
  out_ += GlyphBytes(ch);
}

void PageRenderer::DrawNotice() {
  SetLook(LookOf(0x07, mode_));
  if (acsOn_) out_ += caps_.rmacs;
  acsOn_ = false;
  out_ += caps_.clear;
  curRow_ = curCol_ = -1;
  for (const NoticeLine& line : NoticeLayout(Rows(), Cols())) {
    out_ += Param(caps_.cup, line.row - 1, line.col - 1);
    out_ += line.text;
  }
  if (cursorShown_ != 0 && !caps_.civis.empty()) {
    out_ += caps_.civis;
    cursorShown_ = 0;
  }
  Flush();
}

// Moves rows top..bottom of the terminal by `by` rows (> 0 up), the rows freed
// unknown afterwards. False when the terminal has no way to do it.
bool PageRenderer::ScrollRows(int top, int bottom, int by) {
  const int n = std::abs(by);
  const bool up = by > 0;
  const bool region = !caps_.csr.empty() && (up ? !(caps_.ind.empty() && caps_.indn.empty())
                                                 : !(caps_.ri.empty() && caps_.rin.empty()));
  const bool insertDelete = !(caps_.il.empty() && caps_.il1.empty()) &&
                            !(caps_.dl.empty() && caps_.dl1.empty());
  if (!region && !insertDelete) return false;
  // The rows brought in are erased in the current background, across the
  // whole width of the terminal.
  if (Cols() != kScreenCols && lookKnown_ && !Erases(look_)) SetLook(LookOf(0x07, mode_));
  if (region) {
    SetRegion(top, bottom);
    MoveTo(up ? bottom : top, 1);
    out_ += up ? Repeated(caps_.ind, caps_.indn, n) : Repeated(caps_.ri, caps_.rin, n);
    // The cursor stays where it was (the line feed and reverse line feed
    // at the region's edge, as the counted scrolls, do not move it).
    // A terminal that wraps at once after the last column would scroll the
    // region when a row is written to its end: the whole screen again.
    if (caps_.am && !caps_.xenl) SetRegion(1, Rows());
  } else {
    // Lines deleted at one end of the rows and as many inserted at the
    // other, so that the rows below them end where they were.
    const std::string del = Repeated(caps_.dl1, caps_.dl, n);
    const std::string ins = Repeated(caps_.il1, caps_.il, n);
    const bool restoreBelow = bottom < Rows();
    if (up) {
      out_ += Param(caps_.cup, top - 1, 0) + del;
      if (restoreBelow) out_ += Param(caps_.cup, bottom - n, 0) + ins;
    } else {
      if (restoreBelow) out_ += Param(caps_.cup, bottom - n, 0) + del;
      out_ += Param(caps_.cup, top - 1, 0) + ins;
    }
    curRow_ = curCol_ = -1;
  }
  for (int k = 0; k <= bottom - top; ++k) {
    const int r = up ? top + k : bottom - k;  // the row filled now
    const int from = up ? r + n : r - n;
    for (int c = 0; c < kScreenCols; ++c)
      shadow_[(r - 1) * kScreenCols + c] =
          from >= top && from <= bottom ? shadow_[(from - 1) * kScreenCols + c] : kUnknownCell;
  }
  return true;
}

void PageRenderer::SetRegion(int top, int bottom) {
  if (regionTop_ == top && regionBottom_ == bottom) return;
  out_ += Param(caps_.csr, top - 1, bottom - 1);
  regionTop_ = top;
  regionBottom_ = bottom;
  curRow_ = curCol_ = -1;  // setting a region may home the cursor
}

// The console's scrolls since the last frame, each made on the terminal
// when it leaves fewer cells to draw than not making it would.
void PageRenderer::ApplyScrolls() {
  RowScroll list[16];
  int count = TakeRowScrolls(list, 16);
  // Scrolls of the same rows in the same direction are one scroll.
  int merged = 0;
  for (int i = 0; i < count; ++i) {
    if (merged > 0 && list[merged - 1].top == list[i].top &&
        list[merged - 1].bottom == list[i].bottom &&
        (list[merged - 1].by > 0) == (list[i].by > 0))
      list[merged - 1].by += list[i].by;
    else
      list[merged++] = list[i];
  }
  const uint8_t* page = Video().bytes;
  for (int k = 0; k < merged; ++k) {
    const RowScroll& s = list[k];
    const int n = std::abs(s.by);
    if (n > s.bottom - s.top) continue;  // every row is new
    int stay = 0, moved = 0;             // cells left to draw either way
    for (int r = s.top; r <= s.bottom; ++r) {
      const int from = s.by > 0 ? r + n : r - n;
      for (int c = 0; c < kScreenCols; ++c) {
        const int i = (r - 1) * kScreenCols + c;
        const uint32_t want = Shown(page[i * 2], page[i * 2 + 1]);
        stay += shadow_[i] != want;
        moved += from < s.top || from > s.bottom ||
                 shadow_[(from - 1) * kScreenCols + c] != want;
      }
    }
    // About the bytes of the scroll itself.
    if (moved + 24 < stay) ScrollRows(s.top, s.bottom, s.by);
  }
}

// Draws the cells of a row that differ from what the terminal shows.
void PageRenderer::DrawRow(int r, bool skipCorner) {
  const uint8_t* page = Video().bytes + (r - 1) * kScreenCols * 2;
  uint32_t* shadow = shadow_.data() + (r - 1) * kScreenCols;
  uint32_t want[kScreenCols];
  bool any = false;
  for (int c = 0; c < kScreenCols; ++c) {
    want[c] = Shown(page[c * 2], page[c * 2 + 1]);
    any = any || want[c] != shadow[c];
  }
  // Writing the last cell of the screen scrolls a terminal that wraps at
  // once; that one cell is never drawn there.
  const int last = skipCorner && r == kScreenRows ? kScreenCols - 1 : kScreenCols;
  if (skipCorner && r == kScreenRows) shadow[kScreenCols - 1] = kUnknownCell;
  if (!any) return;
  // The blank tail: blanks of one background to the end of the row, erased
  // from its first changed cell when there are enough of them.
  int tail = kScreenCols;  // 0-based start
  while (tail > 0 && BlankCell(want[tail - 1]) && want[tail - 1] == want[kScreenCols - 1] &&
         BlankCell(want[kScreenCols - 1]))
    --tail;
  int eraseFrom = kScreenCols;
  if (tail < kScreenCols && !caps_.el.empty() && !(want[kScreenCols - 1] & kUnderlinedBlank) &&
      Erases(LookOf(AttrOf(want[kScreenCols - 1]), mode_))) {
    int first = tail;
    while (first < kScreenCols && want[first] == shadow[first]) ++first;
    int changed = 0;
    for (int c = first; c < kScreenCols; ++c) changed += want[c] != shadow[c];
    if (changed > static_cast<int>(caps_.el.size())) eraseFrom = first;
  }
  for (int c = 0; c < std::min(eraseFrom, last); ++c) {
    if (want[c] == shadow[c]) continue;
    shadow[c] = want[c];
    MoveTo(r, c + 1);
    SetLook(LookOf(page[c * 2 + 1], mode_));
    PutGlyph(page[c * 2]);
    // At the right edge the terminal's cursor waits to wrap: unknown.
    curCol_ = c + 1 == Cols() ? -1 : c + 2;
    if (curCol_ < 0) curRow_ = -1;
  }
  if (eraseFrom < kScreenCols) {
    MoveTo(r, eraseFrom + 1);
    SetBlankLook(LookOf(AttrOf(want[kScreenCols - 1]), mode_));
    if (acsOn_) {
      out_ += caps_.rmacs;
      acsOn_ = false;
    }
    out_ += caps_.el;
    for (int c = eraseFrom; c < kScreenCols; ++c) shadow[c] = want[c];
    if (skipCorner && r == kScreenRows) shadow[kScreenCols - 1] = kUnknownCell;
  }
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
    if (caps_.csr.empty()) {
      regionTop_ = 1;  // no regions: always the whole screen
      regionBottom_ = Rows();
    } else {
      SetRegion(1, Rows());
    }
    out_ += caps_.clear;
    curRow_ = curCol_ = -1;
    // The clear leaves blanks in that look, where the terminal erases so.
    shadow_.fill(Erases(look_) ? Shown(' ', 0x07) : kUnknownCell);
    RowScroll stale[16];
    TakeRowScrolls(stale, 16);
  } else {
    ApplyScrolls();
  }
  valid_ = true;
  const bool skipCorner = caps_.am && !caps_.xenl && Rows() == kScreenRows && Cols() == kScreenCols;
  for (int r = 1; r <= kScreenRows; ++r) DrawRow(r, skipCorner);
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
