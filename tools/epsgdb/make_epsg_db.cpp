// Builds the program's read-only EPSG database "epsg.db" from PROJ's EPSG data.
//
//   kv_make_epsg_db <output file>
//
// One table `epsg` (code INTEGER PRIMARY KEY, name TEXT, projection TEXT,
// params TEXT, wkt TEXT), one row per non-deprecated EPSG projected and
// geographic 2D coordinate system:
// - projection: the WKT1 PROJECTION name; empty for a geographic system;
//   "unknown" when the system has no WKT1 form;
// - params: the key=value lines that Tepsg2::WKTtoList gives for the WKT1
//   text, plus "towgs84=" with the seven values of the best-accuracy Helmert
//   transformation to WGS 84 in proj.db (metres, arc-seconds in the
//   position-vector convention, parts per million);
// - wkt: the ESRI-style WKT written to ".prj" files.
// The file is written under a temporary name and renamed when complete.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <proj.h>
#include <sqlite3.h>

#include "coords/r_LL.h"
#include "foundation/r_base.h"

using namespace korvane;

namespace {

struct Thelmert {
  double accuracy = 1e30;
  std::string text; // "tx,ty,tz,rx,ry,rz,ds"
};

// Unit factors to metres, arc-seconds and parts per million; 0 when unknown.
double toMetres(int uom) {
  switch (uom) {
  case 9001:
    return 1;
  case 1025:
    return 0.001;
  case 1033:
    return 0.01;
  default:
    return 0;
  }
}
double toArcSeconds(int uom) {
  switch (uom) {
  case 9104:
    return 1;
  case 1031:
    return 0.001;
  case 9109:
    return 0.2062648062470964; // microradian
  case 9101:
    return 206264.8062470964; // radian
  case 9113:
    return 0.32400000000000001; // centesimal second
  default:
    return 0;
  }
}
double toPpm(int uom) {
  switch (uom) {
  case 9202:
    return 1;
  case 9201:
    return 1e6;
  case 1028:
    return 0.001;
  default:
    return 0;
  }
}

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// Best-accuracy Helmert of each geodetic CRS code to EPSG:4326.
std::map<std::string, Thelmert> readHelmerts(sqlite3* db) {
  std::map<std::string, Thelmert> out;
  const char* sql =
      "SELECT source_crs_code, method_code, tx, ty, tz, rx, ry, rz, scale_difference, "
      "translation_uom_code, rotation_uom_code, scale_difference_uom_code, accuracy "
      "FROM helmert_transformation WHERE auth_name='EPSG' AND deprecated=0 "
      "AND source_crs_auth_name='EPSG' AND target_crs_auth_name='EPSG' "
      "AND target_crs_code='4326' AND method_code IN ('9603','9606','9607','1031','1032',"
      "'1033','1035','1037','1038') ORDER BY code";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const std::string src = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string method = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const double acc =
        sqlite3_column_type(st, 12) == SQLITE_NULL ? 1e29 : sqlite3_column_double(st, 12);
    const double tu = toMetres(sqlite3_column_int(st, 9));
    if (tu == 0) continue;
    double v[7] = {sqlite3_column_double(st, 2) * tu,
                   sqlite3_column_double(st, 3) * tu,
                   sqlite3_column_double(st, 4) * tu,
                   0,
                   0,
                   0,
                   0};
    const bool translations = method == "9603" || method == "1031" || method == "1035";
    if (!translations) {
      const double ru = toArcSeconds(sqlite3_column_int(st, 10));
      const double su = toPpm(sqlite3_column_int(st, 11));
      if (ru == 0 || su == 0) continue;
      // Coordinate-frame rotations are the position-vector ones negated.
      const bool frame = method == "9607" || method == "1032" || method == "1038";
      for (int i = 0; i < 3; ++i)
        v[3 + i] = sqlite3_column_double(st, 5 + i) * ru * (frame ? -1 : 1);
      v[6] = sqlite3_column_double(st, 8) * su;
    }
    Thelmert& h = out[src];
    if (acc < h.accuracy) {
      h.accuracy = acc;
      h.text = num(v[0]);
      for (int i = 1; i < 7; ++i) h.text += "," + num(v[i]);
    }
  }
  sqlite3_finalize(st);
  return out;
}

