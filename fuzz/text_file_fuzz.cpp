// Any bytes as a text file to convert: either refused with a message, or a
// link file of whole records that a reader can trust.
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/link_record.h"
#include "fuzz_support.h"
#include "maker/convert.h"
#include "platform/exit_chain.h"
#include "platform/scan_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  // Half of the inputs are made to look like text (printable bytes, line
  // ends, tabs, form feeds, Ctrl-Z and UTF-8 lead bytes), or the acceptance
  // test would refuse nearly all of them.
  std::string text(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] % 2 == 0) {
    static const char kSpecial[] = {'\r', '\n', '\t', '\f', 0x1A, '\xC3', '\xA9', ' '};
    for (char& c : text) {
      const uint8_t b = static_cast<uint8_t>(c);
      c = b < 0xE0 ? static_cast<char>(' ' + b % 95) : kSpecial[b % 8];
    }
  }
  WriteFile("in.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  HeadlessInput input;
  ResetForFuzz(input);
  for (int i = 0; i < 8; ++i) input.Key(key::Enter).Keys("y");  // messages and questions
  std::string output;
  bool done = false;
  try {
    CheckTextFile("in.txt", output, done);
  } catch (const ScriptExhausted&) {
    FUZZ_CHECK(false);  // a conversion never waits for more than a few answers
  } catch (const HaltCalled&) {
  }
  FUZZ_CHECK(ReadFile("in.txt").size() == size);  // the input is never touched
  if (std::getenv("FUZZ_TRACE")) std::printf("%zu bytes: %s\n", size, done ? output.c_str() : "refused");
  if (!done) return 0;
  const std::string out = ReadFile(output);
  FUZZ_CHECK(out.size() % kRecordSize == 0);
  for (size_t off = 0; off < out.size(); off += kRecordSize) {
    LineRecord r;
    std::memcpy(&r, out.data() + off, kRecordSize);
    FUZZ_CHECK(r.kind == 1);
    FUZZ_CHECK(r.length <= kLineWidth);
    for (int s = 1; s <= 3; ++s) FUZZ_CHECK(r.Slot(s).Empty());
  }
  return 0;
}
