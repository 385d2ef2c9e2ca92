// The UK data libraries' tile folders in the running program: with the
// settings pointing MasterMap at drawing tiles converted from GML,
// VectorMap Local at two GeoPackage tiles and OpenMap Local at an empty
// folder, the Passive layers section's "Add a UK basemap library layer"
// enables MasterMap and VectorMap Local and not OpenMap; MasterMap, the
// first layer, opens the map framing its two tiles (the union of the extents
// GDAL gives their sources), which the project saved afterwards holds; with
// the VectorMap Local GML choice on, a folder of converted drawings is found
// again and framed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "uk/r_gml.h"

namespace fs = std::filesystem;

namespace {

// A MasterMap GML tile of two building areas inside the box.
std::string utMasterMap(double x, double y) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osgb:FeatureCollection "
                  "xmlns:osgb=\"http://www.ordnancesurvey.co.uk/xml/namespaces/osgb\" "
                  "xmlns:gml=\"http://www.opengis.net/gml\" fid=\"t\">\n";
  for (int i = 0; i < 2; ++i) {
    const double a = x + i * 600, b = y + i * 300;
    const auto p = [](double u, double v) {
      return std::to_string(int(u)) + "," + std::to_string(int(v));
    };
    s += "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb" + std::to_string(i) +
         "\"><osgb:featureCode>10021</osgb:featureCode><osgb:theme>Buildings</osgb:theme>"
         "<osgb:descriptiveGroup>Building</osgb:descriptiveGroup><osgb:make>Manmade</osgb:make>"
         "<osgb:polygon><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>" +
         p(a, b) + " " + p(a + 400, b) + " " + p(a + 400, b + 700) + " " + p(a, b) +
         "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon></osgb:polygon>"
         "</osgb:TopographicArea></osgb:topographicMember>\n";
  }
  return s + "</osgb:FeatureCollection>\n";
}

// The union of the layer extents `ogrinfo -so` reports.
bool utExtent(const std::string& file, double& x1, double& y1, double& x2, double& y2) {
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", file});
  bool any = false;
  size_t p = 0;
  while ((p = r.out.find("Extent: (", p)) != std::string::npos) {
    double a, b, c, d;
    if (std::sscanf(r.out.c_str() + p, "Extent: (%lf, %lf) - (%lf, %lf)", &a, &b, &c, &d) == 4) {
      if (!any) x1 = a, y1 = b, x2 = c, y2 = d;
      x1 = std::min(x1, a), y1 = std::min(y1, b), x2 = std::max(x2, c), y2 = std::max(y2, d);
      any = true;
    }
    ++p;
  }
  return any;
}

double utMapKey(const std::string& geo, const std::string& key) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.read(sys.argv[1])\nprint(c.get('Map',sys.argv[2],fallback='nan'))",
       geo, key});
  return std::atof(r.out.c_str());
}

long utInk(const std::string& png, int x, int y, int w, int h) {
  const kvtest::ToolResult r =
      kvtest::runTool({"convert", png, "-crop",
                       std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                           std::to_string(y),
                       "+repage", "-colorspace", "Gray", "-threshold", "50%", "-negate", "-format",
                       "%[fx:round(mean*w*h)]", "info:"});
  return std::atol(r.out.c_str());
}

// Expects the view a project file holds to frame the box: centred on it,
// the map area (990 x 999 pixels of 96 to the inch) holding all of it, at no
// more than two and a half times the scale that fits it exactly.
void utExpectFramed(const std::string& geo, double x1, double y1, double x2, double y2) {
  SCOPED_TRACE(geo);
  EXPECT_NEAR(utMapKey(geo, "centre x"), (x1 + x2) / 2, 1e-6);
  EXPECT_NEAR(utMapKey(geo, "centre y"), (y1 + y2) / 2, 1e-6);
  const double mp = utMapKey(geo, "scale") / (96 / 25.4 * 1000);
  const double fit = std::max((x2 - x1) / 990, (y2 - y1) / 999);
  EXPECT_GE(mp, fit);
  EXPECT_LE(mp, 2.5 * fit);
}

// Starts the program with the settings, adds the library row at `rowY` of
// the UK basemap menu (grabbed to menu.png) and saves the project as `name`.
// The map is grabbed to map.png once it holds still.
std::string utSession(const std::string& settings, int rowY, const std::string& name) {
  return "cfg=\"$HOME/Documents/Korvane/configuration/korvane5\"\nmkdir -p \"$cfg\"\n"
         "printf '" +
         settings + "' > \"$cfg/settings.ini\"\n" + R"SH(
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
step start with the UK features on
start
waitfor menuup
step the UK basemap menu
# the submenu is up once its VectorMap Local row, enabled in both sessions, is drawn
ukmenu 300 175 200 14 20
mapshot "$D/menu.png"
step add the library layer
n=$(drawn)
)SH" + "xdotool mousemove --window \"$wid\" 320 " +
         std::to_string(rowY - 6) + "; click 330 " + std::to_string(rowY) + "\n" + R"SH(
waitfor "[ \$(drawn) -gt $n ]"
waitfor 'mapshot "$D/map.png"'
step save the project
savemenu
entry 330 113
waitfor "xdotool search --onlyvisible --name '^Select or name new \"geo\" file\$' >/dev/null"
)SH" + "name '^Select or name new \"geo\" file$' " +
         name + "\nwaitfor '[ -f \"$D/work/" + name + ".geo\" ]'\nquit\n";
}

} // namespace

