// The string table control: layout, the column rebuild with colours, rules
// and menus, the header cell text, the row store and the command routing.
#include "tables/ui/r_strTable.h"

#include <algorithm>
#include <cstdio>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "tables/ui/r_gridHeaders.h"
#include "tables/r_pickLists.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t kStrRed = 0x0000FF;
constexpr int32_t kStrGreen = 0x00FF00;
constexpr int32_t kStrWhite = 0xFFFFFF;
constexpr int32_t kStrBlue = 0xFF0000;
constexpr int32_t kStrGrey = 0x808080;
constexpr int32_t kStrSilver = 0xC0C0C0;

// The cell background of a data type.
int32_t strTypeColour(int32_t type) {
  switch (type) {
  case ftInteger:
    return osBlend().FadeColour(kStrRed, kStrWhite, 96);
  case ftBoolean:
    return osBlend().FadeColour(0xC8DCFF, kStrWhite, 95); // (255, 220, 200)
  case ftFloat:
    return osBlend().FadeColour(kStrRed, kStrWhite, 94);
  case ftDate:
  case ftTime:
  case ftDateTime:
    return osBlend().FadeColour(kStrGreen, kStrWhite, 95);
  case ftBlob:
    return osBlend().FadeColour(0xFFFF00, kStrWhite, 90); // (0, 255, 255)
  default:
    return kStrWhite;
  }
}

std::string strLower(std::string s) {
  asciiLowerInPlace(s);
  return s;
}

} // namespace

TZQstrTable::TZQstrTable(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = osBlend().FadeColour(0x00FFFF, kStrWhite, 95);
  topmargin = leftmargin = osScreen().gp(50);
  g = new TZQgrid(this);
  rowList_ = new TrowList(this, g);
  colList = new TcolList(this, g);
  colList->st = this;
  colList->leftMargin = leftmargin;
  colList->onDrawCell = [this](Tcanvas& c, int32_t col, int32_t, const TRect& box) {
    doDrawColumns(c, col, box);
  };
  g->onNeedValue = [this](void*) { doGetValue(); };
  g->onEdited = [this](void*) { doSetValue(); };
  g->onNewRow = [this](void*) { doNewRow(); };
  g->onMenu = [this](TgridCol* c) { doMenuCol(c); };
  g->onRedraw = [this](void*) {
    rowList_->redraw();
    colList->redraw();
    colList->Invalidate();
  };
}

TZQstrTable::~TZQstrTable() {
  fdelays.cancelAll();
  unbind();
  frows.clear();
}

void TZQstrTable::unbind() {
  if (!fcolumns) return;
  fcolumns->onInsert = nullptr;
  fcolumns->onDelete = nullptr;
  fcolumns->onSwap = nullptr;
}

void TZQstrTable::Resize() {
  TZQcontrol::Resize();
  const int32_t w = Width(), h = Height();
  g->SetBounds(leftmargin, topmargin, std::max(1, w - leftmargin - 1),
               std::max(1, h - topmargin - 1));
  rowList_->SetBounds(1, topmargin, leftmargin, std::max(1, g->Height() - g->hscrollHeight()));
  colList->leftMargin = leftmargin;
  colList->SetBounds(0, 1, std::max(1, w - g->vscrollWidth() - 1), topmargin);
}

void TZQstrTable::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(kStrGrey);
  canvas.FrameRect(TRect{0, 0, Width(), Height()});
}

void TZQstrTable::setCols(Tcolumns* columns) {
  unbind();
  fcolumns = ffcolumns = columns;
  if (fcolumns) {
    auto rebuild = [this](Tcolumns*) { doChangeStructure(); };
    fcolumns->onInsert = rebuild;
    fcolumns->onDelete = rebuild;
    fcolumns->onSwap = rebuild;
  }
  doChangeStructure();
}

void TZQstrTable::setRows(int32_t n) {
  const bool negative = n < 0;
  n = std::max(0, n);
  if (int32_t(frows.size()) > n) frows.resize(size_t(n));
  frows.resize(size_t(n));
  frowcnt = n;
  g->setRows(n);
  if (negative) return;
  if (n > 0) {
    g->initScroll();
    g->doRedraw();
  }
  InvalidateRect(TRect{0, 0, leftmargin, topmargin});
  colList->Invalidate();
}

void TZQstrTable::setWithEdit(bool value) {
  fwithEditing = value;
  g->onMenu = [this](TgridCol* c) { doMenuCol(c); };
}

