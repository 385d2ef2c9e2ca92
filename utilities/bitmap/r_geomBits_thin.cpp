// Tr2v, the thinned pipeline: create, progress, checkMono, Thin (outline,
// Zhang-Suen thinning, corner removal with the junction mask),
// ThinnedToVec (tracing from junctions, then free traces, clean-up and
// output), convert on a bitmap and on a file, Open, and the temporary lines
// burnt into the image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "geometry/r_Geom.h"
#include "graphics/r_pixelRuns.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_bitMan.h"
#include "topology/r_nodesLinks.h"
#include "utilities/bitmap/r_geomBits.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

// Neighbours P2 .. P9 of a pixel: north, then clockwise.
constexpr int32_t kRingDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t kRingDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// The order in which a trace looks for its next pixel: N, E, S, W, NE, SE, SW, NW.
constexpr int32_t kNextDx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr int32_t kNextDy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

// Bit reads and writes of a one-bit bitmap, outside pixels background.
struct TmonoGB {
  TdibSection& bm;
  int32_t w, h;
  explicit TmonoGB(TdibSection& b) : bm(b), w(b.width()), h(b.height()) {}
  bool get(int32_t c, int32_t r) const {
    if (c < 0 || r < 0 || c >= w || r >= h) return false;
    return (bm.scanLine(r)[c >> 3] >> (7 - (c & 7))) & 1;
  }
  void set(int32_t c, int32_t r, bool v) {
    uint8_t& byte = bm.scanLine(r)[c >> 3];
    const uint8_t mask = uint8_t(0x80 >> (c & 7));
    byte = v ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
  }
};

// Outer ring less its holes, square world units, whatever the rings' turn.
double polyAreaGB(const TpolyXyValues& rings) {
  double a = 0;
  for (size_t i = 0; i < rings.size(); i++) {
    const Txyvalues& r = rings[i];
    double s = 0;
    for (size_t k = 0; k + 1 < r.size(); k++) s += r[k].x * r[k + 1].y - r[k + 1].x * r[k].y;
    a += (i == 0 ? 0.5 : -0.5) * std::fabs(s);
  }
  return a;
}

inline bool rowBitGB(const uint8_t* row, int32_t c, int32_t w) {
  return row && c >= 0 && c < w && ((row[c >> 3] >> (7 - (c & 7))) & 1);
}

// A copy of a one-bit bitmap's rows, outside pixels background.
struct TbitsGB {
  std::vector<uint8_t> bits; // h rows of ceil(w / 8) bytes, MSB leftmost
  int32_t w = 0, h = 0, row = 0;
  explicit TbitsGB(TdibSection& bm) : w(bm.width()), h(bm.height()), row((bm.width() + 7) / 8) {
    bits.resize(size_t(row) * size_t(h));
    for (int32_t r = 0; r < h; r++)
      std::memcpy(bits.data() + size_t(r) * size_t(row), bm.scanLine(r), size_t(row));
  }
  bool get(int32_t c, int32_t r) const {
    if (c < 0 || r < 0 || c >= w || r >= h) return false;
    return (bits[size_t(r) * size_t(row) + size_t(c >> 3)] >> (7 - (c & 7))) & 1;
  }
};

// Whether the thinned pixel (c, r) ends a line: one neighbour, or two that
// touch side to side (a staircase corner, which the corner pass removes).
bool lineEndGB(const TmonoGB& m, int32_t c, int32_t r) {
  int32_t n = 0, x[2] = {}, y[2] = {};
  for (int32_t i = 0; i < 8; i++) {
    if (!m.get(c + kRingDx[i], r + kRingDy[i])) continue;
    if (n == 2) return false;
    x[n] = c + kRingDx[i], y[n] = r + kRingDy[i];
    n++;
  }
  return n == 1 || (n == 2 && std::abs(x[0] - x[1]) + std::abs(y[0] - y[1]) == 1);
}

// The distance from (c, r) to the nearest background pixel of the stroke as
// given, searched out to 32 pixels.
double halfWidthGB(const TbitsGB& orig, int32_t c, int32_t r) {
  constexpr int32_t kReach = 32;
  double best = kReach;
  for (int32_t dy = -kReach; dy <= kReach; dy++)
    for (int32_t dx = -kReach; dx <= kReach; dx++) {
      const double d = std::hypot(double(dx), double(dy));
      if (d < best && !orig.get(c + dx, r + dy)) best = d;
    }
  return best;
}

