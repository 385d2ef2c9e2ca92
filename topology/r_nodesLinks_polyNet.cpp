// TpolyNet: load, allPolygons, allValidPolygons, EliminateSlivers,
// OutsideEdge, InternalBorders, AllBorders, JoinOnAttributes (in place) and
// borderLevel.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "geometry/r_Geom.h"
#include "topology/r_VecTidy.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_noding.h"
#include "topology/r_topology_internal.h"
#include "topology/r_zoneFaces.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

// Character class of a code: 0 capital, 1 small letter, 2 digit, 3 separator.
int charClassPN(char c) {
  if (c >= 'A' && c <= 'Z') return 0;
  if (c >= 'a' && c <= 'z') return 1;
  if (c >= '0' && c <= '9') return 2;
  return 3;
}

void runsPN(const std::string& id, TStrings& runs) {
  runs.clear();
  if (id.empty()) return;
  std::string cur;
  int prev = -1;
  for (size_t i = 0; i < id.size(); i++) {
    const int c = charClassPN(id[i]);
    if (i == 0 || c == prev) {
      cur += id[i];
    } else {
      if (!cur.empty()) runs.push_back(cur);
      cur = c == 3 ? std::string() : std::string(1, id[i]);
    }
    prev = c;
  }
  runs.push_back(cur);
}

// The next field of s up to the separator, blanks trimmed and surrounding
// quotes removed; s keeps what follows the separator.
std::string nextFieldPN(std::string& s, char sep) {
  const size_t at = s.find(sep);
  std::string f = s.substr(0, at);
  s = at == std::string::npos ? std::string() : s.substr(at + 1);
  const size_t a = f.find_first_not_of(" \t");
  const size_t b = f.find_last_not_of(" \t");
  f = a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
  if (f.size() >= 2 && (f.front() == '"' || f.front() == '\'') && f.back() == f.front())
    f = f.substr(1, f.size() - 2);
  return f;
}

void busyPN(double pc) {
  progressAlone().percent(pc);
}

} // namespace

TpolyNet::TpolyNet() : lil(std::make_unique<TlinksLite>()), temp(std::make_unique<TgobArray>()) {
  // Most uses read only the faces' rings and sides: the link lists are
  // written when the faces themselves are handed out.
  lil->stepTextsLater = true;
}

TpolyNet::~TpolyNet() {
  idList.clear();
}

// Traces every enabled link and records each face's source polygon: the
// first holding the face's label point. A face made by merging across
// disabled links can have its label point on a border between two source
// polygons (two equal squares dissolved: the middle of the shared side),
// where no polygon holds it; it then takes the source that lay on its side
// of one of its own links before the retrace.
void TpolyNet::trace() {
  std::vector<std::pair<int32_t, int32_t>> before(lil->links.size(), {-1, -1});
  if (!idList.empty())
    for (size_t k = 0; k < lil->links.size(); k++)
      sideIds(*lil->links[k], before[k].first, before[k].second);
  allPolys = &lil->allPolys();
  idList.assign(size_t(allPolys->getcount()), -1);
  std::unique_ptr<topo::TpolyHitNO> holder;
  // The source's edges as given: a label point on (or within the noding
  // tolerance of) one, such as a spike of no width through the face, could
  // read as inside that source polygon or outside it.
  std::unique_ptr<topo::TringIndexNO> edges;
  double away = 0;
  if (source) {
    holder = std::make_unique<topo::TpolyHitNO>(*source);
    std::vector<const Txyvalues*> rings;
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    for (const Tgob* ob : source->a) {
      if (!ob || ob->fobtype != o_polyGon) continue;
      for (const Txyvalues& r : ob->xy) rings.push_back(&r);
      x1 = std::min(x1, ob->x1);
      y1 = std::min(y1, ob->y1);
      x2 = std::max(x2, ob->x2);
      y2 = std::max(y2, ob->y2);
    }
    if (!rings.empty() && x1 <= x2) {
      edges = std::make_unique<topo::TringIndexNO>(rings);
      away = 100 * topo::nodingTolerance(x1, y1, x2, y2);
    }
  }
  auto clear = [&](double x, double y) { return !edges || !edges->near(x, y, away); };
  for (int32_t i = 0; i < allPolys->getcount(); i++) {
    Tgob& f = *allPolys->a[size_t(i)];
    // A point strictly inside the face, clear of the source's edges: a label
    // point on its own boundary could fall in the neighbouring source polygon.
    if (!topo::interiorPoint(f.xy, f.seedx, f.seedy, clear)) {
      f.seedx = seed_unset;
      allPolys->getseed(f);
    }
    idList[size_t(i)] = holder ? holder->hit(f.seedx, f.seedy) : -1;
  }
  for (size_t k = 0; k < lil->links.size(); k++) {
    const TlinkLite& l = *lil->links[k];
    if (!l.enabled) continue;
    if (l.leftIndex >= 0 && idList[size_t(l.leftIndex)] < 0 && before[k].first >= 0)
      idList[size_t(l.leftIndex)] = before[k].first;
    if (l.rightIndex >= 0 && idList[size_t(l.rightIndex)] < 0 && before[k].second >= 0)
      idList[size_t(l.rightIndex)] = before[k].second;
  }
  fcurIds = idList;
  exactVertices(*allPolys);
}

