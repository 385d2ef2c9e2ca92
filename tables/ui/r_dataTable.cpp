// The attribute table view: sources, columns, cells and edits (see
// r_dataTable.h); the commands are in r_dataTable_commands.cpp.
#include "tables/ui/r_dataTable.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_collate.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_Font.h"
#include "platform/vcl/application.h"
#include "storage/r_File.h"
#include "storage/r_dataBase.h"
#include "storage/r_tableFilter.h"
#include "storage/r_dataLinks.h"
#include "tables/ui/r_dataOptions.h"
#include "tables/ui/r_grid.h"
#include "tables/ui/r_gridHeaders.h"
#include "tables/r_pickLists.h"
#include "tables/ui/r_strTable.h"
#include "ui/controls/r_edit.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

struct TdataTableBuiltIn {
  const char* key;
  int32_t code;
};
// The built-in columns of a drawing in the order they are added.
constexpr TdataTableBuiltIn dataTableBuiltIns[] = {
    {"ZQ:obtype", col_obtype},       {"ZQ:id", col_id},           {"ZQ:style", col_stylenum},
    {"ZQ:stylename", col_stylename}, {"ZQ:caption", col_caption}, {"ZQ:hectares", col_hectares},
    {"ZQ:acres", col_acres},         {"ZQ:area", col_area},       {"ZQ:length", col_length}};

std::string dataTableTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n'))
    --b;
  return s.substr(a, b - a);
}

// A number written with '.' and nothing else (no unit, no second point).
bool dataTableNumber(const std::string& w, double& out) {
  if (w.empty()) return false;
  std::string t = w;
  // A decimal comma is taken as a point, as the UK reading does.
  for (char& ch : t)
    if (ch == ',') ch = '.';
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  // strtod takes hex, "inf" and "nan": a number here is digits only.
  for (char ch : t)
    if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'e' ||
          ch == 'E'))
      return false;
  out = v;
  return true;
}

// A column name's width in the interface font.
int32_t dataTableTextWidth(const std::string& s) {
  return fontman ? fontman->TextWidth(osScreen().ffontname, osScreen().fontsize(), s)
                 : int32_t(s.size()) * osScreen().gp(6);
}

} // namespace

void tableStatisticsAdd(const std::string& value, std::vector<double>& numbers,
                        int64_t& notNumbers) {
  const std::string t = dataTableTrim(value);
  if (t.empty()) return;
  const size_t sp = t.find_first_of(" \t");
  const std::string w = sp == std::string::npos ? t : t.substr(0, sp);
  double d = 0;
  if (dataTableNumber(w, d))
    numbers.push_back(d);
  else
    ++notNumbers;
}

TStrings tableStatistics(const TStrings& values) {
  std::vector<double> nums;
  nums.reserve(values.size());
  int64_t notNumbers = 0;
  for (const std::string& v : values) tableStatisticsAdd(v, nums, notNumbers);
  return tableStatisticsOf(nums, notNumbers);
}

TStrings tableStatisticsOf(const std::vector<double>& nums, int64_t notNumbers) {
  Tos& o = createOs();
  TStrings out;
  out.push_back("records=" + std::to_string(nums.size()));
  if (!nums.empty()) {
    // Compensated sums keep the figures of a million rows exact to the
    // places shown.
    long double total = 0;
    double mn = nums[0], mx = nums[0];
    for (double d : nums) {
      total += d;
      mn = std::min(mn, d);
      mx = std::max(mx, d);
    }
    const long double mean = total / (long double)nums.size();
    long double sq = 0;
    for (double d : nums) sq += ((long double)d - mean) * ((long double)d - mean);
    const double sd = std::sqrt(double(sq / (long double)nums.size()));
    out.push_back("total=" + o.DoubleToStringUK(double(total), 5));
    out.push_back("min value=" + o.DoubleToStringUK(mn, 5));
    out.push_back("max value=" + o.DoubleToStringUK(mx, 5));
    out.push_back("mean value=" + o.DoubleToStringUK(double(mean), 5));
    out.push_back("standard deviation=" + o.DoubleToStringUK(sd, 5));
  }
  if (notNumbers > 0) out.push_back("not numbers=" + std::to_string(notNumbers));
  return out;
}

