// Whole-operation access to link file records.
#include "document/link_record.h"

#include "platform/files.h"

// The file is opened with the record size as its unit, so the size comes back in records; a count
// above INT32_MAX is clamped, and a close error is returned only when the size was read.
int CountRecordsInFile(std::string_view name, int32_t& count) {
  DosFile f;
  if (int r = FileOpen(f, name, FileMode::Read, kRecordSize)) return r;
  int64_t n = 0;
  int r = FileSizeRecords(f, n);
  int c = FileClose(f);
  if (r) return r;
  if (c) return c;
  count = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return 0;
}

int ReadRecords(std::string_view name, int32_t first, int32_t count, LineRecord* out,
                int32_t& read) {
  read = 0;
  DosFile f;
  if (int r = FileOpen(f, name, FileMode::Read, kRecordSize)) return r;
  // Record numbers start at 1 and file positions at 0, so record 1 is sought at position 0.
  int r = FileSeek(f, int64_t(first) - 1);
  int64_t done = 0;
  if (!r) r = FileRead(f, out, count, done);
  int c = FileClose(f);
  if (r) return r;
  // The count read is still set when closing fails, and the close error is then returned.
  read = static_cast<int32_t>(done);
  return c;
}

int WriteRecord(std::string_view name, int32_t n, const LineRecord& record) {
  return WriteRecords(name, n, &record, 1);
}

namespace {
uint64_t gRecordWrites = 0;
}

uint64_t RecordWrites() { return gRecordWrites; }

int WriteRecords(std::string_view name, int32_t first, const LineRecord* records, int32_t count) {
  // The count goes up before the open, so a write that fails to open still counts.
  ++gRecordWrites;
  DosFile f;
  if (int r = FileOpen(f, name, FileMode::ReadWrite, kRecordSize)) return r;
  int r = FileSeek(f, int64_t(first) - 1);
  if (!r) r = FileWrite(f, records, count);
  int c = FileClose(f);
  return r ? r : c;
}
