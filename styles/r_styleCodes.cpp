// The style vocabulary: codeToStr, strToCode, codeType, codeToEnumerationStr,
// EnumerationStrToCode and savestylecodes.
#include "foundation/r_base.h"
#include "styles/r_styleCodes.h"
#include "platform/core/pl_save.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace korvane {

namespace {

struct TcodeRow {
  int32_t code;
  const char* name; // dotted name; nullptr: the code travels only as a number
  int32_t kind;
};

// Every property code in ascending order.
constexpr TcodeRow kCodeRows[] = {
    {601, "fill.type", 91},
    {602, "fill.opacity", 3},
    {603, "fill.colour", 3},
    {604, "fill.randomness", 6},
    {605, "fill.dot colour", 3},
    {606, "fill.dot size", 6},
    {607, "fill.dot size randomness", 6},
    {608, "fill.dot space randomness", 6},
    {609, "fill.dot spacing", 6},
    {610, "fill.edge width", 6},
    {611, "fill.edge colour", 3},
    {612, "fill.edge tint", 3},
    {613, "fill.edge opacity", 3},
    {614, "fill.edge graded", 5},
    {615, "fill.edge out", 5},
    {616, "fill.has second hatch", 5},
    {617, "fill.has second symbol", 5},
    {618, "fill.symbols spill out", 5},
    {619, "fill.second fill", 5},
    {620, "fill.square spacing", 5},
    {621, "fill.symbol trim", 3},
    {622, "fill.polygon dots", 5},
    {623, "fill.symbol mix", 3},
    {801, "line.symbol orientation", 3},
    {802, "line.max gap", 6},
    {803, "line.curved", 5},
    {804, "line.label mode", 3},
    {805, "line.label percent", 3},
    {1020, "caption.panel.border.type", 3},
    {1021, "caption.panel.border.width", 6},
    {1022, "caption.panel.border.dash", 6},
    {1023, "caption.panel.border.gap", 6},
    {1024, "caption.panel.border.dot", 6},
    {1025, "caption.panel.border.spacing", 6},
    {1026, "caption.panel.border.back extra width", 6},
    {1027, "caption.panel.border.colour", 3},
    {1028, "caption.panel.border.back colour", 3},
    {1029, "caption.panel.border.dot colour", 3},
    {1030, nullptr, 3},
    {1101, "caption.symbol.type", 93},
    {1102, "caption.symbol.size", 6},
    {1103, "caption.symbol.spacing", 6},
    {1104, "caption.symbol.rotation", 6},
    {1105, "caption.symbol.colour", 3},
    {1106, "caption.symbol.font", 53},
    {1107, "caption.symbol.transparent", 5},
    {1108, "caption.symbol.bold", 5},
    {1109, "caption.symbol.italic", 5},
    {1201, "caption.font", 53},
    {1202, "caption.bold", 5},
    {1203, "caption.italic", 5},
    {1204, "caption.outline", 3},
    {1205, "caption.underline", 5},
    {1206, "caption.colour", 3},
    {1207, "caption.opacity", 3},
    {1208, "caption.outline colour", 3},
    {1209, "caption.outline width", 6},
    {1210, "caption.height", 6},
    {1211, "caption.hjustify", 99},
    {1212, "caption.vjustify", 98},
    {1213, "caption.percent size", 3},
    {1214, "caption.effect", 3},
    {1215, "caption.extraspace", 6},
    {1216, "caption.halo", 5},
    {1219, nullptr, 5},
    {1220, "caption.hidden", 5},
    {1301, "caption.panel.type", 94},
    {1302, "caption.panel.colour", 3},
    {1303, "caption.panel.opacity", 3},
    {1304, "caption.panel.vmargin", 6},
    {1305, "caption.panel.hmargin", 6},
    {1306, "caption.panel.shadow", 6},
    {1307, "caption.panel.margin", 3},
    {1401, "caption.arrow.type", 97},
    {1402, "caption.arrow.colour", 3},
    {1403, "caption.arrow.line width", 6},
    {1404, "caption.arrow.size", 6},
    {1405, "caption.arrow.curved", 5},
    {1501, "caption.line justify", 3},
    {1502, "caption.location", 3},
    {1503, "caption.offset x", 6},
    {1504, "caption.offset y", 6},
    {1508, "caption.rotation", 6},
    {2000, "fill.hatch.type", 92},
    {2001, "fill.hatch.width", 6},
    {2002, "fill.hatch.dash", 6},
    {2003, "fill.hatch.gap", 6},
    {2004, "fill.hatch.dot", 6},
    {2005, "fill.hatch.spacing", 6},
    {2006, "fill.hatch.back extra width", 6},
    {2007, "fill.hatch.colour", 3},
    {2008, "fill.hatch.back colour", 3},
    {2009, "fill.hatch.dot colour", 3},
    {2010, "fill.hatch.opacity", 3},
    {3000, "fill.hatch2.type", 92},
    {3001, "fill.hatch2.width", 6},
    {3002, "fill.hatch2.dash", 6},
    {3003, "fill.hatch2.gap", 6},
    {3004, "fill.hatch2.dot", 6},
    {3005, "fill.hatch2.spacing", 6},
    {3006, "fill.hatch2.back extra width", 6},
    {3007, "fill.hatch2.colour", 3},
    {3008, "fill.hatch2.back colour", 3},
    {3009, "fill.hatch2.dot colour", 3},
    {3010, "fill.hatch2.opacity", 3},
    {4101, "fill.symbol.type", 93},
    {4102, "fill.symbol.size", 6},
    {4103, "fill.symbol.spacing", 6},
    {4104, "fill.symbol.rotation", 6},
    {4105, "fill.symbol.colour", 3},
    {4106, "fill.symbol.font", 53},
    {4107, "fill.symbol.transparent", 5},
    {4108, "fill.symbol.bold", 5},
    {4109, "fill.symbol.italic", 5},
    {4110, "fill.symbol.char", 3},
    {4112, "fill.symbol.random", 3},
    {4113, nullptr, 3},
    {5101, "fill.symbol2.type", 93},
    {5102, "fill.symbol2.size", 6},
    {5103, "fill.symbol2.spacing", 6},
    {5104, "fill.symbol2.rotation", 6},
    {5105, "fill.symbol2.colour", 3},
    {5106, "fill.symbol2.font", 53},
    {5107, "fill.symbol2.transparent", 5},
    {5108, "fill.symbol2.bold", 5},
    {5109, "fill.symbol2.italic", 5},
    {5110, "fill.symbol2.char", 3},
    {5113, nullptr, 3},
    {7201, "text.font", 53},
    {7202, "text.bold", 5},
    {7203, "text.italic", 5},
    {7204, "text.outline", 5},
    {7205, "text.underline", 5},
    {7206, "text.colour", 3},
    {7207, "text.opacity", 3},
    {7208, "text.outline colour", 3},
    {7209, "text.outline width", 6},
    {7210, "text.height", 6},
    {7211, "text.hjustify", 3},
    {7212, "text.vjustify", 3},
    {7213, "text.percent size", 6},
    {7214, "text.effect", 3},
    {7215, "text.extraspace", 6},
    {7216, "text.halo", 5},
    {7217, "text.autoheight", 5},
    {7218, "text.textheight", 6},
    {7219, nullptr, 5},
    {8101, "symbol.type", 93},
    {8102, "symbol.size", 6},
    {8103, "symbol.spacing", 6},
    {8104, "symbol.rotation", 6},
    {8105, "symbol.colour", 3},
    {8106, "symbol.font", 53},
    {8107, "symbol.transparent", 5},
    {8108, "symbol.bold", 5},
    {8109, "symbol.italic", 5},
    {8110, "symbol.char", 3},
    {8111, nullptr, 3},
    {8112, nullptr, 3},
    {8113, nullptr, 3},
    {8114, nullptr, 3},
    {8115, nullptr, 3},
    {8116, "symbol.spacing type", 3},
    {10000, "line.type", 92},
    {10001, "line.width", 6},
    {10002, "line.dash", 6},
    {10003, "line.gap", 6},
    {10004, "line.dot", 6},
    {10005, "line.spacing", 6},
    {10006, "line.back extra width", 6},
    {10007, "line.colour", 3},
    {10008, "line.back colour", 3},
    {10009, "line.dot colour", 3},
    {10010, "line.opacity", 3},
    {10011, "line.back line", 5},
    {10012, "line.symbols", 5},
    {11701, "line.start.type", 95},
    {11702, "line.start.size", 6},
    {12000, "line.right.type", 92},
    {12001, "line.right.width", 6},
    {12002, "line.right.dash", 6},
    {12003, "line.right.gap", 6},
    {12004, "line.right.dot", 6},
    {12005, "line.right.spacing", 6},
    {12006, "line.right.back extra width", 6},
    {12007, "line.right.colour", 3},
    {12008, "line.right.back colour", 3},
    {12009, "line.right.dot colour", 3},
    {12010, nullptr, 3},
    {12201, "line.finish.type", 95},
    {12202, "line.finish.size", 6},
    {13000, "line.left.type", 92},
    {13001, "line.left.width", 6},
    {13002, "line.left.dash", 6},
    {13003, "line.left.gap", 6},
    {13004, "line.left.dot", 6},
    {13005, "line.left.spacing", 6},
    {13006, "line.left.back extra width", 6},
    {13007, "line.left.colour", 3},
    {13008, "line.left.back colour", 3},
    {13009, "line.left.dot colour", 3},
    {13010, nullptr, 3},
    {14000, "line.centre.type", 92},
    {14001, "line.centre.width", 6},
    {14002, "line.centre.dash", 6},
    {14003, "line.centre.gap", 6},
    {14004, "line.centre.dot", 6},
    {14005, "line.centre.spacing", 6},
    {14006, "line.centre.back extra width", 6},
    {14007, "line.centre.colour", 3},
    {14008, "line.centre.back colour", 3},
    {14009, "line.centre.dot colour", 3},
    {14010, nullptr, 3},
    {15901, "line.right effect.type", 96},
    {15902, "line.right effect.width", 6},
    {15903, "line.right effect.spacing", 6},
    {15904, "line.right effect.random width", 6},
    {15905, "line.right effect.random spacing", 6},
    {15906, "line.right effect.opacity", 3},
    {15907, "line.right effect.colour", 3},
    {16901, "line.left effect.type", 96},
    {16902, "line.left effect.width", 6},
    {16903, "line.left effect.spacing", 6},
    {16904, "line.left effect.random width", 6},
    {16905, "line.left effect.random spacing", 6},
    {16906, "line.left effect.opacity", 3},
    {16907, "line.left effect.colour", 3},
    {17901, "line.centre effect.type", 96},
    {17902, "line.centre effect.width", 6},
    {17903, "line.centre effect.spacing", 6},
    {17904, "line.centre effect.random width", 6},
    {17905, "line.centre effect.random spacing", 6},
    {17906, "line.centre effect.opacity", 3},
    {17907, "line.centre effect.colour", 3},
    {18101, "line.symbol.type", 93},
    {18102, "line.symbol.size", 6},
    {18103, "line.symbol.spacing", 6},
    {18104, "line.symbol.rotation", 6},
    {18105, "line.symbol.colour", 3},
    {18106, "line.symbol.font", 53},
    {18107, "line.symbol.transparent", 5},
    {18108, "line.symbol.bold", 5},
    {18109, "line.symbol.italic", 5},
    {18110, "line.symbol.char", 3},
    {18111, "line.symbol.align", 3},
    {18112, nullptr, 3},
    {18113, nullptr, 3},
    {18114, nullptr, 3},
    {18115, nullptr, 3},
    {18116, "line.symbol.spacing type", 3},
    {19101, "line.symbol2.type", 93},
    {19102, "line.symbol2.size", 6},
    {19103, "line.symbol2.spacing", 6},
    {19104, "line.symbol2.rotation", 6},
    {19105, "line.symbol2.colour", 3},
    {19106, "line.symbol2.font", 53},
    {19107, "line.symbol2.transparent", 5},
    {19108, "line.symbol2.bold", 5},
    {19109, "line.symbol2.italic", 5},
    {19110, "line.symbol2.char", 3},
    {19111, "line.symbol2.align", 3},
    {19112, nullptr, 3},
    {19113, nullptr, 3},
    {19114, nullptr, 3},
    {19115, nullptr, 3},
    {20004, "size on ground", 5},
    {20007, "style number", 3},
    {20008, "preview scale", 3},
    {20009, "rectangular preview", 5},
    {20010, "straight preview", 5},
    {20011, "type", 90},
    {20012, "name", 1},
    {20013, "priority", 3},
    {99000, nullptr, 3},
    {99001, nullptr, 3},
    {99002, nullptr, 3},
    {99003, nullptr, 3},
    {99004, nullptr, 3},
    {99005, nullptr, 3},
};

constexpr TenumWord kObjectTypes[] = {{1, "point"}, {2, "line"}, {6, "polygon"}, {20, "text"}};
constexpr TenumWord kFillTypes[] = {{0, "empty"},
                                    {1, "solid"},
                                    {2, "left hatch"},
                                    {3, "right hatch"},
                                    {4, "diamond hatch"},
                                    {5, "vertical hatch"},
                                    {6, "horizontal hatch"},
                                    {7, "cross hatch"},
                                    {8, "offset horizontal hatch"},
                                    {9, "symbols"},
                                    {10, "dots"},
                                    {11, "bitmap"},
                                    {20, "deciduous"},
                                    {21, "conifer"},
                                    {22, "orchard"},
                                    {23, "mixed woodland"},
                                    {24, "pasture"},
                                    {25, "rocks"},
                                    {26, "marsh"},
                                    {27, "sand"}};
constexpr TenumWord kLineTypes[] = {{19, "none"}, {20, "solid"},    {21, "dashed"},
                                    {22, "dots"}, {23, "dot dash"}, {24, "dot dot dash"}};
constexpr TenumWord kSymbolTypes[] = {{1, "solid circle"},
                                      {2, "empty circle"},
                                      {3, "solid square"},
                                      {4, "empty square"},
                                      {5, "solid triangle"},
                                      {6, "empty triangle"},
                                      {7, "solid star"},
                                      {8, "empty star"},
                                      {9, "arrow"},
                                      {10, "narrow arrow 75%"},
                                      {11, "narrow arrow 50%"},
                                      {12, "narrow arrow 25%"},
                                      {13, "arrow head"},
                                      {14, "question mark"},
                                      {15, "font"},
                                      {16, "target"},
                                      {17, "diagonal cross"},
                                      {18, "bitmap"},
                                      {20, "split circle"},
                                      {100, "deciduous tree"},
                                      {101, "deciduous tree group"},
                                      {102, "coniferous tree"},
                                      {103, "coniferous tree group"},
                                      {104, "pasture"},
                                      {105, "pasture group"},
                                      {106, "rock"},
                                      {107, "rock group"},
                                      {108, "marsh"},
                                      {109, "marsh group"},
                                      {110, "radio tower"},
                                      {111, "lighthouse"},
                                      {112, "wind generator"},
                                      {113, "mound"},
                                      {114, "airstrip"},
                                      {115, "airport"},
                                      {116, "heliport"},
                                      {117, "lightship"},
                                      {118, "windmill"},
                                      {119, "battle"},
                                      {120, "benchmark"},
                                      {121, "flow arrow"},
                                      {122, "cross"},
                                      {123, "boundary post"},
                                      {124, "pylon"},
                                      {125, "flow direction"},
                                      {1000, "none"}};
constexpr TenumWord kPanelTypes[] = {{0, "none"},    {1, "panel"},  {2, "panel and border"},
                                     {3, "halo"},    {4, "circle"}, {5, "split circle"},
                                     {6, "no label"}};
constexpr TenumWord kLineEnds[] = {{0, "none"},      {1, "blob"},        {2, "ring"},
                                   {3, "arrow"},     {4, "squat arrow"}, {5, "medium arrow"},
                                   {6, "fine arrow"}};
constexpr TenumWord kLineEffects[] = {{0, "none"},
                                      {1, "zigzag"},
                                      {2, "diamonds"},
                                      {3, "zipper"},
                                      {4, "beads"},
                                      {5, "crosses"},
                                      {6, "diagonal crosses"},
                                      {7, "hedge"},
                                      {8, "arrow head"},
                                      {20, "band"},
                                      {21, "variable band"},
                                      {22, "embankment"},
                                      {23, "variable embankment"},
                                      {24, "lines"},
                                      {25, "random lines"},
                                      {26, "sloped lines"},
                                      {27, "dots"},
                                      {28, "footsteps"}};
constexpr TenumWord kArrowTypes[] = {{1, "simple"},      {2, "bubble"}, {3, "arrow"},
                                     {4, "sharp arrow"}, {5, "blob"},   {6, "ring"},
                                     {7, "grocer"},      {8, "none"}};
constexpr TenumWord kVJustify[] = {{0, "top"}, {6, "centre"}, {8, "bottom"}, {24, "baseline"}};
constexpr TenumWord kHJustify[] = {
    {0, "left"}, {2, "right"}, {6, "centre"}, {32, "stretched"}, {64, "curve"}};
// Both justification kinds read all eight words.
constexpr TenumWord kJustifyWords[] = {{0, "top"},        {6, "centre"}, {8, "bottom"},
                                       {24, "baseline"},  {0, "left"},   {2, "right"},
                                       {32, "stretched"}, {64, "curve"}};

struct TenumTable {
  const TenumWord* rows;
  size_t count;
};

template <size_t N> constexpr TenumTable tableOf(const TenumWord (&rows)[N]) {
  return {rows, N};
}

TenumTable enumTable(int32_t kind) {
  switch (kind) {
  case kind_objecttype:
    return tableOf(kObjectTypes);
  case kind_filltype:
    return tableOf(kFillTypes);
  case kind_linetype:
    return tableOf(kLineTypes);
  case kind_symboltype:
    return tableOf(kSymbolTypes);
  case kind_paneltype:
    return tableOf(kPanelTypes);
  case kind_lineend:
    return tableOf(kLineEnds);
  case kind_lineeffect:
    return tableOf(kLineEffects);
  case kind_arrowtype:
    return tableOf(kArrowTypes);
  case kind_vjustify:
    return tableOf(kVJustify);
  case kind_hjustify:
    return tableOf(kHJustify);
  default:
    return {nullptr, 0};
  }
}

} // namespace

