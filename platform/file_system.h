// The system calls under the file layer, as one table: the real ones, or
// files kept in memory (platform/memory_files.h) for tests and fuzz targets.
// Everything above the table (names looked up without regard to case,
// records, replacements, listings, the failure switch) runs the same over
// either. Each call returns as its POSIX namesake does: -1 (or null) with
// errno set on failure.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct FileSystemCalls {
  int (*pathStat)(const char* path, struct stat* st);  // stat
  int (*linkStat)(const char* path, struct stat* st);  // lstat
  int (*fileStat)(int fd, struct stat* st);            // fstat
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*readAt)(int fd, void* buffer, size_t count, off_t offset);  // pread
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  off_t (*seek)(int fd, off_t offset, int whence);  // lseek
  int (*truncate)(int fd, off_t length);            // ftruncate
  int (*sync)(int fd);                              // fsync
  void (*startSync)(int fd);                        // sync_file_range, a hint
  int (*changeMode)(int fd, mode_t mode);           // fchmod
  int (*makeBlocking)(int fd);                      // clears O_NONBLOCK
  int (*remove)(const char* path);                  // unlink
  int (*rename)(const char* from, const char* to);
  int (*makeDir)(const char* path, mode_t mode);
  int (*access)(const char* path, int how);
  // The names in a folder ("." and ".." among them), in any order.
  int (*listDir)(const char* path, std::vector<std::string>& names);
  // The absolute name with every symbolic link resolved (realpath).
  int (*realPath)(const char* path, std::string& out);
  int (*currentDir)(std::string& dir);  // getcwd
  int (*changeDir)(const char* path);   // chdir
};

// The table in use: the real system calls unless another was set.
const FileSystemCalls& Sys();
// Installs calls (kept by pointer; nullptr puts the real ones back).
void SetFileSystem(const FileSystemCalls* calls);
const FileSystemCalls& RealFileSystem();
