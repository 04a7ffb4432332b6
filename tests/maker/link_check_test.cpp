// The link file checks: a table of planted faults, each reported once at its
// record and column; sound documents (hand-made edge cases and one made by
// the maker's own link screen) giving nothing; a partial record at the end
// reported and never read as a record.
#include "maker/link_check.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../document/page_test_documents.h"
#include "document/page_state.h"
#include "maker/convert.h"
#include "maker/link_screen.h"
#include "reading/maker_state.h"
#include "platform/scan_codes.h"
#include "support/test_support.h"
#include "ui/screen.h"

namespace {

using testdoc::Line;
using testdoc::SetLink;

std::vector<CheckProblem> CheckFile(const std::string& name, std::string* failure = nullptr) {
  std::vector<CheckProblem> found;
  int64_t count = 0;
  const std::string why =
      CheckLinkFile(name, [&](const CheckProblem& p) { found.push_back(p); }, nullptr, count);
  if (failure) *failure = why;
  else EXPECT_EQ(why, "");
  EXPECT_EQ(count, static_cast<int64_t>(found.size()));
  return found;
}

// Ten numbered lines, a link to a place on line 2, a program button on line
// 3 and a page break on line 9: sound.
std::vector<LineRecord> SoundDocument() {
  std::vector<LineRecord> doc = testdoc::Numbered(10);
  doc[1] = Line("See chapter two or run the listing");
  SetLink(doc[1], 1, 10, 6, 11);
  SetLink(doc[1], 2, kProgramTarget, 29, 7);
  doc[8] = testdoc::PageBreak();
  return doc;
}

struct Fault {
  const char* what;
  std::function<void(std::vector<LineRecord>&)> plant;
  int64_t record;
  int column;
  const char* says;  // a part of the problem's text
};

class LinkCheckTest : public PlatformTest {
 protected:
  TempDir dir;
};

TEST_F(LinkCheckTest, EachPlantedFaultIsReportedOnceWhereItIs) {
  const std::vector<Fault> faults = {
      {"length byte over 80", [](auto& d) { d[2].length = 81; }, 3, 1, "length byte 81 is over 80"},
      {"kind byte not 1", [](auto& d) { d[4].kind = 0; }, 5, 1, "kind byte 0"},
      {"link starting in column 0", [](auto& d) { SetLink(d[3], 1, 5, 0, 4); }, 4, 1,
       "covers columns 0-3, outside 1-80"},
      {"link running past column 80", [](auto& d) { SetLink(d[3], 3, 5, 79, 3); }, 4, 79,
       "covers columns 79-81, outside 1-80"},
      {"link starting past column 80", [](auto& d) { SetLink(d[3], 2, 5, 90, 2); }, 4, 1,
       "covers columns 90-91"},
      {"link of length 0", [](auto& d) { SetLink(d[4], 1, 5, 7, 0); }, 5, 7, "covers no column"},
      {"links overlapping by one column",
       [](auto& d) {
         SetLink(d[5], 1, 2, 5, 4);
         SetLink(d[5], 2, 3, 8, 3);
       },
       6, 8, "links in slots 1 and 2 overlap (columns 5-8 and 8-10)"},
      {"overlap where slot order is not column order",
       [](auto& d) {
         SetLink(d[5], 1, 2, 20, 6);
         SetLink(d[5], 3, 3, 10, 11);
       },
       6, 20, "links in slots 1 and 3 overlap"},
      {"target past the last record", [](auto& d) { SetLink(d[6], 1, 11, 2, 4); }, 7, 2,
       "leads to record 11, not a record of the document (1-10)"},
      {"target below -1", [](auto& d) { SetLink(d[6], 2, -2, 3, 2); }, 7, 3, "leads to record -2"},
      {"program button over blanks",
       [](auto& d) {
         d[7] = Line("run      now");
         SetLink(d[7], 1, kProgramTarget, 5, 6);
       },
       8, 5, "program button in slot 1 has no command"},
      {"program button past the line's text",
       [](auto& d) { SetLink(d[7], 2, kProgramTarget, 30, 5); }, 8, 30, "has no command"},
      {"program button over the lead cell's NUL only",
       [](auto& d) { SetLink(d[9], 1, kProgramTarget, 1, 1); }, 10, 1, "has no command"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    std::vector<LineRecord> doc = SoundDocument();
    f.plant(doc);
    dir.Write("doc.qdv", testdoc::Bytes(doc));
    const std::vector<CheckProblem> found = CheckFile("doc.qdv");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].record, f.record);
    EXPECT_EQ(found[0].column, f.column);
    EXPECT_NE(found[0].text.find(f.says), std::string::npos) << found[0].text;
  }
}

