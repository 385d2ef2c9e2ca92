// TlineMan self-crossings: whether a line, an edge or an object crosses
// itself, the positions of those crossings, inserting them as vertices, and
// breaking a self-crossing line into closed loops.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "foundation/r_messages.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

using geom::len;

namespace {

struct BoxLoops {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

BoxLoops segBox(const xyrec& a, const xyrec& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool meet(const BoxLoops& a, const BoxLoops& b) {
  return getTrig().BoxesIntersect(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2);
}

// Switches the engine's assumeBounds on for a scope and off again.
class AssumeBounds {
public:
  explicit AssumeBounds(TlineMan& m) : fm(m) { fm.assumeBounds = true; }
  ~AssumeBounds() { fm.assumeBounds = false; }
  AssumeBounds(const AssumeBounds&) = delete;
  AssumeBounds& operator=(const AssumeBounds&) = delete;

private:
  TlineMan& fm;
};

} // namespace

bool TlineMan::selfCuts(const Txyvalues& xy) {
  if (!geom::usable(xy)) return geom::refuse(*this);
  const int32_t n = len(xy);
  const bool isClosed = n >= 2 && closed(xy);
  for (int32_t p = 0; p < n - 3; p++)
    for (int32_t r = p + 2; r < n - 1; r++) {
      if (!linesCross(xy[p], xy[p + 1], xy[r], xy[r + 1])) continue;
      if (isClosed && p == 0 && r == n - 2) continue;
      return true;
    }
  return false;
}

bool TlineMan::selfCuts(const Txyvalues& xy, int32_t vertex1, int32_t vertex2) {
  if (vertex1 > vertex2) std::swap(vertex1, vertex2);
  const int32_t n = len(xy);
  if (vertex1 < 0 || vertex2 >= n) return false;
  const xyrec a = xy[vertex1], b = xy[vertex2];
  if (linescross(a.x, a.y, b.x, b.y, xy, 0, vertex1 - 1)) return true;
  return linescross(a.x, a.y, b.x, b.y, xy, vertex2 + 1, n - 1);
}

bool TlineMan::selfCuts(const TpolyXyValues& xy, int32_t loop, int32_t vertex1, int32_t vertex2) {
  if (loop < 0 || loop >= static_cast<int32_t>(xy.size())) return false;
  const Txyvalues& part = xy[loop];
  if (selfCuts(part, vertex1, vertex2)) return true;
  if (vertex1 < 0) vertex1 = len(part) - 2;
  if (vertex1 < 0 || vertex1 + 1 >= len(part)) return false;
  const xyrec a = part[vertex1], b = part[vertex1 + 1];
  for (int32_t k = 0; k < static_cast<int32_t>(xy.size()); k++)
    if (k != loop && linescross(a.x, a.y, b.x, b.y, xy[k])) return true;
  return false;
}

bool TlineMan::selfCuts(const TpolyXyValues& xy) {
  if (!geom::usable(xy)) return geom::refuse(*this);
  for (const Txyvalues& part : xy)
    if (selfCuts(part)) return true;
  for (size_t j = 0; j + 1 < xy.size(); j++)
    for (size_t k = j + 1; k < xy.size(); k++)
      if (linescross(xy[j], xy[k])) return true;
  return false;
}

bool TlineMan::selfcuts(const Txyvalues& xy, Tdlist& u) {
  if (!geom::usable(xy)) {
    u.clear();
    return geom::refuse(*this);
  }
  u.clear();
  Tutil& U = getUtil();
  const int32_t n = len(xy);
  const double last = n - 1;
  for (int32_t p = 0; p < n - 3; p++)
    for (int32_t r = p + 2; r < n - 1; r++) {
      if (!linesCross(xy[p], xy[p + 1], xy[r], xy[r + 1])) continue;
      const double a = p + u1, b = r + u2;
      if (a > 0) U.addSorted(u, a, true);
      if (b < last) U.addSorted(u, b, true);
    }
  return !u.empty();
}

bool TlineMan::selfcuts(const TpolyXyValues& xy, TpolyDlist& u) {
  if (!geom::usable(xy)) {
    u.clear();
    return geom::refuse(*this);
  }
  u.assign(xy.size(), Tdlist{});
  if (xy.size() < 2) return false;
  Tutil& U = getUtil();
  std::vector<BoxLoops> boxes(xy.size());
  for (size_t i = 0; i < xy.size(); i++)
    bounds(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2, xy[i]);
  bool found = false;
  AssumeBounds scope(*this);
  for (size_t j = 0; j + 1 < xy.size(); j++)
    for (size_t k = j + 1; k < xy.size(); k++) {
      if (!meet(boxes[j], boxes[k])) continue;
      const Txyvalues& a = xy[j];
      const Txyvalues& b = xy[k];
      for (int32_t s = 0; s + 1 < len(a); s++) {
        const BoxLoops sa = segBox(a[s], a[s + 1]);
        if (!meet(sa, boxes[k])) continue;
        for (int32_t t = 0; t + 1 < len(b); t++) {
          if (!meet(segBox(b[t], b[t + 1]), sa)) continue;
          if (!linesCross(a[s], a[s + 1], b[t], b[t + 1])) continue;
          U.addSorted(u[j], s + u1, true);
          U.addSorted(u[k], t + u2, true);
          found = true;
        }
      }
    }
  return found;
}

void TlineMan::applySelfCuts(Txyvalues& xy, Tdlist& u) {
  if (!geom::usable(xy)) {
    geom::refuse(*this);
    return;
  }
  Tutil& U = getUtil();
  for (size_t i = u.size(); i-- > 0;) {
    const double seg = std::floor(u[i]);
    const double frac = u[i] - seg;
    // A position off the line, or on a vertex already there, adds nothing.
    if (!(seg >= 0 && seg < len(xy) - 1) || frac <= 0) continue;
    for (size_t j = i; j-- > 0;) {
      if (std::floor(u[j]) != seg) break;
      u[j] = seg + (u[j] - seg) / frac;
    }
    const int32_t v = static_cast<int32_t>(seg);
    const xyrec& p1 = xy[v];
    const xyrec& p2 = xy[v + 1];
    U.insert(xy, v, p1.x + frac * (p2.x - p1.x), p1.y + frac * (p2.y - p1.y));
  }
}

bool TlineMan::splitIntoLoops(const Txyvalues& xy, TpolyXyValues& pxy) {
  if (!geom::usable(xy)) return geom::refuse(*this);
  const int32_t n = len(xy);
  if (n < 3) return false;
  pxy.clear();
  TpolyIntersect& pi = *polyIntersect;
  pi.excludeends = false;
  if (n < 4) {
    pxy.push_back(xy);
    return false;
  }
  Tutil& U = getUtil();
  bool result = false;
  std::string step = "a";
  try {
    pxy.push_back(Txyvalues{xy[0], xy[1]});
    step = "b";
    for (int32_t v = 1; v <= n - 2; v++) {
      step = std::to_string(v);
      pi.intersects(xy[v].x, xy[v].y, xy[v + 1].x, xy[v + 1].y, pxy[0]);
      const Txyzvalues crossings = pi.results;
      // Crossings at or beyond a cut lie on the loop just cut off; those
      // before it on the cut segment move to the shortened segment.
      Tdlist cuts;
      for (size_t c = 0; c < crossings.size(); c++) {
        step = "e " + std::to_string(c);
        try {
          double pos = crossings[c].y;
          bool gone = false;
          for (const double cut : cuts) {
            if (pos >= cut) {
              gone = true;
              break;
            }
            const double seg = std::floor(cut);
            if (std::floor(pos) == seg) pos = seg + (pos - seg) / (cut - seg);
          }
          if (gone) continue;
          Txyvalues& line = pxy[0];
          if (!(pos < len(line) - 1)) continue;
          const double seg = std::floor(pos);
          Txyvalues rest;
          if (!splitChain(line, rest, static_cast<int32_t>(seg), pos - seg)) continue;
          cuts.push_back(pos);
          // Two points (a crossing next to a vertex, within the tolerance)
          // close no area: not a loop.
          if (rest.size() < 3) continue;
          step = "ea " + std::to_string(c) + " " + std::to_string(rest.size());
          rest.push_back(rest.front());
          pxy.push_back(std::move(rest));
          result = true;
        } catch (const std::exception&) {
          yo(step);
        }
      }
      step = "f " + std::to_string(v);
      U.add(pxy[0], xy[v + 1]);
    }
    step = "c";
    if (pxy[0].empty()) pxy.erase(pxy.begin());
  } catch (const std::exception&) {
    yo("The line could not be split into closed parts (at step " + step + ")");
  }
  return result;
}

} // namespace korvane
