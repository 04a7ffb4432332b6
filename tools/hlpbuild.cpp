// hlpbuild <help dir> <output>: makes the help file from the topic sources.
//
// Each source is a plain ASCII text file named NN-anything.txt, NN being
// the topic (1..19); its lines become the page's fields 1..20. The output
// is a file of 2000-byte records, topic t in record t - 1, padded to 20
// records, with record 19 holding the settings of a fresh install.
//
// HelpPage, 2000 bytes: 25 fields of 80 bytes, each a length byte (0..79)
// and 79 character bytes. The viewer shows fields 1..20 from column 2, so
// a line longer than 78 characters would wrap and is refused here.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

constexpr int kRecordSize = 2000, kFieldSize = 80, kShownFields = 20, kMaxLine = 78;
constexpr int kTopics = 19, kSettingsRecord = 19, kRecords = 20;

using Record = std::vector<unsigned char>;

void PutField(Record& r, int field, const std::string& text) {
  unsigned char* f = r.data() + field * kFieldSize;
  f[0] = static_cast<unsigned char>(text.size());
  std::memcpy(f + 1, text.data(), text.size());
}

bool ReadPage(const fs::path& file, Record& r) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << file << ": cannot read\n";
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++n;
    if (n > kShownFields) {
      std::cerr << file << ": more than " << kShownFields << " lines\n";
      return false;
    }
    if (line.size() > static_cast<size_t>(kMaxLine)) {
      std::cerr << file << ":" << n << ": longer than " << kMaxLine << " characters\n";
      return false;
    }
    for (unsigned char c : line)
      if (c < 32 || c > 126) {
        std::cerr << file << ":" << n << ": not printable ASCII\n";
        return false;
      }
    PutField(r, n - 1, line);
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: hlpbuild <help dir> <output>\n";
    return 2;
  }
  std::map<int, fs::path> sources;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(argv[1], ec)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".txt") continue;
    int topic = 0;
    if (std::sscanf(name.c_str(), "%d-", &topic) != 1 || topic < 1 || topic > kTopics) {
      std::cerr << name << ": name must start with a topic number 1.." << kTopics << "\n";
      return 1;
    }
    if (sources.count(topic)) {
      std::cerr << name << ": topic " << topic << " given twice\n";
      return 1;
    }
    sources[topic] = e.path();
  }
  if (ec) {
    std::cerr << argv[1] << ": " << ec.message() << "\n";
    return 1;
  }

  std::vector<Record> records(kRecords, Record(kRecordSize, 0));
  for (int t = 1; t <= kTopics; ++t) {
    if (!sources.count(t)) {
      std::cerr << "topic " << t << " has no page\n";
      return 1;
    }
    if (!ReadPage(sources[t], records[t - 1])) return 1;
  }
  const char* defaults[] = {"want mouse", "sensitive", "exec", "black", "memory"};
  for (int i = 0; i < 5; ++i) PutField(records[kSettingsRecord], i, defaults[i]);

  // Written beside the target and renamed, so that a failed build never
  // leaves half a help file behind.
  const std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (const Record& r : records) out.write(reinterpret_cast<const char*>(r.data()), r.size());
    if (!out.flush()) {
      std::cerr << tmp << ": cannot write\n";
      return 1;
    }
  }
  fs::rename(tmp, argv[2], ec);
  if (ec) {
    std::cerr << argv[2] << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
