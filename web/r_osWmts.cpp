// The Ordnance Survey Data Hub WMTS source.
#include "web/r_osWmts.h"

#include <cmath>
#include <ctime>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/shell/sh_secrets.h"
#include "raster/r_bmTriangle2.h"
#include "storage/r_sqlite.h"
#include "web/r_Http.h"
#include "web/r_download.h"
#include "web/r_webDeploy.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

struct TosLevel {
  double mp;
  int32_t cols, rows;
};
constexpr TosLevel osWmtsLevels[] = {{896, 4, 6},
                                     {448, 9, 12},
                                     {224, 19, 24},
                                     {112, 39, 48},
                                     {56, 79, 96},
                                     {28, 158, 192},
                                     {14, 317, 384},
                                     {7, 635, 768},
                                     {3.5, 1270, 1536},
                                     {1.75, 2541, 3072},
                                     {0.875, 5083, 6232},
                                     {0.4375, 10165, 12463},
                                     {0.21875, 20329, 24925},
                                     {0.109375, 40657, 49849}};
constexpr const char* osWmtsUserKey = "os data hub user key";

} // namespace

TosWmtsDB::TosWmtsDB() : TzqObject("osWmtsDB") {
  day = uint32_t(std::lround(double(std::time(nullptr)) / 86400.0 + 2440587.5));
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  credit = "Contains OS data \xc2\xa9 Crown copyright and database right (" +
           std::to_string(t.tm_year + 1900) + ")";
  db = std::make_unique<TliteDB>();
  const std::string folder = osExists() ? osFiles().commonDataDir : std::string();
  if (folder.empty()) {
    seterr("the common data folder is not set");
  } else {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ffile = folder + (folder.back() == '/' ? "" : "/") + "openmap.db";
    db->setfile(ffile);
    if (!db->valid()) seterr("cannot open the tile cache " + ffile);
  }
  // Premium tiles fetched with a user's key do not outlive the run.
  if (valid())
    for (int32_t z = 10; z <= 13; ++z)
      if (db->tableExists(std::to_string(z)))
        db->ExecSQL("DELETE FROM " + TsqlBase::qn(std::to_string(z)));
  readKeys();
}

TosWmtsDB::~TosWmtsDB() = default;

bool TosWmtsDB::valid() const {
  return db && db->valid();
}

void TosWmtsDB::readKeys() {
  std::string user;
  fpremium = platform::loadSecret(osWmtsUserKey, user) && !user.empty();
  a.clear();
  const int32_t n = fpremium ? 14 : 10;
  for (int32_t i = 0; i < n; ++i)
    a.push_back({osWmtsLevels[i].mp, 256 * osWmtsLevels[i].mp, osWmtsLevels[i].cols + 1,
                 osWmtsLevels[i].rows + 1});
}

int32_t TosWmtsDB::getLevel(double mp) const {
  const double v = zoomFactor > 0 ? mp / zoomFactor : mp;
  int32_t found = -1;
  for (int32_t i = int32_t(a.size()) - 1; i >= 0; --i)
    if (a[size_t(i)].mp <= v) found = i;
  return found < 0 ? int32_t(a.size()) - 1 : found;
}

void TosWmtsDB::ensureTable(int32_t level) {
  const std::string t = std::to_string(level);
  if (db->tableExists(t)) return;
  db->startTable(t);
  db->addField("col", ftInteger, "0");
  db->addField("row", ftInteger, "0");
  db->addField("date", ftInteger, "0");
  db->addField("tile", ftBlob);
  db->finishTable();
  db->ExecSQL("CREATE INDEX IF NOT EXISTS " + TsqlBase::qn("os" + t + "_colrow") + " ON " +
              TsqlBase::qn(t) + " (col, row)");
}

