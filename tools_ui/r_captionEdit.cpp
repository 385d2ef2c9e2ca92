// The caption editor: construction and layout, binding to an object and
// filling the controls, the change handler with the delayed report of a
// text, dragged vertices, painting.
#include "tools_ui/r_captionEdit.h"

#include <cmath>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tools_ui/r_pointEdit.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/frame/r_sidePanel.h"
#include "view/r_liveMan.h"

namespace korvane {

namespace {

constexpr int32_t cpeStretch = 32;        // stretch justification of a text
constexpr int32_t cpeParallelRow = 10000; // "label parallel to the line" (+ offset)
constexpr double cpePi = 3.14159265358979323846;

bool cpeIsText(const Tgob* g) {
  return g && g->obType() == o_text;
}
bool cpeIsLine(const Tgob* g) {
  return g && g->obType() == o_line;
}

// The points of the object's first part, or none.
Txyvalues* cpePoints(Tgob* g) {
  return g && !g->xy.empty() ? &g->xy[0] : nullptr;
}

} // namespace

TCaptionEdit::TCaptionEdit(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  const auto click = [this](void* s) { doClick(s); };
  memo = new TMemoPlus(this);
  memo->delay = 400;
  memo->onChange = click;
  textedit = new TeditPlus(this);
  textedit->delay = 400;
  textedit->onChange = click;
  textedit->SetVisible(false);
  hBox = new TcomboBox(this);
  Vbox = new TcomboBox(this);
  lineOptBox = new TcomboBox(this);
  for (TcomboBox* b : {hBox, Vbox, lineOptBox}) b->onClick = click;
  percentSlider = new TsliderLite(this);
  percentSlider->min = 0;
  percentSlider->max = 100;
  percentSlider->units = "%";
  percentSlider->setPos(50);
  offsetSlider = new TsliderLite(this);
  offsetSlider->min = -500;
  offsetSlider->max = 500;
  offsetSlider->setPos(0);
  sizeBox = new TsliderLite(this);
  sizeBox->min = 50;
  sizeBox->max = 250;
  for (TsliderLite* s : {percentSlider, offsetSlider, sizeBox}) {
    s->backColour = editColour;
    s->onChange = click;
  }
  arrowBox = new TcomboBox(this);
  arrowBox->onClick = click;
  fixedBox = new TcheckBox(this);
  fixedBox->setcaption(osText().wd("styles", "Fixed height"));
  fixedBox->setColour(editColour);
  fixedBox->onClick = click;
  rotEdit = new Tedit(this);
  htEdit = new Tedit(this);
  for (Tedit* e : {rotEdit, htEdit}) e->onChange = click;
  okbut = new Tbutton(this);
  okbut->setCaption(osText().wd("general", "OK"));
  okbut->modalResult = mrOk;
  cancelBut = new Tbutton(this);
  cancelBut->setCaption(osText().wd("general", "Cancel"));
  cancelBut->modalResult = mrCancel;
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(210));
  Resize();
}

TCaptionEdit::~TCaptionEdit() = default;

int32_t TCaptionEdit::styleValue(int32_t code, int32_t def) const {
  const int32_t fromStyle = fmli ? fmli->getvalue(code) : def;
  return gob ? gob->styleValue(code, fromStyle) : fromStyle;
}

void TCaptionEdit::init(Tgob* agob) {
  cancelReport();
  gob = agob;
  pcbr = nullptr;
  if (gob && liveman && !liveman->findCaption(gob, pcbr)) pcbr = nullptr;
  const int32_t h = cpeIsLine(gob) ? 316 : cpeIsText(gob) ? 218 : 186;
  SetBounds(Left(), Top(), Width(), osScreen().gp(h));
  // The section's open height follows; a closed section is not opened by it.
  if (si && si->open())
    si->doChangeHeight(this);
  else if (si)
    si->fheight = Height() + si->capHt;
  doPreShow();
  okbut->SetVisible(false);
  cancelBut->SetVisible(false);
  Resize();
}

