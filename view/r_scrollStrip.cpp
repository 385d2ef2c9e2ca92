// TviewScroll: attaching a view control, the scroll ranges from the padded
// extent, the bar, button and coordinate events, the layout and the paint.
#include "view/r_scrollStrip.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_os_screen.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {

int32_t stripRound(double v) {
  return int32_t(std::lround(v));
}

} // namespace

TviewScroll::TviewScroll(Tcontrol* owner) : TZQcontrol(owner) {
  auto bindBar = [this](std::unique_ptr<TZQscrollBar>& bar, bool horiz) {
    bar = std::make_unique<TZQscrollBar>(this);
    bar->setHoriz(horiz);
    bar->onScroll = [this](void* s) { doClick(s); };
    bar->onTrack = [this](void* s) { doClick(s); };
  };
  bindBar(vscroll, false);
  bindBar(hscroll, true);
  auto bindBut = [this](std::unique_ptr<Tbutton>& b, const char* caption) {
    b = std::make_unique<Tbutton>(this);
    b->fcaption = caption;
    b->onClick = [this](void* s) { doClick(s); };
  };
  bindBut(plusBut, "+");
  bindBut(minusBut, "-");
  bindBut(extentBut, "[ ]");
  coordWidth = osScreen().gp(160);
  bm = std::make_unique<Tbitmap>(1, 1, pf24bit);
  onResize = [this](Tcontrol&) { doResize(this); };
}

TviewScroll::~TviewScroll() {
  if (fpp) {
    fpp->view().setbm(nullptr);
    fpp->onCoord = nullptr;
    fpp->fOnUpdateScroll = nullptr;
    fpp->SetParent(fppParent);
  }
}

void TviewScroll::setPP(TviewPanel* panel) {
  if (fpp) {
    fpp->view().setbm(nullptr);
    fpp->onCoord = nullptr;
    fpp->fOnUpdateScroll = nullptr;
    fpp->Hide();
    fpp->SetParent(fppParent);
  }
  fpp = panel;
  if (!fpp) return;
  fppParent = fpp->Parent();
  fpp->view().setbm(bm.get());
  fpp->SetParent(this);
  fpp->onCoord = [this](void* s) { doClick(s); };
  fpp->fOnUpdateScroll = [this](void* s) { doUpdateScroll(s); };
  first = true;
  doResize(this);
}

bool TviewScroll::scrolling() const {
  return hscroll->tracking() || vscroll->tracking();
}

void TviewScroll::updatescroll() {
  if (!fpp) return;
  Tview& v = fpp->view();
  const boxrec& e = v.extent;
  const double d = (e.right - e.left) / 20, f = (e.top - e.bottom) / 20;
  x1 = e.left - d;
  x2 = e.right + d;
  y1 = e.bottom - f;
  y2 = e.top + f;
  const int32_t w = fpp->Width(), h = fpp->Height();
  if (first && w > 0 && h > 0) v.setmp(std::max((x2 - x1) / w, (y2 - y1) / h));
  if (units) decplaces = units->appropriateDecPlaces(v.scale());
  first = false;
  const double mp = v.mp();
  if (mp <= 0) return;
  // Horizontal.
  if (w + 1 >= (x2 - x1) / mp) {
    v.centrex = (x1 + x2) / 2;
    hscroll->setRange(0, 0, 0);
  } else {
    const double l = mp * w;
    if (v.centrex - l / 2 < x1)
      v.centrex = x1 + l / 2;
    else if (v.centrex + l / 2 > x2)
      v.centrex = x2 - l / 2;
    const int32_t page = stripRound(l * 1000 / (x2 - x1));
    hscroll->setRange(0, 1000, page);
    hscroll->SetPosition(stripRound((v.centrex - x1 - l / 2) / (x2 - x1 - l) * (1000 - page)));
  }
  // Vertical, the position running from the top.
  if (h + 1 >= (y2 - y1) / mp) {
    v.centrey = (y1 + y2) / 2;
    vscroll->setRange(0, 0, 0);
  } else {
    const double l = mp * h;
    if (v.centrey - l / 2 < y1)
      v.centrey = y1 + l / 2;
    else if (v.centrey + l / 2 > y2)
      v.centrey = y2 - l / 2;
    const int32_t page = stripRound(l * 1000 / (y2 - y1));
    vscroll->setRange(0, 1000, page);
    vscroll->SetPosition((1000 - page) -
                         stripRound((v.centrey - y1 - l / 2) / (y2 - y1 - l) * (1000 - page)));
  }
  extentBut->SetEnabled(hscroll->Enabled() || vscroll->Enabled());
}

