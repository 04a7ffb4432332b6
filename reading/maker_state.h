// The maker's program-lifetime state: which document is open, where in it
// the author is, and what the link screen was doing.
#pragma once
#include <cstdint>
#include <string>

enum LinkState : uint8_t { Idle = 0, Marked = 1, Pending = 2 };

struct MakerState {
  std::string fileName;           // the link file in hand, as the file menu gave it
  LinkState linkState = Idle;
  int32_t cacheFirst = -299;      // CacheInvalid
  int32_t topRecord = 1;
  int32_t cacheCount = 0;
  bool executeRequested = false;  // the link screen returned to run a program link
};
