// TactionMan: the topology group (buffers, cutting, joining, snapping,
// dissolving, borders and the tidier's commands).
#include <algorithm>
#include <cmath>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom_buffer.h"
#include "topology/r_PolyClip.h"
#include "topology/r_nodesLinks.h"
#include "view/r_editActions.h"

namespace korvane {

namespace {
constexpr double kEtPi = 3.14159265358979323846;
constexpr int32_t kEtCutState = 128; // a cutter line is left alone while it cuts

// Adds every polygon of `from` to `to` as a new polygon; the first one's
// outer ring goes to `firstRing`. False when there was none.
bool etAddPolygons(TgobArray& from, TgobArray& to, Txyvalues& firstRing) {
  bool any = false;
  for (int32_t i = 0; i < from.count(); ++i) {
    Tgob* ob = from.getItem(i);
    if (!ob || ob->obType() != o_polyGon || ob->xy.empty() || ob->xy[0].empty()) continue;
    to.add(o_polyGon, ob->xy);
    if (!any) firstRing = ob->xy[0];
    any = true;
  }
  return any;
}
} // namespace

bool TactionMan::executeTopo(int32_t command) {
  if (!g) return false;
  if (!polyAdd) polyAdd = std::make_unique<TpolyAdd>();
  bool result = false;
  switch (command) {
  case topo_polygon_buffer:
    result = polygonBuffer();
    break;
  case topo_line_buffer:
    result = lineBuffer();
    break;
  case topo_point_buffer:
    result = pointBuffer();
    break;
  case topo_line_cut:
    result = lineCut();
    break;
  case topo_join: {
    Tgob* a = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
    Tgob* b = pendingIndex2 >= 0 ? g->getItem(pendingIndex2) : nullptr;
    if (a && b && a != b && a->obType() == o_polyGon && b->obType() == o_polyGon)
      result = polyAdd->Join(*g, pendingIndex, pendingIndex2);
    break;
  }
  case topo_snap: {
    Tgob* a = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
    Tgob* b = pendingIndex2 >= 0 ? g->getItem(pendingIndex2) : nullptr;
    if (!a || !b || a == b) break;
    if (pendingX != 0)
      result = polyAdd->SnapAtoB(*a, *b, pendingX, pendingY);
    else
      (void)polyAdd->SnapAtoB(*g, pendingIndex, pendingIndex2);
    break;
  }
  case topo_merge: {
    if (!polyNet) polyNet = std::make_unique<TpolyNet>();
    if (attCodes.size() == 1 && attCodes[0] == col_none) {
      // The union's outlines, built by the cascade.
      TgobArray merged;
      polyNet->UnionOf(*g, merged);
      replaceG(merged);
    } else {
      polyNet->load(*g, false);
      // Borders between neighbours with equal values go; each face keeps
      // its source polygon's values, faces in no source polygon are gaps.
      TgobArray& faces = polyNet->JoinOnAttributes(attCodes);
      replaceG(faces, &polyNet->idList);
    }
    result = true;
    break;
  }
  case topo_spaghetti:
  case topo_overlaps: {
    if (!polyTidy && makePolyTidy) polyTidy = makePolyTidy();
    if (!polyTidy) break;
    polyTidy->onPercent = onPercent.get();
    if (command == topo_spaghetti)
      polyTidy->linesToPolygons(*g);
    else
      polyTidy->removeOverlaps(*g, selG && selG->count() > 0 ? selG : nullptr, pendingValue);
    result = true;
    break;
  }
  case topo_boundaries_all:
  case topo_boundaries_external:
  case topo_boundaries_internal: {
    if (!polyNet) polyNet = std::make_unique<TpolyNet>();
    if (command == topo_boundaries_external) {
      // The outside edge is the union's outlines, built by the cascade.
      TgobArray edge;
      polyNet->UnionOf(*g, edge);
      replaceG(edge);
      result = true;
      break;
    }
    polyNet->load(*g, false);
    if (command == topo_boundaries_all)
      replaceG(polyNet->AllBorders());
    else
      replaceG(polyNet->InternalBorders());
    result = true;
    break;
  }
  case topo_polygon_cut: {
    Tgob* ob = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
    if (ob && ob->obType() == o_polyGon) {
      polyAdd->CutWithPoly(*g, pendingIndex);
      g->updateBounds();
      result = true;
    }
    break;
  }
  default:
    break; // 126, 127 and 131 only request the undo step
  }
  if (bul) bul->DelayedSave("topography");
  return result;
}

// `g` takes copies of the result's objects, values matched by column index
// (g keeps its schema); with `ids`, only objects whose entry is 0 or more.
// The result drawing belongs to an engine and is left as it was.
void TactionMan::replaceG(TgobArray& result, const TiList* ids) {
  std::vector<Tgob*> keep;
  for (int32_t i = 0; i < result.count(); ++i) {
    if (ids && (size_t(i) >= ids->size() || (*ids)[size_t(i)] < 0)) continue;
    if (Tgob* ob = result.getItem(i)) keep.push_back(ob);
  }
  g->clearObjects();
  for (Tgob* ob : keep)
    if (Tgob* copy = g->getItem(g->add())) copy->assign(*ob);
  g->updateBounds();
  g->setChanged(true);
}

// Removes the buffer's source object when the caller asked not to keep it
// and it is still where it was.
void TactionMan::deleteSource(int32_t index, const void* ob) {
  if (index >= 0 && index < g->count() && g->getItem(index) == ob) g->delete_(index);
  g->updateBounds();
}

bool TactionMan::polygonBuffer() {
  if (pendingValue <= 0) return false;
  Tgob* src = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  if (!src || src->obType() != o_polyGon || src->xy.empty()) return false;
  if (!bufferPolys && makeBufferPolys) bufferPolys = makeBufferPolys();
  if (!bufferPolys) return false;
  const int32_t n = pendingIndex2 <= 0 ? 1 : pendingIndex2;
  Txyvalues ring = src->xy[0];
  bool added = false;
  for (int32_t k = 1; k <= n; ++k) {
    int32_t kind = pendingOption;
    if (kind == buffer_internalAndResidue && k < n) kind = buffer_internal;
    TgobArray scratch, results;
    scratch.add(o_polyGon, ring);
    if (!bufferPolys->execute(scratch, kind, pendingValue, results)) break;
    Txyvalues first;
    if (!etAddPolygons(results, *g, first)) break;
    added = true;
    ring = std::move(first);
  }
  if (added && !pendingRetain) deleteSource(pendingIndex, src);
  g->updateBounds();
  return false;
}

bool TactionMan::lineBuffer() {
  if (pendingValue <= 0) return false;
  Tgob* src = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  if (!src || src->obType() != o_line || src->xy.empty() || src->xy[0].size() < 2) return false;
  const int32_t n = pendingIndex2 <= 0 ? 1 : pendingIndex2;
  const Txyvalues line = src->xy[0];
  const double dx = line.back().x - line.front().x, dy = line.back().y - line.front().y;
  const double L = std::hypot(dx, dy);
  bool added = false;
  if (pendingOption == buffer_line_full) {
    if (!bufferPolys && makeBufferPolys) bufferPolys = makeBufferPolys();
    if (!bufferPolys) return false;
    // A thin polygon round the line: its points 0.1 to the right of its
    // chord, then the line back, closed, turned round as a whole.
    Txyvalues ring;
    const double sx = L > 0 ? dy / L * 0.1 : 0, sy = L > 0 ? -dx / L * 0.1 : 0;
    for (const xyrec& p : line) ring.push_back(xyrec{p.x + sx, p.y + sy});
    for (auto it = line.rbegin(); it != line.rend(); ++it) ring.push_back(*it);
    ring.push_back(ring.front());
    std::reverse(ring.begin(), ring.end());
    for (int32_t k = 1; k <= n; ++k) {
      TgobArray scratch, results;
      scratch.add(o_polyGon, ring);
      if (!bufferPolys->execute(scratch, buffer_external, pendingValue, results)) break;
      Txyvalues first;
      if (!etAddPolygons(results, *g, first)) break;
      added = true;
      ring = std::move(first);
    }
  } else if (pendingOption == buffer_line_rightline || pendingOption == buffer_line_leftline) {
    if (L == 0) return false;
    const double sign = pendingOption == buffer_line_rightline ? 1.0 : -1.0;
    for (int32_t k = 1; k <= n; ++k) {
      const double dist = sign * k * pendingValue;
      Txyvalues copy = line;
      for (xyrec& p : copy) {
        p.x += dy / L * dist;
        p.y += -dx / L * dist;
      }
      g->add(o_line, copy);
      added = true;
    }
  } else {
    return false;
  }
  if (added && !pendingRetain) deleteSource(pendingIndex, src);
  g->updateBounds();
  return true;
}

bool TactionMan::pointBuffer() {
  if (pendingValue <= 0) return false;
  Tgob* src = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  if (!src || src->xy.empty() || src->xy[0].empty()) return false;
  const xyrec c = src->xy[0][0];
  Txyvalues ring;
  ring.reserve(181);
  for (int32_t i = 0; i < 180; ++i) {
    const double b = i * 2.0 * kEtPi / 180.0;
    ring.push_back(xyrec{c.x + std::sin(b) * pendingValue, c.y + std::cos(b) * pendingValue});
  }
  ring.push_back(ring.front());
  g->add(o_polyGon, ring);
  g->updateBounds();
  return true;
}

bool TactionMan::lineCut() {
  Tgob* ob = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  if (!ob || ob->obType() != o_line || ob->xy.empty() || ob->xy[0].size() < 2) return false;
  const Txyvalues line = ob->xy[0];
  const uint32_t uid = ob->uid;
  ob->state = kEtCutState;
  if (pendingValue > 0) {
    TbufferLite buf;
    const bool closed =
        line.size() >= 4 && line.front().x == line.back().x && line.front().y == line.back().y;
    if (closed)
      buf.executeTorus(line, pendingValue);
    else
      buf.ExecuteRoundEnded(line, pendingValue);
    polyAdd->BufferCutter(*g, buf.results, pendingOption);
  } else {
    polyAdd->Cutter(*g, line);
  }
  // The cutter may have moved: find it again by its uid.
  const int32_t at = g->IndexOfUid(uid);
  if (Tgob* again = at >= 0 ? g->getItem(at) : nullptr) again->state = gob_normal;
  g->updateBounds();
  return true;
}

} // namespace korvane
