// Paging and one-line scrolling on the link screen through a document of
// 1,000,000 records, driven through the headless backend: records read
// from disk per record shown, time per key, and peak memory, which must
// not grow with the document (the same run on a 50,000-record document
// first gives the baseline). Forward page by page and line by line from
// the start, back page by page from the end, and PgUp and PgDn taking
// turns where the page crosses the start of a 300-record window. The link
// files live in a fresh folder under /tmp and are deleted afterwards.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_common.h"
#include "document/link_record.h"
#include "document/page_cache.h"
#include "document/page_state.h"
#include "reading/reading_screen.h"
#include "platform/exit_chain.h"
#include "platform/console.h"
#include "platform/input.h"
#include "platform/mouse_driver.h"
#include "platform/video.h"
#include "platform/heap.h"
#include "platform/scan_codes.h"
#include "ui/screen.h"
#include "maker/link_screen.h"

namespace {

using Clock = std::chrono::steady_clock;



struct Result {
  int64_t keys = 0;
  int64_t recordsShown = 0;
  int64_t recordsRead = 0;
  double seconds = 0;
};

// Keys made as the link screen asks for them, so that a run of a million
// keys holds no script in memory: the file menu's Link File command with
// the name, the keys that bring the page to where the measure starts, the
// measured keys (taking turns through a cycle), then F8.
class BenchInput : public InputBackend {
 public:
  BenchInput(std::string menuKeys, std::vector<uint8_t> lead, std::vector<uint8_t> cycle, int keys)
      : menuKeys_(std::move(menuKeys)), lead_(std::move(lead)), cycle_(std::move(cycle)),
        keys_(keys) {}

  void Present() override {}
  void Sleep(int) override {}
  void FlushInput() override {}
  bool MouseReporting() override { return false; }
  void Wait(int) override {
    if (menuAt_ < menuKeys_.size()) {
      PushKey(static_cast<uint8_t>(menuKeys_[menuAt_++]));
    } else if (leadAt_ < lead_.size()) {
      PushExtendedKey(lead_[leadAt_++]);
    } else if (pressed_ < keys_) {
      if (pressed_ == 0) {
        readBefore_ = CacheStats().recordsRead;
        start_ = Clock::now();
      }
      PushExtendedKey(cycle_[static_cast<size_t>(pressed_++) % cycle_.size()]);
    } else if (!finished_) {
      finished_ = true;
      seconds = std::chrono::duration<double>(Clock::now() - start_).count();
      recordsRead = CacheStats().recordsRead - readBefore_;
      PushExtendedKey(scan::F8);
    } else {
      throw std::runtime_error("the link screen asked for a key after F8");
    }
  }

  double seconds = 0;
  int64_t recordsRead = 0;

 private:
  std::string menuKeys_;
  size_t menuAt_ = 0;
  std::vector<uint8_t> lead_, cycle_;
  size_t leadAt_ = 0;
  int keys_, pressed_ = 0;
  bool finished_ = false;
  int64_t readBefore_ = 0;
  Clock::time_point start_;
};

// Opens the document, presses the lead keys, then the cycle's keys `keys`
// times in turn, and leaves with F8. Each key brings `shownPerKey` new
// records onto the page.
Result Drive(const std::string& name, std::vector<uint8_t> lead, std::vector<uint8_t> cycle,
             int keys, int shownPerKey) {
  BenchInput input("2" + name + "\r", std::move(lead), std::move(cycle), keys);
  RunLinkScreenFresh(input);
  Result r;
  r.keys = keys;
  r.recordsShown = int64_t(keys) * shownPerKey;
  r.seconds = input.seconds;
  r.recordsRead = input.recordsRead;
  return r;
}

void Report(const char* what, int32_t records, const Result& r) {
  std::printf("%-10s %8d records: %7lld keys, %8lld records read, %6.3f per record shown, "
              "%7.2f us/key, peak %ld kB\n",
              what, records, static_cast<long long>(r.keys), static_cast<long long>(r.recordsRead),
              double(r.recordsRead) / double(r.recordsShown),
              1e6 * r.seconds / double(r.keys), PeakKb());
}

void ThrowOnHalt(int code) { throw HaltCalled{code}; }

}  // namespace

int main() {
  SetHaltHandler(ThrowOnHalt);
  char tmpl[] = "/tmp/quendal-paging-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string small = dir + "/small.qdv", large = dir + "/large.qdv";
  constexpr int32_t kSmall = 50000, kLarge = 1000000;
  MakeNumberedDocument(small, kSmall);
  MakeNumberedDocument(large, kLarge);
  int status = 0;
  try {
    const long base = PeakKb();
    using Keys = std::vector<uint8_t>;
    // Through the whole document: page by page from the start to the last
    // page and back; line by line from the first page until the last
    // record is on row 24, and back from the last page to the first; then
    // PgUp and PgDn in turn from the page at 309, whose window starts at
    // 301, so that PgUp needs the window before.
    auto run = [&](const std::string& name, int32_t records) {
      const int pages = (records - 1) / 22;
      Report("PgDn", records, Drive(name, {}, {scan::PgDn}, pages, 22));
      Report("PgUp", records, Drive(name, {scan::CtrlPgDn}, {scan::PgUp}, pages, 22));
      Report("Down", records, Drive(name, Keys(21, scan::Down), {scan::Down}, records - 22, 1));
      Report("Up", records, Drive(name, {scan::CtrlPgDn}, {scan::Up}, records - 22, 1));
      Report("PgUp/PgDn", records,
             Drive(name, Keys(14, scan::PgDn), {scan::PgUp, scan::PgDn}, 20000, 22));
    };
    run(small, kSmall);
    const long afterSmall = PeakKb();
    run(large, kLarge);
    const long afterLarge = PeakKb();
    std::printf("peak memory: %ld kB before, %ld kB after %d records, %ld kB after %d records "
                "(growth with the document: %ld kB)\n",
                base, afterSmall, kSmall, afterLarge, kLarge, afterLarge - afterSmall);
  } catch (const HaltCalled& h) {
    std::printf("the link screen ended the program (code %d)\n", h.code);
    status = 1;
  }
  std::filesystem::remove_all(dir);
  return status;
}
