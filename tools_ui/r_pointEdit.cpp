// The point editor (filling, change handling with the delayed report,
// layout, painting), the attribute editor and the no-style panel.
#include "tools_ui/r_pointEdit.h"

#include <cctype>
#include <cmath>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/controls/r_edit_slider.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

// The new-column dialog's view of a drawing: names checked against its
// columns (letter case ignored), a confirmed column appended to it.
class TpteColumns : public TnewFieldTarget {
public:
  explicit TpteColumns(TgobArray& g) : g(g) {}
  bool hasColumn(const std::string& name) const override {
    Tcolumns& c = g.columns();
    for (int32_t i = 0; i < c.count(); ++i)
      if (sameTextIgnoringCase(c.getName(i), name)) return true;
    return false;
  }
  void addColumn(const std::string& name, const std::string& def, int32_t type) override {
    g.addColumn(name, def, type);
  }

private:
  TgobArray& g;
};

void pteBackground(Tcanvas& c, const TRect& r, int32_t colour) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = colour;
  c.Pen.Style = psSolid;
  c.Pen.Color = 0;
  c.Pen.Width = 1;
  c.Rectangle(r);
}

} // namespace

// ---------------------------------------------------------------------------
// TpointEdit

TpointEdit::TpointEdit(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  xedit = new Tedit(this);
  yedit = new Tedit(this);
  for (Tedit* e : {xedit, yedit}) {
    e->numeric = edit_real;
    e->onChange = [this](void* s) { doClick(s); };
  }
  rotSlider = new TsliderLite(this);
  rotSlider->min = -180;
  rotSlider->max = 180;
  multSlider = new TsliderLite(this);
  multSlider->min = 25;
  multSlider->max = 500;
  for (TsliderLite* s : {rotSlider, multSlider}) {
    s->rightMargin = osScreen().gp(20);
    s->backColour = editColour;
    s->onChange = [this](void* sender) { doClick(sender); };
  }
  SetBounds(Left(), Top(), osScreen().gp(240), osScreen().gp(134));
}

TpointEdit::~TpointEdit() = default;

void TpointEdit::setGob(Tgob* gob) {
  fgob = gob;
  if (timer) timer->SetEnabled(false);
  if (fgob && !fgob->xy.empty() && !fgob->xy[0].empty()) {
    xedit->setText(osNumbers().DoubleToStr(fgob->xy[0][0].x, 2));
    yedit->setText(osNumbers().DoubleToStr(fgob->xy[0][0].y, 2));
  }
  if (fgob) {
    double r = std::isfinite(fgob->textrotation) ? std::fmod(fgob->textrotation, 360) : 0;
    if (r > 180) r -= 360;
    if (r < -180) r += 360;
    rotSlider->setPos(r);
    multSlider->setPos(fgob->symbolMultiply);
  }
  if (onChange) onChange(this);
}

bool TpointEdit::reportPending() const {
  return timer && timer->Enabled();
}

void TpointEdit::doClick(void* sender) {
  const bool fromTimer = timer && sender == timer.get();
  if (fromTimer) timer->SetEnabled(false); // a timer repeats until stopped
  if (!fgob) return;
  const bool hasPoint = !fgob->xy.empty() && !fgob->xy[0].empty();
  double v = 0;
  if (sender == rotSlider) {
    fgob->textrotation = rotSlider->getPos();
  } else if (sender == multSlider) {
    fgob->symbolMultiply = int32_t(std::lround(multSlider->getPos()));
  } else if (sender == xedit) {
    if (hasPoint && osNumbers().StrToDouble(xedit->text(), v))
      fgob->xy[0][0].x = fgob->x1 = fgob->x2 = fgob->seedx = v;
  } else if (sender == yedit) {
    if (hasPoint && osNumbers().StrToDouble(yedit->text(), v))
      fgob->xy[0][0].y = fgob->y1 = fgob->y2 = fgob->seedy = v;
  }
  if (fromTimer) {
    if (onChange) onChange(this);
    return;
  }
  // The timer is kept and re-armed rather than freed inside its own tick.
  if (!timer) {
    timer = std::make_unique<Ttimer>();
    timer->SetEnabled(false);
    timer->SetOnTimer([this](Ttimer& t) { doClick(&t); });
  }
  timer->SetEnabled(false);
  timer->SetInterval(500);
  timer->SetEnabled(true);
}

