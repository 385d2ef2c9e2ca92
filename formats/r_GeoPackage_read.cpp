// The GeoPackage reader: TtableRec, TreadGpKg (setname, getTable, getEpsg,
// read) and the free routines gpkgBounds, gpkgLayers and getGpkg.
//
// Files are accepted with application id "GP10", "GP11" or "GPKG" and a
// table gpkg_geometry_columns. A table's key column is its primary key and
// its geometry column the one gpkg_geometry_columns names; every other column
// is an attribute column, or, in files this system wrote (a Korvane_metadata
// table), a zq_ column of the object's own values.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_GeoPackage_internal.h"
#include "formats/r_readNotes.h"
#include "storage/r_sqlite.h"

namespace korvane {

namespace {

// A whole number of SQL text; 0 when there is none, clamped to 0..2^32-1.
uint32_t gpkgToCount(const std::string& s) {
  int64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return uint32_t(std::clamp<int64_t>(v, 0, UINT32_MAX));
}

bool gpkgFileExists(const std::string& filename) {
  std::error_code ec;
  return !filename.empty() && std::filesystem::is_regular_file(filename, ec);
}

double gpkgToDouble(const std::string& s) {
  double v = 0;
  const char* b = s.data();
  while (b < s.data() + s.size() && *b == ' ') ++b;
  std::from_chars(b, s.data() + s.size(), v);
  return v;
}

// min_x, min_y, max_x, max_y of gpkg_contents (of one table when `table` is
// given); each 0 when there is no row.
void gpkgContentsBox(TliteDB& db, const std::string* table, double& x1, double& y1, double& x2,
                     double& y2) {
  const std::string sql =
      table ? "SELECT \"min_x\", \"min_y\", \"max_x\", \"max_y\" FROM \"gpkg_contents\" WHERE "
              "\"table_name\" = ?"
            : "SELECT MIN(\"min_x\"), MIN(\"min_y\"), MAX(\"max_x\"), MAX(\"max_y\") FROM "
              "\"gpkg_contents\"";
  TsqlParams p;
  if (table) p.push_back(TsqlParam::Text(*table));
  sqlite3_stmt* st = db.start(sql, p);
  x1 = y1 = x2 = y2 = 0;
  if (st && db.getnext(st)) {
    x1 = db.getdouble(st, 0);
    y1 = db.getdouble(st, 1);
    x2 = db.getdouble(st, 2);
    y2 = db.getdouble(st, 3);
  }
  db.finish(st);
}

// What an object takes from each of this system's own columns ("zq_"
// names); `other` for one of those names this reader does not use.
enum class TgpkgZq {
  none,
  minx,
  miny,
  maxx,
  maxy,
  caption,
  id,
  styleNumber,
  labelx,
  labely,
  tipx,
  tipy,
  rotation,
  height,
  hjustify,
  vjustify,
  other
};

TgpkgZq gpkgZqRole(const std::string& nm) {
  if (nm.rfind("zq_", 0) != 0) return TgpkgZq::none;
  static const std::pair<const char*, TgpkgZq> roles[] = {{"zq_minx", TgpkgZq::minx},
                                                          {"zq_miny", TgpkgZq::miny},
                                                          {"zq_maxx", TgpkgZq::maxx},
                                                          {"zq_maxy", TgpkgZq::maxy},
                                                          {"zq_caption", TgpkgZq::caption},
                                                          {"zq_id", TgpkgZq::id},
                                                          {"zq_style_number", TgpkgZq::styleNumber},
                                                          {"zq_label_x", TgpkgZq::labelx},
                                                          {"zq_label_y", TgpkgZq::labely},
                                                          {"zq_tip_x", TgpkgZq::tipx},
                                                          {"zq_tip_y", TgpkgZq::tipy},
                                                          {"zq_rotation", TgpkgZq::rotation},
                                                          {"zq_height", TgpkgZq::height},
                                                          {"zq_hjustify", TgpkgZq::hjustify},
                                                          {"zq_vjustify", TgpkgZq::vjustify}};
  for (const auto& [name, role] : roles)
    if (nm == name) return role;
  return TgpkgZq::other;
}

bool gpkgOpen(TliteDB& db, const std::string& filename) {
  db.suppressErrorMessages = true;
  if (!gpkgFileExists(filename)) return false;
  db.setfile(filename);
  return db.valid();
}

} // namespace

int32_t gpkgFieldType(const std::string& declared, int32_t code) {
  std::string u;
  for (char c : declared) u += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (u == "BOOLEAN") return ftBoolean;
  if (u == "DATE") return ftDate;
  if (u == "DATETIME" || u == "TIMESTAMP") return ftDateTime;
  if (u == "TINYINT" || u == "SMALLINT" || u == "MEDIUMINT" || u == "INT" || u == "INTEGER" ||
      u == "BIGINT")
    return ftInteger;
  if (u == "FLOAT" || u == "DOUBLE" || u == "REAL") return ftDouble;
  if (u == "TEXT" || u.rfind("TEXT(", 0) == 0) return ftString;
  return code == 15 ? ftString : code;
}

int32_t gpkgValueText(TliteDB& db, sqlite3_stmt* st, int32_t c, int32_t type, char (&buf)[64],
                      std::string_view& v) {
  constexpr int kInteger = 1, kFloat = 2, kNull = 5;
  constexpr int32_t kMostDecimals = 20;
  const int kind = q->pcolType(st, c);
  int32_t decimals = -1;
  if (kind == kNull) {
    // a text column tells NULL from an empty text; other columns read both as empty
    v = type == ftString ? nullValue : std::string_view();
  } else if (type == ftBoolean && (kind == kInteger || kind == kFloat)) {
    v = db.getdouble(st, c) != 0 ? "yes" : "no";
  } else if (kind == kInteger) {
    const auto r = std::to_chars(buf, buf + sizeof buf, db.getint64(st, c));
    v = {buf, size_t(r.ptr - buf)};
  } else if (kind == kFloat) {
    const double d = db.getdouble(st, c);
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    v = {buf, size_t(r.ptr - buf)};
    // decimals of the shortest text: digits after the point less the
    // exponent ("1.25e-07" needs 9)
    const size_t e = v.find('e');
    const std::string_view mant = v.substr(0, e);
    const size_t dot = mant.find('.');
    int32_t places = dot == std::string_view::npos ? 0 : int32_t(mant.size() - dot - 1);
    if (e != std::string_view::npos) {
      int32_t x = 0;
      const std::string_view ex = v.substr(e + 1);
      std::from_chars(ex.data() + (ex[0] == '+' ? 1 : 0), ex.data() + ex.size(), x);
      places -= x;
    }
    decimals = std::clamp(places, 0, kMostDecimals);
  } else {
    const unsigned char* t = q->pcolText(st, c);
    v = t ? std::string_view(reinterpret_cast<const char*>(t), size_t(q->pcolbytes(st, c)))
          : std::string_view();
  }
  return decimals;
}

bool gpkgNeedsSetcol(std::string_view v) {
  return v.find_first_of(",\r\n") != std::string_view::npos;
}

int32_t gpkgSetValue(TliteDB& db, sqlite3_stmt* st, int32_t c, int32_t type, Tgob& ob, int32_t a) {
  char buf[64];
  std::string_view v;
  const int32_t decimals = gpkgValueText(db, st, c, type, buf, v);
  if (gpkgNeedsSetcol(v)) {
    ob.setcol(a, std::string(v));
    return decimals;
  }
  TStrings& d = ob.getDataList();
  if (int32_t(d.size()) <= a) d.resize(size_t(a) + 1);
  d[size_t(a)].assign(v);
  return decimals;
}

TStrings gpkgDeclaredTypes(TliteDB& db, const std::string& table) {
  TStrings declared;
  sqlite3_stmt* ti =
      db.start("SELECT \"type\" FROM pragma_table_info(?)", {TsqlParam::Text(table)});
  while (ti && db.getnext(ti)) declared.push_back(db.getstr(ti, 0));
  db.finish(ti);
  return declared;
}

TtableRec::TtableRec()
    : TzqObject("tableRec"), zqColumns(std::make_unique<Tcolumns>()),
      columns(std::make_unique<Tcolumns>()) {}

TtableRec::~TtableRec() = default;

TreadGpKg::TreadGpKg() : TzqObject("readGpkg"), db(std::make_unique<TliteDB>()) {
  db->suppressErrorMessages = true;
}

TreadGpKg::~TreadGpKg() = default;

bool TreadGpKg::setname(const std::string& filename) {
  setproc("setname");
  ProcGuard guard(*this);
  fname = filename;
  frecords = 0;
  fcount = 0;
  fvalid = false;
  fversion = 0;
  fminx = fminy = fmaxx = fmaxy = 0;
  geomTables.clear();
  if (!gpkgOpen(*db, filename)) {
    seterr("cannot open " + filename);
    return guard.fail();
  }
  const std::string idText = db->getstr("PRAGMA application_id");
  int64_t id = 0;
  std::from_chars(idText.data(), idText.data() + idText.size(), id);
  const uint32_t appid = uint32_t(id); // the signed 32-bit header field as its four letters
  if ((appid != gpkg_appid_gp10 && appid != gpkg_appid_gp11 && appid != gpkg_appid_gpkg) ||
      !db->tableExists("gpkg_geometry_columns")) {
    seterr("not a GeoPackage: " + filename);
    return guard.fail();
  }
  fvalid = true;
  if (db->tableExists("Korvane_metadata")) {
    fversion =
        gpkgToDouble(db->getstr("SELECT \"value\" FROM \"Korvane_metadata\" WHERE \"key\" = ?",
                                {TsqlParam::Text("version")}));
    if (!(fversion > 0)) fversion = 1;
  }
  if (db->tableExists("gpkg_contents"))
    gpkgContentsBox(*db, nullptr, fminx, fminy, fmaxx, fmaxy);
  else
    fminx = fminy = fmaxx = fmaxy = -1;
  sqlite3_stmt* st = db->start("SELECT \"table_name\", \"column_name\", \"geometry_type_name\", "
                               "\"srs_id\" FROM \"gpkg_geometry_columns\" ORDER BY ROWID");
  while (st && db->getnext(st)) {
    auto t = std::make_unique<TtableRec>();
    t->gpkg = this;
    t->name = db->getstr(st, 0);
    t->geomColumn = db->getstr(st, 1);
    const std::string typeName = db->getstr(st, 2);
    t->rawObtype = korvane::geomType(typeName);
    t->epsg = db->getint(st, 3);
    t->obType = gpkgTableKind(typeName);
    if (t->rawObtype == o_point && t->name.find("Text") != std::string::npos) t->obType = o_text;
    geomTables.push_back(std::move(t));
  }
  db->finish(st);
  fcount = uint32_t(geomTables.size());
  const bool haveContents = db->tableExists("gpkg_contents");
  // feature counts kept by triggers (GDAL's and ours) spare a scan of the table
  const bool haveCounts = db->tableExists("gpkg_ogr_contents");
  for (auto& t : geomTables) {
    std::string count;
    if (haveCounts)
      count = db->getstr(
          "SELECT feature_count FROM gpkg_ogr_contents WHERE table_name = ? AND "
          "feature_count IS NOT NULL AND EXISTS (SELECT 1 FROM sqlite_master "
          "WHERE type = 'trigger' AND name = ?)",
          {TsqlParam::Text(t->name), TsqlParam::Text("trigger_insert_feature_count_" + t->name)});
    if (count.empty()) count = db->getstr("SELECT COUNT(*) FROM " + TsqlBase::qn(t->name));
    t->records = gpkgToCount(count);
    frecords += t->records;
    if (haveContents) gpkgContentsBox(*db, &t->name, t->x1, t->y1, t->x2, t->y2);
    t->keyColumn = db->getPrimaryCol(t->name);
    const TnameCodes names = db->columnNames(t->name);
    // the declared types, in the same order
    const TStrings declared = gpkgDeclaredTypes(*db, t->name);
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& n = names[i].s;
      if (sameTextIgnoringCase(n, t->keyColumn) || sameTextIgnoringCase(n, t->geomColumn)) continue;
      Tcolumns& target = n.rfind("zq_", 0) == 0 ? *t->zqColumns : *t->columns;
      const int32_t code = i < declared.size() ? gpkgFieldType(declared[i], names[i].id)
                                               : (names[i].id == 15 ? ftString : names[i].id);
      Tcolumn* c = target.Add(code, n);
      c->rawIndex = int32_t(i);
      // a 64-bit integer column (GDAL's Integer64) keeps its width, so that
      // the writers declare it 64-bit again whatever its values
      if (code == ftInteger && i < declared.size() &&
          (sameTextIgnoringCase(declared[i], "INTEGER") ||
           sameTextIgnoringCase(declared[i], "BIGINT")))
        c->dbfwidth = 20;
    }
  }
  return true;
}

