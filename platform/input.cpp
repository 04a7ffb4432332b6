// The key queue and the calls that wait on the backend.
#include "platform/input.h"

#include <chrono>
#include <deque>

#include "platform/cp437.h"
#include "platform/mouse_driver.h"
#include "platform/scan_codes.h"

namespace {
// Keeps the DOS-style key queue that backends fill through PushKey and PushExtendedKey, and the
// waits that let a backend decode input into it. Each waiting call presents the page first, then
// waits on the backend, with the timeout capped by IdleTimeout while idle work is set, and then
// runs that work, which removes itself by returning false. Until SetInputBackend is given a
// backend, a do-nothing one stands in.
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
IdleWork gIdle = nullptr;

// A wait's timeout, shortened while idle work is set.
int IdleTimeout(int timeoutMs) {
  if (!gIdle) return timeoutMs;
  // With idle work set, a timeout of -1 or 200 becomes 50 (kIdleWorkMs), while 30 stays 30.
  return timeoutMs < 0 || timeoutMs > kIdleWorkMs ? kIdleWorkMs : timeoutMs;
}

void RunIdleWork() {
  // Clearing it on false means later waits are no longer shortened.
  if (gIdle && !gIdle()) gIdle = nullptr;
}
}  // namespace

void SetIdleWork(IdleWork work) { gIdle = work; }

void SetInputBackend(InputBackend* backend) { gBackend = backend ? backend : &gNull; }
InputBackend& Backend() { return *gBackend; }

void PushKey(uint8_t code) { gKeys.push_back(code); }
void PushExtendedKey(uint8_t scan) {
  gKeys.push_back(0);
  gKeys.push_back(scan);
}

bool KeyPressed() {
  // Wait(0) polls once, so input already sent reaches the queue without blocking.
  if (gKeys.empty()) gBackend->Wait(0);
  return !gKeys.empty();
}

uint8_t ReadKey() {
  while (gKeys.empty()) {
    gBackend->Present();
    gBackend->Wait(IdleTimeout(-1));
    RunIdleWork();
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
  // The time left is measured again after each wait, because a wait ends early on input or on the
  // idle cap: Delay(120) with idle work waits about 50, 50, then 20.
  for (int64_t left = ms; left > 0; left = end - gBackend->ClockMs()) {
    gBackend->Wait(IdleTimeout(static_cast<int>(left)));
    RunIdleWork();
  }
}

void WaitForInput(int timeoutMs) {
  // Keys already queued or pending mouse work return at once, without presenting the page.
  if (!gKeys.empty() || MouseWorkPending()) return;
  gBackend->Present();
  gBackend->Wait(IdleTimeout(timeoutMs));
  RunIdleWork();
}

void ResetKeyboard() { gKeys.clear(); }

void Beep() { gBackend->Bell(); }

int DropWaitingCharacters() {
  int n = 0;
  // Stops at a control key or at a 0, so an extended pair is never split.
  while (!gKeys.empty() && gKeys.front() >= 32 && gKeys.front() != 127) {
    gKeys.pop_front();
    ++n;
  }
  return n;
}

std::string TakeTypeAhead() {
  std::string bytes;
  while (!gKeys.empty()) {
    const uint8_t k = gKeys.front();
    gKeys.pop_front();
    if (k != 0) {
      bytes += k == key::Backspace ? std::string("\x7f")
               : k < 0x80          ? std::string(1, static_cast<char>(k))
                                   : Cp437ToUtf8(k);
      continue;
    }
    // A 0 at the very end has no scan code after it and is dropped.
    if (gKeys.empty()) break;
    const uint8_t sc = gKeys.front();
    gKeys.pop_front();
    switch (sc) {
      case scan::Up: bytes += "\033[A"; break;
      case scan::Down: bytes += "\033[B"; break;
      case scan::Right: bytes += "\033[C"; break;
      case scan::Left: bytes += "\033[D"; break;
      case scan::Home: bytes += "\033[H"; break;
      case scan::End: bytes += "\033[F"; break;
      case scan::PgUp: bytes += "\033[5~"; break;
      case scan::PgDn: bytes += "\033[6~"; break;
      case scan::Ins: bytes += "\033[2~"; break;
      case scan::Del: bytes += "\033[3~"; break;
      default: break;
    }
  }
  return bytes;
}
