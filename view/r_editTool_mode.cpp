// TeditOps: the extended edit mode of the one object in edit mode. The
// object's outline and vertices are hit within half the snap distance (a
// point within the whole of it); a press on a segment inserts a vertex there
// and drags it; the four handles round the object's pixel box move, stretch
// about the opposite corner and rotate about the bounds' centre; a right
// click on a vertex opens the coordinate editor; Insert duplicates the
// object and Delete removes the vertex under the cursor.
#include <cmath>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "platform/vcl/controls.h"
#include "styles/r_styleCodes.h"
#include "styles/r_textMan.h"
#include "ui/controls/r_edit_editors.h"
#include "view/r_editTool.h"
#include "view/r_liveMan.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

bool etmIn(const TRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool etmValid(const Tgob& ob, int32_t loop, int32_t vertex) {
  return loop >= 0 && loop < int32_t(ob.xy.size()) && vertex >= 0 &&
         vertex < int32_t(ob.xy[size_t(loop)].size());
}

// The platform's coordinate editor, a borderless pop-up at a screen point,
// showing and taking the values with two decimals.
bool etmCoordEditor(double& x, double& y, TPoint at) {
  TcoordEdit ed;
  return ed.execute(x, y, at.x, at.y);
}

} // namespace

Tgob* TeditOps::editGob() const {
  return (g && editIndex >= 0) ? g->getItem(editIndex) : nullptr;
}

void TeditOps::editHitTest(Tgob& ob) {
  const Tview& v = *fview;
  editIsHit = false;
  const int32_t t = ob.obType();
  if (t == o_point) {
    if (!ob.xy.empty() && !ob.xy[0].empty()) {
      const xyrec& p = ob.xy[0][0];
      editIsHit = std::hypot(v.worldx - p.x, v.worldy - p.y) <= v.snap();
      if (editIsHit) {
        editLoop = 0;
        editVertex = 0;
        editX = p.x;
        editY = p.y;
        editU = 0;
      }
    }
  } else if (t == o_line || t == o_polyGon || t == o_text) {
    int32_t loop = 0, vertex = 0;
    double u = 0;
    TlineMan& lm = getLineman();
    if (lm.PointOnLine(v.worldx, v.worldy, v.snap() / 2, ob.xy, loop, vertex, u) &&
        etmValid(ob, loop, vertex)) {
      editIsHit = true;
      // A text that is not stretched is reshaped by its points only.
      if (t == o_text && ob.hJustify() != hjustify_stretched && u > 0) editIsHit = false;
    }
    if (editIsHit) {
      editLoop = loop;
      editVertex = vertex;
      editU = u;
      const Txyvalues& part = ob.xy[size_t(loop)];
      const xyrec& a = part[size_t(vertex)];
      if (u > 0 && vertex + 1 < int32_t(part.size())) {
        const xyrec& b = part[size_t(vertex) + 1];
        editX = a.x + u * (b.x - a.x);
        editY = a.y + u * (b.y - a.y);
      } else {
        editU = 0;
        editX = a.x;
        editY = a.y;
      }
    }
  }
  refresh();
  editHit = edit_none;
  if (!editIsHit && (t == o_line || t == o_polyGon)) {
    const int32_t x = v.cursorx, y = v.cursory;
    if (etmIn(BRbox, x, y))
      editHit = edit_move;
    else if (etmIn(BLbox, x, y))
      editHit = edit_BL;
    else if (etmIn(TRbox, x, y))
      editHit = edit_TR;
    else if (etmIn(TLbox, x, y))
      editHit = edit_rotate;
  }
  if (!win) return;
  switch (editHit) {
  case edit_move:
    win->SetHint(osText().wd("edit", "move"));
    win->SetCursor(crHandPoint);
    break;
  case edit_BL:
  case edit_TR:
    win->SetHint(osText().wd("edit", "stretch"));
    win->SetCursor(crHandPoint);
    break;
  case edit_rotate:
    win->SetHint(osText().wd("edit", "rotate"));
    win->SetCursor(crHandPoint);
    break;
  default:
    win->SetHint("");
    win->SetCursor(editIsHit ? TCursor(tool_edit) : crDefault);
    break;
  }
  if (editHit == edit_rotate) {
    ex0 = (ob.x1 + ob.x2) / 2;
    ey0 = (ob.y1 + ob.y2) / 2;
    ea0 = getTrig().arcTan(v.worldx - ex0, v.worldy - ey0);
  }
}

