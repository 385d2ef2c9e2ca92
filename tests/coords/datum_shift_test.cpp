// The datum shift each EPSG code converts with, against PROJ's default
// transformation at named places: the transformation chosen for the code's
// own area, datums on a prime meridian other than Greenwich, a Molodensky-
// Badekas transformation, systems in feet, grid shift files, and the note of
// a datum whose only transformation cannot be applied or whose grid file is
// missing.
#include <cmath>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <proj.h>

#include "coords/r_LL.h"
#include "coords/r_LL_grid.h"
#include "tests/common/kvtest.h"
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
      // Offsets of latitude and longitude, the datum's only transformation.
      {"Anguilla 1957, British West Indies grid", 2000, -63.05, 18.22, 1},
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
    // A grid file of another part of the code's area may be missing.
    EXPECT_EQ(conv.shiftNote().find("converts without"), std::string::npos) << conv.shiftNote();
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

// PROJ's default transformation between WGS 84 and the code at a point that
// none of its transformations' areas holds: the grid values of a WGS 84
// point, whether PROJ took its ballpark there (no datum shift at all), and
// where PROJ's way back from them goes: PROJ, judging the area by the grid
// values, may take a transformation back.
bool projOutside(int32_t code, double lon, double lat, double& x, double& y, bool& ballpark,
                 double& backLon, double& backLat) {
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
    PJ* used = proj_trans_get_last_used_operation(op);
    ballpark = used && proj_coordoperation_has_ballpark_transformation(ctx, used);
    if (used) proj_destroy(used);
    const PJ_COORD b = proj_trans(op, PJ_INV, c);
    backLon = b.lp.lam;
    backLat = b.lp.phi;
    proj_destroy(op);
  }
  if (raw) proj_destroy(raw);
  proj_context_destroy(ctx);
  return ok;
}

