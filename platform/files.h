// Files and directories with DOS results.
//
// Every operation returns 0 on success or a DOS error number that the caller
// tests right after it. Names keep the DOS forms: '\' and '/' both separate
// directories, and a name that does not exist as given is looked up without
// regard to case, component by component. There are no drive letters.
//
// A file is opened with a record size, as a typed file: positions, sizes and
// counts are in records.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace doserr {
constexpr int FileNotFound = 2, PathNotFound = 3, TooManyOpen = 4, AccessDenied = 5,
              InvalidHandle = 6, NotEnoughMemory = 8, InvalidFormat = 11, NoMoreFiles = 18,
              ReadFault = 100, WriteFault = 101, NotOpen = 103;
}

// The result of every file call: 0 on success, else the DOS error number.
// Not to be dropped: a caller tests it, or says in a comment why not.
struct [[nodiscard]] DosError {
  int code = 0;
  constexpr DosError(int c = 0) : code(c) {}
  constexpr operator int() const { return code; }
};

struct DosFile {
  int fd = -1;
  int recordSize = 1;
};

enum class FileMode { Read, Write, ReadWrite };

// Names that are not regular files (directories, FIFOs, devices, sockets)
// are refused with AccessDenied by FileOpen and FileCreate, without waiting.
// Opens an existing file without truncating it.
DosError FileOpen(DosFile& f, std::string_view name, FileMode mode, int recordSize);
// Creates the file empty (truncating one that exists), for reading and writing.
DosError FileCreate(DosFile& f, std::string_view name, int recordSize);
// Creates a work file of a fixed name: never through a symbolic link and
// never over a file that belongs to another user.
DosError FileCreateWork(DosFile& f, std::string_view name, int recordSize);
DosError FileSeek(DosFile& f, int64_t record);
DosError FilePosition(DosFile& f, int64_t& record);
DosError FileSizeRecords(DosFile& f, int64_t& records);  // whole records only
// Reads up to count records; done tells how many whole records came (fewer
// at the end of the file is not an error).
DosError FileRead(DosFile& f, void* buffer, int64_t count, int64_t& done);
// Reads up to count records from record index `record` on without moving
// the file's position (and without a seek): for a look at records before
// a write that goes on from where the position stands.
DosError FileReadAt(DosFile& f, int64_t record, void* buffer, int64_t count, int64_t& done);
// Writes count records; a short write (a full disk) is an error.
DosError FileWrite(DosFile& f, const void* buffer, int64_t count);
DosError FileTruncate(DosFile& f);  // at the current position
DosError FileFlush(DosFile& f);     // to the disk
// Starts writing what has been written so far to the disk without waiting
// for it, so that a FileFlush at the end has less left to wait for. A hint:
// nothing is reported, and nothing is promised until FileFlush.
void FileStartFlush(DosFile& f);
DosError FileClose(DosFile& f);

// Owns an open file for a scope: closes it on every path out of it. A close
// on the way out of a failure reports nothing, as the failure that left is
// the one the caller tells; Close() closes on the good path and gives the
// close's own result.
class ClosingFile {
 public:
  explicit ClosingFile(DosFile& f) : f_(f) {}
  ~ClosingFile() {
    if (f_.fd >= 0) (void)FileClose(f_);
  }
  ClosingFile(const ClosingFile&) = delete;
  ClosingFile& operator=(const ClosingFile&) = delete;
  DosError Close() { return FileClose(f_); }

 private:
  DosFile& f_;
};

// The DOS error for a system error number, as the calls here report it.
int DosErrorFromErrno(int e);

// Replacing a file whole: the new contents go into a new file beside it
// (same folder, a hidden name of its own, created exclusively), which is then
// flushed, closed and renamed over the name in one step. A failure or a kill
// at any point leaves the old file as it was and nothing partial under its
// name. A name that exists and is not a regular file is refused; a symbolic
// link stays and the file it leads to is replaced.
DosError FileCreateReplacement(DosFile& f, std::string_view name, int recordSize,
                          std::string& tempName);
// Flush, close, rename over name. On failure the new file is removed and the
// error returned (WriteFault when the flush or close failed).
DosError FileCommitReplacement(DosFile& f, const std::string& tempName, std::string_view name);
// Gives up a replacement: closes it if open and removes it.
void FileDiscardReplacement(DosFile& f, const std::string& tempName);

DosError FileDelete(std::string_view name);
DosError FileRename(std::string_view from, std::string_view to);  // atomic where both exist

namespace attr {
constexpr uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, VolumeId = 0x08,
                  Directory = 0x10, Archive = 0x20, AnyFile = 0x3F;
}

struct SearchRec {
  std::string name;
  uint8_t attr = 0;
  int64_t size = 0;
  // Search state.
  std::string dir;
  std::string mask;
  uint8_t wanted = 0;
  void* handle = nullptr;
};

// Pattern: an optional directory and a DOS mask ("*.*", "*.qdv", "a?.txt").
// Plain files always match; directories and hidden files only when their
// attribute bit is asked for. Entries come sorted by name.
DosError FindFirst(std::string_view pattern, uint8_t attributes, SearchRec& s);
DosError FindNext(SearchRec& s);
void FindClose(SearchRec& s);

DosError GetCurrentDir(std::string& dir);
DosError ChangeDir(std::string_view dir);
// The absolute form of a name, '.' and '..' resolved, '/' separators.
std::string FullPathName(std::string_view name);
// Drops the last name looked up without regard to case (a fresh start).
void ForgetNameLookup();

// The name as this file system spells it: separators made '/', and each
// component that does not exist as given replaced by the one entry of its
// directory that matches without regard to case. Components that match
// nothing are kept as given.
std::string ResolveDosName(std::string_view name);

bool IsDirectory(std::string_view name);
bool FileExists(std::string_view name);  // a file, not a directory
// The name exists and is something other than a regular file (a directory,
// a FIFO, a device, a socket), which no command reads or writes.
bool ExistsAsNonRegular(std::string_view name);

// How many times this process has changed a file: creations, writes,
// truncations, deletions and renames (tried; a failed one may have changed
// something too). Copies of file contents made before a change may no
// longer match the file.
uint64_t FileChanges();

// What tells one state of a file from another without reading it: the
// file it is (device and inode), its size and its last modification. Two
// stamps that differ mean the file was replaced or written meanwhile; equal
// stamps may still hide a write within one tick of the clock, which only
// the bytes can tell.
struct FileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = -1;  // -1: no file
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file a name leads to now (size -1 when there is none).
FileStamp FileStampOf(std::string_view name);
// The stamp of an open file.
FileStamp FileStampOf(const DosFile& f);

// The failure switch, for tests: a hook asked before every file call, with the
// call's kind and how many calls of that kind it makes since the hook was set
// (from 1). It returns 0 to let the call go on, or the DOS error the call is
// to fail with, as a full disk, a bad sector or a vanished file would. A hook
// may also end the process there, to stand for a kill at that step.
enum class FileCall : uint8_t { Open, Create, Read, Write, Seek, Truncate, Flush, Close, Delete, Rename };
using FileCallHook = int (*)(FileCall call, int64_t n);
void SetFileCallHook(FileCallHook hook);  // nullptr removes it
