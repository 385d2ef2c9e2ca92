// TpolyAdd, first half: AddSimple, AddOverwrite (whole, local and where
// uncovered), AddModify, AddMerge, AddModifyClipped, Erase, clipToOutline,
// clipLineToOutline and OutsideOutline.
#include <cmath>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "topology/r_PolyClip.h"
#include "topology/r_PolyClip_internal.h"
#include "topology/r_VecTidy.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_noding.h"
#include "topology/r_topology_internal.h"

namespace korvane {

using namespace topo; // the shared polygon-brush helpers

namespace {

// A drawn area the operations can work with: an outer ring of at least four
// points (three distinct, closed) enclosing some area, every coordinate a
// number. Anything else is left alone, so no empty or degenerate polygon
// ever reaches the drawing.
bool usableAreaPA(const TpolyXyValues& area) {
  if (area.empty() || area[0].size() < 4) return false;
  for (const Txyvalues& r : area)
    for (const xyrec& p : r)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return getLineman().area(area[0]) != 0;
}

// A point strictly inside the piece and clear of the outline's edges, to
// tell whether the piece lies in the outline: a point on a slit or spike of
// the outline could read either way.
bool pieceInsidePA(const TpolyXyValues& piece, const TpolyXyValues& outline, double& x, double& y) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  getLineman().bounds(x1, y1, x2, y2, piece);
  const double away = 100 * nodingTolerance(x1, y1, x2, y2);
  return interiorPoint(
      piece, x, y, [&](double px, double py) { return distanceToRings(outline, px, py) > away; });
}

} // namespace

TpolyAdd::TpolyAdd()
    : tp(std::make_unique<TTwoPolys>()), pi(std::make_unique<TpolyIntersect>()),
      lil(std::make_unique<TlinksLite>()) {}

TpolyAdd::~TpolyAdd() {
  newPolys.clear();
}

int32_t TpolyAdd::addPolygon(TgobArray& g, const TpolyXyValues& parts) {
  return g.add(o_polyGon, parts);
}

// polys := Aonly of the last load; empty (as when A lies in B) when the
// overlay gave no piece.
bool TpolyAdd::aonlyOrInside(TpolyPolyXYvalues& polys) {
  tp->Aonly(polys);
  return !polys.empty();
}

void TpolyAdd::AddSimple(TgobArray* outline, TgobArray& g, const TpolyXyValues& area) {
  newPolys.clear();
  if (!usableAreaPA(area)) return;
  if (outline) {
    TpolyPolyXYvalues pieces;
    clipToOutline(*outline, area, pieces);
    for (const TpolyXyValues& p : pieces) newPolys.push_back(addPolygon(g, p));
    return;
  }
  newPolys.push_back(addPolygon(g, area));
}

bool TpolyAdd::Erase(TgobArray& g, const TpolyXyValues& area) {
  return Erase(g, -1, area);
}

bool TpolyAdd::Erase(TgobArray& g, int32_t clipIndex, const TpolyXyValues& area) {
  bool result = false;
  if (g.getcount() == 0 || !usableAreaPA(area)) return false;
  const TpolyBox b = polyBox(area);
  const int32_t count = g.getcount();
  const int32_t first = clipIndex < 0 ? count - 1 : clipIndex;
  const int32_t last = clipIndex < 0 ? 0 : clipIndex;
  if (first >= count) return false;
  for (int32_t i = first; i >= last; i--) {
    Tgob* ob = g.getItem(i);
    if (!livePolygon(ob) || !touchesBox(*ob, b)) continue;
    if (!tp->loadForA(ob->xy, area) || !tp->intersects()) continue;
    result = true;
    TpolyPolyXYvalues pieces;
    // The pieces of A outside the area, also when the area lies inside A:
    // an area touching A's edge from inside is no hole of A (it may even cut
    // A in two).
    if (tp->AinB()) {
      g.delete_(i);
    } else if (!aonlyOrInside(pieces)) {
      g.delete_(i);
    } else {
      setParts(*ob, pieces[0]);
      for (size_t k = 1; k < pieces.size(); k++) {
        const int32_t n = addPolygon(g, pieces[k]);
        Tgob* nb = g.getItem(n);
        ob = g.getItem(i);
        inheritKeepingUid(*nb, *ob);
      }
    }
  }
  return result;
}

