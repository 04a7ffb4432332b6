// What the benchmarks that drive the maker share.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "document/link_record.h"
#include "document/page_state.h"
#include "reading/reading_screen.h"
#include "reading/maker_state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/input.h"
#include "platform/mouse_driver.h"
#include "platform/video.h"
#include "ui/screen.h"
#include "maker/link_screen.h"

// Runs the link screen on input from the state a fresh start has, until the
// input ends it; returns the state it left.
inline MakerState RunLinkScreenFresh(InputBackend& input) {
  SetInputBackend(&input);
  ResetVideo();
  ResetConsole();
  ResetKeyboard();
  ResetMouseDriver();
  ReleaseHeap(0);
  Page() = PageState{};
  TakeScreenSaveBuffer();
  MakerState state;
  RunLinkScreen(state);
  SetInputBackend(nullptr);
  return state;
}

// Numbered lines, one link every 7th line to a place all over the document,
// written in blocks.
inline void MakeNumberedDocument(const std::string& path, int32_t records) {
  std::ofstream out(path, std::ios::binary);
  std::string block;
  for (int32_t n = 1; n <= records; ++n) {
    LineRecord r = BlankRecord();
    const int len = std::snprintf(reinterpret_cast<char*>(r.text + 1), 79,
                                  "line %d of the benchmark document", n);
    r.length = static_cast<uint8_t>(len + 1);
    if (n % 7 == 0) {
      r.Slot(1).SetTarget(1 + (n * 13) % records);
      r.Slot(1).startColumn = 2;
      r.Slot(1).linkLength = 4;
    }
    block.append(reinterpret_cast<const char*>(&r), sizeof r);
    if (block.size() >= (1 << 20)) {
      out.write(block.data(), block.size());
      block.clear();
    }
  }
  out.write(block.data(), block.size());
}

using BenchClock = std::chrono::steady_clock;

inline double Seconds(BenchClock::time_point from) {
  return std::chrono::duration<double>(BenchClock::now() - from).count();
}

inline double TimeCommand(const std::string& command) {
  auto t = BenchClock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return Seconds(t);
}

inline long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

inline double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The time spent in flushes of files to the disk, through the file layer's
// failure switch (which is asked before every file call): install
// WatchFlush with SetFileCallHook.
inline double gFlushSeconds = 0;
inline BenchClock::time_point gFlushStart;
inline bool gInFlush = false;

inline int WatchFlush(FileCall call, int64_t) {
  if (gInFlush) {
    gFlushSeconds += Seconds(gFlushStart);
    gInFlush = false;
  }
  if (call == FileCall::Flush) {
    gFlushStart = BenchClock::now();
    gInFlush = true;
  }
  return 0;
}

// A fresh folder under /tmp for a benchmark's files, made current; empty
// when it cannot be made.
inline std::string EnterBenchFolder() {
  char tmpl[] = "/tmp/quendal-bench-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return {};
  return tmpl;
}