bool TosWmtsDB::getTiles(const Tview& view, std::vector<TtileRef>& missing) {
  tiles.clear();
  if (!valid() || a.empty()) return false;
  if (lockedZoomLevel == 0) zoomLevel = getLevel(view.mp());
  zoomLevel = std::min(std::max(zoomLevel, 0), int32_t(a.size()) - 1);
  ensureTable(zoomLevel);
  const TtilesRec& L = a[size_t(zoomLevel)];
  // The matrix's tiles (cols and rows count one more than the last index).
  const int32_t lastCol = L.cols - 2, lastRow = L.rows - 2;
  const double fc1 = std::floor((view.leftx() - leftx) / L.width);
  const double fc2 = std::ceil((view.rightx() - leftx) / L.width) - 1;
  const double fr1 = std::floor((topy - view.topy()) / L.width);
  const double fr2 = std::ceil((topy - view.bottomy()) / L.width) - 1;
  if (!(fc2 >= 0 && fr2 >= 0 && fc1 <= lastCol && fr1 <= lastRow)) return true;
  const int32_t c1 = int32_t(std::max(fc1, 0.0)), c2 = int32_t(std::min(fc2, double(lastCol)));
  const int32_t r1 = int32_t(std::max(fr1, 0.0)), r2 = int32_t(std::min(fr2, double(lastRow)));
  if (int64_t(c2 - c1 + 1) * (r2 - r1 + 1) > kTileDrawMax) {
    log("OS tile range cut to " + std::to_string(kTileDrawMax) + " tiles");
  }
  const std::string t = TsqlBase::qn(std::to_string(zoomLevel));
  sqlite3_stmt* s = db->start("SELECT 1 FROM " + t + " WHERE col = ? AND row = ? LIMIT 1");
  for (int32_t r = r1; r <= r2; ++r)
    for (int32_t c = c1; c <= c2 && int32_t(tiles.size()) < kTileDrawMax; ++c) {
      tiles.push_back({zoomLevel, c, r});
      bool have = false;
      if (s && !purge) {
        q->pbindInt64(s, 1, c);
        q->pbindInt64(s, 2, r);
        have = q->pstep(s) == SQLITE_ROW_;
        q->preset(s);
      }
      if (!have && !failures.heldBack(zoomLevel, c, r)) missing.push_back({zoomLevel, c, r});
    }
  if (s) db->finish(s);
  return true;
}

std::string TosWmtsDB::tileUrl(int32_t level, int32_t col, int32_t row) const {
  return webDeploy().dataHub +
         "/maps/raster/v1/wmts?service=WMTS&request=GetTile&version=2.0.0&height=256&width=256&"
         "outputFormat=image/png&style=default&layer=" +
         fdata + "_27700&tileMatrixSet=EPSG:27700&tileMatrix=EPSG:27700:" + std::to_string(level) +
         "&tileRow=" + std::to_string(row) + "&tileCol=" + std::to_string(col);
}

bool TosWmtsDB::doDownload(Tdownloader& dr, int32_t index, int32_t count, int32_t col,
                           int32_t row) {
  if (!valid() || webDeploy().dataHub.empty()) return false;
  std::string key, why;
  if (zoomLevel >= 10) {
    if (!platform::loadSecret(osWmtsUserKey, key)) return false;
  } else if (!dataHubKey(key, why)) {
    if (!why.empty()) log(why);
    return false;
  }
  std::string body;
  const std::string url = tileUrl(zoomLevel, col, row);
  if (!dr.execute(index, count, url + "&key=" + key, body, kTileMaxBytes)) {
    failures.failed(zoomLevel, col, row, url, *dr.dw);
    return false;
  }
  int32_t format = 140;
  if (body.size() < 8 || body.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    failures.failed(zoomLevel, col, row, url, *dr.dw, "not a PNG image");
    return false;
  }
  if (!checkTileImage(reinterpret_cast<const uint8_t*>(body.data()), body.size(), format, why)) {
    failures.failed(zoomLevel, col, row, url, *dr.dw, why);
    return false;
  }
  failures.fetched(zoomLevel, col, row);
  const std::string t = TsqlBase::qn(std::to_string(zoomLevel));
  db->ExecSQL("DELETE FROM " + t + " WHERE col = ? AND row = ?",
              {TsqlParam::Int(col), TsqlParam::Int(row)}, true);
  sqlite3_stmt* s = db->start("INSERT INTO " + t + " (col, row, date, tile) VALUES (?, ?, ?, ?)");
  if (!s) return false;
  q->pbindInt64(s, 1, col);
  q->pbindInt64(s, 2, row);
  q->pbindInt64(s, 3, day);
  q->pbindblob(s, 4, body.data(), int(body.size()), reinterpret_cast<void (*)(void*)>(-1));
  const bool ok = q->pstep(s) == SQLITE_DONE_;
  db->finish(s);
  return ok;
}

