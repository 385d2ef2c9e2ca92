// Side menus: rows (hover opening of the quick menu, leaving, clicks,
// painting) and the menu (add, find, highlight, selection, dispatch, help).
#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

constexpr uint32_t kSideHoverMs = 100;
constexpr uint32_t kSideClickDelayMs = 50;

// The picking service beside the row, under the row's group.
bool sideBrowseWithPicker(Tsidemenuitem& row, std::string& filename) {
  Tpick pick;
  const TPoint p = row.ClientToScreen({row.Width() + 3, 0});
  const bool ok = row.asSave ? pick.Save(p.x, p.y, row.fileGroup, row.fileType)
                             : pick.Open(p.x, p.y, row.fileGroup, row.fileType);
  if (ok) filename = pick.filename();
  return ok && !filename.empty();
}

// Calls `call` `ms` from now unless `c` has been freed meanwhile.
void sideLater(Tcontrol* c, uint32_t ms, std::function<void()> call) {
  const HWND h = c->Handle();
  Application().CallLater(ms, [c, h, call = std::move(call)] {
    if (Tcontrol::FromHandle(h) == c) call();
  });
}

// True when `item` is `node` or below it; compares addresses only.
bool sideTreeHolds(const TmenuItem3* node, const TmenuItem3* item) {
  if (!node) return false;
  if (node == item) return true;
  for (const auto& child : node->items)
    if (sideTreeHolds(child.get(), item)) return true;
  return false;
}

} // namespace

TsideBrowse sideBrowse = sideBrowseWithPicker;

// ---------------------------------------------------------------------------
// Tsidemenuitem

Tsidemenuitem::Tsidemenuitem(Tsidemenu* owner) : TZQcontrol(owner), sidemenu(owner) {
  initEditUnit();
  menucolour = korvane::menucolour;
  fheight = osScreen().gp(18);
  menu = std::make_unique<TmenuItem3>();
  SetBounds(0, 0, owner ? owner->Width() : 200, fheight);
}

Tsidemenuitem::~Tsidemenuitem() {
  timer.reset();
  popOut.reset();
  if (qm) closeQuickMenu(qm);
  if (fpanel) {
    for (int32_t i = 0; i < ControlCount(); ++i)
      if (Controls(i) == fpanel) fpanel->SetParent(nullptr);
  }
}

void Tsidemenuitem::setCaption(const std::string& value) {
  fcaption = value;
  log("Tsidemenuitem caption: " + value);
  Invalidate();
}

void markRowNotAvailableYet(Tsidemenuitem& row, const std::string& what) {
  row.setEnabled(false);
  row.SetHint(notAvailableYet(what));
  row.SetShowHint(true);
}

void Tsidemenuitem::setEnabled(bool value) {
  fenabled = value;
  if (!appState().closing) Invalidate();
}

void Tsidemenuitem::setSel(bool value) {
  if (fselected == value) return;
  fselected = value;
  Invalidate();
}

void Tsidemenuitem::setheight(int32_t value) {
  fheight = value;
  SetHeight(value);
}

void Tsidemenuitem::setPanel(Tcontrol* control) {
  const int32_t before = fheight;
  if (fpanel && fpanel != control) {
    for (int32_t i = 0; i < ControlCount(); ++i)
      if (Controls(i) == fpanel) {
        fpanel->SetParent(nullptr);
        break;
      }
  }
  fpanel = control;
  if (control) control->SetParent(this);
  setheight(osScreen().gp(18) + (control ? control->Height() : 0));
  if (sidemenu) sidemenu->fy += fheight - before;
  Resize();
}

void Tsidemenuitem::Resize() {
  TZQcontrol::Resize();
  if (fType == 52) Invalidate();
  if (fpanel) fpanel->SetBounds(0, osScreen().gp(18), Width(), fpanel->Height());
}

bool Tsidemenuitem::opensSomething() const {
  return (menu && menu->count() > 0) || !fileGroup.empty() || onPopulate || popOut;
}

