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
#include <random>

#include "document/link_record.h"
#include "platform/cp437.h"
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
  // The box's text: row 11, and row 12 after a '\n' when it holds one.
  static std::string BoxText() {
    auto trimmed = [](std::string s) {
      s.erase(0, s.find_first_not_of(' '));
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    const std::string first = trimmed(RowText(11, 26, 54)), second = trimmed(RowText(12, 26, 54));
    return second.empty() ? first : first + "\n" + second;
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
  std::string notice = "";  // the message after the conversion, if any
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
       "\xe6\x97\xa5\xe2\x99\x80x", {"??x"}, "2 characters became ?\nfirst on line 1"},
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
    shown.clear();
    if (!c.notice.empty()) AnswerMessage();
    std::string out;
    ASSERT_TRUE(Convert(c.input, out));
    EXPECT_EQ(out, "in.qdv");
    EXPECT_EQ(dir.Read("in.qdv"), LinkFileOf(c.lines));
    EXPECT_EQ(shown, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
  }
}

// Typographic characters that code page 437 lacks take their nearest form;
// a form of several characters wraps as the text does; what has no form
// becomes '?', and a message then says how many and the line of the first.
TEST_F(ConvertTest, TypographicCharactersTakeTheirNearestForm) {
  const std::string x77 = Repeat('x', 77);
  const LineCase cases[] = {
      {"quotes", "\xe2\x80\x9c\xe2\x80\x9d\xe2\x80\x9e \xe2\x80\x98\xe2\x80\x99\xe2\x80\x9a",
       {"\"\"\" '''"}},
      {"dashes, the ellipsis, the bullet", "a\xe2\x80\x93" "b\xe2\x80\x94" "c\xe2\x80\xa6 \xe2\x80\xa2",
       {"a-b-c... \xf9"}},
      {"a no-break space is a blank", "1\xc2\xa0" "000", {"1 000"}},
      {"signs become letters", "5\xe2\x82\xac \xc2\xa9 \xc2\xae \xe2\x84\xa2", {"5EUR (c) (R) TM"}},
      {"what the code page has keeps its own form", "\xc2\xab\xc3\xa9\xc2\xbb \xc2\xbd",
       {"\xae\x82\xaf \xab"}},
      {"a form of several characters wraps after 79", x77 + "\xe2\x80\xa6" "z", {x77 + "..", ".z"}},
      {"EUR at the wrap", x77 + "\xe2\x82\xac", {x77 + "EU", "R"}},
      {"no form: '?', counted, the line of the first told",
       "ok\r\n" + x77 + "ab\xe6\x97\xa5\r\n\xf0\x9f\x98\x80",
       {"ok", x77 + "ab", "?", "?"}, "2 characters became ?\nfirst on line 3"},
      {"one of them", "\xe2\x99\x80", {"?"}, "1 character became ?\non line 1"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    if (!c.notice.empty()) AnswerMessage();
    std::string out;
    ASSERT_TRUE(Convert(c.input, out));
    EXPECT_EQ(dir.Read("in.qdv"), LinkFileOf(c.lines));
    EXPECT_EQ(shown, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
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

// The rules written plainly, one byte at a time over the whole text: the
// text is UTF-8 when everything from its first non-ASCII byte to its end
// is UTF-8 (no overlong forms, surrogates or code points past U+10FFFF,
// no sequence cut short), and then each character is stored in code page
// 437 (the typographic characters it lacks in their nearest form, '?'
// without a form or where the form is a control byte, a byte order mark at
// the start dropped); otherwise every byte is stored as it is. unknown and
// firstLine tell how many became '?' and the record of the first. CR, CR LF, LF and Ctrl-Z end a line, a tab is eight spaces, a line
// wraps after 79 characters, and a form feed that begins a record stands
// alone in it. One record is reused, so bytes past a line's length keep
// what earlier lines left there.
std::string ModelLinkFile(const std::string& in, int64_t& unknown, int64_t& firstLine) {
  unknown = 0;
  firstLine = 0;
  auto decode = [&](size_t i, uint32_t& cp) -> size_t {  // 0: not UTF-8 here
    const auto b = static_cast<uint8_t>(in[i]);
    size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > in.size()) return 0;
    cp = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<uint8_t>(in[i + k]);
      if ((c & 0xC0) != 0x80) return 0;
      cp = cp << 6 | (c & 0x3F);
    }
    const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return n;
  };
  bool utf8 = false;
  size_t start = 0;
  while (start < in.size() && static_cast<uint8_t>(in[start]) < 0x80) ++start;
  if (start < in.size()) {
    utf8 = true;
    for (size_t i = start; i < in.size() && utf8;) {
      uint32_t cp = 0;
      if (static_cast<uint8_t>(in[i]) < 0x80) {
        ++i;
        continue;
      }
      const size_t n = decode(i, cp);
      if (n == 0) utf8 = false;
      i += n;
    }
  }
  std::string rec(kRecordSize, '\0'), out;
  rec[0] = 1;
  int fill = 0;
  auto end = [&] {
    rec[1] = static_cast<char>(fill + 1);
    out += rec;
    fill = 0;
  };
  auto store = [&](char c) {
    if (fill == 79 || (fill == 1 && rec[3] == '\f')) end();
    rec[3 + fill++] = c;
  };
  for (size_t i = 0; i < in.size();) {
    const auto c = static_cast<uint8_t>(in[i]);
    if (c == '\r') {
      end();
      i += i + 1 < in.size() && in[i + 1] == '\n' ? 2 : 1;
    } else if (c == '\n' || c == 0x1A) {
      end();
      ++i;
    } else if (c == '\t') {
      for (int k = 0; k < 8; ++k) store(' ');
      ++i;
    } else if (c >= 0x80 && utf8) {
      uint32_t cp = 0;
      const size_t n = decode(i, cp);
      if (!(cp == 0xFEFF && i == 0)) {
        const uint8_t b = UnicodeToCp437(cp);
        if (cp == 0x20AC) {
          for (char e : std::string("EUR")) store(e);
        } else if (cp == 0x2026) {
          for (int k = 0; k < 3; ++k) store('.');
        } else if (b < 32 || b == '?') {
          store('?');
          if (unknown++ == 0) firstLine = static_cast<int64_t>(out.size() / kRecordSize) + 1;
        } else {
          store(static_cast<char>(b));
        }
      }
      i += n;
    } else {
      store(static_cast<char>(c));
      ++i;
    }
  }
  end();
  return out;
}

// Random texts of two to four blocks: lines of ASCII, control bytes, tabs,
// form feeds, Ctrl-Z and UTF-8 characters of every length, some of them
// placed across a block boundary, and in some texts one byte that is not
// UTF-8, early or late. Each converts to what the plain rules give.
TEST_F(ConvertTest, RandomTextsConvertAsThePlainRulesSay) {
  std::mt19937 rng(1212);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* const kPieces[] = {
      "\xc3\xa9", "\xe2\x94\x82", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe2\x99\x80", "\xce\xb2", "\xe2\x80\xa6",
      "\xef\xbb\xbf",  // a byte order mark inside the text is a character
      "\t", "\f", "\x1a", "\r\n", "\r", "\n", "\x01", "\x7f", " ",
  };
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const size_t size = static_cast<size_t>(pick(kTextBlockSize + 1, 3 * kTextBlockSize + 500));
    const bool anyUtf8 = round % 4 != 0;
    std::string text;
    while (text.size() < size) {
      const int len = pick(0, 120);
      for (int k = 0; k < len; ++k) {
        if (anyUtf8 && pick(0, 15) == 0) text += kPieces[pick(0, 7)];
        else if (pick(0, 30) == 0) text += kPieces[pick(8, 16)];
        else text += static_cast<char>(pick('a', 'z'));
      }
      text += pick(0, 1) ? "\r\n" : "\n";
    }
    // A character across the boundary of two blocks.
    if (anyUtf8) {
      const size_t at = kTextBlockSize * static_cast<size_t>(pick(1, 2)) - static_cast<size_t>(pick(1, 3));
      if (at + 4 < text.size()) text.replace(at, 4, "\xf0\x9f\x98\x80");
    }
    // Not UTF-8 after all: a stray byte somewhere, or a sequence cut at the end.
    switch (round % 6) {
      case 1: text[static_cast<size_t>(pick(0, 200))] = '\xe9'; break;
      case 2: text[text.size() - static_cast<size_t>(pick(1, 300))] = '\xff'; break;
      case 3: text += "\xe2\x94"; break;
      case 4: text[static_cast<size_t>(pick(kTextBlockSize, 2 * kTextBlockSize))] = '\x80'; break;
      case 5: text.insert(static_cast<size_t>(pick(0, kTextBlockSize)), "\xed\xa0\x80"); break;  // a surrogate
      default: break;
    }
    int64_t unknown = 0, firstLine = 0;
    const std::string want = ModelLinkFile(text, unknown, firstLine);
    shown.clear();
    if (unknown) AnswerMessage();
    std::string out;
    ASSERT_TRUE(Convert(text, out));
    const std::string got = dir.Read("in.qdv");
    const std::string notice =
        unknown == 1 ? "1 character became ?\non line " + std::to_string(firstLine)
                     : std::to_string(unknown) + " characters became ?\nfirst on line " +
                           std::to_string(firstLine);
    EXPECT_EQ(shown, unknown ? std::vector<std::string>{notice} : std::vector<std::string>{});
    ASSERT_EQ(got.size(), want.size());
    ASSERT_TRUE(got == want) << "first difference at byte "
                             << std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
  }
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

// A name holding a line end (picked from the list) stays on its row in the
// question and in the announcement.
TEST_F(ConvertTest, LineEndsInTheOutputNameAreShownAsQuestionMarks) {
  dir.Write("a\nb.txt", "new\r\n");
  dir.Write("a\nb.qdv", "old");
  AnswerQuestion('y');
  std::string out;
  bool done = false;
  CheckTextFile("a\nb.txt", out, done);
  EXPECT_TRUE(done);
  EXPECT_EQ(shown, std::vector<std::string>{"a?b.qdv Exists Overwrite?"});
  EXPECT_EQ(RowText(12, 15, 67), "Please Wait     Creating a?b.qdv in current directory");
  EXPECT_EQ(dir.Read("a\nb.qdv"), LinkFileOf({"new", ""}));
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

// A text that is UTF-8 in its first block and not in its second: the
// conversion goes back to the first non-ASCII byte, cuts off what it wrote
// since, and reads the first block again to take it as plain bytes. A
// failure on that way back is the conversion's failure: its message, and
// the old document kept.
TEST_F(ConvertTest, GoingBackOverATextThatIsNotUtf8) {
  std::string text = "caf\xc3\xa9\r\n";
  std::vector<std::string> lines = {"caf\xc3\xa9"};
  // Over 9600 records (one hand-over to the writer) lie between the first
  // non-ASCII byte and the one that is not UTF-8, so the way back must cut
  // records off the file.
  while (text.size() < 8 * static_cast<size_t>(kTextBlockSize) + 10) {
    text += Repeat('w', 40) + "\r\n";
    lines.push_back(Repeat('w', 40));
  }
  text += "\xe9t\xe9\r\n";  // Latin-1, in block 8
  lines.insert(lines.end(), {"\xe9t\xe9", ""});
  std::string out;
  ASSERT_TRUE(Convert(text, out));
  EXPECT_EQ(dir.Read("in.qdv"), LinkFileOf(lines));

  struct Case {
    FileCall call;
    int64_t n;  // the call of that kind that fails: the check takes one open, read and
                // close, the overwrite question one open and close, blocks 1 to 8 one open,
                // seek, read and close each; the way back one seek and truncate of the link
                // file, then block 0 again
    const char* message;
  };
  const Case cases[] = {
      {FileCall::Read, 10, "Could not read file"},  {FileCall::Open, 11, "Could not open file"},
      {FileCall::Seek, 10, "Could not read file"},  {FileCall::Close, 11, "Could not access file"},
      {FileCall::Seek, 9, "error writing file"},    {FileCall::Truncate, 1, "error writing file"},
  };
  static Case failing;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + " #" + std::to_string(c.n));
    dir.Write("in.qdv", "old document");
    failing = c;
    shown.clear();
    AnswerQuestion('y');
    AnswerMessage();
    SetFileCallHook([](FileCall call, int64_t n) {
      return call == failing.call && n == failing.n ? doserr::ReadFault : 0;
    });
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
  // 20001 records: three writes (9600 records each, then 801)
  for (int i = 0; i < 20000; ++i) text += "a line of text\r\n";
  const std::string old = LinkFileOf({"the old document", ""});
  struct Case {
    FileCall call;
    int64_t n;
    const char* message;
  };
  std::vector<Case> cases;
  for (int n = 1; n <= 3; ++n) cases.push_back({FileCall::Write, n, "error writing file"});
  cases.push_back({FileCall::Flush, 1, "error writing file"});
  // Closes 1 to 7 are the input's (the check, then blocks 1 to 5) and the
  // question's; 8 is the link file's.
  cases.push_back({FileCall::Close, 8, "error writing file"});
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
  // The same text with no failure: three writes, and the new document in place.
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
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(dir.Read("big.qdv").size(), 20001u * kRecordSize);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"big.qdv", "big.txt"}));
}

// A kill at a write (the hook ends the process there) leaves the old
// document, or no document for a new name; never a shorter one.
TEST_F(ConvertTest, KillDuringTheConversionLeavesNoPartialDocument) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "a line of text\r\n";  // three writes
  const std::string old = LinkFileOf({"the old document", ""});
  static FileCall killAt;
  static int64_t killN;
  const std::pair<FileCall, int64_t> points[] = {
      {FileCall::Write, 1}, {FileCall::Write, 2}, {FileCall::Write, 3}, {FileCall::Flush, 1},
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
