// TpolyIntersect: crossings of a segment or a line with a line or the parts of
// an object, splitting at them, inserting them as vertices, self-cuts.
#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/r_messages.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

// Margin of the extent pre-test, world units.
constexpr double extentMargin = 0.1;
constexpr double startMargin = 0.0001;
constexpr double endMargin = 0.999;

bool inUnit(double u) {
  return u >= 0 && u <= 1;
}

} // namespace

TpolyIntersect::TpolyIntersect() : li(std::make_unique<TlinesIntersect>()) {}
TpolyIntersect::~TpolyIntersect() = default;

void TpolyIntersect::record(double x, double y, const xyrec& p, int32_t loop, int32_t excludeVertex,
                            int32_t countB) {
  const auto at = std::upper_bound(results.begin(), results.end(), x,
                                   [](double v, const xyzrec& r) { return v < r.x; });
  if (at != results.begin() && std::prev(at)->x == x) return;
  if (excludeVertex == countB && y == 0) return;
  const auto i = at - results.begin();
  results.insert(at, xyzrec{x, y, static_cast<double>(loop)});
  resultsXY.insert(resultsXY.begin() + i, p);
  cutB.insert(std::upper_bound(cutB.begin(), cutB.end(), y), y);
}

void TpolyIntersect::dointersects(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                                  int32_t vertex, int32_t loop, int32_t excludeVertex) {
  if (!geom::usable(x1, y1, x2, y2) || !geom::usable(xy)) {
    if (!keepResults) {
      results.clear();
      resultsXY.clear();
      cutB.clear();
    }
    return;
  }
  if (!keepResults) {
    results.clear();
    resultsXY.clear();
    cutB.clear();
  }
  err = "a1";
  if (x1 == x2 && y1 == y2) return;
  const int32_t n = geom::len(xy);
  int32_t skipA = -2, skipB = -2, skipC = -2;
  if (excludeVertex >= 0 && excludeVertex < n) {
    skipA = excludeVertex - 1;
    skipB = excludeVertex;
    skipC = excludeVertex + 1;
    if (excludeVertex == 0 && getLineman().closed(xy)) skipA = n - 2;
  }
  err = "a2";
  TlinesIntersect& p = *li;
  const Ttrig& t = getTrig();
  for (int32_t s = 0; s + 1 < n; s++) {
    if (s == skipA || s == skipB || s == skipC) continue;
    err = "a3";
    const xyrec& b1 = xy[s];
    const xyrec& b2 = xy[s + 1];
    if (!t.ExtentsIntersect(b1.x, b1.y, b2.x, b2.y, x1, y1, x2, y2, extentMargin)) continue;
    err = "a4";
    bool hit = false;
    try {
      p.set(x1, y1, x2, y2, b1.x, b1.y, b2.x, b2.y);
      hit = p.intersects();
    } catch (const std::exception&) {
      geom::report("TPolyIntersects: ouch\n" + std::to_string(x1) + "\n" + std::to_string(y1) +
                   "\n" + std::to_string(x2) + "\n" + std::to_string(y2) + "\n" +
                   std::to_string(s) + "\n0");
      hit = false;
    }
    err = "a5";
    if (!hit) continue;
    const bool accept = excludeends ? (p.ua > startMargin && p.ua < endMargin &&
                                       p.ub > startMargin && p.ub < endMargin)
                                    : (inUnit(p.ua) && inUnit(p.ub));
    if (!accept) continue;
    err = "a6";
    if (p.overlaps()) {
      err = "a7";
      double u1a = 0, u1b = 0, u2a = 0, u2b = 0;
      p.getOverlap(u1a, u1b, u2a, u2b);
      err = "a8";
      u1a = std::max(u1a, 0.0);
      u1b = std::min(u1b, 1.0);
      auto at = [&](double u) { return xyrec{x1 + u * (x2 - x1), y1 + u * (y2 - y1)}; };
      if (inUnit(u1a) && inUnit(u2a))
        record(vertex + u1a, s + u2a, at(u1a), loop, excludeVertex, n);
      if (inUnit(u1b) && inUnit(u2b))
        record(vertex + u1b, s + u2b, at(u1b), loop, excludeVertex, n);
    } else {
      err = "a9";
      record(vertex + p.ua, s + p.ub, {p.fx0, p.fy0}, loop, excludeVertex, n);
      err = "a10";
    }
  }
  err = "a11";
}

bool TpolyIntersect::intersects(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                                bool excludeEnds) {
  keepResults = false;
  dointersects(x1, y1, x2, y2, xy, 0, 0, excludeEnds ? geom::len(xy) : -1);
  return !results.empty();
}

bool TpolyIntersect::intersects(double x1, double y1, double x2, double y2, const Txyvalues& xy) {
  return intersects(x1, y1, x2, y2, xy, false);
}

