// TrawBitmap24, Tbm24 and TbitmapMono: size and lazy pixel memory, pixel
// access, tone changes, compositing, device-context output and BMP transfer.
//
// BMP layout written and read: the file header and the 40-byte info header
// (layout in platform/imaging/bmp_header.h; info size 40, planes 1, 24 or 1
// bits per pixel, no compression, height > 0: rows bottom-up), then
//  54  1-bit only: two colour entries B, G, R, 0 (black, white)
//  54 (24-bit) or 62 (1-bit): rows of rowL bytes, bottom row first.
#include "graphics/r_bitmapRaw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/r_desktop.h"
#include "foundation/r_fileBase.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "platform/core/byte_order.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/bmp_header.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

constexpr uint16_t bmType = 19778; // "BM"
constexpr int64_t maxImageBytes = int64_t(1) << 31;

// Whether a pixel area of this many bytes may be made: under 2 GiB, the most
// a BMP header and the int row arithmetic of the bitmaps hold.
bool rawBitmapFits(int64_t bytes) {
  return bytes < maxImageBytes;
}

std::string tooLargeText(int32_t w, int32_t h, int64_t bytes) {
  return "a " + std::to_string(w) + " x " + std::to_string(h) + " bitmap needs " +
         std::to_string(bytes) + " bytes: too large for memory";
}

// The headers as the bitmaps keep them, and back.
TbmpHeaders toHeaders(const TbmFileHeader& f, const TbmInfoHeader& i) {
  TbmpHeaders h;
  h.fileSize = f.bfSize;
  h.reserved1 = f.bfReserved1;
  h.reserved2 = f.bfReserved2;
  h.pixelOffset = f.bfOffBits;
  h.infoSize = i.biSize;
  h.width = i.biWidth;
  h.height = i.biHeight;
  h.planes = i.biPlanes;
  h.bitCount = i.biBitCount;
  h.compression = i.biCompression;
  h.imageSize = i.biSizeImage;
  h.xPelsPerMeter = i.biXPelsPerMeter;
  h.yPelsPerMeter = i.biYPelsPerMeter;
  h.coloursUsed = i.biClrUsed;
  h.coloursImportant = i.biClrImportant;
  return h;
}

void fromHeaders(const TbmpHeaders& h, TbmFileHeader& f, TbmInfoHeader& i) {
  f.bfType = bmType;
  f.bfSize = h.fileSize;
  f.bfReserved1 = h.reserved1;
  f.bfReserved2 = h.reserved2;
  f.bfOffBits = h.pixelOffset;
  i.biSize = h.infoSize;
  i.biWidth = h.width;
  i.biHeight = h.height;
  i.biPlanes = h.planes;
  i.biBitCount = h.bitCount;
  i.biCompression = h.compression;
  i.biSizeImage = h.imageSize;
  i.biXPelsPerMeter = h.xPelsPerMeter;
  i.biYPelsPerMeter = h.yPelsPerMeter;
  i.biClrUsed = h.coloursUsed;
  i.biClrImportant = h.coloursImportant;
}

// The 54 header bytes of `f` and `i` at out; the type field as kept (0 in a
// bitmap never sized).
void putHeaders(const TbmFileHeader& f, const TbmInfoHeader& i, uint8_t* out) {
  writeBmpHeaders(toHeaders(f, i), out);
  storeLe16(out, f.bfType);
}

int32_t roundiBitmapRaw(double v) {
  return int32_t(std::nearbyint(v));
}
double fracOf(double v) {
  return v - std::trunc(v);
}

// Reads a whole file; false (with the cause) when it cannot be opened or read.
bool readWholeFile(const std::string& filename, std::vector<uint8_t>& out, std::string& cause) {
  int32_t f = -1;
  if (!r_fileBase::fileOpen(f, filename)) {
    cause = "cannot open " + filename;
    return false;
  }
  const int32_t size = r_fileBase::filesize(f);
  bool ok = size >= 0;
  if (ok) {
    out.resize(size_t(size));
    ok = size == 0 || r_fileBase::FileRead(f, out.data(), uint32_t(size)) == uint32_t(size);
  }
  r_fileBase::FileClose(f);
  if (!ok) cause = "cannot read " + filename;
  return ok;
}

bool writeWholeFile(const std::string& filename, const std::vector<uint8_t>& bytes) {
  std::string why;
  return platform::saveFileBytes(
      filename, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
}

Tbgr mix(const Tbgr& p, const Tbgr& q, double f) {
  auto ch = [f](uint8_t a, uint8_t b) {
    const double v = std::trunc(a + f * (b - a));
    return uint8_t(std::clamp(v, 0.0, 255.0));
  };
  return Tbgr{ch(p.blue, q.blue), ch(p.green, q.green), ch(p.red, q.red)};
}

uint8_t mixChannel(uint8_t cur, uint8_t now, double percent) {
  return uint8_t(roundiBitmapRaw(cur + percent / 100.0 * (now - cur)) & 0xFF);
}

} // namespace

// ================================================================ TrawBitmap24

TrawBitmap24::TrawBitmap24() : TzqObject("") {}

TrawBitmap24::~TrawBitmap24() {
  clear();
  tempbm.reset();
}

void TrawBitmap24::clear() {
  fdc.reset();
  h.reset();
  fpt = nullptr;
  if (fonRelease) fonRelease();
}

