// The user's configuration folder from the environment, and making folders.
#include "platform/places.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

namespace {

// Where the work folder goes: a runtime folder only when it is the user's
// and closed to others, else the temporary folder; always a new private
// folder, removed only when empty.
TEST(PlacesTest, WorkFolderIsPrivateAndOutOfTheUsersWay) {
  TempDir dir;
  const std::string own = dir.path() + "/own", open = dir.path() + "/open",
                    tmp = dir.path() + "/tmp";
  mkdir(own.c_str(), 0700);
  mkdir(open.c_str(), 0700);
  chmod(open.c_str(), 0777);
  mkdir(tmp.c_str(), 0700);
  struct Case {
    std::optional<std::string> runtime, tmpdir;
    std::string under;
  };
  const Case cases[] = {
      {own, tmp, own},
      {own + "/", std::nullopt, own},
      {open, tmp, tmp},                  // others may write there
      {"relative/run", tmp, tmp},        // would follow the current folder
      {dir.path() + "/missing", tmp, tmp},
      {std::nullopt, tmp, tmp},
      {std::nullopt, "relative", "/tmp"},
      {std::nullopt, std::nullopt, "/tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runtime.value_or("(unset)") + " " + c.tmpdir.value_or("(unset)"));
    EnvVar run("XDG_RUNTIME_DIR", c.runtime), t("TMPDIR", c.tmpdir);
    std::string first, second;
    ASSERT_EQ(MakeWorkFolder(first), 0);
    ASSERT_EQ(MakeWorkFolder(second), 0);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.starts_with(c.under + "/quendal-")) << first;
    EXPECT_TRUE(first.ends_with("/")) << first;
    struct stat st;
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    // A file left in it keeps it; emptied, it goes.
    std::ofstream(first + "kept") << "x";
    RemoveWorkFolder(first);
    EXPECT_TRUE(std::filesystem::exists(first + "kept"));
    std::filesystem::remove(first + "kept");
    RemoveWorkFolder(first);
    RemoveWorkFolder(second);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
  }
}

}  // namespace
