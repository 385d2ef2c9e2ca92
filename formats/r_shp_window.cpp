// TReadShp windowed reading: Open, Refresh, getObject, getIndex, makeIndex and
// Read by box; TreadShp2; GetVectors and GetVectorFile.
//
// Box index file ("<name>.index"): no header; one 32-byte entry per record of
// the ".shx", in record order: f64 LE x1, y1, x2, y2 in the file's own units.
// A point record's entry is (x, y, x, y); a record of 12 bytes or less (a null
// shape) has an all-zero entry. A file of n records is 32 x n bytes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

#include "drawing/r_Dra.h"
#include "formats/r_shp_internal.h"
#include "foundation/r_messages.h"
#include "foundation/r_stream.h"
#include "platform/core/byte_order.h"
#include "storage/r_dbase.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

constexpr uint32_t shpBoxBytes = 32;

bool shpBoxesMeet(const boundrecOld& b, double x1, double y1, double x2, double y2) {
  return !(b.x2 < x1 || x2 < b.x1 || b.y2 < y1 || y2 < b.y1);
}

bool shpPointType(int32_t t) {
  return t == 1 || t == 11 || t == 21;
}

// Whether `later` was last written after `earlier` (full clock resolution);
// false when either is missing.
bool shpNewer(const std::string& later, const std::string& earlier) {
  std::error_code e1, e2;
  const auto a = std::filesystem::last_write_time(later, e1);
  const auto b = std::filesystem::last_write_time(earlier, e2);
  return !e1 && !e2 && a > b;
}

int64_t shpFileSize(const std::string& name) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(name, ec);
  return ec ? -1 : int64_t(n);
}

// Saves bytes as the whole of `target`, by rename.
bool shpWriteWhole(const std::string& target, const std::vector<uint8_t>& bytes) {
  std::string why;
  return platform::saveFileBytes(
      target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
}

} // namespace

bool TReadShp::Open(TgobArray& target, const std::string& filename) {
  setproc("Open");
  ProcGuard guard(*this);
  useOriginalUnits = true;
  closeFiles();
  target.clear();
  g = &target;
  if (!setname(filename)) return guard.fail();
  return guard.result(getIndex());
}

bool TReadShp::Open(const std::string& filename) {
  if (!fg) fg = std::make_unique<TgobArray>();
  return Open(*fg, filename);
}

bool TReadShp::getIndex() {
  log("get index start: " + indexFile);
  if (!f) {
    seterr("no shapefile open");
    return false;
  }
  uint8_t header[shp_header_bytes];
  if (f->directread(0, header, shp_header_bytes) != shp_header_bytes) {
    seterr("cannot read the header of " + fname);
    return false;
  }
  const int32_t t = loadLeI32(header + 32);
  if (shpObjectType(t) != 0 && !shpIsMultipoint(t)) obType = shpObjectType(t);
  bounds.assign(rows.size(), boundrecOld{});
  const int64_t want = int64_t(rows.size()) * shpBoxBytes;
  // an index file of another record count belongs to another version of
  // the shapefile: it is built again rather than trusted
  if (!indexFile.empty() && shpNewer(indexFile, fname) && shpFileSize(indexFile) == want) {
    Treadstream in(indexFile);
    std::vector<uint8_t> buf(shpBoxBytes * 4096);
    bool ok = in.opened();
    for (size_t k = 0; ok && k < rows.size();) {
      const size_t m = std::min(rows.size() - k, size_t(4096));
      ok = in.read(buf.data(), uint32_t(m * shpBoxBytes)) == m * shpBoxBytes;
      for (size_t j = 0; ok && j < m; ++j) {
        const uint8_t* p = buf.data() + j * shpBoxBytes;
        bounds[k + j] = {loadLeF64(p), loadLeF64(p + 8), loadLeF64(p + 16), loadLeF64(p + 24)};
      }
      k += m;
    }
    if (ok) {
      if (multiply != 1)
        for (boundrecOld& b : bounds)
          b = {b.x1 * multiply, b.y1 * multiply, b.x2 * multiply, b.y2 * multiply};
      log("get index finish fast");
      return true;
    }
    bounds.assign(rows.size(), boundrecOld{});
  }
  const bool points = shpPointType(t);
  std::vector<uint8_t> file;
  if (!indexFile.empty()) file.reserve(size_t(want));
  uint8_t b[32];
  for (size_t i = 0; i < rows.size(); ++i) {
    const shprec& e = rows[i];
    boundrecOld box;
    const uint32_t need = points ? 28 : 44;
    if (e.size >= need && e.address >= shp_header_bytes && uint64_t(e.address) + e.size <= fsize) {
      f->setPos(uint64_t(e.address) + 12);
      if (f->read(b, points ? 16 : 32) == (points ? 16u : 32u)) {
        box = points ? boundrecOld{loadLeF64(b), loadLeF64(b + 8), loadLeF64(b), loadLeF64(b + 8)}
                     : boundrecOld{loadLeF64(b), loadLeF64(b + 8), loadLeF64(b + 16),
                                   loadLeF64(b + 24)};
      }
    }
    if (!indexFile.empty()) {
      uint8_t* p = &*file.insert(file.end(), shpBoxBytes, 0);
      storeLeF64(p, box.x1);
      storeLeF64(p + 8, box.y1);
      storeLeF64(p + 16, box.x2);
      storeLeF64(p + 24, box.y2);
    }
    if (multiply != 1)
      box = {box.x1 * multiply, box.y1 * multiply, box.x2 * multiply, box.y2 * multiply};
    bounds[i] = box;
  }
  if (!indexFile.empty()) {
    if (!shpWriteWhole(indexFile, file)) log("cannot write " + indexFile);
    log("get index finish");
  }
  return true;
}

