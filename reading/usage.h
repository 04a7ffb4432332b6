// The two words that only inform: --help prints a short usage and
// --version the version, on standard output, before the terminal is touched.
#pragma once
#include <cstdio>

enum class ProgramKind { Maker, Viewer };

// When argv[1] is exactly "--help" or "--version": prints the text and
// returns true (the caller then ends with exit code 0). Any other word is
// left to the program.
bool PrintInformation(int argc, char** argv, ProgramKind program);

// The maker's subcommands (convert, check, export) and their options.
void PrintCommandUsage(std::FILE* to);
