// The project panel: construction and layout, the menu tables (new, open,
// save, shortcuts, projection), the control changes, and the menu commands
// (new project from a type or a recent file set, web base maps, open, save,
// save as, zip, map exports, shortcuts, projection).
#include "app/r_projectPanel.h"

#include <cmath>

#include "app/r_bindPage.h"
#include "coords/r_LL.h"
#include "foundation/r_desktop.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "page/model/r_furniture.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "layers/ui/r_projChoose.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/screen.h"
#include "project/r_project.h"
#include "project/r_zipProject.h"
#include "storage/r_File.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_font.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "utilities/tabs/r_copyPanel.h"

namespace korvane {

namespace {

constexpr int32_t kPpBackColour = 16448250; // RGB 250, 250, 250

// The file types offered under "Start project with file(s) of type".
constexpr int32_t kPpStartTypes[] = {1, 6, 211, 4, 5, 3, 14, 210, 146, 166};

struct TppProjection {
  const char* caption;
  int32_t id, projType, epsg;
};
constexpr TppProjection kPpProjections[] = {
    {"Ordnance Survey National Grid", 98, 0, 27700},  {"Irish National Grid", 66, 66, 29902},
    {"Irish Transverse Mercator Grid", 67, 67, 2157}, {"Netherlands RD New", 70, 70, 28992},
    {"France RGF93 / Lambert-93", 500, 500, 2154},    {"WGS84 Psuedo-Mercator", 69, 69, 3857},
    {"Raw latitude and longitude", 101, 101, 4326},   {"Undefined XY Grid", 99, 99, 0},
};

// The packing view of the open project.
class TppPackable : public TpackableProject {
public:
  explicit TppPackable(Tproject& p) : p(p) {}
  bool saveAs(const std::string& filename) override { return p.saveAs(filename); }
  std::string originalFileName() override { return p.originalFileName; }
  void setOriginalFileName(const std::string& name) override { p.originalFileName = name; }
  std::string err() override { return p.err(); }
  Tlayers* layerStack() override { return p.layers.get(); }
  bool pageHasBoxes() override {
    const Tfurniture* page = pageOf(&p);
    return page && page->root->getCount() > 0;
  }
  TStrings shortcutLines() override { return p.shortcuts; }

private:
  Tproject& p;
};

// A menu entry that ends a group.
TmenuItem3* ppEndGroup(TmenuItem3* m) {
  m->endOfGroup = true;
  return m;
}

} // namespace

std::string recentLayersCaption(const std::string& entry) {
  const size_t bar = entry.find('|');
  if (bar == std::string::npos) return entry;
  const std::string folder = entry.substr(0, bar);
  std::string rest = entry.substr(bar + 1);
  std::string first = rest.substr(0, rest.find('|'));
  if (rest.find('|') == std::string::npos) return folder + " - " + rest;
  const size_t dot = first.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : first.substr(dot);
  return folder + " - " + ext + " " + osText().wd("general", "various");
}

int32_t projTypeOfEpsg(int32_t code) {
  switch (code) {
  case 2154:
    return 500;
  case 2157:
    return 67;
  case 4326:
    return 101;
  case 27700:
    return 0;
  case 28992:
    return 70;
  case 29902:
    return 66;
  default:
    return 10000;
  }
}

// ===========================================================================
// Construction, layout, painting

TprojectPanel::TprojectPanel(Tcontrol* owner) : TZQcontrol(owner) {
  sideMenu = new Tsidemenu(this);
  const auto wd = [](const char* s) { return osText().wd("project", s); };
  sideMenu->add(wd("Create a new project"), pp_rowNew);
  sideMenu->add(wd("Open an existing project"), pp_rowOpen);
  Tsidemenuitem* save = sideMenu->add(wd("Save this project"), pp_rowSave);
  save->endOfGroup = true;
  sideMenu->add(wd("Project shortcuts"), pp_rowShortcuts);
  sideMenu->add(wd("Map projection"), pp_rowProjection);
  for (Tsidemenuitem* r : sideMenu->a) {
    r->menu->topid = r->id;
    if (r->id == pp_rowOpen || r->id == pp_rowSave || r->id == pp_rowShortcuts ||
        r->id == pp_rowProjection)
      r->onPopulate = [this](Tcontrol* row) { doPopulate(static_cast<Tsidemenuitem*>(row)); };
  }
  // Table C never changes.
  TmenuItem3& c = *save->menu;
  static const std::pair<const char*, int32_t> saves[] = {
      {"Save project", pp_save},
      {"Save project as", pp_saveAs},
      {"Zip project with components", pp_zip},
      {"Save as a calibrated jpg file", 5},
      {"Save as a calibrated tif file", 4},
      {"Save as a calibrated bmp file", 3},
      {"Save as a pdf file", 33},
      {"Save extract of vector layers", 1},
      {"Quick print", 1000},
      {"View as an overlay in Google Earth", 125}};
  for (const auto& [caption, id] : saves) {
    TmenuItem3* m = c.add(wd(caption), id);
    if (id == pp_zip) m->endOfGroup = true;
  }
  sideMenu->onClick = [this](Tcontrol*) { doClick(sideMenu); };

  nameedit = new TeditPlus(this);
  nameedit->withCharPick = false;
  nameedit->onChange = [this](void*) { doClick(nameedit); };
  copyTabs = new Ttabs(this);
  memo = new TMemoPlus(this);
  memo->onChange = [this](void*) { doClick(memo); };
  // The same editor as the Resources tab's default copyright text: "©",
  // import from a project or text file, export.
  copyMemo = new TcopyRightPanel(this);
  copyMemo->backColour = kPpBackColour;
  copyMemo->onChange = [this](void*) { doClick(copyMemo); };
  fs = new TfontSimple(this);
  fs->backColour = kPpBackColour;
  fs->onChange = [this](void*) { doClick(fs); };
  copyTabs->add(wd("Notes"))->setPage(memo);
  copyTabs->add(wd("Copyright text"))->setPage(copyMemo);
  copyTabs->add(wd("Copyright font"))->setPage(fs);
  copyTabs->setSel(copyTabs->gettab(0));

  onPick = [this](int32_t x, int32_t y, const std::string& group, int32_t type, bool save,
                  bool multi, std::string& file, std::string& table) {
    Tpick pick(this);
    pick.multiselect = multi;
    if (onPicker) onPicker(pick);
    if (save) {
      pick.setFilename(file);
      if (!pick.Save(x, y, group, type)) return false;
      file = pick.filename();
    } else {
      if (!pick.Open(x, y, group, type)) return false;
      file = multi && pick.files().size() > 1 ? pick.multiname() : pick.filename();
      table = pick.table();
    }
    return !file.empty();
  };
  onChooseEpsg = [](int32_t x, int32_t y, int32_t& code) {
    TepsgPopup popup;
    popup.setCode(code);
    if (!popup.execute(&getLL2().getEpsg(), x, y)) return false;
    code = popup.getCode();
    return true;
  };
  onResize = [this](Tcontrol&) { doResize(); };
  SetHeight(sideMenu->naturalHeight() + osScreen().gp(250));
  doResize();
}

TprojectPanel::~TprojectPanel() = default;

void TprojectPanel::doResize() {
  const int32_t mh = sideMenu->naturalHeight();
  sideMenu->SetBounds(0, 0, ClientWidth(), mh);
  const int32_t top = mh + osScreen().gp(20);
  nameedit->SetBounds(osScreen().gp(4), top, ClientWidth() - osScreen().gp(8), osScreen().gp(20));
  const int32_t tabTop = top + osScreen().gp(24);
  copyTabs->SetBounds(osScreen().gp(4), tabTop, ClientWidth() - osScreen().gp(8),
                      std::max(0, ClientHeight() - tabTop - osScreen().gp(4)));
}

void TprojectPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(kPpBackColour);
  canvas.FillRect(ClientRect());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0);
  const std::string caption = osText().wd("project", "Project title");
  canvas.TextOut(nameedit->Left(), nameedit->Top() - canvas.TextHeight(caption) - 2, caption);
}

