// The UK data libraries (see r_ukData.h).
#include "uk/r_ukData.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "raster/r_imageMan.h"
#include "terrain/r_3d.h"
#include "terrain/r_terSet.h"
#include "uk/r_osDraw.h"
#include "uk/r_vecDir.h"
#include "uk/r_zoomStack.h"
#include "foundation/r_fileTypes.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace uklib {

bool terLiteFound = false;

namespace {

struct TukLib {
  int32_t code;
  const char* name;
  const char* key;    // in [libraries]; empty for none
  const char* folder; // in the UK tiles folder; empty for none
  bool isFile;        // the key names a file
};

const TukLib kUkLibs[] = {
    {10, "Open Map", "open map", "OpenMap Local/", false},
    {11, "Vector Map Local", "vector map local", "VectorMap Local/", false},
    {12, "MasterMap", "mastermap", "MasterMap/", false},
    {13, "Terrain 50", "terrain50", "terrain50/", false},
    {14, "Open Map extras", "open map extras", "OpenMap extras/", false},
    {15, "Water bodies", "water bodies", "water bodies/", false},
    {16, "Ordnance Survey online basemap", "", "", false},
    {17, "Ordnance Survey ZoomStack", "zoomstack", "", true},
    {20, "Land Registry", "land registry", "Land Registry/", false},
    {21, "National Forest Estate", "forestry", "", true},
    {22, "Forest roads", "forest roads", "", true},
    {23, "Northern Ireland basemap", "northern ireland", "Northern Ireland/", false},
    {24, "Northern Ireland terrain 50", "northern ireland terrain50",
     "Northern Ireland terrain 50/", false},
    {30, "Imagery", "", "", false},
    {31, "Open Street Map", "", "", false},
    {32, "Open Topo Map", "", "", false},
    {33, "Web Map Tile Service (XYZ)", "", "", false},
    {34, "GB Web Map Tile Services", "", "", false},
};

const TukLib* ukLib(int32_t code) {
  for (const TukLib& l : kUkLibs)
    if (l.code == code) return &l;
  return nullptr;
}

// At least one ordinary, not hidden file directly in the folder.
bool ukFolderHoldsFile(const std::string& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.empty() || n[0] == '.') continue;
    std::error_code e2;
    if (it->is_regular_file(e2)) return true;
  }
  return false;
}

} // namespace

std::string UKtilesDir() {
  std::string d = osFiles().documents;
  if (d.empty()) {
    const char* home = getenv("HOME");
    d = std::string(home ? home : "") + "/Documents/";
  }
  if (d.back() != '/') d += '/';
  return d + "Korvane/UK tiles/";
}

std::string UKdataDir(int32_t code) {
  const TukLib* l = ukLib(code);
  if (!l || !*l->folder) return {};
  std::string d = settings().readString("libraries", l->key, UKtilesDir() + l->folder);
  if (!d.empty() && !osFiles().DirectoryExists(d)) osFiles().MakeDirectory(d);
  return d;
}

void setUKdataDir(int32_t code, const std::string& dir) {
  const TukLib* l = ukLib(code);
  if (!l || !*l->key) return;
  if (!*l->folder && !l->isFile) return;
  if (dir.empty())
    settings().EraseValue("libraries", l->key);
  else
    settings().writestring("libraries", l->key, dir);
}

bool UKdataPresent(int32_t code) {
  const TukLib* l = ukLib(code);
  if (!l) return false;
  if (l->isFile) {
    const std::string f = settings().readString("libraries", l->key, "");
    return !f.empty() && osFiles().FileExists(f);
  }
  if (!*l->folder) return false;
  const std::string d = UKdataDir(code);
  return !d.empty() && osFiles().DirectoryExists(d) && ukFolderHoldsFile(d);
}

std::string libraryName(int32_t code) {
  const TukLib* l = ukLib(code);
  return l ? l->name : "";
}

int32_t libraryCode(const std::string& name) {
  const std::string n = asciiLower(name);
  if (n.empty()) return 0;
  for (const TukLib& l : kUkLibs)
    if (asciiLower(l.name) == n) return l.code;
  return 0;
}

bool withImagery() {
  return osFiles().FileExists(osFiles().basedir() + "worldimagery.txt");
}

void findTerrainDatabase() {
  terLiteFound = osFiles().FileExists(UKtilesDir() + "GBterrain.db");
}

} // namespace uklib

using namespace uklib;