void TZQstrTable::setWithRowNew(bool value) {
  fwithRowNew = value;
  g->withNewRow = value;
  rowList_->withEditing = rowList_->withEditing || value;
  if (rowList_->withEditing)
    rowList_->onmenu = [this](int32_t id) { doMenuRow(id); };
  else
    rowList_->onmenu = nullptr;
  rowList_->redraw();
}

void TZQstrTable::setWithRowMove(bool value) {
  fwithRowMoving = value;
  rowList_->withEditing = rowList_->withEditing || value;
  if (rowList_->withEditing)
    rowList_->onmenu = [this](int32_t id) { doMenuRow(id); };
  else
    rowList_->onmenu = nullptr;
  rowList_->redraw();
}

void TZQstrTable::setWithRowDelete(bool value) {
  fwithRowDelete = value;
  g->withDeleteRow = value;
  rowList_->withEditing = rowList_->withEditing || value;
  if (rowList_->withEditing)
    rowList_->onmenu = [this](int32_t id) { doMenuRow(id); };
  else
    rowList_->onmenu = nullptr;
}

void TZQstrTable::reenter() {
  g->reenter();
}

void TZQstrTable::refreshCell(int32_t viscol, int32_t visrow, const std::string& value) {
  if (!g->inView(viscol, visrow)) return;
  const int32_t at = g->cacheIndex(viscol, visrow);
  if (at >= 0) {
    g->values[size_t(at)] = value;
    g->valids[size_t(at)] = 1;
  }
  g->drawCellNow(viscol, visrow, value, true);
}

const TStrings* TZQstrTable::rowList(int32_t row) const {
  return row >= 0 && row < int32_t(frows.size()) ? frows[size_t(row)].get() : nullptr;
}

// ---------------------------------------------------------------------------
// Rebuild

void TZQstrTable::doChangeStructure() {
  g->clearColumns();
  const int32_t n = fcolumns ? fcolumns->count() : 0;
  for (int32_t i = 0; i < n; ++i) {
    Tcolumn* sc = fcolumns->getitem(i);
    if (!sc) continue;
    const int32_t width = std::max(40, osScreen().gp(sc->width));
    const int32_t k = g->addCol(
        width, strTypeColour(sc->fttype), [this](void* s) { g->doStringClick(s); }, nullptr);
    TgridCol& c = *g->g[size_t(k)];
    c.columns = fcolumns;
    c.setIndex = sc->columns ? sc->columns->setIndex : fcolumns->setIndex;
    c.colIndex = i;
    c.ftType = sc->fttype;
    c.decplaces = sc->decplaces;
    c.multiline = sc->multiline;
    c.pickList = sc->pickList;
    c.tag = sc->tag;
    c.readonly = sc->readOnly || readonly || sc->fttype == ftBlob;
    if (c.readonly) c.onClick = nullptr;
    if (strLower(sc->name) == "zq_rowid") c.onClick = nullptr;
    buildMenu(c, i == n - 1);
  }
  for (auto& r : frows) r.reset();
  g->initScroll();
  g->doRedraw();
  if (onDataChanged) onDataChanged(this);
  if (onColsChanged) onColsChanged(this);
}