TtableRec* TreadGpKg::getTable(int32_t index) {
  if (index < 0 || index >= int32_t(geomTables.size())) return nullptr;
  return geomTables[size_t(index)].get();
}

int32_t TreadGpKg::getEpsg(int32_t index) {
  TtableRec* t = getTable(index);
  return t ? t->epsg : 0;
}

bool TreadGpKg::read(TgobArray& g, const bSet& tables) {
  setproc("read");
  ProcGuard guard(*this);
  g.clear();
  flattened = 0;
  // The drawing takes its columns after the objects are read: each object's
  // values are then made once, at their final size, with no defaults to
  // replace; a column a table lacks is empty in its objects.
  Tcolumns cols;
  for (size_t i = 0; i < geomTables.size(); ++i) {
    TtableRec& t = *geomTables[i];
    t.inView = tables.none() || (i < 256 && tables.test(i));
    if (!t.inView) continue;
    for (int32_t c = 0; c < t.columns->getcount(); ++c) {
      const Tcolumn* col = t.columns->getitem(c);
      if (cols.indexOf(col->name) < 0) cols.Add(col->fttype, col->name)->dbfwidth = col->dbfwidth;
    }
  }
  // multipolygons, other surfaces, curves, points, texts, then tables of mixed types
  for (int32_t pass = 0; pass < 6; ++pass)
    for (size_t i = 0; i < geomTables.size(); ++i) {
      TtableRec& t = *geomTables[i];
      if (!t.inView) continue;
      const int32_t k = t.obType;
      const bool match = pass == 0   ? t.rawObtype == o_multipolygon
                         : pass == 1 ? k == o_polyGon && t.rawObtype != o_multipolygon
                         : pass == 2 ? k == o_line
                         : pass == 3 ? k == o_point
                         : pass == 4 ? k == o_text
                                     : k == 0;
      if (match) readTable(g, cols, t, int32_t(i), k);
    }
  g.getColumns().assign(cols);
  g.updateBounds();
  return fvalid;
}

