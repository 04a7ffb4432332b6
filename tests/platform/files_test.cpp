// Files with DOS results: case-blind names, both separators, the search,
// work files that refuse links, and full paths.
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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

// A typed name is code page 437 (what the keyboard gives): it names the
// file or folder whose UTF-8 name shows as it, as the file list shows it
// (a character the code page lacks as '?'), letters without regard to
// case; a new name is made in the UTF-8 form of the typed text.
TEST(FilesTest, TypedCodePage437NamesTheFileThatShowsAsIt) {
  TempDir dir;
  mkdir("R\xC3\xA9sum\xC3\xA9s", 0755);                       // Résumés
  dir.Write("R\xC3\xA9sum\xC3\xA9s/\xC3\xBCn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9.qdv", "x");  // ünïcødé.qdv
  dir.Write("\xE2\x82\xAC" "5.txt", "y");                     // €5.txt
  const std::string folder = "R\xC3\xA9sum\xC3\xA9s";
  const std::string file = folder + "/\xC3\xBCn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9.qdv";
  const std::pair<std::string, std::string> cases[] = {
      {"r\x82sum\x82s/\x81n\x8b" "c\xed" "d\x82.qdv", file},           // as typed
      {"R\x90SUM\x90S\\\x9aN\x8b" "C\xed" "D\x90.QDV", file},          // capitals, '\\'
      {"?5.txt", "\xE2\x82\xAC" "5.txt"},                           // shown as '?'
      {folder + "/\xC3\xBCn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9.qdv", file},  // the picker's real name
      {"r\x82sum\x82s/n\x82w.qdv", folder + "/n\xC3\xA9w.qdv"},       // a new name
  };
  for (const auto& [typed, want] : cases) EXPECT_EQ(ResolveDosName(typed), want) << typed;
  DosFile f;
  ASSERT_EQ(FileOpen(f, "r\x82sum\x82s/\x81n\x8b" "c\xed" "d\x82.qdv", FileMode::Read, 1), 0);
  EXPECT_EQ(FileClose(f), 0);
  ASSERT_EQ(FileCreate(f, "caf\x82.qdv", 1), 0);
  EXPECT_EQ(FileClose(f), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/caf\xC3\xA9.qdv"));
}

TEST(FilesTest, ARememberedNameFollowsRenamesAndTheCurrentFolder) {
  TempDir dir;
  mkdir("one", 0755);
  mkdir("two", 0755);
  dir.Write("one/Doc.QDV", "1");
  dir.Write("two/DOC.qdv", "2");
  ASSERT_EQ(ChangeDir("one"), 0);
  EXPECT_EQ(ResolveDosName("doc.qdv"), "Doc.QDV");
  EXPECT_EQ(ResolveDosName("doc.qdv"), "Doc.QDV");
  ASSERT_EQ(rename("Doc.QDV", "dOC.qdv"), 0);  // renamed behind the program's back
  EXPECT_EQ(ResolveDosName("doc.qdv"), "dOC.qdv");
  ASSERT_EQ(ChangeDir("../two"), 0);  // the same name in another folder
  EXPECT_EQ(ResolveDosName("doc.qdv"), "DOC.qdv");
  dir.Write("two/doc.qdv", "3");  // the name as given now exists: it wins
  EXPECT_EQ(ResolveDosName("doc.qdv"), "doc.qdv");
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

// The file size limit stands for a full disk.
TEST(FilesTest, FullDiskIsAWriteError) {
  TempDir dir;
  DosFile f;
  ASSERT_EQ(FileCreate(f, "big", 1), 0);
  int r = 0;
  WithFileSizeLimit(2, [&] { r = FileWrite(f, "abc", 3); });
  EXPECT_EQ(r, doserr::WriteFault);
  EXPECT_EQ(FileClose(f), 0);
}

// Nothing a user names may make an open wait: FIFOs (which block an open
// until a writer comes), devices, sockets and directories are refused, by
// every mode of FileOpen and by FileCreate, and are left as they were.
TEST(FilesTest, NamesThatAreNotRegularFilesAreRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo("f.qdv", 0644), 0);
  ASSERT_EQ(mkdir("x.qdv", 0755), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero.qdv"), 0);
  const char* names[] = {"f.qdv", "F.QDV", "x.qdv", "/dev/zero", "zero.qdv", "/dev/null"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    DosFile f;
    for (FileMode mode : {FileMode::Read, FileMode::Write, FileMode::ReadWrite})
      EXPECT_EQ(FileOpen(f, name, mode, 1), doserr::AccessDenied);
    EXPECT_EQ(FileCreate(f, name, 1), doserr::AccessDenied);
    std::string temp;
    EXPECT_EQ(FileCreateReplacement(f, name, 1, temp), doserr::AccessDenied);
    EXPECT_EQ(f.fd, -1);
  }
  struct stat st;
  ASSERT_EQ(lstat("f.qdv", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(IsDirectory("x.qdv"));
  // A symbolic link to a regular file is that file.
  dir.Write("real.txt", "abc");
  ASSERT_EQ(symlink("real.txt", "link.txt"), 0);
  DosFile f;
  ASSERT_EQ(FileOpen(f, "link.txt", FileMode::Read, 1), 0);
  EXPECT_EQ(FileClose(f), 0);
}

TEST(FilesTest, ReplacementPutsTheWholeNewFileInPlaceOrNothing) {
  TempDir dir;
  auto entries = [&] {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  auto replace = [](const char* name, const std::string& bytes) {
    DosFile f;
    std::string temp;
    if (int e = FileCreateReplacement(f, name, 1, temp)) return e;
    EXPECT_TRUE(std::filesystem::exists(temp));
    if (int e = FileWrite(f, bytes.data(), static_cast<int64_t>(bytes.size()))) {
      FileDiscardReplacement(f, temp);
      return e;
    }
    return static_cast<int>(FileCommitReplacement(f, temp, name));
  };
  dir.Write("Doc.qdv", "old");
  chmod("Doc.qdv", 0640);
  {
    DosFile f;
    std::string temp;
    ASSERT_EQ(FileCreateReplacement(f, "doc.qdv", 1, temp), 0);
    EXPECT_EQ(temp.find('/'), std::string::npos) << "beside the name, in the same folder";
    FileDiscardReplacement(f, temp);
    EXPECT_FALSE(std::filesystem::exists(temp));
  }
  EXPECT_EQ(replace("doc.qdv", "new one"), 0);  // found without regard to case
  EXPECT_EQ(dir.Read("Doc.qdv"), "new one");
  EXPECT_EQ(entries(), std::vector<std::string>{"Doc.qdv"});
  struct stat st;
  ASSERT_EQ(stat("Doc.qdv", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";

  // A failure at each step keeps the old file and leaves no new one.
  for (FileCall fail : {FileCall::Create, FileCall::Write, FileCall::Flush, FileCall::Close,
                        FileCall::Rename}) {
    SCOPED_TRACE(static_cast<int>(fail));
    static FileCall failing;
    failing = fail;
    SetFileCallHook([](FileCall call, int64_t) { return call == failing ? doserr::WriteFault : 0; });
    EXPECT_NE(replace("doc.qdv", "lost"), 0);
    SetFileCallHook(nullptr);
    EXPECT_EQ(dir.Read("Doc.qdv"), "new one");
    EXPECT_EQ(entries(), std::vector<std::string>{"Doc.qdv"});
  }

  // A symbolic link stays a link; the file it leads to gets the new bytes.
  ASSERT_EQ(mkdir("sub", 0755), 0);
  dir.Write("sub/target.qdv", "old");
  ASSERT_EQ(symlink("sub/target.qdv", "link.qdv"), 0);
  EXPECT_EQ(replace("link.qdv", "through"), 0);
  ASSERT_EQ(lstat("link.qdv", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.Read("sub/target.qdv"), "through");
  EXPECT_EQ(replace("fresh.qdv", "x"), 0);
  EXPECT_EQ(dir.Read("fresh.qdv"), "x");
  ASSERT_EQ(stat("fresh.qdv", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~[] { mode_t m = umask(0); umask(m); return m; }())
      << "a new name gets the permissions of a created file";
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
            (std::vector<std::string>{".", "..", "a.qdv", "b.QDV", "c.txt", "sub"}));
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
  EXPECT_EQ(FileClose(f), 0);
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
