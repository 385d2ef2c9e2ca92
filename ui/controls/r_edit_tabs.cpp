// Tab strips: Ttab (pages, sub-strips, isCurrent) and Ttabs (construction,
// the tab list, row layout and drawing, full layout, the page-width rule,
// sub-strip colours, hatched margins and paint). Selection, mouse handling
// and scrolling are in r_edit_tabs_sel.cpp.
#include "ui/controls/r_edit_tabs.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "graphics/r_blendTint.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "ui/controls/r_edit_hint.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

constexpr int32_t kTabWhite = 0xFFFFFF;
constexpr int32_t kTabSilver = 0xC0C0C0;
constexpr int32_t kTabGrey = 0x808080;
constexpr int32_t kTabBlue = 0xFF0000;
constexpr int32_t kTabNavy = 0x800000;     // #000080
constexpr int32_t kTabDarkNavy = 0x400000; // #000040
constexpr int32_t kTabGreyedFill = 0xDCDCDC;
constexpr int32_t kTabEmboss = 0xB4B4B4;
constexpr int32_t kTabCaption = 0xEAC8AC;   // #ACC8EA
constexpr int32_t kTabHatch = 0xFFF5EB;     // #EBF5FF
constexpr int32_t kTabHatchBack = 0xFFFCF8; // #F8FCFF

uint64_t tabSerialCounter = 0;

int32_t tabRound(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::nearbyint(std::clamp(v, -2e9, 2e9)));
}

// The tab outline: up the left side, a 2-pixel corner, along the top, a
// corner of d pixels at the right and down to the bottom row.
void tabShape(Tcanvas& cv, const TRect& b, int32_t penWidth) {
  const int32_t d = penWidth + 1;
  const TPoint p[7] = {{b.left, b.bottom},    {b.left, b.top + 2},  {b.left + 2, b.top},
                       {b.right - d, b.top},  {b.right, b.top + d}, {b.right, b.bottom - 1},
                       {b.left, b.bottom - 1}};
  cv.Polygon(p, 7);
}

void tabLine(Tcanvas& cv, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t c, int32_t w) {
  cv.Pen.Handle.reset();
  cv.Pen.Style = psSolid;
  cv.Pen.Color = c;
  cv.Pen.Width = w;
  cv.MoveTo(x0, y0);
  cv.LineTo(x1, y1);
}

// Restores the row canvas's clip when the layout ends, whichever way.
class TtabClipScope {
public:
  explicit TtabClipScope(Tdc* dc) : fdc(dc), flevel(dc ? dc->SaveDC() : 0) {}
  ~TtabClipScope() { end(); }
  void end() {
    if (fdc && flevel > 0) fdc->RestoreDC(flevel);
    flevel = 0;
  }

private:
  Tdc* fdc;
  int32_t flevel;
};

} // namespace

// ---------------------------------------------------------------------------
// Ttab

Ttab::Ttab() : serial(++tabSerialCounter) {
  initEditUnit();
}

Ttab::~Ttab() {
  if (fsub) {
    Ttabs* s = fsub;
    fsub = nullptr;
    delete s;
  }
  const bool hostGoing = !fhost || fhost->fdestroying;
  if (menuBut && !hostGoing) delete menuBut;
  menuBut = nullptr;
  if (Tcontrol* p = page(); p && !hostGoing && p->Parent() == fhost) p->SetParent(nullptr);
}

Tcontrol* Ttab::page() const {
  if (!fpage) return nullptr;
  return Tcontrol::FromHandle(fpageHandle) == fpage ? fpage : nullptr;
}

bool Ttab::isCurrent() const {
  const Ttab* t = this;
  for (int32_t guard = 0; t && guard < 64; ++guard) {
    if (!t->fhost || t->fhost->fsel != t) return false;
    t = t->fhost->fcentre;
  }
  return true;
}

// The page rule: the old page leaves the strip; the new one joins it, is
// placed below the row (and the sub-row) or by the page-width rule, and is
// visible exactly when the tab is selected (hidden while the strip holds
// back its redraws). Failures leave the steps done so far in place.
void Ttab::setPage(Tcontrol* value) {
  Ttabs* s = fhost;
  if (Tcontrol* old = page(); old && s && old->Parent() == s && old != value)
    old->SetParent(nullptr);
  fpage = value;
  fpageHandle = value ? value->Handle() : 0;
  if (!value || !s) return;
  try {
    if (value->Parent() != s) value->SetParent(s);
    const int32_t rh = s->gettabheight();
    if (fsub) s->placeSub(*this);
    const bool noLimit = maxwidth == -1 || (maxwidth <= 0 && s->maxWidth <= 0);
    if (noLimit) {
      const int32_t sy = fsub ? rh : 0;
      value->SetBounds(leftIndent + 1, rh + sy, s->Width() - leftIndent - 2, s->Height() - rh - sy);
    } else {
      s->setPagesize(this);
      if (this == s->fsel) s->Invalidate();
    }
    value->SetVisible(!s->fsupress && this == s->fsel);
  } catch (...) {
    // The page keeps what was done.
  }
}