void Tsidemenuitem::MouseEnter() {
  TZQcontrol::MouseEnter();
  if (!fenabled) return;
  isOver = true;
  if (sidemenu) sidemenu->fover = this;
  if (!helpString.empty() && onMenuOver) onMenuOver(this, nullptr);
  if (timer) return;
  Invalidate();
  if (!opensSomething()) return;
  x = y = lastx = lasty = 0;
  timer = std::make_unique<Ttimer>();
  timer->Tag = 0;
  timer->SetInterval(kSideHoverMs);
  timer->SetOnTimer([this](Ttimer&) { doTimer(); });
}

void Tsidemenuitem::MouseMove(TShiftState shift, int32_t px, int32_t py) {
  x = px;
  y = py;
  TZQcontrol::MouseMove(shift, px, py);
  if (fType == 52 && fenabled) percentMove(px, py);
}

// Opens once the pointer stayed still for a whole tick after the first.
void Tsidemenuitem::doTimer() {
  if (!timer) return;
  if (timer->Tag > 0 && x == lastx && y == lasty) {
    timer.reset();
    if (popOut)
      ForceOpen();
    else
      openQuick();
    return;
  }
  lastx = x;
  lasty = y;
  ++timer->Tag;
}

void Tsidemenuitem::openQuick() {
  if (qm) return;
  setproc("Tsidemenuitem timer");
  seterr("Tsidemenuitem timer c");
  if (onPopulate) {
    log("onPopulate a " + fcaption + " " + std::to_string(id));
    populating = true;
    SetCursor(crHourGlass);
    onPopulate(this);
    SetCursor(crDefault);
    populating = false;
    log("onPopulate b");
  }
  seterr("Tsidemenuitem timer d");
  if (!fileGroup.empty()) {
    menu->clear();
    bSet types;
    if (fileType > 0 && fileType < 256) types.set(size_t(fileType));
    TmenuItem3* browse =
        menu->add(osText().wd("general", "browse for file") + " (" + extStr(types) + ")", 0);
    browse->bold = true;
    const std::vector<std::string> files =
        recentFiles() ? recentFiles()->getGroup(fileGroup) : std::vector<std::string>();
    if (!files.empty()) browse->endOfGroup = true;
    for (const std::string& f : files) menu->add(f, 1)->hint = f;
  }
  seterr("Tsidemenuitem timer e");
  if (menu->count() > 0) {
    qm = new TquickMenu(this, menu.get(), &qm);
    qm->menucolour = menucolour;
    qm->smi = this;
    qm->onMouseleave2 = [this](Tcontrol*) { doMouseleave(); };
    qm->onMenuClick = onMenuClick;
    qm->onMenuOver = [this](TmenuItem3* item) {
      if (onMenuOver) onMenuOver(nullptr, item);
    };
    qm->onRowRect = [this](const TRect& r) {
      if (sidemenu) sidemenu->menurect = r;
    };
    qm->show();
  }
  setproc("");
}

void Tsidemenuitem::MouseLeave() {
  TZQcontrol::MouseLeave();
  doMouseleave();
}

// The pointer left the row or its quick menu: the menu closes unless the
// pointer is now on a quick menu or one of its rows.
void Tsidemenuitem::doMouseleave() {
  if (sidemenu) sidemenu->fover = this;
  timer.reset();
  if (!fenabled) return;
  isOver = false;
  const Tcontrol* under = FindDragTarget(GetCursorPos());
  const bool onQuick =
      dynamic_cast<const TquickMenu*>(under) || dynamic_cast<const Tquickmenuitem*>(under);
  if (!onQuick && under != this && qm) closeQuickMenu(qm);
  if (!helpString.empty() && onMenuOver) onMenuOver(nullptr, nullptr);
  Invalidate();
}

void Tsidemenuitem::Click() {
  TZQcontrol::Click();
  doClick();
}

