#pragma once
// The UK data libraries: library codes with their names, settings keys and
// folders, whether a library is installed, the names layer files store, and
// TukData, which opens each library on first use and keeps it for the run.
// A missing library answers nothing from its getter. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TimageDir;
class TosDraw;
class TterSet;
class TvecDir;
class TzoomStack;

// The library routines live in their own namespace: the layer stack's seams
// of the same names are bound to them.
namespace uklib {

constexpr int32_t os_openmap = 10, os_vectormaplocal = 11, os_mastermap = 12, os_terrain = 13,
                  os_extra = 14, os_water = 15, os_online = 16, os_zoomStack = 17,
                  uk_landregistry = 20, uk_forest = 21, uk_forestroads = 22, ni_tif = 23,
                  ni_ter = 24, world_imagery = 30, openStreetMap = 31, openTopoMap = 32,
                  wmts_xyz = 33, wmts_gb = 34;

// The documents folder + "Korvane/UK tiles/".
std::string UKtilesDir();
// A library's folder (created when missing); empty for codes without one.
std::string UKdataDir(int32_t code);
// Stores a library's folder (or file for 21 and 22) in [libraries]; an
// empty dir removes the key so that the default applies again.
void setUKdataDir(int32_t code, const std::string& dir);
// The library is installed on this machine.
bool UKdataPresent(int32_t code);
// The name of a library code; empty for any other code.
std::string libraryName(int32_t code);
// The code of a library name, letter case ignored; 0 for any other name.
int32_t libraryCode(const std::string& name);
// "worldimagery.txt" exists in the program folder.
bool withImagery();
// The terrain database "GBterrain.db" was found in the UK tiles folder.
extern bool terLiteFound;
// Sets terLiteFound from the terrain database's presence (at start-up).
void findTerrainDatabase();

} // namespace uklib

class TukData : public TzqObject {
public:
  TukData();
  // Stores the GB terrain set's folder under "terrain50" (removes the key
  // while no folder set is open), then frees the libraries.
  ~TukData() override;
  const char* moduleName() const override { return "r_ukData"; }

  // The open ZoomStack renderer, opened on first ask; none when its file is
  // missing.
  TzoomStack* getZoomStack();
  // The Northern Ireland base-map images, opened on first ask; none when
  // the library is missing.
  TimageDir* getNI();
  // The GB terrain set, opened on first ask: on the terrain database
  // "GBterrain.db" while terLiteFound, else on the Terrain 50 folder's
  // "ter" tiles; none while neither is there.
  TterSet* getTer();
  // The Northern Ireland terrain set of "ter" tiles; none while missing.
  TterSet* getNiTer();
  // Drops the GB terrain set, looks for the terrain database again and
  // reopens the set.
  void replaceUKterset();
  // Store a library's folder (empty: back to the default folder) or file
  // (empty: none) and reopen what draws from it.
  void setTer(const std::string& dir);
  void setNiTer(const std::string& dir);
  void setForest(const std::string& file);
  void setForestRoads(const std::string& file);
  void setNi(const std::string& dir);
  // Drops the open tile folder of library `code` (10, 11, 12, 15, 20, 23) so
  // that the next ask opens it again from the library's folder.
  void dropFolder(int32_t code);
  const std::string& niDir() const { return fniDir; }
  const std::string& extraDir() const { return fExtraDir; }
  const std::string& terDir() const { return fterDir; }
  const std::string& forestry() const { return fForest; }
  const std::string& forestRoads() const { return fForestRoads; }
  // The vector tile folders, opened on first ask from their library
  // folders; none while the library is missing. VectorMap Local opens
  // GeoPackages, or drawing files when [settings] "vectormap local as gml"
  // is "yes" (a change of the choice reopens it).
  TvecDir* getOpen();
  TvecDir* getLocal();
  TvecDir* getMaster();
  TvecDir* getExtra();
  TvecDir* getWater();
  TvecDir* getReg();
  // Stores the extras folder and reopens it; tiles named "<prefix>_Ornament"
  // or "<prefix>_Settlement_Area" (or without prefix) get the ornament and
  // settlement categories 13 and 14.
  void setExtra(const std::string& dir);
  // The water-bodies folder is dropped directly by the set-up page.
  std::unique_ptr<TvecDir> fwaterVd;
  // A centre for the first view of a library layer: of the tile folder's or
  // the image folder's first tile, or without a source 400000, 500000.
  bool defaultCentre(TvecDir& dir, double& x, double& y) const;
  bool defaultCentre(TimageDir& dir, double& x, double& y) const;
  bool defaultCentre(double& x, double& y) const;
  // The centre for a library code: its data set's, else the fixed point.
  void defaultCentreOf(int32_t code, double& x, double& y);
  // The extent of library `code`'s files in world units: the ZoomStack
  // GeoPackage's layers, the union of a tile folder's or an image folder's
  // tiles, a terrain set's tiles or database; false for a code without
  // files, or when they are missing or hold no extent.
  bool libraryExtent(int32_t code, double& x1, double& y1, double& x2, double& y2);
  bool imagery() const { return fwithImagery; }
  // The Ordnance Survey cartography, made on first ask and kept for the run.
  TosDraw* osDraw();

  std::unique_ptr<TzoomStack> fZoomStack; // public: the set-up panel drops it

private:
  std::unique_ptr<TimageDir> fniTif;
  std::unique_ptr<TterSet> fUKterSet, fNIterSet;
  std::unique_ptr<TosDraw> fosDraw;
  std::unique_ptr<TvecDir> fextraVd, fOpenVd, fRegVd, flocalVd, fmasterVd;
  TvecDir* openVector(std::unique_ptr<TvecDir>& vd, int32_t code);
  // The vector tile folder of a library code, opened on first ask; none for
  // a code without one or a missing library.
  TvecDir* vecDirOf(int32_t code);
  bool fwithImagery = false;
  std::string fterDir, fExtraDir, fniDir, fForest, fForestRoads;
  std::string fRegDirOpen; // the folder fRegVd was opened on
};

} // namespace korvane
