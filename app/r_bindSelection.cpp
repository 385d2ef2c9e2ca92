// The select side page bound to the Map tab: the side bar's selection page
// (TsideSelPage over TselPage2), the select tool's completed gestures, the
// drawing manager's dropped selections, Escape, the function keys, the
// hover report and the Live layer section's "select all".
#include "app/r_bindSelection.h"

#include <algorithm>
#include <memory>

#include "app/OxbelMain.h"
#include "app/r_livePanel.h"
#include "app/r_mapPage.h"
#include "app/r_sideBar.h"
#include "ui/controls/r_edit2_scroll.h"
#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "formats/r_csv.h"
#include "foundation/r_ini.h"
#include "layers/ui/r_applyStyle.h"
#include "layers/r_clickAction.h"
#include "layers/r_layer.h"
#include "layers/r_layers.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "project/r_livelayer.h"
#include "project/r_navKeys.h"
#include "storage/r_dataLinks.h"
#include "project/r_project.h"
#include "selection/ui/r_selPage.h"
#include "selection/ui/r_selTable.h"
#include "tools_ui/r_toolPick.h"
#include "ui/controls/r_edit.h"
#include "utilities/vector/r_utilityVec.h"
#include "view/r_drawMan.h"
#include "view/r_selectTool.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {

TselectOps* selBindTool(TmapPage2& page) {
  return page.drawman ? page.drawman->toolMan().checkSelectTool() : nullptr;
}

TgobArray* selBindLive() {
  return project && project->live ? &project->live->liveG() : nullptr;
}

// The vector engine for the actions page's transforms: the operation on
// `work` in place; "clip to current view" takes the engine's clipped copy.
bool selBindTransform(TgobArray& work, int32_t code, double x1, double y1, double x2, double y2,
                      std::string& why) {
  TutilityVec engine;
  engine.clipx1 = std::min(x1, x2);
  engine.clipy1 = std::min(y1, y2);
  engine.clipx2 = std::max(x1, x2);
  engine.clipy2 = std::max(y1, y2);
  if (!engine.Transform(work, code)) {
    why = engine.err();
    return false;
  }
  if (code == vec_cliptobox) {
    TgobArray* clipped = engine.g1();
    if (!clipped) return false;
    work.clearObjects();
    for (int32_t i = 0; i < clipped->count(); ++i)
      if (Tgob* ob = clipped->getItem(i)) work.getItem(work.add())->assign(*ob);
  }
  work.updateBounds();
  return work.count() > 0;
}

// The vector engine's buffer zones of a fixed width for the actions page.
bool selBindBuffer(TgobArray& work, int32_t code, double width, std::string& why) {
  TutilityVec engine;
  if (!engine.doBuffer(work, code, col_none, width, true)) {
    why = engine.err();
    return false;
  }
  work.updateBounds();
  return work.count() > 0;
}

// The live layer's style choice when it takes one style for chosen objects.
TstyleChoice* selBindLiveStyles() {
  Tlayer* l = project && project->live ? project->live.get() : nullptr;
  TstyleChoice* sc = l ? l->styleChoice.get() : nullptr;
  if (!sc) return nullptr;
  const int32_t o = sc->option;
  return o == style_datanum || o == style_dataname || o == style_stylenumber ? sc : nullptr;
}

