// The design panel's box property pages of the map box, north point, scale
// bar, image and document boxes: the page of the selected box's type, made on
// first use as its tab's page and bound to the box.
// Operations: TtemplatePanel::showBoxPage.
#include <algorithm>

#include "page/design/r_furniturePages.h"
#include "page/design/r_pageEdits.h"
#include "page/design/r_mapBoxPage.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/r_scaleBar.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

void TtemplatePanel::showBoxPage(Tpageitem* s) {
  Tfurniture* f = tv ? tv->f : nullptr;
  const int32_t type = s && f && s != f->root.get() ? s->ftype : 0;
  const auto changed = [this](void* sender) { doClick(sender); };
  if (type == t_map && s->mapData && !mappage) {
    mappage = new TmapPage(this);
    mappage->SetVisible(false);
    mappage->onChange = changed;
  }
  if (type == t_north && s->northData && !northpage) {
    northpage = new TnorthPage(this);
    northpage->SetVisible(false);
    northpage->onChange = changed;
  }
  if (type == t_scale && s->scaleData && !scalepage) {
    scalepage = new TscalePage(this);
    scalepage->SetVisible(false);
    scalepage->onChange = changed;
  }
  if (type == t_image && !imagepage) {
    imagepage = new r_furniturePages::TimagePage(this);
    imagepage->SetVisible(false);
    imagepage->onChange = changed;
  }
  if (type == t_doc && !docpage) {
    docpage = new TdocPage(this);
    docpage->SetVisible(false);
    docpage->onChange = changed;
    docpage->onConvert = [this](void* sender) { doConvert(sender); };
  }
  // A page made for its box's type becomes its tab's page.
  const auto attach = [](Ttab* tab, Tcontrol* page) {
    if (tab && page && tab->page() != page) tab->setPage(page);
  };
  attach(mapT, mappage);
  attach(northT, northpage);
  attach(scaleT, scalepage);
  attach(imageT, imagepage);
  attach(docT, docpage);
  // A page is bound again only when its box changed: a page being typed into
  // is not refilled under the pointer. A bound box carries its page's
  // onChangeBox, which tells it from a new box a page read placed where a
  // freed one was; a freed box is forgotten without being touched. A page
  // whose box is not shown lets it go. True when the page was bound anew.
  const auto bind = [&](auto* page, bool show) -> bool {
    if (!page) return false;
    Tpageitem* want = show ? s : nullptr;
    if (page->fp && !pageHoldsBox(f, page->fp)) page->fp = nullptr;
    const bool same = want && page->fp == want && want->onChangeBox;
    if (!same) {
      if (page->fp && page->fp != want) page->fp->onChangeBox = nullptr;
      page->setP(want);
      if (want && !want->onChangeBox) want->onChangeBox = [](Tpageitem*) {};
    }
    return show && !same;
  };
  // A page bound anew logs the places of its controls once its tab shows it.
  bool freshMap = false, freshNorth = false, freshScale = false;
  if (mappage) {
    const bool show = type == t_map && s->mapData;
    mappage->tp = this;
    mappage->tv = tv;
    mappage->astemplate = asTemplate;
    if (bind(mappage, show)) {
      mappage->reenter();
      freshMap = true;
    }
  }
  if (northpage) {
    if (f && !f->north) f->north = std::make_unique<Tnorth>();
    northpage->north = f ? f->north.get() : nullptr;
    freshNorth = bind(northpage, type == t_north && s->northData);
  }
  if (scalepage) {
    if (f && !f->scalebar) f->scalebar = std::make_unique<TscaleBar>();
    scalepage->scaleBar = f ? f->scalebar.get() : nullptr;
    freshScale = bind(scalepage, type == t_scale && s->scaleData);
  }
  bind(imagepage, type == t_image);
  bind(docpage, type == t_doc);
  if (freshMap) mappage->logPlaces();
  if (freshNorth) northpage->logPlaces();
  if (freshScale) scalepage->logPlaces();
}

} // namespace korvane
