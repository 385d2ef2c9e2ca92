// Monitor dpi and the screen information objects.
#include "graphics/r_dpi.h"

#include <cmath>

#include "graphics/r_Font.h"
#include "graphics/r_Monitors.h"
#include "platform/gdi/canvas.h"
#include "platform/shell/sh_displays.h"

namespace korvane {

namespace {

constexpr int32_t defaultDpi = 96;

int32_t roundEvenDpi(double v) {
  return int32_t(std::nearbyint(v));
}

// Physical size of the screen in millimetres (the primary display).
void screenMM(double& w, double& h) {
  const Tmonitor m = platform::primaryDisplay();
  const int32_t dpi = getdPI(m);
  w = m.WidthMM > 0 ? m.WidthMM : m.BoundsRect.width() * 25.4 / dpi;
  h = m.HeightMM > 0 ? m.HeightMM : m.BoundsRect.height() * 25.4 / dpi;
}

} // namespace

int32_t getdPI(const Tmonitor& monitor) {
  return monitor.PixelsPerInch > 0 ? monitor.PixelsPerInch : defaultDpi;
}

int32_t getdPI(intptr_t monitor) {
  for (const Tmonitor& m : platform::displays())
    if (m.Handle == monitor) return getdPI(m);
  return defaultDpi;
}

int32_t getdPI(const TmonitorRec& monitor) {
  return monitor.dpi > 0 ? monitor.dpi : defaultDpi;
}

// ---- TscreenInfo ----

TscreenInfo::TscreenInfo() = default;

void TscreenInfo::update(const TmyMonitor& monitor) {
  screenMM(fmmw, fmmh);
  hei = monitor.box.height();
  wid = monitor.box.width();
  fppmm = fmmw > 0 ? wid / fmmw : 0;
  fmagnify = 1;
}

int32_t TscreenInfo::px(double mms) const {
  return roundEvenDpi(mms * fppmm);
}

// ---- TscreenInfo2 ----

TscreenInfo2::TscreenInfo2() {
  magnify = 1;
  refresh();
}

void TscreenInfo2::refresh() {
  const Tmonitor m = platform::primaryDisplay();
  pixwidth = m.BoundsRect.width();
  pixheight = m.BoundsRect.height();
  screenMM(mmwidth, mmheight);
  ppmm = mmwidth > 0 ? pixwidth / mmwidth : defaultDpi / 25.4;
}

void TscreenInfo2::doRefresh(TzqObject*) {
  refresh();
}

int32_t TscreenInfo2::px(double mms) const {
  const int32_t v = roundEvenDpi(mms * ppmm * magnify);
  return v == 0 && mms > 0 ? 1 : v;
}

int32_t TscreenInfo2::fontSize(const std::string& fontname, double mms) const {
  const double factor = fontman ? fontman->fontfactor(fontname) : 1.0;
  return px(mms * factor * 1.05);
}

int32_t TscreenInfo2::fontSize(const Tcanvas& canvas, double mms) const {
  return fontSize(canvas.Font.Name, mms);
}

} // namespace korvane
