// Files and directories over POSIX calls, with DOS error numbers.
#include "platform/files.h"

#include "platform/file_system.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {
int FromErrno(int e) {
  switch (e) {
    case ENOENT:
      return doserr::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return doserr::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
      return doserr::AccessDenied;
    case EMFILE:
    case ENFILE:
      return doserr::TooManyOpen;
    case EBADF:
      return doserr::InvalidHandle;
    case ENOMEM:
      return doserr::NotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return doserr::WriteFault;
    default:
      return doserr::AccessDenied;
  }
}

std::string Slashes(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

bool Exists(const std::string& path) {
  struct stat st;
  return Sys().linkStat(path.c_str(), &st) == 0;
}

int OpenFlags(FileMode mode) {
  switch (mode) {
    case FileMode::Read:
      return O_RDONLY;
    case FileMode::Write:
      return O_WRONLY;
    default:
      return O_RDWR;
  }
}

FileCallHook g_hook = nullptr;
int64_t g_callCounts[10] = {};

// 0, or the error the failure switch wants this call to fail with.
int Injected(FileCall call) {
  if (!g_hook) return 0;
  return g_hook(call, ++g_callCounts[static_cast<int>(call)]);
}

struct DirList {
  std::vector<SearchRec> entries;
  size_t next = 0;
};

uint8_t AttributesOf(const std::string& path, const std::string& name, const struct stat& st) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= attr::Directory;
  else a |= attr::Archive;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= attr::Hidden;
  if (Sys().access(path.c_str(), W_OK) != 0) a |= attr::ReadOnly;
  return a;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
  if (mask == "*.*" || mask == "*") return true;
  std::string m = mask;
  // DOS "name.*" also takes a name without an extension.
  if (m.size() > 2 && m.compare(m.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
    m.resize(m.size() - 2);
  return fnmatch(m.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

int NextEntry(SearchRec& s) {
  auto* list = static_cast<DirList*>(s.handle);
  if (!list || list->next >= list->entries.size()) return doserr::NoMoreFiles;
  const SearchRec& e = list->entries[list->next++];
  s.name = e.name;
  s.attr = e.attr;
  s.size = e.size;
  return 0;
}
}  // namespace

void SetFileCallHook(FileCallHook hook) {
  g_hook = hook;
  for (auto& n : g_callCounts) n = 0;
}

namespace {
// The document in hand is named the same way at every window load: the last
// answer is kept, so that a crowded folder is not read again each time. It
// is taken only while the same folder is current and the file it names is
// there.
struct NameLookup {
  std::string name, dir, answer;
} gLastLookup;
}  // namespace

void ForgetNameLookup() { gLastLookup = {}; }

std::string ResolveDosName(std::string_view name) {
  std::string path = Slashes(name);
  if (path.empty() || Exists(path)) return path;
  std::string& lastName = gLastLookup.name;
  std::string& lastDir = gLastLookup.dir;
  std::string& lastAnswer = gLastLookup.answer;
  std::string cwd;
  if (path[0] != '/' && GetCurrentDir(cwd) != 0) cwd.clear();
  if (path == lastName && cwd == lastDir && Exists(lastAnswer)) return lastAnswer;
  std::string out;
  size_t pos = 0;
  if (path[0] == '/') {
    out = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string comp = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    std::string candidate = out + comp;
    if (!comp.empty() && comp != "." && comp != ".." && !Exists(candidate)) {
      std::string dir = out.empty() ? "." : out;
      std::vector<std::string> names;
      if (Sys().listDir(dir.c_str(), names) == 0) {
        for (const std::string& n : names) {
          if (strcasecmp(n.c_str(), comp.c_str()) == 0) {
            candidate = out + n;
            break;
          }
        }
      }
    }
    out = candidate;
    if (slash == std::string::npos) break;
    out += '/';
    pos = slash + 1;
  }
  if (Exists(out)) {
    lastName = path;
    lastDir = cwd;
    lastAnswer = out;
  }
  return out;
}

namespace {
// Opens path, which must be a regular file when it exists. The open itself
// never waits: a FIFO, a device or a socket that appears between the look
// and the open is refused after it, before any byte is read or written.
int OpenRegular(const std::string& path, int flags, mode_t mode, int& fd) {
  struct stat st;
  if (Sys().pathStat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return doserr::AccessDenied;
  fd = Sys().open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return FromErrno(errno);
  if (Sys().fileStat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Sys().close(fd);
    fd = -1;
    return doserr::AccessDenied;
  }
  Sys().makeBlocking(fd);
  return 0;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// A symbolic link's final target (a replacement keeps the link and replaces
// the file it leads to); any other path as it is.
std::string LinkTarget(const std::string& path) {
  struct stat st;
  if (Sys().linkStat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::string target;
  return Sys().realPath(path.c_str(), target) == 0 ? target : path;
}

// A name no other file has yet, beside base: hidden, with a random part.
std::string ReplacementName(const std::string& path, unsigned attempt) {
  static uint64_t counter = 0;
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  uint64_t x = (static_cast<uint64_t>(getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull) ^
               (static_cast<uint64_t>(time(nullptr)) << 8) ^ attempt;
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag;
  for (int i = 0; i < 8; ++i) {
    tag += kDigits[x % 36];
    x /= 36;
  }
  // Cut a long base so that the whole name stays within NAME_MAX.
  return DirectoryOf(path) + "." + base.substr(0, 200) + "." + tag + ".new";
}
}  // namespace

int FileOpen(DosFile& f, std::string_view name, FileMode mode, int recordSize) {
  if (int e = Injected(FileCall::Open)) { return e; }
  std::string path = ResolveDosName(name);
  if (path.empty()) return doserr::FileNotFound;
  int fd = -1;
  if (int e = OpenRegular(path, OpenFlags(mode), 0, fd)) return e;
  f.fd = fd;
  f.recordSize = recordSize > 0 ? recordSize : 1;
  return 0;
}

namespace {
uint64_t gChanges = 0;
}  // namespace

uint64_t FileChanges() { return gChanges; }

int FileCreate(DosFile& f, std::string_view name, int recordSize) {
  if (int e = Injected(FileCall::Create)) { return e; }
  ++gChanges;
  std::string path = ResolveDosName(name);
  if (path.empty()) return doserr::PathNotFound;
  int fd = -1;
  if (int e = OpenRegular(path, O_RDWR | O_CREAT, 0644, fd)) return e;
  if (Sys().truncate(fd, 0) != 0) {
    const int e = FromErrno(errno);
    Sys().close(fd);
    return e;
  }
  f.fd = fd;
  f.recordSize = recordSize > 0 ? recordSize : 1;
  return 0;
}

int FileCreateReplacement(DosFile& f, std::string_view name, int recordSize,
                          std::string& tempName) {
  if (int e = Injected(FileCall::Create)) { return e; }
  std::string path = ResolveDosName(name);
  if (path.empty()) return doserr::PathNotFound;
  path = LinkTarget(path);
  struct stat st;
  const bool exists = Sys().pathStat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return doserr::AccessDenied;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = ReplacementName(path, attempt);
    // Created private, then given the old file's permissions: a document
    // only its owner could read must not become readable by others, not
    // even while it is being written.
    int fd = Sys().open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  exists ? 0600 : 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return FromErrno(errno);
    if (exists) Sys().changeMode(fd, st.st_mode & 07777);
    f.fd = fd;
    f.recordSize = recordSize > 0 ? recordSize : 1;
    tempName = temp;
    return 0;
  }
  return doserr::AccessDenied;
}

int FileCommitReplacement(DosFile& f, const std::string& tempName, std::string_view name) {
  const int flushed = FileFlush(f);
  const int closed = FileClose(f);
  int e = flushed || closed ? doserr::WriteFault : 0;
  if (!e) {
    e = FileRename(tempName, LinkTarget(ResolveDosName(name)));
  }
  if (e) Sys().remove(tempName.c_str());
  return e;
}

void FileDiscardReplacement(DosFile& f, const std::string& tempName) {
  if (f.fd >= 0) {
    Sys().close(f.fd);
    f.fd = -1;
  }
  if (!tempName.empty()) Sys().remove(tempName.c_str());
}

int FileCreateWork(DosFile& f, std::string_view name, int recordSize) {
  if (int e = Injected(FileCall::Create)) { return e; }
  std::string path = ResolveDosName(name);
  if (path.empty()) return doserr::PathNotFound;
  struct stat st;
  if (Sys().linkStat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
      return doserr::AccessDenied;
  }
  int fd = Sys().open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return FromErrno(errno);
  f.fd = fd;
  f.recordSize = recordSize > 0 ? recordSize : 1;
  return 0;
}

int FileSeek(DosFile& f, int64_t record) {
  if (int e = Injected(FileCall::Seek)) { return e; }
  if (f.fd < 0) return doserr::NotOpen;
  if (record < 0) return doserr::ReadFault;
  if (Sys().seek(f.fd, static_cast<off_t>(record) * f.recordSize, SEEK_SET) < 0) return FromErrno(errno);
  return 0;
}

int FilePosition(DosFile& f, int64_t& record) {
  if (f.fd < 0) return doserr::NotOpen;
  off_t p = Sys().seek(f.fd, 0, SEEK_CUR);
  if (p < 0) return FromErrno(errno);
  record = p / f.recordSize;
  return 0;
}

int FileSizeRecords(DosFile& f, int64_t& records) {
  if (f.fd < 0) return doserr::NotOpen;
  struct stat st;
  if (Sys().fileStat(f.fd, &st) != 0) return FromErrno(errno);
  records = st.st_size / f.recordSize;
  return 0;
}

int FileRead(DosFile& f, void* buffer, int64_t count, int64_t& done) {
  if (int e = Injected(FileCall::Read)) { done = 0; return e; }
  done = 0;
  if (f.fd < 0) return doserr::NotOpen;
  const int64_t want = count * f.recordSize;
  int64_t got = 0;
  auto* p = static_cast<char*>(buffer);
  while (got < want) {
    ssize_t n = Sys().read(f.fd, p + got, static_cast<size_t>(want - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return doserr::ReadFault;
    }
    if (n == 0) break;
    got += n;
  }
  done = got / f.recordSize;
  // A partial record at the end is not part of the file's records: step back
  // over it so that the position stays on a record boundary.
  if (got % f.recordSize) Sys().seek(f.fd, -(got % f.recordSize), SEEK_CUR);
  return 0;
}

int FileWrite(DosFile& f, const void* buffer, int64_t count) {
  if (int e = Injected(FileCall::Write)) { return e; }
  ++gChanges;
  if (f.fd < 0) return doserr::NotOpen;
  const int64_t want = count * f.recordSize;
  int64_t put = 0;
  auto* p = static_cast<const char*>(buffer);
  while (put < want) {
    ssize_t n = Sys().write(f.fd, p + put, static_cast<size_t>(want - put));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno) == doserr::WriteFault ? doserr::WriteFault : FromErrno(errno);
    }
    if (n == 0) return doserr::WriteFault;
    put += n;
  }
  return 0;
}

int FileTruncate(DosFile& f) {
  if (int e = Injected(FileCall::Truncate)) { return e; }
  ++gChanges;
  if (f.fd < 0) return doserr::NotOpen;
  off_t p = Sys().seek(f.fd, 0, SEEK_CUR);
  if (p < 0 || Sys().truncate(f.fd, p) != 0) return FromErrno(errno);
  return 0;
}

int FileFlush(DosFile& f) {
  if (int e = Injected(FileCall::Flush)) { return e; }
  if (f.fd < 0) return doserr::NotOpen;
  if (Sys().sync(f.fd) != 0 && errno != EINVAL && errno != EROFS) return doserr::WriteFault;
  return 0;
}

void FileStartFlush(DosFile& f) {
  if (f.fd >= 0) Sys().startSync(f.fd);
}

int FileClose(DosFile& f) {
  if (int e = Injected(FileCall::Close)) {
    // A failed close still gives the handle up, as close(2) does.
    if (f.fd >= 0) Sys().close(f.fd);
    f.fd = -1;
    return e;
  }
  if (f.fd < 0) return doserr::NotOpen;
  int r = Sys().close(f.fd);
  f.fd = -1;
  return r == 0 ? 0 : doserr::WriteFault;
}

int FileDelete(std::string_view name) {
  if (int e = Injected(FileCall::Delete)) { return e; }
  ++gChanges;
  std::string path = ResolveDosName(name);
  struct stat st;
  if (Sys().linkStat(path.c_str(), &st) != 0) return FromErrno(errno);
  if (S_ISDIR(st.st_mode)) return doserr::AccessDenied;
  if (Sys().remove(path.c_str()) != 0) return FromErrno(errno);
  return 0;
}

int FileRename(std::string_view from, std::string_view to) {
  if (int e = Injected(FileCall::Rename)) { return e; }
  ++gChanges;
  std::string a = ResolveDosName(from), b = ResolveDosName(to);
  if (Sys().rename(a.c_str(), b.c_str()) != 0) return FromErrno(errno);
  return 0;
}

int FindFirst(std::string_view pattern, uint8_t attributes, SearchRec& s) {
  FindClose(s);
  std::string p = Slashes(pattern);
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
  if (mask.empty()) mask = "*.*";
  dir = ResolveDosName(dir);
  s.dir = dir;
  s.mask = mask;
  s.wanted = attributes;
  std::vector<std::string> names;
  if (Sys().listDir(dir.c_str(), names) != 0)
    return errno == ENOENT || errno == ENOTDIR ? doserr::PathNotFound : FromErrno(errno);
  const bool root = FullPathName(dir) == "/";
  auto list = std::make_unique<DirList>();
  for (std::string& name : names) {
    // A subdirectory lists "." and ".." for "*.*", as DOS did; the root
    // neither.
    const bool dots = name == "." || name == "..";
    if (dots && (root || (mask != "*.*" && mask != "*"))) continue;
    if (!dots && !MaskMatches(mask, name)) continue;
    std::string full = (dir == "/" ? "/" : dir + "/") + name;
    struct stat st;
    if (Sys().pathStat(full.c_str(), &st) != 0) continue;
    SearchRec r;
    r.name = name;
    r.attr = AttributesOf(full, name, st);
    r.size = st.st_size;
    if ((r.attr & attr::Directory) && !(attributes & attr::Directory)) continue;
    if ((r.attr & attr::Hidden) && !(attributes & attr::Hidden)) continue;
    list->entries.push_back(std::move(r));
  }
  std::sort(list->entries.begin(), list->entries.end(),
            [](const SearchRec& a, const SearchRec& b) { return a.name < b.name; });
  s.handle = list.release();
  int r = NextEntry(s);
  if (r == doserr::NoMoreFiles) return doserr::FileNotFound;
  return r;
}

int FindNext(SearchRec& s) { return NextEntry(s); }

void FindClose(SearchRec& s) {
  delete static_cast<DirList*>(s.handle);
  s.handle = nullptr;
}

int GetCurrentDir(std::string& dir) {
  return Sys().currentDir(dir) == 0 ? 0 : FromErrno(errno);
}

int ChangeDir(std::string_view dir) {
  std::string path = ResolveDosName(dir);
  if (path.empty()) return doserr::PathNotFound;
  if (Sys().changeDir(path.c_str()) != 0) return errno == ENOENT ? doserr::PathNotFound : FromErrno(errno);
  return 0;
}

std::string FullPathName(std::string_view name) {
  std::string p = Slashes(name);
  if (p.empty() || p[0] != '/') {
    std::string cwd;
    if (GetCurrentDir(cwd) != 0) cwd = "/";
    p = cwd + "/" + p;
  }
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= p.size()) {
    size_t slash = p.find('/', pos);
    std::string comp = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(comp);
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  std::string out;
  for (auto& c : parts) out += "/" + c;
  return out.empty() ? "/" : out;
}

bool IsDirectory(std::string_view name) {
  struct stat st;
  return Sys().pathStat(ResolveDosName(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(std::string_view name) {
  struct stat st;
  return Sys().pathStat(ResolveDosName(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int DosErrorFromErrno(int e) { return FromErrno(e); }

bool ExistsAsNonRegular(std::string_view name) {
  struct stat st;
  return Sys().pathStat(ResolveDosName(name).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}
