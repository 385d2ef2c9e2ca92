// The attribute form: rows built from the data options and the drawing's
// columns, their values, painting, scrolling and in-place editing.
#include "tables/ui/r_dataEntry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "storage/r_File.h"
#include "storage/r_dataBase.h"
#include "storage/r_dataLinks.h"
#include "tables/ui/r_columnDialogs.h"
#include "tables/ui/r_dataOptions.h"
#include "tables/r_pickLists.h"
#include "ui/controls/r_edit2_scroll.h"
#include "ui/controls/r_edit_pickers.h"
#include "ui/frame/r_sidePanel.h"
#include "platform/vcl/menus.h"
#include "foundation/r_date.h"
#include <cmath>

namespace korvane {

// The form's one-line edit box: Escape closes the edit unwritten.
class TdataEditBox : public Tedit {
public:
  TdataEditBox(TdataEntry* form) : Tedit(form), fform(form) {}
  const char* ClassName() const override { return "TdataEditBox"; }

protected:
  void KeyDown(uint16_t& key, TShiftState shift) override {
    if (key == VK_ESCAPE) {
      key = 0;
      fform->cancelEdit();
      return;
    }
    Tedit::KeyDown(key, shift);
  }

private:
  TdataEntry* fform;
};

namespace {

constexpr int32_t kDataLabelBuiltIn = 0xC8DCC8; // (200, 220, 200)
constexpr int32_t kDataLabelColumn = 0xFAF5F0;  // (240, 245, 250)
constexpr int32_t kDataReadOnly = 0xF5F5F5;     // (245, 245, 245)
constexpr int32_t kDataLine = 0xF0F0F0;         // (240, 240, 240)
constexpr int32_t kDataRed = 0x0000FF;
constexpr int32_t kDataGrey = 0x808080;
constexpr int32_t kDataBlue = 0xFF0000;
constexpr int32_t kDataLabelLinked = 0xFFF0EB; // (235, 240, 255)
constexpr int32_t kDataLabelNoRow = 0xEBF0F4;  // (244, 240, 235)
constexpr int32_t kDataLinkKey = 0xDCFFFF;     // (255, 255, 220)

} // namespace

Tgob* dataEntryHitGob(const Thitrec* hit) {
  auto* drawing = hit ? reinterpret_cast<TgobArray*>(hit->tag) : nullptr;
  return drawing && hit->index >= 0 && hit->index < drawing->count() ? drawing->getItem(hit->index)
                                                                     : nullptr;
}

namespace {

// Whether two objects certainly show the same value in the row of `code`:
// what the value is made from is the same. False means only "not known",
// and the values themselves are then compared. Saves making two texts per
// object when a large selection is shown together.
bool dataEntrySameSource(Tgob& a, Tgob& b, int32_t code) {
  if (code >= 0) {
    const bool inA = size_t(code) < a.fdataList.size();
    const bool inB = size_t(code) < b.fdataList.size();
    if (!inA || !inB) return !inA && !inB;
    return a.fdataList.at(size_t(code)) == b.fdataList.at(size_t(code));
  }
  switch (code) {
  case col_caption:
    return a.caption() == b.caption();
  case col_id:
    return a.getid() == b.getid();
  case col_stylenum:
    return a.styleNumber == b.styleNumber;
  case col_obtype:
    return a.obType() == b.obType();
  case col_area:
  case col_hectares:
  case col_acres:
    return a.getarea() == b.getarea();
  case col_length:
    return a.getlength() == b.getlength();
  default:
    return false;
  }
}

bool dataReadOnlyCode(int32_t code) {
  return code == col_obtype || code == col_area || code == col_hectares || code == col_length ||
         code == col_acres || code == col_stylename;
}

// A style number: a whole number in the 32-bit range, nothing else.
bool dataStyleNumber(const std::string& text, int32_t& out) {
  int64_t v = 0;
  if (!wholeNumberText(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

// The values as a menu at the row's value box; the 1-based choice, 0 none.
int32_t pickFromMenu(TdataField* row, const TStrings& values) {
  TPopupMenu menu;
  for (size_t i = 0; i < values.size(); ++i) menu.Items.Add(values[i], int32_t(i + 1));
  const TPoint at = row->ClientToScreen(TPoint{row->xdivide, row->Height()});
  return menu.Track(at.x, at.y);
}

} // namespace

// The form's pick list. It lives in the window, outside the form's bounds,
// so either may be freed first: each tells the other.
class TdataPickList : public Tquicklist {
public:
  TdataPickList(Tcontrol* parent, TquickEntries* list, TdataEntry* form)
      : Tquicklist(parent, list, nullptr), fform(form) {}
  ~TdataPickList() override {
    if (fform) fform->fql = nullptr;
  }
  const char* ClassName() const override { return "TdataPickList"; }
  TdataEntry* fform;
};

// ---------------------------------------------------------------------------
// TdataField

TdataField::TdataField(TdataEntry* form, int32_t code, const std::string& label, Tcolumn* column)
    : TZQcontrol(form), dataEntry(form), fcolumn(column), columnCode(code), key(label) {}

bool TdataField::readOnly() const {
  if (columnCode < 0) return dataReadOnlyCode(columnCode);
  return fcolumn && fcolumn->readOnly;
}

bool TdataField::yesNo() const {
  return fcolumn && fcolumn->fttype == ftBoolean;
}

bool TdataField::isDate() const {
  return fcolumn && (fcolumn->fttype == ftDate || fcolumn->fttype == ftDateTime);
}

const TStrings* TdataField::pickList() const {
  if (!fcolumn || yesNo() || isDate()) return nullptr;
  if (fcolumn->fttype != ftString && fcolumn->fttype != ftInteger && fcolumn->fttype != ftFloat)
    return nullptr;
  const TStrings* list = fcolumn->pickList;
  if (list && pickListMan && !pickListMan->stillValid(list)) list = nullptr;
  if (!list && pickListMan && !fcolumn->pickListName.empty()) {
    const int32_t i = pickListMan->find(fcolumn->pickListName);
    if (i >= 0) list = pickListMan->getitem(i);
  }
  return list && !list->empty() ? list : nullptr;
}

void TdataField::setval(const std::string& value) {
  fvalue = value;
  if (dateBox) {
    dateBox->setDate(createDateMan().cellDateTime(value));
    dateBox->Invalidate();
  }
  Resize();
  Invalidate();
}

void TdataField::Resize() {
  box = TRect{xdivide, 0, Width(), Height()};
  if (dateBox)
    dateBox->SetBounds(xdivide + 1, 1, std::max(1, Width() - xdivide - 2),
                       std::max(1, Height() - 2));
  TZQcontrol::Resize();
}

void TdataField::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
    dataEntry->doRowClick(this);
  } else if (dataEntry->editing()) {
    dataEntry->commitEdit();
  }
}

void TdataField::MouseEnter() {
  isOver = true;
  Invalidate();
  if (pickList() && !readOnly()) dataEntry->showPickList(this);
}

void TdataField::MouseLeave() {
  isOver = false;
  Invalidate();
  if (dataEntry->pickListRow() != this) return;
  // Onto the list itself: it stays until the pointer leaves it too.
  Tcontrol* under = FindDragTarget(GetCursorPos());
  for (Tcontrol* c = under; c; c = c->Parent())
    if (c == dataEntry->pickListShown()) return;
  dataEntry->hidePickList();
}

bool TdataField::MouseWheel(TShiftState, int32_t delta, TPoint) {
  dataEntry->scrollRows(delta <= 0 ? 1 : -1);
  return true;
}

void TdataField::Paint(Tcanvas& c) {
  const bool builtIn = columnCode < 0;
  const bool linked = columnCode >= 1000;
  const bool ro = readOnly();
  const bool showVarious = various && !dataEntry->gob();
  int32_t label = builtIn  ? kDataLabelBuiltIn
                  : linked ? (valid ? kDataLabelLinked : kDataLabelNoRow)
                           : kDataLabelColumn;
  if (isStyleLink) label = osBlend().FadeColour(kDataRed, 0xFFFFFF, 80);
  if (isOver && valid) label = osBlend().FadeColour(label, kDataRed, 3);
  if (isLink) label = osBlend().FadeColour(label, 0xFFFFFF, 40);
  int32_t value = showVarious ? varColour
                  : ro        ? kDataReadOnly
                  : !valid    ? label
                  : isLink    ? kDataLinkKey
                              : 0xFFFFFF;
  if (!showVarious && !ro && valid && isStyleLink)
    value = osBlend().FadeColour(kDataRed, 0xFFFFFF, 95);
  if (isOver && valid) value = osBlend().FadeColour(value, kDataRed, 3);
  c.Pen.Style = psClear;
  c.Brush.Style = bsSolid;
  c.Brush.Color = label;
  c.FillRect(TRect{0, 0, xdivide, Height()});
  c.Brush.Color = value;
  c.FillRect(TRect{xdivide, 0, Width(), Height()});
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize());
  c.Brush.Style = bsClear;
  const int32_t th = c.TextHeight("Ay");
  const bool multi = columnCode == col_caption && dataEntry->multiLineCaption;
  const int32_t rowH = multi ? Height() / 3 : Height();
  c.Font.Color = builtIn && ro ? kDataGrey : linked ? (valid ? kDataBlue : kDataGrey) : 0;
  c.TextOut(std::max(0, xdivide - 4 - c.TextWidth(key)), (rowH - th) / 2, key);
  const TRect clip{xdivide + 4, 0, Width() - osScreen().gp(4), Height()};
  if (yesNo() && !showVarious) {
    TsymbolMark mark;
    if (symbolMark("Wingdings", fvalue == "yes" ? 252 : 251, mark)) {
      c.Font.Name = mark.face;
      c.Font.SetSize(14);
      c.Font.Color = 0;
      c.TextRect(clip, xdivide + 4, (Height() - c.TextHeight(mark.text)) / 2, mark.text);
    }
  } else {
    const std::string text = showVarious ? osText().wd("data", "Various") : fvalue;
    c.Font.Color = valid ? 0 : 0xC0C0C0;
    if (multi) {
      // Word-wrapped over the three rows' height.
      std::string line, rest = text;
      int32_t y = osScreen().gp(5);
      const int32_t width = Width() - xdivide - osScreen().gp(6);
      while (!rest.empty() && y + th <= Height()) {
        size_t cut = rest.size();
        while (cut > 0 && c.TextWidth(rest.substr(0, cut)) > width) {
          const size_t sp = rest.rfind(' ', cut - 1);
          cut = sp == std::string::npos || sp == 0 ? cut - 1 : sp;
        }
        if (cut == 0) cut = 1;
        c.TextRect(clip, xdivide + 4, y, rest.substr(0, cut));
        rest = osText().Trim(rest.substr(cut));
        y += th;
      }
    } else {
      c.TextRect(clip, xdivide + 4, (Height() - th) / 2, text);
    }
  }
  if (pickList()) {
    c.Font.Name = "Arial";
    c.Font.SetSize(7);
    c.Font.Color = 0;
    c.Brush.Style = bsClear;
    c.TextOut(Width() - 13, (Height() - c.TextHeight("\u25BA")) / 2, "\u25BA");
  }
  c.Pen.Style = psSolid;
  c.Pen.Color = kDataLine;
  c.Pen.Width = 1;
  c.MoveTo(0, Height() - 1);
  c.LineTo(Width(), Height() - 1);
}

// ---------------------------------------------------------------------------
// TdataEntry

TdataEntry::TdataEntry(Tcontrol* owner) : TZQcontrol(owner) {
  itemheight = osScreen().gp(18);
  noDataStr = osText().wd("data", "no data");
  edit = new TdataEditBox(this);
  edit->SetVisible(false);
  edit->onReturn = [this](void*) { commitEdit(); };
  memo = new TmultiLine(this);
  memo->SetVisible(false);
  memo->onCloseEdit = [this](void*) { commitEdit(); };
  scroll = new TVscrollBar2(this);
  scroll->reversed = true;
  scroll->SetVisible(false);
  scroll->onChange = [this](void*) {
    ftop = int32_t(scroll->fpos);
    layout();
  };
  scroll->onTrack = scroll->onChange;
  fgroup.clear();
  setGroup("data options");
}

TdataEntry::~TdataEntry() {
  fclosing = true;
  commitEdit();
  clearFields();
  if (fql) {
    fql->fform = nullptr;
    delete fql;
  }
}

Tquicklist* TdataEntry::pickListShown() const {
  return fql && fql->Visible() ? fql : nullptr;
}

void TdataEntry::showPickList(TdataField* row) {
  const TStrings* values = row ? row->pickList() : nullptr;
  if (!values || row->readOnly()) return;
  if (pickListRow() == row) return;
  Tcontrol* window = ParentForm();
  if (!window) window = this;
  auto entries = std::make_unique<std::vector<TquickEntry>>();
  for (size_t i = 0; i < values->size(); ++i) entries->push_back({(*values)[i], int64_t(i)});
  if (!fql) {
    fql = new TdataPickList(window, entries.get(), this);
    fql->SetVisible(false);
    fql->onSelect = [this](Tcontrol*) {
      TdataField* at = fqlRow;
      const std::string value = fql->result;
      hidePickList();
      if (!at || value.empty() || !commitEdit()) return;
      choose(at, value);
    };
    // Left for anything but its row: hidden.
    fql->onMouseLeave2 = [this](Tcontrol*) { hidePickList(); };
  } else {
    fql->list = entries.get();
  }
  fqlEntries = std::move(entries);
  fqlRow = row;
  fql->parentControl = row;
  fql->setMaximumItems(20);
  // Its top-right corner at the row's, over the row's right end, so that the
  // pointer reaches it without leaving the row; it may reach past the form.
  // The part of the row in view: its parents may clip it.
  TRect r = row->FormRect();
  for (Tcontrol* c = row->Parent(); c && c != window; c = c->Parent()) {
    const TRect p = c->FormRect();
    r.left = std::max(r.left, p.left);
    r.right = std::min(r.right, p.right);
  }
  if (scroll->Visible()) r.right = std::min(r.right, scroll->FormRect().left);
  const int32_t w = std::max(fql->naturalwidth, osScreen().gp(80)), h = fql->naturalHeight;
  int32_t x = std::max(0, r.right - w);
  int32_t y = r.top;
  if (y + h > window->ClientHeight()) y = std::max(0, window->ClientHeight() - h);
  if (window == this) {
    const TRect me = FormRect();
    x -= me.left;
    y -= me.top;
  }
  fql->SetBounds(x, y, w, h);
  fql->SetVisible(true);
  fql->BringToFront();
}

void TdataEntry::hidePickList() {
  fqlRow = nullptr;
  if (!fql || !fql->Visible()) return;
  fql->SetVisible(false);
  fql->hit = -1;
  fql->result.clear();
}

void TdataEntry::setGroup(const std::string& group) {
  if (group == fgroup) return;
  fgroup = group;
  readOptions();
}

void TdataEntry::readOptions() {
  auto opt = [this](const char* key) { return dataOption(fgroup, key, &fieldOptions); };
  withType = opt("ZQ:obtype");
  withId = opt("ZQ:id");
  withStyle = opt("ZQ:style");
  withStylename = opt("ZQ:stylename");
  withCaption = opt("ZQ:caption");
  multiLineCaption = opt("ZQ:multicaption");
  withArea = opt("ZQ:area");
  withHectares = opt("ZQ:hectares");
  withacres = opt("ZQ:acres");
  withLength = opt("ZQ:length");
}

void TdataEntry::clearFields() {
  hidePickList();
  feditOpen = false;
  edit->SetVisible(false);
  memo->SetVisible(false);
  for (TdataField* f : a) delete f;
  a.clear();
  df = nullptr;
  changedField = nullptr;
}

Tedit* TdataEntry::editBox() const {
  return edit;
}

TdataField* TdataEntry::rowOf(int32_t code) const {
  for (TdataField* f : a)
    if (f->columnCode == code) return f;
  return nullptr;
}

void TdataEntry::addRow(int32_t code, const std::string& label, Tcolumn* column) {
  auto* f = new TdataField(this, code, label, column);
  f->isStyleLink = code == fieldid;
  if (f->isDate()) {
    f->dateBox = new TdateBox(f);
    f->dateBox->asDate = true;
    f->dateBox->setEnabled(!f->readOnly());
    f->dateBox->onChange = [this, f](void*) { datePicked(f, f->dateBox->date()); };
  }
  a.push_back(f);
}

void TdataEntry::build(TgobArray* g) {
  if (withType) addRow(col_obtype, osText().wd("general", "object type"), nullptr);
  if (withArea) {
    if (withHectares) addRow(col_hectares, osText().wd("general", "hectares"), nullptr);
    if (withacres) addRow(col_acres, osText().wd("general", "acres"), nullptr);
    if (!withHectares && !withacres)
      addRow(col_area, osText().wd("general", "area") + " (m2)", nullptr);
  }
  if (withLength) addRow(col_length, osText().wd("general", "length") + " (m)", nullptr);
  if (withCaption) addRow(col_caption, osText().wd("general", "caption"), nullptr);
  if (withId) addRow(col_id, "id", nullptr);
  if (withStyle) addRow(col_stylenum, osText().wd("general", "style number"), nullptr);
  if (withStylename) addRow(col_stylename, osText().wd("general", "style name"), nullptr);
  if (g) {
    Tcolumns& cols = g->columns();
    for (int32_t i = 0; i < cols.count(); ++i) {
      Tcolumn* col = cols.getitem(i);
      if (col && !col->hidden) addRow(i, col->getdisplay(), col);
    }
  }
  if (dataLink && dataLink->data) {
    Tcolumns& cols = dataLink->data->getcolumns();
    for (int32_t i = 0; i < cols.count(); ++i) {
      Tcolumn* col = cols.getitem(i);
      if (!col || col->hidden) continue;
      addRow(1000 + i, col->getdisplay(), col);
      a.back()->isLink = osText().StrEqual(col->name, dataLink->externalField());
    }
    // The drawing's side of the link: the internal field by name, or the
    // built-in value it names.
    const std::string& internal = dataLink->internalField();
    for (TdataField* f : a) {
      if (f->columnCode >= 1000 || internal.empty()) continue;
      f->isLink = f->fcolumn ? osText().StrEqual(f->fcolumn->name, internal)
                             : (internal == "col_caption" && f->columnCode == col_caption) ||
                                   (internal == "col_id" && f->columnCode == col_id) ||
                                   (internal == "col_stylenum" && f->columnCode == col_stylenum);
    }
  }
  int32_t widest = 0;
  for (TdataField* f : a)
    widest = std::max(
        widest, fontman ? fontman->TextWidth(osScreen().ffontname, osScreen().fontsize(), f->key)
                        : int32_t(f->key.size()) * osScreen().gp(6));
  fxdivide = std::min(widest + osScreen().gp(8), Width() / 3);
  for (TdataField* f : a) f->xdivide = fxdivide;
}

std::string TdataEntry::valueOf(Tgob* gob, int32_t code) {
  TgobArray* g = gob->g;
  auto fixed = [](double v, int32_t places) { return osNumbers().DoubleToStr(v, places); };
  switch (code) {
  case col_stylename:
    gob->lastStyleName = std::string();
    if (onWantStyleName) onWantStyleName(gob);
    return gob->lastStyleName;
  case col_caption:
    return gob->caption();
  case col_acres:
    return fixed(gob->getarea() / 4046.86, g ? g->HaDecPlaces : 2);
  case col_hectares:
    return fixed(gob->getarea() / 10000.0, g ? g->HaDecPlaces : 2);
  case col_length:
    return fixed(gob->getlength(), g ? g->linearDecPlaces : 2);
  case col_area:
    return fixed(gob->getarea(), g ? g->areaDecPlaces : 2);
  case col_id:
    return gob->getid();
  case col_obtype:
    return osText().wd("styles", ObTypeStr(gob->obType()));
  case col_stylenum:
    return std::to_string(gob->styleNumber);
  default:
    if (code >= 1000) {
      if (!dataLink) return std::string();
      return dataLink->getValue(gob, code - 1000);
    }
    return gob->getcol(code);
  }
}

std::vector<Tgob*> TdataEntry::concerned() const {
  std::vector<Tgob*> out;
  if (fgob) {
    out.push_back(fgob);
  } else if (fg) {
    for (int32_t i = 0; i < fg->count(); ++i)
      if (Tgob* g = fg->getItem(i)) out.push_back(g);
  } else if (fhits) {
    for (int32_t i = 0; i < fhits->count(); ++i)
      if (Tgob* g = dataEntryHitGob(fhits->getitem(i))) out.push_back(g);
  }
  return out;
}

void TdataEntry::setGob(Tgob* gob) {
  if (!fclosing) commitEdit();
  cancelEdit();
  fgob = gob;
  clearFields();
  std::vector<Tgob*> objects = concerned();
  if (!objects.empty()) {
    build(objects.front()->g);
    std::vector<TdataField*> open; // rows on which the objects agree so far
    for (TdataField* f : a) {
      if (f->columnCode >= 1000) {
        const std::string v = valueOf(objects.front(), f->columnCode);
        f->valid = dataLink && dataLink->found();
        f->setval(f->valid ? v : noDataStr);
        continue;
      }
      f->setval(valueOf(objects.front(), f->columnCode));
      open.push_back(f);
    }
    // Object by object, each row until its first difference: an object's
    // values are read together while they are at hand.
    for (size_t i = 1; i < objects.size() && !open.empty(); ++i)
      std::erase_if(open, [&](TdataField* f) {
        f->various = !dataEntrySameSource(*objects.front(), *objects[i], f->columnCode) &&
                     valueOf(objects[i], f->columnCode) != f->fvalue;
        return f->various;
      });
  }
  ftop = 0;
  layout();
  Invalidate();
}

int32_t TdataEntry::NaturalHeight() {
  if (a.empty()) return osScreen().gp(30);
  int32_t h = 0;
  for (TdataField* f : a)
    h += f->columnCode == col_caption && multiLineCaption ? 3 * itemheight : itemheight;
  return h;
}

void TdataEntry::scrollRows(int32_t rows) {
  hidePickList();
  ftop += rows;
  layout();
}

bool TdataEntry::MouseWheel(TShiftState, int32_t delta, TPoint) {
  scrollRows(delta <= 0 ? 1 : -1);
  return true;
}

void TdataEntry::layout() {
  if (a.empty() || Height() < itemheight) {
    scroll->SetVisible(false);
    return;
  }
  const int32_t natural = NaturalHeight();
  int32_t width = Width();
  auto rowHeight = [this](const TdataField* f) {
    return f->columnCode == col_caption && multiLineCaption ? 3 * itemheight : itemheight;
  };
  if (Height() < natural) {
    const int32_t page = std::max(1, Height() / itemheight);
    // The first row from which the rest fit: rows are not all one height
    // (a multi-line caption takes three), so the last rows are reached.
    int32_t maxTop = int32_t(a.size()) - 1, below = 0;
    for (int32_t i = int32_t(a.size()) - 1; i >= 0; --i) {
      below += rowHeight(a[size_t(i)]);
      if (below > Height()) break;
      maxTop = i;
    }
    ftop = std::clamp(ftop, 0, maxTop);
    scroll->sliderwidth = osScreen().gp(16);
    scroll->SetBounds(Width() - osScreen().gp(16), 0, osScreen().gp(16), Height());
    // The bar's positions run to its maximum less its page: the top rows
    // from 0 to maxTop.
    scroll->fmin = 0;
    scroll->fmax = maxTop + page;
    scroll->pageSize = page;
    scroll->fpos = ftop;
    scroll->SetVisible(true);
    scroll->Invalidate();
    width = Width() - osScreen().gp(16) - 3;
  } else {
    ftop = 0;
    scroll->SetVisible(false);
  }
  int32_t y = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    TdataField* f = a[i];
    const int32_t h = rowHeight(f);
    if (int32_t(i) < ftop) {
      f->SetVisible(false);
      continue;
    }
    f->SetBounds(0, y, width, h);
    f->SetVisible(true);
    y += h;
  }
  if (feditOpen && df) {
    Tcontrol* box = feditMemo ? static_cast<Tcontrol*>(memo) : edit;
    box->SetBounds(df->Left() + df->xdivide, df->Top(), df->Width() - df->xdivide, df->Height());
    box->SetVisible(df->Visible());
  }
}

