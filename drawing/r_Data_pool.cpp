// Storage of drawing objects. A drawing holds up to millions of Tgob objects
// of one size, made and freed one by one; taking each from the general heap
// costs a page fault per few objects on first touch and leaves the heap to
// sort millions of equal chunks. Objects are carved instead from 2 MiB slabs
// that the kernel may back with huge pages: one fault per slab, slots reused
// through each slab's own free list. A slab whose last object is freed is
// kept empty for reuse, up to as many as were ever in use at once and at
// most 512 MiB (64 MiB in 32-bit builds): a drawing read again after its
// objects were freed (a reload, the next file of a batch) takes them again
// without fresh zeroed pages. Slabs beyond that go back to the system at once.
// The drawing reader takes the slots of its objects a run at a time, and a
// drawing freeing its objects gives them back a run at a time, each run under
// one hold of the pool's lock.
// The small blocks of packed attribute values (up to 64 bytes, nearly every
// object's) come from pools of the same kind, one per multiple of 16 bytes,
// so that a drawing's values sit together and cost no general heap calls.
// Builds with the address sanitizer use the general heap, so it keeps finding
// use after free and overruns of objects.
#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <new>

#include "drawing/r_Data.h"
#include "drawing/r_Data_internal.h"
#include "platform/core/pl_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define KV_GOB_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
#define KV_GOB_POOL 0
#endif
#endif
#if !defined(KV_GOB_POOL) && defined(__linux__)
#define KV_GOB_POOL 1
#endif
#if !defined(KV_GOB_POOL)
#define KV_GOB_POOL 0
#endif

namespace korvane {

#if KV_GOB_POOL
namespace {

constexpr size_t slabBytes = size_t(2) << 20;
constexpr size_t headBytes = 64;
// At most 512 MiB of empty object slabs kept (value slabs: 128 MiB a size),
// an eighth of that in a 32-bit address space.
constexpr size_t spareBytes = size_t(sizeof(void*) >= 8 ? 512 : 64) << 20;

struct FreeSlot {
  FreeSlot* next;
};

// The pool's lock. Objects are made and freed on the main thread, so the lock
// is almost never contended: one exchange to take it and one store to give it
// back cost less than a mutex's calls, which a read of a million objects
// makes two million of. A waiting thread yields.
class PoolLock {
public:
  void lock() {
    while (busy.exchange(true, std::memory_order_acquire))
      while (busy.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { busy.store(false, std::memory_order_release); }

private:
  std::atomic<bool> busy{false};
};

struct PoolGuard {
  explicit PoolGuard(PoolLock& l) : lock(l) { lock.lock(); }
  ~PoolGuard() { lock.unlock(); }
  PoolGuard(const PoolGuard&) = delete;
  PoolGuard& operator=(const PoolGuard&) = delete;
  PoolLock& lock;
};

// Placed at the start of its slab; slots follow at headBytes.
struct Slab {
  Slab* prev = nullptr; // in the list of slabs with a free slot
  Slab* next = nullptr;
  FreeSlot* free = nullptr; // freed slots
  uint32_t live = 0;        // slots in use
  uint32_t carved = 0;      // slots handed out at least once; the rest untouched
  bool listed = false;      // in the list of slabs with a free slot
};
static_assert(sizeof(Slab) <= headBytes);
static_assert(alignof(Tgob) <= 16 && headBytes % 16 == 0);
constexpr size_t gobSlotBytes = (sizeof(Tgob) + 15) & ~size_t(15);

// Slots of one size carved from slabs.
class SlotPool {
public:
  // `slot`: bytes a slot, a multiple of 16; `spare`: bytes of empty slabs
  // kept at most.
  SlotPool(size_t slot, size_t spare)
      : slotBytes(slot), slotsPerSlab(uint32_t((slabBytes - headBytes) / slot)),
        maxSpareSlabs(spare / slabBytes) {}

  void* take() {
    PoolGuard guard(m);
    return takeHeld();
  }

  void give(void* p) {
    PoolGuard guard(m);
    giveHeld(p);
  }

  // n slots under one hold of the lock; none taken when one cannot be.
  void takeMany(void** out, size_t n) {
    PoolGuard guard(m);
    size_t k = 0;
    try {
      for (; k < n; ++k) out[k] = takeHeld();
    } catch (...) {
      while (k > 0) giveHeld(out[--k]);
      throw;
    }
  }

  void giveMany(void* const* p, size_t n) {
    PoolGuard guard(m);
    for (size_t k = 0; k < n; ++k) giveHeld(p[k]);
  }

private:
  // take and give with the lock held.
  void* takeHeld() {
    Slab* s = open;
    if (!s) {
      if (spare) {
        s = spare;
        spare = s->next;
        s->next = nullptr;
        --spareCount;
      } else {
        s = newSlab();
        if (!s) throw std::bad_alloc();
        ++slabCount;
        mostInUse = std::max(mostInUse, slabCount);
      }
      link(s);
    }
    void* p;
    if (s->free) {
      p = s->free;
      s->free = s->free->next;
    } else {
      p = reinterpret_cast<char*>(s) + headBytes + size_t(s->carved) * slotBytes;
      ++s->carved;
    }
    ++s->live;
    if (!s->free && s->carved == slotsPerSlab) unlink(s);
    return p;
  }

  void giveHeld(void* p) {
    Slab* s = reinterpret_cast<Slab*>(uintptr_t(p) & ~(uintptr_t(slabBytes) - 1));
    auto* f = static_cast<FreeSlot*>(p);
    f->next = s->free;
    s->free = f;
    --s->live;
    if (s->live > 0) {
      if (!s->listed) link(s);
      return;
    }
    // Empty: kept for reuse within the bound, else handed back.
    if (s->listed) unlink(s);
    if (spareCount + 1 > std::min(mostInUse, maxSpareSlabs)) {
      release(s);
      --slabCount;
      return;
    }
    s->free = nullptr;
    s->carved = 0;
    s->next = spare;
    spare = s;
    ++spareCount;
  }

private:
  static Slab* newSlab() {
    // The slab starts on a slab boundary, so a slot's slab is found by
    // masking its address.
    void* p = platform::mapAlignedMemory(slabBytes);
    return p ? new (p) Slab : nullptr;
  }
  static void release(Slab* s) { platform::unmapMemory(s, slabBytes); }

  void link(Slab* s) {
    s->prev = nullptr;
    s->next = open;
    if (open) open->prev = s;
    open = s;
    s->listed = true;
  }
  void unlink(Slab* s) {
    if (s->prev)
      s->prev->next = s->next;
    else
      open = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
  }

  const size_t slotBytes;
  const uint32_t slotsPerSlab;
  const size_t maxSpareSlabs;
  PoolLock m;
  Slab* open = nullptr;  // slabs with a free or untouched slot
  Slab* spare = nullptr; // empty slabs kept for reuse, linked by next
  size_t spareCount = 0; // slabs in the spare list
  size_t slabCount = 0;  // slabs mapped, spare ones included
  size_t mostInUse = 1;  // the most slabs mapped at once
};

// Never destroyed: objects may outlive static destruction.
SlotPool& pool() {
  static auto* p = new SlotPool(gobSlotBytes, spareBytes);
  return *p;
}

// The pool of value blocks of up to `bytes` (1..valueBlockPooled) bytes.
SlotPool& valuePool(size_t bytes) {
  static SlotPool* const p[4] = {new SlotPool(16, spareBytes / 4), new SlotPool(32, spareBytes / 4),
                                 new SlotPool(48, spareBytes / 4),
                                 new SlotPool(64, spareBytes / 4)};
  return *p[(bytes - 1) / 16];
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
