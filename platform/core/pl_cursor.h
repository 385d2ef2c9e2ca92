#pragma once
// The cursor numbers, below the window layer, for code that chooses a pointer
// shape without knowing any widget (a box's sizing strips). The window layer
// shows them (Tscreen, platform/vcl/screen.h).
#include <cstdint>

namespace korvane {

// Cursor numbers: the standard cursors are negative; 0 is the default (the
// arrow); positive numbers name cursors made with Tscreen::addCursor.
using TCursor = int32_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;

} // namespace korvane
