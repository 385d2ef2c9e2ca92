// TfloodOps: the boundary image, the flood under the pointer with its tint,
// and the click that cuts the flooded box into a polygon of the live drawing.
// Byte layouts read here: the 1-bit image has rows of bits, most significant
// bit first, padded to 4 bytes (bit set = white); the 8-bit image holds one
// grey value per pixel (0 boundary, 255 open, 128 flooded); the top and live
// bitmaps are 24-bit B, G, R rows padded to 4 bytes.
#include "view/r_floodTool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "geometry/r_Geom.h"
#include "graphics/r_pixelRuns.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "topology/r_PolyClip.h"
#include "topology/r_nodesLinks.h"
#include "view/r_liveMan.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

constexpr uint8_t kFloodOpen = 255;
constexpr uint8_t kFloodFilled = 128;

inline void floodSetBlack(TdibSection& m, int32_t x, int32_t y) {
  m.scanLine(y)[x >> 3] &= uint8_t(~(0x80u >> (x & 7)));
}

// Clips the segment to [-1, w] x [-1, h] (Liang-Barsky); false when it misses.
bool floodClipSeg(double& x0, double& y0, double& x1, double& y1, int32_t w, int32_t h) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 + 1, w - x0, y0 + 1, h - y0};
  for (int i = 0; i < 4; i++) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = ax;
  y0 = ay;
  return true;
}

// An 8-connected black run from a to b (Bresenham), clipped to the image.
void floodLine(TdibSection& m, TPoint a, TPoint b) {
  const int32_t w = m.width(), h = m.height();
  double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  if (!floodClipSeg(x0, y0, x1, y1, w, h)) return;
  forEachRunPixel(std::llround(x0), std::llround(y0), std::llround(x1), std::llround(y1), w, h,
                  [&m](int32_t x, int32_t y) { floodSetBlack(m, x, y); });
}

// Fills the rings (even-odd, pixel centres) black; the outlines are drawn apart.
void floodFillRings(TdibSection& m, const Tpoints& pts, const TiList& counts, int32_t partCount) {
  const int32_t w = m.width(), h = m.height();
  struct Edge {
    double x0, y0, x1, y1;
  };
  std::vector<Edge> edges;
  double ymin = 1e300, ymax = -1e300;
  size_t start = 0;
  for (int32_t p = 0; p < partCount; p++) {
    const size_t n = size_t(counts[size_t(p)]);
    for (size_t i = 0; i < n; i++) {
      const TPoint& a = pts[start + i];
      const TPoint& b = pts[start + (i + 1) % n];
      if (a.y == b.y) continue;
      edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y)});
      ymin = std::min({ymin, double(a.y), double(b.y)});
      ymax = std::max({ymax, double(a.y), double(b.y)});
    }
    start += n;
  }
  if (edges.empty()) return;
  const int32_t r0 = std::max(0, int32_t(std::floor(ymin))),
                r1 = std::min(h - 1, int32_t(std::ceil(ymax)));
  std::vector<double> xs;
  for (int32_t y = r0; y <= r1; y++) {
    const double yc = y + 0.5;
    xs.clear();
    for (const Edge& e : edges)
      if ((e.y0 <= yc) != (e.y1 <= yc))
        xs.push_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      const int32_t a = std::max(0, int32_t(std::ceil(xs[i] - 0.5)));
      const int32_t b = std::min(w - 1, int32_t(std::floor(xs[i + 1] - 0.5)));
      for (int32_t x = a; x <= b; x++) floodSetBlack(m, x, y);
    }
  }
}

// 4-connected span fill of the open pixels touching the seed.
void floodSpanFill(TdibSection& bm, int32_t sx, int32_t sy) {
  spanFill(
      bm.width(), bm.height(), sx, sy,
      [&bm](int32_t x, int32_t y) { return bm.scanLine(y)[x] == kFloodOpen; },
      [&bm](int32_t y, int32_t l, int32_t r) {
        std::memset(bm.scanLine(y) + l, kFloodFilled, size_t(r - l + 1));
      });
}

inline void floodMix(uint64_t& h, uint64_t v) {
  h ^= v;
  h *= 0x100000001b3ULL;
}

