// TlineMan overlap, identity, shared edges and joining: Overlap, identical,
// SelfAdjacent, Adjacent, Join, SelfJoin (and the joining walk walkJoin).
#include <cmath>
#include <exception>
#include <string>

#include "geometry/r_Geom_internal.h"

namespace korvane {

using geom::len;

namespace {
bool boxesTouch(TlineMan& m, const TpolyXyValues& a, const TpolyXyValues& b, double grow) {
  double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0, bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  m.bounds(ax1, ay1, ax2, ay2, a);
  m.bounds(bx1, by1, bx2, by2, b);
  return getTrig().BoxesIntersect(ax1 - grow, ay1 - grow, ax2 + grow, ay2 + grow, bx1 - grow,
                                  by1 - grow, bx2 + grow, by2 + grow);
}
} // namespace

// ---- overlap ----
int32_t TlineMan::Overlap(const Txyvalues& a, const Txyvalues& b) {
  if (!geom::usable(a) || !geom::usable(b)) {
    geom::refuse(*this);
    return overlap_none;
  }
  if (a.empty() || b.empty()) return overlap_none;
  if (!assumeBounds) {
    double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0, bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
    bounds(ax1, ay1, ax2, ay2, a);
    bounds(bx1, by1, bx2, by2, b);
    if (!getTrig().BoxesIntersect(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2)) return overlap_none;
  }
  if (a.size() == 1) return inLoop(a[0].x, a[0].y, b) ? overlap_ainb : overlap_none;
  const bool isClosed = a.front() == a.back();
  auto midIn = [&](int32_t n) {
    return inLoop((a[n].x + a[n + 1].x) / 2, (a[n].y + a[n + 1].y) / 2, b);
  };
  const bool first = midIn(0);
  for (int32_t n = 1; n + 1 < len(a); n++)
    if (midIn(n) != first) return overlap_cut;
  for (int32_t n = 0; n + 1 < len(a); n++) {
    for (int32_t i = 0; i + 1 < len(b); i++) {
      if (linesCross(a[n], a[n + 1], b[i], b[i + 1]) && u1 > 0 && u1 < 1 && u2 > 0 && u2 < 1)
        return overlap_cut;
    }
  }
  if (first) return overlap_ainb;
  if (isClosed && inLoop(b[0].x, b[0].y, a)) return overlap_bina;
  return overlap_none;
}

int32_t TlineMan::Overlap(const Txyvalues& a, const TpolyXyValues& b) {
  int32_t result = overlap_none;
  for (size_t i = 0; i < b.size(); i++) {
    const int32_t code = Overlap(a, b[i]);
    if (code == overlap_cut) return overlap_cut;
    if (i == 0) result = code;
  }
  return result;
}

int32_t TlineMan::Overlap(const TpolyXyValues& a, const TpolyXyValues& b) {
  int32_t result = overlap_none;
  for (size_t n = 0; n < a.size(); n++) {
    const int32_t code = Overlap(a[n], b);
    if (code == overlap_cut) return overlap_cut;
    if (n == 0) result = code;
  }
  return result;
}

// ---- identity ----
bool TlineMan::identical(const Txyvalues& a, const Txyvalues& b) {
  if (!geom::usable(a) || !geom::usable(b)) return geom::refuse(*this);
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  int32_t i = getUtil().indexOf(b, a[0]);
  if (i < 0) return false;
  const bool isClosed = closed(a);
  if (!isClosed && i != 0) return false;
  const int32_t k = isClosed ? len(a) - 1 : len(a);
  for (int32_t n = 1; n < k; n++) {
    i++;
    if (i >= len(b)) i = 1;
    if (!equal(a[n], b[i])) return false;
  }
  return true;
}

bool TlineMan::identical(const TpolyXyValues& a, const TpolyXyValues& b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 1) return identical(a[0], b[0]);
  Tutil& U = getUtil();
  for (const Txyvalues& part : a) {
    const Txyvalues* match = nullptr;
    for (const Txyvalues& other : b) {
      if (part.empty() ? other.empty() : U.inList(other, part[0].x, part[0].y)) {
        match = &other;
        break;
      }
    }
    if (!match || !identical(part, *match)) return false;
  }
  return true;
}

