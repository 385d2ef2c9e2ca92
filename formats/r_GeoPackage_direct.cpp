// One GeoPackage feature table drawn straight from its file:
// TGpkgLayerDirect (opening, read by box).
//
// No spatial index is used: each new box walks the table's rows, tests each
// blob's envelope (or the box of its coordinates when it has none) without
// decoding, and decodes only the candidates, which are then kept when their
// shape meets the box (edges included), as a spatial filter does.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_formats_internal.h"
#include "formats/r_GeoPackage_internal.h"
#include "storage/r_sqlite.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

bool gpkgBoxesMeet(double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                   double bx2, double by2) {
  return ax1 <= bx2 && bx1 <= ax2 && ay1 <= by2 && by1 <= ay2;
}

bool gpkgPointIn(const xyrec& p, double x1, double y1, double x2, double y2) {
  return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2;
}

// Whether the segment a-b meets the closed box (Liang-Barsky clipping).
bool gpkgSegmentMeets(const xyrec& a, const xyrec& b, double x1, double y1, double x2, double y2) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - x1, x2 - a.x, a.y - y1, y2 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// Even-odd test of a point against all rings.
bool gpkgInsideRings(const TpolyXyValues& rings, double x, double y) {
  bool in = false;
  for (const Txyvalues& r : rings)
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
      const xyrec& a = r[i];
      const xyrec& b = r[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
  return in;
}

// Whether one shape of the given object type meets the closed box.
bool gpkgShapeMeets(const TpolyXyValues& parts, int32_t type, double x1, double y1, double x2,
                    double y2) {
  for (const Txyvalues& part : parts) {
    if (part.empty()) continue;
    if (gpkgPointIn(part[0], x1, y1, x2, y2)) return true;
    for (size_t i = 0; i + 1 < part.size(); ++i)
      if (gpkgSegmentMeets(part[i], part[i + 1], x1, y1, x2, y2)) return true;
    if (type != o_polyGon)
      for (const xyrec& p : part)
        if (gpkgPointIn(p, x1, y1, x2, y2)) return true;
  }
  // a box wholly inside a polygon meets it
  return type == o_polyGon && gpkgInsideRings(parts, x1, y1);
}

bool gpkgHasText(const std::string& name) {
  std::string low = name;
  asciiLowerInPlace(low);
  return low.find("text") != std::string::npos;
}

int32_t gpkgSingle(int32_t t) {
  return t == o_multipoint     ? o_point
         : t == o_multiline    ? o_line
         : t == o_multipolygon ? o_polyGon
                               : t;
}

} // namespace