void TpolyNet::exactVertices(TgobArray& g) const {
  if (fgiven.empty() && fnoded.empty()) return;
  TpolyPolyXYvalues parts;
  parts.reserve(g.a.size());
  for (Tgob* ob : g.a) parts.push_back(ob ? std::move(ob->xy) : TpolyXyValues{});
  zone::snapBackVertices(fgiven, fnoded, parts);
  for (size_t i = 0; i < g.a.size(); i++)
    if (g.a[i]) g.a[i]->xy = std::move(parts[i]);
}

void TpolyNet::load(TgobArray& src, bool wellFormed) {
  source = &src;
  fgiven.clear();
  fnoded.clear();
  for (const Tgob* ob : src.a)
    if (ob && ob->fobtype == o_polyGon) fgiven.insert(fgiven.end(), ob->xy.begin(), ob->xy.end());
  if (wellFormed) {
    lil->MakeFromPolys2(src);
  } else {
    // The vertex tidy works on a copy: the source is never changed here.
    std::vector<TpolyXyValues> work;
    for (int32_t i = 0; i < src.getcount(); i++) {
      Tgob* ob = src.getItem(i);
      if (ob && ob->fobtype == o_polyGon && !ob->xy.empty()) work.push_back(ob->xy);
    }
    TpolyXyValues lines;
    {
      TvertexTidy vt;
      vt.degrees = topo::geographic(src);
      vt.setObjects(&work);
      vt.SaveAsLines(lines);
    }
    fnoded = lines;
    lil->MakeFromLines(std::move(lines));
  }
  trace();
}

TgobArray& TpolyNet::allPolygons() {
  if (!allPolys) allPolys = &lil->allPolys();
  lil->writeStepTexts();
  return *allPolys;
}

TgobArray& TpolyNet::allValidPolygons() {
  temp->clear();
  if (!allPolys || !source) return *temp;
  for (int32_t i = 0; i < allPolys->getcount() && size_t(i) < fcurIds.size(); i++) {
    const int32_t id = fcurIds[size_t(i)];
    if (id < 0) continue;
    const int32_t k = temp->add(o_polyGon, allPolys->a[size_t(i)]->xy);
    if (Tgob* src = source->getItem(id)) temp->a[size_t(k)]->inherit(*src, true);
  }
  temp->updateBounds();
  return *temp;
}

