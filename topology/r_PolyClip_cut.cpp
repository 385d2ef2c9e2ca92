// TpolyAdd, second half: Cutter, BufferCutter, CutWithPoly,
// CutPolyWithBackground, clipToB, clipToLines, Join, SnapAtoB and SnapA.
#include <cmath>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "topology/r_PolyClip.h"
#include "topology/r_PolyClip_internal.h"
#include "topology/r_VecTidy.h"
#include "topology/r_nodesLinks.h"

namespace korvane {

using namespace topo; // the shared polygon-brush helpers

namespace {

constexpr int32_t heldStateCT = 128; // an object held out of its own cut

double signedAreaCT(const TpolyXyValues& p) {
  double a = 0;
  for (const Txyvalues& r : p) a += getLineman().area(r);
  return a;
}

// x, y moved onto the nearest vertex of B within d (B's box grown by d first).
void preSnapCT(xyrec& p, const Tgob& B, double d) {
  if (!getTrig().inBox(p.x, p.y, B.x1 - d, B.y1 - d, B.x2 + d, B.y2 + d)) return;
  double best = d;
  const xyrec* took = nullptr;
  for (const Txyvalues& part : B.xy)
    for (const xyrec& q : part) {
      if (std::fabs(q.x - p.x) > best || std::fabs(q.y - p.y) > best) continue;
      const double dist = std::hypot(q.x - p.x, q.y - p.y);
      if (dist < best) {
        best = dist;
        took = &q;
      }
    }
  if (took) p = *took;
}

} // namespace

void TpolyAdd::Cutter(TgobArray& g, const Txyvalues& line) {
  if (line.size() < 2) return;
  if (!g.LineHit(line, 0)) return;
  std::vector<int32_t> hits;
  for (int32_t k = 0; k < g.hits().count(); k++)
    if (Thitrec* h = g.hits().getitem(k)) hits.push_back(h->index);
  TlineMan& lm = getLineman();
  const bool closedLine = lm.closed(line);
  for (int32_t i : hits) {
    Tgob* ob = g.getItem(i);
    if (!ob || (ob->state & heldStateCT) || ob->xy.empty()) continue;
    if (ob->fobtype == o_line) {
      const Txyvalues part = ob->xy[0];
      if (!pi->intersects(part, line)) continue;
      TpolyXyValues pieces;
      pi->breakLine(part, pieces);
      if (pieces.empty()) continue;
      ob->xy[0] = pieces[0];
      ob->updateBounds();
      for (size_t k = 1; k < pieces.size(); k++) g.add(o_line, pieces[k]);
    } else if (ob->fobtype == o_polyGon) {
      if (!tp->loadForA(ob->xy, TpolyXyValues{line})) continue;
      TpolyPolyXYvalues pieces;
      if (!closedLine)
        tp->Aonly(pieces);
      else if (tp->BinA() && !tp->cuts() && !retainCutterIsland)
        tp->Aonly(pieces);
      else
        tp->AorAandBonly(pieces);
      if (pieces.empty()) continue;
      setParts(*ob, pieces[0]);
      for (size_t k = 1; k < pieces.size(); k++) {
        const int32_t n = g.add(o_polyGon, pieces[k]);
        inheritKeepingUid(*g.getItem(n), *g.getItem(i));
      }
    }
  }
}

void TpolyAdd::BufferCutter(TgobArray& g, const TpolyXyValues& rings, int32_t insideMode) {
  if (rings.empty()) return;
  const bool deleting = insideMode == buffer_delete || insideMode == buffer_merge;
  const bool merging = insideMode == buffer_merge;
  TgobArray M;
  TlineMan& lm = getLineman();
  const TpolyBox b = polyBox(rings);
  // Every polygon present at the start, once: held by pointer, since
  // deletions move the later ones down.
  std::vector<Tgob*> examine;
  for (int32_t i = 0; i < g.getcount(); i++) {
    Tgob* ob = g.getItem(i);
    if (livePolygon(ob) && !(ob->state & heldStateCT) && touchesBox(*ob, b)) examine.push_back(ob);
  }
  auto indexOf = [&](Tgob* ob) {
    for (int32_t i = 0; i < g.getcount(); i++)
      if (g.a[size_t(i)] == ob) return i;
    return -1;
  };
  for (Tgob* ob : examine) {
    if (!tp->loadForA(ob->xy, rings)) continue;
    if (tp->intersects()) {
      TpolyPolyXYvalues pieces;
      tp->AorAandBonly(pieces);
      if (deleting)
        for (size_t k = pieces.size(); k-- > 0;) {
          double sx = 0, sy = 0;
          if (!lm.seedPoint(sx, sy, pieces[k]) || !lm.inPolygon(sx, sy, rings)) continue;
          if (merging) M.add(o_polyGon, pieces[k]);
          pieces.erase(pieces.begin() + std::ptrdiff_t(k));
        }
      if (!pieces.empty()) {
        setParts(*ob, pieces[0]);
        if (pieces.size() > 1) {
          ob->labelx = ob->labely = ob->tipx = ob->tipy = 0;
          for (size_t k = 1; k < pieces.size(); k++) {
            const int32_t n = g.add(o_polyGon, pieces[k]);
            inheritKeepingUid(*g.getItem(n), *ob);
          }
        }
      } else if (deleting) {
        if (merging) M.add(o_polyGon, ob->xy);
        g.delete_(indexOf(ob));
      }
    } else if (deleting) {
      ob->seedx = seed_unset;
      g.getseed(*ob);
      if (lm.inPolygon(ob->seedx, ob->seedy, rings)) {
        if (merging) M.add(o_polyGon, ob->xy);
        g.delete_(indexOf(ob));
      }
    }
  }
  if (!merging || M.getcount() == 0) return;
  M.updateBounds();
  // The union of the pieces, holes kept: a polygon the buffer leaves out
  // among them stays uncovered.
  TgobArray merged;
  TpolyNet net;
  net.UnionOf(M, merged);
  for (Tgob* ob : merged.a)
    if (ob && !ob->xy.empty()) g.add(o_polyGon, ob->xy);
}

void TpolyAdd::CutWithPoly(TgobArray& g, int32_t index) {
  Tgob* C = g.getItem(index);
  if (!livePolygon(C)) return;
  // Copies of the polygons: adding the objects themselves to a second
  // drawing would renumber them.
  TgobArray S;
  TiList D;
  const TpolyBox b{C->x1, C->y1, C->x2, C->y2};
  const TpolyXyValues cutter = C->xy;
  std::vector<std::pair<int32_t, TpolyXyValues>> newLines; // source index, pieces
  for (int32_t i = g.getcount() - 1; i >= 0; i--) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty() || !touchesBox(*ob, b)) continue;
    if (ob->fobtype == o_polyGon) {
      S.add(o_polyGon, ob->xy);
      D.push_back(i);
    } else if (ob->fobtype == o_line) {
      if (!pi->intersects(ob->xy[0], cutter)) continue;
      TpolyXyValues pieces;
      pi->breakLine(ob->xy[0], pieces);
      D.push_back(i);
      newLines.push_back({i, pieces});
    }
  }
  for (const auto& [src, pieces] : newLines)
    for (const Txyvalues& p : pieces) {
      const int32_t n = g.add(o_line, p);
      inheritKeepingUid(*g.getItem(n), *g.getItem(src));
    }
  if (S.getcount() == 0) return;
  S.updateBounds();
  TpolyNet pn;
  pn.load(S, false);
  TgobArray& faces = pn.allValidPolygons();
  if (faces.getcount() == 0) return;
  const int32_t before = g.getcount();
  for (Tgob* f : faces.a) {
    const int32_t n = g.add(o_polyGon, f->xy);
    Tgob& nb = *g.getItem(n);
    nb.seedx = seed_unset;
    g.getseed(nb);
    const int32_t holder = g.hitPoly(nb.seedx, nb.seedy);
    if (holder >= 0 && holder < before) inheritKeepingUid(nb, *g.getItem(holder));
  }
  for (int32_t i : D) g.delete_(i);
}