void TrawBitmap24::init() {
  try {
    clear();
    // Sizes in 64 bits: a row or the pixel area may pass what an int holds.
    int64_t rl = rowL;
    if (fwidth > 0 && fheight > 0) rl = (int64_t(fwidth) * 3 + 3) / 4 * 4;
    fbox = TRect{0, 0, fwidth - 1, fheight - 1};
    fboxPlus = TRect{0, 0, fwidth, fheight};
    fImageSize = rl * fheight;
    const bool fits = rawBitmapFits(fImageSize);
    rowL = fits ? int32_t(rl) : 0;
    if (!fits) seterr(tooLargeText(fwidth, fheight, fImageSize));
    fh = TbmFileHeader{};
    fh.bfType = bmType;
    fh.bfSize = fits ? uint32_t(54 + fImageSize) : 0;
    fh.bfOffBits = 54;
    bi = TbmInfo{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = fwidth;
    bi.bmiHeader.biHeight = fheight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biSizeImage = fits ? uint32_t(fImageSize) : 0;
    if (onChangeSize) onChangeSize(this);
  } catch (...) {
    // a failed size change leaves the bitmap in the state reached
  }
}

void TrawBitmap24::setsize(int32_t width, int32_t height) {
  fwidth = width;
  fheight = height;
  init();
}

void TrawBitmap24::setWid(int32_t value) {
  fwidth = value;
  init();
}

void TrawBitmap24::setHei(int32_t value) {
  fheight = value;
  init();
}

TdibSection* TrawBitmap24::getBitmap() {
  if (!h && fwidth > 0 && fheight > 0 && !rawBitmapFits(fImageSize)) {
    seterr(tooLargeText(fwidth, fheight, fImageSize));
    return nullptr;
  }
  if (!h && fwidth > 0 && fheight > 0) {
    auto d = std::make_unique<TdibSection>();
    if (d->create(fwidth, fheight, 24)) {
      h = std::move(d);
      fpt = h->bits();
    } else {
      seterr("cannot make a " + std::to_string(fwidth) + " x " + std::to_string(fheight) +
             " bitmap");
    }
  }
  return h.get();
}

Tdc* TrawBitmap24::getBMdc() {
  if (!fdc && getBitmap()) fdc = std::make_unique<Tdc>(h.get());
  return fdc.get();
}

uint8_t* TrawBitmap24::getPt() {
  getBitmap();
  return fpt;
}

uint8_t* TrawBitmap24::rowPt(int32_t row) {
  if (!fpt) getBitmap();
  if (!fpt) return nullptr;
  return fpt + size_t(rowL) * size_t(fheight - 1 - row);
}

bool TrawBitmap24::inRange(double col, double row) const {
  return col >= 0 && col <= fwidth - 1 && row >= 0 && row <= fheight - 1;
}

// ---------------------------------------------------------------- fills

void TrawBitmap24::fillWhite() {
  if (Tdc* d = getBMdc()) {
    Tbrush b;
    b.colour = clWhite;
    d->FillRect(fboxPlus, &b);
  }
}

void TrawBitmap24::fillBlack() {
  if (Tdc* d = getBMdc()) {
    Tbrush b;
    b.colour = clBlack;
    d->FillRect(fboxPlus, &b);
  }
}

void TrawBitmap24::fillAll(const Tbgr& colour) {
  if (!getPt()) return;
  uint8_t* top = rowPt(0);
  for (int32_t c = 0; c < fwidth; ++c) std::memcpy(top + 3 * c, &colour, 3);
  for (int32_t r = 1; r < fheight; ++r) std::memcpy(rowPt(r), top, size_t(rowL));
}

void TrawBitmap24::fillRect(const TRect& box, const Tbgr& colour, int32_t percent) {
  const TRect r{std::max(box.left, fbox.left), std::max(box.top, fbox.top),
                std::min(box.right, fbox.right), std::min(box.bottom, fbox.bottom)};
  if (r.isEmpty()) return;
  Tdc* d = getBMdc();
  if (!d) return;
  Tbrush brush;
  brush.colour = TColorRef(colouri(colour));
  if (percent >= 100) {
    d->FillRect(r, &brush);
    return;
  }
  const int32_t w = r.width(), hh = r.height();
  if (!tempbm) tempbm = std::make_unique<TrawBitmap24>();
  if (tempbm->width() < w || tempbm->height() < hh)
    tempbm->setsize(std::max(w, tempbm->width()), std::max(hh, tempbm->height()));
  Tdc* t = tempbm->getBMdc();
  if (!t) return;
  t->FillRect(TRect{0, 0, w, hh}, &brush);
  TblendFunction bf;
  bf.SourceConstantAlpha = uint8_t(std::clamp(roundiBitmapRaw(percent * 2.55), 0, 255));
  d->AlphaBlend(r.left, r.top, w, hh, t, 0, 0, w, hh, bf);
}

// ---------------------------------------------------------------- pixel writes

void TrawBitmap24::setPixel(int32_t col, int32_t row, const Tbgr& c) {
  if (!fpt) getBitmap();
  if (!fpt || !inside(col, row)) return;
  std::memcpy(px(col, row), &c, 3);
}

void TrawBitmap24::setPixel(int32_t col, int32_t row, uint8_t r, uint8_t g, uint8_t b) {
  setPixel(col, row, Tbgr{b, g, r});
}

void TrawBitmap24::setPixel(int32_t col, int32_t row, int32_t colour) {
  setPixel(col, row, bgr(colour));
}

void TrawBitmap24::mixPixel(int32_t col, int32_t row, double percent, uint8_t r, uint8_t g,
                            uint8_t b) {
  Tbgr cur;
  getPixel(col, row, cur);
  setPixel(col, row,
           Tbgr{mixChannel(cur.blue, b, percent), mixChannel(cur.green, g, percent),
                mixChannel(cur.red, r, percent)});
}

void TrawBitmap24::setPixel(int32_t col, int32_t row, double percent, uint8_t r, uint8_t g,
                            uint8_t b) {
  if (!inRange(col, row)) return;
  if (percent < 100)
    mixPixel(col, row, percent, r, g, b);
  else
    setPixel(col, row, Tbgr{b, g, r});
}

void TrawBitmap24::setPixel(int32_t col, int32_t row, const Tbgr& c, int32_t percent) {
  if (percent < 100) {
    if (inside(col, row)) mixPixel(col, row, percent, c.red, c.green, c.blue);
  } else {
    setPixel(col, row, c);
  }
}

void TrawBitmap24::setPixel(double col, double row, double percent, uint8_t r, uint8_t g,
                            uint8_t b) {
  const double a = fracOf(col), d = fracOf(row);
  const int32_t c0 = int32_t(std::trunc(col)), r0 = int32_t(std::trunc(row));
  if (a > 0 && d > 0) {
    setPixel(c0, r0, (1 - a) * (1 - d) * percent, r, g, b);
    setPixel(c0 + 1, r0, a * (1 - d) * percent, r, g, b);
    setPixel(c0, r0 + 1, (1 - a) * d * percent, r, g, b);
    setPixel(c0 + 1, r0 + 1, a * d * percent, r, g, b);
  } else if (a > 0) {
    setPixel(c0, r0, (1 - a) * percent, r, g, b);
    setPixel(c0 + 1, r0, a * percent, r, g, b);
  } else if (d > 0) {
    setPixel(c0, r0, (1 - d) * percent, r, g, b);
    setPixel(c0, r0 + 1, d * percent, r, g, b);
  } else {
    setPixel(c0, r0, percent, r, g, b);
  }
}

void TrawBitmap24::setPixelR(int32_t col, int32_t row, uint8_t value) {
  if (!fpt) getBitmap();
  if (fpt && inside(col, row)) px(col, row)[2] = value;
}

void TrawBitmap24::setPixelG(int32_t col, int32_t row, uint8_t value) {
  if (!fpt) getBitmap();
  if (fpt && inside(col, row)) px(col, row)[1] = value;
}

void TrawBitmap24::setPixelB(int32_t col, int32_t row, uint8_t value) {
  if (!fpt) getBitmap();
  if (fpt && inside(col, row)) px(col, row)[0] = value;
}

// ---------------------------------------------------------------- pixel reads

void TrawBitmap24::getPixel(int32_t col, int32_t row, Tbgr& c) {
  if (fwidth <= 0 || fheight <= 0 || (!fpt && !getBitmap())) {
    c = Tbgr{255, 255, 255};
    return;
  }
  col = std::clamp(col, 0, fwidth - 1);
  row = std::clamp(row, 0, fheight - 1);
  std::memcpy(&c, px(col, row), 3);
}

void TrawBitmap24::getPixel(int32_t col, int32_t row, uint8_t& r, uint8_t& g, uint8_t& b) {
  Tbgr c;
  getPixel(col, row, c);
  r = c.red;
  g = c.green;
  b = c.blue;
}

void TrawBitmap24::getPixel(int32_t col, int32_t row, int32_t& colour) {
  Tbgr c;
  getPixel(col, row, c);
  colour = colouri(c);
}

void TrawBitmap24::getPixelD(double col, double row, uint8_t& r, uint8_t& g, uint8_t& b,
                             bool useInitialValues) {
  if (col < -1 || row < -1) return;
  const Tbgr initial{b, g, r};
  int32_t xi, yi;
  double dx, dy;
  if (col < 0) {
    xi = -1;
    dx = col + 1;
  } else {
    xi = int32_t(std::trunc(col));
    dx = fracOf(col);
  }
  if (row < 0) {
    yi = -1;
    dy = row + 1;
  } else {
    yi = int32_t(std::trunc(row));
    dy = fracOf(row);
  }
  // Samples outside: the initial colour, black for the first sample, and the
  // nearest edge pixel for the others.
  auto sample = [&](int32_t i, int32_t j) {
    Tbgr p;
    if (inside(i, j) && (fpt || getBitmap())) {
      std::memcpy(&p, px(i, j), 3);
    } else if (useInitialValues) {
      p = initial;
    } else if (dCnt == 0) {
      p = Tbgr{0, 0, 0};
    } else {
      getPixel(i, j, p);
    }
    return p;
  };
  dCnt = 0;
  Tbgr out = sample(xi, yi);
  dCnt = 1;
  if (dx > 0 || dy > 0) {
    Tbgr p01;
    if (dy > 0) {
      getPixel(xi, yi + 1, p01);
      ++dCnt;
    }
    if (dx > 0) {
      const Tbgr p10 = sample(xi + 1, yi);
      ++dCnt;
      out = mix(out, p10, dx);
      if (dy > 0) {
        const Tbgr p11 = sample(xi + 1, yi + 1);
        ++dCnt;
        p01 = mix(p01, p11, dx);
      }
    }
    if (dy > 0) out = mix(out, p01, dy);
  }
  r = out.red;
  g = out.green;
  b = out.blue;
}

void TrawBitmap24::getPixelD(double col, double row, Tbgr& c) {
  auto axis = [](double v, int32_t& i, double& w) {
    i = int32_t(std::trunc(v));
    const double f = fracOf(v);
    if (f < 0.5) {
      --i;
      w = 0.5 - f;
    } else {
      w = 1 - (f - 0.5);
    }
  };
  int32_t xi, yi;
  double wx, wy;
  axis(col, xi, wx);
  axis(row, yi, wy);
  Tbgr c1, c2, c3, c4;
  getPixel(xi, yi, c1);
  getPixel(xi + 1, yi, c2);
  getPixel(xi, yi + 1, c3);
  getPixel(xi + 1, yi + 1, c4);
  auto ch = [&](uint8_t a1, uint8_t a2, uint8_t a3, uint8_t a4) {
    const double v =
        a1 * wx * wy + a2 * (1 - wx) * wy + a3 * wx * (1 - wy) + a4 * (1 - wx) * (1 - wy);
    return uint8_t(std::min(roundiBitmapRaw(v), 255));
  };
  c.blue = ch(c1.blue, c2.blue, c3.blue, c4.blue);
  c.green = ch(c1.green, c2.green, c3.green, c4.green);
  c.red = ch(c1.red, c2.red, c3.red, c4.red);
}

// ---------------------------------------------------------------- tone changes

void TrawBitmap24::darken(int32_t col, int32_t row, double percent) {
  if (percent <= 0) return;
  Tbgr c;
  getPixel(col, row, c);
  const double k = 1 - percent / 100.0;
  setPixel(col, row,
           Tbgr{uint8_t(roundiBitmapRaw(c.blue * k)), uint8_t(roundiBitmapRaw(c.green * k)),
                uint8_t(roundiBitmapRaw(c.red * k))});
}

void TrawBitmap24::darken(double percent) {
  for (int32_t r = 0; r < fheight; ++r)
    for (int32_t c = 0; c < fwidth; ++c) setPixel(c, r, percent, 0, 0, 0);
}

void TrawBitmap24::lighten(int32_t col, int32_t row, double percent) {
  setPixel(col, row, percent, 255, 255, 255);
}

void TrawBitmap24::lighten(double percent) {
  for (int32_t r = 0; r < fheight; ++r)
    for (int32_t c = 0; c < fwidth; ++c) setPixel(c, r, percent, 255, 255, 255);
}

void TrawBitmap24::makeGrey(int32_t col, int32_t row) {
  Tbgr c;
  getPixel(col, row, c);
  const uint8_t m = uint8_t((c.red + c.green + c.blue) / 3);
  setPixel(col, row, Tbgr{m, m, m});
}

void TrawBitmap24::makeGrey() {
  for (int32_t r = 0; r < fheight; ++r)
    for (int32_t c = 0; c < fwidth; ++c) makeGrey(c, r);
}

void TrawBitmap24::makeMonochrome(int32_t colour) {
  if (colour == 0) {
    makeGrey();
    return;
  }
  const Tbgr target = bgr(colour), white{255, 255, 255};
  for (int32_t r = 0; r < fheight; ++r)
    for (int32_t c = 0; c < fwidth; ++c) {
      Tbgr p;
      getPixel(c, r, p);
      const int32_t grey = (p.red + p.green + p.blue) / 3;
      FadeColour(white, target, (255 - grey) / 255.0 * 100, p);
      setPixel(c, r, p);
    }
}

void TrawBitmap24::setLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Tbgr& c) {
  if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
    const int32_t step = y2 > y1 ? 1 : -1;
    for (int32_t y = y1;; y += step) {
      setPixel(roundiBitmapRaw(x1 + double(y - y1) / (y2 - y1) * (x2 - x1)), y, c);
      if (y == y2) break;
    }
  } else if (x1 == x2) {
    setPixel(x1, y1, c);
  } else {
    const int32_t step = x2 > x1 ? 1 : -1;
    for (int32_t x = x1;; x += step) {
      setPixel(x, roundiBitmapRaw(y1 + double(x - x1) / (x2 - x1) * (y2 - y1)), c);
      if (x == x2) break;
    }
  }
}