bool TpolyIntersect::intersects(int32_t index, const Txyvalues& xy) {
  results.clear();
  resultsXY.clear();
  cutB.clear();
  if (index < 0 || index + 1 >= geom::len(xy)) return false;
  keepResults = false;
  dointersects(xy[index].x, xy[index].y, xy[index + 1].x, xy[index + 1].y, xy, 0, 0, index);
  return !results.empty();
}

bool TpolyIntersect::intersects(double x1, double y1, double x2, double y2,
                                const TpolyXyValues& xy) {
  results.clear();
  resultsXY.clear();
  cutB.clear();
  keepResults = true;
  for (size_t n = 0; n < xy.size(); n++)
    dointersects(x1, y1, x2, y2, xy[n], 0, static_cast<int32_t>(n), -1);
  keepResults = false;
  return !results.empty();
}

bool TpolyIntersect::searchAll(const Txyvalues& a, const TpolyXyValues& parts) {
  const bool saved = excludeends;
  excludeends = false;
  keepResults = true;
  results.clear();
  resultsXY.clear();
  cutB.clear();
  try {
    err = "a";
    for (int32_t r = 0; r + 1 < geom::len(a); r++)
      for (size_t n = 0; n < parts.size(); n++)
        dointersects(a[r].x, a[r].y, a[r + 1].x, a[r + 1].y, parts[n], r, static_cast<int32_t>(n),
                     -1);
    err = "b";
    keepResults = false;
    if (!results.empty() && saved) {
      err = "c";
      // The end rule: a crossing at the very start or end of line a is none.
      auto drop = [&](size_t i) {
        const auto b = std::find(cutB.begin(), cutB.end(), results[i].y);
        if (b != cutB.end()) cutB.erase(b);
        results.erase(results.begin() + static_cast<std::ptrdiff_t>(i));
        resultsXY.erase(resultsXY.begin() + static_cast<std::ptrdiff_t>(i));
      };
      if (getTrig().equal(results.back().x, geom::len(a) - 1)) drop(results.size() - 1);
      if (!results.empty() && results.front().x == 0) drop(0);
      err = "d";
    } else {
      err = "c0";
    }
    err = "e";
  } catch (const std::exception&) {
    keepResults = false;
    log("TpolyIntersect.intersects " + err);
  }
  excludeends = saved;
  return !results.empty();
}

bool TpolyIntersect::intersects(const Txyvalues& a, const TpolyXyValues& xy) {
  return searchAll(a, xy);
}

bool TpolyIntersect::intersects(const Txyvalues& a, const Txyvalues& b) {
  return searchAll(a, TpolyXyValues{b});
}

void TpolyIntersect::breakLine(const Txyvalues& a, TpolyXyValues& xy) {
  if (results.empty()) return;
  Tdlist u;
  for (const xyzrec& r : results) u.push_back(r.x);
  getLineman().splitchain(a, xy, u);
}

void TpolyIntersect::breakLineB(const Txyvalues& b, TpolyXyValues& xy) {
  if (results.empty()) return;
  Tdlist u;
  for (const xyzrec& r : results) u.push_back(r.y);
  std::sort(u.begin(), u.end());
  getLineman().splitchain(b, xy, u);
}

void TpolyIntersect::getCut(const Txyvalues& b, int32_t index, double& x, double& y) {
  if (index < 0 || index >= static_cast<int32_t>(cutB.size())) return;
  getLineman().getCut(b, cutB[index], x, y);
}

namespace {

// Inserts the points of line at the positions (ascending), from the last to
// the first, unless a position's fraction is within tol of its vertex.
void insertAt(Txyvalues& line, const Tdlist& positions) {
  TlineMan& lm = getLineman();
  const double tol = getTrig().equality;
  Txyvalues pts(positions.size());
  for (size_t i = 0; i < positions.size(); i++) lm.getCut(line, positions[i], pts[i].x, pts[i].y);
  for (size_t i = positions.size(); i-- > 0;) {
    const double v = std::floor(positions[i]);
    if (positions[i] - v <= tol || v + 1 >= static_cast<double>(line.size())) continue;
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(v) + 1, pts[i]);
  }
}

} // namespace

void TpolyIntersect::insertresults(Txyvalues& a, Txyvalues& b) {
  if (results.empty()) return;
  try {
    err = "a";
    if (!a.empty()) {
      err = "b";
      Tdlist u;
      for (const xyzrec& r : results) u.push_back(r.x);
      err = "c";
      insertAt(a, u);
    }
    err = "d";
    insertAt(b, cutB);
    err = "f";
  } catch (const std::exception&) {
    geom::report("insertResults: " + err);
  }
}

void TpolyIntersect::insertresults(Txyvalues& b) {
  Txyvalues none;
  insertresults(none, b);
}

