// The machinery shared by the block transfers: ternary raster operations,
// reading source pixels in any depth, resampling (nearest, AND, OR, area
// average, bilinear, affine), the raster-operation writer, clipping helpers.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "platform/gdi/blit_internal.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_brush.h"

namespace korvane::blit {

namespace {

Twork workFromPalette(const std::vector<uint32_t>& pal, uint32_t i) {
  return i < pal.size() ? (0xFF000000u | (pal[i] & 0xFFFFFF)) : 0xFF000000u;
}

} // namespace

uint32_t rop3(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
  switch (index) {
  case 0x00:
    return 0;
  case 0xFF:
    return ~0u;
  case 0xCC:
    return s;
  case 0xAA:
    return d;
  case 0xF0:
    return p;
  case 0x88:
    return s & d;
  case 0xEE:
    return s | d;
  case 0x66:
    return s ^ d;
  case 0x55:
    return ~d;
  case 0x33:
    return ~s;
  case 0x5A:
    return p ^ d;
  case 0xC0:
    return p & s;
  case 0x22:
    return ~s & d;
  case 0x44:
    return s & ~d;
  case 0xBB:
    return ~s | d;
  case 0x11:
    return ~(s | d);
  default:
    break;
  }
  uint32_t r = 0;
  for (int k = 0; k < 8; ++k) {
    if ((index >> k) & 1) r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
  }
  return r;
}

int32_t roundCoord(double v) {
  if (!std::isfinite(v)) return 0;
  // Kept within +-1e9 so that differences of two coordinates fit in 32 bits.
  return int32_t(std::floor(std::clamp(v, -1.0e9, 1.0e9) + 0.5));
}

TRect intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  if (r.isEmpty()) return {};
  return r;
}

std::vector<TRect> clipRects(const Tdc& dc, const TRect& area) {
  std::vector<TRect> out;
  if (area.isEmpty()) return out;
  for (const TRect& r : dc.visibleRegion().rects()) {
    const TRect c = intersect(r, area);
    if (!c.isEmpty()) out.push_back(c);
  }
  return out;
}

std::unique_ptr<TdibSection> copyPart(const TdibSection& bm, const TRect& r) {
  auto out = std::make_unique<TdibSection>();
  if (r.isEmpty() || !out->create(r.width(), r.height(), bm.bitCount())) return nullptr;
  out->palette() = bm.palette();
  const int32_t bpp = bm.bitCount();
  for (int32_t y = 0; y < r.height(); ++y) {
    const uint8_t* s = bm.scanLine(r.top + y);
    uint8_t* d = out->scanLine(y);
    if (bpp >= 8) {
      const int32_t b = bpp / 8;
      std::memcpy(d, s + size_t(r.left) * b, size_t(r.width()) * b);
    } else {
      for (int32_t x = 0; x < r.width(); ++x) {
        const int32_t sx = r.left + x;
        if ((s[sx >> 3] >> (7 - (sx & 7))) & 1) d[x >> 3] |= uint8_t(0x80 >> (x & 7));
      }
    }
  }
  return out;
}

int32_t TnearestCache::index(TColorRef c) {
  c &= 0xFFFFFF;
  const uint32_t slot = ((c * 2654435761u) >> 26) & 63;
  if (fkey[slot] == (c | 0x80000000u)) return fval[slot];
  fkey[slot] = c | 0x80000000u;
  fval[slot] = fdib.nearestIndex(c);
  return fval[slot];
}

// ---- Reading source pixels ----