void TreadGpKg::readTable(TgobArray& g, Tcolumns& cols, TtableRec& t, int32_t index, int32_t kind) {
  sqlite3_stmt* st = db->start("SELECT * FROM " + TsqlBase::qn(t.name));
  if (!st) return;
  const int32_t ncol = db->ColumnCount(st);
  int32_t gpos = -1, kpos = -1;
  std::vector<std::string> names(size_t(std::max(ncol, 0)));
  TiList attrIndex(size_t(std::max(ncol, 0)), -1);
  TiList attrType(size_t(std::max(ncol, 0)), ftString);
  const size_t values = size_t(cols.getcount());
  for (int32_t c = 0; c < ncol; ++c) {
    names[size_t(c)] = db->ColumnName(st, c);
    if (sameTextIgnoringCase(names[size_t(c)], t.geomColumn)) {
      gpos = c;
    } else if (sameTextIgnoringCase(names[size_t(c)], t.keyColumn)) {
      kpos = c;
    } else {
      attrIndex[size_t(c)] = cols.indexOf(names[size_t(c)]);
      const int32_t own = t.columns->indexOf(names[size_t(c)]);
      if (own >= 0) attrType[size_t(c)] = t.columns->getitem(own)->fttype;
    }
  }
  const bool own = fversion >= 1;
  // this system's own columns, each named once for all the rows
  std::vector<TgpkgZq> zq(size_t(std::max(ncol, 0)), TgpkgZq::none);
  for (int32_t c = 0; own && c < ncol; ++c)
    if (c != gpos && c != kpos) zq[size_t(c)] = gpkgZqRole(names[size_t(c)]);
  const bool textTable = kind == o_text;
  std::vector<TgpkgShape> shapes;
  // one row's value texts: views of the statement's texts or of `numbers`
  std::vector<std::string_view> views(values);
  const auto numbers = std::make_unique<char[][64]>(std::max<size_t>(values, 1));
  std::vector<std::pair<int32_t, std::string>> special; // values that go through setcol
  while (db->getnext(st)) {
    const uint8_t* p = nullptr;
    int32_t n = 0;
    shapes.clear();
    // one height for the whole geometry is the objects' own; heights that
    // vary along it are counted, the geometry drawn flat
    double zlo = 0, zhi = 0, rowZ = 0;
    if (gpos >= 0 && db->getBlob(st, gpos, p, n)) {
      decodeShapes(p, size_t(n), shapes);
      if (!shapes.empty() && gpkgHeights(p, size_t(n), zlo, zhi)) {
        if (zlo == zhi && std::isfinite(zlo))
          rowZ = zlo;
        else
          ++flattened;
      }
    }
    // this system's files hold one drawing object per row, its parts in one
    // multi-geometry: the shapes of one type become one object again
    if (own && shapes.size() > 1) {
      std::vector<TgpkgShape> merged;
      for (TgpkgShape& sh : shapes) {
        TgpkgShape* into = nullptr;
        for (TgpkgShape& m : merged)
          if (m.type == sh.type && sh.type != o_point) into = &m;
        if (into)
          for (Txyvalues& part : sh.xy) into->xy.push_back(std::move(part));
        else
          merged.push_back(std::move(sh));
      }
      shapes = std::move(merged);
    }
    if (shapes.empty()) {
      // a row without a readable geometry keeps its values in an object without points
      shapes.emplace_back();
      shapes.back().type = kind == 0 ? o_point : kind == o_text ? o_point : kind;
    }
    const int32_t slot = g.add();
    Tgob* ob = g.getItem(slot);
    if (!ob) continue;
    const auto typeOf = [&](int32_t shapeType) {
      return shapeType == o_point && textTable ? int32_t(o_text) : shapeType;
    };
    ob->setType(typeOf(shapes[0].type));
    ob->groupId = uint8_t(index & 0xFF);
    ob->xy = std::move(shapes[0].xy);
    ob->z = rowZ;
    ob->updateBounds();
    std::fill(views.begin(), views.end(), std::string_view());
    special.clear();
    for (int32_t c = 0; c < ncol; ++c) {
      if (c == gpos || c == kpos) continue;
      if (const TgpkgZq role = zq[size_t(c)]; role != TgpkgZq::none) {
        switch (role) {
        case TgpkgZq::minx:
          ob->x1 = db->getdouble(st, c);
          break;
        case TgpkgZq::miny:
          ob->y1 = db->getdouble(st, c);
          break;
        case TgpkgZq::maxx:
          ob->x2 = db->getdouble(st, c);
          break;
        case TgpkgZq::maxy:
          ob->y2 = db->getdouble(st, c);
          break;
        case TgpkgZq::caption:
          ob->fcaption = db->getstr(st, c);
          break;
        case TgpkgZq::id:
          ob->fid = db->getstr(st, c);
          break;
        case TgpkgZq::styleNumber:
          ob->styleNumber = db->getint(st, c);
          break;
        case TgpkgZq::labelx:
          ob->labelx = db->getdouble(st, c);
          break;
        case TgpkgZq::labely:
          ob->labely = db->getdouble(st, c);
          break;
        case TgpkgZq::tipx:
          ob->tipx = db->getdouble(st, c);
          break;
        case TgpkgZq::tipy:
          ob->tipy = db->getdouble(st, c);
          break;
        case TgpkgZq::rotation:
          if (ob->fobtype == o_text)
            ob->textrotation = db->getdouble(st, c);
          else
            ob->labelRotation = db->getdouble(st, c);
          break;
        case TgpkgZq::height:
          ob->textheight = db->getdouble(st, c);
          break;
        case TgpkgZq::hjustify:
          ob->setHjustify(db->getint(st, c));
          break;
        case TgpkgZq::vjustify:
          ob->setVjustify(db->getint(st, c));
          break;
        default:
          break;
        }
        continue;
      }
      const int32_t a = attrIndex[size_t(c)];
      if (a < 0) continue;
      // a real column shows as many decimals as its values need, 2 at least
      std::string_view v;
      const int32_t places = gpkgValueText(*db, st, c, attrType[size_t(c)], numbers[size_t(a)], v);
      if (gpkgNeedsSetcol(v)) {
        special.emplace_back(a, std::string(v));
        v = {};
      }
      views[size_t(a)] = v;
      Tcolumn* col = places > 2 ? cols.getitem(a) : nullptr;
      if (col && col->fttype == ftDouble && col->decplaces < places) col->decplaces = places;
    }
    // the row's values in one block of the object's own, packed straight
    // from the statement's texts and the number buffers
    if (values > 0) {
      ob->fdataList.pack(views.data(), values);
      if (!special.empty()) {
        for (const auto& [a, text] : special) ob->setcol(a, text);
        ob->fdataList.pack(*ob->fdataList);
      }
    }
    if (own && ob->fobtype == o_point && !ob->xy.empty() && !ob->xy[0].empty()) {
      ob->x1 = ob->x2 = ob->xy[0][0].x;
      ob->y1 = ob->y2 = ob->xy[0][0].y;
    }
    // further members: objects of their own with the row's values and table
    for (size_t m = 1; m < shapes.size(); ++m) {
      const int32_t s2 = g.add();
      Tgob* extra = g.getItem(s2);
      if (!extra) continue;
      ob = g.getItem(slot); // adding may have moved the first
      extra->setType(typeOf(shapes[m].type));
      extra->groupId = uint8_t(index & 0xFF);
      extra->xy = std::move(shapes[m].xy);
      extra->z = rowZ;
      if (ob && ob->fdataList) extra->fdataList.assign(ob->fdataList);
      extra->updateBounds();
    }
  }
  db->finish(st);
}

