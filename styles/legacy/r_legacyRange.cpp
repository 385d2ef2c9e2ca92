// Colour ranges: bands, the value lookups, the preset ranges and the
// definition texts of bands and ranges.
#include "styles/legacy/r_legacyRange.h"

#include <cmath>

#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_blendOps.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"

namespace korvane::r_style {

namespace {

constexpr int32_t kRangeWhite = 0xFFFFFF;

int32_t rangeRGB(int32_t r, int32_t g, int32_t b) {
  return r + 256 * g + 65536 * b;
}

// A colour at a tint: mixed with white to the tint percentage.
int32_t rangeTinted(int32_t colour, int32_t intensity) {
  return osBlend().FadeColour(kRangeWhite, colour, intensity);
}

std::string rangeColourText(int32_t colour, int32_t intensity) {
  std::string s = styleman().colourNameFromRGB(colour);
  if (intensity != 100) s += ":" + std::to_string(intensity);
  return s;
}

// A text value as a band item: quoted, with %, ", CR and LF escaped, when
// it would not read back as it is.
std::string rangeQuoted(const std::string& v, bool always) {
  bool quote = always || v.find_first_of(",\"\r\n") != std::string::npos ||
               (!v.empty() && (uint8_t(v.front()) < 33 || uint8_t(v.back()) < 33));
  if (!quote) return v;
  std::string out = "\"";
  for (char c : v) {
    switch (c) {
    case '%':
      out += "%25";
      break;
    case '"':
      out += "%22";
      break;
    case '\r':
      out += "%0D";
      break;
    case '\n':
      out += "%0A";
      break;
    default:
      out += c;
    }
  }
  return out + "\"";
}

// The reverse of rangeQuoted; an unquoted value loses its double quotes.
std::string rangeUnquoted(const std::string& v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') {
    std::string out;
    for (char c : v)
      if (c != '"') out += c;
    return out;
  }
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] == '%' && i + 2 < v.size() - 1) {
      const std::string code = v.substr(i + 1, 2);
      const char c = code == "25"   ? '%'
                     : code == "22" ? '"'
                     : code == "0D" ? '\r'
                     : code == "0A" ? '\n'
                                    : 0;
      if (c) {
        out += c;
        i += 2;
        continue;
      }
    }
    out += v[i];
  }
  return out;
}

void rangeNumLine(TStrings& out, const std::string& key, double v, double def) {
  const std::string s = osNumbers().DoubleToStrUK(v, 6);
  if (s != osNumbers().DoubleToStrUK(def, 6)) out.push_back(key + "=" + s);
}

void rangeIntLine(TStrings& out, const std::string& key, int32_t v, int32_t def) {
  if (v != def) out.push_back(key + "=" + std::to_string(v));
}

// The long name of a unit, in the form that reads back as the same code
// (singular, else plural); empty when none does.
std::string rangeUnitName(int32_t code) {
  if (!units) return "";
  for (const std::string& n : {units->LongUnitName(code), units->rawLongUnitsName(code)})
    if (!n.empty() && units->unitNameToCode(n) == code) return n;
  return "";
}

int32_t rangeUnitCode(const std::string& name) {
  return units ? units->unitNameToCode(name) : 0;
}

std::string rangeAllOthers() {
  return osText().wd("styles", "Unspecified");
}

} // namespace

// ---------------------------------------------------------------------------
std::string Tbandrec::getdef() const {
  std::string s = "mincolour=" + rangeColourText(minColour, minIntensity);
  if (const std::string v = osNumbers().DoubleToStringUK(minsize, 4); v != "5")
    s += ",minsize=" + v;
  s += ",maxcolour=" + rangeColourText(maxColour, maxIntensity);
  if (const std::string v = osNumbers().DoubleToStringUK(maxsize, 4); v != "5")
    s += ",maxsize=" + v;
  if (mode == 1)
    s += ",mode=use max";
  else if (mode == 2)
    s += ",mode=use next min";
  if (!stylename.empty() && stylename != "default") s += ",style=" + rangeQuoted(stylename, true);
  if (const std::string v = osNumbers().DoubleToStringUK(min, 6); v != "0" && v != "-0")
    s += ",min=" + v;
  if (!strValue.empty()) s += ",string=" + rangeQuoted(strValue, false);
  if (!caption.empty()) s += ",caption=" + rangeQuoted(caption, false);
  return s;
}

