// TnavOps: mouse (pan, zoom box, marker click), wheel zoom, navigation keys
// and the tool's paint.
#include "view/r_navTools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_log.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_units.h"
#include "geometry/r_Geom.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_viewHistory.h"

namespace korvane {

namespace {
constexpr uint32_t kNavWheelWaitMs = 250;  // zoom applied this long after the last notch
constexpr uint32_t kNavWheelPauseMs = 300; // notches ignored this long after a zoom
constexpr uint32_t kNavKeyDebounceMs = 200;
constexpr int32_t kNavDragPixels = 3;

// Hatches the strips of a w x h canvas that the bitmap drawn at `d` leaves
// uncovered, so the user sees where the map has not been drawn yet.
void navFillUncovered(Tcanvas& cv, int32_t w, int32_t h, const TRect& d) {
  if (d.top > 0) osCanvas().NullFill(cv, TRect{0, 0, w, std::min(d.top, h)});
  if (d.bottom < h) osCanvas().NullFill(cv, TRect{0, std::max(d.bottom, 0), w, h});
  const int32_t top = std::max(d.top, 0), bottom = std::min(d.bottom, h);
  if (top >= bottom) return;
  if (d.left > 0) osCanvas().NullFill(cv, TRect{0, top, std::min(d.left, w), bottom});
  if (d.right < w) osCanvas().NullFill(cv, TRect{std::max(d.right, 0), top, w, bottom});
}

double navNeat(double scale, int32_t roundUp) {
  return units ? units->NeatScale(scale, roundUp) : scale;
}
} // namespace

TnavOps::TnavOps() = default;
TnavOps::~TnavOps() {
  if (wheelTimer) wheelTimer->SetEnabled(false);
}

uint32_t TnavOps::ticks() const {
  return tickSource ? tickSource() : r_log::tickCount();
}

bool TnavOps::mouseInPanel() const {
  if (!fview) return false;
  const TRect& b = fview->box;
  return fview->cursorx >= b.left && fview->cursorx < b.right && fview->cursory >= b.top &&
         fview->cursory < b.bottom;
}

void TnavOps::doMouseDown2(TzqObject*) {
  if (!fview) return;
  if (fview->tool == 2) fview->worldXY(x1, y1, fview->downx, fview->downy);
}

void TnavOps::doMouseMove2(TzqObject*) {
  if (!fview) return;
  Tview& v = *fview;
  const int32_t ddx = std::abs(v.cursorx - v.downx), ddy = std::abs(v.cursory - v.downy);
  if (fdragging && leftDown) {
    if ((ddx > kNavDragPixels || ddy > kNavDragPixels) && snapper) snapper->snapType = snap_none;
    if (v.tool == 2) {
      if (ddx > kNavDragPixels || ddy > kNavDragPixels) {
        v.worldXY(x2, y2, v.cursorx, v.cursory);
        const double ww = v.width() * v.mp(), wh = v.height() * v.mp();
        double f = 0;
        if (ww > 0) f = std::abs(x2 - x1) / ww;
        if (wh > 0) f = std::max(f, std::abs(y2 - y1) / wh);
        if (f > 0) {
          newscale = navNeat(v.scale() * f, 1);
          const double f2 = newscale / v.scale();
          newx = (x1 + x2) / 2;
          newy = (y1 + y2) / 2;
          int32_t cx = 0, cy = 0;
          v.screenXY(newx, newy, cx, cy);
          const int32_t w = topbm ? topbm->Width() : v.width();
          const int32_t h = topbm ? topbm->Height() : v.height();
          const int32_t hw = int32_t(std::lround(w * f2 / 2)),
                        hh = int32_t(std::lround(h * f2 / 2));
          previewBox = TRect{cx - hw, cy - hh, cx + hw, cy + hh};
        }
      } else {
        newscale = 0;
      }
    }
    if (onNeedRefresh) onNeedRefresh(fview);
    return;
  }
  if (!snapper) return;
  const int32_t before = snapper->snapType;
  if (snapper->snapMarkers() || snapper->snapType != before)
    if (onNeedRefresh) onNeedRefresh(fview);
}

void TnavOps::doMouseUp2(TzqObject*) {
  if (!fview) return;
  Tview& v = *fview;
  panx = pany = 0;
  if (!leftDown) {
    fdragging = false;
    if (snapper) snapper->snapType = snap_none;
    if (onNeedRefresh) onNeedRefresh(fview);
    return;
  }
  const int32_t ddx = std::abs(v.cursorx - v.downx), ddy = std::abs(v.cursory - v.downy);
  if (snapper && snapper->snapType == snap_marker && ddx <= v.snapPixels && ddy <= v.snapPixels) {
    if (onEditMarker) onEditMarker(snapper);
    snapper->snapType = snap_none;
    if (onNeedRefresh) onNeedRefresh(fview);
    return;
  }
  bool recentred = false, panned = false;
  if (v.tool == 1) {
    if (ddx > kNavDragPixels || ddy > kNavDragPixels) {
      v.panPixels(v.cursorx - v.downx, v.cursory - v.downy);
      panned = true;
    } else {
      v.worldXY(v.centrex, v.centrey, v.cursorx, v.cursory);
      recentred = true;
    }
  } else if (v.tool == 2) {
    if (newscale > 0) {
      v.setscale(newscale);
      v.centrex = newx;
      v.centrey = newy;
      newscale = 0;
    } else {
      v.worldXY(v.centrex, v.centrey, v.cursorx, v.cursory);
      if (v.shiftState & ssShift) v.setscale(navNeat(v.scale() * 2, 0));
      recentred = true;
    }
  }
  if (recentred && onSetCursor)
    onSetCursor((v.box.left + v.box.right) / 2, (v.box.top + v.box.bottom) / 2);
  fdragging = false;
  if (panned && onNeedPanRedraw)
    onNeedPanRedraw(fview);
  else if (onNeedRedraw)
    onNeedRedraw(fview);
  if (onNeedRefresh) onNeedRefresh(fview);
}

void TnavOps::doMouseLeave(TzqObject*) {
  if (snapper) snapper->rawCursorx = -400;
  if (onNeedRefresh) onNeedRefresh(fview);
}

void TnavOps::doPaint2(TzqObject*) {
  setproc("TnavOps.doPaint2");
  ProcGuard guard(*this);
  if (!fcanvas || !topbm) return;
  Tcanvas& cv = *fcanvas;
  const int32_t w = topbm->Width(), h = topbm->Height();
  if (wheelActive && newf > 0) {
    const double sw = w / newf, sh = h / newf;
    const int32_t left = int32_t(std::lround(w / 2.0 - wheelx / newf));
    const int32_t top = int32_t(std::lround(h / 2.0 - wheely / newf));
    const TRect d{left, top, left + int32_t(std::lround(sw)), top + int32_t(std::lround(sh))};
    cv.StretchDraw(d, *topbm, HALFTONE);
    navFillUncovered(cv, w, h, d);
  } else if (fview && fview->tool == 1 && fdragging) {
    panx = fview->cursorx - fview->downx;
    pany = fview->cursory - fview->downy;
    cv.Draw(panx, pany, *topbm);
    navFillUncovered(cv, w, h, TRect{panx, pany, panx + w, pany + h});
  } else {
    if (liveMan && fview && fview->tool == 1) liveMan->DrawToCanvas(topbm->Canvas());
    cv.Draw(0, 0, *topbm);
  }
  if (snapper) snapper->Draw(cv);
}

void TnavOps::startWheelTimer() {
  if (onStartWheelTimer) onStartWheelTimer(kNavWheelWaitMs);
}

void TnavOps::platformWheelTimer(uint32_t ms) {
  if (wheelTimer) retiredTimer = std::move(wheelTimer);
  wheelTimer = std::make_unique<Ttimer>();
  wheelTimer->SetInterval(ms);
  wheelTimer->SetOnTimer([this](Ttimer&) { doTimer(); });
  wheelTimer->SetEnabled(true);
}

void TnavOps::doMouseWheel(TShiftState shift, int32_t delta, int32_t x, int32_t y, bool& handled) {
  if ((shift & ssShift) && onShiftWheel) {
    wheelDelta = delta;
    handled = true;
    onShiftWheel();
    return;
  }
  if (!fview) return;
  if (wheelPause && ticks() - wheelPauseTick >= kNavWheelPauseMs) wheelPause = false;
  if (wheelPause || appState().busyCnt > 0) return;
  const TRect& b = fview->box;
  if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return;
  if (!wheelActive) {
    wheelx = x;
    wheely = y;
    fview->worldXY(newx, newy, x, y);
    wheelSum = delta;
    if (onSetCursor) onSetCursor((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  } else {
    wheelSum += delta;
  }
  if (newscale == 0) newscale = fview->scale();
  if (units) newscale = units->NextNeatScale(newscale, wheelSum <= 0);
  newf = fview->scale() > 0 ? newscale / fview->scale() : 1;
  wheelActive = true;
  handled = true;
  startWheelTimer();
  doPaint2(fview);
}

void TnavOps::doTimer() {
  if (!wheelActive) return;
  wheelActive = false;
  wheelPause = true;
  wheelPauseTick = ticks();
  if (wheelTimer) {
    wheelTimer->SetEnabled(false);
    retiredTimer = std::move(wheelTimer);
  }
  if (!fview) return;
  fview->setscale(newscale);
  fview->centrex = newx;
  fview->centrey = newy;
  fview->worldXY(fview->worldx, fview->worldy, fview->cursorx, fview->cursory);
  if (g) g->hits().clear();
  newscale = 0;
  wheelSum = 0;
  if (liveMan) liveMan->clearRedrawRect();
  if (onNeedRedraw) onNeedRedraw(fview);
  if (onNeedRefresh) onNeedRefresh(fview);
}

void TnavOps::viewChangeSteps() {
  Tview& v = *fview;
  v.worldXY(v.worldx, v.worldy, v.cursorx, v.cursory);
  if (g) g->hits().clear();
  if (liveMan) liveMan->clearRedrawRect();
  if (onNeedRedraw) onNeedRedraw(fview);
  if (onNeedRefresh) onNeedRefresh(fview);
}

void TnavOps::doKeyUp(TzqObject*, uint16_t& key, TShiftState shift) {
  if (!fview) return;
  Tview& v = *fview;
  const uint32_t now = ticks();
  if (moment != 0 && now - moment < kNavKeyDebounceMs) return;
  double factor = 0.2;
  if ((key >= 37 && key <= 40) || key == 107 || key == 109) {
    const uint32_t hold =
        keydownTickCount != 0 && int32_t(now - keydownTickCount) > 0 ? now - keydownTickCount : 0;
    factor = hold <= 400 ? 0.2 : 0.8;
  }
  keydownTickCount = 0;
  switch (key) {
  case 8: {
    double x = 0, y = 0, s = 0;
    if (!(shift & ssCtrl) && mouseInPanel() && viewHistory && viewHistory->getPrevious(x, y, s)) {
      v.centrex = x;
      v.centrey = y;
      v.setscale(s);
      viewChangeSteps();
    }
    break;
  }
  case 36:
    if (mouseInPanel()) {
      double wx = 0, wy = 0;
      v.worldXY(wx, wy, v.cursorx, v.cursory);
      bool backOut = false;
      if ((shift & ssShift) && snapper && snapper->savedView.scale == 0) {
        v.saveView(snapper->savedView);
        v.setscale(v.scale() / 10);
        v.centrex = wx;
        v.centrey = wy;
      } else if (snapper && snapper->savedView.scale != 0) {
        v.centrex = snapper->savedView.centrex;
        v.centrey = snapper->savedView.centrey;
        v.setscale(snapper->savedView.scale);
        snapper->savedView.scale = 0;
        backOut = true;
      } else {
        v.centrex = wx;
        v.centrey = wy;
      }
      viewChangeSteps();
      int32_t px = (v.box.left + v.box.right) / 2, py = (v.box.top + v.box.bottom) / 2;
      if (backOut) {
        v.screenXY(wx, wy, px, py);
      } else {
        v.worldx = v.centrex;
        v.worldy = v.centrey;
      }
      if (onSetCursor) onSetCursor(px, py);
    }
    break;
  case 37:
  case 38:
  case 39:
  case 40: {
    // The arrows move the map by the share of its width or height in whole
    // pixels, so that the last picture moves with it (Tview::panPixels).
    const int32_t across = int32_t(std::lround(factor * v.width())),
                  down = int32_t(std::lround(factor * v.height()));
    v.panPixels(key == 37   ? across
                : key == 39 ? -across
                            : 0,
                key == 38   ? down
                : key == 40 ? -down
                            : 0);
    v.worldXY(v.worldx, v.worldy, v.cursorx, v.cursory);
    if (g) g->hits().clear();
    if (liveMan) liveMan->clearRedrawRect();
    if (onNeedPanRedraw)
      onNeedPanRedraw(fview);
    else if (onNeedRedraw)
      onNeedRedraw(fview);
    if (onNeedRefresh) onNeedRefresh(fview);
    break;
  }
  case 77:
    if (mouseInPanel() && snapper && snapper->markers) {
      double wx = 0, wy = 0;
      v.worldXY(wx, wy, v.cursorx, v.cursory);
      if (v.tool == 15 && !snapper->lastTapeLength.empty())
        snapper->markers->pendingName = snapper->lastTapeLength;
      snapper->markers->add(wx, wy);
      snapper->lastTapeLength.clear();
      if (onNeedRedrawLiveLayer) onNeedRedrawLiveLayer(fview);
      if (onNeedRefresh) onNeedRefresh(fview);
    }
    break;
  case 82:
    if (shift & ssCtrl) viewChangeSteps();
    break;
  case 107:
    v.setscale(navNeat(v.scale() / (factor * 10), 0));
    viewChangeSteps();
    break;
  case 109:
    v.setscale(navNeat(v.scale() * factor * 10, 0));
    viewChangeSteps();
    break;
  default:
    break;
  }
  moment = now;
}

std::string TnavOps::helpStr() const {
  const std::string arrows =
      "With any tool selected you can use the arrow keys to move, left, right, up, and down. "
      "Pressing the \"Home\" key will recentre the map on the spot where the cursor is.";
  const int32_t t = fview ? fview->tool : 0;
  if (t == 1)
    return "Click, drag, and release to pan the map.\r.. or click and immediately release to "
           "recentre the map to the spot where you clicked.\r" +
           arrows +
           "\rPressing Shift+\"Home\" zooms in on the cursor 10x for a detailed view, pressing "
           "\"Home\" again zooms back out to the original view.\rPress plus or minus to zoom in "
           "and out";
  if (t == 2)
    return "Click, drag, and release to define a new view box.\rThe actual view created will use "
           "the closest box using a \"neat scale\" that encloses the box that you have "
           "drawn.\rPress the back-space key to reverse a zoom.\r.. or click and immediately "
           "release to recentre the map to the spot where you clicked.\r.. or press plus or "
           "minus to zoom in and out.\r" +
           arrows;
  return "";
}

} // namespace korvane
