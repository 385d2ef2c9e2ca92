// Colour blending and picture fitting of the environment object: fading
// colours, the base-colour ramp, bilinear colour sampling, blending into
// single pixels of 24-bit bitmaps and fitting bitmaps into a box.
#include <algorithm>
#include <cmath>

#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

constexpr int32_t blendWhite = 0xFFFFFF;

int32_t roundEvenBlend(double v) {
  return int32_t(std::nearbyint(v));
}

uint8_t clampByte(double v) {
  return uint8_t(std::clamp(roundEvenBlend(v), 0, 255));
}

uint8_t channel(int32_t colour, int shift) {
  return uint8_t((colour >> shift) & 0xFF);
}

int32_t rgb(int32_t r, int32_t g, int32_t b) {
  return r | (g << 8) | (b << 16);
}

uint8_t blendByte(uint8_t old, uint8_t now, double opacity) {
  return clampByte(old + (double(now) - old) * opacity / 100.0);
}

// Drawn size and offsets of a picture of pw x ph fitted into a box of W x H.
struct Tfit {
  int32_t w = 0, h = 0, ix = 0, iy = 0;
  bool wider = false;
};

Tfit fit(int32_t pw, int32_t ph, int32_t W, int32_t H) {
  Tfit f;
  if (double(pw) / ph > double(W) / H) {
    f.wider = true;
    f.w = W;
    f.h = roundEvenBlend(double(ph) * W / pw);
    f.iy = (H - f.h) / 2;
  } else {
    f.h = H;
    f.w = roundEvenBlend(double(pw) * H / ph);
    f.ix = (W - f.w) / 2;
  }
  return f;
}

} // namespace

uint8_t TosBlend::fadeByte(int32_t original, int32_t target, double percent) const {
  return clampByte(original + (double(target) - original) * percent / 100.0);
}

int32_t TosBlend::FadeColour(int32_t original, int32_t target, double percent) const {
  if (target < 0) return -1;
  uint8_t r, g, b;
  FadeColour(original, target, percent, r, g, b);
  return rgb(r, g, b);
}

void TosBlend::FadeColour(int32_t original, int32_t target, double percent, uint8_t& r, uint8_t& g,
                          uint8_t& b) const {
  percent = std::clamp(percent, 0.0, 100.0);
  r = fadeByte(channel(original, 0), channel(target, 0), percent);
  g = fadeByte(channel(original, 8), channel(target, 8), percent);
  b = fadeByte(channel(original, 16), channel(target, 16), percent);
}

int32_t TosBlend::levelcolour(double level) const {
  return FadeColour(baseColourHigh, basecolour, level * 3);
}

int32_t TosBlend::SmoothenColour(const TdibSection* bm, double x, double y, bool continuous) const {
  if (!bm || !bm->ok()) return blendWhite;
  const int32_t W = bm->width(), H = bm->height();
  if (!(x >= 0 && x < W && y >= 0 && y < H)) return blendWhite;
  const int32_t xi = int32_t(std::floor(x)), yi = int32_t(std::floor(y));
  const double fx = x - xi, fy = y - yi;
  auto wrap = [continuous](int32_t v, int32_t n) {
    if (v < 0) return continuous ? n - 1 : 0;
    if (v >= n) return continuous ? 0 : n - 1;
    return v;
  };
  const struct {
    int32_t dx, dy;
    double weight;
  } samples[] = {
      {0, 0, (1 - fx) * (1 - fy)}, {1, 0, fx * (1 - fy)}, {0, 1, (1 - fx) * fy}, {1, 1, fx * fy}};
  int32_t sum[3] = {0, 0, 0};
  double total = 0;
  for (const auto& s : samples) {
    const TColorRef c = bm->pixel(wrap(xi + s.dx, W), wrap(yi + s.dy, H));
    for (int k = 0; k < 3; ++k) sum[k] += roundEvenBlend(((c >> (8 * k)) & 0xFF) * s.weight);
    total += s.weight;
  }
  if (total <= 0) return blendWhite;
  return rgb(clampByte(sum[0] / total), clampByte(sum[1] / total), clampByte(sum[2] / total));
}