void TdataEntry::Resize() {
  TZQcontrol::Resize();
  layout();
}

void TdataEntry::doRowClick(TdataField* row) {
  if (feditOpen && row == df) return;
  if (!commitEdit()) return;
  std::vector<Tgob*> objects = concerned();
  if (objects.empty() || row->readOnly()) return;
  if (!row->valid || (row->various && row->columnCode >= 1000)) requestNewRow(row);
  if (!row->valid) return;
  const std::string start =
      row->various && !fgob ? std::string() : valueOf(objects.front(), row->columnCode);
  if (row->yesNo()) {
    // A "Various" row writes only the value picked.
    if (row->various && !fgob) {
      const int32_t k = pickFromMenu(row, TStrings{"yes", "no"});
      if (k > 0) writeValue(row, k == 1 ? "yes" : "no");
      return;
    }
    writeValue(row, start == "no" ? "yes" : "no");
    return;
  }
  if (row->pickList()) {
    // The list offers the choice; the click alone writes nothing.
    showPickList(row);
    return;
  }
  if (row->isDate()) {
    if (row->dateBox) row->dateBox->pick();
    return;
  }
  df = row;
  fstartText = start;
  feditOpen = true;
  feditMemo = row->columnCode == col_caption && multiLineCaption;
  const TRect r{row->Left() + row->xdivide, row->Top(), row->Left() + row->Width(),
                row->Top() + row->Height()};
  if (feditMemo) {
    memo->setBarText(start);
    memo->SetBounds(r.left, r.top, r.width(), r.height());
    memo->SetVisible(true);
    memo->BringToFront();
    memo->memo->SetFocus();
    return;
  }
  edit->setValid(true);
  edit->setText(start);
  edit->SetBounds(r.left, r.top, r.width(), r.height());
  edit->SetVisible(true);
  edit->BringToFront();
  edit->SetFocus();
  edit->SelectAll();
}

