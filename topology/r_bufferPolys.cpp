// TbufferPolys: PolygonBuffers, ExternalBuffers and LineBuffers.
#include "topology/r_bufferPolys.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"
#include "topology/r_PolyClip.h"
#include "topology/r_VecTidy.h"
#include "topology/r_linkBase.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_noding.h"
#include "topology/r_topology_internal.h"
#include "topology/r_zoneFaces.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

namespace {

void busyBP(double pc) {
  progressAlone().percent(pc);
}

// The width of one object: its column value (0 when not a number) or the
// fixed width.
double widthBP(Tgob& ob, int32_t field, double bufferwidth) {
  if (field == col_none) return bufferwidth;
  double d = 0;
  if (!osNumbers().StrToDouble(ob.getcol(field), d) || !std::isfinite(d)) return 0;
  return d;
}

// Twice the signed area of the ring, positive anticlockwise (y up).
double shoelaceBP(const Txyvalues& r) {
  double s = 0;
  for (size_t i = 0; i + 1 < r.size(); i++) s += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  if (!r.empty() && (r.front().x != r.back().x || r.front().y != r.back().y))
    s += r.back().x * r.front().y - r.front().x * r.back().y;
  return s;
}

// Whether ring a lies inside ring b. The rings of a polygon do not cross, so
// any point of a off b's outline answers; a's own vertices and the middles of
// its edges may lie on b where the rings touch, so the probe is the first of
// them clear of b's outline, or the one farthest from it where none is.
bool ringInsideBP(const Txyvalues& a, const Txyvalues& b) {
  if (a.size() < 2 || b.size() < 3) return false;
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  for (const xyrec& p : b) {
    x1 = std::min(x1, p.x);
    y1 = std::min(y1, p.y);
    x2 = std::max(x2, p.x);
    y2 = std::max(y2, p.y);
  }
  // Clear of the outline by more than rounding at these coordinates.
  const double clear = 1e-9 * (std::max(x2 - x1, y2 - y1) + std::max(std::abs(x1), std::abs(x2)) +
                               std::max(std::abs(y1), std::abs(y2)));
  double bestD = -1, bestX = 0, bestY = 0;
  const size_t n = a.size();
  for (size_t c = 0; c < 2 * n; c++) {
    // The middles of the edges first, then the vertices.
    const size_t i = c % n;
    double x = a[i].x, y = a[i].y;
    if (c < n) {
      if (i + 1 >= n) continue;
      x = (a[i].x + a[i + 1].x) / 2;
      y = (a[i].y + a[i + 1].y) / 2;
    }
    if (x < x1 - clear || x > x2 + clear || y < y1 - clear || y > y2 + clear) return false;
    const double d = zone::distanceToLine(x, y, b);
    if (d > clear) return zone::inRing(x, y, b);
    if (d > bestD) {
      bestD = d;
      bestX = x;
      bestY = y;
    }
  }
  return zone::inRing(bestX, bestY, b);
}

// Whether ring k of the polygon is a hole: it lies inside an odd number of
// the other rings.
bool isHoleBP(const TpolyXyValues& rings, size_t k) {
  if (rings[k].size() < 2) return false;
  int32_t n = 0;
  for (size_t j = 0; j < rings.size(); j++)
    if (j != k && ringInsideBP(rings[k], rings[j])) n++;
  return n % 2 == 1;
}

// The closed ring with consecutive repeats merged; empty when fewer than
// four points are left.
Txyvalues cleanRingBP(const Txyvalues& r) {
  Txyvalues out;
  out.reserve(r.size() + 1);
  for (const xyrec& p : r)
    if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
  if (!out.empty() && (out.front().x != out.back().x || out.front().y != out.back().y))
    out.push_back(out.front());
  if (out.size() < 4) out.clear();
  return out;
}

// The raw offset curve of a closed ring (consecutive repeats merged) at
// distance w on the right of travel (right) or on its left: every edge moved
// out by w, an arc round each vertex where the curve turns away from the
// ring (a full half circle at a reversal) and a path through the vertex
// where it turns toward it. Nothing is cut or stitched: the curve may cross
// itself, and the noding of the zone's faces resolves it, each face then
// judged by its distance to the ring. An arc of angle a has round(a / (pi/12))
// chords of equal angle.
// An arc of a raw offset curve: round vertex c from angle a0 (radians, from
// +x anticlockwise) through turn, drawn as `steps` chords of equal angle.
struct TfanBP {
  xyrec c;
  double a0, turn;
  int32_t steps;
};

Txyvalues rawOffsetBP(const Txyvalues& r, double w, bool right,
                      std::vector<TfanBP>* fans = nullptr) {
  Txyvalues out;
  const size_t n = r.size() - 1; // edges; r is closed
  if (n < 2) return out;
  const double side = right ? 1 : -1;
  auto normal = [&](size_t i) {
    const xyrec& a = r[i];
    const xyrec& b = r[(i + 1) % n];
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    return xyrec{side * dy / len, -side * dx / len};
  };
  constexpr double kStep = M_PI / 12;
  for (size_t i = 0; i < n; i++) {
    const xyrec& p = r[i];
    const xyrec n1 = normal((i + n - 1) % n), n2 = normal(i);
    // The signed turn from the incoming to the outgoing edge, positive to the
    // left; the curve turns away from the ring where that is its own side.
    const double cross = n1.x * n2.y - n1.y * n2.x, dot = n1.x * n2.x + n1.y * n2.y;
    double turn = std::atan2(cross, dot);
    if (cross == 0 && dot < 0) turn = side * M_PI;
    const xyrec from{p.x + w * n1.x, p.y + w * n1.y}, to{p.x + w * n2.x, p.y + w * n2.y};
    out.push_back(from);
    if (turn * side > 0) {
      const int32_t steps = int32_t(std::abs(turn) / kStep + 0.5);
      const double a0 = std::atan2(n1.y, n1.x);
      if (fans) fans->push_back({p, a0, turn, std::max(steps, 1)});
      for (int32_t k = 1; k < steps; k++) {
        const double a = a0 + turn * k / steps;
        out.push_back({p.x + w * std::cos(a), p.y + w * std::sin(a)});
      }
    } else if (turn != 0) {
      out.push_back(p);
    }
    out.push_back(to);
    const xyrec& q = r[(i + 1) % n];
    out.push_back({q.x + w * n2.x, q.y + w * n2.y});
  }
  Txyvalues merged;
  for (const xyrec& p : out)
    if (merged.empty() || p.x != merged.back().x || p.y != merged.back().y) merged.push_back(p);
  if (merged.front().x != merged.back().x || merged.front().y != merged.back().y)
    merged.push_back(merged.front());
  return merged;
}

// Appends the raw offset curve of every ring of the polygon at width w, on
// the side of the polygon's inside (inward) or of its outside.
void offsetRingsBP(const TpolyXyValues& rings, double w, bool inward, TpolyXyValues& out,
                   std::vector<TfanBP>* fans = nullptr) {
  for (size_t k = 0; k < rings.size(); k++) {
    const Txyvalues& r = rings[k];
    if (r.size() < 3) continue;
    // The right of travel is the inside of a clockwise ring; the polygon's
    // inside is the inside of an outer ring and the outside of a hole.
    const bool clockwise = shoelaceBP(r) < 0;
    const bool towardRingInside = inward != isHoleBP(rings, k);
    Txyvalues c = rawOffsetBP(r, w, towardRingInside == clockwise, fans);
    if (c.size() >= 2) out.push_back(std::move(c));
  }
}

// Whether the point lies within the width of the rings as their raw offset
// curves draw it: within w of an edge beside it, or inside one of the arcs'
// fans of chords. A chord cuts off the arc's outer sliver, so a point there,
// nearer than w to the vertex, lies beyond the curve as GEOS's buffer has it.
bool withinDrawnBP(const TpolyXyValues& rings, const std::vector<TfanBP>& fans, double w, double x,
                   double y) {
  for (const Txyvalues& r : rings)
    for (size_t i = 0; i + 1 < r.size(); i++) {
      const double dx = r[i + 1].x - r[i].x, dy = r[i + 1].y - r[i].y, l2 = dx * dx + dy * dy;
      if (!(l2 > 0)) continue;
      const double t = ((x - r[i].x) * dx + (y - r[i].y) * dy) / l2;
      if (t < 0 || t > 1) continue;
      if (std::abs((x - r[i].x) * dy - (y - r[i].y) * dx) / std::sqrt(l2) <= w) return true;
    }
  for (const TfanBP& f : fans) {
    const double ex = x - f.c.x, ey = y - f.c.y, d = std::hypot(ex, ey);
    if (d > w) continue;
    double u = std::remainder(std::atan2(ey, ex) - f.a0, 2 * M_PI);
    if (f.turn < 0) u = -u;
    if (u < 0) u += 2 * M_PI;
    const double sweep = std::abs(f.turn), step = sweep / f.steps;
    if (u > sweep) continue;
    const double k = std::min(std::floor(u / step), double(f.steps - 1));
    const double mid = f.a0 + (f.turn < 0 ? -1 : 1) * step * (k + 0.5);
    if (d * std::cos(std::atan2(ey, ex) - mid) <= w * std::cos(step / 2)) return true;
  }
  return false;
}

// Consecutive equal points merged.
Txyvalues dedupBP(const Txyvalues& r) {
  Txyvalues out;
  out.reserve(r.size());
  for (const xyrec& p : r)
    if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
  return out;
}

bool finitePartsBP(const TpolyXyValues& parts) {
  for (const Txyvalues& r : parts)
    for (const xyrec& p : r)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// The lower-left corner of the parts' bounds.
xyrec originBP(const TpolyXyValues& parts) {
  xyrec o{INFINITY, INFINITY};
  for (const Txyvalues& r : parts)
    for (const xyrec& p : r) {
      o.x = std::min(o.x, p.x);
      o.y = std::min(o.y, p.y);
    }
  return o;
}

void shiftBP(TpolyXyValues& parts, double dx, double dy) {
  for (Txyvalues& r : parts)
    for (xyrec& p : r) {
      p.x += dx;
      p.y += dy;
    }
}

// The vertex snap for zones whose narrowest width is w world units: the
// tidy's millimetre, or a hundred-thousandth of the width where that is less,
// so that no vertex of an offset curve moves by more than the geometry
// allows; in metres on the ground (a degree drawing's width in degrees).
double zoneSnapBP(double w, bool degrees) {
  constexpr double kTidySnap = 0.001, kOfWidth = 1e-5;
  const double metres = degrees ? w * metresPerDegree : w;
  if (!(metres > 0) || !std::isfinite(metres)) return kTidySnap;
  return std::min(kTidySnap, kOfWidth * metres);
}

int32_t addPolysBP(TgobArray& results, const TpolyPolyXYvalues& polys, Tgob* from) {
  int32_t n = 0;
  for (const TpolyXyValues& p : polys) {
    if (p.empty()) continue;
    const int32_t k = results.add(o_polyGon, p);
    if (from) results.getItem(k)->inherit(*from, true);
    n++;
  }
  return n;
}

} // namespace

TbufferPolys::TbufferPolys() : lineNet(std::make_unique<TlineNet>()) {}

TbufferPolys::~TbufferPolys() = default;

bool TbufferPolys::PolygonBuffers(TgobArray& g, int32_t field, double bufferwidth,
                                  TgobArray& results, bool keepResidue) {
  TkeepEquality keepTol;
  bool any = false;
  const bool ok = topo::guarded(*this, "PolygonBuffers", [&] {
    results.clearObjects();
    const int32_t n = g.count();
    for (int32_t i = 0; i < n; i++) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      if (ob->obType() != o_polyGon) {
        if (osExists())
          os.log("buffer zones: object " + std::to_string(i) + " of type " +
                 std::to_string(ob->obType()) + " is no polygon and was skipped");
        continue;
      }
      busyBP(100.0 * i / std::max(1, n));
      const double w = widthBP(*ob, field, bufferwidth);
      if (!(w > 0) || !std::isfinite(w) || !finitePartsBP(ob->xy)) continue;
      TpolyXyValues rings;
      for (const Txyvalues& r : ob->xy) {
        Txyvalues c = cleanRingBP(r);
        if (!c.empty()) rings.push_back(std::move(c));
      }
      if (rings.empty()) continue;
      // The offsets are built about the polygon's own corner: at national-grid
      // coordinates their crossings would otherwise lose the digits the band
      // needs. The source vertices are put back exactly afterwards.
      const TpolyXyValues given = rings;
      const xyrec o = originBP(rings);
      shiftBP(rings, -o.x, -o.y);
      TpolyXyValues lines = rings;
      std::vector<TfanBP> fans;
      offsetRingsBP(rings, w, true, lines, &fans);
      // Nearer than this, a point is within the width however the chords run.
      double sure = w;
      for (const TfanBP& f : fans)
        sure = std::min(sure, w * std::cos(std::abs(f.turn) / f.steps / 2));
      zone::TringSet inP(rings);
      std::vector<TpolyPolyXYvalues> out;
      zone::dissolveFaces(
          lines,
          [&](double x, double y) -> int32_t {
            if (!inP.inside(x, y)) return -1;
            // A face beyond the offset curves is core, also where its point
            // lies in the sliver an arc's chord cuts off (near the width
            // across, a core may be little else).
            const double d = topo::distanceToRings(rings, x, y);
            if (d <= sure) return 0;
            if (d > w) return 1;
            return withinDrawnBP(rings, fans, w, x, y) ? 0 : 1;
          },
          2, out, topo::geographic(g), zoneSnapBP(w, topo::geographic(g)));
      for (TpolyPolyXYvalues& polys : out) {
        for (TpolyXyValues& p : polys) shiftBP(p, o.x, o.y);
        zone::snapBackVertices(given, polys);
      }
      if (addPolysBP(results, out[0], ob) > 0) any = true;
      if (keepResidue && addPolysBP(results, out[1], ob) > 0) any = true;
    }
    results.updateBounds();
  });
  busyBP(-1);
  return ok && any;
}

