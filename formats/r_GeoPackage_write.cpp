// The GeoPackage writer TwriteGpkg (write, groupName, MakeEmpty, addEpsg,
// doType, updateBounds) and writeGpkg.
//
// File layout: an SQLite database with application id "GPKG" and user
// version 10200 (GeoPackage 1.2); the catalogue tables gpkg_spatial_ref_sys,
// gpkg_contents, gpkg_geometry_columns and gpkg_extensions as the standard
// defines them, gpkg_ogr_contents (feature counts kept by triggers, as GDAL
// keeps them) and Korvane_metadata (key, value); per object kind a feature
// table (fid INTEGER PRIMARY KEY AUTOINCREMENT, geom of the table's geometry
// type, the drawing's attribute columns, the zq_ columns of the object's own
// values) with its R*Tree spatial index "rtree_<table>_geom" (its nodes
// packed and written whole once the rows are in) and the index's
// triggers. Attribute columns are MEDIUMINT (INTEGER where the dBase
// width is 10 or more or a value needs 64 bits), INTEGER, REAL, BOOLEAN
// (0 or 1), DATE ("YYYY-MM-DD"), DATETIME ("YYYY-MM-DDTHH:MM:SS.SSSZ") or
// TEXT; an empty value is NULL, except in a TEXT column.
//
// The file is built under a temporary name beside the target, flushed to
// the disk and renamed over it only when every statement succeeded, so a
// failed write leaves the earlier file as it was.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <charconv>
#include <filesystem>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_GeoPackage_internal.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "storage/r_sqlite.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

constexpr const char* kGpkgWgs84 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
    "84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],"
    "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,"
    "AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]]";
constexpr const char* kGpkgBng =
    "PROJCS[\"OSGB 1936 / British National Grid\",GEOGCS[\"OSGB "
    "1936\",DATUM[\"OSGB_1936\",SPHEROID[\"Airy "
    "1830\",6377563.396,299.3249646,AUTHORITY[\"EPSG\",\"7001\"]],TOWGS84[446.448,-125.157,542."
    "06,0.15,0.247,0.842,-20.489],AUTHORITY[\"EPSG\",\"6277\"]],PRIMEM[\"Greenwich\",0,AUTHORITY["
    "\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
    "AUTHORITY[\"EPSG\",\"4277\"]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_"
    "origin\",49],PARAMETER[\"central_meridian\",-2],PARAMETER[\"scale_factor\",0.9996012717],"
    "PARAMETER[\"false_easting\",400000],PARAMETER[\"false_northing\",-100000],UNIT[\"metre\",1,"
    "AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],AUTHORITY["
    "\"EPSG\",\"27700\"]]";
constexpr const char* kGpkgSoftware = "Korvane5";

std::string gpkgFixed(double v, int places) {
  return fixedText(v, places);
}

TsqlParam gpkgNum(double v, int places) {
  // rounded to the decimals the layout keeps, bound as a number
  const double f = std::pow(10.0, places);
  return TsqlParam::Real(std::isfinite(v) ? std::round(v * f) / f : 0);
}

// The GeoPackage column type of a drawing column type.
const char* gpkgColumnType(int32_t code) {
  switch (code) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftByte:
    return "MEDIUMINT"; // 32 bits, GDAL's Integer
  case ftcardinal:
  case ftAutoInc:
    return "INTEGER";
  case ftDouble:
  case ftCoord:
    return "REAL";
  case ftBoolean:
    return "BOOLEAN";
  case ftDate:
    return "DATE";
  case ftDateTime:
    return "DATETIME";
  default:
    return "TEXT";
  }
}

// A drawing's date or date-time cell in the GeoPackage's form
// ("YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS.SSSZ"); false for a text that is no date.
bool gpkgDateText(const std::string& v, bool withTime, std::string& out) {
  TdateValue d;
  if (!readDateValue(v, d)) return false;
  char buf[64];
  // a time in UTC keeps its "Z"; one without a zone gains none, as read
  const size_t last = v.find_last_not_of(' ');
  const bool utc = last != std::string::npos && (v[last] == 'Z' || v[last] == 'z');
  if (withTime)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", d.year, d.month, d.day,
                  d.hour, d.minute, d.second, d.millisecond, utc ? "Z" : "");
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  out = buf;
  return true;
}

