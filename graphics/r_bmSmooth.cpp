// Colour masks and smoothed drawing: TmaskBase (clear, maskUsed, start,
// setMono, isWhite, ProcessPixel), TbmSmooth (the Draw forms, doDraw, the
// mask pass, compositing, FadeRect).
#include "graphics/r_bmSmooth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/r_messages.h"
#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

uint8_t low8(int32_t v) {
  return uint8_t(v & 0xFF);
}

int32_t roundEvenBmSmooth(double v) {
  return int32_t(std::nearbyint(v));
}

std::string sixDecimals(double v) {
  return fixedText(v, 6);
}

// A pixel of a 24-bit bitmap, or nullptr outside it.
uint8_t* px(TdibSection* bm, int32_t col, int32_t row) {
  if (!bm || bm->bitCount() != 24 || col < 0 || row < 0 || col >= bm->width() ||
      row >= bm->height())
    return nullptr;
  return bm->scanLine(row) + size_t(col) * 3;
}

// Area weights of a shrink along one axis: target position x covers source
// [x s, (x + 1) s) with s = n / out; each source index in it weighs the length
// of its overlap. Packed as first index, count and weights per position.
struct TareaTaps {
  std::vector<int32_t> first, count;
  std::vector<size_t> at;
  std::vector<float> w;
};

void areaTaps(int32_t out, int32_t n, TareaTaps& t) {
  const double s = double(n) / out;
  t.first.resize(size_t(out));
  t.count.resize(size_t(out));
  t.at.resize(size_t(out));
  t.w.clear();
  for (int32_t x = 0; x < out; ++x) {
    const double a = x * s, b = std::min(double(n), (x + 1) * s);
    const int32_t i0 = int32_t(a), i1 = std::min(n - 1, int32_t(std::ceil(b)) - 1);
    t.first[size_t(x)] = i0;
    t.count[size_t(x)] = i1 - i0 + 1;
    t.at[size_t(x)] = t.w.size();
    for (int32_t i = i0; i <= i1; ++i)
      t.w.push_back(float((std::min(double(i + 1), b) - std::max(double(i), a)) / (b - a)));
  }
}

// Shrinks sw x sh pixels of 24-bit rows (row(y) gives source row y) to wid x
// hei pixels of out by area averaging, the mean of the source area under each
// target pixel. Every weight is worked out once per column and row, not per
// pixel; no division is left in the pixel loops. The source rows of a target
// row are summed first, a straight loop over bytes, and the columns then.
// Shift of a whole power-of-two shrink factor n / out from 1 to 16, else -1.
int32_t powerOfTwoShift(int32_t n, int32_t out) {
  if (out < 1 || n % out != 0) return -1;
  const int32_t k = n / out;
  for (int32_t s = 0; s <= 4; ++s)
    if (k == 1 << s) return s;
  return -1;
}

// shrinkArea for whole shrink factors 2^sx across and 2^sy down: each target
// pixel is the rounded mean of its block, (sum + half) >> (sx + sy). The
// weights of the general form are then powers of two, so its float sums are
// exact and this gives the very same bytes, summed as integers.
template <class Row>
void shrinkBlocks(const Row& row, int32_t sw, TdibSection& out, int32_t wid, int32_t hei,
                  int32_t sx, int32_t sy) {
  const size_t n = size_t(sw) * 3;
  const int32_t kx = 1 << sx, ky = 1 << sy, shift = sx + sy;
  const uint32_t half = (1u << shift) >> 1;
  std::vector<uint16_t> vacc(n); // at most 16 x 255
  for (int32_t y = 0; y < hei; ++y) {
    uint16_t* __restrict va = vacc.data();
    {
      const uint8_t* __restrict in = row(y * ky);
      for (size_t i = 0; i < n; ++i) va[i] = in[i];
    }
    for (int32_t k = 1; k < ky; ++k) {
      const uint8_t* __restrict in = row(y * ky + k);
      for (size_t i = 0; i < n; ++i) va[i] = uint16_t(va[i] + in[i]);
    }
    uint8_t* __restrict o = out.scanLine(y);
    if (kx == 2) {
      for (int32_t x = 0; x < wid; ++x, o += 3, va += 6) {
        o[0] = uint8_t((uint32_t(va[0]) + va[3] + half) >> shift);
        o[1] = uint8_t((uint32_t(va[1]) + va[4] + half) >> shift);
        o[2] = uint8_t((uint32_t(va[2]) + va[5] + half) >> shift);
      }
      continue;
    }
    for (int32_t x = 0; x < wid; ++x, o += 3) {
      uint32_t b = half, g = half, r = half;
      for (int32_t j = 0; j < kx; ++j, va += 3) b += va[0], g += va[1], r += va[2];
      o[0] = uint8_t(b >> shift), o[1] = uint8_t(g >> shift), o[2] = uint8_t(r >> shift);
    }
  }
}

