// The style sets panel: construction, reenter, the list (doPopulate, entry
// measuring and drawing), the side-menu rows' menus, the filter, painting of
// the live style choice band and layout. Clicks, the tool step, creating
// styles and dropping styles on the map are in r_styleSetsPanel_click.cpp.
#include "app/r_styleSetsPanel.h"

#include <algorithm>
#include <cctype>

#include "app/r_sideBar.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "platform/gdi/canvas.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "view/r_toolOptions.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t kSetNotesWidth = 110; // legend entry notes width, design pixels
constexpr int32_t kSetBandHeight = 12;  // the live style choice band below the menu

} // namespace

TsetPanel::TsetPanel(Tcontrol* owner, Tproject* p, TZQini* ti, TsetPanelHooks h)
    : TZQcontrol(owner), toolsIni(ti), project(p), hooks(std::move(h)) {
  sideMenu = new Tsidemenu(this);
  struct Row {
    int32_t id;
    const char* caption;
    const char* group;
    bool endsGroup;
    bool hasMenu;
  };
  static const Row rows[] = {
      {setRow_editProject, "Edit the project style set", "project", false, false},
      {setRow_import, "Import a style set file as the project style set", "project", false, true},
      {setRow_export, "Export the project style set", "general", true, false},
      {setRow_changeLive, "Change the live layer style set", "project", false, true},
      {setRow_editLive, "Edit the live layer style set", "project", false, false},
      {setRow_create, "Create new style", "project", false, true},
  };
  for (const Row& r : rows) {
    Tsidemenuitem* row = sideMenu->add(osText().wd(r.group, r.caption), r.id);
    row->endOfGroup = r.endsGroup;
    row->menu->topid = r.id;
    if (r.hasMenu)
      row->onPopulate = [this](Tcontrol* c) { populateRow(*static_cast<Tsidemenuitem*>(c)); };
  }
  sideMenu->onClick = [this](Tcontrol*) {
    Tsidemenu& m = *sideMenu;
    const int32_t row = int32_t(m.topId());
    const int32_t id = int32_t(m.id());
    doMenuChoice(row, id, m.fsel ? m.fsel->hint : std::string());
  };

  tabs = new Ttabs(this);
  tabs->add(osText().wd("general", "polygon"), o_polyGon);
  tabs->add(osText().wd("general", "line"), o_line);
  tabs->add(osText().wd("general", "point"), o_point);
  tabs->add(osText().wd("general", "text"), o_text);
  tabs->setSel(tabs->gettab(0));
  tabs->onTab = [this](void*) {
    if (fquietTab || tabs->getid() == obType) return;
    doPopulate();
    toolStep();
  };

  search = new TeditPlus(this);
  search->onChange = [this](void*) {
    doPopulate();
    toolStep();
  };

  listBox = new TlistBox(this);
  listBox->hideFocusRect = true;
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
  listBox->SetItemHeight(40);
  listBox->onMeasureItem = [this](TListBox& lb, int32_t index, int32_t& height) {
    TmicroLibraryItem* s = entryStyle(index);
    TmicroStyle* set = styleSet();
    Tcanvas* c = lb.Canvas();
    if (s && set && c) height = set->ScreenLegendItemHeight(*c, osScreen().gp(kSetNotesWidth), s);
  };
  listBox->onDrawItem = [this](TListBox& lb, int32_t index, const TRect& box, TOwnerDrawState) {
    TmicroLibraryItem* s = entryStyle(index);
    TmicroStyle* set = styleSet();
    Tcanvas* c = lb.Canvas();
    if (!s || !set || !c) return;
    const bool lit = s == dragMli || index == lb.ItemIndex();
    set->DrawScreenLegendItem(*c, box, osScreen().gp(kSetNotesWidth), lit, lit, s);
  };
  listBox->onMouseDown2 = [this](void*) { doMouseDown(listBox->downx, listBox->downy); };
  listBox->onDblClick = [this](Tcontrol&) { doDoubleClick(); };
  listBox->onMouseMove = [this](Tcontrol& c, TShiftState, int32_t x, int32_t y) {
    if (!dragMli) return;
    const TPoint s = c.ClientToScreen({x, y});
    dragMoveTo(s.x, s.y);
  };
  listBox->onMouseUp = [this](Tcontrol& c, TMouseButton b, TShiftState, int32_t x, int32_t y) {
    if (b == TMouseButton::mbLeft && dragMli) {
      const TPoint s = c.ClientToScreen({x, y});
      const TRect r = c.ClientRect();
      // A release inside the list is a click, outside it a drop.
      if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) {
        dragReleaseAt(s.x, s.y);
        return;
      }
    }
    doMouseUp(b == TMouseButton::mbRight);
  };

  withBox = new TcheckBox(this);
  withBox->fcolour = 0xFFFFFF;
  withBox->setcaption(osText().wd("styles", "filter"));
  withsearch = settings().readString("settings", "with search", "no") == "yes";
  withBox->setchecked(withsearch);
  withBox->onClick = [this](void*) { doFilter(); };

  onResize = [this](Tcontrol&) { doResize(); };
  SetHeight(sideMenu->naturalHeight() + osScreen().gp(300));
  doResize();
  reenter();
}

