// Tlayers: hit tests over the vector layers and saving the live layer as a
// layer of its own.
#include <algorithm>
#include <string>

#include "coords/r_LL.h"
#include "formats/r_vectorWrite.h"
#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_shp.h"
#include "foundation/r_fileTypes.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "layers/r_clickAction.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"

namespace korvane {

namespace {

bool hitLayerType(int32_t t) {
  return t == file_dra || t == file_shp || t == file_gpx || t == file_csv || t == file_gpkg;
}

// The parts of an object as the line engine takes them: a multipolygon's
// polygons one after another, tested as a polygon.
const TpolyXyValues& hitParts(Tgob& ob, TpolyXyValues& scratch, int32_t& type) {
  type = ob.obType();
  if (type != o_multipolygon) return ob.xy;
  scratch.clear();
  for (const TpolyXyValues& poly : ob.polyxy)
    scratch.insert(scratch.end(), poly.begin(), poly.end());
  type = o_polyGon;
  return scratch;
}

} // namespace

bool Tlayers::hit(Tlayer* layer, int32_t selKind, double x1, double y1, double x2, double y2,
                  double radius, double tolerance, const Txyvalues& points) {
  setproc("Tlayers.hit");
  ProcGuard guard(*this);
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  switch (selKind) {
  case 0:
    bx1 = x1 - tolerance, by1 = y1 - tolerance, bx2 = x1 + tolerance, by2 = y1 + tolerance;
    break;
  case 1:
    bx1 = std::min(x1, x2), by1 = std::min(y1, y2), bx2 = std::max(x1, x2), by2 = std::max(y1, y2);
    break;
  case 2:
    bx1 = x2 - radius, by1 = y2 - radius, bx2 = x2 + radius, by2 = y2 + radius;
    break;
  case 3:
  case 4:
    if (points.size() < (selKind == 3 ? 3u : 2u)) {
      hitList->clear();
      return false;
    }
    bx1 = bx2 = points.front().x;
    by1 = by2 = points.front().y;
    for (const xyrec& p : points) {
      bx1 = std::min(bx1, p.x), by1 = std::min(by1, p.y);
      bx2 = std::max(bx2, p.x), by2 = std::max(by2, p.y);
    }
    if (selKind == 4) bx1 -= tolerance, by1 -= tolerance, bx2 += tolerance, by2 += tolerance;
    break;
  default:
    hitList->clear();
    return false;
  }
  hitList->clear();
  TlineMan& lm = getLineman();
  const TpolyXyValues poly{points};
  TpolyXyValues scratch;
  auto testOne = [&](Tgob& ob) {
    int32_t type = 0;
    const TpolyXyValues& xy = hitParts(ob, scratch, type);
    if (xy.empty()) return false;
    switch (selKind) {
    case 0:
      return lm.PointHit(xy, type, ob.x1, ob.y1, ob.x2, ob.y2, x1, y1, tolerance);
    case 1:
      return lm.BoxHit(xy, type, ob.x1, ob.y1, ob.x2, ob.y2, bx1, by1, bx2, by2);
    case 2:
      return lm.CircleHit(xy, type, ob.x1, ob.y1, ob.x2, ob.y2, x2, y2, radius);
    case 3:
      return lm.PolyHit(xy, type, ob.x1, ob.y1, ob.x2, ob.y2, poly);
    default:
      return lm.LineHit(xy, type, ob.x1, ob.y1, ob.x2, ob.y2, points, tolerance);
    }
  };
  for (int32_t li = int32_t(a.size()) - 1; li >= 0; --li) {
    Tlayer& l = *a[size_t(li)];
    if (layer && &l != layer) continue;
    if (!l.fvisible || !hitLayerType(l.ftype) || !l.hitable) continue;
    for (const auto& f : l.a) {
      TgobArray* g = nullptr;
      if (f->gpkg)
        g = f->viewG(bx1, by1, bx2, by2);
      else
        g = f->getg();
      if (!g) continue;
      for (int32_t i = 0; i < g->count(); ++i) {
        if (f->shp) {
          if (!f->shp->inView(bx1, by1, bx2, by2, i)) continue;
        }
        Tgob* ob = g->getItem(i);
        if (!ob) continue;
        if (!f->shp && !trig->BoxesIntersect(ob->x1, ob->y1, ob->x2, ob->y2, bx1, by1, bx2, by2))
          continue;
        if (!testOne(*ob)) continue;
        Thitrec* h = hitList->getitem(hitList->add());
        h->assign(lm.hit());
        h->index = i;
        h->obType = ob->obType();
        h->layerIndex = li;
        h->tag = reinterpret_cast<intptr_t>(ob);
      }
    }
  }
  return hitList->count() > 0;
}

int32_t Tlayers::SaveLiveAsLayer(const std::string& filename) {
  setproc("Tlayers.SaveLiveAsLayer");
  ProcGuard guard(*this);
  TlayerFile* liveFile = livelayer ? livelayer->getItem(0) : nullptr;
  TgobArray* live = liveFile ? liveFile->getg() : (livelayer ? livelayer->fg : nullptr);
  if (!live) {
    seterr("no live layer to save");
    guard.fail();
    return -1;
  }
  // the one vector writer of every save of a drawing
  std::string why;
  const bool written = writeVectorFile(*live, vectorWriteOfEpsg(epsgCode), filename, getLL2(), why);
  // A file that was not written must not be added: an older file of that name
  // would become the layer.
  if (!written) {
    seterr("cannot save the live layer as " + filename + (why.empty() ? "" : ": " + why));
    guard.fail();
    return -1;
  }
  // A GeoPackage holds a table per object kind ("Polygon_1", "Line_1",
  // "Point_1", "Text_1"); the layer shows the first kind the drawing has, as
  // a GeoPackage layer without a table would show nothing.
  std::string name = filename;
  if (osFileTypes().getFileType(filename) == file_gpkg) {
    const std::pair<int32_t, const char*> kinds[] = {
        {o_polyGon, "Polygon_1"}, {o_line, "Line_1"}, {o_point, "Point_1"}, {o_text, "Text_1"}};
    for (const auto& [type, table] : kinds) {
      bool has = false;
      for (int32_t i = 0; i < live->count() && !has; ++i)
        if (Tgob* ob = live->getItem(i)) has = ob->obType() == type;
      if (has) {
        name += std::string(" [") + table + "]";
        break;
      }
    }
  }
  const int32_t at = add(name);
  if (at < 0) return -1;
  Tlayer& nl = *a[size_t(at)];
  if (nl.styleChoice && livelayer->styleChoice) {
    nl.styleChoice->fcolumns = nl.getcols();
    livelayer->styleChoice->fcolumns = &live->columns();
    nl.styleChoice->assign(*livelayer->styleChoice, false, true);
  }
  if (nl.clickChoice && livelayer->clickChoice) nl.clickChoice->assign(*livelayer->clickChoice);
  return at;
}

} // namespace korvane
