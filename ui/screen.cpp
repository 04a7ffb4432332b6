// Boxes, the cursor switch, the screen save buffer and the mouse cursor.
#include "ui/screen.h"

#include "ui/ui_state.h"

#include <cstring>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/heap.h"
#include "platform/mouse_driver.h"
#include "platform/video.h"

namespace {
uint8_t* gSaveBuffer = nullptr;
uint64_t gSaveSerial = 0;
}  // namespace

ColourScheme& Colours() { return Ui().colours; }
MouseState& Mouse() { return Ui().mouse; }

bool IsLinkCellAttribute(uint8_t attribute) {
  return attribute > 0x0F && attribute != TextAttribute() && attribute != FoundAttribute();
}

void DrawBox(uint8_t borderColour, uint8_t background, uint8_t left, uint8_t top, uint8_t right,
             uint8_t bottom) {
  TextBackground(background);
  TextColor(MonochromeVideo() ? 15 : borderColour);
  TextBackground(background);
  Window(1, 1, 80, 25);
  // Cells are set directly: a corner in column 80 of row 25 must not scroll.
  const uint8_t a = CurrentAttribute();
  SetCell(top, left, 0xC9, a);
  SetCell(top, right, 0xBB, a);
  SetCell(bottom, left, 0xC8, a);
  SetCell(bottom, right, 0xBC, a);
  for (int c = left + 1; c <= right - 1; ++c) SetCell(top, c, 0xCD, a);
  for (int c = left + 1; c <= right - 1; ++c) SetCell(bottom, c, 0xCD, a);
  for (int r = top + 1; r <= bottom - 1; ++r) SetCell(r, left, 0xBA, a);
  for (int r = top + 1; r <= bottom - 1; ++r) SetCell(r, right, 0xBA, a);
  GotoXY(left, top);
}

void SetTextCursorVisible(bool visible) { SetHardwareCursorVisible(visible); }

void TakeScreenSaveBuffer() {
  gSaveBuffer = static_cast<uint8_t*>(HeapTake(kScreenBytes));
  gSaveSerial = HeapSerial(gSaveBuffer);
}

uint8_t* ScreenSaveBuffer() {
  // The buffer goes with the heap when a program run releases everything;
  // a caller that saves before the fresh one is taken still gets one.
  // (A block at the same address taken since is another block.)
  if (!gSaveBuffer || HeapSerial(gSaveBuffer) != gSaveSerial) TakeScreenSaveBuffer();
  return gSaveBuffer;
}

void SaveScreen() { std::memcpy(ScreenSaveBuffer(), Video().bytes, kScreenBytes); }
void RestoreScreen() { std::memcpy(Video().bytes, ScreenSaveBuffer(), kScreenBytes); }

void EraseMouseCursor() {
  MouseState& m = Mouse();
  if (!m.MouseEnabled || !m.CursorShown) return;
  SetCell(m.MouseRow, m.MouseColumn, m.MouseCursorSave[0], m.MouseCursorSave[1]);
}

void DrawMouseCursor() {
  MouseState& m = Mouse();
  if (!m.MouseEnabled) return;
  const int r = m.MouseRow, c = m.MouseColumn;
  if (!m.CursorShown) {
    // Nothing was drawn (or erased) before: the first draw needs no erase.
    MouseTrackCursor(r, c);
    if (!MouseEverReported()) return;
    m.CursorShown = true;
  }
  m.MouseCursorSave[0] = GetCellChar(r, c);
  m.MouseCursorSave[1] = GetCellAttribute(r, c);
  SetCell(r, c, 0xDB, m.MouseCursorSave[1] == 0x70 ? 0x00 : 0x0F);
  MouseTrackCursor(r, c);
}

std::string NameOnScreen(std::string_view name) {
  std::string s = IsUtf8WithNonAscii(name) ? Utf8ToCp437(name) : std::string(name);
  for (char& c : s)
    if (c == '\a' || c == '\b' || c == '\n' || c == '\r') c = '?';
  return s;
}

void WhiteOnBackground() {
  Window(1, 1, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
}

void PutText(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && col + int(i) <= kScreenCols; ++i)
    SetCell(row, col + int(i), static_cast<uint8_t>(text[i]), attr);
}
