// The two words that only inform: --help prints a short usage and
// --version the version, on standard output, before the terminal is touched.
#pragma once

enum class ProgramKind { Maker, Viewer };

// When argv[1] is exactly "--help" or "--version": prints the text and
// returns true (the caller then ends with exit code 0). Any other word is
// left to the program.
bool PrintInformation(int argc, char** argv, ProgramKind program);
