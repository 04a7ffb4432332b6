// The folders the programs know besides the current one: their own, the
// installation's share folder beside it, and the user's configuration
// folder. Names end in '/'; an empty name means the folder is not known.
#pragma once
#include <string>
#include <string_view>

// The folder that holds the running program.
std::string ProgramDirectory();
// The installation's share folder, found from the program's folder the way
// the installation laid them out (bin/ and share/quendal/ under one prefix),
// so that an installation moved to another prefix still finds it.
std::string InstalledDataDirectory();
// $XDG_CONFIG_HOME/quendal/ when that variable holds an absolute name, else
// $HOME/.config/quendal/ (HOME from the password file when unset).
std::string UserConfigDirectory();

// Makes a folder and the folders above it that are missing, the new ones
// readable by the user alone. 0 or a DOS error.
int MakeDirectories(std::string_view name);

// A fresh folder for the work files of one program run (the link history,
// the swap file), the program's own and nobody else's: made exclusively,
// readable by the user alone, under $XDG_RUNTIME_DIR when that is an
// absolute folder of the user's that no one else may write to, else under
// $TMPDIR (when absolute) or /tmp. Never among the user's own files. Its
// name ends in '/'. 0 or a DOS error.
int MakeWorkFolder(std::string& folder);
// Removes the folder when it is empty; a file in it that the program did
// not delete stays, and the folder with it.
void RemoveWorkFolder(const std::string& folder);

// For tests: the folder ProgramDirectory answers ("" puts the real one back).
void SetProgramDirectory(std::string_view dir);
