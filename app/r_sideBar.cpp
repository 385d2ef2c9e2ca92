// The Map tab's side bar: construction, section panels, opening and closing,
// the function-key list, and the project, style, scale, selection and
// function-key events it routes to the Map tab.
#include "coords/r_LL.h"
#include "formats/r_vectorWrite.h"
#include "app/r_sideBar.h"

#include "app/r_passivePanel.h"
#include "app/r_livePanel.h"
#include "app/r_projectPanel.h"
#include "app/r_styleSetsPanel.h"
#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_Font.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "project/r_fkeys.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "ui/controls/r_edit.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

uint32_t TsideHooks::sideTicks() {
  return Application().TickCount();
}

namespace {

// The panel of a section whose real panel is not bound: its caption on the
// bar's hatch.
class TsideEmptyPanel : public TZQcontrol {
public:
  TsideEmptyPanel(Tcontrol* owner, std::string text) : TZQcontrol(owner), caption(std::move(text)) {
    SetHeight(osScreen().gp(60));
  }
  const char* ClassName() const override { return "TsideEmptyPanel"; }
  const char* moduleName() const override { return "r_sideBar"; }
  void Paint(Tcanvas& canvas) override {
    canvas.Brush.Color = TColor(0xF4F4F4);
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(ClientRect());
    canvas.Font.Name = osScreen().fontname();
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Style = 0;
    canvas.Font.Color = TColor(0x606060);
    canvas.Brush.Style = bsClear;
    canvas.TextOut(osScreen().gp(8), osScreen().gp(8), caption);
    canvas.Brush.Style = bsSolid;
  }
  std::string caption;
};

// Runs `factory` for `section`, or makes the empty panel when it is unbound.
std::unique_ptr<Tcontrol> sideMakePanel(const TsectionFactory& factory, TsidePanel& bar,
                                        TsideItem& section, TsectionHooks& hooks) {
  if (factory) return factory(bar, section, hooks);
  return std::make_unique<TsideEmptyPanel>(&bar, section.caption);
}

template <class F, class... A> void sideCall(const F& f, A&&... args) {
  if (f) f(std::forward<A>(args)...);
}

} // namespace

TsidePanel::TsidePanel(Tcontrol* owner, Tproject* p, TZQini* ti, TsideHooks h,
                       const std::string& programDir)
    : TsideBar(owner), project(p), toolsIni(ti), hooks(std::move(h)) {
  // Sections copy the bar's onNeedPanel when they are added.
  onNeedPanel = [this](Tcontrol* s) { doNeedpanel(s); };
  add(osText().wd("general", "Project"), side_project);
  add(osText().wd("general", "Live layer"), side_live);
  TsideItem* layers = add(osText().wd("general", "Passive layers"), side_layers);
  add(osText().wd("general", "Styles"), side_styles);
  onOpen = [this](Tcontrol* s) { doOpen(s); };
  onClose = [this](Tcontrol* s) { doCloseItem(s); };
  layers->setSubCaption(
      layersSubCaption(project && project->layers ? project->layers->count() : 0));
  if (!programDir.empty() && osFiles().FileExists(programDir + "banner.jpg"))
    setBanner(programDir + "banner.jpg");
  onPaint2 = [this](Tcontrol* s) { doPaint2(s); };
}

// Panels leave their sections before the fields free them.
TsidePanel::~TsidePanel() {
  TsideBar::clear();
}

std::string TsidePanel::layersSubCaption(int32_t count) {
  if (count <= 0) return std::string();
  if (count == 1) return "1 " + osText().wd("general", "layer");
  return std::to_string(count) + " " + osText().wd("general", "layers");
}

std::string TsidePanel::projectStatus() const {
  if (project && !project->fname.empty()) return project->fname;
  std::string s = settings().readString("settings", "last project", "New project");
  return s.empty() ? std::string("New project") : s;
}