bool TpolyIntersect::polysIntersect(const TpolyXyValues& linesA, const TpolyXyValues& linesB,
                                    TpolyXyValues& xy) {
  if (!geom::usable(linesA) || !geom::usable(linesB)) return false;
  TpolyXyValues a = linesA, b = linesB;
  TlineMan& lm = getLineman();
  bool found = false;
  for (size_t i = a.size(); i-- > 0;) {
    Tdlist positions;
    for (size_t j = b.size(); j-- > 0;) {
      if (!intersects(a[i], b[j])) continue;
      TpolyXyValues pieces;
      breakLineB(b[j], pieces);
      b[j] = std::move(pieces[0]);
      for (size_t k = 1; k < pieces.size(); k++) b.push_back(std::move(pieces[k]));
      for (const xyzrec& r : results)
        positions.insert(std::upper_bound(positions.begin(), positions.end(), r.x), r.x);
      found = true;
    }
    if (positions.empty()) continue;
    TpolyXyValues pieces;
    lm.splitchain(a[i], pieces, positions);
    a[i] = std::move(pieces[0]);
    for (size_t k = 1; k < pieces.size(); k++) a.push_back(std::move(pieces[k]));
  }
  if (found) {
    xy = std::move(a);
    xy.insert(xy.end(), b.begin(), b.end());
  }
  return found;
}

void TpolyIntersect::spaghetti(TpolyXyValues& xy, bool doBreak) {
  if (!geom::usable(xy)) return;
  TlineMan& lm = getLineman();
  const Ttrig& t = getTrig();
  struct Box {
    double x1 = 0, y1 = 0, x2 = -1, y2 = 0;
  };
  std::vector<Box> boxes(xy.size());
  for (size_t i = 0; i < xy.size(); i++)
    lm.bounds(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2, xy[i]);
  Txyvalues breaks;
  for (size_t i = 0; i < xy.size(); i++)
    for (size_t n = 0; n < i; n++) {
      const Box &bn = boxes[n], &bi = boxes[i];
      if (bn.x1 > bn.x2 || bi.x1 > bi.x2 ||
          !t.BoxesIntersect(bn.x1, bn.y1, bn.x2, bn.y2, bi.x1, bi.y1, bi.x2, bi.y2))
        continue;
      if (!intersects(xy[n], xy[i])) continue;
      if (doBreak) {
        // The points as inserted into each line, so that both lines break there.
        for (size_t k = 0; k < cutB.size(); k++) {
          xyrec p;
          lm.getCut(xy[i], cutB[k], p.x, p.y);
          breaks.push_back(p);
        }
        for (const xyzrec& r : results) {
          xyrec p;
          lm.getCut(xy[n], r.x, p.x, p.y);
          breaks.push_back(p);
        }
      }
      insertresults(xy[n], xy[i]);
    }
  if (!doBreak) return;
  auto isBreak = [&](const xyrec& p) {
    return std::find(breaks.begin(), breaks.end(), p) != breaks.end();
  };
  TpolyXyValues out;
  for (const Txyvalues& line : xy) {
    out.emplace_back();
    for (const xyrec& p : line) {
      out.back().push_back(p);
      if (isBreak(p)) out.push_back({p});
    }
  }
  xy = std::move(out);
}

bool TpolyIntersect::doselfCuts(const Txyvalues& xy, TpolyXyValues& lines, bool breakLine) {
  if (!geom::usable(xy)) {
    results.clear();
    resultsXY.clear();
    cutB.clear();
    return false;
  }
  const int32_t n = geom::len(xy);
  if (n < 4) return false;
  results.clear();
  resultsXY.clear();
  cutB.clear();
  Tdlist u;
  TlinesIntersect& p = *li;
  const Ttrig& t = getTrig();
  for (int32_t i = 0; i + 1 < n; i++)
    for (int32_t j = i + 2; j + 1 < n; j++) {
      const xyrec &a1 = xy[i], &a2 = xy[i + 1], &b1 = xy[j], &b2 = xy[j + 1];
      if (!t.ExtentsIntersect(b1.x, b1.y, b2.x, b2.y, a1.x, a1.y, a2.x, a2.y, extentMargin))
        continue;
      p.set(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y);
      if (!p.intersects()) continue;
      const double x = i + p.ua;
      if (x <= 0) continue;
      u.insert(std::upper_bound(u.begin(), u.end(), x), x);
      const double y = j + p.ub;
      u.insert(std::upper_bound(u.begin(), u.end(), y), y);
      if (!breakLine) {
        const xyrec c{p.fx0, p.fy0};
        if (resultsXY.empty() || resultsXY.back() != c) resultsXY.push_back(c);
      }
    }
  if (u.empty()) return false;
  if (breakLine)
    getLineman().splitchain(xy, lines, u);
  else
    for (double v : u) results.push_back({v, v, 0});
  return true;
}

bool TpolyIntersect::selfCuts(const Txyvalues& xy, TpolyXyValues& lines) {
  return doselfCuts(xy, lines, true);
}

bool TpolyIntersect::selfCuts(const Txyvalues& xy) {
  TpolyXyValues none;
  return doselfCuts(xy, none, false);
}

} // namespace korvane
