// The tabbed main-window base: tabs and buttons, selection, the tab row's
// layout, the delayed layout after maximising, the divider and activation.
#include "ui/frame/r_tabForm.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"

namespace korvane {

namespace {

std::string tabFontName() {
  return fontman && !fontman->SansSerif().empty() ? fontman->SansSerif() : std::string("Arial");
}

TColorRef tabDarken(TColorRef c, double percent) {
  return TColorRef(osBlend().FadeColour(int32_t(c), 0, percent));
}

} // namespace

TformTab::TformTab(TtabForm* owner) : TZQcontrol(owner), form(owner) {
  bm = std::make_unique<Tbitmap>(1, 1);
  selcolour = TColorRef(osBlend().selColour);
  SetBounds(0, 0, osScreen().gp(16), osScreen().gp(18));
}

TformTab::~TformTab() = default;

void TformTab::setname(const std::string& value) {
  fname = value;
  Tcanvas& c = bm->Canvas();
  c.Font.Name = tabFontName();
  c.Font.SetSize(osScreen().fontsize());
  SetWidth(c.TextWidth(value) + osScreen().gp(16));
}

void TformTab::setshort(bool value) {
  fshort = value;
  SetHeight(osScreen().gp(value ? 16 : 18));
}

void TformTab::redraw() {
  const int32_t w = std::max(1, Width()), h = std::max(1, Height());
  bm->SetSize(w, h);
  const bool act = form && form->active;
  const bool sel = form && form->fsel == this;
  TColorRef back, text;
  if (sel) {
    back = act ? selcolour : RGB(128, 128, 128);
    text = clWhite;
  } else if (act && usable()) {
    back = nonselcolour;
    text = nonSelFontColour;
  } else {
    back = form ? form->disabledColour : clWhite;
    text = RGB(192, 192, 192);
  }
  TColorRef outline, corner;
  if (act && usable()) {
    outline = fshort ? RGB(128, 128, 128) : clBlack;
    corner = backcolour;
  } else {
    outline = tabDarken(back, 50);
    corner = tabDarken(back, 25);
  }
  Tcanvas& c = bm->Canvas();
  c.Pen.Color = outline;
  c.Pen.Width = 1;
  c.Brush.Color = back;
  c.Brush.Style = bsSolid;
  c.Rectangle(0, 0, w, h);
  c.Font.Name = tabFontName();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = text;
  c.Brush.Style = bsClear;
  c.TextOut(osScreen().gp(8), (h - c.TextHeight(fname)) / 2, fname);
  c.Brush.Style = bsSolid;
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {w - 1, 0}, {w - 2, 0}, {w - 1, 1}})
    c.SetPixel(x, y, corner);
  c.SetPixel(1, 1, outline);
  c.SetPixel(w - 2, 1, outline);
  c.Pen.Color = clBlack;
  c.MoveTo(0, h - 1);
  c.LineTo(w, h - 1);
  Invalidate();
}

void TformTab::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Draw(0, 0, *bm);
}

TformButton::TformButton(TtabForm* owner) : TZQcontrol(owner), form(owner) {
  bm = std::make_unique<Tbitmap>(1, 1);
  SetBounds(0, 0, osScreen().gp(16), osScreen().gp(18));
}

TformButton::~TformButton() = default;

void TformButton::setname(const std::string& value) {
  fname = value;
  Tcanvas& c = bm->Canvas();
  c.Font.Name = tabFontName();
  c.Font.SetSize(osScreen().fontsize());
  int32_t w = value.empty() ? osScreen().gp(16) : c.TextWidth(value) + osScreen().gp(8);
  if (!value.empty() && ftype >= 1 && ftype <= 6) w += osScreen().gp(12);
  SetWidth(w);
}

void TformButton::setType(int32_t value) {
  ftype = value;
  setname(fname);
}

void TformButton::setProhibit(bool value) {
  fProhibit = value;
  SetEnabled(!value);
}

