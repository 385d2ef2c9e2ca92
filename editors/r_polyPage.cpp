#include "editors/r_polyPage.h"

#include "editors/r_pageControls.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

using namespace r_pageControls;

namespace {

bool polyPageTrims(int32_t fillType) {
  return fillType == f_symbols || (fillType >= f_deciduous && fillType <= f_sand);
}

} // namespace

TpolyPage::TpolyPage(Tcontrol* owner) : TstylePage(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  fillStyleBox = list(this);
  fillStyleBox->DropDownCount = 16;
  trimBox = list(this);
  colourBut = r_pageControls::colour(this, osText().wd("styles", "Fill colour"));
  opacityBox = slider(this, 0, 100, 1, 0, "%", false);
  edgeBox = slider(this, 0, 20, 0.1, 1, "mm", false);
  edgeOpacityBox = slider(this, 0, 100, 1, 0, "%", false);
  edgeColourBut = r_pageControls::colour(this, osText().wd("styles", "Edge band colour"));
  gradedBox = check(this, osText().wd("styles", "Edge band graded"));
  outBox = check(this, osText().wd("styles", "Edge band outside"));
  onResize = [this](Tcontrol&) { doResize(); };
  updatevalues();
}

void TpolyPage::setEdgeUnits(bool metres) {
  if (metres) {
    edgeBox->min = 0;
    edgeBox->max = 1000;
    edgeBox->setStep(0.01);
    edgeBox->setDec(3);
    edgeBox->logarithmic = true;
    edgeBox->units = "m";
  } else {
    edgeBox->min = 0;
    edgeBox->max = 20;
    edgeBox->setStep(0.1);
    edgeBox->setDec(1);
    edgeBox->logarithmic = false;
    edgeBox->units = "mm";
  }
  edgeBox->setPos(getValue(fill_edgewidth) / 100.0);
}

void TpolyPage::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight(), m = osScreen().gp(8);
  auto gp = [](int32_t v) { return osScreen().gp(v); };
  fillStyleBox->SetBounds(m, gp(16), W - 2 * m, gp(20));
  if (fillStyleBox->Count() == 0) {
    filling = true;
    const std::pair<const char*, int32_t> fills[] = {{"empty fill", f_empty},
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
    filling = false;
  }
  if (trimBox->Count() == 0) {
    filling = true;
    trimBox->add(osText().wd("styles", "trim symbols to boundary"), f_trim_cut);
    trimBox->add(osText().wd("styles", "let symbols spill over boundary"), f_trim_spill);
    trimBox->add(osText().wd("styles", "wholly contained symbols only"), f_trim_whole);
    filling = false;
  }
  const int32_t sw = (W - 3 * m) / 2;
  int32_t t = gp(56);
  opacityBox->SetBounds(m + W / 2, t, sw, gp(12));
  colourBut->setBounds(m, t - gp(4));
  edgeBox->SetBounds(m, t + gp(50), sw, gp(12));
  edgeOpacityBox->SetBounds(m + W / 2, t + gp(50), sw, gp(12));
  t += gp(72);
  edgeColourBut->setBounds(m, t);
  gradedBox->SetBounds(m + W / 2, t - gp(8), sw, gp(16));
  outBox->SetBounds(m + W / 2, t - gp(8) + gp(14), sw, gp(16));
  const int32_t trimTop = outBox->Top() + gp(28);
  trimBox->SetBounds(W / 2 - m, trimTop, W / 2, gp(20));
  if (bm != nullptr)
    previewBox = TRect{gp(12), H - gp(12) - bm->Height(), gp(12) + bm->Width(), H - gp(12)};
  else
    previewBox = TRect{gp(12), trimTop + gp(30), W - gp(12), H - gp(12)};
}