void TCaptionEdit::fillHbox() {
  hBox->Clear();
  hBox->add(osText().wd("edit", "style's justification"), -1);
  hBox->add(osText().wd("edit", "left justified"), 0);
  hBox->add(osText().wd("edit", "centre justified"), 6);
  hBox->add(osText().wd("edit", "right justified"), 2);
  if (cpeIsText(gob)) hBox->add(osText().wd("edit", "stretch justified"), cpeStretch);
}

void TCaptionEdit::doPreShow() {
  if (!gob) return;
  fsetting = true;
  const std::string cap = gob->caption();
  memo->setBartext(cap);
  textedit->setText(cap.substr(0, cap.find('|')));

  // Line label placement.
  lineOptBox->Clear();
  const bool line = cpeIsLine(gob);
  if (line) {
    lineOptBox->add(osText().wd("edit", "freely located label"), 0);
    lineOptBox->add(osText().wd("edit", "horizontal label on the line"), 1);
    lineOptBox->add(osText().wd("edit", "label perpendicular to the line"), 2);
    lineOptBox->add(osText().wd("edit", "label parallel to and on the line"), 3);
    lineOptBox->add(osText().wd("edit", "label parallel to the line"), cpeParallelRow);
    linelabelmode = int32_t(osNumbers().StrToDoubleUK(gob->getcol(col_linelabelmode)));
    if (linelabelmode < 11) {
      lineOptBox->setselid(linelabelmode);
    } else {
      lineOptBox->setselid(cpeParallelRow);
      offsetSlider->setPos(linelabelmode - cpeParallelRow);
    }
    percentSlider->setPos(gob->tipx);
    percentSlider->setEnable(linelabelmode > 0);
    offsetSlider->setEnable(linelabelmode > 10);
    arrowBox->setEnabled(linelabelmode == 0 || linelabelmode > 10);
    hBox->setEnabled(linelabelmode == 0);
    Vbox->setEnabled(linelabelmode == 0);
  } else {
    arrowBox->setEnabled(true);
    hBox->setEnabled(true);
    Vbox->setEnabled(true);
  }
  for (Tcontrol* c : {static_cast<Tcontrol*>(lineOptBox), static_cast<Tcontrol*>(offsetSlider),
                      static_cast<Tcontrol*>(percentSlider)})
    c->SetVisible(line);

  // Horizontal justification.
  fillHbox();
  const bool text = cpeIsText(gob);
  for (Tcontrol* c : {static_cast<Tcontrol*>(fixedBox), static_cast<Tcontrol*>(htEdit),
                      static_cast<Tcontrol*>(rotEdit)})
    c->SetVisible(text);
  bool known = false;
  for (int32_t i = 0; i < int32_t(hBox->Items().size()); ++i)
    if (hBox->getID(i) == gob->fHjustify) known = true;
  if (!known) gob->fHjustify = 6;
  hBox->setIndex(-1);
  hBox->setselid((gob->justifyFlags & 1) ? gob->fHjustify : -1);

  // Vertical justification.
  if (Vbox->Items().empty()) {
    Vbox->add(osText().wd("edit", "style's justification"), -1);
    Vbox->add(osText().wd("edit", "top justified"), 0);
    Vbox->add(osText().wd("edit", "centre justified"), 6);
    Vbox->add(osText().wd("edit", "bottom justified"), 8);
  }
  if (gob->fVjustify != 0 && gob->fVjustify != 6 && gob->fVjustify != 8) gob->fVjustify = 6;
  Vbox->setselid((gob->justifyFlags & 2) ? gob->fVjustify : -1);

  // Height and rotation of a text.
  if (text) {
    if (isNew && styleValue(cpe_text_autoheight, 1) == 0)
      gob->textheight = (fmli ? fmli->getvalue(cpe_text_textheight) : 0) / 100.0;
    htEdit->setText(osNumbers().DoubleToStr(gob->textheight, 2));
    rotEdit->setText(osNumbers().DoubleToStr(-double(gob->textrotation), 2));
    const bool stretch = gob->fHjustify == cpeStretch;
    fixedBox->setchecked(styleValue(cpe_text_autoheight, 1) == 0 || stretch);
    rotEdit->setEnabled(!stretch);
    fixedBox->setenabled(!stretch);
    textedit->SetVisible(stretch);
    memo->SetVisible(!stretch);
  } else {
    memo->SetVisible(true);
    textedit->SetVisible(false);
  }
  sizeBox->setPos(double(gob->labelFactor) * 100);
  sizeBox->SetVisible(!text);
  arrowBox->SetVisible(!text);

  if (arrowBox->Items().empty()) {
    arrowBox->add(osText().wd("style", "use the style's arrow type"), 0);
    for (int32_t id : {8, 1, 3, 4, 5, 6})
      arrowBox->add(codeToEnumerationStr(kind_arrowtype, id), id);
    arrowBox->add(osText().wd("style", "grocer's label"), 7);
  }
  if (line && linelabelmode > 0)
    arrowBox->setselid(8);
  else
    arrowBox->setselid(gob->tipType < 0 ? 0 : gob->tipType);
  fsetting = false;
}

