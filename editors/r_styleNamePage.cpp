#include "editors/r_styleNamePage.h"

#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"

namespace korvane {

namespace {
// The various state of a box or memo lives in its inner control.
void namePageSetVarious(TeditPlus* e, bool on) {
  if (e->memo != nullptr) e->memo->setVarious(on);
  if (e->edit != nullptr) e->edit->setVarious(on);
}
} // namespace

bool namePageVarious(const TeditPlus* e) {
  if (e->memo != nullptr) return e->memo->various();
  return e->edit != nullptr && e->edit->various();
}

TstyleNamePage::TstyleNamePage(Tcontrol* owner, TmicroStyle* engine)
    : TZQcontrol(owner), fma(std::make_unique<TmicroArray>()), ms(engine) {
  withBackground = true;
  colour = appState().dlgColour;
  auto bind = [this](void* sender) { doClick(sender); };
  nameedit = new TeditPlus(this);
  memo = new TMemoPlus(this);
  namememo = new TMemoPlus(this);
  catmemo = new TMemoPlus(this);
  labelEdit = new TeditPlus(this);
  numedit = new Tedit(this);
  priorityEdit = new Tedit(this);
  sizeBox = new TcheckBox(this);
  sizeBox->setcaption(osText().wd("style", "dimensions as metres on the ground"));
  sizeBox->setColour(appState().dlgColour);
  for (TeditPlus* e : {nameedit, static_cast<TeditPlus*>(memo), static_cast<TeditPlus*>(namememo),
                       static_cast<TeditPlus*>(catmemo), labelEdit})
    e->onChange = bind;
  numedit->onChange = bind;
  priorityEdit->onChange = bind;
  sizeBox->onClick = bind;
  nameedit->SetVisible(false);
  numedit->SetVisible(false);
  onResize = [this](Tcontrol&) { doResize(); };
}

TstyleNamePage::~TstyleNamePage() = default;

void TstyleNamePage::update() {
  fshowing = true;
  const TeditEvent sizeChange = onSizeChange;
  onSizeChange = nullptr;
  const int32_t n = fma->getcount();
  const bool on = n > 0;
  for (TeditPlus* e : {static_cast<TeditPlus*>(memo), static_cast<TeditPlus*>(namememo),
                       static_cast<TeditPlus*>(catmemo), labelEdit})
    e->setEnabled(on);
  priorityEdit->setEnabled(on);
  sizeBox->setenabled(on);
  for (TeditPlus* e : {nameedit, static_cast<TeditPlus*>(memo), static_cast<TeditPlus*>(namememo),
                       static_cast<TeditPlus*>(catmemo)})
    namePageSetVarious(e, n > 1);
  namePageSetVarious(labelEdit, false);
  numedit->setVarious(false);
  priorityEdit->setVarious(false);
  sizeBox->setvarious(false);
  if (!on) {
    for (TeditPlus* e : {nameedit, static_cast<TeditPlus*>(memo), static_cast<TeditPlus*>(namememo),
                         static_cast<TeditPlus*>(catmemo), labelEdit})
      e->setText("");
    numedit->setText("");
    priorityEdit->setText("");
    sizeBox->setchecked(false);
  } else {
    const TmicroLibraryItem& f = *fma->getItem(0);
    sizeBox->SetVisible(f.obtype != 20);
    for (int32_t i = 1; i < n; ++i) {
      const TmicroLibraryItem& s = *fma->getItem(i);
      if (s.legLabel != f.legLabel) namePageSetVarious(labelEdit, true);
      if (s.UserStyleNum != f.UserStyleNum) numedit->setVarious(true);
      if (s.getvalue(drawpriority) != f.getvalue(drawpriority)) priorityEdit->setVarious(true);
      if (s.getvalue(sizeonground) != f.getvalue(sizeonground)) sizeBox->setvarious(true);
    }
    if (n == 1) {
      nameedit->setText(f.name);
      namememo->setBartext(f.legName);
      memo->setBartext(f.notes);
      catmemo->setBartext(f.category);
    }
    if (!namePageVarious(labelEdit)) labelEdit->setText(f.legLabel);
    if (!numedit->various()) numedit->setText(std::to_string(f.UserStyleNum));
    if (!priorityEdit->various()) priorityEdit->setText(std::to_string(f.getvalue(drawpriority)));
    if (!sizeBox->various()) sizeBox->setchecked(f.getvalue(sizeonground) > 0);
  }
  onSizeChange = sizeChange;
  fshowing = false;
}

void TstyleNamePage::doClick(void* sender) {
  if (fshowing) return;
  const int32_t n = fma->getcount();
  if (n == 0) return;
  auto each = [this, n](auto&& f) {
    for (int32_t i = 0; i < n; ++i) f(*fma->getItem(i));
  };
  if (sender == priorityEdit) {
    const int32_t v = osNumbers().StrToInt(priorityEdit->text());
    bool crossed = false;
    each([&](TmicroLibraryItem& s) {
      if ((s.getvalue(drawpriority) > 0) != (v > 0)) crossed = true;
      s.setvalue(drawpriority, v);
    });
    priorityEdit->setVarious(false);
    if (onSizeChange) onSizeChange(crossed ? this : nullptr);
  } else if (sender == namememo || sender == memo) {
    TMemoPlus* m = static_cast<TMemoPlus*>(sender);
    const std::string t = m->bartext();
    each([&](TmicroLibraryItem& s) { (sender == namememo ? s.legName : s.notes) = t; });
    namePageSetVarious(m, false);
    if (onSizeChange) onSizeChange(this);
  } else if (sender == labelEdit) {
    const std::string t = labelEdit->text();
    each([&](TmicroLibraryItem& s) { s.legLabel = t; });
    namePageSetVarious(labelEdit, false);
    if (onchanged) onchanged(this);
  } else if (sender == catmemo) {
    const std::string t = catmemo->bartext();
    bool crossed = false;
    each([&](TmicroLibraryItem& s) {
      if (s.category.empty() != t.empty()) crossed = true;
      s.category = t;
    });
    namePageSetVarious(catmemo, false);
    if (onSizeChange) onSizeChange(crossed ? this : nullptr);
  } else if (sender == sizeBox) {
    const int32_t v = sizeBox->checked() ? 1 : 0;
    each([&](TmicroLibraryItem& s) { s.setvalue(sizeonground, v); });
    sizeBox->setvarious(false);
    if (onUnitsChanged) onUnitsChanged(this);
    if (onchanged) onchanged(sizeBox);
  }
}

void TstyleNamePage::doResize() {
  const int32_t W = ClientWidth();
  auto gp = [](int32_t v) { return osScreen().gp(v); };
  nameedit->SetBounds(gp(4), gp(4), W - gp(8), gp(20));
  numedit->SetBounds(W - gp(65) - gp(4), gp(4), gp(65), gp(20));
  namememo->SetBounds(gp(4), gp(4 + 12), W - gp(8), gp(50));
  memo->SetBounds(gp(4), gp(4 + 12 + 70), W - gp(8), gp(100));
  const int32_t labelTop = gp(4 + 12 + 70 + 120);
  labelEdit->SetBounds(gp(4), labelTop, W - gp(8), gp(20));
  catmemo->SetBounds(gp(4), labelTop + gp(40), W - gp(8), gp(100));
  const int32_t orderTop = labelTop + gp(40) + gp(110);
  priorityEdit->SetBounds(W - gp(65) - gp(4), orderTop, gp(65), gp(20));
  sizeBox->SetBounds(gp(4), orderTop + gp(24), W - gp(4), gp(16));
  nameedit->SetVisible(false);
  numedit->SetVisible(false);
}

void TstyleNamePage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  if (!fontman) return;
  TfontMan& f = *fontman;
  f.CaptionT(canvas, namememo, osText().wd("styles", "alternative name in legend"));
  f.CaptionT(canvas, memo, osText().wd("styles", "style description for legend"));
  f.CaptionT(canvas, labelEdit, osText().wd("styles", "label for legend"));
  f.CaptionT(canvas, catmemo, osText().wd("styles", "optional user-defined categories"));
  f.CaptionL(canvas, priorityEdit, osText().wd("styles", "drawing order (zero first)"));
}

} // namespace korvane
