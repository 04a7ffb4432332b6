// Keyboard with DOS meaning, the input backend behind it, and the clock.
//
// An ordinary key reads as its code; an extended key reads as 0 followed by
// its scan code (scan_codes.h). Backends (terminal.cpp for a real terminal,
// headless.cpp for tests) decode what arrives and push it here. The mouse
// reports they decode go to mouse_driver.h.
#pragma once
#include <cstdint>
#include <string>

class InputBackend {
 public:
  virtual ~InputBackend() = default;
  // Brings the page to the screen; called before every wait.
  virtual void Present() = 0;
  // Waits up to timeoutMs (negative: without limit) until input arrives,
  // decodes it into the key queue and the mouse driver, and returns.
  virtual void Wait(int timeoutMs) = 0;
  // A pause that does not read input.
  virtual void Sleep(int ms) = 0;
  // A steady clock in milliseconds (the headless backend's is virtual).
  virtual int64_t ClockMs();
  // Drops what the terminal has sent and not yet been read.
  virtual void FlushInput() = 0;
  // Whether the terminal reports mouse events at all. Asking is the
  // driver's reset: a terminal that can report is switched to reporting
  // from then on. Until then (and never, while the mouse is not wanted)
  // reporting stays off, so that the terminal's own selection and wheel
  // keep working.
  virtual bool MouseReporting() = 0;
  // Sounds the terminal's bell.
  virtual void Bell() {}
};

// The backend in use; a do-nothing one until a terminal or a test sets one.
void SetInputBackend(InputBackend* backend);
InputBackend& Backend();

void PushKey(uint8_t code);
void PushExtendedKey(uint8_t scan);

bool KeyPressed();     // a key is waiting (does not block)
uint8_t ReadKey();     // waits for a key; 0 means a scan code follows
void FlushKeyboard();  // discard every key in the keyboard buffer
// Waits ms, reading the terminal meanwhile: keys go to the keyboard queue
// and mouse reports into the driver's counters as they come, as a DOS
// keyboard buffer and mouse driver took them under interrupt.
void Delay(int ms);

// Waits until a key, a mouse event or the timeout comes, whichever is first;
// returns at once when something is already waiting. Polling loops call it
// so that they never spin.
void WaitForInput(int timeoutMs);

// Work that goes on while the program waits for the user (a printer that
// still owes bytes): called after every wait, and the waits wake at least
// every kIdleWorkMs while it is set. It returns false when it is done,
// which removes it. One at a time; nullptr removes it.
using IdleWork = bool (*)();
constexpr int kIdleWorkMs = 50;
void SetIdleWork(IdleWork work);

void ResetKeyboard();  // empties the queue (tests)

// The bell: a key refused (a character with no CP437 form, a full line).
void Beep();
// Drops the characters (32-126, 128-255) waiting at the head of the key
// queue, up to the first other key: the rest of a paste that cannot go in.
// Returns how many went.
int DropWaitingCharacters();

// Empties the key queue into the bytes a terminal sends for its keys, for
// a child program started with keys typed ahead of it: on DOS they stayed
// in the keyboard buffer for the child. Backspace is DEL, codes from 80h
// on are the UTF-8 of their CP437 character, the cursor and editing keys
// their xterm sequences; other extended keys have no form and are dropped.
std::string TakeTypeAhead();
