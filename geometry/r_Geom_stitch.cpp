// TlineMan::StitchLines: joining pieces end to end; MakeManifold: cutting a
// ring or polygon along pieces, on an overlay of the boundary and the pieces.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

enum class StitchRule { plain, box, xEdge, yEdge };

struct Stitcher {
  TlineMan& lm;
  StitchRule rule;
  double snap;
  double minx = 0, miny = 0, maxx = 0, maxy = 0; // box, or the edge in minx (x) / miny (y)

  // The end p of the line being grown may join.
  bool mayJoin(const xyrec& p) const {
    switch (rule) {
    case StitchRule::box:
      return !(std::abs(p.x - minx) < snap || std::abs(p.x - maxx) < snap ||
               std::abs(p.y - miny) < snap || std::abs(p.y - maxy) < snap);
    case StitchRule::xEdge:
      return std::abs(p.x - minx) <= snap;
    case StitchRule::yEdge:
      return std::abs(p.y - miny) <= snap;
    default:
      return true;
    }
  }
  bool meet(const xyrec& p, const xyrec& q) const {
    return mayJoin(p) && std::abs(p.x - q.x) < snap && std::abs(p.y - q.y) < snap;
  }
  void close(Txyvalues& line) const {
    if (geom::dist(line.front(), line.back()) <= getTrig().equality)
      line.back() = line.front();
    else
      line.push_back(line.front());
  }

  // Grows line n by the lines meeting its ends, one at a time.
  void grow(TpolyXyValues& lines, size_t n) const {
    Txyvalues& line = lines[n];
    if ((rule == StitchRule::xEdge || rule == StitchRule::yEdge) && !mayJoin(line.front()) &&
        !mayJoin(line.back()))
      return;
    for (;;) {
      if (meet(line.front(), line.back())) {
        close(line);
        return;
      }
      std::vector<size_t> atFirst, atLast;
      for (size_t j = 0; j < lines.size(); j++) {
        if (j == n || lines[j].size() < 2) continue;
        const Txyvalues& o = lines[j];
        if (meet(line.front(), o.front()) || meet(line.front(), o.back())) atFirst.push_back(j);
        if (meet(line.back(), o.front()) || meet(line.back(), o.back())) atLast.push_back(j);
        if (atFirst.size() >= 2 && atLast.size() >= 2) break;
      }
      size_t i = 0;
      if (atFirst.size() == 1) {
        i = atFirst[0];
        if (meet(line.front(), lines[i].back()))
          lm.prePend(line, lines[i], false);
        else
          lm.prePend(line, lines[i], true);
      } else if (atLast.size() == 1) {
        i = atLast[0];
        getUtil().append(line, lines[i], meet(line.back(), lines[i].back()));
      } else {
        return;
      }
      lines[i].clear();
    }
  }

  void run(TpolyXyValues& lines) const {
    if (lines.size() < 2) return;
    try {
      for (size_t n = 0; n + 1 < lines.size(); n++)
        if (!lines[n].empty()) grow(lines, n);
    } catch (const std::exception&) {
      geom::report("Stitch lines error");
    }
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [](const Txyvalues& l) { return l.empty(); }),
        lines.end());
  }
};

} // namespace

void TlineMan::StitchLines(TpolyXyValues& lines) {
  StitchLines(lines, getTrig().equality);
}

void TlineMan::StitchLines(TpolyXyValues& lines, double snap) {
  Stitcher{*this, StitchRule::plain, snap}.run(lines);
}

void TlineMan::StitchLines(TpolyXyValues& lines, double minx, double miny, double maxx, double maxy,
                           double snap) {
  Stitcher{*this, StitchRule::box, snap, minx, miny, maxx, maxy}.run(lines);
}

void TlineMan::StitchLinesOnXedge(TpolyXyValues& lines, double x, double snap) {
  Stitcher{*this, StitchRule::xEdge, snap, x}.run(lines);
}

void TlineMan::StitchLinesOnYedge(TpolyXyValues& lines, double y, double snap) {
  Stitcher{*this, StitchRule::yEdge, snap, 0, y}.run(lines);
}

void TlineMan::MakeManifold(double x1, double y1, double x2, double y2, const TpolyXyValues& pieces,
                            TpolyPolyXYvalues& polygons) {
  const Txyvalues ring{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
  MakeManifold(ring, pieces, polygons);
}

void TlineMan::MakeManifold(double centrex, double centreY, double xRadius, double yRadius,
                            int32_t ellipseSteps, const TpolyXyValues& pieces,
                            TpolyPolyXYvalues& polygons) {
  polygons.clear();
  if (ellipseSteps <= 0) return;
  constexpr double degToRad = 0.017453292519943295;
  Txyvalues ring;
  for (int32_t k = 0; k <= ellipseSteps; k++) {
    const double a = k * (360.0 / ellipseSteps) * degToRad;
    ring.push_back({centrex + xRadius * std::sin(a), centreY + yRadius * std::cos(a)});
  }
  ring.back() = ring.front();
  MakeManifold(ring, pieces, polygons);
}

} // namespace korvane

// Overlay of boundary rings and pieces, and MakeManifold on top of it.