void TformButton::redraw() {
  const int32_t w = std::max(1, Width()), h = std::max(1, Height());
  bm->SetSize(w, h);
  TColorRef back, line;
  if (!active) {
    back = RGB(220, 220, 220);
    line = RGB(192, 192, 192);
  } else if (Enabled()) {
    back = TColorRef(osBlend().FadeColour(int32_t(colour), int32_t(clWhite), 25));
    line = RGB(60, 60, 160);
  } else {
    back = TColorRef(osBlend().FadeColour(int32_t(colour), int32_t(clWhite), 50));
    line = RGB(192, 192, 192);
  }
  Tcanvas& c = bm->Canvas();
  c.Brush.Color = back;
  c.Brush.Style = bsSolid;
  c.FillRect({0, 0, w, h});
  c.Pen.Color = line;
  c.Pen.Style = psDot;
  c.Brush.Style = bsClear;
  c.Rectangle(0, 0, w, h);
  c.Pen.Style = psSolid;
  c.Font.Name = tabFontName();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = line;
  c.TextOut(osScreen().gp(4), (h - c.TextHeight(fname)) / 2, fname);
  const TColorRef glyph = Enabled() && active ? RGB(0, 0, 255) : line;
  int32_t k = h / 4;
  const int32_t cx = w + k - osScreen().gp(fname.empty() ? 14 : 12), cy = h / 2;
  c.Brush.Color = glyph;
  c.Brush.Style = bsSolid;
  if (ftype == 1 || ftype == 5 || ftype == 2 || ftype == 6) {
    if (ftype == 1) --k;
    c.FillRect({cx - k, cy - 1, cx + k, cy + 1});
    if (ftype == 1 || ftype == 5) c.FillRect({cx - 1, cy - k, cx + 1, cy + k + 1});
  } else if (ftype == 3 || ftype == 4) {
    c.Font.Name = "Arial";
    c.Font.Color = glyph;
    c.Brush.Style = bsClear;
    c.TextOut(w - osScreen().gp(fname.empty() ? 14 : 12), (h - c.TextHeight("A")) / 2,
              ftype == 3 ? "\u25BA" : "\u25C4");
  }
  if (fProhibit) {
    c.Pen.Color = RGB(255, 160, 160);
    for (int32_t y = 0; y < h; y += 3) {
      c.MoveTo(0, y);
      c.LineTo(h - y, h);
    }
  }
  c.Brush.Style = bsSolid;
  Invalidate();
}

void TformButton::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Draw(0, 0, *bm);
}

TtabForm::TtabForm() = default;

TtabForm::~TtabForm() {
  if (flayoutCall) Application().CancelCall(flayoutCall);
  b.clear();
  a.clear();
}

void TtabForm::start() {
  TbaseForm::start();
  minXdivide = 200;
  maxXdivide = 400;
  fx = 200;
  setCapH(osScreen().gp(22));
  disabledColour = clWhite;
  onMoveX = [this](TbaseForm*) { doMoveX(); };
  onResize = [this](Tcontrol&) { doTabResize(); };
  onInternalSizeChanged = [this](TbaseForm*) { doTabResize(); };
  onInternalPaint = [this](TbaseForm*) {
    if (paintCanvas) doPaint2(*paintCanvas);
  };
  Tform::onActivate = [this](Tform&) {
    wm_ncactivate(true);
    doActivate(true);
  };
  Tform::onDeactivate = [this](Tform&) {
    wm_ncactivate(false);
    doActivate(false);
  };
}

TformTab* TtabForm::add(const std::string& caption, int32_t id) {
  auto t = std::make_unique<TformTab>(this);
  t->backcolour = colour;
  t->setname(caption);
  t->id = id;
  t->onClick = [this](Tcontrol& c) { doClick(&c); };
  a.push_back(std::move(t));
  log("Ttabform add " + std::to_string(id) + " end");
  return a.back().get();
}

TformButton* TtabForm::addLeftButton(const std::string& caption, int32_t id) {
  auto t = std::make_unique<TformButton>(this);
  t->colour = colour;
  t->setname(caption);
  t->id = id;
  t->onClick = [this](Tcontrol& c) { doClick(&c); };
  b.push_back(std::move(t));
  return b.back().get();
}

TformTab* TtabForm::getTab(int32_t index) const {
  return index >= 0 && index < tabCount() ? a[size_t(index)].get() : nullptr;
}

TformTab* TtabForm::find(int32_t id) const {
  TformTab* out = nullptr;
  for (const auto& t : a)
    if (t->id == id) out = t.get();
  return out;
}

void TtabForm::selectTab(int32_t index) {
  if (TformTab* t = getTab(index)) doClick(t);
}

void TtabForm::setSel(TformTab* tab) {
  if (tab == fsel) return;
  fsel = tab;
  redrawtabs(false);
}

void TtabForm::doClick(Tcontrol* sender) {
  if (!sender) return;
  if (std::string(sender->ClassName()) == "TformButton") {
    if (onButton) onButton(sender);
    active = true;
    redrawtabs();
  } else if (std::string(sender->ClassName()) == "TformTab" &&
             static_cast<TformTab*>(sender)->usable()) {
    auto* tab = static_cast<TformTab*>(sender);
    Screen().SetCursor(crHourGlass);
    if (fsel) {
      if (onLeaveTab) onLeaveTab(fsel);
      fsel->currentStatusStr = fstatus;
    }
    fsel = tab;
    if (!tab->page && onNeedpage) onNeedpage(tab);
    if (tab->page)
      tab->page->SetBounds(fclient.left, fclient.top, fclient.width(), fclient.height());
    for (const auto& t : a)
      if (t->page) t->page->SetVisible(t.get() == tab);
    redrawtabs();
    setStatus(tab->currentStatusStr);
    if (onSelect) onSelect(tab);
    priorTab = tab;
  }
  Screen().SetCursor(crDefault);
}

