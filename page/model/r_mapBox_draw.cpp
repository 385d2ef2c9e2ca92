// Drawing a map box: the map content (through the draw-map event, kept as a
// preview on screen), the collar with its ticks, grid numbers and corner
// values, grid lines blended into the bitmap, the latitude/longitude labels,
// the margin texts and the location rectangles.
// Operations: TmapBox::DrawMap, Draw, DrawCollar, DrawLLgrid, DrawLocation,
// drawDragBox, LLtext, gridTextParts, gridTextShown, snapCorner, px.
//
// Grid lines, ticks and numbers are drawn only where their interval is at
// least two output pixels, so that a fine stored step on a small-scale map
// costs no more than a coarse one.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "coords/r_LL.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_mapCore.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

constexpr double kMapboxMinGap = 2.0;    // output pixels between grid positions, at least
constexpr int32_t kMapboxMaxText = 4000; // texts taller than this (pixels) are not drawn
constexpr int32_t kMapboxMaxPen = 10000; // pixels

bool mapboxTextFits(int32_t height) {
  return height != 0 && std::abs(int64_t(height)) <= kMapboxMaxText;
}

TRect mapboxClip(const TdibSection& bm, const TRect& view, TRect r) {
  r.left = std::max({r.left, 0, view.left});
  r.top = std::max({r.top, 0, view.top});
  r.right = std::min({r.right, bm.width(), view.right});
  r.bottom = std::min({r.bottom, bm.height(), view.bottom});
  return r;
}

bool mapboxEmpty(const TRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

void mapboxBlend(TdibSection& bm, const TRect& r, int32_t colour, double opacity) {
  const int32_t t[3] = {(colour >> 16) & 255, (colour >> 8) & 255, colour & 255};
  if (r.right <= r.left || r.bottom <= r.top || opacity == 0 || std::isnan(opacity)) return;
  if (opacity == 100) {
    // The blend at full opacity is the colour itself: the rows are filled,
    // a run of whole pixels at a time.
    const size_t bytes = size_t(r.right - r.left) * 3;
    uint8_t run[48];
    for (size_t i = 0; i < sizeof run; i += 3) {
      run[i] = uint8_t(t[0]);
      run[i + 1] = uint8_t(t[1]);
      run[i + 2] = uint8_t(t[2]);
    }
    for (int32_t y = r.top; y < r.bottom; ++y) {
      uint8_t* p = bm.scanLine(y) + size_t(r.left) * 3;
      size_t done = std::min(bytes, sizeof run);
      std::memcpy(p, run, done);
      while (done < bytes) {
        const size_t n = std::min(done, bytes - done);
        std::memcpy(p + done, p, n);
        done += n;
      }
    }
    return;
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* p = bm.scanLine(y) + size_t(r.left) * 3;
    for (int32_t x = r.left; x < r.right; ++x, p += 3)
      for (int k = 0; k < 3; ++k)
        p[k] = uint8_t(
            std::clamp(int32_t(std::nearbyint(p[k] + (t[k] - p[k]) * opacity / 100.0)), 0, 255));
  }
}

// Blends every pixel of `outer` outside `hole` (both clipped by `clip`).
void mapboxRing(TdibSection& bm, const TRect& clip, const TRect& outer, const TRect& hole,
                int32_t colour, double opacity) {
  const TRect o = mapboxClip(bm, clip, outer);
  if (mapboxEmpty(o)) return;
  mapboxBlend(bm, mapboxClip(bm, o, TRect{o.left, o.top, o.right, hole.top}), colour, opacity);
  mapboxBlend(bm, mapboxClip(bm, o, TRect{o.left, hole.bottom, o.right, o.bottom}), colour,
              opacity);
  mapboxBlend(bm, mapboxClip(bm, o, TRect{o.left, hole.top, hole.left, hole.bottom}), colour,
              opacity);
  mapboxBlend(bm, mapboxClip(bm, o, TRect{hole.right, hole.top, o.right, hole.bottom}), colour,
              opacity);
}

// The multiples of `step` strictly between a and b, in order; none when
// they would lie closer than the minimum gap (gap = step in pixels).
std::vector<double> mapboxMultiples(double a, double b, double step, double pixelsPerStep) {
  std::vector<double> out;
  if (!(step > 0) || !std::isfinite(step) || !(pixelsPerStep >= kMapboxMinGap)) return out;
  double k = std::floor(a / step) + 1;
  for (; k * step < b && out.size() < 1000000; k += 1)
    if (k * step > a) out.push_back(k * step);
  return out;
}

} // namespace