// Whether the pixels of a walk's layer lie within one pixel of each other
// (one line, or the two pixels of a staircase step), not on two branches.
bool oneLineGB(const std::vector<std::pair<int32_t, int32_t>>& layer) {
  for (const auto& [ac, ar] : layer)
    for (const auto& [bc, br] : layer)
      if (std::abs(ac - bc) > 1 || std::abs(ar - br) > 1) return false;
  return layer.size() <= 2;
}

// Whether the branch from (ec, er) to the junction (jc, jr), seen[0, n),
// points out of a bend's outer corner: the two lines leaving the junction
// (walked out to twice the half width w there) both turn back from it, by
// 90 to maxTurn degrees; a line running on through the junction, as a
// letter's stem does above its bowl, meets it at some 180 degrees.
bool outerCornerGB(const TmonoGB& m, const std::vector<std::pair<int32_t, int32_t>>& seen, size_t n,
                   int32_t jc, int32_t jr, int32_t ec, int32_t er, double w, double maxTurn) {
  std::vector<std::pair<int32_t, int32_t>> walked(seen.begin(), seen.begin() + long(n)), layer,
      next;
  walked.push_back({jc, jr});
  layer.assign(1, {jc, jr});
  const int32_t steps = std::max(4, int32_t(std::lround(2 * w)));
  for (int32_t s = 0; s < steps; s++) {
    next.clear();
    for (const auto& [pc, pr] : layer)
      for (int32_t i = 0; i < 8; i++) {
        const std::pair<int32_t, int32_t> q{pc + kRingDx[i], pr + kRingDy[i]};
        if (!m.get(q.first, q.second) || std::find(walked.begin(), walked.end(), q) != walked.end())
          continue;
        walked.push_back(q);
        next.push_back(q);
      }
    if (next.empty()) break;
    layer.swap(next);
  }
  // The layer's two groups: the pixel farthest from the first, and those near each.
  if (layer.size() < 2) return false;
  const auto a = layer.front();
  auto b = a;
  for (const auto& p : layer)
    if (std::abs(p.first - a.first) + std::abs(p.second - a.second) >
        std::abs(b.first - a.first) + std::abs(b.second - a.second))
      b = p;
  if (std::abs(b.first - a.first) <= 1 && std::abs(b.second - a.second) <= 1) return false;
  const double sx = ec - jc, sy = er - jr;
  auto turn = [&](const std::pair<int32_t, int32_t>& p) {
    const double ax = p.first - jc, ay = p.second - jr;
    return std::atan2(std::fabs(sx * ay - sy * ax), sx * ax + sy * ay);
  };
  constexpr double kDeg = 3.14159265358979 / 180;
  const double ta = turn(a), tb = turn(b);
  return ta >= 90 * kDeg && tb >= 90 * kDeg && ta <= maxTurn * kDeg + 1e-9 &&
         tb <= maxTurn * kDeg + 1e-9;
}

