// TpolyTidy: snapVertices, snapToLines, snapLinesToVertices, eliminateSpikes.
// They move and add vertices of polygons only, onto and into other polygons;
// lines, points and texts stay as they are. A ring that repeats its first
// point last keeps doing so: its last point is never examined and follows
// the first.
#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "topology/r_polyTidy.h"
#include "topology/r_topology_internal.h"
#include "topology/r_zoneFaces.h"

namespace korvane {

namespace {

constexpr double kSpikeAngleSN = 0.12217304763960307; // 7 degrees

bool finiteSN(const TpolyXyValues& parts) {
  for (const Txyvalues& r : parts)
    for (const xyrec& p : r)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

bool isAreaSN(const Tgob* ob) {
  return ob && (ob->obType() == o_polyGon || ob->obType() == o_multipolygon) && !ob->xy.empty() &&
         finiteSN(ob->xy);
}

bool closedSN(const Txyvalues& p) {
  return p.size() >= 3 && p.front().x == p.back().x && p.front().y == p.back().y;
}

// The vertices of a part that are examined (a closed ring's last is not).
size_t examinedSN(const Txyvalues& p) {
  return closedSN(p) ? p.size() - 1 : p.size();
}

// Moves vertex v of a part, and the closing point with the first.
void moveSN(Txyvalues& p, size_t v, const xyrec& to) {
  const bool closed = closedSN(p);
  p[v] = to;
  if (v == 0 && closed) p.back() = to;
}

// The polygons of g, each with the box its neighbours are looked for in.
struct TsnapSetSN {
  std::vector<int32_t> polys; // object indexes
  explicit TsnapSetSN(TgobArray& g) {
    for (int32_t i = 0; i < g.count(); i++)
      if (isAreaSN(g.getItem(i))) polys.push_back(i);
  }
  // The other polygons whose bounds meet ob's grown by d, in index order.
  void candidates(TgobArray& g, int32_t n, double d, std::vector<Tgob*>& out) const {
    out.clear();
    Tgob* ob = g.getItem(n);
    ob->updateBounds(false);
    const double x1 = ob->x1 - d, y1 = ob->y1 - d, x2 = ob->x2 + d, y2 = ob->y2 + d;
    for (int32_t i : polys) {
      if (i == n) continue;
      Tgob* m = g.getItem(i);
      if (m->x1 <= x2 && x1 <= m->x2 && m->y1 <= y2 && y1 <= m->y2) out.push_back(m);
    }
  }
};

// The nearest point of segment a-b to p: its position u (0..1) and distance.
double nearestSN(const xyrec& p, const xyrec& a, const xyrec& b, double& u, xyrec& at) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  u = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  u = std::clamp(u, 0.0, 1.0);
  at = u <= 0 ? a : u >= 1 ? b : xyrec{a.x + dx * u, a.y + dy * u};
  return std::hypot(p.x - at.x, p.y - at.y);
}

// The nearest point of a part's edges to p within radius (inclusive): a
// vertex within the radius is preferred to any edge point, a point of an
// edge that comes out at one of its ends counts as that vertex. seg is the
// segment, u the position on it (0: on its start vertex).
bool onPartSN(const xyrec& p, const Txyvalues& part, double radius, double& dist, size_t& seg,
              double& u, xyrec& at) {
  bool found = false;
  const size_t nv = examinedSN(part);
  for (size_t k = 0; k < nv; k++) {
    const double d = std::hypot(p.x - part[k].x, p.y - part[k].y);
    if (d <= radius && (!found || d < dist)) {
      found = true;
      dist = d;
      seg = k;
      u = 0;
      at = part[k];
    }
  }
  if (found) return true;
  for (size_t k = 0; k + 1 < part.size(); k++) {
    double uk = 0;
    xyrec ak;
    const double d = nearestSN(p, part[k], part[k + 1], uk, ak);
    if (d > radius || (found && d >= dist)) continue;
    found = true;
    dist = d;
    if (uk >= 1) {
      seg = k + 1 < nv ? k + 1 : 0;
      u = 0;
    } else {
      seg = k;
      u = uk;
    }
    at = ak;
  }
  return found;
}

} // namespace

void TpolyTidy::snapVertices(TgobArray& g, double max) {
  topo::guarded(*this, "snapVertices", [&] {
    if (g.count() < 2 || !(max > 0) || !std::isfinite(max)) return;
    const TsnapSetSN set(g);
    std::vector<Tgob*> cands;
    for (size_t s = 0; s < set.polys.size(); s++) {
      const int32_t n = set.polys[s];
      setpercent(int32_t(100.0 * n / g.count()));
      set.candidates(g, n, max, cands);
      if (cands.empty()) continue;
      Tgob* ob = g.getItem(n);
      bool moved = false;
      for (Txyvalues& part : ob->xy) {
        const size_t nv = examinedSN(part);
        for (size_t v = 0; v < nv; v++) {
          double radius = max;
          const xyrec* target = nullptr;
          bool coincident = false;
          for (Tgob* m : cands) {
            for (const Txyvalues& mp : m->xy) {
              const size_t mv = examinedSN(mp);
              for (size_t k = 0; k < mv && radius > 0; k++) {
                const double d = std::hypot(part[v].x - mp[k].x, part[v].y - mp[k].y);
                if (!(d < radius)) continue;
                radius = d;
                if (d > 0) {
                  target = &mp[k];
                } else {
                  coincident = true;
                }
              }
              if (coincident) break;
            }
            if (coincident) break;
          }
          if (coincident || !target) continue;
          moveSN(part, v, *target);
          moved = true;
        }
      }
      if (moved) ob->updateBounds(false);
    }
    setpercent(100);
  });
}

void TpolyTidy::snapToLines(TgobArray& g, double max) {
  topo::guarded(*this, "snapToLines", [&] {
    if (g.count() < 2 || !(max > 0) || !std::isfinite(max)) return;
    const TsnapSetSN set(g);
    std::vector<Tgob*> cands;
    for (size_t s = 0; s < set.polys.size(); s++) {
      const int32_t n = set.polys[s];
      setpercent(int32_t(100.0 * n / g.count()));
      set.candidates(g, n, max, cands);
      if (cands.empty()) continue;
      Tgob* ob = g.getItem(n);
      bool moved = false;
      for (Txyvalues& part : ob->xy) {
        const size_t nv = examinedSN(part);
        for (size_t v = 0; v < nv; v++) {
          double radius = max;
          Txyvalues* hitPart = nullptr;
          size_t hitSeg = 0;
          double hitU = 0;
          xyrec hitAt;
          for (Tgob* m : cands) {
            for (Txyvalues& mp : m->xy) {
              if (!(radius > 0)) break;
              double d = 0, u = 0;
              size_t seg = 0;
              xyrec at;
              if (!onPartSN(part[v], mp, radius, d, seg, u, at)) continue;
              radius = d;
              hitPart = &mp;
              hitSeg = seg;
              hitU = u;
              hitAt = at;
            }
            if (!(radius > 0)) break;
          }
          if (!hitPart) continue;
          if (hitAt.x != part[v].x || hitAt.y != part[v].y) {
            moveSN(part, v, hitAt);
            moved = true;
          }
          // Inside a segment: the neighbour gains the point as a vertex.
          if (hitU > 0) hitPart->insert(hitPart->begin() + ptrdiff_t(hitSeg) + 1, hitAt);
        }
      }
      if (moved) ob->updateBounds(false);
    }
    setpercent(100);
  });
}

void TpolyTidy::snapLinesToVertices(TgobArray& g, double max) {
  topo::guarded(*this, "snapLinesToVertices", [&] {
    if (g.count() < 2 || !(max > 0) || !std::isfinite(max)) return;
    const TsnapSetSN set(g);
    // Vertices only go into edges and so never change what lies inside a
    // polygon: the index of the polygons holds for the whole run.
    zone::TnearIndex inside;
    for (int32_t i : set.polys) inside.add(g.getItem(i)->xy, 0);
    inside.build();
    std::vector<Tgob*> cands, changed;
    for (size_t s = 0; s < set.polys.size(); s++) {
      const int32_t n = set.polys[s];
      setpercent(int32_t(100.0 * n / g.count()));
      set.candidates(g, n, max, cands);
      if (cands.empty()) continue;
      Tgob* ob = g.getItem(n);
      for (Txyvalues& part : ob->xy) {
        const size_t nv = examinedSN(part);
        for (size_t v = 0; v < nv; v++) {
          const xyrec p = part[v];
          double radius = max;
          int32_t hits = 0;
          Tgob* target = nullptr;
          Txyvalues* targetPart = nullptr;
          size_t targetSeg = 0;
          for (Tgob* m : cands) {
            if (hits >= 2) break;
            for (Txyvalues& mp : m->xy) {
              // The nearest point strictly inside one of the part's edges.
              double best = radius;
              bool found = false;
              size_t seg = 0;
              xyrec at;
              for (size_t k = 0; k + 1 < mp.size(); k++) {
                double u = 0;
                xyrec ak;
                const double d = nearestSN(p, mp[k], mp[k + 1], u, ak);
                if (!(u > 0 && u < 1) || d > best || (found && d >= best)) continue;
                found = true;
                best = d;
                seg = k;
                at = ak;
              }
              if (!found) continue;
              // Only across an empty gap.
              if (inside.inside((p.x + at.x) / 2, (p.y + at.y) / 2)) continue;
              radius = best;
              target = m;
              targetPart = &mp;
              targetSeg = seg;
              hits++;
            }
          }
          if (hits != 1) continue;
          targetPart->insert(targetPart->begin() + ptrdiff_t(targetSeg) + 1, p);
          if (std::find(changed.begin(), changed.end(), target) == changed.end())
            changed.push_back(target);
        }
      }
    }
    for (Tgob* m : changed) m->updateBounds(false);
    setpercent(100);
  });
}

void TpolyTidy::eliminateSpikes(TgobArray& g) {
  topo::guarded(*this, "eliminateSpikes", [&] {
    TlineMan& lm = getLineman();
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (!isAreaSN(ob)) continue;
      for (Txyvalues& part : ob->xy)
        if (part.size() > 2) lm.eliminateSpikes(part, kSpikeAngleSN);
      ob->updateBounds(false);
    }
  });
}

} // namespace korvane
