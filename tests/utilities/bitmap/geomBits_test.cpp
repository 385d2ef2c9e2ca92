// The raster-to-vector converter on small bitmaps drawn in text: the point
// store, thinning and tracing, pixel-to-world placement, temporary lines,
// colour regions, limits and abort.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"
#include "utilities/bitmap/r_geomBits.h"

using namespace korvane;
using kvbits::monoFromText;
using kvbits::setBits;

namespace {

int32_t setCount(const TdibSection& bm) {
  int32_t n = 0;
  for (int32_t r = 0; r < bm.height(); r++)
    for (int32_t c = 0; c < bm.width(); c++) n += kvbits::bit(bm, c, r);
  return n;
}

} // namespace

TEST(PolyPts, NodesBlocksAndNumbering) {
  TpolyPts s;
  // pts-1: a one-point row has one node at both ends, count 2.
  s.newRow();
  s.add(10, 10);
  s.setEndNode(0);
  ASSERT_EQ(s.node.size(), 1u);
  EXPECT_EQ(s.a[0].startNode, s.a[0].endNode);
  EXPECT_EQ(s.node[0].count, 2);
  // pts-2: a first point within one pixel (diagonally) of a node is stored at
  // it; the row before is settled when the next one starts.
  s.clear();
  s.newRow();
  s.add(10, 10);
  s.add(15, 10);
  s.newRow();
  s.add(11, 11);
  s.add(20, 20);
  uint16_t x = 0, y = 0;
  s.getXY(1, 0, x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(s.node[0].count, 2);
  EXPECT_EQ(s.a[0].endNode, 1);
  // Two pixels away makes a node of its own; of two nodes in reach the lower
  // numbered one wins.
  s.newRow();
  s.add(12, 10);
  s.getXY(2, 0, x, y);
  EXPECT_EQ(x, 12);
  s.newRow();
  s.add(11, 10);
  s.getXY(3, 0, x, y);
  EXPECT_EQ(x, 10) << "the first node in reach, not the nearest";
  // pts-3: the 1,000,001st point opens the second block and reads back.
  s.clear();
  s.newRow();
  for (uint32_t i = 0; i <= TpolyPts::blockPoints; i++)
    ASSERT_TRUE(s.add(uint16_t(i % 60000), uint16_t(i / 60000)));
  EXPECT_EQ(s.blockCount(), 2u);
  s.getXY(0, int32_t(TpolyPts::blockPoints), x, y);
  EXPECT_EQ(x, TpolyPts::blockPoints % 60000);
  EXPECT_EQ(y, TpolyPts::blockPoints / 60000);
  s.getXY(0, 999999, x, y);
  EXPECT_EQ(x, 999999 % 60000);
  // pts-4: clear starts numbering again at 0.
  s.clear();
  EXPECT_EQ(s.newRow(), 0);
  EXPECT_EQ(s.a[0].start, 0u);
  EXPECT_EQ(s.pointCount(), 0u);
}

TEST(Thin, ThePartsCases) {
  Tr2v r2v;
  {
    SCOPED_TRACE("thin-1: a 2 x 2 block goes in the first pass");
    auto bm = monoFromText({".....", ".##..", ".##..", "....."});
    r2v.Thin(*bm, 1);
    EXPECT_EQ(setCount(*bm), 0);
  }
  {
    SCOPED_TRACE("thin-2: an isolated pixel is cleared by the corner pass");
    auto bm = monoFromText({"...", ".#.", "..."});
    r2v.Thin(*bm, 2);
    EXPECT_EQ(setCount(*bm), 0);
  }
  {
    SCOPED_TRACE("thin-6: a diagonal stroke two pixels thick keeps its length, connected");
    // Zhang and Suen's own conditions eat it from both ends down to two pixels.
    auto bm = monoFromText({"............", ".##.........", "..##........", "...##.......",
                            "....##......", ".....##.....", "......##....", ".......##...",
                            "........##..", "............"});
    r2v.Thin(*bm, 1);
    r2v.Thin(*bm, 2);
    int32_t first = 99, last = -1, lonely = 0;
    for (int32_t r = 0; r < bm->height(); r++)
      for (int32_t c = 0; c < bm->width(); c++) {
        if (!kvbits::bit(*bm, c, r)) continue;
        first = std::min(first, c);
        last = std::max(last, c);
        int32_t n = 0;
        for (int32_t dr = -1; dr <= 1; dr++)
          for (int32_t dc = -1; dc <= 1; dc++)
            if ((dr || dc) && c + dc >= 0 && r + dr >= 0 && c + dc < bm->width() &&
                r + dr < bm->height())
              n += kvbits::bit(*bm, c + dc, r + dr);
        lonely += n == 0;
      }
    EXPECT_LE(first, 2);
    EXPECT_GE(last, 8);
    EXPECT_EQ(lonely, 0);
    EXPECT_GE(setCount(*bm), 8);
  }
  {
    SCOPED_TRACE("thin-3: a ring is one closed row with its end node counted twice");
    auto bm = monoFromText({"..........", "..#####...", ".#.....#..", ".#.....#..", ".#.....#..",
                            "..#####...", ".........."});
    r2v.Thin(*bm, 1);
    r2v.Thin(*bm, 2);
    r2v.ThinnedToVec(*bm, 0, 0, 1, nullptr);
    ASSERT_EQ(r2v.a->rowcount(), 0);
    ASSERT_EQ(r2v.b->rowcount(), 1);
    const PointRec& row = r2v.b->a[0];
    uint16_t x1, y1, x2, y2;
    r2v.b->getXY(0, 0, x1, y1);
    r2v.b->getXY(0, int32_t(row.count) - 1, x2, y2);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    EXPECT_EQ(row.startNode, row.endNode);
    EXPECT_EQ(r2v.b->node[size_t(row.startNode)].count, 2);
    EXPECT_FALSE(row.deleted);
    EXPECT_EQ(setCount(*bm), 0) << "tracing consumes the pixels";
  }
  {
    SCOPED_TRACE("thin-4: an open line goes with its dangles");
    auto bm = monoFromText({"..........", ".########.", ".........."});
    TgobArray g;
    g.add(o_line, Txyvalues{{0, 0}, {1, 1}});
    r2v.deleteDangles = true;
    EXPECT_FALSE(r2v.convert(*bm, 0, 3, 1, &g));
    EXPECT_EQ(r2v.error, err_empty);
    EXPECT_EQ(g.count(), 0);
    auto kept = monoFromText({"..........", ".########.", ".........."});
    r2v.deleteDangles = false;
    EXPECT_TRUE(r2v.convert(*kept, 0, 3, 1, &g));
    EXPECT_EQ(g.count(), 1);
    r2v.deleteDangles = true;
  }
  {
    SCOPED_TRACE("thin-5: a small loop at a junction goes, the branches stay");
    // A cross whose centre carries a tiny loop of 4 pixels.
    auto bm = monoFromText({"....#....", "....#....", "....#....", "...#.#...", "####.####",
                            "...#.#...", "....#....", "....#....", "....#...."});
    r2v.deleteDangles = false;
    r2v.tidyLines = false;
    TgobArray g;
    EXPECT_TRUE(r2v.convert(*bm, 0, 9, 1, &g));
    for (int32_t i = 0; i < r2v.a->rowcount(); i++) {
      const PointRec& row = r2v.a->a[size_t(i)];
      uint16_t x1, y1, x2, y2;
      r2v.a->getXY(i, 0, x1, y1);
      r2v.a->getXY(i, int32_t(row.count) - 1, x2, y2);
      if (row.count <= 5 && x1 == x2 && y1 == y2) {
        EXPECT_TRUE(row.deleted) << "row " << i;
      }
    }
    for (int32_t i = 0; i < g.count(); i++) {
      const Txyvalues& xy = g.getItem(i)->xy[0];
      EXPECT_FALSE(xy.size() <= 5 && xy.front() == xy.back()) << "a short loop survived";
    }
    EXPECT_GE(g.count(), 4) << "the four arms";
    r2v.deleteDangles = true;
    r2v.tidyLines = true;
  }
}

// Traced centre-line points lie at the centres of foreground pixels.
TEST(ThinnedToVec, PointsLieAtPixelCentres) {
  const std::vector<std::string> art = {"............", ".##########.", ".#........#.",
                                        ".#........#.", ".#........#.", ".##########.",
                                        "............"};
  auto bm = monoFromText(art);
  Tr2v r2v;
  r2v.tidyLines = false;
  const double left = 1000.25, top = 5000.75, mp = 0.5;
  TgobArray g;
  ASSERT_TRUE(r2v.convert(*bm, left, top, mp, &g));
  ASSERT_EQ(g.count(), 1);
  std::set<std::pair<int, int>> seen;
  for (const xyrec& p : g.getItem(0)->xy[0]) {
    const double c = (p.x - left) / mp - 0.5, r = (top - p.y) / mp - 0.5;
    EXPECT_NEAR(c, std::round(c), 1e-9);
    EXPECT_NEAR(r, std::round(r), 1e-9);
    const int ci = int(std::lround(c)), ri = int(std::lround(r));
    ASSERT_TRUE(ri >= 0 && ri < int(art.size()) && ci >= 0 && ci < int(art[0].size()));
    EXPECT_EQ(art[size_t(ri)][size_t(ci)], '#') << ci << "," << ri;
    seen.insert({ci, ri});
  }
  EXPECT_GE(seen.size(), 20u) << "the whole ring, corners may be cut";
}

// A temporary line through the centres of a one-pixel gap closes that gap in
// both conversions; without it the ring stays open.
TEST(TempLines, ALineThroughTheGapsCentresClosesIt) {
  const std::vector<std::string> art = {"..........", ".########.", ".#......#.", ".#......#.",
                                        ".#........", ".#......#.", ".########.", ".........."};
  const double left = 200, top = 100, mp = 2;
  // The gap is column 8, row 4: its centre.
  const double gx = left + 8.5 * mp, gy = top - 4.5 * mp;
  for (int method = 0; method < 2; method++) {
    SCOPED_TRACE(method == 0 ? "thinned" : "simple");
    for (int withLine = 0; withLine < 2; withLine++) {
      SCOPED_TRACE(withLine ? "with the line" : "without");
      auto bm = monoFromText(art);
      TgobArray temp;
      temp.add(o_line, Txyvalues{{gx, gy + 0.4 * mp}, {gx, gy - 0.4 * mp}});
      Tr2v r2v;
      r2v.asPolys = true;
      r2v.withBounds = false;
      r2v.tidyLines = false;
      r2v.deleteDangles = true;
      r2v.RemoveSelfBorders = false;
      if (withLine) r2v.tempLines = &temp;
      TgobArray g;
      if (method == 0) {
        r2v.convert(*bm, left, top, mp, &g);
        EXPECT_EQ(g.count(), withLine ? 1 : 0);
      } else {
        r2v.simple(*bm, left, top, mp, g);
        // The closed ring encloses a white region of 6 x 4 pixels.
        int inner = 0;
        for (int32_t i = 0; i < g.count(); i++)
          if (g.getItem(i)->getdata("colour") == "16777215" &&
              std::fabs(kvbits::polyArea(g.getItem(i)->xy) - 24 * mp * mp) < 1e-6)
            inner++;
        EXPECT_EQ(inner, withLine ? 1 : 0);
      }
      if (withLine) {
        EXPECT_TRUE(kvbits::bit(*bm, 8, 4) || method == 0);
      }
    }
  }
}

TEST(Limits, LargeImagesAreRefusedWithTheirSize) {
  TdibSection bm(70000, 10, 1);
  ASSERT_TRUE(bm.ok());
  Tr2v r2v;
  TgobArray g;
  g.add(o_line, Txyvalues{{0, 0}, {1, 1}});
  EXPECT_FALSE(r2v.convert(bm, 0, 10, 1, &g));
  EXPECT_EQ(r2v.error, err_toolarge);
  EXPECT_NE(r2v.message.find("70000 x 10"), std::string::npos) << r2v.message;
  EXPECT_FALSE(r2v.simple(bm, 0, 10, 1, g));
  EXPECT_EQ(r2v.error, err_toolarge);
  EXPECT_EQ(g.count(), 1) << "the result drawing stays as it was";
}

TEST(Simple, DepthsAndOneColourImages) {
  Tr2v r2v;
  r2v.asPolys = true;
  TgobArray g;
  {
    SCOPED_TRACE("32 bits refused");
    TdibSection bm(4, 4, 32);
    g.add(o_line, Txyvalues{{0, 0}, {1, 1}});
    EXPECT_FALSE(r2v.simple(bm, 0, 4, 1, g));
    EXPECT_EQ(g.count(), 0);
  }
  for (bool bounds : {false, true}) {
    SCOPED_TRACE(bounds ? "one colour with bounds" : "one colour without bounds");
    TdibSection bm(5, 3, 24);
    bm.fill(0xFF0000); // a colour value: blue in the high byte
    r2v.withBounds = bounds;
    const bool ok = r2v.simple(bm, 0, 3, 1, g);
    EXPECT_EQ(ok, bounds);
    ASSERT_EQ(g.count(), bounds ? 1 : 0);
    if (bounds) {
      EXPECT_EQ(g.getItem(0)->getdata("colour"), "16711680");
      EXPECT_DOUBLE_EQ(kvbits::polyArea(g.getItem(0)->xy), 15);
    }
  }
}

// The colour of a one-bit region is its palette entry's, whichever way round
// the palette is.
TEST(Simple, OneBitColoursFollowThePalette) {
  for (bool whiteIsZero : {false, true}) {
    SCOPED_TRACE(whiteIsZero ? "white is 0" : "black is 0");
    auto bm = monoFromText({"......", ".##...", ".##...", "......"});
    if (!whiteIsZero) {
      // Same picture, bits and palette both inverted.
      for (int32_t r = 0; r < bm->height(); r++)
        for (int32_t c = 0; c < bm->width(); c++) setBits(*bm, c, r, !kvbits::bit(*bm, c, r));
      bm->palette() = {0x000000, 0xFFFFFF};
    }
    Tr2v r2v;
    r2v.asPolys = true;
    r2v.withBounds = true;
    TgobArray g;
    ASSERT_TRUE(r2v.simple(*bm, 0, 4, 1, g));
    ASSERT_EQ(g.count(), 2);
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      const bool small = std::fabs(kvbits::polyArea(ob->xy) - 4) < 1e-9;
      EXPECT_EQ(ob->getdata("colour"), small ? "0" : "16777215");
    }
  }
}

