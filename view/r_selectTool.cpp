// TselectOps: the selection gestures, the hit tests and the edits of the
// selection (move, turn, nudge, duplicate, delete).
#include "view/r_selectTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "backup/r_backUp.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit_ask.h"
#include "view/r_liveMan.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

constexpr TCursor kSelectCursor = 21;      // the program's cursor of the select tool
constexpr TCursor kSelectHandCursor = -21; // over a handle of the selection frame
constexpr int32_t kSelBlue = 16711680;

bool selInRect(const TRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

TselectOps::TselectOps() : mono(std::make_unique<Tbitmap>(0, 0, pf1bit)) {
  // The selection borrows the objects of the query drawing: it never frees
  // them, and they are stored by slot so their uid and index stay as they are.
  selG.owned = false;
}

TselectOps::~TselectOps() {
  xyi.clear();
  xy.clear();
  indices.clear();
  selG.clearObjects();
}

void TselectOps::clearShape() {
  xyi.clear();
  xy.clear();
  if (snapper && snapper->pxy == &xy) snapper->pxy = nullptr;
}

void TselectOps::DrawClear() {
  clearShape();
  if (topbm && livebm && !topbm->Empty()) topbm->Canvas().Draw(0, 0, *livebm);
  if (snapper) snapper->refresh(*this, topbm);
}

void TselectOps::rebuildSelG() {
  selG.clearObjects();
  TiList kept;
  for (int32_t i : indices) {
    Tgob* ob = g ? g->getItem(i) : nullptr;
    if (!ob) continue;
    selG.add(ob, selG.count());
    kept.push_back(i);
  }
  indices = kept;
  selG.updateBounds();
}

void TselectOps::makeSelection(const TiList& positions, bool append) {
  if (append) {
    for (int32_t p : positions) {
      auto it = std::find(indices.begin(), indices.end(), p);
      if (it != indices.end())
        indices.erase(it);
      else
        indices.push_back(p);
    }
  } else {
    indices = positions;
  }
  rebuildSelG();
  if (snapper) snapper->refresh(*this, topbm);
}

void TselectOps::clearSelection() {
  selG.clearObjects();
  indices.clear();
  if (snapper && snapper->liveman()) snapper->liveman()->dragBox = TRect{};
  if (snapper) snapper->refresh(*this, topbm);
}

void TselectOps::objectDeleted(Tgob* ob) {
  if (!g || !ob || indices.empty()) return;
  const int32_t slot = g->IndexOf(ob);
  if (slot < 0) return;
  TiList kept;
  for (int32_t i : indices)
    if (i != slot) kept.push_back(i > slot ? i - 1 : i);
  indices = kept;
  // Rebuilt once the slot is gone: until then positions and slots differ.
  selG.clearObjects();
  for (int32_t i : indices) {
    Tgob* o = g->getItem(i >= slot ? i + 1 : i);
    if (o) selG.add(o, selG.count());
  }
  selG.updateBounds();
}

// ---- mouse ----

void TselectOps::doMouseDown2(TzqObject*) {
  if (!fview) return;
  Tview& v = *fview;
  const TShiftState s = v.shiftState;
  const bool shiftHeld = (s & ssShift) != 0;
  if (v.button != TMouseButton::mbLeft) {
    if (xyi.empty()) {
      xyi.push_back(TPoint{v.cursorx, v.cursory});
      xy.push_back(xyrec{v.worldx, v.worldy});
      appendSelection = shiftHeld;
      selectType = sel_click;
      if (snapper) snapper->pxy = &xy;
    } else {
      finish();
    }
    if (snapper) snapper->refresh(*this, topbm);
    return;
  }
  if (xyi.empty()) {
    TliveMan* lm = snapper ? snapper->liveman() : nullptr;
    if (lm && selInRect(lm->rotateBox, v.cursorx, v.cursory)) {
      rotatingBox = true;
      return;
    }
    if (lm && selInRect(lm->dragBox, v.cursorx, v.cursory)) {
      draggingBox = true;
      downx = v.cursorx;
      downy = v.cursory;
      return;
    }
    appendSelection = shiftHeld;
    selectType = (s & ssCtrl) ? sel_polygon : (s & ssAlt) ? sel_line : sel_click;
    if (snapper) snapper->pxy = &xy;
    if (!shiftHeld) {
      selG.clearObjects();
      indices.clear();
    }
  }
  if ((selectType == sel_polygon || selectType == sel_line) && xyi.size() > 2 && snapper) {
    if (snapper->snapType == snap_start) {
      xyi.push_back(xyi.front());
      xy.push_back(xy.front());
      fdragging = false;
      finish();
      snapper->refresh(*this, topbm);
      return;
    }
    if (snapper->snapType == snap_selfcut) {
      snapper->refresh(*this, topbm);
      return;
    }
  }
  xyi.push_back(TPoint{v.cursorx, v.cursory});
  xy.push_back(xyrec{v.worldx, v.worldy});
  if (snapper) snapper->refresh(*this, topbm);
}

void TselectOps::doMouseMove2(TzqObject*) {
  if (!fview) return;
  Tview& v = *fview;
  if (draggingBox || rotatingBox) {
    doPaint2(this);
    if (snapper) snapper->refresh(*this, topbm);
    return;
  }
  TliveMan* lm = snapper ? snapper->liveman() : nullptr;
  if (lm && (selInRect(lm->dragBox, v.cursorx, v.cursory) ||
             selInRect(lm->rotateBox, v.cursorx, v.cursory))) {
    if (win) win->SetCursor(kSelectHandCursor);
    return;
  }
  if (win) win->SetCursor(kSelectCursor);
  if ((fdragging || !leftDown) && xyi.size() == 1 &&
      (selectType == sel_click || selectType == sel_box)) {
    if (v.button != TMouseButton::mbRight) {
      const double d = std::hypot(double(v.cursorx - v.downx), double(v.cursory - v.downy));
      selectType = (!allowMultiple || d <= 3) ? sel_click : sel_box;
    } else if (allowMultiple &&
               (std::abs(v.cursorx - xyi[0].x) > 3 || std::abs(v.cursory - xyi[0].y) > 3)) {
      selectType = sel_circle;
      if (!appendSelection && selG.count() > 0) {
        selG.clearObjects();
        indices.clear();
        if (snapper) snapper->refresh(*this, topbm);
      }
    }
  }
  if (selectType == sel_circle && !xyi.empty())
    radius =
        std::hypot(double(v.cursorx - xyi.back().x), double(v.cursory - xyi.back().y)) * v.mp();
  if ((selectType == sel_polygon || selectType == sel_line) && snapper) snapper->snap();
  if (!xyi.empty()) {
    doPaint2(this);
    if (snapper) snapper->refresh(*this, topbm);
  }
}

void TselectOps::moveSelectedG(double dx, double dy) {
  for (int32_t i = 0; i < selectedG->count(); ++i) {
    Tgob* ob = selectedG->getItem(i);
    if (!ob || ob->state == gob_hidden) continue;
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part) p.x += dx, p.y += dy;
    ob->updateBounds();
  }
}

