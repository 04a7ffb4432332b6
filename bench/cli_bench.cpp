// Speed of the subcommands against `iconv -f CP437 -t UTF-8` on the same
// text: a document of 1,000,000 records (lines of 20 to 78 characters, code
// page 437 letters and box drawing on every fourth line, a link on every 7th
// line, a program button on every 50th) and the same text as a CP437 file
// with LF line ends. Each round runs iconv, export --text, export --html
// and check, in an order that alternates from round to round, every output
// a fresh file (standard output redirected to it, as iconv's is), with a
// sync before each run. Prints min and median of each and their ratios to
// iconv, and the peak memory of each on documents of 100,000 and 1,000,000
// records (flat: it must not grow with the document).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

#include "document/link_record.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double seconds = 0;
  long peakKb = 0;
};

// Runs argv with standard output into out (or /dev/null), waits, and tells
// the time and the child's peak memory.
Timing RunTimed(const std::vector<std::string>& args, const std::string& out) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = out.empty() ? open("/dev/null", O_WRONLY)
                               : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  Timing t;
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  t.peakKb = u.ru_maxrss;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && args[1] != "check"))
    std::fprintf(stderr, "failed (%d): %s\n", status, args[1].c_str());
  return t;
}

// The document and its text: records written directly as conversion
// writes them (lead cell, up to 79 characters), with links planted.
void MakeDocument(const std::string& qdv, const std::string& text, int32_t records) {
  static const char* words[] = {"link", "page", "the", "document", "of", "text", "reader",
                                "maker", "a", "screen", "line", "record", "file", "to"};
  static const char* cp437[] = {"caf\x82", "na\x8Bve", "\xC4\xC4\xC4", "\xAEquoted\xAF", "gr\x81\xE1"};
  std::ofstream q(qdv, std::ios::binary), t(text, std::ios::binary);
  std::string qb, tb;
  uint32_t seed = 12345;
  LineRecord r = BlankRecord();
  for (int32_t n = 1; n <= records; ++n) {
    std::string line;
    seed = seed * 1103515245 + 12345;
    const size_t want = 20 + (seed >> 16) % 59;
    while (line.size() < want) {
      seed = seed * 1103515245 + 12345;
      line += n % 4 == 0 && (seed >> 20) % 3 == 0 ? cp437[(seed >> 16) % 5] : words[(seed >> 16) % 14];
      line += ' ';
    }
    line.resize(std::min<size_t>(want, 79));
    r.length = static_cast<uint8_t>(line.size() + 1);
    std::memcpy(r.text + 1, line.data(), line.size());
    for (int s = 1; s <= 3; ++s) r.Slot(s).SetTarget(0);
    if (n % 7 == 0) {
      r.Slot(1).SetTarget(1 + (n * 13) % records);
      r.Slot(1).startColumn = 2;
      r.Slot(1).linkLength = 6;
    }
    if (n % 50 == 0) {
      r.Slot(2).SetTarget(kProgramTarget);
      r.Slot(2).startColumn = 10;
      r.Slot(2).linkLength = 8;
    }
    qb.append(reinterpret_cast<const char*>(&r), sizeof r);
    tb += line;
    tb += '\n';
    if (qb.size() >= (1 << 20)) {
      q << qb;
      t << tb;
      qb.clear();
      tb.clear();
    }
  }
  q << qb;
  t << tb;
}

double Min(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  char pattern[] = "/tmp/quendal-cli-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string qdv = dir + "/doc.qdv", text = dir + "/doc.txt";
  MakeDocument(qdv, text, 1000000);

  struct Tool {
    const char* name;
    std::vector<std::string> args;
    bool output;
    std::vector<double> times;
    long peakKb = 0;
  };
  std::vector<Tool> tools = {
      {"iconv -f CP437 -t UTF-8", {"iconv", "-f", "CP437", "-t", "UTF-8", text}, true, {}},
      {"quendal export --text", {QUENDAL_BIN, "export", "--text", qdv}, true, {}},
      {"quendal export --html", {QUENDAL_BIN, "export", "--html", qdv}, true, {}},
      {"quendal check", {QUENDAL_BIN, "check", qdv}, false, {}},
  };
  // One run of each first, not timed: the files into the page cache.
  for (Tool& t : tools) RunTimed(t.args, t.output ? dir + "/warm" : "");
  int fresh = 0;
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < tools.size(); ++k) {
      Tool& t = tools[round % 2 ? tools.size() - 1 - k : k];
      const std::string out = t.output ? dir + "/out" + std::to_string(++fresh) : "";
      sync();
      const Timing tm = RunTimed(t.args, out);
      t.times.push_back(tm.seconds);
      t.peakKb = std::max(t.peakKb, tm.peakKb);
      if (!out.empty()) std::filesystem::remove(out);
    }
  }
  std::printf("1,000,000 records (%.1f MB link file, %.1f MB CP437 text), %d rounds\n",
              std::filesystem::file_size(qdv) / 1e6, std::filesystem::file_size(text) / 1e6, rounds);
  std::printf("%-26s %9s %9s %9s %9s %9s\n", "", "min s", "median s", "min x", "median x", "peak KB");
  const Tool& base = tools[0];
  for (const Tool& t : tools)
    std::printf("%-26s %9.3f %9.3f %9.2f %9.2f %9ld\n", t.name, Min(t.times), Median(t.times),
                Min(t.times) / Min(base.times), Median(t.times) / Median(base.times), t.peakKb);

  // Peak memory against the document's size.
  const std::string small = dir + "/small.qdv", smallText = dir + "/small.txt";
  MakeDocument(small, smallText, 100000);
  std::printf("peak KB, 100,000 vs 1,000,000 records:");
  for (size_t k = 1; k < tools.size(); ++k) {
    std::vector<std::string> args = tools[k].args;
    args.back() = small;
    const long smallKb = RunTimed(args, tools[k].output ? dir + "/small-out" : "").peakKb;
    std::printf("  %s: %ld vs %ld;", tools[k].name, smallKb, tools[k].peakKb);
  }
  std::printf("\n");
  std::filesystem::remove_all(dir);
  return 0;
}