void TZQstrTable::buildMenu(TgridCol& c, bool lastOfSchema) {
  c.menuItems.clear();
  c.menuIds.clear();
  auto add = [&c](const std::string& caption, int32_t id) {
    c.menuItems.push_back(id == 0 ? std::string("-") : osText().wd("data", caption));
    c.menuIds.push_back(id);
  };
  const bool isBool = c.ftType == ftBoolean, isBlob = c.ftType == ftBlob;
  auto filterItems = [&] {
    add("Filter", d_addfilter);
    add("Clear filter/sort", d_clearfilter);
    if (!isBool) {
      add("Sort ascending", d_sortascending);
      add("Sort descending", d_sortdescending);
    }
    if (!c.readonly) add("Set all values to", d_setvalues);
    if (!isBool && !isBlob) add("Copy unique values to clipboard", d_exportunique);
    if (c.ftType == ftInteger || c.ftType == ftFloat) add("Statistics", d_statistics);
  };
  const bool pickOk = pickListMan && c.ftType == ftString && !c.readonly && !c.multiline;
  auto pickItem = [&] {
    if (!pickOk) return false;
    add("", 0);
    add("Pick list", d_picklist);
    return true;
  };
  const int32_t ft = c.columns ? c.columns->fileType : 0;
  const bool noStructure =
      c.setIndex > 0 || ft == file_mdb || ft == file_xls || ft == file_xlsx || ft == file_accdb;
  auto structureItems = [&](bool separator) {
    if (noStructure) return;
    if (separator) add("", 0);
    Tcolumns* s = c.columns;
    auto setOf = [s](int32_t i) {
      Tcolumn* x = s ? s->getitem(i) : nullptr;
      return x && x->columns ? x->columns->setIndex : (s ? s->setIndex : 0);
    };
    const int32_t n = s ? s->count() : 0;
    if (c.colIndex > 0 && setOf(c.colIndex - 1) == c.setIndex) add("Move column left", d_moveleft);
    if (c.colIndex + 1 < n && setOf(c.colIndex + 1) == c.setIndex)
      add("Move column right", d_moveright);
    if (!c.readonly) add("Delete column", d_deletecolumn);
    add("Insert new column", d_insertcolumn);
    if (lastOfSchema) add("Add new column", d_addcolumn);
    if (!c.readonly) add("Rename column", d_renamecolumn);
    if ((c.ftType == ftFloat && !c.readonly) || c.tag == col_area || c.tag == col_length ||
        c.tag == col_hectares)
      add("Change decimal places", d_decplaces);
  };
  if (!c.onClick || !fwithEditing) {
    if (fwithFilter) filterItems();
    if (fwithPick) pickItem();
    if (fcolEdit) structureItems(false);
  } else if (fcolEdit) {
    if (fwithFilter) filterItems();
    const bool picked = fwithPick && !readonly && pickItem();
    structureItems(picked);
    if (lastOfSchema && c.setIndex == -1) {
      if (fwithPick) add("", 0);
      add("Add new column", d_addcolumn);
    }
  }
  // A trailing or leading separator ends nothing.
  while (!c.menuIds.empty() && c.menuIds.back() == 0) {
    c.menuIds.pop_back();
    c.menuItems.pop_back();
  }
}

// ---------------------------------------------------------------------------
// Header cells

