// GeoPackage layers in the assembled program: a file of one feature table is
// drawn without naming its table; a file of several needs the table named
// (the picker lists them) and an unknown or missing table is an error that
// ends a script with its cause, never a blank map reported as success.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// A GeoPackage made by GDAL: the table "parks" holds a 400 m square around
// (400000, 300000), "roads" a line across it; both on the British grid.
bool gpkgTestFile(const std::string& dir, const std::string& file, bool withRoads) {
  if (!kvtest::writeFile(dir + "parks.csv",
                         "id,WKT\n1,\"POLYGON((399800 299800,399800 300200,400200 300200,400200 "
                         "299800,399800 299800))\"\n") ||
      !kvtest::writeFile(dir + "roads.csv",
                         "id,WKT\n1,\"LINESTRING(399000 299000,401000 301000)\"\n"))
    return false;
  const std::string out = dir + file;
  if (kvtest::runTool({"ogr2ogr", "-q", "-f", "GPKG", out, dir + "parks.csv", "-oo",
                       "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-a_srs",
                       "EPSG:27700", "-nln", "parks", "-nlt", "POLYGON"})
          .exitCode != 0)
    return false;
  return !withRoads ||
         kvtest::runTool({"ogr2ogr", "-q", "-update", "-f", "GPKG", out, dir + "roads.csv", "-oo",
                          "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-a_srs",
                          "EPSG:27700", "-nln", "roads", "-nlt", "LINESTRING"})
                 .exitCode == 0;
}

// The number of pixels of a picture that are not white.
long gpkgInkPixels(const std::string& picture) {
  const kvtest::ToolResult r =
      kvtest::runTool({"convert", picture, "-colorspace", "Gray", "-threshold", "99.9%", "-negate",
                       "-format", "%[fx:round(mean*w*h)]", "info:"});
  return r.exitCode == 0 ? std::atol(r.out.c_str()) : -1;
}

} // namespace

// Without a window: which table a GeoPackage layer shows, and what a script
// that names none, or a missing one, is told.
TEST(ProgramGpkg, ScriptAddsTheNamedTableAndRefusesAnUnknownOne) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("program-gpkg");
  ASSERT_TRUE(gpkgTestFile(dir, "two.gpkg", true));
  ASSERT_TRUE(gpkgTestFile(dir, "one.gpkg", false));
  struct Case {
    const char* name;
    std::string layer; // the add layer command's file name
    int exitCode;      // the script's exit status
    const char* said;  // a text the error must hold (exit 1)
    bool drawn;        // the saved picture shows the layer
  } cases[] = {
      {"named table", dir + "two.gpkg[parks]", 0, "", true},
      {"only table", dir + "one.gpkg", 0, "", true},
      {"several, none named", dir + "two.gpkg", 1, "parks, roads", false},
      {"unknown table", dir + "two.gpkg[lakes]", 1, "lakes", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = dir + std::string(c.name) + ".png";
    ASSERT_TRUE(
        kvtest::writeFile(dir + "run.script", "command=add layer\nfilename=" + c.layer +
                                                  "\ncommand=goto\nx=400000\ny=300000\nscale=5000\n"
                                                  "command=save screen\nfilename=" +
                                                  png + "\nwidth=400\nheight=300\n"));
    const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    if (c.exitCode != 0) {
      EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("run.script:1:"), std::string::npos) << r.out;
    }
    if (c.drawn) {
      EXPECT_GT(gpkgInkPixels(png), 1000) << r.out;
    }
  }
}