void Tbandrec::setdef(const std::string& text) {
  minIntensity = maxIntensity = 100;
  mode = 0;
  stylename = "default";
  std::string rest = text;
  while (!rest.empty()) {
    const std::string item = osText().Trim(osText().GetnextEx(rest, ',', false));
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = osText().Trim(item.substr(0, eq));
    const std::string raw = osText().Trim(item.substr(eq + 1));
    if (key == "mincolour") {
      styleman().colourFromName(rangeUnquoted(raw), minColour, minIntensity);
    } else if (key == "maxcolour") {
      styleman().colourFromName(rangeUnquoted(raw), maxColour, maxIntensity);
    } else if (key == "minsize") {
      minsize = osNumbers().StrToDoubleUK(rangeUnquoted(raw));
    } else if (key == "maxsize") {
      maxsize = osNumbers().StrToDoubleUK(rangeUnquoted(raw));
    } else if (key == "min") {
      min = osNumbers().StrToDoubleUK(rangeUnquoted(raw));
    } else if (key == "mode") {
      const std::string v = rangeUnquoted(raw);
      mode = v == "use max" ? 1 : v == "use next min" ? 2 : 0;
    } else if (key == "style") {
      stylename = rangeUnquoted(raw);
    } else if (key == "string") {
      strValue = rangeUnquoted(raw);
    } else if (key == "caption") {
      caption = rangeUnquoted(raw);
    }
  }
}

// ---------------------------------------------------------------------------
TcolourRange::TcolourRange() {
  clear();
}

TcolourRange::~TcolourRange() = default;

void TcolourRange::clear() {
  bands.clear();
  fType = "colour";
  topvalue = 100;
  snap = 5;
  asStrings = false;
  withcontours = true, withseacontour = false;
  contourColour = "172,113,106";
  withedges = false;
  contourspacing = 50, singlecontour = -9999;
  units = 0, slopemin = 3, slopemax = 25, altPercent = 40, slopePercent = 20, bearPercent = 20;
  hidden = false;
  allOtherStr = rangeAllOthers();
  defaultcolour = 0, defaultintensity = 30;
  defaultstyle = "default";
  legTitle.clear(), legUserUnits.clear();
  legWidth = 80, legHeight = 80, legMargin = 6, legColWidth = 30;
  legTitleFont = osScreen().fontname();
  legTitleFontColour = "black";
  Legbackcolour = "none";
  legTitleBold = legTitleItalic = false;
  legTitleFontSize = 4;
  legFont = osScreen().fontname();
  legFontColour = "black";
  legBold = legItalic = false;
  legFontSize = 3;
  LegTerrain = false;
  LegUnits = 0;
}

Tbandrec* TcolourRange::getItem(int32_t index) const {
  return index >= 0 && index < getcount() ? bands[size_t(index)].get() : nullptr;
}

double TcolourRange::getmin() const {
  return bands.empty() ? 0 : bands.front()->min;
}

double TcolourRange::getmax() const {
  return bands.empty() ? 0 : bands.back()->min;
}

void TcolourRange::setType(const std::string& type) {
  setdef("range type=" + type);
}

int32_t TcolourRange::add() {
  auto b = std::make_unique<Tbandrec>();
  b->mode = 2;
  b->minIntensity = b->maxIntensity = 100;
  bands.push_back(std::move(b));
  return getcount() - 1;
}

