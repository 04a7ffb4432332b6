// What every fuzz target shares: a fresh headless platform per input, Halt
// turned into an exception, and a scratch folder made current.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reading/maker_state.h"
#include "support/headless.h"
#include "maker/link_screen.h"

// Resets page, console, keyboard, mouse, shared state and heap; installs
// input as the backend; makes Halt throw HaltCalled.
void ResetForFuzz(HeadlessInput& input);

// A scratch folder for the process, made current on first use and emptied
// on every call.
const std::string& FuzzFolder();
// The scratch folder, made on first use, left as it is.
const std::string& FuzzFolderPath();

// Writes bytes into name inside the scratch folder.
void WriteFile(const std::string& name, const uint8_t* data, size_t size);
std::string ReadFile(const std::string& name);

// Splits an input of the link-file targets: its first byte chooses how many
// of the bytes after it are keys (at most maxKeys); the rest is written as
// doc.qdv in the scratch folder, every record given kind 1 so that the file
// menu takes it as a link file (lengths, targets and columns stay as random
// as they came). Returns how many bytes the count and the keys took; file
// gets what was written.
size_t WriteLinkFileInput(const uint8_t* data, size_t size, size_t maxKeys, std::string& file);

// Runs the link screen until F8, the end of the keys or a Halt; returns
// the state it left.
MakerState RunLinkScreenOnInput();

// What the last input left: the screen page (characters and attributes)
// and every file in the scratch folder with its bytes.
std::string FuzzOutcome();

// Traps the conditions a fuzz target checks: prints and aborts.
#define FUZZ_CHECK(cond)                                                     \
  do {                                                                      \
    if (!(cond)) {                                                          \
      __builtin_fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      __builtin_abort();                                                    \
    }                                                                       \
  } while (0)
