// Tbmp of the web-tile routines: sizing and making (24, 1 and 8 bits, copies
// of pixel memory, BMP files and resources), pixel reads and writes, drawing,
// the pixel walks (DrawTransparent, ProcessRgn, processLine), blends, fade,
// makeMask, BMP output and the clipboard; the helpers webtiles::fadeByte and
// webtiles::MonitorCount.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/r_base.h"
#include "foundation/r_desktop.h"
#include "graphics/r_webTiles.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_error.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "platform/imaging/bmp_header.h"
#include "platform/shell/sh_displays.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_stream.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

constexpr int64_t kMaxImageBytes = int64_t(1) << 31; // largest pixel memory read
constexpr uint32_t kWhite = 0xFFFFFF;                // palette entry 0x00RRGGBB

int32_t roundiBmp(double v) {
  return int32_t(std::nearbyint(v));
}

Tbgr fromPal(uint32_t e) {
  return Tbgr{uint8_t(e), uint8_t(e >> 8), uint8_t(e >> 16)};
}

bool greyRamp(const std::vector<uint32_t>& pal) {
  if (pal.size() != 256) return false;
  for (uint32_t n = 0; n < 256; ++n)
    if ((pal[n] & 0xFFFFFF) != (n << 16 | n << 8 | n)) return false;
  return true;
}

const std::vector<uint32_t> kNoPalette;

} // namespace

// ---------------------------------------------------------------------------
Tbmp::Tbmp(int32_t width, int32_t height) {
  resize(width, height);
}

Tbmp::~Tbmp() {
  fdc.reset();
  h.reset();
}

void Tbmp::resize(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || (width == fwidth && height == fheight && h)) return;
  auto bm = std::make_unique<TdibSection>();
  if (!bm->create(width, height, 24)) return; // no memory: keep the old bitmap
  adopt(std::move(bm));
}

bool Tbmp::adopt(std::unique_ptr<TdibSection> bm) {
  if (!bm || !bm->ok()) return false;
  fdc.reset();
  h = std::move(bm);
  fwidth = h->width();
  fheight = h->height();
  fdepth = h->bitCount();
  rowL = h->rowBytes();
  whitefirst = fdepth == 1 && !h->palette().empty() && (h->palette()[0] & kWhite) == kWhite;
  isGrey = fdepth == 8 && greyRamp(h->palette());
  fdc = std::make_unique<Tdc>(h.get());
  return true;
}

void Tbmp::create() {
  auto bm = std::make_unique<TdibSection>();
  if (bm->create(50, 50, 24)) adopt(std::move(bm));
}

bool Tbmp::createMono(int32_t width, int32_t height) {
  auto bm = std::make_unique<TdibSection>();
  if (!bm->create(width, height, 1)) {
    seterr("cannot make a 1-bit bitmap of " + std::to_string(width) + " x " +
           std::to_string(height));
    return false;
  }
  bm->palette() = {0, kWhite};
  return adopt(std::move(bm));
}

bool Tbmp::create8bit(int32_t width, int32_t height) {
  auto bm = std::make_unique<TdibSection>();
  if (!bm->create(width, height, 8)) {
    seterr("cannot make an 8-bit bitmap of " + std::to_string(width) + " x " +
           std::to_string(height));
    return false;
  }
  bm->palette().resize(256);
  for (uint32_t n = 0; n < 256; ++n) bm->palette()[n] = n << 16 | n << 8 | n;
  return adopt(std::move(bm));
}