bool TReadShp::makeIndex(const std::string& filename) {
  setproc("makeIndex");
  ProcGuard guard(*this);
  indexFile = shpSibling(filename, "index");
  const std::string shx = shpSibling(filename, "shx");
  if (!shpFileExists(shx)) {
    seterr("no index file beside " + filename);
    return guard.fail();
  }
  const int64_t n = std::max<int64_t>(0, (shpFileSize(shx) - int64_t(shp_header_bytes)) / 8);
  if (shpNewer(indexFile, filename) && shpFileSize(indexFile) == n * shpBoxBytes) return true;
  Treadstream shp(filename);
  Treadstream ix(shx);
  uint8_t header[shp_header_bytes];
  if (!shp.opened() || !ix.opened() || !shpReadHeader(shp, header)) {
    seterr("not a shapefile: " + filename);
    return guard.fail();
  }
  const uint64_t shpSize = uint64_t(shp.size());
  if (n > int64_t(shpSize / 12) + 1) {
    seterr("index file lists more records than the shapefile holds: " + shx);
    return guard.fail();
  }
  const bool points = shpPointType(loadLeI32(header + 32));
  std::vector<uint8_t> out(size_t(n) * shpBoxBytes, 0);
  uint8_t e[8], b[32];
  ix.setPos(shp_header_bytes);
  for (int64_t i = 0; i < n; ++i) {
    if (ix.read(e, 8) != 8) break;
    const uint64_t off = uint64_t(loadBe32(e)) * 2;
    const int64_t len = int64_t(loadBeI32(e + 4)) * 2 + 8;
    const uint32_t need = points ? 16 : 32;
    if (len <= 12 || off < shp_header_bytes || off + 12 + need > shpSize ||
        uint64_t(len) < 12 + need)
      continue;
    if (shp.directread(off + 12, b, need) != need) continue;
    uint8_t* p = out.data() + size_t(i) * shpBoxBytes;
    if (points) {
      std::memcpy(p, b, 16);
      std::memcpy(p + 16, b, 16);
    } else {
      std::memcpy(p, b, 32);
    }
  }
  if (!shpWriteWhole(indexFile, out)) {
    seterr("cannot write " + indexFile);
    return guard.fail();
  }
  return true;
}

