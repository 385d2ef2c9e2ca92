// Tcrop: crop to a polygon, to another drawing's polygons and to a box, and
// the frame along the bounding box.
#include "topology/r_crop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "drawing/r_Data.h"
#include "geometry/r_trig.h"
#include "geometry/r_util.h"
#include "topology/r_linkBase.h"
#include "topology/r_noding.h"
#include "topology/r_topology_internal.h"
#include "topology/r_twoFiles.h"
#include "topology/r_zoneFaces.h"

namespace korvane {

namespace {

struct TboxCR {
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  void add(const xyrec& p) {
    x1 = std::min(x1, p.x);
    y1 = std::min(y1, p.y);
    x2 = std::max(x2, p.x);
    y2 = std::max(y2, p.y);
  }
  bool meets(const TboxCR& o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
  bool valid() const { return x1 <= x2 && y1 <= y2; }
};

TboxCR boxOfCR(const TpolyXyValues& parts) {
  TboxCR b;
  for (const Txyvalues& r : parts)
    for (const xyrec& p : r) b.add(p);
  return b;
}

bool finiteCR(const TpolyXyValues& parts) {
  for (const Txyvalues& r : parts)
    for (const xyrec& p : r)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// A closed ring with consecutive repeats merged; empty below four points.
Txyvalues closedRingCR(const Txyvalues& r) {
  Txyvalues out;
  for (const xyrec& p : r)
    if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
  if (!out.empty() && (out.front().x != out.back().x || out.front().y != out.back().y))
    out.push_back(out.front());
  if (out.size() < 4) out.clear();
  return out;
}

// The outline: polygons (each its rings, read even-odd), their edges
// indexed for crossings.
class ToutlineCR {
public:
  void add(const TpolyXyValues& poly) {
    TpolyXyValues rings;
    for (const Txyvalues& r : poly) {
      Txyvalues c = closedRingCR(r);
      if (!c.empty()) rings.push_back(std::move(c));
    }
    if (rings.empty() || !finiteCR(rings)) return;
    const TboxCR b = boxOfCR(rings);
    box.add({b.x1, b.y1});
    box.add({b.x2, b.y2});
    fboxes.push_back(b);
    for (const Txyvalues& r : rings)
      for (size_t i = 0; i + 1 < r.size(); i++) {
        fa.push_back(r[i]);
        fb.push_back(r[i + 1]);
        fedgeBoxes.insert(fedgeBoxes.end(),
                          {std::min(r[i].x, r[i + 1].x), std::min(r[i].y, r[i + 1].y),
                           std::max(r[i].x, r[i + 1].x), std::max(r[i].y, r[i + 1].y)});
      }
    fpolys.push_back(std::move(rings));
  }
  void build() {
    if (!box.valid()) return;
    tol = topo::nodingTolerance(box.x1, box.y1, box.x2, box.y2);
    for (size_t i = 0; i < fedgeBoxes.size(); i += 4) {
      fedgeBoxes[i] -= tol;
      fedgeBoxes[i + 1] -= tol;
      fedgeBoxes[i + 2] += tol;
      fedgeBoxes[i + 3] += tol;
    }
    if (!fa.empty()) fgrid.build(fedgeBoxes, fa.size());
  }
  bool empty() const { return fpolys.empty(); }
  // Inside some polygon, or on (within the noding tolerance of) an edge.
  bool insideOrOn(double x, double y) {
    if (!box.valid() || x < box.x1 - tol || x > box.x2 + tol || y < box.y1 - tol ||
        y > box.y2 + tol)
      return false;
    for (size_t i = 0; i < fpolys.size(); i++) {
      const TboxCR& b = fboxes[i];
      if (x < b.x1 - tol || x > b.x2 + tol || y < b.y1 - tol || y > b.y2 + tol) continue;
      if (zone::TringSet(fpolys[i]).inside(x, y)) return true;
    }
    const double q[4] = {x - tol, y - tol, x + tol, y + tol};
    fgrid.query(q, fout);
    for (int32_t e : fout)
      if (zone::distanceToLine(x, y, {fa[size_t(e)], fb[size_t(e)]}) <= tol) return true;
    return false;
  }
  // Strictly inside some polygon (for the faces of a polygon crop).
  bool inside(double x, double y) const {
    for (size_t i = 0; i < fpolys.size(); i++) {
      const TboxCR& b = fboxes[i];
      if (x < b.x1 || x > b.x2 || y < b.y1 || y > b.y2) continue;
      if (zone::TringSet(fpolys[i]).inside(x, y)) return true;
    }
    return false;
  }
  // The positions (0..1, ascending, ends included) where the segment p-q
  // meets the outline's edges.
  void cuts(const xyrec& p, const xyrec& q, Tdlist& ts) {
    ts.assign({0.0, 1.0});
    if (fa.empty()) return;
    const double b[4] = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x),
                         std::max(p.y, q.y)};
    fgrid.query(b, fout);
    topo::TmeetNO m[2];
    for (int32_t e : fout) {
      const int32_t n = topo::segmentsMeet(p, q, fa[size_t(e)], fb[size_t(e)], tol, m);
      for (int32_t k = 0; k < n; k++)
        if (m[k].ta > 0 && m[k].ta < 1) ts.push_back(m[k].ta);
    }
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
  }
  // The rings of the polygons whose boxes meet b.
  void ringsNear(const TboxCR& b, TpolyXyValues& out) const {
    for (size_t i = 0; i < fpolys.size(); i++)
      if (fboxes[i].meets(b))
        for (const Txyvalues& r : fpolys[i]) out.push_back(r);
  }

