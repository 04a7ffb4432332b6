// Export: text converted and exported comes back byte for byte; a line's
// text form (page breaks, the lead cell, NULs, code page 437); the HTML
// page with every character escaped, every href leading to an id, program
// buttons that run nothing, broken and overlapping links shown safely.
#include "maker/link_export.h"

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../document/page_test_documents.h"
#include "maker/convert.h"
#include "support/test_support.h"

namespace {

using testdoc::Line;
using testdoc::SetLink;

class LinkExportTest : public PlatformTest {
 protected:
  TempDir dir;

  // Exports name in format into out.txt and returns what was written.
  std::string Export(const std::string& name, ExportFormat format, const std::string& title = "t") {
    DosFile out;
    EXPECT_EQ(FileCreate(out, "out.txt", 1), 0);
    const ExportFailure f = ExportLinkFile(name, format, title, out, nullptr);
    EXPECT_EQ(FileClose(out), 0);
    EXPECT_EQ(f.why, "");
    return dir.Read("out.txt");
  }
  std::string ExportDoc(const std::vector<LineRecord>& doc, ExportFormat format) {
    dir.Write("doc.qdv", testdoc::Bytes(doc));
    return Export("doc.qdv", format);
  }
};

std::string Text(const LineRecord& r) {
  char buffer[kMaxTextLine];
  return std::string(buffer, TextLine(r, buffer));
}

// ASCII lines under 80 characters, converted by the file menu's conversion
// and exported, come back as they were: with and without a last line end,
// blank lines, blanks at the ends of lines, every printable character.
TEST_F(LinkExportTest, ConvertedTextComesBackByteForByte) {
  std::string printable;
  for (int c = 32; c < 127; ++c) printable += static_cast<char>(c);
  const std::vector<std::string> texts = {
      "one line\n",
      "no line end at the end",
      "\n\n\nblank lines before\n\nand between\n\n",
      "  blanks around  \n" + printable.substr(0, 79) + "\n" + printable.substr(79) + "\n",
      std::string(79, 'x') + "\n" + std::string(78, 'y'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    dir.Write("in.txt", text);
    std::remove((dir.path() + "/in.qdv").c_str());
    const char* message = nullptr;
    ASSERT_EQ(ConvertTextFile("in.txt", "in.qdv", {}, message), ConversionResult::Done) << message;
    EXPECT_EQ(Export("in.qdv", ExportFormat::Text), text);
  }
}

TEST_F(LinkExportTest, TextLineForms) {
  LineRecord nul = Line(std::string("a\0b", 3));
  LineRecord editorLine = BlankRecord();  // position 1 holds a character
  editorLine.length = 3;
  std::memcpy(editorLine.text, "Hey", 3);
  LineRecord leadNulOnly = BlankRecord();
  leadNulOnly.length = 1;
  LineRecord longByte = Line(std::string(79, 'z'));
  longByte.length = 200;  // taken as 80: the slot bytes are not text
  std::memset(longByte.text + 79, 'q', 1);
  LineRecord pageBreakWithText = testdoc::PageBreak();
  pageBreakWithText.length = 5;
  const struct {
    const char* what;
    LineRecord record;
    std::string want;
  } cases[] = {
      {"page break", testdoc::PageBreak(), "\f"},
      {"page break whatever its length says", pageBreakWithText, "\f"},
      {"lead cell left out, other NUL a blank", nul, "a b"},
      {"no lead cell: the first character kept", editorLine, "Hey"},
      {"lead cell alone: an empty line", leadNulOnly, ""},
      {"zero length", BlankRecord(), ""},
      {"length byte over 80", longByte, std::string(78, 'z') + "q"},
      {"code page 437 glyphs", Line("\x82t\xE9 \x01 \xB0\xDB \x7F \x1B"),
       "\xC3\xA9t\xCE\x98 \xE2\x98\xBA \xE2\x96\x91\xE2\x96\x88 \xE2\x8C\x82 \xE2\x86\x90"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.record), c.want) << c.what;
}

// Every id once, one per record; every href one of them; the hostile line
// shows its characters; no control character anywhere but line ends.
TEST_F(LinkExportTest, HtmlEscapesEverythingAndEveryHrefHasItsId) {
  std::vector<LineRecord> doc = testdoc::Numbered(30);
  doc[1] = Line("<script>alert('x')</script> & \"q\" \x1B[31m \x07\x08\x0D\x0A \xAE");
  SetLink(doc[1], 1, 25, 2, 8);
  doc[2] = Line("See chapter two or run the listing");
  SetLink(doc[2], 2, 20, 6, 11);
  SetLink(doc[2], 1, kProgramTarget, 29, 7);
  doc[3] = Line("run \"a&b\" <x>");
  SetLink(doc[3], 1, kProgramTarget, 2, 14);
  doc[4] = testdoc::PageBreak();
  SetLink(doc[5], 1, 31, 2, 4);  // past the end
  SetLink(doc[6], 1, 2, 2, 4);   // overlapping: the second left out
  SetLink(doc[6], 2, 3, 4, 3);
  SetLink(doc[7], 1, 30, 75, 6);  // past the text: blanks, to column 80
  const std::string html = ExportDoc(doc, ExportFormat::Html);

  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"#L25\">&lt;script&gt;</a>alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;"),
            std::string::npos);
  for (char c : html) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20) {
      EXPECT_EQ(b, '\n');
    }
  }
  std::set<int> ids, hrefs;
  const std::regex id("id=\"L(\\d+)\""), href("href=\"#L(-?\\d+)\"");
  for (std::sregex_iterator m(html.begin(), html.end(), id), end; m != end; ++m)
    EXPECT_TRUE(ids.insert(std::stoi((*m)[1])).second) << "id twice: " << (*m)[0];
  for (std::sregex_iterator m(html.begin(), html.end(), href), end; m != end; ++m)
    hrefs.insert(std::stoi((*m)[1]));
  EXPECT_EQ(ids.size(), 30u);
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 30);
  EXPECT_EQ(hrefs, (std::set<int>{2, 20, 25, 30}));

  EXPECT_NE(html.find("<div id=\"L3\"> See <a href=\"#L20\">chapter two</a> or run the "
                      "<button type=\"button\" title=\"listing\">listing</button></div>"),
            std::string::npos);
  EXPECT_NE(html.find("<button type=\"button\" title=\"run &quot;a&amp;b&quot; &lt;x&gt;\">"),
            std::string::npos);
  EXPECT_NE(html.find("<div id=\"L5\" class=\"pb\"><hr></div>"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"L6\"> <span class=\"bad\""), std::string::npos);
  EXPECT_NE(html.find("<div id=\"L7\"> <a href=\"#L2\">line</a> 7</div>"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"L8\"> line 8" + std::string(67, ' ') + "<a href=\"#L30\">      </a></div>"),
            std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 24), "</main>\n</body>\n</html>\n");
}

TEST_F(LinkExportTest, TitleIsEscapedAndValidUtf8) {
  const std::string head = HtmlHead("a<b>&\"c\x01\xFF\xC3\xA9.qdv");
  EXPECT_NE(head.find("<title>a&lt;b&gt;&amp;&quot;c\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9.qdv</title>"),
            std::string::npos);
}

TEST_F(LinkExportTest, FailuresNameTheirSide) {
  DosFile out;
  ASSERT_EQ(FileCreate(out, "out.txt", 1), 0);
  ExportFailure f = ExportLinkFile("missing.qdv", ExportFormat::Text, "t", out, nullptr);
  EXPECT_EQ(f.why, "no such file");
  EXPECT_FALSE(f.onOutput);
  ASSERT_EQ(FileClose(out), 0);
  dir.Write("doc.qdv", testdoc::Bytes(testdoc::Numbered(3)));
  DosFile closed;  // a write fails
  f = ExportLinkFile("doc.qdv", ExportFormat::Html, "t", closed, nullptr);
  EXPECT_TRUE(f.onOutput);
  EXPECT_NE(f.why, "");
}

}  // namespace
