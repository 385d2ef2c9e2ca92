#include "editors/r_linePage.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "editors/r_pageControls.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"

namespace korvane {

using namespace r_pageControls;

namespace {

struct LinePageRange {
  double min, max, step;
  int32_t dec;
  bool log;
};

void linePageSet(TsliderLite* s, const LinePageRange& r, const char* units, bool higher) {
  if (s == nullptr) return;
  s->min = r.min;
  s->max = r.max;
  s->setStep(r.step);
  s->setDec(r.dec);
  s->logarithmic = r.log;
  s->units = units;
  s->allowHigher = higher;
}

void linePageEnable(Tcontrol* c, bool on) {
  if (c == nullptr) return;
  if (auto* s = dynamic_cast<TsliderLite*>(c))
    s->setEnable(on);
  else if (auto* b = dynamic_cast<TcheckBox*>(c))
    b->setenabled(on);
  else if (auto* cb = dynamic_cast<TcolourButton*>(c))
    cb->setEnabled(on);
  else if (auto* l = dynamic_cast<TcomboBox*>(c))
    l->setEnabled(on);
  else
    c->SetEnabled(on);
}

} // namespace

TsimpleLinePage::TsimpleLinePage(Tcontrol* owner, int32_t group)
    : TstylePage(owner, group - line_type), rawlinegroup(group) {
  isHatch = group == fill_hatch_type || group == fill_hatch2_type;
  passCodes = {fill_hassecondhatch, line_start_type,  line_start_size,
               line_finish_type,    line_finish_size, sizeonground};
  for (int32_t base : {line_righteffect_type, line_lefteffect_type, line_centreeffect_type})
    for (int32_t i = 0; i <= 6; ++i) passCodes.push_back(base + i);
  withBackground = true;
  colour = appState().dlgColour;
  lineStyleBox = list(this);
  colourBut = r_pageControls::colour(this, osText().wd("styles", "Colour"));
  widthBox = slider(this, 0, 5, 0.01, 2, "mm", false);
  dashBox = slider(this, 0.5, 10, 0.1, 1, "mm", false);
  dotBox = slider(this, 0.5, 5, 0.1, 1, "mm", false);
  gapBox = slider(this, 0.5, 10, 0.1, 1, "mm", false);
  spacingBox = slider(this, 1, 10, 0.1, 1, "mm", false);
  opacityBox = slider(this, 0, 100, 1, 0, "%", false);
  if (group == line_type) {
    backBox = check(this, osText().wd("styles", "With background line"));
    symbolBox = check(this, osText().wd("styles", "With symbols"));
    extraBox = slider(this, 0, 5, 0.1, 1, "mm", false);
    backcolourBut = r_pageControls::colour(this, osText().wd("styles", "Background colour"));
    startBox = list(this);
    endBox = list(this);
    startSizeBox = slider(this, 1, 15, 0.1, 1, "mm", false);
    endSizeBox = slider(this, 1, 15, 0.1, 1, "mm", false);
    allBut = new Tbutton(this);
    allBut->setCaption(osText().wd("style", "Use these settings for all lines in the style set"));
    allBut->onClick = [this](void* sender) { doClick(sender); };
  }
  if (bandPage()) {
    effectBox = list(this);
    effectcolourBut = r_pageControls::colour(this, osText().wd("styles", "Colour"));
    effectSizeBox = slider(this, 0.6, 10, 0.1, 1, "mm", true);
    effectSpacingBox = slider(this, 0.6, 20, 0.1, 1, "mm", true);
    effectRandomBox = slider(this, 0, 100, 1, 0, "%", false);
    effectOpacityBox = slider(this, 0, 100, 1, 0, "%", false);
  }
  onResize = [this](Tcontrol&) { doResize(); };
  updatevalues();
}

int32_t TsimpleLinePage::effectCode() const {
  switch (rawlinegroup) {
  case 12000:
    return line_righteffect_type;
  case 13000:
    return line_lefteffect_type;
  case 14000:
    return line_centreeffect_type;
  default:
    return 0;
  }
}

void TsimpleLinePage::bindingChanged() {
  obType = boundType();
  if (mli != nullptr && ma == nullptr) doUnits(onGround());
}

void TsimpleLinePage::doUnits(bool metres) {
  const bool h = metres;
  const char* u = metres ? "m" : "mm";
  if (metres) {
    linePageSet(widthBox, {0.1, 100, 0.01, 3, true}, u, h);
    linePageSet(dashBox, {0.5, 200, 0.01, 3, true}, u, h);
    linePageSet(dotBox, {0.5, 50, 0.01, 3, true}, u, h);
    linePageSet(gapBox, {0.5, 100, 0.01, 3, true}, u, h);
    linePageSet(spacingBox, {1, 100, 0.01, 3, true}, u, h);
    linePageSet(extraBox, {0, 50, 0.01, 3, true}, u, h);
    linePageSet(startSizeBox, {1, 150, 0.01, 3, true}, u, h);
    linePageSet(endSizeBox, {1, 150, 0.01, 3, true}, u, h);
    linePageSet(effectSizeBox, {1, 500, 0.01, 3, true}, u, false);
    linePageSet(effectSpacingBox, {1, 500, 0.01, 3, true}, u, false);
  } else {
    linePageSet(widthBox, {0, 5, 0.01, 2, false}, u, false);
    linePageSet(dashBox, {0.5, 10, 0.1, 1, false}, u, false);
    linePageSet(dotBox, {0.5, 5, 0.1, 1, false}, u, false);
    linePageSet(gapBox, {0.5, 10, 0.1, 1, false}, u, false);
    linePageSet(spacingBox, {1, 10, 0.1, 1, false}, u, false);
    linePageSet(extraBox, {0, 5, 0.1, 1, false}, u, false);
    linePageSet(startSizeBox, {1, 15, 0.2, 1, false}, u, false);
    linePageSet(endSizeBox, {1, 15, 0.2, 1, false}, u, false);
    linePageSet(effectSizeBox, {0.6, 10, 0.1, 1, true}, u, false);
    linePageSet(effectSpacingBox, {0.6, 20, 0.1, 1, true}, u, false);
  }
}

void TsimpleLinePage::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  auto gp = [](int32_t v) { return osScreen().gp(v); };
  const int32_t m = gp(4), left = gp(50), right = gp(50) + W / 2, sw = W / 2 - gp(54);
  for (Tcontrol* c : std::vector<Tcontrol*>{
           widthBox, dashBox, dotBox, gapBox, spacingBox, opacityBox, extraBox, startSizeBox,
           endSizeBox, effectSizeBox, effectSpacingBox, effectRandomBox, effectOpacityBox})
    if (auto* s = dynamic_cast<TsliderLite*>(c)) s->rightMargin = gp(44);
  filling = true;
  lineStyleBox->SetBounds(m, gp(16), std::max(int32_t(20), W - 2 * m - colourBut->Width() - m),
                          gp(20));
  colourBut->setBounds(W - colourBut->Width() - m, gp(16));
  if (lineStyleBox->Count() == 0) {
    const std::pair<const char*, int32_t> types[] = {{"no line", l_none},
                                                     {"solid line", l_solid},
                                                     {"dashed line", l_Dashed},
                                                     {"dot dash line", l_DotDash},
                                                     {"dot dot dash line", l_DotDotDash}};
    for (const auto& t : types) lineStyleBox->add(osText().wd("styles", t.first), t.second);
  }
  widthBox->SetBounds(left, gp(46), sw, gp(12));
  dashBox->SetBounds(right, gp(46), sw, gp(12));
  dotBox->SetBounds(left, gp(64), sw, gp(12));
  gapBox->SetBounds(right, gp(64), sw, gp(12));
  int32_t y = gp(82);
  if (isHatch) {
    spacingBox->SetBounds(right, y, sw, gp(12));
    opacityBox->SetBounds(left, y, sw, gp(12));
    spacingBox->SetVisible(true);
    opacityBox->SetVisible(true);
    y = gp(106);
  } else {
    spacingBox->SetVisible(false);
    opacityBox->SetVisible(false);
  }
  if (rawlinegroup == line_type) {
    opacityBox->SetBounds(left, y, sw, gp(12));
    opacityBox->SetVisible(true);
    backBox->SetBounds(m, gp(102), W - 2 * m, gp(12));
    extraBox->SetBounds(right, gp(122), sw, gp(12));
    backcolourBut->setBounds(gp(24), gp(118));
    y = gp(122);
    const bool border = obType == o_polyGon;
    endsShown = !border;
    for (Tcontrol* c : std::vector<Tcontrol*>{startBox, startSizeBox, endBox, endSizeBox})
      c->SetVisible(!border);
    const int32_t h = (W - gp(12)) / 2;
    if (border) {
      allBut->setCaption(
          osText().wd("style", "Use these settings for all borders in the style set"));
      y += gp(28);
    } else {
      allBut->setCaption(osText().wd("style", "Use these settings for all lines in the style set"));
      y += gp(38);
      startBox->SetBounds(m, y, h, gp(20));
      endBox->SetBounds(gp(8) + h, y, h, gp(20));
      y += gp(28);
      startSizeBox->SetBounds(gp(30), y, std::max(int32_t(20), h - gp(44)), gp(12));
      endSizeBox->SetBounds(m + h + gp(30), y, std::max(int32_t(20), h - gp(44)), gp(12));
      if (startBox->Count() == 0) {
        const std::pair<const char*, int32_t> ends[] = {{"none", end_none},
                                                        {"blob", end_blob},
                                                        {"ring", end_ring},
                                                        {"arrow", end_arrow},
                                                        {"squat arrow", end_arrowsquat},
                                                        {"medium arrow", end_arrowmedium},
                                                        {"fine arrow", end_arrowfine}};
        for (const auto& e : ends) {
          startBox->add(osText().wd("styles", e.first), e.second);
          endBox->add(osText().wd("styles", e.first), e.second);
        }
      }
      y += gp(24);
    }
    // A polygon's border has no line symbols: the style editor offers no
    // symbol tab for polygons, so the switch is not shown there.
    symbolBox->SetBounds(m, y, border ? W - 2 * m : h, gp(16));
    symbolBox->SetVisible(!border);
    allBut->setBounds(W - allBut->Width() - m, y);
    // The button copies from a library style: shown only while one is bound.
    allBut->SetVisible(asStyleset && mli != nullptr && ma == nullptr);
    y += gp(36);
    previewbox = TRect{gp(8), y + gp(28), W - gp(8), H - gp(8)};
  } else if (bandPage()) {
    effectBox->SetBounds(m, gp(102), std::max(int32_t(20), W - colourBut->Width() - gp(12)),
                         gp(20));
    effectcolourBut->setBounds(W - colourBut->Width() - m, gp(102));
    if (effectBox->Count() == 0) {
      const std::pair<const char*, int32_t> common[] = {{"none", ef_none},
                                                        {"lines", ef_lines},
                                                        {"sloping line", ef_slopelines},
                                                        {"zig-zag", ef_zigzag},
                                                        {"hedge", ef_hedge}};
      for (const auto& e : common) effectBox->add(osText().wd("styles", e.first), e.second);
      if (rawlinegroup == 14000) {
        effectBox->add(osText().wd("styles", "diamonds"), ef_diamonds);
        effectBox->add(osText().wd("styles", "footsteps"), ef_footstep);
      } else {
        effectBox->add(osText().wd("styles", "embankment"), ef_embankment);
        effectBox->add(osText().wd("styles", "variable embankment"), ef_varEmbankment);
        effectBox->add(osText().wd("styles", "coloured band"), ef_band);
        effectBox->add(osText().wd("styles", "feathered coloured band"), ef_variableband);
      }
      effectBox->setIndex(0);
    }
    effectSizeBox->SetBounds(left, gp(132), sw, gp(12));
    effectSpacingBox->SetBounds(right, gp(132), sw, gp(12));
    effectRandomBox->SetBounds(left, gp(150), sw, gp(12));
    effectOpacityBox->SetBounds(right, gp(150), sw, gp(12));
    previewbox = TRect{gp(12), gp(178), W - gp(12), H - gp(12)};
  } else {
    previewbox = TRect{gp(12), y, W - gp(12), H - gp(12)};
  }
  if (previewbm != nullptr)
    previewbox =
        TRect{gp(12), H - gp(12) - previewbm->Height(), gp(12) + previewbm->Width(), H - gp(12)};
  filling = false;
}