void TselectOps::afterLiveEdit(const std::string& clue) {
  if (isLive && bul) bul->save(clue);
}

void TselectOps::doMouseUp2(TzqObject*) {
  if (!fview) return;
  Tview& v = *fview;
  if (rotatingBox || draggingBox) {
    TliveMan* lm = snapper ? snapper->liveman() : nullptr;
    const bool turning = rotatingBox;
    if (rotatingBox) {
      if (lm) lm->applyRotation(v, v.worldx, v.worldy);
    } else if (selectedG) {
      moveSelectedG((v.cursorx - downx) * v.mp(), (downy - v.cursory) * v.mp());
    }
    if (selectedG) selectedG->updateBounds();
    rotatingBox = draggingBox = false;
    afterLiveEdit(turning ? "turn selection" : "move selection");
    if (lm) lm->RedrawLive();
    if (win) win->Invalidate();
    return;
  }
  if (v.button != TMouseButton::mbLeft && std::abs(v.cursorx - v.downx) <= 3 &&
      std::abs(v.cursory - v.downy) <= 3) {
    fdragging = false;
    if (selectType != sel_polygon && selectType != sel_line && snapper && snapper->onRightClick)
      snapper->onRightClick(snapper);
    if (snapper) snapper->snapType = snap_none;
    clearShape();
    if (g) g->hits().clear();
    return;
  }
  switch (selectType) {
  case sel_box:
    xyi.push_back(TPoint{v.cursorx, v.cursory});
    xy.push_back(xyrec{v.worldx, v.worldy});
    finish();
    break;
  case sel_click:
  case sel_circle:
    finish();
    break;
  default:
    break; // polygon and line keep collecting points
  }
}

