// Merging two drawings under a duplicate rule, duplicates by key within one
// drawing, and buffer zones. Keys go through hash tables, case-folded, so the
// work grows with the drawings.
#include <cmath>
#include <unordered_map>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_text.h"
#include "topology/r_bufferPolys.h"
#include "ui/controls/r_wait2.h"
#include "utilities/vector/r_utilityVec.h"
#include "utilities/vector/r_utilityVec_internal.h"

namespace korvane {

namespace {

// A key compared without regard to letter case.
std::string foldedKeyUM(Tgob& ob, int32_t c) {
  std::string k;
  if (c == col_caption)
    k = ob.getcaption();
  else if (c == col_id)
    k = ob.getid();
  else
    k = ob.getcol(c);
  return osExists() ? osText().FoldCase(k) : k;
}

// Whether c names a key: the caption, the id or an attribute column that
// one of the drawings has.
bool keyColumnUM(int32_t c, TgobArray& a, TgobArray* b) {
  if (c == col_caption || c == col_id) return true;
  if (c < 0 || c > 999) return false;
  return c < a.columns().count() || (b && c < b->columns().count());
}

} // namespace

bool TutilityVec::mergeFiles(TgobArray& g1, TgobArray& g2, int32_t colIndex, int32_t dupMode) {
  setproc("mergeFiles");
  ProcGuard guard(*this);
  if (dupMode == dup_allow) {
    g1.append(g2, true, false);
    return true;
  }
  if ((dupMode != dup_first && dupMode != dup_last) || !keyColumnUM(colIndex, g1, &g2)) {
    seterr("no key column to compare");
    return guard.fail();
  }
  constexpr int64_t second = 100000000;
  std::unordered_map<std::string, int64_t> keys;
  keys.reserve(size_t(g1.count() + g2.count()));
  auto state = [&](int64_t which) -> Tgob* {
    return which >= second ? g2.getItem(int32_t(which - second)) : g1.getItem(int32_t(which));
  };
  auto walk = [&](TgobArray& g, int64_t base) {
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      ob->state = gob_normal;
      auto [it, added] = keys.try_emplace(foldedKeyUM(*ob, colIndex), base + i);
      if (added) {
        ob->state = gob_select;
      } else if (dupMode == dup_last) {
        if (Tgob* earlier = state(it->second)) earlier->state = gob_normal;
        it->second = base + i;
        ob->state = gob_select;
      }
    }
  };
  walk(g1, 0);
  walk(g2, second);
  std::vector<char> drop(size_t(g1.count()), 0);
  for (int32_t i = 0; i < g1.count(); ++i) {
    Tgob* ob = g1.getItem(i);
    if (ob && ob->state == gob_normal) drop[size_t(i)] = 1;
  }
  removeSlotsUV(g1, drop);
  g1.append(g2, true, true);
  for (TgobArray* g : {&g1, &g2})
    for (int32_t i = 0; i < g->count(); ++i)
      if (Tgob* ob = g->getItem(i)) ob->state = gob_normal;
  return true;
}

bool TutilityVec::doDuplicates() {
  TgobArray* g = getG();
  return g ? doDuplicates(*g) : false;
}

bool TutilityVec::doDuplicates(TgobArray& g) {
  if (colList.size() != 1) return false;
  const int32_t c = colList[0];
  std::unordered_map<std::string, char> keys;
  keys.reserve(size_t(g.count()));
  std::vector<char> drop(size_t(g.count()), 0);
  bool any = false;
  const int32_t n = g.count();
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = iValue != 0 ? k : n - 1 - k;
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    if (!keys.try_emplace(foldedKeyUM(*ob, c), 1).second) {
      drop[size_t(i)] = 1;
      any = true;
    }
  }
  removeSlotsUV(g, drop);
  return any;
}

bool TutilityVec::doBuffer(TgobArray& g, int32_t id_, int32_t field_, double width,
                           bool withResidue) {
  setproc("doBuffer");
  ProcGuard guard(*this);
  if (id_ != vec_bufferlines && id_ != vec_bufferinternal && id_ != vec_bufferexternal) {
    seterr("not a buffer operation");
    return guard.fail();
  }
  if (!finiteCoordinatesUV(g) || !std::isfinite(width)) {
    seterr("the drawing has coordinates that are not finite");
    return guard.fail();
  }
  TvecFrame frame(*this);
  TgobArray result;
  bool made = false;
  {
    TbufferPolys maker;
    if (id_ == vec_bufferlines)
      made = maker.LineBuffers(g, field_, width, result);
    else if (id_ == vec_bufferinternal)
      made = maker.PolygonBuffers(g, field_, width, result, withResidue);
    else
      made = maker.ExternalBuffers(g, field_, width, result);
  }
  if (!made || result.count() == 0) {
    // No object had a positive width: the drawing keeps its objects.
    seterr("no buffer was made");
    return guard.fail();
  }
  g.clearObjects();
  for (int32_t i = 0; i < result.count(); ++i) {
    Tgob* from = result.getItem(i);
    if (!from) continue;
    Tgob* ob = g.getItem(g.add(o_polyGon, from->xy));
    ob->inherit(*from);
  }
  g.updateBounds();
  return true;
}

} // namespace korvane