// An attribute value bound as its column's declared type ("INTEGER" for
// MEDIUMINT too): NULL when empty (a text column keeps its empty text); a
// value that does not fit the type is kept as it is, as text.
TsqlParam gpkgValue(std::string_view type, const std::string& raw) {
  if (type == "TEXT") return TsqlParam::Text(raw); // an empty text stays an empty text
  size_t b = raw.find_first_not_of(' ');
  if (b == std::string::npos) return TsqlParam();
  const std::string v = raw.substr(b, raw.find_last_not_of(' ') - b + 1);
  if (type == "INTEGER" || type == "MEDIUMINT" || type == "REAL") {
    const bool whole = type != "REAL";
    const char* e = v.data() + v.size();
    int64_t iv = 0;
    if (whole) {
      auto [ptr, ec] = std::from_chars(v.data() + (v[0] == '+' ? 1 : 0), e, iv);
      if (ec == std::errc() && ptr == e) return TsqlParam::Int(iv);
    }
    double dv = 0;
    auto [ptr, ec] = std::from_chars(v.data() + (v[0] == '+' ? 1 : 0), e, dv);
    if (ec == std::errc() && ptr == e && std::isfinite(dv)) {
      if (whole && dv == std::floor(dv) && std::fabs(dv) < 9e18) return TsqlParam::Int(int64_t(dv));
      return TsqlParam::Real(dv);
    }
    return TsqlParam::Text(raw);
  }
  if (type == "BOOLEAN") {
    const uint8_t f = madeOs(osNumbers).StrAsFuzzyBool(v);
    return f <= 1 ? TsqlParam::Int(f) : TsqlParam::Text(raw);
  }
  if (type == "DATE" || type == "DATETIME") {
    std::string out;
    return gpkgDateText(v, type == "DATETIME", out) ? TsqlParam::Text(out) : TsqlParam::Text(raw);
  }
  return TsqlParam::Text(raw);
}

// True when an integer column's values need 64 bits: a value beyond the
// 32-bit range, as a whole number or as a whole real.
bool gpkgNeeds64(const TsqlParam& p) {
  constexpr int64_t lo = INT32_MIN, hi = INT32_MAX;
  return p.kind == TsqlParam::integer && (p.i < lo || p.i > hi);
}

// The attribute text as stored, without the quotes the drawing puts around
// values holding a comma.
std::string gpkgAttr(const Tgob& ob, size_t i) {
  return ob.storedText(int32_t(i));
}

// Area of the rings: the outer ring less the holes, square metres.
double gpkgArea(const TpolyXyValues& xy) {
  double total = 0;
  for (size_t k = 0; k < xy.size(); ++k) {
    const Txyvalues& r = xy[k];
    double a = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
    a = std::fabs(a) / 2;
    total += k == 0 ? a : -a;
  }
  return std::fabs(total);
}

double gpkgLength(const TpolyXyValues& xy) {
  double total = 0;
  if (xy.empty()) return 0;
  const Txyvalues& r = xy[0];
  for (size_t i = 0; i + 1 < r.size(); ++i)
    total += std::hypot(r[i + 1].x - r[i].x, r[i + 1].y - r[i].y);
  return total;
}

struct TgpkgKind {
  int32_t type;
  const char* word;
  const char* geomName;
};
constexpr TgpkgKind kGpkgKinds[] = {{o_polyGon, "Polygon", "POLYGON"},
                                    {o_line, "Line", "LINESTRING"},
                                    {o_point, "Point", "POINT"},
                                    {o_text, "Text", "POINT"}};

