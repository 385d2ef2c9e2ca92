// The Vector section's import and export without the running program:
// files made by GDAL's ogr2ogr imported through the section and saved as
// drawing files (counts and coordinates against GDAL's reading), exports of
// a drawing judged by ogrinfo, gdalsrsinfo, sqlite3 and cs2cs, the feature
// and table choice, two saves of one longitude/latitude import, a source of
// one point, the GML product check, and the folder import of shapefiles.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_csv.h"
#include "formats/r_dxf.h"
#include "formats/r_gpxWords.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_progress.h"
#include "layers/ui/r_projChoose.h"
#include "layers/r_styleChoice.h"
#include "project/r_navKeys.h"
#include "utilities/vector/r_utilityVec.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "tests/coords/coords_fixture.h"
#include "tests/uk/gml_fixture.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_pick_buttons.h"
#include "utilities/vector/r_LLpanel.h"
#include "utilities/vector/r_savePanel.h"
#include "utilities/vector/r_vecImport.h"
#include "utilities/vector/r_vecPanel.h"
#include "view/r_viewPanel.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"

using namespace korvane;

namespace {

// Points, a line, a polygon with a hole and a multipolygon in British
// National Grid, with text (Welsh letters and quotes), integer, real and
// date columns.
const char* const kFixtureVI = R"({"type":"FeatureCollection",
"crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::27700"}},"features":[
{"type":"Feature","properties":{"name":"Llanfair \"Pwll\" ŵ","n":1,"r":1.5,"d":"2024-03-01"},
 "geometry":{"type":"Point","coordinates":[530000.125,180000.25]}},
{"type":"Feature","properties":{"name":"Tŷ'r Ysgol","n":2,"r":-2.25,"d":"2024-03-02"},
 "geometry":{"type":"Point","coordinates":[530100.5,180050.75]}},
{"type":"Feature","properties":{"name":"ffordd","n":3,"r":3.0,"d":"2024-03-03"},
 "geometry":{"type":"LineString","coordinates":[[530000,180000],[530200.5,180100.25],[530400,180000]]}},
{"type":"Feature","properties":{"name":"cae","n":4,"r":4.75,"d":"2024-03-04"},
 "geometry":{"type":"Polygon","coordinates":[[[530000,180000],[530000,180300],[530300,180300],
 [530300,180000],[530000,180000]],[[530100,180100],[530200,180100],[530200,180200],[530100,180200],
 [530100,180100]]]}},
{"type":"Feature","properties":{"name":"ynysoedd","n":5,"r":5.5,"d":"2024-03-05"},
 "geometry":{"type":"MultiPolygon","coordinates":[[[[531000,181000],[531000,181100],[531100,181100],
 [531100,181000],[531000,181000]]],[[[531200,181000],[531200,181100],[531300,181100],[531300,181000],
 [531200,181000]]]]}}]})";

std::string upperVI(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const char* const kGpkgValidatorVI =
    "/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py";

bool toolsVI(std::initializer_list<const char*> tools) {
  for (const char* t : tools)
    if (!kvtest::haveTool(t)) return false;
  return true;
}

// Every vertex GDAL reads in a file (all layers), optionally reprojected.
std::vector<xyrec> ogrPointsVI(const std::string& file, const std::string& tSrs = "") {
  std::vector<std::string> args{"ogr2ogr",        "-f", "CSV", "/vsistdout/", file, "-lco",
                                "GEOMETRY=AS_WKT"};
  if (!tSrs.empty()) {
    args.push_back("-t_srs");
    args.push_back(tSrs);
  }
  const kvtest::ToolResult r = kvtest::runTool(args);
  std::vector<xyrec> out;
  static const std::regex pair(
      R"((-?[0-9]+(?:\.[0-9]+)?(?:e[-+]?[0-9]+)?) (-?[0-9]+(?:\.[0-9]+)?(?:e[-+]?[0-9]+)?))");
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string wkt = line.substr(open, close - open);
    for (std::sregex_iterator it(wkt.begin(), wkt.end(), pair), end; it != end; ++it)
      out.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  }
  return out;
}

std::vector<xyrec> drawingPointsVI(TgobArray& g) {
  std::vector<xyrec> out;
  for (int32_t i = 0; i < g.count(); ++i)
    if (Tgob* ob = g.getItem(i))
      for (const Txyvalues& part : ob->xy)
        for (const xyrec& p : part) out.push_back(p);
  return out;
}

// The largest distance (by the larger of the two axes) from a point of `a`
// to its nearest point of `b`.
double worstDistanceVI(const std::vector<xyrec>& a, const std::vector<xyrec>& b) {
  double worst = 0;
  for (const xyrec& p : a) {
    double best = HUGE_VAL;
    for (const xyrec& q : b)
      best = std::min(best, std::max(std::fabs(p.x - q.x), std::fabs(p.y - q.y)));
    worst = std::max(worst, best);
  }
  return worst;
}

// Every point of `got` lies within tol of a point of `want` and back.
void expectSamePointsVI(const std::vector<xyrec>& got, const std::vector<xyrec>& want, double tol) {
  ASSERT_FALSE(got.empty());
  ASSERT_FALSE(want.empty());
  EXPECT_LE(worstDistanceVI(got, want), tol);
  EXPECT_LE(worstDistanceVI(want, got), tol);
}

// The features of a file's geometry layers as ogrinfo counts them (GPX's
// point layers of routes and tracks and tables without geometry left out).
int ogrCountVI(const std::string& file, bool tablesToo = false) {
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", file});
  int total = 0;
  bool counted = true;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Layer name: ", 0) == 0) counted = line.find("_points") == std::string::npos;
    if (!tablesToo && line.rfind("Geometry: None", 0) == 0) counted = false;
    if (counted && line.rfind("Feature Count: ", 0) == 0) total += std::stoi(line.substr(15));
  }
  return r.exitCode == 0 ? total : -1;
}

// The objects GDAL's reading makes of a file with every multi-part geometry
// taken apart, as the drawing holds them.
int ogrMembersVI(const std::string& file, const std::string& dir) {
  const std::string out = dir + "members.geojson";
  std::filesystem::remove(out);
  const kvtest::ToolResult r =
      kvtest::runTool({"ogr2ogr", "-f", "GeoJSON", "-explodecollections", out, file});
  return r.exitCode == 0 ? ogrCountVI(out) : -1;
}

bool readDraVI(const std::string& file, TgobArray& g) {
  TreadDra2 r;
  return r.Read(g, file);
}

class VecImport : public kvcoords::CoordsTest {
protected:
  void SetUp() override {
    kvcoords::CoordsTest::SetUp();
    Application().Initialize();
    dir = kvtest::freshDir("vecimport");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 800, 600);
    section = std::make_unique<Tvecpanel>(form.get(), nullptr);
    section->onMessage = [this](const std::string& m) { messages.push_back(m); };
    section->onAsk = [this](const std::string& q) {
      questions.push_back(q);
      return answer;
    };
  }
  void TearDown() override {
    section.reset();
    form.reset();
    kvcoords::CoordsTest::TearDown();
  }
  // Imports a file through the section and saves it with the panel's
  // current choices.
  bool importAndSave(int32_t row, const std::string& file, const std::string& out,
                     const std::string& table = "") {
    if (!section->startImport(row, file, table)) return false;
    section->savepanel->fname = out;
    return section->importResult();
  }
  std::string fixture() {
    const std::string f = dir + "fix.geojson";
    kvtest::writeFile(f, kFixtureVI);
    return f;
  }
  std::string ogr(const std::vector<std::string>& extra) {
    std::vector<std::string> args{"ogr2ogr"};
    args.insert(args.end(), extra.begin(), extra.end());
    const kvtest::ToolResult r = kvtest::runTool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.err;
  }
  void chooseSystem(int32_t projType, int32_t epsg) {
    settings().writestring("preferences", "projection", projString(projType, epsg));
    section->savepanel->doResize();
  }
  // The fixture turned by ogr2ogr into every format GDAL writes that the
  // import reads: the row, the file and whether it holds longitude/latitude.
  struct GdalFile {
    int32_t row;
    const char* file;
    bool ll;
  };
  std::vector<GdalFile> gdalFiles() {
    const std::string fix = fixture();
    const std::string polys = "OGR_GEOMETRY='POLYGON' OR OGR_GEOMETRY='MULTIPOLYGON'";
    ogr({"-f", "ESRI Shapefile", dir + "poly.shp", fix, "-where", polys, "-nlt", "MULTIPOLYGON"});
    ogr({"-f", "MapInfo File", dir + "fix.mif", fix});
    // GDAL writes polygons to DXF as hatches, which the DXF reader leaves out.
    ogr({"-f", "DXF", dir + "fix.dxf", fix, "-where",
         "OGR_GEOMETRY='POINT' OR OGR_GEOMETRY='LINESTRING'"});
    ogr({"-f", "GPKG", dir + "fix.gpkg", fix});
    ogr({"-f", "GeoJSON", dir + "copy.geojson", fix});
    ogr({"-f", "CSV", dir + "pts.csv", fix, "-where", "OGR_GEOMETRY='POINT'", "-lco",
         "GEOMETRY=AS_XY"});
    ogr({"-f", "XLSX", dir + "pts.xlsx", dir + "pts.csv"});
    ogr({"-f", "KML", dir + "fix.kml", fix});
    ogr({"-f", "GPX", dir + "fix.gpx", fix, "-where", "OGR_GEOMETRY='POINT'", "-nlt", "POINT",
         "-t_srs", "EPSG:4326"});
    return {
        {file_shp, "poly.shp", false},         {file_mif, "fix.mif", false},
        {file_dxf, "fix.dxf", false},          {vecImport_gpkg, "fix.gpkg", false},
        {file_geojson, "copy.geojson", false}, {file_csv, "pts.csv", false},
        {file_xlsx, "pts.xlsx", false},        {file_kml, "fix.kml", true},
        {file_gpx, "fix.gpx", true},
    };
  }
  // Exports the drawing file `src` as `type` in the drawing's system
  // (projType, with epsg for p_epsg) through the export panel.
  bool exportAs(int32_t type, const std::string& src, int32_t projType, int32_t epsg,
                const std::string& out, int32_t featCol = col_none) {
    if (!section->startExport(type, src)) return false;
    TexportPanel& p = *section->exportPanel;
    if (p.projBox) {
      p.projBox->setselid(projType);
      p.doClick(p.projBox);
      if (projType == p_epsg) {
        p.epsgBox->setCode(epsg);
        p.doClick(p.epsgBox);
      }
    }
    if (featCol != col_none) {
      p.featBox->setselid(featCol);
      p.doClick(p.featBox);
    }
    p.fname = out;
    return p.doExport();
  }
  std::string dir;
  std::unique_ptr<Tform> form;
  std::unique_ptr<Tvecpanel> section;
  std::vector<std::string> messages, questions;
  bool answer = true;
};

} // namespace

