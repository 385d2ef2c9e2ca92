// The terrain and forestry set-up pages (see r_gbPages.h). Operations:
// TGBterpage (create, setDataset, refresh, importASC, importZippedASC,
// download, layout, Resize, Paint), TGBwoodpage (create, updateBounds,
// Resize, Paint).
#include <cmath>
#include <cstdio>

#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "platform/gdi/canvas.h"
#include "terrain/r_terSet.h"
#include "ui/controls/r_edit_strip.h"
#include "ui/frame/r_pick_buttons.h"
#include "uk/ui/r_gbPages.h"
#include "uk/r_terrainInstall.h"
#include "uk/r_ukData.h"
#include "uk/r_ukImport.h"
#include "web/r_webDeploy.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

using namespace uklib;

namespace {

const char* const kTerText13 =
    "The Ordnance Survey \"Terrain 50\" data set gives the height of the ground every 50 metres "
    "across Great Britain. The single file above holds the whole data set ready to use; or "
    "import the tiles of the data set as ESRI ASCII grids, plain or zipped, as the Ordnance "
    "Survey distributes them.";
const char* const kTerText24 =
    "The Ordnance Survey of Northern Ireland distributes a 50 metre terrain model of Northern "
    "Ireland as ESRI ASCII grids. After downloading the data use the buttons above to import it.";
const char* const kWoodText =
    "Forest Research publishes the National Forest Inventory, the woodland of Great Britain, as "
    "shapefiles, and the forest roads of the public forest estate. Choose the shapefiles after "
    "downloading them to show the woodland and forest roads on the UK base maps.";

std::string terCoord(double v) {
  return fixedText(v, 2);
}

} // namespace

TGBterpage::TGBterpage(Tcontrol* owner) : TgbPageBase(owner) {
  downBut = new Tbutton(this);
  downBut->setCaption(osText().wd("gb", "Download and install single file (recommended)"));
  downBut->onClick = [this](void*) { download(); };
  dirBut = new TopenDirButton(this, "terrain", file_ter);
  dirBut->withclear = true;
  dirBut->setCaption(osText().wd("gb", "Change directory for terrain files (*.ter)"));
  dirBut->onResult = [this](void*) {
    if (TukData* uk = ukdata()) {
      if (dataset == os_terrain)
        uk->setTer(dirBut->path());
      else
        uk->setNiTer(dirBut->path());
    } else {
      setUKdataDir(dataset, dirBut->path());
    }
    log("uk terrain folder " + std::to_string(dataset) + ": " + UKdataDir(dataset));
    refresh();
    Invalidate();
  };
  ascBut = new TopenDirButton(this, "terrain", file_asc);
  ascBut->setCaption(osText().wd("gb", "Import directory of ESRI Grid files (*.asc)"));
  ascBut->onResult = [this](void*) {
    if (!ascBut->path().empty()) importASC(ascBut->path());
    refresh();
    Invalidate();
  };
  zascBut = new TopenDirButton(this, "zipasc", file_zip);
  zascBut->setCaption(osText().wd("gb", "Import directory of zipped ESRI Grid files (*.zip)"));
  zascBut->onResult = [this](void*) {
    if (!zascBut->path().empty()) importZippedASC(zascBut->path());
    refresh();
    Invalidate();
  };
  lab = makeLink("");
  dir = UKdataDir(os_terrain);
}

TGBterpage::~TGBterpage() = default;

void TGBterpage::setDataset(int32_t value) {
  dataset = value == ni_ter ? ni_ter : os_terrain;
  const std::string& site = webDeploy().vendorSite;
  const std::string address =
      site.rfind("https://", 0) == 0
          ? site + (dataset == os_terrain ? "/uk/terrain50" : "/uk/ni-terrain50.zip")
          : std::string();
  if (!address.empty()) {
    lab->text.clear();
    lab->setAddress(address);
    lab->Show();
  } else {
    lab->Hide();
  }
  refresh();
  layout();
  Invalidate();
}