void TpolyAdd::AddOverwrite(TgobArray* outline, TgobArray& g, const Txyvalues& ring) {
  AddOverwrite(outline, g, TpolyXyValues{ring});
}

void TpolyAdd::AddOverwrite(TgobArray* outline, TgobArray& g, int32_t clipIndex,
                            const Txyvalues& ring) {
  AddOverwrite(outline, g, clipIndex, TpolyXyValues{ring});
}

// With a mask, the area is clipped first and only the clipped pieces are
// erased from the drawing: the polygons keep whatever of the stroke lies
// outside the mask, since none of it is added back.
void TpolyAdd::AddOverwrite(TgobArray* outline, TgobArray& g, const TpolyXyValues& area) {
  newPolys.clear();
  if (!usableAreaPA(area)) return;
  TpolyPolyXYvalues pieces;
  if (outline)
    clipToOutline(*outline, area, pieces);
  else
    pieces.push_back(area);
  for (TpolyXyValues& piece : pieces) {
    if (g.getcount() > 0 && Erase(g, -1, piece)) tp->vertexTidy().insertIntersections(piece);
    newPolys.push_back(addPolygon(g, piece));
  }
}

void TpolyAdd::AddOverwrite(TgobArray* outline, TgobArray& g, int32_t clipIndex,
                            const TpolyXyValues& area) {
  (void)outline;
  newPolys.clear();
  if (!usableAreaPA(area)) return;
  if (g.getcount() == 0) {
    newPolys.push_back(addPolygon(g, area));
    return;
  }
  if (clipIndex < 0) {
    addUncovered(g, area);
    return;
  }
  Tgob* L = g.getItem(clipIndex);
  if (!livePolygon(L)) return;
  const TpolyBox b = polyBox(area);
  // A millimetre on the ground, in the drawing's units.
  const bool degrees = topo::geographic(g);
  const double snap = degrees ? 0.001 / metresPerDegree : 0.001;
  tp->vertexTidy().degrees = degrees;
  if (!tp->load(L->xy, area) || !tp->intersects()) return;
  std::vector<xyrec> nodes;
  for (const auto& n : tp->lil->nodes) nodes.push_back({n->x, n->y});
  TlineMan& lm = getLineman();
  const int32_t count = g.getcount();
  for (int32_t i = 0; i < count; i++) {
    Tgob* ob = g.getItem(i);
    if (i == clipIndex || !ob || (ob->fobtype != o_line && ob->fobtype != o_polyGon)) continue;
    if (!touchesBox(*ob, b, snap)) continue;
    for (const xyrec& p : nodes) {
      if (!getTrig().inBox(p.x, p.y, ob->x1, ob->y1, ob->x2, ob->y2)) continue;
      bool onVertex = false;
      for (const Txyvalues& part : ob->xy)
        for (const xyrec& q : part)
          if (getTrig().getdistance(p.x, p.y, q.x, q.y) <= snap) onVertex = true;
      if (!onVertex) lm.insertVertex(p.x, p.y, snap, ob->xy);
    }
  }
  L = g.getItem(clipIndex);
  TpolyPolyXYvalues pieces;
  if (tp->AinB()) return;
  {
    if (!aonlyOrInside(pieces)) return;
    setParts(*L, pieces[0]);
    for (size_t k = 1; k < pieces.size(); k++) newPolys.push_back(addPolygon(g, pieces[k]));
    tp->intersection(pieces);
    for (const TpolyXyValues& p : pieces) newPolys.push_back(addPolygon(g, p));
  }
  for (int32_t n : newPolys) {
    inheritKeepingUid(*g.getItem(n), *g.getItem(clipIndex));
  }
}