// ---------------------------------------------------------------- compositing

void TrawBitmap24::blend(TrawBitmap24& source, double percent) {
  blend(source, percent, false, 0, 0);
}

void TrawBitmap24::blend(TrawBitmap24& source, double percent, bool whiteIsTransparent,
                         int32_t left, int32_t top) {
  blend(source, percent, whiteIsTransparent ? 0xFFFFFF : -1, left, top);
}

void TrawBitmap24::blend(TrawBitmap24& source, double percent, int32_t TransparentColour,
                         int32_t left, int32_t top) {
  if (source.width() != fwidth || source.height() != fheight) return;
  for (int32_t r = 0; r < fheight; ++r)
    for (int32_t c = 0; c < fwidth; ++c) {
      Tbgr p;
      source.getPixel(c, r, p);
      if (TransparentColour >= 0 && colouri(p) == TransparentColour) continue;
      if (!inside(left + c, top + r)) continue;
      setPixel(left + c, top + r, percent, p.red, p.green, p.blue);
    }
}

void TrawBitmap24::Draw(TrawBitmap24& target, int32_t x, int32_t y, double percent) {
  Draw(target, x, y, percent, -1);
}

void TrawBitmap24::Draw(TrawBitmap24& target, int32_t x, int32_t y, double percent,
                        int32_t transparentColour) {
  Tdc* td = target.getBMdc();
  if (!td) return;
  for (int32_t r = 0; r < fheight; ++r)
    for (int32_t c = 0; c < fwidth; ++c) {
      const int32_t tx = x + c, ty = y + r;
      if (!target.inside(tx, ty) || td->GetPixel(tx, ty) == CLR_INVALID) continue;
      Tbgr p;
      getPixel(c, r, p);
      if (transparentColour >= 0 && colouri(p) == transparentColour) continue;
      target.setPixel(tx, ty, percent, p.red, p.green, p.blue);
    }
}