void TCaptionEdit::UpdateGob(Tgob* agob) {
  if (!cpeIsText(agob)) return;
  fsetting = true;
  htEdit->setText(osNumbers().DoubleToStr(agob->textheight, 2));
  rotEdit->setText(osNumbers().DoubleToStr(-double(agob->textrotation), 2));
  rotEdit->setEnabled(agob->fHjustify != cpeStretch);
  fsetting = false;
  htEdit->Invalidate();
  rotEdit->Invalidate();
}

void TCaptionEdit::doMoveVertex(void*) {
  if (!gob) return;
  Txyvalues* p = cpePoints(gob);
  if (cpeIsText(gob) && p && p->size() == 2) {
    const double dx = (*p)[1].x - (*p)[0].x, dy = (*p)[1].y - (*p)[0].y;
    gob->textrotation = std::atan2(dy, dx) * 180 / cpePi;
    fsetting = true;
    rotEdit->setText(osNumbers().DoubleToStr(-double(gob->textrotation), 2));
    fsetting = false;
  } else if (cpeIsLine(gob)) {
    linelabelmode = int32_t(osNumbers().StrToDoubleUK(gob->getcol(col_linelabelmode)));
    fsetting = true;
    if (linelabelmode > 10) offsetSlider->setPos(linelabelmode - cpeParallelRow);
    percentSlider->setPos(gob->tipx);
    fsetting = false;
  }
}

void TCaptionEdit::applyLineMode() {
  linelabelmode = lineOptBox->getselId();
  if (linelabelmode < 0) linelabelmode = 0;
  if (linelabelmode == cpeParallelRow)
    linelabelmode = int32_t(std::lround(offsetSlider->getPos())) + cpeParallelRow;
  hBox->setEnabled(linelabelmode == 0);
  Vbox->setEnabled(linelabelmode == 0);
  offsetSlider->setEnable(linelabelmode > 10);
  if (linelabelmode < 10) offsetSlider->setPos(0);
  percentSlider->setEnable(linelabelmode > 0);
  arrowBox->setEnabled(linelabelmode == 0 || linelabelmode > 10);
  Invalidate();
  gob->setcol(col_linelabelmode, std::to_string(linelabelmode));
  if (pcbr) pcbr->linelabelmode = linelabelmode;
  gob->tipx = percentSlider->getPos();
  if (onChange) onChange(this);
}

