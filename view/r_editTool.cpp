// TeditOps: life, the press, move and release rules for vertices, segments,
// text objects and point objects, the click rules into edit mode, and the
// drag influence range.
#include "view/r_editTool.h"

#include <algorithm>
#include <cmath>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "geometry/r_Geom.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/screen.h"
#include "view/r_liveMan.h"
#include "view/r_snapper.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

void etFire(const TNotifyEvent& e, TzqObject* sender) {
  if (e) e(sender);
}

bool etHasShift(TShiftState s) {
  return (s & ssShift) != 0;
}

// The weight of a vertex at distance r from the press point inside range R:
// 1 at the press point, 0.5 at R / 2, 0 at R.
double etWeight(double r, double R) {
  return 1 - (std::sin(M_PI * r / R - M_PI / 2) / 2 + 0.5);
}

} // namespace

TeditOps::TeditOps(TbackUpLive* bul_) : bul(bul_) {
  hits = std::make_unique<ThitList>();
  eg = std::make_unique<TgobArray>();
  eg->owned = false;
  onMouseLeave = [this](TzqObject* s) { doMouseLeave(s); };
  onViewChanged = [this](TzqObject* s) { doViewChanged(s); };
  onDisconnect = [this](TzqObject* s) { doDisconnect(s); };
}

TeditOps::~TeditOps() {
  // The edit set borrows its objects: its slots are emptied before it goes.
  if (eg) eg->a.clear();
  eg.reset();
  sinuous.reset();
  hits.reset();
  xy.clear();
  if (snapper && snapper->pxy == &xy) snapper->pxy = nullptr;
}

std::vector<Tgob*> TeditOps::editObjects() const {
  std::vector<Tgob*> out;
  if (eg)
    for (Tgob* o : eg->a)
      if (o) out.push_back(o);
  return out;
}

void TeditOps::refresh() {
  etFire(onNeedRefresh, this);
}

void TeditOps::redrawLive() {
  etFire(onNeedRedrawLiveLayer, this);
}

// Pixels round a changed point that its drawing may cover: line widths,
// vertex marks and the start ring.
constexpr int32_t kEditDirtyMargin = 16;

void TeditOps::announce(double x, double y) {
  if (!fview) return;
  int32_t px = 0, py = 0;
  fview->screenXY(x, y, px, py);
  const TRect r{px - kEditDirtyMargin, py - kEditDirtyMargin, px + kEditDirtyMargin + 1,
                py + kEditDirtyMargin + 1};
  if (!fhasDirty) {
    fdirty = r;
    fhasDirty = true;
    return;
  }
  fdirty.left = std::min(fdirty.left, r.left);
  fdirty.top = std::min(fdirty.top, r.top);
  fdirty.right = std::max(fdirty.right, r.right);
  fdirty.bottom = std::max(fdirty.bottom, r.bottom);
}

void TeditOps::announce(const Tgob& ob) {
  announce(ob.x1, ob.y1);
  announce(ob.x2, ob.y2);
}

// The live redraw during a drag: only the area the drag changed when the
// owner can limit it, else a whole one; none when the move changed nothing
// (the influence drag before the cursor has moved far enough).
void TeditOps::redrawDragArea() {
  if (!fhasDirty) return;
  fhasDirty = false;
  if (onNeedRedrawLiveArea)
    onNeedRedrawLiveArea(fdirty);
  else
    redrawLive();
}

void TeditOps::setOptions(TZQini& ini) {
  edgeRange = ini.readInteger("options", "drag influence range", 0);
  refresh();
}

std::string TeditOps::helpStr(int32_t) {
  static const char* const lines[] = {
      "Click and drag on a vertex, text object, or caption to move it. Click on a caption to "
      "edit it.",
      "Click and drag on a line segment to insert a new vertex and move the vertex.",
      "Set the \"drag influence range\" to above zero to also move the vertices near the dragged "
      "vertex. Press \"shift\" to limit the movement to vertices in the same object.",
      "Place the cursor over a vertex and press the \"Delete\" key to delete the vertex.",
      "Click on an object, without dragging, to put it into \"edit mode\"."};
  std::string s;
  for (const char* l : lines) {
    if (!s.empty()) s += '\r';
    s += osText().wd("help", l);
  }
  return s;
}

void TeditOps::clearEditSet() {
  eg->a.clear();
}