void Tsidemenuitem::doClick() {
  if (!fenabled) return;
  if (fType == 52 && percentClick()) return;
  if (asCheckBox) {
    checked = !checked;
    Invalidate();
    if (onCheckBox) sideLater(this, kSideClickDelayMs, [this] { onCheckBox(this); });
    return;
  }
  if ((menu->count() == 0 || wantTopClick) && onMenuClick) onMenuClick(this, nullptr);
}

void Tsidemenuitem::Paint(Tcanvas& canvas) {
  const int32_t w = Width(), capH = osScreen().gp(18);
  int32_t bg = specialcolour >= 1 ? specialcolour : menucolour;
  if (!fenabled)
    bg = specialDisabledColour >= 1 ? specialDisabledColour : osBlend().FadeColour(bg, 0, 2);
  const int32_t pen = endOfGroup ? 0xC0C0C0 : osBlend().FadeColour(bg, 0, 3);
  if (fenabled && (isOver || qm)) bg = osBlend().FadeColour(bg, 0x0000FF, 5);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(bg);
  canvas.FillRect({0, 0, w, fheight});
  canvas.Pen.Color = TColor(pen);
  canvas.MoveTo(0, fheight - 1);
  canvas.LineTo(w, fheight - 1);
  if (startOfGroup)
    for (int32_t i = 0; i < w; i += 2) canvas.SetPixel(i, 0, TColor(0x808080));
  if (fType == 52) paintPercent(canvas);
  int32_t text = fenabled ? fontColour : 0xBEBEBE;
  const bool marked = fselected || fhighlit;
  if (marked) {
    canvas.Brush.Color = TColor(fhighlit ? 0x008000 : osBlend().selColour);
    canvas.FillRect({1, 1, w - 2, fheight - 1});
    text = 0xFFFFFF;
  }
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Style = fenabled && bold ? fsBold : 0;
  canvas.Font.Color = TColor(text);
  canvas.Brush.Style = bsClear;
  std::string shown = fcaption.empty() ? " " : fcaption;
  int32_t avail = w - osScreen().gp(12) - (opensSomething() ? 13 : 0);
  const bool captionHint = fType != 52; // a percentage row hints its value
  if (canvas.TextWidth(shown) > avail) {
    if (captionHint) {
      SetHint(fcaption);
      SetShowHint(true);
    }
    while (!shown.empty() && canvas.TextWidth(shown + "...") > avail) {
      shown.pop_back();
      while (!shown.empty() && (uint8_t(shown.back()) & 0xC0) == 0x80) shown.pop_back();
    }
    shown += "...";
  } else if (captionHint) {
    SetHint("");
    SetShowHint(false);
  }
  const int32_t right = asCheckBox ? w - osScreen().gp(36) : w - osScreen().gp(18);
  const int32_t cw = canvas.TextWidth(shown);
  const int32_t ty = (capH - canvas.TextHeight("X")) / 2;
  canvas.TextOut(right - cw, ty, shown);
  if (asCheckBox) {
    TsymbolMark mark;
    if (symbolMark("Wingdings", checked ? 254 : 253, mark)) {
      const std::string face = canvas.Font.Name;
      canvas.Font.Name = mark.face;
      canvas.Font.SetSize(osScreen().fontsize(12.0));
      canvas.Font.Color = TColor(!fenabled ? 0xBEBEBE : checked ? 0x008000 : 0x000080);
      canvas.TextOut(w - osScreen().gp(12) - canvas.TextWidth(mark.text),
                     (capH - canvas.TextHeight(mark.text)) / 2, mark.text);
      canvas.Font.Name = face;
      canvas.Font.SetSize(osScreen().fontsize());
    }
  }
  if (!leftText.empty()) {
    std::string lt = leftText;
    const int32_t room = w - osScreen().gp(18) - cw - 12;
    if (canvas.TextWidth(lt) > room) {
      while (!lt.empty() && canvas.TextWidth(lt + "...") > room) {
        lt.pop_back();
        while (!lt.empty() && (uint8_t(lt.back()) & 0xC0) == 0x80) lt.pop_back();
      }
      lt += "...";
    }
    canvas.Font.Style = 0;
    canvas.Font.Color = TColor(marked || !fenabled ? text : 0xFF0000);
    canvas.TextOut(4, ty, lt);
  }
  if (opensSomething()) {
    canvas.Font.Name = "Arial";
    canvas.Font.SetSize(osScreen().fontsize(7.0));
    canvas.Font.Style = 0;
    canvas.Font.Color = TColor(text);
    canvas.TextOut(w - 13, (capH - canvas.TextHeight("\u25BA")) / 2, "\u25BA");
  }
  canvas.Brush.Style = bsSolid;
  if (onPostPaint) onPostPaint(this);
}