namespace korvane {

namespace geom {

double signedArea(const Txyvalues& xy) {
  double s = 0;
  for (size_t i = 1; i < xy.size(); i++) s += xy[i - 1].x * xy[i].y - xy[i].x * xy[i - 1].y;
  if (xy.size() > 2 && (xy.front().x != xy.back().x || xy.front().y != xy.back().y))
    s += xy.back().x * xy.front().y - xy.front().x * xy.back().y;
  return -s / 2;
}

namespace {

struct PointKey {
  uint64_t a, b;
  bool operator==(const PointKey& o) const { return a == o.a && b == o.b; }
};
struct PointHash {
  size_t operator()(const PointKey& k) const {
    return k.a * 0x9E3779B97F4A7C15ull ^ (k.b + 0x7F4A7C15ull + (k.a << 6));
  }
};

PointKey keyOf(const xyrec& p) {
  // +0.0 and -0.0 are the same place.
  const double x = p.x == 0 ? 0.0 : p.x, y = p.y == 0 ? 0.0 : p.y;
  PointKey k{};
  std::memcpy(&k.a, &x, sizeof x);
  std::memcpy(&k.b, &y, sizeof y);
  return k;
}

struct Insertion {
  int32_t seg;
  double u;
  xyrec p;
};

// Puts each open piece's end points into the boundary ring nearest them.
TpolyXyValues splitBoundary(const TpolyXyValues& boundary, const TpolyXyValues& pieces) {
  std::vector<std::vector<Insertion>> ins(boundary.size());
  auto place = [&](const xyrec& p) {
    double best = lineman_far, u = 0, xc = 0, yc = 0;
    size_t bestRing = 0;
    int32_t bestSeg = -1;
    double bestU = 0;
    for (size_t r = 0; r < boundary.size(); r++) {
      const Txyvalues& ring = boundary[r];
      for (size_t i = 1; i < ring.size(); i++) {
        const xyrec& a = ring[i - 1];
        const xyrec& b = ring[i];
        if (p.x < std::min(a.x, b.x) - best || p.x > std::max(a.x, b.x) + best ||
            p.y < std::min(a.y, b.y) - best || p.y > std::max(a.y, b.y) + best)
          continue;
        const double d = toSegment(p.x, p.y, a.x, a.y, b.x, b.y, u, xc, yc);
        if (d < best) {
          best = d;
          bestRing = r;
          bestSeg = static_cast<int32_t>(i - 1);
          bestU = u;
        }
      }
    }
    if (bestSeg >= 0) ins[bestRing].push_back({bestSeg, bestU, p});
  };
  for (const Txyvalues& piece : pieces) {
    if (piece.size() < 2) continue;
    if (piece.front().x == piece.back().x && piece.front().y == piece.back().y) continue;
    place(piece.front());
    place(piece.back());
  }
  TpolyXyValues out(boundary.size());
  for (size_t r = 0; r < boundary.size(); r++) {
    std::vector<Insertion>& list = ins[r];
    std::sort(list.begin(), list.end(), [](const Insertion& a, const Insertion& b) {
      return a.seg != b.seg ? a.seg < b.seg : a.u < b.u;
    });
    const Txyvalues& ring = boundary[r];
    Txyvalues& o = out[r];
    o.reserve(ring.size() + list.size());
    size_t k = 0;
    for (size_t i = 0; i < ring.size(); i++) {
      o.push_back(ring[i]);
      for (; k < list.size() && list[k].seg == static_cast<int32_t>(i); k++) o.push_back(list[k].p);
    }
  }
  return out;
}

struct Graph {
  std::vector<xyrec> nodes;
  std::vector<int32_t> from; // origin node of each half-edge; 2e forward, 2e+1 back
  std::vector<uint8_t> kind; // per edge: 0 boundary, 1 piece
  std::unordered_map<PointKey, int32_t, PointHash> index;
  std::unordered_set<uint64_t> seen;

