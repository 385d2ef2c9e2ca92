// The style editors' links into the program (see r_bindStyleEditors.h).
#include "app/r_bindStyleEditors.h"

#include <algorithm>

#include "editors/r_predefinedList.h"
#include "editors/r_styleSetEdit.h"
#include "editors/r_stylePick.h"
#include "foundation/r_base.h"
#include "layers/ui/r_applyStyle.h"
#include "layers/r_layer.h"
#include "layers/ui/r_layerPageStyle.h"
#include "layers/r_styleChoice.h"
#include "project/r_project.h"
#include "styles/r_microStyle.h"
#include "tools_ui/r_gobEdit.h"
#include "tools_ui/r_toolPick.h"
#include "foundation/r_os_screen.h"

namespace korvane {

void bindStyleEditorHooks() {
  makeStylePick = [](Tcontrol* owner) { return makeLayerStylePick(owner); };
  makeStylePickList = [](Tcontrol* owner, TmicroStyle* ms) {
    return makePredefinedPickList(owner, ms);
  };
}

TstyleSetEdit* TlayerStyleEditor::editor() const {
  return fed != nullptr && Tcontrol::FromHandle(fhandle) == fed ? fed : nullptr;
}

void TlayerStyleEditor::close() {
  if (TstyleSetEdit* e = editor()) {
    if (e->onHide) e->onHide(e);
    delete e;
  }
  fed = nullptr;
  fhandle = 0;
}

void TlayerStyleEditor::open(Tcontrol* host, Tlayer* layer) {
  TstyleChoice* sc = layer != nullptr ? layer->styleChoice.get() : nullptr;
  TmicroStyle* engine = sc != nullptr ? sc->getms() : nullptr;
  if (host == nullptr || engine == nullptr) {
    close();
    return;
  }
  TstyleSetEdit* e = editor();
  if (e != nullptr && (e->ms() != engine || e->Parent() != host)) {
    close();
    e = nullptr;
  }
  if (e == nullptr) {
    e = new TstyleSetEdit(host, engine, true);
    fed = e;
    fhandle = e->Handle();
    auto refresh = [] {
      if (project) project->redraw();
    };
    e->onNeedRefreshMap = [refresh](void*) { refresh(); };
    e->onStyleSetChanged = [](void*) { os.setChanged(nullptr); };
    // The layer's set is held read-only: its edits reach its file here.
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
  e->setCaption(sc->stylefile());
  const int32_t x = osScreen().gp(8), y = osScreen().gp(8);
  e->SetBounds(x, y, e->Width(),
               std::min(e->Height(),
                        std::max(osScreen().gp(300), host->ClientHeight() - y - osScreen().gp(8))));
  e->show();
}

void bindObjectStylePanel(TgobEdit& ed) {
  TgobEdit* panel = &ed;
  auto stylePanel = [panel] { return dynamic_cast<TgobStyleEditor2*>(panel->gse2); };
  ed.onMakeStyleEditor = [panel](Tcontrol* owner) -> Tcontrol* {
    auto* p = new TgobStyleEditor2(owner, panel->ms());
    p->liveman = panel->liveman;
    p->onchange = [panel](void*) { panel->doStyleChange(panel); };
    return p;
  };
  ed.onStyleEditorGob = [panel, stylePanel](Tgob* gob) {
    TgobStyleEditor2* p = stylePanel();
    if (p == nullptr) return;
    if (gob == nullptr) {
      p->leaving();
      return;
    }
    p->liveman = panel->liveman;
    if (p->fms != panel->ms()) p->setms(panel->ms());
    p->setgob(gob);
  };
  ed.onCurrentStyle = [stylePanel]() -> TmicroLibraryItem* {
    TgobStyleEditor2* p = stylePanel();
    return p != nullptr ? p->currentMli : nullptr;
  };
}

void bindPaletteStylePick(TtoolStylePick& button) {
  TtoolStylePick* b = &button;
  button.onClick = [b](Tcontrol&) {
    TmicroLibraryItem* chosen = b->current;
    TmicroLibrary* lib = chosen != nullptr && chosen->ms != nullptr ? &chosen->ms->library()
                         : project && project->layers && project->layers->projectStyles
                             ? &project->layers->projectStyles->library()
                             : nullptr;
    int32_t min = b->minNum, max = b->maxNum;
    std::string text = b->searchName;
    if (!pickStyleUpward(b, lib, b->obType, chosen, min, max, text)) return;
    b->minNum = min;
    b->maxNum = max;
    b->searchName = text;
    b->pick(chosen);
  };
}

} // namespace korvane
