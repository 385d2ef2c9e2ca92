// Tutil: clear, copy, delete_, insert, add, addSorted, inList, indexOf, count,
// reverse, append, duplicate, swap; the global `util`.
#include "geometry/r_util.h"

#include <algorithm>
#include <cmath>

namespace korvane {

std::unique_ptr<Tutil> util;

Tutil& getUtil() {
  if (!util) util = std::make_unique<Tutil>();
  return *util;
}

namespace {

template <class L> int32_t cnt(const L& l) {
  return static_cast<int32_t>(l.size());
}

template <class L> void eraseAt(L& l, int32_t index) {
  if (index < 0 || index >= cnt(l)) return;
  l.erase(l.begin() + index);
}

// Insert after prior for lists whose insertion at the end needs no repeated-point rule.
template <class L, class V> void insertAfter(L& l, int32_t prior, const V& v) {
  int32_t at = std::clamp(prior + 1, 0, cnt(l));
  l.insert(l.begin() + at, v);
}

template <class L> void swapAt(L& l, int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= cnt(l) || b >= cnt(l)) return;
  std::swap(l[a], l[b]);
}

template <class L, class E> L& appendJoined(L& list, const L& src, bool reverse) {
  if (src.empty()) return list;
  const L copy = (&list == &src) ? src : L();
  const L& s = (&list == &src) ? copy : src;
  const bool rev = reverse && s.size() > 1;
  const E first = rev ? s.back() : s.front();
  const size_t skip = (!list.empty() && list.back() == first) ? 1 : 0;
  if (rev)
    list.insert(list.end(), s.rbegin() + long(skip), s.rend());
  else
    list.insert(list.end(), s.begin() + long(skip), s.end());
  return list;
}

// Keyed insertion of numbers: the first element sorting after value decides the place.
template <class L, class V> int32_t addSortedNum(L& l, V value, bool lowestFirst, bool allowdup) {
  if (l.empty()) {
    l.push_back(value);
    return 0;
  }
  for (int32_t r = 0; r < cnt(l); r++) {
    const bool after = lowestFirst ? l[r] > value : l[r] < value;
    if (!after) continue;
    if (!allowdup && r > 0 && l[r - 1] == value) return r;
    l.insert(l.begin() + r, value);
    return r;
  }
  if (!allowdup && l.back() == value) return cnt(l) - 1;
  l.push_back(value);
  return cnt(l) - 1;
}

} // namespace

// ---- clear ----
void Tutil::clear(TiList& l) {
  l.clear();
}
void Tutil::clear(TcList& l) {
  l.clear();
}
void Tutil::clear(Tdlist& l) {
  l.clear();
}
void Tutil::clear(Txyvalues& l) {
  l.clear();
}
void Tutil::clear(Txyzvalues& l) {
  l.clear();
}
void Tutil::clear(Tpoints& l) {
  l.clear();
}
void Tutil::clear(TpolyIlist& l) {
  l.clear();
}
void Tutil::clear(TpolyDlist& l) {
  l.clear();
}
void Tutil::clear(TpolyPoints& l) {
  l.clear();
}
void Tutil::clear(TpolyXyValues& l) {
  l.clear();
}
void Tutil::clear(TpolyPolyXYvalues& l) {
  l.clear();
}
void Tutil::clear(TpolyXyzValues& l) {
  l.clear();
}

// ---- copy ----
void Tutil::copy(const TiList& s, TiList& t) {
  t = s;
}
void Tutil::copy(const TcList& s, TcList& t) {
  t = s;
}
void Tutil::copy(const Tpoints& s, Tpoints& t) {
  t = s;
}
void Tutil::copy(const Tdlist& s, Tdlist& t) {
  t = s;
}
void Tutil::copy(const Txyvalues& s, Txyvalues& t) {
  t = s;
}
void Tutil::copy(const Txyzvalues& s, Txyzvalues& t) {
  t = s;
}
void Tutil::copy(const TpolyXyValues& s, TpolyXyValues& t) {
  t = s;
}
void Tutil::copy(const TpolyPolyXYvalues& s, TpolyPolyXYvalues& t) {
  t = s;
}
void Tutil::copy(const TpolyXyzValues& s, TpolyXyzValues& t) {
  t = s;
}
void Tutil::copy(const TpolyIlist& s, TpolyIlist& t) {
  t = s;
}