  int32_t node(const xyrec& p) {
    auto [it, added] = index.emplace(keyOf(p), static_cast<int32_t>(nodes.size()));
    if (added) nodes.push_back(p);
    return it->second;
  }
  void addLine(const Txyvalues& xy, uint8_t k) {
    if (xy.empty()) return;
    int32_t prev = node(xy[0]);
    for (size_t i = 1; i < xy.size(); i++) {
      const int32_t cur = node(xy[i]);
      if (cur == prev) continue;
      const uint64_t lo = static_cast<uint32_t>(std::min(prev, cur));
      const uint64_t hi = static_cast<uint32_t>(std::max(prev, cur));
      if (seen.insert(lo << 32 | hi).second) {
        from.push_back(prev);
        from.push_back(cur);
        kind.push_back(k);
      }
      prev = cur;
    }
  }
};

struct Box {
  double x1, y1, x2, y2;
};

void bbox(const Txyvalues& xy, Box& b) {
  b = {xy[0].x, xy[0].y, xy[0].x, xy[0].y};
  for (const xyrec& p : xy) {
    b.x1 = std::min(b.x1, p.x);
    b.y1 = std::min(b.y1, p.y);
    b.x2 = std::max(b.x2, p.x);
    b.y2 = std::max(b.y2, p.y);
  }
}

} // namespace

void overlay(const TpolyXyValues& boundary, const TpolyXyValues& pieces,
             std::vector<OverlayFace>& faces) {
  faces.clear();
  Graph g;
  for (const Txyvalues& ring : splitBoundary(boundary, pieces)) g.addLine(ring, 0);
  for (const Txyvalues& piece : pieces) g.addLine(piece, 1);
  const size_t nh = g.from.size();
  // Outgoing half-edges of each node, anticlockwise by angle.
  std::vector<std::vector<int32_t>> out(g.nodes.size());
  for (size_t h = 0; h < nh; h++) out[g.from[h]].push_back(static_cast<int32_t>(h));
  std::vector<double> angle(nh);
  for (size_t h = 0; h < nh; h++) {
    const xyrec& a = g.nodes[g.from[h]];
    const xyrec& b = g.nodes[g.from[h ^ 1]];
    angle[h] = std::atan2(b.y - a.y, b.x - a.x);
  }
  std::vector<int32_t> pos(nh);
  for (std::vector<int32_t>& list : out) {
    std::sort(list.begin(), list.end(), [&](int32_t a, int32_t b) { return angle[a] < angle[b]; });
    for (size_t i = 0; i < list.size(); i++) pos[list[i]] = static_cast<int32_t>(i);
  }
  // Walk every cycle with its face on the left.
  std::vector<bool> done(nh, false);
  std::vector<OverlayFace> bounded;
  std::vector<Txyvalues> holes;
  for (size_t start = 0; start < nh; start++) {
    if (done[start]) continue;
    OverlayFace f;
    Txyvalues ring;
    size_t h = start;
    while (!done[h]) {
      done[h] = true;
      ring.push_back(g.nodes[g.from[h]]);
      const bool rev = (h & 1) != 0;
      if (g.kind[h / 2] == 0)
        (rev ? f.boundRev : f.boundFwd)++;
      else
        (rev ? f.pieceRev : f.pieceFwd)++;
      const size_t twin = h ^ 1;
      const std::vector<int32_t>& around = out[g.from[twin]];
      const size_t k = (pos[twin] + around.size() - 1) % around.size();
      h = static_cast<size_t>(around[k]);
    }
    if (ring.size() < 3) continue;
    ring.push_back(ring.front());
    const double a = signedArea(ring);
    if (a < 0) {
      // Anticlockwise: a face; stored clockwise.
      std::reverse(ring.begin(), ring.end());
      f.rings.push_back(std::move(ring));
      bounded.push_back(std::move(f));
    } else if (a > 0) {
      // Clockwise: the outline of a component, a hole of the face around it.
      std::reverse(ring.begin(), ring.end());
      holes.push_back(std::move(ring));
    }
  }
  std::vector<Box> boxes(bounded.size());
  std::vector<double> areas(bounded.size());
  for (size_t i = 0; i < bounded.size(); i++) {
    bbox(bounded[i].rings[0], boxes[i]);
    areas[i] = signedArea(bounded[i].rings[0]);
  }
  TlineMan& lm = getLineman();
  for (Txyvalues& hole : holes) {
    Box hb{};
    bbox(hole, hb);
    int32_t best = -1;
    for (size_t i = 0; i < bounded.size(); i++) {
      const Box& b = boxes[i];
      if (hb.x1 < b.x1 || hb.y1 < b.y1 || hb.x2 > b.x2 || hb.y2 > b.y2) continue;
      if (best >= 0 && areas[i] >= areas[best]) continue;
      if (lm.inLoop(hole[0].x, hole[0].y, bounded[i].rings[0])) best = static_cast<int32_t>(i);
    }
    if (best >= 0) bounded[best].rings.push_back(std::move(hole));
  }
  faces = std::move(bounded);
}

} // namespace geom

void TlineMan::MakeManifold(const Txyvalues& ring, const TpolyXyValues& pieces,
                            TpolyPolyXYvalues& polygons) {
  MakeManifold(TpolyXyValues{ring}, pieces, polygons);
}

void TlineMan::MakeManifold(const TpolyXyValues& polygon, const TpolyXyValues& pieces,
                            TpolyPolyXYvalues& polygons) {
  polygons.clear();
  if (pieces.empty() || polygon.empty()) return;
  try {
    TpolyXyValues boundary = polygon;
    for (size_t r = 0; r < boundary.size(); r++) {
      Txyvalues& ring = boundary[r];
      if (ring.size() >= 2 && !equal(ring.front(), ring.back())) ring.push_back(ring.front());
      const double a = geom::signedArea(ring);
      if ((r == 0) != (a > 0)) std::reverse(ring.begin(), ring.end());
    }
    std::vector<geom::OverlayFace> faces;
    geom::overlay(boundary, pieces, faces);
    for (geom::OverlayFace& f : faces)
      if (f.boundRev > 0 || f.boundFwd == 0) polygons.push_back(std::move(f.rings));
  } catch (const std::exception&) {
    // What was built stays.
  }
}

} // namespace korvane
