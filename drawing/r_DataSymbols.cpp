// Custom symbol definitions. Free routine newSymbolCode. TelementRec:
// assign, setProperty. TsymbolElements: constructor, clear, assign, add,
// delete_, swap, indexof, setcount, getdef, setdef, getHasLines.
//
// Definition text: code "=" name, then ";"-separated parts, each a keyword
// and ","-separated fields (see getdef). Texts and font names are written in
// double quotes with ',', ';', '"', '%' and blanks at their ends written as
// %2C, %3B, %22, %25 and %20, and a '=' at their end as %3D, so that they
// survive the field splitting (a '=' before a quote reads as key="value").
#include <algorithm>
#include <cmath>
#include <random>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "platform/core/pl_random.h"

namespace korvane {

int32_t newSymbolCode() {
  static std::mt19937 gen{uint32_t(platform::randomWord())};
  std::uniform_int_distribution<int32_t> d(0, 1999999999);
  return customSymbolBase + d(gen);
}

namespace {

std::string num(double d) {
  std::string s = madeOs(osNumbers).DoubleToStrUK(d, 2);
  // A value that rounds to zero is written without its sign: "-0.00" reads back
  // as 0, which writes "0.00", so the sign would not survive a second writing.
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}
double readNum(const std::string& s) {
  return madeOs(osNumbers).StrToDoubleUK(s);
}
int32_t readInt(const std::string& s) {
  return madeOs(osNumbers).StrToInt(s);
}
std::string colours(const TelementRec& e) {
  return std::to_string(e.colour) + ":" + std::to_string(e.fillColour);
}

std::string escapeText(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ',')
      r += "%2C";
    else if (c == ';')
      r += "%3B";
    else if (c == '"')
      r += "%22";
    else if (c == '%')
      r += "%25";
    else if (c == ' ' && (i == 0 || i + 1 == s.size()))
      r += "%20";
    else if (c == '=' && i + 1 == s.size())
      r += "%3D";
    else
      r += c;
  }
  return r;
}

std::string unescapeText(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const std::string k = s.substr(i + 1, 2);
      const char c = k == "2C"   ? ','
                     : k == "3B" ? ';'
                     : k == "22" ? '"'
                     : k == "25" ? '%'
                     : k == "20" ? ' '
                     : k == "3D" ? '='
                                 : 0;
      if (c) {
        r += c;
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

// Fields of one part, taken one by one.
class Tfields {
public:
  explicit Tfields(std::string s) : rest(std::move(s)) {}
  bool more() const { return !rest.empty(); }
  std::string next() { return madeOs(osText).GetnextEx(rest, ','); }
  double d() { return readNum(next()); }
  int32_t i() { return readInt(next()); }
  std::string remainder() { return std::exchange(rest, std::string()); }

private:
  std::string rest;
};

void readColours(TelementRec& e, const std::string& f) {
  const size_t c = f.find(':');
  if (c == std::string::npos) {
    e.colour = e.fillColour = readInt(f);
  } else {
    e.colour = readInt(f.substr(0, c));
    e.fillColour = readInt(f.substr(c + 1));
  }
}

// Reads count points; false when the fields run out first.
bool readPoints(Tfields& f, TelementRec& e, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    if (!f.more()) return false;
    const double x = f.d();
    if (!f.more()) return false;
    e.xy.push_back({x, f.d()});
  }
  return true;
}

// "yes" and the line width, or the line width alone.
void readOutline(Tfields& f, TelementRec& e) {
  std::string s = f.next();
  if (s == "yes") {
    e.transparent = true;
    s = f.next();
  }
  e.linewidth = readNum(s);
}

// A colour value "colour" or "colour:percent"; a percentage other than 100
// fades the colour from white.
int32_t readColourValue(const std::string& v) {
  const size_t c = v.find(':');
  int32_t col = readInt(v.substr(0, c));
  if (c == std::string::npos) return col;
  const std::string pc = madeOs(osText).Trim(v.substr(c + 1));
  if (pc == "100") return col;
  if (col < 0) return -1;
  const double p = std::clamp(readNum(pc), 0.0, 100.0);
  int32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    const int ch = (col >> sh) & 0xFF;
    const long v2 = std::lround(255 + (ch - 255) * p / 100.0);
    out |= int32_t(std::clamp(v2, 0L, 255L)) << sh;
  }
  return out;
}

} // namespace

