// Code page 437 and Unicode: the glyph table, its reverse, and UTF-8.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp437, GlyphsOfTheTable) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0F, U'\u263C'},
      {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0xA8, U'\u00BF'}, {0xB0, U'\u2591'},
      {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
      {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xF9, U'\u2219'},
      {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, cp] : cases) EXPECT_EQ(Cp437ToUnicode(byte), cp) << int(byte);
  EXPECT_EQ(Cp437ToUtf8(0xC9), "\u2554");
  EXPECT_EQ(Cp437ToUtf8(0x82), "\u00E9");
  EXPECT_EQ(Cp437ToUtf8('x'), "x");
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its glyph";
    EXPECT_EQ(UnicodeToCp437(cp), b) << "byte " << b;
  }
}

TEST(Cp437, CharactersWithoutAFormAndControlCharacters) {
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), '?');  // euro sign
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), '?');
  EXPECT_EQ(UnicodeToCp437(U'\n'), '\n');
  EXPECT_EQ(UnicodeToCp437(U'\t'), '\t');
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // beta written for the sharp s
}

// Over the whole of Unicode, only the glyphs and the eight characters
// written for glyphs they resemble have a form.
TEST(Cp437, OnlyGlyphsAndTheirLookalikesHaveAForm) {
  const std::set<char32_t> lookalikes = {0x03B2, 0x03BC, 0x2126, 0x2211,
                                         0x2208, 0x03D5, 0x00F8, 0x2205};
  int forms = 0;
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    const uint8_t b = UnicodeToCp437(cp);
    if (b == '?') continue;
    ++forms;
    EXPECT_TRUE(Cp437ToUnicode(b) == cp || lookalikes.count(cp)) << std::hex << uint32_t(cp);
  }
  // Bytes 01h-1Fh and 7Fh-FFh show non-ASCII glyphs.
  EXPECT_EQ(forms, 31 + 129 + 8);
}

// A typed character becomes its key byte: ASCII as it is, a character the
// code page shows at 80h-FFh that byte, anything else nothing (-1): also
// the glyphs of the control bytes, which as keys are Ctrl + letter.
TEST(Cp437, TypedCharacters) {
  const std::pair<char32_t, int> cases[] = {
      {U'a', 'a'},          {U'~', '~'},          {U'\r', '\r'},       {U'\u00E9', 0x82},  // e acute
      {U'\u00F1', 0xA4},    {U'\u00FC', 0x81},    {U'\u00DC', 0x9A},    {U'\u2500', 0xC4},  // box drawing
      {U'\u2502', 0xB3},    {U'\u250C', 0xDA},    {U'\u256C', 0xCE},    {U'\u00F8', 0xED},  // o with stroke
      {U'\u03B2', 0xE1},    {U'\u00A0', 0xFF},    {U'\u20AC', -1},      {U'\u263A', -1},    // smiley: 01h
      {U'\u2302', -1},      {U'\u2022', -1},      {U'\u65E5', -1},      {U'\U0001F600', -1},
      {U'\uFFFD', -1},
  };
  for (const auto& [cp, want] : cases) EXPECT_EQ(TypedCp437(cp), want) << std::hex << uint32_t(cp);
  EXPECT_EQ(Cp437TextToUtf8("\x81n\x8b" "c\xed" "d\x82.qdv"), "\u00FCn\u00EFc\u03C6d\u00E9.qdv");
}

TEST(Cp437, Utf8Detection) {
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {"plain ASCII\r\n", false},
      {"caf\xC3\xA9", true},
      {"\xE2\x95\x94\xE2\x95\x90", true},
      {"\xF0\x9F\x98\x80", true},
      {"caf\xE9", false},              // Latin-1, not UTF-8
      {"\xC0\xAF", false},             // overlong
      {"\xED\xA0\x80", false},         // a surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"ok \xE2\x94", false},          // cut short
      {"\xC3\xA9\x80", false},         // a stray continuation byte
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(IsUtf8WithNonAscii(text), want) << ::testing::PrintToString(text);
}

TEST(Cp437, Utf8Conversion) {
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\xC3\xA9\r\n", "Caf\x82\r\n"},
      {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "\xC9\xCD\xBB"},
      {"5 \xE2\x82\xAC", "5 ?"},
      {"\xF0\x9F\x98\x80!", "?!"},
      {"\xEF\xBB\xBFtext", "text"},      // a byte order mark opening the text
      {"a\xEF\xBB\xBF", "a?"},           // elsewhere it is a character without a form
      {"bad \xFF byte", "bad ? byte"},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(Utf8ToCp437(in), want) << ::testing::PrintToString(in);
}

}  // namespace
