// The map box record: defaults, copying, the page-file keys, the collar's
// width, the ground extent of a box and the centre stored in a project file.
// Operations: Tmapdata::clear, assign, loadFromList, saveToList, marginmm,
// getExtent, getProjectCentre.
#include "page/model/r_mapBox.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "coords/r_projectionBase.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_colour.h"
#include "layers/r_mapCore.h"
#include "page/model/r_furniture.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

std::string mapboxTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && uint8_t(s[a]) <= 32) ++a;
  while (b > a && uint8_t(s[b - 1]) <= 32) --b;
  return s.substr(a, b - a);
}

// A finite number with '.'; false (field kept) otherwise.
bool mapboxDouble(const std::string& text, double& out) {
  const std::string t = mapboxTrim(text);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool mapboxInt(const std::string& text, int32_t& out) {
  double d = 0;
  if (!mapboxDouble(text, d) || std::fabs(d) > 2147483647.0) return false;
  out = int32_t(std::nearbyint(d));
  return true;
}

void mapboxColour(const std::string& text, int32_t& out) {
  int32_t v = 0;
  if (mapboxInt(text, v))
    out = v;
  else
    out = colourFromName(mapboxTrim(text));
}

// Six decimals; a small negative value that rounds to nothing is written
// "0.000000", as the -0 it reads back as is written, so a box saved twice
// writes the same lines.
std::string mapboxFixed(double v) {
  std::string t = osNumbers().DoubleToStrUK(std::isfinite(v) ? v : 0, 6);
  if (!t.empty() && t[0] == '-' && t.find_first_not_of("0.", 1) == std::string::npos) t.erase(0, 1);
  return t;
}

double mapboxDefaultX() {
  return projection ? projection->defaultX : 100000;
}
double mapboxDefaultY() {
  return projection ? projection->defaultY : 100000;
}
double mapboxDefaultScale() {
  return projection ? projection->defaultScale : 10000;
}

} // namespace

Tmapdata::Tmapdata() : TzqObject("Tmapdata"), previewBm(std::make_unique<TdibSection>()) {
  clear();
}

Tmapdata::~Tmapdata() = default;

void Tmapdata::clear() {
  useCurrent = true;
  specifyCentre = specifyScale = showPreview = asLocation = false;
  originalScale = 10000;
  originalX = originalY = 100000;
  scale = 10000;
  centrex = centrey = 100000;
  locColour = 128;
  locWidth = 0.5;
  collarType = c_simple;
  opacity = 50;
  collarcolour = 15386796;
  withGrid = false;
  gridcolour = 8388608;
  LLgridcolour = 128;
  gridStep = 0;
  gridfontht = 2;
  gridfontname = osScreen().fontname();
  gridbold = griditalic = false;
  gridlinewidth = 0.1;
  gridOpacity = 50;
  linewidth = 0.4;
  collarwidth = 10;
  framewidth = 3;
  marginTextSize = 2.5;
  marginBold = marginItalic = false;
  marginTextColour = 0;
  marginFont = osScreen().fontname();
  tltext.clear();
  tmtext.clear();
  trtext.clear();
  bltext.clear();
  bmtext.clear();
  brtext.clear();
}

void Tmapdata::assign(const Tmapdata& s) {
  useCurrent = s.useCurrent;
  specifyCentre = s.specifyCentre;
  specifyScale = s.specifyScale;
  showPreview = s.showPreview;
  asLocation = s.asLocation;
  originalScale = s.originalScale;
  originalX = s.originalX;
  originalY = s.originalY;
  scale = s.scale;
  centrex = s.centrex;
  centrey = s.centrey;
  locColour = s.locColour;
  locWidth = s.locWidth;
  collarType = s.collarType;
  opacity = s.opacity;
  collarcolour = s.collarcolour;
  withGrid = s.withGrid;
  gridcolour = s.gridcolour;
  LLgridcolour = s.LLgridcolour;
  gridStep = s.gridStep;
  gridfontht = s.gridfontht;
  gridfontname = s.gridfontname;
  gridbold = s.gridbold;
  griditalic = s.griditalic;
  gridlinewidth = s.gridlinewidth;
  gridOpacity = s.gridOpacity;
  linewidth = s.linewidth;
  collarwidth = s.collarwidth;
  framewidth = s.framewidth;
  marginTextSize = s.marginTextSize;
  marginBold = s.marginBold;
  marginItalic = s.marginItalic;
  marginTextColour = s.marginTextColour;
  marginFont = s.marginFont;
  tltext = s.tltext;
  tmtext = s.tmtext;
  trtext = s.trtext;
  bltext = s.bltext;
  bmtext = s.bmtext;
  brtext = s.brtext;
  filename = s.filename;
  ppmm = s.ppmm;
  *previewBm = *s.previewBm;
}

