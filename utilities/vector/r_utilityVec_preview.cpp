// The engine's preview extras over the Vector section's view: Draw (the tidy
// overlaps, hierarchy levels and captions, clipping polygons, second files
// and labels as they will be placed), findOverlap and getCaption.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "geometry/r_Geom.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "graphics/r_blendTint.h"
#include "graphics/r_trans.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_twoFiles.h"
#include "utilities/vector/r_utilityVec.h"

namespace korvane {

namespace {

bool boxesMeetPV(const Tgob& ob, const boxrec& b) {
  return ob.x1 <= b.right && ob.x2 >= b.left && ob.y1 <= b.top && ob.y2 >= b.bottom;
}

boxrec viewBoxPV(const Tview& v) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  v.bounds(x1, y1, x2, y2);
  return {std::min(x1, x2), std::max(y1, y2), std::max(x1, x2), std::min(y1, y2)};
}

void screenPV(const Tview& v, double x, double y, int32_t& px, int32_t& py) {
  v.screenXY(x, y, px, py);
}

void polyPointsPV(const Tview& v, const Txyvalues& ring, Tpoints& pts) {
  pts.clear();
  pts.reserve(ring.size());
  for (const xyrec& p : ring) {
    int32_t px = 0, py = 0;
    screenPV(v, p.x, p.y, px, py);
    pts.push_back({px, py});
  }
}

// A second drawing: points as circles, lines as polylines, polygons tinted
// at 40 per cent and outlined, texts in blue.
void drawSecondPV(Tview& v, TgobArray& g) {
  Tcanvas& c = *v.canvas;
  Tpoints pts;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty() || ob->xy[0].empty()) continue;
    c.Pen.Color = ob->fobtype == o_text ? clBlue : clRed;
    polyPointsPV(v, ob->xy[0], pts);
    if (ob->fobtype == o_point || (ob->fobtype == o_text && pts.size() == 1)) {
      const int32_t r = ob->fobtype == o_point ? 4 : 2;
      c.Brush.Style = bsClear;
      c.Ellipse(pts[0].x - r, pts[0].y - r, pts[0].x + r, pts[0].y + r);
      c.Brush.Style = bsSolid;
    } else if (ob->fobtype == o_polyGon && pts.size() >= 3) {
      Tblend b;
      TiList counts{int32_t(pts.size())};
      Tint(b, c, v.box, pts, counts, int32_t(c.Brush.Color), 40);
      c.Polyline(pts.data(), int32_t(pts.size()));
    } else if (pts.size() >= 2) {
      c.Polyline(pts.data(), int32_t(pts.size()));
    }
  }
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
}

} // namespace

