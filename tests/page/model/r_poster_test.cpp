// Poster sheets: the layout of sheets over a page larger than the paper,
// hostile trims and overlaps, and selections kept across layouts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "page/model/r_poster.h"

using namespace korvane;

namespace {

struct PosterCase {
  const char* id;
  double width, height, sheetW, sheetH, trim, overlap;
  int32_t cols, rows;
  bool fallback; // one sheet with a message
};

} // namespace

TEST(Poster, LayoutsAsATable) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const PosterCase cases[] = {
      {"fits-1", 200, 280, 210, 297, 10, 10, 1, 1, false},
      {"wide-3", 500, 280, 210, 297, 10, 10, 3, 1, false},
      {"both-2x2", 400, 500, 210, 297, 10, 10, 3, 2, false},
      {"exact-paper", 210, 297, 210, 297, 10, 10, 1, 1, false},
      {"hostile-trim-200", 500, 280, 210, 297, 200, 10, 1, 1, true},
      {"hostile-overlap", 500, 280, 210, 297, 10, 400, 1, 1, true},
      {"trim-equal-half", 500, 280, 210, 297, 100, 10, 1, 1, true},
      {"over-1000", 1e6, 1e6, 210, 297, 10, 10, 1, 1, true},
      {"huge", 1e300, 280, 210, 297, 10, 10, 1, 1, true},
      {"infinite", inf, 280, 210, 297, 10, 10, 1, 1, true},
      {"nan-trim", 500, 280, 210, 297, std::nan(""), 10, 1, 1, true},
      {"negative-trim", 500, 280, 210, 297, -5, 10, 1, 1, true},
      {"zero-sheet", 500, 280, 0, 297, 10, 10, 1, 1, true},
      // A trim and overlap that leave one sheet a sliver still lay out.
      {"sliver", 250, 280, 210, 297, 50, 108, 0, 1, false},
  };
  for (const PosterCase& c : cases) {
    SCOPED_TRACE(c.id);
    TposterData d;
    d.posterwidth = c.width;
    d.posterHeight = c.height;
    d.maxpagewidthmm = c.sheetW;
    d.maxpageHeightmm = c.sheetH;
    const auto t0 = std::chrono::steady_clock::now();
    d.getDefaults(c.trim, c.overlap);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    if (c.cols > 0) {
      EXPECT_EQ(d.cols, c.cols);
    }
    EXPECT_EQ(d.rows, c.rows);
    EXPECT_EQ(d.count(), d.cols * d.rows);
    EXPECT_EQ(!d.message.empty(), c.fallback) << d.message;
    EXPECT_LE(d.count(), TposterData::kMaxPosterSheets);
    if (c.fallback) {
      EXPECT_EQ(d.count(), 1);
      continue;
    }
    // The panes tile the page: the last column ends at the right edge, the
    // last row at the bottom, and each pane's printed part fits its sheet.
    for (int32_t i = 0; i < d.count(); ++i) {
      const paneRec p = d.getItem(i);
      EXPECT_EQ(p.colnum + p.rownum * d.cols, i);
      if (p.isRight) {
        EXPECT_EQ(p.right, c.width);
      }
      if (p.isBottom) {
        EXPECT_EQ(p.bottom, 0);
      }
      EXPECT_LE(p.right2 - p.left2, c.sheetW + 1e-9);
      EXPECT_LE(p.top2 - p.bottom2, c.sheetH + 1e-9);
      EXPECT_LT(p.left, p.right);
      EXPECT_LT(p.bottom, p.top);
    }
  }
}

TEST(Poster, ThreeColumnsOfTheWidePageAndTheSharedEdge) {
  TposterData d;
  d.posterwidth = 500;
  d.posterHeight = 280;
  d.getDefaults(10, 10);
  ASSERT_EQ(d.count(), 3);
  const double own[3][2] = {{10, 195}, {195, 375}, {375, 500}};
  const double grown[3][2] = {{10, 200}, {190, 380}, {370, 500}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const paneRec p = d.getItem(i);
    EXPECT_DOUBLE_EQ(p.left, own[i][0]);
    EXPECT_DOUBLE_EQ(p.right, own[i][1]);
    EXPECT_DOUBLE_EQ(p.left2, grown[i][0]);
    EXPECT_DOUBLE_EQ(p.right2, grown[i][1]);
    EXPECT_EQ(p.top, 280);
    EXPECT_EQ(p.bottom, 0);
    EXPECT_EQ(p.top2, 280);
    EXPECT_EQ(p.bottom2, 0);
  }
  // The shared edge belongs to the left pane; outside every pane: none.
  EXPECT_EQ(d.inPane(195, 100), 0);
  EXPECT_EQ(d.inPane(196, 100), 1);
  EXPECT_EQ(d.inPane(5, 100), -1);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  d.getPane(2, 0, x1, y1, x2, y2);
  EXPECT_EQ(x1, 375);
  EXPECT_EQ(x2, 500);
  EXPECT_EQ(y2, 280);
  // The 200 x 280 page fits one sheet with no trim or overlap.
  TposterData one;
  one.posterwidth = 200;
  one.posterHeight = 280;
  one.getDefaults(10, 10);
  ASSERT_EQ(one.count(), 1);
  const paneRec p = one.getItem(0);
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.right, 200);
  EXPECT_EQ(p.top, 280);
  EXPECT_EQ(p.bottom, 0);
  EXPECT_EQ(p.left2, 0);
  EXPECT_EQ(p.right2, 200);
}

TEST(Poster, SelectionsSurviveARelayout) {
  TposterData d;
  EXPECT_TRUE(d.AllSelected());
  EXPECT_EQ(d.getSelCount(), 0);
  d.posterwidth = 500;
  d.posterHeight = 280;
  d.getDefaults(10, 10);
  d.setSel(1, true);
  EXPECT_EQ(d.getSelCount(), 1);
  EXPECT_FALSE(d.AllSelected());
  d.posterwidth = 350; // two columns now
  d.getDefaults(10, 10);
  ASSERT_EQ(d.count(), 2);
  EXPECT_TRUE(d.getSel(1));
  EXPECT_FALSE(d.getSel(0));
  d.setSel(0, true);
  EXPECT_TRUE(d.AllSelected());
  // A hostile layout falls back to one sheet and keeps the first selection.
  d.getDefaults(200, 10);
  ASSERT_EQ(d.count(), 1);
  EXPECT_TRUE(d.getSel(0));
  EXPECT_FALSE(d.message.empty());
}
