// TosDraw: forestry (setForestry, DrawForest), forest roads (setForestRoad,
// DrawForestRoads), Land Registry index polygons (DrawLandRegistry) and
// water bodies (DrawWater).
#include <cmath>
#include <filesystem>

#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/r_microStyle.h"
#include "styles/r_polyRaster.h"
#include "terrain/r_terSet.h"
#include "uk/r_osDraw.h"
#include "uk/r_osDraw_internal.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

// A forest type's fill and its pattern with symbols on: landscape pattern
// (or the left hatch for "Felled"), size and spacing in millimetres.
struct TosForest {
  int32_t fill = osRgb(209, 241, 205);
  int32_t pattern = 0; // 0 none, -1 left hatch
  double size = 0, spacing = 0;
};

// False for the types that are never drawn.
bool osForestType(const std::string& t, TosForest& f) {
  if (t == "Bare area" || t == "Grassland" || t == "Open water" || t == "River") return false;
  if (t == "Broadleaved")
    f = {osRgb(219, 251, 205), f_deciduous, 4, 7};
  else if (t == "Conifer")
    f = {osRgb(199, 221, 195), f_conifer, 4, 7};
  else if (t == "Young trees")
    f = {osRgb(209, 241, 205), f_conifer, 2.5, 5};
  else if (t == "Mixed mainly conifer" || t == "Mixed mainly broadleaved")
    f = {osRgb(209, 241, 205), f_mixedwood, 4, 7};
  else if (t == "Assumed woodland")
    f = {osRgb(209, 241, 205), f_mixedwood, 4, 9};
  else if (t == "Shrub")
    f = {osRgb(209, 241, 205), f_pasture, 4, 7};
  else if (t == "Felled")
    f = {osRgb(220, 220, 220), -1, 0.2, 3};
  return true;
}

bool osFileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

} // namespace

TpolyClip& TosDraw::polyClip() {
  return ms->polyclip();
}

void TosDraw::setForestry(const std::string& file) {
  fforest2.reset();
  fforestFile = osFileExists(file) ? file : std::string();
}

void TosDraw::setForestRoad(const std::string& file) {
  fforestRoad2.reset();
  fforestRoadFile = osFileExists(file) ? file : std::string();
}

TreadShp2* TosDraw::layer(std::unique_ptr<TreadShp2>& held, const std::string& file) {
  if (!held && osFileExists(file)) {
    held = std::make_unique<TreadShp2>();
    if (!held->setName(file) || !held->getG()) held.reset();
  }
  return held.get();
}

void TosDraw::DrawForest(Tview& view, TreadShp2* shp) {
  if (!shp) shp = layer(fforest2, fforestFile);
  if (!shp || !shp->getG() || !view.canvas) return;
  TgobArray& g = *shp->getG();
  Tcanvas& cv = *view.canvas;
  cv.Pen.Handle.reset();
  cv.Pen.Style = psSolid;
  cv.Pen.Color = TColor(osRgb(64, 64, 64));
  cv.Pen.Width = 1;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(osRgb(209, 241, 205));
  const int32_t column = g.getColumns().indexOf("IFT_IOA");
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view.bounds(x1, y1, x2, y2);
  TpolyClip& pc = polyClip();
  Tbm24* bm = view.bm24();
  Tpoints pts;
  TiList counts;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    ob->groupId = shp->inView(x1, y1, x2, y2, i) ? 1 : 0;
    if (!ob->groupId || ob->obType() != o_polyGon) continue;
    TosForest f;
    if (!osForestType(column >= 0 ? ob->getcol(column) : std::string(), f)) continue;
    if (bm && pc.Polygon(view, ob->xy, ob->x1, ob->y1, ob->x2, ob->y2)) {
      pc.Fill(*bm, f.fill);
      if (withForestrySymbols && f.pattern != 0) {
        const int32_t colour = madeOs(osBlend).FadeColour(f.fill, osRgb(0, 128, 0), 40);
        if (f.pattern < 0)
          pc.FillWithHatch(*bm, hatch_left, colour, mmPx(view, f.size), mmPx(view, f.spacing));
        else
          pc.FillWithSymbol(*bm, f.pattern, colour, mmPx(view, f.size), mmPx(view, f.spacing), 0,
                            *ms);
      }
    }
    if (view.screenXY(ob->xy, pts, counts)) osCanvas().polyline(cv, pts, counts);
  }
}

