// Key batches as a terminal could send them: any mix of bytes, curses key
// codes and mouse reports must decode to well-formed DOS keys and mouse
// reports for cells of the page.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const KeyDecoder decoder;
  std::vector<int> codes;
  for (size_t i = 0; i + 1 < size; i += 2) {
    // The high byte picks a curses key code now and then, a piece of a
    // mouse report, or else a byte.
    const int low = data[i + 1];
    if (data[i] >= 0xC0) {
      codes.push_back(0x100 + ((data[i] & 0x3F) << 8 | low) % 0x200);
    } else if (data[i] >= 0xA0) {
      static const char* const kPieces[] = {"\033[<", "\033[M", ";", "M", "m", "0", "35", "64"};
      for (const char* p = kPieces[low % 8]; *p; ++p) codes.push_back(static_cast<uint8_t>(*p));
    } else {
      codes.push_back(low);
    }
  }
  std::vector<MouseReport> reports;
  const std::vector<DosKey> keys = decoder.Decode(codes, &reports);
  for (const DosKey& k : keys) FUZZ_CHECK(!k.extended || k.code != 0);
  for (const MouseReport& r : reports) {
    FUZZ_CHECK(r.row >= 1 && r.row <= 25 && r.col >= 1 && r.col <= 80);
    FUZZ_CHECK(r.button == 0 || r.button == 1);
  }
  KeyDecoder::EndsInsideMouseReport(codes);
  return 0;
}
