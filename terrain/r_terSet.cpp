// Terrain sets: tiles, neighbour links and height queries (see r_terSet.h).
#include "terrain/r_terSet.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "graphics/r_georef.h"
#include "terrain/r_3d.h"
#include "terrain/r_terLite.h"
#include "platform/core/text_case.h"

namespace korvane {

TterTile::TterTile() = default;
TterTile::~TterTile() = default;

namespace {

std::string terSetStem(const std::string& file) {
  std::string s = file.substr(file.find_last_of('/') + 1);
  if (const size_t dot = s.find_last_of('.'); dot != std::string::npos) s.resize(dot);
  return s;
}

bool terSetHolds(const TterTile& t, double x, double y) {
  return x >= t.x1 && x <= t.x2 && y >= t.y1 && y <= t.y2;
}

// An imposed file answers inside its box alone.
bool terSetInFile(const TTerRead& r, double x, double y) {
  return x >= r.boxx1 && x <= r.boxx2 && y >= r.boxy1 && y <= r.boxy2;
}

// The loaded grid answers for its tile's whole box: a box edge to the east
// or north of the last node moves the grid's maximum to it (falseedge), and
// one less than a cell west or south of node (0, 0) (a grid whose nodes are
// cell centres) becomes the grid's answering edge there.
void terSetFitToBox(TterTile& t, Tgrid& g) {
  if (g.fmaxx != t.x2) {
    t.falseedge = true;
    g.fmaxx = t.x2;
    g.fmaxy = t.y2;
  } else {
    t.falseedge = false;
  }
  g.fedgex = t.x1 < g.fminx && g.fminx - t.x1 < g.fstep ? t.x1 : std::nan("");
  g.fedgey = t.y1 < g.fminy && g.fminy - t.y1 < g.fstep ? t.y1 : std::nan("");
}

} // namespace

TterSet::TterSet(const std::string& dir, const std::string& ext) {
  fext = ext;
  std::string lower = ext;
  asciiLowerInPlace(lower);
  ftype = lower == "ter" ? file_ter : osFileTypes().getFileType("a." + lower);
  fdir = dir;
  cellsize = 50;
  intensity = 100;
  option = ter_slope;
  smoothen = true;
  if (dir.empty()) return;
  TStrings names;
  osFiles().FileListWithSubdirs(dir, "", ext, names);
  bool first = true;
  for (const std::string& f : names) {
    auto t = std::make_unique<TterTile>();
    t->file = f;
    double a = 0, b = 0, c = 0, d = 0, cs = 0;
    int32_t cols = 0, rows = 0;
    if (OScalibration(terSetStem(f), a, b, c, d)) {
      t->x1 = a, t->y1 = b, t->x2 = c, t->y2 = d;
    } else if (TerBounds(f, a, b, c, d, cs, cols, rows) && std::isfinite(a) && std::isfinite(b) &&
               std::isfinite(c) && std::isfinite(d)) {
      t->x1 = a, t->y1 = b, t->x2 = c, t->y2 = d;
    }
    if (first) {
      x1 = t->x1, y1 = t->y1, x2 = t->x2, y2 = t->y2;
      first = false;
    } else {
      x1 = std::min(x1, t->x1), y1 = std::min(y1, t->y1);
      x2 = std::max(x2, t->x2), y2 = std::max(y2, t->y2);
    }
    files.push_back(std::move(t));
  }
}

TterSet::TterSet(const std::string& dbFile) {
  fterLite = std::make_unique<TterLite2>(dbFile);
  fIsSingle = true;
  intensity = 100;
  cellsize = 50;
  option = ter_slope;
  // The set reports the box of its data sets and the coarsest cell size.
  double a = 0, b = 0, c = 0, d = 0;
  if (fterLite->bounds(a, b, c, d)) {
    x1 = a, y1 = b, x2 = c, y2 = d;
    cellsize = fterLite->cellSize();
  }
}

TterSet::~TterSet() {
  clear();
  fterLite.reset();
}

void TterSet::clear() {
  fbandSets.clear();
  for (auto& t : files) freeGrid(*t);
  files.clear();
  fdir.clear();
  values.clear();
  lastG = -1;
}

TterTile* TterSet::getItem(int32_t index) {
  return index >= 0 && size_t(index) < files.size() ? files[size_t(index)].get() : nullptr;
}

int32_t TterSet::loadedGrids() const {
  int32_t n = 0;
  for (const auto& t : files) n += (t->grid ? 1 : 0) + (t->ter ? 1 : 0);
  return n;
}

void TterSet::freeGrid(TterTile& t) {
  for (Tgrid* g : {static_cast<Tgrid*>(t.grid.get()), static_cast<Tgrid*>(t.ter.get())}) {
    if (!g) continue;
    // Every link to the grid goes, not only its neighbours' links back: a
    // link is made on the asking grid alone.
    for (auto& o : files)
      for (Tgrid* n : {static_cast<Tgrid*>(o->grid.get()), static_cast<Tgrid*>(o->ter.get())}) {
        if (!n) continue;
        if (n->nGrid == g) n->nGrid = nullptr;
        if (n->sGrid == g) n->sGrid = nullptr;
        if (n->eGrid == g) n->eGrid = nullptr;
        if (n->wGrid == g) n->wGrid = nullptr;
      }
  }
  t.grid.reset();
  t.ter.reset();
}

void TterSet::initView(double vx1, double vy1, double vx2, double vy2) {
  if (fIsSingle) return;
  factive = true;
  for (size_t i = 0; i < files.size(); ++i) {
    TterTile& t = *files[i];
    const bool touches = !(t.x2 < vx1 || t.x1 > vx2 || t.y2 < vy1 || t.y1 > vy2);
    if (!touches && (t.grid || t.ter)) {
      freeGrid(t);
      if (lastG == int32_t(i)) lastG = -1;
    }
  }
}

std::unique_ptr<TterSet> TterSet::bandCopy() const {
  auto s = std::make_unique<TterSet>("", fext);
  s->fdir = fdir;
  s->ftype = ftype;
  s->cellsize = cellsize;
  s->x1 = x1, s->y1 = y1, s->x2 = x2, s->y2 = y2;
  for (const auto& t : files) {
    auto c = std::make_unique<TterTile>();
    c->file = t->file;
    c->x1 = t->x1, c->y1 = t->y1, c->x2 = t->x2, c->y2 = t->y2;
    s->files.push_back(std::move(c));
  }
  return s;
}

int64_t TterSet::loadBox(double bx1, double by1, double bx2, double by2) {
  int64_t nodes = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const TterTile& t = *files[i];
    if (t.x2 < bx1 || t.x1 > bx2 || t.y2 < by1 || t.y1 > by2) continue;
    const Tgrid* g = loadTile(int32_t(i));
    nodes += int64_t(g->cols()) * int64_t(g->rows());
  }
  return nodes;
}

