// Sub-side bars: items with their boxes, clicks and painting; the bar's
// heights, layout, adding, deleting and reordering.
#include <algorithm>

#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit2_scroll.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

constexpr uint32_t kSubDelayMs = 50;

void subLater(Tcontrol* c, std::function<void()> call) {
  const HWND h = c->Handle();
  Application().CallLater(kSubDelayMs, [c, h, call = std::move(call)] {
    if (Tcontrol::FromHandle(h) == c) call();
  });
}

} // namespace

// ---------------------------------------------------------------------------
// TsubSideItem

TsubSideItem::TsubSideItem(TsubSideBar* bar, Tcontrol* parent) : TZQcontrol(parent), ssb(bar) {
  capHt = osScreen().gp(16);
  menu = std::make_unique<Tsidemenu>(this);
  menu->Hide();
  SetBounds(0, 0, 100, capHt);
}

TsubSideItem::~TsubSideItem() {
  if (fpanel)
    for (int32_t i = 0; i < ControlCount(); ++i)
      if (Controls(i) == fpanel) {
        fpanel->SetParent(nullptr);
        break;
      }
  menu.reset();
}

void TsubSideItem::setPanel(Tcontrol* control) {
  fpanel = control;
  if (control) control->SetParent(this);
  SetHeight(naturalHeight());
  Resize();
}

void TsubSideItem::setEnabled(bool value) {
  fenabled = value;
  SetEnabled(value);
  Invalidate();
}

int32_t TsubSideItem::naturalHeight() const {
  if (!fopen) return capHt;
  int32_t h = capHt;
  if (menu && menu->count() > 0) h += menu->naturalHeight();
  if (fpanel) h += fpanel->Height();
  return h;
}

TsideBar* TsubSideItem::sidebar() const {
  return ssb && ssb->si ? ssb->si->sidebar : nullptr;
}

int32_t TsubSideItem::boxAt(int32_t px, int32_t py) const {
  for (auto [box, code] : {std::pair{closeBox, 1}, {downBox, 2}, {upBox, 3}, {hideBox, 4}})
    if (box.right > box.left && osCanvas().PtInRect(box, px, py)) return code;
  return -1;
}

void TsubSideItem::MouseMove(TShiftState shift, int32_t px, int32_t py) {
  TZQcontrol::MouseMove(shift, px, py);
  fx = px;
  fy = py;
  placeBoxes();
  hit = boxAt(px, py);
  static const char* const kHints[] = {"", "remove", "move down", "move up", "hide"};
  if (hit > 0) {
    SetCursor(crHandPoint);
    SetHint(hit == 4 && !active ? "show" : kHints[hit]);
    SetShowHint(true);
  } else {
    SetCursor(crDefault);
    SetHint("");
    SetShowHint(false);
  }
}

void TsubSideItem::MouseLeave() {
  TZQcontrol::MouseLeave();
  hit = -1;
  SetHint("");
}

void TsubSideItem::Click() {
  TZQcontrol::Click();
  click();
}

void TsubSideItem::click() {
  if (!ssb) return;
  if (hit == 1 && (ssb->onDelete || ssb->onReorder)) {
    Invalidate();
    TsideEvent ev = ssb->onDelete ? ssb->onDelete : ssb->onReorder;
    subLater(this, [this, ev] { ev(this); });
    return;
  }
  if ((hit == 2 || hit == 3) && ssb->onReorder) {
    Invalidate();
    ssb->onReorder(this);
    return;
  }
  if (hit == 4 && ssb->onHide) {
    active = !active;
    Invalidate();
    ssb->onHide(this);
    return;
  }
  fopen = !fopen;
  if (fopen && onOpen) onOpen(this);
  if (fopen && ssb->onlyOneOpen)
    for (TsubSideItem* o : ssb->a)
      if (o != this && o->fopen) {
        o->fopen = false;
        o->SetHeight(o->naturalHeight());
        o->Resize();
      }
  if (fopen && !fpanel && onNeedPanel) {
    SetCursor(crHourGlass);
    onNeedPanel(this);
    SetCursor(crDefault);
  }
  SetHeight(naturalHeight());
  Resize();
  if (onChangeHeight) onChangeHeight(this);
  if (fopen && onOpen) onOpen(this);
}

