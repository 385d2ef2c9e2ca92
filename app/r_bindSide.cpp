// The side bar's connections in the assembled program: the project panel,
// the Live layer and Passive layers panels and the Styles panel reach the
// main window, the Map tab, the palette, the drawing manager and the back-up
// store; the main window's project switching and start-up steps reach the
// side bar.
#include "app/r_bindStyleEditors.h"
#include "app/r_bindSide.h"

#include "app/r_bindSelection.h"

#include "app/r_bindXml.h"

#include <memory>

#include "app/OxbelMain.h"
#include "app/r_bindPageDesign.h"
#include "app/r_bindMasks.h"
#include "app/r_bindWeb.h"
#include "app/r_layerProps.h"
#include "app/r_livePanel.h"
#include "app/r_liveReport.h"
#include "app/r_mapPage.h"
#include "app/r_notice.h"
#include "app/r_passivePanel.h"
#include "app/r_projectPanel.h"
#include "app/r_sideBar.h"
#include "backup/r_backUp.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "project/r_livelayer.h"
#include "project/r_macro.h"
#include "project/r_macroHub.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "project/r_shortcut.h"
#include "tools_ui/r_historyPanel.h"
#include "tools_ui/r_toolPick.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "view/r_drawMan.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_selectTool.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"
#include "page/model/r_tokenMan.h"

