#include "editors/r_symbolPage.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "editors/r_insertionControl.h"
#include "editors/r_pageControls.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

using namespace r_pageControls;

namespace {

int32_t symbolPageRound(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(std::nearbyint(v));
}

void symbolPageEnable(Tcontrol* c, bool on) {
  if (c == nullptr) return;
  if (auto* s = dynamic_cast<TsliderLite*>(c))
    s->setEnable(on);
  else if (auto* b = dynamic_cast<TcheckBox*>(c))
    b->setenabled(on);
  else if (auto* cb = dynamic_cast<TcolourButton*>(c))
    cb->setEnabled(on);
  else if (auto* l = dynamic_cast<TcomboBox*>(c))
    l->setEnabled(on);
}

// The text of a character code, as UTF-8.
std::string symbolPageUtf8(int32_t code) {
  std::string s;
  const uint32_t c = uint32_t(code);
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

} // namespace

TsymbolPage::TsymbolPage(Tcontrol* owner, int32_t group)
    : TstylePage(owner, group - symbol_type), rawSymbolGroup(group),
      symbolGroup(group - symbol_type) {
  passCodes = {fill_randomness, fill_symbolsspillout, fill_squarespacing,
               fill_symboltrim, fill_symbolmix,       sizeonground};
  withBackground = true;
  colour = appState().dlgColour;
  symbolStyleBox = list(this);
  symbolStyleBox->DropDownCount = 16;
  symbolStyleBox->SetItemHeight(osScreen().gp(24));
  symbolStyleBox->TComboBox::onDrawItem = [this](TComboBox&, int32_t i, const TRect& r,
                                                 TOwnerDrawState st) { drawSymbolRow(i, r, st); };
  charBox = list(this);
  charBox->SetItemHeight(osScreen().gp(24));
  charBox->TComboBox::onDrawItem = [this](TComboBox&, int32_t i, const TRect& r,
                                          TOwnerDrawState st) { drawCharRow(i, r, st); };
  fp = new TfontPick(this);
  fp->onChange = [this](void* sender) { doClick(sender); };
  colourBut = r_pageControls::colour(this, osText().wd("styles", "Colour"));
  colourBut->withNoColour = true;
  sizeBox = slider(this, 0.4, 15, 0.1, 1, "mm", false);
  rotBox = slider(this, -180, 180, 1, 0, "\xC2\xB0", false);
  const bool fill1 = group == fill_symbol_type, fill2 = group == fill_symbol2_type;
  const bool line1 = group == line_symbol_type, line2 = group == line_symbol2_type;
  if (fill1 || line1 || line2) spaceBox = slider(this, 1, 50, 0.1, 1, "mm", true);
  if (fill1) {
    randomBox = slider(this, 0, 100, 1, 0, "%", false);
    squareBox = check(this, osText().wd("styles", "Square spacing"));
  }
  if (fill2) mixBox = slider(this, 0, 100, 1, 0, "%", false);
  if (fill1 || fill2) trimBox = list(this);
  if (line1 || line2) alignBox = list(this);
  if (line1) spaceTypeBox = list(this);
  if (group == symbol_type || line1 || line2) {
    insertionControl = new TinsertionControl(this);
    insertionControl->setSymbolGroup(symbolGroup);
    insertionControl->onChange = [this](void* sender) { doClick(sender); };
  }
  onResize = [this](Tcontrol&) { doResize(); };
  updatevalues();
}

bool TsymbolPage::rotationShown() const {
  return rawSymbolGroup != symbol_type || g != nullptr;
}

void TsymbolPage::reenter() {
  symbols = nullptr;
  if (ms != nullptr) {
    symbols = ms->library().getSSS();
    if (ms->fsymbols) ms->fsymbols->StyleSetSymbols = symbols;
  }
  filling = true;
  symbolStyleBox->Clear();
  if (ms != nullptr && ms->fsymbols) {
    TidStrings names;
    ms->fsymbols->getSymbolNames(names, true, true);
    for (const TidItem& n : names) symbolStyleBox->add(n.text, int32_t(n.id));
  }
  symbolStyleBox->setIndex(-1);
  symbolStyleBox->setselid(getValue(symbol_type));
  if (trimBox != nullptr) trimBox->setselid(getValue(fill_symboltrim));
  if (mixBox != nullptr) mixBox->setPos(getValue(fill_symbolmix));
  filling = false;
}

void TsymbolPage::doUnits(bool metres) {
  if (metres) {
    sizeBox->min = 0.4;
    sizeBox->max = 150;
    sizeBox->setStep(0.01);
    sizeBox->setDec(3);
    sizeBox->logarithmic = true;
    sizeBox->units = "m";
    sizeBox->allowHigher = true;
  } else {
    sizeBox->min = 0.4;
    sizeBox->max = 15;
    sizeBox->setStep(0.1);
    sizeBox->setDec(1);
    sizeBox->logarithmic = false;
    sizeBox->units = "mm";
    sizeBox->allowHigher = false;
  }
  if (spaceBox != nullptr) {
    spaceBox->min = 1;
    spaceBox->max = metres ? 250 : 50;
    spaceBox->setStep(metres ? 0.01 : 0.1);
    spaceBox->setDec(metres ? 3 : 1);
    spaceBox->logarithmic = true;
    spaceBox->units = metres ? "m" : "mm";
    spaceBox->allowHigher = metres;
  }
}

void TsymbolPage::refreshFont() {
  filling = true;
  charBox->Clear();
  charMissing = false;
  if (fontman) {
    Tcanvas& cv = fontman->refCanvas(fp->fontname(), 12);
    fontman->CharactersInFont(cv);
    for (const int32_t c : fontman->charsInFont) charBox->add(symbolPageUtf8(c), c);
  }
  charBox->setIndex(-1);
  if (!charBox->various()) {
    charBox->setselid(getValue(symbol_char));
    charMissing = charBox->getIndex() < 0;
  }
  filling = false;
}

void TsymbolPage::chooseCharacter() {
  if (charBox->Count() == 0) refreshFont();
  if (charBox->Count() == 0 || (charBox->getIndex() >= 0 && !charMissing)) return;
  filling = true;
  charBox->setIndex(0);
  filling = false;
  writeValue(symbol_char, charBox->getselId());
  charBox->setVarious(false);
  charMissing = false;
}

void TsymbolPage::Updateinsertion() {
  if (insertionControl == nullptr) return;
  insertionControl->ms = ms;
  if (ma != nullptr)
    insertionControl->setMicroArray(ma);
  else if (mli != nullptr)
    insertionControl->setmli(mli);
  else if (g != nullptr)
    insertionControl->setgob(g);
  else
    insertionControl->unbind();
}

void TsymbolPage::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  auto gp = [](int32_t v) { return osScreen().gp(v); };
  const int32_t m = gp(4), half = W / 2, sw = std::max(int32_t(20), W / 2 - gp(8));
  const int32_t w6 = int32_t(std::lround(0.6 * W));
  int32_t y = gp(22);
  symbolStyleBox->SetBounds(m, y, W - 2 * m, gp(30));
  if (symbolStyleBox->Count() == 0) reenter();
  y += gp(38);
  colourBut->setBounds(m, y);
  sizeBox->SetBounds(half, y, sw, gp(12));
  if (mixBox != nullptr) mixBox->SetBounds(half, y + gp(18), sw, gp(12));
  if (spaceBox != nullptr) {
    y += gp(18);
    spaceBox->SetBounds(half, y, sw, gp(12));
  }
  if (randomBox != nullptr) {
    y += gp(18);
    randomBox->SetBounds(half, y, sw, gp(12));
  }
  if (squareBox != nullptr)
    squareBox->SetBounds(colourBut->Left(), colourBut->Top() + colourBut->Height() + gp(6),
                         W - gp(18), gp(12));
  else
    y += gp(16);
  rotBox->SetVisible(rotationShown());
  if (rotationShown()) {
    y += gp(18);
    rotBox->SetBounds(gp(70), y, W - gp(88), gp(12));
  }
  y += gp(30);
  fp->SetBounds(gp(8), y, w6, gp(24));
  const int32_t fontTop = y;
  y += gp(36);
  charBox->SetBounds(gp(70), y, std::max(int32_t(20), w6 - gp(62)), gp(24));
  filling = true;
  if (trimBox != nullptr) {
    y += gp(36);
    y += gp(28);
    trimBox->SetBounds(half - gp(8), y, half, gp(20));
    if (trimBox->Count() == 0) {
      trimBox->add(osText().wd("styles", "trim symbols to boundary"), f_trim_cut);
      trimBox->add(osText().wd("styles", "let symbols spill over boundary"), f_trim_spill);
      trimBox->add(osText().wd("styles", "wholly contained symbols only"), f_trim_whole);
      trimBox->setselid(getValue(fill_symboltrim));
    }
  } else {
    y += gp(48);
  }
  if (alignBox != nullptr) {
    alignBox->SetBounds(m, y, w6, gp(20));
    if (alignBox->Count() == 0) {
      alignBox->add(osText().wd("styles", "upright"), 0);
      alignBox->add(osText().wd("styles", "vertical axis follows line"), 1);
      alignBox->add(osText().wd("styles", "horizontal axis follows line"), 2);
      alignBox->setselid(getValue(symbol_align));
    }
    y += gp(24);
  }
  if (spaceTypeBox != nullptr) {
    spaceTypeBox->SetBounds(m, y + gp(16), w6, gp(20));
    if (spaceTypeBox->Count() == 0) {
      spaceTypeBox->add(osText().wd("styles", "evenly spaced"), 0);
      spaceTypeBox->add(osText().wd("styles", "symbols at vertices"), 1);
      spaceTypeBox->add(osText().wd("styles", "randomnly spaced"), 100);
      spaceTypeBox->setselid(getValue(symbol_spacingType));
    }
  }
  filling = false;
  if (insertionControl != nullptr) {
    const int32_t L = w6 + 2 * m + gp(8);
    const int32_t side = std::max(int32_t(8), W - L - m);
    insertionControl->SetBounds(L, fontTop, side, side);
  }
  if (previewbm != nullptr)
    previewBox =
        TRect{gp(12), H - gp(12) - previewbm->Height(), gp(12) + previewbm->Width(), H - gp(12)};
  else
    previewBox = TRect{gp(12), H - gp(12) - gp(130), W - gp(12), H - gp(12)};
}

