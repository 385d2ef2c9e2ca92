// TsnapIndex: the grid of segment boxes, its upkeep through the drawing's
// events, the point hit tests (doHit, hit, hitEdge, hitPoly) and segmentsIn.
#include "view/r_snapIndex.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data_hit.h"
#include "geometry/r_Geom.h"

namespace korvane {

namespace {

// Entry kinds: a segment of a line or polygon part, the box of a point-like
// object (a point, or a text of one point) and the box of a polygon (for the
// inside test).
enum : uint8_t { six_segment = 0, six_pointBox = 1, six_polyBox = 2 };

constexpr int64_t sixMaxCellsPerSide = 4096;
// The largest coordinate the geometry accepts (as its own check does).
constexpr double sixMaxCoordinate = 1e12;

bool sixUsable(double v) {
  return std::fabs(v) <= sixMaxCoordinate;
}

bool sixUsablePart(const Txyvalues& xy) {
  for (const xyrec& p : xy)
    if (!sixUsable(p.x) || !sixUsable(p.y)) return false;
  return true;
}

// The float nearest below or above a double (the box stays a superset).
float sixFloatDown(double v) {
  float f = float(v);
  if (double(f) > v) f = std::nextafter(f, -HUGE_VALF);
  return f;
}

float sixFloatUp(double v) {
  float f = float(v);
  if (double(f) < v) f = std::nextafter(f, HUGE_VALF);
  return f;
}

double sixDist(const xyrec& a, double x, double y) {
  const double dx = x - a.x, dy = y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool sixInSquare(double x, double y, const xyrec& p, double snap) {
  return std::fabs(p.x - x) <= snap && std::fabs(p.y - y) <= snap;
}

// Whether segment n of a part is the first hit of the line engine's
// PointOnLine(x, y, snap, xy, vertex, u) given that no earlier segment hit:
// the same tests in the same order with the same arithmetic. On success
// vertex, u and the hit point (hx, hy) are what that call leaves.
bool sixSegmentHit(TlineMan& lm, double x, double y, double snap, const Txyvalues& xy, int32_t n,
                   int32_t& vertex, double& u, double& hx, double& hy) {
  const int32_t last = int32_t(xy.size()) - 1;
  if (sixDist(xy[size_t(n)], x, y) <= snap) {
    vertex = n;
    u = 0;
    hx = xy[size_t(n)].x;
    hy = xy[size_t(n)].y;
    return true;
  }
  if (n == last - 1 && sixDist(xy[size_t(n) + 1], x, y) <= snap) {
    vertex = n + 1;
    u = 0;
    hx = xy[size_t(n) + 1].x;
    hy = xy[size_t(n) + 1].y;
    return true;
  }
  if (!(snap > 0)) return false;
  const xyrec& a = xy[size_t(n)];
  const xyrec& b = xy[size_t(n) + 1];
  double f = 0;
  if (!lm.PointOnLine(x, y, a.x, a.y, b.x, b.y, snap, f)) return false;
  vertex = n;
  if (f > 0 && f < 0.5 && sixInSquare(x, y, a, snap))
    f = 0;
  else if (f > 0.5 && f < 1 && sixInSquare(x, y, b, snap))
    f = 1;
  u = f;
  if (u == 1) {
    vertex++;
    u = 0;
  }
  if (vertex == last && xy.front() == xy.back()) vertex = 0;
  hx = lm.xc();
  hy = lm.yc();
  return true;
}

} // namespace

// The hooks put into the drawing's events: each marks the index stale (while
// it lives) and then calls the handler it replaced.
struct TsnapIndexState {
  bool dirty = true;
};

namespace {

struct SixDrawingHook {
  std::weak_ptr<TsnapIndexState> state;
  TgobArray::TdrawingEvent prev;
  void operator()(TgobArray* g) const {
    if (auto s = state.lock()) s->dirty = true;
    if (prev) prev(g);
  }
};

struct SixGobHook {
  std::weak_ptr<TsnapIndexState> state;
  TgobArray::TgobEvent prev;
  void operator()(Tgob* ob) const {
    if (auto s = state.lock()) s->dirty = true;
    if (prev) prev(ob);
  }
};

template <class Hook, class Event>
bool sixHooked(const Event& ev, const std::shared_ptr<TsnapIndexState>& state) {
  const Hook* h = ev.template target<Hook>();
  return h && h->state.lock() == state;
}

} // namespace

struct TsnapIndex::Impl {
  struct Entry {
    double x1, y1, x2, y2; // box, smaller corner first
    int32_t slot, part, vertex;
    uint8_t kind;
    double ax = 0, ay = 0, bx = 0, by = 0; // a segment's ends as indexed
  };
  // An entry as stored in a cell. Floats keep a cell's records in few cache lines: a segment's ends
  // rounded to the nearest float, a box's corners rounded outwards. Tests on
  // them allow for the rounding (fpad) and only ever pass too much: the exact
  // tests follow.
  struct CellRec {
    float ax, ay, bx, by;
    uint32_t idKind; // entry id + (kind << 30)
    int32_t slot;    // the entry's object
  };

