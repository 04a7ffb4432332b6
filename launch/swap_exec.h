// The swapping executor: runs a child program while the caller's memory is
// held aside, and gives back what happened as one 16-bit value.
//
// Method bits: 1 extended memory, 2 expanded memory, 4 disk file, tried in
// that order. Here the two memory methods keep the program in its own
// memory, which always works; the disk method writes every heap block to
// the swap file and gives the blocks' memory back to the system while the
// child runs, then reads them back and deletes the file.
//
// Result: status * 256 + low byte.
//   status 0  the child ran; low byte its exit code (128 + the signal
//             number when a signal ended it, as a shell reports it)
//   status 2  no allowed method could hold the copy; nothing was run
//   status 3  the child could not be started; low byte the DOS error
//             (2 file not found, 3 path not found, 5 access denied,
//             8 not enough memory, 11 invalid format)
// A failure to read the heap back writes "Fatal Swapping Error! Unable to
// reload program." on standard error and ends the process with code 255.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t kSwapXms = 1, kSwapEms = 2, kSwapDisk = 4;
constexpr uint8_t kSwapRan = 0, kSwapNoMethod = 2, kSwapStartFailed = 3;

// program: a path (relative to the current directory, not searched along
// PATH). arguments: the command tail, cut to 127 characters; blanks
// separate the child's arguments and double quotes group blanks into one.
// When the program is the command interpreter (CommandInterpreter) and the
// tail starts with "/c ", the rest of the tail is the interpreter's
// command line ("-c"). swapFile: the name of the swap file, relative to
// the current directory at the call.
uint16_t SwapExec(const std::string& program, const std::string& arguments,
                  const std::string& swapFile, uint8_t method);

// The swap file's name in a work folder (its name ending in '/'):
// "swap.zyz" when "swap.zzz" can already be opened there, else "swap.zzz".
std::string ChooseSwapFile(const std::string& folder);

// The command interpreter: COMSPEC, else SHELL, else /bin/sh.
std::string CommandInterpreter();

// The child's arguments (argv[1] on) from a command tail.
std::vector<std::string> SplitCommandTail(const std::string& tail);
