// The writer thread behind the conversion: what it is handed reaches the
// file whole and in order, one write a buffer, while the caller reuses its
// buffers; after a failed write nothing more is written.
#include "platform/queued_writer.h"

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::vector<int64_t> gWrites;  // FileWrite calls seen, by number

int CountWrites(FileCall call, int64_t n) {
  if (call == FileCall::Write) gWrites.push_back(n);
  return 0;
}

TEST(QueuedWriterTest, BuffersReachTheFileInOrderWhileTheCallerReusesThem) {
  TempDir dir;
  DosFile f;
  ASSERT_EQ(FileCreate(f, "out.bin", 4), 0);
  gWrites.clear();
  SetFileCallHook(CountWrites);
  std::string expected;
  {
    QueuedFileWriter writer(f, 2);
    std::string buffers[2];
    for (int i = 0; i < 200; ++i) {
      // The buffer in hand is refilled at once: the writer must be done with it.
      std::string& b = buffers[i % 2];
      const int records = 1 + i % 7;
      b.assign(static_cast<size_t>(records) * 4, static_cast<char>('A' + i % 26));
      b[0] = static_cast<char>(i);
      expected += b;
      ASSERT_TRUE(writer.Write(b.data(), records));
    }
    EXPECT_TRUE(writer.Wait());
  }
  SetFileCallHook(nullptr);
  ASSERT_EQ(FileClose(f), 0);
  EXPECT_EQ(dir.Read("out.bin"), expected);
  EXPECT_EQ(gWrites.size(), 200u);
}

TEST(QueuedWriterTest, AFailedWriteIsReportedAndNothingIsWrittenAfterIt) {
  TempDir dir;
  DosFile f;
  ASSERT_EQ(FileCreate(f, "out.bin", 1), 0);
  gWrites.clear();
  SetFileCallHook([](FileCall call, int64_t n) {
    if (call != FileCall::Write) return 0;
    gWrites.push_back(n);
    return n == 3 ? doserr::WriteFault : 0;
  });
  bool refused = false;
  {
    QueuedFileWriter writer(f, 16);
    const std::string a = "first.", b = "second";
    for (int i = 0; i < 20 && !refused; ++i) {
      const std::string& s = i % 2 ? b : a;
      refused = !writer.Write(s.data(), static_cast<int64_t>(s.size()));
    }
    EXPECT_FALSE(writer.Wait());
  }
  SetFileCallHook(nullptr);
  ASSERT_EQ(FileClose(f), 0);
  EXPECT_TRUE(refused);
  EXPECT_EQ(gWrites, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(dir.Read("out.bin"), "first.second");
}

}  // namespace