// Parallel thinning leaves a short spur from a bend's centre line out to its
// outer corner, and erodes a thick stroke's end along with its sides, by
// about half the stroke's width. Each line end of the thinned image m is
// walked back along its line: an end that meets a junction within the
// stroke's width there and two pixels (orig, the stroke as given) is such a
// spur and goes, so that a bent stroke stays one line. An end whose
// last six pixels run as one line runs on, a pixel at a time, along the
// line's direction over them (the end less the mean of the pixels six steps
// along the line), through pixels of the stroke as given until the next
// would leave the stroke or touch any pixel of m but the last one added and
// its neighbours. Components and holes stay as they were.
void extendEndsGB(TmonoGB& m, const TbitsGB& orig) {
  constexpr int32_t kBack = 6, kSpur = 48;
  std::vector<std::pair<int32_t, int32_t>> ends, seen, layer, next;
  std::vector<size_t> layerStart;
  for (int32_t r = 0; r < m.h; r++)
    for (int32_t c = 0; c < m.w; c++)
      if (m.get(c, r) && lineEndGB(m, c, r)) ends.push_back({c, r});
  for (const auto& [ec, er] : ends) {
    if (!m.get(ec, er) || !lineEndGB(m, ec, er)) continue; // an earlier end changed this one
    seen.assign(1, {ec, er});
    layer = seen;
    layerStart.assign(1, 0);
    int32_t steps = 0, split = -1;
    std::vector<std::pair<int32_t, int32_t>> atBack;
    for (; steps < kSpur; steps++) {
      next.clear();
      for (const auto& [pc, pr] : layer)
        for (int32_t i = 0; i < 8; i++) {
          const std::pair<int32_t, int32_t> q{pc + kRingDx[i], pr + kRingDy[i]};
          if (!m.get(q.first, q.second) || std::find(seen.begin(), seen.end(), q) != seen.end())
            continue;
          seen.push_back(q);
          next.push_back(q);
        }
      if (next.empty()) break;
      if (!oneLineGB(next)) {
        split = steps;
        break;
      }
      layerStart.push_back(seen.size() - next.size());
      layer.swap(next);
      if (steps + 1 == kBack) atBack = layer;
    }
    if (split >= 1) {
      // layer holds the junction's pixels, split + 1 steps from the end; the
      // pixels before it are the branch.
      const auto [jc, jr] = layer.front();
      const double wJ = halfWidthGB(orig, jc, jr);
      // A spur reaches at most two pixels past the stroke's width there; one
      // shorter than the width may run on straight from one of the lines
      // (thinning leaves those at bends of thin strokes), a longer one turns
      // back from both, unlike a stem's end above a bowl.
      const double maxTurn = double(split) < 2 * wJ ? 180 : 172;
      if (double(split) <= 2 * wJ + 2 &&
          outerCornerGB(m, seen, layerStart.back(), jc, jr, ec, er, wJ, maxTurn)) {
        for (size_t k = 0; k < layerStart.back(); k++) m.set(seen[k].first, seen[k].second, false);
        continue;
      }
    }
    if (split >= 0 && split < kBack) continue;
    if (atBack.empty()) {
      if (steps < 2) continue;
      atBack = layer;
    }
    double mx = 0, my = 0;
    for (const auto& [pc, pr] : atBack) mx += pc, my += pr;
    double vx = ec - mx / double(atBack.size()), vy = er - my / double(atBack.size());
    const double major = std::max(std::fabs(vx), std::fabs(vy));
    if (!(major > 0)) continue;
    vx /= major, vy /= major;
    double fx = ec, fy = er;
    int32_t lc = ec, lr = er;
    for (int32_t k = 0; k < m.w + m.h; k++) {
      fx += vx, fy += vy;
      const int32_t nc = int32_t(std::lround(fx)), nr = int32_t(std::lround(fy));
      if (!orig.get(nc, nr) || m.get(nc, nr)) break;
      bool touches = false;
      for (int32_t i = 0; i < 8 && !touches; i++) {
        const int32_t qc = nc + kRingDx[i], qr = nr + kRingDy[i];
        touches = m.get(qc, qr) && (std::abs(qc - lc) > 1 || std::abs(qr - lr) > 1);
      }
      if (touches) break;
      m.set(nc, nr, true);
      lc = nc, lr = nr;
    }
  }
}

} // namespace

Tr2v::Tr2v() : a(std::make_unique<TpolyPts>()), b(std::make_unique<TpolyPts>()) {
  getBitman();
}

Tr2v::~Tr2v() = default;

std::string Tr2v::reason() const {
  switch (error) {
  case 0:
    return std::string();
  case err_abort:
    return "stopped";
  case err_notmono:
    return "the image is not a monochrome, 8-bit or 24-bit bitmap";
  case err_empty:
    return "nothing was traced";
  case err_nopolys:
    return "no polygon could be made";
  case err_notcalibrated:
    return "file must be calibrated";
  case err_toolarge:
  case err_notread:
    return message.empty() ? std::string("the image cannot be read") : message;
  default:
    return "failed";
  }
}

void Tr2v::note(const std::string& text) {
  message = text;
  seterr(text);
}

// Reports progress once per percentage step: the caption's wording becomes
// the status, the percentage reaches onPercent (else `os`), and the busy
// window gets a chance to repaint. Pending input stays queued.
void Tr2v::progress(double fraction, const std::string& caption) {
  const int32_t p = int32_t(std::lround(fraction * 100));
  if (p == lastP) return;
  if (caption != lasts) {
    lasts = caption;
    os.setstatus(caption.empty() ? std::string() : osText().wd("actions", caption));
  }
  lastP = p;
  setpercent(p);
  os.ClearNull();
}

bool Tr2v::sizeOk(const TdibSection& bm) {
  if (bm.width() > r2vMaxSide || bm.height() > r2vMaxSide) {
    error = err_toolarge;
    note("the image is " + std::to_string(bm.width()) + " x " + std::to_string(bm.height()) +
         " pixels: at most " + std::to_string(r2vMaxSide) + " pixels a side can be converted");
    return false;
  }
  return true;
}

void Tr2v::checkMono(TdibSection& bm) {
  if (bm.bitCount() != 1 || !bm.ok()) return;
  std::vector<uint32_t>& pal = bm.palette();
  if (pal.size() < 2) pal.resize(2, 0);
  // Entry 0 with a red component: set bits are already the dark ones.
  if (((pal[0] >> 16) & 0xFF) != 0) return;
  const int32_t w = (bm.width() + 7) / 8;
  for (int32_t r = 0; r < bm.height(); r++) {
    uint8_t* row = bm.scanLine(r);
    for (int32_t i = 0; i < w; i++) row[i] = uint8_t(~row[i]);
  }
  pal[0] = 0xFFFFFF;
  pal[1] = 0x000000;
}