// Cases near the faults that are sound: links side by side, a deleted
// link's leftover columns, a target to the last record, a program button
// with blanks around its command, a blank file, an empty file.
TEST_F(LinkCheckTest, SoundEdgesGiveNothing) {
  std::vector<LineRecord> doc = SoundDocument();
  SetLink(doc[3], 1, 10, 5, 4);
  SetLink(doc[3], 2, 1, 9, 2);
  SetLink(doc[3], 3, 0, 6, 9);  // deleted: only the target is cleared
  SetLink(doc[4], 1, 1, 79, 2);
  doc[5] = Line("  ls -l  ");
  SetLink(doc[5], 1, kProgramTarget, 1, 10);
  dir.Write("doc.qdv", testdoc::Bytes(doc));
  EXPECT_TRUE(CheckFile("doc.qdv").empty());
  dir.Write("blank.qdv", testdoc::Bytes({BlankRecord()}));
  EXPECT_TRUE(CheckFile("blank.qdv").empty());
  dir.Write("empty.qdv", "");
  EXPECT_TRUE(CheckFile("empty.qdv").empty());
}

// A partial record at the end: reported as the record it would be, and its
// bytes (a length byte of 200 here) never read as one.
TEST_F(LinkCheckTest, PartialRecordReportedNotRead) {
  std::string bytes = testdoc::Bytes(SoundDocument());
  bytes += std::string(1, '\x01') + std::string(1, '\xC8') + std::string(48, '\xFF');
  dir.Write("doc.qdv", bytes);
  const std::vector<CheckProblem> found = CheckFile("doc.qdv");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].record, 11);
  EXPECT_EQ(found[0].column, 1);
  EXPECT_NE(found[0].text.find("file size 1050 is not a whole number of 100-byte records"),
            std::string::npos)
      << found[0].text;
}

TEST_F(LinkCheckTest, UnreadableNamesAreFailuresNotProblems) {
  std::string why;
  EXPECT_TRUE(CheckFile("missing.qdv", &why).empty());
  EXPECT_EQ(why, "no such file");
  std::filesystem::create_directory(dir.path() + "/sub.qdv");
  EXPECT_TRUE(CheckFile("sub.qdv", &why).empty());
  EXPECT_EQ(why, "is a folder, not a regular file");
}

// A document the maker made itself: converted (page break included), a link
// marked, made pending, closed two pages on, and a program button, all on
// the link screen. The checker finds nothing in it.
TEST_F(LinkCheckTest, DocumentMadeByTheMakerIsSound) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "Line " + std::to_string(i) + " of the story\r\n";
  text += "\f\r\nrun ls now\r\n";
  dir.Write("story.txt", text);
  const char* message = nullptr;
  ASSERT_EQ(ConvertTextFile("story.txt", "story.qdv", {}, message), ConversionResult::Done) << message;

  TakeScreenSaveBuffer();
  MakerState state;
  input.Keys("2").Keys("story.qdv").Key(key::Enter);
  input.Ext(scan::Down).Ext(scan::Down).Ext(scan::Right);
  for (int i = 0; i < 3; ++i) input.Ext(scan::CtrlRight);
  input.Ext(scan::F5).Ext(scan::PgDn).Ext(scan::PgDn).Ext(scan::F10);
  for (int i = 0; i < 4; ++i) input.Ext(scan::Down).Ext(scan::Right);
  for (int i = 0; i < 3; ++i) input.Ext(scan::CtrlRight);
  input.Ext(scan::F4).Keys("y");
  input.Ext(scan::F8);
  RunLinkScreen(state);

  int links = 0, buttons = 0;
  const std::string bytes = dir.Read("story.qdv");
  for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    LineRecord r;
    std::memcpy(&r, bytes.data() + at, kRecordSize);
    for (int s = 1; s <= 3; ++s) {
      links += r.Slot(s).Target() > 0;
      buttons += r.Slot(s).IsProgram();
    }
  }
  ASSERT_EQ(links, 1);
  ASSERT_EQ(buttons, 1);
  EXPECT_TRUE(CheckFile("story.qdv").empty());
}

}  // namespace
