#include "editors/r_rangePage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing/r_Data.h"
#include "editors/r_stylePage.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"

namespace korvane {

namespace {

constexpr int32_t rangePageColour = 0xC8DCC8; // RGB (200, 220, 200)

bool rangePageHatch(int32_t fill) {
  return fill >= f_lefthatch && fill <= f_crosshatch;
}

bool rangePageSymbols(int32_t fill) {
  return fill == f_symbols || (fill >= f_deciduous && fill <= f_marsh);
}

bool rangePageDashed(int32_t type) {
  return type >= l_Dashed && type <= 24;
}

// The value the selection's styles share for a code, else -1.
int32_t rangePageShared(const TmicroArray& ma, int32_t code) {
  if (ma.getcount() == 0) return -1;
  const int32_t v = ma.getItem(0)->getvalue(code);
  for (int32_t i = 1; i < ma.getcount(); ++i)
    if (ma.getItem(i)->getvalue(code) != v) return -1;
  return v;
}

// A length box: its number replaces the remembered value; anything else
// (empty, malformed, not finite) leaves it in force.
void rangePageRead(const Tedit* box, double& value) {
  double v = 0;
  if (osNumbers().StrToDouble(box->text(), v) && std::isfinite(v)) value = v;
}

// A style number box: a whole number a style can hold, else -1.
int32_t rangePageNumber(const Tedit* box) {
  int32_t v = -1;
  if (!osNumbers().StrToInt(box->text(), v) || v < 0 || v > 9999) return -1;
  return v;
}

std::string rangePageShow(double v) {
  if (v < 0) return std::string();
  return fixedText(v, 2);
}

} // namespace

TmicroRange::TmicroRange(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = rangePageColour;
  auto route = [this](void* sender) { doClick(sender); };
  tabs = new Ttabs(this);
  tabs->colour = rangePageColour;
  nameT = tabs->add(osText().wd("styles", "Name"), range_name);
  fillT = tabs->add(osText().wd("styles", "Fill"), range_fill);
  hatchT = tabs->add(osText().wd("styles", "Hatch"), range_hatch);
  lineT = tabs->add(osText().wd("styles", "Line"), range_line);
  symbolT = tabs->add(osText().wd("styles", "Symbol"), range_symbol);
  textt = tabs->add(osText().wd("styles", "Text object"), range_text);
  tabs->onTab = route;
  auto combo = [&] {
    auto* b = new TcomboBox(this);
    b->onClick = route;
    return b;
  };
  fillStyleBox = combo();
  fillStyleBox->DropDownCount = 17;
  linestylebox = combo();
  symbolStyleBox = combo();
  symbolStyleBox->DropDownCount = 20;
  auto colourBut = [&](const char* caption) {
    auto* b = new TcolourButton(this);
    b->setCaption(osText().wd("styles", caption) + "  ");
    b->withNoColour = true;
    b->onSelect = route;
    return b;
  };
  fillMinBut = colourBut("Start colour");
  fillMaxBut = colourBut("Finish colour");
  opacityBox = new TsliderLite(this);
  opacityBox->min = 0;
  opacityBox->max = 100;
  opacityBox->setStep(1);
  opacityBox->setDec(0);
  opacityBox->units = "%";
  opacityBox->rightMargin = osScreen().gp(40);
  opacityBox->onChange = route;
  auto edit = [&](int32_t numeric) {
    auto* e = new Tedit(this);
    e->numeric = numeric;
    e->onChange = route;
    return e;
  };
  for (Tedit** e : {&lineMinEdit, &lineMaxEdit, &spaceMinEdit, &spaceMaxEdit, &dashMinEdit,
                    &dashMaxEdit, &gapMinEdit, &gapMaxEdit, &sizeMinEdit, &sizeMaxEdit})
    *e = edit(edit_real);
  nameedit = edit(edit_general);
  numMinEdit = edit(edit_integer);
  numMaxEdit = edit(edit_integer);
  ww = std::make_unique<TwordWrapLite>();
  onResize = [this](Tcontrol&) { doResize(); };
  doResize();
  selectTab(range_fill);
}

TmicroRange::~TmicroRange() = default;

int32_t TmicroRange::tabId() const {
  return tabs->selectedTab() != nullptr ? tabs->selectedTab()->id : 0;
}

bool TmicroRange::tabEnabled(int32_t id) const {
  const Ttab* t = tabs->getIDtab(id);
  return t != nullptr && !t->grayed;
}

void TmicroRange::selectTab(int32_t id) {
  Ttab* t = tabs->getIDtab(id);
  if (t == nullptr) return;
  t->grayed = false;
  if (tabs->selectedTab() == t)
    showTab(id);
  else
    tabs->setSel(t); // its onTab shows the controls
}

void TmicroRange::makeTextControls() {
  if (fp != nullptr) return;
  auto route = [this](void* sender) { doClick(sender); };
  fp = new TfontPick(this);
  fp->setname(osScreen().ffontname);
  fp->onChange = route;
  auto check = [&](const char* caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("styles", caption));
    b->setColour(rangePageColour);
    b->onClick = route;
    return b;
  };
  boldBox = check("bold");
  italicBox = check("italic");
  outlineBox = check("outline");
  doResize();
}

