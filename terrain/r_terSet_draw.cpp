// Terrain sets: contours, and the layer that draws the terrain (see
// r_terSet.h); the hill shading is in r_terShade_set.cpp.
#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "drawing/r_Data.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_stitch.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_cores.h"
#include "platform/gdi/canvas.h"
#include "terrain/r_3d.h"
#include "terrain/r_Geom3D.h"
#include "terrain/r_terBands.h"
#include "terrain/r_terContour.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"
#include "terrain/r_terSet_view.h"

namespace korvane {

namespace {

// A draw visits at most kTerDrawMaxSquares lattice squares, and at most
// this many along either side.
constexpr double kTerDrawMaxSide = 1e6;
// Vector contours are traced on at most this many threads.
constexpr int32_t kTerContourMaxBands = 16;

// The walk's start and end on the nodes origin + k cs that hold lo .. hi.
void terDrawAlignTo(double lo, double hi, double cs, double origin, double& start, double& end) {
  start = origin + std::floor((lo - origin) / cs + 1e-9) * cs;
  end = origin + std::ceil((hi - origin) / cs - 1e-9) * cs;
}

// A thick dot of the contour pen into the mask.
void terDrawDot(std::vector<uint8_t>& m, int32_t w, int32_t h, int32_t x, int32_t y, int32_t pen,
                uint8_t v) {
  const int32_t lo = -(pen - 1) / 2, hi = pen / 2;
  for (int32_t dy = lo; dy <= hi; ++dy) {
    const int32_t yy = y + dy;
    if (yy < 0 || yy >= h) continue;
    for (int32_t dx = lo; dx <= hi; ++dx) {
      const int32_t xx = x + dx;
      if (xx >= 0 && xx < w) m[size_t(yy) * size_t(w) + size_t(xx)] = v;
    }
  }
}

void terDrawLine(std::vector<uint8_t>& m, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1, int32_t pen, uint8_t v) {
  // Far outside the mask a segment cannot reach it.
  const int64_t lim = int64_t(std::max(w, h)) + pen + 4;
  if ((x0 < -lim && x1 < -lim) || (y0 < -lim && y1 < -lim) || (x0 > w + lim && x1 > w + lim) ||
      (y0 > h + lim && y1 > h + lim))
    return;
  const int64_t dx = std::llabs(int64_t(x1) - x0), dy = -std::llabs(int64_t(y1) - y0);
  if (dx > 4 * lim || -dy > 4 * lim) return;
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t e = dx + dy;
  int32_t x = x0, y = y0;
  for (;;) {
    terDrawDot(m, w, h, x, y, pen, v);
    if (x == x1 && y == y1) break;
    const int64_t e2 = 2 * e;
    if (e2 >= dy) e += dy, x += sx;
    if (e2 <= dx) e += dx, y += sy;
  }
}

// The contour segments of a triangle: each level above its lowest corner
// and not above its highest cuts it once. A corner on a level counts as
// above it (as gdal_contour takes it), so that an edge lying on a level is
// drawn by the triangle below it alone, and the grid's lowest height draws
// no line.
template <class Out>
void terDrawTriangle(double ax, double ay, double az, double bx, double by, double bz, double cx,
                     double cy, double cz, double step, bool includeZero, bool oneOnly, Out&& out) {
  // A corner without a usable height (a sample that is not finite nearby)
  // leaves the triangle out.
  if (!std::isfinite(az) || !std::isfinite(bz) || !std::isfinite(cz)) return;
  if (includeZero) {
    if (std::fabs(az) < 5) az -= 0.1;
    if (std::fabs(bz) < 5) bz -= 0.1;
    if (std::fabs(cz) < 5) cz -= 0.1;
  }
  struct P {
    double x, y, z;
  } v[3] = {{ax, ay, az}, {bx, by, bz}, {cx, cy, cz}};
  int lo = 0, hi = 0;
  for (int k = 1; k < 3; ++k) {
    if (v[k].z < v[lo].z) lo = k;
    if (v[k].z > v[hi].z) hi = k;
  }
  if (v[hi].z == v[lo].z) return;
  const int mid = 3 - lo - hi;
  const P p1 = v[lo], p2 = v[mid], p3 = v[hi];
  // The first level strictly above the lowest corner.
  double kFirst = std::floor(p1.z / step) + 1;
  if ((kFirst - 1) * step > p1.z) kFirst -= 1;
  if (kFirst * step <= p1.z) kFirst += 1;
  if (!includeZero && kFirst < 1) kFirst = 1;
  if (oneOnly) {
    if (p1.z >= step || p3.z < step) return;
    kFirst = 1;
  }
  // Levels at most a million apart per triangle; more is a hostile step.
  if ((p3.z - kFirst * step) / step > 1e6) return;
  for (double k = kFirst;; k += 1) {
    const double z = k * step;
    if (!(z <= p3.z)) break;
    // The highest corner alone on the level touches it at a point.
    if (z == p3.z && p2.z < z) break;
    double ax2 = 0, ay2 = 0;
    if (z <= p2.z) {
      const double u = (z - p1.z) / (p2.z - p1.z);
      ax2 = p1.x + u * (p2.x - p1.x), ay2 = p1.y + u * (p2.y - p1.y);
    } else {
      const double u = (z - p2.z) / (p3.z - p2.z);
      ax2 = p2.x + u * (p3.x - p2.x), ay2 = p2.y + u * (p3.y - p2.y);
    }
    const double u = (z - p1.z) / (p3.z - p1.z);
    out(ax2, ay2, p1.x + u * (p3.x - p1.x), p1.y + u * (p3.y - p1.y), z);
    if (oneOnly) break;
  }
}

// The height a square's corner of height v is traced at: with includeZero
// a height within 5 of 0 goes 0.1 lower, so the coast runs just above it.
double terSquareHeight(double v, bool includeZero) {
  return includeZero && std::fabs(v) < 5 ? v - 0.1 : v;
}

// The first level (as a multiple of step) above height v.
double terFirstLevel(double v, double step) {
  double k = std::floor(v / step) + 1;
  if ((k - 1) * step > v) k -= 1;
  if (k * step <= v) k += 1;
  return k;
}

// The contour segments of a square of corners a (south-west), b (north-
// west), c (north-east) and d (south-east) at each level between its lowest
// and highest corner, cut by terSquareLevel.
template <class Out>
void terDrawSquare(double qx, double qy, double rx, double ty, double az, double bz, double cz,
                   double dz, double step, bool includeZero, bool oneOnly, Out&& out) {
  if (!std::isfinite(az) || !std::isfinite(bz) || !std::isfinite(cz) || !std::isfinite(dz)) return;
  double z[4] = {az, bz, cz, dz};
  for (double& v : z) v = terSquareHeight(v, includeZero);
  const double lo = std::min({z[0], z[1], z[2], z[3]}), hi = std::max({z[0], z[1], z[2], z[3]});
  if (lo == hi) return;
  double kFirst = terFirstLevel(lo, step);
  if (!includeZero && kFirst < 1) kFirst = 1;
  if (oneOnly) {
    if (lo >= step || hi + kTerLevelNudge < step) return;
    kFirst = 1;
  }
  if ((hi - kFirst * step) / step > 1e6) return;
  const double x[4] = {qx, qx, rx, rx}, y[4] = {qy, ty, ty, qy};
  for (double k = kFirst;; k += 1) {
    const double level = k * step;
    if (!(level <= hi + kTerLevelNudge)) break;
    terSquareLevel(x, y, z, level,
                   [&](double ax, double ay, double bx, double by) { out(ax, ay, bx, by, level); });
    if (oneOnly) break;
  }
}

// Heights of a row of positions on a read-only terrain file. At a node the
// file's unsmoothed curved surface is the node's own height whenever the
// sixteen nodes around it are finite, so a row lying on the file's nodes
// reads its samples directly; any other position, and any node beside a
// sample that is not finite, asks the set as a single query would (or, with
// a surface of its own from TTerRead::ownSurface, the file through that
// surface, as the set would answer: such rows may be read on other threads).
class TerNodeRow {
public:
  TerNodeRow(TterSet& set, TTerRead& r, TgridGeom2* surface = nullptr)
      : fset(set), fr(r), fsurface(surface) {}

