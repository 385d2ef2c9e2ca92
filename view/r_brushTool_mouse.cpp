// TbrushOps: the press, the move (the region under the brush, the cut line
// and the drag marks of snap and join) and the paint of the overlay.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "geometry/r_Geom.h"
#include "graphics/r_brush.h"
#include "graphics/r_rgnMake.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "raster/r_bufLine.h"
#include "storage/r_settings.h"
#include "topology/r_BrushFlood.h"
#include "view/r_brushTool.h"
#include "view/r_liveMan.h"
#include "view/r_metaClip.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

constexpr TColor bmRed = 0x0000FF, bmWhite = 0xFFFFFF, bmBlack = 0;

bool bmIsBrush(int32_t tool) {
  return tool == tool_paintadd || tool == tool_painterase || tool == tool_paintmodify;
}

bool bmFinalSnap(int32_t t) {
  return t == snap_start || t == snap_vertex || t == snap_line;
}

void bmCircle(Tcanvas& cv, int32_t x, int32_t y, int32_t r) {
  cv.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
}

// The red 5 x 5 square at the press and the red line to the pointer.
void bmDragMark(Tcanvas& cv, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = bmRed;
  cv.Pen.Color = bmRed;
  cv.Pen.Width = 1;
  cv.Rectangle(x0 - 2, y0 - 2, x0 + 3, y0 + 3);
  cv.Pen.Width = 2;
  cv.MoveTo(x0, y0);
  cv.LineTo(x1, y1);
  cv.Pen.Width = 1;
}

} // namespace

void TbrushOps::show() {
  if (!topbm) return;
  if (onNeedPaint)
    onNeedPaint(this);
  else if (fcanvas)
    fcanvas->Draw(0, 0, *topbm);
}

void TbrushOps::readBrushColour() {
  TsettingsDB& s = r_settings::settings();
  brushColour = s.readInt("tools", "brush colour", 255);
  brushOpacity = s.readInt("tools", "brush opacity", 30);
}

// The live picture, the mask hatch and the region painted so far tinted
// over it, with the start polygon's outline when the stroke is clipped to it.
void TbrushOps::paintRegion(int32_t tool) {
  if (!topbm || topbm->Empty() || !fview) return;
  Tcanvas& cv = topbm->Canvas();
  if (livebm) cv.Draw(0, 0, *livebm);
  drawMetaclip();
  // Only the touched box can hold painted pixels: the tint outside it would
  // leave the picture as it is.
  TRect t = rd->bounds();
  const TRect& vb = fview->box;
  t.left = std::max(t.left, vb.left);
  t.top = std::max(t.top, vb.top);
  t.right = std::min(t.right, vb.right - 1);
  t.bottom = std::min(t.bottom, vb.bottom - 1);
  if (t.left <= t.right && t.top <= t.bottom)
    maskOp->doMask(topbm->Dib(), nullptr, &rd->getbm(), t, maskOp_colour, brushColour, brushOpacity,
                   maskOp_nochange, 0, 0);
  paintStartOutline(cv, tool);
  strokeShown = true;
}

void TbrushOps::paintStartOutline(Tcanvas& cv, int32_t tool) {
  if (startIndex >= 0 && clipToLocal && tool != tool_paintmodify && !startA.empty()) {
    cv.Pen.Color = bmRed;
    cv.Pen.Width = 2;
    osCanvas().polyline(cv, startA, startPolys);
    cv.Pen.Width = 1;
  }
}

