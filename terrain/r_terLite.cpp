// The terrain database (see r_terLite.h).
#include "terrain/r_terLite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "graphics/r_view.h"
#include "platform/core/byte_order.h"
#include "raster/r_planeMin.h"
#include "storage/r_sqlite.h"
#include "terrain/r_3d.h"
#include "terrain/r_Geom3D.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int kTerOpenReadOnly = 0x00000001;
constexpr double kTerNoData = -999;
constexpr double kTerDeg = 0.017453292519943295;

// The binding is made by the first database object.
bool terLiteBinding() {
  if (!q) TliteDB make;
  return q && q->loaded();
}

// One prepared statement on a read connection, finalized when it goes.
class TerStmt {
public:
  TerStmt(sqlite3* h, const std::string& sql) {
    if (h && terLiteBinding() && q->pprepare(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK_)
      st = nullptr;
  }
  ~TerStmt() {
    if (st) q->pfinalize(st);
  }
  TerStmt(const TerStmt&) = delete;
  TerStmt& operator=(const TerStmt&) = delete;
  bool ok() const { return st != nullptr; }
  void bind(int i, const std::string& s) {
    if (st) q->pbindtext(st, i, s.c_str(), int(s.size()), reinterpret_cast<void (*)(void*)>(-1));
  }
  void bind(int i, double d) {
    if (st) q->pbindDbl(st, i, d);
  }
  bool next() { return st && q->pstep(st) == SQLITE_ROW_; }
  double d(int c) { return q->pcoldouble(st, c); }
  int64_t i(int c) { return q->pcolint64(st, c); }
  bool isNull(int c) { return q->pcolType(st, c) == 5; }
  std::string s(int c) {
    const unsigned char* t = q->pcolText(st, c);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(q->pcolbytes(st, c)))
             : std::string();
  }

private:
  sqlite3_stmt* st = nullptr;
};

bool terLiteFinite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

double terLiteRound(double v, double places) {
  return std::nearbyint(v * places) / places;
}

// The whole part of v (toward zero), kept within 0..hi.
int32_t terLiteClamp(double v, int32_t hi) {
  if (!(v >= 1)) return 0;
  if (v >= double(hi)) return hi;
  return int32_t(v);
}

} // namespace

// ---- TterDb ----

TterDb::~TterDb() {
  close();
}

bool TterDb::openReadOnly(const std::string& filename) {
  close();
  if (filename.empty() || !osFiles().FileExists(filename) || !terLiteBinding()) return false;
  sqlite3* d = nullptr;
  if (q->pOpen(filename.c_str(), &d, kTerOpenReadOnly, nullptr) != SQLITE_OK_) {
    if (d) q->pClose(d);
    return false;
  }
  h = d;
  fowned = true;
  return true;
}

void TterDb::adopt(sqlite3* db) {
  close();
  h = db;
  fowned = false;
}

void TterDb::close() {
  if (h && q) {
    for (sqlite3_blob* b : blobs) q->pblobclose(b);
    if (fowned) q->pClose(h);
  }
  blobs.clear();
  h = nullptr;
  fowned = false;
}