void TGBterpage::refresh() {
  g.clear();
  dir = UKdataDir(dataset);
  onDatabase = false;
  TukData* uk = ukdata();
  TterSet* set = uk ? (dataset == os_terrain ? uk->getTer() : uk->getNiTer()) : nullptr;
  if (set && set->UsingSingleFile()) {
    onDatabase = true;
  } else if (set) {
    for (const auto& t : set->files)
      if (t) g.push_back({t->x1, t->y1, t->x2, t->y2});
  }
  const bool enable = !onDatabase;
  dirBut->setEnabled(enable);
  ascBut->setEnabled(enable);
  zascBut->setEnabled(enable);
  downBut->setEnabled(dataset == os_terrain);
  log("uk terrain page: dataset " + std::to_string(dataset) + ", " + std::to_string(g.size()) +
      " tiles" + (onDatabase ? ", on the terrain database" : ""));
}

bool TGBterpage::importASC(const std::string& folder) {
  TukImportResult r;
  {
    const std::string caption = osText().wd("gb", "Importing ASC files");
    TprogressOnFirst busy(caption);
    resetCancel(); // an Escape pressed before the import does not stop it
    r = ukImportAscFolder(folder, UKdataDir(dataset), &busy);
  }
  if (r.converted > 0) {
    resetCancel();
    Tprogress busy(osText().wd("gb", "Loading terrain files"));
    busy.percent(0);
    if (TukData* uk = ukdata()) {
      if (dataset == os_terrain)
        uk->setTer(UKdataDir(dataset));
      else
        uk->setNiTer(UKdataDir(dataset));
    }
  }
  log("uk terrain import: " + std::to_string(r.converted) + " grids converted");
  if (!r.message.empty()) message(r.message);
  return r.converted > 0;
}

bool TGBterpage::importZippedASC(const std::string& folder) {
  TukImportResult r;
  {
    const std::string caption = osText().wd("gb", "Importing zipped ASC files");
    TprogressOnFirst busy(caption);
    resetCancel(); // an Escape pressed before the import does not stop it
    r = ukImportZippedAscFolder(folder, UKdataDir(dataset), {}, &busy);
  }
  if (r.converted > 0) {
    resetCancel();
    Tprogress busy(osText().wd("gb", "Loading terrain files"));
    busy.percent(0);
    if (TukData* uk = ukdata()) {
      if (dataset == os_terrain)
        uk->setTer(UKdataDir(dataset));
      else
        uk->setNiTer(UKdataDir(dataset));
    }
  }
  log("uk terrain import: " + std::to_string(r.converted) + " grids converted");
  if (!r.message.empty()) message(r.message);
  return r.converted > 0;
}

bool TGBterpage::download() {
  if (dataset != os_terrain) return false;
  std::string why;
  const bool ok = installGBterrain(ukdata(), why);
  refresh();
  Invalidate();
  if (!ok) {
    message("The terrain database was not installed: " + why);
    return false;
  }
  log("uk terrain: the terrain database is installed" + std::string(onDatabase ? " and open" : ""));
  return true;
}

namespace {
// The divider's text in its font: twice the dialog font's size.
constexpr const char* kTerOr = "Or...";
void terOrFont(Tcanvas& c) {
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize() * 2);
  c.Font.Style = 0;
}
} // namespace

TRect TGBterpage::orBox() const {
  if (dataset != os_terrain || !downBut) return TRect{};
  Tbitmap scratch(4, 4);
  Tcanvas& c = scratch.Canvas();
  terOrFont(c);
  const TSize e = c.TextExtent(kTerOr);
  // centred between the download button and the folder buttons, which keep
  // their place while the divider has room above them
  const int32_t above = downBut->Top() + downBut->Height();
  const int32_t below = std::max(osScreen().gp(84), above + osScreen().gp(8) + e.cy);
  const int32_t top = (above + below - e.cy) / 2;
  return TRect{osScreen().gp(20), top, osScreen().gp(20) + e.cx, top + e.cy};
}

