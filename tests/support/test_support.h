// Shared test helpers: a fresh headless platform per test, page text and
// attribute readers, temporary folders, and Halt turned into an exception.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/exit_chain.h"
#include "support/headless.h"
#include "support/as_nobody.h"

// Resets the page, console, keyboard, mouse, shared ui state and heap, and
// makes Halt throw HaltCalled instead of ending the test program.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  HeadlessInput input;
};

// Text of row r, columns from..to (CP437 bytes as chars).
std::string RowText(int row, int from = 1, int to = 80);
// Attributes of row r, columns from..to.
std::vector<uint8_t> RowAttrs(int row, int from = 1, int to = 80);
// A snapshot of the whole page.
std::vector<uint8_t> PageBytes();

// A fresh empty directory, made the current one for the test's lifetime.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_, old_;
};

// An installation and a user's folder laid out in a fresh temporary folder
// that everyone may enter: <root>/bin (the program's folder, as
// ProgramDirectory answers while this lives), <root>/share/quendal (the
// installation's share folder) and <root>/config (XDG_CONFIG_HOME, so the
// user's folder is <root>/config/quendal). Put back on destruction.
class InstallLayout {
 public:
  InstallLayout();
  ~InstallLayout();
  std::string bin, share, userDir;  // each ending in '/'
  void Write(const std::string& path, const std::string& bytes) const;
  std::string Read(const std::string& path) const;
  bool Exists(const std::string& path) const;

 private:
  std::string root_, oldXdg_;
  bool hadXdg_ = false;
};

// Runs body with files limited to limit bytes, as a disk that fills up there
// (a write past it fails with EFBIG instead of raising SIGXFSZ).
void WithFileSizeLimit(long limit, const std::function<void()>& body);
