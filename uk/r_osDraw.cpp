// TosDraw: the size conversions, the drawing pass, DrawText, DrawSymbol and
// MasterMap Topography (areas, patterned vegetation, lines, points, texts).
#include "uk/r_osDraw.h"

#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_polyRaster.h"
#include "styles/r_styleCodes.h"
#include "uk/r_simpleText.h"
#include "uk/r_osDraw_internal.h"
#include "uk/r_vecDir.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

constexpr double kOsDrawPi = 3.14159265358979323846;

// A MasterMap vegetation or rock fill: base colour, landscape pattern, the
// pattern's colour (-1: the base faded 30 % toward green), its size and
// spacing in millimetres.
struct TosPattern {
  int32_t base, pattern, colour;
  double size, spacing;
};

bool osPatternOf(uint32_t code, TosPattern& p) {
  const int32_t grey = osRgb(248, 248, 248);
  switch (code) {
  case 15:
  case 16:
    p = {grey, f_rocks, madeOs(osBlend).FadeColour(grey, 0, 30), 3.5, 6};
    return true;
  case 17:
    p = {osRgb(210, 250, 235), f_conifer, -1, 3.5, 6};
    return true;
  case 18:
    p = {osRgb(210, 250, 235), f_conifer, -1, 3.5, 9};
    return true;
  case 19:
    p = {osRgb(230, 255, 240), f_mixedwood, -1, 3.5, 6};
    return true;
  case 20:
  case 27:
  case 29:
    p = {osRgb(240, 255, 245), f_pasture, -1, 3.5, 6};
    return true;
  case 21:
    p = {osRgb(230, 250, 235), f_marsh, -1, 6.5, 6};
    return true;
  case 22:
    p = {osRgb(230, 255, 240), f_deciduous, -1, 3.5, 6};
    return true;
  case 23:
    p = {osRgb(230, 255, 240), f_deciduous, -1, 3.5, 9};
    return true;
  case 24:
    p = {osRgb(230, 255, 240), f_orchard, -1, 2.7, 5};
    return true;
  case 28:
    p = {grey, f_sand, madeOs(osBlend).FadeColour(grey, 0, 7), 1, 2};
    return true;
  default:
    return false;
  }
}

// Solid MasterMap area fills; -1 for codes not drawn as solid areas.
int32_t osMasterFill(uint32_t code) {
  switch (code) {
  case 1:
    return osRgb(255, 245, 240);
  case 2:
  case 3:
  case 35:
  case 36:
    return osRgb(250, 250, 250);
  case 5:
    return osRgb(240, 255, 245);
  case 10:
  case 45:
    return osRgb(213, 244, 248);
  case 46:
    return osRgb(128, 128, 128);
  default:
    return -1;
  }
}

int32_t osRound(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 1e9) return v > 0 ? 1000000000 : 0;
  return int32_t(std::nearbyint(v));
}

} // namespace

TosDraw::TosDraw() {
  ms = std::make_unique<TmicroStyle>(osExists() ? osFiles().configdir() + "styles.ini"
                                                : std::string());
  ms->readOnly = true;
  st = std::make_unique<TsimpleText>();
}

TosDraw::~TosDraw() = default;

int32_t TosDraw::mmPx(const Tview& view, double mm) {
  const int32_t px = osRound(mm * view.ppmm());
  return mm > 0 && px < 1 ? 1 : px;
}

int32_t TosDraw::mPx(const Tview& view, double m) {
  const int32_t px = view.mp() > 0 ? osRound(m / view.mp()) : 0;
  return m > 0 && px < 1 ? 1 : px;
}

void TosDraw::pass(Tview& view, TsourceBase& source, int32_t obType,
                   const std::set<uint32_t>& codes, const Trule& rule) {
  if (!source.restart()) return;
  Tcanvas& cv = *view.canvas;
  const TcList wanted(codes.begin(), codes.end());
  Tgob* ob = nullptr;
  while (source.next(ob, obType, wanted)) {
    if (!ob || ob->obType() != obType) continue;
    if (!codes.empty() && !codes.count(ob->dataid)) continue;
    if (fskipContours && ob->dataid >= 15400 && ob->dataid <= 15409) continue;
    cv.Pen.Handle.reset();
    cv.Pen.Style = psSolid;
    cv.Pen.Color = 0;
    cv.Pen.Width = mmPx(view, 0.2);
    rule(view, *ob);
  }
  cv.Pen.Handle.reset();
  cv.Pen.Width = 1;
}

