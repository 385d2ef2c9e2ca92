#pragma once
// Helpers shared by the drawing model's sources; not part of its interface.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"

namespace korvane {

// Attribute indexes run from 0 to this value - 1.
constexpr int32_t maxAttributeIndex = 1000;

// Computes the object's label point when seedx holds seed_unset: the first
// point of a point or text, the point at tipx percent along a line's first
// part (its direction in dx, dy), the interior label point of a polygon.
// Objects without points, and other types, keep the marker.
void computeSeed(Tgob& ob, double& dx, double& dy);

// Blocks of packed attribute values (TdataValues): `bytes` bytes, 8-byte
// aligned, taken from pools of equal slots up to valueBlockPooled bytes and
// from the general heap above. takeValueBlock throws std::bad_alloc when no
// memory is left; giveValueBlock must be told the size the block was taken
// with, and takes none (nullptr) as well.
constexpr size_t valueBlockPooled = 128;
void* takeValueBlock(size_t bytes);
void giveValueBlock(void* p, size_t bytes);
// For a thread beside a large read: makes ready the next slab of each pool of
// value blocks and of point-list blocks that is filling its last one
// (slotpool::TslotPool::prepareSpare); true when it made any.
// releaseBlockSlabs hands back those the read did not take.
bool prepareBlockSlabs();
void releaseBlockSlabs();

// One RFC 4180 CSV field: quoted when it holds a comma, a double quote, CR or
// LF, inner quotes doubled; `always` quotes every field.
std::string csvField(const std::string& s, bool always);

// The slots of a drawing filled on demand by TgobArray::addLineOf: for each
// slot, the drawing, slot and part whose copy it is to hold. The drawings are
// few (one a layer): each is kept once, with the token that expires when it
// is freed, and a reference names it by its place in that list.
struct TlineRefs {
  struct Tsource {
    const TgobArray* g = nullptr;
    std::weak_ptr<const TgobArray*> life;
  };
  struct Tref {
    const Tgob* ob = nullptr; // the object referred to; none: not a reference
    uint32_t index = 0;       // its slot in the source
    uint16_t source = 0;      // place in `sources`
    uint16_t part = 0;        // the part copied
  };
  // Lines noted without a slot (noteLineOf): parts `part` of `count`
  // consecutive slots from `first` of a source, whose objects' uids were
  // their slots plus `uidShift` (wrapping), by which a slot is known to hold
  // the object noted.
  struct Trun {
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t uidShift = 0;
    uint16_t source = 0;
    uint16_t part = 0;
  };
  std::vector<Tsource> sources;
  std::vector<Tref> refs;                // by slot; may be shorter than the slots
  std::vector<Trun> noted;               // in the order noted
  bool any = false;                      // a referred part has points
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // box of the referred parts' points
};

} // namespace korvane