// ---- finishing a shape ----

void TselectOps::hitTest(const TtypeSet& types) {
  Tview& v = *fview;
  switch (selectType) {
  case sel_click:
    g->hit(v.worldx, v.worldy, v.snap(), types);
    break;
  case sel_box:
    g->BoxHit(xy[0].x, xy[0].y, xy[1].x, xy[1].y, types);
    break;
  case sel_circle:
    g->CircleHit(xy[0].x, xy[0].y, radius, types);
    break;
  case sel_polygon:
    g->PolyHit(xy, types);
    break;
  case sel_line:
    g->LineHit(xy, bufferRange, types);
    break;
  default:
    g->hits().clear();
    break;
  }
}

void TselectOps::finish() {
  setproc("finish");
  ProcGuard guard(*this);
  if (!g) {
    yo("no");
    return;
  }
  if (!fview) return;
  Tview& v = *fview;
  bool keep = !hidden;
  if (keep) {
    switch (selectType) {
    case sel_box:
      if (xyi.size() < 2) {
        keep = false;
        break;
      }
      {
        // First corner: left and lower on screen; second: right and upper.
        const TPoint a = xyi[0], b = xyi.back();
        const TPoint lo{std::min(a.x, b.x), std::max(a.y, b.y)};
        const TPoint hi{std::max(a.x, b.x), std::min(a.y, b.y)};
        xyi = {lo, hi};
      }
      break;
    case sel_polygon:
      if (xyi.size() > 2) {
        if (xyi.back() != xyi.front()) {
          xyi.push_back(xyi.front());
          xy.push_back(xy.front());
        }
      } else {
        keep = false;
      }
      break;
    case sel_line:
      radius = bufferRange;
      if (xyi.size() < 2) keep = false;
      break;
    case sel_circle:
      if (xyi.empty())
        keep = false;
      else
        radius = std::hypot(double(v.cursorx - xyi[0].x), double(v.cursory - xyi[0].y)) * v.mp();
      break;
    default:
      break;
    }
  }
  if (!keep) {
    clearShape();
    if (selG.count() == 0 && selectedG) selectedG->clearObjects();
    if (onSelect) onSelect(this);
    return;
  }
  if (selectType == sel_box) {
    xy.resize(2);
    v.worldXY(xy[0].x, xy[0].y, xyi[0].x, xyi[0].y);
    v.worldXY(xy[1].x, xy[1].y, xyi[1].x, xyi[1].y);
    xyi.clear();
  }
  const TtypeSet types =
      obType != 0 ? typeSet({obType}) : typeSet({o_point, o_line, o_polyGon, o_text});
  hitTest(types);
  ThitList& hits = g->hits();
  for (int32_t i = 0; i < hits.count(); ++i) {
    Thitrec* h = hits.getitem(i);
    if (!h) continue;
    Tgob* ob = g->getItem(h->index);
    if (!ob) continue;
    const int32_t at = selG.IndexOf(ob);
    if (appendSelection && at >= 0) {
      indices.erase(indices.begin() + at);
      rebuildSelG();
    } else if (at < 0) {
      selG.add(ob, selG.count());
      indices.push_back(h->index);
    }
  }
  selG.updateBounds();
  if (appendSelection && selG.count() > 0) {
    hits.clear();
    for (int32_t i = 0; i < selG.count(); ++i) {
      Tgob* ob = selG.getItem(i);
      Thitrec* h = hits.getitem(hits.add());
      h->obType = ob ? ob->obType() : 0;
      h->index = indices[size_t(i)];
      h->uid = ob ? int32_t(ob->uid) : -1;
      h->tag = reinterpret_cast<intptr_t>(g);
    }
  }
  if (selG.count() == 0 && selectedG) selectedG->clearObjects();
  clearShape();
  if (onSelect) onSelect(this);
}

// ---- keys ----

