// TlineMan::StitchLines: joining pieces end to end; MakeManifold: dividing a
// ring (cut piece by piece) or a polygon with holes (the faces of an overlay)
// by chains; the overlay of boundary rings and pieces; the intersection and
// union of two polygons (intersectPolygons, unitePolygons) that the clipper
// and the line buffers use.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "geometry/r_Geom_internal.h"
#include "geometry/r_Geom_stitch.h"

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

  // The lines' ends by cells of twice the snap: an end meeting a point lies in
  // the point's cell or one next to it. Entries go stale as lines grow or are
  // joined; every candidate is checked against the line's ends as they are.
  struct EndIndex {
    double cell = 0;
    // Open addressing: slot i holds a cell key and its first entry (-1: free).
    std::vector<uint64_t> slotKey;
    std::vector<int32_t> slotHead;
    size_t used = 0;
    struct Entry {
      uint64_t key;
      int32_t line, next;
    };
    std::vector<Entry> entry;
    std::vector<uint32_t> mark;
    uint32_t query = 0;

    // Empties the index for `lines` lines, keeping its room for the next use.
    void reset(double cellSize, size_t lines) {
      cell = cellSize;
      size_t n = 64;
      while (n < 8 * lines) n *= 2;
      slotKey.resize(n);
      slotHead.assign(n, -1);
      used = 0;
      entry.clear();
      if (mark.size() < lines) mark.resize(lines, 0);
    }
    int64_t at(double v) const { return int64_t(std::floor(v / cell)); }
    static uint64_t key(int64_t cx, int64_t cy) {
      return uint64_t(cx) * 0x9E3779B97F4A7C15ull ^ (uint64_t(cy) + 0x632BE59BD9B4E019ull);
    }
    size_t slotOf(uint64_t k) const {
      const size_t mask = slotHead.size() - 1;
      size_t i = size_t((k ^ (k >> 29)) * 0xBF58476D1CE4E5B9ull >> 7) & mask;
      while (slotHead[i] >= 0 && slotKey[i] != k) i = (i + 1) & mask;
      return i;
    }
    void link(size_t e) {
      const size_t i = slotOf(entry[e].key);
      if (slotHead[i] < 0) slotKey[i] = entry[e].key, ++used;
      entry[e].next = slotHead[i];
      slotHead[i] = int32_t(e);
    }
    void add(const xyrec& p, int32_t line) {
      if (2 * (used + 1) > slotHead.size()) {
        // Twice the room, every entry linked again.
        slotKey.resize(slotHead.size() * 2);
        slotHead.assign(slotKey.size(), -1);
        used = 0;
        for (size_t e = 0; e < entry.size(); e++) link(e);
      }
      entry.push_back({key(at(p.x), at(p.y)), line, -1});
      link(entry.size() - 1);
    }
    // Starts a search: each line is visited once until the next.
    void begin() {
      if (++query == 0) {
        std::fill(mark.begin(), mark.end(), 0);
        query = 1;
      }
    }
    // Visits the lines with an entry near p not yet visited in this search.
    template <class F> void near(const xyrec& p, F&& visit) {
      const int64_t cx = at(p.x), cy = at(p.y);
      for (int64_t i = cx - 1; i <= cx + 1; ++i)
        for (int64_t j = cy - 1; j <= cy + 1; ++j) {
          const size_t slot = slotOf(key(i, j));
          for (int32_t e = slotHead[slot]; e >= 0; e = entry[size_t(e)].next) {
            const int32_t l = entry[size_t(e)].line;
            if (mark[size_t(l)] == query) continue;
            mark[size_t(l)] = query;
            visit(size_t(l));
          }
        }
    }
  };

  // Grows line n by the lines meeting its ends, one at a time.
  void grow(TpolyXyValues& lines, size_t n, EndIndex* index) const {
    Txyvalues& line = lines[n];
    if ((rule == StitchRule::xEdge || rule == StitchRule::yEdge) && !mayJoin(line.front()) &&
        !mayJoin(line.back()))
      return;
    std::vector<size_t> atFirst, atLast;
    for (;;) {
      if (meet(line.front(), line.back())) {
        close(line);
        return;
      }
      atFirst.clear();
      atLast.clear();
      auto consider = [&](size_t j) {
        if (j == n || lines[j].size() < 2) return;
        const Txyvalues& o = lines[j];
        if (meet(line.front(), o.front()) || meet(line.front(), o.back())) atFirst.push_back(j);
        if (meet(line.back(), o.front()) || meet(line.back(), o.back())) atLast.push_back(j);
      };
      if (index) {
        // Only lines with an end near one of this line's ends can meet it.
        index->begin();
        index->near(line.front(), consider);
        index->near(line.back(), consider);
      } else {
        for (size_t j = 0; j < lines.size(); j++) {
          consider(j);
          if (atFirst.size() >= 2 && atLast.size() >= 2) break;
        }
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
      if (index) index->add(line.front(), int32_t(n)), index->add(line.back(), int32_t(n));
    }
  }

  void run(TpolyXyValues& lines) const {
    if (lines.size() < 2) return;
    try {
      // An index of the ends when its cells can be numbered; each end of a
      // line after joins is an end some line had at the start.
      // The index's room is kept for the next join on this thread.
      static thread_local EndIndex room;
      EndIndex* index = nullptr;
      double far = 0;
      for (const Txyvalues& l : lines)
        if (!l.empty())
          far = std::max({far, std::fabs(l.front().x), std::fabs(l.front().y),
                          std::fabs(l.back().x), std::fabs(l.back().y)});
      if (snap > 0 && far / (2 * snap) < 1e15 && lines.size() < size_t(INT32_MAX / 4)) {
        index = &room;
        index->reset(2 * snap, lines.size());
        for (size_t j = 0; j < lines.size(); j++)
          if (!lines[j].empty())
            index->add(lines[j].front(), int32_t(j)), index->add(lines[j].back(), int32_t(j));
      }
      for (size_t n = 0; n + 1 < lines.size(); n++)
        if (!lines[n].empty()) grow(lines, n, index);
      // A large index is let go rather than kept.
      if (room.slotHead.size() > (size_t(1) << 16)) room = EndIndex();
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
  if (!geom::usable(lines) || !geom::usable(snap)) {
    geom::refuse(*this);
    return;
  }
  Stitcher{*this, StitchRule::plain, snap}.run(lines);
}

bool stitchPointUsable(double x, double y) {
  return geom::usable(x, y);
}

void stitchCheckedLines(TlineMan& lm, TpolyXyValues& lines, double snap) {
  if (!geom::usable(snap)) {
    geom::refuse(lm);
    return;
  }
  Stitcher{lm, StitchRule::plain, snap}.run(lines);
}

void TlineMan::StitchLines(TpolyXyValues& lines, double minx, double miny, double maxx, double maxy,
                           double snap) {
  if (!geom::usable(lines) || !geom::usable(minx, miny, maxx, maxy, snap)) {
    geom::refuse(*this);
    return;
  }
  Stitcher{*this, StitchRule::box, snap, minx, miny, maxx, maxy}.run(lines);
}

void TlineMan::StitchLinesOnXedge(TpolyXyValues& lines, double x, double snap) {
  if (!geom::usable(lines) || !geom::usable(x, snap)) {
    geom::refuse(*this);
    return;
  }
  Stitcher{*this, StitchRule::xEdge, snap, x}.run(lines);
}

void TlineMan::StitchLinesOnYedge(TpolyXyValues& lines, double y, double snap) {
  if (!geom::usable(lines) || !geom::usable(y, snap)) {
    geom::refuse(*this);
    return;
  }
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
  if (!geom::usable(centrex, centreY, xRadius, yRadius)) {
    polygons.clear();
    geom::refuse(*this);
    return;
  }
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

// Overlay of boundary rings and pieces.

namespace korvane {

namespace geom {

double signedArea(const Txyvalues& xy) {
  // Products of coordinates taken from the first point: a small ring far from
  // the origin keeps its area.
  if (xy.size() < 3) return 0;
  const double ox = xy[0].x, oy = xy[0].y;
  double s = 0;
  for (size_t i = 2; i < xy.size(); i++) {
    const double ax = xy[i - 1].x - ox, ay = xy[i - 1].y - oy;
    const double bx = xy[i].x - ox, by = xy[i].y - oy;
    s += ax * by - bx * ay;
  }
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

// The nodes of a planar graph, one for each distinct point.
struct NodeIndex {
  std::vector<xyrec> nodes;
  std::unordered_map<PointKey, int32_t, PointHash> index;

  int32_t node(const xyrec& p) {
    auto [it, added] = index.emplace(keyOf(p), static_cast<int32_t>(nodes.size()));
    if (added) nodes.push_back(p);
    return it->second;
  }
};

// One key for the undirected edge between two nodes, whichever way it runs.
uint64_t edgeKey(int32_t a, int32_t b) {
  const uint64_t lo = static_cast<uint32_t>(std::min(a, b));
  const uint64_t hi = static_cast<uint32_t>(std::max(a, b));
  return lo << 32 | hi;
}

struct Graph : NodeIndex {
  std::vector<int32_t> from; // origin node of each half-edge; 2e forward, 2e+1 back
  std::vector<uint8_t> kind; // per edge: 0 boundary, 1 piece
  std::unordered_set<uint64_t> seen;

  void addLine(const Txyvalues& xy, uint8_t k) {
    if (xy.empty()) return;
    int32_t prev = node(xy[0]);
    for (size_t i = 1; i < xy.size(); i++) {
      const int32_t cur = node(xy[i]);
      if (cur == prev) continue;
      if (seen.insert(edgeKey(prev, cur)).second) {
        from.push_back(prev);
        from.push_back(cur);
        kind.push_back(k);
      }
      prev = cur;
    }
  }
};

struct BoxStitch {
  double x1, y1, x2, y2;
};

void bbox(const Txyvalues& xy, BoxStitch& b) {
  b = {xy[0].x, xy[0].y, xy[0].x, xy[0].y};
  for (const xyrec& p : xy) {
    b.x1 = std::min(b.x1, p.x);
    b.y1 = std::min(b.y1, p.y);
    b.x2 = std::max(b.x2, p.x);
    b.y2 = std::max(b.y2, p.y);
  }
}

} // namespace

namespace {

// The overlay; placeEnds puts the open pieces' ends into the boundary first
// (without it the boundary holds them already).
void overlayFaces(const TpolyXyValues& boundary, const TpolyXyValues& pieces, bool placeEnds,
                  std::vector<OverlayFace>& faces) {
  faces.clear();
  Graph g;
  for (const Txyvalues& ring : placeEnds ? splitBoundary(boundary, pieces) : boundary)
    g.addLine(ring, 0);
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
  std::vector<BoxStitch> boxes(bounded.size());
  std::vector<double> areas(bounded.size());
  for (size_t i = 0; i < bounded.size(); i++) {
    bbox(bounded[i].rings[0], boxes[i]);
    areas[i] = signedArea(bounded[i].rings[0]);
  }
  TlineMan& lm = getLineman();
  for (Txyvalues& hole : holes) {
    BoxStitch hb{};
    bbox(hole, hb);
    int32_t best = -1;
    for (size_t i = 0; i < bounded.size(); i++) {
      const BoxStitch& b = boxes[i];
      if (hb.x1 < b.x1 || hb.y1 < b.y1 || hb.x2 > b.x2 || hb.y2 > b.y2) continue;
      if (best >= 0 && areas[i] >= areas[best]) continue;
      if (lm.inLoop(hole[0].x, hole[0].y, bounded[i].rings[0])) best = static_cast<int32_t>(i);
    }
    if (best >= 0) bounded[best].rings.push_back(std::move(hole));
  }
  faces = std::move(bounded);
}

} // namespace

void overlay(const TpolyXyValues& boundary, const TpolyXyValues& pieces,
             std::vector<OverlayFace>& faces) {
  overlayFaces(boundary, pieces, true, faces);
}

} // namespace geom

// MakeManifold: the chains are first split wherever they meet the boundary or
// each other, and the pieces outside the region, hanging loose or on no cycle
// are dropped. A ring is then cut by the pieces one at a time (TCutLoop); a
// polygon with holes takes the faces of the overlay of its rings and pieces.

namespace geom {

namespace {

struct Meet {
  double t, u; // fractions along the two segments
  xyrec p;
};

double cross(double ax, double ay, double bx, double by) {
  return ax * by - ay * bx;
}

// Where segment a1-a2 meets segment b1-b2 within tol: one point, or the ends
// of a shared stretch.
void meetSegments(const xyrec& a1, const xyrec& a2, const xyrec& b1, const xyrec& b2, double tol,
                  std::vector<Meet>& out) {
  out.clear();
  const double rx = a2.x - a1.x, ry = a2.y - a1.y, sx = b2.x - b1.x, sy = b2.y - b1.y;
  const double la = std::hypot(rx, ry), lb = std::hypot(sx, sy);
  if (la == 0 || lb == 0) return;
  const double ea = tol / la, eb = tol / lb;
  const double qx = b1.x - a1.x, qy = b1.y - a1.y;
  const double den = cross(rx, ry, sx, sy);
  if (std::abs(den) > 1e-12 * la * lb) {
    // The crossing in extended precision, rounded once: far from the origin
    // the point then lies where the segments truly cross, to the last bit.
    using ld = long double;
    const ld lrx = ld(a2.x) - a1.x, lry = ld(a2.y) - a1.y;
    const ld lsx = ld(b2.x) - b1.x, lsy = ld(b2.y) - b1.y;
    const ld lqx = ld(b1.x) - a1.x, lqy = ld(b1.y) - a1.y;
    const ld lden = lrx * lsy - lry * lsx;
    const ld lt = (lqx * lsy - lqy * lsx) / lden;
    double t = double(lt);
    double u = double((lqx * lry - lqy * lrx) / lden);
    if (t < -ea || t > 1 + ea || u < -eb || u > 1 + eb) return;
    const ld ct = std::clamp(lt, ld(0), ld(1));
    t = std::clamp(t, 0.0, 1.0);
    u = std::clamp(u, 0.0, 1.0);
    out.push_back({t, u, {double(a1.x + ct * lrx), double(a1.y + ct * lry)}});
    return;
  }
  if (std::abs(cross(qx, qy, rx, ry)) / la > tol) return;
  const xyrec* bs[2] = {&b1, &b2};
  for (int k = 0; k < 2; k++) {
    const double t = ((bs[k]->x - a1.x) * rx + (bs[k]->y - a1.y) * ry) / (la * la);
    if (t >= -ea && t <= 1 + ea) out.push_back({std::clamp(t, 0.0, 1.0), double(k), *bs[k]});
  }
  const xyrec* as[2] = {&a1, &a2};
  for (int k = 0; k < 2; k++) {
    const double u = ((as[k]->x - b1.x) * sx + (as[k]->y - b1.y) * sy) / (lb * lb);
    if (u >= -eb && u <= 1 + eb) out.push_back({double(k), std::clamp(u, 0.0, 1.0), *as[k]});
  }
}

// Meeting points, points within tol of an earlier one merged into it.
class NodeSet {
public:
  explicit NodeSet(double tol) : ftol(tol), fcell(tol > 0 ? 4 * tol : 1e-12) {}
  int32_t find(const xyrec& p, bool boundary) {
    const int64_t cx = static_cast<int64_t>(std::floor(p.x / fcell));
    const int64_t cy = static_cast<int64_t>(std::floor(p.y / fcell));
    for (int64_t dx = -1; dx <= 1; dx++)
      for (int64_t dy = -1; dy <= 1; dy++) {
        auto it = fgrid.find(cellKey(cx + dx, cy + dy));
        if (it == fgrid.end()) continue;
        for (int32_t id : it->second)
          if (geom::dist(points[id], p) <= ftol) {
            if (boundary) onBoundary[id] = true;
            return id;
          }
      }
    const int32_t id = static_cast<int32_t>(points.size());
    points.push_back(p);
    onBoundary.push_back(boundary);
    fgrid[cellKey(cx, cy)].push_back(id);
    return id;
  }
  std::vector<xyrec> points;
  std::vector<bool> onBoundary;

private:
  static uint64_t cellKey(int64_t x, int64_t y) {
    return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y);
  }
  double ftol, fcell;
  std::unordered_map<uint64_t, std::vector<int32_t>> fgrid;
};

struct Cut {
  int32_t seg;
  double t;
  int32_t node;
};

struct SegRef {
  int32_t line, seg;
  double x1, y1, x2, y2;
};

// Puts the nodes of one line into it: a node at (or within tol of) a vertex
// replaces that vertex, others are inserted. pieces gets the line split at
// every node (split false: one line with the nodes inserted).
void applyCuts(const Txyvalues& line, std::vector<Cut>& cuts, const NodeSet& nodes, double tol,
               bool split, TpolyXyValues& pieces) {
  const size_t n = line.size();
  for (Cut& c : cuts) {
    const double l = geom::dist(line[c.seg], line[c.seg + 1]);
    if (c.t * l <= tol) {
      c.t = 0;
    } else if ((1 - c.t) * l <= tol) {
      c.seg++;
      c.t = 0;
    }
  }
  // On a closed line the first and last vertices are one place.
  if (n >= 2 && line.front() == line.back()) {
    const int32_t last = static_cast<int32_t>(n) - 1;
    const size_t count = cuts.size();
    for (size_t i = 0; i < count; i++) {
      if (cuts[i].t != 0) continue;
      if (cuts[i].seg == 0) cuts.push_back({last, 0, cuts[i].node});
      if (cuts[i].seg == last) cuts.push_back({0, 0, cuts[i].node});
    }
  }
  std::sort(cuts.begin(), cuts.end(),
            [](const Cut& a, const Cut& b) { return a.seg != b.seg ? a.seg < b.seg : a.t < b.t; });
  Txyvalues cur;
  auto put = [&](const xyrec& p, bool cut) {
    if (cur.empty() || !(cur.back() == p)) cur.push_back(p);
    if (cut && split) {
      if (cur.size() >= 2) pieces.push_back(cur);
      cur.assign(1, p);
    }
  };
  size_t k = 0;
  for (size_t i = 0; i < n; i++) {
    int32_t lastNode = -1;
    bool atVertex = false;
    for (; k < cuts.size() && cuts[k].seg == static_cast<int32_t>(i) && cuts[k].t == 0; k++) {
      if (!atVertex) put(nodes.points[cuts[k].node], true);
      atVertex = true;
      lastNode = cuts[k].node;
    }
    if (!atVertex) put(line[i], false);
    for (; k < cuts.size() && cuts[k].seg == static_cast<int32_t>(i); k++) {
      if (cuts[k].node == lastNode) continue;
      put(nodes.points[cuts[k].node], true);
      lastNode = cuts[k].node;
    }
  }
  if (cur.size() >= 2) pieces.push_back(cur);
}

// A point strictly inside the piece: the middle of its longest segment.
xyrec innerPoint(const Txyvalues& xy) {
  size_t best = 0;
  double bestLen = -1;
  for (size_t i = 0; i + 1 < xy.size(); i++) {
    const double l = geom::dist(xy[i], xy[i + 1]);
    if (l > bestLen) {
      bestLen = l;
      best = i;
    }
  }
  if (xy.size() < 2) return xy.empty() ? xyrec{} : xy[0];
  return {(xy[best].x + xy[best + 1].x) / 2, (xy[best].y + xy[best + 1].y) / 2};
}

bool sameEnds(const Txyvalues& xy) {
  return xy.size() >= 2 && xy.front() == xy.back();
}

// Chains split at every meeting with the boundary and with each other, only
// the pieces inside the region and linked at both ends kept; the boundary
// rings get every meeting point as a vertex.
struct Prepared {
  TpolyXyValues boundary; // with the meeting points inserted
  TpolyXyValues open;     // pieces with two distinct ends, in chain order
  TpolyXyValues closed;   // loops
  std::unordered_set<PointKey, PointHash> onBoundary;
};

void prepare(TlineMan& lm, const TpolyXyValues& rings, const TpolyXyValues& chains, bool polygon,
             Prepared& out) {
  const double tol = getTrig().equality;
  TpolyXyValues lines;
  const int32_t nb = static_cast<int32_t>(rings.size());
  for (const Txyvalues& r : rings) lines.push_back(r);
  for (const Txyvalues& c : chains) {
    Txyvalues clean;
    for (const xyrec& p : c)
      if (clean.empty() || !(clean.back() == p)) clean.push_back(p);
    if (clean.size() >= 2) lines.push_back(std::move(clean));
  }
  std::vector<SegRef> segs;
  for (size_t l = 0; l < lines.size(); l++)
    for (size_t i = 0; i + 1 < lines[l].size(); i++) {
      const xyrec& a = lines[l][i];
      const xyrec& b = lines[l][i + 1];
      segs.push_back({static_cast<int32_t>(l), static_cast<int32_t>(i), std::min(a.x, b.x),
                      std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
  std::sort(segs.begin(), segs.end(), [](const SegRef& a, const SegRef& b) { return a.x1 < b.x1; });

  struct Found {
    int32_t la, sa, lb, sb;
    Meet m;
    bool boundary;
  };
  std::vector<Found> found;
  std::vector<Meet> meets;
  auto adjacent = [&](const SegRef& a, const SegRef& b) {
    if (a.line != b.line) return false;
    const int32_t last = static_cast<int32_t>(lines[a.line].size()) - 2;
    if (std::abs(a.seg - b.seg) == 1) return true;
    return sameEnds(lines[a.line]) &&
           ((a.seg == 0 && b.seg == last) || (b.seg == 0 && a.seg == last));
  };
  for (size_t i = 0; i < segs.size(); i++)
    for (size_t j = i + 1; j < segs.size() && segs[j].x1 <= segs[i].x2 + tol; j++) {
      const SegRef& a = segs[i];
      const SegRef& b = segs[j];
      if (a.line < nb && b.line < nb) continue;
      if (a.y1 > b.y2 + tol || b.y1 > a.y2 + tol || adjacent(a, b)) continue;
      // The boundary always first.
      const bool swap = b.line < nb || (a.line >= nb && b.line < a.line);
      const SegRef& p = swap ? b : a;
      const SegRef& q = swap ? a : b;
      const Txyvalues& lp = lines[p.line];
      const Txyvalues& lq = lines[q.line];
      meetSegments(lp[p.seg], lp[p.seg + 1], lq[q.seg], lq[q.seg + 1], tol, meets);
      for (const Meet& m : meets) found.push_back({p.line, p.seg, q.line, q.seg, m, p.line < nb});
    }
  // Meeting points: on the boundary first, a boundary vertex kept as it is;
  // among chains, a vertex near the meeting kept as it is.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.boundary && !b.boundary; });
  NodeSet nodes(tol);
  std::vector<std::vector<Cut>> cuts(lines.size());
  for (const Found& f : found) {
    const Txyvalues& la = lines[f.la];
    const Txyvalues& lb = lines[f.lb];
    const double lenA = geom::dist(la[f.sa], la[f.sa + 1]);
    const double lenB = geom::dist(lb[f.sb], lb[f.sb + 1]);
    xyrec p = f.m.p;
    if (f.m.t * lenA <= tol)
      p = la[f.sa];
    else if ((1 - f.m.t) * lenA <= tol)
      p = la[f.sa + 1];
    else if (!f.boundary && f.m.u * lenB <= tol)
      p = lb[f.sb];
    else if (!f.boundary && (1 - f.m.u) * lenB <= tol)
      p = lb[f.sb + 1];
    const int32_t node = nodes.find(p, f.boundary);
    cuts[f.la].push_back({f.sa, f.m.t, node});
    cuts[f.lb].push_back({f.sb, f.m.u, node});
  }

  out.boundary.clear();
  for (int32_t r = 0; r < nb; r++) {
    TpolyXyValues one;
    applyCuts(lines[r], cuts[r], nodes, tol, false, one);
    out.boundary.push_back(one.empty() ? lines[r] : one[0]);
    out.boundary.back().back() = out.boundary.back().front();
  }
  for (int32_t id = 0; id < static_cast<int32_t>(nodes.points.size()); id++)
    if (nodes.onBoundary[id]) out.onBoundary.insert(keyOf(nodes.points[id]));
  for (const Txyvalues& r : out.boundary)
    for (const xyrec& p : r) out.onBoundary.insert(keyOf(p));

  // Pieces inside the region.
  std::vector<Txyvalues> pieces;
  for (size_t l = static_cast<size_t>(nb); l < lines.size(); l++) {
    TpolyXyValues split;
    const bool loop = sameEnds(lines[l]);
    applyCuts(lines[l], cuts[l], nodes, tol, true, split);
    const int32_t lastVertex = static_cast<int32_t>(lines[l].size()) - 1;
    const bool nodeAtStart = std::any_of(cuts[l].begin(), cuts[l].end(), [&](const Cut& c) {
      return c.t == 0 && (c.seg == 0 || c.seg == lastVertex);
    });
    // A loop split somewhere: its last piece runs on into its first.
    if (loop && split.size() > 1 && !nodeAtStart) {
      getUtil().append(split.back(), split.front(), false);
      split.erase(split.begin());
    }
    for (Txyvalues& piece : split) {
      const xyrec m = innerPoint(piece);
      const bool in =
          polygon ? lm.inPolygon(m.x, m.y, out.boundary) : lm.inLoop(m.x, m.y, out.boundary[0]);
      if (in) pieces.push_back(std::move(piece));
    }
  }

  // Drop pieces hanging loose: an end met by no other piece and off the boundary.
  std::unordered_map<PointKey, int32_t, PointHash> degree;
  for (const Txyvalues& p : pieces) {
    degree[keyOf(p.front())]++;
    degree[keyOf(p.back())]++;
  }
  std::vector<bool> alive(pieces.size(), true);
  auto loose = [&](const xyrec& p) {
    return degree[keyOf(p)] < 2 && !out.onBoundary.count(keyOf(p));
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < pieces.size(); i++) {
      if (!alive[i] || !(loose(pieces[i].front()) || loose(pieces[i].back()))) continue;
      alive[i] = false;
      degree[keyOf(pieces[i].front())]--;
      degree[keyOf(pieces[i].back())]--;
      changed = true;
    }
  }
  // Drop bridges: pieces on no cycle of pieces and rings (each ring counted
  // as one point) divide nothing, such as a piece from the outline to a hole.
  {
    std::unordered_map<PointKey, int32_t, PointHash> vertexOf;
    std::unordered_map<PointKey, int32_t, PointHash> ringOfPoint;
    for (size_t r = 0; r < out.boundary.size(); r++)
      for (const xyrec& p : out.boundary[r]) ringOfPoint.emplace(keyOf(p), static_cast<int32_t>(r));
    auto vertex = [&](const xyrec& p) {
      auto ring = ringOfPoint.find(keyOf(p));
      if (ring != ringOfPoint.end()) return ring->second;
      auto [it, added] =
          vertexOf.emplace(keyOf(p), static_cast<int32_t>(out.boundary.size() + vertexOf.size()));
      return it->second;
    };
    std::vector<std::pair<int32_t, int32_t>> edges(pieces.size(), {-1, -1});
    size_t count = out.boundary.size();
    for (size_t i = 0; i < pieces.size(); i++)
      if (alive[i]) edges[i] = {vertex(pieces[i].front()), vertex(pieces[i].back())};
    count += vertexOf.size();
    std::vector<std::vector<size_t>> adj(count);
    for (size_t i = 0; i < pieces.size(); i++)
      if (alive[i] && edges[i].first != edges[i].second) {
        adj[edges[i].first].push_back(i);
        adj[edges[i].second].push_back(i);
      }
    // Iterative depth-first search for bridges (low-link).
    std::vector<int32_t> order(count, -1), low(count, 0);
    int32_t clock = 0;
    struct Frame {
      int32_t v;
      size_t viaEdge, next;
    };
    for (size_t root = 0; root < count; root++) {
      if (order[root] >= 0) continue;
      std::vector<Frame> stack{{static_cast<int32_t>(root), SIZE_MAX, 0}};
      order[root] = low[root] = clock++;
      while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < adj[f.v].size()) {
          const size_t e = adj[f.v][f.next++];
          if (e == f.viaEdge) continue;
          const int32_t w = edges[e].first == f.v ? edges[e].second : edges[e].first;
          if (order[w] < 0) {
            order[w] = low[w] = clock++;
            stack.push_back({w, e, 0});
          } else {
            low[f.v] = std::min(low[f.v], order[w]);
          }
          continue;
        }
        const Frame done = f;
        stack.pop_back();
        if (stack.empty()) break;
        const int32_t parent = stack.back().v;
        low[parent] = std::min(low[parent], low[done.v]);
        if (low[done.v] > order[parent]) alive[done.viaEdge] = false;
      }
    }
  }
  degree.clear();
  for (size_t i = 0; i < pieces.size(); i++)
    if (alive[i]) {
      degree[keyOf(pieces[i].front())]++;
      degree[keyOf(pieces[i].back())]++;
    }
  // Join pieces through points off the boundary where exactly two meet.
  for (size_t i = 0; i < pieces.size(); i++) {
    if (!alive[i]) continue;
    for (bool grown = true; grown && !sameEnds(pieces[i]);) {
      grown = false;
      for (int end = 0; end < 2 && !grown; end++) {
        const xyrec p = end == 0 ? pieces[i].front() : pieces[i].back();
        const PointKey k = keyOf(p);
        if (out.onBoundary.count(k) || degree[k] != 2) continue;
        for (size_t j = 0; j < pieces.size(); j++) {
          if (j == i || !alive[j]) continue;
          const bool atFront = pieces[j].front() == p, atBack = pieces[j].back() == p;
          if (!atFront && !atBack) continue;
          if (end == 0)
            lm.prePend(pieces[i], pieces[j], atFront);
          else
            getUtil().append(pieces[i], pieces[j], atBack);
          alive[j] = false;
          grown = true;
          break;
        }
      }
    }
  }
  for (size_t i = 0; i < pieces.size(); i++) {
    if (!alive[i]) continue;
    (sameEnds(pieces[i]) ? out.closed : out.open).push_back(std::move(pieces[i]));
  }
}

// When no piece can cut: a piece with an end off the rings is joined at that
// end to another piece ending there; the joined path never passes a point twice.
// Joins that reach a ring come first, then any that leave the path open, and
// last those closing it into a loop. False when none can be joined.
bool joinAtLooseEnd(TlineMan& lm, TpolyXyValues& open, TpolyXyValues& closed,
                    const std::unordered_set<PointKey, PointHash>& onRing) {
  for (int stage = 0; stage < 3; stage++)
    for (size_t i = 0; i < open.size(); i++)
      for (int end = 0; end < 2; end++) {
        const xyrec p = end == 0 ? open[i].front() : open[i].back();
        const xyrec other = end == 0 ? open[i].back() : open[i].front();
        if (onRing.count(keyOf(p))) continue;
        std::unordered_set<PointKey, PointHash> passed;
        for (const xyrec& q : open[i]) passed.insert(keyOf(q));
        for (size_t j = 0; j < open.size(); j++) {
          if (j == i) continue;
          const bool atFront = open[j].front() == p, atBack = open[j].back() == p;
          if (!atFront && !atBack) continue;
          const xyrec far = atFront ? open[j].back() : open[j].front();
          const bool closes = far == other;
          bool repeats = false;
          for (const xyrec& q : open[j])
            if (!(q == p) && !(closes && q == far) && passed.count(keyOf(q))) repeats = true;
          if (repeats) continue;
          if (stage == 0 && (closes || !onRing.count(keyOf(far)))) continue;
          if (stage == 1 && closes) continue;
          if (end == 0)
            lm.prePend(open[i], open[j], atFront);
          else
            getUtil().append(open[i], open[j], atBack);
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(j));
          if (j < i) i--;
          if (closes) {
            Txyvalues loop = std::move(open[i]);
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            // A loop through two or more points on the rings divides them:
            // its stretches between those points go back as pieces.
            std::vector<size_t> at;
            for (size_t k = 0; k + 1 < loop.size(); k++)
              if (onRing.count(keyOf(loop[k]))) at.push_back(k);
            if (at.size() < 2) {
              closed.push_back(std::move(loop));
              return true;
            }
            for (size_t a = 0; a < at.size(); a++) {
              const size_t from = at[a], to = a + 1 < at.size() ? at[a + 1] : at[0];
              Txyvalues piece;
              if (to > from) {
                piece.assign(loop.begin() + static_cast<std::ptrdiff_t>(from),
                             loop.begin() + static_cast<std::ptrdiff_t>(to) + 1);
              } else {
                piece.assign(loop.begin() + static_cast<std::ptrdiff_t>(from), loop.end() - 1);
                piece.insert(piece.end(), loop.begin(),
                             loop.begin() + static_cast<std::ptrdiff_t>(to) + 1);
              }
              open.push_back(std::move(piece));
            }
          }
          return true;
        }
      }
  return false;
}

// When no piece can cut: the shortest run of pieces from a point on the rings
// through points off them to another point on the rings becomes one piece.
// False when there is none.
bool joinRun(TpolyXyValues& open, const std::unordered_set<PointKey, PointHash>& onRing) {
  std::unordered_map<PointKey, std::vector<size_t>, PointHash> at;
  for (size_t i = 0; i < open.size(); i++) {
    at[keyOf(open[i].front())].push_back(i);
    if (!(open[i].back() == open[i].front())) at[keyOf(open[i].back())].push_back(i);
  }
  for (size_t s = 0; s < open.size(); s++) {
    const bool frontOn = onRing.count(keyOf(open[s].front())) != 0;
    const bool backOn = onRing.count(keyOf(open[s].back())) != 0;
    if (frontOn == backOn) continue;
    const xyrec start = frontOn ? open[s].back() : open[s].front();
    std::unordered_map<PointKey, size_t, PointHash> via; // piece reaching each point
    std::unordered_set<PointKey, PointHash> seen{keyOf(open[s].front()), keyOf(open[s].back())};
    std::vector<xyrec> queue{start};
    for (size_t q = 0; q < queue.size(); q++) {
      const xyrec u = queue[q];
      for (size_t j : at[keyOf(u)]) {
        if (j == s) continue;
        const xyrec v = open[j].front() == u ? open[j].back() : open[j].front();
        const PointKey kv = keyOf(v);
        if (seen.count(kv)) continue;
        seen.insert(kv);
        via[kv] = j;
        if (!onRing.count(kv)) {
          queue.push_back(v);
          continue;
        }
        // Join piece s (from its end on the rings) and the run back from v.
        std::vector<size_t> run;
        for (xyrec w = v; !(w == start);) {
          const size_t k = via[keyOf(w)];
          run.push_back(k);
          w = open[k].front() == w ? open[k].back() : open[k].front();
        }
        Txyvalues joined = open[s];
        if (!frontOn) std::reverse(joined.begin(), joined.end());
        for (size_t r = run.size(); r-- > 0;) {
          Txyvalues& piece = open[run[r]];
          getUtil().append(joined, piece, !(piece.front() == joined.back()));
        }
        run.push_back(s);
        std::sort(run.begin(), run.end());
        for (size_t r = run.size(); r-- > 0;)
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(run[r]));
        open.push_back(std::move(joined));
        return true;
      }
    }
  }
  return false;
}

// Splits piece i where it passes through a point already on a ring, so that
// every piece touches the rings at its ends only.
void splitAtRings(TpolyXyValues& open, size_t i,
                  const std::unordered_set<PointKey, PointHash>& onRing) {
  TpolyXyValues parts;
  Txyvalues cur;
  const Txyvalues& piece = open[i];
  for (size_t k = 0; k < piece.size(); k++) {
    cur.push_back(piece[k]);
    if (k > 0 && k + 1 < piece.size() && onRing.count(keyOf(piece[k]))) {
      parts.push_back(std::move(cur));
      cur.assign(1, piece[k]);
    }
  }
  if (parts.empty()) return;
  parts.push_back(std::move(cur));
  open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
  open.insert(open.begin() + static_cast<std::ptrdiff_t>(i), parts.begin(), parts.end());
}

void addVertices(std::unordered_set<PointKey, PointHash>& set, const Txyvalues& xy) {
  for (const xyrec& p : xy) set.insert(keyOf(p));
}

bool endsOn(const std::unordered_set<PointKey, PointHash>& set, const Txyvalues& xy) {
  return set.count(keyOf(xy.front())) && set.count(keyOf(xy.back()));
}

// Ring r is closed, non-degenerate and has area.
bool usableRing(const Txyvalues& r) {
  return r.size() >= 4 && std::abs(signedArea(r)) > 0;
}

// Orders loops largest first, so that a loop inside another finds it.
void largestFirst(TpolyXyValues& loops) {
  std::stable_sort(loops.begin(), loops.end(), [](const Txyvalues& a, const Txyvalues& b) {
    return std::abs(signedArea(a)) > std::abs(signedArea(b));
  });
}

// A ring through some point more than once, as simple closed rings.
void simpleCycles(const Txyvalues& ring, TpolyXyValues& out) {
  std::vector<xyrec> stack;
  std::unordered_map<PointKey, size_t, PointHash> at;
  for (size_t i = 0; i + 1 < ring.size(); i++) {
    auto it = at.find(keyOf(ring[i]));
    if (it == at.end()) {
      at.emplace(keyOf(ring[i]), stack.size());
      stack.push_back(ring[i]);
      continue;
    }
    const size_t k = it->second;
    Txyvalues cycle(stack.begin() + static_cast<std::ptrdiff_t>(k), stack.end());
    cycle.push_back(stack[k]);
    for (size_t j = k + 1; j < stack.size(); j++) at.erase(keyOf(stack[j]));
    stack.resize(k + 1);
    if (cycle.size() >= 4) out.push_back(std::move(cycle));
  }
  if (stack.size() >= 3) {
    stack.push_back(stack.front());
    out.emplace_back(stack.begin(), stack.end());
  }
}

// Ring x lies inside ring y (they may touch): decided at the first vertex of x
// off y's outline.
bool ringInside(TlineMan& lm, const Txyvalues& x, const Txyvalues& y) {
  const double tol = getTrig().equality;
  for (size_t i = 0; i + 1 < x.size(); i++)
    if (!lm.PointOnLine(x[i].x, x[i].y, tol, y)) return lm.inLoop(x[i].x, x[i].y, y);
  return false;
}

// Adds a face to results, split where its rings pass a point twice: loops
// turning the outer ring's way become polygons of their own, the others holes
// of the polygon holding them.
void addFace(TlineMan& lm, TpolyXyValues& face, TpolyPolyXYvalues& results) {
  TpolyXyValues shells, holes;
  for (size_t r = 0; r < face.size(); r++) {
    TpolyXyValues cycles;
    simpleCycles(face[r], cycles);
    for (Txyvalues& c : cycles) {
      if (!(std::abs(signedArea(c)) > 0)) continue;
      (signedArea(c) > 0 ? shells : holes).push_back(std::move(c));
    }
  }
  if (shells.size() == 1 && holes.size() + 1 == face.size()) {
    results.push_back(std::move(face));
    return;
  }
  largestFirst(shells);
  std::vector<TpolyXyValues> polys;
  for (Txyvalues& sh : shells) polys.push_back({std::move(sh)});
  for (Txyvalues& h : holes) {
    // The smallest shell holding the hole.
    for (size_t k = polys.size(); k-- > 0;)
      if (ringInside(lm, h, polys[k][0])) {
        polys[k].push_back(std::move(h));
        break;
      }
  }
  for (TpolyXyValues& p : polys) results.push_back(std::move(p));
}

// The ring form's work: the working set of rings starts with edge and is cut
// by the prepared pieces in turn; loops are added at the end and the rings
// grouped into polygons, islands kept.
void cutRing(TlineMan& lm, const Txyvalues& edge, const TpolyXyValues& chains,
             TpolyPolyXYvalues& results) {
  lm.seterr("a1");
  Txyvalues ring = edge;
  lm.closeLoop(ring);
  Prepared prep;
  prepare(lm, {ring}, chains, false, prep);
  lm.seterr("a2");
  TpolyXyValues working{prep.boundary[0]};
  std::unordered_set<PointKey, PointHash> onRing = prep.onBoundary;
  lm.snaptocorners = true;
  TCutLoop cl;
  lm.seterr("a");
  for (;;) {
    bool progress = false;
    for (size_t i = 0; i < prep.open.size();) {
      splitAtRings(prep.open, i, onRing);
      const Txyvalues& piece = prep.open[i];
      if (!endsOn(onRing, piece)) {
        i++;
        continue;
      }
      const xyrec m = innerPoint(piece);
      size_t r = 0;
      while (r < working.size() && !lm.inLoop(m.x, m.y, working[r])) r++;
      if (r < working.size() && cl.cut(working[r], piece) && usableRing(cl.a) && usableRing(cl.b)) {
        working[r] = cl.a;
        working.push_back(cl.b);
        addVertices(onRing, piece);
      } else if (r < working.size()) {
        i++;
        continue;
      }
      // Cut, or lying in no ring (nothing to divide): done with it.
      prep.open.erase(prep.open.begin() + static_cast<std::ptrdiff_t>(i));
      progress = true;
    }
    if (prep.open.empty()) break;
    if (progress || joinRun(prep.open, onRing)) continue;
    if (!joinAtLooseEnd(lm, prep.open, prep.closed, onRing)) break;
  }
  lm.seterr("b");
  largestFirst(prep.closed);
  for (Txyvalues& loop : prep.closed)
    if (usableRing(loop)) working.push_back(std::move(loop));
  lm.seterr("c");
  lm.ParentPolys(working, results, true);
  lm.seterr("d");
}

// ---- intersection of two polygons by the faces of their common overlay ----

// Crossing parity of the upward ray from P over one ring (half-open rule, the
// side of each edge from differences taken at its first point).
bool rayParity(double x, double y, const Txyvalues& ring) {
  bool in = false;
  for (size_t i = 0; i + 1 < ring.size(); i++) {
    const xyrec& a = ring[i];
    const xyrec& b = ring[i + 1];
    if (a.x == b.x) continue;
    if (!(a.x < b.x ? (a.x <= x && x < b.x) : (b.x <= x && x < a.x))) continue;
    // P lies below the edge when it is on the right of a->b for an edge
    // running towards +x, on the left otherwise.
    const double c = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if ((a.x < b.x) ? c < 0 : c > 0) in = !in;
  }
  return in;
}

bool parityInside(double x, double y, const TpolyXyValues& rings) {
  bool in = false;
  for (const Txyvalues& r : rings)
    if (rayParity(x, y, r)) in = !in;
  return in;
}

// Ring x, not crossing ring y, lies inside it: decided at the first vertex of
// x off y's outline (exactly); false when x runs only through y's vertices
// (the other side of the same cycles).
bool ringWithin(const Txyvalues& x, const Txyvalues& y) {
  std::unordered_set<PointKey, PointHash> onY;
  for (const xyrec& p : y) onY.insert(keyOf(p));
  for (size_t i = 0; i + 1 < x.size(); i++)
    if (!onY.count(keyOf(x[i]))) return rayParity(x[i].x, x[i].y, y);
  return false;
}

struct OwnedEdge {
  int32_t a, b;    // nodes
  int8_t dir[2]{}; // per polygon: 0 not its edge, 1 runs a->b, -1 b->a, 2 both
};

struct OwnedGraph : NodeIndex {
  std::vector<OwnedEdge> edges;
  std::unordered_map<uint64_t, int32_t> byPair;

  void addRing(const Txyvalues& xy, int owner) {
    if (xy.empty()) return;
    int32_t prev = node(xy[0]);
    for (size_t i = 1; i < xy.size(); i++) {
      const int32_t cur = node(xy[i]);
      if (cur == prev) continue;
      auto [it, added] = byPair.emplace(edgeKey(prev, cur), static_cast<int32_t>(edges.size()));
      if (added) edges.push_back({prev, cur});
      OwnedEdge& e = edges[static_cast<size_t>(it->second)];
      const int8_t d = e.a == prev ? 1 : -1;
      e.dir[owner] = e.dir[owner] == 0 || e.dir[owner] == d ? d : 2;
      prev = cur;
    }
  }
};

// The rings of both polygons with every meeting point of their edges put in
// as a vertex; points within tol of each other become one.
void nodeTogether(const TpolyXyValues& a, const TpolyXyValues& b, double tol, TpolyXyValues& outA,
                  TpolyXyValues& outB) {
  std::vector<const Txyvalues*> lines;
  for (const Txyvalues& r : a) lines.push_back(&r);
  for (const Txyvalues& r : b) lines.push_back(&r);
  // Segments of each line by their least x; a ring is not met with itself
  // (the rings of a valid polygon touch only at shared points, which the
  // graph joins by their exact coordinates).
  std::vector<std::vector<SegRef>> segs(lines.size());
  std::vector<BoxStitch> boxes(lines.size());
  for (size_t l = 0; l < lines.size(); l++) {
    const Txyvalues& xy = *lines[l];
    if (xy.empty()) continue;
    bbox(xy, boxes[l]);
    for (size_t k = 0; k + 1 < xy.size(); k++) {
      const xyrec& p = xy[k];
      const xyrec& q = xy[k + 1];
      if (p == q) continue;
      segs[l].push_back({static_cast<int32_t>(l), static_cast<int32_t>(k), std::min(p.x, q.x),
                         std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)});
    }
    std::sort(segs[l].begin(), segs[l].end(),
              [](const SegRef& p, const SegRef& q) { return p.x1 < q.x1; });
  }
  NodeSet nodes(tol);
  std::vector<std::vector<Cut>> cuts(lines.size());
  std::vector<Meet> meets;
  auto meet = [&](const SegRef& p, const SegRef& q) {
    if (p.y1 > q.y2 + tol || q.y1 > p.y2 + tol) return;
    const Txyvalues& lp = *lines[static_cast<size_t>(p.line)];
    const Txyvalues& lq = *lines[static_cast<size_t>(q.line)];
    meetSegments(lp[p.seg], lp[p.seg + 1], lq[q.seg], lq[q.seg + 1], tol, meets);
    const double lenP = dist(lp[p.seg], lp[p.seg + 1]);
    const double lenQ = dist(lq[q.seg], lq[q.seg + 1]);
    for (const Meet& m : meets) {
      // A meeting at or next to a vertex is that vertex.
      xyrec at = m.p;
      if (m.t * lenP <= tol)
        at = lp[p.seg];
      else if ((1 - m.t) * lenP <= tol)
        at = lp[p.seg + 1];
      else if (m.u * lenQ <= tol)
        at = lq[q.seg];
      else if ((1 - m.u) * lenQ <= tol)
        at = lq[q.seg + 1];
      const int32_t node = nodes.find(at, false);
      cuts[static_cast<size_t>(p.line)].push_back({p.seg, m.t, node});
      cuts[static_cast<size_t>(q.line)].push_back({q.seg, m.u, node});
    }
  };
  // Each pair of lines whose boxes meet: one sweep over both lists by least x,
  // each segment met with the other line's segments still open at its x.
  std::vector<const SegRef*> open[2];
  for (size_t lp = 0; lp < lines.size(); lp++)
    for (size_t lq = lp + 1; lq < lines.size(); lq++) {
      const BoxStitch& bp = boxes[lp];
      const BoxStitch& bq = boxes[lq];
      if (segs[lp].empty() || segs[lq].empty() || bp.x1 > bq.x2 + tol || bq.x1 > bp.x2 + tol ||
          bp.y1 > bq.y2 + tol || bq.y1 > bp.y2 + tol)
        continue;
      const std::vector<SegRef>* side[2] = {&segs[lp], &segs[lq]};
      size_t at[2] = {0, 0};
      open[0].clear();
      open[1].clear();
      while (at[0] < side[0]->size() || at[1] < side[1]->size()) {
        const int k = at[1] >= side[1]->size() || (at[0] < side[0]->size() &&
                                                   (*side[0])[at[0]].x1 <= (*side[1])[at[1]].x1)
                          ? 0
                          : 1;
        const SegRef& sg = (*side[k])[at[k]++];
        std::vector<const SegRef*>& other = open[1 - k];
        for (size_t i = 0; i < other.size();) {
          if (other[i]->x2 + tol < sg.x1) {
            other[i] = other.back();
            other.pop_back();
            continue;
          }
          if (k == 0)
            meet(sg, *other[i]);
          else
            meet(*other[i], sg);
          i++;
        }
        open[k].push_back(&sg);
      }
    }
  outA.clear();
  outB.clear();
  for (size_t l = 0; l < lines.size(); l++) {
    TpolyXyValues one;
    applyCuts(*lines[l], cuts[l], nodes, tol, false, one);
    Txyvalues ring = one.empty() ? *lines[l] : std::move(one[0]);
    if (!ring.empty()) ring.back() = ring.front();
    (l < a.size() ? outA : outB).push_back(std::move(ring));
  }
}

} // namespace

void intersectPolygons(TlineMan& lm, const TpolyXyValues& a, const TpolyXyValues& b, double tol,
                       TpolyPolyXYvalues& results) {
  overlayPolygons(lm, a, b, tol, false, results);
}

void unitePolygons(TlineMan& lm, const TpolyXyValues& a, const TpolyXyValues& b, double tol,
                   TpolyPolyXYvalues& results) {
  overlayPolygons(lm, a, b, tol, true, results);
}

void overlayPolygons(TlineMan& lm, const TpolyXyValues& a, const TpolyXyValues& b, double tol,
                     bool unite, TpolyPolyXYvalues& results) {
  TpolyXyValues ra, rb;
  nodeTogether(a, b, tol, ra, rb);
  OwnedGraph g;
  for (const Txyvalues& r : ra) g.addRing(r, 0);
  for (const Txyvalues& r : rb) g.addRing(r, 1);
  const size_t nh = g.edges.size() * 2;
  auto origin = [&](size_t h) {
    const OwnedEdge& e = g.edges[h / 2];
    return (h & 1) ? e.b : e.a;
  };
  // Outgoing half-edges of each node, anticlockwise by angle.
  std::vector<std::vector<int32_t>> out(g.nodes.size());
  std::vector<double> angle(nh);
  for (size_t h = 0; h < nh; h++) {
    const xyrec& p = g.nodes[static_cast<size_t>(origin(h))];
    const xyrec& q = g.nodes[static_cast<size_t>(origin(h ^ 1))];
    angle[h] = std::atan2(q.y - p.y, q.x - p.x);
    out[static_cast<size_t>(origin(h))].push_back(static_cast<int32_t>(h));
  }
  std::vector<int32_t> pos(nh);
  for (std::vector<int32_t>& list : out) {
    std::sort(list.begin(), list.end(), [&](int32_t p, int32_t q) { return angle[p] < angle[q]; });
    for (size_t i = 0; i < list.size(); i++) pos[static_cast<size_t>(list[i])] = int32_t(i);
  }
  // Inside polygon `owner` for the face walked by the half-edges hs (face on
  // their left): read from an edge of that polygon, whose inside lies on its
  // right, else tested at the middle of an edge that is not its own.
  const TpolyXyValues* rings[2] = {&ra, &rb};
  auto inside = [&](const std::vector<size_t>& hs, int owner) {
    for (size_t h : hs) {
      const int8_t d = g.edges[h / 2].dir[owner];
      if (d != 1 && d != -1) continue;
      const int8_t walk = (h & 1) ? -1 : 1;
      return walk != d;
    }
    for (size_t h : hs) {
      if (g.edges[h / 2].dir[owner] != 0) continue;
      const xyrec& p = g.nodes[static_cast<size_t>(origin(h))];
      const xyrec& q = g.nodes[static_cast<size_t>(origin(h ^ 1))];
      return parityInside((p.x + q.x) / 2, (p.y + q.y) / 2, *rings[owner]);
    }
    return false;
  };
  std::vector<bool> done(nh, false);
  struct Face {
    TpolyXyValues rings;
    bool keep;
  };
  std::vector<Face> faces;
  TpolyXyValues holes;
  std::vector<size_t> hs;
  // The half-edge after h round the face on its left.
  auto next = [&](size_t h) {
    const size_t twin = h ^ 1;
    const std::vector<int32_t>& around = out[static_cast<size_t>(origin(twin))];
    return static_cast<size_t>(
        around[(static_cast<size_t>(pos[twin]) + around.size() - 1) % around.size()]);
  };
  std::vector<bool> keepLeft(unite ? nh : 0, false);
  for (size_t start = 0; start < nh; start++) {
    if (done[start]) continue;
    Txyvalues ring;
    hs.clear();
    for (size_t h = start; !done[h]; h = next(h)) {
      done[h] = true;
      hs.push_back(h);
      ring.push_back(g.nodes[static_cast<size_t>(origin(h))]);
    }
    if (unite) {
      // Every cycle, outlines included, is read from the region on its left.
      const bool keep = inside(hs, 0) || inside(hs, 1);
      for (size_t h : hs) keepLeft[h] = keep;
      continue;
    }
    if (ring.size() < 3) continue;
    ring.push_back(ring.front());
    const double ar = signedArea(ring);
    std::reverse(ring.begin(), ring.end());
    if (ar < 0)
      faces.push_back({{std::move(ring)}, inside(hs, 0) && inside(hs, 1)});
    else if (ar > 0)
      holes.push_back(std::move(ring));
  }
  if (unite) {
    // The union's outline: the half-edges with kept ground on their left only,
    // walked round each node past the edges lying inside it.
    std::vector<bool> used(nh, false);
    TpolyXyValues rings;
    for (size_t start = 0; start < nh; start++) {
      if (used[start] || !keepLeft[start] || keepLeft[start ^ 1]) continue;
      Txyvalues ring;
      for (size_t h = start; !used[h];) {
        used[h] = true;
        ring.push_back(g.nodes[static_cast<size_t>(origin(h))]);
        size_t n = next(h);
        for (size_t turns = 0; !(keepLeft[n] && !keepLeft[n ^ 1]) && turns < nh; turns++)
          n = next(n ^ 1);
        h = n;
      }
      if (ring.size() < 3) continue;
      ring.push_back(ring.front());
      std::reverse(ring.begin(), ring.end());
      rings.push_back(std::move(ring));
    }
    // Outer rings (clockwise) first: a single one leads its holes.
    std::stable_partition(rings.begin(), rings.end(),
                          [](const Txyvalues& r) { return signedArea(r) > 0; });
    addFace(lm, rings, results);
    return;
  }
  // Each outline of a component is a hole of the smallest face around it.
  std::vector<BoxStitch> boxes(faces.size());
  std::vector<double> areas(faces.size());
  for (size_t i = 0; i < faces.size(); i++) {
    bbox(faces[i].rings[0], boxes[i]);
    areas[i] = signedArea(faces[i].rings[0]);
  }
  for (Txyvalues& hole : holes) {
    BoxStitch hb{};
    bbox(hole, hb);
    int32_t best = -1;
    for (size_t i = 0; i < faces.size(); i++) {
      const BoxStitch& bx = boxes[i];
      if (hb.x1 < bx.x1 || hb.y1 < bx.y1 || hb.x2 > bx.x2 || hb.y2 > bx.y2) continue;
      if (best >= 0 && areas[i] >= areas[static_cast<size_t>(best)]) continue;
      if (ringWithin(hole, faces[i].rings[0])) best = static_cast<int32_t>(i);
    }
    if (best >= 0 && faces[static_cast<size_t>(best)].keep)
      faces[static_cast<size_t>(best)].rings.push_back(std::move(hole));
  }
  for (Face& f : faces)
    if (f.keep) addFace(lm, f.rings, results);
}

} // namespace geom

