// The folder list TDirList (loading, sub-item texts, selection, painting,
// in-place rename) and the shared helpers of the file dialog: the group
// folder and question seams, dirListSizeText, renameEntryNoReplace and
// freeNewFolderName.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_date.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_dir.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_file.h"

namespace korvane {

TgroupDirStore groupDirs;
std::function<bool(const std::string&)> fileQuestion = [](const std::string& q) {
  return AreYouSure(q);
};
std::function<void(const std::string&)> fileNotice = [](const std::string& t) { yo(t); };

std::string groupDirGet(const std::string& group) {
  std::string dir;
  if (groupDirs.getrecent) dir = groupDirs.getrecent(group);
  if (dir.empty()) dir = platform::currentFolder();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void groupDirSet(const std::string& group, const std::string& folder) {
  if (group.empty() || !groupDirs.setRecent) return;
  groupDirs.setRecent(group, folder);
}

std::string dirListSizeText(uint64_t bytes) {
  constexpr double kb = 1024.0, mb = kb * 1024, gb = mb * 1024;
  const double b = double(bytes);
  if (bytes <= 1023) return std::to_string(bytes) + " bytes";
  if (b < mb) return osNumbers().DoubleToStr(b / kb, 1) + " Kb";
  if (b < gb) return osNumbers().DoubleToStr(b / mb, 1) + " Mb";
  return osNumbers().DoubleToStr(b / gb, 1) + " Gb";
}

bool renameEntryNoReplace(const std::string& folder, const std::string& oldName,
                          const std::string& newName, std::string& err) {
  if (newName.empty() || newName == "." || newName == ".." ||
      newName.find('/') != std::string::npos || newName.find('\0') != std::string::npos) {
    err = "not a valid name: \"" + newName + "\"";
    return false;
  }
  std::string dir = folder;
  if (dir.empty() || dir.back() != '/') dir += '/';
  const std::string from = dir + oldName, to = dir + newName;
  if (const int code = platform::renameNoReplace(from, to); code != 0) {
    err = code == EEXIST ? "\"" + newName + "\" already exists"
                         : "cannot rename \"" + oldName + "\": " + systemErrorText(code);
    return false;
  }
  return true;
}

std::string freeNewFolderName(const std::string& folder) {
  std::string dir = folder;
  if (dir.empty() || dir.back() != '/') dir += '/';
  const std::string base = osText().wd("general", "New folder");
  std::string name = base;
  for (int32_t n = 1; platform::entryExists(dir + name); ++n) name = base + " " + std::to_string(n);
  return name;
}

namespace {

// Local date-time (days since 30/12/1899) of a time in seconds since 1970.
double dirListLocalDT(int64_t secs) {
  const time_t t = time_t(secs);
  struct tm tmv {};
  if (!::localtime_r(&t, &tmv)) return 25569.0 + double(secs) / 86400.0;
  return 25569.0 + double(secs + tmv.tm_gmtoff) / 86400.0;
}

std::string dirListDateText(int64_t secs) {
  const double dt = dirListLocalDT(secs);
  if (dateman) return dateman->shortDateStrDT(dt) + " " + dateman->TimeStrDT(dt, true);
  const time_t t = time_t(secs);
  struct tm tmv {};
  char buf[40] = {};
  if (::localtime_r(&t, &tmv)) std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tmv);
  return buf;
}

bool dirListNameLess(const TdirRow& a, const TdirRow& b) {
  return a.caption < b.caption;
}

} // namespace

void drawFolderImage(Tcanvas& c, int32_t x, int32_t y) {
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = 0x2A8BC8; // dark amber outline
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0x5CC8F5; // amber
  c.Rectangle(x + 1, y + 2, x + 7, y + 5);
  c.Rectangle(x + 1, y + 4, x + 15, y + 14);
}

// ---------------------------------------------------------------------------
// TDirList

TDirList::TDirList(Tcontrol* owner) : TCustomControl(owner) {
  initEditUnit();
  SetShowHint(true);
  SetTabStop(true);
  SetColor(0xFFFFFF);
  filter.set(0);
  editor = new Tedit(this);
  editor->Hide();
  editor->onReturn = [this](void*) { endEdit(true); };
  editor->onKeyDown = [this](Tcontrol&, uint16_t& key, TShiftState) {
    if (key == VK_ESCAPE) {
      key = 0;
      endEdit(false);
    }
  };
  editor->onExit = [this](Tcontrol&) {
    if (editing) endEdit(true);
  };
}

TDirList::~TDirList() = default;

void TDirList::setpath(const std::string& folder) {
  if (editing) endEdit(false);
  fpath = folder;
  if (fpath.empty() || fpath.back() != '/') fpath += '/';
  rows.clear();
  itemIndex = -1;
  topRow = 0;
  overItem = -1;
  std::vector<platform::TfolderEntry> entries;
  // The type test comes before a file is examined, so unlisted files cost nothing more.
  const bool any = filter.test(0);
  platform::listFolder(
      fpath, true,
      [this, any](const char* nm) {
        if (any) return true;
        const int32_t t = osFileTypes().getFileTypeEx(nm, -1);
        return t >= 0 && t < 256 && filter.test(size_t(t));
      },
      entries);
  std::vector<TdirRow> dirs, files;
  for (platform::TfolderEntry& e : entries) {
    TdirRow r;
    r.caption = std::move(e.name);
    r.isDir = e.isDir;
    r.size = e.size;
    r.mtime = e.mtime;
    r.btime = e.btime;
    (r.isDir ? dirs : files).push_back(std::move(r));
  }
  std::sort(dirs.begin(), dirs.end(), dirListNameLess);
  std::sort(files.begin(), files.end(), dirListNameLess);
  rows = std::move(dirs);
  rows.reserve(rows.size() + files.size());
  for (TdirRow& f : files) rows.push_back(std::move(f));
  Invalidate();
}

std::string TDirList::subItem(int32_t i, int32_t col) const {
  if (i < 0 || i >= count()) return "";
  const TdirRow& r = rows[size_t(i)];
  if (col <= 0) return r.caption;
  if (r.isDir || col > 3) return "";
  // The date texts are costly: each row makes its texts once, when first shown.
  if (!r.haveTexts) {
    r.texts[0] = dirListSizeText(r.size);
    r.texts[1] = dirListDateText(r.mtime);
    r.texts[2] = r.btime ? dirListDateText(r.btime) : "";
    r.haveTexts = true;
  }
  return r.texts[col - 1];
}

int32_t TDirList::rowHeight() const {
  return osScreen().gp(18);
}

int32_t TDirList::headerHeight() const {
  return osScreen().gp(20);
}

int32_t TDirList::rowAt(int32_t y) const {
  if (y < headerHeight()) return -1;
  const int32_t i = topRow + (y - headerHeight()) / rowHeight();
  return i < count() ? i : -1;
}

TRect TDirList::rowRect(int32_t i) const {
  const int32_t top = headerHeight() + (i - topRow) * rowHeight();
  return {0, top, Width(), top + rowHeight()};
}

int32_t TDirList::selCount() const {
  int32_t n = 0;
  for (const TdirRow& r : rows) n += r.selected;
  return n;
}

void TDirList::clearSelection() {
  for (TdirRow& r : rows) r.selected = false;
  itemIndex = -1;
  Invalidate();
}

void TDirList::selectRow(int32_t i, bool add, bool quiet) {
  if (i < 0 || i >= count()) return;
  if (!add || !multiSelect)
    for (TdirRow& r : rows) r.selected = false;
  rows[i].selected = true;
  itemIndex = i;
  Invalidate();
  if (quiet || editing) return;
  if (rows[i].isDir) {
    if (onDirectory) onDirectory(this);
  } else if (onSelect) {
    onSelect(this);
  }
}

int32_t TDirList::findCaption(const std::string& name) const {
  for (int32_t i = count() - 1; i >= 0; --i)
    if (osText().StrEqual(rows[i].caption, name)) return i;
  return -1;
}

void TDirList::scrollToShow(int32_t i) {
  const int32_t shown = std::max(1, (Height() - headerHeight()) / rowHeight());
  if (i < topRow)
    topRow = std::max(0, i);
  else if (i >= topRow + shown)
    topRow = std::max(0, i - shown + 1);
  Invalidate();
}

void TDirList::startEdit(int32_t i) {
  if (i < 0 || i >= count()) return;
  editRow = i;
  editing = true;
  scrollToShow(i);
  const TRect r = rowRect(i);
  const int32_t x = rows[i].isDir ? 22 : 2;
  editor->SetBounds(x, r.top, std::max(60, colWidths[0] - x), r.bottom - r.top);
  editor->setText(rows[i].caption);
  editor->Show();
  editor->BringToFront();
  editor->SetFocus();
  editor->SelectAll();
}

void TDirList::endEdit(bool commit) {
  if (!editing) return;
  const int32_t i = editRow;
  const std::string name = editor->text();
  editing = false;
  editRow = -1;
  editor->Hide();
  if (commit) renameRow(i, name);
  Invalidate();
}

bool TDirList::renameRow(int32_t i, const std::string& newName) {
  editing = false;
  if (i < 0 || i >= count()) return false;
  if (newName == rows[i].caption) return true;
  std::string err;
  if (!renameEntryNoReplace(fpath, rows[i].caption, newName, err)) {
    // The old caption stays.
    log("rename refused: " + err);
    beep();
    Invalidate();
    return false;
  }
  rows[i].caption = newName;
  Invalidate();
  return true;
}

void TDirList::Paint(Tcanvas& c) {
  TCustomControl::Paint(c);
  const int32_t w = Width(), h = Height(), hh = headerHeight(), rh = rowHeight();
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = 0;
  c.Font.Style = 0;
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0xFFFFFF;
  c.FillRect(TRect{0, 0, w, h});
  // Column headings.
  static const char* const kHead[4] = {"FILENAME", "SIZE", "DATE MODIFIED", "DATE CREATED"};
  c.Brush.Color = 0xF0F0F0;
  c.FillRect(TRect{0, 0, w, hh});
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = 0xDCDCDC;
  int32_t x = 0;
  c.Brush.Style = bsClear;
  for (int32_t col = 0; col < 4; ++col) {
    const TRect cell{x, 0, x + colWidths[col], hh};
    c.TextRect(cell, x + 4, (hh - c.TextHeight("Ay")) / 2, osText().wd("general", kHead[col]));
    x += colWidths[col];
    c.MoveTo(x - 1, 0);
    c.LineTo(x - 1, hh);
  }
  c.MoveTo(0, hh - 1);
  c.LineTo(w, hh - 1);
  // Rows.
  for (int32_t i = topRow, top = hh; i < count() && top < h; ++i, top += rh) {
    const TdirRow& r = rows[i];
    c.Brush.Style = bsSolid;
    c.Brush.Color =
        r.selected ? TColor(appState().dlgColour) : (i == overItem ? TColor(0xFCFAF5) : 0xFFFFFF);
    c.FillRect(TRect{0, top, w, top + rh});
    c.Brush.Style = bsClear;
    const int32_t ty = top + (rh - c.TextHeight("Ay")) / 2;
    if (!(editing && i == editRow)) {
      int32_t nx = 4;
      if (r.isDir) {
        drawFolderImage(c, 0, top + 1);
        c.Brush.Style = bsClear;
        nx = 22;
      }
      c.TextRect(TRect{0, top, colWidths[0], top + rh}, nx, ty, r.caption);
    }
    if (!r.isDir) {
      int32_t cx = colWidths[0];
      for (int32_t col = 1; col < 4; ++col) {
        c.TextRect(TRect{cx, top, cx + colWidths[col], top + rh}, cx + 4, ty, subItem(i, col));
        cx += colWidths[col];
      }
    }
    // Grid lines.
    c.Pen.Color = 0xF0F0F0;
    c.MoveTo(0, top + rh - 1);
    c.LineTo(w, top + rh - 1);
  }
}

void TDirList::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (editing) endEdit(true);
  if (button != TMouseButton::mbLeft) return;
  const int32_t i = rowAt(y);
  if (i < 0) return;
  if (multiSelect && (shift & ssCtrl)) {
    rows[i].selected = !rows[i].selected;
    itemIndex = i;
    Invalidate();
    if (!rows[i].isDir && onSelect) onSelect(this);
    return;
  }
  if (multiSelect && (shift & ssShift) && itemIndex >= 0) {
    const int32_t a = std::min(itemIndex, i), b = std::max(itemIndex, i);
    for (int32_t k = 0; k < count(); ++k) rows[k].selected = k >= a && k <= b && !rows[k].isDir;
    Invalidate();
    if (onSelect) onSelect(this);
    return;
  }
  selectRow(i, false);
  // The second press of a double-click on a file opens it, as a desktop's
  // file dialogs do.
  if ((shift & ssDouble) && i < count() && !rows[i].isDir && onOpen) onOpen(this);
}