// The project panel of the Project section: reports project changes to this
// bar and its layer count to the Passive layers caption.
std::unique_ptr<Tcontrol> TsidePanel::newProjectPanel(TsideItem& section) {
  auto pp = std::make_unique<TprojectPanel>(this);
  pp->si = &section;
  pp->project = project;
  pp->onProjectChanged = [this](Tcontrol* sender) { doProjectChanged(sender); };
  pp->onPassiveCaption = [this](const std::string& text) {
    if (TsideItem* s = find(side_layers)) s->setSubCaption(text);
  };
  TprojectPanel* p = pp.get();
  projectHooks.reenter = [p] { p->reenter(); };
  sideCall(hooks.bindProjectPanel, *p);
  return pp;
}

void TsidePanel::makeProjectPanel(TsideItem& section) {
  if (projectPanel) return;
  projectPanel = hooks.makeProjectPanel ? hooks.makeProjectPanel(*this, section, projectHooks)
                                        : newProjectPanel(section);
  if (!projectPanel) return;
  section.setPanel(projectPanel.get());
  // The section is as tall as its panel and never taller.
  section.defaultHeight = projectPanel->Height();
  section.maxheight = projectPanel->Height() + section.capHt;
}

void TsidePanel::doNeedpanel(Tcontrol* sender) {
  auto* s = dynamic_cast<TsideItem*>(sender);
  if (!s || s->fpanel) return;
  switch (s->code) {
  case side_project:
    makeProjectPanel(*s);
    break;
  case side_live:
    livelayerPanel = sideMakePanel(hooks.makeLivelayerPanel ? hooks.makeLivelayerPanel
                                                            : TsectionFactory(newLivelayerPanel),
                                   *this, *s, liveHooks);
    if (!livelayerPanel) break;
    s->setPanel(livelayerPanel.get());
    s->defaultHeight = 1000;
    if (liveHooks.close) s->onClose = liveHooks.close;
    break;
  case side_layers:
    layerPanel = hooks.makeLayerPanel ? hooks.makeLayerPanel(*this, *s, layerHooks)
                                      : newLayerPanel(*this, *s, layerHooks);
    if (layerPanel) {
      s->setPanel(layerPanel.get());
      if (layerHooks.close) s->onClose = layerHooks.close;
    }
    if (TsideItem* ps = find(side_project); ps && !projectPanel) makeProjectPanel(*ps);
    break;
  case side_styles:
    setPanel = hooks.makeSetPanel ? hooks.makeSetPanel(*this, *s, setHooks)
                                  : makeStyleSetsPanel(*this, *s, setHooks);
    if (!setPanel) break;
    s->setPanel(setPanel.get());
    s->defaultHeight = 1000;
    break;
  default:
    break;
  }
}

void TsidePanel::doOpen(Tcontrol* sender) {
  auto* s = dynamic_cast<TsideItem*>(sender);
  if (!s) return;
  sideCall(hooks.hideFloating);
  if (!s->fpanel) return;
  switch (s->code) {
  case side_project:
    sideCall(projectHooks.reenter);
    break;
  case side_live:
    sideCall(liveHooks.reenter);
    break;
  case side_layers:
    sideCall(layerHooks.reenter);
    break;
  case side_styles:
    sideCall(setHooks.reenter);
    break;
  default:
    break;
  }
}

void TsidePanel::doCloseItem(Tcontrol*) {
  // The editor's onHide writes a changed live layer's set to its file.
  sideCall(hooks.freeStyleEditor);
}

std::vector<std::string> TsidePanel::fkeyLines() {
  std::vector<std::string> lines;
  if (!fkeys) return lines;
  for (int32_t n = 1; n <= 12; ++n) {
    const int32_t action = fkeys->getkey(n);
    if (action != 0) lines.push_back("F" + std::to_string(n) + " = " + Tfkey::getname(action));
  }
  return lines;
}

void TsidePanel::Paint(Tcanvas& canvas) {
  fcanvas = &canvas;
  TsideBar::Paint(canvas);
  fcanvas = nullptr;
}

