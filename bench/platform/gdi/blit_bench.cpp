// The copy of a 1920x1080 24-bit bitmap onto a 32-bit one (SRCCOPY, same
// size, unclipped) through Tcanvas::Draw, against pixman_image_composite of
// the same copy (r8g8b8 source, a8r8g8b8 target, PIXMAN_OP_SRC). Both write
// B, G, R, 255 per pixel; the two targets are compared byte for byte before
// timing. Rounds interleave ours and pixman; medians and 95th percentiles of
// single copies.
// Usage: blit_bench [rounds]   (default 15 rounds of 20 copies each)
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/gdi/canvas.h"

using namespace korvane;

namespace {

constexpr int32_t W = 1920, H = 1080;

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double at(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

} // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  Tbitmap src(W, H, pf24bit), ours(W, H, pf32bit), theirs(W, H, pf32bit);
  const size_t srcBytes = size_t((W * 3 + 3) / 4 * 4) * H, dstBytes = size_t(W) * 4 * H;
  std::mt19937 rng(5);
  uint8_t* sb = src.ScanLine(H - 1); // lowest address: the rows run bottom-up
  for (size_t i = 0; i < srcBytes; ++i) sb[i] = uint8_t(rng());

  // Pixman sees the bottom-up memory as top-down images: the same work, flipped.
  pixman_image_t* ps = pixman_image_create_bits(
      PIXMAN_r8g8b8, W, H, reinterpret_cast<uint32_t*>(sb), (W * 3 + 3) / 4 * 4);
  pixman_image_t* pd = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(theirs.ScanLine(H - 1)), W * 4);
  auto copyOurs = [&] { ours.Canvas().Draw(0, 0, src); };
  auto copyPixman = [&] {
    pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, W, H);
  };

  copyOurs();
  copyPixman();
  if (std::memcmp(ours.ScanLine(H - 1), theirs.ScanLine(H - 1), dstBytes) != 0) {
    std::fprintf(stderr, "the two copies differ\n");
    return 1;
  }
  for (size_t i = 3; i < dstBytes; i += 4)
    if (ours.ScanLine(H - 1)[i] != 255) {
      std::fprintf(stderr, "alpha is not 255\n");
      return 1;
    }

  std::vector<double> tOurs, tPixman;
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 20; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      copyOurs();
      tOurs.push_back(msSince(t0));
    }
    for (int k = 0; k < 20; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      copyPixman();
      tPixman.push_back(msSince(t0));
    }
  }
  std::printf("1920x1080 24-bit onto 32-bit, %d copies each\n", rounds * 20);
  std::printf("  ours (Tcanvas::Draw)     median %6.3f ms  p95 %6.3f ms\n", at(tOurs, 0.5),
              at(tOurs, 0.95));
  std::printf("  pixman_image_composite   median %6.3f ms  p95 %6.3f ms\n", at(tPixman, 0.5),
              at(tPixman, 0.95));
  std::printf("  ratio of medians ours / pixman %.2f\n", at(tOurs, 0.5) / at(tPixman, 0.5));
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  return 0;
}