void TdataEntry::choose(TdataField* row, const std::string& value) {
  if (row->readOnly()) return;
  writeValue(row, value);
}

void TdataEntry::datePicked(TdataField* row, double dt) {
  if (row->readOnly() || concerned().empty()) return;
  TdateMan& dm = createDateMan();
  std::string text = dm.SQLdatestampDT(dt);
  if (row->fcolumn && row->fcolumn->fttype == ftDateTime) {
    // The day picked, at the time of day the value had.
    const double was = row->fvalue.empty() || row->various ? 0 : dm.cellDateTime(row->fvalue);
    const double day = std::floor(dt);
    text = dm.SQLtimestampDT(day + (was - std::floor(was)));
  }
  writeValue(row, text);
}

bool TdataEntry::commitEdit() {
  if (!feditOpen || !df) return true;
  const std::string text = feditMemo ? memo->barText() : edit->text();
  if (text != fstartText) {
    int32_t n = 0;
    if (df->columnCode == col_stylenum && !dataStyleNumber(text, n)) {
      // Kept open and marked, with the keyboard, for the user to mend or
      // leave with Escape.
      edit->setValid(false);
      if (edit->Visible()) edit->SetFocus();
      return false;
    }
    TdataField* row = df;
    feditOpen = false;
    writeValue(row, text);
  }
  feditOpen = false;
  edit->SetVisible(false);
  memo->SetVisible(false);
  return true;
}

