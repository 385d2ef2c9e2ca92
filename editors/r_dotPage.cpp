#include "editors/r_dotPage.h"

#include "editors/r_pageControls.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

using namespace r_pageControls;

TdotPage::TdotPage(Tcontrol* owner) : TstylePage(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  colourBut = r_pageControls::colour(this, osText().wd("general", "Colour"));
  randomBox = slider(this, 0, 100, 1, 0, "%", false);
  sizeBox = slider(this, 0.1, 25, 0.01, 2, "mm", true);
  randomSizeBox = slider(this, 0, 100, 1, 0, "%", false);
  spaceBox = slider(this, 0.5, 100, 0.1, 1, "mm", true);
  squarebox = check(this, osText().wd("styles", "Square spacing"));
  polybox = check(this, osText().wd("styles", "Polygonal dots"));
  solidBox = check(this, osText().wd("styles", "...with solid fill"));
  onResize = [this](Tcontrol&) { doResize(); };
  updatevalues();
}

void TdotPage::doResize() {
  const int32_t w = ClientWidth() - osScreen().gp(134), h = osScreen().gp(12),
                x = osScreen().gp(130);
  colourBut->SetBounds(osScreen().gp(4), osScreen().gp(4), colourBut->Width(), osScreen().gp(20));
  sizeBox->SetBounds(x, osScreen().gp(28), w, h);
  spaceBox->SetBounds(x, osScreen().gp(46), w, h);
  randomBox->SetBounds(x, osScreen().gp(64), w, h);
  randomSizeBox->SetBounds(x, osScreen().gp(82), w, h);
  squarebox->SetBounds(x, osScreen().gp(100), w, h);
  polybox->SetBounds(x, osScreen().gp(118), w, h);
  solidBox->SetBounds(osScreen().gp(146), osScreen().gp(136), ClientWidth() - osScreen().gp(150),
                      h);
}

void TdotPage::updatevalues() {
  const bool on = bound();
  for (TsliderLite* s : {sizeBox, spaceBox, randomBox, randomSizeBox}) s->setEnable(on);
  colourBut->setEnabled(on);
  squarebox->setenabled(on);
  polybox->setenabled(on);
  if (!on) {
    solidBox->setenabled(false);
    return;
  }
  colourBut->setVarious(isVarious(fill_dotcolour));
  sizeBox->setVarious(isVarious(fill_dotsize));
  spaceBox->setVarious(isVarious(fill_dotspacing));
  randomBox->setVarious(isVarious(fill_dotspacerandomness));
  randomSizeBox->setVarious(isVarious(fill_dotsizerandomness));
  squarebox->setvarious(isVarious(fill_squarespacing));
  const bool polyVarious = isVarious(fill_polygondots);
  polybox->setvarious(polyVarious);
  solidBox->setvarious(polyVarious);
  const std::string units = onGround() ? "m" : "mm";
  sizeBox->units = units;
  spaceBox->units = units;
  if (!colourBut->various()) showColour(colourBut, getValue(fill_dotcolour));
  if (!sizeBox->various()) sizeBox->setPos(getValue(fill_dotsize) / 100.0);
  if (!spaceBox->various()) spaceBox->setPos(getValue(fill_dotspacing) / 100.0);
  if (!randomBox->various()) randomBox->setPos(getValue(fill_dotspacerandomness) / 100.0);
  if (!randomSizeBox->various()) randomSizeBox->setPos(getValue(fill_dotsizerandomness) / 100.0);
  if (!squarebox->various()) squarebox->setchecked(getValue(fill_squarespacing) > 0);
  if (!polyVarious) {
    const int32_t v = getValue(fill_polygondots);
    polybox->setchecked(v > 0);
    solidBox->setchecked(v == 2);
    solidBox->setenabled(v > 0);
  } else {
    solidBox->setenabled(true);
  }
}

void TdotPage::doClick(void* sender) {
  if (!bound()) return;
  if (sender == colourBut) {
    writeValue(fill_dotcolour, colourOf(colourBut));
    colourBut->setVarious(false);
  } else if (sender == sizeBox) {
    writeValue(fill_dotsize, sliderCode(sizeBox));
    sizeBox->setVarious(false);
  } else if (sender == randomBox) {
    writeValue(fill_dotspacerandomness, sliderCode(randomBox));
    randomBox->setVarious(false);
  } else if (sender == spaceBox) {
    writeValue(fill_dotspacing, sliderCode(spaceBox));
    spaceBox->setVarious(false);
  } else if (sender == randomSizeBox) {
    writeValue(fill_dotsizerandomness, sliderCode(randomSizeBox));
    randomSizeBox->setVarious(false);
  } else if (sender == squarebox) {
    writeValue(fill_squarespacing, squarebox->checked() ? 1 : 0);
    squarebox->setvarious(false);
  } else if (sender == polybox || sender == solidBox) {
    int32_t v = 0;
    if (polybox->checked()) v = solidBox->checked() ? 2 : 1;
    solidBox->setenabled(polybox->checked());
    polybox->setvarious(false);
    solidBox->setvarious(false);
    writeValue(fill_polygondots, v);
  } else {
    return;
  }
  if (onchange) onchange(this);
}

void TdotPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  if (!fontman) return;
  TfontMan& f = *fontman;
  f.CaptionL(canvas, sizeBox, osText().wd("general", "size"));
  f.CaptionL(canvas, spaceBox, osText().wd("general", "spacing"));
  f.CaptionL(canvas, randomBox, osText().wd("general", "spacing randomness"));
  f.CaptionL(canvas, randomSizeBox, osText().wd("general", "size randomness"));
}

} // namespace korvane
