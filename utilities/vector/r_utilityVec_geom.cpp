// The geometry codes of the vector utility engine: polygon topology, clips,
// conversions between points, lines and polygons, coordinate shifts and
// stretches, spaced points, resampling and identical objects.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_step.h"
#include "geometry/r_trig.h"
#include "topology/r_VecTidy.h"
#include "topology/r_crop.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_polySquare.h"
#include "topology/r_polyTidy.h"
#include "topology/r_twoFiles.h"
#include "utilities/vector/r_utilityVec.h"
#include "utilities/vector/r_utilityVec_internal.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

// The caption of one operation's work.
std::string captionGM(const char* caption) {
  return osExists() ? osText().wd("utility", caption) : std::string(caption);
}

double partLengthGM(const Txyvalues& p) {
  double s = 0;
  for (size_t i = 1; i < p.size(); ++i) s += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  return s;
}

// "12.50": two decimals, '.' whatever the locale.
std::string twoDecimalsGM(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.00");
}

bool isPointLikeGM(const Tgob& ob) {
  return ob.fobtype == o_point || ob.fobtype == o_text;
}

// A copy of ob appended to g.
void addBackGM(TgobArray& g, const Tgob& ob) {
  g.getItem(g.add())->assign(ob);
}

// A point at (x, y) appended to g, taking ob's values.
Tgob* addPointGM(TgobArray& g, const Tgob& ob, double x, double y) {
  Tgob* p = g.getItem(g.addPoint(x, y));
  p->inherit(ob);
  return p;
}

// The hash of an object's geometry, with -0 counted as 0.
uint64_t geometryHashGM(const Tgob& ob) {
  uint64_t h = 1469598103934665603ull ^ uint64_t(uint32_t(ob.fobtype));
  auto mix = [&h](uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(ob.xy.size());
  for (const Txyvalues& part : ob.xy) {
    mix(part.size());
    for (const xyrec& p : part) {
      const double x = p.x + 0.0, y = p.y + 0.0;
      uint64_t bx = 0, by = 0;
      std::memcpy(&bx, &x, sizeof bx);
      std::memcpy(&by, &y, sizeof by);
      mix(bx);
      mix(by);
    }
  }
  return h;
}

// The area of a polygon read as an outer ring less its holes, each ring
// measured from its own first point (exact enough at national-grid
// coordinates); rings of fewer than four points count nothing.
double polygonAreaGM(const TpolyXyValues& rings) {
  double s = 0;
  for (size_t r = 0; r < rings.size(); ++r) {
    const Txyvalues& ring = rings[r];
    if (ring.size() < 4) continue;
    const double ox = ring[0].x, oy = ring[0].y;
    double a = 0;
    for (size_t i = 1; i + 1 < ring.size(); ++i)
      a += (ring[i].x - ox) * (ring[i + 1].y - oy) - (ring[i + 1].x - ox) * (ring[i].y - oy);
    a = std::fabs(a) / 2;
    s += r == 0 ? a : -a;
  }
  return s;
}

// Points a spacing or resampling run would make, an upper bound.
double spacedCountGM(TgobArray& g, double spacing) {
  double n = 0;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || (ob->fobtype != o_line && ob->fobtype != o_polyGon)) continue;
    for (const Txyvalues& part : ob->xy) {
      n += double(part.size()) + partLengthGM(part) / spacing + 1;
      if (ob->fobtype == o_line) break;
    }
  }
  return n;
}

} // namespace

bool TutilityVec::refuse(TgobArray& g, int32_t code) {
  if (!finiteCoordinatesUV(g)) {
    seterr("the drawing has coordinates that are not finite");
    return true;
  }
  const double params[] = {dx, dy, df, dr, clipx1, clipy1, clipx2, clipy2};
  for (double p : params)
    if (!std::isfinite(p)) {
      seterr("a parameter is not a finite number");
      return true;
    }
  double points = 0;
  if ((code == vec_linestopoints2 || code == vec_resamplefixed || code == vec_resamplelossless) &&
      dx > 0)
    points = spacedCountGM(g, dx);
  if (code == vec_pointtocircle)
    for (int32_t i = 0; i < g.count(); ++i)
      if (Tgob* ob = g.getItem(i); ob && ob->fobtype == o_point) points += 91;
  if (points > vec_maxPoints) {
    seterr("the spacing would make more than 10 million points");
    return true;
  }
  return false;
}

