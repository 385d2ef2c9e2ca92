// The Utilities tab's Bitmaps section in the running program.
#include "app/r_bindBitmaps.h"

#include "app/OxbelMain.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/bitmap/r_bitmapPanel.h"
#include "utilities/tabs/r_utilityPage.h"

namespace korvane {

namespace {

Tbitmappanel* bitmapsPanelBB(TutilityPage& page) {
  TsideBar* bar = page.sidebar();
  if (!bar) return nullptr;
  for (const auto& s : bar->a)
    if (s && s->code == us_bitmaps) return dynamic_cast<Tbitmappanel*>(s->panel());
  return nullptr;
}

} // namespace

void bindBitmapsHooks() {
  TutilityPage::panelMakers[us_bitmaps] = [](TutilityPage& page, TsideItem& section) -> Tcontrol* {
    auto* b = new Tbitmappanel(&section, &page);
    b->si = &section;
    b->sidebar = page.sidebar();
    b->onchangeHeight = [&section, b](Tcontrol*) {
      section.fheight = section.capHt + b->Height();
      section.doChangeHeight(b);
    };
    b->onCaption = [&page](Tcontrol* s) {
      if (page.onCaption) page.onCaption(s);
    };
    auto resizeBefore = page.onResize2;
    page.onResize2 = [resizeBefore, &page](Tcontrol* s) {
      if (resizeBefore) resizeBefore(s);
      if (Tbitmappanel* p = bitmapsPanelBB(page)) p->resize();
    };
    return b;
  };
  TutilityPage::panelClosers[us_bitmaps] = [](Tcontrol& panel) {
    if (auto* b = dynamic_cast<Tbitmappanel*>(&panel)) b->doClose(b);
  };
  auto reenterBefore = TOxbelForm::reenterPage;
  TOxbelForm::reenterPage = [reenterBefore](int32_t tabId, Tcontrol* page) {
    if (auto* u = dynamic_cast<TutilityPage*>(page))
      if (Tbitmappanel* p = bitmapsPanelBB(*u)) p->reenter();
    if (reenterBefore) reenterBefore(tabId, page);
  };
}

} // namespace korvane
