// Tab strips: the selection (Ttabs::setSel), scrolling (doLeft, doRight),
// the mouse (hit test, hover hint, clicks, leaving), and the rescale message.
#include <algorithm>

#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_tabs.h"

namespace korvane {

namespace {

constexpr int32_t kSelSilver = 0xC0C0C0;
constexpr int32_t kSelHintColour = 0xE6FFFF; // #FFFFE6

} // namespace

// Selects a tab of this strip (a tab of another strip, or none, is
// ignored). Pending messages are processed on the way, so events of other
// controls may run in the middle: when one of them frees the tab, clears or
// frees the strip, the selection ends there without touching either.
// onNeedPage failing (throwing) ends the selection with nothing changed.
void Ttabs::setSel(Ttab* tab) {
  if (!tab || indexOf(tab) < 0) return;
  const std::shared_ptr<bool> alive = falive;
  const uint64_t serial = tab->serial;
  auto gone = [&] { return !*alive || !holds(tab, serial); };
  std::string step = "a";
  try {
    // 1-2.
    baseLineColour = tab->baseLineColour == -1 ? kSelSilver : tab->baseLineColour;
    if (ph) {
      ph->hide();
      ph->bm = nullptr;
      Application().ProcessMessages();
      if (gone()) return;
      hit = nullptr;
    }

    // 3: pages made on first use.
    step = "a-a1";
    if (!tab->page() && tab->onNeedPage) {
      try {
        tab->onNeedPage(tab);
      } catch (...) {
        return;
      }
      if (gone()) return;
    }

    // 4: leave the old tab.
    step = "a-a2";
    foldsel = fsel;
    if (Ttab* old = foldsel) {
      try {
        if (old->onLeave) old->onLeave(old);
      } catch (...) {
        yo("bb");
      }
      if (gone()) return;
      // The event may have freed the old tab (forget() cleared foldsel then).
      if (foldsel == old)
        if (Tcontrol* p = old->page()) p->Hide();
    }
    if (onPreSelect) onPreSelect(tab);
    if (gone()) return;
    fsel = tab;

    // 5: a menu tab only reports.
    if (tab->isMenu) {
      for (Tentry& e : list) e.tab->selected = e.tab.get() == tab;
      try {
        if (onTab) onTab(tab);
      } catch (...) {
      }
      return;
    }

    // 6: flags, row, pages, sub-strips and groups. Pending messages are
    // handled once the new page shows: a click that waited behind the one on
    // the tab is meant for that page, and with the old page hidden and the
    // new one not yet shown it would land on none.
    for (Tentry& e : list) e.tab->selected = e.tab.get() == tab;
    redrawtabs();
    if (gone()) return;
    std::vector<std::pair<Ttab*, uint64_t>> snapshot;
    snapshot.reserve(list.size());
    for (Tentry& e : list) snapshot.emplace_back(e.tab.get(), e.tab->serial);
    for (auto [t, tserial] : snapshot) {
      if (!holds(t, tserial)) continue;
      const std::string ix = std::to_string(t->index);
      step = "a1" + ix;
      t->selected = t == tab;
      if (Tcontrol* p = t->page()) {
        if (t->selected && t->onPreDisplay) t->onPreDisplay(p);
        if (gone()) return;
        if (!holds(t, tserial)) continue;
        if (Tcontrol* q = t->page()) q->SetVisible(t->selected);
      }
      step = "a2" + ix;
      if (t->fsub) {
        t->fsub->setCentre(t);
        placeSub(*t);
      }
      step = "a3" + ix;
      if (t->selected) t->enabled = true;
    }
    Application().ProcessMessages();
    if (gone()) return;
    if (tab->group > 0)
      for (Tentry& e : list)
        if (e.tab->group == tab->group) e.tab->enabled = e.tab->selected;

    // 7: scroll until the tab ends left of the arrows (stopping when it is
    // the first shown).
    step = "b";
    try {
      if (Width() < fextent && Width() > 100)
        while (leftBut->Left() < tab->tabbox.right && firstTab < tab->index) {
          ++firstTab;
          redrawtabs();
          if (gone()) return;
        }
    } catch (...) {
    }
    if (gone()) return;

    // 8: report; a sub-strip without its own handler reports to its host's.
    step = "c";
    try {
      if (onTab)
        onTab(tab);
      else if (fcentre && fcentre->fwithsubtabs && fcentre->fhost && fcentre->fhost->onTab)
        fcentre->fhost->onTab(tab);
    } catch (...) {
    }
    if (gone()) return;

    // 9-10.
    step = "c1";
    tab->openedFromMenu = false;
    step = "d";
    if (tab->onResize) tab->onResize(tab);
    if (gone()) return;

    // 11: combo boxes on the page drop open edits; the page is re-entered.
    step = "e";
    if (Tcontrol* p = tab->page(); p && p->Visible()) {
      try {
        for (int32_t i = 0; i < p->ControlCount(); ++i)
          if (auto* cb = dynamic_cast<TcomboBox*>(p->Controls(i))) cb->AbandonEdit();
      } catch (...) {
        yo("tabs set sel 3");
      }
      if (gone()) return;
      if (Tcontrol* q = tab->page(); q)
        if (auto* z = dynamic_cast<TZQcontrol*>(q)) {
          try {
            z->reenter();
          } catch (...) {
            yo("tabs set sel 4");
          }
          if (gone()) return;
        }
    }

    // 12-13.
    step = "ee";
    if (!suppressProcessmessages) {
      Application().ProcessMessages();
      if (gone()) return;
    }
    step = "f";
    if (onPageShown) onPageShown(tab);
  } catch (...) {
    if (*alive) yo("tabs setsel 2: " + step);
  }
}

// ---------------------------------------------------------------------------
// Scrolling

void Ttabs::doRight() {
  const int32_t n = getcount();
  if (n == 0) return;
  int32_t i = firstTab + 1;
  while (i < n - 1 && !list[size_t(i)].tab->enabled) ++i;
  i = std::min(i, n - 1);
  while (i > 0 && !list[size_t(i)].tab->enabled) --i;
  firstTab = std::max(i, 0);
  redrawtabs();
}

void Ttabs::doLeft() {
  const int32_t n = getcount();
  if (n == 0) return;
  int32_t i = std::min(firstTab, n - 1) - 1;
  while (i > 0 && !list[size_t(i)].tab->enabled) --i;
  i = std::max(i, 0);
  while (i < n - 1 && !list[size_t(i)].tab->enabled) ++i;
  firstTab = i;
  redrawtabs();
}

// ---------------------------------------------------------------------------
// Mouse

void Ttabs::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  Ttab* const before = hit;
  try {
    if (!helptopic.empty() && helpbox.contains(x, y)) {
      SetCursor(crHandPoint);
      return;
    }
    Ttab* h = tabAt(x, y);
    hit = h;
    if (!h) {
      SetCursor(crDefault);
      if (ph) {
        ph->hide();
        ph->bm = nullptr;
      }
    } else {
      SetCursor(crHandPoint);
      if ((!h->hoverCaption.empty() || h->hoverBm) && (h != fsel || h->alwaysShowHint)) {
        if (!ph) ph = std::make_unique<TPopHint>(this);
        ph->closeOnMouse = closeOnMouse;
        const TPoint at = ClientToScreen(TPoint{h->tabbox.left, h->tabbox.bottom});
        if (!h->hoverBm) {
          if (ph->caption != h->hoverCaption || !ph->Visible()) {
            ph->withborder = true;
            ph->SetColor(TColorRef(kSelHintColour));
            ph->show(at.x, at.y, h->hoverCaption);
          }
        } else if (ph->bm != h->hoverBm && h != fsel) {
          ph->showBelow(at.x, at.y, h->hoverBm, h->hoverCaption);
          ph->onMouseDown = [this](Tcontrol&, TMouseButton b, TShiftState, int32_t, int32_t) {
            if (b != TMouseButton::mbRight && hit) setSel(hit);
          };
        }
      }
    }
  } catch (...) {
    // The row is still repainted below.
  }
  if (hit != before) InvalidateRect(TRect{0, 0, Width(), gettabheight()});
}

