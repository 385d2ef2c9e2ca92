// TbufferLite core: loadLoop, selfcuts, getextract, makecut, DistanceLessThan,
// execute (line, ring, several rings, point, screen points), executeClosed,
// executeTorus. The chain's crossings and the nearness of each piece to the
// source are found through a packed box tree, so a run costs about n log n.
#include "geometry/r_Geom_buffer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <string>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

using std::numbers::pi;

constexpr double defaultArcStep = pi / 12; // 15 degrees between arc points
constexpr double reversalSlack = 1e-9;     // turns within this of pi are full reversals
constexpr double purgeFactor = 0.9999999;  // pieces nearer than |v| times this are dropped
constexpr double ringPieceFactor = 0.95;   // ring buffer: second nearness test
constexpr double samePoint = 1e-9;         // points nearer than this times (1 + |v|) are one

// An axis-parallel box, minimum corner first.
struct Box {
  double x1, y1, x2, y2;
};

bool overlaps(const Box& a, const Box& b) {
  return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// A packed box tree (sort-tile-recursive): items in leaf order, each level's
// node j covering nodes j * fan .. j * fan + fan - 1 of the level below.
class BoxTree {
public:
  void build(const std::vector<Box>& boxes) {
    const size_t n = boxes.size();
    forder.resize(n);
    for (size_t i = 0; i < n; i++) forder[i] = int32_t(i);
    auto cx = [&](int32_t i) { return boxes[size_t(i)].x1 + boxes[size_t(i)].x2; };
    auto cy = [&](int32_t i) { return boxes[size_t(i)].y1 + boxes[size_t(i)].y2; };
    std::sort(forder.begin(), forder.end(), [&](int32_t a, int32_t b) { return cx(a) < cx(b); });
    const size_t leaves = (n + fan - 1) / fan;
    const size_t slices = size_t(std::ceil(std::sqrt(double(leaves))));
    const size_t slice = std::max<size_t>(1, slices * fan);
    for (size_t s = 0; s < n; s += slice)
      std::sort(forder.begin() + std::ptrdiff_t(s),
                forder.begin() + std::ptrdiff_t(std::min(n, s + slice)),
                [&](int32_t a, int32_t b) { return cy(a) < cy(b); });
    flevels.clear();
    std::vector<Box> level;
    level.reserve(n);
    for (int32_t i : forder) level.push_back(boxes[size_t(i)]);
    flevels.push_back(std::move(level));
    while (flevels.back().size() > fan) {
      const std::vector<Box>& below = flevels.back();
      std::vector<Box> up;
      for (size_t j = 0; j < below.size(); j += fan) {
        Box b = below[j];
        for (size_t k = j + 1; k < std::min(below.size(), j + fan); k++) {
          b.x1 = std::min(b.x1, below[k].x1);
          b.y1 = std::min(b.y1, below[k].y1);
          b.x2 = std::max(b.x2, below[k].x2);
          b.y2 = std::max(b.y2, below[k].y2);
        }
        up.push_back(b);
      }
      flevels.push_back(std::move(up));
    }
  }

  // Calls f(item) for every item whose box meets b until f returns false.
  template <class F> void query(const Box& b, F&& f) const {
    if (flevels.empty()) return;
    std::vector<Node>& stack = fstack;
    stack.clear();
    const size_t top = flevels.size() - 1;
    for (size_t j = 0; j < flevels[top].size(); j++)
      if (overlaps(flevels[top][j], b)) stack.push_back({top, j});
    while (!stack.empty()) {
      const Node nd = stack.back();
      stack.pop_back();
      if (nd.level == 0) {
        if (!f(forder[nd.index])) return;
        continue;
      }
      const std::vector<Box>& below = flevels[nd.level - 1];
      const size_t end = std::min(below.size(), (nd.index + 1) * fan);
      for (size_t k = nd.index * fan; k < end; k++)
        if (overlaps(below[k], b)) stack.push_back({nd.level - 1, k});
    }
  }

private:
  static constexpr size_t fan = 16;
  struct Node {
    size_t level, index;
  };
  std::vector<int32_t> forder;
  std::vector<std::vector<Box>> flevels;
  mutable std::vector<Node> fstack; // reused by every query
};

// Whether the ring encloses no area: its signed area is within rounding of
// nothing against its box.
bool withoutAreaGB(const Txyvalues& xy) {
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  for (const xyrec& p : xy) {
    x1 = std::min(x1, p.x);
    y1 = std::min(y1, p.y);
    x2 = std::max(x2, p.x);
    y2 = std::max(y2, p.y);
  }
  const double ext = std::max(x2 - x1, y2 - y1);
  return std::abs(geom::signedArea(xy)) <= 1e-10 * ext * ext;
}

// The point of link k at fraction f (0..1); r the arc radius.
xyrec linkPoint(const Tlink& k, double f, double r) {
  if (k.curve == 0) return {k.x1 + f * (k.x2 - k.x1), k.y1 + f * (k.y2 - k.y1)};
  const double a = k.g1 + (k.g2 - k.g1) * f;
  return {k.x1 + r * std::sin(a), k.y1 + r * std::cos(a)};
}

// The box of a link: an arc's ends and the points where its sweep passes
// north, east, south or west of its centre.
Box linkBox(const Tlink& k, double r, double grow) {
  if (k.curve == 0)
    return {std::min(k.x1, k.x2) - grow, std::min(k.y1, k.y2) - grow, std::max(k.x1, k.x2) + grow,
            std::max(k.y1, k.y2) + grow};
  const xyrec a = linkPoint(k, 0, r), b = linkPoint(k, 1, r);
  Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  const double lo = std::min(k.g1, k.g2), hi = std::max(k.g1, k.g2);
  for (int32_t quarter = 0; quarter < 4; quarter++) {
    const double c = quarter * pi / 2;
    const double turns = std::ceil((lo - c) / (2 * pi));
    if (hi == lo || c + turns * 2 * pi > hi) continue;
    const xyrec p = linkPoint(k, (c + turns * 2 * pi - k.g1) / (k.g2 - k.g1), r);
    box.x1 = std::min(box.x1, p.x);
    box.y1 = std::min(box.y1, p.y);
    box.x2 = std::max(box.x2, p.x);
    box.y2 = std::max(box.y2, p.y);
  }
  return {box.x1 - grow, box.y1 - grow, box.x2 + grow, box.y2 + grow};
}

// Where the point p, lying at the arc's radius, sits on arc k as a fraction of
// its sweep; measured from the middle of the arc so that points just beyond
// either end give fractions just outside 0..1.
double arcFraction(const Tlink& k, const xyrec& p) {
  const Ttrig& t = getTrig();
  const double sweep = k.g2 - k.g1;
  if (sweep == 0) return -1;
  const double a = t.arcTan(p.x - k.x1, p.y - k.y1);
  const double diff = t.inPi(a - (k.g1 + sweep / 2));
  return diff / sweep + 0.5;
}

bool inRange(double f, double e) {
  return f >= -e && f <= 1 + e;
}

double clamp01(double f) {
  return std::clamp(f, 0.0, 1.0);
}

// Finds the crossings of the chain's links; each adds its two positions.
class CrossFinder {
public:
  CrossFinder(const Tlinkarray& q, double r, std::vector<double>& cuts)
      : fq(q), fr(r), fe(getTrig().equality), fcuts(cuts) {}

  // Some links lie on one another (the line runs back over itself).
  bool overlapped = false;

  void pair(int32_t n, int32_t i) {
    const Tlink& a = fq[size_t(n)];
    const Tlink& b = fq[size_t(i)];
    if (a.curve == 0 && b.curve == 0)
      lineLine(n, i);
    else if (a.curve == 0)
      lineArc(n, i);
    else if (b.curve == 0)
      lineArc(i, n);
    else
      arcArc(n, i);
  }

private:
  void add(int32_t n, double fn, int32_t i, double fi) {
    const double count = double(fq.size());
    const double pn = n + clamp01(fn), pi_ = i + clamp01(fi);
    if (pn > 0 && pn < count) fcuts.push_back(pn);
    if (pi_ > 0 && pi_ < count) fcuts.push_back(pi_);
  }

  void cut(int32_t n, double f) {
    const double p = n + clamp01(f);
    if (p > 0 && p < double(fq.size())) fcuts.push_back(p);
  }

  // Links lying on one another are cut at both ends of each and where the
  // ends of one fall inside the other, so the stretches they share become
  // pieces of their own (judged as repeats later).
  void overlap(int32_t n, int32_t i, double a1, double a2, double b1, double b2) {
    overlapped = true;
    for (const int32_t k : {n, i}) {
      cut(k, 0);
      cut(k, 1);
    }
    for (const double f : {a1, a2})
      if (f > 0 && f < 1) cut(i, f);
    for (const double f : {b1, b2})
      if (f > 0 && f < 1) cut(n, f);
  }

  void lineLine(int32_t n, int32_t i) {
    const Tlink& a = fq[size_t(n)];
    const Tlink& b = fq[size_t(i)];
    const double rx = a.x2 - a.x1, ry = a.y2 - a.y1, sx = b.x2 - b.x1, sy = b.y2 - b.y1;
    const double d = rx * sy - ry * sx;
    const double ra = rx * rx + ry * ry, sb = sx * sx + sy * sy;
    if (std::abs(d) <= 1e-12 * std::sqrt(ra * sb)) {
      if (ra == 0 || sb == 0) return;
      const double off = std::abs((b.x1 - a.x1) * ry - (b.y1 - a.y1) * rx) / std::sqrt(ra);
      if (off > fe * std::max(1.0, fr)) return;
      const double b1 = ((b.x1 - a.x1) * rx + (b.y1 - a.y1) * ry) / ra;
      const double b2 = ((b.x2 - a.x1) * rx + (b.y2 - a.y1) * ry) / ra;
      const double a1 = ((a.x1 - b.x1) * sx + (a.y1 - b.y1) * sy) / sb;
      const double a2 = ((a.x2 - b.x1) * sx + (a.y2 - b.y1) * sy) / sb;
      if (std::min(1.0, std::max(b1, b2)) - std::max(0.0, std::min(b1, b2)) > fe)
        overlap(n, i, a1, a2, b1, b2);
      return;
    }
    const double cx = b.x1 - a.x1, cy = b.y1 - a.y1;
    const double ua = (cx * sy - cy * sx) / d, ub = (cx * ry - cy * rx) / d;
    if (inRange(ua, fe) && inRange(ub, fe)) add(n, ua, i, ub);
  }

  // Straight link s against arc link c.
  void lineArc(int32_t s, int32_t c) {
    const Tlink& a = fq[size_t(s)];
    const Tlink& k = fq[size_t(c)];
    const double dx = a.x2 - a.x1, dy = a.y2 - a.y1;
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0) return;
    const double uc = ((k.x1 - a.x1) * dx + (k.y1 - a.y1) * dy) / l2;
    const double fx = a.x1 + uc * dx - k.x1, fy = a.y1 + uc * dy - k.y1;
    const double h2 = fx * fx + fy * fy;
    if (h2 >= fr * fr) return;
    // Where the line all but touches the circle (an arc beginning where a
    // straight link ends, along it), its two crossings are one: the square
    // root would place them apart by the rounding of h2, far more than the
    // line and the arc ever lie apart there.
    const double disc = fr * fr - h2;
    const double half = disc <= 1e-10 * fr * fr ? 0 : std::sqrt(disc) / std::sqrt(l2);
    for (int32_t j = 0; j < (half == 0 ? 1 : 2); j++) {
      const double f = j == 0 ? uc - half : uc + half;
      if (!inRange(f, fe)) continue;
      const xyrec p{a.x1 + f * dx, a.y1 + f * dy};
      const double g = arcFraction(k, p);
      if (inRange(g, fe)) add(s, f, c, g);
    }
  }

  void arcArc(int32_t n, int32_t i) {
    const Tlink& a = fq[size_t(n)];
    const Tlink& b = fq[size_t(i)];
    const double ex = b.x1 - a.x1, ey = b.y1 - a.y1;
    const double d = std::sqrt(ex * ex + ey * ey);
    if (d <= fe * std::max(1.0, fr)) {
      // Arcs round one vertex: cut where either's ends lie on the other.
      const double a1 = arcFraction(b, linkPoint(a, 0, fr)),
                   a2 = arcFraction(b, linkPoint(a, 1, fr));
      const double b1 = arcFraction(a, linkPoint(b, 0, fr)),
                   b2 = arcFraction(a, linkPoint(b, 1, fr));
      if (inRange(a1, fe) || inRange(a2, fe) || inRange(b1, fe) || inRange(b2, fe))
        overlap(n, i, a1, a2, b1, b2);
      return;
    }
    if (!(d > 0 && d < 2 * fr)) return;
    const double mx = (a.x1 + b.x1) / 2, my = (a.y1 + b.y1) / 2;
    const double h = std::sqrt(fr * fr - d * d / 4);
    const double dx = ex * h / d, dy = ey * h / d;
    for (const xyrec& p : {xyrec{mx - dy, my + dx}, xyrec{mx + dy, my - dx}}) {
      const double fa = arcFraction(a, p);
      if (!inRange(fa, fe)) continue;
      const double fb = arcFraction(b, p);
      if (inRange(fb, fe)) add(n, fa, i, fb);
    }
  }

  const Tlinkarray& fq;
  double fr, fe;
  std::vector<double>& fcuts;
};

