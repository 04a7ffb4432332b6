// Turning a text file into a link file: the acceptance checks on the first
// block of the input, the name of the new link file, and the conversion
// itself, one display line of at most 79 characters per 100-byte record.
//
// Line ends are those of this platform's text files: CR LF, a lone CR and a
// lone LF all end a line. Input that is valid UTF-8 with non-ASCII
// characters is stored in code page 437, typographic characters it lacks
// (quotes, dashes, the ellipsis, the euro sign, ...) in their nearest
// form, and a message then tells how many characters had none and became
// '?'; any other input is stored byte for byte. The screens around the command (prompt, menu) are the file menu's.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kTextBlockSize = 60000;

// The input block buffer and what the last read put in it.
struct TextBlock {
  uint8_t* bytes = nullptr;  // kTextBlockSize bytes, from the heap
  int32_t count = 0;         // valid bytes
  bool atEnd = false;        // the read that filled it reached the end of the file
};

// name: the typed name after TrimLowerCase, not empty. Runs the acceptance
// checks (each failure shown in a message box) and then the conversion.
// outputName is the new link file's name; done is true when it was written.
void CheckTextFile(const std::string& name, std::string& outputName, bool& done);

// Writes the link file from the input whose first block is in block. Sets
// outputName first, whatever happens after.
void ConvertToLinkFile(const std::string& name, TextBlock& block, std::string& outputName,
                       bool& done);

// The link file name made from an input name: the directory part dropped,
// the rest cut after its first '.' and "qdv" appended (".qdv" when it has
// no '.'). Always a name in the current directory.
std::string LinkFileNameFor(std::string_view name);