// ===========================================================================
// Menus

Tproject* TprojectPanel::proj() const {
  return project ? project : korvane::project.get();
}

std::string TprojectPanel::projectionText(bool withLL) const {
  Tproject* p = proj();
  if (!p || !p->layers) return "";
  if (withLL && p->layers->fIsLl) return projString(0, 4326);
  if (p->projType == 0) return osText().wd("projection", "Ordnance Survey National Grid");
  return projString(p->projType, p->layers->epsgCode);
}

void TprojectPanel::reenter() {
  Tproject* p = proj();
  if (!p) return;
  fquiet = true;
  nameedit->setText(p->title);
  memo->setBartext(p->notes);
  if (p->layers) {
    copyMemo->setBarText(p->layers->copyrightmessages);
    fs->setname(p->layers->copyrightFont);
    fs->setSize(p->layers->copyrightFontSizeMM);
  }
  fquiet = false;
  RefreshMenu();
  sideMenu->enable(pp_rowSave, !p->originalFileName.empty());
}

void TprojectPanel::RefreshMenu() {
  Tproject* p = proj();
  Tsidemenuitem* row = sideMenu->find(pp_rowNew);
  TmenuItem3& a = *row->menu;
  a.clear();
  a.topid = pp_rowNew;
  const auto wd = [](const char* s) { return osText().wd("project", s); };
  ppEndGroup(a.add(wd("Blank project"), pp_blank));
  a.add(wd("Start project with file(s) of type") + ":", -10);
  for (int32_t t : kPpStartTypes) {
    TmenuItem3* m = a.add(osFileTypes().fileDescription(t), 100 + t);
    // GPX files come with the exchange formats, WMS layers with the web
    // map services.
    if ((t == file_gpx && !readGpx) || (t == file_wms && !openWms)) {
      m->enabled = false;
      m->hint = notAvailableYet(osFileTypes().fileDescription(t));
    }
  }
  if (osFiles().FileExists(osFiles().basedir() + "worldimagery.txt"))
    a.add("Satellite or aerial imagery", pp_imagery);
  a.add("Open Street Map", pp_osm);
  TmenuItem3* last = a.add("Open Topo Map", pp_otm);
  if (!wmtsServers) {
    // The tile services come with the web map services.
    last = a.add("Web Map Tile Service (RESTFULxyz)", pp_wmts);
    last->enabled = false;
    last->hint = notAvailableYet("Web Map Tile Services");
  } else if (!wmtsServers().empty()) {
    last = a.add("Web Map Tile Service (RESTFULxyz)", pp_wmts);
    last->onPopulate = [this](TmenuItem3* m) { doPopulateWMTS(m); };
    last->add("dummy", 1);
    last->id = pp_wmts;
  }
  a.add(osFileTypes().fileDescription(file_zqtiles), 100 + file_zqtiles);
  last = a.add(osFileTypes().fileDescription(file_zqlayer), 100 + file_zqlayer);
  if (recent) {
    const TStrings layers = recent->getGroup("layers");
    if (!layers.empty()) {
      last->endOfGroup = true;
      a.add(wd("Start project with") + ":", -10);
      for (const std::string& e : layers) a.add(recentLayersCaption(e), pp_recentLayers)->hint = e;
    }
  }
  if (p) {
    if (TmenuItem3* s = sideMenu->find(pp_rowSave)->menu->find(pp_save))
      s->enabled = !p->originalFileName.empty();
    sideMenu->find(pp_rowProjection)->leftText = projectionText(true);
  }
  updateShortcutMenu();
  sideMenu->Invalidate();
}

