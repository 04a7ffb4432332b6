/*
 * Checks that LineRecord reading and writing match the file's record layout exactly. A hand-built
 * record round-trips byte for byte, and the program target is stored as all-ones. Short files and
 * length bytes over 80 are clamped, WriteRecord leaves neighbouring records untouched, and a
 * missing file is reported without changing the output count.
 */
#include "document/link_record.h"

#include <cstring>

#include "support/test_support.h"

namespace {

// The record of the format description: "See chapter two" after the lead
// cell, one link on "chapter two" to record 120.
std::string ExampleBytes() {
  std::string b(100, '\0');
  const char head[] = "\x01\x10\x00See chapter two";
  // Bytes 18 to 81 stay zero. The written-back record must reproduce those zeros for the
  // comparison at the end to hold.
  std::memcpy(b.data(), head, 18);  // 18..81 carry no meaning
  const char slot[] = "\x78\x00\x00\x00\x06\x0B";
  std::memcpy(b.data() + 82, slot, 6);
  return b;
}

TEST(LinkRecordTest, ExampleRecordReadsAndWritesBackByteForByte) {
  TempDir dir;
  dir.Write("doc.qdv", ExampleBytes());
  LineRecord r;
  int32_t read = 0;
  ASSERT_EQ(ReadRecords("doc.qdv", 1, 1, &r, read), 0);
  ASSERT_EQ(read, 1);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.Length(), 16);
  EXPECT_EQ(r.Text().substr(1), "See chapter two");
  EXPECT_EQ(r.Slot(1).Target(), 120);
  EXPECT_EQ(r.Slot(1).startColumn, 6);
  EXPECT_EQ(r.Slot(1).linkLength, 11);
  EXPECT_TRUE(r.Slot(2).Empty());
  EXPECT_TRUE(r.Slot(3).Empty());

  // The same record built field by field, starting from BlankRecord. Writing it must give exactly
  // the bytes of the example file.
  LineRecord built = BlankRecord();
  built.length = 16;
  std::memcpy(built.text + 1, "See chapter two", 15);
  built.Slot(1).SetTarget(120);
  built.Slot(1).startColumn = 6;
  built.Slot(1).linkLength = 11;
  dir.Write("built.qdv", "");
  ASSERT_EQ(WriteRecord("built.qdv", 1, built), 0);
  EXPECT_EQ(dir.Read("built.qdv"), dir.Read("doc.qdv"));
}

TEST(LinkRecordTest, ProgramTargetIsAllOnesLittleEndian) {
  LineRecord r = BlankRecord();
  r.Slot(2).SetTarget(kProgramTarget);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&r);
  // The test fixes slot 2's target at bytes 88 to 91 of the raw record.
  for (int i = 88; i < 92; ++i) EXPECT_EQ(raw[i], 0xFF);
  EXPECT_TRUE(r.Slot(2).IsProgram());
  EXPECT_TRUE(r.Slot(1).Empty());
}

TEST(LinkRecordTest, RaggedFileAndOversizedLengthAreReadSafely) {
  TempDir dir;
  // Two whole 100-byte records and half of a third. The partial tail is not counted or read, so 2
  // records are reported where 3 were asked for.
  std::string bytes(250, '\0');  // two whole records and half of a third
  bytes[0] = 1;
  bytes[1] = static_cast<char>(200);  // length byte above 80
  bytes[100] = 1;
  dir.Write("ragged.qdv", bytes);
  int32_t count = 0;
  ASSERT_EQ(CountRecordsInFile("ragged.qdv", count), 0);
  EXPECT_EQ(count, 2);
  LineRecord r[3];
  int32_t read = 0;
  ASSERT_EQ(ReadRecords("ragged.qdv", 1, 3, r, read), 0);
  EXPECT_EQ(read, 2);
  // The length byte of 200 is clamped to 80, and Text() never runs past the 80 text bytes.
  EXPECT_EQ(r[0].Length(), 80);
  EXPECT_EQ(r[0].Text().size(), 80u);
}

TEST(LinkRecordTest, RewritingOneRecordKeepsTheRest) {
  TempDir dir;
  std::string bytes(300, 'x');
  dir.Write("three.qdv", bytes);
  LineRecord r = BlankRecord();
  ASSERT_EQ(WriteRecord("three.qdv", 2, r), 0);
  std::string after = dir.Read("three.qdv");
  ASSERT_EQ(after.size(), 300u);
  EXPECT_EQ(after.substr(0, 100), std::string(100, 'x'));
  EXPECT_EQ(after.substr(200), std::string(100, 'x'));
  // Only bytes 100 to 199 change, and their first byte is expected to be 1.
  EXPECT_EQ(after[100], 1);
}

TEST(LinkRecordTest, MissingFileIsReported) {
  TempDir dir;
  int32_t count = 7;
  // A missing file gives 2 and leaves count at its old value of 7. WriteRecord does not create the
  // file.
  EXPECT_EQ(CountRecordsInFile("none.qdv", count), 2);
  EXPECT_EQ(count, 7);
  EXPECT_NE(WriteRecord("none.qdv", 1, BlankRecord()), 0);
}

}  // namespace