// Source segments for the nearness test of the pieces.
class SourceIndex {
public:
  explicit SourceIndex(const TpolyXyValues& parts) {
    for (const Txyvalues& p : parts) {
      if (p.size() == 1) fseg.push_back({p[0], p[0]});
      for (size_t i = 1; i < p.size(); i++) fseg.push_back({p[i - 1], p[i]});
    }
    std::vector<Box> boxes;
    boxes.reserve(fseg.size());
    for (const auto& s : fseg)
      boxes.push_back({std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x),
                       std::max(s.a.y, s.b.y)});
    ftree.build(boxes);
  }

  // Some segment lies nearer than d to p.
  bool nearer(const xyrec& p, double d) const {
    bool found = false;
    ftree.query({p.x - d, p.y - d, p.x + d, p.y + d}, [&](int32_t k) {
      const Seg& s = fseg[size_t(k)];
      double u, xc, yc;
      if (geom::toSegment(p.x, p.y, s.a.x, s.a.y, s.b.x, s.b.y, u, xc, yc) < d) found = true;
      return !found;
    });
    return found;
  }

private:
  struct Seg {
    xyrec a, b;
  };
  std::vector<Seg> fseg;
  BoxTree ftree;
};

// Arc points of link k from fraction f1 to f2, one about every step radians
// (at least two steps), added without repeats (within tol).
void addArc(Txyvalues& out, const Tlink& k, double f1, double f2, double r, double tol) {
  Tutil& ut = getUtil();
  const double step = k.step > 0 ? k.step : defaultArcStep;
  const double sweep = (k.g2 - k.g1) * (f2 - f1);
  const int32_t steps = std::max(2, int32_t(std::nearbyint(std::abs(sweep) / step)));
  const double a0 = k.g1 + (k.g2 - k.g1) * f1;
  for (int32_t i = 0; i <= steps; i++) {
    const double a = i == steps ? k.g1 + (k.g2 - k.g1) * f2 : a0 + sweep * i / steps;
    ut.add(out, k.x1 + r * std::sin(a), k.y1 + r * std::cos(a), tol);
  }
}

} // namespace

