// Utilities -> Bitmaps -> "Raster to vector" in the program that scripts/run
// starts, driven by a user's input on a calibrated one-bit GeoTIFF of two
// boxes (the right one with a gap): "Monochrome edges to vector" shows yellow
// polygons over the scan and saves a drawing equal to GDALPolygonize's
// regions; "Thinned monochrome to vector" with "Delete dangles" saves the
// boxes' centre-line polygons; "Flood fill monochrome to vector" shows the
// line and flood tools, a click in the left box adds GDAL's polygon of it, a
// line drawn across the gap closes the right box for the next click; an
// uncalibrated file is refused with "file must be calibrated".
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/geometry/geos_judge.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"

using namespace korvane;

namespace {

const char* const kR2vHelpersPR = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# A sub-row of "Raster to vector": rest on the row until its menu shows, then
# click the entry; tried again while the menu has not opened.
r2vrow() {
  waitfor "xdotool mousemove --window \"\$wid\" 240 183; sleep 0.3; xdotool mousemove --window \"\$wid\" 245 183; sleep 0.7;
           [ \"\$(darkin 290 $(($1-6)) 120 12)\" -gt 10 ]"
  click 340 "$1"
}
# The file at row Y of the picker's TIFF list.
choosetif() {
  local f; f=$(win '^Choose monochrome image')
  clickin "$f" 322 87
  pickfile "$f" 300 "$1"
}
# Yellowish pixels of the preview: the result drawn over the scan.
yellow() { colourcount "$wid" 900x700+330+180 154 255 154 255 0 114; }
saveas() {
  click "$1" "$2"
  name '^Select or name new' "$3"
  waitfor "[ -s \"\$D/work/$3.dra\" ]"
}
)SH";

std::string wktOf(const TpolyXyValues& rings) {
  std::ostringstream s;
  s.precision(17);
  s << "POLYGON (";
  for (size_t r = 0; r < rings.size(); r++) {
    s << (r ? ",(" : "(");
    for (size_t k = 0; k < rings[r].size(); k++)
      s << (k ? "," : "") << rings[r][k].x << " " << rings[r][k].y;
    s << ")";
  }
  s << ")";
  return s.str();
}

} // namespace