void TsidePanel::doPaint2(Tcontrol*) {
  if (!fcanvas || selected()) return;
  const std::vector<std::string> lines = fkeyLines();
  if (lines.empty()) return;
  int32_t bottom = topPanel ? topPanel->Height() : 0;
  for (auto& s : a)
    if (!s->hidden) bottom = std::max(bottom, s->Top() + s->Height());
  const int32_t x = osScreen().gp(8);
  const int32_t y0 = bottom + osScreen().gp(20);
  Tcanvas& c = *fcanvas;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  c.Font.Color = clBlack;
  c.Brush.Style = bsClear;
  TfontMan& fm = *fontman.get();
  int32_t y = y0;
  for (const std::string& line : lines) {
    fm.TopTextOut(c, x, y, line);
    y += osScreen().gp(14);
  }
  fm.TopTextOut(c, x, y0 - osScreen().gp(16), osText().wd("general", "User-defined function keys"));
  c.Brush.Style = bsSolid;
}

void TsidePanel::doUpdatescale(Tcontrol*) {
  sideCall(hooks.repaintScaleBar);
  if (layerPanel) sideCall(hooks.paletteChanged, layerPanel.get());
}

std::string TsidePanel::updateQueryLayer() {
  std::string q;
  if (project && project->projectVersion == 3) {
    const int32_t n = project->layers ? project->layers->count() : 0;
    for (int32_t i = 0; i < n && q.empty(); ++i) {
      const Tlayer* l = project->layers->getLayer(i);
      if (l && l->hitable) q = l->name;
    }
  } else {
    q = toolsIni ? toolsIni->readString("options", "query layers", "live layer") : "live layer";
  }
  if (toolsIni) toolsIni->writestring("options", "query layers", q);
  return q;
}

std::string TsidePanel::selPageLayer() const {
  std::string q =
      toolsIni ? toolsIni->readString("options", "query layers", "live layer") : "live layer";
  if (q == "live") q = "live layer";
  if (q != "live layer" && !(project && project->layers && project->layers->indexOf(q) >= 0))
    q = "live layer";
  return q;
}

void TsidePanel::doProjectChanged(Tcontrol* sender) {
  setproc("doProjectChanged");
  if (!sender) {
    if (selPage) selPage->clearLayer();
    const std::string status = projectStatus();
    if (TsideItem* ps = find(side_project)) {
      ps->setStatus(status);
      sideCall(hooks.doCaption, *ps);
    }
    sideCall(hooks.setTabStatus, 1, status);
    if (find(side_layers) && !(hooks.styleEditorShowing && hooks.styleEditorShowing()))
      open(side_layers);
  } else if (std::string file; hooks.templateFile && hooks.templateFile(sender, file)) {
    // The page-template panel names the project's file.
    if (project) project->fname = file;
    if (TsideItem* ps = find(side_project)) {
      ps->setStatus(file);
      sideCall(hooks.doCaption, *ps);
    }
    sideCall(hooks.setTabStatus, 0, file);
    setproc("");
    return;
  } else {
    sideCall(hooks.hideLayerEditor);
    if (setPanel) sideCall(setHooks.update);
    TsideItem* sel = selected();
    if (sel && sel->code == side_project && find(side_layers)) open(side_layers);
    if (layerPanel) sideCall(layerHooks.update);
    sideCall(hooks.updateShortcuts);
    if (project && (project != ftoolProject || project->originalFileName != ftoolFile ||
                    !hooks.paletteTool || hooks.paletteTool() != project->currentTool)) {
      sideCall(hooks.paletteSetTool, project->currentTool);
      ftoolProject = project;
      ftoolFile = project->originalFileName;
    }
    updateQueryLayer();
    if (project && project->currentTool == 21 && hooks.prepareSelectTool)
      hooks.prepareSelectTool(hooks.paletteQueryId ? hooks.paletteQueryId() : -1);
  }
  if (TsideItem* ls = find(side_layers))
    ls->setSubCaption(layersSubCaption(project && project->layers ? project->layers->count() : 0));
  if (hooks.refreshNotice && hooks.refreshNotice()) sideCall(hooks.doResize);
  setproc("");
}

