// Point-symbol sets: symbolsIniPath, construction, loadSymbols (settings file and custom
// symbols), add, getSymbolFromIndex, getSymbol, getSymbolNames and
// DrawSymbol with its element drawing.
#include "styles/r_microSymbols.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "drawing/r_DataSymbols.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "graphics/r_trans.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_emf.h"
#include "styles/r_styleCodes.h"

namespace korvane {

namespace {

// Element kinds (object-type codes of the drawing model).
constexpr int32_t el_symbol = 1, el_line = 2, el_polygon = 6, el_text = 20, el_circle = 24,
                  el_rectangle = 25, el_ellipse = 27, el_bitmap = 70, el_metafile = 71;
constexpr int32_t highlightColour = 0x00DCFF;
constexpr int32_t placeholderColour = 0xDCDCDC;

// Nearest integer, an exact half to the even neighbour.
// Values beyond 2^30 pixels are held there, so sums of a few of them stay in
// range.
int32_t rnd(double v) {
  constexpr double limit = double(1 << 30);
  const double r = std::nearbyint(v);
  if (!(r > -limit)) return -(1 << 30);
  if (!(r < limit)) return 1 << 30;
  return int32_t(r);
}

// A decimal number with '.' as separator, whatever the locale; 0 when the
// text is not one (leading and trailing blanks allowed).
double numberOf(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return 0;
  return v;
}

// The next field of `s` up to ',', blanks trimmed and double quotes that
// enclose it removed; `s` keeps the rest.
std::string nextField(std::string& s) {
  std::string field;
  bool quoted = false;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted) break;
    field += c;
  }
  s.erase(0, i < s.size() ? i + 1 : s.size());
  const size_t a = field.find_first_not_of(" \t\r\n");
  const size_t b = field.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : field.substr(a, b - a + 1);
}

// The point list of an "xy" text: pairs "x y" separated by ','. A point
// equal to the previous one is not repeated.
void readPoints(const std::string& text, Txyvalues& xy) {
  std::string rest = text;
  while (!rest.empty()) {
    const std::string field = nextField(rest);
    const size_t blank = field.find(' ');
    const double x = numberOf(std::string_view(field).substr(0, blank));
    const double y =
        blank == std::string::npos ? 0 : numberOf(std::string_view(field).substr(blank + 1));
    if (!xy.empty() && xy.back().x == x && xy.back().y == y) continue;
    xy.push_back({x, y});
  }
}

std::string iniString(const TZQini& ini, const std::string& section, const std::string& key,
                      const std::string& def) {
  return ini.readString(section, key, def);
}

double iniNumber(const TZQini& ini, const std::string& section, const std::string& key,
                 double def) {
  const std::string missing = "\x01";
  const std::string v = ini.readString(section, key, missing);
  return v == missing ? def : numberOf(v);
}

// A whole number of the settings text (leading blanks allowed); 0 when the
// value is not one or does not fit 32 bits, `def` when the key is missing.
int32_t iniInteger(const TZQini& ini, const std::string& section, const std::string& key,
                   int32_t def) {
  const std::string missing = "\x01";
  const std::string v = ini.readString(section, key, missing);
  if (v == missing) return def;
  std::string_view t(v);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
    t.remove_suffix(1);
  int32_t n = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() ? n : 0;
}

// A rectangle of 64-bit corners held to the 32-bit pixel range.
TRect clampedRect(int64_t l, int64_t t, int64_t r, int64_t b) {
  auto c = [](int64_t v) {
    return int32_t(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30));
  };
  return {c(l), c(t), c(r), c(b)};
}