void TsimpleLinePage::updatevalues() {
  doResize();
  filling = true;
  lineStyleBox->setVarious(isVarious(line_type));
  widthBox->setVarious(isVarious(line_width));
  dashBox->setVarious(isVarious(line_dash));
  dotBox->setVarious(isVarious(line_dot));
  gapBox->setVarious(isVarious(line_gap));
  spacingBox->setVarious(isVarious(line_spacing));
  opacityBox->setVarious(isVarious(line_opacity));
  colourBut->setVarious(isVarious(line_colour));
  if (!lineStyleBox->various()) {
    lineStyleBox->setIndex(-1);
    lineStyleBox->setselid(getValue(line_type));
  }
  if (!colourBut->various()) showColour(colourBut, getValue(line_colour));
  const char* u = onGround() ? "m" : "mm";
  for (TsliderLite* s : {widthBox, dashBox, dotBox, gapBox, extraBox})
    if (s != nullptr) s->units = u;
  if (!widthBox->various()) widthBox->setPos(getValue(line_width) / 100.0);
  if (!dashBox->various()) dashBox->setPos(getValue(line_dash) / 100.0);
  if (!dotBox->various()) dotBox->setPos(getValue(line_dot) / 100.0);
  if (!gapBox->various()) gapBox->setPos(getValue(line_gap) / 100.0);
  if (!spacingBox->various()) spacingBox->setPos(getValue(line_spacing) / 100.0);
  if (!opacityBox->various()) opacityBox->setPos(getValue(line_opacity));
  if (rawlinegroup == line_type) {
    backBox->setvarious(isVarious(line_withback));
    extraBox->setVarious(isVarious(line_backextrawidth));
    backcolourBut->setVarious(isVarious(line_backcolour));
    startBox->setVarious(isVarious(line_start_type));
    startSizeBox->setVarious(isVarious(line_start_size));
    endBox->setVarious(isVarious(line_finish_type));
    endSizeBox->setVarious(isVarious(line_finish_size));
    symbolBox->setvarious(isVarious(line_withsymbols));
    if (!backBox->various()) backBox->setchecked(getValue(line_withback) > 0);
    if (!extraBox->various()) extraBox->setPos(getValue(line_backextrawidth) / 100.0);
    if (!symbolBox->various()) {
      symbolBox->setchecked(getValue(line_withsymbols) > 0);
      if (symbolT != nullptr) {
        symbolT->grayed = !symbolBox->checked();
        if (symbolT->fhost != nullptr) symbolT->fhost->Invalidate();
      }
    }
    if (!backcolourBut->various()) showColour(backcolourBut, getValue(line_backcolour));
    if (!startBox->various()) {
      startBox->setIndex(-1);
      startBox->setselid(getValue(line_start_type));
    }
    if (!startSizeBox->various()) startSizeBox->setPos(getValue(line_start_size) / 100.0);
    if (!endBox->various()) {
      endBox->setIndex(-1);
      endBox->setselid(getValue(line_finish_type));
    }
    if (!endSizeBox->various()) endSizeBox->setPos(getValue(line_finish_size) / 100.0);
  }
  if (bandPage()) {
    const int32_t E = effectCode();
    effectBox->setVarious(isVarious(E));
    effectSizeBox->setVarious(isVarious(E + 1));
    effectSpacingBox->setVarious(isVarious(E + 2));
    effectRandomBox->setVarious(isVarious(E + 3));
    effectOpacityBox->setVarious(isVarious(E + 5));
    effectcolourBut->setVarious(isVarious(E + 6));
    if (!effectBox->various()) {
      effectBox->setIndex(-1);
      effectBox->setselid(getValue(E));
    }
    if (!effectSizeBox->various()) effectSizeBox->setPos(getValue(E + 1) / 100.0);
    if (!effectSpacingBox->various()) effectSpacingBox->setPos(getValue(E + 2) / 100.0);
    if (!effectRandomBox->various()) effectRandomBox->setPos(getValue(E + 3));
    if (!effectOpacityBox->various()) effectOpacityBox->setPos(getValue(E + 5));
    if (!effectcolourBut->various()) showColour(effectcolourBut, getValue(E + 6));
  }
  filling = false;
  updateButtons();
}