TEST(Simple, JunctionsAndSmallPolygons) {
  {
    SCOPED_TRACE("four values at a corner split the lines there");
    TdibSection bm(2, 2, 24);
    bm.setPixel(0, 0, 0x0000FF);
    bm.setPixel(1, 0, 0x00FF00);
    bm.setPixel(0, 1, 0xFF0000);
    bm.setPixel(1, 1, 0xFFFFFF);
    Tr2v r2v;
    r2v.asPolys = false;
    TgobArray g;
    ASSERT_TRUE(r2v.simple(bm, 0, 2, 1, g));
    // Four boundaries leave the centre corner (1, 1), each ending there.
    int atCentre = 0;
    for (int32_t i = 0; i < g.count(); i++) {
      const Txyvalues& xy = g.getItem(i)->xy[0];
      atCentre += (xy.front() == xyrec{1, 1}) + (xy.back() == xyrec{1, 1});
      for (size_t k = 1; k + 1 < xy.size(); k++) EXPECT_FALSE(xy[k] == (xyrec{1, 1}));
    }
    EXPECT_EQ(atCentre, 4);
  }
  {
    SCOPED_TRACE("two diagonal pairs make a junction too");
    auto bm = monoFromText({"#.", ".#"});
    Tr2v r2v;
    r2v.withBounds = true;
    r2v.asPolys = true;
    TgobArray g;
    ASSERT_TRUE(r2v.simple(*bm, 0, 2, 1, g));
    EXPECT_EQ(g.count(), 4) << "each pixel its own region (4-connected)";
  }
  {
    SCOPED_TRACE("smallestPolyPixels N keeps N, deletes N - 1, removes holes of N - 1");
    // A 3-pixel blob, a 2-pixel blob, and a ring of black around a 2-pixel hole.
    auto bm = monoFromText({"..........", ".###......", "......##..", "..........", ".####.....",
                            ".#..#.....", ".####.....", ".........."});
    Tr2v r2v;
    r2v.withBounds = true;
    r2v.asPolys = true;
    r2v.smallestPolyPixels = 3;
    TgobArray g;
    ASSERT_TRUE(r2v.simple(*bm, 0, 8, 1, g));
    std::multiset<double> areas;
    int holes = 0;
    for (int32_t i = 0; i < g.count(); i++) {
      areas.insert(std::round(kvbits::polyArea(g.getItem(i)->xy)));
      holes += int(g.getItem(i)->xy.size()) - 1;
    }
    EXPECT_EQ(areas.count(3), 1u) << "the 3-pixel blob is kept";
    EXPECT_EQ(areas.count(2), 0u) << "2-pixel blob and hole deleted";
    EXPECT_EQ(areas.count(12), 1u) << "the ring, its hole removed";
    // The background lost its holes of 3-pixel blobs? No: 3 is kept, so the
    // background keeps the holes of the blob and of the ring.
    EXPECT_EQ(holes, 2) << "the 2-pixel blob's hole in the background goes";
  }
}

