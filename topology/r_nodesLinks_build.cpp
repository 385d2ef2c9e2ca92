// Building and editing the node-and-link network: create, destroy, clear,
// MakeFromPolys2, MakeFromLines (drawing and lines), FindNode and its cell
// index, deleteLink, DeleteRedundantNodes, DeleteDangles, RemakeLinkLevels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <exception>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "geometry/r_Geom.h"
#include "topology/r_nodesLinks.h"

namespace korvane {

namespace {

// The key of a coordinate when there is no usable cell size: its bits, with
// -0 read as 0 so that equal values share a key.
int64_t exactKeyNL(double v) {
  if (v == 0) v = 0;
  int64_t k = 0;
  std::memcpy(&k, &v, sizeof k);
  return k;
}

int64_t cellIndexNL(double v, double size) {
  if (!(size > 0) || !std::isfinite(size)) return exactKeyNL(v);
  const double c = std::floor(v / size);
  if (!(c == c)) return 0;
  if (c > 4e18) return int64_t(4e18);
  if (c < -4e18) return -int64_t(4e18);
  return int64_t(c);
}

// Flat tables of a drawing's rings for MakeFromPolys2: ring r of polygon n is
// ringOf[n] + r, its points rings[...], its segment k has neighbour nb[segOf[..] + k].
struct TringTableNL {
  std::vector<int32_t> ringOf;         // first ring of each polygon; size count + 1
  std::vector<const Txyvalues*> rings; // every ring
  std::vector<int32_t> segOf;          // first segment of each ring; size rings + 1
  std::vector<int32_t> nb;             // polygon across each segment; -1 none
};

// Later polygons whose boxes meet a polygon's, from a uniform grid of boxes.
class TboxGridNL {
public:
  void build(const std::vector<boxrec>& boxes, double x1, double y1, double x2, double y2) {
    const size_t count = boxes.size();
    fx1 = x1;
    fy1 = y1;
    double w = x2 - x1, h = y2 - y1;
    const double n = std::max<double>(1, std::sqrt(double(count)));
    fcols = int32_t(std::clamp(n, 1.0, 2048.0));
    frows = fcols;
    fcw = w > 0 ? w / fcols : 1;
    fch = h > 0 ? h / frows : 1;
    if (!std::isfinite(fcw) || !std::isfinite(fch)) fcols = frows = 1;
    fcells.assign(size_t(fcols) * size_t(frows), {});
    fbig.clear();
    for (size_t i = 0; i < count; i++) {
      int32_t c1, r1, c2, r2;
      if (!range(boxes[i], c1, r1, c2, r2) || int64_t(c2 - c1 + 1) * int64_t(r2 - r1 + 1) > 256) {
        fbig.push_back(int32_t(i));
        continue;
      }
      for (int32_t r = r1; r <= r2; r++)
        for (int32_t c = c1; c <= c2; c++)
          fcells[size_t(r) * size_t(fcols) + size_t(c)].push_back(int32_t(i));
    }
    fseen.assign(count, -1);
  }
  // Polygons i > n whose boxes meet n's box (edges touching), ascending.
  void candidates(const std::vector<boxrec>& boxes, int32_t n, std::vector<int32_t>& out) {
    out.clear();
    const boxrec& b = boxes[size_t(n)];
    auto consider = [&](int32_t i) {
      if (i <= n || fseen[size_t(i)] == n) return;
      fseen[size_t(i)] = n;
      const boxrec& o = boxes[size_t(i)];
      if (getTrig().BoxesIntersect(b.left, b.bottom, b.right, b.top, o.left, o.bottom, o.right,
                                   o.top))
        out.push_back(i);
    };
    for (int32_t i : fbig) consider(i);
    int32_t c1, r1, c2, r2;
    if (range(b, c1, r1, c2, r2) && int64_t(c2 - c1 + 1) * int64_t(r2 - r1 + 1) <= 256) {
      for (int32_t r = r1; r <= r2; r++)
        for (int32_t c = c1; c <= c2; c++)
          for (int32_t i : fcells[size_t(r) * size_t(fcols) + size_t(c)]) consider(i);
    } else {
      for (int32_t i = n + 1; i < int32_t(boxes.size()); i++) consider(i);
    }
    std::sort(out.begin(), out.end());
  }

private:
  bool range(const boxrec& b, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2) const {
    const double a1 = (b.left - fx1) / fcw, a2 = (b.right - fx1) / fcw;
    const double b1 = (b.bottom - fy1) / fch, b2 = (b.top - fy1) / fch;
    if (!(std::isfinite(a1) && std::isfinite(a2) && std::isfinite(b1) && std::isfinite(b2)))
      return false;
    c1 = int32_t(std::clamp(std::floor(a1), 0.0, double(fcols - 1)));
    c2 = int32_t(std::clamp(std::floor(a2), 0.0, double(fcols - 1)));
    r1 = int32_t(std::clamp(std::floor(b1), 0.0, double(frows - 1)));
    r2 = int32_t(std::clamp(std::floor(b2), 0.0, double(frows - 1)));
    return c1 <= c2 && r1 <= r2;
  }
  double fx1 = 0, fy1 = 0, fcw = 1, fch = 1;
  int32_t fcols = 1, frows = 1;
  std::vector<std::vector<int32_t>> fcells;
  std::vector<int32_t> fbig; // boxes too large (or unusable) for the grid
  std::vector<int32_t> fseen;
};

// The segments of one polygon's rings, found by the start point: by a scan
// for small pairs, else through cells of the tolerance. Either way the match
// is the first in ring order, then segment order.
class TsegIndexNL {
public:
  // Readies the search of polygon i for a partner of `segsN` segments.
  void prepare(const TringTableNL& tb, int32_t i, double tol, int32_t segsN) {
    fi = i;
    const int32_t segsI =
        tb.segOf[size_t(tb.ringOf[size_t(i) + 1])] - tb.segOf[size_t(tb.ringOf[size_t(i)])];
    fcells.clear();
    findexed = int64_t(segsI) * int64_t(segsN) > 4096 && tol > 0;
    if (!findexed) return;
    fsize = tol;
    for (int32_t ri = tb.ringOf[size_t(i)]; ri < tb.ringOf[size_t(i) + 1]; ri++) {
      const Txyvalues& p = *tb.rings[size_t(ri)];
      const int32_t ci = tb.segOf[size_t(ri) + 1] - tb.segOf[size_t(ri)];
      for (int32_t w = 0; w < ci; w++)
        fcells[key(p[size_t(w)].x, p[size_t(w)].y)].push_back({ri, w});
    }
  }
  // The first unmatched segment of polygon i running from p to q (each end
  // within the tolerance); false when there is none.
  bool find(const TringTableNL& tb, const Ttrig& t, int32_t i, const xyrec& p, const xyrec& q,
            int32_t& ri, int32_t& w) const {
    auto fits = [&](int32_t r, int32_t k) {
      const Txyvalues& pi = *tb.rings[size_t(r)];
      return tb.nb[size_t(tb.segOf[size_t(r)] + k)] < 0 && t.equal(pi[size_t(k)], p) &&
             t.equal(pi[size_t(k) + 1], q);
    };
    if (!findexed) {
      for (int32_t r = tb.ringOf[size_t(i)]; r < tb.ringOf[size_t(i) + 1]; r++) {
        const int32_t ci = tb.segOf[size_t(r) + 1] - tb.segOf[size_t(r)];
        for (int32_t k = 0; k < ci; k++)
          if (fits(r, k)) {
            ri = r;
            w = k;
            return true;
          }
      }
      return false;
    }
    bool found = false;
    const TkeyNL c = key(p.x, p.y);
    for (int64_t dy = -1; dy <= 1; dy++)
      for (int64_t dx = -1; dx <= 1; dx++) {
        auto it = fcells.find({c.ix + dx, c.iy + dy});
        if (it == fcells.end()) continue;
        for (const auto& [r, k] : it->second)
          if ((!found || r < ri || (r == ri && k < w)) && fits(r, k)) {
            ri = r;
            w = k;
            found = true;
          }
      }
    return found;
  }

private:
  struct TkeyNL {
    int64_t ix, iy;
    bool operator==(const TkeyNL& o) const { return ix == o.ix && iy == o.iy; }
  };
  struct THashNL {
    size_t operator()(const TkeyNL& k) const {
      uint64_t h = uint64_t(k.ix) * 0x9E3779B97F4A7C15ull;
      h ^= uint64_t(k.iy) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
      return size_t(h ^ (h >> 31));
    }
  };
  TkeyNL key(double x, double y) const { return {cellIndexNL(x, fsize), cellIndexNL(y, fsize)}; }
  int32_t fi = -1;
  bool findexed = false;
  double fsize = 0;
  std::unordered_map<TkeyNL, std::vector<std::pair<int32_t, int32_t>>, THashNL> fcells;
};

// A point rounded to the building tolerance, as a key.
struct TpointKeyNL {
  int64_t ix, iy;
  bool operator==(const TpointKeyNL& o) const { return ix == o.ix && iy == o.iy; }
};
struct TpointHashNL {
  size_t operator()(const TpointKeyNL& k) const {
    uint64_t h = uint64_t(k.ix) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(k.iy) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    return size_t(h ^ (h >> 31));
  }
};

// Appends a point unless it repeats the last one exactly.
void addPointNL(Txyvalues& run, const xyrec& p) {
  if (run.empty() || !(run.back() == p)) run.push_back(p);
}

// Runs a builder's work; a library or memory failure inside it ends as the
// error text of the network (which is emptied) instead of leaving it.
template <class F> bool guardedNL(TlinksLite& net, F&& work) {
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    net.clear();
    net.seterr(std::string("failed: ") + e.what());
    return false;
  }
}

// Esc pressed (the environment's abort flag); never without an environment.
bool abortedNL() {
  return cancelRequestedNow();
}

bool readIndexNL(const std::string& text, int32_t& out) {
  Tos& o = createOs();
  int32_t v = 0;
  out = o.StrToInt(o.Trim(text), v) ? v : 0;
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
TlinksLite::TlinksLite() : outer(std::make_unique<TgobArray>()) {}

TlinksLite::~TlinksLite() {
  clear();
}

int64_t TlinksLite::cellIndex(double v) const {
  return cellIndexNL(v, fcellSize);
}

namespace {
size_t cellHashNL(int64_t ix, int64_t iy) {
  uint64_t h = uint64_t(ix) * 0x9E3779B97F4A7C15ull;
  h ^= uint64_t(iy) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return size_t(h ^ (h >> 29));
}
} // namespace

TlinksLite::TcellSlot& TlinksLite::slotOf(int64_t ix, int64_t iy) {
  if (2 * (fcellsUsed + 1) > fcells.size()) {
    std::vector<TcellSlot> old;
    old.swap(fcells);
    fcells.assign(std::max<size_t>(64, old.size() * 2), TcellSlot{});
    fcellsUsed = 0;
    for (const TcellSlot& o : old)
      if (o.head) {
        TcellSlot& d = slotOf(o.ix, o.iy);
        d = o;
      }
  }
  const size_t mask = fcells.size() - 1;
  for (size_t i = cellHashNL(ix, iy) & mask;; i = (i + 1) & mask) {
    TcellSlot& s = fcells[i];
    if (!s.head) {
      s.ix = ix;
      s.iy = iy;
      fcellsUsed++;
      return s;
    }
    if (s.ix == ix && s.iy == iy) return s;
  }
}

TnodeLite* TlinksLite::cellHead(int64_t ix, int64_t iy) const {
  if (fcells.empty()) return nullptr;
  const size_t mask = fcells.size() - 1;
  for (size_t i = cellHashNL(ix, iy) & mask;; i = (i + 1) & mask) {
    const TcellSlot& s = fcells[i];
    if (!s.head) return nullptr;
    if (s.ix == ix && s.iy == iy) return s.head;
  }
}

void TlinksLite::indexNode(TnodeLite* n) {
  TcellSlot& s = slotOf(cellIndex(n->x), cellIndex(n->y));
  n->cellNext = s.head;
  s.head = n;
}

void TlinksLite::rebuildIndex() {
  fcells.clear();
  fcellsUsed = 0;
  fcellTol = getTrig().equality;
  fcellSize = fcellTol > 0 && std::isfinite(fcellTol) ? 8 * fcellTol : 0;
  if (!(std::isfinite(fcellSize) && fcellSize > 0)) fcellSize = 0;
  fcells.assign(64, TcellSlot{});
  while (fcells.size() < 2 * nodes.size() + 2) fcells.resize(fcells.size() * 2);
  for (auto& n : nodes)
    if (!n->dead) indexNode(n.get());
  findexValid = true;
}

void TlinksLite::clear() {
  for (auto& l : links) {
    l->start = nullptr;
    l->finish = nullptr;
  }
  links.clear();
  nodes.clear();
  levelNames.clear();
  fcells.clear();
  fcellsUsed = 0;
  findexValid = false;
}

TnodeLite* TlinksLite::FindNode(double& x, double& y) {
  const Ttrig& t = getTrig();
  if (!findexValid || fcellTol != t.equality) rebuildIndex();
  // Every node within the tolerance lies in the cells of the box two
  // tolerances round the point (the margin covers rounding): at most two
  // cells a side, as the cells are eight tolerances wide.
  const double m = fcellSize > 0 ? 2 * fcellTol : 0;
  const int64_t x0 = cellIndex(x - m), x1 = cellIndex(x + m);
  const int64_t y0 = cellIndex(y - m), y1 = cellIndex(y + m);
  TnodeLite* best = nullptr;
  for (int64_t cy = y0;; cy++) {
    for (int64_t cx = x0;; cx++) {
      for (TnodeLite* n = cellHead(cx, cy); n; n = n->cellNext)
        if (!n->dead && t.equal(x, n->x) && t.equal(y, n->y) && (!best || n->seq < best->seq))
          best = n;
      if (cx == x1) break;
    }
    if (cy == y1) break;
  }
  if (best) {
    x = best->x;
    y = best->y;
    return best;
  }
  nodes.push_back(std::make_unique<TnodeLite>(x, y));
  TnodeLite* n = nodes.back().get();
  n->seq = fnextSeq++;
  indexNode(n);
  return n;
}

TlinkLite* TlinksLite::newLink(Txyvalues&& xy) {
  links.push_back(std::make_unique<TlinkLite>());
  TlinkLite* l = links.back().get();
  l->xy = std::move(xy);
  l->index = int32_t(links.size() - 1);
  return l;
}

namespace {
// Finds or makes the nodes at both ends (the end points take their nodes'
// positions) and gives them the link's spokes.
void attachLinkNL(TlinksLite& net, TlinkLite* l) {
  xyrec& a = l->xy.front();
  l->start = net.FindNode(a.x, a.y);
  xyrec& b = l->xy.back();
  l->finish = net.FindNode(b.x, b.y);
  l->start->add(l, true);
  l->finish->add(l, false);
}
} // namespace

void TlinksLite::detachLink(TlinkLite* link) {
  if (link->start)
    link->start->delete_(link, true);
  else if (link->finish)
    link->finish->delete_(link, false);
}

void TlinksLite::compact() {
  const size_t nn = nodes.size();
  std::erase_if(links, [](const std::unique_ptr<TlinkLite>& l) { return l->dead; });
  std::erase_if(nodes, [](const std::unique_ptr<TnodeLite>& n) { return n->dead; });
  if (nodes.size() != nn) findexValid = false;
  for (size_t i = 0; i < links.size(); i++) links[i]->index = int32_t(i);
}

// ---------------------------------------------------------------------------
void TlinksLite::MakeFromPolys2(TgobArray& g) {
  setproc("MakeFromPolys2");
  ProcGuard guard(*this);
  if (!guardedNL(*this, [&] { buildFromPolys(g); })) guard.fail();
}

void TlinksLite::buildFromPolys(TgobArray& g) {
  resetCancel();
  clear();
  Ttrig& t = getTrig();
  double u = std::max(g.x2 - g.x1, g.y2 - g.y1) / 10000000.0;
  if (u > 0.01) u = 0.01;
  // A drawing without extent would leave the process comparing exactly
  // (0) or never equal (not a number): it gets the default tolerance.
  if (!(u > 0)) u = t.defEquality;
  t.equality = u;
  const int32_t count = g.getcount();

  // The rings and the neighbour table.
  TringTableNL tb;
  tb.ringOf.reserve(size_t(count) + 1);
  std::vector<boxrec> boxes(static_cast<size_t>(count));
  for (int32_t n = 0; n < count; n++) {
    tb.ringOf.push_back(int32_t(tb.rings.size()));
    const Tgob* ob = g.a[size_t(n)];
    if (!ob) {
      boxes[size_t(n)] = {1, -1, -1, 1}; // meets nothing
      continue;
    }
    boxes[size_t(n)] = {ob->x1, ob->y2, ob->x2, ob->y1};
    for (const Txyvalues& r : ob->xy) tb.rings.push_back(&r);
  }
  tb.ringOf.push_back(int32_t(tb.rings.size()));
  tb.segOf.reserve(tb.rings.size() + 1);
  int32_t segs = 0;
  for (const Txyvalues* r : tb.rings) {
    tb.segOf.push_back(segs);
    segs += std::max<int32_t>(0, int32_t(r->size()) - 1);
  }
  tb.segOf.push_back(segs);
  tb.nb.assign(size_t(segs), -1);

  // Matching: each later polygon whose box meets n's, each unmatched segment
  // of n against each unmatched segment of it running the other way; a match
  // is followed along n and back along the other ring.
  TboxGridNL grid;
  grid.build(boxes, g.x1, g.y1, g.x2, g.y2);
  std::vector<int32_t> cand;
  TsegIndexNL index;
  bool aborted = false;
  int32_t lastPc = -1;
  auto progress = [&](int32_t pc) {
    if (pc != lastPc) setpercent(pc);
    lastPc = pc;
  };
  for (int32_t n = 0; n + 1 < count && !aborted; n++) {
    if (abortedNL()) {
      aborted = true;
      break;
    }
    progress(int32_t(std::lround(double(n) * 50 / count)));
    grid.candidates(boxes, n, cand);
    for (int32_t i : cand) {
      index.prepare(tb, i, u,
                    tb.segOf[size_t(tb.ringOf[size_t(n) + 1])] -
                        tb.segOf[size_t(tb.ringOf[size_t(n)])]);
      for (int32_t rn = tb.ringOf[size_t(n)]; rn < tb.ringOf[size_t(n) + 1]; rn++) {
        if (abortedNL()) {
          aborted = true;
          break;
        }
        const Txyvalues& pn = *tb.rings[size_t(rn)];
        const int32_t sn = tb.segOf[size_t(rn)], cn = tb.segOf[size_t(rn) + 1] - sn;
        for (int32_t v = 0; v < cn; v++) {
          if (tb.nb[size_t(sn + v)] >= 0) continue;
          int32_t ri = 0, w = 0;
          if (!index.find(tb, t, i, pn[size_t(v) + 1], pn[size_t(v)], ri, w)) continue;
          const Txyvalues& pi = *tb.rings[size_t(ri)];
          const int32_t si = tb.segOf[size_t(ri)];
          tb.nb[size_t(sn + v)] = i;
          tb.nb[size_t(si + w)] = n;
          int32_t a = v + 1, b = w - 1;
          while (a < cn && b >= 0 && t.equal(pi[size_t(b)], pn[size_t(a) + 1]) &&
                 t.equal(pi[size_t(b) + 1], pn[size_t(a)])) {
            tb.nb[size_t(sn + a)] = i;
            tb.nb[size_t(si + b)] = n;
            a++;
            b--;
          }
        }
      }
      if (aborted) break;
    }
  }

  // Links: runs of one neighbour along each ring; stretches shared with an
  // earlier polygon were made with it.
  struct TrunNL {
    Txyvalues xy;
    int32_t right, left;
  };
  std::vector<TrunNL> pending;
  for (int32_t n = 0; n < count && !aborted; n++) {
    if (abortedNL()) {
      aborted = true;
      break;
    }
    progress(50 + int32_t(std::lround(double(n) * 40 / count)));
    for (int32_t r = tb.ringOf[size_t(n)]; r < tb.ringOf[size_t(n) + 1]; r++) {
      const Txyvalues& p = *tb.rings[size_t(r)];
      if (p.empty()) continue;
      const int32_t s0 = tb.segOf[size_t(r)], cs = tb.segOf[size_t(r) + 1] - s0;
      Txyvalues run;
      int32_t runId = -1;
      auto closeRun = [&](const xyrec& end) {
        if (run.empty()) return;
        addPointNL(run, end);
        // A run whose points all lie within the tolerance of its first one
        // would be a link from a node back to itself enclosing nothing; its
        // sides would start walks that give faces the wrong source polygon.
        bool extent = false;
        for (const xyrec& q : run)
          if (!t.equal(q, run.front())) {
            extent = true;
            break;
          }
        if (run.size() >= 2 && extent) pending.push_back({std::move(run), n, runId});
        run = Txyvalues();
      };
      for (int32_t v = 0; v < cs; v++) {
        const int32_t id = tb.nb[size_t(s0 + v)];
        if (id >= 0 && id < n) {
          closeRun(p[size_t(v)]);
          continue;
        }
        if (!run.empty() && id != runId) closeRun(p[size_t(v)]);
        addPointNL(run, p[size_t(v)]);
        runId = id;
      }
      closeRun(p.back());
    }
  }
  // A point that two runs pass through (or one run twice), such as the
  // corner where two gaps touch, is a node: the runs are split there so
  // that tracing can turn at it.
  {
    std::unordered_map<TpointKeyNL, int32_t, TpointHashNL> uses;
    auto keyOf = [&](const xyrec& p) {
      return TpointKeyNL{std::llround(p.x / u), std::llround(p.y / u)};
    };
    for (const TrunNL& r : pending) {
      const bool closed = r.xy.front() == r.xy.back();
      for (size_t k = closed ? 1 : 0; k < r.xy.size(); k++) uses[keyOf(r.xy[k])]++;
    }
    for (TrunNL& r : pending) {
      Txyvalues cur{r.xy.front()};
      for (size_t k = 1; k < r.xy.size(); k++) {
        cur.push_back(r.xy[k]);
        if (k + 1 < r.xy.size() && uses[keyOf(r.xy[k])] >= 2) {
          TlinkLite* l = newLink(std::move(cur));
          l->rightid = r.right;
          l->leftid = r.left;
          l->level = r.left >= 0 ? 1 : 0;
          attachLinkNL(*this, l);
          cur = Txyvalues{r.xy[k]};
        }
      }
      TlinkLite* l = newLink(std::move(cur));
      l->rightid = r.right;
      l->leftid = r.left;
      l->level = r.left >= 0 ? 1 : 0;
      attachLinkNL(*this, l);
    }
  }
  progress(90);
  tb = TringTableNL();
  progress(95);
  if (aborted || abortedNL()) return;
  DeleteRedundantNodes();
  fmaxLevel = 1;
  progress(98);
  makepolys(0);
}

// ---------------------------------------------------------------------------
void TlinksLite::MakeFromLines(TgobArray& g) {
  setproc("MakeFromLines");
  ProcGuard guard(*this);
  if (!guardedNL(*this, [&] {
        clear();
        TkeepEquality keep;
        getTrig().equality = tidyCoordinates(g);
        for (int32_t i = 0; i < g.getcount(); i++) {
          Tgob* ob = g.a[size_t(i)];
          if (!ob || ob->fobtype != o_line || ob->xy.empty() || ob->xy[0].size() < 2) continue;
          TlinkLite* l = newLink(Txyvalues(ob->xy[0]));
          attachLinkNL(*this, l);
          const std::string& cap = ob->fcaption;
          const size_t bar = cap.find('|');
          if (bar != std::string::npos) {
            readIndexNL(cap.substr(0, bar), l->rightIndex);
            readIndexNL(cap.substr(bar + 1), l->leftIndex);
          }
        }
      }))
    guard.fail();
}

void TlinksLite::MakeFromLines(TpolyXyValues& lines) {
  setproc("MakeFromLines");
  ProcGuard guard(*this);
  if (!guardedNL(*this, [&] { buildFromLines(lines, false); })) guard.fail();
}

void TlinksLite::MakeFromLines(TpolyXyValues&& lines) {
  setproc("MakeFromLines");
  ProcGuard guard(*this);
  if (!guardedNL(*this, [&] { buildFromLines(lines, true); })) guard.fail();
}

void TlinksLite::buildFromLines(TpolyXyValues& lines, bool take) {
  clear();
  TkeepEquality keep;
  getTrig().equality = tidyCoordinates(lines);
  const size_t count = lines.size();
  // A line repeating one already taken (the same points, either way round, as
  // where two lines overlap) is taken once: two links with one course would
  // enclose nothing and confuse the turns at their nodes. Per pair of end
  // nodes the last link taken between them (an open-addressed table), and
  // per link the one taken before it between the same nodes.
  struct TpairSlot {
    uint64_t key = 0;
    TlinkLite* last = nullptr; // nullptr: free
  };
  size_t cap = 64;
  while (cap < 2 * count + 2) cap *= 2;
  std::vector<TpairSlot> between(cap);
  const size_t mask = cap - 1;
  std::vector<TlinkLite*> sameAs; // by link index
  sameAs.reserve(count);
  links.reserve(links.size() + count);
  const size_t base = links.size();
  // The nodes found so far by their exact places: most ends are shared by
  // several lines, and an end lying exactly on a node found for that same
  // place would be given it again (later nodes come after it in list order,
  // and none dies here).
  size_t endCap = 64;
  while (endCap < count + 16) endCap *= 2;
  std::vector<TnodeLite*> ends(endCap, nullptr);
  size_t endsUsed = 0;
  auto endSlot = [&](double x, double y) {
    uint64_t h = uint64_t(exactKeyNL(x)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(exactKeyNL(y)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    const size_t mask = ends.size() - 1;
    size_t at = size_t(h) & mask;
    while (ends[at] && !(ends[at]->x == x && ends[at]->y == y)) at = (at + 1) & mask;
    return at;
  };
  auto nodeOf = [&](xyrec& p) {
    // A place that is no number or infinite meets nothing: FindNode decides.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return FindNode(p.x, p.y);
    size_t at = endSlot(p.x, p.y);
    if (TnodeLite* n = ends[at]) {
      p.x = n->x;
      p.y = n->y;
      return n;
    }
    const double x = p.x, y = p.y;
    TnodeLite* n = FindNode(p.x, p.y);
    // Kept only when the node stands at the place asked (a node elsewhere
    // is found again under its own place); -0 and 0 are one place.
    if (!(n->x == x && n->y == y)) return n;
    if (2 * (endsUsed + 1) > ends.size()) {
      std::vector<TnodeLite*> old(2 * ends.size(), nullptr);
      old.swap(ends);
      for (TnodeLite* o : old)
        if (o) ends[endSlot(o->x, o->y)] = o;
      at = endSlot(x, y);
    }
    ends[at] = n;
    endsUsed++;
    return n;
  };
  for (size_t i = 0; i < count; i++) {
    if (startPercent != finishPercent && osExists())
      progressAlone().percent(startPercent +
                              (finishPercent - startPercent) * double(i) / double(count));
    Txyvalues& xy = lines[i];
    if (xy.size() < 2) continue;
    TlinkLite* l = newLink(take ? std::move(xy) : Txyvalues(xy));
    l->start = nodeOf(l->xy.front());
    l->finish = nodeOf(l->xy.back());
    l->start->add(l, true);
    l->finish->add(l, false);
    const uint64_t a = l->start->seq, b = l->finish->seq;
    const uint64_t key = a < b ? (a << 32 | b) : (b << 32 | a);
    uint64_t h = key * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    size_t at = size_t(h) & mask;
    while (between[at].last && between[at].key != key) at = (at + 1) & mask;
    TpairSlot& slot = between[at];
    bool repeat = false;
    for (const TlinkLite* o = slot.last; o && !repeat;) {
      repeat = o->xy.size() == l->xy.size() &&
               (o->xy == l->xy || std::equal(o->xy.begin(), o->xy.end(), l->xy.rbegin()));
      o = sameAs[size_t(o->index) - base];
    }
    if (repeat) {
      detachLink(l);
      links.pop_back();
    } else {
      sameAs.push_back(slot.last);
      slot.key = key;
      slot.last = l;
    }
  }
}

// ---------------------------------------------------------------------------
void TlinksLite::deleteLink(TlinkLite* link) {
  size_t at = links.size();
  if (link && link->index >= 0 && size_t(link->index) < links.size() &&
      links[size_t(link->index)].get() == link)
    at = size_t(link->index);
  else
    for (size_t i = 0; i < links.size(); i++)
      if (links[i].get() == link) {
        at = i;
        break;
      }
  if (at == links.size()) {
    appcap("x");
    return;
  }
  if (link->start) link->start->delete_(link, true);
  links.erase(links.begin() + long(at));
  for (size_t i = at; i < links.size(); i++) links[i]->index = int32_t(i);
}

void TlinksLite::DeleteRedundantNodes() {
  for (size_t i = nodes.size(); i-- > 0;) {
    TnodeLite* nd = nodes[i].get();
    if (nd->dead || nd->spokes.size() != 2) continue;
    const TspokeLite s0 = nd->spokes[0], s1 = nd->spokes[1];
    if (s0.goingForward == s1.goingForward || s0.link == s1.link) continue;
    TlinkLite* e = s0.goingForward ? s1.link : s0.link; // ends here
    TlinkLite* s = s0.goingForward ? s0.link : s1.link; // starts here
    TnodeLite* far = s->finish;
    const int32_t k = far ? far->spokeOf(s, false) : -1;
    if (k < 0) {
      YoNumbers("delete redundant nodes", double(i), 0, double(k),
                far ? double(far->spokes.size()) : 0);
      continue;
    }
    getUtil().append(e->xy, s->xy);
    far->spokes[size_t(k)].link = e;
    e->finish = far;
    nd->spokes.clear();
    nd->dead = true;
    s->start = s->finish = nullptr;
    s->dead = true;
  }
  compact();
}

void TlinksLite::DeleteDangles() {
  bool deleted = true;
  while (deleted && !nodes.empty()) {
    deleted = false;
    for (size_t i = nodes.size(); i-- > 0;) {
      TnodeLite* nd = nodes[i].get();
      if (nd->dead) continue;
      if (nd->spokes.size() == 1) {
        TlinkLite* l = nd->spokes[0].link;
        detachLink(l);
        l->dead = true;
        deleted = true;
      }
      if (nd->spokes.empty()) nd->dead = true;
    }
    compact();
  }
}

void TlinksLite::RemakeLinkLevels() {
  fmaxLevel = -1;
  if (links.empty() || !onNeedLevel) return;
  for (auto& l : links) {
    onNeedLevel(l.get());
    fmaxLevel = std::max(fmaxLevel, l->level);
  }
}

} // namespace korvane