void TterSet::bindEvents(Tgrid& g) {
  g.onNeedNgrid = [this](TzqObject* s) { needGrid(s, 0); };
  g.onNeedEgrid = [this](TzqObject* s) { needGrid(s, 1); };
  g.onNeedSgrid = [this](TzqObject* s) { needGrid(s, 2); };
  g.onNeedWgrid = [this](TzqObject* s) { needGrid(s, 3); };
  g.onOffWorld = [](TzqObject* s) { static_cast<Tgrid*>(s)->pendingz = 0; };
}

Tgrid* TterSet::tileGrid(int32_t i) const {
  const TterTile& t = *files[size_t(i)];
  if (ftype == file_ter) return t.ter.get();
  return t.grid.get();
}

Tgrid* TterSet::loadTile(int32_t i) {
  TterTile& t = *files[size_t(i)];
  Tgrid* g = nullptr;
  if (ftype == file_ter) {
    if (!t.ter) {
      t.ter = std::make_unique<TTer>();
      bindEvents(*t.ter);
      t.ter->setname(t.file);
    }
    g = t.ter.get();
  } else {
    if (!t.grid) {
      t.grid = std::make_unique<TArcGrid>();
      bindEvents(*t.grid);
      t.grid->setname(t.file);
    }
    g = t.grid.get();
  }
  terSetFitToBox(t, *g);
  g->keepCells(); // the tiles' heights are their files'
  return g;
}

