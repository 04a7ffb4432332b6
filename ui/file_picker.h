// The file picker, opened from a file-name prompt with Down: lists the
// current directory page by page, walks into directories and returns the
// full path of the chosen file, or an empty name.
#pragma once
#include <cstdint>
#include <string>

void FilePicker(uint8_t helpTopic, std::string& name);

// The current directory when the picker was opened; it goes back there when
// it closes, and the menu list reads help from there.
std::string& PickerStartDir();
