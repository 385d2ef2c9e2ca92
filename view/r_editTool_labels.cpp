// TeditOps: dragging captions, label arrows and markers with the edit tool.
// A caption is moved (a free caption keeps its arrow tip where it was on the
// map), rotated by its box's edge, or slid along and away from its line; a
// label arrow's tip follows the cursor; a marker is moved. A click on a
// caption opens the caption editor, on a marker the marker editor.
#include <cmath>
#include <string>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "styles/r_microStyle.h"
#include "view/r_editTool.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

constexpr double etlDegrees = 57.29577951308232;

void etlOffset(TRect& r, int32_t dx, int32_t dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

} // namespace

Tgob* TeditOps::labelGob() const {
  if (!snapper || !g) return nullptr;
  Tgob* ob = snapper->snapBox.gob;
  if (ob && g->IndexOf(ob) >= 0) return ob;
  return g->getItem(snapper->snapIndex);
}

void TeditOps::lineCaptionDrag(Tgob& ob, int32_t dx, int32_t dy) {
  Tview& v = *fview;
  captionBoxRec& cb = snapper->snapBox;
  cb.inx += dx;
  cb.iny += dy;
  etlOffset(cb.box, dx, dy);
  const int32_t ox = cb.inx, oy = cb.iny;
  ex0 = v.cursorx;
  ey0 = v.cursory;
  if (ob.xy.empty() || ob.xy[0].size() < 2) return;
  const Txyvalues& line = ob.xy[0];
  TlineMan& lm = getLineman();
  double u = 0, fx = 0, fy = 0;
  const double d = lm.DistanceTo(v.worldx, v.worldy, line, u, fx, fy);
  int32_t fxi = 0, fyi = 0;
  v.screenXY(fx, fy, fxi, fyi);
  snapper->lineXi = fxi;
  snapper->lineYi = fyi;
  const double len = lm.linelength(line);
  if (len > 0) ob.tipx = lm.linelength(line, u) / len * 100;
  if (cb.linelabelmode <= 10) {
    cb.inx = fxi;
    cb.iny = fyi;
    etlOffset(cb.box, fxi - ox, fyi - oy);
  } else if (cb.fontHt > 0 && v.mp() > 0) {
    int32_t s = int32_t(std::floor(u));
    if (s >= int32_t(line.size()) - 1) s = int32_t(line.size()) - 2;
    double offset = d / v.mp() / cb.fontHt * 100;
    if (getTrig().rightOfLine(v.worldx, v.worldy, line[size_t(s)].x, line[size_t(s)].y,
                              line[size_t(s) + 1].x, line[size_t(s) + 1].y))
      offset = -offset;
    ob.setcol(col_linelabelmode, std::to_string(std::lround(offset + 10000)));
  }
  if (ms) ob.labelRotation = ms->getLineLabelRotation(ob) * etlDegrees;
  if (TliveMan* live = snapper->liveman()) live->updateCaptionBox(cb);
}

