// What the benchmarks that drive the maker share.
#pragma once
#include "document/page_state.h"
#include "maker/link_screen.h"
#include "maker/maker_state.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/input.h"
#include "platform/mouse_driver.h"
#include "platform/video.h"
#include "ui/screen.h"

// Runs the link screen on input from the state a fresh start has, until the
// input ends it; returns the state it left.
inline MakerState RunLinkScreenFresh(InputBackend& input) {
  SetInputBackend(&input);
  ResetVideo();
  ResetConsole();
  ResetKeyboard();
  ResetMouseDriver();
  ReleaseHeap(0);
  Page() = PageState{};
  TakeScreenSaveBuffer();
  MakerState state;
  RunLinkScreen(state);
  SetInputBackend(nullptr);
  return state;
}
