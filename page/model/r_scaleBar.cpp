// Scale bars and north points: records, page-file keys and drawing.
// Operations: TscaleData::clear, assign, loadFromList, saveToList;
// TscaleBar::layout, Draw, metricText, feetText; Tnorthdata::clear, assign,
// loadImage, loadFromList, saveToList; Tnorth::Draw.
//
// The number of steps of a bar is found by arithmetic, so a step of
// millimetres under a long maximum costs no more than a step of kilometres;
// a step or maximum that is not a positive number keeps its default.
#include "page/model/r_scaleBar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_emf.h"
#include "graphics/r_symbolMarks.h"

namespace korvane {

namespace {

constexpr double kScaleFoot = 0.304800609;
constexpr double kScaleFeetMark = 10000000;
constexpr int32_t kScaleMaxSteps = 100000; // more whole steps than this are not drawn
constexpr int32_t kScaleMaxText = 4000;    // texts taller than this (pixels) are not drawn
constexpr double kScaleMeasurePpmm = 20;   // pixels a mm at which label widths are measured
constexpr double kScaleSlackMM = 0.3;      // room kept for the label's rounding at the output
constexpr std::streamoff kNorthMaxMetafile = 64LL * 1024 * 1024; // larger pictures are not read

std::string scalebarTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && uint8_t(s[a]) <= 32) ++a;
  while (b > a && uint8_t(s[b - 1]) <= 32) --b;
  return s.substr(a, b - a);
}

bool scalebarDouble(const std::string& text, double& out) {
  const std::string t = scalebarTrim(text);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool scalebarInt(const std::string& text, int32_t& out) {
  double d = 0;
  if (!scalebarDouble(text, d) || std::fabs(d) > 2147483647.0) return false;
  out = int32_t(std::nearbyint(d));
  return true;
}

// A length as two decimals will store it: positive, or false.
bool scalebarStored(const std::string& text, double& out) {
  double v = 0;
  if (!scalebarDouble(text, v)) return false;
  if (std::fabs(v) < 1e12) v = std::nearbyint(v * 100) / 100;
  if (!(v > 0)) return false;
  out = v;
  return true;
}

bool scalebarSplit(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = scalebarTrim(line.substr(0, eq));
  value = line.substr(eq + 1);
  return true;
}

bool scalebarWhole(double v) {
  return std::isfinite(v) && std::fabs(v - std::nearbyint(v)) < 1e-9 * std::max(1.0, std::fabs(v));
}

std::string scalebarNumber(double v) {
  const double r = std::nearbyint(v);
  if (!std::isfinite(r) || std::fabs(r) > 9e15) return "0";
  return std::to_string(int64_t(r));
}

int32_t scalebarPx(double mm, double ppmm) {
  const double v = std::nearbyint(mm * ppmm);
  if (!std::isfinite(v)) return 0;
  const int32_t r = int32_t(std::clamp(v, -1e6, 1e6));
  return r == 0 && mm > 0 ? 1 : r;
}

// Steps of a bar: reduces fm below the limit by whole steps, fm0 kept.
double scalebarReduce(double fm, double fs, double L) {
  if (fm <= L) return fm;
  double k = std::ceil((fm - L) / fs);
  if (!(k < 1e15)) {
    // More steps than a double counts exactly: the largest value below the
    // limit that is a whole number of steps short of fm, from fm's remainder.
    const double rem = std::fmod(fm, fs);
    return rem + fs * std::floor((L - rem) / fs);
  }
  double r = fm - k * fs;
  for (int32_t i = 0; i < 4 && r > L; ++i) r -= fs; // rounding: at most a step or two
  for (int32_t i = 0; i < 4 && r + fs <= L && r + fs <= fm && k > 0; ++i) {
    r += fs;
    k -= 1;
  }
  return r;
}

} // namespace

// ---- scale bar ----

TscaleData::TscaleData() {
  clear();
}

void TscaleData::clear() {
  option = sc_simplest;
  colour = 0;
  fontsizeMM = 1.7;
  justify = 0;
  fontname = osScreen().defFontName().empty() ? osScreen().fontname() : osScreen().defFontName();
  max = 5000;
  step = 1000;
  showNumericScale = true;
}

void TscaleData::assign(const TscaleData& s) {
  option = s.option;
  colour = s.colour;
  fontsizeMM = s.fontsizeMM;
  fontname = s.fontname;
  max = s.max;
  step = s.step;
  justify = s.justify;
  showNumericScale = s.showNumericScale;
  bold = s.bold;
  italic = s.italic;
}

