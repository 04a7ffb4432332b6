// A driver for compilers without libFuzzer: runs the target on each file
// named on the command line, or with "--random N [seed]" on N inputs of
// random length and bytes (a fixed seed, so a failure repeats). With
// "--independent FILE..." it runs the first file alone, then the others and
// 200 random inputs, then the first again, and fails unless the first gave
// the same outcome (screen and files) both times: an input's result must
// not depend on what ran before it in the process.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
std::vector<uint8_t> ReadInput(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

std::vector<uint8_t> RandomInput(std::mt19937& rng) {
  // Mostly short inputs, now and then a long one.
  const size_t size = rng() % 8 == 0 ? rng() % 70000 : rng() % 600;
  std::vector<uint8_t> data(size);
  // Four bytes from each draw: the generator is not to cost more than the
  // target it feeds.
  for (size_t i = 0; i < size; i += 4) {
    const uint32_t word = static_cast<uint32_t>(rng());
    for (size_t k = 0; k < 4 && i + k < size; ++k) data[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  return data;
}

int Independent(int count, char** names) {
  const std::vector<uint8_t> first = ReadInput(names[0]);
  LLVMFuzzerTestOneInput(first.data(), first.size());
  const std::string alone = FuzzOutcome();
  for (int i = 1; i < count; ++i) {
    const std::vector<uint8_t> data = ReadInput(names[i]);
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::mt19937 rng(777u);
  for (int i = 0; i < 200; ++i) {
    const std::vector<uint8_t> data = RandomInput(rng);
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  LLVMFuzzerTestOneInput(first.data(), first.size());
  if (FuzzOutcome() != alone) {
    std::fprintf(stderr, "%s gave another outcome after %d other inputs than alone\n", names[0],
                 count - 1 + 200);
    return 1;
  }
  std::printf("%s: the same outcome alone and after %d other inputs\n", names[0], count - 1 + 200);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--independent") == 0) return Independent(argc - 2, argv + 2);
  if (argc >= 3 && std::strcmp(argv[1], "--random") == 0) {
    const long runs = std::atol(argv[2]);
    std::mt19937 rng(argc >= 4 ? static_cast<unsigned>(std::atol(argv[3])) : 12345u);
    for (long i = 0; i < runs; ++i) {
      const std::vector<uint8_t> data = RandomInput(rng);
      LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("%ld random inputs ran without a fault\n", runs);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::vector<uint8_t> data = ReadInput(argv[i]);
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::printf("%d inputs ran without a fault\n", argc - 1);
  return 0;
}