bool TterDb::tableExists(const std::string& table) {
  TerStmt st(h, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
  st.bind(1, table);
  return st.next() && st.i(0) > 0;
}

// ---- TterLiteSet ----

TterLiteSet::TterLiteSet(TterDb* d, const std::string& n) : db(d), name(n) {
  if (!db || !db->isOpen()) return;
  TerStmt st(db->handle(), "SELECT * FROM datasets WHERE name = ? LIMIT 1");
  st.bind(1, name);
  if (!st.next()) return;
  const double cs = st.d(1), a = st.d(3), b = st.d(4), c = st.d(5), e = st.d(6);
  // A set without a usable cell size or box never meets a view.
  if (!(std::isfinite(cs) && cs > 0) || !terLiteFinite(a, b, c, e) || !(a < c) || !(b < e)) return;
  cellsize = cs;
  x1 = a, y1 = b, x2 = c, y2 = e;
  // The surface's lattice passes through the set's own first node.
  auto offset = [cs](double v) {
    const double o = v - std::floor(v / cs) * cs;
    return o < cs * 1e-9 || o > cs * (1 - 1e-9) ? 0.0 : o;
  };
  ox = offset(a), oy = offset(b);
}

TterLiteSet::~TterLiteSet() {
  clear();
}

void TterLiteSet::clear() {
  for (terTile& t : a) {
    if (t.pt && q && db) {
      q->pblobclose(t.pt);
      auto& v = db->blobs;
      v.erase(std::remove(v.begin(), v.end(), t.pt), v.end());
    }
  }
  a.clear();
  lastTile = -1;
  lastCol = lastRow = INT32_MIN;
  fsurfDirty = true;
  fnodes = TviewNodes{};
  if (gg) gg->setsteps(gg->steps());
}

void TterLiteSet::clearUseage() {
  for (terTile& t : a) t.used = false;
  lastTile = -1;
}

bool TterLiteSet::StartView(double bx1, double by1, double bx2, double by2) {
  if (!(cellsize > 0) || !db || !db->isOpen() || !(bx2 > x1 && by2 > y1 && bx1 < x2 && by1 < y2)) {
    clear();
    return false;
  }
  if (!gg) makeSurface();
  const bool had = !a.empty();
  if (had) clearUseage();
  TerStmt st(db->handle(), "SELECT id, minx, miny, maxx, maxy, columns, rows FROM " +
                               TsqlBase::qn(name + "_index") +
                               " WHERE minx < ? AND miny < ? AND maxx > ? AND maxy > ?");
  // The surface reads nodes up to two cells beyond the box, and a tile's
  // last node answers the cell after its index box.
  const double m = 2 * cellsize;
  st.bind(1, bx2 + m);
  st.bind(2, by2 + m);
  st.bind(3, bx1 - m);
  st.bind(4, by1 - m);
  int32_t seen = 0;
  while (st.next()) {
    if (++seen > maxTiles) {
      if (!quiet)
        korvane::log("terrain set " + name + ": more than " + std::to_string(maxTiles) +
                     " tiles in the view, the rest left out");
      break;
    }
    const int64_t id = st.i(0);
    auto found = std::find_if(a.begin(), a.end(), [&](const terTile& t) { return t.id == id; });
    if (found != a.end()) {
      found->used = true;
      continue;
    }
    terTile t;
    t.id = id;
    t.x1 = st.d(1), t.y1 = st.d(2), t.x2 = st.d(3), t.y2 = st.d(4);
    const int64_t cols = st.i(5), rows = st.i(6);
    t.cellsize = cellsize;
    t.used = true;
    if (!terLiteFinite(t.x1, t.y1, t.x2, t.y2) || !(t.x1 < t.x2) || !(t.y1 < t.y2) || cols < 1 ||
        rows < 1 || cols > INT32_MAX / 4 || rows > INT32_MAX / 4)
      continue; // an index row that can hold no point
    t.cols = int32_t(cols), t.rows = int32_t(rows);
    sqlite3_blob* b = nullptr;
    if (q->pblobopen(db->handle(), "main", name.c_str(), "tile", id, 0, &b) == SQLITE_OK_ && b) {
      // A blob shorter than its index says is not read at all.
      if (double(q->pblobbytes(b)) >= 4.0 * double(cols) * double(rows)) {
        t.pt = b;
        t.empty = false;
        db->blobs.push_back(b);
      } else {
        q->pblobclose(b);
      }
    } else if (b) {
      q->pblobclose(b);
    }
    a.push_back(std::move(t));
  }
  if (had) {
    for (size_t i = a.size(); i-- > 0;) {
      if (a[i].used) continue;
      if (a[i].pt) {
        q->pblobclose(a[i].pt);
        auto& v = db->blobs;
        v.erase(std::remove(v.begin(), v.end(), a[i].pt), v.end());
      }
      a.erase(a.begin() + std::ptrdiff_t(i));
    }
  }
  // The surface's cached cell may hold nodes of released tiles.
  lastTile = -1;
  lastCol = lastRow = INT32_MIN;
  fsurfDirty = true;
  gg->setsteps(gg->steps());
  viewNodes(bx1, by1, bx2, by2);
  return !a.empty();
}

void TterLiteSet::viewNodes(double bx1, double by1, double bx2, double by2) {
  TviewNodes& n = fnodes;
  n.cols = n.rows = n.across = 0;
  n.at.clear();
  n.v.clear();
  n.lastTile = -1;
  frowsOf = INT32_MIN;
  // The nodes the surface reads for any point of the box: those of its
  // cells and two beyond on every side (three, for the cell a place on a
  // node's line falls to).
  const double u1 = std::floor((bx1 - ox) / cellsize) - 3,
               u2 = std::ceil((bx2 - ox) / cellsize) + 3;
  const double v1 = std::floor((by1 - oy) / cellsize) - 3,
               v2 = std::ceil((by2 - oy) / cellsize) + 3;
  if (!(u1 > -2e9 && u2 < 2e9 && v1 > -2e9 && v2 < 2e9) || a.empty()) return;
  const int64_t cols = int64_t(u2 - u1) + 1, rows = int64_t(v2 - v1) + 1;
  const int64_t across = (cols + TviewNodes::kWidth - 1) / TviewNodes::kWidth;
  if (across * rows > TviewNodes::kMostStretches) return;
  n.c0 = int32_t(u1), n.r0 = int32_t(v1);
  n.cols = int32_t(cols), n.rows = int32_t(rows), n.across = int32_t(across);
  n.at.assign(size_t(across * rows), -1);
}

const int32_t* TterLiteSet::viewStretch(int32_t row, int32_t stretch) {
  TviewNodes& n = fnodes;
  int32_t& held = n.at[size_t(row) * size_t(n.across) + size_t(stretch)];
  if (held >= 0) return n.v.data() + held;
  if (n.v.size() + TviewNodes::kWidth > TviewNodes::kMostHeld) {
    // Held nodes enough: begin again.
    std::fill(n.at.begin(), n.at.end(), -1);
    n.v.clear();
  }
  const size_t from = n.v.size();
  n.v.resize(from + TviewNodes::kWidth, TviewNodes::kUnheld);
  held = int32_t(from);
  int32_t* out = n.v.data() + from;
  // Each node's tile as the surface's supplier finds it, and its place in
  // the tile as gridZ takes it; runs of nodes of one row of one tile are
  // read at once.
  const double y = oy + (n.r0 + row) * cellsize;
  const int32_t c0 = n.c0 + stretch * TviewNodes::kWidth;
  const int32_t count = std::min(TviewNodes::kWidth, n.cols - stretch * TviewNodes::kWidth);
  int32_t runTile = -1, runRow = 0, runCol = 0, runFrom = 0, runN = 0;
  auto flush = [&] {
    if (runN == 0) return;
    const terTile& t = a[size_t(runTile)];
    const int64_t at = 4 * (int64_t(runCol) + int64_t(runRow) * t.cols);
    n.bytes.resize(4 * size_t(runN));
    if (at + 4 * int64_t(runN) <= INT32_MAX &&
        q->pblobRead(t.pt, n.bytes.data(), 4 * runN, int(at)) == SQLITE_OK_)
      for (int32_t i = 0; i < runN; ++i)
        out[runFrom + i] = int32_t(loadLe32(n.bytes.data() + 4 * size_t(i)));
    runN = 0;
  };
  for (int32_t i = 0; i < count; ++i) {
    const double x = ox + (c0 + i) * cellsize;
    int32_t ti = -1;
    if (n.lastTile >= 0) {
      const terTile& t = a[size_t(n.lastTile)];
      if (x >= t.x1 && x < t.x2 && y >= t.y1 && y < t.y2) ti = n.lastTile;
    }
    if (ti < 0) ti = n.lastTile = inTile(x, y);
    if (ti < 0 || !a[size_t(ti)].pt) {
      flush();
      continue;
    }
    const terTile& t = a[size_t(ti)];
    const int32_t tr = terLiteClamp((y - t.y1) / t.cellsize + 1, t.rows - 1);
    const int32_t tc = terLiteClamp((x - t.x1) / t.cellsize, t.cols - 1);
    if (runN > 0 && ti == runTile && tr == runRow && tc == runCol + runN) {
      ++runN;
      continue;
    }
    flush();
    runTile = ti, runRow = tr, runCol = tc, runFrom = i, runN = 1;
  }
  flush();
  return out;
}

void TterLiteSet::setSteps(int32_t n) {
  if (gg) gg->setsteps(n);
  fsurfDirty = true;
}

int32_t TterLiteSet::inTile(double x, double y) const {
  if (!(x >= x1 && x < x2 + cellsize && y >= y1 && y < y2 + cellsize)) return -1;
  for (size_t i = 0; i < a.size(); ++i) {
    const terTile& t = a[i];
    if (x >= t.x1 && x < t.x2 && y >= t.y1 && y < t.y2) return int32_t(i);
  }
  // The index box leaves out a tile's last column and its first row of
  // nodes: where tiles do not share their seam nodes (and at the edges of the
  // data), the tile itself answers them.
  for (size_t i = 0; i < a.size(); ++i) {
    const terTile& t = a[i];
    if (x >= t.x1 && x < t.x2 + t.cellsize && y >= t.y1 - t.cellsize && y < t.y2) return int32_t(i);
  }
  return -1;
}

TterRowPieces::TterRowPieces(int32_t cols, int32_t rows) {
  width = std::max(1, std::min(cols, maxNodes));
  const int64_t pieces = (int64_t(cols) + width - 1) / width * int64_t(rows);
  int64_t slots = 1;
  while (slots < maxSlots && slots < pieces) slots *= 2;
  mask = uint64_t(slots - 1);
  key.assign(size_t(slots), -1);
  v.assign(size_t(slots) * size_t(width), 0);
}

bool TterLiteSet::gridZ(int32_t tile, double x, double y, double& z) {
  z = kTerNoData;
  if (tile < 0 || size_t(tile) >= a.size()) return false;
  terTile& t = a[size_t(tile)];
  if (!t.pt) return false;
  // The index row's miny lies one cell less 1 mm above the first row of
  // nodes, so the blob's row 0 sits one cell below it.
  const int32_t row = terLiteClamp((y - t.y1) / t.cellsize + 1, t.rows - 1);
  const int32_t col = terLiteClamp((x - t.x1) / t.cellsize, t.cols - 1);
  const int64_t at = 4 * (int64_t(col) + int64_t(row) * t.cols);
  if (at > INT32_MAX - 4) return false;
  auto decode = [](const uint8_t* b) { return int32_t(loadLe32(b)); };
  // The node's piece of its row, read whole the first time it is asked.
  if (!t.pieces) t.pieces = std::make_unique<TterRowPieces>(t.cols, t.rows);
  TterRowPieces& pc = *t.pieces;
  const int32_t pn = pc.width;
  const int32_t piece = col / pn;
  const int64_t key = int64_t(row) * ((int64_t(t.cols) + pn - 1) / pn) + piece;
  const size_t slot = size_t(((uint64_t(key) * 0x9E3779B97F4A7C15ULL) >> 32) & pc.mask);
  int32_t* held = pc.v.data() + slot * size_t(pn);
  if (pc.key[slot] != key) {
    const int32_t n = std::min(pn, t.cols - piece * pn);
    const int64_t from = 4 * (int64_t(piece) * pn + int64_t(row) * t.cols);
    uint8_t b[4 * TterRowPieces::maxNodes];
    if (from + 4 * int64_t(n) > INT32_MAX ||
        q->pblobRead(t.pt, b, 4 * n, int(from)) != SQLITE_OK_) {
      // The node alone, as a reader that cannot give its piece still may.
      pc.key[slot] = -1;
      if (q->pblobRead(t.pt, b, 4, int(at)) != SQLITE_OK_) return false;
      z = decode(b) / 1000.0;
      return true;
    }
    for (int32_t i = 0; i < n; ++i) held[i] = decode(b + 4 * i);
    pc.key[slot] = key;
  }
  z = held[col - piece * pn] / 1000.0;
  return true;
}

bool TterLiteSet::gridZ(double x, double y, double& z) {
  const int32_t t = inTile(x, y);
  if (t < 0) {
    z = kTerNoData;
    return false;
  }
  return gridZ(t, x, y, z);
}

void TterLiteSet::makeSurface() {
  gg = std::make_unique<TgridGeom3>([this](TgridGeom3* g) { supply(g); });
  gg->fixedNodes = true; // the bound tiles' heights, until the next StartView
}

void TterLiteSet::supply(TgridGeom3* g) {
  const TviewNodes& n = fnodes;
  const int32_t bc = g->requestedcol - n.c0, br = g->requestedrow - n.r0;
  if (n.cols > 0 && uint32_t(bc) < uint32_t(n.cols) && uint32_t(br) < uint32_t(n.rows)) {
    const int32_t h = viewStretch(br, bc / TviewNodes::kWidth)[bc % TviewNodes::kWidth];
    if (h != TviewNodes::kUnheld) {
      const double z = h / 1000.0;
      if (z == kTerNoData) fsurfComplete = false;
      g->requestedZ = z;
      return;
    }
  }
  const double x = ox + g->requestedcol * cellsize, y = oy + g->requestedrow * cellsize;
  double z = 0;
  bool ok = false;
  if (lastTile >= 0 && size_t(lastTile) < a.size()) {
    const terTile& t = a[size_t(lastTile)];
    if (x >= t.x1 && x < t.x2 && y >= t.y1 && y < t.y2) ok = gridZ(lastTile, x, y, z);
  }
  if (!ok) {
    lastTile = inTile(x, y);
    ok = lastTile >= 0 && gridZ(lastTile, x, y, z);
  }
  if (!ok) {
    z = 0;
    fsurfComplete = false;
    g->valid = false;
  } else if (z == kTerNoData) {
    fsurfComplete = false;
  }
  g->requestedZ = z;
}

double TterLiteSet::getZ(double x, double y) {
  double s = 0, b = 0;
  return getZ(x, y, s, b);
}

double TterLiteSet::getZ(double x, double y, double& slope, double& bearing) {
  return getZ(x, y, slope, &bearing);
}

double TterLiteSet::getZ(double x, double y, double& slope, double* bearing) {
  slope = 0;
  if (bearing) *bearing = 0;
  if (!(cellsize > 0) || !std::isfinite(x) || !std::isfinite(y)) return kTerNoData;
  if (!gg) makeSurface();
  const double u = (x - ox) / cellsize, v = (y - oy) / cellsize;
  if (!(std::fabs(u) < 2e9 && std::fabs(v) < 2e9)) return kTerNoData;
  const int32_t c = int32_t(u), r = int32_t(v); // truncated toward zero
  if (fsurfDirty || c != gg->lastCol || r != gg->lastRow) {
    // The surface fetches the twelve nodes of this cell again.
    fsurfComplete = true;
    fsurfDirty = false;
    gg->allValid = true;
  }
  const double z = gg->getZ(u, v, cellsize, slope, bearing);
  const TplaneMin& p = gg->plane();
  pa = p.A, pb = p.B, pc = p.C;
  validGG = fsurfComplete && gg->allValid && gg->valid;
  if (!validGG) {
    slope = 0;
    if (bearing) *bearing = 0;
    return kTerNoData;
  }
  return z;
}

size_t TterLiteSet::slopes(const double* xs, int32_t nx, const double* ys, int32_t ny, double* z,
                           double* slope, uint8_t* done, bool tangent) {
  if (nx < 1 || ny < 1) return 0;
  const size_t n = size_t(nx) * size_t(ny);
  std::fill_n(done, n, 0);
  if (!(cellsize > 0)) return 0;
  size_t answered = 0;
  if (!gg) makeSurface();
  // The points in cell units.
  std::vector<double>& us = fus;
  std::vector<double>& vs = fvs;
  us.resize(size_t(nx));
  vs.resize(size_t(ny));
  for (int32_t i = 0; i < nx; ++i) us[size_t(i)] = (xs[i] - ox) / cellsize;
  for (int32_t j = 0; j < ny; ++j) vs[size_t(j)] = (ys[j] - oy) / cellsize;
  // The cell column (row) of a place in cell units; false beyond the
  // surface's reach (and for NaN).
  auto cellOf = [](double u, int32_t& cell) {
    if (!(std::fabs(u) < 2e9)) return false;
    cell = int32_t(u); // truncated toward zero
    return true;
  };
  // The end of the run of points from `from` in the cell column (row) of
  // the first, which is `cell`; ok false for a point beyond reach.
  auto runEnd = [&cellOf](const double* v, int32_t from, int32_t n, int32_t& cell, bool& ok) {
    ok = cellOf(v[from], cell);
    int32_t to = from + 1;
    for (int32_t other = 0; ok && to < n && cellOf(v[to], other) && other == cell;) ++to;
    return to;
  };
  // The cells' nodes from the view's, four rows at a time (NaN for a node
  // the surface asks of its supplier), for the row of cells at once.
  int32_t ca = INT32_MAX, cb = INT32_MIN;
  for (const double u : us) {
    int32_t c = 0;
    if (cellOf(u, c)) ca = std::min(ca, c), cb = std::max(cb, c);
  }
  const TviewNodes& held = fnodes;
  const bool rowsAtOnce = held.cols > 0 && ca <= cb && int64_t(cb) - ca < (1 << 20);
  const int32_t nodeC0 = rowsAtOnce ? ca - 1 : 0, nodeCols = rowsAtOnce ? cb - ca + 4 : 0;
  std::vector<double>& nodeRows = fnodeRows;
  // (the rows last read are kept: the next row of cells shares three)
  auto readRows = [&](int32_t r) {
    if (nodeRows.size() != 4 * size_t(nodeCols) || frowsC0 != nodeC0) frowsOf = INT32_MIN;
    if (r == frowsOf) return;
    nodeRows.resize(4 * size_t(nodeCols));
    frowsC0 = nodeC0;
    // new row k is the kept row k + shift
    const int64_t shift = frowsOf == INT32_MIN ? 4 : int64_t(r) - frowsOf;
    auto readRow = [&](int32_t k) {
      double* out = nodeRows.data() + size_t(k) * size_t(nodeCols);
      const int64_t kept = k + shift;
      if (kept >= 0 && kept < 4) {
        std::copy_n(nodeRows.data() + size_t(kept) * size_t(nodeCols), size_t(nodeCols), out);
        return;
      }
      std::fill_n(out, size_t(nodeCols), NAN);
      const int32_t br = r - 1 + k - held.r0;
      if (uint32_t(br) >= uint32_t(held.rows)) return;
      for (int32_t i = 0; i < nodeCols;) {
        const int32_t bc = nodeC0 + i - held.c0;
        if (uint32_t(bc) >= uint32_t(held.cols)) {
          ++i;
          continue;
        }
        const int32_t* stretch = viewStretch(br, bc / TviewNodes::kWidth);
        const int32_t from = bc % TviewNodes::kWidth;
        const int32_t n = std::min({TviewNodes::kWidth - from, nodeCols - i, held.cols - bc});
        for (int32_t q = 0; q < n; ++q) {
          const int32_t h = stretch[from + q];
          const double zq = h / 1000.0;
          if (h != TviewNodes::kUnheld && zq != kTerNoData) out[i + q] = zq;
        }
        i += n;
      }
    };
    // in the order that reads each kept row before it is written over
    if (shift > 0)
      for (int32_t k = 0; k < 4; ++k) readRow(k);
    else
      for (int32_t k = 3; k >= 0; --k) readRow(k);
    frowsOf = r;
  };
  for (int32_t j0 = 0, j1 = 0; j0 < ny; j0 = j1) {
    int32_t r = 0;
    bool rowOk = false;
    j1 = runEnd(vs.data(), j0, ny, r, rowOk);
    if (!rowOk) continue;
    const size_t row0 = size_t(j0) * size_t(nx);
    if (rowsAtOnce) {
      readRows(r);
      const double* const rows4[4] = {nodeRows.data(), nodeRows.data() + nodeCols,
                                      nodeRows.data() + 2 * size_t(nodeCols),
                                      nodeRows.data() + 3 * size_t(nodeCols)};
      const size_t got =
          gg->rowSlopes(us.data(), nx, vs.data() + j0, j1 - j0, r, rows4, nodeC0, nodeCols,
                        cellsize, z + row0, slope + row0, done + row0, size_t(nx), tangent);
      answered += got;
      if (got == size_t(nx) * size_t(j1 - j0)) continue; // every point of the row of cells
    }
    for (int32_t i0 = 0, i1 = 0; i0 < nx; i0 = i1) {
      int32_t c = 0;
      bool colOk = false;
      i1 = runEnd(us.data(), i0, nx, c, colOk);
      if (!colOk) continue;
      if (rowsAtOnce) {
        // what the row of cells answered needs no cell of its own
        bool all = true;
        for (int32_t j = j0; j < j1 && all; ++j)
          for (int32_t i = i0; i < i1 && all; ++i) all = done[size_t(j) * size_t(nx) + size_t(i)];
        if (all) continue;
        for (int32_t j = j0; j < j1; ++j)
          for (int32_t i = i0; i < i1; ++i)
            if (done[size_t(j) * size_t(nx) + size_t(i)])
              done[size_t(j) * size_t(nx) + size_t(i)] = 0, --answered;
      }
      // as getZ enters a cell
      if (fsurfDirty || c != gg->lastCol || r != gg->lastRow) {
        fsurfComplete = true;
        fsurfDirty = false;
        gg->allValid = true;
      }
      gg->init(c, r);
      validGG = fsurfComplete && gg->allValid && gg->valid;
      if (!validGG) continue; // no data: each point says so through getZ
      const size_t o = size_t(j0) * size_t(nx) + size_t(i0);
      answered += gg->cellSlopes(us.data() + i0, i1 - i0, vs.data() + j0, j1 - j0, cellsize, z + o,
                                 slope + o, done + o, size_t(nx), tangent);
    }
  }
  return answered;
}

void TterLiteSet::lastPlane(double& a_, double& b_, double& c_) const {
  a_ = pa, b_ = pb, c_ = pc;
}

bool TterLiteSet::FacetZ(double x, double y, double& z, double& slope, double& bearing) {
  z = kTerNoData;
  slope = bearing = 0;
  if (!(cellsize > 0) || !std::isfinite(x) || !std::isfinite(y)) {
    korvane::log(std::to_string(int64_t(std::isfinite(x) ? x : 0)) + " " +
                 std::to_string(int64_t(std::isfinite(y) ? y : 0)));
    return false;
  }
  const double cs = cellsize;
  const double u = (x - x1) / cs, v = (y - y1) / cs;
  if (!(std::fabs(u) < 2e9 && std::fabs(v) < 2e9)) return false;
  const int32_t col = int32_t(std::trunc(u)), row = int32_t(std::trunc(v));
  const bool below = (u - std::trunc(u)) >= (v - std::trunc(v));
  if (!pm) pm = std::make_unique<TplaneMin>();
  bool corners = true;
  if (col != lastCol || row != lastRow || below != lastLowerLeft || !fcellComplete) {
    const double ax = x1 + col * cs, ay = y1 + row * cs;
    double bx = ax + cs, by = ay + cs, cx = ax + cs, cy = ay;
    if (!below) bx = ax, by = ay + cs, cx = ax + cs, cy = ay + cs;
    double za = 0, zb = 0, zc = 0;
    corners = gridZ(ax, ay, za) && gridZ(bx, by, zb) && gridZ(cx, cy, zc) && za != kTerNoData &&
              zb != kTerNoData && zc != kTerNoData;
    pm->init(ax, ay, za, bx, by, zb, cx, cy, zc);
    lastCol = col, lastRow = row, lastLowerLeft = below;
    fcellComplete = corners;
  } else {
    corners = fcellComplete;
  }
  pa = pm->A, pb = pm->B, pc = pm->C;
  if (!corners) return true; // a corner without a height: no data, still answered
  z = pm->z(x, y);
  pm->slopeBearing(slope, bearing);
  return true;
}

// ---- TaltColours ----

TaltColours::TaltColours() {
  mMinus100 = bgr(64, 0, 0);
  mMinus10 = bgr(255, 128, 128);
  mMinus0 = bgr(255, 245, 240);
  m0 = bgr(70, 235, 180);
  m150 = bgr(50, 210, 100);
  m300 = bgr(144, 188, 208);
  m450 = bgr(64, 156, 192);
  m1000 = bgr(255, 208, 216);
  m1500 = bgr(255, 255, 255);
  contour = bgr(64, 64, 128);
}

namespace {

struct TerColourRow {
  const char* id;
  Tbgr TaltColours::*field;
};
constexpr TerColourRow kTerColourRows[] = {{"alt minus 100", &TaltColours::mMinus100},
                                           {"alt minus 10", &TaltColours::mMinus10},
                                           {"alt minus 0", &TaltColours::mMinus0},
                                           {"alt 0", &TaltColours::m0},
                                           {"alt 150", &TaltColours::m150},
                                           {"alt 300", &TaltColours::m300},
                                           {"alt 450", &TaltColours::m450},
                                           {"alt 1000", &TaltColours::m1000},
                                           {"alt 1500", &TaltColours::m1500},
                                           {"contour colour", &TaltColours::contour}};

uint8_t terLiteByte(int64_t v) {
  return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

} // namespace

TaltColours::TaltColours(TterDb* db) : TaltColours() {
  if (!db || !db->isOpen() || !db->tableExists("colours")) return;
  for (const TerColourRow& row : kTerColourRows) {
    TerStmt st(db->handle(), "SELECT b, g, r FROM colours WHERE id = ? LIMIT 1");
    st.bind(1, std::string(row.id));
    if (st.next())
      this->*row.field = bgr(terLiteByte(st.i(0)), terLiteByte(st.i(1)), terLiteByte(st.i(2)));
  }
  TerStmt st(db->handle(), "SELECT comment FROM colours WHERE id = 'with sea' LIMIT 1");
  if (st.next()) withsea = st.s(0) == "yes";
}

bool TaltColours::writeTable(sqlite3* h, const TaltColours& c) {
  if (!h || !terLiteBinding()) return false;
  auto run = [&](const std::string& sql) {
    return q->pExec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK_;
  };
  bool ok = run("CREATE TABLE IF NOT EXISTS colours ('id' TEXT, 'b' INTEGER DEFAULT 0, "
                "'g' INTEGER DEFAULT 0, 'r' INTEGER DEFAULT 0, 'comment' TEXT)");
  ok = ok && run("DELETE FROM colours");
  for (const TerColourRow& row : kTerColourRows) {
    const Tbgr& v = c.*row.field;
    ok = ok &&
         run("INSERT INTO colours VALUES (" + TsqlBase::q(row.id) + ", " + std::to_string(v.blue) +
             ", " + std::to_string(v.green) + ", " + std::to_string(v.red) + ", '')");
  }
  ok = ok && run(std::string("INSERT INTO colours VALUES ('with sea', 0, 0, 0, '") +
                 (c.withsea ? "yes" : "no") + "')");
  return ok;
}

void TaltColours::getcolour(double z, Tbgr& colour, int32_t intensity) const {
  if (std::isnan(z)) z = 0;
  z = std::clamp(z, -100.0, 1500.0);
  const double a = std::nearbyint(z * 100);
  if (a <= 0 && !withsea)
    colour = m0;
  else if (a <= -1000)
    FadeColour(mMinus100, mMinus10, (a + 10000) / 9000 * 100, colour);
  else if (a <= 0)
    FadeColour(mMinus10, mMinus0, (a + 1000) / 1000 * 100, colour);
  else if (a <= 15000)
    FadeColour(m0, m150, a / 15000 * 100, colour);
  else if (a <= 30000)
    FadeColour(m150, m300, (a - 15000) / 15000 * 100, colour);
  else if (a <= 45000)
    FadeColour(m300, m450, (a - 30000) / 15000 * 100, colour);
  else if (a <= 100000)
    FadeColour(m450, m1000, (a - 45000) / 55000 * 100, colour);
  else
    FadeColour(m1000, m1500, (a - 100000) / 50000 * 100, colour);
  if (intensity < 100) {
    Tbgr c = colour;
    FadeColour(bgr(255, 255, 255), c, std::max(intensity, 0), colour);
  }
}

void TaltColours::getcolour(double z, Tbgr& colour, double minz, double maxz) const {
  const double span = maxz - minz;
  getcolour(span != 0 ? (z - minz) / span * 1500 : 0, colour, 100);
}

int32_t TaltColours::getcolour(double z, int32_t intensity) const {
  Tbgr c;
  getcolour(z, c, intensity);
  return colouri(c);
}

// ---- helpers ----

std::string terLiteKey(double cellsize, const std::string& name) {
  std::string s = osNumbers().DoubleToStrUK(cellsize, 1);
  while (s.size() < 7) s.insert(s.begin(), '0');
  return s + "=" + name;
}

std::string terLiteBlob(const Tgrid& g) {
  std::string b(size_t(g.fcols) * g.frows * 4, '\0');
  size_t at = 0;
  for (uint32_t r = 0; r < g.frows; ++r)
    for (uint32_t c = 0; c < g.fcols; ++c) {
      const double h = g.directZ(int32_t(c), int32_t(r));
      const double mm = std::clamp(std::nearbyint(h * 1000), -2147483648.0, 2147483647.0);
      const uint32_t v = uint32_t(int32_t(std::isfinite(mm) ? mm : -999000));
      b[at++] = char(v & 0xFF);
      b[at++] = char((v >> 8) & 0xFF);
      b[at++] = char((v >> 16) & 0xFF);
      b[at++] = char((v >> 24) & 0xFF);
    }
  return b;
}

// ---- TterLite2 ----

TterLite2::TterLite2(const std::string& filename) : fname(filename) {
  setSunPosition(30, 135);
}

TterLite2::~TterLite2() {
  clear();
  fcolours.reset();
  fdb2.reset();
  fdb.reset();
}

void TterLite2::clear() {
  ++fsources;
  ts.clear();
  lastset = nullptr;
  lastTile = -1;
}

void TterLite2::setFname(const std::string& value) {
  clear();
  fcolours.reset();
  fdb.reset();
  ftriedOpen = false;
  fname = value;
  if (!fname.empty() && osFiles().FileExists(fname)) load();
}

void TterLite2::adopt(sqlite3* db) {
  clear();
  fcolours.reset();
  fdb = std::make_unique<TterDb>();
  fdb->adopt(db);
  ftriedOpen = true;
  reLoad();
}

std::unique_ptr<TterLite2> TterLite2::reader() {
  load();
  if (!fdb || !fdb->owned() || (fdb2 && !fdb2->owned())) return nullptr;
  auto r = std::make_unique<TterLite2>(fname);
  r->ftriedOpen = true;
  r->fname2 = fname2;
  for (auto [from, to] : {std::pair{&fdb, &r->fdb}, std::pair{&fdb2, &r->fdb2}}) {
    if (!*from) continue;
    auto d = std::make_unique<TterDb>();
    if (!d->openReadOnly(from == &fdb ? fname : fname2)) return nullptr;
    *to = std::move(d);
  }
  r->reLoad();
  if (r->ts.size() != ts.size()) return nullptr;
  for (size_t i = 0; i < ts.size(); ++i)
    if (r->ts[i]->name != ts[i]->name || !(r->ts[i]->cellsize == ts[i]->cellsize)) return nullptr;
  r->vw = vw;
  r->sx = sx, r->sy = sy, r->sz = sz;
  r->useFineSets = useFineSets;
  r->draft = draft;
  r->quiet = true;
  for (auto& s : r->ts) s->quiet = true;
  return r;
}

void TterLite2::load() {
  if (fdb || ftriedOpen) return;
  ftriedOpen = true;
  auto d = std::make_unique<TterDb>();
  if (!d->openReadOnly(fname)) {
    log("no terrain database at " + fname);
    return;
  }
  if (!d->tableExists("datasets")) log("the terrain database " + fname + " has no data sets");
  fdb = std::move(d);
  reLoad();
}

void TterLite2::reLoad() {
  clear();
  struct Key {
    std::string key, lower, name;
    TterDb* db;
  };
  std::vector<Key> keys;
  for (TterDb* d : {fdb.get(), fdb2.get()}) {
    if (!d || !d->isOpen() || !d->tableExists("datasets")) continue;
    TerStmt st(d->handle(), "SELECT name, cellSize FROM datasets");
    while (st.next()) {
      if (int32_t(keys.size()) >= maxSets) {
        log("more than " + std::to_string(maxSets) + " data sets: the rest left out");
        break;
      }
      const double cs = st.d(1);
      if (!(std::isfinite(cs) && cs > 0)) continue;
      Key k;
      k.name = st.s(0);
      k.key = terLiteKey(cs, k.name);
      k.lower = asciiLower(k.key);
      k.db = d;
      keys.push_back(std::move(k));
    }
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.lower < b.lower; });
  for (size_t i = keys.size(); i-- > 0;) {
    auto s = std::make_unique<TterLiteSet>(keys[i].db, keys[i].name);
    if (s->cellsize > 0) ts.push_back(std::move(s));
  }
}

const TaltColours& TterLite2::colours() {
  load();
  if (!fcolours) fcolours = std::make_unique<TaltColours>(fdb.get());
  return *fcolours;
}

bool TterLite2::remake() {
  setproc("remake");
  ProcGuard g(*this);
  clear();
  fcolours.reset();
  fdb.reset();
  ftriedOpen = false;
  if (fname.empty()) {
    seterr("no file name");
    return g.fail();
  }
  if (osFiles().FileExists(fname) && !osFiles().deletefile(fname)) {
    seterr("cannot delete " + fname);
    return g.fail();
  }
  TliteDB w;
  w.setfile(fname);
  if (!w.valid() && !w.db()) {
    seterr("cannot create " + fname);
    return g.fail();
  }
  bool ok = w.ExecSQL("CREATE TABLE datasets ('name' TEXT, 'cellSize' DOUBLE DEFAULT 0, "
                      "'count' INTEGER DEFAULT 0, 'minx' DOUBLE DEFAULT 0, 'miny' DOUBLE "
                      "DEFAULT 0, 'maxx' DOUBLE DEFAULT 0, 'maxy' DOUBLE DEFAULT 0)");
  ok = ok && w.ExecSQL("CREATE TABLE settings ('group' TEXT, 'key' TEXT, 'value' TEXT)");
  ok = ok && w.ExecSQL("INSERT INTO settings VALUES ('general', 'type', 'terrain')");
  ok = ok && TaltColours::writeTable(w.db(), TaltColours());
  w.close();
  if (!ok) seterr("cannot write the tables of " + fname);
  return g.result(ok);
}

bool TterLite2::addSecondFile(const std::string& filename) {
  // The sets (and their blob readers) of the file replaced go first.
  clear();
  fdb2.reset();
  fname2 = filename;
  auto d = std::make_unique<TterDb>();
  const bool ok = d->openReadOnly(filename);
  if (ok)
    fdb2 = std::move(d);
  else
    log("no terrain database at " + filename);
  reLoad();
  return ok;
}

bool TterLite2::add(const std::string& sourceDir, const std::string& group, int32_t fType) {
  setproc("add");
  ProcGuard guard(*this);
  if (fType != file_ter && fType != file_asc) {
    seterr("tiles must be terrain files or ESRI ASCII grids");
    return guard.fail();
  }
  if (group.empty() || fname.empty()) {
    seterr("no data set name or no database file");
    return guard.fail();
  }
  // The read connection goes first: the file is rewritten below.
  clear();
  fcolours.reset();
  fdb.reset();
  ftriedOpen = false;
  TliteDB w;
  w.setfile(fname);
  if (!w.db()) {
    seterr("cannot open " + fname + " for writing");
    return guard.fail();
  }
  const std::string tbl = TsqlBase::qn(group), idx = TsqlBase::qn(group + "_index");
  bool ok = true;
  if (!w.tableExists("settings")) {
    ok = ok && w.ExecSQL("CREATE TABLE settings ('group' TEXT, 'key' TEXT, 'value' TEXT)");
    ok = ok && w.ExecSQL("INSERT INTO settings VALUES ('general', 'type', 'terrain')");
  }
  if (!w.tableExists("datasets"))
    ok = ok && w.ExecSQL("CREATE TABLE datasets ('name' TEXT, 'cellSize' DOUBLE DEFAULT 0, "
                         "'count' INTEGER DEFAULT 0, 'minx' DOUBLE DEFAULT 0, 'miny' DOUBLE "
                         "DEFAULT 0, 'maxx' DOUBLE DEFAULT 0, 'maxy' DOUBLE DEFAULT 0)");
  if (!w.tableExists("colours")) ok = ok && TaltColours::writeTable(w.db(), TaltColours());
  ok = ok && w.ExecSQL("DROP TABLE IF EXISTS " + tbl) && w.ExecSQL("DROP TABLE IF EXISTS " + idx);
  ok = ok && w.ExecSQL("CREATE TABLE " + tbl +
                       " ('id' INTEGER PRIMARY KEY DEFAULT 0, 'name' TEXT, 'tile' BLOB)");
  ok = ok && w.ExecSQL("CREATE TABLE " + idx +
                       " ('id' TEXT, 'minx' DOUBLE DEFAULT 0, 'miny' DOUBLE DEFAULT 0, 'maxx' "
                       "DOUBLE DEFAULT 0, 'maxy' DOUBLE DEFAULT 0, 'columns' INTEGER DEFAULT 0, "
                       "'rows' INTEGER DEFAULT 0)");
  if (!ok) {
    seterr("cannot make the tables of " + group + ": " + w.err());
    return guard.fail();
  }
  TStrings files;
  osFiles().FileList(sourceDir, fType == file_ter ? "ter" : "asc", files);
  double cs = 0, bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  int64_t count = 0;
  if (!w.beginUpdate()) {
    seterr("cannot start the import: " + w.err());
    return guard.fail();
  }
  for (int32_t n = 0; n < int32_t(files.size()) && ok; ++n) {
    const std::string file = files[size_t(n)];
    Tgrid g;
    bool read = false;
    if (fType == file_ter) {
      TTer t;
      read = t.read(g, file);
    } else {
      TArcGrid t;
      read = t.read(g, file);
    }
    if (!read || g.fcols == 0 || g.frows == 0 || !(g.fstep > 0)) {
      log("skipped " + file + ": no grid");
      continue;
    }
    if (cs == 0) cs = g.fstep;
    if (std::fabs(g.fstep - cs) > 1e-9 * cs) continue; // another spacing: skipped
    const std::string blob = terLiteBlob(g);
    TsqlParam bp;
    bp.kind = TsqlParam::blob;
    bp.p = reinterpret_cast<const uint8_t*>(blob.data());
    bp.n = int32_t(blob.size());
    std::string stem = file.substr(file.find_last_of('/') + 1);
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
    const double s = g.fstep;
    ok = w.ExecSQL("INSERT INTO " + tbl + " VALUES (?, ?, ?)",
                   {TsqlParam::Int(n + 1), TsqlParam::Text(stem), bp}, false) &&
         w.ExecSQL("INSERT INTO " + idx + " VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {TsqlParam::Text(std::to_string(n + 1)),
                    TsqlParam::Real(terLiteRound(g.fminx, 1e6)),
                    TsqlParam::Real(terLiteRound(g.fminy + s - 0.001, 1e6)),
                    TsqlParam::Real(terLiteRound(g.fmaxx, 1e6)),
                    TsqlParam::Real(terLiteRound(g.fmaxy + s - 0.001, 1e6)),
                    TsqlParam::Int(g.fcols), TsqlParam::Int(g.frows)},
                   false);
    if (count == 0) {
      bx1 = g.fminx, by1 = g.fminy, bx2 = g.fmaxx, by2 = g.fmaxy;
    } else {
      bx1 = std::min(bx1, g.fminx), by1 = std::min(by1, g.fminy);
      bx2 = std::max(bx2, g.fmaxx), by2 = std::max(by2, g.fmaxy);
    }
    ++count;
  }
  // An existing row takes the new cell size and box with its count.
  TsqlParams row = {TsqlParam::Real(terLiteRound(cs, 1e6)),
                    TsqlParam::Int(count),
                    TsqlParam::Real(terLiteRound(bx1, 10)),
                    TsqlParam::Real(terLiteRound(by1, 10)),
                    TsqlParam::Real(terLiteRound(bx2, 10)),
                    TsqlParam::Real(terLiteRound(by2, 10)),
                    TsqlParam::Text(group)};
  if (ok) {
    if (w.exists("datasets", "name = " + TsqlBase::q(group)))
      ok = w.ExecSQL("UPDATE datasets SET cellSize = ?, count = ?, minx = ?, miny = ?, maxx = ?, "
                     "maxy = ? WHERE name = ?",
                     row, false);
    else
      ok = w.ExecSQL("INSERT INTO datasets (cellSize, count, minx, miny, maxx, maxy, name) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)",
                     row, false);
  }
  if (ok) {
    ok = w.endUpdate();
  } else {
    w.rollbackUpdate();
  }
  if (!ok) seterr("cannot import " + sourceDir + " into " + fname + ": " + w.err());
  w.close();
  return guard.result(ok);
}