void TcolourRange::insert(int32_t index) {
  Tbandrec* b = getItem(index);
  if (!b) return;
  const Tbandrec* after = getItem(index + 1);
  const double U = after ? after->min : topvalue;
  const int32_t T = after ? after->minColour : b->maxColour;
  auto n = std::make_unique<Tbandrec>();
  n->mode = b->mode;
  n->min = b->min;
  n->minColour = b->minColour;
  n->minIntensity = b->minIntensity;
  n->maxIntensity = b->minIntensity;
  b->min = (b->min + U) / 2;
  b->minColour = osBlend().FadeColour(n->minColour, T, 50);
  n->maxColour = b->minColour;
  bands.insert(bands.begin() + index, std::move(n));
}

void TcolourRange::delete_(int32_t index) {
  if (getItem(index)) bands.erase(bands.begin() + index);
}

void TcolourRange::swap(int32_t a, int32_t b) {
  if (getItem(a) && getItem(b)) std::swap(bands[size_t(a)], bands[size_t(b)]);
}

// The value lies above the first band's start and, with two or more bands,
// below the last band's start (getColour) or below topvalue (getSize).
void TcolourRange::bandAt(double value, int32_t& i, double& u, bool useMaxBefore) const {
  const int32_t n = getcount();
  i = 0;
  for (int32_t k = n - 1; k >= 0; --k)
    if (bands[size_t(k)]->min <= value) {
      i = k;
      break;
    }
  if (useMaxBefore && i > 0 && bands[size_t(i)]->min == value && bands[size_t(i - 1)]->mode == 1)
    --i;
  const double from = bands[size_t(i)]->min;
  const double to = i + 1 < n ? bands[size_t(i) + 1]->min : topvalue;
  const double width = to - from;
  u = width > 0 && std::isfinite(width) ? (value - from) / width : 1.0;
  if (!std::isfinite(u)) u = 1.0;
  u = std::clamp(u, 0.0, 1.0);
}

int32_t TcolourRange::getColour(double value) const {
  const int32_t n = getcount();
  if (n == 0) return kRangeWhite;
  int32_t c;
  if (!(value > bands.front()->min)) {
    c = bands.front()->minColour;
  } else if (n >= 2 && value >= bands.back()->min) {
    c = bands.back()->minColour;
  } else {
    int32_t i;
    double u;
    bandAt(value, i, u, true);
    const Tbandrec& b = *bands[size_t(i)];
    const int32_t c1 = rangeTinted(b.minColour, b.minIntensity);
    const int32_t ownEnd = rangeTinted(b.maxColour, b.maxIntensity);
    if (fType == "point" || b.mode == 1) {
      c = osBlend().FadeColour(c1, ownEnd, u * 100);
    } else if (b.mode == 0) {
      c = c1;
    } else if (b.mode == 2) {
      const Tbandrec* next = getItem(i + 1);
      c = osBlend().FadeColour(c1, next ? rangeTinted(next->minColour, next->minIntensity) : ownEnd,
                               u * 100);
    } else {
      c = kRangeWhite;
    }
  }
  return grayscale ? styleman().colourToGray(c) : c;
}

double TcolourRange::getSize(double value) const {
  if (bands.empty()) return 1.0;
  if (!(value > bands.front()->min)) return bands.front()->minsize;
  if (value >= topvalue) return bands.back()->maxsize;
  int32_t i;
  double u;
  bandAt(value, i, u, false);
  const Tbandrec& b = *bands[size_t(i)];
  return b.minsize + u * (b.maxsize - b.minsize);
}

std::string TcolourRange::getStyle(double value) const {
  if (bands.empty()) return "";
  if (!(value > bands.front()->min)) return bands.front()->stylename;
  if (value >= topvalue) return bands.back()->stylename;
  int32_t i;
  double u;
  bandAt(value, i, u, false);
  return bands[size_t(i)]->stylename;
}