Tgrid* TterSet::initGrid(int32_t i, Tgrid* asker) {
  TterTile& t = *files[size_t(i)];
  Tgrid* g = nullptr;
  if (dynamic_cast<TTer*>(asker)) {
    if (!t.ter) {
      t.ter = std::make_unique<TTer>();
      bindEvents(*t.ter);
      t.ter->setname(t.file);
    }
    g = t.ter.get();
  } else {
    if (!t.grid) {
      t.grid = std::make_unique<TArcGrid>();
      bindEvents(*t.grid);
      t.grid->setname(t.file);
      t.grid->fmaxy = t.y2;
      t.grid->fmaxx = t.x2;
    }
    g = t.grid.get();
  }
  terSetFitToBox(t, *g);
  g->keepCells(); // the tiles' heights are their files'
  return g;
}

void TterSet::needGrid(TzqObject* sender, int32_t side) {
  Tgrid* g = static_cast<Tgrid*>(sender);
  const double s = g->fstep;
  double px = 0, py = 0;
  switch (side) {
  case 0:
    px = g->fminx + 2 * s, py = g->fmaxy + 3 * s;
    break;
  case 1:
    px = g->fmaxx + 2 * s, py = g->fminy + 2 * s;
    break;
  case 2:
    px = g->fminx + 2 * s, py = g->fminy - 3 * s;
    break;
  default:
    px = g->fminx - 2 * s, py = g->fminy + 2 * s;
    break;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!terSetHolds(*files[i], px, py)) continue;
    Tgrid* n = initGrid(int32_t(i), g);
    if (n == g) continue; // never its own neighbour
    switch (side) {
    case 0:
      g->nGrid = n;
      break;
    case 1:
      g->eGrid = n;
      break;
    case 2:
      g->sGrid = n;
      break;
    default:
      g->wGrid = n;
      break;
    }
    return;
  }
}

bool TterSet::query(double x, double y, double& z, double* slope, double* bearing) {
  z = 0;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if (fIsSingle) {
    if (slope) return fterLite->ViewZ(x, y, z, *slope, *bearing);
    return fterLite->ViewZ(x, y, z);
  }
  if (imposedTer) {
    TTerRead& r = *imposedTer;
    if (!terSetInFile(r, x, y)) return false;
    return slope ? r.GetZ(x, y, z, *slope, *bearing) : r.getZ(x, y, z);
  }
  if (!factive) return false;
  auto ask = [&](Tgrid& g) {
    g.smoothen = smoothen;
    return slope ? g.GetZ(x, y, z, *slope, *bearing) : g.GetZ(x, y, z);
  };
  if (lastG >= 0 && size_t(lastG) < files.size()) {
    Tgrid* g = tileGrid(lastG);
    if (g && terSetHolds(*files[size_t(lastG)], x, y) && ask(*g)) return true;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!terSetHolds(*files[i], x, y)) continue;
    Tgrid* g = loadTile(int32_t(i));
    lastG = int32_t(i);
    if (ask(*g)) return true;
  }
  z = 0;
  return false;
}

bool TterSet::getZ(double x, double y, double& z) {
  return query(x, y, z, nullptr, nullptr);
}

bool TterSet::getZ(double x, double y, double& z, double& slope, double& bearing) {
  slope = bearing = 0;
  const bool ok = query(x, y, z, &slope, &bearing);
  if (!ok) slope = bearing = 0;
  return ok;
}

