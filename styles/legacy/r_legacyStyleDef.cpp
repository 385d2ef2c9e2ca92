// The resolved legacy style: clearing, applying key=value pairs (with the
// optional recording of changed keys), the resolved line list, the key
// listing, sliding and refreshing from the style's set.
#include "styles/legacy/r_legacyStyleDef.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/r_messages.h"
#include "styles/legacy/r_legacyStyleDef_internal.h"
#include "styles/legacy/r_legacyStyleSet.h"

namespace korvane::r_style {

using namespace sdef;

namespace {

// The key of a "key=value" line: the text before its first "=".
std::string styleDefKey(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(0, eq);
}

// Removes every line of the key (compared exactly), then appends key=value
// when the value is not the key's default.
void styleDefRecord(TStrings& lines, const std::string& key, const std::string& value,
                    const std::string& def) {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&key](const std::string& l) { return styleDefKey(l) == key; }),
              lines.end());
  if (value != def) lines.push_back(key + "=" + value);
}

} // namespace

Tstyledef::Tstyledef() {
  styleman();
  clear();
}

// Frees the records only, and hands the manager its default style back when
// this was its current one; a style may go at any time, also while the
// program ends.
Tstyledef::~Tstyledef() {
  if (TstyleMan* m = stylemanIfMade(); m && m->styleDef() == this) m->setStyleDef(nullptr);
}

void Tstyledef::clear() {
  Fill.reset(), Line.reset(), Symbol.reset(), Text.reset(), cap.reset();
  obType = 6;
  caption = styleman().defLegendCaption;
  description.clear(), name.clear(), category.clear(), basedon.clear();
  previewscale = 10000;
  sizeOnTheGround = false;
  showInLegend = true;
  hidden = false;
  priority = 0;
  styleNum = 0;
  thisdef.clear(), basedondef.clear(), modifiers.clear(), resList.clear();
  rectangularPreview = true;
  straightPreview = false;
}

TFillData& Tstyledef::fillRec() {
  if (!Fill) Fill = std::make_unique<TFillData>(this);
  return *Fill;
}
TFancyLineData& Tstyledef::lineRec() {
  if (!Line) Line = std::make_unique<TFancyLineData>(this);
  return *Line;
}
TSymbolData& Tstyledef::symbolRec() {
  if (!Symbol) Symbol = std::make_unique<TSymbolData>(this);
  return *Symbol;
}
TcaptionData& Tstyledef::captionRec() {
  if (!cap) cap = std::make_unique<TcaptionData>(this);
  return *cap;
}
TFontData& Tstyledef::textRec() {
  if (!Text) Text = std::make_unique<TFontData>(this);
  return *Text;
}

// In order: "preview" is ignored; recording (numbers normalised to six
// decimals with "."); the change handler; "based on" stops; a top-level
// key; a dotted key handed to its record. A "fill.second fill" of a style
// in a set resolves the named polygon style as the fill's second style,
// unless that style is already being resolved further up (then there is no
// second style).
void Tstyledef::setProperty(const std::string& key, const std::string& valueIn) {
  if (key == "preview") return;
  std::string value = valueIn;
  if (storeValues || storeModifiedValues) {
    TstyleMan& m = styleman();
    if (m.PropertyType(key) == 6)
      value = osNumbers().DoubleToStrUK(osNumbers().StrToDoubleUK(value), 6);
    const std::string def = m.defProp(obType, key, basedondef);
    if (storeValues) styleDefRecord(thisdef, key, value, def);
    if (storeModifiedValues) styleDefRecord(modifiers, key, value, def);
  }
  if (onChanged) {
    modifiedKey = key;
    onChanged(this);
  }
  if (key == "based on") return;
  std::string prefix, rest;
  if (!split(key, prefix, rest)) {
    if (key == "type") {
      obType = vocabCode(Tvocab::object, value);
      if (obType == 1) symbolRec();
    } else if (key == "caption") {
      caption = value;
    } else if (key == "description") {
      description = value;
      std::replace(description.begin(), description.end(), '|', '\r');
    } else if (key == "size on ground") {
      sizeOnTheGround = boolean(value);
    } else if (key == "show in legend") {
      showInLegend = boolean(value);
    } else if (key == "priority") {
      priority = integer(value);
    } else if (key == "style number") {
      double d;
      if (osNumbers().StrToDoubleUK(value, d)) styleNum = d;
    } else if (key == "preview scale") {
      previewscale = num(value);
    } else if (key == "rectangular preview") {
      rectangularPreview = straightPreview = boolean(value);
    } else if (key == "straight preview") {
      straightPreview = boolean(value);
    } else if (key == "hidden") {
      hidden = boolean(value);
    } else if (key == "category") {
      category = value;
    }
    return;
  }
  if (prefix == "fill") {
    TFillData& f = fillRec();
    f.setProperty(rest, value);
    if (rest == "second fill" && ssr) {
      const int32_t at = ssr->IndexOf(6, f.secondfill);
      if (at >= 0 && ssr->resolving(at)) {
        f.secondSD.reset();
      } else {
        if (!f.secondSD) f.secondSD = std::make_unique<Tstyledef>();
        ssr->getStyleDef(*f.secondSD, 6, f.secondfill);
      }
    }
  } else if (prefix == "line") {
    lineRec().setProperty(rest, value);
  } else if (prefix == "symbol") {
    symbolRec().setProperty(rest, value);
  } else if (prefix == "caption") {
    captionRec().setProperty(rest, value);
  } else if (prefix == "text") {
    textRec().setProperty(rest, value);
  }
}

