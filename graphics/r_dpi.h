#pragma once
// The dpi of a monitor and the screen information objects: the selected
// monitor's size in pixels and millimetres (TscreenInfo) and the desktop's
// (TscreenInfo2), with millimetre-to-pixel conversions and font pixel sizes.
#include <cstdint>
#include <string>

#include "graphics/win_base.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TzqObject;
class Tcanvas;
struct Tmonitor;
struct TmyMonitor;

// The raw (physical) dpi of the monitor with that platform handle; 96 when the
// desktop does not say or no monitor has the handle.
int32_t getdPI(intptr_t monitor);
// The same for a display of the display list (platform/shell/sh_displays.h).
int32_t getdPI(const Tmonitor& monitor);
// The dpi recorded in a monitor record; 96 when it is not positive.
int32_t getdPI(const TmonitorRec& monitor);

// Screen information of the selected monitor.
class TscreenInfo {
public:
  TscreenInfo(); // every field 0
  TscreenInfo(const TscreenInfo&) = delete;
  TscreenInfo& operator=(const TscreenInfo&) = delete;
  virtual ~TscreenInfo() = default;
  // Reads the screen's physical size and the monitor's box; fontMagnifier becomes 1.
  void update(const TmyMonitor& monitor);
  // round(mms x ppmm), halves to even.
  int32_t px(double mms) const;

  double ppmm() const { return fppmm; }
  double mmwidth() const { return fmmw; }
  double mmheight() const { return fmmh; }
  double fontMagnifier() const { return fmagnify; }
  int32_t pixelWidth() const { return wid; }
  int32_t pixelHeight() const { return hei; }

  // The monitor factor in every screen size of the environment object, which
  // sets it directly; 1 after every update.
  double fmagnify = 0;

private:
  int32_t fdpi = 0; // not set by any operation
  double fppmm = 0; // pixels per millimetre: wid / fmmw
  double fmmw = 0;  // physical width, millimetres
  double fmmh = 0;  // physical height, millimetres
  int32_t wid = 0;  // width of the monitor's box, pixels
  int32_t hei = 0;  // height of the monitor's box, pixels

public:
  const int32_t& width = wid; // the environment object's name for pixelWidth
};

// Screen information of the whole desktop.
class TscreenInfo2 {
public:
  TscreenInfo2(); // magnify 1, then refresh
  TscreenInfo2(const TscreenInfo2&) = delete;
  TscreenInfo2& operator=(const TscreenInfo2&) = delete;
  // Reads the desktop's size in pixels and millimetres again.
  void refresh();
  // Notify-event form of refresh, for TmyMonitors::onChange.
  void doRefresh(TzqObject* sender);
  // round(mms x ppmm x magnify), halves to even; 1 for a positive length that rounds to 0.
  int32_t px(double mms) const;
  // Pixel height to ask for so that the letters of `fontname` are `mms` high
  // (the font manager's factor of the font, x 1.05).
  int32_t fontSize(const std::string& fontname, double mms) const;
  int32_t fontSize(const Tcanvas& canvas, double mms) const;

  double magnify = 1;    // magnification of every px result
  int32_t pixwidth = 0;  // desktop width, pixels
  int32_t pixheight = 0; // desktop height, pixels
  double mmwidth = 0;    // desktop width, millimetres
  double mmheight = 0;   // desktop height, millimetres
  double ppmm = 0;       // pixwidth / mmwidth

  int32_t& width = pixwidth; // the environment object's name for pixwidth
};

} // namespace korvane