// The source polygons on the two sides of a link (-1: no face, or a gap).
void TpolyNet::sideIds(const TlinkLite& l, int32_t& left, int32_t& right) const {
  auto idOf = [&](int32_t face) {
    return face >= 0 && size_t(face) < idList.size() ? idList[size_t(face)] : -1;
  };
  left = idOf(l.leftIndex);
  right = idOf(l.rightIndex);
}

// The rings walked along the links with a covered face on one side only,
// the covered side on the right: outer rings with their holes, parts that
// touch at a point kept apart.
TgobArray& TpolyNet::OutsideEdge() {
  temp->clear();
  std::vector<int8_t> way(lil->links.size(), 0);
  for (size_t k = 0; k < lil->links.size(); k++) {
    TlinkLite& l = *lil->links[k];
    l.enabled = true;
    int32_t a = -1, b = -1;
    sideIds(l, a, b);
    if ((a < 0) != (b < 0)) way[k] = b >= 0 ? 1 : -1;
  }
  for (TpolyXyValues& p : topo::boundaryPolygons(*lil, way)) temp->add(o_polyGon, p);
  exactVertices(*temp);
  temp->updateBounds();
  return *temp;
}

TgobArray& TpolyNet::InternalBorders() {
  temp->clear();
  for (auto& l : lil->links) {
    l->enabled = true;
    int32_t a = -1, b = -1;
    sideIds(*l, a, b);
    if (a < 0 || b < 0) continue;
    const int32_t k = temp->add(o_line, l->xy);
    temp->a[size_t(k)]->fcaption = std::to_string(a) + "|" + std::to_string(b);
  }
  exactVertices(*temp);
  temp->updateBounds();
  return *temp;
}

TgobArray& TpolyNet::AllBorders() {
  temp->clear();
  for (auto& l : lil->links) {
    l->enabled = true;
    int32_t a = -1, b = -1;
    sideIds(*l, a, b);
    const int32_t k = temp->add(o_line, l->xy);
    temp->a[size_t(k)]->fcaption = std::to_string(a) + "|" + std::to_string(b);
  }
  exactVertices(*temp);
  temp->updateBounds();
  return *temp;
}

TgobArray& TpolyNet::JoinOnAttributes(const TiList& columns) {
  cols = columns;
  for (auto& l : lil->links) {
    int32_t a = -1, b = -1;
    sideIds(*l, a, b);
    if (a < 0 && b < 0) {
      l->enabled = false;
    } else if (a < 0 || b < 0) {
      l->enabled = true;
    } else {
      bool same = true;
      Tgob* A = source ? source->getItem(a) : nullptr;
      Tgob* B = source ? source->getItem(b) : nullptr;
      for (int32_t c : cols)
        if (!A || !B || A->getcol(c) != B->getcol(c)) same = false;
      l->enabled = !same;
    }
  }
  trace();
  lil->writeStepTexts();
  for (int32_t i = 0; i < allPolys->getcount(); i++) {
    const int32_t id = idList[size_t(i)];
    Tgob* src = id >= 0 && source ? source->getItem(id) : nullptr;
    if (!src) continue;
    Tgob& f = *allPolys->a[size_t(i)];
    f.inherit(*src, true);
    if (cols.size() == 1) f.fcaption = src->getcol(cols[0]);
  }
  return *allPolys;
}

