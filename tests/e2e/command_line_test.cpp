// The maker's subcommands run as a script runs them: the real quendal with
// standard input from /dev/null, standard output and error in files, no
// TERM. convert gives the file menu's bytes (the file menu driven in a
// pseudo-terminal on the same inputs); refusals are one line each and the
// other files are still done; check and export report and exit as a script
// expects; nothing writes an escape sequence.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

extern char** environ;

namespace {

struct Outcome {
  int status = -1;  // exit status, or -1 when it did not end by itself
  std::string out, err;
};

// Runs quendal with args in folder, streams redirected, TERM removed; kills
// it after 20 seconds.
Outcome Quendal(const std::string& folder, const std::vector<std::string>& args) {
  // The capture files sit inside the run folder under dot names and are removed once read, so a
  // test that lists the folder afterwards sees only what quendal itself left.
  const std::string outPath = folder + "/.stdout", errPath = folder + "/.stderr";
  std::vector<std::string> env;
  // Only entries beginning with exactly "TERM=" are dropped. Because the compare includes the '=',
  // a variable such as TERMINFO is kept.
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "TERM=", 5) != 0) env.push_back(*e);
  // The environment is copied before the fork, so the child only points into strings that already
  // exist.
  const pid_t pid = fork();
  if (pid == 0) {
    // Relative names in args are resolved against folder. A failed chdir gives status 127, the
    // same status as a failed execve.
    if (chdir(folder.c_str()) != 0) _exit(127);
    // With standard input on /dev/null, any read by quendal sees end of file at once instead of
    // waiting for keys.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // argv[0] is the binary path itself. The const_cast only fits execve's signature; the strings
    // are not modified.
    std::vector<char*> argv{const_cast<char*>(QUENDAL_BIN)}, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // env is the child's own copy, so handing out data() of its non-const strings is fine.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(QUENDAL_BIN, argv.data(), envp.data());
    // This is reached only when execve fails, since a successful execve never returns.
    _exit(127);
  }
  Outcome r;
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The loop polls with WNOHANG every 5 ms until waitpid reports the child, so a hung quendal
  // cannot block the test past the deadline.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      // After a kill the child is reaped. Its status then records a signal, so WIFEXITED is false
      // and r.status stays -1.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "quendal did not end within 20 seconds";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  // Both streams are read only after the child has ended, so the files are complete.
  r.out = ReadAll(outPath);
  r.err = ReadAll(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  // Every run, whatever the test, fails if either stream holds an ESC byte.
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << "escape sequence on standard output";
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << "escape sequence on standard error";
  return r;
}

// This splits on '\n' only. A trailing newline gives no empty last element, so "a\n" yields {"a"}
// and "" yields an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps CR LF and every other byte exactly as given. The temporary stream is flushed
  // and closed at the end of the statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The inputs whose conversions must match: CR LF with a tab, a form feed, a
// Ctrl-Z and a long line; LF alone; UTF-8; bytes of every value but the
// line ends, in short lines.
std::vector<std::pair<std::string, std::string>> Inputs() {
  std::string binary;
  // Each round adds 253 values (all but CR, LF and 26, the Ctrl-Z byte), so 759 bytes in all. A CR
  // LF goes in whenever the size reaches 49 mod 50: the first line holds 49 bytes, and each later
  // one 48 (51 to 99, then 101 to 149).
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) {
      if (b == '\r' || b == '\n' || b == 26) continue;
      binary += static_cast<char>(b);
      if (binary.size() % 50 == 49) binary += "\r\n";
    }
  // The literal is split after "\x1A" because a hex escape would otherwise swallow the following
  // "cd" as hex digits.
  return {
      {"crlf.txt", "Title\r\n\tIndented by a tab\r\n\fPage two\r\nab\x1A" "cd\r\n" +
                       std::string(130, 'w') + "\r\nlast line without end"},
      {"lf.txt", "one\ntwo\n\nfour\n" + std::string(200, 'L') + "\n"},
      {"utf8.txt", "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x94 \xC2\xBD \xE2\x96\x91\xE2\x96\x92 \xE6\x97\xA5\r\n"
                   "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\r\n"},
      {"binary.dat", binary},
  };
}

