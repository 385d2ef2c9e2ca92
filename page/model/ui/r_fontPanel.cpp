// The font panel: layout, reading back and painting.
// Operations: TfontPanel (construction, naturalHeight, setEnable, update,
// layout, Paint).
#include "page/model/ui/r_fontPanel.h"

#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"

namespace korvane {

TfontPanel::TfontPanel(Tcontrol* owner) : TZQcontrol(owner) {
  fontname = osScreen().defFontName();
  fp = new TfontPick(this);
  fp->onChange = [this](void*) { click(); };
  boldBox = new TcheckBox(this);
  boldBox->setcaption(osText().wd("style", "bold"));
  italicBox = new TcheckBox(this);
  italicBox->setcaption(osText().wd("style", "italic"));
  for (TcheckBox* b : {boldBox, italicBox}) {
    b->colour = appState().dlgColour;
    b->onClick = [this](void*) { click(); };
  }
  colourBut = new TcolourButton(this);
  colourBut->setCaption(osText().wd("style", "colour"));
  colourBut->onSelect = [this](void*) { click(); };
  sizeEdit = new Tedit(this);
  sizeEdit->onChange = [this](void*) { click(); };
  hjustifyBox = new TcomboBox(this);
  vJustifyBox = new TcomboBox(this);
  for (TcomboBox* b : {hjustifyBox, vJustifyBox}) b->onClick = [this](void*) { click(); };
  onResize = [this](Tcontrol&) { layout(); };
}

int32_t TfontPanel::naturalHeight() const {
  int32_t h = withJustify ? (withVjustify ? 148 : 124) : 96;
  if (!withName) h -= 34;
  return osScreen().gp(h);
}

void TfontPanel::layout() {
  fupdating = true;
  const int32_t w = ClientWidth();
  int32_t t = 0;
  fp->SetVisible(withName);
  if (withName) {
    fp->SetBounds(0, 0, w, osScreen().gp(24));
    t = osScreen().gp(34);
  }
  colourBut->SetBounds(0, t, colourBut->Width() > 0 ? colourBut->Width() : osScreen().gp(80),
                       osScreen().gp(20));
  sizeEdit->SetBounds(w - osScreen().gp(80), t, osScreen().gp(45), osScreen().gp(20));
  sizeEdit->setText(osNumbers().DoubleToString(size, 2));
  boldBox->SetBounds(0, t + osScreen().gp(24), osScreen().gp(120), osScreen().gp(16));
  italicBox->SetBounds(0, t + osScreen().gp(24 + 18), osScreen().gp(120), osScreen().gp(16));
  t = italicBox->Top();
  colourBut->setcoli(colour);
  boldBox->setchecked(bold);
  italicBox->setchecked(italic);
  fp->setname(fontname);
  hjustifyBox->SetVisible(withJustify);
  vJustifyBox->SetVisible(withJustify && withVjustify);
  if (withJustify) {
    t += osScreen().gp(22);
    hjustifyBox->SetBounds(w / 2, t, w / 2, osScreen().gp(20));
    if (hjustifyBox->Count() == 0) {
      hjustifyBox->add(osText().wd("style", "left justify"), 0);
      hjustifyBox->add(osText().wd("style", "centre justify"), 6);
      hjustifyBox->add(osText().wd("style", "right justify"), 2);
      hjustifyBox->add(osText().wd("style", "fully justified"), 32);
    }
    hjustifyBox->setselid(hJustify);
    if (withVjustify) {
      vJustifyBox->SetBounds(w / 2, t + osScreen().gp(24), w / 2, osScreen().gp(20));
      if (vJustifyBox->Count() == 0) {
        vJustifyBox->add(osText().wd("style", "top justify"), 0);
        vJustifyBox->add(osText().wd("style", "centre justify"), 6);
        vJustifyBox->add(osText().wd("style", "bottom justify"), 8);
      }
      vJustifyBox->setselid(vjustify);
    }
  }
  if (withPreview) {
    if (!preview) preview = new TfontPreview(this);
    preview->backcolour = appState().dlgColour;
    preview->fontname = fontname;
    preview->sizemm = size;
    preview->bold = bold;
    preview->italic = italic;
    preview->colour = colour;
    const int32_t left = italicBox->Width() + osScreen().gp(18);
    preview->SetBounds(left, sizeEdit->Top() + sizeEdit->Height() + 3, std::max(1, w - left),
                       osScreen().gp(40));
  }
  fupdating = false;
}

void TfontPanel::click() {
  if (fupdating) return;
  update();
}

void TfontPanel::update() {
  bold = boldBox->checked();
  italic = italicBox->checked();
  fontname = fp->fontname().empty() ? fontname : fp->fontname();
  double v = 0;
  if (osNumbers().StrToDouble(sizeEdit->text(), v) && std::isfinite(v) && v >= 0.7) size = v;
  if (withJustify) {
    if (hjustifyBox->getselId() >= 0) hJustify = hjustifyBox->getselId();
    if (withVjustify && vJustifyBox->getselId() >= 0) vjustify = vJustifyBox->getselId();
  }
  colour = colourBut->selectedColour < 0 ? colour : colourBut->selectedColour;
  if (preview) {
    preview->fontname = fontname;
    preview->sizemm = size;
    preview->bold = bold;
    preview->italic = italic;
    preview->colour = colour;
    preview->refresh();
  }
  if (onchange) onchange(this);
}

void TfontPanel::setEnable(bool value) {
  fenabled = value;
  fp->setEnabled(value);
  boldBox->setenabled(value);
  italicBox->setenabled(value);
  colourBut->setEnabled(value);
  sizeEdit->setEnabled(value);
  hjustifyBox->setEnabled(value);
  if (withVjustify) vJustifyBox->setEnabled(value);
  if (preview) preview->setenable(value);
}

void TfontPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});
  canvas.Font.Name = osScreen().defFontName();
  canvas.Font.SetSize(osScreen().fontsize());
  TfontMan& fm = *fontman;
  fm.CaptionL(canvas, sizeEdit, osText().wd("general", "size"));
  fm.CaptionR(canvas, sizeEdit, osText().wd("general", "mm"));
  if (withJustify)
    fm.CaptionL(canvas, hjustifyBox, osText().wd("general", "horizontal justification"));
  if (withJustify && withVjustify)
    fm.CaptionL(canvas, vJustifyBox, osText().wd("general", "vertical justification"));
}

} // namespace korvane
