// The coordinate grid and the network elements: tidyCoordinates (drawing and
// lines), spokeBearing, TnodeLite::add, delete_, spokeOf, TkeepEquality.
#include "topology/r_linkBase.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>

#include "drawing/r_Data.h"
#include "foundation/r_messages.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"

namespace korvane {

namespace {

// Steps across an extent: 2^32 - 1, so the lower corner is grid value 0 and
// the upper one grid value 4294967295.
constexpr double gridSteps = 4294967295.0;

// One axis of the grid: v -> round((v - min) * f) / f + min, halves to even.
struct TgridAxis {
  double min = 0;
  double f = 0; // 0: the axis has no extent and is not snapped

  void set(double lo, double hi) {
    min = lo;
    f = (hi > lo && std::isfinite(hi - lo)) ? gridSteps / (hi - lo) : 0;
  }
  double snap(double v) const {
    if (f == 0 || !std::isfinite(v)) return v;
    double q = std::nearbyint((v - min) * f);
    if (q < 0) q = 0;
    if (q > gridSteps) q = gridSteps;
    return double(uint32_t(q)) / f + min;
  }
  double step() const { return f > 0 ? 1 / f : 0; }
};

struct Tgrid {
  TgridAxis ax, ay;
  void set(double x1, double y1, double x2, double y2) {
    ax.set(x1, x2);
    ay.set(y1, y2);
  }
  void snap(xyrec& p) const {
    p.x = ax.snap(p.x);
    p.y = ay.snap(p.y);
  }
  void snap(double& x, double& y) const {
    x = ax.snap(x);
    y = ay.snap(y);
  }
  // The coarser axis's step; an axis without extent takes the other's, and a
  // grid without any extent the default equality tolerance, so the result
  // can always serve as the equality tolerance.
  double step() const {
    const double s = std::max(ax.step(), ay.step());
    if (s > 0 && std::isfinite(s)) return s;
    return getTrig().defEquality;
  }
};

// Snaps a line's points and merges those that fall on one grid point;
// whether the part is still long enough (a ring needs 4 points, a line 2).
// Repeats are judged on the grid alone, never by the equality tolerance in
// force: that may be coarser than the grid, and would move a line's end
// away from the node it shares with another line.
bool gridPart(const Tgrid& grid, Txyvalues& part, bool ring) {
  for (xyrec& p : part) grid.snap(p);
  size_t w = 0;
  for (size_t r = 0; r < part.size(); r++)
    if (w == 0 || !(part[r] == part[w - 1])) part[w++] = part[r];
  part.resize(w);
  return part.size() >= (ring ? 4u : 2u);
}

} // namespace

template <class Moves> auto* TgridOrigins::find(Moves& moves, const xyrec& p) {
  auto it = std::lower_bound(moves.begin(), moves.end(), p, [](const Tmove& m, const xyrec& q) {
    return m.to.x != q.x ? m.to.x < q.x : m.to.y < q.y;
  });
  return it != moves.end() && it->to == p ? &*it : nullptr;
}

double tidyCoordinates(TgobArray& g) {
  return tidyCoordinates(g, nullptr);
}

double tidyCoordinates(TgobArray& g, TgridOrigins* origins) {
  g.updateBounds();
  Tgrid grid;
  grid.set(g.x1, g.y1, g.x2, g.y2);
  if (origins) {
    // The moves of the vertices about to be snapped, by grid point; then any
    // vertex standing on one of those points already (a point object, or a
    // vertex the grid keeps) makes the point's origin ambiguous.
    std::vector<TgridOrigins::Tmove>& moves = origins->fmoves;
    moves.clear();
    auto snapped = [](const Tgob* ob) { return ob->fobtype == o_line || ob->fobtype == o_polyGon; };
    for (const Tgob* ob : g.a) {
      if (!ob || !snapped(ob)) continue;
      for (const Txyvalues& part : ob->xy)
        for (const xyrec& p : part) {
          xyrec q = p;
          grid.snap(q);
          if (!(q == p)) moves.push_back({q, p});
        }
    }
    auto before = [](const TgridOrigins::Tmove& a, const TgridOrigins::Tmove& b) {
      if (a.to.x != b.to.x) return a.to.x < b.to.x;
      if (a.to.y != b.to.y) return a.to.y < b.to.y;
      if (a.from.x != b.from.x) return a.from.x < b.from.x;
      return a.from.y < b.from.y;
    };
    std::sort(moves.begin(), moves.end(), before);
    size_t w = 0;
    for (size_t r = 0; r < moves.size(); r++) {
      if (w > 0 && moves[w - 1].to == moves[r].to) {
        if (!(moves[w - 1].from == moves[r].from)) moves[w - 1].several = true;
        continue;
      }
      moves[w++] = moves[r];
    }
    moves.resize(w);
    if (!moves.empty())
      for (const Tgob* ob : g.a) {
        if (!ob) continue;
        for (const Txyvalues& part : ob->xy)
          for (const xyrec& p : part) {
            if (snapped(ob)) {
              xyrec q = p;
              grid.snap(q);
              if (!(q == p)) continue;
            }
            if (TgridOrigins::Tmove* m = TgridOrigins::find(moves, p)) m->several = true;
          }
      }
  }
  int32_t n = 0;
  while (n < g.getcount()) {
    Tgob* ob = g.a[size_t(n)];
    if (!ob) {
      n++;
      continue;
    }
    if (ob->fobtype == o_line || ob->fobtype == o_polyGon) {
      const bool ring = ob->fobtype == o_polyGon;
      for (size_t k = ob->xy.size(); k-- > 0;)
        if (!gridPart(grid, ob->xy[k], ring)) ob->xy.erase(ob->xy.begin() + long(k));
    }
    if (ob->xy.empty() && ob->polyxy.empty()) {
      g.delete_(n);
      continue;
    }
    grid.snap(ob->x1, ob->y1);
    grid.snap(ob->x2, ob->y2);
    n++;
  }
  grid.snap(g.x1, g.y1);
  grid.snap(g.x2, g.y2);
  return grid.step();
}

bool TgridOrigins::restore(TgobArray& g) const {
  if (fmoves.empty()) return false;
  bool any = false;
  for (Tgob* ob : g.a) {
    if (!ob) continue;
    bool moved = false;
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part)
        if (const Tmove* m = find(fmoves, p); m && !m->several) {
          p = m->from;
          moved = true;
        }
    if (moved) ob->updateBounds(false);
    any = any || moved;
  }
  if (any) g.updateBounds();
  return any;
}