void TscaleData::loadFromList(const TStrings& list) {
  clear();
  std::string key, value;
  for (const std::string& line : list) {
    if (!scalebarSplit(line, key, value)) continue;
    if (version == 3) {
      if (key == "scale choice")
        scalebarInt(value, option);
      else if (key == "font" && !value.empty())
        fontname = value;
      else if (key == "font colour")
        scalebarInt(value, colour);
      continue;
    }
    const bool yes = value == "yes";
    if (key == "scale type") {
      int32_t v = option;
      if (scalebarInt(value, v) && v >= sc_simple && v <= sc_simplest) option = v;
    } else if (key == "font" && !value.empty())
      fontname = value;
    else if (key == "colour")
      scalebarInt(value, colour);
    else if (key == "font size") {
      double v = 0;
      if (scalebarStored(value, v) && v <= 1000) fontsizeMM = v;
    } else if (key == "bold")
      bold = yes;
    else if (key == "italic")
      italic = yes;
    else if (key == "with numeric")
      showNumericScale = yes;
    else if (key == "max")
      scalebarStored(value, max);
    else if (key == "step")
      scalebarStored(value, step);
    else if (key == "justify") {
      const std::string v = scalebarTrim(value);
      if (v == "centre") justify = 6;
      if (v == "right") justify = 2;
    }
  }
}

void TscaleData::saveToList(TStrings& list) const {
  const TscaleData def;
  list.push_back("scale type=" + std::to_string(option));
  if (fontname != def.fontname) list.push_back("font=" + fontname);
  if (colour != 0) list.push_back("colour=" + std::to_string(colour));
  if (osNumbers().DoubleToStrUK(fontsizeMM, 2) != osNumbers().DoubleToStrUK(1.7, 2))
    list.push_back("font size=" + osNumbers().DoubleToStrUK(fontsizeMM, 2));
  if (bold) list.push_back("bold=yes");
  if (italic) list.push_back("italic=yes");
  if (!showNumericScale) list.push_back("with numeric=no");
  list.push_back("max=" + osNumbers().DoubleToStrUK(max, 2));
  list.push_back("step=" + osNumbers().DoubleToStrUK(step, 2));
  if (justify == 2) list.push_back("justify=right");
  if (justify == 6) list.push_back("justify=centre");
}

std::string TscaleBar::metricText(double d) {
  if (d >= 1000 && scalebarWhole(d / 1000)) return scalebarNumber(d / 1000) + "km";
  return scalebarNumber(d) + "m";
}

std::string TscaleBar::feetText(double f) {
  if (f >= 5280 && scalebarWhole(f / 5280)) return scalebarNumber(f / 5280) + " miles";
  return scalebarNumber(f) + "ft";
}

TscaleLayout TscaleBar::layout(double scale, double ppmm, int32_t choice, int32_t maxwidth) const {
  const double mp = scale / (ppmm * 1000);
  return layoutWithin(scale, ppmm, choice, maxwidth >= 1 ? maxwidth * mp : 0);
}

TscaleLayout TscaleBar::layoutWithin(double scale, double ppmm, int32_t choice,
                                     double limit) const {
  TscaleLayout out;
  const bool feet = step > kScaleFeetMark;
  double fs = feet ? (step - kScaleFeetMark) * kScaleFoot : step;
  double fm = feet ? (max - kScaleFeetMark) * kScaleFoot : max;
  const double mp = scale / (ppmm * 1000);
  if (!(fs > 0) || !(fm > 0) || !(mp > 0) || !std::isfinite(fs + fm + mp)) return out;
  const double L = limit > 0 ? limit : 2147483647.0;
  if (!(L > 0) || !std::isfinite(L)) return out;
  while (fs > L && fs > 0) { // at most a few hundred rounds: a power of ten each
    fs /= 10;
    fm /= 10;
  }
  if (feet)
    while (fs / mp / ppmm < 20 && std::isfinite(fs)) {
      fs *= 10;
      fm *= 10;
    }
  if (!(fs > 0) || !std::isfinite(fs)) return out;
  int32_t n = 0;
  if (choice != sc_simplest) {
    const double fm0 = fm;
    fm = scalebarReduce(fm0, fs, L);
    double steps = std::trunc(fm / fs);
    while (steps < 1 && fs > 1) {
      fs /= 10;
      fm = scalebarReduce(fm0, fs, L);
      steps = std::trunc(fm / fs);
    }
    if (steps < 1 || steps > kScaleMaxSteps) return out;
    n = int32_t(steps);
  } else if (fm > L) {
    // One step, grown by whole steps while one more stays below the limit.
    double m = std::max(1.0, std::ceil(L / fs) - 1);
    if (!(m < 1e15)) return out; // a step too small to count within the limit
    for (int32_t i = 0; i < 4 && m > 1 && m * fs >= L; ++i) m -= 1;
    for (int32_t i = 0; i < 4 && (m + 1) * fs < L; ++i) m += 1;
    fm = fs * m;
  }
  const double w = std::nearbyint(fm / mp);
  if (!(w >= 0) || w > 1e7) return out;
  out.drawn = true;
  out.feet = feet;
  out.fs = fs;
  out.fm = fm;
  out.n = n;
  out.width = int32_t(w);
  out.stepText = feet ? feetText(fs / kScaleFoot) : metricText(fs);
  out.totalText = feet ? feetText(fm / kScaleFoot) : metricText(fm);
  return out;
}