void Tr2v::Thin(TdibSection& bm, int32_t option) {
  resetCancel();
  if (bm.bitCount() != 1 || !bm.ok()) return;
  TmonoGB m(bm);
  const int32_t W = m.w, H = m.h;
  const int32_t w = (W + 7) / 8;
  if (option == 2) {
    bufRow = w;
    buf.assign(size_t(w) * size_t(H), 0);
  } else {
    fabort = false;
    checkMono(bm);
    if (withBounds) {
      for (int32_t c = 0; c < W; c++) m.set(c, 0, true), m.set(c, H - 1, true);
      for (int32_t r = 0; r < H; r++) m.set(0, r, true), m.set(W - 1, r, true);
    }
  }
  std::unique_ptr<TbitsGB> given;
  if (option == 1) given = std::make_unique<TbitsGB>(bm);
  std::vector<uint8_t> outCur(size_t(w), 0), outPrev(size_t(w), 0);
  bool finished = option != 1;
  bool removed = false;
  auto markJunction = [&](int32_t c, int32_t r) {
    buf[size_t(r) * size_t(w) + size_t(c >> 3)] |= uint8_t(0x80 >> (c & 7));
  };
  for (int32_t pass = 0;; pass++) {
    if (pass % 2 == 0) removed = false;
    for (int32_t r = 0; r < H; r++) {
      if (cancelRequestedNow()) break;
      if (option == 1)
        progress(double(r) / H, "Thinning - Pass " + std::to_string(pass + 1));
      else if (option == 2)
        progress(double(r) / H, "Finding corners ");
      std::fill(outCur.begin(), outCur.end(), 0);
      uint8_t* row = bm.scanLine(r);
      const uint8_t* up = r > 0 ? bm.scanLine(r - 1) : nullptr;
      const uint8_t* dn = r + 1 < H ? bm.scanLine(r + 1) : nullptr;
      for (int32_t byte = 0; byte < w; byte++) {
        if (row[byte] == 0) continue;
        for (int32_t k = 0; k < 8; k++) {
          const int32_t c = byte * 8 + k;
          if (c >= W) break;
          if (!((row[byte] >> (7 - k)) & 1)) continue;
          // P2 .. P9
          bool p[8];
          p[0] = rowBitGB(up, c, W);
          p[1] = rowBitGB(up, c + 1, W);
          p[2] = rowBitGB(row, c + 1, W);
          p[3] = rowBitGB(dn, c + 1, W);
          p[4] = rowBitGB(dn, c, W);
          p[5] = rowBitGB(dn, c - 1, W);
          p[6] = rowBitGB(row, c - 1, W);
          p[7] = rowBitGB(up, c - 1, W);
          const bool P2 = p[0], P3 = p[1], P4 = p[2], P5 = p[3], P6 = p[4], P7 = p[5], P8 = p[6],
                     P9 = p[7];
          int32_t B = 0, A = 0;
          for (int32_t i = 0; i < 8; i++) {
            B += p[i];
            if (!p[i] && p[(i + 1) & 7]) A++;
          }
          bool keep = true;
          if (option == 0) {
            keep = !P8 || !P2 || !P4 || !P6;
          } else if (option == 1) {
            // Zhang and Suen (1984) with Lü and Wang's correction (1986): a
            // pixel needs three neighbours, not two, to go, so that diagonal
            // strokes two pixels thick stay connected and line ends stay;
            // the ends of thick strokes are run on afterwards (extendEndsGB).
            if (A == 1 && B >= 3 && B <= 6) {
              const bool cond = pass % 2 == 0 ? (P2 + P4 + P6 < 3 && P4 + P6 + P8 < 3)
                                              : (P2 + P4 + P8 < 3 && P2 + P6 + P8 < 3);
              if (cond) {
                keep = false;
                removed = true;
              }
            }
          } else {
            bool clear = false;
            if (B == 0) {
              clear = true;
            } else if (B == 2) {
              clear = (P2 && P4) || (P4 && P6) || (P6 && P8) || (P8 && P2);
            } else if (B >= 3) {
              struct Test {
                bool x, y, g1, g2, g3, g4;
              };
              const Test tests[4] = {{P2, P4, P6, P7, P8, false},
                                     {P4, P6, P2, P8, P9, false},
                                     {P6, P8, P2, P3, P4, false},
                                     {P8, P2, P4, P5, P6, false}};
              for (const Test& t : tests) {
                if (!(t.x && t.y)) continue;
                if (!t.g1 && !t.g2 && !t.g3 && !t.g4) {
                  clear = true;
                  break;
                }
                markJunction(c, r);
              }
              if (!clear && A > 2) markJunction(c, r);
            }
            if (clear) {
              m.set(c, r, false);
              // The row byte is re-read bit by bit: later pixels see the change.
            }
            continue;
          }
          if (keep) outCur[size_t(byte)] |= uint8_t(0x80 >> k);
        }
      }
      if (option != 2) {
        if (r > 0) std::memcpy(bm.scanLine(r - 1), outPrev.data(), size_t(w));
        if (r == H - 1)
          std::memcpy(bm.scanLine(r), outCur.data(), size_t(w));
        else
          std::swap(outCur, outPrev);
      }
    }
    if (pass % 2 == 1 && !removed) finished = true;
    if (finished || cancelRequestedNow()) break;
  }
  if (option == 1 && !cancelRequestedNow()) extendEndsGB(m, *given);
}