bool TterLite2::StartView(Tview& view) {
  vw = &view;
  return StartView(view.leftx(), view.bottomy(), view.rightx(), view.topy());
}

bool TterLite2::StartView(double x1, double y1, double x2, double y2) {
  load();
  if (!quiet) log("START VIEW ****************************");
  bool any = false;
  const double mpp = vw ? vw->mp() : 0;
  auto steps = [&](TterLiteSet& s) {
    // A quarter of a cell in pixels, but never so few edge samples that the
    // slope of the sampled edges strays by more than a shading level.
    const double n = mpp > 0 ? std::nearbyint(s.cellsize * 0.25 / mpp) : 4;
    s.setSteps(int32_t(std::clamp(n, double(TterLiteSet::minSteps), 1000.0)));
  };
  if (useFineSets) {
    for (auto& s : ts)
      if (s->StartView(x1, y1, x2, y2)) {
        steps(*s);
        any = true;
      }
  } else if (!ts.empty()) {
    any = ts[0]->StartView(x1, y1, x2, y2);
    steps(*ts[0]);
  }
  return any;
}

TterLiteSet* TterLite2::findSet(double x, double y) {
  load();
  TterLiteSet* found = nullptr;
  if (useFineSets) {
    for (size_t i = ts.size(); i-- > 0;) {
      TterLiteSet& s = *ts[i];
      if (!s.validValue) continue;
      const int32_t t = s.inTile(x, y);
      if (t >= 0) {
        found = &s;
        lastTile = t;
        break;
      }
    }
  }
  if (!found && !ts.empty()) {
    found = ts[0].get();
    lastTile = found->inTile(x, y);
  }
  lastset = found;
  flastResolution = found ? found->cellsize : 0;
  return found;
}