void TGBterpage::layout() {
  const int32_t x = osScreen().gp(4);
  int32_t y = osScreen().gp(4);
  if (dataset == os_terrain) {
    downBut->setBounds(x, y);
    downBut->Show();
    const TRect o = orBox();
    y = std::max(osScreen().gp(84), o.bottom + (o.top - downBut->Top() - downBut->Height()));
  } else {
    downBut->Hide();
  }
  dirBut->setBounds(x, y);
  ascBut->setBounds(x, y + osScreen().gp(130));
  zascBut->setBounds(x, ascBut->Top() + osScreen().gp(24));
}

void TGBterpage::Resize() {
  TgbPageBase::Resize();
  xdivide = Width() - gbPicture().Width() - 40;
  if (downBut) {
    refresh();
    layout();
  }
}

void TGBterpage::Paint(Tcanvas& c) {
  TZQcontrol::Paint(c);
  xdivide = Width() - gbPicture().Width() - 40;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect({0, 0, Width(), Height()});
  const int32_t textColour = onDatabase ? 0xC0C0C0 : 0;
  if (dataset == os_terrain) {
    paintPicture(c, g, 0x0000FF, 1);
    const TRect o = orBox();
    const int32_t ruleY = (o.top + o.bottom) / 2;
    c.Pen.Color = TColor(textColour);
    c.MoveTo(osScreen().gp(4), ruleY);
    c.LineTo(xdivide - osScreen().gp(4), ruleY);
    terOrFont(c);
    c.Font.Color = TColor(textColour);
    c.Brush.Style = bsSolid;
    c.Brush.Color = TColor(appState().dlgColour);
    c.TextOut(o.left, o.top, kTerOr);
  }
  TukData* uk = ukdata();
  TterSet* set = uk ? (dataset == os_terrain ? uk->getTer() : uk->getNiTer()) : nullptr;
  const int32_t room = (dataset == os_terrain ? xdivide : Width()) - osScreen().gp(8);
  if (set) {
    if (onDatabase) {
      paintBlue(c, set->directory().empty() ? UKtilesDir() + "GBterrain.db" : set->directory(),
                osScreen().gp(4), downBut->Top() + downBut->Height() + osScreen().gp(4), room);
    } else {
      int32_t y = dirBut->Top() + dirBut->Height() + osScreen().gp(2);
      paintBlue(c, dir, osScreen().gp(4), y, room);
      c.Font.Color = clBlack;
      const size_t n = set->files.size();
      y += osScreen().gp(16);
      c.TextOut(osScreen().gp(4), y,
                n == 1 ? osText().wd("general", "1 file found")
                       : std::to_string(n) + " " + osText().wd("general", "files found"));
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      for (size_t i = 0; i < g.size(); ++i) {
        const TgbBox& b = g[i];
        if (i == 0 || b.x1 < x1) x1 = b.x1;
        if (i == 0 || b.y1 < y1) y1 = b.y1;
        if (i == 0 || b.x2 > x2) x2 = b.x2;
        if (i == 0 || b.y2 > y2) y2 = b.y2;
      }
      if (!g.empty()) {
        c.TextOut(osScreen().gp(4), y += osScreen().gp(16), "min x: " + terCoord(x1));
        c.TextOut(osScreen().gp(4), y += osScreen().gp(16), "min y: " + terCoord(y1));
        c.TextOut(osScreen().gp(4), y += osScreen().gp(16), "max x: " + terCoord(x2));
        c.TextOut(osScreen().gp(4), y += osScreen().gp(16), "max y: " + terCoord(y2));
      }
    }
  } else {
    paintBlue(c, dir, osScreen().gp(4), dirBut->Top() + dirBut->Height() + osScreen().gp(2), room);
  }
  // the description under the zipped grids' button, the link label under it
  c.Font.Color = TColor(textColour);
  const int32_t ty = zascBut->Top() + zascBut->Height() + osScreen().gp(10);
  ww->fontColour = textColour;
  paintText(c, dataset == os_terrain ? kTerText13 : kTerText24, osScreen().gp(10), ty,
            room - osScreen().gp(10));
  int32_t ly = ty + ww->height() + osScreen().gp(dataset == os_terrain ? 6 : 30);
  if (dataset == ni_ter) {
    c.Font.Color = clBlack;
    c.Font.SetSize(osScreen().fontsize());
    c.TextOut(osScreen().gp(10), ly - osScreen().gp(18),
              osText().wd("gb", "Download the tiles from:"));
  }
  if (lab->Visible() && (lab->Left() != osScreen().gp(10) || lab->Top() != ly))
    lab->SetBounds(osScreen().gp(10), ly, lab->Width(), lab->Height());
}