// ---- self-adjacency ----
bool TlineMan::SelfAdjacent(Txyvalues& xy, TiList& links) {
  if (!geom::usable(xy)) {
    links.clear();
    return geom::refuse(*this);
  }
  links.clear();
  Tutil& U = getUtil();
  for (int32_t n = 0; n + 2 < len(xy); n++) {
    if (U.inList(links, n)) continue;
    for (int32_t i = len(xy) - 2; i >= n + 2; i--) {
      if (U.inList(links, i)) continue;
      if (equal(xy[n], xy[i + 1]) && equal(xy[n + 1], xy[i])) {
        xy[i + 1] = xy[n];
        xy[i] = xy[n + 1];
        links.push_back(n);
        links.push_back(i);
        break;
      }
    }
  }
  return !links.empty();
}

bool TlineMan::SelfAdjacent(TpolyXyValues& xy, TpolyIlist& links) {
  links.assign(xy.size(), TiList());
  bool any = false;
  for (size_t p = 0; p < xy.size(); p++)
    if (SelfAdjacent(xy[p], links[p])) any = true;
  return any;
}

// ---- shared edges ----
bool TlineMan::Adjacent(const Txyvalues& a, const Txyvalues& b) {
  if (!geom::usable(a) || !geom::usable(b)) return geom::refuse(*this);
  TiList la, lb;
  return Adjacent(a, b, la, lb, false);
}

bool TlineMan::Adjacent(const Txyvalues& a, const Txyvalues& b, TiList& linksA, TiList& linksB,
                        bool checkBounds) {
  if (!geom::usable(a) || !geom::usable(b)) {
    linksA.clear();
    linksB.clear();
    return geom::refuse(*this);
  }
  linksA.clear();
  linksB.clear();
  if (a.empty() || b.empty()) return false;
  Ttrig& T = getTrig();
  const double tol = T.equality;
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  bounds(bx1, by1, bx2, by2, b);
  if (checkBounds) {
    double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
    bounds(ax1, ay1, ax2, ay2, a);
    if (!T.BoxesIntersect(ax1 - tol, ay1 - tol, ax2 + tol, ay2 + tol, bx1 - tol, by1 - tol,
                          bx2 + tol, by2 + tol))
      return false;
  }
  Tutil& U = getUtil();
  TiList match(a.size(), -1);
  for (size_t n = 0; n < a.size(); n++) {
    if (checkBounds && !T.inBox(a[n].x, a[n].y, bx1, by1, bx2, by2)) continue;
    match[n] = U.indexOf(b, a[n].x, a[n].y, tol);
  }
  for (int32_t n = 0; n + 1 < len(a); n++) {
    if (match[n] > 0 && match[n + 1] == match[n] - 1) {
      linksA.push_back(n);
      linksB.push_back(match[n + 1]);
    }
  }
  return !linksA.empty();
}

bool TlineMan::Adjacent(const TpolyXyValues& a, const TpolyXyValues& b, Tpoints& linksA,
                        Tpoints& linksB, bool checkBounds) {
  if (!geom::usable(a) || !geom::usable(b)) {
    linksA.clear();
    linksB.clear();
    return geom::refuse(*this);
  }
  linksA.clear();
  linksB.clear();
  try {
    if (checkBounds && !boxesTouch(*this, a, b, getTrig().equality)) return false;
    TiList la, lb;
    for (int32_t n = 0; n < static_cast<int32_t>(a.size()); n++) {
      for (int32_t i = 0; i < static_cast<int32_t>(b.size()); i++) {
        if (!Adjacent(a[n], b[i], la, lb, true)) continue;
        for (size_t k = 0; k < la.size(); k++) {
          linksA.push_back({n, la[k]});
          linksB.push_back({i, lb[k]});
        }
      }
    }
  } catch (const std::exception&) {
    geom::report("Adjacent error");
    linksA.clear();
    return false;
  }
  return !linksA.empty();
}

bool TlineMan::Adjacent(const TpolyXyValues& a, const TpolyXyValues& b) {
  if (!geom::usable(a) || !geom::usable(b)) return geom::refuse(*this);
  for (const Txyvalues& pa : a)
    for (size_t n = 0; n + 1 < pa.size(); n++)
      for (const Txyvalues& pb : b)
        for (size_t i = 0; i + 1 < pb.size(); i++)
          if (equal(pa[n], pb[i + 1]) && equal(pa[n + 1], pb[i])) return true;
  return false;
}