TEST(ProgramR2v, EdgesThinnedAndFloodFromTheBitmapsSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const std::string dir = kvtest::freshDir("programr2v");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  const auto made =
      kvtest::runTool({"/usr/bin/python3", "-c",
                       "import numpy as np, sys\n"
                       "sys.path.insert(0, '" +
                           kvtest::sourceDir() +
                           "tests/utilities/bitmap')\n"
                           "import r2v_judge as j\n"
                           "a = np.zeros((120, 160), np.uint8)\n"
                           "a[20:24, 20:140] = 1; a[96:100, 20:140] = 1; a[20:100, 20:24] = 1\n"
                           "a[20:100, 136:140] = 1; a[20:100, 78:81] = 1\n"
                           "a[56:60, 136:140] = 0\n"
                           "j.write_tif('" +
                           work +
                           "a_scan.tif', a, nbits=1)\n"
                           "from osgeo import gdal\n"
                           "ds = gdal.GetDriverByName('GTiff').Create('" +
                           work +
                           "b_plain.tif', 16, 16, 1, gdal.GDT_Byte, ['NBITS=1'])\n"
                           "ds = None\n"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string steps = std::string(kR2vHelpersPR) + R"SH(
step start
start
waitfor menuup
step Utilities, Bitmaps
click 458 13
waitfor 'grep -q "Utilities sections: " "$log"'
click 100 81
waitfor sidestill
step an uncalibrated file
r2vrow 184
choosetif 166
waitfor 'grep -q "message: file must be calibrated" "$log"'
"$SHOT" root -o "$D/uncalibrated.png"
key Return
sleep 0.5
step Monochrome edges to vector
r2vrow 184
choosetif 148
waitfor 'grep -q "raster to vector 1 on .*a_scan.tif: 160 x 120" "$log"'
click 461 323
waitfor 'grep -q "executed method 1: [1-9]" "$log"'
waitfor '[ "$(yellow)" -gt 2000 ]'
shot "$D/edges.png"
saveas 401 323 edges
step Thinned monochrome to vector with Delete dangles
r2vrow 202
choosetif 148
waitfor 'grep -q "raster to vector 2 on" "$log"'
shot "$D/thinned-panel.png"
click 300 270
sleep 0.5
click 461 343
waitfor 'grep -q "executed method 2: [1-9]" "$log"'
shot "$D/thinned.png"
saveas 401 343 thinned
step Flood fill monochrome to vector
r2vrow 220
choosetif 148
waitfor 'grep -q "raster to vector 3 on" "$log"'
waitfor '[ "$(darkin 180 990 100 30)" -gt 20 ]'
shot "$D/flood-panel.png"
step a click in the left box adds its polygon
click 614 510
waitfor 'grep -q "flood added a polygon" "$log"'
step the line tool closes the gap of the right box
click 266 1010
sleep 0.5
click 1099 478
click 1099 532
click 1099 600 3
waitfor 'grep -q "r_utilityBm.Tr2vOptions.linesChanged 1" "$log"'
click 221 1010
sleep 0.5
click 937 510
waitfor '[ "$(grep -c "flood added a polygon" "$log")" -ge 2 ]'
shot "$D/flood.png"
saveas 461 299 flood
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;

  kvgeos::Geos geos;
  GEOSWKTReader* reader = GEOSWKTReader_create_r(geos.h);
  std::vector<GEOSGeometry*> owned;
  auto wkt = [&](const std::string& t) {
    owned.push_back(GEOSWKTReader_read_r(geos.h, reader, t.c_str()));
    return owned.back();
  };
  // GDAL's regions of the scan, with their colours.
  std::vector<std::pair<std::string, GEOSGeometry*>> ref;
  {
    const auto out = kvtest::runTool({"/usr/bin/python3",
                                      kvtest::sourceDir() + "tests/utilities/bitmap/r2v_judge.py",
                                      "polygonize", work + "a_scan.tif"});
    ASSERT_EQ(out.exitCode, 0) << out.err;
    std::istringstream in(out.out);
    for (std::string line; std::getline(in, line);)
      if (const size_t tab = line.find('\t'); tab != std::string::npos)
        ref.push_back({line.substr(0, tab), wkt(line.substr(tab + 1))});
  }
  ASSERT_EQ(ref.size(), 3u) << "frame, left box, the right box open to the outside";
  {
    SCOPED_TRACE("edges");
    TgobArray g;
    ASSERT_TRUE(readDrawingFile(g, work + "edges.dra"));
    ASSERT_EQ(g.count(), 3);
    std::vector<bool> used(ref.size(), false);
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      ASSERT_EQ(ob->obType(), o_polyGon);
      GEOSGeometry* ours = wkt(wktOf(ob->xy));
      bool matched = false;
      for (size_t k = 0; k < ref.size() && !matched; k++)
        if (!used[k] && GEOSEquals_r(geos.h, ours, ref[k].second) == 1) {
          used[k] = matched = true;
          EXPECT_EQ(ob->getdata("colour"), ref[k].first);
        }
      EXPECT_TRUE(matched) << "polygon " << i;
    }
  }
  const double mp = 2;
  {
    SCOPED_TRACE("thinned");
    TgobArray g;
    ASSERT_TRUE(readDrawingFile(g, work + "thinned.dra"));
    // The left box, and the frame holding the right box through its gap.
    ASSERT_EQ(g.count(), 2);
    for (int32_t i = 0; i < g.count(); i++) EXPECT_TRUE(geos.valid(g.getItem(i)->xy));
    double smallest = 1e300;
    for (int32_t i = 0; i < g.count(); i++)
      smallest = std::min(smallest, kvbits::polyArea(g.getItem(i)->xy));
    // Centre lines of the left box: columns 21.5 .. 79.5, rows 21.5 .. 97.5.
    EXPECT_NEAR(smallest, 58 * 76 * mp * mp, 0.03 * 58 * 76 * mp * mp);
  }
  {
    SCOPED_TRACE("flood");
    TgobArray g;
    ASSERT_TRUE(readDrawingFile(g, work + "flood.dra"));
    ASSERT_EQ(g.count(), 2);
    GEOSGeometry* left = wkt(wktOf(g.getItem(0)->xy));
    bool equal = false;
    for (const auto& p : ref) equal = equal || GEOSEquals_r(geos.h, left, p.second) == 1;
    EXPECT_TRUE(equal) << "the left box's polygon is GDAL's";
    // The right box closed by the line: 55 x 72 pixels less the line's.
    EXPECT_TRUE(geos.valid(g.getItem(1)->xy));
    EXPECT_NEAR(kvbits::polyArea(g.getItem(1)->xy), 55 * 72 * mp * mp, 0.03 * 55 * 72 * mp * mp);
  }
  for (GEOSGeometry* x : owned) geos.free(x);
  GEOSWKTReader_destroy_r(geos.h, reader);
}
