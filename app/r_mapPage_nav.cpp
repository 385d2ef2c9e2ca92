// The Map tab page's navigation and follow-ups: doNavigate with its first
// view of the session, doFirstNavigate, zoomTo, doPostMacro, doChangeTool,
// doDrawFinished, the redraw requests, the cursor follow-ups, doCloseDlgs,
// leave, doSaveLiveasLayer and closeDown.
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/r_mapPage.h"
#include "app/r_livePanel.h"
#include "app/r_notice.h"
#include "app/r_passivePanel.h"
#include "app/r_scaleBar.h"
#include "app/r_sideBar.h"
#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_delayed.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "raster/r_imageMan.h"
#include "tools_ui/r_overPanel.h"
#include "layers/r_layers_stack.h"
#include "platform/vcl/application.h"
#include "project/r_livelayer.h"
#include "project/r_macroHub.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "project/r_shortcut.h"
#include "project/ui/r_shortcutStrip.h"
#include "ui/controls/r_edit2_scroll.h"
#include "ui/frame/r_pick.h"
#include "view/r_drawMan.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {

// Tool numbers the page acts on.
constexpr int32_t kNavToolSelect = 21, kNavToolPicker = 19, kNavToolEdit = 12;

double navNeat(double scale) {
  return units ? units->NeatScale(scale) : scale;
}

} // namespace

void TmapPage2::doNavigate(TzqObject* sender) {
  log(std::string("TmapPage.doNavigate ") + (sender ? sender->getClassName() : "nil"));
  if (!sender || !project || !view) return;
  if (sender == drawman->undoStore()) {
    doRedrawLiveLayer(sender);
    if (links.message) links.message("The previous session's live layer has been recovered");
  } else if (dynamic_cast<TDelayedEvent*>(sender)) {
    try {
      firstView();
    } catch (const std::exception& e) {
      logEx(std::string("first view: ") + e.what());
    }
  } else if (sender == toolPick.get()) {
    toolPick->setTool(project->currentTool);
    firstTool = 0;
  } else if (auto* g = dynamic_cast<TgobArray*>(sender)) {
    view->extent = boxrec{g->x1, g->y2, g->x2, g->y1};
    view->ZoomToExtentPlus();
    project->redraw();
  } else if (auto* layer = dynamic_cast<Tlayer*>(sender)) {
    log("doNavigate a");
    layer->UpdateBounds();
    log("doNavigate b");
    view->extent = boxrec{layer->fx1, layer->fy2, layer->fx2, layer->fy1};
    log("doNavigate c");
    view->ZoomToExtentPlus();
    log("doNavigate d");
    project->redraw();
    log("doNavigate e");
  } else if (dynamic_cast<TshortMan*>(sender)) {
    navFromShortcut(sender);
  } else if (dynamic_cast<TnavMan*>(sender)) {
    navFromNavMan();
  }
}

// The main window's start step holds no delayed event of the page's own;
// it asks for the same first view.
void TmapPage2::doStartNavigate() {
  log("TmapPage.doNavigate TDelayedEvent");
  if (!project || !view) return;
  try {
    firstView();
  } catch (const std::exception& e) {
    logEx(std::string("first view: ") + e.what());
  }
}

void TmapPage2::defaultView() {
  view->centrex = project->defaultx;
  view->centrey = project->defaulty;
  if (project->defaultscale > 0) view->setscale(project->defaultscale);
  project->redraw();
}

