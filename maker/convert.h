// Turning a text file into a link file: the acceptance checks on the first
// block of the input, the name of the new link file, and the conversion
// itself, one display line of at most 79 characters per 100-byte record.
//
// Line ends are those of this platform's text files: CR LF, a lone CR and a
// lone LF all end a line. Input that is valid UTF-8 with non-ASCII
// characters is stored in code page 437, typographic characters it lacks
// (quotes, dashes, the ellipsis, the euro sign, ...) in their nearest
// form, and a message then tells how many characters had none and became
// '?'; any other input is stored byte for byte. The screens around the
// command (prompt, menu) are the file menu's.
#pragma once
#include <cstdint>
#include <functional>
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

// What a conversion asks of whoever runs it: the file menu's screens, or
// the command line's reports. Hooks left empty are skipped (an existing
// output is then left alone).
struct ConversionHooks {
  // The link file exists already: true to replace it.
  std::function<bool(const std::string& outputName)> replaceExisting;
  // Just before the link file is created.
  std::function<void()> creating;
  // The link file has been created and the conversion starts.
  std::function<void(const std::string& outputName)> started;
  // Input bytes taken so far, after every block.
  std::function<void(int64_t bytes)> progress;
  // After a conversion that was done: how many characters had no form and
  // became '?', and the line (record) of the first. Not called when none did.
  std::function<void(int64_t count, int64_t firstLine)> unknown;
};

enum class ConversionResult { Done, Failed, Declined };

// The Text File command without a screen: the acceptance checks on the
// first block, the question about an existing output and the conversion
// into outputName through a temporary file and a rename. message is the
// failure's text (nullptr when Done or Declined). Touches no terminal.
ConversionResult ConvertTextFile(const std::string& name, const std::string& outputName,
                                 const ConversionHooks& hooks, const char*& message);

// The link file name made from an input name: the directory part dropped,
// the rest cut after its first '.' and "qdv" appended (".qdv" when it has
// no '.'). Always a name in the current directory.
std::string LinkFileNameFor(std::string_view name);