void TutilityVec::doGeometry(TgobArray& g, int32_t code) {
  const bool panel = fparam != nullptr;
  switch (code) {
  case vec_duplicates: {
    TgobArray* t = getG();
    doDuplicates(t ? *t : g);
    break;
  }
  case vec_topotidy:
    topologyTidy();
    break;
  case vec_cliptobox:
    clipToBox(g);
    break;
  case vec_cliptopoly:
    clipToPolygons(g);
    break;
  case vec_polygonstopoints:
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      g.getseed(*ob);
      const double x = ob->seedx, y = ob->seedy;
      ob->xy.assign(1, Txyvalues{xyrec{x, y}});
      ob->x1 = ob->x2 = x;
      ob->y1 = ob->y2 = y;
      ob->setType(o_point);
      ob->fmeasure = 0;
    }
    break;
  case vec_linestopoints:
    toPoints(g);
    break;
  case vec_pointstoline:
    pointsToLine(g);
    break;
  case vec_linetopolys: {
    std::optional<Tprogress> busy; // shown while a panel is attached
    if (panel) busy.emplace(captionGM("line to polygons"));
    TpolyTidy().linesToPolygons(g, true);
    merge = false;
    break;
  }
  case vec_polystolinegood:
  case vec_polystolinebad: {
    std::optional<Tprogress> busy; // shown while a panel is attached
    if (panel) busy.emplace(captionGM("polygons to lines"));
    TgobArray out;
    {
      TpolyNet net;
      net.load(g, code == vec_polystolinegood);
      out.copy(net.AllBorders());
    }
    g.copy(out);
    break;
  }
  case vec_merge: {
    // The union's outlines, holes included, from polygons noded against
    // each other first: neighbours that share only part of an edge, and
    // polygons that overlap, merge as their union.
    TgobArray out;
    TpolyNet().UnionOf(g, out);
    g.copy(out);
    break;
  }
  case vec_shift:
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      for (Txyvalues& part : ob->xy)
        for (xyrec& p : part) {
          p.x += dx;
          p.y += dy;
        }
      ob->x1 += dx;
      ob->x2 += dx;
      ob->y1 += dy;
      ob->y2 += dy;
    }
    break;
  case vec_stretch:
    stretch(g);
    break;
  case vec_stitchlines: {
    std::optional<Tprogress> busy; // shown while a panel is attached
    if (panel) busy.emplace(captionGM("stitching"));
    TpolyTidy().stitchLines(g, 0.0);
    break;
  }
  case vec_spag: {
    std::optional<Tprogress> busy; // shown while a panel is attached
    if (panel) busy.emplace(captionGM("spaghetti"));
    TpolyTidy().spaghettiLines(g);
    break;
  }
  case vec_square:
    log("polysquare start");
    TpolySquare().load(g);
    log("polysquare end");
    break;
  case vec_pointtocircle:
    circles(g);
    break;
  case vec_linestopoints2:
    spacedPoints(g);
    break;
  case vec_duplicateobjects: {
    std::optional<Tprogress> busy; // shown while a panel is attached
    if (panel) busy.emplace(captionGM("finding duplicates"));
    removeIdentical(g);
    break;
  }
  case vec_resamplefixed:
  case vec_resamplelossless:
    resample(g);
    break;
  default:
    break;
  }
}

void TutilityVec::topologyTidy() {
  if (!fg1) return;
  fg2.reset();
  if (fg) fg1->copy(*fg, typeSet({o_polyGon}));
  TpolyNet net;
  net.load(*fg1, false);
  net.EliminateSlivers(minsize, maxsize, narrowness);
  auto out = std::make_unique<TgobArray>();
  out->copy(net.allPolygons());
  if (snap > 0) {
    TpolyTidy tidy;
    tidy.snapVertices(*out, snap);
    tidy.snapToLines(*out, snap);
    tidy.eliminateSpikes(*out);
    tidy.snapLinesToVertices(*out, snap);
  }
  fg2 = std::move(out);
}

