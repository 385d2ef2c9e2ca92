// TeditOps: the overlay (doPaint2) and the marks of one object (Draw).
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "geometry/r_Geom.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "raster/r_bufLine.h"
#include "styles/r_microStyle.h"
#include "view/r_editTool.h"
#include "view/r_liveMan.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

constexpr TColor kEtpRed = 0x0000FF;
constexpr TColor kEtpDarkRed = 0x0000C8;
constexpr TColor kEtpBlue = 0xFF0000;
constexpr TColor kEtpYellow = 0x00FFFF;
constexpr TColor kEtpAqua = 0xFFFF00;
constexpr TColor kEtpBlack = 0x000000;

void etpSquare(Tcanvas& cv, const TPoint& p, int32_t r) {
  cv.Rectangle(p.x - r, p.y - r, p.x + r, p.y + r);
}

void etpCircle(Tcanvas& cv, int32_t x, int32_t y, int32_t r) {
  cv.Ellipse(x - r, y - r, x + r, y + r);
}

// The pixel points of every part of an object, one list per part.
std::vector<std::vector<TPoint>> etpPixels(const Tview& v, const Tgob& ob) {
  std::vector<std::vector<TPoint>> out;
  out.reserve(ob.xy.size());
  for (const Txyvalues& part : ob.xy) {
    std::vector<TPoint> pts;
    pts.reserve(part.size());
    for (const xyrec& p : part) {
      int32_t x = 0, y = 0;
      v.screenXY(p.x, p.y, x, y);
      pts.push_back({x, y});
    }
    out.push_back(std::move(pts));
  }
  return out;
}

TRect etpBox(const std::vector<std::vector<TPoint>>& parts) {
  TRect r{0, 0, 0, 0};
  bool first = true;
  for (const auto& part : parts)
    for (const TPoint& p : part) {
      if (first) {
        r = {p.x, p.y, p.x, p.y};
        first = false;
        continue;
      }
      r.left = std::min(r.left, p.x);
      r.top = std::min(r.top, p.y);
      r.right = std::max(r.right, p.x);
      r.bottom = std::max(r.bottom, p.y);
    }
  return r;
}

TRect etpShift(const TRect& r, int32_t dx, int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Points the view at the overlay bitmap and its canvas while the style
// engine draws into it; the destructor puts the view back.
struct TetpOnOverlay {
  TetpOnOverlay(Tview& v_, Tcanvas& cv, Tbitmap* bm) : v(v_) {
    canvas = v.canvas;
    fbm = v.bm();
    fbm24 = v.bm24();
    v.canvas = &cv;
    if (bm) v.setbm(bm);
    v.setbm24(nullptr);
  }
  ~TetpOnOverlay() {
    v.canvas = canvas;
    v.setbm(fbm);
    v.setbm24(fbm24);
  }
  Tview& v;
  Tcanvas* canvas = nullptr;
  Tbitmap* fbm = nullptr;
  Tbm24* fbm24 = nullptr;
};

} // namespace

