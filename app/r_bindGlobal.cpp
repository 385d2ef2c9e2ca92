#include "app/r_bindStyleEditors.h"
#include "app/r_bindGlobal.h"

#include "app/r_bindResources.h"
#include "app/r_bindPageOutput.h"
#include "app/r_bindPageTab.h"
#include "app/r_bindSelection2.h"
#include "app/r_bindUk.h"
#include "app/r_bindScripts.h"
#include "app/r_bindTerrain.h"
#include "app/r_bindUtilities.h"
#include "app/r_bindBitmaps.h"
#include "app/r_bindWeb.h"
#include "app/r_bindLegacy.h"
#include "app/r_bindXml.h"
#include "app/OxbelMain.h"

#include <memory>
#include <string>
#include <vector>

#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "editors/r_labelStyleEditor.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_dxf.h"
#include "formats/r_csv.h"
#include "formats/r_xlsx.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "layers/r_layerFile.h"
#include "layers/ui/r_layerPageData.h"
#include "layers/ui/r_layerPageLabel.h"
#include "layers/r_mapCore.h"
#include "project/r_shortcut.h"
#include "project/ui/r_shortcutEditor.h"
#include "platform/vcl/application.h"
#include "tables/ui/r_dataPage.h"
#include "tables/ui/r_layerTableView.h"
#include "storage/r_File.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_font.h"
#include "ui/frame/r_pick.h"
#include "foundation/r_os_files.h"
#include "foundation/r_progress.h"

namespace korvane {

namespace {

// The folder a picker of a group opens in: the group's last folder, else the
// recent store's default (the current folder).
std::string bindGlobalGroupDir(const std::string& group) {
  if (recent) return recent->getrecent(group);
  std::string docs = osFiles().documents;
  if (!docs.empty() && docs.back() != '/') docs += '/';
  return docs;
}

// The recent-files store as the file buttons see it.
class TbindGlobalRecentFiles : public TrecentFiles {
public:
  std::vector<std::string> getGroup(const std::string& group) override {
    if (!recent) return {};
    const TStrings& files = recent->getGroup(group);
    return std::vector<std::string>(files.begin(), files.end());
  }
  void add(const std::string& group, const std::string& filename) override {
    if (recent) recent->add(group, filename);
  }
  void addMultifile(const std::string& group, const std::string& list) override {
    if (recent) recent->addMultifile(group, list);
  }
};

// The recent fonts of the recent-files store, listed at the top of every
// font chooser and kept with the store's file from one run to the next.
class TbindGlobalRecentFonts : public TrecentFonts {
public:
  std::vector<std::string> fonts() override {
    if (!recent) return {};
    return std::vector<std::string>(recent->fonts.begin(), recent->fonts.end());
  }
  void addfont(const std::string& name) override {
    if (recent) recent->addfont(name);
  }
};

// The objects of a drawing file or shapefile, read whole, for the pickers'
// preview pane.
class TbindGlobalPreview : public TpreviewSource {
public:
  bool open(const std::string& filename) {
    if (!GetVectors(g, filename)) return false;
    g.updateBounds();
    x1 = g.x1;
    y1 = g.y1;
    x2 = g.x2;
    y2 = g.y2;
    return true;
  }
  bool next(int32_t& kind, TpolyXyValues& xy) override {
    while (at < g.count()) {
      const Tgob* ob = g.getItem(at++);
      if (!ob || ob->xy.empty()) continue;
      const int32_t t = ob->fobtype;
      kind = t == o_polyGon ? 6 : (t == o_line ? 2 : 1);
      xy = ob->xy;
      return true;
    }
    return false;
  }

private:
  TgobArray g;
  int32_t at = 0;
};

std::unique_ptr<TpreviewSource> bindGlobalOpenPreview(const std::string& filename) {
  auto src = std::make_unique<TbindGlobalPreview>();
  if (!src->open(filename)) return nullptr;
  return src;
}

} // namespace

void bindGlobalHooks() {
  // The program waits for the user again: an Escape that no running work took
  // (one that closed a menu) cannot end the next operation.
  Application().onIdle = [](bool&) {
    if (osExists()) resetCancel();
  };
  makeLabelStyleEditor = [](Tcontrol* owner) { return makeLabelPageEditor(owner); };
  showShortcutEditor = runShortcutEditor;
  askAllowShortcuts = askAllowShortcutsNow;
  static TbindGlobalRecentFiles recentStore;
  setRecentFiles(&recentStore);
  static TbindGlobalRecentFonts fontStore;
  setRecentFonts(&fontStore);
  groupDirs.getrecent = bindGlobalGroupDir;
  groupDirs.setRecent = [](const std::string& group, const std::string& folder) {
    if (recent) recent->setRecent(group, folder);
  };
  pickRecent.getrecent = bindGlobalGroupDir;
  pickRecent.setRecent = groupDirs.setRecent;
  pickRecent.add = [](const std::string& group, const std::string& file) {
    if (recent) recent->add(group, file);
  };
  pickGpkgLayers = [](const std::string& filename, std::vector<std::string>& out) {
    TStrings tables;
    if (!gpkgLayers(filename, tables)) return false;
    out.assign(tables.begin(), tables.end());
    return true;
  };
  openDrawingPreview = bindGlobalOpenPreview;
  openShapePreview = bindGlobalOpenPreview;
  // CSV files and workbook sheets open as attribute tables (data links, the
  // table view); the pickers list a workbook's sheets in workbook order.
  registerCsvTables();
  registerWorkbookTables();
  getSheets = [](const std::string& filename, std::vector<std::string>& out) {
    return TxlsxRead::getSheets(filename, out);
  };
  // The data link page's table: a dBase, CSV, workbook or SQLite file, with the
  // table the picker chose.
  pickDatabase = [](Tcontrol* beside, std::string& file) {
    Tpick p;
    bSet kinds;
    kinds.set(file_dbf);
    kinds.set(file_csv);
    kinds.set(file_xlsx);
    kinds.set(file_sqlite);
    if (!p.Open(beside, "databases", kinds) || p.filename().empty()) return false;
    file = p.filename();
    if (!p.table().empty()) file += "[" + p.table() + "]";
    return true;
  };
  // A project's map group without a view takes the program projection's
  // default centre and scale.
  // A layer naming a DXF file draws the drawing converted from it.
  convertDxf = [](const std::string& dxf, const std::string& dra, TStrings& notes) {
    std::string why;
    const bool ok = convertDxfFile(dxf, dra, &why, &notes);
    if (!ok) log("DXF not converted: " + why);
    for (const std::string& n : notes) log(dxf + ": " + n);
    return ok;
  };
  bindXmlHooks();
  // The data page shows the layer's first file in the full table view, its
  // data link's columns beside it.
  makeLayerTableView = [](Tcontrol* owner) -> std::unique_ptr<TlayerTableView> {
    return std::make_unique<TfullTableView>(owner);
  };
  bindResourcesHooks();
  bindPageTabHooks();
  bindPageOutputHooks();
  bindUkHooks();
  bindWebHooks();
  bindSelection2Hooks();
  bindUtilitiesHooks();
  bindBitmapsHooks();
  bindTerrainHooks();
  bindScriptHooks();
  bindHelpHooks();
  bindLegacyHooks();
  bindStyleEditorHooks();
  mapDefaultView = [](double& x, double& y, double& scale) {
    if (!projection) projection = std::make_unique<TprojectionBase>();
    x = projection->defaultX;
    y = projection->defaultY;
    scale = projection->defaultScale;
  };
}

} // namespace korvane