template <class Ask> bool TterLite2::search(double x, double y, Ask ask) {
  for (auto& s : ts) s->validValue = true;
  // Each round marks one set failed, so the search ends after every set.
  for (size_t round = 0; round <= ts.size(); ++round) {
    TterLiteSet* s = findSet(x, y);
    if (!s || !s->validValue) return false;
    if (ask(*s)) return true;
    s->validValue = false;
  }
  return false;
}

bool TterLite2::ViewZ(double x, double y, double& z) {
  z = 0;
  const bool ok = search(x, y, [&](TterLiteSet& s) {
    const double h = s.getZ(x, y);
    if (h == kTerNoData) return false;
    z = h;
    return true;
  });
  if (!ok) z = 0;
  return ok;
}

bool TterLite2::ViewZ(double x, double y, double& z, double& slope, double& bearing) {
  double a = 0, b = 0, c = 0;
  return ViewZ(x, y, z, slope, bearing, a, b, c);
}

bool TterLite2::ViewZ(double x, double y, double& z, double& slope, double& bearing, double& pa,
                      double& pb, double& pc) {
  z = slope = bearing = pa = pb = pc = 0;
  const bool ok = search(x, y, [&](TterLiteSet& s) {
    double sl = 0, be = 0;
    const double h = s.getZ(x, y, sl, be);
    if (h == kTerNoData) return false;
    z = h, slope = sl, bearing = be;
    s.lastPlane(pa, pb, pc);
    return true;
  });
  if (!ok) z = slope = bearing = pa = pb = pc = 0;
  return ok;
}

