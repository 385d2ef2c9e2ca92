// Block transfers of Tdc: BitBlt, PatBlt, StretchBlt, MaskBlt, PlgBlt,
// AlphaBlend, TransparentBlt and StretchDIBits. Axis-aligned transfers
// resample through TrowSampler; under a world transform with rotation or
// shear, and in PlgBlt, pixels sample through the inverse affine map
// (TaffineSampler). Each transfer reads a copy of the source when the source
// is the destination's own bitmap, so overlapping rectangles copy correctly.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/core/pl_error.h"
#include "platform/gdi/blit_internal.h"
#include "platform/gdi/dc.h"

namespace korvane {

using namespace blit;

namespace {

bool rotates(const TxForm& xf) {
  return xf.eM12 != 0 || xf.eM21 != 0;
}

TPointF apply(const TxForm& xf, double x, double y) {
  return {x * xf.eM11 + y * xf.eM21 + xf.eDx, x * xf.eM12 + y * xf.eM22 + xf.eDy};
}

// A rectangle given by a corner and signed extents.
struct Tspan {
  int32_t x = 0, y = 0, w = 0, h = 0;
  TRect norm() const {
    return {w < 0 ? x + w : x, h < 0 ? y + h : y, w < 0 ? x : x + w, h < 0 ? y : y + h};
  }
};

// Logical rectangle through a translation-and-scale transform: device corner
// and signed device extents.
Tspan mapAxis(const TxForm& xf, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t x0 = roundCoord(x * xf.eM11 + xf.eDx), y0 = roundCoord(y * xf.eM22 + xf.eDy);
  const int32_t x1 = roundCoord((double(x) + w) * xf.eM11 + xf.eDx);
  const int32_t y1 = roundCoord((double(y) + h) * xf.eM22 + xf.eDy);
  return {x0, y0, int32_t(int64_t(x1) - x0), int32_t(int64_t(y1) - y0)};
}

// What one transfer does: the source, the raster codes, the mask, the filter.
struct Tjob {
  const TdibSection* src = nullptr; // nullptr: no source operand
  bool fromDc = true;
  TColorRef srcBk = clWhite;
  Tspan s; // source rectangle in source pixels (signed)
  uint8_t fore = 0xCC, back = 0xCC;
  const TdibSection* mask = nullptr; // 1 bit; aligned with the source rectangle
  int32_t mx = 0, my = 0;
  int32_t mode = COLORONCOLOR;
  bool transparent = false; // skip source pixels of colour `key`
  TColorRef key = 0;
  const TblendFunction* blend = nullptr; // AlphaBlend instead of a raster operation
};

// GDI's source-over blend of work pixels onto destination row y.
void blendRow(TdibSection& dst, TnearestCache& near, const TblendFunction& bf, int32_t y,
              int32_t x0, int32_t n, const Twork* src, const uint8_t* valid) {
  const uint32_t sca = bf.SourceConstantAlpha;
  const bool perPixel = bf.AlphaFormat & AC_SRC_ALPHA;
  const int32_t depth = dst.bitCount();
  uint8_t* row = dst.scanLine(y);
  for (int32_t i = 0; i < n; ++i) {
    if (!valid[i]) continue;
    const int32_t x = x0 + i;
    uint8_t d[4];
    if (depth >= 24) {
      const uint8_t* p = row + size_t(x) * (depth / 8);
      d[0] = p[0], d[1] = p[1], d[2] = p[2], d[3] = depth == 32 ? p[3] : 255;
    } else {
      const Twork w = workFromColorRef(dst.pixel(x, y));
      d[0] = uint8_t(w), d[1] = uint8_t(w >> 8), d[2] = uint8_t(w >> 16), d[3] = 255;
    }
    const Twork s = src[i];
    if (perPixel) {
      // Premultiplied source scaled by the constant alpha, then over the destination.
      const uint32_t a = ((s >> 24) * sca + 127) / 255;
      for (int k = 0; k < 4; ++k) {
        const uint32_t sc = (((s >> (8 * k)) & 0xFF) * sca + 127) / 255;
        d[k] = uint8_t(std::min<uint32_t>(255, sc + (d[k] * (255 - a) + 127) / 255));
      }
    } else {
      for (int k = 0; k < 4; ++k) {
        const uint32_t sc = (s >> (8 * k)) & 0xFF;
        d[k] = uint8_t((sc * sca + d[k] * (255 - sca) + 127) / 255);
      }
    }
    if (depth >= 24) {
      uint8_t* p = row + size_t(x) * (depth / 8);
      p[0] = d[0], p[1] = d[1], p[2] = d[2];
      if (depth == 32) p[3] = d[3];
    } else {
      const int32_t idx = near.index(RGB(d[2], d[1], d[0]));
      if (depth == 8) {
        row[x] = uint8_t(idx);
      } else {
        const uint8_t m = uint8_t(0x80 >> (x & 7));
        if (idx)
          row[x >> 3] |= m;
        else
          row[x >> 3] &= uint8_t(~m);
      }
    }
  }
}

// A plain copy between 24- and 32-bit bitmaps: no raster operation beyond
// SRCCOPY, no mask, key colour or blend. Same-size copies of this kind need
// no resampling.
bool plainCopy(const Tjob& job, const TdibSection& dst) {
  if (!job.src || job.mask || job.transparent || job.blend || job.fore != 0xCC || job.back != 0xCC)
    return false;
  const int32_t sd = job.src->bitCount(), dd = dst.bitCount();
  return (sd == 24 || sd == 32) && (dd == 24 || dd == 32);
}

// Copies source rectangle `sr` onto destination rectangle `area` of the same
// size, pixel for pixel, inside the visible rectangles; pixels whose source
// lies outside the source bitmap are left alone.
void copyUnscaled(TdibSection& dst, const TdibSection& src, const TRect& sr, const TRect& area,
                  const std::vector<TRect>& vis) {
  const int64_t ox = int64_t(sr.left) - area.left, oy = int64_t(sr.top) - area.top;
  const int32_t sd = src.bitCount(), dd = dst.bitCount();
  for (const TRect& r : vis) {
    const int64_t x0 = std::max<int64_t>(r.left, -ox),
                  x1 = std::min<int64_t>(r.right, src.width() - ox);
    const int64_t y0 = std::max<int64_t>(r.top, -oy),
                  y1 = std::min<int64_t>(r.bottom, src.height() - oy);
    if (x0 >= x1 || y0 >= y1) continue;
    for (int64_t y = y0; y < y1; ++y)
      copyRowDirect(src.scanLine(int32_t(y + oy)) + size_t(x0 + ox) * size_t(sd / 8), sd,
                    dst.scanLine(int32_t(y)) + size_t(x0) * size_t(dd / 8), dd, int32_t(x1 - x0));
  }
}

// Source coordinates through the source context's translation and scale.
bool mapSource(const Tdc* src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, Tspan& out) {
  const TxForm xf = src->GetWorldTransform();
  if (rotates(xf)) return platform::fail("a source with a rotating world transform cannot be read");
  out = mapAxis(xf, sx, sy, sw, sh);
  return true;
}

// Runs a transfer onto destination device area `d` (signed extents) or, when
// `affine` is set, onto the parallelogram p[0..2].
bool run(Tdc& dc, const Tspan* d, const TPointF* p, Tjob job) {
  TdibSection* dst = dc.bitmap();
  if (!dst || !dst->ok()) return platform::fail("no bitmap is selected into the device context");
  if (job.mask && job.mask->bitCount() != 1)
    return platform::fail("the mask must be a 1-bit bitmap");
  try {
    // Pixels that the transfer itself overwrites are read from a copy.
    std::unique_ptr<TdibSection> srcCopy, maskCopy;
    if (job.src && job.src == dst) {
      const TRect part = intersect(job.s.norm(), bounds(*dst));
      if (part.isEmpty()) return true;
      srcCopy = copyPart(*dst, part);
      if (!srcCopy) return platform::fail("out of memory for a block transfer");
      job.s.x -= part.left, job.s.y -= part.top;
      job.src = srcCopy.get();
    }
    if (job.mask && job.mask == dst) {
      maskCopy = copyPart(*dst, bounds(*dst));
      if (!maskCopy) return platform::fail("out of memory for a block transfer");
      job.mask = maskCopy.get();
    }
    TsourceRead rd;
    rd.bm = job.src;
    rd.fromDc = job.fromDc;
    rd.monoWork = dst->bitCount() == 1 && !job.transparent && !job.blend && job.fromDc;
    rd.text = dc.GetTextColor();
    rd.bk = dc.GetBkColor();
    rd.srcBk = job.srcBk;
    rd.dst = dst;

    std::unique_ptr<Tsampler> sampler;
    std::vector<TRect> vis;
    if (p) {
      const Tspan s = job.src ? job.s : Tspan{0, 0, 1, 1};
      auto a = std::make_unique<TaffineSampler>(rd, p[0], p[1], p[2], s.x, s.y, s.w, s.h);
      if (!a->ok()) return platform::fail("the parallelogram has no area");
      vis = clipRects(dc, a->box());
      sampler = std::move(a);
    } else {
      const Tspan s = job.src ? job.s : Tspan{0, 0, d->w, d->h};
      if (d->w == 0 || d->h == 0 || s.w == 0 || s.h == 0) return true;
      const TRect area = d->norm();
      vis = clipRects(dc, area);
      if (vis.empty()) return true;
      if (directCopy && d->w == s.w && d->h == s.h && plainCopy(job, *dst)) {
        copyUnscaled(*dst, *job.src, s.norm(), area, vis);
        return true;
      }
      TRect active = vis.front(); // bounds of the visible part
      for (const TRect& r : vis)
        active = {std::min(active.left, r.left), std::min(active.top, r.top),
                  std::max(active.right, r.right), std::max(active.bottom, r.bottom)};
      const bool mirrorX = (d->w < 0) != (s.w < 0), mirrorY = (d->h < 0) != (s.h < 0);
      sampler = std::make_unique<TrowSampler>(rd, area, job.src ? s.norm() : TRect{}, mirrorX,
                                              mirrorY, job.mode, active);
    }
    if (vis.empty()) return true;

    TropWriter writer(*dst, dc, job.fore, job.back);
    TnearestCache near(*dst);
    int32_t maxW = 0;
    for (const TRect& r : vis) maxW = std::max(maxW, r.width());
    std::vector<Twork> work(static_cast<size_t>(maxW));
    std::vector<uint8_t> valid(static_cast<size_t>(maxW)), fore(static_cast<size_t>(maxW));
    const bool useMask = job.mask != nullptr;
    for (const TRect& r : vis) {
      const int32_t n = r.width();
      for (int32_t y = r.top; y < r.bottom; ++y) {
        sampler->row(y, r.left, r.right, work.data(), valid.data());
        if (useMask) {
          for (int32_t i = 0; i < n; ++i) {
            int32_t kx, ky;
            if (!valid[i] || !sampler->offset(r.left + i, y, kx, ky)) {
              valid[i] = 0;
              continue;
            }
            const int64_t px = int64_t(job.mx) + kx, py = int64_t(job.my) + ky;
            if (px < 0 || py < 0 || px >= job.mask->width() || py >= job.mask->height()) {
              valid[i] = 0;
              continue;
            }
            fore[i] = (job.mask->scanLine(int32_t(py))[px >> 3] >> (7 - (px & 7))) & 1;
          }
        }
        if (job.transparent) {
          const Twork key = workFromColorRef(job.key) & 0xFFFFFF;
          for (int32_t i = 0; i < n; ++i)
            if ((work[i] & 0xFFFFFF) == key) valid[i] = 0;
        }
        if (job.blend)
          blendRow(*dst, near, *job.blend, y, r.left, n, work.data(), valid.data());
        else
          writer.apply(y, r.left, n, job.src ? work.data() : nullptr, rd.monoWork, valid.data(),
                       useMask ? fore.data() : nullptr);
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    return platform::fail("out of memory for a block transfer");
  }
}

// A transfer from logical destination (x, y, w, h) through the destination's
// world transform: axis-aligned, or the parallelogram of its corners.
bool runLogical(Tdc& dc, int32_t x, int32_t y, int32_t w, int32_t h, const Tjob& job) {
  const TxForm xf = dc.GetWorldTransform();
  if (!rotates(xf)) {
    const Tspan d = mapAxis(xf, x, y, w, h);
    return run(dc, &d, nullptr, job);
  }
  if (w == 0 || h == 0) return true;
  const TPointF p[3] = {apply(xf, x, y), apply(xf, double(x) + w, y), apply(xf, x, double(y) + h)};
  return run(dc, nullptr, p, job);
}

bool sourceOk(const Tdc* src, uint8_t fore, uint8_t back) {
  if (!ropUsesSource(fore) && !ropUsesSource(back)) return true;
  if (!src || !src->bitmap() || !src->bitmap()->ok())
    return platform::fail("the raster operation needs a source bitmap");
  return true;
}

} // namespace

bool Tdc::BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx, int32_t sy,
                 uint32_t rop) {
  return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

bool Tdc::PatBlt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop) {
  const uint8_t i = ropIndex(rop);
  if (ropUsesSource(i)) return platform::fail("PatBlt takes no raster operation with a source");
  Tjob job;
  job.fore = job.back = i;
  return runLogical(*this, x, y, w, h, job);
}

bool Tdc::StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx,
                     int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
  const uint8_t i = ropIndex(rop);
  if (!sourceOk(src, i, i)) return false;
  Tjob job;
  job.fore = job.back = i;
  job.mode = GetStretchBltMode();
  if (ropUsesSource(i)) {
    job.src = src->bitmap();
    job.srcBk = src->GetBkColor();
    if (!mapSource(src, sx, sy, sw, sh, job.s)) return false;
  }
  return runLogical(*this, x, y, w, h, job);
}

bool Tdc::MaskBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx,
                  int32_t sy, const TdibSection* mask, int32_t mx, int32_t my, uint32_t rop) {
  const uint8_t fore = ropIndex(rop), back = mask ? uint8_t(rop >> 24) : fore;
  if (mask && (!mask->ok() || mask->bitCount() != 1))
    return platform::fail("the mask must be a 1-bit bitmap");
  if (!sourceOk(src, fore, back)) return false;
  Tjob job;
  job.fore = fore;
  job.back = back;
  job.mask = mask;
  job.mx = mx;
  job.my = my;
  if (ropUsesSource(fore) || ropUsesSource(back)) {
    job.src = src->bitmap();
    job.srcBk = src->GetBkColor();
    if (!mapSource(src, sx, sy, w, h, job.s)) return false;
  }
  return runLogical(*this, x, y, w, h, job);
}

