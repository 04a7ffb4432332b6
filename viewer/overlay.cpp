// The overlay loader over dlopen.
#include "viewer/overlay.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/exit_chain.h"
#include "platform/places.h"

namespace {

using InitFn = void (*)();
using MainFn = void (*)(int32_t&, int32_t&, int32_t&, int32_t&, uint16_t&, std::string&,
                        std::string&, std::string&, uint16_t&);

struct Loader {
  std::string path;
  int failure = 0;  // run-time error number recorded at set-up
  std::string detail;
  void* handle = nullptr;
  InitFn init = nullptr;
  MainFn main = nullptr;
};

Loader& L() {
  static Loader loader;
  return loader;
}

bool RegularFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The error report after the exit chain has given the terminal back: an
// exit procedure put at the bottom of the chain before the terminal's.
std::string gReport;
ExitProc gBelowReport = nullptr;
void WriteReport() {
  SetExitProc(gBelowReport);
  if (!gReport.empty()) std::fprintf(stderr, "%s\n", gReport.c_str());
}

bool Load() {
  Loader& l = L();
  if (l.handle) return true;
  if (l.failure) return false;
  // The file is opened again after every program run; one that went away
  // meanwhile is not found, not unloadable.
  if (!RegularFile(l.path)) {
    l.failure = kOverlayNotFound;
    l.detail = "overlay file " + l.path + " not found";
    return false;
  }
  l.handle = dlopen(l.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!l.handle) {
    l.failure = kOverlayReadError;
    const char* e = dlerror();
    l.detail = e ? e : "cannot be loaded";
    return false;
  }
  l.init = reinterpret_cast<InitFn>(dlsym(l.handle, "ViewerInit"));
  l.main = reinterpret_cast<MainFn>(dlsym(l.handle, "ViewerMain"));
  if (!l.init || !l.main) {
    dlclose(l.handle);
    l.handle = nullptr;
    l.failure = kOverlayReadError;
    l.detail = l.path + ": not the viewer's overlay";
    return false;
  }
  return true;
}

void Ensure() {
  if (!Load()) RunTimeError(L().failure, L().detail);
}

}  // namespace

// Installed from main before the terminal is taken, so that it runs last.
void InstallRunTimeErrorReport() {
  gBelowReport = CurrentExitProc();
  SetExitProc(WriteReport);
}

void RunTimeError(int number, const std::string& detail) {
  gReport = "Runtime error " + std::to_string(number) + ": " + detail;
  Halt(number);
}

std::string FindOverlayFile(const std::string& name, const std::string& dir,
                            const std::string& path) {
  if (!dir.empty() && RegularFile(dir + "/" + name)) return dir + "/" + name;
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find(':', from);
    if (to == std::string::npos) to = path.size();
    const std::string d = path.substr(from, to - from);
    if (!d.empty() && d[0] == '/' && RegularFile(d + "/" + name)) return d + "/" + name;
    from = to + 1;
  }
  return {};
}

void OverlayOpen(const std::string& openName) {
  Loader& l = L();
  OverlayEmptyBuffer();
  l = Loader{};
  // DOS kept eight characters of name and three of extension.
  std::string name = openName;
  const size_t dot = name.find('.');
  if (dot != std::string::npos && name.size() > dot + 4) name.resize(dot + 4);
  const char* path = std::getenv("PATH");
  std::string folder = ProgramDirectory();
  if (!folder.empty()) folder.pop_back();
  l.path = FindOverlayFile(name, folder, path ? path : "");
  if (l.path.empty()) {
    l.failure = kOverlayNotFound;
    l.detail = "overlay file " + name + " not found";
    return;
  }
  if (Load()) OverlayEmptyBuffer();
}

const std::string& OverlayPath() { return L().path; }

void OverlayEmptyBuffer() {
  Loader& l = L();
  if (!l.handle) return;
  dlclose(l.handle);
  l.handle = nullptr;
  l.init = nullptr;
  l.main = nullptr;
}

ViewingCalls OverlayCalls() {
  ViewingCalls calls;
  calls.init = [] {
    Ensure();
    L().init();
  };
  calls.main = [](ResidentVars& v) {
    Ensure();
    L().main(v.var1, v.var2, v.var3, v.var4, v.var5, v.programPath, v.arguments, v.viewerText,
             v.var9);
  };
  calls.emptyBuffer = OverlayEmptyBuffer;
  return calls;
}