// Files made by ogr2ogr from one GeoJSON fixture import through the section
// and save as drawing files holding GDAL's counts; grid sources keep their
// coordinates to 1 mm; longitude/latitude sources saved in "EPSG" 32630
// equal ogr2ogr's own reprojection to 1 mm.
TEST_F(VecImport, GdalMadeFilesImportAndSaveWithGdalsCountsAndCoordinates) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"ogr2ogr", "ogrinfo"})) GTEST_SKIP() << "GDAL's tools are not installed";
  for (const GdalFile& c : gdalFiles()) {
    SCOPED_TRACE(c.file);
    messages.clear();
    const std::string src = dir + c.file, out = dir + std::string(c.file) + ".dra";
    ASSERT_TRUE(section->startImport(c.row, src, "")) << (messages.empty() ? "" : messages[0]);
    if (c.row == file_csv || c.row == file_xlsx) {
      // The columns guessed from the header give the points at once.
      ASSERT_NE(section->savepanel->csv, nullptr);
      EXPECT_EQ(upperVI(section->savepanel->csv->xfield), "X");
      EXPECT_EQ(upperVI(section->savepanel->csv->yField), "Y");
      EXPECT_TRUE(section->savepanel->valid);
    }
    if (c.ll) chooseSystem(p_epsg, 32630);
    section->savepanel->fname = out;
    ASSERT_TRUE(section->importResult()) << (messages.empty() ? "" : messages.back());
    TgobArray back;
    ASSERT_TRUE(readDraVI(out, back));
    const bool table = c.row == file_csv || c.row == file_xlsx;
    // A multipolygon's members are objects of their own; the table's points
    // are those of the fixture.
    // A MIF region stays one object, as GDAL reads it.
    const bool whole = c.row == file_mif || c.row == file_gpx;
    EXPECT_EQ(back.count(), table ? 2 : whole ? ogrCountVI(src) : ogrMembersVI(src, dir));
    const std::vector<xyrec> want =
        table ? std::vector<xyrec>{{530000.125, 180000.25}, {530100.5, 180050.75}}
              : ogrPointsVI(src, c.ll ? "EPSG:32630" : "");
    expectSamePointsVI(drawingPointsVI(back), want, 1e-3);
    if (c.row == file_shp || c.row == vecImport_gpkg) {
      // The attribute columns come through by name.
      bool hasName = false;
      for (int32_t i = 0; i < back.getColumns().count(); ++i)
        hasName = hasName || back.getColumns().getName(i) == "name";
      EXPECT_TRUE(hasName);
    }
  }
}

// Every drawing the import saved from a GDAL-made file is exported again to
// every target the section offers: GDAL reads each output with the count
// the target holds (a shapefile one object type, the rest every object), the grid targets keep the
// drawing's coordinates to 1 mm and the longitude/latitude targets agree with GDAL's reprojection.
TEST_F(VecImport, EveryImportedDrawingExportsBackToEveryTarget) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"ogr2ogr", "ogrinfo"})) GTEST_SKIP() << "GDAL's tools are not installed";
  // Without the shift files GB National Grid converts by its Helmert
  // transformation, as PROJ does here.
  if (!useOstn()) noOstn();
  struct Target {
    int32_t type;
    const char* ext;
  } const targets[] = {{file_shp, "shp"}, {file_mif, "mif"}, {file_dxf, "dxf"},
                       {file_gpx, "gpx"}, {file_kml, "kml"}, {file_gpkg, "gpkg"},
                       {file_osm, "osm"}, {file_csv, "csv"}};
  for (const GdalFile& c : gdalFiles()) {
    SCOPED_TRACE(c.file);
    const std::string dra = dir + std::string(c.file) + ".dra";
    ASSERT_TRUE(section->startImport(c.row, dir + c.file, ""));
    if (c.ll) chooseSystem(p_epsg, 32630);
    section->savepanel->fname = dra;
    ASSERT_TRUE(section->importResult()) << (messages.empty() ? "" : messages.back());
    TgobArray g;
    ASSERT_TRUE(readDraVI(dra, g));
    const int32_t projType = c.ll ? p_epsg : 0, epsg = c.ll ? 32630 : 27700;
    const std::string srs = "EPSG:" + std::to_string(epsg);
    // Objects by type, and the rings DXF writes as polylines of their own.
    int byType[64] = {}, rings = 0;
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      ++byType[ob->obType() & 63];
      rings += ob->obType() == o_polyGon || ob->obType() == o_line ? int(ob->xy.size()) : 1;
    }
    const std::vector<xyrec> all = drawingPointsVI(g);
    for (const Target& t : targets) {
      SCOPED_TRACE(t.ext);
      messages.clear();
      const std::string out = dir + "back-" + c.file + "." + t.ext;
      ASSERT_TRUE(exportAs(t.type, dra, projType, epsg, out))
          << (messages.empty() ? "" : messages[0]);
      if (t.type == file_osm) {
        // GDAL's OSM reader counts only by reading, and takes the negative
        // ids of new objects only without its own indexing; each object
        // keeps its name as a tag.
        const auto r = kvtest::runTool(
            {"env", "OSM_USE_CUSTOM_INDEXING=NO", "ogrinfo", "-ro", "-al", "-q", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (int32_t i = 0; i < g.count(); ++i) {
          const std::string name = g.getItem(i)->getdata("name");
          if (name.empty()) continue;
          EXPECT_NE(r.out.find("name (String) = " + name + "\n"), std::string::npos)
              << name << r.out;
        }
        continue;
      }
      // A shapefile set holds one object type, the export every type, a
      // set each; the members of a shapefile's multipart record go back
      // into one record.
      // (the panel offers every type first, a type of its own when it is the only one)
      const int32_t shpType = section->exportPanel->obType;
      const int shapes = byType[o_point] + byType[o_line] + byType[o_polyGon];
      EXPECT_TRUE(shpType == 0 || byType[shpType & 63] == shapes) << shpType;
      const int want = t.type == file_shp ? (c.row == file_shp ? ogrCountVI(dir + c.file) : shapes)
                       : t.type == file_gpx ? shapes
                       : t.type == file_dxf ? rings
                                            : g.count();
      int got = ogrCountVI(out, t.type == file_csv);
      if (t.type == file_shp) {
        const std::string stem = out.substr(0, out.size() - 4);
        for (const char* side : {"-lines.shp", "-points.shp"})
          if (std::filesystem::exists(stem + side)) got += ogrCountVI(stem + side);
      }
      EXPECT_EQ(got, want);
      if (t.type == file_csv) continue;
      if (t.type == file_gpx || t.type == file_kml) {
        // Grid back from degrees: UTM exactly as PROJ; GB National Grid
        // within the few metres between OSTN15 and PROJ's transformation.
        const std::vector<xyrec> back = ogrPointsVI(out, srs);
        // GPX closes a polygon's rings that are not: its points lie on the drawing's.
        if (t.type == file_kml)
          expectSamePointsVI(back, all, c.ll ? 1e-3 : 5);
        else
          EXPECT_LE(worstDistanceVI(back, all), c.ll ? 1e-3 : 5);
        continue;
      }
      std::vector<xyrec> pts = ogrPointsVI(out);
      if (t.type == file_shp) {
        const std::string stem = out.substr(0, out.size() - 4);
        for (const char* side : {"-lines.shp", "-points.shp"})
          if (std::filesystem::exists(stem + side))
            for (const xyrec& p : ogrPointsVI(stem + side)) pts.push_back(p);
      }
      // MIF and DXF write grid coordinates in centimetres.
      const double tol = t.type == file_mif || t.type == file_dxf ? 0.005 + 1e-9 : 1e-3;
      expectSamePointsVI(pts, all, tol);
    }
  }
}

// A longitude/latitude twin of the fixture with properties of every kind
// GDAL reads from GeoJSON: text (a quote, a Welsh letter), integer, 64-bit
// integer, real, boolean and null.
const char* const kLonLatVI = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Tŷ \"Mawr\"","n":1,"big":9007199254740993,"r":1.5,"ok":true,"gap":null},
 "geometry":{"type":"Point","coordinates":[-3.1234567890,54.6012345679]}},
{"type":"Feature","properties":{"name":"ffordd","n":-2,"big":3,"r":2,"ok":false,"gap":"here"},
 "geometry":{"type":"LineString","coordinates":[[-3.12,54.60],[-3.11,54.605],[-3.10,54.60]]}},
{"type":"Feature","properties":{"name":"cae","n":3,"big":4,"r":-0.125,"ok":true,"gap":null},
 "geometry":{"type":"Polygon","coordinates":[[[-3.13,54.59],[-3.13,54.595],[-3.12,54.595],
 [-3.12,54.59],[-3.13,54.59]]]}}]})";

// The fields ogrinfo lists of each feature of a file: "name (Type) = value".
std::vector<std::vector<std::string>> ogrFieldsVI(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", file});
  std::vector<std::vector<std::string>> out;
  std::istringstream in(r.out);
  std::string line;
  static const std::regex field(R"(^  ([A-Za-z_]+) \(([A-Za-z0-9()]+)\) = (.*)$)");
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) out.emplace_back();
    std::smatch m;
    if (!out.empty() && std::regex_match(line, m, field))
      out.back().push_back(m[1].str() + " (" + m[2].str() + ") = " + m[3].str());
  }
  return out;
}