void TlineMan::MakeManifold(const Txyvalues& edge, const TpolyXyValues& chains,
                            TpolyPolyXYvalues& results) {
  results.clear();
  if (!geom::usable(edge) || !geom::usable(chains)) {
    geom::refuse(*this);
    return;
  }
  results.clear();
  if (chains.empty() || edge.size() < 3) return;
  setproc("MakeManifold");
  ProcGuard guard(*this);
  try {
    geom::cutRing(*this, edge, chains, results);
  } catch (const std::exception&) {
    // What results holds stays.
  }
}

void TlineMan::MakeManifold(const TpolyXyValues& poly, const TpolyXyValues& chains,
                            TpolyPolyXYvalues& results) {
  results.clear();
  if (!geom::usable(poly) || !geom::usable(chains)) {
    geom::refuse(*this);
    return;
  }
  results.clear();
  if (poly.empty() || poly[0].size() < 3) return;
  setproc("MakeManifold (polys)");
  ProcGuard guard(*this);
  try {
    seterr("a");
    TpolyXyValues start = poly;
    for (size_t r = 0; r < start.size(); r++) {
      closeLoop(start[r]);
      const double a = geom::signedArea(start[r]);
      if ((r == 0) != (a > 0)) std::reverse(start[r].begin(), start[r].end());
    }
    if (chains.empty()) {
      results.push_back(std::move(start));
      return;
    }
    // Pieces ending on any ring: the faces of the rings and pieces together,
    // those inside the polygon kept.
    seterr("c");
    geom::Prepared prep;
    geom::prepare(*this, start, chains, true, prep);
    TpolyXyValues pieces = std::move(prep.open);
    pieces.insert(pieces.end(), prep.closed.begin(), prep.closed.end());
    std::vector<geom::OverlayFace> faces;
    geom::overlayFaces(prep.boundary, pieces, false, faces);
    seterr("b");
    for (geom::OverlayFace& f : faces)
      if (f.boundRev > 0 || f.boundFwd == 0) geom::addFace(*this, f.rings, results);
  } catch (const std::exception&) {
    // What results holds stays.
  }
}

} // namespace korvane
