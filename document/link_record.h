// The link file: a sequence of 100-byte line records, nothing before,
// between or after them. Record n (from 1) occupies bytes (n-1)*100 ..
// (n-1)*100+99; a record's number is its position.
//
// LineRecord, 100 bytes, multi-byte values little-endian:
//
//   offset size field
//   0      1    kind byte: 1 in every record the maker writes
//   1      1    text length, 0..80 (a reader clamps a larger byte to 80)
//   2      80   text, code page 437; position p at offset p+1. Position 1 of
//               a converted line is the lead cell (0); bytes past the length
//               mean nothing and are not cleared
//   82     6    LinkSlot 1
//   88     6    LinkSlot 2
//   94     6    LinkSlot 3
//
// LinkSlot, 6 bytes:
//
//   offset size field
//   0      4    target, signed: 0 empty, -1 program link, n >= 1 record n
//   4      1    start column (1..80) of the link's first character
//   5      1    link length in characters
//
// A record whose byte at offset 3 is 0Ch (form feed) is a page-break line,
// whatever its length byte says.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

constexpr int kRecordSize = 100;
constexpr int kLineWidth = 80;
constexpr int32_t kProgramTarget = -1;
constexpr uint8_t kFormFeed = 0x0C;

#pragma pack(push, 1)
struct LinkSlot {
  uint8_t targetBytes[4];
  uint8_t startColumn;
  uint8_t linkLength;

  int32_t Target() const {
    uint32_t v = uint32_t(targetBytes[0]) | uint32_t(targetBytes[1]) << 8 |
                 uint32_t(targetBytes[2]) << 16 | uint32_t(targetBytes[3]) << 24;
    return static_cast<int32_t>(v);
  }
  void SetTarget(int32_t t) {
    uint32_t v = static_cast<uint32_t>(t);
    targetBytes[0] = v & 0xFF;
    targetBytes[1] = (v >> 8) & 0xFF;
    targetBytes[2] = (v >> 16) & 0xFF;
    targetBytes[3] = (v >> 24) & 0xFF;
  }
  bool Empty() const { return Target() == 0; }
  bool IsProgram() const { return Target() == kProgramTarget; }
};

struct LineRecord {
  uint8_t kind;
  uint8_t length;
  uint8_t text[kLineWidth];
  LinkSlot slots[3];

  // The length a reader uses: a stored byte above 80 would run into the
  // first slot, so it is taken as 80.
  int Length() const { return length > kLineWidth ? kLineWidth : length; }
  // Character at text position p (1..80).
  uint8_t At(int p) const { return text[p - 1]; }
  std::string_view Text() const {
    return std::string_view(reinterpret_cast<const char*>(text), Length());
  }
  bool IsPageBreak() const { return text[1] == kFormFeed; }
  LinkSlot& Slot(int slot) { return slots[slot - 1]; }
  const LinkSlot& Slot(int slot) const { return slots[slot - 1]; }
};
#pragma pack(pop)

static_assert(sizeof(LinkSlot) == 6, "a link slot is 6 bytes");
static_assert(sizeof(LineRecord) == kRecordSize, "a line record is 100 bytes");
static_assert(offsetof(LineRecord, slots) == 82, "slot 1 starts at offset 82");

// A record as conversion makes it: kind 1, everything else zero.
inline LineRecord BlankRecord() {
  LineRecord r;
  std::memset(&r, 0, sizeof r);
  r.kind = 1;
  return r;
}

// Record file access. Each call opens the file, does its work and closes it
// again, so no link file stays open between commands. All return 0 or a DOS
// error number (platform/files.h).
int CountRecordsInFile(std::string_view name, int32_t& count);
// Reads up to count records starting at record number first (from 1).
int ReadRecords(std::string_view name, int32_t first, int32_t count, LineRecord* out,
                int32_t& read);
// Rewrites record n in place, without truncating the file.
int WriteRecord(std::string_view name, int32_t n, const LineRecord& record);
// Writes count records in place starting at record number first.
int WriteRecords(std::string_view name, int32_t first, const LineRecord* records, int32_t count);
// How many record writes the program has made: a copy of records read
// before the latest write may no longer match the file.
uint64_t RecordWrites();