void TmicroRange::setma(TmicroArray* selection) {
  fma = selection != nullptr && selection->getcount() >= 2 ? selection : nullptr;
  obType = fma != nullptr ? fma->getItem(0)->obtype : 0;
  numMin = numMax = fillType = linetype = hatchType = symbolType = -1;
  fillmin = fillMax = lineMin = lineMax = hatchMin = hatchMax = -1;
  symbolMin = symbolMax = textMin = textMax = -1;
  for (double* d : {&lineMinMM, &lineMaxMM, &hatchMinMM, &hatchMaxMM, &SpaceMinMM, &spaceMaxMM,
                    &dashMinMM, &dashMaxMM, &gapMinMM, &gapMaxMM, &HdashMinMM, &HdashMaxMM,
                    &HgapMinMM, &HgapMaxMM, &symbolMinMM, &symbolMaxMM})
    *d = -1;
  filling = true;
  fillT->grayed = obType != o_polyGon;
  lineT->grayed = obType != o_line && obType != o_polyGon;
  textt->grayed = obType != o_text;
  hatchT->grayed = true;
  symbolT->grayed = true;
  for (Tedit* e : {nameedit, numMinEdit, numMaxEdit}) e->setText("");
  filling = false;
  if (fma == nullptr) {
    tabs->redrawtabs();
    Invalidate();
    return;
  }
  if (obType == o_point) {
    symbolType = rangePageShared(*fma, symbol_type);
    selectTab(range_symbol);
  } else if (obType == o_line) {
    // The Line tab shows "unchanged" first; the shared type the next time.
    selectTab(range_line);
    linetype = rangePageShared(*fma, line_type);
  } else if (obType == o_polyGon) {
    fillType = rangePageShared(*fma, fill_type);
    linetype = rangePageShared(*fma, line_type);
    int64_t sum = 0;
    for (int32_t i = 0; i < fma->getcount(); ++i) sum += fma->getItem(i)->getvalue(fill_opacity);
    const int32_t mean = int32_t(std::llround(double(sum) / fma->getcount()));
    hatchT->grayed = !rangePageHatch(fillType);
    if (rangePageHatch(fillType)) hatchType = rangePageShared(*fma, fill_hatch_type);
    symbolT->grayed = !rangePageSymbols(fillType);
    filling = true;
    if (fillType < 0) {
      fillStyleBox->setIndex(0);
    } else {
      fillStyleBox->setIndex(-1);
      for (int32_t i = 0; i < fillStyleBox->Count(); ++i)
        if (fillStyleBox->getID(i) == fillType) {
          fillStyleBox->setIndex(i);
          break;
        }
    }
    opacityBox->setPos(mean);
    filling = false;
    selectTab(range_fill);
  } else if (obType == o_text) {
    makeTextControls();
    selectTab(range_text);
  }
  tabs->redrawtabs();
  Invalidate();
}

void TmicroRange::enableDashes(int32_t type) {
  const bool on = rangePageDashed(type);
  for (Tedit* e : {dashMinEdit, dashMaxEdit, gapMinEdit, gapMaxEdit}) e->SetEnabled(on);
}

