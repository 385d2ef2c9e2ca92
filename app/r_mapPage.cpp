// The Map tab page: construction, ownership, the stand-ins for the palette
// and side bar, layout (doResize, doMinimize) and painting.
#include "app/r_mapPage.h"

#include <algorithm>
#include <cmath>

#include "app/r_livePanel.h"
#include "app/r_notice.h"
#include "app/r_passivePanel.h"
#include "app/r_scaleBar.h"
#include "app/r_sideBar.h"
#include "app/r_styleSetsPanel.h"
#include "drawing/r_Data.h"
#include "editors/r_styleSearch.h"
#include "editors/r_styleSetEdit.h"
#include "app/r_bindStyleEditors.h"
#include "foundation/r_delayed.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layers.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "platform/gdi/canvas.h"
#include "project/r_livelayer.h"
#include "project/r_macroHub.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "project/r_shortcut.h"
#include "project/ui/r_shortcutStrip.h"
#include "storage/r_dataLinks.h"
#include "web/r_webInstall.h"
#include "tools_ui/r_objectMenu.h"
#include "tools_ui/r_overPanel.h"
#include "tools_ui/r_toolPick.h"
#include "ui/controls/r_edit2_scroll.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewHistory.h"
#include "view/r_viewPanel.h"
#include "page/model/r_tokenMan.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

std::function<std::unique_ptr<TmapSideBar>(TmapPage2& page)> TmapPage2::makeSideBar =
    TmapPage2::mapSideBar;