bool TpolyAdd::CutPolyWithBackground(TgobArray* g, int32_t index, TgobArray& background) {
  if (!g || g->getcount() == 0) return false;
  Tgob* P = g->getItem(index);
  if (!livePolygon(P)) return false;
  if (!tp->loadForA(P->xy, background, P->x1, P->y1, P->x2, P->y2) || !tp->intersects())
    return false;
  TpolyPolyXYvalues pieces;
  tp->Aonly(pieces);
  if (pieces.size() < 2) return false;
  for (const TpolyXyValues& p : pieces) {
    const int32_t n = g->add(o_polyGon, p);
    inheritKeepingUid(*g->getItem(n), *g->getItem(index));
  }
  g->delete_(index);
  return true;
}

bool TpolyAdd::clipToB(TpolyXyValues& a, const TpolyXyValues& b) {
  TpolyPolyXYvalues pieces;
  if (!a.empty() && !b.empty() && tp->loadForA(a, b)) tp->Aonly(pieces);
  if (pieces.empty()) {
    a.clear();
    return false;
  }
  a = pieces[0];
  return true;
}

void TpolyAdd::clipToLines(TpolyXyValues& area, TgobArray* lines, int32_t excludeIndex,
                           double seedx, double seedy) {
  if (!lines || lines->getcount() == 0 || area.empty()) return;
  TlineMan& lm = getLineman();
  auto insertVertices = [&] {
    if (!wantInsertVertices) return;
    for (int32_t i = 0; i < lines->getcount(); i++) {
      Tgob* ob = lines->getItem(i);
      if (!ob) continue;
      for (const auto& n : tp->lil->nodes)
        for (Txyvalues& part : ob->xy) {
          int32_t vertex = 0;
          double u = 0;
          if (lm.PointOnLine(n->x, n->y, 1e-7, part, vertex, u) && u > 0)
            getUtil().insert(part, vertex, n->x, n->y);
        }
    }
  };
  TpolyBox b = polyBox(area);
  TpolyXyValues parts;
  for (int32_t i = 0; i < lines->getcount(); i++) {
    Tgob* ob = lines->getItem(i);
    if (!ob || (ob->fobtype != o_line && ob->fobtype != o_polyGon) || !touchesBox(*ob, b)) continue;
    parts.insert(parts.end(), ob->xy.begin(), ob->xy.end());
  }
  if (!parts.empty()) {
    if (tp->load(area, parts)) {
      TpolyPolyXYvalues pieces;
      tp->Aonly(pieces);
      for (const TpolyXyValues& p : pieces)
        if (lm.inPolygon(seedx, seedy, p)) {
          area = p;
          break;
        }
      insertVertices();
    }
  }
  b = polyBox(area);
  for (int32_t i = 0; i < lines->getcount(); i++) {
    Tgob* ob = lines->getItem(i);
    if (i == excludeIndex || !ob || ob->xy.empty() || !touchesBox(*ob, b)) continue;
    if (!tp->loadForA(area, ob->xy)) continue;
    TpolyPolyXYvalues pieces;
    tp->Aonly(pieces);
    if (pieces.size() == 1) {
      area = pieces[0];
    } else if (pieces.size() > 1) {
      size_t best = 0;
      double most = 0;
      for (size_t k = 0; k < pieces.size(); k++) {
        const double a = signedAreaCT(pieces[k]);
        if (a > most) {
          most = a;
          best = k;
        }
      }
      area = pieces[best];
    }
    insertVertices();
  }
}