// Copies the live bitmap onto the top bitmap (a plain copy when alike).
void floodCopyBm(Tbitmap* from, Tbitmap* to) {
  if (!from || !to || from->Empty() || to->Empty()) return;
  if (from->Width() == to->Width() && from->Height() == to->Height() &&
      from->PixelFormat() == to->PixelFormat() &&
      from->Dib().sizeBytes() == to->Dib().sizeBytes()) {
    std::memcpy(to->Dib().bits(), from->Dib().bits(), from->Dib().sizeBytes());
    return;
  }
  to->Canvas().Draw(0, 0, *from);
}

} // namespace

TfloodOps::TfloodOps(TbackUpLive* b) : bul(b) {
  onMouseLeave = [this](TzqObject* s) { doMouseLeave(s); };
}

TfloodOps::~TfloodOps() = default;

TpolyAdd& TfloodOps::editor() {
  if (!polyadd && snapper && snapper->liveman())
    polyadd = dynamic_cast<TpolyAdd*>(snapper->liveman()->polyAdd.get());
  if (!polyadd) {
    if (!fownPolyAdd) fownPolyAdd = std::make_unique<TpolyAdd>();
    polyadd = fownPolyAdd.get();
  }
  return *polyadd;
}

uint64_t TfloodOps::signature() const {
  uint64_t h = 0xcbf29ce484222325ULL;
  auto mixD = [&h](double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    floodMix(h, u);
  };
  if (fview) {
    mixD(fview->centrex);
    mixD(fview->centrey);
    mixD(fview->mp());
    mixD(fview->mpy);
    mixD(fview->rotation);
    floodMix(h, uint64_t(uint32_t(fview->box.right)) << 32 | uint32_t(fview->box.bottom));
  }
  TgobArray* others = snapper ? snapper->others.get() : nullptr;
  for (TgobArray* d : {g, others}) {
    floodMix(h, d ? uint64_t(d->getcount()) : ~0ULL);
    if (!d) continue;
    for (int32_t i = 0; i < d->getcount(); i++) {
      Tgob* ob = d->getItem(i);
      if (!ob) continue;
      floodMix(h, uint64_t(ob->fobtype));
      for (const Txyvalues& part : ob->xy) {
        floodMix(h, part.size());
        for (const auto& p : part) {
          mixD(p.x);
          mixD(p.y);
        }
      }
    }
  }
  return h;
}

bool TfloodOps::boundaryStale() const {
  return !fbuilt || signature() != fsig;
}

void TfloodOps::redraw() {
  if (!fview) return;
  const int32_t w = fview->box.right, h = fview->box.bottom;
  if (w < 1 || h < 1) return;
  if (!bm) bm = std::make_unique<TdibSection>();
  if (!mono) mono = std::make_unique<TdibSection>();
  if (bm->width() != w || bm->height() != h || bm->bitCount() != 8) {
    if (!bm->create(w, h, 8) || !mono->create(w, h, 1)) {
      seterr("no memory for the boundary image");
      fbuilt = false;
      return;
    }
    auto& pal = bm->palette();
    pal.resize(256);
    for (uint32_t i = 0; i < 256; i++) pal[i] = i << 16 | i << 8 | i;
    mono->palette() = {0x000000, 0xFFFFFF};
  }
  std::memset(mono->bits(), 0xFF, mono->sizeBytes());
  Tpoints pts;
  TiList counts;
  int32_t npts = 0, nparts = 0;
  TgobArray* others = snapper ? snapper->others.get() : nullptr;
  for (TgobArray* d : {g, others}) {
    if (!d) continue;
    for (int32_t i = 0; i < d->getcount(); i++) {
      Tgob* ob = d->getItem(i);
      if (!ob) continue;
      if (ob->fobtype == o_line) {
        for (const Txyvalues& part : ob->xy) {
          if (!fview->screenXY(part, pts)) continue;
          for (size_t p = 0; p + 1 < pts.size(); p++) floodLine(*mono, pts[p], pts[p + 1]);
        }
      } else if (ob->fobtype == o_polyGon) {
        if (!fview->screenXY(ob->xy, pts, counts, npts, nparts)) continue;
        floodFillRings(*mono, pts, counts, nparts);
        size_t start = 0;
        for (int32_t p = 0; p < nparts; p++) {
          const size_t n = size_t(counts[size_t(p)]);
          for (size_t k = 0; k < n; k++) floodLine(*mono, pts[start + k], pts[start + (k + 1) % n]);
          start += n;
        }
      }
    }
  }
  fsig = signature();
  fbuilt = true;
  boundaryBuilds++;
}

