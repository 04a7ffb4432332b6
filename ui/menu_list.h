// The menu list: a column of text items with a highlight bar, chosen with
// the arrows and Enter, digit and letter shortcuts, or a click. The file
// menu shows its five commands with it and the file picker its pages.
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int kMenuItems = 24;
// Item i (from 1) is at index i - 1.
using MenuItems = std::array<std::string, kMenuItems>;

// Shows count items from (column, row) down in textColour on the scheme
// background, the one at selection highlighted, and returns when an item is
// chosen, its number in selection. "5" ends the program (exit code 0). For
// help topics 2, 3 and 18 it is a file list: keys come from the file list's
// input routine and F1 reads help from the picker's starting directory.
void MenuList(uint8_t textColour, uint8_t column, uint8_t row, int count, const MenuItems& items,
              int& selection, uint8_t helpTopic);

// Whether help topic belongs to a file prompt with a file list.
inline bool IsFileListTopic(uint8_t helpTopic) {
  return helpTopic == 2 || helpTopic == 3 || helpTopic == 18;
}