bool TterLite2::ViewSlope(double x, double y, double& z, double& slope) {
  z = slope = 0;
  const bool ok = search(x, y, [&](TterLiteSet& s) {
    double sl = 0;
    const double h = s.getZ(x, y, sl, nullptr);
    if (h == kTerNoData) return false;
    z = h, slope = sl;
    return true;
  });
  if (!ok) z = slope = 0;
  return ok;
}

bool TterLite2::ViewSlopes(const double* xs, int32_t nx, const double* ys, int32_t ny, double* z,
                           double* slope, uint8_t* ok, bool tangent) {
  if (nx < 1 || ny < 1) return false;
  const double cx[2] = {xs[0], xs[nx - 1]}, cy[2] = {ys[0], ys[ny - 1]};
  for (double v : {cx[0], cx[1], cy[0], cy[1]})
    if (!std::isfinite(v)) return false;
  for (auto& s : ts) s->validValue = true;
  TterLiteSet* s = findSet(cx[0], cy[0]);
  if (!s) return false;
  // Every point must go to this set first: the only set, or the finest with
  // one tile holding the four corners (so every point between them).
  if (ts.size() != 1) {
    if (!useFineSets || s != ts.back().get()) return false;
    const int32_t t = s->inTile(cx[0], cy[0]);
    if (t < 0) return false;
    const terTile& tile = s->a[size_t(t)];
    for (double x : cx)
      for (double y : cy)
        if (!(x >= s->x1 && x < s->x2 + s->cellsize && y >= s->y1 && y < s->y2 + s->cellsize &&
              x >= tile.x1 && x < tile.x2 + tile.cellsize && y >= tile.y1 - tile.cellsize &&
              y < tile.y2))
          return false;
  }
  if (s->slopes(xs, nx, ys, ny, z, slope, ok, tangent) == size_t(nx) * size_t(ny)) return true;
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      const size_t k = size_t(j) * size_t(nx) + size_t(i);
      if (ok[k]) continue; // (a height of no data is never answered at once)
      // What the set could not answer at once goes through the whole search.
      ok[k] = ViewSlope(xs[i], ys[j], z[k], slope[k]);
      if (tangent) slope[k] = std::tan(slope[k]);
    }
  return true;
}