void TfloodOps::floodAtCursor() {
  found = false;
  escaped = false;
  if (!fview) return;
  if (boundaryStale()) redraw();
  if (!fbuilt) return;
  const int32_t w = bm->width(), h = bm->height();
  // Each byte of the 1-bit image expands to 8 grey bytes through a table.
  static const auto expand = [] {
    std::array<uint64_t, 256> t{};
    for (uint32_t b = 0; b < 256; b++) {
      uint8_t px[8];
      for (uint32_t k = 0; k < 8; k++) px[k] = (b & (0x80u >> k)) ? kFloodOpen : 0;
      std::memcpy(&t[b], px, 8);
    }
    return t;
  }();
  const int32_t whole = w / 8;
  for (int32_t y = 0; y < h; y++) {
    const uint8_t* src = mono->scanLine(y);
    uint8_t* dst = bm->scanLine(y);
    for (int32_t i = 0; i < whole; i++) std::memcpy(dst + 8 * i, &expand[src[i]], 8);
    for (int32_t x = whole * 8; x < w; x++)
      dst[x] = (src[x >> 3] & (0x80u >> (x & 7))) ? kFloodOpen : 0;
  }
  floodSpanFill(*bm, fview->cursorx, fview->cursory);
  floodCopyBm(livebm, topbm);
  const bool tint = topbm && !topbm->Empty() && topbm->PixelFormat() == pf24bit &&
                    topbm->Width() >= w && topbm->Height() >= h;
  for (int32_t y = 0; y < h && !escaped; y++) {
    const uint8_t* row = bm->scanLine(y);
    const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(row, kFloodFilled, size_t(w)));
    if (!hit) continue;
    uint8_t* trow = tint ? topbm->Dib().scanLine(y) : nullptr;
    for (int32_t x = int32_t(hit - row); x < w; x++) {
      if (row[x] != kFloodFilled) continue;
      if (trow) {
        trow[3 * x] = uint8_t(std::lround(trow[3 * x] * 0.8));
        trow[3 * x + 1] = uint8_t(std::lround(trow[3 * x + 1] * 0.8));
      }
      if (!found) {
        extent = TRect{x, y, x, y};
        found = true;
      } else {
        extent.left = std::min(extent.left, x);
        extent.right = std::max(extent.right, x);
        extent.bottom = y;
      }
      if (!allowFloodToEdge && (x == 0 || y == 0 || x == w - 1 || y == h - 1)) {
        escaped = true;
        break;
      }
    }
  }
  if (escaped) {
    // A flood open to the border encloses nothing: no tint and no polygon.
    found = false;
    floodCopyBm(livebm, topbm);
  }
}

void TfloodOps::doMouseMove2(TzqObject*) {
  floodAtCursor();
  if (fcanvas && topbm && !topbm->Empty()) fcanvas->Draw(0, 0, *topbm);
}

void TfloodOps::doMouseLeave(TzqObject*) {
  floodCopyBm(livebm, topbm);
  if (fcanvas && topbm && !topbm->Empty()) fcanvas->Draw(0, 0, *topbm);
}

