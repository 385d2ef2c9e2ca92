// The Page tab's page in the running program.
#include "app/r_bindPageTab.h"

#include "app/OxbelMain.h"
#include "app/r_bindPage.h"
#include "app/r_bindPageDesign.h"
#include "app/r_bindResources.h"
#include "app/r_system.h"
#include "graphics/r_view.h"
#include "page/design/r_pagePage.h"
#include "page/design/r_templatePanel.h"
#include "project/r_project.h"

namespace korvane {

void bindPageTabHooks() {
  auto pagesBefore = TOxbelForm::makePage;
  auto hasBefore = TOxbelForm::hasPage;
  auto reenterBefore = TOxbelForm::reenterPage;
  TOxbelForm::makePage = [pagesBefore](TOxbelForm& form, int32_t tabId) -> Tcontrol* {
    if (tabId != tab_page || !form.project) return pagesBefore ? pagesBefore(form, tabId) : nullptr;
    auto* page = new TpagePage(&form, form.project, pageOf(form.project), sysMs, form.view);
    // A legend box's "edit legend" opens the Resources tab's Legends section.
    page->onGoTolegend = [&form](void* legendBox) {
      doGoToLegend(form, static_cast<TZQcontrol*>(legendBox));
    };
    if (page->templatePanel) bindPageDesignPanel(*page->templatePanel);
    form.pageKeyUp = [page](uint16_t& key, TShiftState shift) { page->doKeyUp(key, shift); };
    auto changedBefore = form.map.projectChanged;
    form.map.projectChanged = [changedBefore, page] {
      if (changedBefore) changedBefore();
      page->ProjectChanged();
    };
    return page;
  };
  TOxbelForm::hasPage = [pagesBefore, hasBefore](int32_t tabId) {
    return tabId == tab_page || (pagesBefore && (!hasBefore || hasBefore(tabId)));
  };
  TOxbelForm::reenterPage = [reenterBefore](int32_t tabId, Tcontrol* page) {
    if (auto* p = dynamic_cast<TpagePage*>(page)) {
      const Tview* v = p->mapView;
      p->reenter(v ? v->centrex : 0, v ? v->centrey : 0, v ? v->scale() : 0);
    }
    if (reenterBefore) reenterBefore(tabId, page);
  };
}

} // namespace korvane