TEST(ProgramUkTiles, LibraryRowsFollowTheirFoldersAndMasterMapOpensOnItsFirstTile) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programuktiles");
  const std::string mm = dir + "mm/", vml = dir + "vml/", om = dir + "om/",
                    vmlDra = dir + "vmldra/";
  for (const std::string& d : {mm, vml, om, vmlDra, dir + "gml/"}) fs::create_directories(d);
  // MasterMap: two GML tiles converted here into drawing tiles.
  for (int t = 0; t < 2; ++t) {
    const std::string gml = dir + "gml/SU" + std::to_string(t) + ".gml";
    ASSERT_TRUE(kvtest::writeFile(gml, utMasterMap(451000 + t * 2000, 201000)));
    korvane::TMasterMap r;
    ASSERT_TRUE(r.convert(gml, mm + "SU" + std::to_string(t) + ".dra")) << r.err();
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, a1 = 0, b1 = 0, a2 = 0, b2 = 0;
  ASSERT_TRUE(utExtent(dir + "gml/SU0.gml", x1, y1, x2, y2));
  ASSERT_TRUE(utExtent(dir + "gml/SU1.gml", a1, b1, a2, b2));
  x1 = std::min(x1, a1), y1 = std::min(y1, b1), x2 = std::max(x2, a2), y2 = std::max(y2, b2);
  // VectorMap Local: two GeoPackage tiles of the product's Area table.
  for (int t = 0; t < 2; ++t) {
    ASSERT_TRUE(kvtest::writeFile(dir + "Area.csv",
                                  "WKT,featureCode,featureDescription\n\"POLYGON ((" +
                                      std::to_string(300000 + t * 5000) + " 100000," +
                                      std::to_string(301000 + t * 5000) + " 100000," +
                                      std::to_string(301000 + t * 5000) + " 101000," +
                                      std::to_string(300000 + t * 5000) + " 100000))\",15014,b\n"));
    ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "GPKG", vml + "v" + std::to_string(t) + ".gpkg",
                               dir + "Area.csv", "-nln", "Area", "-nlt", "POLYGON", "-oo",
                               "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo",
                               "AUTODETECT_TYPE=YES", "-a_srs", "EPSG:27700"})
                  .exitCode,
              0);
  }
  const std::string libs = "[settings]\\nis uk=yes\\n[libraries]\\nmastermap=" + mm +
                           "\\nopen map=" + om + "\\nvector map local=";
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, utSession(libs + vml + "\\n", 199, "mm"));
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programUkTiles/";
  fs::create_directories(keep);
  for (const char* f : {"menu.png", "map.png"})
    if (fs::exists(dir + f)) fs::copy_file(dir + f, keep + f, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  struct Row {
    int y;
    bool enabled;
    const char* name;
  } const rows[] = {{163, false, "Open Map"},
                    {181, true, "Vector Map Local"},
                    {199, true, "MasterMap"},
                    {217, false, "Terrain 50"}};
  for (const Row& row : rows) {
    const long ink = utInk(dir + "menu.png", 295, row.y - 6, 200, 12);
    if (row.enabled)
      EXPECT_GT(ink, 60) << row.name;
    else
      EXPECT_LT(ink, 20) << row.name;
  }
  utExpectFramed(dir + "work/mm.geo", x1, y1, x2, y2);

  // The GML choice on: VectorMap Local as drawings converted from GML.
  const std::string vgml = dir + "gml/vml.gml";
  ASSERT_TRUE(kvtest::writeFile(
      vgml,
      "<?xml version=\"1.0\"?>\n<os:FeatureCollection xmlns:os=\"http://namespaces.os.uk/"
      "product/1.0\" xmlns:local=\"http://namespaces.os.uk/product/1.0/local/vml\" "
      "xmlns:gml=\"http://www.opengis.net/gml/3.2\"><os:featureMember><local:Area>"
      "<local:featureCode>15014</local:featureCode><local:polygon><gml:Polygon><gml:exterior>"
      "<gml:LinearRing><gml:posList srsDimension=\"2\" count=\"4\">420000 300000 421000 "
      "300000 421000 302000 420000 300000</gml:posList></gml:LinearRing></gml:exterior>"
      "</gml:Polygon></local:polygon></local:Area></os:featureMember></os:FeatureCollection>\n"));
  korvane::TVectorMapLocal v;
  ASSERT_TRUE(v.convert(vgml, vmlDra + "vml.dra")) << v.err();
  ASSERT_TRUE(utExtent(vgml, x1, y1, x2, y2));
  const std::string dir2 = kvtest::freshDir("programuktiles-gml");
  const kvprog::SessionResult r2 = kvprog::runProgramSession(
      dir2, utSession("[settings]\\nis uk=yes\\nvectormap local as gml=yes\\n[libraries]\\n"
                      "vector map local=" +
                          vmlDra + "\\n",
                      181, "vml"));
  ASSERT_TRUE(r2.ok) << r2.report;
  EXPECT_GT(utInk(dir2 + "menu.png", 295, 175, 200, 12), 60);
  utExpectFramed(dir2 + "work/vml.geo", x1, y1, x2, y2);
}