void TpolyAdd::clipToLines(TpolyXyValues& area, TgobArrays& lines, double seedx, double seedy) {
  if (area.empty()) return;
  const TpolyBox b = polyBox(area);
  TpolyXyValues parts;
  for (TgobArray* g : lines.a) {
    if (!g) continue;
    for (int32_t i = 0; i < g->getcount(); i++) {
      Tgob* ob = g->getItem(i);
      if (!ob || (ob->fobtype != o_line && ob->fobtype != o_polyGon) || !touchesBox(*ob, b))
        continue;
      parts.insert(parts.end(), ob->xy.begin(), ob->xy.end());
    }
  }
  if (parts.empty() || !tp->load(area, parts)) return;
  TpolyPolyXYvalues pieces;
  tp->Aonly(pieces);
  for (const TpolyXyValues& p : pieces)
    if (getLineman().inPolygon(seedx, seedy, p)) {
      area = p;
      break;
    }
}

bool TpolyAdd::Join(TpolyXyValues& a, const TpolyXyValues& b) {
  if (a.empty() || b.empty() || !tp->load(a, b)) return false;
  TpolyXyValues u;
  if (!tp->Union(u)) return false;
  a = u;
  return true;
}

bool TpolyAdd::Join(TgobArray& g, int32_t a, int32_t b) {
  return Join(g, a, b, 0, 0, 0);
}

