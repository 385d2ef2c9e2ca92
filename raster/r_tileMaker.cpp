// The tile-set builder: checking and storing the base tiles, rendering the
// coarser levels from the level below, and cutting one large image.
#include "raster/r_tileMaker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "graphics/r_georef.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_zqTiles.h"
#include "storage/r_sqlite.h"
#include "raster/r_raster_internal.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

namespace {

constexpr double tmTopDropout = 9999999;
constexpr int32_t tmSmallestTile = 250;

std::string tmBaseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

} // namespace

TtileMaker::TtileMaker() = default;
TtileMaker::~TtileMaker() = default;

int32_t TtileMaker::cutSize(int32_t width, int32_t height) {
  for (int32_t ts : {1000, 500}) {
    const int32_t cols = (width + ts - 1) / ts, rows = (height + ts - 1) / ts;
    if (rows >= 12 || cols >= 12) return ts;
  }
  return tmSmallestTile;
}

bool TtileMaker::makeFile(const std::string& dir, const std::string& filename, int32_t fType) {
  setproc("makeFile");
  ProcGuard g(*this);
  ftype = fType;
  const Tprogress busy("loading files");
  progressAlone().percent(0);
  TStrings files;
  osFiles().FileList(dir, osFileTypes().getEXT(fType), files);
  if (files.empty()) {
    ferror = "no files found";
    return false;
  }
  if (files.size() == 1) {
    // A single file that is one tile already (square and no larger than the
    // smallest cut) is the base level as it is; cutting it again would give a
    // folder of that one file once more and never end.
    double x1, y1, x2, y2, mp;
    int32_t w = 0, h = 0;
    const bool cal = getCalibration(files[0], x1, y1, x2, y2, mp, w, h);
    if (!(cal && w == h && w <= tmSmallestTile)) return makeFile(files[0], filename);
  }
  return buildFromList(files, dir, filename);
}

bool TtileMaker::buildFromList(const std::vector<std::string>& files, const std::string& dir,
                               const std::string& filename) {
  for (size_t i = 0; i < files.size(); i++) {
    double x1, y1, x2, y2, mp;
    int32_t w = 0, h = 0;
    if (!getCalibration(files[i], x1, y1, x2, y2, mp, w, h)) {
      ferror = "uncalibrated file found (" + tmBaseName(files[i]) + ")";
      return false;
    }
    if (i == 0) cell = w, defmp = mp;
    if (w != cell || h != cell || mp != defmp) {
      ferror = "the tiles differ in size and/or resolution";
      return false;
    }
  }
  wicBaseGet();
  osFiles().deletefile(filename);
  mmt = std::make_unique<TzqTiles>(filename);
  bool ok = mmt->valid();
  if (ok) {
    bm = std::make_unique<Tbitmap>(cell, cell);
    ok = mmt->add(TzqTiles::levelName(defmp), dir, ftype, defmp, 0, tmTopDropout);
    for (double f : {2.0, 4.0, 8.0, 16.0, 32.0})
      if (ok) ok = addlayer(defmp * f);
  }
  if (!ok && ferror.empty()) ferror = "cannot write " + filename;
  wic.reset();
  mmt.reset();
  bm.reset();
  mem.clear();
  return ok;
}

