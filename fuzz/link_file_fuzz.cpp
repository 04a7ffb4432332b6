// Any bytes as a link file, opened on the link screen and walked with keys
// taken from the input: no crash, nothing written outside the page, and the
// file unchanged by keys that only look.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "maker/link_screen.h"
#include "platform/exit_chain.h"
#include "platform/scan_codes.h"

namespace {
// Keys that read and move but never change the document.
const uint8_t kLookingKeys[] = {scan::PgDn,  scan::PgUp,    scan::Down,     scan::Up,
                                scan::Left,  scan::Right,   scan::Home,     scan::End,
                                scan::CtrlPgDn, scan::CtrlPgUp, scan::ShiftTab};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  // The first bytes choose up to 24 keys; the rest is the file.
  const size_t keyCount = size > 0 ? data[0] % 25 : 0;
  const size_t used = size > keyCount + 1 ? keyCount + 1 : size;
  // Kind bytes of 1, so that the file menu takes the file as a link file;
  // everything else (lengths, targets, columns) stays as random as it came.
  std::string file(reinterpret_cast<const char*>(data + used), size - used);
  for (size_t off = 0; off < file.size(); off += 100) file[off] = 1;
  WriteFile("doc.qdv", reinterpret_cast<const uint8_t*>(file.data()), file.size());
  const std::string before = ReadFile("doc.qdv");

  HeadlessInput input;
  ResetForFuzz(input);
  input.Keys("2doc.qdv").Key(key::Enter);
  for (size_t i = 1; i < used; ++i) {
    const uint8_t b = data[i];
    if (b % 4 == 0) input.Key(key::Tab);
    else if (b % 4 == 1) input.Key(key::Enter);   // follow
    else if (b % 4 == 2) input.Key(key::Esc);     // back
    else input.Ext(kLookingKeys[(b / 4) % sizeof kLookingKeys]);
  }
  input.Ext(scan::F8);
  MakerState state;
  try {
    RunLinkScreen(state);
  } catch (const ScriptExhausted&) {
  } catch (const HaltCalled&) {
  }
  FUZZ_CHECK(ReadFile("doc.qdv") == before);
  if (std::getenv("FUZZ_TRACE")) std::printf("%zu bytes, %zu keys, shown: %s\n", size - used, used, state.fileName.c_str());
  return 0;
}