bool TfloodOps::addFlooded() {
  if (!found || !g || !fview) return false;
  setproc("addFlooded");
  ProcGuard guard(*this);
  if (bul) bul->applyPending();
  TpolyAdd& pa = editor();
  twoPolys = pa.tp.get();
  if (!twoPolys) return false;
  const double px = fview->worldx, py = fview->worldy;
  const double l = extent.left - 4, r = extent.right + 1 + 4;
  const double t = extent.top - 4, b = extent.bottom + 1 + 4;
  double cx[4], cy[4];
  fview->worldXY(cx[0], cy[0], l, b);
  fview->worldXY(cx[1], cy[1], l, t);
  fview->worldXY(cx[2], cy[2], r, t);
  fview->worldXY(cx[3], cy[3], r, b);
  TpolyXyValues A(1);
  for (int i = 0; i < 4; i++) A[0].push_back({cx[i], cy[i]});
  A[0].push_back({cx[0], cy[0]});
  double x1 = *std::min_element(cx, cx + 4), x2 = *std::max_element(cx, cx + 4);
  double y1 = *std::min_element(cy, cy + 4), y2 = *std::max_element(cy, cy + 4);
  TlineMan lm;
  auto takePiece = [&](TpolyPolyXYvalues& pieces) {
    for (const TpolyXyValues& p : pieces)
      if (lm.inPolygon(px, py, p)) {
        A = p;
        x1 = y1 = 1e300;
        x2 = y2 = -1e300;
        for (const Txyvalues& part : A)
          for (const auto& q : part) {
            x1 = std::min(x1, q.x);
            x2 = std::max(x2, q.x);
            y1 = std::min(y1, q.y);
            y2 = std::max(y2, q.y);
          }
        return;
      }
  };
  TpolyXyValues L;
  TgobArray* others = snapper ? snapper->others.get() : nullptr;
  for (TgobArray* d : {g, others}) {
    if (!d) continue;
    const int32_t n = d->getcount(); // objects added below are not cut again
    for (int32_t i = 0; i < n; i++) {
      Tgob* ob = d->getItem(i);
      if (!ob || ob->xy.empty() || ob->x2 < x1 || ob->x1 > x2 || ob->y2 < y1 || ob->y1 > y2)
        continue;
      if (ob->fobtype == o_line) {
        L.push_back(ob->xy[0]);
      } else if (ob->fobtype == o_polyGon) {
        if (!twoPolys->loadForA(A, ob->xy, x1, y1, x2, y2)) continue;
        TpolyPolyXYvalues pieces;
        if (twoPolys->Aonly(pieces)) takePiece(pieces);
      }
    }
  }
  if (!L.empty()) {
    // The lines cut the piece as lines: the faces of the lines and the
    // piece's rings noded together, the one holding the click taken. (Read
    // as the rings of a polygon, a closed line would take away what it
    // encloses instead of bounding it.)
    TlineNet net;
    net.loadRelevantLines(L, x1, y1, x2, y2);
    if (closeGaps) net.extendLines(3 * fview->mp());
    if (!net.xy.empty()) {
      for (const Txyvalues& ring : A) net.xy.push_back(ring);
      net.findIntersections();
      TlinksLite faces;
      faces.MakeFromLines(net.xy);
      faces.DeleteDangles();
      TpolyPolyXYvalues pieces;
      for (const Tgob* f : faces.allPolys().a)
        if (f) pieces.push_back(f->xy);
      takePiece(pieces);
    }
  }
  pa.AddSimple(nullptr, *g, A);
  if (onNeedRedrawLiveLayer) onNeedRedrawLiveLayer(this);
  if (bul) bul->save("flood");
  found = false;
  return true;
}

void TfloodOps::doMouseDown2(TzqObject*) {
  if (!fview) return;
  if (fview->button == TMouseButton::mbRight || (fview->shiftState & ssRight)) {
    fdragging = false;
    if (snapper) {
      if (snapper->onRightClick) snapper->onRightClick(snapper);
      snapper->snapType = 0;
    }
    if (g) g->hits().clear();
    return;
  }
  addFlooded();
}

void TfloodOps::doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) {
  if (!navOps) return;
  if ((key >= 36 && key <= 40) || key == 77 || key == 107 || key == 109)
    navOps->doKeyUp(sender, key, shift);
}

void TfloodOps::setOptions(const TZQini& ini) {
  closeGaps = ini.readString("options", "close line gaps", "no") == "yes";
  allowFloodToEdge = ini.readString("options", "flood to edge", "no") == "yes";
}

std::string TfloodOps::helpStr(int32_t) {
  static const char* const lines[] = {
      "The flood tool creates polygons from areas enclosed by line and polygons in one or more "
      "\"snap layers\".",
      "If the \"close gaps at line ends\" option is selected then the program extends the ends of "
      "line objects by 3 pixels to overcome any unintended gaps.",
      "With any tool selected you can use the arrow keys to move, left, right, up, and down. "
      "Pressing the \"Home\" key will recentre the map on the spot where the cursor is."};
  std::string s;
  for (size_t i = 0; i < 3; i++) {
    if (i) s += '\r';
    s += osText().wd("help", lines[i]);
  }
  return s;
}

} // namespace korvane