TmapBox::TmapBox() = default;
TmapBox::~TmapBox() = default;

int32_t TmapBox::px(double mm) const {
  const double v = std::nearbyint(mm * ppmm);
  if (!std::isfinite(v)) return 0;
  const int32_t r = int32_t(std::clamp(v, -1e6, 1e6));
  return r == 0 && mm > 0 ? 1 : r;
}

void TmapBox::gridInterval(double& step, int32_t& subdivs) const {
  if (gridStep != 0) {
    step = gridStep;
    subdivs = 10;
    return;
  }
  subdivs = 10;
  step = units ? units->appropriateGrid(scale, 50, subdivs) : 1000;
  if (!(step > 0) || !std::isfinite(step)) step = 1000;
  if (subdivs < 1) subdivs = 10;
}

void TmapBox::gridTextParts(double value, std::string& small, std::string& large,
                            std::string& tail) {
  small.clear();
  large.clear();
  tail.clear();
  const double r = std::nearbyint(value);
  if (!std::isfinite(r) || std::fabs(r) > 9e15) return;
  const std::string s = std::to_string(int64_t(r));
  if (s == "0") {
    large = "0";
    return;
  }
  const size_t n = s.size();
  tail = s.substr(n > 3 ? n - 3 : 0);
  const std::string rest = n > 3 ? s.substr(0, n - 3) : std::string();
  large = rest.substr(rest.size() > 2 ? rest.size() - 2 : 0);
  small = rest.size() > 2 ? rest.substr(0, rest.size() - 2) : std::string();
}

std::string TmapBox::gridTextShown(double value, bool corner) {
  std::string s, l, t;
  gridTextParts(value, s, l, t);
  if (corner) return s + l + t;
  if (t == "000" && l != "00") return l;
  if (t == "000") return s + l + t;
  return l + t;
}

double TmapBox::snapCorner(double value, double minor) {
  const double t = minor / 10;
  if (!(t > 0) || !std::isfinite(t)) return value;
  const double m = std::nearbyint(value / t) * t;
  return std::fabs(value - m) <= t / 5 ? m : value;
}

int32_t TmapBox::doGridText(Tcanvas& canvas, int32_t x, int32_t y, double value, double size,
                            bool corner, bool draw) {
  std::string parts[3];
  gridTextParts(value, parts[0], parts[1], parts[2]);
  bool shown[3] = {true, true, true};
  if (!corner) {
    if (parts[2] == "000" && parts[1] != "00")
      shown[0] = shown[2] = false;
    else if (parts[2] != "000")
      shown[0] = false;
  }
  const double sizes[3] = {0.7 * size, size, size / 2};
  int32_t heights[3], width = 0, widths[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    if (!shown[i] || parts[i].empty()) continue;
    if (!(sizes[i] * ppmm <= kMapboxMaxText)) return 0;
    heights[i] = fontman->fontHeight(canvas, canvas.Font.Name, ppmm, sizes[i]);
    if (!mapboxTextFits(heights[i])) return 0;
    canvas.Font.Height = heights[i];
    widths[i] = canvas.TextWidth(parts[i]);
    width += widths[i];
  }
  if (!draw) return width;
  const int32_t turn = canvas.Font.Orientation;
  if (turn != 0) {
    // Turned a quarter: the parts follow each other up the page (900) or
    // down it (-900) from y, the tops of their figures on the line x, as
    // the tops of unturned parts are on their line.
    const uint32_t keep =
        canvas.Handle() ? canvas.Handle()->SetTextAlign(TA_LEFT | TA_BASELINE) : 0;
    int32_t at = y;
    for (int i = 0; i < 3; ++i) {
      if (!shown[i] || parts[i].empty()) continue;
      canvas.Font.Height = heights[i];
      const int32_t cap = int32_t(std::nearbyint(fontman->VisualFontHeight(canvas)));
      canvas.TextOut(turn > 0 ? x + cap : x - cap, at, parts[i]);
      at += turn > 0 ? -widths[i] : widths[i];
    }
    if (canvas.Handle()) canvas.Handle()->SetTextAlign(keep);
    return width;
  }
  int32_t at = corner ? x : x - width / 2;
  for (int i = 0; i < 3; ++i) {
    if (!shown[i] || parts[i].empty()) continue;
    canvas.Font.Height = heights[i];
    fontman->TopTextOut(canvas, at, y, parts[i]);
    at += widths[i];
  }
  return width;
}

