// TliveMan: the live overlay over the base map.
// Operations: construction, checksize, the visible list (clearVis, addToVis,
// findOrAddToVis, removeFromVis, findCaption, updateCaptionBox), the redraw
// queue, RedrawBaseMap, RedrawLive, RedrawLiveWithout, DrawToCanvas,
// DrawAllToCanvas, getId, paintId. The selection previews live in
// r_liveMan_select.cpp.
#include "view/r_liveMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_trig.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "raster/r_bufLine.h"
#include "styles/r_polyRaster.h"
#include "view/r_groupLabels.h"
#include "view/r_markers.h"
#include "foundation/r_os_free.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

constexpr int32_t lmSlotStep = 1000;   // the visible list grows by this many slots
constexpr int32_t lmWhite = 16777215;  // the id of no object
constexpr TColorRef lmCyan = 16776960; // label dots: red 0, green 255, blue 255
constexpr TColorRef lmBlue = 16711680; // their outline
constexpr TColorRef lmYellow = 65535;  // the callout tip dot

TRect lmUnion(const TRect& a, const TRect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

TRect lmIntersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  if (r.isEmpty()) return TRect{};
  return r;
}

TRect lmInflate(const TRect& a, int32_t d) {
  return {a.left - d, a.top - d, a.right + d, a.bottom + d};
}

} // namespace

// One bitmap that the overlay draws into: the platform's bitmap or the raw
// form that the style engine fills. Both keep 24-bit rows of blue, green,
// red bytes; row y counts from the top.
struct TliveMan::Surface {
  Tbitmap* bm = nullptr;
  Tbm24* raw = nullptr;

  int32_t width() const { return raw ? raw->width() : bm ? bm->Width() : 0; }
  int32_t height() const { return raw ? raw->height() : bm ? bm->Height() : 0; }
  bool ok() const { return width() > 0 && height() > 0 && (raw || bm->PixelFormat() == pf24bit); }
  uint8_t* row(int32_t y) const { return raw ? raw->rowPt(y) : bm->ScanLine(y); }
  bool operator==(const Surface& o) const { return bm == o.bm && raw == o.raw; }
  // The view draws into this bitmap from now on.
  void into(Tview& v) const {
    v.setbm(bm);
    v.setbm24(raw);
    v.canvas = raw ? raw->getcv() : bm ? &bm->Canvas() : nullptr;
  }
  void draw(Tcanvas& cv) const {
    if (raw)
      raw->Draw(&cv, 0, 0);
    else if (bm)
      cv.Draw(0, 0, *bm);
  }
  void fillWhite(const TRect& r) const {
    const TRect c = lmIntersect(r, TRect{0, 0, width(), height()});
    for (int32_t y = c.top; y < c.bottom; ++y)
      std::memset(row(y) + 3 * c.left, 0xFF, size_t(3 * c.width()));
  }
};

TliveMan::Surface TliveMan::baseSurface() const {
  return basebm24 && livebm24 ? Surface{nullptr, basebm24} : Surface{basebm, nullptr};
}

TliveMan::Surface TliveMan::liveSurface() const {
  return basebm24 && livebm24 ? Surface{nullptr, livebm24} : Surface{livebm, nullptr};
}

TliveMan::Surface TliveMan::tempSurface() {
  if (basebm24 && livebm24) {
    if (!tempbm24) tempbm24 = std::make_unique<Tbm24>();
    return Surface{nullptr, tempbm24.get()};
  }
  return Surface{tempbm.get(), nullptr};
}

TliveMan::TliveMan() : TzqObject("") {
  logging = false;
  tempbm = std::make_unique<Tbitmap>();
  idbm = std::make_unique<Tbm24>();
  tempg = std::make_unique<TgobArray>();
  tempg->owned = false;
  edgeG = std::make_unique<TgobArray>();
  edgeG->owned = false;
  vis.assign(lmSlotStep, nullptr);
  captionBoxes.assign(lmSlotStep, captionBoxRec{});
  bufLine = std::make_unique<TbufLine>();
  markers = std::make_unique<Tmarkers>();
  groupLabels = std::make_unique<r_groupLabels::TgroupLabels>();
  withCaptions = true;
}