TRect unionOf(const TRect& a, const TRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and loading.

std::string symbolsIniPath() {
  return osExists() ? osFiles().resourcedir + symbolsIniName : std::string();
}

TmicroSymbols::TmicroSymbols(const std::string& inifile) {
  if (!inifile.empty() && std::filesystem::exists(inifile)) {
    TZQini ini(inifile, true);
    loadSymbols(ini);
  }
  trans = std::make_unique<Ttrans>();
  maxScaling = 1.0;
}

TmicroSymbols::~TmicroSymbols() = default;

void TmicroSymbols::loadSymbols(const TZQini& ini) {
  symbols.clear();
  symbols.reserve(ini.sections().size());
  for (const TiniSection& sec : ini.sections()) {
    const std::string& s = sec.name;
    auto sym = std::make_unique<TsymbolElements>();
    sym->name = s;
    sym->code = iniInteger(ini, s, "code", 0);
    // A count beyond what a symbol can sensibly hold is read as no elements.
    const int32_t n = iniInteger(ini, s, "count", 0);
    const int32_t count = (n > 0 && n <= 10000) ? n : 0;
    for (int32_t i = 0; i < count; ++i) {
      TelementRec& e = *sym->getitem(sym->add());
      const std::string k = "element." + std::to_string(i) + ".";
      const std::string type = iniString(ini, s, k + "type", "line");
      e.obType = type == "circle"    ? el_circle
                 : type == "text"    ? el_text
                 : type == "polygon" ? el_polygon
                                     : el_line;
      if (e.obType == el_line || e.obType == el_polygon) {
        e.xy.clear();
        readPoints(iniString(ini, s, k + "xy", ""), e.xy);
        if (e.obType == el_polygon)
          e.transparent = iniString(ini, s, k + "transparent", "no") == "yes";
        if (s == "empty square" || s == "empty triangle")
          e.linewidth = 17;
        else if (s == "empty star")
          e.linewidth = 15;
      } else if (e.obType == el_text) {
        e.textstr = iniString(ini, s, k + "text", "A");
        e.fontname = iniString(ini, s, k + "font", "Arial");
        e.linewidth = iniNumber(ini, s, k + "font height", 190);
        e.cx = iniNumber(ini, s, k + "cx", 0);
        e.cy = iniNumber(ini, s, k + "cy", 0);
        e.bold = iniString(ini, s, k + "bold", "no") == "yes";
        e.italic = iniString(ini, s, k + "italic", "no") == "yes";
      } else {
        e.radius = iniNumber(ini, s, k + "radius", 95);
        e.transparent = iniString(ini, s, k + "transparent", "no") == "yes";
        if (s == "empty circle") e.linewidth = e.radius / 5;
      }
    }
    symbols.push_back(std::move(sym));
  }
}

void TmicroSymbols::loadSymbols(TcustomSymbols& customsymbols) {
  symbols.clear();
  for (const auto& line : customsymbols.list) {
    auto sym = std::make_unique<TsymbolElements>();
    sym->setdef(line.text);
    symbols.push_back(std::move(sym));
  }
}

int32_t TmicroSymbols::add() {
  symbols.push_back(std::make_unique<TsymbolElements>());
  return int32_t(symbols.size()) - 1;
}

TsymbolElements* TmicroSymbols::getSymbolFromIndex(int32_t index) const {
  if (index < 0 || index >= getcount()) return nullptr;
  return symbols[size_t(index)].get();
}

TsymbolElements* TmicroSymbols::getSymbol(int32_t code) const {
  if (code > 999999) {
    if (StyleSetSymbols)
      if (TsymbolElements* s = StyleSetSymbols->find(code)) return s;
    return getCustomSymbols().find(code);
  }
  for (const auto& s : symbols)
    if (s->code == code) return s.get();
  return nullptr;
}

void TmicroSymbols::getSymbolNames(TidStrings& lines) {
  getSymbolNames(lines, true, false);
}

void TmicroSymbols::getSymbolNames(TidStrings& lines, bool withfont, bool withcustom) {
  lines.clear();
  log("getsymbolnames a");
  for (const auto& s : symbols) {
    if (s->code == symb_custom) continue;
    if ((s->code == symb_font || s->code == symb_none) && !withfont) continue;
    const std::string name = osExists() ? osText().wd("symbols", s->name) : s->name;
    lines.push_back({name, s->code});
  }
  log("getsymbolnames b");
  if (withcustom) {
    log(StyleSetSymbols ? "yes" : "no");
    log("getsymbolnames c1");
    if (StyleSetSymbols) {
      for (int32_t i = 0; i < StyleSetSymbols->getcount(); ++i) {
        const TsymbolElements* c = StyleSetSymbols->getItem(i);
        if (!c) break;
        lines.push_back({c->name, c->code});
      }
    }
  }
  log("getsymbolnames d");
}

// ---------------------------------------------------------------------------
// Drawing.

// The state of one DrawSymbol call, kept for the whole symbol.
struct TmicroSymbols::Tdraw {
  double f = 1;             // pixels per symbol unit
  int32_t X0 = 0, Y0 = 0;   // insertion offset, pixels
  int32_t defaultWidth = 1; // the call's line width, pixels
  int32_t colour = -1;      // the call's line colour
  int32_t fillcolour = -1;  // the call's fill colour
  int32_t P = 0, B = 0;     // pen and brush colour of the current element
  int32_t selected = -1;    // index of the selected element; -1 none
  int32_t x = 0, y = 0;     // the symbol point on the canvas
  TRect box;                // the box covered so far
  bool haveBox = false;

  // Line width in pixels of a size in symbol units.
  int32_t lw(double w) const {
    if (w == 0) return defaultWidth;
    const int32_t v = rnd(f * w);
    return v == 0 ? 1 : v;
  }
  TPoint map(double x, double y) const { return {rnd(X0 + f * x), rnd(Y0 - f * y)}; }
  void cover(const TRect& r) {
    box = haveBox ? unionOf(box, r) : r;
    haveBox = true;
  }
};

void TmicroSymbols::DrawSymbol(Tcanvas& canvas, int32_t x, int32_t y, int32_t height,
                               int32_t linePx, int32_t colour, int32_t fillcolour, double rotation,
                               TsymbolElements* symbol) {
  const double a = rotation * 0.017453292519943295;
  DrawSymbol(canvas, x, y, height, linePx, colour, fillcolour, std::sin(a), std::cos(a), symbol);
}

void TmicroSymbols::DrawSymbol(Tcanvas& canvas, int32_t x, int32_t y, int32_t height,
                               int32_t linePx, int32_t colour, int32_t fillcolour, double sine,
                               double cosine, TsymbolElements* symbol) {
  if (overrideColours) colour = fillcolour = forcedColour;
  Tdraw st;
  st.x = x;
  st.y = y;
  if (linePx == 0) linePx = 1;
  if (maxheight > 0 && maxheight < height) {
    maxScaling = double(maxheight) / height;
    height = maxheight;
  } else {
    maxScaling = 1.0;
  }
  st.f = height / 200.0;
  st.colour = colour;
  st.fillcolour = fillcolour;
  if (colour >= 0) canvas.Pen.Color = colour;
  if (fillcolour >= 0) canvas.Brush.Color = fillcolour;
  canvas.Pen.Width = std::max(1, linePx);
  st.defaultWidth = canvas.Pen.Width;

  if (!symbol) {
    canvas.Brush.Color = placeholderColour;
    canvas.Brush.Style = bsSolid;
    canvas.Pen.Style = psClear;
    canvas.Ellipse(x - 6, y - 6, x + 6, y + 6);
    lastSymbolBox = {x - 6, y - 6, x + 6, y + 6};
    canvas.Pen.Style = psSolid;
    return;
  }

  trans->move(&canvas, x, y, sine, cosine);
  st.X0 = rnd(height * double(insertionx) / 200);
  st.Y0 = rnd(height * double(insertiony) / 200);
  drawingChain.push_back(symbol);
  struct Tpop {
    std::vector<const TsymbolElements*>& chain;
    ~Tpop() { chain.pop_back(); }
  } pop{drawingChain};
  for (int32_t n = 0; n < symbol->getcount(); ++n) drawElement(canvas, st, n, *symbol->getitem(n));
  TRect box = st.box;
  if (sine != 0) {
    // The corners turn about the symbol point as the world transform turns
    // the drawing: x' = x cos - y sin, y' = x sin + y cos.
    const double cs[4][2] = {{double(box.left), double(box.top)},
                             {double(box.right), double(box.top)},
                             {double(box.left), double(box.bottom)},
                             {double(box.right), double(box.bottom)}};
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const auto& c : cs) {
      const int32_t px = rnd(c[0] * cosine - c[1] * sine);
      const int32_t py = rnd(c[0] * sine + c[1] * cosine);
      r = {std::min(r.left, px), std::min(r.top, py), std::max(r.right, px),
           std::max(r.bottom, py)};
    }
    box = r;
  }
  lastSymbolBox = {box.left + x, box.top + y, box.right + x, box.bottom + y};
  if (colour == -2 && st.selected >= 0) {
    TelementRec& e = *symbol->getitem(st.selected);
    const bool kept = e.transparent;
    e.transparent = true;
    drawElement(canvas, st, st.selected, e);
    e.transparent = kept;
    lastSymbolBox = {box.left + x, box.top + y, box.right + x, box.bottom + y};
  }
  trans->clear();
}