bool TpolyAdd::Join(TgobArray& g, int32_t a, int32_t b, double bx, double by, double preSnap) {
  if (a < 0) return false;
  Tgob* A = g.getItem(a);
  if (!livePolygon(A)) return false;
  TlineMan& lm = getLineman();
  if (b < 0) {
    bool removed = false;
    if (A->xy.size() > 1 && lm.inLoop(bx, by, A->xy[0]))
      for (size_t r = A->xy.size() - 1; r >= 1; r--)
        if (lm.inLoop(bx, by, A->xy[r])) {
          A->xy.erase(A->xy.begin() + std::ptrdiff_t(r));
          removed = true;
        }
    if (removed) A->updateBounds();
    return removed;
  }
  Tgob* B = g.getItem(b);
  if (!livePolygon(B) || A == B) return false;
  if (preSnap > 0) SnapAtoB(*B, *A, bx, by, preSnap);
  if (!tp->load(A->xy, B->xy) || !(tp->intersects() || tp->touches())) return false;
  TpolyXyValues u;
  if (!tp->Union(u)) return false;
  setParts(*A, u);
  g.delete_(b);
  return true;
}

bool TpolyAdd::SnapAtoB(Tgob& A, Tgob& B, double seedx, double seedy, double preSnap) {
  if (A.xy.empty() || B.xy.empty()) return false;
  bool loaded;
  if (preSnap > 0) {
    TpolyXyValues copy = A.xy;
    for (Txyvalues& part : copy)
      for (xyrec& p : part) preSnapCT(p, B, preSnap);
    loaded = tp->load(copy, B.xy);
  } else {
    loaded = tp->load(A.xy, B.xy);
  }
  if (!loaded || !(tp->intersects() || tp->touches())) return false;
  TpolyXyValues xy;
  bool ok;
  if (B.fobtype == o_polyGon)
    ok = A.g ? tp->AorGaps(xy, *A.g) : tp->AorGaps(xy);
  else
    ok = tp->SnapAtoLine(xy, seedx, seedy, A.g);
  if (ok) setParts(A, xy);
  tp->PostCheckVertices(B);
  B.updateBounds();
  return true;
}

bool TpolyAdd::SnapAtoB(TgobArray& g, int32_t a, int32_t b) {
  if (a < 0 || b < 0) return false;
  Tgob* A = g.getItem(a);
  Tgob* B = g.getItem(b);
  if (!livePolygon(A) || !livePolygon(B)) return false;
  if (!tp->load(A->xy, B->xy) || !(tp->intersects() || tp->touches())) return false;
  TpolyXyValues xy;
  if (tp->AorGaps(xy)) setParts(*A, xy);
  return true;
}

bool TpolyAdd::SnapA(TgobArray& g, int32_t index, double distance, double seedx, double seedy) {
  Tgob* P = g.getItem(index);
  if (!livePolygon(P)) return false;
  TlinksLite& net = tp->loadForBox(g, P->x1 - distance, P->y1 - distance, P->x2 + distance,
                                   P->y2 + distance, false);
  if (net.links.empty()) return false;
  net.DeleteDangles();
  TgobArray& faces = net.allPolys();
  TlineMan& lm = getLineman();
  std::vector<int32_t> cls(size_t(faces.getcount()), 1);
  for (int32_t i = 0; i < faces.getcount(); i++) {
    Tgob& f = *faces.a[size_t(i)];
    f.seedx = seed_unset;
    faces.getseed(f);
    if (g.hitPoly(f.seedx, f.seedy) < 0) cls[size_t(i)] = 0;
    if (lm.inPolygon(seedx, seedy, f.xy)) cls[size_t(i)] = 2;
  }
  auto member = [&](int32_t face) {
    const int32_t c = face >= 0 && face < int32_t(cls.size()) ? cls[size_t(face)] : -1;
    return c == 0 || c == 2;
  };
  TpolyXyValues lines;
  for (const auto& l : net.links)
    if (member(l->leftIndex) != member(l->rightIndex)) lines.push_back(l->xy);
  lm.StitchLines(lines);
  TpolyPolyXYvalues polys;
  lm.ParentPolys(lines, polys);
  for (const TpolyXyValues& p : polys)
    if (lm.inPolygon(seedx, seedy, p)) {
      setParts(*P, p);
      return true;
    }
  return false;
}

} // namespace korvane
