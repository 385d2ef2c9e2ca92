// TosDraw: VectorMap Local (DrawVectorLocal in two forms): areas, road
// casings and infills by road class, lines, water, points and texts.
#include <cmath>
#include <set>

#include "foundation/r_os_canvas.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "uk/r_osDraw.h"
#include "uk/r_osDraw_internal.h"
#include "uk/r_simpleText.h"

namespace korvane {

namespace {

const std::set<uint32_t> kVmlRoads = {15710, 15720, 15723, 15726, 15729, 15740, 15743,
                                      15750, 15760, 15770, 15780, 15782, 15790};

// The colour of roads and lines by feature code.
int32_t vmlColour(uint32_t c) {
  if (c == 15010 || c == 15011) return osRgb(140, 140, 140);
  if (c >= 15030 && c <= 15039) return osRgb(128, 128, 128);
  if (c == 15400 || c == 15401) return osRgb(140, 0, 0);
  if (c >= 15600 && c <= 15610) return osRgb(0, 0, 255);
  if (c == 15720 || c == 15726 || c == 15729) return osRgb(255, 135, 138);
  if (c == 15723) return osRgb(55, 195, 91);
  if (c == 15740 || c == 15743) return osRgb(255, 192, 115);
  if (c == 15750) return osRgb(255, 243, 181);
  if (c >= 15710 && c <= 15799) return osRgb(255, 255, 255);
  return 0;
}

int32_t vmlFill(uint32_t c) {
  if (c == 15014) return osRgb(254, 222, 183);
  if (c >= 15500 && c <= 15506) return osRgb(209, 240, 206);
  if (c >= 15507 && c <= 15528) return osRgb(235, 255, 245);
  if (c >= 15529 && c <= 15538) return osRgb(250, 250, 250);
  if (c == 15601 || c == 15602 || c == 15609) return osRgb(213, 244, 248);
  return osRgb(255, 255, 220);
}

// Screen points of an object's parts; false when none fall on the view.
bool vmlScreen(Tview& view, Tgob& ob, Tpoints& pts, TiList& counts) {
  return view.screenXY(ob.xy, pts, counts);
}

} // namespace

void TosDraw::doDrawVectorLocal(Tview& view, TsourceBase& source) {
  if (!view.canvas || !view.canvas->Handle()) return;
  osType = 11;
  // The size factor and letter spacing of VectorMap Local's texts are its
  // own: the drawer gets back what it had when the draw ends.
  const double keepFactor = st->fiddleFactor;
  const int32_t keepSpace = st->extraSpace;
  st->fiddleFactor = 0.55;
  st->extraSpace = 12;
  fskipContours = !withContours;
  Tcanvas& cv = *view.canvas;
  Tpoints pts;
  TiList counts;

  std::set<uint32_t> areas = {15014, 15016, 15442, 15450, 15451, 15550};
  for (uint32_t c = 15500; c <= 15538; ++c)
    if (c != 15503) areas.insert(c);
  auto area = [&](Tview& v, Tgob& ob) {
    if (!vmlScreen(v, ob, pts, counts)) return;
    cv.Pen.Style = psClear;
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = TColor(vmlFill(ob.dataid));
    osCanvas().polygon(cv, pts, counts);
  };
  pass(view, source, o_polyGon, areas, area);

  const int32_t less = mmPx(view, 0.6);
  pass(view, source, o_line, kVmlRoads, [&](Tview& v, Tgob& ob) {
    if (!vmlScreen(v, ob, pts, counts)) return;
    cv.Pen.Style = psSolid;
    cv.Pen.Color = TColor(osRgb(80, 80, 80));
    cv.Pen.Width = osEvenWidth(mPx(v, osRoadMetres(ob.dataid)));
    osCanvas().polyline(cv, pts, counts);
  });
  static const uint32_t kInfillOrder[] = {15790, 15782, 15780, 15770, 15760, 15750, 15743,
                                          15740, 15729, 15726, 15723, 15720, 15710};
  for (const uint32_t code : kInfillOrder)
    pass(view, source, o_line, {code}, [&](Tview& v, Tgob& ob) {
      if (!vmlScreen(v, ob, pts, counts)) return;
      const int32_t w = osEvenWidth(mPx(v, osRoadMetres(ob.dataid)) - less);
      if (w <= 0) return;
      cv.Pen.Style = psSolid;
      cv.Pen.Color = TColor(vmlColour(ob.dataid));
      cv.Pen.Width = w;
      osCanvas().polyline(cv, pts, counts);
    });

  auto line = [&](Tview& v, Tgob& ob) {
    if (!vmlScreen(v, ob, pts, counts)) return;
    const uint32_t c = ob.dataid;
    cv.Pen.Style = psSolid;
    cv.Pen.Color = TColor(vmlColour(c));
    cv.Pen.Width = 1;
    if (c == 15010)
      cv.Pen.Width = mmPx(v, 0.2);
    else if (c == 15011)
      cv.Pen.Width = mmPx(v, 0.5);
    else if (c == 15300 || c == 15301 || c == 15302)
      cv.Pen.Width = mmPx(v, 0.8);
    else if (c == 15033 || c == 15044 || c == 15100)
      cv.Pen.Handle = osCanvas().dashpen(0, mmPx(v, 0.1), mmPx(v, 1.2), mmPx(v, 0.6));
    else if (c == 15102 || c == 15103)
      cv.Pen.Handle = osCanvas().dashpen(osRgb(255, 0, 0), mmPx(v, 0.1), mmPx(v, 2), mmPx(v, 1.5));
    osCanvas().polyline(cv, pts, counts);
  };
  pass(view, source, o_line,
       {15010, 15011, 15012, 15013, 15031, 15032, 15033, 15044, 15100, 15101, 15102,
        15103, 15300, 15301, 15302, 15400, 15401, 15410, 15540, 15551, 15560, 15562},
       line);
  // Hill shading (never contours here) under the water.
  if (osTer && withShading) {
    const bool contours = withContours;
    withContours = false;
    DrawTerrain(view, osTer);
    withContours = contours;
  }
  pass(view, source, o_polyGon, {15601, 15602, 15609}, area);
  pass(view, source, o_line, {15600, 15604, 15605}, line);

  pass(view, source, o_point, {}, [&](Tview& v, Tgob& ob) {
    if (ob.xy.empty() || ob.xy[0].empty()) return;
    const xyrec& p = ob.xy[0][0];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    int32_t px = 0, py = 0;
    v.screenXY(p.x, p.y, px, py);
    DrawSymbol(cv, px, py, ob.textrotation, mPx(v, 9), int32_t(ob.dataid));
  });

  pass(view, source, o_text, {}, [&](Tview& v, Tgob& ob) {
    const uint32_t c = ob.dataid;
    const bool times = c == 15121 || c == 15122;
    const int32_t colour = c >= 15400 && c <= 15499 ? osRgb(140, 0, 0) : 0;
    DrawText(v, ob, times ? "Times New Roman" : "Arial", colour, false, times, c != 15701);
  });
  st->fiddleFactor = keepFactor;
  st->extraSpace = keepSpace;
  fskipContours = false;
}

void TosDraw::DrawVectorLocal(Tview& view, TvecDir& vd) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view.bounds(x1, y1, x2, y2);
  vd.listInView(x1, y1, x2, y2);
  TosDirSource src(vd);
  doDrawVectorLocal(view, src);
}

void TosDraw::DrawVectorLocal(Tview& view, TgobArray& vg) {
  TosArraySource src(vg);
  doDrawVectorLocal(view, src);
}

} // namespace korvane