void TCaptionEdit::doClick(void* sender) {
  if (timer && sender == timer.get()) {
    timer->SetEnabled(false);
    if (onCaption) onCaption(this);
    return;
  }
  if (fsetting || !gob) return;
  if (sender == lineOptBox || sender == percentSlider || sender == offsetSlider) {
    applyLineMode();
    return;
  }
  const bool text = cpeIsText(gob);
  double v = 0;
  // The caption boxes pass their text on 400 ms after it was last set, also
  // when the editor filled them: the same caption again is no change, and
  // text the editor filled is none either, even where the object's caption
  // has changed since by another route (the attributes form).
  if (sender == memo) {
    if (!memo->reportTyped() || memo->bartext() == gob->caption()) return;
    gob->fcaption = memo->bartext();
  } else if (sender == textedit) {
    if (textedit->text() == gob->caption().substr(0, gob->caption().find('|'))) return;
    gob->fcaption = textedit->text();
    fsetting = true;
    memo->setBartext(gob->caption());
    fsetting = false;
  } else if (sender == hBox) {
    const int32_t former = gob->fHjustify;
    gob->setHjustify(hBox->getselId());
    if (text) {
      if (ms && ms->textMan) ms->textMan->checkTextJustify(former, *gob);
      const bool stretch = gob->fHjustify == cpeStretch;
      fsetting = true;
      fixedBox->setchecked(!(styleValue(cpe_text_autoheight, 1) != 0 && !stretch));
      rotEdit->setEnabled(!stretch);
      fixedBox->setenabled(!stretch);
      if (stretch && former != cpeStretch) {
        const std::string cap = gob->caption();
        gob->fcaption = cap.substr(0, cap.find('|'));
        textedit->setText(gob->caption());
      }
      textedit->SetVisible(stretch);
      memo->SetVisible(!stretch);
      fsetting = false;
      Invalidate();
    }
  } else if (sender == Vbox) {
    gob->setVjustify(Vbox->getselId());
  } else if (sender == sizeBox) {
    gob->labelFactor = sizeBox->getPos() / 100;
  } else if (sender == arrowBox) {
    gob->tipType = arrowBox->getselId();
    if (gob->tipType == 8) gob->tipx = gob->tipy = 0;
  } else if (sender == fixedBox) {
    gob->updateStyle(cpe_text_autoheight, fixedBox->checked() ? 0 : 1);
  } else if (sender == htEdit) {
    if (osNumbers().StrToDouble(htEdit->text(), v) && v > 0) {
      gob->textheight = v;
      Txyvalues* p = cpePoints(gob);
      if (styleValue(cpe_text_autoheight, 1) == 1 && p && p->size() == 2) {
        const double dx = (*p)[1].x - (*p)[0].x, dy = (*p)[1].y - (*p)[0].y;
        const double d = std::hypot(dx, dy);
        if (d > 0) {
          (*p)[1].x = (*p)[0].x + dx / d * 3 * v;
          (*p)[1].y = (*p)[0].y + dy / d * 3 * v;
        }
      }
    }
  } else if (sender == rotEdit) {
    if (osNumbers().StrToDouble(rotEdit->text(), v)) {
      gob->textrotation = -v;
      Txyvalues* p = cpePoints(gob);
      if (p && p->size() >= 2) {
        const double d = std::hypot((*p)[1].x - (*p)[0].x, (*p)[1].y - (*p)[0].y);
        const double a = v * cpePi / 180;
        (*p)[1].x = (*p)[0].x + d * std::cos(a);
        (*p)[1].y = (*p)[0].y - d * std::sin(a);
      }
    }
  }
  report();
}

void TCaptionEdit::report() {
  if (cpeIsText(gob) && onCaption) {
    if (!timer) {
      timer = std::make_unique<Ttimer>();
      timer->SetEnabled(false);
      timer->SetOnTimer([this](Ttimer& t) { doClick(&t); });
    }
    timer->SetEnabled(false);
    timer->SetInterval(500);
    timer->SetEnabled(true);
  } else if (onChange) {
    onChange(this);
  }
}

