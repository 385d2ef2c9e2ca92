// The raster manager's sampling and resizing: doSmoothen and its two forms
// (bilinear sampling of the environment object), Smoothen, makemask and
// defaultZcolour.
#include <algorithm>
#include <cmath>

#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"

namespace korvane {

void bitmanStretch24(const TdibSection& src, TdibSection& dst); // r_bitMan.cpp

int32_t TbitMan::doSmoothen(const TdibSection& bm, double x, double y, bool smoothen,
                            bool continuous) const {
  if (!bm.ok() || !(x >= 0 && x < bm.width() && y >= 0 && y < bm.height())) return 0xFFFFFF;
  if (!smoothen) return int32_t(bm.pixel(int32_t(x), int32_t(y)));
  return os.SmoothenColour(&bm, x, y, continuous);
}

int32_t TbitMan::SmoothenColour(const TdibSection& bm, double x, double y) const {
  return doSmoothen(bm, x, y, true, false);
}

int32_t TbitMan::SmoothenTextureColour(const TdibSection& bm, double x, double y) const {
  return doSmoothen(bm, x, y, true, true);
}

// A mono (1-bit) bitmap becomes 8-bit grey; colour ones 24-bit. Enlarging
// samples bilinearly; shrinking averages the covered pixels.
bool TbitMan::Smoothen(TdibSection& bm, double magnify) {
  setproc("Smoothen");
  ProcGuard g(*this);
  if (!bm.ok() || !(magnify > 0) || !std::isfinite(magnify)) {
    seterr("nothing to resize");
    return g.fail();
  }
  const bool mono = bm.bitCount() == 1;
  const double nw = std::nearbyint(bm.width() * magnify),
               nh = std::nearbyint(bm.height() * magnify);
  TdibSection out;
  if (nw < 1 || nh < 1 || nw * nh > double(int64_t(1) << 30) ||
      !out.create(int32_t(nw), int32_t(nh), mono ? 8 : 24)) {
    seterr("cannot make a bitmap of the new size");
    return g.fail();
  }
  if (magnify < 1 && !mono && bm.bitCount() == 24) {
    bitmanStretch24(bm, out);
  } else {
    for (int32_t d = 0; d < out.height(); d++) {
      uint8_t* p = out.scanLine(d);
      for (int32_t i = 0; i < out.width(); i++) {
        const int32_t c = SmoothenColour(bm, i / magnify, d / magnify);
        if (mono)
          p[i] =
              uint8_t((GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114 + 500) / 1000);
        else
          p[3 * i] = GetBValue(c), p[3 * i + 1] = GetGValue(c), p[3 * i + 2] = GetRValue(c);
      }
    }
  }
  bm = std::move(out);
  return true;
}

// Layout written: 1-bit rows of the bitmap's layout, the leftmost pixel in
// the most significant bit; a set bit where b's pixel has the colour's bytes.
void TbitMan::makemask(TdibSection& m, const TdibSection& b, int32_t colour) {
  if (!b.ok() || !m.create(b.width(), b.height(), 1)) return;
  const uint8_t r = GetRValue(uint32_t(colour)), gr = GetGValue(uint32_t(colour)),
                bl = GetBValue(uint32_t(colour));
  for (int32_t y = 0; y < b.height(); y++) {
    uint8_t* d = m.scanLine(y);
    for (int32_t x = 0; x < b.width(); x++) {
      const TColorRef c = b.pixel(x, y);
      if (GetRValue(c) == r && GetGValue(c) == gr && GetBValue(c) == bl)
        d[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
}

int32_t TbitMan::defaultZcolour(double z) const {
  auto fade = [](int32_t a, int32_t b, double p) { return os.FadeColour(a, b, p); };
  if (z <= -2000) return fade(RGB(128, 128, 255), RGB(0, 0, 64), (z + 2000) / -5000 * 100);
  if (z < 0) return fade(RGB(240, 245, 255), RGB(128, 128, 255), z / -2000 * 100);
  if (z < 2000) return fade(RGB(0, 128, 0), RGB(208, 188, 144), z / 2000 * 100);
  if (z < 4000) return fade(RGB(208, 188, 144), RGB(192, 156, 64), (z - 2000) / 2000 * 100);
  return fade(RGB(192, 156, 64), RGB(216, 208, 255), (z - 4000) / 2000 * 100);
}

} // namespace korvane
