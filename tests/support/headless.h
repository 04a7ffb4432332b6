// A backend without a terminal, for tests: keys, mouse reports and checks
// come from a script, time is virtual (a Delay or a timed wait advances it
// without sleeping), and nothing is drawn anywhere but the page.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "platform/input.h"
#include "platform/mouse_driver.h"

// Thrown when the program waits for input the script does not hold: a test
// of a routine that never returns ends with it.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("input script exhausted") {}
};

class HeadlessInput : public InputBackend {
 public:
  HeadlessInput& Keys(std::string_view text);  // ordinary keys, one per byte
  HeadlessInput& Key(uint8_t code);
  HeadlessInput& Ext(uint8_t scan);             // extended key: 0 then scan
  HeadlessInput& Mouse(MouseReport report);
  HeadlessInput& Press(int row, int col, int button = 0);
  HeadlessInput& Release(int row, int col, int button = 0);
  HeadlessInput& Click(int row, int col, int button = 0);  // press and release
  HeadlessInput& MoveTo(int row, int col);
  HeadlessInput& Mickeys(int dx, int dy);
  // Runs fn when the program reaches this point of the script.
  HeadlessInput& Then(std::function<void()> fn);
  // The next items are not delivered before this virtual time (ms from start).
  HeadlessInput& At(int64_t ms);

  int64_t Now() const { return now_; }
  bool Done() const { return items_.empty(); }
  int presents = 0;
  int bells = 0;
  bool mouse = true;

  void Present() override { ++presents; }
  void Wait(int timeoutMs) override;
  // A pause that reads nothing, as a terminal that is not read keeps what
  // it sends: input scripted meanwhile comes with the next wait.
  void Sleep(int ms) override { now_ += ms; }
  int64_t ClockMs() override { return now_; }
  void FlushInput() override {}
  bool MouseReporting() override { return mouse; }
  void Bell() override { ++bells; }

 private:
  struct Item {
    enum Kind { KeyByte, MouseEvent, Motion, Call } kind = KeyByte;
    uint8_t code = 0;
    MouseReport report{};
    int dx = 0, dy = 0;
    std::function<void()> fn;
    int64_t at = 0;
  };
  HeadlessInput& Add(Item item);
  void Deliver();

  std::deque<Item> items_;
  int64_t now_ = 0;
  int64_t stamp_ = 0;
  int64_t idleSince_ = 0;
};

// Resets the page, console, keyboard and mouse, and installs the backend.
void ResetPlatformForTest(HeadlessInput& input);
