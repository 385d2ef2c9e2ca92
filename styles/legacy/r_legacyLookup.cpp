// Style lookup on a legacy set through the manager: resolving by name, uid
// or position, allowable bases, renaming and editing, the default and the
// value type of every property key, and the symbol a point style names.
#include <climits>
#include <string>
#include <unordered_set>

#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacySymbol.h"

namespace korvane::r_style {

namespace {

bool lookupNumber(const std::string& s, int64_t& v) {
  const std::string t = osText().Trim(s);
  if (t.empty()) return false;
  size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
  if (i == t.size() || t.size() > 19) return false;
  for (size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return false;
  v = std::stoll(t);
  return true;
}

// The position of the style a "based on" value refers to: a globalUid above
// 99999, else a uid; -1 for none or for text that is not a number.
int32_t lookupRef(const Tstylesetrec& set, const std::string& value) {
  int64_t n;
  if (!lookupNumber(value, n)) return -1;
  return set.IndexOfGlobal(n);
}

// The value of the key's line in a list (key without case); false when none.
bool lookupLine(const TStrings& lines, const std::string& key, std::string& value) {
  const int32_t i = osNumbers().IndexOfKey(lines, key);
  if (i < 0) return false;
  const std::string& l = lines[size_t(i)];
  const size_t eq = l.find('=');
  value = eq == std::string::npos ? "" : l.substr(eq + 1);
  return true;
}

std::string lookupSix(double d) {
  return osNumbers().DoubleToStrUK(d, 6);
}

// Defaults of a line key (within "line.", "fill.hatch." or a border) with
// the line type given.
std::string lookupLineDefault(const TstyleMan& m, const std::string& k, const std::string& type);

std::string lookupSymbolDefault(const TstyleMan& m, const std::string& k) {
  if (k == "type") return "solid circle";
  if (k == "colour") return "black:100";
  if (k == "size") return lookupSix(m.defSymbolSize);
  if (k == "rotation") return "0";
  if (k == "spacing") return "5";
  return "";
}

std::string lookupLineDefault(const TstyleMan& m, const std::string& k, const std::string& type) {
  if (k == "type") return type;
  if (k == "colour" || k == "dot colour" || k == "back colour") return "black:100";
  if (k == "width") return lookupSix(m.defLineWidth);
  if (k == "dot") return lookupSix(m.defLineDot);
  if (k == "gap") return lookupSix(m.defLineGap);
  if (k == "dash") return lookupSix(m.defLineDash);
  if (k == "spacing") return "3";
  if (k == "back extra width") return "0";
  if (k == "back line" || k == "has second symbol" || k == "curved") return "no";
  if (k == "symbol orientation") return "upright";
  if (k == "effect.type") return "none";
  if (k == "effect.width") return lookupSix(6);
  if (k == "effect.spacing") return lookupSix(10);
  if (k == "effect.random width" || k == "effect.random spacing") return lookupSix(0);
  if (k == "start.type" || k == "finish.type") return "none";
  if (k.rfind("symbol.", 0) == 0) return lookupSymbolDefault(m, k.substr(7));
  if (k.rfind("symbol2.", 0) == 0) return lookupSymbolDefault(m, k.substr(8));
  return "";
}

std::string lookupTextDefault(const TstyleMan& m, int32_t obtype, const std::string& k) {
  if (k == "font") return m.defFontName;
  if (k == "bold" || k == "italic" || k == "outline" || k == "underline") return "no";
  if (k == "colour" || k == "outline colour") return "black:100";
  if (k == "opacity") return "100";
  if (k == "outline width") return "3";
  if (k == "height") return lookupSix(m.defFontSize);
  if (k == "hjustify" || k == "vjustify") return "centre";
  if (k == "location") return "horizontal label";
  if (k == "offset x" || k == "arrow x" || k == "arrow y") return "0";
  if (k == "offset y") return obtype == 1 ? "-8" : "0";
  if (k == "line justify") return "50";
  if (k == "arrow" || k == "effect") return "none";
  if (k == "arrow path") return "curved line";
  if (k == "tip size") return "5";
  return "";
}

std::string lookupFillDefault(const TstyleMan& m, const std::string& k) {
  if (k == "type") return "solid";
  if (k == "colour") return std::to_string(m.defaultColour);
  if (k == "opacity") return std::to_string(m.defOpacity);
  if (k == "randomness" || k == "dot size randomness" || k == "dot space randomness" ||
      k == "edge width")
    return "0";
  if (k == "dot size") return "0.3";
  if (k == "dotcolour") return "black:100";
  if (k == "dot spacing") return "1";
  if (k == "edge colour") return "green:100";
  if (k == "edge opacity") return "10";
  if (k == "edge graded" || k == "edge out" || k == "symbols spill out" ||
      k == "has second hatch" || k == "has second symbol")
    return "no";
  if (k.rfind("hatch.", 0) == 0) return lookupLineDefault(m, k.substr(6), "solid");
  if (k.rfind("hatch2.", 0) == 0) return lookupLineDefault(m, k.substr(7), "solid");
  if (k.rfind("symbol.", 0) == 0) return lookupSymbolDefault(m, k.substr(7));
  if (k.rfind("symbol2.", 0) == 0) return lookupSymbolDefault(m, k.substr(8));
  return "";
}

bool lookupContains(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

} // namespace

bool TstyleMan::styleExists(const Tstylesetrec* ssr, int32_t obtype, const std::string& uid) const {
  if (!ssr) return false;
  for (const auto& s : ssr->list)
    if (s->uid == uid && s->obType == obtype) return true;
  return false;
}

bool TstyleMan::getStyle(Tstylesetrec* ssr, const std::string& name, int32_t obtype,
                         Tstyledef& sd) {
  return ssr && ssr->getStyleDef(sd, obtype, name);
}

bool TstyleMan::getStyle(Tstylesetrec* ssr, const std::string& name, int32_t obtype, Tstyledef& sd,
                         const TStrings& modifiers) {
  return ssr && ssr->getStyleDef(sd, obtype, name, modifiers);
}

bool TstyleMan::getStyle(Tstylesetrec* ssr, const std::string& name, int32_t obtype, Tstyledef& sd,
                         const TStrings&, bool) {
  return ssr && ssr->getStyleDef(sd, obtype, name, true);
}

bool TstyleMan::getStyle(Tstylesetrec* ssr, const std::string& uid, Tstyledef& sd) {
  if (!ssr) return false;
  const int32_t i = ssr->IndexOfUid(uid);
  return i >= 0 && ssr->getStyleDef(sd, i, TStrings{});
}

bool TstyleMan::getStyle(Tstylesetrec* ssr, const std::string& name, Tstyledef& sd,
                         const TStrings& modifiers, int32_t obtype, bool allownew) {
  if (!ssr) return false;
  return allownew ? ssr->getStyleDef(sd, obtype, name, true)
                  : ssr->getStyleDef(sd, obtype, name, modifiers);
}

bool TstyleMan::quickGetStyle(Tstylesetrec* ssr, const std::string& name, int32_t obType,
                              Tstyledef& sd) {
  return getStyle(ssr, name, obType, sd);
}

bool TstyleMan::quickGetStyle(Tstylesetrec* ssr, int64_t id, Tstyledef& sd) {
  if (!ssr || ssr->getcount() == 0) {
    sd.clear();
    return false;
  }
  int32_t i = ssr->IndexOfUid(std::to_string(id));
  if (i < 0) i = 0;
  return ssr->getStyleDef(sd, i, TStrings{});
}

bool TstyleMan::getDefaultStyle(int32_t obType, Tstyledef& sd) {
  sd.clear();
  sd.obType = obType;
  return sd.refresh();
}

void TstyleMan::getAllowableBasedOn(Tstylesetrec* ssr, const std::string& uid,
                                    std::vector<std::pair<std::string, Tstylerec*>>& out) {
  out.clear();
  if (!ssr) return;
  const int32_t at = ssr->IndexOfUid(uid);
  if (at < 0) return;
  const Tstylerec* self = ssr->list[size_t(at)].get();
  for (const auto& cand : ssr->list) {
    if (cand.get() == self || cand->obType != self->obType) continue;
    std::string cur = cand->read("based on");
    bool ok = true;
    std::unordered_set<const Tstylerec*> visited{cand.get()};
    while (!cur.empty()) {
      if (cur == uid) {
        ok = false;
        break;
      }
      const int32_t i = lookupRef(*ssr, cur);
      if (i < 0) break;
      const Tstylerec* b = ssr->list[size_t(i)].get();
      if (!visited.insert(b).second) break;
      cur = b->read("based on");
    }
    if (ok) out.emplace_back(cand->uid, cand.get());
  }
}

bool TstyleMan::CanBeBasedOn(Tstylesetrec* ssr, int32_t, const std::string& listId,
                             const std::string& basedon) {
  if (!ssr || ssr->IndexOfUid(listId) < 0 || basedon == listId) return false;
  std::string cur = basedon;
  std::unordered_set<const Tstylerec*> visited;
  for (;;) {
    const int32_t i = lookupRef(*ssr, cur);
    if (i < 0) return false;
    const Tstylerec* b = ssr->list[size_t(i)].get();
    if (!visited.insert(b).second) return true;
    cur = b->read("based on");
    if (cur == listId) return false;
    if (cur.empty() || cur == "none") return true;
  }
}

int32_t TstyleMan::GetPriority(Tstylesetrec* ssr, const std::string& name, int32_t obtype) {
  Tstyledef sd;
  if (!getStyle(ssr, name, obtype, sd)) return 0;
  return osNumbers().StrToInt(getProperty(sd, "priority"));
}

bool TstyleMan::RenameStyle(Tstylesetrec* ssr, int32_t obtype, const std::string& oldname,
                            const std::string& newname) {
  if (!ssr || ssr->IndexOf(obtype, newname) >= 0) return false;
  const int32_t i = ssr->IndexOf(obtype, oldname);
  if (i < 0) return false;
  ssr->list[size_t(i)]->write("name", newname);
  for (const auto& s : ssr->list)
    if (s->obType == obtype && s->read("based on") == oldname) s->write("based on", newname);
  ssr->doChange();
  return true;
}

void TstyleMan::setProperty(Tstylesetrec* ssr, const std::string& uid, const std::string& key,
                            const std::string& value) {
  if (!ssr) return;
  const int32_t i = ssr->IndexOfUid(uid);
  if (i < 0) return;
  ssr->list[size_t(i)]->write(key, value);
  ssr->doChange();
}

void TstyleMan::setProperty(Tstylesetrec* ssr, int32_t obtype, const std::string& name,
                            const std::string& key, const std::string& value) {
  if (!ssr) return;
  const int32_t i = ssr->IndexOf(obtype, name);
  if (i < 0) return;
  ssr->list[size_t(i)]->write(key, value);
  ssr->doChange();
}

void TstyleMan::deleteStyle(Tstylesetrec* ssr, int32_t obtype, const std::string& name) {
  if (!ssr) return;
  const int32_t i = ssr->IndexOf(obtype, name);
  if (i >= 0) ssr->delete_(i);
}

std::string TstyleMan::getProperty(const Tstyledef& sd, const std::string& key) const {
  std::string v;
  if (lookupLine(sd.modifiers, key, v) || lookupLine(sd.thisdef, key, v) ||
      lookupLine(sd.basedondef, key, v))
    return v;
  return defProp(key);
}

int32_t TstyleMan::PropertyType(const std::string& key) const {
  const size_t dot = key.rfind('.');
  const std::string p = dot == std::string::npos ? key : key.substr(dot + 1);
  auto is = [&p](std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (p == w) return true;
    return false;
  };
  auto has = [&p](std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (lookupContains(p, w)) return true;
    return false;
  };
  int32_t t = 6;
  if (has({"colour"})) t = 51;
  if (has({"type"})) t = 1;
  if (has({"attribute"})) t = 1;
  if (is({"description", "caption", "location", "hjustify", "vjustify", "chart", "effect"})) t = 1;
  if (has({"back line", "has second symbol", "size on ground", "show in legend"})) t = 5;
  if (is({"priority"})) t = 3;
  if (is({"style number"})) t = 6;
  if (has({"edge graded", "edge out", "has second"})) t = 5;
  if (is({"curved"})) t = 5;
  if (has({"spill"})) t = 5;
  if (is({"rectangular preview", "straight preview"})) t = 5;
  if (is({"arrow", "arrow path"})) t = 1;
  if (is({"bold", "italic", "underline", "outline"})) t = 5;
  if (is({"filename", "second fill", "font", "char"})) t = 1;
  if (has({"opacity"})) t = 3;
  if (has({"start", "finish", "orientation"})) t = 1;
  if (is({"transparent"})) t = 5;
  return t;
}

std::string TstyleMan::defProp(int32_t obtype, const std::string& key,
                               const TStrings& basedOn) const {
  std::string v;
  if (lookupLine(basedOn, key, v)) return v;
  return defProp(obtype, key);
}

std::string TstyleMan::defProp(int32_t obtype, const std::string& key) const {
  const size_t dot = key.find('.');
  if (dot == std::string::npos) {
    if (key == "based on") return "none";
    if (key == "type") return "polygon";
    if (key == "size on ground") return "no";
    if (key == "show in legend") return "yes";
    if (key == "priority" || key == "style number") return "0";
    if (key == "preview scale") return "10000";
    if (key == "rectangular preview") return obtype == 2 ? "no" : obtype == 6 ? "yes" : "";
    return "";
  }
  const std::string group = key.substr(0, dot), k = key.substr(dot + 1);
  if (group == "fill") return lookupFillDefault(*this, k);
  if (group == "line") {
    for (const char* side : {"left.", "right.", "centre."})
      if (k.rfind(side, 0) == 0)
        return lookupLineDefault(*this, k.substr(std::char_traits<char>::length(side)), "none");
    return lookupLineDefault(*this, k, "solid");
  }
  if (group == "symbol") return lookupSymbolDefault(*this, k);
  if (group == "text")
    return k.find('.') == std::string::npos ? lookupTextDefault(*this, obtype, k) : "";
  if (group == "caption") {
    if (k.find('.') == std::string::npos) return lookupTextDefault(*this, obtype, k);
    if (k.rfind("panel.", 0) == 0) {
      const std::string pk = k.substr(6);
      if (pk == "colour") return "white";
      if (pk == "opacity") return "100";
      if (pk == "vmargin") return "0.8";
      if (pk == "hmargin") return "1.5";
      if (pk == "type") return "rectangular panel";
      if (pk.rfind("border.", 0) == 0) return lookupLineDefault(*this, pk.substr(7), "solid");
    }
    return "";
  }
  return "";
}

int32_t TstyleMan::defPropI(const std::string& key) const {
  return osNumbers().StrToInt(defProp(key));
}

double TstyleMan::defPropD(const std::string& key) const {
  double d = 0;
  const std::string v = defProp(key);
  if (v.find(',') != std::string::npos || !osNumbers().StrToDoubleUK(v, d)) return 0;
  return d;
}

bool TstyleMan::getSymbol(Tstylesetrec* ssr, Tstylerec* sr, Tsymbol*& sym) {
  fsym->clear();
  fsym->ssr = ssr;
  std::string text;
  if (sr)
    for (const std::string& l : sr->a) text += l + "\r\n";
  fsym->setdef(text);
  fsym->ssr = ssr;
  if (ssr)
    for (const auto& e : fsym->elements) {
      if (e->bitmapfile.empty()) continue;
      for (const Tstylesetrec::Tbitmap& b : ssr->fBitmaps)
        if (b.name == e->bitmapfile) e->bm = b.bm.get();
    }
  fsym->fname = sr ? sr->read("name") : "";
  sym = fsym.get();
  return true;
}

bool TstyleMan::getSymbol(Tstylesetrec* ssr, const std::string& name, Tsymbol*& sym) {
  int64_t n;
  if (ssr && lookupNumber(name, n)) {
    const int32_t i = ssr->IndexOfGlobal(n);
    if (i >= 0) {
      getSymbol(ssr, ssr->list[size_t(i)].get(), sym);
      return false;
    }
  }
  TsymbolMan& sm = symbolMan();
  std::string basic = sm.basicSymbols.size() > 1 ? sm.basicSymbols[1].first : "solid circle";
  const std::string want = osText().FoldCase(name);
  for (const auto& [n2, code] : sm.basicSymbols)
    if (osText().FoldCase(n2) == want) {
      basic = n2;
      break;
    }
  sym = &sm.getbasic(basic);
  sym->ssr = ssr;
  return true;
}

} // namespace korvane::r_style