void TsubSideItem::placeBoxes() {
  const int32_t w = Width();
  const int32_t right = w - osScreen().gp(4);
  const bool removeOn = ssb && (ssb->onDelete || ssb->onReorder);
  const bool reorder = ssb && ssb->onReorder;
  const int32_t bw = osScreen().gp(12), bh = osScreen().gp(16);
  closeBox = removeOn ? TRect{right - bw, 0, right, bh} : TRect{};
  const bool last = ssb && index >= ssb->count() - 1;
  const int32_t mr = right - osScreen().gp(16);
  downBox = reorder && !last ? TRect{mr - bw, 0, mr, bh} : TRect{};
  upBox = reorder && index > 0 ? TRect{mr - 2 * bw, 0, mr - bw, bh} : TRect{};
  const int32_t hr = reorder ? mr - 2 * bw : removeOn ? mr : right;
  hideBox = ssb && ssb->onHide ? TRect{hr - bw, 0, hr, bh} : TRect{};
}

void TsubSideItem::Resize() {
  TZQcontrol::Resize();
  const int32_t w = Width();
  placeBoxes();
  if (!fpanel) return;
  int32_t y = capHt;
  if (fopen && menu->count() > 0) {
    menu->SetBounds(0, y, w, menu->naturalHeight());
    menu->Show();
    y += menu->naturalHeight();
  } else {
    menu->Hide();
  }
  if (fopen) fpanel->SetBounds(0, y, w, fpanel->Height());
  fpanel->SetVisible(fopen);
  if (onVisible) onVisible(this);
}

void TsubSideItem::Paint(Tcanvas& canvas) {
  setproc("paint");
  const int32_t w = Width();
  placeBoxes();
  seterr("a");
  int32_t back = fenabled ? colour : osBlend().FadeColour(colour, 0xC0C0C0, 50);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(back);
  canvas.FillRect(ClientRect());
  const double p0 = fopen ? 5 : 25, p1 = fopen ? 8 : 32;
  for (int32_t y = 0; y < capHt; ++y) {
    const double pc = p0 + (p1 - p0) * (capHt > 1 ? double(y) / (capHt - 1) : 0);
    canvas.Brush.Color = TColor(osBlend().FadeColour(back, 0xFFFFFF, pc));
    canvas.FillRect({0, y, w, y + 1});
  }
  canvas.Pen.Color = TColor(back);
  canvas.MoveTo(0, 0);
  canvas.LineTo(w, 0);
  seterr("b");
  int32_t limit = w - osScreen().gp(4);
  const bool removeOn = ssb && (ssb->onDelete || ssb->onReorder);
  if (removeOn) limit -= osScreen().gp(16);
  if (ssb && ssb->onReorder) limit -= 2 * osScreen().gp(12) + osScreen().gp(16);
  if (ssb && ssb->onHide) limit -= osScreen().gp(12);
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Style = fopen ? fsBold : 0;
  canvas.Font.Color = TColor(fenabled && active ? fontcolour : 0xC0C0C0);
  canvas.Brush.Style = bsClear;
  const int32_t ty = (capHt - canvas.TextHeight("X")) / 2;
  canvas.TextRect({osScreen().gp(16), 0, std::max(osScreen().gp(16), limit), capHt},
                  osScreen().gp(16), ty, caption);
  captionX = std::min(limit, osScreen().gp(16) + canvas.TextWidth(caption));
  if (!rightText.empty()) {
    canvas.Font.Style = 0;
    canvas.TextOut(limit - canvas.TextWidth(rightText), ty, rightText);
  }
  seterr("c");
  if (!(fopen && ssb && ssb->noMinus)) {
    canvas.Font.Style = 0;
    canvas.Font.SetSize(osScreen().fontsize(fopen ? 16.0 : 12.0));
    const std::string mark = fopen ? "-" : "+";
    canvas.TextOut(osScreen().gp(4), (capHt - canvas.TextHeight(mark)) / 2, mark);
    canvas.Font.SetSize(osScreen().fontsize());
  }
  seterr("d");
  if (closeBox.right > closeBox.left) {
    canvas.Pen.Color = TColor(fontcolour == 0xFFFFFF ? 0xFFFFFF : 0x0000C8);
    osCanvas().drawCloseCross(canvas, closeBox, 3);
  }
  canvas.Font.Name = "Arial";
  canvas.Font.Color = TColor(fontcolour);
  if (downBox.right > downBox.left) canvas.TextOut(downBox.left, downBox.top, "\u25BC");
  if (upBox.right > upBox.left) canvas.TextOut(upBox.left, upBox.top, "\u25B2");
  if (hideBox.right > hideBox.left) {
    TsymbolMark mark;
    if (symbolMark("Wingdings", active ? 254 : 253, mark)) {
      canvas.Font.Name = mark.face;
      canvas.Font.Color = TColor(active ? 0x008C00 : 0x00008C);
      canvas.TextOut(hideBox.left, hideBox.top, mark.text);
    }
  }
  canvas.Brush.Style = bsSolid;
  seterr("g4");
  if (onPostPaint) onPostPaint(this);
  setproc("");
}

