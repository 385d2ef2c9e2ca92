// The grid's cell editing: click dispatch, the in-place editors (edit box,
// multi-line editor, yes/no toggle, date picker, file request, pick-list
// list), the new-row request, the commit and the cancel.
//
// Contract kept by every editor: onEdited fires only when the value changed,
// with pendingcol, pendingrow and pendingValue describing the edited cell;
// Escape closes an editor unwritten; a redraw, scroll or resize keeps an
// open editor and its text; a read-only column is never edited.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "foundation/r_date.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "tables/ui/r_columnDialogs.h"
#include "tables/ui/r_grid.h"
#include "tables/ui/r_gridEdit_internal.h"
#include "tables/r_pickLists.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

namespace {

// The picker's start date from a cell's text: empty or short, today; an
// SQL date or date-time; "year month-name day"; else 0 (the picker's own).
double gridStartDate(const std::string& text) {
  TdateMan& dm = createDateMan();
  // Date-times count days from 30 December 1899.
  if (text.size() < 6) return std::floor(25569.0 + double(std::time(nullptr)) / 86400.0);
  TdateValue cell;
  if (text[4] == '-' || readDateValue(text, cell)) return dm.cellDateTime(text);
  if (text[4] == ' ') {
    TStrings w;
    size_t i = 0;
    while (i < text.size()) {
      const size_t j = text.find(' ', i);
      const std::string part = text.substr(i, j == std::string::npos ? std::string::npos : j - i);
      if (!part.empty()) w.push_back(part);
      if (j == std::string::npos) break;
      i = j + 1;
    }
    if (w.size() >= 3) {
      const int32_t y = std::atoi(w[0].c_str());
      const int32_t m = dm.MonthIndex(w[1]) + 1;
      const int32_t d = std::atoi(w[2].c_str());
      if (y > 0 && m >= 1 && m <= 12 && d >= 1 && d <= 31)
        return dm.EncodeDateTime(y, m, d, 0, 0, 0);
    }
  }
  return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Click dispatch

void TZQgrid::doClick(void* sender) {
  if (ql && sender == ql) {
    const std::string chosen = ql->result;
    const int32_t c = qlCol, r = qlRow;
    const std::string was = cachedValue(c, r);
    if (chosen.empty() || chosen == was) {
      closePickList();
      return;
    }
    pendingcol = c;
    pendingrow = r;
    currentValue = cacheIndex(c, r);
    pendingValue = chosen;
    if (onEdited) onEdited(sender);
    closePickList();
    if (currentValue >= 0) values[size_t(currentValue)] = pendingValue;
    drawCellNow(c, r, pendingValue, true);
    return;
  }
  if (sender == editBox) {
    closeEdit();
    return;
  }
  // A click in the grid: commit first; a refused entry keeps its editor.
  if (!closeEdit()) return;
  if (fcolOver < 0 || frowOver < 0 || fcolOver >= colCount()) return;
  TgridCol& gc = *g[size_t(fcolOver)];
  if (gc.readonly) return;
  const bool editable = bool(gc.onClick) || gc.ftType == ftBoolean || gc.ftType == ftDateTime;
  if (frowOver == rows && withNewRow) {
    if (!editable) return;
    const int32_t before = rows;
    pendingrow = rows;
    pendingcol = fcolOver;
    if (onNewRow) onNewRow(this);
    if (rows == before) return;
    redraw();
    hoverCell(gc.index, before);
  }
  if (frowOver >= rows) return;
  if (gc.onClick)
    gc.onClick(this);
  else if (editable)
    doStringClick(this);
}

// ---------------------------------------------------------------------------
// Start of editing

void TZQgrid::doStringClick(void*) {
  if (!closeEdit()) return;
  int32_t c = fcolOver, r = frowOver;
  if (c < 0 || r < 0 || c >= colCount() || r >= rows) return;
  TgridCol& gc = *g[size_t(c)];
  if (gc.readonly) return;
  if (scrollIntoView(c, r)) {
    redraw();
    hoverCell(c, r);
  }
  pendingcol = c;
  pendingrow = r;
  currentValue = cacheIndex(c, r);
  if (currentValue < 0) return;
  if (!valids[size_t(currentValue)]) {
    pendingValid = false;
    if (onRequestNewRow) onRequestNewRow(this);
    if (!pendingValid) return;
    const int32_t oc = pendingcol, orow = pendingrow;
    refreshValues();
    InvalidateRect(TRect{0, overBox.top, Width(), overBox.bottom});
    doRedraw();
    pendingcol = c = oc;
    pendingrow = r = orow;
    currentValue = cacheIndex(c, r);
    if (currentValue < 0) return;
  }
  const std::string cur = values[size_t(currentValue)];
  switch (gc.ftType) {
  case ftBoolean: {
    const std::string now = osNumbers().BoolAsStr(!osNumbers().StrAsBool(cur));
    values[size_t(currentValue)] = now;
    drawCellNow(c, r, now, true);
    pendingcol = c;
    pendingrow = r;
    pendingValue = now;
    if (onEdited) onEdited(this);
    return;
  }
  case ftDate:
  case ftDateTime:
    editDate(gc, c, r);
    return;
  case ftFilename: {
    pendingValue = cur;
    TRect sb = overBox;
    const TPoint tl = ClientToScreen(TPoint{sb.left, sb.top});
    pendingBox = TRect{tl.x, tl.y, tl.x + sb.width(), tl.y + sb.height()};
    pendingcol = c;
    pendingrow = r;
    if (onFilename) onFilename(this);
    const std::string now = pendingValue;
    if (now == cur) return;
    values[size_t(currentValue)] = now;
    drawCellNow(c, r, now, true);
    pendingcol = c;
    pendingrow = r;
    pendingValue = now;
    if (onEdited) onEdited(this);
    return;
  }
  default:
    startEditor(c, r);
  }
}

void TZQgrid::editDate(TgridCol& gc, int32_t c, int32_t r) {
  const std::string cur = values[size_t(currentValue)];
  TdateMan& dm = createDateMan();
  double date = gridStartDate(cur);
  editing = true;
  editCol = c;
  editRow = r;
  const TPoint at = ClientToScreen(TPoint{overBox.left, overBox.bottom - 1});
  editRect = overBox;
  Tpickdate2 p;
  p.setDate(date);
  picker = &p;
  const bool ok = p.execute(at.x, at.y) == mrOk;
  picker = nullptr;
  date = p.getDate();
  editing = false;
  if (!ok) return;
  std::string text = dm.SQLdatestampDT(date);
  if (gc.ftType == ftDateTime && cur.size() >= 10 && cur[4] == '-') {
    // The day picked, at the time of day the cell had.
    const double was = dm.SQLtimeDT(cur);
    text = dm.SQLtimestampDT(std::floor(date) + (was - std::floor(was)));
  }
  if (text == cur) return;
  // A redraw may have run while the picker was open: the cell is found anew.
  pendingcol = c;
  pendingrow = r;
  pendingValue = text;
  if (onEdited) onEdited(this);
  const int32_t at2 = cacheIndex(c, r);
  if (at2 >= 0) values[size_t(at2)] = pendingValue;
  drawCellNow(c, r, pendingValue, true);
}

void TZQgrid::startEditor(int32_t c, int32_t r) {
  TgridCol& gc = *g[size_t(c)];
  editing = true;
  editCol = c;
  editRow = r;
  editRect = overBox;
  editStart = values[size_t(currentValue)];
  if (gc.multiline) {
    editKind = 2;
    memo->setBarText(editStart);
    memo->SetVisible(true);
    placeEditor();
    memo->BringToFront();
    if (memo->memo) memo->memo->SetFocus();
  } else {
    editKind = 1;
    editBox->setValid(true);
    editBox->setText(editStart);
    editBox->SetVisible(true);
    placeEditor();
    editBox->BringToFront();
    editBox->SetFocus();
    editBox->SelectAll();
  }
}

// The open editor over its cell. While the cell is scrolled out of view the
// editor is hidden, keeping its text, and it shows again with the cell.
void TZQgrid::placeEditor() {
  if (editKind == 0 || editCol < 0 || editCol >= colCount()) return;
  Tcontrol* ed = editKind == 2 ? static_cast<Tcontrol*>(memo) : editBox;
  TRect box;
  if (!getCellRect(box, editCol, editRow) || editRow >= toprow + pageRows() + 1) {
    if (ed->Visible()) {
      const bool had = ed->Focused() || (editKind == 2 && memo->memo && memo->memo->Focused());
      ed->SetVisible(false);
      if (had) SetFocus();
    }
    return;
  }
  editRect = TRect{box.left, box.top, box.right - 1, box.bottom - 1};
  const int32_t w = colwidths[size_t(editCol)];
  if (editKind == 2) {
    const int32_t h = osScreen().gp(60);
    int32_t top = box.top;
    if (top + h > bm->Height()) top = std::max(0, bm->Height() - h);
    memo->SetBounds(box.left, top, w, h);
  } else {
    editBox->SetBounds(box.left, box.top, w, rowHt);
  }
  if (!ed->Visible()) {
    ed->SetVisible(true);
    ed->BringToFront();
    if (editKind == 2 && memo->memo)
      memo->memo->SetFocus();
    else
      ed->SetFocus();
  }
}

// ---------------------------------------------------------------------------
// Commit and cancel

bool TZQgrid::closeEdit() {
  if (editKind == 1 && editing) {
    std::string s = editBox->text();
    TgridCol* gc = col(editCol);
    if (s == editStart) {
      cancelEdit();
      return true;
    }
    if (gc && gc->ftType == ftFloat && !osText().Trim(s).empty()) {
      double v = 0;
      if (!osNumbers().StrToDouble(osText().Trim(s), v) || !std::isfinite(v)) {
        // Kept open and marked for the user to mend or leave with Escape.
        editBox->setValid(false);
        editBox->SetFocus();
        return false;
      }
      s = osNumbers().DoubleToStr(v, gc->decplaces);
    }
    const int32_t at = cacheIndex(editCol, editRow);
    if (at >= 0) values[size_t(at)] = s;
    if (gc && gc->pickList && pickListMan && !editBox->text().empty() &&
        pickListMan->stillValid(gc->pickList)) {
      const std::string name = pickListMan->listName(gc->pickList);
      const int32_t li = pickListMan->find(name);
      if (li >= 0 && pickListMan->getAuto(li)) pickListMan->UpdateList(pickListMan->getitem(li), s);
    }
    editBox->SetVisible(false);
    editing = false;
    editKind = 0;
    drawCellNow(editCol, editRow, s, true);
    pendingcol = editCol;
    pendingrow = editRow;
    pendingValue = s;
    if (s != editStart && onEdited) onEdited(this);
    return true;
  }
  if (editKind == 2 && editing) {
    const std::string s = memo->barText();
    memo->SetVisible(false);
    editing = false;
    editKind = 0;
    if (s == editStart) return true;
    const int32_t at = cacheIndex(editCol, editRow);
    if (at >= 0) values[size_t(at)] = s;
    drawCellNow(editCol, editRow, s, true);
    pendingcol = editCol;
    pendingrow = editRow;
    pendingValue = s;
    if (onEdited) onEdited(this);
    return true;
  }
  editing = false;
  return true;
}

void TZQgrid::cancelEdit() {
  const bool was = editing;
  editing = false;
  editKind = 0;
  if (editBox) editBox->SetVisible(false);
  if (memo) memo->SetVisible(false);
  if (was) SetFocus();
}

// ---------------------------------------------------------------------------
// The pick-list list

void TZQgrid::openPickList() {
  if (ql || fcolOver < 0 || fcolOver >= colCount()) return;
  TgridCol& gc = *g[size_t(fcolOver)];
  if (!gc.pickList || gc.pickList->empty() || gc.readonly) return;
  if (!closeEdit()) return;
  qlCol = fcolOver;
  qlRow = frowOver;
  qlEntries = std::make_unique<std::vector<TquickEntry>>();
  for (size_t i = 0; i < gc.pickList->size(); ++i)
    qlEntries->push_back({(*gc.pickList)[i], int64_t(i)});
  ql = new Tquicklist(this, qlEntries.get(), this);
  const int32_t w = std::max(ql->naturalwidth, overBox.width());
  ql->SetBounds(arrowBox.right - w, overBox.top, w, ql->naturalHeight);
  ql->onSelect = [this](Tcontrol* s) { doClick(s); };
  ql->onMouseLeave2 = [this](Tcontrol*) { closePickList(); };
  editRect = overBox;
  editCol = qlCol;
  editRow = qlRow;
  ql->SetVisible(true);
  ql->BringToFront();
}

void TZQgrid::closePickList() {
  if (!ql) return;
  Tquicklist* q = ql;
  ql = nullptr;
  q->SetVisible(false);
  q->onSelect = nullptr;
  q->onMouseLeave2 = nullptr;
  // Freed on the next turn of the loop: this may run inside its own click.
  auto entries = std::shared_ptr<std::vector<TquickEntry>>(qlEntries.release());
  fdelays.delay(0, [q, entries](TzqObject*) { delete q; });
}

} // namespace korvane
