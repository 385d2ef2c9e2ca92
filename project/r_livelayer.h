#pragma once
// The live layer (Tlivelayer): the one editable drawing of a project, a layer
// holding exactly one layer file over the live drawing. It loads and appends
// whole vector files, drawings and layers into that drawing, keeps its
// display options and map mask in the project file's "live" group, and
// summarises its objects by the value of a column or by style name. The
// project owns one for the whole run. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layers/r_layer.h"

namespace korvane {

class TgobArray;
class TmetaClipBase;
class TZQini;
class TmainTimer;
class Tview;

// One row of the live report.
struct TreportItem {
  int32_t cnt = 0;       // objects of the row's value, of any type
  int32_t polycnt = 0;   // polygons
  int32_t linecnt = 0;   // lines
  int32_t pointcnt = 0;  // points
  int32_t textcnt = 0;   // texts
  double area = 0;       // summed polygon area, square world units
  double linelength = 0; // summed line length, world units
};

struct TreportLine {
  std::string value; // "total" for line 0, else the value of the row
  TreportItem item;
};

// The instance folder: the configuration folder + "instance " + the
// instance number, ending with '/'.
std::string instanceFolder();

class Tlivelayer : public Tlayer {
public:
  // Made live (LoadAsLive) over "live.dra" in the log folder, read when it
  // exists, until a project makes it live again. A "live layer.dra" left in
  // the instance folder becomes "prior live layer.dra"; appendToLive from the
  // program settings; the map mask made by newMetaClip.
  Tlivelayer();
  // Writes "settings" / "append to live" to the program settings.
  ~Tlivelayer() override;
  const char* moduleName() const override { return "r_livelayer"; }

  // The live drawing; never none.
  TgobArray& liveG();
  // No file, or a live drawing without objects.
  bool empty();

  // Appends a drawing file or shapefile with its columns; into an empty live
  // drawing the file is loaded instead. Another type shows "\"name\" not
  // found" and appends nothing.
  void append(const std::string& filename);
  bool append(Tlayer& layer, std::string* why = nullptr) { return doload(layer, true, why); }
  // Appends the objects of g with their values (missing columns added).
  void append(TgobArray& g);
  // Replaces the live drawing by a GeoPackage's feature tables, a drawing
  // file or a shapefile; other types leave it. Then centres the view.
  // `notes`, when given, takes what the GeoPackage's reader could not keep.
  void load(const std::string& filename, TStrings* notes = nullptr);
  bool load(Tlayer& layer, std::string* why = nullptr) { return doload(layer, false, why); }
  // The live drawing becomes a copy of g; centres the view.
  void load(TgobArray& g);
  // Appends (or, without `append`, replaces by) the objects of every file
  // of a vector layer (drawing files, DXF through its drawing, shapefiles,
  // a GeoPackage layer's whole table, the drawings GPX and CSV layers hold),
  // with the columns the live drawing lacks, and centres the view. Every
  // file is read first: when one cannot be, false with the cause in `why`,
  // the live drawing as it was.
  bool doload(Tlayer& layer, bool append, std::string* why = nullptr);

  // The "live" group: style, data link, click choice and mask keys, then
  // the display options. Reached through a Tlayer too.
  void savetoIni(const std::string& group, TZQini& ini) override;
  void loadFromIni(const std::string& group, TZQini& ini);
  // Display options from the program settings' section "live".
  void defaultOptions();

  void clearReport() { report.clear(); }
  // Line 0 "total", then one line per value of the column (col_stylename:
  // the style name) in order of first appearance, values matched without
  // regard to case.
  void generateReport(int32_t column);

  std::unique_ptr<TmainTimer> timer;       // freed with the live layer; never started here
  Tview* view = nullptr;                   // the main map view; not owned
  int32_t hit = 0;                         // for callers
  bool appendToLive = false;               // files loaded into the live layer are appended
  std::vector<TreportLine> report;         // the latest report
  std::unique_ptr<TmetaClipBase> metaclip; // the live layer's map mask

private:
  void centre();
  void afterLoad();
};

} // namespace korvane
