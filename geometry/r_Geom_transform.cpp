// TlineMan line transforms and cleaning: shift, stretch, rotate, merging
// repeated points, re-spacing, removing short segments and spikes.
#include <algorithm>
#include <cfenv>
#include <cmath>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

constexpr double degToRadTransform = 0.017453292519943295;

// Nearest whole number, an exact half going to the even neighbour.
double roundEvenTransform(double v) {
  return std::nearbyint(v);
}

// The points of a re-spaced line: steps points from the start at equal
// distances `step` along it (the end itself not included).
template <class L> Txyvalues respace(const L& xy, double step, int32_t steps) {
  Txyvalues out;
  out.reserve(static_cast<size_t>(steps) + 2);
  double remnant = 0;
  for (size_t i = 1; i < xy.size(); i++) {
    const double x1 = xy[i - 1].x, y1 = xy[i - 1].y;
    const double dx = xy[i].x - x1, dy = xy[i].y - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    double d = remnant;
    while (d < len) {
      out.push_back({x1 + dx * d / len, y1 + dy * d / len});
      d += step;
    }
    remnant = d - len;
  }
  if (out.size() > static_cast<size_t>(steps)) out.resize(static_cast<size_t>(steps));
  return out;
}

template <class L> double pathLength(const L& xy) {
  double total = 0;
  for (size_t i = 1; i < xy.size(); i++) {
    const double dx = static_cast<double>(xy[i].x) - xy[i - 1].x;
    const double dy = static_cast<double>(xy[i].y) - xy[i - 1].y;
    total += std::sqrt(dx * dx + dy * dy);
  }
  return total;
}

} // namespace

void TlineMan::shift(TpolyXyValues& xy, double dx, double dy) {
  for (Txyvalues& part : xy)
    for (xyrec& p : part) {
      p.x += dx;
      p.y += dy;
    }
}

void TlineMan::stretch(TpolyXyValues& xy, double x0, double y0, double fx, double fy) {
  for (Txyvalues& part : xy)
    for (xyrec& p : part) {
      p.x = (p.x - x0) * fx + x0;
      p.y = (p.y - y0) * fy + y0;
    }
}

void TlineMan::stretch(TpolyXyValues& xy, double x0, double y0, double fx, double fy,
                       double rotation) {
  const Ttrig& t = getTrig();
  const double r = rotation * degToRadTransform;
  const double sr = std::sin(r), cr = std::cos(r);
  for (Txyvalues& part : xy)
    for (xyrec& p : part) {
      const double d = std::hypot(p.x - x0, p.y - y0);
      const double theta = t.arcTan(p.y - y0, p.x - x0);
      const double u = (fx - 1) * d * std::cos(theta + r);
      const double v = (fy - 1) * d * std::sin(theta + r);
      p.x += u * cr + v * sr;
      p.y += -u * sr + v * cr;
    }
}

void TlineMan::rotate(TpolyXyValues& xy, double x0, double y0, double radians) {
  const Ttrig& t = getTrig();
  for (Txyvalues& part : xy)
    for (xyrec& p : part) {
      const double d = std::hypot(p.x - x0, p.y - y0);
      const double b = t.arcTan(p.x - x0, p.y - y0);
      p.x = x0 + d * std::sin(b + radians);
      p.y = y0 + d * std::cos(b + radians);
    }
}

namespace {

// Walks from the last point back, merging each point equal (within snap per
// coordinate) to its predecessor into their mean.
bool mergeRepeats(Txyvalues& xy, double snap) {
  if (xy.size() < 2) return false;
  Txyvalues out;
  out.reserve(xy.size());
  xyrec cur = xy.back();
  bool merged = false;
  for (size_t i = xy.size() - 1; i-- > 0;) {
    const xyrec& p = xy[i];
    if (std::abs(p.x - cur.x) <= snap && std::abs(p.y - cur.y) <= snap) {
      cur = {(cur.x + p.x) / 2, (cur.y + p.y) / 2};
      merged = true;
    } else {
      out.push_back(cur);
      cur = p;
    }
  }
  out.push_back(cur);
  if (!merged) return false;
  std::reverse(out.begin(), out.end());
  xy = std::move(out);
  return true;
}

} // namespace

bool TlineMan::eliminateDuplicates(Txyvalues& xy) {
  return mergeRepeats(xy, getTrig().equality);
}

void TlineMan::eliminateDuplicates(Txyvalues& xy, double snap) {
  mergeRepeats(xy, snap);
}

bool TlineMan::resample(Txyvalues& xy, double maxgap, int32_t minsteps) {
  if (!geom::usable(xy) || !geom::usable(maxgap)) return geom::refuse(*this);
  if (!(maxgap > 0) || xy.size() < 2) return false;
  const double total = pathLength(xy);
  if (total == 0 || !std::isfinite(total)) return false;
  const double ratio = roundEvenTransform(total / maxgap);
  if (!(ratio < 1e8)) return false;
  int32_t steps = static_cast<int32_t>(ratio);
  if (steps < minsteps) steps = minsteps;
  if (steps <= 0) return false;
  Txyvalues out = respace(xy, total / steps, steps);
  out.push_back(xy.back());
  xy = std::move(out);
  return true;
}

void TlineMan::resample(Txyvalues& xy, double maxgap) {
  resample(xy, maxgap, 0);
}