struct Tcrs {
  std::string code, name, geodetic; // geodetic: the base geographic CRS code
};

std::vector<Tcrs> readSystems(sqlite3* db) {
  std::vector<Tcrs> out;
  const char* sql =
      "SELECT code, name, geodetic_crs_code FROM projected_crs WHERE auth_name='EPSG' AND "
      "deprecated=0 AND geodetic_crs_auth_name='EPSG' "
      "UNION ALL SELECT code, name, code FROM geodetic_crs WHERE auth_name='EPSG' AND "
      "deprecated=0 AND type='geographic 2D'";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    Tcrs c;
    c.code = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    c.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    c.geodetic = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    out.push_back(c);
  }
  sqlite3_finalize(st);
  return out;
}

std::string wktOf(PJ_CONTEXT* ctx, PJ* crs, PJ_WKT_TYPE type) {
  const char* const options[] = {"MULTILINE=NO", nullptr};
  const char* w = proj_as_wkt(ctx, crs, type, options);
  return w ? w : "";
}

std::string unquote(std::string s) {
  std::string r;
  for (char c : s)
    if (c != '"') r += c;
  return r;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kv_make_epsg_db <output file>\n");
    return 2;
  }
  const std::string target = argv[1];
  const std::string temp = target + ".part";
  createOs();
  PJ_CONTEXT* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  proj_log_level(ctx, PJ_LOG_NONE);
  const char* projDb = proj_context_get_database_path(ctx);
  sqlite3* src = nullptr;
  if (!projDb || sqlite3_open_v2(projDb, &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open PROJ's database\n");
    return 1;
  }
  const auto helmerts = readHelmerts(src);
  const auto systems = readSystems(src);
  sqlite3_close(src);

  std::remove(temp.c_str());
  sqlite3* out = nullptr;
  if (sqlite3_open(temp.c_str(), &out) != SQLITE_OK) {
    std::fprintf(stderr, "cannot create %s\n", temp.c_str());
    return 1;
  }
  sqlite3_exec(out,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; "
               "CREATE TABLE epsg (code INTEGER PRIMARY KEY, name TEXT, projection TEXT, "
               "params TEXT, wkt TEXT);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(out, "INSERT INTO epsg VALUES (?,?,?,?,?)", -1, &ins, nullptr);
  int rows = 0;
  for (const auto& c : systems) {
    PJ* crs = proj_create_from_database(ctx, "EPSG", c.code.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
    if (!crs) continue;
    const std::string wkt1 = wktOf(ctx, crs, PJ_WKT1_GDAL);
    std::string esri = wktOf(ctx, crs, PJ_WKT1_ESRI);
    if (esri.empty()) esri = wkt1;
    const bool projected = proj_get_type(crs) == PJ_TYPE_PROJECTED_CRS;
    proj_destroy(crs);
    std::string projection, params;
    if (wkt1.empty()) {
      projection = "unknown";
    } else {
      TStrings list;
      Tepsg2::WKTtoList(wkt1, list);
      for (const auto& line : list) {
        if (line.rfind("projection=", 0) == 0) projection = unquote(line.substr(11));
        params += line + "\n";
      }
      if (projected && projection.empty()) projection = "unknown";
      const auto h = helmerts.find(c.geodetic);
      if (h != helmerts.end() && params.find("towgs84=") == std::string::npos)
        params += "towgs84=" + h->second.text + "\n";
    }
    sqlite3_bind_int64(ins, 1, std::stoll(c.code));
    sqlite3_bind_text(ins, 2, c.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, projection.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 4, params.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 5, esri.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(ins) == SQLITE_DONE) ++rows;
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  const bool ok = sqlite3_exec(out, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(out);
  proj_context_destroy(ctx);
  freeOs();
  if (!ok || rows == 0 || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "writing %s failed\n", target.c_str());
    return 1;
  }
  std::printf("epsg.db: %d coordinate systems\n", rows);
  return 0;
}
