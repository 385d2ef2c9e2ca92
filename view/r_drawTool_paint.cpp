// TdrawOps painting: the object under construction, the rectangle and circle
// previews, the area readout, the segment lengths, the tape with its ticks
// and labels, the cursor circle and the new object's highlight, all on the
// overlay bitmap, which is then copied to the view's canvas.
#include <cmath>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_units.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_step.h"
#include "platform/gdi/canvas.h"
#include "raster/r_bufLine.h"
#include "view/r_drawTool.h"
#include "view/r_liveMan.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

constexpr TColor dpWhite = 0xFFFFFF, dpBlack = 0, dpMaroon = 0x000080, dpYellow = 0x00FFFF,
                 dpRed = 0x0000FF, dpSilver = 0xC0C0C0;

void dpCircle(Tcanvas& cv, int32_t x, int32_t y, int32_t r) {
  cv.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
}

// Text centred on (x, y).
void dpCentred(Tcanvas& cv, int32_t x, int32_t y, const std::string& s) {
  const TSize e = cv.TextExtent(s);
  cv.TextOut(x - e.cx / 2, y - e.cy / 2, s);
}

TbufLine& dpBufLine(Tsnapper* s, std::unique_ptr<TbufLine>& own) {
  if (s && s->liveman() && s->liveman()->bufLine) return *s->liveman()->bufLine;
  if (!own) own = std::make_unique<TbufLine>();
  return *own;
}

} // namespace

void TdrawOps::cursorCircle(Tcanvas& cv) {
  if (!snapper || !snapper->withCursorCircle || snapper->cursorCircle <= 0 || !fmouseInView) return;
  Tview& v = *fview;
  const int32_t k = int32_t(std::lround(snapper->cursorCircle / v.mp()));
  const int32_t x = v.cursorx, y = v.cursory;
  cv.Pen.Handle = osCanvas().dottedpen(0xFF0000);
  cv.Brush.Style = bsClear;
  dpCircle(cv, x, y, k);
  cv.Pen.Handle.reset();
  if (k > 20) {
    cv.Pen.Color = 0xFF0000;
    cv.MoveTo(x - k, y);
    cv.LineTo(x, y);
    cv.Font.Color = 0xFF0000;
    const std::string s = osNumbers().DoubleToStringUK(snapper->cursorCircle, 1) + "m";
    const TSize e = cv.TextExtent(s);
    cv.TextOut(x - k / 2 - e.cx / 2, y - 2 - e.cy, s);
  }
  cv.Brush.Style = bsSolid;
}

void TdrawOps::areaStep(Tcanvas& cv) {
  Tview& v = *fview;
  const TPoint p0 = pt.empty() ? TPoint{v.cursorx, v.cursory} : pt[0];
  if (polyMode == tool_rect) {
    cv.Brush.Color = dpSilver;
    cv.Pen.Style = psClear;
    osCanvas().polygon(cv, {p0, {v.cursorx, p0.y}, {v.cursorx, v.cursory}, {p0.x, v.cursory}}, {4},
                       17);
    cv.Pen.Style = psSolid;
  } else if (polyMode == tool_circle) {
    const double r = std::hypot(v.cursorx - p0.x, v.cursory - p0.y);
    Tpoints c(91);
    for (int32_t i = 0; i <= 90; ++i) {
      const double a = 4.0 * i * 0.017453292519943295;
      c[size_t(i)] = {int32_t(std::lround(p0.x + r * std::sin(a))),
                      int32_t(std::lround(p0.y + r * std::cos(a)))};
    }
    cv.Brush.Color = dpSilver;
    cv.Pen.Style = psClear;
    osCanvas().polygon(cv, c, {91}, 17);
    cv.Pen.Style = psSolid;
  }
  const size_t nxy = xy.size(), npt = pt.size();
  if (nxy >= 2 && !(snapper && (snapper->snapType == snap_selfcut || snapper->closureCut()))) {
    xy.push_back({v.worldx, v.worldy});
    xy.push_back(xy.front());
    const double a = std::fabs(getLineman().area(xy));
    std::string s;
    if (units->AreaUnits == u_metric_default_area) {
      s = units->AppropriateAreaDim(a, 2, true);
    } else {
      const int32_t saveU = units->AreaUnits, saveD = units->areaDecPlaces;
      units->AreaUnits = areaUnit;
      if (units->areaDecPlaces < 0)
        units->areaDecPlaces = 2 * units->appropriateDecPlaces(v.scale());
      s = units->areaStr(a, true);
      units->AreaUnits = saveU;
      units->areaDecPlaces = saveD;
    }
    Tpoints ring(pt.begin(), pt.begin() + long(npt));
    ring.push_back({v.cursorx, v.cursory});
    ring.push_back(pt.front());
    cv.Brush.Color = dpSilver;
    cv.Pen.Style = psClear;
    osCanvas().polygon(cv, ring, {int32_t(ring.size())}, 7);
    cv.Pen.Style = psSolid;
    double sx = 0, sy = 0;
    if (showPolyArea && getLineman().seedPoint(sx, sy, xy)) {
      int32_t xi = 0, yi = 0;
      v.screenXY(sx, sy, xi, yi);
      cv.Font.Color = (snapper && snapper->snapType == snap_start) ? 180 : dpBlack;
      const int32_t w = cv.TextWidth(s) / 2 + 4;
      cv.Brush.Color = dpWhite;
      cv.Rectangle(xi - w, yi - 8, xi + w, yi + 8);
      dpCentred(cv, xi, yi, s);
    }
  }
  xy.resize(nxy);
  pt.resize(npt);
}

