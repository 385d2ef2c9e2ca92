// Tracing the network into polygons: allPolys, makePolys and the trace itself
// (makepolys) with its walks, outer rings and holes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_noding.h"
#include "topology/r_topology_internal.h"

namespace korvane {

namespace {

struct TstepTR {
  int32_t link; // the link's position in the list
  bool forward; // walked along the link's direction (its right side)
};
using TstepsTR = std::vector<TstepTR>;

std::string stepTextTR(const TstepTR& s) {
  char buf[16];
  buf[0] = s.forward ? '+' : '-';
  const auto end = std::to_chars(buf + 1, buf + sizeof buf, s.link).ptr;
  return std::string(buf, size_t(end - buf));
}

// A polygon added to the drawing with the parts moved in, not copied.
int32_t addMovedTR(TgobArray& g, TpolyXyValues&& parts) {
  const int32_t k = g.add(o_polyGon, TpolyXyValues{});
  Tgob* ob = g.a[size_t(k)];
  ob->xy = std::move(parts);
  ob->updateBounds(true);
  return k;
}

// Whether every link of the walk is walked in both directions; s is scratch.
bool enclosesNothingTR(const TstepsTR& steps, std::vector<std::pair<int32_t, bool>>& s) {
  // Mostly told at once: the first link must be walked the other way too.
  if (steps.empty()) return true;
  bool firstBack = false;
  for (const TstepTR& t : steps)
    firstBack = firstBack || (t.link == steps[0].link && t.forward != steps[0].forward);
  if (!firstBack) return false;
  s.clear();
  for (const TstepTR& t : steps) s.push_back({t.link, t.forward});
  std::sort(s.begin(), s.end());
  for (size_t i = 0; i < s.size();) {
    size_t j = i;
    bool fwd = false, back = false;
    for (; j < s.size() && s[j].first == s[i].first; j++) (s[j].second ? fwd : back) = true;
    if (!(fwd && back)) return false;
    i = j;
  }
  return true;
}

// The stored bounds of every object, four numbers each (minx, miny, maxx,
// maxy; an empty slot gets an empty box).
std::vector<double> boxesTR(const TgobArray& g) {
  std::vector<double> b;
  b.reserve(4 * g.a.size());
  for (const Tgob* o : g.a)
    if (o)
      b.insert(b.end(), {o->x1, o->y1, o->x2, o->y2});
    else
      b.insert(b.end(), {1.0, 1.0, 0.0, 0.0});
  return b;
}

} // namespace

TgobArray& TlinksLite::allPolys() {
  if (polys.empty()) polys.push_back(std::make_unique<TgobArray>());
  topo::guarded(*this, "allPolys", [&] {
    fmaxLevel = 0;
    for (auto& l : links) {
      l->level = 0;
      l->leftUsed = l->rightUsed = false;
    }
    makepolys(-2);
  });
  return *polys[0];
}

TgobArray& TlinksLite::makePolys() {
  if (polys.empty()) polys.push_back(std::make_unique<TgobArray>());
  topo::guarded(*this, "makePolys", [&] {
    for (auto& l : links) l->level = 0;
    makepolys(0);
  });
  return *polys[0];
}

void TlinksLite::writeStepTexts() {
  if (!polys.empty()) {
    TgobArray& faces = *polys[0];
    for (const TlaterStep& s : flaterSteps)
      if (s.face >= 0 && size_t(s.face) < faces.a.size() && faces.a[size_t(s.face)])
        faces.a[size_t(s.face)]->getDataList().push_back(stepTextTR({s.link, s.forward}));
  }
  flaterSteps.clear();
  flaterSteps.shrink_to_fit();
}

// The trace. level 0: links above level 0 and left sides without a source
// polygon are left out; -2: every side as allPolys left it; -1 (outline):
// every side of every link, the outermost rings into outer, no holes.
void TlinksLite::makepolys(int32_t level) {
  if (polys.empty()) polys.push_back(std::make_unique<TgobArray>());
  const bool outline = level == -1;
  const int32_t traceLevel = outline ? -1 : 0;
  const int32_t count = int32_t(links.size());
  for (int32_t i = 0; i < count; i++) {
    TlinkLite& l = *links[size_t(i)];
    if (level == 0) {
      l.rightUsed = l.leftUsed = l.level > 0;
      if (l.leftid < 0) l.leftUsed = true;
    } else if (outline) {
      l.rightUsed = l.leftUsed = false;
    }
    l.rightIndex = l.leftIndex = -1;
    l.index = i;
  }
  TgobArray& target = outline ? *outer : *polys[0];
  target.clear();
  const bool later = stepTexts && stepTextsLater && !outline;
  flaterSteps.clear();
  TgobArray temp;
  std::vector<TstepsTR> tempSteps;
  TlineMan& lm = getLineman();
  Tutil& ut = getUtil();

  // Scratch of the walks, kept from one to the next.
  TstepsTR steps;
  Txyvalues path;
  std::vector<std::pair<int32_t, bool>> sides;
  auto walk = [&](TlinkLite* first, bool fwd) {
    (fwd ? first->rightUsed : first->leftUsed) = true;
    const int32_t source = fwd ? first->rightid : first->leftid;
    path.clear();
    steps.clear();
    TlinkLite* cur = first;
    bool dir = fwd;
    for (;;) {
      ut.append(path, cur->xy, !dir);
      steps.push_back({cur->index, dir});
      TnodeLite* node = dir ? cur->finish : cur->start;
      if (!node) break;
      const int32_t arrival = node->spokeOf(cur, !dir);
      if (arrival < 0) break;
      const int64_t ns = int64_t(node->spokes.size());
      const TspokeLite* next = nullptr;
      // The sharpest right turn: the first usable spoke turning anticlockwise
      // from the arrival, the arrival itself last (a dangle's free end).
      for (int64_t k = 1; k <= ns; k++) {
        const TspokeLite& sp = node->spokes[size_t(((arrival - k) % ns + ns) % ns)];
        if (!sp.link->enabled || sp.link->level > traceLevel) continue;
        next = &sp;
        break;
      }
      if (!next) break;
      TlinkLite* nl = next->link;
      const bool nd = next->goingForward;
      if (nl == first && nd == fwd) break;
      bool& used = nd ? nl->rightUsed : nl->leftUsed;
      if (used) break;
      used = true;
      cur = nl;
      dir = nd;
    }
    // A walk that passes every one of its links both ways went round lines
    // that enclose nothing (a tree of dangles): whatever area rounding
    // leaves it, it is no face.
    if (enclosesNothingTR(steps, sides)) return;
    Txyvalues ring(path.begin(), path.end());
    // A spike of no width (out to a point and straight back) encloses nothing.
    for (size_t k = 1; ring.size() >= 5 && k + 1 < ring.size();) {
      if (ring[k - 1] == ring[k + 1]) {
        ring.erase(ring.begin() + long(k), ring.begin() + long(k) + 2);
        if (k > 1) k--;
      } else {
        k++;
      }
    }
    const double a = lm.area(ring);
    if (a > 0) {
      // A ring touching itself is cut into simple loops: clockwise loops
      // (lobes meeting at a point) are faces of their own, each link side
      // marked with the lobe it bounds; anticlockwise loops (inverted holes)
      // are holes of the smallest lobe round them.
      // (A ring left whole moves into its loop: it is then the one face.)
      std::vector<Txyvalues> loops = topo::splitPinches(std::move(ring));
      // A ring passing no point twice moved whole into the one loop (and
      // is left empty): its area is the ring's.
      const bool whole = ring.empty() && loops.size() == 1;
      TpolyPolyXYvalues faces;
      TpolyXyValues holes;
      for (Txyvalues& loop : loops) {
        const double la = whole ? a : lm.area(loop);
        if (la > 0)
          faces.emplace_back().push_back(std::move(loop));
        else if (la < 0)
          holes.push_back(std::move(loop));
      }
      if (faces.empty()) faces.emplace_back().push_back(std::move(ring));
      for (Txyvalues& h : holes) {
        double hx = 0, hy = 0;
        if (!topo::interiorPoint({h}, hx, hy)) continue;
        const double least = std::fabs(lm.area(h));
        size_t best = faces.size();
        for (size_t f = 0; f < faces.size(); f++)
          if (lm.area(faces[f][0]) > least && lm.inLoop(hx, hy, faces[f][0]) &&
              (best == faces.size() || lm.area(faces[f][0]) < lm.area(faces[best][0])))
            best = f;
        if (best < faces.size()) faces[best].push_back(std::move(h));
      }
      // Which face each directed segment bounds.
      std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, size_t> faceOf;
      for (size_t f = 0; f < faces.size() && faces.size() > 1; f++)
        for (const Txyvalues& r : faces[f])
          for (size_t v = 0; v + 1 < r.size(); v++)
            faceOf[{{r[v].x, r[v].y}, {r[v + 1].x, r[v + 1].y}}] = f;
      std::vector<int32_t> index(faces.size());
      for (size_t f = 0; f < faces.size(); f++) {
        index[f] = addMovedTR(target, std::move(faces[f]));
        target.a[size_t(index[f])]->dataid = uint32_t(source);
      }
      const bool textsNow = stepTexts && !later;
      if (faces.size() == 1 && textsNow)
        target.a[size_t(index[0])]->getDataList().reserve(steps.size());
      for (const TstepTR& s : steps) {
        TlinkLite& l = *links[size_t(s.link)];
        size_t f = 0;
        if (faces.size() > 1 && l.xy.size() >= 2) {
          const xyrec p = s.forward ? l.xy[0] : l.xy.back();
          const xyrec q = s.forward ? l.xy[1] : l.xy[l.xy.size() - 2];
          auto it = faceOf.find({{p.x, p.y}, {q.x, q.y}});
          if (it != faceOf.end()) f = it->second;
        }
        (s.forward ? l.rightIndex : l.leftIndex) = index[f];
        if (textsNow)
          target.a[size_t(index[f])]->getDataList().push_back(stepTextTR(s));
        else if (later)
          flaterSteps.push_back({index[f], s.link, s.forward});
      }
    } else if (a < 0) {
      ut.reverse(ring);
      // A ring touching itself (round two polygons that meet at a corner) is
      // cut into simple loops, each a ring of its own: a hole may not touch
      // itself. Each step goes with the loop that holds its first segment.
      std::vector<Txyvalues> loops = topo::splitPinches(ring);
      bool simple = loops.size() >= 2;
      for (const Txyvalues& loop : loops) simple = simple && lm.area(loop) > 0;
      if (!simple) {
        loops.clear();
        loops.push_back(ring);
      }
      std::vector<TstepsTR> loopSteps(loops.size());
      if (loops.size() == 1) {
        loopSteps[0] = steps;
      } else {
        std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, size_t> loopOf;
        for (size_t f = 0; f < loops.size(); f++)
          for (size_t v = 0; v + 1 < loops[f].size(); v++)
            loopOf[{{loops[f][v + 1].x, loops[f][v + 1].y}, {loops[f][v].x, loops[f][v].y}}] = f;
        for (const TstepTR& s : steps) {
          const TlinkLite& l = *links[size_t(s.link)];
          size_t f = 0;
          if (l.xy.size() >= 2) {
            const xyrec p = s.forward ? l.xy[0] : l.xy.back();
            const xyrec q = s.forward ? l.xy[1] : l.xy[l.xy.size() - 2];
            auto it = loopOf.find({{p.x, p.y}, {q.x, q.y}});
            if (it != loopOf.end()) f = it->second;
          }
          loopSteps[f].push_back(s);
        }
      }
      for (size_t f = 0; f < loops.size(); f++) {
        addMovedTR(temp, TpolyXyValues{std::move(loops[f])});
        tempSteps.push_back(std::move(loopSteps[f]));
      }
    }
  };

  int32_t lastPc = -1;
  for (int32_t n = 0; n < count; n++) {
    TlinkLite* l = links[size_t(n)].get();
    if (!l->enabled) continue;
    const int32_t pc = int32_t(std::lround(double(n) * 100 / count));
    if (pc != lastPc) setpercent(pc);
    lastPc = pc;
    if (!l->rightUsed) walk(l, true);
    if (!l->leftUsed) walk(l, false);
  }

  // Outer rings: those whose seed lies inside no larger temporary ring. (A
  // ring's seed may well lie inside a smaller ring nested in it; only a
  // larger ring can hold the ring itself.)
  outer->clear();
  const int32_t tc = temp.getcount();
  std::vector<double> tempAreas(static_cast<size_t>(tc));
  for (int32_t t = 0; t < tc; t++) tempAreas[size_t(t)] = lm.area(temp.a[size_t(t)]->xy[0]);
  std::vector<double> tempBoxes = boxesTR(temp);
  topo::TsegGridNO tempGrid;
  tempGrid.build(tempBoxes, size_t(tc));
  std::vector<int32_t> near;
  for (int32_t t = 0; t < tc; t++) {
    Tgob& ob = *temp.a[size_t(t)];
    temp.getseed(ob);
    bool inside = false;
    const double at[4] = {ob.seedx, ob.seedy, ob.seedx, ob.seedy};
    tempGrid.query(at, near);
    for (size_t k = 0; k < near.size() && !inside; k++) {
      const int32_t j = near[k];
      if (j == t || !(tempAreas[size_t(j)] > tempAreas[size_t(t)])) continue;
      const Tgob& o = *temp.a[size_t(j)];
      inside = getTrig().inBox(ob.seedx, ob.seedy, o.x1, o.y1, o.x2, o.y2) &&
               lm.inPolygon(ob.seedx, ob.seedy, o.xy);
    }
    if (!inside) outer->add(o_polyGon, ob.xy);
  }
  if (outline) return;

  // Holes: each temporary ring goes into the smallest polygon of the trace,
  // larger than itself, that holds its seed.
  const int32_t pc = target.getcount();
  std::vector<double> areas(static_cast<size_t>(pc));
  for (int32_t p = 0; p < pc; p++) areas[size_t(p)] = lm.area(target.a[size_t(p)]->xy[0]);
  std::vector<int32_t> parent(static_cast<size_t>(tc), -1);
  std::vector<double> targetBoxes = boxesTR(target);
  topo::TsegGridNO targetGrid;
  targetGrid.build(targetBoxes, size_t(pc));
  for (int32_t t = 0; t < tc; t++) {
    const Tgob& ob = *temp.a[size_t(t)];
    const double at = lm.area(ob.xy[0]);
    if (!(at > 0)) continue;
    double sx = 0, sy = 0;
    if (!lm.seedPoint(sx, sy, ob.xy, true)) continue;
    const double least = std::fabs(at) * 1.000001;
    double best = 0;
    const double box[4] = {sx, sy, sx, sy};
    targetGrid.query(box, near);
    // In object order, so that of equal areas the first is taken.
    std::sort(near.begin(), near.end());
    for (int32_t p : near) {
      const double d = areas[size_t(p)];
      if (!(d > least) || (parent[size_t(t)] >= 0 && !(d < best))) continue;
      const Tgob& o = *target.a[size_t(p)];
      if (!getTrig().inBox(sx, sy, o.x1, o.y1, o.x2, o.y2) || !lm.inPolygon(sx, sy, o.xy)) continue;
      parent[size_t(t)] = p;
      best = d;
    }
  }
  for (int32_t t = 0; t < tc; t++) {
    const int32_t p = parent[size_t(t)];
    if (p >= 0) {
      Txyvalues hole = temp.a[size_t(t)]->xy[0];
      ut.reverse(hole);
      Tgob& o = *target.a[size_t(p)];
      o.xy.push_back(std::move(hole));
      o.fmeasure = 0;
    }
    for (const TstepTR& s : tempSteps[size_t(t)]) {
      TlinkLite& l = *links[size_t(s.link)];
      (s.forward ? l.rightIndex : l.leftIndex) = p;
    }
  }
}

namespace topo {

TpolyPolyXYvalues boundaryPolygons(TlinksLite& net, const std::vector<int8_t>& way) {
  TlineMan& lm = getLineman();
  Tutil& ut = getUtil();
  const size_t nl = net.links.size();
  for (size_t i = 0; i < nl; i++) net.links[i]->index = int32_t(i);
  std::vector<bool> done(nl, false);
  TpolyXyValues shells, holes;
  std::vector<double> areas; // of each shell
  for (size_t i = 0; i < nl; i++) {
    if (!way[i] || done[i]) continue;
    Txyvalues ring;
    TlinkLite* cur = net.links[i].get();
    bool dir = way[i] > 0;
    for (size_t guard = 0; guard <= nl; guard++) {
      done[size_t(cur->index)] = true;
      ut.append(ring, cur->xy, !dir);
      TnodeLite* node = dir ? cur->finish : cur->start;
      if (!node) break;
      const int32_t arrival = node->spokeOf(cur, !dir);
      if (arrival < 0) break;
      const int64_t ns = int64_t(node->spokes.size());
      const TspokeLite* next = nullptr;
      for (int64_t k = 1; k <= ns; k++) {
        const TspokeLite& sp = node->spokes[size_t(((arrival - k) % ns + ns) % ns)];
        const int8_t w = way[size_t(sp.link->index)];
        if (w != 0 && (w > 0) == sp.goingForward) {
          next = &sp;
          break;
        }
      }
      if (!next || done[size_t(next->link->index)]) break;
      cur = next->link;
      dir = next->goingForward;
    }
    if (ring.size() < 4 || !(ring.front() == ring.back())) continue;
    for (Txyvalues& loop : splitPinches(std::move(ring))) {
      const double a = lm.area(loop);
      if (a > 0) {
        shells.push_back(std::move(loop));
        areas.push_back(a);
      } else if (a < 0) {
        holes.push_back(std::move(loop));
      }
    }
  }
  TpolyPolyXYvalues polys;
  for (Txyvalues& s : shells) polys.push_back({std::move(s)});
  std::vector<double> boxes;
  boxes.reserve(4 * polys.size());
  for (const TpolyXyValues& p : polys) {
    double b[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const xyrec& v : p[0]) {
      b[0] = std::min(b[0], v.x);
      b[1] = std::min(b[1], v.y);
      b[2] = std::max(b[2], v.x);
      b[3] = std::max(b[3], v.y);
    }
    boxes.insert(boxes.end(), b, b + 4);
  }
  TsegGridNO grid;
  grid.build(boxes, polys.size());
  std::vector<int32_t> near;
  // A large shell asked about more than one hole gets its edges banded once.
  std::vector<std::unique_ptr<TringIndex>> banded(polys.size());
  std::vector<uint8_t> asked(polys.size(), 0);
  const auto inShell = [&](int32_t p, double x, double y) {
    const Txyvalues& shell = polys[size_t(p)][0];
    std::unique_ptr<TringIndex>& bi = banded[size_t(p)];
    if (!bi && shell.size() > 64 && ++asked[size_t(p)] >= 2) {
      bi = std::make_unique<TringIndex>();
      if (!bi->assign(shell, getTrig().equality)) bi.reset();
    }
    return bi ? bi->inside(x, y) : lm.inLoop(x, y, shell);
  };
  for (Txyvalues& h : holes) {
    double hx = 0, hy = 0;
    if (!interiorPoint({h}, hx, hy)) continue;
    // The point may lie in an island inside the hole: only rings larger
    // than the hole can hold it.
    const double least = std::fabs(lm.area(h));
    int32_t best = -1;
    const double at[4] = {hx, hy, hx, hy};
    grid.query(at, near);
    std::sort(near.begin(), near.end());
    for (int32_t p : near)
      if (areas[size_t(p)] > least && inShell(p, hx, hy) &&
          (best < 0 || areas[size_t(p)] < areas[size_t(best)]))
        best = p;
    if (best >= 0) polys[size_t(best)].push_back(std::move(h));
  }
  return polys;
}

} // namespace topo

} // namespace korvane
