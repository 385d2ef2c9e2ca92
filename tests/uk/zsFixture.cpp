// The ZoomStack fixture (see zsFixture.h).
#include "tests/uk/zsFixture.h"

#include <vector>

#include "tests/common/kvtest.h"

namespace zsfix {

namespace {

struct ZsLayer {
  const char* name;
  const char* nlt;
  bool withType;
  std::vector<std::string> rows; // WKT;type;name;number
};

const std::vector<ZsLayer>& zsLayers() {
  static const std::vector<ZsLayer> l = {
      {"land",
       "MULTIPOLYGON",
       false,
       {"MULTIPOLYGON(((398000 480000,420000 480000,420000 520000,398000 520000,398000 "
        "480000)));;;"}},
      {"foreshore",
       "MULTIPOLYGON",
       false,
       {"MULTIPOLYGON(((397000 490000,398000 490000,398000 492000,397000 492000,397000 "
        "490000)));;;"}},
      {"woodland",
       "MULTIPOLYGON",
       false,
       {"MULTIPOLYGON(((401000 501000,401500 501000,401500 501500,401000 501000)),((402000 "
        "501000,402500 501000,402500 501500,402000 501000)),((403000 501000,403500 "
        "501000,403500 501500,403000 501000)));;;"}},
      {"greenspace",
       "MULTIPOLYGON",
       true,
       {"MULTIPOLYGON(((404000 496000,405000 496000,405000 497000,404000 497000,404000 "
        "496000)));Regional;;"}},
      {"contours",
       "LINESTRING",
       true,
       {"LINESTRING(399000 495000,410000 495500);Index;;",
        "LINESTRING(399000 495200,410000 495700);Normal;;"}},
      {"surfacewater",
       "MULTIPOLYGON",
       true,
       {"MULTIPOLYGON(((406000 503000,407000 503000,407000 504000,406000 504000,406000 "
        "503000)));Local;;"}},
      {"waterlines", "LINESTRING", true, {"LINESTRING(399000 498000,406000 503500);MHW;;"}},
      {"roads_local",
       "LINESTRING",
       true,
       {"LINESTRING(398500 500000,410000 500000);Minor;Mill Lane;",
        "LINESTRING(398500 499000,410000 499000);Local;;L1",
        "LINESTRING(398500 498500,410000 498500);Restricted;Farm Track;"}},
      {"roads_regional",
       "LINESTRING",
       true,
       {"LINESTRING(400000 490000,400000 510000);B Road;;B6277"}},
      {"roads_national",
       "LINESTRING",
       true,
       {"LINESTRING(403000 490000,403000 510000);A Road;High Street;A66"}},
      {"urban_areas",
       "MULTIPOLYGON",
       false,
       {"MULTIPOLYGON(((408000 505000,409000 505000,409000 506000,408000 506000,408000 "
        "505000)));;;"}},
      {"district_buildings",
       "MULTIPOLYGON",
       false,
       {"MULTIPOLYGON(((408100 505100,408400 505100,408400 505400,408100 505400,408100 "
        "505100)));;;"}},
      {"local_buildings",
       "MULTIPOLYGON",
       false,
       {"MULTIPOLYGON(((401200 502200,401300 502200,401300 502300,401200 502300,401200 "
        "502200)));;;",
        "MULTIPOLYGON(((401400 502200,401500 502200,401500 502300,401400 502300,401400 "
        "502200)));;;"}},
      {"names",
       "POINT",
       true,
       {"POINT(402000 503000);City;Korby;", "POINT(405000 502000);Town;Lowton;",
        "POINT(407000 503500);Water;Long Mere;", "POINT(401000 497000);Hamlet;Fell End;",
        "POINT(409000 497000);Woodland;Oak Wood;"}},
  };
  return l;
}

bool zsWrite(const std::string& gpkg, const std::string& csvDir, const ZsLayer& l, bool first,
             const std::string& fid, const std::string& geom, std::string& why) {
  std::string csv = "WKT";
  csv += l.withType ? ";type;name;number\n" : ";name;number\n";
  for (std::string r : l.rows) {
    if (!l.withType) {
      // the type field is dropped from the row
      const size_t a = r.find(';');
      const size_t b = r.find(';', a + 1);
      r = r.substr(0, a) + r.substr(b);
    }
    csv += r + "\n";
  }
  const std::string path = csvDir + l.name + ".csv";
  kvtest::writeFile(path, csv);
  std::vector<std::string> args = {"ogr2ogr", "-f", "GPKG"};
  if (!first) args.push_back("-update");
  for (const std::string& a :
       {std::string("-oo"), std::string("GEOM_POSSIBLE_NAMES=WKT"), std::string("-oo"),
        std::string("KEEP_GEOM_COLUMNS=NO"), std::string("-a_srs"), std::string("EPSG:27700"),
        std::string("-nlt"), std::string(l.nlt), std::string("-nln"), std::string(l.name),
        std::string("-lco"), "FID=" + fid, std::string("-lco"), "GEOMETRY_NAME=" + geom,
        std::string("-lco"), std::string("SPATIAL_INDEX=YES"), gpkg, path})
    args.push_back(a);
  const kvtest::ToolResult r = kvtest::runTool(args);
  if (r.exitCode != 0) {
    why = "ogr2ogr " + std::string(l.name) + ": " + r.err;
    return false;
  }
  return true;
}

} // namespace

bool makeZoomStack(const std::string& dir, const std::string& fid, const std::string& geom,
                   bool extras, std::string& why) {
  const std::string csvDir = kvtest::freshDir("zscsv");
  bool first = true;
  for (const ZsLayer& l : zsLayers()) {
    if (!zsWrite(dir + "zoomstack.gpkg", csvDir, l, first, fid, geom, why)) return false;
    first = false;
  }
  if (extras) {
    const ZsLayer orn = {"ornament",
                         "MULTIPOLYGON",
                         false,
                         {"MULTIPOLYGON(((405500 500500,405800 500500,405800 500800,405500 "
                          "500800,405500 500500)));;;"}};
    const ZsLayer set = {"settlement",
                         "MULTIPOLYGON",
                         false,
                         {"MULTIPOLYGON(((402000 504000,403000 504000,403000 505000,402000 "
                          "505000,402000 504000)));;;"}};
    if (!zsWrite(dir + "ZoomstackExtras.gpkg", csvDir, orn, true, fid, geom, why)) return false;
    if (!zsWrite(dir + "ZoomstackExtras.gpkg", csvDir, set, false, fid, geom, why)) return false;
  }
  return true;
}

} // namespace zsfix
