// Selection criteria: the criterion row (columns, operators, options, value,
// its look) and the criteria file's reader and writer.
#include "selection/ui/r_selCriteria.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"

namespace korvane {

namespace {

struct TselCritColumn {
  const char* caption;
  int32_t code;
  int32_t type;
};
// The built-in columns, offered before the drawing's attribute columns.
constexpr TselCritColumn kSelCritBuiltins[] = {
    {"style number", col_stylenum, ftInteger}, {"object type", col_obtype, ftInteger},
    {"caption", col_caption, ftString},        {"id", col_id, ftString},
    {"area (m2)", col_area, ftFloat},          {"length", col_length, ftFloat},
    {"hectares", col_hectares, ftFloat},
};
struct TselCritOp {
  const char* caption;
  int32_t id;
};
constexpr TselCritOp kSelCritOps[] = {
    {"equals", f_equal},
    {"not equal to", f_not_equal},
    {"contains", f_contains},
    {"greater than", f_numeric_greater},
    {"greater than or equal to", f_numeric_greater_or_equal},
    {"less than", f_numeric_lesser},
    {"less than or equal to", f_numeric_lesser_or_equal},
};

bool selCritNumeric(int32_t type) {
  return type == ftInteger || type == ftFloat;
}

bool selCritOffered(int32_t type, int32_t op) {
  if (op == f_equal || op == f_not_equal) return true;
  if (op == f_contains) return type == ftString;
  return selCritNumeric(type);
}

// The items of a value text: the whole text, or the list's items when the
// operator takes lists and the text holds the delimiter.
std::vector<std::string> selCritItems(const std::string& text, int32_t type, int32_t op) {
  const char d = criterionDelimiter(type);
  const bool list = (op == f_equal || op == f_not_equal) && type != ftBoolean &&
                    text.find(d) != std::string::npos;
  if (!list) return {text};
  std::vector<std::string> items;
  std::string rest = text;
  while (!rest.empty()) items.push_back(osText().Trim(osText().GetnextEx(rest, d)));
  if (!text.empty() && text.back() == d) items.push_back("");
  return items;
}

bool selCritIsNumber(const std::string& text, int32_t type) {
  const std::string t = osText().Trim(text);
  if (t.empty()) return false;
  if (type == ftInteger) {
    int32_t i = 0;
    return osNumbers().StrToInt(t, i);
  }
  double d = 0;
  return osNumbers().StrToDouble(t, d);
}

// A float value text moved between the user's form and the file's ("."
// for decimals, "," between items).
std::string selCritConvert(const std::string& text, bool toFile) {
  const std::string sep = osNumbers().decimalseparator;
  const char userDelim = criterionDelimiter(ftFloat);
  const char fromDelim = toFile ? userDelim : ',';
  const char toDelim = toFile ? ',' : userDelim;
  if (sep == ".") return text;
  std::string out;
  for (char ch : text) {
    if (ch == fromDelim)
      out += toDelim;
    else if (toFile && sep.size() == 1 && ch == sep[0])
      out += '.';
    else if (!toFile && ch == '.')
      out += sep;
    else
      out += ch;
  }
  return out;
}

} // namespace

int32_t criterionColumnType(TgobArray* g, int32_t code) {
  for (const TselCritColumn& c : kSelCritBuiltins)
    if (c.code == code) return c.type;
  if (g && code >= 0 && code < g->getColumns().count()) {
    Tcolumn* c = g->getColumns().getitem(code);
    return c ? c->datatype() : ftString;
  }
  return ftString;
}

char criterionDelimiter(int32_t fttype) {
  return fttype == ftFloat && osNumbers().decimalseparator == "," ? ';' : ',';
}

TgobSelectItem::TgobSelectItem(Tcontrol* owner) : TZQcontrol(owner) {
  auto click = [this](void* sender) { doClick(static_cast<Tcontrol*>(sender)); };
  attBox = new TcomboBox(this);
  optBox = new TcomboBox(this);
  operatorBox = new TcomboBox(this);
  for (TcomboBox* b : {attBox, optBox, operatorBox}) {
    b->onClick = [this, b](void*) { doClick(b); };
    b->SetVisible(false);
  }
  delBut = new Tbutton(this);
  delBut->setCaption(osText().wd("general", "Clear"));
  delBut->onClick = [this](void*) { doClick(delBut); };
  valEdit = new TeditPlus(this);
  valEdit->onChange = [this](void*) { doClick(valEdit); };
  if (valEdit->edit)
    valEdit->edit->onKeyDown = [this](Tcontrol&, uint16_t& key, TShiftState shift) {
      if (key != VK_RETURN && !(key == VK_TAB && !(shift & (ssCtrl | ssAlt)))) return;
      valEdit->flushChange();
      if (onApply) onApply(this);
    };
  valEdit->SetVisible(false);
  (void)click;
  SetBounds(0, 0, osScreen().gp(280), osScreen().gp(52));
}

TgobSelectItem::~TgobSelectItem() = default;

void TgobSelectItem::setG(TgobArray* drawing) {
  g = drawing;
  if (colIndex == manual_select) {
    doResize();
    return;
  }
  attBox->Clear();
  for (const TselCritColumn& c : kSelCritBuiltins)
    attBox->add(osText().wd("data", c.caption), c.code);
  if (g) {
    Tcolumns& cols = g->getColumns();
    for (int32_t i = 0; i < cols.count(); ++i)
      if (cols.getitem(i)) attBox->add(cols.getName(i), i);
  }
  chooseColumn(col_stylenum);
}

void TgobSelectItem::chooseColumn(int32_t code) {
  colIndex = code;
  missingName.clear();
  attBox->setselid(code);
  populate();
  doResize();
  if (onChangeAtt) onChangeAtt(this);
  if (onSizechange) onSizechange(this);
  Invalidate();
}

void TgobSelectItem::populate() {
  optBox->SetVisible(false);
  operatorBox->SetVisible(false);
  valEdit->SetVisible(false);
  if (colIndex == manual_select) return;
  if (colIndex == col_obtype) {
    fttype = ftInteger;
    optBox->Clear();
    optBox->add(osText().wd("general", "polygon"), o_polyGon);
    optBox->add(osText().wd("general", "line"), o_line);
    optBox->add(osText().wd("general", "point"), o_point);
    optBox->add(osText().wd("general", "text"), o_text);
    optBox->setIndex(0);
    optBox->SetVisible(true);
    SetBounds(Left(), Top(), Width(), osScreen().gp(52));
    return;
  }
  fttype = criterionColumnType(g, colIndex);
  operatorBox->Clear();
  for (const TselCritOp& o : kSelCritOps)
    if (selCritOffered(fttype, o.id)) operatorBox->add(osText().wd("data", o.caption), o.id);
  operatorBox->setIndex(0);
  operatorBox->SetVisible(true);
  optBox->Clear();
  if (fttype == ftBoolean) {
    optBox->add(osText().wd("general", "yes"), 1);
    optBox->add(osText().wd("general", "no"), 0);
    optBox->setIndex(0);
    optBox->SetVisible(true);
  } else {
    valEdit->SetVisible(true);
  }
  SetBounds(Left(), Top(), Width(), osScreen().gp(76));
}

void TgobSelectItem::setOperator(int32_t id) {
  for (int32_t i = 0; i < operatorBox->Count(); ++i)
    if (operatorBox->getID(i) == id) operatorBox->setIndex(i);
}

void TgobSelectItem::setOption(int32_t id) {
  for (int32_t i = 0; i < optBox->Count(); ++i)
    if (optBox->getID(i) == id) optBox->setIndex(i);
}

void TgobSelectItem::setValue(const std::string& text, bool raise) {
  const bool was = loading;
  loading = !raise;
  valEdit->setText(text);
  loading = was;
  if (raise && onChange) onChange(this);
  Invalidate();
}

int32_t TgobSelectItem::chosenOperator() const {
  if (colIndex == col_obtype) return f_equal;
  const int32_t i = operatorBox->getIndex();
  return i >= 0 ? operatorBox->getID(i) : f_equal;
}

int32_t TgobSelectItem::chosenOption() const {
  const int32_t i = optBox->getIndex();
  return i >= 0 ? optBox->getID(i) : 0;
}

std::string TgobSelectItem::valueText() const {
  return valEdit->text();
}
bool TgobSelectItem::operatorShown() const {
  return operatorBox->Visible();
}
bool TgobSelectItem::optionShown() const {
  return optBox->Visible();
}
bool TgobSelectItem::valueShown() const {
  return valEdit->Visible();
}

std::vector<int32_t> TgobSelectItem::operatorsOffered() const {
  std::vector<int32_t> ids;
  if (operatorBox->Visible())
    for (int32_t i = 0; i < operatorBox->Count(); ++i) ids.push_back(operatorBox->getID(i));
  return ids;
}

std::vector<int32_t> TgobSelectItem::optionsOffered() const {
  std::vector<int32_t> ids;
  if (optBox->Visible())
    for (int32_t i = 0; i < optBox->Count(); ++i) ids.push_back(optBox->getID(i));
  return ids;
}

std::string TgobSelectItem::problem() const {
  if (colIndex == manual_select) return "";
  if (!missingName.empty())
    return osText().wd("select", "the drawing has no column") + " \"" + missingName + "\"";
  if (!selCritNumeric(fttype) || colIndex == col_obtype) return "";
  for (const std::string& item : selCritItems(valueText(), fttype, chosenOperator()))
    if (!selCritIsNumber(item, fttype))
      return "\"" + item + "\" " + osText().wd("select", "is not a number");
  return "";
}

bool TgobSelectItem::apply(TfilterItem& item) const {
  if (!problem().empty() || colIndex == manual_select) return false;
  item.colIndex = colIndex;
  item.setType(colIndex == col_obtype ? ftInteger : fttype);
  item.op = chosenOperator();
  const std::string text = valueText();
  item.strValue = text;
  if (colIndex == col_obtype) {
    item.op = f_equal;
    item.strValue.clear();
    item.iValue = chosenOption();
    return true;
  }
  switch (fttype) {
  case ftInteger:
    item.iValue = osNumbers().StrToInt(osText().Trim(text));
    break;
  case ftFloat:
    item.dValue = osNumbers().StrToDouble(osText().Trim(text));
    // List items go through the filter's own reading, which takes the
    // items in the file form: one decimal point each.
    if (osNumbers().decimalseparator != ".") {
      std::string s;
      for (char ch : text) s += (ch == osNumbers().decimalseparator[0]) ? '.' : ch;
      item.strValue = s;
    }
    break;
  case ftBoolean:
    item.bValue = chosenOption() == 1;
    break;
  default:
    break;
  }
  return true;
}

void TgobSelectItem::savetoIni(TZQini& ini, const std::string& section) const {
  ini.writeInteger(section, "column index", colIndex);
  if (colIndex >= 0) {
    std::string name = missingName;
    if (name.empty() && g && colIndex < g->getColumns().count() &&
        g->getColumns().getitem(colIndex))
      name = g->getColumns().getName(colIndex);
    if (!name.empty()) ini.writestring(section, "column name", name);
  }
  ini.writeInteger(section, "operator", chosenOperator());
  std::string v = valueText();
  if (fttype == ftFloat) v = selCritConvert(v, true);
  ini.writestring(section, "value", v);
  if (optBox->Count() > 0) ini.writeInteger(section, "option", chosenOption());
}

void TgobSelectItem::loadfromini(TZQini& ini, const std::string& section, bool dotDecimals) {
  loading = true;
  int32_t code = ini.readInteger(section, "column index", col_obtype);
  const std::string name = ini.readString(section, "column name", "");
  colIndex = code;
  if (code != manual_select) {
    std::string missing;
    if (!name.empty() && code >= 0) {
      // The name of an attribute column wins over its place.
      const int32_t byName = g ? g->getColumns().indexOf(name) : -1;
      if (byName >= 0)
        code = byName;
      else
        missing = name;
    } else if (code >= 0 && (!g || code >= g->getColumns().count())) {
      missing = osText().wd("select", "column") + " " + std::to_string(code + 1);
    } else if (code < 0) {
      bool builtin = false;
      for (const TselCritColumn& c : kSelCritBuiltins) builtin = builtin || c.code == code;
      if (!builtin) missing = osText().wd("select", "column code") + " " + std::to_string(code);
    }
    if (missing.empty()) {
      chooseColumn(code);
    } else {
      // Shown as missing by its name; it selects nothing until another
      // column is chosen.
      colIndex = code;
      fttype = ftString;
      populate();
      operatorBox->SetVisible(false);
      valEdit->SetVisible(true);
      missingName = missing;
      doResize();
      if (onSizechange) onSizechange(this);
    }
    setOperator(ini.readInteger(section, "operator", f_equal));
    std::string v = ini.readString(section, "value", "");
    if (dotDecimals && fttype == ftFloat) v = selCritConvert(v, false);
    valEdit->setText(v);
    if (optBox->Count() > 0) setOption(ini.readInteger(section, "option", 0));
  } else {
    doResize();
  }
  loading = false;
  Invalidate();
}

TselCriterion TgobSelectItem::state() const {
  TselCriterion c;
  c.colIndex = colIndex;
  c.op = chosenOperator();
  c.option = chosenOption();
  c.value = valueText();
  c.missingName = missingName;
  return c;
}

void TgobSelectItem::doClick(Tcontrol* sender) {
  if (sender == attBox) {
    const int32_t i = attBox->getIndex();
    if (i >= 0) chooseColumn(attBox->getID(i));
    return;
  }
  if (sender == delBut) {
    if (onDelete) onDelete(this);
    return;
  }
  if (loading) return;
  Invalidate();
  if (onChange) onChange(this);
}

void TgobSelectItem::doResize() {
  if (!valEdit) return;
  const int32_t left = osScreen().gp(70),
                w = std::max(osScreen().gp(40), Width() - left - osScreen().gp(4));
  const int32_t rowH = osScreen().gp(20);
  auto rowTop = [](int32_t n) { return osScreen().gp(4) + n * osScreen().gp(24); };
  const int32_t butW = osScreen().gp(44);
  delBut->SetBounds(Width() - butW - osScreen().gp(4), rowTop(0), butW, rowH);
  const bool manual = colIndex == manual_select;
  attBox->SetVisible(!manual);
  attBox->SetBounds(left, rowTop(0), std::max(osScreen().gp(20), w - butW - osScreen().gp(4)),
                    rowH);
  operatorBox->SetBounds(left, rowTop(1), w, rowH);
  const int32_t third = operatorBox->Visible() ? rowTop(2) : rowTop(1);
  optBox->SetBounds(left, third, w, rowH);
  valEdit->SetBounds(left, third, w, rowH);
  if (manual) SetBounds(Left(), Top(), Width(), osScreen().gp(52));
}

void TgobSelectItem::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = osBlend().FadeColour(appState().dlgColour, 0xFFFFFF, 20);
  c.Pen.Style = psDot;
  c.Pen.Color = 0x808080;
  c.Rectangle(0, 0, Width(), Height());
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(8);
  c.Font.Style = 0;
  c.Font.Color = 0;
  if (colIndex == manual_select) {
    c.TextOut(osScreen().gp(4), (Height() - c.TextHeight("A")) / 2,
              std::to_string(manualCnt) + " " +
                  osText().wd("data", manualCnt == 1 ? "object manually selected"
                                                     : "objects manually selected"));
    return;
  }
  auto rowTop = [](int32_t n) {
    return osScreen().gp(4) + n * osScreen().gp(24) + osScreen().gp(3);
  };
  c.TextOut(osScreen().gp(4), rowTop(0), osText().wd("data", "attribute"));
  int32_t n = 1;
  if (operatorBox->Visible())
    c.TextOut(osScreen().gp(4), rowTop(n++), osText().wd("data", "operation"));
  if (optBox->Visible()) c.TextOut(osScreen().gp(4), rowTop(n), osText().wd("data", "option"));
  if (valEdit->Visible()) c.TextOut(osScreen().gp(4), rowTop(n), osText().wd("data", "value"));
  if (!problem().empty()) {
    // The mark of a criterion that takes no part until it is mended; the
    // section says why.
    c.Brush.Style = bsClear;
    c.Pen.Style = psSolid;
    c.Pen.Width = 2;
    c.Pen.Color = 0x0000C0;
    c.Rectangle(1, 1, Width() - 1, Height() - 1);
    c.Pen.Width = 1;
  }
}

