// Binds the page model to projects and commands, and the PDF writer to the
// map image's PDF targets.
#include "app/r_bindPage.h"

#include <cctype>
#include <map>
#include <memory>

#include "app/OxbelMain.h"
#include "app/r_imageSave.h"
#include "app/r_mapPage.h"
#include "app/r_bindPrinting.h"
#include "foundation/r_base.h"
#include "layers/r_layers_stack.h"
#include "app/r_system.h"
#include "coords/r_LL.h"
#include "foundation/r_ini.h"
#include "layers/r_layer.h"
#include "layers/ui/r_layerPageData.h"
#include "page/model/r_furniture.h"
#include "layers/r_mapCore.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_tokenMan.h"
#include "page/output/r_pdf.h"
#include "project/r_macro.h"
#include "project/r_project.h"
#include "styles/r_microStyle.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"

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

// The token manager takes the project's name, notes and token list.
void bindPageTokens(Tproject& project) {
  if (!tokenman) return;
  tokenman->projectName = project.title;
  tokenman->projectNotes = project.notes;
  tokenman->projectTokens = &project.tokens;
}

namespace {

// Gives `project` a fresh page model and binds its page file hooks to it.
void bindPageModel(Tproject& project) {
  auto& slot = bindPageModels()[&project];
  slot = std::make_unique<Tfurniture>();
  Tfurniture* page = slot.get();
  project.loadPage = [page, &project](TZQini& ini, int32_t version) {
    // Projects of the two previous versions bring their page layouts in
    // their own forms; a version 4 legend box becomes a legend file.
    const std::string& file = ini.source().empty() ? ini.filename() : ini.source();
    if ((version == 3 || version == 4) && !file.empty()) {
      page->projectStyles = project.layers && project.layers->projectStyles
                                ? &project.layers->projectStyles->library()
                                : nullptr;
      page->LoadNewpage();
      const bool ok = version == 4 ? page->LoadFromV4(file) : page->LoadFromV3(file);
      if (!ok) page->LoadNewpage();
      page->projectStyles = nullptr;
    } else if (!page->LoadFromIni(page->root.get(), ini)) {
      page->LoadNewpage();
    }
    bindPageTokens(project);
  };
  project.savePage = [page](TZQini& ini) { page->saveToIni(ini); };
  // A cleared or new project starts an empty page.
  project.newPage = [page, &project] {
    page->LoadNewpage();
    bindPageTokens(project);
  };
  page->LoadNewpage();
}

} // namespace

void installPageOutput() {
  pdfPageWriter = bindPagePdf;
  // Every project gets its page model before it reads its start-up project.
  Tproject::onCreate = bindPageModel;
  bindPrintingHooks();
  // The program's token manager lives with the system's resources, over the
  // configuration folder's custom tokens.
  static bool chained = false;
  if (!chained) {
    chained = true;
    std::function<void()> create = Tsystem::onCreateLater, free = Tsystem::onFreeLater,
                          save = Tsystem::onSaveLater;
    // Custom tokens changed are written within a second, so that a kill
    // keeps them.
    Tsystem::onSaveLater = [save] {
      if (save) save();
      if (tokenman) tokenman->save();
    };
    Tsystem::onCreateLater = [create] {
      if (create) create();
      const bool uk =
          osCanvas().isUK() || settings().readString("settings", "is uk", "no") == "yes";
      tokenman = std::make_unique<TtokenMan>(osFiles().configdir() + "system.tokens", uk);
    };
    Tsystem::onFreeLater = [free] {
      tokenman.reset();
      // Other projects' maps held by map boxes are freed while the settings
      // they write on closing are still there.
      for (auto& [owner, model] : bindPageModels())
        if (model)
          for (Tpageitem* b : model->preorder(model->root.get()))
            if (b->mapData) b->mapData->mapCore.reset();
      if (free) free();
    };
  }
  addQueryTokens = [](TStrings& tokens) {
    if (tokenman) tokenman->addQueryTokens(tokens);
  };
  // Layers' click commands fill their tokens from the same manager.
  // "<project name>", which the click page offers, is the click commands'
  // token too, though the manager lists it under "project title".
  layerTokenExists = [](const std::string& name) {
    if (!tokenman) return false;
    std::string lower = name;
    asciiLowerInPlace(lower);
    return lower == "project name" || tokenman->tokenExists(name);
  };
  layerGetToken = [](const std::string& name) {
    if (tokenman) return tokenman->getToken(name);
    std::string lower = name;
    asciiLowerInPlace(lower);
    return lower;
  };
}

Tfurniture* pageOf(const Tproject* project) {
  auto& models = bindPageModels();
  auto it = models.find(project);
  return it == models.end() ? nullptr : it->second.get();
}

void bindProjectPage(Tproject& project, TOxbelForm& form) {
  Tfurniture* page = pageOf(&project);
  if (!page) {
    // A project made before the installer ran: its page as its file has it.
    bindPageModel(project);
    page = pageOf(&project);
    const std::string& file = project.originalFileName;
    if (!file.empty() && osFiles().FileExists(file)) {
      TZQini ini(file, true);
      project.loadPage(ini, project.projectVersion);
    }
  }
  bindPageTokens(project);
  // Map boxes draw the project's layers (or another project's).
  Tproject* pr = &project;
  page->onDrawMap = [pr](Tview& view, const TRect& box, const TRect& inner, double cx, double cy,
                         double mp,
                         TmapCore* other) { pr->drawMapBox(view, box, inner, cx, cy, mp, other); };
  form.furnitureMacro = [page, pr, &form](TmacroRec& mr) {
    // The map boxes follow the map view and the project's coordinate system.
    page->projectView = form.view;
    page->epsgCode = pr->layers ? pr->layers->epsgCode : 0;
    // The view names the system as a redraw names it: a script without a
    // window prints before any redraw.
    if (form.view) form.view->projection = projString(pr->projType, page->epsgCode);
    page->projectionCode = pr->projType;
    bindPageTokens(*pr);
    const bool ok = page->doMacro(mr);
    form.macroCause = ok ? std::string() : page->err();
    return ok;
  };
}

void bindPageExports(TmapPage2& page) {
  page.exports.pdf = bindPagePdf;
  page.exports.quickPrint = printMapImage;
}

} // namespace korvane
