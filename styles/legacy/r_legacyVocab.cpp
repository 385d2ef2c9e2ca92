// The older style engine's word tables: vocabName, vocabCode, vocabRows and
// the families' answers for other codes and names.
#include "styles/legacy/r_legacyVocab.h"

#include <cctype>
#include <optional>

#include "foundation/r_os_text.h"
#include "styles/r_styleCodes.h"
#include "platform/core/text_case.h"

namespace korvane::r_style {

namespace {

constexpr uint8_t W = 1; // written only
constexpr uint8_t R = 2; // read only

struct TvocabRow {
  int32_t code;
  const char* name;
  uint8_t flags = 0;
};

struct TvocabFamily {
  const char* nameFn;
  const char* codeFn;
  std::vector<TvocabRow> rows;
  const char* otherName; // word for other codes; "" none
  int32_t otherCode;     // code for other names
  bool anyCase = false;
};

// The rows of a style-code enumeration; the value writtenOnly, when given,
// is a word written but not read back.
std::vector<TvocabRow> wordsOf(int32_t kind, std::optional<int32_t> writtenOnly = {}) {
  std::vector<TvocabRow> rows;
  for (const TenumWord& w : enumerationWords(kind))
    rows.push_back({w.value, w.text, uint8_t(writtenOnly == w.value ? W : 0)});
  return rows;
}

const std::vector<TvocabFamily>& legacyVocabTable() {
  static const std::vector<TvocabFamily> t = {
      {"arrowName",
       "arrowCode",
       {{0, "none"},
        {1, "simple"},
        {2, "bubble"},
        {3, "arrow"},
        {4, "sharp arrow"},
        {5, "blob"},
        {6, "ring"}},
       "none",
       0},
      {"arrowPathName",
       "arrowPathCode",
       {{0, "straight line"},
        {1, "orthogonal line with horizontal arrow"},
        {2, "orthogonal line with vertical arrow"},
        {3, "curved line with horizontal arrow"},
        {4, "curved line with vertical arrow"},
        {5, "curved line"},
        {6, "orthogonal line"}},
       "",
       5},
      {"captionbackName",
       "captionbackCode",
       {{0, "none"}, {1, "rectangular panel"}, {2, "round cornered panel"}},
       "",
       0},
      {"captionfillName",
       "captionfillCode",
       {{0, "none"}, {1, "solid"}, {2, "transparent"}, {3, "with shadow"}, {4, "translucent"}},
       "",
       0},
      {"captionName",
       "captionCode",
       {{0, "none"},
        {1, "normal"},
        {2, "split circle"},
        {3, "road name"},
        {10, "id"},
        {11, "caption"},
        {12, "data"}},
       "none",
       0},
      {"captionChoiceName",
       "captionChoiceCode",
       {{0, "none"},
        {1, "default caption"},
        {2, "numeric ID"},
        {3, "area"},
        {4, "line length"},
        {5, "default caption + area"},
        {6, "numeric id + area"},
        {9, "style name"},
        {10, "coordinate"},
        {11, "Ordnance Survey grid ref (10-figure)"},
        {12, "Ordnance Survey grid ref (8-figure)"},
        {13, "Ordnance Survey grid ref (6-figure)"},
        {14, "Ordnance Survey field number"},
        {16, "object type"},
        {19, "z"},
        {20, "Korvane 3 object ID"},
        {21, "data"},
        {22, "external data"}},
       "default caption",
       1},
      {"lineName",
       "lineCode",
       {{19, "none"},
        {20, "solid"},
        {21, "dashed"},
        {22, "dots"},
        {23, "dot dash"},
        {24, "dot dot dash"},
        {25, "symbol"},
        {26, "zig-zag"},
        {27, "wavy"},
        {29, "random wavy"},
        {30, "custom"},
        {32, "arrow"},
        {33, "perpendicular arrow"},
        {34, "ladder"}},
       "none",
       19},
      {"alignmentName",
       "alignmentCode",
       {{0, "upright", W}, {1, "vertical axis follows line"}, {2, "horizontal axis follows line"}},
       "",
       0},
      {"FillName", "FillCode", wordsOf(kind_filltype), "", 0},
      {"JustifyName",
       "JustifyCode",
       {{0, "centre"},
        {1, "left", W},
        {2, "right"},
        {100, "bottom"},
        {500, "top"},
        {1000, "stretched"},
        {9999, "default"}},
       "",
       1},
      {"lineJustifyName",
       "lineJustifyCode",
       {{0, "no label"},
        {1, "horizontal label"},
        {2, "label centred on line"},
        {3, "label above"},
        {4, "label below"},
        {5, "label to the left"},
        {6, "label to the right"}},
       "",
       1},
      {"textName", "textCode", {{0, "solid", W}, {1, "outline"}, {2, "outline with fill"}}, "", 0},
      {"endtypeName",
       "endtypeCode",
       {{0, "none", W},
        {1, "blob"},
        {2, "ring"},
        {3, "arrow"},
        {4, "squat arrow"},
        {5, "medium arrow"},
        {6, "fine arrow"},
        {7, "junction"},
        {8, "road junction"},
        {9, "roundabout"},
        {10, "hammerhead"},
        {11, "tail"}},
       "none",
       0},
      {"anchorName",
       "anchorCode",
       {{0, "none"}, {1, "top left", W}, {2, "top right"}, {3, "bottom left"}, {4, "bottom right"}},
       "none",
       1},
      {"borderName",
       "borderCode",
       {{0, "none"}, {1, "single line", W}, {2, "double line"}, {3, "asymetric double line"}},
       "",
       1},
      {"furnitureName",
       "furnitureCode",
       {{0, "none", W},
        {1, "simple text"},
        {2, "enhanced metafile"},
        {3, "bitmap file"},
        {4, "main map"}},
       "",
       0},
      {"paperName",
       "paperCode",
       {{0, "custom", W},
        {1, "A4 landscape"},
        {2, "A4 portrait"},
        {3, "A3 landscape"},
        {4, "A3 portrait"},
        {5, "A2 landscape"},
        {6, "A2 portrait"},
        {7, "A1 landscape"},
        {8, "A1 portrait"},
        {9, "A0 landscape"},
        {10, "A0 portrait"}},
       "",
       0},
      {"SymbolName", "SymbolCode",
       // The fill and symbol types are the style codes' own tables.
       wordsOf(kind_symboltype), "", 3, true},
      {"TreeFromCode",
       "TreeFromName",
       {{0, "conic"}, {1, "globe"}, {2, "bell"}, {3, "spreading"}},
       "",
       0,
       true},
      {"ObjectName",
       "ObjectCode",
       {{0, "empty"},
        {1, "point"},
        {2, "line"},
        {6, "polygon"},
        {14, "range"},
        {15, "chart"},
        {16, "legend"},
        {17, "symbol"},
        {18, "atlas"},
        {19, "division"},
        {20, "text"},
        {53, "compound style"},
        {54, "attribute"},
        {101, "header"},
        {6, "fill", R}},
       "",
       6},
      {"ModName",
       "ModCode",
       {{1, "fill colour"},
        {2, "hatch colour"},
        {4, "line colour"},
        {5, "symbol colour"},
        {6, "text colour"},
        {51, "hatch spacing"},
        {52, "hatch width"},
        {53, "line width"},
        {54, "symbol size"},
        {55, "symbol spacing"},
        {56, "text height"}},
       "fill colour",
       1},
      {"labelName",
       "labelCode",
       {{0, "none"},
        {1, "caption"},
        {2, "uid"},
        {3, "area"},
        {4, "length"},
        {5, "data"},
        {6, "external data"},
        {7, "chart"},
        {8, "style"},
        {9, "os field number"},
        {10, "os grid ref"},
        {11, "os grid ref 10m"},
        {12, "os grid ref 100m"}},
       "caption",
       1},
      {"EffectFromCode", "EffectFromName",
       // The style codes' line effects; "none" is written only.
       wordsOf(kind_lineeffect, 0), "", 0},
      {"TextEffectFromCode",
       "TextEffectFromName",
       {{0, "none", W},
        {1, "halo"},
        {2, "gray halo"},
        {3, "black halo"},
        {4, "hard halo"},
        {5, "gray hard halo"},
        {6, "black hard halo"}},
       "none",
       0},
      {"sizeFromCode",
       "sizeFromName",
       {{0, "metres", W}, {1, "feet"}, {2, "mm"}, {3, "inch"}, {4, "point"}},
       "metres",
       0},
      {"criteriaFromCode",
       "criteriaFromName",
       {{-1, "invalid", W},
        {0, "all"},
        {1, "id"},
        {2, "caption"},
        {3, "style name"},
        {4, "area"},
        {5, "length"},
        {6, "shape"},
        {7, "object type"},
        {8, "name"},
        {9, "distance"}},
       "invalid",
       -1},
      {"RelationFromCode",
       "RelationFromName",
       {{-1, "invalid", W},
        {0, "equal"},
        {1, "less than"},
        {2, "more than"},
        {3, "less than or equal"},
        {4, "more than or equal"},
        {5, "not equal"},
        {6, "starts with"},
        {7, "contains"},
        {8, "entirely or partially inside"},
        {8, "inside", R},
        {9, "entirely inside"},
        {9, "all inside", R}},
       "invalid",
       -1},
      {"FindFromCode",
       "FindFromName",
       {{0, "criteria", W}, {1, "NOT"}, {2, "AND"}, {3, "OR"}, {4, "SQL query"}},
       "criteria",
       0},
      {"NameFromCollar",
       "CollarFromName",
       {{0, "none", W}, {1, "simple"}, {2, "broad"}},
       "none",
       0},
      {"NameFromGrid",
       "gridFromName",
       {{0, "none", W}, {1, "simple grid"}, {2, "major and minor grid"}},
       "none",
       0},
      {"NameFromTime",
       "TimeFromName",
       {{0, "permanent", W},
        {1, "valid from"},
        {2, "valid until"},
        {3, "valid between"},
        {4, "annual"},
        {5, "weekly"},
        {6, "daily"},
        {7, "never"},
        {10, "now"},
        {11, "fixed"}},
       "",
       0},
      {"toolname", "ToolCode", {}, "", 0},
      {"opStr",
       "OpCode",
       {{0, "none"},
        {1, "contains"},
        {4, "=", W},
        {5, "<>"},
        {11, ">"},
        {12, ">="},
        {13, "<"},
        {14, "<="},
        {15, "not none"},
        {20, "inside"},
        {21, "all inside"},
        {22, "closer than"},
        {23, "not closer than"},
        {24, "intersects"}},
       "=",
       4},
      {"DataRuleName",
       "DataRuleCode",
       {{0, "none", W},
        {1, "add"},
        {2, "average"},
        {3, "highest"},
        {4, "lowest"},
        {5, "area"},
        {6, "length"}},
       "none",
       0},
      {"TokenName",
       "TokenCode",
       {{1, "latlong"},
        {2, "projection"},
        {3, "scale"},
        {4, "author"},
        {5, "project copyright"},
        {6, "project description"},
        {7, "project name"},
        {8, "map copyright"},
        {9, "map description"},
        {10, "map name"},
        {11, "today"},
        {12, "root"},
        {13, "centre"},
        {14, "grid ref"},
        {15, "company"}},
       "",
       0},
  };
  return t;
}

const TvocabFamily& legacyVocabFamily(Tvocab f) {
  return legacyVocabTable()[size_t(f)];
}

} // namespace

std::string vocabName(Tvocab family, int32_t code) {
  if (family == Tvocab::tool) return osText().toolname(code);
  const TvocabFamily& f = legacyVocabFamily(family);
  for (const TvocabRow& r : f.rows)
    if (r.code == code && !(r.flags & R)) return r.name;
  return f.otherName;
}

int32_t vocabCode(Tvocab family, const std::string& name) {
  if (family == Tvocab::tool) return osText().toolcode(name);
  const TvocabFamily& f = legacyVocabFamily(family);
  const std::string text = f.anyCase ? asciiLower(name) : name;
  if (family == Tvocab::captionChoice) {
    // Rows up to 20 exactly; then "data…" and "external data…" whatever follows
    // (a column name after a colon).
    for (const TvocabRow& r : f.rows)
      if (r.code <= 20 && text == r.name) return r.code;
    if (text.rfind("data", 0) == 0) return 21;
    if (text.rfind("external data", 0) == 0) return 22;
    return f.otherCode;
  }
  for (const TvocabRow& r : f.rows)
    if (!(r.flags & W) && text == (f.anyCase ? asciiLower(r.name) : std::string(r.name)))
      return r.code;
  return f.otherCode;
}

const char* vocabNameFn(Tvocab family) {
  return legacyVocabFamily(family).nameFn;
}
const char* vocabCodeFn(Tvocab family) {
  return legacyVocabFamily(family).codeFn;
}

std::vector<TvocabEntry> vocabRows(Tvocab family) {
  std::vector<TvocabEntry> out;
  for (const TvocabRow& r : legacyVocabFamily(family).rows)
    out.push_back({r.code, r.name, bool(r.flags & W), bool(r.flags & R)});
  return out;
}

std::string vocabOtherName(Tvocab family) {
  return legacyVocabFamily(family).otherName;
}
int32_t vocabOtherCode(Tvocab family) {
  return legacyVocabFamily(family).otherCode;
}
bool vocabAnyCase(Tvocab family) {
  return legacyVocabFamily(family).anyCase;
}

} // namespace korvane::r_style