// g is the engine's working copy (Transform), which the clip may empty.
void TutilityVec::clipToBox(TgobArray& g) {
  twoFiles.reset();
  fg1 = std::make_unique<TgobArray>();
  if (g.columns().count() > 0) fg1->inheritColumns(g);
  const double x1 = std::min(clipx1, clipx2), x2 = std::max(clipx1, clipx2);
  const double y1 = std::min(clipy1, clipy2), y2 = std::max(clipy1, clipy2);
  // Objects wholly inside are kept as they are; lines and polygons that
  // cross an edge are cut by the geometry's box clipper, and the few cases it
  // leaves (other types, a polygon holding the whole box) by the cropper.
  // The pieces go back in their objects' order.
  TgobArray pieces, crossing;
  pieces.inheritColumns(g);
  crossing.inheritColumns(g);
  std::vector<char> inside(size_t(g.count()), 0);
  Tclipper clipper;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    if (ob->x1 >= x1 && ob->x2 <= x2 && ob->y1 >= y1 && ob->y2 <= y2) {
      inside[size_t(i)] = 1;
      continue;
    }
    if (ob->fobtype == o_line || ob->fobtype == o_polyGon) {
      const int32_t r = clipper.clipToBox(x1, y1, x2, y2, ob->xy, ob->fobtype);
      if (r == 2) continue;
      if (r == 4) {
        inside[size_t(i)] = 1;
        continue;
      }
      if (r == 3) {
        for (const TpolyXyValues& part : clipper.results) {
          Tgob* c = pieces.getItem(pieces.add(ob->fobtype, part));
          c->inherit(*ob);
          c->uid = uint32_t(i);
        }
        continue;
      }
    }
    Tgob* c = crossing.getItem(crossing.add());
    c->assign(*ob);
    c->uid = uint32_t(i);
  }
  crossing.updateBounds();
  TgobArray cropped;
  cropped.inheritColumns(g);
  Tcrop crop;
  if (crossing.count() > 0) crop.cropToBox(crossing, cropped, x1, y1, x2, y2, false);
  // g is the engine's own working copy and the pieces are scratch: their
  // objects move into the result rather than being copied again.
  TgobArray& out = *fg1;
  auto moveInto = [&out](TgobArray& from, int32_t slot) {
    Tgob* ob = from.a[size_t(slot)];
    from.a[size_t(slot)] = nullptr;
    out.a.push_back(ob);
    ob->g = &out;
    ob->index = uint32_t(out.a.size() - 1);
  };
  int32_t nextPiece = 0, nextCropped = 0;
  auto addFrom = [&](TgobArray& from, int32_t& next, int64_t upTo) {
    for (; next < from.count(); ++next) {
      Tgob* p = from.a[size_t(next)];
      if (!p) continue;
      if (int64_t(p->uid) > upTo) break;
      p->uid = g.a[size_t(p->uid)]->uid;
      moveInto(from, next);
    }
  };
  for (int32_t i = 0; i < g.count(); ++i) {
    if (!g.a[size_t(i)]) continue;
    addFrom(pieces, nextPiece, i);
    addFrom(cropped, nextCropped, i);
    if (inside[size_t(i)]) moveInto(g, i);
  }
  out.setChanged(true);
  // The pieces take their objects' uids in the drawing clipped.
  for (int32_t i = 0; i < fg1->count(); ++i)
    if (Tgob* ob = fg1->getItem(i); ob && ob->uid < fsourceUids.size())
      ob->uid = fsourceUids[ob->uid];
  if (includeCropBox) {
    // The frame along what was kept.
    TgobArray none;
    crop.cropToBox(none, *fg1, x1, y1, x2, y2, true);
  }
  fg1->updateBounds();
}

