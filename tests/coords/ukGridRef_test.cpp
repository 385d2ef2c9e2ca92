// British National Grid references and tile names: writing at every
// precision and form, reading back, tile names and boxes (checked against
// the image calibration that shares their reader) and the tile walk.
#include "coords/r_ukGridRef.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/r_georef.h"

using namespace korvane;

namespace {

constexpr double kRefInf = std::numeric_limits<double>::infinity();
constexpr double kRefNaN = std::numeric_limits<double>::quiet_NaN();

TEST(UkGridRef, writesEveryPrecisionAndForm) {
  const struct {
    const char* id;
    double x, y;
    int32_t figures;
    const char *subref, *spaces, *compact;
  } cases[] = {
      {"w-0", 537649.9, 179812.3, 0, "TQ 376798", "TQ 376 798", "TQ376798"},
      {"w-2", 537649.9, 179812.3, 2, "", "TQ37", "TQ37"},
      {"w-4", 537649.9, 179812.3, 4, "TQ 3779  (649, 812)", "TQ 37 79", "TQ3779"},
      {"w-6", 537649.9, 179812.3, 6, "TQ 376 798  (49, 12)", "TQ 376 798", "TQ376798"},
      {"w-8", 537649.9, 179812.3, 8, "TQ 3764 7981  (9, 2)", "TQ 3764 7981", "TQ37647981"},
      {"w-10", 537649.9, 179812.3, 10, "TQ 37649, 79812", "TQ 37649 79812", "TQ37649 79812"},
      {"w-letters", 537649.9, 179812.3, -1, "TQ", "TQ", "TQ"},
      {"w-odd", 537649.9, 179812.3, 3, "", "", ""},
      {"w-12", 537649.9, 179812.3, 12, "", "", ""},
      // Truncated, never rounded into the next square.
      {"edge-1", 599999.9, 199999.9, 10, "TQ 99999, 99999", "TQ 99999 99999", "TQ99999 99999"},
      {"edge-2", 599999.9, 199999.9, 4, "TQ 9999  (999, 999)", "TQ 99 99", "TQ9999"},
      // The published worked example.
      {"os-1", 651409, 313177, 10, "TG 51409, 13177", "TG 51409 13177", "TG51409 13177"},
      {"bands", 350000, 1150000, 2, "", "HT55", "HT55"},
      {"ojs", 650000, 1050000, 2, "", "JW55", "JW55"},
      // No range check: an easting of 1,200 km keeps the T column.
      {"far-east", 1200000, 100, 2, "", "TX00", "TX00"},
      {"negative", -1.5, 200, 6, "SV -000 002  (01, 00)", "SV -000 002", "SV-000002"},
      {"nan", kRefNaN, 0, 6, "", "", ""},
      {"inf", 0, -kRefInf, 6, "", "", ""},
      {"huge", 1e300, 0, -1, "", "", ""},
      {"beyond", 1e9 + 1, 0, 6, "", "", ""},
  };
  TukGridRef g;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(g.OScoord(c.x, c.y, c.figures, true, true), c.subref);
    EXPECT_EQ(g.OScoord(c.x, c.y, c.figures, true, false), c.subref);
    EXPECT_EQ(g.OScoord(c.x, c.y, c.figures, false, true), c.spaces);
    EXPECT_EQ(g.OScoord(c.x, c.y, c.figures, false, false), c.compact);
    EXPECT_EQ(g.OScoord(c.x, c.y, c.figures), c.subref);
    EXPECT_EQ(g.OScoord(c.x, c.y, c.figures, false), c.spaces);
  }
}

