// The attribute setter (see r_attEdit.h).
#include "tables/ui/r_attEdit.h"

#include <cmath>
#include <exception>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "ui/controls/r_edit_combo.h"
#include "storage/r_dataBase.h"
#include "styles/r_microStyle.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

struct TattSource {
  const char* caption;
  int32_t id;
};
constexpr TattSource attSources[] = {{"none", col_none},
                                     {"serial number", att_serial},
                                     {"constant", att_constant},
                                     {"default caption", col_caption},
                                     {"default id", col_id},
                                     {"default style number", col_stylenum},
                                     {"default style name", col_stylename},
                                     {"area in hectares", col_hectares},
                                     {"area in square metres", col_area}};

// Halves to the even neighbour.
int64_t attEditRound(double v) {
  return int64_t(std::nearbyint(v));
}

} // namespace

namespace {

// Two terms and an operator: the number for an integer target as the
// nearest integer, else with the target's places; term 1 as it stands when
// term 2 is empty or a term is not a number ("0" when term 1 reads as zero).
std::string attEditCombine(const std::string& t1, const std::string& t2, int32_t op, int32_t ftType,
                           int32_t places) {
  if (t2.empty()) return t1;
  double a = 0, b = 0;
  const bool n1 = osNumbers().StrToDouble(t1, a), n2 = osNumbers().StrToDouble(t2, b);
  if (!n1 || !n2) return n1 && a == 0 ? std::string("0") : t1;
  double v = 0;
  switch (op) {
  case op_subtract:
    v = a - b;
    break;
  case op_multiply:
    v = a * b;
    break;
  case op_divide:
    v = b == 0 ? 0 : a / b;
    break;
  default:
    v = a + b;
  }
  if (ftType == ftInteger) return std::to_string(attEditRound(v));
  return osNumbers().DoubleToStr(v, places);
}

} // namespace

TattEdit::TattEdit(TgobArray* drawing, Tcolumns* cols, int32_t target, TmicroStyle* engine)
    : ms(engine), g(drawing), columns(cols), index(target) {
  SetColor(appState().dlgColour);
  withClose = true;
  ftType = ftString;
  decplaces = 0;
  if (index >= 0 && index <= 999 && columns && index < columns->count()) {
    ftType = columns->getitem(index)->fttype;
    decplaces = columns->getitem(index)->decplaces;
    name = columns->getitem(index)->name;
  } else if (index == col_area || index == col_hectares) {
    ftType = ftFloat;
    decplaces = g ? g->areaDecPlaces : 2;
  } else if (index == col_length || index == col_z) {
    ftType = ftFloat;
    decplaces = g ? g->linearDecPlaces : 2;
  } else if (index == col_stylenum) {
    ftType = ftInteger;
  }
  if (index == col_caption) name = osText().wd("general", "caption");
  if (index == col_stylenum) name = osText().wd("general", "style number");
  if (index == col_id) name = "zq_id";
  title = osText().wd("data", "Attribute to set") + ": \"" + name + "\"";
  if (okbut) okbut->setCaption(osText().wd("general", "Apply"));
  int32_t h = 115;
  rowCount = 1;
  if (ftType == ftString) {
    rowCount = 6;
    h = 215;
  } else if (isNumber()) {
    rowCount = 3;
    h = 165;
  }
  for (int32_t i = 0; i < rowCount; ++i) {
    TcomboBox* b = new TcomboBox(this);
    b->Tag = i;
    const bool opRow = isNumber() && i == 1;
    if (opRow) {
      b->add(osText().wd("data", "add"), op_add);
      b->add(osText().wd("data", "subtract"), op_subtract);
      b->add(osText().wd("data", "multiply by"), op_multiply);
      b->add(osText().wd("data", "divide by"), op_divide);
    } else {
      for (const TattSource& s : attSources) {
        if (s.id == col_stylename && !ms) continue;
        b->add(osText().wd("data", s.caption), s.id);
      }
      for (int32_t c = 0; columns && c < columns->count(); ++c)
        if (columns->getitem(c)) b->add(columns->getitem(c)->name, c);
    }
    b->setIndex(0);
    b->onClick = [this, i](void*) {
      TcomboBox* x = box[size_t(i)];
      choose(i, x->getselId(), "");
    };
    box.push_back(b);
    Tedit* e = new Tedit(this);
    e->SetVisible(false);
    edit.push_back(e);
  }
  SetBounds(Left(), Top(), osScreen().gp(500), osScreen().gp(h));
  layout();
  update();
}

TattEdit::~TattEdit() = default;

void TattEdit::layout() {
  for (int32_t i = 0; i < rowCount; ++i) {
    const int32_t y = osScreen().gp(28 + 24 * i);
    box[size_t(i)]->SetBounds(osScreen().gp(120), y, osScreen().gp(190), osScreen().gp(20));
    edit[size_t(i)]->SetBounds(osScreen().gp(320), y, osScreen().gp(170), osScreen().gp(20));
  }
}

int32_t TattEdit::sourceOf(int32_t row) const {
  if (row < 0 || row >= rowCount) return col_none;
  return box[size_t(row)]->getselId();
}

void TattEdit::choose(int32_t row, int32_t id, const std::string& value) {
  if (row < 0 || row >= rowCount) return;
  TcomboBox* b = box[size_t(row)];
  if (b->getselId() != id) b->setselid(id);
  Tedit* e = edit[size_t(row)];
  const bool opRow = isNumber() && row == 1;
  if (!opRow && id == att_serial) {
    e->setText(value.empty() ? std::string("0") : value);
    e->SetVisible(true);
  } else if (!opRow && id == att_constant) {
    e->setText(value);
    e->SetVisible(true);
  } else {
    e->SetVisible(false);
  }
  update();
  Invalidate();
}