double tidyCoordinates(TpolyXyValues& lines) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  getLineman().bounds(x1, y1, x2, y2, lines);
  Tgrid grid;
  grid.set(x1, y1, x2, y2);
  for (size_t k = lines.size(); k-- > 0;)
    if (!gridPart(grid, lines[k], false)) lines.erase(lines.begin() + long(k));
  return grid.step();
}

double spokeBearing(double dx, double dy) {
  const Ttrig& t = getTrig();
  return t.in2pi(t.arcTan(dx, dy));
}

void TnodeLite::add(TlinkLite* link, bool goingForward) {
  double dx = 0, dy = 0;
  const Txyvalues& p = link->xy;
  if (p.size() >= 2) {
    if (goingForward) {
      dx = p[1].x - p[0].x;
      dy = p[1].y - p[0].y;
    } else {
      dx = p[p.size() - 2].x - p.back().x;
      dy = p[p.size() - 2].y - p.back().y;
    }
  }
  TspokeLite s;
  s.link = link;
  s.bearing = spokeBearing(dx, dy);
  s.goingForward = goingForward;
  size_t i = 0;
  while (i < spokes.size() && spokes[i].bearing < s.bearing) i++;
  spokes.insert(i, s);
}

int32_t TnodeLite::spokeOf(const TlinkLite* link, bool goingForward) const {
  for (size_t i = spokes.size(); i-- > 0;)
    if (spokes[i].link == link && spokes[i].goingForward == goingForward) return int32_t(i);
  return -1;
}

void TnodeLite::delete_(TlinkLite* link, bool goingForward) {
  const int32_t i = spokeOf(link, goingForward);
  if (i < 0) {
    yo("The network link to remove was not found at its node");
    return;
  }
  spokes.erase(size_t(i));
  // The end this spoke stood for lets go, then the other end's node removes
  // the spoke of the opposite direction: for a closed link both spokes sit
  // here, whichever of them the call named.
  if (goingForward && link->start == this) {
    link->start = nullptr;
    if (link->finish) link->finish->delete_(link, false);
  } else if (!goingForward && link->finish == this) {
    link->finish = nullptr;
    if (link->start) link->start->delete_(link, true);
  }
}

TspokeList& TspokeList::operator=(const TspokeList& o) {
  if (this != &o) {
    fsize = 0;
    append(o);
  }
  return *this;
}

void TspokeList::append(const TspokeList& o) {
  for (const TspokeLite& s : o) insert(fsize, s);
}

void TspokeList::release() {
  if (fdata != finline) delete[] fdata;
  fdata = finline;
  fcap = kInline;
  fsize = 0;
}

