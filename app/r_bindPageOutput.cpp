// The Page tab's page output sections in the running program.
#include "app/r_bindPageOutput.h"

#include "page/design/r_pagePage.h"
#include "page/design/r_pageSavePanel.h"
#include "page/model/r_furniture.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

void bindPageOutputHooks() {
  TpagePage::panelMakers[page_save] = [](TpagePage& page, TsideItem&) -> Tcontrol* {
    auto* panel = new TpageSavePanel(&page);
    panel->furniture = page.furniture;
    panel->root = page.furniture ? page.furniture->root.get() : nullptr;
    return panel;
  };
}

} // namespace korvane