// ---------------------------------------------------------------------------

TbufferLite::TbufferLite() = default;

TbufferLite::~TbufferLite() {
  results.clear();
  resultsi.clear();
}

void TbufferLite::loadLoop(const Txyvalues& xy, double v_, bool closed) {
  loadPath(xy, v_, closed, 0);
}

// Offset links of one line. Repeated consecutive points are skipped (a
// zero-length segment has no bearing); a closed line is closed first when its
// ends differ, and its closing corner is joined like every other corner, so a
// ring's chain always ends where it starts.
void TbufferLite::loadPath(const Txyvalues& xy, double v_, bool closed, double capStep,
                           size_t markSegment, int32_t* markLink) {
  const Ttrig& t = getTrig();
  Txyvalues p;
  p.reserve(xy.size() + 1);
  for (const xyrec& a : xy)
    if (p.empty() || !(a == p.back())) p.push_back(a);
  if (closed && p.size() >= 2) {
    if (getLineman().equal(p.front(), p.back()))
      p.back() = p.front();
    else
      p.push_back(p.front());
    if (p.size() >= 2 && p.back() == p[p.size() - 2]) p.pop_back();
  }
  if (p.size() < 2) return;
  for (Tlink& k : q) k.flags &= ~2;
  const size_t first = q.size();
  q.reserve(first + 3 * p.size());

  // An arc round vertex c when the offset side is the outside of the turn
  // from bearing g1 to g2; a full reversal counts as an outside turn.
  auto corner = [&](const xyrec& c, double g1, double g2) {
    double turn = t.inPi(g2 - g1);
    const bool reversal = std::abs(turn) > pi - reversalSlack;
    if (reversal) turn = v_ > 0 ? -pi : pi;
    if (!(turn / v_ < 0)) return false;
    Tlink k;
    k.x1 = c.x;
    k.y1 = c.y;
    k.curve = v_ > 0 ? 2 : 1;
    k.g1 = t.in2pi(v_ > 0 ? g1 + pi / 2 : g1 - pi / 2);
    k.g2 = k.g1 + turn;
    k.step = reversal ? capStep : 0;
    q.push_back(k);
    return true;
  };
  auto join = [&](double x, double y) {
    const Tlink& last = q.back();
    Tlink k;
    k.x1 = last.x2;
    k.y1 = last.y2;
    k.x2 = x;
    k.y2 = y;
    k.g1 = t.in2pi(t.arcTan(x - k.x1, y - k.y1));
    k.g2 = std::hypot(x - k.x1, y - k.y1);
    q.push_back(k);
  };

  double gPrev = 0, s = 0, c = 0;
  for (size_t n = 0; n + 1 < p.size(); n++) {
    const double dx = p[n + 1].x - p[n].x, dy = p[n + 1].y - p[n].y;
    const double g = t.in2pi(t.arcTan(dx, dy));
    s = std::sin(g + pi / 2);
    c = std::cos(g + pi / 2);
    const double ox = v_ * s, oy = v_ * c;
    if (n > 0 && !corner(p[n], gPrev, g) && q.back().curve == 0 && q.back().g1 != g)
      join(p[n].x + ox, p[n].y + oy);
    Tlink k;
    k.x1 = p[n].x + ox;
    k.y1 = p[n].y + oy;
    k.x2 = p[n + 1].x + ox;
    k.y2 = p[n + 1].y + oy;
    k.g1 = g;
    k.g2 = std::hypot(dx, dy);
    k.flags = n == 0 ? 1 : 0;
    q.push_back(k);
    if (n == markSegment && markLink) *markLink = int32_t(q.size());
    gPrev = g;
  }
  if (closed) {
    const Tlink f = q[first];
    if (!corner(p[0], gPrev, f.g1) && q.back().curve == 0 && q.back().g1 != f.g1) join(f.x1, f.y1);
  } else {
    Tlink k;
    k.x1 = k.x2 = p.back().x + v_ * s;
    k.y1 = k.y2 = p.back().y + v_ * c;
    k.g1 = gPrev;
    k.g2 = 0; // zero length
    q.push_back(k);
  }
  q.back().flags |= 2;
}

