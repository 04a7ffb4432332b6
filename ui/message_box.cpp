// MessageBox and YesNoPrompt.
#include "ui/message_box.h"

#include <string>

#include "platform/console.h"
#include "platform/input.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "ui/help_viewer.h"
#include "ui/input_routines.h"
#include "ui/screen.h"

namespace {
// The box covers rows 9 to 15 and columns 25 to 55, so kCells is 7 × 31 = 217 cells.
constexpr int kTop = 9, kBottom = 15, kLeft = 25, kRight = 55;
constexpr int kCells = (kBottom - kTop + 1) * (kRight - kLeft + 1);

struct BoxSave {
  uint8_t cells[kCells][2];
};

// Walks the rows top to bottom and each row left to right; RestoreArea must walk in the same order
// so that index i names the same cell.
void SaveArea(BoxSave& s) {
  int i = 0;
  for (int r = kTop; r <= kBottom; ++r)
    for (int c = kLeft; c <= kRight; ++c, ++i) {
      s.cells[i][0] = GetCellChar(r, c);
      s.cells[i][1] = GetCellAttribute(r, c);
    }
}

void RestoreArea(const BoxSave& s) {
  int i = 0;
  for (int r = kTop; r <= kBottom; ++r)
    for (int c = kLeft; c <= kRight; ++c, ++i) SetCell(r, c, s.cells[i][0], s.cells[i][1]);
}

// The frame and the interior are drawn in a narrowed window, then the full screen is set back so
// that later GotoXY calls use screen coordinates.
void DrawFrame(uint8_t border) {
  DrawBox(border, Colours().BackgroundColour, kLeft, kTop, kRight, kBottom);
  Window(kLeft + 1, kTop + 1, kRight - 1, kBottom - 1);
  SetCurrentAttribute(0x70);
  ClrScr();
  Window(1, 1, 80, 25);
}
}  // namespace

void MessageBox(std::string_view message) {
  const std::string text(message.substr(0, 255));
  const uint8_t attr = CurrentAttribute();
  const int col = WhereX(), row = WhereY();
  // The mouse block is erased before the save, so the saved cells never hold it.
  EraseMouseCursor();
  BoxSave save;
  SaveArea(save);
  DrawFrame(12);
  // A message of two lines (split at '\n') takes rows 11 and 12.
  const size_t split = text.find('\n');
  GotoXY(27, 11);
  WriteLn(text.substr(0, split));
  if (split != std::string::npos) {
    GotoXY(27, 12);
    WriteLn(text.substr(split + 1));
  }
  GotoXY(27, 13);
  WriteLn("Enter to Continue");
  if (Mouse().MouseEnabled) {
    GotoXY(27, 14);
    WriteLn("Or Left-Click");
  }
  // Parks the cursor just after "Enter to Continue": 17 characters from column 27 end at 43.
  GotoXY(44, 13);
  DrawMouseCursor();
  for (;;) {
    uint8_t k = MessageInput();
    // An extended key's scan code is taken and dropped; only Enter ends the box.
    if (k == 0) {
      NextScanCode(Mouse().KeyFromMouse);
      continue;
    }
    if (k == key::Enter) break;
  }
  EraseMouseCursor();
  RestoreArea(save);
  SetCurrentAttribute(attr);
  DrawMouseCursor();
  GotoXY(col, row);
}

bool YesNoPrompt(std::string_view question, uint8_t helpTopic) {
  const std::string text(question.substr(0, 255));
  EraseMouseCursor();
  const uint8_t attr = CurrentAttribute();
  const int col = WhereX(), row = WhereY();
  SetTextCursorVisible(false);
  BoxSave save;
  SaveArea(save);
  DrawFrame(10);
  GotoXY(26, 11);
  WriteLn(text);
  GotoXY(27, 13);
  WriteLn("  <Y>es    <N>o");
  DrawMouseCursor();
  // Every other key loops; only Y, y, N or n returns an answer.
  bool answer = false;
  for (;;) {
    uint8_t k = QuestionInput();
    if (k == 0) {
      if (NextScanCode(Mouse().KeyFromMouse) == scan::F1) HelpViewer(helpTopic);
      continue;
    }
    if (k == 'Y' || k == 'y') {
      answer = true;
      break;
    }
    if (k == 'N' || k == 'n') break;
  }
  // The mouse block is erased before the restore, since erasing afterwards would write a box cell
  // over the restored screen.
  EraseMouseCursor();
  RestoreArea(save);
  DrawMouseCursor();
  SetCurrentAttribute(attr);
  SetTextCursorVisible(true);
  GotoXY(col, row);
  return answer;
}