std::span<const TenumWord> enumerationWords(int32_t kind) {
  const TenumTable t = enumTable(kind);
  return {t.rows, t.count};
}

namespace {

const TcodeRow* findCode(int32_t code) {
  const auto* end = std::end(kCodeRows);
  const auto* it = std::lower_bound(std::begin(kCodeRows), end, code,
                                    [](const TcodeRow& r, int32_t c) { return r.code < c; });
  return it != end && it->code == code ? it : nullptr;
}

// A text that is a whole decimal number (an optional sign, then digits only)
// that fits 32 bits.
bool wholeNumber(const std::string& s, int32_t& out) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (s[0] == '-') v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  out = int32_t(v);
  return true;
}

const char* kindWord(int32_t kind) {
  switch (kind) {
  case kind_integer:
    return "integer";
  case kind_boolean:
    return "boolean";
  case kind_real:
    return "real";
  case kind_font:
    return "string";
  case kind_filltype:
    return "fill type enumeration";
  case kind_linetype:
    return "line type enumeration";
  case kind_symboltype:
    return "symbol type enumeration";
  case kind_paneltype:
    return "panel type enumeration";
  case kind_lineend:
    return "line-end type enumeration";
  case kind_lineeffect:
    return "line-effect type enumeration";
  case kind_arrowtype:
    return "arrow type enumeration";
  case kind_vjustify:
    return "vertical justify type enumeration";
  case kind_hjustify:
    return "horizontal justify type enumeration";
  default:
    return "integer";
  }
}

} // namespace

