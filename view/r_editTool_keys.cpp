// TeditOps: the key actions of the edit tool. Navigation keys go to the
// navigation tool; the arrow keys set the justification of the caption
// under the cursor; Esc ends edit mode; Insert duplicates a point in edit
// mode; Delete removes vertices, points, texts and the object in edit mode;
// C cuts a line in two or opens a polygon into a line; J and U join two
// meeting line ends or close one line into a polygon.
#include <algorithm>
#include <string>
#include <vector>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "styles/r_textMan.h"
#include "view/r_editTool.h"
#include "view/r_liveMan.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

constexpr uint16_t etkEsc = 27, etkInsert = 45, etkDelete = 46, etkC = 67, etkJ = 74, etkU = 85;

bool etkAtEnd(const Thitrec& h) {
  return (h.hittype & (hittest_start | hittest_finish)) != 0;
}

// One hit resolved to its object before anything is deleted, so that later
// deletions (which move the slots up) cannot make it point elsewhere.
struct EtkHit {
  Tgob* ob = nullptr;
  Thitrec h;
};

std::vector<EtkHit> etkResolve(TgobArray& g, const ThitList& list) {
  std::vector<EtkHit> out;
  for (int32_t i = 0; i < list.count(); ++i) {
    const Thitrec* h = list.getitem(i);
    if (!h) continue;
    EtkHit e;
    e.ob = g.getItem(h->index);
    e.h.assign(*h);
    if (e.ob) out.push_back(std::move(e));
  }
  return out;
}

// A ring or closed line keeps its last point on its first.
void etkCloseParts(Tgob& ob) {
  for (Txyvalues& part : ob.xy)
    if (part.size() > 1 && (part.front().x != part.back().x || part.front().y != part.back().y))
      part.push_back(part.front());
}

} // namespace

void TeditOps::deleteObject(Tgob* ob) {
  if (!ob || !g) return;
  const int32_t at = g->IndexOf(ob);
  if (at < 0) return;
  Tgob* edit = editGob();
  if (ob == edit) {
    clearEditSet();
    edit = nullptr;
    editIndex = -1;
    if (snapper) snapper->excludeIndex = -1;
  }
  if (TliveMan* lm = snapper ? snapper->liveman() : nullptr; lm && lm->excludeGob == ob)
    lm->excludeGob = nullptr;
  if (snapper) snapper->prox.clear();
  // The handler removes exactly this object; without one the tool does.
  if (snapper && snapper->onDelete) {
    snapper->onDelete(ob);
  } else {
    g->delete_(at);
    g->updateBounds();
  }
  // Slots after the deleted one moved up.
  if (edit) {
    editIndex = g->IndexOf(edit);
    if (snapper && snapper->excludeIndex >= 0) snapper->excludeIndex = editIndex;
  }
}

void TeditOps::removeVertex(Tgob& ob, int32_t loop, int32_t vertex) {
  if (loop < 0 || loop >= int32_t(ob.xy.size())) return;
  Txyvalues& part = ob.xy[size_t(loop)];
  if (vertex < 0 || vertex >= int32_t(part.size())) return;
  part.erase(part.begin() + vertex);
  if (ob.obType() == o_text && ob.hJustify() == hjustify_stretched && part.size() < 2)
    ob.setHjustify(0);
  if (bul) bul->DelayedSave("delete vertex");
  if (simplebackUp) simplebackUp->DelayedBackUp();
}

void TeditOps::deleteAtHit(Tgob* ob, const Thitrec& h) {
  if (!ob || !g || g->IndexOf(ob) < 0) return;
  if ((h.hittype & hittest_vertex) == 0 && h.hittype != hittest_text) return;
  const int32_t t = ob->obType();
  if (t == o_line || t == o_polyGon) removeVertex(*ob, h.loop, h.vertex);
  if (t == o_line) {
    if (h.loop >= 0 && h.loop < int32_t(ob->xy.size()) && ob->xy[size_t(h.loop)].size() <= 1) {
      deleteObject(ob);
      return;
    }
  } else if (t == o_point || t == o_text) {
    deleteObject(ob);
    return;
  } else if (t == o_polyGon && h.vertex == 0 && h.loop >= 0 && h.loop < int32_t(ob->xy.size())) {
    Txyvalues& part = ob->xy[size_t(h.loop)];
    if (part.size() > 1) part.back() = part.front();
    if (bul) bul->DelayedSave("move vertex");
    if (simplebackUp) simplebackUp->DelayedBackUp();
  }
  ob->updateBounds();
}