// One box of the spatial index: a row's id and its box in 32-bit floats,
// rounded outwards as SQLite's R*Tree rounds them.
struct TgpkgBox {
  int64_t id = 0; // the row's fid, or the child node's number
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

float gpkgFloatDown(double d) {
  float f = float(d);
  return double(f) > d ? std::nextafter(f, -INFINITY) : f;
}

float gpkgFloatUp(double d) {
  float f = float(d);
  return double(f) < d ? std::nextafter(f, INFINITY) : f;
}

void gpkgPutBig(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

// The nodes of an R*Tree over `boxes`, packed bottom-up by sort-tile-recursive
// (Leutenegger, Lopez and Edgington 1997): each level's entries sorted by
// the x of their centres, cut into vertical slices, each slice sorted by y
// and cut into nodes of at most `most` entries. levels[0] holds the
// leaves; the last level holds the root alone.
std::vector<std::vector<std::vector<TgpkgBox>>> gpkgPackRtree(std::vector<TgpkgBox> boxes,
                                                              size_t most) {
  std::vector<std::vector<std::vector<TgpkgBox>>> levels;
  auto cx = [](const TgpkgBox& b) { return double(b.x1) + double(b.x2); };
  auto cy = [](const TgpkgBox& b) { return double(b.y1) + double(b.y2); };
  while (true) {
    const size_t n = boxes.size();
    const size_t nodes = (n + most - 1) / most;
    const size_t slices = size_t(std::ceil(std::sqrt(double(nodes))));
    const size_t perSlice = slices * most;
    std::sort(boxes.begin(), boxes.end(),
              [&](const TgpkgBox& a, const TgpkgBox& b) { return cx(a) < cx(b); });
    std::vector<std::vector<TgpkgBox>> level;
    for (size_t s = 0; s < n; s += perSlice) {
      const auto end = boxes.begin() + std::ptrdiff_t(std::min(n, s + perSlice));
      std::sort(boxes.begin() + std::ptrdiff_t(s), end,
                [&](const TgpkgBox& a, const TgpkgBox& b) { return cy(a) < cy(b); });
      for (size_t k = s; k < size_t(end - boxes.begin()); k += most)
        level.emplace_back(boxes.begin() + std::ptrdiff_t(k),
                           boxes.begin() + std::ptrdiff_t(std::min(k + most, n)));
    }
    levels.push_back(std::move(level));
    if (levels.back().size() <= 1) return levels;
    // the next level's entries: each node's box, its id the node's place in its level
    std::vector<TgpkgBox> up;
    const auto& made = levels.back();
    for (size_t i = 0; i < made.size(); ++i) {
      TgpkgBox b = made[i].front();
      for (const TgpkgBox& e : made[i]) {
        b.x1 = std::min(b.x1, e.x1);
        b.x2 = std::max(b.x2, e.x2);
        b.y1 = std::min(b.y1, e.y1);
        b.y2 = std::max(b.y2, e.y2);
      }
      b.id = int64_t(i);
      up.push_back(b);
    }
    boxes = std::move(up);
  }
}

// Fills the empty R*Tree `index` with `boxes` by writing its nodes, as SQLite
// lays them out, straight into its shadow tables (GDAL loads its indexes
// so): "<index>_node" (node number, blob), "<index>_rowid" (row id, leaf)
// and "<index>_parent" (node, parent). A node blob is the table's node size
// (the length of the empty root SQLite made, node 1): 2 bytes big-endian
// depth of the tree (root only, leaves 0), 2 bytes the number of cells,
// then per cell an 8-byte big-endian row id (or child node number) and the
// box minx, maxx, miny, maxy as 4-byte big-endian floats; the rest zero.
// `run` runs a prepared statement with its parameters; false on the first
// failure, recorded by `run` or here.
template <class Run>
bool gpkgLoadRtree(TliteDB& db, const std::string& index, const std::vector<TgpkgBox>& boxes,
                   const Run& run, std::string& why) {
  constexpr size_t cell = 8 + 4 * 4;
  const std::string node = TsqlBase::qn(index + "_node");
  const int64_t size =
      std::atoll(db.getstr("SELECT length(data) FROM " + node + " WHERE nodeno = 1").c_str());
  if (size < int64_t(4 + 2 * cell) || size > 65536) {
    why = "the spatial index " + index + " has no root node of a known size";
    return false;
  }
  const auto levels = gpkgPackRtree(boxes, (size_t(size) - 4) / cell);
  // node numbers: the root 1, then level by level downwards
  std::vector<std::vector<int64_t>> numbers(levels.size());
  int64_t next = 1;
  for (size_t l = levels.size(); l-- > 0;)
    for (size_t i = 0; i < levels[l].size(); ++i) numbers[l].push_back(next++);
  const std::string sqlRoot = "UPDATE " + node + " SET data = ? WHERE nodeno = 1";
  const std::string sqlNode = "INSERT INTO " + node + " VALUES (?, ?)";
  const std::string sqlRowid = "INSERT INTO " + TsqlBase::qn(index + "_rowid") + " VALUES (?, ?)";
  const std::string sqlParent = "INSERT INTO " + TsqlBase::qn(index + "_parent") + " VALUES (?, ?)";
  sqlite3_stmt* st[4] = {db.start(sqlRoot), db.start(sqlNode), db.start(sqlRowid),
                         db.start(sqlParent)};
  bool ok = st[0] && st[1] && st[2] && st[3];
  if (!ok) why = db.lastError.empty() ? "cannot prepare the spatial index" : db.lastError;
  std::vector<uint8_t> blob(static_cast<size_t>(size));
  for (size_t l = levels.size(); ok && l-- > 0;) {
    for (size_t i = 0; ok && i < levels[l].size(); ++i) {
      const std::vector<TgpkgBox>& cells = levels[l][i];
      const int64_t number = numbers[l][i];
      std::fill(blob.begin(), blob.end(), 0);
      if (number == 1) gpkgPutBig(&blob[0], levels.size() - 1, 2);
      gpkgPutBig(&blob[2], cells.size(), 2);
      uint8_t* c = &blob[4];
      for (const TgpkgBox& e : cells) {
        const int64_t id = l == 0 ? e.id : numbers[l - 1][size_t(e.id)];
        gpkgPutBig(c, uint64_t(id), 8);
        const float v[4] = {e.x1, e.x2, e.y1, e.y2};
        for (int k = 0; k < 4; ++k) {
          uint32_t bits = 0;
          std::memcpy(&bits, &v[k], 4);
          gpkgPutBig(c + 8 + 4 * k, bits, 4);
        }
        c += cell;
      }
      TsqlParam data;
      data.kind = TsqlParam::blob;
      data.p = blob.data();
      data.n = int32_t(blob.size());
      ok = number == 1 ? run(st[0], sqlRoot, {data})
                       : run(st[1], sqlNode, {TsqlParam::Int(number), data});
      for (size_t k = 0; ok && k < cells.size(); ++k)
        ok = l == 0 ? run(st[2], sqlRowid, {TsqlParam::Int(cells[k].id), TsqlParam::Int(number)})
                    : run(st[3], sqlParent,
                          {TsqlParam::Int(numbers[l - 1][size_t(cells[k].id)]),
                           TsqlParam::Int(number)});
    }
  }
  for (sqlite3_stmt*& s : st) db.finish(s);
  return ok;
}

std::string gpkgNowText() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
  return buf;
}

} // namespace