bool TbufferLite::selfcuts() {
  u.clear();
  const int32_t count = int32_t(q.size());
  const double r = std::abs(v);
  const double grow = getTrig().equality * std::max(1.0, r);
  std::vector<double> cuts;
  for (int32_t n = 1; n < count; n++)
    if (q[size_t(n)].flags & 1) cuts.push_back(n);
  // The first and last links of a closed loop are neighbours too: they only
  // touch where the loop closes.
  std::vector<int32_t> loopEnd(q.size(), -1);
  for (int32_t n = 0; n < count;) {
    int32_t e = n + 1;
    while (e < count && !(q[size_t(e)].flags & 1)) e++;
    const xyrec a = linkPoint(q[size_t(n)], 0, r), b = linkPoint(q[size_t(e - 1)], 1, r);
    if (e - 1 > n && std::abs(a.x - b.x) <= grow && std::abs(a.y - b.y) <= grow)
      loopEnd[size_t(n)] = e - 1;
    n = e;
  }
  std::vector<Box> boxes;
  boxes.reserve(q.size());
  for (const Tlink& k : q) boxes.push_back(linkBox(k, r, grow));
  BoxTree tree;
  tree.build(boxes);
  CrossFinder finder(q, r, cuts);
  std::string step = "lineline";
  try {
    for (int32_t n = 0; n < count; n++) {
      tree.query(boxes[size_t(n)], [&](int32_t i) {
        if ((i >= n + 2 && i != loopEnd[size_t(n)]) || (i == n + 1 && (q[size_t(i)].flags & 1)))
          finder.pair(n, i);
        return true;
      });
    }
  } catch (const std::exception&) {
    geom::report(step);
  }
  foverlap = finder.overlapped;
  std::sort(cuts.begin(), cuts.end());
  u = std::move(cuts);
  return !u.empty();
}

