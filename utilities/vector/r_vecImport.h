#pragma once
// The work behind the Vector section's "Import vector file" and "Export
// vector file" rows, free of any window: reading an exchange file into a
// working drawing with its feature list, deciding which objects a feature
// choice keeps, saving the drawing file an import makes (converting a copy
// of the coordinates from longitude/latitude, so a second save writes the
// same file), importing a folder of shapefiles, a workbook sheet handed to
// the table reader through a private folder, and writing a drawing to an
// exchange format. Every file is written under a temporary name and renamed;
// every failure names its file.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formats/r_vectorWrite.h"
#include "foundation/r_object.h"

namespace korvane {

class Tgob;
class TgobArray;
class TlatLong2;

// Rows of "Import vector file" that are no file type.
constexpr int32_t vecImport_shapeFolder = 900;
constexpr int32_t vecImport_openMap = 400, vecImport_vectorMapLocal = 401,
                  vecImport_masterMap = 402, vecImport_inspire = 408, vecImport_genericGml = 409;
constexpr int32_t vecImport_gpkg = 500, vecImport_vmlGpkg = 501;

// The file type a row reads (rows 400-499 GML, 500 upward GeoPackage).
int32_t importTypeOfRow(int32_t row);
// The file types the picker offers for a row.
bSet importPickTypes(int32_t row);
// Whether a source of this type is in WGS84 longitude and latitude whatever
// it declares (KML, GPX, OpenStreetMap).
bool importIsLatLong(int32_t ftype);
// The EPSG code a coordinate system name gives ("EPSG:4326",
// "urn:ogc:def:crs:EPSG::27700", "http://www.opengis.net/def/crs/EPSG/0/3035",
// "...epsg.xml#4326"; OGC's CRS84 gives 4326); 0 for any other name.
int32_t importEpsgOfName(const std::string& name);
// Whether an EPSG code names a geographic (longitude/latitude) system.
bool importEpsgIsGeographic(int32_t code);

// What a read found besides the drawing.
struct TimportSource {
  int32_t row = 0;
  int32_t ftype = 0;   // the file type read
  int32_t gmlType = 0; // the GML product read (gml_*)
  bool isLL = false;   // coordinates are longitude/latitude
  int32_t epsg = 0;    // the system the source declares (GeoJSON: 4326); 0 unknown
  std::string file;
  // One entry per feature or layer: DXF layers, KML styles, GPX features,
  // GML features (with their ids), GeoPackage tables ("polygons - roads"
  // with the object type as id). Empty: the source has no feature choice.
  TidStrings features;
  // The reader's account of what it skipped or where it stopped, a line
  // each; empty when it read the whole file.
  TStrings notes;
};

// Reads `file` as row `row` gives it into g (emptied first). False with
// `why` ("invalid file: " and the name, with the cause and what the reader
// skipped) when the reader refuses the file or it holds no object; `first`
// then holds a message
// shown before it (a GML file of another product), else is empty. Workbook
// and CSV rows are read by the table reader (TGobCsv), not here.
bool importRead(int32_t row, const std::string& file, std::unique_ptr<TgobArray>& g,
                TimportSource& src, std::string& why, std::string& first);

// Reads only the GeoPackage tables whose numbers are in `tables` into g;
// `features` takes the table names read and `notes`, when given, what the
// read could not keep (as TimportSource::notes). False with `why` naming the
// file.
bool importGpkgTables(const std::string& file, const bSet& tables, TgobArray& g,
                      TidStrings& features, std::string& why, TStrings* notes = nullptr);

// Whether an object belongs to the chosen features: every object of a
// source without a feature choice, else by the feature its type records
// (DXF layer, KML style, GPX feature: the first column; MasterMap: the
// "feature" column; OpenMap and VectorMap Local: the feature id).
bool importObjectChosen(const TimportSource& src, const TidStrings& chosen, Tgob& ob);

// The box the preview fits to: the drawing's bounds, or around a drawing
// whose objects all lie on one point (or one line of x or y) a box of 200 m
// (0.002 degrees for longitude/latitude), or a billionth of the
// coordinates where they are larger still. False when g holds no objects or
// its box is not finite.
bool importExtent(const TgobArray& g, bool isLL, double& x1, double& y1, double& x2, double& y2);

// The target system of a save.
struct TimportTarget {
  int32_t projType = 0;     // p_*
  int32_t epsgcode = 27700; // with p_epsg (10000)
};

// Writes the drawing file `target` from g: with `chosen` set, only the
// objects of the chosen features (wherever the preview stands); with
// src.isLL the written coordinates are those of `sys`, converted through
// `conv` from a copy, g keeping its longitudes and latitudes. False, the
// target untouched, with `why` naming it.
bool importSave(TgobArray& g, const std::string& target, const TimportSource& src,
                const TidStrings* chosen, const TimportTarget& sys, TlatLong2& conv,
                std::string& why);

// The shapefiles of `sourceDir` written as drawing files into `targetDir`
// ("roads.shp" gives "roads.dra"). `askReplace` is asked once with the
// drawing files that exist already; false leaves every file as it is and
// returns false with an empty `why`. Each file goes through a temporary
// name; `failed` lists the shapefiles that could not be read or written,
// each with its cause. False with `why` when a folder cannot be listed.
struct TfolderImport {
  TStrings written;  // drawing files written
  TStrings failed;   // "name: cause"
  TStrings existing; // drawing files that were replaced
};
bool importShapeFolder(const std::string& sourceDir, const std::string& targetDir,
                       const std::function<bool(const TStrings& existing)>& askReplace,
                       TfolderImport& result, std::string& why);

// A workbook sheet as a CSV file in a folder of this program's own (mode
// 0700, made for it), removed with the object.
class TsheetCsv {
public:
  TsheetCsv() = default;
  ~TsheetCsv();
  TsheetCsv(const TsheetCsv&) = delete;
  TsheetCsv& operator=(const TsheetCsv&) = delete;
  // Writes sheet `sheet` (the first when empty) of `xlsx`; false with `why`
  // naming the workbook.
  bool make(const std::string& xlsx, const std::string& sheet, std::string& why);
  void clear();
  const std::string& csv() const { return fcsv; }

private:
  std::string fdir, fcsv;
};

// An export of a drawing to an exchange format: the one vector writer's
// choice (a shapefile with obType 0 holds every object type, a set each).
using TexportChoice = TvectorWrite;
// Writes g as `target`. False, the target untouched, with `why` naming it.
bool exportDrawing(TgobArray& g, const TexportChoice& c, const std::string& target, TlatLong2& conv,
                   std::string& why);

} // namespace korvane
