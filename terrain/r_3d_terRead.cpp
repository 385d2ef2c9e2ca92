// TTerRead: random access to a terrain file, in memory below 20,000,000
// bytes and through a read-only mapping of the file above (sample by sample
// from disk where the file cannot be mapped; layout in r_3d_ter.cpp).
#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>

#include "foundation/r_stream.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_map.h"
#include "raster/r_planeMin.h"
#include "terrain/r_3d.h"
#include "terrain/r_Geom3D.h"
#if defined(__x86_64__)
#include <immintrin.h>

#include "terrain/r_vec4.h"
#endif

namespace korvane {

namespace {

// The first of n little-endian float samples at p that is not a finite
// number, or -1. A mapped file's pages go back to the system as they are
// passed.
int64_t terFirstNonFinite(const uint8_t* p, int64_t n, const platform::TmappedFile* map) {
  constexpr int64_t kChunk = int64_t(1) << 22; // samples per pass (16 MB)
  for (int64_t from = 0; from < n; from += kChunk) {
    const int64_t to = std::min(n, from + kChunk);
    uint32_t any = 0;
    for (int64_t i = from; i < to; ++i) {
      const uint32_t e = loadLe32(p + 4 * i) & 0x7f800000u;
      any |= uint32_t(e == 0x7f800000u);
    }
    if (any)
      for (int64_t i = from; i < to; ++i)
        if ((loadLe32(p + 4 * i) & 0x7f800000u) == 0x7f800000u) return i;
    if (map) map->release(size_t(p - map->data()) + size_t(from) * 4, size_t(to - from) * 4);
  }
  return -1;
}

} // namespace

TTerRead::TTerRead(const std::string& filename) : fname(filename) {
  setproc("create");
  ProcGuard guard(*this);
  auto s = std::make_unique<Treadstream>(filename);
  if (!s->opened()) {
    seterr("cannot open " + filename + ": " + s->err());
    guard.fail();
    return;
  }
  uint8_t hb[terHeadSize] = {};
  std::string why;
  if (s->size() < terHeadSize || s->directread(0, hb, terHeadSize) != terHeadSize ||
      !terParseHead(hb, s->size(), head, why)) {
    seterr(filename + ": " + (why.empty() ? "shorter than the 36-byte terrain header" : why));
    guard.fail();
    return;
  }
  isWord = (head.flags & 2) == 0; // as the whole-file loader reads it
  const int64_t width = isWord ? 2 : 4;
  const int64_t bytes = int64_t(head.rows) * head.cols * width;
  if (terHeadSize + bytes > s->size()) {
    seterr(filename + ": the file ends before its last sample");
    guard.fail();
    return;
  }
  cols = head.cols;
  rows = head.rows;
  minx = head.leftX;
  miny = head.bottomY;
  maxx = minx + (double(cols) - 1) * head.stepX;
  maxy = miny + (double(rows) - 1) * head.stepY;
  boxx1 = minx - head.stepX / 2, boxx2 = maxx + head.stepX / 2;
  boxy1 = miny - head.stepY / 2, boxy2 = maxy + head.stepY / 2;
  minz = head.minZ;
  maxz = head.maxZ;
  cellsize = head.stepX;
  if (s->size() < memoryLimit) {
    try {
      buf.resize(size_t(bytes));
    } catch (const std::exception&) {
      seterr(filename + ": no memory for its samples");
      guard.fail();
      return;
    }
    if (s->directread(terHeadSize, buf.data(), uint32_t(bytes)) != uint32_t(bytes)) {
      buf.clear();
      seterr(filename + ": the samples could not be read");
      guard.fail();
      return;
    }
    fsamples = buf.data();
  } else {
    // The program writes terrain files whole and names them by rename, but
    // another program may cut one short in place (a copy over it, an
    // unzip): the reads then find it lost (intact) and give up the file.
    auto m = std::make_unique<platform::TmappedFile>();
    if (m->open(filename) && m->size() >= size_t(terHeadSize + bytes)) {
      fmap = std::move(m);
      fsamples = fmap->data() + terHeadSize;
    } else {
      fs = std::move(s);
    }
  }
  if (fsamples && !isWord) {
    if (const int64_t i = terFirstNonFinite(fsamples, int64_t(cols) * rows, fmap.get()); i >= 0) {
      seterr(filename + ": the sample at column " + std::to_string(i % cols) + ", row " +
             std::to_string(i / cols) + " is not a number");
      buf.clear();
      fmap.reset();
      fsamples = nullptr;
      guard.fail();
      return;
    }
  }
  fvalid = true;
  if (!intact(true)) guard.fail();
}

TTerRead::~TTerRead() = default;

bool TTerRead::intact(bool askSize) {
  if (!fmap || !(askSize ? fmap->shrunk() : fmap->lost())) return true;
  if (fvalid) seterr(fname + ": the file was cut short while it was open");
  fvalid = false;
  return false;
}

double TTerRead::getrawz(int32_t col, int32_t row) {
  if (!fvalid) return 0;
  if (col < 0) col = 0;
  if (col >= cols) col = cols - 1;
  if (row < 0) row = 0;
  if (row >= rows) row = rows - 1;
  const int64_t width = isWord ? 2 : 4;
  const int64_t at = (int64_t(row) * cols + col) * width;
  uint8_t b[4] = {};
  const uint8_t* p = nullptr;
  if (fsamples) {
    p = fsamples + at;
  } else {
    if (fs->directread(uint64_t(terHeadSize + at), b, uint32_t(width)) != uint32_t(width)) return 0;
    p = b;
  }
  const double z = isWord ? terDecode(loadLe16(p)) : double(std::bit_cast<float>(loadLe32(p)));
  return intact() ? z : 0;
}

namespace {

// Nodes (c0 + i, r0 + j) for i below cols and j below rows, each handed to
// put(i, j, height): straight from the samples in place (held or mapped) where the
// block lies inside the file, and through getrawz (clamped to the edges)
// elsewhere.
template <class Put>
void terReadNodes(TTerRead& t, int32_t c0, int32_t cols, int32_t r0, int32_t rows, Put&& put) {
  if (t.samples() && c0 >= 0 && r0 >= 0 && c0 <= t.cols - cols && r0 <= t.rows - rows) {
    const int64_t width = t.isWord ? 2 : 4;
    const uint8_t* p = t.samples() + (int64_t(r0) * t.cols + c0) * width;
    const int64_t step = int64_t(t.cols) * width;
    for (int32_t j = 0; j < rows; j++, p += step) {
      if (t.isWord)
        for (int32_t i = 0; i < cols; i++) put(i, j, terDecode(loadLe16(p + 2 * i)));
      else
        for (int32_t i = 0; i < cols; i++) put(i, j, std::bit_cast<float>(loadLe32(p + 4 * i)));
    }
    return;
  }
  for (int32_t j = 0; j < rows; j++)
    for (int32_t i = 0; i < cols; i++) put(i, j, t.getrawz(c0 + i, r0 + j));
}

#if defined(__x86_64__)
// A row of n samples of four bytes (little-endian floats, as on this
// processor) from p to doubles at z, eight at a time.
__attribute__((target("avx2"))) void terFloatRowAvx2(const uint8_t* p, int32_t n, double* z) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 f = _mm256_loadu_ps(reinterpret_cast<const float*>(p + 4 * size_t(i)));
    _mm256_storeu_pd(z + i, _mm256_cvtps_pd(_mm256_castps256_ps128(f)));
    _mm256_storeu_pd(z + i + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1)));
  }
  for (; i < n; i++) z[i] = std::bit_cast<float>(loadLe32(p + 4 * size_t(i)));
}
#endif