namespace korvane {

namespace {

// The real tool palette of the page; none when a stand-in replaced it.
TtoolPick* bindSidePalette(TmapPage2& page) {
  return page.toolPick ? dynamic_cast<TtoolPick*>(&page.toolPick->control()) : nullptr;
}

TprojectPanel* bindSideProjectPanel(TsidePanel& bar) {
  return dynamic_cast<TprojectPanel*>(bar.projectPanel.get());
}

Tmarkers* bindSideMarkers(TmapPage2& page) {
  return page.drawman ? page.drawman->toolMan().liveManRef().markers.get() : nullptr;
}

// The palette, the markers and the drawing manager follow a new project.
// The old project's style set may be gone: the palette takes the new
// project's set before it lays out its options again.
void bindSideProjectSteps(TmapPage2& page) {
  TmicroStyle* ms = project && project->layers ? project->layers->projectStyles.get() : nullptr;
  if (TtoolPick* tp = bindSidePalette(page)) {
    if (project && project->layers) tp->setms(ms);
    tp->projectChanged();
  }
  if (Tmarkers* m = bindSideMarkers(page)) m->clear();
  if (page.drawman && project && project->layers) page.drawman->setms(ms);
}

// The drawing manager and the palette draw with the live layer's style set.
void bindSideLiveStyles(TmapPage2& page) {
  TmicroStyle* ms = project && project->live && project->live->styleChoice
                        ? project->live->styleChoice->getms()
                        : nullptr;
  if (!ms) return;
  if (page.drawman) page.drawman->setms(ms);
  if (TtoolPick* tp = bindSidePalette(page)) tp->setms(ms);
}

// The view centred on (x, y) at a scale, redrawn.
void bindSideSetView(TmapPage2& page, double x, double y, double scale) {
  if (!page.view) return;
  page.view->centrex = x;
  page.view->centrey = y;
  if (scale > 0) page.view->setscale(scale);
  if (project) project->redraw();
}

// The project panel's seams to the main window and the Map tab.
void bindSideProjectPanel(TOxbelForm& f, TmapPage2& page, TprojectPanel& pp) {
  // Title and notes typed into the panel reach the page's tokens.
  pp.onToken = [](const std::string& token, const std::string& value) {
    if (!tokenman) return;
    if (token == "projectName") tokenman->projectName = value;
    if (token == "projectNotes") tokenman->projectNotes = value;
  };
  pp.onOpenProject = [&f, &pp](const std::string& file) {
    if (!f.openProjectFile(file) && !f.ferr.empty())
      pp.onMessage ? pp.onMessage(f.ferr) : yo(f.ferr);
  };
  pp.onSaveImage = [&page, &pp](int32_t x, int32_t y, int32_t format) {
    if (!page.saveImage(x, y, format)) {
      pp.lastError = page.err();
      if (!pp.lastError.empty()) errmsg(pp.lastError);
    }
  };
  pp.onFirstNavigate = [&page] {
    Tlayers* ls = project ? project->layers.get() : nullptr;
    if (Tlayer* first = ls && ls->count() > 0 ? ls->getLayer(0) : nullptr)
      page.doFirstNavigate(*first);
  };
  pp.onSetView = [&page](double x, double y, double scale) { bindSideSetView(page, x, y, scale); };
  pp.onProjectSteps = [&page] { bindSideProjectSteps(page); };
  bindWebProjectPanel(pp);
  pp.onStatus = [&f](const std::string& text) { f.setStatusName(text); };
  pp.onShortcutCommand = [](int32_t id, int32_t x, int32_t y) {
    if (auto* sm = navman ? dynamic_cast<TshortMan*>(navman->shortMan.get()) : nullptr)
      sm->doCommand(id, x, y);
  };
  // The exports whose subsystems are not built show disabled with a hint.
  if (pp.sideMenu)
    if (Tsidemenuitem* save = pp.sideMenu->find(pp_rowSave); save && save->menu) {
      const std::pair<int32_t, bool> exports[] = {
          {mapExport_pdf, bool(page.exports.pdf)},
          {mapExport_print, bool(page.exports.quickPrint)},
          {mapExport_google, bool(page.exports.googleEarth)}};
      for (const auto& [id, bound] : exports)
        if (TmenuItem3* m = save->menu->find(id); m && !bound) {
          m->enabled = false;
          m->hint = notAvailableYet(m->caption);
        }
      // The overlay needs a KMZ program on the desktop.
      if (TmenuItem3* m = save->menu->find(mapExport_google); m && m->enabled)
        if (const std::string why = bindXmlGoogleMissing(); !why.empty()) {
          m->enabled = false;
          m->hint = why;
        }
    }
  pp.onReloadLast = [&f] {
    TmacroRec rec;
    rec.command = 62;
    rec.filename = "reload last";
    f.macroHub->doMacro(&rec);
    if (f.project) f.setStatusName(f.project->fname);
  };
}

// The project before the last one opened again, with the window and the
// side bar brought into line as after any project opening.
void bindSideReloadLast(TOxbelForm& f, TsidePanel& bar) {
  if (!f.project || f.project->projectStack.size() < 2) {
    f.setRStatus(osText().wd("project", "There is no previous project"));
    return;
  }
  // Opening the previous file as any other keeps the stack, the recent list
  // and the window's steps in one road.
  const std::string previous = f.project->projectStack[f.project->projectStack.size() - 2];
  if (!f.openProjectFile(previous)) return;
  if (TprojectPanel* pp = bindSideProjectPanel(bar)) pp->reenter();
}

// The Passive layers panel's seams to the view, the navigation manager, the
// command executor and the palette.
void bindSideLayerPanel(TOxbelForm& f, TmapPage2& page, TlayerPanel& lp) {
  TlayerPanelLinks& l = lp.links;
  l.setView = [&page](double x, double y, double scale) { bindSideSetView(page, x, y, scale); };
  l.zoomToBox = [&page](double x1, double y1, double x2, double y2) {
    if (!page.viewpanel) return;
    page.viewpanel->ZoomToBoxPlus(x1, y1, x2, y2);
    if (project) project->redraw();
  };
  l.zoomToMp = [&page](double x, double y, double mp) {
    if (!page.view) return;
    page.view->centrex = x;
    page.view->centrey = y;
    if (mp > 0) page.view->setmp(mp);
    if (project) project->redraw();
  };
  l.navCommand = [](int32_t command) {
    if (navman) navman->doCommand(command, "");
  };
  l.hasMarkers = [&page] {
    Tmarkers* m = bindSideMarkers(page);
    return m && m->count() > 0;
  };
  l.macro = [&f, &page](int32_t command, Tlayer& layer) {
    TmacroRec rec;
    rec.command = command;
    rec.ob = &layer;
    rec.layername = layer.name;
    f.macroHub->doMacro(&rec);
    page.doRedrawLiveLayer(nullptr);
  };
  l.updateOptions = [&page] {
    if (TtoolPick* tp = bindSidePalette(page)) tp->UpdateOptions();
  };
  l.saveExtract = [&page](Tlayer& layer, const std::string& file) {
    return page.view && layer.saveExtract(*page.view, file);
  };
  l.refreshNotice = [&page] {
    if (page.notice && page.notice->refresh()) page.doMinimize();
  };
}

// The Live layer panel's seams: markers, the history and back-up panels,
// the properties editor on the live layer and the extract.
void bindSideLivePanel(TmapPage2& page, TsidePanel& bar, TlivelayerPanel& lp,
                       std::shared_ptr<TlayerEdit*> liveEditor) {
  lp.backupDB = bar.backupStore.get();
  lp.markerCount = [&page] {
    Tmarkers* m = bindSideMarkers(page);
    return m ? m->count() : 0;
  };
  lp.markersVisible = [&page] {
    Tmarkers* m = bindSideMarkers(page);
    return !m || m->visible;
  };
  lp.onHistory = [&page](int32_t x, int32_t y) {
    TbackUpLive* store = page.drawman ? page.drawman->undoStore() : nullptr;
    if (!store) return;
    TliveBackUpPanel panel(*store);
    panel.pickSaveName = [] {
      Tpick p;
      return p.Save("live", file_dra) ? p.filename() : std::string();
    };
    panel.fill();
    panel.execute(x, y);
    page.doRedrawLiveLayer(nullptr);
  };
  auto earlier = std::make_shared<TbackupPanel*>(nullptr);
  lp.onEarlier = [&page, earlier](int32_t x, int32_t y) {
    // One panel, a child of the Map tab freed with it, shown again each time.
    if (!*earlier) *earlier = new TbackupPanel(&page, osFiles().configdir() + "backup.db");
    TbackupPanel* panel = *earlier;
    panel->pickSaveName = [](const std::string& name) {
      Tpick p;
      p.setFilename(name);
      return p.Save("live", file_dra) ? p.filename() : std::string();
    };
    panel->onRecover = [&page](TbackupPanel& bp) {
      if (TgobArray* g = bp.version(); g && project && project->live) project->live->load(*g);
      bp.Hide();
      page.doRedrawLiveLayer(nullptr);
    };
    const TPoint at = page.ScreenToClient({x + 1, y});
    panel->SetBounds(at.x, at.y, panel->Width(), panel->Height());
    panel->reenter();
    panel->Show();
    panel->BringToFront();
  };
  lp.onProperties = [&page, liveEditor, opener = &lp](int32_t x, int32_t y) {
    if (!project || !project->live) return;
    if (!*liveEditor) {
      *liveEditor = new TlayerEdit(&page);
      TlayerEditHooks& h = (*liveEditor)->hooks;
      h.layers = []() -> Tlayers* { return project ? project->layers.get() : nullptr; };
      h.live = []() -> Tlayer* { return project ? project->live.get() : nullptr; };
      h.redraw = [] {
        if (project) project->redraw();
      };
      h.setChanged = [] { setChanged(); };
      h.liveChangedMinor = [&page] {
        if (TbackUpLive* store = page.drawman ? page.drawman->undoStore() : nullptr)
          store->DelayedMinorSave("attribute changed");
      };
      h.parentSize = [&page] { return TSize{page.ClientWidth(), page.ClientHeight()}; };
      h.onHide = [](TlayerEdit& e) {
        e.isHidden = true;
        e.Hide();
      };
      h.deselectRow = [opener] {
        opener->sidemenu->highlight(0);
        opener->sidemenu->Invalidate();
      };
      h.styleSetChanged = [&page](Tlayer*) {
        bindSideLiveStyles(page);
        page.doRedrawLiveLayer(nullptr);
      };
      // The style page's "edit" opens the editor of the live layer's style file.
      auto styleEditor = std::make_shared<TlayerStyleEditor>();
      h.styleSetEdit = [&page, styleEditor](Tlayer* layer) { styleEditor->open(&page, layer); };
      // A new style choice: the drawing tool takes it up again and the
      // panel's rows follow.
      h.styleChoice = [&page, opener] {
        if (page.toolPick) page.toolPick->setTool(page.toolPick->tool());
        opener->reenter();
        page.doRedrawLiveLayer(nullptr);
      };
      h.resizeOverlapBuffer = [&page] {
        if (!page.drawman) return;
        TtoolMan& tm = page.drawman->toolMan();
        tm.showOverlaps = project && project->live && project->live->showOverlaps;
        tm.doResize2();
        page.doRedrawLiveLayer(nullptr);
      };
      bindMaskEditor(h, page);
      h.makeReport = [](Tcontrol* owner) -> Tcontrol* { return new TliveReport(owner); };
      h.bindReport = [](Tcontrol* report) {
        if (auto* r = dynamic_cast<TliveReport*>(report); r && project) {
          r->setLive(project->live.get());
          r->generateReport();
          r->Invalidate();
        }
      };
    }
    TlayerEdit& ed = **liveEditor;
    const TPoint at = page.ScreenToClient({x + 1, y});
    const int32_t w = std::max(ed.Width(), ed.minwidth), h = std::max(ed.Height(), ed.minheight);
    // Wholly inside the page, its header below the page's top.
    ed.SetBounds(std::max(0, std::min(at.x, page.Width() - w)),
                 std::max(0, std::min(at.y, page.Height() - h)), w, h);
    ed.setlayer(project->live.get());
    ed.isHidden = false;
    ed.Show();
    ed.BringToFront();
  };
  lp.onOverwriteOK = [](const std::string& file) {
    return confirm(osText().wd("general", "Replace the existing file") + " \"" + file + "\"?");
  };
  // A live layer saved as a passive layer: the Passive layers section shows
  // it, the palette's options follow and the map redraws.
  lp.onSavedAsLayer = [&page, &bar] {
    bar.open(side_layers);
    if (bar.layerHooks.update) bar.layerHooks.update();
    if (TtoolPick* tp = bindSidePalette(page)) tp->UpdateOptions();
    if (project) project->redraw();
  };
  lp.onExtract = [&page](const std::string& file) {
    return page.view && project && project->live && project->live->saveExtract(*page.view, file);
  };
}

// The topmost shown layer editor (the live layer's or a passive layer's
// pop-out) among the children of the Map tab's page and of the side bar's
// host; none when no editor is open.
TlayerEdit* topPopOut(TmapPage2& page, TsidePanel& bar) {
  for (Tcontrol* host : {static_cast<Tcontrol*>(&page), bar.Parent()}) {
    if (!host) continue;
    for (int32_t i = host->ControlCount() - 1; i >= 0; --i) {
      auto* ed = dynamic_cast<TlayerEdit*>(host->Controls(i));
      if (ed && ed->Visible() && !ed->isHidden) return ed;
    }
  }
  return nullptr;
}

} // namespace

void bindSideHooks(TOxbelForm& f, TmapPage2& page) {
  auto* bar = page.sidepanel ? dynamic_cast<TsidePanel*>(&page.sidepanel->control()) : nullptr;
  if (!bar) return;

  // ---- the main window's start-up and project switching ----
  f.showMessage = [](const TStrings& lines) {
    if (!messageWindowsPossible()) {
      for (const std::string& s : lines) log(s);
      return;
    }
    TmessageBox2 box;
    box.lines = lines;
    box.execute();
  };
  f.startProjectPanel = [bar](bool withRecent) {
    bar->open(side_project);
    if (TprojectPanel* pp = bindSideProjectPanel(*bar)) pp->start(withRecent);
  };
  f.projectPanelChanged = [bar] {
    if (TprojectPanel* pp = bindSideProjectPanel(*bar)) pp->reenter();
  };
  f.map.projectChanged = [&page] { bindSideProjectSteps(page); };
  f.map.sideStylesChanged = [bar] { bar->doStylesChanged(nullptr); };
  if (!bar->backupStore)
    bar->backupStore = std::make_unique<TbackUpDB>(osFiles().configdir() + "backup.db");
  f.map.purgeLiveHistory = [bar] {
    if (bar->backupStore) bar->backupStore->purgeLive();
  };
  page.links.reloadLast = [&f, bar] { bindSideReloadLast(f, *bar); };

  // Escape closes the topmost pop-out editor as its close cross does (its
  // row deselected, a pending refresh run).
  f.map.popOutOpen = [&page, bar] { return topPopOut(page, *bar) != nullptr; };
  f.map.closePopOut = [&page, bar] {
    if (TlayerEdit* ed = topPopOut(page, *bar)) ed->doClick(ed);
  };

  // ---- the side bar's own seams ----
  TsideHooks& h = bar->hooks;
  bindPageDesignSide(*bar);
  bindSelectionHooks(f, page, *bar);
  if (!h.makeSelPage)
    if (TtoolPick* tp = bindSidePalette(page); tp && tp->selectBut)
      markNotAvailableYet(*tp->selectBut, osText().wd("select", "Selection by criteria"));
  h.bindProjectPanel = [&f, &page](TprojectPanel& pp) { bindSideProjectPanel(f, page, pp); };
  h.redrawLive = [&page] { page.doRedrawLiveLayer(nullptr); };
  h.redraw = [] {
    if (project) project->redraw();
  };
  h.paletteChanged = [&page](Tcontrol* sender) {
    // A layer row's change matters to the select tool's options only.
    TtoolPick* tp = bindSidePalette(page);
    if (!tp || (dynamic_cast<TlayerPanel*>(sender) && tp->tool() != tool_select)) return;
    tp->UpdateOptions();
  };
  h.doCaption = [&f](TsideItem& section) { f.doCaptionSection(&section); };
  h.setTabStatus = [&f](int32_t tab, const std::string& text) {
    if (TformTab* t = f.getTab(tab)) t->currentStatusStr = text;
  };
  h.refreshView = [&page] {
    if (page.viewpanel) page.viewpanel->refresh();
  };
  h.paletteQueryId = [&page] {
    TtoolPick* tp = bindSidePalette(page);
    return tp ? tp->getqueryId() : -1;
  };
  h.setDrawStyles = [&page] { bindSideLiveStyles(page); };
  h.zoomToBox = [&page](double x1, double y1, double x2, double y2) {
    page.zoomTo(x1, y1, x2, y2);
  };
  // A project whose current tool is the select tool: the tool manager has
  // its select tool, drawn unless its query layer is out of scale.
  h.prepareSelectTool = [&page](int32_t queryIndex) {
    if (!page.drawman) return;
    TselectOps* st = page.drawman->toolMan().checkSelectTool();
    if (!st) return;
    Tlayers* ls = project ? project->layers.get() : nullptr;
    Tlayer* l =
        queryIndex >= 0 && ls && queryIndex < ls->count() ? ls->getLayer(queryIndex) : nullptr;
    st->hidden = l && page.view && !l->visible(*page.view);
  };

  auto liveEditor = std::make_shared<TlayerEdit*>(nullptr);
  // The layer editors (the live layer's and the Passive layers panel's) hide.
  h.hideLayerEditor = [bar, liveEditor] {
    if (*liveEditor) {
      (*liveEditor)->isHidden = true;
      (*liveEditor)->Hide();
    }
    if (auto* lp = dynamic_cast<TlayerPanel*>(bar->layerPanel.get()); lp && lp->links.closeEditor)
      lp->links.closeEditor();
  };
  // F4 opened the live layer's editor: it shows the asked tab.
  h.layerEditorTab = [liveEditor](int32_t tab) {
    if (*liveEditor && !(*liveEditor)->isHidden) (*liveEditor)->showTab(tab);
  };
  const TsectionFactory layerMaker = h.makeLayerPanel;
  h.makeLayerPanel = [&f, &page, layerMaker](TsidePanel& b, TsideItem& s, TsectionHooks& sh) {
    std::unique_ptr<Tcontrol> panel = layerMaker ? layerMaker(b, s, sh) : newLayerPanel(b, s, sh);
    if (auto* lp = dynamic_cast<TlayerPanel*>(panel.get())) bindSideLayerPanel(f, page, *lp);
    return panel;
  };
  const TsectionFactory liveMaker = h.makeLivelayerPanel;
  h.makeLivelayerPanel = [&page, liveMaker, liveEditor](TsidePanel& b, TsideItem& s,
                                                        TsectionHooks& sh) {
    std::unique_ptr<Tcontrol> panel = liveMaker ? liveMaker(b, s, sh) : newLivelayerPanel(b, s, sh);
    if (auto* lp = dynamic_cast<TlivelayerPanel*>(panel.get()))
      bindSideLivePanel(page, b, *lp, liveEditor);
    return panel;
  };
}

} // namespace korvane