// The stroke preview of one move: only the box of the last segment can have
// changed, so only it is repainted from the live picture, tinted and shown.
// False when the whole picture must be painted (no stroke shown yet, or the
// mask hatch, which a partial repaint would apply twice).
bool TbrushOps::paintRegionBox(int32_t tool) {
  if (!strokeShown || !topbm || topbm->Empty() || !livebm || !fview) return false;
  if (TmetaClip* m = metaClip(); m && m->isActive() && m->getBm()) return false;
  if (livebm->Width() != topbm->Width() || livebm->Height() != topbm->Height()) return false;
  TRect t = rd->lastBounds();
  const TRect& vb = fview->box;
  t.left = std::max({t.left, vb.left, 0});
  t.top = std::max({t.top, vb.top, 0});
  t.right = std::min({t.right, vb.right - 1, topbm->Width() - 1});
  t.bottom = std::min({t.bottom, vb.bottom - 1, topbm->Height() - 1});
  if (t.left > t.right || t.top > t.bottom) return true; // nothing inside the view
  Tcanvas& cv = topbm->Canvas();
  const TRect r{t.left, t.top, t.right + 1, t.bottom + 1};
  cv.CopyRect(r, livebm->Canvas(), r);
  maskOp->doMask(topbm->Dib(), nullptr, &rd->getbm(), t, maskOp_colour, brushColour, brushOpacity,
                 maskOp_nochange, 0, 0);
  paintStartOutline(cv, tool);
  if (onNeedPaint)
    onNeedPaint(this);
  else if (fcanvas)
    fcanvas->CopyRect(r, cv, r);
  return true;
}

void TbrushOps::doMouseDown2(TzqObject* sender) {
  setproc("doMouseDown2");
  newIndex = -1;
  if (!fview || !g || !snapper) return;
  Tview& v = *fview;
  const int32_t tool = v.tool;
  const TShiftState shift = v.shiftState;
  if ((shift & ssRight) && (xy.empty() || tool != tool_cutter)) {
    fdragging = false;
    if (xy.empty() && snapper->onFinishEdit) {
      snapper->onFinishEdit(snapper);
    } else {
      if (xy.empty()) {
        snapper->snapIndex = g->hitPoly(v.worldx, v.worldy);
        if (snapper->snapIndex >= 0) {
          snapper->snapType = snap_polygon;
          snapper->snapG = g;
        }
      }
      if (snapper->onRightClick) snapper->onRightClick(snapper);
    }
    snapper->snapType = snap_none;
    hits->clear();
    g->hits().clear();
    return;
  }

  rd->setView(&v);
  startx = v.worldx;
  starty = v.worldy;
  startxi = v.cursorx;
  startyi = v.cursory;
  hasMoved = false;
  if (clipToLocal || tool == tool_snap || tool == tool_join || tool == tool_paintmodify) {
    startIndex = g->count() > 0 ? g->hitPoly(v.worldx, v.worldy) : -1;
    if (tool == tool_snap && startIndex >= 0) hits->assign(g->hits());
    if ((tool == tool_snap || tool == tool_join) && g->count() > 0) {
      fdragging = true;
      doMouseMove2(sender);
    }
  } else {
    startIndex = -1;
  }

  if (tool == tool_cutter) {
    const double near = 3 * v.mp();
    if (xy.size() > 2 && std::fabs(v.worldx - xy[0].x) < near &&
        std::fabs(v.worldy - xy[0].y) < near) {
      xy.push_back(xy[0]);
      finishCut();
      return;
    }
    if (v.button == TMouseButton::mbRight) {
      finishCut();
      return;
    }
    if (cutterBufferWidth > 0) rd->MouseDown(v.cursorx, v.cursory);
    xy.push_back({v.worldx, v.worldy});
    const bool final = snapper->snappedToLive && cutterSnapped && bmFinalSnap(snapper->snapType);
    if (xy.size() > 1 && snapper->infillBetweenClicks) snapper->InfillLast(xy);
    if (xy.size() == 1)
      cutterSnapped = bmFinalSnap(snapper->snapType);
    else if (final)
      finishCut();
    return;
  }

  strokeShown = false;
  if (!bmIsBrush(tool) || !topbm || topbm->Empty()) return;
  startA.clear();
  startPolys.clear();
  if (startIndex >= 0 && clipToLocal && tool != tool_paintmodify) {
    if (Tgob* s = g->getItem(startIndex)) {
      v.screenXY(s->xy, startA, startPolys);
      maskOp->setClip(topbm->Width(), topbm->Height(), startA, startPolys);
    }
  }
  TmetaClip* mask = metaClip();
  Tbitmap* mbm = mask && mask->isActive() ? mask->getBm() : nullptr;
  maskOp->metaClipBM = mbm ? &mbm->Dib() : nullptr;
  rd->MouseDown(v.cursorx, v.cursory);
  readBrushColour();
  paintRegion(tool);
  snapper->Draw(topbm->Canvas());
  strokeShown = false; // the snap marks go with the first move's full paint
  show();
}