std::string TmapBox::marginText(const std::string& text) {
  std::string s = text;
  const std::string scaleText = units ? units->scalestr(scale) : "1:" + std::to_string(scale);
  for (size_t at = s.find("<scale>"); at != std::string::npos; at = s.find("<scale>", at)) {
    s.replace(at, 7, scaleText);
    at += scaleText.size();
  }
  if (onDetoken) s = onDetoken(s);
  return s;
}

void TmapBox::DrawMap(Tview& view, const TRect& b, const Tview* projectView, bool printing) {
  try {
    if (!bm) return;
    pendingBox = mapboxClip(*bm, view.box, b);
    if (mapboxEmpty(pendingBox)) return;
    lastDrawBox = b;
    box = b;
    if (!specifyCentre) {
      centrex = projectView ? projectView->centrex : originalX;
      centrey = projectView ? projectView->centrey : originalY;
    }
    if (!specifyScale) {
      if (projectView && projectView->scale() > 0) {
        scale = projectView->scale();
      } else {
        if (!(originalScale > 0)) originalScale = 10000;
        scale = originalScale;
      }
    }
    if (!(scale > 0) || !std::isfinite(scale)) scale = 10000;
    const double wmm = p && p->fwidth > 0 ? p->fwidth : 1;
    ppmm = (b.right - b.left) / wmm;
    if (!(ppmm > 0)) return;
    pendingMp = scale / (ppmm * 1000);
    lastmp = pendingMp;
    const int32_t pw = pendingBox.right - pendingBox.left, ph = pendingBox.bottom - pendingBox.top;
    // A printed page is drawn in bands: a band crossing a sliver of a large
    // box still draws its part of the map.
    const bool big =
        printing ? b.right - b.left > 100 && b.bottom - b.top > 100 : pw > 100 && ph > 100;
    Tmapdata* rec = owner;
    if (rec && !rec->forceRedraw && showPreview && big && !printing && rec->lastmp == pendingMp &&
        rec->previewBm->ok() && rec->previewBm->width() == pw && rec->previewBm->height() == ph) {
      for (int32_t y = 0; y < ph; ++y)
        std::copy_n(rec->previewBm->scanLine(y), size_t(pw) * 3,
                    bm->scanLine(pendingBox.top + y) + size_t(pendingBox.left) * 3);
      return;
    }
    pendingX = centrex +
               ((pendingBox.left + pendingBox.right) / 2.0 - (b.left + b.right) / 2.0) * pendingMp;
    pendingY = centrey -
               ((pendingBox.top + pendingBox.bottom) / 2.0 - (b.top + b.bottom) / 2.0) * pendingMp;
    pendingView = &view;
    mapboxBlend(*bm, pendingBox, 0xFFFFFF, 100);
    // A box naming another project that could not be read shows no map.
    const bool otherMissing = p && !p->filename.empty() && !mapCore;
    if (onDrawMap && (showPreview || printing) && big && !otherMissing) {
      Tbm24 part;
      part.setsize(pw, ph);
      part.fillWhite();
      Tview v;
      v.canvas = part.canvas();
      v.setbm24(&part);
      v.setppmm(ppmm);
      TRect inner = pendingInnerBox;
      inner.left -= pendingBox.left;
      inner.right -= pendingBox.left;
      inner.top -= pendingBox.top;
      inner.bottom -= pendingBox.top;
      TmapCore* other = p && !p->filename.empty() ? mapCore.get() : nullptr;
      log("onDrawMap a");
      ++mapCalls;
      onDrawMap(v, TRect{0, 0, pw, ph}, inner, pendingX, pendingY, pendingMp, other);
      log("onDrawMap b");
      // Whatever the layers drew (lines, captions and live objects as well
      // as fills) shows only inside the map frame; the collar's room round
      // it stays white for the collar.
      const TdibSection* src = part.getBitmap();
      const TRect frame = mapboxEmpty(pendingInnerBox) ? b : pendingInnerBox;
      const int32_t fx0 = std::clamp(frame.left - pendingBox.left, 0, pw);
      const int32_t fx1 = std::clamp(frame.right - pendingBox.left, fx0, pw);
      const int32_t fy0 = std::clamp(frame.top - pendingBox.top, 0, ph);
      const int32_t fy1 = std::clamp(frame.bottom - pendingBox.top, fy0, ph);
      if (src && src->ok() && src->width() >= pw && src->height() >= ph && fx1 > fx0)
        for (int32_t y = fy0; y < fy1; ++y)
          std::copy_n(src->scanLine(y) + size_t(fx0) * 3, size_t(fx1 - fx0) * 3,
                      bm->scanLine(pendingBox.top + y) + size_t(pendingBox.left + fx0) * 3);
      if (!printing && rec && showPreview) {
        rec->previewBm->create(pw, ph, 24);
        for (int32_t y = 0; y < ph && rec->previewBm->ok(); ++y)
          std::copy_n(bm->scanLine(pendingBox.top + y) + size_t(pendingBox.left) * 3,
                      size_t(pw) * 3, rec->previewBm->scanLine(y));
        rec->lastmp = pendingMp;
        rec->previewFull = pendingBox == b;
      }
    } else if (view.canvas && !otherMissing) {
      Tcanvas& cv = *view.canvas;
      cv.Pen.Color = 0xC0C0C0;
      cv.Pen.Width = 1;
      cv.Pen.Style = psSolid;
      cv.MoveTo(b.left, b.top);
      cv.LineTo(b.right, b.bottom);
      cv.MoveTo(b.right, b.top);
      cv.LineTo(b.left, b.bottom);
    }
    if (view.canvas) {
      view.canvas->Pen.Color = 0;
      view.canvas->Pen.Width = 1;
      view.canvas->Brush.Color = 0xFFFFFF;
      view.canvas->Brush.Style = bsSolid;
    }
    log("drawMap end");
  } catch (...) {
    log("DrawMap ERROR");
  }
  view.magnify = 1;
}

