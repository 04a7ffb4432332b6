// Where the help file dorvask.hlp (help pages and the settings record) is
// found, how it is opened, and the user's own copy. Both programs use these.
//
// Searched in this order; the first folder that holds one wins:
//
//   folder                                   whose copy
//   the current folder                       the user's
//   $XDG_CONFIG_HOME/quendal (~/.config/..)  the user's
//   the folder that holds the program        the installation's
//   the installation's share folder          the installation's
//
// The user's copy is opened for reading and writing, so one that the user
// marked read-only cannot be opened and gives the defaults (and "Cannot
// access help file"). The installation's copy is shared by every user and
// belongs to the installer: it is only read, and an option word is stored
// in a copy made from it in the user's configuration folder.
#pragma once
#include <string>
#include <vector>

#include "platform/files.h"

constexpr const char* kHelpFileName = "dorvask.hlp";
constexpr int kHelpRecordSize = 2000;

struct HelpFileLocation {
  std::string path;         // the bare name when no folder holds one
  bool installed = false;   // the installation's copy: read, never written
};

HelpFileLocation FindHelpFile();

// The help file: its path, as FindHelpFile found it.
std::string HelpFilePath();

// Opens the help file found as a file of 2000-byte records, in the mode its
// owner allows (above). 0 or a DOS error.
int OpenHelpFile(DosFile& f);

// Opens the help file for storing a setting: when the one found is the
// installation's, the user's own copy is made from it first (in one piece:
// a copy is either whole or absent) and opened instead. 0 or a DOS error.
int OpenHelpFileForUpdate(DosFile& f);

// The folders searched, in order, for the usage text (those not known are
// left out).
std::vector<std::string> HelpFileFolders();