// g is the engine's working copy; fg2 the clipping polygons. Each source
// object is clipped on its own, as if alone: where source polygons overlap,
// every one keeps its part of the overlap. The pieces go into fg1 in their
// objects' order, each inheriting from its object.
void TutilityVec::clipToPolygons(TgobArray& g) {
  twoFiles.reset();
  fg1 = std::make_unique<TgobArray>();
  if (g.columns().count() > 0) fg1->inheritColumns(g);
  if (!fg2) return;
  // One overlay labels each face with the first source polygon holding it,
  // so a polygon that overlaps an earlier one comes short of its area there:
  // such a polygon (and any whose faces do not add up to its own area) is
  // clipped again by itself against the clipping polygons its box meets.
  TtwoFiles overlay;
  overlay.intersect(g, *fg2);
  const int32_t colA = overlay.allPolys().columns().indexOf("a");
  auto sourceOf = [colA](Tgob& piece) {
    return int32_t(std::strtol(piece.getcol(colA).c_str(), nullptr, 10));
  };
  std::vector<double> faceArea(size_t(g.count()), 0);
  TgobArray& all = overlay.allPolys();
  for (int32_t i = 0; i < all.count(); ++i) {
    Tgob* piece = all.getItem(i);
    if (!piece || piece->fobtype != o_polyGon) continue;
    const int32_t a = sourceOf(*piece);
    if (a >= 0 && a < g.count()) faceArea[size_t(a)] += polygonAreaGM(piece->xy);
  }
  // The faces' crossings lie on the drawing's coordinate grid (the equality
  // tolerance of the run): a polygon's faces may differ from its own area by
  // its perimeter times a step or two without any overlap.
  const double step = std::isfinite(getTrig().equality) ? std::fabs(getTrig().equality) : 0;
  std::vector<char> alone(size_t(g.count()), 0);
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty()) continue;
    if (ob->fobtype == o_multipolygon) {
      alone[size_t(i)] = 1;
    } else if (ob->fobtype == o_polyGon) {
      const double want = polygonAreaGM(ob->xy);
      double perimeter = 0;
      for (const Txyvalues& ring : ob->xy) perimeter += partLengthGM(ring);
      alone[size_t(i)] = std::fabs(faceArea[size_t(i)] - want) > 1e-9 * want + 2 * step * perimeter;
    }
  }
  struct TpieceGM {
    int32_t source;
    int32_t type;
    TpolyXyValues xy;
  };
  std::vector<TpieceGM> pieces;
  TgobArray& both = overlay.getAandB();
  for (int32_t i = 0; i < both.count(); ++i) {
    Tgob* piece = both.getItem(i);
    if (!piece) continue;
    const int32_t a = sourceOf(*piece);
    if (a < 0 || a >= g.count() || !g.getItem(a) || alone[size_t(a)]) continue;
    // The overlay ends with this call: its pieces' rings move into the result.
    pieces.push_back({a, piece->fobtype, std::move(piece->xy)});
  }
  // The boxes from the geometry itself: stored bounds may be stale.
  struct TboxGM {
    double x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  };
  TlineMan& lm = getLineman();
  std::vector<TboxGM> maskBoxes;
  if (std::find(alone.begin(), alone.end(), 1) != alone.end()) {
    maskBoxes.resize(size_t(fg2->count()));
    for (int32_t k = 0; k < fg2->count(); ++k) {
      TboxGM& box = maskBoxes[size_t(k)];
      if (Tgob* b = fg2->getItem(k)) lm.bounds(box.x1, box.y1, box.x2, box.y2, b->xy);
    }
  }
  for (int32_t i = 0; i < g.count(); ++i) {
    if (!alone[size_t(i)]) continue;
    Tgob* ob = g.getItem(i);
    TboxGM box;
    lm.bounds(box.x1, box.y1, box.x2, box.y2, ob->xy);
    TgobArray one, near;
    one.getItem(one.add())->assign(*ob);
    one.updateBounds();
    for (int32_t k = 0; k < fg2->count(); ++k) {
      Tgob* b = fg2->getItem(k);
      if (!b || (b->fobtype != o_polyGon && b->fobtype != o_multipolygon)) continue;
      const TboxGM& m = maskBoxes[size_t(k)];
      if (m.x2 < box.x1 || m.x1 > box.x2 || m.y2 < box.y1 || m.y1 > box.y2) continue;
      near.getItem(near.add())->assign(*b);
    }
    if (near.count() == 0) continue;
    near.updateBounds();
    TtwoFiles single;
    single.intersect(one, near);
    TgobArray& mine = single.getAandB();
    for (int32_t k = 0; k < mine.count(); ++k)
      if (Tgob* piece = mine.getItem(k))
        pieces.push_back({i, piece->fobtype, std::move(piece->xy)});
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const TpieceGM& x, const TpieceGM& y) { return x.source < y.source; });
  for (TpieceGM& p : pieces) {
    Tgob* ob = fg1->getItem(fg1->add());
    ob->setType(p.type);
    ob->xy = std::move(p.xy);
    ob->updateBounds(true);
    ob->inherit(*g.getItem(p.source));
  }
  fg1->updateBounds();
}