// Escape (the abort flag) stops both conversions of a 10,000 x 10,000 scan at
// the next row and leaves the result drawing as it was.
TEST(Abort, StopsAtTheNextRowAndKeepsTheResult) {
  constexpr int32_t n = 10000;
  for (int method = 0; method < 2; method++) {
    SCOPED_TRACE(method == 0 ? "thinned" : "simple");
    TdibSection bm(n, n, 1);
    bm.palette() = {0xFFFFFF, 0x000000};
    for (int32_t r = 10; r < n - 10; r += 20)
      for (int32_t c = 0; c < n; c++) setBits(bm, c, r, true);
    Tr2v r2v;
    r2v.asPolys = true;
    r2v.withBounds = true;
    TgobArray g;
    g.add(o_line, Txyvalues{{0, 0}, {1, 1}});
    int rows = 0;
    r2v.onPercent = [&](TzqObject*) {
      if (++rows == 3) os.setabort(true);
    };
    const bool ok = method == 0 ? r2v.convert(bm, 0, n, 1, &g) : r2v.simple(bm, 0, n, 1, g);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r2v.error, err_abort);
    EXPECT_EQ(g.count(), 1);
    // One percentage step is 100 rows (50 in simple's scan): none after the abort.
    EXPECT_LE(rows, 3) << "progress went on after the abort";
    os.setabort(false);
  }
}