void TmapBox::Draw(Tview& view, const TRect& b, double outPpmm) {
  ppmm = outPpmm;
  outerBox = b;
  if ((collarType >= c_single && collarType <= c_fullll) || (collarType == c_none && withGrid))
    DrawCollar(view, b, outPpmm);
  if (!view.canvas) return;
  Tcanvas& cv = *view.canvas;
  cv.Font.Name = marginFont;
  if (!(marginTextSize * ppmm <= kMapboxMaxText)) return;
  cv.Font.Height = fontman->fontHeight(cv, marginFont, ppmm, marginTextSize);
  if (!mapboxTextFits(cv.Font.Height)) return;
  cv.Font.Color = marginTextColour;
  cv.Font.Style = (marginBold ? fsBold : 0) | (marginItalic ? fsItalic : 0);
  cv.Font.Orientation = 0;
  const int32_t d = px(marginTextSize * 0.4);
  const int32_t mid = (outerBox.left + outerBox.right) / 2;
  const std::string* row[2][3] = {{&tltext, &tmtext, &trtext}, {&bltext, &bmtext, &brtext}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      if (row[r][c]->empty()) continue;
      const std::string s = marginText(*row[r][c]);
      if (s.empty()) continue;
      const int32_t w = cv.TextWidth(s);
      const int32_t x = c == 0 ? outerBox.left : c == 1 ? mid - w / 2 : outerBox.right - w;
      if (r == 0)
        fontman->BaseTextOut(cv, x, outerBox.top - d, s);
      else
        fontman->TopTextOut(cv, x, outerBox.bottom + d, s);
    }
}

