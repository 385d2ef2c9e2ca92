// The drawing manager's links to the assembled program (see r_bindDrawMan.h).
#include "app/r_bindDrawMan.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/OxbelMain.h"
#include "app/r_mapPage.h"
#include "backup/r_backUp.h"
#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "project/r_macro.h"
#include "project/r_macroHub.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_dataLinks.h"
#include "styles/r_lineDraw.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleData.h"
#include "topology/r_nodesLinks.h"
#include "tools_ui/r_gobEdit.h"
#include "app/r_bindStyleEditors.h"
#include "tables/ui/r_dataEntry.h"
#include "tables/ui/r_dataOptions.h"
#include "tools_ui/r_markerEdit.h"
#include "tools_ui/r_pointEdit.h"
#include "tools_ui/r_toolPick.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/frame/r_pick.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_editTool.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "platform/vcl/screen.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {

constexpr int32_t kBindMarkerColour = 14483455; // pale yellow, as the command executor gives

// The object edit panel (TgobEdit) on the Map tab's page, as the drawing
// manager sees it. Its finish and delete buttons end a new object or an
// edit in progress through the manager.
class TbindEditPanel : public TobjectEditPanel {
public:
  TbindEditPanel(TdrawMan& dm, Tcontrol* owner) : fdm(dm) {
    ed = new TgobEdit(owner, dm.fms); // a child of the page, freed here first
    ed->Hide();
    TtoolMan& tm = dm.toolMan();
    ed->setToolMan(&tm);
    ed->liveman = &tm.liveManRef();
    if (dm.fpanel) ed->view = &dm.fpanel->view();
    // A new object ends through the manager's new-object steps, an object
    // under edit through the edit tool.
    ed->onQuitEdit = [this](void*) {
      if (ed->isNew)
        fdm.finishNew();
      else
        fdm.doFinishEdit(false);
    };
    ed->onDelete = [this](void*) {
      if (ed->isNew)
        fdm.deleteNew();
      else
        fdm.doFinishEdit(true);
    };
    ed->onNeedRedrawlive = [this](void*) { fdm.toolMan().RedrawLive(nullptr); };
    ed->onLoadAttributeForm = [this](Tgob* gob) { loadAttributeForm(gob); };
    bindObjectStylePanel(*ed);
    if (TbackUpLive* b = dm.undoStore()) {
      ed->backUp.position = [b] { return b->position(); };
      ed->backUp.clearToPosition = [b](int32_t n) { b->clearToPosition(n); };
      ed->backUp.delayedMinorSave = [b](const std::string& clue) { b->DelayedMinorSave(clue); };
    }
    // Brought to the front or sent to the back: the edit tool follows the
    // object to its new slot.
    ed->onEditIndex = [&dm](int32_t index) {
      if (auto* e = dynamic_cast<TeditOps*>(dm.toolMan().ops(tk_edit)); e && e->editIndex >= 0)
        e->editIndex = index;
    };
  }
  ~TbindEditPanel() override { delete ed; }

  void showGob(Tgob& ob, bool isNew) override {
    if (fdm.fpanel) ed->view = &fdm.fpanel->view();
    if (fdm.live && fdm.live->styleChoice) ed->styleOption = fdm.live->styleChoice->option;
    ed->isNew = isNew;
    // A change in the panel repaints the view, and for a new text the live
    // layer it is drawn in; a style change redraws the live layer.
    const bool newText = isNew && ob.obType() == o_text;
    ed->onChange = [this, newText](void*) {
      if (newText)
        fdm.toolMan().RedrawLive(nullptr);
      else
        fdm.toolMan().Refresh();
    };
    ed->onStyleChange = [this](void*) { fdm.toolMan().RedrawLive(nullptr); };
    ed->setGob(&ob);
    ed->Show();
    ed->BringToFront();
  }
  void hidePanel() override { ed->Hide(); }
  bool isVisible() const override { return ed->Visible(); }
  Tgob* gob() const override { return ed->gob(); }
  bool changed() const override { return ed->changed; }
  void takeTyping() override { ed->takeTyping(); }
  void dropGob() override { ed->dropGob(); }
  void gobModified(Tgob& ob) override { ed->doModifyGob(&ob); }
  void placePanel(int32_t left, int32_t top, int32_t width, int32_t height) override {
    ed->SetBounds(left, top, width, height);
  }

private:
  // The attributes tab's form, a child of the tab below its buttons, made
  // with the tab; an edit written there counts as a change of the object.
  void loadAttributeForm(Tgob* gob) {
    TattributeEdit* ae = ed->ae;
    if (!ae) return;
    if (!fform || fformTab != ae) {
      fform = new TdataEntry(ae);
      fformTab = ae;
      fform->onChanged = [this](void*) {
        if (ed->ae && ed->ae->onChange) ed->ae->onChange(ed->ae);
        fdm.toolMan().RedrawLive(nullptr);
      };
      fform->onExtChanged = fform->onChanged;
      fform->onCaptionChanged = [this](Tgob*) { fdm.toolMan().RedrawLive(nullptr); };
      fform->onWantStyleName = [this](Tgob* ob) {
        if (fdm.live && fdm.live->styleChoice)
          ob->lastStyleName = fdm.live->styleChoice->styleName(*ob);
      };
    }
    ae->onDataOptions = [this](Tgob* ob) -> int32_t {
      if (!fform || !ed->ae) return 0;
      TdataOptions dlg(fform, nullptr, "data options", ob && ob->g ? &ob->g->columns() : nullptr);
      return static_cast<int32_t>(dlg.execute(ed->ae->optBut));
    };
    // The live layer's link to an external table gives the form its rows.
    Tlivelayer* live = project ? project->live.get() : nullptr;
    fform->dataLink = live ? live->dataLink.get() : nullptr;
    fform->fieldOptions = fform->dataLink ? fform->dataLink->fieldOptions : TStrings();
    const int32_t top = osScreen().gp(22);
    fform->SetBounds(0, top, ae->Width(), std::max(ae->Height() - top, osScreen().gp(30)));
    // The options may have changed since the last object, in the Resources
    // tab's default fields for one.
    fform->readOptions();
    fform->setGob(gob);
  }