bool TterLite2::ViewZ(double x, double y, double& z, double& angleToSun) {
  double slope = 0, bearing = 0, a = 0, b = 0, c = 0;
  angleToSun = 0;
  if (!ViewZ(x, y, z, slope, bearing, a, b, c)) return false;
  TplaneMin p;
  p.init(0, 0, 0, a, b, c);
  angleToSun = std::fabs(p.angleToLine(0, 0, 0, sx, sy, sz));
  return true;
}

bool TterLite2::GridZ(double x, double y, double& z) {
  z = 0;
  const bool ok = search(x, y, [&](TterLiteSet& s) {
    double h = kTerNoData;
    if (lastTile < 0 || !s.gridZ(lastTile, x, y, h) || h == kTerNoData) return false;
    z = h;
    return true;
  });
  if (!ok) z = 0;
  return ok;
}

bool TterLite2::FacetZ(double x, double y, double& z, double& slope, double& bearing) {
  z = slope = bearing = 0;
  const bool ok = search(x, y, [&](TterLiteSet& s) {
    double h = 0, sl = 0, be = 0;
    if (!s.FacetZ(x, y, h, sl, be) || h == kTerNoData) return false;
    z = h, slope = sl, bearing = be;
    return true;
  });
  if (!ok) z = slope = bearing = 0;
  return ok;
}

