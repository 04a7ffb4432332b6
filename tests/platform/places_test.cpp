// The user's configuration folder from the environment, and making folders.
#include "platform/places.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/test_support.h"

namespace {

// Sets or unsets an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PlacesTest, UserConfigDirectoryFromTheEnvironment) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/quendal/"},
      {"/cfg/", "/home/u", "/cfg/quendal/"},
      {"relative/cfg", "/home/u", "/home/u/.config/quendal/"},  // a relative one is ignored
      {"", "/home/u/", "/home/u/.config/quendal/"},
      {std::nullopt, "/home/u", "/home/u/.config/quendal/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EnvVar xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(UserConfigDirectory(), c.expected);
  }
  // Without HOME the password file tells where home is.
  EnvVar xdg("XDG_CONFIG_HOME", std::nullopt), home("HOME", std::nullopt);
  const std::string dir = UserConfigDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_TRUE(dir.ends_with("/.config/quendal/")) << dir;
}

TEST(PlacesTest, InstalledDataDirectoryLiesBesideTheProgramsFolder) {
  SetProgramDirectory("/opt/q/bin");
  EXPECT_EQ(ProgramDirectory(), "/opt/q/bin/");
  EXPECT_EQ(InstalledDataDirectory(), "/opt/q/share/quendal/");
  SetProgramDirectory("");
  // The test program's own folder, from the running process.
  EXPECT_EQ(ProgramDirectory(), std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
}

TEST(PlacesTest, MakeDirectoriesMakesTheMissingOnesPrivate) {
  TempDir d;
  EXPECT_EQ(MakeDirectories(d.path() + "/a/b/c/"), 0);
  struct stat st;
  ASSERT_EQ(stat((d.path() + "/a/b/c").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(MakeDirectories(d.path() + "/a/b/c"), 0);  // already there
  d.Write("file", "x");
  EXPECT_NE(MakeDirectories(d.path() + "/file"), 0);
  EXPECT_NE(MakeDirectories(d.path() + "/file/below"), 0);
  EXPECT_NE(MakeDirectories("/dev/null/quendal"), 0);
}

}  // namespace
