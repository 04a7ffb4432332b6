/*
 * PlatformTest resets program state before each test and detaches the backend after it. The row
 * readers go one cell at a time. TempDir and InstallLayout make throwaway folders under /tmp, and
 * their destructors put back the working directory or XDG_CONFIG_HOME before removing them.
 * WithFileSizeLimit lowers the file size limit around a body and restores it.
 */
#include "support/test_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/program_reset.h"
#include "platform/heap.h"
#include "platform/places.h"
#include "platform/video.h"
#include "ui/screen.h"

void PlatformTest::SetUp() { ResetProgramState(input); }

// Clears the backend pointer, which would otherwise point at this fixture's input member after the
// fixture is gone.
void PlatformTest::TearDown() { SetInputBackend(nullptr); }

std::string RowText(int row, int from, int to) {
  std::string s;
  // Cells are read as raw CP437 bytes; unlike ScreenAsGolden, nothing is converted to UTF-8.
  for (int c = from; c <= to; ++c) s += static_cast<char>(GetCellChar(row, c));
  return s;
}

std::vector<uint8_t> RowAttrs(int row, int from, int to) {
  std::vector<uint8_t> v;
  for (int c = from; c <= to; ++c) v.push_back(GetCellAttribute(row, c));
  return v;
}

std::vector<uint8_t> PageBytes() {
  return std::vector<uint8_t>(Video().bytes, Video().bytes + kScreenBytes);
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/quendal-test-XXXXXX";
  // mkdtemp fills in the XXXXXX in place and returns tmpl, so the name is copied into path_ while
  // tmpl still lives.
  path_ = mkdtemp(tmpl);
  char buf[4096];
  // Falls back to the root when the current directory cannot be read into the buffer, e.g. a path
  // longer than 4096 bytes.
  old_ = getcwd(buf, sizeof buf) ? buf : "/";
  // A test that cannot stand in its new folder stops the whole run instead of writing elsewhere.
  if (chdir(path_.c_str()) != 0) std::abort();
}

TempDir::~TempDir() {
  if (chdir(old_.c_str()) != 0) {
  }
  std::error_code ec;
  // Gives the owner full rights on the folder itself, which a test may have changed with chmod,
  // before removing the tree; errors land in ec instead of throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

namespace {
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
}

std::string TempDir::Read(const std::string& name) const { return ReadWhole(path_ + "/" + name); }

InstallLayout::InstallLayout() {
  char tmpl[] = "/tmp/quendal-install-XXXXXX";
  root_ = mkdtemp(tmpl);
  // mkdtemp makes the folder 0700; widening it to 0755 lets a body run through AsNobody walk in.
  chmod(root_.c_str(), 0755);
  bin = root_ + "/bin/";
  share = root_ + "/share/quendal/";
  userDir = root_ + "/config/quendal/";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(share);
  std::filesystem::create_directories(root_ + "/config");
  for (const char* d : {"/bin", "/share", "/share/quendal"}) chmod((root_ + d).c_str(), 0755);
  chmod((root_ + "/config").c_str(), 0777);  // a test's nobody makes its folder here
  // Records whether the variable was set at all, so the destructor can tell an unset variable from
  // an empty one.
  if (const char* x = std::getenv("XDG_CONFIG_HOME")) {
    hadXdg_ = true;
    oldXdg_ = x;
  }
  setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  SetProgramDirectory(bin);
}

InstallLayout::~InstallLayout() {
  SetProgramDirectory("");
  if (hadXdg_) {
    setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void InstallLayout::Write(const std::string& path, const std::string& bytes) const {
  std::ofstream(path, std::ios::binary) << bytes;
  // Made 0644 so files stay readable to a body running as nobody.
  chmod(path.c_str(), 0644);
}

std::string InstallLayout::Read(const std::string& path) const { return ReadWhole(path); }

bool InstallLayout::Exists(const std::string& path) const { return std::filesystem::exists(path); }

void WithFileSizeLimit(long limit, const std::function<void()>& body) {
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // SIGXFSZ is ignored first, because its default action ends the process once a write passes the
  // limit.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered, below the hard one, so the old value can be restored
  // afterwards.
  small.rlim_cur = static_cast<rlim_t>(limit);
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) ADD_FAILURE() << "the file size limit was not set";
  body();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
}
