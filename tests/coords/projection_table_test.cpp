// The projection table: its lines serve disjoint codes, each line is found
// again by its code, its name and its EPSG methods, carries the operations
// its keys need, and every named line's definition string reads back to the
// same system through the engine and the record.
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "coords/r_LL_projections.h"
#include "tests/coords/coords_fixture.h"

using namespace korvane;
using kvcoords::CoordsTest;

namespace {

using ProjectionTable = CoordsTest;

std::string lowerTable(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string idOf(const Tprojection& p) {
  return "table-" + std::to_string(p.first) + ".." + std::to_string(p.last);
}

TEST_F(ProjectionTable, LinesAreDisjointAndFoundAgain) {
  const auto table = projectionTable();
  ASSERT_FALSE(table.empty());
  for (const Tprojection& p : table) {
    SCOPED_TRACE(idOf(p));
    ASSERT_LE(p.first, p.last);
    ASSERT_NE(p.ops, nullptr);
    for (const Tprojection& q : table) {
      if (&q != &p) {
        EXPECT_TRUE(q.last < p.first || q.first > p.last) << "overlaps " << idOf(q);
      }
    }
    EXPECT_EQ(findProjection(p.first), &p);
    EXPECT_EQ(findProjection(p.last), &p);
    EXPECT_EQ(projectionFamily(p.first), p.family);
    // A name reads as the line's base code, which a line serves or which
    // reads a zone.
    if (p.name) {
      const Tprojection* byName = findProjectionByName(lowerTable(p.name));
      ASSERT_NE(byName, nullptr);
      EXPECT_EQ(byName->base, p.base);
      EXPECT_TRUE(findProjection(p.base) != nullptr || findZoneReader(p.base) != nullptr);
    }
    for (const char* m : p.epsgMethods) {
      if (!m) break;
      EXPECT_EQ(Tepsg2::projCode(m), p.first) << m;
    }
    // The operations the keys and conversions need.
    const TprojOps& o = *p.ops;
    const uint32_t numbers = pk_lat | pk_long | pk_easting | pk_northing | pk_south | pk_north |
                             pk_scaling | pk_southPositive;
    if (p.keys & numbers) {
      EXPECT_TRUE(o.exists && o.get && o.set);
    }
    if (p.keys & pk_zone) {
      EXPECT_TRUE(o.zoneText && o.zoneCode);
    }
    if (p.keys & pk_fixedOrigin) {
      EXPECT_TRUE(o.set && o.setDatum);
    }
    if (o.epsgMake) {
      EXPECT_TRUE(o.epsgXY && o.epsgLL);
    }
    if (o.xy || o.ll) {
      EXPECT_TRUE(o.xy && o.ll);
    }
  }
  EXPECT_EQ(findProjection(p_custom), nullptr);
  EXPECT_EQ(findProjectionByMethod("Lambert_Azimuthal_Equal_Area"), nullptr);
}

// Each code of a named line written by the engine reads back to the same
// code and text, in the engine and in the record.
TEST_F(ProjectionTable, EveryNamedLineRoundTrips) {
  for (const Tprojection& p : projectionTable()) {
    if (!p.name) continue;
    for (int32_t code : {p.first, p.last}) {
      SCOPED_TRACE(idOf(p) + " code " + std::to_string(code));
      TlatLong a;
      a.setcode(code);
      const std::string def = a.getdef();
      EXPECT_EQ(lowerTable(def).rfind(lowerTable(p.name), 0), 0u) << def;
      TlatLong b;
      b.setdef(def);
      EXPECT_EQ(b.projection(), code);
      EXPECT_EQ(b.getdef(), def);
      TProjParams r(false);
      r.setdef(def);
      EXPECT_EQ(r.projection, code);
    }
  }
}

} // namespace