bool TReadShp::getObject(int32_t i, Tgob& gob) {
  setproc("getobject");
  ProcGuard guard(*this);
  if (i < 0 || size_t(i) >= rows.size()) {
    seterr("no record " + std::to_string(i));
    return guard.fail();
  }
  index = i;
  gob.setType(obType);
  gob.uid = uint32_t(i);
  gob.fid = std::to_string(i);
  const boundrecOld& b = bounds[size_t(i)];
  gob.x1 = b.x1;
  gob.y1 = b.y1;
  gob.x2 = b.x2;
  gob.y2 = b.y2;
  const shprec& e = rows[size_t(i)];
  const uint32_t skip = obType == o_point ? 12 : 44;
  if (e.size < skip || e.address < shp_header_bytes ||
      !getmem(uint64_t(e.address) + skip, e.size - skip))
    return guard.result(fail("record " + std::to_string(i) + " lies outside the file"));
  if (obType == o_point) {
    TbyteReader r(mem.data(), mem.size());
    const double x = r.f64() * multiply, y = r.f64() * multiply;
    if (!r.ok) return guard.result(fail("point record too short"));
    gob.xy = {Txyvalues{{x, y}}};
  } else {
    if (!readParts(mem.data(), mem.size(), true)) return guard.fail();
    if (obType == o_polyGon && !xy.empty()) {
      regroup(false);
      xy = pxy.empty() ? TpolyXyValues{} : std::move(pxy[0]);
      pxy.clear();
    }
    gob.xy = std::move(xy);
    xy.clear();
  }
  doAttributes(gob, i);
  gob.updateBounds(false);
  return true;
}

bool TReadShp::Refresh(double bx1, double by1, double bx2, double by2) {
  setproc("Refresh");
  ProcGuard guard(*this);
  if (!g || !f || obType == 0) {
    seterr(!g || !f ? "no shapefile open" : "windowed reading takes point, line and polygon files");
    errmsg("The shapefile's objects in view could not be read: " + err());
    return guard.fail();
  }
  try {
    g->clearObjectsButNotArray();
    g->setlengthOfArray(g->getcount() + 100);
    int32_t n = 0;
    for (size_t i = 0; i < rows.size() && i < bounds.size(); ++i) {
      if (rows[i].size <= 12 || !shpBoxesMeet(bounds[i], bx1, by1, bx2, by2)) continue;
      if (rowDeleted(int32_t(i))) continue; // deleted with its table row
      const int32_t slot = g->add(n);
      ++n;
      getObject(int32_t(i), *g->a[size_t(slot)]);
    }
    g->setlengthOfArray(n);
    g->updateBounds();
    return true;
  } catch (const std::bad_alloc&) {
    seterr("out of memory");
    errmsg("The shapefile's objects in view could not be read: " + err());
    return guard.fail();
  }
}

bool TReadShp::Read(TgobArray& target, const std::string& filename, double bx1, double by1,
                    double bx2, double by2) {
  setproc("ReadBox");
  ProcGuard guard(*this);
  useOriginalUnits = true;
  closeFiles();
  g = &target;
  if (!setname(filename) || !getIndex()) return guard.fail();
  if (obType == 0) {
    seterr("windowed reading takes point, line and polygon files");
    return guard.fail();
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].size <= 12 || !shpBoxesMeet(bounds[i], bx1, by1, bx2, by2)) continue;
    if (rowDeleted(int32_t(i))) continue; // deleted with its table row
    const int32_t slot = target.add();
    getObject(int32_t(i), *target.a[size_t(slot)]);
  }
  target.updateBounds();
  return true;
}

// ---------------------------------------------------------------------------

TreadShp2::TreadShp2() = default;
TreadShp2::~TreadShp2() = default;

bool TreadShp2::setName(const std::string& value) {
  flargefile = shpFileSize(value) > 10000000;
  fname = value;
  if (!GetVectorFile(fg, value)) {
    seterr(fg ? fg->err() : "not a drawing file or shapefile: " + value);
    return false;
  }
  return true;
}

bool TreadShp2::inView(double x1, double y1, double x2, double y2, int32_t index) const {
  if (!fg || index < 0 || index >= fg->getcount()) return false;
  const Tgob* ob = fg->a[size_t(index)];
  return ob && shpBoxesMeet({ob->x1, ob->y1, ob->x2, ob->y2}, x1, y1, x2, y2);
}

bool GetVectors(TgobArray& g, const std::string& filename) {
  const int32_t type = shpTypeOfName(filename);
  if (type == file_dra) {
    g.clear();
    TreadDra2 r;
    if (r.Read(g, filename)) return true;
    g.seterr(r.err());
    return false;
  }
  if (type == file_shp) {
    g.clear();
    TReadShp r;
    if (r.Read(g, filename)) return true;
    g.seterr(r.err());
    return false;
  }
  return false;
}

bool GetVectorFile(std::unique_ptr<TgobArray>& g, const std::string& filename) {
  const int32_t type = shpTypeOfName(filename);
  if (type != file_dra && type != file_shp) return false;
  g = std::make_unique<TgobArray>();
  return GetVectors(*g, filename);
}

} // namespace korvane