void TviewScroll::doClick(void* sender) {
  if (!fpp) return;
  Tview& v = fpp->view();
  const double mp = v.mp();
  auto redrawNow = [this] {
    fpp->redraw();
    fpp->Repaint();
  };
  if (sender == hscroll.get()) {
    const double span = double(hscroll->Max() - hscroll->PageSize());
    if (span <= 0 || mp <= 0) return;
    const double a = mp * fpp->Width();
    v.centrex = x1 + hscroll->Position() / span * (x2 - x1 - a) + a / 2;
    if (hscroll->tracking()) {
      fpp->dx = -stripRound((v.centrex - fpp->lastx) / mp);
      fpp->Repaint();
    } else {
      fpp->redraw();
      fpp->dx = 0;
      fpp->Repaint();
    }
  } else if (sender == vscroll.get()) {
    const double span = double(vscroll->Max() - vscroll->PageSize());
    if (span <= 0 || mp <= 0) return;
    const double a = mp * fpp->Height();
    v.centrey = y1 + (1 - vscroll->Position() / span) * (y2 - y1 - a) + a / 2;
    if (vscroll->tracking()) {
      fpp->dy = stripRound((v.centrey - fpp->lasty) / mp);
      fpp->Repaint();
    } else {
      fpp->redraw();
      fpp->dy = 0;
      fpp->Repaint();
    }
  } else if (sender == plusBut.get() || sender == minusBut.get()) {
    v.setmp(sender == plusBut.get() ? mp / 2 : mp * 2);
    updatescroll();
    redrawNow();
  } else if (sender == extentBut.get()) {
    first = true;
    updatescroll();
    redrawNow();
  } else if (sender == fpp) {
    if (onCoord) {
      onCoord(this);
    } else if (units) {
      const int32_t saved = units->LinearDecPlaces;
      units->LinearDecPlaces = decplaces;
      coordStr = units->CoordStr(v.worldx, v.worldy, v.scale(), linearUnit, true);
      units->LinearDecPlaces = saved;
    }
    InvalidateRect(coordBox);
  }
}

void TviewScroll::doResize(void*) {
  const int32_t w = osScreen().gp(18), W = Width(), H = Height();
  if (fpp) {
    fpp->setBounds(0, 0, std::max(1, W - w), std::max(1, H - w));
    bm->SetSize(std::max(1, fpp->Width()), std::max(1, fpp->Height()));
    fpp->view().box = TRect{0, 0, fpp->Width(), fpp->Height()};
    fpp->Show();
  }
  plusBut->SetBounds(0, H - w, w, w);
  minusBut->SetBounds(w, H - w, w, w);
  extentBut->SetBounds(2 * w, H - w, w, w);
  coordBox = TRect{3 * w, H - w, 3 * w + coordWidth, H};
  hscroll->SetBounds(3 * w + coordWidth, H - w + 2, std::max(1, W - 4 * w - coordWidth), w - 2);
  vscroll->SetBounds(W - w + 2, 0, w - 2, std::max(1, H - w));
  updatescroll();
}

void TviewScroll::updateView(void*) {
  updatescroll();
  if (!fpp) return;
  fpp->redraw();
  fpp->Repaint();
}

void TviewScroll::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(Color());
  canvas.FillRect(TRect{0, 0, Width(), Height()});
  canvas.Font.SetSize(osScreen().fontsize());
  if (fpp) {
    // A line along the control's bottom and right edges, one pixel outside them.
    const int32_t r = fpp->Left() + fpp->Width(), b = fpp->Top() + fpp->Height();
    canvas.Pen.Color = clBlack;
    canvas.MoveTo(fpp->Left(), b);
    canvas.LineTo(r, b);
    canvas.LineTo(r, fpp->Top() - 1);
  }
  canvas.FillRect(coordBox);
  const int32_t th = canvas.TextHeight("0");
  canvas.Brush.Style = bsClear;
  canvas.TextOut(coordBox.left + 4, coordBox.top + (Height() - coordBox.top - th) / 2, coordStr);
}

} // namespace korvane
