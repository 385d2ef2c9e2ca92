// Faces of noded lines by class, even-odd tests and the near index.
#include "topology/r_zoneFaces.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/r_Data.h"
#include "topology/r_VecTidy.h"
#include "topology/r_linkBase.h"
#include "topology/r_nodesLinks.h"

namespace korvane::zone {

bool inRing(double x, double y, const Txyvalues& ring) {
  const size_t n = ring.size();
  if (n < 3) return false;
  bool in = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const xyrec& a = ring[i];
    const xyrec& b = ring[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

double distanceToLine(double x, double y, const Txyvalues& line) {
  if (line.empty()) return std::numeric_limits<double>::infinity();
  if (line.size() == 1) return std::hypot(x - line[0].x, y - line[0].y);
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < line.size(); i++) {
    const double ax = line[i].x, ay = line[i].y;
    const double dx = line[i + 1].x - ax, dy = line[i + 1].y - ay;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  return best;
}

bool TringSet::inside(double x, double y) const {
  bool in = false;
  for (const Txyvalues& r : frings)
    if (inRing(x, y, r)) in = !in;
  return in;
}

void TnearIndex::add(const TpolyXyValues& parts, double width) {
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  for (const Txyvalues& r : parts)
    for (const xyrec& p : r) {
      x1 = std::min(x1, p.x);
      y1 = std::min(y1, p.y);
      x2 = std::max(x2, p.x);
      y2 = std::max(y2, p.y);
    }
  if (!(x1 <= x2)) return;
  fparts.push_back(parts);
  fwidth.push_back(width);
  fboxes.insert(fboxes.end(), {x1 - width, y1 - width, x2 + width, y2 + width});
  fbuilt = false;
}

void TnearIndex::build() {
  if (!fparts.empty()) fgrid.build(fboxes, fparts.size());
  fbuilt = true;
}

int32_t TnearIndex::firstInside(double x, double y) {
  if (fparts.empty()) return -1;
  if (!fbuilt) build();
  const double box[4] = {x, y, x, y};
  fgrid.query(box, fout);
  std::sort(fout.begin(), fout.end());
  for (int32_t i : fout)
    if (TringSet(fparts[size_t(i)]).inside(x, y)) return i;
  return -1;
}

void TnearIndex::allInside(double x, double y, std::vector<int32_t>& out) {
  out.clear();
  if (fparts.empty()) return;
  if (!fbuilt) build();
  const double box[4] = {x, y, x, y};
  fgrid.query(box, fout);
  for (int32_t i : fout)
    if (TringSet(fparts[size_t(i)]).inside(x, y)) out.push_back(i);
  std::sort(out.begin(), out.end());
}

bool TnearIndex::inside(double x, double y) {
  return firstInside(x, y) >= 0;
}

bool TnearIndex::within(double x, double y) {
  if (fparts.empty()) return false;
  if (!fbuilt) build();
  const double box[4] = {x, y, x, y};
  fgrid.query(box, fout);
  for (int32_t i : fout) {
    const double w = fwidth[size_t(i)];
    for (const Txyvalues& r : fparts[size_t(i)])
      if (distanceToLine(x, y, r) <= w) return true;
  }
  return false;
}

TexactVertices::TexactVertices(const TpolyXyValues& lines) {
  build(lines, nullptr);
}

void TexactVertices::build(const TpolyXyValues& lines, const TexactVertices* skip) {
  ftol = 0;
  fmask = 0;
  fcells.clear();
  fpoints.clear();
  auto kept = [&](const xyrec& p) { return !skip || !skip->holds(p); };
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  size_t n = 0;
  // The tolerance is that of all the lines, whichever of their vertices are kept.
  for (const Txyvalues& l : lines) {
    for (const xyrec& p : l) {
      n += kept(p);
      x1 = std::min(x1, p.x);
      y1 = std::min(y1, p.y);
      x2 = std::max(x2, p.x);
      y2 = std::max(y2, p.y);
    }
  }
  if (!(x1 <= x2) || n == 0) return;
  ftol = topo::nodingTolerance(x1, y1, x2, y2);
  if (!(ftol > 0) || !std::isfinite(ftol)) return;
  // One bucket per cell key, its vertices in input order: a flat table of
  // keys (open addressing) over runs of one vertex array.
  size_t size = 16;
  while (size < n + n / 2) size *= 2; // at most two thirds full
  fmask = size - 1;
  std::vector<uint64_t> keys(size, 0);
  std::vector<int32_t> slot(size, -1);
  std::vector<int32_t> bucketOf;
  bucketOf.reserve(n);
  std::vector<uint32_t> counts;
  for (const Txyvalues& l : lines)
    for (const xyrec& p : l) {
      if (!kept(p)) continue;
      const uint64_t k = key(cell(p.x), cell(p.y));
      size_t at = home(k);
      while (slot[at] >= 0 && keys[at] != k) at = (at + 1) & fmask;
      if (slot[at] < 0) {
        keys[at] = k;
        slot[at] = int32_t(counts.size());
        counts.push_back(0);
      }
      ++counts[size_t(slot[at])];
      bucketOf.push_back(slot[at]);
    }
  std::vector<uint32_t> fstart(counts.size() + 1, 0);
  for (size_t b = 0; b < counts.size(); b++) fstart[b + 1] = fstart[b] + counts[b];
  fpoints.resize(n);
  std::vector<uint32_t> next(fstart.begin(), fstart.end() - 1);
  size_t i = 0;
  for (const Txyvalues& l : lines)
    for (const xyrec& p : l)
      if (kept(p)) fpoints[next[size_t(bucketOf[i++])]++] = p;
  // Each cell's key and run of points in one entry: a look-up reads one place.
  fcells.assign(size, Tcell{});
  for (size_t at = 0; at < size; at++)
    if (slot[at] >= 0)
      fcells[at] = {keys[at], fstart[size_t(slot[at])], fstart[size_t(slot[at]) + 1]};
}

void TexactVertices::apply(TpolyPolyXYvalues& polys) const {
  if (fpoints.empty()) return;
  for (TpolyXyValues& poly : polys)
    for (Txyvalues& ring : poly)
      for (xyrec& p : ring) {
        const int64_t cx = cell(p.x), cy = cell(p.y);
        double best = ftol;
        const xyrec* pick = nullptr;
        auto scan = [&](int64_t x, int64_t y) {
          const Tcell* c = find(key(x, y));
          if (!c) return;
          for (uint32_t j = c->first; j < c->last; j++) {
            const xyrec& q = fpoints[j];
            const double ex = q.x - p.x, ey = q.y - p.y;
            // A square well beyond best's cannot give a distance within
            // it; only the others are measured exactly.
            if (best > 1e-150 && ex * ex + ey * ey > best * best * (1 + 1e-6)) continue;
            const double d = std::hypot(ex, ey);
            if (d <= best) {
              best = d;
              pick = &q;
            }
          }
        };
        // The point's own cell first: what it finds there (the vertex itself,
        // or most often the one the grid moved by a fraction of the
        // tolerance) rules out the neighbouring cells farther than that.
        scan(cx, cy);
        const double toLeft = p.x - double(cx) * ftol, toRight = double(cx + 1) * ftol - p.x;
        const double toBottom = p.y - double(cy) * ftol, toTop = double(cy + 1) * ftol - p.y;
        for (int64_t dx = -1; dx <= 1; dx++)
          for (int64_t dy = -1; dy <= 1; dy++) {
            if (dx == 0 && dy == 0) continue;
            const double gx = dx < 0 ? toLeft : dx > 0 ? toRight : 0;
            const double gy = dy < 0 ? toBottom : dy > 0 ? toTop : 0;
            // A margin for the cell bounds' rounding.
            if (gx * gx + gy * gy > best * best * (1 + 1e-6) + 1e-6 * ftol * ftol) continue;
            scan(cx + dx, cy + dy);
          }
        if (pick) p = *pick;
      }
}

bool TexactVertices::holds(const xyrec& p) const {
  return !fpoints.empty() && holds(find(key(cell(p.x), cell(p.y))), p);
}

bool TexactVertices::holds(const Tcell* c, const xyrec& p) const {
  if (!c) return false;
  for (uint32_t j = c->first; j < c->last; j++)
    if (fpoints[j].x == p.x && fpoints[j].y == p.y) return true;
  return false;
}

int64_t TexactVertices::cell(double v) const {
  const double c = std::floor(v / ftol);
  if (!(c > -4e18)) return int64_t(-4e18);
  return c < 4e18 ? int64_t(c) : int64_t(4e18);
}

uint64_t TexactVertices::key(int64_t x, int64_t y) {
  return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y);
}

size_t TexactVertices::home(uint64_t k) const {
  return size_t((k * 0xBF58476D1CE4E5B9ull) >> 17) & fmask;
}

const TexactVertices::Tcell* TexactVertices::find(uint64_t k) const {
  for (size_t at = home(k);; at = (at + 1) & fmask) {
    const Tcell& c = fcells[at];
    if (c.last == 0) return nullptr;
    if (c.key == k) return &c;
  }
}

void snapBackVertices(const TpolyXyValues& lines, TpolyPolyXYvalues& polys) {
  TexactVertices(lines).apply(polys);
}

void snapBackVertices(const TpolyXyValues& lines, const TpolyXyValues& noded,
                      TpolyPolyXYvalues& polys) {
  const TexactVertices nodes(noded);
  nodes.apply(polys);
  TexactVertices given;
  given.build(lines, &nodes);
  given.apply(polys);
}

void dissolveFaces(const TpolyXyValues& lines,
                   const std::function<int32_t(double x, double y)>& classOf, int32_t classes,
                   std::vector<TpolyPolyXYvalues>& out, bool degrees, double snap) {
  out.assign(size_t(std::max(classes, 0)), {});
  TkeepEquality keepTol;
  TgobArray work;
  for (const Txyvalues& l : lines)
    if (l.size() >= 2) work.add(o_line, l);
  if (work.count() == 0) return;
  work.updateBounds();
  // The shared tolerance no coarser than the noding's: the faces are traced
  // and judged at the scale of the zone, so that a zone narrower than the
  // default tolerance (a centimetre is 1e-7 in a drawing in degrees) comes
  // out as the same zone drawn in metres.
  getTrig().equality =
      std::min(getTrig().equality, topo::nodingTolerance(work.x1, work.y1, work.x2, work.y2));
  TpolyXyValues noded;
  {
    TvertexTidy vt;
    vt.degrees = degrees;
    if (snap > 0 && std::isfinite(snap)) vt.snap = snap;
    vt.setg(&work);
    vt.SaveAsLines(noded);
  }
  // The network rounds to its coordinate grid; the noded lines as the tidy
  // left them give the crossings back exactly.
  const TpolyXyValues crossings = noded;
  TlinksLite net;
  net.MakeFromLines(noded);
  TgobArray& faces = net.allPolys();
  std::vector<int32_t> cls(size_t(faces.getcount()), -1);
  for (int32_t i = 0; i < faces.getcount(); i++) {
    Tgob* f = faces.getItem(i);
    if (!f || f->xy.empty()) continue;
    double x = 0, y = 0;
    if (!topo::interiorPoint(f->xy, x, y)) continue;
    cls[size_t(i)] = classOf(x, y);
  }
  auto classOfFace = [&](int32_t face) {
    return face >= 0 && size_t(face) < cls.size() ? cls[size_t(face)] : -1;
  };
  for (int32_t c = 0; c < classes; c++) {
    std::vector<int8_t> way(net.links.size(), 0);
    bool anyLink = false;
    for (size_t k = 0; k < net.links.size(); k++) {
      const TlinkLite& l = *net.links[k];
      const bool r = classOfFace(l.rightIndex) == c, lf = classOfFace(l.leftIndex) == c;
      if (r != lf) {
        way[k] = r ? 1 : -1;
        anyLink = true;
      }
    }
    if (anyLink) out[size_t(c)] = topo::boundaryPolygons(net, way);
  }
  // The crossings first, then the input's own vertices over them.
  const TexactVertices nodes(crossings), exact(lines);
  for (TpolyPolyXYvalues& polys : out) {
    nodes.apply(polys);
    exact.apply(polys);
  }
}

} // namespace korvane::zone