void TosDraw::DrawForestRoads(Tview& view, TreadShp2* shp) {
  if (!shp) shp = layer(fforestRoad2, fforestRoadFile);
  if (!shp || !shp->getG() || !view.canvas || !(view.mp() > 0)) return;
  TgobArray& g = *shp->getG();
  Tcanvas& cv = *view.canvas;
  int32_t road = int32_t(std::nearbyint(5 / view.mp()));
  if (road % 2 != 0) ++road;
  const int32_t edge = mmPx(view, 0.2);
  const int32_t casing = road + 2 * edge, infill = casing - 2 * edge;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view.bounds(x1, y1, x2, y2);
  Tpoints pts;
  TiList counts;
  auto drawMarked = [&] {
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      if (ob && ob->groupId && view.screenXY(ob->xy, pts, counts))
        osCanvas().polyline(cv, pts, counts);
    }
  };
  for (int32_t i = 0; i < g.count(); ++i)
    if (Tgob* ob = g.getItem(i)) ob->groupId = shp->inView(x1, y1, x2, y2, i) ? 1 : 0;
  cv.Pen.Handle.reset();
  cv.Pen.Style = psSolid;
  cv.Pen.Color = TColor(osRgb(64, 64, 64));
  cv.Pen.Width = casing;
  drawMarked();
  if (infill > 0) {
    cv.Pen.Color = TColor(osRgb(255, 255, 255));
    cv.Pen.Width = infill;
    drawMarked();
    cv.Pen.Handle = osCanvas().dashpen(osRgb(60, 180, 60), infill, 2 * infill, 2 * infill);
    drawMarked();
  }
  cv.Pen.Handle.reset();
  cv.Pen.Width = 1;
}

void TosDraw::DrawLandRegistry(Tview& view, TvecDir& vd) {
  if (!view.canvas) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view.bounds(x1, y1, x2, y2);
  if (vd.listInView(x1, y1, x2, y2).empty() || !vd.startRead(-1)) return;
  Tcanvas& cv = *view.canvas;
  cv.Pen.Handle.reset();
  cv.Pen.Style = psSolid;
  cv.Pen.Color = TColor(osRgb(255, 0, 0));
  cv.Pen.Width = mmPx(view, 0.2);
  cv.Brush.Style = bsClear;
  cv.Font.Name = osScreen().fontname().empty() ? "Arial" : osScreen().fontname();
  cv.Font.Color = TColor(osRgb(128, 0, 0));
  cv.Font.SetSize(mmPx(view, 1.8));
  Tdc* dc = cv.Handle();
  const uint32_t align = dc ? dc->SetTextAlign(TA_CENTER) : 0;
  TgobArray seeds;
  Tpoints pts;
  TiList counts;
  Tgob* ob = nullptr;
  while (vd.getnext(ob, o_polyGon, {}, {})) {
    if (!ob || ob->obType() != o_polyGon || !view.screenXY(ob->xy, pts, counts)) continue;
    osCanvas().polygon(cv, pts, counts);
    if (!withLandRegIDs || ob->caption().empty()) continue;
    ob->seedx = seed_unset;
    seeds.getseed(*ob);
    double sx = ob->seedx, sy = ob->seedy;
    if (sx == seed_unset) sx = (ob->x1 + ob->x2) / 2, sy = (ob->y1 + ob->y2) / 2;
    int32_t px = 0, py = 0;
    view.screenXY(sx, sy, px, py);
    if (TfontMan* fm = fontman.get())
      fm->VCentredText(cv, px, py, ob->caption(), osRgb(255, 255, 255));
  }
  if (dc) dc->SetTextAlign(align);
  cv.Brush.Style = bsSolid;
  cv.Pen.Color = 0;
  cv.Pen.Width = 1;
}

void TosDraw::DrawWater(Tview& view, TvecDir& vd) {
  if (!view.canvas) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view.bounds(x1, y1, x2, y2);
  if (vd.listInView(x1, y1, x2, y2).empty() || !vd.startRead(-1)) return;
  Tcanvas& cv = *view.canvas;
  cv.Pen.Handle.reset();
  cv.Pen.Style = psClear;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(osRgb(213, 244, 248));
  Tpoints pts;
  TiList counts;
  Tgob* ob = nullptr;
  while (vd.getnext(ob, o_polyGon, {}, {}))
    if (ob && ob->obType() == o_polyGon && view.screenXY(ob->xy, pts, counts))
      osCanvas().polygon(cv, pts, counts);
  cv.Pen.Style = psSolid;
}

void TosDraw::DrawTerrain(Tview& view, TterSet* ter) {
  if (!ter) return;
  TterLayerStyle style;
  style.shading = withShading;
  style.contours = withContours;
  style.choice = ter->option;
  style.intensity = shadeIntensity;
  style.contourStep = contourSpacing;
  ter->drawLayer(view, style);
}

} // namespace korvane