// A piece ending on a whole position k ends at the end of link k - 1, so a
// piece reaching a loop's end or the chain's end keeps its last point. Points
// nearer than a billionth of (1 + |v|) to the one before are repeats (an
// arc's ends and its straight neighbours' ends differ in the last bits).
Txyvalues TbufferLite::getextract(double u1, double u2) {
  Tutil& ut = getUtil();
  ut.allowduplicates = false;
  Txyvalues out;
  const int32_t count = int32_t(q.size());
  if (count == 0) return out;
  const double r = std::abs(v);
  const double tol = samePoint * (1 + r);
  u1 = std::clamp(u1, 0.0, double(count));
  u2 = std::clamp(u2, 0.0, double(count));
  int32_t k1 = std::min(int32_t(std::floor(u1)), count - 1);
  const double f1 = u1 - k1;
  if (!(u2 > u1)) {
    ut.add(out, linkPoint(q[size_t(k1)], f1, r));
    return out;
  }
  int32_t k2 = int32_t(std::floor(u2));
  double f2 = u2 - k2;
  if (f2 == 0) {
    k2--;
    f2 = 1;
  }
  for (int32_t k = k1; k <= k2; k++) {
    const Tlink& l = q[size_t(k)];
    const double fa = k == k1 ? f1 : 0, fb = k == k2 ? f2 : 1;
    if (l.curve == 0) {
      const xyrec a = linkPoint(l, fa, r), b = linkPoint(l, fb, r);
      ut.add(out, a.x, a.y, tol);
      ut.add(out, b.x, b.y, tol);
    } else {
      addArc(out, l, fa, fb, r, tol);
    }
  }
  if (k1 == k2 && q[size_t(k1)].curve == 0 && out.size() == 2)
    out.insert(out.begin() + 1, {(out[0].x + out[1].x) / 2, (out[0].y + out[1].y) / 2});
  return out;
}

int32_t TbufferLite::loadRound(const Txyvalues& xy, double v_, double capStep) {
  Txyvalues path = xy;
  path.insert(path.end(), xy.rbegin() + 1, xy.rend());
  int32_t rightEnd = 0;
  loadPath(path, v_, true, capStep, xy.size() - 2, &rightEnd);
  return rightEnd;
}

void TbufferLite::makecut(const Txyvalues& chain, const TpolyXyValues& poly) {
  cutAndKeep(chain, poly, double(q.size()));
}

void TbufferLite::cutAndKeep(const Txyvalues& chain, const TpolyXyValues& poly, double keepBelow) {
  TlineMan& lm = getLineman();
  const double minArea = v * v / 100;
  const double r = std::abs(v);
  const double count = double(q.size());
  selfcuts();
  if (keepBelow > 0 && keepBelow < count)
    u.insert(std::upper_bound(u.begin(), u.end(), keepBelow), keepBelow);
  std::vector<double> ends;
  ends.reserve(u.size() + 2);
  ends.push_back(0);
  ends.insert(ends.end(), u.begin(), u.end());
  ends.push_back(count);
  const SourceIndex source(chain.empty() ? poly : TpolyXyValues{chain});

  // A point on the chain in the middle of the piece's longest link span: it
  // lies exactly at the distance from its own source segment or vertex.
  auto probe = [&](double a, double b) {
    int32_t best = -1;
    double bestLen = -1, bestF = 0;
    const int32_t k1 = int32_t(std::floor(a));
    for (int32_t k = k1; k < b && k < int32_t(count); k++) {
      const Tlink& l = q[size_t(k)];
      const double fa = k == k1 ? a - k : 0, fb = std::min(1.0, b - k);
      const double len = (fb - fa) * (l.curve == 0 ? l.g2 : r * std::abs(l.g2 - l.g1));
      if (len > bestLen) {
        best = k;
        bestLen = len;
        bestF = (fa + fb) / 2;
      }
    }
    return linkPoint(q[size_t(std::max(best, 0))], bestF, r);
  };

  const size_t firstNew = results.size();
  std::vector<std::pair<double, double>> spans; // chain positions of each kept piece
  for (size_t i = 0; i + 1 < ends.size() && ends[i] < keepBelow; i++) {
    try {
      if (ends[i + 1] <= ends[i]) continue;
      if (purge && source.nearer(probe(ends[i], ends[i + 1]), r * purgeFactor)) continue;
      Txyvalues piece = getextract(ends[i], ends[i + 1]);
      if (piece.size() < 2) continue;
      if (lm.closed(piece) && std::abs(lm.area(piece)) < minArea) continue;
      results.push_back(std::move(piece));
      spans.push_back({ends[i], ends[i + 1]});
    } catch (const std::exception&) {
      // A piece that cannot be judged is dropped; the others go on.
    }
  }
  if (foverlap) dropRepeats(firstNew, spans);
  u.clear();
  q.clear();
}