void Tmapdata::loadFromList(const TStrings& list) {
  std::string key, value;
  auto split = [&](const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = mapboxTrim(line.substr(0, eq));
    value = line.substr(eq + 1);
    return true;
  };
  if (version == 3) {
    useCurrent = true;
    specifyCentre = specifyScale = asLocation = false;
    collarType = c_simple;
    for (const std::string& line : list) {
      if (!split(line)) continue;
      if (key == "frame-border thickness")
        mapboxDouble(value, linewidth);
      else if (key == "frame-border width")
        mapboxDouble(value, collarwidth);
      else if (key == "frame-border colour")
        mapboxInt(value, collarcolour);
      else if (key == "frame-tint")
        mapboxInt(value, opacity);
      else if (key == "frame-grid colour")
        mapboxInt(value, gridcolour);
      else if (key == "frame-grid font")
        gridfontname = value;
      else if (key == "frame-grid text height")
        mapboxDouble(value, gridfontht);
      else if (key == "frame-grid font colour")
        mapboxInt(value, marginTextColour);
      else if (key == "frame-ll colour")
        mapboxInt(value, LLgridcolour);
      else if (key == "frame-top left")
        tltext = value;
      else if (key == "frame-top right")
        trtext = value;
      else if (key == "frame-bottom left")
        bltext = value;
      else if (key == "frame-bottom right")
        brtext = value;
      else if (key == "frame-type") {
        int32_t t = 0;
        mapboxInt(value, t);
        collarType = t == 15 ? c_full : c_simple;
      }
    }
    opacity = std::clamp(opacity, 0, 100);
    return;
  }
  for (const std::string& line : list) {
    if (!split(line)) continue;
    const bool yes = value == "yes";
    if (key == "scale") {
      // A scale that is not a positive number would leave the map no extent.
      // (and one that six decimals would write as 0 would not read back).
      double v = 0;
      if (mapboxDouble(value, v) && v >= 0.0000005) scale = v;
    } else if (key == "centre x")
      mapboxDouble(value, centrex);
    else if (key == "centre y")
      mapboxDouble(value, centrey);
    else if (key == "use current")
      useCurrent = yes;
    else if (key == "as location")
      asLocation = yes;
    else if (key == "specify centre")
      specifyCentre = yes;
    else if (key == "specify scale")
      specifyScale = yes;
    else if (key == "show preview")
      showPreview = yes;
    else if (key == "collar type") {
      int32_t t = collarType;
      if (mapboxInt(value, t) && t >= c_none && t <= c_fullll) collarType = t;
    } else if (key == "opacity") {
      if (mapboxInt(value, opacity)) opacity = std::clamp(opacity, 0, 100);
    } else if (key == "colour")
      mapboxColour(value, collarcolour);
    else if (key == "grid colour")
      mapboxColour(value, gridcolour);
    else if (key == "lat/long grid colour")
      mapboxColour(value, LLgridcolour);
    else if (key == "grid bold")
      gridbold = yes;
    else if (key == "grid italic")
      griditalic = yes;
    else if (key == "grid font")
      gridfontname = value;
    else if (key == "grid font size")
      mapboxDouble(value, gridfontht);
    else if (key == "with grid")
      withGrid = yes;
    else if (key == "grid step") {
      int32_t v = 0;
      if (mapboxInt(value, v) && v >= 0) gridStep = v;
    } else if (key == "grid opacity") {
      if (mapboxInt(value, gridOpacity)) gridOpacity = std::clamp(gridOpacity, 0, 100);
    } else if (key == "location colour")
      mapboxColour(value, locColour);
    else if (key == "location width")
      mapboxDouble(value, locWidth);
    else if (key == "font colour")
      mapboxColour(value, marginTextColour);
    else if (key == "font size")
      mapboxDouble(value, marginTextSize);
    else if (key == "margin font")
      marginFont = value;
    else if (key == "bold")
      marginBold = yes;
    else if (key == "italic")
      marginItalic = yes;
    else if (key == "inner collar")
      mapboxDouble(value, framewidth);
    else if (key == "outer collar")
      mapboxDouble(value, collarwidth);
    else if (key == "border width")
      mapboxDouble(value, linewidth);
    else if (key == "top left text")
      tltext = value;
    else if (key == "top middle text")
      tmtext = value;
    else if (key == "top right text")
      trtext = value;
    else if (key == "bottom left text")
      bltext = value;
    else if (key == "bottom middle text")
      bmtext = value;
    else if (key == "bottom right text")
      brtext = value;
  }
  // The other project's map is held only by boxes that name one, and only a
  // project file is read: not a device or a folder the page names.
  const std::string other = p ? p->filename : filename;
  std::error_code ec;
  if (other.empty() || !std::filesystem::is_regular_file(other, ec)) {
    mapCore.reset();
    return;
  }
  if (!mapCore) mapCore = std::make_unique<TmapCore>();
  if (mapCore->setname(other)) {
    if (mapCore->scale > 0) originalScale = mapCore->scale;
    originalX = mapCore->centrex;
    originalY = mapCore->centrey;
  }
}