// The same list of a drawing's objects, in ogrinfo's words for the column
// types (a 64-bit integer column is one 20 digits wide) and values (a
// boolean as 1 or 0, an empty value as null).
std::vector<std::vector<std::string>> drawingFieldsVI(TgobArray& g) {
  std::vector<std::vector<std::string>> out;
  Tcolumns& cols = g.getColumns();
  for (int32_t i = 0; i < g.count(); ++i) {
    out.emplace_back();
    for (int32_t c = 0; c < cols.count(); ++c) {
      const Tcolumn& col = *cols.getitem(c);
      const std::string type = col.fttype == ftBoolean ? "Integer(Boolean)"
                               : col.fttype == ftInteger
                                   ? (col.dbfwidth >= 19 ? "Integer64" : "Integer")
                               : col.fttype == ftFloat ? "Real"
                                                       : "String";
      std::string v = g.getItem(i)->getcol(c);
      if (col.fttype == ftBoolean) v = v == "yes" ? "1" : "0";
      if (col.fttype == ftFloat && !v.empty()) {
        char b[32];
        v.assign(b, std::to_chars(b, b + sizeof b, std::stod(v)).ptr);
      }
      if (v.empty()) v = "(null)";
      out.back().push_back(col.name + " (" + type + ") = " + v);
    }
  }
  return out;
}

// Sources in a geographic system (GeoJSON by definition, GML and MIF in
// WGS 84 longitude/latitude, a GeoPackage in EPSG 4326) land in a British
// National Grid drawing where ogr2ogr -t_srs EPSG:27700 puts them, to 1 mm
// with the same transformation (the Helmert one, as PROJ here has no OSTN15
// grid); the GeoJSON's properties are the columns ogrinfo lists.
TEST_F(VecImport, GeographicSourcesLandWhereGdalPutsThem) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"ogr2ogr", "ogrinfo"})) GTEST_SKIP() << "GDAL's tools are not installed";
  noOstn();
  const std::string gj = dir + "ll.geojson";
  ASSERT_TRUE(kvtest::writeFile(gj, kLonLatVI));
  ogr({"-f", "GML", dir + "ll2.gml", gj});
  ogr({"-f", "GML", "-dsco", "FORMAT=GML3", dir + "ll3.gml", gj});
  ogr({"-f", "MapInfo File", dir + "ll.mif", gj});
  ogr({"-f", "GPKG", dir + "ll.gpkg", gj});
  const struct {
    int32_t row;
    const char* file;
  } cases[] = {{file_geojson, "ll.geojson"},
               {vecImport_genericGml, "ll2.gml"},
               {vecImport_genericGml, "ll3.gml"},
               {file_mif, "ll.mif"},
               {vecImport_gpkg, "ll.gpkg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    messages.clear();
    const std::string src = dir + c.file, out = dir + std::string(c.file) + ".dra";
    ASSERT_TRUE(section->startImport(c.row, src, "")) << (messages.empty() ? "" : messages[0]);
    chooseSystem(p_UKgrid, 27700);
    section->savepanel->fname = out;
    ASSERT_TRUE(section->importResult()) << (messages.empty() ? "" : messages.back());
    TgobArray back;
    ASSERT_TRUE(readDraVI(out, back));
    expectSamePointsVI(drawingPointsVI(back), ogrPointsVI(src, "EPSG:27700"), 1e-3);
    if (c.row == file_geojson) {
      EXPECT_EQ(drawingFieldsVI(back), ogrFieldsVI(src));
    }
  }
}

// Generic GML 3 in a northing-first system (EPSG 3035) and in the British
// National Grid, as GDAL writes it with URN names, reads with the
// coordinates GDAL reads.
TEST_F(VecImport, GmlAxesFollowTheirSystemsEpsgOrder) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"ogr2ogr", "ogrinfo"})) GTEST_SKIP() << "GDAL's tools are not installed";
  for (const char* code : {"3035", "27700"}) {
    SCOPED_TRACE(code);
    const std::string gj = dir + "axes" + code + ".geojson", gml = dir + "axes" + code + ".gml";
    ASSERT_TRUE(kvtest::writeFile(
        gj, std::string(R"({"type":"FeatureCollection","crs":{"type":"name","properties":)") +
                R"({"name":"urn:ogc:def:crs:EPSG::)" + code + R"("}},"features":[)" +
                R"({"type":"Feature","properties":{},"geometry":{"type":"LineString",)" +
                R"("coordinates":[[3400000.5,3100000.25],[3400100,3100300]]}}]})"));
    ogr({"-f", "GML", "-dsco", "FORMAT=GML3", gml, gj});
    ASSERT_TRUE(section->startImport(vecImport_genericGml, gml, ""))
        << (messages.empty() ? "" : messages[0]);
    expectSamePointsVI(drawingPointsVI(*section->g), ogrPointsVI(gml), 1e-6);
  }
}

// What a reader says of a file it stopped in names no class of the program.
TEST_F(VecImport, ReadersCausesNameNoInternalClass) {
  const std::string kml = dir + "cut.kml";
  ASSERT_TRUE(kvtest::writeFile(
      kml, "<?xml version=\"1.0\"?><kml><Document><Placemark><Point><coordinates>1,2"
           "</coordinates></Point></Placemark><Placemark><Point><coordinates"));
  messages.clear();
  section->startImport(file_kml, kml, "");
  ASSERT_FALSE(messages.empty());
  for (const std::string& m : messages) {
    EXPECT_NE(m.find("the file ends inside a tag"), std::string::npos) << m;
    EXPECT_FALSE(std::regex_search(m, std::regex("r_[A-Za-z_]+\\.T"))) << m;
  }
}

// A text value with a line break keeps it through the import, the drawing
// file and every writer that holds attributes, as ogr2ogr reads them back
// (GDAL's own MIF writer turns it into "\n": so does ours).
TEST_F(VecImport, LineBreaksInTextSurviveEveryWriter) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"ogr2ogr", "ogrinfo"})) GTEST_SKIP() << "GDAL's tools are not installed";
  const std::string gj = dir + "note.geojson", dra = dir + "note.dra";
  ASSERT_TRUE(kvtest::writeFile(
      gj, R"({"type":"FeatureCollection","crs":{"type":"name","properties":{"name":"EPSG:27700"}},)"
          R"("features":[{"type":"Feature","properties":{"note":"first\nsecond\r\nthird"},)"
          R"("geometry":{"type":"Point","coordinates":[530000,180000]}}]})"));
  ASSERT_TRUE(importAndSave(file_geojson, gj, dra));
  TgobArray g;
  ASSERT_TRUE(readDraVI(dra, g));
  ASSERT_EQ(g.count(), 1);
  EXPECT_EQ(g.getItem(0)->getcol(0), "first\nsecond\nthird");
  const struct {
    int32_t type;
    const char* ext;
    const char* want; // the value as GDAL's GeoJSON writer escapes it
  } cases[] = {{file_gpkg, "gpkg", R"("first\nsecond\nthird")"},
               {file_shp, "shp", R"("first\nsecond\nthird")"},
               {file_csv, "csv", R"("first\nsecond\nthird")"},
               {file_mif, "mif", R"("first\\nsecond\\nthird")"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    const std::string out = dir + "note." + c.ext;
    ASSERT_TRUE(exportAs(c.type, dra, 0, 27700, out)) << (messages.empty() ? "" : messages[0]);
    const kvtest::ToolResult r = kvtest::runTool({"ogr2ogr", "-f", "GeoJSON", "/vsistdout/", out});
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
  }
}

// The values ogrinfo lists for a column, in the order of the features (a
// shapefile's sets of other types after it).
std::vector<std::string> ogrFieldVI(const std::string& file, const std::string& column) {
  std::vector<std::string> files = {file};
  if (file.ends_with(".shp")) {
    const std::string stem = file.substr(0, file.size() - 4);
    files = {file, stem + "-lines.shp", stem + "-points.shp"};
  }
  std::vector<std::string> out;
  const std::string head = "  " + column + " (String) = ";
  for (const std::string& f : files) {
    if (!std::filesystem::exists(f)) continue;
    const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", f});
    EXPECT_EQ(r.exitCode, 0) << f << ": " << r.err;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(head, 0) == 0) out.push_back(line.substr(head.size()));
  }
  return out;
}

// A NULL text and an empty one stay apart wherever GDAL keeps them apart:
// each file ogr2ogr makes of a GeoJSON source imports through the section to
// a drawing file, which every writer with attributes exports; ogrinfo lists
// the same values in ours as in ogr2ogr's conversion of that file.
TEST_F(VecImport, NullTextsStayNullWhereGdalKeepsThem) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"ogr2ogr", "ogrinfo"})) GTEST_SKIP() << "GDAL's tools are not installed";
  const std::string gj = dir + "nulls.geojson";
  ASSERT_TRUE(kvtest::writeFile(
      gj, R"({"type":"FeatureCollection","crs":{"type":"name","properties":{"name":"EPSG:27700"}},)"
          R"("features":[)"
          R"({"type":"Feature","properties":{"n":1,"note":null},)"
          R"("geometry":{"type":"Point","coordinates":[530000,180000]}},)"
          R"({"type":"Feature","properties":{"n":2,"note":""},)"
          R"("geometry":{"type":"Point","coordinates":[530010,180000]}},)"
          R"({"type":"Feature","properties":{"n":3,"note":"x"},)"
          R"("geometry":{"type":"Point","coordinates":[530020,180000]}}]})"));
  ogr({"-f", "GPKG", dir + "nulls.gpkg", gj});
  ogr({"-f", "ESRI Shapefile", dir + "nulls.shp", gj});
  ogr({"-f", "CSV", dir + "nulls.csv", gj, "-lco", "GEOMETRY=AS_XY"});
  const struct {
    int32_t row;
    const char* file;
  } sources[] = {{file_geojson, "nulls.geojson"},
                 {vecImport_gpkg, "nulls.gpkg"},
                 {file_shp, "nulls.shp"},
                 {file_csv, "nulls.csv"}};
  const struct {
    int32_t type;
    const char* ext;
    const char* driver;
  } targets[] = {{file_gpkg, "gpkg", "GPKG"},
                 {file_shp, "shp", "ESRI Shapefile"},
                 {file_csv, "csv", "CSV"},
                 {file_mif, "mif", "MapInfo File"}};
  // GDAL itself tells them apart in these
  EXPECT_EQ(ogrFieldVI(dir + "nulls.gpkg", "note"), (std::vector<std::string>{"(null)", "", "x"}));
  EXPECT_EQ(ogrFieldVI(dir + "nulls.shp", "note"),
            (std::vector<std::string>{"(null)", "(null)", "x"}));
  for (const auto& s : sources) {
    SCOPED_TRACE(s.file);
    const std::string src = dir + s.file, stem = dir + "from-" + std::string(s.file);
    const std::string dra = stem + ".dra";
    messages.clear();
    ASSERT_TRUE(importAndSave(s.row, src, dra)) << (messages.empty() ? "" : messages.back());
    // the drawing file holds what GDAL reads in the source
    const std::vector<std::string> read = ogrFieldVI(src, "note");
    TgobArray g;
    ASSERT_TRUE(readDraVI(dra, g));
    const int32_t note = g.getColumns().indexOf("note");
    ASSERT_GE(note, 0);
    ASSERT_EQ(size_t(g.count()), read.size());
    for (int32_t i = 0; i < g.count(); ++i) {
      EXPECT_EQ(g.getItem(i)->isnull(note), read[size_t(i)] == "(null)") << i;
      EXPECT_EQ(g.getItem(i)->getcol(note), read[size_t(i)] == "(null)" ? "" : read[size_t(i)]);
    }
    for (const auto& t : targets) {
      SCOPED_TRACE(t.ext);
      const std::string ours = stem + "." + t.ext, theirs = stem + "-gdal." + t.ext;
      ASSERT_TRUE(exportAs(t.type, dra, 0, 27700, ours)) << (messages.empty() ? "" : messages[0]);
      // GDAL takes the points of a CSV file from the columns the import guessed
      if (s.row == file_csv)
        ogr({"-f", t.driver, theirs, src, "-oo", "X_POSSIBLE_NAMES=X", "-oo",
             "Y_POSSIBLE_NAMES=Y"});
      else
        ogr({"-f", t.driver, theirs, src});
      EXPECT_EQ(ogrFieldVI(ours, "note"), ogrFieldVI(theirs, "note"));
    }
  }
}

