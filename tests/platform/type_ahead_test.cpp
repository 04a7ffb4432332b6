// Keys typed ahead of a child program: the key queue as the bytes a
// terminal sends, the queue left empty.
#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"
#include "platform/scan_codes.h"

namespace {

TEST(TypeAhead, QueuedKeysBecomeTerminalBytes) {
  ResetKeyboard();
  for (char c : std::string("ls -l")) PushKey(static_cast<uint8_t>(c));
  PushKey(key::Backspace);
  PushKey(0x82);  // é in CP437
  PushExtendedKey(scan::Up);
  PushExtendedKey(scan::Del);
  PushExtendedKey(0x3B);  // F1: no byte form, dropped
  PushKey(key::Enter);
  EXPECT_EQ(TakeTypeAhead(), "ls -l\x7f\xc3\xa9\033[A\033[3~\r");
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(TakeTypeAhead(), "");
}

}  // namespace
