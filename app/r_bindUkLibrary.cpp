// The Resources tab's UK basemap library section (see r_bindUkLibrary.h):
// the panel of the UK data libraries, whose rows open their set-up pages in
// the Resources page's pop-out.
#include "app/r_bindUkLibrary.h"

#include "uk/ui/r_gbPages.h"
#include "utilities/tabs/r_resourcePage.h"

namespace korvane {

void bindResourceUkLibrary() {
  TresourceMaker m;
  m.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new TgbPanel(&page, &page);
    p->si = &section;
    p->sidebar = page.sidebar();
    return p;
  };
  m.closed = [](TresourcePage& page, TsideItem&) {
    if (auto* p = dynamic_cast<TgbPanel*>(page.panelOf(rs_ukLibrary))) p->doClose(nullptr);
  };
  resourceMakers()[rs_ukLibrary] = m;
}

} // namespace korvane
