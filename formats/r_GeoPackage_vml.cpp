// The Ordnance Survey VectorMap Local reader: TVMLgpkg (setname,
// findObjects, returnToStart) and Tvml (setname, findObjects, getNext, read).
//
// The product's tables ("VectorMapPoint", "Line", "Area", "Text",
// "RoadCLine", "RailCLine") each have an R*Tree table "rtree_<table>_geom"
// (id, minx, maxx, miny, maxy) whose id is the feature's fid. A search takes
// the fids whose R*Tree box overlaps the view box (strictly: a box that only
// touches it is left out) and reads those rows, the fids bound as values in
// batches.
#include <algorithm>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "storage/r_sqlite.h"

namespace korvane {

namespace {

constexpr size_t kVmlBatch = 400; // fids bound per statement

struct TvmlKind {
  int32_t kind;      // kind code
  const char* table; // feature table
  int32_t obType;    // object type made
  const char* extra; // columns read after featureCode and featureDescription
};
constexpr TvmlKind kVmlKinds[] = {
    {1, "VectorMapPoint", o_point, ", \"orientation\""},
    {2, "Line", o_line, ""},
    {6, "Area", o_polyGon, ""},
    {20, "Text", o_text,
     ", \"anchorPosition\", \"font\", \"height\", \"orientation\", \"textString\""},
    {o_road, "RoadCLine", o_line, ", \"roadName\", \"roadNumber\""},
    {o_rail, "RailCLine", o_line, ""}};

const TvmlKind& vmlKind(int32_t kind) {
  for (const TvmlKind& k : kVmlKinds)
    if (k.kind == kind) return k;
  return kVmlKinds[0];
}

// Anchor position 0..8 to horizontal and vertical justification codes.
void vmlAnchor(Tgob& ob, int32_t anchor) {
  if (anchor < 0 || anchor > 8) return;
  static constexpr int32_t h[3] = {0, 6, 2};
  static constexpr int32_t v[3] = {8, 6, 0};
  ob.setHjustify(h[anchor / 3]);
  ob.setVjustify(v[anchor % 3]);
}

} // namespace

TVMLgpkg::TVMLgpkg() : TzqObject("VMLgpkg"), db(std::make_unique<TliteDB>()) {
  db->suppressErrorMessages = true;
}

TVMLgpkg::~TVMLgpkg() = default;

bool TVMLgpkg::setname(const std::string& value) {
  setproc("setname");
  ProcGuard guard(*this);
  fname = value;
  fminx = fminy = fmaxx = fmaxy = -1;
  polycnt = linecnt = textcnt = pointcnt = -1;
  if (!osExists() || !osFiles().FileExists(value)) {
    seterr("no file " + value);
    return guard.fail();
  }
  db->setfile(value);
  if (!db->valid()) {
    seterr("cannot open " + value);
    return guard.fail();
  }
  if (db->tableExists("gpkg_contents") && db->GetRowCount("gpkg_contents") > 0) {
    sqlite3_stmt* st = db->start("SELECT MIN(\"min_x\"), MIN(\"min_y\"), MAX(\"max_x\"), "
                                 "MAX(\"max_y\") FROM \"gpkg_contents\"");
    if (st && db->getnext(st)) {
      fminx = db->getdouble(st, 0);
      fminy = db->getdouble(st, 1);
      fmaxx = db->getdouble(st, 2);
      fmaxy = db->getdouble(st, 3);
    }
    db->finish(st);
  }
  if (db->tableExists("gpkg_ogr_contents")) {
    const std::pair<const char*, int32_t*> counts[] = {
        {"Area", &polycnt}, {"Line", &linecnt}, {"VectorMapPoint", &pointcnt}, {"Text", &textcnt}};
    for (const auto& c : counts) {
      sqlite3_stmt* st =
          db->start("SELECT \"feature_count\" FROM \"gpkg_ogr_contents\" WHERE \"table_name\" = ?",
                    {TsqlParam::Text(c.first)});
      if (st && db->getnext(st)) *c.second = db->getint(st, 0);
      db->finish(st);
    }
  }
  return true;
}

bool TVMLgpkg::findObjects(double x1, double y1, double x2, double y2) {
  for (TStrings* l : {&lineIDs, &polyIDs, &pointIDs, &textIDs, &roadIDs, &railIDs}) l->clear();
  foundCnt = 0;
  const bool boxGiven = x1 != 0 || x2 != 0;
  if (!db->valid()) return false;
  if (boxGiven && !(x1 <= fmaxx && fminx <= x2 && y1 <= fmaxy && fminy <= y2)) {
    returnToStart();
    return false;
  }
  struct {
    const char* table;
    TStrings* list;
    bool centre;
  } const searches[] = {{"Line", &lineIDs, false},
                        {"Area", &polyIDs, false},
                        {"VectorMapPoint", &pointIDs, false},
                        {"Text", &textIDs, false},
                        {"RailCLine", &railIDs, true},
                        {"RoadCLine", &roadIDs, true}};
  for (const auto& s : searches) {
    if (s.centre && !withCentrelines) continue;
    const std::string rtree = std::string("rtree_") + s.table + "_geom";
    if (!db->tableExists(rtree)) continue;
    std::string sql = "SELECT \"id\" FROM " + TsqlBase::qn(rtree);
    TsqlParams p;
    if (boxGiven) {
      sql += " WHERE \"minx\" < ? AND \"miny\" < ? AND \"maxx\" > ? AND \"maxy\" > ?";
      p = {TsqlParam::Real(x2), TsqlParam::Real(y2), TsqlParam::Real(x1), TsqlParam::Real(y1)};
    }
    sqlite3_stmt* st = db->start(sql, p);
    while (st && db->getnext(st)) s.list->push_back(db->getstr(st, 0));
    db->finish(st);
  }
  for (TStrings* l : {&lineIDs, &polyIDs, &pointIDs, &textIDs, &roadIDs, &railIDs})
    foundCnt += uint32_t(l->size());
  returnToStart();
  return foundCnt != 0;
}

void TVMLgpkg::returnToStart() {
  cnt = 0;
  cntP = int32_t(polyIDs.size());
  cntL = cntP + int32_t(lineIDs.size());
  cntRd = cntL + int32_t(roadIDs.size());
  cntRl = cntRd + int32_t(railIDs.size());
  cntPt = cntRl + int32_t(pointIDs.size());
  cntTx = cntPt + int32_t(textIDs.size());
}

bool TVMLgpkg::getObjectBlob(int32_t kind, const std::string& table, int64_t fid, TmemStream& out) {
  out.clear();
  const TvmlKind& k = vmlKind(kind);
  if (!db->valid() || !db->tableExists(table)) return false;
  const char* extra =
      kind == o_line || kind == o_rail ? (option == 1 ? vmlKind(o_road).extra : "") : k.extra;
  sqlite3_stmt* st =
      db->start("SELECT \"geom\", \"featureCode\", \"featureDescription\"" + std::string(extra) +
                    " FROM " + TsqlBase::qn(table) + " WHERE \"fid\" = ?",
                {TsqlParam::Int(fid)});
  bool ok = false;
  if (st && db->getnext(st)) {
    ok = db->getBlob(st, 0, out);
    featureCode = uint32_t(uint64_t(db->getint64(st, 1)));
    description = db->getstr(st, 2);
    id = std::to_string(fid);
    obType = kind;
    if (kind == 1) orientation = db->getint(st, 3) / 10.0;
    if (kind == 20) {
      anchorPosition = db->getint(st, 3);
      font = db->getint(st, 4);
      height = db->getdouble(st, 5);
      orientation = db->getint(st, 6) / 10.0;
      textStr = db->getstr(st, 7);
    }
    if (std::string(extra) == vmlKind(o_road).extra) {
      roadName = db->getstr(st, 3);
      roadNumber = db->getstr(st, 4);
    }
    const TgpkgBlobHead head = gpkgBlobHead(out.data(), out.size());
    extent = head.hasEnv ? head.env : extentRec{};
  }
  db->finish(st);
  return ok;
}

bool TVMLgpkg::getGeommem(int32_t kind, const std::string& table, int64_t fid) {
  return getObjectBlob(kind, table, fid, mem) && !mem.empty();
}

const TStrings& TVMLgpkg::idsOf(int32_t kind) const {
  switch (kind) {
  case 6:
    return polyIDs;
  case 2:
    return lineIDs;
  case o_road:
    return roadIDs;
  case o_rail:
    return railIDs;
  case 1:
    return pointIDs;
  default:
    return textIDs;
  }
}

// The index-th found feature of a kind, decoded into xy.
bool TVMLgpkg::readKind(int32_t kind, int32_t index) {
  const TStrings* ids = &idsOf(kind);
  xy.clear();
  if (index < 0 || index >= int32_t(ids->size())) return false;
  option = kind == o_road ? 1 : 0;
  const int64_t fid = std::strtoll((*ids)[size_t(index)].c_str(), nullptr, 10);
  const bool ok = getGeommem(kind == o_road ? o_line : kind, vmlKind(kind).table, fid);
  option = 0;
  obType = kind;
  if (!ok || !decodeGeom(kind, xy, mem)) {
    seterr("no");
    return false;
  }
  return true;
}

bool TVMLgpkg::getPoly(int32_t index) {
  return readKind(6, index);
}
bool TVMLgpkg::getLine(int32_t index) {
  return readKind(2, index);
}
bool TVMLgpkg::getRoad(int32_t index) {
  return readKind(o_road, index);
}
bool TVMLgpkg::getRail(int32_t index) {
  return readKind(o_rail, index);
}
bool TVMLgpkg::getPoint(int32_t index) {
  return readKind(1, index);
}
bool TVMLgpkg::getText(int32_t index) {
  return readKind(20, index);
}

bool TVMLgpkg::readAt(int32_t p) {
  if (p < cntP) return getPoly(p);
  if (p < cntL) return getLine(p - cntP);
  if (p < cntRd) return getRoad(p - cntL);
  if (p < cntRl) return getRail(p - cntRd);
  if (p < cntPt) return getPoint(p - cntRl);
  return getText(p - cntPt);
}

bool TVMLgpkg::getNext() {
  // a feature whose geometry cannot be read is passed over
  while (int32_t(cnt) < cntTx)
    if (readAt(int32_t(cnt++))) return true;
  return false;
}

bool TVMLgpkg::getNext(int32_t kind, const TcList& featureCodes) {
  int32_t first = 0, end = 0;
  switch (kind) {
  case 1:
    first = cntRl, end = cntPt;
    break;
  case 2:
    first = cntP, end = cntRl;
    break;
  case 6:
    first = 0, end = cntP;
    break;
  case 20:
    first = cntPt, end = cntTx;
    break;
  default:
    return false;
  }
  for (int32_t p = std::max(first, int32_t(cnt)); p < end; ++p) {
    if (!readAt(p)) continue;
    if (std::find(featureCodes.begin(), featureCodes.end(), featureCode) != featureCodes.end()) {
      cnt = uint32_t(p + 1);
      return true;
    }
  }
  cnt = uint32_t(std::max(end, int32_t(cnt)));
  return false;
}

uint32_t TVMLgpkg::featureCodeOf(int32_t kind, int32_t index) {
  const TStrings* ids = &idsOf(kind);
  if (index < 0 || index >= int32_t(ids->size()) || !db->valid()) return 0;
  const std::string table = vmlKind(kind).table;
  if (!db->tableExists(table)) return 0;
  sqlite3_stmt* st =
      db->start("SELECT \"featureCode\" FROM " + TsqlBase::qn(table) + " WHERE \"fid\" = ?",
                {TsqlParam::Int(std::strtoll((*ids)[size_t(index)].c_str(), nullptr, 10))});
  uint32_t r = 0;
  if (st && db->getnext(st)) r = uint32_t(uint64_t(db->getint64(st, 0)));
  db->finish(st);
  return r;
}

Tvml::Tvml()
    : TzqObject("vml"), gpkg(std::make_unique<TVMLgpkg>()), pointG(std::make_unique<TgobArray>()),
      lineG(std::make_unique<TgobArray>()), polyG(std::make_unique<TgobArray>()),
      textG(std::make_unique<TgobArray>()), roadG(std::make_unique<TgobArray>()),
      railG(std::make_unique<TgobArray>()) {
  for (TgobArray* g :
       {pointG.get(), lineG.get(), polyG.get(), textG.get(), roadG.get(), railG.get()})
    g->getColumns().Add(ftString, "description");
  textG->getColumns().Add(ftInteger, "font");
  roadG->getColumns().Add(ftString, "roadNum");
}

Tvml::~Tvml() = default;

bool Tvml::setname(const std::string& filename) {
  fname = filename;
  const bool ok = gpkg->setname(filename);
  if (!ok) seterr(gpkg->err());
  return ok;
}

bool Tvml::fillKind(int32_t kind, const TStrings& ids, TgobArray& g) {
  const TvmlKind& k = vmlKind(kind);
  TliteDB& db = *gpkg->db;
  if (ids.empty() || !db.tableExists(k.table)) return false;
  const std::string head = std::string("SELECT \"geom\", \"featureCode\", \"featureDescription\"") +
                           k.extra + " FROM " + TsqlBase::qn(k.table) + " WHERE \"fid\" IN (";
  for (size_t start = 0; start < ids.size(); start += kVmlBatch) {
    const size_t end = std::min(ids.size(), start + kVmlBatch);
    std::string sql = head;
    TsqlParams p;
    for (size_t i = start; i < end; ++i) {
      sql += i == start ? "?" : ", ?";
      p.push_back(TsqlParam::Int(int64_t(std::strtoll(ids[i].c_str(), nullptr, 10))));
    }
    sql += ")";
    sqlite3_stmt* st = db.start(sql, p);
    while (st && db.getnext(st)) {
      Tgob* ob = g.getItem(g.add());
      if (!ob) continue;
      ob->setType(k.obType);
      ob->dataid = uint32_t(uint64_t(db.getint64(st, 1)));
      ob->setcol(0, db.getstr(st, 2));
      const uint8_t* b = nullptr;
      int32_t n = 0;
      if (db.getBlob(st, 0, b, n))
        decodeGeom(kind == 6    ? o_polyGon
                   : kind == 1  ? o_point
                   : kind == 20 ? o_text
                                : kind,
                   ob->xy, b, size_t(n));
      if (kind == 1) ob->textrotation = db.getdouble(st, 3) / 10;
      if (kind == 20) {
        vmlAnchor(*ob, db.getint(st, 3));
        ob->setcol(1, db.getstr(st, 4));
        ob->textheight = db.getdouble(st, 5);
        ob->textrotation = db.getdouble(st, 6) / 10;
        ob->fcaption = db.getstr(st, 7);
      }
      if (kind == o_road) {
        ob->fcaption = db.getstr(st, 3);
        ob->setcol(1, db.getstr(st, 4));
      }
      ob->updateBounds();
    }
    db.finish(st);
  }
  return true;
}

bool Tvml::findObjects(double x1, double y1, double x2, double y2) {
  cnt = 0;
  for (TgobArray* g :
       {pointG.get(), lineG.get(), polyG.get(), textG.get(), roadG.get(), railG.get()})
    g->clearObjects();
  const bool found = x1 >= x2 ? gpkg->findObjects() : gpkg->findObjects(x1, y1, x2, y2);
  if (found) {
    fillKind(1, gpkg->pointIDs, *pointG);
    fillKind(2, gpkg->lineIDs, *lineG);
    fillKind(6, gpkg->polyIDs, *polyG);
    fillKind(20, gpkg->textIDs, *textG);
    fillKind(o_road, gpkg->roadIDs, *roadG);
    fillKind(o_rail, gpkg->railIDs, *railG);
  }
  cntP = polyG->count();
  cntL = cntP + lineG->count();
  cntRd = cntL + roadG->count();
  cntRl = cntRd + railG->count();
  cntPt = cntRl + pointG->count();
  cntTx = cntPt + textG->count();
  total = uint32_t(cntTx);
  return total > 0;
}

bool Tvml::getNext(Tgob*& gob) {
  const int32_t p = int32_t(cnt);
  if (cnt >= total) return false;
  Tgob* ob = nullptr;
  if (p < cntP)
    ob = polyG->getItem(p);
  else if (p < cntL)
    ob = lineG->getItem(p - cntP);
  else if (p < cntRd)
    ob = roadG->getItem(p - cntL);
  else if (p < cntRl)
    ob = railG->getItem(p - cntRd);
  else if (p < cntPt)
    ob = pointG->getItem(p - cntRl);
  else
    ob = textG->getItem(p - cntPt);
  ++cnt;
  gob = ob;
  return ob != nullptr;
}

bool Tvml::read(TgobArray& g, const std::string& filename) {
  g.clear();
  if (!setname(filename)) return false;
  findObjects();
  returntoStart();
  g.getColumns().Add(ftString, "description");
  Tgob* ob = nullptr;
  while (getNext(ob)) {
    Tgob* copy = g.getItem(g.add());
    if (!copy) continue;
    copy->assign(*ob);
    copy->updateBounds();
  }
  g.updateBounds();
  return g.count() > 0;
}

} // namespace korvane
