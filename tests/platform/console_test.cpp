// The console: colour rules, window, wrapping and scrolling, control bytes.
#include "platform/console.h"
#include "platform/mouse_driver.h"

#include "platform/video.h"
#include "support/test_support.h"
#include "ui/screen.h"

namespace {

using ConsoleTest = PlatformTest;

TEST_F(ConsoleTest, ForegroundAndBackgroundRules) {
  struct Case {
    uint8_t start;
    bool foreground;
    int colour;
    uint8_t result;
  };
  const Case cases[] = {
      {0x17, true, 14, 0x1E},   // keeps the background
      {0x9F, true, 4, 0x14},    // up to 15 clears blink
      {0x1F, true, 31, 0x9F},   // above 15 blinks
      {0x1F, true, 16 + 9, 0x99},
      {0x9E, false, 3, 0xBE},   // background keeps blink and foreground
      {0x0F, false, 15, 0x7F},  // 15 gives light grey
      {0x0F, false, 9, 0x1F},
  };
  for (const Case& c : cases) {
    SetCurrentAttribute(c.start);
    if (c.foreground) TextColor(c.colour);
    else TextBackground(c.colour);
    EXPECT_EQ(CurrentAttribute(), c.result) << std::hex << int(c.start) << " " << c.colour;
  }
}

TEST_F(ConsoleTest, WindowClearWriteAndWrap) {
  SetCurrentAttribute(0x1F);
  Window(10, 5, 14, 6);
  ClrScr();
  Write("abcdefg");
  EXPECT_EQ(RowText(5, 10, 14), "abcde");
  EXPECT_EQ(RowText(6, 10, 14), "fg   ");
  EXPECT_EQ(GetCellAttribute(6, 14), 0x1F);
  EXPECT_EQ(GetCellChar(5, 15), ' ');
  EXPECT_EQ(GetCellAttribute(5, 15), 0x07);  // outside the window untouched
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  Write("hij");  // fills the bottom-right cell: the window scrolls
  EXPECT_EQ(RowText(5, 10, 14), "fghij");
  EXPECT_EQ(RowText(6, 10, 14), "     ");
  GotoXY(9, 1);  // outside the window: ignored
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(ConsoleTest, ControlBytesAct) {
  Write("ab\bX");
  EXPECT_EQ(RowText(1, 1, 3), "aX ");
  Write("\rZ\n");
  EXPECT_EQ(RowText(1, 1, 2), "ZX");
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);
  Write("\a\x01");
  EXPECT_EQ(GetCellChar(2, 2), 0x01);  // other control bytes are glyphs
}

TEST_F(ConsoleTest, InsertDeleteAndClearToEndOfLine) {
  for (int r = 1; r <= 4; ++r) {
    GotoXY(1, r);
    Write(std::string(3, static_cast<char>('0' + r)));
  }
  Window(1, 1, 80, 4);
  GotoXY(2, 2);
  InsLine();
  EXPECT_EQ(RowText(2, 1, 3), "   ");
  EXPECT_EQ(RowText(3, 1, 3), "222");
  EXPECT_EQ(RowText(4, 1, 3), "333");  // row 4's old text fell off the window
  DelLine();
  EXPECT_EQ(RowText(2, 1, 3), "222");
  EXPECT_EQ(RowText(4, 1, 3), "   ");
  GotoXY(2, 1);
  ClrEol();
  EXPECT_EQ(RowText(1, 1, 3), "1  ");
}

TEST_F(ConsoleTest, BoxesDoNotScrollAtTheScreensEdge) {
  SetCell(1, 1, 'k', 0x07);
  DrawBox(15, 0, 29, 11, 50, 25);
  DrawBox(15, 1, 1, 3, 80, 7);
  EXPECT_EQ(GetCellChar(1, 1), 'k');
  EXPECT_EQ(GetCellChar(25, 50), 0xBC);
  EXPECT_EQ(GetCellChar(7, 80), 0xBC);
  EXPECT_EQ(GetCellAttribute(7, 80), 0x1F);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(ConsoleTest, MouseCursorOnlyWhileTheMouseIsInUse) {
  SetCell(11, 40, 'q', 0x71);
  const auto before = PageBytes();
  DrawMouseCursor();
  EraseMouseCursor();
  EXPECT_EQ(PageBytes(), before);
  Mouse().MouseEnabled = true;
  // Not before the mouse has been touched: the block would hide a letter.
  DrawMouseCursor();
  EraseMouseCursor();
  EXPECT_EQ(PageBytes(), before);
  PushMouseReport({MouseReport::Move, 0, 11, 40});
  DrawMouseCursor();
  EXPECT_EQ(GetCellChar(11, 40), 0xDB);
  EXPECT_EQ(GetCellAttribute(11, 40), 0x0F);  // over a selected program link: white
  EraseMouseCursor();
  EXPECT_EQ(PageBytes(), before);
}

TEST_F(ConsoleTest, AttributeVocabularyFollowsTheBackground) {
  Colours().BackgroundColour = 1;
  EXPECT_EQ(TextAttribute(), 0x1F);
  EXPECT_EQ(FoundAttribute(), 0x19);
  Colours().BackgroundColour = 5;
  EXPECT_EQ(TextAttribute(), 0x5F);
  EXPECT_EQ(FoundAttribute(), 0x59);
  EXPECT_TRUE(IsLinkCellAttribute(LinkAttribute));
  EXPECT_FALSE(IsLinkCellAttribute(0x5F));
  EXPECT_FALSE(IsLinkCellAttribute(0x59));
  EXPECT_FALSE(IsLinkCellAttribute(0x0F));
  EXPECT_TRUE(IsMarkCellAttribute(MarkAttribute));
}

}  // namespace