void loadRow(const TsourceRead& rd, int32_t y, int32_t x0, int32_t n, Twork* out) {
  const TdibSection& bm = *rd.bm;
  const uint8_t* row = bm.scanLine(y);
  const int32_t depth = bm.bitCount();
  if (depth == 1) {
    const auto& pal = bm.palette();
    const bool raw = rd.monoWork && rd.fromDc;
    Twork c0, c1;
    if (raw) {
      c0 = 0, c1 = ~0u;
    } else if (rd.fromDc) {
      c0 = workFromColorRef(rd.text), c1 = workFromColorRef(rd.bk);
    } else {
      c0 = workFromPalette(pal, 0), c1 = workFromPalette(pal, 1);
    }
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = x0 + i;
      out[i] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? c1 : c0;
    }
    if (raw || !rd.monoWork) return;
  } else if (depth == 8) {
    const auto& pal = bm.palette();
    for (int32_t i = 0; i < n; ++i) out[i] = workFromPalette(pal, row[x0 + i]);
  } else if (depth == 24) {
    const uint8_t* p = row + size_t(x0) * 3;
    for (int32_t i = 0; i < n; ++i, p += 3)
      out[i] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  } else {
    std::memcpy(out, row + size_t(x0) * 4, size_t(n) * 4);
  }
  if (!rd.monoWork) return;
  // Colour into a 1-bit destination.
  if (rd.fromDc) {
    const Twork bk = workFromColorRef(rd.srcBk) & 0xFFFFFF;
    for (int32_t i = 0; i < n; ++i) out[i] = (out[i] & 0xFFFFFF) == bk ? ~0u : 0u;
  } else {
    TnearestCache near(*rd.dst);
    for (int32_t i = 0; i < n; ++i) out[i] = near.index(colorRefFromWork(out[i])) ? ~0u : 0u;
  }
}

// ---- Whole-row copies ----

bool directCopy = true;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// 24 to 32 bits, sixteen pixels (48 bytes in, 64 out) a step with SSSE3 byte
// shuffles; returns the pixels done. Reads exactly the 48 bytes of each step.
__attribute__((target("ssse3"))) int32_t kvBlitRow24To32Ssse3(const uint8_t* s, uint8_t* d,
                                                              int32_t n) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16, s += 48, d += 64) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i q0 = v0, q1 = _mm_alignr_epi8(v1, v0, 12), q2 = _mm_alignr_epi8(v2, v1, 8),
                  q3 = _mm_srli_si128(v2, 4);
    __m128i* o = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(o, _mm_or_si128(_mm_shuffle_epi8(q0, spread), alpha));
    _mm_storeu_si128(o + 1, _mm_or_si128(_mm_shuffle_epi8(q1, spread), alpha));
    _mm_storeu_si128(o + 2, _mm_or_si128(_mm_shuffle_epi8(q2, spread), alpha));
    _mm_storeu_si128(o + 3, _mm_or_si128(_mm_shuffle_epi8(q3, spread), alpha));
  }
  return i;
}
#define KV_BLIT_HAVE_SSSE3 1
#endif

void copyRowDirect(const uint8_t* s, int32_t sdepth, uint8_t* d, int32_t ddepth, int32_t n) {
  if (n <= 0) return;
  if (sdepth == ddepth) {
    std::memcpy(d, s, size_t(n) * size_t(sdepth / 8));
    return;
  }
  if (sdepth == 32) { // 32 to 24: drop the alpha byte
    for (int32_t i = 0; i < n; ++i, s += 4, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
    return;
  }
  // 24 to 32: B, G, R, 255. Sixteen pixels at a time where the processor has
  // byte shuffles, then four (three little-endian words) at a time.
  int32_t i = 0;
#if defined(KV_BLIT_HAVE_SSSE3)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3 && n >= 16) {
    i = kvBlitRow24To32Ssse3(s, d, n);
    s += size_t(i) * 3, d += size_t(i) * 4;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 4 <= n; i += 4, s += 12, d += 16) {
      uint32_t w[3];
      std::memcpy(w, s, 12);
      const uint32_t q[4] = {w[0] | 0xFF000000u, (w[0] >> 24) | (w[1] << 8) | 0xFF000000u,
                             (w[1] >> 16) | (w[2] << 16) | 0xFF000000u, (w[2] >> 8) | 0xFF000000u};
      std::memcpy(d, q, 16);
    }
  }
  for (; i < n; ++i, s += 3, d += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
}

// ---- Taps along one axis ----