// Longitude/latitude sources saved in British National Grid hold, point for
// point, what the converter gives with the OSTN15 shifts, and lie within
// the few metres of PROJ's transformation (PROJ has no OSTN15 grid here).
TEST_F(VecImport, BritishNationalGridSavesEqualTheConvertersOstn15Points) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"ogr2ogr", "ogrinfo"})) GTEST_SKIP() << "GDAL's tools are not installed";
  if (!useOstn()) GTEST_SKIP() << "the OSTN15 shift files (shared/data/ostn15) are absent";
  const std::vector<GdalFile> files = gdalFiles();
  TlatLong2 ostn;
  selectSystem(ostn, TLLsystem{p_UKgrid, 27700});
  for (const GdalFile& c : files) {
    if (!c.ll) continue;
    SCOPED_TRACE(c.file);
    const std::string src = dir + c.file, out = dir + std::string(c.file) + ".bng.dra";
    ASSERT_TRUE(section->startImport(c.row, src, ""));
    chooseSystem(p_UKgrid, 27700);
    section->savepanel->fname = out;
    ASSERT_TRUE(section->importResult()) << (messages.empty() ? "" : messages.back());
    TgobArray back;
    ASSERT_TRUE(readDraVI(out, back));
    // The source's points in the order the import holds them.
    const std::vector<xyrec> degrees = drawingPointsVI(*section->g);
    const std::vector<xyrec> saved = drawingPointsVI(back);
    ASSERT_EQ(saved.size(), degrees.size());
    for (size_t i = 0; i < saved.size(); ++i) {
      double x = 0, y = 0;
      ostn.getXY(degrees[i].x, degrees[i].y, x, y);
      EXPECT_NEAR(saved[i].x, x, 1e-6) << i;
      EXPECT_NEAR(saved[i].y, y, 1e-6) << i;
    }
    expectSamePointsVI(saved, ogrPointsVI(src, "EPSG:27700"), 5);
  }
}