// A block of nodes into z (row j from z + j * stride), as terReadNodes
// hands them: the rows of float samples held in memory converted at once.
void terReadBlock(TTerRead& t, int32_t c0, int32_t cols, int32_t r0, int32_t rows, double* z,
                  int32_t stride) {
#if defined(__x86_64__)
  if (std::endian::native == std::endian::little && vec4Avx2() && t.samples() && !t.isWord &&
      c0 >= 0 && r0 >= 0 && c0 <= t.cols - cols && r0 <= t.rows - rows) {
    const uint8_t* p = t.samples() + (int64_t(r0) * t.cols + c0) * 4;
    for (int32_t j = 0; j < rows; j++, p += int64_t(t.cols) * 4)
      terFloatRowAvx2(p, cols, z + size_t(j) * size_t(stride));
    return;
  }
#endif
  terReadNodes(t, c0, cols, r0, rows, [z, stride](int32_t i, int32_t j, double v) {
    z[size_t(j) * size_t(stride) + size_t(i)] = v;
  });
}

// A curved surface over the file's nodes. Its cells and runs read their
// nodes through terReadNodes.
std::unique_ptr<TgridGeom2> terReadNewSurface(TTerRead& t) {
  auto g = std::make_unique<TgridGeom2>(
      t.head.stepX, [&t](TgridGeom2* s) { s->requestedZ = t.getrawz(s->col, s->row); });
  g->fixedNodes = true; // the file's heights
  g->keepColumns(std::min(t.cols, 1024));
  g->fonWantWindow = [&t](int32_t c0, int32_t r0, int32_t n, double(&z)[4][4]) {
    terReadNodes(t, c0, 4, r0, n, [&z](int32_t i, int32_t j, double v) { z[i][j] = v; });
  };
  g->fonWantBlock = [&t](int32_t c0, int32_t cols, int32_t r0, int32_t rows, double* z,
                         int32_t stride) { terReadBlock(t, c0, cols, r0, rows, z, stride); };
  return g;
}