bool Tbmp::loadFromBitmap(const TdibSection& source) {
  if (!source.ok()) {
    seterr("no bitmap to copy");
    return false;
  }
  const int32_t bits = source.bitCount() == 32 ? 24 : source.bitCount();
  auto bm = std::make_unique<TdibSection>();
  if (!bm->create(source.width(), source.height(), bits)) {
    seterr("cannot copy a bitmap of " + std::to_string(source.width()) + " x " +
           std::to_string(source.height()));
    return false;
  }
  if (bits == source.bitCount()) {
    std::memcpy(bm->bits(), source.bits(), source.sizeBytes());
    bm->palette() = source.palette();
    if (bits == 1) bm->palette().resize(2, 0);
    if (bits == 8) bm->palette().resize(256, 0);
  } else {
    for (int32_t y = 0; y < source.height(); ++y) {
      const uint8_t* s = source.scanLine(y);
      uint8_t* d = bm->scanLine(y);
      for (int32_t x = 0; x < source.width(); ++x, s += 4, d += 3)
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
  }
  return adopt(std::move(bm));
}

// BMP file: the file and info headers (layout in platform/imaging/bmp_header.h,
// an info header of 40 bytes or more read here), then at 14 + info header size
// a palette of 4-byte entries B, G, R, 0 (1 and 8 bits), then at the pixel
// offset rows padded to 4 bytes, bottom row first unless top-down.
bool Tbmp::loadBytes(const uint8_t* data, size_t size) {
  TbmpHeaders hd;
  if (size < kBmpHeadersBytes || !readBmpHeaders(data, size, hd)) {
    seterr("not a BMP file");
    return false;
  }
  const uint32_t infoSize = hd.infoSize;
  const int32_t w = hd.width;
  const int32_t rawH = hd.height;
  const uint16_t bits = hd.bitCount;
  const uint32_t compression = hd.compression;
  uint32_t colours = hd.coloursUsed;
  if (infoSize < 40 || infoSize > size - 14) {
    seterr("BMP info header of " + std::to_string(infoSize) + " bytes does not fit the file");
    return false;
  }
  if (bits != 1 && bits != 8 && bits != 24) {
    seterr("BMP files of " + std::to_string(bits) + " bits a pixel are not read here");
    return false;
  }
  if (compression != 0) {
    seterr("compressed BMP files are not read here");
    return false;
  }
  const bool topDown = rawH < 0;
  const int64_t hh = topDown ? -int64_t(rawH) : rawH;
  if (w < 1 || hh < 1 || hh > INT32_MAX) {
    seterr("bad BMP size " + std::to_string(w) + " x " + std::to_string(hh));
    return false;
  }
  const int64_t rl = dibRowBytes(w, bits);
  // Each side is checked before the product, which could overflow 64 bits.
  if (rl <= 0 || rl >= kMaxImageBytes || hh >= kMaxImageBytes / rl) {
    seterr("BMP image too large: " + std::to_string(w) + " x " + std::to_string(hh));
    return false;
  }
  const uint32_t maxColours = bits == 24 ? 0 : 1u << bits;
  if (colours == 0 || bits == 24) colours = maxColours;
  if (colours > maxColours) {
    seterr("BMP palette of " + std::to_string(colours) + " entries for " + std::to_string(bits) +
           " bits");
    return false;
  }
  const uint64_t palAt = 14 + uint64_t(infoSize);
  const uint64_t palEnd = palAt + 4 * uint64_t(colours);
  const uint64_t offset = hd.pixelOffset;
  const uint64_t pixAt = offset >= palEnd ? offset : palEnd;
  if (palEnd > size || pixAt > size || size - pixAt < uint64_t(rl * hh)) {
    seterr("BMP file cut short");
    return false;
  }
  auto bm = std::make_unique<TdibSection>();
  if (!bm->create(w, int32_t(hh), bits)) {
    seterr("no memory for a BMP image of " + std::to_string(w) + " x " + std::to_string(hh));
    return false;
  }
  if (bits != 24) {
    bm->palette().assign(maxColours, 0);
    for (uint32_t n = 0; n < colours; ++n)
      bm->palette()[n] = loadLe32(data + palAt + 4 * n) & kWhite;
  }
  for (int32_t r = 0; r < int32_t(hh); ++r) {
    const int64_t stored = topDown ? r : hh - 1 - r;
    std::memcpy(bm->scanLine(r), data + pixAt + uint64_t(stored * rl), size_t(rl));
  }
  return adopt(std::move(bm));
}

bool Tbmp::loadFromMem(const std::vector<uint8_t>& mem) {
  return loadBytes(mem.data(), mem.size());
}

bool Tbmp::loadfromfile(const std::string& filename) {
  std::string bytes, why;
  if (!platform::readRegularFile(filename, bytes, why)) {
    seterr("cannot open " + filename + ": " + why);
    return false;
  }
  return loadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool Tbmp::createFromResource(const std::string& name) {
  // Only a plain name: it must not reach outside the resource folder.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
      !osExists()) {
    seterr("no bitmap resource \"" + name + "\"");
    return false;
  }
  for (const std::string& file : {os.resourcedir + name + ".bmp", os.resourcedir + name}) {
    platform::TregularFileIn f(file);
    if (f) return loadfromfile(file);
  }
  seterr("no bitmap resource \"" + name + "\"");
  return false;
}

const std::vector<uint32_t>& Tbmp::pal() const {
  return h ? h->palette() : kNoPalette;
}

// ---------------------------------------------------------------------------
uint8_t* Tbmp::px(int32_t col, int32_t row) const {
  return h->scanLine(row) + (fdepth == 24  ? 3 * size_t(col)
                             : fdepth == 8 ? size_t(col)
                                           : size_t(col >> 3));
}

uint8_t* Tbmp::getLine(int32_t row) const {
  if (!h || row < 0 || row >= fheight) return nullptr;
  return h->scanLine(row);
}

Tbgr Tbmp::getPx(int32_t col, int32_t row) {
  if (!h || !inView(col, row)) return Tbgr{255, 255, 255};
  ++pxCnt;
  const uint8_t* p = px(col, row);
  switch (fdepth) {
  case 24:
    return Tbgr{p[0], p[1], p[2]};
  case 8:
    return fromPal(h->palette()[*p]);
  default:
    return fromPal(h->palette()[(*p >> (7 - (col & 7))) & 1]);
  }
}

int32_t Tbmp::getPxi(int32_t col, int32_t row) {
  return colouri(getPx(col, row));
}

uint8_t Tbmp::getPx8(int32_t col, int32_t row) {
  if (fdepth == 8 && h && inView(col, row)) {
    ++pxCnt;
    return *px(col, row);
  }
  return getPx(col, row).red;
}

void Tbmp::getPxRGB(int32_t col, int32_t row, uint8_t& r, uint8_t& g, uint8_t& b) {
  const Tbgr c = getPx(col, row);
  r = c.red, g = c.green, b = c.blue;
}

void Tbmp::setPx(int32_t col, int32_t row, const Tbgr& c) {
  if (!h || !inView(col, row)) return;
  uint8_t* p = px(col, row);
  switch (fdepth) {
  case 24:
    p[0] = c.blue, p[1] = c.green, p[2] = c.red;
    break;
  case 8:
    *p = isGrey ? c.red : uint8_t(h->nearestIndex(TColorRef(colouri(c))));
    break;
  default: {
    const uint8_t bit = uint8_t(0x80 >> (col & 7));
    const bool white = c.red == 255;
    if (white != whitefirst)
      *p |= bit;
    else
      *p &= uint8_t(~bit);
  }
  }
}

void Tbmp::setPxi(int32_t col, int32_t row, int32_t colour) {
  setPx(col, row, bgr(colour));
}

void Tbmp::setPx8(int32_t col, int32_t row, uint8_t v) {
  if (fdepth == 8 && h && inView(col, row))
    *px(col, row) = v;
  else
    setPx(col, row, Tbgr{v, v, v});
}

void Tbmp::setPxRGB(int32_t col, int32_t row, uint8_t r, uint8_t g, uint8_t b) {
  setPx(col, row, Tbgr{b, g, r});
}

Tbgr Tbmp::getPxd(double col, double row, const Tbgr& def) {
  const double c0 = std::floor(col), r0 = std::floor(row);
  const double dx = col - c0, dy = row - r0;
  const double w[4] = {(1 - dx) * (1 - dy), dx * (1 - dy), (1 - dx) * dy, dx * dy};
  double s[3] = {0, 0, 0}, ws = 0;
  for (int i = 0; i < 4; ++i) {
    const int32_t c = int32_t(c0) + (i & 1), r = int32_t(r0) + (i >> 1);
    const Tbgr p = inView(c, r) ? getPx(c, r) : def;
    s[0] += w[i] * p.blue, s[1] += w[i] * p.green, s[2] += w[i] * p.red;
    ws += w[i];
  }
  if (ws <= 0) return def;
  auto ch = [&](double v) { return uint8_t(std::clamp(roundiBmp(v / ws), 0, 255)); };
  return Tbgr{ch(s[0]), ch(s[1]), ch(s[2])};
}

bool Tbmp::isWhite(int32_t col, int32_t row) const {
  if (!h || !inView(col, row)) return false;
  const uint8_t* p = px(col, row);
  switch (fdepth) {
  case 24:
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  case 8:
    return (h->palette()[*p] & kWhite) == kWhite;
  default:
    return (((*p >> (7 - (col & 7))) & 1) != 0) != whitefirst;
  }
}

void Tbmp::setWhite(int32_t col, int32_t row, bool white) {
  setPx(col, row, white ? Tbgr{255, 255, 255} : Tbgr{0, 0, 0});
}

// ---------------------------------------------------------------------------
void Tbmp::draw(Tdc* target, int32_t x, int32_t y) const {
  if (target && fdc) target->BitBlt(x, y, fwidth, fheight, fdc.get(), 0, 0, SRCCOPY);
}

void Tbmp::draw(Tdc* target, int32_t x, int32_t y, double multiplier) const {
  if (!target || !fdc) return;
  const int32_t old = target->SetStretchBltMode(HALFTONE);
  target->StretchBlt(x, y, roundiBmp(fwidth * multiplier), roundiBmp(fheight * multiplier),
                     fdc.get(), 0, 0, fwidth, fheight, SRCCOPY);
  target->SetStretchBltMode(old);
}

void Tbmp::draw(Tdc* target, const TRect& box) const {
  if (!target || !fdc) return;
  const int32_t old = target->SetStretchBltMode(HALFTONE);
  target->StretchBlt(box.left, box.top, box.width(), box.height(), fdc.get(), 0, 0, fwidth, fheight,
                     SRCCOPY);
  target->SetStretchBltMode(old);
}

void Tbmp::draw(Tdc* target, const TRect& box, int32_t transparentColour) const {
  if (!target || !fdc) return;
  target->TransparentBlt(box.left, box.top, box.width(), box.height(), fdc.get(), 0, 0, fwidth,
                         fheight, TColorRef(transparentColour) & 0xFFFFFF);
}

void Tbmp::drawBox(const TRect& source, Tdc* target, int32_t left, int32_t top) const {
  if (!target || !fdc) return;
  target->BitBlt(left, top, source.right - source.left + 1, source.bottom - source.top + 1,
                 fdc.get(), source.left, source.top, SRCCOPY);
}

void Tbmp::drawBox(const TRect& source, Tdc* target) const {
  drawBox(source, target, source.left, source.top);
}

void Tbmp::fillwhite() {
  if (h) h->fill(clWhite);
}

void Tbmp::fillblack() {
  if (h) h->fill(clBlack);
}

void Tbmp::fillblack(const TRect& box) {
  if (!fdc) return;
  Tbrush black;
  black.colour = clBlack;
  fdc->FillRect(box, &black);
}

// ---------------------------------------------------------------------------
void Tbmp::DrawTransparent(const TRect& box, int32_t transColour, const TonPixel& onPixel) {
  if (!h || !onPixel) return;
  const Tbgr skip = bgr(transColour);
  const int32_t top = std::max(box.top, 0), bottom = std::min(box.bottom, fheight);
  const int32_t left = std::max(box.left, 0), right = std::min(box.right, fwidth);
  for (int32_t row = top; row < bottom; ++row)
    for (int32_t col = left; col < right; ++col) {
      const Tbgr c = getPx(col, row);
      if (c == skip) continue;
      sCol = col, sRow = row, sBgr = c;
      onPixel(*this);
    }
}

void Tbmp::DrawTransparent(int32_t transColour, const TonPixel& onPixel) {
  DrawTransparent(TRect{0, 0, fwidth, fheight}, transColour, onPixel);
}

void Tbmp::visit(int32_t col, int32_t row, const TonPixel& onPixel) {
  sCol = col, sRow = row, sBgr = getPx(col, row);
  onPixel(*this);
  if (sCol >= 0) setPx(col, row, sBgr);
}

void Tbmp::walkRects(const std::vector<TRect>& rects, const TonPixel& onPixel) {
  if (!h || !onPixel) return;
  for (const TRect& r : rects) {
    const int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, fheight);
    const int32_t left = std::max(r.left, 0), right = std::min(r.right, fwidth);
    for (int32_t row = top; row < bottom; ++row)
      for (int32_t col = left; col < right; ++col) visit(col, row, onPixel);
  }
}