void TeditOps::Draw(Tcanvas& cv, Tgob& ob) {
  if (!fview || !snapper) return;
  Tview& v = *fview;
  auto parts = etpPixels(v, ob);
  TliveMan* lm = snapper->liveman();
  const int32_t t = ob.obType();
  if (!snapper->inEditMode || snapper->inEditModePlus) {
    if (t == o_line || t == o_polyGon) {
      if (!snapper->inEditModePlus) return;
      cv.Pen.Handle.reset();
      cv.Pen.Color = kEtpBlue;
      cv.Pen.Width = 1;
      for (const auto& p : parts)
        if (p.size() > 1) cv.Polyline(p.data(), int32_t(p.size()));
      cv.Brush.Color = kEtpRed;
      cv.Brush.Style = bsSolid;
      for (size_t k = 0; k < parts.size(); ++k)
        for (size_t i = 0; i < parts[k].size(); ++i)
          etpSquare(cv, parts[k][i], t == o_line && k == 0 && i == 0 ? 3 : 2);
      if (lm) lm->HighlightStart(cv, v, ob);
      editBox = etpBox(parts);
      cv.Brush.Style = bsClear;
      cv.Pen.Handle = osCanvas().dashpen(int32_t(kEtpRed), 1, 2, 2);
      cv.Rectangle(editBox);
      cv.Pen.Handle.reset();
      cv.Brush.Style = bsSolid;
      const TRect& b = editBox;
      BRbox = {b.right + 4, b.bottom + 4, b.right + 12, b.bottom + 12};
      BLbox = {b.left - 12, b.bottom + 4, b.left - 4, b.bottom + 12};
      TRbox = {b.right + 4, b.top - 12, b.right + 12, b.top - 4};
      TLbox = {b.left - 12, b.top - 12, b.left - 4, b.top - 4};
      cv.Brush.Color = kEtpRed;
      cv.Pen.Color = kEtpBlack;
      cv.Ellipse(TLbox);
      cv.Rectangle(TRbox);
      cv.Rectangle(BLbox);
      const TPoint d[5] = {{(BRbox.left + BRbox.right) / 2, BRbox.top},
                           {BRbox.right, (BRbox.top + BRbox.bottom) / 2},
                           {(BRbox.left + BRbox.right) / 2, BRbox.bottom},
                           {BRbox.left, (BRbox.top + BRbox.bottom) / 2},
                           {(BRbox.left + BRbox.right) / 2, BRbox.top}};
      cv.Polygon(d, 5);
      const int32_t ox = extractBox.left, oy = extractBox.top;
      BRbox = etpShift(BRbox, ox, oy);
      BLbox = etpShift(BLbox, ox, oy);
      TRbox = etpShift(TRbox, ox, oy);
      TLbox = etpShift(TLbox, ox, oy);
    } else if (t == o_text) {
      if (parts.empty() || parts[0].size() < 2) return;
      const auto& p = parts[0];
      cv.Pen.Handle.reset();
      cv.Pen.Color = kEtpBlue;
      cv.Pen.Width = 1;
      for (const auto& q : parts)
        if (q.size() > 1) cv.Polyline(q.data(), int32_t(q.size()));
      if (p.size() == 2) {
        cv.Brush.Style = bsSolid;
        cv.Brush.Color = kEtpYellow;
        etpCircle(cv, p[0].x, p[0].y, 4);
        cv.Brush.Color = kEtpBlue;
        etpCircle(cv, p[1].x, p[1].y, 3);
      } else {
        cv.Brush.Color = kEtpRed;
        for (const TPoint& q : p) etpSquare(cv, q, 2);
        if (!sinuous) sinuous = std::make_unique<Tsinuous>();
        sinuous->setXY(ob.xy[0]);
        std::vector<TPoint> curve;
        for (int32_t i = 0; i <= 100; ++i) {
          double x = 0, y = 0;
          sinuous->getXY(x, y, i / 100.0);
          int32_t px = 0, py = 0;
          v.screenXY(x, y, px, py);
          curve.push_back({px, py});
        }
        cv.Pen.Color = kEtpRed;
        cv.Polyline(curve.data(), int32_t(curve.size()));
      }
    }
    return;
  }
  // Edit mode, not extended: an aqua halo round the object.
  const TRect b = etpBox(parts);
  if (lm) lm->addToRedrawrect(TRect{b.left - 24, b.top - 24, b.right + 24, b.bottom + 24});
  TetpOnOverlay on(v, cv, topbm);
  if (lm && lm->bufLine)
    lm->bufLine->highlightObject(v, ob.xy, t, osScreen().gp(18), osScreen().gp(6),
                                 TColorRef(kEtpAqua), 40, false);
  if (lm) lm->HighlightStart(cv, v, ob);
  if (t == o_text && ms) {
    ms->Draw(v, ob, true, lm ? lm->editStyle : nullptr);
    if (ms->textMan) ms->textMan->UpdateTextBounds(ob);
    if (lm) lm->addToRedrawrect(&ob);
  }
}