bool gpkgBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2) {
  TliteDB db;
  if (!gpkgFileExists(filename)) return false;
  x1 = y1 = x2 = y2 = -1;
  if (!gpkgOpen(db, filename)) return true;
  if (db.tableExists("gpkg_contents")) gpkgContentsBox(db, nullptr, x1, y1, x2, y2);
  return true;
}

bool gpkgLayers(const std::string& filename, TStrings& list) {
  TliteDB db;
  if (!gpkgFileExists(filename)) return false;
  list.clear();
  if (!gpkgOpen(db, filename) || !db.tableExists("gpkg_geometry_columns")) return true;
  sqlite3_stmt* st =
      db.start("SELECT \"table_name\" FROM \"gpkg_geometry_columns\" ORDER BY ROWID");
  while (st && db.getnext(st)) list.push_back(db.getstr(st, 0));
  db.finish(st);
  return true;
}

bool getGpkg(TgobArray& g, int32_t& epsg, const std::string& filename, TStrings* names,
             TiList* types, TStrings* notes) {
  TreadGpKg r;
  if (!r.setname(filename) || r.TableCount() == 0) {
    g.seterr(r.err().empty() ? "no feature table in " + filename : r.err());
    return false;
  }
  epsg = r.getEpsg(0);
  bSet set;
  if (names && names->empty()) {
    if (types) types->clear();
    for (auto& t : r.geomTables) {
      names->push_back(t->name);
      if (types) types->push_back(t->obType);
    }
  } else if (names) {
    for (size_t i = 0; i < r.geomTables.size() && i < 256; ++i)
      for (const std::string& n : *names)
        if (sameTextIgnoringCase(n, r.geomTables[i]->name)) set.set(i);
    if (set.none()) {
      // none of the names is a table of the file: nothing is read
      g.clear();
      return true;
    }
  }
  r.read(g, set);
  if (notes) {
    const TStrings said = r.notes();
    notes->insert(notes->end(), said.begin(), said.end());
  }
  return true;
}

TStrings TreadGpKg::notes() const {
  TStrings out;
  addCountedNote(out, flattened, " feature whose heights vary was flattened",
                 " features whose heights vary were flattened");
  return out;
}

bool getGpkg(TgobArray& g, const std::string& filename) {
  int32_t epsg = 0;
  return getGpkg(g, epsg, filename, nullptr, nullptr);
}

} // namespace korvane