TwriteGpkg::TwriteGpkg() : TzqObject("writeGpkg"), datestr(gpkgNowText()) {}

TwriteGpkg::~TwriteGpkg() = default;

std::string TwriteGpkg::groupName(const std::string& group) {
  std::string r;
  for (unsigned char c : group) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      r += char(c);
    else if (c == ' ')
      r += '_';
  }
  return r;
}

bool TwriteGpkg::exec(const std::string& sql, const std::vector<TsqlParam>& params) {
  if (testFailAfter >= 0 && testFailAfter-- == 0) {
    seterr("forced failure before: " + sql);
    return false;
  }
  if (db->ExecSQL(sql, params, false)) return true;
  seterr(db->lastError.empty() ? "statement failed: " + sql : db->lastError);
  return false;
}

bool TwriteGpkg::write(TgobArray* g, const std::string& filename, bool selectedOnly) {
  return doWrite(g, "", filename, selectedOnly);
}

bool TwriteGpkg::write(TgobArray* g, const std::string& group, const std::string& filename) {
  return doWrite(g, groupName(group), filename, false);
}

bool TwriteGpkg::doWrite(TgobArray* g, const std::string& group, const std::string& filename,
                         bool selectedOnly) {
  namespace fs = std::filesystem;
  setproc("write");
  ProcGuard guard(*this);
  if (filename.empty()) {
    seterr("no file name");
    return guard.fail();
  }
  // saved by rename: the database is built in a temporary file beside the
  // target, which takes its name only when whole and on the disk
  platform::TsaveFile save;
  std::string why;
  if (!save.begin(filename, why)) {
    seterr("cannot write " + filename + ": " + why);
    return guard.fail();
  }
  const std::string temp = save.path();
  db = TliteDB::createForWriting();
  db->suppressErrorMessages = true;
  db->setfile(temp);
  bool ok = db->valid();
  if (!ok) seterr("cannot create " + temp + (db->err().empty() ? "" : ": " + db->err()));
  if (ok) ok = MakeEmpty();
  if (ok && g && g->count() > 0) {
    flayer = 1;
    for (const TgpkgKind& k : kGpkgKinds) {
      if (!ok) break;
      const std::string table =
          group.empty() ? std::string(k.word) + "_" + std::to_string(flayer) : group + "_" + k.word;
      ok = doType(*g, k.type, table, selectedOnly);
    }
    if (ok)
      ok = exec("UPDATE \"Korvane_metadata\" SET \"value\" = ? WHERE \"key\" = 'data sets'",
                {TsqlParam::Text("1")});
    if (ok) ok = updateBounds();
  }
  if (!ok && err().empty()) seterr(db->lastError.empty() ? "write failed" : db->lastError);
  if (db->inTransaction()) db->rollbackUpdate();
  db->close();
  db.reset();
  // The database was built without waiting for the disk: its bytes reach the
  // disk before it takes the target's name, and the rename before success.
  if (ok && !save.commit(why)) {
    seterr("cannot write " + filename + ": " + why);
    ok = false;
  }
  if (!ok) save.cancel();
  return guard.result(ok);
}