void TrawBitmap24::DrawD(TrawBitmap24& target, double x, double y, double percent,
                         int32_t transparentColour) {
  Tdc* td = target.getBMdc();
  if (!td) return;
  const int32_t xi = int32_t(std::trunc(x)), yi = int32_t(std::trunc(y));
  const double fx = fracOf(x), fy = fracOf(y);
  for (int32_t r = 0; r <= fheight; ++r)
    for (int32_t c = 0; c <= fwidth; ++c) {
      const int32_t tx = xi + c, ty = yi + r;
      if (!target.inside(tx, ty) || td->GetPixel(tx, ty) == CLR_INVALID) continue;
      Tbgr p;
      target.getPixel(tx, ty, p);
      getPixelD(c - fx, r - fy, p.red, p.green, p.blue, true);
      if (transparentColour >= 0 && colouri(p) == transparentColour) continue;
      target.setPixel(tx, ty, percent, p.red, p.green, p.blue);
    }
}

void TrawBitmap24::DrawD(TrawBitmap24& target, double x, double y, double multiply,
                         double percent) {
  Tdc* td = target.getBMdc();
  if (!td || !(multiply > 0)) return;
  const int32_t w = roundiBitmapRaw(fwidth * multiply), hh = roundiBitmapRaw(fheight * multiply);
  const int32_t xi = int32_t(std::trunc(x)), yi = int32_t(std::trunc(y));
  const double fx = fracOf(x), fy = fracOf(y);
  for (int32_t r = 0; r <= hh; ++r)
    for (int32_t c = 0; c <= w; ++c) {
      const int32_t tx = xi + c, ty = yi + r;
      if (!target.inside(tx, ty) || td->GetPixel(tx, ty) == CLR_INVALID) continue;
      Tbgr p;
      target.getPixel(tx, ty, p);
      getPixelD(c / multiply - fx, r / multiply - fy, p.red, p.green, p.blue, true);
      target.setPixel(tx, ty, percent, p.red, p.green, p.blue);
    }
}

