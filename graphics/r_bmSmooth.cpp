// Colour masks and smoothed drawing: TmaskBase (clear, maskUsed, start,
// setMono, isWhite, ProcessPixel), TbmSmooth (the Draw forms, doDraw, the
// mask pass, compositing, FadeRect).
#include "graphics/r_bmSmooth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

uint8_t low8(int32_t v) {
  return uint8_t(v & 0xFF);
}

int32_t roundEven(double v) {
  return int32_t(std::nearbyint(v));
}

std::string sixDecimals(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", v);
  return b;
}

// A pixel of a 24-bit bitmap, or nullptr outside it.
uint8_t* px(TdibSection* bm, int32_t col, int32_t row) {
  if (!bm || bm->bitCount() != 24 || col < 0 || row < 0 || col >= bm->width() ||
      row >= bm->height())
    return nullptr;
  return bm->scanLine(row) + size_t(col) * 3;
}

} // namespace

// ---------------------------------------------------------------------------
void TmaskBase::clear(maskRec& r) {
  const bool v = r.isVector;
  r = maskRec{};
  r.isVector = v;
}

void TmaskBase::clear() {
  clear(m);
}

bool TmaskBase::maskUsed() const {
  return fmono || onPixel || m.grey || m.whiteIsTransparent || m.opacity < 100 ||
         m.intensity < 100 || m.monoColour > 0;
}

void TmaskBase::start() {
  auto split = [](int32_t c, int32_t& r, int32_t& g, int32_t& b) {
    if (c > 0) {
      r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    } else {
      r = g = b = -1;
    }
  };
  split(m.monoColour, mr, mg, mb);
  split(m.outMonoColour, mor, mog, mob);
}

void TmaskBase::setMono(const TdibSection* bm) {
  fmono = bm;
}

bool TmaskBase::isWhite(int32_t col, int32_t row) {
  if (!fmono && !onPixel) return true;
  pendingCol = col;
  pendingRow = row;
  if (onPixel) {
    onPixel(this);
    return pendingWhite;
  }
  if (col < 0 || row < 0 || col >= fmono->width() || row >= fmono->height()) return false;
  return fmono->scanLine(row)[col / 8] & (1 << (7 - col % 8));
}

void TmaskBase::ProcessPixel(int32_t col, int32_t row, uint8_t currentR, uint8_t currentG,
                             uint8_t currentB, uint8_t& r, uint8_t& g, uint8_t& b) {
  if (m.whiteIsTransparent && r >= m.whiteLimit && g >= m.whiteLimit && b >= m.whiteLimit) {
    r = currentR, g = currentG, b = currentB;
    return;
  }
  const bool hasMask = fmono || onPixel;
  const bool inside = !hasMask || isWhite(col, row);
  const bool grey = inside ? m.grey : m.outergrey;
  const int32_t tint = inside ? m.monoColour : m.outMonoColour;
  const int32_t tr = inside ? mr : mor, tg = inside ? mg : mog, tb = inside ? mb : mob;
  const int32_t intensity = inside ? m.intensity : m.outerIntensity;
  const int32_t opacity = inside ? m.opacity : m.outerOpacity;
  int32_t c[3] = {r, g, b};
  if (grey || tint > 0) {
    const int32_t gv = (c[0] + c[1] + c[2]) / 3;
    c[0] = c[1] = c[2] = gv;
    if (tint > 0) {
      const int32_t t[3] = {tr, tg, tb};
      for (int i = 0; i < 3; ++i) c[i] = roundEven(t[i] + (255 - t[i]) * gv / 255.0);
    }
  }
  if (intensity < 100 && (hasMask || !m.isVector))
    for (int32_t& v : c) v = roundEven(255 + ((v - 255) * intensity) / 100.0);
  if (opacity < 100) {
    const int32_t bg[3] = {currentR, currentG, currentB};
    for (int i = 0; i < 3; ++i) c[i] = roundEven(bg[i] + ((c[i] - bg[i]) * opacity) / 100.0);
  }
  r = low8(c[0]), g = low8(c[1]), b = low8(c[2]);
}

// ---------------------------------------------------------------------------
TbmSmooth::TbmSmooth()
    : temp(std::make_unique<TdibSection>(1, 1, 24)), temp2(std::make_unique<TdibSection>(1, 1, 24)),
      fmask(std::make_unique<TmaskBase>()) {}

