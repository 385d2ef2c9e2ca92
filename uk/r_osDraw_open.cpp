// TosDraw: OpenMap Local (DrawOpenMap2, initOpenMap in two forms) with its
// extras, the forestry, forest roads and Land Registry layers.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "uk/r_osDraw.h"
#include "uk/r_osDraw_internal.h"
#include "foundation/r_os_canvas.h"

namespace korvane {

namespace {

constexpr int32_t om_ornament = 13, om_settlement = 14;

int32_t omFill(uint32_t c) {
  if (c == 15014) return osRgb(254, 222, 183);
  if (c >= 15500 && c <= 15506) return osRgb(209, 240, 206);
  if (c >= 15507 && c <= 15528) return osRgb(235, 255, 245);
  if (c >= 15529 && c <= 15538) return osRgb(250, 250, 250);
  if (c == 15601 || c == 15602 || c == 15608 || c == 15609) return osRgb(213, 244, 248);
  if (c == 15999) return osRgb(200, 255, 160);
  return osRgb(255, 255, 220);
}

int32_t omColour(uint32_t c) {
  if (c == 15010 || c == 15011) return osRgb(140, 140, 140);
  if (c == 15014) return osRgb(180, 80, 80);
  if (c >= 15030 && c <= 15039) return osRgb(128, 128, 128);
  if (c == 15400 || c == 15401) return osRgb(140, 0, 0);
  if ((c >= 15600 && c <= 15603) || (c >= 15606 && c <= 15610)) return osRgb(160, 180, 255);
  if (c == 15604) return osRgb(220, 220, 255);
  if (c == 15605) return madeOs(osBlend).FadeColour(osRgb(255, 255, 220), osRgb(0, 0, 255), 20);
  if (c == 15720 || c == 15726 || c == 15729) return osRgb(255, 135, 138);
  if (c == 15723) return osRgb(55, 195, 91);
  if (c == 15740 || c == 15743) return osRgb(255, 192, 115);
  if (c == 15750) return osRgb(255, 243, 181);
  if (c >= 15710 && c <= 15799) return osRgb(255, 255, 255);
  return 0;
}

// The road class of the local product's table (15710 to 15790) that an
// OpenMap Local road's classification names, compared ignoring case; 0 for
// none. The product's files give their roads codes of their own (257xx, not
// the 157xx the cartography knows) with these classifications beside them.
uint32_t omClassifiedRoad(const std::string& classification) {
  static const std::pair<const char*, uint32_t> kClasses[] = {
      {"Motorway", 15710},
      {"Primary Road", 15723},
      {"A Road", 15729},
      {"B Road", 15743},
      {"Minor Road", 15750},
      {"Local Street", 15760},
      {"Private Road Publicly Accessible", 15780},
      {"Pedestrianised Street", 15790}};
  const auto same = [&](const char* name) {
    const size_t n = std::char_traits<char>::length(name);
    if (classification.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(classification[i])) !=
          std::tolower(static_cast<unsigned char>(name[i])))
        return false;
    return true;
  };
  for (const auto& [name, code] : kClasses)
    if (same(name)) return code;
  return 0;
}

// The category of a tile name among `names` (1-based codes in `codes`);
// 0 when none matches.
int32_t omCategory(const std::string& path, bool extras) {
  std::string stem = std::filesystem::path(path).stem().string();
  const size_t us = stem.find('_');
  if (us != std::string::npos) stem.erase(0, us + 1);
  if (extras)
    return stem == "Ornament" ? om_ornament : stem == "Settlement_Area" ? om_settlement : 0;
  static const char* const kNames[] = {"Building",     "ElectricityTransmissionLine",
                                       "Foreshore",    "FunctionalSite",
                                       "Glasshouse",   "ImportantBuilding",
                                       "NamedPlace",   "Road",
                                       "SurfaceWater", "TidalBoundary",
                                       "TidalWater",   "Woodland"};
  for (int32_t i = 0; i < 12; ++i)
    if (stem == kNames[i]) return i + 1;
  if (stem == "SurfaceWater_Area" || stem == "SurfaceWater_Line") return 9;
  return 0;
}

} // namespace

void TosDraw::initOpenMap(TvecDir& vd) {
  for (int32_t i = 0; i < vd.count(); ++i)
    if (TvecTile* t = vd.getTile(i))
      if (const int32_t c = omCategory(t->name, false)) t->category = c;
}

void TosDraw::initOpenMap(TvecDir& vd, TvecDir& extraVd) {
  initOpenMap(vd);
  for (int32_t i = 0; i < extraVd.count(); ++i)
    if (TvecTile* t = extraVd.getTile(i))
      if (const int32_t c = omCategory(t->name, true)) t->category = c;
}

