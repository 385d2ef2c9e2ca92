// Every projected system of epsg.db that the converter accepts, judged by
// PROJ: first the projection as PROJ defines the EPSG code, with the datum
// shift the converter takes at each point on both sides, at a few points
// inside PROJ's area of use (forward and inverse agree to 1 mm in the
// system's unit, or the code is refused as
// unsupported); then the whole conversion from WGS 84 against PROJ's own
// default transformation, on a grid over the code's area of use, and the
// code's own round trips there to 1 mm. The systems built in with their
// own conversions are judged by their own tests (27700 by OSTN15, where
// PROJ's default is a Helmert).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <proj.h>

#include "coords/r_LatLong.h"
#include "storage/r_sqlite.h"
#include "tests/coords/coords_fixture.h"
#include "tests/coords/proj_judge.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using kvcoords::CoordsTest;
using kvcoords::ProjOp;

namespace {

using EpsgJudge = CoordsTest;

constexpr double kTolerance = 0.001; // metres, both ways

struct Tsystem {
  int32_t code = 0;
  std::string params;     // key=value lines of the database
  std::string projection; // the projection method
};

std::vector<Tsystem> projectedSystems() {
  std::vector<Tsystem> out;
  Tepsg2 e;
  sqlite3_stmt* st =
      e.db->start("SELECT code, params, projection FROM epsg WHERE projection <> '' AND "
                  "projection <> 'unknown' ORDER BY code");
  while (st && e.db->getnext(st))
    out.push_back({e.db->getint(st, 0), e.db->getstr(st, 1), e.db->getstr(st, 2)});
  e.db->finish(st);
  return out;
}

// The code's shift as shiftAt gives it.
std::string towgs84Of(const std::string& params) {
  std::istringstream in(params);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("towgs84=offsets,", 0) == 0)
      return "offsets=" + line.substr(16);
    else if (line.rfind("towgs84=", 0) == 0)
      return line.substr(8);
  return "";
}