// ---- delete ----
void Tutil::delete_(TiList& l, int32_t i) {
  eraseAt(l, i);
}
void Tutil::delete_(Tdlist& l, int32_t i) {
  eraseAt(l, i);
}
void Tutil::delete_(Tpoints& l, int32_t i) {
  eraseAt(l, i);
}
void Tutil::delete_(Txyvalues& l, int32_t i) {
  eraseAt(l, i);
}
void Tutil::delete_(Txyzvalues& l, int32_t i) {
  eraseAt(l, i);
}
void Tutil::delete_(TpolyXyValues& l, int32_t i) {
  eraseAt(l, i);
}
void Tutil::delete_(TpolyPolyXYvalues& l, int32_t i) {
  eraseAt(l, i);
}
void Tutil::delete_(TpolyPoints& l, int32_t i) {
  eraseAt(l, i);
}
void Tutil::delete_(TpolyIlist& l, int32_t i) {
  eraseAt(l, i);
}

// ---- insert ----
void Tutil::insert(Tpoints& l, int32_t prior, int32_t x, int32_t y) {
  if (prior >= cnt(l) - 1) {
    add(l, x, y);
    return;
  }
  insertAfter(l, prior, TPoint{x, y});
}

void Tutil::insert(Txyvalues& l, int32_t prior, double x, double y) {
  if (prior >= cnt(l) - 1) {
    add(l, x, y);
    return;
  }
  insertAfter(l, prior, xyrec{x, y});
}

void Tutil::insert(Txyzvalues& l, int32_t prior, double x, double y, double z) {
  if (prior >= cnt(l) - 1) {
    add(l, x, y, z);
    return;
  }
  insertAfter(l, prior, xyzrec{x, y, z});
}

void Tutil::insert(TpolyXyValues& l, int32_t prior, const Txyvalues& xy) {
  insertAfter(l, prior, Txyvalues(xy));
}
void Tutil::insert(TiList& l, int32_t prior, int32_t value) {
  insertAfter(l, prior, value);
}
void Tutil::insert(Tdlist& l, int32_t prior, double value) {
  insertAfter(l, prior, value);
}

// ---- add ----
int32_t Tutil::add(TiList& l, int32_t v) {
  l.push_back(v);
  return cnt(l) - 1;
}
int32_t Tutil::add(TcList& l, uint32_t v) {
  l.push_back(v);
  return cnt(l) - 1;
}
int32_t Tutil::add(Tdlist& l, double v) {
  l.push_back(v);
  return cnt(l) - 1;
}
int32_t Tutil::add(TpolyIlist& l, const TiList& v) {
  l.push_back(v);
  return cnt(l) - 1;
}

int32_t Tutil::add(Txyvalues& l, double x, double y) {
  if (!l.empty() && !allowduplicates && l.back().x == x && l.back().y == y) return cnt(l) - 1;
  l.push_back({x, y});
  return cnt(l) - 1;
}

int32_t Tutil::add(Txyvalues& l, const xyrec& xy) {
  return add(l, xy.x, xy.y);
}

int32_t Tutil::add(Txyvalues& l, double x, double y, double tolerance) {
  if (!l.empty() && !allowduplicates && std::fabs(x - l.back().x) < tolerance &&
      std::fabs(y - l.back().y) < tolerance)
    return cnt(l) - 1;
  l.push_back({x, y});
  return cnt(l) - 1;
}

int32_t Tutil::add(Tpoints& l, int32_t x, int32_t y) {
  if (!l.empty() && !allowduplicates && l.back().x == x && l.back().y == y) return cnt(l) - 1;
  l.push_back({x, y});
  return cnt(l) - 1;
}

int32_t Tutil::add(Txyzvalues& l, double x, double y, double z) {
  if (!l.empty() && !allowduplicates && l.back().x == x && l.back().y == y && l.back().z == z)
    return cnt(l) - 1;
  l.push_back({x, y, z});
  return cnt(l) - 1;
}

void Tutil::add(TpolyPoints& l, const Tpoints& xy, bool reverse) {
  l.push_back(xy);
  if (reverse) std::reverse(l.back().begin(), l.back().end());
}

int32_t Tutil::add(TpolyXyValues& l, const Txyvalues& xy) {
  l.push_back(xy);
  return cnt(l) - 1;
}

void Tutil::add(TpolyXyValues& l, const Txyvalues& xy, bool reverse) {
  l.push_back(xy);
  if (reverse) std::reverse(l.back().begin(), l.back().end());
}