void TselectOps::doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) {
  const bool navKey = key == 36 || key == 77 || key == 107 || key == 109;
  const bool arrow = key >= 37 && key <= 40;
  if (arrow && selectedG && selectedG->count() > 0 && fview) {
    const double d = 5 * fview->mp();
    const double dx = key == 37 ? -d : key == 39 ? d : 0;
    const double dy = key == 38 ? d : key == 40 ? -d : 0;
    shiftSelection(dx, dy);
    afterLiveEdit("nudge selection");
    key = 0;
    return;
  }
  if (navKey || arrow) {
    needtorefreshPt = true;
    if (navOps) navOps->doKeyUp(sender, key, shift);
    return;
  }
  if (!xyi.empty()) {
    if (key == 8 || key == 46) {
      if (snapper) snapper->snapType = snap_none;
      if (xyi.size() <= 1) {
        DrawClear();
        return;
      }
      xyi.pop_back();
      xy.pop_back();
      doPaint2(this);
      if (snapper) snapper->refresh(*this, topbm);
    } else if (key == 27) {
      DrawClear();
    }
    return;
  }
  if (!selectedG || selectedG->count() == 0 || !g) return;
  if (key == 45)
    duplicateSelected();
  else if (key == 46)
    deleteSelected();
}

void TselectOps::duplicateSelected() {
  int32_t made = 0;
  for (int32_t i = 0; i < selectedG->count(); ++i) {
    Tgob* src = selectedG->getItem(i);
    if (!src) continue;
    const int32_t at = g->add(src->obType(), src->xy);
    Tgob* ob = g->getItem(at);
    if (!ob) continue;
    ob->inherit(*src);
    ob->state = gob_normal;
    ob->updateBounds();
    ++made;
  }
  if (made > 0) afterLiveEdit("duplicate selection");
  if (snapper && snapper->onNeedRedrawLive) snapper->onNeedRedrawLive();
}

void TselectOps::deleteSelected() {
  const std::string q =
      osText().wd("tools", "Do you really want to permanently delete this selection");
  const bool yes = onAskSure ? onAskSure(q) : AreYouSure(q);
  if (!yes) return;
  // Taken first: selectedG may be the selection itself, which the deletions
  // would leave holding freed objects.
  std::vector<Tgob*> doomed;
  for (int32_t i = 0; i < selectedG->count(); ++i)
    if (Tgob* ob = selectedG->getItem(i)) doomed.push_back(ob);
  const bool sameAsSel = selectedG == &selG;
  clearSelection();
  if (!sameAsSel) selectedG->clearObjects();
  int32_t gone = 0;
  for (Tgob* ob : doomed) {
    const int32_t at = g->IndexOf(ob);
    if (at >= 0 && g->delete_(at)) ++gone;
  }
  g->hits().clear();
  if (gone > 0) afterLiveEdit("delete selection");
  if (onSelect) onSelect(this);
  if (snapper && snapper->onNeedRedrawLive) snapper->onNeedRedrawLive();
}

void TselectOps::shiftSelection(double dx, double dy) {
  if (!selectedG) return;
  for (int32_t i = 0; i < selectedG->count(); ++i) {
    Tgob* ob = selectedG->getItem(i);
    if (!ob) continue;
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part) p.x += dx, p.y += dy;
    ob->x1 += dx, ob->x2 += dx, ob->y1 += dy, ob->y2 += dy;
  }
  selectedG->x1 += dx, selectedG->x2 += dx, selectedG->y1 += dy, selectedG->y2 += dy;
  if (snapper && snapper->onNeedRedrawLive) snapper->onNeedRedrawLive();
}

// ---- options and help ----

std::string TselectOps::helpStr(int32_t) const {
  std::string s = osText().wd("help", "Click and release to select an object.");
  if (allowMultiple) {
    for (const char* line :
         {"Click, drag, and release to define a selection box.",
          "Right click and drag to define a selection circle.",
          "Ctrl+click and release to start a selection polygon. To finish click over the first "
          "vertex or right click.",
          "Alt+click and release to start a selection line. To finish click again over the first "
          "vertex or else right click. If \"line query range\" is set above zero then objects "
          "within the that range of the line are selected.",
          "Use the Shift key with any of the above to append the new selection to the existing "
          "selection or to delete from the existing selection."})
      s += "\r" + osText().wd("help", line);
  }
  s += "\r" + osText().wd("help",
                          "With any tool selected you can use the arrow keys to navigate. "
                          "Pressing the \"Home\" key will recentre the map on the spot where "
                          "the cursor is.");
  return s;
}

void TselectOps::setOptions(TZQini& ini) {
  bufferRange = ini.readFloatUK("options", "select buffer range", 25);
}

} // namespace korvane