void TbrushOps::doMouseMove2(TzqObject*) {
  if (!fview || !snapper) return;
  Tview& v = *fview;
  const int32_t tool = v.tool;
  if (tool == tool_cutter) {
    const int32_t before = snapper->snapType;
    snapper->pxy = &xy;
    snapper->snap();
    if (xy.empty()) {
      if (snapper->snapType > 0 || snapper->snapType != before) refresh();
      return;
    }
    if (v.shiftState & ssShift) {
      int32_t lx = 0, ly = 0;
      v.screenXY(xy.back().x, xy.back().y, lx, ly);
      if (std::hypot(v.cursorx - lx, v.cursory - ly) > 20) {
        timer->SetEnabled(false);
        xy.push_back({(xy.back().x + v.worldx) / 2, (xy.back().y + v.worldy) / 2});
        timer->SetEnabled(true);
      } else if (!timer->Enabled()) {
        timer->SetEnabled(true);
      }
    } else if (snapper->snapAuto &&
               (snapper->snapType == snap_start || snapper->snapType == snap_vertex) &&
               (v.worldx != xy.back().x || v.worldy != xy.back().y)) {
      xy.push_back({v.worldx, v.worldy});
      if (snapper->infillBetweenClicks) snapper->InfillLast(xy);
      snapper->tapeLength = getLineman().linelength(xy);
    }
    if (cutterBufferWidth > 0 && topbm && !topbm->Empty()) {
      Tcanvas& cv = topbm->Canvas();
      if (livebm) cv.Draw(0, 0, *livebm);
      Tpoints pts;
      v.screenXY(xy, pts);
      pts.push_back({v.cursorx, v.cursory});
      TdibSection& mono = rd->getbm();
      {
        Tcanvas mc(&mono);
        mc.Brush.Style = bsSolid;
        mc.Brush.Color = bmBlack;
        mc.FillRect(v.box);
        mc.Pen.Color = bmWhite;
        mc.Pen.Width = std::max(1, int32_t(std::lround(2 * cutterBufferWidth / v.mp())));
        osCanvas().polyline(mc, pts, {int32_t(pts.size())});
      }
      TRect t = v.box;
      t.right = std::min(t.right - 1, mono.width() - 1);
      t.bottom = std::min(t.bottom - 1, mono.height() - 1);
      if (t.right >= t.left && t.bottom >= t.top)
        maskOp->doMask(topbm->Dib(), nullptr, &mono, t, maskOp_colour, 0x0000FF, 10,
                       maskOp_nochange, 0, 0);
      cv.Pen.Color = bmRed;
      cv.Pen.Width = 1;
      osCanvas().polyline(cv, pts, {int32_t(pts.size())});
      snapper->Draw(cv);
      show();
    } else {
      refresh();
    }
    return;
  }

  if (!fdragging) {
    refresh();
    return;
  }
  if (!topbm || topbm->Empty()) return;
  const bool painting = tool == tool_paintadd || tool == tool_painterase ||
                        (tool == tool_paintmodify && startIndex >= 0);
  if (painting && strokeShown) {
    rd->MouseMove(v.cursorx, v.cursory);
    if (std::abs(v.cursorx - startxi) > 3 || std::abs(v.cursory - startyi) > 3) hasMoved = true;
    if (paintRegionBox(tool)) return;
    paintRegion(tool);
    show();
    return;
  }
  strokeShown = false;
  Tcanvas& cv = topbm->Canvas();
  if (livebm) cv.Draw(0, 0, *livebm);
  drawMetaclip();
  if (tool == tool_snap && startIndex >= 0) {
    bmDragMark(cv, startxi, startyi, v.cursorx, v.cursory);
    snapper->exclude = hits.get();
    snapper->snap();
    snapper->Draw(cv);
    snapper->exclude = nullptr;
    snapper->excludeIndex = -1;
  } else if (tool == tool_join && startIndex >= 0) {
    bmDragMark(cv, startxi, startyi, v.cursorx, v.cursory);
  } else if (tool == tool_paintadd || tool == tool_painterase) {
    rd->MouseMove(v.cursorx, v.cursory);
    if (std::abs(v.cursorx - startxi) > 3 || std::abs(v.cursory - startyi) > 3) hasMoved = true;
    paintRegion(tool);
  } else if (tool == tool_paintmodify && startIndex >= 0) {
    rd->MouseMove(v.cursorx, v.cursory);
    paintRegion(tool);
  }
  show();
}