bool saveCriteriaFile(const std::string& filename, const std::vector<TgobSelectItem*>& rows,
                      bool invert, std::string& error) {
  TZQini ini;
  ini.EraseAll();
  if (invert) ini.writestring("settings", "invert", "yes");
  ini.writestring("settings", "decimal separator", ".");
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i]->savetoIni(ini, "criterion " + std::to_string(i + 1));
  const bool ok = ini.saveAs(filename);
  if (!ok) error = ini.err();
  return ok;
}

bool readCriteriaFile(TZQini& ini, TcriteriaFile& out, std::string& error) {
  if (!ini.valid) {
    error = ini.err().empty() ? osText().wd("select", "the file holds no criteria") : ini.err();
    return false;
  }
  TcriteriaFile f;
  for (const TiniSection& s : ini.sections()) {
    if (s.name.rfind("criterion ", 0) != 0) continue;
    if (int32_t(f.sections.size()) >= kMaxCriteria) {
      error = osText().wd("select", "the file holds more than") + " " +
              std::to_string(kMaxCriteria) + " " + osText().wd("select", "criteria");
      return false;
    }
    f.sections.push_back(s.name);
  }
  if (f.sections.empty()) {
    error = osText().wd("select", "the file holds no criteria");
    return false;
  }
  f.invert = ini.readString("settings", "invert", "") == "yes";
  f.dotDecimals = ini.readString("settings", "decimal separator", "") == ".";
  out = std::move(f);
  return true;
}