TukData::TukData() : TzqObject("ukData") {
  fterDir = UKdataDir(os_terrain);
  fExtraDir = UKdataDir(os_extra);
  fniDir = UKdataDir(ni_tif);
  fForest = settings().readString("libraries", "forestry", "");
  fForestRoads = settings().readString("libraries", "forest roads", "");
  fwithImagery = withImagery();
}

TukData::~TukData() {
  // A database set has no folder: the key then goes, as it does while no
  // set is open, and the default applies next time.
  setUKdataDir(os_terrain, fUKterSet ? fUKterSet->directory() : std::string());
  fUKterSet.reset();
  fNIterSet.reset();
  fZoomStack.reset();
  fextraVd.reset();
  fOpenVd.reset();
  fRegVd.reset();
  flocalVd.reset();
  fmasterVd.reset();
  fwaterVd.reset();
  fniTif.reset();
}

TzoomStack* TukData::getZoomStack() {
  if (!fZoomStack) {
    const std::string f = settings().readString("libraries", "zoomstack", "");
    if (!f.empty() && osFiles().FileExists(f)) fZoomStack = std::make_unique<TzoomStack>(f);
  }
  return fZoomStack.get();
}

TimageDir* TukData::getNI() {
  if (!fniTif && UKdataPresent(ni_tif)) fniTif = std::make_unique<TimageDir>(fniDir, "tif", false);
  return fniTif.get();
}

void TukData::setNi(const std::string& dir) {
  fniTif.reset();
  setUKdataDir(ni_tif, dir);
  fniDir = UKdataDir(ni_tif);
  getNI();
}

TvecDir* TukData::openVector(std::unique_ptr<TvecDir>& vd, int32_t code) {
  if (!vd && UKdataPresent(code)) vd = std::make_unique<TvecDir>(UKdataDir(code), file_dra, false);
  return vd.get();
}

TvecDir* TukData::getOpen() {
  return openVector(fOpenVd, os_openmap);
}
TvecDir* TukData::getMaster() {
  return openVector(fmasterVd, os_mastermap);
}
TosDraw* TukData::osDraw() {
  if (!fosDraw) fosDraw = std::make_unique<TosDraw>();
  return fosDraw.get();
}
TvecDir* TukData::getWater() {
  return openVector(fwaterVd, os_water);
}
TvecDir* TukData::getReg() {
  // The folder follows the settings: a library moved elsewhere is reopened there.
  const std::string dir = UKdataDir(uk_landregistry);
  if (fRegVd && dir != fRegDirOpen) fRegVd.reset();
  fRegDirOpen = dir;
  return openVector(fRegVd, uk_landregistry);
}

TvecDir* TukData::getExtra() {
  if (!fextraVd && UKdataPresent(os_extra)) {
    fextraVd = std::make_unique<TvecDir>(UKdataDir(os_extra), file_dra, false);
    // Categories by the tile's name: the part after the first "_".
    for (int32_t i = 0; i < fextraVd->count(); ++i) {
      TvecTile* t = fextraVd->getTile(i);
      std::string n = std::filesystem::path(t->name).stem().string();
      const size_t u = n.find('_');
      if (u != std::string::npos) n = n.substr(u + 1);
      if (n == "Ornament")
        t->category = 13;
      else if (n == "Settlement_Area")
        t->category = 14;
    }
  }
  return fextraVd.get();
}

void TukData::setExtra(const std::string& dir) {
  fextraVd.reset();
  setUKdataDir(os_extra, dir);
  fExtraDir = UKdataDir(os_extra);
  getExtra();
}

TvecDir* TukData::getLocal() {
  const bool asGml = settings().readString("settings", "vectormap local as gml", "no") == "yes";
  const int32_t want = asGml ? file_dra : file_gpkg;
  if (flocalVd && flocalVd->ftype != want) flocalVd.reset();
  if (!flocalVd && UKdataPresent(os_vectormaplocal))
    flocalVd = std::make_unique<TvecDir>(UKdataDir(os_vectormaplocal), want, false);
  return flocalVd.get();
}

bool TukData::defaultCentre(TvecDir& dir, double& x, double& y) const {
  TvecTile* t = dir.getTile(0);
  if (!t) return false;
  x = (t->x1 + t->x2) / 2;
  y = (t->y1 + t->y2) / 2;
  return true;
}

bool TukData::defaultCentre(TimageDir& dir, double& x, double& y) const {
  if (dir.count() < 1) return false;
  TtileLite* t = dir.getItem(0);
  if (!t) return false;
  x = (t->x1 + t->x2) / 2;
  y = (t->y1 + t->y2) / 2;
  return true;
}

bool TukData::defaultCentre(double& x, double& y) const {
  x = 400000;
  y = 500000;
  return true;
}

