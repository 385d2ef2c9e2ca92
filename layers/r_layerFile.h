#pragma once
// One data file of a layer (TlayerFile): opens the file with the reader its
// file type needs (drawing files and DXF read whole, shapefiles held by their
// reader, GPX read and converted from longitude/latitude, GeoPackage tables
// read per view box, WMS layer files, images on first use), knows its bounds,
// columns and the time it was last read, reloads it and writes edited objects
// back. `validfile` is the check a file passes before it becomes a layer.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TgobArray;
class Tcolumns;
class Tview;
class TreadShp2;
class TGpkgLayerDirect;
class TimageMan;
class TimageOb;

// The WMS server of a WMS layer file with the layer it chose. The web map
// services make it; until they are installed in `openWms` a WMS layer file
// opens no server and keeps bounds 0.
class TlayerWms {
public:
  virtual ~TlayerWms() = default;
  // Chooses the server layer whose title is exactly `title` and adds its name
  // to the image request; false when the server lists no such title.
  virtual bool chooseLayer(const std::string& title) = 0;
  // The box the server declares for the system `crs` ("EPSG:27700"); false
  // when it declares none.
  virtual bool bounds(const std::string& crs, double& x1, double& y1, double& x2, double& y2) = 0;
  // Draws the chosen layer into the view in the system of EPSG code `epsg`;
  // false when nothing was drawn.
  virtual bool draw(Tview&, int32_t) { return false; }
  // The chosen layer's scale range as the server gives it; false without one.
  virtual bool scaleRange(double&, double&) { return false; }
  // Called at each draw while no layer is chosen: tells the user once why
  // (the server's capabilities did not come, or list no such title).
  virtual void unavailable() {}
};

// Seams to later subsystems, none until they are installed:
// the WMS client (opens the server at `url`, fetching its capabilities);
extern std::function<std::unique_ptr<TlayerWms>(const std::string& url)> openWms;
// the DXF reader (converts `dxf` into the drawing file `dra`, which the layer
// names in the user's cache folder, `notes` taking what it left out or drew
// flat, a line each; false on failure);
extern std::function<bool(const std::string& dxf, const std::string& dra, TStrings& notes)>
    convertDxf;
// the GPX reader (reads the file into g in WGS84 longitude/latitude);
extern std::function<bool(TgobArray& g, const std::string& filename)> readGpx;
// the CSV point and text import (reads the file's lines with a position into
// g, in the coordinates the file holds);
extern std::function<bool(TgobArray& g, const std::string& filename)> readCsv;
// the project's projection (converts g from longitude/latitude in place).
extern std::function<void(TgobArray& g)> convertFromLatLong;
// The EPSG code of the project's coordinate system; set by the project.
extern int32_t projectEpsg;

// One entry of a layer file's feature list: the feature's name and its id,
// the object-type code (o_*) plus 1000 while the feature is switched off.
struct TlayerFeature {
  std::string name;
  int32_t id = 0;
};
using TlayerFeatures = std::vector<TlayerFeature>;

class TlayerFile : public TzqObject {
public:
  explicit TlayerFile(const std::string& filename) : TlayerFile(filename, "") {}
  // Opens the file (a GeoPackage file with the table). A missing file makes
  // an invalid layer file that holds nothing.
  TlayerFile(const std::string& filename, const std::string& table);
  // The live layer's file: `live` stays the caller's; emptied and filled from
  // the file when it exists.
  static std::unique_ptr<TlayerFile> createAsLive(const std::string& filename, TgobArray* live);
  // Writes pending changes back first (a failure is logged).
  ~TlayerFile() override;
  const char* moduleName() const override { return "r_layerFile"; }

  bool valid() const { return fvalid; }
  const std::string& filename() const { return fname; }
  // True when the file was written since it was last read or written here:
  // a later last-write time than datewhenloaded, or a later one to the
  // nanosecond (datewhenloaded keeps 2-second steps, and a file saved again
  // within the step of its reading must be read again too).
  bool changedOnDisk() const;
  // Objects of the shapefile reader, else of fg; 0 without either.
  int32_t count();
  // The array count() uses (none without one); fcolumns follows it.
  TgobArray* getg();
  // For a GeoPackage table the objects in the box (read again only when the
  // box changed); the same array each time. Other kinds: getg.
  TgobArray* viewG(Tview& view);
  TgobArray* viewG(double x1, double y1, double x2, double y2);
  // Reads a drawing file in place of the objects; nothing for a missing file.
  void replace(const std::string& drawingFile);
  // Rereads the file from disk by its kind.
  void UpdateFromFile();
  // Writes the objects back: drawing files through the drawing-file writer,
  // shapefiles through the shapefile writer (schema and ".prj" kept). True
  // when written (changed cleared, datewhenloaded moved) or when the kind is
  // never written back (GPX, GeoPackage, WMS, images: changed untouched);
  // false with the cause in err() when the write failed (changed stays set).
  bool updatefile();
  // The open picture, opened through imageMan on first use; none when it
  // cannot be opened or no image manager is set.
  TimageOb* getimage();
  void updateBounds();

  bool fvalid = false;
  int32_t ftype = 0;            // file_* of the file as opened; DXF is held as file_dra
  std::string fname;            // the name given (for DXF the DXF name)
  std::string fdrawName;        // the drawing read and written (for DXF the converted drawing)
  std::string ftable;           // GeoPackage table; empty for other files
  bool isLive = false;          // fg is the live layer's, not freed here
  Tcolumns* fcolumns = nullptr; // schema of the objects; not owned
  // The feature list; none until a reader fills one.
  std::unique_ptr<TlayerFeatures> ffeatures;
  std::unique_ptr<TreadShp2> shp;         // shapefile reader
  TgobArray* fg = nullptr;                // the objects; owned (fgOwned) unless isLive
  double datewhenloaded = 0;              // last-write time when last read or written, days
  int64_t writtenNs = 0;                  // fname's last-write time then, ns since 1970
  TimageOb* fImage = nullptr;             // open picture; owned by imageMan
  TimageMan* imageMan = nullptr;          // the image manager; not owned, set by the layer
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // bounds, world units (y2 the top)
  std::unique_ptr<TGpkgLayerDirect> gpkg; // one GeoPackage table
  std::unique_ptr<TlayerWms> wms;         // WMS server with its layer
  bool wmsLayerChosen = false;            // the WMS layer title was found
  bool changed = false;                   // objects edited since the last write
  bool fdxfCached = false;                // fdrawName is the DXF file's drawing in the cache folder
  // What the DXF reader left out or drew flat when it made the drawing of
  // the cache folder, a line each (kept beside it for the next opening).
  TStrings notes;

private:
  TlayerFile() = default;
  void boundsFromG();
  void readDrawing(const std::string& filename);
  void openShp();
  // Opens the GeoPackage table; false with the cause in err() when the file
  // has no such table (or several and none is named).
  bool openGpkg();
  void readGpxFile();
  void readCsvFile();
  // Converts the DXF file into its cached drawing unless the drawing was
  // made from the file as it is now (same size and modification time).
  void refreshDxf();
  std::unique_ptr<TgobArray> fgOwned;
};

// Whether a file may become a layer: TIFF files must have 1, 8, 24 or 32 bits
// per pixel, WMS layer files the keys "url" and "layer" in section "wms".
// False sets `lasterror` to the reason; true leaves it as it was.
bool validfile(const std::string& filename);

} // namespace korvane