void TsimpleLinePage::updateButtons() {
  const bool on = bound();
  const int32_t t = lineStyleBox->various() ? l_none : getValue(line_type);
  const bool drawn = on && (lineStyleBox->various() || t != l_none);
  linePageEnable(lineStyleBox, on);
  linePageEnable(widthBox, drawn);
  linePageEnable(colourBut, drawn && (widthBox->various() || widthBox->getPos() > 0));
  linePageEnable(opacityBox, drawn);
  const bool dashed = on && (t == l_Dashed || t == l_DotDash || t == l_DotDotDash);
  linePageEnable(dashBox, dashed);
  linePageEnable(gapBox, dashed);
  linePageEnable(dotBox, on && (t == l_DotDash || t == l_DotDotDash));
  linePageEnable(spacingBox, on);
  if (rawlinegroup == line_type) {
    linePageEnable(backBox, drawn);
    const bool back = drawn && (backBox->various() || backBox->checked());
    linePageEnable(extraBox, back);
    linePageEnable(backcolourBut, back);
    linePageEnable(startBox, on);
    linePageEnable(endBox, on);
    linePageEnable(startSizeBox, on && startBox->getIndex() > 0);
    linePageEnable(endSizeBox, on && endBox->getIndex() > 0);
    linePageEnable(symbolBox, on);
    linePageEnable(allBut, on);
  }
  if (bandPage()) {
    const int32_t e = effectBox->getselId();
    linePageEnable(effectBox, on);
    linePageEnable(effectSizeBox, on && e != ef_none);
    linePageEnable(effectOpacityBox, on && e != ef_none);
    linePageEnable(effectcolourBut, on && e != ef_none);
    linePageEnable(effectSpacingBox, on && e != ef_none && e != ef_band);
    linePageEnable(effectRandomBox, on && e != ef_none && e != ef_band);
  }
  Invalidate();
}