std::string TcolourRange::getStrStyle(const std::string& text) const {
  std::string s = defaultstyle;
  for (const auto& b : bands)
    if (b->strValue == text) s = b->stylename;
  return s;
}

void TcolourRange::initRange(const std::vector<int32_t>& colours, double min, double max,
                             int32_t mode) {
  clear();
  const size_t n = colours.size();
  for (size_t i = 0; i < n; ++i) {
    Tbandrec& b = *bands[size_t(add())];
    b.mode = mode;
    b.minColour = b.maxColour = colours[i];
    b.min = n == 1 ? min : min + double(i) * (max - min) / double(n - 1);
  }
}

void TcolourRange::TerrainColours(double maxz) {
  clear();
  const double at[] = {-maxz, -maxz / 3, 0, maxz / 3, 2 * maxz / 3, maxz};
  const int32_t col[] = {rangeRGB(0, 0, 64),      rangeRGB(128, 128, 255), rangeRGB(0, 128, 0),
                         rangeRGB(208, 188, 144), rangeRGB(192, 156, 64),  rangeRGB(216, 208, 255)};
  for (int32_t i = 0; i < 6; ++i) {
    Tbandrec& b = *bands[size_t(add())];
    b.min = at[i];
    b.minColour = b.maxColour = col[i];
  }
  bands[1]->mode = 1;
  bands[1]->maxColour = rangeRGB(240, 245, 255);
  topvalue = maxz;
}

void TcolourRange::UKterraincolours() {
  clear();
  const double at[] = {-100, -10, 0, 150, 300, 450, 1000};
  const int32_t col[] = {rangeRGB(0, 0, 64),     rangeRGB(128, 128, 255), rangeRGB(180, 235, 70),
                         rangeRGB(100, 210, 50), rangeRGB(208, 188, 144), rangeRGB(192, 156, 64),
                         rangeRGB(216, 208, 255)};
  for (int32_t i = 0; i < 7; ++i) {
    Tbandrec& b = *bands[size_t(add())];
    b.min = at[i];
    b.minColour = b.maxColour = col[i];
  }
  bands[1]->mode = 1;
  bands[1]->maxColour = rangeRGB(240, 245, 255);
  topvalue = 1500;
}

void TcolourRange::DataSurface(double minz, double maxz) {
  clear();
  if (minz == maxz) minz = -8000, maxz = 8000;
  Tbandrec& a = *bands[size_t(add())];
  a.min = minz;
  a.minColour = 0;
  a.maxColour = rangeRGB(0, 36, 244);
  Tbandrec& b = *bands[size_t(add())];
  b.min = maxz;
  b.minColour = b.maxColour = 0;
}

