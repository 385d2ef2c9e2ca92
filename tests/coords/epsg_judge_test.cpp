// Every projected system of epsg.db that the converter accepts, judged by
// PROJ: the projection as PROJ defines the EPSG code, with the datum shift of
// our database on both sides, at a few points inside PROJ's area of use.
// Forward and inverse agree to 1 mm, or the code is refused as unsupported.
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <proj.h>

#include "coords/r_LatLong.h"
#include "storage/r_sqlite.h"
#include "tests/coords/coords_fixture.h"
#include "tests/coords/proj_judge.h"

using namespace korvane;
using kvcoords::CoordsTest;
using kvcoords::ProjOp;

namespace {

using EpsgJudge = CoordsTest;

constexpr double kTolerance = 0.001; // metres, both ways

struct Tsystem {
  int32_t code = 0;
  std::string params; // key=value lines of the database
};

std::vector<Tsystem> projectedSystems() {
  std::vector<Tsystem> out;
  Tepsg2 e;
  sqlite3_stmt* st = e.db->start("SELECT code, params FROM epsg WHERE projection <> '' AND "
                                 "projection <> 'unknown' ORDER BY code");
  while (st && e.db->getnext(st)) out.push_back({e.db->getint(st, 0), e.db->getstr(st, 1)});
  e.db->finish(st);
  return out;
}

std::string towgs84Of(const std::string& params) {
  std::istringstream in(params);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("towgs84=", 0) == 0) return line.substr(8);
  return "";
}

// PROJ's own definition of the code's projection, without its datum
// handling and in metres; empty when PROJ has none.
std::string projDefinition(PJ_CONTEXT* ctx, int32_t code, double box[4]) {
  PJ* crs = proj_create_from_database(ctx, "EPSG", std::to_string(code).c_str(), PJ_CATEGORY_CRS, 0,
                                      nullptr);
  if (!crs) return "";
  const char* name = nullptr;
  const bool area = proj_get_area_of_use(ctx, crs, &box[0], &box[1], &box[2], &box[3], &name);
  const char* def = proj_as_proj_string(ctx, crs, PJ_PROJ_5, nullptr);
  std::string text = def && area ? def : "";
  // The ellipsoid by its numbers: a datum name would bring PROJ's own shift.
  double a = 0, b = 0, rf = 0;
  int computed = 0;
  PJ* ell = proj_get_ellipsoid(ctx, crs);
  if (!ell || !proj_ellipsoid_get_parameters(ctx, ell, &a, &b, &computed, &rf)) text.clear();
  if (ell) proj_destroy(ell);
  proj_destroy(crs);
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) {
    for (const char* drop :
         {"+type=", "+no_defs", "+towgs84=", "+nadgrids=", "+units=", "+to_meter=", "+geoidgrids=",
          "+vunits=", "+datum=", "+ellps=", "+a=", "+b=", "+rf=", "+f=", "+R="})
      if (word.rfind(drop, 0) == 0) word.clear();
    if (!word.empty()) out += " " + word;
  }
  if (text.empty()) return "";
  char e[100];
  if (rf > 0)
    std::snprintf(e, sizeof e, " +a=%.17g +rf=%.17g", a, rf);
  else
    std::snprintf(e, sizeof e, " +a=%.17g +b=%.17g", a, b);
  return out + e;
}

// The ellipsoid words of a PROJ definition.
std::string ellipsoidOf(const std::string& def) {
  std::istringstream in(def);
  std::string word, out;
  while (in >> word)
    for (const char* keep : {"+a=", "+b=", "+rf="})
      if (word.rfind(keep, 0) == 0) out += " " + word;
  return out;
}

// WGS 84 longitude/latitude to the grid: our shift inverted by PROJ's
// Helmert, then PROJ's projection.
std::string pipelineOf(const std::string& def, const std::string& towgs84) {
  std::string p = "+proj=pipeline";
  if (!towgs84.empty()) {
    double v[7] = {0, 0, 0, 0, 0, 0, 0};
    std::istringstream in(towgs84);
    std::string f;
    for (int i = 0; i < 7 && std::getline(in, f, ','); ++i) v[i] = std::stod(f);
    char h[400];
    std::snprintf(h, sizeof h,
                  " +step +proj=cart +ellps=WGS84 +step +inv +proj=helmert +x=%.10g +y=%.10g "
                  "+z=%.10g +rx=%.10g +ry=%.10g +rz=%.10g +s=%.10g +convention=position_vector "
                  "+step +inv +proj=cart",
                  v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    p += h + ellipsoidOf(def);
  }
  return p + " +step" + def;
}

TEST_F(EpsgJudge, EverySupportedCodeAgreesWithProjTo1mm) {
  KV_NEED_EPSG_DB();
  PJ_CONTEXT* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  proj_log_level(ctx, PJ_LOG_NONE);
  const std::set<int32_t> builtIn = {27700, 29902, 2157, 3857, 28992, 4326, 2154};
  int32_t judged = 0, refused = 0;
  std::string faults;
  TlatLong2 conv;
  for (const Tsystem& s : projectedSystems()) {
    if (builtIn.count(s.code) || (s.code >= 3942 && s.code <= 3950)) continue;
    if (!conv.getEpsg().supported(s.code)) {
      ++refused;
      continue;
    }
    double box[4];
    const std::string def = projDefinition(ctx, s.code, box);
    ProjOp op(def.empty() ? "" : pipelineOf(def, towgs84Of(s.params)));
    if (!op.ok()) { // a system we accept must be one PROJ can judge
      faults += "EPSG:" + std::to_string(s.code) + " has no PROJ definition to judge it by\n";
      continue;
    }
    conv.setEpsg(s.code);
    ++judged;
    int points = 0;
    // An area that crosses the 180 degree meridian has west > east.
    const double east = box[2] < box[0] ? box[2] + 360 : box[2];
    double worst = 0, worstInv = 0;
    for (const double f : {0.5, 0.2, 0.8}) {
      for (const double g : {0.5, 0.15, 0.85}) {
        double lon = box[0] + (east - box[0]) * f;
        const double lat = box[1] + (box[3] - box[1]) * g;
        if (lon > 180) lon -= 360;
        double px = 0, py = 0;
        if (!op.fwd(lon, lat, px, py)) continue;
        ++points;
        double x = -1e30, y = -1e30;
        conv.getXY(lon, lat, x, y);
        worst = std::max(worst, std::hypot(x - px, y - py));
        double blon = 1e30, blat = 1e30, plon = 0, plat = 0;
        conv.getLL(px, py, blon, blat);
        if (!op.inv(px, py, plon, plat)) continue;
        double dl = blon - plon;
        dl -= 360 * std::nearbyint(dl / 360);
        const double m = std::hypot(dl * std::cos(lat * M_PI / 180), blat - plat) * 111320;
        worstInv = std::max(worstInv, std::isfinite(m) ? m : 1e30);
      }
    }
    if (points == 0) faults += "EPSG:" + std::to_string(s.code) + " has no point to judge\n";
    if (!(worst <= kTolerance) || !(worstInv <= kTolerance)) {
      char line[200];
      std::snprintf(line, sizeof line, "EPSG:%d forward %.4g m inverse %.4g m\n", s.code, worst,
                    worstInv);
      faults += line;
    }
  }
  proj_context_destroy(ctx);
  EXPECT_GT(judged, 3000);
  EXPECT_EQ(faults, "") << "judged " << judged << ", refused " << refused;
}

} // namespace