// The first view of the session: the recovered live layer, else the
// project's default centre at its default scale (or the neat scale at which
// the first layer's extent, enlarged by 5 %, fits).
void TmapPage2::firstView() {
  Tlayers* ls = project->layers.get();
  if (ls) {
    ls->updateIsLL();
    scalePanel->setAsLL(ls->fIsLl);
  }
  const double ppmm = osScreen().getppmm();
  const double pw = view->width() / (ppmm * 1000), ph = view->height() / (ppmm * 1000);
  TbackUpLive* bul = drawman->undoStore();
  TrestoreLive* rest = bul ? &bul->restore() : nullptr;
  if (rest && rest->found && rest->g) {
    TgobArray& g = *rest->g;
    g.updateBounds();
    view->centrex = (g.x1 + g.x2) / 2;
    view->centrey = (g.y1 + g.y2) / 2;
    if ((g.x1 >= g.x2 && g.y1 >= g.y2) || !(pw > 0) || !(ph > 0))
      view->setscale(10000);
    else
      view->setscale(navNeat(std::max((g.x2 - g.x1) / pw, (g.y2 - g.y1) / ph)));
    if (project->live) project->live->load(g);
    rest->found = false;
    delays->delay(
        50, [this](TzqObject* s) { doNavigate(s); }, bul);
  } else {
    view->centrex = project->defaultx;
    view->centrey = project->defaulty;
    if (project->defaultscale != 0) {
      view->setscale(project->defaultscale);
    } else if (Tlayer* first = ls && ls->count() > 0 ? ls->getLayer(0) : nullptr) {
      if (pw > 0 && ph > 0)
        view->setscale(navNeat(
            1.05 * std::max((first->fx2 - first->fx1) / pw, (first->fy2 - first->fy1) / ph)));
    }
  }
  TviewOps& nav = drawman->toolMan().navOps();
  project->onNeedRedraw = [&nav](TzqObject* s) {
    if (nav.onNeedRedraw) nav.onNeedRedraw(s);
  };
  project->onNeedRedrawlive = [&nav](TzqObject* s) {
    if (nav.onNeedRedrawLiveLayer) nav.onNeedRedrawLiveLayer(s);
  };
  project->redraw();
  const TPoint m = viewpanel->ScreenToClient(GetCursorPos());
  view->cursorx = m.x;
  view->cursory = m.y;
  view->worldXY(view->worldx, view->worldy, m.x, m.y);
  if (viewpanel->onCoord) viewpanel->onCoord(this);
  if (firstTool > 0) {
    project->currentTool = firstTool;
    delays->delay(
        10, [this](TzqObject* s) { doNavigate(s); }, toolPick.get());
  }
}

void TmapPage2::navFromShortcut(TzqObject* sender) {
  auto& sm = static_cast<TshortMan&>(*sender);
  switch (sm.pendingShort) {
  case 1001:
    defaultView();
    break;
  case 1002:
    key = sm.pendingProject;
    if (links.openProject) links.openProject(*this);
    break;
  case 1003:
    view->centrex = sm.pendingx;
    view->centrey = sm.pendingy;
    if (sm.pendingscale > 0) view->setscale(sm.pendingscale);
    project->redraw();
    break;
  case 1006:
    if (links.reloadLast) links.reloadLast();
    break;
  case 1007: {
    std::string name = project->fname;
    if (name.empty()) {
      if (exports.pickSave) {
        name = exports.pickSave(0, 0, "project", file_geo);
      } else {
        Tpick p;
        if (p.Save("project", file_geo)) name = p.filename();
      }
    }
    if (name.empty()) break;
    if (project->saveAs(name) && links.projectSaved) links.projectSaved(name);
    break;
  }
  case 1008:
    if (links.closeWindow) links.closeWindow();
    break;
  default:
    break;
  }
}