void TosDraw::DrawOpenMap2(Tview& view, TvecDir& vd, TvecDir* extraVd) {
  if (!view.canvas || !view.canvas->Handle()) return;
  osType = 11;
  infillPasses.clear();
  Tcanvas& cv = *view.canvas;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(osRgb(255, 255, 255));
  cv.FillRect(view.box);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view.bounds(x1, y1, x2, y2);
  vd.listInView(x1, y1, x2, y2);
  if (extraVd) extraVd->listInView(x1, y1, x2, y2);
  TosDirSource all(vd);
  Tpoints pts;
  TiList counts;
  // Roads are drawn at 80 % of their ground size.
  auto m8 = [&](double m) { return mPx(view, m * 0.8); };
  auto fullWidth = [&](uint32_t c) { return std::max(m8(osRoadMetres(c)), mmPx(view, 0.6)); };

  auto extras = [&](int32_t category, int32_t pen, int32_t fill) {
    if (!extraVd) return;
    TosDirSource src(*extraVd, category);
    for (const int32_t type : {o_polyGon, o_line})
      pass(view, src, type, {}, [&](Tview& v, Tgob& ob) {
        if (!v.screenXY(ob.xy, pts, counts)) return;
        cv.Pen.Style = psSolid;
        cv.Pen.Color = TColor(pen);
        cv.Pen.Width = 1;
        cv.Brush.Style = bsSolid;
        cv.Brush.Color = TColor(fill);
        if (ob.obType() == o_polyGon)
          osCanvas().polygon(cv, pts, counts);
        else
          osCanvas().polyline(cv, pts, counts);
      });
  };
  const bool forest = withNFI && layer(fforest2, fforestFile);
  auto area = [&](Tview& v, Tgob& ob) {
    if (forest && ob.dataid == 15999) return;
    if (!v.screenXY(ob.xy, pts, counts)) return;
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = TColor(omFill(ob.dataid));
    if (ob.dataid == 15014) {
      cv.Pen.Style = psSolid;
      cv.Pen.Color = TColor(osRgb(64, 64, 64));
      cv.Pen.Width = mmPx(v, 0.15);
    } else {
      cv.Pen.Style = psClear;
    }
    osCanvas().polygon(cv, pts, counts);
  };
  // The road class of a line: its code when the code is one, else the class
  // its classification names; 0 for no road.
  auto roadClass = [&](Tgob& ob) -> uint32_t {
    const uint32_t c = ob.dataid;
    if (c >= 15710 && c <= 15790) return c;
    Tcolumns* cols = vd.columns();
    const int32_t at = cols ? cols->indexOf("classification") : -1;
    return at >= 0 ? omClassifiedRoad(ob.getcol(at)) : 0;
  };
  bool met[100] = {};
  // The codes the lines of each class met carry: the class's own, and those
  // of lines that took it from their classification.
  std::set<uint32_t> codesOf[100];
  auto line = [&](Tview& v, Tgob& ob) {
    if (!v.screenXY(ob.xy, pts, counts)) return;
    const uint32_t c = ob.dataid, road = roadClass(ob);
    cv.Pen.Style = psSolid;
    cv.Pen.Color = TColor(omColour(c));
    if (c == 15604) {
      cv.Pen.Width = mmPx(v, 0.5);
    } else if (road) {
      cv.Pen.Color = 0;
      cv.Pen.Width = osEvenWidth(fullWidth(road));
      met[road - 15700] = true;
      codesOf[road - 15700].insert(c);
    } else {
      cv.Pen.Width = mmPx(v, 0.08);
    }
    osCanvas().polyline(cv, pts, counts);
  };

  if (!justTerrain) {
    extras(om_settlement, osRgb(128, 128, 128), osRgb(250, 240, 240));
    pass(view, all, o_polyGon, {}, area);
    pass(view, all, o_polyGon, {15014}, area);
    if (forest) DrawForest(view, nullptr);
    extras(om_ornament, osRgb(192, 192, 192), osRgb(255, 255, 255));
    pass(view, all, o_line, {15600}, line);
    pass(view, all, o_line, {}, line);
    if (withNFIroads) DrawForestRoads(view, nullptr);
    // Infills from the smallest class up, so larger roads cover smaller ones.
    const int32_t less = std::min(mmPx(view, 0.8), 4);
    for (int32_t k = 99; k >= 0; --k) {
      if (!met[k]) continue;
      const uint32_t code = uint32_t(15700 + k);
      infillPasses.push_back(code);
      // The lines with one of the codes met for the class; a line of another
      // class under a shared code is left to that class's pass.
      const std::set<uint32_t>& codes = codesOf[k];
      pass(view, all, o_line, codes, [&](Tview& v, Tgob& ob) {
        if (roadClass(ob) != code || !v.screenXY(ob.xy, pts, counts)) return;
        const int32_t w = osEvenWidth(fullWidth(code) - less);
        if (w <= 0) return;
        cv.Pen.Style = psSolid;
        cv.Pen.Color = TColor(omColour(code));
        cv.Pen.Width = w;
        osCanvas().polyline(cv, pts, counts);
      });
    }
  }
  if (withLandreg && regDir && regDir->count() > 0) DrawLandRegistry(view, *regDir);
  // Hill shading and contours, with the sea and inland water drawn again
  // over them.
  if (osTer && (withShading || withContours)) {
    DrawTerrain(view, osTer);
    pass(view, all, o_polyGon, {15608, 15609}, area);
  }
  pass(view, all, o_polyGon, {15612}, area);
  if (!justTerrain)
    pass(view, all, o_point, {}, [&](Tview& v, Tgob& ob) {
      if (ob.xy.empty() || ob.xy[0].empty()) return;
      const xyrec& p = ob.xy[0][0];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
      int32_t px = 0, py = 0;
      v.screenXY(p.x, p.y, px, py);
      DrawSymbol(cv, px, py, ob.textrotation, m8(9), int32_t(ob.dataid));
    });
}

} // namespace korvane