void TprojectPanel::updateShortcutMenu() {
  Tproject* p = proj();
  TmenuItem3& d = *sideMenu->find(pp_rowShortcuts)->menu;
  d.clear();
  d.topid = pp_rowShortcuts;
  TmenuItem3* add = d.add(osText().wd("shortcuts", "Add shortcut button"), 1);
  static const std::pair<const char*, int32_t> kinds[] = {
      {"Load a project", 1002},    {"Reload the previous project", 1006},
      {"Save this project", 1007}, {"View a file", 1004},
      {"Go to coordinate", 1003},  {"Return to initial project viewpoint", 1001},
      {"Exit Korvane", 1008}};
  for (const auto& [caption, id] : kinds) add->add(osText().wd("navigate", caption), id);
  add->id = 1;
  const bool has = p && !p->shortcuts.empty();
  if (has) {
    TmenuItem3* edit = d.add(osText().wd("navigate", "Edit shortcut buttons"), 7);
    for (size_t i = 0; i < p->shortcuts.size(); ++i)
      edit->add(p->shortcuts[i].substr(0, p->shortcuts[i].find('=')), 100 + int64_t(i));
    edit->id = 7;
  }
  TmenuItem3* imp = d.add(osText().wd("navigate", "Import shortcuts from file"), 13);
  if (has) {
    imp->add(osText().wd("navigate", "Replace shortcuts with shortcuts from file"), 13);
    imp->add(osText().wd("navigate", "Add shortcuts from file"), 14);
    imp->id = 13;
  }
  if (has) d.add(osText().wd("navigate", "Export shortcuts to file"), 15);
}

