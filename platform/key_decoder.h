// Terminal keys to DOS key codes, at one edge. The terminal backend reads
// curses codes (a key code of KEY_MIN and above, or one CP437 byte) in
// batches: everything that was waiting at once. The decoder turns a batch
// into the codes the keyboard queue holds, so it is tested without a
// terminal. Esc followed at once by another key is Alt + that key; Esc at
// the end of a batch is Esc alone (curses has already waited its escape
// delay before handing it over).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/mouse_driver.h"

struct DosKey {
  bool extended = false;  // read as 0, then code (a scan code)
  uint8_t code = 0;
  friend bool operator==(const DosKey&, const DosKey&) = default;
};

class KeyDecoder {
 public:
  // Curses assigns codes to the modified keys (Ctrl-Right and the like) at
  // start, different per terminal; the backend binds them by terminfo name
  // (BindNamedKeys). A code bound here overrides the fixed table.
  void Bind(int cursesCode, uint8_t scan);
  // Looks every named key of the table up in the running terminal's
  // description and binds the ones it has. Needs curses started.
  void BindNamedKeys();

  // Mouse reports in the batch (SGR "Esc [ < b ; x ; y M/m" and the older
  // "Esc [ M" with three bytes) go to mouse in the order they came, every
  // one of them: a press and its release, or a release and the next press,
  // often share a batch. A press outside the 80 x 25 page is dropped; a
  // release or a move there counts at the nearest cell.
  std::vector<DosKey> Decode(std::span<const int> codes,
                             std::vector<MouseReport>* mouse = nullptr) const;
  // The batch ends part-way into a mouse report: the rest is on its way.
  static bool EndsInsideMouseReport(std::span<const int> codes);

 private:
  struct Binding {
    int code;
    uint8_t scan;
  };
  // The scan code of a curses key code (fixed or bound), or 0.
  uint8_t ScanOf(int code) const;
  std::vector<Binding> bound_;
};
