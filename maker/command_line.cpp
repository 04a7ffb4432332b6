// convert, check and export: argument words, one report line per failure on
// standard error, and the progress bar. The work itself is the file menu's
// conversion (convert.h), the record checks (link_check.h) and the export
// (link_export.h).
#include "maker/command_line.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "maker/convert.h"
#include "maker/file_words.h"
#include "maker/link_check.h"
#include "maker/link_export.h"
#include "reading/usage.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;

// One line on standard error: the file, then why.
void Report(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", file.c_str(), why.c_str());
}

int UsageError(const char* command, const std::string& why) {
  std::fprintf(stderr, "quendal %s: %s (see quendal --help)\n", command, why.c_str());
  return 2;
}

// A bar on standard error for a file that takes over a second, and only
// when standard error is a terminal: nothing else ever writes an escape
// sequence.
struct ProgressBar {
  std::string name;
  bool terminal = isatty(STDERR_FILENO) == 1;
  Clock::time_point start = Clock::now(), drawn{};
  bool shown = false;

  explicit ProgressBar(std::string file) : name(std::move(file)) {}
  ~ProgressBar() { Clear(); }

  void Update(int64_t done, int64_t total) {
    if (!terminal || total <= 0) return;
    const Clock::time_point now = Clock::now();
    if (now - start < std::chrono::seconds(1)) return;
    if (shown && now - drawn < std::chrono::milliseconds(100)) return;
    drawn = now;
    shown = true;
    const int width = 30;
    const int percent = static_cast<int>(done * 100 / total);
    const int filled = static_cast<int>(done * width / total);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '.');
    std::fprintf(stderr, "\r%s [%s] %3d%%\033[K", name.c_str(), bar.c_str(), percent);
    std::fflush(stderr);
  }
  void Clear() {
    if (!shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown = false;
  }
};

// Splits the words after the subcommand into options and files; "--" ends
// the options. Returns false on an unknown option (named in bad).
struct Words {
  std::vector<std::string> options, files;
};
Words SplitWords(int argc, char** argv, const std::vector<std::string>& valued) {
  Words w;
  bool optionsEnded = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      w.options.push_back(a);
      for (const std::string& v : valued)
        if (a == v) {
          w.options.push_back(i + 1 < argc ? argv[++i] : std::string());
          break;
        }
    } else {
      w.files.push_back(a);
    }
  }
  return w;
}

// The link file for a text file: beside it, named by the file menu's rule
// (cut after the first '.', "qdv" appended) in small letters, as the file
// menu's typed names are.
std::string OutputNameFor(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string base = LinkFileNameFor(slash == std::string::npos ? file : file.substr(slash + 1));
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folder + base;
}

// The conversion's messages, which name no file, in plain words that do.
std::string ConversionWords(const char* message, const std::string& output) {
  const std::string m = message;
  if (m == "Not a DOS text file") return "is named like a link file (.qdv), not a text file";
  if (m == "Could not open file") return "cannot be opened";
  if (m == "Could not access file" || m == "Could not read file") return "cannot be read";
  if (m == "File is empty") return "is empty";
  if (m == "This is a link file") return "is a link file already";
  if (m == "Not a text file")
    return "is not a text file (a line of over 256 characters in its first 6000 bytes)";
  if (m == "Could not create file") return output + " cannot be created";
  if (m == "error writing file") return output + " cannot be written (disk full?)";
  return m;
}

int Convert(int argc, char** argv) {
  const Words w = SplitWords(argc, argv, {});
  bool force = false;
  for (const std::string& o : w.options) {
    if (o == "--force" || o == "-f") force = true;
    else return UsageError("convert", "unknown option " + o);
  }
  if (w.files.empty()) return UsageError("convert", "no FILE given");
  int status = 0;
  for (const std::string& file : w.files) {
    auto fail = [&](const std::string& why) {
      Report(file, why);
      status = 1;
    };
    DosFile probe;
    int64_t size = 0;
    if (std::string why = OpenForReading(probe, file, size); !why.empty()) {
      fail(why);
      continue;
    }
    (void)FileClose(probe);  // only opened to see that it can be read
    const std::string output = OutputNameFor(file);
    if (std::string why = NotRegularWords(output); !why.empty()) {
      fail(output + " " + why + "; left alone");
      continue;
    }
    ProgressBar bar(file);
    ConversionHooks hooks;
    hooks.replaceExisting = [force](const std::string&) { return force; };
    hooks.progress = [&bar, size](int64_t done) { bar.Update(done, size); };
    // Characters without a form: where the first stands in the link file.
    hooks.unknown = [&bar, &output](int64_t count, int64_t line) {
      bar.Clear();
      Report(output + ":" + std::to_string(line),
             std::to_string(count) + (count == 1 ? " character" : " characters") +
                 " without a code page 437 form became ?, the first on this line");
    };
    const char* message = nullptr;
    const ConversionResult r = ConvertTextFile(file, output, hooks, message);
    bar.Clear();
    if (r == ConversionResult::Declined)
      fail(output + " exists; left alone (--force replaces it)");
    else if (r == ConversionResult::Failed)
      fail(ConversionWords(message ? message : "cannot be converted", output));
  }
  return status;
}

