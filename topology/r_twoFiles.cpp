// TtwoFiles: intersect, the five views, inheritAttributes and the transfers
// by location (from polygons, points and lines).
#include "topology/r_twoFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "geometry/r_Geom.h"
#include "topology/r_VecTidy.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_noding.h"
#include "topology/r_topology_internal.h"
#include "topology/r_zoneFaces.h"

namespace korvane {

namespace {

bool finiteTF(const TpolyXyValues& parts) {
  for (const Txyvalues& r : parts)
    for (const xyrec& p : r)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

bool isAreaTF(const Tgob* ob) {
  return ob && (ob->obType() == o_polyGon || ob->obType() == o_multipolygon) && !ob->xy.empty() &&
         finiteTF(ob->xy);
}

// The rings of a polygon, closed, repeats merged, degenerate ones left out.
TpolyXyValues ringsTF(const TpolyXyValues& parts) {
  TpolyXyValues rings;
  for (const Txyvalues& r : parts) {
    Txyvalues out;
    out.reserve(r.size() + 1);
    for (const xyrec& p : r)
      if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
    if (!out.empty() && (out.front().x != out.back().x || out.front().y != out.back().y))
      out.push_back(out.front());
    if (out.size() >= 4) rings.push_back(std::move(out));
  }
  return rings;
}

// B's polygons for the points and lines of A: which polygons hold or touch
// a point, and where a segment meets their edges.
class TbSideTF {
public:
  void add(const TpolyXyValues& rings) {
    const int32_t k = fcount++;
    for (const Txyvalues& r : rings)
      for (size_t i = 0; i + 1 < r.size(); i++) {
        fa.push_back(r[i]);
        fb.push_back(r[i + 1]);
        fowner.push_back(k);
        fboxes.insert(fboxes.end(), {std::min(r[i].x, r[i + 1].x), std::min(r[i].y, r[i + 1].y),
                                     std::max(r[i].x, r[i + 1].x), std::max(r[i].y, r[i + 1].y)});
      }
    finside.add(rings, 0);
  }
  void build() {
    if (fa.empty()) return;
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    for (size_t i = 0; i < fboxes.size(); i += 4) {
      x1 = std::min(x1, fboxes[i]);
      y1 = std::min(y1, fboxes[i + 1]);
      x2 = std::max(x2, fboxes[i + 2]);
      y2 = std::max(y2, fboxes[i + 3]);
    }
    tol = topo::nodingTolerance(x1, y1, x2, y2);
    for (size_t i = 0; i < fboxes.size(); i += 4) {
      fboxes[i] -= tol;
      fboxes[i + 1] -= tol;
      fboxes[i + 2] += tol;
      fboxes[i + 3] += tol;
    }
    fgrid.build(fboxes, fa.size());
    finside.build();
  }
  bool empty() const { return fa.empty(); }
  // Ascending indexes of the polygons holding the point or within the
  // tolerance of its edges.
  void holders(double x, double y, std::vector<int32_t>& out) {
    out.clear();
    if (fa.empty()) return;
    finside.allInside(x, y, out);
    const double q[4] = {x, y, x, y};
    fgrid.query(q, fedges);
    for (int32_t e : fedges)
      if (zone::distanceToLine(x, y, {fa[size_t(e)], fb[size_t(e)]}) <= tol)
        out.push_back(fowner[size_t(e)]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  int32_t first(double x, double y) {
    holders(x, y, fscratch);
    return fscratch.empty() ? -1 : fscratch[0];
  }
  // Positions 0..1 (ascending, ends included) where p-q meets the edges.
  void cuts(const xyrec& p, const xyrec& q, std::vector<double>& ts) {
    ts.assign({0.0, 1.0});
    if (fa.empty()) return;
    const double b[4] = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x),
                         std::max(p.y, q.y)};
    fgrid.query(b, fedges);
    topo::TmeetNO m[2];
    for (int32_t e : fedges) {
      const int32_t n = topo::segmentsMeet(p, q, fa[size_t(e)], fb[size_t(e)], tol, m);
      for (int32_t k = 0; k < n; k++)
        if (m[k].ta > 0 && m[k].ta < 1) ts.push_back(m[k].ta);
    }
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
  }

  double tol = 0;

private:
  int32_t fcount = 0;
  std::vector<xyrec> fa, fb;
  std::vector<int32_t> fowner;
  std::vector<double> fboxes;
  topo::TsegGridNO fgrid;
  zone::TnearIndex finside;
  std::vector<int32_t> fedges, fscratch;
};

// A line part cut at B's edges: the sub-segments in order with the
// polygons of B holding each one's middle.
struct TrunTF {
  xyrec a, b;
  std::vector<int32_t> in;
};

void cutLineTF(TbSideTF& side, const Txyvalues& part, std::vector<TrunTF>& runs) {
  runs.clear();
  Txyvalues l;
  for (const xyrec& p : part)
    if (l.empty() || p.x != l.back().x || p.y != l.back().y) l.push_back(p);
  std::vector<double> ts;
  auto at = [](const xyrec& a, const xyrec& b, double t) {
    return t <= 0 ? a : t >= 1 ? b : xyrec{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  };
  for (size_t i = 0; i + 1 < l.size(); i++) {
    side.cuts(l[i], l[i + 1], ts);
    for (size_t k = 0; k + 1 < ts.size(); k++) {
      TrunTF r;
      r.a = at(l[i], l[i + 1], ts[k]);
      r.b = at(l[i], l[i + 1], ts[k + 1]);
      side.holders((r.a.x + r.b.x) / 2, (r.a.y + r.b.y) / 2, r.in);
      runs.push_back(std::move(r));
    }
  }
}

// The stretches of the runs for which keep(run) holds, as lines.
template <class F> void chainTF(const std::vector<TrunTF>& runs, F&& keep, TpolyXyValues& out) {
  Txyvalues cur;
  for (const TrunTF& r : runs) {
    if (keep(r)) {
      if (cur.empty()) cur.push_back(r.a);
      cur.push_back(r.b);
    } else if (!cur.empty()) {
      if (cur.size() >= 2) out.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (cur.size() >= 2) out.push_back(std::move(cur));
}

int32_t atOrNoneTF(const std::vector<int32_t>& at, int32_t k) {
  return k < 0 ? -1 : at[size_t(k)];
}

bool holdsTF(const TrunTF& r, int32_t k) {
  return std::binary_search(r.in.begin(), r.in.end(), k);
}

int32_t indexOfTF(Tgob& piece, int32_t col) {
  const std::string t = piece.getcol(col);
  if (t.empty()) return 0;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  return end == t.c_str() ? 0 : int32_t(v);
}

// The target schema of a transfer; returns the first column the listed
// values go to.
int32_t transferSchemaTF(TgobArray& g, TgobArray& src, const TiList& colList, bool merge) {
  Tcolumns& sc = src.columns();
  if (sc.count() == 0) return merge ? g.columns().count() : 0;
  std::vector<int32_t> listed;
  for (int32_t j = 0; j < sc.count(); j++)
    if (std::find(colList.begin(), colList.end(), j) != colList.end()) listed.push_back(j);
  if (!merge) {
    while (g.columns().count() > 0) g.DeleteColumn(g.columns().count() - 1);
  }
  const int32_t c0 = g.columns().count();
  for (int32_t j : listed) {
    const Tcolumn* from = sc.getitem(j);
    std::string name = from->name;
    if (merge && g.columns().indexOf(name) >= 0) name += " (2)";
    const int32_t at = g.addColumn(name, from->default_, from->datatype());
    Tcolumn* to = g.columns().getitem(at);
    to->assign(*from);
    to->name = name;
  }
  return c0;
}

// ob takes from `from` the caption, id and style number when listed and
// the listed columns (ascending) into c0, c0 + 1, ...
void transferValuesTF(Tgob& ob, Tgob& from, TgobArray& src, const TiList& colList, int32_t c0) {
  auto listed = [&](int32_t c) {
    return std::find(colList.begin(), colList.end(), c) != colList.end();
  };
  if (listed(col_caption)) ob.setcol(col_caption, from.getcaption());
  if (listed(col_id)) ob.setcol(col_id, from.getid());
  if (listed(col_stylenum)) ob.styleNumber = from.styleNumber;
  int32_t n = 0;
  for (int32_t j = 0; j < src.columns().count(); j++) {
    if (!listed(j)) continue;
    ob.setcol(c0 + n, from.getcol(j));
    n++;
  }
}

// The polygons of a drawing indexed for "first holding the point".
struct TpolyIndexTF {
  zone::TnearIndex index;
  std::vector<int32_t> at; // object index of each entry
  explicit TpolyIndexTF(TgobArray& g) {
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (!isAreaTF(ob)) continue;
      TpolyXyValues r = ringsTF(ob->xy);
      if (r.empty()) continue;
      index.add(r, 0);
      at.push_back(i);
    }
    index.build();
  }
  int32_t first(double x, double y) {
    const int32_t k = index.firstInside(x, y);
    return k < 0 ? -1 : at[size_t(k)];
  }
};

// The label point of an object: a polygon's interior point, else its seed.
bool labelPointTF(TgobArray& g, Tgob& ob, double& x, double& y) {
  if (ob.xy.empty() || ob.xy[0].empty() || !finiteTF(ob.xy)) return false;
  if (isAreaTF(&ob)) return topo::interiorPoint(ringsTF(ob.xy), x, y);
  if (ob.obType() == o_point || ob.obType() == o_text || ob.obType() == o_multipoint) {
    x = ob.xy[0][0].x;
    y = ob.xy[0][0].y;
    return true;
  }
  g.getseed(ob);
  if (ob.seedx == seed_unset) return false;
  x = ob.seedx;
  y = ob.seedy;
  return std::isfinite(x) && std::isfinite(y);
}

} // namespace

TtwoFiles::TtwoFiles()
    : source(std::make_unique<TgobArray>()), lil(std::make_unique<TlinksLite>()) {
  source->addColumn("a", "-1", ftInteger, 0);
  source->addColumn("b", "-1", ftInteger, 0);
}

TtwoFiles::~TtwoFiles() = default;

bool TtwoFiles::intersect(TgobArray& a, TgobArray& b) {
  return intersect(a, b, -1);
}

bool TtwoFiles::intersect(TgobArray& a, TgobArray& b, int32_t excludeA) {
  TkeepEquality keepTol;
  bool result = false;
  const bool ok = topo::guarded(*this, "intersect", [&] {
    seterr("a");
    for (auto* v : {&g1, &g2, &g3, &g5, &g6}) v->reset();
    originalA = &a;
    originalB = &b;
    source->clearObjects();
    lil->clear();
    auto addPiece = [&](int32_t type, const TpolyXyValues& parts, int32_t ia, int32_t ib) {
      Tgob* n = source->getItem(source->add(type, parts));
      n->setcol(0, std::to_string(ia));
      n->setcol(1, std::to_string(ib));
    };
    // A traced face is not needed once stored: its rings move in. Its two
    // numbers are plain digits, stored as they are.
    auto movePiece = [&](TpolyXyValues&& parts, int32_t ia, int32_t ib) {
      Tgob* n = source->getItem(source->add());
      n->setType(o_polyGon);
      n->xy = std::move(parts);
      n->updateBounds(true);
      TStrings& d = n->getDataList();
      if (d.size() < 2) d.resize(2);
      char buf[16];
      d[0].assign(buf, size_t(std::to_chars(buf, buf + sizeof buf, ia).ptr - buf));
      d[1].assign(buf, size_t(std::to_chars(buf, buf + sizeof buf, ib).ptr - buf));
    };
    // The polygons of both (rings read even-odd) and the indexes that label
    // the faces.
    seterr("b");
    TpolyXyValues lines;
    zone::TnearIndex inA, inB;
    std::vector<int32_t> atA, atB;
    TbSideTF side;
    bool aHasOthers = false;
    for (int32_t i = 0; i < a.count(); i++) {
      Tgob* ob = a.getItem(i);
      if (!ob || i == excludeA) continue;
      if (!isAreaTF(ob)) {
        aHasOthers = aHasOthers || !ob->xy.empty();
        continue;
      }
      TpolyXyValues r = ringsTF(ob->xy);
      if (r.empty()) continue;
      inA.add(r, 0);
      lines.insert(lines.end(), std::make_move_iterator(r.begin()),
                   std::make_move_iterator(r.end()));
      atA.push_back(i);
    }
    for (int32_t i = 0; i < b.count(); i++) {
      Tgob* ob = b.getItem(i);
      if (!isAreaTF(ob)) continue;
      TpolyXyValues r = ringsTF(ob->xy);
      if (r.empty()) continue;
      lines.insert(lines.end(), r.begin(), r.end());
      inB.add(r, 0);
      side.add(r);
      atB.push_back(i);
    }
    if (lines.empty()) return; // neither drawing has polygons
    inA.build();
    inB.build();
    side.build();
    if (!atA.empty()) {
      seterr("c");
      TpolyXyValues work = lines; // the tidy moves vertices; lines keeps them as given
      TpolyXyValues noded;
      double snapped = 0; // how far the tidy may move an edge
      {
        TvertexTidy vt;
        vt.degrees = topo::geographic(a) || topo::geographic(b);
        ftidy = &vt;
        vt.onPercent = [this](TzqObject* s) { doPercent(s); };
        vt.setLines(&work);
        vt.SaveAsLines(noded);
        snapped = vt.workingSnap();
        ftidy = nullptr;
      }
      seterr("d");
      lil->onPercent = [this](TzqObject* s) { doPercent(s); };
      lil->stepTexts = false; // the faces' rings and link sides are all it needs
      // The network rounds to its coordinate grid; the noded lines as the
      // tidy left them give the crossings back exactly.
      const TpolyXyValues crossings = noded;
      lil->MakeFromLines(std::move(noded)); // the network takes the noded lines
      seterr("e");
      TgobArray& faces = lil->allPolys();
      TpolyPolyXYvalues pieces;
      std::vector<std::pair<int32_t, int32_t>> labels;
      std::vector<int32_t> holdersA;
      // A face is judged by the polygons as given, at a point inside it; the
      // tidy moved their edges by up to its snap onto the face's, so the
      // point keeps clear of the face's edges by more than twice that where
      // the face is wide enough: in the sliver between a given edge and
      // where the tidy put it, the point would read as lying on the edge's
      // other side.
      double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
      getLineman().bounds(bx1, by1, bx2, by2, lines);
      const double away =
          100 * topo::nodingTolerance(bx1, by1, bx2, by2) + 2 * snapped * (1 + 1e-9);
      for (int32_t i = 0; i < faces.getcount(); i++) {
        Tgob* f = faces.getItem(i);
        if (!f || f->xy.empty()) continue;
        double x = 0, y = 0;
        auto clear = [&](double px, double py) {
          return topo::distanceToRings(f->xy, px, py) > away;
        };
        if (!topo::interiorPoint(f->xy, x, y, clear)) continue;
        const int32_t kb = inB.firstInside(x, y);
        holdersA.clear();
        if (everyA) {
          inA.allInside(x, y, holdersA);
        } else if (const int32_t ka = inA.firstInside(x, y); ka >= 0) {
          holdersA.push_back(ka);
        }
        if (holdersA.empty() && kb < 0) continue; // enclosed, but in neither drawing
        if (holdersA.empty()) holdersA.push_back(-1);
        // Copied, not moved: fresh copies lie together in memory, which the
        // later passes over the pieces and their freeing read faster than
        // rings left scattered among the trace's own allocations.
        for (int32_t ka : holdersA) {
          pieces.push_back(f->xy);
          labels.push_back({ka < 0 ? -1 : atA[size_t(ka)], kb < 0 ? -1 : atB[size_t(kb)]});
        }
      }
      seterr("f");
      zone::snapBackVertices(lines, crossings, pieces);
      for (size_t p = 0; p < pieces.size(); p++) {
        movePiece(std::move(pieces[p]), labels[p].first, labels[p].second);
        if (labels[p].first >= 0 && labels[p].second >= 0) result = true;
      }
    }
    if (aHasOthers) {
      seterr("g");
      std::vector<TrunTF> runs;
      std::vector<int32_t> ks;
      for (int32_t n = 0; n < a.count(); n++) {
        Tgob* ob = a.getItem(n);
        if (!ob || n == excludeA || ob->xy.empty() || !finiteTF(ob->xy) || isAreaTF(ob)) continue;
        const int32_t t = ob->obType();
        if (t == o_point || t == o_text) {
          if (ob->xy[0].empty()) continue;
          addPiece(t, ob->xy, n, atOrNoneTF(atB, side.first(ob->xy[0][0].x, ob->xy[0][0].y)));
        } else if (t == o_multipoint) {
          // Each point part by itself, the first polygon of B holding it.
          for (const Txyvalues& part : ob->xy)
            if (!part.empty())
              addPiece(t, {part}, n, atOrNoneTF(atB, side.first(part[0].x, part[0].y)));
        } else if (t == o_line || t == o_multiline) {
          for (const Txyvalues& part : ob->xy) {
            cutLineTF(side, part, runs);
            TpolyXyValues got;
            if (joinB) {
              chainTF(
                  runs, [](const TrunTF& r) { return !r.in.empty(); }, got);
              for (const Txyvalues& l : got)
                addPiece(o_line, {l}, n,
                         atOrNoneTF(atB, side.first((l[0].x + l[1].x) / 2, (l[0].y + l[1].y) / 2)));
              continue;
            }
            ks.clear();
            for (const TrunTF& r : runs) ks.insert(ks.end(), r.in.begin(), r.in.end());
            std::sort(ks.begin(), ks.end());
            ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
            for (int32_t k : ks) {
              got.clear();
              chainTF(
                  runs, [k](const TrunTF& r) { return holdsTF(r, k); }, got);
              for (const Txyvalues& l : got) addPiece(o_line, {l}, n, atB[size_t(k)]);
            }
          }
        }
      }
    }
    source->updateBounds();
  });
  return ok && result;
}

TgobArray& TtwoFiles::view(std::unique_ptr<TgobArray>& v, int32_t which) {
  if (!v) {
    v = std::make_unique<TgobArray>();
    v->addColumn("a", "-1", ftInteger, 0);
    v->addColumn("b", "-1", ftInteger, 0);
  }
  v->owned = false;
  v->a.clear();
  // The pieces' two numbers are read as stored, without copying the texts,
  // while their columns hold whole numbers (a column of decimals reads
  // through its format).
  Tcolumns& cols = source->columns();
  bool stored = cols.count() >= 2;
  for (int32_t c = 0; c < 2 && stored; c++) stored = cols.getitem(c)->datatype() != ftDouble;
  auto named = [stored, src = source.get()](Tgob& ob, int32_t col) {
    if (!stored || (ob.g && ob.g != src)) return ob.getcol(col) != "-1";
    std::string_view t = size_t(col) < ob.fdataList.size() ? ob.fdataList.at(size_t(col)) : "";
    if (t.size() > 1 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    return t != "-1";
  };
  for (int32_t i = 0; i < source->count(); i++) {
    Tgob* ob = source->getItem(i);
    if (!ob) continue;
    const bool inA = named(*ob, 0), inB = named(*ob, 1);
    const bool keep = which == 1   ? inA && inB
                      : which == 2 ? inA
                      : which == 3 ? inB
                      : which == 5 ? !inA
                                   : !inB;
    if (keep) v->a.push_back(ob);
  }
  v->updateBounds();
  return *v;
}

TgobArray& TtwoFiles::getAandB() {
  return view(g1, 1);
}
TgobArray& TtwoFiles::getA() {
  return view(g2, 2);
}
TgobArray& TtwoFiles::getB() {
  return view(g3, 3);
}
TgobArray& TtwoFiles::getNotA() {
  return view(g5, 5);
}
TgobArray& TtwoFiles::getNotB() {
  return view(g6, 6);
}

void TtwoFiles::inheritAttributes(TgobArray& resultG, std::unique_ptr<TgobArray>& newG, bool wantA,
                                  bool wantB) {
  newG = std::make_unique<TgobArray>();
  TgobArray* A = originalA;
  TgobArray* B = originalB;
  const bool takeA = wantA && A && A->columns().count() > 0;
  const bool takeB = wantB && B && B->columns().count() > 0;
  Tcolumns& cols = newG->columns();
  if (takeA)
    for (int32_t j = 0; j < A->columns().count(); j++) {
      const Tcolumn* from = A->columns().getitem(j);
      cols.Add()->assign(*from);
    }
  if (takeB)
    for (int32_t j = 0; j < B->columns().count(); j++) {
      const Tcolumn* from = B->columns().getitem(j);
      const bool taken = cols.indexOf(from->name) >= 0;
      Tcolumn* c = cols.Add();
      c->assign(*from);
      if (taken) c->name = from->name + " (2)";
    }
  const int32_t nA = takeA ? A->columns().count() : 0;
  for (int32_t i = 0; i < resultG.count(); i++) {
    Tgob* piece = resultG.getItem(i);
    if (!piece) continue;
    Tgob* n = newG->getItem(newG->add(piece->obType(), piece->xy));
    if (takeA) {
      const int32_t ia = indexOfTF(*piece, 0);
      if (Tgob* from = ia >= 0 && ia < A->count() ? A->getItem(ia) : nullptr)
        for (int32_t j = 0; j < nA; j++) n->setcol(j, from->getcol(j));
    }
    if (takeB) {
      const int32_t ib = indexOfTF(*piece, 1);
      if (Tgob* from = ib >= 0 && ib < B->count() ? B->getItem(ib) : nullptr)
        for (int32_t j = 0; j < B->columns().count(); j++) n->setcol(nA + j, from->getcol(j));
    }
  }
  newG->updateBounds();
}

void TtwoFiles::inheritAttributesFromPolygons(TgobArray& g, TgobArray& src, const TiList& colList,
                                              bool merge) {
  topo::guarded(*this, "inheritAttributesFromPolygons", [&] {
    const int32_t c0 = transferSchemaTF(g, src, colList, merge);
    TpolyIndexTF polys(src);
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      if (!merge) ob->getDataList().clear();
      double x = 0, y = 0;
      if (!labelPointTF(g, *ob, x, y)) continue;
      const int32_t k = polys.first(x, y);
      if (k >= 0) transferValuesTF(*ob, *src.getItem(k), src, colList, c0);
    }
    g.setChanged(true);
  });
}

void TtwoFiles::inheritAttributesFromPoints(TgobArray& g, TgobArray& src, const TiList& colList,
                                            bool merge) {
  topo::guarded(*this, "inheritAttributesFromPoints", [&] {
    const int32_t c0 = transferSchemaTF(g, src, colList, merge);
    if (!merge)
      for (int32_t i = 0; i < g.count(); i++)
        if (Tgob* ob = g.getItem(i)) ob->getDataList().clear();
    TpolyIndexTF polys(g);
    for (int32_t i = 0; i < src.count(); i++) {
      Tgob* p = src.getItem(i);
      if (!p) continue;
      double x = 0, y = 0;
      if (!labelPointTF(src, *p, x, y)) continue;
      const int32_t k = polys.first(x, y);
      if (k >= 0) transferValuesTF(*g.getItem(k), *p, src, colList, c0);
    }
    g.setChanged(true);
  });
}

void TtwoFiles::inheritAttributesFromLines(TgobArray& g, TgobArray& src, const TiList& colList,
                                           bool merge) {
  TgobArray mids;
  mids.inheritColumns(src);
  TlineMan& lm = getLineman();
  for (int32_t i = 0; i < src.count(); i++) {
    Tgob* l = src.getItem(i);
    if (!l || l->obType() != o_line || l->xy.empty() || l->xy[0].empty() || !finiteTF(l->xy))
      continue;
    double x = 0, y = 0;
    lm.LineMidPoint(x, y, l->xy[0]);
    Tgob* p = mids.getItem(mids.addPoint(x, y));
    p->inherit(*l, true);
  }
  inheritAttributesFromPoints(g, mids, colList, merge);
}

void TtwoFiles::doPercent(TzqObject* sender) {
  if (!sender) return;
  if (sender == ftidy)
    setpercent(int32_t(std::lround(sender->percent() / 2.0)));
  else
    setpercent(int32_t(std::lround(lil->percent() / 2.0)) + 50);
}

} // namespace korvane
