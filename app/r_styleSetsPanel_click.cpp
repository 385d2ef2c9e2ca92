// The style sets panel's commands: side-menu choices (import, export,
// change the live style file, create a style), pressing a style in the list
// with the tool step that follows, the Map tab's tool changes, and dropping
// a style onto a live object.
#include <algorithm>

#include "app/r_sideBar.h"
#include "app/r_styleSetsPanel.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "view/r_toolOptions.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"

namespace korvane {

void TsetPanel::say(const std::string& text) {
  if (hooks.message)
    hooks.message(text);
  else
    yo(text);
}

void TsetPanel::loadProjectStyles(const std::string& file) {
  if (!project) return;
  project->LoadStyles(file);
  if (hooks.stylesChanged) hooks.stylesChanged();
}

void TsetPanel::setLiveStyleFile(const std::string& file) {
  TstyleChoice* c = liveChoice();
  if (!c) return;
  c->setFile(file);
  if (hooks.stylesChanged) hooks.stylesChanged();
}

void TsetPanel::doMenuChoice(int32_t row, int32_t id, const std::string& value) {
  setproc("TsetPanel.doMenuChoice");
  sideMenu->clearSel();
  auto notFound = [this](const std::string& f) {
    say(osText().wd("general", "file not found") + ": \"" + f + "\"");
  };
  auto pick = [this, row](bool save) {
    Tsidemenuitem* r = sideMenu->find(row);
    sideMenu->setHighlit(r);
    sideMenu->getScreenXY(r);
    return hooks.pickFile ? hooks.pickFile(sideMenu->screenx() + 1, sideMenu->screeny(), save)
                          : std::string();
  };
  switch (row) {
  case setRow_editProject:
  case setRow_editLive:
    // The style-set editors open from here once they are bound.
    if (hooks.openEditor) hooks.openEditor(selectedStyle(), row == setRow_editLive);
    setproc("");
    return;
  case setRow_import:
    if (id == 2) {
      loadProjectStyles(osFiles().configdir() + "styles.ini");
    } else if (!value.empty()) {
      if (osFiles().FileExists(value))
        loadProjectStyles(value);
      else
        notFound(value);
    } else if (const std::string f = pick(false); !f.empty()) {
      loadProjectStyles(f);
    }
    break;
  case setRow_export:
    if (const std::string f = pick(true); !f.empty() && ms) {
      if (!ms->library().savetofile(f)) say(ms->library().err());
    }
    break;
  case setRow_changeLive:
    if (id == 1) {
      setLiveStyleFile(std::string());
    } else if (!value.empty()) {
      if (osFiles().FileExists(value))
        setLiveStyleFile(value);
      else
        notFound(value);
    } else if (const std::string f = pick(false); !f.empty()) {
      setLiveStyleFile(f);
    }
    break;
  case setRow_create:
    if (id == setCreate_basedOn && !selectedStyle()) {
      setproc("");
      return;
    }
    createStyle(id);
    break;
  default:
    YoNumbers("TsetPanel", row);
    break;
  }
  sideMenu->setHighlit(nullptr);
  reenter();
  sideMenu->Invalidate();
  setproc("");
}

TmicroLibraryItem* TsetPanel::createStyle(int32_t id) {
  TmicroStyle* set = styleSet();
  if (!set) return nullptr;
  TmicroLibrary& lib = set->library();
  TmicroLibraryItem* s = nullptr;
  if (id == setCreate_basedOn) {
    TmicroLibraryItem* base = selectedStyle();
    if (!base) return nullptr;
    s = lib.getItem(lib.add(base->obtype));
    s->assign(*base);
  } else {
    if (id != o_point && id != o_line && id != o_polyGon && id != o_text) return nullptr;
    s = lib.getItem(lib.add(id));
    s->name = osText().wd("styles", "default style");
  }
  s->UserStyleNum = TmicroNum::nextFreeNumber(lib, s->obtype, 1);
  s->name = osText().wd("styles", "Copy of") + " " + s->name;
  if (toolsIni) {
    if (const char* k = styleUidKey(s->obtype); k && *k) {
      toolsIni->writeCardinal("options", k, s->uid);
      if (toolsIni->changed) toolsIni->save();
    }
  }
  if (s->obtype != tabType()) selectTab(s->obtype);
  doPopulate();
  dragMli = s;
  if (hooks.openEditor) hooks.openEditor(s, liveChoice() && !liveChoice()->stylefile().empty());
  return s;
}

// ---------------------------------------------------------------------------
// The list and the tools

int32_t TsetPanel::toolFor(int32_t type, int32_t current) {
  if (current == tool_edit) return -1;
  switch (type) {
  case o_point:
    return tool_point;
  case o_line:
    return tool_line;
  case o_text:
    return tool_text;
  case o_polyGon:
    if (current == tool_polygon || current == tool_paintadd || current == tool_paintmodify)
      return current;
    return tool_polygon;
  default:
    return -1;
  }
}

void TsetPanel::toolStep() {
  const int32_t current = hooks.paletteTool ? hooks.paletteTool() : 0;
  const int32_t t = toolFor(obType, current);
  if (t >= 0 && hooks.paletteSetTool) hooks.paletteSetTool(t);
}

void TsetPanel::showTab(int32_t type) {
  const int32_t i = tabs->IndexOfID(type);
  if (i < 0) return;
  fquietTab = true;
  tabs->setSel(tabs->gettab(i));
  fquietTab = false;
}

void TsetPanel::selectTab(int32_t type) {
  showTab(type);
  doPopulate();
}

void TsetPanel::setTool(int32_t tool) {
  TstyleChoice* c = liveChoice();
  if (c && !c->stylefile().empty()) return;
  int32_t type = 0;
  if (tool == tool_polygon || tool == tool_paintadd)
    type = o_polyGon;
  else if (tool == tool_line)
    type = o_line;
  else if (tool == tool_point)
    type = o_point;
  else if (tool == tool_text)
    type = o_text;
  if (type != 0 && type == obType) return;
  uint32_t u = 0;
  if (type != 0) {
    showTab(type);
    obType = type;
    u = currentUid(type);
    doPopulate();
  }
  if (!(c && c->option == style_one) && ms) {
    TmicroLibrary& lib = ms->library();
    const int32_t at = lib.findOrDefault(u);
    TmicroLibraryItem* want = at >= 0 ? lib.getItem(at) : nullptr;
    const std::vector<TmicroLibraryItem*> items = listed();
    const auto it = std::find(items.begin(), items.end(), want);
    listBox->SetItemIndex(it == items.end() ? -1 : int32_t(it - items.begin()));
  }
  listBox->Invalidate();
}

void TsetPanel::doMouseDown(int32_t x, int32_t y) {
  const int32_t i = listBox->ItemAtPos({x, y}, true);
  TstyleChoice* c = liveChoice();
  if (i < 0 || (c && c->option == style_one)) {
    dragMli = nullptr;
    return;
  }
  listBox->SetItemIndex(i);
  listBox->Invalidate();
  dragMli = entryStyle(i);
  if (!dragMli) return;
  if (hooks.paletteSetStyle) {
    hooks.paletteSetStyle(dragMli);
  } else if (toolsIni) {
    if (const char* k = styleUidKey(dragMli->obtype); k && *k) {
      toolsIni->writeCardinal("options", k, dragMli->uid);
      if (toolsIni->changed) toolsIni->save();
    }
  }
}

void TsetPanel::dragMoveTo(int32_t sx, int32_t sy) {
  double wx = 0, wy = 0;
  Tview* v = hooks.mapAt ? hooks.mapAt(sx, sy, wx, wy) : nullptr;
  if (!v) {
    hit = -1;
    return;
  }
  doDragOver(*v, wx, wy);
}

void TsetPanel::dragReleaseAt(int32_t sx, int32_t sy) {
  dragMoveTo(sx, sy);
  if (hit >= 0)
    doDragDrop();
  else
    cancelDrag();
}

void TsetPanel::doMouseUp(bool rightButton) {
  if (!rightButton || !selectedStyle() || !dragMli) return;
  TstyleChoice* c = liveChoice();
  const bool live = c && !c->stylefile().empty();
  const bool hasProjectSet = project && project->layers && project->layers->projectStyles;
  if (!live && !hasProjectSet) {
    say(osText().wd("styles",
                    "The project has no style set: \"Import a style set file as the project "
                    "style set\" gives it one (the system style set, or a file)"));
    return;
  }
  if (hooks.openEditor) hooks.openEditor(dragMli, live);
}

void TsetPanel::doDoubleClick() {
  TmicroLibraryItem* s = selectedStyle();
  if (!s) return;
  const int32_t current = hooks.paletteTool ? hooks.paletteTool() : 0;
  const int32_t t = toolFor(s->obtype, current);
  if (t >= 0 && hooks.paletteSetTool) hooks.paletteSetTool(t);
}

// ---------------------------------------------------------------------------
// Dropping a style on the map

bool TsetPanel::doDragOver(Tview& view, double wx, double wy) {
  hit = -1;
  if (!dragMli || !project || !project->live) return false;
  TgobArray& g = project->live->liveG();
  const double snap = dragMli->obtype == o_polyGon ? 0.0 : view.snap();
  const int32_t i = g.hitOne(wx, wy, snap);
  if (i < 0) return false;
  Tgob* ob = g.getItem(i);
  if (!ob || ob->obType() != dragMli->obtype) return false;
  hit = i;
  return true;
}

// Gives `ob` the style by the live layer's style choice: a style number or
// name into the choice's field (options 2 and 3), else the object's style
// number. False when the field cannot take it.
bool TsetPanel::restyle(Tgob& ob, TmicroLibraryItem& s) {
  TstyleChoice* c = liveChoice();
  const int32_t option = c ? c->option : style_stylenumber;
  if (option != style_datanum && option != style_dataname) {
    ob.styleNumber = s.UserStyleNum;
    return true;
  }
  const std::string value = option == style_datanum ? std::to_string(s.UserStyleNum) : s.name;
  const int32_t f = c->fieldid;
  if (f == -10 || f == -4 || (f >= 0 && f <= 999)) {
    ob.setcol(f, value);
    return true;
  }
  if (f >= 1000 && f <= 9999) return hooks.setLinkValue && hooks.setLinkValue(ob, f - 1000, value);
  return false;
}

void TsetPanel::doDragDrop() {
  Tgob* ob = nullptr;
  if (dragMli && hit >= 0 && project && project->live) {
    TgobArray& g = project->live->liveG();
    if (hit < g.count()) ob = g.getItem(hit);
  }
  if (ob) {
    if (dragMli->unique) {
      if (restyle(*ob, *dragMli) && hooks.changed) hooks.changed();
    } else {
      say(osText().wd("style", "failed: style number is not unique"));
    }
    if (hooks.redrawLive) hooks.redrawLive();
  }
  cancelDrag();
}

void TsetPanel::cancelDrag() {
  dragMli = nullptr;
  hit = -1;
  listBox->Invalidate();
}

// ---------------------------------------------------------------------------
// The side bar's factory

std::unique_ptr<Tcontrol> makeStyleSetsPanel(TsidePanel& bar, TsideItem& section, TsectionHooks& sh,
                                             TsetPanelHooks extra) {
  TsetPanelHooks h = std::move(extra);
  if (!h.paletteSetTool) h.paletteSetTool = bar.hooks.paletteSetTool;
  if (!h.paletteTool) h.paletteTool = [&bar] { return bar.project ? bar.project->currentTool : 0; };
  if (!h.redrawLive) h.redrawLive = bar.hooks.redrawLive;
  if (!h.stylesChanged) h.stylesChanged = [&bar] { bar.doStylesChanged(nullptr); };
  if (!h.changed) h.changed = [] { os.setChanged(nullptr); };
  // Style-set files are chosen in the program's file picker, remembered in
  // the recent group "styles".
  if (!h.pickFile)
    h.pickFile = [&bar](int32_t x, int32_t y, bool save) {
      Tpick pick(&bar);
      const bool ok =
          save ? pick.Save(x, y, "styles", file_styles) : pick.Open(x, y, "styles", file_styles);
      const std::string f = ok ? pick.filename() : std::string();
      if (!f.empty() && recent) recent->add("styles", f);
      return f;
    };
  if (!h.recentFiles)
    h.recentFiles = [] {
      return recent && recent->groupExists("styles") ? recent->getGroup("styles")
                                                     : std::vector<std::string>();
    };
  auto p = std::make_unique<TsetPanel>(&bar, bar.project, bar.toolsIni, std::move(h));
  p->si = &section;
  TsetPanel* sp = p.get();
  sh.reenter = [sp] { sp->reenter(); };
  sh.update = [sp] { sp->doPopulate(); };
  sh.clickRow = [sp](int32_t row) { sp->doMenuChoice(row, 0, std::string()); };
  return p;
}

} // namespace korvane