void TeditOps::captionMarks(Tcanvas& cv) {
  TliveMan* lm = snapper->liveman();
  if (!lm || !lm->withCaptions || lm->VisibleCount() < 1) return;
  const int32_t n = std::min<int32_t>(lm->VisibleCount(), int32_t(lm->captionBoxes.size()));
  for (int32_t i = 0; i < n; ++i) {
    const captionBoxRec& cb = lm->captionBoxes[size_t(i)];
    cv.Brush.Style = bsClear;
    if (cb.gob && cb.gob->state == gob_select) {
      cv.Pen.Color = kEtpAqua;
      cv.Pen.Width = 3;
      cv.Polygon(cb.pt, 5);
      cv.Pen.Color = kEtpBlack;
      cv.Pen.Width = 1;
    }
    if (withCaptionBoxes) {
      cv.Pen.Handle = osCanvas().dottedpen(int32_t(kEtpBlue));
      cv.Polygon(cb.pt, 5);
      cv.Pen.Handle.reset();
    }
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = kEtpAqua;
    if (withBlueDots && cb.gob) {
      const TRect& r = cb.box;
      const int32_t h = cb.gob->hJustify(), vj = cb.gob->vJustify();
      const int32_t x = h == 0 ? r.left : h == 2 ? r.right : (r.left + r.right) / 2;
      const int32_t y = vj == 0 ? r.top : vj == 8 ? r.bottom : (r.top + r.bottom) / 2;
      cv.Ellipse(x - 3, y - 3, x + 3, y + 3);
    }
  }
}

void TeditOps::hoverMarks(Tcanvas& cv) {
  Tview& v = *fview;
  const int32_t kind = snapper->snapType;
  if (kind == snap_start || kind == snap_vertex) {
    cv.Pen.Handle.reset();
    cv.Pen.Color = kEtpRed;
    cv.Pen.Width = 2;
    ThitList& lh = g->hits();
    for (int32_t i = 0; i < lh.count(); ++i) {
      const Thitrec& h = *lh.getitem(i);
      if ((h.hittype & hittest_vertex) == 0) continue;
      Tgob* ob = g->getItem(h.index);
      if (!ob || (ob->obType() != o_line && ob->obType() != o_polyGon && ob->obType() != o_text))
        continue;
      if (h.loop < 0 || h.loop >= int32_t(ob->xy.size())) continue;
      const Txyvalues& part = ob->xy[size_t(h.loop)];
      const int32_t n = int32_t(part.size());
      if (h.vertex < 0 || h.vertex >= n) continue;
      int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      v.screenXY(part[size_t(h.vertex)].x, part[size_t(h.vertex)].y, x0, y0);
      if (h.vertex + 1 < n) {
        v.screenXY(part[size_t(h.vertex + 1)].x, part[size_t(h.vertex + 1)].y, x1, y1);
        cv.MoveTo(x0, y0);
        cv.LineTo(x1, y1);
      }
      int32_t prev = -1;
      if (h.vertex > 0)
        prev = h.vertex - 1;
      else if (ob->obType() == o_polyGon && n >= 3)
        prev = n - 2;
      if (prev >= 0) {
        v.screenXY(part[size_t(prev)].x, part[size_t(prev)].y, x1, y1);
        cv.MoveTo(x0, y0);
        cv.LineTo(x1, y1);
      }
      if (TliveMan* lm = snapper->liveman()) lm->HighlightStart(cv, v, *ob);
    }
    cv.Pen.Width = 1;
  } else if (kind == snap_line) {
    cv.Pen.Handle.reset();
    cv.Pen.Color = kEtpDarkRed;
    cv.Pen.Width = 2;
    Tgob* ob = g->getItem(snapper->snapIndex);
    if (ob && snapper->snapLoop >= 0 && snapper->snapLoop < int32_t(ob->xy.size())) {
      const Txyvalues& part = ob->xy[size_t(snapper->snapLoop)];
      if (snapper->snapV >= 0 && snapper->snapV + 1 < int32_t(part.size())) {
        Tview& sv = snapper->view ? *snapper->view : v;
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        sv.screenXY(part[size_t(snapper->snapV)].x, part[size_t(snapper->snapV)].y, x0, y0);
        sv.screenXY(part[size_t(snapper->snapV + 1)].x, part[size_t(snapper->snapV + 1)].y, x1, y1);
        cv.MoveTo(x0, y0);
        cv.LineTo(x1, y1);
      }
      if (TliveMan* lm = snapper->liveman())
        lm->HighlightStart(cv, snapper->view ? *snapper->view : v, *ob);
    }
    cv.Pen.Width = 1;
  }
}