bool TtileMaker::addlayer(double mp) {
  TliteDB& db = *mmt->db;
  const std::string name = TzqTiles::levelName(mp), lower = TzqTiles::levelName(mp / 2);
  const double ground = cell * mp;
  std::vector<rec> a;
  sqlite3_stmt* st = db.start("SELECT minx,maxx,miny,maxy FROM " + TsqlBase::qn(lower + "_index"));
  while (st && db.getnext(st)) {
    rec r;
    r.x1 = db.getdouble(st, 0), r.x2 = db.getdouble(st, 1);
    r.y1 = db.getdouble(st, 2), r.y2 = db.getdouble(st, 3);
    a.push_back(r);
  }
  db.finish(st);
  if (a.empty()) return true;
  double ox = a[0].x1, oy = a[0].y1, fx = a[0].x2, fy = a[0].y2;
  for (const rec& r : a) {
    ox = std::min(ox, r.x1), oy = std::min(oy, r.y1);
    fx = std::max(fx, r.x2), fy = std::max(fy, r.y2);
  }
  const int32_t cols = int32_t(std::ceil((fx - ox) / ground - 1e-9));
  const int32_t rows = int32_t(std::ceil((fy - oy) / ground - 1e-9));
  const std::string tq = TsqlBase::qn(name), iq = TsqlBase::qn(name + "_index");
  if (!db.tableExists(name)) {
    if (!db.ExecSQL("CREATE TABLE " + tq + " ('id' INTEGER PRIMARY KEY DEFAULT 0, 'tile' BLOB);") ||
        !db.ExecSQL("CREATE TABLE " + iq +
                    " ('id' INTEGER DEFAULT 0, 'minx' DOUBLE DEFAULT 0, 'maxx' DOUBLE DEFAULT 0, "
                    "'miny' DOUBLE DEFAULT 0, 'maxy' DOUBLE DEFAULT 0, "
                    "'columns' INTEGER DEFAULT 0, 'rows' INTEGER DEFAULT 0);"))
      return false;
  }
  if (!db.beginUpdate()) return false;
  const int32_t lowerType = mmt->fileFormat(lower);
  const std::string sel = "SELECT `tile` FROM " + TsqlBase::qn(lower) + " WHERE id = ";
  int32_t id = 0;
  double lx1 = 0, ly1 = 0, lx2 = 0, ly2 = 0;
  bool ok = true;
  std::vector<uint8_t> tileBytes;
  const Tprogress busy("tiling " + name);
  for (int32_t row = 0; ok && row < rows; row++)
    for (int32_t col = 0; ok && col < cols; col++) {
      progressAlone().percent(double(row * cols + col) * 100 / (double(rows) * cols));
      const double x = ox + col * ground, y = oy + row * ground;
      bool any = false;
      bm->Dib().fill(0xFFFFFF);
      for (size_t n = 0; n < a.size(); n++) {
        const rec& r = a[n];
        const double cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
        if (cx < x || cx > x + ground || cy < y || cy > y + ground) continue;
        sqlite3_stmt* ts = db.start(sel + std::to_string(n + 1));
        const bool got = ts && db.getnext(ts) && db.getBlob(ts, 0, tileBytes);
        db.finish(ts);
        if (!got) continue;
        any = true;
        if (!wic)
          wic = std::make_unique<Twic>(&tileBytes, lowerType);
        else
          wic->changeMem(&tileBytes, lowerType);
        const TRect target{int32_t(std::nearbyint((r.x1 - x) / mp)),
                           cell - int32_t(std::nearbyint((r.y2 - y) / mp)),
                           int32_t(std::nearbyint((r.x2 - x) / mp)),
                           cell - int32_t(std::nearbyint((r.y1 - y) / mp))};
        wic->Draw(bm->Canvas(), TRect{0, 0, wic->width(), wic->height()}, target);
      }
      if (!any) continue;
      id++;
      Twic enc(*bm);
      mem.clear();
      if (!enc.SaveAs(mem, ftype)) {
        ferror = "cannot encode a tile of " + name;
        ok = false;
        break;
      }
      const std::string ids = std::to_string(id);
      ok = db.ExecSQL(
               "INSERT INTO " + iq + " VALUES (" + ids + "," + osNumbers().DoubleToStrUK(x, 3) +
               "," + osNumbers().DoubleToStrUK(x + ground, 3) + "," +
               osNumbers().DoubleToStrUK(y, 3) + "," + osNumbers().DoubleToStrUK(y + ground, 3) +
               "," + std::to_string(cell) + "," + std::to_string(cell) + ");") &&
           db.ExecSQL("INSERT INTO " + tq + " VALUES (" + ids + ",?);", &mem);
      if (id == 1) {
        lx1 = x, ly1 = y, lx2 = x + ground, ly2 = y + ground;
      } else {
        lx1 = std::min(lx1, x), ly1 = std::min(ly1, y);
        lx2 = std::max(lx2, x + ground), ly2 = std::max(ly2, y + ground);
      }
    }
  if (wic) wic->changeMem(nullptr, lowerType);
  if (ok)
    ok = db.ExecSQL("INSERT INTO `datasets` VALUES (" + TsqlBase::q(name) + "," +
                    std::to_string(id) + "," + osNumbers().DoubleToStrUK(lx1, 3) + "," +
                    osNumbers().DoubleToStrUK(ly1, 3) + "," + osNumbers().DoubleToStrUK(lx2, 3) +
                    "," + osNumbers().DoubleToStrUK(ly2, 3) + "," +
                    TsqlBase::q(osFileTypes().getEXT(ftype)) + "," +
                    osNumbers().DoubleToStrUK(mp, 6) + "," + osNumbers().DoubleToStrUK(mp, 3) +
                    "," + osNumbers().DoubleToStrUK(tmTopDropout, 3) + ");") &&
         db.ExecSQL("UPDATE `datasets` SET `dropout` = " +
                    TsqlBase::q(osNumbers().DoubleToStrUK(mp - 0.001, 3)) +
                    " WHERE name = " + TsqlBase::q(lower));
  if (!ok) {
    db.rollbackUpdate();
    return false;
  }
  return db.endUpdate();
}

bool TtileMaker::makeFile(const std::string& sourceFile, const std::string& targetFile) {
  setproc("makeFile");
  ProcGuard g(*this);
  double x1, y1, x2, y2, mp;
  int32_t w = 0, h = 0;
  if (!getCalibration(sourceFile, x1, y1, x2, y2, mp, w, h) || w <= 0 || h <= 0) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path work = fs::path(osFiles().getTempDir()) / "temptiles";
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  const int32_t ts = cutSize(w, h);
  const int32_t cols = (w + ts - 1) / ts, rows = (h + ts - 1) / ts;
  bool ok = true;
  {
    Twic src(sourceFile);
    Tbitmap tile(ts, ts);
    int32_t count = 0;
    const Tprogress busy("extracting tiles");
    for (int32_t row = 0; ok && row < rows; row++)
      for (int32_t col = 0; ok && col < cols; col++) {
        progressAlone().percent(double(row * cols + col) * 100 / (double(rows) * cols));
        tile.Dib().fill(0xFFFFFF);
        const TRect s{col * ts, row * ts, std::min((col + 1) * ts, w), std::min((row + 1) * ts, h)};
        if (s.isEmpty()) continue;
        if (!src.DrawExtract(tile, TRect{0, 0, s.right - s.left, s.bottom - s.top}, s)) continue;
        count++;
        const std::string name = (work / (std::to_string(count) + ".tif")).string();
        ok = getBitman().savetofile(tile.Dib(), name, x1 + col * double(ts) * mp,
                                    y2 - (row + 1) * double(ts) * mp, mp);
      }
  }
  if (ok) ok = makeFile(work.string(), targetFile, 4);
  fs::remove_all(work, ec);
  return ok;
}

} // namespace korvane
