// Any bytes as the help file: read for the settings at start, then shown by
// the help viewer and paged with keys taken from the input. No crash, the
// caller's screen, window, colours and cursor back as they were, and the
// file never changed by reading it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "reading/settings.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "ui/screen.h"
#include "ui/help_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  // First byte: the topic; the next up to 16: keys; the rest: the file.
  const uint8_t topic = size > 0 ? data[0] : 1;
  const size_t keyCount = size > 1 ? data[1] % 17 : 0;
  const size_t used = size > keyCount + 2 ? keyCount + 2 : size;
  WriteFile("dorvask.hlp", data + used, size - used);
  const std::string before = ReadFile("dorvask.hlp");

  HeadlessInput input;
  ResetForFuzz(input);
  ReadSettings();
  static const uint8_t kKeys[] = {'n', 'N', 'l', 'L', 'x', 13, 0};
  for (size_t i = 2; i < used; ++i) {
    const uint8_t k = kKeys[data[i] % sizeof kKeys];
    if (k == 0) input.Ext(static_cast<uint8_t>(data[i]));  // any extended key
    else input.Key(k);
  }
  input.Key(13).Key('e');  // past a message box, then out

  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) SetCell(r, c, static_cast<uint8_t>(r * 80 + c), static_cast<uint8_t>(r + c));
  Window(3, 4, 60, 20);
  GotoXY(5, 6);
  DrawMouseCursor();  // as every caller has it (when the settings want a mouse)
  const std::vector<uint8_t> screen(Video().bytes, Video().bytes + kScreenBytes);
  const uint8_t attribute = CurrentAttribute();
  bool returned = false;
  try {
    HelpViewer(topic);
    returned = true;
  } catch (const ScriptExhausted&) {
  } catch (const HaltCalled&) {
  }
  if (returned) {
    FUZZ_CHECK(CurrentAttribute() == attribute);
    FUZZ_CHECK(WhereX() == 5 && WhereY() == 6);
    FUZZ_CHECK(std::memcmp(screen.data(), Video().bytes, kScreenBytes) == 0);
  }
  FUZZ_CHECK(ReadFile("dorvask.hlp") == before);
  return 0;
}
