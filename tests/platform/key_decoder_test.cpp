// The key decoder: curses codes and raw bytes of one batch to the DOS
// codes the keyboard queue holds.
#include "platform/key_decoder.h"

#include <curses.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "platform/scan_codes.h"

// Lets gtest print a mismatched DosKey readably: an extended key as "ext" and its code in hex, a
// plain key as its hex code alone.
void PrintTo(const DosKey& k, std::ostream* os) {
  *os << (k.extended ? "ext " : "") << std::hex << int(k.code);
}

namespace {

// Ext builds an extended key from a scan code; Plain builds an ordinary key from a character code.
DosKey Ext(uint8_t scan) { return {true, scan}; }
DosKey Plain(uint8_t code) { return {false, code}; }

// Decode takes a vector, so the brace list is copied into one. Because the decoder comes in by
// const reference, these calls cannot change its bindings.
std::vector<DosKey> Decode(const KeyDecoder& d, std::initializer_list<int> codes) {
  return d.Decode(std::vector<int>(codes));
}

struct Case {
  const char* name;
  std::vector<int> codes;
  std::vector<DosKey> want;
};

TEST(KeyDecoder, KeysOfTheTable) {
  const Case cases[] = {
      {"F1", {KEY_F(1)}, {Ext(0x3B)}},
      {"F10", {KEY_F(10)}, {Ext(0x44)}},
      {"F11 has no DOS key here", {KEY_F(11)}, {}},
      {"Home", {KEY_HOME}, {Ext(0x47)}},
      {"Up", {KEY_UP}, {Ext(0x48)}},
      {"PgUp", {KEY_PPAGE}, {Ext(0x49)}},
      {"Left", {KEY_LEFT}, {Ext(0x4B)}},
      {"Right", {KEY_RIGHT}, {Ext(0x4D)}},
      {"End", {KEY_END}, {Ext(0x4F)}},
      {"Down", {KEY_DOWN}, {Ext(0x50)}},
      {"PgDn", {KEY_NPAGE}, {Ext(0x51)}},
      {"Ins", {KEY_IC}, {Ext(0x52)}},
      {"Del", {KEY_DC}, {Ext(0x53)}},
      {"Shift-Tab", {KEY_BTAB}, {Ext(0x0F)}},
      {"keypad Home", {KEY_A1}, {Ext(0x47)}},
      {"Find as Home", {KEY_FIND}, {Ext(0x47)}},
      {"Select as End", {KEY_SELECT}, {Ext(0x4F)}},
      {"Backspace as 127", {127}, {Plain(8)}},
      {"Backspace as 8", {8}, {Plain(8)}},
      {"Backspace key", {KEY_BACKSPACE}, {Plain(8)}},
      {"Enter", {13}, {Plain(13)}},
      {"keypad Enter", {KEY_ENTER}, {Plain(13)}},
      {"Ctrl-C is a key", {3}, {Plain(3)}},
      {"NUL is dropped", {0, 'a'}, {Plain('a')}},
      {"CP437 byte", {0x82}, {Plain(0x82)}},
      {"a run of keys keeps its order", {'a', KEY_F(2), 'b'}, {Plain('a'), Ext(0x3C), Plain('b')}},
  };
  // One decoder serves every case. Decode can be called on a const decoder, as the helper above
  // shows, so no case leaves state for the next.
  KeyDecoder d;
  for (const Case& c : cases) EXPECT_EQ(d.Decode(c.codes), c.want) << c.name;
}

TEST(KeyDecoder, AltLetterIsTheLetterKeysScanCode) {
  // The PC keyboard's letter rows: Q-P from 10h, A-L from 1Eh, Z-M from 2Ch.
  const std::pair<const char*, uint8_t> rows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E},
                                                  {"ZXCVBNM", 0x2C}};
  KeyDecoder d;
  for (const auto& [letters, first] : rows) {
    for (int i = 0; letters[i]; ++i) {
      // Each letter's code is the row's first code plus its place: 'E', third in QWERTYUIOP, gives
      // 10h + 2 = 12h.
      const uint8_t want = static_cast<uint8_t>(first + i);
      // Setting bit 20h turns an ASCII capital into its lower case, so 'Q' (51h) becomes 'q'
      // (71h). Esc followed by either case must give the same Alt key.
      const int upper = letters[i], lower = letters[i] | 0x20;
      EXPECT_EQ(Decode(d, {27, lower}), std::vector<DosKey>{Ext(want)}) << letters[i];
      EXPECT_EQ(Decode(d, {27, upper}), std::vector<DosKey>{Ext(want)}) << letters[i];
    }
  }
  EXPECT_EQ(Decode(d, {27, 'y'}), std::vector<DosKey>{Ext(scan::AltY)});
  EXPECT_EQ(Decode(d, {27, 'n'}), std::vector<DosKey>{Ext(scan::AltN)});
  EXPECT_EQ(Decode(d, {27, 'c'}), std::vector<DosKey>{Ext(scan::AltC)});
  EXPECT_EQ(Decode(d, {27, 'd'}), std::vector<DosKey>{Ext(scan::AltD)});
}