void TosWmtsDB::draw(Tview& view) {
  lastDrawRequests = lastDrawTiles = 0;
  std::vector<TtileRef> missing;
  failures.startDraw();
  if (!getTiles(view, missing)) return;
  if (!missing.empty()) {
    log("OS needed: " + std::to_string(missing.size()));
    Tdownloader dr;
    dr.forTiles();
    const int32_t n = int32_t(missing.size());
    for (int32_t i = 0; i < n; ++i) {
      if (i > 0 && dr.dw->abort) break;
      if (failures.serverHeld()) break;
      doDownload(dr, i, n, missing[size_t(i)].col, missing[size_t(i)].row);
      ++lastDrawRequests;
    }
    resetCancel();
  }
  Tbm24* bm = view.bm24();
  if (!bm) return;
  const TtilesRec& L = a[size_t(zoomLevel)];
  const std::string t = TsqlBase::qn(std::to_string(zoomLevel));
  sqlite3_stmt* s = db->start("SELECT tile FROM " + t + " WHERE col = ? AND row = ? LIMIT 1");
  if (!s) return;
  TbmTriangle2 tri;
  const TRect clip = view.box;
  tri.clipBox = &clip;
  const double u = fintensity >= 100 ? 0 : 1 - std::max(fintensity, 0) / 100.0;
  for (const TtileRef& k : tiles) {
    q->pbindInt64(s, 1, k.col);
    q->pbindInt64(s, 2, k.row);
    std::vector<uint8_t> bytes;
    if (q->pstep(s) == SQLITE_ROW_) {
      const int n = q->pcolbytes(s, 0);
      const auto* p = static_cast<const uint8_t*>(q->pcolblob(s, 0));
      if (n > 0 && p) bytes.assign(p, p + n);
    }
    q->preset(s);
    if (bytes.empty()) continue;
    int32_t format = 140;
    std::string why;
    if (!checkTileImage(bytes.data(), bytes.size(), format, why, &tile)) {
      log("stored OS tile " + std::to_string(k.col) + " " + std::to_string(k.row) +
          " removed: " + why);
      db->ExecSQL("DELETE FROM " + t + " WHERE col = ? AND row = ?",
                  {TsqlParam::Int(k.col), TsqlParam::Int(k.row)}, true);
      continue;
    }
    if (u > 0)
      for (int32_t y = 0; y < tile.height(); ++y) {
        uint8_t* row = tile.scanLine(y);
        const int32_t bytes = tile.bitCount() / 8; // a tile with alpha keeps it
        for (int32_t x = 0; x < tile.width(); ++x)
          for (int32_t k = 0; k < 3; ++k) {
            uint8_t& v = row[bytes * x + k];
            v = uint8_t(std::nearbyint(v + u * (255 - v)));
          }
      }
    const double x1 = leftx + k.col * L.width, y1 = topy - k.row * L.width;
    double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
    view.screenXYd(x1, y1, sx1, sy1);
    view.screenXYd(x1 + L.width, y1 - L.width, sx2, sy2);
    tri.setBM(&tile);
    tri.Draw(*bm, sx1, sy1, sx2, sy1, sx2, sy2, sx1, sy2);
    tri.setBM(nullptr);
    ++lastDrawTiles;
  }
  db->finish(s);
  failures.endDraw(lastDrawTiles);
  // The attribution: an 8-point line with its baseline a margin inside the
  // view's lower-left corner, cut to the view.
  if (withCredit && !credit.empty() && osExists() && fontman)
    if (Tcanvas* cv = bm->canvas()) {
      Tdc* dc = cv->Handle();
      if (dc) dc->SaveDC(), dc->IntersectClipRect(clip.left, clip.top, clip.right, clip.bottom);
      cv->Font.Name = osScreen().fontname();
      cv->Font.Style = 0;
      cv->Font.Color = 0;
      cv->Font.SetSize(osScreen().fontsize());
      fontman->align(*cv, 0);
      fontman->BaseTextOut(*cv, clip.left + osScreen().gp(4), clip.bottom - osScreen().gp(4),
                           credit);
      if (dc) dc->RestoreDC(-1);
    }
}

} // namespace korvane
