// Text, caption and fill records of the resolved legacy style: TFontData,
// TarrowData, TpanelData, TcaptionData and TFillData.
#include <string>

#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleDef_internal.h"

namespace korvane::r_style {

using namespace sdef;

// ---------------------------------------------------------------------------
TFontData::TFontData(Tstyledef* sd) : fsd(sd) {
  clear();
}

void TFontData::clear() {
  const TstyleMan& m = styleman();
  font = m.defFontName;
  bold = italic = outline = underline = false;
  colour = 0, tint = 100, opacity = 100;
  outlinecolour = 0, outlinetint = 100;
  outlinewidth = 3;
  height = m.defFontSize;
  hJustify = 0, vjustify = 0;
  percentSize = 100;
  effect = 0;
}

void TFontData::assign(const TFontData& fd) {
  Tstyledef* keep = fsd;
  *this = fd;
  fsd = keep;
}

void TFontData::setProperty(const std::string& key, const std::string& value) {
  if (key == "font")
    font = value;
  else if (key == "bold")
    bold = boolean(value);
  else if (key == "italic")
    italic = boolean(value);
  else if (key == "outline")
    outline = boolean(value);
  else if (key == "underline")
    underline = boolean(value);
  else if (key == "colour")
    sdef::colour(value, colour, tint);
  else if (key == "opacity")
    opacity = integer(value);
  else if (key == "outline colour")
    sdef::colour(value, outlinecolour, outlinetint);
  else if (key == "outline width")
    outlinewidth = num(value);
  else if (key == "height")
    height = num(value);
  else if (key == "hjustify")
    hJustify = vocabCode(Tvocab::justify, value);
  else if (key == "vjustify")
    vjustify = vocabCode(Tvocab::justify, value);
  else if (key == "percent size")
    percentSize = integer(value);
  else if (key == "effect")
    effect = vocabCode(Tvocab::textEffect, value);
}

void TFontData::slideProperty(const std::string& key, const std::string& value, double percent) {
  if (key == "height")
    slideNum(height, value, percent);
  else if (key == "outline width")
    slideNum(outlinewidth, value, percent);
  else if (key == "colour")
    slideColour(colour, value, percent);
  else if (key == "outline colour")
    slideColour(outlinecolour, value, percent);
}

void TFontData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  const TstyleMan& m = styleman();
  list(out, parent, "font", m.defFontName, parentCode + 201);
  list(out, parent, "bold", "no (yes, no)", parentCode + 202);
  list(out, parent, "italic", "no (yes, no)", parentCode + 203);
  list(out, parent, "outline", "no (yes, no)", parentCode + 204);
  list(out, parent, "underline", "no (yes, no)", parentCode + 205);
  list(out, parent, "colour", "black", parentCode + 206);
  list(out, parent, "opacity", "100", parentCode + 207);
  list(out, parent, "outline colour", "black", parentCode + 208);
  list(out, parent, "outline width", "3", parentCode + 209);
  list(out, parent, "height", dec(m.defFontSize), parentCode + 210);
  list(out, parent, "hjustify", "centre (left, centre, right)", parentCode + 211);
  list(out, parent, "vjustify", "centre (top, centre, bottom)", parentCode + 212);
  list(out, parent, "percent size", "100", parentCode + 213);
  list(out, parent, "effect", "none (none, halo, gray halo, black halo)", parentCode + 214);
}

// ---------------------------------------------------------------------------
TarrowData::TarrowData(Tstyledef* sd) : fsd(sd) {
  clear();
}

void TarrowData::clear() {
  tipType = 4;
  colour = 0;
  curved = false;
  linewidth = 0.4, size = 3;
}

void TarrowData::setProperty(const std::string& key, const std::string& value) {
  if (key == "type")
    tipType = vocabCode(Tvocab::arrow, value);
  else if (key == "colour")
    colour = styleman().colourFromName(value);
  else if (key == "line width")
    linewidth = num(value);
  else if (key == "size")
    size = num(value);
  else if (key == "curved")
    curved = value == "yes";
}

void TarrowData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  list(out, parent, "type", vocabName(Tvocab::arrow, tipType), parentCode + 401);
  list(out, parent, "colour", "black", parentCode + 402);
  list(out, parent, "line width", "0.4", parentCode + 403);
  list(out, parent, "size", "3", parentCode + 404);
  list(out, parent, "curved", "no", parentCode + 405);
}

