#include "support/test_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/program_reset.h"
#include "platform/heap.h"
#include "platform/video.h"
#include "ui/screen.h"

void PlatformTest::SetUp() { ResetProgramState(input); }

void PlatformTest::TearDown() { SetInputBackend(nullptr); }

std::string RowText(int row, int from, int to) {
  std::string s;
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
  path_ = mkdtemp(tmpl);
  char buf[4096];
  old_ = getcwd(buf, sizeof buf) ? buf : "/";
  if (chdir(path_.c_str()) != 0) std::abort();
}

TempDir::~TempDir() {
  if (chdir(old_.c_str()) != 0) {
  }
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int AsNobody(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

void WithFileSizeLimit(long limit, const std::function<void()>& body) {
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = static_cast<rlim_t>(limit);
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) ADD_FAILURE() << "the file size limit was not set";
  body();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
}
