// The message box and the yes/no question: what they show, which keys and
// clicks close them, and the 7 x 31 cells they put back.
#include "ui/message_box.h"

#include "platform/console.h"
#include "platform/mouse_driver.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "support/golden.h"
#include "support/test_support.h"
#include "ui/screen.h"

namespace {

class MessageBoxTest : public PlatformTest {
 protected:
  // A busy screen under the box: link colours and text all over it.
  void FillScreen() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        SetCell(r, c, static_cast<uint8_t>('a' + (r * 7 + c) % 26),
                static_cast<uint8_t>((r + c) % 3 == 0 ? LinkAttribute : 0x0F));
    SetCell(12, 30, 'L', SelectedLinkAttribute);
  }
  void WithMouseAt(int row, int col) {
    Mouse().MouseEnabled = true;
    MouseReset();
    Mouse().MouseRow = row;
    Mouse().MouseColumn = col;
    DrawMouseCursor();
  }
};

TEST_F(MessageBoxTest, ShowsTheMessageAndPutsEverythingBack) {
  FillScreen();
  WithMouseAt(12, 30);  // the mouse cursor inside the box area, on a selected link
  SetCurrentAttribute(0x1E);
  GotoXY(5, 20);
  const auto before = PageBytes();
  input.Then([] {
    EXPECT_EQ(RowText(11, 27, 39), "error loading");
    EXPECT_EQ(RowText(13, 27, 43), "Enter to Continue");
    EXPECT_EQ(RowText(14, 27, 39), "Or Left-Click");
    EXPECT_EQ(GetCellChar(9, 25), 0xC9);
    EXPECT_EQ(GetCellChar(15, 55), 0xBC);
    EXPECT_EQ(GetCellAttribute(9, 25), 0x0C);  // light red on black
    EXPECT_EQ(GetCellAttribute(10, 26), 0x70);
    EXPECT_EQ(WhereX(), 44);
    EXPECT_EQ(WhereY(), 13);
  });
  input.Key(key::Esc).Ext(scan::F1).Ext(scan::Down).Keys("yn ").Key(key::Enter);
  MessageBox("error loading file");
  EXPECT_TRUE(input.Done());
  EXPECT_EQ(PageBytes(), before);
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 20);
  EXPECT_EQ(GetWindow().right, 80);
}

TEST_F(MessageBoxTest, WithoutAMouseOnlyEnterIsOffered) {
  input.Then([] {
    EXPECT_EQ(RowText(13, 27, 43), "Enter to Continue");
    EXPECT_EQ(RowText(14, 27, 39), std::string(13, ' '));
    EXPECT_GOLDEN_SCREEN("message_box");
  }).Key(key::Enter);
  MessageBox("could not access file");
}

TEST_F(MessageBoxTest, AnyLeftClickClosesButARightClickDoesNot) {
  WithMouseAt(11, 40);
  input.Click(3, 3, 1).Click(3, 3);
  MessageBox("x");
  EXPECT_TRUE(input.Done());
  EXPECT_EQ(Mouse().MouseRow, 3);
}

TEST_F(MessageBoxTest, QuestionAnswersByKeysAndClicks) {
  struct Case {
    const char* name;
    std::function<void(HeadlessInput&)> script;
    bool answer;
  };
  const Case cases[] = {
      {"Y", [](HeadlessInput& in) { in.Keys("Y"); }, true},
      {"y", [](HeadlessInput& in) { in.Keys("y"); }, true},
      {"N", [](HeadlessInput& in) { in.Keys("N"); }, false},
      {"n", [](HeadlessInput& in) { in.Keys("n"); }, false},
      {"others ignored",
       [](HeadlessInput& in) {
         in.Key(key::Esc).Key(key::Enter).Ext(scan::F10).Ext(scan::Left).Keys("xY");
       },
       true},
      {"click Yes", [](HeadlessInput& in) { in.Click(13, 31); }, true},
      {"click No", [](HeadlessInput& in) { in.Click(13, 40); }, false},
      {"right click ignored",
       [](HeadlessInput& in) { in.Click(13, 40, 1).Click(13, 35).Click(13, 29); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillScreen();
    const auto before = PageBytes();  // the mouse cursor moves with a click: compare without it
    WithMouseAt(11, 40);
    c.script(input);
    EXPECT_EQ(YesNoPrompt("Delete the link?", 6), c.answer);
    EXPECT_TRUE(input.Done());
    EraseMouseCursor();
    EXPECT_EQ(PageBytes(), before);
    Mouse().MouseEnabled = false;
  }
}

TEST_F(MessageBoxTest, QuestionLayoutAndCursor) {
  SetTextCursorVisible(false);
  input.Then([] {
    EXPECT_EQ(RowText(11, 26, 41), "Delete the link?");
    EXPECT_EQ(RowText(13, 27, 41), "  <Y>es    <N>o");
    EXPECT_EQ(GetCellAttribute(9, 25), 0x0A);  // light green border
    EXPECT_FALSE(HardwareCursorVisible());
    EXPECT_GOLDEN_SCREEN("question_box");
  }).Keys("n");
  YesNoPrompt("Delete the link?", 6);
  EXPECT_TRUE(HardwareCursorVisible());
}

TEST_F(MessageBoxTest, F1InAQuestionOpensHelpAndTheQuestionStaysOpen) {
  // No help file here: the viewer reports it, is closed with Enter, and the
  // question is still waiting for its answer.
  TempDir dir;
  bool helpShown = false;
  input.Ext(scan::F1).Then([&] {
    helpShown = RowText(11, 27, 49) == "Cannot access help file";
  }).Key(key::Esc).Key(key::Enter).Then([] {
    EXPECT_EQ(RowText(11, 26, 41), "Delete the link?");
  }).Keys("y");
  EXPECT_TRUE(YesNoPrompt("Delete the link?", 6));
  EXPECT_TRUE(helpShown);
}

}  // namespace