bool TeditOps::doMouseMoveLabels() {
  if (!fview || !snapper) return false;
  Tview& v = *fview;
  if (fdragging && moved()) alreadyMoved = true;
  if (!fdragging) return false;
  const int32_t kind = snapper->snapType;
  TliveMan* live = snapper->liveman();
  if (kind == snap_marker && draggingMarker) {
    if (alreadyMoved && snapper->markers) {
      Tgob* m = snapper->markers->getitem(snapper->snapMarker);
      if (m && !m->xy.empty() && !m->xy[0].empty()) {
        m->xy[0][0] = xyrec{v.worldx, v.worldy};
        m->x1 = m->x2 = v.worldx;
        m->y1 = m->y2 = v.worldy;
      }
      snapper->snapXi = v.cursorx;
      snapper->snapYi = v.cursory;
      refresh();
    }
    return true;
  }
  if (kind != snap_labelrotate && kind != snap_labelarrow && kind != snap_label) return false;
  Tgob* ob = labelGob();
  if (!ob) return false;
  captionBoxRec& cb = snapper->snapBox;
  if (kind == snap_labelrotate) {
    const double a = getTrig().arcTan(cb.iny - v.cursory, v.cursorx - cb.inx);
    ob->labelRotation = double(ob->labelRotation) + (a - ea0) * etlDegrees;
    ea0 = a;
    if (live) live->updateCaptionBox(cb);
    refresh();
    return true;
  }
  if (kind == snap_labelarrow) {
    double ax = 0, ay = 0;
    v.worldXY(ax, ay, cb.inx, cb.iny);
    ob->tipx = v.worldx - ax;
    ob->tipy = v.worldy - ay;
    snapper->snapXi = v.cursorx;
    snapper->snapYi = v.cursory;
    refresh();
    return true;
  }
  const int32_t dx = v.cursorx - int32_t(std::lround(ex0));
  const int32_t dy = v.cursory - int32_t(std::lround(ey0));
  if (ob->obType() == o_line && cb.linelabelmode > 0) {
    lineCaptionDrag(*ob, dx, dy);
  } else {
    cb.inx += dx;
    cb.iny += dy;
    if (double(ob->labelRotation) != 0) {
      for (TPoint& p : cb.pt) {
        p.x += dx;
        p.y += dy;
      }
    } else {
      etlOffset(cb.box, dx, dy);
      if (ob->obType() == o_text && !ob->xy.empty()) {
        // A text object goes with its caption.
        for (xyrec& p : ob->xy[0]) {
          p.x += dx * v.mp();
          p.y -= dy * v.mp();
        }
        ob->x1 += dx * v.mp();
        ob->x2 += dx * v.mp();
        ob->y1 -= dy * v.mp();
        ob->y2 -= dy * v.mp();
        if (onTextBounds) onTextBounds(ob);
        if (live) {
          live->addToRedrawrect(ob->x1, ob->y1);
          live->addToRedrawrect(ob->x2, ob->y2);
        }
        redrawLive();
        refresh();
      }
    }
    ex0 = v.cursorx;
    ey0 = v.cursory;
  }
  refresh();
  if (onLabelMove) onLabelMove(this);
  return true;
}

bool TeditOps::doMouseUpLabels() {
  if (!fview || !snapper || !g) return false;
  Tview& v = *fview;
  const bool wasMoved = moved();
  TliveMan* live = snapper->liveman();
  bool result = false;
  switch (snapper->snapType) {
  case snap_marker:
    if (!wasMoved && onEditMarker) onEditMarker(this);
    snapper->snapType = snap_none;
    redrawLive();
    result = true;
    break;
  case snap_label: {
    Tgob* ob = labelGob();
    if (ob && (wasMoved || alreadyMoved)) {
      if (snapper->snapBox.linelabelmode == 0) {
        const double dx = (v.cursorx - v.downx) * v.mp();
        const double dy = (v.downy - v.cursory) * v.mp();
        ob->labelx = double(ob->labelx) + dx;
        ob->labely = double(ob->labely) + dy;
        ob->tipx -= dx;
        ob->tipy = double(ob->tipy) - dy;
      }
      if (live) live->addToRedrawrect(ob);
      redrawLive();
    } else if (ob) {
      snapper->snapXi = snapper->snapBox.inx;
      snapper->snapYi = snapper->snapBox.iny;
      editIndex = g->IndexOf(ob);
      if (onEditLabel) onEditLabel(ob);
      // The caption editor brings the text object into edit mode.
      if (ob->obType() == o_text) snapper->inEditMode = true;
    }
    snapper->snapType = snap_none;
    refresh();
    result = true;
    break;
  }
  case snap_labelrotate: {
    Tgob* ob = labelGob();
    if (ob) {
      if (!wasMoved) ob->labelRotation = 0.0;
      if (live && live->withCaptions)
        for (int32_t i = 0; i < live->VisibleCount(); ++i)
          if (live->visItem(i) == ob && size_t(i) < live->captionBoxes.size()) {
            live->updateCaptionBox(live->captionBoxes[size_t(i)]);
            live->addToRedrawrect(live->captionBoxes[size_t(i)].bounds);
            break;
          }
      if (live) live->addToRedrawrect(ob);
    }
    redrawLive();
    refresh();
    result = true;
    break;
  }
  case snap_labelarrow: {
    Tgob* ob = labelGob();
    if (ob && !wasMoved && v.mp() > 0 && std::abs(ob->tipx) / v.mp() < 10 &&
        std::abs(double(ob->tipy)) / v.mp() < 10) {
      ob->tipx = 0;
      ob->tipy = 0.0;
    }
    if (ob && live) live->addToRedrawrect(ob);
    redrawLive();
    refresh();
    result = true;
    break;
  }
  default:
    break;
  }
  if (result && live) {
    if (live->edgeG) live->edgeG->a.clear();
    live->clearRedrawRect();
  }
  return result;
}

} // namespace korvane