// A style set read again in place frees the styles an open style set editor
// lists: the editor is let go before anything is painted again.
void TsidePanel::doStylesChanged(Tcontrol*) {
  sideCall(hooks.freeStyleEditor);
  sideCall(hooks.paletteChanged, this);
  sideCall(hooks.setDrawStyles);
  if (setPanel) sideCall(setHooks.reenter);
  if (project) {
    project->redraw();
    project->stylesHaveChanged = false;
  }
  os.setChanged(nullptr);
}

// The select button's share of doSelectBut: makes the page on first use,
// sets its layer from the tool options, places it over the side bar when its
// layer has no click choice, shows it unless the project loaded less than a
// second ago, and hands it the snapper's hand selection.
void TsidePanel::pressSelect(bool paletteButton) {
  sideCall(hooks.selRefreshSoon);
  if (!selPage) {
    log("TselPage create a");
    if (hooks.makeSelPage) selPage = hooks.makeSelPage();
    log("TselPage create b");
    if (!selPage) return;
    log("TselPage create c");
  }
  log(toolsIni ? toolsIni->readString("options", "query layers", "live layer") : "live layer");
  const std::string layer = selPageLayer();
  log("a " + layer);
  selPage->setlayer(layer);
  log("b " + layer);
  const int32_t option = selPage->getOption();
  log("bb " + std::to_string(option) + " 0");
  if (Tcontrol* pc = selPage->control()) {
    if (option == 0) {
      const int32_t h = hooks.selPageRoom ? hooks.selPageRoom() : pc->Height();
      pc->SetBounds(0, 0, Width(), h);
      sideCall(hooks.placeUnderSelPage, h);
    }
    const uint32_t now = hooks.tickCount ? hooks.tickCount() : TsideHooks::sideTicks();
    pc->SetVisible(!project || now - project->loadTickCount >= 1000);
    pc->BringToFront();
  }
  sideCall(hooks.bindManualSelect);
  if (paletteButton) selPage->setCloseOnEmpty(false);
  selPage->setmanual();
  selPage->setCloseOnEmpty(true);
}

void TsidePanel::doSelectBut(Tcontrol* sender) {
  Tcontrol* pc = selPage ? selPage->control() : nullptr;
  if (sender && sender == pc) sideCall(hooks.placeScaleBarBack);
  if (sender && (sender == selectButton || dynamic_cast<Tbutton*>(sender)))
    pressSelect(sender == selectButton);
  if (selPage) selPage->takeSelection();
}

void TsidePanel::doSelAction(const TselAction& a) {
  auto redrawFor = [this](bool onLive) { sideCall(onLive ? hooks.redrawLive : hooks.redraw); };
  switch (selActionEffect(a.action)) {
  case TselEffect::redrawLive:
    sideCall(hooks.redrawLive);
    return;
  case TselEffect::zoomRedraw:
    sideCall(hooks.zoomToBox, a.x1, a.y1, a.x2, a.y2);
    sideCall(hooks.redraw);
    return;
  case TselEffect::clearSelection:
    sideCall(hooks.clearSelectTool);
    redrawFor(a.onLive);
    return;
  case TselEffect::redraw:
    sideCall(hooks.redraw);
    return;
  case TselEffect::refresh:
    sideCall(hooks.refreshView);
    return;
  case TselEffect::copyToLive:
    break;
  }
  // Copy into the live layer; the copied objects end up selected there.
  if (!a.drawing || a.drawing->count() == 0 || !project || !project->live) return;
  TgobArray& liveG = project->live->liveG();
  const int32_t oldCount = liveG.count();
  project->live->append(*a.drawing);
  if (selPage) selPage->clearSelection();
  sideCall(hooks.clearSelectTool);
  redrawFor(a.onLive);
  if (toolsIni) toolsIni->writestring("options", "query layers", "live");
  sideCall(hooks.paletteFirstQuery);
  if (selPage) selPage->setlayer("live");
  const int32_t newCount = liveG.count();
  if (newCount > oldCount) sideCall(hooks.selectLive, oldCount, newCount - 1);
  if (selPage) selPage->setmanual();
}