void Ttab::setwithsub(bool on) {
  const bool changed = on != fwithsubtabs;
  fwithsubtabs = on;
  if (!fhost) return;
  if (on) {
    if (!fsub) {
      fsub = new Ttabs(fhost);
      fsub->setCentre(this);
    }
    fhost->placeSub(*this);
  } else if (fsub) {
    Ttabs* s = fsub;
    fsub = nullptr;
    delete s;
  }
  if (changed && page()) setPage(page());
}

// ---------------------------------------------------------------------------
// Ttabs: construction and settings

Ttabs::Ttabs(Tcontrol* owner)
    : TZQcontrol(owner), g(std::make_unique<Tgradient>()), bm(std::make_unique<Tbitmap>()),
      falive(std::make_shared<bool>(true)) {
  initEditUnit();
  ffontsize = osScreen().fontsize();
  fenabled = true;
  colour = defaultTabColour;
  backcolour = kTabWhite;
  baseLineColour = -1;
  backcolour2 = osBlend().FadeColour(kTabWhite, 0, 2);
  highLightColour = kTabBlue;
  selTabColour = osBlend().selColour;
  leftBut = new TZQbutton(this);
  leftBut->option = but_left;
  leftBut->bold = true;
  leftBut->autoSize = false;
  leftBut->onClick = [this](void*) { doLeft(); };
  leftBut->Hide();
  rightBut = new TZQbutton(this);
  rightBut->option = but_right;
  rightBut->bold = true;
  rightBut->autoSize = false;
  rightBut->onClick = [this](void*) { doRight(); };
  rightBut->Hide();
}

Ttabs::~Ttabs() {
  *falive = false;
  fdestroying = true;
  clear();
  ph.reset();
  helpbm.reset();
  bm.reset();
  g.reset();
}

void Ttabs::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TZQcontrol::SetBounds(left, top, width + 1, height);
}

void Ttabs::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void Ttabs::setEnabled(bool on) {
  fenabled = on;
  SetEnabled(on);
  grayed = !on;
  redrawtabs();
}

void Ttabs::setfontsize(int32_t size) {
  ffontsize = size;
  if (bm && bm->Width() > 0) bm->SetSize(bm->Width(), gettabheight());
}

void Ttabs::setSupress(bool on) {
  fsupress = on;
  if (on) return;
  setSel(fsel);
  doResize();
}

int32_t Ttabs::gettabheight() {
  const int32_t def = std::max(osScreen().fontsize(), 1);
  if (ffontsize == def) return osScreen().gp(20);
  return osScreen().gp(double(ffontsize) * 20 / def);
}

// Sub-strip colours: white for the first level, then from #000080 faded
// towards white by 101 - depth percent; the lower gradient ends 2 % darker.
void Ttabs::setCentre(Ttab* tab) {
  fcentre = tab;
  backcolour = kTabWhite;
  if (tab) {
    int32_t depth = 0;
    for (const Ttabs* s = this; s && s->fcentre && depth < 64; s = s->fcentre->fhost) ++depth;
    if (depth > 1) backcolour = osBlend().FadeColour(kTabNavy, kTabWhite, 101 - depth);
  }
  backcolour2 = osBlend().FadeColour(backcolour, kTabDarkNavy, 2);
}

std::string Ttabs::getDomain() const {
  std::string d = fdomain;
  std::string part = fdomain;
  const Ttabs* s = this;
  for (int32_t guard = 0; !part.empty() && guard < 64; ++guard) {
    Tcontrol* p = s->Parent() ? s->Parent()->Parent() : nullptr;
    const auto* up = dynamic_cast<const Ttabs*>(p);
    if (!up || up->fdomain.empty()) break;
    d = up->fdomain + "." + d;
    part = up->fdomain;
    s = up;
  }
  return d;
}

void Ttabs::repairSize() {
  const std::shared_ptr<bool> alive = falive;
  doResize();
  for (size_t i = 0; *alive && i < list.size(); ++i) {
    Ttab* t = list[i].tab.get();
    if (Tcontrol* p = t->page())
      for (int32_t k = 0; k < p->ControlCount(); ++k)
        if (auto* inner = dynamic_cast<Ttabs*>(p->Controls(k))) inner->repairSize();
    if (*alive && i < list.size() && list[i].tab.get() == t && t->fsub) t->fsub->repairSize();
  }
}