// The area where no object of the drawing covers it, split by every line
// crossing it, added as new polygons.
void TpolyAdd::addUncovered(TgobArray& g, const TpolyXyValues& area) {
  const TpolyBox b = polyBox(area);
  TpolyPolyXYvalues pieces{area};
  const int32_t count = g.getcount();
  for (int32_t i = 0; i < count; i++) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty() || (ob->fobtype != o_line && ob->fobtype != o_polyGon)) continue;
    if (!touchesBox(*ob, b)) continue;
    const size_t before = pieces.size();
    for (size_t k = before; k-- > 0;) {
      if (pieces[k].empty()) continue;
      const TpolyXyValues piece = pieces[k];
      if (!tp->loadForA(piece, ob->xy, b.x1, b.y1, b.x2, b.y2) || !tp->intersects()) continue;
      tp->vertexTidy().insertIntersections(ob->xy);
      TpolyPolyXYvalues got;
      tp->Aonly(got);
      pieces[k] = got.empty() ? TpolyXyValues{} : got[0];
      for (size_t m = 1; m < got.size(); m++) pieces.push_back(got[m]);
    }
  }
  for (const TpolyXyValues& p : pieces)
    if (!p.empty()) newPolys.push_back(addPolygon(g, p));
}

void TpolyAdd::AddModify(TgobArray* outline, TgobArray& g, int32_t index, const Txyvalues& ring) {
  AddModify(outline, g, index, TpolyXyValues{ring}, true);
}

void TpolyAdd::AddModify(TgobArray* outline, TgobArray& g, int32_t index, const TpolyXyValues& area,
                         bool allowNewIslands) {
  if (g.getcount() == 0 || !usableAreaPA(area)) return;
  TpolyPolyXYvalues pieces;
  if (outline)
    clipToOutline(*outline, area, pieces);
  else
    pieces.push_back(area);
  TlineMan& lm = getLineman();
  Tgob* P = index >= 0 ? g.getItem(index) : nullptr;
  if (P && !livePolygon(P)) P = nullptr;
  if (P)
    for (const TpolyXyValues& piece : pieces) {
      if (!tp->load(P->xy, piece) || !tp->intersects()) continue;
      TpolyXyValues u;
      if (!tp->Union(u)) continue;
      if (!allowNewIslands && u.size() > 1) {
        bool allIslands = true;
        for (size_t r = 1; r < u.size() && allIslands; r++) {
          double sx = 0, sy = 0;
          allIslands = lm.seedPoint(sx, sy, u[r]) && !lm.inPolygon(sx, sy, u);
        }
        if (allIslands) u.resize(1);
      }
      setParts(*P, u);
    }
  for (TpolyXyValues& piece : pieces) {
    const TpolyBox b = polyBox(piece);
    for (int32_t i = g.getcount() - 1; i >= 0; i--) {
      Tgob* N = g.getItem(i);
      if (N == P || !livePolygon(N) || !touchesBox(*N, b)) continue;
      if (!tp->load(N->xy, piece) || !tp->intersects()) continue;
      if (!P) tp->vertexTidy().insertIntersections(piece);
      TpolyPolyXYvalues got;
      if (tp->AinB()) {
        g.delete_(i);
      } else if (tp->BinA()) {
        continue;
      } else if (!aonlyOrInside(got)) {
        g.delete_(i);
      } else {
        setParts(*N, got[0]);
        for (size_t k = 1; k < got.size(); k++) {
          double sx = 0, sy = 0;
          lm.seedPoint(sx, sy, got[k]);
          if (!allowNewIslands && P && lm.inPolygon(sx, sy, P->xy)) continue;
          const int32_t n = addPolygon(g, got[k]);
          inheritKeepingUid(*g.getItem(n), *N);
        }
      }
    }
  }
  if (!P)
    for (const TpolyXyValues& piece : pieces) addPolygon(g, piece);
}

void TpolyAdd::AddMerge(TgobArray& g, const Txyvalues& ring) {
  AddMerge(g, TpolyXyValues{ring});
}