int32_t nearestOffset(int32_t i, int32_t dstLen, int32_t srcLen, bool mirror) {
  const int64_t ii = mirror ? int64_t(dstLen) - 1 - i : i;
  const int64_t k = ((2 * ii + 1) * srcLen) / (2 * int64_t(dstLen));
  return int32_t(std::clamp<int64_t>(k, 0, srcLen - 1));
}

namespace {

enum class Tfilter { nearest, andSpan, orSpan, area, bilinear };

Tfilter filterFor(int32_t dstLen, int32_t srcLen, int32_t mode) {
  if (dstLen == srcLen) return Tfilter::nearest;
  if (dstLen > srcLen) return mode == HALFTONE ? Tfilter::bilinear : Tfilter::nearest;
  switch (mode) {
  case COLORONCOLOR:
    return Tfilter::nearest;
  case WHITEONBLACK:
    return Tfilter::orSpan;
  case HALFTONE:
    return Tfilter::area;
  default:
    return Tfilter::andSpan;
  }
}

// Taps of destination indexes [i0, i1) of dstLen pixels drawn from source
// pixels [srcStart, srcStart + srcLen) of a bitmap bitmapLen long; `mirror`
// reverses the order. COLORONCOLOR takes the pixel under each destination
// centre; BLACKONWHITE and WHITEONBLACK AND and OR the dropped pixels when
// shrinking; HALFTONE averages by area when shrinking, bilinear when enlarging.
Taxis axisTaps(int32_t dstLen, int32_t srcStart, int32_t srcLen, bool mirror, int32_t mode,
               int32_t bitmapLen, int32_t i0, int32_t i1) {
  Taxis a;
  const Tfilter f = filterFor(dstLen, srcLen, mode);
  a.combineAnd = f == Tfilter::andSpan;
  a.combineOr = f == Tfilter::orSpan;
  a.first.reserve(size_t(i1 - i0) + 1);
  auto add = [&](int64_t k, uint32_t w) {
    const int64_t s = srcStart + k;
    a.src.push_back(s >= 0 && s < bitmapLen ? int32_t(s) : -1);
    a.weight.push_back(w);
  };
  const int64_t D = dstLen, S = srcLen;
  const int64_t lo = -int64_t(srcStart),
                hi = int64_t(bitmapLen) - srcStart; // offsets in the bitmap
  for (int32_t i = i0; i < i1; ++i) {
    a.first.push_back(int32_t(a.src.size()));
    const int64_t ii = mirror ? D - 1 - i : i;
    switch (f) {
    case Tfilter::nearest:
      add(nearestOffset(i, dstLen, srcLen, mirror), 1);
      break;
    case Tfilter::andSpan:
    case Tfilter::orSpan: {
      const int64_t k0 = ii * S / D;
      const int64_t k1 = std::max(k0 + 1, (ii + 1) * S / D);
      // Only offsets inside the bitmap count; others would be dropped anyway.
      const int64_t a = std::max(k0, lo), b = std::min(k1, hi);
      for (int64_t k = a; k < b; ++k) add(k, 1);
      if (a >= b) add(k0, 1);
      break;
    }
    case Tfilter::area: {
      // Destination pixel ii covers [ii*S, (ii+1)*S) in units of 1/D source
      // pixels; source pixel k covers [k*D, (k+1)*D).
      const int64_t a0 = ii * S, a1 = (ii + 1) * S;
      const int64_t k0 = std::max(a0 / D, lo), k1 = std::min((a1 + D - 1) / D, hi);
      for (int64_t k = k0; k < k1; ++k) {
        const int64_t w = std::min(a1, (k + 1) * D) - std::max(a0, k * D);
        if (w > 0) add(k, uint32_t(w));
      }
      if (k0 >= k1) add(a0 / D, 1);
      break;
    }
    case Tfilter::bilinear: {
      // Centre of destination pixel ii in source pixels, minus a half, in units of 1/(2D).
      const int64_t num = std::max<int64_t>(0, (2 * ii + 1) * S - D);
      const int64_t k = std::min(num / (2 * D), S - 1);
      const int64_t fr = k == S - 1 ? 0 : num % (2 * D);
      add(k, uint32_t(2 * D - fr));
      if (fr) add(k + 1, uint32_t(fr));
      break;
    }
    }
  }
  a.first.push_back(int32_t(a.src.size()));
  return a;
}

} // namespace