TsetPanel::~TsetPanel() = default;

TstyleChoice* TsetPanel::liveChoice() const {
  if (!project || !project->live) return nullptr;
  return project->live->styleChoice.get();
}

TmicroStyle* TsetPanel::styleSet() const {
  TstyleChoice* c = liveChoice();
  return c ? c->getms() : nullptr;
}

int32_t TsetPanel::tabType() const {
  Ttab* t = tabs ? tabs->selectedTab() : nullptr;
  return t ? t->id : o_polyGon;
}

uint32_t TsetPanel::currentUid(int32_t type) const {
  if (toolsIni) return currentStyleUid(*toolsIni, type);
  return type == o_point  ? 2000000000u
         : type == o_line ? 1000000000u
         : type == o_text ? 3000000000u
                          : 0u;
}

std::string TsetPanel::liveFileLabel(const std::string& stylefile) {
  if (stylefile.empty()) return osText().wd("styles", "Uses project styles");
  std::string name = stylefile;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.size() > 22) name = name.substr(0, 22) + "...";
  return name;
}

void TsetPanel::reenter() {
  TstyleChoice* c = liveChoice();
  const bool hasProjectSet = project && project->layers && project->layers->projectStyles;
  const bool hasLiveFile = c && !c->stylefile().empty();
  // The editors belong to the style library editors; their rows wait for them.
  const bool editors = bool(hooks.openEditor);
  sideMenu->enable(setRow_editProject, editors && hasProjectSet);
  sideMenu->enable(setRow_editLive, editors && hasProjectSet && hasLiveFile);
  if (!editors) {
    for (int32_t row : {setRow_editProject, setRow_editLive})
      if (Tsidemenuitem* r = sideMenu->find(row))
        markRowNotAvailableYet(*r, osText().wd("style", "The style-set editor"));
  } else {
    // A disabled editor row says what it waits for and which row gives it.
    const std::string noSet = osText().wd(
        "styles", "The project has no style set: \"Import a style set file as the project "
                  "style set\" gives it one (the system style set, or a file)");
    const std::string noFile =
        osText().wd("styles", "The live layer uses the project style set: \"Change the live layer "
                              "style set\" gives it a file of its own");
    const std::pair<int32_t, std::string> why[] = {
        {setRow_editProject, hasProjectSet ? std::string() : noSet},
        {setRow_editLive, !hasProjectSet ? noSet
                          : hasLiveFile  ? std::string()
                                         : noFile}};
    for (const auto& [row, hint] : why)
      if (Tsidemenuitem* r = sideMenu->find(row)) {
        r->SetHint(hint);
        r->SetShowHint(!hint.empty());
      }
  }
  if (Tsidemenuitem* r = sideMenu->find(setRow_changeLive))
    r->leftText = liveFileLabel(c ? c->stylefile() : std::string());
  sideMenu->enable(setRow_create, !(c && c->option == style_one));
  doPopulate();
}

