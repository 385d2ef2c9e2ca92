// The terrain file: header parsing and checking, the code table, TTer (whole
// file load and save), TTerWrite (sample by sample through a row buffer) and
// TerBounds.
//
// Layout (little-endian, packed; offsets in bytes):
//   0 u8 version  1 u8 flags (value 2 set: f32 samples, else u16 codes)
//   2 u8 units  3 u8 spare  4 f32 leftX  8 f32 bottomY  12 f32 minZ
//   16 f32 maxZ  20 f32 stepX  24 f32 stepY  28 i32 rows  32 i32 cols
//   36 rows x cols samples (4 or 2 bytes), row 0 the southern row
//   36 + samples x width: i32 footer length (8), f32 null marker.
// Every offset is a 64-bit count: files beyond 2 GiB read and write alike.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <sstream>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_stream.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_save.h"
#include "terrain/r_3d.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

int64_t terWidth(const TERhead& h) {
  return (h.flags & 2) ? 4 : 2;
}

// Reads n bytes at pos in pieces the stream takes; false when short.
bool terReadAt(Treadstream& s, uint64_t pos, uint8_t* p, uint64_t n) {
  while (n > 0) {
    const uint32_t part = uint32_t(std::min<uint64_t>(n, 1u << 30));
    if (s.directread(pos, p, part) != part) return false;
    pos += part;
    p += part;
    n -= part;
  }
  return true;
}

} // namespace

float terDecode(uint16_t w) {
  if (w < 5000) return float(int32_t(w) - 7100);
  if (w < 9000) return float(-100.0 - (9000.0 - w) / 2);
  if (w <= 40000) return float((double(w) - 10000) / 10);
  if (w <= 60000) return float(3000 + (double(w) - 40000) / 5);
  return float(7000 + (double(w) - 60000) / 2.5);
}

bool terParseHead(const uint8_t* p, int64_t fileSize, TERhead& h, std::string& why) {
  if (fileSize < terHeadSize) {
    why = "shorter than the 36-byte terrain header";
    return false;
  }
  h.version = p[0];
  h.flags = p[1];
  h.units = p[2];
  h.spare = p[3];
  auto f = [&](int o) { return std::bit_cast<float>(loadLe32(p + o)); };
  h.leftX = f(4);
  h.bottomY = f(8);
  h.minZ = f(12);
  h.maxZ = f(16);
  h.stepX = f(20);
  h.stepY = f(24);
  h.rows = loadLeI32(p + 28);
  h.cols = loadLeI32(p + 32);
  if (h.rows <= 0 || h.cols <= 0) {
    why = "the header gives " + std::to_string(h.rows) + " rows and " + std::to_string(h.cols) +
          " columns";
    return false;
  }
  // The steps and the corner must place every node at a finite float, the
  // width the header stores them in.
  auto num = [](float v) {
    std::ostringstream o;
    o << v;
    return o.str();
  };
  if (!(h.stepX > 0) || !(h.stepY > 0) || !std::isfinite(h.stepX) || !std::isfinite(h.stepY)) {
    why = "the header gives a step of " + num(h.stepX) + " by " + num(h.stepY);
    return false;
  }
  const double x2 = double(h.leftX) + (double(h.cols) - 1) * h.stepX;
  const double y2 = double(h.bottomY) + (double(h.rows) - 1) * h.stepY;
  constexpr double fmax = std::numeric_limits<float>::max();
  if (!std::isfinite(h.leftX) || !std::isfinite(h.bottomY) || !(std::fabs(x2) <= fmax) ||
      !(std::fabs(y2) <= fmax)) {
    why = "the header's extent from (" + num(h.leftX) + ", " + num(h.bottomY) +
          ") is beyond the range of its coordinates";
    return false;
  }
  // rows x cols is below 2^62; its bytes are compared by division.
  const int64_t samples = int64_t(h.rows) * h.cols;
  if (samples > (fileSize - terHeadSize) / terWidth(h)) {
    why = "the header's " + std::to_string(h.cols) + " x " + std::to_string(h.rows) +
          " samples of " + std::to_string(terWidth(h)) + " bytes do not fit in the file's " +
          std::to_string(fileSize) + " bytes";
    return false;
  }
  return true;
}

