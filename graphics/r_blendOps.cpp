// Gradients, percentage blends and strip-wise block transfers: Tgradient
// (GradientFill, gradBox, gradBoxH, gradepoly, GradientTriangle), triVertex,
// graypalette, tintPalette, percentAlpha, AlphaBlend, Blend32, PercentBlend
// (device-context, canvas, bitmap, masked and drawn forms), BitBlt, StretchBlt,
// CopyRect, MaskBlt, PlgBlt.
#include "graphics/r_blendOps.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/r_desktop.h"
#include "graphics/r_ColourBase.h"
#include "graphics/r_blend.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

// Foreground and background codes of the masked copies: white in the mask
// takes the source, black keeps the target (and the inverse).
constexpr uint32_t kMaskSourceWhite = 0xAACC0020;
constexpr uint32_t kMaskSourceBlack = 0xCCAA0029;

// Runs `call` on vertical strips of a target area of width w and height h,
// sizeLimit div h columns each, left to right; stops at the first failure.
// call(s, n) handles target columns s .. s + n - 1.
bool strips(int64_t sizeLimit, int32_t w, int32_t h,
            const std::function<bool(int32_t, int32_t)>& call) {
  if (w <= 0) return true;
  if (h <= 0) return false;
  const int64_t s = std::max<int64_t>(1, sizeLimit / h);
  for (int32_t x = 0; x < w;) {
    const int32_t n = int32_t(std::min<int64_t>(s, w - x));
    if (!call(x, n)) return false;
    x += n;
  }
  return true;
}

// Source columns of a stretched strip.
void sourceSpan(int32_t s, int32_t n, double r, int32_t& from, int32_t& width) {
  from = int32_t(std::trunc(r * s));
  width = int32_t(std::trunc(r * (s + n))) - from;
}

Tdc* workDc(std::unique_ptr<Tdc>& holder, TdibSection& bm) {
  holder = std::make_unique<Tdc>(&bm);
  return holder.get();
}

// Grows a 24-bit scratch bitmap to at least w x h.
bool grow(TdibSection& bm, int32_t w, int32_t h) {
  if (bm.ok() && bm.width() >= w && bm.height() >= h) return true;
  return bm.create(std::max(w, bm.ok() ? bm.width() : 0), std::max(h, bm.ok() ? bm.height() : 0),
                   24);
}

} // namespace

// ---------------------------------------------------------------------------
TtriVertex triVertex(int32_t x, int32_t y, int32_t colour) {
  TtriVertex v;
  v.x = x;
  v.y = y;
  v.Red = uint16_t((colour & 0xFF) * 256);
  v.Green = uint16_t(((colour >> 8) & 0xFF) * 256);
  v.Blue = uint16_t(((colour >> 16) & 0xFF) * 256);
  v.Alpha = 0xFF00;
  return v;
}

bool Tgradient::GradientFill(Tdc* dc, const TtriVertex* vertices, uint32_t nVertices,
                             const void* mesh, uint32_t nMesh, uint32_t mode) {
  return dc && dc->GradientFill(vertices, nVertices, mesh, nMesh, mode);
}

namespace {

void boxFill(Tgradient& g, Tcanvas& canvas, const TRect& box, int32_t c1, int32_t c2,
             uint32_t mode) {
  if (box.bottom <= box.top) return;
  g.corners = {triVertex(box.left, box.top, c1), triVertex(box.right, box.bottom, c2)};
  const TgradientRect r{0, 1};
  const bool ok = g.GradientFill(canvas.Handle(), g.corners.data(), 2, &r, 1, mode);
  g.corners.clear();
  if (ok) return;
  const Tbgr a{uint8_t(c1 >> 16), uint8_t(c1 >> 8), uint8_t(c1)};
  const Tbgr b{uint8_t(c2 >> 16), uint8_t(c2 >> 8), uint8_t(c2)};
  Tbgr mid;
  FadeColour(a, b, 50, mid);
  Tbrush flat;
  flat.colour = TColorRef(colouri(mid));
  if (canvas.Handle()) canvas.Handle()->FillRect(box, &flat);
}

} // namespace

void Tgradient::gradBox(Tcanvas& canvas, const TRect& box, int32_t colourTop,
                        int32_t colourBottom) {
  boxFill(*this, canvas, box, colourTop, colourBottom, GRADIENT_FILL_RECT_V);
}

