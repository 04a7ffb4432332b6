// The help viewer over dorvask.hlp: one page by topic, full screen, paged
// through the topic ring with N and L until E or Escape. The screen, window,
// attribute and cursor position are as before when it returns; the text
// cursor stays hidden. Where the help file is found: ui/help_file.h.
//
// HelpPage, one 2000-byte record per topic t at record t - 1:
//
//   offset    size  field
//   f * 80    1     length of field f (0..79; a larger byte is read as 79)
//   f * 80+1  79    its characters, code page 437
//
// for fields f = 0..24; fields 0..19 are shown, 20..24 never.
#pragma once
#include <cstdint>

#include "ui/help_file.h"

void HelpViewer(uint8_t topic);

// The title a topic shows on row 2 (none for topics outside the ring), and
// the topics that N and L lead to.
const char* HelpTopicTitle(uint8_t topic);
uint8_t NextHelpTopic(uint8_t topic);
uint8_t LastHelpTopic(uint8_t topic);
