// The datum shift each EPSG code converts with, against PROJ's default
// transformation at named places: the transformation chosen for the code's
// own area, datums on a prime meridian other than Greenwich, a Molodensky-
// Badekas transformation, systems in feet, and the note of a datum whose
// only transformation cannot be applied.
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <proj.h>

#include "coords/r_LL.h"
#include "tests/coords/coords_fixture.h"

using namespace korvane;
using kvcoords::CoordsTest;

namespace {

using DatumShift = CoordsTest;

// PROJ's default transformation from WGS 84 longitude/latitude to the
// code's grid values, in the code's own unit.
bool projDefault(int32_t code, double lon, double lat, double& x, double& y) {
  PJ_CONTEXT* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  proj_log_level(ctx, PJ_LOG_NONE);
  PJ* raw =
      proj_create_crs_to_crs(ctx, "EPSG:4326", ("EPSG:" + std::to_string(code)).c_str(), nullptr);
  PJ* op = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
  bool ok = false;
  if (op) {
    const PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(lon, lat, 0, 0));
    ok = std::isfinite(c.xy.x) && std::fabs(c.xy.x) < 1e15;
    x = c.xy.x;
    y = c.xy.y;
    proj_destroy(op);
  }
  if (raw) proj_destroy(raw);
  proj_context_destroy(ctx);
  return ok;
}

TEST_F(DatumShift, CodesAgreeWithProjsDefaultTransformation) {
  KV_NEED_EPSG_DB();
  const struct {
    const char* what;
    int32_t code;
    double lon, lat;
    double metresPerUnit;
  } cases[] = {
      // The shift of the code's own area, not the most accurate one elsewhere.
      {"MGI 1901, North Macedonia, Skopje", 6204, 21.43, 42.0, 1},
      {"NAD27 UTM 18N, New Jersey", 26718, -75, 40, 1},
      // A Molodensky-Badekas transformation.
      {"Korean 1985, Seoul", 5178, 126.98, 37.57, 1},
      // Prime meridians of Paris, Ferro and Oslo.
      {"NTF (Paris) Lambert II, Paris", 27572, 2.35, 48.85, 1},
      {"MGI (Ferro) Austria West", 31281, 10.5, 47.3, 1},
      {"NGO 1948 (Oslo) zone I", 27391, 10.7, 59.9, 1},
      // Grid values in the system's own unit.
      {"California zone 3, US survey feet", 2227, -121.9, 37.5, 0.3048006096012192},
      {"Arizona East, international feet", 2222, -110.5, 33.0, 0.3048},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    double px = 0, py = 0;
    ASSERT_TRUE(projDefault(k.code, k.lon, k.lat, px, py));
    TlatLong2 conv;
    conv.setEpsg(k.code);
    EXPECT_EQ(conv.shiftNote(), "");
    double x = 0, y = 0;
    conv.getXY(k.lon, k.lat, x, y);
    EXPECT_LT(std::hypot(x - px, y - py) * k.metresPerUnit, 1.0)
        << "ours " << x << " " << y << ", PROJ " << px << " " << py;
    double lon = 0, lat = 0;
    conv.getLL(px, py, lon, lat);
    EXPECT_NEAR(lon, k.lon, 2e-5);
    EXPECT_NEAR(lat, k.lat, 2e-5);
  }
}

// Anguilla 1957's only transformation is a pair of offsets: the code converts
// without a shift and says so, to the chooser and in the converter's status.
TEST_F(DatumShift, ADatumWithoutAHelmertSaysSo) {
  KV_NEED_EPSG_DB();
  TlatLong2 conv;
  Tepsg2& e = conv.getEpsg();
  const std::string note = e.datumShiftNote(2000);
  EXPECT_NE(note.find("not a Helmert"), std::string::npos) << note;
  EXPECT_NE(note.find("Anguilla 1957 to WGS 84 (1)"), std::string::npos) << note;
  EXPECT_EQ(e.datumShiftNote(27572), "");
  EXPECT_EQ(e.datumShiftNote(32630), "");
  conv.setEpsg(2000);
  EXPECT_NE(conv.shiftNote().find("EPSG:2000 converts without a datum shift"), std::string::npos)
      << conv.shiftNote();
  EXPECT_NE(conv.err().find(conv.shiftNote()), std::string::npos) << conv.err();
  double x = 0, y = 0;
  conv.getXY(-63.05, 18.22, x, y); // it still converts
  EXPECT_GT(x, 0);
  conv.setEpsg(27572); // a code with a shift clears the note
  EXPECT_EQ(conv.shiftNote(), "");
}

} // namespace
