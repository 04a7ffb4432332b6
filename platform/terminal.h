// The real terminal: the ncursesw renderer of the page and the decoder of
// keys and mouse reports, installed as the input backend. The terminal is
// restored on every end: through the exit chain (its restore runs last),
// on every signal whose default would end the program (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT, SIGUSR1, ...: the chain runs, then the program ends by
// that signal), when main returns, on std::terminate and on a crash. Ctrl-Z
// suspends the program (the terminal given back, drawn whole on return).
#pragma once

// Takes the terminal, installs the backend and puts the terminal's restore
// at the bottom of the exit chain. Returns false, with a message on
// standard error, when standard input or output is not a terminal or no
// terminal description can be used; the terminal is then left untouched.
bool StartTerminal();

// Hands the terminal to a child program in its ordinary (shell) state, and
// takes it back, redrawing the whole page on the next Present. Both do
// nothing without a started terminal.
void SuspendTerminal();
void ResumeTerminal();

// For a child program's run (child_process.cpp): whether a started terminal
// is held (also while it is handed over); a descriptor that becomes
// readable when a signal arrives (-1 without a terminal), emptied by
// DrainTerminalWake; whether an ending signal has come.
bool TerminalStarted();
int TerminalWakeDescriptor();
void DrainTerminalWake();
bool TerminalEndRequested();
// The terminal went away (a read or write failed with it, or it hung up):
// the program is to end as on SIGHUP.
void TerminalLost();
// Acts on what signals asked for: a stop, a continue (redrawn only when
// the terminal is held), or the end through the exit chain.
void CheckTerminalSignals();
