// Line and symbol records of the resolved legacy style: TLineData,
// TeffectData, TlineEndData, TSymbolData and TFancyLineData.
#include <string>

#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleDef_internal.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacySymbol.h"

namespace korvane::r_style {

using namespace sdef;

// ---------------------------------------------------------------------------
TLineData::TLineData(Tstyledef* sd) : fsd(sd) {
  clear();
}

void TLineData::clear() {
  const TstyleMan& m = styleman();
  linetype = 20;
  colour = 0, tint = 100;
  width = m.defLineWidth, dash = m.defLineDash, gap = m.defLineGap, dot = m.defLineDot;
  spacing = 3;
  withBackLine = false;
  dotcolour = -1, dottint = 100;
  backcolour = 0, backtint = 100;
  backextrawidth = 0;
  autocolour = 0;
}

void TLineData::setProperty(const std::string& key, const std::string& value) {
  if (key == "type") {
    linetype = vocabCode(Tvocab::line, value);
  } else if (key == "width") {
    width = num(value);
    if (!(width > 0)) width = 0.1;
  } else if (key == "dash") {
    dash = num(value);
    if (!(dash > 0)) dash = 3;
  } else if (key == "gap") {
    gap = num(value);
    if (!(gap > 0)) gap = 1.5;
  } else if (key == "dot") {
    dot = num(value);
    if (!(dot >= 0.1)) dot = 0.1;
  } else if (key == "spacing") {
    spacing = num(value);
    if (!(spacing > 0)) spacing = 2;
  } else if (key == "back extra width") {
    backextrawidth = num(value);
  } else if (key == "colour") {
    sdef::colour(value, colour, tint);
  } else if (key == "back colour") {
    sdef::colour(value, backcolour, backtint);
  } else if (key == "dot colour") {
    sdef::colour(value, dotcolour, dottint);
  } else if (key == "back line") {
    withBackLine = boolean(value);
  } else if (key == "autocolour") {
    autocolour = integer(value);
  }
}

void TLineData::slideProperty(const std::string& key, const std::string& value, double percent) {
  if (key == "width")
    slideNum(width, value, percent);
  else if (key == "dash")
    slideNum(dash, value, percent);
  else if (key == "dot")
    slideNum(dot, value, percent);
  else if (key == "spacing")
    slideNum(spacing, value, percent);
  else if (key == "back extra width")
    slideNum(backextrawidth, value, percent);
  else if (key == "gap")
    slideNum(gap, value, percent);
  else if (key == "colour")
    slideColour(colour, value, percent);
  else if (key == "back colour")
    slideColour(backcolour, value, percent);
  else if (key == "dot colour")
    slideColour(dotcolour, value, percent);
}

void TLineData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  const TstyleMan& m = styleman();
  const bool side = parent.find(".right") != std::string::npos ||
                    parent.find(".left") != std::string::npos ||
                    parent.find(".centre") != std::string::npos;
  list(out, parent, "type",
       side ? "none (none, solid, dashed, dots, dot dash, dot dot dash)"
            : "solid (" + names(Tvocab::line, 19, 27) + ")",
       parentCode + 0);
  list(out, parent, "width", dec(m.defLineWidth), parentCode + 1);
  list(out, parent, "dash", dec(m.defLineDash), parentCode + 2);
  list(out, parent, "gap", dec(m.defLineGap), parentCode + 3);
  list(out, parent, "dot", dec(m.defLineDot), parentCode + 4);
  list(out, parent, "spacing", "3", parentCode + 5);
  list(out, parent, "back extra width", "0", parentCode + 6);
  list(out, parent, "colour", "black", parentCode + 7);
  list(out, parent, "back colour", "black", parentCode + 8);
  list(out, parent, "dot colour", "-1", parentCode + 9);
}

// ---------------------------------------------------------------------------
TeffectData::TeffectData(Tstyledef* sd) : fsd(sd) {
  clear();
}

void TeffectData::clear() {
  effectType = 0;
  colourStr = "0";
  width = 6, spacing = 10;
  randomspacing = 0, randomwidth = 0;
}

void TeffectData::assign(const TeffectData* source) {
  clear();
  if (!source) return;
  effectType = source->effectType;
  width = source->width, spacing = source->spacing;
  randomwidth = source->randomwidth, randomspacing = source->randomspacing;
  colourStr = source->colourStr;
}

void TeffectData::setProperty(const std::string& key, const std::string& value) {
  if (key == "type")
    effectType = vocabCode(Tvocab::effect, value);
  else if (key == "width")
    width = num(value);
  else if (key == "spacing")
    spacing = num(value);
  else if (key == "random width")
    randomwidth = integer(value);
  else if (key == "random spacing")
    randomspacing = integer(value);
  else if (key == "colour")
    colourStr = value;
}

void TeffectData::slideProperty(const std::string& key, const std::string& value, double percent) {
  if (key == "width")
    slideNum(width, value, percent);
  else if (key == "spacing")
    slideNum(spacing, value, percent);
}