void TspokeList::insert(size_t at, const TspokeLite& s) {
  if (fsize == fcap) {
    const uint32_t cap = 2 * fcap;
    TspokeLite* more = new TspokeLite[cap];
    std::copy(fdata, fdata + fsize, more);
    if (fdata != finline) delete[] fdata;
    fdata = more;
    fcap = cap;
  }
  std::copy_backward(fdata + at, fdata + fsize, fdata + fsize + 1);
  fdata[at] = s;
  fsize++;
}

void TspokeList::erase(size_t at) {
  std::copy(fdata + at + 1, fdata + fsize, fdata + at);
  fsize--;
}

#if defined(__SANITIZE_ADDRESS__)
#define KV_LINK_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
#define KV_LINK_POOL 0
#endif
#endif
#if !defined(KV_LINK_POOL)
#define KV_LINK_POOL 1
#endif

#if KV_LINK_POOL
namespace {

// Blocks of one size carved from chunks, with a free list; when the last
// block in use comes back every chunk is freed, so the memory goes back as
// soon as the last network is gone and the next one starts on fresh chunks
// in the order it makes its records. Networks are built on the main thread,
// so the lock is all but never contended. Builds with the address sanitizer
// use the general heap, so that it keeps finding use after free.
class TblockPool {
public:
  explicit TblockPool(size_t size) : fsize((size + 15) / 16 * 16) {}
  void* take() {
    Tguard guard(fbusy);
    flive++;
    if (ffree) {
      Tfree* f = ffree;
      ffree = f->next;
      return f;
    }
    if (fnext == fend) {
      // Chunks grow from 64 blocks to 16,384, so small networks stay small.
      const size_t blocks = size_t(64) << std::min<size_t>(fchunks.size(), 8);
      char* c = static_cast<char*>(::operator new(blocks* fsize));
      fchunks.push_back(c);
      fnext = c;
      fend = c + blocks * fsize;
    }
    void* p = fnext;
    fnext += fsize;
    return p;
  }
  void give(void* p) {
    Tguard guard(fbusy);
    Tfree* f = static_cast<Tfree*>(p);
    f->next = ffree;
    ffree = f;
    if (--flive > 0) return;
    for (char* c : fchunks) ::operator delete(c);
    fchunks.clear();
    ffree = nullptr;
    fnext = fend = nullptr;
  }

private:
  struct Tfree {
    Tfree* next;
  };
  struct Tguard {
    explicit Tguard(std::atomic<bool>& b) : busy(b) {
      while (busy.exchange(true, std::memory_order_acquire))
        while (busy.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    ~Tguard() { busy.store(false, std::memory_order_release); }
    Tguard(const Tguard&) = delete;
    Tguard& operator=(const Tguard&) = delete;
    std::atomic<bool>& busy;
  };
  std::atomic<bool> fbusy{false};
  size_t fsize;
  size_t flive = 0;
  Tfree* ffree = nullptr;
  char* fnext = nullptr;
  char* fend = nullptr;
  std::vector<char*> fchunks;
};

// Made once and never destroyed: records may be freed during static
// destruction.
TblockPool& linkPool() {
  static TblockPool* pool = new TblockPool(sizeof(TlinkLite));
  return *pool;
}
TblockPool& nodePool() {
  static TblockPool* pool = new TblockPool(sizeof(TnodeLite));
  return *pool;
}

} // namespace

void* TlinkLite::operator new(size_t size) {
  return size == sizeof(TlinkLite) ? linkPool().take() : ::operator new(size);
}
void TlinkLite::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (size == sizeof(TlinkLite))
    linkPool().give(p);
  else
    ::operator delete(p);
}
void* TnodeLite::operator new(size_t size) {
  return size == sizeof(TnodeLite) ? nodePool().take() : ::operator new(size);
}
void TnodeLite::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (size == sizeof(TnodeLite))
    nodePool().give(p);
  else
    ::operator delete(p);
}

#else

void* TlinkLite::operator new(size_t size) {
  return ::operator new(size);
}
void TlinkLite::operator delete(void* p, size_t) noexcept {
  ::operator delete(p);
}
void* TnodeLite::operator new(size_t size) {
  return ::operator new(size);
}
void TnodeLite::operator delete(void* p, size_t) noexcept {
  ::operator delete(p);
}

#endif

TkeepEquality::TkeepEquality() : fsaved(getTrig().equality) {}

TkeepEquality::~TkeepEquality() {
  if (!fkeep) getTrig().equality = fsaved;
}

} // namespace korvane