// ---------------------------------------------------------------------------
// Tsidemenu

Tsidemenu::Tsidemenu(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  onMenuOver = [this](Tcontrol* row, TmenuItem3* item) { domenuOver(row, item); };
}

Tsidemenu::~Tsidemenu() {
  clear();
}

Tsidemenuitem* Tsidemenu::add(const std::string& caption, int64_t anId) {
  auto* r = new Tsidemenuitem(this);
  r->fcaption = caption;
  r->id = int32_t(uint32_t(uint64_t(anId) & 0xFFFFFFFFu));
  r->menu->topid = anId;
  // Choices arrive 50 ms late: a menu freed meanwhile is not called.
  r->onMenuClick = [this, h = Handle()](Tcontrol* row, TmenuItem3* item) {
    if (Tcontrol::FromHandle(h) == this) doClick(row, item);
  };
  r->onMenuOver = onMenuOver;
  a.push_back(r);
  Resize();
  return r;
}

Tsidemenuitem* Tsidemenu::addAtTop(const std::string& caption, int64_t anId) {
  Tsidemenuitem* r = add(caption, anId);
  a.pop_back();
  a.insert(a.begin(), r);
  Resize();
  return r;
}

void Tsidemenu::clear() {
  for (Tsidemenuitem* r : a) delete r;
  a.clear();
  fselected = nullptr;
  fover = nullptr;
  fsel = nullptr;
  log("cleared");
}

Tsidemenuitem* Tsidemenu::getitem(int32_t index) const {
  return index >= 0 && index < count() ? a[size_t(index)] : nullptr;
}

Tsidemenuitem* Tsidemenu::find(int64_t anId) const {
  for (Tsidemenuitem* r : a)
    if (int64_t(r->id) == anId) return r;
  return nullptr;
}

bool Tsidemenu::forceclick(int64_t anId) {
  Tsidemenuitem* r = find(anId);
  if (r) doClick(r, nullptr);
  return r != nullptr;
}

void Tsidemenu::enable(int64_t anId, bool value) {
  if (Tsidemenuitem* r = find(anId)) r->setEnabled(value);
}

void Tsidemenu::highlight(int64_t anId) {
  Tsidemenuitem* last = nullptr;
  for (Tsidemenuitem* r : a)
    if (int64_t(r->id) == anId) last = r;
  setHighlit(last);
}

void Tsidemenu::setHighlit(Tsidemenuitem* row) {
  for (Tsidemenuitem* r : a) r->fhighlit = r == row;
  Invalidate();
  for (Tsidemenuitem* r : a) r->Invalidate();
}

void Tsidemenu::clearSel() {
  highlight(-1);
  setSelected(nullptr);
}

Tsidemenuitem* Tsidemenu::selected() {
  if (std::find(a.begin(), a.end(), fselected) == a.end()) fselected = nullptr;
  return fselected;
}

void Tsidemenu::setSelected(Tsidemenuitem* row) {
  fselected = row;
  for (Tsidemenuitem* r : a) r->setSel(r == row);
}