TEST(KeyDecoder, AltDigitStandsInForTheFunctionKeys) {
  KeyDecoder d;
  // Digit d gives scan code 3Bh + d - 1, so Alt-5 gives 3Fh, which is F5. Alt-0 takes F10, the key
  // after F9.
  for (int digit = 1; digit <= 9; ++digit)
    EXPECT_EQ(Decode(d, {27, '0' + digit}),
              std::vector<DosKey>{Ext(static_cast<uint8_t>(0x3B + digit - 1))})
        << digit;
  EXPECT_EQ(Decode(d, {27, '0'}), std::vector<DosKey>{Ext(scan::F10)});
}

TEST(KeyDecoder, EscapeAndWhatFollowsIt) {
  // In these cases Esc before a letter, a digit or a key curses named makes an Alt key, while
  // before Esc, Enter or a comma both keys stay as typed. 'O' after Esc counts as Alt-O only when
  // nothing follows; it is eighth in QWERTYUIOP, so 10h + 8 = 18h.
  const Case cases[] = {
      {"Esc alone", {27}, {Plain(27)}},
      {"Esc twice", {27, 27}, {Plain(27), Plain(27)}},
      {"Esc then Enter: both", {27, 13}, {Plain(27), Plain(13)}},
      {"Esc then a comma: both", {27, ','}, {Plain(27), Plain(',')}},
      {"Alt-Home is Ctrl-PgUp", {27, KEY_HOME}, {Ext(scan::CtrlPgUp)}},
      {"Alt-End is Ctrl-PgDn", {27, KEY_END}, {Ext(scan::CtrlPgDn)}},
      {"Alt + another key is the key", {27, KEY_F(3)}, {Ext(scan::F3)}},
      {"an unknown CSI sequence is skipped", {27, '[', '1', ';', '2', 'P', 'x'}, {Plain('x')}},
      {"an unknown SS3 sequence is skipped", {27, 'O', 'x', 'y'}, {Plain('y')}},
      {"Esc [ at the end is dropped", {27, '['}, {}},
      {"Alt-O is a letter when nothing follows", {27, 'O'}, {Ext(0x18)}},
      {"Alt-letter in a run", {'a', 27, 'n', 'b'}, {Plain('a'), Ext(scan::AltN), Plain('b')}},
  };
  KeyDecoder d;
  for (const Case& c : cases) EXPECT_EQ(d.Decode(c.codes), c.want) << c.name;
}

// A description without the modified keys (TERM=screen, as tmux and GNU
// screen long set it) leaves their xterm sequences to arrive as raw bytes:
// they are still the keys, not skipped.
TEST(KeyDecoder, ModifiedKeysTheDescriptionDoesNotName) {
  // Bytes pass through unsigned char so that any byte at 80h or above stays positive instead of
  // turning negative where char is signed.
  auto raw = [](std::string bytes) {
    std::vector<int> codes;
    for (char c : bytes) codes.push_back(static_cast<unsigned char>(c));
    return codes;
  };
  // The decoder reads the xterm modifier parameter itself: 5 (Ctrl) and 3 (Alt) give keys. A 2
  // (Shift) gives nothing, yet its sequence is still consumed, so only 'x' follows.
  const Case cases[] = {
      {"Ctrl-Right", raw("\e[1;5C"), {Ext(scan::CtrlRight)}},
      {"Ctrl-Left", raw("\e[1;5D"), {Ext(scan::CtrlLeft)}},
      {"Ctrl-PgUp", raw("\e[5;5~"), {Ext(scan::CtrlPgUp)}},
      {"Ctrl-PgDn", raw("\e[6;5~"), {Ext(scan::CtrlPgDn)}},
      {"Alt-Home is Ctrl-PgUp", raw("\e[1;3H"), {Ext(scan::CtrlPgUp)}},
      {"Alt-End is Ctrl-PgDn", raw("\e[1;3F"), {Ext(scan::CtrlPgDn)}},
      {"held down, in one batch", raw("\e[1;5C\e[1;5C\e[1;5C"),
       {Ext(scan::CtrlRight), Ext(scan::CtrlRight), Ext(scan::CtrlRight)}},
      {"between other keys", raw("a\e[1;5Cb"), {Plain('a'), Ext(scan::CtrlRight), Plain('b')}},
      {"Shift-Right is still no key", raw("\e[1;2Cx"), {Plain('x')}},
      {"cut short by the batch's end", raw("\e[1;5"), {}},
  };
  KeyDecoder d;
  for (const Case& c : cases) EXPECT_EQ(d.Decode(c.codes), c.want) << c.name;
}