// Where the line runs back over itself its offsets lie on one another and
// give the same piece twice: once in the same direction (one is kept) or once
// each way (a seam inside the buffer: both go). Pieces are compared by the
// links they run along (straight stretches by their ends, arcs by centre and
// ends), since arcs of the same stretch may be drawn at different spacings.
void TbufferLite::dropRepeats(size_t from, const std::vector<std::pair<double, double>>& spans) {
  TpolyXyValues& pieces = results;
  const double tol = getTrig().equality;
  const double r = std::abs(v);
  auto near = [&](const xyrec& a, const xyrec& b) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol;
  };
  struct Span {
    int32_t curve;
    xyrec c, a, b;
  };
  auto shape = [&](double u1, double u2) {
    std::vector<Span> out;
    const int32_t count = int32_t(q.size());
    const int32_t k1 = std::min(int32_t(std::floor(u1)), count - 1);
    int32_t k2 = int32_t(std::floor(u2));
    double f2 = u2 - k2;
    if (f2 == 0) {
      k2--;
      f2 = 1;
    }
    for (int32_t k = k1; k <= k2 && k < count; k++) {
      const Tlink& l = q[size_t(k)];
      const double fa = k == k1 ? u1 - k1 : 0, fb = k == k2 ? f2 : 1;
      Span sp{l.curve, {l.x1, l.y1}, linkPoint(l, fa, r), linkPoint(l, fb, r)};
      if (!near(sp.a, sp.b)) out.push_back(sp);
    }
    return out;
  };
  std::vector<std::vector<Span>> shapes;
  for (const auto& sp : spans) shapes.push_back(shape(sp.first, sp.second));
  auto same = [&](size_t i, size_t j, bool reversed) {
    const std::vector<Span>& a = shapes[i - from];
    const std::vector<Span>& b = shapes[j - from];
    if (a.size() != b.size() || a.empty()) return false;
    for (size_t k = 0; k < a.size(); k++) {
      const Span& x = a[k];
      const Span& y = reversed ? b[b.size() - 1 - k] : b[k];
      const int32_t yc = reversed && y.curve != 0 ? 3 - y.curve : y.curve;
      if (x.curve != yc || !near(x.a, reversed ? y.b : y.a) || !near(x.b, reversed ? y.a : y.b))
        return false;
      if (x.curve != 0 && !near(x.c, y.c)) return false;
    }
    return true;
  };
  struct Key {
    double x;
    size_t piece;
  };
  std::vector<Key> fronts;
  for (size_t i = from; i < pieces.size(); i++) fronts.push_back({pieces[i].front().x, i});
  std::sort(fronts.begin(), fronts.end(), [](const Key& a, const Key& b) { return a.x < b.x; });
  std::vector<char> drop(pieces.size(), 0);
  for (size_t i = from; i < pieces.size(); i++) {
    if (drop[i]) continue;
    for (const bool reversed : {false, true}) {
      const double x = reversed ? pieces[i].back().x : pieces[i].front().x;
      auto it = std::lower_bound(fronts.begin(), fronts.end(), x - tol,
                                 [](const Key& a, double v) { return a.x < v; });
      for (; it != fronts.end() && it->x <= x + tol; ++it) {
        const size_t j = it->piece;
        if (j <= i || drop[j] || !same(i, j, reversed)) continue;
        drop[j] = 1;
        if (reversed) {
          drop[i] = 1;
          break;
        }
      }
      if (drop[i]) break;
    }
  }
  size_t w = from;
  for (size_t i = from; i < pieces.size(); i++) {
    if (drop[i]) continue;
    if (w != i) pieces[w] = std::move(pieces[i]);
    w++;
  }
  pieces.resize(w);
}

bool TbufferLite::DistanceLessThan(double x, double y, double d, const Txyvalues& xy) {
  if (xy.empty() || d < 0) return false;
  if (xy.size() == 1) return std::hypot(xy[0].x - x, xy[0].y - y) < d;
  const Ttrig& t = getTrig();
  for (size_t i = 1; i < xy.size(); i++) {
    const xyrec& a = xy[i - 1];
    const xyrec& b = xy[i];
    if (i > 1 && !t.ExtentsIntersect(x - d, y - d, x + d, y + d, a.x, a.y, b.x, b.y)) continue;
    double u_, xc, yc;
    if (geom::toSegment(x, y, a.x, a.y, b.x, b.y, u_, xc, yc) < d) return true;
  }
  return false;
}

bool TbufferLite::DistanceLessThan(double x, double y, double d, const TpolyXyValues& xy) {
  for (const Txyvalues& p : xy)
    if (DistanceLessThan(x, y, d, p)) return true;
  return false;
}

