/*
 * Turns file failures into short words for command-line reports: a DOS error number becomes a
 * phrase, a path that is no regular file gets its reason, and OpenForReading runs these checks in
 * turn, so the caller gets either an empty text with the file open and its size known, or the
 * reason with nothing left open.
 */
#include "maker/file_words.h"

std::string FileErrorWords(int dosError) {
  switch (dosError) {
    case doserr::FileNotFound: return "no such file";
    case doserr::PathNotFound: return "no such folder";
    case doserr::AccessDenied: return "permission denied";
    case doserr::TooManyOpen: return "too many open files";
    case doserr::NotEnoughMemory: return "not enough memory";
    case doserr::ReadFault: return "read error";
    case doserr::WriteFault: return "write error (disk full?)";
    default: return "error " + std::to_string(dosError);
  }
}

std::string NotRegularWords(const std::string& name) {
  if (IsDirectory(name)) return "is a folder, not a regular file";
  if (ExistsAsNonRegular(name)) return "is not a regular file (a FIFO, device or socket)";
  return {};
}

std::string OpenForReading(DosFile& f, const std::string& name, int64_t& size) {
  size = 0;
  if (std::string why = NotRegularWords(name); !why.empty()) return why;
  // Opened with a record size of 1, so the size read next counts bytes.
  if (const int e = FileOpen(f, name, FileMode::Read, 1); e != 0) return FileErrorWords(e);
  if (FileSizeRecords(f, size) != 0) {
    (void)FileClose(f);  // the size's failure is the one told
    return "cannot be read";
  }
  return {};
}