// ---------------------------------------------------------------------------
// The tab list

Ttab* Ttabs::add(const std::string& name) {
  return add(name, std::string(), 0);
}

Ttab* Ttabs::add(const std::string& name, int32_t id) {
  return add(name, std::string(), id);
}

Ttab* Ttabs::add(const std::string& name, const std::string& hoverCaption, int32_t id) {
  auto owned = std::make_unique<Ttab>();
  Ttab* t = owned.get();
  t->tabcolour = colour;
  t->index = getcount();
  t->id = id;
  t->hoverCaption = hoverCaption;
  t->fhost = this;
  list.push_back({name, std::move(owned)});
  const std::shared_ptr<bool> alive = falive;
  if (list.size() == 1) {
    if (fsupress)
      fsel = t;
    else
      setSel(t);
    if (!*alive) return nullptr;
  }
  firstTab = 0;
  if (!fsupress) redrawtabs();
  return t;
}

Ttab* Ttabs::insert(int32_t index, const std::string& name) {
  index = std::clamp(index, 0, getcount());
  auto owned = std::make_unique<Ttab>();
  Ttab* t = owned.get();
  t->fhost = this;
  list.insert(list.begin() + index, Tentry{name, std::move(owned)});
  renumber();
  const std::shared_ptr<bool> alive = falive;
  if (list.size() == 1) {
    if (fsupress)
      fsel = t;
    else
      setSel(t);
    if (!*alive) return nullptr;
  }
  firstTab = 0;
  redrawtabs();
  return t;
}

void Ttabs::renumber() {
  for (size_t i = 0; i < list.size(); ++i) list[i].tab->index = int32_t(i);
}

void Ttabs::forget(const Ttab* t) {
  if (hit == t) hit = nullptr;
  if (foldsel == t) foldsel = nullptr;
  if (fsel == t) fsel = nullptr;
}

bool Ttabs::holds(const Ttab* t, uint64_t serial) const {
  for (const Tentry& e : list)
    if (e.tab.get() == t) return e.tab->serial == serial;
  return false;
}

// After the tab at `index` left the list: a selected one passes the
// selection to the tab before it (the new first one when it was first).
void Ttabs::moveSelAfterRemoval(int32_t index, bool wasSel) {
  if (!wasSel) return;
  if (list.empty()) {
    fsel = nullptr;
    return;
  }
  setSel(list[size_t(std::max(index - 1, 0))].tab.get());
}

void Ttabs::delete_(int32_t index) {
  if (index < 0 || index >= getcount()) return;
  std::unique_ptr<Ttab> owned = std::move(list[size_t(index)].tab);
  list.erase(list.begin() + index);
  const bool wasSel = owned.get() == fsel;
  forget(owned.get());
  owned.reset();
  renumber();
  moveSelAfterRemoval(index, wasSel);
}

Ttab* Ttabs::cut(int32_t index) {
  if (index < 0 || index >= getcount()) return nullptr;
  std::unique_ptr<Ttab> owned = std::move(list[size_t(index)].tab);
  list.erase(list.begin() + index);
  Ttab* t = owned.release();
  const bool wasSel = t == fsel;
  forget(t);
  t->fhost = nullptr;
  t->selected = false;
  if (Tcontrol* p = t->page(); p && p->Parent() == this) {
    p->Hide();
    p->SetParent(nullptr);
  }
  if (t->fsub) {
    t->fsub->Hide();
    t->fsub->SetParent(nullptr);
  }
  if (t->menuBut) {
    delete t->menuBut;
    t->menuBut = nullptr;
  }
  renumber();
  moveSelAfterRemoval(index, wasSel);
  return t;
}

void Ttabs::paste(const std::string& name, Ttab* tab) {
  if (!tab || indexOf(tab) >= 0) return;
  tab->fhost = this;
  tab->index = getcount();
  list.push_back({name, std::unique_ptr<Ttab>(tab)});
  if (list.size() == 1) {
    if (fsupress)
      fsel = tab;
    else
      tab->selected = true;
  }
  if (tab->fsub) tab->fsub->SetParent(this);
  if (Tcontrol* p = tab->page()) tab->setPage(p);
  firstTab = 0;
  if (!fsupress) redrawtabs();
}

void Ttabs::swap(int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= getcount() || b >= getcount() || a == b) return;
  std::swap(list[size_t(a)], list[size_t(b)]);
  renumber();
}

void Ttabs::clear() {
  std::vector<Tentry> gone;
  gone.swap(list);
  firstTab = 0;
  fsel = foldsel = hit = nullptr;
  gone.clear();
}

