// The XYZ tile scheme, the tile check, and the SQLite and folder caches:
// checkTileImage, tileCacheName, TxyzScheme, TwebTilesDb, TWebTiles.
#include "web/r_xyzTiles.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "platform/core/pl_error.h"
#include "platform/core/pl_save.h"
#include "platform/imaging/image_codec.h"
#include "storage/r_settings.h"
#include "storage/r_sqlite.h"
#include "web/r_Http.h"
#include "web/r_download.h"
#include "web/r_webDeploy.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

constexpr double kTileLatLimit = 85.0511287798066; // Web Mercator's latitude limit, degrees
constexpr int64_t kTileBlockMax = 10000;           // tiles a block fetch may ask for

void xyzReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
}

std::string xyzDataHubTemplate() {
  const std::string host = webDeploy().dataHub;
  if (host.empty()) return {};
  return host + "/maps/raster/v1/zxy/Road_3857/{z}/{x}/{y}.png?key=";
}

// Today's Julian day number: the Julian date of now, rounded.
uint32_t xyzToday() {
  const double unixDays = double(std::time(nullptr)) / 86400.0;
  return uint32_t(std::lround(unixDays + 2440587.5));
}

std::string xyzTableName(int32_t zoom) {
  return std::to_string(zoom);
}

} // namespace

bool checkTileImage(const uint8_t* data, size_t size, int32_t& format, std::string& why,
                    TdibSection* decoded) {
  const TimageFormat f = detectImageFormat(data, size);
  if (f != TimageFormat::jpeg && f != TimageFormat::png) {
    why = "not a JPEG or PNG image";
    return false;
  }
  TimageInfo info;
  if (!probeImageMemory(data, size, info)) {
    why = "the image header cannot be read: " + platform::lastError();
    return false;
  }
  if (info.width <= 0 || info.height <= 0 || info.width > kTileMaxSide ||
      info.height > kTileMaxSide) {
    why = "an image of " + std::to_string(info.width) + " x " + std::to_string(info.height) +
          " pixels is no tile";
    return false;
  }
  TdibSection local;
  if (!decodeMapImage(data, size, decoded ? *decoded : local,
                      int64_t(kTileMaxSide) * kTileMaxSide)) {
    why = "the image does not decode: " + platform::lastError();
    return false;
  }
  format = f == TimageFormat::png ? file_png : file_jpeg;
  return true;
}

bool decodeMapImage(const uint8_t* data, size_t size, TdibSection& out, int64_t maxPixels) {
  TimageReadOptions ro;
  ro.maxPixels = maxPixels;
  TimageInfo info;
  TdibSection img;
  if (!readImageMemory(data, size, img, &ro, &info)) return false;
  const int32_t w = img.width(), h = img.height();
  const int32_t bits = img.bitCount();
  bool clear = false; // some pixel is not opaque
  if (bits == 32) {
    for (int32_t y = 0; y < h && !clear; ++y) {
      const uint8_t* p = img.scanLine(y);
      for (int32_t x = 0; x < w; ++x)
        if (p[4 * x + 3] != 255) {
          clear = true;
          break;
        }
    }
  } else if (bits == 8 && info.transparentIndex >= 0) {
    for (int32_t y = 0; y < h && !clear; ++y) {
      const uint8_t* p = img.scanLine(y);
      for (int32_t x = 0; x < w; ++x)
        if (p[x] == info.transparentIndex) {
          clear = true;
          break;
        }
    }
  }
  if (bits == 24 || (bits == 32 && clear)) {
    out = std::move(img);
    return true;
  }
  const int32_t outBits = clear ? 32 : 24;
  TdibSection o;
  if (!o.create(w, h, outBits))
    return platform::fail("no memory for a " + std::to_string(w) + " x " + std::to_string(h) +
                          " image");
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = img.scanLine(y);
    uint8_t* d = o.scanLine(y);
    for (int32_t x = 0; x < w; ++x, d += outBits / 8) {
      if (bits == 32) {
        d[0] = s[4 * x], d[1] = s[4 * x + 1], d[2] = s[4 * x + 2];
        continue;
      }
      const TColorRef c = img.pixel(x, y);
      d[0] = GetBValue(c), d[1] = GetGValue(c), d[2] = GetRValue(c);
      if (outBits == 32) d[3] = bits == 8 && s[x] == info.transparentIndex ? 0 : 255;
    }
  }
  out = std::move(o);
  return true;
}

