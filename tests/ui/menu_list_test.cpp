// The menu list: its drawing, the highlight moving and wrapping, the keys
// and clicks that choose, the Escape rule for the file menu, and "5".
#include "ui/menu_list.h"

#include "platform/mouse_driver.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "ui/screen.h"

namespace {

MenuItems FileMenuItems() {
  return {"Text  File            ", "Link            .qdv  ", "Blank           .qdv  ",
          "Delete          .qdv  ", "Quit                  "};
}

// Entry n is shown at index n, after "More" at index 0; "Top" and "Exit" follow, so a list of k
// files has k + 3 items and Exit is selection k + 3.
MenuItems ListItems(int entries) {
  MenuItems items;
  items[0] = "More";
  for (int i = 1; i <= entries; ++i) items[i] = "file" + std::to_string(i);
  items[entries + 1] = "Top    ";
  items[entries + 2] = "Exit   ";
  return items;
}

class MenuListTest : public PlatformTest {
 protected:
  // Runs the file menu's list starting on start; returns the selection.
  int RunMenu(int start, uint8_t topic = 1) {
    int selection = start;
    MenuList(15, 30, 16, 5, FileMenuItems(), selection, topic);
    EXPECT_TRUE(input.Done());
    return selection;
  }
  int RunList(int entries, int start = 1) {
    int selection = start;
    // The file list starts on row 12, so selection n is on row 11 + n.
    MenuList(15, 30, 12, entries + 3, ListItems(entries), selection, 3);
    EXPECT_TRUE(input.Done());
    return selection;
  }
  // Returns the one row in the range whose column 30 has the highlight attribute 0x70, 0 if none
  // has it, -1 if more than one has.
  static int HighlightedRow(int from, int to) {
    int found = 0;
    for (int r = from; r <= to; ++r)
      if (GetCellAttribute(r, 30) == 0x70) found = found ? -1 : r;
    return found;
  }
};

TEST_F(MenuListTest, DrawsItemsAndTheHighlight) {
  Colours().BackgroundColour = 1;
  input.Then([] {
    EXPECT_EQ(RowText(16, 30, 51), "Text  File            ");
    EXPECT_EQ(RowText(20, 30, 51), "Quit                  ");
    // With background 1 the plain items are 0x1F, and only the chosen row 18 (selection 3) is
    // 0x70.
    EXPECT_EQ(RowAttrs(16, 30, 51), std::vector<uint8_t>(22, 0x1F));
    EXPECT_EQ(RowAttrs(18, 30, 51), std::vector<uint8_t>(22, 0x70));
    EXPECT_EQ(HighlightedRow(16, 20), 18);
  }).Key(key::Enter);
  EXPECT_EQ(RunMenu(3), 3);
}

TEST_F(MenuListTest, ArrowsWrapBothWays) {
  const struct {
    const char* what;
    int start;
    std::vector<uint8_t> scans;
    int chosen;
  } cases[] = {
      {"up from the first to the last", 1, {scan::Up}, 5},
      {"down from the last to the first", 5, {scan::Down}, 1},
      {"down twice", 2, {scan::Down, scan::Down}, 4},
      {"round the whole ring upwards", 3, {scan::Up, scan::Up, scan::Up, scan::Up, scan::Up}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint8_t s : c.scans) input.Ext(s);
    // The highlight is checked on row 15 + chosen before Enter takes it.
    input.Then([&] { EXPECT_EQ(HighlightedRow(16, 20), 15 + c.chosen); }).Key(key::Enter);
    EXPECT_EQ(RunMenu(c.start), c.chosen);
  }
}

TEST_F(MenuListTest, DigitsChooseAtOnceAndFiveEndsTheProgram) {
  for (char k : {'1', '2', '3', '4'}) {
    input.Key(static_cast<uint8_t>(k));
    // A digit from 1 to 4 ends the menu at once with that selection, whatever the start.
    EXPECT_EQ(RunMenu(5), k - '0');
  }
  input.Key('5');
  int selection = 1;
  try {
    MenuList(15, 30, 16, 5, FileMenuItems(), selection, 1);
    ADD_FAILURE() << "5 did not end the program";
  } catch (const HaltCalled& h) {
    EXPECT_EQ(h.code, 0);
  }
  // The selection is already set to 5 before the program ends with code 0.
  EXPECT_EQ(selection, 5);

  // In a file list too, whatever its length.
  input.Key('5');
  selection = 1;
  try {
    MenuList(15, 30, 12, 3, ListItems(0), selection, 18);
    ADD_FAILURE() << "5 did not end the program from the file list";
  } catch (const HaltCalled& h) {
    EXPECT_EQ(h.code, 0);
  }
}

TEST_F(MenuListTest, FileMenuIgnoresEscapeRightClickAndLetters) {
  Mouse().MouseEnabled = true;
  MouseReset();
  // In the file menu the Escape key, a right click, these letters and F2 change nothing; Enter
  // takes the starting item 2.
  input.Key(key::Esc).Click(5, 5, 1).Keys("eEfiq").Ext(scan::F2).Key(key::Enter);
  EXPECT_EQ(RunMenu(2), 2);
}

TEST_F(MenuListTest, ClickOnAnItemChoosesIt) {
  Mouse().MouseEnabled = true;
  MouseReset();
  input.Click(19, 40);
  // Row 19 is the fourth item, counting from row 16.
  EXPECT_EQ(RunMenu(1), 4);
}

TEST_F(MenuListTest, FileListKeys) {
  const struct {
    const char* what;
    int entries;
    std::vector<uint8_t> keys;
    int chosen;
  } cases[] = {
      {"Escape chooses Exit", 3, {key::Esc}, 6},
      {"a right click chooses Exit", 3, {}, 6},
      {"e chooses More", 3, {'e'}, 1},
      {"h chooses the fourth item", 3, {'h'}, 4},
      {"letters and digits past the last item are ignored", 0, {'q', 'h', '4', '2'}, 2},
  };
  Mouse().MouseEnabled = true;
  MouseReset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A case with no keys is the right-click case: a press at row 3, column 3.
    if (c.keys.empty()) input.Press(3, 3, 1);
    for (uint8_t k : c.keys) input.Key(k);
    EXPECT_EQ(RunList(c.entries), c.chosen);
  }
}

TEST_F(MenuListTest, ClickInTheFileListChoosesThatRow) {
  Mouse().MouseEnabled = true;
  MouseReset();
  input.Click(14, 35);
  // Row 14 is the third row of the list from row 12.
  EXPECT_EQ(RunList(5), 3);
}

}  // namespace