bool evaluateCriteria(TgobArray& g, const std::vector<Tgob*>& manual,
                      const std::vector<TgobSelectItem*>& rows, bool invert, TgobFilter& filter,
                      std::vector<Tgob*>& result, int32_t& conditions, std::string& error) {
  conditions = 0;
  for (TgobSelectItem* row : rows) {
    if (!row || row->colIndex == manual_select || !row->missingName.empty()) continue;
    const std::string p = row->problem();
    if (!p.empty()) {
      // The number the user meant cannot be read: nothing is selected by a
      // guess; the row shows why.
      error = p;
      return false;
    }
  }
  filter.clear();
  filter.setG(&g);
  for (Tgob* ob : g.a)
    if (ob) ob->state = gob_normal;
  for (Tgob* ob : manual)
    if (ob) ob->state = gob_select;
  filter.selectionOnly = !manual.empty();
  for (TgobSelectItem* row : rows) {
    if (!row || row->colIndex == manual_select || !row->missingName.empty()) continue;
    TfilterItem* item = filter.add(row->colIndex);
    if (item && row->apply(*item)) ++conditions;
  }
  filter.invert = invert;
  filter.search();
  result = filter.selG->a;
  for (Tgob* ob : g.a)
    if (ob) ob->state = gob_normal;
  return true;
}

} // namespace korvane