// ---------------------------------------------------------------------------
void TelementRec::assign(const TelementRec& s) {
  if (&s == this) return;
  xy.clear();
  obType = s.obType;
  transparent = s.transparent;
  bold = s.bold;
  italic = s.italic;
  symbol = s.symbol;
  colour = s.colour;
  fillColour = s.fillColour;
  cx = s.cx;
  cy = s.cy;
  anchorx = s.anchorx;
  anchory = s.anchory;
  radius = s.radius;
  linewidth = s.linewidth;
  width = s.width;
  height = s.height;
  textstr = s.textstr;
  fontname = s.fontname;
  emfDef = s.emfDef;
  heldPayload = s.heldPayload;
  if (!s.xy.empty()) xy = s.xy;
  bm = s.bm ? std::make_unique<std::vector<uint8_t>>(*s.bm) : nullptr;
  emf = s.emf ? std::make_unique<std::vector<uint8_t>>(*s.emf) : nullptr;
}

void TelementRec::setProperty(const std::string& key, const std::string& value) {
  if (key == "type") {
    static const std::pair<const char*, int32_t> kinds[] = {
        {"line", o_line},           {"circle", o_circle}, {"ellipse", o_ellipse},
        {"rectangle", o_rectangle}, {"text", o_text},     {"polygon", o_polyGon},
        {"symbol", o_point}};
    for (const auto& [n, k] : kinds)
      if (value == n) obType = k;
  } else if (key == "width")
    width = readNum(value);
  else if (key == "height")
    height = readNum(value);
  else if (key == "line width")
    linewidth = readNum(value);
  else if (key == "radius")
    radius = readNum(value);
  else if (key == "cx")
    cx = readNum(value);
  else if (key == "cy")
    cy = readNum(value);
  else if (key == "font height")
    linewidth = readNum(value);
  else if (key == "transparent")
    transparent = value == "yes";
  else if (key == "bold")
    bold = value == "yes";
  else if (key == "italic")
    italic = value == "yes";
  else if (key == "xy") {
    Tutil& u = getUtil();
    size_t p = 0;
    while (p <= value.size()) {
      size_t c = value.find(',', p);
      if (c == std::string::npos) c = value.size();
      const std::string pair = madeOs(osText).Trim(value.substr(p, c - p));
      if (!pair.empty()) {
        const size_t b = pair.find(' ');
        const double x = readNum(pair.substr(0, b));
        const double y = b == std::string::npos ? 0 : readNum(madeOs(osText).Trim(pair.substr(b)));
        u.add(xy, x, y);
      }
      p = c + 1;
    }
  } else if (key == "colour" || key == "line colour")
    colour = readColourValue(value);
  else if (key == "fill colour")
    fillColour = readColourValue(value);
  else if (key == "text")
    textstr = value;
  else if (key == "font name")
    fontname = value;
  else if (key == "symbol")
    symbol = readInt(value);
  else if (key == "metafile")
    obType = o_metafile;
}

// ---------------------------------------------------------------------------
TsymbolElements::TsymbolElements() : code(newSymbolCode()) {}

void TsymbolElements::clear() {
  a.clear();
  name.clear();
  code = 0;
  insertx = inserty = 0;
}

void TsymbolElements::assign(const TsymbolElements& s) {
  if (&s == this) return;
  clear();
  name = s.name;
  insertx = s.insertx;
  inserty = s.inserty;
  for (const auto& e : s.a) {
    auto n = std::make_unique<TelementRec>();
    n->assign(*e);
    a.push_back(std::move(n));
  }
}

int32_t TsymbolElements::add() {
  a.push_back(std::make_unique<TelementRec>());
  return getcount() - 1;
}

void TsymbolElements::delete_(int32_t index) {
  if (index >= 0 && index < getcount()) a.erase(a.begin() + index);
}

void TsymbolElements::swap(int32_t i, int32_t j) {
  std::swap(a[size_t(i)], a[size_t(j)]);
}

int32_t TsymbolElements::indexof(const TelementRec* element) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].get() == element) return int32_t(i);
  return -1;
}

