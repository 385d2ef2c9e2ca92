// Storage of drawing objects: a drawing's objects and their packed attribute
// values come from pools of equal slots (foundation/r_slotPool.h). The
// objects' slabs may be backed with huge pages, one fault per slab. The
// drawing reader takes the slots of its objects a run at a time, and a
// drawing freeing its objects gives them back a run at a time, each run under
// one hold of the pool's lock. The blocks of packed values (up to 128 bytes,
// nearly every object's) come from one pool per multiple of 8 bytes, so that
// a drawing's values sit together, with no heap header each.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "drawing/r_Data.h"
#include "drawing/r_Data_internal.h"
#include "foundation/r_slotPool.h"

namespace korvane {

#if KV_SLOT_POOL
namespace {

static_assert(alignof(Tgob) <= 16 && slotpool::headBytes % 16 == 0);
// Slots as far apart as the object needs (8 bytes), not the 16 of the heap.
constexpr size_t gobSlotBytes = (sizeof(Tgob) + alignof(Tgob) - 1) & ~(alignof(Tgob) - 1);

// Never destroyed: objects may outlive static destruction.
slotpool::TslotPool& pool() {
  static auto* p = new slotpool::TslotPool(gobSlotBytes, slotpool::spareBytes, true);
  return *p;
}

// The pool of value blocks of up to `bytes` (1..valueBlockPooled) bytes, in
// steps of 8. Their slabs take no huge pages: a table's rows fill several
// sizes at once, and each size's last slab would otherwise hold 2 MiB.
slotpool::TslotPool& valuePool(size_t bytes) {
  constexpr size_t sizes = valueBlockPooled / 8;
  static slotpool::TslotPool* const* const p = [] {
    static slotpool::TslotPool* made[sizes];
    for (size_t k = 0; k < sizes; ++k)
      made[k] = new slotpool::TslotPool(8 * (k + 1), slotpool::spareBytes / sizes, false);
    return made;
  }();
  return *p[(bytes - 1) / 8];
}

} // namespace

void* takeValueBlock(size_t bytes) {
  if (bytes > 0 && bytes <= valueBlockPooled) return valuePool(bytes).take();
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}

void giveValueBlock(void* p, size_t bytes) {
  if (!p) return;
  if (bytes > 0 && bytes <= valueBlockPooled)
    valuePool(bytes).give(p);
  else
    std::free(p);
}

bool prepareBlockSlabs() {
  bool any = false;
  for (size_t bytes = 8; bytes <= valueBlockPooled; bytes += 8)
    any = valuePool(bytes).prepareSpare() || any;
  for (size_t bytes = 8; bytes <= slotpool::listBlockPooled; bytes += 8)
    any = slotpool::listBlockPool(bytes).prepareSpare() || any;
  return any;
}

void releaseBlockSlabs() {
  for (size_t bytes = 8; bytes <= valueBlockPooled; bytes += 8) valuePool(bytes).releaseAhead();
  for (size_t bytes = 8; bytes <= slotpool::listBlockPooled; bytes += 8)
    slotpool::listBlockPool(bytes).releaseAhead();
}

void* Tgob::operator new(size_t size) {
  if (size != sizeof(Tgob)) return ::operator new(size);
  return pool().take();
}

void Tgob::operator delete(void* p, size_t size) {
  if (!p) return;
  if (size != sizeof(Tgob)) {
    ::operator delete(p);
    return;
  }
  pool().give(p);
}

void Tgob::takeSlots(void** out, size_t n) {
  if (n > 0) pool().takeMany(out, n);
}

void Tgob::giveSlots(void* const* slots, size_t n) {
  if (n > 0) pool().giveMany(slots, n);
}

#else

void* takeValueBlock(size_t bytes) {
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}

void giveValueBlock(void* p, size_t) {
  std::free(p);
}

bool prepareBlockSlabs() {
  return false;
}

void releaseBlockSlabs() {}

void* Tgob::operator new(size_t size) {
  return ::operator new(size);
}
void Tgob::operator delete(void* p, size_t) {
  ::operator delete(p);
}

// Each slot on its own, so the sanitizers follow every object.
void Tgob::takeSlots(void** out, size_t n) {
  size_t k = 0;
  try {
    for (; k < n; ++k) out[k] = ::operator new(sizeof(Tgob));
  } catch (...) {
    while (k > 0) ::operator delete(out[--k]);
    throw;
  }
}

void Tgob::giveSlots(void* const* slots, size_t n) {
  for (size_t k = 0; k < n; ++k) ::operator delete(slots[k]);
}

#endif

} // namespace korvane
