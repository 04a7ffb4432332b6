// The mouse driver's services, made from the terminal's mouse reports.
//
// A terminal reports where the pointer is; the program instead moves its own
// cursor one cell per poll from motion counts. So the driver turns the
// reported cell into motion toward it, counted from the cell where the
// program last drew its cursor, and holds a press back until that cursor has
// reached the pressed cell: the click lands where the user clicked.
#pragma once
#include <cstdint>

struct MouseReport {
  enum Kind : uint8_t { Move, Press, Release, Wheel };
  Kind kind = Move;
  int button = 0;  // 0 left, 1 right; for Wheel 0 up (away from the user), 1 down
  int row = 1, col = 1;
};

// Mickeys the driver reports per cell of motion toward the pointer: enough
// to pass either motion threshold.
constexpr int kMickeysPerCell = 8;

bool MouseReset();                 // present when the terminal reports the mouse
int MousePressInfo(int button);    // presses since the last call for that button
int MouseReleaseInfo(int button);  // releases since the last call
void MouseMotion(int& dx, int& dy);
// One notch of the wheel, taken from those turned since the last call:
// +1 down (toward the user), -1 up, 0 none. A burst of notches is served
// one per call, in the order they came.
int MouseWheelStep();
// Whether the terminal has sent any mouse report (a move, a click, a
// notch) since the start: the program's own cursor is shown only from
// then on, so that it never hides a letter from a keyboard user.
bool MouseEverReported();

// The cell where the program's own cursor now stands.
void MouseTrackCursor(int row, int col);

// Fed by the backends.
void PushMouseReport(const MouseReport& report);
void PushMouseMickeys(int dx, int dy);  // raw motion, as a relative device gives it
bool MouseWorkPending();                // motion or a press still to be served

void ResetMouseDriver();  // tests
