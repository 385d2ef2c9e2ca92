// Grid references, map-scale texts, neat scales and grid spacing of `units`.
#include <cmath>
#include <random>

#include "foundation/r_base.h"
#include "foundation/r_units.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct GridFixture : ::testing::Test {
  void SetUp() override {
    createOs();
    osNumbers().decimalseparator = ".";
    osNumbers().thousandseparator = ",";
    osNumbers().UKformatDecimals = false;
    u = std::make_unique<Tunits>();
  }
  void TearDown() override { freeOs(); }
  std::unique_ptr<Tunits> u;
};

} // namespace

TEST_F(GridFixture, writeReferences) {
  struct Case {
    const char* id;
    double e, n;
    int32_t format;
    const char* expected;
  } cases[] = {
      {"os10-origin", 0, 0, u_os10, "SV0000000000"},
      {"os4", 651000, 310000, u_os4, "TG5110"},
      {"os6-north", 400000, 1200000, u_os6, "HP000000"},
      {"os10-negative", -1000, 50000, u_os10, "SV-0100050000"},
      {"os6", 123456, 234567, u_os6, "SM235346"},
      {"os6-gap", 123456, 234567, u_os6_gap, "SM 235 346"},
      {"os10", 123456, 234567, u_os10, "SM2345634567"},
      {"parcel", 123456, 234567, u_os_parcel, "4556"},
      {"parcel-example", 12345, 67890, u_os_parcel, "3489"},
      {"os8-gap", 123456, 234567, u_os8_gap, "SM 2346 3457"},
      {"os10-gap", 530000, 180000, u_os10_gap, "TQ 30000 80000"},
      {"half-even", 250, 350, u_os6, "SV002004"},
      {"carry-to-next-square", 99960, 199990, u_os6, "SM000000"},
      {"north-east", 612345, 1012345, u_os8, "JW12341234"},
      {"nan", std::nan(""), 0, u_os6, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(u->OrdnanceSurveyStr(c.e, c.n, c.format), c.expected);
  }
}

TEST_F(GridFixture, readReferences) {
  struct Case {
    const char* text;
    bool ok;
    double x, y;
  } cases[] = {
      {"sv 123 456", true, 12300, 45600},
      {"TG5110", true, 651000, 310000},
      {"SV1234", true, 12000, 34000},
      {"SV 12 34", true, 12000, 34000},
      {"SV 12345 67890", true, 12345, 67890},
      {"TQ 30 80", true, 530000, 180000},
      {"TQ\t30\t80", true, 530000, 180000}, // a tab reads as a blank
      {"\tSV\t123 456\t", true, 12300, 45600},
      {"SV12345", true, 12000, 34000}, // an odd last digit is ignored
      {"SV123456", true, 12300, 45600},
      {"SV12345678", true, 12340, 56780},
      {"SV1234567890", true, 12345, 67890},
      {"HP000000", true, 400000, 1200000},
      {"NT 25 73", true, 325000, 673000},
      {"SI1234", true, 12000, 34000}, // a second character outside the letters adds nothing
      {"SVab12", true, 0, 12000},     // a half that is not a number counts as 0
      {"OV1234", false, 0, 0},
      {"J 12 34", false, 0, 0},
      {"SV1", false, 0, 0},
      {"SV", false, 0, 0},
      // halves of one digit name no square of the grid, also where the
      // second letter is missing
      {"SV12", false, 0, 0},
      {"SV123", false, 0, 0},
      {"sv 1 2", false, 0, 0},
      {"S1234", false, 0, 0},
      {"", false, 0, 0},
      {"SV123456789012", false, 0, 0},
      // a digit group that is no finite number, or lies outside its square
      {"SV1e991e99", false, 0, 0},
      {"SV99e399e3", false, 0, 0},
      {"SV9e9999e999", false, 0, 0},
      {"SVNANNAN", false, 0, 0},
      {"SVINFINF", false, 0, 0},
      {"SV-5-5", true, -5000, -5000}, // a signed group inside the square still reads
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double x = -1, y = -1;
    EXPECT_EQ(u->OrdnanceSurveyToXY(c.text, x, y), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(x, c.x);
      EXPECT_DOUBLE_EQ(y, c.y);
    }
  }
}

// Every point of the land squares written to the metre reads back within
// half a metre, and the coarser formats give the south-west corner of the
// square that holds the rounded point.
TEST_F(GridFixture, randomRoundTrip) {
  std::mt19937_64 rng(20261216);
  std::uniform_real_distribution<double> east(0, 700000), north(0, 1300000);
  int tested = 0;
  for (int k = 0; tested < 100000 && k < 1000000; ++k) {
    const double e = east(rng), n = north(rng);
    if (e >= 499000 && n >= 499000) continue; // the sea squares O and J are not read
    ++tested;
    const std::string ref = u->OrdnanceSurveyStr(e, n, k % 2 ? u_os10 : u_os10_gap);
    double x = 0, y = 0;
    ASSERT_TRUE(u->OrdnanceSurveyToXY(ref, x, y)) << ref;
    ASSERT_LE(std::fabs(x - e), 0.5 + 1e-6) << ref << " " << e;
    ASSERT_LE(std::fabs(y - n), 0.5 + 1e-6) << ref << " " << n;
    if (k % 97 == 0) {
      const std::string coarse = u->OrdnanceSurveyStr(e, n, u_os4);
      ASSERT_TRUE(u->OrdnanceSurveyToXY(coarse, x, y)) << coarse;
      EXPECT_NEAR(x, std::nearbyint(e / 1000) * 1000, 1e-6) << coarse;
      EXPECT_NEAR(y, std::nearbyint(n / 1000) * 1000, 1e-6) << coarse;
    }
  }
  EXPECT_EQ(tested, 100000);
}

TEST_F(GridFixture, irishGrid) {
  struct Case {
    double e, n;
    int32_t format;
    const char* text;
  } cases[] = {
      {315904, 234671, u_os10, "O1590434671"},
      {315904, 234671, u_os6_gap, "O 159 347"},
      {54321, 12345, u_os4, "V5412"},
      {499999.6, 0, u_os10, ""}, // rounds out of the grid
  };
  for (const auto& c : cases) EXPECT_EQ(u->IrishGridStr(c.e, c.n, c.format), c.text) << c.text;
  double x = 0, y = 0;
  ASSERT_TRUE(u->IrishGridToXY("o 159 347", x, y));
  EXPECT_DOUBLE_EQ(x, 315900);
  EXPECT_DOUBLE_EQ(y, 234700);
  ASSERT_TRUE(u->IrishGridToXY("O\t159\t347", x, y)); // a tab reads as a blank
  EXPECT_DOUBLE_EQ(x, 315900);
  EXPECT_DOUBLE_EQ(y, 234700);
  ASSERT_TRUE(u->IrishGridToXY("J12", x, y));
  EXPECT_DOUBLE_EQ(x, 310000);
  EXPECT_DOUBLE_EQ(y, 320000);
  EXPECT_FALSE(u->IrishGridToXY("I1234", x, y));
  EXPECT_FALSE(u->IrishGridToXY("O1", x, y));
  EXPECT_FALSE(u->IrishGridToXY("", x, y));
  EXPECT_FALSE(u->IrishGridToXY("O1e991e99", x, y));
  EXPECT_FALSE(u->IrishGridToXY("ONANNAN", x, y));

  std::mt19937_64 rng(353);
  std::uniform_real_distribution<double> coord(0, 499999);
  for (int k = 0; k < 20000; ++k) {
    const double e = coord(rng), n = coord(rng);
    const std::string ref = u->IrishGridStr(e, n, u_os10);
    ASSERT_TRUE(u->IrishGridToXY(ref, x, y)) << ref;
    ASSERT_LE(std::fabs(x - e), 0.5 + 1e-6) << ref;
    ASSERT_LE(std::fabs(y - n), 0.5 + 1e-6) << ref;
  }
}

TEST_F(GridFixture, scaleTexts) {
  EXPECT_EQ(u->scalestr(25000), "1: 25,000");
  EXPECT_EQ(u->scalestr(2.5), "1: 2.5");
  EXPECT_EQ(u->scalestr(0.25), "1: 0.25");
  EXPECT_EQ(u->scalestr(1234567), "1: 1,234,567");
  EXPECT_EQ(u->scalestr(1234.4), "1: 1,234");
}

TEST_F(GridFixture, neatScales) {
  struct Case {
    double scale;
    int32_t roundUp;
    double expected;
  } cases[] = {
      {25000, 0, 25000}, {26000, 0, 30000},  {0.0005, 0, 0.001},
      {26000, 1, 35000}, {26000, -1, 25000}, {100, 0, 100},
      {101, 0, 125},     {1e6, 0, 1e6},      {7400, 0, 7500},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(u->NeatScale(c.scale, c.roundUp), c.expected, 1e-9) << c.scale << " " << c.roundUp;
  EXPECT_NEAR(u->NeatScale(1.4), 1.5, 1e-12);
  // From 100 on the series values are whole numbers.
  for (double s = 100; s < 1e7; s = u->NeatScale(s, 1)) ASSERT_EQ(s, std::nearbyint(s));

  struct Next {
    double from;
    bool up;
    double expected;
  } next[] = {{25000, true, 30000}, {25000, false, 20000}, {10000, true, 12500},
              {10000, false, 9000}, {9000, true, 10000},   {11000, false, 10000},
              {1, false, 0.9},      {12500, true, 15000},  {0.125, false, 0.1}};
  for (const auto& c : next)
    EXPECT_NEAR(u->NextNeatScale(c.from, c.up), c.expected, c.expected * 1e-12)
        << c.from << (c.up ? " up" : " down");
}

TEST_F(GridFixture, neatNumbers) {
  struct Case {
    double number;
    int32_t option;
    double expected;
  } cases[] = {
      {3.3, 0, 3.5},  {3.3, 1, 3.5}, {0.0004, 2, 0.0005}, {0.0007, 2, 0.001},
      {3.3, 3, 2.5},  {3.3, 4, 2.5}, {6, 4, 5},           {3.3, 7, 0.001},
      {0.0005, 3, 0}, {0.001, 4, 0}, {150, 1, 150},       {400, 1, 500},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(u->NeatNumber(c.number, c.option), c.expected, 1e-9)
        << c.number << " option " << c.option;
}

TEST_F(GridFixture, gridSpacing) {
  struct Case {
    double scale, maxmm;
    double spacing;
    int32_t subdivs;
  } cases[] = {
      {25000, 50, 1000, 10},  {10000, 20, 200, 4},   {1e7, 100, 500000, 5}, {2.5e6, 100, 250000, 5},
      {1e6, 100, 100000, 10}, {50000, 20, 1000, 10}, {1250, 10, 10, 10},    {1, 12, 0.01, 10},
  };
  for (const auto& c : cases) {
    int32_t subdivs = 0;
    EXPECT_NEAR(u->appropriateGrid(c.scale, c.maxmm, subdivs), c.spacing, c.spacing * 1e-12)
        << c.scale << " " << c.maxmm;
    EXPECT_EQ(subdivs, c.subdivs) << c.scale << " " << c.maxmm;
  }
  EXPECT_EQ(u->appropriateGrid(25000, 50), 1000);

  struct Sub {
    double step;
    int32_t subdivs;
  } subs[] = {{0.25, 5}, {7, 1}, {1000, 10}, {0.3, 3}, {20, 4}, {125, 5}, {12, 4}, {0, 1}};
  for (const auto& c : subs) EXPECT_EQ(u->appropriateSubDivs(c.step), c.subdivs) << c.step;

  struct Places {
    int32_t unit;
    double scale;
    bool fine;
    int32_t places;
  } places[] = {{u_metric_m, 50, false, 2},        {u_metric_mm, 50, false, 0},
                {u_metric_km, 50, false, 5},       {u_metric_default, 1e6, false, 3},
                {u_imperial_default, 1, false, 2}, {u_imperial_ft, 5, false, 2},
                {u_metric_m, 50, true, 2},         {u_metric_m, 2, true, 4},
                {u_metric_cm, 1e5, true, 0}};
  for (const auto& c : places) {
    u->LinearUnits = c.unit;
    EXPECT_EQ(u->appropriateDecPlaces(c.scale, c.fine), c.places) << c.unit << " " << c.scale;
  }
}
