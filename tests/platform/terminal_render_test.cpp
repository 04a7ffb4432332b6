// The renderer's choices that need no terminal: the colours and video
// attributes of an attribute byte, the stand-ins of a terminal without
// UTF-8, and the page text left on the terminal at the end.
#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/video.h"
#include "support/test_support.h"

namespace {

// Terminal colour numbers.
constexpr short kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kCyan = 6,
                kWhite = 7;

struct LookCase {
  uint8_t attribute;
  CellLook want;
};

TEST(CellLooks, SixteenColours) {
  const LookCase cases[] = {
      {0x30, {kBlack, kCyan}},                           // status and links
      {0x2F, {kWhite + 8, kGreen}},                      // program link
      {0x70, {kBlack, kWhite}},                          // selected link
      {0x71, {kBlue, kWhite}},                           // selected program link
      {0x3E, {kYellow + 8, kCyan}},                      // mark
      {0x6F, {kWhite + 8, kYellow}},                     // editor status: brown
      {0x09, {kBlue + 8, kBlack}},                       // found text
      {0x1F, {kWhite + 8, kBlue}},                       // text on blue
      {0x4C, {kRed + 8, kRed}},
      {0x8F, {kWhite + 8, kBlack, false, true, false}},  // blinking
  };
  for (const LookCase& c : cases)
    EXPECT_EQ(LookOf(c.attribute, ColourMode::Sixteen), c.want) << std::hex << int(c.attribute);
}

TEST(CellLooks, EightColoursMakeBrightForegroundsBold) {
  EXPECT_EQ(LookOf(0x3E, ColourMode::Eight), (CellLook{kYellow, kCyan, true}));
  EXPECT_EQ(LookOf(0x07, ColourMode::Eight), (CellLook{kWhite, kBlack}));
  EXPECT_EQ(LookOf(0x8F, ColourMode::Eight), (CellLook{kWhite, kBlack, true, true}));
}

TEST(CellLooks, MonochromeShowsHighlightsInReverse) {
  const std::pair<uint8_t, CellLook> cases[] = {
      {0x30, {0, 0, false, false, true}},  {0x2F, {0, 0, true, false, true}},
      {0x70, {0, 0, false, false, true}},  {0x3E, {0, 0, true, false, true}},
      {0x6F, {0, 0, true, false, true}},   {0x0F, {0, 0, true, false, false}},
      {0x1F, {0, 0, true, false, false}},  {0x5F, {0, 0, true, false, false}},
      {0x07, {0, 0, false, false, false}}, {0x8F, {0, 0, true, true, false}},
  };
  for (const auto& [attribute, want] : cases)
    EXPECT_EQ(LookOf(attribute, ColourMode::None), want) << std::hex << int(attribute);
}

TEST(NarrowGlyphs, LinesUseTheTerminalsSetAndLettersLoseTheirAccents) {
  const std::tuple<uint8_t, char, char> cases[] = {
      {'A', 0, 'A'},    {0xC9, 'l', '+'}, {0xBB, 'k', '+'}, {0xC8, 'm', '+'}, {0xBC, 'j', '+'},
      {0xCD, 'q', '='}, {0xBA, 'x', '|'}, {0xC4, 'q', '-'}, {0xDB, '0', '#'}, {0xB0, 'a', '#'},
      {0x82, 0, 'e'},   {0x9A, 0, 'U'},   {0xE1, 0, 'B'},   {0x00, 0, ' '},   {0xFF, 0, ' '},
  };
  for (const auto& [byte, acs, ascii] : cases) {
    const NarrowGlyph g = NarrowGlyphOf(byte);
    EXPECT_EQ(g.acs, acs) << std::hex << int(byte);
    EXPECT_EQ(g.ascii, ascii) << std::hex << int(byte);
  }
}

class PageTextTest : public PlatformTest {};

TEST_F(PageTextTest, RowsUpToTheCursorWithoutTrailingBlanks) {
  ClrScr();
  WriteLn("Quendal Text Link Maker V 2.0");
  SetCell(20, 1, 'x', 0x07);  // below the cursor: not left behind
  EXPECT_EQ(PageTextForShell(true), "Quendal Text Link Maker V 2.0\n");
}

TEST_F(PageTextTest, GlyphsInUtf8OrStandIns) {
  ClrScr();
  Write("\xC9\xCD\xBB caf\x82");
  WriteLn();
  WriteLn();
  WriteLn("end");
  EXPECT_EQ(PageTextForShell(true), "\u2554\u2550\u2557 caf\u00E9\n\nend\n");
  EXPECT_EQ(PageTextForShell(false), "+=+ cafe\n\nend\n");
}

TEST_F(PageTextTest, AClearedPageLeavesNothing) {
  ClrScr();
  EXPECT_EQ(PageTextForShell(true), "");
}

}  // namespace
