#pragma once
// Page memory straight from the operating system, for allocators that carve
// many equal objects out of large aligned blocks, and huge-page advice for
// large buffers. Only this layer names the system's memory-mapping calls.
#include <cstddef>

namespace korvane::platform {

// Anonymous read-write memory of `bytes`, which must be a power of two and a
// multiple of the page size, starting at an address that is a multiple of
// `bytes`, zero-filled, with huge pages advised where the system has them
// unless `hugePages` is false (memory filled slowly, whose untouched pages
// should take nothing). nullptr when the system gives none. Freed with
// unmapMemory(p, bytes).
void* mapAlignedMemory(size_t bytes, bool hugePages = true);
// Hands memory from mapAlignedMemory back to the system; nullptr is ignored.
void unmapMemory(void* p, size_t bytes);
// Advises the system to back the whole 2 MiB pages inside [p, p + bytes) with
// huge pages; buffers under 4 MiB and systems without huge pages are left as
// they are. Advice only: nothing fails.
void adviseHugePages(const void* p, size_t bytes);
// Gives the memory of the whole pages inside [p, p + bytes) back to the
// system; they stay usable and read as zero afterwards. For buffers whose
// start has been read and will not be read again. Where the system cannot,
// the bytes are left as they are.
void discardPages(void* p, size_t bytes);

// Sets the process's general heap for a program that makes and frees
// millions of small blocks at a time (a drawing's point lists): a freed small
// block is merged with its free neighbours when it is freed, instead of being
// kept on a quick list that the next large request must then sort through
// all at once, touching every such block again long after it left the cache.
// The heap's per-thread caches of recently freed blocks stay, and up to 64 MB
// freed at the top of the heap stays with the process (on 64-bit systems), so
// that reading the next drawing finds its pages ready. Called once at
// program start; where the system's heap has no such setting nothing changes.
void setHeapForManyBlocks();

} // namespace korvane::platform
