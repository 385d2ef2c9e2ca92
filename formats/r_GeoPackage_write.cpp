// The GeoPackage writer TwriteGpkg (write, groupName, MakeEmpty, addEpsg,
// doType, updateBounds) and writeGpkg.
//
// File layout: an SQLite database with application id 1196437808 ("GP10");
// tables gpkg_spatial_ref_sys, gpkg_contents, gpkg_geometry_columns,
// gpkg_ogr_contents and Korvane_metadata (key, value); per object kind a
// feature table (fid INTEGER PRIMARY KEY, geom BLOB, the drawing's attribute
// columns, the zq_ columns of the object's own values) and a plain table
// "rtree_<table>_geom" (id, minx, maxx, miny, maxy).
//
// The file is built under a temporary name beside the target and renamed
// over it only when every statement succeeded, so a failed write leaves the
// earlier file as it was.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_GeoPackage_internal.h"
#include "storage/r_sqlite.h"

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
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

TsqlParam gpkgNum(double v, int places) {
  // rounded to the decimals the layout keeps, bound as a number
  const double f = std::pow(10.0, places);
  return TsqlParam::Real(std::isfinite(v) ? std::round(v * f) / f : 0);
}

// The attribute text as stored, without the quotes the drawing puts around
// values holding a comma.
std::string gpkgAttr(const Tgob& ob, size_t i) {
  if (!ob.fdataList || i >= ob.fdataList->size()) return "";
  std::string v = (*ob.fdataList)[i];
  if (v.size() > 1 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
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
  // a name of this write's own beside the target, so the rename stays on one file system
  static uint32_t serial = 0;
  const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string temp = filename + "." + std::to_string(uint64_t(tick) % 1000000007u) + "-" +
                           std::to_string(++serial) + ".part";
  std::error_code ec;
  fs::remove(temp, ec);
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
  if (ok) {
    fs::rename(temp, filename, ec);
    if (ec) {
      seterr("cannot replace " + filename + ": " + ec.message());
      ok = false;
    }
  }
  if (!ok) fs::remove(temp, ec);
  return guard.result(ok);
}

bool TwriteGpkg::MakeEmpty() {
  bool ok = exec("PRAGMA application_id = " + std::to_string(gpkg_appid_gp10), {});
  if (ok)
    ok = exec("CREATE TABLE \"gpkg_spatial_ref_sys\" (\"srs_name\" TEXT NOT NULL DEFAULT '1', "
              "\"srs_id\" INTEGER PRIMARY KEY DEFAULT 0, \"organization\" TEXT NOT NULL DEFAULT "
              "'1', \"organization_coordsys_id\" INTEGER NOT NULL DEFAULT 0, \"definition\" TEXT "
              "NOT NULL, \"description\" TEXT)",
              {});
  if (ok)
    ok = exec("CREATE TABLE \"gpkg_contents\" (\"table_name\" TEXT, \"data_type\" TEXT, "
              "\"identifier\" TEXT, \"description\" TEXT, \"last_change\" TEXT, \"min_x\" DOUBLE "
              "DEFAULT 0, \"min_y\" DOUBLE DEFAULT 0, \"max_x\" DOUBLE DEFAULT 0, \"max_y\" DOUBLE "
              "DEFAULT 0, \"srs_id\" INTEGER DEFAULT 0)",
              {});
  if (ok)
    ok = exec("CREATE TABLE \"gpkg_geometry_columns\" (\"table_name\" TEXT, \"column_name\" TEXT, "
              "\"geometry_type_name\" TEXT, \"srs_id\" INTEGER DEFAULT 0, \"z\" INTEGER DEFAULT 0, "
              "\"m\" INTEGER DEFAULT 0)",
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
                       T("undefined cartesian coordinate reference system")});
  if (ok)
    ok = exec(srsSql, {T("WGS 84 geodetic"), I(4326), T("EPSG"), I(4326), T(kGpkgWgs84),
                       T("longitude/latitude coordinates in decimal degrees on the WGS 84 "
                         "spheroid")});
  if (ok) ok = addEpsg();
  if (ok) ok = db->endUpdate();
  if (ok)
    ok = exec("CREATE TABLE \"gpkg_ogr_contents\" (\"table_name\" TEXT, \"feature_count\" INTEGER "
              "DEFAULT 0)",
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
    if (wkt.empty() && osExists() && !os.epsgDir.empty()) {
      const std::string prj = os.epsgDir + std::to_string(epsgCode) + ".prj";
      if (os.FileExists(prj)) wkt = os.ReadTextFile(prj);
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

  bool ok = true;
  bool started = false;
  int64_t fid = 0;
  double tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;
  TmemStream mem;
  std::string insertSql;
  for (int32_t i = 0; i < n && ok; ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != type) continue;
    if (selectedOnly && ob->state != gob_select) continue;
    // an object without the points its type needs cannot be encoded and is left out
    if (!encodeGob(*ob, epsgCode, mem)) continue;
    double ox1 = 0, oy1 = 0, ox2 = 0, oy2 = 0;
    geomExtent(mem.data(), mem.size(), ox1, oy1, ox2, oy2);
    if (!started) {
      started = true;
      std::string sql = "CREATE TABLE " + TsqlBase::qn(table) +
                        " (\"fid\" INTEGER PRIMARY KEY DEFAULT 0, \"geom\" BLOB";
      TStrings used = {"fid", "geom"};
      for (const auto& z : zq) used.push_back(z.first);
      insertSql = "INSERT INTO " + TsqlBase::qn(table) + " VALUES (?, ?";
      for (int32_t c = 0; c < cols.getcount(); ++c) {
        const Tcolumn* col = cols.getitem(c);
        std::string name = col ? col->name : "";
        if (name.empty()) name = "column" + std::to_string(c + 1);
        // a drawing column named like a column of the layout gets a distinct name
        auto taken = [&](const std::string& s) {
          for (const std::string& u : used)
            if (gpkgSameText(u, s)) return true;
          return false;
        };
        while (taken(name)) name += "_";
        used.push_back(name);
        const int32_t code = col ? col->fttype : ftString;
        const int32_t generic = TsqlBase::genericType(code);
        sql += ", " + TsqlBase::qn(name) + " " + TsqlBase::TypeName(code) +
               (generic == 3 || generic == 6 ? " DEFAULT 0" : "");
        insertSql += ", ?";
      }
      for (const auto& z : zq) {
        const bool isInt =
            z.first == "zq_style_number" || z.first == "zq_hjustify" || z.first == "zq_vjustify";
        sql += ", " + TsqlBase::qn(z.first) +
               (z.second ? (isInt ? " INTEGER DEFAULT 0" : " DOUBLE DEFAULT 0") : " TEXT");
        insertSql += ", ?";
      }
      sql += ")";
      insertSql += ")";
      ok = exec(sql, {});
      if (ok)
        ok = exec("CREATE TABLE " + TsqlBase::qn(index) +
                      " (\"id\" INTEGER DEFAULT 0, \"minx\" DOUBLE DEFAULT 0, \"maxx\" DOUBLE "
                      "DEFAULT 0, \"miny\" DOUBLE DEFAULT 0, \"maxy\" DOUBLE DEFAULT 0)",
                  {});
      if (ok) ok = db->beginUpdate();
      if (!ok) break;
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
    TsqlParams p;
    p.push_back(TsqlParam::Int(fid));
    p.push_back(TsqlParam::Blob(&mem));
    for (int32_t c = 0; c < cols.getcount(); ++c)
      p.push_back(TsqlParam::Text(gpkgAttr(*ob, size_t(c))));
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
    ok = exec(insertSql, p);
    if (ok)
      ok = exec("INSERT INTO " + TsqlBase::qn(index) + " VALUES (?, ?, ?, ?, ?)",
                {TsqlParam::Int(fid), gpkgNum(ox1, 6), gpkgNum(ox2, 6), gpkgNum(oy1, 6),
                 gpkgNum(oy2, 6)});
  }
  if (!started || !ok) return ok;
  ok = db->endUpdate();
  if (!ok) seterr(db->lastError);
  if (ok)
    ok = exec("INSERT INTO \"gpkg_contents\" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {TsqlParam::Text(table), TsqlParam::Text("features"), TsqlParam::Text(table),
               TsqlParam::Text("dataset " + std::to_string(flayer)), TsqlParam::Text(datestr),
               gpkgNum(tx1, 3), gpkgNum(ty1, 3), gpkgNum(tx2, 3), gpkgNum(ty2, 3),
               TsqlParam::Int(epsgCode)});
  const char* geomName = "POINT";
  for (const TgpkgKind& k : kGpkgKinds)
    if (k.type == type) geomName = k.geomName;
  if (ok)
    ok = exec("INSERT INTO \"gpkg_geometry_columns\" VALUES (?, 'geom', ?, ?, 0, 0)",
              {TsqlParam::Text(table), TsqlParam::Text(geomName), TsqlParam::Int(epsgCode)});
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