// The missing-symbol dot at a picture element's centre, for a payload over
// the limits; on the hit bitmap in the element's own colour.
void TmicroSymbols::missingDot(Tcanvas& canvas, Tdraw& st, const TelementRec& e) {
  const TPoint c = st.map(e.cx, e.cy);
  const TRect r =
      clampedRect(int64_t(c.x) - 6, int64_t(c.y) - 6, int64_t(c.x) + 6, int64_t(c.y) + 6);
  canvas.Brush.Color = st.colour == -2 ? st.P : placeholderColour;
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Style = psClear;
  canvas.Ellipse(r.left, r.top, r.right, r.bottom);
  canvas.Pen.Style = psSolid;
  st.cover(r);
}

// A picture's box filled in the element's index, on the hit bitmap.
void TmicroSymbols::hitBox(Tcanvas& canvas, Tdraw& st, const TRect& r) {
  canvas.Brush.Color = st.P;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(r);
}

void TmicroSymbols::drawElement(Tcanvas& canvas, Tdraw& st, int32_t n, TelementRec& e) {
  if (showselection) {
    e.anchorx = -100;
    e.anchory = -100;
  }
  const bool sel = e.selected;
  if (sel) st.selected = n;
  const bool hilite = sel && showselection;

  // Colours.
  if (st.colour == -2) {
    st.P = st.B = n;
  } else {
    st.P = (st.colour >= 0 && (e.colour < 0 || overrideColours)) ? st.colour
           : e.colour >= 0                                       ? e.colour
                                                                 : 0;
    st.B = (st.fillcolour >= 0 && (e.fillColour < 0 || overrideColours)) ? st.fillcolour
           : e.fillColour >= 0                                           ? e.fillColour
                                                                         : 0;
  }
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = st.P;
  canvas.Brush.Color = st.B;

  // The outline and fill rules of shapes.
  auto outlineAndFill = [&](bool isLine) {
    canvas.Pen.Color = st.P;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = fixedwidth > 0 ? st.lw(fixedwidth) : st.lw(e.linewidth);
    if (fixedwidth == 0 && e.linewidth == 0 && !e.transparent && !isLine)
      canvas.Pen.Style = psClear;
    if (e.transparent) {
      canvas.Brush.Style = bsClear;
    } else {
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = st.B;
    }
  };
  auto restoreStyles = [&] {
    canvas.Brush.Style = bsSolid;
    canvas.Pen.Style = psSolid;
  };

  switch (e.obType) {
  case el_circle:
  case el_ellipse:
  case el_rectangle: {
    TRect r;
    if (e.obType == el_rectangle) {
      if (e.xy.size() < 2) break;
      const TPoint a = st.map(e.xy[0].x, e.xy[0].y), b = st.map(e.xy[1].x, e.xy[1].y);
      r = {a.x, a.y, b.x, b.y};
    } else {
      const TPoint c = st.map(e.cx, e.cy);
      const int32_t hw = e.obType == el_circle ? rnd(st.f * e.radius) : rnd(st.f * e.width / 2);
      const int32_t hh = e.obType == el_circle ? hw : rnd(st.f * e.height / 2);
      r = clampedRect(int64_t(c.x) - hw, int64_t(c.y) - hh, int64_t(c.x) + hw, int64_t(c.y) + hh);
    }
    if (hilite) {
      canvas.Pen.Width = st.lw(e.linewidth) + 4;
      canvas.Pen.Color = highlightColour;
      canvas.Brush.Style = bsClear;
      if (e.obType == el_rectangle)
        canvas.Rectangle(r);
      else
        canvas.Ellipse(r);
      canvas.Pen.Color = st.P;
      if (e.transparent) {
        e.anchorx = r.left - 8;
        e.anchory = (e.obType == el_rectangle ? r.bottom : r.bottom) + 8;
      }
    }
    outlineAndFill(false);
    if (e.obType == el_rectangle)
      canvas.Rectangle(r);
    else
      canvas.Ellipse(r);
    st.cover({std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)});
    restoreStyles();
    break;
  }
  case el_line:
  case el_polygon: {
    if (e.xy.empty()) break;
    Tdc* dc = canvas.Handle();
    if (e.obType == el_polygon && e.xy[0].x == -999) {
      // Rings: a marker (-999, n) before each ring's n points.
      std::vector<std::vector<TPoint>> rings;
      TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (size_t i = 0; i < e.xy.size();) {
        const double marker = e.xy[i].y;
        const size_t cnt = marker > 0 ? size_t(std::min<double>(marker, double(e.xy.size()))) : 0;
        ++i;
        std::vector<TPoint> ring;
        for (size_t k = 0; k < cnt && i < e.xy.size(); ++k, ++i) {
          const TPoint p = st.map(e.xy[i].x, e.xy[i].y);
          r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x),
               std::max(r.bottom, p.y)};
          if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
        }
        if (!ring.empty()) rings.push_back(std::move(ring));
        if (cnt == 0) break;
      }
      auto path = [&] {
        if (!dc) return;
        dc->BeginPath();
        for (const auto& ring : rings) {
          dc->MoveToEx(ring[0].x, ring[0].y);
          for (size_t k = 1; k < ring.size(); ++k) dc->LineTo(ring[k].x, ring[k].y);
        }
        dc->EndPath();
      };
      if (hilite) {
        canvas.Pen.Width = st.lw(e.linewidth) + 8;
        canvas.Pen.Color = highlightColour;
        canvas.applyPen();
        path();
        if (dc) dc->StrokePath();
        canvas.Pen.Color = st.P;
      }
      canvas.Pen.Width = 1;
      canvas.Pen.Style = psSolid;
      canvas.Pen.Color = st.P;
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = st.B;
      canvas.applyPen();
      canvas.applyBrush();
      path();
      if (dc) dc->StrokeAndFillPath();
      if (r.left <= r.right) st.cover(r);
      if (hilite)
        for (const auto& ring : rings)
          for (const TPoint& p : ring) {
            canvas.Brush.Color = 0x0000FF;
            canvas.FillRect({p.x - 2, p.y - 2, p.x + 3, p.y + 3});
          }
      restoreStyles();
      break;
    }
    std::vector<TPoint> pts;
    pts.reserve(e.xy.size());
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const xyrec& q : e.xy) {
      const TPoint p = st.map(q.x, q.y);
      pts.push_back(p);
      r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x),
           std::max(r.bottom, p.y)};
    }
    // The path through the points, skipping repeats of the same pixel.
    auto path = [&]() -> int {
      int segments = 0;
      if (!dc) return 0;
      dc->BeginPath();
      dc->MoveToEx(pts[0].x, pts[0].y);
      TPoint last = pts[0];
      for (size_t k = 1; k < pts.size(); ++k) {
        if (pts[k] == last) continue;
        dc->LineTo(pts[k].x, pts[k].y);
        last = pts[k];
        ++segments;
      }
      dc->EndPath();
      return segments;
    };
    if (hilite) {
      canvas.Pen.Width = st.lw(e.linewidth) + 8;
      canvas.Pen.Color = highlightColour;
      canvas.applyPen();
      if (path() > 0)
        dc->StrokePath();
      else if (dc)
        dc->AbortPath();
      canvas.Pen.Color = st.P;
      if (e.obType == el_line || e.transparent) {
        e.anchorx = r.left - 8;
        e.anchory = r.bottom + 8;
      }
    }
    outlineAndFill(e.obType == el_line);
    canvas.applyPen();
    canvas.applyBrush();
    st.cover(r);
    if (path() > 0) {
      if (e.obType == el_line || e.transparent)
        dc->StrokePath();
      else
        dc->StrokeAndFillPath();
    } else if (dc) {
      dc->AbortPath();
    }
    if (hilite) {
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = 0x0000FF;
      for (const TPoint& p : pts) canvas.FillRect({p.x - 2, p.y - 2, p.x + 3, p.y + 3});
    }
    restoreStyles();
    break;
  }
  case el_text: {
    if (!fontman) break;
    const TPoint p = st.map(e.cx, e.cy);
    canvas.Font.Name = e.fontname;
    canvas.Font.Style = (e.bold ? fsBold : 0) | (e.italic ? fsItalic : 0);
    canvas.Font.Height = fontman->fontHeight(canvas, double(rnd(st.f * e.linewidth)));
    canvas.Font.Color = st.P;
    // Centred horizontally; the vertical part of the alignment is kept.
    const uint32_t before = canvas.Handle() ? canvas.Handle()->GetTextAlign() : 0;
    const uint32_t kept = fontman->align(canvas, TA_CENTER | (before & TA_BASELINE));
    fontman->BaseTextOut(canvas, p.x, p.y, e.textstr, hilite ? highlightColour : -1);
    const TSize ext = fontman->TextExtent(canvas, e.textstr);
    st.cover({p.x, p.y - ext.cy, p.x + ext.cx, p.y});
    canvas.Font.Color = 0;
    if (osExists()) canvas.Font.Name = osScreen().fontname();
    fontman->align(canvas, kept);
    break;
  }
  case el_symbol: {
    const TPoint p{rnd(st.f * e.cx), rnd(-st.f * e.cy)};
    if (hilite) {
      const int32_t r = st.lw(e.radius) + 4;
      canvas.Pen.Width = 1;
      canvas.Pen.Color = highlightColour;
      canvas.Brush.Color = highlightColour;
      canvas.Ellipse(p.x - r, p.y - r, p.x + r, p.y + r);
      canvas.Pen.Color = st.P;
      canvas.Brush.Color = st.B;
      e.anchorx = p.x - r - 4;
      e.anchory = p.y + r + 4;
    }
    TsymbolElements* nested = getSymbol(e.symbol);
    constexpr size_t maxNesting = 16;
    if (nested && drawingChain.size() < maxNesting &&
        std::find(drawingChain.begin(), drawingChain.end(), nested) == drawingChain.end()) {
      const double keptWidth = fixedwidth;
      fixedwidth = e.linewidth;
      DrawSymbol(canvas, p.x, p.y, st.lw(2 * e.radius), st.lw(e.linewidth), st.P, st.B, 0.0, 1.0,
                 nested);
      fixedwidth = keptWidth;
      st.cover(lastSymbolBox);
    }
    break;
  }
  case el_bitmap: {
    if (!e.heldPayload.empty()) {
      missingDot(canvas, st, e);
      break;
    }
    if (!e.bm || e.bm->empty()) break;
    // The header is read first, so that a bitmap over the size limit is
    // never decoded.
    TimageInfo info;
    if (e.bm->size() > maxSymbolPayloadBytes ||
        (probeImageMemory(e.bm->data(), e.bm->size(), info) &&
         (info.width > maxSymbolBitmapSide || info.height > maxSymbolBitmapSide))) {
      missingDot(canvas, st, e);
      break;
    }
    TimageReadOptions limits;
    limits.maxPixels = int64_t(maxSymbolBitmapSide) * maxSymbolBitmapSide;
    TdibSection dib;
    if (!readImageMemory(e.bm->data(), e.bm->size(), dib, &limits) || dib.width() <= 0) break;
    if (dib.width() > maxSymbolBitmapSide || dib.height() > maxSymbolBitmapSide) {
      missingDot(canvas, st, e);
      break;
    }
    const double W = 2 * e.radius * st.f;
    const double H = W * dib.height() / dib.width();
    const TPoint c{rnd(st.X0 + st.f * e.cx - W / 2), rnd(st.Y0 - st.f * e.cy - H / 2)};
    const TRect r = clampedRect(c.x, c.y, int64_t(c.x) + rnd(W), int64_t(c.y) + rnd(H));
    if (st.colour == -2) {
      hitBox(canvas, st, r); // the hit bitmap takes the picture's box in its index
    } else if (Tdc* dc = canvas.Handle()) {
      const int32_t keptMode = dc->SetStretchBltMode(HALFTONE);
      dc->StretchDIBits(r.left, r.top, r.width(), r.height(), 0, 0, dib.width(), dib.height(), dib,
                        SRCCOPY);
      dc->SetStretchBltMode(keptMode);
    }
    st.cover(r);
    break;
  }
  case el_metafile: {
    if (!e.heldPayload.empty() || (e.emf && e.emf->size() > maxSymbolPayloadBytes)) {
      missingDot(canvas, st, e);
      break;
    }
    if (!e.emf || e.emf->empty()) break;
    TemfHeader h;
    if (!readEmfHeader(e.emf->data(), e.emf->size(), h)) break;
    const double fw = double(h.frame.right) - h.frame.left;
    const double fh = double(h.frame.bottom) - h.frame.top;
    if (fw <= 0 || fh <= 0) break;
    const double W = 2 * e.radius * st.f;
    const double H = W * fh / fw;
    const TPoint c{rnd(st.X0 + st.f * e.cx - W / 2), rnd(st.Y0 - st.f * e.cy - H / 2)};
    const TRect r = clampedRect(c.x, c.y, int64_t(c.x) + rnd(W), int64_t(c.y) + rnd(H));
    if (st.colour == -2)
      hitBox(canvas, st, r);
    else
      playEnhMetaFile(canvas, e.emf->data(), e.emf->size(), r);
    st.cover(r);
    break;
  }
  default:
    break;
  }

  if (showselection && !(e.anchorx == -100 && e.anchory == -100)) {
    canvas.Pen.Color = st.P;
    canvas.Pen.Width = 2;
    if (osExists()) osCanvas().anchor(canvas, e.anchorx, e.anchory);
    e.anchorx += st.x;
    e.anchory += st.y;
  }
}

} // namespace korvane