// ---------------------------------------------------------------------------
std::string TcolourRange::getdef() const {
  TStrings out{"type=range"};
  if (fType != "colour") out.push_back("range type=" + fType);
  if (!name.empty()) out.push_back("name=" + name);
  if (asStrings) {
    out.push_back("as strings=yes");
    // Written unless it is what reading starts from, so that it reads back.
    if (fType == "colour" && (defaultcolour != 0 || defaultintensity != 30))
      out.push_back("default colour=" + std::to_string(defaultcolour) + ":" +
                    std::to_string(defaultintensity));
    if (fType != "colour" && defaultstyle != "default")
      out.push_back("default style=\"" + defaultstyle + "\"");
  } else {
    out.push_back("top value=" + osNumbers().DoubleToStrUK(topvalue, 6));
  }
  for (int32_t i = 0; i < getcount(); ++i)
    out.push_back("band " + std::to_string(i) + "=" + bands[size_t(i)]->getdef());
  if (!withcontours) out.push_back("with contours=no");
  if (withseacontour) out.push_back("with sea contour=yes");
  rangeNumLine(out, "contour spacing", contourspacing, 50);
  if (contourColour != "172,113,106") out.push_back("contour colour=" + contourColour);
  rangeNumLine(out, "single contour", singlecontour, -9999);
  rangeIntLine(out, "altitude intensity", altPercent, 40);
  rangeIntLine(out, "slope intensity", slopePercent, 20);
  rangeIntLine(out, "slope min", slopemin, 3);
  rangeIntLine(out, "slope max", slopemax, 25);
  rangeIntLine(out, "direction of slope intensity", bearPercent, 20);
  if (withedges) out.push_back("with edges=yes");
  if (const std::string n = units > 0 ? rangeUnitName(units) : ""; !n.empty())
    out.push_back("units=" + n);
  if (hidden) out.push_back("hidden=yes");
  if (!legTitle.empty()) out.push_back("legend title=" + legTitle);
  if (legTitleFontColour != "black")
    out.push_back("legend title font colour=" + legTitleFontColour);
  if (!legUserUnits.empty()) out.push_back("legend user units=" + legUserUnits);
  rangeNumLine(out, "legend width", legWidth, 80);
  rangeNumLine(out, "legend height", legHeight, 80);
  rangeNumLine(out, "legend margin", legMargin, 6);
  rangeNumLine(out, "legend column width", legColWidth, 30);
  if (LegTerrain) out.push_back("legend style=terrain");
  if (const std::string n = LegUnits > 0 ? rangeUnitName(LegUnits) : ""; !n.empty())
    out.push_back("legend units=" + n);
  // The fonts are always written: an empty one must not read back as the
  // environment's font that a cleared range starts with.
  out.push_back("legend font=" + legFont);
  if (legFontColour != "black") out.push_back("legend font colour=" + legFontColour);
  if (legBold) out.push_back("legend bold=yes");
  if (legItalic) out.push_back("legend italic=yes");
  if (legUnderline) out.push_back("legend underline=yes");
  rangeNumLine(out, "legend font size", legFontSize, 3);
  out.push_back("legend title font=" + legTitleFont);
  if (legTitleBold) out.push_back("legend title bold=yes");
  if (legTitleItalic) out.push_back("legend title italic=yes");
  if (legTitleUnderline) out.push_back("legend title underline=yes");
  rangeNumLine(out, "legend title font size", legTitleFontSize, 4);
  if (Legbackcolour != "none") out.push_back("legend back colour=" + Legbackcolour);
  if (allOtherStr != rangeAllOthers()) out.push_back("all others=" + allOtherStr);
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) text += (i ? "\r\n" : "") + out[i];
  return text;
}