// ---- Axis-aligned sampler ----

TrowSampler::TrowSampler(const TsourceRead& rd, const TRect& dst, const TRect& src, bool mirrorX,
                         bool mirrorY, int32_t mode, const TRect& active)
    : frd(rd), fdst(dst), fsrc(src), factive(intersect(active, dst)), fmirrorX(mirrorX),
      fmirrorY(mirrorY) {
  if (!frd.bm || factive.isEmpty()) return;
  fx = axisTaps(dst.width(), src.left, src.width(), mirrorX, mode, frd.bm->width(),
                factive.left - dst.left, factive.right - dst.left);
  fy = axisTaps(dst.height(), src.top, src.height(), mirrorY, mode, frd.bm->height(),
                factive.top - dst.top, factive.bottom - dst.top);
  fidentityX = dst.width() == src.width() && !mirrorX;
}

bool TrowSampler::offset(int32_t x, int32_t y, int32_t& kx, int32_t& ky) const {
  if (!fdst.contains(x, y)) return false;
  const int32_t sw = fsrc.isEmpty() ? fdst.width() : fsrc.width();
  const int32_t sh = fsrc.isEmpty() ? fdst.height() : fsrc.height();
  kx = nearestOffset(x - fdst.left, fdst.width(), sw, fmirrorX);
  ky = nearestOffset(y - fdst.top, fdst.height(), sh, fmirrorY);
  return true;
}

const Twork* TrowSampler::sourceRow(int32_t sy, int32_t c0, int32_t c1) {
  if (sy != fcacheRow || c0 < fcache0 || c1 > fcache1) {
    fcache.resize(size_t(c1 - c0));
    loadRow(frd, sy, c0, c1 - c0, fcache.data());
    fcacheRow = sy, fcache0 = c0, fcache1 = c1;
  }
  return fcache.data() + (c0 - fcache0);
}

