// The GeoPackage geometry blob: gpkgBlobHead, decodeGeom, decodeMultiGeom,
// decodeShapes, getGPKGobType, gpkgTableKind, geomType, geomExtent,
// gpkgMembers and encodeGob.
//
// Blob layout (OGC GeoPackage binary encoding, then OGC Well-Known Binary):
//   0  2 bytes  magic "GP" (0x47 0x50)
//   2  uint8    version (0)
//   3  uint8    flags: bit 0 byte order of the header numbers (1 little-endian,
//               0 big-endian); bits 1-3 envelope kind (0 none, 1 x/y = 32
//               bytes, 2 x/y/z and 3 x/y/m = 48 bytes, 4 x/y/z/m = 64 bytes,
//               5-7 invalid); bit 4 empty geometry; bit 5 extended type
//   4  int32    srs_id, in the header byte order
//   8  float64  envelope: min x, max x, min y, max y [, min z, max z] [, min m, max m]
//   8 + envelope: WKB
// WKB: uint8 byte order (1 little-endian, 0 big-endian); uint32 type (1 Point,
// 2 LineString, 3 Polygon, 4 MultiPoint, 5 MultiLineString, 6 MultiPolygon,
// 7 GeometryCollection; +1000 Z, +2000 M, +3000 ZM); then the body: a point is
// its coordinates, a line a uint32 count and points, a polygon a uint32 ring
// count and rings (count and points), a multi-geometry a uint32 count and
// whole WKB members, each with its own byte order and type.
//
// The decoders check every count against the bytes left before they read or
// reserve anything, so a hostile blob fails at once in bounded memory.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_GeoPackage_internal.h"
#include "platform/core/byte_order.h"