void TutilityVec::toPoints(TgobArray& g) {
  TgobArray copy;
  copy.copy(g);
  g.clearObjects();
  for (int32_t i = 0; i < copy.count(); ++i) {
    Tgob* ob = copy.getItem(i);
    if (!ob) continue;
    if (isPointLikeGM(*ob)) {
      addBackGM(g, *ob);
    } else if (ob->fobtype == o_line) {
      for (const Txyvalues& part : ob->xy)
        for (const xyrec& p : part) addPointGM(g, *ob, p.x, p.y);
    } else if (ob->fobtype == o_polyGon) {
      for (const Txyvalues& ring : ob->xy) {
        size_t n = ring.size();
        if (n > 1 && ring.front() == ring.back()) --n;
        for (size_t k = 0; k < n; ++k) addPointGM(g, *ob, ring[k].x, ring[k].y);
      }
    }
  }
}

void TutilityVec::pointsToLine(TgobArray& g) {
  TgobArray copy;
  copy.copy(g);
  g.clearObjects();
  Txyvalues line;
  int32_t first = -1;
  for (int32_t i = 0; i < copy.count(); ++i) {
    Tgob* ob = copy.getItem(i);
    if (!ob) continue;
    if (ob->fobtype == o_point) {
      if (ob->xy.empty() || ob->xy[0].empty()) continue;
      if (first < 0) first = i;
      line.push_back(ob->xy[0][0]);
    } else {
      addBackGM(g, *ob);
    }
  }
  if (line.empty()) return;
  Tgob* ob = g.getItem(g.add(o_line, line));
  ob->inherit(*copy.getItem(first));
}

void TutilityVec::stretch(TgobArray& g) {
  // A stretch by one without a turn leaves every vertex as it is (the sum
  // about the centre would move some by their last digit).
  if (df == 0 || (df == 1 && dr == 0)) return;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part) {
        if (dr == 0) {
          p.x = (p.x - dx) * df + dx;
          p.y = (p.y - dy) * df + dy;
        } else {
          const double b = getTrig().arcTan(p.x - dx, p.y - dy);
          const double d = std::hypot(p.x - dx, p.y - dy);
          p.x = dx + std::sin(b + dr) * d * df;
          p.y = dy + std::cos(b + dr) * d * df;
        }
      }
    ob->updateBounds();
  }
}

void TutilityVec::circles(TgobArray& g) {
  if (!(dr > 0) && field.empty()) return;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != o_point || ob->xy.empty() || ob->xy[0].empty()) continue;
    // A radius column reads alike in every locale.
    const double r = field.empty() ? dr : madeOs(osNumbers).StrToDoubleUK(ob->getdata(field));
    if (!(r > 0) || !std::isfinite(r)) continue;
    const xyrec c = ob->xy[0][0];
    Txyvalues ring(91);
    for (int32_t k = 0; k < 91; ++k) {
      const double a = k * 4.0 * 0.017453292519943295;
      ring[size_t(k)] = xyrec{c.x + std::sin(a) * r, c.y + std::cos(a) * r};
    }
    ring[90] = ring[0];
    ob->setType(o_polyGon);
    ob->xy.assign(1, std::move(ring));
    ob->updateBounds();
    ob->fHjustify = 6;
    ob->fVjustify = 6;
  }
}