void TprojectPanel::doPopulate(Tsidemenuitem* row) {
  Tproject* p = proj();
  if (!row || !p) return;
  TmenuItem3& m = *row->menu;
  if (row->id == pp_rowOpen) {
    m.clear();
    m.topid = pp_rowOpen;
    const TStrings projects = recent ? recent->getGroup("project") : TStrings();
    TmenuItem3* b = m.add(osText().wd("general", "Browse for file") + " (*.geo)", pp_browse);
    b->bold = true;
    if (!projects.empty()) {
      b->endOfGroup = true;
      m.add(osText().wd("project", "or open a recent project") + ":", -10);
      for (const std::string& f : projects) m.add(f, pp_recentProject)->hint = f;
    }
  } else if (row->id == pp_rowSave) {
    if (TmenuItem3* s = m.find(pp_save)) {
      s->enabled = !p->fname.empty();
      s->caption = osText().wd("project", "Save project");
      if (!p->fname.empty()) s->caption += "|" + p->fname;
    }
  } else if (row->id == pp_rowProjection) {
    m.clear();
    m.topid = pp_rowProjection;
    for (const TppProjection& e : kPpProjections) m.add(osText().wd("projection", e.caption), e.id);
    TmenuItem3* epsg = m.add(osText().wd("projection", "EPSG projection"), pp_epsg);
    const TStrings codes = recent ? recent->recentEPSG() : TStrings();
    if (!codes.empty()) epsg->endOfGroup = true;
    for (const std::string& s : codes) {
      const int32_t code = std::atoi(s.c_str());
      if (code > 0) m.add("EPSG " + s + ": " + projString(10000, code), code);
    }
  }
}

void TprojectPanel::doPopulateWMTS(TmenuItem3* entry) {
  if (!entry) return;
  const int64_t id = entry->id;
  entry->clear();
  if (id == pp_wmts && wmtsServers) {
    const TStrings names = wmtsServers();
    for (size_t i = 0; i < names.size() && i < 100; ++i)
      entry->add(names[i], pp_wmtsServer + int64_t(i));
  }
  entry->id = id;
}

void TprojectPanel::start(bool existing) {
  Tsidemenuitem* row = sideMenu->find(existing ? pp_rowOpen : pp_rowNew);
  if (!row) return;
  const TPoint pt = row->ClientToScreen(TPoint{row->Width() - 10, 8});
  SetCursorPos(pt.x, pt.y);
}

// ===========================================================================
// Changes and commands

void TprojectPanel::message(const std::string& text) {
  lastError = text;
  if (onMessage)
    onMessage(text);
  else
    errmsg(text);
}

void TprojectPanel::setStatus(const std::string& text) {
  if (si) si->setStatus(text);
  settings().writestring("settings", "last project", text);
  if (onStatus) onStatus(text);
}