// ---- tracing ----

namespace {

struct TtracerGB {
  TmonoGB m;
  const std::vector<uint8_t>* junction; // none in the free pass
  int32_t jrow;
  TpolyPts& store;
  int32_t& failed;
  TtracerGB(TdibSection& bm, const std::vector<uint8_t>* j, int32_t jr, TpolyPts& s, int32_t& f)
      : m(bm), junction(j), jrow(jr), store(s), failed(f) {}

  bool isJunction(int32_t c, int32_t r) const {
    return (*junction)[size_t(r) * size_t(jrow) + size_t(c >> 3)] & (0x80 >> (c & 7));
  }

  // One start pixel: branches are traced until none is left, then S is cleared.
  void trace(int32_t sx, int32_t sy) {
    const bool free = junction == nullptr;
    const int64_t stepCap = int64_t(m.w) * int64_t(m.h) + 16;
    bool found = true;
    while (found) {
      bool first = true;
      found = false;
      int32_t px = sx, py = sy;
      int32_t row = -1;
      for (int64_t steps = 0;; steps++) {
        if (steps > stepCap) {
          failed++;
          break;
        }
        int32_t jx = -1, jy = -1;
        const int32_t rowLen = row >= 0 ? store.getRlength(row) : 0;
        if (found && !free) {
          for (int32_t i = 0; i < 8; i++) {
            const int32_t nx = px + kRingDx[i], ny = py + kRingDy[i];
            if (!m.get(nx, ny) || !isJunction(nx, ny)) continue;
            if (nx == sx && ny == sy && rowLen <= 2) continue;
            jx = nx, jy = ny;
            break;
          }
        }
        int32_t nx = -1, ny = -1;
        for (int32_t i = 0; i < 8; i++) {
          const int32_t cx = px + kNextDx[i], cy = py + kNextDy[i];
          if (!m.get(cx, cy)) continue;
          if (found && rowLen == 1 && std::abs(cx - sx) <= 1 && std::abs(cy - sy) <= 1) continue;
          nx = cx, ny = cy;
          break;
        }
        if (first && nx >= 0) {
          found = true;
          row = store.newRow();
          first = false;
          if (free && !(px == sx && py == sy)) m.set(px, py, false);
        } else if (!free || !(px == sx && py == sy)) {
          m.set(px, py, false);
        }
        if (found && !store.add(uint16_t(px), uint16_t(py))) {
          failed++;
          return;
        }
        if (found && jx >= 0) {
          if (!store.add(uint16_t(jx), uint16_t(jy))) failed++;
          break;
        }
        if (nx < 0) break;
        px = nx, py = ny;
      }
    }
    m.set(sx, sy, false);
  }
};

} // namespace

void Tr2v::traceJunctions(TdibSection& bm) {
  const int32_t W = bm.width(), H = bm.height();
  if (buf.size() != size_t(bufRow) * size_t(H) || bufRow != (W + 7) / 8) return;
  TtracerGB t(bm, &buf, bufRow, *a, failedTraces);
  for (int32_t r = 0; r < H; r++) {
    if (cancelRequestedNow()) break;
    progress(0.5 * r / H, "Making vectors");
    for (int32_t byte = 0; byte < bufRow; byte++) {
      if (buf[size_t(r) * size_t(bufRow) + size_t(byte)] == 0) continue;
      for (int32_t k = 0; k < 8; k++) {
        const int32_t c = byte * 8 + k;
        if (c >= W) break;
        if (!t.m.get(c, r) || !t.isJunction(c, r)) continue;
        t.trace(c, r);
      }
    }
  }
  a->setEndNode(a->rowcount() - 1);
}

