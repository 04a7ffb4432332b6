// Text file conversion: the line rules checked on whole output files byte
// for byte, the acceptance checks and their messages, the output name, the
// overwrite question and the failures that must leave nothing behind.
#include "maker/convert.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "document/link_record.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace {

// The link file expected for these lines: one reused 100-byte record whose
// text bytes past a line's length keep what earlier lines left there.
std::string LinkFileOf(const std::vector<std::string>& lines) {
  std::string rec(kRecordSize, '\0'), out;
  rec[0] = 1;
  for (const std::string& l : lines) {
    rec[1] = static_cast<char>(l.size() + 1);
    std::memcpy(rec.data() + 3, l.data(), l.size());
    out += rec;
  }
  return out;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

class ConvertTest : public PlatformTest {
 protected:
  TempDir dir;
  std::vector<std::string> shown;  // messages and questions, in order

  // Confirms the next message box, noting its text.
  void AnswerMessage() {
    input.Then([this] { shown.push_back(BoxText()); }).Key(13);
  }
  void AnswerQuestion(char yesNo) {
    input.Then([this] { shown.push_back(BoxText()); }).Key(static_cast<uint8_t>(yesNo));
  }
  // The names in the test folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string BoxText() {
    std::string s = RowText(11, 26, 54);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // Converts in.txt holding bytes into a fresh in.qdv; returns done.
  bool Convert(const std::string& bytes, std::string& out, const std::string& name = "in.txt") {
    dir.Write(name, bytes);
    std::filesystem::remove(dir.path() + "/" + LinkFileNameFor(name));
    bool done = false;
    CheckTextFile(name, out, done);
    EXPECT_TRUE(input.Done()) << "a box was expected and not shown";
    return done;
  }
};

struct LineCase {
  const char* what;
  std::string input;
  std::vector<std::string> lines;
};

TEST_F(ConvertTest, LineRulesGiveTheseRecordsByteForByte) {
  const std::string x76 = Repeat('x', 76);
  const LineCase cases[] = {
      {"CR LF ends a line; the last record is empty", "AB\r\n", {"AB", ""}},
      {"no line end at the end", "AB", {"AB"}},
      {"79 characters fit", Repeat('a', 79), {Repeat('a', 79)}},
      {"the 80th wraps", Repeat('a', 79) + "b", {Repeat('a', 79), "b"}},
      {"158 make two full records", Repeat('a', 79) + Repeat('b', 79),
       {Repeat('a', 79), Repeat('b', 79)}},
      {"a tab is eight spaces", "\tX", {"        X"}},
      {"a tab after 76 characters is split", x76 + "\tZ", {x76 + "   ", "     Z"}},
      {"FF alone", "\f\r\n", {"\f", ""}},
      {"FF and text", "\fabc\r\n", {"\f", "abc", ""}},
      {"FF inside a line is a character", "a\fb", {"a\fb"}},
      {"Ctrl-Z ends a line and is dropped", "ab\x1a" "cd\r\n", {"ab", "cd", ""}},
      {"a lone LF ends a line", "A\nB\n", {"A", "B", ""}},
      {"a lone CR swallows nothing", "A\rB", {"A", "B"}},
      {"CR CR LF", "A\r\r\nB", {"A", "", "B"}},
      {"LF CR", "A\n\rB", {"A", "", "B"}},
      {"other control bytes and high bytes are kept", "a\x01\x7f\x82\xb3", {"a\x01\x7f\x82\xb3"}},
      {"UTF-8 becomes code page 437", "caf\xc3\xa9 \xe2\x94\x82\r\n", {"caf\x82 \xb3", ""}},
      {"a byte order mark is dropped", "\xef\xbb\xbfhi", {"hi"}},
      {"a character without a form, and one that would be a control byte",
       "\xe2\x82\xac\xe2\x99\x80x", {"??x"}},
      {"UTF-8 wraps by characters", [] {
         std::string s;
         for (int i = 0; i < 80; ++i) s += "\xc3\xa9";
         return s;
       }(),
       {Repeat('\x82', 79), "\x82"}},
      {"input that is not UTF-8 is stored byte for byte", "caf\xc3\xa9 \xe9", {"caf\xc3\xa9 \xe9"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    ASSERT_TRUE(Convert(c.input, out));
    EXPECT_EQ(out, "in.qdv");
    EXPECT_EQ(dir.Read("in.qdv"), LinkFileOf(c.lines));
  }
}

TEST_F(ConvertTest, ExampleRecordLayout) {
  std::string out;
  ASSERT_TRUE(Convert("Hi\r\n", out));
  const std::string f = dir.Read("in.qdv");
  ASSERT_EQ(f.size(), 200u);
  EXPECT_EQ(f[0], 1);
  EXPECT_EQ(f[1], 3);
  EXPECT_EQ(f[2], 0);
  EXPECT_EQ(f.substr(3, 2), "Hi");
  EXPECT_EQ(f.substr(82, 18), std::string(18, '\0'));
  EXPECT_EQ(f[101], 1);  // the empty last line
}

TEST_F(ConvertTest, PleaseWaitNamesTheNewFile) {
  std::string out;
  ASSERT_TRUE(Convert("x", out));
  EXPECT_EQ(RowText(12, 15, 70), "Please Wait     Creating in.qdv in current directory    ");
  EXPECT_EQ(RowAttrs(25)[0], 0x0F);
}

// Short lines in blocks of exactly 60000 bytes, with one line end placed
// so that its CR is the last byte of block 0 and its LF the first of block 1.
TEST_F(ConvertTest, LineEndSplitAcrossTheBlockBoundary) {
  std::string text;
  std::vector<std::string> lines;
  const std::string line = Repeat('w', 48);
  while (text.size() + 50 < static_cast<size_t>(kTextBlockSize) - 1) {
    text += line + "\r\n";
    lines.push_back(line);
  }
  const std::string last = Repeat('z', kTextBlockSize - 1 - text.size());
  text += last + "\r\n";  // CR at offset 59999, LF at 60000
  lines.push_back(last);
  ASSERT_EQ(text[kTextBlockSize - 1], '\r');
  text += "next\r\n";
  lines.push_back("next");
  lines.push_back("");
  std::string out;
  ASSERT_TRUE(Convert(text, out));
  EXPECT_EQ(dir.Read("in.qdv"), LinkFileOf(lines));
}

TEST_F(ConvertTest, MultiBlockInputsUtf8DecidedOverTheWholeFile) {
  // ASCII up to offset 119900, then 99 q, then an e-acute whose two bytes
  // lie on both sides of the boundary of blocks 1 and 2 (offset 120000).
  std::string text;
  std::vector<std::string> lines;
  while (text.size() < 119900) {
    text += "abc\n";
    lines.push_back("abc");
  }
  text += Repeat('q', 99) + "\xc3\xa9!\n";
  ASSERT_EQ(text.substr(2 * kTextBlockSize - 1, 2), "\xc3\xa9");
  std::vector<std::string> utf8 = lines;
  utf8.insert(utf8.end(), {Repeat('q', 79), Repeat('q', 20) + "\x82!", ""});
  std::string out;
  ASSERT_TRUE(Convert(text, out));
  EXPECT_EQ(dir.Read("in.qdv"), LinkFileOf(utf8));

  // One stray byte at the very end makes the file not UTF-8: every byte stays.
  text.back() = '\xff';
  std::vector<std::string> bytes = lines;
  bytes.insert(bytes.end(), {Repeat('q', 79), Repeat('q', 20) + "\xc3\xa9!\xff"});
  ASSERT_TRUE(Convert(text, out));
  EXPECT_EQ(dir.Read("in.qdv"), LinkFileOf(bytes));
}

struct RefusalCase {
  const char* what;
  std::string name;
  std::string bytes;  // written under name unless it is empty and makeDir is false
  bool makeDir = false;
  const char* message;
};

TEST_F(ConvertTest, RefusedInputsCreateNothing) {
  std::string linkish(1000, 'a');
  for (int i = 0; i < 1000; i += 50) linkish[i + 49] = '\r';
  for (int i = 0; i <= 900; i += 100) linkish[i] = 1;
  std::string binary;
  for (int i = 0; i < 1000; ++i) {
    const int c = i * 7 % 256;
    binary += static_cast<char>(c == 10 || c == 13 ? 0 : c);
  }
  const RefusalCase cases[] = {
      {"a link file name inside", "x.qdv.txt", "text\r\n", false, "Not a DOS text file"},
      {"missing", "none.txt", "", false, "Could not open file"},
      {"a directory", "sub.txt", "", true, "Could not open file"},
      {"empty", "empty.txt", "", false, "File is empty"},
      {"one byte 1", "one.txt", "\x01", false, "This is a link file"},
      {"kind bytes at all ten offsets", "ten.txt", linkish, false, "This is a link file"},
      {"257 characters without a line end", "long.txt", Repeat('a', 257) + "\r\n", false,
       "Not a text file"},
      {"binary", "prog.bin", binary, false, "Not a text file"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.makeDir) std::filesystem::create_directory(dir.path() + "/" + c.name);
    else if (!c.bytes.empty() || std::string(c.message) == "File is empty") dir.Write(c.name, c.bytes);
    shown.clear();
    AnswerMessage();
    std::string out = "unchanged";
    bool done = true;
    CheckTextFile(c.name, out, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(shown, std::vector<std::string>{c.message});
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + LinkFileNameFor(c.name)));
  }
}

TEST_F(ConvertTest, LinkTestLooksAtTenKindBytesOnly) {
  std::string text(1100, 'a');
  for (int i = 0; i < 1100; i += 50) text[i + 49] = '\n';
  for (int i = 0; i <= 1000; i += 100) text[i] = 1;
  text[1000] = 'b';  // the 11th is not looked at: still a link file
  AnswerMessage();
  std::string out;
  EXPECT_FALSE(Convert(text, out));
  EXPECT_EQ(shown, std::vector<std::string>{"This is a link file"});

  text[900] = 'b';  // the 10th differs: text
  EXPECT_TRUE(Convert(text, out));
}

TEST_F(ConvertTest, TextTestAllows256AndLooksAt5999Bytes) {
  std::string out;
  EXPECT_TRUE(Convert(Repeat('a', 256) + "\r\n", out));
  // A long run that starts near the end of the examined bytes is not seen.
  std::string text;
  while (text.size() < 5800) text += "short line\r\n";
  text += Repeat('L', 300) + "\r\n";
  EXPECT_TRUE(Convert(text, out));
  // LF-only lines are lines: a file of many of them passes.
  std::string lf;
  for (int i = 0; i < 500; ++i) lf += "line\n";
  EXPECT_TRUE(Convert(lf, out));
  // 200 two-byte UTF-8 characters are 200 characters, not 400.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\xc3\xa9";
  EXPECT_TRUE(Convert(wide, out));
}

TEST_F(ConvertTest, OutputNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"c:\\docs\\readme.txt", "readme.qdv"}, {"notes", "notes.qdv"}, {"a.b.c", "a.qdv"},
      {"../up/x.txt", "x.qdv"},          {"my file;$(ls).txt", "my file;$(ls).qdv"},
      {"a:b.txt", "a:b.qdv"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(LinkFileNameFor(in), want) << in;
}

TEST_F(ConvertTest, TextInAnotherDirectoryGoesToTheCurrentOne) {
  std::filesystem::create_directory(dir.path() + "/sub");
  dir.Write("sub/Odd Name;&.TXT", "hello\r\n");
  std::string out;
  bool done = false;
  CheckTextFile("sub/odd name;&.txt", out, done);  // typed in lower case
  ASSERT_TRUE(done);
  EXPECT_EQ(out, "odd name;&.qdv");
  EXPECT_EQ(dir.Read("odd name;&.qdv"), LinkFileOf({"hello", ""}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/sub/odd name;&.qdv"));
}

TEST_F(ConvertTest, OverwriteQuestion) {
  dir.Write("in.txt", "new\r\n");
  dir.Write("in.qdv", "keep me");
  AnswerQuestion('n');
  std::string out;
  bool done = true;
  CheckTextFile("in.txt", out, done);
  EXPECT_FALSE(done);
  EXPECT_EQ(shown, std::vector<std::string>{"in.qdv Exists Overwrite?"});
  EXPECT_EQ(dir.Read("in.qdv"), "keep me");

  AnswerQuestion('y');
  CheckTextFile("in.txt", out, done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(input.Done());
  EXPECT_EQ(dir.Read("in.qdv"), LinkFileOf({"new", ""}));
}

// A UTF-8 name is asked about and announced in its code page 437 form, as
// the screen shows every other text.
TEST_F(ConvertTest, NonAsciiOutputNameIsShownInCodePage437) {
  dir.Write("caf\xc3\xa9.txt", "new\r\n");
  dir.Write("caf\xc3\xa9.qdv", "keep me");
  AnswerQuestion('n');
  std::string out;
  bool done = true;
  CheckTextFile("caf\xc3\xa9.txt", out, done);
  EXPECT_FALSE(done);
  EXPECT_EQ(shown, std::vector<std::string>{"caf\x82.qdv Exists Overwrite?"});
  EXPECT_EQ(dir.Read("caf\xc3\xa9.qdv"), "keep me");

  input.Key('y');
  CheckTextFile("caf\xc3\xa9.txt", out, done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(input.Done());
  EXPECT_EQ(RowText(12, 15, 68), "Please Wait     Creating caf\x82.qdv in current directory");
  EXPECT_EQ(dir.Read("caf\xc3\xa9.qdv"), LinkFileOf({"new", ""}));
}

// A full disk: the file size limit makes a write fail part-way.
TEST_F(ConvertTest, WriteFailureDeletesTheLinkFile) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "a line of text\r\n";
  dir.Write("big.txt", text);
  AnswerMessage();
  std::string out;
  bool done = true;
  WithFileSizeLimit(150000, [&] { CheckTextFile("big.txt", out, done); });
  EXPECT_FALSE(done);
  EXPECT_EQ(shown, std::vector<std::string>{"error writing file"});
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/big.qdv"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"big.txt"});
}

// A read that fails while the rest of a UTF-8 text is looked over is a read
// failure, not a verdict of "not UTF-8": its message, and no link file.
TEST_F(ConvertTest, FailedUtf8LookAheadIsAReadFailure) {
  struct Case {
    FileCall call;
    int64_t n;  // the call of that kind that fails: the check takes one open, read and
                // close, and the overwrite question one open and close
    const char* message;
  };
  const Case cases[] = {
      {FileCall::Read, 2, "Could not read file"},
      {FileCall::Open, 3, "Could not open file"},
      {FileCall::Seek, 1, "Could not read file"},
      {FileCall::Close, 3, "Could not access file"},
  };
  static Case failing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    dir.Write("in.txt", "caf\xc3\xa9\r\n");
    dir.Write("in.qdv", "old document");
    failing = c;
    shown.clear();
    AnswerQuestion('y');
    AnswerMessage();
    SetFileCallHook([](FileCall call, int64_t n) {
      return call == failing.call && n == failing.n ? doserr::ReadFault : 0;
    });
    std::string out;
    bool done = true;
    CheckTextFile("in.txt", out, done);
    SetFileCallHook(nullptr);
    EXPECT_FALSE(done);
    EXPECT_EQ(shown, (std::vector<std::string>{"in.qdv Exists Overwrite?", c.message}));
    EXPECT_EQ(dir.Read("in.qdv"), "old document");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.qdv", "in.txt"}));
  }
}

// The new link file is put in place whole or not at all: a full disk at
// any write, flush, close or rename of an overwrite keeps the old document
// byte for byte and leaves no other file.
TEST_F(ConvertTest, FailureAtAnyStepOfAnOverwriteKeepsTheOldDocument) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "a line of text\r\n";  // 3001 records: six writes
  const std::string old = LinkFileOf({"the old document", ""});
  struct Case {
    FileCall call;
    int64_t n;
    const char* message;
  };
  std::vector<Case> cases;
  for (int n = 1; n <= 6; ++n) cases.push_back({FileCall::Write, n, "error writing file"});
  cases.push_back({FileCall::Flush, 1, "error writing file"});
  cases.push_back({FileCall::Close, 3, "error writing file"});  // 1 and 2 are the input's and the question's
  cases.push_back({FileCall::Rename, 1, "Could not create file"});  // refused: AccessDenied
  cases.push_back({FileCall::Create, 1, "Could not create file"});
  static Case failing;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + " #" + std::to_string(c.n));
    dir.Write("big.txt", text);
    dir.Write("big.qdv", old);
    failing = c;
    shown.clear();
    AnswerQuestion('y');
    AnswerMessage();
    SetFileCallHook([](FileCall call, int64_t n) {
      if (call != failing.call || n != failing.n) return 0;
      return call == FileCall::Rename ? doserr::AccessDenied : doserr::WriteFault;
    });
    std::string out;
    bool done = true;
    CheckTextFile("big.txt", out, done);
    SetFileCallHook(nullptr);
    EXPECT_FALSE(done);
    EXPECT_EQ(shown, (std::vector<std::string>{"big.qdv Exists Overwrite?", c.message}));
    EXPECT_EQ(dir.Read("big.qdv"), old);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"big.qdv", "big.txt"}));
  }
  // The same text with no failure: six writes, and the new document in place.
  shown.clear();
  AnswerQuestion('y');
  static int writes;
  writes = 0;
  SetFileCallHook([](FileCall call, int64_t) {
    writes += call == FileCall::Write;
    return 0;
  });
  std::string out;
  bool done = false;
  CheckTextFile("big.txt", out, done);
  SetFileCallHook(nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(writes, 6);
  EXPECT_EQ(dir.Read("big.qdv").size(), 3001u * kRecordSize);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"big.qdv", "big.txt"}));
}