void TlineMan::resample(Tpoints& xy, double maxgap) {
  if (!(maxgap > 0) || xy.size() < 2) return;
  const double total = pathLength(xy);
  if (total == 0) return;
  const double ratio = roundEvenTransform(total / maxgap);
  if (!(ratio >= 1 && ratio < 1e8)) return;
  const int32_t steps = static_cast<int32_t>(ratio);
  const Txyvalues pts = respace(xy, total / steps, steps);
  Tpoints out;
  out.reserve(pts.size() + 1);
  for (const xyrec& p : pts)
    out.push_back({static_cast<int32_t>(roundEvenTransform(p.x)),
                   static_cast<int32_t>(roundEvenTransform(p.y))});
  out.push_back(xy.back());
  xy = std::move(out);
}

void TlineMan::resampleWithoutloss(Txyvalues& xy, double maxgap) {
  if (!geom::usable(xy) || !geom::usable(maxgap)) {
    geom::refuse(*this);
    return;
  }
  if (!(maxgap > 0) || xy.empty()) return;
  Tutil& u = getUtil();
  Txyvalues out;
  for (size_t i = 0; i + 1 < xy.size(); i++) {
    const xyrec& a = xy[i];
    const xyrec& b = xy[i + 1];
    u.add(out, a);
    const double len = geom::dist(a, b);
    if (len <= maxgap) continue;
    const double kd = std::trunc(len / maxgap);
    if (!(kd < 1e7)) continue;
    const int32_t k = static_cast<int32_t>(kd);
    for (int32_t j = 1; j <= k; j++) {
      const double f = static_cast<double>(j) / (k + 1);
      u.add(out, a.x + f * (b.x - a.x), a.y + f * (b.y - a.y));
    }
  }
  u.add(out, xy.back());
  xy = std::move(out);
}

bool TlineMan::removeShortSegments(Txyvalues& xy, double minlength) {
  if (!geom::usable(xy) || !geom::usable(minlength)) return geom::refuse(*this);
  if (!(minlength > 0) || xy.size() < 2) return false;
  std::vector<double> seg(xy.size() - 1);
  for (size_t i = 0; i + 1 < xy.size(); i++) seg[i] = geom::dist(xy[i], xy[i + 1]);
  bool found = false;
  int32_t last = static_cast<int32_t>(seg.size()) - 1;
  for (int32_t s = last; s >= 0; s--) {
    if (!(seg[s] < minlength)) continue;
    found = true;
    if (s == 0) {
      if (xy.size() > 2) xy.erase(xy.begin() + 1);
    } else if (s == last || seg[s - 1] <= seg[s + 1]) {
      xy.erase(xy.begin() + s);
      seg[s - 1] = geom::dist(xy[s - 1], xy[s]);
    } else {
      xy.erase(xy.begin() + s + 1);
      seg[s] = geom::dist(xy[s], xy[s + 1]);
    }
    last--;
  }
  return found;
}

void TlineMan::eliminateSpikes(Txyvalues& xy) {
  if (xy.size() < 3) return;
  const bool ring = closed(xy);
  if (ring) xy.pop_back();
  auto count = [&] { return geom::len(xy); };
  if (ring) {
    for (int32_t n = count() - 2; n >= 0 && count() >= 2; n--) {
      if (n >= count()) n = count() - 1;
      const int32_t prev = (n - 1 + count()) % count();
      const int32_t next = (n + 1) % count();
      if (!equal(xy[next], xy[prev])) continue;
      xy.erase(xy.begin() + next);
      if (next < n) n--;
      xy.erase(xy.begin() + n);
    }
    closeLoop(xy);
    return;
  }
  // An open line's ends have one neighbour each: only inner points can be spikes.
  for (int32_t n = count() - 2; n >= 1; n--) {
    if (n + 1 >= count()) continue;
    if (!equal(xy[n + 1], xy[n - 1])) continue;
    xy.erase(xy.begin() + n, xy.begin() + n + 2);
  }
}

void TlineMan::eliminateSpikes(Txyvalues& xy, double minangle) {
  if (!geom::usable(xy) || !geom::usable(minangle)) {
    geom::refuse(*this);
    return;
  }
  if (xy.size() <= 2) return;
  const bool ring = closed(xy);
  if (ring) xy.pop_back();
  const Ttrig& t = getTrig();
  auto count = [&] { return geom::len(xy); };
  auto angleAt = [&](int32_t n, int32_t prev, int32_t next) {
    return t.AngleBetweenLines(xy[prev].x, xy[prev].y, xy[n].x, xy[n].y, xy[next].x, xy[next].y);
  };
  if (ring) {
    int32_t n = count() - 1;
    while (n >= 0 && count() >= 3) {
      if (n >= count()) n = count() - 1;
      const int32_t prev = (n - 1 + count()) % count();
      const int32_t next = (n + 1) % count();
      if (minangle > angleAt(n, prev, next)) {
        xy.erase(xy.begin() + n);
        if (n < count() - 2) continue;
      }
      n--;
    }
    closeLoop(xy);
    return;
  }
  // Open line: the ends stay; each inner point is tested against its two neighbours.
  int32_t n = count() - 2;
  while (n >= 1 && count() >= 3) {
    if (n > count() - 2) n = count() - 2;
    if (minangle > angleAt(n, n - 1, n + 1)) {
      xy.erase(xy.begin() + n);
      if (n <= count() - 2) continue;
    }
    n--;
  }
}

} // namespace korvane