void TsimpleLinePage::doClick(void* sender) {
  if (filling || !bound()) return;
  auto* c = static_cast<Tcontrol*>(sender);
  const int32_t E = effectCode();
  if (sender == lineStyleBox) {
    writeValue(line_type, lineStyleBox->getselId());
    lineStyleBox->setVarious(false);
    updateButtons();
  } else if (sender == symbolBox) {
    writeValue(line_withsymbols, symbolBox->checked() ? 1 : 0);
    if (symbolT != nullptr) {
      symbolT->grayed = !symbolBox->checked();
      if (symbolT->fhost != nullptr) symbolT->fhost->Invalidate();
    }
  } else if (sender == widthBox) {
    writeValue(line_width, sliderCode(widthBox));
    linePageEnable(colourBut, widthBox->getPos() > 0 && lineStyleBox->getselId() != l_none);
  } else if (sender == colourBut) {
    writeValue(line_colour, colourOf(colourBut));
  } else if (sender == dashBox) {
    writeValue(line_dash, sliderCode(dashBox));
  } else if (sender == dotBox) {
    writeValue(line_dot, sliderCode(dotBox));
  } else if (sender == gapBox) {
    writeValue(line_gap, sliderCode(gapBox));
  } else if (sender == spacingBox) {
    writeValue(line_spacing, sliderCode(spacingBox));
  } else if (sender == opacityBox) {
    writeValue(line_opacity, opacityBox->getPosi());
  } else if (sender == backcolourBut && backcolourBut != nullptr) {
    writeValue(line_backcolour, colourOf(backcolourBut));
  } else if (sender == backBox && backBox != nullptr) {
    writeValue(line_withback, backBox->checked() ? 1 : 0);
    backBox->setvarious(false);
    updateButtons();
  } else if (sender == extraBox && extraBox != nullptr) {
    writeValue(line_backextrawidth, sliderCode(extraBox));
  } else if (sender == effectBox && effectBox != nullptr) {
    writeValue(E, effectBox->getselId());
    effectBox->setVarious(false);
    updateButtons();
  } else if (sender == effectSizeBox && effectSizeBox != nullptr) {
    writeValue(E + 1, sliderCode(effectSizeBox));
  } else if (sender == effectSpacingBox && effectSpacingBox != nullptr) {
    writeValue(E + 2, sliderCode(effectSpacingBox));
  } else if (sender == effectRandomBox && effectRandomBox != nullptr) {
    writeValue(E + 3, effectRandomBox->getPosi());
  } else if (sender == effectOpacityBox && effectOpacityBox != nullptr) {
    writeValue(E + 5, effectOpacityBox->getPosi());
  } else if (sender == effectcolourBut && effectcolourBut != nullptr) {
    writeValue(E + 6, colourOf(effectcolourBut));
  } else if (sender == startBox && startBox != nullptr) {
    writeValue(line_start_type, startBox->getselId());
    startBox->setVarious(false);
    updateButtons();
  } else if (sender == startSizeBox && startSizeBox != nullptr) {
    writeValue(line_start_size, sliderCode(startSizeBox));
  } else if (sender == endBox && endBox != nullptr) {
    writeValue(line_finish_type, endBox->getselId());
    endBox->setVarious(false);
    updateButtons();
  } else if (sender == endSizeBox && endSizeBox != nullptr) {
    writeValue(line_finish_size, sliderCode(endSizeBox));
  } else if (sender == allBut && allBut != nullptr) {
    // Copies from the one bound library style; objects have none.
    if (mli == nullptr || ma != nullptr || ms == nullptr) return;
    if (obType == o_polyGon)
      ms->library().setAllBorders(*mli);
    else
      ms->library().setAllLines(*mli);
    done();
  } else {
    return;
  }
  if (auto* b = dynamic_cast<TcheckBox*>(c)) b->setvarious(false);
  if (auto* s = dynamic_cast<TsliderLite*>(c)) s->setVarious(false);
  if (auto* b = dynamic_cast<TcolourButton*>(c)) b->setVarious(false);
  if (onchange) onchange(this);
  if (!isHatch) InvalidateRect(previewbox);
}

