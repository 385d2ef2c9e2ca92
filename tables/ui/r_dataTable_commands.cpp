// The commands of the attribute table view's menus (see r_dataTable.h).
#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/screen.h"
#include "storage/r_File.h"
#include "storage/r_dataBase.h"
#include "storage/r_tableFilter.h"
#include "storage/r_dataLinks.h"
#include "tables/ui/r_attEdit.h"
#include "tables/ui/r_columnDialogs.h"
#include "tables/ui/r_dataTable.h"
#include "tables/ui/r_filterDlg.h"
#include "tables/ui/r_grid.h"
#include "tables/ui/r_gridHeaders.h"
#include "tables/r_pickLists.h"
#include "tables/ui/r_picklistDlg.h"
#include "ui/controls/r_edit_ask.h"
#include "tables/ui/r_strTable.h"

namespace korvane {

namespace {

std::string dataTableCmdLines(const TStrings& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The view's source rows seen through the link: a row's text in a linked
// column is its linked row's, empty without one.
class TdataTableCmdLinkRows : public TfilterRows {
public:
  TdataTableCmdLinkRows(TdataTable& view, Tdata& linked) : t(view), d(linked) {}
  int32_t count() override { return t.data()->getRecords(); }
  int32_t type(int32_t column) override {
    Tcolumn* c = d.getcolumns().getitem(column);
    return c ? c->fttype : ftString;
  }
  Tgob* object(int32_t) override { return nullptr; }
  std::string text(int32_t column, int32_t row) override {
    const int32_t lr = t.linkedRow(row);
    return lr >= 0 ? d.getRawItem(column, lr) : std::string();
  }
  int32_t indexOf(const std::string& name) override { return d.getcolumns().indexOf(name); }
  void setText(int32_t, int32_t, const std::string&) override {}

private:
  TdataTable& t;
  Tdata& d;
};

} // namespace

TRect TdataTable::pendingBox() const {
  return tb->g->pendingBox;
}

void TdataTable::setRowsToFilter() {
  tb->setRows(ffilter->fList.empty() && !ffilter->filtered() ? fdata->getRecords()
                                                             : int32_t(ffilter->fList.size()));
}

void TdataTable::afterRowCountChange() {
  tb->setRows(fdata->getDisplayedRecords());
  tb->g->doRedraw();
}

TStrings TdataTable::columnValues(const Tcolumn* c, int32_t n) {
  TStrings out;
  const int32_t rows = fdata->getDisplayedRecords();
  out.reserve(size_t(std::max(0, rows)));
  const bool link = isLinkColumn(c);
  const bool builtIn = !link && c && !isOwnColumn(c);
  // an SQLite column is read whole, in one statement, whatever the rows' order
  TStrings whole;
  const bool readWhole = !link && !builtIn && fdata->filetype() == file_sqlite && n >= 0;
  if (readWhole) fdata->getRawColumn(n, whole);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t r = fdata->trueRow(i);
    if (r < 0) continue;
    if (link) {
      if (flink->serialOrder()) {
        out.push_back(flink->data->getRawItem(n, r));
      } else {
        TgobArray* g = fdata->g();
        Tgob* ob = g && r < g->getcount() ? g->getItem(r) : nullptr;
        out.push_back(ob ? flink->getValue(ob, n) : std::string());
      }
    } else if (builtIn) {
      out.push_back(builtInText(n, r));
    } else if (readWhole) {
      out.push_back(r < int32_t(whole.size()) ? whole[size_t(r)] : std::string());
    } else {
      out.push_back(fdata->getRawItem(n, r));
    }
  }
  return out;
}

void TdataTable::doCommand(int32_t id) {
  TZQgrid* gr = tb->g;
  // a command chosen on rows assumed before they were counted is not done
  if (countRows()) {
    report(osText().wd("data", "The table's rows were counted again; choose the command again"));
    return;
  }
  gr->pendingcol = gr->pendingCommandCol;
  Tcolumn* c = visibleColumn(gr->pendingCommandCol);
  const int32_t n = columnNumber(c);
  log("data table command " + std::to_string(id) + " column " + std::to_string(n));
  const int32_t menuRow = gr->frowOver;
  const int32_t srcRow = menuRow >= 0 ? fdata->trueRow(menuRow) : -1;
  const int32_t kind = fdata->filetype();
  switch (id) {
  case d_deletecolumn: {
    if (!isOwnColumn(c)) break;
    if (!ask(osText().wd("data", "Delete the column") + " \"" + c->name + "\"?")) break;
    if (!fdata->DeleteColumn(n))
      report(osText().wd("data", "The column was not deleted") + ": " + fdata->err());
    refreshColumns();
    break;
  }
  case d_insertcolumn:
  case d_addcolumn: {
    TnewCol d(nullptr, &fdata->getcolumns());
    d.fileType = kind;
    if (id == d_insertcolumn) d.title = osText().wd("data", "Insert new column");
    const TRect at = pendingBox();
    if (!runDialog(d, [&] { return d.execute(at); })) break;
    const bool ok = id == d_insertcolumn && isOwnColumn(c)
                        ? fdata->InsertColumn(n, d.fttype, d.decplaces, d.newname, d.default_)
                        : fdata->addColumn(d.fttype, d.decplaces, d.newname, d.default_);
    if (!ok) report(osText().wd("data", "The column was not made") + ": " + fdata->err());
    refreshColumns();
    break;
  }
  case d_moveleft:
  case d_moveright: {
    if (!isOwnColumn(c)) break;
    const int32_t step = id == d_moveleft ? -1 : 1;
    Tcolumn* other = nullptr;
    for (int32_t v = n + step; v >= 0 && v < fdata->getcolumns().count(); v += step) {
      other = fdata->getcolumns().getitem(v);
      if (other && !other->hidden) break;
      other = nullptr;
    }
    if (!other) break;
    if (!fdata->swapColumns(n, fdata->getcolumns().indexOf(other)))
      report(osText().wd("data", "The column was not moved") + ": " + fdata->err());
    fdata->setchanged(true);
    refreshColumns();
    break;
  }
  case d_changewidth: {
    TgridCol* gc = gr->col(gr->pendingCommandCol);
    if (!c || !gc) break;
    if (gr->pendingCommandCol < int32_t(gr->colwidths.size()))
      c->width = gr->colwidths[size_t(gr->pendingCommandCol)];
    c->customWidth = true;
    if (recent) recent->updateCol(fieldOptions, *c);
    gr->reenter();
    break;
  }
  case d_renamecolumn: {
    if (!isOwnColumn(c)) break;
    TnameCol d(&fdata->getcolumns(), kind);
    const TRect at = pendingBox();
    if (!runDialog(d, [&] { return d.execute(at); })) break;
    if (!fdata->RenameColumn(n, d.newname))
      report(osText().wd("data", "The column was not renamed") + ": " + fdata->err());
    refreshColumns();
    break;
  }
  case d_decplaces: {
    if (!c) break;
    TgobArray* g = fdata->g();
    if (g && c->tag == col_hectares) c->decplaces = g->HaDecPlaces;
    if (g && c->tag == col_length) c->decplaces = g->linearDecPlaces;
    if (g && c->tag == col_area) c->decplaces = g->areaDecPlaces;
    TplacesCol d;
    int32_t places = c->decplaces;
    const TRect at = pendingBox();
    if (!runDialog(d, [&] { return d.execute(at, places); })) break;
    c->decplaces = places;
    if (g && (c->tag == col_hectares || c->tag == col_acres)) g->HaDecPlaces = places;
    if (g && c->tag == col_length) g->linearDecPlaces = places;
    if (g && c->tag == col_area) g->areaDecPlaces = places;
    refreshColumns();
    break;
  }
  case d_deleterow: {
    if (srcRow < 0) break;
    if (!fdata->deleteRow(srcRow)) {
      if (!fdata->err().empty())
        report(osText().wd("data", "The row was not deleted") + ": " + fdata->err());
      break;
    }
    TiList& l = ffilter->fList;
    l.erase(std::remove(l.begin(), l.end(), srcRow), l.end());
    for (int32_t& r : l)
      if (r > srcRow) --r;
    tb->setRows(int32_t(l.size()));
    gr->doRedraw();
    break;
  }
  case d_moveup:
  case d_movedown: {
    const int32_t other = menuRow + (id == d_moveup ? -1 : 1);
    if (srcRow < 0 || other < 0 || other >= tb->rows()) break;
    if (!fdata->swapRows(srcRow, fdata->trueRow(other)) && !fdata->err().empty())
      report(fdata->err());
    gr->doRedraw();
    break;
  }
  case d_insertrow: {
    int32_t s = -1;
    if (menuRow < 0) {
      s = fdata->addrow();
      if (s < 0 && kind != file_sqlite) break;
    } else {
      s = srcRow;
      if (s < 0 || !fdata->insertRow(s)) {
        if (!fdata->err().empty()) report(fdata->err());
        break;
      }
    }
    ffilter->insertRow(s);
    tb->setRows(fdata->getDisplayedRecords());
    gr->doRedraw();
    break;
  }
  case d_copyrow: {
    if (srcRow < 0) break;
    if (!fdata->insertRowAsCopy(srcRow)) {
      if (!fdata->err().empty()) report(fdata->err());
      break;
    }
    ffilter->insertRow(srcRow);
    tb->setRows(fdata->getDisplayedRecords());
    gr->doRedraw();
    break;
  }
  case d_addfilter:
    doFilter(c, n);
    break;
  case d_clearfilter: {
    if (isLinkColumn(c)) {
      flinkFilter->clearFilterOnCol(n);
      searchFilter();
    } else {
      ffilter->clearFilterOnCol(n);
      if (flinkFilter->count() > 0) searchFilter();
    }
    tb->setRows(fdata->getDisplayedRecords());
    gr->ffiltered = ffilter->filtered();
    if (TgridCol* gc = gr->col(gr->pendingCommandCol)) gc->filtered = false;
    gr->doRedraw();
    break;
  }
  case d_clearfilters: {
    flinkFilter->clearFilterAndSelectAll();
    ffilter->clearFilterAndSelectAll();
    for (auto& gc : gr->g) gc->filtered = false;
    tb->setRows(fdata->getDisplayedRecords());
    gr->ffiltered = false;
    gr->doRedraw();
    break;
  }
  case d_cleardata: {
    TgobArray* g = fdata->g();
    if (!g || g->getColumns().count() == 0) break;
    if (!ask(osText().wd("data", "Delete every user-defined column") + " (" +
             std::to_string(g->getColumns().count()) + ")?"))
      break;
    g->DeleteAllColumns();
    fdata->setg(g);
    fdata->setchanged(true);
    settable(ftable);
    break;
  }
  case d_setvalues:
    doSetValues(c, n);
    break;
  case d_exportunique: {
    if (!c) break;
    const TStrings u = tableUniqueValues(columnValues(c, n));
    Clipboard().SetAsText(dataTableCmdLines(u));
    break;
  }
  case d_sortascending:
  case d_sortdescending: {
    if (!c) break;
    const bool asc = id == d_sortascending;
    const bool numeric = c->fttype != ftString;
    if (isLinkColumn(c)) {
      // The shown rows ordered by their linked rows' values.
      TdataTableCmdLinkRows rows(*this, *flink->data);
      TiList& l = ffilter->fList;
      const std::vector<size_t> order = filterSortOrder(rows, l, n, asc, numeric);
      TiList sorted;
      sorted.reserve(order.size());
      for (size_t k : order) sorted.push_back(l[k]);
      l = std::move(sorted);
      ffilter->ffiltered = true;
    } else
      ffilter->SortSelection(n, asc, numeric);
    for (auto& gc : gr->g) gc->filtered = false;
    if (TgridCol* gc = gr->col(gr->pendingCommandCol)) gc->filtered = true;
    gr->ffiltered = true;
    gr->doRedraw();
    break;
  }
  case d_statistics:
    doStatistics(c, n);
    break;
  case d_removepicklist: {
    if (!c) break;
    if (TgridCol* gc = gr->col(gr->pendingCommandCol)) gc->pickList = nullptr;
    c->pickList = nullptr;
    c->pickListName.clear();
    if (recent) recent->updateCol(fieldOptions, *c);
    gr->doRedraw();
    break;
  }
  case d_editpicklist:
    doPickList(c, n, c ? c->pickListName : std::string());
    break;
  case d_createPicklist:
    doPickList(c, n, std::string());
    break;
  default:
    // Every list of the manager is offered by its position.
    if (id >= 5000 && pickListMan && id - 5000 < pickListMan->count() && c) {
      const int32_t i = id - 5000;
      c->pickListName = pickListMan->getname(i);
      c->pickList = pickListMan->getitem(i);
      if (TgridCol* gc = gr->col(gr->pendingCommandCol)) gc->pickList = c->pickList;
      if (recent) recent->updateCol(fieldOptions, *c);
      gr->doRedraw();
    } else {
      log("data table: command " + std::to_string(id) + " on column " + std::to_string(n) +
          " has no action");
    }
  }
  gr->pendingcol = -1;
  if (onUpdateButtons) onUpdateButtons(this);
  if (id != d_addfilter && id != d_clearfilter && onDataChanged) {
    // Only commands that change the table tell the owner so.
    switch (id) {
    case d_sortascending:
    case d_sortdescending:
    case d_clearfilters:
    case d_exportunique:
    case d_statistics:
    case d_changewidth:
    case d_removepicklist:
    case d_editpicklist:
    case d_createPicklist:
      break;
    default:
      if (fdata->changed() || kind == file_dra) onDataChanged(this);
    }
  }
}

void TdataTable::doFilter(Tcolumn* c, int32_t n) {
  if (!c) return;
  TZQgrid* gr = tb->g;
  // A linked column's conditions are on the linked table, in its types.
  TdataFilter* f = isLinkColumn(c) ? flinkFilter.get() : ffilter.get();
  TfilterDlg d(f, n);
  const TRect at = pendingBox();
  if (runDialog(d, [&] { return d.run(at); })) {
    gr->ffiltered = true;
    if (TgridCol* gc = gr->col(gr->pendingCommandCol)) gc->filtered = f->colIsFiltered(n);
    searchFilter();
    tb->setRows(int32_t(ffilter->fList.size()));
    gr->ffiltered = ffilter->filtered();
    gr->scrollToTop();
  } else {
    d.restore();
  }
  gr->doRedraw();
  gr->leave();
}

void TdataTable::searchFilter() {
  // The own conditions and, through onPreFilter, the linked ones.
  ffilter->search();
  if (flinkFilter->count() > 0 && !ffilter->filtered()) ffilter->ffiltered = true;
}

void TdataTable::doSetValues(Tcolumn* c, int32_t n) {
  if (!c) return;
  TZQgrid* gr = tb->g;
  TgobArray* g = fdata->g();
  const bool link = isLinkColumn(c);
  TattEdit d(link ? nullptr : g, link ? &flink->data->getcolumns() : &fdata->getcolumns(), n,
             static_cast<TmicroStyle*>(ms));
  const TRect box = pendingBox();
  int32_t x = box.left - 1;
  if (x + d.Width() > Screen().Width()) x = box.right - d.Width();
  if (!runDialog(d, [&] { return d.run(x, box.bottom - 1); })) return;
  if (!d.canApply()) return;
  int32_t failed = 0;
  std::string why;
  const int32_t rows = fdata->getDisplayedRecords();
  if (link) {
    // A linked column is set through the link, row by row as shown.
    Tdata& ld = *flink->data;
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t lr = linkedRow(fdata->trueRow(i));
      if (lr < 0 || !d.apply(ld, i, lr)) {
        ++failed;
        why = d.err2;
      }
    }
    if (onLinkedDataChanged) onLinkedDataChanged(this);
  } else if (g && ffilter->filtered()) {
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t r = fdata->trueRow(i);
      Tgob* ob = r >= 0 && r < g->getcount() ? g->getItem(r) : nullptr;
      if (!ob || !d.apply(*ob, i)) {
        ++failed;
        why = d.err2;
      }
    }
    g->setChanged(true);
  } else if (g) {
    failed = d.apply(*g);
    why = d.err2;
    g->setChanged(true);
  } else {
    for (int32_t i = 0; i < rows; ++i) {
      if (!d.apply(*fdata, i, fdata->trueRow(i))) {
        ++failed;
        why = d.err2;
      }
    }
  }
  if (g && !link) fdata->setchanged(true);
  if (failed > 0)
    report(std::to_string(failed) + " " + osText().wd("data", "rows were not set") + ": " + why);
  gr->refreshValues();
  gr->doRedraw();
}