void Tgradient::gradBoxH(Tcanvas& canvas, const TRect& box, int32_t colourLeft,
                         int32_t colourRight) {
  boxFill(*this, canvas, box, colourLeft, colourRight, GRADIENT_FILL_RECT_H);
}

void Tgradient::gradepoly(Tcanvas& canvas, const TPoint* buf, uint16_t NumOfPoints, int32_t seedx,
                          int32_t seedy, int32_t edgecolour, int32_t seedColour) {
  if (!buf || NumOfPoints < 2) return;
  corners.clear();
  tri.clear();
  for (uint16_t i = 0; i < NumOfPoints; ++i)
    corners.push_back(triVertex(buf[i].x, buf[i].y, edgecolour));
  corners.push_back(triVertex(seedx, seedy, seedColour));
  for (uint32_t i = 0; i + 1 < NumOfPoints; ++i) tri.push_back({i, i + 1, NumOfPoints});
  GradientFill(canvas.Handle(), corners.data(), uint32_t(corners.size()), tri.data(),
               uint32_t(tri.size()), GRADIENT_FILL_TRIANGLE);
  corners.clear();
  tri.clear();
}

void Tgradient::GradientTriangle(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t c1, int32_t x2,
                                 int32_t y2, int32_t c2, int32_t x3, int32_t y3, int32_t c3) {
  corners = {triVertex(x1, y1, c1), triVertex(x2, y2, c2), triVertex(x3, y3, c3),
             triVertex(x1, y1, c1)};
  tri = {{0, 1, 2}};
  GradientFill(canvas.Handle(), corners.data(), 4, tri.data(), 1, GRADIENT_FILL_TRIANGLE);
  corners.clear();
  tri.clear();
}

std::vector<uint32_t> graypalette() {
  std::vector<uint32_t> p(256);
  for (uint32_t n = 0; n < 256; ++n) p[n] = n << 16 | n << 8 | n;
  return p;
}

std::vector<uint32_t> tintPalette(uint8_t BlackRed, uint8_t BlackGreen, uint8_t BlackBlue) {
  std::vector<uint32_t> p(256);
  auto ch = [](uint8_t c, int n) { return uint32_t(std::nearbyint(c + n / 255.0 * (255 - c))); };
  for (int n = 0; n < 256; ++n)
    p[size_t(n)] = ch(BlackRed, n) << 16 | ch(BlackGreen, n) << 8 | ch(BlackBlue, n);
  return p;
}

uint8_t percentAlpha(double percent) {
  const double p = std::min(std::fabs(percent), 100.0);
  return uint8_t(std::nearbyint(p * 255 / 100));
}

// ---------------------------------------------------------------------------
bool AlphaBlend(Tblend& b, Tdc* tdc, int32_t tleft, int32_t ttop, int32_t twidth, int32_t theight,
                Tdc* sdc, int32_t sleft, int32_t stop, int32_t swidth, int32_t sheight,
                const TblendFunction& bf) {
  if (!tdc || !sdc || twidth <= 0) return false;
  const double r = double(swidth) / twidth;
  return strips(b.sizeLimit, twidth, theight, [&](int32_t s, int32_t n) {
    int32_t from, w;
    sourceSpan(s, n, r, from, w);
    return tdc->AlphaBlend(tleft + s, ttop, n, theight, sdc, sleft + from, stop, w, sheight, bf);
  });
}

bool Blend32(Tblend& b, Tdc* tdc, int32_t tLeft, int32_t tTop, int32_t twidth, int32_t theight,
             Tdc* sdc, int32_t sleft, int32_t sTop, int32_t swidth, int32_t sheight) {
  TblendFunction bf;
  bf.BlendOp = AC_SRC_OVER;
  bf.SourceConstantAlpha = 255;
  bf.AlphaFormat = AC_SRC_ALPHA;
  return AlphaBlend(b, tdc, tLeft, tTop, twidth, theight, sdc, sleft, sTop, swidth, sheight, bf);
}