void TeditOps::keyDelete(TzqObject* sender) {
  TliveMan* lm = snapper->liveman();
  Tgob* edit = snapper->inEditMode ? editGob() : nullptr;
  if (!edit) {
    // Resolved first: a deletion moves the slots of the objects after it.
    const std::vector<EtkHit> live = etkResolve(*g, g->hits());
    const std::vector<EtkHit> own = etkResolve(*g, *hits);
    for (auto it = live.rbegin(); it != live.rend(); ++it) deleteAtHit(it->ob, it->h);
    for (auto it = own.rbegin(); it != own.rend(); ++it) deleteAtHit(it->ob, it->h);
  } else if (edit->obType() != o_point && snapper->snapType == snap_vertex &&
             g->hits().count() > 0) {
    const Thitrec& h = *g->hits().getitem(0);
    if (Tgob* ob = g->getItem(h.index)) {
      removeVertex(*ob, h.loop, h.vertex);
      if (ob->obType() == o_polyGon && h.vertex == 0 && h.loop < int32_t(ob->xy.size())) {
        Txyvalues& part = ob->xy[size_t(h.loop)];
        if (part.size() > 1) part.back() = part.front();
      }
      ob->updateBounds();
    }
  } else {
    deleteEditObject(sender);
  }
  hits->clear();
  snapper->snapType = snap_none;
  snapper->prox.clear();
  g->hits().clear();
  edgeEditing = false;
  if (lm) lm->clearRedrawRect();
  redrawLive();
  refresh();
  if (bul) bul->save("vertex");
}

void TeditOps::deleteEditObject(TzqObject* sender) {
  Tgob* edit = editGob();
  if (!edit) return;
  TliveMan* lm = snapper->liveman();
  // Ending edit mode would redraw the live layer with the object still in
  // it: the request waits until the object is gone.
  TNotifyEvent held = std::move(onNeedRedrawLiveLayer);
  onNeedRedrawLiveLayer = nullptr;
  if (lm) {
    lm->addToRedrawrect(edit);
    lm->excludeGob = nullptr;
  }
  snapper->inEditModePlus = false;
  doQuitEdit(sender);
  onNeedRedrawLiveLayer = std::move(held);
  clearEditSet();
  editIndex = -1;
  snapper->inEditMode = false;
  snapper->inEditModePlus = false;
  if (lm) lm->excludeGob = nullptr;
  snapper->excludeIndex = -1;
  deleteObject(edit);
}

bool TeditOps::cutAt(Tgob* ob, const Thitrec& h) {
  if (!ob || !g || g->IndexOf(ob) < 0 || ob->xy.empty()) return false;
  TlineMan& lm = getLineman();
  const int32_t t = ob->obType();
  if (t == o_line) {
    if (etkAtEnd(h)) return false;
    Txyvalues a = ob->xy[0], b;
    if (!lm.splitChain(a, b, h.vertex, h.u) || a.size() < 2 || b.size() < 2) return false;
    ob->xy[0] = std::move(a);
    ob->updateBounds();
    Tgob* piece = g->getItem(g->add(o_line, b));
    if (!piece) return false;
    const uint32_t uid = piece->uid;
    piece->inherit(*ob, true);
    piece->uid = uid; // the new line keeps its own identity
    piece->updateBounds();
    return true;
  }
  if (t == o_polyGon && ob->xy.size() == 1) {
    Txyvalues& ring = ob->xy[0];
    Txyvalues a = ring, b;
    if (!etkAtEnd(h) && lm.splitChain(a, b, h.vertex, h.u) && b.size() >= 2 && a.size() >= 2) {
      // The second piece, then the first without the point they share.
      b.insert(b.end(), a.begin() + 1, a.end());
      ring = std::move(b);
    }
    ob->setType(o_line);
    ob->updateBounds();
    return true;
  }
  return false;
}

void TeditOps::keyCut() {
  if (bul) bul->applyPending();
  std::vector<EtkHit> list;
  if (g->hits().count() > 0 && !edgeEditing)
    list = etkResolve(*g, g->hits());
  else if (edgeEditing && hits->count() > 0)
    list = etkResolve(*g, *hits);
  bool counted = false;
  for (const EtkHit& e : list) counted = cutAt(e.ob, e.h) || counted;
  if (!counted) return;
  if (simplebackUp) simplebackUp->backUp(*g);
  afterShapeChange();
  if (bul) bul->save("cut with line");
}