Ttab* Ttabs::gettab(int32_t index) const {
  if (index < 0 || index >= getcount()) return nullptr;
  return list[size_t(index)].tab.get();
}

Ttab* Ttabs::getIDtab(int32_t id) const {
  const int32_t i = IndexOfID(id);
  return i < 0 ? nullptr : list[size_t(i)].tab.get();
}

int32_t Ttabs::IndexOfID(int32_t id) const {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].tab->id == id) return int32_t(i);
  return -1;
}

int32_t Ttabs::IndexOfPage(const Tcontrol* page) const {
  if (!page) return -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].tab->page() == page) return int32_t(i);
  return -1;
}

int32_t Ttabs::indexOf(const Ttab* tab) const {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].tab.get() == tab) return int32_t(i);
  return -1;
}

int32_t Ttabs::getVcount() const {
  int32_t n = 0;
  for (const Tentry& e : list)
    if (e.tab->enabled) ++n;
  return n;
}

std::string Ttabs::getname(int32_t index) const {
  if (index < 0 || index >= getcount()) return std::string();
  return list[size_t(index)].name;
}

void Ttabs::setname(int32_t index, const std::string& name) {
  if (index >= 0 && index < getcount()) list[size_t(index)].name = name;
}

std::vector<std::string> Ttabs::names() const {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const Tentry& e : list) out.push_back(e.name);
  return out;
}

int32_t Ttabs::getid() const {
  return fsel ? fsel->id : -1;
}

void Ttabs::setid(int32_t id) {
  if (Ttab* t = getIDtab(id)) setSel(t);
}

// ---------------------------------------------------------------------------
// Row layout and drawing

void Ttabs::setRowFont(Tcanvas& cv) {
  std::string name = osScreen().ffontname;
  if (name == "Muli" && os.fgraphics && os.fgraphics->fontInstalled("Istok Web"))
    name = "Istok web";
  cv.Font.Name = name;
  cv.Font.SetSize(ffontsize);
  cv.Font.Style = 0;
}

// Boxes of the shown tabs from x on (step 7 of the layout); answers the end
// x. A tab not shown keeps no box. With make, tabs with onMenu get their
// drop-down button the first time.
int32_t Ttabs::measure(Tcanvas& cv, int32_t x, int32_t margin, int32_t gap) {
  const int32_t rh = gettabheight();
  for (Tentry& e : list) {
    Ttab& t = *e.tab;
    if (!t.enabled) {
      t.leftx = x;
      t.tabbox = TRect{};
      continue;
    }
    int32_t w = cv.TextWidth(t.dynaCaption.empty() ? e.name : e.name + " [" + t.dynaCaption + "]");
    int32_t iconW = 0;
    if (t.onIcon || t.onMenu) {
      iconW = osScreen().gp(11);
      w += iconW + osScreen().gp(4);
    }
    if (ischoice) w += osScreen().gp(10);
    const TRect box =
        e.name.empty() ? TRect{x, 4, x + rh - 4, rh} : TRect{x, 4, x + w + 2 * margin, rh};
    if (iconW > 0) {
      const int32_t g4 = osScreen().gp(4), g3 = osScreen().gp(3);
      t.iconRect =
          TRect{box.right - iconW - g4, box.top + g3, box.right - g4, box.top + g3 + iconW};
    }
    t.tabbox = box;
    t.leftx = x;
    x = box.right + gap;
  }
  return x;
}