// The file's curved surface, made on first use.
TgridGeom2& terReadSurface(TTerRead& t) {
  if (!t.g2) t.g2 = terReadNewSurface(t);
  return *t.g2;
}

} // namespace

double TTerRead::CurvedZ(double col, double row) {
  TgridGeom2& g = terReadSurface(*this);
  g.smoothen = smoothen;
  const double z = g.getCurvedZ(col, row);
  return intact() ? z : 0;
}

bool TTerRead::getZ(double x, double y, double& z, TgridGeom2* surface) {
  z = 0;
  if (!fvalid || !(head.stepX > 0) || !(head.stepY > 0)) return false;
  if (!(x >= boxx1 - 1 && x <= boxx2 + 1 && y >= boxy1 - 1 && y <= boxy2 + 1)) return false;
  const double col = (x - minx) / head.stepX, row = (y - miny) / head.stepY;
  if (!surface) {
    z = CurvedZ(col, row);
    return fvalid;
  }
  surface->smoothen = smoothen;
  z = surface->getCurvedZ(col, row);
  if (intact()) return true;
  z = 0;
  return false;
}

bool TTerRead::GetZ(double x, double y, double& z, double& slope, double& bearing) {
  if (!fvalid || !(head.stepX > 0) || !(head.stepY > 0)) return false;
  if (!(x >= boxx1 && x <= boxx2 && y >= boxy1 && y <= boxy2)) return false;
  TgridGeom2& g = terReadSurface(*this);
  g.smoothen = smoothen;
  z = g.getCurvedZ((x - minx) / head.stepX, (y - miny) / head.stepY, slope, bearing);
  if (intact()) return true;
  z = slope = bearing = 0;
  return false;
}

#if defined(__x86_64__)
namespace {

// The places of a batch in nodes (cf, rf) four at a time while all four lie
// in the box, with the plain form's operations: from `from` on, at most
// `room` of them; returns how many it took (a multiple of four).
__attribute__((target("avx2"))) int32_t terReadPlaces4(int32_t n, const double* x, const double* y,
                                                       int32_t from, int32_t room,
                                                       const double (&box)[4], double minx,
                                                       double miny, double stepX, double stepY,
                                                       double* cf, double* rf) {
  const __m256d x0 = _mm256_set1_pd(box[0]), y0 = _mm256_set1_pd(box[1]),
                x1 = _mm256_set1_pd(box[2]), y1 = _mm256_set1_pd(box[3]), mx = _mm256_set1_pd(minx),
                my = _mm256_set1_pd(miny), sx = _mm256_set1_pd(stepX), sy = _mm256_set1_pd(stepY);
  int32_t k = 0;
  for (; k + 4 <= room && from + k + 4 <= n; k += 4) {
    const __m256d px = _mm256_loadu_pd(x + from + k), py = _mm256_loadu_pd(y + from + k);
    const __m256d in = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(px, x0, _CMP_GE_OQ), _mm256_cmp_pd(px, x1, _CMP_LE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(py, y0, _CMP_GE_OQ), _mm256_cmp_pd(py, y1, _CMP_LE_OQ)));
    if (_mm256_movemask_pd(in) != 0xF) break;
    _mm256_storeu_pd(cf + k, _mm256_div_pd(_mm256_sub_pd(px, mx), sx));
    _mm256_storeu_pd(rf + k, _mm256_div_pd(_mm256_sub_pd(py, my), sy));
  }
  return k;
}

} // namespace
#endif

namespace {

// The places of a run inside the box (m metres beyond the file's), a batch
// at a time in node units: answer(k, cf, rf, out) answers k places into the
// slots out(j) names, where slot j is place start + j for a batch whose
// every place lies inside; none(i) marks place i outside.
template <class None, class Answer>
void terRunPlaces(TTerRead& t, int32_t n, const double* x, const double* y, double m, None&& none,
                  Answer&& answer) {
  constexpr int32_t kBatch = 256;
  double cf[kBatch], rf[kBatch];
  int32_t at[kBatch];
#if defined(__x86_64__)
  const bool wide = vec4Avx2();
  const double box[4] = {t.boxx1 - m, t.boxy1 - m, t.boxx2 + m, t.boxy2 + m};
#endif
  for (int32_t from = 0; from < n;) {
    const int32_t start = from;
    int32_t k = 0;
#if defined(__x86_64__)
    if (wide) {
      // the first k places of the batch, all inside: place j is start + j
      k = terReadPlaces4(n, x, y, from, kBatch, box, t.minx, t.miny, t.head.stepX, t.head.stepY, cf,
                         rf);
      from += k;
    }
#endif
    const int32_t straight = k;
    for (; from < n && k < kBatch; ++from) {
      const double px = x[from], py = y[from];
      if (!(px >= t.boxx1 - m && px <= t.boxx2 + m && py >= t.boxy1 - m && py <= t.boxy2 + m)) {
        none(from);
        continue;
      }
      cf[k] = (px - t.minx) / t.head.stepX, rf[k] = (py - t.miny) / t.head.stepY;
      at[k++] = from;
    }
    answer(k, cf, rf, start, k == from - start,
           [&](int32_t j) { return j < straight ? start + j : at[j]; });
  }
}

} // namespace