void TdataTable::doStatistics(Tcolumn* c, int32_t n) {
  if (!c) return;
  TStrings lines;
  if (!isLinkColumn(c) && isOwnColumn(c) && fdata->filetype() == file_sqlite && n >= 0) {
    // An SQLite column is read whole, in one statement, its stored numbers
    // taken as they are, without a text between.
    TStrings texts;
    std::vector<double> numbers, nums;
    std::vector<uint8_t> kinds;
    fdata->getRawColumnNumbers(n, texts, numbers, kinds);
    int64_t notNumbers = 0;
    const int32_t rows = fdata->getDisplayedRecords();
    nums.reserve(size_t(std::max(0, rows)));
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t r = fdata->trueRow(i);
      if (r < 0 || size_t(r) >= kinds.size()) continue;
      if (kinds[size_t(r)] != 0)
        nums.push_back(numbers[size_t(r)]);
      else
        tableStatisticsAdd(texts[size_t(r)], nums, notNumbers);
    }
    lines = tableStatisticsOf(nums, notNumbers);
  } else {
    lines = tableStatistics(columnValues(c, n));
  }
  Clipboard().SetAsText(dataTableCmdLines(lines));
  const TRect box = pendingBox();
  int32_t x = box.left - 1;
  if (x + 200 > Screen().Width()) x = box.right - 200;
  TpopMessage2 pop;
  TStrings shown = lines;
  runDialog(pop, [&] {
    pop.showKeyValueList(x, box.bottom - 1, &shown);
    return true;
  });
}

void TdataTable::doPickList(Tcolumn* c, int32_t n, const std::string& listName) {
  if (!c || !pickListMan) return;
  TZQgrid* gr = tb->g;
  TpicklistDlg d(fdata.get(), n);
  d.listName = listName;
  const TRect at = pendingBox();
  if (runDialog(d, [&] { return d.run(at); })) {
    d.SaveIt();
    c->pickListName = d.nameedit->text();
    const int32_t i = pickListMan->find(c->pickListName);
    c->pickList = i >= 0 ? pickListMan->getitem(i) : nullptr;
    if (TgridCol* gc = gr->col(gr->pendingCommandCol)) gc->pickList = c->pickList;
    if (recent) recent->updateCol(fieldOptions, *c);
  }
  gr->doRedraw();
  gr->leave();
}

} // namespace korvane
