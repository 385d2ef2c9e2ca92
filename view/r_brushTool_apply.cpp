// TbrushOps: the release, which applies a stroke, a flood, a snap or a join
// to the live drawing, and the end of a cut. Each change stores one undo step.
#include <algorithm>
#include <cmath>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"
#include "graphics/r_brush.h"
#include "graphics/r_rgnMake.h"
#include "platform/vcl/application.h"
#include "topology/r_BrushFlood.h"
#include "topology/r_PolyClip.h"
#include "topology/r_linkBase.h"
#include "ui/controls/r_edit_ask.h"
#include "view/r_brushTool.h"
#include "view/r_liveMan.h"
#include "view/r_metaClip.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

void baFire(const TNotifyEvent& e, TzqObject* sender) {
  if (e) e(sender);
}

// Drops rings of fewer than 4 points and polygons left without rings.
void baClean(TpolyPolyXYvalues& polys) {
  for (TpolyXyValues& p : polys)
    p.erase(std::remove_if(p.begin(), p.end(), [](const Txyvalues& r) { return r.size() < 4; }),
            p.end());
  polys.erase(
      std::remove_if(polys.begin(), polys.end(), [](const TpolyXyValues& p) { return p.empty(); }),
      polys.end());
}

} // namespace

void TbrushOps::doMouseUp2(TzqObject*) {
  setproc("doMouseUp2");
  if (!leftDown || !fview || !g || !snapper) return;
  Tview& v = *fview;
  const int32_t tool = v.tool;
  Tgob* b = nullptr;
  int32_t f = -1;
  switch (tool) {
  case tool_snap:
    if (startIndex < 0) return;
    if (snapper->snapType != snap_none && snapper->snapG)
      b = snapper->snapG->getItem(snapper->snapIndex);
    break;
  case tool_join:
    if (startIndex < 0) return;
    f = g->hitPoly(v.worldx, v.worldy);
    break;
  case tool_paintmodify:
    if (startIndex >= 0) rd->MouseUp();
    break;
  case tool_paintadd:
  case tool_painterase: {
    TgobArray* others = snapper->clipLines();
    const bool lines =
        (clipToExisting && others && others->count() > 0) || (cliptolive && g->count() > 0);
    if (!hasMoved && lines) {
      floodStep();
      rd->MouseQuit();
      return;
    }
    rd->MouseUp();
    break;
  }
  default:
    return; // the cutter works on presses
  }
  baFire(onPreChange, this);
  if (tool == tool_snap)
    snapStep(b);
  else if (tool == tool_join)
    joinStep(f);
  else if (!brushStep(tool))
    return;
  afterRelease();
}

void TbrushOps::afterRelease() {
  if (TliveMan* lm = snapper->liveman()) lm->clearRedrawRect();
  refreshFlood();
  baFire(onNeedRedrawLiveLayer, this);
  refresh();
}

bool TbrushOps::brushStep(int32_t tool) {
  Tview& v = *fview;
  if (bul) bul->applyPending();
  const int32_t n = g->count();
  TpolyPolyXYvalues polys;
  rd->getXY(polys);
  baClean(polys);
  if (polys.empty()) {
    maskOp->clearClip();
    beep();
    return false;
  }
  const bool grows = tool == tool_paintadd || tool == tool_paintmodify;
  TmetaClip* mask = metaClip();
  TgobArray* outline = grows && mask && mask->isActive() ? mask->clipG() : nullptr;
  TgobArray* others = snapper->clipLines();
  Tgob* start = startIndex >= 0 ? g->getItem(startIndex) : nullptr;
  bool changed = false;
  for (TpolyXyValues& p : polys) {
    if (grows && !allowNewIslands) p.resize(1);
    // Tidied at half a pixel: the staircase of the traced pixels goes, the
    // outline stays within a pixel of the painted region.
    tidyLine->minResolution = v.mp() / 2;
    for (Txyvalues& ring : p) tidyLine->tidy(tidyLine->minResolution, ring);
    if (p[0].size() < 4) continue; // tidied away
    p.erase(std::remove_if(p.begin() + 1, p.end(), [](const Txyvalues& r) { return r.size() < 4; }),
            p.end());
    if (grows && (cliptolive || clipToExisting)) {
      polyadd->wantInsertVertices = false;
      if (tool == tool_paintmodify && cliptolive && start) {
        polyadd->clipToB(start->xy, p);
        polyadd->clipToLines(p, g, -1, startx, starty);
        if (clipToExisting && snapper->snapLayers && snapper->snapLayers->count() > 0)
          polyadd->clipToLines(p, *snapper->snapLayers, startx, starty);
        polyadd->Join(start->xy, p);
        start->updateBounds();
      } else {
        if (clipToExisting && others && others->count() > 0) {
          seterr("start clip");
          polyadd->clipToLines(p, others, -1, startx, starty);
          seterr("end clip");
        }
        if (cliptolive && (tool != tool_paintadd || !clipToLocal || startIndex < 0))
          polyadd->clipToLines(p, g, -1, startx, starty);
        for (Txyvalues& ring : p) {
          getLineman().eliminateDuplicates(ring);
          getLineman().eliminateSpikes(ring);
        }
      }
      if (p.empty() || p[0].size() < 4) continue;
    }
    if (tool == tool_paintadd) {
      if (allowOverlaps)
        polyadd->AddSimple(outline, *g, p);
      else if (clipToLocal && startIndex >= 0)
        polyadd->AddOverwrite(outline, *g, startIndex, p);
      else
        polyadd->AddOverwrite(outline, *g, p);
    } else if (tool == tool_painterase) {
      if (clipToLocal)
        polyadd->Erase(*g, startIndex, p);
      else
        polyadd->Erase(*g, p);
    } else if (start) {
      if (!allowNewIslands && start->xy.size() > 1) start->xy.resize(1);
      polyadd->AddModify(outline, *g, startIndex, p, allowNewIslands);
    }
    tidyCoordinates(*g);
    changed = true;
  }
  // One undo step for the whole stroke, so that one undo takes it back.
  if (changed && bul) bul->save("brush");
  maskOp->clearClip();
  if (tool == tool_paintadd) {
    if (g->count() > n) {
      newIndex = g->count() - 1;
      Tgob* last = g->getItem(newIndex);
      if (TliveMan* lm = snapper->liveman()) lm->addToVis(last);
      baFire(onNewObject, last);
      for (int32_t i = n; i < g->count() - 1; ++i)
        if (Tgob* ob = g->getItem(i)) ob->styleNumber = last->styleNumber;
    }
  } else {
    baFire(onModifyObject, this);
  }
  polyadd->wantInsertVertices = true;
  return true;
}

