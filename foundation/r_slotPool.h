#pragma once
// Pools of equal slots carved from 2 MiB slabs, for objects of which a
// program holds millions, made and freed one by one (a drawing's objects,
// their packed values and texts, the short point lists of its lines). Taking each from the general
// heap costs a page fault per few objects on first touch, a header per block and leaves the heap to
// sort millions of equal chunks. A slot is found again from its address by masking to its slab, and
// slots are reused through each slab's own free list. A slab whose last slot is freed is kept empty
// for reuse, up to as many as were ever in use at once and at most the pool's spare bound: a
// drawing read again after its objects were freed takes them again without fresh zeroed pages.
// Slabs beyond that go back to the system at once.
//
// Builds with a sanitizer do not carve (KV_SLOT_POOL is 0): their users take
// the general heap, so that the sanitizer keeps finding use after free and
// overruns of objects.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <thread>

#include "platform/core/pl_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define KV_SLOT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
#define KV_SLOT_POOL 0
#endif
#endif
#if !defined(KV_SLOT_POOL) && defined(__linux__)
#define KV_SLOT_POOL 1
#endif
#if !defined(KV_SLOT_POOL)
#define KV_SLOT_POOL 0
#endif

namespace korvane::slotpool {

#if KV_SLOT_POOL
constexpr size_t slabBytes = size_t(2) << 20;
constexpr size_t headBytes = 64;
// The bytes of empty slabs that one family of pools keeps at most (its pools
// share them out), an eighth of that in a 32-bit address space.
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
  bool ahead = false;       // made ready by prepareSpare
};
static_assert(sizeof(Slab) <= headBytes);

// Slots of one size carved from slabs.
class TslotPool {
public:
  // `slot`: bytes a slot, a multiple of 8; `spare`: bytes of empty slabs
  // kept at most.
  // `hugePages`: the slabs are backed by huge pages where the system has
  // them, which makes a slab's first use take all of it at once.
  TslotPool(size_t slot, size_t spare, bool hugePages)
      : slotBytes(slot), slotsPerSlab(uint32_t((slabBytes - headBytes) / slot)),
        maxSpareSlabs(spare / slabBytes), huge(hugePages) {}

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

  // For a thread beside the one taking slots: when the pool is carving the
  // second half of the slab it takes from and has no spare, maps the slab it will
  // want next and faults its pages in, outside the lock, and keeps it as its
  // spare; the taker then finds it ready rather than faulting a page every
  // few slots. The slab's contents are those of a fresh one. True when a slab
  // was made ready.
  bool prepareSpare() {
    {
      PoolGuard guard(m);
      if (spare || !open || open->carved < slotsPerSlab / 2) return false;
    }
    void* p = platform::mapAlignedMemory(slabBytes, huge);
    if (!p) return false;
    const size_t page = 4096;
    for (size_t at = 0; at < slabBytes; at += page) static_cast<volatile char*>(p)[at] = 0;
    Slab* s = new (p) Slab;
    s->ahead = true;
    PoolGuard guard(m);
    if (spare) {
      release(s);
      return false;
    }
    s->next = spare;
    spare = s;
    ++spareCount;
    ++slabCount;
    mostInUse = std::max(mostInUse, slabCount);
    return true;
  }

  // Hands back the slabs prepareSpare made that are spare (never taken, or
  // taken and emptied again).
  void releaseAhead() {
    PoolGuard guard(m);
    for (Slab** at = &spare; *at;) {
      Slab* s = *at;
      if (!s->ahead) {
        at = &s->next;
        continue;
      }
      *at = s->next;
      release(s);
      --spareCount;
      --slabCount;
    }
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
  Slab* newSlab() const {
    // The slab starts on a slab boundary, so a slot's slab is found by
    // masking its address.
    void* p = platform::mapAlignedMemory(slabBytes, huge);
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
  const bool huge;
  PoolLock m;
  Slab* open = nullptr;  // slabs with a free or untouched slot
  Slab* spare = nullptr; // empty slabs kept for reuse, linked by next
  size_t spareCount = 0; // slabs in the spare list
  size_t slabCount = 0;  // slabs mapped, spare ones included
  size_t mostInUse = 1;  // the most slabs mapped at once
};

// The small blocks of point lists (foundation/r_inlineList.h): up to
// listBlockPooled bytes, one pool per multiple of 8 bytes, so that a
// drawing's millions of short lines take no heap header each. No huge
// pages: the sizes fill side by side, and each size's last slab would
// otherwise hold 2 MiB.
constexpr size_t listBlockPooled = 128;

inline TslotPool& listBlockPool(size_t bytes) {
  constexpr size_t sizes = listBlockPooled / 8;
  // Never destroyed: lists may outlive static destruction.
  static TslotPool* const* const p = [] {
    static TslotPool* made[sizes];
    for (size_t k = 0; k < sizes; ++k)
      made[k] = new TslotPool(8 * (k + 1), spareBytes / sizes, false);
    return made;
  }();
  return *p[(bytes - 1) / 8];
}

#endif

} // namespace korvane::slotpool
