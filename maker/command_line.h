// The maker's subcommands: convert, check and export, run from a script or
// a shell without a terminal.
#pragma once

// When argv[1] names a subcommand, runs it and returns its exit status (0
// all done, 1 some file failed or a problem was found, 2 wrong usage);
// otherwise returns -1 and the maker starts as usual. Touches no terminal:
// only standard output and standard error, and a progress bar on standard
// error when that is a terminal.
int RunSubcommand(int argc, char** argv);