void TdataEntry::cancelEdit() {
  feditOpen = false;
  if (edit) edit->SetVisible(false);
  if (memo) memo->SetVisible(false);
}

void TdataEntry::writeValue(TdataField* row, const std::string& text) {
  const std::vector<Tgob*> objects = concerned();
  if (objects.empty()) return;
  for (Tgob* ob : objects) {
    switch (row->columnCode) {
    case col_caption:
      ob->setcol(col_caption, text);
      if (onCaptionChanged) onCaptionChanged(ob);
      break;
    case col_id:
      ob->setcol(col_id, text);
      break;
    case col_stylenum: {
      int32_t n = 0;
      if (dataStyleNumber(text, n)) ob->styleNumber = n;
      break;
    }
    default:
      if (row->columnCode >= 1000) {
        if (dataLink) dataLink->setValue(ob, row->columnCode - 1000, text);
        continue;
      }
      if (row->columnCode >= 0) ob->setcol(row->columnCode, text);
      break;
    }
    if (ob->g) ob->g->setChanged(true);
  }
  row->various = false;
  row->setval(valueOf(objects.front(), row->columnCode));
  changedField = row;
  if (row->columnCode >= 1000) {
    if (onExtChanged) onExtChanged(this);
  } else if (onChanged) {
    onChanged(this);
  }
}

