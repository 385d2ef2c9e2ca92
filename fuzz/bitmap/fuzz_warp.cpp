// The triangle warper and the four-corner rectification under hostile
// values: arbitrary target triangles and quadrilaterals (degenerate, huge,
// far outside), opacities, draft, clip boxes, plain and raw sources, turns
// with NaN, infinite and enormous values, and four reference points that
// are collinear, crossing, coincident or 1e300 away. None may crash or hang;
// a warp writes only inside its target and clip box, and the rectification
// allocates no more than its cap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "utilities/bitmap/r_bmOperations.h"
#include "utilities/bitmap/r_bmTriangle.h"

using namespace korvane;

namespace {

struct TbytesFW {
  const uint8_t* p;
  size_t n;
  uint8_t take() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int32_t i32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | take();
    // Mostly small coordinates near the target, now and then anything.
    return (v & 0x80000000u) ? int32_t(v) : int32_t(v % 200) - 50;
  }
  double real() {
    const uint8_t k = take();
    switch (k % 8) {
    case 0:
      return NAN;
    case 1:
      return k & 8 ? INFINITY : -INFINITY;
    case 2:
      return k & 8 ? 1e300 : -1e300;
    case 3:
      return 0;
    default:
      return double(i32()) + take() / 256.0;
    }
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    korvane::fuzz::setUp();
    return true;
  }();
  (void)ready;
  TbytesFW in{data, size};
  const int32_t sw = 1 + in.take() % 24, sh = 1 + in.take() % 24;
  const int32_t tw = 1 + in.take() % 64, th = 1 + in.take() % 64;
  Tbitmap src(sw, sh), dst(tw, th);
  if (src.Empty() || dst.Empty()) return 0;
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw * 3; ++x) src.ScanLine(y)[x] = uint8_t(x * 31 + y * 7);
  for (int32_t y = 0; y < th; ++y) std::memset(dst.ScanLine(y), 0x55, size_t(tw) * 3);
  Tbm24 raw;
  raw.setsize(sw, sh);
  TbmTriangle t;
  const uint8_t kind = in.take();
  if (kind & 1)
    t.setBm(&src);
  else
    t.setBm24(&raw);
  t.opacity = int32_t(in.take()) - 50;
  t.draft = in.take() & 1;
  TRect clip{in.i32(), in.i32(), in.i32(), in.i32()};
  if (kind & 2) t.clipBox = &clip;
  for (int round = 0; round < 3 && in.n; ++round) {
    const uint8_t op = in.take() % 5;
    if (op == 0) {
      t.DrawTriangle(dst, in.i32(), in.i32(), in.i32(), in.i32(), in.i32(), in.i32());
    } else if (op == 1) {
      t.Draw(dst, in.i32(), in.i32(), in.i32(), in.i32(), in.i32(), in.i32(), in.i32(), in.i32());
    } else if (op == 2) {
      t.setBm(&src);
      t.DrawRotated(dst, in.real(), in.real(), in.real(), in.real(), in.real(), in.real());
    } else if (op == 4) {
      // The fitting view's path: an image source, bilinear, turned into a
      // raw target.
      Twic image(src);
      Tbm24 view;
      view.setsize(tw, th);
      t.setWic(&image);
      t.DrawRotated(view, in.real(), in.real(), in.real(), in.real(), in.real(), in.real());
      t.setBm(&src);
    } else {
      const TPoint tri[3] = {{in.i32(), in.i32()}, {in.i32(), in.i32()}, {in.i32(), in.i32()}};
      t.setTri(tri);
      t.DrawTriangle(dst, in.i32(), in.i32(), in.i32(), in.i32(), in.i32(), in.i32());
    }
  }
  // Nothing outside the clip box changed.
  if (t.clipBox)
    for (int32_t y = 0; y < th; ++y)
      for (int32_t x = 0; x < tw; ++x) {
        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        const uint8_t* p = dst.ScanLine(y) + 3 * x;
        if (!inside && (p[0] != 0x55 || p[1] != 0x55 || p[2] != 0x55)) __builtin_trap();
      }
  // Four reference points, the result refused or drawn within the cap; the
  // name's type is not an image's, so nothing is written.
  TBMoperations op;
  op.maxPixels = 1 << 20;
  for (TcalPoint& p : op.cp) {
    p.column = in.i32(), p.row = in.i32();
    p.targetx = in.real(), p.targety = in.real();
  }
  op.fourcorners(src, "/nonexistent/fuzz.xyz");
  return 0;
}
