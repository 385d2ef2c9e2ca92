// The Modify attributes panel: construction and layout, the target and term
// lists, composing and writing the values, deleting a column, undo and
// painting.
#include "utilities/vector/r_attributeModify.h"

#include <charconv>
#include <cstdio>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit_combo.h"

namespace korvane {

namespace {

// The integer a serial term starts from: 0 unless the whole text is one.
int64_t serialStartAM(const std::string& text) {
  int64_t v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  if (b < e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && b < e ? v : 0;
}

// Square metres as hectares with `decimals` places and '.' as separator.
std::string hectaresAM(double squareMetres, int32_t decimals) {
  return fixedText(squareMetres / 10000, decimals);
}

// The raw stored value of a target: attribute values as stored, built-in
// columns through getcol.
std::string rawValueAM(Tgob& ob, int32_t target, bool& had) {
  had = true;
  if (target >= 0) {
    const TStrings& d = ob.getDataList();
    had = int32_t(d.size()) > target;
    return had ? d[size_t(target)] : std::string();
  }
  return ob.getcol(target);
}

void restoreValueAM(Tgob& ob, int32_t target, const std::string& value, bool had) {
  if (target >= 0) {
    TStrings& d = ob.getDataList();
    if (!had) {
      if (int32_t(d.size()) > target) d[size_t(target)].clear();
      return;
    }
    if (int32_t(d.size()) <= target) d.resize(size_t(target) + 1);
    d[size_t(target)] = value;
    return;
  }
  ob.setcol(target, value);
}

// Gives the box the focus once the list that was chosen from has closed (the
// list hands the focus back to its parent as it closes).
void focusLaterAM(Tedit* e) {
  const HWND h = e->Handle();
  Application().Queue([e, h] {
    if (Tcontrol::FromHandle(h) == e && e->Visible()) e->SetFocus();
  });
}

} // namespace

TAttributeModify2::TAttributeModify2(Tcontrol* owner, TgobArray* g) : TZQcontrol(owner), fg(g) {
  SetTabStop(true);
  onConfirm = [](const std::string& q) { return confirm(q); };
  auto undoKey = [this](Tcontrol&, uint16_t& key, TShiftState shift) {
    if (key == 'Z' && (shift & ssCtrl) && !(shift & ssAlt)) {
      undo();
      key = 0;
    }
  };
  targetBox = new TcomboBox(this);
  targetBox->onClick = [this](void*) { doClick(targetBox); };
  targetBox->onKeyDown = undoKey;
  targetedit = new Tedit(this);
  targetedit->Hide();
  for (int32_t i = 0; i < 6; ++i) {
    combos[i] = new TcomboBox(this);
    combos[i]->Tag = i;
    TcomboBox* c = combos[i];
    c->onClick = [this, c](void*) { doClick(c); };
    c->onKeyDown = undoKey;
    edit[i] = new Tedit(this);
    edit[i]->Hide();
  }
  applyBut = new Tbutton(this);
  applyBut->setCaption(osText().wd("data", "Apply"));
  applyBut->onClick = [this](void*) { doClick(applyBut); };
  delBut = new Tbutton(this);
  delBut->setCaption(osText().wd("data", "Delete"));
  delBut->onClick = [this](void*) { doClick(delBut); };
  delBut->Hide();
  w2 = fontman->TextWidth(osScreen().fontname(), osScreen().fontsize(),
                          osText().wd("data", "starting from"));
  SetBounds(0, 0, osScreen().gp(500), osScreen().gp(250));
  doResize();
}

TAttributeModify2::~TAttributeModify2() = default;

void TAttributeModify2::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TAttributeModify2::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == 'Z' && (shift & ssCtrl) && !(shift & ssAlt)) {
    undo();
    key = 0;
    return;
  }
  TZQcontrol::KeyDown(key, shift);
}

