// The real terminal: the ncursesw renderer of the page and the decoder of
// keys and mouse reports, installed as the input backend. The terminal is
// restored on every end: through the exit chain (its restore runs last),
// on SIGTERM, SIGHUP and SIGINT (which end the program through Halt(0)),
// when main returns, on std::terminate and on a crash.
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