void TrowSampler::row(int32_t y, int32_t x0, int32_t x1, Twork* out, uint8_t* valid) {
  const int32_t n = x1 - x0;
  if (!frd.bm) {
    std::fill(out, out + n, 0u);
    std::fill(valid, valid + n, uint8_t(1));
    return;
  }
  std::fill(valid, valid + n, uint8_t(0));
  if (y < factive.top || y >= factive.bottom || x0 < factive.left || x1 > factive.right) return;
  const int32_t iy = y - factive.top;
  const int32_t t0 = fy.first[iy], t1 = fy.first[iy + 1];
  if (fidentityX && t1 - t0 == 1) {
    // One source row, columns one to one: read the part inside the bitmap.
    if (fy.src[t0] < 0) return;
    const int64_t s0 = int64_t(fsrc.left) + (x0 - fdst.left);
    const int64_t a = std::max<int64_t>(s0, 0), b = std::min<int64_t>(s0 + n, frd.bm->width());
    if (a >= b) return;
    loadRow(frd, fy.src[t0], int32_t(a), int32_t(b - a), out + (a - s0));
    std::fill(valid + (a - s0), valid + (b - s0), uint8_t(1));
    return;
  }
  // Source columns the destination columns need.
  const int32_t ix0 = x0 - factive.left;
  int32_t c0 = std::numeric_limits<int32_t>::max(), c1 = std::numeric_limits<int32_t>::min();
  for (int32_t t = fx.first[ix0]; t < fx.first[ix0 + n]; ++t) {
    if (fx.src[t] < 0) continue;
    c0 = std::min(c0, fx.src[t]);
    c1 = std::max(c1, fx.src[t] + 1);
  }
  bool anyRow = false;
  for (int32_t t = t0; t < t1; ++t) anyRow |= fy.src[t] >= 0;
  if (c0 >= c1 || !anyRow) return;
  const int32_t w = c1 - c0;

  const bool weighted = !fx.combineAnd && !fx.combineOr;
  // Vertical pass: either one work row, or 16-bit-per-channel averages.
  const Twork* vwork = nullptr;
  bool vfixed = false; // fvert holds channel * 256 averages
  if (t1 - t0 == 1) {
    vwork = sourceRow(fy.src[t0], c0, c1);
  } else if (fy.combineAnd || fy.combineOr) {
    fvertWork.assign(size_t(w), fy.combineAnd ? ~0u : 0u);
    for (int32_t t = t0; t < t1; ++t) {
      if (fy.src[t] < 0) continue;
      const Twork* r = sourceRow(fy.src[t], c0, c1);
      if (fy.combineAnd)
        for (int32_t i = 0; i < w; ++i) fvertWork[i] &= r[i];
      else
        for (int32_t i = 0; i < w; ++i) fvertWork[i] |= r[i];
    }
    vwork = fvertWork.data();
  } else {
    fvert.assign(size_t(w) * 4, 0);
    uint64_t total = 0;
    std::vector<uint64_t>& acc = facc;
    acc.assign(size_t(w) * 4, 0);
    for (int32_t t = t0; t < t1; ++t) {
      if (fy.src[t] < 0) continue;
      const uint64_t wt = fy.weight[t];
      total += wt;
      const Twork* r = sourceRow(fy.src[t], c0, c1);
      for (int32_t i = 0; i < w; ++i) {
        const Twork p = r[i];
        uint64_t* a = &acc[size_t(i) * 4];
        a[0] += wt * (p & 0xFF), a[1] += wt * ((p >> 8) & 0xFF);
        a[2] += wt * ((p >> 16) & 0xFF), a[3] += wt * (p >> 24);
      }
    }
    for (size_t i = 0; i < acc.size(); ++i) fvert[i] = uint32_t((acc[i] * 256 + total / 2) / total);
    vfixed = true;
  }

  // Horizontal pass.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t ta = fx.first[ix0 + i], tb = fx.first[ix0 + i + 1];
    if (tb - ta == 1 && !vfixed) {
      if (fx.src[ta] < 0) continue;
      out[i] = vwork[fx.src[ta] - c0];
      valid[i] = 1;
      continue;
    }
    if (!weighted && !vfixed) {
      Twork r = fx.combineAnd ? ~0u : 0u;
      bool any = false;
      for (int32_t t = ta; t < tb; ++t) {
        if (fx.src[t] < 0) continue;
        any = true;
        r = fx.combineAnd ? (r & vwork[fx.src[t] - c0]) : (r | vwork[fx.src[t] - c0]);
      }
      if (any) out[i] = r, valid[i] = 1;
      continue;
    }
    uint64_t acc[4] = {0, 0, 0, 0};
    uint64_t total = 0;
    for (int32_t t = ta; t < tb; ++t) {
      if (fx.src[t] < 0) continue;
      const uint64_t wt = weighted ? fx.weight[t] : 1;
      total += wt;
      const int32_t c = fx.src[t] - c0;
      if (vfixed) {
        for (int k = 0; k < 4; ++k) acc[k] += wt * fvert[size_t(c) * 4 + k];
      } else {
        const Twork p = vwork[c];
        for (int k = 0; k < 4; ++k) acc[k] += wt * (((p >> (8 * k)) & 0xFF) << 8);
      }
    }
    if (!total) continue;
    Twork r = 0;
    for (int k = 0; k < 4; ++k) {
      const uint64_t v = std::min<uint64_t>(255, (acc[k] + total * 128) / (total * 256));
      r |= Twork(v) << (8 * k);
    }
    out[i] = r;
    valid[i] = 1;
  }
}

// ---- Affine sampler ----

TaffineSampler::TaffineSampler(const TsourceRead& rd, TPointF p0, TPointF p1, TPointF p2,
                               int32_t sx, int32_t sy, int32_t sw, int32_t sh)
    : frd(rd), fp0(p0), fe1{p1.x - p0.x, p1.y - p0.y}, fe2{p2.x - p0.x, p2.y - p0.y}, fsx(sx),
      fsy(sy), fsw(sw), fsh(sh) {
  fdet = fe1.x * fe2.y - fe1.y * fe2.x;
  fok = std::isfinite(fdet) && std::fabs(fdet) > 1e-9 && sw != 0 && sh != 0;
}