void TmicroRange::showTab(int32_t id) {
  filling = true;
  auto show = [](Tcontrol* c, bool on) {
    if (c != nullptr) c->SetVisible(on);
  };
  show(nameedit, id == range_name);
  show(numMinEdit, id == range_name);
  show(numMaxEdit, id == range_name);
  show(fillStyleBox, id == range_fill);
  show(opacityBox, id == range_fill && obType == o_polyGon);
  show(linestylebox, id == range_line || id == range_hatch);
  show(lineMinEdit, id == range_line || id == range_hatch);
  show(lineMaxEdit, id == range_line || id == range_hatch);
  show(dashMinEdit, id == range_line || id == range_hatch);
  show(dashMaxEdit, id == range_line || id == range_hatch);
  show(gapMinEdit, id == range_line || id == range_hatch);
  show(gapMaxEdit, id == range_line || id == range_hatch);
  const bool spacing = id == range_hatch || (id == range_symbol && obType == o_polyGon);
  show(spaceMinEdit, spacing);
  show(spaceMaxEdit, spacing);
  show(sizeMinEdit, id == range_symbol || id == range_text);
  show(sizeMaxEdit, id == range_symbol || id == range_text);
  show(symbolStyleBox,
       id == range_symbol && (obType == o_point || (obType == o_polyGon && fillType == f_symbols)));
  show(fp, id == range_text);
  show(boldBox, id == range_text);
  show(italicBox, id == range_text);
  show(outlineBox, id == range_text);
  show(fillMinBut, id != range_name);
  show(fillMaxBut, id != range_name);
  auto colours = [&](int32_t a, int32_t b) {
    fillMinBut->setcoli(a);
    fillMaxBut->setcoli(b);
  };
  if (id == range_fill) colours(fillmin, fillMax);
  if (id == range_symbol) {
    colours(symbolMin, symbolMax);
    if (symbolStyleBox->Count() == 0) {
      symbolStyleBox->add(osText().wd("styles", "unchanged"), 0);
      if (ms != nullptr && ms->fsymbols) {
        TidStrings names;
        ms->fsymbols->getSymbolNames(names);
        for (const TidItem& n : names) symbolStyleBox->add(n.text, int32_t(n.id));
      }
    }
    symbolStyleBox->setIndex(0);
    if (symbolType >= 0) symbolStyleBox->setselid(symbolType);
  }
  if (id == range_text) colours(textMin, textMax);
  if (id == range_line || id == range_hatch) {
    if (linestylebox->Count() == 0) {
      const std::pair<const char*, int32_t> types[] = {
          {"unchanged", 0},          {"no line", l_none},          {"solid line", l_solid},
          {"dashed line", l_Dashed}, {"dot dash line", l_DotDash}, {"dot dot dash line", 24}};
      for (const auto& t : types) linestylebox->add(osText().wd("styles", t.first), t.second);
    }
    const bool line = id == range_line;
    colours(line ? lineMin : hatchMin, line ? lineMax : hatchMax);
    const int32_t type = line ? linetype : hatchType;
    linestylebox->setIndex(0);
    if (type > 0) linestylebox->setselid(type);
    lineMinEdit->setText(rangePageShow(line ? lineMinMM : hatchMinMM));
    lineMaxEdit->setText(rangePageShow(line ? lineMaxMM : hatchMaxMM));
    dashMinEdit->setText(rangePageShow(line ? dashMinMM : HdashMinMM));
    dashMaxEdit->setText(rangePageShow(line ? dashMaxMM : HdashMaxMM));
    gapMinEdit->setText(rangePageShow(line ? gapMinMM : HgapMinMM));
    gapMaxEdit->setText(rangePageShow(line ? gapMaxMM : HgapMaxMM));
    enableDashes(type);
  }
  filling = false;
  Invalidate();
}

int32_t TmicroRange::spacingCode() const {
  return rangePageHatch(fillType) ? fill_hatch_spacing : fill_symbol_spacing;
}

int32_t TmicroRange::symbolCode(int32_t pointCode, int32_t polyCode) const {
  return obType == o_point ? pointCode : polyCode;
}

void TmicroRange::changed() {
  if (onchange) onchange(this);
}