void TeditOps::doMouseMoveEditModePlus(TzqObject*) {
  setproc("doMouseMoveEditModePlus");
  ProcGuard guard(*this);
  if (!fview || !snapper) return;
  Tview& v = *fview;
  if ((v.shiftState & ssRight) != 0) {
    fdragging = false;
    return;
  }
  Tgob* ob = editGob();
  if (!ob) return;
  if (!fdragging || editIsHit) {
    snapper->exclude = nullptr;
    snapper->excludeIndex = editIndex;
    snapper->snap();
  } else {
    snapper->prox.clear();
  }
  if (!fdragging) {
    editHitTest(*ob);
    return;
  }
  TliveMan* lm = snapper->liveman();
  if (editIsHit) {
    if (!alreadyMoved && moved()) alreadyMoved = true;
    if (alreadyMoved && etmValid(*ob, editLoop, editVertex)) {
      Txyvalues& part = ob->xy[size_t(editLoop)];
      const int32_t t = ob->obType();
      if (t == o_text && editVertex == 0) {
        const double dx = v.worldx - part[0].x, dy = v.worldy - part[0].y;
        for (xyrec& p : part) {
          p.x += dx;
          p.y += dy;
        }
      } else {
        part[size_t(editVertex)] = xyrec{v.worldx, v.worldy};
        if (t == o_polyGon && editVertex == 0 && part.size() > 1) part.back() = part[0];
      }
      editX = v.worldx;
      editY = v.worldy;
      if (t == o_text && editVertex > 0 && onMoveVertex) onMoveVertex(this);
      if (t == o_text && onTextBounds) {
        if (ob->hJustify() != hjustify_stretched && part.size() == 2) {
          const int32_t k = ob->styleValue(text_autoheight, 1);
          const double d = std::hypot(part[1].x - part[0].x, part[1].y - part[0].y);
          if (d > 0) {
            if (k == 1) {
              ob->textheight = d / 3;
            } else {
              // The baseline keeps three text heights.
              const double f = 3 * ob->textheight / d;
              part[1].x = part[0].x + (part[1].x - part[0].x) * f;
              part[1].y = part[0].y + (part[1].y - part[0].y) * f;
            }
          }
        }
        onTextBounds(ob);
        if (lm) lm->addToRedrawrect(ob);
        if (onModifyGob) onModifyGob(ob);
      }
    }
    refresh();
    return;
  }
  if (editHit == edit_none) {
    refresh();
    return;
  }
  const double dx = (v.cursorx - v.downx) * v.mp();
  const double dy = (v.downy - v.cursory) * v.mp();
  const double W = ob->x2 - ob->x1, H = ob->y2 - ob->y1;
  const double snap = v.snap();
  switch (editHit) {
  case edit_move:
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part) {
        p.x += dx;
        p.y += dy;
      }
    ob->x1 += dx;
    ob->x2 += dx;
    ob->y1 += dy;
    ob->y2 += dy;
    ob->seedx = seed_unset;
    v.downx = v.cursorx;
    v.downy = v.cursory;
    break;
  case edit_BL:
    if (W > 0 && H > 0 && W - dx > snap && H - dy > snap) {
      const double fx = (W - dx) / W, fy = (H - dy) / H;
      const double x2 = ob->x2, y2 = ob->y2;
      v.downx = v.cursorx;
      v.downy = v.cursory;
      for (Txyvalues& part : ob->xy)
        for (xyrec& p : part) {
          p.x = x2 - fx * (x2 - p.x);
          p.y = y2 - fy * (y2 - p.y);
        }
      ob->updateBounds();
    }
    break;
  case edit_TR:
    if (W > 0 && H > 0 && W + dx > snap && H + dy > snap) {
      const double fx = (W + dx) / W, fy = (H + dy) / H;
      const double x1 = ob->x1, y1 = ob->y1;
      v.downx = v.cursorx;
      v.downy = v.cursory;
      for (Txyvalues& part : ob->xy)
        for (xyrec& p : part) {
          p.x = x1 + fx * (p.x - x1);
          p.y = y1 + fy * (p.y - y1);
        }
      ob->updateBounds();
    }
    break;
  case edit_rotate: {
    Ttrig& T = getTrig();
    const double a1 = T.arcTan(v.worldx - ex0, v.worldy - ey0);
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part) {
        const double r = std::hypot(p.x - ex0, p.y - ey0);
        const double a2 = T.arcTan(p.x - ex0, p.y - ey0) + a1 - ea0;
        p.x = ex0 + std::sin(a2) * r;
        p.y = ey0 + std::cos(a2) * r;
      }
    ob->updateBounds();
    ea0 = a1;
    break;
  }
  default:
    break;
  }
  if (lm) lm->addToRedrawrect(ob);
  refresh();
}

