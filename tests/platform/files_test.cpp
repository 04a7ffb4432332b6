// Files with DOS results: case-blind names, both separators, the search,
// work files that refuse links, and full paths.
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

namespace {

TEST(FilesTest, NamesAreFoundWithoutRegardToCaseAndWithEitherSeparator) {
  TempDir dir;
  mkdir("Docs", 0755);
  dir.Write("Docs/Chapter.QDV", "x");
  EXPECT_EQ(ResolveDosName("docs\\chapter.qdv"), "Docs/Chapter.QDV");
  EXPECT_EQ(ResolveDosName(dir.path() + "/DOCS/CHAPTER.qdv"), dir.path() + "/Docs/Chapter.QDV");
  EXPECT_EQ(ResolveDosName("docs/new.qdv"), "Docs/new.qdv");  // a new name keeps its spelling
  DosFile f;
  ASSERT_EQ(FileOpen(f, "DOCS\\CHAPTER.QDV", FileMode::Read, 1), 0);
  EXPECT_EQ(FileClose(f), 0);
  EXPECT_TRUE(FileExists("docs/chapter.qdv"));
  EXPECT_TRUE(IsDirectory("DOCS"));
}

TEST(FilesTest, ErrorsComeAsDosNumbers) {
  TempDir dir;
  DosFile f;
  EXPECT_EQ(FileOpen(f, "missing.txt", FileMode::Read, 1), doserr::FileNotFound);
  mkdir("sub", 0755);
  EXPECT_EQ(FileOpen(f, "sub", FileMode::Read, 1), doserr::AccessDenied);
  EXPECT_EQ(FileDelete("sub"), doserr::AccessDenied);
  EXPECT_EQ(ChangeDir("nowhere"), doserr::PathNotFound);
  if (geteuid() != 0) {  // root reads everything
    dir.Write("locked", "x");
    chmod("locked", 0);
    EXPECT_EQ(FileOpen(f, "locked", FileMode::Read, 1), doserr::AccessDenied);
  }
  EXPECT_NE(FileClose(f), 0);  // never opened
}

TEST(FilesTest, RecordsAreCountedWholeAndReadToTheEnd) {
  TempDir dir;
  dir.Write("r.bin", std::string(250, 'a'));
  DosFile f;
  ASSERT_EQ(FileOpen(f, "r.bin", FileMode::ReadWrite, 100), 0);
  int64_t n = 0;
  ASSERT_EQ(FileSizeRecords(f, n), 0);
  EXPECT_EQ(n, 2);
  char buf[300];
  int64_t done = 0;
  ASSERT_EQ(FileSeek(f, 1), 0);
  ASSERT_EQ(FileRead(f, buf, 3, done), 0);
  EXPECT_EQ(done, 1);
  ASSERT_EQ(FileSeek(f, 5), 0);  // past the end: reading gives nothing, not an error
  ASSERT_EQ(FileRead(f, buf, 1, done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(FileClose(f), 0);
}

TEST(FilesTest, FullDiskIsAWriteError) {
  DosFile f;
  ASSERT_EQ(FileOpen(f, "/dev/full", FileMode::Write, 1), 0);
  EXPECT_EQ(FileWrite(f, "abc", 3), doserr::WriteFault);
  FileClose(f);
}

TEST(FilesTest, FailureSwitchFailsTheNamedCallOfItsKind) {
  TempDir dir;
  static FileCall seen[8];
  static int count = 0;
  count = 0;
  SetFileCallHook([](FileCall call, int64_t n) -> int {
    if (count < 8) seen[count++] = call;
    return call == FileCall::Write && n == 2 ? doserr::WriteFault : 0;
  });
  DosFile f;
  ASSERT_EQ(FileCreate(f, "a.txt", 1), 0);
  EXPECT_EQ(FileWrite(f, "ab", 2), 0);
  EXPECT_EQ(FileWrite(f, "cd", 2), doserr::WriteFault);  // the second write only
  EXPECT_EQ(FileWrite(f, "ef", 2), 0);
  EXPECT_EQ(FileClose(f), 0);
  SetFileCallHook([](FileCall call, int64_t) -> int {
    return call == FileCall::Close ? doserr::WriteFault : 0;
  });
  ASSERT_EQ(FileOpen(f, "a.txt", FileMode::Read, 1), 0);
  EXPECT_EQ(FileClose(f), doserr::WriteFault);
  EXPECT_EQ(f.fd, -1);  // a failed close still gives the handle up
  SetFileCallHook(nullptr);
  EXPECT_EQ(dir.Read("a.txt"), "abef");
  ASSERT_GE(count, 4);
  EXPECT_EQ(seen[0], FileCall::Create);
  EXPECT_EQ(seen[3], FileCall::Write);
}

TEST(FilesTest, SearchFollowsDosAttributesAndMasks) {
  TempDir dir;
  dir.Write("b.QDV", "");
  dir.Write("a.qdv", "");
  dir.Write("c.txt", "");
  dir.Write(".hidden.qdv", "");
  mkdir("sub", 0755);
  auto list = [](const char* pattern, uint8_t attributes) {
    std::vector<std::string> names;
    SearchRec s;
    for (int r = FindFirst(pattern, attributes, s); r == 0; r = FindNext(s)) names.push_back(s.name);
    FindClose(s);
    return names;
  };
  EXPECT_EQ(list("*.qdv", 0), (std::vector<std::string>{"a.qdv", "b.QDV"}));
  EXPECT_EQ(list("*.*", attr::Directory),
            (std::vector<std::string>{"..", "a.qdv", "b.QDV", "c.txt", "sub"}));
  EXPECT_EQ(list("*.qdv", attr::AnyFile).size(), 3u);
  SearchRec s;
  EXPECT_EQ(FindFirst("*.doc", 0, s), doserr::FileNotFound);
  EXPECT_EQ(FindFirst("nodir/*.*", 0, s), doserr::PathNotFound);
  FindClose(s);
  ASSERT_EQ(FindFirst("SUB", attr::Directory, s), 0);
  EXPECT_TRUE(s.attr & attr::Directory);
  FindClose(s);
}

TEST(FilesTest, WorkFilesRefuseLinksAndReplaceOnlyOwnFiles) {
  TempDir dir;
  dir.Write("target", "keep");
  ASSERT_EQ(symlink("target", "xxxxx.tmp"), 0);
  DosFile f;
  EXPECT_EQ(FileCreateWork(f, "xxxxx.tmp", 100), doserr::AccessDenied);
  EXPECT_EQ(dir.Read("target"), "keep");
  ASSERT_EQ(FileCreateWork(f, "temp.zzz", 1), 0);
  EXPECT_EQ(FileWrite(f, "h", 1), 0);
  EXPECT_EQ(FileClose(f), 0);
  ASSERT_EQ(FileCreateWork(f, "temp.zzz", 1), 0);  // our own: truncated and reused
  FileClose(f);
  EXPECT_EQ(dir.Read("temp.zzz"), "");
}

TEST(FilesTest, FullPathsAndDirectoryChanges) {
  TempDir dir;
  mkdir("Sub", 0755);
  EXPECT_EQ(FullPathName("sub/../a.txt"), dir.path() + "/a.txt");
  EXPECT_EQ(FullPathName("/x/./y/../z"), "/x/z");
  EXPECT_EQ(FullPathName("/.."), "/");
  ASSERT_EQ(ChangeDir("SUB"), 0);
  std::string cwd;
  ASSERT_EQ(GetCurrentDir(cwd), 0);
  EXPECT_EQ(cwd, dir.path() + "/Sub");
}

}  // namespace
