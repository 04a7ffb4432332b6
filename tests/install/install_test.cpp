// The installation as a user meets it: `cmake --install` into a temporary
// prefix, the installed maker started by an ordinary user from a folder
// without a help file, the manual pages rendered by man, and the Debian
// package installed and removed with dpkg.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"
#include "support/as_nobody.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs a shell command line; its standard output and error are kept apart.
Outcome Shell(const std::string& command, const std::string& scratch) {
  const std::string out = scratch + "/out", err = scratch + "/err";
  Outcome r;
  const int status = std::system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  return r;
}

std::string StoredField(const std::string& help, int field) {
  const size_t at = 19 * 2000 + field * 80;
  if (help.size() < at + 80) return "<short file>";
  return help.substr(at + 1, static_cast<uint8_t>(help[at]));
}

// The programs and files an installation holds, under a prefix.
std::vector<std::string> InstalledFiles() {
  std::vector<std::string> files = {"bin/quendal",
                                    "share/quendal/dorvask.hlp",
                                    "share/quendal/sample/welcome.txt",
                                    "share/quendal/sample/welcome.qdv",
                                    "share/man/man1/quendal.1"};
  if (QUENDAL_WITH_VIEWER) {
    files.push_back("share/man/man1/dovrane.1");
    files.push_back("bin/dovrane");
    files.push_back("bin/DOVRANE.OVR");
  }
  return files;
}

// One installation into a temporary prefix that every user may read, shared
// by the tests of this file.
class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new Folder;
    scratch_ = new Folder;
    chmod(prefix_->path().c_str(), 0755);
    const Outcome r = Shell("cmake --install " QUENDAL_BUILD_DIR " --prefix " + prefix_->path(), scratch_->path());
    installed_ = r.code == 0;
    if (!installed_) installLog_ = r.out + r.err;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    delete scratch_;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << installLog_; }
  static std::string Prefix() { return prefix_->path(); }
  static std::string Scratch() { return scratch_->path(); }

  static Folder* prefix_;
  static Folder* scratch_;
  static bool installed_;
  static std::string installLog_;
};
Folder* InstallTest::prefix_ = nullptr;
Folder* InstallTest::scratch_ = nullptr;
bool InstallTest::installed_ = false;
std::string InstallTest::installLog_;

TEST_F(InstallTest, EverythingIsInItsPlace) {
  for (const std::string& f : InstalledFiles()) EXPECT_TRUE(fs::is_regular_file(Prefix() + "/" + f)) << f;
  EXPECT_EQ(ReadAll(Prefix() + "/share/quendal/dorvask.hlp"), ReadAll(QUENDAL_BUILD_DIR "/dorvask.hlp"));
  const auto perms = fs::status(Prefix() + "/bin/quendal").permissions();
  EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none);
}

// Starts the reader on the sample, sees its first lines and leaves with F8.
// 0, or the step that failed (told on standard error).
int ReadSample(const std::string& dovrane, const std::string& sample, const std::string& work,
               const std::string& home) {
  auto o = ProgramOptions(dovrane, work, {sample});
  o.env.push_back({"HOME", home});
  o.env.push_back({"QUENDAL_PRINTER", "/dev/null"});
  PtyProgram p(o);
  const bool shown = p.WaitForText("Welcome to Quendal", 10000);
  if (!shown) {
    std::fprintf(stderr, "reader: no sample shown\n%s\n%s\n", p.ScreenText().c_str(), p.Output().c_str());
    return 1;
  }
  p.Send(xterm::F8);
  if (p.WaitExit(10000) != 0 || !p.TerminalRestored()) {
    std::fprintf(stderr, "reader: did not end cleanly\n%s\n", p.ScreenText().c_str());
    return 2;
  }
  return 0;
}