bool TbufferPolys::ExternalBuffers(TgobArray& g, int32_t field, double bufferwidth,
                                   TgobArray& results) {
  return doBuffers(g, field, bufferwidth, results, true);
}

bool TbufferPolys::LineBuffers(TgobArray& g, int32_t field, double bufferwidth,
                               TgobArray& results) {
  return doBuffers(g, field, bufferwidth, results, false);
}

bool TbufferPolys::doBuffers(TgobArray& g, int32_t field, double bufferwidth, TgobArray& results,
                             bool polygons) {
  TkeepEquality keepTol;
  bool any = false;
  const bool ok = topo::guarded(*this, polygons ? "ExternalBuffers" : "LineBuffers", [&] {
    lineNet->xy.clear();
    TbufferLite buf;
    buf.purge = false;
    zone::TnearIndex sources; // what the zone lies round, each with its width
    zone::TnearIndex cutOut;  // the polygons cut out of an external zone
    const int32_t n = g.count();
    // The polygons first: when they all have one width, the zone round
    // them is the zone round their union, so only the union's outlines are
    // offset (on a coverage, a few rings instead of every cell's).
    std::vector<TpolyXyValues> areas;
    std::vector<double> widths;
    double narrowest = INFINITY; // the least width buffered, world units
    if (polygons) {
      for (int32_t i = 0; i < n; i++) {
        Tgob* ob = g.getItem(i);
        if (!ob || ob->obType() != o_polyGon || ob->xy.empty() || !finitePartsBP(ob->xy)) continue;
        TpolyXyValues rings;
        for (const Txyvalues& r : ob->xy) {
          Txyvalues c = cleanRingBP(r);
          if (!c.empty()) rings.push_back(std::move(c));
        }
        if (rings.empty()) continue;
        areas.push_back(std::move(rings));
        widths.push_back(widthBP(*ob, field, bufferwidth));
      }
      const bool oneWidth =
          areas.size() > 1 && std::all_of(widths.begin(), widths.end(), [&](double w) {
            return w == widths[0] && w > 0 && std::isfinite(w);
          });
      if (oneWidth) {
        busyBP(20);
        TpolyXyValues all;
        zone::TnearIndex any;
        for (const TpolyXyValues& a : areas) {
          all.insert(all.end(), a.begin(), a.end());
          any.add(a, 0);
        }
        any.build();
        std::vector<TpolyPolyXYvalues> u;
        zone::dissolveFaces(
            all, [&](double x, double y) { return any.inside(x, y) ? 0 : -1; }, 1, u,
            topo::geographic(g));
        const double w = widths[0];
        areas = std::move(u[0]);
        widths.assign(areas.size(), w);
      }
      for (size_t i = 0; i < areas.size(); i++) {
        const TpolyXyValues& rings = areas[i];
        cutOut.add(rings, 0);
        const double w = widths[i];
        if (!(w > 0) || !std::isfinite(w)) continue;
        busyBP(40.0 * double(i) / double(std::max<size_t>(1, areas.size())));
        for (const Txyvalues& r : rings) lineNet->xy.push_back(r);
        offsetRingsBP(rings, w, false, lineNet->xy);
        sources.add(rings, w);
        narrowest = std::min(narrowest, w);
      }
    }
    for (int32_t i = 0; i < n && !polygons; i++) {
      Tgob* ob = g.getItem(i);
      if (!ob || ob->xy.empty() || !finitePartsBP(ob->xy)) continue;
      const int32_t t = ob->obType();
      if (t != o_point && t != o_line) continue;
      const double w = widthBP(*ob, field, bufferwidth);
      if (!(w > 0) || !std::isfinite(w)) continue;
      busyBP(40.0 * i / std::max(1, n));
      TpolyXyValues parts;
      for (const Txyvalues& r : ob->xy) {
        Txyvalues c = dedupBP(r);
        if (c.empty()) continue;
        if (t == o_point) c.resize(1);
        if (c.size() == 1) {
          buf.results.clear();
          buf.ExecuteRoundEnded(c, w, false);
          for (Txyvalues& piece : buf.results)
            if (piece.size() >= 2) lineNet->xy.push_back(std::move(piece));
        } else {
          // The line out and back as one ring without area: its raw offset
          // runs along both sides with a half circle round each end.
          Txyvalues ring = c;
          ring.insert(ring.end(), c.rbegin() + 1, c.rend());
          lineNet->xy.push_back(rawOffsetBP(ring, w, true));
        }
        parts.push_back(std::move(c));
        if (t == o_point) break;
      }
      if (!parts.empty()) {
        sources.add(parts, w);
        narrowest = std::min(narrowest, w);
      }
    }
    if (lineNet->xy.empty()) return;
    sources.build();
    cutOut.build();
    busyBP(60);
    std::vector<TpolyPolyXYvalues> out;
    zone::dissolveFaces(
        lineNet->xy,
        [&](double x, double y) -> int32_t {
          if (polygons && cutOut.inside(x, y)) return -1;
          return sources.within(x, y) ? 0 : -1;
        },
        1, out, topo::geographic(g), zoneSnapBP(narrowest, topo::geographic(g)));
    busyBP(90);
    results.clearObjects();
    any = addPolysBP(results, out[0], nullptr) > 0;
    results.updateBounds();
  });
  busyBP(-1);
  return ok && any;
}

} // namespace korvane
