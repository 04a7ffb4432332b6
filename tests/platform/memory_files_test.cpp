// Files in memory answer the file layer as a disk does: one script of file
// calls, run on a real folder and in memory, must give the same results,
// the same bytes and the same listings.
#include "platform/memory_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/places.h"
#include "support/test_support.h"

namespace {

// Runs file calls from base (the current folder) and logs every result.
std::string Script(const std::string& base) {
  std::string log;
  auto note = [&](const std::string& what, int r) { log += what + "=" + std::to_string(r) + "\n"; };
  auto list = [&](const std::string& pattern, uint8_t attributes) {
    SearchRec s;
    log += pattern + ":";
    for (int r = FindFirst(pattern, attributes, s); r == 0; r = FindNext(s))
      // (a folder's size is the file system's own business)
      log += " " + s.name + "/" + std::to_string(s.attr) + "/" +
             ((s.attr & attr::Directory) ? "-" : std::to_string(s.size));
    FindClose(s);
    log += "\n";
  };
  auto contents = [&](const std::string& name) {
    DosFile f;
    std::string bytes(64, '\0');
    int64_t got = 0;
    int r = FileOpen(f, name, FileMode::Read, 1);
    if (r == 0) r = FileRead(f, bytes.data(), 64, got);
    if (f.fd >= 0) (void)FileClose(f);
    log += name + "(" + std::to_string(r) + ")[" + bytes.substr(0, static_cast<size_t>(got)) + "]\n";
  };

  DosFile f;
  note("create", FileCreate(f, "Doc.QDV", 4));
  note("write", FileWrite(f, "aaaabbbbccccdd", 3));  // three records
  note("seek", FileSeek(f, 1));
  char buf[16] = {};
  int64_t done = -1, at = -1, size = -1;
  note("read", FileRead(f, buf, 5, done));
  log += std::string(buf, static_cast<size_t>(done * 4)) + " " + std::to_string(done) + "\n";
  note("seek", FileSeek(f, 2));
  note("truncate", FileTruncate(f));
  note("size", FileSizeRecords(f, size));
  log += std::to_string(size) + "\n";
  note("close", FileClose(f));
  note("close again", FileClose(f));
  contents("doc.qdv");  // found without regard to case

  // A partial record at the end is not read and the position stays whole.
  note("create", FileCreate(f, "odd.bin", 1));
  note("write", FileWrite(f, "0123456789", 10));
  note("close", FileClose(f));
  note("open", FileOpen(f, "ODD.BIN", FileMode::ReadWrite, 4));
  note("read", FileRead(f, buf, 3, done));
  note("position", FilePosition(f, at));
  log += std::to_string(done) + " " + std::to_string(at) + "\n";
  note("size", FileSizeRecords(f, size));
  log += std::to_string(size) + "\n";
  // A read at a record leaves the position where it was.
  note("read at", FileReadAt(f, 1, buf, 2, done));
  note("position", FilePosition(f, at));
  log += std::string(buf, 4) + " " + std::to_string(done) + " " + std::to_string(at) + "\n";
  // The stamp by name and by handle is one file's; none for a missing name.
  const FileStamp byName = FileStampOf("odd.bin"), byHandle = FileStampOf(f);
  log += "stamp " + std::to_string(byName == byHandle) + " " + std::to_string(byName.size) + " " +
         std::to_string(FileStampOf("none.bin").size) + "\n";
  // A handle open on a removed file still reads it.
  note("seek", FileSeek(f, 0));
  note("delete", FileDelete("odd.bin"));
  note("read after delete", FileRead(f, buf, 1, done));
  log += std::string(buf, 4) + "\n";
  note("close", FileClose(f));

  note("open missing", FileOpen(f, "none.qdv", FileMode::Read, 1));
  note("open in missing folder", FileOpen(f, "nowhere/none.qdv", FileMode::Read, 1));
  note("open under a file", FileOpen(f, "doc.qdv/x", FileMode::Read, 1));
  note("makedirs", MakeDirectories(base + "/Sub/Deeper"));
  note("makedirs again", MakeDirectories(base + "/Sub/Deeper"));
  note("open a folder", FileOpen(f, "sub", FileMode::Read, 1));
  note("create a folder", FileCreate(f, "SUB", 1));
  note("delete a folder", FileDelete("sub"));
  note("delete missing", FileDelete("none"));

  // Replacement: the new bytes under the old name, nothing left beside it.
  std::string temp;
  note("replace", FileCreateReplacement(f, "DOC.qdv", 1, temp));
  note("write", FileWrite(f, "new", 3));
  note("commit", FileCommitReplacement(f, temp, "doc.qdv"));
  contents("Doc.QDV");
  note("replace", FileCreateReplacement(f, "doc.qdv", 1, temp));
  note("write", FileWrite(f, "dropped", 7));
  FileDiscardReplacement(f, temp);
  contents("Doc.QDV");

  note("work", FileCreateWork(f, "sub/w.tmp", 1));
  note("write", FileWrite(f, "work", 4));
  note("close", FileClose(f));
  note("rename over", FileRename("sub/w.tmp", "SUB/deeper/../x.txt"));
  note("create", FileCreate(f, ".hidden", 1));
  note("close", FileClose(f));
  note("create", FileCreate(f, "b.txt", 1));
  note("write", FileWrite(f, "bee", 3));
  note("close", FileClose(f));
  note("create", FileCreate(f, "a.TXT", 1));
  note("close", FileClose(f));

  list("*.*", attr::AnyFile);
  list("*.*", 0);
  list("*.txt", 0);
  list("SUB\\*.*", attr::Directory);
  list("sub/*.*", 0);
  list("missing/*.*", 0);
  note("cd", ChangeDir("SUB/DEEPER"));
  std::string cwd;
  note("cwd", GetCurrentDir(cwd));
  log += cwd.substr(base.size()) + " " + FullPathName("../x.txt").substr(base.size()) + "\n";
  contents("..\\X.TXT");
  note("cd up", ChangeDir("../.."));
  note("cd to a file", ChangeDir("b.txt"));
  log += std::to_string(FileExists("B.txt")) + std::to_string(IsDirectory("sub")) +
         std::to_string(ExistsAsNonRegular("sub")) + std::to_string(FileExists("sub")) + "\n";
  return log;
}

TEST(MemoryFilesTest, FileCallsGiveTheSameResultsAsOnADisk) {
  std::string disk;
  {
    TempDir dir;
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    disk = Script(buf);
  }
  UseMemoryFiles("/work/here");
  const std::string memory = Script("/work/here");
  const auto files = MemoryFilesUnder("/work");
  UseRealFiles();
  EXPECT_EQ(memory, disk);
  // A script that did nothing would match too: the results are the ones a
  // disk gives.
  EXPECT_NE(disk.find("Doc.QDV(0)[new]"), std::string::npos) << disk;
  EXPECT_NE(disk.find("read after delete=0\n0123"), std::string::npos) << disk;
  EXPECT_NE(disk.find("4567 1 2\nstamp 1 10 -1\n"), std::string::npos) << disk;
  EXPECT_NE(disk.find("*.txt: a.TXT/32/0 b.txt/32/3\n"), std::string::npos) << disk;
  EXPECT_NE(disk.find("..\\X.TXT(0)[work]"), std::string::npos) << disk;
  ForgetNameLookup();
  std::string names;
  for (const auto& [name, bytes] : files) names += name + "=" + bytes + " ";
  EXPECT_EQ(names, "here/.hidden= here/Doc.QDV=new here/Sub/x.txt=work here/a.TXT= here/b.txt=bee ");
}

TEST(MemoryFilesTest, FilesStayInMemoryAndStartEmptyEachTime) {
  TempDir dir;
  UseMemoryFiles("/m");
  DosFile f;
  ASSERT_EQ(FileCreate(f, "kept.txt", 1), 0);
  ASSERT_EQ(FileWrite(f, "x", 1), 0);
  ASSERT_EQ(FileClose(f), 0);
  EXPECT_EQ(MemoryFileBytes("/m/kept.txt"), "x");
  struct stat st;
  EXPECT_NE(stat((dir.path() + "/kept.txt").c_str(), &st), 0);  // nothing on the disk
  UseMemoryFiles("/m");
  EXPECT_FALSE(FileExists("kept.txt"));
  // A handle of the memory files is no real descriptor.
  ASSERT_EQ(FileCreate(f, "h.txt", 1), 0);
  EXPECT_NE(fstat(f.fd, &st), 0);
  ASSERT_EQ(FileClose(f), 0);
  // Growth past the limit fails as a full disk does.
  ASSERT_EQ(FileCreate(f, "big", 1), 0);
  ASSERT_EQ(FileSeek(f, static_cast<int64_t>(kMemoryFileLimit)), 0);
  EXPECT_EQ(FileWrite(f, "x", 1), doserr::WriteFault);
  ASSERT_EQ(FileClose(f), 0);
  UseRealFiles();
  EXPECT_FALSE(UsingMemoryFiles());
  ForgetNameLookup();
}

}  // namespace