void TsidePanel::doManualSelect(TmanualFrom from, int32_t hitCount) {
  static const char* const names[] = {"TdrawMan", "Tbutton", "ThitList", "TObject"};
  std::string line = std::string("Tsidepanel.doManualSelect a ") + names[int(from)];
  const bool manual = hooks.snapperHasManual && hooks.snapperHasManual();
  if (from == TmanualFrom::hitList)
    line += " " + std::to_string(hitCount) + " " + (manual ? "TRUE" : "FALSE");
  log(line);
  switch (from) {
  case TmanualFrom::drawMan:
    if (selPage) selPage->clearSelection();
    log("Tsidepanel.doManualSelect clearSelection");
    if (manual) sideCall(hooks.clearSnapperManual);
    log("Tsidepanel.doManualSelect clearSelection b");
    return;
  case TmanualFrom::button:
  case TmanualFrom::hitList: {
    Tcontrol* pc = selPage ? selPage->control() : nullptr;
    if (!selPage || (pc && !pc->Visible())) {
      pressSelect(true);
      if (selPage) selPage->takeSelection();
    }
    // No page could be made: there is nothing to feed.
    if (!selPage) return;
    if (from == TmanualFrom::hitList) selPage->selectDataPage();
    selPage->setmanual();
    if (!selPage->hasSelection()) sideCall(hooks.selectToolDrawClear);
    return;
  }
  case TmanualFrom::other:
    return;
  }
}

void TsidePanel::doFkey(int32_t action) {
  switch (action) {
  case 1: {
    if (!project || project->fname.empty()) return;
    Screen().SetCursor(crHourGlass);
    // A failed save leaves the status and the changed mark as they were.
    if (project->saveAs(project->fname)) {
      doProjectChanged(nullptr);
      clearChanged();
    }
    Screen().SetCursor(crDefault);
    return;
  }
  case 2: {
    const bool has = project && project->live && !project->live->empty() && recent &&
                     !recent->lastLiveLayer.empty();
    std::string why;
    if (!has || !writeVectorFile(project->live->liveG(),
                                 vectorWriteOfEpsg(project->layers ? project->layers->epsgCode : 0),
                                 recent->lastLiveLayer, getLL2(), why))
      beep();
    return;
  }
  case 3:
    open(side_styles);
    sideCall(setHooks.clickRow, 2);
    return;
  case 4:
    open(side_live);
    sideCall(liveHooks.clickRow, 8);
    sideCall(hooks.layerEditorTab, 7);
    return;
  case 5:
    sideCall(hooks.navKey, 77, false);
    return;
  case 6:
    sideCall(hooks.navKey, 36, false);
    return;
  case 7:
    sideCall(hooks.navKey, 82, true);
    return;
  case 8:
    if (selPage) selPage->copyToLiveLayer();
    return;
  default:
    break;
  }
  if (action >= 1000 && action <= 1200) {
    if (project) project->currentTool = action - 1000;
    sideCall(hooks.paletteSetTool, action - 1000);
    return;
  }
  beep();
}

TselEffect selActionEffect(int32_t action) {
  switch (action) {
  case 2:
  case 8:
  case 9:
    return TselEffect::redrawLive;
  case 3:
    return TselEffect::zoomRedraw;
  case 4:
    return TselEffect::copyToLive;
  case 6:
    return TselEffect::clearSelection;
  case 7:
    return TselEffect::redraw;
  default:
    return TselEffect::refresh;
  }
}

} // namespace korvane