namespace {

constexpr int32_t kMapColumn = 290; // left column width, design pixels
constexpr int32_t kMapDivider = 4;  // the divider beyond it
constexpr int32_t kMapSideTop = 12; // top of the side bar
constexpr int32_t kMapScaleH = 41;  // height of the scale bar

// The tool palette behind the page's palette interface.
class TmapToolPick : public TmapPalette {
public:
  TmapToolPick(Tcontrol* owner, TZQini* ini, TmicroStyle* ms)
      : pick(std::make_unique<TtoolPick>(owner, ini, ms)) {
    pick->onMinimize = [this](void*) {
      if (onMinimize) onMinimize();
    };
    pick->onShow = [this](void*) {
      if (onShow) onShow();
    };
    pick->onSelectBut = [this](void*) {
      if (onSelectBut) onSelectBut();
    };
    pick->onScaleChanged = [this](Tview*) {
      if (onScaleChanged) onScaleChanged();
    };
    if (pick->stylePick) bindPaletteStylePick(*pick->stylePick);
  }
  Tcontrol& control() override { return *pick; }
  void setTool(int32_t t) override { pick->setTool(t); }
  int32_t tool() const override { return pick->tool(); }
  int32_t lastTool() const override { return pick->lastTool(); }
  int32_t currentHeight() const override { return pick->currentHeight(); }
  void setColourV(uint32_t colour) override { pick->setColourV(colour); }
  void defaultToolSet() override { pick->defaultToolSet(); }
  TtoolPick& palette() { return *pick; }

private:
  std::unique_ptr<TtoolPick> pick;
};

// Opens the style set editor over the project's style set, or the live
// layer's own: on `style` when it belongs to that set, else on the set's
// first polygon style. The live layer's set is saved to its style file when
// the editor closes. "Refresh map" puts the edited styles on the objects
// that use them and redraws the map. `setChanged` runs after every change
// to the set (a style renamed, added or deleted), for the lists showing it.
void openMapStyleSetEditor(TmapPage2& page, std::unique_ptr<TstyleSetEdit>& editor,
                           TmicroLibraryItem* style, bool live,
                           const std::function<void()>& setChanged) {
  if (!project || !project->layers) return;
  TmicroStyle* engine = project->layers->projectStyles.get();
  std::string caption;
  if (live && project->live && project->live->styleChoice) {
    engine = project->live->styleChoice->getms();
    caption = project->live->styleChoice->stylefile();
  }
  if (engine == nullptr) return;
  if (!editor || editor->ms() != engine) {
    editor = std::make_unique<TstyleSetEdit>(&page, engine, true);
    TstyleSetEdit* e = editor.get();
    auto refresh = [engine] {
      if (!project) return;
      if (project->live) engine->library().updateInternalStyles(project->live->liveG());
      project->redraw();
    };
    e->onNeedRefreshMap = [refresh](void*) { refresh(); };
    e->onStyleSetChanged = [setChanged](void*) {
      os.setChanged(nullptr);
      if (setChanged) setChanged();
    };
    // The live layer's set is held read-only in memory: its edits reach
    // its file only here, when the editor is closed or let go.
    e->onHide = [refresh, e, engine](void*) {
      TmicroLibrary& lib = engine->library();
      const std::string& file = e->caption();
      if (!file.empty() && lib.changed) {
        if (lib.savetofile(file))
          lib.changed = false;
        else
          yo(lib.err());
      }
      refresh();
    };
  }
  editor->setCaption(caption);
  if (style != nullptr && engine->library().IndexOf(style) >= 0) editor->setMli(style);
  const int32_t x = page.viewpanel ? page.viewpanel->Left() + osScreen().gp(8) : osScreen().gp(8);
  const int32_t y = page.viewpanel ? page.viewpanel->Top() + osScreen().gp(8) : osScreen().gp(8);
  editor->SetBounds(
      x, y, editor->Width(),
      std::min(editor->Height(),
               std::max(osScreen().gp(300), page.ClientHeight() - y - osScreen().gp(8))));
  editor->show();
}

// The Map side bar behind the page's side-bar interface; its hooks reach
// back into the page for the parts the page owns.
class TmapSidePanel : public TmapSideBar {
public:
  TmapSidePanel(TmapPage2& page, TZQini* ini) : fpage(page) {
    TsideHooks h;
    // The style set editor of the Styles section, beside the map; one at a
    // time, freed with the side bar.
    auto setEditor = std::make_shared<std::unique_ptr<TstyleSetEdit>>();
    // A project opened in the meantime brings its own style set: an editor
    // of the old one is let go here (the side bar asks when a project opens).
    h.styleEditorShowing = [setEditor] {
      if (!*setEditor) return false;
      TmicroStyle* ms = (*setEditor)->ms();
      const bool current = project && project->layers &&
                           (ms == project->layers->projectStyles.get() ||
                            (project->live && project->live->styleChoice &&
                             ms == project->live->styleChoice->getms()));
      if (!current) {
        setEditor->reset();
        return false;
      }
      return (*setEditor)->Visible();
    };
    // Hidden first: its onHide redraws the map, which must not paint a list
    // whose styles may already be gone.
    h.freeStyleEditor = [setEditor] {
      if (!*setEditor) return;
      (*setEditor)->SetVisible(false);
      if ((*setEditor)->onHide) (*setEditor)->onHide(setEditor->get());
      setEditor->reset();
    };
    // Closed as its close box closes it: the hosted table goes back and its
    // close handler writes a changed layer back.
    h.hideFloating = [&page] {
      if (!page.childPanel || !page.childPanel->Visible()) return;
      log("floating panel closed");
      page.childPanel->hide();
    };
    h.repaintScaleBar = [&page] {
      if (page.scalePanel) page.scalePanel->Invalidate();
    };
    h.refreshNotice = [&page] {
      if (!page.notice) return false;
      page.notice->refresh();
      return page.notice->heightChanged;
    };
    h.doResize = [&page] { page.relayout(); };
    h.updateShortcuts = [&page] {
      if (page.shortGroup) page.shortGroup->doUpdate(nullptr);
    };
    h.paletteSetTool = [&page](int32_t t) {
      if (page.toolPick) page.toolPick->setTool(t);
    };
    h.paletteTool = [&page] { return page.toolPick ? page.toolPick->tool() : -1; };
    // The Live layer section's clear, load, append and marker rows run
    // through the drawing manager's commands.
    h.makeLivelayerPanel = [&page](TsidePanel& b, TsideItem& s, TsectionHooks& sh) {
      std::unique_ptr<Tcontrol> panel = newLivelayerPanel(b, s, sh);
      if (auto* lp = dynamic_cast<TlivelayerPanel*>(panel.get())) {
        lp->onDrawmanCommand = [&page](int32_t command) {
          if (page.drawman) page.drawman->execute(command);
        };
        // The cursor-over panel highlights the fields the attribute picker
        // carries, as ticked in the palette, while the picker is current.
        if (lp->overPanel && page.toolPick) {
          if (auto* pal = dynamic_cast<TmapToolPick*>(page.toolPick.get()))
            lp->overPanel->pickBox = pal->palette().pickBox;
          lp->overPanel->tool = page.toolPick->tool();
        }
      }
      return panel;
    };
    // The Styles section drops styles on the map and sets the palette's style.
    h.makeSetPanel = [&page, setEditor](TsidePanel& b, TsideItem& s, TsectionHooks& sh) {
      TsetPanelHooks extra;
      extra.mapAt = [&page](int32_t sx, int32_t sy, double& wx, double& wy) -> Tview* {
        if (!page.viewpanel) return nullptr;
        TviewPanel& vp = *page.viewpanel;
        const TPoint at = vp.ScreenToClient({sx, sy});
        if (at.x < 0 || at.y < 0 || at.x >= vp.Width() || at.y >= vp.Height()) return nullptr;
        vp.view().worldXY(wx, wy, at.x, at.y);
        return &vp.view();
      };
      // A style dropped on an object whose style comes from a linked
      // table's column writes the style into that column.
      extra.setLinkValue = [](Tgob& ob, int32_t column, const std::string& value) {
        TdataLinkLite* link = project && project->live ? project->live->dataLink.get() : nullptr;
        return link && link->data && link->setValue(&ob, column, value);
      };
      if (auto* pal = dynamic_cast<TmapToolPick*>(page.toolPick.get()))
        extra.paletteSetStyle = [pal](TmicroLibraryItem* style) { pal->palette().setStyle(style); };
      // Names are searched without regard to case over all letters.
      extra.searchValid = styleNameHolds;
      // The Styles list follows the editor: a renamed style shows its new name.
      extra.openEditor = [&page, setEditor, &b](TmicroLibraryItem* style, bool live) {
        openMapStyleSetEditor(page, *setEditor, style, live, [&b] {
          if (b.setPanel && b.setHooks.update) b.setHooks.update();
        });
      };
      return makeStyleSetsPanel(b, s, sh, std::move(extra));
    };
    bar = std::make_unique<TsidePanel>(&page, project.get(), ini, std::move(h));
  }
  Tcontrol& control() override { return *bar; }
  void doSelectBut() override {
    bar->doSelectBut(bar->selectButton ? bar->selectButton : bar.get());
  }
  void doUpdatescale() override { bar->doUpdatescale(nullptr); }
  void doManualSelect() override { bar->doManualSelect(TmanualFrom::button); }
  void openSection(int32_t code) override { bar->open(code); }
  void selectSection(int32_t index) override {
    if (TsideItem* it = bar->getitem(index)) bar->open(it->code);
  }
  int32_t selectedCode() const override {
    TsideItem* it = bar->selected();
    return it ? it->code : 0;
  }
  void updateLayers() override {
    if (bar->layerHooks.update) bar->layerHooks.update();
  }
  bool layerPanelVisible() const override { return bar->layerPanel && bar->layerPanel->Visible(); }
  void refreshVisibility() override {
    if (auto* lp = dynamic_cast<TlayerPanel*>(bar->layerPanel.get())) lp->RefreshVisibility();
  }
  void stylesSetTool(int32_t tool) override {
    if (auto* sp = dynamic_cast<TsetPanel*>(bar->setPanel.get())) sp->setTool(tool);
  }
  TlivelayerPanel* livelayerPanel() const override {
    return dynamic_cast<TlivelayerPanel*>(bar->livelayerPanel.get());
  }
  // The objects now live only in the new layer: the live layer is cleared,
  // and the Live layer section's save menu lists the file.
  void liveSavedAsLayer() override {
    if (auto* lp = dynamic_cast<TlivelayerPanel*>(bar->livelayerPanel.get()))
      if (lp->sidemenu)
        if (Tsidemenuitem* row = lp->sidemenu->find(lvp_rowSave)) lp->doPopulate(row);
    if (fpage.drawman) fpage.drawman->execute(live_clear);
  }

private:
  TmapPage2& fpage;
  std::unique_ptr<TsidePanel> bar;
};

} // namespace