TliveMan::~TliveMan() {
  a.clear();
  polys.clear();
  captionBoxes.clear();
  // The exclusion lists refer to objects they do not own.
  tempg->a.clear();
  edgeG->a.clear();
  osFreeing().unassign(markers);
  osFreeing().unassign(edgeG);
  osFreeing().unassign(idbm);
  osFreeing().unassign(tempbm);
  osFreeing().unassign(tempbm24);
  osFreeing().unassign(tempg);
  osFreeing().unassign(polyAdd);
  osFreeing().unassign(bufLine);
  osFreeing().unassign(groupLabels);
}

void TliveMan::checksize() {
  const Surface base = baseSurface();
  if (!base.ok()) return;
  const int32_t w = base.width(), h = base.height();
  const Surface temp = tempSurface();
  if (temp.width() != w || temp.height() != h) {
    if (temp.raw)
      temp.raw->setsize(w, h);
    else
      tempbm->SetSize(w, h);
  }
  if (idbm->width() != w || idbm->height() != h) idbm->setsize(w, h);
  ptid = idbm->getPt(); // the bottom row; rows are bottom-up
  rowL = idbm->rowLength();
}

// ---------------------------------------------------------------------------
// The visible list.

void TliveMan::clearVis() {
  viscnt = 0;
}

void TliveMan::growVis() {
  vis.resize(vis.size() + lmSlotStep, nullptr);
  captionBoxes.resize(vis.size());
}

int32_t TliveMan::addToVis(Tgob* gob) {
  if (viscnt >= int32_t(vis.size())) growVis();
  vis[size_t(viscnt)] = gob;
  captionBoxes[size_t(viscnt)].gob = gob;
  return viscnt++;
}

int32_t TliveMan::findOrAddToVis(Tgob* gob) {
  for (int32_t i = 0; i < viscnt; ++i)
    if (vis[size_t(i)] == gob) return i;
  return addToVis(gob);
}

void TliveMan::removeFromVis(Tgob* gob) {
  for (int32_t i = 0; i < viscnt; ++i)
    if (vis[size_t(i)] == gob) {
      for (int32_t k = i; k + 1 < viscnt; ++k) {
        vis[size_t(k)] = vis[size_t(k) + 1];
        captionBoxes[size_t(k)] = captionBoxes[size_t(k) + 1];
      }
      --viscnt;
      return;
    }
}

Tgob* TliveMan::visItem(int32_t i) const {
  return i >= 0 && i < viscnt ? vis[size_t(i)] : nullptr;
}

bool TliveMan::findCaption(const Tgob* gob, captionBoxRec*& cbr) {
  for (captionBoxRec& r : captionBoxes)
    if (r.gob == gob) {
      cbr = &r;
      return true;
    }
  cbr = nullptr;
  return false;
}

