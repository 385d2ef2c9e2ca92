// GPX layers in the assembled program: the program's own GPX reader and the
// conversion into the project's coordinate system, bound by the program
// itself. A script's "add layer" frames the track; the saved picture's world
// file is judged against GDAL's reprojection of the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// A track of two segments and a waypoint over London.
const char* const gpxTrackFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="51.5101" lon="-0.1340"><name>A &amp; B</name></wpt>
<trk><name>walk</name>
<trkseg>
<trkpt
 lat="51.5007" lon="-0.1246"/><trkpt lat="51.5033" lon="-0.1195"/>
</trkseg>
<trkseg><trkpt lat="51.5081" lon="-0.0759"/><trkpt lat="51.5055" lon="-0.0754"/></trkseg>
</trk>
</gpx>
)";

// The union of the layers' extents that `ogrinfo -so -al` gives for the file
// after `ogr2ogr -t_srs EPSG:27700`.
bool gpxOgrExtent(const std::string& dir, const std::string& gpx, double e[4]) {
  const std::string out = dir + "bng.gpkg";
  std::error_code ec;
  std::filesystem::remove(out, ec);
  if (kvtest::runTool(
          {"ogr2ogr", "-f", "GPKG", "-t_srs", "EPSG:27700", out, gpx, "waypoints", "tracks"})
          .exitCode != 0)
    return false;
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-so", "-al", out});
  std::istringstream in(info.out);
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    double x1, y1, x2, y2;
    if (std::sscanf(line.c_str(), "Extent: (%lf, %lf) - (%lf, %lf)", &x1, &y1, &x2, &y2) != 4)
      continue;
    if (!any) e[0] = x1, e[1] = y1, e[2] = x2, e[3] = y2;
    e[0] = std::min(e[0], x1), e[1] = std::min(e[1], y1);
    e[2] = std::max(e[2], x2), e[3] = std::max(e[3], y2);
    any = true;
  }
  return any;
}

// The box of a picture from its world file: left, bottom, right, top.
bool gpxWorldBox(const std::string& worldFile, int w, int h, double box[4]) {
  std::istringstream in(kvtest::readFile(worldFile));
  double a, d, b, e, c, f;
  if (!(in >> a >> d >> b >> e >> c >> f)) return false;
  box[0] = c - a / 2;
  box[3] = f - e / 2;
  box[2] = box[0] + w * a;
  box[1] = box[3] + h * e;
  return true;
}

} // namespace

// Without a window: "add layer" reads the GPX file, the view is framed on
// the layer, and the picture's box holds the reprojected extent, centred on it.
TEST(ProgramGpx, ScriptAddsAGpxLayerWhereItBelongs) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("program-gpx");
  const std::string gpx = dir + "walk.gpx";
  ASSERT_TRUE(kvtest::writeFile(gpx, gpxTrackFile));
  double ext[4];
  ASSERT_TRUE(gpxOgrExtent(dir, gpx, ext));
  const std::string png = dir + "map.png";
  ASSERT_TRUE(kvtest::writeFile(dir + "run.script", "command=add layer\nfilename=" + gpx +
                                                        "\ncommand=save screen\nfilename=" + png +
                                                        "\nwidth=800\nheight=600\n"));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  double box[4];
  ASSERT_TRUE(gpxWorldBox(dir + "map.pgw", 800, 600, box)) << r.out;
  SCOPED_TRACE(std::to_string(box[0]) + " " + std::to_string(box[1]) + " " +
               std::to_string(box[2]) + " " + std::to_string(box[3]));
  EXPECT_LE(box[0], ext[0]);
  EXPECT_LE(box[1], ext[1]);
  EXPECT_GE(box[2], ext[2]);
  EXPECT_GE(box[3], ext[3]);
  EXPECT_NEAR((box[0] + box[2]) / 2, (ext[0] + ext[2]) / 2, 0.01);
  EXPECT_NEAR((box[1] + box[3]) / 2, (ext[1] + ext[3]) / 2, 0.01);
  // The track is drawn: the picture is not blank.
  const kvtest::ToolResult ink =
      kvtest::runTool({"convert", png, "-colorspace", "Gray", "-threshold", "99.9%", "-negate",
                       "-format", "%[fx:round(mean*w*h)]", "info:"});
  EXPECT_GT(std::atol(ink.out.c_str()), 100) << r.out;
}