  TgobArray* g = nullptr;
  std::shared_ptr<TsnapIndexState> state = std::make_shared<TsnapIndexState>();
  // The hooks as stored in the drawing's events, to see that they are still
  // there without touching the shared state.
  const void* hooks[4] = {nullptr, nullptr, nullptr, nullptr};
  int32_t builtCount = -1; // slots of the drawing when the grid was built
  int32_t nbuilds = 0;

  std::vector<Entry> entries; // in drawing order
  // Loose grids, each cell 4 times as wide as the level before. Each entry
  // lies in one cell, that of its box's centre, on the first level whose
  // cells are at least half as wide and tall as its box; a query widens its
  // box by each level's largest half-width and half-height of its entries.
  struct Level {
    double cs = 1;                  // cell size, world units
    int64_t nx = 0, ny = 0;         // cells
    double halfW = 0, halfH = 0;    // largest half-width and half-height held
    std::vector<int32_t> cellStart; // nx * ny + 1 offsets into cells
    std::vector<CellRec> cells;     // records per cell, ascending ids
    int64_t cellX(double x, double ox) const {
      return std::clamp<int64_t>(int64_t(std::floor((x - ox) / cs)), 0, nx - 1);
    }
    int64_t cellY(double y, double oy) const {
      return std::clamp<int64_t>(int64_t(std::floor((y - oy) / cs)), 0, ny - 1);
    }
  };
  std::vector<Level> levels;
  double ox = 0, oy = 0; // origin of the grids, world units
  double fpad = 0;       // largest rounding of a coordinate to a float

  // The entries of the current query, each as (id << 32) + slot, so that
  // sorting orders them by id and the slot needs no look-up.
  std::vector<int64_t> found;
  static int32_t idOf(int64_t key) { return int32_t(key >> 32); }
  static int32_t slotOf(int64_t key) { return int32_t(key & 0xFFFFFFFF); }

  // Whether the segment (ax, ay)-(bx, by) may lie within lim of (x, y).
  static bool mayHit(double ax, double ay, double bx, double by, double x, double y, double lim) {
    const double dx = bx - ax, dy = by - ay, den = dx * dx + dy * dy;
    double u = den > 0 ? ((x - ax) * dx + (y - ay) * dy) / den : 0;
    u = std::clamp(u, 0.0, 1.0);
    const double ex = ax + u * dx - x, ey = ay + u * dy - y;
    return ex * ex + ey * ey <= lim * lim;
  }
  void hook();
  void build();
  void ensure();
  // Fills `found` with the ids, ascending, of the entries whose boxes meet
  // the box (a superset: exact tests follow). withAreas adds polygon boxes.
  // With a point (x, y, snap) segments farther than snap from it are left out.
  void collect(double x1, double y1, double x2, double y2, bool withAreas,
               const double* point = nullptr);
};

void TsnapIndex::Impl::hook() {
  if (g->onChanged.target<SixDrawingHook>() == hooks[0] &&
      g->onAdd.target<SixGobHook>() == hooks[1] && g->onDelete.target<SixGobHook>() == hooks[2] &&
      g->onChangeArea.target<SixGobHook>() == hooks[3] && hooks[0])
    return;
  bool all = true;
  if (!sixHooked<SixDrawingHook>(g->onChanged, state)) {
    g->onChanged = SixDrawingHook{state, g->onChanged};
    all = false;
  }
  if (!sixHooked<SixGobHook>(g->onAdd, state)) {
    g->onAdd = SixGobHook{state, g->onAdd};
    all = false;
  }
  if (!sixHooked<SixGobHook>(g->onDelete, state)) {
    g->onDelete = SixGobHook{state, g->onDelete};
    all = false;
  }
  if (!sixHooked<SixGobHook>(g->onChangeArea, state)) {
    g->onChangeArea = SixGobHook{state, g->onChangeArea};
    all = false;
  }
  hooks[0] = g->onChanged.target<SixDrawingHook>();
  hooks[1] = g->onAdd.target<SixGobHook>();
  hooks[2] = g->onDelete.target<SixGobHook>();
  hooks[3] = g->onChangeArea.target<SixGobHook>();
  // Events may have been missed while a hook was away.
  if (!all) state->dirty = true;
}

void TsnapIndex::Impl::ensure() {
  hook();
  if (state->dirty || builtCount != g->getcount()) build();
}

void TsnapIndex::Impl::build() {
  entries.clear();
  const int32_t n = g->getcount();
  for (int32_t slot = 0; slot < n; ++slot) {
    const Tgob* ob = g->a[size_t(slot)];
    if (!ob) continue;
    auto addBox = [&](uint8_t kind) {
      const double bx1 = std::min(ob->x1, ob->x2), bx2 = std::max(ob->x1, ob->x2);
      const double by1 = std::min(ob->y1, ob->y2), by2 = std::max(ob->y1, ob->y2);
      if (!sixUsable(bx1) || !sixUsable(bx2) || !sixUsable(by1) || !sixUsable(by2)) return;
      entries.push_back({bx1, by1, bx2, by2, slot, 0, 0, kind});
    };
    if (hitsAsPoint(*ob)) {
      addBox(six_pointBox);
      continue;
    }
    if (ob->fobtype == o_polyGon) addBox(six_polyBox);
    for (size_t part = 0; part < ob->xy.size(); ++part) {
      const Txyvalues& p = ob->xy[part];
      // The line engine refuses a part with a point it cannot use.
      if (p.size() < 2 || !sixUsablePart(p)) continue;
      for (size_t v = 0; v + 1 < p.size(); ++v) {
        const xyrec& a = p[v];
        const xyrec& b = p[v + 1];
        entries.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                           std::max(a.y, b.y), slot, int32_t(part), int32_t(v), six_segment, a.x,
                           a.y, b.x, b.y});
      }
    }
  }