// An OpenStreetMap twin of the fixture, written by osmium from OPL: named
// points (Welsh letters and quotes), a road, a multipolygon with a hole and
// one of two islands. Imported and saved in "EPSG" 32630 it holds GDAL's
// points and polygons at GDAL's coordinates to 1 mm; exported back to OSM
// it passes osmium and GDAL reads the same names, the hole and both islands.
TEST_F(VecImport, OsmTwinMadeByOsmiumRoundTrips) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"osmium", "ogr2ogr", "ogrinfo"}))
    GTEST_SKIP() << "osmium-tool or GDAL's tools are not installed";
  const std::string opl = dir + "twin.opl", osm = dir + "twin.osm";
  kvtest::writeFile(opl, R"(n1 v1 x-0.1275 y51.5 Tname=Llanfair%20%%22%Pwll%22%%20%ŵ,n=1
n2 v1 x-0.1265 y51.5005 Tname=Tŷ'r%20%Ysgol,n=2
n3 v1 x-0.13 y51.51
n4 v1 x-0.128 y51.511
n5 v1 x-0.126 y51.51
n6 v1 x-0.14 y51.52
n7 v1 x-0.14 y51.523
n8 v1 x-0.136 y51.523
n9 v1 x-0.136 y51.52
n10 v1 x-0.139 y51.521
n11 v1 x-0.138 y51.521
n12 v1 x-0.138 y51.522
n13 v1 x-0.139 y51.522
n14 v1 x-0.12 y51.53
n15 v1 x-0.12 y51.531
n16 v1 x-0.119 y51.531
n17 v1 x-0.117 y51.53
n18 v1 x-0.117 y51.531
n19 v1 x-0.116 y51.531
w1 v1 Thighway=residential,name=ffordd Nn3,n4,n5
w2 v1 Nn6,n7,n8,n9,n6
w3 v1 Nn10,n11,n12,n13,n10
w4 v1 Nn14,n15,n16,n14
w5 v1 Nn17,n18,n19,n17
r1 v1 Ttype=multipolygon,name=cae,landuse=meadow Mw2@outer,w3@inner
r2 v1 Ttype=multipolygon,name=ynysoedd,natural=wood Mw4@outer,w5@outer
)");
  const kvtest::ToolResult made =
      kvtest::runTool({"osmium", "cat", opl, "-o", osm, "-f", "osm", "--overwrite"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_TRUE(section->startImport(file_osm, osm, "")) << (messages.empty() ? "" : messages[0]);
  chooseSystem(p_epsg, 32630);
  const std::string dra = dir + "twin.dra";
  section->savepanel->fname = dra;
  ASSERT_TRUE(section->importResult()) << (messages.empty() ? "" : messages.back());
  TgobArray g;
  ASSERT_TRUE(readDraVI(dra, g));
  int points = 0, polygons = 0, holes = 0;
  std::vector<std::string> names;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    points += ob->obType() == o_point;
    if (ob->obType() == o_polyGon) {
      ++polygons;
      holes += int(ob->xy.size()) - 1;
    }
    if (ob->obType() != o_line) names.push_back(ob->caption());
  }
  // GDAL: two points and two multipolygons of three polygons with one hole.
  EXPECT_EQ(points, 2);
  EXPECT_EQ(polygons, 3);
  EXPECT_EQ(holes, 1);
  for (const char* name : {"Llanfair \"Pwll\" ŵ", "Tŷ'r Ysgol", "cae", "ynysoedd"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  expectSamePointsVI(drawingPointsVI(g), ogrPointsVI(osm, "EPSG:32630"), 1e-3);

  // Back to OpenStreetMap.
  const std::string back = dir + "back.osm";
  ASSERT_TRUE(exportAs(file_osm, dra, p_epsg, 32630, back))
      << (messages.empty() ? "" : messages.back());
  const kvtest::ToolResult refs = kvtest::runTool({"osmium", "check-refs", "-r", back});
  EXPECT_EQ(refs.exitCode, 0) << refs.out << refs.err;
  const kvtest::ToolResult o = kvtest::runTool(
      {"ogrinfo", "--config", "OSM_USE_CUSTOM_INDEXING", "NO", "-ro", "-q", back, "-sql",
       "SELECT name, OGR_GEOMETRY, OGR_GEOM_AREA AS a FROM multipolygons ORDER BY name"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  // The hole stays a hole, and the islands, read as a polygon each, stay
  // two polygons.
  const size_t cae = o.out.find("name (String) = cae");
  ASSERT_NE(cae, std::string::npos) << o.out;
  EXPECT_NE(o.out.find("MULTIPOLYGON (((", cae), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("),(", cae), std::string::npos) << o.out;
  int islands = 0;
  for (size_t at = o.out.find("name (String) = ynysoedd"); at != std::string::npos;
       at = o.out.find("name (String) = ynysoedd", at + 1))
    ++islands;
  EXPECT_EQ(islands, 2) << o.out;
  const kvtest::ToolResult pts = kvtest::runTool(
      {"ogrinfo", "--config", "OSM_USE_CUSTOM_INDEXING", "NO", "-ro", "-q", back, "points"});
  EXPECT_NE(pts.out.find("name (String) = Llanfair \"Pwll\" ŵ"), std::string::npos) << pts.out;
  EXPECT_NE(pts.out.find("name (String) = Tŷ'r Ysgol"), std::string::npos) << pts.out;
  // Seven decimals of a degree: within about a centimetre of the twin.
  EXPECT_LE(worstDistanceVI(ogrPointsVI(back), ogrPointsVI(osm)), 2e-7);
}

// A MasterMap Topography file with several objects of each feature: the
// preview draws only the chosen features' objects, panned or not, and the
// save holds exactly those.
TEST_F(VecImport, MasterMapFeatureChoiceKeepsExactlyTheChosenFeatures) {
  std::string gml = R"(<?xml version="1.0" encoding="UTF-8"?>
<osgb:FeatureCollection xmlns:osgb="http://www.ordnancesurvey.co.uk/xml/namespaces/osgb" xmlns:gml="http://www.opengis.net/gml" fid="GDS-2">
)";
  // Four buildings, three road edges and two spot heights, interleaved.
  for (int i = 0; i < 4; ++i) {
    const std::string x0 = std::to_string(500000 + 100 * i), x1 = std::to_string(500050 + 100 * i);
    gml += "<osgb:topographicMember><osgb:TopographicArea fid=\"osgbA" + std::to_string(i) +
           "\"><osgb:featureCode>10021</osgb:featureCode><osgb:theme>Buildings</osgb:theme>"
           "<osgb:descriptiveGroup>Building</osgb:descriptiveGroup><osgb:make>Manmade</osgb:make>"
           "<osgb:polygon><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>" +
           x0 + ",200000 " + x1 + ",200000 " + x1 + ",200050 " + x0 + ",200050 " + x0 +
           ",200000</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon>"
           "</osgb:polygon></osgb:TopographicArea></osgb:topographicMember>\n";
    if (i < 3)
      gml += "<osgb:topographicMember><osgb:TopographicLine fid=\"osgbL" + std::to_string(i) +
             "\"><osgb:featureCode>10019</osgb:featureCode><osgb:theme>Roads Tracks And "
             "Paths</osgb:theme><osgb:descriptiveGroup>Road Or Track</osgb:descriptiveGroup>"
             "<osgb:descriptiveTerm>Public</osgb:descriptiveTerm><osgb:make>Manmade</osgb:make>"
             "<osgb:polyline><gml:LineString><gml:coordinates>" +
             x0 + ",200060 " + x1 +
             ",200070</gml:coordinates></gml:LineString></osgb:polyline>"
             "</osgb:TopographicLine></osgb:topographicMember>\n";
    if (i < 2)
      gml += "<osgb:topographicMember><osgb:TopographicPoint fid=\"osgbP" + std::to_string(i) +
             "\"><osgb:featureCode>10080</osgb:featureCode><osgb:theme>Terrain And "
             "Height</osgb:theme><osgb:descriptiveGroup>Terrain And Height</osgb:descriptiveGroup>"
             "<osgb:descriptiveTerm>Spot Height</osgb:descriptiveTerm>"
             "<osgb:point><gml:Point><gml:coordinates>" +
             x0 +
             ",200080</gml:coordinates></gml:Point></osgb:point>"
             "</osgb:TopographicPoint></osgb:topographicMember>\n";
  }
  gml += "</osgb:FeatureCollection>\n";
  const std::string mm = dir + "choice.gml";
  kvtest::writeFile(mm, gml);
  ASSERT_TRUE(section->startImport(vecImport_masterMap, mm, ""))
      << (messages.empty() ? "" : messages.back());
  ASSERT_EQ(section->g->count(), 9);
  TsavePanel& p = *section->savepanel;
  ASSERT_EQ(p.listBox->Count(), 3);
  // The buildings left out.
  int32_t buildings = -1;
  for (int32_t i = 0; i < p.listBox->Count(); ++i)
    if (p.listBox->Strings(i).find("10021") != std::string::npos) buildings = i;
  ASSERT_GE(buildings, 0);
  p.listBox->SetSelected(buildings, false);
  p.doClick(p.listBox);
  p.doClick(p.updateBut);
  ASSERT_EQ(p.fsel.size(), 2u);
  auto isBuilding = [](Tgob& ob) { return ob.getdata("featurenum") == "10021"; };
  Tbitmap picture(400, 300);
  TviewPanel& vp = *section->vp;
  vp.view().setbm(&picture);
  vp.SetBounds(0, 0, 400, 300);
  vp.initView(499900, 199900, 500500, 200200);
  vp.redraw();
  for (int32_t i = 0; i < section->g->count(); ++i) {
    Tgob& ob = *section->g->getItem(i);
    EXPECT_EQ(ob.state, isBuilding(ob) ? gob_hidden : gob_select) << i;
  }
  // Panned so that only the first column is in view.
  vp.ZoomToBox(499990, 199990, 500060, 200090);
  vp.redraw();
  int32_t shown = 0;
  for (int32_t i = 0; i < section->g->count(); ++i)
    shown += section->g->getItem(i)->state == gob_select;
  EXPECT_EQ(shown, 2); // the first road edge and spot height
  vp.view().setbm(nullptr);
  p.fname = dir + "choice.dra";
  ASSERT_TRUE(section->importResult()) << (messages.empty() ? "" : messages.back());
  TgobArray back;
  ASSERT_TRUE(readDraVI(dir + "choice.dra", back));
  ASSERT_EQ(back.count(), 5);
  int lines = 0, points = 0;
  for (int32_t i = 0; i < back.count(); ++i) {
    EXPECT_FALSE(isBuilding(*back.getItem(i))) << i;
    lines += back.getItem(i)->obType() == o_line;
    points += back.getItem(i)->obType() == o_point;
  }
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(points, 2);

  // With a system style named by a feature's code its objects take that
  // style's number, points and lines with their type's offset.
  TmicroStyle sys("");
  systemStyles = &sys;
  struct Reset {
    ~Reset() { systemStyles = nullptr; }
  } reset;
  TmicroLibrary& lib = sys.library();
  const std::pair<int32_t, const char*> named[] = {{o_polyGon, "10021"}, {o_point, "10080"}};
  for (const auto& [type, name] : named) {
    TmicroLibraryItem* item = lib.getItem(lib.add(type));
    item->name = name;
    item->UserStyleNum = type == o_point ? 3 : 7;
  }
  ASSERT_TRUE(section->startImport(vecImport_masterMap, mm, ""));
  for (int32_t i = 0; i < section->g->count(); ++i) {
    Tgob& ob = *section->g->getItem(i);
    const int32_t want = isBuilding(ob) ? 7 : ob.obType() == o_point ? 20003 : 10000;
    EXPECT_EQ(ob.styleNumber, want) << i << " " << ob.getdata("featurenum");
  }
}

// The numeric formats of a table source, each with its own notation of the
// same place (and a hemisphere column turning it south or west): "n.nnnn"
// keeps the projection box hidden; every degree format shows "desired
// projection" and adds 96 design pixels.
TEST_F(VecImport, EveryNumericFormatReadsItsNotation) {
  struct Case {
    int32_t format;
    const char* lat;
    const char* lng;
    const char* ns;
    const char* ew;
    double y, x;
  } const cases[] = {
      {0, "51.5", "-0.1275", "N", "E", 51.5, -0.1275},
      {0, "\"51,5\"", "0.1275", "n", "W", 51.5, -0.1275},
      {1, "5130.5", "007.65", "N", "W", 51.508333, -0.1275},
      {1, "5130.5", "007.65", "S", "E", -51.508333, 0.1275},
      {2, "513012.5", "00739.0", "N", "w", 51.503472, -0.1275},
      {3, "51:30:12.5", "0:07:39", "N", "O", 51.503472, -0.1275},
      {4, "51-30-12.5", "0-07-39", "s", "E", -51.503472, 0.1275},
      {5, "51 30 12.5", "0 07 39", "N", "W", 51.503472, -0.1275},
  };
  int32_t plainHeight = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lat) + " " + c.lng + " format " + std::to_string(c.format));
    const std::string csv = dir + "f" + std::to_string(c.format) + ".csv";
    kvtest::writeFile(csv, std::string("name,lat,NS,long,EW\nA,") + c.lat + "," + c.ns + "," +
                               c.lng + "," + c.ew + "\n");
    ASSERT_TRUE(section->startImport(file_csv, csv, ""));
    TsavePanel& p = *section->savepanel;
    ASSERT_NE(p.formatBox, nullptr);
    p.formatBox->setselid(c.format);
    p.doClick(p.formatBox);
    p.NSbox->setselid(3);
    p.doClick(p.NSbox);
    p.EWbox->setselid(5);
    p.doClick(p.EWbox);
    p.doClick(p.updateBut);
    EXPECT_EQ(p.isLatLong(), c.format != 0);
    EXPECT_EQ(p.projBox->Visible(), c.format != 0);
    if (c.format == 0)
      plainHeight = p.Height();
    else
      EXPECT_EQ(p.Height(), plainHeight + os.gp(96));
    ASSERT_EQ(section->g->count(), 1);
    EXPECT_NEAR(section->g->getItem(0)->xy[0][0].y, c.y, 1e-6);
    EXPECT_NEAR(section->g->getItem(0)->xy[0][0].x, c.x, 1e-6);
  }
}

