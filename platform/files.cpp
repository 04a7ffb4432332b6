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

#include "platform/cp437.h"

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
// A CP437 byte with the case of its letter folded: A-Z and the accented
// capitals that have a small letter in the code page.
uint8_t FoldCp437(uint8_t b) {
  if (b >= 'A' && b <= 'Z') return static_cast<uint8_t>(b - 'A' + 'a');
  switch (b) {
    case 0x80: return 0x87;  // C cedilla
    case 0x8E: return 0x84;  // A diaeresis
    case 0x8F: return 0x86;  // A ring
    case 0x90: return 0x82;  // E acute
    case 0x92: return 0x91;  // AE
    case 0x99: return 0x94;  // O diaeresis
    case 0x9A: return 0x81;  // U diaeresis
    case 0xA5: return 0xA4;  // N tilde
    default: return b;
  }
}

bool HasHighBytes(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

// Whether a directory entry's name shows as typed: the typed text is CP437
// (what the keyboard gives), the entry's UTF-8 name shows in its CP437 form,
// as the file list shows it; letters compare without regard to case.
bool ShowsAs(const char* entry, std::string_view typed) {
  const std::string_view e(entry);
  const std::string shown = IsUtf8WithNonAscii(e) ? Utf8ToCp437(e) : std::string(e);
  if (shown.size() != typed.size()) return false;
  for (size_t i = 0; i < typed.size(); ++i)
    if (FoldCp437(static_cast<uint8_t>(shown[i])) != FoldCp437(static_cast<uint8_t>(typed[i])))
      return false;
  return true;
}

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
      // A typed name with characters past ASCII is CP437: it names the
      // entry that shows as it; a new one gets that text's UTF-8 form.
      const bool typedCp437 = HasHighBytes(comp) && !IsUtf8WithNonAscii(comp);
      bool found = false;
      std::vector<std::string> names;
      if (Sys().listDir(dir.c_str(), names) == 0) {
        for (const std::string& n : names) {
          if (strcasecmp(n.c_str(), comp.c_str()) == 0 ||
              ((typedCp437 || HasHighBytes(n.c_str())) && ShowsAs(n.c_str(), comp))) {
            candidate = out + n;
            found = true;
            break;
          }
        }
      }
      if (!found && typedCp437) candidate = out + Cp437TextToUtf8(comp);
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

DosError FileOpen(DosFile& f, std::string_view name, FileMode mode, int recordSize) {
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

namespace {
FileStamp StampFrom(const struct stat& st) {
  FileStamp s;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<int64_t>(st.st_size);
  s.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}
}  // namespace

FileStamp FileStampOf(std::string_view name) {
  struct stat st;
  if (Sys().pathStat(ResolveDosName(name).c_str(), &st) != 0) return FileStamp{};
  return StampFrom(st);
}

FileStamp FileStampOf(const DosFile& f) {
  struct stat st;
  if (f.fd < 0 || Sys().fileStat(f.fd, &st) != 0) return FileStamp{};
  return StampFrom(st);
}

DosError FileCreate(DosFile& f, std::string_view name, int recordSize) {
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

DosError FileCreateReplacement(DosFile& f, std::string_view name, int recordSize,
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

DosError FileCommitReplacement(DosFile& f, const std::string& tempName, std::string_view name) {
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

DosError FileCreateWork(DosFile& f, std::string_view name, int recordSize) {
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

DosError FileSeek(DosFile& f, int64_t record) {
  if (int e = Injected(FileCall::Seek)) { return e; }
  if (f.fd < 0) return doserr::NotOpen;
  if (record < 0) return doserr::ReadFault;
  if (Sys().seek(f.fd, static_cast<off_t>(record) * f.recordSize, SEEK_SET) < 0) return FromErrno(errno);
  return 0;
}

DosError FilePosition(DosFile& f, int64_t& record) {
  if (f.fd < 0) return doserr::NotOpen;
  off_t p = Sys().seek(f.fd, 0, SEEK_CUR);
  if (p < 0) return FromErrno(errno);
  record = p / f.recordSize;
  return 0;
}

DosError FileSizeRecords(DosFile& f, int64_t& records) {
  if (f.fd < 0) return doserr::NotOpen;
  struct stat st;
  if (Sys().fileStat(f.fd, &st) != 0) return FromErrno(errno);
  records = st.st_size / f.recordSize;
  return 0;
}

namespace {
// Reads want bytes, or up to the end of the file: at the file's position
// (from < 0) or at byte from without moving it. -1 on a failure.
int64_t ReadBytes(int fd, void* buffer, int64_t want, int64_t from) {
  int64_t got = 0;
  auto* p = static_cast<char*>(buffer);
  while (got < want) {
    const auto size = static_cast<size_t>(want - got);
    const ssize_t n = from < 0 ? Sys().read(fd, p + got, size)
                               : Sys().readAt(fd, p + got, size, static_cast<off_t>(from + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}
}  // namespace

DosError FileRead(DosFile& f, void* buffer, int64_t count, int64_t& done) {
  if (int e = Injected(FileCall::Read)) { done = 0; return e; }
  done = 0;
  if (f.fd < 0) return doserr::NotOpen;
  const int64_t got = ReadBytes(f.fd, buffer, count * f.recordSize, -1);
  if (got < 0) return doserr::ReadFault;
  done = got / f.recordSize;
  // A partial record at the end is not part of the file's records: step back
  // over it so that the position stays on a record boundary.
  if (got % f.recordSize) Sys().seek(f.fd, -(got % f.recordSize), SEEK_CUR);
  return 0;
}

DosError FileReadAt(DosFile& f, int64_t record, void* buffer, int64_t count, int64_t& done) {
  done = 0;
  if (int e = Injected(FileCall::Read)) { return e; }
  if (f.fd < 0) return doserr::NotOpen;
  if (record < 0) return doserr::ReadFault;
  const int64_t got = ReadBytes(f.fd, buffer, count * f.recordSize, record * f.recordSize);
  if (got < 0) return doserr::ReadFault;
  done = got / f.recordSize;
  return 0;
}

DosError FileWrite(DosFile& f, const void* buffer, int64_t count) {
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

DosError FileTruncate(DosFile& f) {
  if (int e = Injected(FileCall::Truncate)) { return e; }
  ++gChanges;
  if (f.fd < 0) return doserr::NotOpen;
  off_t p = Sys().seek(f.fd, 0, SEEK_CUR);
  if (p < 0 || Sys().truncate(f.fd, p) != 0) return FromErrno(errno);
  return 0;
}

DosError FileFlush(DosFile& f) {
  if (int e = Injected(FileCall::Flush)) { return e; }
  if (f.fd < 0) return doserr::NotOpen;
  if (Sys().sync(f.fd) != 0 && errno != EINVAL && errno != EROFS) return doserr::WriteFault;
  return 0;
}

void FileStartFlush(DosFile& f) {
  if (f.fd >= 0) Sys().startSync(f.fd);
}

DosError FileClose(DosFile& f) {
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

DosError FileDelete(std::string_view name) {
  if (int e = Injected(FileCall::Delete)) { return e; }
  ++gChanges;
  std::string path = ResolveDosName(name);
  struct stat st;
  if (Sys().linkStat(path.c_str(), &st) != 0) return FromErrno(errno);
  if (S_ISDIR(st.st_mode)) return doserr::AccessDenied;
  if (Sys().remove(path.c_str()) != 0) return FromErrno(errno);
  return 0;
}

DosError FileRename(std::string_view from, std::string_view to) {
  if (int e = Injected(FileCall::Rename)) { return e; }
  ++gChanges;
  std::string a = ResolveDosName(from), b = ResolveDosName(to);
  if (Sys().rename(a.c_str(), b.c_str()) != 0) return FromErrno(errno);
  return 0;
}

DosError FindFirst(std::string_view pattern, uint8_t attributes, SearchRec& s) {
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

DosError FindNext(SearchRec& s) { return NextEntry(s); }

void FindClose(SearchRec& s) {
  delete static_cast<DirList*>(s.handle);
  s.handle = nullptr;
}

DosError GetCurrentDir(std::string& dir) {
  return Sys().currentDir(dir) == 0 ? 0 : FromErrno(errno);
}

DosError ChangeDir(std::string_view dir) {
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