void TeditOps::confine(bool on) {
  if (!on) {
    if (clipCursor) clipCursor(nullptr);
    return;
  }
  if (!win) return;
  const TRect c = win->ClientRect();
  const TPoint tl = win->ClientToScreen({c.left, c.top});
  const TPoint br = win->ClientToScreen({c.right, c.bottom});
  const TRect r{tl.x, tl.y, br.x, br.y};
  if (clipCursor) clipCursor(&r);
}

void TeditOps::platformClipCursor(const TRect* screenRect) {
  ClipCursor(screenRect);
}

bool TeditOps::platformShiftDown() {
  return os.isShiftKeyDown();
}

bool TeditOps::moved() const {
  if (!fview) return false;
  const Tview& v = *fview;
  return std::abs(v.cursorx - v.downx) > v.snapPixels ||
         std::abs(v.cursory - v.downy) > v.snapPixels;
}

void TeditOps::enterEdit(Tgob& ob) {
  editIndex = g ? g->IndexOf(&ob) : -1;
  ob.state = gob_edit;
  ex0 = (ob.x1 + ob.x2) / 2;
  ey0 = (ob.y1 + ob.y2) / 2;
  ea0 = 0;
  eg->a.push_back(&ob);
  if (snapper) {
    snapper->inEditMode = true;
    snapper->inEditModePlus = false;
  }
}

void TeditOps::tempEdit(Tgob& ob, int32_t lastTool) {
  pendingTool = lastTool;
  clearEditSet();
  enterEdit(ob);
  editIndex = int32_t(ob.index);
  if (onEditMode) onEditMode(*eg);
}

void TeditOps::intoEditMode(Tgob& ob) {
  if (fview) fview->shiftState = ssRight;
  clearEditSet();
  enterEdit(ob);
  if (ob.g) editIndex = ob.g->IndexOf(&ob);
  if (TliveMan* lm = snapper ? snapper->liveman() : nullptr) lm->clearRedrawRect();
  hits->clear();
  edgeEditing = false;
  if (onEditMode) onEditMode(*eg);
  redrawLive();
  refresh();
}

void TeditOps::doQuitEdit(TzqObject* sender) {
  if (!snapper || !snapper->inEditMode || !fview) return;
  Tview& v = *fview;
  v.shiftState = 0;
  v.downx = v.downy = v.cursorx = v.cursory = -1000;
  doMouseUp2(sender);
  editIndex = -1;
}

void TeditOps::doDisconnect(TzqObject*) {
  // The tool manager clears the snapper's edit-mode flags before the panel
  // disconnects this tool, so the edit set also counts: an object left in
  // edit state would stay marked as edited under the next tool.
  if (!snapper || (!snapper->inEditMode && eg->a.empty())) return;
  if (g)
    for (Tgob* o : g->a)
      if (o && o->state == gob_edit) o->state = gob_normal;
  snapper->inEditMode = false;
  // Nothing is in edit mode any more: the edit set and its index follow.
  clearEditSet();
  editIndex = -1;
  redrawLive();
  refresh();
}

void TeditOps::doMouseLeave(TzqObject*) {
  TliveMan* lm = snapper ? snapper->liveman() : nullptr;
  if (snapper && !snapper->inEditMode && !snapper->inEditModePlus && topbm && lm) {
    lm->DrawToCanvas(topbm->Canvas());
    if (fcanvas) fcanvas->Draw(0, 0, *topbm);
  }
  if (lm) lm->clearRedrawRect();
}

void TeditOps::doViewChanged(TzqObject*) {
  if (!snapper) return;
  snapper->setBm(topbm);
  snapper->pxy = &xy;
}

// ---------------------------------------------------------------------------
// Press

void TeditOps::keepAtPress(int32_t index) {
  if (!g) return;
  const Tgob* ob = g->getItem(index);
  if (!ob) return;
  for (const TatPress& kept : fatPress)
    if (kept.index == index) return;
  TatPress k;
  k.index = index;
  k.xy = ob->xy;
  k.tipx = ob->tipx;
  k.tipy = ob->tipy;
  k.labelx = ob->labelx;
  k.labely = ob->labely;
  k.labelRotation = ob->labelRotation;
  k.textheight = ob->textheight;
  k.textrotation = ob->textrotation;
  k.seedx = ob->seedx;
  k.seedy = ob->seedy;
  fatPress.push_back(std::move(k));
}

void TeditOps::keepAtPress(const Tgob* ob) {
  if (!ob || !g) return;
  // Its slot as last numbered, else a search of the drawing.
  if (g->getItem(int32_t(ob->index)) == ob) {
    keepAtPress(int32_t(ob->index));
    return;
  }
  for (int32_t i = 0; i < g->count(); ++i)
    if (g->getItem(i) == ob) keepAtPress(i);
}

