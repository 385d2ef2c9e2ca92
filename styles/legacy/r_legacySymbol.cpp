// Legacy symbols: Telement's text form and rotation, Tsymbol's definition,
// the basic table and TsymbolMan.
#include "styles/legacy/r_legacySymbol.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/r_numberText.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "styles/legacy/r_legacyColour.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyVocab.h"
#include "platform/core/text_case.h"

namespace korvane::r_style {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.283185307179586;
// More elements than this in one "count" line are refused: hostile files
// must not make a symbol allocate without bound.
constexpr int32_t kMaxElements = 10000;

std::string symTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// A decimal number from the start of the text ("." separator, whatever the
// locale): blanks skipped, reading stops at the first character that does
// not fit; 0 without digits.
double symNumber(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && s[i] == '+') ++i;
  const char* p = s.data() + i;
  const char* end = s.data() + s.size();
  const char* q = p;
  if (q < end && *q == '-') ++q;
  if (q >= end || !((*q >= '0' && *q <= '9') || *q == '.')) return 0;
  double v = 0;
  const auto r = std::from_chars(p, end, v, std::chars_format::fixed);
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

int32_t symInt(const std::string& s) {
  const double v = symNumber(s);
  return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// At most six decimals, trailing zeros dropped.
std::string symFmt(double v) {
  return trimmedFixedText(v, 6);
}

std::string symFmt2(double v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

bool symOn(const std::string& v) {
  return v != "no";
}

void symColour(const std::string& v, int32_t& code, int32_t& tint, int32_t& resolved) {
  styleman().colourFromName(v, code, tint);
  resolved = legacyTinted(code, tint);
}

std::string symColourText(int32_t code, int32_t tint) {
  return std::to_string(code) + ":" + std::to_string(tint);
}

// The lines of a text, CR LF or LF ended.
std::vector<std::string> symLines(const std::string& value) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < value.size()) {
    size_t nl = value.find('\n', pos);
    if (nl == std::string::npos) nl = value.size();
    std::string line = value.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = nl + 1;
  }
  return lines;
}

bool symSplit(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = symTrim(line.substr(0, eq));
  value = symTrim(line.substr(eq + 1));
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
void Telement::clear() {
  width = height = 200;
  repeats = 1;
  size = 10;
  obType = -1;
  linecolour = fillcolour = fontcolour = symbolcolour = transparentColour = -1;
  HalfTones = true;
  linec = fillc = fontc = symbolc = tranc = -1;
  linet = fillt = fontt = symbolt = trant = 100;
  outlinewidth = 5;
  fontname = "Arial";
  fontsize = 100;
  xy.clear();
  symbolName.clear();
  bitmapfile.clear();
}

void Telement::assign(const Telement& e) {
  const int32_t keepIndex = index;
  const bool keepChanged = changed;
  Tsymbol* keepParent = parent;
  *this = e;
  index = keepIndex, changed = keepChanged, parent = keepParent;
}

void Telement::setRotation(double value) {
  if (!std::isfinite(value)) value = 0;
  value = std::fmod(value, kTwoPi);
  if (value < 0) value += kTwoPi;
  if (value >= kTwoPi) value -= kTwoPi;
  double d = value * 180 / kPi;
  if (d < 1)
    d = 0;
  else
    for (double snap : {90.0, 180.0, 270.0})
      if (std::fabs(d - snap) < 1) d = snap;
  frotation = d * kPi / 180;
}

void Telement::rebuildCorners() {
  xy.assign(1, {TsymbolPoint{cx - width / 2, cy - height / 2},
                TsymbolPoint{cx + width / 2, cy + height / 2}});
}

void Telement::setproperty(const std::string& key, const std::string& value) {
  if (key == "type") {
    static const std::pair<const char*, int32_t> types[] = {
        {"line", el_line},       {"polygon", el_polygon},     {"circle", el_circle},
        {"ellipse", el_ellipse}, {"rectangle", el_rectangle}, {"text", el_text},
        {"symbol", el_symbol},   {"image", el_image}};
    for (const auto& [n, t] : types)
      if (value == n) obType = t;
    return;
  }
  const int32_t t = obType;
  const bool lineT = t == el_line, poly = t == el_polygon, circle = t == el_circle,
             ellipse = t == el_ellipse, rect = t == el_rectangle, image = t == el_image,
             text_ = t == el_text, sym = t == el_symbol;
  const bool shape = lineT || poly || circle || ellipse || rect || image;
  const bool filled = poly || circle || ellipse || rect || image;
  if (key == "rotation") {
    frotation = symNumber(value) * kPi / 180;
  } else if (key == "repeats") {
    repeats = symInt(value);
  } else if (key == "line width" && shape) {
    size = symNumber(value);
  } else if (key == "line colour" && shape) {
    symColour(value, linec, linet, linecolour);
  } else if (key == "fixed line colour" && (shape || text_)) {
    if (!osNumbers().StrAsBool(value)) linecolour = -1;
  } else if (key == "fill colour" && filled) {
    symColour(value, fillc, fillt, fillcolour);
  } else if (key == "fixed fill colour" && (filled || text_)) {
    if (!osNumbers().StrAsBool(value)) fillcolour = -1;
  } else if (key == "transparent" && filled) {
    transparent = symOn(value);
  } else if (key == "xy" && (lineT || poly)) {
    if (xy.empty()) xy.emplace_back();
    std::vector<TsymbolPoint>* part = &xy.front();
    size_t pos = 0;
    while (pos <= value.size()) {
      size_t comma = value.find(',', pos);
      if (comma == std::string::npos) comma = value.size();
      const std::string pair = symTrim(value.substr(pos, comma - pos));
      pos = comma + 1;
      if (pair.empty()) continue;
      const size_t blank = pair.find(' ');
      const double x = osNumbers().StrToDoubleUK(pair.substr(0, blank));
      const double y =
          blank == std::string::npos ? 0 : osNumbers().StrToDoubleUK(symTrim(pair.substr(blank)));
      if (x == 999 && y == 999) {
        // A new part; an empty part is not kept.
        if (!part->empty()) {
          xy.emplace_back();
          part = &xy.back();
        }
        continue;
      }
      part->push_back({x, y});
    }
    if (xy.size() > 1 && xy.back().empty()) xy.pop_back();
  } else if (key == "radius" && circle) {
    width = 2 * symNumber(value);
  } else if ((key == "width" || key == "height") && (ellipse || rect || image || text_)) {
    (key == "width" ? width : height) = symNumber(value);
  } else if ((key == "cx" || key == "cy") && (circle || ellipse || rect || image || text_ || sym)) {
    (key == "cx" ? cx : cy) = symNumber(value);
  } else if (key == "transparent colour" && (rect || image)) {
    symColour(value, tranc, trant, transparentColour);
  } else if (key == "halftones" && (rect || image)) {
    HalfTones = symOn(value);
  } else if (key == "bitmap file" && (rect || image)) {
    bitmapfile = value;
  } else if (key == "font height" && text_) {
    fontsize = symNumber(value);
  } else if (key == "font" && text_) {
    fontname = value;
  } else if (key == "text" && text_) {
    std::string v = value;
    if (!v.empty() && v.front() == '"') v.erase(0, 1);
    if (!v.empty() && v.back() == '"') v.pop_back();
    text = v;
  } else if (key == "bold" && text_) {
    bold = symOn(value);
  } else if (key == "italic" && text_) {
    italic = symOn(value);
  } else if (key == "underline" && text_) {
    underline = symOn(value);
  } else if (key == "outline" && text_) {
    outline = symOn(value);
  } else if (key == "outline width" && text_) {
    int32_t v = 0;
    outlinewidth = osNumbers().StrToInt(value, v) ? v : 0;
  } else if (key == "colour" && text_) {
    symColour(value, fontc, fontt, fontcolour);
  } else if (key == "colour" && sym) {
    symColour(value, symbolc, symbolt, symbolcolour);
  } else if (key == "fixed font colour" && text_) {
    if (!osNumbers().StrAsBool(value)) fontcolour = -1;
  } else if (key == "symbol" && sym) {
    symbolName = value;
  } else if (key == "multiply" && sym) {
    size = symNumber(value);
    width = height = 200 * size;
  } else {
    return;
  }
  if (text_) {
    if (std::fabs(fontsize) > height) height = std::round(std::fabs(fontsize));
    rebuildCorners();
    changed = true;
  } else if (ellipse || rect || image) {
    rebuildCorners();
  }
}

std::string Telement::getdef() const {
  std::vector<std::string> l;
  auto num = [&l](const char* key, double v, double def) {
    if (v != def) l.push_back(std::string(key) + "=" + symFmt(v));
  };
  auto col = [&l](const char* key, int32_t code, int32_t tint) {
    if (code != -1) l.push_back(std::string(key) + "=" + symColourText(code, tint));
  };
  auto on = [&l](const char* key, bool v) {
    if (v) l.push_back(std::string(key) + "=yes");
  };
  auto points = [this, &l] {
    // Every part, parts apart by "999 999" as the reader expects.
    std::string s;
    for (const auto& part : xy) {
      if (part.empty()) continue;
      if (!s.empty()) s += ",999 999,";
      for (size_t i = 0; i < part.size(); ++i) {
        if (i) s += ",";
        s += symFmt2(part[i].x) + " " + symFmt2(part[i].y);
      }
    }
    l.push_back("xy=" + s);
  };
  switch (obType) {
  case el_line:
  case el_polygon:
    l.push_back(obType == el_line ? "type=line" : "type=polygon");
    num("line width", size, 10);
    col("line colour", linec, linet);
    if (obType == el_polygon) col("fill colour", fillc, fillt);
    points();
    break;
  case el_text:
    l.push_back("type=text");
    if (fontname != "Arial") l.push_back("font=" + fontname);
    if (!text.empty()) {
      // The reader takes a double quote off each end, so a text that starts
      // or ends with one goes inside a pair of them.
      const bool wrap = text.front() == '"' || text.back() == '"';
      l.push_back("text=" + (wrap ? "\"" + text + "\"" : text));
    }
    num("font height", fontsize, 100);
    col("colour", fontc, fontt);
    num("cx", cx, 0);
    num("cy", cy, 0);
    num("width", width, 200);
    num("height", height, 200);
    on("bold", bold);
    on("italic", italic);
    on("underline", underline);
    on("outline", outline);
    if (outlinewidth != 5) l.push_back("outline width=" + std::to_string(outlinewidth));
    break;
  case el_circle:
  case el_rectangle:
  case el_ellipse:
  case el_image:
    l.push_back(obType == el_circle      ? "type=circle"
                : obType == el_rectangle ? "type=rectangle"
                : obType == el_ellipse   ? "type=ellipse"
                                         : "type=image");
    num("line width", size, 10);
    col("line colour", linec, linet);
    col("fill colour", fillc, fillt);
    on("transparent", transparent);
    num("cx", cx, 0);
    num("cy", cy, 0);
    if (obType == el_circle) num("radius", width / 2, 100);
    num("width", width, 200);
    num("height", height, 200);
    if (obType == el_image) {
      col("transparent colour", tranc, trant);
      if (!HalfTones) l.push_back("halftones=no");
      if (!bitmapfile.empty()) l.push_back("bitmap file=" + bitmapfile);
    }
    break;
  case el_symbol:
    l.push_back("type=symbol");
    if (!symbolName.empty()) l.push_back("symbol=" + symbolName);
    col("colour", symbolc, symbolt);
    num("cx", cx, 0);
    num("cy", cy, 0);
    num("multiply", size, 1);
    break;
  default:
    break;
  }
  num("rotation", frotation * 57.29577951308232, 0);
  if (repeats != 1) l.push_back("repeats=" + std::to_string(repeats));
  std::string out;
  const std::string prefix = "element." + std::to_string(index) + ".";
  for (const std::string& s : l) out += prefix + s + "\r\n";
  return out;
}

void Telement::setdef(const std::string& value) {
  const std::string prefix = "element." + std::to_string(index) + ".";
  for (const std::string& line : symLines(value)) {
    std::string key, v;
    if (line.rfind(prefix, 0) == 0 && symSplit(line.substr(prefix.size()), key, v))
      setproperty(key, v);
  }
}

void Telement::getboundingbox(double& x1, double& y1, double& x2, double& y2) {
  switch (obType) {
  case el_line:
  case el_polygon: {
    bool first = true;
    for (const auto& part : xy)
      for (const TsymbolPoint& p : part) {
        if (p.x == 999) continue;
        if (first) {
          x1 = x2 = p.x, y1 = y2 = p.y;
          first = false;
        }
        x1 = std::min(x1, p.x), x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y), y2 = std::max(y2, p.y);
      }
    width = x2 - x1, height = y2 - y1, cx = x1, cy = y1;
    break;
  }
  case el_text:
    x1 = cx - width / 2, y1 = cy, x2 = cx + width / 2, y2 = cy + height;
    break;
  case el_circle:
    x1 = cx - width / 2, y1 = cy - width / 2, x2 = cx + width / 2, y2 = cy + width / 2;
    break;
  case el_rectangle:
  case el_ellipse:
  case el_symbol:
  case el_image:
    x1 = cx - width / 2, y1 = cy - height / 2, x2 = cx + width / 2, y2 = cy + height / 2;
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------------------
Tsymbol::Tsymbol() = default;
Tsymbol::~Tsymbol() = default;

void Tsymbol::clear() {
  elements.clear();
  colour = -1;
  description.clear();
  fontname.clear();
  transparent = true;
  bold = italic = false;
}

int32_t Tsymbol::add() {
  auto e = std::make_unique<Telement>();
  e->parent = this;
  e->index = int32_t(elements.size());
  elements.push_back(std::move(e));
  return int32_t(elements.size()) - 1;
}

void Tsymbol::assign(const Tsymbol& source) {
  clear();
  uid = source.uid;
  fname = source.fname;
  colour = source.colour;
  anchorx = source.anchorx, anchory = source.anchory;
  hidden = source.hidden;
  if (uid == 15) fontname = source.fontname, ch = source.ch;
  for (const auto& e : source.elements) elements[size_t(add())]->assign(*e);
}

bool Tsymbol::containsSymbols() const {
  for (const auto& e : elements)
    if (e->obType == el_symbol) return true;
  return false;
}

std::string Tsymbol::symbolRefs() const {
  std::string s;
  bool first = true;
  for (const auto& e : elements)
    if (e->obType == el_symbol) {
      if (!first) s += "\r";
      s += e->symbolName;
      first = false;
    }
  return s;
}

std::string Tsymbol::getdef() {
  std::string out = "name=" + fname + "\r\n";
  if (anchorx != 0) out += "cx=" + symFmt2(anchorx) + "\r\n";
  if (anchory != 0) out += "cy=" + symFmt2(anchory) + "\r\n";
  if (colourc >= 0) out += "colour=" + symColourText(colourc, colourt) + "\r\n";
  if (bold) out += "bold=yes\r\n";
  if (italic) out += "italic=yes\r\n";
  if (!description.empty()) {
    std::string d = description;
    for (size_t p; (p = d.find("\r\n")) != std::string::npos;) d.replace(p, 2, "|");
    out += "description=" + d + "\r\n";
  }
  out += "count=" + std::to_string(elements.size()) + "\r\n";
  for (size_t i = 0; i < elements.size(); ++i) {
    elements[i]->index = int32_t(i);
    elements[i]->parent = this;
    out += elements[i]->getdef();
  }
  return out;
}

void Tsymbol::setdef(const std::string& value) {
  clear();
  const std::vector<std::string> lines = symLines(value);
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& line : lines) {
      std::string key, v;
      if (!symSplit(line, key, v)) continue;
      if ((key.rfind("element", 0) == 0) == (pass == 1)) setProperty(key, v);
    }
}

void Tsymbol::setProperty(const std::string& key, const std::string& value) {
  if (key.rfind("element", 0) == 0) {
    const size_t d1 = key.find('.');
    const size_t d2 = d1 == std::string::npos ? d1 : key.find('.', d1 + 1);
    if (d2 == std::string::npos) return;
    int32_t n = 0;
    if (!osNumbers().StrToInt(key.substr(d1 + 1, d2 - d1 - 1), n) || n < 0 || n >= getcount())
      return;
    elements[size_t(n)]->setproperty(key.substr(d2 + 1), value);
  } else if (key == "name") {
    fname = value;
  } else if (key == "cx") {
    anchorx = osNumbers().StrToDoubleUK(value);
  } else if (key == "cy") {
    anchory = osNumbers().StrToDoubleUK(value);
  } else if (key == "bold") {
    bold = osNumbers().StrAsBool(value);
  } else if (key == "italic") {
    italic = osNumbers().StrAsBool(value);
  } else if (key == "count") {
    int32_t n = 0;
    if (!osNumbers().StrToInt(value, n)) n = 0;
    n = std::clamp(n, 0, kMaxElements);
    elements.clear();
    for (int32_t i = 0; i < n; ++i) add();
  } else if (key == "colour") {
    styleman().colourFromName(value, colourc, colourt);
  } else if (key == "description") {
    std::string d;
    for (char c : value) d += c == '|' ? std::string("\r\n") : std::string(1, c);
    description = d;
  }
}

// ---------------------------------------------------------------------------
TsymbolMan::TsymbolMan() {
  const bool uk = osCanvas().isUK();
  for (const TbasicSymbolRow& row : basicSymbolTable()) {
    if (row.code == 20 && !uk) continue;
    Tsymbol s;
    s.fname = row.name;
    s.uid = row.code;
    for (const char* def : row.elements) {
      Telement& e = *s.elements[size_t(s.add())];
      // Items apart by ","; "xy" takes the rest; blanks and double quotes go.
      const std::string text = def;
      size_t pos = 0;
      while (pos < text.size()) {
        std::string item;
        if (symTrim(text.substr(pos)).rfind("xy", 0) == 0) {
          item = text.substr(pos);
          pos = text.size();
        } else {
          size_t comma = text.find(',', pos);
          if (comma == std::string::npos) comma = text.size();
          item = text.substr(pos, comma - pos);
          pos = comma + 1;
        }
        item.erase(std::remove(item.begin(), item.end(), '"'), item.end());
        std::string key, v;
        if (symSplit(symTrim(item), key, v)) e.setproperty(key, v);
      }
    }
    basicSymbols.emplace_back(row.name, row.code);
    stored[asciiLower(row.name)] = osText().Bartext(s.getdef());
  }
}

TsymbolMan::~TsymbolMan() = default;

std::string TsymbolMan::storedDef(const std::string& name) const {
  // Names are found whatever their case, as settings keys are.
  const auto it = stored.find(asciiLower(name));
  return it == stored.end() ? std::string() : it->second;
}

Tsymbol& TsymbolMan::getbasic(const std::string& name) {
  symb.fname = name;
  symb.setdef(osText().deBarText(storedDef(name)));
  symb.isPredefined = true;
  const std::string want = asciiLower(name);
  for (const auto& [n, code] : basicSymbols)
    if (asciiLower(n) == want) symb.uid = code;
  return symb;
}

bool TsymbolMan::GetBasicSymbolDef(const std::string& name, std::vector<std::string>& lines) const {
  lines.clear();
  for (const std::string& l : symLines(osText().deBarText(storedDef(name))))
    if (!l.empty()) lines.push_back(l);
  return !lines.empty();
}

// ---------------------------------------------------------------------------
const std::vector<TbasicSymbolRow>& basicSymbolTable() {
  static const std::vector<TbasicSymbolRow> t = {
      {"none", 1000, {}},
      {"solid circle", 1, {"type=circle,line width=10.00,cx=0.00,cy=0.00,radius=95.00"}},
      {"empty circle",
       2,
       {"type=circle,line width=10.00,cx=0.00,cy=0.00,radius=95.00,transparent=yes"}},
      {"solid square",
       3,
       {"type=polygon,line width=10.00,xy=-100.00 -100.00,100.00 -100.00,100.00 100.00,-100.00 "
        "100.00,-100.00 -100.00"}},
      {"empty square",
       4,
       {"type=line,line width=10.00,xy=-100.00 -100.00,100.00 -100.00,100.00 100.00,-100.00 "
        "100.00,-100.00 -100.00"}},
      {"solid triangle",
       5,
       {"type=polygon,line width=10.00,xy=0.00 100.00,86.60 -50.00,-86.60 -50.00,0.00 100.00"}},
      {"empty triangle",
       6,
       {"type=line,line width=10.00,xy=0.00 100.00,86.60 -50.00,-86.60 -50.00,0.00 100.00"}},
      {"solid star",
       7,
       {"type=polygon,line width=10.00,xy=0.00 100.00,29.40 40.50,95.10 30.90,47.60 -15.50,58.80 "
        "-80.90,0.00 -50.00,-58.80 -80.90,-47.60 -15.50,-95.10 30.90,-29.40 40.50,-0.00 100.00"}},
      {"empty star",
       8,
       {"type=line,line width=10.00,xy=0.00 100.00,29.40 40.50,95.10 30.90,47.60 -15.50,58.80 "
        "-80.90,0.00 -50.00,-58.80 -80.90,-47.60 -15.50,-95.10 30.90,-29.40 40.50,-0.00 100.00"}},
      {"arrow",
       9,
       {"type=polygon,line width=10.00,xy=0.00 100.00,100.00 0.00,50.00 0.00,50.00 -100.00,-50.00 "
        "-100.00,-50.00 0.00,-100.00 0.00,0.00 100.00"}},
      {"narrow arrow 75%",
       10,
       {"type=polygon,line width=10.00,xy=0.00 100.00,75.00 0.00,37.50 0.00,37.50 -100.00,-37.50 "
        "-100.00,-37.50 0.00,-75.00 0.00,0.00 100.00"}},
      {"narrow arrow 50%",
       11,
       {"type=polygon,line width=10.00,xy=0.00 100.00,50.00 0.00,25.00 0.00,25.00 -100.00,-25.00 "
        "-100.00,-25.00 0.00,-50.00 0.00,0.00 100.00"}},
      {"narrow arrow 25%",
       12,
       {"type=polygon,line width=10.00,xy=0.00 100.00,25.00 0.00,12.50 0.00,12.50 -100.00,-12.50 "
        "-100.00,-12.50 0.00,-25.00 0.00,0.00 100.00"}},
      {"arrow head",
       13,
       {"type=polygon,line width=10.00,xy=0.00 100.00,60.00 -40.00,0.00 0.00,-60.00 -40.00,0.00 "
        "100.00"}},
      {"question mark",
       14,
       {"type=text,font=Arial,font "
        "height=190,bold=yes,width=184.53,height=190.00,cx=0.00,cy=-95,text=\"?\""}},
      {"target",
       16,
       {"type=circle,line width=10.00,cx=0.00,cy=0.00,radius=95.00,transparent=yes",
        "type=circle,line width=10.00,cx=0.00,cy=0.00,radius=25.00"}},
      {"diagonal cross",
       17,
       {"type=line,line width=35.00,xy=-90.00 90.00,90.00 -90.00",
        "type=line,line width=35.00,xy=90.00 90.00,-90.00 -90.00"}},
      {"deciduous tree",
       100,
       {"type=line,xy=0 -100,0 -20",
        "type=line,xy=0 80,15.5 77.6,29.4 70.5,40.5 59.4,47.6 45.5,50 30,47.6 14.5,40.5 0.6,29.4 "
        "-10.5,15.5 -17.6,0 -20,-15.5 -17.6,-29.4 -10.5,-40.5 0.6,-47.6 14.5,-50 30,-47.6 "
        "45.5,-40.5 59.4,-29.4 70.5,-15.5 77.6,0 80"}},
      {"coniferous tree",
       102,
       {"type=line,xy=0 -100,0 -60", "type=line,xy=-60 -60,0 40,60 -60,-60 -60",
        "type=line,xy=-45 -10,0 70,45 -10", "type=line,xy=-30 40,0 100,30 40",
        "type=line,xy=-60 -60,60 -60"}},
      {"pasture",
       104,
       {"type=line,xy=-70 -60,-60 -40,-50 -60", "type=line,xy=-70 0,-60 20,-50 0",
        "type=line,xy=-70 60,-60 80,-50 60", "type=line,xy=-10 -60,0 -40,10 -60",
        "type=line,xy=-10 0,0 20,10 0", "type=line,xy=-10 60,0 80,10 60",
        "type=line,xy=50 -60,60 -40,70 -60", "type=line,xy=50 0,60 20,70 0",
        "type=line,xy=50 60,60 80,70 60"}},
      {"rock",
       106,
       {"type=line,xy=-90 -60,-40 40,10 -20,50 60,90 -60,-90 -60", "type=line,xy=-40 40,-20 -60",
        "type=line,xy=50 60,30 -60"}},
      {"marsh",
       108,
       {"type=line,xy=-90 -60,-30 -60", "type=line,xy=-90 0,-30 0", "type=line,xy=-90 60,-30 60",
        "type=line,xy=30 -60,90 -60", "type=line,xy=30 0,90 0", "type=line,xy=30 60,90 60",
        "type=line,xy=-60 -60,-60 -20", "type=line,xy=60 -60,60 -20", "type=line,xy=-60 0,-60 40",
        "type=line,xy=60 0,60 40"}},
      {"radio tower",
       110,
       {"type=line,xy=-50 -100,0 60,50 -100", "type=line,xy=-30 -30,30 -30",
        "type=line,xy=-34.6 80,-28.3 88.3,-20 94.6,-10.4 98.6,0 100,10.4 98.6,20 94.6,28.3 "
        "88.3,34.6 80"}},
      {"lighthouse",
       111,
       {"type=line,xy=-30 -100,-20 40", "type=line,xy=30 -100,20 40",
        "type=line,xy=-30 -100,30 -100", "type=line,xy=-20 40,20 40",
        "type=line,xy=-20 40,-20 70,20 70,20 40", "type=line,xy=-25 70,0 90,25 70",
        "type=line,xy=-27 -60,27 -60", "type=line,xy=-24 -20,24 -20", "type=line,xy=-40 60,-90 80",
        "type=line,xy=40 60,90 80", "type=line,xy=-40 50,-90 30", "type=line,xy=40 50,90 30"}},
      {"wind generator",
       112,
       {"type=line,xy=0 -100,0 30", "type=line,xy=0 30,0 100", "type=line,xy=0 30,80 -10",
        "type=line,xy=0 30,-80 -10",
        "type=line,xy=0 38,5.7 35.7,8 30,5.7 24.3,0 22,-5.7 24.3,-8 30,-5.7 35.7,0 38",
        "type=line,xy=-30 -100,30 -100", "type=line,xy=-10 -100,0 -80,10 -100"}},
      {"mound",
       113,
       {"type=line,xy=-90 -40,-90 -80",
        "type=line,xy=-82 -40,-82 -80",
        "type=line,xy=-74 -40,-74 -80",
        "type=line,xy=-66 -40,-66 -80",
        "type=line,xy=-58 -40,-58 -80",
        "type=line,xy=-50 -40,-50 -80",
        "type=line,xy=-42 -40,-42 -80",
        "type=line,xy=-34 -40,-34 -80",
        "type=line,xy=-26 -40,-26 -80",
        "type=line,xy=-18 -40,-18 -80",
        "type=line,xy=-10 -40,-10 -80",
        "type=line,xy=-2 -40,-2 -80",
        "type=line,xy=6 -40,6 -80",
        "type=line,xy=14 -40,14 -80",
        "type=line,xy=22 -40,22 -80",
        "type=line,xy=30 -40,30 -80",
        "type=line,xy=38 -40,38 -80",
        "type=line,xy=46 -40,46 -80",
        "type=line,xy=54 -40,54 -80",
        "type=line,xy=62 -40,62 -80",
        "type=line,xy=70 -40,70 -80",
        "type=line,xy=78 -40,78 -80",
        "type=line,xy=86 -40,86 -80",
        "type=line,xy=-95 -40,-93.2 -21.5,-87.8 -3.6,-79 12.8,-67.2 27.2,-52.8 39,-36.4 47.8,-18.5 "
        "53.2,0 55,18.5 53.2,36.4 47.8,52.8 39,67.2 27.2,79 12.8,87.8 -3.6,93.2 -21.5,95 -40"}},
      {"airstrip", 114, {"type=line,xy=-100 -20,100 -20,100 20,-100 20,-100 -20"}},
      {"airport",
       115,
       {"type=line,xy=0 95,24.6 91.8,47.5 82.3,67.2 67.2,82.3 47.5,91.8 24.6,95 0,91.8 -24.6,82.3 "
        "-47.5,67.2 -67.2,47.5 -82.3,24.6 -91.8,0 -95,-24.6 -91.8,-47.5 -82.3,-67.2 -67.2,-82.3 "
        "-47.5,-91.8 -24.6,-95 0,-91.8 24.6,-82.3 47.5,-67.2 67.2,-47.5 82.3,-24.6 91.8,0 95",
        "type=line,xy=0 -70,0 70"}},
      {"heliport",
       116,
       {"type=line,xy=0 95,24.6 91.8,47.5 82.3,67.2 67.2,82.3 47.5,91.8 24.6,95 0,91.8 -24.6,82.3 "
        "-47.5,67.2 -67.2,47.5 -82.3,24.6 -91.8,0 -95,-24.6 -91.8,-47.5 -82.3,-67.2 -67.2,-82.3 "
        "-47.5,-91.8 -24.6,-95 0,-91.8 24.6,-82.3 47.5,-67.2 67.2,-47.5 82.3,-24.6 91.8,0 95",
        "type=line,xy=-40 -50,-40 50", "type=line,xy=40 -50,40 50", "type=line,xy=-40 0,40 0"}},
      {"lightship",
       117,
       {"type=line,xy=-90 -40,-70 -70,70 -70,90 -40,-90 -40", "type=line,xy=0 -40,0 60",
        "type=line,xy=-10 60,0 80,10 60", "type=line,xy=-40 70,-90 90", "type=line,xy=40 70,90 90",
        "type=line,xy=-40 50,-90 40", "type=line,xy=40 50,90 40", "type=line,xy=-60 -55,-40 -55",
        "type=line,xy=-20 -55,0 -55", "type=line,xy=20 -55,40 -55", "type=line,xy=-20 0,20 0",
        "type=line,xy=-15 30,15 30", "type=line,xy=-100 -90,-60 -85,-20 -90",
        "type=line,xy=20 -90,60 -85,100 -90"}},
      {"windmill",
       118,
       {"type=line,xy=-40 -100,-25 20,25 20,40 -100,-40 -100", "type=line,xy=0 40,80 100",
        "type=line,xy=0 40,-80 100", "type=line,xy=0 40,80 -20", "type=line,xy=0 40,-80 -20",
        "type=line,xy=-10 -100,-10 -60,10 -60,10 -100"}},
      {"battle", 119, {"type=line,xy=-80 -80,80 80", "type=line,xy=80 -80,-80 80"}},
      {"benchmark",
       120,
       {"type=line,xy=-0 -0,-0 -100", "type=line,xy=-50 -50,-0 -0,50 -50",
        "type=line,xy=-50 0,50 -0"}},
      {"flow arrow",
       121,
       {"type=line,xy=77.8 -0.2,-100 0.2", "type=line,xy=-78.4 21.4,-100 0.2,-77.8 -21.4",
        "type=line,xy=99.4 21.4,78.4 -0.2,100 -21.4",
        "type=line,xy=77.2 21.4,56.2 0.2,77.2 -21.4"}},
      {"cross", 122, {"type=line,xy=-0.4 100,-0.4 -100", "type=line,xy=-99 0,99 0"}},
      {"boundary post",
       123,
       {"type=line,xy=0 90,11.5 87.7,21.2 81.2,27.7 71.5,30 60,27.7 48.5,21.2 38.8,11.5 32.3,0 "
        "30,-11.5 32.3,-21.2 38.8,-27.7 48.5,-30 60,-27.7 71.5,-21.2 81.2,-11.5 87.7,0 90",
        "type=line,xy=0 30,0 -100", "type=line,xy=-30 -100,30 -100"}},
      {"pylon",
       124,
       {"type=line,xy=-50 -100,0 100,50 -100", "type=line,xy=-70 50,70 50",
        "type=line,xy=-90 10,90 10"}},
      {"flow direction",
       125,
       {"type=line,xy=-78.6 0.8,20.8 99.2,-57.2 0.8,21.4 -100,-78.6 0",
        "type=line,xy=-20.8 0.8,77.8 100,0 0.8,78.6 -99.2,-20.8 0.8"}},
      {"split circle", 20, {}},
      {"bitmap symbol", 18, {}},
      {"font symbol", 15, {}},
  };
  return t;
}

} // namespace korvane::r_style
