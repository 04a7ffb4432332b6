// A driver for compilers without libFuzzer: runs the target on each file
// named on the command line, or with "--random N [seed]" on N inputs of
// random length and bytes (a fixed seed, so a failure repeats).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--random") == 0) {
    const long runs = std::atol(argv[2]);
    std::mt19937 rng(argc >= 4 ? static_cast<unsigned>(std::atol(argv[3])) : 12345u);
    for (long i = 0; i < runs; ++i) {
      // Mostly short inputs, now and then a long one.
      const size_t size = rng() % 8 == 0 ? rng() % 70000 : rng() % 600;
      std::vector<uint8_t> data(size);
      for (auto& b : data) b = static_cast<uint8_t>(rng());
      LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("%ld random inputs ran without a fault\n", runs);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::printf("%d inputs ran without a fault\n", argc - 1);
  return 0;
}