void terStoreHead(const TERhead& h, uint8_t* p) {
  p[0] = h.version;
  p[1] = h.flags;
  p[2] = h.units;
  p[3] = h.spare;
  auto f = [&](int o, float v) { storeLe32(p + o, std::bit_cast<uint32_t>(v)); };
  f(4, h.leftX);
  f(8, h.bottomY);
  f(12, h.minZ);
  f(16, h.maxZ);
  f(20, h.stepX);
  f(24, h.stepY);
  storeLeI32(p + 28, h.rows);
  storeLeI32(p + 32, h.cols);
}

// ---- TTer ----

bool TTer::read(Tgrid& g, const std::string& filename) {
  setproc("read");
  ProcGuard guard(*this);
  g.resize(0, 0, 0, 0, 0);
  Treadstream s(filename);
  if (!s.opened()) {
    seterr("cannot open " + filename + ": " + s.err());
    return guard.fail();
  }
  uint8_t hb[terHeadSize] = {};
  TERhead h;
  std::string why;
  if (s.size() < terHeadSize || !terReadAt(s, 0, hb, terHeadSize) ||
      !terParseHead(hb, s.size(), h, why)) {
    seterr(filename + ": " + (why.empty() ? "shorter than the 36-byte terrain header" : why));
    return guard.fail();
  }
  const int64_t width = terWidth(h);
  const int64_t n = int64_t(h.rows) * h.cols;
  double marker = -999;
  // The footer follows the samples of the file's own width.
  const int64_t p = terHeadSize + n * width;
  if (s.size() >= p + 8) {
    uint8_t fb[8];
    if (terReadAt(s, uint64_t(p), fb, 8)) marker = std::bit_cast<float>(loadLe32(fb + 4));
  }
  std::vector<uint8_t> raw;
  try {
    raw.resize(size_t(n * width));
  } catch (const std::exception&) {
    seterr(filename + ": no memory for " + std::to_string(n) + " samples");
    return guard.fail();
  }
  if (!terReadAt(s, terHeadSize, raw.data(), raw.size())) {
    seterr(filename + ": the samples could not be read");
    return guard.fail();
  }
  if (!g.resize(uint32_t(h.cols), uint32_t(h.rows), h.leftX, h.bottomY, h.stepX)) {
    seterr(filename + ": " + g.err());
    return guard.fail();
  }
  g.fmaxy = double(h.bottomY) + (double(h.rows) - 1) * h.stepY;
  g.nullvalue = nullvalue;
  const bool isFloat = width == 4;
  for (int32_t r = 0; r < h.rows; r++) {
    if (!aborted)
      setpercent(int32_t(std::lround(double(r) * 100 / h.rows)));
    else
      continue;
    const uint8_t* q = raw.data() + size_t(r) * size_t(h.cols) * size_t(width);
    for (int32_t c = 0; c < h.cols; c++) {
      float z = isFloat ? std::bit_cast<float>(loadLe32(q + size_t(c) * 4))
                        : terDecode(loadLe16(q + size_t(c) * 2));
      if (!std::isfinite(z)) {
        g.resize(0, 0, 0, 0, 0);
        seterr(filename + ": the sample at column " + std::to_string(c) + ", row " +
               std::to_string(r) + " is not a number");
        return guard.fail();
      }
      double v = z;
      if (v == marker) v = nullvalue;
      g.setItem(c, r, v);
    }
  }
  return true;
}

bool TTer::setname(const std::string& value) {
  fname = value;
  return read(*this, value);
}