void TpolyAdd::AddMerge(TgobArray& g, const TpolyXyValues& area) {
  if (!usableAreaPA(area)) return;
  if (g.getcount() == 0) {
    addPolygon(g, area);
    return;
  }
  const TpolyBox b = polyBox(area);
  // An area inside a polygon changes nothing; that is settled before any
  // polygon is taken away.
  for (int32_t i = g.getcount() - 1; i >= 0; i--) {
    Tgob* ob = g.getItem(i);
    if (!livePolygon(ob) || !touchesBox(*ob, b)) continue;
    if (tp->load(ob->xy, area) && tp->intersects() && tp->BinA()) return;
  }
  TpolyXyValues cur = area;
  for (int32_t i = g.getcount() - 1; i >= 0; i--) {
    Tgob* ob = g.getItem(i);
    if (!livePolygon(ob) || !touchesBox(*ob, polyBox(cur))) continue;
    if (!tp->load(ob->xy, cur) || !tp->intersects()) continue;
    if (tp->AinB()) {
      g.delete_(i);
    } else if (tp->BinA()) {
      cur = ob->xy;
      g.delete_(i);
    } else {
      // A polygon whose union could not be made stays as it is.
      TpolyXyValues u;
      if (!tp->Union(u)) continue;
      cur = u;
      g.delete_(i);
    }
  }
  addPolygon(g, cur);
}

void TpolyAdd::AddModifyClipped(TgobArray& g, int32_t index, const TpolyXyValues& area) {
  if (g.getcount() == 0 || !usableAreaPA(area)) return;
  TpolyXyValues cur = area;
  const TpolyBox b = polyBox(area);
  for (int32_t i = g.getcount() - 1; i >= 0; i--) {
    Tgob* ob = g.getItem(i);
    if (i == index || !livePolygon(ob) || !touchesBox(*ob, b)) continue;
    if (!tp->loadForA(cur, ob->xy)) continue;
    TpolyPolyXYvalues got;
    tp->Aonly(got);
    if (got.empty()) return;
    cur = got[0];
  }
  Tgob* P = index >= 0 ? g.getItem(index) : nullptr;
  if (!livePolygon(P) || !tp->load(cur, P->xy)) return;
  TpolyXyValues u;
  if (tp->Union(u)) setParts(*P, u);
}

// ---------------------------------------------------------------------------
int32_t TpolyAdd::clipToOutline(TgobArray& outline, const TpolyXyValues& area, double x1, double y1,
                                double x2, double y2, TpolyPolyXYvalues& pieces) {
  pieces.clear();
  int32_t result = 0;
  bool finished = false;
  if (area.empty()) return 0;
  for (int32_t i = 0; i < outline.getcount() && !finished; i++) {
    Tgob* ob = outline.getItem(i);
    if (!livePolygon(ob)) continue;
    if (!tp->loadForA(area, ob->xy, x1 - 1, y1 - 1, x2 + 1, y2 + 1) || !tp->intersects()) continue;
    TpolyPolyXYvalues got;
    // An outline polygon inside the area is one piece; other outline
    // polygons may still hold more of the area.
    if (tp->BinA()) {
      got.push_back(ob->xy);
      if (result < 2) result = 2;
    } else if (tp->AinB()) {
      got.push_back(area);
      if (result == 0) {
        result = 1;
        finished = true;
      }
    } else {
      tp->intersection(got);
      for (size_t k = got.size(); k-- > 0;) {
        double sx = 0, sy = 0;
        if (!pieceInsidePA(got[k], ob->xy, sx, sy) || outline.hitPoly(sx, sy) < 0)
          got.erase(got.begin() + std::ptrdiff_t(k));
      }
      result = 3;
    }
    pieces.insert(pieces.end(), got.begin(), got.end());
  }
  return result;
}

int32_t TpolyAdd::clipToOutline(TgobArray& outline, const TpolyXyValues& area,
                                TpolyPolyXYvalues& pieces) {
  const TpolyBox b = polyBox(area);
  return clipToOutline(outline, area, b.x1, b.y1, b.x2, b.y2, pieces);
}