bool TwriteGpkg::MakeEmpty() {
  bool ok = exec("PRAGMA application_id = " + std::to_string(gpkg_appid_gpkg), {});
  if (ok) ok = exec("PRAGMA user_version = 10200", {});
  if (ok)
    ok = exec("CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL "
              "PRIMARY KEY, organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT "
              "NULL, definition TEXT NOT NULL, description TEXT)",
              {});
  if (ok)
    ok = exec("CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT "
              "NOT NULL, identifier TEXT UNIQUE, description TEXT DEFAULT '', last_change "
              "DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')), min_x DOUBLE, "
              "min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER, CONSTRAINT "
              "fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id))",
              {});
  if (ok)
    ok = exec("CREATE TABLE gpkg_geometry_columns (table_name TEXT NOT NULL, column_name TEXT "
              "NOT NULL, geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL, z TINYINT "
              "NOT NULL, m TINYINT NOT NULL, CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, "
              "column_name), CONSTRAINT uk_gc_table_name UNIQUE (table_name), CONSTRAINT "
              "fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name), "
              "CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys "
              "(srs_id))",
              {});
  if (ok)
    ok = exec("CREATE TABLE gpkg_extensions (table_name TEXT, column_name TEXT, extension_name "
              "TEXT NOT NULL, definition TEXT NOT NULL, scope TEXT NOT NULL, CONSTRAINT ge_tce "
              "UNIQUE (table_name, column_name, extension_name))",
              {});
  if (ok) ok = db->beginUpdate();
  const char* srsSql = "INSERT INTO \"gpkg_spatial_ref_sys\" VALUES (?, ?, ?, ?, ?, ?)";
  auto T = TsqlParam::Text;
  auto I = TsqlParam::Int;
  if (ok)
    ok = exec(srsSql, {T("Undefined cartesian SRS"), I(-1), T("NONE"), I(-1), T("undefined"),
                       T("undefined cartesian coordinate reference system")});
  if (ok)
    ok = exec(srsSql, {T("Undefined geographic SRS"), I(0), T("NONE"), I(0), T("undefined"),
                       T("undefined geographic coordinate reference system")});
  if (ok)
    ok = exec(srsSql, {T("WGS 84 geodetic"), I(4326), T("EPSG"), I(4326), T(kGpkgWgs84),
                       T("longitude/latitude coordinates in decimal degrees on the WGS 84 "
                         "spheroid")});
  if (ok) ok = addEpsg();
  if (ok) ok = db->endUpdate();
  if (ok)
    ok = exec("CREATE TABLE gpkg_ogr_contents (table_name TEXT NOT NULL PRIMARY KEY, "
              "feature_count INTEGER DEFAULT NULL)",
              {});
  if (ok) ok = exec("CREATE TABLE \"Korvane_metadata\" (\"key\" TEXT, \"value\" TEXT)", {});
  if (ok) ok = db->beginUpdate();
  const std::pair<const char*, std::string> rows[] = {{"software", kGpkgSoftware},
                                                      {"version", gpkgFixed(version, 3)},
                                                      {"date created", datestr},
                                                      {"data sets", "0"},
                                                      {"minx", "0"},
                                                      {"miny", "0"},
                                                      {"maxx", "0"},
                                                      {"maxy", "0"}};
  for (const auto& r : rows) {
    if (!ok) break;
    ok = exec("INSERT INTO \"Korvane_metadata\" VALUES (?, ?)", {T(r.first), T(r.second)});
  }
  if (ok) ok = db->endUpdate();
  if (!ok && err().empty()) seterr(db->lastError);
  return ok;
}

// The reference-system row of the writer's code: British National Grid
// built in, WGS 84 already present, any other code from the EPSG database
// (or a projection file of the EPSG folder); a code known nowhere makes the
// file's data undefined (-1) rather than mislabelled.
bool TwriteGpkg::addEpsg() {
  if (epsgCode == 4326 || epsgCode == -1 || epsgCode == 0) return true;
  auto T = TsqlParam::Text;
  auto I = TsqlParam::Int;
  const char* srsSql = "INSERT INTO \"gpkg_spatial_ref_sys\" VALUES (?, ?, ?, ?, ?, ?)";
  if (epsgCode == 27700)
    return exec(srsSql, {T("OSGB 1936 / British National Grid"), I(27700), T("EPSG"), I(27700),
                         T(kGpkgBng), T("British National Grid")});
  std::string wkt;
  if (epsgCode > 0) {
    Tepsg2 e(epsgDatabasePath());
    wkt = e.getWKT(epsgCode);
    if (wkt.empty() && osExists() && !osFiles().epsgDir.empty()) {
      const std::string prj = osFiles().epsgDir + std::to_string(epsgCode) + ".prj";
      if (osFiles().FileExists(prj)) wkt = osFiles().ReadTextFile(prj);
    }
  }
  std::string clean;
  for (char c : wkt)
    if (c != '\r' && c != '\n') clean += c;
  if (clean.empty()) {
    epsgCode = -1;
    return true;
  }
  std::string name = "unknown";
  const size_t q1 = clean.find('"');
  const size_t q2 = q1 == std::string::npos ? q1 : clean.find('"', q1 + 1);
  if (q2 != std::string::npos) name = clean.substr(q1 + 1, q2 - q1 - 1);
  return exec(srsSql, {T(name), I(epsgCode), T("EPSG"), I(epsgCode), T(clean), T(name)});
}