void TpolyNet::JoinOnAttributes(TgobArray& src, TgobArray& target, const TiList& columns) {
  busyPN(1);
  target.clear();
  {
    Tcolumns& tc = target.getColumns();
    TiList all;
    for (int32_t i = 0; i < tc.getcount(); i++) all.push_back(i);
    if (!all.empty()) target.DeleteColumns(all);
  }
  TiList targetCols;
  for (int32_t c : columns) {
    if (c < 0 || c >= src.getColumns().getcount()) {
      targetCols.push_back(c);
      continue;
    }
    const std::string& name = src.getColumns().getName(c);
    int32_t t = target.getColumns().indexOf(name);
    if (t < 0) t = target.addColumn(name, "", src.getColumns().getitem(c)->fttype);
    targetCols.push_back(t);
  }
  // Groups of keys in order of first appearance, compared ignoring case.
  std::vector<std::string> keys;
  std::vector<std::vector<int32_t>> members;
  std::unordered_map<std::string, size_t> groupOf;
  for (int32_t i = 0; i < src.getcount(); i++) {
    Tgob* ob = src.getItem(i);
    if (!ob || ob->fobtype != o_polyGon || ob->xy.empty()) continue;
    std::string key;
    for (size_t k = 0; k < columns.size(); k++) key += (k ? "|" : "") + ob->getcol(columns[k]);
    const std::string low = asciiLower(key);
    auto it = groupOf.find(low);
    if (it == groupOf.end()) {
      it = groupOf.emplace(low, keys.size()).first;
      keys.push_back(key);
      members.emplace_back();
    }
    ob->transitoryIndex = int32_t(it->second);
    members[it->second].push_back(i);
  }
  for (size_t j = 0; j < keys.size(); j++) {
    busyPN(double(j + 1) / double(keys.size() + 1) * 100);
    // Copies of the group's geometry: the source objects stay where they are.
    fgroup = std::make_unique<TgobArray>();
    for (int32_t i : members[j]) fgroup->add(o_polyGon, src.getItem(i)->xy);
    fgroup->updateBounds();
    // The group's union, its polygons noded against each other first:
    // cells sharing only part of an edge, and overlapping ones, merge.
    TgobArray edge;
    UnionOf(*fgroup, edge);
    for (Tgob* e : edge.a) {
      if (!e) continue;
      const int32_t n = target.add(o_polyGon, e->xy);
      Tgob* nb = target.getItem(n);
      std::string rest = keys[j];
      for (int32_t t : targetCols) nb->setcol(t, nextFieldPN(rest, '|'));
    }
  }
  target.updateBounds();
  busyPN(100);
}

