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

TEST(CellLooks, WithoutColourEachStateOfThePageHasItsOwnLook) {
  struct Mono {
    uint8_t attribute;
    bool reverse, bold, underline;
  };
  const Mono cases[] = {
      {0x0F, false, false, false},  // text (and the notice of row 1)
      {0x1F, false, false, false},  // text on blue
      {0x5F, false, false, false},  // text on magenta
      {0x09, false, false, true},   // landing text
      {0x59, false, false, true},   // landing text on magenta
      {0x30, true, false, false},   // link, status rows
      {0x2F, true, false, true},    // program button
      {0x70, true, true, false},    // selected link, boxes
      {0x71, true, true, true},     // selected program button
      {0x3E, false, true, true},    // marked cells, pending link's words
      {0x6F, true, true, false},    // editor's key row
      {0x07, false, false, false},
      {0x0C, false, true, false},   // message box border
      {0x1E, false, true, false},   // help text
  };
  for (const Mono& c : cases) {
    const CellLook look = LookOf(c.attribute, ColourMode::None);
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.attribute));
    EXPECT_EQ(look.reverse, c.reverse);
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.underline, c.underline);
    EXPECT_FALSE(look.blink);
  }
  EXPECT_TRUE(LookOf(0xB0, ColourMode::None).blink);
  EXPECT_TRUE(LookOf(0xB0, ColourMode::None).reverse);
  // Colour keeps its looks: nothing is underlined there.
  for (int a = 0; a < 256; ++a) {
    EXPECT_FALSE(LookOf(static_cast<uint8_t>(a), ColourMode::Sixteen).underline);
    EXPECT_FALSE(LookOf(static_cast<uint8_t>(a), ColourMode::Eight).underline);
  }
}

TEST(CellLooks, WithoutColourTheStatesThatShareARowDiffer) {
  // On one page row: text, landing text, a link, a program button, the
  // selected one of each, marked cells; for each background colour.
  for (const uint8_t bg : {0, 1, 5}) {
    const uint8_t states[] = {static_cast<uint8_t>(bg * 16 + 15), static_cast<uint8_t>(bg * 16 + 9),
                              0x30, 0x2F, 0x70, 0x71, 0x3E};
    for (const uint8_t a : states) {
      for (const uint8_t b : states) {
        if (a == b) continue;
        EXPECT_NE(LookOf(a, ColourMode::None), LookOf(b, ColourMode::None))
            << std::hex << int(a) << " " << int(b);
      }
    }
  }
}

TEST(CellLooks, NoColorAsksForTheLooksWithoutColour) {
  EXPECT_EQ(ChooseColourMode(256, nullptr), ColourMode::Sixteen);
  EXPECT_EQ(ChooseColourMode(256, ""), ColourMode::Sixteen);  // set but empty: ignored
  EXPECT_EQ(ChooseColourMode(256, "1"), ColourMode::None);
  EXPECT_EQ(ChooseColourMode(8, "yes"), ColourMode::None);
  EXPECT_EQ(ChooseColourMode(8, nullptr), ColourMode::Eight);
  EXPECT_EQ(ChooseColourMode(0, nullptr), ColourMode::None);
}

TEST(SmallTerminalNotice, FitsAnySizeInWholeWordsOffTheBottomRightCell) {
  const std::pair<int, int> sizes[] = {{24, 80}, {10, 40}, {3, 10}, {1, 80}, {1, 40}, {2, 12},
                                       {1, 6},   {1, 5},   {1, 1},  {30, 3}, {5, 1},  {25, 79}};
  const std::string full =
      "This program needs a terminal of at least 80 columns and 25 rows. Make the window larger "
      "to go on.";
  for (const auto& [rows, cols] : sizes) {
    SCOPED_TRACE(::testing::Message() << cols << "x" << rows);
    const std::vector<NoticeLine> lines = NoticeLayout(rows, cols);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const NoticeLine& l = lines[i];
      EXPECT_EQ(l.row, static_cast<int>(i) + 1);
      EXPECT_EQ(l.col, 1);
      EXPECT_LE(l.row, rows);
      EXPECT_LE(static_cast<int>(l.text.size()), cols);
      EXPECT_FALSE(l.row == rows && static_cast<int>(l.text.size()) >= cols) << "bottom-right cell";
      joined += (i ? " " : "") + l.text;
    }
    if (cols >= 6) {
      // Whole words of one of the notices, all of it.
      EXPECT_FALSE(lines.empty());
      EXPECT_TRUE(joined == full || joined == "Needs 80 x 25: make the window larger." ||
                  joined == "Too small: needs 80 x 25" || joined == "Needs 80x25" ||
                  joined == "80x25")
          << joined;
    }
  }
  // The ones of the sizes that broke it before.
  EXPECT_EQ(NoticeLayout(3, 10),
            (std::vector<NoticeLine>{{1, 1, "Too small:"}, {2, 1, "needs 80 x"}, {3, 1, "25"}}));
  EXPECT_EQ(NoticeLayout(1, 80),
            (std::vector<NoticeLine>{{1, 1, "Needs 80 x 25: make the window larger."}}));
  EXPECT_EQ(NoticeLayout(24, 80).size(), 2u);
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