void Tsidemenu::getScreenXY(Tsidemenuitem* row) {
  fx = ClientToScreen({Width(), 0}).x + 3;
  fy = row ? row->ClientToScreen({0, 0}).y : ClientToScreen({0, 0}).y;
}

int32_t Tsidemenu::naturalHeight() const {
  int32_t h = 1;
  for (const Tsidemenuitem* r : a) h += r->fheight;
  return h;
}

void Tsidemenu::sendClickLater() {
  if (!onClick) return;
  sideLater(this, kSideClickDelayMs, [this] {
    if (onClick) onClick(this);
  });
}

void Tsidemenu::doClick(Tcontrol* sender, TmenuItem3* item) {
  log(sender ? sender->ClassName() : item ? "TmenuItem3" : "NIL");
  if (item) {
    // The item must still be in one of the rows' trees (a row may have been
    // freed while the choice was on its way).
    bool known = false;
    for (Tsidemenuitem* r : a) known = known || sideTreeHolds(r->menu.get(), item);
    if (!known) return;
    if (item->boolValue) {
      *item->boolValue = !*item->boolValue;
      return;
    }
    fid = item->id;
    fvalue = item->hint;
    fsel = item;
    ftopid = item->topid;
    const TmenuItem3* top = item;
    while (top->parent) top = top->parent;
    Tsidemenuitem* row = nullptr;
    for (Tsidemenuitem* r : a)
      if (r->menu.get() == top) row = r;
    if (!row) return;
    setSelected(row);
    if (row->qm) closeQuickMenu(row->qm);
    if (row->onPreClick) row->onPreClick(row);
    if (!row->fileGroup.empty() && fid == 0) {
      std::string name;
      if (!sideBrowse || !sideBrowse(*row, name)) return; // cancelled: nothing changes
      fvalue = name;
      fid = 1; // as a recent file
    }
    getScreenXY(row);
    clearSel();
    sendClickLater();
    return;
  }
  if (auto* q = dynamic_cast<Tquickmenuitem*>(sender)) {
    if (q->mi && q->mi->boolValue) {
      *q->mi->boolValue = !*q->mi->boolValue;
      q->Invalidate();
    }
    return;
  }
  auto* row = dynamic_cast<Tsidemenuitem*>(sender);
  if (!row) return;
  if (row == selected() || row->fhighlit) {
    setSelected(nullptr);
    row->fhighlit = false;
    Invalidate();
    row->Invalidate();
    if (onClose) onClose(row);
    return;
  }
  setSelected(row);
  if (row->onPreClick) row->onPreClick(row);
  fid = row->id;
  ftopid = row->id;
  getScreenXY(row);
  fsel = nullptr;
  fvalue.clear();
  if (row->menu->count() == 0) {
    if (onClick) onClick(this);
    return;
  }
  TpopUpMenu3 pop(this);
  if (pop.PopUp(fx, fy, row->menu.get()) && pop.selected()) {
    fsel = pop.selected();
    if (onClick) onClick(this);
  }
}

void Tsidemenu::domenuOver(Tcontrol* row, TmenuItem3* item) {
  if (!sidebar) return;
  std::string key;
  if (item)
    key = item->hint;
  else if (auto* r = dynamic_cast<Tsidemenuitem*>(row))
    key = r->helpString;
  if (key.empty()) {
    sidebar->setInfoText(std::string());
    return;
  }
  sidebar->setInfoText(sideHelpValue(key));
}

void Tsidemenu::Resize() {
  TZQcontrol::Resize();
  int32_t y = 0;
  for (Tsidemenuitem* r : a) {
    r->SetBounds(0, y, Width(), r->fheight);
    y += r->fheight;
  }
}

void Tsidemenu::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  for (int32_t i = 0; i < Width(); i += 2) canvas.SetPixel(i, Height() - 1, TColor(0x808080));
}

} // namespace korvane
