// The design panel's box property pages: the page of the selected box's
// type, made on first use and bound to the box.
// Operations: TtemplatePanel::showBoxPage.
#include <algorithm>

#include "page/design/r_furniturePages.h"
#include "page/design/r_mapBoxPage.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/r_scaleBar.h"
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
  // Boxes freed by a page read since are forgotten without being touched.
  if (mappage && mappage->fp && !pageModelHolds(f, mappage->fp)) mappage->fp = nullptr;
  if (northpage && northpage->fp && !pageModelHolds(f, northpage->fp)) northpage->fp = nullptr;
  if (scalepage && scalepage->fp && !pageModelHolds(f, scalepage->fp)) scalepage->fp = nullptr;
  if (imagepage && imagepage->fp && !pageModelHolds(f, imagepage->fp)) imagepage->fp = nullptr;
  if (docpage && docpage->fp && !pageModelHolds(f, docpage->fp)) docpage->fp = nullptr;
  Tcontrol* shown = nullptr;
  const int32_t top = os.gp(70);
  Tcontrol* fresh = nullptr; // the page shown anew, whose places are logged
  const auto place = [&](Tcontrol* page, bool show) {
    if (!page) return;
    if (show && !page->Visible()) fresh = page;
    page->SetVisible(show);
    if (show) {
      page->SetBounds(0, top, Width(), page->Height());
      shown = page;
    }
  };
  // Each page is bound again only when its box changes: a page being typed
  // into is not refilled under the pointer. A page whose box is not shown is
  // unbound, so it never writes into a box that was freed.
  if (mappage) {
    const bool show = type == t_map && s->mapData;
    mappage->tp = this;
    mappage->tv = tv;
    mappage->astemplate = asTemplate;
    const bool rebound = show && (mappage->fp != s || !mappage->Visible());
    if (mappage->fp != (show ? s : nullptr)) mappage->setP(show ? s : nullptr);
    if (rebound) mappage->reenter();
    place(mappage, show);
  }
  if (northpage) {
    if (f && !f->north) f->north = std::make_unique<Tnorth>();
    northpage->north = f ? f->north.get() : nullptr;
    const bool show = type == t_north && s->northData;
    if (northpage->fp != (show ? s : nullptr)) northpage->setP(show ? s : nullptr);
    place(northpage, show);
  }
  if (scalepage) {
    if (f && !f->scalebar) f->scalebar = std::make_unique<TscaleBar>();
    scalepage->scaleBar = f ? f->scalebar.get() : nullptr;
    const bool show = type == t_scale && s->scaleData;
    if (scalepage->fp != (show ? s : nullptr)) scalepage->setP(show ? s : nullptr);
    place(scalepage, show);
  }
  if (imagepage) {
    const bool show = type == t_image;
    if (imagepage->fp != (show ? s : nullptr)) imagepage->setP(show ? s : nullptr);
    place(imagepage, show);
  }
  if (docpage) {
    const bool show = type == t_doc;
    if (docpage->fp != (show ? s : nullptr)) docpage->setP(show ? s : nullptr);
    place(docpage, show);
  }
  if (fresh == mappage && mappage) mappage->logPlaces();
  if (fresh == northpage && northpage) northpage->logPlaces();
  if (fresh == scalepage && scalepage) scalepage->logPlaces();
  // The panel holds the page shown; its section follows.
  const int32_t h = shown ? top + shown->Height() : os.gp(120);
  if (legendpage && legendpage->Visible()) return;
  if (h != Height()) {
    SetBounds(Left(), Top(), Width(), h);
    if (si) si->doChangeHeight(this);
  }
}

} // namespace korvane