// A code with several shifts chooses one at the WGS 84 point both ways, so
// that a point on an area's edge comes back where it started, its grid
// values PROJ's default transformation's; a point outside every area takes
// no shift, as PROJ's ballpark there (not the nearest area's shift, nor the
// first area's), both ways. Within a shift of an area's edge a grid point
// may have a second WGS 84 point, in the area: the way back takes that one,
// as PROJ's does.
TEST_F(DatumShift, AreasChosenAlikeBothWays) {
  KV_NEED_EPSG_DB();
  const struct {
    const char* id;
    int32_t code;
    double lon, lat;
    // 0: in an area of the code's shifts; 1: in none; 2: in none, and PROJ's
    // way back from the grid values takes an area's shift.
    int outside;
  } cases[] = {
      // On the east edge of MGI's Austrian area, the Croatian one beside it:
      // the local point lies in the other area.
      {"edge-1.1 MGI Austria GK East", 31253, 17.17, 46.56, 0},
      // On the south edge of two areas of the Marquesas, equally near.
      {"edge-1.2 IGN72 Nuku Hiva UTM 7S", 2978, -139.962, -9.57, 0},
      // South of every Nahrwan area, the Saudi one (35 m) nearest.
      {"outside-2.1 Nahrwan 1967 UTM 39N", 27039, 50.55, 24.047, 1},
      // On the west edge of three Nahrwan areas (the edge holds), and just
      // west of it, where PROJ's way back takes the area again.
      {"edge-1.3 Nahrwan 1967 UTM 39N", 27039, 51.5, 24.5, 0},
      {"outside-2.6 Nahrwan 1967 UTM 39N", 27039, 51.4999, 24.5, 2},
      // South of ED50's European areas, off Libya.
      {"outside-2.2 ED50 UTM 33N", 23033, 13.803, 34.49, 1},
      // South-west of Chos Malal's areas.
      {"outside-2.3 Chos Malal Argentina 2", 2081, -70.51, -43.41, 1},
      // Between NAD27's two Aleutian areas, across the 180 degree meridian
      // from one and just north of the other (US survey feet).
      {"outside-2.4 NAD27 Alaska zone 10", 26740, 176, 53.08, 2},
      // West of Tokyo 1892's Korean area: no shift, nor the longitude offset
      // that starts the datum's shift.
      {"outside-2.5 Tokyo 1892 Korea West Belt", 5169, 124.27, 33.99, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    TlatLong2 conv;
    conv.setEpsg(k.code);
    double x = 0, y = 0, lon = 0, lat = 0;
    conv.getXY(k.lon, k.lat, x, y);
    conv.getLL(x, y, lon, lat);
    // The engine read from a stored definition (page grids, the world map)
    // and the EPSG object itself (the British grid's fallback) take the
    // same shift, to the bit.
    TlatLong engine;
    engine.setdef("epsg," + std::to_string(k.code));
    Tepsg2 db;
    db.setEPSG(k.code);
    double ex = 0, ey = 0, elon = 0, elat = 0, dx = 0, dy = 0, dlon = 0, dlat = 0;
    engine.getXY(k.lon, k.lat, ex, ey);
    engine.getLL(x, y, elon, elat);
    ASSERT_TRUE(db.getXY(k.lon, k.lat, dx, dy));
    ASSERT_TRUE(db.getLL(x, y, dlon, dlat));
    EXPECT_EQ(ex, x);
    EXPECT_EQ(ey, y);
    EXPECT_EQ(elon, lon);
    EXPECT_EQ(elat, lat);
    EXPECT_EQ(dx, x);
    EXPECT_EQ(dy, y);
    EXPECT_EQ(dlon, lon);
    EXPECT_EQ(dlat, lat);
    const auto metres = [&k](double lon1, double lat1, double lon2, double lat2) {
      return std::hypot((lon1 - lon2) * std::cos(k.lat * M_PI / 180), lat1 - lat2) * 111320;
    };
    const double unit = conv.latLong().gridUnit();
    // Whether a WGS 84 point has the grid values (x, y) too, to `tolerance` metres.
    const auto reaches = [&](double lo, double la, double tolerance) {
      double x2 = 1e30, y2 = 1e30;
      conv.getXY(lo, la, x2, y2);
      return std::hypot(x2 - x, y2 - y) * unit <= tolerance;
    };
    const bool home = metres(lon, lat, k.lon, k.lat) < 0.001;
    EXPECT_TRUE(home || (k.outside == 2 && reaches(lon, lat, 0.001))) << lon << " " << lat;
    double px = 0, py = 0;
    if (k.outside) {
      bool ballpark = false;
      double plon = 1e30, plat = 1e30;
      ASSERT_TRUE(projOutside(k.code, k.lon, k.lat, px, py, ballpark, plon, plat));
      ASSERT_TRUE(ballpark) << "PROJ's ballpark";
      const bool projHome = metres(plon, plat, k.lon, k.lat) < 0.001;
      ASSERT_EQ(projHome, k.outside == 1) << "PROJ's own round trip";
      EXPECT_LT(std::hypot(x - px, y - py) * unit, 0.001) << "PROJ " << px << " " << py;
      // PROJ's grid values come back through ours where PROJ's way back
      // goes, when that is a WGS 84 point of them (to PROJ's Helmert
      // inverse, millimetres from exact); else to the point.
      conv.getLL(px, py, lon, lat);
      if (!projHome && reaches(plon, plat, 0.05))
        EXPECT_LT(metres(lon, lat, plon, plat), 0.05) << "PROJ back " << plon << " " << plat;
      else
        EXPECT_LT(metres(lon, lat, k.lon, k.lat), 0.001);
    } else {
      ASSERT_TRUE(projDefault(k.code, k.lon, k.lat, px, py));
      EXPECT_LT(std::hypot(x - px, y - py), 1.0) << "PROJ " << px << " " << py;
    }
  }
}

// NAD27(76)'s only transformation is an NTv2 grid that proj-data does not
// carry: the code converts without a shift and says so, to the chooser and
// in the converter's status.
TEST_F(DatumShift, ADatumWithoutAHelmertSaysSo) {
  KV_NEED_EPSG_DB();
  std::string why;
  if (findShiftGrid("MAY76V20.gsb", why)) GTEST_SKIP() << "the NAD27(76) grid is installed";
  TlatLong2 conv;
  Tepsg2& e = conv.getEpsg();
  const std::string note = e.datumShiftNote(2027);
  EXPECT_NE(note.find("not a Helmert"), std::string::npos) << note;
  EXPECT_NE(note.find("NAD27(76) to WGS 84 (1)"), std::string::npos) << note;
  EXPECT_NE(note.find("the grid shift file MAY76V20.gsb is not installed"), std::string::npos)
      << note;
  EXPECT_EQ(e.datumShiftNote(27572), "");
  EXPECT_EQ(e.datumShiftNote(32630), "");
  conv.setEpsg(2027);
  EXPECT_NE(conv.shiftNote().find("EPSG:2027 converts without a datum shift"), std::string::npos)
      << conv.shiftNote();
  EXPECT_NE(conv.err().find(conv.shiftNote()), std::string::npos) << conv.err();
  double x = 0, y = 0;
  conv.getXY(-93, 49, x, y); // it still converts
  EXPECT_GT(x, 0);
  conv.setEpsg(27572); // a code with a shift clears the note
  EXPECT_EQ(conv.shiftNote(), "");
}

// Codes whose best transformation is an NTv2 grid of proj-data: PROJ applies
// the grid, and so must we, forward and back. Where the file is missing
// (PROJ_DATA naming a folder with PROJ's database alone) both fall back to
// a Helmert: the datum's own, or one through another system of the datum
// (RD/83 and PD/83 have none of their own); the converter says so.
struct TgridCase {
  const char* what;
  int32_t code;
  double lon, lat;
  const char* grid;
};
const TgridCase kGridCases[] = {
    {"DHDN Gauss-Krueger zone 3, Frankfurt", 31467, 8.68, 50.11, "BETA2007.gsb"},
    {"RD/83 Gauss-Krueger zone 5, Dresden", 3399, 13.74, 51.05, "BETA2007.gsb"},
    {"PD/83 Gauss-Krueger zone 4, Erfurt", 3397, 11.03, 50.98, "BETA2007.gsb"},
    {"NZGD49 North Island Grid, Wellington", 27291, 174.78, -41.29, "nzgd2kgrid0005.gsb"},
    {"NZGD49 Mount Eden Circuit, Auckland", 27205, 174.76, -36.85, "nzgd2kgrid0005.gsb"},
};

// Ours against PROJ's (px, py) for the case's point, both ways.
void expectLikeProj(const TgridCase& k, double px, double py) {
  TlatLong2 conv;
  conv.setEpsg(k.code);
  double x = 0, y = 0;
  conv.getXY(k.lon, k.lat, x, y);
  EXPECT_LT(std::hypot(x - px, y - py), 0.001)
      << "ours " << x << " " << y << ", PROJ " << px << " " << py;
  double lon = 0, lat = 0;
  conv.getLL(px, py, lon, lat);
  EXPECT_NEAR(lon, k.lon, 1e-8);
  EXPECT_NEAR(lat, k.lat, 1e-8);
}

TEST_F(DatumShift, GridShiftCodesAgreeWithProj) {
  KV_NEED_EPSG_DB();
  for (const TgridCase& k : kGridCases) {
    SCOPED_TRACE(k.what);
    std::string why;
    if (!findShiftGrid(k.grid, why)) {
      std::printf("skipped %s: %s\n", k.what, why.c_str());
      continue;
    }
    double px = 0, py = 0;
    ASSERT_TRUE(projDefault(k.code, k.lon, k.lat, px, py));
    expectLikeProj(k, px, py);
    TlatLong2 conv;
    conv.setEpsg(k.code);
    EXPECT_EQ(conv.shiftNote(), "");
    EXPECT_EQ(conv.getEpsg().datumShiftNote(k.code), "");
  }
}

TEST_F(DatumShift, AMissingGridFallsBackAsProjDoes) {
  KV_NEED_EPSG_DB();
  const char* db = "/usr/share/proj/proj.db";
  if (access(db, R_OK) != 0) GTEST_SKIP() << "no " << db;
  const std::string folder = kvtest::freshDir("nogrids");
  ASSERT_EQ(symlink(db, (folder + "proj.db").c_str()), 0);
  const char* before = std::getenv("PROJ_DATA");
  const std::string kept = before ? before : "";
  setenv("PROJ_DATA", folder.c_str(), 1);
  // PROJ keeps the grids it has opened for the life of the process: its
  // results without them come from a child that has opened none.
  constexpr size_t n = sizeof kGridCases / sizeof kGridCases[0];
  double proj[n][2] = {};
  const std::string results = folder + "proj.bin";
  const pid_t child = fork();
  if (child == 0) {
    std::FILE* f = std::fopen(results.c_str(), "wb");
    bool ok = f != nullptr;
    for (size_t i = 0; ok && i < n; ++i)
      ok = projDefault(kGridCases[i].code, kGridCases[i].lon, kGridCases[i].lat, proj[i][0],
                       proj[i][1]);
    ok = ok && std::fwrite(proj, sizeof proj, 1, f) == 1;
    if (f) std::fclose(f);
    _exit(ok ? 0 : 1);
  }
  int status = 1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::FILE* f = std::fopen(results.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(proj, sizeof proj, 1, f), 1u);
  std::fclose(f);
  for (size_t i = 0; i < n; ++i) {
    const TgridCase& k = kGridCases[i];
    SCOPED_TRACE(k.what);
    expectLikeProj(k, proj[i][0], proj[i][1]);
    TlatLong2 conv;
    conv.setEpsg(k.code);
    const std::string note = conv.shiftNote();
    EXPECT_NE(note.find(std::string("the grid shift file ") + k.grid + " is not installed"),
              std::string::npos)
        << note;
    EXPECT_NE(note.find("converts by a Helmert"), std::string::npos) << note;
    EXPECT_NE(conv.getEpsg().datumShiftNote(k.code).find(k.grid), std::string::npos);
  }
  if (before)
    setenv("PROJ_DATA", kept.c_str(), 1);
  else
    unsetenv("PROJ_DATA");
}

} // namespace