bool TeditOps::abandonDrag() {
  if (!fdragging || fatPress.empty() || !g || !snapper) return false;
  TliveMan* lm = snapper->liveman();
  for (TatPress& k : fatPress) {
    Tgob* ob = g->getItem(k.index);
    if (!ob) continue;
    if (lm) lm->addToRedrawrect(ob);
    ob->xy = std::move(k.xy);
    ob->tipx = k.tipx;
    ob->tipy = k.tipy;
    ob->labelx = k.labelx;
    ob->labely = k.labely;
    ob->labelRotation = k.labelRotation;
    ob->textheight = k.textheight;
    ob->textrotation = k.textrotation;
    ob->seedx = k.seedx;
    ob->seedy = k.seedy;
    ob->updateBounds();
    if (lm) lm->addToRedrawrect(ob);
  }
  fatPress.clear();
  fabandoned = true;
  fdragging = false;
  confine(false);
  hits->clear();
  edgerecs.clear();
  edgeIndices.clear();
  edgeEditing = false;
  alreadyMoved = false;
  draggingMarker = false;
  oldx = -999;
  snapper->dragIndex = -1;
  snapper->snapType = snap_none;
  if (lm && lm->edgeG) lm->edgeG->a.clear();
  g->updateBounds();
  redrawLive();
  refresh();
  return true;
}

void TeditOps::doMouseDown2(TzqObject* sender) {
  setproc("doMouseDown2");
  ProcGuard guard(*this);
  if (!fview || !snapper) return;
  // What the press can change, as it is now (abandonDrag); the objects the
  // influence drag carries are added once they are known.
  fatPress.clear();
  fabandoned = false;
  if (g) {
    for (int32_t i = 0; i < g->hits().count(); ++i) keepAtPress(g->hits().getitem(i)->index);
    keepAtPress(editIndex);
    for (const Tgob* o : eg->a) keepAtPress(o);
    if (snapper->snapG == g) keepAtPress(snapper->snapBox.gob);
  }
  pressDown(sender);
  for (int32_t i : edgeIndices) keepAtPress(i);
}