bool TattEdit::canApply() const {
  // Only a term with a source writes something: an operator alone would
  // write the empty text into every row.
  for (int32_t i = 0; i < rowCount; ++i) {
    if (isNumber() && i == 1) continue;
    if (sourceOf(i) != col_none) return true;
  }
  return false;
}

void TattEdit::update() {
  if (okbut) okbut->setEnabled(canApply());
}

bool TattEdit::run(int32_t x, int32_t y) {
  update();
  return execute(x, y) == 1 && canApply();
}

std::string TattEdit::termValue(int32_t row, Tgob* ob, Tdata* data, int32_t visrow, int32_t srcRow,
                                bool objectSerial) {
  const int32_t id = sourceOf(row);
  Tos& o = os;
  switch (id) {
  case col_none:
    return "";
  case att_serial: {
    const int32_t start = o.StrToInt(edit[size_t(row)]->text());
    const int64_t n = int64_t(start) + (objectSerial && ob ? int64_t(ob->index) : int64_t(visrow));
    return std::to_string(n);
  }
  case att_constant:
    return edit[size_t(row)]->text();
  default:
    break;
  }
  if (data && !ob) return data->getRawItem(id, srcRow);
  if (!ob) return "";
  switch (id) {
  case col_stylename: {
    if (!ms) return "";
    TmicroLibrary& lib = ms->library();
    const int32_t i = lib.findFromStyleNumber(ob->fobtype, ob->styleNumber);
    return i >= 0 ? lib.getItem(i)->name : std::string();
  }
  case col_hectares:
    return o.DoubleToStrUK(ob->getarea() / 10000, 2);
  case col_area:
    return o.DoubleToStrUK(ob->getarea(), 2);
  default:
    return ob->getcol(id);
  }
}

std::string TattEdit::objectValue(Tgob& ob, int32_t visrow, bool serialFromIndex) {
  if (isNumber()) {
    const std::string t1 = termValue(0, &ob, nullptr, visrow, -1, serialFromIndex);
    const std::string t2 = termValue(2, &ob, nullptr, visrow, -1, serialFromIndex);
    return attEditCombine(t1, t2, box[1]->getselId(), ftType, decplaces);
  }
  std::string s;
  for (int32_t i = 0; i < rowCount; ++i) s += termValue(i, &ob, nullptr, visrow, -1, false);
  return s;
}

bool TattEdit::apply(Tgob& ob, int32_t visrow) {
  std::string step = "value";
  try {
    const std::string v = objectValue(ob, visrow, false);
    step = "setcol";
    ob.setcol(index, v);
    return true;
  } catch (const std::exception& e) {
    err2 = step + ": " + e.what();
    log("apply Gob: " + step);
    return false;
  }
}

int32_t TattEdit::apply(TgobArray& drawing, bool selectedOnly) {
  int32_t failed = 0;
  for (int32_t i = 0; i < drawing.getcount(); ++i) {
    Tgob* ob = drawing.getItem(i);
    if (!ob) continue;
    if (selectedOnly && ob->state != gob_select) continue;
    if (!apply(*ob, i)) ++failed;
  }
  return failed;
}

bool TattEdit::apply(Tdata& data, int32_t visrow, int32_t row) {
  log("apply " + std::to_string(visrow) + " " + std::to_string(row));
  try {
    TgobArray* dg = data.g();
    Tgob* ob = dg && row >= 0 && row < dg->getcount() ? dg->getItem(row) : nullptr;
    std::string v;
    if (ob && isNumber()) {
      v = objectValue(*ob, visrow, true);
    } else if (ob) {
      for (int32_t i = 0; i < rowCount; ++i) {
        const int32_t id = sourceOf(i);
        if (id == att_serial || id == att_constant || id == col_none)
          v += termValue(i, nullptr, &data, visrow, row, false);
        else
          v += termValue(i, ob, nullptr, visrow, row, false);
      }
    } else {
      if (isNumber()) {
        // A table row takes the two terms and the operator as an object does.
        v = attEditCombine(termValue(0, nullptr, &data, visrow, row, false),
                           termValue(2, nullptr, &data, visrow, row, false), box[1]->getselId(),
                           ftType, decplaces);
      } else {
        for (int32_t i = 0; i < rowCount; ++i)
          v += termValue(i, nullptr, &data, visrow, row, false);
      }
    }
    if (!data.setrawitem(index, row, v)) {
      err2 = data.err();
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    err2 = e.what();
    log(std::string("apply row failed: ") + e.what());
    return false;
  }
}

void TattEdit::Paint(Tcanvas& canvas) {
  TmodalControl::Paint(canvas);
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  for (int32_t i = 0; i < rowCount; ++i) {
    std::string cap;
    if (rowCount == 6)
      cap = osText().wd("data", "term") + " " + std::to_string(i + 1);
    else if (rowCount == 3)
      cap = i == 1 ? osText().wd("data", "operator")
                   : osText().wd("data", "term") + (i == 0 ? " 1" : " 2");
    else
      cap = osText().wd("data", "term") + " 1";
    const int32_t y = osScreen().gp(30 + 24 * i);
    canvas.TextOut(osScreen().gp(114) - canvas.TextWidth(cap), y, cap);
    const int32_t id = sourceOf(i);
    if (!(isNumber() && i == 1) && id == att_constant) canvas.TextOut(osScreen().gp(312), y, "=");
  }
}

} // namespace korvane
