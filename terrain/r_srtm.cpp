// SRTM and DTED tiles and Tsrtm, the folder of tiles.
//
// SRTM ".hgt": n x n big-endian signed 16-bit samples (n 1201 or 3601), rows
// from the north edge, each west to east; -32768 is a void. The name gives
// the south-west corner: "N51W001".
// DTED ".dt2": a 3428-byte header (user header, data set identification and
// accuracy records), then one 7214-byte record per longitude line, west to
// east: an 8-byte head, 3601 big-endian 16-bit heights in signed magnitude
// (bit 15 the sign) from the south end, a 4-byte checksum. -32767 is a void.
// Level 2 tiles between 50 and 70 degrees of latitude hold 1801 lines.
#include "terrain/r_srtm.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "coords/r_LL.h"
#include "foundation/r_fileBase.h"
#include "foundation/r_stream.h"
#include "geometry/r_Geom_map.h"
#include "platform/core/byte_order.h"
#include "terrain/r_3d.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

std::string srtmBare(const std::string& filename) {
  std::string n = r_fileBase::ExtractFileName(filename);
  const size_t dot = n.find_last_of('.');
  if (dot != std::string::npos) n.resize(dot);
  return n;
}

bool srtmDigits(const std::string& s, size_t at, size_t n, int32_t& v) {
  if (s.size() < at + n) return false;
  v = 0;
  for (size_t i = at; i < at + n; i++) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  return true;
}

std::string srtmPad(int32_t v, int width) {
  std::string s = std::to_string(v);
  while (int(s.size()) < width) s = "0" + s;
  return s;
}

// Reads the whole file when its size is acceptable to `sizeOk`.
bool srtmLoad(TzqObject& ob, const std::string& filename, std::vector<uint8_t>& bytes,
              int64_t& size, const std::function<bool(int64_t)>& sizeOk) {
  Treadstream s(filename);
  if (!s.opened()) {
    ob.seterr("cannot open " + filename + ": " + s.err());
    return false;
  }
  size = s.size();
  if (!sizeOk(size)) {
    ob.seterr(filename + ": " + std::to_string(size) + " bytes is no tile's size");
    return false;
  }
  try {
    bytes.resize(size_t(size));
  } catch (const std::exception&) {
    ob.seterr(filename + ": no memory for the tile");
    return false;
  }
  if (s.directread(0, bytes.data(), uint32_t(size)) != uint32_t(size)) {
    ob.seterr(filename + ": the tile could not be read");
    return false;
  }
  return true;
}

} // namespace

bool tileName(const std::string& name, bool dted, double& lat, double& Long) {
  const std::string n = asciiLower(name);
  int32_t la = 0, lo = 0;
  const size_t ew = dted ? 4 : 3;
  if (n.size() < ew + 4 || (n[0] != 'n' && n[0] != 's') || !srtmDigits(n, 1, 2, la) ||
      (dted && n[3] != '_') || (n[ew] != 'e' && n[ew] != 'w') || !srtmDigits(n, ew + 1, 3, lo))
    return false;
  if (la > 90 || lo > 180) return false;
  lat = n[0] == 's' ? -la : la;
  Long = n[ew] == 'w' ? -lo : lo;
  return true;
}

// ---- TdemTile ----

TdemTile::TdemTile() : ip(std::make_unique<Tinterpolate>()) {}
TdemTile::~TdemTile() = default;

void TdemTile::setBox(double lat, double Long) {
  minx = Long;
  miny = lat;
  maxx = Long + 1;
  maxy = lat + 1;
}

bool TdemTile::inTile(double lat, double Long) const {
  return loaded() && minx <= Long && Long <= maxx && miny <= lat && lat <= maxy;
}

int16_t TdemTile::getHt(int32_t col, int32_t row) {
  if (!loaded()) return tileVoid;
  col = std::clamp(col, 0, cols - 1);
  row = std::clamp(row, 0, rows - 1);
  const int16_t s = sample(col, row);
  if (s != tileVoid) return s;
  ip->clear();
  for (int32_t r = std::max(0, row - 5); r <= std::min(rows - 1, row + 5); r++)
    for (int32_t c = std::max(0, col - 5); c <= std::min(cols - 1, col + 5); c++) {
      const int16_t v = sample(c, r);
      if (v != tileVoid) ip->add(c, r, v);
    }
  if (ip->count() == 0) return tileVoid;
  const double z = std::round(ip->getZ(col, row));
  return int16_t(std::clamp(z, -32767.0, 32767.0));
}