// PROJ's own definition of the code's projection, without its datum
// handling, in the system's own unit; empty when PROJ has none.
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
    for (const char* drop : {"+type=", "+no_defs", "+towgs84=", "+nadgrids=", "+geoidgrids=",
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

std::string lineOf(const std::string& params, const std::string& key) {
  std::istringstream in(params);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// The seven values of the shift the engine applies, both ways, at a WGS 84
// point, "grid=NAME,fwd|inv" for a grid shift, "offsets=LAT,LONG"
// (arc-seconds) for offsets, "none" for no shift at all (nor the datum's
// longitude offset) where an area-less point takes none; empty for none.
std::string shiftAt(const TlatLong& ll, int32_t code, double lon, double lat) {
  const TtoWGS84* w = ll.fshift.get();
  if (!w || !w->valid || ll.fshiftCode != code) return "";
  if (w->offsets) {
    char text[100];
    std::snprintf(text, sizeof text, "offsets=%.17g,%.17g", w->offLat * 3600, w->offLong * 3600);
    return text;
  }
  const TtoWGS84::Tarea* a = w->areaAt(lon * M_PI / 180, lat * M_PI / 180);
  if (a && a->none) return "none";
  if (a && a->grid) return "grid=" + a->gridName + (a->gridForward ? ",fwd" : ",inv");
  const TdatumParam q = w->shiftAt(lon * M_PI / 180, lat * M_PI / 180);
  const double sec = 180 / M_PI * 3600;
  char text[400];
  std::snprintf(text, sizeof text, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g",
                q.dx, q.dy, q.dz, q.rx * sec, q.ry * sec, q.rz * sec, q.ppm * 1e6, q.px, q.py,
                q.pz);
  return text;
}

// Which codes a build judges. The optimised build judges every code. Under
// the sanitizers PROJ's side of each judgement is most of the time, so they
// judge the first code of each pair of projection method and datum shift form
// (none, offsets, three or seven parameters, none by choice) and every
// sixteenth of the rest.
class TcodeSample {
public:
  bool take(const Tsystem& s) {
    if (!kvtest::addressSanitized) return true;
    const std::string shift = towgs84Of(s.params);
    const std::string form = s.projection + "|" +
                             (!lineOf(s.params, "noshift").empty() ? "none by choice"
                              : shift.empty()                      ? "none"
                              : shift.rfind("offsets=", 0) == 0
                                  ? "offsets"
                                  : std::to_string(std::count(shift.begin(), shift.end(), ',')));
    const bool first = forms.insert(form).second;
    return first || n++ % 16 == 0;
  }

private:
  std::set<std::string> forms;
  size_t n = 0;
};

// WGS 84 longitude/latitude to the grid: our shift inverted by PROJ's
// Helmert, the datum's longitude offset taken off, then PROJ's projection.
std::string pipelineOf(const std::string& def, const std::string& towgs84, double lonOffset) {
  std::string p = "+proj=pipeline";
  if (towgs84.rfind("offsets=", 0) == 0) {
    const size_t comma = towgs84.find(',');
    p += " +step +inv +proj=geogoffset +dlat=" + towgs84.substr(8, comma - 8) +
         " +dlon=" + towgs84.substr(comma + 1);
  } else if (towgs84.rfind("grid=", 0) == 0) {
    const size_t comma = towgs84.find(',');
    p += std::string(towgs84.compare(comma + 1, 3, "fwd") == 0 ? " +step +inv" : " +step") +
         " +proj=hgridshift +grids=" + towgs84.substr(5, comma - 5);
  } else if (!towgs84.empty() && towgs84 != "none") {
    double v[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // seven and a pivot
    std::istringstream in(towgs84);
    std::string f;
    for (int i = 0; i < 10 && std::getline(in, f, ','); ++i) v[i] = std::stod(f);
    char h[500];
    // A pivot makes it a Molodensky-Badekas transformation.
    const bool pivot = v[7] != 0 || v[8] != 0 || v[9] != 0;
    std::snprintf(h, sizeof h,
                  " +step +proj=cart +ellps=WGS84 +step +inv +proj=%s +x=%.10g +y=%.10g "
                  "+z=%.10g +rx=%.10g +ry=%.10g +rz=%.10g +s=%.10g%s +convention=position_vector "
                  "+step +inv +proj=cart",
                  pivot ? "molobadekas" : "helmert", v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                  pivot ? (" +px=" + std::to_string(v[7]) + " +py=" + std::to_string(v[8]) +
                           " +pz=" + std::to_string(v[9]))
                              .c_str()
                        : "");
    p += h + ellipsoidOf(def);
  }
  if (lonOffset != 0 && towgs84 != "none") {
    char a[100];
    std::snprintf(a, sizeof a, " +step +proj=affine +xoff=%.17g", -lonOffset * M_PI / 180);
    p += a;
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
  TcodeSample sample;
  for (const Tsystem& s : projectedSystems()) {
    if (builtIn.count(s.code) || (s.code >= 3942 && s.code <= 3950)) continue;
    if (!conv.getEpsg().supported(s.code)) {
      ++refused;
      continue;
    }
    if (!sample.take(s)) continue;
    double box[4];
    const std::string def = projDefinition(ctx, s.code, box);
    const double lonOffset = std::atof(lineOf(s.params, "lonoffset").c_str());
    if (def.empty() || !ProjOp(pipelineOf(def, towgs84Of(s.params), lonOffset)).ok()) {
      // a system we accept must be one PROJ can judge
      faults += "EPSG:" + std::to_string(s.code) + " has no PROJ definition to judge it by\n";
      continue;
    }
    conv.setEpsg(s.code);
    // The pipeline of each shift the converter takes in the area.
    std::map<std::string, std::unique_ptr<ProjOp>> ops;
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
        const std::string shift = shiftAt(conv.latLong(), s.code, lon, lat);
        auto& opAt = ops[shift];
        if (!opAt) opAt = std::make_unique<ProjOp>(pipelineOf(def, shift, lonOffset));
        const ProjOp& op = *opAt;
        double px = 0, py = 0;
        if (!op.fwd(lon, lat, px, py)) continue;
        ++points;
        double x = -1e30, y = -1e30;
        conv.getXY(lon, lat, x, y);
        worst = std::max(worst, std::hypot(x - px, y - py));
        double blon = 1e30, blat = 1e30;
        conv.getLL(px, py, blon, blat);
        // Back from the grid, the WGS 84 point that PROJ's pipeline of the
        // shift at that point takes to the grid value: the exact inverse,
        // where PROJ's own inverse drops the height between the steps of
        // a Helmert (millimetres to centimetres).
        const std::string back = shiftAt(conv.latLong(), s.code, blon, blat);
        auto& backAt = ops[back];
        if (!backAt) backAt = std::make_unique<ProjOp>(pipelineOf(def, back, lonOffset));
        double qx = 1e30, qy = 1e30;
        if (!backAt->fwd(blon, blat, qx, qy)) qx = 1e30;
        const double m = std::hypot(qx - px, qy - py);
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
  EXPECT_GT(judged, kvtest::addressSanitized ? 300 : 3000);
  EXPECT_EQ(faults, "") << "judged " << judged << ", refused " << refused;
}

// ---------------------------------------------------------------------------
// PROJ's default transformation from WGS 84 to the code (proj_create_crs_to_crs:
// among the transformations that reach into the code's area, per point the
// first of PROJ's order whose area holds the point).

constexpr int kGridSteps = 9; // points per side of the grid over each area

struct TjudgedPoint {
  double lon = 0, lat = 0, x = 0, y = 0; // WGS 84 in, PROJ's grid values out
  int op = -1;                           // index into Tjudged::ops
  // A point that none of the transformations' areas holds: PROJ takes its
  // ballpark there, which shifts no datum.
  int outside = 0;
  // Whether PROJ's own way back from (x, y) returns to the point (it judges
  // the area by the grid values and may take a transformation there).
  int backHolds = 0;
};

struct TprojOpInfo {
  std::string name;
  bool ballpark = false, grid = false;
};

struct Tjudged {
  int32_t code = 0;
  double box[4] = {0, 0, 0, 0}; // PROJ's area of use: west, south, east, north; degrees
  std::vector<TjudgedPoint> points;
  std::vector<TprojOpInfo> ops;
};

// PROJ's results for one code; points where PROJ has no result are left out.
Tjudged projDefault(PJ_CONTEXT* ctx, int32_t code) {
  Tjudged out;
  out.code = code;
  const std::string target = "EPSG:" + std::to_string(code);
  PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", target.c_str(), nullptr);
  if (!raw) return out;
  PJ* op = proj_normalize_for_visualization(ctx, raw);
  proj_destroy(raw);
  PJ* crs = proj_create_from_database(ctx, "EPSG", std::to_string(code).c_str(), PJ_CATEGORY_CRS, 0,
                                      nullptr);
  double w = 0, s = 0, e = 0, n = 0;
  const char* areaName = nullptr;
  const bool area = crs && proj_get_area_of_use(ctx, crs, &w, &s, &e, &n, &areaName);
  if (crs) proj_destroy(crs);
  if (!op || !area) {
    if (op) proj_destroy(op);
    return out;
  }
  out.box[0] = w;
  out.box[1] = s;
  out.box[2] = e;
  out.box[3] = n;
  if (e < w) e += 360; // across the 180 degree meridian
  std::map<std::string, int> index;
  const auto opIndex = [&](PJ* used) {
    const char* name = used ? proj_get_name(used) : nullptr;
    const std::string key = name ? name : "";
    auto it = index.find(key);
    if (it == index.end()) {
      TprojOpInfo info;
      info.name = key;
      info.ballpark = !used || proj_coordoperation_has_ballpark_transformation(ctx, used);
      info.grid = used && proj_coordoperation_get_grid_used_count(ctx, used) > 0;
      it = index.emplace(key, static_cast<int>(out.ops.size())).first;
      out.ops.push_back(info);
    }
    return it->second;
  };
  // The grid just inside the edges (an area's edge is often a coast or a
  // border), then, for the points outside every area alone, one from edge
  // to edge.
  for (const int steps : {kGridSteps, kGridSteps + 2}) {
    const bool edges = steps != kGridSteps;
    for (int i = 0; i < steps; ++i)
      for (int j = 0; j < steps; ++j) {
        const double f = edges ? double(i) / (steps - 1) : (i + 0.5) / steps;
        const double g = edges ? double(j) / (steps - 1) : (j + 0.5) / steps;
        TjudgedPoint p;
        p.lon = w + (e - w) * f;
        p.lat = s + (n - s) * g;
        if (p.lon > 180) p.lon -= 360;
        PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(p.lon, p.lat, 0, 0));
        if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) || std::fabs(c.xy.x) > 1e15) continue;
        PJ* used = proj_trans_get_last_used_operation(op);
        const int at = opIndex(used);
        if (used) proj_destroy(used);
        const bool ballpark = out.ops[static_cast<size_t>(at)].ballpark;
        if (edges && !ballpark) continue;
        p.x = c.xy.x;
        p.y = c.xy.y;
        p.op = at;
        p.outside = ballpark;
        if (ballpark) {
          const PJ_COORD b = proj_trans(op, PJ_INV, c);
          double dl = b.lp.lam - p.lon;
          dl -= 360 * std::nearbyint(dl / 360);
          const double back =
              std::hypot(dl * std::cos(p.lat * M_PI / 180), b.lp.phi - p.lat) * 111320;
          // The same ballpark both ways returns to the micrometre; another
          // transformation taken back is metres away.
          p.backHolds = back <= 0.001;
        }
        out.points.push_back(p);
      }
  }
  proj_destroy(op);
  return out;
}

// A judged code as bytes, and back.
void writeJudged(std::FILE* f, const Tjudged& j) {
  const auto put = [f](const void* p, size_t n) { std::fwrite(p, 1, n, f); };
  const uint32_t counts[3] = {static_cast<uint32_t>(j.code), static_cast<uint32_t>(j.ops.size()),
                              static_cast<uint32_t>(j.points.size())};
  put(counts, sizeof counts);
  put(j.box, sizeof j.box);
  for (const TprojOpInfo& op : j.ops) {
    const uint32_t head[3] = {static_cast<uint32_t>(op.name.size()), op.ballpark, op.grid};
    put(head, sizeof head);
    put(op.name.data(), op.name.size());
  }
  if (!j.points.empty()) put(j.points.data(), j.points.size() * sizeof(TjudgedPoint));
}

bool readJudged(std::FILE* f, Tjudged& j) {
  const auto get = [f](void* p, size_t n) { return std::fread(p, 1, n, f) == n; };
  uint32_t counts[3];
  if (!get(counts, sizeof counts) || !get(j.box, sizeof j.box)) return false;
  j.code = static_cast<int32_t>(counts[0]);
  j.ops.resize(counts[1]);
  for (TprojOpInfo& op : j.ops) {
    uint32_t head[3];
    if (!get(head, sizeof head)) return false;
    op.name.resize(head[0]);
    op.ballpark = head[1] != 0;
    op.grid = head[2] != 0;
    if (head[0] && !get(op.name.data(), head[0])) return false;
  }
  j.points.resize(counts[2]);
  return j.points.empty() || get(j.points.data(), j.points.size() * sizeof(TjudgedPoint));
}

// PROJ's results for many codes. Making PROJ's choice for one code takes
// about 13 ms and PROJ serialises it across threads, so a few child
// processes share the codes, each with its own context, and hand their
// results back in a file.
std::vector<Tjudged> projDefaults(const std::vector<int32_t>& codes) {
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  const std::string dir = kvtest::freshDir("judge");
  std::vector<pid_t> children;
  for (size_t w = 0; w < workers; ++w) {
    const std::string file = dir + std::to_string(w) + ".bin";
    const pid_t pid = fork();
    if (pid == 0) {
      PJ_CONTEXT* ctx = proj_context_create();
      proj_context_set_enable_network(ctx, 0);
      proj_log_level(ctx, PJ_LOG_NONE);
      std::FILE* f = std::fopen(file.c_str(), "wb");
      for (size_t i = w; f && i < codes.size(); i += workers)
        writeJudged(f, projDefault(ctx, codes[i]));
      const bool ok = f && std::fclose(f) == 0;
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  std::vector<Tjudged> out;
  for (size_t w = 0; w < workers; ++w) {
    int status = 0;
    const bool done = children[w] > 0 && waitpid(children[w], &status, 0) == children[w] &&
                      WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(done) << "worker " << w;
    std::FILE* f = std::fopen((dir + std::to_string(w) + ".bin").c_str(), "rb");
    Tjudged j;
    while (f && readJudged(f, j)) out.push_back(j);
    if (f) std::fclose(f);
  }
  return out;
}

// Why a code's conversion differs from PROJ's at a point.
enum class Treason {
  helmert,   // PROJ applies a Helmert: we must agree
  grid,      // PROJ applies a grid shift file: we apply the same file
  noHelmert, // the code's only transformation is offsets or a grid: we apply none
};

const char* reasonText(Treason r) {
  switch (r) {
  case Treason::helmert:
    return "PROJ applies a Helmert transformation";
  case Treason::grid:
    return "PROJ applies a grid shift file, as we do";
  case Treason::noHelmert:
    return "the only transformation is not a Helmert (offsets or a grid); we apply no shift";
  }
  return "";
}

// Whether none of the code's shift areas holds a WGS 84 point (degrees).
bool outsideEveryArea(const TlatLong& ll, int32_t code, double lon, double lat) {
  const TtoWGS84* w = ll.fshift.get();
  if (!w || !w->valid || ll.fshiftCode != code || w->areas.empty()) return false;
  for (const TtoWGS84::Tarea& a : w->areas)
    if (a.contains(lon, lat)) return false;
  return true;
}
bool outsideEveryArea(TlatLong2& conv, int32_t code, double lon, double lat) {
  return outsideEveryArea(conv.latLong(), code, lon, lat);
}

// Every code's own round trips, within 1 mm on the ground: WGS 84 to the
// grid and back on an 11 x 11 grid over PROJ's area of use from edge to edge
// (an area of a datum shift often ends on the code's own edge), and PROJ's
// grid values to WGS 84 and back. The worst of each, and a line for the
// code where one is beyond it.
std::string roundTrips(TlatLong2& conv, const Tjudged& j, int& twoPoints) {
  constexpr int kSteps = 11;
  double there = 0, back = 0, thereLon = 0, thereLat = 0, backLon = 0, backLat = 0;
  const double east = j.box[2] < j.box[0] ? j.box[2] + 360 : j.box[2];
  for (int i = 0; i < kSteps; ++i)
    for (int k = 0; k < kSteps; ++k) {
      double lon = j.box[0] + (east - j.box[0]) * i / (kSteps - 1);
      const double lat = j.box[1] + (j.box[3] - j.box[1]) * k / (kSteps - 1);
      if (lon > 180) lon -= 360;
      double x = 1e30, y = 1e30, blon = 1e30, blat = 1e30;
      conv.getXY(lon, lat, x, y);
      conv.getLL(x, y, blon, blat);
      double dl = blon - lon;
      dl -= 360 * std::nearbyint(dl / 360);
      double m = std::hypot(dl * std::cos(lat * M_PI / 180), blat - lat) * 111320;
      if (!std::isfinite(m)) m = 1e30;
      // Just outside an area's edge, where the shift changes to the one of
      // the points outside every area, PROJ's, a grid point can be reached
      // from two WGS 84 points, one in the area: the way back takes that
      // one, as PROJ's does. It must be a true second point of the grid
      // point, and the point itself in no area.
      if (m > 0.001 && outsideEveryArea(conv, j.code, lon, lat)) {
        double x2 = 1e30, y2 = 1e30;
        conv.getXY(blon, blat, x2, y2);
        if (std::hypot(x2 - x, y2 - y) * conv.latLong().gridUnit() <= 0.001) {
          ++twoPoints;
          continue;
        }
      }
      if (m > there) {
        there = m;
        thereLon = lon;
        thereLat = lat;
      }
    }
  for (const TjudgedPoint& p : j.points) {
    double lon = 1e30, lat = 1e30, x = 1e30, y = 1e30;
    conv.getLL(p.x, p.y, lon, lat);
    conv.getXY(lon, lat, x, y);
    double m = std::hypot(x - p.x, y - p.y) * conv.latLong().gridUnit();
    if (!std::isfinite(m)) m = 1e30;
    if (m > back) {
      back = m;
      backLon = p.lon;
      backLat = p.lat;
    }
  }
  if (there <= 0.001 && back <= 0.001) return "";
  char line[300];
  std::snprintf(line, sizeof line,
                "EPSG:%d round trip from WGS 84 %.4g m at %.4f %.4f, from the grid %.4g m at "
                "%.4f %.4f\n",
                j.code, there, thereLon, thereLat, back, backLon, backLat);
  return line;
}

// Every code the converter accepts, from WGS 84 on a 9 x 9 grid over the
// code's area of use, against PROJ's default transformation
// (proj_create_crs_to_crs, which picks per point among the transformations
// that reach into the area). Where PROJ applies a Helmert we agree to 1 m;
// where it applies a grid shift file we apply the same file and agree to
// 1 m too; the codes above 1 cm are counted by reason. At the points that
// none of the code's transformations holds, from edge to edge, PROJ takes
// its ballpark, no datum shift at all: we agree to 1 mm forward, and back
// from PROJ's grid values where PROJ's own way back returns to the point
// (elsewhere it takes a transformation back, judging the area by the grid
// values); every code's own round trips hold to 1 mm at all of these points.
TEST_F(EpsgJudge, EveryCodeWithinAMetreOfProjsDefaultTransformation) {
  KV_NEED_EPSG_DB();
  const std::set<int32_t> builtIn = {27700, 29902, 2157, 3857, 28992, 4326, 2154};
  std::vector<int32_t> codes;
  std::map<int32_t, std::string> params;
  {
    TlatLong2 conv;
    TcodeSample sample;
    for (const Tsystem& s : projectedSystems()) {
      if (builtIn.count(s.code) || (s.code >= 3942 && s.code <= 3950)) continue;
      if (!conv.getEpsg().supported(s.code) || !sample.take(s)) continue;
      codes.push_back(s.code);
      params[s.code] = s.params;
    }
  }
  const std::vector<Tjudged> judged = projDefaults(codes);
  struct Tgroup {
    int codes = 0, above1m = 0;
    double worst = 0;
    int32_t worstCode = 0;
  };
  std::map<Treason, Tgroup> groups;
  int above1cm = 0, points = 0, withProjShift = 0;
  int outsideCodes = 0, outsidePoints = 0; // points outside every area, judged apart
  int outsideBackPoints = 0;               // of them, where PROJ's own way back holds
  int outsideWithShift = 0;                // codes of them with a transformation elsewhere
  double outsideBackWorst = 0;
  int twoPoints = 0; // WGS 84 points whose grid point has a second one in an area
  double outsideWorst = 0;
  double worstAll = 0;
  int32_t worstAllCode = 0;
  int withGrid = 0; // codes where PROJ applies a grid file at some point
  std::string faults, trips;
  TlatLong2 conv;
  for (const Tjudged& j : judged) {
    conv.setEpsg(j.code);
    const bool noShift = !lineOf(params[j.code], "noshift").empty();
    std::map<Treason, double> worst;
    std::string worstLine, outsideLine;
    double worstOutside = 0;
    for (const TjudgedPoint& p : j.points) {
      const TprojOpInfo& op = j.ops[static_cast<size_t>(p.op)];
      double x = 1e30, y = 1e30;
      conv.getXY(p.lon, p.lat, x, y);
      double d = std::hypot(x - p.x, y - p.y) * conv.latLong().gridUnit();
      if (!std::isfinite(d)) d = 1e30;
      if (p.outside) {
        // No shift, as PROJ's ballpark: to the millimetre, forward and,
        // where PROJ's own way back holds, back from PROJ's grid values.
        ++outsidePoints;
        double dBack = 0;
        if (p.backHolds) {
          ++outsideBackPoints;
          double blon = 1e30, blat = 1e30;
          conv.getLL(p.x, p.y, blon, blat);
          double dl = blon - p.lon;
          dl -= 360 * std::nearbyint(dl / 360);
          dBack = std::hypot(dl * std::cos(p.lat * M_PI / 180), blat - p.lat) * 111320;
          if (!std::isfinite(dBack)) dBack = 1e30;
          outsideBackWorst = std::max(outsideBackWorst, dBack);
        }
        outsideWorst = std::max(outsideWorst, d);
        if (std::max(d, dBack) > kTolerance && std::max(d, dBack) > worstOutside) {
          char line[400];
          std::snprintf(line, sizeof line,
                        "EPSG:%d %.4f m from PROJ outside every area at %.4f "
                        "%.4f, back %.4f m (PROJ by %s)\n",
                        j.code, d, p.lon, p.lat, dBack, op.name.c_str());
          outsideLine = line;
        }
        worstOutside = std::max(worstOutside, std::max(d, dBack));
        continue;
      }
      ++points;
      const Treason r = op.grid ? Treason::grid : noShift ? Treason::noHelmert : Treason::helmert;
      if (r != Treason::noHelmert && d > 1 && d > worst[r]) {
        char line[400];
        std::snprintf(line, sizeof line, "EPSG:%d %.3f m from PROJ at %.4f %.4f by %s\n", j.code, d,
                      p.lon, p.lat, op.name.c_str());
        worstLine = line;
      }
      worst[r] = std::max(worst[r], d);
    }
    faults += worstLine + outsideLine;
    if (std::any_of(j.points.begin(), j.points.end(),
                    [](const TjudgedPoint& p) { return p.outside != 0; })) {
      ++outsideCodes;
      // A code with a transformation elsewhere, not only PROJ's ballpark.
      if (std::any_of(j.points.begin(), j.points.end(),
                      [](const TjudgedPoint& p) { return p.outside == 0; }))
        ++outsideWithShift;
    }
    trips += roundTrips(conv, j, twoPoints);
    if (!worst.empty()) ++withProjShift;
    if (worst.count(Treason::grid)) ++withGrid;
    double codeWorst = 0;
    for (const auto& [r, d] : worst) codeWorst = std::max(codeWorst, d);
    if (codeWorst > worstAll) {
      worstAll = codeWorst;
      worstAllCode = j.code;
    }
    if (codeWorst <= 0.01) continue;
    ++above1cm;
    // A code's group is the reason at its worst point.
    for (const auto& [r, d] : worst) {
      if (d != codeWorst) continue;
      Tgroup& g = groups[r];
      ++g.codes;
      if (d > 1) ++g.above1m;
      if (d > g.worst) {
        g.worst = d;
        g.worstCode = j.code;
      }
      break;
    }
  }
  std::ostringstream summary;
  summary << judged.size() << " codes, " << withProjShift << " with a PROJ transformation ("
          << withGrid << " with a grid file), " << points << " points; worst " << worstAll
          << " m at EPSG:" << worstAllCode << "; " << outsidePoints << " points of " << outsideCodes
          << " codes outside every area (" << outsideWithShift
          << " with a transformation elsewhere), worst " << outsideWorst << " m forward, "
          << outsideBackPoints << " of them back where PROJ's way back holds, worst "
          << outsideBackWorst << " m; " << twoPoints
          << " of them sharing their grid point with one in an area; " << above1cm
          << " codes above 1 cm:\n";
  for (const auto& [r, g] : groups)
    summary << "  " << g.codes << " codes (" << g.above1m << " above 1 m, worst " << g.worst
            << " m at EPSG:" << g.worstCode << "): " << reasonText(r) << "\n";
  std::printf("%s", summary.str().c_str());
  EXPECT_EQ(judged.size(), codes.size());
  // 81 points a code, less those outside PROJ's transformations.
  EXPECT_GT(points, 60 * static_cast<int>(codes.size()));
  EXPECT_EQ(faults, "") << summary.str();
  EXPECT_EQ(trips, "");
}

} // namespace
