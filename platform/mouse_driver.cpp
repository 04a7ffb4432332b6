// Press, release and motion counters over the queue of terminal reports.
#include "platform/mouse_driver.h"

#include <deque>

#include "platform/input.h"

namespace {
std::deque<MouseReport> gReports;
int gPresses[2] = {0, 0};
int gReleases[2] = {0, 0};
int gRawDx = 0, gRawDy = 0;
int gCursorRow = 11, gCursorCol = 40;
int gTargetRow = 11, gTargetCol = 40;
bool gHaveTarget = false;
int gWheel = 0;  // notches not yet served, + down
bool gEverReported = false;

// Serves the queued reports in order. A left press waits at the head of
// the queue until the program's cursor stands on its cell, and everything
// behind it waits too.
void Advance() {
  while (!gReports.empty()) {
    const MouseReport& r = gReports.front();
    gTargetRow = r.row;
    gTargetCol = r.col;
    gHaveTarget = true;
    if (r.kind == MouseReport::Press) {
      if (r.button == 0 && (gCursorRow != r.row || gCursorCol != r.col)) return;
      ++gPresses[r.button & 1];
    } else if (r.kind == MouseReport::Release) {
      // A release waits until its press has been read: otherwise the
      // routines, which drop stale releases before they look for a press,
      // would drop it and take the button for held.
      if (gPresses[r.button & 1]) return;
      ++gReleases[r.button & 1];
    } else if (r.kind == MouseReport::Wheel) {
      // Notches one way, then the other, in one burst: the first ones are
      // served before the turn counts.
      const int step = r.button == 0 ? -1 : 1;
      if (gWheel != 0 && (gWheel > 0) != (step > 0)) return;
      gWheel += step;
    }
    gReports.pop_front();
  }
}

int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

bool MouseReset() {
  gPresses[0] = gPresses[1] = 0;
  gReleases[0] = gReleases[1] = 0;
  gRawDx = gRawDy = 0;
  gWheel = 0;
  gReports.clear();
  gHaveTarget = false;
  return Backend().MouseReporting();
}

int MousePressInfo(int button) {
  Advance();
  int n = gPresses[button & 1];
  gPresses[button & 1] = 0;
  return n;
}

int MouseReleaseInfo(int button) {
  Advance();
  int n = gReleases[button & 1];
  gReleases[button & 1] = 0;
  return n;
}

void MouseMotion(int& dx, int& dy) {
  Advance();
  dx = gRawDx;
  dy = gRawDy;
  gRawDx = gRawDy = 0;
  if (gHaveTarget) {
    dx += Sign(gTargetCol - gCursorCol) * kMickeysPerCell;
    dy += Sign(gTargetRow - gCursorRow) * kMickeysPerCell;
  }
}

int MouseWheelStep() {
  Advance();
  if (gWheel == 0) return 0;
  const int step = gWheel > 0 ? 1 : -1;
  gWheel -= step;
  return step;
}

bool MouseEverReported() { return gEverReported; }

void MouseTrackCursor(int row, int col) {
  gCursorRow = row;
  gCursorCol = col;
}

void PushMouseReport(const MouseReport& report) {
  gReports.push_back(report);
  gEverReported = true;
}

void PushMouseMickeys(int dx, int dy) {
  if (dx || dy) gEverReported = true;
  gRawDx += dx;
  gRawDy += dy;
}

bool MouseWorkPending() {
  Advance();
  // Releases are left out: only the repeat rule reads them, and a release
  // nobody asks for must not keep the input loops awake.
  if (gPresses[0] || gPresses[1] || gRawDx || gRawDy || gWheel) return true;
  if (!gReports.empty()) return true;
  return gHaveTarget && (gTargetRow != gCursorRow || gTargetCol != gCursorCol);
}

void ResetMouseDriver() {
  gReports.clear();
  gPresses[0] = gPresses[1] = gReleases[0] = gReleases[1] = 0;
  gRawDx = gRawDy = 0;
  gWheel = 0;
  gEverReported = false;
  gCursorRow = 11;
  gCursorCol = 40;
  gHaveTarget = false;
}