void TutilityVec::findOverlap(Tview& view, TgobArray& g) {
  if (!view.canvas) return;
  const int32_t w = view.width(), h = view.height();
  if (w <= 0 || h <= 0) return;
  if (!overlapBm) overlapBm = std::make_unique<TdibSection>();
  if (overlapBm->width() != w || overlapBm->height() != h) overlapBm->create(w, h, 1);
  if (!overlapBm->ok()) return;
  overlapBm->fill(0);
  // The union of the polygons painted so far; each polygon adds to the
  // overlap what it shares with that union. One pass, no pairwise tests.
  const boxrec vb = viewBoxPV(view);
  Trgn unionRgn, overlap, part;
  bool any = false;
  Tpoints pts;
  std::vector<int32_t> counts;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != o_polyGon || ob->xy.empty() || !boxesMeetPV(*ob, vb)) continue;
    pts.clear();
    counts.clear();
    for (const Txyvalues& ring : ob->xy) {
      if (ring.size() < 3) continue;
      for (const xyrec& p : ring) {
        int32_t px = 0, py = 0;
        screenPV(view, p.x, p.y, px, py);
        pts.push_back({px - view.box.left, py - view.box.top});
      }
      counts.push_back(int32_t(ring.size()));
    }
    if (counts.empty()) continue;
    Trgn r = Trgn::fromPolyPolygon(pts.data(), counts.data(), int32_t(counts.size()), ALTERNATE);
    if (any) {
      part.combine(r, unionRgn, RGN_AND);
      overlap.combine(overlap, part, RGN_OR);
      unionRgn.combine(unionRgn, r, RGN_OR);
    } else {
      unionRgn = r;
      any = true;
    }
  }
  if (overlap.isEmpty()) return;
  // The mask is white where polygons overlap. Drawing straight into the
  // view's bitmap (no transform, no clip), each run of the overlap is
  // blended where it lies, so the rows the overlaps miss cost nothing; any
  // other canvas is tinted through the mask.
  Tbm24* raw = view.bm24();
  Tdc* dc = view.canvas->Handle();
  bool direct = raw && dc && raw->getcv() == view.canvas && raw->width() >= w && raw->height() >= h;
  if (direct) {
    Trgn clip;
    const TxForm xf = dc->GetWorldTransform();
    direct = dc->GetClipRgn(clip) == 0 && xf.eM11 == 1 && xf.eM22 == 1 && xf.eM12 == 0 &&
             xf.eM21 == 0 && xf.eDx == 0 && xf.eDy == 0;
  }
  // Red at 50 per cent, as the alpha blend rounds it.
  const uint32_t a = percentAlpha(50);
  const uint32_t keep = 255 - a, red = (255 * a + 127);
  for (const TRect& rc : overlap.rects()) {
    const int32_t l = std::max(0, rc.left), r = std::min(w, rc.right);
    for (int32_t y = std::max(0, rc.top); y < std::min(h, rc.bottom); ++y) {
      uint8_t* row = overlapBm->scanLine(y);
      for (int32_t x = l; x < r; ++x) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
      if (!direct) continue;
      uint8_t* p = raw->rowPt(y) + size_t(l) * 3;
      for (int32_t x = l; x < r; ++x, p += 3) {
        p[0] = uint8_t((p[0] * keep + 127) / 255);
        p[1] = uint8_t((p[1] * keep + 127) / 255);
        p[2] = uint8_t((p[2] * keep + red) / 255);
      }
    }
  }
  if (direct) return;
  Tblend b;
  Tint(b, *view.canvas, w, h, 255, 50, *overlapBm);
}

void TutilityVec::getCaption(TStrings& list, Tgob& ob) {
  list.clear();
  if (id == vec_labelset && fg1) fg1->setCaption(ob, strValue);
  if (!ob.caption().empty()) list.push_back(ob.caption());
}

void TutilityVec::Draw(Tview& view) {
  setproc("Draw");
  if (!view.canvas) {
    setproc("");
    return;
  }
  Tcanvas& c = *view.canvas;
  switch (topid) {
  case vec_topology:
    if (id == vec_topotidy) {
      if (TgobArray* g = getG()) findOverlap(view, *g);
    } else if (id == vec_topoheirarchy && lil) {
      Tpoints pts;
      for (const auto& l : lil->links) {
        if (!l || l->dead || l->xy.size() < 2) continue;
        c.Pen.Style = psSolid;
        c.Pen.Width = 1;
        switch (l->level) {
        case 0:
          c.Pen.Color = clBlack;
          c.Pen.Width = 3;
          break;
        case 1:
          c.Pen.Color = clGray;
          c.Pen.Width = 2;
          break;
        case 2:
          c.Pen.Color = clGray;
          c.Pen.Style = psDot;
          break;
        case 3:
          c.Pen.Color = clRed;
          break;
        case 4:
          c.Pen.Color = clSilver;
          break;
        default:
          c.Pen.Color = clBlack;
        }
        polyPointsPV(view, l->xy, pts);
        c.Polyline(pts.data(), int32_t(pts.size()));
      }
      c.Pen.Style = psSolid;
      c.Pen.Width = 1;
      c.Pen.Color = clBlack;
      if (TgobArray* g = getG(); g && rightList) {
        c.Brush.Style = bsClear;
        c.Font.Color = clBlack;
        for (int32_t i = 0; i < g->count(); ++i) {
          Tgob* ob = g->getItem(i);
          if (!ob) continue;
          getLevelCaption(*rightList, *ob);
          g->getseed(*ob);
          int32_t px = 0, py = 0;
          screenPV(view, ob->seedx, ob->seedy, px, py);
          for (const std::string& s : *rightList) {
            c.TextOut(px - c.TextWidth(s) / 2, py - c.TextHeight("X") / 2, s);
            py += 14;
          }
        }
        c.Brush.Style = bsSolid;
      }
    }
    break;
  case vec_clip:
    if (id == vec_cliptopoly && fg2) {
      c.Pen.Color = clRed;
      c.Pen.Width = 2;
      Tpoints pts;
      for (int32_t i = 0; i < fg2->count(); ++i) {
        Tgob* ob = fg2->getItem(i);
        if (!ob || ob->fobtype != o_polyGon) continue;
        for (const Txyvalues& ring : ob->xy) {
          polyPointsPV(view, ring, pts);
          if (pts.size() >= 2) c.Polyline(pts.data(), int32_t(pts.size()));
        }
      }
      c.Pen.Color = clBlack;
      c.Pen.Width = 1;
    }
    break;
  case vec_buffer:
  case vec_mergefiles:
    if (fg2 && fg2->count() > 0) drawSecondPV(view, *fg2);
    break;
  case vec_transform:
    if (id == vec_linestopoints2 && fOriginal) drawSecondPV(view, *fOriginal);
    break;
  case vec_labels:
    drawLabels(view);
    break;
  default:
    break;
  }
  setproc("");
}

