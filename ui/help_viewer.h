// The help viewer over dorvask.hlp: one page by topic, full screen, paged
// through the topic ring with N and L until E or Escape. The screen, window,
// attribute and cursor position are as before when it returns; the text
// cursor stays hidden.
#pragma once
#include <cstdint>

void HelpViewer(uint8_t topic);