void TsymbolPage::updatevalues() {
  doResize();
  filling = true;
  symbolStyleBox->setVarious(isVarious(symbol_type));
  fp->setVarious(isVarious(symbol_font));
  charBox->setVarious(fp->various() || isVarious(symbol_char));
  sizeBox->setVarious(isVarious(symbol_size));
  rotBox->setVarious(isVarious(symbol_rotation));
  colourBut->setVarious(isVarious(symbol_colour));
  if (alignBox != nullptr) alignBox->setVarious(isVarious(symbol_align));
  if (spaceBox != nullptr) spaceBox->setVarious(isVarious(symbol_spacing));
  if (randomBox != nullptr) randomBox->setVarious(isVarious(symbol_random));
  if (squareBox != nullptr) squareBox->setvarious(isVarious(fill_squarespacing));
  int32_t symbol = -1;
  if (!symbolStyleBox->various()) {
    symbol = getValue(symbol_type);
    symbolStyleBox->setIndex(-1);
    symbolStyleBox->setselid(symbol);
    if (symbolStyleBox->getIndex() < 0 && symbolStyleBox->Count() > 1) symbolStyleBox->setIndex(1);
  }
  fontMissing = false;
  if (!fp->various()) {
    const uint32_t id = uint32_t(getValue(symbol_font));
    std::string name = "Arial";
    if (fontman) {
      name = fontman->fontnameFromId(id);
      // An id that no font here has reads as "Arial"; it is not rewritten.
      fontMissing =
          bound() && symbol == symb_font && id != 0 && id != fontman->arialId && name == "Arial";
    }
    fp->setname(name.empty() ? "Arial" : name);
  }
  filling = false;
  if (symbol == symb_font) refreshFont();
  filling = true;
  if (!charBox->various()) {
    charBox->setselid(getValue(symbol_char));
    charMissing = symbol == symb_font && charBox->getIndex() < 0;
  }
  doUnits(onGround());
  if (!sizeBox->various()) sizeBox->setPos(getValue(symbol_size) / 100.0);
  if (!colourBut->various()) showColour(colourBut, getValue(symbol_colour));
  if (!rotBox->various()) rotBox->setPos(getValue(symbol_rotation) / 100.0);
  if (alignBox != nullptr && !alignBox->various()) alignBox->setselid(getValue(symbol_align));
  if (spaceTypeBox != nullptr) spaceTypeBox->setselid(getValue(symbol_spacingType));
  if (spaceBox != nullptr && !spaceBox->various())
    spaceBox->setPos(getValue(symbol_spacing) / 100.0);
  if (randomBox != nullptr && !randomBox->various()) randomBox->setPos(getValue(symbol_random));
  if (squareBox != nullptr && !squareBox->various())
    squareBox->setchecked(getValue(fill_squarespacing) > 0);
  if (trimBox != nullptr) trimBox->setselid(getValue(fill_symboltrim));
  if (mixBox != nullptr) mixBox->setPos(getValue(fill_symbolmix));
  filling = false;
  Updateinsertion();
  updateButtons();
}

