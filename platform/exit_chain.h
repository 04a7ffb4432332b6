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

// handler(code) must not return normally (tests throw HaltCalled).
void SetHaltHandler(void (*handler)(int code));

struct HaltCalled {
  int code;
};
