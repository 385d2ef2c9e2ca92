// TpolyTidy: eliminateOverlaps, linesToPolygons, stitchLines, spaghettiLines.
#include "topology/r_polyTidy.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "topology/r_VecTidy.h"
#include "topology/r_linkBase.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_noding.h"
#include "topology/r_topology_internal.h"
#include "topology/r_zoneFaces.h"

namespace korvane {

namespace {

bool finitePT(const TpolyXyValues& parts) {
  for (const Txyvalues& r : parts)
    for (const xyrec& p : r)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

Txyvalues closedRingPT(const Txyvalues& r) {
  Txyvalues out;
  for (const xyrec& p : r)
    if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
  if (!out.empty() && (out.front().x != out.back().x || out.front().y != out.back().y))
    out.push_back(out.front());
  if (out.size() < 4) out.clear();
  return out;
}

Txyvalues openLinePT(const Txyvalues& r) {
  Txyvalues out;
  for (const xyrec& p : r)
    if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
  if (out.size() < 2) out.clear();
  return out;
}

double ringAreaPT(const Txyvalues& r) {
  double s = 0;
  for (size_t i = 0; i + 1 < r.size(); i++) s += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  return std::abs(s) / 2;
}

double polyAreaPT(const TpolyXyValues& p) {
  if (p.empty()) return 0;
  double a = ringAreaPT(p[0]);
  for (size_t k = 1; k < p.size(); k++) a -= ringAreaPT(p[k]);
  return a;
}

bool isAreaPT(const Tgob* ob) {
  return ob && ob->obType() == o_polyGon && !ob->xy.empty() && finitePT(ob->xy);
}

bool isLinePT(const Tgob* ob) {
  return ob && (ob->obType() == o_line || ob->obType() == o_multiline) && !ob->xy.empty() &&
         finitePT(ob->xy);
}

// The network of the lines (vertex tidy, then nodes and links) and its faces.
struct TnetPT {
  TlinksLite net;
  TpolyXyValues noded; // the vertex tidy's lines: the crossings as computed, before the grid
  // degrees: the lines are longitude and latitude.
  void build(const TpolyXyValues& lines, bool degrees) {
    TgobArray work;
    for (const Txyvalues& l : lines)
      if (l.size() >= 2) work.add(o_line, l);
    if (work.count() == 0) return;
    work.updateBounds();
    noded.clear();
    {
      TvertexTidy vt;
      vt.degrees = degrees;
      vt.setg(&work);
      vt.SaveAsLines(noded);
    }
    net.MakeFromLines(TpolyXyValues(noded)); // a copy: the network snaps its lines
  }
};

// Each face's label: the first polygon in the index holding a point strictly
// inside it (-1 none), and its area.
void labelFacesPT(TgobArray& faces, zone::TnearIndex& polys, std::vector<int32_t>& label,
                  std::vector<double>& area) {
  label.assign(size_t(faces.getcount()), -1);
  area.assign(size_t(faces.getcount()), 0);
  for (int32_t i = 0; i < faces.getcount(); i++) {
    Tgob* f = faces.getItem(i);
    if (!f || f->xy.empty()) continue;
    area[size_t(i)] = polyAreaPT(f->xy);
    double x = 0, y = 0;
    if (!topo::interiorPoint(f->xy, x, y)) continue;
    label[size_t(i)] = polys.firstInside(x, y);
  }
}

// g := its objects that `drop` does not name, in order, then copies of add's.
void replaceObjectsPT(TgobArray& g, const std::vector<int32_t>& drop, TgobArray& add) {
  std::vector<int32_t> order = drop;
  std::sort(order.begin(), order.end());
  for (auto it = order.rbegin(); it != order.rend(); ++it) g.delete_(*it);
  for (int32_t i = 0; i < add.count(); i++) {
    Tgob* from = add.getItem(i);
    if (!from) continue;
    Tgob* n = g.getItem(g.add());
    n->assign(*from);
  }
  g.updateBounds();
  g.setChanged(true);
}

} // namespace

TpolyTidy::TpolyTidy() = default;
TpolyTidy::~TpolyTidy() = default;

void TpolyTidy::eliminateOverlaps(TgobArray& g, double minSliver, const std::vector<Tgob*>* only) {
  TkeepEquality keepTol;
  topo::guarded(*this, "eliminateOverlaps", [&] {
    if (!std::isfinite(minSliver)) return;
    std::unordered_set<const Tgob*> chosen;
    if (only) chosen.insert(only->begin(), only->end());
    std::vector<int32_t> targets; // object positions of the polygons cleaned
    zone::TnearIndex polys;
    TpolyXyValues lines;
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (!isAreaPT(ob) || (only && !chosen.count(ob))) continue;
      TpolyXyValues rings;
      for (const Txyvalues& r : ob->xy) {
        Txyvalues c = closedRingPT(r);
        if (!c.empty()) rings.push_back(std::move(c));
      }
      if (rings.empty()) continue;
      targets.push_back(i);
      polys.add(rings, 0);
      lines.insert(lines.end(), rings.begin(), rings.end());
    }
    if (targets.empty()) return;
    polys.build();
    setpercent(10);
    TnetPT nw;
    nw.build(lines, topo::geographic(g));
    TgobArray* faces = &nw.net.allPolys();
    std::vector<int32_t> label;
    std::vector<double> area;
    labelFacesPT(*faces, polys, label, area);
    setpercent(60);
    if (minSliver > 0) {
      // Each small face merges with the neighbour across its longest link
      // shared with another face.
      const int32_t nf = faces->getcount();
      std::vector<TlinkLite*> longest(size_t(nf), nullptr);
      std::vector<double> length(size_t(nf), -1);
      TlineMan& lm = getLineman();
      for (const auto& l : nw.net.links) {
        if (!l->enabled || l->leftIndex < 0 || l->rightIndex < 0 || l->leftIndex == l->rightIndex)
          continue;
        const double len = lm.linelength(l->xy);
        for (const int32_t f : {l->leftIndex, l->rightIndex})
          if (f < nf && len > length[size_t(f)]) {
            length[size_t(f)] = len;
            longest[size_t(f)] = l.get();
          }
      }
      for (int32_t i = nf - 1; i >= 0; i--)
        if (area[size_t(i)] < minSliver && longest[size_t(i)]) longest[size_t(i)]->enabled = false;
      faces = &nw.net.allPolys();
      labelFacesPT(*faces, polys, label, area);
    }
    TgobArray r;
    r.inheritColumns(g);
    TpolyPolyXYvalues pieces;
    std::vector<int32_t> owner;
    for (int32_t i = 0; i < faces->getcount(); i++) {
      Tgob* f = faces->getItem(i);
      if (!f || f->xy.empty()) continue;
      const int32_t k = label[size_t(i)];
      if (k < 0 && minSliver >= 0) continue; // a gap dropped (or too large to merge)
      pieces.push_back(f->xy);
      owner.push_back(k);
    }
    zone::snapBackVertices(lines, nw.noded, pieces);
    for (size_t p = 0; p < pieces.size(); p++) {
      Tgob* n = r.getItem(r.add(o_polyGon, pieces[p]));
      if (owner[p] >= 0) {
        n->inherit(*g.getItem(targets[size_t(owner[p])]), true);
      } else {
        n->styleNumber = tidy_gapStyle;
      }
      n->updateBounds();
    }
    replaceObjectsPT(g, targets, r);
    setpercent(100);
  });
}

void TpolyTidy::linesToPolygons(TgobArray& g, bool deleteDangles) {
  TkeepEquality keepTol;
  topo::guarded(*this, "linesToPolygons", [&] {
    std::vector<int32_t> used;
    zone::TnearIndex polys;
    std::vector<int32_t> polyAt;
    TpolyXyValues lines;
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (isLinePT(ob)) {
        for (const Txyvalues& part : ob->xy) {
          Txyvalues l = openLinePT(part);
          if (!l.empty()) lines.push_back(std::move(l));
        }
        used.push_back(i);
      } else if (isAreaPT(ob)) {
        TpolyXyValues rings;
        for (const Txyvalues& r : ob->xy) {
          Txyvalues c = closedRingPT(r);
          if (!c.empty()) rings.push_back(std::move(c));
        }
        used.push_back(i);
        if (rings.empty()) continue;
        polys.add(rings, 0);
        polyAt.push_back(i);
        lines.insert(lines.end(), rings.begin(), rings.end());
      }
    }
    if (used.empty()) return;
    polys.build();
    TnetPT nw;
    nw.build(lines, topo::geographic(g));
    if (deleteDangles) nw.net.DeleteDangles();
    TgobArray r;
    r.inheritColumns(g);
    if (!nw.net.links.empty()) {
      TgobArray& faces = nw.net.allPolys();
      std::vector<int32_t> label;
      std::vector<double> area;
      labelFacesPT(faces, polys, label, area);
      TpolyPolyXYvalues pieces;
      for (int32_t i = 0; i < faces.getcount(); i++)
        if (Tgob* f = faces.getItem(i); f && !f->xy.empty()) pieces.push_back(f->xy);
      zone::snapBackVertices(lines, nw.noded, pieces);
      size_t p = 0;
      for (int32_t i = 0; i < faces.getcount(); i++) {
        Tgob* f = faces.getItem(i);
        if (!f || f->xy.empty()) continue;
        Tgob* n = r.getItem(r.add(o_polyGon, pieces[p++]));
        if (label[size_t(i)] >= 0) n->inherit(*g.getItem(polyAt[size_t(label[size_t(i)])]), true);
        n->updateBounds();
      }
    }
    replaceObjectsPT(g, used, r);
  });
}