void TeffectData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  list(out, parent, "type", "none (" + names(Tvocab::effect, 0, 28) + ")", parentCode + 901);
  list(out, parent, "width", "6", parentCode + 902);
  list(out, parent, "spacing", "10", parentCode + 903);
  list(out, parent, "random width", "0", parentCode + 904);
  list(out, parent, "random spacing", "0", parentCode + 905);
  list(out, parent, "colour", "0", parentCode + 906);
}

// ---------------------------------------------------------------------------
TlineEndData::TlineEndData(Tstyledef* sd) : fsd(sd) {
  clear();
}

void TlineEndData::clear() {
  endType = 0;
  size = 3;
}

void TlineEndData::setProperty(const std::string& key, const std::string& value) {
  if (key == "type")
    endType = vocabCode(Tvocab::endtype, value);
  else if (key == "size")
    size = num(value);
}

void TlineEndData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  list(out, parent, "type",
       "none (none, blob, ring, arrow, squat arrow, fine arrow, medium arrow, junction, "
       "roundabout, road junction, hammerhead)",
       parentCode + 701);
  list(out, parent, "size", "3", parentCode + 702);
}

// ---------------------------------------------------------------------------
TSymbolData::TSymbolData(Tstyledef* sd)
    : fsd(sd), ssr(sd ? sd->ssr : nullptr), symb(std::make_unique<Tsymbol>()) {
  clear();
}

TSymbolData::~TSymbolData() = default;

void TSymbolData::clear() {
  const TstyleMan& m = styleman();
  symbolset.clear();
  fontname = "Arial";
  ch = " ";
  filename.clear();
  bm = nullptr;
  colour = 0, tint = 100;
  transparent = true;
  size = m.defSymbolSize;
  rotation = 0;
  spacing = 5;
  bold = italic = false;
  setProperty("type", vocabName(Tvocab::symbol, m.defSymbolCode));
}

void TSymbolData::setProperty(const std::string& key, const std::string& value) {
  if (!fsd || !fsd->ssr) return;
  if (key == "type") {
    symbolType = value;
    Tsymbol* found = nullptr;
    styleman().getSymbol(fsd->ssr, value, found);
    if (found && found != symb.get()) symb->assign(*found);
  } else if (key == "size") {
    const double v = num(value);
    if (v > 0) size = v;
  } else if (key == "spacing") {
    spacing = num(value);
  } else if (key == "rotation") {
    rotation = num(value);
  } else if (key == "colour") {
    sdef::colour(value, colour, tint);
  } else if (key == "font") {
    fontname = value;
  } else if (key == "transparent") {
    transparent = boolean(value);
  } else if (key == "bold") {
    bold = boolean(value);
  } else if (key == "italic") {
    italic = boolean(value);
  } else if (key == "char") {
    ch = value;
  } else if (key == "filename") {
    filename = value;
    bm = nullptr;
    for (const Tstylesetrec::Tbitmap& b : fsd->ssr->fBitmaps)
      if (b.name == value) bm = b.bm.get();
  }
}

void TSymbolData::slideProperty(const std::string& key, const std::string& value, double percent) {
  if (key == "size")
    slideNum(size, value, percent);
  else if (key == "spacing")
    slideNum(spacing, value, percent);
  else if (key == "rotation")
    slideNum(rotation, value, percent);
  else if (key == "colour")
    slideColour(colour, value, percent);
}

void TSymbolData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  const TstyleMan& m = styleman();
  const std::string def = vocabName(Tvocab::symbol, m.defSymbolCode);
  list(out, parent, "type", def + " ({custom symbol name}, " + names(Tvocab::symbol, 0, 200) + ")",
       parentCode + 101);
  list(out, parent, "size", dec(m.defSymbolSize), parentCode + 102);
  list(out, parent, "spacing", "5", parentCode + 103);
  list(out, parent, "rotation", "0", parentCode + 104);
  list(out, parent, "colour", "black", parentCode + 105);
  list(out, parent, "font", "", parentCode + 106);
  list(out, parent, "transparent", "yes (yes, no)", parentCode + 107);
  list(out, parent, "bold", "no (yes, no)", parentCode + 108);
  list(out, parent, "italic", "no (yes, no)", parentCode + 109);
}

// ---------------------------------------------------------------------------
TFancyLineData::TFancyLineData(Tstyledef* sd) : fsd(sd) {
  clear();
}

TFancyLineData::~TFancyLineData() = default;

void TFancyLineData::clear() {
  symbolOrientation = 0;
  curved = false;
  maxgap = 10;
  startEnd.reset(), finishEnd.reset();
  base.reset(), right.reset(), left.reset(), centre.reset();
  righteffect.reset(), lefteffect.reset(), centreeffect.reset();
  symbol.reset(), symbol2.reset();
}

TLineData& TFancyLineData::baseLine() {
  if (!base) base = std::make_unique<TLineData>(fsd);
  return *base;
}