void TsimpleLinePage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  if (fontman) {
    TfontMan& f = *fontman;
    auto above = [&](Tcontrol* c, const std::string& s) {
      if (c != nullptr && c->Visible()) f.CaptionT(canvas, c, osText().wd("styles", s));
    };
    auto left = [&](Tcontrol* c, const std::string& s) {
      if (c != nullptr && c->Visible()) f.CaptionL(canvas, c, osText().wd("styles", s));
    };
    switch (rawlinegroup) {
    case 2000:
      above(lineStyleBox, "Hatch line style");
      break;
    case 3000:
      above(lineStyleBox, "Second hatch line style");
      break;
    case 12000:
      above(lineStyleBox, "Right line style");
      above(effectBox, "Right line effect");
      break;
    case 13000:
      above(lineStyleBox, "Left line style");
      above(effectBox, "Left line effect");
      break;
    case 14000:
      above(lineStyleBox, "Centre line style");
      above(effectBox, "Centre line effect");
      break;
    default:
      above(lineStyleBox, "Line style");
      above(startBox, "Line start end");
      above(endBox, "Line finish end");
      left(startSizeBox, "Size");
      left(endSizeBox, "Size");
      left(extraBox, "Extra width");
      break;
    }
    left(effectSizeBox, "Size");
    left(effectSpacingBox, "Spacing");
    left(effectRandomBox, "Random");
    left(effectOpacityBox, "Opacity");
    left(widthBox, "Width");
    left(dashBox, "Dash");
    left(dotBox, "Dot");
    left(gapBox, "Gap");
    left(spacingBox, "Spacing");
    left(opacityBox, "Opacity");
  }
  const TsliderLite* last = opacityBox->Visible() ? opacityBox : gapBox;
  separator(canvas, ClientWidth(), last->Top() + last->Height() + osScreen().gp(4));
  if (rawlinegroup == line_type && endsShown)
    separator(canvas, ClientWidth(),
              backcolourBut->Top() + backcolourBut->Height() + osScreen().gp(4));
  if (mli != nullptr) drawPreview(canvas, *this, previewbm, previewbox, *mli);
}

} // namespace korvane