  TboxCR box;
  double tol = 0;
  bool degrees = false; // the drawing cut is in longitude and latitude

private:
  std::vector<TpolyXyValues> fpolys;
  std::vector<TboxCR> fboxes;
  std::vector<xyrec> fa, fb;
  std::vector<double> fedgeBoxes;
  topo::TsegGridNO fgrid;
  std::vector<int32_t> fout;
};

// The pieces of the line inside (or on) the outline.
void clipLineCR(ToutlineCR& o, const Txyvalues& line, TpolyXyValues& pieces) {
  Txyvalues l;
  for (const xyrec& p : line)
    if (l.empty() || p.x != l.back().x || p.y != l.back().y) l.push_back(p);
  if (l.size() == 1) {
    if (o.insideOrOn(l[0].x, l[0].y)) pieces.push_back(l);
    return;
  }
  Txyvalues cur;
  Tdlist ts;
  auto at = [](const xyrec& a, const xyrec& b, double t) {
    return t <= 0 ? a : t >= 1 ? b : xyrec{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  };
  for (size_t i = 0; i + 1 < l.size(); i++) {
    o.cuts(l[i], l[i + 1], ts);
    for (size_t k = 0; k + 1 < ts.size(); k++) {
      const xyrec a = at(l[i], l[i + 1], ts[k]), b = at(l[i], l[i + 1], ts[k + 1]);
      const bool in = o.insideOrOn((a.x + b.x) / 2, (a.y + b.y) / 2);
      if (in) {
        if (cur.empty()) cur.push_back(a);
        cur.push_back(b);
      } else if (!cur.empty()) {
        if (cur.size() >= 2) pieces.push_back(std::move(cur));
        cur.clear();
      }
    }
  }
  if (cur.size() >= 2) pieces.push_back(std::move(cur));
}

// The polygons of the area inside the outline, traced exactly.
void clipAreaCR(ToutlineCR& o, const TpolyXyValues& area, TpolyPolyXYvalues& out) {
  TpolyXyValues rings;
  for (const Txyvalues& r : area) {
    Txyvalues c = closedRingCR(r);
    if (!c.empty()) rings.push_back(std::move(c));
  }
  if (rings.empty()) return;
  const TboxCR b = boxOfCR(rings);
  TpolyXyValues lines = rings;
  o.ringsNear(b, lines);
  zone::TringSet inA(rings);
  std::vector<TpolyPolyXYvalues> faces;
  zone::dissolveFaces(
      lines,
      [&](double x, double y) -> int32_t { return inA.inside(x, y) && o.inside(x, y) ? 0 : -1; }, 1,
      faces, o.degrees);
  for (TpolyXyValues& p : faces[0]) out.push_back(std::move(p));
}

// Appends to r the parts of the object inside the outline, each inheriting
// from it. Polygons and lines are cut part by part; a point or text stays
// when its first point lies inside or on the outline.
void cropObjectCR(ToutlineCR& o, Tgob& ob, TgobArray& r) {
  if (ob.xy.empty() || !finiteCR(ob.xy)) return;
  auto addPiece = [&](int32_t type, const TpolyXyValues& parts) {
    Tgob* n = r.getItem(r.add(type, parts));
    n->inherit(ob, true);
    n->updateBounds();
  };
  const int32_t t = ob.obType();
  switch (t) {
  case o_polyGon:
  case o_multipolygon: {
    TpolyPolyXYvalues polys;
    clipAreaCR(o, ob.xy, polys);
    if (t == o_polyGon) {
      for (const TpolyXyValues& p : polys) addPiece(o_polyGon, p);
    } else if (!polys.empty()) {
      TpolyXyValues all;
      for (const TpolyXyValues& p : polys) all.insert(all.end(), p.begin(), p.end());
      addPiece(t, all);
    }
    return;
  }
  case o_line:
  case o_multiline: {
    TpolyXyValues pieces;
    for (const Txyvalues& part : ob.xy) clipLineCR(o, part, pieces);
    if (t == o_line) {
      for (const Txyvalues& p : pieces) addPiece(o_line, {p});
    } else if (!pieces.empty()) {
      addPiece(t, pieces);
    }
    return;
  }
  case o_multipoint: {
    TpolyXyValues kept;
    for (const Txyvalues& part : ob.xy)
      if (!part.empty() && o.insideOrOn(part[0].x, part[0].y)) kept.push_back(part);
    if (!kept.empty()) addPiece(t, kept);
    return;
  }
  default: {
    // A point, a text or any other object placed by its points: kept whole
    // when every point lies inside or on the outline.
    if (ob.xy[0].empty()) return;
    if (t == o_point || t == o_text) {
      if (o.insideOrOn(ob.xy[0][0].x, ob.xy[0][0].y)) addPiece(t, ob.xy);
      return;
    }
    for (const Txyvalues& part : ob.xy)
      for (const xyrec& p : part)
        if (!o.insideOrOn(p.x, p.y)) return;
    addPiece(t, ob.xy);
    return;
  }
  }
}

// source := copies of r's objects.
void replaceCR(TgobArray& source, TgobArray& r) {
  source.clearObjects();
  for (int32_t i = 0; i < r.count(); i++) {
    Tgob* from = r.getItem(i);
    if (!from) continue;
    Tgob* n = source.getItem(source.add());
    n->assign(*from);
    n->labelx = 0;
    n->labely = 0;
  }
  source.updateBounds();
  source.setChanged(true);
}

// Crops source into r: objects whose bounds miss the box (when given) and
// object `exclude` are passed over.
void cropIntoCR(ToutlineCR& o, TgobArray& source, int32_t exclude, const TboxCR* box,
                TgobArray& r) {
  o.build();
  if (o.empty()) return;
  for (int32_t i = 0; i < source.count(); i++) {
    if (i == exclude) continue;
    Tgob* ob = source.getItem(i);
    if (!ob) continue;
    const TboxCR b = boxOfCR(ob->xy);
    if (!b.valid() || !b.meets(o.box) || (box && !b.meets(*box))) continue;
    cropObjectCR(o, *ob, r);
  }
}

// Puts util's list rule back on every way out.
class TkeepListRuleCR {
public:
  TkeepListRuleCR() : fsaved(getUtil().allowduplicates) {}
  ~TkeepListRuleCR() { getUtil().allowduplicates = fsaved; }

private:
  bool fsaved;
};

} // namespace

Tcrop::Tcrop() = default;
Tcrop::~Tcrop() = default;

bool Tcrop::crop(TgobArray& source, const TpolyXyValues& poly) {
  const TboxCR b = boxOfCR(poly);
  if (!b.valid()) return false;
  return crop(source, -1, poly, b.x1, b.y1, b.x2, b.y2);
}

bool Tcrop::crop(TgobArray& source, const TpolyXyValues& poly, double x1, double y1, double x2,
                 double y2) {
  return crop(source, -1, poly, x1, y1, x2, y2);
}

bool Tcrop::crop(TgobArray& source, int32_t exclude, const TpolyXyValues& poly, double x1,
                 double y1, double x2, double y2) {
  TkeepEquality keepTol;
  bool any = false;
  const bool ok = topo::guarded(*this, "crop", [&] {
    ToutlineCR o;
    o.degrees = topo::geographic(source);
    o.add(poly);
    TboxCR box;
    box.add({std::min(x1, x2), std::min(y1, y2)});
    box.add({std::max(x1, x2), std::max(y1, y2)});
    TgobArray r;
    r.inheritColumns(source);
    cropIntoCR(o, source, exclude, &box, r);
    any = r.count() > 0;
    if (any) replaceCR(source, r);
  });
  return ok && any;
}

bool Tcrop::crop(TgobArray& source, TgobArray& clipper) {
  TkeepEquality keepTol;
  bool any = false;
  const bool ok = topo::guarded(*this, "crop", [&] {
    // The overlay cuts every polygon, line and point of source at clipper's
    // polygons; each piece names its object through "a". A face of
    // overlapping polygons of source comes once for each of them.
    TtwoFiles tf;
    tf.joinB = true;
    tf.everyA = true;
    tf.onPercent = onPercent.get();
    tf.intersect(source, clipper);
    TgobArray& in = tf.getAandB();
    std::vector<TpolyPolyXYvalues> faces(size_t(source.count()));
    std::vector<TpolyXyValues> parts(size_t(source.count()));
    for (int32_t p = 0; p < in.count(); p++) {
      Tgob* piece = in.getItem(p);
      if (!piece || piece->xy.empty()) continue;
      const int32_t ia = std::atoi(piece->getcol(0).c_str());
      if (ia < 0 || ia >= source.count()) continue;
      if (piece->obType() == o_polyGon) {
        faces[size_t(ia)].push_back(piece->xy);
        continue;
      }
      parts[size_t(ia)].insert(parts[size_t(ia)].end(), piece->xy.begin(), piece->xy.end());
    }
    // Objects of other types stay when every point lies inside or on the outline.
    ToutlineCR o;
    o.degrees = topo::geographic(source);
    for (int32_t i = 0; i < clipper.count(); i++) {
      Tgob* ob = clipper.getItem(i);
      if (ob && (ob->obType() == o_polyGon || ob->obType() == o_multipolygon)) o.add(ob->xy);
    }
    o.build();
    TgobArray r;
    r.inheritColumns(source);
    for (int32_t i = 0; i < source.count(); i++) {
      Tgob* ob = source.getItem(i);
      if (!ob) continue;
      auto addPiece = [&](int32_t type, const TpolyXyValues& xy) {
        Tgob* n = r.getItem(r.add(type, xy));
        n->inherit(*ob, true);
        n->updateBounds();
      };
      const int32_t t = ob->obType();
      switch (t) {
      case o_polyGon:
      case o_multipolygon: {
        TpolyPolyXYvalues& fs = faces[size_t(i)];
        if (fs.empty()) break;
        TpolyPolyXYvalues polys;
        if (fs.size() == 1) {
          polys = std::move(fs);
        } else {
          // The faces of one polygon joined again where they meet.
          TpolyXyValues lines;
          zone::TnearIndex mine;
          for (const TpolyXyValues& f : fs) {
            lines.insert(lines.end(), f.begin(), f.end());
            mine.add(f, 0);
          }
          mine.build();
          std::vector<TpolyPolyXYvalues> out;
          zone::dissolveFaces(
              lines, [&](double x, double y) { return mine.inside(x, y) ? 0 : -1; }, 1, out,
              topo::geographic(source));
          polys = std::move(out[0]);
        }
        if (t == o_polyGon) {
          for (const TpolyXyValues& p : polys) addPiece(o_polyGon, p);
        } else if (!polys.empty()) {
          TpolyXyValues all;
          for (const TpolyXyValues& p : polys) all.insert(all.end(), p.begin(), p.end());
          addPiece(t, all);
        }
        break;
      }
      case o_line:
        for (const Txyvalues& l : parts[size_t(i)]) addPiece(o_line, {l});
        break;
      case o_multiline:
      case o_multipoint:
        if (!parts[size_t(i)].empty()) addPiece(t, parts[size_t(i)]);
        break;
      case o_point:
      case o_text:
        if (!parts[size_t(i)].empty()) addPiece(t, ob->xy);
        break;
      default:
        if (!o.empty()) cropObjectCR(o, *ob, r);
        break;
      }
    }
    any = r.count() > 0;
    if (any) replaceCR(source, r);
  });
  return ok && any;
}

bool Tcrop::cropToBox(TgobArray& source, double x1, double y1, double x2, double y2, bool addBox) {
  TgobArray r;
  const bool any = cropToBox(source, r, x1, y1, x2, y2, addBox);
  replaceCR(source, r);
  return any;
}

bool Tcrop::cropToBox(TgobArray& source, TgobArray& target, double x1, double y1, double x2,
                      double y2, bool addBox) {
  TkeepEquality keepTol;
  const int32_t before = target.count();
  const bool ok = topo::guarded(*this, "cropToBox", [&] {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
      throw std::runtime_error("the box is not finite");
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (target.columns().count() == 0 && source.columns().count() > 0)
      target.inheritColumns(source);
    ToutlineCR o;
    o.degrees = topo::geographic(source);
    if (x1 < x2 && y1 < y2) o.add({{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}}});
    o.build();
    for (int32_t i = 0; i < source.count(); i++) {
      Tgob* ob = source.getItem(i);
      if (!ob || ob->xy.empty() || !finiteCR(ob->xy)) continue;
      const TboxCR b = boxOfCR(ob->xy);
      if (!b.valid() || x2 < b.x1 || y2 < b.y1 || x1 > b.x2 || y1 > b.y2) continue;
      if (x1 <= b.x1 && y1 <= b.y1 && x2 >= b.x2 && y2 >= b.y2) {
        Tgob* n = target.getItem(target.add(ob->obType(), ob->xy));
        n->inherit(*ob, true);
        n->updateBounds();
        continue;
      }
      if (!o.empty()) cropObjectCR(o, *ob, target);
    }
    target.updateBounds();
    if (addBox) addBoundingBox(target);
  });
  return ok && target.count() > before;
}

void Tcrop::addBoundingBox(TgobArray& g) {
  TkeepEquality keepTol;
  TkeepListRuleCR keepRule;
  topo::guarded(*this, "addBoundingBox", [&] {
    g.updateBounds();
    if (!(g.x2 > g.x1) || !(g.y2 > g.y1)) return;
    getTrig().equality = tidyCoordinates(g);
    getUtil().allowduplicates = false;
    g.updateBounds();
    const double x1 = g.x1, y1 = g.y1, x2 = g.x2, y2 = g.y2;
    const double eq = getTrig().equality;
    const int32_t n = g.count();
    for (int side = 0; side < 4; side++) {
      Tdlist offs, mids;
      const bool vertical = side == 0 || side == 2;
      const double len = vertical ? y2 - y1 : x2 - x1;
      for (int32_t i = 0; i < n; i++) {
        Tgob* ob = g.getItem(i);
        if (!ob) continue;
        const bool onSide = side == 0   ? ob->x1 == x1
                            : side == 1 ? ob->y2 == y2
                            : side == 2 ? ob->x2 == x2
                                        : ob->y1 == y1;
        if (!onSide) continue;
        for (const Txyvalues& part : ob->xy) {
          if (part.empty()) continue;
          size_t k = part.size() - 1;
          const bool closed =
              part.size() > 2 && part.front().x == part.back().x && part.front().y == part.back().y;
          if ((ob->obType() == o_polyGon || closed) && k > 0) k--;
          auto onSidePt = [&](const xyrec& p) {
            return side == 0   ? p.x == x1
                   : side == 1 ? p.y == y2
                   : side == 2 ? p.x == x2
                               : p.y == y1;
          };
          auto offOf = [&](const xyrec& p) { return vertical ? p.y - y1 : p.x - x1; };
          bool prevOn = false;
          double prevOff = 0;
          for (size_t j = 0; j <= k; j++) {
            const xyrec& p = part[j];
            if (!onSidePt(p)) {
              prevOn = false;
              continue;
            }
            const double off = offOf(p);
            offs.push_back(off);
            if (prevOn) mids.push_back((prevOff + off) / 2);
            prevOn = true;
            prevOff = off;
          }
          // A ring's closing edge covers the side as its other edges do.
          const bool ring = ob->obType() == o_polyGon || closed;
          if (ring && k > 0 && prevOn && onSidePt(part[0]))
            mids.push_back((prevOff + offOf(part[0])) / 2);
        }
      }
      offs.push_back(0);
      offs.push_back(len);
      std::sort(offs.begin(), offs.end());
      std::vector<std::pair<double, double>> runs;
      for (size_t k = 0; k + 1 < offs.size(); k++) {
        const double p = offs[k], q = offs[k + 1];
        if (std::find(mids.begin(), mids.end(), (p + q) / 2) != mids.end()) continue;
        if (!(q - p > eq)) continue;
        runs.push_back({p, q});
      }
      if (side >= 2) std::reverse(runs.begin(), runs.end());
      for (const auto& [p, q] : runs) {
        Txyvalues l;
        if (side == 0) l = {{x1, y1 + p}, {x1, y1 + q}};
        if (side == 1) l = {{x1 + p, y2}, {x1 + q, y2}};
        if (side == 2) l = {{x2, y1 + q}, {x2, y1 + p}};
        if (side == 3) l = {{x1 + q, y1}, {x1 + p, y1}};
        g.add(o_line, l);
      }
    }
    g.updateBounds();
  });
}

} // namespace korvane