  void fill(double y, double x0, double d, int64_t n, std::vector<double>& z,
            std::vector<char>& ok) {
    const bool onNodes = readRow(y, x0, x0 + double(n) * d);
    if (onNodes) placeColumns(x0, d, n);
    for (int64_t i = 0; i <= n; ++i) {
      const double x = x0 + double(i) * d;
      double& out = z[size_t(i)];
      const int32_t k = onNodes ? fcol[size_t(i)] : -1;
      if (k >= 0 && fnear[size_t(k)]) {
        const double v = fz[1][size_t(k)];
        out = v == 0 ? 0.0 : v;
        ok[size_t(i)] = 1;
      } else {
        ok[size_t(i)] = ask(x, y, out);
      }
    }
  }

private:
  bool ask(double x, double y, double& z) {
    if (!fsurface) return fset.getZ(x, y, z);
    // TterSet::getZ over the imposed file
    z = 0;
    if (!std::isfinite(x) || !std::isfinite(y) ||
        !(x >= fr.boxx1 && x <= fr.boxx2 && y >= fr.boxy1 && y <= fr.boxy2))
      return false;
    return fr.getZ(x, y, z, fsurface);
  }
  // Reads the four rows of samples around the node row at y for positions
  // x1..x2; false when y is not on a node row or the file answers through
  // its smoothed surface.
  bool readRow(double y, double x1, double x2) {
    if (!fr.valid() || fr.smoothen || !(fr.head.stepX > 0) || !(fr.head.stepY > 0) || fr.cols < 1 ||
        fr.rows < 1 || !std::isfinite(fr.minx + fr.maxx + x1 + x2) || !std::isfinite(y) ||
        !(y >= fr.miny && y <= fr.maxy))
      return false;
    const double rowf = (y - fr.miny) / fr.head.stepY;
    if (rowf != std::trunc(rowf) || !(rowf < 2e9)) return false;
    auto colOf = [&](double x, double extra) {
      const double c = std::trunc((std::clamp(x, fr.minx, fr.maxx) - fr.minx) / fr.head.stepX);
      return int32_t(std::clamp(c + extra, 0.0, double(fr.cols - 1)));
    };
    const int32_t row = int32_t(rowf), c1 = colOf(x1, -2), c2 = colOf(x2, 3);
    const size_t w = size_t(c2 - c1 + 1);
    if (c1 != fc1 || c2 != fc2) fplaced = fallFinite = false;
    if (const uint8_t* s = fr.samples(); s && row < fr.rows) {
      // Every sample in place is finite: the row's own samples are all it
      // needs.
      const uint8_t* p = s + (int64_t(row) * fr.cols + c1) * (fr.isWord ? 2 : 4);
      std::vector<double>& z = fz[1];
      z.resize(w);
      if (fr.isWord)
        for (size_t c = 0; c < w; ++c) z[c] = terDecode(loadLe16(p + 2 * c));
      else
        for (size_t c = 0; c < w; ++c) z[c] = std::bit_cast<float>(loadLe32(p + 4 * c));
      fhave = false; // the four rows are not kept
      frow = row, fc1 = c1, fc2 = c2;
      if (!fallFinite) {
        fok.assign(w, 1);
        findNear();
        fallFinite = true;
      }
      return true;
    }
    int32_t from = 0;
    if (fhave && c1 == fc1 && c2 == fc2 && row == frow + 1) {
      std::rotate(fz, fz + 1, fz + 4);
      from = 3;
    }
    frow = row, fc1 = c1, fc2 = c2, fhave = true, fallFinite = false;
    for (int32_t k = from; k < 4; ++k) {
      fz[k].resize(w);
      for (size_t c = 0; c < w; ++c) fz[k][c] = fr.getrawz(c1 + int32_t(c), row - 1 + k);
    }
    fok.resize(w);
    for (size_t c = 0; c < w; ++c)
      fok[c] = std::isfinite(fz[0][c]) && std::isfinite(fz[1][c]) && std::isfinite(fz[2][c]) &&
               std::isfinite(fz[3][c]);
    findNear();
    return true;
  }
  // Column c (from fc1) has finite samples around it: those of columns
  // c - 1 .. c + 2 (clamped to the file) are finite and read.
  void findNear() {
    const size_t w = fok.size();
    fnear.resize(w);
    for (size_t c = 0; c < w; ++c) {
      bool near = true;
      const int32_t col = fc1 + int32_t(c);
      for (int32_t k = col - 1; k <= col + 2 && near; ++k) {
        const int32_t at = std::clamp(k, 0, fr.cols - 1);
        near = at >= fc1 && at <= fc2 && fok[size_t(at - fc1)];
      }
      fnear[c] = near;
    }
  }
  // fcol[i]: the column (from fc1) of position x0 + i d where it is a node
  // of the row's columns read, else -1; the positions are the same on every
  // row of a trace.
  void placeColumns(double x0, double d, int64_t n) {
    if (fplaced && x0 == fx0 && d == fd && n == fn) return;
    fcol.assign(size_t(n + 1), -1);
    for (int64_t i = 0; i <= n; ++i) {
      const double x = x0 + double(i) * d;
      if (!(x >= fr.minx && x <= fr.maxx)) continue;
      const double colf = (x - fr.minx) / fr.head.stepX;
      if (colf != std::trunc(colf) || !(colf < 2e9)) continue;
      const int32_t c = int32_t(colf);
      if (c >= fc1 && c <= fc2) fcol[size_t(i)] = c - fc1;
    }
    fplaced = true, fx0 = x0, fd = d, fn = n;
  }