void TosBlend::setPixel24(const TdibSection& bm, uint8_t* pt0, int32_t rowL, int32_t xi, int32_t yi,
                          uint8_t r, uint8_t g, uint8_t b, double opacity) const {
  if (!pt0 || xi < 0 || yi < 0 || xi >= bm.width() || yi >= bm.height()) return;
  uint8_t* p = pt0 + ptrdiff_t(bm.height() - yi - 1) * rowL + 3 * ptrdiff_t(xi);
  p[0] = blendByte(p[0], b, opacity);
  p[1] = blendByte(p[1], g, opacity);
  p[2] = blendByte(p[2], r, opacity);
}

void TosBlend::setPixel24(TdibSection& bm, int32_t xi, int32_t yi, uint8_t r, uint8_t g, uint8_t b,
                          double opacity) const {
  if (!bm.ok() || bm.bitCount() != 24 || xi < 0 || yi < 0 || xi >= bm.width() || yi >= bm.height())
    return;
  uint8_t* p = bm.scanLine(yi) + 3 * ptrdiff_t(xi);
  p[0] = blendByte(p[0], b, opacity);
  p[1] = blendByte(p[1], g, opacity);
  p[2] = blendByte(p[2], r, opacity);
}

void TosBlend::setPixel24(TdibSection& bm, int32_t xi, int32_t yi, uint8_t r, uint8_t g,
                          uint8_t b) const {
  if (!bm.ok() || bm.bitCount() != 24 || xi < 0 || yi < 0 || xi >= bm.width() || yi >= bm.height())
    return;
  uint8_t* p = bm.scanLine(yi) + 3 * ptrdiff_t(xi);
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

void TosBlend::BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box, TRect& used,
                           int32_t bmwidth, int32_t bmheight, int32_t stretchMode) const {
  used = {box.left, box.top, box.left, box.top};
  const int32_t W = box.right - box.left, H = box.bottom - box.top;
  if (W <= 0 || H <= 0 || bmwidth <= 0 || bmheight <= 0 || bm.Empty()) return;
  const Tfit f = fit(bmwidth, bmheight, W, H);
  if (f.wider && f.iy > 0) {
    canvas.FillRect({box.left, box.top, box.right, box.top + f.iy});
    canvas.FillRect({box.left, box.bottom - f.iy, box.right, box.bottom});
  } else if (!f.wider && f.ix > 0) {
    canvas.FillRect({box.left, box.top, box.left + f.ix, box.bottom});
    canvas.FillRect({box.right - f.ix, box.top, box.right, box.bottom});
  }
  if (Tdc* dc = canvas.Handle()) {
    dc->SetStretchBltMode(stretchMode);
    dc->StretchBlt(box.left + f.ix, box.top + f.iy, f.w, f.h, bm.Canvas().Handle(), 0, 0, bmwidth,
                   bmheight, SRCCOPY);
  }
  used = {box.left + f.ix, box.top + f.iy, box.left + f.ix + f.w, box.top + f.iy + f.h};
}

void TosBlend::BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box, TRect& used,
                           int32_t bmwidth, int32_t bmheight) const {
  BitmapToBox(canvas, bm, box, used, bmwidth, bmheight, HALFTONE);
}

void TosBlend::BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box,
                           TRect& used) const {
  BitmapToBox(canvas, bm, box, used, bm.Width(), bm.Height());
}

void TosBlend::BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box, int32_t bmwidth,
                           int32_t bmheight) const {
  TRect used;
  BitmapToBox(canvas, bm, box, used, bmwidth, bmheight);
}

void TosBlend::BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box) const {
  TRect used;
  BitmapToBox(canvas, bm, box, used);
}

void TosBlend::BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box,
                           bool transparent) const {
  if (transparent)
    BitmapToBox(canvas, bm, box, int32_t(-1));
  else
    BitmapToBox(canvas, bm, box);
}