void TsymbolPage::updateButtons() {
  const bool on = bound();
  const int32_t symbol = getValue(symbol_type);
  const bool drawn = on && symbol != symb_none;
  for (Tcontrol* c : std::vector<Tcontrol*>{sizeBox, spaceBox, randomBox, rotBox, squareBox,
                                            alignBox, spaceTypeBox, colourBut})
    symbolPageEnable(c, drawn);
  symbolPageEnable(symbolStyleBox, on);
  symbolPageEnable(trimBox, on);
  symbolPageEnable(mixBox, on);
  const bool font = symbol == symb_font;
  fp->SetVisible(true);
  charBox->SetVisible(true);
  symbolPageEnable(fp, on && font);
  symbolPageEnable(charBox, on && font);
  Invalidate();
}

void TsymbolPage::doClick(void* sender) {
  if (filling || !bound()) return;
  auto* c = static_cast<Tcontrol*>(sender);
  if (insertionControl != nullptr && sender == insertionControl) {
    if (onchange) onchange(insertionControl);
  } else if (sender == symbolStyleBox) {
    const int32_t id = symbolStyleBox->getselId();
    TsymbolElements* s = ms != nullptr && ms->fsymbols ? ms->fsymbols->getSymbol(id) : nullptr;
    if (s != nullptr) {
      writeValue(symbol_insertionx, symbolPageRound(s->insertx));
      writeValue(symbol_insertiony, symbolPageRound(s->inserty));
    }
    writeValue(symbol_type, id);
    symbolStyleBox->setVarious(false);
    if (id == symb_font) {
      fp->setVarious(false);
      chooseCharacter();
    }
    updatevalues();
  } else if (sender == sizeBox) {
    writeValue(symbol_size, sliderCode(sizeBox));
  } else if (sender == spaceBox && spaceBox != nullptr) {
    writeValue(symbol_spacing, sliderCode(spaceBox));
  } else if (sender == randomBox && randomBox != nullptr) {
    writeValue(symbol_random, randomBox->getPosi());
  } else if (sender == squareBox && squareBox != nullptr) {
    writeValue(fill_squarespacing, squareBox->checked() ? 1 : 0);
  } else if (sender == colourBut) {
    writeValue(symbol_colour, colourBut->getcolI());
    symbolStyleBox->Invalidate();
    charBox->Invalidate();
  } else if (sender == rotBox) {
    if (rawSymbolGroup == symbol_type) {
      // The point symbol page turns the one bound object itself.
      if (g == nullptr) return;
      g->textrotation = rotBox->getPos();
    } else {
      writeValue(symbol_rotation, symbolPageRound(rotBox->getPos() * 100.0));
    }
  } else if (sender == fp) {
    if (fontman) writeValue(symbol_font, int32_t(fontman->fontID(fp->fontname())));
    fp->setVarious(false);
    fontMissing = false;
    charBox->setVarious(false);
    refreshFont();
    chooseCharacter();
    Updateinsertion();
  } else if (sender == charBox) {
    writeValue(symbol_char, charBox->getselId());
    charBox->setVarious(false);
    charMissing = false;
    Updateinsertion();
  } else if (sender == trimBox && trimBox != nullptr) {
    writeValue(fill_symboltrim, trimBox->getselId());
  } else if (sender == mixBox && mixBox != nullptr) {
    writeValue(fill_symbolmix, mixBox->getPosi());
  } else if (sender == alignBox && alignBox != nullptr) {
    writeValue(symbol_align, alignBox->getselId());
    alignBox->setVarious(false);
  } else if (sender == spaceTypeBox && spaceTypeBox != nullptr) {
    writeValue(symbol_spacingType, spaceTypeBox->getselId());
  } else {
    return;
  }
  if (auto* b = dynamic_cast<TcheckBox*>(c)) b->setvarious(false);
  if (auto* s = dynamic_cast<TsliderLite*>(c)) s->setVarious(false);
  if (auto* b = dynamic_cast<TcolourButton*>(c)) b->setVarious(false);
  if (onchange) onchange(this);
  if (!previewBox.isEmpty()) InvalidateRect(previewBox);
}

