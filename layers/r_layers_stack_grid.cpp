// Tlayers: the grid with its numbers and the centre cross, and the
// attribution lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_bmSmooth.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "raster/r_bitOps.h"

namespace korvane {

double gridSpacing(double scale, double step) {
  double spacing = 1000;
  if (scale >= 100000)
    spacing = 10000;
  else if (scale < 5000)
    spacing = 100;
  if (step > 0 && step >= spacing / 20) spacing = step;
  return spacing;
}

// The grid lines strictly inside lo..hi, a whole number of spacings each;
// none when they would be more than a screen could part or lie beyond the
// reach of a double's whole numbers.
template <class F> void stackGridLines(double lo, double hi, double spacing, F&& line) {
  if (!(spacing > 0) || !(std::fabs(lo) / spacing < 1e15) || !(std::fabs(hi) / spacing < 1e15))
    return;
  const double k0 = std::trunc(lo / spacing) + 1;
  if ((hi - lo) / spacing > 100000) return;
  for (double k = k0; k * spacing < hi; k += 1) line(k * spacing);
}

void gridNumberText(double value, std::string& whole, std::string& decimals) {
  const double km = value / 1000;
  const double w = std::trunc(km);
  whole = std::to_string(int64_t(w));
  const int64_t metres = std::llround((km - w) * 1000);
  decimals.clear();
  if (metres != 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(std::llabs(metres)));
    decimals = buf;
  }
}

void Tlayers::DrawCopyright(Tview& view) {
  if (copyrightmessages.empty() && !usingArcGIS) return;
  if (!view.canvas) return;
  const bool inner = innerbox.right > innerbox.left && innerbox.bottom > innerbox.top;
  const int32_t ax = inner ? innerbox.left : view.box.left;
  const int32_t ay = inner ? innerbox.bottom : view.box.bottom;
  auto mmPx = [&](double mm) {
    return std::max<int32_t>(1, int32_t(std::lround(mm * view.ppmm() * view.magnify)));
  };
  if (copyrightFontSizeMM < 1) copyrightFontSizeMM = 2.6;
  std::string text = copyrightmessages;
  if (usingArcGIS) text += (text.empty() ? "" : "|") + std::string(arcGisAttribution);
  TStrings lines;
  for (size_t start = 0;;) {
    const size_t bar = text.find('|', start);
    lines.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  Tcanvas& cv = *view.canvas;
  cv.Font.Name = copyrightFont;
  cv.Font.Style = 0;
  cv.Font.Color = 0;
  int32_t points = mmPx(copyrightFontSizeMM);
  cv.Font.SetSize(points);
  auto widest = [&] {
    int32_t w = 0;
    for (const std::string& l : lines) w = std::max(w, cv.TextWidth(l));
    return w;
  };
  const int32_t room = view.box.right - mmPx(3) - ax;
  int32_t wide = widest();
  while (wide > room && points > attributionMinPoints) {
    cv.Font.SetSize(--points);
    wide = widest();
  }
  copyrightPoints = points;
  const int32_t lineH = int32_t(std::lround(points * 1.5));
  const int32_t top = ay - mmPx(1.5) - lineH * int32_t(lines.size());
  if (Tbm24* bm = view.bm24())
    if (TdibSection* dib = bm->bitmap())
      TbmSmooth::FadeRect(*dib,
                          TRect{ax + mmPx(1), top - mmPx(1), ax + wide + mmPx(3), ay - mmPx(1.5)},
                          0xFFFFFF, 60);
  if (Tdc* dc = cv.Handle()) dc->SetTextAlign(TA_LEFT | TA_TOP);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t y = top + int32_t(i) * lineH;
    if (fontman)
      fontman->TopTextOut(cv, ax + mmPx(2), y, lines[i]);
    else
      cv.TextOut(ax + mmPx(2), y, lines[i]);
  }
}

static void stackGridNumber(Tview& view, double value, int32_t px, int32_t py, bool turned);