// ---------------------------------------------------------------------------
TpanelData::TpanelData(Tstyledef* sd) : fsd(sd), linedata(std::make_unique<TLineData>(sd)) {
  clear();
}

TpanelData::~TpanelData() = default;

void TpanelData::clear() {
  colour = 0xFFFFFF, tint = 100, opacity = 100;
  shadow = 0, vmargin = 0.8, hmargin = 1.5;
  backType = 1;
  linedata->clear();
}

void TpanelData::setProperty(const std::string& key, const std::string& value) {
  std::string prefix, rest;
  if (split(key, prefix, rest)) {
    if (prefix == "border") linedata->setProperty(rest, value);
    return;
  }
  if (key == "type")
    backType = vocabCode(Tvocab::captionBack, value);
  else if (key == "colour")
    sdef::colour(value, colour, tint);
  else if (key == "opacity")
    opacity = integer(value);
  else if (key == "vmargin")
    vmargin = num(value);
  else if (key == "hmargin")
    hmargin = num(value);
  else if (key == "shadow")
    shadow = num(value);
}

void TpanelData::slideProperty(const std::string& key, const std::string& value, double percent) {
  std::string prefix, rest;
  if (split(key, prefix, rest)) {
    if (prefix == "border") linedata->slideProperty(rest, value, percent);
  } else if (key == "colour") {
    slideColour(colour, value, percent);
  }
}

void TpanelData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  list(out, parent, "type",
       vocabName(Tvocab::captionBack, 1) + " (" + names(Tvocab::captionBack, 0, 2) + ")",
       parentCode + 301);
  list(out, parent, "colour", "white", parentCode + 302);
  list(out, parent, "opacity", "100", parentCode + 303);
  list(out, parent, "vmargin", "0.8", parentCode + 304);
  list(out, parent, "hmargin", "1.5", parentCode + 305);
  list(out, parent, "shadow", "0", parentCode + 306);
  linedata->properties(join(parent, "border"), out, parentCode + 20);
}

// ---------------------------------------------------------------------------
TcaptionData::TcaptionData(Tstyledef* sd) : fsd(sd) {
  clear();
  font = std::make_unique<TFontData>(sd);
  panel = std::make_unique<TpanelData>(sd);
  panel->opacity = 60;
}

TcaptionData::~TcaptionData() = default;

TSymbolData& TcaptionData::symbolRec() {
  if (!symbol) {
    symbol = std::make_unique<TSymbolData>(fsd);
    symbol->setProperty("type", "none");
    symbol->symbolType = "none";
  }
  return *symbol;
}

void TcaptionData::clear() {
  location = 1;
  labeloffsetX = 0, labelOffsetY = 0;
  pointLabelOffsetY = -styleman().defPointLabelOffset;
  rotation = 0;
  lineJustify = 50;
  if (arrow) arrow->clear();
  if (font) font->clear();
  if (panel) {
    panel->clear();
    panel->opacity = 60;
  }
  if (symbol) {
    symbol->clear();
    symbol->setProperty("type", "none");
    symbol->symbolType = "none";
  }
}

void TcaptionData::setProperty(const std::string& key, const std::string& value) {
  std::string prefix, rest;
  if (split(key, prefix, rest)) {
    if (prefix == "panel")
      panel->setProperty(rest, value);
    else if (prefix == "symbol")
      symbolRec().setProperty(rest, value);
    else if (prefix == "arrow") {
      if (!arrow) arrow = std::make_unique<TarrowData>(fsd);
      arrow->setProperty(rest, value);
    } else {
      setProperty(rest, value);
    }
    return;
  }
  if (key == "line justify") {
    lineJustify = num(value);
  } else if (key == "location") {
    location = vocabCode(Tvocab::lineJustify, value);
  } else if (key == "offset x") {
    labeloffsetX = num(value);
  } else if (key == "offset y") {
    labelOffsetY = num(value);
    if (fsd && fsd->obType == 1) pointLabelOffsetY = labelOffsetY;
  } else if (key == "point offset y") {
    pointLabelOffsetY = num(value);
  } else if (key == "rotation") {
    rotation = num(value);
  } else {
    font->setProperty(key, value);
  }
}