bool TTer::saveAs(const Tgrid& grid, const std::string& filename) {
  setproc("saveAs");
  ProcGuard guard(*this);
  TERhead h;
  h.leftX = float(grid.fminx);
  h.bottomY = float(grid.fminy);
  h.stepX = h.stepY = float(grid.fstep);
  h.cols = int32_t(grid.fcols);
  h.rows = int32_t(grid.frows);
  std::vector<uint8_t> body;
  try {
    body.resize(size_t(grid.fcols) * grid.frows * 4 + 8);
  } catch (const std::exception&) {
    seterr("no memory to save " + filename);
    return guard.fail();
  }
  bool first = true;
  size_t o = 0;
  for (uint32_t r = 0; r < grid.frows; r++)
    for (uint32_t c = 0; c < grid.fcols; c++, o += 4) {
      const float v = float(grid.getItem(c, r));
      if (first || v < h.minZ) h.minZ = v;
      if (first || v > h.maxZ) h.maxZ = v;
      first = false;
      storeLe32(body.data() + o, std::bit_cast<uint32_t>(v));
    }
  storeLeI32(body.data() + o, 8);
  storeLe32(body.data() + o + 4, std::bit_cast<uint32_t>(float(nullvalue)));
  uint8_t hb[terHeadSize];
  terStoreHead(h, hb);
  // Saved by rename: a failed save keeps the old file.
  platform::TsaveFile save;
  std::string why;
  if (!save.begin(filename, why) || !save.write(hb, terHeadSize, why) ||
      !save.write(body.data(), body.size(), why) || !save.commit(why)) {
    seterr("cannot write " + filename + ": " + why);
    return guard.fail();
  }
  return true;
}

bool TTer::getBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2,
                     double& cellsize) {
  int32_t c = 0, r = 0;
  return TerBounds(filename, x1, y1, x2, y2, cellsize, c, r);
}

// ---- TerBounds ----

bool TerBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2,
               double& cellsize, int32_t& cols, int32_t& rows) {
  const size_t dot = filename.find_last_of('.');
  const size_t slash = filename.find_last_of("/\\");
  const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                              ? ""
                              : asciiLower(filename.substr(dot + 1));
  if (ext == "ter") {
    Treadstream s(filename);
    uint8_t hb[terHeadSize] = {};
    TERhead h;
    std::string why;
    if (!s.opened() || s.size() < terHeadSize || !terReadAt(s, 0, hb, terHeadSize) ||
        !terParseHead(hb, s.size(), h, why))
      return false;
    x1 = h.leftX;
    y1 = h.bottomY;
    x2 = x1 + (double(h.cols) - 1) * h.stepX;
    y2 = y1 + (double(h.rows) - 1) * h.stepY;
    cellsize = h.stepX;
    cols = h.cols;
    rows = h.rows;
    return true;
  }
  if (ext == "xyz") {
    TxyzGrid g;
    const bool ok = g.getBounds(filename, x1, y1, x2, y2, cellsize);
    cols = int32_t(g.lastcols);
    rows = int32_t(g.lastrows);
    return ok;
  }
  if (ext == "asc") {
    TArcGrid g;
    g.log("TerBounds: " + filename);
    const bool ok = g.getBounds(filename, x1, y1, x2, y2, cellsize);
    cols = ok ? g.lastcols : 0;
    rows = ok ? g.lastrows : 0;
    return ok;
  }
  return false;
}

// ---- TTerWrite ----

struct TTerWrite::Impl {
  platform::TsaveFile save; // the file takes its name once finished
  std::fstream f;
  bool finished = false;
};

bool TTerWrite::fail(const std::string& why) {
  seterr(why);
  fok = false;
  return false;
}