TvecDir* TukData::vecDirOf(int32_t code) {
  switch (code) {
  case os_openmap:
    return getOpen();
  case os_vectormaplocal:
    return getLocal();
  case os_mastermap:
    return getMaster();
  case os_extra:
    return getExtra();
  case os_water:
    return getWater();
  case uk_landregistry:
    return getReg();
  default:
    return nullptr;
  }
}

bool TukData::libraryExtent(int32_t code, double& x1, double& y1, double& x2, double& y2) {
  const auto take = [&](double a, double b, double c, double d) {
    if (!(a <= c && b <= d) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) ||
        !std::isfinite(d))
      return false;
    x1 = a, y1 = b, x2 = c, y2 = d;
    return true;
  };
  if (code == os_zoomStack) {
    TzoomStack* zs = getZoomStack();
    double a = 0, b = 0, c = 0, d = 0;
    return zs && zs->extent(a, b, c, d) && take(a, b, c, d);
  }
  if (code == ni_tif) {
    TimageDir* dir = getNI();
    return dir && dir->count() > 0 && take(dir->x1, dir->y1, dir->x2, dir->y2);
  }
  if (code == os_terrain || code == ni_ter) {
    TterSet* t = code == os_terrain ? getTer() : getNiTer();
    return t && (t->UsingSingleFile() || !t->files.empty()) && t->x2 > t->x1 &&
           take(t->x1, t->y1, t->x2, t->y2);
  }
  TvecDir* vd = vecDirOf(code);
  return vd && vd->count() > 0 && take(vd->x1, vd->y1, vd->x2, vd->y2);
}

void TukData::defaultCentreOf(int32_t code, double& x, double& y) {
  if (code == ni_tif)
    if (TimageDir* d = getNI(); d && defaultCentre(*d, x, y)) return;
  if (code == os_terrain || code == ni_ter) {
    // The centre of the first tile's header, or of a database's data sets.
    TterSet* t = code == os_terrain ? getTer() : getNiTer();
    double a = 0, b = 0, c = 0, d = 0, cs = 0;
    int32_t cols = 0, rows = 0;
    if (t && t->UsingSingleFile() && t->x2 > t->x1) {
      x = (t->x1 + t->x2) / 2, y = (t->y1 + t->y2) / 2;
      return;
    }
    if (t && !t->files.empty() && TerBounds(t->files[0]->file, a, b, c, d, cs, cols, rows)) {
      x = (a + c) / 2, y = (b + d) / 2;
      return;
    }
  }
  if (TvecDir* vd = vecDirOf(code); vd && defaultCentre(*vd, x, y)) return;
  defaultCentre(x, y);
}

TterSet* TukData::getTer() {
  if (!fUKterSet && (terLiteFound || UKdataPresent(os_terrain))) {
    if (terLiteFound) {
      fUKterSet = std::make_unique<TterSet>(UKtilesDir() + "GBterrain.db");
    } else {
      fterDir = UKdataDir(os_terrain);
      fUKterSet = std::make_unique<TterSet>(fterDir, "ter");
    }
  }
  return fUKterSet.get();
}

TterSet* TukData::getNiTer() {
  if (!fNIterSet && UKdataPresent(ni_ter))
    fNIterSet = std::make_unique<TterSet>(UKdataDir(ni_ter), "ter");
  return fNIterSet.get();
}

void TukData::setTer(const std::string& dir) {
  fUKterSet.reset();
  setUKdataDir(os_terrain, dir);
  fterDir = UKdataDir(os_terrain);
  getTer();
}

void TukData::setNiTer(const std::string& dir) {
  fNIterSet.reset();
  setUKdataDir(ni_ter, dir);
  getNiTer();
}

void TukData::setForest(const std::string& file) {
  setUKdataDir(uk_forest, file);
  fForest = file;
}

void TukData::setForestRoads(const std::string& file) {
  setUKdataDir(uk_forestroads, file);
  fForestRoads = file;
}

void TukData::dropFolder(int32_t code) {
  switch (code) {
  case os_openmap:
    fOpenVd.reset();
    break;
  case os_vectormaplocal:
    flocalVd.reset();
    break;
  case os_mastermap:
    fmasterVd.reset();
    break;
  case os_water:
    fwaterVd.reset();
    break;
  case uk_landregistry:
    fRegVd.reset();
    break;
  case ni_tif:
    fniTif.reset();
    fniDir = UKdataDir(ni_tif);
    break;
  default:
    break;
  }
}

void TukData::replaceUKterset() {
  fUKterSet.reset();
  findTerrainDatabase();
  getTer();
}

} // namespace korvane
