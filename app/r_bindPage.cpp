// Binds the page model to projects and commands, and the PDF writer to the
// map image's PDF targets.
#include "app/r_bindPage.h"

#include <map>
#include <memory>

#include "app/OxbelMain.h"
#include "app/r_imageSave.h"
#include "app/r_mapPage.h"
#include "coords/r_LL.h"
#include "foundation/r_ini.h"
#include "layers/r_layers_stack.h"
#include "page/model/r_furniture.h"
#include "page/output/r_pdf.h"
#include "project/r_macro.h"
#include "project/r_project.h"

namespace korvane {

namespace {

// One page model per project, kept while the program runs.
std::map<const Tproject*, std::unique_ptr<Tfurniture>>& bindPageModels() {
  static std::map<const Tproject*, std::unique_ptr<Tfurniture>> models;
  return models;
}

bool bindPagePdf(TdibSection& bm, const std::string& filename, double widthMM) {
  TPDF pdf;
  if (pdf.BMtoPDF(bm, widthMM, filename)) return true;
  os.seterr(pdf.err());
  return false;
}

} // namespace

void installPageOutput() {
  pdfPageWriter = bindPagePdf;
}

Tfurniture* pageOf(const Tproject* project) {
  auto& models = bindPageModels();
  auto it = models.find(project);
  return it == models.end() ? nullptr : it->second.get();
}

void bindProjectPage(Tproject& project, TOxbelForm& form) {
  auto& slot = bindPageModels()[&project];
  if (!slot) slot = std::make_unique<Tfurniture>();
  Tfurniture* page = slot.get();
  project.loadPage = [page](TZQini& ini, int32_t) {
    if (!page->LoadFromIni(page->root.get(), ini)) page->LoadNewpage();
  };
  project.savePage = [page](TZQini& ini) { page->saveToIni(ini); };
  // A cleared or new project starts an empty page.
  project.onClearViews = [page] { page->LoadNewpage(); };
  // Map boxes draw the project's layers (or another project's).
  Tproject* pr = &project;
  page->onDrawMap = [pr](Tview& view, const TRect& box, const TRect& inner, double cx, double cy,
                         double mp,
                         TmapCore* other) { pr->drawMapBox(view, box, inner, cx, cy, mp, other); };
  form.furnitureMacro = [page, pr, &form](TmacroRec& mr) {
    // The map boxes follow the map view and the project's coordinate system.
    page->projectView = form.view;
    page->epsgCode = pr->layers ? pr->layers->epsgCode : 0;
    if (page->LL && page->LL->fcode != pr->projType) page->LL->setcode(pr->projType);
    const bool ok = page->doMacro(mr);
    form.macroCause = ok ? std::string() : page->err();
    return ok;
  };
}

void bindPageExports(TmapPage2& page) {
  page.exports.pdf = bindPagePdf;
}

} // namespace korvane