void TdataEntry::requestNewRow(TdataField* row) {
  if (!dataLink || !dataLink->allownewRow()) return;
  std::vector<Tgob*> objects = concerned();
  if (!row->various && !objects.empty()) objects.resize(1);
  bool added = false;
  for (Tgob* ob : objects) {
    const std::string key =
        dataLink->internalCol() == col_none ? std::string() : ob->getcol(dataLink->internalCol());
    added = dataLink->newRow(key) >= 0 || added;
  }
  if (!added) return;
  Tgob* ref = objects.front();
  for (TdataField* f : a) {
    if (f->columnCode < 1000 || f->valid) continue;
    const std::string v = valueOf(ref, f->columnCode);
    f->valid = dataLink->found();
    f->setval(f->valid ? v : noDataStr);
  }
}

void TdataEntry::Paint(Tcanvas& c) {
  osCanvas().NullFill(c, ClientRect(), 0xFFFFFF, 0xFFF7F7);
  if (a.empty()) {
    c.Font.Name = osScreen().ffontname;
    c.Font.SetSize(osScreen().fontsize());
    c.Font.Color = 0;
    c.Brush.Style = bsClear;
    c.TextOut(osScreen().gp(4), osScreen().gp(4) - c.TextHeight("Ay") / 2 + osScreen().gp(6),
              osText().wd("data", "No records"));
  }
}

} // namespace korvane