void TeditOps::doMouseDownEditModePlus(TzqObject*) {
  setproc("doMouseDownEditModePlus");
  ProcGuard guard(*this);
  if (!fview) return;
  Tview& v = *fview;
  seterr("a");
  Tgob* ob = editGob();
  if ((v.shiftState & ssRight) != 0) {
    confine(false);
    if (ob && editIsHit && editU == 0 && etmValid(*ob, editLoop, editVertex)) {
      seterr("b");
      // Copies: the editor may have changed one value when it answers no.
      double x = editX, y = editY;
      const TPoint at =
          win ? win->ClientToScreen(TPoint{v.cursorx, v.cursory}) : TPoint{v.cursorx, v.cursory};
      const bool ok = onCoordEdit ? onCoordEdit(x, y, at) : etmCoordEditor(x, y, at);
      if (ok && std::isfinite(x) && std::isfinite(y)) {
        Txyvalues& part = ob->xy[size_t(editLoop)];
        part[size_t(editVertex)] = xyrec{x, y};
        if (ob->obType() == o_polyGon && editVertex == 0 && part.size() > 1) part.back() = part[0];
        ob->updateBounds();
        editX = x;
        editY = y;
        if (bul) bul->save("edit");
      }
    }
    fdragging = false;
    return;
  }
  seterr("c");
  if (ob && (editIsHit || editHit != edit_none)) {
    fdragging = true;
    if (editHit == edit_none && editU > 0 && etmValid(*ob, editLoop, editVertex)) {
      Txyvalues& part = ob->xy[size_t(editLoop)];
      part.insert(part.begin() + editVertex + 1, xyrec{editX, editY});
      ++editVertex;
      editU = 0;
    }
    ex0 = (ob->x1 + ob->x2) / 2;
    ey0 = (ob->y1 + ob->y2) / 2;
    ea0 = getTrig().arcTan(v.worldx - ex0, v.worldy - ey0);
    return;
  }
  seterr("d");
  fdragging = false;
}

void TeditOps::doMouseUpEditModePlus(TzqObject*) {
  setproc("doMouseUpEditModePlus");
  ProcGuard guard(*this);
  if (!snapper) return;
  Tgob* ob = editGob();
  TliveMan* lm = snapper->liveman();
  if (fdragging && ob) {
    fdragging = false;
    if (bul) bul->applyPending();
    if (editHit <= 0) {
      ob->updateBounds();
    } else {
      if (simplebackUp) simplebackUp->DelayedBackUp();
      ob->updateBounds();
      ex0 = (ob->x1 + ob->x2) / 2;
      ey0 = (ob->y1 + ob->y2) / 2;
    }
    if (bul) bul->save("edit");
    if (lm) lm->addToRedrawrect(ob);
    redrawLive();
    refresh();
    return;
  }
  snapper->inEditModePlus = false;
  snapper->inEditMode = false;
  if (ob) {
    ob->state = gob_normal;
    ob->updateBounds();
  }
  if (lm) {
    lm->excludeGob = nullptr;
    lm->clearRedrawRect();
  }
  editIndex = -1;
  editIsHit = false;
  editHit = edit_none;
  snapper->excludeIndex = -1;
  clearEditSet();
  if (onEditMode) onEditMode(*eg);
  redrawLive();
  refresh();
}

void TeditOps::doKeyUpEditModePlus(TzqObject* sender, uint16_t& key, TShiftState shift) {
  setproc("doKeyUpEditModePlus");
  ProcGuard guard(*this);
  Tgob* ob = editGob();
  if (!ob || !g) return;
  if (key == 45) {
    Tgob* copy = g->getItem(g->add());
    if (!copy) return;
    const uint32_t uid = copy->uid;
    copy->assign(*ob);
    copy->uid = uid; // the copy keeps its own identity
    copy->state = gob_normal;
    g->updateBounds();
    redrawLive();
    refresh();
    return;
  }
  if (key == 27) {
    // Esc leaves this mode as it leaves plain edit mode: through the release
    // rule, as a press away from the object would.
    doQuitEdit(sender);
    editIndex = -1;
    if (snapper) snapper->excludeIndex = -1;
    return;
  }
  if (key != 46) return;
  if (!editIsHit || editU != 0 || !etmValid(*ob, editLoop, editVertex)) {
    snapper->inEditModePlus = false;
    doKeyUp(sender, key, shift);
    return;
  }
  Txyvalues& part = ob->xy[size_t(editLoop)];
  const int32_t t = ob->obType();
  if (t == o_text && (ob->hJustify() != hjustify_stretched || part.size() < 3)) return;
  part.erase(part.begin() + editVertex);
  if (t == o_polyGon && editVertex == 0) {
    // A ring keeps at least three corners and its closing point; with fewer
    // it goes.
    if (part.size() > 3)
      part.back() = part[0];
    else
      ob->xy.erase(ob->xy.begin() + editLoop);
  }
  if (ob->xy.empty()) {
    // Its only ring went: an object without geometry is not kept.
    editIsHit = false;
    deleteEditObject(sender);
    if (bul) bul->save("vertex");
    return;
  }
  ob->updateBounds();
  if (bul) bul->DelayedSave("delete vertex");
  editIsHit = false;
  redrawLive();
  refresh();
}

} // namespace korvane