void TcolourRange::setdef(const std::string& text) {
  clear();
  fType = "colour";
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    from = end + 1;
    if (osText().Trim(line).empty()) continue;
    if (line.rfind("band", 0) == 0) {
      const size_t eq = line.find('=');
      Tbandrec& b = *bands[size_t(add())];
      b.setdef(eq == std::string::npos ? "" : line.substr(eq + 1));
      continue;
    }
    std::string rest = line;
    const std::string key = osText().GetnextEx(rest, '=');
    const std::string v = osText().Trim(rest);
    auto number = [&v] { return osNumbers().StrToDoubleUK(v); };
    if (key == "range type")
      fType = v;
    else if (key == "name")
      name = v;
    else if (key == "top value")
      topvalue = number();
    else if (key == "as strings")
      asStrings = v == "yes";
    else if (key == "default style")
      defaultstyle =
          !v.empty() && v.front() == '"' ? (v.size() >= 2 ? v.substr(1, v.size() - 2) : "") : v;
    else if (key == "default colour")
      styleman().colourFromName(v, defaultcolour, defaultintensity);
    else if (key == "with contours")
      withcontours = osNumbers().StrAsBool(v);
    else if (key == "with sea contour")
      withseacontour = osNumbers().StrAsBool(v);
    else if (key == "with edges")
      withedges = osNumbers().StrAsBool(v);
    else if (key == "hidden")
      hidden = osNumbers().StrAsBool(v);
    else if (key == "contour colour")
      contourColour = v;
    else if (key == "all others")
      allOtherStr = v;
    else if (key == "contour spacing")
      contourspacing = number();
    else if (key == "single contour")
      singlecontour = number();
    else if (key == "altitude intensity")
      altPercent = osNumbers().StrToInt(v);
    else if (key == "slope intensity")
      slopePercent = osNumbers().StrToInt(v);
    else if (key == "slope min")
      slopemin = osNumbers().StrToInt(v);
    else if (key == "slope max")
      slopemax = osNumbers().StrToInt(v);
    else if (key == "direction of slope intensity")
      bearPercent = osNumbers().StrToInt(v);
    else if (key == "units")
      units = rangeUnitCode(v);
    else if (key.rfind("legend", 0) == 0 && key.size() > 7) {
      const std::string k = key.substr(7);
      if (k == "title")
        legTitle = v;
      else if (k == "user units")
        legUserUnits = v;
      else if (k == "title font")
        legTitleFont = v;
      else if (k == "title font colour")
        legTitleFontColour = v;
      else if (k == "font")
        legFont = v;
      else if (k == "font colour")
        legFontColour = v;
      else if (k == "width")
        legWidth = number();
      else if (k == "height")
        legHeight = number();
      else if (k == "margin")
        legMargin = number();
      else if (k == "column width")
        legColWidth = number();
      else if (k == "title font size")
        legTitleFontSize = number();
      else if (k == "font size")
        legFontSize = number();
      else if (k == "title bold")
        legTitleBold = osNumbers().StrAsBool(v);
      else if (k == "title italic")
        legTitleItalic = osNumbers().StrAsBool(v);
      else if (k == "title underline")
        legTitleUnderline = osNumbers().StrAsBool(v);
      else if (k == "bold")
        legBold = osNumbers().StrAsBool(v);
      else if (k == "italic")
        legItalic = osNumbers().StrAsBool(v);
      else if (k == "underline")
        legUnderline = osNumbers().StrAsBool(v);
      else if (k == "style")
        LegTerrain = v == "terrain";
      else if (k == "units")
        LegUnits = rangeUnitCode(v);
      else if (k == "back colour")
        Legbackcolour = v;
    }
  }
  if (bands.empty()) {
    add();
    if (fType == "colour") bands[0]->maxColour = kRangeWhite;
  }
}

// ---------------------------------------------------------------------------
void TcolourRange::DrawBand(Tcanvas& canvas, int32_t index, const TRect& r, double ppmm) {
  if (!canvas.Handle()) return;
  if (fType != "colour") {
    drawStyleBand(canvas, index, r, ppmm);
    return;
  }
  const Tbandrec* b = getItem(index);
  if (!b && index != -1) return;
  auto fill = [&canvas, &r](int32_t c) {
    if (c < 0) return;
    Tbrush brush;
    brush.colour = TColorRef(c);
    canvas.Handle()->FillRect(r, &brush);
  };
  if (asStrings || index == -1) {
    fill(b ? rangeTinted(b->minColour, b->minIntensity)
           : rangeTinted(defaultcolour, defaultintensity));
    return;
  }
  const int32_t start = rangeTinted(b->minColour, b->minIntensity);
  int32_t top;
  if (b->mode == 1) {
    top = rangeTinted(b->maxColour, b->maxIntensity);
  } else if (b->mode == 2) {
    const Tbandrec* next = getItem(index + 1);
    top = next ? rangeTinted(next->minColour, next->minIntensity)
               : rangeTinted(b->maxColour, b->maxIntensity);
  } else {
    fill(start);
    return;
  }
  if (start < 0 || top < 0) return;
  if (!grad) grad = std::make_unique<Tgradient>();
  grad->gradBox(canvas, r, top, start);
}

} // namespace korvane::r_style