void Tlayers::DrawGrid(Tview& view) {
  if (printing) return;
  Tlayer* opts = livelayer ? livelayer : (a.empty() ? nullptr : a.front().get());
  if (!opts) return;
  const bool centre = livelayer && livelayer->showCentre;
  if (!opts->showGrid && !centre) return;
  double lx = 0, by = 0, rx = 0, ty = 0;
  view.bounds(lx, by, rx, ty);
  int32_t topRow = 0, bottomRow = 0, leftCol = 0, rightCol = 0, dummy = 0;
  view.screenXY(lx, ty, leftCol, topRow);
  view.screenXY(rx, by, rightCol, bottomRow);
  Tbm24* bm = view.bm24();
  TdibSection* dib = bm ? bm->bitmap() : nullptr;
  if (opts->showGrid && dib) {
    if (!bo) bo = std::make_unique<TBitOps>();
    const double spacing = gridSpacing(view.scale(), opts->showgridstep);
    const uint8_t r = uint8_t(gridcolour & 0xFF), g = uint8_t((gridcolour >> 8) & 0xFF),
                  b = uint8_t((gridcolour >> 16) & 0xFF);
    const int32_t w = bm->width(), h = bm->height();
    auto fade = [&](int32_t x, int32_t y) {
      if (x >= 0 && x < w && y >= 0 && y < h) bo->fadePixel(*dib, x, y, r, g, b, 20);
    };
    stackGridLines(lx, rx, spacing, [&](double x) {
      int32_t col = 0;
      view.screenXY(x, ty, col, dummy);
      for (int32_t y = topRow; y < bottomRow; ++y) fade(col, y);
    });
    stackGridLines(by, ty, spacing, [&](double y) {
      int32_t row = 0;
      view.screenXY(lx, y, dummy, row);
      for (int32_t x = leftCol; x < rightCol; ++x) fade(x, row);
    });
  }
  if (opts->showGrid && opts->showGridNum && view.canvas && units) {
    const double spacing = units->appropriateGrid(view.scale(), 100);
    if (spacing > 0) {
      const int32_t inset = int32_t(std::lround(view.ppmm() * 3.5));
      stackGridLines(lx, rx, spacing, [&](double x) {
        int32_t col = 0;
        view.screenXY(x, ty, col, dummy);
        stackGridNumber(view, x, col, topRow + inset, false);
        stackGridNumber(view, x, col, bottomRow - inset, false);
      });
      stackGridLines(by, ty, spacing, [&](double y) {
        int32_t row = 0;
        view.screenXY(lx, y, dummy, row);
        stackGridNumber(view, y, leftCol + inset, row, true);
        stackGridNumber(view, y, rightCol - inset, row, true);
      });
    }
  }
  // Only on the screen: prints and exports have other pixels per millimetre.
  if (centre && view.canvas && std::fabs(view.ppmm() - osScreen().getppmm()) < 1e-9) {
    int32_t cx = 0, cy = 0;
    view.screenXY(view.centrex, view.centrey, cx, cy);
    Tcanvas& cv = *view.canvas;
    cv.Pen.Color = 0x0000FF;
    cv.Pen.Width = 1;
    cv.Pen.Style = psDot;
    cv.MoveTo(cx - 40, cy);
    cv.LineTo(cx + 40, cy);
    cv.MoveTo(cx, cy - 40);
    cv.LineTo(cx, cy + 40);
    cv.Pen.Style = psSolid;
  }
}

// One grid number centred on (px, py) over a panel faded 30% toward yellow;
// turned numbers read upward. Metres past the whole kilometre follow in
// 7-point type.
static void stackGridNumber(Tview& view, double value, int32_t px, int32_t py, bool turned) {
  Tcanvas& cv = *view.canvas;
  std::string whole, decimals;
  gridNumberText(value, whole, decimals);
  cv.Font.Name = osScreen().fontname();
  cv.Font.Style = 0;
  cv.Font.Color = 0;
  cv.Font.Orientation = turned ? 900 : 0;
  cv.Font.SetSize(7);
  const int32_t decW = decimals.empty() ? 0 : cv.TextWidth(decimals);
  cv.Font.SetSize(9);
  const int32_t wholeW = cv.TextWidth(whole);
  const int32_t textW = wholeW + decW, textH = cv.TextHeight(whole);
  const int32_t pad = osScreen().gp(4);
  int32_t hw = (textW + pad) / 2, hh = (textH + pad) / 2;
  if (turned) std::swap(hw, hh);
  if (Tbm24* bm = view.bm24())
    if (TdibSection* dib = bm->bitmap())
      TbmSmooth::FadeRect(*dib, TRect{px - hw, py - hh, px + hw, py + hh}, 0x00FFFF, 30);
  if (Tdc* dc = cv.Handle()) dc->SetTextAlign(TA_LEFT | TA_TOP);
  // Text is drawn from its top left; a turned number's top left lies at the
  // left of its bottom end.
  if (!turned) {
    const int32_t x0 = px - textW / 2, y0 = py - textH / 2;
    cv.TextOut(x0, y0, whole);
    if (!decimals.empty()) {
      cv.Font.SetSize(7);
      cv.TextOut(x0 + wholeW, y0, decimals);
    }
  } else {
    const int32_t x0 = px - textH / 2, y0 = py + textW / 2;
    cv.TextOut(x0, y0, whole);
    if (!decimals.empty()) {
      cv.Font.SetSize(7);
      cv.TextOut(x0, y0 - wholeW, decimals);
    }
  }
  cv.Font.Orientation = 0;
  cv.Font.SetSize(9);
}

} // namespace korvane