int Check(int argc, char** argv) {
  const Words w = SplitWords(argc, argv, {});
  if (!w.options.empty()) return UsageError("check", "unknown option " + w.options.front());
  if (w.files.empty()) return UsageError("check", "no FILE given");
  int status = 0;
  for (const std::string& file : w.files) {
    ProgressBar bar(file);
    int64_t problems = 0;
    const std::string why = CheckLinkFile(
        file,
        [&](const CheckProblem& p) {
          bar.Clear();
          std::printf("%s:%lld:%d: %s\n", file.c_str(), static_cast<long long>(p.record), p.column,
                      p.text.c_str());
        },
        [&](int64_t done, int64_t total) {
          std::fflush(stdout);
          bar.Update(done, total);
        },
        problems);
    bar.Clear();
    std::fflush(stdout);
    if (!why.empty()) Report(file, why);
    if (!why.empty() || problems > 0) status = 1;
  }
  return status;
}

int Export(int argc, char** argv) {
  const Words w = SplitWords(argc, argv, {"-o", "--output"});
  int formats = 0;
  ExportFormat format = ExportFormat::Text;
  std::string outName;
  bool toFile = false;
  for (size_t i = 0; i < w.options.size(); ++i) {
    const std::string& o = w.options[i];
    if (o == "--html") {
      format = ExportFormat::Html;
      ++formats;
    } else if (o == "--text") {
      format = ExportFormat::Text;
      ++formats;
    } else if (o == "-o" || o == "--output") {
      outName = w.options[++i];
      if (outName.empty()) return UsageError("export", o + " needs a file name");
      toFile = true;
    } else {
      return UsageError("export", "unknown option " + o);
    }
  }
  if (formats != 1) return UsageError("export", "give one of --html and --text");
  if (w.files.size() != 1) return UsageError("export", "give exactly one FILE.qdv");
  const std::string& file = w.files.front();

  DosFile out{STDOUT_FILENO, 1};
  std::string tempName;
  if (toFile) {
    if (std::string why = NotRegularWords(outName); !why.empty()) {
      Report(outName, why + "; left alone");
      return 1;
    }
    // The input must be readable before the output is touched.
    DosFile probe;
    int64_t size = 0;
    if (std::string why = OpenForReading(probe, file, size); !why.empty()) {
      Report(file, why);
      return 1;
    }
    (void)FileClose(probe);  // only opened to see that it can be read
    if (const int e = FileCreateReplacement(out, outName, 1, tempName); e != 0) {
      Report(outName, "cannot be created: " + FileErrorWords(e));
      return 1;
    }
  }
  const size_t slash = file.rfind('/');
  const std::string title = slash == std::string::npos ? file : file.substr(slash + 1);
  ProgressBar bar(file);
  const ExportFailure f = ExportLinkFile(file, format, title, out,
                                         [&](int64_t done, int64_t total) { bar.Update(done, total); });
  bar.Clear();
  if (!f.why.empty()) {
    if (toFile) FileDiscardReplacement(out, tempName);
    Report(f.onOutput ? (toFile ? outName : std::string("standard output")) : file, f.why);
    return 1;
  }
  if (toFile) {
    if (const int e = FileCommitReplacement(out, tempName, outName); e != 0) {
      Report(outName, "cannot be written: " + FileErrorWords(e));
      return 1;
    }
  }
  return 0;
}

}  // namespace

int RunSubcommand(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return -1;
  const std::string command = argv[1];
  if (command != "convert" && command != "check" && command != "export") return -1;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintCommandUsage(stdout);
      return 0;
    }
  }
  if (command == "convert") return Convert(argc, argv);
  if (command == "check") return Check(argc, argv);
  return Export(argc, argv);
}