void Tr2v::traceFree(TdibSection& bm) {
  const int32_t W = bm.width(), H = bm.height();
  const int32_t w = (W + 7) / 8;
  TtracerGB t(bm, nullptr, 0, *b, failedTraces);
  for (int32_t r = 0; r < H; r++) {
    if (cancelRequestedNow()) break;
    progress(0.5 + 0.5 * r / H, "Making vectors");
    const uint8_t* row = bm.scanLine(r);
    for (int32_t byte = 0; byte < w; byte++) {
      const uint8_t v = row[byte];
      if (v == 0) continue;
      for (int32_t k = 0; k < 8; k++) {
        const int32_t c = byte * 8 + k;
        if (c >= W) break;
        if ((v >> (7 - k)) & 1) t.trace(c, r);
      }
    }
  }
  b->setEndNode(b->rowcount() - 1);
}

// Short loops at junctions go, and with deleteDangles every row with a free
// end, until none is left.
void Tr2v::cleanUp() {
  auto withdraw = [](TpolyPts& s, int32_t i) {
    PointRec& row = s.a[size_t(i)];
    row.deleted = true;
    NodeRec& n1 = s.node[size_t(row.startNode)];
    if (n1.count > 0) n1.count--;
    NodeRec& n2 = s.node[size_t(row.endNode)];
    if (n2.count > 0) n2.count--;
  };
  for (int32_t i = 0; i < a->rowcount(); i++) {
    const PointRec& row = a->a[size_t(i)];
    if (row.count == 0 || row.count > 5) continue;
    uint16_t x1, y1, x2, y2;
    a->getXY(i, 0, x1, y1);
    a->getXY(i, int32_t(row.count) - 1, x2, y2);
    if (x1 == x2 && y1 == y2) withdraw(*a, i);
  }
  if (!deleteDangles) return;
  for (TpolyPts* s : {a.get(), b.get()}) {
    for (bool again = true; again;) {
      again = false;
      for (int32_t i = 0; i < s->rowcount(); i++) {
        const PointRec& row = s->a[size_t(i)];
        if (row.deleted || row.count == 0) continue;
        if (s->node[size_t(row.startNode)].count < 2 || s->node[size_t(row.endNode)].count < 2) {
          withdraw(*s, i);
          again = true;
        }
      }
    }
  }
}

void Tr2v::ThinnedToVec(TdibSection& bm, double leftx, double topy, double mp, TgobArray* g) {
  setproc("ThinnedToVec");
  ProcGuard guard(*this);
  resetCancel();
  a->clear();
  b->clear();
  failedTraces = 0;
  if (bm.bitCount() != 1 || !bm.ok() || !sizeOk(bm)) return;
  traceJunctions(bm);
  if (!cancelRequestedNow()) traceFree(bm);
  if (cancelRequestedNow()) return;
  cleanUp();
  if (failedTraces > 0) log(std::to_string(failedTraces) + " traces failed");
  if (!g) return;
  TlineMan& lm = getLineman();
  auto rowLine = [&](TpolyPts& s, int32_t i) {
    Txyvalues xy;
    const PointRec& row = s.a[size_t(i)];
    xy.reserve(row.count);
    for (uint32_t k = 0; k < row.count; k++) {
      uint16_t x, y;
      s.getXY(i, int32_t(k), x, y);
      xy.push_back(xyrec{leftx + (x + 0.5) * mp, topy - (y + 0.5) * mp});
    }
    return xy;
  };
  auto tooSmall = [&](const Txyvalues& xy) {
    return smallestPoly != 0 && lm.closed(xy) && !(std::fabs(lm.area(xy)) > smallestPoly);
  };
  TpolyXyValues lines;
  for (int32_t i = 0; i < b->rowcount(); i++)
    if (!b->a[size_t(i)].deleted && b->a[size_t(i)].count > 0) lines.push_back(rowLine(*b, i));
  lm.StitchLines(lines);
  for (Txyvalues& xy : lines) {
    if (xy.size() < 2 || tooSmall(xy)) continue;
    if (tidyLines) {
      if (!lm.resample(xy, 3 * mp, 10)) continue;
      lm.straighten(xy, 7);
      g->add(o_line, xy);
    } else if (lm.linelength(xy) > 0) {
      g->add(o_line, xy);
    }
  }
  // Rows traced from junctions join where only two of them meet: a bend's
  // corner pixels can mark a junction that no third line reaches.
  TpolyXyValues joined;
  for (int32_t i = 0; i < a->rowcount(); i++)
    if (!a->a[size_t(i)].deleted && a->a[size_t(i)].count > 0) joined.push_back(rowLine(*a, i));
  lm.StitchLines(joined);
  for (Txyvalues& xy : joined) {
    if (xy.size() < 2 || tooSmall(xy)) continue;
    if (tidyLines) {
      lm.resample(xy, 3 * mp, 10);
      lm.straighten(xy, 7);
    }
    g->add(o_line, xy);
  }
  progress(0, std::string());
}