void TmapBox::DrawCollar(Tview& view, const TRect& b, double outPpmm) {
  if (!bm) return;
  ppmm = outPpmm;
  if (!(ppmm > 0) || !(scale > 0)) return;
  const double fmp = scale / (ppmm * 1000);
  outerBox = b;
  const bool labelled = collarType == c_numbered || collarType == c_full || collarType == c_fullll;
  auto grow = [](const TRect& r, int32_t by) {
    return TRect{r.left - by, r.top - by, r.right + by, r.bottom + by};
  };
  if (collarType == c_full || collarType == c_fullll) {
    outerBox = grow(b, px(collarwidth + framewidth));
    mapboxRing(*bm, view.box, outerBox, grow(b, px(framewidth)), collarcolour, opacity);
  }
  double step = 1000;
  int32_t subdivs = 10;
  gridInterval(step, subdivs);
  const double minor = step / subdivs;
  const int32_t i = px(framewidth);
  int32_t m = px(framewidth * 0.4), h = 0, g = 0;
  if (collarType == c_simple) {
    h = i;
    m = 0;
  } else if (labelled) {
    g = px(gridfontht / 3 + framewidth);
    h = px(framewidth + gridfontht / 5);
  }
  const TRect F = grow(b, i);
  if (collarType == c_simple || collarType == c_numbered) outerBox = F;
  if (opacity > 0 && collarType >= c_simple) mapboxRing(*bm, view.box, F, b, 0xFFFFFF, opacity);
  x1 = centrex - (b.right - b.left) / 2.0 * fmp;
  x2 = centrex + (b.right - b.left) / 2.0 * fmp;
  y1 = centrey - (b.bottom - b.top) / 2.0 * fmp;
  y2 = centrey + (b.bottom - b.top) / 2.0 * fmp;
  const std::vector<double> xs = mapboxMultiples(x1, x2, step, step / fmp);
  const std::vector<double> ys = mapboxMultiples(y1, y2, step, step / fmp);
  const std::vector<double> mxs = mapboxMultiples(x1, x2, minor, minor / fmp);
  const std::vector<double> mys = mapboxMultiples(y1, y2, minor, minor / fmp);
  auto sx = [&](double v) { return b.left + int32_t(std::nearbyint((v - x1) / fmp)); };
  auto sy = [&](double v) { return b.bottom - int32_t(std::nearbyint((v - y1) / fmp)); };
  if (withGrid) {
    const int32_t w = std::clamp(px(gridlinewidth), 1, kMapboxMaxPen);
    for (double v : xs) {
      const int32_t x = sx(v) - w / 2;
      mapboxBlend(*bm, mapboxClip(*bm, view.box, TRect{x, b.top, x + w, b.bottom + 1}), gridcolour,
                  gridOpacity);
    }
    for (double v : ys) {
      const int32_t y = sy(v) - w / 2;
      mapboxBlend(*bm, mapboxClip(*bm, view.box, TRect{b.left, y, b.right + 1, y + w}), gridcolour,
                  gridOpacity);
    }
  }
  if (!view.canvas) return;
  Tcanvas& cv = *view.canvas;
  cv.Pen.Color = 0;
  cv.Pen.Style = psSolid;
  cv.Pen.Width = std::max(1, px(0.1));
  cv.Brush.Style = bsClear;
  cv.Font.Name = gridfontname;
  cv.Font.Color = gridcolour;
  cv.Font.Style = (gridbold ? fsBold : 0) | (griditalic ? fsItalic : 0);
  cv.Font.Orientation = 0;
  auto line = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    cv.MoveTo(ax, ay);
    cv.LineTo(bx, by);
  };
  if (collarType >= c_simple) {
    const int32_t fh = px(gridfontht);
    int32_t W = 0;
    if (labelled) {
      cv.Font.Orientation = 0;
      const int32_t off = px(0.8 * gridfontht);
      const double ex[2] = {snapCorner(x1, minor), snapCorner(x2, minor)};
      const double ny[2] = {snapCorner(y1, minor), snapCorner(y2, minor)};
      // Eastings at the four corners.
      for (int top = 0; top < 2; ++top)
        for (int right = 0; right < 2; ++right) {
          const double v = ex[right];
          const int32_t w = doGridText(cv, 0, 0, v, gridfontht, true, false);
          const int32_t cx = right ? b.right : b.left, cy = top ? b.top : b.bottom;
          const int32_t x = right ? cx - off - w : cx + off;
          const int32_t y = top ? b.top - g - fh : b.bottom + g;
          doGridText(cv, x, y, v, gridfontht, true, true);
          const int32_t out = top ? -(g + px(gridfontht / 2)) : g + px(gridfontht / 2);
          line(cx, cy, cx, cy + out);
          line(cx, cy + out, cx + (right ? -px(gridfontht / 2) : px(gridfontht / 2)), cy + out);
          W = std::max(W, w);
        }
      // Northings, turned to read along the sides.
      for (int top = 0; top < 2; ++top)
        for (int right = 0; right < 2; ++right) {
          const double v = top ? ny[1] : ny[0];
          const int32_t w = doGridText(cv, 0, 0, v, gridfontht, true, false);
          const int32_t cx = right ? b.right : b.left, cy = top ? b.top : b.bottom;
          cv.Font.Orientation = right ? -900 : 900;
          const int32_t along = top ? (right ? off : off + w) : (right ? -off - w : -off);
          const int32_t x = right ? cx + g + fh : cx - g - fh;
          doGridText(cv, x, cy + along, v, gridfontht, true, true);
          cv.Font.Orientation = 0;
          const int32_t out = right ? g + px(gridfontht / 2) : -(g + px(gridfontht / 2));
          line(cx, cy, cx + out, cy);
          line(cx + out, cy, cx + out, cy + (top ? px(gridfontht / 2) : -px(gridfontht / 2)));
          W = std::max(W, w);
        }
    }
    for (double v : xs) {
      const int32_t x = sx(v);
      line(x, b.top - h, x, b.top);
      if (labelled && x - b.left >= 2 * W && b.right - x >= 2 * W) {
        doGridText(cv, x, b.top - g - fh, v, gridfontht, false, true);
        doGridText(cv, x, b.bottom + g, v, gridfontht, false, true);
      }
      line(x, b.bottom + h, x, b.bottom);
    }
    if (m > 0) {
      line(b.left, b.top - m, b.right, b.top - m);
      line(b.left, b.bottom + m, b.right, b.bottom + m);
      for (double v : mxs) {
        line(sx(v), b.top - m, sx(v), b.top);
        line(sx(v), b.bottom + m, sx(v), b.bottom);
      }
    }
    for (double v : ys) {
      const int32_t y = sy(v);
      line(b.left - h, y, b.left, y);
      if (labelled && y - b.top >= 2 * W && b.bottom - y >= 2 * W) {
        const int32_t w = doGridText(cv, 0, 0, v, gridfontht, false, false);
        cv.Font.Orientation = 900;
        doGridText(cv, b.left - g - fh, y + w / 2, v, gridfontht, false, true);
        cv.Font.Orientation = -900;
        doGridText(cv, b.right + g + fh, y - w / 2, v, gridfontht, false, true);
        cv.Font.Orientation = 0;
      }
      line(b.right, y, b.right + h, y);
    }
    if (m > 0) {
      line(b.left - m, b.top, b.left - m, b.bottom);
      line(b.right + m, b.top, b.right + m, b.bottom);
      for (double v : mys) {
        line(b.left - m, sy(v), b.left, sy(v));
        line(b.right, sy(v), b.right + m, sy(v));
      }
    }
    cv.Pen.Width = std::max(1, px(0.4));
    cv.Rectangle(F);
    cv.Pen.Width = std::max(1, px(0.25));
    line(F.left, b.top, F.right, b.top);
    line(F.left, b.bottom, F.right, b.bottom);
    line(b.left, F.top, b.left, F.bottom);
    line(b.right, F.top, b.right, F.bottom);
  }
  if (collarType == c_fullll) DrawLLgrid(view, outerBox, b);
  if (collarType >= c_single) {
    cv.Pen.Color = 0;
    cv.Pen.Width = std::clamp(px(linewidth), 1, kMapboxMaxPen);
    cv.Brush.Style = bsClear;
    cv.Rectangle(outerBox);
  }
  cv.Pen.Width = 1;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = 0xFFFFFF;
}

