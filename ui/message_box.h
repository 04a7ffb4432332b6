// The two modal boxes in the middle of the screen (rows 9-15, columns
// 25-55): a message confirmed with Enter or a click, and a yes/no question.
// Both put back exactly the 7 x 31 cells they covered.
#pragma once
#include <cstdint>
#include <string_view>

// A message holding '\n' shows its second line on the row below the first.
void MessageBox(std::string_view message);
bool YesNoPrompt(std::string_view question, uint8_t helpTopic);