// Each part of the borrowed drawing's lines and polygons is burnt black into
// the pixels that hold its points, each segment as an 8-connected run.
void Tr2v::burnTempLines(TdibSection& bm, double leftx, double topy, double mp) {
  if (!tempLines || !(mp > 0) || !bm.ok()) return;
  const int32_t W = bm.width(), H = bm.height();
  auto pix = [&](const xyrec& p, int64_t& c, int64_t& r) {
    const double fc = std::floor((p.x - leftx) / mp), fr = std::floor((topy - p.y) / mp);
    if (!std::isfinite(fc) || !std::isfinite(fr) || std::fabs(fc) > 1e9 || std::fabs(fr) > 1e9)
      return false;
    c = int64_t(fc), r = int64_t(fr);
    return true;
  };
  // A one-bit image takes the bit whose palette entry is black (the set bit
  // after checkMono); other depths their colour nearest to black.
  const std::vector<uint32_t>& pal = bm.palette();
  const bool mono = bm.bitCount() == 1;
  const bool blackIsSet = pal.size() < 2 || ((pal[0] >> 16) & 0xFF) != 0;
  auto burn = [&](int32_t x, int32_t y) {
    if (mono) {
      uint8_t& byte = bm.scanLine(y)[x >> 3];
      const uint8_t mask = uint8_t(0x80 >> (x & 7));
      byte = blackIsSet ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
    } else {
      bm.setPixel(x, y, 0);
    }
  };
  for (int32_t i = 0; i < tempLines->count(); i++) {
    Tgob* ob = tempLines->getItem(i);
    if (!ob || (ob->obType() != o_line && ob->obType() != o_polyGon)) continue;
    for (const Txyvalues& part : ob->xy) {
      int64_t c0 = 0, r0 = 0;
      bool have = false;
      for (const xyrec& p : part) {
        int64_t c = 0, r = 0;
        if (!pix(p, c, r)) {
          have = false;
          continue;
        }
        if (!have) {
          c0 = c, r0 = r;
          have = true;
        }
        forEachRunPixel(c0, r0, c, r, W, H, burn, 4 * 65536);
        c0 = c, r0 = r;
      }
    }
  }
}

bool Tr2v::convert(TdibSection& bm, double leftx, double topy, double mp, TgobArray* g) {
  setproc("convert");
  ProcGuard guard(*this);
  resetCancel();
  error = 0;
  message.clear();
  lastP = -1;
  if (bm.bitCount() != 1 || !bm.ok()) {
    error = err_notmono;
    note("the image is not monochrome");
    return false;
  }
  if (!sizeOk(bm)) return false;
  smallestPoly = smallestPolyPixels * mp * mp;
  burnTempLines(bm, leftx, topy, mp);
  if (cancelRequestedNow()) {
    error = err_abort;
    return false;
  }
  Thin(bm, 1);
  if (!cancelRequestedNow()) Thin(bm, 2);
  if (cancelRequestedNow() || !g) {
    error = err_abort;
    return false;
  }
  TgobArray out;
  ThinnedToVec(bm, leftx, topy, mp, &out);
  if (cancelRequestedNow()) {
    error = err_abort;
    return false;
  }
  if (failedTraces > 0)
    log(std::to_string(failedTraces) + " traces failed; the result may lack lines");
  if (out.count() == 0) {
    error = err_empty;
    g->clear();
    return false;
  }
  if (asPolys) buildPolys(out);
  if (error == 0 && out.count() == 0) error = err_nopolys;
  g->copy(out);
  return error == 0;
}