void TAttributeModify2::Reload(int32_t id) {
  targetBox->Clear();
  targetBox->add(osText().wd("data", "default caption"), col_caption);
  targetBox->add(osText().wd("data", "id"), col_id);
  targetBox->add(osText().wd("data", "user style number"), col_stylenum);
  if (fg) {
    Tcolumns& cols = fg->getColumns();
    for (int32_t i = 0; i < cols.count(); ++i)
      if (cols.getitem(i)) targetBox->add(cols.getName(i), i);
  }
  if (withNewColumns) targetBox->add(osText().wd("data", "create new attributre"), am_newColumn);
  targetBox->setselid(id);
  if (targetBox->getselId() != id) targetBox->setIndex(0);
}

void TAttributeModify2::load(TcomboBox& combo, int32_t id) {
  combo.Clear();
  struct Term {
    const char* caption;
    int32_t id;
  };
  static constexpr Term terms[] = {{"none", am_none},
                                   {"serial number", am_serial},
                                   {"constant", am_constant},
                                   {"default caption", col_caption},
                                   {"id", col_id},
                                   {"user style number", col_stylenum},
                                   {"area in hectares (2 dec places)", col_hectares},
                                   {"area in hectares (3 dec places)", am_hectares3},
                                   {"area in square metres", col_area}};
  for (const Term& t : terms) combo.add(osText().wd("data", t.caption), t.id);
  if (fg) {
    Tcolumns& cols = fg->getColumns();
    for (int32_t i = 0; i < cols.count(); ++i)
      if (cols.getitem(i)) combo.add(cols.getName(i), i);
  }
  combo.setselid(id);
  if (combo.getselId() != id) combo.setIndex(0);
}

void TAttributeModify2::ReloadOthers() {
  for (TcomboBox* c : combos) {
    const int32_t id = c->getselId();
    load(*c, id == -1 ? am_none : id);
    // A column that went away leaves its term at "none" with no edit box.
    if (c->getselId() == am_none) edit[c->Tag]->Hide();
  }
}

std::string TAttributeModify2::compose(int32_t index) {
  Tgob* ob = fg ? fg->getItem(index) : nullptr;
  if (!ob) return std::string();
  std::string text;
  for (int32_t t = 0; t < 6; ++t) {
    const int32_t id = combos[t]->getselId();
    switch (id) {
    case -1:
    case am_none:
      break;
    case am_serial:
      text += std::to_string(int64_t(index) + serialStartAM(edit[t]->text()));
      break;
    case am_constant:
      text += edit[t]->text();
      break;
    case am_hectares3:
      text += hectaresAM(ob->getarea(), 3);
      break;
    default:
      text += ob->getcol(id);
    }
  }
  return text;
}

bool TAttributeModify2::apply() {
  setproc("apply");
  if (!fg) {
    seterr("no drawing");
    setproc("");
    return false;
  }
  const TCursor keep = Screen().Cursor();
  Screen().SetCursor(crHourGlass);
  auto step = std::make_unique<TamStep>();
  int32_t target = targetBox->getselId();
  if (target == am_newColumn) {
    std::string name = targetedit->text();
    if (name.empty()) name = "new";
    Tcolumns& cols = fg->getColumns();
    TStrings names;
    for (int32_t i = 0; i < cols.count(); ++i)
      if (cols.getitem(i)) names.push_back(cols.getName(i));
    name = osText().UniqueName(names, name);
    target = fg->addColumn(name, "", ftString);
    step->madeColumn = true;
    Reload(target);
    targetedit->Hide();
  }
  step->target = target;
  const int32_t n = fg->count();
  step->uids.reserve(size_t(n));
  step->values.reserve(size_t(n));
  step->hadValue.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    Tgob* ob = fg->getItem(i);
    if (!ob) continue;
    const std::string value = compose(i);
    bool had = true;
    step->uids.push_back(ob->uid);
    step->values.push_back(step->madeColumn ? std::string() : rawValueAM(*ob, target, had));
    step->hadValue.push_back(uint8_t(had));
    ob->setcol(target, value);
  }
  undoSteps.push_back(std::move(step));
  changed = true;
  if (undoSteps.back()->madeColumn) ReloadOthers();
  log("attributes applied to " + std::to_string(n) + " objects, target " + std::to_string(target));
  afterSchemaChange(target);
  if (onRedrawLiveLayer) onRedrawLiveLayer(this);
  Screen().SetCursor(keep);
  setproc("");
  return true;
}