void Tbmp::ProcessRgn(const Trgn& rgn, const TonPixel& onPixel) {
  walkRects(rgn.rects(), onPixel);
}

bool Tbmp::ProcessRgn(const Tpoints& points, const TiList& parts, const TonPixel& onPixel) {
  if (parts.size() < 2) {
    walkRects(Trgn::fromPolygon(points.data(), int32_t(points.size()), ALTERNATE).rects(), onPixel);
    return true;
  }
  int64_t total = 0;
  for (int32_t n : parts) {
    if (n < 0) {
      seterr("negative point count in a polygon part");
      return false;
    }
    total += n;
  }
  if (total > int64_t(points.size())) {
    seterr("polygon parts name " + std::to_string(total) + " points; " +
           std::to_string(points.size()) + " given");
    return false;
  }
  walkRects(
      Trgn::fromPolyPolygon(points.data(), parts.data(), int32_t(parts.size()), ALTERNATE).rects(),
      onPixel);
  return true;
}

void Tbmp::processLine(double x1, double y1, double x2, double y2, const TonPixel& onPixel) {
  if (!h || !onPixel || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) ||
      !std::isfinite(y2))
    return;
  const double dx = x2 - x1, dy = y2 - y1;
  const bool alongX = std::fabs(dx) >= std::fabs(dy);
  const double start = alongX ? x1 : y1, diff = alongX ? dx : dy;
  const double ostart = alongX ? y1 : x1, odiff = alongX ? dy : dx;
  // Steps outside the bitmap visit nothing: the stepped range is cut to it
  // first, so that far-off ends cost no time and fit in 32 bits.
  const double extent = alongX ? fwidth : fheight;
  const double from = std::nearbyint(start), to = std::nearbyint(start + diff);
  const double lo = std::max(std::min(from, to), 0.0),
               hi = std::min(std::max(from, to), extent - 1);
  if (lo > hi) return;
  const int32_t step = to >= from ? 1 : -1;
  const int32_t first = int32_t(step > 0 ? lo : hi), last = int32_t(step > 0 ? hi : lo);
  for (int32_t i = first;; i += step) {
    sU = diff == 0 ? 0 : (i - start) / diff;
    const double o = std::nearbyint(ostart + sU * odiff);
    if (o >= 0 && o < (alongX ? fheight : fwidth)) {
      const int32_t col = alongX ? i : int32_t(o), row = alongX ? int32_t(o) : i;
      visit(col, row, onPixel);
    }
    if (i == last) break;
  }
}

