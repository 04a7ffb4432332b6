// The name prompts of the file commands, and the Link command's prompt that
// the maker's file menu and the reader both open documents with.
#pragma once
#include <cstdint>
#include <string>

struct PromptLayout {
  const char* text;
  bool extensionHint;  // "Must have .qdv extension" on row 8
  bool fileList;       // "DnArrow: File Menu" on row 16
  uint8_t helpTopic;
};
constexpr PromptLayout kLinkPrompt{"Link File to load: ", true, true, 3};

// The prompt screen; returns the name typed (or picked), trimmed and in
// lower case, empty when the user backed out.
std::string PromptForName(const PromptLayout& p);

// The Link command's prompt (with its file list): true with the name typed
// or picked in fileName when it is a link file; otherwise its message has
// been shown, or the user backed out (backedOut says which), and fileName
// is unchanged.
bool AskForLinkFile(std::string& fileName, bool* backedOut = nullptr);

// Null when name has ".qdv" in it (in any case) and its first records are link records;
// else the message the Link command shows for it.
const char* LinkFileProblem(const std::string& name);

// Clearing rows top to bottom; text at a place, in the console's colours.
void ClearRows(int top, int bottom);
void PutTextAt(int column, int row, const std::string& text);