std::string tileCacheName(const std::string& serviceName) {
  std::string out;
  for (unsigned char c : serviceName)
    out += (std::isalnum(c) && c < 128) || c == ' ' || c == '-' || c == '_' ? char(c) : '_';
  if (out.size() > 64) out.resize(64);
  uint32_t h = 2166136261u; // FNV-1a
  for (unsigned char c : serviceName) h = (h ^ c) * 16777619u;
  char hex[16];
  std::snprintf(hex, sizeof hex, "-%08x", h);
  return out + hex;
}

// ---- TxyzScheme -------------------------------------------------------------

TxyzScheme::TxyzScheme(const std::string& id) : TzqObject(id) {}
TxyzScheme::~TxyzScheme() = default;

void TxyzScheme::initServer(const std::string& name, const std::string& servername,
                            const std::string& sfx, int32_t fmt) {
  setname = name;
  serverName = servername;
  suffix = sfx;
  format = fmt == file_png ? file_png : file_jpeg;
  colFirst = true;
  LL = std::make_unique<TlatLong2>();
  LL->setProj(p_webmercator);
  zoomLimit = 19;
  TxyzScheme::setZoom(0);
}

void TxyzScheme::initTemplate(const std::string& name, const std::string& paramstr, int32_t limit) {
  initServer(name, "", "", paramstr.find(".png") != std::string::npos ? file_png : file_jpeg);
  zoomLimit = limit == 0 ? 19 : std::min(std::max(limit, 0), 22);
  const std::string hub = xyzDataHubTemplate();
  if (!hub.empty() && paramstr == hub) {
    dataHubKeyed = true;
    zoomLimit = 16;
  }
  paramstring = paramstr;
}

int32_t TxyzScheme::getZoom(double mp) const {
  int32_t level = 0;
  double a = 2 * w / 256;
  while (level < zoomLimit && a > mp) {
    a /= 2;
    if (a > mp) ++level;
  }
  return level;
}

void TxyzScheme::setZoom(int32_t zoom) {
  fzoom = std::min(std::max(zoom, 0), 30);
  rows = 1;
  for (int32_t i = 0; i < fzoom; ++i) rows *= 2;
  wid = 2 * w / rows;
}

void TxyzScheme::getTile(double Long, double lat, int32_t& col, int32_t& row) {
  lat = std::min(std::max(lat, -kTileLatLimit), kTileLatLimit);
  double x = 0, y = 0;
  LL->getXY(Long, lat, x, y);
  const double c = (x + w) / wid, r = (w - y) / wid;
  col = std::isfinite(c) ? clampTile(int32_t(std::max(-1.0, std::min(c, double(rows))))) : 0;
  row = std::isfinite(r) ? clampTile(int32_t(std::max(-1.0, std::min(r, double(rows))))) : 0;
}

bool TxyzScheme::getTileCorners(int32_t col, int32_t row, double& tlLong, double& tlLat,
                                double& trLong, double& trLat, double& brLong, double& brLat,
                                double& blLong, double& blLat) {
  return getTileCorners(col, row, col, row, tlLong, tlLat, trLong, trLat, brLong, brLat, blLong,
                        blLat);
}

bool TxyzScheme::getTileCorners(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                                double& tlLong, double& tlLat, double& trLong, double& trLat,
                                double& brLong, double& brLat, double& blLong, double& blLat) {
  const auto corner = [this](int32_t c, int32_t r, double& lo, double& la) {
    return LL->getLL(wid * c - w, w - wid * r, lo, la);
  };
  bool ok = corner(col1, row1, tlLong, tlLat);
  ok = corner(col2 + 1, row1, trLong, trLat) && ok;
  ok = corner(col2 + 1, row2 + 1, brLong, brLat) && ok;
  ok = corner(col1, row2 + 1, blLong, blLat) && ok;
  return ok;
}

