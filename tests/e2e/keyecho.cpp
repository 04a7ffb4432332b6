// keyecho: the terminal backend's test program. It takes the terminal,
// draws the colour vocabulary, a double-line box and some CP437 glyphs,
// then shows the DOS codes of every key that arrives on row 12, and of a
// left click (made into a key by the message input routine) with an "M".
// 'c' flips one cell (row 20, column 5) and nothing else, so that the cost
// of a one-cell change can be measured; 's' hands the terminal over for a
// moment, as a child program gets it; 'q' ends through Halt(0). The
// abnormal ends: '$' calls exit(3) past the exit chain, '!' throws an
// exception nobody catches, '%' crashes.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/input.h"
#include "platform/mouse_driver.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "ui/input_routines.h"
#include "ui/screen.h"

namespace {
ExitProc gPrevious = nullptr;

void KeyechoExit() {
  SetExitProc(gPrevious);
  SetCurrentAttribute(0x07);
  Window(1, 1, 80, 25);
  ClrScr();
  SetTextCursorVisible(true);
  WriteLn("keyecho ended");
}

// Each sample's text is its attribute in hex, from column 2 + 8 * index of row 3.
constexpr uint8_t kSamples[] = {
    StatusAttribute,       ProgramLinkAttribute, SelectedLinkAttribute, MarkAttribute,
    EditorStatusAttribute, 0x09,                 0x8F,                  SelectedProgramLinkAttribute,
    NoticeAttribute,
};

void DrawScreen() {
  SetCurrentAttribute(0x0F);
  ClrScr();
  for (int c = 1; c <= 80; ++c) SetCell(1, c, ' ', StatusAttribute);
  const std::string title = "keyecho: keys show on row 12; q ends";
  for (std::size_t i = 0; i < title.size(); ++i)
    SetCell(1, static_cast<int>(i) + 2, static_cast<uint8_t>(title[i]), StatusAttribute);
  for (std::size_t i = 0; i < std::size(kSamples); ++i) {
    char text[8];
    std::snprintf(text, sizeof text, " %02Xh ", kSamples[i]);
    for (int k = 0; text[k]; ++k)
      SetCell(3, 2 + static_cast<int>(i) * 8 + k, static_cast<uint8_t>(text[k]), kSamples[i]);
  }
  DrawBox(14, 0, 2, 5, 40, 9);
  // Glyphs inside the box: smiley, house, e acute, pi, shade, block, NUL.
  const uint8_t glyphs[] = {0x01, 0x7F, 0x82, 0xE3, 0xB0, 0xDB, 0x00};
  for (std::size_t i = 0; i < std::size(glyphs); ++i)
    SetCell(7, 4 + static_cast<int>(i) * 2, glyphs[i], 0x0F);
  SetCell(20, 5, 'A', 0x0F);
  SetCurrentAttribute(0x0F);
  GotoXY(1, 12);
}
}  // namespace

int main() {
  if (!StartTerminal()) return 1;
  gPrevious = CurrentExitProc();
  SetExitProc(KeyechoExit);
  DrawScreen();
  Mouse() = MouseState{};
  Mouse().MouseEnabled = MouseReset();
  DrawMouseCursor();
  for (int n = 1;; ++n) {
    const uint8_t k = MessageInput();
    const bool fromMouse = Mouse().KeyFromMouse;
    if (!fromMouse && k == 'q') Halt(0);
    if (!fromMouse && k == '$') std::exit(3);
    if (!fromMouse && k == '!') throw std::runtime_error("keyecho: thrown on request");
    if (!fromMouse && k == '%') std::raise(SIGSEGV);
    if (!fromMouse && k == 's') {
      SuspendTerminal();
      std::printf("shell mode\n");
      std::fflush(stdout);
      usleep(300 * 1000);
      ResumeTerminal();
      --n;
      continue;
    }
    if (!fromMouse && k == 'c') {
      SetCell(20, 5, GetCellChar(20, 5) == 'A' ? 'B' : 'A', 0x0F);
      --n;
      continue;
    }
    char text[40];
    if (k == 0)
      std::snprintf(text, sizeof text, "#%d 00 %02X%s", n, NextScanCode(fromMouse),
                    fromMouse ? " M" : "");
    else
      std::snprintf(text, sizeof text, "#%d %02X%s", n, k, fromMouse ? " M" : "");
    EraseMouseCursor();
    GotoXY(1, 12);
    ClrEol();
    Write(text);
    DrawMouseCursor();
  }
}