void TcaptionData::slideProperty(const std::string& key, const std::string& value, double percent) {
  std::string prefix, rest;
  if (split(key, prefix, rest)) {
    if (prefix == "panel")
      panel->slideProperty(rest, value, percent);
    else
      font->slideProperty(rest, value, percent);
    return;
  }
  font->slideProperty(key, value, percent);
}

void TcaptionData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  list(out, parent, "line justify", "50", parentCode + 501);
  list(out, parent, "location",
       vocabName(Tvocab::lineJustify, 1) + " (" + names(Tvocab::lineJustify, 0, 4) + ")",
       parentCode + 502);
  list(out, parent, "offset x", "0", parentCode + 503);
  list(out, parent, "offset y", "0", parentCode + 504);
  list(out, parent, "arrow x", "0", parentCode + 505);
  list(out, parent, "arrow y", "0", parentCode + 506);
  list(out, parent, "tip size", "3.5", parentCode + 507);
  list(out, parent, "rotation", "0", parentCode + 508);
  list(out, parent, "arrow",
       vocabName(Tvocab::arrow, 0) + " (none, bubble, simple, " + "sharp arrow, blob, ring",
       parentCode + 509);
  list(out, parent, "arrow path",
       vocabName(Tvocab::arrowPath, 5) + " (straight line, " + "curved line, orthogonal line)",
       parentCode + 510);
  font->properties(parent, out, parentCode + 1000);
  panel->properties(join(parent, "panel"), out, parentCode + 1000);
  symbolRec().properties(join(parent, "symbol"), out, parentCode + 1000);
  if (!arrow) arrow = std::make_unique<TarrowData>(fsd);
  arrow->properties(join(parent, "arrow"), out, parentCode + 1000);
}

// ---------------------------------------------------------------------------
TFillData::TFillData(Tstyledef* sd) : fsd(sd) {
  clear();
}

// Frees what the fill owns; the manager's defaults are not consulted here,
// so a fill may go at any time, also while the program ends.
TFillData::~TFillData() = default;

namespace {

TLineData& fillHatch(std::unique_ptr<TLineData>& h, Tstyledef* fsd) {
  if (!h) {
    h = std::make_unique<TLineData>(fsd);
    h->linetype = 20;
  }
  return *h;
}

TSymbolData& fillSymbol(std::unique_ptr<TSymbolData>& s, Tstyledef* fsd) {
  if (!s) s = std::make_unique<TSymbolData>(fsd);
  return *s;
}

} // namespace

void TFillData::clear() {
  const TstyleMan& m = styleman();
  filltype = 1;
  opacity = m.defOpacity;
  colour = m.defaultColour;
  tint = 100;
  randomness = 0;
  dotsize = 0.3;
  dotsizerandomness = dotspacerandomness = 0;
  dotcolour = 0, dottint = 100;
  dotspacing = 1;
  edgewidth = 0;
  edgecolour = 65280, edgetint = 100;
  edgeopacity = 10;
  edgegraded = edgeout = hassecondhatch = hassecondsymbol = symbolsspillout = false;
  secondSD.reset();
  secondfill.clear();
  hatch.reset(), hatch2.reset(), symbol.reset(), symbol2.reset();
}

void TFillData::setProperty(const std::string& key, const std::string& value) {
  std::string prefix, rest;
  if (split(key, prefix, rest)) {
    if (prefix == "hatch")
      fillHatch(hatch, fsd).setProperty(rest, value);
    else if (prefix == "hatch2")
      fillHatch(hatch2, fsd).setProperty(rest, value);
    else if (prefix == "symbol")
      fillSymbol(symbol, fsd).setProperty(rest, value);
    else if (prefix == "symbol2")
      fillSymbol(symbol2, fsd).setProperty(rest, value);
    return;
  }
  if (key == "type") {
    filltype = vocabCode(Tvocab::fill, value);
    if (filltype == 9) fillSymbol(symbol, fsd);
  } else if (key == "opacity") {
    opacity = integer(value);
  } else if (key == "colour") {
    sdef::colour(value, colour, tint);
  } else if (key == "randomness") {
    randomness = num(value);
  } else if (key == "dot colour") {
    sdef::colour(value, dotcolour, dottint);
  } else if (key == "dot size") {
    dotsize = num(value);
  } else if (key == "dot size randomness") {
    dotsizerandomness = num(value);
  } else if (key == "dot space randomness") {
    dotspacerandomness = num(value);
  } else if (key == "dot spacing") {
    dotspacing = num(value);
  } else if (key == "edge width") {
    edgewidth = num(value);
  } else if (key == "edge colour") {
    sdef::colour(value, edgecolour, edgetint);
  } else if (key == "edge tint") {
    edgetint = integer(value);
  } else if (key == "edge opacity") {
    edgeopacity = integer(value);
  } else if (key == "edge graded") {
    edgegraded = boolean(value);
  } else if (key == "edge out") {
    edgeout = boolean(value);
  } else if (key == "has second hatch") {
    hassecondhatch = boolean(value);
  } else if (key == "has second symbol") {
    hassecondsymbol = boolean(value);
  } else if (key == "symbols spill out") {
    symbolsspillout = boolean(value);
  } else if (key == "second fill") {
    secondfill = value;
  }
}

