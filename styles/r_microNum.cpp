// Style numbers per object type (TmicroNum, r_microStyle.h): counting,
// the unique marks, eliminating duplicates after a load, the next free
// number, renumbering a run, putting a type in number order and the
// duplicate test.
#include <algorithm>

#include "drawing/r_Data.h"
#include "styles/r_microStyle.h"

namespace korvane {

namespace {

int32_t mnMod(int32_t number) {
  return number % 10000;
}

// Positions of a type's styles past the built-in defaults.
std::vector<size_t> mnPositions(const TmicroLibrary& lib, int32_t type) {
  std::vector<size_t> out;
  for (size_t i = lib.withDefaults() ? 4 : 0; i < size_t(lib.getcount()); ++i)
    if (lib.getItem(int32_t(i))->obtype == type) out.push_back(i);
  return out;
}

} // namespace

std::vector<std::pair<int32_t, int32_t>>* TmicroNum::listFor(int32_t type) {
  switch (type) {
  case o_polyGon:
    return &polys;
  case o_line:
    return &lines;
  case o_point:
    return &points;
  case o_text:
    return &textobs;
  default:
    return nullptr;
  }
}

const std::vector<std::pair<int32_t, int32_t>>* TmicroNum::listFor(int32_t type) const {
  return const_cast<TmicroNum*>(this)->listFor(type);
}

void TmicroNum::count(int32_t type, int32_t number) {
  auto* l = listFor(type);
  if (!l) return;
  number = mnMod(number);
  auto it = std::lower_bound(l->begin(), l->end(), std::make_pair(number, INT32_MIN));
  if (it != l->end() && it->first == number)
    ++it->second;
  else
    l->insert(it, {number, 1});
}

int32_t TmicroNum::styleCount(int32_t type, int32_t number) const {
  const auto* l = listFor(type);
  if (!l) return 0;
  number = mnMod(number);
  auto it = std::lower_bound(l->begin(), l->end(), std::make_pair(number, INT32_MIN));
  return it != l->end() && it->first == number ? it->second : 0;
}

void TmicroNum::setLib(TmicroLibrary* library) {
  polys.clear();
  lines.clear();
  points.clear();
  textobs.clear();
  fm = library;
  if (!fm) return;
  fm->fDuplicates = false;
  for (auto& s : fm->a) count(s->obtype, s->UserStyleNum);
  for (auto& s : fm->a) {
    s->unique = styleCount(s->obtype, s->UserStyleNum) == 1;
    if (!s->unique) fm->fDuplicates = true;
  }
}

void TmicroNum::eliminateDuplicates(int32_t firstNumber) {
  if (!fm) return;
  for (int32_t type : {int32_t(o_polyGon), int32_t(o_line), int32_t(o_point), int32_t(o_text)}) {
    auto* l = listFor(type);
    const auto snapshot = *l;
    // Numbers are only ever added here, so the lowest free number moves up.
    int32_t free = mnMod(firstNumber);
    for (const auto& [number, n] : snapshot) {
      if (n < 2) continue;
      std::vector<TmicroLibraryItem*> holders;
      for (auto& s : fm->a)
        if (s->obtype == type && mnMod(s->UserStyleNum) == number) holders.push_back(s.get());
      for (size_t k = 0; k + 1 < holders.size(); ++k) {
        while (free < 10000 && styleCount(type, free) > 0) ++free;
        if (free >= 10000) break; // every number of the type is taken
        holders[k]->UserStyleNum = free;
        count(type, free);
        auto it = std::lower_bound(l->begin(), l->end(), std::make_pair(number, INT32_MIN));
        if (it != l->end() && it->first == number) --it->second;
      }
    }
  }
  for (auto& s : fm->a) s->unique = true;
  fm->fDuplicates = false;
}

int32_t TmicroNum::typeCount(const TmicroLibrary& lib, int32_t type) {
  return int32_t(mnPositions(lib, type).size());
}

int32_t TmicroNum::nextFreeNumber(const TmicroLibrary& lib, int32_t type, int32_t firstNumber) {
  int32_t n = mnMod(firstNumber);
  auto held = [&](int32_t v) {
    for (int32_t i = 0; i < lib.getcount(); ++i) {
      const TmicroLibraryItem* s = lib.getItem(i);
      if (s->obtype == type && mnMod(s->UserStyleNum) == v) return true;
    }
    return false;
  };
  while (held(n)) ++n;
  return n;
}

bool TmicroNum::renumber(TmicroLibrary& lib, int32_t type, int32_t firstSerial, int32_t firstNumber,
                         int32_t count) {
  const std::vector<size_t> pos = mnPositions(lib, type);
  if (pos.empty() || count <= 0) return true;
  const int32_t first = mnMod(firstNumber);
  // Numbers run from 0 to 9999: a run that would pass the end is refused
  // rather than handing out numbers outside that range.
  if (int64_t(first) + count - 1 > 9999) return false;
  for (int32_t k = 0; k < count; ++k) {
    const int64_t serial = int64_t(firstSerial) + k;
    if (serial < 0 || serial >= int64_t(pos.size())) continue;
    lib.getItem(int32_t(pos[size_t(serial)]))->UserStyleNum = first + k;
  }
  return true;
}

void TmicroNum::reorder(TmicroLibrary& lib, int32_t type) {
  const std::vector<size_t> pos = mnPositions(lib, type);
  std::vector<std::unique_ptr<TmicroLibraryItem>> items;
  for (size_t p : pos) items.push_back(std::move(lib.a[p]));
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& x, const auto& y) { return x->UserStyleNum < y->UserStyleNum; });
  for (size_t k = 0; k < pos.size(); ++k) lib.a[pos[k]] = std::move(items[k]);
}

bool TmicroNum::duplicatesExist(TmicroLibrary& lib, int32_t type) {
  if (lib.getcount() <= 1) return false;
  const std::vector<size_t> pos = mnPositions(lib, type);
  std::vector<int32_t> nums;
  for (size_t p : pos) nums.push_back(lib.getItem(int32_t(p))->UserStyleNum);
  std::sort(nums.begin(), nums.end());
  if (std::adjacent_find(nums.begin(), nums.end()) == nums.end()) return false;
  lib.fDuplicates = true;
  return true;
}

bool TmicroNum::duplicatesExist(TmicroLibrary& lib) {
  bool any = false;
  if (lib.getcount() >= 2)
    for (int32_t type : {int32_t(o_polyGon), int32_t(o_line), int32_t(o_point), int32_t(o_text)})
      any = duplicatesExist(lib, type) || any;
  lib.fDuplicates = any;
  return any;
}

} // namespace korvane
