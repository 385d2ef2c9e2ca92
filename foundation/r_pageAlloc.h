#pragma once
// An allocator for a large buffer made and freed once a pass (a draw's list
// of the objects in view): from `pageBytes` up it takes its own pages from
// the system and hands them back when freed, where the general heap would
// keep the freed pages with the process (r_slotPool.h, setHeapForManyBlocks)
// and the next large buffer of another size might not fit them. Such a
// buffer's pages are cleared again on its next use, a small part of a pass
// that reads every one of them. Smaller buffers, and every buffer of a build
// with a sanitizer (which then follows them), come from the general heap.
#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/r_slotPool.h"
#include "platform/core/pl_memory.h"

namespace korvane {

template <class T> class TpageAllocator {
public:
  using value_type = T;
  static constexpr size_t pageBytes = size_t(1) << 20;

  TpageAllocator() noexcept = default;
  template <class U> TpageAllocator(const TpageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
#if KV_SLOT_POOL
    if (bytes >= pageBytes) {
      void* p = platform::mapAlignedMemory(mapped(bytes), true);
      if (!p) throw std::bad_alloc();
      return static_cast<T*>(p);
    }
#endif
    return static_cast<T*>(::operator new(bytes));
  }

  void deallocate(T* p, size_t n) noexcept {
    if (!p) return;
#if KV_SLOT_POOL
    if (n * sizeof(T) >= pageBytes) {
      platform::unmapMemory(p, mapped(n * sizeof(T)));
      return;
    }
#endif
    ::operator delete(p);
    (void)n;
  }

  template <class U> bool operator==(const TpageAllocator<U>&) const noexcept {
    return true;
  }

private:
  // The mapping for `bytes`: the next power of two of at least 2 MiB (the
  // system's own pages map it whole; the pages not touched take nothing).
  static size_t mapped(size_t bytes) {
    size_t m = size_t(2) << 20;
    while (m < bytes) m <<= 1;
    return m;
  }
};

} // namespace korvane