  TterSet& fset;
  TTerRead& fr;
  TgridGeom2* fsurface;
  bool fhave = false;
  int32_t frow = 0, fc1 = 0, fc2 = -1;
  std::vector<double> fz[4]; // samples of rows frow - 1 .. frow + 2, columns fc1..fc2
  std::vector<char> fok;     // per column: its four samples are finite
  std::vector<char> fnear;   // per column: finite samples around it
  bool fallFinite = false;   // fok and fnear are those of finite samples at fc1..fc2
  bool fplaced = false;
  double fx0 = 0, fd = 0;
  int64_t fn = 0;
  std::vector<int32_t> fcol;
};

// Position v lies on the nodes origin + k cs.
bool terOnNode(double v, double origin, double cs) {
  const double k = (v - origin) / cs;
  return std::fabs(k - std::nearbyint(k)) < 1e-9;
}

// A contour segment traced.
struct TerSegment {
  double ax, ay, bx, by;
  int32_t level; // in the levels of its chunk
};

// Traces the squares of rows of a lattice (corners at xs[i], sy + j d):
// the heights of one row of corners are kept for the next.
class TerContourRows {
public:
  // Without a file, the corners on the nodes origin + k cs of a folder or
  // the database read the nodes' stored heights.
  TerContourRows(TterSet& set, TTerRead* file, TgridGeom2* surface, const std::vector<double>& xs,
                 double sy, double d, double ox = 0, double oy = 0, double cs = 0)
      : fset(set), fxs(xs), fsy(sy), fd(d), fnx(int64_t(xs.size()) - 1), foy(oy), fcs(cs) {
    if (file) fnodes = std::make_unique<TerNodeRow>(set, *file, surface);
    fonNode.assign(xs.size(), 0);
    if (!file && cs > 0)
      for (size_t i = 0; i < xs.size(); ++i) fonNode[i] = terOnNode(xs[i], ox, cs);
    for (std::vector<double>* v : {&flower, &fupper, &flowFirst, &fupFirst})
      v->assign(xs.size(), 0);
    for (std::vector<char>* v : {&flowOk, &fupOk}) v->assign(xs.size(), 0);
  }