namespace {

// A side or centre line made on demand shows only once its type is set.
TLineData& fancySideLine(std::unique_ptr<TLineData>& l, Tstyledef* fsd) {
  if (!l) {
    l = std::make_unique<TLineData>(fsd);
    l->linetype = 19;
  }
  return *l;
}

template <class T> T& fancyMade(std::unique_ptr<T>& r, Tstyledef* fsd) {
  if (!r) r = std::make_unique<T>(fsd);
  return *r;
}

// "right", "right effect": which side a prefix names (0 none) and whether it
// names that side's effect.
int32_t fancySide(const std::string& prefix, bool& effect) {
  static const char* const sides[] = {"right", "left", "centre"};
  effect = false;
  for (int32_t i = 0; i < 3; ++i) {
    if (prefix == sides[i]) return i + 1;
    if (prefix == std::string(sides[i]) + " effect") {
      effect = true;
      return i + 1;
    }
  }
  return 0;
}

} // namespace

void TFancyLineData::setProperty(const std::string& key, const std::string& value) {
  std::string prefix, rest;
  if (!split(key, prefix, rest)) {
    if (key == "symbol orientation") {
      symbolOrientation = vocabCode(Tvocab::alignment, value);
    } else if (key == "max gap") {
      maxgap = num(value);
    } else if (key == "curved") {
      curved = boolean(value);
    } else if (key == "has second symbol") {
      hassecondsymbol = boolean(value);
    } else {
      baseLine().setProperty(key, value);
      if (base->linetype == 25 && !symbol) symbol = std::make_unique<TSymbolData>(fsd);
    }
    return;
  }
  bool effect = false;
  if (const int32_t side = fancySide(prefix, effect)) {
    if (!effect && rest.rfind("effect.", 0) == 0) {
      effect = true;
      rest = rest.substr(7);
    }
    std::unique_ptr<TeffectData>& e = side == 1   ? righteffect
                                      : side == 2 ? lefteffect
                                                  : centreeffect;
    std::unique_ptr<TLineData>& l = side == 1 ? right : side == 2 ? left : centre;
    if (effect)
      fancyMade(e, fsd).setProperty(rest, value);
    else
      fancySideLine(l, fsd).setProperty(rest, value);
  } else if (prefix == "start") {
    fancyMade(startEnd, fsd).setProperty(rest, value);
  } else if (prefix == "finish") {
    fancyMade(finishEnd, fsd).setProperty(rest, value);
  } else if (prefix == "symbol") {
    fancyMade(symbol, fsd).setProperty(rest, value);
  } else if (prefix == "symbol2") {
    fancyMade(symbol2, fsd).setProperty(rest, value);
  }
}

void TFancyLineData::slideProperty(const std::string& key, const std::string& value,
                                   double percent) {
  std::string prefix, rest;
  if (!split(key, prefix, rest)) {
    baseLine().slideProperty(key, value, percent);
    return;
  }
  bool effect = false;
  if (const int32_t side = fancySide(prefix, effect)) {
    if (!effect && rest.rfind("effect.", 0) == 0) {
      effect = true;
      rest = rest.substr(7);
    }
    std::unique_ptr<TeffectData>& e = side == 1   ? righteffect
                                      : side == 2 ? lefteffect
                                                  : centreeffect;
    std::unique_ptr<TLineData>& l = side == 1 ? right : side == 2 ? left : centre;
    if (effect)
      fancyMade(e, fsd).slideProperty(rest, value, percent);
    else
      fancySideLine(l, fsd).slideProperty(rest, value, percent);
  } else if (prefix == "symbol") {
    fancyMade(symbol, fsd).slideProperty(rest, value, percent);
  } else if (prefix == "symbol2") {
    fancyMade(symbol2, fsd).slideProperty(rest, value, percent);
  }
}

void TFancyLineData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  baseLine().properties(parent, out, parentCode + 10000);
  list(out, parent, "symbol orientation",
       "upright (upright, vertical axis follows line, horizontal axis follows line)",
       parentCode + 801);
  list(out, parent, "max gap", "10", parentCode + 802);
  list(out, parent, "curved", "no (yes, no)", parentCode + 803);
  fancyMade(startEnd, fsd).properties(join(parent, "start"), out, parentCode + 11000);
  fancyMade(finishEnd, fsd).properties(join(parent, "finish"), out, parentCode + 11500);
  fancySideLine(right, fsd).properties(join(parent, "right"), out, parentCode + 12000);
  fancySideLine(left, fsd).properties(join(parent, "left"), out, parentCode + 13000);
  fancySideLine(centre, fsd).properties(join(parent, "centre"), out, parentCode + 14000);
  fancyMade(righteffect, fsd).properties(join(parent, "right effect"), out, parentCode + 15000);
  fancyMade(lefteffect, fsd).properties(join(parent, "left effect"), out, parentCode + 16000);
  fancyMade(centreeffect, fsd).properties(join(parent, "centre effect"), out, parentCode + 17000);
  fancyMade(symbol, fsd).properties(join(parent, "symbol"), out, parentCode + 18000);
  fancyMade(symbol2, fsd).properties(join(parent, "symbol2"), out, parentCode + 19000);
}

} // namespace korvane::r_style