void TrawBitmap24::Draw(TrawBitmap24& target, const TRect& box, double percent) {
  if (box.isEmpty()) return;
  for (int32_t r = std::max(box.top, 0); r < std::min(box.bottom, target.height()); ++r)
    for (int32_t c = std::max(box.left, 0); c < std::min(box.right, target.width()); ++c) {
      const double u = double(c - box.left) / box.width() * fwidth;
      const double v = double(r - box.top) / box.height() * fheight;
      Tbgr p;
      getPixelD(u, v, p);
      if (percent < 100) {
        Tbgr t;
        target.getPixel(c, r, t);
        FadeColour(t, p, percent, p);
      }
      target.setPixel(c, r, p);
    }
}

// ---------------------------------------------------------------- device contexts

void TrawBitmap24::Draw(Tdc* dc, int32_t x, int32_t y) {
  Tdc* src = getBMdc();
  if (dc && src) dc->BitBlt(x, y, fwidth, fheight, src, 0, 0, SRCCOPY);
}

void TrawBitmap24::Draw(Tdc* dc, const TRect& box) {
  Tdc* src = getBMdc();
  if (!dc || !src) return;
  dc->SetStretchBltMode(HALFTONE);
  dc->StretchBlt(box.left, box.top, box.width(), box.height(), src, 0, 0, fwidth, fheight, SRCCOPY);
}

void TrawBitmap24::DrawExtract(Tdc* dc, int32_t x, int32_t y, const TRect& extract) {
  Tdc* src = getBMdc();
  if (!dc || !src) return;
  int32_t sx = extract.left, sy = extract.top, w = extract.width(), hh = extract.height();
  if (x < 0) {
    w += x;
    sx -= x;
    x = 0;
  }
  if (y < 0) {
    hh += y;
    sy -= y;
    y = 0;
  }
  if (w > 0 && hh > 0) dc->BitBlt(x, y, w, hh, src, sx, sy, SRCCOPY);
}

void TrawBitmap24::DrawExtract(Tdc* dc, const TRect& source, const TRect& target) {
  Tdc* src = getBMdc();
  if (!dc || !src) return;
  dc->SetStretchBltMode(HALFTONE);
  dc->StretchBlt(target.left, target.top, target.width(), target.height(), src, source.left,
                 source.top, source.width(), source.height(), SRCCOPY);
}

