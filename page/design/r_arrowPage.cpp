// The callout arrow page.
// Operations: TarrowPage (setP, doClick, applyHead, Resize, Paint).
#include "page/design/r_arrowPage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "page/model/r_furniture.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

TarrowPage::TarrowPage(Tcontrol* owner) : TZQcontrol(owner) {
  showArrow = new TcheckBox(this);
  showArrow->setcaption(osText().wd("print", "Show an arrow"));
  showArrow->onClick = [this](void* s) { doClick(s); };
  headBox = new TcomboBox(this);
  headBox->onClick = [this](void* s) { doClick(s); };
  auto edit = [this](int32_t numeric) {
    auto* e = new Tedit(this);
    e->numeric = numeric;
    return e;
  };
  sizeEdit = edit(edit_realPositive);
  lineEdit = edit(edit_realPositive);
  xEdit = edit(edit_real);
  yEdit = edit(edit_real);
  for (Tedit* e : {sizeEdit, lineEdit}) e->onChange = [this](void* s) { doClick(s); };
  for (Tedit* e : {xEdit, yEdit})
    e->onChange = [this](void* s) {
      if (fsetting || !box) return;
      auto* ed = static_cast<Tedit*>(s);
      Tpageitem* target = box;
      const Tfurniture* page = box->furniture;
      typed.typed(ed, typeDelayMs, [this, ed, target, page] { applyHead(ed, target, page); });
    };
  curveSlider = pageSlider(this, -50, 50, 1, 0, "%", false, [this](void* s) { doClick(s); });
  SetBounds(0, 0, osScreen().gp(260), osScreen().gp(260));
  Resize();
}

TarrowPage::~TarrowPage() {
  typed.cancel();
}

void TarrowPage::setP(Tpageitem* value) {
  typed.flush();
  box = value;
  if (!box) return;
  fsetting = true;
  const bool used = box->arrowUsed;
  showArrow->setchecked(used);
  curveSlider->setPos(box->arrowCurve);
  curveSlider->setEnable(used);
  headBox->setselid(box->arrowType);
  headBox->setEnabled(used);
  sizeEdit->setText(osNumbers().DoubleToString(box->arrowSizemm, 2));
  sizeEdit->setEnabled(used && box->arrowType != 1);
  lineEdit->setText(osNumbers().DoubleToString(box->arrowLineMM, 2));
  lineEdit->setEnabled(used);
  xEdit->setText(osNumbers().DoubleToString(box->arrowx, 2));
  yEdit->setText(osNumbers().DoubleToString(box->arrowy, 2));
  xEdit->SetVisible(box->ftype != t_map);
  yEdit->SetVisible(box->ftype != t_map);
  fsetting = false;
  Invalidate();
}

void TarrowPage::applyHead(Tedit* edit, Tpageitem* target, const Tfurniture* page) {
  if (!target || (page && !pageHoldsBox(page, target))) return;
  double v = 0;
  if (!osNumbers().StrToDoubleUK(edit->text(), v) || !std::isfinite(v)) return;
  (edit == xEdit ? target->arrowx : target->arrowy) = v;
  log("arrow head " + edit->text());
  if (onChange) onChange(this);
}

void TarrowPage::doClick(void* sender) {
  if (!box || fsetting) return;
  if (sender == showArrow) {
    box->arrowUsed = showArrow->checked();
    setP(box);
  } else if (sender == curveSlider) {
    box->arrowCurve = int32_t(std::lround(curveSlider->getPos()));
  } else if (sender == headBox) {
    const int32_t id = headBox->getselId();
    if (id < 1) return;
    box->arrowType = id;
    sizeEdit->setEnabled(box->arrowUsed && id != 1);
    Invalidate();
  } else if (sender == sizeEdit || sender == lineEdit) {
    auto* e = static_cast<Tedit*>(sender);
    double v = 0;
    if (!osNumbers().StrToDoubleUK(e->text(), v) || !std::isfinite(v) || v <= 0) return;
    (e == sizeEdit ? box->arrowSizemm : box->arrowLineMM) = v;
  } else {
    return;
  }
  if (onChange) onChange(this);
}

void TarrowPage::Resize() {
  TZQcontrol::Resize();
  showArrow->SetBounds(osScreen().gp(8), osScreen().gp(20), osScreen().gp(250), osScreen().gp(16));
  headBox->SetBounds(osScreen().gp(28), osScreen().gp(60), osScreen().gp(150), osScreen().gp(20));
  if (headBox->Count() == 0) {
    headBox->add(osText().wd("print", "simple"), 1);
    headBox->add(osText().wd("print", "arrow"), 3);
    headBox->add(osText().wd("print", "sharp arrow"), 4);
    headBox->add(osText().wd("print", "blob"), 5);
    headBox->add(osText().wd("print", "ring"), 6);
    if (box) headBox->setselid(box->arrowType);
  }
  sizeEdit->SetBounds(osScreen().gp(128), osScreen().gp(86), osScreen().gp(50), osScreen().gp(20));
  lineEdit->SetBounds(osScreen().gp(128), osScreen().gp(114), osScreen().gp(50), osScreen().gp(20));
  curveSlider->SetBounds(osScreen().gp(28), osScreen().gp(154), osScreen().gp(150),
                         osScreen().gp(16));
  xEdit->SetBounds(osScreen().gp(108), osScreen().gp(206), osScreen().gp(70), osScreen().gp(20));
  yEdit->SetBounds(osScreen().gp(108), osScreen().gp(230), osScreen().gp(70), osScreen().gp(20));
}

void TarrowPage::Paint(Tcanvas& canvas) {
  pageBackground(canvas, Width(), Height());
  pageCaption(canvas, osScreen().gp(28), osScreen().gp(138),
              osText().wd("print", "Curve of arrow stem"), curveSlider->enabled());
  pageCaption(canvas, osScreen().gp(28), osScreen().gp(44), osText().wd("print", "Arrow head type"),
              headBox->enabled());
  auto row = [&](Tedit* e, const char* caption, const char* unit) {
    if (!e->Visible()) return;
    pageCaption(canvas, osScreen().gp(8), e->Top() + 2, osText().wd("print", caption),
                e->enabled());
    pageCaption(canvas, e->Left() + e->Width() + osScreen().gp(4), e->Top() + 2, unit,
                e->enabled());
  };
  row(sizeEdit, "Arrow head size", "mm");
  row(lineEdit, "Arrow line width", "mm");
  row(xEdit, "Arrow head x", "m");
  row(yEdit, "Arrow head y", "m");
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