void TeditOps::doPaint2(TzqObject*) {
  if (!fview || !snapper || !g || !topbm) return;
  Tview& v = *fview;
  TliveMan* lm = snapper->liveman();
  Tcanvas& cv = topbm->Canvas();
  setproc("doPaint2");
  ProcGuard guard(*this);
  seterr("TeditOps.doPaint2 a");
  if (editIndex >= g->count()) editIndex = -1;
  Tgob* edited = editIndex >= 0 ? g->getItem(editIndex) : nullptr;
  if (lm) {
    if (edited && (edited->obType() == o_point || edited->obType() == o_text))
      lm->DrawAllToCanvas(cv);
    else
      lm->DrawToCanvas(cv);
  }
  seterr("TeditOps.doPaint2 b");
  if ((snapper->inEditMode || snapper->inEditModePlus) && edited) {
    extractBox = v.box;
    try {
      if (ms && (edited->obType() == o_point || edited->obType() == o_text)) {
        // The point or text drawn once more in red over the live image.
        TetpOnOverlay on(v, cv, topbm);
        ms->forcedColour = int32_t(kEtpRed);
        struct Unforce {
          TmicroStyle* m;
          ~Unforce() { m->forcedColour = -1; }
        } unforce{ms};
        ms->Draw(v, *edited, false, lm ? lm->editStyle : nullptr);
      }
      Draw(cv, *edited);
    } catch (...) {
      // A failure while the edited object is drawn leaves the rest of the
      // overlay to be painted.
    }
  }
  seterr("TeditOps.doPaint2 c");
  captionMarks(cv);
  seterr("TeditOps.doPaint2 d");
  if (snapper->inEditModePlus && editIsHit) {
    int32_t x = 0, y = 0;
    v.screenXY(editX, editY, x, y);
    cv.Pen.Handle.reset();
    cv.Pen.Color = kEtpBlue;
    cv.Pen.Width = 1;
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = kEtpYellow;
    etpCircle(cv, x, y, 3);
    if (editU == 0) {
      cv.Pen.Color = kEtpRed;
      cv.Pen.Width = 2;
      cv.Brush.Style = bsClear;
      cv.Rectangle(x - 8, y - 8, x + 8, y + 8);
      cv.Pen.Width = 1;
      cv.Brush.Style = bsSolid;
    }
  }
  if (edgeRange > 0) {
    cv.Brush.Style = bsClear;
    cv.Pen.Handle = osCanvas().dottedpensparse(int32_t(kEtpRed), 3);
    cv.Ellipse(v.cursorx - edgeRange, v.cursory - edgeRange, v.cursorx + edgeRange,
               v.cursory + edgeRange);
    cv.Brush.Style = bsSolid;
    cv.Pen.Handle.reset();
  }
  TgobArray* hg = snapper->snapG;
  if (hg && snapper->snapIndex >= hg->count()) snapper->snapIndex = -1;
  seterr("TeditOps.doPaint2 e3 " + std::to_string(snapper->snapIndex) + " " +
         std::to_string(hits->count()));
  if (hg == g && hits->count() == 0 && snapper->snapIndex >= 0) hoverMarks(cv);
  seterr("TeditOps.doPaint2 f");
  snapper->Draw(cv);
  if (fcanvas) fcanvas->Draw(0, 0, *topbm);
}

} // namespace korvane
