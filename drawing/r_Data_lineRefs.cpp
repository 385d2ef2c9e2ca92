// TgobArray: addLineOf and noteLineOf, and the slots they fill on demand
// (makeLineRef, makeNotedLines, makeAllLineRefs).
//
// A collection of the lines of other drawings (the map's drawn linework)
// would otherwise copy every line as it is collected: a 1,000,000-object
// drawing's copies cost more memory than the drawing's own objects, for a
// collection that only a few tools ever read. A reference names the source
// drawing by its place in a short list, with a token that expires when that
// drawing is freed, so that a slot is made only from a live drawing and from
// the object the slot held when it was added. Lines noted without a slot
// cost less again: a run of a drawing's consecutive slots is one record,
// whatever its length, and the slots and references are made only when a
// reader asks for the collection; an object is known again then by its uid,
// which moves with its slot through a run of objects as read or added.
#include <algorithm>
#include <limits>

#include "drawing/r_Data.h"
#include "drawing/r_Data_internal.h"

namespace korvane {

namespace {
constexpr size_t mostPlaces = std::numeric_limits<uint16_t>::max();
} // namespace

bool TgobArray::lineSource(TgobArray& source, size_t& place) {
  if (&source == this) return false;
  if (!flineRefs) flineRefs = std::make_unique<TlineRefs>();
  TlineRefs& r = *flineRefs;
  auto at = std::find_if(r.sources.rbegin(), r.sources.rend(),
                         [&](const TlineRefs::Tsource& s) { return s.g == &source; });
  place = at == r.sources.rend() ? r.sources.size() : size_t(r.sources.rend() - at) - 1;
  if (place < r.sources.size()) return true;
  if (place >= mostPlaces) return false;
  if (!source.flife) source.flife = std::make_shared<const TgobArray*>(&source);
  r.sources.push_back({&source, source.flife});
  return true;
}

void TgobArray::widenLineBox(const Txyvalues& points) {
  TlineRefs& r = *flineRefs;
  for (const xyrec& p : points) {
    if (!r.any) {
      r.x1 = r.x2 = p.x, r.y1 = r.y2 = p.y;
      r.any = true;
    } else {
      r.x1 = std::min(r.x1, p.x), r.y1 = std::min(r.y1, p.y);
      r.x2 = std::max(r.x2, p.x), r.y2 = std::max(r.y2, p.y);
    }
  }
}

int32_t TgobArray::addLineOf(TgobArray& source, int32_t index, int32_t part) {
  if (index < 0 || index >= source.getcount()) return -1;
  const Tgob* ob = source.a[size_t(index)];
  if (!ob || part < 0 || size_t(part) >= ob->xy.size()) return -1;
  makeNotedLines();
  const Txyvalues& points = ob->xy[size_t(part)];
  // A drawing referring to itself, or a reference that cannot be held in
  // its fields, takes the copy at once.
  size_t place = 0;
  if (size_t(part) > mostPlaces || !lineSource(source, place)) return add(o_line, points);
  TlineRefs& r = *flineRefs;
  const int32_t slot = getcount();
  r.refs.resize(a.size());
  r.refs.push_back({ob, uint32_t(index), uint16_t(place), uint16_t(part)});
  a.push_back(nullptr);
  widenLineBox(points);
  setChanged(true);
  return slot;
}

void TgobArray::noteLineOf(TgobArray& source, int32_t index, int32_t part) {
  if (index < 0 || index >= source.getcount()) return;
  const Tgob* ob = source.a[size_t(index)];
  if (!ob || part < 0 || size_t(part) >= ob->xy.size()) return;
  size_t place = 0;
  if (size_t(part) > mostPlaces || !lineSource(source, place)) {
    addLineOf(source, index, part);
    return;
  }
  TlineRefs& r = *flineRefs;
  const uint32_t shift = ob->uid - uint32_t(index);
  if (!r.noted.empty()) {
    TlineRefs::Trun& last = r.noted.back();
    if (last.source == place && last.part == part && last.uidShift == shift &&
        last.count < UINT32_MAX && size_t(last.first) + last.count == size_t(index)) {
      ++last.count;
      widenLineBox(ob->xy[size_t(part)]);
      setChanged(true);
      return;
    }
  }
  r.noted.push_back({uint32_t(index), 1, shift, uint16_t(place), uint16_t(part)});
  widenLineBox(ob->xy[size_t(part)]);
  setChanged(true);
}

void TgobArray::makeNotedLines() {
  if (!flineRefs || flineRefs->noted.empty()) return;
  TlineRefs& r = *flineRefs;
  std::vector<TlineRefs::Trun> runs;
  runs.swap(r.noted);
  size_t lines = 0;
  for (const TlineRefs::Trun& run : runs) lines += run.count;
  a.reserve(a.size() + lines);
  r.refs.reserve(a.size() + lines);
  // The box already holds the noted parts as they were when noted.
  for (const TlineRefs::Trun& run : runs) {
    const std::shared_ptr<const TgobArray*> alive = r.sources[run.source].life.lock();
    if (!alive) continue;
    const TgobArray& source = **alive;
    for (uint32_t k = 0; k < run.count; ++k) {
      const size_t index = size_t(run.first) + k;
      if (index >= source.a.size()) break;
      const Tgob* ob = source.a[index];
      if (!ob || ob->uid != uint32_t(index) + run.uidShift || run.part >= ob->xy.size()) continue;
      r.refs.resize(a.size());
      r.refs.push_back({ob, uint32_t(index), run.source, run.part});
      a.push_back(nullptr);
    }
  }
  setChanged(true);
}

// Makes the object of an empty slot from its reference, when the source is
// alive and its slot still holds the object and part referred to; the slot
// stays empty otherwise.
void TgobArray::makeLineRef(int32_t slot) {
  TlineRefs& r = *flineRefs;
  if (size_t(slot) >= r.refs.size()) return;
  const TlineRefs::Tref ref = r.refs[size_t(slot)];
  if (!ref.ob || ref.source >= r.sources.size()) return;
  const std::shared_ptr<const TgobArray*> alive = r.sources[ref.source].life.lock();
  if (!alive) return;
  const TgobArray& source = **alive;
  if (ref.index >= source.a.size() || source.a[ref.index] != ref.ob) return;
  const Tgob& ob = *ref.ob;
  if (ref.part >= ob.xy.size()) return;
  std::unique_ptr<Tgob> made(newGob(slot));
  made->setType(o_line);
  made->xy = TpolyXyValues{ob.xy[ref.part]};
  made->updateBounds(true);
  a[size_t(slot)] = made.release();
}

// Makes every referred slot not made yet and drops the references, before
// the slots move.
void TgobArray::makeAllLineRefs() {
  if (!flineRefs) return;
  makeNotedLines();
  const size_t n = std::min(flineRefs->refs.size(), a.size());
  for (size_t i = 0; i < n; ++i)
    if (!a[i]) makeLineRef(int32_t(i));
  flineRefs.reset();
}

} // namespace korvane