template <class Row>
void shrinkArea(const Row& row, int32_t sw, int32_t sh, TdibSection& out, int32_t wid,
                int32_t hei) {
  const int32_t sx = powerOfTwoShift(sw, wid), sy = powerOfTwoShift(sh, hei);
  if (sx >= 0 && sy >= 0) {
    shrinkBlocks(row, sw, out, wid, hei, sx, sy);
    return;
  }
  TareaTaps cols, rows;
  areaTaps(wid, sw, cols);
  areaTaps(hei, sh, rows);
  const size_t n = size_t(sw) * 3;
  std::vector<float> vacc(n);
  for (int32_t y = 0; y < hei; ++y) {
    float* __restrict va = vacc.data();
    const float* rw = rows.w.data() + rows.at[size_t(y)];
    for (int32_t k = 0; k < rows.count[size_t(y)]; ++k) {
      const uint8_t* __restrict in = row(rows.first[size_t(y)] + k);
      const float wy = rw[k];
      if (k == 0)
        for (size_t i = 0; i < n; ++i) va[i] = wy * float(in[i]);
      else
        for (size_t i = 0; i < n; ++i) va[i] += wy * float(in[i]);
    }
    uint8_t* o = out.scanLine(y);
    for (int32_t x = 0; x < wid; ++x, o += 3) {
      const float* w = cols.w.data() + cols.at[size_t(x)];
      const float* p = va + size_t(cols.first[size_t(x)]) * 3;
      float b = 0, g = 0, r = 0;
      for (int32_t j = 0; j < cols.count[size_t(x)]; ++j, p += 3)
        b += w[j] * p[0], g += w[j] * p[1], r += w[j] * p[2];
      o[0] = uint8_t(std::clamp(b + 0.5f, 0.0f, 255.0f));
      o[1] = uint8_t(std::clamp(g + 0.5f, 0.0f, 255.0f));
      o[2] = uint8_t(std::clamp(r + 0.5f, 0.0f, 255.0f));
    }
  }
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
         m.intensity < 100 || m.monoColour > 0 || m.noData >= 0;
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
  if (m.noData >= 0 && r == (m.noData & 0xFF) && g == ((m.noData >> 8) & 0xFF) &&
      b == ((m.noData >> 16) & 0xFF)) {
    r = currentR, g = currentG, b = currentB;
    return;
  }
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
      for (int i = 0; i < 3; ++i) c[i] = roundEvenBmSmooth(t[i] + (255 - t[i]) * gv / 255.0);
    }
  }
  if (intensity < 100 && (hasMask || !m.isVector))
    for (int32_t& v : c) v = roundEvenBmSmooth(255 + ((v - 255) * intensity) / 100.0);
  if (opacity < 100) {
    const int32_t bg[3] = {currentR, currentG, currentB};
    for (int i = 0; i < 3; ++i)
      c[i] = roundEvenBmSmooth(bg[i] + ((c[i] - bg[i]) * opacity) / 100.0);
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

void TbmSmooth::Draw(Tcanvas& canvas, const TRect& target, const uint8_t* sourceBuf,
                     int32_t sourceRowL, int32_t sw, int32_t sh) {
  doDraw(&canvas, nullptr, target, nullptr, sourceBuf, sourceRowL, sw, sh);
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
  const bool shrinking = wid <= sw && hei <= sh && (!srcBm || srcBm->bitCount() == 24);
  if (platformStretch && !forceNotSmooth && shrinking) {
    // Own area-averaging shrink into temp2, then through the mask or copied.
    seterr("s");
    if (!growTemp2(wid, hei)) return;
    if (srcBm)
      shrinkArea([&](int32_t y) { return srcBm->scanLine(y); }, sw, sh, *temp2, wid, hei);
    else
      shrinkArea([&](int32_t y) { return buf + size_t(y) * size_t(srcRowL); }, sw, sh, *temp2, wid,
                 hei);
    if (usingMask) {
      maskPass(canvas, tbm, target, wid, hei);
    } else {
      Tdc work(temp2.get());
      cdc->BitBlt(target.left, target.top, wid, hei, &work, 0, 0, SRCCOPY);
    }
    return;
  }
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
        b = uint8_t(std::min(255, roundEvenBmSmooth(s[0] / ws)));
        g = uint8_t(std::min(255, roundEvenBmSmooth(s[1] / ws)));
        r = uint8_t(std::min(255, roundEvenBmSmooth(s[2] / ws)));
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

namespace {

// Taps of a triangle filter along one axis: for each target position its
// first source index and the weights from there, normalised to sum 1 over the
// source indices that exist. Empty weights where none does.
struct Ttaps {
  std::vector<int32_t> first;
  std::vector<int32_t> count;
  std::vector<float> w; // count[i] weights per position, packed
  std::vector<size_t> at;
};

// n positions; position x samples the source at s0 + (x + 0.5) ds, in units
// where source pixel i covers i to i + 1 (its centre at i + 0.5).
void makeTaps(int32_t n, double s0, double ds, int32_t size, Ttaps& t) {
  const double radius = std::max(1.0, std::fabs(ds));
  t.first.assign(size_t(n), 0);
  t.count.assign(size_t(n), 0);
  t.at.assign(size_t(n), 0);
  t.w.clear();
  for (int32_t x = 0; x < n; ++x) {
    const double c = s0 + (x + 0.5) * ds - 0.5; // in pixel-centre index space
    const int32_t a = std::max(0, int32_t(std::floor(c - radius)) + 1);
    const int32_t b = std::min(size - 1, int32_t(std::ceil(c + radius)) - 1);
    t.at[size_t(x)] = t.w.size();
    double sum = 0;
    for (int32_t i = a; i <= b; ++i) sum += std::max(0.0, 1 - std::fabs(i - c) / radius);
    if (sum <= 0) continue;
    t.first[size_t(x)] = a;
    t.count[size_t(x)] = b - a + 1;
    for (int32_t i = a; i <= b; ++i)
      t.w.push_back(float(std::max(0.0, 1 - std::fabs(i - c) / radius) / sum));
  }
}

} // namespace

bool TbmSmooth::DrawSampled(TdibSection& bm24, const TRect& target, const uint8_t* sourceBuf,
                            int32_t sourceRowL, int32_t sw, int32_t sh, double u0, double du,
                            double v0, double dv) {
  if (!sourceBuf) return false;
  const TsampledRows whole = [&](int32_t first, int32_t maxCount, int32_t& count,
                                 int32_t& rowL) -> const uint8_t* {
    count = maxCount;
    rowL = sourceRowL;
    return sourceBuf + size_t(first) * size_t(sourceRowL);
  };
  return DrawSampled(bm24, target, whole, kSampledBand, sw, sh, u0, du, v0, dv);
}

// The source rows come in bands, each run through the horizontal pass into a
// ring of filtered rows as soon as it arrives; a target row is finished once
// the last source row it needs has arrived. With rows that only move down the
// source (dv > 0), the ring holds one band plus one filter span, so neither the
// source window nor its filtered rows are ever held whole. The weights and the
// order of the sums are those of one pass over the whole window.
bool TbmSmooth::DrawSampled(TdibSection& bm24, const TRect& target, const TsampledRows& source,
                            int32_t band, int32_t sw, int32_t sh, double u0, double du, double v0,
                            double dv) {
  if (!source || sw <= 0 || sh <= 0 || bm24.bitCount() != 24 || !bm24.ok()) return false;
  if (!std::isfinite(u0) || !std::isfinite(du) || !std::isfinite(v0) || !std::isfinite(dv))
    return false;
  // Only the part of the target inside the bitmap is computed.
  const int32_t x0 = std::max(target.left, 0), x1 = std::min(target.right, bm24.width());
  const int32_t y0 = std::max(target.top, 0), y1 = std::min(target.bottom, bm24.height());
  if (x0 >= x1 || y0 >= y1) return false;
  const int32_t wid = x1 - x0, hei = y1 - y0;
  Ttaps cols, rows;
  makeTaps(wid, u0 + (x0 - target.left) * du, du, sw, cols);
  makeTaps(hei, v0 + (y0 - target.top) * dv, dv, sh, rows);
  // The source rows that some target row uses, and whether the rows' spans
  // move only down the source (then bands can be dropped once passed).
  int32_t rlo = sh, rhi = -1, span = 0, prevFirst = -1, prevLast = -1;
  bool downward = true;
  for (int32_t y = 0; y < hei; ++y) {
    const int32_t n = rows.count[size_t(y)];
    if (n <= 0) continue;
    const int32_t f = rows.first[size_t(y)], l = f + n - 1;
    downward = downward && f >= prevFirst && l >= prevLast;
    prevFirst = f, prevLast = l;
    rlo = std::min(rlo, f);
    rhi = std::max(rhi, l);
    span = std::max(span, n);
  }
  if (rhi < rlo) return false;
  const int32_t all = rhi - rlo + 1;
  const int32_t chunk = downward ? std::clamp(band, 1, all) : all;
  // Rows still needed never reach back more than one span before a new band.
  const int32_t ring = downward ? std::min(all, chunk + span) : all;
  const size_t rowFloats = size_t(wid) * 3;
  std::vector<float> hpass(size_t(ring) * rowFloats);
  TmaskBase& mk = *fmask;
  mk.start();
  mk.target = target;
  const bool usingMask = mk.maskUsed();
  std::vector<float> acc(rowFloats);
  int32_t next = rlo; // the first source row not yet filtered
  for (int32_t y = 0; y < hei; ++y) {
    if (rows.count[size_t(y)] == 0) continue;
    const int32_t need = rows.first[size_t(y)] + rows.count[size_t(y)] - 1;
    while (next <= need) {
      const int32_t maxCount = std::min(chunk, rhi + 1 - next);
      int32_t got = 0, rowL = 0;
      const uint8_t* in = source(next, maxCount, got, rowL);
      if (!in || got < 1 || got > maxCount || rowL < sw * 3) return false;
      for (int32_t r = next; r < next + got; ++r, in += rowL) {
        float* out = hpass.data() + size_t((r - rlo) % ring) * rowFloats;
        for (int32_t x = 0; x < wid; ++x) {
          const float* w = cols.w.data() + cols.at[size_t(x)];
          const uint8_t* p = in + size_t(cols.first[size_t(x)]) * 3;
          float b = 0, g = 0, rr = 0;
          for (int32_t k = 0; k < cols.count[size_t(x)]; ++k, p += 3)
            b += w[k] * p[0], g += w[k] * p[1], rr += w[k] * p[2];
          out[x * 3] = b, out[x * 3 + 1] = g, out[x * 3 + 2] = rr;
        }
      }
      next += got;
    }
    std::fill(acc.begin(), acc.end(), 0.0f);
    const float* w = rows.w.data() + rows.at[size_t(y)];
    for (int32_t k = 0; k < rows.count[size_t(y)]; ++k) {
      const float* h = hpass.data() + size_t((rows.first[size_t(y)] + k - rlo) % ring) * rowFloats;
      for (size_t i = 0; i < rowFloats; ++i) acc[i] += w[k] * h[i];
    }
    uint8_t* t = bm24.scanLine(y0 + y) + size_t(x0) * 3;
    for (int32_t x = 0; x < wid; ++x, t += 3) {
      if (cols.count[size_t(x)] == 0) continue;
      uint8_t b = uint8_t(std::clamp(acc[size_t(x) * 3] + 0.5f, 0.0f, 255.0f));
      uint8_t g = uint8_t(std::clamp(acc[size_t(x) * 3 + 1] + 0.5f, 0.0f, 255.0f));
      uint8_t r = uint8_t(std::clamp(acc[size_t(x) * 3 + 2] + 0.5f, 0.0f, 255.0f));
      if (usingMask)
        mk.ProcessPixel(x0 + x - mk.viewBox.left, y0 + y - mk.viewBox.top, t[2], t[1], t[0], r, g,
                        b);
      t[0] = b, t[1] = g, t[2] = r;
    }
  }
  return true;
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
        p[i] = uint8_t(std::clamp(roundEvenBmSmooth(p[i] + f * (cc[i] - p[i])), 0, 255));
    }
}

} // namespace korvane