std::string codeToStr(int32_t code) {
  const TcodeRow* r = findCode(code);
  return r && r->name ? r->name : std::string();
}

int32_t strToCode(const std::string& name) {
  for (const TcodeRow& r : kCodeRows) {
    // "line.spacing" is the name of 10005 and reads back as 10005.
    if (r.name && name == r.name) return r.code;
  }
  if (name == "number") return stylenumber;
  if (name == "based on") return zq4_basedon;
  if (name == "count") return zq4_count;
  if (name == "id") return zq4_id;
  if (name == "description") return zq4_desc;
  if (name.rfind("element.", 0) == 0) return zq4_element;
  return 0;
}

int32_t codeType(int32_t code) {
  const TcodeRow* r = findCode(code);
  return r ? r->kind : kind_integer;
}

std::string codeToEnumerationStr(int32_t kind, int32_t value) {
  if (kind == kind_symboltype && value > symb_none) return std::to_string(value);
  const TenumTable t = enumTable(kind);
  for (size_t i = 0; i < t.count; ++i)
    if (t.rows[i].value == value) return t.rows[i].text;
  return {};
}

int32_t EnumerationStrToCode(int32_t kind, const std::string& text) {
  std::string s = text;
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  const TenumWord* rows = nullptr;
  size_t count = 0;
  int32_t fallback = 0;
  switch (kind) {
  case kind_objecttype:
    if (s == "symbol") return 17;
    break;
  case kind_linetype:
    if (s == "symbol") return l_symbol;
    fallback = l_solid;
    break;
  case kind_symboltype: {
    int32_t n = 0;
    if (wholeNumber(s, n)) return n;
    fallback = symb_square_solid;
    break;
  }
  case kind_arrowtype:
    fallback = arrow_none;
    break;
  case kind_vjustify:
  case kind_hjustify:
    rows = kJustifyWords;
    count = std::size(kJustifyWords);
    break;
  case kind_labellocation:
    return s == "no label" ? -1 : 0;
  default:
    break;
  }
  if (!rows) {
    const TenumTable t = enumTable(kind);
    rows = t.rows;
    count = t.count;
  }
  for (size_t i = 0; i < count; ++i)
    if (s == rows[i].text) return rows[i].value;
  return fallback;
}