void TbrushOps::floodStep() {
  Tview& v = *fview;
  fdragging = false;
  xy.clear();
  const int32_t n = g->count();
  bf->withIslands = allowNewIslands;
  // The boundary image and the flood are made for this click, so that a
  // change of the drawing or a brush other than the add brush (which floods
  // as the pointer moves) never fills a stale picture.
  refreshFlood();
  bf->DrawBrush(v, rd->penwidth() / 2 + 1);
  TpolyXyValues area;
  const bool found = bf->Flood(area) && !area.empty();
  if (found) {
    g->add(o_polyGon, area);
    TliveMan* lm = snapper->liveman();
    for (int32_t i = n; i < g->count(); ++i) {
      newIndex = i;
      if (lm) lm->addToVis(g->getItem(i));
    }
    baFire(onNewObject, g->getItem(n));
  }
  snapper->snapType = snap_none;
  if (TliveMan* lm = snapper->liveman()) lm->clearRedrawRect();
  refreshFlood();
  baFire(onNeedRedrawLiveLayer, this);
  refresh();
  if (found && bul) bul->save("new object");
}

void TbrushOps::snapStep(Tgob* b) {
  Tview& v = *fview;
  if (bul) bul->applyPending();
  Tgob* a = g->getItem(startIndex);
  if (a && b && b != a) {
    a->index = uint32_t(startIndex);
    polyadd->SnapAtoB(*a, *b, startx, starty, v.snap());
  } else if (a) {
    const double d = std::hypot(v.worldx - startx, v.worldy - starty);
    polyadd->SnapA(*g, startIndex, d, startx, starty);
  }
  snapper->snapType = snap_none;
  snapper->prox.clear();
  hits->clear();
  g->hits().clear();
  startIndex = -1;
  if (bul) bul->save("snap");
}

void TbrushOps::joinStep(int32_t f) {
  Tview& v = *fview;
  if (f == startIndex) {
    const std::string text = osText().wd(
        "edit", "To join two polygons, place the cursor in the first polygon, press the "
                "mouse button, drag to the second polygon and release");
    if (onMessage) {
      onMessage(text);
    } else {
      TmessageBox2 box;
      box.lines.push_back(text);
      box.execute();
    }
    return;
  }
  if (bul) bul->applyPending();
  Tgob* a = g->getItem(startIndex);
  if (f < 0) {
    const int32_t h = a ? getLineman().inHole(v.worldx, v.worldy, a->xy) : -1;
    if (h < 1 || size_t(h) >= a->xy.size()) {
      beep();
    } else {
      a->xy.erase(a->xy.begin() + h);
      a->seedx = seed_unset;
      snapper->fullredrawNeeded = true;
      baFire(onModifyObject, this);
    }
  } else {
    if (TliveMan* lm = snapper->liveman()) lm->removeFromVis(g->getItem(f));
    polyadd->Join(*g, startIndex, f);
    if (f < startIndex) --startIndex;
    snapper->fullredrawNeeded = true;
    baFire(onModifyObject, this);
  }
  if (bul) bul->save("join");
}

void TbrushOps::finishCut() {
  if (bul) bul->applyPending();
  const bool cut = xy.size() >= 2 && g;
  if (cut) {
    if (cutterBufferWidth <= 0) {
      polyadd->Cutter(*g, xy);
    } else {
      TbufferLite buffer;
      buffer.ExecuteRoundEnded(xy, cutterBufferWidth);
      polyadd->BufferCutter(*g, buffer.results, cutterBufferMode);
    }
  }
  cutterPt.clear();
  xy.clear();
  timer->SetEnabled(false);
  baFire(onNeedRedrawLiveLayer, this);
  show();
  if (cut && bul) bul->save("cut");
}

} // namespace korvane