void TpointEdit::Resize() {
  if (multSlider) {
    const int32_t x = osScreen().gp(80), w = osScreen().gp(80), h = osScreen().gp(20);
    xedit->SetBounds(x, osScreen().gp(24), w, h);
    yedit->SetBounds(x, osScreen().gp(48), w, h);
    rotSlider->SetBounds(osScreen().gp(8), osScreen().gp(88), osScreen().gp(192),
                         osScreen().gp(12));
    multSlider->SetBounds(x, osScreen().gp(112), osScreen().gp(120), osScreen().gp(12));
  }
  TZQcontrol::Resize();
}

void TpointEdit::Paint(Tcanvas& c) {
  pteBackground(c, ClientRect(), editColour);
  if (!fontman) return;
  const std::string ord = osText().wd("edit", "ordinate");
  fontman->CaptionT(c, xedit, osText().wd("edit", "coordinates"));
  fontman->CaptionL(c, xedit, "X " + ord);
  fontman->CaptionR(c, xedit, "m");
  fontman->CaptionL(c, yedit, "Y " + ord);
  fontman->CaptionR(c, yedit, "m");
  fontman->CaptionT(c, rotSlider, osText().wd("edit", "clockwise rotation"));
  fontman->CaptionR(c, rotSlider, osText().wd("units", "degrees"));
  fontman->CaptionL(c, multSlider, osText().wd("edit", "multiply size"));
  fontman->CaptionR(c, multSlider, osText().wd("units", "percent"));
}

// ---------------------------------------------------------------------------
// TattributeEdit

TattributeEdit::TattributeEdit(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  addBut = new Tbutton(this);
  addBut->setCaption(osText().wd("edit", "Add attribute"));
  addBut->onClick = [this](void* s) { doClick(s); };
  optBut = new Tbutton(this);
  optBut->option = but_setup;
  optBut->setFontsize(8);
  optBut->SetHint(osText().wd("general", "options"));
  optBut->onClick = [this](void* s) { doClick(s); };
  SetBounds(Left(), Top(), osScreen().gp(240), osScreen().gp(200));
}

TattributeEdit::~TattributeEdit() = default;

void TattributeEdit::setGob(Tgob* gob) {
  fgob = gob;
  if (onLoadForm) onLoadForm(fgob);
}

void TattributeEdit::doClick(void* sender) {
  if (!fgob) return;
  if (sender == addBut) {
    if (!fgob->g) return;
    TpteColumns cols(*fgob->g);
    TnewField dlg(&cols);
    if (dlg.execute(addBut)) setGob(fgob);
  } else if (sender == optBut) {
    if (onDataOptions && onDataOptions(fgob) == 1) setGob(fgob);
  }
}

void TattributeEdit::Resize() {
  if (addBut) {
    optBut->setBounds(osScreen().gp(2), osScreen().gp(2), osScreen().gp(20), osScreen().gp(18));
    addBut->setBoundsR(Width() - osScreen().gp(2), osScreen().gp(2), addBut->Width(),
                       osScreen().gp(18));
  }
  TZQcontrol::Resize();
}

void TattributeEdit::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = editColour;
  c.FillRect(ClientRect());
}

// ---------------------------------------------------------------------------
// TnoStylePanel

TnoStylePanel::TnoStylePanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(Left(), Top(), osScreen().gp(240), osScreen().gp(40));
}

void TnoStylePanel::setchoice(int32_t value) {
  fchoice = value;
  Invalidate();
}

std::string TnoStylePanel::notice() const {
  if (fchoice == 1)
    return osText().wd("live", "one style applied to live layer (see live layer set-up)");
  if (fchoice == 2 || fchoice == 3)
    return osText().wd("live", "style determined by attribute (see live layer set-up)");
  return "";
}

void TnoStylePanel::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.FillRect(ClientRect());
  const std::string s = notice();
  if (s.empty()) return;
  c.Font.Color = 0x0000FF;
  c.Brush.Style = bsClear;
  c.TextOut(osScreen().gp(4), osScreen().gp(18), s);
}

} // namespace korvane