// The drawing exported to every writable target opens in GDAL with its
// object count; the shapefile's ".prj" names 27700, 29902 or is absent for
// "undefined XY"; a MIF names 27700; the GeoPackages carry srs 27700,
// 29902, 2157 and -1; a KML from an Irish Grid drawing equals cs2cs.
TEST_F(VecImport, ExportsOpenInGdalWithTheirSystems) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"ogr2ogr", "ogrinfo", "gdalsrsinfo", "sqlite3", "cs2cs"}))
    GTEST_SKIP() << "GDAL's, PROJ's or SQLite's tools are not installed";
  TgobArray g;
  g.addColumn("name", "", ftString);
  g.addColumn("kind", "", ftString);
  auto add = [&](int32_t type, TpolyXyValues xy, const char* name, const char* kind) {
    const int32_t k = g.add(type, xy);
    g.getItem(k)->setcol(0, name);
    g.getItem(k)->setcol(1, kind);
  };
  add(o_point, {{{250000, 250000}}}, "Tŷ \"Coch\"", "house");
  add(o_point, {{{250100, 250100}}}, "ysgol, fach", "school");
  add(o_line, {{{250000, 250000}, {250200, 250100}}}, "heol", "road");
  add(o_polyGon,
      {{{250000, 250000}, {250000, 250300}, {250300, 250300}, {250300, 250000}, {250000, 250000}}},
      "cae", "field");
  const std::string src = dir + "plan.dra";
  ASSERT_TRUE(writeDrawingFile(g, src));
  auto exportAs = [&](int32_t type, int32_t projType, int32_t epsg, const std::string& out,
                      int32_t featCol = col_none) {
    return this->exportAs(type, src, projType, epsg, out, featCol);
  };
  // Every target opens in GDAL.
  struct Target {
    int32_t type;
    const char* name;
    int count;
  } const targets[] = {{file_shp, "all.shp", 1},  {file_mif, "all.mif", 4},
                       {file_dxf, "all.dxf", 4},  {file_gpx, "all.gpx", 4},
                       {file_kml, "all.kml", 4},  {file_gpkg, "all.gpkg", 4},
                       {file_osm, "all.osm", -1}, {file_csv, "all.csv", 4}};
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    messages.clear();
    ASSERT_TRUE(exportAs(t.type, 0, 27700, dir + t.name)) << (messages.empty() ? "" : messages[0]);
    if (t.count >= 0) {
      EXPECT_EQ(ogrCountVI(dir + t.name, t.type == file_csv), t.count);
    } else {
      // GDAL's OSM reader counts its layers only by reading them, and takes
      // the negative ids of new objects only without its own indexing.
      const auto r = kvtest::runTool(
          {"env", "OSM_USE_CUSTOM_INDEXING=NO", "ogrinfo", "-ro", "-al", "-q", dir + t.name});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      for (const char* kind : {"house", "school", "road", "field"})
        EXPECT_NE(r.out.find(std::string("\"kind\"=>\"") + kind + "\""), std::string::npos)
            << kind << r.out;
    }
  }
  // The shapefile's object type box: every type (a set each) first, then
  // each type alone.
  ASSERT_TRUE(section->startExport(file_shp, src));
  TexportPanel& shpPanel = *section->exportPanel;
  EXPECT_EQ(shpPanel.typeBox->Count(), 4);
  EXPECT_EQ(shpPanel.obType, 0);
  shpPanel.typeBox->setIndex(1);
  shpPanel.doClick(shpPanel.typeBox);
  EXPECT_EQ(shpPanel.obType, o_polyGon);
  shpPanel.fname = dir + "polys.shp";
  ASSERT_TRUE(shpPanel.doExport());
  EXPECT_EQ(ogrCountVI(dir + "polys.shp"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir + "polys-lines.shp"));
  EXPECT_FALSE(std::filesystem::exists(dir + "polys-points.shp"));
  // Projection files.
  ASSERT_TRUE(exportAs(file_shp, 0, 27700, dir + "gb.shp"));
  ASSERT_TRUE(exportAs(file_shp, 66, 29902, dir + "ie.shp"));
  std::filesystem::remove(dir + "none.prj");
  ASSERT_TRUE(exportAs(file_shp, 99, 0, dir + "none.shp"));
  EXPECT_NE(kvtest::runTool({"gdalsrsinfo", "-e", dir + "gb.prj"}).out.find("EPSG:27700"),
            std::string::npos);
  EXPECT_NE(kvtest::runTool({"gdalsrsinfo", "-e", dir + "ie.prj"}).out.find("EPSG:29902"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "none.prj"));
  EXPECT_NE(kvtest::runTool({"gdalsrsinfo", "-e", dir + "all.mif"}).out.find("EPSG:27700"),
            std::string::npos);
  // GeoPackage systems, undefined XY included.
  const std::pair<int32_t, int32_t> systems[] = {{0, 27700}, {66, 29902}, {67, 2157}, {99, -1}};
  for (const auto& [type, srs] : systems) {
    SCOPED_TRACE(srs);
    const std::string out = dir + "s" + std::to_string(type) + ".gpkg";
    ASSERT_TRUE(exportAs(file_gpkg, type, 0, out)) << (messages.empty() ? "" : messages.back());
    const auto q =
        kvtest::runTool({"sqlite3", out, "select distinct srs_id from gpkg_geometry_columns"});
    EXPECT_EQ(q.out, std::to_string(srs) + "\n");
    EXPECT_GT(ogrCountVI(out), 0);
    if (std::filesystem::exists(kGpkgValidatorVI)) {
      const kvtest::ToolResult v = kvtest::runTool({"python3", kGpkgValidatorVI, "-k", out});
      EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    }
  }
  // DXF layer names from the chosen field.
  ASSERT_TRUE(exportAs(file_dxf, 0, 27700, dir + "layers.dxf", 1));
  const auto layers =
      kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", "-geom=NO", dir + "layers.dxf"});
  for (const char* kind : {"HOUSE", "SCHOOL", "ROAD", "FIELD"})
    EXPECT_NE(layers.out.find(std::string("Layer (String) = ") + kind), std::string::npos) << kind;
  // A KML of an Irish Grid drawing equals cs2cs of the same operation.
  ASSERT_TRUE(exportAs(file_kml, 66, 29902, dir + "ie.kml"));
  const std::vector<xyrec> kml = ogrPointsVI(dir + "ie.kml");
  std::vector<xyrec> want;
  for (const xyrec& p : drawingPointsVI(g)) {
    double lon = 0, lat = 0;
    ASSERT_TRUE(kvcoords::cs2cs("EPSG:29902", "EPSG:4326", p.x, p.y, lat, lon));
    want.push_back({lon, lat});
  }
  expectSamePointsVI(kml, want, 1e-8);
  // A failed write names the file and reports nothing done.
  messages.clear();
  EXPECT_FALSE(exportAs(file_csv, 0, 27700, dir + "no/such/folder/x.csv"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("no/such/folder/x.csv"), std::string::npos);
}

// The preview shows only the chosen features, and the save holds exactly the
// chosen features' objects however the preview stands; the GeoPackage
// update reads only the chosen tables; two saves of a GPX import write the
// same coordinates, and a one-waypoint GPX imports.
TEST_F(VecImport, FeatureAndTableChoiceAndRepeatedSaves) {
  KV_NEED_EPSG_DB();
  if (!toolsVI({"ogr2ogr", "ogrinfo"})) GTEST_SKIP() << "GDAL's tools are not installed";
  // A KML with two styles.
  const std::string kml = dir + "two.kml";
  std::string body =
      "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>";
  for (int i = 0; i < 6; ++i)
    body += "<Placemark><name>p" + std::to_string(i) + "</name><styleUrl>#" +
            (i % 2 ? "red" : "blue") + "</styleUrl><Point><coordinates>" +
            std::to_string(-1.0 + 0.1 * i) + ",52.0</coordinates></Point></Placemark>";
  body += "</Document></kml>";
  kvtest::writeFile(kml, body);
  ASSERT_TRUE(section->startImport(file_kml, kml, ""));
  TsavePanel& p = *section->savepanel;
  ASSERT_EQ(p.listBox->Count(), 2);
  EXPECT_EQ(p.listBox->SelCount(), 2);
  // "blue" alone.
  p.listBox->SetSelected(1, false);
  p.doClick(p.listBox);
  EXPECT_TRUE(p.updateBut->enabled());
  p.doClick(p.updateBut);
  EXPECT_FALSE(p.updateBut->enabled());
  ASSERT_EQ(p.fsel.size(), 1u);
  // The preview draws only the chosen features; panned so that half of the
  // chosen objects are out of it, the painting leaves those out too.
  Tbitmap picture(400, 300);
  TviewPanel& vp = *section->vp;
  vp.view().setbm(&picture);
  vp.SetBounds(0, 0, 400, 300);
  vp.initView(-1.0, 51.99, -0.5, 52.01);
  vp.redraw();
  for (int32_t i = 0; i < section->g->count(); ++i)
    EXPECT_EQ(section->g->getItem(i)->state, i % 2 ? gob_hidden : gob_select) << i;
  vp.ZoomToBox(-1.02, 51.99, -0.85, 52.01); // p0 and p1 only
  vp.redraw();
  int32_t shown = 0;
  for (int32_t i = 0; i < section->g->count(); ++i)
    shown += section->g->getItem(i)->state == gob_select;
  EXPECT_EQ(shown, 1);
  vp.view().setbm(nullptr);
  // The save still writes every chosen object.
  chooseSystem(0, 27700);
  p.fname = dir + "blue.dra";
  ASSERT_TRUE(section->importResult());
  TgobArray back;
  ASSERT_TRUE(readDraVI(dir + "blue.dra", back));
  EXPECT_EQ(back.count(), 3);
  for (int32_t i = 0; i < back.count(); ++i) EXPECT_EQ(back.getItem(i)->getcol(0), "#blue");
  // The working drawing keeps its degrees: a second save writes the same file.
  p.fname = dir + "blue2.dra";
  ASSERT_TRUE(section->importResult());
  TgobArray again;
  ASSERT_TRUE(readDraVI(dir + "blue2.dra", again));
  expectSamePointsVI(drawingPointsVI(again), drawingPointsVI(back), 0);
  EXPECT_NEAR(section->g->getItem(0)->xy[0][0].x, -1.0, 1e-12);

  // A GeoPackage of four tables: two chosen, only they are read and saved.
  const std::string gp = dir + "four.gpkg";
  for (const char* name : {"a", "b", "c", "d"}) {
    const std::string gj = dir + name + ".geojson";
    kvtest::writeFile(gj, std::string(R"({"type":"FeatureCollection","features":[)") +
                              R"({"type":"Feature","properties":{"t":")" + name +
                              R"("},"geometry":{"type":"Point","coordinates":[1,2]}},)" +
                              R"({"type":"Feature","properties":{"t":")" + name +
                              R"("},"geometry":{"type":"Point","coordinates":[3,4]}}]})");
    if (std::filesystem::exists(gp))
      ogr({"-f", "GPKG", "-update", "-nln", name, "-a_srs", "EPSG:27700", gp, gj});
    else
      ogr({"-f", "GPKG", "-nln", name, "-a_srs", "EPSG:27700", gp, gj});
  }
  ASSERT_TRUE(section->startImport(vecImport_gpkg, gp, ""));
  TsavePanel& q = *section->savepanel;
  ASSERT_EQ(q.listBox->Count(), 4);
  EXPECT_EQ(section->g->count(), 8);
  q.listBox->SetSelected(0, false);
  q.listBox->SetSelected(2, false);
  q.doClick(q.listBox);
  q.fname = dir + "bd.dra";
  q.saveBut->setFilename(dir + "bd.dra");
  // The save runs the pending update first.
  q.doClick(q.saveBut);
  EXPECT_EQ(section->g->count(), 4);
  TgobArray bd;
  ASSERT_TRUE(readDraVI(dir + "bd.dra", bd));
  EXPECT_EQ(bd.count(), 4);

  // A one-waypoint GPX imports and fits a default extent.
  const std::string one = dir + "one.gpx";
  kvtest::writeFile(one, "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\">"
                         "<wpt lat=\"51.5\" lon=\"-0.1275\"><name>here</name></wpt></gpx>");
  messages.clear();
  ASSERT_TRUE(section->startImport(file_gpx, one, "")) << (messages.empty() ? "" : messages[0]);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(importExtent(*section->g, true, x1, y1, x2, y2));
  EXPECT_GT(x2, x1);
  EXPECT_GT(y2, y1);
  section->savepanel->fname = dir + "one.dra";
  ASSERT_TRUE(section->importResult());
}