void TprojectPanel::projectChangedSteps() {
  if (onProjectSteps) onProjectSteps();
  clearChanged();
}

void TprojectPanel::updatePassiveCaption() {
  Tproject* p = proj();
  if (!p || !p->layers || !onPassiveCaption) return;
  const int32_t n = p->layers->count();
  onPassiveCaption(n == 0   ? std::string()
                   : n == 1 ? "1 " + osText().wd("general", "layer")
                            : std::to_string(n) + " " + osText().wd("general", "layers"));
}

void TprojectPanel::doClick(void* sender) {
  setproc("doClick");
  Tproject* p = proj();
  if (!p || fquiet) return;
  if (sender == this || sender == p) {
    setStatus(p->fname.empty() ? osText().wd("project", "New project") : p->fname);
    projectChangedSteps();
    reenter();
    p->redraw();
    if (onProjectChanged) onProjectChanged(this);
  } else if (sender == sideMenu) {
    // No style-set editor of the Map tab is left to hide: it went when the
    // Styles section closed, as this section opened.
    sideMenu->clearSel();
    TmenuItem3* entry = sideMenu->selectedMenuItem();
    command(int32_t(sideMenu->topId()), int32_t(sideMenu->id()), entry, sideMenu->screenx(),
            sideMenu->screeny());
  } else if (sender == nameedit) {
    p->title = nameedit->text();
    if (onToken) onToken("projectName", p->title);
  } else if (sender == memo) {
    p->notes = memo->bartext();
    if (onToken) onToken("projectNotes", p->notes);
  } else if (sender == copyMemo) {
    if (p->layers) p->layers->copyrightmessages = copyMemo->getBarText();
  } else if (sender == fs) {
    if (p->layers) {
      p->layers->copyrightFont = fs->fontname();
      p->layers->copyrightFontSizeMM = fs->sizeMM();
    }
  }
}

void TprojectPanel::command(int32_t row, int32_t id, TmenuItem3* entry, int32_t x, int32_t y) {
  Tproject* p = proj();
  if (!p) return;
  lastError.clear();
  switch (row) {
  case pp_rowNew: {
    if (id == pp_blank) {
      p->OpenNew();
      p->LoadStyles(osFiles().configdir() + "styles.ini");
      setStatus(osText().wd("project", "New project"));
      projectChangedSteps();
      reenter();
      p->redraw();
    } else if (id == pp_recentLayers) {
      if (!entry) return;
      const std::string e = entry->hint;
      const std::string file = e.substr(0, e.find('['));
      if (file.find('|') == std::string::npos && !osFiles().FileExists(osText().Trim(file))) {
        message(osText().wd("general", "file not found") + ": \"" + osText().Trim(file) + "\"");
        return;
      }
      newFromRecent(e);
    } else if (id > 100 && id < 400) {
      if (!newFromType(id - 100, x + 1, y)) return;
    } else if (id == pp_imagery || id == pp_osm || id == pp_otm ||
               (id >= pp_wmtsServer && id < pp_wmtsServer + 100)) {
      addWebLayer(id, entry);
    } else {
      return;
    }
    RefreshMenu();
    if (recent) recent->lastLiveLayer.clear();
    if (onProjectChanged) onProjectChanged(this);
    break;
  }
  case pp_rowOpen: {
    std::string file;
    if (id == pp_browse) {
      std::string table;
      if (!onPick(x, y, "projects", file_geo, false, false, file, table)) return;
    } else if (id == pp_recentProject) {
      if (!entry) return;
      file = entry->hint;
      if (!osFiles().FileExists(file)) {
        message(osText().wd("general", "file not found") + ": \"" + file + "\"");
        return;
      }
    } else {
      return;
    }
    key = file;
    if (onOpenProject) onOpenProject(key);
    break;
  }
  case pp_rowSave:
    saveCommand(id, x, y);
    break;
  case pp_rowShortcuts:
    if (onShortcutCommand) onShortcutCommand(id, x, y);
    updateShortcutMenu();
    break;
  case pp_rowProjection:
    projectionCommand(id, x, y);
    break;
  default:
    return;
  }
  updatePassiveCaption();
}