// ---------------------------------------------------------------------------
void Tbmp::blend(int32_t col, int32_t row, const Tbgr& c, double percent) {
  if (!h || !inView(col, row)) return;
  Tbgr out;
  FadeColour(getPx(col, row), c, percent, out);
  setPx(col, row, out);
}

void Tbmp::blend(Tbmp& target, int32_t x, int32_t y, double percent, const Tbmp& monoMask) {
  if (!h) return;
  const int32_t top = std::max(0, -y), bottom = std::min(fheight, target.height() - y);
  const int32_t left = std::max(0, -x), right = std::min(fwidth, target.width() - x);
  for (int32_t row = top; row < bottom; ++row)
    for (int32_t col = left; col < right; ++col) {
      if (!monoMask.isWhite(col, row)) continue;
      Tbgr out;
      FadeColour(target.getPx(x + col, y + row), getPx(col, row), percent, out);
      target.setPx(x + col, y + row, out);
    }
}

bool Tbmp::blend(Tdc* target, int32_t x, int32_t y, double percent) {
  return blend(target, x, y, percent, TRect{0, 0, fwidth, fheight});
}

bool Tbmp::blend(Tdc* target, int32_t x, int32_t y, double percent, const TRect& clipBox) {
  if (!target || !fdc) return false;
  const TRect b{std::max(clipBox.left, 0), std::max(clipBox.top, 0),
                std::min(clipBox.right, fwidth), std::min(clipBox.bottom, fheight)};
  if (b.right <= b.left || b.bottom <= b.top) return false;
  TblendFunction bf;
  bf.SourceConstantAlpha = uint8_t(std::clamp(roundiBmp((100 - percent) * 2.55), 0, 255));
  return target->AlphaBlend(x + b.left, y + b.top, b.width(), b.height(), fdc.get(), b.left, b.top,
                            b.width(), b.height(), bf);
}