// The steps of one ordinary user's first starts, run as that user. Returns
// 0, or the number of the step that went wrong (told on standard error).
int FirstStartsOfAnOrdinaryUser(const std::string& bin, const std::string& work, const std::string& home) {
  auto start = [&](std::vector<std::string> args) {
    auto o = ProgramOptions(bin + "/quendal", work, std::move(args));
    o.env.push_back({"HOME", home});
    o.env.push_back({"XDG_CONFIG_HOME", std::nullopt});  // the default folder
    o.env.push_back({"QUENDAL_PRINTER", "/dev/null"});
    auto p = std::make_unique<PtyProgram>(o);
    if (p->Started() && p->WaitForText("Quit", 10000)) p->Settle(200, 3000);
    return p;
  };
  auto fail = [](int step, const std::string& why, const PtyProgram& p) {
    std::fprintf(stderr, "step %d: %s\n%s\n", step, why.c_str(), p.ScreenText().c_str());
    return step;
  };
  auto quit = [](PtyProgram& p) {
    p.Send("5");
    return p.WaitExit(10000) == 0 && p.TerminalRestored();
  };
  auto isBlack = [](const PtyProgram& p) {
    const int bg = p.CellAt(1, 1).bgIndex;
    return bg == 0 || bg == -1;  // black, or the terminal's default
  };
  const std::string userCopy = home + "/.config/quendal/dorvask.hlp";

  // A fresh installation's settings: black, and the mouse wanted.
  auto p = start({});
  if (!isBlack(*p)) return fail(1, "background is not black", *p);
  // The mouse wanted: the terminal is asked for mouse reports, and from the
  // first one on the program draws its own mouse cursor, a block.
  if (p->MouseMode() == 0) return fail(2, "no mouse reports asked for", *p);
  p->Send(xterm::MouseMove(12, 40));
  if (!p->WaitUntil([&] { return p->ScreenText().find("\xE2\x96\x88") != std::string::npos; }))
    return fail(2, "no mouse cursor", *p);
  // Help comes from the installation's copy, which this user cannot write.
  p->Send(xterm::Alt('1'));
  if (!p->WaitForText("QuenDal Help System", 10000)) return fail(3, "no help page", *p);
  p->Send("e");
  if (!p->WaitForText("Quit", 10000)) return fail(4, "help did not end", *p);
  if (!quit(*p)) return fail(5, "did not end cleanly", *p);
  if (fs::exists(userCopy)) return fail(6, "a copy was made with nothing to store", *p);

  p = start({"blue"});
  if (p->CellAt(1, 1).bgIndex != 4) return fail(7, "blue was not taken", *p);
  if (!quit(*p)) return fail(8, "did not end cleanly", *p);
  if (StoredField(ReadAll(userCopy), 3) != "blue") return fail(9, "blue not in the user's copy", *p);

  p = start({"black"});
  if (!isBlack(*p)) return fail(10, "black was not taken", *p);
  if (!quit(*p)) return fail(11, "did not end cleanly", *p);
  if (StoredField(ReadAll(userCopy), 3) != "black") return fail(12, "black not in the user's copy", *p);

  // Stored for good: a plain start from elsewhere keeps it.
  p = start({});
  if (!isBlack(*p)) return fail(13, "the stored colour was not used", *p);
  if (!quit(*p)) return fail(14, "did not end cleanly", *p);

  // The installed reader on the installed sample: its overlay is found
  // beside it although the user stands elsewhere.
  if (QUENDAL_WITH_VIEWER) {
    const std::string sample = bin + "/../share/quendal/sample/welcome.qdv";
    if (int step = ReadSample(bin + "/dovrane", sample, work, home)) return 14 + step;
  }
  return 0;
}