bool TAttributeModify2::deleteColumn() {
  const int32_t index = targetBox->getselId();
  if (!fg || index < 0 || index >= fg->getColumns().count()) return false;
  bool holdsValues = false;
  for (int32_t i = 0; i < fg->count() && !holdsValues; ++i)
    if (Tgob* ob = fg->getItem(i)) holdsValues = !ob->getcol(index).empty();
  const std::string name = fg->getColumns().getName(index);
  if (holdsValues && onConfirm &&
      !onConfirm(osText().wd("data", "Delete") + " \"" + name + "\" " +
                 osText().wd("data", "and all its values?")))
    return false;
  auto step = std::make_unique<TamStep>();
  step->deleted = true;
  step->target = index;
  step->column = std::make_unique<Tcolumn>();
  if (Tcolumn* c = fg->getColumns().getitem(index)) step->column->assign(*c);
  for (int32_t i = 0; i < fg->count(); ++i) {
    Tgob* ob = fg->getItem(i);
    if (!ob) continue;
    bool had = true;
    step->uids.push_back(ob->uid);
    step->values.push_back(rawValueAM(*ob, index, had));
    step->hadValue.push_back(uint8_t(had));
  }
  fg->DeleteColumn(index);
  undoSteps.push_back(std::move(step));
  Reload(col_caption);
  ReloadOthers();
  delBut->Hide();
  changed = true;
  log("attribute column deleted: " + name);
  afterSchemaChange(col_caption);
  if (onRedrawLiveLayer) onRedrawLiveLayer(this);
  return true;
}

bool TAttributeModify2::undo() {
  if (undoSteps.empty() || !fg) return false;
  std::unique_ptr<TamStep> step = std::move(undoSteps.back());
  undoSteps.pop_back();
  int32_t shown = targetBox->getselId();
  if (step->deleted) {
    const Tcolumn& c = *step->column;
    const int32_t at = fg->insertColumn(step->target, c.name, "", c.fttype, c.decplaces);
    if (Tcolumn* now = fg->getColumns().getitem(at)) now->assign(c);
    step->target = at;
    shown = at;
  }
  if (step->madeColumn) {
    if (step->target >= 0 && step->target < fg->getColumns().count())
      fg->DeleteColumn(step->target);
    shown = col_caption;
  } else {
    // Objects are found by uid, so a drawing reordered since keeps its values.
    for (size_t k = 0; k < step->uids.size(); ++k) {
      Tgob* ob = nullptr;
      if (int32_t(k) < fg->count() && fg->getItem(int32_t(k)) &&
          fg->getItem(int32_t(k))->uid == step->uids[k])
        ob = fg->getItem(int32_t(k));
      else if (const int32_t i = fg->IndexOfUid(step->uids[k]); i >= 0)
        ob = fg->getItem(i);
      if (ob) restoreValueAM(*ob, step->target, step->values[k], step->hadValue[k] != 0);
    }
  }
  fg->setChanged(true);
  Reload(shown);
  ReloadOthers();
  log("attributes undone, target " + std::to_string(step->target));
  afterSchemaChange(targetBox->getselId());
  if (onRedrawLiveLayer) onRedrawLiveLayer(this);
  return true;
}

// The target row after its list was refilled: the delete button and the
// name box follow the chosen target.
void TAttributeModify2::afterSchemaChange(int32_t target) {
  targetedit->SetVisible(target == am_newColumn);
  const bool column = fg && target >= 0 && target < fg->getColumns().count();
  if (column)
    delBut->setCaption(osText().wd("data", "Delete") + " \"" + fg->getColumns().getName(target) +
                       "\"");
  delBut->SetVisible(column && withNewColumns);
  Invalidate();
}

