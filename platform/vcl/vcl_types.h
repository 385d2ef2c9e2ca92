#pragma once
// Shared values of the window layer: the message record that the application
// message hook sees, message numbers, modal results and alignment, with the
// input values of platform/core/pl_input.h (virtual-key codes, shift states,
// mouse buttons) and the cursor numbers of platform/core/pl_cursor.h. Message
// numbers, key codes, cursor numbers and modal results keep the values that
// the program's code compares against.
#include <cstdint>

#include "platform/core/pl_cursor.h"
#include "platform/core/pl_input.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tcontrol;

// A window handle: a number naming one control for its life; 0 is none.
using HWND = uintptr_t;

// One message of the main thread's queue, as the message hook sees it.
struct Tmsg {
  HWND hwnd = 0;        // target control; 0 for a message to the thread
  uint32_t message = 0; // WM_* or a registered message number
  uintptr_t wParam = 0; // key code, button state or wheel delta (high word)
  intptr_t lParam = 0;  // packed point (MAKELPARAM) or message data
  uint32_t time = 0;    // milliseconds since the layer started
  TPoint pt;            // pointer position in screen pixels
};

// Packs two signed 16-bit values as a message parameter (low word first).
constexpr intptr_t MAKELPARAM(int32_t lo, int32_t hi) {
  return intptr_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}
constexpr int32_t GET_X_LPARAM(intptr_t lp) {
  return int16_t(uint16_t(lp & 0xFFFF));
}
constexpr int32_t GET_Y_LPARAM(intptr_t lp) {
  return int16_t(uint16_t((lp >> 16) & 0xFFFF));
}
constexpr int32_t GET_WHEEL_DELTA_WPARAM(uintptr_t wp) {
  return int16_t(uint16_t((wp >> 16) & 0xFFFF));
}

// Message numbers.
constexpr uint32_t WM_NULL = 0x0000, WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006,
                   WM_DISPLAYCHANGE = 0x007E, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
                   WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101,
                   WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
                   WM_IME_COMPOSITION = 0x010F, WM_TIMER = 0x0113, WM_MOUSEMOVE = 0x0200,
                   WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
                   WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
                   WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
                   WM_MOUSEWHEEL = 0x020A, WM_SIZING = 0x0214, WM_MOUSELEAVE = 0x02A3,
                   WM_USER = 0x0400, WM_APP = 0x8000;
// lParam of WM_IME_COMPOSITION: the committed text (else the pre-edit text).
// The text itself is read with ImeCompositionText() while the message is handled.
constexpr intptr_t GCS_COMPSTR = 0x0008, GCS_RESULTSTR = 0x0800;
// Messages made by RegisterWindowMessage lie in this range.
constexpr uint32_t WM_REGISTERED_FIRST = 0xC000, WM_REGISTERED_LAST = 0xFFFF;
// Sent to a control when the pointer enters or leaves it (lParam 0).
constexpr uint32_t CM_MOUSEENTER = 0xB013, CM_MOUSELEAVE = 0xB014;

// Key and button state bits of a mouse message's wParam.
constexpr uintptr_t MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                    MK_MBUTTON = 0x10;
// One notch of the mouse wheel.
constexpr int32_t WHEEL_DELTA = 120;

// Modal results.
using TModalResult = int32_t;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrClose = 8;

// How a control fills its parent's client area.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Edges of the parent that a control with TAlign::alNone keeps its distance to.
using TAnchors = uint32_t;
constexpr TAnchors akLeft = 1, akTop = 2, akRight = 4, akBottom = 8;

} // namespace korvane
