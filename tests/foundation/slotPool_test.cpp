// The slot pools' slabs made ready ahead of need by a second thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/r_slotPool.h"

#if KV_SLOT_POOL
using korvane::slotpool::slabBytes;
using korvane::slotpool::TslotPool;

// A slab made ready beside the taker is found by the taker's next slab; one
// never taken goes back, and slots from every slab stay apart and keep what
// was written into them.
TEST(TslotPool, aSlabMadeReadyAheadIsTakenOrGivenBack) {
  constexpr size_t slot = 64;
  const size_t perSlab = (slabBytes - 64) / slot;
  TslotPool pool(slot, 8 * slabBytes, false);
  EXPECT_FALSE(pool.prepareSpare()); // nothing taken yet
  std::vector<void*> taken;
  const auto take = [&](size_t n) {
    for (size_t k = 0; k < n; ++k) {
      taken.push_back(pool.take());
      std::memset(taken.back(), int(taken.size() & 0xff), slot);
    }
  };
  take(perSlab / 2 - 1);
  EXPECT_FALSE(pool.prepareSpare()); // the first half is not yet carved
  take(1);
  bool ready = false;
  std::thread beside([&] { ready = pool.prepareSpare(); });
  beside.join();
  EXPECT_TRUE(ready);
  EXPECT_FALSE(pool.prepareSpare()); // one spare at a time
  take(perSlab + 10);                // through the slab made ready and into a fresh one
  for (size_t k = 0; k < taken.size(); ++k) {
    const auto* p = static_cast<const unsigned char*>(taken[k]);
    ASSERT_TRUE(std::all_of(p, p + slot, [&](unsigned char c) { return c == ((k + 1) & 0xff); }))
        << k;
  }
  std::vector<void*> sorted = taken;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  // Untaken: handed back, so the half-carved slab gets one again.
  ASSERT_TRUE(pool.prepareSpare());
  pool.releaseAhead();
  EXPECT_TRUE(pool.prepareSpare());
  pool.releaseAhead();
  for (void* p : taken) pool.give(p);
}
#endif