bool TeditOps::joinHits(Tgob* a, const Thitrec& ha, Tgob* b, const Thitrec& hb) {
  if (!a || !b || a->obType() != o_line || b->obType() != o_line) return false;
  if (!etkAtEnd(ha) || !etkAtEnd(hb)) return false;
  if (a->xy.empty() || b->xy.empty()) return false;
  // Both ends of one line: joining it to itself would delete it; it closes.
  if (a == b) return closeLine(a);
  TpolyXyValues P = a->xy;
  if ((ha.hittype & hittest_start) != 0) std::reverse(P[0].begin(), P[0].end());
  Txyvalues tail = b->xy[0];
  if ((hb.hittype & hittest_finish) != 0) std::reverse(tail.begin(), tail.end());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (i == 0 && !P[0].empty() && P[0].back().x == tail[0].x && P[0].back().y == tail[0].y)
      continue;
    P[0].push_back(tail[i]);
  }
  a->xy = std::move(P);
  a->updateBounds();
  deleteObject(b);
  afterShapeChange();
  return true;
}

void TeditOps::afterShapeChange() {
  hits->clear();
  g->hits().clear();
  snapper->snapType = snap_none;
  snapper->prox.clear();
  redrawLive();
  refresh();
  os.sound(5);
}

bool TeditOps::closeLine(Tgob* ob) {
  if (!ob || ob->obType() != o_line) return false;
  ob->setType(o_polyGon);
  // A polygon's rings end on their first point.
  etkCloseParts(*ob);
  ob->seedx = seed_unset;
  ob->updateBounds();
  afterShapeChange();
  return true;
}

void TeditOps::keyJoin() {
  if (bul) bul->applyPending();
  const std::vector<EtkHit> live = etkResolve(*g, g->hits());
  bool joined = false;
  if (live.size() == 2 && !edgeEditing) {
    joined = joinHits(live[0].ob, live[0].h, live[1].ob, live[1].h);
  } else if (live.size() == 1) {
    const std::vector<EtkHit> own = etkResolve(*g, *hits);
    if (own.size() == 1 && edgeEditing)
      joined = joinHits(live[0].ob, live[0].h, own[0].ob, own[0].h);
    else if (etkAtEnd(live[0].h))
      closeLine(live[0].ob);
  }
  if (joined && bul) bul->save("join lines");
  if (simplebackUp) simplebackUp->backUp(*g);
}

void TeditOps::keyJustify(uint16_t key) {
  Tgob* ob = g->getItem(snapper->snapIndex);
  if (!ob) return;
  switch (key) {
  case 37:
    ob->setHjustify(ob->hJustify() == 6 ? 2 : 6);
    break;
  case 38:
    ob->setVjustify(ob->vJustify() == 6 ? 0 : 6);
    break;
  case 39:
    ob->setHjustify(ob->hJustify() == 6 ? 0 : 6);
    break;
  case 40:
    ob->setVjustify(ob->vJustify() == 6 ? 8 : 6);
    break;
  default:
    return;
  }
  redrawLive();
  refresh();
}

void TeditOps::doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) {
  setproc("doKeyUp");
  ProcGuard guard(*this);
  korvane::log("doKeyUp " + std::to_string(key));
  if (!snapper || !g) return;
  // Esc with the button still down abandons that drag; edit mode stays.
  if (key == etkEsc && abandonDrag()) {
    key = 0;
    return;
  }
  if (key == 36 || key == 77 || key == 107 || key == 109) {
    if (navOps) navOps->doKeyUp(sender, key, shift);
  } else if (key >= 37 && key <= 40) {
    if (snapper->snapType == snap_label)
      keyJustify(key);
    else if (navOps)
      navOps->doKeyUp(sender, key, shift);
  }
  if (g->hits().count() == 0 && !snapper->inEditMode) return;
  if (bul) bul->applyPending();
  if (snapper->inEditModePlus) {
    doKeyUpEditModePlus(sender, key, shift);
    return;
  }
  switch (key) {
  case etkEsc:
    if (snapper->inEditMode) doQuitEdit(sender);
    editIndex = -1;
    snapper->excludeIndex = -1;
    break;
  case etkInsert: {
    Tgob* ob = snapper->inEditMode ? editGob() : nullptr;
    if (!ob || ob->obType() != o_point) break;
    Tgob* copy = g->getItem(g->add());
    if (!copy) break;
    const uint32_t uid = copy->uid;
    copy->assign(*ob);
    copy->uid = uid; // the copy keeps its own identity
    copy->state = gob_normal;
    g->updateBounds();
    os.sound(2);
    redrawLive();
    refresh();
    break;
  }
  case etkDelete:
    keyDelete(sender);
    break;
  case etkC:
    keyCut();
    break;
  case etkJ:
  case etkU:
    keyJoin();
    break;
  default:
    break;
  }
}

void TeditOps::doDeleteEdit(TzqObject* sender) {
  uint16_t key = etkDelete;
  doKeyUp(sender, key, 0);
}

} // namespace korvane