std::unique_ptr<TmapSideBar> TmapPage2::mapSideBar(TmapPage2& page) {
  return std::make_unique<TmapSidePanel>(page, &page.drawman->toolMan().toolsini());
}

TmapPage2::TmapPage2(Tcontrol* owner, TmicroStyle* projectStyles, const std::string& configDir)
    : TZQcontrol(owner), delays(std::make_unique<TdelayedOwner>()) {
  Tproject* proj = project.get();
  log("create a");
  viewpanel = std::make_unique<TviewPanel>(this);
  viewpanel->SetBounds(100, 0, std::max(1, ClientWidth() - 100), std::max(1, ClientHeight()));
  viewpanel->initView(0, 0, 10000, 10000);
  viewpanel->onMouseLeave3 = [this](void*) { doMouseLeave(nullptr); };
  viewpanel->onMouseMove3 = [this](void*) { doMouseMove2(nullptr); };
  viewpanel->forcerefresh = true;
  // The tools paint the map picture into the panel's off-screen bitmap,
  // which the panel then shows in one piece.
  viewpanel->setPostPaint([](void*) {});
  view = &viewpanel->view();
  view->snapPixels = 5;
  // The project draws and records views through the map view.
  if (proj) {
    proj->view = view;
    if (proj->live) proj->live->view = view;
  }
  firstTool = proj ? proj->currentTool : 0;

  log("create b");
  TgobArray* liveG = proj && proj->live ? &proj->live->liveG() : nullptr;
  drawman = std::make_unique<TdrawMan>(projectStyles, liveG, configDir);
  // A right click on the map opens the object menu; its rows open the tool
  // dialogs.
  bindToolMenu(*drawman);
  TtoolMan& tm = drawman->toolMan();
  // The views of the session, for "previous view": every full redraw adds
  // its view, a cleared project empties the list.
  viewHistory = std::make_unique<TviewHistory>();
  tm.viewHistory = viewHistory.get();
  if (proj) {
    TviewHistory* vh = viewHistory.get();
    proj->onClearViews = [vh, before = proj->onClearViews] {
      vh->clear();
      if (before) before();
    };
    proj->onAddView = [vh](double x, double y, double scale) { vh->add(x, y, scale); };
  }

  log("create c");
  toolsIni = &tm.toolsini();
  auto palette = std::make_unique<TmapToolPick>(this, &tm.toolsini(), projectStyles);
  TtoolPick* realPick = &palette->palette();
  toolPick = std::move(palette);
  toolPick->defaultToolSet();
  toolPick->onMinimize = [this] { doMinimize(); };
  toolPick->onShow = [this] { doResize(); };

  log("create d");
  sidepanel = makeSideBar ? makeSideBar(*this) : nullptr;
  if (!sidepanel) sidepanel = mapSideBar(*this);
  scalePanel = std::make_unique<TscalePanel>(this);
  scalePanel->view = view;
  scalePanel->isLL = [] { return project && project->layers && project->layers->fIsLl; };
  scalePanel->centreText = [this](bool) {
    return units ? units->CoordStr(view->centrex, view->centrey, view->scale(), 2, true)
                 : std::string();
  };
  scalePanel->projectGaz = proj ? &proj->gaz : nullptr;
  scalePanel->onNeedRedraw = [](TscalePanel&) {
    if (project) project->redraw();
  };
  scalePanel->onUpdatescale = [this](TscalePanel&) { sidepanel->doUpdatescale(); };
  scalePanel->onFacts = [this](TscaleMenuFacts& f) {
    f.asLL = project && project->layers && project->layers->fIsLl;
    f.w3wOffered = what3wordsOffered();
    Tlayers* ls = project ? project->layers.get() : nullptr;
    if (ls)
      for (int32_t i = 0; i < ls->count(); ++i)
        if (Tlayer* l = ls->getLayer(i)) f.layers.push_back(l->name);
    if (project && project->live) f.liveHasObjects = !project->live->empty();
    f.moreThanOneView = viewHistory && viewHistory->count() > 1;
    TliveMan& lm = drawman->toolMan().liveManRef();
    if (lm.markers) {
      f.markers = lm.markers->g.get();
      f.markersVisible = lm.markers->visible;
    }
    if (project)
      for (const std::string& line : project->gaz) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
          f.projectGaz.push_back({line.substr(0, eq), line.substr(eq + 1)});
      }
  };
  drawman->scalePanel = scalePanel.get();
  bindPalette(*drawman, *realPick);
  tm.onCloseDlgs = [this](TzqObject* s) { doCloseDlgs(s); };
  drawman->setPanel(viewpanel.get());
  toolPick->onSelectBut = [this] { sidepanel->doSelectBut(); };
  toolPick->onScaleChanged = [this] { sidepanel->doUpdatescale(); };

  log("create e");
  drawman->onChangeTool = [this](TzqObject* s) { doChangeTool(s); };
  tm.onRedraw = [](TzqObject* s) {
    if (Tview* v = dynamic_cast<Tview*>(s); v && project && project->layers)
      project->layers->Draw(*v);
  };
  tm.onDrawn = [this](TzqObject* s) { doDrawFinished(s); };
  if (proj) drawman->live = proj->live.get();
  // Snapping to the passive layers: the drawings of the snap layers and the
  // lines of the latest draw, both the layer stack's own.
  if (proj && proj->layers) {
    Tsnapper& sn = tm.snapperRef();
    sn.snapLayers = &proj->layers->snapLayers;
    sn.allLines = proj->layers->allLines.get();
  }

  childPanel = std::make_unique<TchildPanel>(this);
  childPanel->Hide();

  log("create e");
  if (!makeShortMan) makeShortMan = [] { return std::make_unique<TshortMan>(); };
  navman = std::make_unique<TnavMan>();
  navman->onNavigate = [this](TzqObject* s) { doNavigate(s); };
  // "<gazetteer location>" names the gazetteer entry of the token view (else the map view).
  if (tokenman)
    tokenman->onNeedLocation = [this](TtokenMan* t) {
      const Tview* v = t->view ? t->view : view;
      if (navman && v) t->key = navman->NamedLocation(v->centrex, v->centrey, v->scale());
    };
  navman->view = view;
  navman->mapPage = this;
  navman->proj = proj;
  navman->projectGaz = proj ? &proj->gaz : nullptr;
  navman->what3wordsCoords = webWordsToPosition;
  if (TliveMan& lm = tm.liveManRef(); lm.markers) navman->markers = lm.markers->g.get();
  navman->onPreviousView = [this](double& x, double& y, double& scale) {
    TviewHistory* vh = drawman->toolMan().viewHistory;
    return vh && vh->getPrevious(x, y, scale);
  };
  auto* sm = dynamic_cast<TshortMan*>(navman->shortMan.get());
  if (sm) {
    sm->shortCuts = proj ? &proj->shortcuts : nullptr;
    sm->onShortcut = [this](TzqObject* s) { doNavigate(s); };
    sm->onViewCentre = [this](double& x, double& y, double& scale) {
      x = view->centrex;
      y = view->centrey;
      scale = view->scale();
      return true;
    };
    sm->onMacro = [this](TzqObject* s) {
      if (links.macroHub) links.macroHub->doMacro(s);
    };
  }

  shortGroup = new TshortGroup(viewpanel.get()); // freed with the view panel
  shortGroup->shortMan = sm;
  shortGroup->setList(proj ? &proj->shortcuts : nullptr);
  if (sm) sm->onChange = [this](TzqObject* s) { shortGroup->doUpdate(s); };

  notice = std::make_unique<Tnotice>(this);
  notice->Hide();

  SetCursor(crHandPoint);
  onResize = [this](Tcontrol&) { doResize(); };
}

