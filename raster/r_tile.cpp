// The raster image object's drawing: Draw (whole and fractional source
// boxes), DrawToBox, DrawToBitmap and fractionalBox.
#include "raster/r_tile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"

namespace korvane {

void bitmanStretch24(const TdibSection& src, TdibSection& dst); // r_bitMan.cpp

bool Ttile::Draw(TdibSection& target, int32_t viewX, int32_t viewY, int32_t viewwidth,
                 int32_t viewheight, const TRect& sourcebox) {
  if (sourcebox.right <= sourcebox.left || sourcebox.bottom <= sourcebox.top) return true;
  if (!target.ok() || target.bitCount() != 24 || viewwidth < 1 || viewheight < 1) {
    seterr("drawing needs a 24-bit target and a rectangle");
    return false;
  }
  TbitMan& b = getBitman();
  TdibSection part, part24, sized;
  if (!b.GetAsBmp(part, fname, sourcebox)) {
    seterr(b.err());
    return false;
  }
  const TdibSection* src = &part;
  if (part.bitCount() != 24) {
    if (!part24.create(part.width(), part.height(), 24)) return false;
    for (int32_t y = 0; y < part.height(); y++)
      for (int32_t x = 0; x < part.width(); x++) part24.setPixel(x, y, part.pixel(x, y));
    src = &part24;
  }
  if (!sized.create(viewwidth, viewheight, 24)) {
    seterr("cannot make the drawing's bitmap");
    return false;
  }
  bitmanStretch24(*src, sized);
  for (int32_t y = std::max(0, -viewY); y < viewheight && viewY + y < target.height(); y++) {
    const int32_t x0 = std::max(0, -viewX), x1 = std::min(viewwidth, target.width() - viewX);
    if (x1 > x0)
      std::memcpy(target.scanLine(viewY + y) + 3 * (viewX + x0), sized.scanLine(y) + 3 * x0,
                  size_t(x1 - x0) * 3);
  }
  return true;
}

bool Ttile::fractionalBox(int32_t viewX, int32_t viewY, int32_t viewwidth, int32_t viewheight,
                          double sx1, double sy1, double sx2, double sy2, int32_t width,
                          int32_t height, TRect& source, TRect& target) {
  if (viewwidth <= 0 || !(sx2 > sx1)) return false;
  const double ppp = (sx2 - sx1) / viewwidth; // source pixels per target pixel
  double l = viewX, t = viewY, r = double(viewX) + viewwidth, b = double(viewY) + viewheight;
  if (sx1 < 0) l += -sx1 / ppp, sx1 = 0;
  if (sy1 < 0) t += -sy1 / ppp, sy1 = 0;
  if (sx2 > width) r -= (sx2 - width) / ppp, sx2 = width;
  if (sy2 > height) b -= (sy2 - height) / ppp, sy2 = height;
  double f = sx1 - std::floor(sx1);
  if (f > 0) l -= f / ppp, sx1 = std::floor(sx1);
  f = sy1 - std::floor(sy1);
  if (f > 0) t -= f / ppp, sy1 = std::floor(sy1);
  f = sx2 - std::floor(sx2);
  if (f > 0) r += (1 - f) / ppp, sx2 = std::floor(sx2) + 1;
  f = sy2 - std::floor(sy2);
  if (f > 0) b += (1 - f) / ppp, sy2 = std::floor(sy2) + 1;
  if (!(sx2 > sx1) || !(sy2 > sy1)) return false;
  source = {int32_t(sx1), int32_t(sy1), int32_t(sx2), int32_t(sy2)};
  const int32_t tl = int32_t(std::nearbyint(l)), tt = int32_t(std::nearbyint(t));
  target = {tl, tt, tl + int32_t(std::nearbyint(r - l)), tt + int32_t(std::nearbyint(b - t))};
  return true;
}

bool Ttile::Draw(TdibSection& target, int32_t viewX, int32_t viewY, int32_t viewwidth,
                 int32_t viewheight, double sourceX1, double sourceY1, double sourceX2,
                 double sourceY2) {
  TRect s, t;
  if (!fractionalBox(viewX, viewY, viewwidth, viewheight, sourceX1, sourceY1, sourceX2, sourceY2,
                     width, height, s, t))
    return true;
  return Draw(target, t.left, t.top, t.right - t.left, t.bottom - t.top, s);
}

bool Ttile::DrawToBox(TdibSection& target, const TRect& box) {
  if (width <= 0 || height <= 0 || box.right <= box.left || box.bottom <= box.top) return false;
  const double a = double(width) / height, bw = box.right - box.left, bh = box.bottom - box.top;
  if (a > bw / bh) {
    const int32_t h = std::max(1, int32_t(std::nearbyint(bw / a)));
    return Draw(target, box.left, box.top + (int32_t(bh) - h) / 2, int32_t(bw), h,
                TRect{0, 0, width, height});
  }
  const int32_t w = std::max(1, int32_t(std::nearbyint(a * bh)));
  return Draw(target, box.left + (int32_t(bw) - w) / 2, box.top, w, int32_t(bh),
              TRect{0, 0, width, height});
}

bool Ttile::DrawToBitmap(TdibSection& target, int32_t viewwidth, int32_t viewheight,
                         const TRect& sourcebox) {
  return Draw(target, 0, 0, viewwidth, viewheight, sourcebox);
}

} // namespace korvane
