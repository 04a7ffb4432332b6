#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "reading/reading_screen.h"
#include "platform/exit_chain.h"
#include "platform/memory_files.h"
#include "platform/video.h"
#include "support/program_reset.h"
#include "maker/link_screen.h"

void ResetForFuzz(HeadlessInput& input) { ResetProgramState(input); }

namespace {
// Files in memory unless QUENDAL_FUZZ_DISK is set (to see an input run on
// a real folder): the same file layer runs over either, and memory takes
// the cost of opening, writing and flushing out of every run.
bool OnDisk() {
  static const bool disk = std::getenv("QUENDAL_FUZZ_DISK") != nullptr;
  return disk;
}
}  // namespace

const std::string& FuzzFolderPath() {
  static const std::string folder = [] {
    if (!OnDisk()) return std::string("/fuzz");
    // In memory where the machine has it: every input writes and flushes
    // files, and a disk would make that the whole cost of a run.
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/quendal-fuzz-XXXXXX"
                                                       : "/tmp/quendal-fuzz-XXXXXX";
    std::string f = mkdtemp(tmpl.data());
    if (chdir(f.c_str()) != 0) __builtin_abort();
    // Gone when the run ends, so that runs do not pile up in memory; a
    // crash leaves it for a look at what the input had written.
    static char made[4096];
    f.copy(made, sizeof made - 1);
    std::atexit([] {
      std::error_code ec;
      if (chdir("/") == 0) std::filesystem::remove_all(made, ec);
    });
    return f;
  }();
  return folder;
}

const std::string& FuzzFolder() {
  const std::string& folder = FuzzFolderPath();
  if (!OnDisk()) {
    UseMemoryFiles(folder);
    return folder;
  }
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(folder, ec))
    std::filesystem::remove_all(e.path(), ec);
  if (chdir(folder.c_str()) != 0) __builtin_abort();
  return folder;
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  if (!OnDisk()) {
    MemoryPutFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
    return;
  }
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
}

std::string ReadFile(const std::string& name) {
  if (!OnDisk()) return MemoryFileBytes(name);
  std::ifstream in(name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

size_t WriteLinkFileInput(const uint8_t* data, size_t size, size_t maxKeys, std::string& file) {
  const size_t keyCount = size > 0 ? data[0] % (maxKeys + 1) : 0;
  const size_t used = size > keyCount + 1 ? keyCount + 1 : size;
  file.assign(reinterpret_cast<const char*>(data + used), size - used);
  for (size_t off = 0; off < file.size(); off += 100) file[off] = 1;
  WriteFile("doc.qdv", reinterpret_cast<const uint8_t*>(file.data()), file.size());
  return used;
}

MakerState RunLinkScreenOnInput() {
  MakerState state;
  try {
    RunLinkScreen(state);
  } catch (const ScriptExhausted&) {
  } catch (const HaltCalled&) {
  }
  return state;
}

std::string FuzzOutcome() {
  std::string out(reinterpret_cast<const char*>(Video().bytes), sizeof Video().bytes);
  if (!OnDisk()) {
    for (const auto& [name, bytes] : MemoryFilesUnder(FuzzFolderPath())) out += "\n" + name + "\n" + bytes;
    return out;
  }
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(FuzzFolderPath(), ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) out += "\n" + n + "\n" + ReadFile(FuzzFolderPath() + "/" + n);
  return out;
}
