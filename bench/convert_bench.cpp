// Conversion speed: 200 MB text files converted to link files, against
// `fold -w 79` on the same text (the nearest peer: it also breaks lines at
// 79 columns) and `cp` of the link file (the cost of writing that much).
// Two inputs: CR LF lines of plain ASCII, and LF lines with some UTF-8 (an
// accented letter, a box-drawing line, quotation marks) on every fourth
// line. Each round runs the three in turn on fresh output files, with a
// sync before each run; prints min and median of each and their ratios.
// The conversion makes its link file durable before renaming it into place
// (it flushes it to the disk), which cp and fold do not: the same copy
// followed by a sync of the copy, the same work, is timed too.
// A third input is dense: one byte in eight is not ASCII (accented
// letters, box drawing, typographic quotes and dashes, CJK), LF lines.
// CONVERT_BENCH_ONLY=crlf, utf8 or dense runs that input alone (for a
// profiler). With CONVERT_BENCH_KEEP set to a folder, the link file of each input's
// first conversion is copied there, to compare outputs between builds.
// Also checks that peak memory does not grow with the input. The files
// live in a fresh folder under /tmp and are deleted afterwards.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "maker/convert.h"
#include "platform/files.h"
#include "support/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lines of 20 to 78 characters of words; every fourth line of the UTF-8
// text carries non-ASCII characters.
void MakeText(const std::string& path, int64_t bytes, bool utf8) {
  std::ofstream out(path, std::ios::binary);
  static const char* words[] = {"link", "page", "the", "document", "of", "text", "reader",
                                "maker", "a", "screen", "line", "record", "file", "to"};
  static const char* accented[] = {"caf\xC3\xA9", "na\xC3\xAFve", "\xE2\x94\x80\xE2\x94\x80",
                                   "\xE2\x80\x9Cquoted\xE2\x80\x9D", "gr\xC3\xBC\xC3\x9F"};
  uint32_t seed = 12345;
  std::string chunk;
  int64_t written = 0, lineNo = 0;
  while (written < bytes) {
    std::string line;
    seed = seed * 1103515245 + 12345;
    const size_t want = 20 + (seed >> 16) % 59;
    const bool special = utf8 && ++lineNo % 4 == 0;
    while (line.size() < want) {
      seed = seed * 1103515245 + 12345;
      line += special && (seed >> 20) % 3 == 0 ? accented[(seed >> 16) % 5] : words[(seed >> 16) % 14];
      line += ' ';
    }
    // Cut at a character's start, never inside a UTF-8 sequence.
    size_t cut = want;
    while (cut > 0 && (static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
    chunk += line + (utf8 ? "\n" : "\r\n");
    if (chunk.size() > 1 << 20) {
      out << chunk;
      written += static_cast<int64_t>(chunk.size());
      chunk.clear();
    }
  }
  out << chunk;
}





// Lines of 20 to 78 bytes in which one byte in eight is not ASCII: after
// each word, a non-ASCII piece follows while the text holds fewer than one
// such byte in eight.
void MakeDenseText(const std::string& path, int64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  static const char* words[] = {"link", "page", "the", "document", "of", "text", "reader",
                                "maker", "a", "screen", "line", "record", "file", "to"};
  static const char* pieces[] = {
      "caf\xC3\xA9",                      // accented letters
      "na\xC3\xAFve",                     //
      "\xC3\xB1o",                        //
      "\xE2\x94\x80\xE2\x94\x80",         // box drawing
      "\xE2\x95\x90\xE2\x95\xAC",         //
      "\xE2\x80\x9Cq\xE2\x80\x9D",        // typographic quotes
      "it\xE2\x80\x99s",                 //
      "\xE2\x80\x94",                     // a dash
      "\xE6\x97\xA5\xE6\x9C\xAC",         // CJK
  };
  uint32_t seed = 4242;
  std::string chunk;
  int64_t written = 0, total = 0, high = 0;
  while (written < bytes) {
    std::string line;
    seed = seed * 1103515245 + 12345;
    const size_t want = 20 + (seed >> 16) % 59;
    while (line.size() < want) {
      seed = seed * 1103515245 + 12345;
      const bool piece = (high + 1) * 8 <= total + static_cast<int64_t>(line.size());
      const char* w = piece ? pieces[(seed >> 16) % 9] : words[(seed >> 16) % 14];
      for (const char* c = w; *c; ++c) high += (static_cast<uint8_t>(*c) >= 0x80);
      line += w;
      line += ' ';
    }
    total += static_cast<int64_t>(line.size()) + 1;
    chunk += line + "\n";
    if (chunk.size() > 1 << 20) {
      out << chunk;
      written += static_cast<int64_t>(chunk.size());
      chunk.clear();
    }
  }
  out << chunk;
  std::printf("dense text: %.4f of its bytes are not ASCII\n", static_cast<double>(high) / static_cast<double>(total));
}

// Answers the message that tells how many characters became '?' (the
// dense text has CJK characters): an Enter waits for each conversion.
HeadlessInput gInput;

double Convert(const std::string& name) {
  std::string out;
  bool done = false;
  gInput.Key(13);
  auto t = Clock::now();
  CheckTextFile(name, out, done);
  const double seconds = Seconds(t);
  if (!done) std::fprintf(stderr, "conversion of %s failed\n", name.c_str());
  return seconds;
}


void Sync() { ::sync(); }

// Processor time (user + system, all threads) of this process or of its
// finished children, in seconds: on a machine shared with other work it
// wanders far less than the time on the clock.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Run(const char* what, const std::string& input, int rounds) {
  const std::string linkFile = LinkFileNameFor(input);
  std::vector<double> convert, fold, cp, cpDurable, convertCpu, foldCpu;
  // Warm the page cache for every contender alike.
  TimeCommand("cat " + input + " > /dev/null");
  for (int i = 0; i < rounds; ++i) {
    std::filesystem::remove(linkFile);
    Sync();
    double cpu = CpuSeconds(RUSAGE_SELF);
    convert.push_back(Convert(input));
    convertCpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
    std::filesystem::remove("folded.txt");
    Sync();
    cpu = CpuSeconds(RUSAGE_CHILDREN);
    fold.push_back(TimeCommand("fold -w 79 " + input + " > folded.txt"));
    foldCpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - cpu);
    std::filesystem::remove("copy.qdv");
    Sync();
    cp.push_back(TimeCommand("cp " + linkFile + " copy.qdv"));
    std::filesystem::remove("copy.qdv");
    Sync();
    cpDurable.push_back(TimeCommand("cp " + linkFile + " copy.qdv && sync copy.qdv"));
  }
  if (const char* keep = std::getenv("CONVERT_BENCH_KEEP")) {
    std::filesystem::remove(linkFile);
    Convert(input);
    std::filesystem::copy_file(linkFile, std::string(keep) + "/" + linkFile,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::printf("%s: input %lld MB, link file %lld MB, %d rounds\n", what,
              static_cast<long long>(std::filesystem::file_size(input) >> 20),
              static_cast<long long>(std::filesystem::file_size(linkFile) >> 20), rounds);
  std::printf("  convert            min %.3f s  median %.3f s\n", Min(convert), Median(convert));
  std::printf("  fold -w 79         min %.3f s  median %.3f s\n", Min(fold), Median(fold));
  std::printf("  cp of link file    min %.3f s  median %.3f s\n", Min(cp), Median(cp));
  std::printf("  cp, then sync      min %.3f s  median %.3f s\n", Min(cpDurable), Median(cpDurable));
  std::printf("  convert / fold     min %.2f  median %.2f\n", Min(convert) / Min(fold),
              Median(convert) / Median(fold));
  std::printf("  processor time: convert min %.3f s median %.3f s, fold min %.3f s median %.3f s,"
              " ratio min %.2f median %.2f\n",
              Min(convertCpu), Median(convertCpu), Min(foldCpu), Median(foldCpu),
              Min(convertCpu) / Min(foldCpu), Median(convertCpu) / Median(foldCpu));
  std::printf("  convert / cp       min %.2f  median %.2f\n", Min(convert) / Min(cp),
              Median(convert) / Median(cp));
  std::printf("  convert / cp+sync  min %.2f  median %.2f\n", Min(convert) / Min(cpDurable),
              Median(convert) / Median(cpDurable));
  std::filesystem::remove(linkFile);
  std::filesystem::remove("folded.txt");
  std::filesystem::remove("copy.qdv");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  SetInputBackend(&gInput);
  const std::string dir = EnterBenchFolder();
  if (dir.empty()) return 1;

  // All inputs are made first, so that the peak memory after the small
  // conversion and after the large ones differ only by the conversions.
  const int64_t size = 200LL << 20;
  const std::string only = std::getenv("CONVERT_BENCH_ONLY") ? std::getenv("CONVERT_BENCH_ONLY") : "";
  auto wanted = [&](const char* name) { return only.empty() || only == name; };
  MakeText("small.txt", 4 << 20, true);
  if (wanted("crlf")) MakeText("crlf.txt", size, false);
  if (wanted("utf8")) MakeText("utf8.txt", size, true);
  if (wanted("dense")) MakeDenseText("dense.txt", size);
  Convert("small.txt");
  std::filesystem::remove("small.qdv");
  const long smallPeak = PeakKb();

  if (wanted("crlf")) Run("CR LF, ASCII", "crlf.txt", rounds);
  std::filesystem::remove("crlf.txt");
  if (wanted("utf8")) Run("LF, some UTF-8", "utf8.txt", rounds);
  std::filesystem::remove("utf8.txt");
  if (wanted("dense")) Run("LF, one byte in eight not ASCII", "dense.txt", rounds);
  std::filesystem::remove("dense.txt");
  const long bigPeak = PeakKb();
  // A hundred times the input: memory that grew with it would show in megabytes.
  std::printf("peak memory: %ld KB after converting 4 MB, %ld KB after converting 3 x 200 MB (%s)\n",
              smallPeak, bigPeak, bigPeak - smallPeak < 256 ? "does not grow" : "GROWS");

  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(dir);
  return 0;
}
