// compareFilterValue. TfilterItem: constructor, passes. TgobFilter:
// constructor, destructor, setG, clear, add, setFilter, search,
// SelectSelection, delete_, setAll, saveSelection, fields, Sort, getMinMax,
// findRow, selectRows, getUniqueValues.
#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/r_DataFilter.h"

namespace korvane {

namespace {

int32_t builtinType(int32_t code) {
  switch (code) {
  case col_serial:
  case col_obtype:
  case col_stylenum:
    return ftInteger;
  case col_caption:
  case col_id:
    return ftString;
  case col_acres:
  case col_hectares:
  case col_z:
  case col_length:
  case col_area:
    return ftFloat;
  default:
    return ftString;
  }
}

// The value of an object for a condition, as text (text types) or number.
struct Value {
  std::string s;
  double d = 0;
  int32_t i = 0;
  bool b = false;
};

Value valueOf(Tgob& ob, int32_t code, int32_t type) {
  Tos& o = createOs();
  Value v;
  switch (code) {
  case col_serial:
    v.i = int32_t(ob.index);
    return v;
  case col_obtype:
    v.i = ob.fobtype;
    return v;
  case col_stylenum:
    v.i = ob.styleNumber;
    return v;
  case col_caption:
    v.s = ob.fcaption;
    return v;
  case col_id:
    v.s = ob.fid;
    return v;
  case col_acres:
    v.d = ob.getarea() / sqm_per_acre;
    return v;
  case col_hectares:
    v.d = ob.getarea() / 10000.0;
    return v;
  case col_z:
    v.d = ob.z;
    return v;
  case col_length:
    v.d = ob.getlength();
    return v;
  case col_area:
    v.d = ob.getarea();
    return v;
  default:
    break;
  }
  v.s = code >= 0 ? ob.getcol(code) : std::string();
  switch (type) {
  case ftInteger:
    v.i = o.StrToInt(v.s);
    break;
  case ftBoolean:
    v.b = o.StrAsBool(v.s);
    break;
  case ftFloat:
    v.d = o.StrToDoubleUK(v.s);
    break;
  default:
    break;
  }
  return v;
}

} // namespace

bool compareFilterValue(int32_t op, double value, double crit) {
  switch (op) {
  case f_equal:
  case f_numeric_equal:
    return value == crit;
  case f_not_equal:
    return value != crit;
  case f_numeric_greater:
    return value > crit;
  case f_numeric_greater_or_equal:
    return value >= crit;
  case f_numeric_lesser:
    return value < crit;
  case f_numeric_lesser_or_equal:
    return value <= crit;
  default:
    return true;
  }
}

TfilterItem::TfilterItem(TgobArray* g, int32_t code) : colIndex(code) {
  if (g) c = &g->getColumns();
  if (code < 0)
    ftType = builtinType(code);
  else if (c && code < c->getcount())
    ftType = c->getitem(code)->fttype;
  else
    ftType = ftString;
  Tos& o = createOs();
  if (ftType == ftFloat && o.decimalseparator == ",") delimiter = ';';
}

bool TfilterItem::passes(Tgob& ob) {
  Tos& o = createOs();
  const Value v = valueOf(ob, colIndex, ftType);
  const bool listOp = op == f_equal || op == f_not_equal || op == f_numeric_equal;
  if (listOp && ftType != ftBoolean && strValue.find(delimiter) != std::string::npos) {
    std::string rest = strValue;
    bool any = false;
    bool first = true;
    while (!rest.empty() || first) {
      // A delimiter at the very start gives an empty first item.
      std::string item;
      if (first && !rest.empty() && rest[0] == delimiter)
        rest.erase(0, 1);
      else
        item = o.GetnextEx(rest, delimiter);
      first = false;
      bool eq = false;
      if (ftType == ftInteger)
        eq = o.StrToInt(item) == v.i;
      else if (ftType == ftFloat)
        eq = o.StrToDouble(item) == v.d;
      else
        eq = item == v.s;
      if (eq) {
        any = true;
        break;
      }
    }
    return op == f_not_equal ? !any : any;
  }
  switch (ftType) {
  case ftInteger:
    return compareFilterValue(op, v.i, iValue);
  case ftFloat:
    return compareFilterValue(op, v.d, dValue);
  case ftBoolean:
    if (op == f_equal) return v.b == bValue;
    if (op == f_not_equal) return v.b != bValue;
    return true;
  default:
    if (op == f_contains) return !strValue.empty() && v.s.find(strValue) != std::string::npos;
    if (op == f_equal) return v.s == strValue;
    if (op == f_not_equal) return v.s != strValue;
    return true;
  }
}

// ---------------------------------------------------------------------------
TgobFilter::TgobFilter(TgobArray* g) : selG(std::make_unique<TgobArray>()) {
  selG->owned = false;
  fg = g;
  clear();
}

TgobFilter::~TgobFilter() {
  a.clear();
  if (selG) {
    selG->owned = false;
    selG->a.clear();
  }
}

void TgobFilter::setG(TgobArray* g) {
  fg = g;
  clear();
}

void TgobFilter::clear() {
  a.clear();
  selected.clear();
  selG->a.clear();
  if (!fg) return;
  for (int32_t i = 0; i < fg->getcount(); ++i) {
    selected.push_back(i);
    selG->a.push_back(fg->a[size_t(i)]);
  }
}

TfilterItem* TgobFilter::add(int32_t code) {
  a.push_back(std::make_unique<TfilterItem>(fg, code));
  return a.back().get();
}

void TgobFilter::setFilter(const TStrings& lines) {
  Tos& o = createOs();
  clear();
  for (const std::string& line : lines) {
    std::string rest = line;
    const std::string name = o.GetnextEx(rest, '=');
    int32_t code = col_none;
    if (name == "object type")
      code = col_obtype;
    else if (name == "style number")
      code = col_stylenum;
    else if (name == "caption")
      code = col_caption;
    else if (name == "z")
      code = col_z;
    else if (name == "zq_id")
      code = col_id;
    else if (fg)
      code = fg->getColumns().indexOf(name);
    if (code == col_none || code == -1) continue;
    // The rest after the first '=' as it stands; the operator token runs to the first blank.
    const size_t eq = line.find('=');
    std::string after = eq == std::string::npos ? "" : line.substr(eq + 1);
    while (!after.empty() && after.front() == ' ') after.erase(0, 1);
    const size_t blank = after.find(' ');
    const std::string token = after.substr(0, blank);
    std::string value = blank == std::string::npos ? "" : after.substr(blank + 1);
    TfilterItem* it = add(code);
    if (token == "LIKE")
      it->op = f_contains;
    else if (token == "<=")
      it->op = f_numeric_lesser_or_equal;
    else if (token == "<")
      it->op = f_numeric_lesser;
    else if (token == ">=")
      it->op = f_numeric_greater_or_equal;
    else if (token == ">")
      it->op = f_numeric_greater;
    else if (token == "<>")
      it->op = f_not_equal;
    else
      it->op = f_equal;
    switch (it->ftType) {
    case ftInteger:
      it->iValue = o.StrToInt(value);
      break;
    case ftBoolean:
      it->bValue = o.StrAsBool(value);
      break;
    case ftFloat:
      it->dValue = o.StrToDouble(value);
      break;
    case ftString:
      if (!value.empty() && value.front() == '\'')
        value = value.size() >= 2 ? value.substr(1, value.size() - 2) : "";
      it->strValue = value;
      break;
    default:
      break;
    }
    // Value lists are read from strValue whatever the type.
    if (it->ftType != ftString) it->strValue = value;
  }
}

bool TgobFilter::search() {
  selected.clear();
  selG->a.clear();
  if (!fg) return false;
  for (int32_t i = 0; i < fg->getcount(); ++i) {
    Tgob* ob = fg->a[size_t(i)];
    if (!ob) continue;
    bool pass = !selectionOnly || ob->state == gob_select;
    for (size_t k = 0; pass && k < a.size(); ++k) pass = a[k]->passes(*ob);
    if (invert) pass = !pass;
    if (!pass) continue;
    selG->a.push_back(ob);
    selected.push_back(i);
  }
  if (!selected.empty()) selG->updateBounds();
  return !selected.empty();
}

void TgobFilter::SelectSelection() {
  if (!fg) return;
  for (Tgob* ob : fg->a)
    if (ob) ob->state = gob_normal;
  for (int32_t i : selected)
    if (Tgob* ob = fg->a[size_t(i)]) ob->state = gob_select;
}

void TgobFilter::delete_(int32_t row) {
  if (!fg || row < 0 || row >= int32_t(selected.size())) return;
  const int32_t slot = selected[size_t(row)];
  selected.erase(selected.begin() + row);
  selG->a.erase(selG->a.begin() + row);
  fg->delete_(slot);
  for (int32_t& s : selected)
    if (s > slot) --s;
}

void TgobFilter::setAll(int32_t column, const std::string& value) {
  Tos& o = createOs();
  for (Tgob* ob : selG->a) {
    if (!ob) continue;
    switch (column) {
    case col_caption:
      ob->fcaption = value;
      break;
    case col_z:
      ob->z = o.StrToDoubleUK(value);
      break;
    case col_id:
      ob->fid = value;
      break;
    case col_stylenum:
      ob->styleNumber = o.StrToInt(value);
      break;
    default:
      if (column >= 0) ob->setcol(column, value);
    }
  }
}

void TgobFilter::saveSelection(TgobArray& target) {
  if (!fg) return;
  target.copy(*fg, selected);
}

const TStrings& TgobFilter::fields() {
  ffields.clear();
  if (fg)
    for (const Tcolumn* c : fg->getColumns().a)
      if (c) ffields.push_back(c->name);
  return ffields;
}

// ---------------------------------------------------------------------------
// TgobFilter: order and lookups over the passing objects

namespace {

bool isMeasure(int32_t column) {
  return column == col_acres || column == col_hectares || column == col_z || column == col_length ||
         column == col_area;
}

// The value type of a column of the drawing (built-in codes by their type).
int32_t columnType(TgobArray* g, int32_t column) {
  if (column < 0) return builtinType(column);
  Tcolumns* c = g ? &g->getColumns() : nullptr;
  return c && column < c->getcount() ? c->getitem(column)->fttype : ftString;
}

// Whether a number is whole; std::trunc, as a cast of 8e34 to an integer
// has no defined result.
bool whole(double v) {
  return std::isfinite(v) && v == std::trunc(v);
}

} // namespace

void readSortKey(TsortKey& key, int32_t type) {
  Tos& o = createOs();
  const std::string t = o.Trim(key.text);
  switch (type) {
  case ftInteger:
    key.number = o.StrToInt(t);
    key.text = std::to_string(int32_t(key.number));
    key.isNumber = true;
    break;
  case ftBoolean:
    key.number = o.StrAsBool(t) ? 1 : 0;
    key.text = key.number != 0 ? "yes" : "no";
    key.isNumber = true;
    break;
  case ftFloat:
    key.number = o.StrToDoubleUK(t);
    key.text = o.DoubleToStrUK(key.number, 6);
    key.isNumber = true;
    break;
  default:
    key.isNumber = o.StrToDouble(t, key.number);
    break;
  }
}

bool sortKeysByNumber(std::vector<TsortKey>& keys, bool asNumbers) {
  if (!asNumbers) return false;
  Tos& o = createOs();
  for (TsortKey& k : keys)
    if (!k.isNumber) {
      if (!o.Trim(k.text).empty()) return false;           // a text that is no number: sort by text
      k.number = -std::numeric_limits<double>::infinity(); // empty texts sort lowest
    }
  return true;
}

void TgobFilter::Sort(int32_t column, bool ascending) {
  Sort(column, ascending, columnType(fg, column) != ftString);
}

void TgobFilter::Sort(int32_t column, bool ascending, bool asNumbers) {
  if (!fg) return;
  Tos& o = createOs();
  const int32_t type = columnType(fg, column);
  std::vector<TsortKey> keys;
  keys.reserve(selected.size());
  for (size_t k = 0; k < selected.size(); ++k) {
    Tgob* ob = selG->a[k];
    TsortKey key{k, "", 0, false};
    if (ob && (isMeasure(column) || column == col_stylenum || column == col_obtype ||
               column == col_serial)) {
      const Value v = valueOf(*ob, column, type);
      key.number = type == ftInteger ? double(v.i) : v.d;
      key.isNumber = true;
      key.text = type == ftInteger ? std::to_string(v.i) : o.DoubleToStrUK(key.number, 6);
    } else if (ob) {
      key.text = column == col_caption ? ob->fcaption
                 : column == col_id    ? ob->fid
                                       : gobValue(*ob, column);
      readSortKey(key, type);
    }
    keys.push_back(std::move(key));
  }
  const bool numeric = sortKeysByNumber(keys, asNumbers);
  if (numeric)
    std::stable_sort(keys.begin(), keys.end(), [ascending](const TsortKey& x, const TsortKey& y) {
      return ascending ? x.number < y.number : x.number > y.number;
    });
  else
    std::stable_sort(
        keys.begin(), keys.end(), [&o, ascending](const TsortKey& x, const TsortKey& y) {
          return ascending ? o.CompareText(x.text, y.text) < 0 : o.CompareText(y.text, x.text) < 0;
        });
  TiList order;
  std::vector<Tgob*> objects;
  for (const TsortKey& k : keys) {
    order.push_back(selected[k.place]);
    objects.push_back(selG->a[k.place]);
  }
  selected = std::move(order);
  selG->a = std::move(objects);
}

void TgobFilter::getMinMax(int32_t column, double& minimum, double& maximum) {
  minimum = maximum = 0;
  const int32_t type = columnType(fg, column);
  if (type != ftInteger && type != ftFloat) return;
  bool first = true;
  for (Tgob* ob : selG->a) {
    if (!ob) continue;
    const Value v = valueOf(*ob, column, type);
    const double d = type == ftInteger ? double(v.i) : v.d;
    minimum = first ? d : std::min(minimum, d);
    maximum = first ? d : std::max(maximum, d);
    first = false;
  }
}

int32_t TgobFilter::findRow(int32_t column, const std::string& value) {
  if (!fg) return -1;
  for (int32_t i = 0; i < fg->getcount(); ++i)
    if (Tgob* ob = fg->a[size_t(i)]; ob && gobValue(*ob, column) == value) return i;
  return -1;
}

void TgobFilter::selectRows(int32_t column, const TStrings& values) {
  selected.clear();
  selG->a.clear();
  if (!fg) return;
  for (int32_t i = 0; i < fg->getcount(); ++i) {
    Tgob* ob = fg->a[size_t(i)];
    if (!ob || std::find(values.begin(), values.end(), gobValue(*ob, column)) == values.end())
      continue;
    selected.push_back(i);
    selG->a.push_back(ob);
  }
  if (!selected.empty()) selG->updateBounds();
}

void TgobFilter::getUniqueValues(int32_t column, TStrings& list) {
  TStrings texts;
  for (Tgob* ob : selG->a)
    if (ob) texts.push_back(gobValue(*ob, column));
  list = uniqueValueList(std::move(texts));
}

TStrings uniqueValueList(TStrings texts) {
  Tos& o = createOs();
  std::vector<double> numbers;
  bool allNumbers = true, allWhole = true;
  for (const std::string& t : texts) {
    double v = 0;
    if (!o.StrToDoubleUK(o.Trim(t), v)) {
      allNumbers = false;
      break;
    }
    numbers.push_back(v);
    allWhole = allWhole && whole(v);
  }
  TStrings list;
  if (allNumbers && !numbers.empty()) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (double v : numbers) list.push_back(o.DoubleToStrUK(v, allWhole ? 0 : 3));
    return list;
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  std::stable_sort(texts.begin(), texts.end(), [&o](const std::string& x, const std::string& y) {
    return o.CompareText(x, y) < 0;
  });
  return texts;
}

} // namespace korvane
