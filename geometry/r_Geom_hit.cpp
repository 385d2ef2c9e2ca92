// Thitrec: clear, assign, isSame. ThitList: getitem, add, IndexOf, inList,
// IncludesObType, delete_, clear, append, assign, PurgeAllBut, PurgeAllButCommonest.
#include "geometry/r_Geom.h"

namespace korvane {

void Thitrec::clear() {
  xy.clear();
  allhits.clear();
  closest = 0;
  hittype = 0;
  uid = -1;
  layerIndex = -1;
  obType = 0;
  isNewVertex = false;
  isControl = false;
}

void Thitrec::assign(const Thitrec& s) {
  if (&s == this) return;
  tag = s.tag;
  x = s.x;
  y = s.y;
  u = s.u;
  hittype = s.hittype;
  eventType = s.eventType;
  vertex = s.vertex;
  loop = s.loop;
  index = s.index;
  uid = s.uid;
  layerIndex = s.layerIndex;
  obType = s.obType;
  closest = s.closest;
  isControl = s.isControl;
  isNewVertex = s.isNewVertex;
  xy = s.xy;
  allhits = s.allhits;
}

bool Thitrec::isSame(const Thitrec& s) const {
  return hittype == s.hittype && uid == s.uid && obType == s.obType;
}

ThitList::~ThitList() {
  clear();
}

Thitrec* ThitList::getitem(int32_t index) const {
  if (index < 0 || index >= count()) return nullptr;
  return a[index].rec;
}

int32_t ThitList::add() {
  auto rec = std::make_unique<Thitrec>();
  a.push_back({rec.release(), true});
  return count() - 1;
}

int32_t ThitList::add(Thitrec* h) {
  if (!h) return -1;
  a.push_back({h, false});
  return count() - 1;
}

int32_t ThitList::IndexOf(int32_t uid) const {
  for (int32_t i = 0; i < count(); i++)
    if (a[i].rec->uid == uid) return i;
  return -1;
}

bool ThitList::inList(int32_t index) const {
  for (const Entry& e : a)
    if (e.rec->index == index) return true;
  return false;
}

bool ThitList::IncludesObType(int32_t obType) const {
  for (const Entry& e : a)
    if (e.rec->obType == obType) return true;
  return false;
}

void ThitList::delete_(int32_t index) {
  if (index < 0 || index >= count()) return;
  if (a[index].owned) delete a[index].rec;
  a.erase(a.begin() + index);
}

void ThitList::clear() {
  for (Entry& e : a)
    if (e.owned) delete e.rec;
  a.clear();
  isAnEnd = false;
}

void ThitList::append(ThitList& source, bool clearSource) {
  if (source.a.empty()) return;
  if (&source == this) {
    // Moving a list into itself changes nothing; copying doubles its records.
    if (clearSource) return;
    const size_t n = a.size();
    for (size_t i = 0; i < n; i++) {
      const int32_t k = add();
      a[k].rec->assign(*a[i].rec);
    }
    return;
  }
  a.reserve(a.size() + source.a.size());
  for (Entry& e : source.a) {
    if (clearSource) {
      a.push_back(e); // ownership travels with the record
    } else {
      const int32_t k = add();
      a[k].rec->assign(*e.rec);
    }
  }
  isAnEnd = source.isAnEnd;
  if (clearSource) {
    source.a.clear(); // the records now belong to this list
    source.isAnEnd = false;
  }
}

void ThitList::assign(ThitList& source, bool clearSource) {
  if (&source == this) return;
  clear();
  append(source, clearSource);
}

void ThitList::PurgeAllBut(int32_t obType) {
  for (int32_t i = count() - 1; i >= 0; i--)
    if (a[i].rec->obType != obType) delete_(i);
}

void ThitList::PurgeAllButCommonest() {
  int32_t texts = 0, points = 0, lines = 0, polygons = 0;
  for (const Entry& e : a) {
    switch (e.rec->obType) {
    case 20:
      texts++;
      break;
    case 1:
      points++;
      break;
    case 2:
      lines++;
      break;
    case 6:
      polygons++;
      break;
    default:
      break;
    }
  }
  int32_t keep = 2;
  if (polygons >= points && polygons >= lines && polygons >= texts)
    keep = 6;
  else if (points >= lines && points >= texts)
    keep = 1;
  else if (texts > lines)
    keep = 20;
  PurgeAllBut(keep);
}

} // namespace korvane