// ---------------------------------------------------------------------------
// TsubSideBar

TsubSideBar::TsubSideBar(Tcontrol* owner, TsideItem* section) : TZQcontrol(owner), si(section) {
  fmax = osScreen().gp(120);
  menu = std::make_unique<Tsidemenu>(this);
  vScroll = new TVscrollControl2(this);
  vScroll->alwaysShowScroll = false;
  vScroll->setmax(100);
  SetBounds(0, 0, defaultWidth, 0);
}

TsubSideBar::~TsubSideBar() {
  clear();
  menu.reset();
}

TsubSideItem* TsubSideBar::add(const std::string& caption, int64_t anId) {
  auto* item = new TsubSideItem(this, vScroll->panel());
  item->caption = caption;
  item->id = anId;
  item->index = count();
  item->colour = colour != 0 ? colour : si && si->fcolour != 0 ? si->fcolour : 0xFFFFFF;
  item->fontcolour = fontcolour;
  item->onChangeHeight = [this](Tcontrol* s) { doChangeHeight(s); };
  item->onNeedPanel = onNeedPanel;
  a.push_back(item);
  return item;
}

TsubSideItem* TsubSideBar::addAtTop(const std::string& caption, int64_t anId) {
  TsubSideItem* item = add(caption, anId);
  a.pop_back();
  a.insert(a.begin(), item);
  renumber();
  return item;
}

void TsubSideBar::renumber() {
  for (size_t i = 0; i < a.size(); ++i) a[i]->index = int32_t(i);
}

void TsubSideBar::delete_(int32_t index) {
  setproc("delete");
  seterr("a");
  if (index < 0 || index >= count()) {
    setproc("");
    return;
  }
  seterr("b");
  delete a[size_t(index)];
  seterr("c");
  a.erase(a.begin() + index);
  renumber();
  seterr("d");
  doChangeHeight(nullptr);
  setproc("");
}

void TsubSideBar::exchange(int32_t i, int32_t j) {
  if (i < 0 || j < 0 || i >= count() || j >= count() || i == j) return;
  std::swap(a[size_t(i)], a[size_t(j)]);
  renumber();
  a[size_t(i)]->Invalidate();
  a[size_t(j)]->Invalidate();
  layout();
}

void TsubSideBar::clear() {
  for (TsubSideItem* item : a) delete item;
  a.clear();
}

int32_t TsubSideBar::find(int64_t anId) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->id == anId) return int32_t(i);
  return -1;
}

int32_t TsubSideBar::find(const TsubSideItem* item) const {
  const auto it = std::find(a.begin(), a.end(), item);
  return it == a.end() ? -1 : int32_t(it - a.begin());
}

void TsubSideBar::scrollIntoView(TsubSideItem* item) {
  if (item && vScroll) vScroll->scrollIntoView(item);
}

int32_t TsubSideBar::listHeight() const {
  return vScroll ? vScroll->Height() : 0;
}

bool TsubSideBar::scrolling() const {
  return vScroll && vScroll->scrollBarVisible();
}

void TsubSideBar::setMaxHeight(int32_t value) {
  if (value == fmax) return;
  fmax = value;
  remeasure();
  layout();
}