// The selection page as the side bar serves it.
class TappSelPage : public TsideSelPage {
public:
  TappSelPage(TmapPage2& page, TsidePanel& bar) : fpage(page), fbar(bar) {
    TZQini* ini = page.drawman ? &page.drawman->toolMan().toolsini() : nullptr;
    // A child of the side bar, which frees it; the handle tells whether it
    // still exists when a binding outlives the bar.
    sel = new TselPage2(&bar, ini);
    handle = sel->Handle();
    sel->SetVisible(false);
    sel->fLive = selBindLive();
    sel->layerOf = [](const std::string& name, int32_t& position) -> Tlayer* {
      Tlayers* ls = project ? project->layers.get() : nullptr;
      position = ls ? ls->indexOf(name) : -1;
      return position >= 0 ? ls->getLayer(position) : nullptr;
    };
    sel->clickOption = [](Tlayer* l) { return l && l->clickChoice ? l->clickChoice->option : 0; };
    // The command is split into words before the object's values fill
    // them, as the click choice does for every object command.
    sel->runClickCommand = [](Tlayer* l, Tgob* ob) {
      if (!l || !l->clickChoice || !ob) return;
      TclickSources& src = l->clickChoice->sources;
      src.hasColumn = [l](const std::string& name) {
        return l->getcols() && l->getcols()->indexOf(name) >= 0;
      };
      TdataLinkLite* link = l->dataLink.get();
      src.dataLinkHasColumn = [link](const std::string& column) {
        return link && link->data && link->data->getcolumns().indexOf(column) >= 0;
      };
      src.dataLinkValue = [link](const std::string& column, Tgob& o) {
        if (!link || !link->data) return std::string();
        const int32_t c = link->data->getcolumns().indexOf(column);
        return c >= 0 ? link->getValue(&o, c) : std::string();
      };
      l->clickChoice->execute(*ob);
    };
    sel->onRedrawLive = [&page] { page.doRedrawLiveLayer(nullptr); };
    // The live layer as it was before the page changes it ("restore
    // previous live layer" brings it back), and its undo steps.
    sel->ap->backUp = bar.backupStore.get();
    sel->ap->bul = page.drawman ? page.drawman->undoStore() : nullptr;
    sel->ap->onMessage = [](const std::string& text) { errmsg(text); };
    sel->onMessage = [](const std::string& text) { errmsg(text); };
    // "edit attributes": the table in the Map tab's child panel at the
    // click point; a changed passive layer's file is written back when the
    // panel closes.
    sel->ap->onEditAttributes = [this, &page] {
      TselPage2* s = live();
      if (!s || !page.childPanel || !s->ap->fg) return;
      // A table already open closes as its cross closes it: its changes
      // are kept and written back before the new one takes its place.
      if (Tcontrol::FromHandle(tableHandle) && page.childPanel->Visible())
        page.childPanel->hide(true);
      if (Tcontrol* old = Tcontrol::FromHandle(tableHandle)) {
        page.childPanel->setwin(nullptr);
        delete old;
      }
      auto* table = new TselTable(&page);
      tableHandle = table->Handle();
      table->setg(s->ap->fg, !s->layerWritable());
      HWND h = tableHandle;
      page.childPanel->onclose = [this, h](void*) {
        auto* t = dynamic_cast<TselTable*>(Tcontrol::FromHandle(h));
        if (!t) return;
        // A value typed and not yet entered counts as entered.
        if (!t->finishEdit()) log("TselTable: a value that does not read was dropped");
        const bool changed = t->changed();
        delete t;
        if (changed)
          if (TselPage2* sp = live()) {
            sp->writeBackLayer();
            log("TselTable written back");
          }
        if (project) project->redraw();
      };
      page.childPanel->setwin(table);
      page.childPanel->place(s->ap->screenx, s->ap->screeny);
    };
    sel->ap->onTransform = selBindTransform;
    sel->ap->onBuffer = selBindBuffer;
    sel->ap->metresPerPixel = [&page] { return page.view ? page.view->mp() : 1.0; };
    sel->ap->liveTakesStyles = [] { return selBindLiveStyles() != nullptr; };
    sel->ap->onApplyStyle = [](TgobArray& g, int32_t sx, int32_t sy) {
      TstyleChoice* sc = selBindLiveStyles();
      if (!sc) return false;
      TapplyStyle2 dialog;
      dialog.setSc(sc);
      dialog.setG(&g);
      if (dialog.execute(sx, sy) != mrOk) return false;
      dialog.apply();
      return true;
    };
    sel->ap->viewBox = [&page](double& x1, double& y1, double& x2, double& y2) {
      if (!page.view) return false;
      x1 = page.view->leftx();
      y1 = page.view->bottomy();
      x2 = page.view->rightx();
      y2 = page.view->topy();
      return true;
    };
    // Three-word captions go through the web services' what3words lookup
    // (one kept client, which stops after a transport failure), offered
    // while it is set up and the secret store holds a key.
    sel->ap->threeWordsOffered = [] { return bool(csvThreeWords) && what3wordsOffered(); };
    sel->ap->projectSystem = [](int32_t& type, int32_t& code) {
      if (!project) return;
      type = project->projType;
      code = project->layers ? project->layers->epsgCode : 0;
    };
    // Undo and redo reload the live drawing: a live selection lets go of
    // the objects freed with it before the map redraws.
    if (TbackUpLive* store = sel->ap->bul) {
      auto redraw = store->onNeedRedraw;
      HWND h = handle;
      TselPage2* s = sel;
      store->onNeedRedraw = [redraw, h, s](TzqObject* sender) {
        if (Tcontrol::FromHandle(h) == s) s->liveReloaded();
        if (redraw) redraw(sender);
      };
    }
    sel->onRedrawMap = [] {
      if (project) project->redraw();
    };
    sel->onSelectToolClear = [&page] {
      if (TselectOps* st = selBindTool(page)) {
        st->clearSelection();
        st->selectedG = nullptr;
        st->DrawClear();
      }
    };
    // The map follows the page: the tool highlights the selection.
    sel->gsp->onRefreshMap = [this] { takeSelection(); };
    sel->dp->onRefreshMap = [this] { takeSelection(); };
    sel->onMapAction = [this](TactionPage& ap) {
      TselAction a;
      a.action = ap.action;
      a.onLive = ap.fisLive;
      a.x1 = ap.x1;
      a.y1 = ap.y1;
      a.x2 = ap.x2;
      a.y2 = ap.y2;
      // The copies are made from a list of their own: the page's selection
      // is cleared while they are appended.
      TgobArray copy;
      copy.owned = false;
      if (ap.fg) {
        copy.a = ap.fg->a;
        copy.inheritColumns(*ap.fg);
      }
      a.drawing = &copy;
      fbar.doSelAction(a);
    };
  }
  Tcontrol* control() override { return live(); }
  void setlayer(const std::string& name) override {
    TselPage2* sel = live();
    if (!sel) return;
    sel->fLive = selBindLive();
    sel->setlayer(name);
    if (TselectOps* st = selBindTool(fpage)) {
      TgobArray* g = sel->isLiveLayer() ? selBindLive() : sel->dp->originalg;
      if (g && st->g != g) {
        st->clearSelection();
        st->g = g;
      }
      st->isLive = sel->isLiveLayer();
    }
  }
  int32_t getOption() override { return live() ? live()->getOption() : -1; }
  void setmanual() override {
    TselectOps* st = selBindTool(fpage);
    if (!st || !live()) return;
    // The tool's selection emptied by an action of the page itself (a
    // delete or a transform) is no gesture of the user's.
    // The copies a copy to the live layer appends are its new selection.
    if (live()->ap->running && live()->ap->action != 4) return;
    // The query layer may have changed in the palette since the page was shown.
    setlayer(fbar.selPageLayer());
    TgobArray picked;
    picked.owned = false;
    picked.a = st->selG.a;
    TselPage2* sel = live();
    if (!sel) return;
    if (sel->getOption() != 0) {
      // A layer with a click command runs it once per gesture: the side bar
      // hands a gesture over twice when it first shows the page.
      if (picked.count() == 0) return;
      sel->setmanual(&picked);
      st->clearSelection();
      return;
    }
    if (!sel->Visible() && picked.count() > 0) sel->SetVisible(true);
    sel->setmanual(&picked);
    takeSelection();
  }
  void takeSelection() override {
    TselectOps* st = selBindTool(fpage);
    if (!st || !live()) return;
    st->selectedG = live()->getsel();
    st->UpdateSelection();
    // The highlight drawn outside a paint reaches the screen with the next one.
    if (fpage.viewpanel) fpage.viewpanel->refresh();
  }
  bool hasSelection() override { return live() && live()->getsel()->count() > 0; }
  void clearSelection() override {
    if (live()) live()->clearSelection();
  }
  void clearLayer() override {
    if (live()) live()->clearLayer();
    if (TselectOps* st = selBindTool(fpage)) {
      st->selectedG = nullptr;
      st->clearSelection();
    }
  }
  void selectDataPage() override {
    if (live()) live()->selectDataPage();
  }
  void copyToLiveLayer() override {
    if (live()) live()->ap->CopyToLiveLayer();
  }
  // The page while it exists; none once the side bar freed it.
  TselPage2* live() const { return sel && Tcontrol::FromHandle(handle) == sel ? sel : nullptr; }