void TutilityVec::spacedPoints(TgobArray& g) {
  if (!(dx > 0)) return;
  TgobArray copy;
  copy.copy(g);
  int32_t dc = g.columns().indexOf("distance");
  g.clearObjects();
  if (dc < 0) dc = g.addColumn("distance", "", ftFloat);
  TstepLine stepper;
  auto along = [&](const Tgob& ob, const Txyvalues& part) {
    if (part.empty()) return;
    stepper.setXy(part);
    stepper.setSpacing(dx);
    stepper.start();
    double x = 0, y = 0;
    for (int64_t k = 0; stepper.getNext(x, y); ++k)
      addPointGM(g, ob, x, y)->setcol(dc, twoDecimalsGM(double(k) * dx));
  };
  for (int32_t i = 0; i < copy.count(); ++i) {
    Tgob* ob = copy.getItem(i);
    if (!ob) continue;
    if (isPointLikeGM(*ob)) {
      addBackGM(g, *ob);
    } else if (ob->fobtype == o_line) {
      if (!ob->xy.empty()) along(*ob, ob->xy[0]);
    } else if (ob->fobtype == o_polyGon) {
      for (const Txyvalues& ring : ob->xy) along(*ob, ring);
    }
  }
}

void TutilityVec::resample(TgobArray& g) {
  if (!(dx > 0)) return;
  TgobArray copy;
  copy.copy(g);
  g.clearObjects();
  TstepLine stepper;
  const bool uniform = id == vec_resamplefixed;
  auto walk = [&](const Txyvalues& part) {
    Txyvalues out;
    if (part.size() < 2) return part;
    stepper.setXy(part);
    double x = 0, y = 0;
    if (uniform) {
      const double len = partLengthGM(part);
      double n = std::floor(len / dx);
      if (len - n * dx > 0) n += 1;
      if (n < 1) n = 1;
      stepper.setSpacing(len / n);
      stepper.start();
      while (stepper.getNext(x, y)) out.push_back(xyrec{x, y});
      // The last step falls on the end, whatever the rounding of the walk.
      const size_t want = size_t(n) + 1;
      if (out.size() > want) out.resize(want);
      if (out.size() == want)
        out.back() = part.back();
      else
        out.push_back(part.back());
    } else {
      stepper.setSpacing(dx);
      stepper.start();
      while (stepper.getNextLossless(x, y)) out.push_back(xyrec{x, y});
    }
    return out;
  };
  for (int32_t i = 0; i < copy.count(); ++i) {
    Tgob* ob = copy.getItem(i);
    if (!ob) continue;
    if (isPointLikeGM(*ob)) {
      addBackGM(g, *ob);
    } else if (ob->fobtype == o_line) {
      if (ob->xy.empty()) continue;
      g.getItem(g.add(o_line, walk(ob->xy[0])))->inherit(*ob);
    } else if (ob->fobtype == o_polyGon) {
      TpolyXyValues rings;
      for (const Txyvalues& ring : ob->xy) {
        Txyvalues r = walk(ring);
        if (!r.empty()) r.back() = r.front();
        rings.push_back(std::move(r));
      }
      g.getItem(g.add(o_polyGon, rings))->inherit(*ob);
    }
  }
}

int32_t TutilityVec::removeIdentical(TgobArray& g) {
  // Objects are grouped by a hash of their geometry, and only objects of one
  // group compared, so the work grows with the drawing, not its square.
  std::unordered_map<uint64_t, std::vector<int32_t>> kept;
  kept.reserve(size_t(g.count()));
  std::vector<char> drop(size_t(g.count()), 0);
  int32_t n = 0;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    std::vector<int32_t>& same = kept[geometryHashGM(*ob)];
    bool twin = false;
    for (int32_t j : same)
      if (identical(*g.getItem(j), *ob)) {
        twin = true;
        break;
      }
    if (twin) {
      drop[size_t(i)] = 1;
      ++n;
    } else {
      same.push_back(i);
    }
  }
  removeSlotsUV(g, drop);
  fdeleted = n;
  return n;
}

} // namespace korvane