void TdrawOps::redVertexStep(Tcanvas& cv) {
  cv.Brush.Color = dpRed;
  for (size_t i = 1; i + 1 < pt.size(); ++i)
    cv.FillRect(TRect{pt[i].x - 1, pt[i].y - 1, pt[i].x + 2, pt[i].y + 2});
}

void TdrawOps::segmentStep(Tcanvas& cv) {
  if (!withsegments || !snapper) return;
  cv.Brush.Color = 0xFFFFC8;
  cv.Font.Color = 0x006400;
  for (size_t i = 1; i < xy.size(); ++i) {
    const double d = std::hypot(xy[i].x - xy[i - 1].x, xy[i].y - xy[i - 1].y);
    int32_t xi = 0, yi = 0;
    fview->screenXY((xy[i].x + xy[i - 1].x) / 2, (xy[i].y + xy[i - 1].y) / 2, xi, yi);
    const std::string s = snapper->dimStr(d);
    const TSize e = cv.TextExtent(s);
    cv.TextOut(xi - e.cx / 2, yi - e.cy, s);
  }
}

int32_t TdrawOps::tapeDecPlaces(double tapestep) {
  const double f = std::fmod(5 * tapestep, 1.0);
  return f == 0 ? 0 : f == 0.5 ? 1 : f == 0.25 ? 2 : 3;
}

void TdrawOps::tapeTicks(Tcanvas& cv) {
  Tview& v = *fview;
  if (tapestep <= 0 || v.mp() <= 0) return;
  stepLine->setSpacing(tapestep / v.mp());
  stepLine->setA(pt);
  const int32_t places = tapeDecPlaces(tapestep);
  const int32_t subdivs = tapesubdivs > 0 ? tapesubdivs : 1;
  TbufLine& bl = dpBufLine(snapper, ownBufLine);
  int32_t x = 0, y = 0, guard = 0;
  while (stepLine->getNext(x, y) && ++guard < 100000) {
    const int32_t c = stepLine->stepCnt();
    const double s = stepLine->sing(), co = stepLine->cosg();
    if (c > 0 && c % (5 * subdivs) == 0) {
      const std::string label = units->LengthStrEx(c * tapestep, places, true);
      bl.vjustify = 8;
      bl.textout(*topbm, x, y, label, 0xFFFFFF, 60);
      bl.hjustify = bl.vjustify = 6;
      cv.Brush.Color = dpRed;
      dpCircle(cv, x, y, 3);
    } else if (c % subdivs == 0) {
      cv.MoveTo(int32_t(std::lround(x - 5 * s)), int32_t(std::lround(y + 5 * co)));
      cv.LineTo(int32_t(std::lround(x + 6 * s)), int32_t(std::lround(y - 6 * co)));
    } else if (subdivs == 10 && c % 5 == 0) {
      cv.MoveTo(int32_t(std::lround(x - 2 * s)), int32_t(std::lround(y + 2 * co)));
      cv.LineTo(int32_t(std::lround(x + 3 * s)), int32_t(std::lround(y - 3 * co)));
    } else {
      cv.Brush.Color = dpYellow;
      cv.Pen.Style = psClear;
      cv.Ellipse(x - 1, y - 1, x + 2, y + 2);
      cv.Pen.Style = psSolid;
    }
  }
}