void TutilityVec::drawLabels(Tview& view) {
  TgobArray* g = getG();
  if (!g || !view.canvas) return;
  Tcanvas& c = *view.canvas;
  if (!trans) trans = std::make_unique<Ttrans>();
  if (!rightList) rightList = std::make_unique<TStrings>();
  c.Brush.Color = clAqua;
  c.Brush.Style = bsClear;
  c.Font.Color = clBlack;
  TlineMan lm;
  const int32_t th = c.TextHeight("X");
  for (int32_t n = 0; n < g->count(); ++n) {
    Tgob* ob = g->getItem(n);
    if (!ob) continue;
    if (id == vec_labelthin && iValue > 0 && n % iValue != 0) continue;
    getCaption(*rightList, *ob);
    if (rightList->empty()) continue;
    if (id == vec_labelshift) {
      ob->labelx = dx;
      ob->labely = dy;
    }
    double ax = 0, ay = 0;
    bool pushed = false;
    if (id == vec_linelabel && ob->fobtype == o_line && !ob->xy.empty() && ob->xy[0].size() >= 2) {
      double x = 0, y = 0, ldx = 0, ldy = 0;
      lm.LinePercentPoint(x, y, ldx, ldy, ob->xy[0], iValue2);
      g->lastDx = ldx;
      g->lastDy = ldy;
      const double len = std::hypot(ldx, ldy);
      if (iValue != 0 && len > 0) {
        const double off = osScreen().fontsize() * view.mp() * iValue / 100.0;
        x -= ldy / len * off;
        y += ldx / len * off;
      }
      int32_t px = 0, py = 0;
      screenPV(view, x, y, px, py);
      // The angle on screen, turned half a turn when the text would stand
      // upside down, so a line's direction never changes how it reads.
      double a = std::atan2(ldy, ldx);
      if (std::fabs(a) > std::numbers::pi / 2) a += a > 0 ? -std::numbers::pi : std::numbers::pi;
      trans->move(&c, px, py, -a);
      pushed = true;
    } else {
      g->getseed(*ob);
      int32_t px = 0, py = 0;
      screenPV(view, ob->seedx + ob->labelx, ob->seedy + ob->labely, px, py);
      ax = px;
      ay = py;
      if (dr != 0 && id != vec_linelabel) {
        trans->move(&c, ax, ay, dr);
        pushed = true;
      }
    }
    if (pushed) ax = ay = 0;
    int32_t line = 0;
    for (const std::string& s : *rightList) {
      const int32_t x = int32_t(std::lround(ax)), y = int32_t(std::lround(ay)) + 14 * line++;
      const int32_t tw = c.TextWidth(s);
      int32_t left = x - tw / 2, top = y - th / 2;
      if (id == vec_labeljustify) {
        if (iValue == 0) left = x;
        if (iValue == 2) left = x - tw;
        if (iValue2 == 0) top = y;
        if (iValue2 == 8) top = y - th;
      }
      c.TextOut(left, top, s);
      if (id == vec_labelrotate || id == vec_labelshift) c.Rectangle(x - 3, y - 3, x + 3, y + 3);
    }
    if (pushed) trans->clear();
  }
  c.Brush.Style = bsSolid;
  c.Brush.Color = clWhite;
}

int32_t TutilityVec::transformDepth() const {
  return trans ? int32_t(trans->transformDepth()) : 0;
}

} // namespace korvane
