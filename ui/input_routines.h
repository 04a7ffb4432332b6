// The eight input routines: each waits for a key or a mouse click and
// returns one key code. A click is turned into the key its label names,
// looked up in the routine's region table; a right click is Esc. A returned
// 0 is an extended key whose scan code follows: from PendingScanCode when
// the key came from a click, else from the keyboard (NextScanCode does both).
#pragma once
#include <cstdint>

// The mouse driver's calls as the routines use them.
void PollButtonPress(uint8_t& button, bool& clicked);  // 2 right (served first), 1 left
void PollLeftRelease(uint8_t& button, bool& released);
// Resets the driver when the mouse is wanted (clearing MouseEnabled when
// none answers) and the link screen's button state.
void StartMouse(uint8_t& linkScreenButtonState);

uint8_t LinkScreenInput(bool& keyFromMouse, int32_t pageTop, uint8_t& buttonState);
// The reader's page: the link screen's page clicks and repeat rule, with
// regions over the reader's own command row and key row.
uint8_t ReaderInput(bool& keyFromMouse, int32_t pageTop, uint8_t& buttonState);
uint8_t EditorInput(bool& keyFromMouse, uint8_t& buttonState);
uint8_t QuestionInput();
uint8_t MessageInput();
uint8_t HelpInput();
uint8_t MenuInput();
uint8_t FileListInput();
uint8_t PromptInput(bool& keyFromMouse);

// The scan code that follows a returned 0.
uint8_t NextScanCode(bool keyFromMouse);
