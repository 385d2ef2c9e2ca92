// The files and extras set-up pages (see r_gbPages.h). Operations:
// TGBfilesPage (create, setFormat, openPreview, refresh, importFiles,
// setUseGml, layout, Resize, Paint), TGBextraPage (create, setFormat,
// importExtra, Resize, Paint).
#include <filesystem>
#include <optional>
#include <system_error>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_progress.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit_strip.h"
#include "ui/frame/r_pick_buttons.h"
#include "uk/ui/r_gbPages.h"
#include "uk/r_gml.h"
#include "uk/r_ukData.h"
#include "uk/r_ukImport.h"
#include "uk/r_vecDir.h"
#include "web/r_webDeploy.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

using namespace uklib;
namespace fs = std::filesystem;

namespace {

const char* const kOpenMapText =
    "As part of its \"Open data\" scheme, the Ordnance Survey distributes \"Open Map Local\". "
    "The data can be downloaded from the Ordnance Survey web site. When downloading be sure to "
    "choose the GML format.||After downloading the data use the button above to import it into "
    "Korvane";
const char* const kVectorMapText =
    "OS VectorMap provide more detail than \"OS OpenMap\", but less than \"OS MasterMap\". "
    "Unlike OS OpenMap it is not available for free. When ordering any VectorMap Local data be "
    "sure to order it in GML or GeoPackage (recommended) format.||After acquiring the data use "
    "the button above to import it into Korvane";
const char* const kMasterMapText =
    "OS MasterMap (topography layer) is the most detailed of the Ordnance Survey products. "
    "Unlike OS OpenMap it is not available for free. When ordering any MasterMap data be sure to "
    "order it in GML format.||After acquiring the data use the button above to import it into "
    "Korvane";
const char* const kLandRegistryText =
    "The Land Registry for England and Wales provides \"INSPIRE index polygons\" that indicate "
    "the boundaries of land holdings. The polygons show the position and indicative extent of a "
    "registered property. Each INSPIRE Index Polygon has a unique identification number called "
    "the Land Registry-INSPIRE ID that relates to a registered title.||The data can be "
    "downloaded from the Land Registry web site. ||After downloading the data use the button "
    "above to import it into Korvane";
const char* const kScotlandText =
    "Similarly, the Registers of Scotland  provide INSPIRE index polygons. The data can be "
    "downloaded from the Registers Of Scotland web site. ||After downloading the data use the "
    "button above to import it into Korvane";
const char* const kExtraOpenMapText =
    "The Ordnance Survey \"OS Open Map - Local\" data set is available for free from the "
    "Ordnance Survey \"Open Data\" web site. Note that where you use this data you must display "
    "the message \"Contains Ordnance Survey data Crown copyright and database right [year]\"";
const char* const kWaterText =
    "The water bodies are derived from the Ordnance Survey \"OS Open Map - Local\" dataset. Note "
    "that where you use this data you must display the message \"Contains Ordnance Survey data "
    "Crown copyright and database right [year]\"";
const char* const kNiText =
    "The Northern Ireland basemap data set is available for free from the Korvane web site. "
    "Note that these tiles are derived from Ordnance Survey Northern Irelend Open Data sets. "
    "Where you use this data you must display the message \"Contains public sector information "
    "licensed under the terms of the Open Government Licence v3.0.\"";
const char* const kExtrasText =
    "Earlier versions of OS Open Data included some features that are not included in the "
    "current OS Open data but which can be used to enhance OS Open Map. These \"extras\" can be "
    "downloaded frm the Korvane web site. Where you use this data you must display the message "
    "\"Contains Ordnance Survey data Crown copyright and database right [year]\"";

// An address on the deployment's own site; empty without an https site.
std::string filesSiteAddress(const std::string& path) {
  const std::string& site = webDeploy().vendorSite;
  return site.rfind("https://", 0) == 0 ? site + path : std::string();
}

bool filesUseGml() {
  return settings().readString("settings", "vectormap local as gml", "no") == "yes";
}

std::string filesWithSlash(std::string d) {
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

bool filesSameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

} // namespace

// ---- the files page ----

TGBfilesPage::TGBfilesPage(Tcontrol* owner) : TgbPageBase(owner) {
  ww2 = std::make_unique<TwordWrapLite>();
  dirBut = new TopenDirButton(this, "library", file_dra);
  dirBut->setCaption(osText().wd("gb", "Change directory for library"));
  dirBut->onResult = [this](void*) {
    if (dirBut->path().empty()) return;
    dir = filesWithSlash(dirBut->path());
    setUKdataDir(fformat, dir);
    // the base map uses the new folder at its next draw
    if (TukData* uk = ukdata()) uk->dropFolder(fformat);
    log("uk library folder " + std::to_string(fformat) + ": " + dir);
    openPreview();
    Invalidate();
  };
  bSet gml;
  gml.set(file_gml);
  openBut = new r_pick::TopenFileButton(this, "gml", file_gml, gml);
  openBut->multiselect = true;
  openBut->onResult = [this](void*) {
    std::string folder;
    TStrings names;
    openBut->asList(folder, names);
    std::vector<std::string> files;
    for (const std::string& n : names) files.push_back(filesWithSlash(folder) + n);
    importFiles(files);
  };
  optionBox = new TcheckBox(this);
  optionBox->setcaption(osText().wd("gb", "Use GML files"));
  optionBox->onClick = [this](void*) { setUseGml(optionBox->checked()); };
  optionBox->Hide();
  lab = makeLink("");
}

TGBfilesPage::~TGBfilesPage() = default;

void TGBfilesPage::setFormat(int32_t value) {
  fformat = value;
  dir = filesWithSlash(UKdataDir(fformat));
  if (fformat == os_vectormaplocal) {
    const bool asGml = filesUseGml();
    optionBox->setchecked(asGml);
    optionBox->Show();
    openBut->setFilterstr(asGml ? "gml" : "gpkg");
  } else {
    optionBox->Hide();
  }
  if (fformat == uk_landregistry) {
    openBut->group = "inspire";
    openBut->multiselect = false;
    bSet shp;
    shp.set(file_shp);
    openBut2 = new r_pick::TopenFileButton(this, "inspire", file_shp, shp);
    openBut2->setCaption(osText().wd("gb", "Add an INSPIRE Registers Of Scotland SHP file"));
    openBut2->onResult = [this](void*) {
      if (!openBut2->filename().empty()) importFiles({openBut2->filename()}, true);
    };
    lab2 = makeLink(filesSiteAddress("/uk/registers-of-scotland"));
  }
  switch (fformat) {
  case os_openmap:
    openBut->setCaption(osText().wd("gb", "Add one or more OS OpenMap Local GML files"));
    lab->setAddress(filesSiteAddress("/uk/openmap-local"));
    break;
  case os_vectormaplocal:
    openBut->setCaption(osText().wd(
        "gb", filesUseGml() ? "Add one or more OS VectorMap Local GML files"
                            : "Add one or more OS VectorMap Local GeoPackage (*.gpkg) files"));
    lab->setAddress(filesSiteAddress("/uk/vectormap-local"));
    break;
  case os_mastermap:
    openBut->setCaption(osText().wd("gb", "Add one or more OS MasterMap topography GML files"));
    lab->setAddress(filesSiteAddress("/uk/mastermap"));
    break;
  case uk_landregistry:
    openBut->setCaption(osText().wd("gb", "Add an INSPIRE Land Registry GML file"));
    lab->setAddress(filesSiteAddress("/uk/land-registry"));
    break;
  default:
    break;
  }
  if (lab->address().empty())
    lab->Hide();
  else
    lab->Show();
  openPreview();
  layout();
}

void TGBfilesPage::openPreview() {
  vecDir.reset();
  if (dir.empty() || !osFiles().DirectoryExists(dir)) return;
  if (fformat == os_mastermap)
    vecDir = std::make_unique<TvecDir>(dir, file_gml, gml_master, false);
  else if (fformat == os_vectormaplocal && !filesUseGml())
    vecDir = std::make_unique<TvecDir>(dir, file_gpkg, false);
  else
    vecDir = std::make_unique<TvecDir>(dir, file_dra, false);
}

void TGBfilesPage::refresh() {
  openPreview();
  if (TukData* uk = ukdata()) uk->dropFolder(fformat);
  Invalidate();
}

int32_t TGBfilesPage::importFiles(const std::vector<std::string>& files, bool scotland) {
  int32_t done = 0;
  TukImportResult r;
  // The import's work, begun with the first file imported, and the work of a
  // later file inside it: the busy window shows each file's caption and stays
  // up from the first file to the end.
  std::optional<Tprogress> work, fileWork;
  const bool copyGpkg = fformat == os_vectormaplocal && !filesUseGml();
  for (const std::string& f : files) {
    const std::string name = fs::path(f).filename().string();
    if (copyGpkg) {
      // GeoPackages are used as they are: copied unless they lie in the library
      if (filesSameFolder(fs::path(f).parent_path().string(), dir)) continue;
      std::string why;
      if (!platform::copyFileReplacing(f, dir + name, why))
        r.failed.push_back(name + ": " + why);
      else
        ++done;
      continue;
    }
    std::string target;
    if (fformat == uk_landregistry) {
      // drawings named after the council folder (GML) or the shapefile
      std::string folder = fs::path(f).parent_path().filename().string();
      if (folder.empty()) folder = fs::path(f).stem().string();
      target = scotland ? dir + name + ".dra" : dir + folder + ".dra";
    } else {
      target = dir + fs::path(f).stem().string() + ".dra";
    }
    const std::string caption = osText().wd("gb", "Importing ") + name;
    if (!work) {
      work.emplace(caption);
      work->percent(0);
    } else {
      fileWork.reset();
      fileWork.emplace(caption);
      fileWork->percent(0);
    }
    std::string why;
    const int32_t got = ukImportProductFile(fformat, f, target, why);
    if (got > 0)
      ++done;
    else if (got < 0)
      r.failed.push_back(name + ": " + why);
  }
  fileWork.reset();
  work.reset();
  log("uk library import " + std::to_string(fformat) + ": " + std::to_string(done) +
      " files imported, " + std::to_string(r.failed.size()) + " refused");
  refresh();
  r.finish("These files were not imported:");
  // What the import did stays on the page under its button; what it
  // refused is shown once as before.
  importSaid = std::to_string(done) + " " +
               osText().wd("gb", done == 1 ? "file imported into the library folder above"
                                           : "files imported into the library folder above");
  log("uk library page says: " + importSaid);
  Invalidate();
  if (!r.message.empty()) message(r.message);
  return done;
}

void TGBfilesPage::setUseGml(bool value) {
  settings().writestring("settings", "vectormap local as gml", osNumbers().BoolAsStr(value));
  optionBox->setchecked(value);
  openBut->setFilterstr(value ? "gml" : "gpkg");
  openBut->setCaption(osText().wd("gb", value ? "Choose one or more GML files"
                                              : "Choose one or more GeoPackage (*.gpkg) files"));
  openPreview();
  Invalidate();
}

void TGBfilesPage::layout() {
  const int32_t x = osScreen().gp(4);
  dirBut->setBounds(x, osScreen().gp(4));
  int32_t y = dirBut->Top() + osScreen().gp(44);
  if (optionBox->Visible()) {
    optionBox->SetBounds(x, y, osScreen().gp(200), osScreen().gp(20));
    y += osScreen().gp(20);
  }
  openBut->setBounds(x, y + osScreen().gp(20));
}

void TGBfilesPage::Resize() {
  TgbPageBase::Resize();
  xdivide = Width() - gbPicture().Width() - 40;
  if (dirBut) layout();
}

void TGBfilesPage::Paint(Tcanvas& c) {
  TZQcontrol::Paint(c);
  xdivide = Width() - gbPicture().Width() - 40;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect({0, 0, Width(), Height()});
  const int32_t room = xdivide - osScreen().gp(10);
  paintBlue(c, dir, osScreen().gp(4), dirBut->Top() + dirBut->Height() + osScreen().gp(2), room);
  std::vector<TgbBox> boxes;
  if (vecDir)
    for (int32_t i = 0; i < vecDir->count(); ++i)
      if (TvecTile* t = vecDir->getTile(i)) boxes.push_back({t->x1, t->y1, t->x2, t->y2});
  paintPicture(c, boxes, 0x0000FF, 3);
  const char* text = fformat == os_openmap          ? kOpenMapText
                     : fformat == os_vectormaplocal ? kVectorMapText
                     : fformat == os_mastermap      ? kMasterMapText
                                                    : kLandRegistryText;
  c.Font.Color = TColor(0x00283C);
  ww->fontColour = 0x00283C;
  int32_t ty = openBut->Top() + osScreen().gp(30);
  if (!importSaid.empty()) {
    c.Brush.Style = bsClear;
    c.Font.Color = TColor(0x006400);
    c.Font.Name = osScreen().fontname();
    c.Font.SetSize(10);
    c.Font.Style = fsBold;
    c.TextOut(osScreen().gp(4), ty, importSaid);
    c.Font.Style = 0;
    c.Font.Color = TColor(0x00283C);
    ty += osScreen().gp(20);
  }
  paintText(c, text, osScreen().gp(4), ty, room);
  int32_t ly = ty + ww->height() + osScreen().gp(6);
  if (lab->Visible() && lab->Top() != ly)
    lab->SetBounds(osScreen().gp(4), ly, lab->Width(), lab->Height());
  if (openBut2) {
    const int32_t by = ly + osScreen().gp(20) + osScreen().gp(40);
    if (openBut2->Top() != by) openBut2->setBounds(osScreen().gp(4), by);
    const int32_t ty2 = by + osScreen().gp(30);
    ww2->canvas = &c;
    ww2->fontColour = 0x00283C;
    ww2->setwidth(room);
    ww2->setvalue(kScotlandText);
    ww2->draw(osScreen().gp(4), ty2);
    ww2->canvas = nullptr;
    const int32_t ly2 = ty2 + ww2->height() + osScreen().gp(6);
    if (lab2 && lab2->Visible() && lab2->Top() != ly2)
      lab2->SetBounds(osScreen().gp(4), ly2, lab2->Width(), lab2->Height());
  }
}

// ---- the extras page ----

TGBextraPage::TGBextraPage(Tcontrol* owner) : TgbPageBase(owner) {
  dirBut = new TopenDirButton(this, "openmap", file_dra);
  dirBut->withclear = true;
  dirBut->onResult = [this](void*) {
    const std::string d = dirBut->path();
    TukData* uk = ukdata();
    if (fformat == os_extra && uk) {
      uk->setExtra(d);
    } else {
      setUKdataDir(fformat, d);
      if (uk) uk->dropFolder(fformat);
    }
    log("uk library folder " + std::to_string(fformat) + ": " + UKdataDir(fformat));
    Invalidate();
  };
  zipBut = new TopenDirButton(this, "openmap", file_zip);
  zipBut->onResult = [this](void*) {
    if (!zipBut->path().empty()) importExtra(zipBut->path());
    Invalidate();
  };
  lab = makeLink("");
  lab1 = makeLink("");
}

TGBextraPage::~TGBextraPage() = default;

void TGBextraPage::setFormat(int32_t value) {
  fformat = value;
  switch (fformat) {
  case os_extra:
    dirBut->setCaption(
        osText().wd("gb", "Change directory for OS Open Map extra features (*.dra)"));
    zipBut->setCaption(
        osText().wd("gb", "Import directory of zipped OS Open Map extra features (*.zip)"));
    lab->setAddress(filesSiteAddress("/uk/openmap-local"));
    lab1->setAddress(filesSiteAddress("/uk/openmap-extras"));
    break;
  case os_water:
    dirBut->setCaption(osText().wd("gb", "Change directory for water bodies files (*.dra)"));
    zipBut->Hide();
    lab1->setAddress(filesSiteAddress("/uk/water-bodies"));
    break;
  case ni_tif:
    dirBut->setCaption(
        osText().wd("gb", "Change directory for Northern Ireland basemap tiles (*.tif)"));
    zipBut->setCaption(osText().wd("gb", "Import directory of zipped basemap tiles (*.zip)"));
    lab1->setAddress(filesSiteAddress("/uk/ni-basemap.zip"));
    break;
  default:
    break;
  }
  if (fformat != os_extra || lab->address().empty()) lab->Hide();
  if (lab1->address().empty())
    lab1->Hide();
  else
    lab1->Show();
  Resize();
}

bool TGBextraPage::importExtra(const std::string& folder) {
  const std::string target = filesWithSlash(UKdataDir(fformat));
  TukImportResult r;
  {
    // shown from the first report on
    const std::string caption = osText().wd("gb", "Importing files");
    TprogressOnFirst busy(caption);
    resetCancel();
    r = ukImportZipsInto(folder, target, {}, &busy);
  }
  log("uk library import " + std::to_string(fformat) + ": " + std::to_string(r.converted) +
      " archives unpacked");
  if (r.converted > 0) {
    TukData* uk = ukdata();
    if (fformat == os_extra && uk) {
      uk->setExtra(target);
    } else if (fformat == os_water) {
      setUKdataDir(os_water, target);
      if (uk) uk->dropFolder(os_water);
    } else if (uk) {
      uk->dropFolder(ni_tif);
    }
  }
  if (!r.message.empty()) message(r.message);
  return r.converted > 0;
}

void TGBextraPage::Resize() {
  TgbPageBase::Resize();
  xdivide = Width() - gbPicture().Width() - 40;
  if (!dirBut) return;
  dirBut->setBounds(osScreen().gp(4), osScreen().gp(4));
  zipBut->setBounds(osScreen().gp(4), dirBut->Top() + osScreen().gp(44));
}

void TGBextraPage::Paint(Tcanvas& c) {
  TZQcontrol::Paint(c);
  xdivide = Width() - gbPicture().Width() - 40;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect({0, 0, Width(), Height()});
  int32_t room = xdivide - osScreen().gp(10);
  if (fformat == os_extra || fformat == os_water) {
    std::vector<TgbBox> boxes;
    TukData* uk = ukdata();
    TvecDir* vd = uk ? (fformat == os_extra ? uk->getExtra() : uk->getWater()) : nullptr;
    if (vd)
      for (int32_t i = 0; i < vd->count(); ++i)
        if (TvecTile* t = vd->getTile(i)) boxes.push_back({t->x1, t->y1, t->x2, t->y2});
    paintPicture(c, boxes, 0x0000FF, 3);
  } else {
    room = Width() - osScreen().gp(10);
  }
  TukData* uk = ukdata();
  const std::string shown = fformat == os_extra && uk ? uk->extraDir() : UKdataDir(fformat);
  paintBlue(c, shown, osScreen().gp(4), dirBut->Top() + dirBut->Height() + osScreen().gp(2), room);
  c.Font.Color = TColor(0x00283C);
  ww->fontColour = 0x00283C;
  const int32_t ty = dirBut->Top() + dirBut->Height() + osScreen().gp(60);
  const char* first = fformat == os_extra   ? kExtraOpenMapText
                      : fformat == os_water ? kWaterText
                                            : kNiText;
  paintText(c, first, osScreen().gp(4), ty, room);
  int32_t y = ty + ww->height() + osScreen().gp(6);
  if (lab->Visible()) {
    if (lab->Top() != y) lab->SetBounds(osScreen().gp(4), y, lab->Width(), lab->Height());
    y += lab->Height() + osScreen().gp(18);
  }
  if (fformat == os_extra) {
    TwordWrapLite second;
    second.canvas = &c;
    second.fontColour = 0x00283C;
    second.setwidth(room);
    second.setvalue(kExtrasText);
    second.draw(osScreen().gp(4), y);
    y += second.height() + osScreen().gp(6);
  }
  if (fformat == ni_tif) {
    c.Font.Color = clBlack;
    c.TextOut(osScreen().gp(4), y, osText().wd("gb", "Download the tiles from:"));
    y += osScreen().gp(18);
  }
  if (lab1->Visible() && lab1->Top() != y)
    lab1->SetBounds(osScreen().gp(4), y, lab1->Width(), lab1->Height());
  if (fformat == ni_tif) {
    c.Font.Color = clBlack;
    c.TextOut(osScreen().gp(4), y + osScreen().gp(22), osText().wd("gb", "Large download (1.3Gb)"));
  }
}

} // namespace korvane