void TterLite2::setSunPosition(double ele, double bear) {
  sx = std::sin(bear * kTerDeg);
  sy = std::cos(bear * kTerDeg);
  sz = std::tan(ele * kTerDeg);
}

double TterLite2::SlopeShade(double maxSlopeDegrees, double slope, double bearing) {
  const double s = std::min(std::fabs(slope) / kTerDeg, maxSlopeDegrees);
  double b = bearing / kTerDeg + 45;
  if (b > 180) b -= 360;
  if (b < -180) b += 360;
  const double v = s - 1.5;
  if (!(v > 0)) return 0;
  return std::min(v * 3 * (std::fabs(b) + 80) / 500 * 0.9, 25.0);
}

double TterLite2::getZ(double x, double y, double& slope, double& bearing) {
  double z = 0;
  const bool ok = draft ? FacetZ(x, y, z, slope, bearing) : ViewZ(x, y, z, slope, bearing);
  return ok ? z : 0;
}

double TterLite2::getZ(double x, double y) {
  return getZ(x, y, lastSlope, lastBearing);
}

double TterLite2::cellSize() {
  load();
  return ts.empty() ? 0 : ts[0]->cellsize;
}

bool TterLite2::bounds(double& x1, double& y1, double& x2, double& y2) {
  load();
  x1 = y1 = x2 = y2 = 0;
  for (size_t i = 0; i < ts.size(); ++i) {
    const TterLiteSet& s = *ts[i];
    if (i == 0) {
      x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
    } else {
      x1 = std::min(x1, s.x1), y1 = std::min(y1, s.y1);
      x2 = std::max(x2, s.x2), y2 = std::max(y2, s.y2);
    }
  }
  return !ts.empty();
}