void TmicroRange::writeColours() {
  const int32_t id = tabId();
  const int32_t a = fillMinBut->getcolI(), b = fillMaxBut->getcolI();
  int32_t code = 0;
  switch (id) {
  case range_fill:
    fillmin = a, fillMax = b, code = fill_colour;
    break;
  case range_line:
    lineMin = a, lineMax = b, code = line_colour;
    break;
  case range_hatch:
    hatchMin = a, hatchMax = b, code = fill_hatch_colour;
    break;
  case range_symbol:
    symbolMin = a, symbolMax = b, code = symbolCode(symbol_colour, fill_symbol_colour);
    break;
  case range_text:
    textMin = a, textMax = b, code = text_colour;
    break;
  default:
    return;
  }
  if (a < 0) return;
  if (b < 0)
    fma->setValue(code, a);
  else
    fma->setColourRange(code, a, b);
  changed();
}

void TmicroRange::writeLengths(Tedit* minEdit, Tedit* maxEdit, double& start, double& finish,
                               int32_t code) {
  rangePageRead(minEdit, start);
  rangePageRead(maxEdit, finish);
  if (start < 0) return;
  // Hundredths held within what a style stores; graded in 64 bits.
  if (finish < 0)
    fma->setValue(code, lengthCode(start));
  else
    fma->setRange(code, lengthCode(start), lengthCode(finish));
  changed();
}

void TmicroRange::writeNumbers() {
  numMin = rangePageNumber(numMinEdit);
  numMax = rangePageNumber(numMaxEdit);
  if (numMin < 0) return;
  if (numMax < 0)
    fma->setValue(style_styleNum, numMin);
  else
    fma->setRange(style_styleNum, numMin, numMax);
  changed();
}

void TmicroRange::doClick(void* sender) {
  if (filling) return;
  if (auto* t = static_cast<Ttab*>(sender); t != nullptr && tabs->indexOf(t) >= 0) {
    showTab(t->id);
    return;
  }
  if (fma == nullptr) return;
  const int32_t id = tabId();
  if (sender == linestylebox) {
    const int32_t row = linestylebox->getIndex();
    const int32_t type = row <= 0 ? -1 : linestylebox->getselId();
    (id == range_hatch ? hatchType : linetype) = type;
    enableDashes(type);
    if (type < 0) return;
    fma->setValue(id == range_hatch ? fill_hatch_type : line_type, type);
    changed();
  } else if (sender == fillStyleBox) {
    // "unchanged" and "empty fill" share id 0: the first row is told by place.
    const int32_t row = fillStyleBox->getIndex();
    if (row <= 0) {
      fillType = -1;
    } else {
      fillType = fillStyleBox->getselId();
      fma->setValue(fill_type, fillType);
    }
    hatchT->grayed = !rangePageHatch(fillType);
    symbolT->grayed = !rangePageSymbols(fillType);
    tabs->redrawtabs();
    if (row > 0) changed();
  } else if (sender == symbolStyleBox) {
    const int32_t row = symbolStyleBox->getIndex();
    symbolType = row <= 0 ? -1 : symbolStyleBox->getselId();
    if (symbolType < 0) return;
    fma->setValue(symbolCode(symbol_type, fill_symbol_type), symbolType);
    changed();
  } else if (sender == fillMinBut || sender == fillMaxBut) {
    writeColours();
  } else if (sender == opacityBox) {
    fma->setValue(fill_opacity, std::clamp(opacityBox->getPosi(), 0, 100));
    changed();
  } else if (sender == lineMinEdit || sender == lineMaxEdit) {
    if (id == range_hatch)
      writeLengths(lineMinEdit, lineMaxEdit, hatchMinMM, hatchMaxMM, fill_hatch_width);
    else
      writeLengths(lineMinEdit, lineMaxEdit, lineMinMM, lineMaxMM, line_width);
  } else if (sender == dashMinEdit || sender == dashMaxEdit) {
    if (id == range_hatch)
      writeLengths(dashMinEdit, dashMaxEdit, HdashMinMM, HdashMaxMM, fill_hatch_dash);
    else
      writeLengths(dashMinEdit, dashMaxEdit, dashMinMM, dashMaxMM, line_dash);
  } else if (sender == gapMinEdit || sender == gapMaxEdit) {
    if (id == range_hatch)
      writeLengths(gapMinEdit, gapMaxEdit, HgapMinMM, HgapMaxMM, fill_hatch_gap);
    else
      writeLengths(gapMinEdit, gapMaxEdit, gapMinMM, gapMaxMM, line_gap);
  } else if (sender == spaceMinEdit || sender == spaceMaxEdit) {
    writeLengths(spaceMinEdit, spaceMaxEdit, SpaceMinMM, spaceMaxMM, spacingCode());
  } else if (sender == sizeMinEdit || sender == sizeMaxEdit) {
    if (obType == o_text) {
      double a = symbolMinMM;
      rangePageRead(sizeMinEdit, a);
      if (a >= 0) fma->setValue(text_autoheight, 0);
      writeLengths(sizeMinEdit, sizeMaxEdit, symbolMinMM, symbolMaxMM, text_textheight);
    } else {
      writeLengths(sizeMinEdit, sizeMaxEdit, symbolMinMM, symbolMaxMM,
                   symbolCode(symbol_size, fill_symbol_size));
    }
  } else if (sender == nameedit) {
    fma->setRange(style_name, nameedit->text());
    changed();
  } else if (sender == numMinEdit || sender == numMaxEdit) {
    writeNumbers();
  } else if (fp != nullptr && sender == fp) {
    if (fontman) fma->setValue(text_font, int32_t(fontman->fontID(fp->fontname())));
    changed();
  } else if (boldBox != nullptr &&
             (sender == boldBox || sender == italicBox || sender == outlineBox)) {
    auto* b = static_cast<TcheckBox*>(sender);
    fma->setValue(b == boldBox     ? text_bold
                  : b == italicBox ? text_italic
                                   : text_outline,
                  b->checked() ? 1 : 0);
    changed();
  }
}

