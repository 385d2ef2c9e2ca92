#pragma once
// The displays of the desktop and the program's cursors. The display list is
// the one of platform/shell/sh_displays.h, which the window layer reads from
// the desktop. Under a virtual display (Xvfb, or SDL's dummy driver in tests)
// there is one 96-dpi display.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/shell/sh_displays.h"
#include "platform/vcl/vcl_types.h"

namespace korvane {

class Tcontrol;

// Monitor lookups. Flags as the platform's: 0 none, 1 primary, 2 nearest.
constexpr int32_t MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1,
                  MONITOR_DEFAULTTONEAREST = 2;

class Tscreen {
public:
  // The desktop's displays as SDL reports them, starting the application
  // when it has not started; empty without a display. The reader of the
  // display list, installed when the application object is made.
  static std::vector<Tmonitor> ReadDesktop();
  // Reads the display list again (after a display change).
  void Refresh();
  const std::vector<Tmonitor>& Monitors();
  int32_t MonitorCount() { return int32_t(Monitors().size()); }
  // The primary display (the one holding the point 0,0); a 1920 x 1080 96-dpi
  // stand-in when the desktop reports none.
  Tmonitor PrimaryMonitor();
  // The display holding a screen point; by flag when none does. Handle 0: none.
  Tmonitor MonitorFromPoint(TPoint p, int32_t flag = MONITOR_DEFAULTTONEAREST);
  // The display holding most of a control's window (its form).
  Tmonitor MonitorFromWindow(const Tcontrol* control, int32_t flag = MONITOR_DEFAULTTONEAREST);
  // Size of the primary display and of the whole desktop.
  int32_t Width();
  int32_t Height();
  TRect DesktopRect();
  TRect WorkAreaRect() { return PrimaryMonitor().WorkareaRect; }
  int32_t PixelsPerInch() { return PrimaryMonitor().PixelsPerInch; }

  // Makes a cursor from a 32-bit bitmap (alpha 0 transparent) with its hot spot
  // and returns its number (positive); 0 on failure (platform::lastError says why).
  TCursor AddCursor(const TdibSection& image, int32_t hotX, int32_t hotY);
  // The cursor shown when no control asks for one; crHourGlass while busy.
  TCursor Cursor() const { return fcursor; }
  void SetCursor(TCursor value);

private:
  TCursor fcursor = crDefault;
};

Tscreen& Screen();

} // namespace korvane