void TpolyNet::UnionOf(TgobArray& src, TgobArray& target) {
  // Source polygons four to a group (dense overlaps make a group's network
  // grow with the square of its size), their outlines eight to a group, then
  // 32 to a group.
  size_t groupSize = 4;
  struct TitemPN {
    std::vector<TpolyXyValues> polys;
    double cx = 0, cy = 0; // centre of the bounds
  };
  auto centre = [](TitemPN& it) {
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    for (const TpolyXyValues& p : it.polys)
      for (const xyrec& v : p[0]) {
        x1 = std::min(x1, v.x);
        y1 = std::min(y1, v.y);
        x2 = std::max(x2, v.x);
        y2 = std::max(y2, v.y);
      }
    it.cx = (x1 + x2) / 2;
    it.cy = (y1 + y2) / 2;
  };
  std::vector<TitemPN> items;
  for (int32_t i = 0; i < src.getcount(); i++) {
    Tgob* ob = src.getItem(i);
    if (!ob || ob->fobtype != o_polyGon || ob->xy.empty() || ob->xy[0].size() < 4) continue;
    items.push_back({{ob->xy}});
    centre(items.back());
  }
  target.clear();
  TgobArray work;
  // From the third level on the items are outlines traced here from outlines
  // traced here (the first trace of the drawn polygons can keep slivers a
  // further trace takes out), valid and apart. A group's polygon whose box,
  // widened by kApart, meets no ring of another item is part of the union as
  // it stands, and so is a hole whose box meets no other ring and no edge of
  // its outer ring: only the rest go through the group's network, the holes
  // put back into the traced polygon round them. Deep inside the union most
  // of the outlines are such holes. False when a hole found no polygon: the
  // group is then traced whole.
  auto mergeApart = [&](const std::vector<const TitemPN*>& members, TitemPN& merged) {
    // Well beyond the noding tolerance and the grid steps of the group's extent.
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    for (const TitemPN* m : members)
      for (const TpolyXyValues& p : m->polys)
        for (const xyrec& v : p[0]) {
          x1 = std::min(x1, v.x);
          y1 = std::min(y1, v.y);
          x2 = std::max(x2, v.x);
          y2 = std::max(y2, v.y);
        }
    const double kApart = std::max(0.01, 100 * topo::nodingTolerance(x1, y1, x2, y2));
    struct TringPN {
      size_t member, poly, ring;
    };
    std::vector<TringPN> rings;
    std::vector<double> boxes;
    for (size_t m = 0; m < members.size(); m++)
      for (size_t p = 0; p < members[m]->polys.size(); p++)
        for (size_t r = 0; r < members[m]->polys[p].size(); r++) {
          const Txyvalues& ring = members[m]->polys[p][r];
          double b[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
          for (const xyrec& v : ring) {
            b[0] = std::min(b[0], v.x);
            b[1] = std::min(b[1], v.y);
            b[2] = std::max(b[2], v.x);
            b[3] = std::max(b[3], v.y);
          }
          rings.push_back({m, p, r});
          boxes.insert(boxes.end(), {b[0] - kApart, b[1] - kApart, b[2] + kApart, b[3] + kApart});
        }
    topo::TsegGridNO grid;
    grid.build(boxes, rings.size());
    struct TholePN {
      const Txyvalues* ring;
      double wx, wy; // a vertex: inside the traced polygon round the hole
    };
    std::vector<TholePN> holes;
    std::vector<TpolyXyValues> active;
    std::vector<size_t> activeMembers;
    std::vector<int32_t> near;
    for (size_t k = 0; k < rings.size(); k++) {
      const TringPN& rk = rings[k];
      if (rk.ring != 0) continue;
      const TpolyXyValues& poly = members[rk.member]->polys[rk.poly];
      grid.query(&boxes[4 * k], near);
      bool alone = true;
      for (int32_t j : near) alone = alone && rings[size_t(j)].member == rk.member;
      if (alone) {
        merged.polys.push_back(poly);
        continue;
      }
      TpolyXyValues kept{poly[0]};
      // The outer ring's edges, widened: a hole kept apart must also stay
      // clear of them, as the network may move the outer ring's points.
      topo::TsegGridNO edges;
      std::vector<double> edgeBoxes;
      std::vector<int32_t> hits;
      for (size_t r = 1; r < poly.size(); r++) {
        const size_t h = k + r; // the polygon's rings are listed in turn
        grid.query(&boxes[4 * h], near);
        bool apart = true;
        for (int32_t j : near) apart = apart && (size_t(j) == h || size_t(j) == k);
        if (apart && poly[r].size() >= 4) {
          if (edgeBoxes.empty()) {
            const Txyvalues& o = poly[0];
            for (size_t v = 0; v + 1 < o.size(); v++)
              edgeBoxes.insert(edgeBoxes.end(), {std::min(o[v].x, o[v + 1].x) - kApart,
                                                 std::min(o[v].y, o[v + 1].y) - kApart,
                                                 std::max(o[v].x, o[v + 1].x) + kApart,
                                                 std::max(o[v].y, o[v + 1].y) + kApart});
            edges.build(edgeBoxes, edgeBoxes.size() / 4);
          }
          const double* b = &boxes[4 * h];
          const double inner[4] = {b[0] + kApart, b[1] + kApart, b[2] - kApart, b[3] - kApart};
          edges.query(inner, hits);
          apart = hits.empty();
        }
        if (apart && poly[r].size() >= 4)
          holes.push_back({&poly[r], poly[r][0].x, poly[r][0].y});
        else
          kept.push_back(poly[r]);
      }
      active.push_back(std::move(kept));
      activeMembers.push_back(rk.member);
    }
    bool several = false;
    for (size_t m : activeMembers) several = several || m != activeMembers.front();
    const size_t firstTraced = merged.polys.size();
    if (several) {
      work.clear();
      for (const TpolyXyValues& p : active) work.add(o_polyGon, p);
      work.updateBounds();
      TpolyNet net;
      net.load(work, false);
      for (Tgob* e : net.OutsideEdge().a)
        if (e) merged.polys.push_back(std::move(e->xy));
    } else {
      for (TpolyXyValues& p : active) merged.polys.push_back(std::move(p));
    }
    // Each hole into the smallest traced polygon whose outer ring holds its clear vertex.
    const size_t np = merged.polys.size();
    std::vector<std::unique_ptr<topo::TringIndexNO>> index(np);
    std::vector<double> area(np, -1), pbox(4 * np, 0);
    for (size_t p = firstTraced; p < np && !holes.empty(); p++) {
      double* b = &pbox[4 * p];
      b[0] = b[1] = INFINITY;
      b[2] = b[3] = -INFINITY;
      for (const xyrec& v : merged.polys[p][0]) {
        b[0] = std::min(b[0], v.x);
        b[1] = std::min(b[1], v.y);
        b[2] = std::max(b[2], v.x);
        b[3] = std::max(b[3], v.y);
      }
    }
    for (const TholePN& h : holes) {
      size_t best = np;
      for (size_t p = firstTraced; p < np; p++) {
        const double* b = &pbox[4 * p];
        if (!(h.wx >= b[0] && h.wx <= b[2] && h.wy >= b[1] && h.wy <= b[3])) continue;
        const Txyvalues& o = merged.polys[p][0];
        if (!index[p]) {
          index[p] = std::make_unique<topo::TringIndexNO>(TpolyXyValues{o});
          area[p] = std::fabs(getLineman().area(o));
        }
        if (!index[p]->inside(h.wx, h.wy)) continue;
        if (best == merged.polys.size() || area[p] < area[best]) best = p;
      }
      if (best == np) return false;
      merged.polys[best].push_back(*h.ring);
    }
    return true;
  };
  int32_t level = 1;
  do {
    // Groups of neighbours: slices by x, each cut by y (sort-tile-recursive).
    const size_t n = items.size();
    const size_t groups = (n + groupSize - 1) / groupSize;
    const size_t slices = std::max<size_t>(1, size_t(std::ceil(std::sqrt(double(groups)))));
    const size_t perSlice = slices * groupSize >= n ? n
                                                    : ((n + slices - 1) / slices + groupSize - 1) /
                                                          groupSize * groupSize;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; i++) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return items[a].cx < items[b].cx; });
    for (size_t s = 0; s < n; s += perSlice)
      std::sort(order.begin() + long(s), order.begin() + long(std::min(n, s + perSlice)),
                [&](size_t a, size_t b) { return items[a].cy < items[b].cy; });
    std::vector<TitemPN> next;
    for (size_t s = 0; s < n; s += perSlice) {
      const size_t end = std::min(n, s + perSlice);
      for (size_t g = s; g < end; g += groupSize) {
        std::vector<const TitemPN*> members;
        for (size_t k = g; k < std::min(end, g + groupSize); k++)
          members.push_back(&items[order[k]]);
        TitemPN merged;
        if (level < 3 || !mergeApart(members, merged)) {
          merged.polys.clear();
          work.clear();
          for (const TitemPN* m : members)
            for (const TpolyXyValues& p : m->polys) work.add(o_polyGon, p);
          work.updateBounds();
          TpolyNet net; // a network of the group's own: nothing of the last group's trace
          net.load(work, false);
          for (Tgob* e : net.OutsideEdge().a)
            if (e) merged.polys.push_back(std::move(e->xy));
        }
        if (merged.polys.empty()) continue;
        centre(merged);
        next.push_back(std::move(merged));
      }
    }
    items = std::move(next);
    groupSize = level == 1 ? 8 : 32;
    level++;
  } while (items.size() > 1);
  if (!items.empty())
    for (const TpolyXyValues& p : items[0].polys) target.add(o_polyGon, p);
  target.updateBounds();
}