// Joins outline pieces end to end: each piece's last point joins the nearest
// first point of another piece lying within the shared tolerance that no piece
// has joined yet, found through a sorted list, so thousands of pieces join in
// n log n. The pieces run one way round the outline, so where two rings touch
// at a point any such pairing still closes rings (StitchLines, which joins
// only where exactly one other end meets, would leave them open there).
// StitchLines then closes the rings and joins whatever is left.
void TbufferLite::stitch(TpolyXyValues& lines) {
  const double tol = getTrig().equality;
  const size_t n = lines.size();
  if (n >= 3) {
    struct Start {
      double x, y;
      int32_t line;
    };
    std::vector<Start> starts;
    starts.reserve(n);
    for (size_t i = 0; i < n; i++)
      if (lines[i].size() >= 2)
        starts.push_back({lines[i].front().x, lines[i].front().y, int32_t(i)});
    std::sort(starts.begin(), starts.end(),
              [](const Start& a, const Start& b) { return a.x < b.x; });
    std::vector<int32_t> next(n, -1), prev(n, -1);
    for (size_t i = 0; i < n; i++) {
      if (lines[i].size() < 2) continue;
      const xyrec& e = lines[i].back();
      const xyrec& f = lines[i].front();
      if (std::abs(e.x - f.x) < tol && std::abs(e.y - f.y) < tol) continue; // closes itself
      auto it = std::lower_bound(starts.begin(), starts.end(), e.x - tol,
                                 [](const Start& a, double x) { return a.x < x; });
      int32_t best = -1;
      double bestD = 0;
      for (; it != starts.end() && it->x < e.x + tol; ++it) {
        if (it->line == int32_t(i) || prev[size_t(it->line)] >= 0 || std::abs(it->y - e.y) >= tol)
          continue;
        const double d = std::hypot(it->x - e.x, it->y - e.y);
        if (best < 0 || d < bestD) {
          best = it->line;
          bestD = d;
        }
      }
      if (best < 0) continue;
      next[i] = best;
      prev[size_t(best)] = int32_t(i);
    }
    TpolyXyValues joined;
    std::vector<bool> done(n, false);
    auto walk = [&](size_t start) {
      Txyvalues line = std::move(lines[start]);
      done[start] = true;
      for (int32_t k = next[start]; k >= 0 && !done[size_t(k)]; k = next[size_t(k)]) {
        done[size_t(k)] = true;
        const Txyvalues& piece = lines[size_t(k)];
        line.insert(line.end(), piece.begin() + 1, piece.end());
      }
      joined.push_back(std::move(line));
    };
    for (size_t i = 0; i < n; i++)
      if (!done[i] && prev[i] < 0) walk(i);
    for (size_t i = 0; i < n; i++)
      if (!done[i]) walk(i); // rings: every piece has one before it
    lines = std::move(joined);
  }
  getLineman().StitchLines(lines);
  // A ring closes exactly: its last point is its first.
  for (Txyvalues& line : lines)
    if (line.size() >= 4 && std::abs(line.back().x - line.front().x) <= tol &&
        std::abs(line.back().y - line.front().y) <= tol)
      line.back() = line.front();
}

bool TbufferLite::allClosed() const {
  for (const Txyvalues& r : results)
    if (r.size() < 4 || !(r.front() == r.back())) return false;
  return true;
}

// The buffer of a line as the union of the buffers of its segments, each a
// segment with half circles of `capSteps` steps round its ends: the outline
// where a line runs back along itself or over its own vertices.
void TbufferLite::unionOfSegments(const Txyvalues& xy, double r, int32_t capSteps) {
  results.clear();
  TlineMan& lm = getLineman();
  TpolyXyValues acc;
  for (size_t i = 0; i + 1 < xy.size(); i++) {
    const xyrec& a = xy[i];
    const xyrec& b = xy[i + 1];
    const double f = std::atan2(b.y - a.y, b.x - a.x);
    Txyvalues capsule;
    // Clockwise (y up): forward along the left side, round the end, back
    // along the right side and round the start.
    for (int32_t k = 0; k <= capSteps; k++) {
      const double t = f + pi / 2 - k * pi / capSteps;
      capsule.push_back({b.x + r * std::cos(t), b.y + r * std::sin(t)});
    }
    for (int32_t k = 0; k <= capSteps; k++) {
      const double t = f - pi / 2 - k * pi / capSteps;
      capsule.push_back({a.x + r * std::cos(t), a.y + r * std::sin(t)});
    }
    capsule.push_back(capsule.front());
    if (acc.empty()) {
      acc.push_back(std::move(capsule));
      continue;
    }
    TpolyPolyXYvalues united;
    geom::unitePolygons(lm, acc, {capsule}, 1e-9 * std::max(1.0, r), united);
    acc.clear();
    for (TpolyXyValues& poly : united)
      for (Txyvalues& ring : poly) acc.push_back(std::move(ring));
  }
  results = std::move(acc);
}

// A ring's buffer on its inside holds no holes and no rings running against
// the ring: such pieces, and pieces that do not close, are left out. A ring
// without area has no inside; outwards it gives its outline, clockwise.
void TbufferLite::keepRingPieces(const Txyvalues& xy, double v_) {
  const double ringArea = geom::signedArea(xy);
  const bool inward = ringArea == 0 ? v_ > 0 : (ringArea > 0) == (v_ > 0);
  for (size_t i = results.size(); i-- > 0;) {
    const Txyvalues& r = results[i];
    bool keep = r.size() >= 4 && r.front() == r.back();
    if (keep && inward) keep = ringArea != 0 && (geom::signedArea(r) > 0) == (ringArea > 0);
    if (!keep) results.erase(results.begin() + std::ptrdiff_t(i));
  }
  if (ringArea == 0)
    for (Txyvalues& r : results)
      if (geom::signedArea(r) < 0) std::reverse(r.begin(), r.end());
}