bool savestylecodes(const std::string& filename) {
  std::string out;
  auto line = [&out](std::string_view s) {
    out.append(s);
    out.append("\r\n");
  };
  line("[property names]");
  line("name=string");
  line("type=object type enumeration");
  for (const TcodeRow& r : kCodeRows) {
    if (r.code > 19999) break;
    if (r.name) line(std::string(r.name) + "=" + kindWord(r.kind));
  }
  line("");
  static const struct {
    int32_t kind;
    const char* title;
  } sections[] = {{kind_objecttype, "object type enumeration"},
                  {kind_filltype, "fill type enumeration"},
                  {kind_linetype, "line type enumeration"},
                  {kind_lineend, "line-end type enumeration"},
                  {kind_lineeffect, "line-effect type enumeration"},
                  {kind_arrowtype, "arrow type enumeration"},
                  {kind_symboltype, "symbol type enumeration"},
                  {kind_paneltype, "panel type enumeration"},
                  {kind_hjustify, "horizontal justify type enumeration"},
                  {kind_vjustify, "vertical justify type enumeration"}};
  for (const auto& sec : sections) {
    line(std::string("[") + sec.title + "]");
    for (int32_t v = 0; v <= 150; ++v) {
      const int32_t value = (sec.kind == kind_symboltype && v == 0) ? symb_none : v;
      const std::string text = codeToEnumerationStr(sec.kind, value);
      if (!text.empty()) line(text);
    }
    line("");
  }

  // Saved by rename, so a failure leaves an existing file as it was.
  std::string why;
  const bool ok = platform::saveFileBytes(filename, out, why);
  if (!ok && osExists()) os.seterr("savestylecodes: cannot write " + filename + ": " + why);
  return ok;
}

} // namespace korvane
