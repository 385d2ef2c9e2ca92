// TlineNet: load, loadRelevantLines, extendLines and findIntersections.
#include <cmath>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "topology/r_PolyClip.h"
#include "topology/r_linkBase.h"
#include "topology/r_nodesLinks.h"

namespace korvane {

namespace {

void showPercentLN(double startPc, double finishPc, double pc) {
  if (startPc != finishPc && topologyBusyPercent) topologyBusyPercent(pc);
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

void TlineNet::findIntersections() {
  setproc("findIntersections");
  ProcGuard guard(*this);
  intersect.clear();
  if (!pi) pi = std::make_unique<TpolyIntersect>();
  const int32_t n = int32_t(xy.size());
  if (n > 1) {
    br.assign(size_t(n), boxrec{});
    TlineMan& lm = getLineman();
    for (int32_t i = 0; i < n; i++) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      lm.bounds(x1, y1, x2, y2, xy[size_t(i)]);
      br[size_t(i)] = {x1, y2, x2, y1};
    }
    Ttrig& tr = getTrig();
    for (int32_t i = 0; i + 1 < n; i++) {
      showPercentLN(startPc, finishPc, startPc + (finishPc - startPc) * i / n * 0.8);
      pi = std::make_unique<TpolyIntersect>();
      const boxrec& a = br[size_t(i)];
      for (int32_t j = i + 1; j < n; j++) {
        const boxrec& b = br[size_t(j)];
        if (!tr.BoxesIntersect(a.left, a.bottom, a.right, a.top, b.left, b.bottom, b.right, b.top))
          continue;
        if (!pi->intersects(xy[size_t(i)], xy[size_t(j)])) continue;
        for (size_t k = 0; k < pi->results.size() && k < pi->resultsXY.size(); k++) {
          const xyrec& p = pi->resultsXY[k];
          intersect.push_back({i, p.x, p.y, pi->results[k].x});
          intersect.push_back({j, p.x, p.y, pi->results[k].y});
        }
      }
    }
  }
  if (!intersect.empty()) {
    Tutil& ut = getUtil();
    TlineMan& lm = getLineman();
    for (int32_t i = n - 1; i >= 0; i--) {
      const double cur = double(xy.size());
      showPercentLN(startPc, finishPc,
                    startPc + (finishPc - startPc) * ((cur - i) * 0.2 / cur + 0.8));
      xyu.clear();
      const double last = double(xy[size_t(i)].size()) - 1;
      for (const intersectRec& r : intersect)
        if (r.index == i && r.u > 0 && r.u < last) ut.addSorted(xyu, r.x, r.y, r.u);
      for (size_t k = xyu.size(); k-- > 0;) {
        const xyzrec& c = xyu[k];
        Txyvalues second;
        const int32_t seg = int32_t(std::floor(c.z));
        if (!lm.splitChain(xy[size_t(i)], second, seg, c.z - seg)) continue;
        second.front() = {c.x, c.y};
        xy[size_t(i)].back() = {c.x, c.y};
        xy.push_back(std::move(second));
      }
    }
  }
  xyu.clear();
  br.clear();
  intersect.clear();
  tidyCoordinates(xy);
}

} // namespace korvane
