#pragma once
// Work split in bands that run at once on threads of their own.
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace korvane {

// Runs band(b) for every b below n: band 0 on the calling thread, the
// others on threads of their own where the system gives them (in turn on
// the calling thread where it does not), and returns once all have ended.
// The bands must share nothing they write. An exception of a band is
// thrown again here, once every band has ended.
template <class Band> void terRunBands(int32_t n, Band&& band) {
  std::vector<std::exception_ptr> failed(size_t(n > 0 ? n : 0));
  auto guarded = [&band, &failed](int32_t b) {
    try {
      band(b);
    } catch (...) {
      failed[size_t(b)] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (int32_t b = 1; b < n; ++b) {
    try {
      helpers.emplace_back(guarded, b);
    } catch (const std::system_error&) {
      guarded(b); // no thread to spare: this one runs the band
    }
  }
  if (n > 0) guarded(0);
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

} // namespace korvane