void TosDraw::DrawText(Tview& view, Tgob& gob, const std::string& fontname, int32_t fontcolour,
                       bool bold, bool italic, bool highlit) {
  if (gob.xy.empty() || gob.xy[0].empty()) return;
  const Txyvalues& first = gob.xy[0];
  if (!std::isfinite(first[0].x) || !std::isfinite(first[0].y)) return;
  int32_t px = 0, py = 0;
  view.screenXY(first[0].x, first[0].y, px, py);
  double angle = gob.textrotation;
  if (first.size() == 2) {
    const double dy = first[1].y - first[0].y, dx = first[1].x - first[0].x;
    if (dx != 0 || dy != 0) angle = std::atan2(dy, dx) * 180 / kOsDrawPi;
  }
  TsimpleText& t = *st;
  t.setFontname(fontname);
  t.setOrientation(angle);
  t.setBold(bold);
  t.setItalic(italic);
  t.hjustify = gob.hJustify() == 0 || gob.hJustify() == 2 ? gob.hJustify() : 6;
  t.vjustify = gob.vJustify();
  t.colour = TColorRef(fontcolour);
  t.setHeight(gob.textheight);
  t.highLit = highlit;
  t.highlightColour = TColorRef(osRgb(245, 245, 245));
  t.Draw(view, px, py, gob.caption());
  t.highLit = false;
}

void TosDraw::DrawSymbol(Tcanvas& canvas, int32_t xi, int32_t yi, double rotation, int32_t size,
                         int32_t id) {
  if (size < 4 || !ms || !ms->fsymbols) return;
  int32_t symbol = symb_circle_solid, colour = 0;
  if (osType == 12) {
    if (id == 92 || id == 93) {
      symbol = id == 92 ? symb_deciduous : symb_coniferous;
      colour = osRgb(60, 200, 60);
    } else if (id == 107) {
      symbol = symb_Cross;
    }
  } else if (osType == 11) {
    switch (id) {
    case 15104:
      symbol = symb_Pylon;
      break;
    case 15110:
    case 15111:
      return;
    case 15120:
      symbol = symb_Cross;
      break;
    case 15405:
    case 15406:
      colour = osRgb(64, 64, 64);
      break;
    case 15408:
      symbol = symb_triangle_solid;
      break;
    case 15506:
    case 15507:
      colour = osRgb(0, 0, 255);
      break;
    case 15610:
    case 15611:
      symbol = symb_Flowarrow;
      colour = osRgb(0, 0, 255);
      break;
    default:
      break;
    }
  }
  TmicroSymbols& sy = *ms->fsymbols;
  sy.DrawSymbol(canvas, xi, yi, size, size / 20, colour, colour, rotation, sy.getSymbol(symbol));
}

void TosDraw::masterArea(Tview& view, Tgob& ob) {
  Tcanvas& cv = *view.canvas;
  TosPattern p;
  if (osPatternOf(ob.dataid, p)) {
    Tbm24* bm = view.bm24();
    if (!bm) return;
    TpolyClip& pc = ms->polyclip();
    if (!pc.Polygon(view, ob.xy, ob.x1, ob.y1, ob.x2, ob.y2)) return;
    pc.Fill(*bm, p.base);
    const int32_t colour =
        p.colour >= 0 ? p.colour : madeOs(osBlend).FadeColour(p.base, osRgb(0, 128, 0), 30);
    pc.FillWithSymbol(*bm, p.pattern, colour, mmPx(view, p.size), mmPx(view, p.spacing), 0, *ms);
    return;
  }
  const int32_t fill = osMasterFill(ob.dataid);
  if (fill < 0) return;
  Tpoints pts;
  TiList counts;
  if (!view.screenXY(ob.xy, pts, counts)) return;
  cv.Pen.Style = psClear;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(fill);
  osCanvas().polygon(cv, pts, counts);
}