void Ttabs::drawTab(Tcanvas& cv, Ttab& t, int32_t margin) {
  (void)margin;
  const std::string& name = list[size_t(t.index)].name;
  const bool gray = t.grayed || grayed || !fenabled;
  const int32_t iconW = (t.onIcon || t.onMenu) ? osScreen().gp(11) : 0;
  const TRect b = t.tabbox;
  const int32_t mid = (b.left + b.right) / 2;
  cv.Pen.Handle.reset();
  cv.Pen.Style = psSolid;
  cv.Pen.Width = 1;
  cv.Brush.Style = bsSolid;
  if (t.selected) {
    cv.Pen.Color = gray ? kTabSilver : (t.selectColour >= 0 ? t.selectColour : highLightColour);
    cv.Brush.Color = gray ? kTabGreyedFill : selTabColour;
    tabShape(cv, TRect{b.left + 1, b.top + 1, b.right - 1, b.bottom}, 1);
    if (t.onIcon) t.onIcon(&t);
    if (fcentre) {
      const int32_t c = gray ? kTabSilver : osBlend().FadeColour(kTabBlue, kTabWhite, 60);
      tabLine(cv, centreIndent, 0, centreIndent, 2, c, 2);
      tabLine(cv, centreIndent, 2, mid, 2, c, 2);
      tabLine(cv, mid, 2, mid, b.top, c, 2);
    }
    if (withCentreVtab) {
      tabLine(cv, mid, b.top, mid, osScreen().gp(1), kTabBlue, 2);
      tabLine(cv, mid, osScreen().gp(1), 0, osScreen().gp(1), kTabBlue, 2);
    }
  } else {
    if (gray)
      cv.Pen.Handle = osCanvas().dottedpen(kTabSilver);
    else
      cv.Pen.Color = kTabGrey;
    cv.Brush.Color = name.empty() ? t.tabcolour : osBlend().FadeColour(t.tabcolour, 0, 2);
    tabShape(cv, b, 1);
    cv.Pen.Handle.reset();
    if (t.onIcon) t.onIcon(&t);
  }

  // The choice mark.
  int32_t m = 0;
  if (ischoice) {
    m = osScreen().gp(10);
    TsymbolMark mark;
    if (symbolMark("Wingdings", t.selected ? char16_t(164) : char16_t(161), mark)) {
      const TcanvasFont keep = cv.Font;
      cv.Font.Name = mark.face;
      cv.Font.Color = t.selected ? 0x00B400 : 0xC8C8FF;
      cv.Brush.Style = bsClear;
      const int32_t th = cv.TextHeight(mark.text);
      cv.TextOut(b.left + osScreen().gp(3), (b.top + b.bottom - th) / 2, mark.text);
      cv.Font = keep;
    }
  }

  // The name, or a plus sign for an unnamed tab without an icon.
  if (name.empty() && !t.onIcon) {
    const int32_t u = b.width() / 2, k = u / 6, v = u - k;
    cv.Pen.Color = t.fontcolour;
    cv.Brush.Color = t.fontcolour;
    cv.Brush.Style = bsSolid;
    cv.FillRect(TRect{b.left + 4 * k, b.top + v, b.right - 4 * k, b.bottom - v});
    cv.FillRect(TRect{b.left + v, b.top + 4 * k, b.right - v, b.bottom - 4 * k});
    return;
  }
  const std::string shown = t.dynaCaption.empty() ? name : name + " [" + t.dynaCaption + "]";
  const int32_t tw = cv.TextWidth(shown);
  const int32_t x = (m + b.right + b.left - iconW - tw) / 2;
  const int32_t y = (b.top + b.bottom) / 2;
  cv.Brush.Style = bsClear;
  auto put = [&](int32_t px, int32_t py, int32_t c) {
    cv.Font.Color = c;
    if (fontman)
      fontman->VcentredBracketText(cv, px, py, name, t.dynaCaption);
    else
      cv.TextOut(px, py - cv.TextHeight(shown) / 2, shown);
  };
  if (gray) {
    put(x - 1, y - 1, kTabWhite);
    put(x + 1, y + 1, kTabWhite);
    put(x, y, kTabEmboss);
  } else {
    put(x, y, t.selected ? kTabWhite : t.fontcolour);
  }
}

void Ttabs::redrawtabs() {
  try {
    layoutRow();
  } catch (...) {
    // The row keeps what was drawn.
  }
}