std::string TmapBox::LLtext(double value, int32_t unit, bool complete, bool latitude) {
  const bool negative = value < 0;
  double v = std::nearbyint(std::fabs(value) * 360) / 360;
  std::string s;
  auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (unit == 0) {
    s = std::to_string(int64_t(std::nearbyint(v)));
  } else if (unit == 1) {
    int64_t D = int64_t(std::floor(v));
    int64_t M = int64_t(std::nearbyint((v - D) * 60));
    if (M == 60) {
      ++D;
      M = 0;
    }
    if (complete || M == 0) s = std::to_string(D) + "\xC2\xB0 ";
    s += two(M) + "'";
  } else {
    int64_t D = int64_t(std::floor(v));
    const double mins = (v - D) * 60;
    int64_t M = int64_t(std::floor(mins + 1e-9));
    int64_t S = int64_t(std::nearbyint((mins - M) * 60));
    if (S == 60) {
      ++M;
      S = 0;
    }
    if (M == 60) {
      ++D;
      M = 0;
    }
    if (complete || (M == 0 && S == 0)) s = std::to_string(D) + "\xC2\xB0 ";
    if (complete || S == 0) s += two(M) + "' ";
    s += two(S) + "\"";
  }
  if (complete) {
    const char* word = latitude ? (negative ? "South" : "North") : (negative ? "West" : "East");
    s += " " + osText().wd(word);
  }
  return s;
}