bool TwriteGpkg::doType(TgobArray& g, int32_t type, const std::string& table, bool selectedOnly) {
  const int32_t n = g.count();
  const std::string index = "rtree_" + table + "_geom";
  Tcolumns& cols = g.getColumns();
  // zq_ columns of the kind, in layout order
  std::vector<std::pair<std::string, bool>> zq; // name, numeric
  if (type == o_point) {
    zq.push_back({"zq_x", true});
    zq.push_back({"zq_y", true});
  } else {
    for (const char* c : {"zq_minx", "zq_miny", "zq_maxx", "zq_maxy"}) zq.push_back({c, true});
  }
  zq.push_back({"zq_caption", false});
  zq.push_back({"zq_id", false});
  zq.push_back({"zq_style_number", true});
  if (type == o_line) zq.push_back({"zq_length", true});
  if (type == o_polyGon) zq.push_back({"zq_hectares", true});
  if (type == o_text) {
    zq.push_back({"zq_rotation", true});
    zq.push_back({"zq_height", true});
  } else {
    for (const char* c : {"zq_rotation", "zq_label_x", "zq_label_y", "zq_tip_x", "zq_tip_y"})
      zq.push_back({c, true});
  }
  zq.push_back({"zq_hjustify", true});
  zq.push_back({"zq_vjustify", true});

  // the objects written, and whether any needs a multi-geometry: then the
  // table's type is the multi type and every object is written as one
  std::vector<Tgob*> obs;
  bool multi = false;
  TpolyPolyXYvalues members;
  for (int32_t i = 0; i < n; ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != type) continue;
    if (selectedOnly && ob->state != gob_select) continue;
    // an object without the points its type needs cannot be encoded and is left out
    if (!gpkgMembers(*ob, members)) continue;
    obs.push_back(ob);
    if (members.size() > 1 && type != o_point && type != o_text) multi = true;
  }
  if (obs.empty()) return true;
  const char* geomName = type == o_polyGon ? (multi ? "MULTIPOLYGON" : "POLYGON")
                         : type == o_line  ? (multi ? "MULTILINESTRING" : "LINESTRING")
                                           : "POINT";
  const std::string qt = TsqlBase::qn(table);
  std::string sql = "CREATE TABLE " + qt +
                    " (\"fid\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"geom\" " + geomName;
  TStrings used = {"fid", "geom"};
  for (const auto& z : zq) used.push_back(z.first);
  std::string insertSql = "INSERT INTO " + qt + " VALUES (?, ?";
  std::vector<std::string> colTypes; // declared type of each drawing column
  for (int32_t c = 0; c < cols.getcount(); ++c) {
    const Tcolumn* col = cols.getitem(c);
    std::string name = col ? col->name : "";
    if (name.empty()) name = "column" + std::to_string(c + 1);
    // a drawing column named like a column of the layout gets a distinct name
    auto taken = [&](const std::string& s) {
      for (const std::string& u : used)
        if (sameTextIgnoringCase(u, s)) return true;
      return false;
    };
    while (taken(name)) name += "_";
    used.push_back(name);
    const int32_t code = col ? col->fttype : ftString;
    std::string type = gpkgColumnType(code);
    // GDAL reads MEDIUMINT as a 32-bit integer: a column whose dBase width
    // or whose values need more is declared INTEGER (64 bits)
    if (type == "MEDIUMINT" && col && col->dbfwidth >= 10) type = "INTEGER";
    for (size_t k = 0; type == "MEDIUMINT" && k < obs.size(); ++k)
      if (gpkgNeeds64(gpkgValue(type, gpkgAttr(*obs[k], size_t(c))))) type = "INTEGER";
    sql += ", " + TsqlBase::qn(name) + " " + type;
    colTypes.push_back(std::move(type));
    insertSql += ", ?";
  }
  for (const auto& z : zq) {
    const bool isInt =
        z.first == "zq_style_number" || z.first == "zq_hjustify" || z.first == "zq_vjustify";
    sql += ", " + TsqlBase::qn(z.first) + (z.second ? (isInt ? " INTEGER" : " DOUBLE") : " TEXT");
    insertSql += ", ?";
  }
  sql += ")";
  insertSql += ")";
  bool ok = exec(sql, {});
  if (ok)
    ok = exec("CREATE VIRTUAL TABLE " + TsqlBase::qn(index) +
                  " USING rtree(id, minx, maxx, miny, maxy)",
              {});
  if (ok) ok = db->beginUpdate();
  if (!ok) return false;

  int64_t fid = 0;
  double tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;
  TmemStream mem;
  // the row insert is prepared once for the table and run again for each row
  sqlite3_stmt* insertSt = db->start(insertSql);
  if (!insertSt) {
    seterr(db->lastError.empty() ? "cannot prepare: " + insertSql : db->lastError);
    ok = false;
  }
  auto run = [&](sqlite3_stmt* st, const std::string& text, const TsqlParams& params) {
    if (testFailAfter >= 0 && testFailAfter-- == 0) {
      seterr("forced failure before: " + text);
      return false;
    }
    if (db->execAgain(st, params, text)) return true;
    seterr(db->lastError.empty() ? "statement failed: " + text : db->lastError);
    return false;
  };
  TsqlParams p;
  std::vector<TgpkgBox> boxes;
  for (Tgob* ob : obs) {
    if (!ok) break;
    if (!encodeGob(*ob, epsgCode, mem, multi)) continue;
    double ox1 = 0, oy1 = 0, ox2 = 0, oy2 = 0;
    geomExtent(mem.data(), mem.size(), ox1, oy1, ox2, oy2);
    if (fid == 0) {
      tx1 = ox1;
      ty1 = oy1;
      tx2 = ox2;
      ty2 = oy2;
    } else {
      tx1 = std::min(tx1, ox1);
      ty1 = std::min(ty1, oy1);
      tx2 = std::max(tx2, ox2);
      ty2 = std::max(ty2, oy2);
    }
    ++fid;
    p.clear();
    p.push_back(TsqlParam::Int(fid));
    p.push_back(TsqlParam::Blob(&mem));
    for (int32_t c = 0; c < cols.getcount(); ++c)
      p.push_back(ob->isnull(c) ? TsqlParam()
                                : gpkgValue(colTypes[size_t(c)], gpkgAttr(*ob, size_t(c))));
    for (const auto& z : zq) {
      const std::string& c = z.first;
      if (c == "zq_x")
        p.push_back(gpkgNum(ob->xy[0][0].x, 6));
      else if (c == "zq_y")
        p.push_back(gpkgNum(ob->xy[0][0].y, 6));
      else if (c == "zq_minx")
        p.push_back(gpkgNum(ob->x1, 6));
      else if (c == "zq_miny")
        p.push_back(gpkgNum(ob->y1, 6));
      else if (c == "zq_maxx")
        p.push_back(gpkgNum(ob->x2, 6));
      else if (c == "zq_maxy")
        p.push_back(gpkgNum(ob->y2, 6));
      else if (c == "zq_caption")
        p.push_back(TsqlParam::Text(ob->fcaption));
      else if (c == "zq_id")
        p.push_back(TsqlParam::Text(ob->fid));
      else if (c == "zq_style_number")
        p.push_back(TsqlParam::Int(ob->styleNumber));
      else if (c == "zq_length")
        p.push_back(gpkgNum(gpkgLength(ob->xy), 3));
      else if (c == "zq_hectares")
        p.push_back(gpkgNum(gpkgArea(ob->xy) / 10000.0, 3));
      else if (c == "zq_rotation")
        p.push_back(gpkgNum(type == o_text ? ob->textrotation : ob->labelRotation, 3));
      else if (c == "zq_height")
        p.push_back(gpkgNum(ob->textheight, 3));
      else if (c == "zq_label_x")
        p.push_back(gpkgNum(ob->labelx, 3));
      else if (c == "zq_label_y")
        p.push_back(gpkgNum(ob->labely, 3));
      else if (c == "zq_tip_x")
        p.push_back(gpkgNum(ob->tipx, 3));
      else if (c == "zq_tip_y")
        p.push_back(gpkgNum(ob->tipy, 3));
      else if (c == "zq_hjustify")
        p.push_back(TsqlParam::Int(ob->fHjustify));
      else
        p.push_back(TsqlParam::Int(ob->fVjustify));
    }
    ok = run(insertSt, insertSql, p);
    // the index holds the box rounded outwards, as SQLite's R*Tree keeps
    // it; a box that is not a number has no place in it
    if (ok && std::isfinite(ox1) && std::isfinite(ox2) && std::isfinite(oy1) && std::isfinite(oy2))
      boxes.push_back(
          {fid, gpkgFloatDown(ox1), gpkgFloatUp(ox2), gpkgFloatDown(oy1), gpkgFloatUp(oy2)});
  }
  db->finish(insertSt);
  if (ok && !boxes.empty()) {
    std::string why;
    ok = gpkgLoadRtree(*db, index, boxes, run, why);
    if (!ok && !why.empty()) seterr(why);
  }
  if (ok) ok = db->endUpdate();
  if (!ok) return false;
  auto T = TsqlParam::Text;
  ok =
      exec("INSERT INTO gpkg_contents (table_name, data_type, identifier, description, "
           "last_change, min_x, min_y, max_x, max_y, srs_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {T(table), T("features"), T(table), T("dataset " + std::to_string(flayer)), T(datestr),
            TsqlParam::Real(tx1), TsqlParam::Real(ty1), TsqlParam::Real(tx2), TsqlParam::Real(ty2),
            TsqlParam::Int(epsgCode)});
  if (ok)
    ok = exec("INSERT INTO gpkg_geometry_columns VALUES (?, 'geom', ?, ?, 0, 0)",
              {T(table), T(geomName), TsqlParam::Int(epsgCode)});
  if (ok)
    ok = exec("INSERT INTO gpkg_extensions VALUES (?, 'geom', 'gpkg_rtree_index', "
              "'http://www.geopackage.org/spec120/#extension_rtree', 'write-only')",
              {T(table)});
  if (ok) ok = exec("INSERT INTO gpkg_ogr_contents VALUES (?, ?)", {T(table), TsqlParam::Int(fid)});
  // The index and count triggers of the standard and of GDAL, made after the
  // rows: the ST_ functions they call are those of GDAL and other readers.
  const std::string qi = TsqlBase::qn(index);
  const std::string box = "VALUES (NEW.\"fid\", ST_MinX(NEW.\"geom\"), ST_MaxX(NEW.\"geom\"), "
                          "ST_MinY(NEW.\"geom\"), ST_MaxY(NEW.\"geom\"))";
  const std::string on = " ON " + qt + " ";
  const std::string lit = TsqlBase::q(table);
  const std::string triggers[] = {
      "CREATE TRIGGER " + TsqlBase::qn(index + "_insert") + " AFTER INSERT" + on +
          "WHEN (NEW.\"geom\" NOT NULL AND NOT ST_IsEmpty(NEW.\"geom\")) BEGIN INSERT OR "
          "REPLACE INTO " +
          qi + " " + box + "; END",
      "CREATE TRIGGER " + TsqlBase::qn(index + "_update1") + " AFTER UPDATE OF \"geom\"" + on +
          "WHEN OLD.\"fid\" = NEW.\"fid\" AND (NEW.\"geom\" NOTNULL AND NOT "
          "ST_IsEmpty(NEW.\"geom\")) BEGIN INSERT OR REPLACE INTO " +
          qi + " " + box + "; END",
      "CREATE TRIGGER " + TsqlBase::qn(index + "_update2") + " AFTER UPDATE OF \"geom\"" + on +
          "WHEN OLD.\"fid\" = NEW.\"fid\" AND (NEW.\"geom\" ISNULL OR ST_IsEmpty(NEW.\"geom\")) "
          "BEGIN DELETE FROM " +
          qi + " WHERE id = OLD.\"fid\"; END",
      "CREATE TRIGGER " + TsqlBase::qn(index + "_update3") + " AFTER UPDATE" + on +
          "WHEN OLD.\"fid\" != NEW.\"fid\" AND (NEW.\"geom\" NOTNULL AND NOT "
          "ST_IsEmpty(NEW.\"geom\")) BEGIN DELETE FROM " +
          qi + " WHERE id = OLD.\"fid\"; INSERT OR REPLACE INTO " + qi + " " + box + "; END",
      "CREATE TRIGGER " + TsqlBase::qn(index + "_update4") + " AFTER UPDATE" + on +
          "WHEN OLD.\"fid\" != NEW.\"fid\" AND (NEW.\"geom\" ISNULL OR "
          "ST_IsEmpty(NEW.\"geom\")) BEGIN DELETE FROM " +
          qi + " WHERE id IN (OLD.\"fid\", NEW.\"fid\"); END",
      "CREATE TRIGGER " + TsqlBase::qn(index + "_delete") + " AFTER DELETE" + on +
          "WHEN OLD.\"geom\" NOT NULL BEGIN DELETE FROM " + qi + " WHERE id = OLD.\"fid\"; END",
      "CREATE TRIGGER " + TsqlBase::qn("trigger_insert_feature_count_" + table) + " AFTER INSERT" +
          on +
          "BEGIN UPDATE gpkg_ogr_contents SET feature_count = feature_count + 1 WHERE "
          "lower(table_name) = lower(" +
          lit + "); END",
      "CREATE TRIGGER " + TsqlBase::qn("trigger_delete_feature_count_" + table) + " AFTER DELETE" +
          on +
          "BEGIN UPDATE gpkg_ogr_contents SET feature_count = feature_count - 1 WHERE "
          "lower(table_name) = lower(" +
          lit + "); END"};
  for (const std::string& t : triggers) {
    if (!ok) break;
    ok = exec(t, {});
  }
  return ok;
}