// ---------------------------------------------------------------------------

void TbufferLite::runLine(const Txyvalues& xy, double v_, bool closed) {
  results.clear();
  q.clear();
  u.clear();
  v = v_;
  if (!(v_ != 0 && std::isfinite(v_))) return;
  std::string step = "xa";
  try {
    if (closed) {
      loadLoop(xy, v_, true);
      step = "xb";
      makecut(xy, {});
    } else {
      // The right side is cut where it meets the rest of the outline round
      // the line too, so no piece runs into the line's reach beyond its ends
      // or across its other side.
      Txyvalues p;
      for (const xyrec& a : xy)
        if (p.empty() || !(a == p.back())) p.push_back(a);
      if (p.size() < 2) return;
      const int32_t rightEnd = loadRound(p, v_, 0);
      step = "xb";
      cutAndKeep(p, {}, rightEnd);
    }
  } catch (const std::exception&) {
    geom::report(step);
    q.clear();
    u.clear();
  }
}

void TbufferLite::execute(const Txyvalues& xy, double v_, bool closed) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  runLine(xy, v_, closed);
}

void TbufferLite::executeClosed(const Txyvalues& xy, double v_) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  if (xy.size() <= 3) return;
  std::string step = "aa";
  try {
    if (withoutAreaGB(xy)) {
      // A ring without area (a line walked out and back, crossing itself or
      // not) has no inside: shrunk it is nothing, grown the zone round its
      // segments, holes where the line closes loops.
      results.clear();
      q.clear();
      u.clear();
      v = v_;
      if (!(v_ < 0 && std::isfinite(v_))) return;
      // Built about the ring's first point: the union's crossings keep
      // their digits at national-grid coordinates.
      const xyrec o = xy[0];
      Txyvalues p;
      for (const xyrec& a : xy) {
        const xyrec b{a.x - o.x, a.y - o.y};
        if (p.empty() || !(b == p.back())) p.push_back(b);
      }
      unionOfSegments(p, -v_, 12);
      for (Txyvalues& r : results)
        for (xyrec& a : r) a = {a.x + o.x, a.y + o.y};
      return;
    }
    runLine(xy, v_, true);
    step = "bb";
    TlineMan& lm = getLineman();
    const double near = ringPieceFactor * std::abs(v_);
    // A piece lies on the side of the ring asked for: the offset round the
    // tip of a spike keeps its distance from the spike but lies outside a
    // shrunk ring (inside a grown one), and is no part of the buffer.
    const bool inward = (geom::signedArea(xy) > 0) == (v_ > 0);
    const TpolyXyValues ring{xy};
    for (size_t i = results.size(); i-- > 0;) {
      double x = 0, y = 0;
      lm.LineMidPoint(x, y, results[i]);
      if (DistanceLessThan(x, y, near, xy) || lm.inPolygon(x, y, ring) != inward)
        results.erase(results.begin() + std::ptrdiff_t(i));
    }
    stitch(results);
    keepRingPieces(xy, v_);
  } catch (const std::exception&) {
    geom::report(step + " " + std::to_string(results.size()));
    results.clear();
  }
}

void TbufferLite::executeTorus(const Txyvalues& xy, double v_) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  runLine(xy, v_, true);
  TpolyXyValues first = results;
  runLine(xy, -v_, true);
  for (Txyvalues& p : first) results.push_back(std::move(p));
}

void TbufferLite::execute(const TpolyXyValues& xy, double v_) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  if (xy.size() == 1 && xy[0].size() == 1) {
    execute(xy[0][0].x, xy[0][0].y, v_);
    return;
  }
  results.clear();
  q.clear();
  u.clear();
  v = v_;
  if (!(v_ != 0 && std::isfinite(v_))) return;
  std::string step = "xa";
  try {
    TlineMan& lm = getLineman();
    for (const Txyvalues& p : xy) loadLoop(p, v_, lm.closed(p));
    step = "xb";
    makecut({}, xy);
  } catch (const std::exception&) {
    geom::report(step);
    q.clear();
    u.clear();
  }
}

void TbufferLite::execute(double x, double y, double v_) {
  if (!geom::usable(x, y, v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  results.clear();
  v = v_;
  Txyvalues c;
  c.reserve(101);
  for (int32_t i = 0; i <= 100; i++)
    c.push_back({x + v_ * std::sin(i * pi / 50), y + v_ * std::cos(i * pi / 50)});
  c.back() = c.front();
  results.push_back(std::move(c));
}

void TbufferLite::execute(const Tpoints& xy, double v_, bool closed) {
  if (!geom::usable(v_)) {
    resultsi.clear();
    geom::refuse(*this);
    return;
  }
  resultsi.clear();
  Txyvalues w;
  w.reserve(xy.size());
  for (const TPoint& p : xy) w.push_back({double(p.x), double(p.y)});
  getUtil().allowduplicates = false;
  runLine(w, v_, closed);
  for (const Txyvalues& piece : results) {
    Tpoints out;
    for (const xyrec& p : piece) {
      const TPoint r{int32_t(std::nearbyint(p.x)), int32_t(std::nearbyint(p.y))};
      if (out.empty() || !(out.back() == r)) out.push_back(r);
    }
    if (out.size() > 1) resultsi.push_back(std::move(out));
  }
}

} // namespace korvane