// The import rows refuse what they cannot use with the file's name: a
// MasterMap file under "Ordnance Survey OpenMap" gives the two messages;
// the DXF row reads through the reader that converts DXF layers, with the
// same objects; the workbook's sheet goes through a private folder that is
// gone after the import.
// The preview's box of a drawing of one point has width and height at any
// coordinates; a box that cannot be made is refused.
TEST(VecImportExtent, OnePointGetsABoxAtAnyCoordinates) {
  const struct {
    double x, y;
    bool isLL, made;
    double half; // the widening expected, 0: only that there is one
  } cases[] = {{500000, 200000, false, true, 100},
               {-1.5, 53.2, true, true, 0.001},
               {4.4e28, 2.4e100, false, true, 0},
               {-3e300, 1e-300, false, true, 0},
               {std::numeric_limits<double>::max(), 0, false, false, 0},
               {std::nan(""), 0, false, false, 0}};
  for (const auto& c : cases) {
    TgobArray g;
    g.addPoint(c.x, c.y);
    g.x1 = g.x2 = c.x;
    g.y1 = g.y2 = c.y;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(importExtent(g, c.isLL, x1, y1, x2, y2), c.made) << c.x << " " << c.y;
    if (!c.made) continue;
    EXPECT_GT(x2, x1) << c.x;
    EXPECT_GT(y2, y1) << c.y;
    EXPECT_TRUE(x1 <= c.x && c.x <= x2 && y1 <= c.y && c.y <= y2) << c.x << " " << c.y;
    if (c.half > 0) {
      EXPECT_NEAR(x2 - x1, 2 * c.half, 1e-12);
      EXPECT_NEAR(y2 - y1, 2 * c.half, 1e-12);
    }
  }
}

TEST_F(VecImport, RefusalsNameTheFileAndOneDxfReaderServesBoth) {
  const std::string mm = dir + "mm.gml";
  kvtest::writeFile(mm, kvgml::masterMapGml);
  EXPECT_FALSE(section->startImport(vecImport_openMap, mm, ""));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "This GML file is not an OpenMap file");
  EXPECT_EQ(messages[1].rfind("invalid file: " + mm, 0), 0u) << messages[1];
  messages.clear();
  ASSERT_TRUE(section->startImport(vecImport_masterMap, mm, ""));
  EXPECT_GT(section->g->count(), 0);
  // Files that are not what their row reads.
  for (int32_t row : {int32_t(file_shp), int32_t(file_gpx), int32_t(file_kml), int32_t(file_dxf),
                      int32_t(file_mif), int32_t(file_geojson), int32_t(vecImport_gpkg)}) {
    SCOPED_TRACE(row);
    messages.clear();
    const std::string bad =
        dir + "bad" + std::to_string(row) + "." + os.getEXT(importTypeOfRow(row));
    kvtest::writeFile(bad, "not a file of this kind\n");
    EXPECT_FALSE(section->startImport(row, bad, ""));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("invalid file: " + bad), std::string::npos) << messages.back();
  }
  // One DXF reader for the import row and the layer conversion.
  const std::string dxf = dir + "three.dxf";
  std::string d = "0\nSECTION\n2\nENTITIES\n";
  const char* layers[] = {"roads", "rivers", "walls"};
  for (int i = 0; i < 3; ++i)
    d += std::string("0\nLINE\n8\n") + layers[i] + "\n10\n" + std::to_string(i * 10) +
         "\n20\n0\n11\n" + std::to_string(i * 10 + 5) + "\n21\n5\n";
  d += "0\nENDSEC\n0\nEOF\n";
  kvtest::writeFile(dxf, d);
  messages.clear();
  ASSERT_TRUE(section->startImport(file_dxf, dxf, ""));
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
  EXPECT_EQ(section->savepanel->listBox->Count(), 3);
  section->savepanel->fname = dir + "row.dra";
  ASSERT_TRUE(section->importResult());
  std::string why;
  ASSERT_TRUE(convertDxfFile(dxf, dir + "layer.dra", &why)) << why;
  TgobArray a, b;
  ASSERT_TRUE(readDraVI(dir + "row.dra", a));
  ASSERT_TRUE(readDraVI(dir + "layer.dra", b));
  ASSERT_EQ(a.count(), b.count());
  for (int32_t i = 0; i < a.count(); ++i) {
    EXPECT_EQ(a.getItem(i)->xy, b.getItem(i)->xy);
    EXPECT_EQ(a.getItem(i)->getcol(0), b.getItem(i)->getcol(0));
  }
  // What the reader skips is told with the objects it read.
  const std::string arcs = dir + "arcs.dxf";
  kvtest::writeFile(arcs, "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n"
                          "0\nARC\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n0\nENDSEC\n0\nEOF\n");
  messages.clear();
  ASSERT_TRUE(section->startImport(file_dxf, arcs, ""));
  EXPECT_EQ(section->g->count(), 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(arcs + ": DXF: entities of types this reader does not read were "
                                    "skipped: 1 ARC"),
            std::string::npos)
      << messages[0];
  // A DXF that cannot be read leaves no drawing file, so that it is read
  // again when next opened.
  const std::string broken = dir + "broken.dxf";
  kvtest::writeFile(broken, std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\x01\x02");
  EXPECT_FALSE(convertDxfFile(broken, dir + "broken.dra", &why));
  EXPECT_FALSE(std::filesystem::exists(dir + "broken.dra"));
  // A workbook's sheet lives in a private folder only while it is imported.
  if (kvtest::haveTool("ogr2ogr")) {
    const std::string csv = dir + "pts.csv";
    kvtest::writeFile(csv, "name,X,Y\na,1,2\nb,3,4\n");
    ogr({"-f", "XLSX", dir + "pts.xlsx", csv});
    ASSERT_TRUE(section->startImport(file_xlsx, dir + "pts.xlsx", ""));
    const std::string sheetCsv = section->sheet.csv();
    ASSERT_FALSE(sheetCsv.empty());
    EXPECT_EQ(sheetCsv.find(os.tempdir() + "excel.csv"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(std::filesystem::path(sheetCsv).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(section->g->count(), 2);
    section->doClose();
    EXPECT_FALSE(std::filesystem::exists(sheetCsv));
  }
}

// The folder import asks once before replacing drawing files, writes the
// readable shapefiles and lists the broken one; a refusal or a folder that
// cannot be written leaves no file behind.
TEST_F(VecImport, FolderImportAsksOnceAndListsWhatFailed) {
  const std::string from = dir + "from/", to = dir + "to/";
  std::filesystem::create_directories(from);
  std::filesystem::create_directories(to);
  for (const char* name : {"a", "b"}) {
    TgobArray g;
    g.add(o_line, Txyvalues{{0, 0}, {10, 10}});
    ASSERT_TRUE(SaveVectorFile(g, 0, from + name + ".shp"));
  }
  kvtest::writeFile(from + "c.shp", "broken");
  kvtest::writeFile(to + "a.dra", "old");
  answer = false;
  EXPECT_FALSE(section->folderImport(from, to));
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(kvtest::readFile(to + "a.dra"), "old");
  EXPECT_FALSE(std::filesystem::exists(to + "b.dra"));
  answer = true;
  questions.clear();
  messages.clear();
  EXPECT_FALSE(section->folderImport(from, to)); // c.shp failed
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("1 drawing file"), std::string::npos) << questions[0];
  for (const char* name : {"a", "b"}) {
    TgobArray back;
    ASSERT_TRUE(readDraVI(to + name + ".dra", back)) << name;
    EXPECT_EQ(back.count(), 1);
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("c.shp"), std::string::npos);
  EXPECT_EQ(messages[0].find("a.shp"), std::string::npos);
  // A folder that cannot be written holds no half-written file.
  if (::geteuid() != 0) {
    const std::string ro = dir + "ro/";
    std::filesystem::create_directories(ro);
    ::chmod(ro.c_str(), 0500);
    messages.clear();
    EXPECT_FALSE(section->folderImport(from, ro));
    ::chmod(ro.c_str(), 0700);
    EXPECT_TRUE(std::filesystem::is_empty(ro));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("a.shp"), std::string::npos);
  }
}

// The folder import's busy window is its work's: shown with its caption and
// ended on every way out, a question that throws included.
TEST_F(VecImport, FolderImportEndsItsBusyWindowWhenAQuestionThrows) {
  struct Tsink : TprogressSink {
    std::vector<std::string> begun;
    int open = 0;
    std::string begin(const std::string& what) override {
      begun.push_back(what);
      ++open;
      return what;
    }
    void percent(double) override {}
    void end() override { --open; }
    bool cancelRequested() override { return false; }
  } sink;
  const std::string from = dir + "from/", to = dir + "to/";
  std::filesystem::create_directories(from);
  std::filesystem::create_directories(to);
  TgobArray g;
  g.add(o_line, Txyvalues{{0, 0}, {10, 10}});
  ASSERT_TRUE(SaveVectorFile(g, 0, from + "a.shp"));
  kvtest::writeFile(to + "a.dra", "old");
  section->onAsk = [](const std::string&) -> bool { throw std::runtime_error("no answer"); };
  setProgressSink(&sink);
  EXPECT_THROW(section->folderImport(from, to), std::runtime_error);
  setProgressSink(nullptr);
  EXPECT_EQ(sink.begun, std::vector<std::string>{"reading file"});
  EXPECT_EQ(sink.open, 0);
  EXPECT_EQ(kvtest::readFile(to + "a.dra"), "old");
}

// The import panel: columns guessed from headers and "none" clearing a
// role; the numeric formats; "desired projection" and 96 more pixels for the
// degree formats; the remembered projection; GeoPackage list texts.
TEST_F(VecImport, TheSavePanelsTableChoices) {
  const std::string csv = dir + "t.csv";
  kvtest::writeFile(csv, "name,lat,NS,long,EW\nA,51:30:12.5,N,0:07:39,W\n");
  ASSERT_TRUE(section->startImport(file_csv, csv, ""));
  TsavePanel& p = *section->savepanel;
  ASSERT_NE(p.xBox, nullptr);
  EXPECT_EQ(p.xBox->gettext(), "long");
  EXPECT_EQ(p.yBox->gettext(), "lat");
  EXPECT_FALSE(p.projBox->Visible());
  const int32_t h0 = p.Height();
  // "d:mm:ss.ss" shows the projection and adds 96 design pixels.
  p.formatBox->setselid(3);
  p.doClick(p.formatBox);
  EXPECT_TRUE(p.isLatLong());
  EXPECT_TRUE(p.projBox->Visible());
  EXPECT_EQ(p.Height(), h0 + os.gp(96));
  p.EWbox->setselid(5);
  p.doClick(p.EWbox);
  p.NSbox->setselid(3);
  p.doClick(p.NSbox);
  p.doClick(p.updateBut);
  ASSERT_EQ(section->g->count(), 1);
  EXPECT_NEAR(section->g->getItem(0)->xy[0][0].y, 51.503472, 1e-6);
  EXPECT_NEAR(section->g->getItem(0)->xy[0][0].x, -(7 / 60.0 + 39 / 3600.0), 1e-6);
  // "none" clears the role.
  p.xBox->setIndex(0);
  p.doClick(p.xBox);
  EXPECT_TRUE(p.csv->xfield.empty());
  EXPECT_TRUE(p.updateBut->enabled());
  // The remembered projection.
  p.projBox->setselid(66);
  p.doClick(p.projBox);
  EXPECT_EQ(settings().readString("preferences", "projection", ""), "Irish National Grid");
  p.projBox->setselid(p_epsg);
  p.epsgBox->setCode(3035);
  p.doClick(p.projBox);
  EXPECT_EQ(settings().readString("preferences", "projection", ""), "EPSG:3035");
  // GeoPackage list texts.
  EXPECT_EQ(TsavePanel::featureRowText(file_gpkg, {"polygons - roads", o_polyGon}),
            "polygons - roads");
  EXPECT_EQ(TsavePanel::featureRowText(file_gpkg, {"roads", o_line}), "roads (line)");
}

// "set labels to "what3words" values": greyed without a stored key; with
// one, nothing is sent before the question is answered yes, the cap refuses
// a larger drawing before asking, a position without an answer keeps its
// caption and is counted, and the captions go to the file named while the
// source keeps its bytes.
TEST_F(VecImport, ThreeWordCaptionsAskFirstAndWriteTheNamedFile) {
  KV_NEED_EPSG_DB();
  // The grid positions reach longitude and latitude through the OSTN15 shifts.
  if (!useOstn()) GTEST_SKIP() << "the OSTN15 shift files (shared/data/ostn15) are absent";
  auto keep = csvThreeWords;
  int calls = 0;
  csvThreeWords = [&calls](double lng, double) {
    ++calls;
    return std::string(lng < -1 ? "" : "filled.count.soap");
  };
  auto row1110 = [](Tvecpanel& s) {
    Tsidemenuitem* row = s.find(vec_labels);
    return row ? row->menu->find(vec_labelWhat3Words) : nullptr;
  };
  ASSERT_TRUE(storeWhat3wordsKey(""));
  {
    Tvecpanel without(form.get(), nullptr);
    ASSERT_NE(row1110(without), nullptr);
    EXPECT_FALSE(row1110(without)->enabled);
  }
  ASSERT_TRUE(storeWhat3wordsKey("K3Y"));
  Tvecpanel s(form.get(), nullptr);
  s.onMessage = [this](const std::string& m) { messages.push_back(m); };
  s.onAsk = [this](const std::string& q) {
    questions.push_back(q);
    return answer;
  };
  EXPECT_TRUE(row1110(s)->enabled);
  TgobArray g;
  const double xs[] = {550000, 560000, 300000};
  for (int i = 0; i < 3; ++i) {
    const int32_t k = g.add(o_point, Txyvalues{{xs[i], 180000}});
    g.getItem(k)->fcaption = std::string(1, char('a' + i));
  }
  const std::string src = dir + "places.dra", out = dir + "worded.dra";
  ASSERT_TRUE(writeDrawingFile(g, src));
  const std::string before = kvtest::readFile(src);
  answer = false;
  EXPECT_FALSE(s.threeWordCaptions(src, out));
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(std::filesystem::exists(out));
  answer = true;
  questions.clear();
  messages.clear();
  ASSERT_TRUE(s.threeWordCaptions(src, out));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("3"), std::string::npos) << questions[0];
  EXPECT_EQ(calls, 3);
  TgobArray back;
  ASSERT_TRUE(readDraVI(out, back));
  ASSERT_EQ(back.count(), 3);
  EXPECT_EQ(back.getItem(0)->caption(), "filled.count.soap");
  EXPECT_EQ(back.getItem(1)->caption(), "filled.count.soap");
  EXPECT_EQ(back.getItem(2)->caption(), "c");
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("1 positions got no address"), std::string::npos)
      << messages.back();
  EXPECT_EQ(kvtest::readFile(src), before);
  // The CSV export's address column: asked first, nothing sent on "no".
  settings().writestring("preferences", "projection", "UK National Grid");
  answer = false;
  questions.clear();
  calls = 0;
  ASSERT_TRUE(s.startExport(file_csv, src));
  EXPECT_TRUE(s.exportPanel->isW3w());
  s.exportPanel->fname = dir + "worded.csv";
  EXPECT_FALSE(s.exportPanel->doExport());
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "worded.csv"));
  answer = true;
  ASSERT_TRUE(s.startExport(file_csv, src));
  s.exportPanel->fname = dir + "worded.csv";
  ASSERT_TRUE(s.exportPanel->doExport());
  EXPECT_EQ(calls, 3);
  if (kvtest::haveTool("python3")) {
    const kvtest::ToolResult py = kvtest::runTool(
        {"python3", "-c",
         "import "
         "csv,sys\nrows=list(csv.DictReader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
         "print('|'.join(r['what3words'] for r in rows))",
         dir + "worded.csv"});
    EXPECT_EQ(py.out, "filled.count.soap|filled.count.soap|\n") << py.err;
  }
  // The CSV import's address column: one question naming the addresses,
  // asked once an import however often the columns change, and each
  // address sent once; a line left
  // without a position is told.
  auto keepPosition = csvWordsToPosition;
  csvWordsToPosition = [&calls](const std::string& w, double& lng, double& lat) {
    ++calls;
    lng = -0.195543, lat = 51.520833;
    return w == "filled.count.soap";
  };
  ASSERT_TRUE(
      kvtest::writeFile(dir + "w.csv", "name,words\na,filled.count.soap\nb,no.such.place\n"));
  answer = true;
  questions.clear();
  messages.clear();
  calls = 0;
  ASSERT_TRUE(s.startImport(file_csv, dir + "w.csv", ""));
  EXPECT_TRUE(questions.empty());
  s.savepanel->csv->w3wField = "words";
  s.importUpdate();
  s.importUpdate();
  EXPECT_EQ(questions, std::vector<std::string>{"Send 2 three-word addresses to the what3words "
                                                "service to find their positions?"});
  EXPECT_EQ(calls, 2) << "each address asked for once";
  ASSERT_NE(s.g, nullptr);
  EXPECT_EQ(s.g->count(), 1);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), dir + "w.csv: 1 of 2 lines have no position");
  csvWordsToPosition = keepPosition;
  // Over the cap: refused before anything is asked or sent.
  TgobArray many;
  for (int i = 0; i < TexportWords::maxRequests + 1; ++i)
    many.add(o_point, Txyvalues{{550000.0 + i, 180000}});
  ASSERT_TRUE(writeDrawingFile(many, dir + "many.dra"));
  questions.clear();
  calls = 0;
  EXPECT_FALSE(s.threeWordCaptions(dir + "many.dra", dir + "many-worded.dra"));
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "many-worded.dra"));
  storeWhat3wordsKey("");
  csvThreeWords = keep;
}