Ttab* Ttabs::tabAt(int32_t x, int32_t y) const {
  Ttab* h = nullptr;
  if (fenabled && !grayed)
    for (const Tentry& e : list)
      if (e.tab->enabled && !e.tab->grayed && e.tab->tabbox.contains(x, y)) h = e.tab.get();
  return h;
}

// The tab under the press, whatever the pointer last moved over: a row laid
// out afresh under a resting pointer (a window opened beneath it, tabs
// renamed or scrolled) had no move to tell which tab lies there now.
void Ttabs::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  if (!helptopic.empty() && helpbox.contains(x, y)) return;
  hit = tabAt(x, y);
  if (button != TMouseButton::mbRight && hit) setSel(hit);
}

void Ttabs::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
}

void Ttabs::MouseLeave() {
  TZQcontrol::MouseLeave();
  hit = nullptr;
  if (ph) {
    const bool overHint =
        ph->Visible() && ph->bm &&
        TRect{ph->Left(), ph->Top(), ph->Left() + ph->Width(), ph->Top() + ph->Height()}.contains(
            GetCursorPos().x, GetCursorPos().y);
    if (!overHint) {
      ph->hide();
      ph->bm = nullptr;
    }
  }
  InvalidateRect(TRect{0, 0, Width(), gettabheight()});
}

// The rescale message: the row takes the new height, the strip is laid out
// again and every child hears the message too.
void Ttabs::WndProc(Tmsg& msg) {
  if (msg.message != wm_rescale) {
    TZQcontrol::WndProc(msg);
    return;
  }
  if (bm && bm->Width() > 0) bm->SetSize(bm->Width(), gettabheight());
  const std::shared_ptr<bool> alive = falive;
  doResize();
  for (int32_t i = 0; *alive && i < ControlCount(); ++i)
    if (Tcontrol* c = Controls(i)) c->Perform(msg.message, msg.wParam, msg.lParam);
}

} // namespace korvane