bool TdemTile::getZ(double lat, double Long, double& z) {
  if (!inTile(lat, Long)) return false;
  const double x = (Long - minx) * (cols - 1);
  const double y = (maxy - lat) * (rows - 1);
  const int32_t c = int32_t(std::trunc(x)), r = int32_t(std::trunc(y));
  const int32_t c1 = std::min(c + 1, cols - 1), r1 = std::min(r + 1, rows - 1);
  const int16_t a00 = getHt(c, r), a10 = getHt(c1, r), a01 = getHt(c, r1), a11 = getHt(c1, r1);
  if (a00 == tileVoid || a10 == tileVoid || a01 == tileVoid || a11 == tileVoid) return false;
  TfourCorners fc;
  fc.setBottomLeft(a00);
  fc.setBottomRight(a10);
  fc.setTopLeft(a01);
  fc.setTopRight(a11);
  z = fc.getZ(x - c, y - r);
  return true;
}

// ---- Thgt ----

bool Thgt::setname(const std::string& filename) {
  setproc("setname");
  ProcGuard guard(*this);
  fname = filename;
  a.clear();
  cols = rows = 0;
  double lat = 0, Long = 0;
  if (!tileName(srtmBare(filename), false, lat, Long)) {
    seterr(filename + ": the name is no tile name like N51W001");
    return guard.fail();
  }
  std::vector<uint8_t> bytes;
  int64_t size = 0;
  auto ok = [](int64_t s) { return s == 2LL * 1201 * 1201 || s == 2LL * 3601 * 3601; };
  if (!srtmLoad(*this, filename, bytes, size, ok)) return guard.fail();
  const int32_t n = size == 2LL * 1201 * 1201 ? 1201 : 3601;
  a.resize(size_t(n) * n);
  for (size_t i = 0; i < a.size(); i++) a[i] = int16_t(loadBe16(bytes.data() + i * 2));
  cols = rows = n;
  setBox(lat, Long);
  return true;
}

// ---- Tdt2 ----

namespace {
constexpr int64_t dtedHeader = 3428;
constexpr int64_t dtedRecord = 7214;
constexpr int32_t dtedRows = 3601;
} // namespace

int32_t Tdt2::linesAt(double lat) {
  return (lat >= 50 && lat <= 70) || (lat >= -71 && lat <= -51) ? 1801 : 3601;
}

bool Tdt2::setname(const std::string& filename) {
  setproc("setname");
  ProcGuard guard(*this);
  fname = filename;
  a.clear();
  cols = rows = 0;
  double lat = 0, Long = 0;
  if (!tileName(srtmBare(filename), true, lat, Long)) {
    seterr(filename + ": the name is no tile name like n51_w001_1arc_v3");
    return guard.fail();
  }
  const int32_t lines = linesAt(lat);
  std::vector<uint8_t> bytes;
  int64_t size = 0;
  const int64_t need = dtedHeader + int64_t(lines) * dtedRecord;
  // Large enough for every record; at most 64 KiB of trailing bytes.
  auto ok = [need](int64_t s) { return s >= need && s <= need + 65536; };
  if (!srtmLoad(*this, filename, bytes, size, ok)) return guard.fail();
  a.resize(size_t(lines) * dtedRows);
  for (int32_t i = 0; i < lines; i++) {
    const uint8_t* p = bytes.data() + dtedHeader + int64_t(i) * dtedRecord + 8;
    for (int32_t k = 0; k < dtedRows; k++) {
      const uint16_t w = loadBe16(p + k * 2);
      int16_t v = int16_t(w & 0x7FFF);
      if (w & 0x8000) v = int16_t(-v);
      a[size_t(i) * dtedRows + k] = v == -32767 ? tileVoid : v;
    }
  }
  cols = lines;
  rows = dtedRows;
  setBox(lat, Long);
  return true;
}

// ---- Tsrtm ----

Tsrtm::Tsrtm() : fLL(std::make_unique<TlatLong2>()) {}

Tsrtm::~Tsrtm() {
  clear();
}

void Tsrtm::clear() {
  hList.clear();
  dList.clear();
  Hex.clear();
  Dex.clear();
  dirH.clear();
  dirD.clear();
  highRes = false;
}

namespace {
void srtmList(const std::string& folder, const char* ext, std::string& dir,
              std::vector<Tsrtm::Tentry>& list) {
  dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::vector<std::string> items;
  r_fileBase::FileList(dir, ext, items);
  for (std::string& s : items) list.push_back({std::move(s), nullptr, false});
}
} // namespace

void Tsrtm::setDirH(const std::string& folder) {
  clear();
  srtmList(folder, "hgt", dirH, hList);
  if (!hList.empty()) {
    Treadstream s(hList.front().name);
    highRes = std::lround(std::sqrt(double(s.size()) / 2)) > 1201;
    isArcSecond = false;
  }
}

void Tsrtm::setDirD(const std::string& folder) {
  clear();
  srtmList(folder, "dt2", dirD, dList);
}