bool Tdc::PlgBlt(const TPoint pts[3], const Tdc* src, int32_t sx, int32_t sy, int32_t sw,
                 int32_t sh, const TdibSection* mask, int32_t mx, int32_t my) {
  if (!pts) return platform::fail("PlgBlt needs three points");
  if (!sourceOk(src, 0xCC, 0xCC)) return false;
  if (mask && (!mask->ok() || mask->bitCount() != 1))
    return platform::fail("the mask must be a 1-bit bitmap");
  if (sw == 0 || sh == 0) return true;
  Tjob job;
  job.src = src->bitmap();
  job.srcBk = src->GetBkColor();
  if (!mapSource(src, sx, sy, sw, sh, job.s)) return false;
  if (mask) job.mask = mask, job.mx = mx, job.my = my, job.back = 0xAA;
  const TxForm xf = GetWorldTransform();
  const TPointF p[3] = {apply(xf, pts[0].x, pts[0].y), apply(xf, pts[1].x, pts[1].y),
                        apply(xf, pts[2].x, pts[2].y)};
  return run(*this, nullptr, p, job);
}

bool Tdc::AlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx,
                     int32_t sy, int32_t sw, int32_t sh, const TblendFunction& bf) {
  if (bf.BlendOp != AC_SRC_OVER || bf.BlendFlags != 0)
    return platform::fail("AlphaBlend takes only source-over blending");
  if (w < 0 || h < 0 || sw < 0 || sh < 0)
    return platform::fail("AlphaBlend takes no negative sizes");
  if (!sourceOk(src, 0xCC, 0xCC)) return false;
  const TdibSection* sb = src->bitmap();
  if ((bf.AlphaFormat & AC_SRC_ALPHA) && sb->bitCount() != 32)
    return platform::fail("per-pixel alpha needs a 32-bit source");
  Tjob job;
  job.src = sb;
  job.srcBk = src->GetBkColor();
  job.blend = &bf;
  // Blends average when halftoning and otherwise sample; ANDing or ORing
  // colours (BLACKONWHITE, WHITEONBLACK) would darken or lighten the picture.
  job.mode = GetStretchBltMode() == HALFTONE ? HALFTONE : COLORONCOLOR;
  if (!mapSource(src, sx, sy, sw, sh, job.s)) return false;
  const TRect sr = job.s.norm();
  if (sr.left < 0 || sr.top < 0 || sr.right > sb->width() || sr.bottom > sb->height())
    return platform::fail("the source rectangle lies outside the source bitmap");
  return runLogical(*this, x, y, w, h, job);
}

bool Tdc::TransparentBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx,
                         int32_t sy, int32_t sw, int32_t sh, TColorRef transparent) {
  if (w < 0 || h < 0 || sw < 0 || sh < 0)
    return platform::fail("TransparentBlt takes no negative sizes");
  if (!sourceOk(src, 0xCC, 0xCC)) return false;
  Tjob job;
  job.src = src->bitmap();
  job.srcBk = src->GetBkColor();
  job.transparent = true;
  job.key = transparent & 0xFFFFFF;
  job.mode = COLORONCOLOR;
  if (!mapSource(src, sx, sy, sw, sh, job.s)) return false;
  return runLogical(*this, x, y, w, h, job);
}

bool Tdc::StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                        int32_t sw, int32_t sh, const TdibSection& bits, uint32_t rop) {
  const uint8_t i = ropIndex(rop);
  Tjob job;
  job.fore = job.back = i;
  job.mode = GetStretchBltMode();
  if (ropUsesSource(i)) {
    if (!bits.ok()) return platform::fail("the pixel memory is empty");
    job.src = &bits;
    job.fromDc = false;
    job.s = mapAxis(TxForm{}, sx, sy, sw, sh);
  }
  return runLogical(*this, x, y, w, h, job);
}

} // namespace korvane