  TselPage2* sel = nullptr; // child of the side bar
  HWND handle = 0;
  HWND tableHandle = 0; // the attribute table while one is shown

private:
  TmapPage2& fpage;
  TsidePanel& fbar;
};

} // namespace

void bindSelectionHooks(TOxbelForm& f, TmapPage2& page, TsidePanel& bar) {
  TsideHooks& h = bar.hooks;
  auto holder = std::make_shared<std::unique_ptr<TappSelPage>>();
  h.makeSelPage = [&page, &bar, holder]() -> TsideSelPage* {
    if (!*holder) *holder = std::make_unique<TappSelPage>(page, bar);
    return holder->get();
  };
  auto selOf = [holder]() -> TselPage2* { return *holder ? (*holder)->live() : nullptr; };
  h.selRefreshSoon = [&page] {
    if (page.viewpanel) page.viewpanel->refresh();
  };
  h.selPageRoom = [&bar] { return bar.Height(); };
  h.placeUnderSelPage = [&bar](int32_t) { bar.Invalidate(); };
  h.placeScaleBarBack = [&page] { page.doResize(); };
  h.bindManualSelect = [&page, &bar] {
    if (!page.drawman) return;
    page.drawman->toolMan().onSelection = [&bar, &page](TgobArray&) {
      TselectOps* st = selBindTool(page);
      bar.doManualSelect(TmanualFrom::hitList, st ? st->selG.count() : 0);
    };
    page.drawman->onClearSelection = [&bar](TzqObject*) {
      bar.doManualSelect(TmanualFrom::drawMan);
    };
  };
  h.snapperHasManual = [&page] {
    TselectOps* st = selBindTool(page);
    return st && st->selG.count() > 0;
  };
  h.clearSnapperManual = [&page] {
    if (TselectOps* st = selBindTool(page)) st->clearSelection();
  };
  h.selectToolDrawClear = [&page] {
    if (TselectOps* st = selBindTool(page)) st->DrawClear();
  };
  h.clearSelectTool = [&page] {
    if (TselectOps* st = selBindTool(page)) {
      st->clearSelection();
      st->selectedG = nullptr;
      st->DrawClear();
    }
  };
  h.selectLive = [&page](int32_t first, int32_t last) {
    TselectOps* st = selBindTool(page);
    TgobArray* live = selBindLive();
    if (!st || !live) return;
    st->g = live;
    st->isLive = true;
    TiList positions;
    for (int32_t i = first; i <= last && i < live->count(); ++i) positions.push_back(i);
    st->makeSelection(positions, false);
  };
  h.paletteFirstQuery = [&page] {
    if (page.toolPick) {
      if (auto* tp = dynamic_cast<TtoolPick*>(&page.toolPick->control())) {
        // The project's query layer wins over the options file in the list.
        if (tp->setProjectQueryLayer)
          tp->setProjectQueryLayer(osText().wd("general", "live layer"));
        tp->setLiveQuery();
      }
    }
  };

  // The palette's select tool and its query list reach the page: choosing
  // the tool shows it, any other tool hides it.
  if (page.toolPick)
    if (auto* tp = dynamic_cast<TtoolPick*>(&page.toolPick->control())) {
      bar.selectButton = tp->selectBut;
      auto chosen = tp->onTool;
      tp->onTool = [chosen, tp, &bar, selOf](void* sender) {
        if (chosen) chosen(sender);
        if (tp->tool() == tool_select) {
          bar.doSelectBut(bar.selectButton);
        } else if (TselPage2* s = selOf(); s && s->Visible()) {
          s->hide();
          bar.doSelectBut(s);
        }
      };
    }

  // Escape with a selection empties it; the count decides whether it is ours.
  f.map.selectionCount = [selOf] {
    TselPage2* s = selOf();
    return s && s->Visible() ? s->getsel()->count() : 0;
  };
  f.map.endManualSelect = [selOf, &page] {
    TselPage2* s = selOf();
    if (!s) return;
    s->clearSelection();
    if (TselectOps* st = selBindTool(page)) {
      st->clearSelection();
      st->selectedG = s->getsel();
      st->DrawClear();
    }
  };

  // The hover panel follows the pointer while nothing is selected.
  if (page.viewpanel) {
    auto move = page.viewpanel->onMouseMove3;
    page.viewpanel->onMouseMove3 = [move, selOf, &page](void* sender) {
      if (move) move(sender);
      TselPage2* s = selOf();
      if (!s || !s->Visible() || !page.view) return;
      double wx = 0, wy = 0;
      page.view->worldXY(wx, wy, page.view->cursorx, page.view->cursory);
      s->setStatus(0, wx, wy, 3 * page.view->mp());
    };
    auto leave = page.viewpanel->onMouseLeave3;
    page.viewpanel->onMouseLeave3 = [leave, selOf](void* sender) {
      if (leave) leave(sender);
      if (TselPage2* s = selOf()) s->setStatus(1);
    };
  }

  // "Select all" of the Live layer section: every live object, "Actions" open.
  const TsectionFactory liveMaker = h.makeLivelayerPanel;
  h.makeLivelayerPanel = [&page, &bar, liveMaker, selOf](TsidePanel& b, TsideItem& s,
                                                         TsectionHooks& sh) {
    std::unique_ptr<Tcontrol> panel = liveMaker ? liveMaker(b, s, sh) : newLivelayerPanel(b, s, sh);
    if (auto* lp = dynamic_cast<TlivelayerPanel*>(panel.get())) {
      lp->onSelectAll = [&page, &bar, selOf] {
        TgobArray* live = selBindLive();
        if (!live || live->count() == 0) return;
        if (page.toolPick && bar.hooks.paletteFirstQuery) bar.hooks.paletteFirstQuery();
        if (TselectOps* st = selBindTool(page)) {
          st->g = live;
          st->isLive = true;
          TiList all;
          for (int32_t i = 0; i < live->count(); ++i) all.push_back(i);
          st->makeSelection(all, false);
        }
        bar.doManualSelect(TmanualFrom::hitList, live->count());
        if (TselPage2* sp = selOf()) sp->selectActionPage();
      };
    }
    return panel;
  };
}

} // namespace korvane
