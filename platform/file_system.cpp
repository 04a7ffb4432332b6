// The real system calls behind the file layer's table.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
// A wrapper rather than ::open itself, because open is declared variadic and cannot be stored in
// the table's fixed three-argument pointer.
int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// Offset 0 with length 0 starts writeback of the whole file without waiting; the result is
// dropped, since the table treats this as a hint.
void RealStartSync(int fd) { sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

// Clears only O_NONBLOCK and keeps the other status flags; -1 if either fcntl fails.
int RealMakeBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags < 0 ? -1 : fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int RealListDir(const char* path, std::vector<std::string>& names) {
  DIR* d = opendir(path);
  if (!d) return -1;
  // Cleared only after opendir succeeds, so a failed listing leaves the caller's vector untouched.
  names.clear();
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  return 0;
}

int RealRealPath(const char* path, std::string& out) {
  // With a null buffer realpath allocates the result, which is copied and then freed.
  char* real = realpath(path, nullptr);
  if (!real) return -1;
  out = real;
  free(real);
  return 0;
}

int RealCurrentDir(std::string& dir) {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return -1;
  dir = buf;
  return 0;
}

// Designated initializers must follow the member order of FileSystemCalls.
const FileSystemCalls kReal = {
    .pathStat = ::stat,
    .linkStat = ::lstat,
    .fileStat = ::fstat,
    .open = RealOpen,
    .close = ::close,
    .read = ::read,
    .readAt = ::pread,
    .write = ::write,
    .seek = ::lseek,
    .truncate = ::ftruncate,
    .sync = ::fsync,
    .startSync = RealStartSync,
    .changeMode = ::fchmod,
    .makeBlocking = RealMakeBlocking,
    .remove = ::unlink,
    .rename = ::rename,
    .makeDir = ::mkdir,
    .access = ::access,
    .listDir = RealListDir,
    .realPath = RealRealPath,
    .currentDir = RealCurrentDir,
    .changeDir = ::chdir,
};

const FileSystemCalls* gCalls = &kReal;
}  // namespace

const FileSystemCalls& Sys() { return *gCalls; }
// Null puts kReal back, so Sys() never dereferences a null table.
void SetFileSystem(const FileSystemCalls* calls) { gCalls = calls ? calls : &kReal; }
const FileSystemCalls& RealFileSystem() { return kReal; }