// ---- the forestry page ----

TGBwoodpage::TGBwoodpage(Tcontrol* owner) : TgbPageBase(owner) {
  bSet shp;
  shp.set(file_shp);
  inventBut = new r_pick::TopenFileButton(this, "woodland", file_shp, shp);
  inventBut->withclear = true;
  inventBut->setCaption(osText().wd("gb", "Choose National Forestry Inventory file (*.shp)"));
  inventBut->onResult = [this](void*) {
    if (TukData* uk = ukdata()) uk->setForest(inventBut->filename());
    updateBounds();
    Invalidate();
  };
  trackBut = new r_pick::TopenFileButton(this, "woodland", file_shp, shp);
  trackBut->withclear = true;
  trackBut->setCaption(osText().wd("gb", "Choose file containing forest roads (*.shp)"));
  trackBut->onResult = [this](void*) {
    if (TukData* uk = ukdata()) uk->setForestRoads(trackBut->filename());
    updateBounds();
    Invalidate();
  };
  const std::string& site = webDeploy().vendorSite;
  lab = makeLink(site.rfind("https://", 0) == 0 ? site + "/uk/forestry" : std::string());
  updateBounds();
  Resize();
}

TGBwoodpage::~TGBwoodpage() = default;

void TGBwoodpage::updateBounds() {
  forest = {};
  roads = {};
  TukData* uk = ukdata();
  if (!uk) return;
  if (!uk->forestry().empty())
    GetShpBounds(uk->forestry(), forest.x1, forest.y1, forest.x2, forest.y2);
  if (!uk->forestRoads().empty())
    GetShpBounds(uk->forestRoads(), roads.x1, roads.y1, roads.x2, roads.y2);
  log("uk forestry boxes: " + terCoord(forest.x1) + " " + terCoord(forest.y1) + " " +
      terCoord(forest.x2) + " " + terCoord(forest.y2) + " / " + terCoord(roads.x1) + " " +
      terCoord(roads.y1) + " " + terCoord(roads.x2) + " " + terCoord(roads.y2));
}

void TGBwoodpage::Resize() {
  TgbPageBase::Resize();
  xdivide = Width() - gbPicture().Width() - 40;
  if (!inventBut) return;
  inventBut->setBounds(osScreen().gp(4), osScreen().gp(4));
  trackBut->setBounds(osScreen().gp(4), inventBut->Top() + osScreen().gp(44));
}

void TGBwoodpage::Paint(Tcanvas& c) {
  TZQcontrol::Paint(c);
  xdivide = Width() - gbPicture().Width() - 40;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect({0, 0, Width(), Height()});
  auto has = [](const TgbBox& b) { return b.x2 > b.x1 || b.y2 > b.y1; };
  paintPicture(c, has(forest) ? std::vector<TgbBox>{forest} : std::vector<TgbBox>{}, 0x008000, 2);
  if (has(roads)) paintPicture(c, {roads}, 0x0000FF, 2, false);
  const int32_t room = xdivide - osScreen().gp(8);
  TukData* uk = ukdata();
  if (uk) {
    paintBlue(c, uk->forestry(), osScreen().gp(4),
              inventBut->Top() + inventBut->Height() + osScreen().gp(2), room, 0x008000);
    paintBlue(c, uk->forestRoads(), osScreen().gp(4),
              trackBut->Top() + trackBut->Height() + osScreen().gp(2), room, 0x0000FF);
  }
  c.Font.Color = clBlack;
  const int32_t ty = trackBut->Top() + trackBut->Height() + osScreen().gp(25);
  paintText(c, kWoodText, osScreen().gp(4), ty, room);
  const int32_t ly = ty + ww->height() + osScreen().gp(6);
  if (lab->Visible() && lab->Top() != ly)
    lab->SetBounds(osScreen().gp(4), ly, lab->Width(), lab->Height());
}

} // namespace korvane
