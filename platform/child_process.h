// Child programs: a program started with fork and exec in a pseudo-terminal
// that is relayed both ways to the real terminal and into a terminal
// emulator keeping the child's screen, as the child would have written
// into the page on the PC.
//
// The page's text (the console cursor included) is the child's screen at
// its start; at its end the child's screen is copied back into the page
// (the 25 rows that hold its last output, the first 80 columns), so that
// what the child left behind can be read and shown from the page.
#pragma once
#include <string>
#include <vector>

struct ChildOutcome {
  int startError = 0;  // errno of a start that failed; 0: the child ran
  int exitCode = 0;    // its exit code when it ended by itself
  int signal = 0;      // the signal that ended it, or 0
};

// Runs path (not searched along PATH) with argv (argv[0] included). With a
// started terminal, the terminal is handed to the child and stays handed
// over on return, in its ordinary modes, with the modes a child commonly
// leaves on (mouse reports, alternate screen, hidden cursor) switched off:
// the caller takes it back with ResumeTerminal. The child gets the default
// disposition of every signal, an empty signal mask, its own session with
// the pseudo-terminal as its controlling terminal, and no other open file
// of this program. A program that cannot be started returns at once, with
// the terminal not handed over when that is known beforehand.
ChildOutcome RunChild(const std::string& path, const std::vector<std::string>& argv);