void TmapBox::DrawLLgrid(Tview& view, const TRect& outer, const TRect& inner) {
  try {
    if (!LL || LL->fcode == p_latlong || LL->fcode == p_latlong_wgs84 || collarType != c_fullll)
      return;
    if (!view.canvas || !(ppmm > 0) || !(scale > 0)) return;
    Tcanvas& cv = *view.canvas;
    int32_t unit = 0;
    const double interval = LL->appropriateGrid(scale, unit);
    if (!(interval > 0)) return;
    const double stepd = unit == 0 ? interval : unit == 1 ? interval / 60 : interval / 3600;
    double lon[4], lat[4];
    LL->getLL(x1, y1, lon[0], lat[0]);
    LL->getLL(x1, y2, lon[1], lat[1]);
    LL->getLL(x2, y1, lon[2], lat[2]);
    LL->getLL(x2, y2, lon[3], lat[3]);
    double west = *std::min_element(lon, lon + 4), east = *std::max_element(lon, lon + 4);
    double south = *std::min_element(lat, lat + 4), north = *std::max_element(lat, lat + 4);
    if (!std::isfinite(west + east + south + north)) return;
    west = std::floor(west / stepd) * stepd;
    south = std::floor(south / stepd) * stepd;
    east += stepd;
    north += stepd;
    if ((east - west) / stepd > 10000 || (north - south) / stepd > 10000) return;
    const double fmp = scale / (ppmm * 1000);
    const double ocx = (outer.left + outer.right) / 2.0, ocy = (outer.top + outer.bottom) / 2.0;
    auto toScreen = [&](double lo, double la, double& X, double& Y) {
      double gx = 0, gy = 0;
      LL->getXY(lo, la, gx, gy);
      X = ocx + (gx - centrex) / fmp;
      Y = ocy - (gy - centrey) / fmp;
    };
    std::vector<std::pair<double, double>> edge[4]; // top, bottom, left, right: (position, value)
    for (double lo = west; lo < east; lo += stepd) {
      double ax, ay, bx, by;
      toScreen(lo, south, ax, ay);
      toScreen(lo, north, bx, by);
      if (std::fabs(by - ay) < 1e-9) continue;
      for (int e = 0; e < 2; ++e) {
        const double y = e == 0 ? outer.top : outer.bottom;
        const double x = ax + (y - ay) * (bx - ax) / (by - ay);
        if (x >= inner.left && x <= inner.right) edge[e].push_back({x, lo});
      }
    }
    for (double la = south; la < north; la += stepd) {
      double ax, ay, bx, by;
      toScreen(west, la, ax, ay);
      toScreen(east, la, bx, by);
      if (std::fabs(bx - ax) < 1e-9) continue;
      for (int e = 0; e < 2; ++e) {
        const double x = e == 0 ? outer.left : outer.right;
        const double y = ay + (x - ax) * (by - ay) / (bx - ax);
        if (y >= inner.top && y <= inner.bottom) edge[2 + e].push_back({y, la});
      }
    }
    cv.Pen.Color = LLgridcolour;
    cv.Pen.Width = std::max(1, px(0.1));
    cv.Font.Name = gridfontname;
    cv.Font.Color = LLgridcolour;
    if (!(0.75 * gridfontht * ppmm <= kMapboxMaxText)) return;
    cv.Font.Height = fontman->fontHeight(cv, gridfontname, ppmm, 0.75 * gridfontht);
    if (!mapboxTextFits(cv.Font.Height)) return;
    const int32_t t = px(gridfontht / 4);
    for (int e = 0; e < 4; ++e)
      for (size_t k = 0; k < edge[e].size(); ++k) {
        const bool complete = k == 0 || k + 1 == edge[e].size();
        const std::string s = LLtext(edge[e][k].second, unit, complete, e >= 2);
        const int32_t at = int32_t(std::nearbyint(edge[e][k].first));
        cv.Font.Orientation = 0;
        const int32_t w = cv.TextWidth(s);
        if (e == 0) {
          cv.MoveTo(at, outer.top);
          cv.LineTo(at, outer.top + t);
          fontman->TopTextOut(cv, at - w / 2, outer.top + 2 * t, s);
        } else if (e == 1) {
          cv.MoveTo(at, outer.bottom);
          cv.LineTo(at, outer.bottom - t);
          fontman->BaseTextOut(cv, at - w / 2, outer.bottom - 2 * t, s);
        } else if (e == 2) {
          cv.MoveTo(outer.left, at);
          cv.LineTo(outer.left + t, at);
          cv.Font.Orientation = 900;
          cv.TextOut(outer.left + 2 * t, at + w / 2, s);
        } else {
          cv.MoveTo(outer.right, at);
          cv.LineTo(outer.right - t, at);
          cv.Font.Orientation = -900;
          cv.TextOut(outer.right - 2 * t, at - w / 2, s);
        }
      }
    cv.Font.Orientation = 0;
    cv.Pen.Color = 0;
    cv.Pen.Width = 1;
  } catch (...) {
    // the labels stop where they failed
  }
}