TTerWrite::TTerWrite(const std::string& filename, uint32_t cols, uint32_t rows, double minx,
                     double miny, double cellsize)
    : fimpl(std::make_unique<Impl>()) {
  if (cols == 0 || rows == 0 || cols > INT32_MAX || rows > INT32_MAX) {
    fail("a terrain file needs at least one column and row");
    return;
  }
  head.leftX = float(minx);
  head.bottomY = float(miny);
  head.stepX = head.stepY = float(cellsize);
  head.cols = int32_t(cols);
  head.rows = int32_t(rows);
  std::string why;
  if (!fimpl->save.begin(filename, why)) {
    fail("cannot create " + filename + ": " + why);
    return;
  }
  fimpl->f.open(fimpl->save.path(),
                std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
  if (!fimpl->f.is_open()) {
    fail("cannot create " + filename);
    return;
  }
  const int64_t rowBytes = int64_t(cols) * 4;
  bufrows = std::max<int64_t>(1, maxBuffer / rowBytes);
  if (bufrows > rows) bufrows = rows;
  bufsize = bufrows * rowBytes;
  try {
    buf.assign(size_t(bufrows) * cols, -999.0f);
  } catch (const std::exception&) {
    fail("no memory for the row buffer of " + filename);
    return;
  }
  uint8_t hb[terHeadSize];
  terStoreHead(head, hb);
  fimpl->f.write(reinterpret_cast<const char*>(hb), terHeadSize);
  // The buffer of null samples in file byte order.
  std::vector<uint8_t> nulls(static_cast<size_t>(bufsize));
  for (size_t i = 0; i < buf.size(); i++)
    storeLe32(nulls.data() + i * 4, std::bit_cast<uint32_t>(-999.0f));
  for (int64_t r = 0; r < int64_t(rows) && fimpl->f; r += bufrows) {
    const int64_t n = std::min<int64_t>(bufrows, int64_t(rows) - r);
    fimpl->f.write(reinterpret_cast<const char*>(nulls.data()), std::streamsize(n * rowBytes));
  }
  uint8_t foot[8];
  storeLeI32(foot, 8);
  storeLe32(foot + 4, std::bit_cast<uint32_t>(-999.0f));
  fimpl->f.write(reinterpret_cast<const char*>(foot), 8);
  fimpl->f.flush();
  if (!fimpl->f) {
    fail("cannot write " + filename);
    return;
  }
  bufrow = 0;
  fok = true;
}

TTerWrite::TTerWrite(const std::string& filename, const Tgrid& grid)
    : TTerWrite(filename, grid.fcols, grid.frows, grid.fminx, grid.fminy, grid.fstep) {
  if (!fok) return;
  for (uint32_t r = 0; r < grid.frows; r++)
    for (uint32_t c = 0; c < grid.fcols; c++) setZ(int32_t(c), int32_t(r), grid.getItem(c, r));
}

TTerWrite::~TTerWrite() {
  if (fok && !fimpl->finished && !finish()) log(err());
}

bool TTerWrite::finish() {
  if (!fok || fimpl->finished) return fok;
  if (!commit()) return false;
  if (fset) {
    uint8_t b[8];
    storeLe32(b, std::bit_cast<uint32_t>(float(minz)));
    storeLe32(b + 4, std::bit_cast<uint32_t>(float(maxz)));
    fimpl->f.seekp(12);
    fimpl->f.write(reinterpret_cast<const char*>(b), 8);
  }
  fimpl->f.close();
  fimpl->finished = true;
  if (!fimpl->f) {
    fimpl->save.cancel();
    return fail("cannot write " + fimpl->save.target());
  }
  std::string why;
  if (!fimpl->save.commit(why)) return fail("cannot write " + fimpl->save.target() + ": " + why);
  return true;
}

bool TTerWrite::commit() {
  if (!fok) return false;
  const int64_t n = std::min<int64_t>(bufrow + bufrows, head.rows) - bufrow;
  const int64_t count = n * head.cols;
  std::vector<uint8_t> bytes(size_t(count) * 4);
  for (int64_t i = 0; i < count; i++)
    storeLe32(bytes.data() + i * 4, std::bit_cast<uint32_t>(buf[size_t(i)]));
  fimpl->f.seekp(std::streamoff(terHeadSize + bufrow * head.cols * 4));
  fimpl->f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!fimpl->f) return fail("cannot write the terrain rows back");
  return true;
}

void TTerWrite::setZ(int32_t col, int32_t row, double z) {
  if (!fok || col < 0 || row < 0 || col >= head.cols || row >= head.rows) return;
  if (row < bufrow || row >= bufrow + bufrows) {
    if (!commit()) return;
    bufrow = (row / bufrows) * bufrows;
    const int64_t n = std::min<int64_t>(bufrow + bufrows, head.rows) - bufrow;
    std::vector<uint8_t> bytes(size_t(n * head.cols) * 4);
    fimpl->f.seekg(std::streamoff(terHeadSize + bufrow * head.cols * 4));
    fimpl->f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!fimpl->f) {
      fail("cannot read the terrain rows back");
      return;
    }
    for (size_t i = 0; i < bytes.size() / 4; i++)
      buf[i] = std::bit_cast<float>(loadLe32(bytes.data() + i * 4));
  }
  buf[size_t(row - bufrow) * size_t(head.cols) + size_t(col)] = float(z);
  minz = std::min(minz, z);
  maxz = std::max(maxz, z);
  fset = true;
}

} // namespace korvane