  TdrawMan& fdm;
  TgobEdit* ed = nullptr;
  TdataEntry* fform = nullptr;        // owned by its tab
  TattributeEdit* fformTab = nullptr; // the tab it was made in
};

// The screen rectangle of the main window.
TRect bindWindowRect(const Tcontrol& f) {
  return TRect{f.Left(), f.Top(), f.Left() + f.Width(), f.Top() + f.Height()};
}

// The program's own file picker for the drawing manager: save or open under
// a remembered-folder group, for the given file types; empty when cancelled.
std::string bindPickFile(bool save, const std::string& group, const TiList& types) {
  bSet set;
  for (int32_t t : types)
    if (t >= 0 && t < 256) set.set(size_t(t));
  Tpick p;
  const bool chosen = save ? p.Save(group, set) : p.Open(group, set);
  return chosen ? p.filename() : std::string();
}

// The polygon network of a layer's first drawing and its border lines, made
// on the layer's first border pass and kept while the layer draws the same
// drawing with as many objects.
struct TbindBorders {
  TgobArray* source = nullptr;
  int32_t count = -1;
  std::unique_ptr<TpolyNet> net;
  TgobArray* borders = nullptr; // the network's border lines
};
std::unordered_map<const Tlayer*, TbindBorders>& bindBorderCache() {
  static std::unordered_map<const Tlayer*, TbindBorders> cache;
  return cache;
}

// The border pass: every border between two polygons of the layer's first
// drawing, in the line style whose number is the border's level, from how
// far the two polygons' values of the border field agree.
void bindDrawBorders(Tlayer& layer, Tview& view) {
  TstyleChoice* sc = layer.styleChoice.get();
  TmicroStyle* ms = sc ? sc->getms() : nullptr;
  TlayerFile* file = layer.fileCount() > 0 ? layer.getItem(0) : nullptr;
  TgobArray* g = file ? file->getg() : nullptr;
  if (!ms || !g || !ms->lineDraw || !ms->fsd || sc->borderField.empty()) return;
  ms->showvertices = false;
  ms->showBoundaries = true;
  TbindBorders& b = bindBorderCache()[&layer];
  if (!b.net || b.source != g || b.count != g->count()) {
    Screen().SetCursor(crHourGlass);
    b.net = std::make_unique<TpolyNet>();
    b.net->load(*g, true);
    b.borders = &b.net->AllBorders();
    b.source = g;
    b.count = g->count();
    Screen().SetCursor(crDefault);
  }
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  TmicroLibrary& lib = ms->library();
  const auto value = [&](const std::string& side) -> std::string {
    const int32_t i = side.empty() ? -1 : std::atoi(side.c_str());
    Tgob* ob = i >= 0 && i < g->count() ? g->getItem(i) : nullptr;
    return ob ? ob->getdata(sc->borderField) : std::string();
  };
  for (int32_t i = 0; i < b.borders->count(); ++i) {
    Tgob* line = b.borders->getItem(i);
    if (!line || line->xy.empty() || line->xy[0].size() < 2) continue;
    if (line->x2 < vx1 || line->x1 > vx2 || line->y2 < vy1 || line->y1 > vy2) continue;
    const std::string sides = line->caption();
    const size_t bar = sides.find('|');
    const std::string left = value(sides.substr(0, bar));
    const std::string right =
        bar == std::string::npos ? std::string() : value(sides.substr(bar + 1));
    const int32_t level = b.net->borderLevel(left, right);
    line->styleNumber = level;
    const int32_t at = lib.findFromStyleNumber(o_line, level);
    TmicroLibraryItem* item = at >= 0 ? lib.getItem(at) : lib.defaultStyle(o_line, level);
    if (!item) continue;
    ms->fsd->load(o_line, item->codes);
    ms->lineDraw->Draw(view, line->xy[0], *ms->fsd);
  }
  ms->wantBorders = true;
}

} // namespace

void installLayerEngines() {
  drawLayerBorders = bindDrawBorders;
}