// Polygons from the traced lines through the node-and-link network; small
// polygons are absorbed into their largest neighbour.
void Tr2v::buildPolys(TgobArray& g) {
  if (!nal) nal = std::make_unique<TlinksLite>();
  TpolyXyValues lines;
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    if (ob && ob->obType() == o_line && !ob->xy.empty() && ob->xy[0].size() >= 2)
      lines.push_back(ob->xy[0]);
  }
  nal->clear();
  nal->MakeFromLines(std::move(lines));
  if (deleteDangles) nal->DeleteDangles();
  nal->DeleteRedundantNodes();
  auto disableSelfBorders = [this] {
    for (auto& l : nal->links)
      if (l && l->rightIndex == l->leftIndex) l->enabled = false;
  };
  if (RemoveSelfBorders || smallestPoly > 0) {
    TgobArray& polys = nal->allPolys();
    if (RemoveSelfBorders) disableSelfBorders();
    if (smallestPoly > 0) {
      const int32_t n = polys.count();
      std::vector<double> area(size_t(n), 0);
      std::vector<bool> absorbed(size_t(n), false);
      for (int32_t i = 0; i < n; i++)
        if (Tgob* p = polys.getItem(i)) area[size_t(i)] = polyAreaGB(p->xy);
      for (int32_t i = 0; i < n; i++) {
        if (!(area[size_t(i)] < smallestPoly)) continue;
        int32_t best = -1;
        for (auto& l : nal->links) {
          if (!l || !l->enabled) continue;
          int32_t other = -1;
          if (l->rightIndex == i)
            other = l->leftIndex;
          else if (l->leftIndex == i)
            other = l->rightIndex;
          if (other < 0 || other == i || other >= n || absorbed[size_t(other)]) continue;
          if (area[size_t(other)] <= 0) continue;
          if (best < 0 || area[size_t(other)] > area[size_t(best)]) best = other;
        }
        if (best < 0) continue;
        for (auto& l : nal->links)
          if (l && ((l->rightIndex == i && l->leftIndex == best) ||
                    (l->leftIndex == i && l->rightIndex == best)))
            l->enabled = false;
        absorbed[size_t(i)] = true;
        if (Tgob* p = polys.getItem(i)) p->state = gob_deleted;
      }
    }
    std::vector<TlinkLite*> off;
    for (auto it = nal->links.rbegin(); it != nal->links.rend(); ++it)
      if (*it && !(*it)->enabled) off.push_back(it->get());
    for (TlinkLite* l : off) nal->deleteLink(l);
    if (deleteDangles) nal->DeleteDangles();
    nal->DeleteRedundantNodes();
    if (RemoveSelfBorders) {
      nal->allPolys();
      disableSelfBorders();
    }
  }
  g.copy(nal->allPolys());
  if (!withIslands)
    for (int32_t i = 0; i < g.count(); i++)
      if (Tgob* p = g.getItem(i); p && p->xy.size() > 1) p->xy.resize(1);
}

// ---- files ----

namespace {

// Reads a calibrated one-bit image into bm, refusing what is not one bit or
// too large before any pixel is decoded.
bool loadMonoGB(Tr2v& r2v, const std::string& filename, TdibSection& bm, double& leftx,
                double& topy, double& mp) {
  int32_t width = 0, height = 0, depth = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!getBitman().calibrated(filename, width, height, depth, x1, y1, x2, y2, mp)) {
    r2v.error = err_notcalibrated;
    r2v.note("file must be calibrated");
    return false;
  }
  if (width > r2vMaxSide || height > r2vMaxSide) {
    r2v.error = err_toolarge;
    r2v.note("the image is " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels: at most " + std::to_string(r2vMaxSide) + " pixels a side can be converted");
    return false;
  }
  if (depth != 1) {
    r2v.error = err_notmono;
    r2v.note("the image is not monochrome");
    return false;
  }
  if (!readImage(filename, bm) || bm.bitCount() != 1) {
    r2v.error = err_notread;
    r2v.note("cannot read the image " + filename);
    bm.clear();
    return false;
  }
  if (bm.width() > r2vMaxSide || bm.height() > r2vMaxSide) {
    r2v.error = err_toolarge;
    r2v.note("the image is " + std::to_string(bm.width()) + " x " + std::to_string(bm.height()) +
             " pixels: at most " + std::to_string(r2vMaxSide) + " pixels a side can be converted");
    bm.clear();
    return false;
  }
  leftx = x1;
  topy = y2;
  return true;
}

} // namespace

bool Tr2v::convert(const std::string& filename, TgobArray& g) {
  setproc("convert");
  ProcGuard guard(*this);
  error = 0;
  message.clear();
  TdibSection bm;
  double leftx = 0, topy = 0, mp = 1;
  if (!loadMonoGB(*this, filename, bm, leftx, topy, mp)) return false;
  convert(bm, leftx, topy, mp, &g);
  return error == 0;
}

TdibSection* Tr2v::Open(const std::string& filename, double& leftx, double& topy, double& mp) {
  setproc("Open");
  ProcGuard guard(*this);
  fbm.reset();
  fabort = false;
  error = 0;
  message.clear();
  auto bm = std::make_unique<TdibSection>();
  if (!loadMonoGB(*this, filename, *bm, leftx, topy, mp)) return nullptr;
  fbm = std::move(bm);
  return fbm.get();
}

} // namespace korvane