void TpolyNet::EliminateSlivers(double minarea, double maxarea, double narrowness) {
  if (!allPolys) return;
  TlineMan& lm = getLineman();
  const int32_t n = allPolys->getcount();
  std::vector<char> sliver(size_t(n), 0);
  for (int32_t i = 0; i < n; i++) {
    Tgob& f = *allPolys->a[size_t(i)];
    f.styleNumber = idList[size_t(i)] < 0 ? 10 : 0;
    double area = 0;
    for (const Txyvalues& r : f.xy) area += lm.area(r);
    area = std::fabs(area);
    const double nar = area > 0 ? lm.linelength(f.xy) / std::sqrt(area) : 1e300;
    if (area < minarea || (area < maxarea && nar >= narrowness)) {
      sliver[size_t(i)] = 1;
      f.styleNumber++;
    }
  }
  // Each sliver's longest link (the first of equal length in link order),
  // found in one pass over the links.
  std::vector<TlinkLite*> longest(size_t(n), nullptr);
  std::vector<double> best(size_t(n), -1);
  for (auto& l : lil->links) {
    const int32_t sides[2] = {l->leftIndex, l->rightIndex};
    double len = -1;
    for (int32_t s = 0; s < 2; s++) {
      const int32_t f = sides[s];
      if (f < 0 || f >= n || !sliver[size_t(f)] || (s == 1 && f == sides[0])) continue;
      if (len < 0) len = lm.linelength(l->xy);
      if (len > best[size_t(f)]) {
        best[size_t(f)] = len;
        longest[size_t(f)] = l.get();
      }
    }
  }
  for (int32_t i = 0; i < n; i++)
    if (longest[size_t(i)]) longest[size_t(i)]->enabled = false;
  trace();
  lil->writeStepTexts();
  if (source && source->getColumns().getcount() > 0)
    allPolys->getColumns().assign(source->getColumns());
  const bool withColumns = source && source->getColumns().getcount() > 0;
  // Faces in no source polygon go to the end, the others keep their order,
  // and are then freed from the end: no shifting of the list per face.
  std::vector<Tgob*> kept, dropped;
  TiList keptIds;
  for (int32_t i = 0; i < allPolys->getcount(); i++) {
    const int32_t id = size_t(i) < fcurIds.size() ? fcurIds[size_t(i)] : -1;
    if (id < 0) {
      dropped.push_back(allPolys->a[size_t(i)]);
      continue;
    }
    kept.push_back(allPolys->a[size_t(i)]);
    keptIds.push_back(id);
    if (withColumns)
      if (Tgob* src = source->getItem(id)) allPolys->a[size_t(i)]->inherit(*src, true);
  }
  if (dropped.empty()) return;
  allPolys->a = kept;
  allPolys->a.insert(allPolys->a.end(), dropped.begin(), dropped.end());
  for (size_t i = 0; i < allPolys->a.size(); i++)
    if (allPolys->a[i]) allPolys->a[i]->index = uint32_t(i);
  for (size_t k = 0; k < dropped.size(); k++) allPolys->delete_(allPolys->getcount() - 1);
  fcurIds = keptIds;
}

int32_t TpolyNet::borderLevel(const std::string& idA, const std::string& idB) {
  runsPN(idA, Alist);
  runsPN(idB, Blist);
  if (Alist.empty() && Blist.empty()) return 0;
  if (Alist.empty() || Blist.empty()) return 1;
  const size_t m = std::min(Alist.size(), Blist.size());
  for (size_t i = 0; i < m; i++)
    if (Alist[i] != Blist[i]) return 2 + int32_t(i);
  return 2 + int32_t(m);
}

} // namespace korvane