// ---------------------------------------------------------------- persistence

// Checks the headers and takes the pixels. Accepts bottom-up and top-down
// uncompressed 24-bit files; the pixels start at the header's offset (54 for
// our own files). Anything else, or too few pixel bytes, leaves the bitmap as
// it was and returns false with the cause in err().
bool TrawBitmap24::loadBytes(const uint8_t* data, size_t size) {
  if (size < 54) {
    seterr("not a BMP file: " + std::to_string(size) + " bytes");
    return false;
  }
  TbmFileHeader f;
  TbmInfoHeader ih;
  TbmpHeaders hd;
  const bool bm = readBmpHeaders(data, size, hd);
  fromHeaders(hd, f, ih);
  if (!bm || ih.biSize < 40) {
    seterr("not a BMP file");
    return false;
  }
  if (ih.biBitCount != 24 || ih.biCompression != 0) {
    seterr("not an uncompressed 24-bit BMP (bits " + std::to_string(ih.biBitCount) + ")");
    return false;
  }
  const bool topDown = ih.biHeight < 0;
  const int64_t w = ih.biWidth, hh = topDown ? -int64_t(ih.biHeight) : ih.biHeight;
  const int64_t rl = (w * 3 + 3) / 4 * 4;
  // Each side is checked before the product, which could overflow 64 bits.
  if (w <= 0 || hh <= 0 || rl >= maxImageBytes || hh >= maxImageBytes / rl) {
    seterr("bad BMP size " + std::to_string(w) + " x " + std::to_string(hh));
    return false;
  }
  const size_t offset = f.bfOffBits >= 54 && f.bfOffBits < size ? f.bfOffBits : 54;
  const size_t need = size_t(rl * hh);
  if (size - offset < need) {
    seterr("BMP file cut short");
    return false;
  }
  mem.assign(data + offset, data + offset + need);
  clear();
  fwidth = int32_t(w);
  fheight = int32_t(hh);
  rowL = int32_t(rl);
  fbox = TRect{0, 0, fwidth - 1, fheight - 1};
  fboxPlus = TRect{0, 0, fwidth, fheight};
  fImageSize = int64_t(need);
  fh = f;
  fh.bfSize = uint32_t(54 + need);
  fh.bfOffBits = 54;
  bi = TbmInfo{};
  bi.bmiHeader = ih;
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biHeight = fheight;
  bi.bmiHeader.biSizeImage = uint32_t(need);
  if (!getBMdc()) return false;
  for (int32_t r = 0; r < fheight; ++r) {
    const int32_t stored = topDown ? r : fheight - 1 - r; // index in mem of top-based row r
    std::memcpy(rowPt(r), mem.data() + size_t(stored) * size_t(rowL), size_t(rowL));
  }
  if (onLoad) onLoad(this);
  return true;
}

void TrawBitmap24::loadfromFile(const std::string& filename) {
  if (!r_fileBase::FileExists(filename)) return;
  std::vector<uint8_t> bytes;
  std::string cause;
  if (!readWholeFile(filename, bytes, cause)) {
    seterr(cause);
    return;
  }
  loadBytes(bytes.data(), bytes.size());
}

void TrawBitmap24::loadfromMem(const std::vector<uint8_t>& m) {
  loadBytes(m.data(), m.size());
}

bool TrawBitmap24::saveToMem(std::vector<uint8_t>& m) {
  if (!rawBitmapFits(fImageSize)) {
    seterr(tooLargeText(fwidth, fheight, fImageSize));
    return false;
  }
  try {
    m.assign(size_t(fImageSize) + 54, 0);
    putHeaders(fh, bi.bmiHeader, m.data());
    if (!fpt) return false;
    std::memcpy(m.data() + 54, fpt, size_t(fImageSize));
    return true;
  } catch (const std::exception& e) {
    seterr(e.what());
    return false;
  }
}

void TrawBitmap24::savetofile(const std::string& filename) {
  const std::string folder = r_fileBase::ExtractFilePath(filename);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec) || !fpt) return;
  std::vector<uint8_t> bytes;
  if (saveToMem(bytes) && !writeWholeFile(filename, bytes)) seterr("cannot write " + filename);
}

bool TrawBitmap24::loadFromResource(const std::string& name) {
  // a resource is a file of the program's resource folder: "<name>.bmp", else "<name>"
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
      !osExists())
    return false;
  for (const std::string& file :
       {osFiles().resourcedir + name + ".bmp", osFiles().resourcedir + name}) {
    if (!r_fileBase::FileExists(file)) continue;
    std::vector<uint8_t> bytes;
    std::string cause;
    if (!readWholeFile(file, bytes, cause)) {
      seterr(cause);
      return false;
    }
    return !bytes.empty() && loadBytes(bytes.data(), bytes.size());
  }
  return false;
}

bool TrawBitmap24::saveToClipboard() {
  if (fImageSize <= 0 || !h || !fpt) return false;
  if (!desktopCopyBitmap(*h)) {
    seterr("no clipboard for bitmaps");
    return false;
  }
  return true;
}

// ================================================================ Tbm24