void Tutil::add(TpolyXyValues& l, int32_t index, double x, double y) {
  if (index < 0) return;
  if (cnt(l) < index + 1) l.resize(static_cast<size_t>(index) + 1);
  add(l[index], x, y);
}

void Tutil::add(TpolyXyValues& l, const TpolyXyValues& xy) {
  const TpolyXyValues src = xy; // xy may be l itself
  l.insert(l.end(), src.begin(), src.end());
}

void Tutil::add(TpolyPolyXYvalues& l, const TpolyXyValues& xy) {
  l.push_back(xy);
}
void Tutil::add(TpolyXyzValues& l, const Txyzvalues& xyz) {
  l.push_back(xyz);
}

// ---- addSorted ----
int32_t Tutil::addSorted(Tdlist& l, double value, bool lowestFirst, bool allowdup) {
  return addSortedNum(l, value, lowestFirst, allowdup);
}

int32_t Tutil::addSorted(TiList& l, int32_t value, bool lowestFirst) {
  return addSortedNum(l, value, lowestFirst, true);
}

int32_t Tutil::addSorted(TiList& l, int32_t value, bool lowestFirst, bool allowdup) {
  if (!allowdup && inList(l, value)) return indexOf(l, value);
  return addSortedNum(l, value, lowestFirst, true);
}

int32_t Tutil::addSorted(Txyzvalues& xyu, double x, double y, double u) {
  for (int32_t r = 0; r < cnt(xyu); r++) {
    if (!(xyu[r].z > u)) continue;
    if (r > 0 && xyu[r - 1].z == u) return r;
    xyu.insert(xyu.begin() + r, xyzrec{x, y, u});
    return r;
  }
  return add(xyu, x, y, u);
}

int32_t Tutil::addSorted(Txyvalues& xu, double x, double u) {
  return addSorted(xu, x, u, true, false);
}

int32_t Tutil::addSorted(Txyvalues& xu, double x, double u, bool allowdup) {
  return addSorted(xu, x, u, true, allowdup);
}

int32_t Tutil::addSorted(Txyvalues& xu, double x, double u, bool lowestfirst, bool allowdup) {
  const bool saved = allowduplicates;
  allowduplicates = allowdup;
  int32_t result = -1;
  for (int32_t r = 0; r < cnt(xu) && result < 0; r++) {
    const bool after = lowestfirst ? xu[r].y > u : xu[r].y < u;
    if (!after) continue;
    if (r > 0 && xu[r - 1].y == u && !allowdup) {
      result = r;
    } else {
      xu.insert(xu.begin() + r, xyrec{x, u});
      result = r;
    }
  }
  if (result < 0) result = add(xu, x, u);
  allowduplicates = saved;
  return result;
}

int32_t Tutil::addSorted(Tpoints& pt, int32_t x, int32_t y) {
  for (int32_t r = 0; r < cnt(pt); r++) {
    if (pt[r].x > x) {
      pt.insert(pt.begin() + r, TPoint{x, y});
      return r;
    }
  }
  return add(pt, x, y);
}

// ---- inList / indexOf ----
bool Tutil::inList(const TiList& l, int32_t v) const {
  return indexOf(l, v) >= 0;
}
bool Tutil::inList(const Tdlist& l, double v) const {
  return indexOf(l, v) >= 0;
}

bool Tutil::inList(const Tdlist& l, double v, double tolerance) const {
  for (double e : l)
    if (std::fabs(e - v) <= tolerance) return true;
  return false;
}

bool Tutil::inList(const Txyvalues& l, double x, double y) const {
  return indexOf(l, x, y) >= 0;
}

bool Tutil::inList(const Txyvalues& l, double x, double y, double snap) const {
  return indexOf(l, x, y, snap) >= 0;
}

int32_t Tutil::indexOf(const TiList& l, int32_t v) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (l[i] == v) return i;
  return -1;
}

int32_t Tutil::indexOf(const TcList& l, uint32_t v) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (l[i] == v) return i;
  return -1;
}

int32_t Tutil::indexOf(const Tdlist& l, double v) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (l[i] == v) return i;
  return -1;
}

int32_t Tutil::indexOf(const Txyvalues& l, double x, double y) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (l[i].x == x && l[i].y == y) return i;
  return -1;
}

int32_t Tutil::indexOf(const Txyvalues& l, const xyrec& v) const {
  return indexOf(l, v.x, v.y);
}

int32_t Tutil::indexOf(const Txyvalues& l, double x, double y, double snap) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (std::fabs(l[i].x - x) <= snap && std::fabs(l[i].y - y) <= snap) return i;
  return -1;
}