void Tbmp::fade(double percent, const Tbmp* monoMask, bool makeGrey) {
  if (!h || (percent <= 0 && !makeGrey)) return;
  const Tbgr white{255, 255, 255};
  for (int32_t row = 0; row < fheight; ++row)
    for (int32_t col = 0; col < fwidth; ++col) {
      if (monoMask && !monoMask->isWhite(col, row)) continue;
      Tbgr c = getPx(col, row);
      if (makeGrey) {
        const uint8_t g = uint8_t((c.blue + c.green + c.red) / 3);
        c = Tbgr{g, g, g};
      }
      if (percent > 0) FadeColour(c, white, percent, c);
      setPx(col, row, c);
    }
}

bool Tbmp::makeMask(int32_t transparentColour, Tbmp& mask) {
  if (!h) {
    seterr("no bitmap to make a mask of");
    return false;
  }
  if (!mask.createMono(fwidth, fheight)) {
    seterr(mask.err());
    return false;
  }
  const Tbgr t = bgr(transparentColour);
  for (int32_t row = 0; row < fheight; ++row)
    for (int32_t col = 0; col < fwidth; ++col) mask.setWhite(col, row, !(getPx(col, row) == t));
  return true;
}

void Tbmp::DrawTransparent(Tbmp& target, int32_t transcolour, int32_t left, int32_t top,
                           int32_t opacity) {
  if (!h) return;
  const Tbgr skip = bgr(transcolour);
  for (int32_t row = 0; row < fheight; ++row)
    for (int32_t col = 0; col < fwidth; ++col) {
      const Tbgr c = getPx(col, row);
      if (c == skip || !target.inView(left + col, top + row)) continue;
      if (opacity >= 100)
        target.setPx(left + col, top + row, c);
      else
        target.blend(left + col, top + row, c, std::max(opacity, 0));
    }
}