void TpolyTidy::stitchLines(TgobArray& g, double snap) {
  TkeepEquality keepTol;
  topo::guarded(*this, "stitchLines", [&] {
    std::vector<int32_t> used;
    TpolyXyValues lines;
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (!ob || ob->obType() != o_line || ob->xy.empty() || !finitePT(ob->xy)) continue;
      used.push_back(i);
      for (const Txyvalues& part : ob->xy)
        if (part.size() >= 2) lines.push_back(part);
    }
    if (used.empty()) return;
    if (snap > 0 && std::isfinite(snap))
      getLineman().StitchLines(lines, snap);
    else
      getLineman().StitchLines(lines);
    TgobArray r;
    for (const Txyvalues& l : lines)
      if (l.size() >= 2) r.add(o_line, l);
    replaceObjectsPT(g, used, r);
  });
}

void TpolyTidy::spaghettiLines(TgobArray& g) {
  TkeepEquality keepTol;
  topo::guarded(*this, "spaghettiLines", [&] {
    std::vector<int32_t> used;
    TgobArray work;
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (!isLinePT(ob) && !isAreaPT(ob)) continue;
      used.push_back(i);
      for (const Txyvalues& part : ob->xy) {
        Txyvalues l = ob->obType() == o_polyGon ? closedRingPT(part) : openLinePT(part);
        if (!l.empty()) work.add(o_line, l);
      }
    }
    if (used.empty()) return;
    work.updateBounds();
    TpolyXyValues out;
    {
      TvertexTidy vt;
      vt.degrees = topo::geographic(g);
      vt.setg(&work);
      vt.SaveAsLines(out);
    }
    TgobArray r;
    for (const Txyvalues& l : out)
      if (l.size() >= 2) r.add(o_line, l);
    replaceObjectsPT(g, used, r);
  });
}

} // namespace korvane
