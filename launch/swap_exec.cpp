// SwapExec: the method chosen, the heap written out and read back for the
// disk method, the command tail made into the child's arguments, and the
// child's end made into the 16-bit result. Running the child in its
// pseudo-terminal is platform/child_process.cpp's.
#include "launch/swap_exec.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/terminal.h"

namespace {

constexpr std::size_t kTailLimit = 127;
constexpr char kFatalMessage[] = "\r\nFatal Swapping Error! Unable to reload program.\r\n";

// Nothing of the program can be trusted once its memory did not come back.
[[noreturn]] void FatalSwapError() {
  ssize_t n = write(STDERR_FILENO, kFatalMessage, sizeof kFatalMessage - 1);
  (void)n;
  _exit(255);
}

// Writes every heap block to the swap file and gives their memory back.
// A failed write leaves the partial file; the next run truncates it.
bool SwapOut(const std::string& path) {
  DosFile f;
  if (FileCreateWork(f, path, 1) != 0) return false;
  ClosingFile closing(f);
  for (const HeapBlockView& b : HeapBlockList())
    if (FileWrite(f, b.bytes, static_cast<int64_t>(b.size)) != 0) return false;
  if (closing.Close() != 0) return false;
  HeapDiscardContents();
  return true;
}

void SwapIn(const std::string& path) {
  DosFile f;
  bool ok = FileOpen(f, path, FileMode::Read, 1) == 0;
  for (const HeapBlockView& b : HeapBlockList()) {
    if (!ok) break;
    int64_t done = 0;
    ok = FileRead(f, b.bytes, static_cast<int64_t>(b.size), done) == 0 &&
         done == static_cast<int64_t>(b.size);
  }
  if (f.fd >= 0 && FileClose(f) != 0) ok = false;
  (void)FileDelete(path);  // read back or not, the swap file has served
  if (!ok) FatalSwapError();
}

// Starting a program fails in a few ways that no file call does.
uint8_t DosStartError(int e) {
  switch (e) {
    case E2BIG:
    case EAGAIN:
      return doserr::NotEnoughMemory;
    case ENOEXEC:
    case ELIBBAD:
      return doserr::InvalidFormat;
    default:
      return static_cast<uint8_t>(DosErrorFromErrno(e));
  }
}

bool InterpreterCommand(std::string_view tail) {
  return tail.size() >= 2 && tail[0] == '/' && (tail[1] == 'c' || tail[1] == 'C') &&
         (tail.size() == 2 || tail[2] == ' ');
}

}  // namespace

std::string ChooseSwapFile(const std::string& folder) {
  DosFile f;
  if (FileOpen(f, folder + "swap.zzz", FileMode::Read, 1) == 0) {
    (void)FileClose(f);  // only opened to see that it is there
    return folder + "swap.zyz";
  }
  return folder + "swap.zzz";
}

std::string CommandInterpreter() {
  for (const char* name : {"COMSPEC", "SHELL"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return "/bin/sh";
}

std::vector<std::string> SplitCommandTail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char ch : tail) {
    if (ch == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (ch == ' ' || ch == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += ch;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

uint16_t SwapExec(const std::string& program, const std::string& arguments,
                  const std::string& swapFile, uint8_t method) {
  const std::string tail = arguments.substr(0, kTailLimit);
  std::string swapPath;
  bool onDisk = false;
  if (!(method & (kSwapXms | kSwapEms))) {
    if (!(method & kSwapDisk)) return kSwapNoMethod << 8;
    swapPath = FullPathName(swapFile);
    if (!SwapOut(swapPath)) return kSwapNoMethod << 8;
    onDisk = true;
  }

  std::vector<std::string> argv{program};
  if (InterpreterCommand(tail) && program == CommandInterpreter()) {
    argv.push_back("-c");
    argv.push_back(tail.size() > 3 ? tail.substr(3) : std::string());
  } else {
    for (std::string& w : SplitCommandTail(tail)) argv.push_back(std::move(w));
  }
  const ChildOutcome outcome = RunChild(program, argv);
  if (onDisk) SwapIn(swapPath);
  // A program ended meanwhile (a signal, the terminal gone) ends here,
  // with its memory back for the exit chain and no redraw first.
  CheckTerminalSignals();
  ResumeTerminal();

  if (outcome.startError) return static_cast<uint16_t>(kSwapStartFailed << 8 | DosStartError(outcome.startError));
  const int code = outcome.signal ? 128 + outcome.signal : outcome.exitCode;
  return static_cast<uint16_t>(code & 0xFF);
}
