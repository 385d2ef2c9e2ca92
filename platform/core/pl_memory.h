#pragma once
// Page memory straight from the operating system, for allocators that carve
// many equal objects out of large aligned blocks, and huge-page advice for
// large buffers. Only this layer names the system's memory-mapping calls.
#include <cstddef>

namespace korvane::platform {

// Anonymous read-write memory of `bytes`, which must be a power of two and a
// multiple of the page size, starting at an address that is a multiple of
// `bytes`, zero-filled, with huge pages advised where the system has them.
// nullptr when the system gives none. Freed with unmapMemory(p, bytes).
void* mapAlignedMemory(size_t bytes);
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

} // namespace korvane::platform
