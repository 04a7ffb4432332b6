// The maker's run-time settings and the SettingsRecord they come from.
//
// SettingsRecord: record 19 (from 0) of the help file, 2000 bytes:
//
//   offset  size  field          texts the option words store
//   0       80    mouse          "want mouse", "don't want mouse"
//   80      80    sensitivity    "sensitive", "not sensitive"
//   160     80    confirmation   "exec", "noexec"
//   240     80    colour         "black", "blue", "magenta"
//   320     80    swap           "disk", "memory"
//   400     1600  never interpreted; an update writes them back unchanged
//
// Each field is a length byte (0..79) and 79 character bytes. A stored text
// counts only when it equals one of the above exactly.
#pragma once
#include <cstdint>
#include <string>

constexpr int kSettingsRecord = 19;
constexpr int kSettingsFieldSize = 80;

// Program links run without "Execute program?".
bool& SkipRunPrompt();
// Swap methods allowed for a program run: 1 XMS, 2 EMS, 4 disk.
uint8_t& SwapMethod();
// The console attribute found at start, put back at exit.
uint8_t& StartAttribute();

// Applies an option word (argv[1], with argv[2] for "mouse") to the stored
// record, in the user's own copy when the help file found is the
// installation's (ui/help_file.h). True when the word was an option and the
// record was written.
bool StoreOptionWord(int argc, char** argv);

// Sets the defaults (mouse not wanted, questions asked, black, all swap
// methods) and then derives the settings from the stored record when it
// can be read; MouseThreshold keeps its value unless the record is read.
void ReadSettings();