TdemTile* Tsrtm::find(bool dted, double lat, double Long) {
  std::vector<tileRec>& ex = dted ? Dex : Hex;
  std::vector<Tentry>& list = dted ? dList : hList;
  for (const tileRec& t : ex)
    if (t.x1 <= Long && Long <= t.x2 && t.y1 <= lat && lat <= t.y2) {
      TdemTile* tile = list[size_t(t.index)].tile.get();
      if (tile && tile->inTile(lat, Long)) return tile;
    }
  auto degree = [](double v) { return int32_t(std::trunc(std::abs(v))) + (v < 0 ? 1 : 0); };
  const int32_t la = degree(lat), lo = degree(Long);
  std::string name;
  if (dted)
    name = std::string(lat < 0 ? "s" : "n") + srtmPad(la, 2) + "_" + (Long < 0 ? "w" : "e") +
           srtmPad(lo, 3) + "_1arc_v3.dt2";
  else
    name = std::string(lat < 0 ? "S" : "N") + srtmPad(la, 2) + (Long < 0 ? "W" : "E") +
           srtmPad(lo, 3) + ".hgt";
  const std::string want = asciiLower(name);
  for (size_t i = 0; i < list.size(); i++) {
    Tentry& e = list[i];
    if (asciiLower(r_fileBase::ExtractFileName(e.name)) != want) continue;
    if (e.tried) return e.tile.get();
    e.tried = true;
    std::unique_ptr<TdemTile> t;
    bool ok = false;
    if (dted) {
      auto d = std::make_unique<Tdt2>();
      ok = d->setname(e.name);
      if (!ok) seterr(d->err());
      t = std::move(d);
    } else {
      auto h = std::make_unique<Thgt>();
      ok = h->setname(e.name);
      if (!ok) seterr(h->err());
      t = std::move(h);
    }
    if (!ok) return nullptr;
    ex.push_back({t->minx, t->miny, t->maxx, t->maxy, int32_t(i)});
    if (!dted && t->cols > 1201) highRes = true;
    e.tile = std::move(t);
    return e.tile->inTile(lat, Long) ? e.tile.get() : nullptr;
  }
  return nullptr;
}

bool Tsrtm::getZ(double x, double y, double& z) {
  double Long = x, lat = y;
  if (!isArcSecond && !fLL->getLL(x, y, Long, lat)) return false;
  if (!std::isfinite(Long) || !std::isfinite(lat)) return false;
  bool found = false;
  if (!hList.empty()) {
    TdemTile* t = find(false, lat, Long);
    if (t && t->getZ(lat, Long, z)) found = true;
  }
  if (!dList.empty()) {
    TdemTile* t = find(true, lat, Long);
    double zd = 0;
    if (t && t->getZ(lat, Long, zd)) {
      z = zd;
      found = true;
    }
  }
  return found;
}

bool Tsrtm::makeTile(const std::string& filename, int32_t cols, int32_t rows, double minx,
                     double miny, double cellsize) {
  setproc("makeTile");
  ProcGuard guard(*this);
  tileWritten = false;
  if (cols <= 0 || rows <= 0 || !(cellsize > 0)) {
    seterr("a tile needs columns, rows and a positive cell size");
    return guard.fail();
  }
  TTerWrite w(filename, uint32_t(cols), uint32_t(rows), minx, miny, cellsize);
  if (!w.ok()) {
    seterr(w.err());
    return guard.fail();
  }
  bool all = true;
  for (int32_t r = 0; r < rows; r++) {
    for (int32_t c = 0; c < cols; c++) {
      double z = 0;
      if (getZ(minx + c * cellsize, miny + r * cellsize, z))
        w.setZ(c, r, z);
      else
        all = false;
    }
    setpercent(int32_t(std::lround((r + 1) * 100.0 / rows)));
  }
  if (!w.finish()) {
    seterr(w.err());
    return guard.fail();
  }
  tileWritten = true;
  if (!all) seterr("some nodes of " + filename + " lie where no tile gives a height");
  return guard.result(all);
}

bool Tsrtm::makeTile(const std::string& filename, double minx, double miny, double maxx,
                     double maxy, double cellsize) {
  if (isArcSecond) cellsize = 1.0 / 3600;
  if (!(cellsize > 0) || !(maxx >= minx) || !(maxy >= miny)) return false;
  const double cols = std::trunc((maxx - minx) / cellsize) + 1;
  const double rows = std::trunc((maxy - miny) / cellsize) + 1;
  if (!(cols * rows <= 1e9)) {
    seterr("a tile of " + std::to_string(cols) + " x " + std::to_string(rows) +
           " nodes is too large");
    return false;
  }
  return makeTile(filename, int32_t(cols), int32_t(rows), minx, miny, cellsize);
}

bool Tsrtm::makeTile(const std::string& filename, double minx, double miny, double maxx,
                     double maxy) {
  return makeTile(filename, minx, miny, maxx, maxy, hList.empty() || highRes ? 25 : 50);
}

} // namespace korvane