void TAttributeModify2::doResize() {
  if (!applyBut) return;
  SetBounds(cx, cy, Width(), Height());
  const int32_t W = Width(), H = Height();
  applyBut->SetBounds(W - applyBut->Width() - osScreen().gp(4), H - osScreen().gp(24),
                      applyBut->Width(), osScreen().gp(20));
  targetBox->SetBounds(osScreen().gp(120), osScreen().gp(24), osScreen().gp(190),
                       osScreen().gp(20));
  const int32_t named = fontman->TextWidth(osScreen().fontname(), osScreen().fontsize(),
                                           osText().wd("data", "named"));
  const int32_t tl = osScreen().gp(120 + 190 + 10) + named;
  targetedit->SetBounds(tl, osScreen().gp(24),
                        std::max(osScreen().gp(20), W - osScreen().gp(4) - tl), osScreen().gp(20));
  delBut->SetBounds(osScreen().gp(120 + 190 + 4), osScreen().gp(24), delBut->Width(),
                    osScreen().gp(20));
  for (int32_t i = 0; i < 6; ++i) {
    combos[i]->SetBounds(osScreen().gp(120), osScreen().gp(24 * (i + 2)), osScreen().gp(190),
                         osScreen().gp(20));
    placeTermEdit(i);
  }
  if (targetBox->Count() == 0) {
    Reload(col_caption);
    for (TcomboBox* c : combos) load(*c, am_none);
  }
  Invalidate();
}

// The term's edit box: after the room for "starting from" for a serial
// number, right of the list up to the panel's edge for a constant.
void TAttributeModify2::placeTermEdit(int32_t i) {
  const int32_t right = combos[i]->Left() + combos[i]->Width();
  const int32_t top = combos[i]->Top();
  if (combos[i]->getselId() == am_serial)
    edit[i]->SetBounds(right + w2 + osScreen().gp(10), top, osScreen().gp(50), osScreen().gp(20));
  else if (combos[i]->getselId() == am_constant)
    edit[i]->SetBounds(
        right + osScreen().gp(10), top,
        std::max(osScreen().gp(20), Width() - osScreen().gp(4) - right - osScreen().gp(10)),
        osScreen().gp(20));
  else
    edit[i]->SetBounds(right + osScreen().gp(10), top, osScreen().gp(190), osScreen().gp(20));
}

void TAttributeModify2::doClick(void* sender) {
  if (sender == delBut) {
    deleteColumn();
    return;
  }
  if (sender == applyBut) {
    if (apply()) SetFocus();
    return;
  }
  if (sender == targetBox) {
    afterSchemaChange(targetBox->getselId());
    if (targetBox->getselId() == am_newColumn) focusLaterAM(targetedit);
    return;
  }
  for (int32_t i = 0; i < 6; ++i) {
    if (sender != combos[i]) continue;
    const int32_t id = combos[i]->getselId();
    if (id == am_serial) {
      edit[i]->setText("0");
    } else if (id == am_constant) {
      edit[i]->setText(std::string());
    }
    placeTermEdit(i);
    edit[i]->SetVisible(id == am_serial || id == am_constant);
    if (edit[i]->Visible()) focusLaterAM(edit[i]);
    Invalidate();
  }
}

void TAttributeModify2::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  fontman->CaptionL(canvas, targetBox, osText().wd("data", "attribute to set"));
  if (targetedit->Visible()) fontman->CaptionL(canvas, targetedit, osText().wd("data", "named"));
  for (int32_t i = 0; i < 6; ++i) {
    fontman->CaptionL(canvas, combos[i], osText().wd("data", "term") + " " + std::to_string(i + 1));
    const int32_t id = combos[i]->getselId();
    if (id == am_constant) fontman->CaptionR(canvas, combos[i], "=");
    if (id == am_serial) fontman->CaptionR(canvas, combos[i], osText().wd("data", "starting from"));
  }
}

} // namespace korvane