TbmSmooth::~TbmSmooth() = default;

bool TbmSmooth::growTemp2(int32_t w, int32_t h) {
  if (temp2->ok() && temp2->width() >= w && temp2->height() >= h) return true;
  return temp2->create(std::max(w, temp2->width()), std::max(h, temp2->height()), 24);
}

void TbmSmooth::Draw(Tcanvas& canvas, const TRect& target, const Tbitmap& source, int32_t sw,
                     int32_t sh) {
  doDraw(&canvas, nullptr, target, &source.Dib(), nullptr, 0, sw, sh);
}

void TbmSmooth::Draw(Tbitmap& bm24, const TRect& target, const Tbitmap& source, int32_t sw,
                     int32_t sh) {
  if (suppliedCanvas)
    doDraw(suppliedCanvas, nullptr, target, &source.Dib(), nullptr, 0, sw, sh);
  else
    doDraw(&bm24.Canvas(), &bm24.Dib(), target, &source.Dib(), nullptr, 0, sw, sh);
}

void TbmSmooth::Draw(Tbitmap& bm24, const TRect& target, const uint8_t* sourceBuf,
                     int32_t sourceRowL, int32_t sw, int32_t sh) {
  if (suppliedCanvas)
    doDraw(suppliedCanvas, nullptr, target, nullptr, sourceBuf, sourceRowL, sw, sh);
  else
    doDraw(&bm24.Canvas(), &bm24.Dib(), target, nullptr, sourceBuf, sourceRowL, sw, sh);
}

void TbmSmooth::Draw(Tbm24& bm2424, const TRect& target, const uint8_t* sourceBuf,
                     int32_t sourceRowL, int32_t sw, int32_t sh) {
  if (suppliedCanvas)
    doDraw(suppliedCanvas, nullptr, target, nullptr, sourceBuf, sourceRowL, sw, sh);
  else
    doDraw(bm2424.canvas(), bm2424.getBitmap(), target, nullptr, sourceBuf, sourceRowL, sw, sh);
}

void TbmSmooth::maskPass(Tcanvas* canvas, TdibSection* tbm, const TRect& target, int32_t wid,
                         int32_t hei) {
  TmaskBase& mk = *fmask;
  for (int32_t row = 0; row < hei; ++row)
    for (int32_t col = 0; col < wid; ++col) {
      uint8_t* d = px(temp2.get(), col, row);
      if (!d) continue;
      uint8_t br = 255, bgc = 255, bb = 255;
      uint8_t* t = tbm ? px(tbm, target.left + col, target.top + row) : nullptr;
      if (tbm && !t) continue; // outside the target bitmap
      if (t) bb = t[0], bgc = t[1], br = t[2];
      uint8_t r = d[2], g = d[1], b = d[0];
      mk.ProcessPixel(col + target.left - mk.viewBox.left, row + target.top - mk.viewBox.top, br,
                      bgc, bb, r, g, b);
      uint8_t* out = t ? t : d;
      out[0] = b, out[1] = g, out[2] = r;
    }
  if (!tbm && canvas && canvas->Handle()) {
    Tdc work(temp2.get());
    canvas->Handle()->BitBlt(target.left, target.top, wid, hei, &work, 0, 0, SRCCOPY);
  }
}

