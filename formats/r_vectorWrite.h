#pragma once
// The one writer of a drawing to a vector file: every save of a drawing to
// an exchange format (the live layer's save and its save as a layer, the
// Vector section's export, a script's "save live layer", the shapefile
// saves of the utilities) goes through writeVectorFile, so that one file
// type gets one answer whichever road reaches it. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

class TgobArray;
class TlatLong2;

// The EPSG code of a projection choice (0: 27700, 66: 29902, 67: 2157,
// 69: 3857, 70: 28992, 101: 4326, 500: 2154, 10000: `chosen`); 0 for none.
int32_t choiceEpsg(int32_t projType, int32_t chosen);

// How a drawing is written.
struct TvectorWrite {
  int32_t ftype = 0; // target file type; 0: by the target's name
  // Shapefile: the one object type written; 0 writes every type, the
  // polygons to the name, the lines to "-lines.shp" and the points to
  // "-points.shp" beside it when more than one type is held.
  int32_t obType = 0;
  bool lowerCase = true;     // shapefile: lower-case field names kept
  bool shpPrj = true;        // shapefile: a ".prj" written for the system
  bool selectedOnly = false; // only the selected objects (drawing file, shapefile, GeoPackage)
  int32_t projType = 0;      // the drawing's system (p_*; 99 undefined XY)
  int32_t epsgcode = 27700;  // with p_epsg
  int32_t featCol = -99, descCol = -99, zCol = -99; // column codes; -99 none
  std::string prefix;                               // GeoPackage table-name prefix
  bool withWords = false;                           // CSV: add the three-word column
  // The question asked before three-word addresses are sent (CSV with
  // withWords); without it none are sent.
  std::function<bool(const std::string& question)> ask;
};

// The choice for a drawing in EPSG `epsg` (the British National Grid when
// not above 0).
TvectorWrite vectorWriteOfEpsg(int32_t epsg);

// Writes g as `target`, converting through `conv` for the formats in
// longitude/latitude. False, the target untouched, with `why` ("could not
// write" and the target, with the cause).
bool writeVectorFile(TgobArray& g, const TvectorWrite& c, const std::string& target,
                     TlatLong2& conv, std::string& why);

} // namespace korvane
