// Bytes to the terminal: the real quendal and less, each in an 80 x 25
// pseudo-terminal (TERM=xterm-256color, UTF-8) on the same generated text,
// take turns at the same moves, and every byte each writes for a move is
// counted: a page forward (PgDn; less: space), one line forward with the
// cursor on the page's bottom row (Down; less: j) and one line back with
// it on the top row (Up; less: k). Prints min and median of each and the
// ratios quendal / less.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.h"

namespace {

// Lines of 20 to 78 characters of words, LF ends, as an ordinary text.
void MakeText(const std::string& path, int lines) {
  static const char* words[] = {"link", "page", "the", "document", "of", "text", "reader",
                                "maker", "a", "screen", "line", "record", "file", "to"};
  uint32_t seed = 4242;
  std::ofstream out(path, std::ios::binary);
  for (int n = 0; n < lines; ++n) {
    std::string line;
    seed = seed * 1103515245 + 12345;
    const size_t want = 20 + (seed >> 16) % 59;
    while (line.size() < want) {
      seed = seed * 1103515245 + 12345;
      line += words[(seed >> 16) % 14];
      line += ' ';
    }
    line.resize(want);
    if (line.back() == ' ') line.back() = '.';
    out << line << '\n';
  }
}

// Sends a key and counts what comes back until the program is quiet.
long Bytes(PtyProgram& p, std::string_view key) {
  const size_t before = p.Output().size();
  p.Send(key);
  p.WaitUntil([&] { return p.Output().size() > before; }, 5000);
  p.Settle(120, 5000);
  return static_cast<long>(p.Output().size() - before);
}

void Quiet(PtyProgram& p, std::string_view key, int times) {
  for (int i = 0; i < times; ++i) p.Send(key);
  p.Settle(200, 5000);
}

double Median(std::vector<long> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? double(v[n / 2]) : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Move {
  const char* name;
  std::string_view ours, theirs;
  double goal;  // quendal / less at most
  std::vector<long> q, l;
};

void Report(const Move& m) {
  const double qMin = double(*std::min_element(m.q.begin(), m.q.end()));
  const double lMin = double(*std::min_element(m.l.begin(), m.l.end()));
  const double qMed = Median(m.q), lMed = Median(m.l);
  std::printf("%-22s quendal min %5.0f median %7.1f | less min %5.0f median %7.1f | "
              "ratio min %.2f median %.2f (goal at most %.1f) %s\n",
              m.name, qMin, qMed, lMin, lMed, qMin / lMin, qMed / lMed, m.goal,
              qMed / lMed <= m.goal ? "ok" : "OVER");
}

}  // namespace

int main() {
  Folder dir;
  const std::string text = dir.path() + "/doc.txt";
  MakeText(text, 4000);

  PtyProgram quendal(ProgramOptions(QUENDAL_BIN, dir.path()));
  PtyProgram::Options lessOptions = ProgramOptions("/usr/bin/less", dir.path(), {"doc.txt"});
  lessOptions.env = {{"LESS", std::nullopt}, {"LESSOPEN", std::nullopt},
                     {"LESSCLOSE", std::nullopt}, {"LESSHISTFILE", "-"}};
  PtyProgram less(lessOptions);
  if (!quendal.Started() || !less.Started()) {
    std::fprintf(stderr, "could not start quendal or less\n");
    return 2;
  }
  // quendal converts the text through its file menu and shows page 1.
  if (!quendal.WaitForText("QUENDAL", 10000)) return 2;
  quendal.Settle();
  quendal.Send("1");
  if (!quendal.WaitForText("Text file to format: ", 5000, 10)) return 2;
  quendal.Send("doc.txt\r");
  if (!quendal.WaitUntil([&] { return quendal.RowText(1).find("PageUp-down") != std::string::npos; }, 20000)) {
    std::fprintf(stderr, "quendal did not show the document:\n%s", quendal.ScreenText().c_str());
    return 2;
  }
  quendal.Settle();
  less.Settle(300, 5000);

  constexpr int kRounds = 15;
  Move pageDown{"PgDn", xterm::PgDn, " ", 1.0, {}, {}};
  Move lineDown{"Down at the bottom row", xterm::Down, "j", 2.0, {}, {}};
  Move lineUp{"Up at the top row", xterm::Up, "k", 2.0, {}, {}};
  for (int i = 0; i < kRounds; ++i) {
    pageDown.q.push_back(Bytes(quendal, pageDown.ours));
    pageDown.l.push_back(Bytes(less, pageDown.theirs));
  }
  Quiet(quendal, xterm::Down, 21);  // the cursor to row 24
  for (int i = 0; i < 2 * kRounds; ++i) {
    lineDown.q.push_back(Bytes(quendal, lineDown.ours));
    lineDown.l.push_back(Bytes(less, lineDown.theirs));
  }
  Quiet(quendal, xterm::Up, 21);  // the cursor to row 3
  for (int i = 0; i < 2 * kRounds; ++i) {
    lineUp.q.push_back(Bytes(quendal, lineUp.ours));
    lineUp.l.push_back(Bytes(less, lineUp.theirs));
  }
  std::printf("bytes written per move, 80 x 25, TERM=xterm-256color, %d and %d moves\n", kRounds,
              2 * kRounds);
  Report(pageDown);
  Report(lineDown);
  Report(lineUp);
  less.Send("q");
  less.WaitExit();
  quendal.Send(xterm::F8);
  return 0;
}
