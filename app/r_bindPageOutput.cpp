// The Page tab's page output sections in the running program.
#include "app/r_bindPageOutput.h"

#include "app/r_bindPrinting.h"

#include "page/design/r_pagePage.h"
#include "page/design/r_pageSavePanel.h"
#include "page/design/r_printPanel.h"
#include "page/model/r_furniture.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

void bindPageOutputHooks() {
  bindPrintingHooks();
  TpagePage::panelMakers[page_save] = [](TpagePage& page, TsideItem&) -> Tcontrol* {
    auto* panel = new TpageSavePanel(&page);
    panel->furniture = page.furniture;
    panel->root = page.furniture ? page.furniture->root.get() : nullptr;
    return panel;
  };
  TpagePage::panelMakers[page_print] = [](TpagePage& page, TsideItem& s) -> Tcontrol* {
    Tpageitem* root = page.furniture ? page.furniture->root.get() : nullptr;
    if (root && TprintPanel::setLandscape) TprintPanel::setLandscape(root->fwidth > root->fheight);
    auto* panel = new TprintPanel(&page);
    panel->furniture = page.furniture;
    panel->root = root;
    panel->si = &s;
    // The printer is read when the section opens (reenter): a refresh here
    // would resize the section before it holds its panel, which asks for
    // the panel again.
    return panel;
  };
}

} // namespace korvane