TGpkgLayerDirect::TGpkgLayerDirect(const std::string& filename, const std::string& layer)
    : TzqObject("gpkgLayerDirect"), fcolumns(std::make_unique<Tcolumns>()),
      db(std::make_unique<TliteDB>()), layerName(layer) {
  setproc("open");
  ProcGuard guard(*this);
  db->suppressErrorMessages = true;
  // SQLite would make a missing file: only an existing one is opened
  std::error_code ec;
  if (std::filesystem::is_regular_file(filename, ec)) db->setfile(filename);
  if (!db->valid()) {
    seterr("cannot open " + filename);
    guard.fail();
    return;
  }
  if (db->tableExists("gpkg_geometry_columns")) {
    sqlite3_stmt* st = db->start("SELECT \"column_name\", \"geometry_type_name\", \"srs_id\" FROM "
                                 "\"gpkg_geometry_columns\" WHERE \"table_name\" = ?",
                                 {TsqlParam::Text(layerName)});
    if (st && db->getnext(st)) {
      geomColumn = db->getstr(st, 0);
      const std::string typeName = db->getstr(st, 1);
      rawObType = geomType(typeName);
      tableKind = gpkgTableKind(typeName);
      mixedTypes = tableKind == 0;
      epsgCode = db->getint(st, 2);
    }
    db->finish(st);
  }
  const TnameCodes names = db->columnNames(layerName);
  if (names.empty()) {
    seterr("no table " + layerName);
    guard.fail();
    return;
  }
  if (geomColumn.empty())
    for (const TnameCode& n : names)
      if (n.id == 15) {
        geomColumn = n.s;
        break;
      }
  for (size_t i = 0; i < names.size(); ++i)
    if (sameTextIgnoringCase(names[i].s, geomColumn)) gCol = int32_t(i);
  if (gCol < 0) {
    seterr("no geometry column in " + layerName);
    guard.fail();
    return;
  }
  const std::string from = " FROM " + TsqlBase::qn(layerName);
  const std::string geom = TsqlBase::qn(geomColumn);
  if (tableKind == 0) {
    // rows of any type: the first row's first shape names the layer's type
    sqlite3_stmt* st = db->start("SELECT " + geom + from + " ORDER BY ROWID LIMIT 1");
    const uint8_t* p = nullptr;
    int32_t n = 0;
    std::vector<TgpkgShape> shapes;
    if (st && db->getnext(st) && db->getBlob(st, 0, p, n) && decodeShapes(p, size_t(n), shapes) &&
        !shapes.empty())
      tableKind = shapes[0].type;
    db->finish(st);
    if (tableKind == 0) tableKind = o_point;
  }
  obtype = gpkgSingle(tableKind);
  // a point table (never a multipoint one) named with "text" holds texts
  if (rawObType == o_point && gpkgHasText(layerName)) obtype = o_text;

  bool listed = false;
  if (db->tableExists("gpkg_contents")) {
    sqlite3_stmt* st = db->start("SELECT \"min_x\", \"min_y\", \"max_x\", \"max_y\" FROM "
                                 "\"gpkg_contents\" WHERE \"table_name\" = ?",
                                 {TsqlParam::Text(layerName)});
    constexpr int kSqliteNull = 5;
    if (st && db->getnext(st) && q->pcolType(st, 0) != kSqliteNull) {
      minx = db->getdouble(st, 0);
      miny = db->getdouble(st, 1);
      maxx = db->getdouble(st, 2);
      maxy = db->getdouble(st, 3);
      listed = true;
    }
    db->finish(st);
  }
  if (!listed) {
    // not catalogued: the box of the rows
    sqlite3_stmt* st = db->start("SELECT " + geom + from);
    bool any = false;
    while (st && db->getnext(st)) {
      const uint8_t* p = nullptr;
      int32_t n = 0;
      double bx1, by1, bx2, by2;
      if (!db->getBlob(st, 0, p, n) || !geomExtent(p, size_t(n), bx1, by1, bx2, by2)) continue;
      growExtent(any, minx, miny, maxx, maxy, bx1, by1, bx2, by2);
    }
    db->finish(st);
  }
  if (obtype > 0) {
    idcol = db->getPrimaryCol(layerName);
    if (idcol.empty()) idcol = names[0].s;
    const TStrings declared = gpkgDeclaredTypes(*db, layerName);
    for (size_t i = 0; i < names.size(); ++i) {
      if (int32_t(i) == gCol || sameTextIgnoringCase(names[i].s, idcol)) continue;
      const int32_t code = i < declared.size() ? gpkgFieldType(declared[i], names[i].id)
                                               : (names[i].id == 15 ? ftString : names[i].id);
      fcolumns->Add(code, names[i].s);
      attrPos.push_back(int32_t(i));
      attrType.push_back(code);
    }
  }
  fObCnt = uint32_t(std::max(0, db->GetRowCount(layerName)));
}

TGpkgLayerDirect::~TGpkgLayerDirect() = default;

int32_t TGpkgLayerDirect::shapeObType(int32_t shapeType) const {
  return shapeType == o_point && obtype == o_text ? int32_t(o_text) : shapeType;
}

