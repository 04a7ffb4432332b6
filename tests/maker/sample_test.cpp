// The sample documents in sample/: each link file must be exactly its text
// file converted, with the links of the table below put on their words.
// Run with QUENDAL_UPDATE_SAMPLES=1 to write the link files anew after the
// texts or the table changed (then review and commit them).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/link_record.h"
#include "maker/convert.h"
#include "platform/scan_codes.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSampleDir = fs::path(QUENDAL_SOURCE_DIR) / "sample";

struct SampleLink {
  int record;         // the line holding the link
  const char* words;  // the linked words, found on that line
  int target;         // a record number, or -1 for a program button
  const char* landing;  // what the target line begins with
};

struct Sample {
  const char* text;
  std::vector<SampleLink> links;
  const char* notice = nullptr;  // the message after its conversion
};

const Sample kSamples[] = {
    {"welcome.txt",
     {
         {13, "Following links", 23, "1. Following links"},
         {14, "Making links", 45, "2. Making links"},
         {15, "Editing the text", 67, "3. Editing the text"},
         {16, "Program buttons", 89, "4. Program buttons"},
         {36, "Back to the contents", 1, "                           Welcome"},
         {59, "Back to the contents", 1, "                           Welcome"},
         {80, "Back to the contents", 1, "                           Welcome"},
         {96, "ls -l", kProgramTarget, nullptr},
         {100, "Back to the contents", 1, "                           Welcome"},
     }},
    {"unicode.txt",
     {
         {20, "cat unicode.txt", kProgramTarget, nullptr},
     },
     "1 character became ?"},
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

LineRecord* RecordAt(std::string& file, int n) {
  return reinterpret_cast<LineRecord*>(file.data() + (n - 1) * kRecordSize);
}

class SampleTest : public PlatformTest {};

TEST_F(SampleTest, LinkFilesAreTheirTextsConvertedWithTheirLinks) {
  const bool update = std::getenv("QUENDAL_UPDATE_SAMPLES") != nullptr;
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.text);
    TempDir dir;
    dir.Write(s.text, ReadAll(kSampleDir / s.text));
    std::string out;
    bool done = false;
    std::string notice;
    if (s.notice) {
      // The message after it, confirmed.
      input.Then([&] { notice = RowText(11, 27, 26 + static_cast<int>(std::strlen(s.notice))); })
          .Key(key::Enter);
    }
    CheckTextFile(s.text, out, done);
    ASSERT_TRUE(done);
    EXPECT_TRUE(input.Done());
    if (s.notice) {
      EXPECT_EQ(notice, s.notice);
    }
    std::string file = dir.Read(out);
    const int records = static_cast<int>(file.size() / kRecordSize);
    for (const SampleLink& l : s.links) {
      SCOPED_TRACE(l.words);
      ASSERT_LE(l.record, records);
      LineRecord* r = RecordAt(file, l.record);
      const size_t at = r->Text().find(l.words);
      ASSERT_NE(at, std::string_view::npos);
      int slot = 1;
      while (slot <= 3 && !r->Slot(slot).Empty()) ++slot;
      ASSERT_LE(slot, 3);
      r->Slot(slot).SetTarget(l.target);
      r->Slot(slot).startColumn = static_cast<uint8_t>(at + 1);  // text position = column
      r->Slot(slot).linkLength = static_cast<uint8_t>(std::strlen(l.words));
      if (l.target != kProgramTarget) {
        ASSERT_LE(l.target, records);
        EXPECT_EQ(RecordAt(file, l.target)->Text().substr(1, std::strlen(l.landing)), l.landing);
        EXPECT_EQ((l.target - 1) % 22, 0) << "a link should lead to the top of a page";
      }
    }
    const fs::path stored = kSampleDir / out;
    if (update) {
      std::ofstream(stored, std::ios::binary) << file;
      continue;
    }
    EXPECT_EQ(ReadAll(stored), file) << stored << " differs (QUENDAL_UPDATE_SAMPLES=1 rewrites it)";
  }
}

TEST_F(SampleTest, UnicodeSampleKeptItsCharacters) {
  const std::string file = ReadAll(kSampleDir / "unicode.qdv");
  ASSERT_GE(file.size(), 8u * kRecordSize);
  std::string line8(file.data() + 7 * kRecordSize + 3, static_cast<uint8_t>(file[7 * kRecordSize + 1]) - 1);
  EXPECT_EQ(line8.substr(0, 8), "   Caf\x82,");
  EXPECT_EQ(line8.find('?'), std::string::npos);
}

}  // namespace