void TpolyPage::updatevalues() {
  doResize();
  filling = true;
  const bool on = bound();
  setEdgeUnits(onGround());
  fillStyleBox->setVarious(isVarious(fill_type));
  opacityBox->setVarious(isVarious(fill_opacity));
  colourBut->setVarious(isVarious(fill_colour));
  edgeBox->setVarious(isVarious(fill_edgewidth));
  edgeOpacityBox->setVarious(isVarious(fill_edgeopacity));
  edgeColourBut->setVarious(isVarious(fill_edgecolour));
  gradedBox->setvarious(isVarious(fill_edgegraded));
  outBox->setvarious(isVarious(fill_edgeout));
  if (!fillStyleBox->various()) {
    fillStyleBox->setIndex(-1);
    fillStyleBox->setselid(getValue(fill_type));
  }
  trimBox->setselid(getValue(fill_symboltrim));
  if (!opacityBox->various()) opacityBox->setPos(getValue(fill_opacity));
  if (!colourBut->various()) showColour(colourBut, getValue(fill_colour));
  if (!edgeBox->various()) edgeBox->setPos(getValue(fill_edgewidth) / 100.0);
  if (!edgeOpacityBox->various()) edgeOpacityBox->setPos(getValue(fill_edgeopacity));
  if (!edgeColourBut->various()) showColour(edgeColourBut, getValue(fill_edgecolour));
  if (!gradedBox->various()) gradedBox->setchecked(getValue(fill_edgegraded) > 0);
  if (!outBox->various()) outBox->setchecked(getValue(fill_edgeout) > 0);
  filling = false;
  fillStyleBox->setEnabled(on);
  edgeBox->setEnable(on);
  updateButtons();
}

void TpolyPage::updateButtons() {
  const bool on = bound();
  if (!fillStyleBox->various()) {
    const bool filled = getValue(fill_type) != f_empty;
    opacityBox->setEnable(on && filled);
    colourBut->setEnabled(on && filled);
  }
  if (edgeBox->units != (onGround() ? "m" : "mm")) setEdgeUnits(onGround());
  const bool band = on && getValue(fill_edgewidth) > 0;
  edgeOpacityBox->setEnable(band);
  edgeColourBut->setEnabled(band);
  gradedBox->setenabled(band);
  outBox->setenabled(band);
  trimBox->setEnabled(on && !fillStyleBox->various() && polyPageTrims(getValue(fill_type)));
  Invalidate();
}

void TpolyPage::doClick(void* sender) {
  if (filling || !bound()) return;
  if (sender == fillStyleBox) {
    writeValue(fill_type, fillStyleBox->getselId());
    fillStyleBox->setVarious(false);
    updateButtons();
    if (onFillChange) onFillChange(this);
  } else if (sender == opacityBox) {
    writeValue(fill_opacity, opacityBox->getPosi());
    opacityBox->setVarious(false);
  } else if (sender == colourBut) {
    writeValue(fill_colour, colourOf(colourBut));
    colourBut->setVarious(false);
  } else if (sender == edgeBox) {
    writeValue(fill_edgewidth, sliderCode(edgeBox));
    edgeBox->setVarious(false);
    updateButtons();
  } else if (sender == edgeOpacityBox) {
    writeValue(fill_edgeopacity, edgeOpacityBox->getPosi());
    edgeOpacityBox->setVarious(false);
  } else if (sender == edgeColourBut) {
    writeValue(fill_edgecolour, colourOf(edgeColourBut));
    edgeColourBut->setVarious(false);
  } else if (sender == gradedBox) {
    writeValue(fill_edgegraded, gradedBox->checked() ? 1 : 0);
    gradedBox->setvarious(false);
  } else if (sender == outBox) {
    writeValue(fill_edgeout, outBox->checked() ? 1 : 0);
    outBox->setvarious(false);
  } else if (sender == trimBox) {
    writeValue(fill_symboltrim, trimBox->getselId());
  } else {
    return;
  }
  if (onchange) onchange(this);
  InvalidateRect(previewBox);
}

void TpolyPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  if (fontman) {
    TfontMan& f = *fontman;
    f.CaptionT(canvas, fillStyleBox, osText().wd("styles", "Fill style"));
    f.CaptionT(canvas, opacityBox, osText().wd("styles", "Opacity"));
    f.CaptionT(canvas, edgeBox, osText().wd("styles", "Edge band width"));
    f.CaptionT(canvas, edgeOpacityBox, osText().wd("styles", "Edge band opacity"));
    f.CaptionL(canvas, trimBox, osText().wd("styles", "symbol trimming at boundaries"));
  }
  separator(canvas, ClientWidth(), edgeBox->Top() - osScreen().gp(20));
  separator(canvas, ClientWidth(),
            edgeColourBut->Top() + edgeColourBut->Height() + osScreen().gp(6));
  if (mli != nullptr) drawPreview(canvas, *this, bm, previewBox, *mli);
}

} // namespace korvane