void TprojectPanel::newFromRecent(const std::string& e) {
  Tproject* p = proj();
  std::string file = e, table;
  const size_t br = e.find('[');
  if (br != std::string::npos) {
    file = e.substr(0, br);
    table = e.substr(br + 1);
    if (!table.empty() && table.back() == ']') table.pop_back();
  }
  file = osText().Trim(file);
  TbusyPointer busy;
  bool toLL = false;
  if (file.find('|') == std::string::npos && osFileTypes().getFileType(file) == file_gpx)
    toLL = !gpxInside(file);
  p->OpenNew();
  p->LoadStyles(osFiles().configdir() + "styles.ini");
  setStatus(osText().wd("project", "New project"));
  if (toLL) switchToLL();
  if (recent) recent->add("layers", e);
  projectChangedSteps();
  const size_t bar = file.find('|');
  if (bar == std::string::npos) {
    p->layers->addEx(file, table);
    if (osFileTypes().getFileType(file) == file_zqlayer)
      viewFromLayerFile(file);
    else if (onFirstNavigate)
      onFirstNavigate();
    setChanged();
    return;
  }
  const std::string folder = file.substr(0, bar);
  const std::string names = file.substr(bar + 1);
  if (names.find('|') == std::string::npos) {
    const int32_t n = p->layers->add(folder, osFileTypes().getFileType(names), true);
    if (n < 0)
      message(osText().wd("general", "No files found"));
    else if (onFirstNavigate)
      onFirstNavigate();
  } else {
    if (p->layers->add(folder, names) < 0)
      message("no layers");
    else if (onFirstNavigate)
      onFirstNavigate();
  }
}

bool TprojectPanel::newFromType(int32_t type, int32_t x, int32_t y) {
  Tproject* p = proj();
  const bool multi =
      type != file_gpx && type != file_zqlayer && type != file_wms && type != file_gpkg;
  std::string chosen, table;
  if (!onPick(x, y, "layers", type, false, multi, chosen, table)) return false;
  TbusyPointer busy;
  std::string folder, names;
  const size_t bar = chosen.find('|');
  if (bar == std::string::npos) {
    folder = osFiles().ExtractFilePath(chosen);
    names = osFiles().ExtractFileName(chosen);
  } else {
    folder = chosen.substr(0, bar);
    names = chosen.substr(bar + 1);
  }
  const std::string first = folder + names.substr(0, names.find('|'));
  const bool toLL = type == file_gpx && !gpxInside(first);
  p->OpenNew();
  if (toLL) switchToLL();
  p->LoadStyles(osFiles().configdir() + "styles.ini");
  setStatus(osText().wd("project", "New project"));
  log(names);
  if (type == file_gpkg && names.find('|') == std::string::npos)
    p->layers->addEx(first, table);
  else
    p->layers->add(folder, names);
  log("end " + names);
  projectChangedSteps();
  log("layer count: " + std::to_string(p->layers->count()));
  if (p->layers->count() == 0)
    message("no layers");
  else if (type == file_zqlayer)
    viewFromLayerFile(first);
  else if (onFirstNavigate)
    onFirstNavigate();
  return true;
}

bool TprojectPanel::gpxInside(const std::string& file) {
  if (!readGpx) return true;
  TgobArray g;
  if (!readGpx(g, file) || g.getcount() == 0) return true;
  g.updateBounds();
  return getLL2().validLL((g.x1 + g.x2) / 2, (g.y1 + g.y2) / 2);
}

void TprojectPanel::switchToLL() {
  Tproject* p = proj();
  p->projType = 101;
  getLL2().setProj(101);
  p->layers->epsgCode = 4326;
  p->layers->fIsLl = true;
}