bool TsetPanel::searchPasses(const TmicroLibraryItem& s) const {
  const std::string text = search ? search->text() : std::string();
  return hooks.searchValid ? hooks.searchValid(s, text) : TsetPanelHooks::nameHoldsText(s, text);
}

bool TsetPanelHooks::nameHoldsText(const TmicroLibraryItem& s, const std::string& text) {
  return asciiLower(s.name).find(asciiLower(text)) != std::string::npos;
}

void TsetPanel::doPopulate() {
  obType = tabType();
  const uint32_t c = currentUid(obType);
  listBox->Clear();
  ms = styleSet();
  TstyleChoice* choice = liveChoice();
  if (choice && choice->option == style_one) {
    TmicroLibraryItem* one = choice->OneStyle(obType);
    log(std::string("doPopulate ") + (one ? "yes" : "no"));
    if (one) {
      log("doPopulate " + one->name);
      listBox->Add(one->name, intptr_t(one->uid));
    }
    withBox->SetVisible(false);
    listBox->SetEnabled(false);
    listBox->SetItemIndex(-1);
    doResize();
    return;
  }
  withBox->SetVisible(withsearch);
  listBox->SetEnabled(true);
  if (ms) {
    TmicroLibrary& lib = ms->library();
    int32_t sel = -1;
    for (int32_t i = 0; i < lib.getcount(); ++i) {
      TmicroLibraryItem* s = lib.getItem(i);
      if (!s || s->obtype != obType) continue;
      if (withsearch && !searchPasses(*s)) continue;
      const int32_t at = listBox->Add(s->name, intptr_t(s->uid));
      if (s->uid == c) sel = at;
    }
    listBox->MeasureItems();
    listBox->SetItemIndex(sel);
  }
  doResize();
}

std::vector<TmicroLibraryItem*> TsetPanel::listed() const {
  std::vector<TmicroLibraryItem*> out;
  for (int32_t i = 0; i < listBox->Count(); ++i) out.push_back(entryStyle(i));
  return out;
}

TmicroLibraryItem* TsetPanel::selectedStyle() const {
  const int32_t i = listBox->ItemIndex();
  return i < 0 ? nullptr : entryStyle(i);
}

// Entries hold style uids, not pointers: a style set reloaded or replaced
// under the list (a project change, a new live style file) leaves no entry
// pointing into freed styles; an entry whose uid is gone answers none.
TmicroLibraryItem* TsetPanel::entryStyle(int32_t index) const {
  if (index < 0 || index >= listBox->Count()) return nullptr;
  TstyleChoice* c = liveChoice();
  if (c && c->option == style_one) return c->OneStyle(obType);
  TmicroStyle* set = styleSet();
  if (!set) return nullptr;
  TmicroLibrary& lib = set->library();
  const int32_t at = lib.find(uint32_t(listBox->Objects(index)));
  return at >= 0 ? lib.getItem(at) : nullptr;
}

void TsetPanel::populateRow(Tsidemenuitem& row) {
  TmenuItem3& m = *row.menu;
  m.clear();
  m.topid = row.id;
  const std::vector<std::string> files =
      hooks.recentFiles ? hooks.recentFiles() : std::vector<std::string>();
  auto addRecent = [&] {
    for (const std::string& f : files) {
      TmenuItem3* e = m.add(f, 0);
      e->hint = f;
    }
  };
  TstyleChoice* c = liveChoice();
  switch (row.id) {
  case setRow_import: {
    TmenuItem3* b = m.add(osText().wd("general", "Browse for file (*.styles)"), 0);
    b->bold = true;
    if (!files.empty()) b->endOfGroup = true;
    addRecent();
    if (m.count() > 0) m.getMi(m.count() - 1)->endOfGroup = true;
    m.add(osText().wd("styles", "Import the current system style set"), 2);
    break;
  }
  case setRow_changeLive: {
    TmenuItem3* u = m.add(osText().wd("styles", "Use the project style set"), 1);
    u->enabled = c && !c->stylefile().empty();
    TmenuItem3* b = m.add(osText().wd("styles", "Browse for file (*.styles)"), 0);
    b->bold = true;
    addRecent();
    break;
  }
  case setRow_create: {
    obType = tabType();
    const std::string type = objectTypeWord(obType);
    m.add(osText().wd("styles", "Create new style based on global default " + type + " style"),
          obType);
    if (TmicroLibraryItem* s = selectedStyle())
      m.add(osText().wd("styles", "Create new " + type + " style based on") + " \"" + s->name +
                "\"",
            setCreate_basedOn);
    break;
  }
  default:
    break;
  }
}

