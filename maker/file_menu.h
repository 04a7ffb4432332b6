// The opening file menu: convert a text file, load or create a link file,
// delete one, or quit. Returns only when a command has produced a link file
// to open, whose name is then in fileName.
#pragma once
#include <string>

void FileMenu(std::string& fileName);

// The item the menu's highlight starts on: the last one chosen, 1 (Text
// File) at program start.
int& FileMenuLastChoice();