  // The grid: about one cell per entry over the extent of the entries.
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i == 0) {
      minx = e.x1, miny = e.y1, maxx = e.x2, maxy = e.y2;
      continue;
    }
    minx = std::min(minx, e.x1), miny = std::min(miny, e.y1);
    maxx = std::max(maxx, e.x2), maxy = std::max(maxy, e.y2);
  }
  const double w = maxx - minx, h = maxy - miny;
  const double count = double(std::max<size_t>(entries.size(), 1));
  // The finest cells about as wide as the mean spacing of the entries
  // (measured best on dense line work).
  double cs = (w > 0 && h > 0) ? 1.5 * std::sqrt(w * h / count) : std::max(w, h) / count;
  if (!(cs > 0)) cs = 1;
  ox = minx;
  oy = miny;
  // A float holds 24 significant bits: rounding moves a coordinate by at
  // most 2^-24 of its size.
  const double maxAbs =
      std::max({std::fabs(minx), std::fabs(maxx), std::fabs(miny), std::fabs(maxy), 1.0});
  fpad = maxAbs * 0x1p-23;

  levels.clear();
  for (;;) {
    Level L;
    L.cs = std::max(cs, std::max(w, h) / double(sixMaxCellsPerSide - 1));
    L.nx = std::min<int64_t>(int64_t(w / L.cs) + 1, sixMaxCellsPerSide);
    L.ny = std::min<int64_t>(int64_t(h / L.cs) + 1, sixMaxCellsPerSide);
    const bool last = L.nx <= 1 && L.ny <= 1;
    levels.push_back(std::move(L));
    if (last || levels.size() >= 12) break;
    cs = levels.back().cs * 4;
  }
  std::vector<int32_t> home(entries.size(), 0), levelOf(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const double hw = (e.x2 - e.x1) / 2, hh = (e.y2 - e.y1) / 2;
    size_t k = 0;
    while (k + 1 < levels.size() && (hw > levels[k].cs || hh > levels[k].cs)) ++k;
    Level& L = levels[k];
    L.halfW = std::max(L.halfW, hw);
    L.halfH = std::max(L.halfH, hh);
    levelOf[i] = int32_t(k);
    home[i] = int32_t(L.cellY(e.y1 + hh, oy) * L.nx + L.cellX(e.x1 + hw, ox));
  }
  for (Level& L : levels) L.cellStart.assign(size_t(L.nx * L.ny + 1), 0);
  for (size_t i = 0; i < entries.size(); ++i)
    levels[size_t(levelOf[i])].cellStart[size_t(home[i]) + 1]++;
  std::vector<std::vector<int32_t>> fills;
  for (Level& L : levels) {
    for (size_t c = 1; c < L.cellStart.size(); ++c) L.cellStart[c] += L.cellStart[c - 1];
    L.cells.assign(size_t(L.cellStart.back()), CellRec{});
    fills.emplace_back(L.cellStart.begin(), L.cellStart.end() - 1);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const uint32_t idKind = uint32_t(i) | (uint32_t(e.kind) << 30);
    Level& L = levels[size_t(levelOf[i])];
    L.cells[size_t(fills[size_t(levelOf[i])][size_t(home[i])]++)] =
        e.kind == six_segment
            ? CellRec{float(e.ax), float(e.ay), float(e.bx), float(e.by), idKind, e.slot}
            : CellRec{sixFloatDown(e.x1),
                      sixFloatDown(e.y1),
                      sixFloatUp(e.x2),
                      sixFloatUp(e.y2),
                      idKind,
                      e.slot};
  }
  builtCount = n;
  state->dirty = false;
  nbuilds++;
}

