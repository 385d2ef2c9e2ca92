// The attribute filter engine: compareFilterValue, builtinFilterType,
// filterDate, gobFilterValue, TfilterRows::value, TfilterCondition (setType,
// setCriterion, passes), readSortKey, sortKeysByNumber, filterSortOrder,
// filterMinMax, filterFindRow, filterSelectRows, filterUniqueValues,
// uniqueValueList, filterSetAll. The drawing filter: TfilterItem
// (constructor, passes) and TgobFilter (constructor, destructor, setG,
// clear, add, setFilter, search, SelectSelection, delete_, setAll,
// saveSelection, fields, Sort, getMinMax, findRow, selectRows,
// getUniqueValues) over the drawing's objects as rows.
#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/r_DataFilter.h"
#include "foundation/r_base.h"
#include "foundation/r_date.h"

namespace korvane {

namespace {

bool filterIsDate(int32_t type) {
  return type == ftDate || type == ftDateTime;
}

// Whether a number is whole; std::trunc, as a cast of 8e34 to an integer
// has no defined result.
bool filterWhole(double v) {
  return std::isfinite(v) && v == std::trunc(v);
}

// A value read by a condition's type as a number.
double filterNumber(const TfilterValue& v, int32_t type) {
  if (v.isNumber) return v.number;
  Tos& o = createOs();
  const std::string t = o.Trim(v.text);
  if (type == ftInteger) return o.StrToInt(t);
  if (type == ftBoolean) return o.StrAsBool(t) ? 1 : 0;
  if (filterIsDate(type)) return filterDate(t);
  return o.StrToDoubleUK(t);
}

// One item of a value list against the value.
bool filterItemEquals(const std::string& item, const TfilterValue& v, int32_t type) {
  Tos& o = createOs();
  switch (type) {
  case ftInteger:
    return o.StrToInt(item) == filterNumber(v, type);
  case ftFloat:
    return o.StrToDoubleUK(item) == filterNumber(v, type);
  case ftDate:
  case ftDateTime:
    return filterDate(item) == filterNumber(v, type);
  default:
    return item == v.text;
  }
}

// The drawing's objects as rows: row r is slot r.
class TgobFilterRows : public TfilterRows {
public:
  explicit TgobFilterRows(TgobArray* g) : fg(g) {}
  int32_t count() override { return fg ? fg->getcount() : 0; }
  int32_t type(int32_t column) override {
    if (column < 0) return builtinFilterType(column);
    Tcolumns* c = fg ? &fg->getColumns() : nullptr;
    return c && column < c->getcount() ? c->getitem(column)->fttype : ftString;
  }
  Tgob* object(int32_t row) override {
    return fg && row >= 0 && row < fg->getcount() ? fg->a[size_t(row)] : nullptr;
  }
  bool exists(int32_t row) override { return object(row) != nullptr; }
  std::string text(int32_t column, int32_t row) override {
    Tgob* ob = object(row);
    return ob ? gobValue(*ob, column) : std::string();
  }
  int32_t indexOf(const std::string& name) override {
    return fg ? fg->getColumns().indexOf(name) : -1;
  }
  void setText(int32_t column, int32_t row, const std::string& text) override {
    Tgob* ob = object(row);
    if (!ob) return;
    Tos& o = createOs();
    switch (column) {
    case col_caption:
      ob->fcaption = text;
      break;
    case col_z:
      ob->z = o.StrToDoubleUK(text);
      break;
    case col_id:
      ob->fid = text;
      break;
    case col_stylenum:
      ob->styleNumber = o.StrToInt(text);
      break;
    default:
      if (column >= 0) ob->setcol(column, text);
    }
  }
  TfilterValue value(int32_t column, int32_t row) override {
    Tgob* ob = object(row);
    if (!ob) {
      TfilterValue none;
      none.none = true;
      return none;
    }
    return gobFilterValue(*ob, column);
  }

private:
  TgobArray* fg;
};

// The text of one template field for a row at place `place` of the list;
// false when the field is none the template knows.
bool filterFieldText(TfilterRows& src, const std::string& name, int32_t place, int32_t row,
                     std::string& out) {
  Tos& o = createOs();
  Tgob* ob = src.object(row);
  if (!name.empty() && name[0] == '#') {
    const std::string rest = name.substr(1);
    if (rest.empty()) {
      out = std::to_string(place);
      return true;
    }
    if (rest[0] == '+' || rest[0] == '-') {
      int32_t n = 0;
      if (!o.StrToInt(rest.substr(1), n)) return false;
      out = std::to_string(int64_t(place) + (rest[0] == '+' ? n : -int64_t(n)));
      return true;
    }
    if (ob && (rest == "area" || rest == "hectares")) {
      const double a = ob->getarea();
      out = o.DoubleToStrUK(rest == "area" ? a : a / 10000, 2);
      return true;
    }
    return false;
  }
  const int32_t col = src.indexOf(name);
  if (col >= 0) {
    out = src.text(col, row);
    return true;
  }
  if (ob && name == "caption") {
    out = ob->fcaption;
    return true;
  }
  if (ob && name == "id") {
    out = ob->fid;
    return true;
  }
  if (ob && name == "style number") {
    out = std::to_string(ob->styleNumber);
    return true;
  }
  return false;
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

int32_t builtinFilterType(int32_t code) {
  switch (code) {
  case col_serial:
  case col_obtype:
  case col_stylenum:
    return ftInteger;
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

double filterDate(const std::string& s) {
  Tos& o = createOs();
  double v = 0;
  if (o.StrToDoubleUK(s, v)) return v;
  if (s.size() < 6) return 0;
  TdateValue cell;
  if (s[4] == '-' || readDateValue(s, cell)) return createDateMan().cellDateTime(s);
  if (s[4] == ' ') {
    std::string rest = s;
    int32_t y = 0, d = 0;
    if (!o.StrToInt(o.GetnextEx(rest, ' '), y)) return 0;
    const int32_t m = createDateMan().MonthIndex(o.GetnextEx(rest, ' ')) + 1;
    if (m < 1 || !o.StrToInt(o.Trim(rest), d)) return 0;
    return createDateMan().EncodeDateTime(y, m, d, 0.0);
  }
  return 0;
}

TfilterValue gobFilterValue(Tgob& ob, int32_t column) {
  TfilterValue v;
  v.isNumber = true;
  switch (column) {
  case col_serial:
    v.number = double(ob.index);
    return v;
  case col_obtype:
    v.number = ob.fobtype;
    v.text = objectTypeWord(ob.fobtype);
    return v;
  case col_stylenum:
    v.number = ob.styleNumber;
    return v;
  case col_acres:
    v.number = ob.getarea() / sqm_per_acre;
    return v;
  case col_hectares:
    v.number = ob.getarea() / 10000.0;
    return v;
  case col_z:
    v.number = ob.z;
    return v;
  case col_length:
    v.number = ob.getlength();
    return v;
  case col_area:
    v.number = ob.getarea();
    return v;
  case col_caption:
    v.isNumber = false;
    v.text = ob.fcaption;
    return v;
  case col_id:
    v.isNumber = false;
    v.text = ob.fid;
    return v;
  default:
    v.isNumber = false;
    v.text = column >= 0 ? ob.getcol(column) : std::string();
    return v;
  }
}

TfilterValue TfilterRows::value(int32_t column, int32_t row) {
  if (column < 0 && column != col_stylename) {
    Tgob* ob = object(row);
    if (ob) return gobFilterValue(*ob, column);
    TfilterValue none;
    none.none = true;
    return none;
  }
  TfilterValue v;
  v.text = text(column, row);
  return v;
}

void TfilterCondition::setType(int32_t type) {
  ftType = type;
  delimiter = ftType == ftFloat && madeOs(osNumbers).decimalseparator == "," ? ';' : ',';
}

void TfilterCondition::setCriterion(const std::string& text) {
  Tos& o = createOs();
  std::string value = text;
  switch (ftType) {
  case ftInteger:
    iValue = o.StrToInt(value);
    break;
  case ftBoolean:
    bValue = o.StrAsBool(value);
    break;
  case ftFloat:
    dValue = o.StrToDoubleUK(o.Trim(value));
    break;
  case ftDate:
  case ftDateTime:
    dValue = filterDate(o.Trim(value));
    break;
  case ftString:
    if (!value.empty() && value.front() == '\'')
      value = value.size() >= 2 ? value.substr(1, value.size() - 2) : "";
    break;
  default:
    break;
  }
  strValue = value;
}

bool TfilterCondition::passes(const TfilterValue& v) const {
  if (v.none) return false;
  Tos& o = createOs();
  const bool listOp = op == f_equal || op == f_not_equal || op == f_numeric_equal;
  if (listOp && ftType != ftBoolean && strValue.find(delimiter) != std::string::npos) {
    if (filterIsDate(ftType) && !(filterNumber(v, ftType) > 0)) return false;
    std::string rest = strValue;
    bool any = false;
    bool first = true;
    while (!any && (!rest.empty() || first)) {
      // A delimiter at the very start gives an empty first item.
      std::string item;
      if (first && !rest.empty() && rest[0] == delimiter)
        rest.erase(0, 1);
      else
        item = o.GetnextEx(rest, delimiter);
      first = false;
      any = filterItemEquals(item, v, ftType);
    }
    return op == f_not_equal ? !any : any;
  }
  switch (ftType) {
  case ftInteger:
    return compareFilterValue(op, filterNumber(v, ftType), iValue);
  case ftFloat:
    return compareFilterValue(op, filterNumber(v, ftType), dValue);
  case ftDate:
  case ftDateTime: {
    const double d = filterNumber(v, ftType);
    return d > 0 && compareFilterValue(op, d, dValue);
  }
  case ftBoolean:
    if (op != f_equal && op != f_numeric_equal && op != f_not_equal) return true;
    return compareFilterValue(op, filterNumber(v, ftType), bValue ? 1 : 0);
  default:
    break;
  }
  switch (op) {
  case f_contains:
    return !strValue.empty() && v.text.find(strValue) != std::string::npos;
  case f_equal:
  case f_numeric_equal:
    return v.text == strValue;
  case f_not_equal:
    return v.text != strValue;
  case f_numeric_greater:
  case f_numeric_greater_or_equal:
  case f_numeric_lesser:
  case f_numeric_lesser_or_equal:
    return compareFilterValue(op, o.StrToDoubleUK(o.Trim(v.text)),
                              o.StrToDoubleUK(o.Trim(strValue)));
  default:
    return true;
  }
}

// ---------------------------------------------------------------------------
// Order and lookups over rows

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

std::vector<size_t> filterSortOrder(TfilterRows& src, const TiList& rows, int32_t column,
                                    bool ascending, bool asNumbers) {
  Tos& o = createOs();
  const int32_t type = src.type(column);
  std::vector<TsortKey> keys;
  keys.reserve(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    TsortKey key{k, "", 0, false};
    const TfilterValue v = src.value(column, rows[k]);
    if (v.isNumber && !v.none) {
      key.number = v.number;
      key.isNumber = true;
      key.text = builtinFilterType(column) == ftInteger && std::fabs(v.number) < 9e18
                     ? std::to_string(int64_t(v.number))
                     : o.DoubleToStrUK(v.number, 6);
    } else if (!v.none) {
      key.text = v.text;
      if (filterIsDate(type)) {
        // dates sort by their date, an empty or unreadable one first
        key.number = filterDate(o.Trim(key.text));
        key.isNumber = true;
      } else {
        readSortKey(key, type);
      }
    }
    keys.push_back(std::move(key));
  }
  const bool numeric = sortKeysByNumber(keys, asNumbers || filterIsDate(type));
  if (numeric)
    std::stable_sort(keys.begin(), keys.end(), [ascending](const TsortKey& x, const TsortKey& y) {
      return ascending ? x.number < y.number : x.number > y.number;
    });
  else
    std::stable_sort(keys.begin(), keys.end(), [ascending](const TsortKey& x, const TsortKey& y) {
      return ascending ? osText().CompareText(x.text, y.text) < 0
                       : osText().CompareText(y.text, x.text) < 0;
    });
  std::vector<size_t> order;
  order.reserve(keys.size());
  for (const TsortKey& k : keys) order.push_back(k.place);
  return order;
}

void filterMinMax(TfilterRows& src, const TiList& rows, int32_t column, double& minimum,
                  double& maximum) {
  minimum = maximum = 0;
  const int32_t type = src.type(column);
  if (type != ftInteger && type != ftFloat) return;
  bool first = true;
  for (int32_t r : rows) {
    if (!src.exists(r)) continue;
    const TfilterValue v = src.value(column, r);
    if (v.none) continue;
    const double d = filterNumber(v, type);
    minimum = first ? d : std::min(minimum, d);
    maximum = first ? d : std::max(maximum, d);
    first = false;
  }
}

int32_t filterFindRow(TfilterRows& src, int32_t column, const std::string& value) {
  const int32_t n = src.count();
  for (int32_t r = 0; r < n; ++r)
    if (src.exists(r) && src.text(column, r) == value) return r;
  return -1;
}

TiList filterSelectRows(TfilterRows& src, int32_t column, const TStrings& values) {
  TiList rows;
  const int32_t n = src.count();
  for (int32_t r = 0; r < n; ++r)
    if (src.exists(r) &&
        std::find(values.begin(), values.end(), src.text(column, r)) != values.end())
      rows.push_back(r);
  return rows;
}

TStrings filterUniqueValues(TfilterRows& src, const TiList& rows, int32_t column) {
  TStrings texts;
  texts.reserve(rows.size());
  for (int32_t r : rows)
    if (src.exists(r)) texts.push_back(src.text(column, r));
  return uniqueValueList(std::move(texts));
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
    allWhole = allWhole && filterWhole(v);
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
  std::stable_sort(texts.begin(), texts.end(), [](const std::string& x, const std::string& y) {
    return osText().CompareText(x, y) < 0;
  });
  return texts;
}

void filterSetAll(TfilterRows& src, const TiList& rows, int32_t column, const std::string& templ) {
  for (size_t place = 0; place < rows.size(); ++place) {
    const int32_t row = rows[place];
    std::string text;
    size_t at = 0;
    while (at < templ.size()) {
      const size_t open = templ.find('[', at);
      const size_t close = open == std::string::npos ? open : templ.find(']', open + 1);
      if (close == std::string::npos) {
        text += templ.substr(at);
        break;
      }
      text += templ.substr(at, open - at);
      std::string value;
      if (filterFieldText(src, templ.substr(open + 1, close - open - 1), int32_t(place), row,
                          value))
        text += value;
      else
        text += templ.substr(open, close - open + 1);
      at = close + 1;
    }
    src.setText(column, row, text);
  }
}

// ---------------------------------------------------------------------------
// The drawing filter

TfilterItem::TfilterItem(TgobArray* g, int32_t code) {
  colIndex = code;
  if (g) c = &g->getColumns();
  setType(TgobFilterRows(g).type(code));
}

bool TfilterItem::passes(Tgob& ob) {
  return TfilterCondition::passes(gobFilterValue(ob, colIndex));
}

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
    const std::string value = blank == std::string::npos ? "" : after.substr(blank + 1);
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
    it->setCriterion(value);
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

void TgobFilter::setAll(int32_t column, const std::string& templ) {
  TgobFilterRows rows(fg);
  filterSetAll(rows, selected, column, templ);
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

void TgobFilter::Sort(int32_t column, bool ascending) {
  Sort(column, ascending, TgobFilterRows(fg).type(column) != ftString);
}

void TgobFilter::Sort(int32_t column, bool ascending, bool asNumbers) {
  if (!fg) return;
  TgobFilterRows rows(fg);
  const std::vector<size_t> order = filterSortOrder(rows, selected, column, ascending, asNumbers);
  TiList slots;
  std::vector<Tgob*> objects;
  for (size_t k : order) {
    slots.push_back(selected[k]);
    objects.push_back(selG->a[k]);
  }
  selected = std::move(slots);
  selG->a = std::move(objects);
}

void TgobFilter::getMinMax(int32_t column, double& minimum, double& maximum) {
  TgobFilterRows rows(fg);
  filterMinMax(rows, selected, column, minimum, maximum);
}

int32_t TgobFilter::findRow(int32_t column, const std::string& value) {
  TgobFilterRows rows(fg);
  return filterFindRow(rows, column, value);
}

void TgobFilter::selectRows(int32_t column, const TStrings& values) {
  TgobFilterRows rows(fg);
  selected = filterSelectRows(rows, column, values);
  selG->a.clear();
  for (int32_t i : selected) selG->a.push_back(fg->a[size_t(i)]);
  if (!selected.empty()) selG->updateBounds();
}

void TgobFilter::getUniqueValues(int32_t column, TStrings& list) {
  TgobFilterRows rows(fg);
  list = filterUniqueValues(rows, selected, column);
}

} // namespace korvane