TscaleLayout TscaleBar::fitLayout(Tcanvas& cv, double scale, double ppmm, int32_t choice,
                                  double widthmm) {
  if (!(widthmm > 0) || !std::isfinite(widthmm) || !(scale > 0) || !std::isfinite(scale))
    return TscaleLayout{};
  const double u = fontsizeMM;
  cv.Font.Name = fontname;
  cv.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
  cv.Font.Orientation = 0;
  // Text widths in mm, measured at kScaleMeasurePpmm whatever the output's
  // resolution; a label taller than the drawer writes takes no room.
  const int32_t keep = cv.Font.Height;
  const int32_t ref = scalebarPx(u, kScaleMeasurePpmm);
  const bool lettering = scalebarPx(u, ppmm) <= kScaleMaxText && ref <= kScaleMaxText;
  if (lettering) cv.Font.Height = fontman->fontHeight(cv, ref);
  auto textmm = [&](const std::string& s) {
    return lettering ? cv.TextWidth(s) / kScaleMeasurePpmm : 0.0;
  };
  const double zero = textmm("0") / 2;
  const double inset = justify == 0 || justify == 2 ? 0.3 * u : 0;
  const double perMM = scale / 1000; // ground metres a paper millimetre
  double limit = (widthmm - inset) * perMM;
  TscaleLayout lay;
  for (int32_t round = 0; round < 64 && limit > 0; ++round) {
    lay = layoutWithin(scale, ppmm, choice, limit);
    if (!lay.drawn) break;
    const double barmm = lay.fm / perMM;
    const double total = textmm(lay.totalText);
    // The room the bracket and the labels take from the box's left edge.
    double need = 0;
    if (justify == 2)
      need = inset + std::max(barmm + zero, total);
    else if (justify == 6)
      need = barmm + 2 * std::max(zero, total / 2);
    else
      need = inset + barmm + total / 2;
    if (need + kScaleSlackMM <= widthmm) break;
    // One whole step less (or a tenfold shorter step) and measure again.
    limit = lay.fm * (1 - 1e-9);
    lay = TscaleLayout{};
  }
  cv.Font.Height = keep;
  return lay;
}

void TscaleBar::Draw(Tcanvas& cv, double scale, double ppmm, int32_t choice, int32_t x, int32_t y,
                     int32_t maxwidth, double widthmm) {
  drawn = widthmm > 0 ? fitLayout(cv, scale, ppmm, choice, widthmm)
                      : layout(scale, ppmm, choice, maxwidth);
  const TscaleLayout lay = drawn;
  if (!lay.drawn) return;
  const double u = fontsizeMM;
  auto U = [&](double k) { return scalebarPx(k * u, ppmm); };
  const int32_t yb = y + (choice == sc_twinbar ? U(2.4) : U(2.2));
  int32_t h = U(0.7);
  int32_t yl = yb - U(1.2);
  const int32_t c = cv.Pen.Color;
  cv.Font.Name = fontname;
  cv.Font.Color = c;
  cv.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
  cv.Font.Orientation = 0;
  const bool lettering = U(1) <= kScaleMaxText;
  if (lettering) cv.Font.Height = fontman->fontHeight(cv, U(1));
  const int32_t fill = c == 0xFFFFFF ? 0xC0C0C0 : c;
  cv.Pen.Width = bold ? U(0.1) : U(0.05);
  cv.Pen.Style = psSolid;
  const int32_t w = lay.width;
  int32_t x0 = x;
  if (justify == 0)
    x0 = x + U(0.3);
  else if (justify == 2)
    x0 = x + maxwidth - w - U(0.3);
  else if (justify == 6)
    x0 = x + int32_t(std::nearbyint(maxwidth / 2.0 - w / 2.0));
  if (showNumericScale) fontman->TopTextOut(cv, x0, yb + U(0.4), "1:" + scalebarNumber(scale));
  const double stepPx = lay.fs * ppmm * 1000 / scale;
  auto X = [&](double t) { return x0 + int32_t(std::nearbyint(t * stepPx)); };
  const int32_t n = lay.n;
  auto line = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    cv.MoveTo(ax, ay);
    cv.LineTo(bx, by);
  };
  auto box = [&](int32_t l, int32_t t, int32_t r, int32_t b, int32_t colour, bool outline) {
    cv.Brush.Color = colour;
    cv.Brush.Style = bsSolid;
    if (outline) {
      cv.Rectangle(l, t, r, b);
    } else {
      cv.FillRect(TRect{l, t, r, b});
    }
  };
  bool stepLabel = true;
  switch (choice) {
  case sc_simple:
    line(x0, yb, x0 + w, yb);
    for (int32_t k = 0; k <= n; ++k) line(X(k), yb, X(k), yb - h);
    for (int32_t k = 1; k <= 9; ++k) line(X(k / 10.0), yb, X(k / 10.0), yb - (k == 5 ? h : U(0.6)));
    break;
  case sc_wiggle: {
    std::vector<TPoint> pts{{x0, yb - h}, {x0, yb}};
    for (int32_t i = 1; i <= 10; ++i) {
      const int32_t xe = X(i / 10.0);
      const bool bottom = i % 2 == 1;
      pts.push_back({xe, bottom ? yb : yb - h});
      pts.push_back({xe, bottom ? yb - h : yb});
    }
    for (int32_t i = 2; i <= n; ++i) {
      const bool bottom = i % 2 == 0;
      pts.push_back({X(i), bottom ? yb : yb - h});
      pts.push_back({X(i), bottom ? yb - h : yb});
    }
    cv.Polyline(pts.data(), int32_t(pts.size()));
    break;
  }
  case sc_bar:
    cv.Pen.Width = U(0.03);
    box(x0, yb - h, x0 + w, yb, 0xFFFFFF, true);
    for (int32_t i = 0; i < 10; i += 2)
      box(X(i / 10.0), yb - h, X((i + 1) / 10.0), yb, fill, false);
    for (int32_t k = 1; k + 1 <= n; k += 2) box(X(k), yb - h, X(k + 1), yb, fill, false);
    break;
  case sc_twinbar:
    cv.Pen.Width = U(0.03);
    h = U(0.45);
    yl = yb - U(1.4);
    box(x0, yb - h - 1, x0 + w, yb, 0xFFFFFF, true);
    for (int32_t k = 1; k + 1 <= n; k += 2) box(X(k), yb - h - 1, X(k + 1), yb, fill, false);
    box(x0, yb - 2 * h, x0 + w, yb - h, 0xFFFFFF, true);
    for (int32_t i = 1; i < 10 * n; i += 2)
      box(X(i / 10.0), yb - 2 * h, X((i + 1) / 10.0), yb - h, fill, false);
    break;
  default: // sc_simplest
    line(x0, yb - h, x0, yb);
    line(x0, yb, x0 + w, yb);
    line(x0 + w, yb, x0 + w, yb - h);
    stepLabel = false;
    break;
  }
  auto centred = [&](int32_t at, const std::string& s) {
    if (lettering) fontman->BaseTextOut(cv, at - cv.TextWidth(s) / 2, yl, s);
  };
  centred(x0, "0");
  if (stepLabel) centred(X(1), lay.stepText);
  if (justify != 2)
    centred(x0 + w, lay.totalText);
  else if (lettering)
    fontman->BaseTextOut(cv, x0 + w - cv.TextWidth(lay.totalText), yl, lay.totalText);
  cv.Brush.Color = 0xFFFFFF;
  cv.Pen.Width = 1;
}