void TmicroRange::doResize() {
  const int32_t W = ClientWidth();
  auto gp = [](int32_t v) { return osScreen().gp(v); };
  tabs->SetBounds(1, gp(20), std::max(int32_t(20), W - 1), gp(20));
  const int32_t wide = std::max(int32_t(20), W - gp(8));
  if (fp != nullptr) fp->SetBounds(gp(4), gp(60), wide, gp(40));
  fillStyleBox->SetBounds(gp(4), gp(60), wide, gp(20));
  linestylebox->SetBounds(gp(4), gp(60), wide, gp(20));
  symbolStyleBox->SetBounds(gp(4), gp(60), wide, gp(24));
  fillMinBut->setBounds(gp(4), gp(94));
  fillMaxBut->SetBounds(gp(4), gp(118), fillMinBut->Width(), gp(20));
  opacityBox->SetBounds(gp(4), gp(162), wide, gp(12));
  auto pair = [&](Tedit* a, Tedit* b, int32_t y) {
    a->SetBounds(gp(120), gp(y), gp(50), gp(20));
    b->SetBounds(gp(120), gp(y + 24), gp(50), gp(20));
  };
  pair(lineMinEdit, lineMaxEdit, 162);
  pair(spaceMinEdit, spaceMaxEdit, 210);
  pair(dashMinEdit, dashMaxEdit, 258);
  pair(sizeMinEdit, sizeMaxEdit, 258);
  pair(gapMinEdit, gapMaxEdit, 306);
  nameedit->SetBounds(gp(60), gp(60), std::max(int32_t(20), W - gp(64)), gp(20));
  ww->setwidth(std::max(int32_t(20), W - gp(8)));
  const int32_t helpH = ww->height() > 0 ? ww->height() : gp(60);
  numMinEdit->SetBounds(gp(120), gp(84) + helpH + gp(8), gp(50), gp(20));
  numMaxEdit->SetBounds(gp(120), gp(84) + helpH + gp(32), gp(50), gp(20));
  if (boldBox != nullptr) {
    const int32_t y = opacityBox->Top() + opacityBox->Height() + gp(12);
    boldBox->SetBounds(gp(14), y, std::max(int32_t(20), W - gp(18)), gp(16));
    italicBox->SetBounds(gp(14), y + gp(20), std::max(int32_t(20), W - gp(18)), gp(16));
    outlineBox->SetBounds(gp(14), y + gp(40), std::max(int32_t(20), W - gp(18)), gp(16));
  }
  if (fillStyleBox->Count() == 0) {
    filling = true;
    const std::pair<const char*, int32_t> fills[] = {{"unchanged", 0},
                                                     {"empty fill", f_empty},
                                                     {"solid fill", f_solid},
                                                     {"left sloping hatch", f_lefthatch},
                                                     {"right sloping hatch", f_righthatch},
                                                     {"diagonal cross hatch", f_DiagCrossHatch},
                                                     {"vertical hatch", f_verticalHatch},
                                                     {"horizontal hatch", f_horizontalHatch},
                                                     {"cross hatch", f_crosshatch},
                                                     {"dots", f_dots},
                                                     {"deciduous woodland", f_deciduous},
                                                     {"coniferous woodland", f_conifer},
                                                     {"mixed woodland", f_mixedwood},
                                                     {"pasture", f_pasture},
                                                     {"rocks", f_rocks},
                                                     {"marsh", f_marsh},
                                                     {"symbols", f_symbols}};
    for (const auto& f : fills) fillStyleBox->add(osText().wd("styles", f.first), f.second);
    fillStyleBox->setIndex(0);
    filling = false;
  }
}

