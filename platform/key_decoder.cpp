// The key tables: curses key codes to scan codes, the modified keys looked
// up by terminfo name, the letters' PC scan codes for Alt + letter, and
// the sequences some terminals send that their descriptions do not name.
#include "platform/key_decoder.h"

#include <curses.h>

#include "platform/scan_codes.h"

namespace {

struct FixedKey {
  int code;
  uint8_t scan;
};

constexpr FixedKey kFixedKeys[] = {
    {KEY_F(1), scan::F1},     {KEY_F(2), scan::F2},      {KEY_F(3), scan::F3},
    {KEY_F(4), scan::F4},     {KEY_F(5), scan::F5},      {KEY_F(6), scan::F6},
    {KEY_F(7), scan::F7},     {KEY_F(8), scan::F8},      {KEY_F(9), scan::F9},
    {KEY_F(10), scan::F10},   {KEY_HOME, scan::Home},    {KEY_UP, scan::Up},
    {KEY_PPAGE, scan::PgUp},  {KEY_LEFT, scan::Left},    {KEY_RIGHT, scan::Right},
    {KEY_END, scan::End},     {KEY_DOWN, scan::Down},    {KEY_NPAGE, scan::PgDn},
    {KEY_IC, scan::Ins},      {KEY_DC, scan::Del},       {KEY_BTAB, scan::ShiftTab},
    // The keypad's corners and the names some descriptions give Home and End.
    {KEY_A1, scan::Home},     {KEY_A3, scan::PgUp},      {KEY_C1, scan::End},
    {KEY_C3, scan::PgDn},     {KEY_FIND, scan::Home},    {KEY_SELECT, scan::End},
};

// Keys curses knows only under a terminfo name, with a code chosen at start.
struct NamedKey {
  const char* name;
  uint8_t scan;
};

constexpr NamedKey kNamedKeys[] = {
    {"kRIT5", scan::CtrlRight},
    {"kLFT5", scan::CtrlLeft},
    {"kPRV5", scan::CtrlPgUp},
    {"kNXT5", scan::CtrlPgDn},
    // Alt + Home and Alt + End stand in for Ctrl-PgUp and Ctrl-PgDn, which
    // many terminals keep for themselves.
    {"kHOM3", scan::CtrlPgUp},
    {"kEND3", scan::CtrlPgDn},
};

// Sequences that arrive although the description does not name them:
// Home and End under tmux and rxvt, the cursor keys of a terminal that
// ignores the keypad-transmit switch, old xterm and console F1-F5.
struct ExtraSequence {
  const char* bytes;
  int code;
};

const ExtraSequence kExtraSequences[] = {
    {"\033[1~", KEY_HOME},    {"\033[4~", KEY_END},     {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},     {"\033[H", KEY_HOME},     {"\033[F", KEY_END},
    {"\033OH", KEY_HOME},     {"\033OF", KEY_END},      {"\033[A", KEY_UP},
    {"\033[B", KEY_DOWN},     {"\033[C", KEY_RIGHT},    {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},       {"\033OB", KEY_DOWN},     {"\033OC", KEY_RIGHT},
    {"\033OD", KEY_LEFT},     {"\033[11~", KEY_F(1)},   {"\033[12~", KEY_F(2)},
    {"\033[13~", KEY_F(3)},   {"\033[14~", KEY_F(4)},   {"\033[[A", KEY_F(1)},
    {"\033[[B", KEY_F(2)},    {"\033[[C", KEY_F(3)},    {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},
};

// The xterm forms of the modified keys, for descriptions that do not name
// them (TERM=screen, which tmux and GNU screen long set, while both pass
// these sequences on): curses then hands their bytes over one by one.
struct RawSequence {
  const char* afterEsc;
  uint8_t scan;
};

constexpr RawSequence kRawModifiedKeys[] = {
    {"[1;5C", scan::CtrlRight}, {"[1;5D", scan::CtrlLeft}, {"[5;5~", scan::CtrlPgUp},
    {"[6;5~", scan::CtrlPgDn},  {"[1;3H", scan::CtrlPgUp}, {"[1;3F", scan::CtrlPgDn},
};

// The scan code of the sequence codes[from, to), or 0.
uint8_t RawModifiedKey(std::span<const int> codes, std::size_t from, std::size_t to) {
  for (const RawSequence& r : kRawModifiedKeys) {
    std::size_t k = 0;
    while (r.afterEsc[k] && from + k < to && codes[from + k] == r.afterEsc[k]) ++k;
    if (!r.afterEsc[k] && from + k == to) return r.scan;
  }
  return 0;
}

// The PC scan code of each letter key, for Alt + letter.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,  // A B C D E F G H I
    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,  // J K L M N O P Q R
    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,        // S T U V W X Y Z
};

