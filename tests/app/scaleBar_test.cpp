// The scale bar's neat-scale menu rows and its slider's proposals.
#include <gtest/gtest.h>

#include "app/r_scaleBar.h"
#include "foundation/r_units.h"

using namespace korvane;

TEST(ScaleBar, NeatRowsAroundTheScale) {
  int32_t topy = 0;
  const std::vector<TscaleRow> rows = scaleBarNeatRows(10000, 7, topy);
  std::vector<int64_t> ids;
  for (const TscaleRow& r : rows) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{2000,  2500,  3000,  3500,  4000,  5000,  6000,
                                       7000,  7500,  8000,  9000,  10000, 12500, 15000,
                                       20000, 25000, 30000, 35000, 40000, 50000}));
  // The menu opens at the 1:10,000 row, counted after the rows above.
  EXPECT_EQ(topy, 7 + 11);
  EXPECT_EQ(rows.front().caption, Tunits().scalestr(2000));

  struct Case {
    const char* id;
    double scale;
    int64_t first, last;
  };
  const Case cases[] = {{"neat-1 between neat values", 11111, 2500, 50000},
                        {"neat-2 smallest", 1, 1, 5},
                        {"neat-3 largest", 1e10, 2000000000, 10000000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<TscaleRow> r = scaleBarNeatRows(c.scale, 0, topy);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front().id, c.first);
    EXPECT_EQ(r.back().id, c.last);
    ASSERT_GE(topy, 0);
    EXPECT_GE(double(r[size_t(topy)].id), c.scale);
  }
  EXPECT_TRUE(scaleBarNeatRows(0, 0, topy).empty());
  EXPECT_EQ(topy, -1);
}

TEST(ScaleBar, SliderProposals) {
  const Tunits u;
  struct Case {
    const char* id;
    double scale, fraction, want;
  };
  const Case cases[] = {
      {"slide-1 left end", 10000, 0, u.NeatScale(400)},
      {"slide-2 right end", 10000, 1, u.NeatScale(250000)},
      {"slide-3 middle", 10000, 0.5, 10000},
      {"slide-4 past the ends", 10000, 1.7, u.NeatScale(250000)},
      {"slide-5 no scale", 0, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_DOUBLE_EQ(scaleBarProposal(c.scale, c.fraction), c.want);
  }
  EXPECT_EQ(scaleBarProposal(10000, 0), 400);
  EXPECT_EQ(scaleBarProposal(10000, 1), 250000);
}
