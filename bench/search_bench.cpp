// Search through a document of 1,000,000 records that does not hold the
// text, so that F runs to the end, against grep -i -F over the same lines
// as a text file. The two alternate for several rounds, each on freshly
// written files with a sync between; min and median of each are printed
// with their ratio (the goal is at most 2 x grep). Files live in a fresh
// folder under /tmp and are deleted afterwards.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "document/link_record.h"
#include "document/page_state.h"
#include "reading/reading_screen.h"
#include "reading/search.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/heap.h"
#include "platform/input.h"
#include "platform/mouse_driver.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "ui/screen.h"
#include "maker/link_screen.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kRecords = 1000000;
constexpr int kRounds = 7;
const char* const kNeedle = "quendal zebra";

const char* const kWords[] = {"the", "link", "Page", "document", "TEXT", "maker", "reader",
                              "screen", "of", "a", "record", "Line", "printer", "search",
                              "window", "and", "file", "quick", "brown", "fox"};

// The same lines into a link file (with the lead cell) and a text file.
void MakeFiles(const std::string& qdv, const std::string& txt) {
  std::ofstream links(qdv, std::ios::binary), text(txt, std::ios::binary);
  std::string lb, tb;
  uint32_t seed = 12345;
  for (int32_t n = 1; n <= kRecords; ++n) {
    std::string line;
    while (true) {
      seed = seed * 1103515245u + 12345u;
      const char* w = kWords[(seed >> 16) % 20];
      if (line.size() + std::strlen(w) + 1 > 72) break;
      if (!line.empty()) line += ' ';
      line += w;
    }
    line += " " + std::to_string(n % 1000);
    LineRecord r = BlankRecord();
    r.length = static_cast<uint8_t>(line.size() + 1);
    std::memcpy(r.text + 1, line.data(), line.size());
    lb.append(reinterpret_cast<const char*>(&r), sizeof r);
    tb += line;
    tb += '\n';
    if (lb.size() >= (1 << 20)) {
      links.write(lb.data(), lb.size());
      text.write(tb.data(), tb.size());
      lb.clear();
      tb.clear();
    }
  }
  links.write(lb.data(), lb.size());
  text.write(tb.data(), tb.size());
}

// Opens the document through the file menu, presses F, types the text and
// Enter; the time runs from that Enter until the search asks for the next
// key (its "Text not found" box), which is confirmed before F8.
class BenchInput : public InputBackend {
 public:
  explicit BenchInput(const std::string& name) {
    keys_ = "2" + name + "\rf" + kNeedle + "\r";
    startAt_ = keys_.size();
    keys_ += "\r";
  }
  void Present() override {}
  void Sleep(int) override {}
  void FlushInput() override {}
  bool MouseReporting() override { return false; }
  void Wait(int) override {
    if (at_ == startAt_) seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    if (at_ < keys_.size()) {
      if (at_ + 1 == startAt_) start_ = Clock::now();
      PushKey(static_cast<uint8_t>(keys_[at_++]));
    } else if (!done_) {
      done_ = true;
      PushExtendedKey(scan::F8);
    } else {
      throw std::runtime_error("the link screen asked for a key after F8");
    }
  }
  double seconds = -1;

 private:
  std::string keys_;
  size_t at_ = 0, startAt_ = 0;
  bool done_ = false;
  Clock::time_point start_;
};

double Ours(const std::string& name) {
  BenchInput input(name);
  LastSearchText().clear();
  const MakerState state = RunLinkScreenFresh(input);
  if (state.topRecord != 1 || LastSearchText() != kNeedle)
    throw std::runtime_error("the search did not run to the end without a hit");
  return input.seconds;
}

double Grep(const std::string& txt) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    execlp("grep", "grep", "-i", "-F", kNeedle, txt.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  // grep exits 1 when no line matches, as it must here.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) throw std::runtime_error("grep did not run");
  return s;
}


void ThrowOnHalt(int code) { throw HaltCalled{code}; }

}  // namespace

int main() {
  SetHaltHandler(ThrowOnHalt);
  // A folder name in lower case: the file menu lowers the name typed, and
  // a name that matches only without regard to case is looked up in its
  // folder at every open, which is not what is measured here.
  const std::string dir = "/tmp/quendal-search-" + std::to_string(getpid());
  std::filesystem::create_directory(dir);
  const std::string qdv = dir + "/doc.qdv", txt = dir + "/doc.txt";
  std::vector<double> ours, grep;
  int status = 0;
  try {
    for (int round = 0; round < kRounds; ++round) {
      MakeFiles(qdv, txt);
      sync();
      if (round % 2 == 0) {
        ours.push_back(Ours(qdv));
        sync();
        grep.push_back(Grep(txt));
      } else {
        grep.push_back(Grep(txt));
        sync();
        ours.push_back(Ours(qdv));
      }
    }
    const double oMin = *std::min_element(ours.begin(), ours.end());
    const double gMin = *std::min_element(grep.begin(), grep.end());
    std::printf("search to the end of %d records, \"%s\", %d rounds\n", kRecords, kNeedle, kRounds);
    std::printf("quendal F:    min %7.1f ms  median %7.1f ms\n", 1e3 * oMin, 1e3 * Median(ours));
    std::printf("grep -i -F:   min %7.1f ms  median %7.1f ms\n", 1e3 * gMin, 1e3 * Median(grep));
    std::printf("ratio:        min %5.2f x     median %5.2f x  (goal: at most 2 x)\n", oMin / gMin,
                Median(ours) / Median(grep));
  } catch (const std::exception& e) {
    std::printf("benchmark failed: %s\n", e.what());
    status = 1;
  } catch (const HaltCalled& h) {
    std::printf("the link screen ended the program (code %d)\n", h.code);
    status = 1;
  }
  std::filesystem::remove_all(dir);
  return status;
}