  // The squares of rows j0 .. j1 - 1 to out(ax, ay, bx, by, z), each row
  // first told to before(j).
  template <class Before, class Out>
  void trace(int64_t j0, int64_t j1, double step, bool includeZero, bool oneOnly, Before&& before,
             Out&& out) {
    if (j0 >= j1) return;
    // A square whose corners share their first level above, which lies above
    // them all, has no level: it is passed by without tracing.
    const bool pass = !oneOnly;
    auto levels = [&](const std::vector<double>& z, const std::vector<char>& ok,
                      std::vector<double>& first) {
      for (size_t i = 0; i < z.size(); ++i) {
        first[i] = std::nan("");
        if (!ok[i] || !std::isfinite(z[i])) continue;
        // The first level the corner lies below, beyond the nudge of one on
        // a level.
        const double v = terSquareHeight(z[i], includeZero) + kTerLevelNudge;
        const double k = terFirstLevel(v, step);
        if (k * step > v) first[i] = k;
      }
    };
    fill(fsy + double(j0) * fd, flower, flowOk);
    if (pass) levels(flower, flowOk, flowFirst);
    for (int64_t j = j0; j < j1; ++j) {
      const double qy = fsy + double(j) * fd, ty = fsy + double(j + 1) * fd;
      before(j);
      fill(ty, fupper, fupOk);
      if (pass) levels(fupper, fupOk, fupFirst);
      for (int64_t i = 0; i < fnx; ++i) {
        const size_t a = size_t(i), b = size_t(i + 1);
        if (!flowOk[a] || !fupOk[a] || !fupOk[b] || !flowOk[b]) continue;
        if (pass) {
          const double k = flowFirst[a];
          if (k == fupFirst[a] && k == fupFirst[b] && k == flowFirst[b]) continue;
        }
        terDrawSquare(fxs[a], qy, fxs[b], ty, flower[a], fupper[a], fupper[b], flower[b], step,
                      includeZero, oneOnly, out);
      }
      std::swap(flower, fupper);
      std::swap(flowOk, fupOk);
      std::swap(flowFirst, fupFirst);
    }
  }

private:
  void fill(double y, std::vector<double>& z, std::vector<char>& ok) {
    if (fnodes) return fnodes->fill(y, fxs[0], fd, fnx, z, ok);
    const bool nodeRow = fcs > 0 && terOnNode(y, foy, fcs);
    TterLite2* db = fset.UsingSingleFile() ? fset.terLite() : nullptr;
    for (int64_t i = 0; i <= fnx; ++i) {
      const double x = fxs[size_t(i)];
      double& v = z[size_t(i)];
      if (nodeRow && fonNode[size_t(i)]) {
        // The node's own height, as gdal_contour reads a grid.
        if (db) {
          ok[size_t(i)] = db->GridZ(x, y, v);
        } else {
          ok[size_t(i)] = fset.getZ(x, y, v);
          if (ok[size_t(i)]) v = fset.gridZ(x, y);
        }
      } else {
        ok[size_t(i)] = fset.getZ(x, y, v);
      }
    }
  }

  TterSet& fset;
  const std::vector<double>& fxs;
  double fsy, fd;
  int64_t fnx;
  std::unique_ptr<TerNodeRow> fnodes;
  std::vector<double> flower, fupper;
  std::vector<char> flowOk, fupOk;
  std::vector<double> flowFirst, fupFirst; // per corner: its first level above, or NaN
  double foy, fcs;
  std::vector<char> fonNode; // per column: on the nodes' columns
};

} // namespace

// ---- the collector ----

namespace {

// Line ends closer than this are one point. The squares sharing a side
// give its crossing as the same numbers, so this only absorbs rounding; it
// keeps the joins indexed for map coordinates up to 1e8.
constexpr double kTerJoinSnap = 1e-7;

} // namespace

// A line being traced keeps room before its first point, so that it grows
// at either end without moving its points; the ends of every line are found
// through a table of open addressing keyed by the point.
struct TcontourRec::Ttracing {
  struct Line {
    std::vector<xyrec> v; // the points are v[head] on; none once joined to another
    size_t head = 0;
    size_t size() const { return v.size() - head; }
    const xyrec& end(int32_t e) const { return e == 0 ? v[head] : v.back(); }
    void put(int32_t e, const xyrec& p) {
      if (e != 0) {
        v.push_back(p);
        return;
      }
      if (head == 0) {
        // As much room again before the points as they fill.
        const size_t n = size(), room = std::max<size_t>(4, n);
        std::vector<xyrec> w(room + n);
        std::copy(v.begin(), v.end(), w.begin() + std::ptrdiff_t(room));
        v = std::move(w);
        head = room;
      }
      v[--head] = p;
    }
  };
  // A slot: a line's end (line * 2 + 0 first point, 1 last) at its point.
  struct Slot {
    double x = 0, y = 0;
    int32_t ref = -1; // -1: empty
  };
  std::vector<Line> traced;
  std::vector<Slot> slots;
  size_t used = 0;

