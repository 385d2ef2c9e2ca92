// The page allocator: a list keeps its values as it grows from heap blocks
// into pages of its own and shrinks back, and a large buffer's pages leave
// the process when it is freed.
#include "foundation/r_pageAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Whether an address lies in one of the process's mappings.
bool mapped(const void* p) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const uintptr_t at = uintptr_t(p);
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    uintptr_t from = 0, to = 0;
    char dash = 0;
    in >> std::hex >> from >> dash >> to;
    if (at >= from && at < to) return true;
  }
  return false;
}

TEST(PageAllocator, ListsKeepTheirValuesAcrossTheSizesAndLargeOnesLeaveWhenFreed) {
  std::vector<uint64_t, TpageAllocator<uint64_t>> list;
  const size_t large = 3 * TpageAllocator<uint64_t>::pageBytes / sizeof(uint64_t);
  for (size_t i = 0; i < large; ++i) list.push_back(i * 7);
  for (size_t i = 0; i < large; i += 4097) ASSERT_EQ(list[i], i * 7) << i;
  list.resize(10);
  list.shrink_to_fit();
  for (size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i], i * 7) << i;

  auto* big = new std::vector<uint64_t, TpageAllocator<uint64_t>>(large, 5);
  const void* at = big->data();
  ASSERT_TRUE(mapped(at));
  delete big;
#if KV_SLOT_POOL
  EXPECT_FALSE(mapped(at));
#endif
}

} // namespace
} // namespace korvane