std::string TxyzScheme::getUrl(int32_t col, int32_t row) {
  col = clampTile(col);
  row = clampTile(row);
  const std::string z = std::to_string(fzoom), x = std::to_string(col), y = std::to_string(row);
  if (paramstring.empty())
    return serverName + z + "/" + (colFirst ? x + "/" + y : y + "/" + x) + suffix;
  std::string url = paramstring;
  xyzReplaceAll(url, "{Z}", z);
  xyzReplaceAll(url, "{z}", z);
  xyzReplaceAll(url, "{X}", x);
  xyzReplaceAll(url, "{x}", x);
  xyzReplaceAll(url, "{Y}", y);
  xyzReplaceAll(url, "{y}", y);
  xyzReplaceAll(url, "<x>", x);
  xyzReplaceAll(url, "<y>", y);
  xyzReplaceAll(url, "<z>", z);
  format = url.find(".png") != std::string::npos ? file_png : file_jpeg;
  if (dataHubKeyed) {
    std::string key, why;
    if (dataHubKey(key, why))
      url += key;
    else if (!why.empty())
      webLog(why);
  }
  return url;
}

std::string TxyzScheme::formatExt() const {
  return format == file_png ? "png" : "jpg";
}

// ---- TwebTilesDb ------------------------------------------------------------

TwebTilesDb::TwebTilesDb(const std::string& name, const std::string& paramstr, int32_t limit)
    : TxyzScheme("webTilesDb") {
  openCache(name);
  initTemplate(name, paramstr, limit);
  setZoom(0);
}

TwebTilesDb::TwebTilesDb(const std::string& name, const std::string& servername,
                         const std::string& sfx, int32_t fmt)
    : TxyzScheme("webTilesDb") {
  openCache(name);
  initServer(name, servername, sfx, fmt);
  setZoom(0);
}

TwebTilesDb::~TwebTilesDb() {
  finishStatements();
  dr.reset();
  db.reset();
}

bool TwebTilesDb::valid() const {
  return db && db->valid();
}