// Lays the row out and draws it into bm (the steps are numbered as the
// contract of the row layout gives them).
void Ttabs::layoutRow() {
  if (!bm) return;
  const int32_t W = Width(), rh = gettabheight();
  if (W <= 0 || rh <= 0) return;
  if ((bm->Width() != W || bm->Height() != rh) && !bm->SetSize(W, rh)) return;
  Tcanvas& cv = bm->Canvas();
  if (!cv.Handle()) return;

  // 1-2: count the shown tabs; a selected tab that is not shown passes the
  // selection to the first shown one, whose selection lays the row out.
  showing = getVcount();
  if (fsel && !fsel->enabled) {
    for (Tentry& e : list)
      if (e.tab->enabled) {
        setSel(e.tab.get());
        return;
      }
    return;
  }

  // 3: margin and gap.
  const int32_t def = std::max(osScreen().fontsize(), 1);
  int32_t margin, gap;
  if (tight) {
    margin = osScreen().gp(double(ffontsize) * 4 / def);
    gap = 2;
  } else {
    margin = osScreen().gp(double(ffontsize) * 6 / def);
    gap = osScreen().gp(double(ffontsize) * 4 / def);
  }
  setRowFont(cv);

  // 4: centring.
  if (centred || fcentre) {
    const int32_t pl = Parent() ? Parent()->Left() : 0;
    if (centred)
      centreIndent = W / 2 - pl;
    else
      centreIndent = (fcentre->tabbox.left + fcentre->tabbox.right) / 2 - (pl + Left());
    if (centreIndent != 0) {
      const int32_t endx = measure(cv, 0, margin, gap);
      const int32_t half = (endx - 4) / 2;
      leftIndent = centreIndent - half;
      if (leftIndent + 2 * half > W - 8) leftIndent = W - 2 * half - 8;
      if (leftIndent < 0) leftIndent = 0;
    }
  }

  // 5: background, gradient and base line; tabs are clipped to x >= leftIndent.
  cv.Pen.Handle.reset();
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = backcolour;
  cv.FillRect(TRect{0, 0, W, rh});
  g->gradBox(cv, TRect{0, rh / 2, W, rh}, backcolour, backcolour2);
  tabLine(cv, 0, rh - 1, W, rh - 1,
          baseLineColour >= 0 ? baseLineColour : osBlend().FadeColour(backcolour2, kTabDarkNavy, 3),
          1);
  TtabClipScope clip(cv.Handle());
  cv.Handle()->IntersectClipRect(leftIndent, 0, W, rh);

  // 6-8: boxes, then the tabs drawn scrolled so that firstTab starts at 0.
  int32_t endx = leftIndent + 2;
  int32_t shift = 0;
  if (!(showing == 1 && fHideSingle)) {
    endx = measure(cv, leftIndent + 2, margin, gap);
    if (firstTab > 0 && firstTab < getcount()) shift = list[size_t(firstTab)].tab->leftx;
    for (size_t i = 0; i < list.size(); ++i) {
      Ttab& t = *list[i].tab;
      if (!t.enabled) continue;
      t.tabbox.left -= shift;
      t.tabbox.right -= shift;
      t.iconRect.left -= shift;
      t.iconRect.right -= shift;
      if (t.onMenu && !t.menuBut) {
        t.menuBut = new Tbutton(this);
        t.menuBut->option = but_down;
        t.menuBut->autoSize = false;
        Ttab* tp = &t;
        t.menuBut->onClick = [tp](void*) {
          if (tp->onMenu) tp->onMenu(tp);
        };
        t.onMenu(&t);
        if (i >= list.size() || list[i].tab.get() != &t) return; // the event changed the list
      }
      if (t.menuBut) {
        t.menuBut->SetBounds(t.iconRect.left, t.iconRect.top - 1, t.iconRect.width(),
                             t.iconRect.height() + 2);
        t.menuBut->Show();
      }
      drawTab(cv, t, margin);
    }

    // 9: the strip's caption.
    if (!caption.empty()) {
      const TcanvasFont keep = cv.Font;
      cv.Font.Color = kTabCaption;
      cv.Font.Style = fsBold;
      cv.Font.SetSize(osScreen().fontsize(10.0));
      cv.Brush.Style = bsClear;
      cv.TextOut(endx - shift + 12, (rh - cv.TextHeight(caption)) / 2, caption);
      cv.Font = keep;
    }
  }

  // 10: the help mark.
  if (!helptopic.empty()) {
    helpbox = TRect{W - rh + 2, 1, W - 2, rh - 3};
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = backcolour;
    cv.FillRect(helpbox);
    const int32_t s = std::max(rh - 4, 1);
    if (!helpbm || helpbm->Width() != s) {
      helpbm = std::make_unique<Tbitmap>(s, s);
      Tcanvas& h = helpbm->Canvas();
      h.Brush.Color = backcolour;
      h.FillRect(TRect{0, 0, s, s});
      h.Pen.Color = kTabBlue;
      h.Brush.Color = kTabWhite;
      h.Ellipse(1, 1, s - 1, s - 1);
      h.Font.Name = osScreen().ffontname;
      h.Font.Style = fsBold;
      h.Font.Color = kTabBlue;
      h.Font.Height = -std::max(s * 2 / 3, 4);
      h.Brush.Style = bsClear;
      h.TextOut((s - h.TextWidth("?")) / 2, (s - h.TextHeight("?")) / 2, "?");
      helpbm->Transparent = true;
      helpbm->TransparentColor = TColor(backcolour);
    }
    cv.Draw(helpbox.left, helpbox.top, *helpbm);
  }

  // 11: clipping ends; a sub-strip names its owning tab left of its row.
  clip.end();
  Ttab* first = nullptr;
  Ttab* last = nullptr;
  for (Tentry& e : list)
    if (e.tab->enabled) {
      if (!first) first = e.tab.get();
      last = e.tab.get();
    }
  if (fcentre && fcentre->fhost && first) {
    const std::string own = fcentre->fhost->getname(fcentre->index);
    cv.Font.Color = kTabSilver;
    cv.Brush.Style = bsClear;
    const int32_t right = first->tabbox.left - osScreen().gp(10) - (withDropDown ? rh : 0);
    cv.TextOut(right - cv.TextWidth(own),
               (first->tabbox.top + first->tabbox.bottom - cv.TextHeight(own)) / 2, own);
  }

  // 12: extent and scroll arrows.
  fextent = endx - 4;
  const int32_t c = helptopic.empty() ? 0 : rh;
  const bool arrows = Width() - c < fextent;
  leftBut->SetVisible(arrows);
  rightBut->SetVisible(arrows);
  rightBut->setEnabled(last && leftBut->Left() < last->tabbox.right);

  // 13: the drop-down mark.
  if (withDropDown && getcount() > 1 && first) {
    const int32_t k = tabRound(rh * 0.7);
    const int32_t x0 = std::max(first->tabbox.left - osScreen().gp(2) - k, 0);
    dropBox = TRect{x0, first->tabbox.top, x0 + k, rh};
    cv.Pen.Handle.reset();
    cv.Pen.Color = kTabWhite;
    cv.Pen.Width = 1;
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = kTabCaption;
    tabShape(cv, dropBox, 1);
    const int32_t g3 = osScreen().gp(3);
    for (int32_t y = dropBox.top + g3; y < dropBox.bottom - g3; y += 3)
      tabLine(cv, dropBox.left + g3, y, dropBox.right - g3, y, kTabWhite, 1);
  }

  // 14: pages narrower than the strip.
  if (!DrawOnly)
    for (size_t i = 0; i < list.size(); ++i) {
      Ttab* t = list[i].tab.get();
      if (t->page() && (maxWidth > 0 || t->maxwidth > 0) && t->maxwidth != -1) setPagesize(t);
    }

  // 15.
  leftBut->setEnabled(firstTab > 0);
  if (onPostDraw) onPostDraw(&cv);
  InvalidateRect(TRect{0, 0, Width(), rh});
}