void TbmSmooth::doDraw(Tcanvas* canvas, TdibSection* tbm, const TRect& target,
                       const TdibSection* srcBm, const uint8_t* buf, int32_t srcRowL, int32_t sw,
                       int32_t sh) {
  log("doDraw");
  if (sw == 0) {
    log("source width is zero");
    return;
  }
  if ((!srcBm && !buf) || sh <= 0 || sw < 0 || !canvas || !canvas->Handle()) return;
  if (srcBm && (!srcBm->ok() || sw > srcBm->width() || sh > srcBm->height())) return;
  setproc("doDraw");
  ProcGuard guard(*this);
  log("doDraw aa");
  TmaskBase& mk = *fmask;
  const int32_t wid = target.width(), hei = target.height();
  if (wid <= 0 || hei <= 0) return;
  mk.start();
  mk.target = target;
  const bool usingMask = mk.maskUsed();
  log("doDraw a");
  Tdc* cdc = canvas->Handle();
  // Copies the raw rows (or the source bitmap) into temp2 at (0, 0).
  auto sourceToTemp2 = [&](int32_t w, int32_t h) {
    if (srcBm) {
      Tdc work(temp2.get());
      Tdc src(const_cast<TdibSection*>(srcBm));
      work.BitBlt(0, 0, srcBm->width(), srcBm->height(), &src, 0, 0, SRCCOPY);
      return;
    }
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(temp2->scanLine(y), buf + size_t(y) * size_t(srcRowL), size_t(w) * 3);
  };
  if (wid == sw) {
    seterr("a");
    const int32_t rows = srcBm ? hei : std::min(hei, sh);
    if (usingMask) {
      seterr("a1");
      if (!growTemp2(std::max(wid, srcBm ? srcBm->width() : 0),
                     std::max(hei, srcBm ? srcBm->height() : 0)))
        return;
      sourceToTemp2(wid, rows);
      maskPass(canvas, tbm, target, wid, hei);
    } else if (srcBm) {
      log("doDraw b");
      Tdc src(const_cast<TdibSection*>(srcBm));
      cdc->BitBlt(target.left, target.top, srcBm->width(), srcBm->height(), &src, 0, 0, SRCCOPY);
    } else if (tbm && tbm->bitCount() == 24) {
      seterr("a2");
      log("doDraw c");
      const int32_t left = std::max(target.left, 0);
      const int32_t skip = left - target.left;
      const int32_t n = std::min(wid - skip, tbm->width() - left);
      for (int32_t row = 0; row < rows && n > 0; ++row) {
        const int32_t y = target.top + row;
        if (y < 0 || y >= tbm->height()) continue;
        std::memcpy(tbm->scanLine(y) + size_t(left) * 3,
                    buf + size_t(row) * size_t(srcRowL) + size_t(skip) * 3, size_t(n) * 3);
      }
    } else {
      if (!growTemp2(wid, hei)) return;
      sourceToTemp2(wid, rows);
      Tdc work(temp2.get());
      cdc->BitBlt(target.left, target.top, wid, hei, &work, 0, 0, SRCCOPY);
    }
    return;
  }
  seterr("f2a");
  seterr("f2 " + std::to_string(wid) + " " + std::to_string(sw) + " " + sixDecimals(multiplyLimit) +
         " " + (srcBm ? "yes" : "no"));
  const bool platformStretch = forceNotSmooth || multiplyLimit >= double(wid) / double(sw) ||
                               (srcBm && srcBm->bitCount() != 24);
  if (platformStretch) {
    seterr("b");
    const int32_t mode = forceNotSmooth ? COLORONCOLOR : HALFTONE;
    // The raw source goes through temp2 (copied there first), then is stretched.
    auto rawStretch = [&](Tdc* dest, int32_t left, int32_t top) {
      if (!growTemp2(sw, sh)) return;
      for (int32_t y = 0; y < sh; ++y)
        std::memcpy(temp2->scanLine(y), buf + size_t(y) * size_t(srcRowL), size_t(sw) * 3);
      if (dest == nullptr) { // temp2 onto itself: through a copy of the source part
        TdibSection copy(sw, sh, 24);
        for (int32_t y = 0; y < sh; ++y)
          std::memcpy(copy.scanLine(y), temp2->scanLine(y), size_t(sw) * 3);
        Tdc from(&copy), to(temp2.get());
        to.SetStretchBltMode(mode);
        to.SetBrushOrg(0, 0);
        to.StretchBlt(left, top, wid, hei, &from, 0, 0, sw, sh, SRCCOPY);
        return;
      }
      Tdc from(temp2.get());
      dest->SetStretchBltMode(mode);
      dest->SetBrushOrg(0, 0);
      dest->StretchBlt(left, top, wid, hei, &from, 0, 0, sw, sh, SRCCOPY);
    };
    if (usingMask) {
      seterr("b1");
      if (srcBm) {
        if (!growTemp2(wid, hei)) return;
        Tdc to(temp2.get());
        Tdc from(const_cast<TdibSection*>(srcBm));
        to.SetStretchBltMode(mode);
        to.SetBrushOrg(0, 0);
        to.StretchBlt(0, 0, wid, hei, &from, 0, 0, sw, sh, SRCCOPY);
      } else {
        if (!growTemp2(std::max(wid, sw), std::max(hei, sh))) return;
        rawStretch(nullptr, 0, 0);
      }
      maskPass(canvas, tbm, target, wid, hei);
    } else {
      seterr("b2");
      if (srcBm) {
        Tdc from(const_cast<TdibSection*>(srcBm));
        cdc->SetStretchBltMode(mode);
        cdc->SetBrushOrg(0, 0);
        cdc->StretchBlt(target.left, target.top, wid, hei, &from, 0, 0, sw, sh, SRCCOPY);
      } else {
        rawStretch(cdc, target.left, target.top);
      }
    }
    return;
  }
  // Own bilinear resampling.
  seterr("g");
  if (!growTemp2(wid, hei)) return;
  seterr("g0");
  std::vector<const uint8_t*> rows(static_cast<size_t>(sh));
  for (int32_t y = 0; y < sh; ++y)
    rows[size_t(y)] = srcBm ? srcBm->scanLine(y) : buf + size_t(y) * size_t(srcRowL);
  seterr("g1");
  for (int32_t y = 0; y < hei; ++y) {
    uint8_t* out = temp2->scanLine(y);
    const double syf = double(y) / hei * sh;
    const int32_t yi = int32_t(syf);
    const double fy = syf - yi;
    for (int32_t x = 0; x < wid; ++x, out += 3) {
      const double sxf = double(x) / wid * sw;
      const int32_t xi = int32_t(sxf);
      const double fx = sxf - xi;
      double s[3] = {0, 0, 0}, ws = 0;
      const double wts[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      for (int i = 0; i < 4; ++i) {
        const int32_t cx = xi + (i & 1), cy = yi + (i >> 1);
        if (cx < 0 || cy < 0 || cx >= sw || cy >= sh) continue;
        const uint8_t* p = rows[size_t(cy)] + size_t(cx) * 3;
        s[0] += wts[i] * p[0], s[1] += wts[i] * p[1], s[2] += wts[i] * p[2];
        ws += wts[i];
      }
      uint8_t b = 255, g = 255, r = 255;
      if (ws > 0) {
        b = uint8_t(std::min(255, roundEven(s[0] / ws)));
        g = uint8_t(std::min(255, roundEven(s[1] / ws)));
        r = uint8_t(std::min(255, roundEven(s[2] / ws)));
      }
      if (usingMask) {
        uint8_t br = 255, bgc = 255, bb = 255;
        if (const uint8_t* t = px(tbm, target.left + x, target.top + y))
          bb = t[0], bgc = t[1], br = t[2];
        mk.ProcessPixel(x + target.left - mk.viewBox.left, y + target.top - mk.viewBox.top, br, bgc,
                        bb, r, g, b);
      }
      out[0] = b, out[1] = g, out[2] = r;
    }
  }
  seterr("g2");
  Tdc work(temp2.get());
  cdc->BitBlt(target.left, target.top, wid, hei, &work, 0, 0, SRCCOPY);
}

void TbmSmooth::Draw(Tbitmap& baseBm, const Tbitmap& bm, int32_t left, int32_t top) {
  TmaskBase& mk = *fmask;
  if (!mk.maskUsed()) {
    baseBm.Canvas().Draw(left, top, bm);
    return;
  }
  mk.start();
  TdibSection& base = baseBm.Dib();
  const TdibSection& src = bm.Dib();
  if (src.bitCount() != 24) return;
  for (int32_t r = 0; r < src.height(); ++r)
    for (int32_t c = 0; c < src.width(); ++c) {
      uint8_t* t = px(&base, left + c, top + r);
      if (!t) continue;
      const uint8_t* s = src.scanLine(r) + size_t(c) * 3;
      uint8_t rr = s[2], gg = s[1], bb = s[0];
      mk.ProcessPixel(c, r, t[2], t[1], t[0], rr, gg, bb);
      t[0] = bb, t[1] = gg, t[2] = rr;
    }
}

void TbmSmooth::FadeRect(TdibSection& basebm, const TRect& box, int32_t colour, double percent) {
  const double f = percent / 100;
  const int32_t cc[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF}; // b, g, r
  for (int32_t row = box.top; row <= box.bottom; ++row)
    for (int32_t col = box.left; col <= box.right; ++col) {
      uint8_t* p = px(&basebm, col, row);
      if (!p) continue;
      for (int i = 0; i < 3; ++i)
        p[i] = uint8_t(std::clamp(roundEven(p[i] + f * (cc[i] - p[i])), 0, 255));
    }
}

} // namespace korvane