TRect TaffineSampler::box() const {
  if (!fok) return {};
  const double xs[4] = {fp0.x, fp0.x + fe1.x, fp0.x + fe2.x, fp0.x + fe1.x + fe2.x};
  const double ys[4] = {fp0.y, fp0.y + fe1.y, fp0.y + fe2.y, fp0.y + fe1.y + fe2.y};
  const auto [xl, xh] = std::minmax_element(xs, xs + 4);
  const auto [yl, yh] = std::minmax_element(ys, ys + 4);
  return {roundCoord(std::floor(*xl)), roundCoord(std::floor(*yl)), roundCoord(std::ceil(*xh)) + 1,
          roundCoord(std::ceil(*yh)) + 1};
}

bool TaffineSampler::offset(int32_t x, int32_t y, int32_t& kx, int32_t& ky) const {
  if (!fok) return false;
  const double dx = x + 0.5 - fp0.x, dy = y + 0.5 - fp0.y;
  const double u = (dx * fe2.y - dy * fe2.x) / fdet;
  const double v = (fe1.x * dy - fe1.y * dx) / fdet;
  // Centres on an edge, or a rounding error away from it, count as inside, so
  // that blits sharing an edge (a quadrilateral warped as two triangles under
  // clip regions) leave no seam.
  constexpr double eps = 1e-9;
  if (!(u >= -eps && u <= 1 + eps && v >= -eps && v <= 1 + eps)) return false;
  const int32_t aw = std::abs(fsw), ah = std::abs(fsh);
  const int32_t ku = std::clamp(int32_t(std::floor(u * aw)), 0, aw - 1);
  const int32_t kv = std::clamp(int32_t(std::floor(v * ah)), 0, ah - 1);
  // Offsets from the normalised rectangle: a negative width runs leftwards.
  kx = fsw > 0 ? ku : aw - 1 - ku;
  ky = fsh > 0 ? kv : ah - 1 - kv;
  return true;
}

void TaffineSampler::row(int32_t y, int32_t x0, int32_t x1, Twork* out, uint8_t* valid) {
  const int32_t left = fsw > 0 ? fsx : fsx + fsw, top = fsh > 0 ? fsy : fsy + fsh;
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t i = x - x0;
    int32_t kx, ky;
    valid[i] = 0;
    out[i] = 0;
    if (!offset(x, y, kx, ky)) continue;
    if (!frd.bm) {
      valid[i] = 1;
      continue;
    }
    const int64_t px = int64_t(left) + kx, py = int64_t(top) + ky;
    if (px < 0 || py < 0 || px >= frd.bm->width() || py >= frd.bm->height()) continue;
    loadRow(frd, int32_t(py), int32_t(px), 1, out + i);
    valid[i] = 1;
  }
}

// ---- Raster-operation writer ----

TropWriter::TropWriter(TdibSection& dst, const Tdc& dc, uint8_t fore, uint8_t back)
    : fdst(dst), fdepth(dst.bitCount()), ffore(fore), fback(back), fnearest(dst) {
  if (ropUsesPattern(fore) || ropUsesPattern(back)) {
    fpat = std::make_unique<TbrushSampler>(dc, dc.brush());
    if (fpat->isSolid()) {
      fsolid = nativeColour(fpat->solidColour());
      fsolidOk = true;
    }
  }
}

TropWriter::~TropWriter() = default;

uint32_t TropWriter::nativeColour(TColorRef c) {
  switch (fdepth) {
  case 32:
  case 24:
    return workFromColorRef(c);
  case 8:
    return uint32_t(fnearest.index(c));
  default:
    return fnearest.index(c) ? ~0u : 0u;
  }
}

uint32_t TropWriter::native(Twork w, bool monoWork) {
  switch (fdepth) {
  case 32:
  case 24:
    return w;
  case 8:
    return uint32_t(fnearest.index(colorRefFromWork(w)));
  default:
    if (monoWork) return (w & 0x80) ? ~0u : 0u;
    return fnearest.index(colorRefFromWork(w)) ? ~0u : 0u;
  }
}