  static size_t hashOf(double x, double y) {
    // + 0.0 makes -0 the same key as 0, as == has them
    const uint64_t a = std::bit_cast<uint64_t>(x + 0.0), b = std::bit_cast<uint64_t>(y + 0.0);
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    return size_t(h);
  }
  size_t mask() const { return slots.size() - 1; }
  // The first end found at (x, y), or -1.
  int32_t find(const xyrec& p) const {
    if (slots.empty()) return -1;
    for (size_t i = hashOf(p.x, p.y) & mask();; i = (i + 1) & mask()) {
      const Slot& s = slots[i];
      if (s.ref < 0) return -1;
      if (s.x == p.x && s.y == p.y) return s.ref;
    }
  }
  void insert(const xyrec& p, int32_t ref) {
    if ((used + 1) * 2 > slots.size()) {
      std::vector<Slot> old = std::move(slots);
      slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
      used = 0;
      for (const Slot& s : old)
        if (s.ref >= 0) insert(xyrec{s.x, s.y}, s.ref);
    }
    size_t i = hashOf(p.x, p.y) & mask();
    while (slots[i].ref >= 0) i = (i + 1) & mask();
    slots[i] = Slot{p.x, p.y, ref};
    ++used;
  }
  // Removes the end `ref` at p; the slots after it in its run move back.
  void erase(const xyrec& p, int32_t ref) {
    size_t i = hashOf(p.x, p.y) & mask();
    while (slots[i].ref != ref) i = (i + 1) & mask(); // it is there
    for (size_t j = (i + 1) & mask(); slots[j].ref >= 0; j = (j + 1) & mask()) {
      const size_t home = hashOf(slots[j].x, slots[j].y) & mask();
      // j's slot may fill the hole at i when its home is not in (i, j]
      if (((j - home) & mask()) >= ((j - i) & mask())) {
        slots[i] = slots[j];
        i = j;
      }
    }
    slots[i].ref = -1;
    --used;
  }
  // Line n grows at end e by p, which becomes that end.
  void extend(int32_t n, int32_t e, const xyrec& p) {
    Line& l = traced[size_t(n)];
    erase(l.end(e), n * 2 + e);
    l.put(e, p);
    insert(p, n * 2 + e);
  }
  // Joins line n (at its end e) to line m (at its end f): the smaller
  // line's points go onto the larger's end.
  void join(int32_t n, int32_t e, int32_t m, int32_t f) {
    if (traced[size_t(n)].size() < traced[size_t(m)].size()) std::swap(n, m), std::swap(e, f);
    Line& keep = traced[size_t(n)];
    Line& gone = traced[size_t(m)];
    erase(keep.end(e), n * 2 + e);
    erase(gone.end(f), m * 2 + f);
    erase(gone.end(1 - f), m * 2 + 1 - f);
    // gone's points from its end f on
    const size_t k = gone.size();
    for (size_t i = 0; i < k; ++i)
      keep.put(e, gone.v[f == 0 ? gone.head + i : gone.v.size() - 1 - i]);
    insert(keep.end(e), n * 2 + e);
    gone.v = std::vector<xyrec>();
    gone.head = 0;
  }
  void add(const xyrec& a, const xyrec& b) {
    const int32_t ra = find(a), rb = find(b);
    if (ra < 0 && rb < 0) {
      const int32_t n = int32_t(traced.size());
      traced.push_back(Line{{a, b}, 0});
      insert(a, n * 2);
      insert(b, n * 2 + 1);
    } else if (rb < 0) {
      extend(ra / 2, ra % 2, b);
    } else if (ra < 0) {
      extend(rb / 2, rb % 2, a);
    } else if (ra / 2 == rb / 2) {
      // The segment closes its line at its first point (both ends at one
      // end: no length).
      if (ra != rb) ra % 2 == 0 ? extend(ra / 2, 0, b) : extend(rb / 2, 0, a);
    } else {
      join(ra / 2, ra % 2, rb / 2, rb % 2);
    }
  }
};

TcontourRec::TcontourRec() = default;
TcontourRec::~TcontourRec() = default;

void TcontourRec::add(double ax, double ay, double bx, double by) {
  changed = true;
  if (checked) checked = stitchPointUsable(ax, ay) && stitchPointUsable(bx, by);
  if (!ftracing) ftracing = std::make_unique<Ttracing>();
  ftracing->add(xyrec{ax, ay}, xyrec{bx, by});
}

void TcontourRec::tidy() {
  if (!changed) return;
  if (ftracing) {
    for (const Ttracing::Line& l : ftracing->traced)
      if (l.size() > 0) lines.emplace_back(l.v.begin() + std::ptrdiff_t(l.head), l.v.end());
    ftracing.reset();
  }
  // The lines of this trace and those of earlier ones are joined where
  // their ends meet (the traces share their lattice, so a crossing is the
  // same point in both); ends that are only near each other, such as two
  // lines leaving the data a little apart, stay two lines. Lines of checked
  // points are joined without reading them all again.
  for (int32_t k = 0; k < 2; ++k)
    if (checked)
      stitchCheckedLines(getLineman(), lines, kTerJoinSnap);
    else
      getLineman().StitchLines(lines, kTerJoinSnap);
  changed = false;
}

TcontourRec& Tcontours::find(double z) {
  if (flast < a.size() && a[flast]->z == z) return *a[flast];
  auto it = std::lower_bound(zList.begin(), zList.end(), z,
                             [](const xyrec& p, double v) { return p.y < v; });
  if (it != zList.end() && it->y == z) {
    flast = size_t(it->x);
    return *a[flast];
  }
  auto rec = std::make_unique<TcontourRec>();
  rec->z = z;
  zList.insert(it, xyrec{double(a.size()), z});
  a.push_back(std::move(rec));
  flast = a.size() - 1;
  return *a.back();
}

void Tcontours::add(double ax, double ay, double bx, double by, double z) {
  if (ax == bx && ay == by) return;
  find(z).add(ax, ay, bx, by);
}

void Tcontours::tidy() {
  for (auto& r : a)
    if (r->changed) r->tidy();
}

void Tcontours::save(TgobArray& g) {
  g.clear();
  for (const xyrec& p : zList) {
    TcontourRec& r = *a[size_t(p.x)];
    for (const Txyvalues& l : r.lines) {
      if (l.size() < 2) continue;
      const int32_t i = g.add(o_line, l);
      if (i < 0) continue;
      Tgob* ob = g.a[size_t(i)];
      if (!ob) continue;
      ob->z = r.z;
      ob->setcol(col_caption, osNumbers().DoubleToStringUK(r.z, 2));
    }
  }
}

// ---- contours ----

namespace {

// The cell of the lattice every contour of a set is traced on.
double terContourCell(const TterSet& set) {
  return set.imposedTer ? set.imposedTer->cellsize : set.cellsize;
}

// A node of the source the contours are traced on, so that the lattice
// passes through its nodes: a file's first node, a folder's first tile's
// (half a cell in from the corners where nodes are cell centres), or the
// database set's own node origin at the set's cell size.
void terContourOrigin(TterSet& set, double& ox, double& oy) {
  ox = oy = 0;
  if (set.imposedTer && !set.fIsSingle) {
    ox = set.imposedTer->minx, oy = set.imposedTer->miny;
  } else if (!set.fIsSingle) {
    set.nodeOrigin(ox, oy);
  } else if (TterLite2* db = set.terLite()) {
    const int32_t n = db->setCount();
    int32_t at = 0;
    while (at < n && db->set(at)->cellsize != set.cellsize) ++at;
    if (at == n) at = 0;
    if (n > 0) ox = db->set(at)->ox, oy = db->set(at)->oy;
  }
}

} // namespace

void TterSet::contourPen(int64_t i, int32_t& mask, double& widthMM) {
  if (i % 10 == 0) {
    mask = 255, widthMM = 0.12;
  } else if (i % 5 == 0) {
    mask = 140, widthMM = 0.12;
  } else {
    mask = 80, widthMM = 0.07;
  }
}

void TterSet::triangle(double ax, double ay, double az, double bx, double by, double bz, double cx,
                       double cy, double cz, double step, bool includeZero, bool oneOnly,
                       const std::function<void(double, double, double, double, double)>& out) {
  terDrawTriangle(ax, ay, az, bx, by, bz, cx, cy, cz, step, includeZero, oneOnly, out);
}

void TterSet::generateContours(Tview& view, double step, int32_t contourColour, int32_t opacity) {
  const double s = view.scale();
  const int32_t steps = s >= 25000 ? 1 : s >= 12500 ? 2 : s >= 7000 ? 3 : s >= 2500 ? 5 : 8;
  generateContours(view, step, steps, contourColour, opacity);
}

void TterSet::generateContours(Tview& view, double step, int32_t steps, int32_t contourColour,
                               int32_t opacity) {
  TerPixels px(view);
  const double mpp = view.mp();
  if (px.w < 1 || px.h < 1 || !(mpp > 0) || !(step >= 0.01) || !std::isfinite(step) || steps < 1 ||
      !(terContourCell(*this) > 0))
    return;
  bm8.assign(size_t(px.w) * size_t(px.h), 0);
  bm8w = px.w, bm8h = px.h;
  const double lx = view.leftx(), rx = view.rightx(), by = view.bottomy(), ty = view.topy();
  initView(lx - cellsize, by - cellsize, rx + cellsize, ty + cellsize);
  if (fIsSingle) fterLite->StartView(view);
  // The lattice of the vector contours: the source's own nodes, cut into
  // steps squares a cell.
  const double cs = terContourCell(*this);
  double ox = 0, oy = 0, sx = 0, ex = 0, sy = 0, ey = 0;
  terContourOrigin(*this, ox, oy);
  terDrawAlignTo(lx, rx, cs, ox, sx, ex);
  terDrawAlignTo(by, ty, cs, oy, sy, ey);
  const double d = cs / steps;
  const double wx = (ex - sx) / d, wy = (ey - sy) / d;
  if (!(wx <= kTerDrawMaxSide && wy <= kTerDrawMaxSide && wx * wy <= kTerDrawMaxSquares)) {
    log("contours: the view holds too many cells");
    return;
  }
  const int64_t nx = int64_t(std::nearbyint(wx)), ny = int64_t(std::nearbyint(wy));
  const double ppmm = view.ppmm();
  auto pen = [&](double mm) {
    const double p = std::nearbyint(mm * ppmm);
    return int32_t(std::clamp(p, 1.0, 64.0));
  };
  auto toPx = [&](double x, double y, int32_t& c, int32_t& r) {
    const double fc = std::nearbyint(view.box.left + (x - lx) / mpp);
    const double fr = std::nearbyint(view.box.top + (ty - y) / mpp);
    c = int32_t(std::clamp(fc, -1e9, 1e9)), r = int32_t(std::clamp(fr, -1e9, 1e9));
  };
  auto draw = [&](double ax, double ay, double bx, double by2, double z) {
    const int64_t i = int64_t(std::nearbyint(z / step));
    int32_t mask = 0;
    double mm = 0;
    contourPen(i, mask, mm);
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    toPx(ax, ay, c0, r0);
    toPx(bx, by2, c1, r1);
    terDrawLine(bm8, bm8w, bm8h, c0, r0, c1, r1, pen(mm), uint8_t(mask));
    terDrawLine(bm8, bm8w, bm8h, c1, r1, c0, r0, pen(mm), uint8_t(mask));
  };
  if (nx >= 1 && ny >= 1) {
    std::vector<double> xs(size_t(nx + 1));
    for (int64_t i = 0; i <= nx; ++i) xs[size_t(i)] = sx + double(i) * d;
    TerContourRows rows(*this, imposedTer && !fIsSingle ? imposedTer : nullptr, nullptr, xs, sy, d,
                        ox, oy, cs);
    rows.trace(
        0, ny, step, false, false, [](int64_t) {}, draw);
  }
  // One blend of the mask.
  const double op = std::clamp(opacity, 0, 100) / 100.0;
  const int32_t target[3] = {(contourColour >> 16) & 0xFF, (contourColour >> 8) & 0xFF,
                             contourColour & 0xFF};
  for (int32_t r = 0; r < px.h; ++r) {
    uint8_t* p = px.row(r);
    const uint8_t* m = &bm8[size_t(r) * size_t(px.w)];
    for (int32_t c = 0; c < px.w; ++c, p += 3) {
      if (!m[c]) continue;
      for (int k = 0; k < 3; ++k) {
        const double v = p[k] + std::nearbyint(op * (m[c] / 255.0) * (target[k] - p[k]));
        p[k] = uint8_t(std::clamp(v, 0.0, 255.0));
      }
    }
  }
}

void TterSet::generateVectorContours(Tcontours& contours, double minx, double miny, double maxx,
                                     double maxy, double step, int32_t steps, bool oneOnly,
                                     bool includeZero, int32_t bands) {
  const double cs = terContourCell(*this);
  if (!(cs > 0) || steps < 1 || !(step >= 0.01) || !std::isfinite(step) ||
      !std::isfinite(minx + miny + maxx + maxy) || !(minx <= maxx) || !(miny <= maxy))
    return;
  initView(minx - cs, miny - cs, maxx + cs, maxy + cs);
  if (fIsSingle) fterLite->StartView(minx - cs, miny - cs, maxx + cs, maxy + cs);
  double ox = 0, oy = 0;
  terContourOrigin(*this, ox, oy);
  double sx = 0, ex = 0, sy = 0, ey = 0;
  terDrawAlignTo(minx, maxx, cs, ox, sx, ex);
  terDrawAlignTo(miny, maxy, cs, oy, sy, ey);
  const double d = cs / steps;
  // Each side is bounded too: a box of no width may be endlessly tall.
  const double wx = (ex - sx) / d, wy = (ey - sy) / d;
  if (!(wx <= kTerDrawMaxSide && wy <= kTerDrawMaxSide && wx * wy <= kTerDrawMaxSquares)) {
    log("contours: the box holds too many cells");
    return;
  }
  const int64_t nx = int64_t(std::nearbyint(wx)), ny = int64_t(std::nearbyint(wy));
  if (nx < 1 || ny < 1) return; // no square to trace
  // Every square's corners are the same numbers as its neighbours', so the
  // crossings of the sides they share are too, and the lines join there.
  std::vector<double> xs(size_t(nx + 1));
  for (int64_t i = 0; i <= nx; ++i) xs[size_t(i)] = sx + double(i) * d;
  TTerRead* file = imposedTer && !fIsSingle ? imposedTer : nullptr;
  auto out = [&](double ax, double ay, double bx, double by, double z) {
    contours.add(ax, ay, bx, by, z);
  };
  // A terrain file's samples in place are traced in chunks of rows on the
  // cores at once, each tracer through a surface of its own, into buffers
  // added chunk after chunk, each level's segments by one adder: every
  // level's segments reach its collector in the order of a single trace, so
  // the lines are the same.
  // The cores are asked only when no count is given: a caller that gives one
  // (the fuzz target) runs the same code on any machine.
  const int32_t workers = int32_t(
      std::clamp<int64_t>(bands > 0 ? bands : std::min<int64_t>(platform::usableCores(), ny / 32),
                          1, kTerContourMaxBands));
  std::vector<std::unique_ptr<TgridGeom2>> surfaces;
  if (workers > 1 && file && file->samples() && ny > 1) {
    surfaces.resize(size_t(workers));
    for (auto& g : surfaces)
      if (!(g = file->ownSurface())) {
        surfaces.clear();
        break;
      }
  }
  if (surfaces.empty()) {
    TerContourRows rows(*this, file, nullptr, xs, sy, d, ox, oy, cs);
    rows.trace(
        0, ny, step, includeZero, oneOnly,
        [&](int64_t j) {
          if (j % steps == 0) setpercent(int32_t(double(j) * d * 100 / (ey - sy)));
        },
        out);
    contours.tidy();
    return;
  }
  const int64_t chunkRows = std::clamp<int64_t>(ny / (int64_t(workers) * 8), 1, 64);
  const int64_t chunks = (ny + chunkRows - 1) / chunkRows;
  // At most this many chunks traced ahead of the last one every adder added.
  const int64_t ahead = 2 * int64_t(workers);
  struct Chunk {
    std::vector<TerSegment> segments;
    std::vector<double> levels;     // the chunk's levels in the order they come
    std::vector<TcontourRec*> recs; // the collector of each
    std::vector<int32_t> owners;    // the adder of each
    bool done = false, registered = false;
    int32_t left = 0; // the adders that have not added it yet
  };
  std::vector<Chunk> chunk(static_cast<size_t>(chunks));
  std::vector<std::vector<TerSegment>> spare; // buffers of chunks added
  std::mutex m;
  std::condition_variable cv;
  int64_t next = 0, released = 0;
  int32_t adders = 1;
  bool adding = false, failed = false;
  std::exception_ptr adderFailed;
  auto stop = [&]() {
    {
      std::lock_guard<std::mutex> lock(m);
      failed = true;
    }
    cv.notify_all();
  };
  // Adder a adds the segments of chunk k whose levels it owns.
  auto addOwned = [&](int32_t a, int64_t k) {
    Chunk& c = chunk[size_t(k)];
    for (const TerSegment& t : c.segments)
      if (c.owners[size_t(t.level)] == a) c.recs[size_t(t.level)]->add(t.ax, t.ay, t.bx, t.by);
    {
      std::lock_guard<std::mutex> lock(m);
      if (--c.left == 0)
        for (; released < chunks && chunk[size_t(released)].left == 0; ++released) {
          std::vector<TerSegment>& segs = chunk[size_t(released)].segments;
          segs.clear();
          spare.push_back(std::move(segs));
        }
    }
    cv.notify_all();
  };
  // The adders besides this thread, each owning levels in turn.
  std::vector<std::thread> others;
  // Whatever ends this call, the adders stop and are joined first.
  struct Joined {
    std::function<void()> stop;
    std::vector<std::thread>& threads;
    ~Joined() {
      if (threads.empty()) return;
      stop();
      for (std::thread& t : threads) t.join();
    }
  } joined{stop, others};
  const int32_t wanted = std::clamp((workers + 2) / 4, 1, 4);
  for (int32_t a = 1; a < wanted; ++a) {
    try {
      others.emplace_back([&, a]() {
        try {
          for (int64_t k = 0; k < chunks; ++k) {
            {
              std::unique_lock<std::mutex> lock(m);
              cv.wait(lock, [&] { return chunk[size_t(k)].registered || failed; });
              if (failed) return;
            }
            addOwned(a, k);
          }
        } catch (...) {
          {
            std::lock_guard<std::mutex> lock(m);
            if (!adderFailed) adderFailed = std::current_exception();
          }
          stop();
        }
      });
    } catch (const std::system_error&) {
      break; // no thread to spare: the adders made own every level
    }
    adders = a + 1;
  }
  {
    std::lock_guard<std::mutex> lock(m);
    for (Chunk& c : chunk) c.left = adders;
  }
  // Band 0 gives each chunk's levels their collectors in the order of a
  // single trace and adds as adder 0; bands 1.. trace. A tracer run on this
  // thread before the adding starts (no thread to spare) traces without
  // waiting for it.
  auto band = [&](int32_t b) {
    try {
      if (b == 0) {
        {
          std::lock_guard<std::mutex> lock(m);
          adding = true;
        }
        cv.notify_all();
        std::vector<std::pair<TcontourRec*, int32_t>> owner; // by the collectors' first chunks
        for (int64_t k = 0; k < chunks; ++k) {
          {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return chunk[size_t(k)].done || failed; });
            if (failed) return;
          }
          Chunk& c = chunk[size_t(k)];
          for (const double z : c.levels) {
            TcontourRec* r = &contours.find(z);
            auto it = std::find_if(owner.begin(), owner.end(),
                                   [r](const auto& o) { return o.first == r; });
            if (it == owner.end())
              it = owner.insert(owner.end(), {r, int32_t(owner.size() % size_t(adders))});
            c.recs.push_back(r);
            c.owners.push_back(it->second);
          }
          {
            std::lock_guard<std::mutex> lock(m);
            c.registered = true;
          }
          cv.notify_all();
          addOwned(0, k);
          setpercent(int32_t((k + 1) * 100 / chunks));
        }
        return;
      }
      TerContourRows rows(*this, file, surfaces[size_t(b - 1)].get(), xs, sy, d, ox, oy, cs);
      for (;;) {
        int64_t k = 0;
        std::vector<TerSegment> segs;
        {
          std::unique_lock<std::mutex> lock(m);
          cv.wait(lock, [&] { return failed || !adding || next < released + ahead; });
          if (failed || next >= chunks) return;
          k = next++;
          if (!spare.empty()) {
            segs = std::move(spare.back());
            spare.pop_back();
          }
        }
        Chunk& c = chunk[size_t(k)];
        int32_t last = -1;
        rows.trace(
            k * chunkRows, std::min(ny, (k + 1) * chunkRows), step, includeZero, oneOnly,
            [](int64_t) {},
            [&](double ax, double ay, double bx, double by, double z) {
              if (ax == bx && ay == by) return; // as Tcontours::add
              if (last < 0 || c.levels[size_t(last)] != z) {
                last = int32_t(std::find(c.levels.begin(), c.levels.end(), z) - c.levels.begin());
                if (size_t(last) == c.levels.size()) c.levels.push_back(z);
              }
              segs.push_back(TerSegment{ax, ay, bx, by, last});
            });
        {
          std::lock_guard<std::mutex> lock(m);
          c.segments = std::move(segs);
          c.done = true;
        }
        cv.notify_all();
      }
    } catch (...) {
      stop();
      throw;
    }
  };
  terRunBands(workers + 1, band);
  for (std::thread& t : others) t.join();
  others.clear();
  if (adderFailed) std::rethrow_exception(adderFailed);
  contours.tidy();
}

// ---- the layer ----

void TterSet::drawLayer(Tview& view, const TterLayerStyle& style) {
  if (!style.shading && !style.contours) return;
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  initView(vx1, vy1, vx2, vy2);
  if (style.shading) {
    const double s = view.scale();
    const int32_t res = style.resolution > 0 ? style.resolution
                        : s >= 25000         ? 1
                        : s >= 10000         ? 2
                        : s >= 1250          ? 5
                                             : 10;
    generateShade(view, res, style.choice, style.intensity);
  }
  if (style.contours) generateContours(view, style.contourStep, 128, 35);
}

void TterSet::Draw(Tview& view) {
  TterLayerStyle style;
  style.choice = option;
  style.intensity = intensity;
  drawLayer(view, style);
}

std::unique_ptr<TterSet> TterSet::overFile(TTerRead& ter) {
  auto set = std::make_unique<TterSet>("", "");
  set->imposedTer = &ter;
  set->cellsize = ter.cellsize;
  set->x1 = ter.boxx1, set->y1 = ter.boxy1, set->x2 = ter.boxx2, set->y2 = ter.boxy2;
  return set;
}

} // namespace korvane