void TosDraw::masterLine(Tview& view, Tgob& ob) {
  Tcanvas& cv = *view.canvas;
  const uint32_t c = ob.dataid;
  if (c == 71 || c == 72 || (c >= 74 && c <= 78)) return;
  Tpoints pts;
  TiList counts;
  if (!view.screenXY(ob.xy, pts, counts)) return;
  cv.Pen.Style = psSolid;
  if (c == 1 || c == 47 || c == 48 || c == 49 || c == 79 || c == 80) {
    cv.Pen.Color = 0;
    cv.Pen.Width = mmPx(view, 0.35);
  } else if ((c >= 60 && c <= 63) || c == 90 || c == 91) {
    cv.Pen.Color = TColor(osRgb(100, 100, 255));
    cv.Pen.Width = mmPx(view, 0.2);
  } else if (c == 30 || c == 85 || c == 73 || c == 83 || c == 84) {
    const int32_t colour = c == 30 || c == 85 ? osRgb(192, 192, 192) : 0;
    cv.Pen.Handle = osCanvas().dashpen(colour, mmPx(view, 0.2), mmPx(view, 1), mmPx(view, 0.6));
  } else {
    cv.Pen.Color = TColor(osRgb(192, 192, 192));
    cv.Pen.Width = mmPx(view, 0.2);
  }
  osCanvas().polyline(cv, pts, counts);
}

void TosDraw::masterPoint(Tview& view, Tgob& ob) {
  if (ob.xy.empty() || ob.xy[0].empty()) return;
  const xyrec& p = ob.xy[0][0];
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  const uint32_t c = ob.dataid;
  const double metres = c == 92 || c == 93 ? 6 : c == 107 ? 3 : 1.5;
  int32_t px = 0, py = 0;
  view.screenXY(p.x, p.y, px, py);
  DrawSymbol(*view.canvas, px, py, ob.textrotation, mPx(view, metres), int32_t(c));
}

void TosDraw::masterText(Tview& view, Tgob& ob) {
  // Objects streamed from a tile folder belong to no drawing: their theme
  // is the second of the converter's columns (toid, theme, feature, featurenum).
  const std::string theme = ob.g ? ob.getdata("theme") : ob.getcol(1);
  std::string font = "Arial";
  int32_t colour = 0;
  bool italic = false;
  const double height = ob.textheight;
  if (theme == "Heritage And Antiquities") {
    font = "Times New Roman";
    italic = true;
  } else if (theme == "Water") {
    colour = osRgb(100, 100, 255);
  } else if (theme == "Roads Tracks And Paths") {
    colour = osRgb(64, 64, 64);
    ob.textheight = height * 0.8;
  }
  DrawText(view, ob, font, colour, false, italic, false);
  ob.textheight = height;
}

void TosDraw::doDrawMasterMap(Tview& view, TsourceBase& source) {
  if (!view.canvas || !view.canvas->Handle()) return;
  osType = 12;
  Tcanvas& cv = *view.canvas;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(osRgb(255, 255, 255));
  cv.FillRect(view.box);
  static const std::set<uint32_t> kAreas = {1,  2,  3,  5,  10, 15, 16, 17, 18, 19, 20,
                                            21, 22, 23, 24, 27, 28, 29, 35, 36, 45, 46};
  pass(view, source, o_polyGon, kAreas, [this](Tview& v, Tgob& ob) { masterArea(v, ob); });
  // Shading and contours, with inland water drawn again over them.
  if (osTer && (withShading || withContours)) {
    DrawTerrain(view, osTer);
    pass(view, source, o_polyGon, {10}, [this](Tview& v, Tgob& ob) { masterArea(v, ob); });
  }
  pass(view, source, o_line, {}, [this](Tview& v, Tgob& ob) { masterLine(v, ob); });
  pass(view, source, o_point, {}, [this](Tview& v, Tgob& ob) { masterPoint(v, ob); });
  pass(view, source, o_text, {}, [this](Tview& v, Tgob& ob) { masterText(v, ob); });
}

void TosDraw::DrawMasterMap(Tview& view, TvecDir& vd) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view.bounds(x1, y1, x2, y2);
  vd.listInView(x1, y1, x2, y2);
  TosDirSource src(vd);
  doDrawMasterMap(view, src);
}

void TosDraw::DrawMasterMap(Tview& view, TgobArray& vg) {
  TosArraySource src(vg);
  doDrawMasterMap(view, src);
}

} // namespace korvane
