// The filter dialog of a table column (see r_filterDlg.h).
#include "tables/ui/r_filterDlg.h"

#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "storage/r_tableFilter.h"
#include "ui/controls/r_edit_combo.h"

namespace korvane {

TfilterRow::TfilterRow(Tcontrol* owner, TdataFilterItem* condition)
    : TZQcontrol(owner), f(condition) {
  withBackground = true;
  colour = appState().dlgColour;
  clearBut = new Tbutton(this);
  clearBut->setCaption(osText().wd("data", "Clear filter"));
  clearBut->onClick = [this](void*) {
    if (onClear) onClear(this);
  };
  const int32_t t = f->ftType;
  if (t != ftBoolean) {
    opBox = new TcomboBox(this);
    opBox->add(osText().wd("data", "equals"), f_equal);
    opBox->add(osText().wd("data", "not equal to"), f_not_equal);
    if (t != ftInteger && t != ftFloat && t != ftDate && t != ftTime && t != ftDateTime)
      opBox->add(osText().wd("data", "contains"), f_contains);
    opBox->add(osText().wd("data", "greater than"), 11);
    opBox->add(osText().wd("data", "greater than or equal to"), 12);
    opBox->add(osText().wd("data", "less than"), 13);
    opBox->add(osText().wd("data", "less than or equal to"), 14);
    opBox->setselid(f->op);
    opBox->onClick = [this](void*) {
      if (onChange) onChange(this);
      const int32_t id = opBox->getselId();
      if (id > 0) f->op = id;
    };
  }
  if (t == ftBoolean) {
    valueBox = new TcheckBox(this);
    valueBox->setchecked(f->bValue);
    valueBox->onClick = [this](void*) { store(); };
  } else {
    valueEdit = new Tedit(this);
    if (t == ftInteger)
      valueEdit->setText(std::to_string(f->iValue));
    else if (t == ftFloat)
      valueEdit->setText(osNumbers().DoubleToStr(f->dValue, 3));
    else
      valueEdit->setText(f->strValue);
    valueEdit->onChange = [this](void*) { store(); };
  }
}

void TfilterRow::store() {
  if (onChange) onChange(this);
  const int32_t t = f->ftType;
  if (valueBox) {
    f->bValue = valueBox->checked();
    Invalidate();
    return;
  }
  const std::string text = valueEdit->text();
  if (t == ftInteger) {
    f->iValue = osNumbers().StrToInt(text);
    f->strValue = text;
  } else if (t == ftFloat) {
    f->dValue = osNumbers().StrToDouble(text);
    f->strValue = text;
  } else {
    f->setCriterion(text);
  }
}

void TfilterRow::setValueText(const std::string& text) {
  if (valueEdit) valueEdit->setText(text);
  store();
}

void TfilterRow::setOperator(int32_t op) {
  if (!opBox) return;
  opBox->setselid(op);
  f->op = op;
  if (onChange) onChange(this);
}

void TfilterRow::setChecked(bool value) {
  if (!valueBox) return;
  valueBox->setchecked(value);
  store();
}

void TfilterRow::Resize() {
  TZQcontrol::Resize();
  const int32_t bw = osScreen().gp(80);
  clearBut->SetBounds(osScreen().gp(4), osScreen().gp(4), bw, osScreen().gp(20));
  if (opBox)
    opBox->SetBounds(osScreen().gp(8) + bw, osScreen().gp(4),
                     std::max(1, Width() - bw - osScreen().gp(12)), osScreen().gp(20));
  Tcontrol* v = valueEdit ? static_cast<Tcontrol*>(valueEdit) : valueBox;
  if (v)
    v->SetBounds(osScreen().gp(4), osScreen().gp(40), std::max(1, Width() - osScreen().gp(8)),
                 osScreen().gp(20));
}

void TfilterRow::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Pen.Color = clBlue;
  canvas.Pen.Style = psDot;
  canvas.MoveTo(0, 0);
  canvas.LineTo(Width(), 0);
  canvas.Pen.Style = psSolid;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  canvas.TextOut(osScreen().gp(4), osScreen().gp(26), osText().wd("data", "Value"));
}

// ---------------------------------------------------------------------------

TfilterDlg::TfilterDlg(TdataFilter* f, int32_t col) : filter(f), column(col) {
  SetColor(appState().dlgColour);
  withClose = true;
  title = osText().wd("data", "Filter data");
  addBut = new Tbutton(this);
  addBut->setCaption(osText().wd("data", "Add filter"));
  addBut->onClick = [this](void*) { addCondition(); };
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(78));
  // The column's conditions in force are shown, and kept to put back.
  for (int32_t i = 0; filter && i < filter->count(); ++i) {
    TdataFilterItem* it = filter->getItem(i);
    if (it->colIndex != column) continue;
    fsaved.push_back(static_cast<const TfilterCondition&>(*it));
    TfilterRow* r = new TfilterRow(this, it);
    r->onClear = [this](void* s) { clearRow(static_cast<TfilterRow*>(s)); };
    r->onChange = [this](void*) {
      if (okbut) okbut->setEnabled(true);
    };
    rows.push_back(r);
  }
  layout();
}

TfilterDlg::~TfilterDlg() = default;

void TfilterDlg::layout() {
  addBut->SetBounds(osScreen().gp(4), osScreen().gp(32), osScreen().gp(90), osScreen().gp(20));
  int32_t y = osScreen().gp(52);
  for (TfilterRow* r : rows) {
    r->SetBounds(1, y, Width() - 2, osScreen().gp(64));
    y += osScreen().gp(64);
  }
  SetBounds(Left(), Top(), Width(), y + osScreen().gp(30));
  if (okbut) okbut->setEnabled(true);
}

TfilterRow* TfilterDlg::addCondition() {
  if (!filter) return nullptr;
  TdataFilterItem* it = filter->add(column);
  if (!it) return nullptr;
  it->op = f_equal;
  TfilterRow* r = new TfilterRow(this, it);
  r->onClear = [this](void* s) { clearRow(static_cast<TfilterRow*>(s)); };
  r->onChange = [this](void*) {
    if (okbut) okbut->setEnabled(true);
  };
  rows.push_back(r);
  layout();
  return r;
}

void TfilterDlg::clearRow(TfilterRow* row) {
  auto at = std::find(rows.begin(), rows.end(), row);
  if (at == rows.end()) return;
  filter->delete_(row->f);
  rows.erase(at);
  delete row;
  layout();
}

void TfilterDlg::restore() {
  if (!filter) return;
  for (int32_t i = filter->count() - 1; i >= 0; --i)
    if (filter->getItem(i)->colIndex == column) filter->delete_(i);
  for (const TfilterCondition& c : fsaved) {
    TdataFilterItem* it = filter->add(column);
    if (it) static_cast<TfilterCondition&>(*it) = c;
  }
  for (TfilterRow* r : rows) delete r;
  rows.clear();
}

bool TfilterDlg::run(const TRect& at) {
  if (execute(at)) return true;
  restore();
  return false;
}

} // namespace korvane
