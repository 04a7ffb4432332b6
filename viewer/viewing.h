// The viewing logic, the contents of the overlay DOVRANE.OVR: a reader for
// finished link files made of the maker's own parts (page display, cursor
// movement, following and the history, help, the prompts), with nothing
// that writes to the document. The resident part (resident.h) calls the
// two entry points below through the overlay loader.
//
// What the resident variables hold for it:
//   var1, var2, var3  cacheFirst, topRecord, cacheCount of the page shown
//   var4              the link index of the program button being run
//   var5              0: start afresh; 1: coming back from a program run
//   viewer text       the link file's name
//   var9              1 once the command line's file has been opened
#pragma once
#include <cstdint>
#include <string>

constexpr uint8_t kViewerHelpTopic = 19;
constexpr uint8_t kRunPromptHelpTopic = 12;

extern "C" {
// Settings, initial state, the screen save buffer and the heap mark.
void ViewerInit();
// Opens a document (the command line's or one asked for) or comes back to
// the page of the last program run, and reads until the reader finishes
// (RunRequest clear) or asks for a program button to be run (RunRequest
// set, with the program, its arguments and the swap method).
void ViewerMain(int32_t& cacheFirst, int32_t& topRecord, int32_t& cacheCount, int32_t& linkIndex,
                uint16_t& phase, std::string& programPath, std::string& arguments,
                std::string& fileName, uint16_t& commandLineDone);
}