int32_t TpolyAdd::clipToOutline(TgobArray& outline, const Txyvalues& ring,
                                TpolyPolyXYvalues& pieces) {
  return clipToOutline(outline, TpolyXyValues{ring}, pieces);
}

void TpolyAdd::clipToOutline(const TpolyXyValues& outline, const TpolyXyValues& area, double x1,
                             double y1, double x2, double y2, TpolyPolyXYvalues& pieces) {
  pieces.clear();
  if (area.empty() || outline.empty()) return;
  if (!tp->loadForA(area, outline, x1, y1, x2, y2) || !tp->intersects()) return;
  if (tp->BinA()) {
    pieces.push_back(outline);
  } else if (tp->AinB()) {
    pieces.push_back(area);
  } else {
    tp->intersection(pieces);
    for (size_t k = pieces.size(); k-- > 0;) {
      double sx = 0, sy = 0;
      if (!pieceInsidePA(pieces[k], outline, sx, sy) || !getLineman().inPolygon(sx, sy, outline))
        pieces.erase(pieces.begin() + std::ptrdiff_t(k));
    }
  }
}

void TpolyAdd::clipToOutline(const TpolyXyValues& outline, const TpolyXyValues& area,
                             TpolyPolyXYvalues& pieces) {
  const TpolyBox b = polyBox(area);
  clipToOutline(outline, area, b.x1, b.y1, b.x2, b.y2, pieces);
}

void TpolyAdd::clipLineToOutline(const TpolyXyValues& outline, const Txyvalues& line,
                                 TpolyXyValues& lines) {
  lines.clear();
  if (line.size() < 2 || outline.empty()) return;
  TlineMan& lm = getLineman();
  auto firstMidInside = [&](const Txyvalues& l) {
    return l.size() >= 2 && lm.inPolygon((l[0].x + l[1].x) / 2, (l[0].y + l[1].y) / 2, outline);
  };
  if (pi->intersects(line, outline)) {
    TpolyXyValues broken;
    pi->breakLine(line, broken);
    for (const Txyvalues& l : broken)
      if (firstMidInside(l)) lines.push_back(l);
  } else if (firstMidInside(line)) {
    lines.push_back(line);
  }
}

void TpolyAdd::clipLineToOutline(TgobArray& outline, const Txyvalues& line, TpolyXyValues& lines) {
  lines.clear();
  if (line.size() < 2) return;
  const TpolyBox b = polyBox(TpolyXyValues{line});
  for (int32_t i = 0; i < outline.getcount(); i++) {
    Tgob* ob = outline.getItem(i);
    if (!livePolygon(ob) || !touchesBox(*ob, b)) continue;
    TpolyXyValues got;
    clipLineToOutline(ob->xy, line, got);
    lines.insert(lines.end(), got.begin(), got.end());
  }
}

bool TpolyAdd::OutsideOutline(TgobArray& outline, const TpolyXyValues& area,
                              TpolyPolyXYvalues& pieces) {
  pieces.clear();
  if (area.empty()) return false;
  pieces.push_back(area);
  for (int32_t i = 0; i < outline.getcount() && !pieces.empty(); i++) {
    Tgob* ob = outline.getItem(i);
    if (!ob || ob->xy.empty() || (ob->fobtype != o_polyGon && ob->fobtype != o_line)) continue;
    for (size_t k = pieces.size(); k-- > 0;) {
      const TpolyXyValues piece = pieces[k];
      if (!tp->loadForA(piece, ob->xy) || !tp->intersects()) continue;
      if (tp->AinB()) {
        pieces.erase(pieces.begin() + std::ptrdiff_t(k));
      } else {
        TpolyPolyXYvalues got;
        tp->Aonly(got);
        if (got.empty()) {
          pieces.erase(pieces.begin() + std::ptrdiff_t(k));
          continue;
        }
        pieces[k] = got[0];
        for (size_t m = 1; m < got.size(); m++) pieces.push_back(got[m]);
      }
    }
  }
  return !pieces.empty();
}

} // namespace korvane