void TGpkgLayerDirect::visit(
    double x1, double y1, double x2, double y2,
    const std::function<void(sqlite3_stmt*, const std::string&, std::vector<TgpkgShape>&)>& fn) {
  if (obtype <= 0 || !db->valid() || !gpkgBoxesMeet(x1, y1, x2, y2, minx, miny, maxx, maxy)) return;
  sqlite3_stmt* st = db->start("SELECT * FROM " + TsqlBase::qn(layerName));
  int32_t idPos = -1;
  for (int32_t c = 0; st && c < db->ColumnCount(st); ++c)
    if (sameTextIgnoringCase(db->ColumnName(st, c), idcol)) idPos = c;
  std::vector<TgpkgShape> shapes;
  while (st && db->getnext(st)) {
    const uint8_t* p = nullptr;
    int32_t n = 0;
    double bx1, by1, bx2, by2;
    if (!db->getBlob(st, gCol, p, n) || !geomExtent(p, size_t(n), bx1, by1, bx2, by2)) continue;
    if (!gpkgBoxesMeet(bx1, by1, bx2, by2, x1, y1, x2, y2)) continue;
    if (!decodeShapes(p, size_t(n), shapes) || shapes.empty()) continue;
    // a mixed table keeps its rows of every type; another keeps those of its own
    if (!mixedTypes) {
      const int32_t want = obtype == o_text ? o_point : obtype;
      std::erase_if(shapes, [&](const TgpkgShape& s) { return s.type != want; });
    }
    bool meets = false;
    for (const TgpkgShape& m : shapes)
      if (gpkgShapeMeets(m.xy, m.type, x1, y1, x2, y2)) meets = true;
    if (meets) fn(st, idPos >= 0 ? db->getstr(st, idPos) : "", shapes);
  }
  db->finish(st);
}

bool TGpkgLayerDirect::read(TgobArray& g, double x1, double y1, double x2, double y2,
                            int32_t limit) {
  (void)limit; // every object inside the box is taken
  if (haveLast && x1 == lastx1 && y1 == lasty1 && x2 == lastx2 && y2 == lasty2)
    return g.count() > 0;
  if (haveLast) {
    g.clearObjects();
  } else {
    g.clear();
    g.getColumns().assign(*fcolumns);
  }
  lastx1 = x1, lasty1 = y1, lastx2 = x2, lasty2 = y2;
  haveLast = true;
  visit(x1, y1, x2, y2,
        [&](sqlite3_stmt* st, const std::string& id, std::vector<TgpkgShape>& shapes) {
          Tgob* first = nullptr;
          for (TgpkgShape& m : shapes) {
            Tgob* ob = g.getItem(g.add());
            if (!ob) continue;
            ob->setType(shapeObType(m.type));
            ob->fid = id;
            if (!first) {
              for (size_t a = 0; a < attrPos.size(); ++a) {
                // a real column shows as many decimals as its values need
                const int32_t places =
                    gpkgSetValue(*db, st, attrPos[a], attrType[a], *ob, int32_t(a));
                Tcolumns& cols = g.getColumns();
                Tcolumn* col =
                    places > 2 && int32_t(a) < cols.getcount() ? cols.getitem(int32_t(a)) : nullptr;
                if (col && col->fttype == ftDouble && col->decplaces < places)
                  col->decplaces = places;
              }
              first = ob;
            } else if (first->fdataList) {
              ob->fdataList.assign(first->fdataList);
            }
            ob->xy = std::move(m.xy);
            ob->updateBounds();
          }
        });
  if (g.count() == 0) return false;
  g.updateBounds();
  return true;
}

void TGpkgLayerDirect::play(double x1, double y1, double x2, double y2) {
  if (!fgob) fgob = std::make_unique<Tgob>();
  visit(x1, y1, x2, y2,
        [&](sqlite3_stmt* st, const std::string& id, std::vector<TgpkgShape>& shapes) {
          Tgob& ob = *fgob;
          ob.fid = id;
          ob.getDataList().clear();
          for (size_t a = 0; a < attrPos.size(); ++a)
            gpkgSetValue(*db, st, attrPos[a], attrType[a], ob, int32_t(a));
          for (TgpkgShape& m : shapes) {
            ob.setType(shapeObType(m.type));
            ob.xy = std::move(m.xy);
            ob.updateBounds();
            if (onPlay) onPlay(this);
          }
        });
}

} // namespace korvane