// ---- joining ----
// One walk of the join: the runs of segments of xy not listed in links become
// pieces, appended after piece k. A run ends with the first point of the shared
// segment that stops it, so a run of one segment gives a two-point piece.
void TlineMan::walkJoin(const Txyvalues& xy, const TiList& links, TpolyXyValues& pieces, int32_t& k,
                        bool& failed) {
  Tutil& U = getUtil();
  try {
    bool run = false;
    for (int32_t i = 0; i + 1 < len(xy); i++) {
      if (!U.inList(links, i)) {
        if (k >= static_cast<int32_t>(pieces.size())) {
          k = static_cast<int32_t>(pieces.size());
          pieces.emplace_back();
        }
        U.add(pieces[k], xy[i]);
        if (i + 2 == len(xy)) U.add(pieces[k], xy[i + 1]);
        run = true;
      } else {
        if (run && k < static_cast<int32_t>(pieces.size()) && !pieces[k].empty()) {
          U.add(pieces[k], xy[i]);
          k++;
        }
        run = false;
      }
    }
    while (!pieces.empty() && pieces.back().size() < 2) pieces.pop_back();
    k = static_cast<int32_t>(pieces.size());
  } catch (const std::exception&) {
    geom::report("Join error 1 " + std::to_string(links.size()) + " " + std::to_string(xy.size()) +
                 " " + std::to_string(k));
    failed = true;
  }
}

bool TlineMan::Join(Txyvalues& a, const Txyvalues& b, bool checkbounds) {
  if (!geom::usable(a) || !geom::usable(b)) return geom::refuse(*this);
  TiList la, lb;
  if (!Adjacent(a, b, la, lb, checkbounds)) return false;
  if (static_cast<int32_t>(la.size()) >= len(a) - 1) {
    a.clear();
    return true;
  }
  getUtil().allowduplicates = false;
  TpolyXyValues pieces;
  int32_t k = 0;
  bool failed = false;
  walkJoin(a, la, pieces, k, failed);
  if (!failed) walkJoin(b, lb, pieces, k, failed);
  if (failed) return false;
  StitchLines(pieces);
  if (!pieces.empty()) a = pieces[0];
  return true;
}

bool TlineMan::Join(TpolyXyValues& a, const TpolyXyValues& b, bool checkbounds,
                    bool allowseparated) {
  if (!geom::usable(a) || !geom::usable(b)) return geom::refuse(*this);
  if (a.size() == 1 && b.size() == 1) {
    if (Join(a[0], b[0], checkbounds)) return true;
    if (!allowseparated) return false;
    a.push_back(b[0]);
    return true;
  }
  if (checkbounds && !allowseparated && !boxesTouch(*this, a, b, getTrig().equality)) return false;
  std::vector<bool> used(b.size(), false);
  bool result = false;
  for (size_t n = 0; n < a.size(); n++) {
    for (size_t i = 0; i < b.size(); i++) {
      if (used[i] || a[n].empty()) continue;
      if (Join(a[n], b[i], true)) {
        used[i] = true;
        result = true;
      }
    }
  }
  for (size_t n = a.size(); n-- > 0;)
    if (a[n].empty()) a.erase(a.begin() + n);
  for (size_t i = 0; i < b.size(); i++)
    if (!used[i]) a.push_back(b[i]);
  return result || allowseparated;
}

bool TlineMan::SelfJoin(Txyvalues& a, TpolyXyValues& xy) {
  if (!geom::usable(a)) return geom::refuse(*this);
  TiList list;
  if (!SelfAdjacent(a, list)) return false;
  SelfJoin(a, xy, list);
  return true;
}

void TlineMan::SelfJoin(const Txyvalues& a, TpolyXyValues& xy, const TiList& list) {
  Tutil& U = getUtil();
  xy.clear();
  size_t k = 0;
  bool run = false;
  for (int32_t n = 0; n < len(a); n++) {
    if (!U.inList(list, n)) {
      if (k >= xy.size()) xy.resize(k + 1);
      U.add(xy[k], a[n]);
      run = true;
    } else {
      if (run && k < xy.size() && !xy[k].empty()) {
        U.add(xy[k], a[n]);
        k++;
      }
      run = false;
    }
  }
  StitchLines(xy);
}

bool TlineMan::SelfJoin(const TpolyXyValues& a, TpolyXyValues& xy) {
  if (!geom::usable(a)) {
    xy.clear();
    return geom::refuse(*this);
  }
  TpolyXyValues c = a;
  xy.clear();
  TpolyIlist links;
  if (!SelfAdjacent(c, links)) return false;
  for (size_t p = 0; p < c.size(); p++) {
    if (links[p].empty()) {
      xy.push_back(c[p]);
      continue;
    }
    TpolyXyValues pieces;
    SelfJoin(c[p], pieces, links[p]);
    xy.insert(xy.end(), pieces.begin(), pieces.end());
  }
  return true;
}

} // namespace korvane
