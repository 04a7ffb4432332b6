// The key queue and the calls that wait on the backend.
#include "platform/input.h"

#include <chrono>
#include <deque>

#include "platform/mouse_driver.h"

namespace {
class NullBackend : public InputBackend {
 public:
  void Present() override {}
  void Wait(int) override {}
  void Sleep(int) override {}
  void FlushInput() override {}
  bool MouseReporting() override { return false; }
};

NullBackend gNull;
InputBackend* gBackend = &gNull;
std::deque<uint8_t> gKeys;
}  // namespace

void SetInputBackend(InputBackend* backend) { gBackend = backend ? backend : &gNull; }
InputBackend& Backend() { return *gBackend; }

void PushKey(uint8_t code) { gKeys.push_back(code); }
void PushExtendedKey(uint8_t scan) {
  gKeys.push_back(0);
  gKeys.push_back(scan);
}

bool KeyPressed() {
  if (gKeys.empty()) gBackend->Wait(0);
  return !gKeys.empty();
}

uint8_t ReadKey() {
  while (gKeys.empty()) {
    gBackend->Present();
    gBackend->Wait(-1);
  }
  uint8_t k = gKeys.front();
  gKeys.pop_front();
  return k;
}

void FlushKeyboard() {
  gBackend->FlushInput();
  gKeys.clear();
}

int64_t InputBackend::ClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Delay(int ms) {
  gBackend->Present();
  const int64_t end = gBackend->ClockMs() + ms;
  for (int64_t left = ms; left > 0; left = end - gBackend->ClockMs()) gBackend->Wait(static_cast<int>(left));
}

void WaitForInput(int timeoutMs) {
  if (!gKeys.empty() || MouseWorkPending()) return;
  gBackend->Present();
  gBackend->Wait(timeoutMs);
}

void ResetKeyboard() { gKeys.clear(); }