// The outcome of a go-to command of the navigation manager.
void TmapPage2::navFromNavMan() {
  TnavMan& nm = *navman;
  log("TmapPage.doNavigate s=" + nm.pendingproject);
  log("TmapPage.doNavigate gazLoc=" + nm.pendingGazLoc);
  auto fitResults = [&] {
    TgobArray& r = *nm.results;
    r.updateBounds();
    if (r.count() > 0) viewpanel->ZoomToBoxPlus(r.x1, r.y1, r.x2, r.y2, true);
  };
  if (!nm.pendingproject.empty()) {
    if (nm.pendingproject == "default") {
      defaultView();
    } else if (nm.pendingproject == "previous") {
      if (links.reloadLast) links.reloadLast();
    } else if (links.message) {
      links.message("TmapPage.doNavigate -> TNavMan " + nm.pendingproject);
    }
    log("TmapPage.doNavigate c");
    return;
  }
  if (!std::isfinite(nm.pendingx) || !std::isfinite(nm.pendingy)) {
    log("TmapPage.doNavigate c");
    return;
  }
  view->centrex = nm.pendingx;
  view->centrey = nm.pendingy;
  if (nm.pendingscale > 0 && std::isfinite(nm.pendingscale)) view->setscale(nm.pendingscale);
  Tmarkers* markers = drawman->toolMan().liveManRef().markers.get();
  if (!nm.pendingObjects && nm.asMarkers && markers)
    markers->add(view->centrex, view->centrey, nm.pendingGazLoc);
  if (nm.lastCommand == 6) {
    fitResults();
  } else if (nm.pendingObjects && nm.results) {
    TgobArray& r = *nm.results;
    if (nm.asMarkers && markers)
      for (int32_t i = 0; i < r.count(); ++i)
        if (Tgob* ob = r.getItem(i)) {
          r.getseed(*ob);
          markers->add(ob->labelx, ob->labely, ob->caption());
        }
    fitResults();
    if (nm.selOnGoTo) {
      if (nm.layerIndex == -1) {
        project->queryLayer = "live";
      } else if (Tlayer* l = project->layers ? project->layers->getLayer(nm.layerIndex) : nullptr) {
        project->queryLayer = l->name;
      }
      toolPick->setTool(kNavToolSelect);
      TliveMan& lm = drawman->toolMan().liveManRef();
      for (int32_t i = 0; i < r.count(); ++i)
        if (Tgob* ob = r.getItem(i)) {
          ob->state = 4;
          if (lm.selG) lm.selG->add(ob);
        }
      project->redraw();
      sidepanel->doManualSelect();
      log("TmapPage.doNavigate c");
      return;
    }
  }
  if (!nm.selOnGoTo && nm.results) nm.results->clear();
  project->redraw();
  log("TmapPage.doNavigate c");
}

void TmapPage2::doFirstNavigate(Tlayer& layer) {
  if (!project) return;
  if (layer.fileClass == file_class_bitmap) {
    view->centrex = (layer.fx1 + layer.fx2) / 2;
    view->centrey = (layer.fy1 + layer.fy2) / 2;
    if (layer.fileType() == file_wms) {
      view->setscale(10000);
    } else if (TimageOb* im = !layer.a.empty() && layer.a[0] ? layer.a[0]->getimage() : nullptr;
               im && im->mp > 0) {
      view->setmp(2 * im->mp);
    }
    view->setscale(navNeat(view->scale()));
    project->redraw();
    return;
  }
  log("doFirstNavigate a");
  if (layer.fileType() == file_gpkg && !layer.a.empty() && layer.a[0] &&
      layer.a[0]->count() > 2000) {
    view->centrex = (layer.fx1 + layer.fx2) / 2;
    view->centrey = (layer.fy1 + layer.fy2) / 2;
    view->setscale(50000);
  } else {
    doNavigate(&layer);
  }
  log("doFirstNavigate b");
}

void TmapPage2::zoomTo(double x1, double y1, double x2, double y2) {
  viewpanel->ZoomToBox(x1, y1, x2, y2);
  view->setscale(navNeat(view->scale()));
  if (project) project->redraw();
}

void TmapPage2::doPostMacro(TzqObject*) {
  TmacroHub* hub = links.macroHub;
  if (!hub) return;
  const int32_t c = hub->lastCommand;
  if ((c == 40 || c == 41) && sidepanel->layerPanelVisible()) {
    // The layer moved up or down: its row is selected again after the rows
    // are rebuilt.
    auto* bar = dynamic_cast<TsidePanel*>(&sidepanel->control());
    if (auto* lp = bar ? dynamic_cast<TlayerPanel*>(bar->layerPanel.get()) : nullptr)
      lp->doClick(hub->lastLay);
    else
      sidepanel->updateLayers();
  } else if (c >= 42 && c <= 48 && sidepanel->layerPanelVisible()) {
    sidepanel->updateLayers();
    if (project) project->redraw();
  } else if (c == 52) {
    drawman->quitEditMode();
  }
}

