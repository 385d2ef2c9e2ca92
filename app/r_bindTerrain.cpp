// The Utilities tab's 3D terrain section in the running program: the menu
// is made on the section's first opening, rebuilt at every later opening and
// ends its operation when the section closes.
#include "app/r_bindTerrain.h"

#include <functional>
#include <memory>

#include "app/r_system.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_free.h"
#include "terrain/r_slope.h"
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
  // Once per process: the terrain shading model is made from section
  // "terraform" at start, written back there within a second of a change
  // (so that a kill keeps it) and at every exit, and freed then.
  static bool chained = false;
  if (!chained) {
    chained = true;
    std::function<void()> create = Tsystem::onCreateLater, free = Tsystem::onFreeLater,
                          save = Tsystem::onSaveLater;
    Tsystem::onSaveLater = [save] {
      if (save) save();
      if (!slope) return;
      TZQini now;
      slope->saveToIni(now, "terraform");
      TStrings mine, kept;
      now.ReadSectionWithValues("terraform", mine);
      settings().ReadSectionWithValues("terraform", kept);
      if (mine != kept) slope->saveToIni(settings(), "terraform");
    };
    Tsystem::onCreateLater = [create] {
      if (create) create();
      slope = std::make_unique<Tslope>();
      slope->loadfromIni(settings(), "terraform");
      slope->loadLimit(settings(), "terraform");
    };
    Tsystem::onFreeLater = [free] {
      if (free) free();
      if (!slope) return;
      slope->saveToIni(settings(), "terraform");
      osFreeing().unassign(slope);
    };
  }
}

} // namespace korvane