// ---- north point ----

Tnorthdata::Tnorthdata() {
  clear();
}

Tnorthdata::~Tnorthdata() = default;

void Tnorthdata::clear() {
  ch = 65;
  symbolfont = "Wingdings";
  fontname = osScreen().defFontName().empty() ? osScreen().fontname() : osScreen().defFontName();
  trueNorth = 0;
  showTrueNorth = false;
  northstring = osText().wd("general", "North");
  NESWstring = osText().wd("general", "NESW");
  fbm.reset();
  meta.clear();
}

void Tnorthdata::assign(const Tnorthdata& s) {
  option = s.option;
  colour = s.colour;
  ch = s.ch;
  symbolfont = s.symbolfont;
  fontname = s.fontname;
  trueNorth = s.trueNorth;
  showTrueNorth = s.showTrueNorth;
  northstring = s.northstring;
  NESWstring = s.NESWstring;
  bold = s.bold;
  italic = s.italic;
  fbm = s.fbm ? std::make_unique<TdibSection>(*s.fbm) : nullptr;
  meta = s.meta;
}

void Tnorthdata::loadImage(const std::string& name) {
  fbm.reset();
  meta.clear();
  filename = name;
  if (name.empty() || !osFiles().FileExists(name)) return;
  // Only a regular file is read: a device or pipe of a picture's name is not.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return;
  const int32_t t = osFileTypes().getFileType(name);
  if (t == file_emf) {
    std::ifstream in(name, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    if (size <= 0 || size > kNorthMaxMetafile) return;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return;
    TemfHeader header;
    if (!readEmfHeader(bytes.data(), bytes.size(), header)) return;
    meta = std::move(bytes);
    option = n_emf;
    return;
  }
  if (t != file_bmp && t != file_tiff && t != file_jpeg) return;
  auto bm = std::make_unique<TdibSection>();
  TimageReadOptions opts;
  opts.force24 = true;
  if (!readImage(name, *bm, &opts) || !bm->ok() || bm->bitCount() != 24) return;
  fbm = std::move(bm);
  option = n_bmp;
}

void Tnorthdata::loadFromList(const TStrings& list) {
  clear();
  if (list.empty()) return;
  std::string key, value;
  for (const std::string& line : list) {
    if (!scalebarSplit(line, key, value)) continue;
    const bool yes = value == "yes";
    if (version == 3) {
      if (key == "north choice")
        scalebarInt(value, option);
      else if (key == "font" && fontman->installed(value))
        fontname = value;
      else if (key == "bold")
        bold = yes;
      else if (key == "italic")
        italic = yes;
      continue;
    }
    if (key == "north type")
      scalebarInt(value, option);
    else if (key == "font") {
      if (fontman->installed(value)) fontname = value;
    } else if (key == "symbol font")
      symbolfont = value;
    else if (key == "symbol") {
      int32_t v = 0;
      if (scalebarInt(value, v) && v > 0 && v < 65536) ch = v;
    } else if (key == "filename")
      loadImage(value);
    else if (key == "bold")
      bold = yes;
    else if (key == "italic")
      italic = yes;
    else if (key == "colour")
      scalebarInt(value, colour);
    else if (key == "true north") {
      double v = 0;
      if (scalebarDouble(value, v)) trueNorth = v;
    } else if (key == "show true north")
      showTrueNorth = yes;
  }
}

void Tnorthdata::saveToList(TStrings& list) const {
  const Tnorthdata def;
  list.push_back("north type=" + std::to_string(option));
  if (fontname != def.fontname) list.push_back("font=" + fontname);
  if (option == n_font) {
    if (symbolfont != "Wingdings") list.push_back("symbol font=" + symbolfont);
    if (ch != 65) list.push_back("symbol=" + std::to_string(ch));
  }
  if ((option == n_bmp || option == n_emf) && !filename.empty())
    list.push_back("filename=" + filename);
  if (bold) list.push_back("bold=yes");
  if (italic) list.push_back("italic=yes");
  if (colour != 0) list.push_back("colour=" + std::to_string(colour));
  if (trueNorth != 0) {
    list.push_back("true north=" + osNumbers().DoubleToStrUK(trueNorth, 2));
    if (showTrueNorth) list.push_back("show true north=yes");
  }
}

void Tnorth::Draw(Tcanvas& cv, int32_t choice, const TRect& box, double outPpmm) {
  ppmm = outPpmm;
  cv.Font.Color = colour;
  cv.Pen.Color = colour;
  cv.Brush.Color = colour;
  cv.Font.Style = 0;
  cv.Font.Orientation = 0;
  if (box.right <= box.left || box.bottom <= box.top) return;
  // Designs larger than this are not drawn (their letters would be glyphs
  // of thousands of pixels).
  if (std::min(box.right - box.left, box.bottom - box.top) > 10000) return;
  if (choice >= n_arrow0 && choice <= n_arrow4) {
    drawArrow(cv, choice, box);
  } else if (choice >= n_rose0 && choice <= n_rose7) {
    drawRose(cv, choice, box);
  } else if (choice == n_font) {
    drawSymbol(cv, box);
  } else if (choice == n_bmp || choice == n_emf) {
    drawPicture(cv, box);
  } else if (choice >= n_old0 && choice <= n_old3) {
    drawOld(cv, choice, box);
  }
  // Type 13 and unknown types draw nothing.
}

void Tnorth::drawArrow(Tcanvas& cv, int32_t choice, const TRect& box0) {
  const int32_t s0 = std::min(box0.right - box0.left, box0.bottom - box0.top);
  TRect box = box0;
  if (choice <= n_arrow3) {
    const int32_t e = s0 / 8;
    box = TRect{box0.left + e, box0.top + e, box0.right - e, box0.bottom - e};
  }
  const int32_t s = std::min(box.right - box.left, box.bottom - box.top);
  if (s <= 0) return;
  const int32_t xc = (box.left + box.right) / 2;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = colour;
  auto polygon = [&](const std::vector<std::pair<double, double>>& grid, int32_t left, int32_t top,
                     double size) {
    std::vector<TPoint> pts;
    for (auto [gx, gy] : grid)
      pts.push_back(TPoint{left + int32_t(std::nearbyint(gx * size / 1000)),
                           top + int32_t(std::nearbyint(gy * size / 1000))});
    cv.Pen.Style = psClear;
    cv.Polygon(pts.data(), int32_t(pts.size()));
    cv.Pen.Style = psSolid;
  };
  static const std::vector<std::pair<double, double>> kArrow = {
      {500, 100}, {600, 300}, {520, 235}, {520, 900}, {480, 900}, {480, 235}, {400, 300}};
  if (choice == n_arrow4) {
    cv.Font.Name = fontname;
    cv.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
    cv.Font.Height = -int32_t(std::nearbyint(0.7 * s));
    const std::string n = NESWstring.substr(0, 1);
    fontman->TopTextOut(cv, xc - cv.TextWidth(n) / 2, box.top + int32_t(std::nearbyint(0.15 * s)),
                        n);
    const int32_t l = xc - s / 2, t = (box.top + box.bottom) / 2 - s / 2;
    polygon(kArrow, l, t, s);
    return;
  }
  // Vector arrows in place of the symbol-font characters: a head and stem of
  // the character's height, above the label.
  static const double kFactor[4] = {1.0, 0.8, 0.8, 1.0};
  const int32_t c = int32_t(std::nearbyint(0.6 * s));
  const double ah = c * kFactor[choice];
  const int32_t top = box.top - int32_t(std::nearbyint(s / 12.0)) + int32_t(0.1 * c);
  static const std::vector<std::pair<double, double>> kHeads[4] = {
      {{500, 0}, {800, 450}, {560, 380}, {560, 1000}, {440, 1000}, {440, 380}, {200, 450}},
      {{500, 0}, {750, 1000}, {500, 800}, {250, 1000}},
      {{500, 0}, {700, 1000}, {500, 1000}},
      {{500, 0}, {650, 350}, {550, 300}, {550, 1000}, {450, 1000}, {450, 300}, {350, 350}}};
  polygon(kHeads[choice], xc - int32_t(ah / 2), top, ah);
  if (choice == 2) {
    // the dark half beside the light one
    cv.Brush.Color = osBlend().FadeColour(colour, 0xFFFFFF, 60);
    polygon({{500, 0}, {500, 1000}, {300, 1000}}, xc - int32_t(ah / 2), top, ah);
    cv.Brush.Color = colour;
  }
  cv.Font.Name = fontname;
  cv.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
  int32_t hgt = std::max(1, s - c);
  cv.Font.Height = -hgt;
  int32_t w = cv.TextWidth(northstring);
  if (w > int32_t(std::nearbyint(0.9 * s)) && w > 0) {
    hgt = std::max(1, int32_t(std::nearbyint(0.9 * s / w * s * 0.4)));
    cv.Font.Height = -hgt;
    w = cv.TextWidth(northstring);
  }
  fontman->TopTextOut(cv, xc - w / 2, box.top + c, northstring);
}

void Tnorth::drawRose(Tcanvas& cv, int32_t choice, const TRect& box) {
  const int32_t h = std::min(box.right - box.left, box.bottom - box.top);
  const int32_t xc = (box.left + box.right) / 2, yc = (box.top + box.bottom) / 2;
  colour1 = osBlend().FadeColour(colour, 0xFFFFFF, 45);
  colour2 = osBlend().FadeColour(colour, 0xFFFFFF, 70);
  int32_t r = int32_t(std::nearbyint((h / 2) * 0.8));
  int32_t b = int32_t(std::nearbyint(0.35 * r));
  const bool turned = trueNorth != 0 && showTrueNorth;
  const double turn = turned ? trueNorth : 0;
  constexpr double kRad = 3.14159265358979323846 / 180;
  auto dir = [&](double deg, double len) {
    return TPoint{xc + int32_t(std::nearbyint(std::sin(deg * kRad) * len)),
                  yc + int32_t(std::nearbyint(std::cos(deg * kRad) * len))};
  };
  auto wpen = [&](double p) { return std::max(1, int32_t(std::nearbyint(p * h / 100))); };
  auto family = [&](double a0, double tip, double q, double d, int32_t fillc, bool shortOdd) {
    a0 -= turn;
    const int count = d == 45 ? 4 : 8;
    const double spacing = d == 45 ? 90 : 45;
    for (int pass = 0; pass < 2; ++pass) {
      const double side = pass == 0 ? d : -d;
      cv.Brush.Color = pass == 0 ? osBlend().FadeColour(fillc, 0xFFFFFF, 60) : fillc;
      cv.Brush.Style = bsSolid;
      for (int k = 0; k < count; ++k) {
        const double a = a0 + spacing * k;
        const double t = shortOdd && k % 2 == 1 ? 0.8 * tip : tip;
        const TPoint pts[3] = {TPoint{xc, yc}, dir(a, t), dir(a + side, q)};
        cv.Polygon(pts, 3);
      }
    }
  };
  if (turned) {
    cv.Pen.Width = wpen(0.8);
    cv.Pen.Color = osBlend().FadeColour(colour, 0xFFFFFF, 20);
    const int32_t y2 = yc - int32_t(std::nearbyint(1.35 * r)), k = r / 12;
    cv.MoveTo(xc, yc);
    cv.LineTo(xc, y2);
    cv.MoveTo(xc - k, y2 + k);
    cv.LineTo(xc, y2);
    cv.LineTo(xc + k, y2 + k);
    cv.Font.Name = fontname;
    cv.Font.Color = colour;
    cv.Font.Height = fontman->fontHeight(cv, std::max(1.0, 0.025 * h));
    const std::string g = osText().wd("navigate", "GRID NORTH");
    fontman->BaseTextOut(cv, xc - cv.TextWidth(g) / 2, y2 - k / 4, g);
  }
  cv.Brush.Color = 0xFFFFFF;
  cv.Pen.Width = wpen(0.2);
  if (choice <= 10) {
    cv.Pen.Color = colour1;
    family(22.5, r, b, 22.5, colour1, false);
  }
  if (choice == 6 || choice == 8 || choice == 10) {
    cv.Pen.Color = colour2;
    const double t = std::nearbyint(0.9 * r), q = std::nearbyint(0.4 * r);
    family(11.25, t, q, 11.25, colour2, false);
    family(-11.25, t, q, 11.25, colour2, false);
  }
  if (choice == 7 || choice == 8) b = r / 2;
  cv.Pen.Color = colour;
  if (choice == 9 || choice == 10) {
    cv.Brush.Color = 0xFFFFFF;
    cv.Ellipse(xc - r / 2, yc - r / 2, xc + r / 2, yc + r / 2);
  }
  if (choice <= 10)
    family(0, r, b, 22.5, colour, true);
  else
    family(0, r, b, 45, colour, false);
  r = int32_t(std::nearbyint(1.05 * r));
  cv.Font.Name = fontname;
  cv.Font.Color = colour;
  cv.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
  cv.Font.Height = fontman->fontHeight(cv, std::max(1.0, 0.075 * h));
  std::string nesw = NESWstring;
  while (nesw.size() < 4) nesw += ' ';
  const double d = 1.08 * r, t = turn * kRad;
  const double at[4][2] = {{d * std::sin(t), -d * std::cos(t)},
                           {d * std::cos(t), d * std::sin(t)},
                           {-d * std::sin(t), d * std::cos(t)},
                           {-d * std::cos(t), -d * std::sin(t)}};
  const int32_t height = cv.Font.Height;
  for (int i = 0; i < 4; ++i) {
    std::string s(1, nesw[size_t(i)]);
    cv.Font.Height = height;
    if (turned && s == "N") {
      s = osText().wd("navigate", "TRUE NORTH");
      cv.Font.Height = int32_t(std::nearbyint(height * 0.6));
    }
    if (s == " ") continue;
    const int32_t x = xc + int32_t(std::nearbyint(at[i][0])),
                  y = yc + int32_t(std::nearbyint(at[i][1]));
    cv.Font.Orientation = turned ? -int32_t(std::nearbyint(turn * 10)) : 0;
    const int32_t w = cv.TextWidth(s);
    if (cv.Font.Orientation == 0) {
      fontman->VCentredText(cv, x - w / 2, y, s);
    } else {
      const double th = std::fabs(double(cv.Font.Height)) / 2;
      // the text's centre on its point, turned with the rose
      const double ox = -w / 2.0 * std::cos(t) + th * std::sin(t);
      const double oy = -w / 2.0 * std::sin(t) - th * std::cos(t);
      cv.TextOut(x + int32_t(ox), y + int32_t(oy), s);
    }
  }
  cv.Font.Orientation = 0;
  cv.Brush.Color = 0xFFFFFF;
  cv.Pen.Width = 1;
}

void Tnorth::drawSymbol(Tcanvas& cv, const TRect& box) {
  cv.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
  const int32_t d = (box.bottom - box.top) / 10;
  const TRect in{box.left + d, box.top + d, box.right - d, box.bottom - d};
  std::string text, face = symbolfont;
  const char32_t c = ch > 0 && ch < 0x10000 ? char32_t(ch) : U'A';
  TsymbolMark mark;
  if (!fontman->installed(symbolfont) && symbolMark(symbolfont, char16_t(c), mark)) {
    // A symbol font the desktop lacks: the symbol of the same meaning.
    text = mark.text;
    face = mark.face;
  } else {
    appendUtf8(text, c);
    if (!fontman->installed(symbolfont)) face = fontname;
  }
  fontman->drawCharInBox(cv, text, face, in);
  cv.Font.Style = 0;
}

void Tnorth::drawPicture(Tcanvas& cv, const TRect& box) {
  const double bw = box.right - box.left, bh = box.bottom - box.top;
  if (fbm && fbm->ok()) {
    const double k = std::min(bw / fbm->width(), bh / fbm->height());
    const int32_t w = int32_t(fbm->width() * k), h = int32_t(fbm->height() * k);
    const int32_t l = box.left + int32_t((bw - w) / 2), t = box.top + int32_t((bh - h) / 2);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const TColorRef px = fbm->pixel(std::min(fbm->width() - 1, int32_t(x / k)),
                                        std::min(fbm->height() - 1, int32_t(y / k)));
        if ((px & 0xFFFFFF) != 0xFFFFFF) cv.SetPixel(l + x, t + y, TColor(px));
      }
    return;
  }
  TemfHeader header;
  if (!meta.empty() && readEmfHeader(meta.data(), meta.size(), header)) {
    // The frame's aspect, centred at the largest size that fits; nothing
    // under the picture is painted over.
    double fw = double(header.frame.right) - header.frame.left + 1;
    double fh = double(header.frame.bottom) - header.frame.top + 1;
    if (!(fw > 1 && fh > 1)) {
      fw = double(header.bounds.right) - header.bounds.left + 1;
      fh = double(header.bounds.bottom) - header.bounds.top + 1;
    }
    if (fw > 0 && fh > 0) {
      const double k = std::min(bw / fw, bh / fh);
      const int32_t w = int32_t(std::nearbyint(fw * k)), h = int32_t(std::nearbyint(fh * k));
      const int32_t l = box.left + int32_t((bw - w) / 2), t = box.top + int32_t((bh - h) / 2);
      if (w > 0 && h > 0) playEnhMetaFile(cv, meta.data(), meta.size(), TRect{l, t, l + w, t + h});
    }
    return;
  }
  cv.Pen.Color = 0xC0C0C0;
  cv.Brush.Color = 0xFFFFFF;
  cv.Brush.Style = bsSolid;
  cv.Rectangle(box);
  cv.Pen.Color = 0;
}