Tbm24::Tbm24() {
  onChangeSize = [this](TzqObject* s) { doChangeSize(s); };
  fonRelease = [this] {
    if (cv) cv->SetHandle(nullptr);
  };
}

Tbm24::~Tbm24() {
  cv.reset();
  fonRelease = nullptr;
}

Tcanvas* Tbm24::getcv() {
  if (!cv) cv = std::make_unique<Tcanvas>();
  if (!cv->Handle()) cv->SetHandle(getBMdc());
  return cv.get();
}

void Tbm24::doChangeSize(TzqObject*) {
  if (cv) cv->SetHandle(getBMdc());
}

void Tbm24::Draw(Tcanvas* c) {
  Draw(c, 0, 0);
}

void Tbm24::Draw(Tcanvas* c, int32_t x, int32_t y) {
  if (c) Draw(c->Handle(), x, y);
}

void Tbm24::DrawExtract(Tcanvas* c, const TRect& source, const TRect& target) {
  if (c) TrawBitmap24::DrawExtract(c->Handle(), source, target);
}

void Tbm24::fillPolygon(const Tpoints& a, const TiList& polys, int32_t opacity) {
  Tcanvas* c = getcv();
  Tdc* d = getBMdc();
  if (!c || !d || a.empty()) return;
  int64_t total = 0;
  for (int32_t n : polys) {
    if (n < 0) return;
    total += n;
  }
  if (polys.size() > 1 && total > int64_t(a.size())) {
    seterr("fillPolygon: ring counts exceed the points");
    return;
  }
  TRect box{a[0].x, a[0].y, a[0].x, a[0].y};
  for (const TPoint& p : a) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width()),
         std::min(box.bottom, height())};
  d->BeginPath();
  if (polys.size() <= 1)
    d->Polygon(a.data(), int32_t(a.size()));
  else
    d->PolyPolygon(a.data(), polys.data(), int32_t(polys.size()));
  d->EndPath();
  d->SelectClipPath(RGN_AND);
  const TColorRef rgb = colorToRGB(c->Brush.Color);
  fillRect(box, Tbgr{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)}, opacity);
  d->SelectClipRgn(nullptr);
}

// ================================================================ TbitmapMono

TbitmapMono::TbitmapMono() : TzqObject("") {}

TbitmapMono::~TbitmapMono() {
  clear();
}

void TbitmapMono::doclear(bool forgetSize) {
  if (customPen && fdc) blackPen();
  customPen = false;
  fdc.reset();
  h.reset();
  fpt = nullptr;
  if (forgetSize) {
    fwidth = 0;
    fheight = 0;
  }
}

void TbitmapMono::clear() {
  doclear(true);
}

