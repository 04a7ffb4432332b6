// The key queue and the calls that wait on the backend.
#include "platform/input.h"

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

void Delay(int ms) {
  gBackend->Present();
  gBackend->Sleep(ms);
}

void WaitForInput(int timeoutMs) {
  if (!gKeys.empty() || MouseWorkPending()) return;
  gBackend->Present();
  gBackend->Wait(timeoutMs);
}

void ResetKeyboard() { gKeys.clear(); }