void TmicroRange::Paint(Tcanvas& canvas) {
  const int32_t W = ClientWidth(), H = ClientHeight();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(0xFFFFFF);
  canvas.FillRect(TRect{0, 0, W, osScreen().gp(40)});
  canvas.Brush.Color = TColor(rangePageColour);
  canvas.FillRect(TRect{0, osScreen().gp(40), W, H});
  canvas.Pen.Color = TColor(0x808080);
  canvas.MoveTo(0, 0);
  canvas.LineTo(0, H);
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0);
  const char* kind = obType == o_point     ? "points"
                     : obType == o_line    ? "lines"
                     : obType == o_polyGon ? "polygons"
                     : obType == o_text    ? "text objects"
                                           : "";
  canvas.Font.Style = fsBold;
  const std::string head =
      osText().wd("styles", "apply changes to a range of") + " " + osText().wd("general", kind);
  if (fontman)
    fontman->VCentredText(canvas, osScreen().gp(4), 0, osScreen().gp(20), head);
  else
    canvas.TextOut(osScreen().gp(4), 2, head);
  canvas.Font.Style = 0;
  if (!fontman) return;
  TfontMan& f = *fontman;
  auto above = [&](Tcontrol* c, const char* text) {
    if (c != nullptr && c->Visible()) f.CaptionT(canvas, c, osText().wd("styles", text));
  };
  auto left = [&](Tedit* c, const std::string& text, const char* units) {
    if (c == nullptr || !c->Visible()) return;
    f.CaptionL(canvas, c, osText().wd("styles", text), c->Enabled() ? 0 : 0xC0C0C0);
    if (units != nullptr)
      canvas.TextOut(c->Left() + c->Width() + osScreen().gp(4), c->Top() + osScreen().gp(3), units);
  };
  above(fillStyleBox, "fill style");
  above(opacityBox, "opacity");
  above(linestylebox, "line style");
  above(symbolStyleBox, "symbol type");
  above(fp, "font name");
  left(lineMinEdit, "start line width", "mm");
  left(lineMaxEdit, "finish line width", "mm");
  left(dashMinEdit, "start dash length", "mm");
  left(dashMaxEdit, "finish dash length", "mm");
  left(gapMinEdit, "start dash gap", "mm");
  left(gapMaxEdit, "finish dash gap", "mm");
  const bool symbolSpacing = rangePageSymbols(fillType);
  left(spaceMinEdit, symbolSpacing ? "start symbol spacing" : "start hatch spacing", "mm");
  left(spaceMaxEdit, symbolSpacing ? "finish symbol spacing" : "finish hatch spacing", "mm");
  const bool text = obType == o_text;
  left(sizeMinEdit, text ? "start text height" : "start symbol size", text ? "m" : "mm");
  left(sizeMaxEdit, text ? "finish text height" : "finish symbol size", text ? "m" : "mm");
  left(nameedit, "name", nullptr);
  left(numMinEdit, "start style number", nullptr);
  left(numMaxEdit, "finish style number", nullptr);
  if (nameedit->Visible()) {
    ww->canvas = &canvas;
    ww->setwidth(std::max(int32_t(20), W - osScreen().gp(8)));
    const int32_t before = ww->height();
    ww->setvalue(osText().wd(
        "styles", "The value for the name can include # which will be replaced by a serial "
                  "number. You can also include a constant such as \"#+5\" which will add 5 "
                  "to the serial number. For instance you might specify the name as "
                  "\"species #+5 present\"."));
    ww->draw(osScreen().gp(4), osScreen().gp(84));
    ww->canvas = nullptr;
    if (ww->height() != before) doResize();
  }
}

} // namespace korvane