void TsnapIndex::Impl::collect(double x1, double y1, double x2, double y2, bool withAreas,
                               const double* point) {
  found.clear();
  if (entries.empty()) return;
  const double px = point ? point[0] : 0, py = point ? point[1] : 0;
  const double lim = point ? point[2] * (1 + 1e-9) + 3 * fpad : 0;
  for (const Level& L : levels) {
    if (L.cells.empty()) continue;
    // A margin for the rounding of the records and of the cell borders.
    const double pad = 2 * fpad + 1e-9 * L.cs + 1e-300;
    const double qx1 = x1 - pad, qy1 = y1 - pad, qx2 = x2 + pad, qy2 = y2 + pad;
    const int64_t cx1 = L.cellX(qx1 - L.halfW, ox), cx2 = L.cellX(qx2 + L.halfW, ox);
    const int64_t cy1 = L.cellY(qy1 - L.halfH, oy), cy2 = L.cellY(qy2 + L.halfH, oy);
    // The rows' ranges first, their records asked for at once, so that the
    // memory loads of a small query overlap.
    constexpr int64_t maxRows = 16;
    int32_t ranges[2 * maxRows];
    const int64_t rows = std::min(cy2 - cy1 + 1, maxRows);
    for (int64_t j = 0; j < rows; ++j)
      __builtin_prefetch(&L.cellStart[size_t((cy1 + j) * L.nx + cx1)]);
    for (int64_t j = 0; j < rows; ++j) {
      const int64_t cy = cy1 + j;
      ranges[2 * j] = L.cellStart[size_t(cy * L.nx + cx1)];
      ranges[2 * j + 1] = L.cellStart[size_t(cy * L.nx + cx2) + 1];
      if (ranges[2 * j] < ranges[2 * j + 1]) __builtin_prefetch(&L.cells[size_t(ranges[2 * j])]);
    }
    for (int64_t cy = cy1; cy <= cy2; ++cy) {
      const int64_t j = cy - cy1;
      const int32_t from = j < rows ? ranges[2 * j] : L.cellStart[size_t(cy * L.nx + cx1)];
      const int32_t to = j < rows ? ranges[2 * j + 1] : L.cellStart[size_t(cy * L.nx + cx2) + 1];
      for (int32_t k = from; k < to; ++k) {
        const CellRec& r = L.cells[size_t(k)];
        const int kind = int(r.idKind >> 30);
        const double rx1 = std::min(r.ax, r.bx), rx2 = std::max(r.ax, r.bx);
        const double ry1 = std::min(r.ay, r.by), ry2 = std::max(r.ay, r.by);
        if (!hitBoxesTouch(rx1, ry1, rx2, ry2, qx1, qy1, qx2, qy2)) continue;
        if (kind == six_polyBox && !withAreas) continue;
        if (point && kind == six_segment && !mayHit(r.ax, r.ay, r.bx, r.by, px, py, lim)) continue;
        found.push_back((int64_t(r.idKind & 0x3FFFFFFF) << 32) | r.slot);
      }
    }
  }
  std::sort(found.begin(), found.end());
}

// ---------------------------------------------------------------------------
TsnapIndex::TsnapIndex(TgobArray* g) : fimpl(std::make_unique<Impl>()) {
  fimpl->g = g;
}

TsnapIndex::~TsnapIndex() = default;

void TsnapIndex::setDrawing(TgobArray* g) {
  if (g == fimpl->g) return;
  // A fresh state: hooks left in the old drawing no longer reach this index.
  fimpl->state = std::make_shared<TsnapIndexState>();
  std::fill(std::begin(fimpl->hooks), std::end(fimpl->hooks), nullptr);
  fimpl->g = g;
  fimpl->builtCount = -1;
}

TgobArray* TsnapIndex::drawing() const {
  return fimpl->g;
}

void TsnapIndex::invalidate() {
  fimpl->state->dirty = true;
}

int32_t TsnapIndex::builds() const {
  return fimpl->nbuilds;
}

