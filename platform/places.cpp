// Program, installation and user folders over /proc, the environment and
// the password file.
#include "platform/places.h"

#include "platform/file_system.h"
#include "platform/files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#ifndef QUENDAL_DATA_FROM_BIN
#define QUENDAL_DATA_FROM_BIN "../share/quendal"
#endif

namespace {
std::string gProgramDirectory;

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}
}  // namespace

void SetProgramDirectory(std::string_view dir) { gProgramDirectory = WithSlash(std::string(dir)); }

std::string ProgramDirectory() {
  if (!gProgramDirectory.empty()) return gProgramDirectory;
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  const std::string path(buf, static_cast<size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string InstalledDataDirectory() {
  const std::string bin = ProgramDirectory();
  if (bin.empty()) return {};
  return WithSlash(std::filesystem::path(bin + QUENDAL_DATA_FROM_BIN).lexically_normal().string());
}

std::string UserConfigDirectory() {
  // A relative XDG_CONFIG_HOME is to be ignored: it would follow the
  // current folder around.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return WithSlash(xdg) + "quendal/";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  return WithSlash(home) + ".config/quendal/";
}

namespace {
// A folder the work folder may go under: absolute and a folder. own: it
// must also be the user's and closed to others (a runtime folder is; the
// system's temporary folder is shared, and the one made in it is private).
bool UsableParent(const char* dir, bool own) {
  if (!dir || dir[0] != '/') return false;
  struct stat st;
  if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return !own || (st.st_uid == geteuid() && (st.st_mode & 022) == 0);
}
}  // namespace

int MakeWorkFolder(std::string& folder) {
  folder.clear();
  std::string parent = "/tmp";
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); UsableParent(run, true))
    parent = run;
  else if (const char* tmp = std::getenv("TMPDIR"); UsableParent(tmp, false))
    parent = tmp;
  std::string name = WithSlash(parent) + "quendal-XXXXXX";
  // mkdtemp makes a new folder of a name nobody had, mode 0700.
  if (!mkdtemp(name.data()))
    return errno == ENOENT || errno == ENOTDIR ? doserr::PathNotFound : doserr::AccessDenied;
  folder = WithSlash(name);
  return 0;
}

void RemoveWorkFolder(const std::string& folder) {
  if (folder.empty()) return;
  rmdir(folder.c_str());
}

int MakeDirectories(std::string_view name) {
  std::string path(name);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return doserr::PathNotFound;
  struct stat st;
  if (Sys().pathStat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : doserr::AccessDenied;
  const auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (int e = MakeDirectories(path.substr(0, slash))) return e;
  }
  if (Sys().makeDir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return errno == ENOENT || errno == ENOTDIR ? doserr::PathNotFound : doserr::AccessDenied;
  return Sys().pathStat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : doserr::AccessDenied;
}