void TsetPanel::doFilter() {
  withsearch = withBox->checked();
  settings().writestring("settings", "with search", withsearch ? "yes" : "no");
  doResize();
  doPopulate();
}

std::string TsetPanel::choiceText() const {
  TstyleChoice* c = liveChoice();
  if (!c) return std::string();
  auto fieldName = [&]() -> std::string {
    if (c->fieldid == -10) return "default caption";
    if (c->fieldid == -4) return "default id";
    if (c->fieldid >= 0 && c->fieldid <= 999) {
      TgobArray* g = project && project->live ? &project->live->liveG() : nullptr;
      if (g && c->fieldid < g->columns().count()) return g->columns().getName(c->fieldid);
      return std::string();
    }
    if (c->fieldid >= 1000 && c->fieldid <= 9999) return "external:" + c->field;
    return std::string();
  };
  switch (c->option) {
  case style_one:
    return osText().wd("style", "One style applies to all objects");
  case style_datanum:
    return osText().wd("style", "Style number set by ") + "\"" + fieldName() + "\"";
  case style_dataname:
    return osText().wd("style", "Style name set by ") + "\"" + fieldName() + "\"";
  case style_stylenumber:
    return osText().wd("style", "Uses each objects style number");
  default:
    return std::string();
  }
}

void TsetPanel::Paint(Tcanvas& canvas) {
  const int32_t top = sideMenu->naturalHeight();
  const TRect band{0, top, ClientWidth(), top + osScreen().gp(kSetBandHeight)};
  canvas.Brush.Color = clWhite;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(band);
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize() - 1);
  canvas.Font.Style = 0;
  canvas.Brush.Style = bsClear;
  const std::string label = osText().wd("styles", "Live layer styles") + ": ";
  canvas.Font.Color = clBlack;
  canvas.TextOut(osScreen().gp(4), top, label);
  canvas.Font.Color = clBlue;
  canvas.TextOut(osScreen().gp(4) + canvas.TextWidth(label), top, choiceText());
  canvas.Brush.Style = bsSolid;
}

void TsetPanel::doResize() {
  const int32_t w = ClientWidth();
  const int32_t mh = sideMenu->naturalHeight();
  sideMenu->SetBounds(0, 0, w, mh);
  if (si) tabs->selTabColour = si->getColour();
  const int32_t tabTop = mh + osScreen().gp(kSetBandHeight);
  const int32_t th = tabs->gettabheight();
  tabs->SetBounds(0, tabTop, w, th);
  withBox->SetBounds(tabs->extent() + osScreen().gp(12), tabTop + osScreen().gp(4),
                     withBox->NaturalWidth(), osScreen().gp(12));
  int32_t listTop = osScreen().gp(kSetBandHeight) + mh + th - 1;
  TstyleChoice* c = liveChoice();
  const bool showSearch = withsearch && !(c && c->option == style_one);
  search->SetVisible(showSearch);
  if (showSearch) {
    search->SetBounds(0, listTop, w, osScreen().gp(22));
    listTop += search->Height() - 1;
  }
  listBox->SetBounds(-1, listTop, w + 2, std::max(0, ClientHeight() - listTop));
}

} // namespace korvane
