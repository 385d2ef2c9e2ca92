// The GeoPackage geometry blob: gpkgBlobHead, decodeGeom, decodeMultiGeom,
// getGPKGobType, geomType, geomExtent and encodeGob.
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
#include <cmath>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "platform/core/byte_order.h"

namespace korvane {

namespace {

// The WKB head of one geometry: base type 1..7 and the doubles per point.
struct TgpkgWkbHead {
  uint32_t base = 0;
  uint32_t dims = 2;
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
  t &= 0x0FFFFFFFu;
  const uint32_t zm = t / 1000;
  if (zm > 3) return false;
  dims += zm == 0 ? 0 : zm == 3 ? 2 : 1;
  h.base = t % 1000;
  h.dims = dims;
  return h.base >= 1 && h.base <= 7 && dims <= 4;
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

// Calls `fn` for every coordinate of a geometry (collections to a depth of 8).
template <class F> bool gpkgWalk(TbyteReader& r, int depth, F& fn) {
  TgpkgWkbHead h;
  if (depth > 8 || !gpkgWkbHead(r, h)) return false;
  xyrec pt;
  uint32_t n = 0;
  switch (h.base) {
  case 1:
    if (!gpkgReadXY(r, h.dims, pt)) return false;
    if (!std::isnan(pt.x) && !std::isnan(pt.y)) fn(pt);
    return true;
  case 2:
    if (!gpkgCount(r, 8 * h.dims, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      if (!gpkgReadXY(r, h.dims, pt)) return false;
      fn(pt);
    }
    return true;
  case 3:
    if (!gpkgCount(r, 4, n)) return false;
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t m = 0;
      if (!gpkgCount(r, 8 * h.dims, m)) return false;
      for (uint32_t i = 0; i < m; ++i) {
        if (!gpkgReadXY(r, h.dims, pt)) return false;
        fn(pt);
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

int32_t getGPKGobType(const TmemStream& blob) {
  return getGPKGobType(blob.data(), blob.size());
}

int32_t getGPKGobType(const uint8_t* p, size_t n) {
  const TgpkgBlobHead head = gpkgBlobHead(p, n);
  if (!head.ok) return 0;
  TbyteReader r(p, n);
  r.pos = head.wkbOffset;
  TgpkgWkbHead h;
  if (!gpkgWkbHead(r, h)) return 0;
  static constexpr int32_t types[8] = {0,           o_point,        o_line, o_polyGon, o_multipoint,
                                       o_multiline, o_multipolygon, 0};
  return types[h.base];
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
  auto take = [&](const xyrec& pt) {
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

bool encodeGob(const Tgob& ob, int32_t epsg, TmemStream& mem) {
  mem.clear();
  const int32_t t = ob.fobtype;
  const TpolyXyValues& xy = ob.xy;
  size_t size = 0;
  uint32_t wkb = 0;
  if (t == o_point || t == o_text) {
    if (xy.empty() || xy[0].empty()) return false;
    size = 29;
    wkb = 1;
  } else if (t == o_line) {
    if (xy.empty() || xy[0].empty()) return false;
    size = 49 + 16 * xy[0].size();
    wkb = 2;
  } else if (t == o_polyGon) {
    if (xy.empty()) return false;
    size = 49;
    for (const Txyvalues& ring : xy) size += 4 + 16 * ring.size();
    wkb = 3;
  } else {
    return false;
  }
  // the envelope is the box of the points written
  const size_t partsWritten = wkb == 3 ? xy.size() : 1;
  double bx1 = xy[0][0].x, bx2 = bx1, by1 = xy[0][0].y, by2 = by1;
  for (size_t i = 0; i < partsWritten; ++i)
    for (const xyrec& pt : xy[i]) {
      bx1 = std::min(bx1, pt.x);
      bx2 = std::max(bx2, pt.x);
      by1 = std::min(by1, pt.y);
      by2 = std::max(by2, pt.y);
    }
  mem.resize(size);
  TbyteWriter w(mem.data(), mem.size());
  w.u8(0x47);
  w.u8(0x50);
  w.u8(0);
  w.u8(wkb == 1 ? 1 : 3);
  w.i32(epsg);
  if (wkb != 1) {
    w.f64(bx1);
    w.f64(bx2);
    w.f64(by1);
    w.f64(by2);
  }
  w.u8(1);
  w.u32(wkb);
  if (wkb == 1) {
    w.f64(xy[0][0].x);
    w.f64(xy[0][0].y);
  } else if (wkb == 2) {
    w.u32(uint32_t(xy[0].size()));
    for (const xyrec& pt : xy[0]) {
      w.f64(pt.x);
      w.f64(pt.y);
    }
  } else {
    w.u32(uint32_t(xy.size()));
    for (const Txyvalues& ring : xy) {
      w.u32(uint32_t(ring.size()));
      for (const xyrec& pt : ring) {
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