// The same inputs are converted twice: by the menu into the menu folder, which is the program's
// working folder, and by convert into the source folder. Each pair of results must be
// byte-identical.
TEST(CommandLineE2eTest, ConvertGivesTheFileMenusBytes) {
  Folder source, menu;
  for (const auto& [name, bytes] : Inputs()) WriteFile(source.path() + "/" + name, bytes);

  PtyProgram p(ProgramOptions(QUENDAL_BIN, menu.path()));
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  for (const auto& [name, bytes] : Inputs()) {
    p.Send("1");
    ASSERT_TRUE(p.WaitForText("Text file to format: ", 5000, 10)) << p.ScreenText();
    p.Send(source.path() + "/" + name);
    p.Send(xterm::Enter);
    if (name == "utf8.txt") {
      // Its CJK character became '?': the message says so first.
      ASSERT_TRUE(p.WaitForText("came ?", 5000, 11)) << p.ScreenText();
      p.Send(xterm::Enter);
    }
    ASSERT_TRUE(p.WaitForText("Tab/Enter=activate", 5000, 25)) << name << "\n" << p.ScreenText();
    p.Send(xterm::F8);
    ASSERT_TRUE(p.WaitForText("QUENDAL")) << p.ScreenText();
  }
  // Choice 5 on the menu ends the program.
  p.Send("5");
  EXPECT_EQ(p.WaitExit(), 0);

  std::vector<std::string> args{"convert"};
  for (const auto& [name, bytes] : Inputs()) args.push_back(name);
  const Outcome r = Quendal(source.path(), args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Only utf8.txt draws a message. It goes to standard error as file:line, naming the output file.
  EXPECT_EQ(r.err, "utf8.qdv:1: 1 character without a code page 437 form became ?, the first on this line\n");
  for (const auto& [name, bytes] : Inputs()) {
    // The link file's name is the input's name up to its first dot, so "crlf.txt" becomes
    // "crlf.qdv".
    const std::string qdv = name.substr(0, name.find('.')) + ".qdv";
    const std::string fromMenu = ReadAll(menu.path() + "/" + qdv);
    // This guard stops two empty results from passing the comparison below.
    ASSERT_FALSE(fromMenu.empty()) << qdv;
    // Using == rather than EXPECT_EQ keeps the binary bytes out of the failure message; only the
    // name is printed.
    EXPECT_TRUE(ReadAll(source.path() + "/" + qdv) == fromMenu) << qdv << " differs";
  }
}

// Every refusal one line naming its file; the good file among them is
// converted all the same; the existing link file is left until --force.
TEST(CommandLineE2eTest, ConvertRefusesAndGoesOn) {
  Folder f;
  const std::string d = f.path() + "/";
  WriteFile(d + "good.txt", "good\r\n");
  WriteFile(d + "existing.txt", "new text\r\n");
  WriteFile(d + "existing.qdv", "keep");
  WriteFile(d + "empty.txt", "");
  WriteFile(d + "named.qdv.txt", "text\r\n");
  std::filesystem::create_directory(d + "folder");
  // A FIFO with no writer would block a plain open for reading. The refusal must therefore come
  // before any read, and the 20 second limit catches a hang.
  ASSERT_EQ(mkfifo((d + "pipe").c_str(), 0644), 0);
  const Outcome r = Quendal(f.path(), {"convert", "missing.txt", "folder", "pipe", "existing.txt",
                                   "empty.txt", "named.qdv.txt", "good.txt"});
  // Refusals give status 1, while wrong usage gives 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> want = {
      "missing.txt: no such file",
      "folder: is a folder, not a regular file",
      "pipe: is not a regular file (a FIFO, device or socket)",
      "existing.txt: existing.qdv exists; left alone (--force replaces it)",
      "empty.txt: is empty",
      "named.qdv.txt: is named like a link file (.qdv), not a text file",
  };
  // One line per refused file, in argument order; good.txt adds none.
  EXPECT_EQ(Lines(r.err), want);
  EXPECT_EQ(ReadAll(d + "existing.qdv"), "keep");
  // 200 bytes is two 100-byte records for the single line "good".
  EXPECT_EQ(ReadAll(d + "good.qdv").size(), 200u);
  EXPECT_FALSE(std::filesystem::exists(d + "folder.qdv"));
  EXPECT_FALSE(std::filesystem::exists(d + "pipe.qdv"));

  const Outcome forced = Quendal(f.path(), {"convert", "--force", "existing.txt"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.err, "");
  const std::string replaced = ReadAll(d + "existing.qdv");
  ASSERT_EQ(replaced.size(), 200u);
  // The first record's text starts at offset 3.
  EXPECT_EQ(replaced.substr(3, 8), "new text");
  // Nothing but the inputs and the link files: no temporary file left.
  std::vector<std::string> names;
  // This listing runs after both quendal runs, whose capture files are already removed.
  for (auto& e : std::filesystem::directory_iterator(f.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"empty.txt", "existing.qdv", "existing.txt", "folder",
                                             "good.qdv", "good.txt", "named.qdv.txt", "pipe"}));
}