void TsymbolElements::setcount(int32_t n) {
  a.clear();
  for (int32_t i = 0; i < n; ++i) add();
}

bool TsymbolElements::getHasLines() const {
  return std::any_of(a.begin(), a.end(),
                     [](const auto& e) { return e->obType == o_line || e->transparent; });
}

// A picture's radius, 0 meaning the default 100: the reader and the writer both
// apply it, so a definition writes, reads and writes alike. A radius whose
// written text is zero reads back as the default, so it is the default here too.
static double pictureRadius(const TelementRec& e) {
  return readNum(num(e.radius)) == 0 ? 100.0 : e.radius;
}

std::string TsymbolElements::getdef() {
  Tos& o = createOs();
  // the name is escaped as element texts are, so that no ";", "," or quote
  // in it can end it early or change what follows
  std::string s = std::to_string(code) + "=" + escapeText(name);
  // The offset is written when its written text is not zero: an offset that
  // rounds to zero reads back as none, so it is left out as none is.
  const std::string ix = num(insertx), iy = num(inserty);
  const auto isZeroText = [](const std::string& t) {
    return t.find_first_of("123456789") == std::string::npos;
  };
  if (!isZeroText(ix) || !isZeroText(iy)) s += ";insert," + ix + "," + iy;
  for (const auto& ep : a) {
    TelementRec& e = *ep;
    const std::string yes = e.transparent ? ",yes" : "";
    std::string p;
    auto points = [&](const Txyvalues& xy) {
      std::string r = std::to_string(xy.size());
      for (const xyrec& q : xy) r += "," + num(q.x) + "," + num(q.y);
      return r;
    };
    switch (e.obType) {
    case o_point:
      // a line width whose text is zero reads back as the default 4: it is
      // written as 4, so the definition writes, reads and writes alike
      p = "symbol," + std::to_string(e.symbol) + "," + num(e.cx) + "," + num(e.cy) + "," +
          num(e.radius) + "," + colours(e) + "," +
          (isZeroText(num(e.linewidth)) ? num(4) : num(e.linewidth));
      break;
    case o_line:
      if (e.xy.size() >= 2)
        p = "line," + num(e.linewidth) + "," + std::to_string(e.colour) + "," + points(e.xy);
      break;
    case o_polyGon:
      if (e.xy.size() > 2) {
        // Written as a closed ring of at least four points, which is what the
        // reader accepts: a shorter ring would be written and then dropped.
        // A list of rings, each after its marker (-999, ring size), is
        // written as it is: closing it would append a stray marker.
        Txyvalues ring = e.xy;
        if (ring.front().x != -999 && !(ring.front() == ring.back())) ring.push_back(ring.front());
        if (ring.size() >= 4)
          p = "polygon," + colours(e) + "," + points(ring) + yes + "," + num(e.linewidth);
      }
      break;
    case o_text:
      p = "text," + num(e.cx) + "," + num(e.cy) + "," + num(e.linewidth) + "," + colours(e) +
          ",\"" + escapeText(e.textstr) + "\",\"" + escapeText(e.fontname) + "\"";
      if (e.bold || e.italic)
        p += std::string(",") + (e.bold ? "yes" : "no") + "," + (e.italic ? "yes" : "no");
      break;
    case o_circle:
      p = "circle," + num(e.cx) + "," + num(e.cy) + "," + num(e.radius) + "," + colours(e) + yes +
          "," + num(e.linewidth);
      break;
    case o_rectangle:
      if (e.xy.size() < 2)
        e.xy = {{e.cx - e.width / 2, e.cy - e.height / 2},
                {e.cx + e.width / 2, e.cy + e.height / 2}};
      p = "rectangle," + colours(e) + "," + num(e.xy[0].x) + "," + num(e.xy[0].y) + "," +
          num(e.xy[1].x) + "," + num(e.xy[1].y) + yes + "," + num(e.linewidth);
      break;
    case o_ellipse:
      p = "ellipse," + num(e.cx) + "," + num(e.cy) + "," + num(e.width) + "," + num(e.height) +
          "," + colours(e) + yes + "," + num(e.linewidth);
      break;
    case o_bitmap:
      p = "bitmap," + num(e.cx) + "," + num(e.cy) + "," + num(pictureRadius(e)) + "," +
          (!e.heldPayload.empty() ? e.heldPayload
           : e.bm                 ? o.hexFromMem(*e.bm)
                                  : std::string());
      break;
    case o_metafile:
      p = "metafile," + num(e.cx) + "," + num(e.cy) + "," + num(pictureRadius(e)) + "," +
          (!e.heldPayload.empty() ? e.heldPayload
           : !e.emfDef.empty()    ? e.emfDef
           : e.emf                ? o.hexFromMem(*e.emf)
                                  : std::string());
      break;
    default:
      break;
    }
    if (!p.empty()) s += ";" + p;
  }
  return s;
}