TEST(UkGridRef, readsReferences) {
  const struct {
    const char* ref;
    bool ok;
    double x, y;
    int32_t format; // lastFormat after the read (started at 99)
  } cases[] = {
      {"TQ 376 798", true, 537600, 179800, 6},
      {"TQ3764979812", true, 537649, 179812, 10},
      {"TQ37649 79812", true, 537649, 179812, 10},
      {"TQ", true, 500000, 100000, 99},
      {"TQ37", true, 530000, 170000, 2},
      {"TQ 37 79", true, 537000, 179000, 4},
      {"TQ 3764-7981", true, 537640, 179810, 8},
      {"TG 51409 13177", true, 651409, 313177, 10},
      {"JL50", true, 550000, 1200000, 2},
      {"OV 1 2", true, 510000, 520000, 2},
      {"tq 376 798", false, 0, 0, 99},
      {"Tq376798", false, 0, 0, 99}, // its q is dropped: T then 376798, 3 an unlettered square
      {"XQ", false, 0, 0, 99},
      {"XQ37", false, 0, 0, 99},
      {"XQ376798", false, 0, 0, 99},
      {"XQ3764979812", false, 0, 0, 99},
      {"TQ123", false, 0, 0, 99},
      {"TQ123456789012", false, 0, 0, 99},
      {"T", false, 0, 0, 99},
      {"", false, 0, 0, 99},
      {" , ", false, 0, 0, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    TukGridRef g;
    g.lastFormat = 99;
    double x = -1, y = -1;
    EXPECT_EQ(g.GridReftoXY(c.ref, x, y), c.ok);
    EXPECT_EQ(g.lastFormat, c.format);
    if (!c.ok) {
      EXPECT_EQ(x, -1);
      continue;
    }
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// Random points over the lettered squares, written at every precision in the
// forms that read back, give the south-west corner of the square holding them.
TEST(UkGridRef, randomPointsReadBackAsTheirSquaresCorner) {
  std::mt19937_64 rng(87);
  std::uniform_real_distribution<double> ex(0, 1000000), ny(0, 1500000);
  TukGridRef g;
  const struct {
    int32_t figures, wrote;
    double square;
  } precisions[] = {{0, 6, 100}, {2, 2, 10000}, {4, 4, 1000}, {6, 6, 100}, {8, 8, 10}, {10, 10, 1}};
  for (int i = 0; i < 10000; ++i) {
    const double x = ex(rng), y = ny(rng);
    for (const auto& p : precisions)
      for (const bool spaces : {false, true}) {
        const std::string ref = g.OScoord(x, y, p.figures, false, spaces);
        double rx = 0, ry = 0;
        g.lastFormat = 0;
        ASSERT_TRUE(g.GridReftoXY(ref, rx, ry)) << ref;
        ASSERT_EQ(g.lastFormat, p.wrote) << ref;
        ASSERT_EQ(rx, std::floor(x / p.square) * p.square) << ref << " of " << x;
        ASSERT_EQ(ry, std::floor(y / p.square) * p.square) << ref << " of " << y;
      }
    double rx = 0, ry = 0;
    ASSERT_TRUE(g.GridReftoXY(g.OScoord(x, y, -1), rx, ry));
    ASSERT_EQ(rx, std::floor(x / 100000) * 100000);
    ASSERT_EQ(ry, std::floor(y / 100000) * 100000);
  }
}

// Tile names: getTileSW's forms, getTileBox's longer ones, and the image
// calibration that reads names with the same reader agreeing on every row.
TEST(UkGridRef, tileNamesGiveTheirBoxes) {
  const struct {
    const char* name;
    bool sw;  // a getTileSW name
    bool box; // a getTileBox name
    double x1, y1, width;
  } cases[] = {
      {"TQ", true, true, 500000, 100000, 100000},
      {"TQ37", true, true, 530000, 170000, 10000},
      {"TQNE", true, true, 550000, 150000, 50000},
      {"TQ37NE", true, true, 535000, 175000, 5000},
      {"tq37sw", true, true, 530000, 170000, 5000},
      {"TQ3779", true, true, 537000, 179000, 1000},
      {"TQ3779NE", true, true, 537500, 179500, 500},
      {"TQ3779SW", true, true, 537000, 179000, 500},
      {"TQ37793", false, true, 537500, 179500, 500},
      {"TQ37790", false, true, 537000, 179000, 500},
      {"TQ37792", false, true, 537000, 179500, 500},
      {"TQ377921", false, true, 537500, 179250, 250},
      {"TQ3779nw", true, true, 537000, 179500, 500},
      {"53761798", false, true, 537600, 179800, 1000},
      {"HP", true, true, 400000, 1200000, 100000},
      {"TQ3779_scan", false, true, 537000, 179000, 1000},
      {"OV12", false, false, 0, 0, 0},
      {"JL50", false, false, 0, 0, 0},
      {"terrain", false, false, 0, 0, 0},
      {"1234", false, false, 0, 0, 0},
      {"TQ3", false, false, 0, 0, 0},
      {"TQ3X", false, false, 0, 0, 0},
      {"TQNX", false, false, 0, 0, 0},
      {"TQ37NX", false, false, 0, 0, 0},
      {"TQ377", false, false, 0, 0, 0},
      {"SI", false, false, 0, 0, 0},
      {"", false, false, 0, 0, 0},
  };
  TukGridRef g;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double x1 = -1, y1 = -1, w = -1;
    EXPECT_EQ(g.getTileSW(c.name, x1, y1, w), c.sw);
    if (c.sw) {
      EXPECT_EQ(x1, c.x1);
      EXPECT_EQ(y1, c.y1);
      EXPECT_EQ(w, c.width);
    } else {
      EXPECT_EQ(x1, -1);
    }
    double bx1 = -1, by1 = -1, bx2 = -1, by2 = -1;
    EXPECT_EQ(g.getTileBox(c.name, bx1, by1, bx2, by2), c.box);
    int32_t ix1 = -1, iy1 = -1, ix2 = -1, iy2 = -1;
    EXPECT_EQ(g.getTileBox(c.name, ix1, iy1, ix2, iy2), c.box);
    double cx1 = -1, cy1 = -1, cx2 = -1, cy2 = -1, mp = 0;
    EXPECT_EQ(
        OScalibration("/maps/" + std::string(c.name) + ".png", 200, 200, cx1, cy1, cx2, cy2, mp),
        c.box);
    if (!c.box) continue;
    EXPECT_EQ(bx1, c.x1);
    EXPECT_EQ(by1, c.y1);
    EXPECT_EQ(bx2, c.x1 + c.width);
    EXPECT_EQ(by2, c.y1 + c.width);
    EXPECT_EQ(ix1, int32_t(c.x1));
    EXPECT_EQ(iy2, int32_t(c.y1 + c.width));
    EXPECT_EQ(cx1, bx1);
    EXPECT_EQ(cy1, by1);
    EXPECT_EQ(cx2, bx2);
    EXPECT_EQ(cy2, by2);
  }
  // File names in any folder; only what comes before the first dot counts.
  double x1 = 0, y1 = 0, w = 0;
  EXPECT_TRUE(g.getTileSW("C:\\data\\tiles\\TQ37NE.asc", x1, y1, w));
  EXPECT_EQ(x1, 535000);
  EXPECT_EQ(w, 5000);
  EXPECT_TRUE(g.getTileSW("/data/TQ37NE.gz.asc", x1, y1, w));
  EXPECT_EQ(y1, 175000);
  // Four-character names take the cell width they are given.
  g.cell = 20000;
  EXPECT_TRUE(g.getTileSW("TQ37", x1, y1, w));
  EXPECT_EQ(w, 20000);
}

TEST(UkGridRef, namesTilesFromTheirCorners) {
  const struct {
    int32_t x, y, width;
    const char* name;
  } cases[] = {
      {537000, 179000, 100000, "TQ"},   {530000, 170000, 10000, "TQ37"},
      {535000, 175000, 5000, "TQ37NE"}, {530000, 175000, 5000, "TQ37NW"},
      {535000, 170000, 5000, "TQ37SE"}, {537000, 179000, 1000, "TQ3779"},
      {535000, 175000, 2000, ""},       {535000, 175000, 0, ""},
  };
  TukGridRef g;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(g.getTileName(c.x, c.y, c.width), c.name);
    double x1 = 0, y1 = 0, w = 0;
    if (*c.name && c.width != 100000) {
      ASSERT_TRUE(g.getTileSW(c.name, x1, y1, w));
      EXPECT_EQ(w, c.width);
    }
  }
}

TEST(UkGridRef, walksTheTilesMeetingABox) {
  const struct {
    const char* id;
    double x1, y1, x2, y2;
    int32_t width;
    std::vector<std::string> tiles;
  } cases[] = {
      {"two", 530500, 170500, 541000, 171000, 10000, {"TQ37", "TQ47"}},
      {"west-edge", 530500, 170500, 540000, 171000, 10000, {"TQ37"}},
      {"rows", 535500, 175500, 536500, 176500, 1000, {"TQ3575", "TQ3675", "TQ3576", "TQ3676"}},
      {"quarters", 530000, 170000, 540000, 180000, 5000, {"TQ37SW", "TQ37SE", "TQ37NW", "TQ37NE"}},
      {"line", 530500, 170500, 530500, 171000, 10000, {"TQ37"}},
      {"reversed", 530500, 170500, 529000, 171000, 10000, {}},
      {"width-0", 530500, 170500, 541000, 171000, 0, {}},
      {"width-neg", 530500, 170500, 541000, 171000, -10000, {}},
      {"nan", kRefNaN, 170500, 541000, 171000, 10000, {}},
      {"inf", 0, 0, kRefInf, 171000, 1000, {}},
      {"neg-inf", -kRefInf, 0, 0, 1000, 1000, {}},
      {"too-many", 0, 0, 1e7, 1e7, 1000, {}}, // 10^8 tiles
      {"far", 1e300, 1e300, 1e300 + 1e290, 1e300 + 1e290, 1000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TukGridRef g;
    std::vector<std::string> got;
    g.EnumerateTiles(c.x1, c.y1, c.x2, c.y2, c.width, [&](TzqObject* sender) {
      EXPECT_EQ(sender, &g);
      got.push_back(g.pendingTile);
    });
    EXPECT_EQ(got, c.tiles);
  }
}

} // namespace
