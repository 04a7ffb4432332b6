// The renderer of the page (used by terminal.cpp only), and the pure
// choices behind it, kept apart so that they are tested without a
// terminal: which colours and video attributes an attribute byte becomes,
// and what a CP437 byte shows as on a terminal that cannot show its
// Unicode glyph.
//
// curses reads the keyboard and knows the terminal's description; the
// cells are written here, straight from the terminal's capabilities, so
// that a frame costs only the bytes of what changed: a one-cell change is
// a cursor address, the colours when they differ from the last cell
// written, the glyph, and the cursor put back. Short gaps between changed
// cells are written through when that is shorter than a cursor move, a
// row's blank tail is erased to the end of the line, and rows that the
// console scrolled are scrolled on the terminal (a scroll region, or
// lines deleted and inserted) so that only the new row is drawn.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class ColourMode : uint8_t {
  None,     // monochrome (or NO_COLOR asked for): reverse video, bold and underline only
  Eight,    // 8 colours; the bright foregrounds are bold
  Sixteen,  // 16 foreground colours
};

// How one attribute byte looks. fg and bg are the terminal's colour
// numbers (ANSI order: 0 black, 1 red, 2 green, 3 yellow, 4 blue, ...).
struct CellLook {
  short fg = 0, bg = 0;
  bool bold = false, blink = false, reverse = false, underline = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// Without colours the looks that tell the page's states apart are fixed
// (TextAttribute plain, FoundAttribute underlined, a link reversed, a
// program button reversed and underlined, the selected one of each also
// bold, marked cells bold and underlined); any other attribute is reversed
// on a light background and bold with a bright foreground.
CellLook LookOf(uint8_t attribute, ColourMode mode);

// The colour mode for a terminal with this many colours (0: no colour
// capabilities at all); NO_COLOR set and not empty asks for none.
ColourMode ChooseColourMode(int colours, const char* noColor);

// What a byte shows as where Unicode cannot be used: a letter of the
// terminal's line-drawing set (in curses' names: 'q' a horizontal line),
// else the plain ASCII stand-in.
struct NarrowGlyph {
  char acs = 0;  // 0: none
  char ascii = ' ';
};
NarrowGlyph NarrowGlyphOf(uint8_t byte);

// Where the notice of a terminal too small for the page goes: whole words
// on rows from the top, never a word cut, never the bottom-right cell.
struct NoticeLine {
  int row, col;
  std::string text;
  friend bool operator==(const NoticeLine&, const NoticeLine&) = default;
};
std::vector<NoticeLine> NoticeLayout(int rows, int cols);

// A string capability of the running terminal's description, without its
// delays; empty when the terminal has none.
std::string TerminalCapability(const char* name);

// The page text a program leaves behind at its end, as the lines to print
// on the restored terminal: rows 1 to the last non-blank row at or above
// the cursor row, trailing blanks dropped; UTF-8 or ASCII stand-ins.
std::string PageTextForShell(bool utf8);

// The renderer proper; curses must have set up the terminal description.
class PageRenderer {
 public:
  // False when the terminal cannot address its cursor.
  bool Start(bool utf8);
  // Sends what changed on the page (and the cursor) to the terminal.
  void Present();
  // The next Present redraws everything (after a resize or a shell-out).
  void Invalidate();
  bool TooSmall() const;
  ColourMode Mode() const { return mode_; }
  // Plain video, line drawing off, the scroll region the whole screen and
  // the cursor shown: for the restore.
  std::string ResetBytes() const;
  // The whole screen as the scroll region, for a restore prepared ahead.
  std::string FullRegionBytes() const;
  // For a renderer that draws into something other than the curses
  // terminal (a test's emulator): the size of that screen, and the string
  // its bytes are appended to instead of going to standard output.
  void FixSize(int rows, int cols);
  void CaptureOutput(std::string* into) { capture_ = into; }

 private:
  void DrawNotice();
  void DrawRow(int row, bool skipCorner);
  void ApplyScrolls();
  bool ScrollRows(int top, int bottom, int by);
  void SetRegion(int top, int bottom);
  bool RegionIsScreen() const { return regionTop_ == 1 && regionBottom_ == Rows(); }
  void MoveTo(int row, int col);
  bool Forward(int row, int from, int to, std::string& how) const;
  bool WritesThrough(int row, int col) const;
  void SetLook(const CellLook& look);
  void SetBlankLook(const CellLook& look);
  bool Erases(const CellLook& look) const;
  void PutGlyph(uint8_t ch);
  std::string GlyphBytes(uint8_t ch) const;
  bool Alternate(uint8_t ch) const;
  uint32_t Shown(uint8_t ch, uint8_t attr) const;
  int Rows() const;
  int Cols() const;
  void Flush();

  struct Caps {
    std::string cup, setaf, setab, sgr0, bold, blink, rev, smul, civis, cnorm, smacs, rmacs, clear;
    std::string el, cuf, cuf1, csr, ind, indn, ri, rin, il, il1, dl, dl1;
    bool am = false, xenl = false, bce = false;
  } caps_;
  bool utf8_ = true;
  ColourMode mode_ = ColourMode::None;
  bool valid_ = false;  // the shadow matches the terminal
  bool noticeShown_ = false;
  // What the terminal is in now, as far as known.
  bool lookKnown_ = false;
  CellLook look_;
  bool acsOn_ = false;
  int curRow_ = -1, curCol_ = -1;  // 1-based; -1 unknown
  int cursorShown_ = -1;           // -1 unknown
  // The terminal's scroll region (0: unknown). A region set for a scroll
  // stays set, so that the next scroll of the same rows costs a line feed.
  int regionTop_ = 0, regionBottom_ = 0;
  int fixedRows_ = 0, fixedCols_ = 0;
  std::string* capture_ = nullptr;
  // What each terminal cell shows, as the page cell that looks the same
  // (ShownCell); kUnknownCell where that is not known.
  std::array<uint32_t, 25 * 80> shadow_{};
  std::array<std::string, 256> utf8Glyph_;  // what each byte sends in UTF-8
  std::string out_;
};