// ---------------------------------------------------------------------------
// Full layout, pages and sub-strips

void Ttabs::placeSub(Ttab& t) {
  if (!t.fsub) return;
  const int32_t rh = gettabheight();
  if (t.fsub->Parent() != this) t.fsub->SetParent(this);
  t.fsub->SetBounds(1, rh, Width() - 2, rh);
  t.fsub->SetVisible(t.selected);
}

void Ttabs::doResize() {
  if (!bm || !Parent()) return;
  const std::shared_ptr<bool> alive = falive;
  const int32_t rh = gettabheight();
  // 1.
  firstTab = 0;
  if (Width() > 0) bm->SetSize(Width(), rh);
  if (fcentre) setCentre(fcentre);
  redrawtabs();
  if (!*alive) return;
  // 2: scroll until the selected tab fits (stopping when it is the first shown).
  const int32_t W = Width();
  if (fsel && W > 300) {
    try {
      while (*alive && fsel && W < fsel->tabbox.right && firstTab < fsel->index) {
        ++firstTab;
        redrawtabs();
      }
    } catch (...) {
    }
    if (!*alive) return;
  }
  // 3: sub-strips and pages.
  for (size_t i = 0; i < list.size(); ++i) {
    Ttab* t = list[i].tab.get();
    const uint64_t serial = t->serial;
    t->setwithsub(t->fwithsubtabs);
    Tcontrol* p = t->page();
    if (!p) continue;
    const int32_t y = t->fsub ? rh : t->topEdge;
    const bool noLimit = t->maxwidth == -1 || (maxWidth <= 0 && t->maxwidth <= 0);
    if (noLimit)
      p->SetBounds(pageIndent + t->leftIndent + 1, rh + y, W - pageIndent - t->leftIndent - 2,
                   Height() - rh - y - 1);
    else
      setPagesize(t);
    if (t->onResize) t->onResize(t);
    if (!*alive) return;
    if (!holds(t, serial)) break; // the event changed the list
  }
  // 4: the scroll arrows, or the single page over the whole strip.
  if (!(showing == 1 && fHideSingle)) {
    const int32_t k = tabRound(rh * 0.7);
    const int32_t c = helptopic.empty() ? 0 : rh;
    leftBut->SetBounds(W - 2 * k - c, 0, k, rh);
    rightBut->SetBounds(W - k - c, 0, k, rh);
  } else {
    for (Tentry& e : list) {
      Ttab* t = e.tab.get();
      if (!t->enabled) continue;
      if (Tcontrol* p = t->page()) {
        const int32_t y = t->fsub ? rh : 0;
        p->SetBounds(pageIndent + t->leftIndent + 1, y, W - pageIndent - t->leftIndent - 2,
                     Height() - y - 1);
      }
      break;
    }
  }
}

