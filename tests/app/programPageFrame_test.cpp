// The page output of the assembled program (its headless road: a script
// adds a layer, loads a page and prints it to a georeferenced PDF, which
// poppler renders back): a road crossing the map box shows only inside the
// map frame; the collar round the frame is the same with and without it.
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A shapefile of two roads running 20 km across (412000, 301000), one
// west-east and one diagonal, on the National Grid.
bool pageFrameRoads(const std::string& file) {
  const std::string csv = "id,WKT\n1,\"LINESTRING(402000 301000,422000 301000)\"\n"
                          "2,\"LINESTRING(402000 291000,422000 311000)\"\n";
  if (!kvtest::writeFile(file + ".csv", csv)) return false;
  return kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", file, file + ".csv", "-oo",
                          "GEOM_POSSIBLE_NAMES=WKT", "-a_srs", "EPSG:27700"})
             .exitCode == 0;
}

// The page rendered by poppler at 10 pixels a mm; an empty bitmap when the
// program or poppler failed (the cause in `why`).
bool pageFramePrint(const std::string& dir, const std::string& stem, bool withRoads,
                    TdibSection& bm, std::string& why) {
  std::string script;
  if (withRoads) script += "command=add layer\nfilename=" + dir + "roads.shp\n";
  script += "command=load template\nfilename=" + dir + "page.ini\ncommand=print\nfilename=" + dir +
            stem + ".pdf\n";
  if (!kvtest::writeFile(dir + stem + ".script", script)) return false;
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + stem + ".script");
  if (r.exitCode != 0) {
    why = r.out;
    return false;
  }
  const auto p = kvtest::runTool(
      {"pdftoppm", "-r", "254", "-png", "-singlefile", dir + stem + ".pdf", dir + stem});
  if (p.exitCode != 0) {
    why = p.err;
    return false;
  }
  return readImage(dir + stem + ".png", bm);
}

} // namespace

TEST(ProgramPageFrame, ARoadCrossingTheMapBoxStaysInsideItsFrameInThePdf) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("pdftoppm");
  const std::string dir = kvtest::freshDir("program-pageframe");
  ASSERT_TRUE(pageFrameRoads(dir + "roads.shp"));
  // A map box 200 x 150 mm at (20, 20) at 1:25,000 with the default collar
  // (a 3 mm frame round the map, half-opaque white).
  const std::string page =
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n"
      "[furniture-1]\nparent=0\nid=1\nleft mm=20\ntop mm=20\nwidth mm=200\nheight mm=150\n"
      "line width=0.2\nline colour=-1\npanel colour=-1\npanel opacity=100\nedges=30\n"
      "type=map\nscale=25000\ncentre x=412000\ncentre y=301000\nspecify centre=yes\n"
      "specify scale=yes\ncollar type=2\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  TdibSection with, without;
  std::string why;
  ASSERT_TRUE(pageFramePrint(dir, "roads", true, with, why)) << why;
  ASSERT_TRUE(pageFramePrint(dir, "bare", false, without, why)) << why;
  ASSERT_EQ(with.width(), without.width());
  ASSERT_EQ(with.height(), without.height());
  const double ppmm = with.width() / 297.0;
  ASSERT_NEAR(ppmm, 10, 0.05);
  // The frame: the box less the 3 mm collar, grown by a pixel of rounding.
  const int32_t l = int32_t(std::floor(23 * ppmm)) - 1, t = int32_t(std::floor(23 * ppmm)) - 1;
  const int32_t r = int32_t(std::ceil(217 * ppmm)) + 1, b = int32_t(std::ceil(167 * ppmm)) + 1;
  int64_t inside = 0, outside = 0;
  for (int32_t y = 0; y < with.height(); ++y)
    for (int32_t x = 0; x < with.width(); ++x) {
      const TColorRef a = with.pixel(x, y), c = without.pixel(x, y);
      int32_t d = 0;
      for (int k = 0; k < 24; k += 8)
        d = std::max(d, std::abs(int32_t((a >> k) & 255) - int32_t((c >> k) & 255)));
      if (d <= 24) continue;
      (x >= l && x < r && y >= t && y < b ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 2000) << "the roads are drawn in the frame";
  EXPECT_EQ(outside, 0) << "pixels outside the map frame changed by the roads";
}
