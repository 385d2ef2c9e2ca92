// Typed style records: setProperty, getDefault and clear of every record,
// and TFancyStyleData's load, loadCaption, getDefault and clear.
#include "styles/r_styleData.h"

#include <algorithm>

#include "drawing/r_DataSymbols.h"
#include "graphics/r_Font.h"

namespace korvane {

namespace {

double hundredths(int32_t v) {
  return v / 100.0;
}

// The font manager's name for a font identifier; "Arial" without a manager.
std::string fontNameOfId(int32_t id) {
  return fontman ? fontman->fontnameFromId(uint32_t(id)) : std::string("Arial");
}

int32_t arialIdentifier() {
  return int32_t(fontman ? fontman->fontID("Arial") : TfontMan::fontId("Arial"));
}

// The slot of a code in a block of 20 (negative codes give no slot).
int32_t slot20(int32_t code) {
  return code >= 0 ? code % 20 : -1;
}

} // namespace

// ---------------------------------------------------------------------------
// TLineData

TLineData::TLineData() {
  changed = true;
}

void TLineData::setdefault(int32_t type) {
  defaultType = type;
  linetype = type;
}

void TLineData::setProperty(int32_t code, int32_t value) {
  changed = true;
  switch (slot20(code)) {
  case 0:
    linetype = value;
    break;
  case 1:
    width = hundredths(value);
    break;
  case 2:
    dash = hundredths(value);
    break;
  case 3:
    gap = hundredths(value);
    break;
  case 4:
    dot = hundredths(value);
    break;
  case 5:
    spacing = hundredths(value == 0 ? 300 : value);
    break;
  case 6:
    backextrawidth = hundredths(value);
    break;
  case 7:
    colour = value;
    break;
  case 8:
    backcolour = value;
    break;
  case 9:
    dotcolour = value;
    break;
  case 10:
    opacity = value;
    break;
  case 11:
    withback = value > 0;
    break;
  case 12:
    withsymbols = value > 0;
    break;
  default:
    break;
  }
}

int32_t TLineData::getDefault(int32_t code) const {
  switch (slot20(code)) {
  case 0:
    return defaultType;
  case 1:
    return 20;
  case 2:
    return 200;
  case 3:
    return 100;
  case 4:
    return 50;
  case 5:
    return 300;
  case 9:
    return -1;
  case 10:
    return 100;
  default:
    return 0;
  }
}

void TLineData::clear() {
  if (!changed) return;
  linetype = defaultType;
  width = 0.2;
  dash = 2;
  gap = 1;
  dot = 0.5;
  spacing = 3;
  backextrawidth = 0;
  colour = 0;
  backcolour = 0;
  dotcolour = -1;
  opacity = 100;
  withback = false;
  withsymbols = false;
  changed = false;
}

// ---------------------------------------------------------------------------
// TeffectData

TeffectData::TeffectData() {
  changed = true;
}

void TeffectData::setProperty(int32_t code, int32_t value) {
  changed = true;
  switch (slot20(code)) {
  case 1:
    effecttype = value;
    break;
  case 2:
    width = hundredths(value);
    break;
  case 3:
    spacing = hundredths(value);
    break;
  case 4:
    randomwidth = value;
    break;
  case 5:
    randomspacing = value;
    break;
  case 6:
    opacity = value;
    break;
  case 7:
    colour = value;
    break;
  default:
    break;
  }
}

int32_t TeffectData::getDefault(int32_t code) const {
  switch (slot20(code)) {
  case 2:
    return 600;
  case 3:
    return 1000;
  case 6:
    return 100;
  default:
    return 0;
  }
}

void TeffectData::clear() {
  if (!changed) return;
  effecttype = 0;
  width = 6;
  spacing = 10;
  randomwidth = 0;
  randomspacing = 0;
  opacity = 100;
  colour = 0;
  changed = false;
}

// ---------------------------------------------------------------------------
// TSymbolData

TSymbolData::TSymbolData() {
  changed = true;
}

TSymbolData::~TSymbolData() = default;

void TSymbolData::setdefault(int32_t type) {
  defaultType = type;
  symboltype = type;
}

void TSymbolData::setProperty(int32_t code, int32_t value) {
  changed = true;
  switch (slot20(code)) {
  case 1:
    symboltype = value;
    if (value == 999) custom = std::make_unique<TsymbolElements>();
    break;
  case 2:
    size = hundredths(value <= 30 ? 400 : value);
    break;
  case 3:
    spacing = hundredths(value <= 30 ? 500 : value);
    break;
  case 4:
    rotation = hundredths(value);
    break;
  case 5:
    colour = value;
    break;
  case 6:
    font = fontNameOfId(value);
    break;
  case 7:
    transparent = value > 0;
    break;
  case 8:
    bold = value > 0;
    break;
  case 9:
    italic = value > 0;
    break;
  case 10:
    character = uint16_t(value);
    break;
  case 11:
    align = value;
    break;
  case 12:
    randomness = value;
    break;
  case 13:
    customid = value;
    break;
  case 14:
    insertionx = value;
    break;
  case 15:
    insertiony = value;
    break;
  case 16:
    spacingtype = value;
    break;
  default:
    break;
  }
}

int32_t TSymbolData::getDefault(int32_t code) const {
  switch (slot20(code)) {
  case 1:
    return defaultType;
  case 2:
    return 400;
  case 3:
    return 500;
  case 6:
    return arialIdentifier();
  case 7:
    return 1;
  case 10:
    return 32;
  default:
    return 0;
  }
}

void TSymbolData::clear() {
  if (!changed) return;
  symboltype = defaultType;
  size = 4;
  spacing = 5;
  rotation = 0;
  colour = 0;
  font = fontNameOfId(arialIdentifier());
  transparent = true;
  bold = false;
  italic = false;
  character = 32;
  align = 0;
  randomness = 0;
  customid = 0;
  insertionx = 0;
  insertiony = 0;
  spacingtype = 0;
  custom.reset();
  changed = false;
}

// ---------------------------------------------------------------------------
// TFontData

TFontData::TFontData() {
  changed = true;
}

void TFontData::setProperty(int32_t code, int32_t value) {
  changed = true;
  switch (slot20(code)) {
  case 0:
    hidden = value > 0;
    break; // 1220
  case 1:
    font = fontNameOfId(value);
    break;
  case 2:
    bold = value > 0;
    break;
  case 3:
    italic = value > 0;
    break;
  case 4:
    outline = value > 0;
    break;
  case 5:
    underline = value > 0;
    break;
  case 6:
    colour = value;
    break;
  case 7:
    opacity = value;
    break;
  case 8:
    outlinecolour = value;
    break;
  case 9:
    outlinewidth = hundredths(value);
    break;
  case 10:
    height = hundredths(value == 0 ? 200 : value);
    break;
  case 11:
    hjustify = value;
    break;
  case 12:
    vjustify = value;
    break;
  case 13:
    percentsize = value;
    break;
  case 14:
    effect = value;
    break;
  case 15:
    extraspace = value;
    break;
  case 16:
    halo = value > 0;
    break;
  case 17:
    autoheight = value > 0;
    break;
  case 18:
    textheight = hundredths(value == 0 ? 500 : value);
    break;
  default:
    break; // 19: style justification is not stored
  }
}

int32_t TFontData::getDefault(int32_t code) const {
  switch (code >= 0 ? code % 100 : -1) {
  case 1:
    return arialIdentifier();
  case 7:
    return 100;
  case 9:
    return 3;
  case 10:
    return 200;
  case 11:
    return 6;
  case 12:
    return 6;
  case 13:
    return 100;
  case 17:
    return 1;
  case 18:
    return 500;
  default:
    return 0;
  }
}

void TFontData::clear() {
  if (!changed) return;
  font = "Arial";
  bold = italic = outline = underline = false;
  colour = 0;
  opacity = 100;
  outlinecolour = 0;
  outlinewidth = 3;
  height = 2;
  hjustify = 6;
  vjustify = 6;
  percentsize = 100;
  effect = 0;
  extraspace = 0;
  halo = false;
  autoheight = true;
  textheight = 5;
  hidden = false;
  changed = false;
}

void TFontData::assign(const TFontData& other) {
  *this = other;
}

// ---------------------------------------------------------------------------
// TarrowData

TarrowData::TarrowData() {
  changed = true;
}

void TarrowData::setProperty(int32_t code, int32_t value) {
  changed = true;
  switch (slot20(code)) {
  case 1:
    arrowtype = value;
    break;
  case 2:
    colour = value;
    break;
  case 3:
    linewidth = hundredths(value == 0 ? 25 : value);
    break;
  case 4:
    size = hundredths(value == 0 ? 300 : value);
    break;
  case 5:
    curved = value > 0;
    break;
  default:
    break;
  }
}

int32_t TarrowData::getDefault(int32_t code) const {
  switch (slot20(code)) {
  case 1:
    return 8;
  case 3:
    return 25;
  case 4:
    return 300;
  default:
    return 0;
  }
}

void TarrowData::clear() {
  if (!changed) return;
  arrowtype = 8;
  colour = 0;
  linewidth = 0.25;
  size = 3;
  curved = false;
  changed = false;
}

// ---------------------------------------------------------------------------
// TpanelData

TpanelData::TpanelData() {
  changed = true;
}

void TpanelData::setProperty(int32_t code, int32_t value) {
  changed = true;
  if (code % 1000 < 300) {
    border.setProperty(code, value);
    return;
  }
  switch (slot20(code)) {
  case 1:
    paneltype = value;
    break;
  case 2:
    colour = value;
    break;
  case 3:
    opacity = value;
    break;
  case 4:
    vmargin = hundredths(value);
    break;
  case 5:
    hmargin = hundredths(value);
    break;
  case 6:
    shadow = hundredths(value);
    break;
  case 7:
    margin = value;
    break;
  default:
    break;
  }
}

int32_t TpanelData::getDefault(int32_t code) const {
  if (code % 1000 < 300) return border.getDefault(code);
  switch (slot20(code)) {
  case 1:
    return 1;
  case 2:
    return 0xFFFFFF;
  case 3:
    return 100;
  case 4:
    return 80;
  case 5:
    return 150;
  case 7:
    return 33;
  default:
    return 0;
  }
}

void TpanelData::clear() {
  border.clear();
  if (!changed) return;
  paneltype = 1;
  colour = 0xFFFFFF;
  opacity = 100;
  vmargin = 0.8;
  hmargin = 1.5;
  shadow = 0;
  margin = 33;
  changed = false;
}

// ---------------------------------------------------------------------------
// TlineEndData

TlineEndData::TlineEndData() = default;

void TlineEndData::setProperty(int32_t code, int32_t value) {
  switch (slot20(code)) {
  case 1:
    endtype = value;
    break;
  case 2:
    size = hundredths(value == 0 ? 300 : value);
    break;
  default:
    break;
  }
}

int32_t TlineEndData::getDefault(int32_t code) const {
  return slot20(code) == 2 ? 300 : 0;
}

void TlineEndData::clear() {
  endtype = 0;
  size = 3;
}

// ---------------------------------------------------------------------------
// TcaptionData

TcaptionData::TcaptionData() {
  changed = true;
  symbol.symboltype = 1000;
}

void TcaptionData::setProperty(int32_t code, int32_t value) {
  changed = true;
  switch (code >= 0 ? (code % 1000) / 100 : -1) {
  case 0:
  case 3:
    panel.setProperty(code, value);
    break;
  case 1:
    symbol.setProperty(code, value);
    break;
  case 2:
    font.setProperty(code, value);
    break;
  case 4:
    arrow.setProperty(code, value);
    break;
  case 5:
    switch (slot20(code)) {
    case 1:
      linejustify = value;
      break;
    case 2:
      location = value;
      break;
    case 3:
      offsetx = hundredths(value);
      break;
    case 4:
      offsety = hundredths(value);
      break;
    case 8:
      rotation = hundredths(value);
      break;
    default:
      break;
    }
    break;
  default:
    break;
  }
}

int32_t TcaptionData::getDefault(int32_t code) const {
  switch (code >= 0 ? (code % 1000) / 100 : -1) {
  case 0:
  case 3:
    return panel.getDefault(code);
  case 1:
    return symbol.getDefault(code);
  case 2:
    return font.getDefault(code);
  case 4:
    return arrow.getDefault(code);
  case 5:
    return slot20(code) == 1 ? 50 : slot20(code) == 2 ? 1 : 0;
  default:
    return 0;
  }
}

void TcaptionData::clear() {
  symbol.clear();
  symbol.symboltype = 1000;
  if (!changed) return;
  font.clear();
  panel.clear();
  arrow.clear();
  linejustify = 50;
  location = 1;
  offsetx = offsety = 0;
  rotation = 0;
  changed = false;
}

// ---------------------------------------------------------------------------
// TFillData

TFillData::TFillData() {
  changed = true;
  hatch2.setdefault(19);
  symbol2.setdefault(1000);
}

void TFillData::setProperty(int32_t code, int32_t value) {
  changed = true;
  if (code < 0) return;
  switch ((code % 1000) / 100) {
  case 0:
    (code % 10000 < 3000 ? hatch : hatch2).setProperty(code, value);
    break;
  case 1:
    (code % 10000 < 5000 ? symbol : symbol2).setProperty(code, value);
    break;
  case 6:
    switch (code % 30) {
    case 1:
      filltype = value;
      break;
    case 2:
      opacity = std::clamp(value, 0, 100);
      break;
    case 3:
      colour = value;
      break;
    case 4:
      randomness = hundredths(value);
      break;
    case 5:
      dotcolour = value;
      break;
    case 6:
      dotsize = hundredths(value == 0 ? 30 : value);
      break;
    case 7:
      dotsizerandomness = hundredths(value);
      break;
    case 8:
      dotspacerandomness = hundredths(value);
      break;
    case 9:
      dotspacing = hundredths(value == 0 ? 100 : value);
      break;
    case 10:
      edgewidth = hundredths(value);
      break;
    case 11:
      edgecolour = value;
      break;
    case 12:
      edgetint = value;
      break;
    case 13:
      edgeopacity = value;
      break;
    case 14:
      edgegraded = value > 0;
      break;
    case 15:
      edgeout = value > 0;
      break;
    case 16:
      hassecondhatch = value > 0;
      break;
    case 17:
      hassecondsymbol = value > 0;
      break;
    case 18:
      symbolsspillout = value > 0;
      break;
    case 20:
      squarespacing = value > 0;
      break;
    case 21:
      symboltrim = value;
      break;
    case 22:
      polygondots = value;
      break;
    case 23:
      symbolmix = value;
      break;
    default:
      break; // 19: the second fill is not stored
    }
    break;
  default:
    break;
  }
}

int32_t TFillData::getDefault(int32_t code) const {
  if (code < 0) return 0;
  switch ((code % 1000) / 100) {
  case 0:
    return (code % 10000 < 3000 ? hatch : hatch2).getDefault(code);
  case 1:
    return (code % 10000 < 5000 ? symbol : symbol2).getDefault(code);
  case 6:
    switch (code % 30) {
    case 1:
      return 1;
    case 2:
      return 60;
    case 3:
      return 0xDCFFFF;
    case 6:
      return 30;
    case 9:
      return 100;
    case 11:
      return 180;
    case 12:
      return 100;
    case 13:
      return 50;
    case 23:
      return 50;
    default:
      return 0;
    }
  default:
    return 0;
  }
}

void TFillData::clear() {
  hatch.clear();
  hatch2.clear();
  hatch2.linetype = 19;
  symbol.clear();
  symbol2.clear();
  symbol2.symboltype = 1000;
  if (!changed) return;
  filltype = 1;
  opacity = 60;
  colour = 0xDCFFFF;
  randomness = 0;
  dotcolour = 0;
  dotsize = 0.3;
  dotsizerandomness = dotspacerandomness = 0;
  dotspacing = 1;
  edgewidth = 0;
  edgecolour = 180;
  edgetint = 100;
  edgeopacity = 50;
  edgegraded = edgeout = hassecondhatch = hassecondsymbol = symbolsspillout = squarespacing = false;
  symboltrim = 0;
  polygondots = 0;
  symbolmix = 50;
  changed = false;
}

// ---------------------------------------------------------------------------
// TFancyLineData

TFancyLineData::TFancyLineData() {
  changed = true;
  right.setdefault(19);
  left.setdefault(19);
  centre.setdefault(19);
  symbol.setdefault(1000);
  symbol2.setdefault(1000);
}

namespace {

// The part of a styled line that a code reaches; `kind` says which member
// type it is. Shared by setProperty and getDefault so they route alike.
struct TlinePart {
  TLineData* line = nullptr;
  TSymbolData* symbol = nullptr;
  TlineEndData* end = nullptr;
  TeffectData* effect = nullptr;
  bool own = false;
};

TlinePart linePartOf(TFancyLineData& d, int32_t code) {
  TlinePart p;
  if (code < 0) return p;
  const int32_t h = (code % 1000) / 100, t = (code % 10000) / 1000;
  switch (h) {
  case 0:
    if (t == 0)
      p.line = &d.base;
    else if (t == 2)
      p.line = &d.right;
    else if (t == 3)
      p.line = &d.left;
    else if (t == 4)
      p.line = &d.centre;
    break;
  case 1:
    if (t == 8)
      p.symbol = &d.symbol;
    else if (t == 9)
      p.symbol = &d.symbol2;
    break;
  case 2:
    p.end = &d.finish;
    break;
  case 7:
    p.end = &d.start;
    break;
  case 8:
    p.own = true;
    break;
  case 9:
    if (t == 5)
      p.effect = &d.righteffect;
    else if (t == 6)
      p.effect = &d.lefteffect;
    else if (t == 7)
      p.effect = &d.centreeffect;
    break;
  default:
    break;
  }
  return p;
}

} // namespace

void TFancyLineData::setProperty(int32_t code, int32_t value) {
  const TlinePart p = linePartOf(*this, code);
  if (p.line)
    p.line->setProperty(code, value);
  else if (p.symbol)
    p.symbol->setProperty(code, value);
  else if (p.end)
    p.end->setProperty(code, value);
  else if (p.effect)
    p.effect->setProperty(code, value);
  else if (p.own) {
    switch (slot20(code)) {
    case 1:
      symbolorientation = value;
      break;
    case 2:
      maxgap = hundredths(value);
      break;
    case 3:
      curved = value > 0;
      break;
    default:
      break;
    }
  }
}

int32_t TFancyLineData::getDefault(int32_t code) const {
  const TlinePart p = linePartOf(const_cast<TFancyLineData&>(*this), code);
  if (p.line) return p.line->getDefault(code);
  if (p.symbol) return p.symbol->getDefault(code);
  if (p.end) return p.end->getDefault(code);
  if (p.effect) return p.effect->getDefault(code);
  if (p.own) return slot20(code) == 2 ? 1000 : 0;
  return 0;
}

void TFancyLineData::clear() {
  start.clear();
  finish.clear();
  base.clear();
  right.clear();
  left.clear();
  centre.clear();
  symbol.clear();
  symbol2.clear();
  righteffect.clear();
  lefteffect.clear();
  centreeffect.clear();
  if (!changed) return;
  symbolorientation = 0;
  maxgap = 10;
  curved = false;
  changed = false;
}

// ---------------------------------------------------------------------------
// TFancyStyleData

TFancyStyleData::TFancyStyleData()
    : fill(std::make_unique<TFillData>()), line(std::make_unique<TFancyLineData>()),
      symbol(std::make_unique<TSymbolData>()), text(std::make_unique<TFontData>()),
      caption(std::make_unique<TcaptionData>()) {}

TFancyStyleData::~TFancyStyleData() = default;

void TFancyStyleData::clear() {
  uid = 0;
  fill->clear();
  line->clear();
  symbol->clear();
  text->clear();
  caption->clear();
  metres = false;
}

void TFancyStyleData::load(int32_t obTypeIn, Tpoints& values) {
  clear();
  obType = obTypeIn;
  for (TPoint& pair : values) {
    if (pair.x < 100) {
      if (pair.x == 1) uid = pair.y;
      continue;
    }
    if (pair.x == 801) pair.x = 18111; // the line label's orientation is the line symbol's
    const int32_t code = pair.x, value = pair.y;
    const int32_t g = (code % 100000) / 1000;
    if (g == 0 || (g >= 2 && g <= 5))
      fill->setProperty(code, value);
    else if (g == 1)
      caption->setProperty(code, value);
    else if (g == 7)
      text->setProperty(code, value);
    else if (g == 8)
      symbol->setProperty(code, value);
    else if (g >= 10 && g <= 19)
      line->setProperty(code, value);
    else if (code == 20004)
      metres = value > 0;
  }
}

void TFancyStyleData::loadCaption(int32_t obTypeIn, const Tpoints& values) {
  caption->clear();
  metres = false;
  obType = obTypeIn;
  for (const TPoint& pair : values) {
    if (pair.x < 100) continue;
    const int32_t g = (pair.x % 100000) / 1000;
    if (g == 1)
      caption->setProperty(pair.x, pair.y);
    else if (g == 8)
      symbol->setProperty(pair.x, pair.y);
    else if (pair.x == 20004)
      metres = pair.y > 0;
  }
}

int32_t TFancyStyleData::getDefault(int32_t code) const {
  if (code < 100) return 0;
  const int32_t g = code / 1000;
  if (g == 0 || (g >= 2 && g <= 5)) return fill->getDefault(code);
  if (g == 1) return caption->getDefault(code);
  if (g == 7) return text->getDefault(code);
  if (g == 8) return symbol->getDefault(code);
  if (g >= 10 && g <= 19) return line->getDefault(code);
  return 0;
}

} // namespace korvane
