// Any bytes as a link file, opened on the link screen and edited with keys
// taken from the input: typing (printable and control characters), moves,
// paging, Ins, Del, Backspace, Alt-C, and the line operations Alt-N, Enter,
// Alt-Y and Alt-D, then F2 and F8. No crash; a document of whole records
// stays one of whole records, every record keeps kind 1, and it keeps at
// least one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/scan_codes.h"
#include "maker/link_screen.h"

namespace {
const uint8_t kMoveKeys[] = {scan::PgDn, scan::PgUp, scan::Down, scan::Up, scan::Left,
                             scan::Right, scan::Home, scan::End, scan::CtrlPgDn,
                             scan::CtrlPgUp, scan::CtrlLeft, scan::CtrlRight, scan::Del,
                             scan::Ins};
const uint8_t kLineKeys[] = {scan::AltN, scan::AltY, scan::AltD, scan::AltC};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  // Up to 60 keys, then the file.
  std::string file;
  const size_t used = WriteLinkFileInput(data, size, 60, file);

  HeadlessInput input;
  ResetForFuzz(input);
  input.Keys("2doc.qdv").Key(key::Enter).Key('e');
  for (size_t i = 1; i < used; ++i) {
    const uint8_t b = data[i];
    switch (b % 8) {
      case 0:
      case 1:
      case 2: input.Key(static_cast<char>(b / 8 + 32)); break;  // printable
      case 3: input.Ext(kMoveKeys[(b / 8) % sizeof kMoveKeys]); break;
      case 4: input.Ext(kLineKeys[(b / 8) % sizeof kLineKeys]); break;
      case 5: input.Key(key::Enter); break;
      case 6: input.Key(static_cast<char>(b / 8 % 32)); break;  // a control character
      default: input.Key(b & 0x80 ? key::Tab : key::Backspace); break;
    }
  }
  input.Ext(scan::F2).Ext(scan::F8);
  RunLinkScreenOnInput();
  const std::string after = ReadFile("doc.qdv");
  if (file.size() >= 100 && file.size() % 100 == 0) {
    FUZZ_CHECK(after.size() % 100 == 0);
    FUZZ_CHECK(after.size() >= 100);
  }
  for (size_t off = 0; off + 100 <= after.size(); off += 100) FUZZ_CHECK(after[off] == 1);
  if (std::getenv("FUZZ_TRACE"))
    std::printf("%zu bytes, %zu keys, %zu bytes after\n", size - used, used, after.size());
  return 0;
}
