// TactionMan: the topology group (buffers, cutting, joining, snapping,
// dissolving, borders and the tidier's commands).
#include <algorithm>
#include <cmath>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom_buffer.h"
#include "topology/r_PolyClip.h"
#include "topology/r_bufferPolys.h"
#include "topology/r_polyTidy.h"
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
  if (bul) bul->keepBaseIfNone(); // the drawing before this change, on an empty history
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
    if (!polyTidy) polyTidy = std::make_unique<TpolyTidy>();
    polyTidy->onPercent = onPercent.get();
    if (command == topo_spaghetti) {
      polyTidy->linesToPolygons(*g);
    } else if (selG && selG->count() > 0) {
      // Only the selected polygons are cleaned.
      std::vector<Tgob*> only;
      for (int32_t i = 0; i < selG->count(); ++i)
        if (Tgob* ob = selG->getItem(i)) only.push_back(ob);
      polyTidy->eliminateOverlaps(*g, pendingValue, &only);
    } else {
      polyTidy->eliminateOverlaps(*g, pendingValue);
    }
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

namespace {
// One buffer of the polygon `ring` by kind: 0 the inner band with its core,
// 1 the zone outside, 2 the inner band alone. The zones go into `zone`, the
// core (when an inner kind leaves one) into `core`.
bool etBuffer(TbufferPolys& bp, const Txyvalues& ring, int32_t kind, double width, TgobArray& zone,
              TgobArray& core) {
  TgobArray scratch, results;
  scratch.add(o_polyGon, ring);
  if (kind == buffer_external) return bp.ExternalBuffers(scratch, col_none, width, zone);
  if (kind != buffer_internal && kind != buffer_internalAndResidue) return false;
  if (!bp.PolygonBuffers(scratch, col_none, width, results, false)) return false;
  // The band's holes are the core's outline.
  for (int32_t i = 0; i < results.count(); i++) {
    Tgob* ob = results.getItem(i);
    if (!ob || ob->xy.empty()) continue;
    zone.add(o_polyGon, ob->xy);
    for (size_t k = 1; k < ob->xy.size(); k++) {
      Txyvalues hole = ob->xy[k];
      std::reverse(hole.begin(), hole.end());
      core.add(o_polyGon, hole);
    }
  }
  return zone.count() > 0;
}
} // namespace

bool TactionMan::polygonBuffer() {
  if (!(pendingValue > 0) || !std::isfinite(pendingValue)) return false;
  Tgob* src = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  if (!src || src->obType() != o_polyGon || src->xy.empty()) return false;
  if (pendingOption != buffer_internalAndResidue && pendingOption != buffer_external &&
      pendingOption != buffer_internal)
    return false;
  if (!bufferPolys) bufferPolys = std::make_unique<TbufferPolys>();
  const int32_t n = pendingIndex2 <= 0 ? 1 : pendingIndex2;
  Txyvalues ring = src->xy[0];
  bool added = false;
  for (int32_t k = 1; k <= n; ++k) {
    TgobArray zone, core;
    if (!etBuffer(*bufferPolys, ring, pendingOption, pendingValue, zone, core)) break;
    Txyvalues first;
    if (!etAddPolygons(zone, *g, first)) break;
    added = true;
    if (pendingOption == buffer_external) {
      // The next zone lies round this one.
      ring = std::move(first);
      continue;
    }
    // The next band lies inside this one; the last of kind 0 keeps the core.
    if (k == n) {
      if (pendingOption == buffer_internalAndResidue) etAddPolygons(core, *g, first);
      break;
    }
    Tgob* c = core.count() > 0 ? core.getItem(0) : nullptr;
    if (!c || c->xy.empty()) break;
    ring = c->xy[0];
  }
  if (added && !pendingRetain) deleteSource(pendingIndex, src);
  g->updateBounds();
  return added;
}

bool TactionMan::lineBuffer() {
  if (!(pendingValue > 0) || !std::isfinite(pendingValue)) return false;
  Tgob* src = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  if (!src || src->obType() != o_line || src->xy.empty() || src->xy[0].size() < 2) return false;
  const int32_t n = pendingIndex2 <= 0 ? 1 : pendingIndex2;
  const Txyvalues line = src->xy[0];
  const double dx = line.back().x - line.front().x, dy = line.back().y - line.front().y;
  const double L = std::hypot(dx, dy);
  bool added = false;
  if (pendingOption == buffer_line_full) {
    if (!bufferPolys) bufferPolys = std::make_unique<TbufferPolys>();
    // The first zone lies round the line with round ends; each further zone
    // round the one before.
    TgobArray scratch, zone;
    scratch.add(o_line, line);
    Txyvalues ring;
    if (bufferPolys->LineBuffers(scratch, col_none, pendingValue, zone) &&
        etAddPolygons(zone, *g, ring)) {
      added = true;
      for (int32_t k = 2; k <= n; ++k) {
        TgobArray next, core;
        if (!etBuffer(*bufferPolys, ring, buffer_external, pendingValue, next, core)) break;
        Txyvalues first;
        if (!etAddPolygons(next, *g, first)) break;
        ring = std::move(first);
      }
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