void TwebTilesDb::openCache(const std::string& name) {
  setproc("create");
  ProcGuard g(*this);
  db = std::make_unique<TliteDB>();
  day = xyzToday();
  const std::string folder = osExists() ? osFiles().commonDataDir : std::string();
  if (folder.empty()) {
    seterr("the common data folder is not set");
    g.fail();
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  ffile = folder + (folder.back() == '/' ? "" : "/") + tileCacheName(name) + ".db";
  db->setfile(ffile);
  if (!db->valid()) {
    seterr("cannot open the tile cache " + ffile);
    g.fail();
    return;
  }
  TsettingsDB& st = r_settings::settings();
  st.init(db.get());
  if (!st.exists(db.get(), "tiles", "max age")) st.writeInt(db.get(), "tiles", "max age", 1000);
  fmaxAge = st.readInt(db.get(), "tiles", "max age", 1000);
  if (fmaxAge > 0)
    for (int32_t z = 0; z <= 19; ++z)
      if (db->tableExists(xyzTableName(z)))
        db->ExecSQL("DELETE FROM " + TsqlBase::qn(xyzTableName(z)) + " WHERE date < ?",
                    {TsqlParam::Int(int64_t(day) - fmaxAge)}, true);
}

void TwebTilesDb::setMaxAge(int32_t days) {
  fmaxAge = days;
  if (valid()) r_settings::settings().writeInt(db.get(), "tiles", "max age", days);
}

void TwebTilesDb::setZoom(int32_t zoom) {
  TxyzScheme::setZoom(zoom);
  if (!valid()) return;
  const std::string t = xyzTableName(fzoom);
  if (!db->tableExists(t)) {
    db->startTable(t);
    db->addField("col", ftInteger, "0");
    db->addField("row", ftInteger, "0");
    db->addField("date", ftInteger, "0");
    db->addField("tile", ftBlob);
    db->finishTable();
  }
  db->ExecSQL("CREATE INDEX IF NOT EXISTS " + TsqlBase::qn("tiles" + t + "_colrow") + " ON " +
              TsqlBase::qn(t) + " (col, row)");
}

sqlite3_stmt* TwebTilesDb::statement(int32_t zoom, int32_t which) {
  if (!valid() || zoom < 0 || zoom > 30) return nullptr;
  const int32_t k = zoom * 4 + which;
  if (auto it = fstmt.find(k); it != fstmt.end()) {
    q->preset(it->second);
    q->presetbindings(it->second);
    return it->second;
  }
  if (!db->tableExists(xyzTableName(zoom))) return nullptr;
  const std::string t = TsqlBase::qn(xyzTableName(zoom));
  static const char* const forms[] = {"SELECT tile FROM %s WHERE col = ? AND row = ? LIMIT 1",
                                      "SELECT 1 FROM %s WHERE col = ? AND row = ? LIMIT 1",
                                      "INSERT INTO %s (col, row, date, tile) VALUES (?, ?, ?, ?)",
                                      "DELETE FROM %s WHERE col = ? AND row = ?"};
  std::string sql = forms[which];
  sql.replace(sql.find("%s"), 2, t);
  sqlite3_stmt* s = db->start(sql);
  if (s) fstmt[k] = s;
  return s;
}

void TwebTilesDb::finishStatements() {
  for (auto& [k, s] : fstmt)
    if (db) db->finish(s);
  fstmt.clear();
}

bool TwebTilesDb::getTileMem(int32_t zoom, int32_t col, int32_t row, std::vector<uint8_t>& mem) {
  sqlite3_stmt* s = statement(zoom, 0);
  if (!s) return false;
  q->pbindInt64(s, 1, col);
  q->pbindInt64(s, 2, row);
  bool ok = false;
  if (q->pstep(s) == SQLITE_ROW_) {
    const int n = q->pcolbytes(s, 0);
    const auto* p = static_cast<const uint8_t*>(q->pcolblob(s, 0));
    if (n > 0 && p) {
      mem.assign(p, p + n);
      ok = true;
    }
  }
  q->preset(s);
  return ok;
}

bool TwebTilesDb::TileExists(int32_t zoom, int32_t col, int32_t row) {
  sqlite3_stmt* s = statement(zoom, 1);
  if (!s) return false;
  q->pbindInt64(s, 1, col);
  q->pbindInt64(s, 2, row);
  const bool found = q->pstep(s) == SQLITE_ROW_;
  q->preset(s);
  return found;
}

bool TwebTilesDb::doDownload(Tdownloader& window, int32_t downloadIndex, int32_t downloadCnt,
                             int32_t col, int32_t row) {
  if (!valid()) return false;
  col = clampTile(col);
  row = clampTile(row);
  const std::string url = getUrl(col, row);
  std::string body;
  if (!window.execute(downloadIndex, downloadCnt, url, body, kTileMaxBytes)) {
    log("failed " + std::to_string(col) + " " + std::to_string(row) + ": " + window.dw->lastError);
    failures.failed(fzoom, col, row, url, *window.dw);
    return false;
  }
  std::string why;
  int32_t found = format;
  if (!checkTileImage(reinterpret_cast<const uint8_t*>(body.data()), body.size(), found, why)) {
    log("failed " + std::to_string(col) + " " + std::to_string(row) + ": " + why);
    failures.failed(fzoom, col, row, url, *window.dw, why);
    return false;
  }
  failures.fetched(fzoom, col, row);
  format = found;
  sqlite3_stmt* s = statement(fzoom, 2);
  if (!s) return false;
  q->pbindInt64(s, 1, col);
  q->pbindInt64(s, 2, row);
  q->pbindInt64(s, 3, day);
  q->pbindblob(s, 4, body.data(), int(body.size()), reinterpret_cast<void (*)(void*)>(-1));
  const bool ok = q->pstep(s) == SQLITE_DONE_;
  q->preset(s);
  if (!ok) log("saveas " + std::to_string(col) + " " + std::to_string(row));
  return ok;
}

bool TwebTilesDb::loadTile(int32_t zoom, int32_t col, int32_t row) {
  std::vector<uint8_t> mem;
  if (!getTileMem(zoom, col, row, mem)) return false;
  std::string why;
  int32_t found = format;
  if (checkTileImage(mem.data(), mem.size(), found, why, &tile)) return true;
  log("stored tile " + std::to_string(zoom) + "/" + std::to_string(col) + "/" +
      std::to_string(row) + " removed: " + why);
  if (sqlite3_stmt* s = statement(zoom, 3)) {
    q->pbindInt64(s, 1, col);
    q->pbindInt64(s, 2, row);
    q->pstep(s);
    q->preset(s);
  }
  return false;
}

// ---- TWebTiles --------------------------------------------------------------

TWebTiles::TWebTiles(const std::string& name, const std::string& paramstr, int32_t limit)
    : TxyzScheme("webTiles") {
  openFolder(name);
  initTemplate(name, paramstr, limit);
}

TWebTiles::TWebTiles(const std::string& name, const std::string& servername, const std::string& sfx,
                     int32_t fmt)
    : TxyzScheme("webTiles") {
  openFolder(name);
  initServer(name, servername, sfx, fmt);
}

TWebTiles::~TWebTiles() = default;

void TWebTiles::openFolder(const std::string& name) {
  std::string root = osExists() ? osFiles().commonDataDir : std::string();
  if (root.empty()) {
    seterr("the common data folder is not set");
    return;
  }
  if (root.back() != '/') root += '/';
  cachedir = root + tileCacheName(name) + "/";
  std::error_code ec;
  std::filesystem::create_directories(cachedir, ec);
  if (ec) seterr("cannot make the tile folder " + cachedir + ": " + ec.message());
}

std::string TWebTiles::tileFile(int32_t col, int32_t row) const {
  return cachedir + std::to_string(fzoom) + "-" + std::to_string(col) + "-" + std::to_string(row) +
         "." + formatExt();
}

bool TWebTiles::SaveAs(int32_t col, int32_t row, const std::string& filename) {
  if (cachedir.empty() || filename.size() < 4) return false;
  const std::string url = getUrl(col, row);
  std::unique_ptr<Tdownloader> own;
  Tdownloader* window = dr.get();
  if (!window) {
    own = std::make_unique<Tdownloader>();
    own->forTiles();
    window = own.get();
  }
  std::string body;
  if (!window->execute(downloadIndex, std::max(downloadCnt, 1), url, body, kTileMaxBytes)) {
    failures.failed(fzoom, clampTile(col), clampTile(row), url, *window->dw);
    return false;
  }
  std::string why;
  int32_t found = format;
  const std::string stem = filename.substr(0, filename.size() - 3);
  const bool isTile =
      checkTileImage(reinterpret_cast<const uint8_t*>(body.data()), body.size(), found, why);
  std::string target = filename;
  if (!isTile) {
    target = stem + "txt";
    log("failed " + std::to_string(col) + " " + std::to_string(row) + ": " + why);
    failures.failed(fzoom, clampTile(col), clampTile(row), url, *window->dw, why);
  } else if (found != format) {
    format = found;
    target = stem + formatExt();
  }
  std::string werr;
  if (!platform::saveFileBytes(target, body, werr, false)) {
    log("saveas: " + target + ": " + werr);
    return false;
  }
  if (isTile) failures.fetched(fzoom, clampTile(col), clampTile(row));
  return isTile;
}

int32_t TWebTiles::fetchBlock(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                              std::vector<bool>& present) {
  fileList.clear();
  present.clear();
  col1 = clampTile(col1), col2 = clampTile(col2), row1 = clampTile(row1), row2 = clampTile(row2);
  if (col2 < col1) std::swap(col1, col2);
  if (row2 < row1) std::swap(row1, row2);
  if (int64_t(col2 - col1 + 1) * (row2 - row1 + 1) > kTileBlockMax) {
    seterr("more than " + std::to_string(kTileBlockMax) + " tiles");
    return 0;
  }
  std::vector<std::pair<int32_t, int32_t>> at;
  std::vector<char> heldTiles;
  int32_t missing = 0;
  lastDrawHeld = 0;
  failures.startDraw();
  const auto now = std::filesystem::file_time_type::clock::now();
  for (int32_t r = row1; r <= row2; ++r)
    for (int32_t c = col1; c <= col2; ++c) {
      const std::string f = tileFile(c, r);
      std::error_code ec;
      const bool exists = std::filesystem::is_regular_file(f, ec);
      const bool held = !exists && failures.heldBack(fzoom, c, r);
      if (exists)
        std::filesystem::last_write_time(f, now, ec);
      else if (held)
        ++lastDrawHeld;
      else
        ++missing;
      fileList.push_back({f, exists ? 1 : 0});
      heldTiles.push_back(held);
      at.push_back({c, r});
      present.push_back(exists);
    }
  if (missing == 0) return 0;
  downloadCnt = missing;
  downloadIndex = 0;
  dr = std::make_unique<Tdownloader>();
  dr->forTiles();
  for (size_t i = 0; i < fileList.size(); ++i) {
    if (fileList[i].id == 1 || heldTiles[i]) continue;
    if (osExists() && downloadIndex > 0 && dr->dw->abort) break;
    if (failures.serverHeld()) {
      ++lastDrawHeld;
      continue;
    }
    present[i] = SaveAs(at[i].first, at[i].second, fileList[i].text);
    if (present[i]) fileList[i].text = tileFile(at[i].first, at[i].second);
    ++downloadIndex;
  }
  const int32_t made = downloadIndex;
  dr.reset();
  resetCancel();
  return made;
}

} // namespace korvane