void TDirList::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  const int32_t i = rowAt(y);
  if (i == overItem) return;
  if (overItem >= 0) InvalidateRect(rowRect(overItem));
  overItem = i;
  Application().CancelHint();
  SetHint(i >= 0 ? fpath + rows[i].caption : "");
  if (i >= 0) InvalidateRect(rowRect(i));
}

void TDirList::MouseLeave() {
  TCustomControl::MouseLeave();
  if (overItem >= 0) InvalidateRect(rowRect(overItem));
  overItem = -1;
}

bool TDirList::MouseWheel(TShiftState, int32_t delta, TPoint) {
  const int32_t shown = std::max(1, (Height() - headerHeight()) / rowHeight());
  const int32_t maxTop = std::max(0, count() - shown);
  topRow = std::clamp(topRow - 3 * delta / WHEEL_DELTA, 0, maxTop);
  Invalidate();
  return true;
}

void TDirList::KeyDown(uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == VK_F1 + 1 && itemIndex >= 0) { // F2
    startEdit(itemIndex);
  } else if ((key == VK_DOWN || key == VK_UP) && count() > 0) {
    const int32_t i = std::clamp(itemIndex + (key == VK_DOWN ? 1 : -1), 0, count() - 1);
    scrollToShow(i);
    selectRow(i, false);
  }
}

} // namespace korvane