bool PercentBlend(Tblend& b, Tdc* tdc, int32_t tLeft, int32_t tTop, int32_t twidth, int32_t theight,
                  Tdc* sdc, int32_t sleft, int32_t sTop, int32_t swidth, int32_t sheight,
                  double percent) {
  TblendFunction bf;
  bf.SourceConstantAlpha = percentAlpha(percent);
  return AlphaBlend(b, tdc, tLeft, tTop, twidth, theight, sdc, sleft, sTop, swidth, sheight, bf);
}

bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, int32_t width, int32_t height,
                  double percent) {
  return PercentBlend(b, target.Handle(), 0, 0, width, height, source.Handle(), 0, 0, width, height,
                      percent);
}

bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, const TRect& box, double percent) {
  return PercentBlend(b, target.Handle(), box.left, box.top, box.width(), box.height(),
                      source.Handle(), box.left, box.top, box.width(), box.height(), percent);
}

bool PercentBlend(Tblend& b, Tcanvas& target, Tbitmap& source, int32_t x, int32_t y,
                  double percent) {
  return PercentBlend(b, target.Handle(), x, y, source.Width(), source.Height(),
                      source.Canvas().Handle(), 0, 0, source.Width(), source.Height(), percent);
}

bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, const TRect& box, double percent,
                  int32_t maskOffsetX, int32_t maskOffsetY, const TdibSection* mask,
                  bool invertMask, bool grayscale) {
  const int32_t w = box.width(), h = box.height();
  if (w <= 0 || h <= 0) return false;
  Tdc* tdc = target.Handle();
  Tdc* sdc = source.Handle();
  if (!tdc || !sdc) return false;
  TdibSection& temp = *b.work24;
  std::unique_ptr<Tdc> holder;
  auto toGrey = [&](int32_t gw, int32_t gh) {
    for (int32_t y = 0; y < gh; ++y) {
      uint8_t* p = temp.scanLine(y);
      for (int32_t x = 0; x < gw; ++x, p += 3) {
        const uint8_t g = uint8_t(std::nearbyint((p[0] + p[1] + p[2]) / 3.0));
        p[0] = p[1] = p[2] = g;
      }
    }
  };
  if (!mask) {
    if (!grayscale)
      return PercentBlend(b, tdc, box.left, box.top, w, h, sdc, box.left, box.top, w, h, percent);
    if (!grow(temp, w, h)) return false;
    Tdc* t = workDc(holder, temp);
    if (!BitBlt(b, t, 0, 0, w, h, sdc, box.left, box.top, SRCCOPY)) return false;
    toGrey(w, h);
    return PercentBlend(b, tdc, box.left, box.top, w, h, t, 0, 0, w, h, percent);
  }
  if (!grow(temp, w, h)) return false;
  Tdc* t = workDc(holder, temp);
  bool ok = true;
  if (percent < 100) {
    ok = BitBlt(b, t, 0, 0, w, h, tdc, box.left, box.top, SRCCOPY) &&
         PercentBlend(b, t, 0, 0, w, h, sdc, maskOffsetX, maskOffsetY, w, h, percent);
  } else {
    ok = BitBlt(b, t, 0, 0, w, h, sdc, maskOffsetX, maskOffsetY, SRCCOPY);
  }
  if (!ok) return false;
  if (grayscale) toGrey(w, h);
  return MaskBlt(b, tdc, box.left, box.top, w, h, t, 0, 0, mask, maskOffsetX, maskOffsetY,
                 invertMask ? kMaskSourceBlack : kMaskSourceWhite);
}

bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, const TRect& box, double percent,
                  const TdibSection* mask, bool invertMask, bool grayscale) {
  return PercentBlend(b, target, source, box, percent, box.left, box.top, mask, invertMask,
                      grayscale);
}

bool PercentBlend(Tblend& b, Tcanvas& target, Tbitmap& source, int32_t x, int32_t y, int32_t width,
                  int32_t height, double percent) {
  return PercentBlend(b, target.Handle(), x, y, width, height, source.Canvas().Handle(), 0, 0,
                      width, height, percent);
}

bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, int32_t width, int32_t height,
                  double percent, const TdibSection* mask, bool invertMask) {
  return PercentBlend(b, target, source, TRect{0, 0, width, height}, percent, mask, invertMask,
                      false);
}

bool PercentBlend(Tblend& b, Tcanvas& target, Tbitmap& source, int32_t x, int32_t y, double percent,
                  const TdibSection* mask, bool invertMask) {
  return PercentBlend(b, target, source, x, y, source.Width(), source.Height(), percent, mask,
                      invertMask);
}

