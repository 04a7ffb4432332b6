// Usage and version texts of the maker and the viewer. The help file's
// folders are listed as this user's run would search them.
#include "reading/usage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/places.h"
#include "ui/help_file.h"

#ifndef QUENDAL_VERSION
// The version printed by --version comes from the build when it defines QUENDAL_VERSION; otherwise
// the text "unknown" is shown.
#define QUENDAL_VERSION "unknown"
#endif

namespace {
// The four texts each program prints for --help. Continuation lines of synopsis start with seven
// spaces so they line up under the seven characters of "Usage: ".
struct ProgramText {
  const char* name;
  const char* what;
  const char* synopsis;
  const char* arguments;
};

constexpr ProgramText kMaker = {
    "quendal", "Quendal, the hypertext maker: turns text files into link files (.qdv)",
    "quendal [OPTION-WORD]\n"
    "       quendal convert [--force] FILE...\n"
    "       quendal check FILE.qdv...\n"
    "       quendal export --html|--text [-o OUT] FILE.qdv",
    "Option words (stored in the help file's settings and kept for later starts;\n"
    "one per start, letters in any case):\n"
    "  mouse [/1]       use the mouse (/1: most sensitive)   nomouse  do not\n"
    "  exec             ask before running a program button  noexec   do not ask\n"
    "  black, blue, magenta        background colour\n"
    "  disk, memory                how the maker steps aside for a program run\n"
    "Any other word is ignored; documents are opened from the file menu.\n"};

constexpr ProgramText kViewer = {
    "dovrane", "Dovrane, the hypertext reader: shows link files (.qdv) made by quendal",
    "dovrane [--] [FILE.qdv]",
    "With a file name the viewer shows that link file and ends when you leave\n"
    "it; without one it asks for a link file and starts again when you leave.\n"
    "Its settings are the ones the maker's option words stored.\n"};

// Shared by the maker's --help and PrintCommandUsage, so the subcommand list appears the same both
// times; the viewer never prints it.
constexpr const char* kCommands =
    "Commands (no terminal needed; exit status 0 all done, 1 a file failed or a\n"
    "problem was found, 2 wrong usage; each failure is one line on standard error):\n"
    "  convert [--force] FILE...   each text FILE becomes its link file beside it,\n"
    "        named as the file menu's Text File names it (notes.txt: notes.qdv);\n"
    "        an existing link file is left alone unless --force\n"
    "  check FILE.qdv...           prints FILE:RECORD:COLUMN: problem for a size\n"
    "        that is not whole records, a length over 80, link columns outside\n"
    "        1-80, overlapping links, targets that lead nowhere, program buttons\n"
    "        without a command; prints nothing for a sound document\n"
    "  export --text|--html [-o OUT] FILE.qdv   the document as UTF-8 text, or as\n"
    "        one HTML page in the link screen's colours, on standard output or\n"
    "        in OUT (written whole or not at all)\n";

// Printed in --help for both the maker and the viewer.
constexpr const char* kKeys =
    "Keys that terminals often keep for themselves have stand-ins:\n"
    "  F1 .. F9 = Alt-1 .. Alt-9 (Esc then the digit)   F10 = Alt-0\n"
    "  Ctrl-PgUp = Alt-Home   Ctrl-PgDn = Alt-End   F1 shows help on every screen\n";
}  // namespace

// Only argv[1] is looked at, and it must match "--version" or "--help" exactly, with no trimming
// or case folding. This differs from the option words, which are trimmed and lowered first. A
// false result leaves the word to the program and prints nothing.
bool PrintInformation(int argc, char** argv, ProgramKind program) {
  if (argc < 2 || !argv[1]) return false;
  const ProgramText& t = program == ProgramKind::Maker ? kMaker : kViewer;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (Quendal) %s\n", t.name, QUENDAL_VERSION);
  } else if (std::strcmp(argv[1], "--help") == 0) {
    // The name on the second line is t.name, so "--help | --version" follows the program that was
    // actually run.
    std::printf("Usage: %s\n       %s --help | --version\n%s.\n\n%s\n", t.synopsis, t.name, t.what,
                t.arguments);
    if (program == ProgramKind::Maker) std::printf("%s\n", kCommands);
    std::printf("%s\n", kKeys);
    std::printf("The help file %s (help pages and settings) is looked for in:\n", kHelpFileName);
    // The folders appear in the order HelpFileFolders returns them, which the next sentence of the
    // text calls the search order: the user's two first.
    for (const std::string& dir : HelpFileFolders()) std::printf("  %s\n", dir.c_str());
    // An empty result is replaced by a general phrase, so the sentence still reads whole.
    const std::string user = UserConfigDirectory();
    std::printf("The first two are the user's own; the installation's copies are only read,\n"
                "and an option word given while one is in use is stored in a copy of it\n"
                "made in %s.\nSee the manual page %s(1).\n",
                user.empty() ? "the user's folder" : user.c_str(), t.name);
  } else {
    return false;
  }
  // Flushed here so the text is fully written before the caller ends with exit code 0.
  std::fflush(stdout);
  return true;
}

// Writes to whatever stream the caller gives, such as standard error for wrong usage. It prints
// only the maker's synopsis and commands, without the option words or keys.
void PrintCommandUsage(std::FILE* to) {
  std::fprintf(to, "Usage: %s\n\n%s", kMaker.synopsis, kCommands);
  std::fflush(to);
}