void TmapBox::DrawLocation(Tview& view, const TRect& LocationBox, double lx1, double ly1,
                           double lx2, double ly2) {
  if (!bm || !(ppmm > 0) || !(scale > 0)) return;
  const double mp = scale / (ppmm * 1000);
  const double bx = (box.left + box.right) / 2.0, by = (box.top + box.bottom) / 2.0;
  auto clampPx = [](double v) { return int32_t(std::clamp(std::nearbyint(v), -1e8, 1e8)); };
  const int32_t l = clampPx((lx1 - centrex) / mp + bx), r = clampPx((lx2 - centrex) / mp + bx);
  const int32_t t = clampPx((centrey - ly2) / mp + by), b = clampPx((centrey - ly1) / mp + by);
  int32_t w = int32_t(std::nearbyint(locWidth * view.ppmm()));
  if (w <= 0) w = 1;
  w = std::min(w, 10000);
  const TRect clip = mapboxClip(*bm, view.box, LocationBox);
  const int32_t lo = w / 2, hi = w - lo;
  const TRect sides[4] = {{l - lo, t - lo, r + hi, t + hi},
                          {l - lo, b - lo, r + hi, b + hi},
                          {l - lo, t - lo, l + hi, b + hi},
                          {r - lo, t - lo, r + hi, b + hi}};
  for (const TRect& s : sides) mapboxBlend(*bm, mapboxClip(*bm, clip, s), locColour, 100);
}

void TmapBox::drawDragBox(Tview& view, const TRect& b) {
  if (!view.canvas) return;
  Tcanvas& cv = *view.canvas;
  const int32_t r = 12, cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  dragBox = TRect{cx - r, cy - r, cx + r, cy + r};
  if (owner) owner->dragBox = dragBox;
  cv.Pen.Color = 0x0000FF;
  cv.Pen.Width = 2;
  cv.Brush.Color = 0xFFFFFF;
  cv.Brush.Style = bsSolid;
  cv.Ellipse(dragBox);
  cv.Pen.Color = 0;
  cv.Pen.Width = 1;
}

} // namespace korvane