void TprojectPanel::viewFromLayerFile(const std::string& file) {
  TZQini ini(file, true);
  double x = 100000, y = 100000, scale = 10000;
  osNumbers().StrToDoubleUK(ini.readString("view", "centre x", "100000"), x);
  osNumbers().StrToDoubleUK(ini.readString("view", "centre y", "100000"), y);
  osNumbers().StrToDoubleUK(ini.readString("view", "scale", "10000"), scale);
  if (onSetView) onSetView(x, y, scale);
  if (Tproject* p = proj()) p->redraw();
}

void TprojectPanel::addWebLayer(int32_t id, TmenuItem3* entry) {
  Tproject* p = proj();
  if (id == pp_imagery || id == pp_osm || id == pp_otm) {
    p->layers->add(id == pp_imagery ? 30 : id == pp_osm ? 31 : 32);
  } else if (onAddWmts && entry) {
    onAddWmts(id - pp_wmtsServer, entry->caption);
  }
  if (onSetView) onSetView(250000, 250000, 10000);
}

void TprojectPanel::afterSave() {
  Tproject* p = proj();
  clearChanged();
  fquiet = true;
  nameedit->setText(p->title);
  fquiet = false;
  if (onToken) onToken("projectName", nameedit->text());
}

void TprojectPanel::saveCommand(int32_t id, int32_t x, int32_t y) {
  Tproject* p = proj();
  if (id == pp_save && !p->originalFileName.empty()) {
    if (!p->saveAs(p->originalFileName)) {
      message(osText().wd("project", "The project could not be saved") + ": " + p->err());
      return;
    }
    afterSave();
  } else if (id == pp_save || id == pp_saveAs) {
    std::string file = p->fname, table;
    if (!onPick(x, y, "project", file_geo, true, false, file, table) || file.empty()) return;
    if (!p->saveAs(file)) {
      message(osText().wd("project", "The project could not be saved") + ": " + p->err());
      return;
    }
    p->fname = file;
    setStatus(file);
    if (recent) {
      // offered again at the next start, however this run ends
      recent->add("project", file);
      if (recent->ini && !recent->ini->save())
        log("recent projects not written: " + recent->ini->err());
    }
    afterSave();
  } else if (id == pp_zip) {
    std::string file = p->fname, table;
    if (file.size() >= 3) file = file.substr(0, file.size() - 3) + "zip";
    if (!onPick(x, y, "zipped project", file_zip, true, false, file, table) || file.empty()) return;
    TppPackable packable(*p);
    TzipProject zip;
    zip.project = &packable;
    if (!zip.saveas(file)) {
      std::string why = zip.err();
      for (const std::string& s : zip.skipped) why += "\n" + s;
      message(osText().wd("project", "The project could not be zipped completely") + ": " + why);
      return;
    }
    if (showZipMessage) zip.showMessage();
  } else if (onSaveImage) {
    onSaveImage(x + 1, y, id);
  }
}

void TprojectPanel::projectionCommand(int32_t id, int32_t x, int32_t y) {
  Tproject* p = proj();
  if (!p->layers) return;
  bool set = false;
  for (const TppProjection& e : kPpProjections)
    if (e.id == id) {
      p->projType = e.projType;
      p->layers->epsgCode = e.epsg;
      set = true;
    }
  if (!set && id == pp_epsg) {
    int32_t code = p->layers->epsgCode;
    if (!onChooseEpsg(x, y, code) || code <= 0) return;
    p->projType = projTypeOfEpsg(code);
    p->layers->epsgCode = code;
    if (recent) recent->addEPSG(code);
  } else if (!set && id > 0) {
    p->projType = 10000;
    p->layers->epsgCode = id;
    if (recent) recent->addEPSG(id);
  } else if (!set) {
    return;
  }
  Tsidemenuitem* row = sideMenu->find(pp_rowProjection);
  row->leftText = projectionText(false);
  row->Invalidate();
}

void TprojectPanel::doReloadLast(void*) {
  Tproject* p = proj();
  if (!p || p->projectStack.size() < 2) return;
  if (onReloadLast) onReloadLast();
  doClick(this);
}

} // namespace korvane