void TCaptionEdit::takeTyping() {
  memo->flushChange();
  textedit->flushChange();
}

void TCaptionEdit::cancelReport() {
  if (timer) timer->SetEnabled(false);
}

bool TCaptionEdit::reportPending() const {
  return timer && timer->Enabled();
}

void TCaptionEdit::Resize() {
  if (!cancelBut) {
    TZQcontrol::Resize();
    return;
  }
  const int32_t m = osScreen().gp(4), w = Width(), h20 = osScreen().gp(20);
  int32_t y = osScreen().gp(16);
  memo->SetBounds(m, y, w - 2 * m, osScreen().gp(60));
  textedit->SetBounds(m, y, w - 2 * m, h20);
  y += osScreen().gp(80);
  if (cpeIsLine(gob)) {
    lineOptBox->SetBounds(m, y, w - 2 * m, h20);
    offsetSlider->SetBounds(m, y + osScreen().gp(40), w - 2 * m, osScreen().gp(12));
    percentSlider->SetBounds(m, y + osScreen().gp(80), w - 2 * m, osScreen().gp(12));
    y += osScreen().gp(110);
  } else if (cpeIsText(gob)) {
    fixedBox->SetBounds(w / 2, y - osScreen().gp(16), w / 2 - m, osScreen().gp(16));
    htEdit->SetBounds(w / 2 + osScreen().gp(30), y + osScreen().gp(4), osScreen().gp(50), h20);
    rotEdit->SetBounds(w / 2 + osScreen().gp(30), y + osScreen().gp(28), osScreen().gp(50), h20);
    y += osScreen().gp(64);
  }
  const int32_t half = (w - 3 * m) / 2;
  hBox->SetBounds(m, y, half, h20);
  Vbox->SetBounds(2 * m + half, y, half, h20);
  y += osScreen().gp(36);
  sizeBox->SetBounds(osScreen().gp(100), y, w - m - osScreen().gp(100), osScreen().gp(12));
  arrowBox->SetBounds(osScreen().gp(100), y + osScreen().gp(24), w - m - osScreen().gp(100), h20);
  const int32_t bt = Height() - osScreen().gp(24);
  okbut->setBoundsR(w - m, bt, okbut->Width(), h20);
  cancelBut->setBoundsR(okbut->Left() - m, bt, cancelBut->Width(), h20);
  TZQcontrol::Resize();
}

void TCaptionEdit::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = editColour;
  c.Pen.Color = 0;
  c.Rectangle(ClientRect());
  if (!fontman) return;
  fontman->CaptionT(c, memo->Visible() ? static_cast<Tcontrol*>(memo) : textedit,
                    osText().wd("edit", "default caption"));
  fontman->CaptionT(c, hBox, osText().wd("edit", "horizontal justification"));
  fontman->CaptionT(c, Vbox, osText().wd("edit", "vertical justification"));
  if (lineOptBox->Visible()) {
    fontman->CaptionT(c, lineOptBox, osText().wd("edit", "line label positioning option"));
    fontman->CaptionT(c, offsetSlider, osText().wd("edit", "distance from the line"));
    fontman->CaptionT(c, percentSlider, osText().wd("edit", "position along the line"));
  }
  if (sizeBox->Visible()) fontman->CaptionL(c, sizeBox, osText().wd("edit", "magnify"));
  if (arrowBox->Visible()) fontman->CaptionL(c, arrowBox, osText().wd("edit", "arrow type"));
  if (htEdit->Visible()) {
    fontman->CaptionL(c, htEdit, osText().wd("edit", "text height"));
    fontman->CaptionR(c, htEdit, osText().wd("edit", "metres"));
    fontman->CaptionL(c, rotEdit, osText().wd("edit", "clockwise rotation"));
    fontman->CaptionR(c, rotEdit, osText().wd("edit", "degrees"));
  }
}

} // namespace korvane