TEST(KeyDecoder, BoundCodesOfModifiedKeys) {
  // Codes curses hands out at start for kRIT5, kPRV5 and the like.
  KeyDecoder d;
  // Bind maps a code outside the fixed table to an extended scan code. Rebinding 601 must
  // overwrite the first binding, so 601 decodes to Ctrl-Left, not Ctrl-PgUp.
  d.Bind(600, scan::CtrlRight);
  d.Bind(601, scan::CtrlPgUp);
  d.Bind(602, scan::CtrlPgDn);
  d.Bind(601, scan::CtrlLeft);  // a second binding of a code replaces the first
  EXPECT_EQ(Decode(d, {600, 601, 602}),
            (std::vector<DosKey>{Ext(scan::CtrlRight), Ext(scan::CtrlLeft), Ext(scan::CtrlPgDn)}));
  // Bindings belong to one decoder: a fresh one knows nothing of 600 and drops it.
  EXPECT_EQ(Decode(KeyDecoder{}, {600}), std::vector<DosKey>{});
}

}  // namespace

namespace {

// Uses the same conversion as raw above, through unsigned char so bytes at 80h and up stay
// positive.
std::vector<int> Codes(const std::string& bytes) {
  std::vector<int> v;
  for (unsigned char c : bytes) v.push_back(c);
  return v;
}
// Builds an SGR mouse report, Esc [ < button ; column ; row, ended by 'M' for a press or motion
// and 'm' for a release. For example, Sgr(0, 31, 1, 'M') is "\033[<0;31;1M".
std::string Sgr(int b, int col, int row, char final) {
  return "\033[<" + std::to_string(b) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         final;
}
// Builds the older X10 report, where each of the three values travels as one byte offset by 32, so
// X10(0, 31, 1) ends in bytes 32, 63 and 33. With no release final, the cases send button value 3
// for a release.
std::string X10(int b, int col, int row) {
  return std::string("\033[M") + static_cast<char>(32 + b) + static_cast<char>(32 + col) +
         static_cast<char>(32 + row);
}

struct MouseCase {
  const char* name;
  std::string bytes;
  std::vector<MouseReport> want;
  std::vector<DosKey> keys;
};

// Reports are compared field by field on kind, button, row and column, the only fields the cases
// check.
bool Same(const MouseReport& a, const MouseReport& b) {
  return a.kind == b.kind && a.button == b.button && a.row == b.row && a.col == b.col;
}

// Every report of a batch comes out, in order: a click's press and release
// together, and a release together with the next press, are never merged or
// lost; keys around them stay keys.
TEST(KeyDecoder, EveryMouseReportOfABatchInOrder) {
  using R = MouseReport;
  // Wanted reports list kind, button, row, then column, the reverse of the builders'
  // column-then-row order. SGR button 2 comes out as button 1, and wheel codes 64 and 65 as 0 and
  // 1; adding 16 for a held modifier (80) still gives wheel 0. Positions beyond the page clamp:
  // column 120, row 40 becomes row 25, column 80, and column 0 becomes 1.
  const MouseCase cases[] = {
      {"press and release in one read", Sgr(0, 31, 1, 'M') + Sgr(0, 31, 1, 'm'),
       {{R::Press, 0, 1, 31}, {R::Release, 0, 1, 31}}, {}},
      {"press, release and the next press", Sgr(0, 6, 5, 'M') + Sgr(0, 6, 5, 'm') + Sgr(0, 20, 1, 'M'),
       {{R::Press, 0, 5, 6}, {R::Release, 0, 5, 6}, {R::Press, 0, 1, 20}}, {}},
      {"right button", Sgr(2, 3, 4, 'M') + Sgr(2, 3, 4, 'm'),
       {{R::Press, 1, 4, 3}, {R::Release, 1, 4, 3}}, {}},
      {"motion, with and without a button", Sgr(35, 10, 2, 'M') + Sgr(32, 11, 2, 'M'),
       {{R::Move, 0, 2, 10}, {R::Move, 0, 2, 11}}, {}},
      {"the older form; its release names no button", X10(0, 31, 1) + X10(3, 31, 1),
       {{R::Press, 0, 1, 31}, {R::Release, 0, 1, 31}}, {}},
      {"both forms in one batch", X10(0, 2, 2) + Sgr(0, 2, 2, 'm') + X10(35, 9, 9),
       {{R::Press, 0, 2, 2}, {R::Release, 0, 2, 2}, {R::Move, 0, 9, 9}}, {}},
      {"keys around reports", "a" + Sgr(0, 1, 1, 'M') + "b\033[A",
       {{R::Press, 0, 1, 1}}, {Plain('a'), Plain('b')}},
      {"outside the page: a press is dropped, a release and a move count at the edge",
       Sgr(0, 120, 40, 'M') + Sgr(0, 120, 40, 'm') + Sgr(35, 0, 30, 'M'),
       {{R::Release, 0, 25, 80}, {R::Move, 0, 25, 1}}, {}},
      {"the middle button and the wheel's sideways buttons mean nothing",
       Sgr(1, 5, 5, 'M') + Sgr(1, 5, 5, 'm') + Sgr(66, 5, 5, 'M') + X10(67, 5, 5), {}, {}},
      {"wheel notches in a burst, both forms, each once and in order",
       Sgr(65, 5, 6, 'M') + Sgr(65, 5, 6, 'M') + X10(64, 7, 8) + X10(65, 7, 8) + "x",
       {{R::Wheel, 1, 6, 5}, {R::Wheel, 1, 6, 5}, {R::Wheel, 0, 8, 7}, {R::Wheel, 1, 8, 7}},
       {Plain('x')}},
      {"a notch with a modifier key held is a notch; outside the page it counts at the edge",
       Sgr(64 + 16, 3, 3, 'M') + Sgr(65, 100, 40, 'M'),
       {{R::Wheel, 0, 3, 3}, {R::Wheel, 1, 25, 80}}, {}},
      {"a broken report is skipped whole", "\033[<0;5x" + Sgr(0, 2, 3, 'M'), {{R::Press, 0, 3, 2}}, {}},
  };
  // Decode returns the keys and appends each mouse report to the vector passed in. Both are
  // checked, so a report mistaken for keys fails too.
  KeyDecoder d;
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MouseReport> got;
    EXPECT_EQ(d.Decode(Codes(c.bytes), &got), c.keys);
    // The size check is fatal so the loop below never indexes past either vector.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], c.want[i])) << i;
  }
}

// A prefix of a report tells the caller to read more before decoding. Every cut from two bytes up
// to one byte short of the whole report must count as inside.
TEST(KeyDecoder, AReportCutByTheEndOfABatchIsWaitedFor) {
  const std::string whole = Sgr(0, 31, 1, 'M');
  // (Esc alone is the Esc key: curses has waited for more already.)
  for (size_t cut = 2; cut < whole.size(); ++cut)
    EXPECT_TRUE(KeyDecoder::EndsInsideMouseReport(Codes(whole.substr(0, cut)))) << cut;
  EXPECT_FALSE(KeyDecoder::EndsInsideMouseReport(Codes(whole)));
  // Esc [ M with only two of the X10 report's three value bytes is still short. A whole X10
  // report, or plain text, is not.
  EXPECT_TRUE(KeyDecoder::EndsInsideMouseReport(Codes("\033[M !")));
  EXPECT_FALSE(KeyDecoder::EndsInsideMouseReport(Codes(X10(0, 1, 1))));
  EXPECT_FALSE(KeyDecoder::EndsInsideMouseReport(Codes("abc")));
}

}  // namespace