void TsymbolPage::drawSymbolRow(int32_t index, const TRect& rect, uint32_t state) {
  Tcanvas* cv = symbolStyleBox->Canvas();
  if (cv == nullptr) return;
  const int32_t id = index >= 0 ? symbolStyleBox->getID(index) : getValue(symbol_type);
  std::string text = index >= 0 ? symbolStyleBox->Strings(index) : symbolStyleBox->ftext;
  TmicroSymbols* set = ms != nullptr ? ms->fsymbols.get() : nullptr;
  TsymbolElements* s = set != nullptr ? set->getSymbol(id) : nullptr;
  cv->Brush.Style = bsSolid;
  cv->Brush.Color = (state & odSelected) ? TColor(0xFFFFFF) : TColor(0xFFFFFF);
  if (id > 999 && id != symb_none)
    cv->Brush.Color = TColor(osBlend().FadeColour(0xEAC8AC, 0xFFFFFF, 75));
  if (id > 999 && s != nullptr) text = s->name;
  cv->Font.Name = osScreen().ffontname;
  cv->Font.SetSize(osScreen().fontsize());
  cv->Font.Color = TColor(0);
  if (!symbolStyleBox->enabled()) {
    cv->Brush.Color = TColor(0xDCDCDC);
    cv->Font.Color = TColor(0x808080);
  }
  cv->FillRect(rect);
  if (state & odSelected) {
    cv->Brush.Color = TColor(osBlend().selColour);
    cv->FillRect(TRect{rect.left + osScreen().gp(36), rect.top, rect.right, rect.bottom});
    cv->Font.Color = TColor(0xFFFFFF);
  }
  cv->Brush.Style = bsClear;
  if (fontman)
    fontman->VCentredText(*cv, rect.left + osScreen().gp(44), rect.top, rect.bottom, text);
  if (s != nullptr && set != nullptr) {
    const int32_t c = std::max(0, colourBut->getcolI());
    set->DrawSymbol(*cv, rect.left + osScreen().gp(18), (rect.top + rect.bottom) / 2,
                    osScreen().gp(18), std::max(1, symbolPageRound(osScreen().gp(9) / 10.0)), c, c,
                    0.0, s);
  }
}