constexpr int kEsc = 27;

constexpr int kPageRows = 25, kPageCols = 80;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A mouse report from its button byte (the terminal's bits: 0-1 button, 3
// for "released" in the older form; 32 motion; 64 wheel, then 0 up and 1
// down), its 1-based cell,
// and whether it says released (SGR's final 'm').
void AddMouseReport(int b, int col, int row, bool released, std::vector<MouseReport>* mouse) {
  if (!mouse) return;
  const int button = b & 3;
  const bool inside = row >= 1 && row <= kPageRows && col >= 1 && col <= kPageCols;
  if (b & 64) {
    // The wheel (buttons 4 and 5): one report per notch, no release. Its
    // sideways buttons (6 and 7) mean nothing here.
    if (!released && !(b & 32) && button < 2)
      mouse->push_back({MouseReport::Wheel, button, Clamp(row, 1, kPageRows), Clamp(col, 1, kPageCols)});
    return;
  }
  row = Clamp(row, 1, kPageRows);
  col = Clamp(col, 1, kPageCols);
  if (b & 32) {
    mouse->push_back({MouseReport::Move, 0, row, col});
  } else if (released || button == 3) {
    // The older form does not say which button: it is the left one that
    // the routines wait on.
    if (button == 3 || button == 0) mouse->push_back({MouseReport::Release, 0, row, col});
    else if (button == 2) mouse->push_back({MouseReport::Release, 1, row, col});
  } else if (inside && (button == 0 || button == 2)) {
    mouse->push_back({MouseReport::Press, button == 0 ? 0 : 1, row, col});
  }
}

// Length of the SGR report at codes[i] (Esc [ <), 0 when it is not one, -1
// when the batch ends inside it.
int SgrReport(std::span<const int> codes, std::size_t i, std::vector<MouseReport>* mouse) {
  const std::size_t n = codes.size();
  if (i + 2 >= n) return -1;
  int field[3] = {0, 0, 0};
  int k = 0;
  std::size_t j = i + 3;
  for (; j < n; ++j) {
    const int c = codes[j];
    if (c >= '0' && c <= '9') {
      if (field[k] < 100000) field[k] = field[k] * 10 + (c - '0');
    } else if (c == ';' && k < 2) {
      ++k;
    } else if ((c == 'M' || c == 'm') && k == 2) {
      AddMouseReport(field[0], field[1], field[2], c == 'm', mouse);
      return static_cast<int>(j - i + 1);
    } else {
      return 0;
    }
  }
  return -1;
}

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

void KeyDecoder::Bind(int cursesCode, uint8_t scan) {
  for (Binding& b : bound_) {
    if (b.code == cursesCode) {
      b.scan = scan;
      return;
    }
  }
  bound_.push_back({cursesCode, scan});
}

void KeyDecoder::BindNamedKeys() {
  for (const NamedKey& k : kNamedKeys) {
    const char* seq = tigetstr(k.name);
    if (seq == nullptr || seq == reinterpret_cast<char*>(-1)) continue;
    const int code = key_defined(seq);
    if (code > 0) Bind(code, k.scan);
  }
  for (const ExtraSequence& e : kExtraSequences) {
    if (key_defined(e.bytes) == 0) define_key(e.bytes, e.code);
  }
}

uint8_t KeyDecoder::ScanOf(int code) const {
  for (const Binding& b : bound_)
    if (b.code == code) return b.scan;
  for (const FixedKey& k : kFixedKeys)
    if (k.code == code) return k.scan;
  return 0;
}

bool KeyDecoder::EndsInsideMouseReport(std::span<const int> codes) {
  const std::size_t n = codes.size();
  // Only the last few codes can hold the start of a report still open.
  for (std::size_t i = n > 24 ? n - 24 : 0; i + 1 < n; ++i) {
    if (codes[i] != kEsc || codes[i + 1] != '[') continue;
    if (i + 2 == n) return true;
    if (codes[i + 2] == '<' && SgrReport(codes, i, nullptr) < 0) return true;
    if (codes[i + 2] == 'M' && i + 6 > n) return true;
  }
  return false;
}

std::vector<DosKey> KeyDecoder::Decode(std::span<const int> codes,
                                       std::vector<MouseReport>* mouse) const {
  std::vector<DosKey> out;
  const std::size_t n = codes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int c = codes[i];
    if (c == kEsc) {
      if (i + 1 == n) {
        out.push_back({false, key::Esc});
        continue;
      }
      const int next = codes[i + 1];
      if (next == '[' && i + 2 < n && codes[i + 2] == '<') {
        const int len = SgrReport(codes, i, mouse);
        if (len > 0) {
          i += static_cast<std::size_t>(len) - 1;
          continue;
        }
      }
      if (next == '[' && i + 5 < n && codes[i + 2] == 'M') {
        // The older form: button, column and row, each a byte plus 32.
        AddMouseReport(codes[i + 3] - 32, codes[i + 4] - 32, codes[i + 5] - 32, false, mouse);
        i += 5;
        continue;
      }
      const bool ss3 = next == 'O' && i + 2 < n && codes[i + 2] >= 0x40 && codes[i + 2] <= 0x7E;
      if (next == '[' || ss3) {
        // A sequence curses did not know: skip it whole rather than type it,
        // unless it is a modified key the description leaves out.
        std::size_t j = i + 2;
        if (next == '[') {
          while (j < n && codes[j] >= 0x20 && codes[j] <= 0x3F) ++j;
        }
        if (j < n && codes[j] >= 0x40 && codes[j] <= 0x7E) ++j;
        if (const uint8_t s = RawModifiedKey(codes, i + 1, j)) out.push_back({true, s});
        i = j - 1;
      } else if (IsLetter(next)) {
        out.push_back({true, kLetterScan[(next | 0x20) - 'a']});
        ++i;
      } else if (IsDigit(next)) {
        // Alt + digit stands in for F1 ... F10 (Alt-0 is F10).
        out.push_back({true, static_cast<uint8_t>(next == '0' ? scan::F10 : scan::F1 + next - '1')});
        ++i;
      } else if (next >= KEY_MIN && (ScanOf(next) == scan::Home || ScanOf(next) == scan::End)) {
        // Esc-prefixed Alt + Home / End, as some terminals send them.
        out.push_back({true, ScanOf(next) == scan::Home ? scan::CtrlPgUp : scan::CtrlPgDn});
        ++i;
      } else if (next >= KEY_MIN) {
        // Alt + another special key: the key itself.
        continue;
      } else {
        // Esc, then a key that has no Alt meaning here: both, in order.
        out.push_back({false, key::Esc});
      }
      continue;
    }
    if (c >= KEY_MIN) {
      if (c == KEY_BACKSPACE) {
        out.push_back({false, key::Backspace});
      } else if (c == KEY_ENTER) {
        out.push_back({false, key::Enter});
      } else if (const uint8_t s = ScanOf(c)) {
        out.push_back({true, s});
      }
      continue;
    }
    if (c == 127) {
      out.push_back({false, key::Backspace});
    } else if (c > 0 && c <= 0xFF) {
      out.push_back({false, static_cast<uint8_t>(c)});
    }
    // A NUL (Ctrl-@) has no single-byte meaning: a 0 would start an
    // extended key.
  }
  return out;
}
