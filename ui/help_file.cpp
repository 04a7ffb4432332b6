// The help file's search path and the user's own copy of an installed one.
#include "ui/help_file.h"

#include "platform/places.h"

namespace {
struct Folder {
  std::string dir;  // "" for the current folder
  bool installed;
};

std::vector<Folder> SearchFolders() {
  std::vector<Folder> folders = {{"", false}};
  if (std::string d = UserConfigDirectory(); !d.empty()) folders.push_back({d, false});
  if (std::string d = ProgramDirectory(); !d.empty()) folders.push_back({d, true});
  if (std::string d = InstalledDataDirectory(); !d.empty()) folders.push_back({d, true});
  return folders;
}

// Copies the whole file through a work file in the target folder and one
// rename, so that a failure leaves no half copy under the real name.
int CopyWhole(const std::string& from, const std::string& dir) {
  DosFile in;
  if (int e = FileOpen(in, from, FileMode::Read, 1)) return e;
  const std::string work = dir + "dorvask.tmp";
  DosFile out;
  int e = FileCreateWork(out, work, 1);
  if (e == 0) {
    uint8_t buffer[kHelpRecordSize];
    int64_t got = 0;
    while (e == 0 && (e = FileRead(in, buffer, sizeof buffer, got)) == 0 && got > 0)
      e = FileWrite(out, buffer, got);
    if (e == 0) e = FileFlush(out);
    if (int c = FileClose(out); e == 0) e = c;
    if (e == 0) e = FileRename(work, dir + kHelpFileName);
    if (e != 0) (void)FileDelete(work);  // the copy's failure is the one told
  }
  (void)FileClose(in);  // only read
  return e;
}
}  // namespace

HelpFileLocation FindHelpFile() {
  for (const Folder& f : SearchFolders()) {
    const std::string path = f.dir + kHelpFileName;
    if (FileExists(path)) return {path, f.installed};
  }
  return {kHelpFileName, false};
}

std::string HelpFilePath() { return FindHelpFile().path; }

int OpenHelpFile(DosFile& f) {
  const HelpFileLocation at = FindHelpFile();
  return FileOpen(f, at.path, at.installed ? FileMode::Read : FileMode::ReadWrite, kHelpRecordSize);
}

int OpenHelpFileForUpdate(DosFile& f) {
  HelpFileLocation at = FindHelpFile();
  if (at.installed) {
    const std::string dir = UserConfigDirectory();
    if (dir.empty()) return doserr::PathNotFound;
    if (int e = MakeDirectories(dir)) return e;
    if (int e = CopyWhole(at.path, dir)) return e;
    at = {dir + kHelpFileName, false};
  }
  return FileOpen(f, at.path, FileMode::ReadWrite, kHelpRecordSize);
}

std::vector<std::string> HelpFileFolders() {
  std::vector<std::string> dirs;
  for (const Folder& f : SearchFolders()) dirs.push_back(f.dir.empty() ? "the current folder" : f.dir);
  return dirs;
}
