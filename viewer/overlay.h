// The overlay loader: the viewing logic lives in the shared object
// DOVRANE.OVR, opened with dlopen and closed again whenever the overlay
// buffer is emptied (before every program run); the next overlaid call
// opens it again. A file that is missing or is no loadable object is
// recorded when the loader is set up, and the first overlaid call then
// stops the program with a run-time error report, as the run-time
// library's overlay manager did.
//
// Where it is looked for: the viewer's own folder first, then each
// absolute folder of PATH. The current folder is not searched: it is where
// the documents being read live, and a DOVRANE.OVR found there would run
// its code inside the viewer.
#pragma once
#include <string>

#include "viewer/resident.h"

// The name the loader is opened with; the file it stands for is
// kOverlayFile.
constexpr const char* kOverlayOpenName = "DOVRANE.OVR2";
constexpr const char* kOverlayFile = "DOVRANE.OVR";
constexpr int kOverlayBufferBytes = 35000;

// Run-time error numbers of the overlay manager; also the exit codes.
constexpr int kOverlayNotFound = 208;
constexpr int kOverlayReadError = 209;

// Sets the loader up: the name is cut to the 8.3 file name, found along
// the search path and opened once to check it. A failure is only recorded.
void OverlayOpen(const std::string& openName);
// Where the file was found (empty when it was not).
const std::string& OverlayPath();
// Unloads the overlay; the next call loads it again.
void OverlayEmptyBuffer();

// The calls into the overlay for the resident loop. Each loads the overlay
// when it is not loaded; a load that fails ends the program with the
// run-time error report (exit code 208 or 209).
ViewingCalls OverlayCalls();

// Where the file named name is found: dir (the viewer's folder) first,
// then each absolute folder of path (a PATH value). Empty when none holds
// a regular file of that name.
std::string FindOverlayFile(const std::string& name, const std::string& dir,
                            const std::string& path);

// The report that ends the program: the exit chain runs (the terminal is
// given back) and the text goes to standard error below the credit line.
[[noreturn]] void RunTimeError(int number, const std::string& detail);
// Puts the writer of that report into the exit chain; installed before the
// terminal is taken, so that it runs after the terminal's restore.
void InstallRunTimeErrorReport();