void TterSet::getRun(int32_t n, const double* x, const double* y, double* z, double* slope,
                     double* bearing, uint8_t* valid) {
  if (imposedTer && !fIsSingle) {
    // only inside the file's box, as getZ
    imposedTer->getRun(n, x, y, z, slope, bearing, valid, true);
    return;
  }
  if (!slope || fIsSingle) {
    double unused = 0;
    for (int32_t i = 0; i < n; ++i)
      valid[i] = slope ? getZ(x[i], y[i], z[i], slope[i], bearing ? bearing[i] : unused)
                       : getZ(x[i], y[i], z[i]);
    return;
  }
  // A folder's: each place's tile found as getZ finds it, then each stretch
  // of places that one tile answers read as one run of its surface.
  std::vector<Tgrid*> by(size_t(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) by[size_t(i)] = slopeTile(x[i], y[i]);
  for (int32_t i = 0; i < n;) {
    Tgrid* g = by[size_t(i)];
    int32_t e = i + 1;
    while (e < n && by[size_t(e)] == g) ++e;
    if (g) {
      g->smoothen = smoothen;
      g->slopeRun(e - i, x + i, y + i, z + i, slope + i, bearing ? bearing + i : nullptr);
    } else {
      std::fill(z + i, z + e, 0.0);
      std::fill(slope + i, slope + e, 0.0);
      if (bearing) std::fill(bearing + i, bearing + e, 0.0);
    }
    std::fill(valid + i, valid + e, uint8_t(g != nullptr));
    i = e;
  }
}

Tgrid* TterSet::slopeTile(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y) || !factive) return nullptr;
  if (lastG >= 0 && size_t(lastG) < files.size()) {
    Tgrid* g = tileGrid(lastG);
    if (g && terSetHolds(*files[size_t(lastG)], x, y) && g->holdsSlope(x, y)) return g;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!terSetHolds(*files[i], x, y)) continue;
    Tgrid* g = loadTile(int32_t(i));
    lastG = int32_t(i);
    if (g->holdsSlope(x, y)) return g;
  }
  return nullptr;
}

void TterSet::getHeightRun(int32_t n, const double* x, const double* y, double* z, uint8_t* valid) {
  if (imposedTer && !fIsSingle) {
    // the file's box either way: its heights do not depend on the slopes
    imposedTer->getRun(n, x, y, z, nullptr, nullptr, valid, true);
    return;
  }
  // A grid's or a database's plain height takes a wider box than the form
  // with the slope: the form with it.
  for (int32_t i = 0; i < n; ++i) {
    double slope = 0, bearing = 0;
    valid[i] = getZ(x[i], y[i], z[i], slope, bearing);
  }
}

double TterSet::gridZ(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0;
  if (fIsSingle) {
    double z = 0;
    return fterLite->ViewZ(x, y, z) ? z : 0;
  }
  if (!factive) return 0;
  const double m = cellsize / 3;
  auto holds = [&](const TterTile& t) {
    return x >= t.x1 - m && x <= t.x2 + m && y >= t.y1 - m && y <= t.y2 + m;
  };
  // The node of the tile's own grid, counted from its first node (a cell's
  // width in from the tile's corner for a grid whose nodes are cell
  // centres); a tile that holds the place but not the node (a shared edge)
  // hands it to the next.
  auto node = [&](int32_t i, double& z) {
    Tgrid* g = tileGrid(i);
    if (!g) g = loadTile(i);
    if (!(g->fstep > 0)) return false;
    const double c = std::nearbyint((x - g->fminx) / g->fstep);
    const double r = std::nearbyint((y - g->fminy) / g->fstep);
    if (!(c >= 0 && r >= 0 && c < double(g->cols()) && r < double(g->rows()))) return false;
    z = g->getItem(int64_t(c), int64_t(r));
    lastG = i;
    return true;
  };
  double z = 0;
  if (lastG >= 0 && size_t(lastG) < files.size() && tileGrid(lastG) &&
      holds(*files[size_t(lastG)]) && node(lastG, z))
    return z;
  for (size_t i = 0; i < files.size(); ++i)
    if (holds(*files[i]) && node(int32_t(i), z)) return z;
  return 0;
}

bool TterSet::nodeOrigin(double& x, double& y) {
  x = x1, y = y1;
  if (fIsSingle || files.empty()) return false;
  const Tgrid* g = tileGrid(0);
  if (!g) g = loadTile(0);
  const TterTile& t = *files[0];
  const double k = g->fstep;
  if (!(k > 0) || g->cols() == 0 || g->rows() == 0) return false;
  // The nodes' offset from the tile's corner, within a cell: the same from
  // the set's corner, the tiles' corners lying on whole cells.
  auto within = [k](double v) { return v - std::floor(v / k) * k; };
  x = x1 + within(g->fminx - t.x1);
  y = y1 + within(g->fminy - t.y1);
  return true;
}

} // namespace korvane
