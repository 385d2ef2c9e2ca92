// The raster manager's sampling and resizing: doSmoothen and its two forms
// (bilinear sampling of the environment object), Smoothen, makemask and
// defaultZcolour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "foundation/r_waitpump.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/tiff_tags.h"
#include "raster/r_bitMan.h"
#include "raster/r_raster_internal.h"
#include "raster/r_tile.h"
#include "foundation/r_os_blend.h"

namespace korvane {

void bitmanStretch24(const TdibSection& src, TdibSection& dst); // r_bitMan.cpp

rasterint::TrasterProgress::TrasterProgress() {
  resetCancel();
  progressAlone().percent(0);
  runWaitPump();
}

void rasterint::TrasterProgress::percent(double percent) {
  if (std::nearbyint(percent) != flast) setpercent(percent);
}

void rasterint::TrasterProgress::setpercent(double percent) {
  flast = std::nearbyint(percent);
  progressAlone().percent(percent);
  runWaitPump();
}

bool rasterint::TrasterProgress::aborted() {
  return cancelRequestedNow();
}

void rasterint::TrasterProgress::quit() {
  setpercent(0);
  resetCancel();
}

int32_t TbitMan::doSmoothen(const TdibSection& bm, double x, double y, bool smoothen,
                            bool continuous) const {
  if (!bm.ok() || !(x >= 0 && x < bm.width() && y >= 0 && y < bm.height())) return 0xFFFFFF;
  if (!smoothen) return int32_t(bm.pixel(int32_t(x), int32_t(y)));
  return osBlend().SmoothenColour(&bm, x, y, continuous);
}

int32_t TbitMan::SmoothenColour(const TdibSection& bm, double x, double y) const {
  return doSmoothen(bm, x, y, true, false);
}

int32_t TbitMan::SmoothenTextureColour(const TdibSection& bm, double x, double y) const {
  return doSmoothen(bm, x, y, true, true);
}

// A mono (1-bit) bitmap becomes 8-bit grey; colour ones 24-bit. Enlarging
// samples bilinearly; shrinking averages the covered pixels.
bool TbitMan::Smoothen(TdibSection& bm, double magnify) {
  setproc("Smoothen");
  ProcGuard g(*this);
  if (!bm.ok() || !(magnify > 0) || !std::isfinite(magnify)) {
    seterr("nothing to resize");
    return g.fail();
  }
  const bool mono = bm.bitCount() == 1;
  const double nw = std::nearbyint(bm.width() * magnify),
               nh = std::nearbyint(bm.height() * magnify);
  TdibSection out;
  if (nw < 1 || nh < 1 || nw * nh > double(int64_t(1) << 30) ||
      !out.create(int32_t(nw), int32_t(nh), mono ? 8 : 24)) {
    seterr("cannot make a bitmap of the new size");
    return g.fail();
  }
  rasterint::TrasterProgress wm;
  if (magnify < 1 && !mono && bm.bitCount() == 24) {
    bitmanStretch24(bm, out);
  } else {
    for (int32_t d = 0; d < out.height(); d++) {
      wm.percent(d * 100.0 / out.height());
      if (wm.aborted()) {
        // Stopped by the user: the bitmap stays as it was.
        wm.quit();
        seterr("stopped");
        return g.fail();
      }
      uint8_t* p = out.scanLine(d);
      for (int32_t i = 0; i < out.width(); i++) {
        const int32_t c = SmoothenColour(bm, i / magnify, d / magnify);
        if (mono)
          p[i] =
              uint8_t((GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114 + 500) / 1000);
        else
          p[3 * i] = GetBValue(c), p[3 * i + 1] = GetGValue(c), p[3 * i + 2] = GetRValue(c);
      }
    }
  }
  wm.quit();
  bm = std::move(out);
  return true;
}

// Layout written: 1-bit rows of the bitmap's layout, the leftmost pixel in
// the most significant bit; a set bit where b's pixel has the colour's bytes.
void TbitMan::makemask(TdibSection& m, const TdibSection& b, int32_t colour) {
  if (!b.ok() || !m.create(b.width(), b.height(), 1)) return;
  const uint8_t r = GetRValue(uint32_t(colour)), gr = GetGValue(uint32_t(colour)),
                bl = GetBValue(uint32_t(colour));
  for (int32_t y = 0; y < b.height(); y++) {
    uint8_t* d = m.scanLine(y);
    for (int32_t x = 0; x < b.width(); x++) {
      const TColorRef c = b.pixel(x, y);
      if (GetRValue(c) == r && GetGValue(c) == gr && GetBValue(c) == bl)
        d[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
}

int32_t TbitMan::defaultZcolour(double z) const {
  auto fade = [](int32_t a, int32_t b, double p) { return osBlend().FadeColour(a, b, p); };
  if (z <= -2000) return fade(RGB(128, 128, 255), RGB(0, 0, 64), (z + 2000) / -5000 * 100);
  if (z < 0) return fade(RGB(240, 245, 255), RGB(128, 128, 255), z / -2000 * 100);
  if (z < 2000) return fade(RGB(0, 128, 0), RGB(208, 188, 144), z / 2000 * 100);
  if (z < 4000) return fade(RGB(208, 188, 144), RGB(192, 156, 64), (z - 2000) / 2000 * 100);
  return fade(RGB(192, 156, 64), RGB(216, 208, 255), (z - 4000) / 2000 * 100);
}

} // namespace korvane

namespace korvane {

// Each target pixel takes the source pixel under its centre turned back
// about the two centres; then the fixed point's bearing from the centre,
// turned, gives its new pixel position.
bool TbitMan::RotateBitmap(TdibSection& b, double degrees, double fixedx, double fixedy, double& x1,
                           double& y1, double mp) {
  setproc("RotateBitmap");
  ProcGuard g(*this);
  if (!b.ok() || b.bitCount() != 24 || !(mp > 0) || !std::isfinite(degrees)) {
    seterr("rotation needs a 24-bit bitmap and a pixel size above 0");
    return g.fail();
  }
  const double w = b.width(), h = b.height();
  const double px = (fixedx - x1) / mp, py = (fixedy - y1) / mp;
  const double a = degrees * M_PI / 180;
  const double ca = std::cos(a), sa = std::sin(a);
  // Corners in a y-up frame turned clockwise: (x, y) -> (x c + y s, -x s + y c).
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (const auto& c : {std::pair{w, 0.0}, std::pair{w, h}, std::pair{0.0, h}}) {
    const double rx = c.first * ca + c.second * sa, ry = -c.first * sa + c.second * ca;
    minx = std::min(minx, rx), maxx = std::max(maxx, rx);
    miny = std::min(miny, ry), maxy = std::max(maxy, ry);
  }
  const double nw = std::nearbyint(maxx - minx), nh = std::nearbyint(maxy - miny);
  TdibSection out;
  if (nw < 1 || nh < 1 || nw * nh > double(int64_t(1) << 30) ||
      !out.create(int32_t(nw), int32_t(nh), 24)) {
    seterr("cannot make the rotated bitmap");
    return g.fail();
  }
  out.fill(0xFFFFFF);
  // Screen frame (y down): a clockwise turn maps offset (dx, dy) to
  // (dx c - dy s, dx s + dy c); back is the transpose.
  const double cxo = nw / 2, cyo = nh / 2, cxs = w / 2, cys = h / 2;
  for (int32_t y = 0; y < out.height(); y++) {
    uint8_t* d = out.scanLine(y);
    const double dy = y + 0.5 - cyo;
    for (int32_t x = 0; x < out.width(); x++) {
      const double dx = x + 0.5 - cxo;
      const double sx = std::floor(cxs + dx * ca + dy * sa);
      const double sy = std::floor(cys - dx * sa + dy * ca);
      if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
      std::memcpy(d + 3 * x, b.scanLine(int32_t(sy)) + 3 * int32_t(sx), 3);
    }
  }
  // The fixed point: bearing beta from the centre (clockwise from up), turned.
  const double beta = std::atan2(px - w / 2, py - h / 2);
  const double r = std::hypot(px - w / 2, py - h / 2);
  const double npx = nw / 2 + r * std::sin(beta + a), npy = nh / 2 + r * std::cos(beta + a);
  b = std::move(out);
  x1 = fixedx - npx * mp;
  y1 = fixedy - npy * mp;
  return true;
}

namespace {

// Neighbour offsets in the order 0 (c - 1, r - 1) clockwise to 7 (c - 1, r).
constexpr int kDotN[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
// The ring of a 2 x 2 block at (c, r), 0 (c - 1, r - 1) clockwise to 11 (c - 1, r).
constexpr int kDotRing[12][2] = {{-1, -1}, {0, -1}, {1, -1}, {2, -1}, {2, 0},  {2, 1},
                                 {2, 2},   {1, 2},  {0, 2},  {-1, 2}, {-1, 1}, {-1, 0}};

uint32_t dotMask(std::initializer_list<int> bits) {
  uint32_t m = 0;
  for (int b : bits) m |= 1u << b;
  return m;
}

} // namespace

bool TbitMan::removeDots(TdibSection& b) {
  setproc("removeDots");
  ProcGuard g(*this);
  if (!b.ok()) {
    seterr("no bitmap");
    return g.fail();
  }
  const int32_t W = b.width(), H = b.height();
  auto black = [&](int32_t x, int32_t y) {
    return x < 0 || y < 0 || x >= W || y >= H || (b.pixel(x, y) & 0xFFFFFF) == 0;
  };
  auto white = [&](int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < W && y < H) b.setPixel(x, y, 0xFFFFFF);
  };
  static const uint32_t sides[4] = {dotMask({0, 1, 2}), dotMask({2, 3, 4}), dotMask({4, 5, 6}),
                                    dotMask({6, 7, 0})};
  static const std::vector<uint32_t> blockSets[7] = {
      {},
      {}, // m = 0 and 1 are removed outright
      {dotMask({0, 1}), dotMask({0, 11}), dotMask({2, 3}), dotMask({3, 4}), dotMask({5, 6}),
       dotMask({6, 7}), dotMask({8, 9}), dotMask({9, 10})},
      {},
      {dotMask({6, 7, 8, 9}), dotMask({0, 1, 2, 3}), dotMask({3, 4, 5, 6}),
       dotMask({0, 9, 10, 11})},
      {dotMask({5, 6, 7, 8, 9}), dotMask({6, 7, 8, 9, 10}), dotMask({0, 1, 2, 3, 4}),
       dotMask({0, 1, 2, 3, 11}), dotMask({3, 4, 5, 6, 7}), dotMask({2, 3, 4, 5, 6}),
       dotMask({0, 1, 9, 10, 11}), dotMask({0, 8, 9, 10, 11})},
      {dotMask({5, 6, 7, 8, 9, 10}), dotMask({0, 1, 2, 3, 4, 11}), dotMask({2, 3, 4, 5, 6, 7}),
       dotMask({0, 1, 8, 9, 10, 11})}};
  bool result = false, stopped = false;
  rasterint::TrasterProgress wm;
  const int32_t step = std::max(1, H / 20);
  for (int32_t r = 0; r < H && !stopped; r++) {
    wm.percent(r * 50.0 / H);
    if (wm.aborted()) {
      stopped = true;
      break;
    }
    for (int32_t c = 0; c < W; c++) {
      if (!black(c, r)) continue;
      uint32_t nb = 0;
      int n = 0;
      for (int i = 0; i < 8; i++)
        if (black(c + kDotN[i][0], r + kDotN[i][1])) nb |= 1u << i, n++;
      const bool diagonal = n == 1 && (nb & dotMask({0, 2, 4, 6}));
      const bool side =
          n == 3 && std::find(std::begin(sides), std::end(sides), nb) != std::end(sides);
      if (n == 0 || diagonal || side) {
        white(c, r);
        continue;
      }
      uint32_t ring = 0;
      int m = 0;
      for (int i = 0; i < 12; i++)
        if (black(c + kDotRing[i][0], r + kDotRing[i][1])) ring |= 1u << i, m++;
      // A group inside the block with a clear ring is a speck; a full block
      // touching its ring at one pixel or along one listed run is one too. A
      // part block touching one ring pixel is the end of a line and stays.
      const bool full = black(c + 1, r) && black(c, r + 1) && black(c + 1, r + 1);
      bool clear = m == 0 || (full && m == 1);
      if (!clear && full && m <= 6)
        for (uint32_t set : blockSets[m])
          if ((ring & set) == set) clear = true;
      if (clear) {
        white(c, r), white(c + 1, r), white(c, r + 1), white(c + 1, r + 1);
        result = true;
      }
    }
    if ((r % step == 0 || r == H - 1) && onPreview) stopped = !onPreview(&b);
  }
  // Second pass: black regions of at most 12 pixels, followed depth first.
  std::vector<std::pair<int32_t, int32_t>> region, stack;
  for (int32_t r = 0; r < H && !stopped; r++) {
    wm.percent(50 + r * 50.0 / H);
    if (wm.aborted()) {
      stopped = true;
      break;
    }
    for (int32_t c = 0; c < W; c++) {
      if (!black(c, r)) continue;
      region.clear();
      stack.assign(1, {c, r});
      while (!stack.empty() && region.size() <= 12) {
        const auto p = stack.back();
        stack.pop_back();
        if (std::find(region.begin(), region.end(), p) != region.end()) continue;
        region.push_back(p);
        for (int i = 7; i >= 0; i--) {
          const std::pair<int32_t, int32_t> q{p.first + kDotN[i][0], p.second + kDotN[i][1]};
          if (black(q.first, q.second) &&
              std::find(region.begin(), region.end(), q) == region.end())
            stack.push_back(q);
        }
      }
      if (region.size() <= 12)
        for (const auto& p : region) white(p.first, p.second);
    }
  }
  wm.quit();
  preview(nullptr);
  if (stopped) {
    seterr("stopped");
    return g.fail();
  }
  return result;
}

namespace {

// One band of an image: w x h samples of up to 16 bits, top row first.
struct TchannelBand {
  int32_t w = 0, h = 0;
  int32_t bits = 8; // 16 for a band of 16-bit samples
  std::vector<uint16_t> v;
};

// Layout read: a TIFF of one sample a pixel of 16 bits, uncompressed
// (Compression 259 = 1), in strips: ImageWidth 256, ImageLength 257,
// BitsPerSample 258, SamplesPerPixel 277, StripOffsets 273, RowsPerStrip 278,
// StripByteCounts 279; samples in the header's byte order. The strips must
// hold every row before anything is allocated. False for any other layout.
bool channelRawTiff16(const std::string& name, TchannelBand& out) {
  rasterint::TfileSource src(name);
  if (!src.ok()) return false;
  TtiffTagWalker walk(src);
  TtiffDirectory dir;
  if (!walk.header() || !walk.directory(walk.firstDirectory(), dir)) return false;
  auto tag = [&](uint16_t t, std::vector<double>& v) {
    for (const TtiffEntry& e : dir.entries)
      if (e.tag == t) return walk.numbers(e, v, 1u << 20) && !v.empty();
    return false;
  };
  std::vector<double> w, h, bps, spp, comp, offs, rps, counts;
  if (!tag(256, w) || !tag(257, h) || !tag(258, bps) || bps[0] != 16) return false;
  if (tag(277, spp) && spp[0] != 1) return false;
  if (tag(259, comp) && comp[0] != 1) return false;
  if (!tag(273, offs) || !tag(279, counts) || offs.size() != counts.size()) return false;
  if (!(w[0] >= 1 && h[0] >= 1 && w[0] * h[0] <= double(kDefaultMaxImagePixels))) return false;
  const int64_t W = int64_t(w[0]), H = int64_t(h[0]);
  const int64_t rows = tag(278, rps) && rps[0] >= 1 ? std::min<int64_t>(int64_t(rps[0]), H) : H;
  const int64_t strips = (H + rows - 1) / rows;
  if (int64_t(offs.size()) < strips) return false;
  for (int64_t i = 0; i < strips; i++) {
    const int64_t need = std::min(rows, H - i * rows) * W * 2;
    if (counts[size_t(i)] < double(need) || offs[size_t(i)] < 0 ||
        offs[size_t(i)] + double(need) > double(src.size()))
      return false;
  }
  out.w = int32_t(W), out.h = int32_t(H);
  out.v.assign(size_t(W * H), 0);
  std::vector<uint8_t> line(size_t(W) * 2);
  const bool big = walk.order() == TbyteOrder::big;
  for (int64_t y = 0; y < H; y++) {
    const int64_t st = y / rows;
    const uint64_t at = uint64_t(offs[size_t(st)]) + uint64_t((y - st * rows) * W * 2);
    if (!src.read(at, line.data(), line.size())) return false;
    uint16_t* d = out.v.data() + y * W;
    for (int64_t x = 0; x < W; x++)
      d[x] = big ? uint16_t(line[2 * x] << 8 | line[2 * x + 1])
                 : uint16_t(line[2 * x + 1] << 8 | line[2 * x]);
  }
  return true;
}

// Each band's samples: a 16-bit TIFF band raw; every other band through the
// loader, by its depth: an 8-bit band's palette index (4-bit ones load as
// 8-bit indexes), the first byte of a 24-bit pixel, and a 16-bit band the
// loader could only give as its high byte spread over 16 bits (v x 257).
// False with the cause in bm's err().
bool channelBand(TbitMan& bm, const std::string& name, TchannelBand& b) {
  TimageInfo info;
  const bool probed = probeImage(name, info);
  if (probed && info.bitsPerSample == 16 && info.channels == 1 && channelRawTiff16(name, b)) {
    b.bits = 16;
    return true;
  }
  TdibSection t;
  if (!bm.GetAsBmp(t, name)) return false;
  if (t.bitCount() != 8 && t.bitCount() != 24) {
    bm.seterr("\"" + name + "\" is no single band of 4, 8 or 16 bits");
    return false;
  }
  const bool wide = probed && info.bitsPerSample == 16;
  b.bits = wide ? 16 : 8;
  b.w = t.width(), b.h = t.height();
  b.v.assign(size_t(b.w) * size_t(b.h), 0);
  for (int32_t y = 0; y < b.h; y++) {
    const uint8_t* r = t.scanLine(y);
    uint16_t* d = b.v.data() + size_t(y) * size_t(b.w);
    for (int32_t x = 0; x < b.w; x++) {
      const uint16_t v = t.bitCount() == 8 ? r[x] : r[3 * x];
      d[x] = wide ? uint16_t(v * 257) : v;
    }
  }
  return true;
}

} // namespace

std::unique_ptr<TdibSection> TbitMan::multiChannel(const std::string& red, const std::string& green,
                                                   const std::string& blue) {
  setproc("multiChannel");
  ProcGuard g(*this);
  abort = false;
  rasterint::TrasterProgress wm;
  auto done = [&](std::unique_ptr<TdibSection> r) {
    abort = false;
    wm.quit();
    preview(nullptr);
    return r;
  };
  TchannelBand band[3];
  const std::string* names[3] = {&red, &green, &blue};
  for (int i = 0; i < 3; i++) {
    if (!channelBand(*this, *names[i], band[i])) return g.fail(), done(nullptr);
  }
  const int32_t w = band[0].w, h = band[0].h;
  for (const TchannelBand& b : band)
    if (b.w != w || b.h != h) {
      seterr("the bands differ in size");
      return g.fail(), done(nullptr);
    }
  const uint16_t largest = *std::max_element(band[2].v.begin(), band[2].v.end());
  const double limit = std::nearbyint(0.8 * largest);
  // A blue band of zeros gives no scale: every value then shows as 0.
  auto q = [limit](uint16_t v) {
    return limit > 0 ? uint8_t(std::min(255.0, std::nearbyint(v * 255.0 / limit))) : uint8_t(0);
  };
  auto out = std::make_unique<TdibSection>();
  if (!out->create(w, h, 24)) {
    seterr("cannot make the colour bitmap");
    return g.fail(), done(nullptr);
  }
  const int32_t step = std::max(1, h / 25);
  bool stopped = false;
  for (int32_t y = 0; y < h && !abort && !stopped; y++) {
    wm.percent(y * 100.0 / h);
    if (wm.aborted()) {
      stopped = true;
      break;
    }
    uint8_t* d = out->scanLine(y);
    const size_t o = size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; x++) {
      d[3 * x] = q(band[2].v[o + x]);
      d[3 * x + 1] = q(band[1].v[o + x]);
      d[3 * x + 2] = q(band[0].v[o + x]);
    }
    if ((y % step == 0 || y == h - 1) && onPreview) abort = !onPreview(out.get());
  }
  // A stop from the preview or by the user leaves no half-made image.
  if (abort || stopped) {
    seterr("stopped");
    return g.fail(), done(nullptr);
  }
  return done(std::move(out));
}

// The grey file's samples: a 16-bit image is scaled by its own largest
// value, any other by 255.
bool TbitMan::Sharpen(TdibSection& b, const std::string& greyFile, int32_t percent) {
  TchannelBand grey;
  if (!channelBand(*this, greyFile, grey)) return false;
  const double limit =
      grey.bits == 16 ? double(*std::max_element(grey.v.begin(), grey.v.end())) : 255.0;
  return doSharpen(
      b, grey.w, grey.h,
      [&grey](int32_t x, int32_t y) { return double(grey.v[size_t(y) * size_t(grey.w) + x]); },
      limit, "", percent);
}

bool TbitMan::Sharpen(TdibSection& b, const TdibSection& grey, const std::string& target,
                      int32_t percent) {
  if (!grey.ok()) {
    setproc("Sharpen");
    ProcGuard g(*this);
    seterr("no grey image");
    return g.fail();
  }
  return doSharpen(
      b, grey.width(), grey.height(),
      [&grey](int32_t x, int32_t y) {
        const TColorRef gc = grey.pixel(x, y);
        return double(grey.bitCount() == 24 ? GetBValue(gc) : GetRValue(gc));
      },
      255.0, target, percent);
}

bool TbitMan::doSharpen(TdibSection& b, int32_t gw, int32_t gh,
                        const std::function<double(int32_t, int32_t)>& greyValue, double limit,
                        const std::string& target, int32_t percent) {
  setproc("Sharpen");
  ProcGuard g(*this);
  abort = false;
  TdibSection src, out;
  if (!b.ok() || gw <= 0 || gh <= 0 || !src.create(b.width(), b.height(), 24) ||
      !out.create(gw, gh, 24)) {
    seterr("bitmap too large");
    return g.fail();
  }
  for (int32_t y = 0; y < b.height(); y++)
    for (int32_t x = 0; x < b.width(); x++) src.setPixel(x, y, b.pixel(x, y));
  bitmanStretch24(src, out);
  const int32_t step = std::max(1, out.height() / 25);
  rasterint::TrasterProgress wm;
  for (int32_t y = 0; y < out.height() && !abort; y++) {
    wm.percent(y * 100.0 / out.height());
    if (wm.aborted()) {
      abort = true;
      break;
    }
    uint8_t* d = out.scanLine(y);
    for (int32_t x = 0; x < out.width(); x++) {
      // A grey image of zeros gives no scale: its pixels count as 0.
      const double v = limit > 0 ? greyValue(x, y) / limit : 0;
      const uint8_t level = uint8_t(std::clamp(std::nearbyint((0.3 + 0.7 * v) * 255), 0.0, 255.0));
      const int32_t c = osBlend().FadeColour(int32_t(RGB(d[3 * x + 2], d[3 * x + 1], d[3 * x])),
                                             int32_t(RGB(level, level, level)), percent);
      d[3 * x] = GetBValue(uint32_t(c)), d[3 * x + 1] = GetGValue(uint32_t(c)),
            d[3 * x + 2] = GetRValue(uint32_t(c));
    }
    if ((y % step == 0 || y == out.height() - 1) && onPreview) abort = !onPreview(&out);
  }
  wm.quit();
  preview(nullptr);
  if (abort) {
    abort = false;
    seterr("stopped");
    return g.fail();
  }
  if (!target.empty()) return g.result(savetofile(out, target));
  b = std::move(out);
  return true;
}

std::vector<uint32_t> TbitMan::monoPalette(int32_t black) {
  const uint32_t c = uint32_t(black);
  return {uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c), 0xFFFFFFu};
}

std::vector<uint32_t> TbitMan::grayPalette() {
  std::vector<uint32_t> p(256);
  for (uint32_t i = 0; i < 256; i++) p[i] = i * 0x010101;
  return p;
}

void TbitMan::InvertMonoPalette(TdibSection& b) {
  if (b.palette().size() >= 2) std::swap(b.palette()[0], b.palette()[1]);
}

bool TbitMan::copyPalette(const TdibSection& source, TdibSection& target) {
  if (source.palette().empty() || source.bitCount() != target.bitCount()) return false;
  target.palette() = source.palette();
  return true;
}

bool TbitMan::applyPalette(TdibSection& b, const Ttile& tile) {
  const TdibSection* own = tile.memBm          ? tile.memBm.get()
                           : tile.externalBm   ? tile.externalBm
                           : tile.monochromeBm ? tile.monochromeBm.get()
                                               : nullptr;
  return own && copyPalette(*own, b);
}

void TbitMan::applyGreyPalette(TdibSection& b) {
  if (b.bitCount() == 8) b.palette() = grayPalette();
}

bool TbitMan::modifyPalette(TdibSection& b, int32_t oldColour, int32_t newColour) {
  auto entry = [](int32_t c) {
    const uint32_t u = uint32_t(c);
    return uint32_t(GetRValue(u)) << 16 | uint32_t(GetGValue(u)) << 8 | GetBValue(u);
  };
  bool changed = false;
  for (uint32_t& e : b.palette())
    if (e == entry(oldColour)) e = entry(newColour), changed = true;
  return changed;
}

} // namespace korvane
