// The scripted test backend.
#include "support/headless.h"

#include "platform/console.h"
#include "platform/files.h"
#include "platform/video.h"

HeadlessInput& HeadlessInput::Add(Item item) {
  // Every item takes the stamp of the latest At, so At(500).Keys("ab") holds both keys until
  // virtual time 500.
  item.at = stamp_;
  items_.push_back(std::move(item));
  return *this;
}

HeadlessInput& HeadlessInput::Keys(std::string_view text) {
  // The cast maps characters above 127 to codes 128-255 rather than negative values.
  for (char c : text) Key(static_cast<uint8_t>(c));
  return *this;
}
HeadlessInput& HeadlessInput::Key(uint8_t code) {
  Item i;
  i.kind = Item::KeyByte;
  i.code = code;
  return Add(i);
}
HeadlessInput& HeadlessInput::Ext(uint8_t scan) {
  // Both bytes share one stamp, and Deliver hands them over in one step.
  Key(0);
  return Key(scan);
}
HeadlessInput& HeadlessInput::Mouse(MouseReport report) {
  Item i;
  i.kind = Item::MouseEvent;
  i.report = report;
  return Add(i);
}
HeadlessInput& HeadlessInput::Press(int row, int col, int button) {
  return Mouse({MouseReport::Press, button, row, col});
}
HeadlessInput& HeadlessInput::Release(int row, int col, int button) {
  return Mouse({MouseReport::Release, button, row, col});
}
HeadlessInput& HeadlessInput::Click(int row, int col, int button) {
  Press(row, col, button);
  return Release(row, col, button);
}
HeadlessInput& HeadlessInput::MoveTo(int row, int col) {
  return Mouse({MouseReport::Move, 0, row, col});
}
HeadlessInput& HeadlessInput::Mickeys(int dx, int dy) {
  Item i;
  i.kind = Item::Motion;
  i.dx = dx;
  i.dy = dy;
  return Add(i);
}
HeadlessInput& HeadlessInput::Then(std::function<void()> fn) {
  Item i;
  i.kind = Item::Call;
  i.fn = std::move(fn);
  return Add(i);
}
HeadlessInput& HeadlessInput::At(int64_t ms) {
  stamp_ = ms;
  return *this;
}

// Hands over the next item. A key byte 0 and its scan code go together, as
// a keyboard delivers them.
void HeadlessInput::Deliver() {
  Item item = std::move(items_.front());
  items_.pop_front();
  // Each delivery restarts the idle clock that Wait uses to give up on an empty script.
  idleSince_ = now_;
  switch (item.kind) {
    case Item::KeyByte:
      PushKey(item.code);
      // Only a following key byte is paired with a 0; a 0 before a mouse item or at the end goes
      // alone.
      if (item.code == 0 && !items_.empty() && items_.front().kind == Item::KeyByte) {
        PushKey(items_.front().code);
        items_.pop_front();
      }
      break;
    case Item::MouseEvent:
      PushMouseReport(item.report);
      break;
    case Item::Motion:
      PushMouseMickeys(item.dx, item.dy);
      break;
    case Item::Call:
      item.fn();
      break;
  }
}

void HeadlessInput::Wait(int timeoutMs) {
  if (items_.empty()) {
    // A loop that waits with a timeout for input that never comes would
    // otherwise run for ever in virtual time.
    if (timeoutMs < 0 || now_ - idleSince_ > 600000) throw ScriptExhausted();
    // An empty script with a timeout only advances time, so a polling loop steps forward until the
    // idle limit.
    now_ += timeoutMs;
    return;
  }
  const Item& next = items_.front();
  if (next.at > now_) {
    // A timeout ending before the next stamp only moves time: now 0, timeout 100, item at 500
    // gives now 100 and no input.
    if (timeoutMs >= 0 && now_ + timeoutMs < next.at) {
      now_ += timeoutMs;
      return;
    }
    // Otherwise time jumps to the stamp and the item is delivered at once, also when there is no
    // timeout.
    now_ = next.at;
  }
  Deliver();
}

// Each reset runs before input is installed, and cached name lookups are forgotten along with the
// devices.
void ResetPlatformForTest(HeadlessInput& input) {
  ResetVideo();
  ResetConsole();
  ResetKeyboard();
  ResetMouseDriver();
  ForgetNameLookup();
  SetInputBackend(&input);
}
