// The Utilities tab's 3D terrain section in the running program: the menu
// is made on the section's first opening, rebuilt at every later opening and
// ends its operation when the section closes.
#include "app/r_bindTerrain.h"

#include "ui/frame/r_sidePanel.h"
#include "utilities/tabs/r_utilityPage.h"
#include "utilities/terrain/r_terPanel.h"

namespace korvane {

void bindTerrainHooks() {
  TutilityPage::panelMakers[us_terrain] = [](TutilityPage& page, TsideItem& section) -> Tcontrol* {
    auto* t = new TterPanel(&section, &page);
    t->si = &section;
    t->sidebar = page.sidebar();
    if (TsideBar* bar = page.sidebar()) {
      auto before = bar->onOpen;
      TsideItem* item = &section;
      bar->onOpen = [before, item, t](Tcontrol* s) {
        if (before) before(s);
        if (s == item) t->reenter();
      };
    }
    return t;
  };
  TutilityPage::panelClosers[us_terrain] = [](Tcontrol& panel) {
    if (auto* t = dynamic_cast<TterPanel*>(&panel)) t->doClose();
  };
}

} // namespace korvane
