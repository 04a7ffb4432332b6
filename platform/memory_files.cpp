// Files in memory behind the file layer's table of system calls.
#include "platform/memory_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "platform/file_system.h"

namespace {
// Handles far above any real descriptor, so that a real call given one by
// mistake fails with EBADF instead of touching some real file.
constexpr int kFirstHandle = 0x40000000;
// Slots are reused, so the handle table never grows past this many entries; MemOpen fails with
// EMFILE once all of them are taken.
constexpr size_t kMaxOpen = 256;

// A file or folder. Both the name map and open handles hold it by shared_ptr, so a file removed or
// renamed over keeps its bytes for the handles still open on it.
struct Node {
  bool folder = false;
  mode_t mode = 0644;
  ino_t inode = 0;
  int64_t stamp = 0;  // modification time: a counter, so runs repeat
  std::string bytes;
};

// One open file: the handle number is kFirstHandle plus its index in the table.
struct Handle {
  std::shared_ptr<Node> node;  // null: a free slot
  int64_t position = 0;
  int access = O_RDONLY;
  bool append = false;
};

// All state of the memory files, in the one instance gMem. UseMemoryFiles resets it to a fresh
// tree and UseRealFiles discards it.
struct Memory {
  bool active = false;
  // Sorted by name, so every name under a folder "/a" (those that start with "/a/") forms one run
  // directly after "/a/". The prefix scans below depend on this ordering.
  std::map<std::string, std::shared_ptr<Node>> nodes;  // by absolute name
  std::vector<Handle> handles;
  std::string cwd = "/";
  ino_t nextInode = 1;
  // Each change takes the next value of this counter, so stamps run 1, 2, 3… in the order the
  // changes happened.
  int64_t clock = 0;
} gMem;

// Follows the system call convention of setting errno and returning -1, so callers can write
// "return Fail(E…)".
int Fail(int e) {
  errno = e;
  return -1;
}

// The absolute form of path, "." and ".." taken out; "" for an empty name.
// Whether a name needs no taking apart: no empty, "." or ".." component.
bool Plain(std::string_view p) {
  // A trailing slash means an empty last component. Otherwise each component is checked, including
  // the one after the last slash: "a/./b" fails on ".".
  if (p.empty() || p.back() == '/') return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    if (slash == std::string_view::npos) slash = p.size();
    const std::string_view comp = p.substr(start, slash - start);
    if (comp.empty() || comp == "." || comp == "..") return false;
    start = slash + 1;
  }
  return true;
}

// In the general case, "." and empty components are dropped and ".." pops a component, but never
// above the root. With cwd "/x", "../y/./z" becomes "/y/z", and "/.." becomes "/".
std::string Absolute(const char* path) {
  if (!path || !*path) return {};
  // Most names come whole or as a name in the current folder.
  if (path[0] == '/' && path[1] && Plain(path + 1)) return path;
  // At the root the name is joined without a doubled slash: "a" gives "/a" there, and "/x/a" with
  // cwd "/x".
  if (path[0] != '/' && Plain(path)) return gMem.cwd == "/" ? "/" + std::string(path) : gMem.cwd + "/" + path;
  std::string p = path[0] == '/' ? std::string(path) : gMem.cwd + "/" + path;
  std::vector<std::string_view> parts;
  std::string_view rest(p);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view comp = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(comp);
  }
  std::string out;
  for (std::string_view c : parts) (out += '/') += c;
  return out.empty() ? "/" : out;
}

// Expects an absolute name: "/a" gives "/", and "/a/b" gives "/a".
std::string Parent(const std::string& abs) {
  const size_t slash = abs.rfind('/');
  return slash == 0 ? "/" : abs.substr(0, slash);
}

std::shared_ptr<Node> Find(const std::string& abs) {
  auto it = gMem.nodes.find(abs);
  return it == gMem.nodes.end() ? nullptr : it->second;
}

// 0 when every folder above abs exists, else the error a lookup gives.
int FoldersAbove(const std::string& abs) {
  if (abs == "/") return 0;
  const std::string parent = Parent(abs);
  const auto node = Find(parent);
  if (!node) {
    // For "/a/b/c" with "/a/b" missing, the recursion asks about "/a/b". If "/a" is a file, that
    // gives ENOTDIR, which passes up unchanged; if "/a" is a folder, it gives 0, and the missing
    // "/a/b" becomes ENOENT here.
    const int above = FoldersAbove(parent);
    return above ? above : ENOENT;
  }
  return node->folder ? 0 : ENOTDIR;
}