void TbrushOps::paintFootprint(Tcanvas& cv, int32_t tool) {
  const Tview& v = *fview;
  const int32_t r = rd->penwidth() / 2 + 1;
  if (tool == tool_paintadd && (clipToExisting || cliptolive)) {
    bf->setTop(topbm->Dib());
    bf->DrawBrush(*fview, r);
  }
  cv.Brush.Style = bsClear;
  cv.Pen.Width = 1;
  cv.Pen.Color = bmWhite;
  bmCircle(cv, v.cursorx, v.cursory, r);
  cv.Pen.Color = bmBlack;
  bmCircle(cv, v.cursorx, v.cursory, r - 1);
  cv.Brush.Style = bsSolid;
}

void TbrushOps::doPaint2(TzqObject*) {
  if (!topbm || topbm->Empty() || topbm->Width() < 100 || !fview) return;
  strokeShown = false;
  Tview& v = *fview;
  const int32_t tool = v.tool;
  Tcanvas& cv = topbm->Canvas();
  TliveMan* lm = snapper ? snapper->liveman() : nullptr;
  if (lm) {
    lm->clearRedrawRect();
    lm->DrawToCanvas(cv);
  } else if (livebm) {
    cv.Draw(0, 0, *livebm);
  }
  drawMetaclip();
  if (g && newIndex >= g->count()) newIndex = -1;
  if (newIndex < 0) {
    if (snapper) snapper->Draw(cv);
    if (xy.empty() && bmIsBrush(tool) && fmouseInView) paintFootprint(cv, tool);
    if (!xy.empty()) {
      cutterPt.clear();
      v.screenXY(xy, cutterPt);
      Tpoints pts = cutterPt;
      pts.push_back({v.cursorx, v.cursory});
      cv.Pen.Color = bmRed;
      cv.Pen.Width = 1;
      osCanvas().polyline(cv, pts, {int32_t(pts.size())});
    }
  } else {
    if (snapper) snapper->inEditMode = true;
    if (Tgob* ob = g ? g->getItem(newIndex) : nullptr; ob && lm && lm->bufLine) {
      Tbitmap* saved = v.bm();
      v.setbm(topbm);
      lm->bufLine->highlightObject(v, ob->xy, ob->obType(), osScreen().gp(18), osScreen().gp(6),
                                   0xFFFF00, 30, false);
      v.setbm(saved);
    }
    if (fmouseInView && tool == tool_paintadd && (clipToExisting || cliptolive))
      paintFootprint(cv, tool);
  }
  if (fcanvas) fcanvas->Draw(0, 0, *topbm);
}

} // namespace korvane