void TmapPage2::doChangeTool(TzqObject*) {
  setproc("doChangeTool");
  const int32_t t = toolPick->tool();
  // The picker's hover reaches the cursor-over panel through the tool
  // manager's onPickerHover, bound at start-up.
  if (TlivelayerPanel* lp = sidepanel->livelayerPanel(); lp && lp->overPanel)
    lp->overPanel->tool = t;
  switch (t) {
  case 6:
  case 7:
  case 8:
  case 11:
  case 61:
    sidepanel->stylesSetTool(t);
    break;
  case kNavToolPicker:
    sidepanel->openSection(3);
    break;
  case kNavToolSelect:
    sidepanel->doSelectBut();
    break;
  default:
    break;
  }
  setproc("");
}

void TmapPage2::doDrawFinished(TzqObject*) {
  setproc("doDrawFinished");
  if (view && view->scale() != lastScale) {
    sidepanel->refreshVisibility();
    lastScale = view->scale();
  }
  setproc("");
}

void TmapPage2::doRedrawLiveLayer(TzqObject*) {
  drawman->toolMan().liveManRef().clearRedrawRect();
  if (project) project->redrawLive();
  viewpanel->refresh();
}

void TmapPage2::doRedraw(TzqObject*) {
  if (project) project->redraw();
  viewpanel->refresh();
  scalePanel->hit = sbHit_none;
  scalePanel->Invalidate();
  if (shortGroup) shortGroup->Invalidate();
}

void TmapPage2::doMouseMove2(TzqObject*) {}

void TmapPage2::doHoverReport() {
  TlivelayerPanel* lp = sidepanel ? sidepanel->livelayerPanel() : nullptr;
  if (!lp || !lp->overPanel || sidepanel->selectedCode() != side_live || !view || !drawman) return;
  // While the picker is pressed it reports the object it works on itself.
  if (toolPick->tool() == kNavToolPicker && (view->shiftState & (ssLeft | ssRight | ssMiddle)))
    return;
  ToverPanel& over = *lp->overPanel;
  lp->showHover();
  constexpr int32_t noObject = 16777215;
  const int32_t id = drawman->toolMan().liveManRef().getId(view->cursorx, view->cursory);
  TgobArray* g = project && project->live ? &project->live->liveG() : nullptr;
  Tgob* ob = id != noObject && g && id >= 0 && id < g->count() ? g->getItem(id) : nullptr;
  if (ob != over.priorGob) lp->reportHover(ob);
}

void TmapPage2::doMouseLeave(TzqObject*) {
  scalePanel->setCoord("");
  if (links.clearStatus) links.clearStatus();
  Tsnapper& sn = drawman->toolMan().snapperRef();
  sn.colourV[3] = 0;
  toolPick->setColourV(uint32_t(sn.colourV[0]) | uint32_t(sn.colourV[1]) << 8 |
                       uint32_t(sn.colourV[2]) << 16);
  TlivelayerPanel* lp = sidepanel ? sidepanel->livelayerPanel() : nullptr;
  if (lp && lp->overPanel && sidepanel->selectedCode() == side_live) {
    lp->overPanel->Hide();
    lp->overPanel->priorGob = nullptr;
    lp->reportHover(nullptr);
  }
}

void TmapPage2::doCloseDlgs(TzqObject*) {
  drawman->quitEditMode();
}

void TmapPage2::leave() {
  if (viewpanel->tool() == kNavToolEdit) drawman->quitEditMode();
}

void TmapPage2::doSaveLiveasLayer(const std::string& filename) {
  if (!osFiles().ValidFilename(filename, false)) {
    if (links.message) links.message("invalid filename: \"" + filename + "\"");
    return;
  }
  if (!project || !project->layers) return;
  if (project->layers->SaveLiveAsLayer(filename) < 0) {
    if (links.message) links.message(project->layers->err());
    return;
  }
  sidepanel->liveSavedAsLayer();
  sidepanel->selectSection(1);
  sidepanel->updateLayers();
  project->redraw();
}

// The floating table closes as its cross closes it, at once: a value typed
// in it is kept and a changed layer written back before the exit question.
void TmapPage2::closeDown() {
  if (childPanel && childPanel->Visible()) childPanel->hide(true);
}

} // namespace korvane