// The node at path, or null with errno set.
std::shared_ptr<Node> Look(const char* path) {
  // Checks happen in order: an empty name, then the folders above, then the node itself. This
  // gives the same errno a real lookup would.
  const std::string abs = Absolute(path);
  if (abs.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  if (int e = FoldersAbove(abs)) {
    errno = e;
    return nullptr;
  }
  auto node = Find(abs);
  if (!node) errno = ENOENT;
  return node;
}

// Keeps only the permission bits and gives the node a new inode and stamp. The caller must insert
// the node into the map itself.
std::shared_ptr<Node> MakeNode(bool folder, mode_t mode) {
  auto n = std::make_shared<Node>();
  n->folder = folder;
  n->mode = mode & 07777;
  n->inode = gMem.nextInode++;
  n->stamp = ++gMem.clock;
  return n;
}

Handle* HandleOf(int fd) {
  // The subtraction is done in 64 bits so that a very negative fd cannot overflow. A closed slot
  // counts as a bad handle just as an out-of-range one does.
  const int64_t i = static_cast<int64_t>(fd) - kFirstHandle;
  if (i < 0 || i >= static_cast<int64_t>(gMem.handles.size()) || !gMem.handles[i].node) {
    errno = EBADF;
    return nullptr;
  }
  return &gMem.handles[i];
}

void Fill(const Node& n, struct stat* st) {
  *st = {};
  st->st_mode = (n.folder ? S_IFDIR : S_IFREG) | n.mode;
  // Folders report a size of 4096.
  st->st_size = n.folder ? 4096 : static_cast<off_t>(n.bytes.size());
  st->st_ino = n.inode;
  st->st_dev = 1;
  st->st_nlink = 1;
  // Asked once: a system call for every look at a file would be most of
  // the cost of the memory files.
  static const uid_t uid = geteuid();
  static const gid_t gid = getegid();
  st->st_uid = uid;
  st->st_gid = gid;
  st->st_blksize = 4096;
  // The stamp is read as nanoseconds: stamp 5 becomes 0 s and 5 ns. Modification times therefore
  // keep the order of the changes.
  st->st_mtim.tv_sec = n.stamp / 1000000000;
  st->st_mtim.tv_nsec = n.stamp % 1000000000;
}

// Also serves as linkStat, since there are no symbolic links to tell apart.
int MemStat(const char* path, struct stat* st) {
  const auto n = Look(path);
  if (!n) return -1;
  Fill(*n, st);
  return 0;
}

int MemFileStat(int fd, struct stat* st) {
  const Handle* h = HandleOf(fd);
  if (!h) return -1;
  Fill(*h->node, st);
  return 0;
}

int MemOpen(const char* path, int flags, mode_t mode) {
  const std::string abs = Absolute(path);
  if (abs.empty()) return Fail(ENOENT);
  if (int e = FoldersAbove(abs)) return Fail(e);
  const int access = flags & O_ACCMODE;
  auto node = Find(abs);
  // O_CREAT with O_EXCL on an existing name fails before the name's kind is checked.
  if (node && (flags & O_CREAT) && (flags & O_EXCL)) return Fail(EEXIST);
  if (!node) {
    if (!(flags & O_CREAT)) return Fail(ENOENT);
    // A newly created file is opened with the requested access whatever its mode bits say.
    node = MakeNode(false, mode);
    gMem.nodes[abs] = node;
  } else {
    if (node->folder && access != O_RDONLY) return Fail(EISDIR);
    if (!node->folder && (flags & O_DIRECTORY)) return Fail(ENOTDIR);
    if (access != O_WRONLY && !(node->mode & 0400)) return Fail(EACCES);
    if (access != O_RDONLY && !(node->mode & 0200)) return Fail(EACCES);
    // Only a writable open of a non-empty file empties it, so O_TRUNC on an empty file leaves its
    // stamp as it was.
    if ((flags & O_TRUNC) && access != O_RDONLY && !node->bytes.empty()) {
      node->bytes.clear();
      node->stamp = ++gMem.clock;
    }
  }
  size_t slot = 0;
  while (slot < gMem.handles.size() && gMem.handles[slot].node) ++slot;
  if (slot == kMaxOpen) return Fail(EMFILE);
  if (slot == gMem.handles.size()) gMem.handles.emplace_back();
  // Every open starts at position 0; append mode moves the position to the end on each write
  // instead.
  gMem.handles[slot] = Handle{node, 0, access, (flags & O_APPEND) != 0};
  return kFirstHandle + static_cast<int>(slot);
}

int MemClose(int fd) {
  Handle* h = HandleOf(fd);
  if (!h) return -1;
  *h = Handle{};
  return 0;
}

ssize_t MemRead(int fd, void* buffer, size_t count) {
  Handle* h = HandleOf(fd);
  if (!h) return -1;
  if (h->access == O_WRONLY) return Fail(EBADF);
  if (h->node->folder) return Fail(EISDIR);
  const std::string& b = h->node->bytes;
  // A position at or past the end, which a seek can leave, reads 0 bytes.
  if (h->position >= static_cast<int64_t>(b.size())) return 0;
  const size_t n = std::min(count, b.size() - static_cast<size_t>(h->position));
  std::memcpy(buffer, b.data() + h->position, n);
  h->position += static_cast<int64_t>(n);
  return static_cast<ssize_t>(n);
}

ssize_t MemReadAt(int fd, void* buffer, size_t count, off_t offset) {
  Handle* h = HandleOf(fd);
  if (!h) return -1;
  if (offset < 0) return Fail(EINVAL);
  // Uses the handle's position for the read and then restores it, so the handle's offset is
  // unchanged, as with pread.
  const int64_t kept = h->position;
  h->position = offset;
  const ssize_t n = MemRead(fd, buffer, count);
  h->position = kept;
  return n;
}

ssize_t MemWrite(int fd, const void* buffer, size_t count) {
  Handle* h = HandleOf(fd);
  if (!h) return -1;
  if (h->access == O_RDONLY) return Fail(EBADF);
  std::string& b = h->node->bytes;
  // In append mode, each write first moves to the current end, so writes through other handles are
  // never overwritten.
  if (h->append) h->position = static_cast<int64_t>(b.size());
  if (static_cast<uint64_t>(h->position) >= kMemoryFileLimit) return Fail(ENOSPC);
  // Writes are clipped at kMemoryFileLimit: 100 bytes at limit − 10 writes 10 and returns 10, and
  // the next write gets ENOSPC.
  const size_t n = std::min(count, kMemoryFileLimit - static_cast<size_t>(h->position));
  const size_t end = static_cast<size_t>(h->position) + n;
  // Writing past the end fills the gap with zero bytes.
  if (end > b.size()) b.resize(end);
  std::memcpy(b.data() + h->position, buffer, n);
  h->position = static_cast<int64_t>(end);
  h->node->stamp = ++gMem.clock;
  return static_cast<ssize_t>(n);
}

off_t MemSeek(int fd, off_t offset, int whence) {
  Handle* h = HandleOf(fd);
  if (!h) return -1;
  int64_t base = 0;
  if (whence == SEEK_CUR) base = h->position;
  else if (whence == SEEK_END) base = static_cast<int64_t>(h->node->bytes.size());
  else if (whence != SEEK_SET) return Fail(EINVAL);
  // Only a positive offset can overflow. A negative result is EINVAL, while a position past the
  // end is allowed: SEEK_END −4 on 10 bytes gives 6.
  if (offset > 0 && base > INT64_MAX - offset) return Fail(EOVERFLOW);
  const int64_t to = base + offset;
  if (to < 0) return Fail(EINVAL);
  h->position = to;
  return static_cast<off_t>(to);
}

int MemTruncate(int fd, off_t length) {
  Handle* h = HandleOf(fd);
  if (!h) return -1;
  if (h->access == O_RDONLY || h->node->folder) return Fail(EINVAL);
  if (length < 0) return Fail(EINVAL);
  if (static_cast<uint64_t>(length) > kMemoryFileLimit) return Fail(EFBIG);
  // Grows the file with zero bytes or shrinks it; positions held by open handles are left
  // unchanged.
  h->node->bytes.resize(static_cast<size_t>(length));
  h->node->stamp = ++gMem.clock;
  return 0;
}

// There is nothing to flush, so this only checks that the handle is valid.
int MemSync(int fd) { return HandleOf(fd) ? 0 : -1; }
void MemStartSync(int) {}

int MemChangeMode(int fd, mode_t mode) {
  Handle* h = HandleOf(fd);
  if (!h) return -1;
  h->node->mode = mode & 07777;
  return 0;
}

int MemMakeBlocking(int fd) { return HandleOf(fd) ? 0 : -1; }

int MemRemove(const char* path) {
  const auto n = Look(path);
  if (!n) return -1;
  if (n->folder) return Fail(EISDIR);
  // Removing a name needs the write bit on its folder. Look has already found the folder, so Find
  // cannot return null here.
  if (!(Find(Parent(Absolute(path)))->mode & 0200)) return Fail(EACCES);
  // Only the name is erased; handles still open on the file keep the node.
  gMem.nodes.erase(Absolute(path));
  return 0;
}

// Everything under a folder, deepest too: the names that begin with it and
// a slash, which sort together.
std::string Prefix(const std::string& folder) { return folder == "/" ? "/" : folder + "/"; }

// Strictly longer, so the prefix itself, the folder's name plus '/', does not count as below it.
bool Below(const std::string& name, const std::string& prefix) {
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

// upper_bound skips a key equal to the prefix and lands on the first name of the run.
std::map<std::string, std::shared_ptr<Node>>::iterator FirstBelow(const std::string& prefix) {
  return gMem.nodes.upper_bound(prefix);
}

bool HasEntries(const std::string& folder) {
  const std::string prefix = Prefix(folder);
  auto it = FirstBelow(prefix);
  return it != gMem.nodes.end() && Below(it->first, prefix);
}

int MemRename(const char* from, const char* to) {
  const auto n = Look(from);
  if (!n) return -1;
  const std::string a = Absolute(from), b = Absolute(to);
  if (b.empty()) return Fail(ENOENT);
  if (int e = FoldersAbove(b)) return Fail(e);
  if (a == b) return 0;
  // A folder cannot move into itself: "/a" to "/a/b" is EINVAL.
  if (n->folder && Below(b, Prefix(a))) return Fail(EINVAL);
  // An existing target is replaced only by the same kind of node, and a folder only when it is
  // empty.
  if (const auto old = Find(b)) {
    if (old->folder && !n->folder) return Fail(EISDIR);
    if (!old->folder && n->folder) return Fail(ENOTDIR);
    if (old->folder && HasEntries(b)) return Fail(ENOTEMPTY);
  }
  if (n->folder) {
    std::vector<std::pair<std::string, std::shared_ptr<Node>>> moved;
    const std::string prefix = Prefix(a);
    // Descendants are collected and erased first, then reinserted under the new prefix. This keeps
    // the scan from meeting names it has just inserted. For example, "/a/x" becomes "/c/x" when
    // "/a" is renamed to "/c".
    for (auto it = FirstBelow(prefix); it != gMem.nodes.end() && Below(it->first, prefix);) {
      moved.emplace_back(b + it->first.substr(a.size()), it->second);
      it = gMem.nodes.erase(it);
    }
    for (auto& m : moved) gMem.nodes[m.first] = m.second;
  }
  gMem.nodes.erase(a);
  gMem.nodes[b] = n;
  return 0;
}

int MemMakeDir(const char* path, mode_t mode) {
  const std::string abs = Absolute(path);
  if (abs.empty()) return Fail(ENOENT);
  // Only the last folder is made; a missing parent gives ENOENT.
  if (int e = FoldersAbove(abs)) return Fail(e);
  if (Find(abs)) return Fail(EEXIST);
  gMem.nodes[abs] = MakeNode(true, mode);
  return 0;
}

int MemAccess(const char* path, int how) {
  const auto n = Look(path);
  if (!n) return -1;
  // Only the owner bits are checked, since every node has one owner. F_OK, which asks for no bits,
  // succeeds whenever the name exists.
  if (((how & R_OK) && !(n->mode & 0400)) || ((how & W_OK) && !(n->mode & 0200)) ||
      ((how & X_OK) && !(n->mode & 0100)))
    return Fail(EACCES);
  return 0;
}

int MemListDir(const char* path, std::vector<std::string>& names) {
  const auto n = Look(path);
  if (!n) return -1;
  if (!n->folder) return Fail(ENOTDIR);
  const std::string folder = Absolute(path);
  const std::string prefix = Prefix(folder);
  names = {".", ".."};
  // Lists direct children only (names with no further slash after the prefix) in name order, after
  // "." and "..".
  for (auto it = FirstBelow(prefix); it != gMem.nodes.end() && Below(it->first, prefix); ++it) {
    if (it->first.find('/', prefix.size()) == std::string::npos)
      names.push_back(it->first.substr(prefix.size()));
  }
  return 0;
}

int MemRealPath(const char* path, std::string& out) {
  // With no links to resolve, the real path is just the normalized absolute name.
  if (!Look(path)) return -1;
  out = Absolute(path);
  return 0;
}

int MemCurrentDir(std::string& dir) {
  dir = gMem.cwd;
  return 0;
}

int MemChangeDir(const char* path) {
  const auto n = Look(path);
  if (!n) return -1;
  if (!n->folder) return Fail(ENOTDIR);
  // Stores the normalized absolute name, which Absolute then joins to relative names directly.
  gMem.cwd = Absolute(path);
  return 0;
}

const FileSystemCalls kMemory = {
    .pathStat = MemStat,
    .linkStat = MemStat,
    .fileStat = MemFileStat,
    .open = MemOpen,
    .close = MemClose,
    .read = MemRead,
    .readAt = MemReadAt,
    .write = MemWrite,
    .seek = MemSeek,
    .truncate = MemTruncate,
    .sync = MemSync,
    .startSync = MemStartSync,
    .changeMode = MemChangeMode,
    .makeBlocking = MemMakeBlocking,
    .remove = MemRemove,
    .rename = MemRename,
    .makeDir = MemMakeDir,
    .access = MemAccess,
    .listDir = MemListDir,
    .realPath = MemRealPath,
    .currentDir = MemCurrentDir,
    .changeDir = MemChangeDir,
};
}  // namespace

void UseMemoryFiles(std::string_view folder) {
  gMem.nodes.clear();
  gMem.handles.clear();
  gMem.nextInode = 1;
  gMem.clock = 0;
  gMem.cwd = "/";
  gMem.nodes["/"] = MakeNode(true, 0755);
  // Runs after cwd is reset to "/", so a relative folder is taken from the root.
  const std::string abs = Absolute(std::string(folder).c_str());
  // Makes each missing folder on the way: "/a/b" makes "/a" and then "/a/b". For "/", the first
  // find gives npos and the loop ends at the root.
  for (size_t slash = abs.find('/', 1);; slash = abs.find('/', slash + 1)) {
    const std::string part = abs.substr(0, slash);
    if (!Find(part)) gMem.nodes[part] = MakeNode(true, 0755);
    if (slash == std::string::npos) break;
  }
  gMem.cwd = abs;
  gMem.active = true;
  SetFileSystem(&kMemory);
}

void UseRealFiles() {
  // Unhooks the memory table before its state is discarded; Memory{} also clears active.
  SetFileSystem(nullptr);
  gMem = Memory{};
}

bool UsingMemoryFiles() { return gMem.active; }

bool MemoryPutFile(std::string_view name, std::string_view bytes) {
  const std::string abs = Absolute(std::string(name).c_str());
  if (abs.empty() || FoldersAbove(abs) != 0) return false;
  auto n = Find(abs);
  if (n && n->folder) return false;
  // An existing file keeps its inode and stamp when its bytes are replaced, since the clock is not
  // advanced. Write bits are not checked.
  if (!n) gMem.nodes[abs] = n = MakeNode(false, 0644);
  n->bytes.assign(bytes);
  return true;
}

std::string MemoryFileBytes(std::string_view name) {
  const auto n = Find(Absolute(std::string(name).c_str()));
  // A missing name and a folder both give "".
  return n && !n->folder ? n->bytes : std::string();
}

std::vector<std::pair<std::string, std::string>> MemoryFilesUnder(std::string_view folder) {
  const std::string abs = Absolute(std::string(folder).c_str());
  std::vector<std::pair<std::string, std::string>> out;
  const std::string prefix = Prefix(abs);
  for (auto it = FirstBelow(prefix); it != gMem.nodes.end() && Below(it->first, prefix); ++it)
    if (!it->second->folder) out.emplace_back(it->first.substr(prefix.size()), it->second->bytes);
  return out;
}
