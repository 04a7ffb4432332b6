// Rebuild speed: the editor's write-back after one inserted line in a
// document of 1,000,000 records (100 MB), which copies every record of the
// file into a new one, against `cp` of the same file. The window lies in
// the middle of the document, so that both the head and the tail are
// copied. Each round takes a fresh copy of the document, syncs, rebuilds;
// then removes the copy target, syncs, runs cp; then syncs and runs cp
// again over the copy it made, which, as the rebuild does with the old
// document, has to drop a file of that size. Prints min and median of each
// and the ratios. The rebuild makes the new file durable before it
// renames it into place (it flushes it to the disk), which cp does not:
// the time of that flush is shown apart, the ratio is given both with and
// without it, and against cp followed by a sync of the copy, the peer that
// does the same work. The files live in a fresh folder under /tmp and are
// deleted afterwards.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reading/document_errors.h"
#include "bench/bench_common.h"
#include "document/link_record.h"
#include "document/page_cache.h"
#include "document/page_state.h"
#include "document/write_back.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/video.h"
#include "maker/save_window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kRecords = 1000000;





struct Times {
  double total = 0, flush = 0;
};

// Loads the window around the middle of the document, inserts one line at
// its start as the editor does, and writes it back.
Times Rebuild(const std::string& name) {
  ReleaseHeap(0);
  Page() = PageState{};
  PageState& page = Page();
  page.PageCache = static_cast<LineRecord*>(HeapTake(40000));
  page.ScreenPage = static_cast<LineRecord*>(HeapTake(2200));
  page.linesOnPage = 22;
  ShowDocumentError(CountRecords(name));
  DocumentWindow window{name, CacheInvalid, kRecords / 2, 0};
  PageFlags flags;
  LoadWindowOrEnd(window, flags);
  page.editorOn = true;
  std::memmove(static_cast<void*>(page.PageCache + 1), page.PageCache,
               sizeof(LineRecord) * window.cacheCount);
  page.PageCache[0] = BlankRecord();
  window.cacheCount += 1;
  page.cacheDirty = true;

  gFlushSeconds = 0;
  const auto t = Clock::now();
  const bool ok = WriteBackCache(window);
  const Times r{Seconds(t), gFlushSeconds};
  if (!ok || page.recordCount != kRecords + 1)
    std::fprintf(stderr, "the rebuild of %s failed\n", name.c_str());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string dir = EnterBenchFolder();
  if (dir.empty()) return 1;
  SetFileCallHook(WatchFlush);

  MakeNumberedDocument("master.qdv", kRecords);
  std::vector<double> rebuild, noFlush, cp, cpOver, cpDurable;
  for (int i = 0; i < rounds; ++i) {
    std::filesystem::copy_file("master.qdv", "doc.qdv",
                               std::filesystem::copy_options::overwrite_existing);
    ::sync();
    const Times t = Rebuild("doc.qdv");
    rebuild.push_back(t.total);
    noFlush.push_back(t.total - t.flush);
    std::filesystem::remove("copy.qdv");
    ::sync();
    cp.push_back(TimeCommand("cp doc.qdv copy.qdv"));
    ::sync();
    cpOver.push_back(TimeCommand("cp doc.qdv copy.qdv"));
    // The like-for-like peer: a copy made durable as the rebuild makes its
    // new file (sync with a file name flushes that file).
    std::filesystem::remove("durable.qdv");
    ::sync();
    cpDurable.push_back(TimeCommand("cp doc.qdv durable.qdv && sync durable.qdv"));
  }
  std::printf("rebuild after one inserted line: %d records, %lld MB, %d rounds\n", kRecords,
              static_cast<long long>(std::filesystem::file_size("doc.qdv") >> 20), rounds);
  std::printf("  rebuild            min %.3f s  median %.3f s\n", Min(rebuild), Median(rebuild));
  std::printf("  rebuild, no flush  min %.3f s  median %.3f s\n", Min(noFlush), Median(noFlush));
  std::printf("  cp                 min %.3f s  median %.3f s\n", Min(cp), Median(cp));
  std::printf("  cp over a copy     min %.3f s  median %.3f s\n", Min(cpOver), Median(cpOver));
  std::printf("  cp, then sync      min %.3f s  median %.3f s\n", Min(cpDurable), Median(cpDurable));
  std::printf("  rebuild / cp       min %.2f  median %.2f   (without the flush: %.2f, %.2f)\n",
              Min(rebuild) / Min(cp), Median(rebuild) / Median(cp), Min(noFlush) / Min(cp),
              Median(noFlush) / Median(cp));
  std::printf("  rebuild / cp over  min %.2f  median %.2f   (without the flush: %.2f, %.2f)\n",
              Min(rebuild) / Min(cpOver), Median(rebuild) / Median(cpOver),
              Min(noFlush) / Min(cpOver), Median(noFlush) / Median(cpOver));
  std::printf("  rebuild / cp+sync  min %.2f  median %.2f\n", Min(rebuild) / Min(cpDurable),
              Median(rebuild) / Median(cpDurable));

  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(dir);
  return 0;
}