void TterLite2::DrawView(const TNotifyEvent& onPixelReady) {
  if (!vw || !onPixelReady) return;
  const double cs = cellSize();
  const double mpp = vw->mp();
  if (!(cs > 0) || !(mpp > 0)) return;
  const TRect& b = vw->box;
  const double left = vw->leftx(), bottom = vw->bottomy();
  // Pixel rows from the bottom row (b.bottom) up to b.top, columns from
  // b.left to b.right, both ends included, grouped by grid cell.
  auto cellOfCol = [&](int32_t c) { return int64_t(std::trunc((left + (c - b.left) * mpp) / cs)); };
  auto cellOfRow = [&](int32_t r) {
    return int64_t(std::trunc((bottom + (b.bottom - r) * mpp) / cs));
  };
  int32_t rowEnd = b.bottom; // the lowest row of the current block
  while (rowEnd >= b.top) {
    int32_t rowStart = rowEnd;
    while (rowStart - 1 >= b.top && cellOfRow(rowStart - 1) == cellOfRow(rowEnd)) --rowStart;
    int32_t colStart = b.left;
    while (colStart <= b.right) {
      int32_t colEnd = colStart;
      while (colEnd + 1 <= b.right && cellOfCol(colEnd + 1) == cellOfCol(colStart)) ++colEnd;
      for (int32_t r = rowStart; r <= rowEnd; ++r)
        for (int32_t c = colStart; c <= colEnd; ++c) {
          const double x = left + (c - b.left) * mpp, y = bottom + (b.bottom - r) * mpp;
          ViewZ(x, y, pendingZ, pendingSlope, pendingBearing);
          pendingcol = c, pendingRow = r;
          onPixelReady(this);
        }
      colStart = colEnd + 1;
    }
    rowEnd = rowStart - 1;
  }
}

} // namespace korvane