void Tmapdata::saveToList(TStrings& list) const {
  const Tmapdata def; // the defaults, fonts as they are now
  auto put = [&](const char* key, const std::string& v, const std::string& d) {
    if (v != d) list.push_back(std::string(key) + "=" + v);
  };
  auto yn = [](bool b) { return std::string(b ? "yes" : "no"); };
  auto i = [](int32_t v) { return std::to_string(v); };
  list.push_back("scale=" + mapboxFixed(scale));
  list.push_back("centre x=" + mapboxFixed(centrex));
  list.push_back("centre y=" + mapboxFixed(centrey));
  put("use current", yn(useCurrent), yn(def.useCurrent));
  put("as location", yn(asLocation), yn(def.asLocation));
  put("specify centre", yn(specifyCentre), yn(def.specifyCentre));
  put("specify scale", yn(specifyScale), yn(def.specifyScale));
  put("show preview", yn(showPreview), yn(def.showPreview));
  list.push_back("collar type=" + i(collarType));
  put("opacity", i(opacity), i(def.opacity));
  put("colour", i(collarcolour), i(def.collarcolour));
  put("grid colour", i(gridcolour), i(def.gridcolour));
  put("lat/long grid colour", i(LLgridcolour), i(def.LLgridcolour));
  put("grid bold", yn(gridbold), yn(def.gridbold));
  put("grid italic", yn(griditalic), yn(def.griditalic));
  put("grid font", gridfontname, def.gridfontname);
  put("grid font size", mapboxFixed(gridfontht), mapboxFixed(def.gridfontht));
  put("with grid", yn(withGrid), yn(def.withGrid));
  put("grid step", i(gridStep), i(def.gridStep));
  put("grid opacity", i(gridOpacity), i(def.gridOpacity));
  put("location colour", i(locColour), i(def.locColour));
  put("location width", mapboxFixed(locWidth), mapboxFixed(def.locWidth));
  put("font colour", i(marginTextColour), i(def.marginTextColour));
  put("font size", mapboxFixed(marginTextSize), mapboxFixed(def.marginTextSize));
  put("margin font", marginFont, def.marginFont);
  put("bold", yn(marginBold), yn(def.marginBold));
  put("italic", yn(marginItalic), yn(def.marginItalic));
  put("inner collar", mapboxFixed(framewidth), mapboxFixed(def.framewidth));
  put("outer collar", mapboxFixed(collarwidth), mapboxFixed(def.collarwidth));
  put("border width", mapboxFixed(linewidth), mapboxFixed(def.linewidth));
  put("top left text", tltext, "");
  put("top middle text", tmtext, "");
  put("top right text", trtext, "");
  put("bottom left text", bltext, "");
  put("bottom middle text", bmtext, "");
  put("bottom right text", brtext, "");
}

double Tmapdata::marginmm() const {
  switch (collarType) {
  case c_simple:
  case c_numbered:
    return framewidth;
  case c_full:
  case c_fullll:
    return collarwidth + framewidth;
  default:
    return 0;
  }
}

void Tmapdata::getExtent(double widthmm, double heightmm, double& ex1, double& ey1, double& ex2,
                         double& ey2) const {
  const double hw = scale / 1000 * widthmm / 2, hh = scale / 1000 * heightmm / 2;
  ex1 = centrex - hw;
  ey1 = centrey - hh;
  ex2 = centrex + hw;
  ey2 = centrey + hh;
}

void Tmapdata::getProjectCentre(const std::string& fname, double& cx, double& cy, double& sc) {
  cx = mapboxDefaultX();
  cy = mapboxDefaultY();
  sc = mapboxDefaultScale();
  std::error_code ec;
  if (fname.empty() || !std::filesystem::is_regular_file(fname, ec)) return;
  TZQini ini(fname, true);
  std::string group = "Map";
  if (ini.sectionExists("version 4 project")) group = "map 1";
  cx = ini.readFloatUK(group, "centre x", cx);
  cy = ini.readFloatUK(group, "centre y", cy);
  sc = ini.readFloatUK(group, "scale", sc);
  if (!std::isfinite(cx)) cx = mapboxDefaultX();
  if (!std::isfinite(cy)) cy = mapboxDefaultY();
  if (!(sc > 0) || !std::isfinite(sc)) sc = mapboxDefaultScale();
}

} // namespace korvane
