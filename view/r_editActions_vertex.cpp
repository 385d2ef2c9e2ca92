// TactionMan: the vertex group (vertices, loops, splitting, islands,
// joining, extending and reversing lines).
#include <algorithm>
#include <cmath>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "view/r_editActions.h"

namespace korvane {

namespace {
// Two line ends touch when x and y each differ by less than this.
constexpr double kEaJoinTolerance = 0.001;

bool evTouch(const xyrec& a, const xyrec& b) {
  return std::fabs(a.x - b.x) < kEaJoinTolerance && std::fabs(a.y - b.y) < kEaJoinTolerance;
}

// Appends `tail` to `head`, dropping tail's first point when it equals
// head's last exactly.
void evConcat(Txyvalues& head, const Txyvalues& tail) {
  size_t from = 0;
  if (!head.empty() && !tail.empty() && head.back().x == tail.front().x &&
      head.back().y == tail.front().y)
    from = 1;
  head.insert(head.end(), tail.begin() + std::ptrdiff_t(from), tail.end());
}
} // namespace

bool TactionMan::executeVertex(int32_t command) {
  if (!g) return false;
  if (bul) bul->keepBaseIfNone(); // the drawing before this change, on an empty history
  bool result = false;
  switch (command) {
  case vertex_delete:
  case vertex_coord:
  case vertex_insert:
    if (hits && hits->count() > 0) {
      const Thitrec* first = hits->getitem(0);
      const double x = first->x, y = first->y;
      // Deleting vertices one by one moves later ones down: take the hits
      // of one part from the highest vertex.
      std::vector<const Thitrec*> order;
      for (int32_t i = 0; i < hits->count(); ++i) order.push_back(hits->getitem(i));
      std::stable_sort(order.begin(), order.end(), [](const Thitrec* a, const Thitrec* b) {
        return a->index != b->index
                   ? a->index < b->index
                   : (a->loop != b->loop ? a->loop < b->loop : a->vertex > b->vertex);
      });
      for (const Thitrec* h : order)
        if (vertexEdit(command, h->index, h->loop, h->vertex, x, y)) result = true;
    } else {
      result = vertexEdit(command, pendingIndex, pendingLoop, pendingVertex, pendingX, pendingY);
    }
    break;
  case delete_loop: {
    Tgob* ob = g->getItem(pendingIndex);
    if (pendingIndex >= 0 && ob && ob->obType() == o_polyGon && pendingLoop > 0 &&
        pendingLoop < int32_t(ob->xy.size())) {
      ob->xy.erase(ob->xy.begin() + pendingLoop);
      ob->updateBounds();
      g->setChanged(true);
      result = true;
    }
    break;
  }
  case object_delete:
    if (pendingIndex >= 0 && pendingIndex < g->count()) {
      g->delete_(pendingIndex);
      g->updateBounds();
      result = true;
    }
    break;
  case vertex_split:
    result = splitObject();
    break;
  case absorb_islands:
    result = absorbIslands();
    break;
  case line_topolygon: {
    Tgob* ob = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
    if (ob) {
      ob->fobtype = o_polyGon;
      ob->seedx = seed_unset;
      g->setChanged(true);
      result = true;
    }
    break;
  }
  case lines_join:
    result = joinLines();
    break;
  case lines_extend:
    result = extendLine();
    break;
  case line_reverse: {
    Tgob* ob = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
    if (ob && ob->obType() == o_line && !ob->xy.empty()) {
      std::reverse(ob->xy[0].begin(), ob->xy[0].end());
      g->setChanged(true);
      result = true;
    }
    break;
  }
  default:
    break;
  }
  // Quick edits in a row merge into one step.
  if (bul) bul->DelayedSave("vertex operation");
  return result;
}

bool TactionMan::vertexEdit(int32_t command, int32_t index, int32_t loop, int32_t vertex, double x,
                            double y) {
  Tgob* ob = index >= 0 ? g->getItem(index) : nullptr;
  if (!ob || loop < 0 || loop >= int32_t(ob->xy.size())) return false;
  Txyvalues& p = ob->xy[size_t(loop)];
  if (vertex < 0 || vertex >= int32_t(p.size())) return false;
  const bool poly = ob->obType() == o_polyGon;
  switch (command) {
  case vertex_delete:
    p.erase(p.begin() + vertex);
    if (poly && vertex == 0 && !p.empty()) p.back() = p.front();
    break;
  case vertex_coord:
    p[size_t(vertex)] = xyrec{x, y};
    if (poly && vertex == 0 && p.size() > 1) p.back() = p.front();
    break;
  case vertex_insert:
    if (vertex >= int32_t(p.size()) - 1)
      p.push_back(xyrec{x, y});
    else
      p.insert(p.begin() + vertex + 1, xyrec{x, y});
    break;
  default:
    return false;
  }
  ob->updateBounds();
  g->setChanged(true);
  return true;
}

bool TactionMan::splitObject() {
  Tgob* ob = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  if (!ob || ob->xy.size() != 1) return false;
  const int32_t type = ob->obType();
  if (type != o_line && type != o_polyGon) return false;
  Txyvalues& p = ob->xy[0];
  const int32_t v = pendingVertex;
  if (v < 0 || v >= int32_t(p.size()) - 1) return false;
  const double u = pendingU;
  const xyrec P{p[size_t(v)].x + u * (p[size_t(v) + 1].x - p[size_t(v)].x),
                p[size_t(v)].y + u * (p[size_t(v) + 1].y - p[size_t(v)].y)};
  const bool atVertex = u == 0;
  if (type == o_line) {
    Txyvalues second;
    second.push_back(P);
    second.insert(second.end(), p.begin() + v + 1, p.end());
    Txyvalues first(p.begin(), p.begin() + v + 1);
    if (!atVertex) first.push_back(P);
    p = std::move(first);
    ob->updateBounds();
    const int32_t k = g->add(o_line, second);
    if (Tgob* nw = g->getItem(k)) {
      // The new line looks and labels like the one it came from.
      nw->styleNumber = ob->styleNumber;
      nw->microstyle = ob->microstyle;
      nw->fHjustify = ob->fHjustify;
      nw->fVjustify = ob->fVjustify;
      nw->justifyFlags = ob->justifyFlags;
      nw->labelJustify = ob->labelJustify;
      nw->symbolMultiply = ob->symbolMultiply;
      nw->tipType = ob->tipType;
      nw->tipx = ob->tipx;
    }
    g->updateBounds();
    return true;
  }
  // A polygon opens into a line that starts and ends at P.
  if (v > 0 || u > 0) {
    Txyvalues line;
    line.push_back(P);
    // Points after P up to the one before the closing point.
    for (size_t i = size_t(v) + 1; i + 1 < p.size(); ++i) line.push_back(p[i]);
    // Then the ring from its first point up to P.
    for (size_t i = 0; i <= size_t(v); ++i)
      if (!(line.back().x == p[i].x && line.back().y == p[i].y)) line.push_back(p[i]);
    if (!(line.back().x == P.x && line.back().y == P.y)) line.push_back(P);
    p = std::move(line);
  }
  ob->fobtype = o_line;
  ob->seedx = seed_unset;
  ob->updateBounds(false);
  g->setChanged(true);
  return true;
}

bool TactionMan::absorbIslands() {
  Tgob* ob = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  if (!ob || ob->obType() != o_polyGon || ob->xy.size() < 2) return false;
  const Txyvalues outer = ob->xy[0];
  ob->xy.resize(1);
  ob->updateBounds();
  for (int32_t i = g->count() - 1; i >= 0; --i) {
    Tgob* other = g->getItem(i);
    if (!other || other == ob || other->obType() != o_polyGon) continue;
    if (!(other->x1 <= ob->x2 && other->x2 >= ob->x1 && other->y1 <= ob->y2 && other->y2 >= ob->y1))
      continue;
    g->getseed(*other);
    if (eaInRing(other->seedx, other->seedy, outer)) g->delete_(i);
  }
  g->setChanged(true);
  return true;
}

bool TactionMan::joinLines() {
  Tgob* a = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  Tgob* b = pendingIndex2 >= 0 ? g->getItem(pendingIndex2) : nullptr;
  if (!a || !b || a == b || a->obType() != o_line || b->obType() != o_line || a->xy.empty() ||
      b->xy.empty() || a->xy[0].empty() || b->xy[0].empty())
    return false;
  const Txyvalues A = a->xy[0];
  Txyvalues B = b->xy[0];
  Txyvalues joined;
  if (evTouch(A.front(), B.front())) {
    std::reverse(B.begin(), B.end());
    joined = B;
    evConcat(joined, A);
  } else if (evTouch(A.front(), B.back())) {
    joined = B;
    evConcat(joined, A);
  } else if (evTouch(A.back(), B.front())) {
    joined = A;
    evConcat(joined, B);
  } else if (evTouch(A.back(), B.back())) {
    std::reverse(B.begin(), B.end());
    joined = A;
    evConcat(joined, B);
  } else {
    return false;
  }
  a->xy[0] = std::move(joined);
  a->updateBounds();
  g->delete_(pendingIndex2);
  g->updateBounds();
  return true;
}

bool TactionMan::extendLine() {
  Tgob* ob = pendingIndex >= 0 ? g->getItem(pendingIndex) : nullptr;
  if (!ob || ob->obType() != o_line || ob->xy.empty() || ob->xy[0].size() < 2) return false;
  Txyvalues& p = ob->xy[0];
  const bool atStart = pendingVertex == 0;
  auto endAt = [&]() -> xyrec& { return atStart ? p.front() : p.back(); };
  auto neighbour = [&]() -> xyrec& { return atStart ? p[1] : p[p.size() - 2]; };
  double d = std::hypot(endAt().x - neighbour().x, endAt().y - neighbour().y);
  if (d == 0) return false;
  double value = pendingValue;
  if (value < 0) {
    // Shortening by the whole length or more would leave less than a line:
    // refused, the line stays as it is.
    double length = 0;
    for (size_t i = 1; i < p.size(); ++i)
      length += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    if (-value >= length) return false;
    // Whole segments shorter than the rest go first.
    while (-value > d) {
      value += d;
      if (atStart)
        p.erase(p.begin());
      else
        p.pop_back();
      d = std::hypot(endAt().x - neighbour().x, endAt().y - neighbour().y);
      if (d == 0) break;
    }
  }
  if (d > 0) {
    xyrec& e = endAt();
    const xyrec& n = neighbour();
    const double f = (d + value) / d;
    e = xyrec{n.x + (e.x - n.x) * f, n.y + (e.y - n.y) * f};
  }
  ob->updateBounds();
  g->setChanged(true);
  return true;
}

} // namespace korvane
