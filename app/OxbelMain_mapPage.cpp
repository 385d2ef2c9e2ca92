// The main window's Map tab: makeMapTab builds the Map tab's page and binds
// the links the window uses and the window parts the page calls.
#include "app/OxbelMain.h"
#include "app/r_bindDrawMan.h"
#include "app/r_bindSeamsLower.h"
#include "app/r_bindPage.h"
#include "app/r_bindXml.h"
#include "app/r_bindMasks.h"
#include "app/r_bindSide.h"
#include "app/r_keys.h"
#include "app/r_mapPage.h"
#include "layers/r_layers_stack.h"
#include "project/r_macroHub.h"
#include "project/r_project.h"
#include "view/r_drawMan.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"
#include "web/r_download.h"

namespace korvane {

// Defined beside the scale bar, whose hit codes clash with the frame's.
void mapPageSetCoord(TmapPage2& page, const std::string& coord);

void TOxbelForm::showNotice(const std::string& text) {
  noticeText = text;
  noticeUntil = std::chrono::steady_clock::now() + std::chrono::seconds(kNoticeSeconds);
  setRStatus(text);
}

bool TOxbelForm::noticeShown() const {
  return !noticeText.empty() && std::chrono::steady_clock::now() < noticeUntil;
}

bool TOxbelForm::makeMapTab(TOxbelForm& f, TmapTabLinks& l) {
  TmicroStyle* styles =
      f.project && f.project->layers ? f.project->layers->projectStyles.get() : nullptr;
  auto* page = new TmapPage2(&f, styles);
  l.page = page;
  l.viewpanel = page->viewpanel.get();
  l.view = page->view;
  l.toolMan = &page->drawman->toolMan();
  l.toolPick = &page->toolPick->control();
  l.doResize = [page] { page->doResize(); };
  l.closeDown = [page] { page->closeDown(); };
  l.leave = [page] { page->leave(); };
  l.doRedraw = [page] { page->doRedraw(nullptr); };
  l.doRedrawLiveLayer = [page] { page->doRedrawLiveLayer(nullptr); };
  l.doNavigate = [page] { page->doStartNavigate(); };
  l.doDrawFinished = [page] { page->doDrawFinished(nullptr); };
  l.doPostMacro = [page] { page->doPostMacro(nullptr); };
  l.setTool = [page](int32_t tool) { page->toolPick->setTool(tool); };
  l.sideProjectChanged = [page] { page->sidepanel->updateLayers(); };
  l.endManualSelect = [page] { page->sidepanel->doManualSelect(); };
  l.setColourV = [page](uint32_t colour) { page->toolPick->setColourV(colour); };
  l.hover = [page] { page->doHoverReport(); };
  l.setCoord = [page](const std::string& coord) { mapPageSetCoord(*page, coord); };
  bindMapKeys(l, *page);

  TmapWindowLinks& w = page->links;
  w.setDivider = [&f](int32_t x) { f.setx(x); };
  w.refreshButtons = [&f] { f.RefreshButtons(); };
  w.openProject = [&f](TmapPage2& p) { f.doOpenProject2(static_cast<TZQcontrol*>(&p)); };
  w.projectSaved = [&f](const std::string& filename) { f.setStatusName(filename); };
  w.closeWindow = [&f] { f.Close(); };
  w.message = [&f](const std::string& text) {
    if (f.showMessage)
      f.showMessage(TStrings{text});
    else
      f.setRStatus(text);
  };
  w.clearStatus = [&f] { f.setRStatus(f.noticeShown() ? f.noticeText : ""); };
  // A tile or map server's failure is told once in the status line.
  webTileNotice() = [](const std::string& text) {
    if (OxbelForm) OxbelForm->showNotice(text);
  };
  w.macroHub = f.macroHub.get();
  bindDrawManHooks(f, *page);
  bindLowerHooks(f, *page);
  bindMaskPage(*page);
  bindXmlPage(*page);
  bindPageExports(*page);
  // The side bar's bindings wrap some of the drawing manager's: they come last.
  bindSideHooks(f, *page);
  return true;
}

} // namespace korvane