void TdrawOps::doPaint2(TzqObject*) {
  if (!fview || !topbm || topbm->Empty()) return;
  Tview& v = *fview;
  if (v.cursorx == 0) return; // no pointer position yet
  setproc("doPaint2");
  seterr("doPaint2.a");
  const int32_t tool = v.tool;
  Tcanvas& cv = topbm->Canvas();
  TliveMan* lm = snapper ? snapper->liveman() : nullptr;
  if (lm) {
    if (tool == tool_tape && !pt.empty()) lm->clearRedrawRect();
    lm->DrawToCanvas(cv);
  } else if (livebm) {
    cv.Draw(0, 0, *livebm);
  }
  if (snapper) {
    snapper->setBm(topbm);
    snapper->DrawMetaclip();
  }
  if (g && newIndex >= g->count()) newIndex = -1;
  cursorCircle(cv);

  seterr("doPaint2.b " + std::to_string(newIndex));
  if (newIndex >= 0 && g) {
    if (snapper) snapper->inEditMode = true;
    if (Tgob* ob = g->getItem(newIndex)) {
      Tbitmap* saved = v.bm();
      v.setbm(topbm);
      dpBufLine(snapper, ownBufLine)
          .highlightObject(v, ob->xy, ob->obType(), osScreen().gp(18), osScreen().gp(6), 0xFFFF00,
                           30, false);
      v.setbm(saved);
    }
    if (pt.empty()) {
      if (snapper) snapper->Draw(cv);
      if (fcanvas) fcanvas->Draw(0, 0, *topbm);
      setproc("");
      return;
    }
  }

  if (needToRefreshPt || v.scale() != lastscale) {
    if (!xy.empty()) recomputePt();
    needToRefreshPt = false;
    int32_t subdivs = 1;
    const double step = units->appropriateGrid(v.scale(), 20, subdivs);
    tapesubdivs = subdivs > 0 ? subdivs : 1;
    tapestep = step / tapesubdivs;
  }
  lastscale = v.scale();
  const size_t i = pt.size();
  const TPoint cur{v.cursorx, v.cursory};
  auto differs = [&] { return !pt.empty() && (pt.back().x != cur.x || pt.back().y != cur.y); };
  TbufLine& bl = dpBufLine(snapper, ownBufLine);

  if (tool == tool_polygon || tool == tool_line) {
    if (i == 1 && tool == tool_polygon && polyMode > 0) areaStep(cv);
    if (i > 0) {
      if (differs()) pt.push_back(cur);
      bl.polyline(topbm->Dib(), pt, 12, 0xFFFFFF, 40);
      pt.resize(i);
      if (i > 1 && tool == tool_polygon) areaStep(cv);
    }
    if (i > 1) {
      cv.Pen.Color = dpMaroon;
      cv.Pen.Width = 1;
      cv.Polyline(pt.data(), int32_t(i));
    }
    if (i > 0) {
      if (i > 2) redVertexStep(cv);
      if (differs()) {
        cv.Pen.Handle = osCanvas().dottedpen(dpMaroon);
        cv.MoveTo(pt.back().x, pt.back().y);
        cv.LineTo(cur.x, cur.y);
        cv.Pen.Handle.reset();
      }
      cv.Pen.Color = dpBlack;
      cv.Brush.Color = dpYellow;
      dpCircle(cv, pt.front().x, pt.front().y, 2);
      dpCircle(cv, pt.back().x, pt.back().y, 2);
      dpCircle(cv, cur.x, cur.y, 2);
    }
    segmentStep(cv);
    if (snapper) snapper->Draw(cv);
  } else if (tool == tool_point) {
    if (snapper) snapper->Draw(cv);
  } else if (tool == tool_text) {
    if (snapper && snapper->fgrid > 0) snapper->Draw(cv);
  } else if (tool == tool_tape) {
    if (i > 0) {
      if (differs()) pt.push_back(cur);
      if (pt.size() > 1) {
        if (pt.size() > 2) {
          areaStep(cv);
          redVertexStep(cv);
        }
        bl.polyline(topbm->Dib(), pt, 12, 0xFFFFFF, 40);
        cv.Pen.Color = dpBlack;
        cv.Pen.Width = 1;
        cv.Polyline(pt.data(), int32_t(pt.size()));
        cv.Brush.Color = dpYellow;
        dpCircle(cv, pt[i - 1].x, pt[i - 1].y, 4);
        tapeTicks(cv);
      }
      pt.resize(i);
      cv.Brush.Color = dpWhite;
      segmentStep(cv);
      cv.Font.Color = dpBlack;
    }
    if (snapper) snapper->Draw(cv);
  }
  if (fcanvas) fcanvas->Draw(0, 0, *topbm);
  seterr("");
  setproc("");
}

} // namespace korvane