TStrings tableUniqueValues(const TStrings& values) {
  createOs();
  std::unordered_set<std::string> seen;
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const std::string& v : values) {
    if (v.empty()) continue;
    if (!seen.insert(osText().FoldCase(v)).second) continue;
    keyed.emplace_back(localeSortKey(v), v);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  TStrings out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

// ---------------------------------------------------------------------------

TdataTable::TdataTable(Tcontrol* owner)
    : TZQcontrol(owner), fdata(std::make_unique<Tdata>()), ffilter(std::make_unique<TdataFilter>()),
      flinkFilter(std::make_unique<TdataFilter>()), fvisible(std::make_unique<Tcolumns>()),
      fall(std::make_unique<Tcolumns>()) {
  withBackground = true;
  // Conditions on linked columns judge a row by its linked row.
  ffilter->onPreFilter = [this](TdataFilter* f) {
    if (flinkFilter->count() == 0 || !flink || !flink->data) return;
    const int32_t lr = linkedRow(int32_t(f->pendingRow));
    bool ok = lr >= 0;
    for (int32_t i = 0; ok && i < flinkFilter->count(); ++i)
      ok = flinkFilter->getItem(i)->passes(lr, flink->data.get());
    f->pendingOK = ok;
  };
  colour = appState().dlgColour;
  fvisible->ownsColumns = false;
  fall->ownsColumns = false;
  noData = osText().wd("data", "no data");
  runDialog = [](TmodalControl&, const std::function<bool()>& show) { return show(); };
  ask = [](const std::string& q) { return confirm(q); };
  report = [](const std::string& text) { errmsg(text); };
  tb = new TZQstrTable(this);
  tb->setWithEdit(true);
  tb->setWithFilter(true);
  tb->fwithPick = true;
  TZQgrid* gr = tb->g;
  gr->onNeedRow = [](void*) {};
  gr->onNeedValue = [this, gr](void*) {
    const int32_t c = gr->pendingcol, r = gr->pendingrow;
    gr->pendingValue = cellText(c, r);
    gr->pendingcol = c;
    gr->pendingrow = r;
  };
  tb->onEdited = [this, gr](void*) { editCell(gr->pendingcol, gr->pendingrow, gr->pendingValue); };
  // An SQLite table is first shown with the rows from its first to its last
  // ROWID; they are counted once that picture is on the screen.
  fdata->countLater = true;
  gr->onPainted = [this, gr](void*) {
    // the moment a table's first rows reach the screen, for timing its opening
    if (fshownLogDue && gr->rows > 0) {
      fshownLogDue = false;
      log("table first rows painted: " + ffilename);
    }
    if (!fcountDue || fcountQueued) return;
    fcountQueued = true;
    std::weak_ptr<bool> alive = falive;
    Application().Queue([this, alive] {
      if (alive.expired()) return;
      fcountQueued = fcountDue = false;
      countRows();
    });
  };
  gr->onRequestNewRow = [this, gr](void*) {
    // A cell without a linked row: the row is made when the link allows it.
    const int32_t row = gr->pendingrow;
    if (row < 0 || !fg || !flink || !flink->allownewRow()) return;
    const int32_t r = fdata->trueRow(row);
    Tgob* ob = r >= 0 && r < fg->getcount() ? fg->getItem(r) : nullptr;
    if (!ob) return;
    if (flink->newRow(ob->getcol(flink->internalCol())) >= 0) gr->pendingValid = true;
  };
  tb->onCommand = [this, gr](void*) { doCommand(gr->pendingCommand); };
  tb->colList->onMenu = [this](TmenuItem3* root, int32_t chosen) {
    if (chosen < 0) {
      if (!root) return;
      TmenuItem3* a = root->add(osText().wd("data", "Clear filters"), d_clearfilters);
      a->enabled = tb->g->ffiltered;
      if (fdata->filetype() == file_dra && fdata->g()) {
        TmenuItem3* b = root->add(osText().wd("data", "Clear user-defined columns"), d_cleardata);
        b->enabled = fdata->g()->getColumns().count() > 0;
      }
      return;
    }
    doCommand(chosen);
  };
  menuBut = new Tbutton(this);
  menuBut->setCaption(osText().wd("data", "Menu"));
  menuBut->SetVisible(withMenu);
}

TdataTable::~TdataTable() {
  log("data table destroy");
  // Edits not yet written go back now; when they cannot, the user decides
  // whether to try again or let them go.
  while (fdata->changed() && !fdata->updateOriginal()) {
    const std::string why = fdata->err();
    log("data table not written: " + why);
    if (!ask(osText().wd("data", "The table's edits could not be written") + ": " + why + "\n" +
             osText().wd("data", "Try again? No discards them.")))
      break;
  }
  if (tb) {
    tb->setCols(nullptr);
    tb->onCommand = nullptr;
    tb->onEdited = nullptr;
  }
  fdata->setFilter(nullptr);
  log("data table destroy end");
}

bool TdataTable::countRows() {
  if (!fdata->countRecords()) return false;
  log("data table rows counted again: " + std::to_string(fdata->getRecords()));
  // an edit begun on the rows assumed would land on another row
  tb->g->cancelEdit();
  ffilter->clearFilterAndSelectAll();
  for (auto& gc : tb->g->g) gc->filtered = false;
  tb->g->ffiltered = false;
  tb->setRows(fdata->getDisplayedRecords());
  tb->g->doRedraw();
  return true;
}

bool TdataTable::writeBack() {
  if (!fdata->changed()) return true;
  if (fdata->updateOriginal()) return true;
  report(osText().wd("data", "The table's edits could not be written") + ": " + fdata->err());
  return false;
}

bool TdataTable::setg(TgobArray* g) {
  if (!writeBack()) return false;
  tb->setRows(0);
  ffilename.clear();
  ftype = file_dra;
  fg = g;
  fdata->setg(g);
  settable("");
  return true;
}

bool TdataTable::setname(const std::string& value) {
  if (!writeBack()) return false;
  tb->setRows(0);
  std::string file = value, tab;
  const size_t bar = value.find('|');
  if (bar != std::string::npos) {
    file = dataTableTrim(value.substr(0, bar));
    tab = dataTableTrim(value.substr(bar + 1));
  }
  ffilename = file;
  fg = nullptr;
  ftype = osFileTypes().getFileType(file);
  fdata->setname(file);
  if (!tab.empty()) {
    settable(tab);
  } else {
    const int32_t k = fdata->filetype();
    if (k == file_dra || k == file_dbf || k == file_csv) settable("");
  }
  return true;
}

void TdataTable::settable(const std::string& value) {
  ftable = value;
  if (!value.empty()) fdata->setTable(value);
  fcountDue = fdata->filetype() == file_sqlite;
  if (ftype == file_dra && fdata->g()) fg = fdata->g();
  buildColumns();
  ffilter->setData(fdata.get());
  fdata->setFilter(ffilter.get());
  const int32_t k = fdata->filetype();
  const bool editing = tb->withEditing();
  tb->setWithRowNew(editing && (k == file_dbf || k == file_csv || k == file_sqlite));
  tb->setWithRowDelete(editing &&
                       (k == file_dra || k == file_dbf || k == file_csv || k == file_sqlite));
  tb->setWithRowMove(editing && (k == file_dra || k == file_dbf || k == file_csv));
  tb->g->ffiltered = false;
  tb->setCols(fvisible.get());
  tb->setRows(fdata->source() ? fdata->getDisplayedRecords() : 0);
  tb->g->wantDelay = k != file_dra;
  fshownLogDue = true;
  tb->g->doRedraw();
  Invalidate();
  if (onTableChanged) onTableChanged(this);
}

void TdataTable::setGroup(const std::string& value) {
  fgroup = value == "live" ? std::string("data options") : value;
  buildColumns();
}

void TdataTable::setLink(TdataLinkLite* link) {
  if (link != flink || !link || flinkFilter->data() != link->data.get()) {
    // Conditions made on another table's columns no longer apply.
    const bool had = flinkFilter->count() > 0;
    flinkFilter->clearFilterAndSelectAll();
    if (had) ffilter->clearFilterAndSelectAll();
  }
  flink = link;
  flinkFilter->setData(flink ? flink->data.get() : nullptr);
  settable(ftable);
}

int32_t TdataTable::linkedRow(int32_t row) {
  if (!flink || !flink->data || row < 0) return -1;
  if (flink->serialOrder()) return row < flink->data->getRecords() ? row : -1;
  TgobArray* g = fdata->g();
  Tgob* ob = g && row < g->getcount() ? g->getItem(row) : nullptr;
  if (!ob) return -1;
  // The object's key as the link reads it: a built-in field, else the named
  // column, else the id; the first row holding it, letter case aside.
  int32_t col = flink->internalCol();
  if (col == col_none) {
    const int32_t i = g->columns().indexOf(flink->internalField());
    col = i >= 0 ? i : col_id;
  }
  return flink->rowOfKey(ob->getcol(col));
}

void TdataTable::refreshColumns() {
  TZQgrid* gr = tb->g;
  gr->closeEdit();
  gr->supressRedraw = true;
  gr->savePosition();
  buildColumns();
  tb->setCols(fvisible.get());
  tb->setRows(fdata->getDisplayedRecords());
  gr->supressRedraw = false;
  gr->restorePosition();
  gr->doRedraw();
}

void TdataTable::clearFilters() {
  flinkFilter->clearFilterAndSelectAll();
  ffilter->clearFilterAndSelectAll();
  tb->g->ffiltered = false;
  settable(ftable);
}

void TdataTable::reenter() {
  tb->reenter();
}

// ---------------------------------------------------------------------------
// Columns

void TdataTable::bindPickList(Tcolumn* c) {
  if (c->pickListName.empty() || !pickListMan) return;
  const int32_t i = pickListMan->find(c->pickListName);
  if (i >= 0) c->pickList = pickListMan->getitem(i);
}

void TdataTable::addOwnColumns() {
  Tcolumns& cols = fdata->getcolumns();
  for (int32_t i = 0; i < cols.count(); ++i) {
    Tcolumn* c = cols.getitem(i);
    if (!c) continue;
    bindPickList(c);
    fall->Add(c);
    if (c->hidden) continue;
    fvisible->Add(c);
    c->tag = i;
    const int32_t w = dataTableTextWidth(c->getdisplay()) + 6;
    if (c->width < w || !c->customWidth) c->width = std::max(c->width, w);
    // A date shows whole ("2008 September 01" from a dBase table) unless the
    // user set the column's width: as wide as the widest of its first rows.
    if (c->fttype == ftDate && !c->customWidth) {
      const int32_t rows = std::min<int32_t>(fdata->getDisplayedRecords(), 20);
      for (int32_t r = 0; r < rows; ++r)
        c->width = std::max(c->width, dataTableTextWidth(fdata->getitem(i, r)) + 8);
    }
  }
}

void TdataTable::addBuiltIns() {
  if (!recent) return;
  Tcolumns& defs = recent->getDefaultCols();
  for (const TdataTableBuiltIn& b : dataTableBuiltIns) {
    Tcolumn* c = defs.findOnTag(b.code);
    if (!c) continue;
    c->decplaces = 2;
    if (fg) {
      if (b.code == col_hectares || b.code == col_acres) c->decplaces = fg->HaDecPlaces;
      if (b.code == col_length) c->decplaces = fg->linearDecPlaces;
      if (b.code == col_area) c->decplaces = fg->areaDecPlaces;
    }
    c->hidden = !dataOption(fgroup, b.key, fieldOptions);
    if (!c->hidden) {
      if (b.code == col_caption) c->multiline = true;
      fvisible->Add(c);
    }
    fall->Add(c);
  }
}

void TdataTable::buildColumns() {
  try {
    fvisible->clear();
    fall->clear();
    Tcolumns& own = fdata->getcolumns();
    if (own.setname.empty()) own.setname = ffilename.empty() ? fgroup : ffilename;
    if (recent) recent->getcolumns(fieldOptions, own.setname, own);
    const bool dataFirst =
        fdata->filetype() == file_dra && dataOption(fgroup, "ZQ:datafirst", fieldOptions);
    if (dataFirst) addOwnColumns();
    if (fdata->filetype() == file_dra && fdata->g()) addBuiltIns();
    if (!dataFirst) addOwnColumns();
    if (flink && flink->data && flink->data->source() && flink->data->getcolumns().count() > 0) {
      Tcolumns& lc = flink->data->getcolumns();
      lc.setIndex = 1;
      if (lc.setname.empty()) lc.setname = flink->filename();
      if (recent) recent->getcolumns(fieldOptions, lc.setname, lc);
      for (int32_t i = 0; i < lc.count(); ++i) {
        Tcolumn* c = lc.getitem(i);
        if (!c) continue;
        bindPickList(c);
        fall->Add(c);
        if (c->hidden) continue;
        c->tag = i;
        c->isLink = c->name == flink->externalField();
        fvisible->Add(c);
        const int32_t w = dataTableTextWidth(c->getdisplay()) + 6;
        if (c->width < w) c->width = w;
      }
    }
  } catch (const std::exception& e) {
    log(std::string("refreshcollist error ") + e.what());
  }
}

Tcolumn* TdataTable::visibleColumn(int32_t viscol) const {
  TgridCol* gc = tb->g->col(viscol);
  if (!gc || gc->colIndex < 0 || gc->colIndex >= fvisible->count()) return nullptr;
  return fvisible->getitem(gc->colIndex);
}

bool TdataTable::isLinkColumn(const Tcolumn* c) const {
  return c && flink && flink->data && c->columns == &flink->data->getcolumns();
}

bool TdataTable::isOwnColumn(const Tcolumn* c) const {
  return c && !isLinkColumn(c) && fdata->getcolumns().indexOf(c) >= 0;
}

int32_t TdataTable::columnNumber(const Tcolumn* c) const {
  if (!c) return col_none;
  if (isLinkColumn(c)) return flink->data->getcolumns().indexOf(c);
  const int32_t i = fdata->getcolumns().indexOf(c);
  return i >= 0 ? i : int32_t(c->tag);
}

// ---------------------------------------------------------------------------
// Cells

std::string TdataTable::builtInText(int32_t code, int32_t r) {
  TgobArray* g = fdata->g();
  Tgob* ob = g && r >= 0 && r < g->getcount() ? g->getItem(r) : nullptr;
  if (!ob) return "";
  Tos& o = os;
  switch (code) {
  case col_obtype:
    return objectTypeWord(ob->fobtype);
  case col_id:
    return ob->getid();
  case col_stylenum:
    return std::to_string(ob->styleNumber);
  case col_stylename:
    ob->lastStyleName = std::string();
    if (onNeedStyleName) onNeedStyleName(ob);
    return ob->lastStyleName;
  case col_caption:
    return ob->getcaption();
  case col_hectares:
    return o.DoubleToStr(ob->getarea() / 10000, g->HaDecPlaces);
  case col_acres:
    return o.DoubleToStr(ob->getarea() / sqm_per_acre, g->HaDecPlaces);
  case col_area:
    return o.DoubleToStr(ob->getarea(), g->areaDecPlaces);
  case col_length:
    return o.DoubleToStr(ob->getlength(), g->linearDecPlaces);
  default:
    return ob->getcol(code);
  }
}

std::string TdataTable::cellText(int32_t viscol, int32_t row) {
  std::string v = "x";
  try {
    Tcolumn* c = visibleColumn(viscol);
    if (!c || row < 0 || row >= tb->rows()) return v;
    const int32_t r = fdata->trueRow(row);
    if (r < 0) return v;
    if (isLinkColumn(c)) {
      const int32_t n = columnNumber(c);
      if (flink->serialOrder()) {
        v = flink->data->getRawItem(n, r);
      } else {
        TgobArray* g = fdata->g();
        Tgob* ob = g && r < g->getcount() ? g->getItem(r) : nullptr;
        v = ob ? flink->getValue(ob, n) : std::string();
        const bool found = ob && flink->found();
        tb->g->pendingValid = found;
        if (!found) v = noData;
      }
    } else if (isOwnColumn(c)) {
      v = fdata->getRawItem(columnNumber(c), r);
    } else {
      v = builtInText(int32_t(c->tag), r);
    }
  } catch (const std::exception& e) {
    log(std::string("doneedcol error ") + e.what());
  }
  return v;
}

void TdataTable::editCell(int32_t viscol, int32_t row, const std::string& value) {
  if (countRows()) {
    report(osText().wd("data", "The table's rows were counted again; the value was not written"));
    return;
  }
  Tcolumn* c = visibleColumn(viscol);
  if (!c || row < 0 || row >= tb->rows()) return;
  const int32_t n = columnNumber(c);
  const int32_t r = fdata->trueRow(row);
  if (r < 0) return;
  if (isLinkColumn(c)) {
    bool ok = false;
    if (flink->serialOrder()) {
      ok = flink->setValue(r, n, value);
    } else {
      TgobArray* g = fdata->g();
      Tgob* ob = g && r < g->getcount() ? g->getItem(r) : nullptr;
      ok = ob && flink->setValue(ob, n, value);
    }
    if (!ok)
      report(osText().wd("data", "The linked table did not take the value") + ": " +
             flink->data->err());
    if (onLinkedDataChanged) onLinkedDataChanged(this);
    return;
  }
  if (!fdata->setrawitem(n, r, value)) {
    report(osText().wd("data", "The table did not take the value") + ": " + fdata->err());
    tb->refreshCell(viscol, row, fdata->getRawItem(n, r));
    return;
  }
  if (c->fttype == ftDate || c->fttype == ftDateTime)
    tb->refreshCell(viscol, row, fdata->getRawItem(n, r));
  if (onDataChanged) onDataChanged(this);
  if (fdata->g() && onNeedStyleName) {
    TgobArray* g = fdata->g();
    Tgob* ob = r < g->getcount() ? g->getItem(r) : nullptr;
    for (int32_t i = 0; ob && i < tb->g->colCount(); ++i) {
      Tcolumn* s = visibleColumn(i);
      if (s && !isLinkColumn(s) && !isOwnColumn(s) && s->tag == col_stylename) {
        onNeedStyleName(ob);
        tb->refreshCell(i, row, ob->lastStyleName);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Layout

void TdataTable::Resize() {
  TZQcontrol::Resize();
  const int32_t top = withMenu ? osScreen().gp(20) : -1;
  tb->SetBounds(-1, top, Width() + 1, std::max(1, Height() - top));
  menuBut->SetVisible(withMenu);
  if (withMenu)
    menuBut->SetBounds(osScreen().gp(2), osScreen().gp(2), osScreen().gp(50), osScreen().gp(16));
}

void TdataTable::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(TRect{0, 0, Width(), withMenu ? osScreen().gp(20) : 0});
}

} // namespace korvane
