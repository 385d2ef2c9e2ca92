// TgobArray: addLineOf and the slots it fills on demand (makeLineRef,
// makeAllLineRefs).
//
// A collection of the lines of other drawings (the map's drawn linework)
// would otherwise copy every line as it is collected: a 1,000,000-object
// drawing's copies cost more memory than the drawing's own objects, for a
// collection that only a few tools ever read. A reference names the source
// drawing by its place in a short list, with a token that expires when that
// drawing is freed, so that a slot is made only from a live drawing and from
// the object the slot held when it was added.
#include <algorithm>
#include <limits>

#include "drawing/r_Data.h"
#include "drawing/r_Data_internal.h"

namespace korvane {

int32_t TgobArray::addLineOf(TgobArray& source, int32_t index, int32_t part) {
  if (index < 0 || index >= source.getcount()) return -1;
  const Tgob* ob = source.a[size_t(index)];
  if (!ob || part < 0 || size_t(part) >= ob->xy.size()) return -1;
  const Txyvalues& points = ob->xy[size_t(part)];
  if (!flineRefs) flineRefs = std::make_unique<TlineRefs>();
  TlineRefs& r = *flineRefs;
  auto at = std::find_if(r.sources.rbegin(), r.sources.rend(),
                         [&](const TlineRefs::Tsource& s) { return s.g == &source; });
  size_t place = at == r.sources.rend() ? r.sources.size() : size_t(r.sources.rend() - at) - 1;
  // A drawing referring to itself, or a reference that cannot be held in
  // its fields, takes the copy at once.
  constexpr size_t most = std::numeric_limits<uint16_t>::max();
  if (&source == this || size_t(part) > most || (place == r.sources.size() && place >= most))
    return add(o_line, points);
  if (place == r.sources.size()) {
    if (!source.flife) source.flife = std::make_shared<const TgobArray*>(&source);
    r.sources.push_back({&source, source.flife});
  }
  const int32_t slot = getcount();
  r.refs.resize(a.size());
  r.refs.push_back({ob, uint32_t(index), uint16_t(place), uint16_t(part)});
  a.push_back(nullptr);
  for (const xyrec& p : points) {
    if (!r.any) {
      r.x1 = r.x2 = p.x, r.y1 = r.y2 = p.y;
      r.any = true;
    } else {
      r.x1 = std::min(r.x1, p.x), r.y1 = std::min(r.y1, p.y);
      r.x2 = std::max(r.x2, p.x), r.y2 = std::max(r.y2, p.y);
    }
  }
  setChanged(true);
  return slot;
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
  const size_t n = std::min(flineRefs->refs.size(), a.size());
  for (size_t i = 0; i < n; ++i)
    if (!a[i]) makeLineRef(int32_t(i));
  flineRefs.reset();
}

} // namespace korvane