TmapPage2::~TmapPage2() {
  if (childPanel && childPanel->Visible()) childPanel->Hide();
  log("TmapPage2.destroy a");
  delays.reset();
  if (tokenman) tokenman->onNeedLocation = nullptr;
  if (navman && navman->mapPage == this) {
    navman->onNavigate = nullptr;
    navman->view = nullptr;
    navman->mapPage = nullptr;
    if (auto* sm = dynamic_cast<TshortMan*>(navman->shortMan.get())) {
      sm->onShortcut = nullptr;
      sm->onChange = nullptr;
      sm->onMacro = nullptr;
      sm->onViewCentre = nullptr;
    }
  }
  if (toolsIni == &drawman->toolMan().toolsini()) toolsIni = nullptr;
  if (project && project->view == view) project->view = nullptr;
  if (project && project->live && project->live->view == view) project->live->view = nullptr;
  if (project && viewHistory) {
    project->onClearViews = nullptr;
    project->onAddView = nullptr;
  }
  if (project && project->onNeedRedraw) {
    project->onNeedRedraw = nullptr;
    project->onNeedRedrawlive = nullptr;
  }
  toolPick.reset();
  drawman.reset();
  scalePanel.reset();
  notice.reset();
  childPanel.reset();
  sidepanel.reset();
  viewpanel.reset();
}

