// The exit procedure chain and the program's end.
//
// As on DOS, one variable holds the installed exit procedure; installing one
// keeps the previous, and each procedure puts its predecessor back before it
// returns, so all of them run when the program ends by any path.
#pragma once

using ExitProc = void (*)();

// The currently installed procedure (may be null).
ExitProc CurrentExitProc();
void SetExitProc(ExitProc proc);

// Runs the chain and ends the process with the code. Tests replace the end
// itself with SetHaltHandler (the chain still runs first).
[[noreturn]] void Halt(int code);

// Runs the chain, then ends the process by the signal's own default action,
// so that the parent sees which signal ended it (a shell's status 128 + sig).
// A test's halt handler is given 128 + sig.
[[noreturn]] void HaltBySignal(int sig);
// Ends the process by the signal's default action at once, without the
// chain (it has run, or cannot).
[[noreturn]] void EndBySignal(int sig);

// handler(code) must not return normally (tests throw HaltCalled).
void SetHaltHandler(void (*handler)(int code));

struct HaltCalled {
  int code;
};