uint32_t TropWriter::readNative(const uint8_t* row, int32_t x) const {
  switch (fdepth) {
  case 32: {
    uint32_t v;
    std::memcpy(&v, row + size_t(x) * 4, 4);
    return v;
  }
  case 24: {
    const uint8_t* p = row + size_t(x) * 3;
    return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
  case 8:
    return row[x];
  default:
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) ? ~0u : 0u;
  }
}

void TropWriter::writeNative(uint8_t* row, int32_t x, uint32_t v) {
  switch (fdepth) {
  case 32:
    std::memcpy(row + size_t(x) * 4, &v, 4);
    break;
  case 24: {
    uint8_t* p = row + size_t(x) * 3;
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
    break;
  }
  case 8:
    row[x] = uint8_t(v);
    break;
  default: {
    const uint8_t m = uint8_t(0x80 >> (x & 7));
    if (v & 1)
      row[x >> 3] |= m;
    else
      row[x >> 3] &= uint8_t(~m);
  }
  }
}

void TropWriter::apply(int32_t y, int32_t x0, int32_t n, const Twork* src, bool monoWork,
                       const uint8_t* valid, const uint8_t* fore) {
  uint8_t* row = fdst.scanLine(y);
  // Plain copies and solid fills into 24 and 32 bits, the common cases.
  if (!fore && fdepth >= 24 && ((ffore == 0xCC && src) || (ffore == 0xF0 && fsolidOk))) {
    const bool copy = ffore == 0xCC;
    const uint32_t fillValue = fsolid | 0xFF000000u;
    if (fdepth == 32) {
      uint8_t* p = row + size_t(x0) * 4;
      for (int32_t i = 0; i < n; ++i, p += 4) {
        if (valid && !valid[i]) continue;
        const uint32_t v = copy ? src[i] : fillValue;
        std::memcpy(p, &v, 4);
      }
    } else {
      uint8_t* p = row + size_t(x0) * 3;
      for (int32_t i = 0; i < n; ++i, p += 3) {
        if (valid && !valid[i]) continue;
        const uint32_t v = copy ? src[i] : fillValue;
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
      }
    }
    return;
  }
  if (!fore && fdepth >= 24 && (!ropUsesPattern(ffore) || fsolidOk)) {
    // One operation and a constant pattern on colour pixels.
    const int32_t bpp = fdepth / 8;
    const uint8_t idx = ffore;
    if (idx == 0xAA) return;
    uint8_t* q = row + size_t(x0) * bpp;
    for (int32_t i = 0; i < n; ++i, q += bpp) {
      if (valid && !valid[i]) continue;
      const uint32_t s = src ? src[i] : 0;
      const uint32_t d = (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
      const uint32_t r = rop3(idx, fsolid, s, d);
      q[0] = uint8_t(r), q[1] = uint8_t(r >> 8), q[2] = uint8_t(r >> 16);
      if (bpp == 4) q[3] = idx == 0xCC ? uint8_t(s >> 24) : 255;
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (valid && !valid[i]) continue;
    const uint8_t idx = (!fore || fore[i]) ? ffore : fback;
    if (idx == 0xAA) continue;
    const int32_t x = x0 + i;
    uint32_t p = 0;
    if (ropUsesPattern(idx)) {
      if (fsolidOk) {
        p = fsolid;
      } else {
        TColorRef c;
        if (!fpat->at(x, y, c)) continue;
        p = nativeColour(c);
      }
    }
    const uint32_t s = src ? native(src[i], monoWork) : 0;
    uint32_t r = rop3(idx, p, s, readNative(row, x));
    // 32 bits: a plain source copy keeps the source's alpha, anything else is opaque.
    if (fdepth == 32) r = (r & 0xFFFFFF) | (idx == 0xCC ? (s & 0xFF000000u) : 0xFF000000u);
    writeNative(row, x, r);
  }
}

#undef KV_BLIT_HAVE_SSSE3

} // namespace korvane::blit