void bindDrawManMacros(TOxbelForm& f, TdrawMan& dm) {
  f.drawManMacro = [&f, &dm](TmacroRec& mr) {
    if (mr.command == 20 && mr.colour == 0) mr.colour = kBindMarkerColour;
    const bool ok = dm.doMacro(mr);
    f.macroCause = ok ? std::string() : dm.macroError;
    return ok;
  };
  if (f.macroHub) f.macroHub->mapWindow.markers = [&dm](TmacroRec& mr) { dm.doMacro(mr); };
  dm.macroHub = f.macroHub.get();
  // A marker given by longitude and latitude goes to the project's grid.
  dm.onLatLongToXY = [](double lng, double lat, double& x, double& y) {
    getProjection().LL().getXY(lng, lat, x, y);
    return true;
  };
  dm.onRedraw = [](Tview&) {
    if (project) project->redraw();
  };
}

void unbindDrawManMacros(TOxbelForm& f) {
  f.drawManMacro = nullptr;
  if (f.macroHub) {
    f.macroHub->mapWindow.markers = nullptr;
  }
}

void bindDrawManHooks(TOxbelForm& f, TmapPage2& page) {
  installLayerEngines();
  TdrawMan& dm = *page.drawman;
  bindDrawManMacros(f, dm);

  // ---- dialogs of the object menu and the live layer panel ----
  dm.onFileDialog = bindPickFile;
  dm.onCoordEdit = [](TPoint at, double& x, double& y) {
    TcoordEdit ed;
    return ed.execute(x, y, at.x, at.y);
  };
  dm.onDistanceEdit = [](TPoint at, double start, double mp, std::string& distance) {
    TdistanceEdit ed;
    double d = start;
    if (!ed.execute(d, mp, at.x, at.y)) return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    distance = buf;
    return true;
  };
  // "Edit object": the edit tool edits the object for the time being and
  // then returns to the tool in force now.
  dm.onTempEdit = [&dm](Tgob& ob) {
    TtoolMan& tm = dm.toolMan();
    const int32_t last = tm.tool();
    if (last != tool_edit) tm.settool(tool_edit);
    if (auto* e = dynamic_cast<TeditOps*>(tm.ops(tk_edit))) e->tempEdit(ob, last);
    if (dm.onChangeTool) dm.onChangeTool(&dm);
  };
  dm.onNumbers = [](int32_t id) { errmsg(std::to_string(id)); };
  dm.mainWindowRect = [&f] { return bindWindowRect(f); };

  // ---- the object edit panel, the marker editor and the caption pop-up ----
  dm.onMakeEditPanel = [&page](TdrawMan& d) -> std::unique_ptr<TobjectEditPanel> {
    return std::make_unique<TbindEditPanel>(d, &page);
  };
  dm.onMarkerEditor = [&f, &dm](Tmarkers& markers, int32_t index, TPoint at) {
    Tgob* ob = markers.g ? markers.g->getItem(index) : nullptr;
    if (!ob) return 0;
    TmarkerEdit ed;
    if (dm.fpanel) ed.view = &dm.fpanel->view();
    ed.area = bindWindowRect(f);
    return ed.execute(ob, at.x, at.y);
  };
  dm.onCaptionPopup = [](const std::string& title, const std::string& caption,
                         const std::string& extra, TPoint at) {
    TcaptionPopupResult r;
    TmemoEdit ed;
    ed.caption = osText().wd("general", title);
    std::string text = caption;
    if (!extra.empty()) {
      ed.abortBut->setCaption(osText().wd("edit", extra));
      ed.onAbort = [&r, &ed](void*) {
        r.result = 2;
        r.text = ed.getBarText();
      };
    }
    if (ed.execute(text, at.x, at.y)) {
      r.result = 1;
      r.text = text;
    }
    return r;
  };

  // ---- the palette's tool and query layer belong to the project ----
  if (auto* pick = dynamic_cast<TtoolPick*>(&page.toolPick->control())) {
    pick->setProjectTool = [](int32_t tool) {
      if (project) project->currentTool = tool;
    };
    pick->projectQueryLayer = [] { return project ? project->queryLayer : std::string(); };
    pick->setProjectQueryLayer = [](const std::string& layer) {
      if (project) project->queryLayer = layer;
    };
    // The select tool may query the drawing layers shown in the last view.
    pick->onNeedQueryLayers = [](TidStrings& layers) {
      layers.clear();
      if (project && project->layers) project->layers->doNeedQueryLayers(layers);
    };
  }
  dm.queryDrawing = [](int32_t index) -> TgobArray* {
    Tlayers* ls = project ? project->layers.get() : nullptr;
    Tlayer* l = ls && index >= 0 && index < ls->count() ? ls->getLayer(index) : nullptr;
    TlayerFile* file = l && l->fileCount() == 1 ? l->getItem(0) : nullptr;
    return file ? file->getg() : nullptr;
  };

  // ---- saving the live layer as a layer ----
  TactionMan& a = dm.actions();
  a.onSaveLiveAsLayer = [&page, &a](TzqObject*) { page.doSaveLiveasLayer(a.pendingFilename); };
}

} // namespace korvane