void TliveMan::updateCaptionBox(captionBoxRec& cb) {
  const double cx = cb.inx, cy = cb.iny;
  const double rot = cb.gob ? double(cb.gob->labelRotation) : 0.0;
  const TRect& b = cb.box;
  const TPoint corners[4] = {
      {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  if (rot == 0) {
    for (int k = 0; k < 4; ++k) cb.pt[k] = corners[k];
    cb.pt[4] = corners[0];
    cb.bounds = b;
    return;
  }
  const double r = rot * M_PI / 180;
  for (int k = 0; k < 4; ++k) {
    const double dx = corners[k].x - cx, dy = corners[k].y - cy;
    const double d = std::hypot(dx, dy);
    const double al = trig->arcTan(dy, dx);
    cb.pt[k] = TPoint{int32_t(std::nearbyint(cx + d * std::cos(al - r))),
                      int32_t(std::nearbyint(cy + d * std::sin(al - r)))};
  }
  cb.pt[4] = cb.pt[0];
  TRect bd{cb.pt[0].x, cb.pt[0].y, cb.pt[0].x, cb.pt[0].y};
  for (int k = 1; k < 4; ++k) {
    bd.left = std::min(bd.left, cb.pt[k].x);
    bd.top = std::min(bd.top, cb.pt[k].y);
    bd.right = std::max(bd.right, cb.pt[k].x);
    bd.bottom = std::max(bd.bottom, cb.pt[k].y);
  }
  cb.bounds = bd;
}

// ---------------------------------------------------------------------------
// The redraw queue.

void TliveMan::clearRedrawRect() {
  edgeG->a.clear();
  used = false;
}

void TliveMan::repaintFinished() {
  if (used) clearRedrawRect();
}

bool TliveMan::mouseDown() const {
  return mouseButtonDown && mouseButtonDown();
}

void TliveMan::fillIdWhite(const TRect& r) {
  Surface{nullptr, idbm.get()}.fillWhite(r);
}

void TliveMan::copyRect(const Surface& dst, const Surface& src, const TRect& r) {
  if (dst == src || !dst.ok() || !src.ok()) return;
  const TRect c = lmIntersect(lmIntersect(r, TRect{0, 0, dst.width(), dst.height()}),
                              TRect{0, 0, src.width(), src.height()});
  for (int32_t y = c.top; y < c.bottom; ++y)
    std::memcpy(dst.row(y) + 3 * c.left, src.row(y) + 3 * c.left, size_t(3 * c.width()));
}

// ---------------------------------------------------------------------------
// Redraws.

void TliveMan::RedrawBaseMap(const TRect* box) {
  const Surface base = baseSurface();
  if (!base.ok() || !view) return;
  Tview& v = *view;
  if (!box) {
    base.fillWhite(TRect{0, 0, base.width(), base.height()});
    base.into(v);
    if (onDrawBasemap) onDrawBasemap(&v);
    return;
  }
  const TRect t = lmIntersect(*box, v.box);
  if (t.isEmpty()) return;
  const TRect savedBox = v.box;
  const double scx = v.centrex, scy = v.centrey;
  double wx = 0, wy = 0;
  v.worldXY(wx, wy, (t.left + t.right) / 2.0, (t.top + t.bottom) / 2.0);
  v.box = t;
  v.centrex = wx;
  v.centrey = wy;
  checksize();
  const Surface temp = tempSurface();
  temp.fillWhite(t);
  temp.into(v);
  if (onDrawBasemap) onDrawBasemap(&v);
  copyRect(base, temp, t);
  v.box = savedBox;
  v.centrex = scx;
  v.centrey = scy;
  base.into(v);
}

void TliveMan::RedrawLive() {
  RedrawLive(nullptr, excludeGob);
}

void TliveMan::RedrawLive(const TRect* box) {
  RedrawLive(box, excludeGob);
}

void TliveMan::RedrawLive(const TRect* box, Tgob* exclude) {
  tempg->a.clear();
  if (exclude) tempg->a.push_back(exclude);
  RedrawLive(box, tempg.get());
}

void TliveMan::RedrawLive(double x1, double y1, double x2, double y2) {
  if (!view) return;
  TRect t;
  view->screenXY(x1, y2, t.left, t.top);
  view->screenXY(x2, y1, t.right, t.bottom);
  tempg->a.clear();
  RedrawLive(&t, tempg.get());
}

void TliveMan::RedrawLiveWithout(Tgob* exclude) {
  if (!exclude || !view) return;
  const double m = 10 * view->mp();
  pendingx1 = exclude->x1;
  pendingy1 = exclude->y1;
  pendingx2 = exclude->x2;
  pendingy2 = exclude->y2;
  pendingGob = exclude;
  if (onGobExtent) onGobExtent(view);
  TRect t;
  view->screenXY(pendingx1 - m, pendingy2 + m, t.left, t.top);
  view->screenXY(pendingx2 + m, pendingy1 - m, t.right, t.bottom);
  RedrawLive(&t, exclude);
}

void TliveMan::RedrawLiveWithout(TgobArray* exclude) {
  if (!exclude || !view) return;
  const double m = 10 * view->mp();
  bool any = false;
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  for (Tgob* ob : exclude->a) {
    if (!ob) continue;
    pendingx1 = ob->x1;
    pendingy1 = ob->y1;
    pendingx2 = ob->x2;
    pendingy2 = ob->y2;
    pendingGob = ob;
    if (onGobExtent) onGobExtent(view);
    if (!any) {
      bx1 = pendingx1, by1 = pendingy1, bx2 = pendingx2, by2 = pendingy2;
      any = true;
    } else {
      bx1 = std::min(bx1, pendingx1), by1 = std::min(by1, pendingy1);
      bx2 = std::max(bx2, pendingx2), by2 = std::max(by2, pendingy2);
    }
  }
  if (!any) return;
  TRect t;
  view->screenXY(bx1 - m, by2 + m, t.left, t.top);
  view->screenXY(bx2 + m, by1 - m, t.right, t.bottom);
  RedrawLive(&t, exclude);
}

void TliveMan::RedrawLive(const TRect* box, TgobArray* exclude) {
  pendingGob = nullptr;
  const Surface base = baseSurface(), live = liveSurface();
  if (!view || !base.ok() || !live.ok()) return;
  Tview& v = *view;
  checksize();
  const TRect whole{0, 0, base.width(), base.height()};
  if (!liveG || liveG->count() == 0) {
    clearVis();
    copyRect(live, base, whole);
    fillIdWhite(v.box);
    return;
  }

  // The area: a full redraw, or a pixel rectangle t.
  bool full = box == nullptr;
  TRect t;
  if (full) {
    priorRect = TRect{};
  } else {
    const bool down = mouseDown();
    if (box->isEmpty() && down) return;
    if (box->isEmpty() || *box == v.box) {
      full = true;
    } else {
      t = *box;
      if (withCaptions)
        for (Tgob* ob : edgeG->a)
          for (int32_t i = 0; ob && i < viscnt; ++i)
            if (vis[size_t(i)] == ob) {
              t = lmUnion(t, captionBoxes[size_t(i)].bounds);
              break;
            }
      t = lmIntersect(lmInflate(t, 3), v.box);
      if (t == v.box) {
        full = true;
      } else if (t.isEmpty()) {
        return;
      } else if (down) {
        const TRect prior = priorRect;
        priorRect = t;
        if (!prior.isEmpty()) t = lmUnion(t, prior);
      }
    }
  }

  TRect savedBox;
  double scx = 0, scy = 0;
  if (!full) {
    if (t.width() <= 0 || t.height() <= 0) return;
    savedBox = v.box;
    scx = v.centrex;
    scy = v.centrey;
    double wx = 0, wy = 0;
    v.worldXY(wx, wy, (t.left + t.right) / 2.0, (t.top + t.bottom) / 2.0);
    v.box = t;
    v.centrex = wx;
    v.centrey = wy;
    checksize();
    copyRect(tempSurface(), base, t);
    tempSurface().into(v);
    fillIdWhite(t);
  } else {
    checksize();
    fillIdWhite(whole);
    copyRect(live, base, whole);
    live.into(v);
  }

  const double ex1 = v.leftx(), ey1 = v.bottomy(), ex2 = v.rightx(), ey2 = v.topy();

  // Hide the excluded objects for this redraw.
  std::vector<std::pair<Tgob*, int32_t>> hidden;
  if (exclude)
    for (Tgob* ob : exclude->a) {
      if (!ob) continue;
      hidden.emplace_back(ob, ob->state);
      ob->state = gob_hidden;
      removeFromVis(ob);
    }
  if (full) clearVis();
  drawnNow.clear();

  log("Tliveman.redrawlive a1");
  if (onDrawLiveGob) onDrawLiveGob(nullptr);
  if (withGrouplabels) {
    if (withCaptions) {
      groupLabels->setg(liveG);
      withGrouplabels = groupLabels->containsGroups();
    } else {
      withGrouplabels = false;
    }
  }

  // Priority pass: the objects touching the extent with their priorities.
  log("Tliveman.redrawlive ab");
  const int32_t n = liveG->count();
  std::vector<std::pair<int32_t, int32_t>> order; // (priority, slot)
  order.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    Tgob* ob = liveG->getItem(i);
    if (!ob || ob->state == gob_hidden) continue;
    if (!trig->BoxesIntersect(ob->x1, ob->y1, ob->x2, ob->y2, ex1, ey1, ex2, ey2)) continue;
    ob->transitoryHjustify = 6;
    ob->transitoryVjustify = 6;
    if (onDrawLiveGob) onDrawLiveGob(ob);
    order.emplace_back(int32_t(ob->transitoryIndex), i);
  }
  // Lowest priority first, drawing order within a priority; each object once.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& p, const auto& q) { return p.first < q.first; });

  log("Tliveman.redrawlive ac");
  for (const auto& [prio, i] : order) {
    Tgob* ob = liveG->getItem(i);
    if (!ob || ob->state == gob_hidden) continue;
    const int32_t slot = full ? addToVis(ob) : findOrAddToVis(ob);
    if (!full) drawnNow.push_back(slot);
    pendingGob = ob;
    pendingBox = captionBoxRec{};
    pendingBox.gob = ob;
    ob->index = uint32_t(i);
    if (onDrawLiveGob) onDrawLiveGob(&v);
    if (withCaptions) captionBoxes[size_t(slot)] = pendingBox;
  }

  log("Tliveman.redrawlive ad");
  for (int32_t i = 0; i < n; ++i)
    if (Tgob* ob = liveG->a[size_t(i)]) ob->transitoryIndex = 0;

  log("redrawLive e");
  if (withGrouplabels) groupLabels->Draw(v, TColorRef(lmWhite), 100);

  log("redrawlive e1");
  if (withCaptions && viscnt > 0 && onDrawLiveCaption) {
    auto caption = [&](int32_t slot) {
      captionBoxRec& cb = captionBoxes[size_t(slot)];
      Tgob* ob = cb.gob;
      if (!ob) return;
      if (ob->obType() == o_text) {
        int32_t x = 0, y = 0;
        if (v.screenXY(ob->xy, x, y)) cb.box = TRect{x, y, x, y};
        return;
      }
      pendingBox = cb;
      pendingGob = ob;
      onDrawLiveCaption(&v);
      cb = pendingBox;
    };
    if (full)
      for (int32_t s = 0; s < viscnt; ++s) caption(s);
    else
      for (int32_t s : drawnNow) caption(s);
  }

  log("redrawlive e2");
  if (withBlueDots && v.canvas) drawBlueDots(*v.canvas);

  log("redrawLive f");
  if (!full) {
    copyRect(live, tempSurface(), t);
    v.box = savedBox;
    v.centrex = scx;
    v.centrey = scy;
    live.into(v);
  }

  log("redrawlive g");
  for (auto& [ob, st] : hidden) ob->state = st;
  used = true;
}

void TliveMan::drawBlueDots(Tcanvas& canvas) {
  Tview& v = *view;
  const int32_t e = osScreen().gp(3);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(lmCyan);
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = TColor(lmBlue);
  canvas.Pen.Width = 1;
  auto dot = [&](int32_t x, int32_t y) { canvas.Ellipse(x - e, y - e, x + e, y + e); };
  auto labelPoint = [&](Tgob& ob) {
    liveG->getseed(ob);
    int32_t x = 0, y = 0;
    v.screenXY(ob.seedx + ob.labelx, ob.seedy + ob.labely, x, y);
    dot(x, y);
  };
  auto firstPoint = [&](Tgob& ob) {
    int32_t x = 0, y = 0;
    if (v.screenXY(ob.xy, x, y)) dot(x, y);
  };
  const double mp = v.mp();
  for (int32_t s = 0; s < viscnt; ++s) {
    Tgob* ob = vis[size_t(s)];
    if (!ob) continue;
    if (ob->obType() == o_text) {
      firstPoint(*ob);
      continue;
    }
    const captionBoxRec& cb = captionBoxes[size_t(s)];
    if (!withCaptions || cb.box.isEmpty()) {
      labelPoint(*ob);
      continue;
    }
    // The caption's anchor on its box, by the justification the style used.
    const int32_t x = ob->transitoryHjustify == 0   ? cb.box.left
                      : ob->transitoryHjustify == 2 ? cb.box.right
                                                    : (cb.box.left + cb.box.right) / 2;
    const int32_t y = ob->transitoryVjustify == 0   ? cb.box.top
                      : ob->transitoryVjustify == 8 ? cb.box.bottom
                                                    : (cb.box.top + cb.box.bottom) / 2;
    dot(x, y);
    const double tipy = ob->tipy;
    if (ob->obType() != o_point && ob->tipType != 0 && (ob->tipx != 0 || tipy != 0) &&
        cb.linelabelmode < 10 && mp > 0) {
      canvas.Brush.Color = TColor(lmYellow);
      dot(cb.inx + int32_t(std::nearbyint(ob->tipx / mp)),
          cb.iny - int32_t(std::nearbyint(tipy / mp)));
      canvas.Brush.Color = TColor(lmCyan);
    }
  }
}

void TliveMan::DrawToCanvas(Tcanvas& canvas) {
  setproc("DrawToCanvas");
  ProcGuard guard(*this);
  seterr("a");
  const bool hasLive = liveG && liveG->count() > 0;
  seterr("LiveG");
  if (liveG) seterr("liveg " + std::to_string(liveG->count()));
  const bool useLive = hasLive || (markers && markers->count() > 0);
  seterr("b");
  const Surface base = baseSurface(), shown = useLive ? liveSurface() : base;
  try {
    shown.draw(canvas);
  } catch (...) {
    log("error " + err());
    if (!(shown == base)) base.draw(canvas);
  }
}

void TliveMan::DrawAllToCanvas(Tcanvas& canvas) {
  (liveG && liveG->count() > 0 ? liveSurface() : baseSurface()).draw(canvas);
}

// ---------------------------------------------------------------------------
// The object-id bitmap. Rows are stored bottom row first: row y (0 the top)
// starts (height - y - 1) * rowL bytes after ptid; a pixel is three bytes,
// blue, green, red, so the three bytes read back as the COLORREF painted.

int32_t TliveMan::getId(int32_t x, int32_t y) const {
  if (!ptid || x < 0 || y < 0 || x >= idbm->width() || y >= idbm->height()) return lmWhite;
  const uint8_t* p = ptid + ptrdiff_t(rowL) * (idbm->height() - y - 1) + 3 * x;
  return int32_t(p[2]) + 256 * int32_t(p[1]) + 65536 * int32_t(p[0]);
}

void TliveMan::paintId(Tview& v, Tgob& ob) {
  if (!ptid) return;
  const int32_t type = ob.obType();
  if (type == o_polyGon || type == o_multipolygon) {
    // The pixels the style engine's rasteriser fills, so that the ids cover
    // exactly what the object shows.
    if (!idClip) idClip = std::make_unique<TpolyClip>();
    const bool bounded = ob.x2 > ob.x1 || ob.y2 > ob.y1;
    auto fill = [&](const TpolyXyValues& parts) {
      if (bounded) {
        if (!idClip->Polygon(v, parts, ob.x1, ob.y1, ob.x2, ob.y2)) return;
      } else {
        idClip->Polygon(v, parts);
      }
      idFromMask(v, ob, *idClip);
    };
    if (type == o_polyGon)
      fill(ob.xy);
    else
      for (const TpolyXyValues& member : ob.polyxy.get()) fill(member);
    return;
  }
  Tcanvas* idcv = idbm->getcv();
  if (!idcv) return;
  Tcanvas& cv = *idcv;
  Tdc* dc = cv.Handle();
  if (!dc) return;
  const TColor c = TColor(ob.index & 0xFFFFFF);
  const int32_t saved = dc->SaveDC();
  dc->IntersectClipRect(v.box.left, v.box.top, v.box.right, v.box.bottom);
  cv.Pen.Handle.reset();
  cv.Pen.Style = psSolid;
  cv.Pen.Color = c;
  cv.Pen.Width = 1;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = c;
  if (type == o_point) {
    int32_t x = 0, y = 0;
    if (v.screenXY(ob.xy, x, y)) cv.Ellipse(x - 4, y - 4, x + 5, y + 5);
  } else if (type == o_line) {
    Tpoints pts;
    cv.Pen.Width = 3;
    for (const Txyvalues& part : ob.xy)
      if (v.screenXY(part, pts)) cv.Polyline(pts.data(), int32_t(pts.size()));
  } else {
    // Texts and other types: the pixel box of their bounds.
    TRect r;
    v.screenXY(ob.x1, ob.y2, r.left, r.top);
    v.screenXY(ob.x2, ob.y1, r.right, r.bottom);
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    cv.FillRect(TRect{r.left, r.top, r.right + 1, r.bottom + 1});
  }
  if (saved > 0) dc->RestoreDC(saved);
}

void TliveMan::paintId(Tview& v, Tgob& ob, const TpolyClip& drawn) {
  if (!ptid) return;
  if (ob.obType() == o_polyGon || ob.obType() == o_multipolygon)
    idFromMask(v, ob, drawn);
  else
    paintId(v, ob);
}

// The rasteriser's mask covers the view's pixel box, rows from the top; its
// bounds are the screen box of the inside pixels, right and bottom inclusive.
void TliveMan::idFromMask(const Tview& v, const Tgob& ob, const TpolyClip& pc) {
  if (!pc.found || pc.width <= 0 || pc.height <= 0) return;
  const int32_t w = idbm->width(), h = idbm->height();
  const uint8_t b0 = uint8_t(ob.index >> 16), b1 = uint8_t(ob.index >> 8), b2 = uint8_t(ob.index);
  const int32_t top = std::max({pc.bounds.top, v.box.top, 0});
  const int32_t bottom = std::min({pc.bounds.bottom, v.box.top + pc.height - 1, h - 1});
  const int32_t left = std::max({pc.bounds.left, v.box.left, 0});
  const int32_t right = std::min({pc.bounds.right, v.box.left + pc.width - 1, w - 1});
  if (left > right) return;
  // Objects lie anywhere in a bitmap far larger than the cache: the rows are
  // asked for all at once, so that their loads overlap.
  for (int32_t y = top; y <= bottom; ++y) {
    const uint8_t* p = ptid + ptrdiff_t(rowL) * (h - y - 1);
    __builtin_prefetch(p + 3 * left, 1);
    __builtin_prefetch(p + 3 * right + 2, 1);
  }
  for (int32_t y = top; y <= bottom; ++y) {
    const uint8_t* m = pc.a.data() + size_t(y - v.box.top) * size_t(pc.width);
    uint8_t* p = ptid + ptrdiff_t(rowL) * (h - y - 1);
    for (int32_t x = left; x <= right; ++x)
      if (m[x - v.box.left]) p[3 * x] = b0, p[3 * x + 1] = b1, p[3 * x + 2] = b2;
  }
}

bool TliveMan::platformButtonDown() {
  return os.isMouseButtonDown();
}

} // namespace korvane
