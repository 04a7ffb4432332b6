// Key batches as a terminal could send them: any mix of bytes and curses
// key codes must decode to well-formed DOS keys.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const KeyDecoder decoder;
  std::vector<int> codes;
  for (size_t i = 0; i + 1 < size; i += 2) {
    // The high byte picks a curses key code now and then, else a byte.
    const int low = data[i + 1];
    codes.push_back(data[i] >= 0xC0 ? 0x100 + ((data[i] & 0x3F) << 8 | low) % 0x200 : low);
  }
  const std::vector<DosKey> keys = decoder.Decode(codes);
  for (const DosKey& k : keys) FUZZ_CHECK(!k.extended || k.code != 0);
  return 0;
}
