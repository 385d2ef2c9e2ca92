// The raster tile-set file: opening and the catalogue, adding a level from
// calibrated image files, and drawing the level that suits a view.
#include "raster/r_zqTiles.h"

#include <algorithm>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "graphics/r_georef.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "platform/core/pl_file.h"
#include "storage/r_sqlite.h"
#include "raster/r_raster_internal.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

namespace {

const char* const zqtCatalogue = "datasets";

std::string zqtIndexName(const std::string& group) {
  return group + "_index";
}

bool zqtReadFile(const std::string& name, std::vector<uint8_t>& out) {
  // only a regular file: a pipe named as a tile is never waited on
  std::string bytes, why;
  if (!platform::readRegularFile(name, bytes, why)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

} // namespace

TzqTiles::TzqTiles(const std::string& filename) : db(std::make_unique<TliteDB>()), fname(filename) {
  setproc("TzqTiles");
  ProcGuard g(*this);
  db->setfile(filename);
  if (!db->valid()) {
    seterr("cannot open the tile set " + filename);
    return;
  }
  if (db->tableExists(zqtCatalogue)) {
    sqlite3_stmt* st = db->start("SELECT name,mp,format FROM datasets");
    while (st && db->getnext(st)) {
      fgroups.push_back({db->getstr(st, 0), osFileTypes().getFileType(db->getstr(st, 2))});
      groupMp.push_back(db->getdouble(st, 1));
    }
    db->finish(st);
  } else {
    init();
  }
  updateBounds();
}

TzqTiles::~TzqTiles() {
  a.clear();
  wic.reset();
  db.reset();
}

bool TzqTiles::valid() const {
  return db && db->valid();
}

void TzqTiles::init() {
  db->ExecSQL("CREATE TABLE `datasets` ('name' TEXT, 'count' INTEGER DEFAULT 0, "
              "'minx' DOUBLE DEFAULT 0, 'miny' DOUBLE DEFAULT 0, 'maxx' DOUBLE DEFAULT 0, "
              "'maxy' DOUBLE DEFAULT 0, 'format' TEXT, 'mp' DOUBLE DEFAULT 1, "
              "'dropin' DOUBLE DEFAULT 0, 'dropout' DOUBLE DEFAULT 0);");
}

void TzqTiles::updateBounds() {
  fx1 = fy1 = fx2 = fy2 = fmp1 = fmp2 = 0;
  if (!db->tableExists(zqtCatalogue)) return;
  sqlite3_stmt* st = db->start("SELECT minx,miny,maxx,maxy,mp FROM datasets");
  double best = 99999999;
  bool first = true;
  while (st && db->getnext(st)) {
    const double mp = db->getdouble(st, 4);
    if (mp < best) {
      best = mp;
      fx1 = db->getdouble(st, 0), fy1 = db->getdouble(st, 1);
      fx2 = db->getdouble(st, 2), fy2 = db->getdouble(st, 3);
    }
    if (first || mp < fmp1) fmp1 = mp;
    if (first || mp > fmp2) fmp2 = mp;
    first = false;
  }
  db->finish(st);
}

int32_t TzqTiles::groupIndex(const std::string& group) const {
  for (size_t i = 0; i < fgroups.size(); i++)
    if (fgroups[i].s == group) return int32_t(i);
  return -1;
}

int32_t TzqTiles::fileFormat(const std::string& group) const {
  const int32_t i = groupIndex(group);
  return i < 0 ? 0 : fgroups[size_t(i)].id;
}

double TzqTiles::metresperPixel(const std::string& group) const {
  const int32_t i = groupIndex(group);
  return i < 0 ? 0 : groupMp[size_t(i)];
}

std::string TzqTiles::levelName(double mp) {
  return osNumbers().DoubleToStringUK(mp, 3) + "m";
}

bool TzqTiles::add(const std::string& group, const std::string& dir, int32_t format, double mp,
                   double dropin, double dropout) {
  TStrings files;
  osFiles().FileList(dir, osFileTypes().getEXT(format), files);
  return add(group, files, format, mp, dropin, dropout);
}

bool TzqTiles::add(const std::string& group, const std::vector<std::string>& files, int32_t format,
                   double mp, double dropin, double dropout) {
  setproc("TzqTiles.add");
  ProcGuard g(*this);
  if (!valid() || group.empty()) {
    seterr("no tile set open or no level name");
    return false;
  }
  // Names go into the SQL text as quoted identifiers and values as quoted
  // literals, so a level name cannot change what a statement does.
  const std::string tq = TsqlBase::qn(group), iq = TsqlBase::qn(zqtIndexName(group));
  if (db->tableExists(group)) {
    db->deleteTable(group);
    db->deleteTable(zqtIndexName(group));
    db->ExecSQL("DELETE FROM 'datasets' WHERE name = " + TsqlBase::q(group) + ";");
  }
  const int32_t old = groupIndex(group);
  if (old >= 0) {
    fgroups.erase(fgroups.begin() + old);
    groupMp.erase(groupMp.begin() + old);
  }
  bool ok =
      db->ExecSQL("CREATE TABLE " + tq + " ('id' INTEGER PRIMARY KEY DEFAULT 0, 'tile' BLOB);") &&
      db->ExecSQL("CREATE TABLE " + iq +
                  " ('id' INTEGER DEFAULT 0, 'minx' DOUBLE DEFAULT 0, 'maxx' DOUBLE DEFAULT 0, "
                  "'miny' DOUBLE DEFAULT 0, 'maxy' DOUBLE DEFAULT 0, "
                  "'columns' INTEGER DEFAULT 0, 'rows' INTEGER DEFAULT 0);");
  if (!ok) {
    seterr("cannot make the tables of level " + group);
    return false;
  }
  if (files.empty()) return true;
  if (!db->beginUpdate()) {
    seterr("cannot start the level's transaction");
    return false;
  }
  int32_t k = 1;
  double lx1 = 0, ly1 = 0, lx2 = 0, ly2 = 0;
  const Tprogress busy("processing");
  for (size_t n = 0; ok && n < files.size(); n++) {
    progressAlone().percent(double(n * 100 + 100) / double(files.size()));
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, fmp = 0;
    int32_t w = 0, h = 0;
    getCalibration(files[n], x1, y1, x2, y2, fmp, w, h);
    if (fmp != mp) continue;
    if (k == 1) {
      lx1 = x1, ly1 = y1, lx2 = x2, ly2 = y2;
    } else {
      lx1 = std::min(lx1, x1), ly1 = std::min(ly1, y1);
      lx2 = std::max(lx2, x2), ly2 = std::max(ly2, y2);
    }
    if (!zqtReadFile(files[n], mem)) {
      seterr("cannot read " + files[n]);
      ok = false;
      break;
    }
    const std::string ks = std::to_string(k);
    ok = db->ExecSQL("INSERT INTO " + iq + " VALUES (" + ks + "," +
                     osNumbers().DoubleToStrUK(x1, 3) + "," + osNumbers().DoubleToStrUK(x2, 3) +
                     "," + osNumbers().DoubleToStrUK(y1, 3) + "," +
                     osNumbers().DoubleToStrUK(y2, 3) + "," + std::to_string(w) + "," +
                     std::to_string(h) + ");") &&
         db->ExecSQL("INSERT INTO " + tq + " VALUES (" + ks + ",?);", &mem);
    k++;
  }
  mem.clear();
  if (ok)
    ok = db->ExecSQL(
        "INSERT INTO `datasets` VALUES (" + TsqlBase::q(group) + "," + std::to_string(k - 1) + "," +
        osNumbers().DoubleToStrUK(lx1, 3) + "," + osNumbers().DoubleToStrUK(ly1, 3) + "," +
        osNumbers().DoubleToStrUK(lx2, 3) + "," + osNumbers().DoubleToStrUK(ly2, 3) + "," +
        TsqlBase::q(osFileTypes().getEXT(format)) + "," + osNumbers().DoubleToStrUK(mp, 6) + "," +
        osNumbers().DoubleToStrUK(dropin, 3) + "," + osNumbers().DoubleToStrUK(dropout, 3) + ");");
  if (!ok) {
    db->rollbackUpdate();
    if (err().empty()) seterr("cannot write level " + group);
    return false;
  }
  if (!db->endUpdate()) {
    seterr("cannot commit level " + group);
    return false;
  }
  fgroups.push_back({group, format});
  groupMp.push_back(mp);
  return true;
}

bool TzqTiles::Draw(Tview& view) {
  if (!valid()) return false;
  const std::string v = osNumbers().DoubleToStrUK(view.mp(), 6);
  sqlite3_stmt* st =
      db->start("SELECT name FROM datasets WHERE dropin <= " + v + " AND dropout > " + v);
  std::string level;
  bool any = false;
  while (st && db->getnext(st)) {
    level = db->getstr(st, 0);
    any = true;
  }
  db->finish(st);
  drawn.clear();
  return any && Draw(view, level);
}

bool TzqTiles::Draw(Tview& view, const std::string& group) {
  drawn.clear();
  const int32_t gi = groupIndex(group);
  if (gi < 0 || !valid()) return false;
  const int32_t ftype = fgroups[size_t(gi)].id;
  const double lmp = groupMp[size_t(gi)];
  wicBaseGet();
  const std::string L = osNumbers().DoubleToStrUK(view.leftx(), 6),
                    B = osNumbers().DoubleToStrUK(view.bottomy(), 6),
                    R = osNumbers().DoubleToStrUK(view.rightx(), 6),
                    T = osNumbers().DoubleToStrUK(view.topy(), 6);
  sqlite3_stmt* st =
      db->start("SELECT id,minx,miny,maxx,maxy FROM " + TsqlBase::qn(zqtIndexName(group)) +
                " WHERE minx<" + R + " AND miny<" + T + " AND maxx>" + L + " AND maxy>" + B);
  while (st && db->getnext(st)) {
    const int32_t id = db->getint(st, 0);
    auto it = std::find_if(a.begin(), a.end(), [id](const auto& r) { return r->id == id; });
    TzqTileRec* r = nullptr;
    if (it != a.end()) {
      r = it->get();
    } else {
      a.push_back(std::make_unique<TzqTileRec>());
      r = a.back().get();
      r->id = id;
    }
    r->x1 = db->getdouble(st, 1), r->y1 = db->getdouble(st, 2);
    r->x2 = db->getdouble(st, 3), r->y2 = db->getdouble(st, 4);
    r->used = true;
  }
  db->finish(st);
  const std::string sel = "SELECT `tile` FROM " + TsqlBase::qn(group) + " WHERE id = ";
  bool any = false;
  for (auto it = a.rbegin(); it != a.rend(); ++it) {
    TzqTileRec& r = **it;
    sqlite3_stmt* ts = db->start(sel + std::to_string(r.id));
    const bool got = ts && db->getnext(ts) && db->getBlob(ts, 0, r.mem);
    db->finish(ts);
    if (!got || r.mem.empty()) continue;
    if (!wic)
      wic = std::make_unique<Twic>(&r.mem, ftype);
    else
      wic->changeMem(&r.mem, ftype);
    wic->setCalibration(r.x1, r.y1, r.x2, r.y2, lmp);
    if (wic->Draw(view)) any = true;
    drawn.push_back(r.id);
  }
  // The decoder must not keep a pointer into the records freed here.
  if (wic) wic->changeMem(nullptr, ftype);
  a.clear();
  return any;
}

} // namespace korvane