void TeditOps::pressDown(TzqObject* sender) {
  Tview& v = *fview;
  alreadyMoved = shiftKeyDown && shiftKeyDown();
  draggingMarker = false;
  edgerecs.clear();
  edgeIndices.clear();
  fhasDirty = false;
  if (win && !win->Focused()) win->SetFocus();
  confine(true);
  oldx = -999;
  TliveMan* lm = snapper->liveman();
  if (lm && lm->edgeG) lm->edgeG->a.clear();
  if (snapper->inEditModePlus) {
    doMouseDownEditModePlus(sender);
    return;
  }
  snapper->dragIndex = -1;
  TgobArray* fh = g;
  if ((v.shiftState & ssRight) != 0) {
    if (snapper->snapType == snap_labelarrow) {
      if (Tgob* ob = snapper->snapBox.gob) {
        ob->tipx = 0;
        ob->tipy = 0;
        if (lm) lm->addToRedrawrect(ob);
      }
      redrawLive();
      snapper->snapType = snap_none;
      hits->clear();
      if (fh) fh->hits().clear();
      fdragging = false;
      refresh();
      return;
    }
    fdragging = false;
    if (snapper->inEditMode && snapper->onFinishEdit)
      snapper->onFinishEdit(snapper);
    else if (snapper->onRightClick)
      snapper->onRightClick(snapper);
    snapper->snapType = snap_none;
    hits->clear();
    if (fh) fh->hits().clear();
    return;
  }
  if (snapper->snapType == snap_marker) {
    draggingMarker = true;
    return;
  }
  edgeEditing = false;
  if (!g || snapper->snapG != g || g->hits().count() == 0) return;
  hits->clear();
  for (int32_t i = 0; i < g->hits().count(); ++i) {
    const int32_t k = hits->add();
    hits->getitem(k)->assign(*g->hits().getitem(i));
  }
  const int32_t kind = snapper->snapType;
  if (lm && lm->edgeG &&
      (kind == snap_vertex || kind == snap_line || kind == snap_label || kind == snap_labelrotate ||
       kind == snap_labelarrow))
    for (int32_t i = 0; i < hits->count(); ++i)
      if (Tgob* ob = g->getItem(hits->getitem(i)->index)) lm->edgeG->a.push_back(ob);
  switch (kind) {
  case snap_vertex:
    for (int32_t i = 0; i < hits->count(); ++i) {
      Thitrec& h = *hits->getitem(i);
      if ((h.hittype & hittest_vertex) == 0) continue;
      h.eventType = event_movevertex;
      snapper->dragIndex = h.index;
      snapper->dragLoop = h.loop;
      snapper->dragV = h.vertex;
    }
    edgeEditing = true;
    gatherInfluence(v.worldx, v.worldy);
    break;
  case snap_line: {
    double px = v.worldx, py = v.worldy;
    for (int32_t i = 0; i < hits->count(); ++i) {
      Thitrec& h = *hits->getitem(i);
      if ((h.hittype & hittest_line) == 0) continue;
      Tgob* ob = g->getItem(h.index);
      if (!ob || h.loop < 0 || h.loop >= int32_t(ob->xy.size())) continue;
      Txyvalues& part = ob->xy[size_t(h.loop)];
      if (h.vertex < 0 || h.vertex >= int32_t(part.size())) continue;
      part.insert(part.begin() + h.vertex + 1, xyrec{h.x, h.y});
      h.hittype = hittest_vertex;
      h.eventType = event_insertvertex;
      h.isNewVertex = true;
      h.vertex += 1;
      snapper->dragIndex = h.index;
      snapper->dragLoop = h.loop;
      snapper->dragV = h.vertex;
      px = h.x;
      py = h.y;
    }
    edgeEditing = true;
    gatherInfluence(px, py);
    break;
  }
  case snap_text:
    ex0 = v.cursorx;
    ey0 = v.cursory;
    for (int32_t i = 0; i < hits->count(); ++i) {
      Thitrec& h = *hits->getitem(i);
      if (h.hittype == hittest_text) h.eventType = event_movegob;
    }
    break;
  case snap_point:
    for (int32_t i = 0; i < hits->count(); ++i) {
      Thitrec& h = *hits->getitem(i);
      if (h.obType == o_point) h.eventType = event_movevertex;
    }
    v.cursorx = snapper->rawCursorx;
    v.cursory = snapper->rawCursory;
    v.downx = v.cursorx;
    v.downy = v.cursory;
    ex0 = v.cursorx;
    ey0 = v.cursory;
    break;
  case snap_label:
  case snap_labelarrow:
    ex0 = v.cursorx;
    ey0 = v.cursory;
    hits->clear();
    break;
  case snap_labelrotate:
    ex0 = v.cursorx;
    ey0 = v.cursory;
    ea0 = std::atan2(snapper->snapBox.iny - v.cursory, v.cursorx - snapper->snapBox.inx);
    hits->clear();
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------------------
// Influence drag

void TeditOps::influenceRecord(int32_t index, int32_t loop, int32_t vertex, double r, double R) {
  const xyrec& p = g->getItem(index)->xy[size_t(loop)][size_t(vertex)];
  edgerec e;
  e.oldx = e.newx = p.x;
  e.oldy = e.newy = p.y;
  e.index = index;
  e.loop = loop;
  e.vertex = vertex;
  e.f = etWeight(r, R);
  edgerecs.push_back(e);
  if (std::find(edgeIndices.begin(), edgeIndices.end(), index) == edgeIndices.end())
    edgeIndices.push_back(index);
}

void TeditOps::gatherInfluence(double px, double py) {
  if (edgeRange <= 0 || !fview || !g) return;
  const double R = edgeRange * fview->mp();
  if (R <= 0) return;
  if (etHasShift(fview->shiftState)) {
    // Only the hit objects' own parts, walked out from the dragged vertex
    // until the first vertex beyond the range.
    for (int32_t i = 0; i < hits->count(); ++i) {
      const Thitrec& h = *hits->getitem(i);
      if ((h.hittype & (hittest_vertex | hittest_line)) == 0) continue;
      Tgob* ob = g->getItem(h.index);
      if (!ob || h.loop < 0 || h.loop >= int32_t(ob->xy.size())) continue;
      const Txyvalues& part = ob->xy[size_t(h.loop)];
      const int32_t n = int32_t(part.size());
      if (h.vertex < 0 || h.vertex >= n) continue;
      const bool ring = ob->obType() == o_polyGon;
      auto dist = [&](int32_t k) {
        return std::hypot(part[size_t(k)].x - px, part[size_t(k)].y - py);
      };
      int32_t vtx = h.vertex;
      double r = 0;
      do {
        influenceRecord(h.index, h.loop, vtx, r, R);
        if (++vtx >= n) {
          if (!ring) break;
          vtx = 0;
        }
        r = dist(vtx);
      } while (r <= R && vtx != h.vertex);
      vtx = h.vertex;
      r = 0;
      do {
        if (vtx != h.vertex) influenceRecord(h.index, h.loop, vtx, r, R);
        if (--vtx < 0) {
          if (!ring || n < 2) break;
          vtx = n - 2;
        }
        r = dist(vtx);
      } while (r <= R && vtx != h.vertex);
    }
    return;
  }
  const double qx1 = px - R, qy1 = py - R, qx2 = px + R, qy2 = py + R;
  for (int32_t i = 0; i < g->count(); ++i) {
    Tgob* ob = g->getItem(i);
    if (!ob) continue;
    const int32_t t = ob->obType();
    if (t != o_point && t != o_line && t != o_polyGon) continue;
    if (ob->x2 < qx1 || ob->x1 > qx2 || ob->y2 < qy1 || ob->y1 > qy2) continue;
    for (size_t l = 0; l < ob->xy.size(); ++l) {
      const Txyvalues& part = ob->xy[l];
      for (size_t k = 0; k < part.size(); ++k) {
        const xyrec& p = part[k];
        if (p.x < qx1 || p.x > qx2 || p.y < qy1 || p.y > qy2) continue;
        const double r = std::hypot(p.x - px, p.y - py);
        if (r < R) influenceRecord(i, int32_t(l), int32_t(k), r, R);
      }
    }
  }
}

void TeditOps::influenceMove() {
  const Tview& v = *fview;
  if (!moved() && !alreadyMoved) return;
  alreadyMoved = true;
  const Thitrec* h0 = hits->getitem(0);
  const double dx = v.worldx - h0->x, dy = v.worldy - h0->y;
  // The touched objects' areas before and after the move: the segments
  // to vertices out of range change too.
  for (int32_t i : edgeIndices)
    if (Tgob* ob = g->getItem(i)) announce(*ob);
  for (edgerec& e : edgerecs) {
    e.newx = e.oldx + e.f * dx;
    e.newy = e.oldy + e.f * dy;
    Tgob* ob = g->getItem(e.index);
    if (!ob || e.loop >= int32_t(ob->xy.size()) ||
        e.vertex >= int32_t(ob->xy[size_t(e.loop)].size()))
      continue;
    ob->xy[size_t(e.loop)][size_t(e.vertex)] = xyrec{e.newx, e.newy};
  }
  TliveMan* lm = snapper->liveman();
  for (int32_t i : edgeIndices) {
    Tgob* ob = g->getItem(i);
    if (!ob) continue;
    ob->updateBounds();
    if (lm) lm->addToRedrawrect(ob);
    announce(*ob);
  }
}

// ---------------------------------------------------------------------------
// Move

void TeditOps::pointDrag() {
  Tview& v = *fview;
  Tgob* ob = g->getItem(hits->getitem(0)->index);
  if (!ob || ob->xy.empty() || ob->xy[0].empty()) return;
  const double dx = std::round(v.cursorx - ex0) * v.mp();
  const double dy = std::round(ey0 - v.cursory) * v.mp();
  ex0 = v.cursorx;
  ey0 = v.cursory;
  TliveMan* lm = snapper->liveman();
  if (lm) lm->addToRedrawrect(ob);
  announce(*ob);
  ob->xy[0][0].x += dx;
  ob->xy[0][0].y += dy;
  ob->x1 += dx;
  ob->x2 += dx;
  ob->y1 += dy;
  ob->y2 += dy;
  ob->seedx = seed_unset;
  if (lm) lm->addToRedrawrect(ob);
  announce(*ob);
  redrawDragArea();
  refresh();
}

void TeditOps::hover() {
  Tview& v = *fview;
  const int32_t before = snapper->snapType;
  snapper->snap();
  TliveMan* lm = snapper->liveman();
  if (!snapper->inEditMode && win) {
    int32_t cursor = tool_edit;
    std::string hint;
    switch (snapper->snapType) {
    case snap_polygon:
    case snap_text:
    case snap_point:
      cursor = crHandPoint;
      break;
    case snap_label:
      cursor = tool_text;
      hint = osText().wd("edit", "edit caption");
      break;
    case snap_labelrotate:
      cursor = tool_rotate;
      hint = osText().wd("edit", "rotate caption");
      break;
    default:
      break;
    }
    win->SetCursor(TCursor(cursor));
    win->SetHint(hint);
  }
  if (edgeRange > 0 && lm) lm->clearRedrawRect();
  const int32_t now = snapper->snapType;
  const bool quiet = edgeRange <= 0 && (now == snap_none || now == snap_polygon) && now == before &&
                     snapper->prox.empty();
  (void)v;
  if (!quiet) refresh();
}

void TeditOps::dragHits() {
  Tview& v = *fview;
  TliveMan* lm = snapper->liveman();
  if (edgeRange >= 1 && !edgerecs.empty()) {
    influenceMove();
    return;
  }
  for (int32_t i = 0; i < hits->count(); ++i) {
    Thitrec& h = *hits->getitem(i);
    Tgob* ob = g->getItem(h.index);
    if (!ob || h.loop < 0 || h.loop >= int32_t(ob->xy.size())) continue;
    Txyvalues& part = ob->xy[size_t(h.loop)];
    if (h.hittype == hittest_text) {
      if (lm) lm->addToRedrawrect(ob);
      announce(*ob);
      const double dx = (v.cursorx - ex0) * v.mp(), dy = (ey0 - v.cursory) * v.mp();
      for (xyrec& p : part) {
        p.x += dx;
        p.y += dy;
      }
      ob->x1 += dx;
      ob->x2 += dx;
      ob->y1 += dy;
      ob->y2 += dy;
      ex0 = v.cursorx;
      ey0 = v.cursory;
      if (lm) lm->addToRedrawrect(ob);
      announce(*ob);
      continue;
    }
    if ((h.hittype & hittest_vertex) == 0) continue;
    const int32_t n = int32_t(part.size());
    if (h.vertex < 0 || h.vertex >= n) continue;
    xyrec& p = part[size_t(h.vertex)];
    if (oldx == -999) {
      oldx = p.x;
      oldy = p.y;
    }
    if (!alreadyMoved && (std::abs(v.cursorx - v.downx) > 1 || std::abs(v.cursory - v.downy) > 1))
      alreadyMoved = true;
    const double sx = v.worldx - p.x, sy = v.worldy - p.y;
    // The old and new places of the vertex and its neighbours (the segments
    // between them are redrawn).
    const bool ring = ob->obType() == o_polyGon;
    auto neighbours = [&] {
      const int32_t prev = h.vertex > 0 ? h.vertex - 1 : ring && n >= 3 ? n - 2 : -1;
      const int32_t next = h.vertex + 1 < n ? h.vertex + 1 : -1;
      announce(part[size_t(h.vertex)].x, part[size_t(h.vertex)].y);
      if (prev >= 0) announce(part[size_t(prev)].x, part[size_t(prev)].y);
      if (next >= 0) announce(part[size_t(next)].x, part[size_t(next)].y);
      if (ob->obType() == o_text && n == 2) announce(part[1].x, part[1].y);
    };
    neighbours();
    p.x = v.worldx;
    p.y = v.worldy;
    if (ring && h.vertex == 0 && n > 1) part[size_t(n - 1)] = p;
    if (ob->obType() == o_text && n == 2 && h.vertex == 0) {
      part[1].x += sx;
      part[1].y += sy;
    }
    neighbours();
    ob->updateBounds();
    if (lm) lm->addToRedrawrect(ob);
  }
}

void TeditOps::doMouseMove2(TzqObject* sender) {
  setproc("doMouseMove2");
  ProcGuard guard(*this);
  const char* step = "a";
  try {
    if (!fview || !snapper || !g) return;
    Tview& v = *fview;
    if (snapper->inEditModePlus) {
      doMouseMoveEditModePlus(sender);
      return;
    }
    step = "b";
    seterr(step);
    if (doMouseMoveLabels()) return;
    step = "c";
    seterr(step);
    if (fdragging && snapper->snapType == snap_point && hits->count() > 0) {
      if (moved() || alreadyMoved) {
        alreadyMoved = true;
        pointDrag();
      }
      return;
    }
    if (hits->count() == 0) {
      step = "d";
      seterr(step);
      hover();
      return;
    }
    step = "e";
    seterr(step);
    if (win && !win->Focused()) win->SetFocus();
    snapper->exclude = hits.get();
    snapper->snap();
    snapper->exclude = nullptr;
    step = "f";
    seterr(step);
    dragHits();
    step = "g";
    seterr(step);
    if (snapper->inEditMode)
      for (Tgob* o : eg->a)
        if (o) o->updateBounds();
    (void)v;
    redrawDragArea();
    refresh();
  } catch (const std::exception& e) {
    korvane::log(std::string("EditOps.doMouseMove2 ") + step + " " + e.what());
  } catch (...) {
    korvane::log(std::string("EditOps.doMouseMove2 ") + step);
  }
}

// ---------------------------------------------------------------------------
// Release

void TeditOps::commitDrag() {
  if (simplebackUp) simplebackUp->DelayedBackUp();
  if (bul) bul->applyPending();
  bool dropped = false;
  for (int32_t i = 0; i < hits->count(); ++i) {
    const Thitrec& h = *hits->getitem(i);
    Tgob* ob = g->getItem(h.index);
    if (!ob) continue;
    if (h.eventType != event_movegob) ob->updateBounds();
    const bool vertexEvent = h.eventType == event_movevertex || h.eventType == event_insertvertex;
    // A vertex dropped on another object's segment becomes one of its
    // vertices too; once per release, even when several hits were dragged.
    if (vertexEvent && !dropped && snapper->snapType == snap_line && snapper->snapG == g) {
      Tgob* target = g->getItem(snapper->snapIndex);
      if (target && snapper->snapLoop >= 0 && snapper->snapLoop < int32_t(target->xy.size())) {
        Txyvalues& part = target->xy[size_t(snapper->snapLoop)];
        if (snapper->snapV >= 0 && snapper->snapV < int32_t(part.size())) {
          part.insert(part.begin() + snapper->snapV + 1, xyrec{fview->worldx, fview->worldy});
          target->updateBounds();
          dropped = true;
        }
      }
    }
    if (snapper->inEditMode && (h.eventType == event_delvertex || vertexEvent))
      etFire(onModifyGob, ob);
  }
  // The changed objects are reported to the drawing once the drag is over
  // (its snap index rebuilds then; during the drag the snapper leaves the
  // dragged vertices out anyway).
  TiList changed;
  auto note = [&](int32_t i) {
    if (std::find(changed.begin(), changed.end(), i) == changed.end()) changed.push_back(i);
  };
  for (int32_t i = 0; i < hits->count(); ++i) note(hits->getitem(i)->index);
  for (int32_t i : edgeIndices) note(i);
  if (dropped) note(snapper->snapIndex);
  for (int32_t i : changed)
    if (g->getItem(i)) g->ChangeArea(i);
  g->updateBounds();
  if (bul) bul->DelayedMinorSave("edit");
}

void TeditOps::clickRelease(int32_t p) {
  TliveMan* lm = snapper->liveman();
  if (snapper->inEditMode) {
    const Thitrec* hp = p >= 0 ? hits->getitem(p) : nullptr;
    const Tgob* hob = hp ? g->getItem(hp->index) : nullptr;
    if (hp && hob && !snapper->inEditModePlus &&
        (hob->obType() == o_line ||
         (hob->obType() == o_polyGon && hp->hittype == hittest_inside))) {
      for (int32_t i = 0; i < hits->count(); ++i) {
        const Thitrec& h = *hits->getitem(i);
        if (!h.isNewVertex) continue;
        Tgob* ob = g->getItem(h.index);
        if (ob && h.loop < int32_t(ob->xy.size()) &&
            h.vertex < int32_t(ob->xy[size_t(h.loop)].size()))
          ob->xy[size_t(h.loop)].erase(ob->xy[size_t(h.loop)].begin() + h.vertex);
      }
      snapper->inEditModePlus = true;
      if (lm) lm->excludeGob = g->getItem(editIndex);
      snapper->prox.clear();
      redrawLive();
      refresh();
      hits->clear();
      edgeEditing = false;
      if (win) win->SetCursor(crDefault);
      return;
    }
    for (Tgob* o : eg->a) {
      if (!o) continue;
      if (o->obType() == o_text) etFire(onTextBounds, o);
      if (lm) lm->addToRedrawrect(o);
      o->state = gob_normal;
      for (int32_t i = hits->count() - 1; i >= 0; --i)
        if (Tgob* hg = g->getItem(hits->getitem(i)->index); hg == o) hits->delete_(i);
    }
    snapper->inEditMode = false;
    snapper->inEditModePlus = false;
    if (Tgob* o = g->getItem(editIndex)) {
      o->state = gob_normal;
      if (lm) lm->addToRedrawrect(o);
    }
    editIndex = -1;
    clearEditSet();
    if (onEditMode) onEditMode(*eg);
    redrawLive();
    refresh();
  }
  clearEditSet();
  for (int32_t i = 0; i < hits->count(); ++i) {
    Thitrec& h = *hits->getitem(i);
    Tgob* ob = g->getItem(h.index);
    if (!ob) continue;
    if (!alreadyMoved && oldx != -999 && (h.hittype & hittest_vertex) != 0 &&
        h.loop < int32_t(ob->xy.size()) && h.vertex < int32_t(ob->xy[size_t(h.loop)].size()))
      ob->xy[size_t(h.loop)][size_t(h.vertex)] = xyrec{oldx, oldy};
    if (h.isNewVertex && h.loop < int32_t(ob->xy.size()) &&
        h.vertex < int32_t(ob->xy[size_t(h.loop)].size())) {
      ob->xy[size_t(h.loop)].erase(ob->xy[size_t(h.loop)].begin() + h.vertex);
      h.isNewVertex = false;
      ob->updateBounds();
    }
    if (ob->state == gob_edit) {
      ob->state = gob_normal;
      snapper->inEditMode = false;
      clearEditSet();
      editIndex = -1;
      continue;
    }
    if (!eg->a.empty()) continue;
    if (ob->obType() == o_polyGon && h.hittype != hittest_inside) continue;
    enterEdit(*ob);
    editIndex = h.index;
    if (ob->obType() == o_text) {
      snapper->inEditModePlus = true;
      if (lm) lm->excludeGob = ob;
    }
    if (onEditMode) onEditMode(*eg);
  }
  if (!eg->a.empty())
    for (Tgob* o : eg->a) {
      o->updateBounds();
      if (lm) lm->addToRedrawrect(o->x1, o->y1), lm->addToRedrawrect(o->x2, o->y2);
    }
  edgeEditing = false;
  snapper->snapType = snap_none;
  hits->clear();
  refresh();
}

void TeditOps::doMouseUp2(TzqObject* sender) {
  setproc("doMouseUp2");
  ProcGuard guard(*this);
  confine(false);
  fatPress.clear();
  if (fabandoned) {
    fabandoned = false;
    return;
  }
  if (!fview || !snapper || !g) return;
  if (snapper->inEditModePlus) {
    doMouseUpEditModePlus(sender);
    return;
  }
  snapper->dragIndex = -1;
  if (rightdown) return;
  if (doMouseUpLabels()) return;
  TliveMan* lm = snapper->liveman();
  if (lm && lm->edgeG) lm->edgeG->a.clear();
  if (hits->count() == 0 && !snapper->inEditMode) {
    edgeEditing = false;
    return;
  }
  // A press that moved the cursor by a pixel or less leaves the vertices
  // where they were.
  if (!alreadyMoved && oldx != -999) {
    for (int32_t i = 0; i < hits->count(); ++i) {
      const Thitrec& h = *hits->getitem(i);
      Tgob* ob = g->getItem(h.index);
      if (!ob || (h.hittype & hittest_vertex) == 0 || h.loop >= int32_t(ob->xy.size())) continue;
      Txyvalues& part = ob->xy[size_t(h.loop)];
      if (h.vertex < 0 || h.vertex >= int32_t(part.size())) continue;
      part[size_t(h.vertex)] = xyrec{oldx, oldy};
      if (ob->obType() == o_polyGon && h.vertex == 0 && part.size() > 1) part.back() = part[0];
      ob->updateBounds();
    }
    redrawLive();
    refresh();
  }
  int32_t p = -1;
  bool endedQuietly = false;
  if (hits->count() > 0 && snapper->inEditMode) {
    if (editIndex >= 0)
      for (int32_t i = 0; i < hits->count(); ++i)
        if (hits->getitem(i)->index == editIndex) p = i;
    if (p == -1) {
      if (Tgob* o = g->getItem(editIndex)) o->state = gob_normal;
      editIndex = -1;
      snapper->inEditMode = false;
      clearEditSet();
      endedQuietly = true;
    }
  }
  TCursor saved = Screen().Cursor();
  Screen().SetCursor(crHourGlass);
  const bool wasDrag = alreadyMoved || moved();
  if (wasDrag && hits->count() > 0)
    commitDrag();
  else
    clickRelease(p);
  // Edit mode ended above without a new object entering it: the drawing
  // manager still has to hear of it, or its panel would stay on an object
  // no longer in edit.
  if (endedQuietly && !snapper->inEditMode && onEditMode) onEditMode(*eg);
  hits->clear();
  Screen().SetCursor(saved == crHourGlass ? crDefault : saved);
  edgeEditing = false;
  redrawLive();
}

} // namespace korvane
