// Tgrid: sizing, node access, heights beyond the edges (plain and tiled
// mode), curved heights, planes, resampling and segment intersection.
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "raster/r_planeMin.h"
#include "terrain/r_3d.h"
#include "terrain/r_Geom3D.h"

namespace korvane {

Tgrid::Tgrid() : fPlane(std::make_unique<TplaneMin>()) {}

Tgrid::Tgrid(uint32_t cols, uint32_t rows, double minx, double miny, double cellsize)
    : fPlane(std::make_unique<TplaneMin>()) {
  resize(cols, rows, minx, miny, cellsize);
}

Tgrid::~Tgrid() = default;

bool Tgrid::resize(uint32_t cols, uint32_t rows, double minx, double miny, double cellsize) {
  const uint64_t n = uint64_t(cols) * rows;
  try {
    if (n > gmem.max_size()) throw std::bad_alloc();
    gmem.resize(n);
  } catch (const std::exception&) {
    gmem.clear();
    gmem.shrink_to_fit();
    fcols = frows = 0;
    seterr("no memory for a grid of " + std::to_string(cols) + " x " + std::to_string(rows) +
           " nodes");
    return false;
  }
  fcols = cols;
  frows = rows;
  fminx = minx;
  fminy = miny;
  fstep = cellsize;
  fmaxx = minx + (double(cols) - 1) * cellsize;
  fmaxy = miny + (double(rows) - 1) * cellsize;
  fedgex = fedgey = std::numeric_limits<double>::quiet_NaN();
  fminz = 2147483647;
  fmaxz = -2147483647;
  nullvalue = -999;
  g2.reset(); // cached heights belong to the old grid
  return true;
}

double Tgrid::getItem(int64_t col, int64_t row) const {
  if (fcols == 0 || frows == 0) return 0;
  if (col < 0) col = 0;
  if (col >= fcols) col = fcols - 1;
  if (row < 0) row = 0;
  if (row >= frows) row = frows - 1;
  return gmem[size_t(row) * fcols + size_t(col)];
}

void Tgrid::setItem(int64_t col, int64_t row, double value) {
  if (col < 0 || row < 0 || col >= fcols || row >= frows) return;
  gmem[size_t(row) * fcols + size_t(col)] = value;
  if (value == nullvalue) {
    hasnulls = true;
    return;
  }
  if (value > fmaxz) fmaxz = value;
  if (value < fminz) fminz = value;
}

void Tgrid::updateMinMax() {
  fminz = 2147483647;
  fmaxz = -2147483647;
  for (double v : gmem) {
    if (v > fmaxz) fmaxz = v;
    if (v < fminz) fminz = v;
  }
}

double Tgrid::plainZ(int32_t col, int32_t row) const {
  // A plain grid's every node is its own: no column or row is taken as the
  // neighbour tile's first.
  const int64_t C = fcols, R = frows;
  auto z = [&](int64_t c, int64_t r) { return getItem(c, r); };
  auto W = [&](int64_t r) { return 2 * z(0, r) - z(1, r); };
  auto E = [&](int64_t r) { return 2 * z(C - 1, r) - z(C - 2, r); };
  auto S = [&](int64_t c) { return 2 * z(c, 0) - z(c, 1); };
  auto N = [&](int64_t c) { return 2 * z(c, R - 1) - z(c, R - 2); };
  auto corner = [](double z0, double h, double v) { return 2 * h - 2 * z0 + v; };
  if (col < 0) {
    if (row < 0) return corner(z(0, 0), W(0), S(0));
    if (row >= R) return corner(z(0, R - 1), W(R - 1), N(0));
    return W(row);
  }
  if (col >= C) {
    if (row < 0) return corner(z(C - 1, 0), E(0), S(C - 1));
    if (row >= R) return corner(z(C - 1, R - 1), E(R - 1), N(C - 1));
    return E(row);
  }
  if (row < 0) return S(col);
  if (row >= R) return N(col);
  return z(col, row);
}

double Tgrid::tiledZ(int32_t col, int32_t row) {
  // Tiles of 101, 201 ... columns repeat their neighbours' first column and
  // row as their last: those are read from the neighbour.
  int64_t C = fcols, R = frows;
  if (fcols % 100 == 1) {
    C--;
    R--;
  }
  // The neighbour of `from` on a side (0 north, 1 east, 2 south, 3 west),
  // asked for once where none is linked yet.
  auto neighbour = [this](Tgrid* from, int32_t side) {
    Tgrid*& slot = side == 0   ? from->nGrid
                   : side == 1 ? from->eGrid
                   : side == 2 ? from->sGrid
                               : from->wGrid;
    const TNotifyEvent& ask = side == 0   ? onNeedNgrid
                              : side == 1 ? onNeedEgrid
                              : side == 2 ? onNeedSgrid
                                          : onNeedWgrid;
    pendingGrid = side;
    if (!slot && ask) ask(from);
    return slot;
  };
  const int32_t across = col < 0 ? 3 : col >= C ? 1 : -1, along = row < 0 ? 2 : row >= R ? 0 : -1;
  const int64_t c = col < 0 ? col + C : col >= C ? col - C : col;
  const int64_t r = row < 0 ? row + R : row >= R ? row - R : row;
  // The tile of the column, then the tile of the node: across first, and
  // where that tile has no neighbour along, along first.
  Tgrid* column = across < 0 ? this : neighbour(this, across);
  Tgrid* g = column && along >= 0 ? neighbour(column, along) : column;
  Tgrid* line = nullptr; // the tile of the row
  if (!g && along >= 0) {
    line = neighbour(this, along);
    if (line && across >= 0) g = neighbour(line, across);
  }
  if (!g) {
    // Beyond the data: the surface runs on from the data's own edge as a
    // plain grid's does (the nearest tile's), not down to a height of 0.
    if (column) return column->plainZ(int32_t(c), row);
    if (line) return line->plainZ(col, int32_t(r));
    return plainZ(col, row);
  }
  double answer = g->getItem(c, r);
  if (answer == g->nullvalue && onOffWorld) {
    pendingz = 0;
    pendingx = fminx + double(c) * fstep;
    pendingy = fminy + double(r) * fstep;
    onOffWorld(this);
    answer = pendingz;
  }
  return answer;
}

double Tgrid::gridZ(int32_t col, int32_t row) {
  if (fcols == 0 || frows == 0) return 0;
  try {
    return onNeedNgrid ? tiledZ(col, row) : plainZ(col, row);
  } catch (...) {
    return 0;
  }
}

void Tgrid::makeSurface() {
  if (!g2)
    g2 = std::make_unique<TgridGeom2>(
        fstep, [this](TgridGeom2* s) { s->requestedZ = gridZ(s->col, s->row); });
}

double Tgrid::CurvedZ(double col, double row) {
  makeSurface();
  g2->floorCells = true;
  g2->smoothen = smoothen;
  return g2->getCurvedZ(col, row);
}

void Tgrid::keepCells() {
  makeSurface();
  if (g2->fixedNodes) return;
  g2->fixedNodes = true;
  g2->keepColumns(int32_t(std::min<uint32_t>(fcols + 2, 4096)));
  // The nodes the grid holds as its own read in place, as gridZ reads them
  // (in tiled mode a null marker is asked of onOffWorld).
  const bool tiled = bool(onNeedNgrid);
  const bool shared = tiled && fcols % 100 == 1;
  g2->held.nodes = gmem.data();
  g2->held.cols = int32_t(fcols) - shared, g2->held.rows = int32_t(frows) - shared;
  g2->held.stride = fcols;
  if (tiled && onOffWorld) g2->held.askFor = nullvalue;
}

bool Tgrid::GetZ(double x, double y, double& z) {
  // A grid of null markers alone (its extremes never set) has no height.
  if (fcols == 0 || frows == 0 || !(fstep > 0) || fmaxz < fminz) return false;
  const double wx = std::isnan(fedgex) ? fminx - 1 : std::min(fedgex, fminx - 1);
  const double sy = std::isnan(fedgey) ? fminy - 1 : std::min(fedgey, fminy - 1);
  if (!(x >= wx && x <= fmaxx + 1 && y >= sy && y <= fmaxy + 1)) return false;
  z = CurvedZ((x - fminx) / fstep, (y - fminy) / fstep);
  return true;
}

bool Tgrid::holdsSlope(double x, double y) const {
  if (fcols == 0 || frows == 0 || !(fstep > 0) || fmaxz < fminz) return false;
  const double wx = std::isnan(fedgex) ? fminx : std::min(fedgex, fminx);
  const double sy = std::isnan(fedgey) ? fminy : std::min(fedgey, fminy);
  return x >= wx && x <= fmaxx && y >= sy && y <= fmaxy;
}

void Tgrid::slopeRun(int32_t n, const double* x, const double* y, double* z, double* slope,
                     double* bearing) {
  makeSurface();
  g2->floorCells = true;
  g2->smoothen = smoothen;
  // The run takes each place's cell by truncation, the single call by
  // floor: places whose west probe or row lies west or south of node (0, 0)
  // go one at a time.
  constexpr int32_t kStretch = 256;
  double cf[kStretch], rf[kStretch];
  double unused = 0;
  for (int32_t from = 0; from < n;) {
    const int32_t m = std::min(kStretch, n - from);
    int32_t k = 0;
    for (; k < m; ++k) {
      cf[k] = (x[from + k] - fminx) / fstep, rf[k] = (y[from + k] - fminy) / fstep;
      if (!(cf[k] - 0.001 >= 0 && rf[k] >= 0)) break;
    }
    if (k > 0) {
      g2->curvedRun(k, cf, rf, z + from, slope + from, bearing ? bearing + from : nullptr);
      from += k;
      continue;
    }
    z[from] = g2->getCurvedZ(cf[0], rf[0], slope[from], bearing ? bearing[from] : unused);
    ++from;
  }
}

bool Tgrid::GetZ(double x, double y, double& z, double& slope, double& bearing) {
  if (!holdsSlope(x, y)) return false;
  makeSurface();
  g2->floorCells = true;
  g2->smoothen = smoothen;
  z = g2->getCurvedZ((x - fminx) / fstep, (y - fminy) / fstep, slope, bearing);
  return true;
}

TplaneMin* Tgrid::getPlane(double x, double y, int32_t resolution) {
  if (fcols == 0 || frows == 0 || !(fstep > 0) || resolution < 1) return nullptr;
  if (!(x >= fminx && x <= fmaxx && y >= fminy && y <= fmaxy)) return nullptr;
  const double c = fstep / resolution;
  auto curved = [&](double px, double py) {
    return CurvedZ((px - fminx) / fstep, (py - fminy) / fstep);
  };
  const double z0 = curved(x, y);
  const double z1 = curved(x, y + c);
  const double z2 = curved(x + c, y);
  fPlane->init(x, y, z0, x, y + c, z1, x + c, y, z2);
  return fPlane.get();
}

TplaneMin* Tgrid::gridPlane(int32_t col, int32_t row) {
  const double z = getItem(col, row);
  const double zW = getItem(int64_t(col) - 1, row), zE = getItem(int64_t(col) + 1, row);
  const double zS = getItem(col, int64_t(row) - 1), zN = getItem(col, int64_t(row) + 1);
  const double x = fminx + col * fstep, y = fminy + row * fstep;
  fPlane->init(x, y, z, x - fstep, y, z + (zW - zE) / 2, x, y + fstep, z + (zN - zS) / 2);
  return fPlane.get();
}

void Tgrid::resample(Tgrid& newGrid, double newcellsize) {
  if (fcols == 0 || frows == 0) return;
  if (!(fstep > 0) || !(newcellsize > 0) || !std::isfinite(fstep) || !std::isfinite(newcellsize)) {
    newGrid.resize(0, 0, 0, 0, 0);
    seterr("cannot resample a grid of cell " + std::to_string(fstep) + " to a cell of " +
           std::to_string(newcellsize));
    return;
  }
  const double ratio = newcellsize / fstep;
  const double k = std::round(ratio);
  // A whole ratio beyond the grid's size keeps one node, as any other ratio.
  if (std::abs(ratio - k) > 1e-9 * std::max(1.0, ratio) || k < 1 ||
      k > double(std::max(fcols, frows))) {
    const double nc = std::trunc((fmaxx - fminx) / newcellsize) + 1;
    const double nr = std::trunc((fmaxy - fminy) / newcellsize) + 1;
    if (!(nc >= 1 && nr >= 1 && nc * nr <= double(1 << 28))) return;
    if (!newGrid.resize(uint32_t(nc), uint32_t(nr), fminx, fminy, newcellsize)) return;
    for (uint32_t r = 0; r < newGrid.frows; r++)
      for (uint32_t c = 0; c < newGrid.fcols; c++) {
        double z = 0;
        GetZ(fminx + c * newcellsize, fminy + r * newcellsize, z);
        newGrid.setItem(c, r, z);
      }
    return;
  }
  const uint32_t ki = uint32_t(k);
  if (!newGrid.resize((fcols - 1) / ki + 1, (frows - 1) / ki + 1, fminx, fminy, fstep * ki)) return;
  for (uint32_t r = 0; r < newGrid.frows; r++)
    for (uint32_t c = 0; c < newGrid.fcols; c++)
      newGrid.setItem(c, r, getItem(int64_t(c) * ki, int64_t(r) * ki));
}

bool Tgrid::GetIntersection(double& x, double& y, double& z, double x1, double y1, double z1,
                            double x2, double y2, double z2, double /*tolerance*/) {
  double s1 = 0, s2 = 0;
  if (!GetZ(x1, y1, s1) || !GetZ(x2, y2, s2)) return false;
  const double d1 = z1 - s1, d2 = z2 - s2;
  if (d1 * d2 > 0) return false;
  // An end on the surface is the crossing itself.
  if (d1 == 0 || d2 == 0) {
    x = d1 == 0 ? x1 : x2;
    y = d1 == 0 ? y1 : y2;
    z = d1 == 0 ? z1 : z2;
    return true;
  }
  bool below = d1 < 0;
  double u = 0, step = -1;
  double px = x1, py = y1, pz = z1, d = d1;
  // Each pass walks until the side changes, then turns back with a quarter
  // of the step; 60 passes bring the step below any double's resolution.
  for (int pass = 0; pass < 60; pass++) {
    step = -step / 4;
    for (int walk = 0; walk < 64; walk++) {
      u += step;
      px = x1 + u * (x2 - x1);
      py = y1 + u * (y2 - y1);
      pz = z1 + u * (z2 - z1);
      double s = 0;
      GetZ(px, py, s);
      d = pz - s;
      if ((d < 0) != below) break;
    }
    below = !below;
    if (std::abs(d) < 0.1) {
      x = px;
      y = py;
      z = pz;
      return true;
    }
  }
  return false;
}

} // namespace korvane
