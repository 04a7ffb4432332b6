// MenuList: draws the items, moves the highlight and turns keys and clicks
// into a chosen item. What the items mean is the caller's business; this
// file knows only two of them by sight: the file menu's Quit (which makes
// Escape do nothing) and the file lists of the picker (topics 2, 3, 18).
#include "ui/menu_list.h"

#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/files.h"
#include "platform/scan_codes.h"
#include "ui/file_picker.h"
#include "ui/help_viewer.h"
#include "ui/input_routines.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kHighlight = 0x70;  // black on light grey
constexpr uint8_t kFirstListCode = 0x65, kLastListCode = 0x71;  // "e".."q": items 1..13
constexpr uint8_t kListHelpCode = 0xFA;                         // the file list's help label

void WriteItem(const MenuItems& items, uint8_t textColour, uint8_t column, uint8_t row, int i,
               bool highlighted) {
  if (highlighted) {
    SetCurrentAttribute(kHighlight);
  } else {
    TextColor(textColour);
    TextBackground(Colours().BackgroundColour);
  }
  GotoXY(column, row + i - 1);
  Write(items[i - 1]);
}

// The file menu's five items end with Quit: there Escape must not choose it.
bool EndsWithQuit(int count, const MenuItems& items) {
  return count == 5 && items[4] == "Quit" + std::string(18, ' ');
}

void Help(uint8_t helpTopic) {
  if (!IsFileListTopic(helpTopic)) {
    HelpViewer(helpTopic);
    return;
  }
  // The picker may stand in another directory; the help file is looked
  // for where the prompt was opened.
  // A folder that cannot be entered leaves the help looked for where it is.
  std::string here;
  const bool known = GetCurrentDir(here) == 0;
  (void)ChangeDir(PickerStartDir());
  HelpViewer(helpTopic);
  if (known) (void)ChangeDir(here);
}
}  // namespace

void MenuList(uint8_t textColour, uint8_t column, uint8_t row, int count, const MenuItems& items,
              int& selection, uint8_t helpTopic) {
  if (count < 1) count = 1;
  if (count > kMenuItems) count = kMenuItems;
  if (selection < 1 || selection > count) selection = 1;
  const bool fileList = IsFileListTopic(helpTopic);

  Window(1, 1, 80, 25);
  for (int i = 1; i <= count; ++i) WriteItem(items, textColour, column, row, i, false);
  WriteItem(items, textColour, column, row, selection, true);
  DrawMouseCursor();

  for (;;) {
    const uint8_t k = fileList ? FileListInput() : MenuInput();
    if (k >= '1' && k <= '4') {
      // A number past the last item would choose nothing that is shown.
      if (k - '0' > count) continue;
      selection = k - '0';
      return;
    }
    if (k == '5') {
      selection = 5;
      Halt(0);
    }
    if (fileList && k >= kFirstListCode && k <= kLastListCode) {
      if (k - 100 > count) continue;
      selection = k - 100;
      return;
    }
    if (k == key::Enter) return;
    if (k == key::Esc) {
      if (EndsWithQuit(count, items)) continue;
      selection = count;
      return;
    }
    if (k == kListHelpCode && fileList) {
      Help(helpTopic);
      continue;
    }
    if (k != 0) continue;

    const uint8_t scanCode = NextScanCode(Mouse().KeyFromMouse);
    if (scanCode == scan::F1) {
      Help(helpTopic);
    } else if (scanCode == scan::Down || scanCode == scan::Up) {
      EraseMouseCursor();
      WriteItem(items, textColour, column, row, selection, false);
      if (scanCode == scan::Down) selection = selection == count ? 1 : selection + 1;
      else selection = selection == 1 ? count : selection - 1;
      WriteItem(items, textColour, column, row, selection, true);
      DrawMouseCursor();
    }
  }
}