// ---- layout ----

void TmapPage2::layoutNotice(int32_t& n) {
  n = 0;
  if (notice->refresh()) {
    n = notice->Height();
    notice->SetBounds(0, Height() - n, notice->Width(), n);
    notice->Show();
    notice->Invalidate();
  } else {
    notice->Hide();
  }
}

void TmapPage2::doResize() {
  if (layoutPage()) drawman->toolMan().Redraw();
}

void TmapPage2::relayout() {
  const int32_t w0 = viewpanel ? viewpanel->Width() : -1;
  const int32_t h0 = viewpanel ? viewpanel->Height() : -1;
  if (!layoutPage()) return;
  TtoolMan& tm = drawman->toolMan();
  if (viewpanel->Width() != w0 || viewpanel->Height() != h0 || tm.fullRedraws == 0) tm.Redraw();
}

bool TmapPage2::layoutPage() {
  const int32_t w = osScreen().gp(kMapColumn);
  if (links.setDivider) links.setDivider(w + osScreen().gp(kMapDivider));
  defaultWidth = w;
  if (!viewpanel) return false;
  notice->SetWidth(w);
  int32_t n = 0;
  const bool withPalette = toolPick->control().Visible();
  if (withPalette) {
    viewpanel->setBounds(w, 0, std::max(1, Width() - w), std::max(1, Height()));
    layoutNotice(n);
  } else {
    // Clean-screen mode: the view takes the page; the notice keeps its place.
    scalePanel->Hide();
    viewpanel->setBounds(0, 0, std::max(1, Width()), std::max(1, Height()));
  }
  sidepanel->control().SetVisible(withPalette);
  if (links.refreshButtons) links.refreshButtons();
  if (withPalette) stackLeftColumn(w, n, 1);
  drawman->setPanel(viewpanel.get());
  drawman->xdivide = w;
  drawman->HeightChanged();
  return true;
}