void TZQstrTable::doDrawColumns(Tcanvas& cv, int32_t col, const TRect& box) {
  TgridCol* gc = g->col(col);
  if (!gc || !fcolumns || gc->colIndex >= fcolumns->count()) return;
  Tcolumn* sc = fcolumns->getitem(gc->colIndex);
  if (!sc) return;
  const TRect clip{box.left, box.top, box.right - 1, box.bottom - 1};
  std::string name = sc->getdisplay();
  if (name.empty()) name = sc->name;
  cv.Font.Name = osScreen().ffontname;
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Color = TColor(!gc->onClick ? kStrGrey : gc->setIndex != 0 ? kStrBlue : 0);
  cv.Brush.Style = bsClear;
  int32_t y = box.top + osScreen().gp(4);
  size_t i = 0;
  for (;;) {
    const size_t j = name.find('|', i);
    cv.TextRect(clip, box.left + osScreen().gp(4), y,
                name.substr(i, j == std::string::npos ? j : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
    y += osScreen().gp(12);
  }
  y += osScreen().gp(12);
  int32_t x = box.left + osScreen().gp(4);
  if (sc->isLink) {
    cv.Font.Color = TColor(kStrBlue);
    const std::string link = osText().wd("data", "link column");
    cv.TextRect(clip, x, y, link);
    x += cv.TextWidth(link) + 4;
  }
  std::string type;
  switch (sc->fttype) {
  case ftString:
    type = sc->multiline ? "multi-line string" : "string";
    break;
  case ftFloat:
    type = "decimal";
    break;
  case ftFilename:
    type = "file";
    break;
  default:
    type = osFileTypes().dataTypeStr(sc->fttype);
  }
  cv.Font.Color = TColor(kStrSilver);
  cv.TextRect(clip, x, y, osText().wd("data", type));
}

// ---------------------------------------------------------------------------
// Row store

void TZQstrTable::doGetValue() {
  const int32_t c = g->pendingcol, r = g->pendingrow;
  if (c < 0 || c >= g->colCount() || r < 0 || r >= frowcnt) return;
  if (size_t(r) >= frows.size()) return;
  if (!frows[size_t(r)] && onNeedRow) {
    g->pendingList.clear();
    g->pendingListSet = false;
    onNeedRow(g);
    g->pendingcol = c;
    g->pendingrow = r;
    if (g->pendingListSet) frows[size_t(r)] = std::make_unique<TStrings>(g->pendingList);
  }
  const TStrings* row = frows[size_t(r)].get();
  const int32_t ci = g->g[size_t(c)]->colIndex;
  Tcolumn* sc = fcolumns && ci < fcolumns->count() ? fcolumns->getitem(ci) : nullptr;
  if (row && c < int32_t(row->size()))
    g->pendingValue = (*row)[size_t(c)];
  else if (sc)
    g->pendingValue = sc->default_;
}

void TZQstrTable::doSetValue() {
  if (readonly) return;
  const int32_t c = g->pendingcol, r = g->pendingrow;
  if (c < 0 || r < 0) return;
  if (r < int32_t(frows.size()) && frows[size_t(r)] && c < int32_t(frows[size_t(r)]->size()))
    (*frows[size_t(r)])[size_t(c)] = g->pendingValue;
  if (onEdited) onEdited(g);
}

void TZQstrTable::doNewRow() {
  if (onNewRow) {
    onNewRow(g);
    setRows(frowcnt + 1);
  } else if (onCommand) {
    g->pendingCommand = d_insertrow;
    g->frowOver = -1;
    onCommand(g);
  }
  if (onDataChanged) onDataChanged(this);
}

// ---------------------------------------------------------------------------
// Commands

void TZQstrTable::doMenuRow(int32_t id) {
  g->pendingCommand = id;
  g->frowOver = rowList_->frowover;
  if (onCommand) onCommand(g);
}

void TZQstrTable::doMenuCol(TgridCol* c) {
  if (!c) return;
  g->pendingGridCol = c;
  g->pendingcol = g->pendingCommandCol = c->colIndex;
  g->pendingCommand = c->menuCode;
  // The owner hears of it once the menu has gone.
  fdelays.delay(50, [this](TzqObject*) {
    if (onCommand) onCommand(g);
  });
}

// ---------------------------------------------------------------------------
// CSV save

namespace {

void strCsvField(std::string& out, const std::string& v) {
  if (v.find_first_of(",\"\r\n") == std::string::npos) {
    out += v;
    return;
  }
  out += '"';
  for (char ch : v) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

} // namespace

bool TZQstrTable::saveCsv(const std::string& filename) {
  if (filename.empty()) {
    seterr("no file name for the CSV save");
    return false;
  }
  platform::TsaveFile save;
  std::string why;
  if (!save.begin(filename, why)) {
    seterr("cannot save " + filename + ": " + why);
    return false;
  }
  bool wrote = true;
  std::string line;
  auto flush = [&] {
    line += "\r\n";
    wrote = wrote && save.write(line, why);
    line.clear();
  };
  const int32_t cols = g->colCount();
  for (int32_t c = 0; c < cols; ++c) {
    const TgridCol& gc = *g->g[size_t(c)];
    Tcolumn* sc = gc.columns && gc.colIndex >= 0 && gc.colIndex < gc.columns->count()
                      ? gc.columns->getitem(gc.colIndex)
                  : fcolumns && gc.colIndex >= 0 && gc.colIndex < fcolumns->count()
                      ? fcolumns->getitem(gc.colIndex)
                      : nullptr;
    if (c > 0) line += ',';
    strCsvField(line, sc ? sc->name : "column " + std::to_string(c + 1));
  }
  flush();
  // The grid's value requests, as a redraw makes them; the edited cell's
  // pending fields are put back afterwards.
  const int32_t keepCol = g->pendingcol, keepRow = g->pendingrow;
  const std::string keepValue = g->pendingValue;
  const bool keepValid = g->pendingValid;
  try {
    for (int32_t r = 0; r < g->rows && wrote; ++r) {
      g->pendingrow = r;
      if (g->onNeedRow) g->onNeedRow(g);
      for (int32_t c = 0; c < cols; ++c) {
        g->pendingValue.clear();
        g->pendingcol = c;
        g->pendingrow = r;
        g->pendingValid = true;
        if (g->onNeedValue) g->onNeedValue(g);
        if (c > 0) line += ',';
        if (g->pendingValid) strCsvField(line, g->pendingValue);
      }
      flush();
    }
  } catch (const std::exception& e) {
    why = std::string("CSV save failed: ") + e.what();
    wrote = false;
  }
  g->pendingcol = keepCol;
  g->pendingrow = keepRow;
  g->pendingValue = keepValue;
  g->pendingValid = keepValid;
  if (!wrote || !save.commit(why)) {
    save.cancel();
    seterr("cannot write " + filename + (why.empty() ? std::string() : ": " + why));
    return false;
  }
  return true;
}

} // namespace korvane
