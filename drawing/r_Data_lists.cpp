// TgobArrays: destructor, add (all forms), clear, copy, updateBounds,
// hitPoly, hitEdge, hitPoint, hitLine, saveTo.
#include <algorithm>

#include "drawing/r_Data.h"

namespace korvane {

TgobArrays::~TgobArrays() {
  clear();
}

int32_t TgobArrays::add(TgobArray* g) {
  if (!g) return -1;
  a.push_back(g);
  return getcount() - 1;
}

int32_t TgobArrays::add() {
  auto g = std::make_unique<TgobArray>();
  a.push_back(g.get());
  g.release();
  owned = true;
  return getcount() - 1;
}

int32_t TgobArrays::add(const std::string& filename) {
  const int32_t i = add();
  if (!exportHooks.readDra || !exportHooks.readDra(*a[size_t(i)], filename))
    seterr("drawing file not read: " + filename);
  return i;
}

void TgobArrays::clear() {
  if (owned)
    for (TgobArray* g : a) delete g;
  a.clear();
  hit = nullptr;
}

void TgobArrays::copy(TgobArrays& list, bool selectionOnly) {
  if (&list == this) return;
  clear();
  for (TgobArray* g : list.a) {
    const int32_t i = add();
    if (g) a[size_t(i)]->copy(*g, selectionOnly);
  }
  x1 = list.x1;
  y1 = list.y1;
  x2 = list.x2;
  y2 = list.y2;
}

void TgobArrays::updateBounds() {
  x1 = y1 = x2 = y2 = 0;
  bool first = true;
  for (const TgobArray* g : a) {
    if (!g) continue;
    if (first) {
      x1 = g->x1;
      y1 = g->y1;
      x2 = g->x2;
      y2 = g->y2;
      first = false;
    } else {
      x1 = std::min(x1, g->x1);
      y1 = std::min(y1, g->y1);
      x2 = std::max(x2, g->x2);
      y2 = std::max(y2, g->y2);
    }
  }
}

bool TgobArrays::hitPoly(double x, double y, Tgob*& ob) {
  for (TgobArray* g : a) {
    if (!g || !g->doHit(g->hits(), x, y, 0, true, false, typeSet({o_polyGon}))) continue;
    Thitrec* h = g->hits().getitem(0);
    if (h->hittype & hittest_inside) {
      ob = g->a[size_t(h->index)];
      return true;
    }
  }
  return false;
}

bool TgobArrays::hitEdge(double x, double y, double snap, Tgob*& ob) {
  for (TgobArray* g : a) {
    if (!g || !g->doHit(g->hits(), x, y, snap, false, false, typeSet({o_line, o_polyGon})))
      continue;
    for (int32_t i = 0; i < g->hits().count(); ++i) {
      Thitrec* h = g->hits().getitem(i);
      if (h->obType == o_polyGon && !(h->hittype & hittest_line)) continue;
      ob = g->a[size_t(h->index)];
      hit = h;
      return true;
    }
  }
  return false;
}

bool TgobArrays::hitPoint(Tgob& ob, double snap, Tgob*& found) {
  if (ob.xy.empty() || ob.xy[0].empty()) return false;
  TlineMan& lm = getLineman();
  const xyrec p0 = ob.xy[0][0];
  for (TgobArray* g : a) {
    if (!g) continue;
    for (Tgob* c : g->a) {
      if (!c || c == &ob || c->fobtype != o_point || c->state == gob_hidden) continue;
      if (c->xy.empty() || c->xy[0].empty()) continue;
      const xyrec p = c->xy[0][0];
      bool match = false;
      switch (ob.fobtype) {
      case o_point:
        match = std::abs(p.x - p0.x) <= snap && std::abs(p.y - p0.y) <= snap &&
                std::hypot(p.x - p0.x, p.y - p0.y) <= snap;
        break;
      case o_line:
        match = p.x >= ob.x1 - snap && p.x <= ob.x2 + snap && p.y >= ob.y1 - snap &&
                p.y <= ob.y2 + snap && lm.PointOnLine(p.x, p.y, snap, ob.xy);
        break;
      case o_polyGon:
        match = p.x >= ob.x1 && p.x <= ob.x2 && p.y >= ob.y1 && p.y <= ob.y2 &&
                lm.inPolygon(p.x, p.y, ob.xy);
        break;
      default:
        return false;
      }
      if (match) {
        found = c;
        return true;
      }
    }
  }
  return false;
}

bool TgobArrays::hitLine(Tgob& ob, double snap, Tgob*& found) {
  if (ob.xy.empty() || ob.xy[0].empty()) return false;
  TlineMan& lm = getLineman();
  for (TgobArray* g : a) {
    if (!g) continue;
    for (Tgob* c : g->a) {
      if (!c || c == &ob || c->fobtype != o_line || c->state == gob_hidden || c->xy.empty())
        continue;
      if (!(c->x1 - snap <= ob.x2 && c->x2 + snap >= ob.x1 && c->y1 - snap <= ob.y2 &&
            c->y2 + snap >= ob.y1))
        continue;
      bool match = false;
      switch (ob.fobtype) {
      case o_point:
        match = lm.PointOnLine(ob.xy[0][0].x, ob.xy[0][0].y, snap, c->xy);
        break;
      case o_line:
        match = lm.linescross(c->xy[0], ob.xy[0]);
        break;
      case o_polyGon: {
        if (!c->xy[0].empty() && lm.inPolygon(c->xy[0][0].x, c->xy[0][0].y, ob.xy)) match = true;
        for (size_t r = 0; r < ob.xy.size() && !match; ++r)
          match = lm.linescross(c->xy[0], ob.xy[r]);
        break;
      }
      default:
        return false;
      }
      if (match) {
        found = c;
        return true;
      }
    }
  }
  return false;
}

void TgobArrays::saveTo(TgobArray& target, bool selectionOnly) {
  target.clear();
  Tcolumns& tc = target.getColumns();
  bool first = true;
  for (TgobArray* g : a) {
    if (!g) continue;
    if (first) {
      tc.assign(g->getColumns());
      first = false;
    } else {
      tc.Merge(g->getColumns());
    }
  }
  for (TgobArray* g : a) {
    if (!g) continue;
    Tcolumns& gc = g->getColumns();
    TiList map; // target column of each source column
    for (const Tcolumn* c : gc.a) map.push_back(c ? tc.indexOf(c->name) : -1);
    for (Tgob* ob : g->a) {
      if (!ob || ob->state == gob_deleted) continue;
      if (selectionOnly && ob->state != gob_select) continue;
      TStrings values(size_t(tc.getcount()));
      for (size_t k = 0; k < ob->fdataList.size() && k < map.size(); ++k)
        if (map[k] >= 0) values[size_t(map[k])] = ob->fdataList.at(k);
      const int32_t slot = target.add();
      Tgob* n = target.a[size_t(slot)];
      n->assign(*ob);
      n->getDataList() = std::move(values);
      n->dataid = uint32_t(slot) + 1;
    }
  }
  target.updateBounds();
}

} // namespace korvane