namespace korvane {

namespace {

// The WKB head of one geometry: base type 1..7 and the doubles per point.
struct TgpkgWkbHead {
  uint32_t base = 0;
  uint32_t dims = 2;
  bool z = false; // the third number of a position is its height
};

bool gpkgWkbHead(TbyteReader& r, TgpkgWkbHead& h) {
  const uint8_t bo = r.u8();
  if (!r.ok || bo > 1) return false;
  r.order = bo == 1 ? TbyteOrder::little : TbyteOrder::big;
  uint32_t t = r.u32();
  if (!r.ok) return false;
  uint32_t dims = 2;
  // extended WKB flags of other software
  if (t & 0x80000000u) ++dims;
  if (t & 0x40000000u) ++dims;
  h.z = (t & 0x80000000u) != 0;
  t &= 0x0FFFFFFFu;
  const uint32_t zm = t / 1000;
  if (zm > 3) return false;
  dims += zm == 0 ? 0 : zm == 3 ? 2 : 1;
  h.z = h.z || zm == 1 || zm == 3;
  h.base = t % 1000;
  h.dims = dims;
  return h.base >= 1 && h.base <= 17 && dims <= 4;
}

bool gpkgReadXY(TbyteReader& r, uint32_t dims, xyrec& p) {
  p.x = r.f64();
  p.y = r.f64();
  if (dims > 2) r.skip(8 * (dims - 2));
  return r.ok;
}

// A uint32 count whose items take at least `minBytes` each; false when the
// bytes left cannot hold them.
bool gpkgCount(TbyteReader& r, size_t minBytes, uint32_t& n) {
  n = r.u32();
  if (!r.ok) return false;
  const size_t left = r.size() - r.pos;
  return size_t(n) <= left / minBytes;
}

bool gpkgReadPoints(TbyteReader& r, uint32_t dims, Txyvalues& pts) {
  uint32_t n = 0;
  if (!gpkgCount(r, 8 * dims, n)) return false;
  pts.clear();
  pts.resize(n);
  // x and y pairs in the machine's own order are copied as they are
  static_assert(sizeof(xyrec) == 16);
  if (dims == 2 && std::endian::native == std::endian::little && r.order == TbyteOrder::little) {
    const uint8_t* q = r.take(16 * size_t(n));
    if (!q) return false;
    if (n > 0) std::memcpy(static_cast<void*>(pts.data()), q, 16 * size_t(n));
    return true;
  }
  for (uint32_t i = 0; i < n; ++i)
    if (!gpkgReadXY(r, dims, pts[i])) return false;
  return true;
}

// Rings of one polygon, all kept.
bool gpkgReadRings(TbyteReader& r, uint32_t dims, TpolyXyValues& rings) {
  uint32_t n = 0;
  if (!gpkgCount(r, 4, n)) return false;
  rings.clear();
  rings.resize(n);
  for (uint32_t i = 0; i < n; ++i)
    if (!gpkgReadPoints(r, dims, rings[i])) return false;
  return true;
}

// A reader placed at the WKB of a blob that is not flagged empty.
bool gpkgWkbStart(const uint8_t* p, size_t n, TbyteReader& r) {
  const TgpkgBlobHead head = gpkgBlobHead(p, n);
  if (!head.ok || head.empty) return false;
  r.pos = head.wkbOffset;
  return true;
}

// Calls `fn` for every coordinate of a geometry (collections to a depth of
// 8), with its height (null for a geometry without heights).
template <class F> bool gpkgWalk(TbyteReader& r, int depth, F& fn) {
  TgpkgWkbHead h;
  if (depth > 8 || !gpkgWkbHead(r, h)) return false;
  xyrec pt;
  double z = 0;
  uint32_t n = 0;
  auto one = [&] {
    pt.x = r.f64();
    pt.y = r.f64();
    if (h.z) z = r.f64();
    if (h.dims > 2 + uint32_t(h.z)) r.skip(8 * (h.dims - 2 - uint32_t(h.z)));
    return r.ok;
  };
  const double* zp = h.z ? &z : nullptr;
  switch (h.base) {
  case 1:
    if (!one()) return false;
    if (!std::isnan(pt.x) && !std::isnan(pt.y)) fn(pt, zp);
    return true;
  case 2:
  case 8:
    if (!gpkgCount(r, 8 * h.dims, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      if (!one()) return false;
      fn(pt, zp);
    }
    return true;
  case 3:
  case 17:
    if (!gpkgCount(r, 4, n)) return false;
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t m = 0;
      if (!gpkgCount(r, 8 * h.dims, m)) return false;
      for (uint32_t i = 0; i < m; ++i) {
        if (!one()) return false;
        fn(pt, zp);
      }
    }
    return true;
  default:
    if (!gpkgCount(r, 5, n)) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (!gpkgWalk(r, depth + 1, fn)) return false;
    return true;
  }
}

constexpr double kGpkgPi = 3.14159265358979323846;

// The points of a circular arc string (p0 p1 p2, p2 p3 p4, ...) with each
// arc drawn as chords of at most 4 degrees; collinear triples stay straight.
void gpkgArcs(const Txyvalues& ctl, Txyvalues& out) {
  if (ctl.empty()) return;
  out.push_back(ctl[0]);
  for (size_t i = 0; i + 2 < ctl.size(); i += 2) {
    const xyrec a = ctl[i], b = ctl[i + 1], c = ctl[i + 2];
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const bool full = a.x == c.x && a.y == c.y; // a whole circle through a and b
    if (d == 0 && !full) {
      out.push_back(b);
      out.push_back(c);
      continue;
    }
    double cx, cy;
    if (full) {
      cx = (a.x + b.x) / 2;
      cy = (a.y + b.y) / 2;
    } else {
      const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y,
                   c2 = c.x * c.x + c.y * c.y;
      cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
      cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    }
    const double rad = std::hypot(a.x - cx, a.y - cy);
    const double t0 = std::atan2(a.y - cy, a.x - cx);
    double sweep;
    if (full) {
      sweep = 2 * kGpkgPi;
    } else {
      // anticlockwise when b lies to the left of a -> c
      const bool ccw = d > 0;
      const double t2 = std::atan2(c.y - cy, c.x - cx);
      sweep = t2 - t0;
      if (ccw && sweep <= 0) sweep += 2 * kGpkgPi;
      if (!ccw && sweep >= 0) sweep -= 2 * kGpkgPi;
    }
    // Points so far apart that the centre overflows (or not numbers at all)
    // give no arc to follow: the straight chords, as for collinear points.
    if (!std::isfinite(sweep) || !std::isfinite(rad)) {
      out.push_back(b);
      out.push_back(c);
      continue;
    }
    const double step = 4 * kGpkgPi / 180;
    const int steps = int(std::min(std::ceil(std::fabs(sweep) / step), 100000.0));
    for (int k = 1; k < steps; ++k) {
      const double t = t0 + sweep * k / steps;
      out.push_back({cx + rad * std::cos(t), cy + rad * std::sin(t)});
    }
    out.push_back(c);
  }
}

// One curve (LineString, CircularString or CompoundCurve) as points.
bool gpkgCurve(TbyteReader& r, int depth, Txyvalues& out) {
  TgpkgWkbHead h;
  if (depth > 8 || !gpkgWkbHead(r, h)) return false;
  Txyvalues pts;
  if (h.base == 2) return gpkgReadPoints(r, h.dims, out);
  if (h.base == 8) {
    if (!gpkgReadPoints(r, h.dims, pts)) return false;
    out.clear();
    gpkgArcs(pts, out);
    return true;
  }
  if (h.base != 9) return false;
  uint32_t n = 0;
  if (!gpkgCount(r, 9, n)) return false;
  out.clear();
  for (uint32_t i = 0; i < n; ++i) {
    if (!gpkgCurve(r, depth + 1, pts)) return false;
    size_t from = 0;
    // the pieces of a compound curve share their end points
    if (!out.empty() && !pts.empty() && out.back().x == pts[0].x && out.back().y == pts[0].y)
      from = 1;
    out.insert(out.end(), pts.begin() + ptrdiff_t(std::min(from, pts.size())), pts.end());
  }
  return true;
}

// One geometry of any type into simple shapes.
bool gpkgShapes(TbyteReader& r, int depth, std::vector<TgpkgShape>& shapes) {
  const size_t at = r.pos;
  TgpkgWkbHead h;
  if (depth > 8 || !gpkgWkbHead(r, h)) return false;
  TgpkgShape s;
  uint32_t n = 0;
  switch (h.base) {
  case 1: {
    xyrec pt;
    if (!gpkgReadXY(r, h.dims, pt)) return false;
    if (std::isnan(pt.x) || std::isnan(pt.y)) return true; // an empty point
    s.type = o_point;
    s.xy.assign(1, Txyvalues{pt});
    break;
  }
  case 2:
  case 8:
  case 9:
    r.pos = at;
    s.type = o_line;
    s.xy.resize(1);
    if (!gpkgCurve(r, depth, s.xy[0])) return false;
    if (s.xy[0].empty()) return true;
    break;
  case 3:
  case 17:
    s.type = o_polyGon;
    if (!gpkgReadRings(r, h.dims, s.xy)) return false;
    break;
  case 10:
    s.type = o_polyGon;
    if (!gpkgCount(r, 9, n)) return false;
    s.xy.resize(n);
    for (uint32_t i = 0; i < n; ++i)
      if (!gpkgCurve(r, depth + 1, s.xy[i])) return false;
    break;
  default:
    if (!gpkgCount(r, 5, n)) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (!gpkgShapes(r, depth + 1, shapes)) return false;
    return true;
  }
  if (s.type == o_polyGon) {
    TpolyXyValues kept;
    for (Txyvalues& ring : s.xy)
      if (!ring.empty()) kept.push_back(std::move(ring));
    if (kept.empty()) return true; // an empty polygon
    s.xy = std::move(kept);
  }
  shapes.push_back(std::move(s));
  return true;
}

} // namespace

TgpkgBlobHead gpkgBlobHead(const uint8_t* p, size_t n) {
  TgpkgBlobHead h;
  if (!p || n < 8 || p[0] != 0x47 || p[1] != 0x50) return h;
  const uint8_t flags = p[3];
  static constexpr size_t envBytes[8] = {0, 32, 48, 48, 64, 0, 0, 0};
  const uint32_t kind = (flags >> 1) & 7;
  if (kind > 4 || (flags & 0x20)) return h; // no such envelope; extended types are not WKB
  const TbyteOrder o = (flags & 1) ? TbyteOrder::little : TbyteOrder::big;
  TbyteReader r(p, n, o);
  r.skip(4);
  h.epsg = r.i32();
  if (kind > 0) {
    h.env.left = r.f64();
    h.env.right = r.f64();
    h.env.bottom = r.f64();
    h.env.top = r.f64();
    r.skip(envBytes[kind] - 32);
    h.hasEnv = true;
  }
  if (!r.ok) return h;
  h.empty = (flags & 0x10) != 0;
  h.wkbOffset = r.pos;
  h.ok = true;
  return h;
}

bool decodeGeom(int32_t obType, TpolyXyValues& parts, const TmemStream& mem) {
  return decodeGeom(obType, parts, mem.data(), mem.size());
}

bool decodeGeom(int32_t obType, TpolyXyValues& parts, const uint8_t* p, size_t n) {
  uint32_t want = 0;
  switch (obType) {
  case o_point:
  case o_text:
    want = 1;
    break;
  case o_line:
  case o_road:
  case o_rail:
    want = 2;
    break;
  case o_polyGon:
    want = 3;
    break;
  default:
    return true;
  }
  TbyteReader r(p, n);
  TgpkgWkbHead h;
  if (!gpkgWkbStart(p, n, r) || !gpkgWkbHead(r, h) || h.base != want) return false;
  if (want == 1) {
    xyrec pt;
    if (!gpkgReadXY(r, h.dims, pt) || std::isnan(pt.x) || std::isnan(pt.y)) return false;
    parts.assign(1, Txyvalues{pt});
    return true;
  }
  if (want == 2) {
    Txyvalues pts;
    if (!gpkgReadPoints(r, h.dims, pts) || pts.empty()) return false;
    parts.assign(1, std::move(pts));
    return true;
  }
  TpolyXyValues rings;
  if (!gpkgReadRings(r, h.dims, rings) || rings.empty()) return false;
  TpolyXyValues kept;
  for (Txyvalues& ring : rings)
    if (ring.size() >= 4) kept.push_back(std::move(ring));
  parts = std::move(kept);
  return !parts.empty();
}

bool decodeMultiGeom(int32_t obType, TpolyPolyXYvalues& members, const TmemStream& mem) {
  return decodeMultiGeom(obType, members, mem.data(), mem.size());
}

bool decodeMultiGeom(int32_t obType, TpolyPolyXYvalues& members, const uint8_t* p, size_t n) {
  members.clear();
  uint32_t want = 0;
  if (obType == o_multipoint) want = 4;
  if (obType == o_multiline) want = 5;
  if (obType == o_multipolygon) want = 6;
  TbyteReader r(p, n);
  TgpkgWkbHead h;
  if (want == 0 || !gpkgWkbStart(p, n, r) || !gpkgWkbHead(r, h) || h.base != want) return false;
  uint32_t m = 0;
  if (!gpkgCount(r, 9, m) || m == 0) return false;
  TpolyPolyXYvalues out(m);
  for (uint32_t i = 0; i < m; ++i) {
    TgpkgWkbHead mh;
    if (!gpkgWkbHead(r, mh) || mh.base != want - 3) return false;
    bool ok = true;
    if (want == 4) {
      xyrec pt;
      ok = gpkgReadXY(r, mh.dims, pt);
      if (ok) out[i].assign(1, Txyvalues{pt});
    } else if (want == 5) {
      out[i].resize(1);
      ok = gpkgReadPoints(r, mh.dims, out[i][0]);
    } else {
      ok = gpkgReadRings(r, mh.dims, out[i]);
    }
    if (!ok) return false;
  }
  members = std::move(out);
  return true;
}

bool decodeShapes(const uint8_t* p, size_t n, std::vector<TgpkgShape>& shapes) {
  shapes.clear();
  const TgpkgBlobHead head = gpkgBlobHead(p, n);
  if (!head.ok) return false;
  if (head.empty) return true;
  TbyteReader r(p, n);
  r.pos = head.wkbOffset;
  if (gpkgShapes(r, 0, shapes)) return true;
  shapes.clear();
  return false;
}

bool gpkgHeights(const uint8_t* p, size_t n, double& lo, double& hi) {
  TbyteReader r(p, n);
  if (!gpkgWkbStart(p, n, r)) return false;
  bool any = false;
  auto take = [&](const xyrec&, const double* z) {
    if (!z || std::isnan(*z)) return;
    lo = any ? std::min(lo, *z) : *z;
    hi = any ? std::max(hi, *z) : *z;
    any = true;
  };
  return gpkgWalk(r, 0, take) && any;
}

int32_t getGPKGobType(const TmemStream& blob) {
  return getGPKGobType(blob.data(), blob.size());
}

int32_t getGPKGobType(const uint8_t* p, size_t n) {
  const TgpkgBlobHead head = gpkgBlobHead(p, n);
  if (!head.ok) return 0;
  TbyteReader r(p, n);
  r.pos = head.wkbOffset;
  TgpkgWkbHead h;
  if (!gpkgWkbHead(r, h) || h.base > 6) return 0;
  static constexpr int32_t types[7] = {0,           o_point,       o_line, o_polyGon, o_multipoint,
                                       o_multiline, o_multipolygon};
  return types[h.base];
}

int32_t gpkgTableKind(const std::string& typeName) {
  std::string u;
  for (char c : typeName) u += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  static const struct {
    const char* n;
    int32_t t;
  } names[] = {{"POINT", o_point},          {"MULTIPOINT", o_point},
               {"LINESTRING", o_line},      {"MULTILINESTRING", o_line},
               {"CIRCULARSTRING", o_line},  {"COMPOUNDCURVE", o_line},
               {"CURVE", o_line},           {"MULTICURVE", o_line},
               {"POLYGON", o_polyGon},      {"MULTIPOLYGON", o_polyGon},
               {"CURVEPOLYGON", o_polyGon}, {"MULTISURFACE", o_polyGon},
               {"SURFACE", o_polyGon},      {"TRIANGLE", o_polyGon},
               {"TIN", o_polyGon},          {"POLYHEDRALSURFACE", o_polyGon}};
  for (const auto& e : names)
    if (u == e.n) return e.t;
  return 0;
}

int32_t geomType(const std::string& name) {
  static const struct {
    const char* n;
    int32_t t;
  } names[] = {{"POINT", o_point},
               {"LINESTRING", o_line},
               {"POLYGON", o_polyGon},
               {"MULTIPOINT", o_multipoint},
               {"MULTILINESTRING", o_multiline},
               {"MULTIPOLYGON", o_multipolygon}};
  for (const auto& e : names)
    if (name == e.n) return e.t;
  return 0;
}

bool geomExtent(const uint8_t* p, size_t n, double& x1, double& y1, double& x2, double& y2) {
  const TgpkgBlobHead head = gpkgBlobHead(p, n);
  if (!head.ok || head.empty) return false;
  const extentRec& e = head.env;
  if (head.hasEnv && !std::isnan(e.left) && !std::isnan(e.right) && !std::isnan(e.bottom) &&
      !std::isnan(e.top) && e.left <= e.right && e.bottom <= e.top) {
    x1 = e.left;
    x2 = e.right;
    y1 = e.bottom;
    y2 = e.top;
    return true;
  }
  TbyteReader r(p, n);
  r.pos = head.wkbOffset;
  bool any = false;
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  auto take = [&](const xyrec& pt, const double*) {
    if (!any) {
      bx1 = bx2 = pt.x;
      by1 = by2 = pt.y;
      any = true;
      return;
    }
    bx1 = std::min(bx1, pt.x);
    bx2 = std::max(bx2, pt.x);
    by1 = std::min(by1, pt.y);
    by2 = std::max(by2, pt.y);
  };
  if (!gpkgWalk(r, 0, take) || !any) return false;
  x1 = bx1;
  y1 = by1;
  x2 = bx2;
  y2 = by2;
  return true;
}

namespace {

// Twice the signed area of a ring (positive anticlockwise).
double gpkgSignedArea2(const Txyvalues& r) {
  double a = 0;
  for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  return a;
}

// Even-odd test of a point against one closed ring.
bool gpkgInRing(const Txyvalues& r, const xyrec& p) {
  bool in = false;
  for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    const xyrec& a = r[i];
    const xyrec& b = r[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

struct TgpkgRingBox {
  double x1, y1, x2, y2;
};

TgpkgRingBox gpkgRingBox(const Txyvalues& r) {
  TgpkgRingBox b{r[0].x, r[0].y, r[0].x, r[0].y};
  for (const xyrec& p : r) {
    b.x1 = std::min(b.x1, p.x);
    b.y1 = std::min(b.y1, p.y);
    b.x2 = std::max(b.x2, p.x);
    b.y2 = std::max(b.y2, p.y);
  }
  return b;
}

} // namespace

bool gpkgMembers(const Tgob& ob, TpolyPolyXYvalues& members) {
  members.clear();
  const int32_t t = ob.fobtype;
  if (t == o_point || t == o_text) {
    if (ob.xy.empty() || ob.xy[0].empty()) return false;
    members.push_back({{ob.xy[0][0]}});
    return true;
  }
  if (t == o_line) {
    for (const Txyvalues& part : ob.xy)
      if (part.size() >= 2) members.push_back({part});
    return !members.empty();
  }
  if (t != o_polyGon) return false;
  // every ring closed; rings that cannot enclose an area are left out
  TpolyXyValues rings;
  for (const Txyvalues& part : ob.xy) {
    Txyvalues r = part;
    if (!r.empty() && (r.front().x != r.back().x || r.front().y != r.back().y))
      r.push_back(r.front());
    if (r.size() >= 4) rings.push_back(std::move(r));
  }
  if (rings.empty()) return false;
  const size_t n = rings.size();
  std::vector<double> area(n);
  std::vector<TgpkgRingBox> box(n);
  for (size_t i = 0; i < n; ++i) {
    area[i] = std::fabs(gpkgSignedArea2(rings[i]));
    box[i] = gpkgRingBox(rings[i]);
  }
  // a ring's depth is the number of larger rings around it: even depths are
  // outer rings, odd ones holes of the smallest ring around them
  std::vector<int32_t> depth(n, 0);
  std::vector<int64_t> parent(n, -1);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      if (i == j || area[j] <= area[i]) continue;
      if (box[i].x1 < box[j].x1 || box[i].x2 > box[j].x2 || box[i].y1 < box[j].y1 ||
          box[i].y2 > box[j].y2)
        continue;
      bool inside = false;
      // the first vertex of ring i that is not on ring j's box edge decides
      for (const xyrec& p : rings[i])
        if (p.x != box[j].x1 && p.x != box[j].x2 && p.y != box[j].y1 && p.y != box[j].y2) {
          inside = gpkgInRing(rings[j], p);
          break;
        }
      if (!inside) continue;
      ++depth[i];
      if (parent[i] < 0 || area[j] < area[size_t(parent[i])]) parent[i] = int64_t(j);
    }
  std::vector<int64_t> memberOf(n, -1);
  for (size_t i = 0; i < n; ++i) {
    const bool hole = depth[i] % 2 == 1 && parent[i] >= 0 && depth[size_t(parent[i])] % 2 == 0;
    if (hole) continue;
    memberOf[i] = int64_t(members.size());
    members.push_back({std::move(rings[i])});
  }
  for (size_t i = 0; i < n; ++i) {
    if (memberOf[i] >= 0) continue;
    members[size_t(memberOf[size_t(parent[i])])].push_back(std::move(rings[i]));
  }
  return true;
}

bool encodeGob(const Tgob& ob, int32_t epsg, TmemStream& mem, bool asMulti) {
  mem.clear();
  TpolyPolyXYvalues members;
  if (!gpkgMembers(ob, members)) return false;
  const int32_t t = ob.fobtype;
  const uint32_t base = t == o_line ? 2 : t == o_polyGon ? 3 : 1;
  // points and texts are always single points
  const bool multi = base != 1 && (asMulti || members.size() > 1);
  size_t body = 0;
  bool any = false;
  double bx1 = 0, bx2 = 0, by1 = 0, by2 = 0;
  for (const TpolyXyValues& m : members) {
    body += multi ? 5 : 0;
    body += base == 3 ? 4 : 0;
    for (const Txyvalues& r : m) {
      body += (base == 1 ? 0 : 4) + 16 * r.size();
      for (const xyrec& pt : r) {
        if (!any) {
          bx1 = bx2 = pt.x;
          by1 = by2 = pt.y;
          any = true;
        }
        bx1 = std::min(bx1, pt.x);
        bx2 = std::max(bx2, pt.x);
        by1 = std::min(by1, pt.y);
        by2 = std::max(by2, pt.y);
      }
    }
  }
  const bool envelope = base != 1;
  const size_t size = 8 + (envelope ? 32 : 0) + 5 + (multi ? 4 : 0) + body;
  mem.resize(size);
  TbyteWriter w(mem.data(), mem.size());
  w.u32(0x00005047u | (envelope ? 0x03000000u : 0x01000000u)); // "GP", version 0, flags
  w.i32(epsg);
  if (envelope) {
    w.f64(bx1);
    w.f64(bx2);
    w.f64(by1);
    w.f64(by2);
  }
  w.u8(1);
  w.u32(multi ? base + 3 : base);
  if (multi) w.u32(uint32_t(members.size()));
  for (const TpolyXyValues& m : members) {
    if (multi) {
      w.u8(1);
      w.u32(base);
    }
    if (base == 3) w.u32(uint32_t(m.size()));
    for (const Txyvalues& r : m) {
      if (base != 1) w.u32(uint32_t(r.size()));
      for (const xyrec& pt : r) {
        w.f64(pt.x);
        w.f64(pt.y);
      }
    }
  }
  if (!w.ok || w.pos() != size) {
    mem.clear();
    return false;
  }
  return true;
}

} // namespace korvane