void TmapPage2::doMinimize() {
  if (!viewpanel) return;
  const int32_t w = defaultWidth > 0 ? defaultWidth : osScreen().gp(kMapColumn);
  notice->SetWidth(w);
  int32_t n = 0;
  layoutNotice(n);
  stackLeftColumn(w, n, 0);
  drawman->HeightChanged();
}

void TmapPage2::stackLeftColumn(int32_t w, int32_t n, int32_t overlap) {
  const int32_t p = toolPick->currentHeight(), s = osScreen().gp(kMapScaleH),
                t = osScreen().gp(kMapSideTop);
  Tcontrol& pal = toolPick->control();
  pal.SetBounds(0, Height() - p - n, w, pal.Height());
  const int32_t st = Height() - p - n - s;
  scalePanel->SetBounds(0, st, w, s);
  scalePanel->defaultTop = st;
  scalePanel->Tag = st;
  scalePanel->Show();
  sidepanel->control().SetBounds(0, t, w, std::max(0, st - t + overlap));
}

void TmapPage2::Paint(Tcanvas& canvas) {
  osCanvas().NullFill(canvas, TRect{0, 0, Width(), Height()});
  const Tcontrol& side = sidepanel->control();
  const int32_t bw = side.Width(), bh = side.Top();
  if (bw <= 0 || bh <= 0 || !side.Visible()) return;
  // The header band is drawn at twice its size and stretched down, which
  // smooths the bold capitals.
  Tbitmap band(bw * 2, bh * 2);
  Tcanvas& bc = band.Canvas();
  bc.Brush.Style = bsSolid;
  bc.Brush.Color = TColor(RGB(0, 0, 80));
  bc.FillRect(TRect{0, 0, bw * 2, bh * 2});
  bc.Font.Name = osScreen().fontname();
  bc.Font.SetSize(osScreen().fontsize(13));
  bc.Font.Style = fsBold;
  bc.Font.Color = TColor(clWhite);
  bc.Brush.Style = bsClear;
  std::string text = osText().wd("general", "project manager");
  asciiUpperInPlace(text);
  // Letters spaced by 12 % of the font's height.
  if (fontman) fontman->fontSpace(bc, 12);
  bc.TextOut(8, (bh * 2 - bc.TextHeight(text)) / 2, text);
  // Halftone: each band pixel the average of the four it is made from. The
  // canvas's own mode keeps only what the four share, which drops most of
  // the thin white strokes of the letters.
  canvas.StretchDraw(TRect{0, 0, bw, bh}, band, HALFTONE);
}

} // namespace korvane
