// TlineNet: load, loadRelevantLines, extendLines and findIntersections.
#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "geometry/r_Geom.h"
#include "topology/r_PolyClip.h"
#include "topology/r_linkBase.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_noding.h"

namespace korvane {

namespace {

void showPercentLN(double startPc, double finishPc, double pc) {
  if (startPc != finishPc) progressAlone().percent(pc);
}

// Moves xy[end] v further from xy[from], the nearest point before it that
// differs from it; nothing when every point equals xy[end].
void extendEndLN(Txyvalues& xy, size_t end, bool atStart, double v) {
  const xyrec p = xy[end];
  const size_t n = xy.size();
  for (size_t k = 1; k < n; k++) {
    const xyrec& q = xy[atStart ? k : n - 1 - k];
    const double d = std::hypot(p.x - q.x, p.y - q.y);
    if (!(d > 0)) continue;
    xy[end] = {q.x + (p.x - q.x) * (d + v) / d, q.y + (p.y - q.y) * (d + v) / d};
    return;
  }
}

// Whether segments a < b of one line follow each other (only segments of no
// length between them), so that b's start is the vertex that ends a: the
// line's own joint, no crossing.
bool sharedVertexLN(const Txyvalues& l, int32_t a, int32_t b) {
  for (int32_t v = a + 1; v < b; v++)
    if (!(l[size_t(v) + 1] == l[size_t(a) + 1])) return false;
  return true;
}

} // namespace

TlineNet::TlineNet() = default;
TlineNet::~TlineNet() = default;

void TlineNet::load(TgobArray& source) {
  xy.clear();
  for (int32_t i = 0; i < source.getcount(); i++) {
    Tgob* ob = source.getItem(i);
    if (!ob || (ob->fobtype != o_line && ob->fobtype != o_polyGon)) continue;
    for (const Txyvalues& part : ob->xy) xy.push_back(part);
  }
}

void TlineNet::loadRelevantLines(const TpolyXyValues& lines, double x1, double y1, double x2,
                                 double y2) {
  xy.clear();
  Ttrig& tr = getTrig();
  x1 -= 1;
  y1 -= 1;
  x2 += 1;
  y2 += 1;
  for (const Txyvalues& line : lines) {
    Txyvalues run;
    for (size_t i = 0; i + 1 < line.size(); i++) {
      double sx1 = line[i].x, sx2 = line[i + 1].x, sy1 = line[i].y, sy2 = line[i + 1].y;
      tr.order(sx1, sx2);
      tr.order(sy1, sy2);
      if (tr.BoxesIntersect(sx1, sy1, sx2, sy2, x1, y1, x2, y2)) {
        if (run.empty()) run.push_back(line[i]);
        if (!(run.back() == line[i + 1])) run.push_back(line[i + 1]);
      } else if (!run.empty()) {
        xy.push_back(std::move(run));
        run.clear();
      }
    }
    if (!run.empty()) xy.push_back(std::move(run));
  }
}

// Each end moves along the bearing of its end segment as it was before the
// call, so a two-point line grows from both of its original ends. A
// zero-length end segment takes the bearing from the nearest distinct point.
void TlineNet::extendLines(double v) {
  for (Txyvalues& line : xy) {
    if (line.size() < 2) continue;
    const Txyvalues before = line;
    Txyvalues work = before;
    extendEndLN(work, work.size() - 1, false, v);
    line.back() = work.back();
    work = before;
    extendEndLN(work, 0, true, v);
    line.front() = work.front();
  }
}

// Crossings are found segment against segment through a grid of their boxes,
// with an absolute tolerance on the grid of the lines' extent: a crossing is
// at a line's end only when it lies that close to the end, however long the
// segment. A line is split at its own vertex when another line crosses
// there, where another line's end lies on it, and where it crosses or
// touches itself (away from the joints of its consecutive segments).
void TlineNet::findIntersections() {
  setproc("findIntersections");
  ProcGuard guard(*this);
  intersect.clear();
  const int32_t n = int32_t(xy.size());
  struct TsegLN {
    int32_t line, seg;
  };
  std::vector<TsegLN> segs;
  std::vector<double> boxes;
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  for (int32_t i = 0; i < n; i++) {
    const Txyvalues& l = xy[size_t(i)];
    for (size_t k = 0; k + 1 < l.size(); k++) {
      segs.push_back({i, int32_t(k)});
      x1 = std::min({x1, l[k].x, l[k + 1].x});
      y1 = std::min({y1, l[k].y, l[k + 1].y});
      x2 = std::max({x2, l[k].x, l[k + 1].x});
      y2 = std::max({y2, l[k].y, l[k + 1].y});
    }
  }
  if (!segs.empty()) {
    const double tol = topo::nodingTolerance(x1, y1, x2, y2);
    boxes.resize(4 * segs.size());
    for (size_t s = 0; s < segs.size(); s++) {
      const Txyvalues& l = xy[size_t(segs[s].line)];
      const xyrec &p = l[size_t(segs[s].seg)], &q = l[size_t(segs[s].seg) + 1];
      double* b = &boxes[4 * s];
      b[0] = std::min(p.x, q.x) - tol;
      b[1] = std::min(p.y, q.y) - tol;
      b[2] = std::max(p.x, q.x) + tol;
      b[3] = std::max(p.y, q.y) + tol;
    }
    std::vector<xyrec> ends(2 * segs.size());
    for (size_t s = 0; s < segs.size(); s++) {
      const Txyvalues& l = xy[size_t(segs[s].line)];
      ends[2 * s] = l[size_t(segs[s].seg)];
      ends[2 * s + 1] = l[size_t(segs[s].seg) + 1];
    }
    topo::TsegGridNO grid;
    grid.buildSegments(boxes, ends, segs.size(), tol);
    std::vector<int32_t> near;
    for (size_t s = 0; s < segs.size(); s++) {
      if ((s & 1023) == 0)
        showPercentLN(startPc, finishPc,
                      startPc + (finishPc - startPc) * double(s) / double(segs.size()) * 0.8);
      grid.near(s, near);
      const TsegLN& A = segs[s];
      const Txyvalues& la = xy[size_t(A.line)];
      for (int32_t jj : near) {
        const TsegLN& B = segs[size_t(jj)];
        if (size_t(jj) < s) continue;
        const Txyvalues& lb = xy[size_t(B.line)];
        topo::TmeetNO m[2];
        const int32_t mc = topo::segmentsMeet(la[size_t(A.seg)], la[size_t(A.seg) + 1],
                                              lb[size_t(B.seg)], lb[size_t(B.seg) + 1], tol, m);
        for (int32_t k = 0; k < mc; k++) {
          if (B.line == A.line && m[k].ta == 1 && m[k].tb == 0 && sharedVertexLN(la, A.seg, B.seg))
            continue;
          // Where an end of either segment is the place, the point is that end.
          xyrec p{m[k].x, m[k].y};
          if (m[k].ta == 0 || m[k].ta == 1)
            p = la[size_t(A.seg) + size_t(m[k].ta)];
          else if (m[k].tb == 0 || m[k].tb == 1)
            p = lb[size_t(B.seg) + size_t(m[k].tb)];
          intersect.push_back({A.line, p.x, p.y, A.seg + m[k].ta});
          intersect.push_back({B.line, p.x, p.y, B.seg + m[k].tb});
        }
      }
    }
  }
  if (!intersect.empty()) {
    std::vector<std::vector<xyzrec>> at(static_cast<size_t>(n));
    for (const intersectRec& r : intersect) {
      const double last = double(xy[size_t(r.index)].size()) - 1;
      if (r.u > 0 && r.u < last) at[size_t(r.index)].push_back({r.x, r.y, r.u});
    }
    for (int32_t i = 0; i < n; i++) {
      std::vector<xyzrec>& cuts = at[size_t(i)];
      if (cuts.empty()) continue;
      showPercentLN(startPc, finishPc, startPc + (finishPc - startPc) * (0.8 + 0.2 * i / n));
      std::sort(cuts.begin(), cuts.end(),
                [](const xyzrec& a, const xyzrec& b) { return a.z < b.z; });
      const Txyvalues line = xy[size_t(i)];
      TpolyXyValues pieces;
      Txyvalues cur{line[0]};
      size_t v = 1; // next vertex of the line to copy
      for (const xyzrec& c : cuts) {
        const double seg = std::floor(c.z);
        // Vertices up to and including the cut's segment start.
        while (v < line.size() && double(v) <= seg) cur.push_back(line[v++]);
        const xyrec p{c.x, c.y};
        if (!(cur.back() == p)) cur.push_back(p);
        if (double(v) == c.z && v < line.size()) v++; // the cut is this vertex
        if (cur.size() >= 2) {
          pieces.push_back(std::move(cur));
          cur = Txyvalues{p};
        }
      }
      while (v < line.size()) {
        if (!(cur.back() == line[v])) cur.push_back(line[v]);
        v++;
      }
      if (cur.size() >= 2) pieces.push_back(std::move(cur));
      if (pieces.empty()) continue;
      xy[size_t(i)] = std::move(pieces[0]);
      for (size_t k = 1; k < pieces.size(); k++) xy.push_back(std::move(pieces[k]));
    }
  }
  xyu.clear();
  br.clear();
  intersect.clear();
  tidyCoordinates(xy);
}

} // namespace korvane