void TbitmapMono::init() {
  if (fwidth <= 0 || fheight <= 0) return;
  doclear(false);
  const int64_t rl = (int64_t(fwidth) + 31) / 32 * 4;
  fImageSize = rl * fheight;
  const bool fits = rawBitmapFits(fImageSize);
  rowL = fits ? int32_t(rl) : 0;
  if (!fits) seterr(tooLargeText(fwidth, fheight, fImageSize));
  fh = TbmFileHeader{};
  fh.bfType = bmType;
  fh.bfSize = fits ? uint32_t(62 + fImageSize) : 0;
  fh.bfOffBits = 62;
  bi = TbmInfo{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = fwidth;
  bi.bmiHeader.biHeight = fheight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 1;
  bi.bmiHeader.biSizeImage = fits ? uint32_t(fImageSize) : 0;
}

void TbitmapMono::setwidth(int32_t value) {
  fwidth = value;
  init();
}

void TbitmapMono::setHeight(int32_t value) {
  fheight = value;
  init();
}

void TbitmapMono::setSize(int32_t width, int32_t height) {
  fwidth = width;
  fheight = height;
  init();
}

TdibSection* TbitmapMono::getBitmap() {
  if (!h && fwidth > 0 && fheight > 0 && !rawBitmapFits(fImageSize)) {
    seterr(tooLargeText(fwidth, fheight, fImageSize));
    return nullptr;
  }
  if (!h && fwidth > 0 && fheight > 0) {
    auto d = std::make_unique<TdibSection>();
    if (d->create(fwidth, fheight, 1)) {
      d->palette() = {colours[0] & 0xFFFFFF, colours[1] & 0xFFFFFF};
      h = std::move(d);
      fpt = h->bits();
    } else {
      seterr("cannot make a " + std::to_string(fwidth) + " x " + std::to_string(fheight) + " mask");
    }
  }
  return h.get();
}

Tdc* TbitmapMono::getBMdc() {
  if (!fdc && getBitmap()) fdc = std::make_unique<Tdc>(h.get());
  return fdc.get();
}

void TbitmapMono::fillBlack() {
  if (getBitmap()) std::memset(fpt, 0, size_t(fImageSize));
}

void TbitmapMono::fillWhite() {
  if (getBitmap()) std::memset(fpt, 255, size_t(fImageSize));
}

void TbitmapMono::blackPen() {
  if (Tdc* d = getBMdc()) {
    Tpen p;
    p.colour = clBlack;
    d->SelectPen(p);
    customPen = false;
  }
}

void TbitmapMono::whitePen() {
  if (Tdc* d = getBMdc()) {
    Tpen p;
    p.colour = clWhite;
    d->SelectPen(p);
    customPen = false;
  }
}

void TbitmapMono::blackBrush() {
  if (Tdc* d = getBMdc()) {
    Tbrush b;
    b.colour = clBlack;
    d->SelectBrush(b);
  }
}

void TbitmapMono::whiteBrush() {
  if (Tdc* d = getBMdc()) {
    Tbrush b;
    b.colour = clWhite;
    d->SelectBrush(b);
  }
}

void TbitmapMono::solidPen(int32_t width, int32_t colour) {
  if (Tdc* d = getBMdc()) {
    Tpen p;
    p.width = width;
    p.colour = TColorRef(colour) & 0xFFFFFF;
    d->SelectPen(p);
    customPen = true;
  }
}

bool TbitmapMono::isWhite(int32_t col, int32_t row) const {
  const uint8_t mask = uint8_t(1u << (7 - col % 8));
  return (fpt[size_t(fheight - row - 1) * size_t(rowL) + size_t(col / 8)] & mask) == mask;
}

void TbitmapMono::setPixel(int32_t col, int32_t row, bool white) {
  if (!getBitmap()) return;
  uint8_t& b = fpt[size_t(fheight - row - 1) * size_t(rowL) + size_t(col / 8)];
  const uint8_t mask = uint8_t(1u << (7 - col % 8));
  b = white ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

void TbitmapMono::invert(int32_t col, int32_t row) {
  fpt[size_t(fheight - row - 1) * size_t(rowL) + size_t(col / 8)] ^= uint8_t(1u << (7 - col % 8));
}

bool TbitmapMono::inRange(int32_t col, int32_t row) const {
  return col >= 0 && col < fwidth && row >= 0 && row < fheight;
}

uint8_t* TbitmapMono::getRow(int32_t index) {
  return fpt + size_t(fheight - index - 1) * size_t(rowL);
}

void TbitmapMono::Draw(Tdc* dc, int32_t x, int32_t y) {
  Tdc* src = getBMdc();
  if (dc && src) dc->BitBlt(x, y, fwidth, fheight, src, 0, 0, SRCCOPY);
}

void TbitmapMono::saveToMem(std::vector<uint8_t>& m) {
  if (!rawBitmapFits(fImageSize)) {
    seterr(tooLargeText(fwidth, fheight, fImageSize));
    m.clear();
    return;
  }
  m.assign(size_t(fImageSize) + 62, 0);
  putHeaders(fh, bi.bmiHeader, m.data());
  storeLe32(m.data() + 54, colours[0]);
  storeLe32(m.data() + 58, colours[1]);
  if (fpt) std::memcpy(m.data() + 62, fpt, size_t(fImageSize));
}

void TbitmapMono::savetofile(const std::string& filename) {
  if (!fpt) return;
  std::vector<uint8_t> bytes;
  saveToMem(bytes);
  if (!writeWholeFile(filename, bytes)) seterr("cannot write " + filename);
}

// Takes a bottom-up 1-bit BMP: 62 header bytes, then the rows (from the
// header's pixel offset when it points further on). Other input leaves the
// bitmap cleared and returns false with the cause in err().
bool TbitmapMono::LoadFromMem(const std::vector<uint8_t>& m) {
  clear();
  if (m.size() < 62) {
    seterr("not a 1-bit BMP: " + std::to_string(m.size()) + " bytes");
    return false;
  }
  TbmFileHeader f;
  TbmInfoHeader ih;
  TbmpHeaders hd;
  // A 12-byte core header is refused: only the 40-byte layout is read here.
  const bool bm = readBmpHeaders(m.data(), m.size(), hd) && hd.infoSize != 12;
  fromHeaders(hd, f, ih);
  const int64_t rl = ((int64_t(ih.biWidth) + 7) / 8 + 3) / 4 * 4;
  if (!bm || ih.biBitCount != 1 || ih.biCompression != 0 || ih.biWidth <= 0 || ih.biHeight <= 0 ||
      rl * ih.biHeight >= maxImageBytes) {
    seterr("not a bottom-up 1-bit BMP");
    return false;
  }
  const size_t need = size_t(rl * ih.biHeight);
  const size_t offset = f.bfOffBits > 62 && f.bfOffBits < m.size() ? f.bfOffBits : 62;
  if (m.size() - offset < need) {
    seterr("BMP file cut short");
    return false;
  }
  // The headers kept describe the bitmap as saveToMem writes it: the pixels
  // right after 62 bytes, whatever gap or header size the file had.
  fh = f;
  fh.bfSize = uint32_t(62 + need);
  fh.bfOffBits = 62;
  bi = TbmInfo{};
  bi.bmiHeader = ih;
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biSizeImage = uint32_t(need);
  colours[0] = loadLe32(m.data() + 54);
  colours[1] = loadLe32(m.data() + 58);
  fwidth = ih.biWidth;
  fheight = ih.biHeight;
  rowL = int32_t(rl);
  fImageSize = int64_t(need);
  if (!getBitmap()) return false;
  std::memcpy(fpt, m.data() + offset, need);
  return true;
}

bool TbitmapMono::loadFromfile(const std::string& filename) {
  std::vector<uint8_t> bytes;
  std::string cause;
  if (!readWholeFile(filename, bytes, cause)) {
    clear();
    seterr(cause);
    return false;
  }
  return LoadFromMem(bytes);
}

} // namespace korvane