// A file that yields no objects is refused with the reader's own account of
// what it skipped or where it stopped, not only "it holds no objects".
TEST(VecImportRefusal, NoObjectsNamesTheReadersCause) {
  createOs();
  const std::string dir = kvtest::freshDir("vec-none");
  struct Case {
    const char* id;
    int32_t row;
    const char* name;
    const char* text;
    const char* cause; // a part of the message
  };
  const Case cases[] = {
      {"kml-bad-tuples", int32_t(file_kml), "t.kml",
       "<kml><Document><Placemark><Point><coordinates>east,north</coordinates></Point>"
       "</Placemark></Document></kml>",
       "skipped"},
      {"kml-empty", int32_t(file_kml), "e.kml", "<kml><Document></Document></kml>",
       "it holds no objects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + c.name, c.text));
    std::unique_ptr<TgobArray> g;
    TimportSource src;
    std::string why, first;
    EXPECT_FALSE(importRead(c.row, dir + c.name, g, src, why, first));
    EXPECT_EQ(why.rfind("invalid file: " + dir + c.name, 0), 0u) << why;
    EXPECT_NE(why.find(c.cause), std::string::npos) << why;
  }
}

// The CSV export of a drawing in longitude and latitude keeps a millimetre:
// 8 decimals of a degree, 3 of a metre, by the export's system choice.
TEST(VecExportCsv, DegreesGetEightDecimalsAndMetresThree) {
  createOs();
  const std::string dir = kvtest::freshDir("vec-csv-ll");
  struct Case {
    const char* id;
    int32_t projType, epsg;
    double x, y;
    const char* cells;
  };
  const Case cases[] = {
      {"wgs84", p_latlong_wgs84, 0, -3.123456789, 51.987654321, ",-3.12345679,51.98765432,"},
      {"epsg-4326", p_epsg, 4326, -3.123456789, 51.987654321, ",-3.12345679,51.98765432,"},
      {"grid", 0, 27700, 451000.12345, 206000.5, ",451000.123,206000.500,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    g.addPoint(c.x, c.y);
    TexportChoice choice;
    choice.ftype = file_csv;
    choice.projType = c.projType;
    choice.epsgcode = c.epsg;
    TlatLong2 conv;
    std::string why;
    ASSERT_TRUE(exportDrawing(g, choice, dir + c.id + ".csv", conv, why)) << why;
    EXPECT_NE(kvtest::readFile(dir + c.id + ".csv").find(c.cells), std::string::npos)
        << kvtest::readFile(dir + c.id + ".csv");
  }
}

// A table wider than a drawing's columns is refused with the limit named,
// whether no choice of columns could fit or only the attributes are too many.
TEST_F(VecImport, TooManyColumnsAreRefusedNamingTheLimit) {
  const struct {
    const char* id;
    int columns;
    bool opens; // the file is taken, its import refused
  } cases[] = {{"huge", 100000, false}, {"wide", 260, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string header = "x,y", row = "451000,206000";
    for (int i = 2; i < c.columns; ++i) {
      header += ",c" + std::to_string(i);
      row += "," + std::to_string(i);
    }
    const std::string csv = dir + c.id + ".csv";
    ASSERT_TRUE(kvtest::writeFile(csv, header + "\n" + row + "\n"));
    messages.clear();
    EXPECT_EQ(section->startImport(file_csv, csv, ""), c.opens);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("has " + std::to_string(c.columns) + " columns"), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find("at most 250"), std::string::npos) << messages[0];
    EXPECT_EQ(section->g ? section->g->count() : 0, 0);
  }
}