void TsymbolElements::setdef(const std::string& text) {
  Tos& o = createOs();
  clear();
  std::string s = text;
  code = readInt(o.GetnextEx(s, '='));
  // quotes are part of the name: lines written before names were escaped
  // hold them as typed
  name = unescapeText(o.GetnextEx(s, ';', false));
  static const std::pair<const char*, int32_t> kinds[] = {
      {"symbol", o_point},    {"line", o_line},     {"polygon", o_polyGon},
      {"text", o_text},       {"circle", o_circle}, {"rectangle", o_rectangle},
      {"ellipse", o_ellipse}, {"bitmap", o_bitmap}, {"metafile", o_metafile}};
  while (!s.empty()) {
    Tfields f(o.GetnextEx(s, ';'));
    const std::string key = f.next();
    if (key.empty() && !f.more()) continue;
    if (key == "insert") {
      insertx = f.d();
      inserty = f.d();
      continue;
    }
    const int32_t idx = add();
    TelementRec& e = *a[size_t(idx)];
    for (const auto& [n, k] : kinds)
      if (key == n) e.obType = k;
    bool keep = true;
    switch (e.obType) {
    case o_point:
      e.symbol = f.i();
      e.cx = f.d();
      e.cy = f.d();
      e.radius = f.d();
      readColours(e, f.next());
      e.linewidth = f.d();
      if (e.linewidth == 0) e.linewidth = 4;
      break;
    case o_line: {
      e.linewidth = f.d();
      readColours(e, f.next());
      const int32_t n = f.i();
      keep = n >= 2 && readPoints(f, e, n);
      break;
    }
    case o_polyGon: {
      readColours(e, f.next());
      const int32_t n = f.i();
      keep = n >= 4 && readPoints(f, e, n);
      if (keep) readOutline(f, e);
      break;
    }
    case o_text:
      e.cx = f.d();
      e.cy = f.d();
      e.linewidth = f.d();
      readColours(e, f.next());
      e.textstr = unescapeText(f.next());
      e.fontname = unescapeText(f.next());
      if (f.more()) {
        e.bold = f.next() == "yes";
        e.italic = o.Trim(f.remainder()) == "yes";
      }
      break;
    case o_circle:
      e.cx = f.d();
      e.cy = f.d();
      e.radius = f.d();
      readColours(e, f.next());
      readOutline(f, e);
      break;
    case o_rectangle: {
      readColours(e, f.next());
      const double ax = f.d(), ay = f.d(), bx = f.d(), by = f.d();
      e.xy = {{ax, ay}, {bx, by}};
      readOutline(f, e);
      break;
    }
    case o_ellipse:
      e.cx = f.d();
      e.cy = f.d();
      e.width = f.d();
      e.height = f.d();
      readColours(e, f.next());
      readOutline(f, e);
      break;
    case o_bitmap:
    case o_metafile: {
      e.cx = f.d();
      e.cy = f.d();
      e.radius = f.d();
      e.radius = pictureRadius(e);
      // A payload over the limit is not decoded: its text is kept, so that
      // the symbol writes back as it came, and it draws as a missing symbol.
      std::string hex = f.remainder();
      if (hex.size() / 2 > maxSymbolPayloadBytes) {
        e.heldPayload = std::move(hex);
        break;
      }
      auto bytes = std::make_unique<std::vector<uint8_t>>();
      o.memFromHex(*bytes, hex);
      (e.obType == o_bitmap ? e.bm : e.emf) = std::move(bytes);
      break;
    }
    default:
      break;
    }
    if (!keep) delete_(idx);
  }
}

} // namespace korvane