void TsymbolPage::drawCharRow(int32_t index, const TRect& rect, uint32_t state) {
  (void)state;
  Tcanvas* cv = charBox->Canvas();
  if (cv == nullptr) return;
  const int32_t code = index >= 0 ? charBox->getID(index) : getValue(symbol_char);
  cv->Font.Name = osScreen().ffontname;
  cv->Font.SetSize(osScreen().fontsize());
  cv->Brush.Style = bsSolid;
  cv->Brush.Color = TColor(charBox->enabled() ? 0xFFFFFF : 0xDCDCDC);
  cv->Font.Color = TColor(charBox->enabled() ? 0 : 0x808080);
  cv->FillRect(rect);
  cv->Brush.Style = bsClear;
  if (!fontman) return;
  std::string label = std::to_string(code);
  if (index < 0 && charMissing) label += " " + osText().wd("styles", "(missing)");
  fontman->VCentredText(*cv, rect.left + osScreen().gp(64), rect.top, rect.bottom, label);
  if (index >= 0 || !charMissing) {
    cv->Font.Name = fp->fontname();
    cv->Font.Height = -osScreen().gp(18);
    cv->Font.Color = TColor(std::max(0, colourBut->getcolI()));
    const std::string ch = symbolPageUtf8(code);
    const int32_t w = cv->TextWidth(ch);
    fontman->VCentredText(*cv, rect.left + osScreen().gp(32) - w / 2, rect.top, rect.bottom, ch);
  }
  cv->Font.Name = osScreen().ffontname;
  cv->Font.Color = TColor(0);
}

void TsymbolPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  if (fontman) {
    TfontMan& f = *fontman;
    auto above = [&](Tcontrol* c, const char* s) {
      if (c != nullptr && c->Visible()) f.CaptionT(canvas, c, osText().wd("styles", s));
    };
    auto left = [&](Tcontrol* c, const char* s) {
      if (c != nullptr && c->Visible()) f.CaptionL(canvas, c, osText().wd("styles", s));
    };
    above(symbolStyleBox, "Symbol style");
    above(fp, fontMissing ? "Font for font symbol (not installed here)" : "Font for font symbol");
    above(alignBox, "Symbol alignment");
    above(spaceTypeBox, "Spacing type");
    left(sizeBox, "Size");
    left(mixBox, "Proportion of mix");
    left(spaceBox, "Spacing");
    left(randomBox, "Randomness");
    left(rotBox, "Rotation");
    left(charBox, "Character");
    left(trimBox, "symbol trimming at boundaries");
  }
  if (mli != nullptr) drawPreview(canvas, *this, previewbm, previewBox, *mli);
}

} // namespace korvane