// A kill at a write (the hook ends the process there) leaves the old
// document, or no document for a new name; never a shorter one.
TEST_F(ConvertTest, KillDuringTheConversionLeavesNoPartialDocument) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "a line of text\r\n";
  const std::string old = LinkFileOf({"the old document", ""});
  static FileCall killAt;
  static int64_t killN;
  const std::pair<FileCall, int64_t> points[] = {
      {FileCall::Write, 1}, {FileCall::Write, 4}, {FileCall::Write, 6}, {FileCall::Flush, 1},
      {FileCall::Rename, 1}};
  for (bool overwrite : {true, false}) {
    for (auto [call, n] : points) {
      SCOPED_TRACE(std::string(overwrite ? "overwrite " : "new ") +
                   std::to_string(static_cast<int>(call)) + " #" + std::to_string(n));
      std::filesystem::remove(dir.path() + "/big.qdv");
      dir.Write("big.txt", text);
      if (overwrite) dir.Write("big.qdv", old);
      killAt = call;
      killN = n;
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) {
        if (overwrite) input.Key('y');
        SetFileCallHook([](FileCall c, int64_t k) -> int {
          if (c == killAt && k == killN) _exit(42);
          return 0;
        });
        std::string out;
        bool done = false;
        CheckTextFile("big.txt", out, done);
        _exit(done ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 42) << "the kill point was not reached";
      if (overwrite) EXPECT_EQ(dir.Read("big.qdv"), old);
      else EXPECT_FALSE(std::filesystem::exists(dir.path() + "/big.qdv"));
      // Whatever the kill left lies under a hidden name of its own.
      for (const std::string& e : Entries())
        EXPECT_TRUE(e == "big.txt" || e == "big.qdv" || e[0] == '.') << e;
    }
  }
}

TEST_F(ConvertTest, PermissionFaults) {
  chmod(dir.path().c_str(), 0777);
  dir.Write("secret.txt", "hidden\r\n");
  chmod((dir.path() + "/secret.txt").c_str(), 0200);
  dir.Write("open.txt", "visible\r\n");
  chmod((dir.path() + "/open.txt").c_str(), 0644);
  std::filesystem::create_directory(dir.path() + "/locked");
  chmod((dir.path() + "/locked").c_str(), 0555);

  auto expectMessage = [this](const std::string& name, const std::string& message) {
    return AsNobody([&] {
      AnswerMessage();
      std::string out;
      bool done = true;
      CheckTextFile(name, out, done);
      return !done && shown == std::vector<std::string>{message} ? 0 : 1;
    });
  };
  EXPECT_EQ(expectMessage("secret.txt", "Could not open file"), 0);
  ASSERT_EQ(chdir("locked"), 0);
  EXPECT_EQ(expectMessage("../open.txt", "Could not create file"), 0);
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/locked/open.qdv"));
}

}  // namespace
