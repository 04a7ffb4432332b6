// PC scan codes of the extended keys the program reacts to, named once.
#pragma once
#include <cstdint>

namespace scan {
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41,
                  F8 = 0x42, F9 = 0x43, F10 = 0x44;
constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F,
                  Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
constexpr uint8_t ShiftTab = 0x0F, CtrlLeft = 0x73, CtrlRight = 0x74, CtrlPgDn = 0x76,
                  CtrlPgUp = 0x84;
constexpr uint8_t AltY = 0x15, AltN = 0x31, AltC = 0x2E, AltD = 0x20;
// A notch of the mouse wheel, as the page screens' input routines hand it
// over: codes that no key of a PC keyboard sends.
constexpr uint8_t WheelUp = 0xF1, WheelDown = 0xF2;
}  // namespace scan

namespace key {
constexpr uint8_t Backspace = 8, Tab = 9, LineFeed = 10, Enter = 13, Esc = 27;
}
