// Page memory and huge-page advice through mmap and madvise.
#include "platform/core/pl_memory.h"

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace korvane::platform {

void* mapAlignedMemory(size_t bytes, bool hugePages) {
#if defined(__unix__)
  const long page = sysconf(_SC_PAGESIZE);
  if (bytes == 0 || (bytes & (bytes - 1)) != 0 || page <= 0 || bytes % size_t(page) != 0)
    return nullptr;
  // Over-map by one block and trim, so the block starts on a multiple of its
  // size and a caller finds a block from any address inside it by masking.
  void* raw = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t base = uintptr_t(raw);
  const uintptr_t aligned = (base + bytes - 1) & ~(uintptr_t(bytes) - 1);
  if (aligned > base) munmap(raw, aligned - base);
  const uintptr_t end = base + 2 * bytes;
  if (end > aligned + bytes)
    munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
#if defined(MADV_HUGEPAGE)
  if (hugePages) madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#else
  (void)hugePages;
#endif
  return reinterpret_cast<void*>(aligned);
#else
  (void)bytes;
  (void)hugePages;
  return nullptr;
#endif
}

void unmapMemory(void* p, size_t bytes) {
#if defined(__unix__)
  if (p) munmap(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

void adviseHugePages(const void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t huge = uintptr_t(2) << 20;
  if (!p || bytes < 2 * huge) return;
  const uintptr_t from = (uintptr_t(p) + huge - 1) & ~(huge - 1);
  const uintptr_t to = (uintptr_t(p) + bytes) & ~(huge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

void discardPages(void* p, size_t bytes) {
#if defined(__linux__)
  const long page = sysconf(_SC_PAGESIZE);
  if (!p || page <= 0) return;
  const uintptr_t mask = uintptr_t(page) - 1;
  const uintptr_t from = (uintptr_t(p) + mask) & ~mask;
  const uintptr_t to = (uintptr_t(p) + bytes) & ~mask;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)p;
  (void)bytes;
#endif
}

void setHeapForManyBlocks() {
#if defined(__GLIBC__) && defined(M_MXFAST)
  // No quick lists: glibc then frees every block beyond its thread cache
  // into the ordinary bins, merging it with its neighbours at once.
  mallopt(M_MXFAST, 0);
#endif
#if defined(__GLIBC__) && defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
  // The limits glibc's own sliding thresholds reach (32 MB for a block of its
  // own mapping on 64-bit systems, 512 KB on 32-bit; twice that kept free at
  // the heap's top), fixed from the start: the memory of a drawing just freed
  // stays with the process for the next one read, instead of going back to
  // the system and each of its pages being faulted in and cleared again.
  constexpr int kOwnMapping = sizeof(void*) >= 8 ? 32 << 20 : 512 << 10;
  mallopt(M_MMAP_THRESHOLD, kOwnMapping);
  mallopt(M_TRIM_THRESHOLD, 2 * kOwnMapping);
#endif
}

} // namespace korvane::platform