bool TsnapIndex::doHit(ThitList& list, double x, double y, double snap, bool withInside,
                       bool justOne, const TtypeSet& types) {
  TgobArray* g = fimpl->g;
  if (!g) {
    list.clear();
    return false;
  }
  if (!sixUsable(x) || !sixUsable(y) || !sixUsable(snap))
    return g->doHit(list, x, y, snap, withInside, justOne, types);
  fimpl->ensure();
  list.clear();
  g->hittest = 0;
  g->polyIn = -1;
  TlineMan& lm = getLineman();
  lm.snaptocorners = true;

  Impl& m = *fimpl;
  const double point[3] = {x, y, snap};
  m.collect(x - snap, y - snap, x + snap, y + snap, withInside, point);
  size_t k = 0;
  while (k < m.found.size()) {
    const int32_t slot = Impl::slotOf(m.found[k]);
    size_t end = k;
    while (end < m.found.size() && Impl::slotOf(m.found[end]) == slot) ++end;
    const size_t first = k;
    k = end;
    Tgob* ob = slot < g->getcount() ? g->a[size_t(slot)] : nullptr;
    if (!ob || ob->state == gob_hidden || !hitTypeWanted(types, ob->fobtype)) continue;
    if (justOne && list.count() > 0) break;
    if (!hitBoxesTouch(x - snap, y - snap, x + snap, y + snap, ob->x1, ob->y1, ob->x2, ob->y2))
      continue;
    const bool isText = ob->fobtype == o_text;
    if (hitsAsPoint(*ob)) {
      addPointHit(list, slot, *ob);
      continue;
    }
    bool near = false;
    int32_t donePart = -1; // the part whose first hit has been decided
    for (size_t i = first; i < end && !near; ++i) {
      const Impl::Entry& e = m.entries[size_t(Impl::idOf(m.found[i]))];
      if (e.kind != six_segment || e.part == donePart) continue;
      if (size_t(e.part) >= ob->xy.size()) continue;
      const Txyvalues& p = ob->xy[size_t(e.part)];
      if (size_t(e.vertex) + 1 >= p.size()) continue;
      int32_t vertex = 0;
      double u = 0, hx = 0, hy = 0;
      if (!sixSegmentHit(lm, x, y, snap, p, e.vertex, vertex, u, hx, hy)) continue;
      donePart = e.part;
      near = true;
      if (isText && u != 0 && ob->fHjustify != 32) break;
      addLineHit(list, slot, *ob, p, e.part, vertex, u, hx, hy);
    }
    if (withInside && !near && ob->fobtype == o_polyGon && lm.inPolygon(x, y, ob->xy)) {
      g->polyIn = slot;
      Thitrec* h = addHitRecord(list, slot, *ob, hittest_inside);
      h->x = x;
      h->y = y;
    }
  }
  g->hittest |= tagHits(list, *g);
  return list.count() > 0;
}

bool TsnapIndex::hit(double x, double y, double snap) {
  if (!fimpl->g) return false;
  return doHit(fimpl->g->hits(), x, y, snap, true, false,
               typeSet({o_point, o_line, o_polyGon, o_text}));
}

bool TsnapIndex::hitEdge(double x, double y, double snap) {
  if (!fimpl->g) return false;
  return hitEdge(fimpl->g->hits(), x, y, snap);
}

bool TsnapIndex::hitEdge(ThitList& list, double x, double y, double snap) {
  return doHit(list, x, y, snap, false, false, typeSet({o_line, o_polyGon}));
}

int32_t TsnapIndex::hitPoly(double x, double y) {
  if (!fimpl->g) return -1;
  ThitList& list = fimpl->g->hits();
  if (!doHit(list, x, y, 0, true, true, typeSet({o_polyGon}))) return -1;
  return list.getitem(0)->index;
}

void TsnapIndex::segmentsIn(double x1, double y1, double x2, double y2, std::vector<TsegRef>& out) {
  out.clear();
  if (!fimpl->g) return;
  fimpl->ensure();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Impl& m = *fimpl;
  m.collect(x1, y1, x2, y2, false);
  for (int64_t key : m.found) {
    const Impl::Entry& e = m.entries[size_t(Impl::idOf(key))];
    if (e.kind != six_segment) continue;
    if (!hitBoxesTouch(e.x1, e.y1, e.x2, e.y2, x1, y1, x2, y2)) continue;
    const Tgob* ob = m.g->a[size_t(e.slot)];
    if (!ob || (ob->fobtype != o_line && ob->fobtype != o_polyGon)) continue;
    out.push_back({e.slot, e.part, e.vertex});
  }
}

} // namespace korvane