bool TwriteGpkg::updateBounds() {
  const char* names[4] = {"minx", "miny", "maxx", "maxy"};
  const char* sql[4] = {"SELECT MIN(\"min_x\") FROM \"gpkg_contents\"",
                        "SELECT MIN(\"min_y\") FROM \"gpkg_contents\"",
                        "SELECT MAX(\"max_x\") FROM \"gpkg_contents\"",
                        "SELECT MAX(\"max_y\") FROM \"gpkg_contents\""};
  bool ok = db->beginUpdate();
  for (int i = 0; i < 4 && ok; ++i) {
    sqlite3_stmt* st = db->start(sql[i]);
    const double v = st && db->getnext(st) ? db->getdouble(st, 0) : 0; // NULL (no rows) gives 0
    db->finish(st);
    ok = exec("UPDATE \"Korvane_metadata\" SET \"value\" = ? WHERE \"key\" = ?",
              {TsqlParam::Text(gpkgFixed(v, 8)), TsqlParam::Text(names[i])});
  }
  if (ok) ok = db->endUpdate();
  return ok;
}

bool writeGpkg(TgobArray* g, int32_t epsg, const std::string& filename, bool selectedOnly,
               std::string* error) {
  TwriteGpkg w;
  if (epsg > 0) w.epsgCode = epsg;
  const bool ok = w.write(g, filename, selectedOnly);
  if (error) *error = ok ? "" : w.err();
  return ok;
}

} // namespace korvane