int32_t Tutil::indexOf(const Txyzvalues& l, double x, double y, double z) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (l[i].x == x && l[i].y == y && l[i].z == z) return i;
  return -1;
}

int32_t Tutil::indexOf(const Txyzvalues& l, double x, double y, double z, double xysnap) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (std::fabs(l[i].x - x) <= xysnap && std::fabs(l[i].y - y) <= xysnap && l[i].z == z) return i;
  return -1;
}

int32_t Tutil::indexOf(const Tpoints& l, int32_t x, int32_t y) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (l[i].x == x && l[i].y == y) return i;
  return -1;
}

int32_t Tutil::indexOf(const Tpoints& l, int32_t x) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (l[i].x == x) return i;
  return -1;
}

int32_t Tutil::indexOf(const TpolyIlist& l, const TiList& v) const {
  for (int32_t i = 0; i < cnt(l); i++)
    if (l[i] == v) return i;
  return -1;
}

// ---- count / reverse ----
int32_t Tutil::count(const TiList& l) const {
  return cnt(l);
}
int32_t Tutil::count(const Txyvalues& l) const {
  return cnt(l);
}
int32_t Tutil::count(const TpolyXyValues& l) const {
  return cnt(l);
}

int32_t Tutil::count(int32_t index, const TpolyXyValues& l) const {
  if (index < 0 || index >= cnt(l)) return 0;
  return cnt(l[index]);
}

void Tutil::reverse(TiList& l) {
  std::reverse(l.begin(), l.end());
}
void Tutil::reverse(Tdlist& l) {
  std::reverse(l.begin(), l.end());
}
void Tutil::reverse(Tpoints& l) {
  std::reverse(l.begin(), l.end());
}
void Tutil::reverse(Txyvalues& l) {
  std::reverse(l.begin(), l.end());
}
void Tutil::reverse(Txyzvalues& l) {
  std::reverse(l.begin(), l.end());
}

// ---- append ----
Txyvalues& Tutil::append(Txyvalues& list, const Txyvalues& source, bool reverse) {
  return appendJoined<Txyvalues, xyrec>(list, source, reverse);
}
void Tutil::append(Txyvalues& list, const Txyvalues& source) {
  appendJoined<Txyvalues, xyrec>(list, source, false);
}
Tpoints& Tutil::append(Tpoints& list, const Tpoints& source, bool reverse) {
  return appendJoined<Tpoints, TPoint>(list, source, reverse);
}
Tdlist& Tutil::append(Tdlist& list, const Tdlist& source, bool reverse) {
  return appendJoined<Tdlist, double>(list, source, reverse);
}
TiList& Tutil::append(TiList& list, const TiList& source, bool reverse) {
  return appendJoined<TiList, int32_t>(list, source, reverse);
}

void Tutil::append(std::string& commaStr, const std::string& item) {
  const std::string v = item.find(',') != std::string::npos ? "\"" + item + "\"" : item;
  if (commaStr.empty())
    commaStr = v;
  else
    commaStr += "," + v;
}

// ---- duplicate ----
bool Tutil::duplicate(const Txyvalues& a, const Txyvalues& b, bool& reverse) const {
  reverse = false;
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  const size_t n = a.size();
  for (size_t i = 0; i < n; i++)
    if (!(a[i] == b[n - 1 - i])) return false;
  reverse = true;
  return true;
}

bool Tutil::duplicate(const Txyvalues& a, const Txyvalues& b) const {
  bool r = false;
  return duplicate(a, b, r);
}

// ---- swap ----
void Tutil::swap(int32_t& a, int32_t& b) {
  std::swap(a, b);
}
void Tutil::swap(double& a, double& b) {
  std::swap(a, b);
}
void Tutil::swap(TiList& l, int32_t a, int32_t b) {
  swapAt(l, a, b);
}
void Tutil::swap(Tdlist& l, int32_t a, int32_t b) {
  swapAt(l, a, b);
}
void Tutil::swap(Txyvalues& l, int32_t a, int32_t b) {
  swapAt(l, a, b);
}
void Tutil::swap(Txyzvalues& l, int32_t a, int32_t b) {
  swapAt(l, a, b);
}
void Tutil::swap(TpolyIlist& l, int32_t a, int32_t b) {
  swapAt(l, a, b);
}
void Tutil::swap(TpolyXyValues& l, int32_t a, int32_t b) {
  swapAt(l, a, b);
}

} // namespace korvane
