// Units of measure and value texts of `units`.
#include <cmath>
#include <limits>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A fresh units object with the defaults and the UK number format.
struct UnitsFixture : ::testing::Test {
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

constexpr const char* kInch = "\"";

} // namespace

TEST_F(UnitsFixture, lengthTexts) {
  struct Case {
    const char* id;
    double metres;
    int32_t unit;
    int32_t places;
    bool withUnits;
    std::string expected;
  } cases[] = {
      {"metres-commas", 1234.5678, 2, 3, true, "1,234.568 m"},
      {"negative", -2.5, 2, 3, true, "-2.500 m"},
      {"auto-km-whole", 250000, 0, 3, true, "250 km"},
      {"auto-km", 2500, 0, 3, true, "2.500 km"},
      {"auto-zero", 0, 0, 3, true, ""},
      {"auto-mm", 0.5, 0, 3, true, "500.000 mm"},
      {"auto-um", 2e-6, 0, 1, true, "2.0 µm"},
      {"imperial-miles", 1609.344, 50, 3, true, "1.000 miles"},
      {"imperial-many-miles", 1609.344 * 150, 50, 3, true, "150 miles"},
      {"imperial-yards", 40, 50, 3, true, "43.745 yds"},
      {"imperial-feet", 30, 50, 3, true, "98.425 ft"},
      {"imperial-inches", 0.2, 50, 3, true, std::string("7.874 ") + kInch},
      {"mile-two-blanks", 1609.344, 51, 2, true, "1.00  miles"},
      {"feet-inches", 1.6, 56, 2, true, std::string("5 ft 2.99 ") + kInch},
      {"feet-inches-bare", 1.6, 56, 2, false, "5:2.99"},
      {"yards-inches", 11.0, 57, 2, false, std::string("12 yd 1.07") + kInch},
      {"miles-yards", 3620, 58, 2, true, "2 miles438.88 yd"},
      {"miles-yards-bare", 3620, 58, 2, false, "2:438.88"},
      {"miles-feet-inches", 1609.344 + 0.9144, 60, 1, true, std::string("1 miles3 ft0.0") + kInch},
      {"survey-foot", 0.304800609, 62, 1, true, "1.0 ft US"},
      {"chains-no-suffix", 20.1168 * 2, 63, 1, true, "2.0"},
      {"inch", 0.0254, 54, 2, true, std::string("1.00 ") + kInch},
      {"pixels", 12, 207, 0, true, "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(u->LengthStrEx(c.metres, c.places, c.unit, c.withUnits), c.expected);
  }
  EXPECT_EQ(u->LengthStr(1234.5678, true), "1,234.568 m");
  u->fixedDecimal = false;
  EXPECT_EQ(u->LengthStr(2.5, true), "2.5 m");
}

// The user's separators reach the value texts; the definition text stays the same.
TEST_F(UnitsFixture, germanSeparators) {
  osNumbers().decimalseparator = ",";
  osNumbers().thousandseparator = ".";
  EXPECT_EQ(u->LengthStr(1234.5678, true), "1.234,568 m");
  EXPECT_EQ(u->commaize("1234567,5"), "1.234.567,5");
  EXPECT_DOUBLE_EQ(u->LinearValue("1.234,5"), 1234.5);
  EXPECT_EQ(u->scalestr(25000), "1: 25.000");
  u->AreaUnits = u_imperial_acre;
  EXPECT_EQ(u->getdef(), "area=acres\r\n");
  osNumbers().UKformatDecimals = true;
  EXPECT_EQ(u->LengthStr(1234.5678, true), "1,234.568 m");
}

TEST_F(UnitsFixture, shortestAndDimensionTexts) {
  EXPECT_EQ(u->LengthStrLeast(1500, true), "1,500 m");
  EXPECT_EQ(u->LengthStrLeast(2000, true), "2 Km");
  EXPECT_EQ(u->LengthStrLeast(12.5, true), "12.5 m");
  EXPECT_EQ(u->LengthStrLeast(12.5, false), "12.5");
  EXPECT_EQ(u->LinearDim(12.5, 3, true), "12.5");
  EXPECT_EQ(u->LinearDim(12, 3, true), "12");
  EXPECT_EQ(u->LinearDim(12, 3), "12.000");
  EXPECT_EQ(u->PaperDim(0.0125), "12.50");
  EXPECT_EQ(u->AppropriateLinearDim(12500, 2, true), "12.50km");
  EXPECT_EQ(u->LinearUnits, 2);
  EXPECT_EQ(u->AppropriateAreaDim(15000, 2, true), "1.50 ha");
  int32_t dp = -1;
  EXPECT_EQ(u->appropriateLengthUnits(0.03, dp), u_metric_mm);
  EXPECT_EQ(dp, 2);
  EXPECT_EQ(u->appropriateLengthUnits(5000, dp), u_metric_km);
  EXPECT_EQ(dp, 3);
  EXPECT_EQ(u->appropriateLengthUnits(20, dp), u_metric_m);
  EXPECT_EQ(dp, 2);
  EXPECT_EQ(u->commaize("12"), "12");
  EXPECT_EQ(u->commaize("-123"), "-123");
  EXPECT_EQ(u->commaize("1234"), "1,234");
  EXPECT_EQ(u->commaize("-1234567.5"), "-1,234,567.5");
}

TEST_F(UnitsFixture, areaTexts) {
  struct Case {
    const char* id;
    double area;
    int32_t unit;
    std::string expected;
  } cases[] = {
      {"ha", 15000, 102, "1.50 ha"},
      {"auto-ha", 15000, 100, "1.50 ha"},
      {"auto-km2", 2e6, 100, "2.00 km²"},
      {"auto-km2-whole", 5e8, 100, "500 km²"},
      {"auto-m2", 12.5, 100, "12.50 m²"},
      {"auto-negative", -5, 100, ""},
      {"imperial-acres", 4046.8564224 * 10, 50, "10.00 acres"},
      {"imperial-yd2", 0.83612736 * 3, 50, "3.00 yd²"},
      {"sq-ft", 0.83612736, 154, "9.00 ft²"},
      {"survey", 0.092903411, 156, "1.00 ft² US"},
      {"imperial-auto-area-code", 100, 150, ""},
      {"no-area", 100, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    u->AreaUnits = c.unit;
    EXPECT_EQ(u->areaStr(c.area, true), c.expected);
  }
  u->AreaUnits = 103;
  EXPECT_EQ(u->areaStr(1234.5, false), "1,234.50");
}

TEST_F(UnitsFixture, angleAndLatLongTexts) {
  EXPECT_EQ(u->anglestr(-12.5, 2, true, u_degreesmin), "-12°30.00'");
  EXPECT_EQ(u->anglestr(-12.5, 2, false, u_degreesmin), "-12:30.00");
  EXPECT_EQ(u->anglestr(59.9999999, 2, true, u_degreesminsec), std::string("60° 00' 0.00") + kInch);
  EXPECT_EQ(u->anglestr(51.0534305, 2, true, u_degreesminsec),
            std::string("51° 03' 12.35") + kInch);
  EXPECT_EQ(u->anglestr(51.0534305, 2, false, u_degreesminsec), "51:03:12.35");
  EXPECT_EQ(u->anglestr(51.5, 2, true, u_degrees), "51.50°");
  EXPECT_EQ(u->anglestr(180, 4, true, u_radians), "3.1416 radians");
  EXPECT_EQ(u->anglestr(90, 1, true, u_grads), "100.0 grads");
  EXPECT_EQ(u->anglestr(10.9999999, 2, true, u_degreesmin), "11°0.00'");
  EXPECT_EQ(u->EastWestStr(-1.5), "1.500000° W");
  EXPECT_EQ(u->EastWestStr(0), "0.000000° E");
  EXPECT_EQ(u->NorthSouthStr(-33.25, u_degrees, 1, true), "33.3° South");
  EXPECT_EQ(u->angleUnits, u_degrees);
  EXPECT_EQ(u->CoordStr(-1.5, 52.25, 0, u_degreesmin, true, 3), "1°30.000' W,  52°15.000' N");
  EXPECT_EQ(u->latlongUnits, u_degrees);
  EXPECT_EQ(u->latlongDecPlaces, 6);
  // Lengths in an angle code are radians.
  EXPECT_EQ(u->LengthStrEx(M_PI, 2, u_degrees, true), "180.00°");
}

TEST_F(UnitsFixture, coordinatePairs) {
  EXPECT_EQ(u->CoordStr(1234.5, 20), "1,234.500 m, 20.000 m");
  EXPECT_EQ(u->CoordStr(1234.5, 20, 1), "1,234.5 m, 20.0 m");
  EXPECT_EQ(u->CoordStr(1234.5, 20, 25000.0, u_metric_m, false), "1,235, 20");
  EXPECT_EQ(u->CoordStr(123456, 234567, u_os6, true), "SM235346");
  u->LinearUnits = u_metric_default;
  EXPECT_EQ(u->CoordStr(250000, 2500, 0, u_metric_m, true, 1), "250.0 km, 2.5 km");
  EXPECT_EQ(u->LinearDecPlaces, 3);
  EXPECT_FALSE(u->wantdecplaces);
}

TEST_F(UnitsFixture, namesAndCodes) {
  struct Case {
    const char* name;
    int32_t code;
  } cases[] = {
      {"Metres", 2},
      {"units: ha", 102},
      {"per foot", 1053},
      {"per metre", 1002},
      {"per hectare", 1102},
      {"chains", -1000},
      {"", 2},
      {"  feet ", 53},
      {"metric area", 100},
      {"none", 250},
      {"'", 53},
      {"\"", 54},
      {"Degrees, Minutes and Seconds", 202},
      {"uk national grid - 10m", 82},
      {"per chain", -1000},
  };
  for (const auto& c : cases) EXPECT_EQ(u->unitNameToCode(c.name), c.code) << c.name;
  // Every plural that settings write reads back as its code.
  for (int32_t code :
       {0, 1, 2, 7, 50, 51, 56, 61, 62, 80, 84, 100, 107, 150, 156, 200, 202, 206, 207, 250})
    EXPECT_EQ(u->unitNameToCode(u->rawLongUnitsName(code)), code) << code;

  EXPECT_EQ(u->shortUnitName(2), "m");
  EXPECT_EQ(u->shortUnitName(56), "feet and inches");
  EXPECT_EQ(u->shortUnitName(205), "\"");
  EXPECT_EQ(u->LongUnitName(202), "degrees, minutes, and seconds");
  EXPECT_EQ(u->rawLongUnitsName(202), "degrees, minutes and seconds");
  EXPECT_EQ(u->LongUnitName(80), "");
  EXPECT_EQ(u->LongUnitsName(1102), "per hectare");
  EXPECT_EQ(u->LongUnitsName(1080), "");
  EXPECT_EQ(u->LongUnitsName(53), "feet");
  EXPECT_EQ(u->rawLongUnitsName(30), "");
  u->customLengthUnit = "rods";
  u->customLengthFactor = 1 / 5.0292;
  EXPECT_EQ(u->unitNameToCode("Rods"), u_custom_length);
  EXPECT_EQ(u->LengthStrEx(5.0292 * 2, 1, u_custom_length, true), "2.0  rods");
}

TEST_F(UnitsFixture, conversions) {
  EXPECT_NEAR(u->FromMetric(1900, 50), 2077.865, 1e-3);
  EXPECT_EQ(u->autoUnit(), u_imperial_yd);
  u->FromMetric(2000, 50);
  EXPECT_EQ(u->defaultUnit, u_imperial_mile);
  EXPECT_DOUBLE_EQ(u->FromMetric(2500, 0), 2.5);
  EXPECT_EQ(u->defaultUnit, u_metric_km);
  EXPECT_DOUBLE_EQ(u->FromMetric(1e-13, 0), 1e-13);
  EXPECT_EQ(u->defaultUnit, 0);
  EXPECT_DOUBLE_EQ(u->FromMetric(50000, 100), 5);
  EXPECT_EQ(u->defaultUnit, u_metric_ha);
  u->FromMetric(0.5, 150);
  EXPECT_EQ(u->defaultUnit, u_imperial_ft2);
  EXPECT_DOUBLE_EQ(u->ToMetric(1, 56), 0.9144 / 3);
  EXPECT_DOUBLE_EQ(u->ToMetric(1, 203), 57.29577951308232);
  EXPECT_DOUBLE_EQ(u->ToMetric(5, 0), 5);
  EXPECT_DOUBLE_EQ(u->unitfactor(u_imperial_acre), 1 / 4046.8564224);
  // Every fixed unit converts there and back.
  for (int32_t code : {1,  3,   4,   5,   6,   7,   51,  52,  53,  54,  55,  57,  58,  62,
                       63, 101, 102, 104, 105, 106, 151, 152, 153, 154, 155, 156, 203, 206})
    EXPECT_NEAR(u->ToMetric(u->FromMetric(123.456, code), code), 123.456, 1e-9) << code;
  EXPECT_FALSE(u->isMetric(156));
  EXPECT_TRUE(u->isMetric(203));
  EXPECT_TRUE(u->LinearMetric());
  u->LinearUnits = u_imperial_ft;
  EXPECT_NEAR(u->LinearValue("10"), 3.048, 1e-12);
  EXPECT_EQ(u->LinearValue("ten"), 0);
}

TEST_F(UnitsFixture, settingsTexts) {
  EXPECT_EQ(u->getdef(), "");
  u->setdef("area=acres");
  EXPECT_EQ(u->getdef(), "area=acres\r\n");
  u->setdef("linear=feet\nlinear places=1\r\nangle=degrees and minutes\nfoo=bar\nlatlong places=x");
  EXPECT_EQ(u->LinearUnits, u_imperial_ft);
  EXPECT_EQ(u->LinearDecPlaces, 1);
  EXPECT_EQ(u->angleUnits, u_degreesmin);
  EXPECT_EQ(u->latlongDecPlaces, 0);
  EXPECT_EQ(u->getdef(), "linear=feet\r\nlinear places=1\r\nangle=degrees and minutes\r\n"
                         "latlong places=0\r\n");
  Tunits copy;
  copy.setdef(u->getdef());
  EXPECT_EQ(copy.getdef(), u->getdef());
  u->setdef("linear=\narea=");
  EXPECT_EQ(u->LinearUnits, 2);
  EXPECT_EQ(u->AreaUnits, 102);

  u->setdef("paper=inches\nos digits=10");
  TStrings list;
  u->saveToList(list);
  ASSERT_EQ(list.size(), 17u);
  EXPECT_EQ(list[0], "[units]");
  EXPECT_EQ(list[1], "linear=metres");
  EXPECT_EQ(list[9], "paper=inches");
  EXPECT_EQ(list[15], "OS digits=10");
  EXPECT_EQ(list[16], "");

  // Through a settings file and back.
  const std::string file = kvtest::freshDir("units") + "tool options.ini";
  {
    TZQini ini(file);
    u->saveToIni(ini);
  }
  TZQini again(file, true);
  Tunits read;
  read.loadFromIni(again);
  EXPECT_EQ(read.getdef(), u->getdef());
  TZQini empty;
  read.loadFromIni(empty);
  EXPECT_EQ(read.getdef(), "");
}

// Typed values that are not finite numbers, or whose value in metres would
// not be, read as 0 whatever the unit.
TEST_F(UnitsFixture, typedValuesRefuseNonFiniteAndOverflow) {
  struct Case {
    const char* id;
    const char* text;
    int32_t unit;
    double expected;
  } cases[] = {
      {"nan", "nan", u_metric_m, 0},
      {"inf", "inf", u_metric_m, 0},
      {"minus-inf", "-inf", u_metric_m, 0},
      {"beyond-double", "1e999", u_metric_m, 0},
      {"km-overflow", "1e308", u_metric_km, 0},
      {"km-negative-overflow", "-1e308", u_metric_km, 0},
      {"mile-overflow", "1.5e308", u_imperial_mile, 0},
      {"largest-in-metres", "1e308", u_metric_m, 1e308},
      {"km", "2.5", u_metric_km, 2500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    u->LinearUnits = u->PaperUnits = u->FontUnits = c.unit;
    EXPECT_EQ(u->LinearValue(c.text), c.expected);
    EXPECT_EQ(u->PaperValue(c.text), c.expected);
    EXPECT_EQ(u->FontValue(c.text), c.expected);
  }
  u->AreaUnits = u_metric_km2;
  EXPECT_EQ(u->AreaValue("1e303"), 0);
  EXPECT_EQ(u->AreaValue("2"), 2e6);
}

// Angles that are not finite give no text in any angle unit; huge ones are
// written without converting a float to an integer.
TEST_F(UnitsFixture, anglesThatAreNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  for (int32_t unit : {u_degrees, u_degreesmin, u_degreesminsec, u_radians, u_grads}) {
    for (double v : {std::nan(""), inf, -inf}) {
      SCOPED_TRACE(std::to_string(unit) + " " + std::to_string(v));
      EXPECT_EQ(u->anglestr(v, 2, true, unit), "");
      EXPECT_EQ(u->EastWestStr(v, unit, 2, true), "");
      EXPECT_EQ(u->NorthSouthStr(v, unit, 2, false), "");
    }
    EXPECT_FALSE(u->anglestr(1e300, 2, true, unit).empty());
    EXPECT_FALSE(u->anglestr(-1e19, 2, false, unit).empty());
  }
  EXPECT_EQ(u->anglestr(2.5e9, 1, true, u_degreesminsec),
            std::string("2500000000° 00' 0.0") + kInch);
  EXPECT_EQ(u->LengthStrEx(std::nan(""), 2, u_degreesminsec, true), "");
}
