// The Utilities tab's page in the running program.
#include "app/r_bindUtilities.h"

#include "app/OxbelMain.h"
#include "tables/ui/r_dataPage.h"
#include "utilities/tabs/r_dataPanel.h"
#include "utilities/tabs/r_helpPage.h"
#include "utilities/tabs/r_legacyPanel.h"
#include "utilities/tabs/r_utilityPage.h"
#include "utilities/vector/r_LLpanel.h"
#include "utilities/vector/r_vecPanel.h"

namespace korvane {

void bindUtilitiesHooks() {
  TutilityPage::panelMakers[us_vector] = [](TutilityPage& page, TsideItem& section) -> Tcontrol* {
    auto* v = new Tvecpanel(&section, &page);
    v->si = &section;
    v->sidebar = page.sidebar();
    return v;
  };
  TutilityPage::panelClosers[us_vector] = [](Tcontrol& panel) {
    if (auto* v = dynamic_cast<Tvecpanel*>(&panel)) v->doClose();
  };
  TutilityPage::panelMakers[us_latlong] = [](TutilityPage& page, TsideItem& section) -> Tcontrol* {
    auto* l = new TLLpanel(&section, &page);
    l->si = &section;
    l->sidebar = page.sidebar();
    section.onClose = [l](Tcontrol* s) { l->doClose(s); };
    return l;
  };
  // Databases: the panel with its table view right of the side bar.
  TutilityPage::panelMakers[us_databases] = [](TutilityPage& page,
                                               TsideItem& section) -> Tcontrol* {
    auto* d = new TdataPanel(&section);
    d->sidebar = page.sidebar();
    auto* table = new TdataPage(d);
    table->SetParent(&page);
    table->Hide();
    d->setDataPage(table);
    d->preview = page.preview;
    d->sidePage = &page;
    page.fullPages.push_back(table);
    page.placePages();
    return d;
  };
  TutilityPage::panelOpeners[us_databases] = [](Tcontrol& panel) {
    if (auto* d = dynamic_cast<TdataPanel*>(&panel)) d->RefreshMenu();
  };
  TutilityPage::panelMakers[us_legacy] = [](TutilityPage& page, TsideItem& section) -> Tcontrol* {
    auto* l = new TlegacyPanel(&section);
    l->sidebar = page.sidebar();
    return l;
  };
  auto pagesBefore = TOxbelForm::makePage;
  auto hasBefore = TOxbelForm::hasPage;
  TOxbelForm::makePage = [pagesBefore](TOxbelForm& form, int32_t tabId) -> Tcontrol* {
    if (tabId == tab_utilities) return new TutilityPage(&form);
    return pagesBefore ? pagesBefore(form, tabId) : nullptr;
  };
  TOxbelForm::hasPage = [pagesBefore, hasBefore](int32_t tabId) {
    return tabId == tab_utilities || (pagesBefore && (!hasBefore || hasBefore(tabId)));
  };
}

void bindHelpHooks() {
  auto pagesBefore = TOxbelForm::makePage;
  auto hasBefore = TOxbelForm::hasPage;
  auto reenterBefore = TOxbelForm::reenterPage;
  TOxbelForm::makePage = [pagesBefore](TOxbelForm& form, int32_t tabId) -> Tcontrol* {
    if (tabId == tab_help) return new ThelpPage2(&form);
    return pagesBefore ? pagesBefore(form, tabId) : nullptr;
  };
  TOxbelForm::hasPage = [pagesBefore, hasBefore](int32_t tabId) {
    return tabId == tab_help || (pagesBefore && (!hasBefore || hasBefore(tabId)));
  };
  TOxbelForm::reenterPage = [reenterBefore](int32_t tabId, Tcontrol* page) {
    if (auto* help = dynamic_cast<ThelpPage2*>(page)) help->reenter();
    if (reenterBefore) reenterBefore(tabId, page);
  };
}

} // namespace korvane