// ---------------------------------------------------------------------------
bool Tbmp::saveToMem(std::vector<uint8_t>& mem) {
  if (!h) {
    seterr("no bitmap to save");
    return false;
  }
  const uint32_t colours = fdepth == 24 ? 0 : 1u << fdepth;
  const uint32_t headerSize = 40 + 4 * colours;
  const uint32_t imageSize = uint32_t(rowL) * uint32_t(fheight);
  mem.assign(size_t(14) + headerSize + imageSize, 0);
  TbmpHeaders hd;
  hd.fileSize = headerSize + imageSize + 14;
  hd.pixelOffset = headerSize + 14;
  hd.width = fwidth;
  hd.height = fheight;
  hd.bitCount = uint16_t(fdepth);
  hd.imageSize = imageSize;
  writeBmpHeaders(hd, mem.data());
  // The bitmap's own palette, so that a white-first 1-bit bitmap keeps its colours.
  const std::vector<uint32_t>& p = h->palette();
  for (uint32_t n = 0; n < colours; ++n)
    storeLe32(mem.data() + kBmpHeadersBytes + 4 * size_t(n), n < p.size() ? p[n] & kWhite : 0);
  std::memcpy(mem.data() + 14 + headerSize, h->bits(), imageSize);
  return true;
}

bool Tbmp::savetofile(const std::string& name) {
  std::vector<uint8_t> mem;
  if (!saveToMem(mem)) return false;
  std::string why;
  if (!platform::saveFileBytes(
          name, std::string_view(reinterpret_cast<const char*>(mem.data()), mem.size()), why)) {
    seterr("cannot write " + name + ": " + why);
    return false;
  }
  return true;
}

bool Tbmp::saveToClipboard() {
  if (!h) {
    seterr("no bitmap to put on the clipboard");
    return false;
  }
  if (!desktopCopyBitmap(*h)) {
    seterr("cannot put the bitmap on the clipboard: " + platform::lastError());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
namespace webtiles {

uint8_t fadeByte(int32_t start, int32_t target, double percent) {
  const double v = std::nearbyint(start + (target - start) * std::min(percent, 100.0) / 100.0);
  return uint8_t(std::clamp(v, 0.0, 255.0));
}

int32_t MonitorCount() {
  return int32_t(platform::displays().size());
}

} // namespace webtiles

} // namespace korvane