TEST(CommandLineE2eTest, CheckReportsLikeACompiler) {
  Folder f;
  const std::string d = f.path() + "/";
  // Each slot is {target record, column, length}, and a target of -1 marks a program link.
  WriteFile(d + "sound.qdv", Record("See here", {{2, 6, 4}}) + Record("run ls", {{-1, 2, 6}}));
  // Record 2 has length byte 90, record 3 links to 7 in a three-record document and has a program
  // link over blank text, and 10 stray bytes make the size 310.
  WriteFile(d + "faulty.qdv", Record("one") + RawRecord("", 90) +
                                  Record("two", {{7, 2, 3}, {-1, 40, 3}}) + std::string(10, '\1'));
  Outcome r = Quendal(f.path(), {"check", "sound.qdv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // Findings go to standard output in compiler form; a missing file goes to standard error; any of
  // them makes the status 1.
  r = Quendal(f.path(), {"check", "faulty.qdv", "missing.qdv", "sound.qdv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{
                "faulty.qdv:2:1: length byte 90 is over 80",
                "faulty.qdv:3:2: link in slot 1 leads to record 7, not a record of the document (1-3)",
                "faulty.qdv:3:40: program button in slot 2 has no command (its text is blank)",
                "faulty.qdv:4:1: file size 310 is not a whole number of 100-byte records (10 bytes of "
                "a partial record at the end)"}));
  EXPECT_EQ(r.err, "missing.qdv: no such file\n");
  EXPECT_EQ(ReadAll(d + "faulty.qdv").size(), 310u);  // never written
}

TEST(CommandLineE2eTest, ExportToStandardOutputAndToAFile) {
  Folder f;
  const std::string d = f.path() + "/";
  WriteFile(d + "notes.txt", "First <line> & more\nsecond\n");
  // The later exports read notes.qdv, so a failed convert here stops the test.
  ASSERT_EQ(Quendal(f.path(), {"convert", "notes.txt"}).status, 0);
  Outcome r = Quendal(f.path(), {"export", "--text", "notes.qdv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "First <line> & more\nsecond\n");
  r = Quendal(f.path(), {"export", "-o", "notes.html", "--html", "notes.qdv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string html = ReadAll(d + "notes.html");
  EXPECT_NE(html.find("<title>notes.qdv</title>"), std::string::npos);
  EXPECT_NE(html.find("First &lt;line&gt; &amp; more"), std::string::npos);
  // The HTML sent to standard output must equal the file written with -o.
  EXPECT_EQ(Quendal(f.path(), {"export", "--html", "notes.qdv"}).out, html);

  // A failed export leaves no output file and no temporary one.
  r = Quendal(f.path(), {"export", "--text", "-o", "gone.txt", "missing.qdv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "missing.qdv: no such file\n");
  EXPECT_FALSE(std::filesystem::exists(d + "gone.txt"));
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(f.path())) entries += !e.path().empty();
  // The failed export must not add a fourth entry.
  EXPECT_EQ(entries, 3u);  // notes.txt, notes.qdv, notes.html
}

// Each usage error must give status 2 and exactly one line on standard error, beginning "quendal
// <subcommand>: ".
TEST(CommandLineE2eTest, WrongUsageIsStatusTwo) {
  Folder f;
  const std::vector<std::vector<std::string>> cases = {
      {"convert"},
      {"convert", "--quiet", "a.txt"},
      {"check"},
      {"export", "x.qdv"},
      {"export", "--html", "--text", "x.qdv"},
      {"export", "--text", "a.qdv", "b.qdv"},
      {"export", "--text", "x.qdv", "-o"},
  };
  for (const auto& args : cases) {
    const Outcome r = Quendal(f.path(), args);
    // args.back() names the failing case in the message.
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    // rfind with position 0 tests for a prefix only.
    EXPECT_EQ(r.err.rfind("quendal " + args.front() + ": ", 0), 0u) << r.err;
  }
  // --help is not an error: status 0, with the usage on standard output.
  const Outcome help = Quendal(f.path(), {"export", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("quendal export --html|--text [-o OUT] FILE.qdv"), std::string::npos);
}

}  // namespace
