// Any bytes as a link file, opened on the link screen and worked on with
// keys taken from the input: looking (paging, moving, following, going
// back) and changing links (mark, make pending, close, delete, program
// button, with yes or no to the questions). No crash; the file keeps its
// size, and every record its kind byte and text: only link slots change,
// and not at all while only looking keys came.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/scan_codes.h"
#include "maker/link_screen.h"

namespace {
// Keys that read and move but never change the document.
const uint8_t kLookingKeys[] = {scan::PgDn,  scan::PgUp,    scan::Down,     scan::Up,
                                scan::Left,  scan::Right,   scan::Home,     scan::End,
                                scan::CtrlPgDn, scan::CtrlPgUp, scan::ShiftTab};
// Keys that make, close and delete links, and the answers to questions.
const uint8_t kLinkKeys[] = {scan::CtrlRight, scan::F5, scan::F10, scan::F3, scan::F4};
constexpr size_t kSlotOffset = 82;  // the three link slots end each record
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  // Up to 40 keys, then the file.
  std::string file;
  const size_t used = WriteLinkFileInput(data, size, 40, file);
  const std::string before = ReadFile("doc.qdv");

  HeadlessInput input;
  ResetForFuzz(input);
  input.Keys("2doc.qdv").Key(key::Enter);
  bool changing = false;
  for (size_t i = 1; i < used; ++i) {
    const uint8_t b = data[i];
    switch (b % 7) {
      case 0: input.Key(key::Tab); break;
      case 1: input.Key(key::Enter); break;  // follow
      case 2: input.Key(key::Esc); break;    // back
      case 3:
      case 4: input.Ext(kLookingKeys[(b / 7) % sizeof kLookingKeys]); break;
      case 5:
        input.Ext(kLinkKeys[(b / 7) % sizeof kLinkKeys]);
        changing = true;
        break;
      default: input.Key(b & 0x80 ? 'y' : 'n'); break;
    }
  }
  input.Ext(scan::F8);
  const MakerState state = RunLinkScreenOnInput();
  const std::string after = ReadFile("doc.qdv");
  if (!changing) FUZZ_CHECK(after == before);
  FUZZ_CHECK(after.size() == before.size());
  for (size_t off = 0; off < after.size(); off += 100) {
    const size_t end = std::min(after.size(), off + kSlotOffset);
    FUZZ_CHECK(after.compare(off, end - off, before, off, end - off) == 0);
  }
  if (std::getenv("FUZZ_TRACE")) std::printf("%zu bytes, %zu keys, shown: %s\n", size - used, used, state.fileName.c_str());
  return 0;
}