int32_t TsubSideBar::naturalHeight() const {
  int32_t h = 0;
  if (menu && menu->count() > 0) h += menu->naturalHeight() + (menuBelow ? 1 : 0);
  for (const TsubSideItem* item : a) h += item->naturalHeight();
  return std::min(h, fmax);
}

// Content height of the container (scroll position kept), the bar's natural
// height, and the section's open height.
void TsubSideBar::remeasure() {
  int32_t content = 0;
  for (TsubSideItem* item : a) content += item->Height();
  vScroll->setmax(std::max(content, 1));
  fmeasuring = true;
  SetHeight(naturalHeight());
  fmeasuring = false;
  if (si) si->fheight = Height() + si->capHt;
}

void TsubSideBar::doChangeHeight(Tcontrol* sender) {
  auto* item = dynamic_cast<TsubSideItem*>(sender);
  if (item && onOpen) onOpen(item);
  if (item && onlyOneOpen && item->fopen)
    for (TsubSideItem* o : a)
      if (o != item && o->fopen) {
        o->fopen = false;
        o->SetHeight(o->naturalHeight());
      }
  remeasure();
  layout();
  if (onChangeheight) onChangeheight(this);
  if (si && si->sidebar) si->sidebar->refreshHeight();
  scrollIntoView(item);
}

void TsubSideBar::Resize() {
  TZQcontrol::Resize();
  if (!fmeasuring) layout();
}

void TsubSideBar::layout() {
  const int32_t w = Width();
  int32_t mh = 0, top = 0;
  if (menu && menu->count() > 0) {
    mh = menu->naturalHeight();
    if (menuBelow) {
      menu->SetBounds(0, Height() - mh, w, mh);
    } else {
      menu->SetBounds(0, 0, w, mh);
      top = mh;
    }
    menu->Show();
  } else if (menu) {
    menu->Hide();
  }
  if (a.empty()) {
    vScroll->Hide();
    return;
  }
  int32_t total = 0;
  for (TsubSideItem* item : a) total += item->naturalHeight();
  const int32_t h = std::max(0, std::min(total, fmax - mh));
  vScroll->SetBounds(osScreen().gp(8), top, w - osScreen().gp(8), h);
  for (int pass = 0; pass < 2; ++pass) {
    const bool before = vScroll->scrollBarVisible();
    const int32_t iw = vScroll->innerWidth() > 0 ? vScroll->innerWidth() : w - osScreen().gp(8);
    int32_t y = 0;
    for (TsubSideItem* item : a) {
      item->SetBounds(0, y, iw, item->naturalHeight());
      y += item->naturalHeight();
    }
    vScroll->setmax(std::max(y, 1));
    if (vScroll->scrollBarVisible() == before) break;
  }
  vScroll->Show();
}

void TsubSideBar::Paint(Tcanvas& canvas) {
  const int32_t sc = si ? si->fcolour : 0x000080;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(osBlend().FadeColour(sc, 0xFFFFFF, 85));
  canvas.FillRect({0, 0, osScreen().gp(20), Height()});
  if (!a.empty() && vScroll) {
    const int32_t left = vScroll->Left();
    canvas.Pen.Color = TColor(sc);
    canvas.Pen.Width = 1;
    canvas.MoveTo(left - 1, vScroll->Top());
    canvas.LineTo(left - 1, vScroll->Top() + vScroll->Height());
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = 2;
    const int32_t tx = left / 2;
    const TsubSideItem* lastItem = a.back();
    const int32_t lastMid = vScroll->Top() + lastItem->Top() + lastItem->capHt / 2;
    canvas.MoveTo(tx, vScroll->Top());
    canvas.LineTo(tx, lastMid);
    for (const TsubSideItem* item : a) {
      const int32_t mid = vScroll->Top() + item->Top() + item->capHt / 2;
      if (mid > vScroll->Top() + vScroll->Height()) break;
      canvas.MoveTo(tx, mid);
      canvas.LineTo(left, mid);
    }
    canvas.Pen.Width = 1;
  }
  if (menuBelow && menu && menu->count() > 0) {
    canvas.Pen.Color = TColor(0x404040);
    canvas.MoveTo(0, menu->Top() - 1);
    canvas.LineTo(Width(), menu->Top() - 1);
  }
}

} // namespace korvane