void TFillData::slideProperty(const std::string& key, const std::string& value, double percent) {
  std::string prefix, rest;
  if (split(key, prefix, rest)) {
    if (prefix == "hatch")
      fillHatch(hatch, fsd).slideProperty(rest, value, percent);
    else if (prefix == "hatch2")
      fillHatch(hatch2, fsd).slideProperty(rest, value, percent);
    else if (prefix == "symbol")
      fillSymbol(symbol, fsd).slideProperty(rest, value, percent);
    else if (prefix == "symbol2")
      fillSymbol(symbol2, fsd).slideProperty(rest, value, percent);
    return;
  }
  if (key == "colour")
    slideColour(colour, value, percent);
  else if (key == "dot colour")
    slideColour(dotcolour, value, percent);
  else if (key == "edge colour")
    slideColour(edgecolour, value, percent);
  else if (key == "randomness")
    slideNum(randomness, value, percent);
  else if (key == "dot size")
    slideNum(dotsize, value, percent);
  else if (key == "dot size randomness")
    slideNum(dotsizerandomness, value, percent);
  else if (key == "dot space randomness")
    slideNum(dotspacerandomness, value, percent);
  else if (key == "dot spacing")
    slideNum(dotspacing, value, percent);
  else if (key == "edge width")
    slideNum(edgewidth, value, percent);
}

void TFillData::properties(const std::string& parent, TidStrings& out, int64_t parentCode) {
  const TstyleMan& m = styleman();
  list(out, parent, "type", vocabName(Tvocab::fill, 1) + " (" + names(Tvocab::fill, 0, 10) + ")",
       parentCode + 601);
  list(out, parent, "opacity", std::to_string(m.defOpacity), parentCode + 602);
  list(out, parent, "colour", "light yellow", parentCode + 603);
  list(out, parent, "randomness", "0", parentCode + 604);
  list(out, parent, "dot colour", "black", parentCode + 605);
  list(out, parent, "dot size", "0.3", parentCode + 606);
  list(out, parent, "dot size randomness", "0", parentCode + 607);
  list(out, parent, "dot space randomness", "0", parentCode + 608);
  list(out, parent, "dot spacing", "1", parentCode + 609);
  list(out, parent, "edge width", "0", parentCode + 610);
  list(out, parent, "edge colour", "green", parentCode + 611);
  list(out, parent, "edge tint", "100", parentCode + 612);
  list(out, parent, "edge opacity", "10", parentCode + 613);
  list(out, parent, "edge graded", "no (yes, no)", parentCode + 614);
  list(out, parent, "edge out", "no (yes, no)", parentCode + 615);
  list(out, parent, "has second hatch", "no (yes, no)", parentCode + 616);
  list(out, parent, "has second symbol", "no(yes, no)", parentCode + 617);
  list(out, parent, "symbols spill out", "no (yes, no)", parentCode + 618);
  list(out, parent, "second fill", "", parentCode + 619);
  fillHatch(hatch, fsd).properties(join(parent, "hatch"), out, parentCode + 2000);
  fillHatch(hatch2, fsd).properties(join(parent, "hatch2"), out, parentCode + 3000);
  fillSymbol(symbol, fsd).properties(join(parent, "symbol"), out, parentCode + 4000);
  fillSymbol(symbol2, fsd).properties(join(parent, "symbol2"), out, parentCode + 5000);
}

} // namespace korvane::r_style