void TtabForm::redrawtabs(bool firstSelection) {
  if (firstSelection && !fsel && !a.empty()) {
    selectTab(0);
    return;
  }
  log("redrawtabs a");
  if (fcapH != osScreen().gp(22)) setCapH(osScreen().gp(22));
  int32_t x = osScreen().gp(fx) + osScreen().gp(4);
  for (const auto& t : a) {
    if (!t->Visible()) continue;
    if (t->Parent() != this) t->SetParent(this);
    t->SetBounds(x, fcapH - t->Height(), t->Width(), t->Height());
    t->redraw();
    x += osScreen().gp(2) + t->Width() + t->spacer;
    statusx = x;
  }
  int32_t w = Width() - 4 * fcapH - statusx - 2;
  if (w <= 10) w = 10;
  if (!onHelp) w += fcapH;
  if (statusBm) statusBm->SetWidth(w);
  fstatusRect = {statusx, 0, statusx + w, fcapH};
  RefreshButtons();
  log("redrawtabs b");
  Invalidate();
}

void TtabForm::RefreshButtons() {
  if (b.empty()) return;
  int32_t x = osScreen().gp(fx) - osScreen().gp(4);
  for (const auto& t : b) {
    if (!t->Visible()) continue;
    if (t->Parent() != this) t->SetParent(this);
    t->SetBounds(x - t->Width(), (fcapH - t->Height()) / 2, t->Width(), t->Height());
    t->active = active;
    t->redraw();
    x -= t->Width() + osScreen().gp(2);
  }
}

void TtabForm::setx(int32_t value) {
  fx = std::clamp(value, minXdivide, std::max(minXdivide, maxXdivide));
  if (dividerBox) xBox = {value - 2, 1, value + 2, fcapH - 1};
}

void TtabForm::setLeftStatus(const std::string& value) {
  if (!active || value == fleft) return;
  fleft = value;
  Invalidate();
}

void TtabForm::doTabResize() {
  TbaseForm::doResize();
  if (!fsel) return;
  if (sizeStatus == 1 || sizeStatus == 3) {
    if (fsel->page) fsel->page->SetLeft(fclient.right + 20);
    Invalidate();
    if (flayoutCall) Application().CancelCall(flayoutCall);
    flayoutCall = Application().CallLater(20, [this] {
      flayoutCall = 0;
      doResize2();
    });
  } else if (sizeStatus == 5) {
    doResize2();
  }
}

void TtabForm::doResize2() {
  sizeStatus = 0;
  Screen().SetCursor(crHourGlass);
  if (fsel && fsel->page)
    fsel->page->SetBounds(fclient.left, fclient.top, fclient.width(), fclient.height());
  if (fsel) doClick(fsel);
  sizeStatus = 0;
  Screen().SetCursor(crDefault);
}

void TtabForm::doPaint2(Tcanvas& c) {
  if (sizeStatus != 1 && sizeStatus != 3) return;
  c.Font.Name = tabFontName();
  c.Font.SetSize(osScreen().fontsize(12.0));
  c.Font.Style = 0;
  c.Font.Color = clBlack;
  c.Brush.Style = bsClear;
  const std::string text = "resizing...";
  const int32_t tw = c.TextWidth(text);
  c.TextOut(fclient.left + (fclient.width() - tw) / 2,
            fclient.top + int32_t(std::lround(fclient.height() * 0.4)), text);
  c.Brush.Style = bsSolid;
}

void TtabForm::Paint(Tcanvas& canvas) {
  TbaseForm::Paint(canvas);
  if (!fleft.empty() && active) {
    canvas.Font.Name = tabFontName();
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Color = RGB(0, 0, 255);
    canvas.Brush.Style = bsClear;
    const int32_t px = osScreen().gp(fx);
    canvas.TextOut(px - 8 - canvas.TextWidth(fleft), (fcapH - canvas.TextHeight(fleft)) / 2, fleft);
    canvas.Brush.Style = bsSolid;
  }
}

void TtabForm::doMoveX() {
  setx(osScreen().shrinkPixels(mouseX));
  TbaseForm::doResize();
}

void TtabForm::doActivate(bool activeNow) {
  active = activeNow;
  redrawtabs(false);
  if (onActivateForm) onActivateForm(this);
}

} // namespace korvane