void Tstyledef::setProperties(const TStrings& lines) {
  for (const std::string& line : lines) {
    std::string rest = line;
    if (line.find('=') == std::string::npos) {
      setProperty(line, "");
      continue;
    }
    const std::string key = osText().GetnextEx(rest, '=');
    setProperty(key, osText().Trim(rest));
  }
}

void Tstyledef::setProperties(const std::string& text) {
  TStrings lines;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) end = text.size();
    if (end > from) lines.push_back(text.substr(from, end - from));
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    from = end + 1;
  }
  setProperties(lines);
}

void Tstyledef::revert(const std::string& key) {
  auto drop = [&key](TStrings& l) {
    l.erase(std::remove_if(l.begin(), l.end(),
                           [&key](const std::string& s) { return styleDefKey(s) == key; }),
            l.end());
  };
  if (storeValues) drop(thisdef);
  if (storeModifiedValues) drop(modifiers);
}

const TStrings& Tstyledef::getResolved() {
  resList.clear();
  resList.push_back("type=" + vocabName(Tvocab::object, obType));
  std::unordered_set<std::string> keys{"type"};
  for (const std::string& l : modifiers) {
    resList.push_back(l);
    keys.insert(styleDefKey(l));
  }
  for (const TStrings* from : {&thisdef, &basedondef})
    for (const std::string& l : *from)
      if (keys.insert(styleDefKey(l)).second) resList.push_back(l);
  return resList;
}

void Tstyledef::properties(TidStrings& out) {
  const TstyleMan& m = styleman();
  list(out, "", "type", "polygon (polygon, line, point, text)", 120001);
  list(out, "", "caption", m.defLegendCaption, 120002);
  list(out, "", "description", "", 120003);
  list(out, "", "size on ground", "no (yes, no)", 120004);
  list(out, "", "show in legend", "yes (yes, no)", 120005);
  list(out, "", "priority", "0", 120006);
  list(out, "", "style number", "0", 120007);
  list(out, "", "preview scale", "10000", 120008);
  list(out, "", "rectangular preview", "yes (yes, no)", 120009);
  list(out, "", "straight preview", "no (yes, no)", 120010);
  fillRec().properties("fill", out, 100000);
  lineRec().properties("line", out, 100000);
  symbolRec().properties("symbol", out, 100000);
  captionRec().properties("caption", out, 100000);
  textRec().properties("text", out, 100000);
}

void Tstyledef::slideProperty(const std::string& key, const std::string& value, double percent) {
  std::string prefix, rest;
  if (!split(key, prefix, rest)) return;
  if (prefix == "fill")
    fillRec().slideProperty(rest, value, percent);
  else if (prefix == "line")
    lineRec().slideProperty(rest, value, percent);
  else if (prefix == "symbol")
    symbolRec().slideProperty(rest, value, percent);
  else if (prefix == "caption")
    captionRec().slideProperty(rest, value, percent);
  else if (prefix == "text")
    textRec().slideProperty(rest, value, percent);
}

bool Tstyledef::refresh() {
  std::function<void(Tstyledef*)> handler = std::move(onChanged);
  onChanged = nullptr;
  bool ok = false;
  if (!ssr) {
    korvane::log("Tstyledef.refresh needs styles");
  } else {
    const bool keepValues = storeValues, keepModified = storeModifiedValues;
    storeValues = storeModifiedValues = false;
    const TStrings mods = modifiers;
    ok = mods.empty() ? ssr->getStyleDef(*this, obType, name)
                      : ssr->getStyleDef(*this, obType, name, mods);
    if (!ok) korvane::log("Tstyledef.refresh: no style \"" + name + "\" in the set");
    storeValues = keepValues, storeModifiedValues = keepModified;
  }
  onChanged = std::move(handler);
  return ok;
}

} // namespace korvane::r_style