void TTerRead::getRun(int32_t n, const double* x, const double* y, double* z, double* slope,
                      double* bearing, uint8_t* valid, bool inBox, TgridGeom2* surface) {
  auto none = [&](int32_t i) {
    valid[i] = 0;
    z[i] = 0;
    if (slope) slope[i] = 0;
    if (bearing) bearing[i] = 0;
  };
  if (!fvalid || !(head.stepX > 0) || !(head.stepY > 0)) {
    for (int32_t i = 0; i < n; ++i) none(i);
    return;
  }
  TgridGeom2& g = surface ? *surface : terReadSurface(*this);
  g.smoothen = smoothen;
  // GetZ takes the file's box, getZ a metre more on every side. A batch with
  // every place inside is answered in place.
  const double m = slope || inBox ? 0 : 1;
  double zs[256], ss[256], bs[256];
  terRunPlaces(
      *this, n, x, y, m, none,
      [&](int32_t k, const double* cf, const double* rf, int32_t start, bool all, auto&& place) {
        if (all) {
          g.curvedRun(k, cf, rf, z + start, slope ? slope + start : nullptr,
                      slope && bearing ? bearing + start : nullptr);
          std::fill(valid + start, valid + start + k, uint8_t(1));
          return;
        }
        g.curvedRun(k, cf, rf, zs, slope ? ss : nullptr, slope && bearing ? bs : nullptr);
        for (int32_t j = 0; j < k; ++j) {
          const int32_t i = place(j);
          valid[i] = 1;
          z[i] = zs[j];
          if (slope) slope[i] = ss[j];
          if (slope && bearing) bearing[i] = bs[j];
        }
      });
  if (!intact(true))
    for (int32_t i = 0; i < n; ++i) none(i);
}

std::unique_ptr<TgridGeom2> TTerRead::ownSurface() {
  if (!fvalid || !fsamples) return nullptr;
  return terReadNewSurface(*this);
}

bool TTerRead::planeRun(int32_t n, const double* x, const double* y, double* z, double* rise,
                        double* up, uint8_t* valid, TgridGeom2* surface) {
  if (!fvalid || !(head.stepX > 0) || !(head.stepY > 0) || smoothen) return false;
  TgridGeom2& g = surface ? *surface : terReadSurface(*this);
  g.smoothen = false;
  auto none = [&](int32_t i) {
    valid[i] = 0;
    z[i] = rise[i] = up[i] = 0;
  };
  double zs[256], hs[256], us[256];
  terRunPlaces(
      *this, n, x, y, 0, none,
      [&](int32_t k, const double* cf, const double* rf, int32_t start, bool all, auto&& place) {
        if (all) {
          g.curvedPlanes(k, cf, rf, z + start, rise + start, up + start);
          std::fill(valid + start, valid + start + k, uint8_t(1));
          return;
        }
        g.curvedPlanes(k, cf, rf, zs, hs, us);
        for (int32_t j = 0; j < k; ++j) {
          const int32_t i = place(j);
          valid[i] = 1;
          z[i] = zs[j], rise[i] = hs[j], up[i] = us[j];
        }
      });
  if (!intact(true))
    for (int32_t i = 0; i < n; ++i) none(i);
  return true;
}

TplaneMin* TTerRead::getPlane(double x, double y, int32_t resolution) {
  if (!fvalid || resolution < 1 || !(head.stepX > 0) || !(head.stepY > 0)) return nullptr;
  if (!(x >= boxx1 && x <= boxx2 && y >= boxy1 && y <= boxy2)) return nullptr;
  if (!fplane) fplane = std::make_unique<TplaneMin>();
  const double c = head.stepX / resolution;
  auto curved = [&](double px, double py) {
    return CurvedZ((px - minx) / head.stepX, (py - miny) / head.stepY);
  };
  const double z0 = curved(x, y), z1 = curved(x, y + c), z2 = curved(x + c, y);
  fplane->init(x, y, z0, x, y + c, z1, x + c, y, z2);
  return fplane.get();
}

} // namespace korvane