// The page-width rule: a page narrower than the strip is centred under its
// tab (no further left than the tab's leftIndent, no further right than the
// strip's edge); a positive Tag below the available height sets the height.
void Ttabs::setPagesize(Ttab* tab) {
  if (!tab) return;
  Tcontrol* p = tab->page();
  if (!p) return;
  const int32_t W = Width(), rh = gettabheight();
  int32_t h = Height() - rh - 1;
  if (p->Tag > 0 && p->Tag < h) h = int32_t(p->Tag);
  int32_t w = 0;
  if (tab->maxwidth > 0 && tab->maxwidth < W)
    w = tab->maxwidth;
  else if (maxWidth > 0 && maxWidth < W)
    w = maxWidth;
  TRect r;
  if (w > 0) {
    int32_t x = (tab->tabbox.left + tab->tabbox.right) / 2 - w / 2;
    x = std::max(x, tab->leftIndent);
    x = std::min(x, W - w);
    r = TRect{x, rh, x + w, rh + h};
  } else {
    const int32_t x = pageIndent + tab->leftIndent + 1;
    r = TRect{x, rh, x + W - pageIndent - tab->leftIndent - 2, rh + h};
  }
  if (p->BoundsRect() != r) p->SetBounds(r.left, r.top, r.width(), r.height());
  Invalidate();
}

// ---------------------------------------------------------------------------
// Paint

// Hatches the areas beside and below a page narrowed by a page-width limit;
// with no page shown, everything below the row.
void Ttabs::hatchMargins(Tcanvas& canvas) {
  leftRect = rightRect = TRect{};
  const int32_t W = Width(), H = Height(), rh = gettabheight();
  bool limited =
      (maxWidth > 0 && maxWidth < W) || (fsel && fsel->maxwidth > 0 && fsel->maxwidth < W);
  if (fsel && fsel->maxwidth == -1) limited = false;
  if (!limited) return;
  Tcontrol* p = fsel ? fsel->page() : nullptr;
  if (!p || !p->Visible()) {
    osCanvas().NullFill(canvas, TRect{0, rh, W, H}, kTabHatch, kTabHatchBack);
    return;
  }
  const TRect pr = p->BoundsRect();
  leftRect = TRect{0, rh, pr.left, H};
  rightRect = TRect{pr.right, rh, W, H};
  if (leftRect.width() > 0) osCanvas().NullFill(canvas, leftRect, kTabHatch, kTabHatchBack);
  if (rightRect.width() > 0) osCanvas().NullFill(canvas, rightRect, kTabHatch, kTabHatchBack);
  if (pr.bottom < H)
    osCanvas().NullFill(canvas, TRect{pr.left, pr.bottom, pr.right, H}, kTabHatch, kTabHatchBack);
  tabLine(canvas, pr.left - 1, rh, pr.left - 1, H, kTabSilver, 1);
  tabLine(canvas, pr.right, rh, pr.right, H, kTabSilver, 1);
  if (pr.bottom < H)
    tabLine(canvas, pr.left - 1, pr.bottom, pr.right + 1, pr.bottom, kTabSilver, 1);
}

void Ttabs::Paint(Tcanvas& canvas) {
  Tcontrol::Paint(canvas);
  if (bm && !bm->Empty()) {
    const int32_t rh = bm->Height();
    int32_t right = leftBut && leftBut->Visible() ? leftBut->Left() : Width();
    right = std::clamp(right, 0, bm->Width());
    canvas.CopyRect(TRect{0, 0, right, rh}, bm->Canvas(), TRect{0, 0, right, rh});
    if (hit && hit->enabled && os.blend()) {
      TRect r = hit->tabbox;
      r.right = std::min(r.right, right);
      if (r.width() > 0 && r.height() > 0) Tint(*os.blend(), canvas, r, 0x0000FF, 3);
    }
  }
  hatchMargins(canvas);
  if (withCentreVtab && fsel && fsel->enabled) {
    const int32_t mid = (fsel->tabbox.left + fsel->tabbox.right) / 2;
    tabLine(canvas, mid, fsel->tabbox.top, mid, osScreen().gp(1), kTabBlue, 2);
    tabLine(canvas, mid, osScreen().gp(1), 0, osScreen().gp(1), kTabBlue, 2);
  }
  canvas.Pen.Width = 1;
  if (onPostPaint) onPostPaint(&canvas);
  if (fsel && fsel->onPostPaint) fsel->onPostPaint(&canvas);
}

} // namespace korvane