// The older designs, in black whatever the record's colour.
void Tnorth::drawOld(Tcanvas& cv, int32_t choice, const TRect& box) {
  const int32_t s = std::min(box.right - box.left, box.bottom - box.top);
  const int32_t xc = (box.left + box.right) / 2, yc = (box.top + box.bottom) / 2;
  const int32_t R = s / 2;
  if (R <= 0) return;
  auto at = [&](double dx, double dy) {
    return TPoint{xc + int32_t(std::nearbyint(dx)), yc + int32_t(std::nearbyint(dy))};
  };
  auto fill = [&](std::initializer_list<TPoint> pts, int32_t colour) {
    cv.Brush.Color = colour;
    cv.Polygon(pts.begin(), int32_t(pts.size()));
  };
  auto circle = [&](double radius) {
    const int32_t r = int32_t(std::nearbyint(radius));
    cv.Brush.Color = 0xFFFFFF;
    cv.Ellipse(xc - r, yc - r, xc + r, yc + r);
  };
  auto line = [&](TPoint a, TPoint b) {
    cv.MoveTo(a.x, a.y);
    cv.LineTo(b.x, b.y);
  };
  cv.Pen.Color = 0;
  cv.Pen.Style = psSolid;
  cv.Pen.Width = 1;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = 0xFFFFFF;
  cv.Font.Color = 0;
  cv.Font.Name = fontname;
  cv.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
  cv.Handle()->SetBkMode(TRANSPARENT);
  auto northText = [&]() {
    cv.Font.Height = fontman->fontHeight(cv, std::max(1.0, 0.4 * R));
    fontman->TopTextOut(cv, xc - cv.TextWidth(northstring) / 2, yc + R / 8, northstring);
  };
  switch (choice) {
  case n_old0:
    circle(R);
    fill({at(-R, 0), at(-2, -R), at(R - 4, 0)}, 0);
    northText();
    break;
  case n_old0 + 1:
    fill({at(-R / 2.0, -R / 4.0), at(0, -R), at(R / 2.0, -R / 4.0), at(0, -R / 2.0)}, 0);
    line(at(0, R), at(0, -R));
    northText();
    break;
  case n_old0 + 2: {
    circle(R);
    constexpr double kRad = 3.14159265358979323846 / 180;
    for (int32_t i = 0; i < 36; ++i) {
      const double a = i * 10 * kRad, outer = i % 3 == 0 ? R : 0.85 * R;
      line(at(std::sin(a) * outer, std::cos(a) * outer),
           at(std::sin(a) * 0.7 * R, std::cos(a) * 0.7 * R));
    }
    circle(0.7 * R);
    line(at(0, -R), at(0, R));
    line(at(-R, 0), at(R, 0));
    fill({at(-0.2 * R, -0.3 * R), at(0, -0.7 * R), at(0.2 * R, -0.3 * R)}, 0);
    break;
  }
  case n_old3: {
    // Half-points of the star, each turned by 90 degrees about the centre:
    // white on one side of each point, grey on the other.
    for (const double side : {-0.15, 0.15}) {
      const int32_t colour = side < 0 ? 0xFFFFFF : 0x808080;
      double px = 0, py = -0.6 * R, qx = side * R, qy = -0.15 * R;
      for (int32_t k = 0; k < 4; ++k) {
        fill({at(0, 0), at(px, py), at(qx, qy)}, colour);
        px = std::exchange(py, px);
        px = -px;
        qx = std::exchange(qy, qx);
        qx = -qx;
      }
    }
    std::string nesw = NESWstring;
    while (nesw.size() < 4) nesw += ' ';
    cv.Font.SetSize(std::max(1, int32_t(std::nearbyint(R / 6.0))));
    Tdc* dc = cv.Handle();
    auto text = [&](uint32_t align, TPoint p, char c) {
      dc->SetTextAlign(align);
      cv.Brush.Style = bsClear;
      cv.TextOut(p.x, p.y, std::string(1, c));
    };
    text(TA_CENTER | TA_BOTTOM, at(-0.02 * R, -0.6 * R), nesw[0]);
    text(TA_CENTER | TA_TOP, at(-0.02 * R, 0.62 * R), nesw[2]);
    text(TA_LEFT | TA_TOP, at(0.63 * R, -R / 12.0), nesw[1]);
    text(TA_RIGHT | TA_TOP, at(-0.65 * R, -R / 12.0), nesw[3]);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    cv.Brush.Style = bsSolid;
    break;
  }
  default:
    break;
  }
  cv.Brush.Color = 0xFFFFFF;
}

} // namespace korvane
