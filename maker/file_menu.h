// The opening file menu: convert a text file, load or create a link file,
// delete one, or quit. Returns only when a command has produced a link file
// to open, whose name is then in fileName.
#pragma once
#include <string>

void FileMenu(std::string& fileName);

// The item the menu's highlight starts on: the last one chosen, 1 (Text
// File) at program start.
int& FileMenuLastChoice();

// The Link command's prompt (with its file list): true with the name typed
// or picked in fileName when it is a link file; otherwise its message has
// been shown, or the user backed out (backedOut says which), and fileName
// is unchanged.
bool AskForLinkFile(std::string& fileName, bool* backedOut = nullptr);

// Null when name has ".qdv" in it (in any case) and its first records are link records;
// else the message the Link command shows for it.
const char* LinkFileProblem(const std::string& name);
