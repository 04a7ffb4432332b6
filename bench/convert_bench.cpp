// Conversion speed: a 200 MB CR LF text file converted to a link file,
// against `fold -w 79` on the same text (the nearest peer: it also breaks
// lines at 79 columns) and against `cp` of the link file (the I/O bound).
// Also checks that peak memory does not grow with the input. The files live
// in a fresh folder under /tmp and are deleted afterwards.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "maker/convert.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lines of 20 to 78 characters of words, each ended by CR LF.
void MakeText(const std::string& path, int64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  static const char* words[] = {"link", "page", "the", "document", "of", "text", "reader",
                                "maker", "a", "screen", "line", "record", "file", "to"};
  uint32_t seed = 12345;
  std::string chunk;
  int64_t written = 0;
  while (written < bytes) {
    std::string line;
    seed = seed * 1103515245 + 12345;
    const size_t want = 20 + (seed >> 16) % 59;
    while (line.size() < want) {
      seed = seed * 1103515245 + 12345;
      line += words[(seed >> 16) % 14];
      line += ' ';
    }
    line.resize(want);
    chunk += line + "\r\n";
    if (chunk.size() > 1 << 20) {
      out << chunk;
      written += static_cast<int64_t>(chunk.size());
      chunk.clear();
    }
  }
  out << chunk;
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

double TimeCommand(const std::string& command) {
  auto t = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return Seconds(t);
}

long PeakKb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double Convert(const std::string& name) {
  std::string out;
  bool done = false;
  auto t = Clock::now();
  CheckTextFile(name, out, done);
  const double s = Seconds(t);
  if (!done) std::fprintf(stderr, "conversion of %s failed\n", name.c_str());
  return s;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/quendal-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  if (chdir(dir.c_str()) != 0) return 1;

  MakeText("small.txt", 4 << 20);
  Convert("small.txt");
  const long smallPeak = PeakKb();

  const int64_t size = 200LL << 20;
  MakeText("big.txt", size);
  // Warm the page cache for every contender alike.
  TimeCommand("cat big.txt > /dev/null");
  const long beforePeak = PeakKb();
  const double convert = Convert("big.txt");
  const long bigPeak = PeakKb();
  const double fold = TimeCommand("fold -w 79 big.txt > folded.txt");
  const double cp = TimeCommand("cp big.qdv copy.qdv");

  std::printf("input %lld MB, link file %lld MB\n", static_cast<long long>(size >> 20),
              static_cast<long long>(std::filesystem::file_size("big.qdv") >> 20));
  std::printf("convert %.3f s   fold -w 79 %.3f s   cp of the link file %.3f s\n", convert, fold,
              cp);
  std::printf("convert / fold = %.2f (below 1 is faster than fold)\n", convert / fold);
  std::printf("convert / cp   = %.2f\n", convert / cp);
  std::printf("peak memory: %ld KB after converting 4 MB, %ld KB before and %ld KB after converting 200 MB (%s)\n",
              smallPeak, beforePeak, bigPeak, bigPeak == beforePeak ? "does not grow" : "GROWS");

  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(dir);
  return 0;
}