bool PercentBlend(Tblend& b, Tcanvas& target, Tbitmap& source, int32_t x, int32_t y, int32_t width,
                  int32_t height, double percent, const TdibSection* mask, bool invertMask) {
  return PercentBlend(b, target, source.Canvas(), TRect{x, y, x + width, y + height}, percent, mask,
                      invertMask, false);
}

void PercentBlend(Tblend& b, Tcanvas& target, int32_t width, int32_t height, int32_t percent,
                  const std::function<void(Tcanvas&)>& onDraw) {
  if (!target.Handle() || width < 1 || height < 1) return;
  TdibSection& temp = *b.work24;
  if (!temp.create(width, height, 24)) return;
  Tcanvas copy(&temp);
  const TRect area{0, 0, width, height};
  copy.CopyMode = SRCCOPY;
  copy.CopyRect(area, target, area);
  desktopProcessMessages();
  if (onDraw) onDraw(copy);
  PercentBlend(b, target, copy, width, height, percent);
  desktopProcessMessages();
}

// ---------------------------------------------------------------------------
bool BitBlt(Tblend& b, Tdc* target, int32_t left, int32_t top, int32_t width, int32_t height,
            Tdc* source, int32_t sourcex, int32_t sourcey, uint32_t copymode) {
  if (width <= 0) return true;
  if (!target || !source) return false;
  target->SetStretchBltMode(HALFTONE);
  return strips(b.sizeLimit, width, height, [&](int32_t s, int32_t n) {
    return target->BitBlt(left + s, top, n, height, source, sourcex + s, sourcey, copymode);
  });
}

bool StretchBlt(Tblend& b, Tdc* target, int32_t left, int32_t top, int32_t width, int32_t height,
                Tdc* source, int32_t sleft, int32_t stop, int32_t swidth, int32_t sheight,
                uint32_t copymode) {
  return StretchBlt(b, target, left, top, width, height, source, sleft, stop, swidth, sheight,
                    copymode, width < swidth ? HALFTONE : COLORONCOLOR);
}

bool StretchBlt(Tblend& b, Tdc* target, int32_t left, int32_t top, int32_t width, int32_t height,
                Tdc* source, int32_t sleft, int32_t stop, int32_t swidth, int32_t sheight,
                uint32_t copymode, int32_t stretchMode) {
  if (!target || !source || width <= 0) return false;
  target->SetStretchBltMode(stretchMode);
  if (stretchMode == HALFTONE) target->SetBrushOrg(0, 0);
  const double r = double(swidth) / width;
  return strips(b.sizeLimit, width, height, [&](int32_t s, int32_t n) {
    int32_t from, w;
    sourceSpan(s, n, r, from, w);
    return target->StretchBlt(left + s, top, n, height, source, sleft + from, stop, w, sheight,
                              copymode);
  });
}

void CopyRect(Tblend& b, Tdc* target, Tdc* source, const TRect& targetBox, int32_t sourcex,
              int32_t sourcey) {
  BitBlt(b, target, targetBox.left, targetBox.top, targetBox.width(), targetBox.height(), source,
         sourcex, sourcey, SRCCOPY);
}

bool MaskBlt(Tblend& b, Tdc* target, int32_t left, int32_t top, int32_t width, int32_t height,
             Tdc* source, int32_t sourcex, int32_t sourcey, const TdibSection* MonoMask,
             int32_t maskx, int32_t masky, uint32_t copymode) {
  if (!target || !source) return false;
  return strips(b.sizeLimit, width, height, [&](int32_t s, int32_t n) {
    return target->MaskBlt(left + s, top, n, height, source, sourcex + s, sourcey, MonoMask,
                           maskx + s, masky, copymode);
  });
}

bool PlgBlt(Tdc* target, const TPoint targetPg[3], Tdc* source, int32_t sleft, int32_t stop,
            int32_t swidth, int32_t sheight, const TdibSection* MonoMask, int32_t maskx,
            int32_t masky) {
  return target && source &&
         target->PlgBlt(targetPg, source, sleft, stop, swidth, sheight, MonoMask, maskx, masky);
}

} // namespace korvane