TEST_F(InstallTest, AnOrdinaryUserStartsWithTheFreshSettingsAndStoresOptionsInACopy) {
  Folder work, home;  // no help file in either
  chmod(work.path().c_str(), 0777);
  chmod(home.path().c_str(), 0777);
  const std::string installedHelp = Prefix() + "/share/quendal/dorvask.hlp";
  const std::string before = ReadAll(installedHelp);
  ASSERT_EQ(StoredField(before, 3), "black");

  const std::string bin = Prefix() + "/bin";
  const int r = AsNobody([&] { return FirstStartsOfAnOrdinaryUser(bin, work.path(), home.path()); });
  EXPECT_EQ(r, 0) << "the step named on standard error failed (90: could not become nobody)";

  EXPECT_TRUE(ReadAll(installedHelp) == before) << "the installed help file changed";
  const std::string userCopy = home.path() + "/.config/quendal/dorvask.hlp";
  const std::string copy = ReadAll(userCopy);
  ASSERT_EQ(copy.size(), before.size());
  EXPECT_EQ(StoredField(copy, 3), "black");
  for (int field : {0, 1, 2, 4}) EXPECT_EQ(StoredField(copy, field), StoredField(before, field)) << field;
  EXPECT_TRUE(copy.substr(0, 19 * 2000) == before.substr(0, 19 * 2000)) << "help pages differ";
  struct stat st;
  ASSERT_EQ(stat((home.path() + "/.config/quendal").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (getuid() == 0) {
    EXPECT_EQ(st.st_uid, 65534u);  // the user's, not root's
  }
}

TEST_F(InstallTest, HelpAndVersionPrintAndLeaveTheTerminalAlone) {
  struct Case {
    std::string program, word;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases = {
      {"quendal", "--version", {"quendal (Quendal) " QUENDAL_VERSION_TEXT "\n"}},
      {"quendal", "--help",
       {"Usage: quendal", "nomouse", "Alt-1", "the current folder", "/home/someone/.config/quendal/",
        Prefix() + "/bin/", Prefix() + "/share/quendal/"}},
  };
  if (QUENDAL_WITH_VIEWER) {
    cases.push_back({"dovrane", "--version", {"dovrane (Quendal) " QUENDAL_VERSION_TEXT "\n"}});
    cases.push_back({"dovrane", "--help", {"Usage: dovrane", "Alt-1", "/home/someone/.config/quendal/", Prefix() + "/share/quendal/"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.word);
    // Through pipes: the text goes to standard output, nothing to errors.
    const Outcome r = Shell("env -u XDG_CONFIG_HOME HOME=/home/someone " + Prefix() + "/bin/" + c.program + " " +
                                c.word, Scratch());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    for (const std::string& e : c.expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    if (c.word == "--version") {
      EXPECT_EQ(r.out, c.expected[0]);
    }
    // In a terminal: no control sequence at all, so the terminal is as it was.
    PtyProgram p(ProgramOptions(Prefix() + "/bin/" + c.program, Scratch(), {c.word}));
    EXPECT_EQ(p.WaitExit(10000), 0);
    p.Pump(100);
    EXPECT_EQ(p.Output().find('\x1b'), std::string::npos);
    EXPECT_NE(p.Output().find(c.expected[0].substr(0, 10)), std::string::npos);
  }
}

TEST_F(InstallTest, ManualPagesRenderWithoutWarnings) {
  // The viewer's page is checked from the sources until the viewer is built
  // and installs it.
  const std::vector<std::string> pages = {Prefix() + "/share/man/man1/quendal.1",
                                          QUENDAL_WITH_VIEWER ? Prefix() + "/share/man/man1/dovrane.1"
                                                              : std::string(QUENDAL_SOURCE_DIR "/man/dovrane.1")};
  for (const std::string& file : pages) {
    SCOPED_TRACE(file);
    // --warnings=w: groff -ww, every warning.
    const Outcome r = Shell("MANWIDTH=80 man --warnings=w -l " + file, Scratch());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "KEYS", "ENVIRONMENT", "FILES", "EXIT STATUS"})
      EXPECT_NE(r.out.find(std::string("\n") + section), std::string::npos) << section;
    for (const char* word : {"QUENDAL_PRINTER", "SHELL", "COMSPEC", "PATH", "TERM", "dorvask.hlp", "Alt-1",
                             "--help", "--version", ".config/quendal"})
      EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

// The package CPack makes from the same installation, installed and removed
// with dpkg. Installing needs root: without it the package is still built
// and its contents checked, and the test says that dpkg did not run.
TEST(PackageTest, DebianPackageInstallsAndRemovesCleanly) {
  Folder out;
  const Outcome made = Shell("cpack --config " QUENDAL_BUILD_DIR "/CPackConfig.cmake -G DEB -B " + out.path(), out.path());
  ASSERT_EQ(made.code, 0) << made.out << made.err;
  std::string deb;
  for (const auto& e : fs::directory_iterator(out.path()))
    if (e.path().extension() == ".deb") deb = e.path().string();
  ASSERT_FALSE(deb.empty()) << made.out;

  const Outcome fields = Shell("dpkg-deb -f " + deb + " Package Version Depends", out.path());
  ASSERT_EQ(fields.code, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: quendal\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Version: " QUENDAL_VERSION_TEXT), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libncursesw"), std::string::npos) << fields.out;
  const Outcome contents = Shell("dpkg-deb -c " + deb, out.path());
  ASSERT_EQ(contents.code, 0) << contents.err;
  for (const std::string& f : InstalledFiles())
    EXPECT_NE(contents.out.find("./usr/" + f + "\n"), std::string::npos) << f << "\n" << contents.out;

  if (getuid() != 0) {
    GTEST_SKIP() << "dpkg -i / dpkg -r NOT RUN: installing a package needs root (CI runs as root); "
                    "the package was built and its contents checked";
  }
  const std::string query = "dpkg-query -W -f='${Status}' quendal";
  if (Shell(query, out.path()).out == "install ok installed") {
    GTEST_SKIP() << "dpkg -i / dpkg -r NOT RUN: a quendal package is installed on this machine already, "
                    "and a test does not replace it";
  }
  const Outcome install = Shell("dpkg -i " + deb, out.path());
  // Whatever happens below, the machine is left without the package.
  std::shared_ptr<void> remove(nullptr, [&](void*) { Shell("dpkg -r quendal", out.path()); });
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  const Outcome version = Shell("/usr/bin/quendal --version", out.path());
  EXPECT_EQ(version.out, "quendal (Quendal) " QUENDAL_VERSION_TEXT "\n");
  EXPECT_TRUE(fs::is_regular_file("/usr/share/quendal/dorvask.hlp"));
  if (QUENDAL_WITH_VIEWER) {
    Folder home;
    EXPECT_EQ(ReadSample("/usr/bin/dovrane", "/usr/share/quendal/sample/welcome.qdv", out.path(), home.path()), 0);
  }
  EXPECT_EQ(Shell(query, out.path()).out, "install ok installed");

  const Outcome removed = Shell("dpkg -r quendal", out.path());
  EXPECT_EQ(removed.code, 0) << removed.out << removed.err;
  EXPECT_EQ(removed.err, "");
  for (const std::string& f : InstalledFiles()) EXPECT_FALSE(fs::exists("/usr/" + f)) << f;
  EXPECT_FALSE(fs::exists("/usr/share/quendal"));
  EXPECT_NE(Shell(query, out.path()).out, "install ok installed");
}

}  // namespace