void TosBlend::BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box,
                           int32_t transparentColour) const {
  const int32_t W = box.right - box.left, H = box.bottom - box.top;
  if (W <= 0 || H <= 0 || bm.Empty()) return;
  const Tfit f = fit(bm.Width(), bm.Height(), W, H);
  if (f.w <= 0 || f.h <= 0) return;
  Tbitmap scaled(f.w, f.h);
  if (scaled.Empty()) return;
  if (Tdc* dc = scaled.Canvas().Handle()) {
    dc->SetStretchBltMode(HALFTONE);
    dc->StretchBlt(0, 0, f.w, f.h, bm.Canvas().Handle(), 0, 0, bm.Width(), bm.Height(), SRCCOPY);
  }
  scaled.Transparent = transparentColour >= 0;
  if (scaled.Transparent) scaled.TransparentColor = transparentColour;
  canvas.Draw(box.left + f.ix, box.top + f.iy, scaled);
}

void TosBlend::BitmapToBox(Tcanvas& canvas, Tdc* src, int32_t width, int32_t height,
                           const TRect& box) const {
  const int32_t W = box.right - box.left, H = box.bottom - box.top;
  if (W <= 0 || H <= 0 || width <= 0 || height <= 0) return;
  const Tfit f = fit(width, height, W, H);
  if (!src || f.w <= 0 || f.h <= 0) return;
  Tbitmap scaled(f.w, f.h);
  if (scaled.Empty()) return;
  if (Tdc* dc = scaled.Canvas().Handle()) {
    dc->SetStretchBltMode(HALFTONE);
    dc->StretchBlt(0, 0, f.w, f.h, src, 0, 0, width, height, SRCCOPY);
  }
  canvas.Draw(box.left + f.ix, box.top + f.iy, scaled);
}

std::unique_ptr<Tbitmap> Tos::OLEtoBmp(const std::string& filename, double) {
  seterr("linked documents cannot be drawn on this platform: " + filename);
  return nullptr;
}

std::unique_ptr<Tbitmap> Tos::OLEtoMetafile(const std::string& filename) {
  seterr("linked documents cannot be recorded on this platform: " + filename);
  return nullptr;
}

namespace {
// Lays g over out (same size, 24 bits): 32-bit pixels by their alpha
// (straight, 0 transparent), other depths as they are.
void layOver(const TdibSection& g, TdibSection& out) {
  for (int32_t y = 0; y < g.height(); ++y) {
    const uint8_t* src = g.bitCount() == 32 ? g.scanLine(y) : nullptr;
    for (int32_t x = 0; x < g.width(); ++x) {
      const TColorRef c = g.pixel(x, y);
      if (!src) {
        out.setPixel(x, y, c);
        continue;
      }
      const uint32_t a = src[size_t(x) * 4 + 3];
      if (a == 0) continue;
      const TColorRef b = out.pixel(x, y);
      auto mix = [a](uint32_t f, uint32_t k) {
        return uint8_t((f * a + k * (255 - a) + 127) / 255);
      };
      out.setPixel(x, y,
                   RGB(mix(GetRValue(c), GetRValue(b)), mix(GetGValue(c), GetGValue(b)),
                       mix(GetBValue(c), GetBValue(b))));
    }
  }
}
} // namespace

void TosBlend::GraphicToBox(Tcanvas& canvas, const TdibSection& g, const TRect& box,
                            int32_t transparentColour) const {
  if (!g.ok() || box.isEmpty()) return;
  Tbitmap strip(g.width(), g.height());
  if (strip.Empty()) return;
  strip.Dib().fill(TColorRef(transparentColour) & 0xFFFFFF);
  layOver(g, strip.Dib());
  BitmapToBox(canvas, strip, box, transparentColour);
}

void TosBlend::GraphicToBox(Tcanvas& canvas, const TdibSection& g, const TRect& box) const {
  if (!g.ok() || box.isEmpty()) return;
  Tbitmap whole(g.width(), g.height());
  if (whole.Empty()) return;
  whole.Dib().fill(colorToRGB(canvas.Brush.Color));
  layOver(g, whole.Dib());
  BitmapToBox(canvas, whole, box);
}

std::unique_ptr<Tbitmap> TosBlend::CursorToBitmap(int32_t) const {
  auto bm = std::make_unique<Tbitmap>(32, 32);
  if (bm->Empty()) return nullptr;
  bm->Dib().fill(RGB(255, 0, 0));
  return bm;
}

} // namespace korvane
