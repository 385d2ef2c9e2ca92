// The Utilities tab's page in the running program.
#include "app/r_bindUtilities.h"

#include "app/OxbelMain.h"
#include "utilities/tabs/r_utilityPage.h"
#include "utilities/vector/r_vecPanel.h"

namespace korvane {

void bindUtilitiesHooks() {
  TutilityPage::panelMakers[us_vector] = [](TutilityPage& page, TsideItem& section) -> Tcontrol* {
    auto* v = new Tvecpanel(&section, &page);
    v->si = &section;
    v->sidebar = page.sidebar();
    return v;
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

} // namespace korvane
