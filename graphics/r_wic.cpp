// Image access: TwicBase, Twic2 (decoding and extracts), Twic (opening,
// extracts, pixels, drawing, copying out, saving), BMload, BMsave, imageTypeOf.
#include "graphics/r_wic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_bmSmooth.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_view.h"
#include "platform/core/pl_error.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

std::unique_ptr<TwicBase> gwicBase;

TimageFormat formatOfType(int32_t type) {
  switch (type) {
  case file_bmp:
    return TimageFormat::bmp;
  case file_tiff:
    return TimageFormat::tiff;
  case file_jpeg:
    return TimageFormat::jpeg;
  case file_png:
    return TimageFormat::png;
  default:
    return TimageFormat::unknown;
  }
}

std::string platformCause() {
  const std::string e = platform::lastError();
  return e.empty() ? std::string("unknown cause") : e;
}

// Row length of an extract: width x 3 for colour, whole bytes of the bits
// rounded up to a multiple of 4 for 1 bit.
int32_t extractRowLength(int32_t width, bool mono) {
  return mono ? ((width + 7) / 8 + 3) / 4 * 4 : width * 3;
}

// Luminance threshold of the 1-bit conversion: at or above it a pixel is white.
constexpr int32_t kWhiteLevel = 128;

// Copies a bitmap of any depth into buf as top-down rows of BGR or 1 bit.
void copyRows(const TdibSection& d, bool mono, int32_t rowL, std::vector<uint8_t>& buf) {
  const int32_t w = d.width(), h = d.height();
  if (buf.size() < size_t(rowL) * size_t(h)) buf.resize(size_t(rowL) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = buf.data() + size_t(y) * size_t(rowL);
    const uint8_t* in = d.scanLine(y);
    if (!mono) {
      if (d.bitCount() == 24) {
        std::memcpy(out, in, size_t(w) * 3);
      } else if (d.bitCount() == 32) {
        for (int32_t x = 0; x < w; ++x) std::memcpy(out + x * 3, in + x * 4, 3);
      } else {
        for (int32_t x = 0; x < w; ++x) {
          const TColorRef c = d.pixel(x, y);
          out[x * 3] = uint8_t(c >> 16);
          out[x * 3 + 1] = uint8_t(c >> 8);
          out[x * 3 + 2] = uint8_t(c);
        }
      }
    } else {
      std::memset(out, 0, size_t(rowL));
      for (int32_t x = 0; x < w; ++x) {
        const TColorRef c = d.pixel(x, y);
        const int32_t lum = (int32_t(c & 0xFF) * 299 + int32_t((c >> 8) & 0xFF) * 587 +
                             int32_t((c >> 16) & 0xFF) * 114) /
                            1000;
        if (lum >= kWhiteLevel) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
      }
    }
  }
}

// Copies a rectangle of a decoded image into a new bitmap of the same depth.
bool cropDib(const TdibSection& src, const TRect& r, TdibSection& out) {
  if (!out.create(r.width(), r.height(), src.bitCount())) return false;
  out.palette() = src.palette();
  const int32_t bpp = src.bitCount();
  for (int32_t y = 0; y < r.height(); ++y) {
    const uint8_t* in = src.scanLine(r.top + y);
    uint8_t* o = out.scanLine(y);
    if (bpp >= 8) {
      std::memcpy(o, in + size_t(r.left) * (bpp / 8), size_t(r.width()) * (bpp / 8));
    } else {
      std::memset(o, 0, size_t(out.rowBytes()));
      for (int32_t x = 0; x < r.width(); ++x) {
        const int32_t sx = r.left + x;
        if (in[sx >> 3] & (0x80 >> (sx & 7))) o[x >> 3] |= uint8_t(0x80 >> (x & 7));
      }
    }
  }
  return true;
}

// The image replaces the file only once it is encoded and written in full: a
// failed save leaves the old file as it was.
bool encodeTo(const std::string& name, TimageFormat f, const TdibSection& d) {
  return writeImage(name, f, d);
}

} // namespace

// ---------------------------------------------------------------------------
TwicBase::TwicBase()
    : bm(std::make_unique<Tbitmap>()), mono(std::make_unique<Tbitmap>(1, 1, pf1bit)),
      smooth(std::make_unique<TbmSmooth>()) {}

TwicBase::~TwicBase() = default;

TwicBase& wicBaseGet() {
  if (!gwicBase) gwicBase = std::make_unique<TwicBase>();
  return *gwicBase;
}

void wicBaseFree() {
  gwicBase.reset();
}

int32_t imageTypeOf(const std::string& name) {
  const int32_t t = getfiletype(name);
  if (t != 0 || name.size() < 3) return t;
  std::string e = name.substr(name.size() - 3);
  asciiLowerInPlace(e);
  if (e == "png") return file_png;
  if (e == "gif") return file_gif;
  return 0;
}

// ---------------------------------------------------------------------------
Twic2::Twic2(const std::string& name) {
  setproc("create");
  ProcGuard g(*this);
  TimageInfo info;
  if (!probeImage(name, info)) {
    seterr("cannot read \"" + name + "\": " + platformCause());
    g.fail();
    return;
  }
  fformat = int32_t(info.format);
  if (info.format == TimageFormat::tiff) {
    ftiff = std::make_unique<TtiffReader>();
    if (!ftiff->open(name)) {
      seterr("cannot open TIFF \"" + name + "\": " + platformCause());
      g.fail();
      return;
    }
    fwidth = ftiff->info().width;
    fheight = ftiff->info().height;
    readNoData();
  } else {
    fimage = std::make_unique<TdibSection>();
    if (!readImage(name, *fimage)) {
      seterr("cannot decode \"" + name + "\": " + platformCause());
      g.fail();
      return;
    }
    fwidth = fimage->width();
    fheight = fimage->height();
  }
  fok = true;
}

Twic2::Twic2(const uint8_t* data, size_t len) {
  setproc("create");
  ProcGuard g(*this);
  const TimageFormat f = detectImageFormat(data, len);
  fformat = int32_t(f);
  if (f == TimageFormat::tiff) {
    ftiff = std::make_unique<TtiffReader>();
    if (!ftiff->openMemory(data, len)) {
      seterr("cannot open TIFF image: " + platformCause());
      g.fail();
      return;
    }
    fwidth = ftiff->info().width;
    fheight = ftiff->info().height;
  } else {
    fimage = std::make_unique<TdibSection>();
    if (!readImageMemory(data, len, *fimage)) {
      seterr("cannot decode image: " + platformCause());
      g.fail();
      return;
    }
    fwidth = fimage->width();
    fheight = fimage->height();
  }
  fok = true;
}

Twic2::~Twic2() = default;

void Twic2::readNoData() {
  fnoData = -1;
  std::string text;
  if (!ftiff || !ftiff->tagText(42113, text)) return; // GDAL_NODATA
  const TimageInfo& i = ftiff->info();
  if (i.bitsPerSample != 8 || i.hasAlpha ||
      (i.colour != TimageColour::grey && i.colour != TimageColour::rgb))
    return;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !(v >= 0 && v <= 255) || v != std::floor(v)) return;
  const int32_t k = int32_t(v);
  fnoData = k | (k << 8) | (k << 16);
}

bool Twic2::window(const TRect& r, bool mono, TdibSection& out) {
  if (ftiff) {
    TimageReadOptions o;
    o.force24 = !mono;
    if (!ftiff->readWindow(r, out, &o)) {
      seterr("cannot read TIFF window: " + platformCause());
      return false;
    }
    return true;
  }
  if (!fimage) return false;
  if (!cropDib(*fimage, r, out)) {
    seterr("no memory for the extract");
    return false;
  }
  return true;
}

int32_t Twic2::getExtract(int32_t left, int32_t top, int32_t right, int32_t bottom, bool mono) {
  if (!fok) return -1;
  const TRect r{std::max(left, 0), std::max(top, 0), std::min(right, fwidth),
                std::min(bottom, fheight)};
  if (r.isEmpty()) return -1;
  const int32_t rowL = extractRowLength(r.width(), mono);
  TwicBase& base = wicBaseGet();
  // Whole-image 24-bit sources copy straight into the buffer.
  if (fimage && fimage->bitCount() == 24 && !mono) {
    if (base.buf.size() < size_t(rowL) * size_t(r.height()))
      base.buf.resize(size_t(rowL) * size_t(r.height()));
    for (int32_t y = 0; y < r.height(); ++y)
      std::memcpy(base.buf.data() + size_t(y) * size_t(rowL),
                  fimage->scanLine(r.top + y) + size_t(r.left) * 3, size_t(rowL));
    return rowL;
  }
  // 24-bit TIFF pages decode straight into the buffer, each tile once.
  if (ftiff && !mono && ftiff->readsAs24()) {
    if (int64_t(r.width()) * r.height() > kDefaultMaxImagePixels) {
      seterr("the TIFF window is too large to read");
      return -1;
    }
    try {
      if (base.buf.size() < size_t(rowL) * size_t(r.height()))
        base.buf.resize(size_t(rowL) * size_t(r.height()));
    } catch (const std::bad_alloc&) {
      seterr("no memory for the extract");
      return -1;
    }
    if (!ftiff->readWindowBgr(r, base.buf.data(), rowL)) {
      seterr("cannot read TIFF window: " + platformCause());
      return -1;
    }
    return rowL;
  }
  TdibSection part;
  if (!window(r, mono, part)) return -1;
  copyRows(part, mono, rowL, base.buf);
  return rowL;
}

int32_t Twic2::blockHeight() const {
  if (!ftiff) return 0;
  if (ftiff->tileHeight() > 0) return ftiff->tileHeight();
  std::vector<double> rps;
  constexpr uint16_t kRowsPerStrip = 278;
  if (!ftiff->tagNumbers(kRowsPerStrip, rps) || rps.empty() || !(rps[0] >= 1)) return fheight;
  return int32_t(std::min(rps[0], double(std::max(fheight, 1))));
}

bool Twic2::decodeAll() {
  if (fimage) return true;
  if (!ftiff) return false;
  auto d = std::make_unique<TdibSection>();
  if (!ftiff->read(*d)) {
    seterr("cannot read TIFF: " + platformCause());
    return false;
  }
  fimage = std::move(d);
  return true;
}

bool Twic2::SaveAs(const std::string& name) {
  setproc("SaveAs");
  ProcGuard g(*this);
  if (!fok || !decodeAll()) return g.fail();
  TimageFormat f = formatOfType(imageTypeOf(name));
  if (f == TimageFormat::unknown) f = TimageFormat(fformat);
  if (!encodeTo(name, f, *fimage)) {
    seterr("cannot write \"" + name + "\": " + platformCause());
    return g.fail();
  }
  return true;
}

bool Twic2::SaveAs(std::vector<uint8_t>& out, int32_t typeCode) {
  setproc("SaveAs");
  ProcGuard g(*this);
  if (!fok || !decodeAll()) return g.fail();
  TimageFormat f = formatOfType(typeCode);
  if (f == TimageFormat::unknown) f = TimageFormat(fformat);
  if (f == TimageFormat::gif) f = TimageFormat::png; // no GIF encoder: PNG keeps every pixel
  if (!encodeImage(f, *fimage, out)) {
    seterr("cannot encode: " + platformCause());
    return g.fail();
  }
  return true;
}

// ---------------------------------------------------------------------------
Twic::Twic(const std::string& name) {
  init();
  if (!name.empty()) changeFile(name);
}

Twic::Twic(const std::vector<uint8_t>* mem, int32_t typeCode) {
  init();
  changeMem(mem, typeCode);
}

Twic::Twic(Tbitmap& bitmap) {
  init();
  fromBitmap(bitmap.Dib(), file_bmp);
  if (bitmap.Dib().bitCount() == 1) {
    fdepth = 1;
    mono = true;
  }
}

Twic::Twic(TrawBitmap24& bitmap) {
  init();
  TdibSection* d = bitmap.getBitmap();
  if (d) fromBitmap(*d, 0);
}

Twic::~Twic() {
  release();
}

void Twic::init() {
  wicBaseGet();
}

void Twic::fromBitmap(const TdibSection& dib, int32_t typeCode) {
  ftype = typeCode;
  fwidth = dib.width();
  fheight = dib.height();
  fdepth = 24;
  fmp = 1;
  fx1 = fy1 = 0;
  fx2 = fwidth;
  fy2 = fheight;
  fcalibrated = false;
  fbmMem = std::make_unique<std::vector<uint8_t>>();
  if (!dib.ok() || !encodeImage(TimageFormat::bmp, dib, *fbmMem)) {
    seterr("cannot store the bitmap: " + platformCause());
    fbmMem.reset();
    return;
  }
  fmem = fbmMem.get();
}

// The memory image of a bitmap stays until another source replaces it, so a
// bitmap image can still be read after release.
void Twic::release() {
  wic2.reset();
}

void Twic::changeFile(const std::string& name) {
  release();
  fbmMem.reset();
  fmem = nullptr;
  fname = name;
  ftype = imageTypeOf(name);
  int32_t w = fwidth, h = fheight, d = fdepth;
  bool ok = false;
  switch (ftype) {
  case file_bmp:
    ok = GetBmpSize(name, w, h, d);
    break;
  case file_tiff:
    ok = GetTifSize(name, w, h, d);
    break;
  case file_jpeg:
    ok = GetJPGSize(name, w, h);
    d = 24;
    break;
  case file_png:
    ok = GetPNGSize(name, w, h);
    d = 24;
    break;
  default: {
    TimageInfo info;
    ok = probeImage(name, info);
    w = info.width, h = info.height, d = info.bitDepth;
  }
  }
  if (ok) {
    fwidth = w;
    fheight = std::abs(h);
    fdepth = d;
  } else {
    seterr("cannot read the header of \"" + name + "\": " + imageFileError());
  }
  int32_t cw = fwidth, ch = fheight;
  fcalibrated = getCalibration(name, fx1, fy1, fx2, fy2, fmp, cw, ch);
  // A georeference that is present but cannot be honoured (rotated) is reported.
  if (!fcalibrated && !imageFileError().empty()) seterr(imageFileError());
}

void Twic::changeMem(const std::vector<uint8_t>* mem, int32_t typeCode) {
  release();
  fbmMem.reset();
  fname.clear();
  fmem = mem;
  ftype = typeCode;
  if (!mem || mem->empty()) return;
  TimageInfo info;
  if (probeImageMemory(mem->data(), mem->size(), info)) {
    fwidth = info.width;
    fheight = info.height;
    fdepth = (typeCode == file_bmp || typeCode == file_tiff) ? info.bitDepth : 24;
  } else {
    seterr("cannot read the image header: " + platformCause());
  }
}

void Twic::setCalibration(double x1, double y1, double x2, double y2, double mp) {
  fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2, fmp = mp;
  fcalibrated = true;
}

void Twic::setSize(int32_t width, int32_t height) {
  fwidth = width;
  fheight = height;
}

int32_t Twic::noDataColour() {
  return ensureDecoder() ? wic2->noDataColour() : -1;
}

bool Twic::ensureDecoder() {
  if (wic2 && wic2->ok()) return true;
  if (!fname.empty())
    wic2 = std::make_unique<Twic2>(fname);
  else if (fmem && !fmem->empty())
    wic2 = std::make_unique<Twic2>(fmem->data(), fmem->size());
  else
    return false;
  if (!wic2->ok()) {
    seterr(wic2->err());
    wic2.reset();
    return false;
  }
  return true;
}

bool Twic::doGetBuf(int32_t left, int32_t top, int32_t right, int32_t bottom, bool monoBits) {
  setproc("doGetBuf");
  ProcGuard g(*this);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, fwidth);
  bottom = std::min(bottom, fheight);
  // Compared before subtracting: an image of no size, or a box off it, gives
  // no extract whatever the edges.
  if (right <= left || bottom <= top) {
    wid = hei = 0;
    return g.fail();
  }
  wid = right - left;
  hei = bottom - top;
  if (!ensureDecoder()) return g.fail();
  // A header that disagrees with the decoded image: keep to what was decoded.
  wid = std::min(wid, wic2->width() - left);
  hei = std::min(hei, wic2->height() - top);
  if (wid <= 0 || hei <= 0) {
    wid = hei = 0;
    seterr("the image is smaller than its header says");
    return g.fail();
  }
  const int32_t r = wic2->getExtract(left, top, left + wid, top + hei, monoBits);
  if (r < 0) {
    seterr(wic2->err());
    wid = hei = 0;
    return g.fail();
  }
  rowL = r;
  fmonoExtract = monoBits;
  return true;
}

bool Twic::getBuf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return doGetBuf(left, top, right, bottom, false);
}

Tbitmap* Twic::toWork(bool monoBits) {
  TwicBase& base = wicBaseGet();
  Tbitmap& bm = monoBits ? *base.mono : *base.bm;
  if (forceActualSize || bm.Width() < wid || bm.Height() < hei)
    bm.SetSize(forceActualSize ? wid : std::max(bm.Width(), wid),
               forceActualSize ? hei : std::max(bm.Height(), hei));
  if (bm.Empty()) return nullptr;
  const size_t n = monoBits ? size_t((wid + 7) / 8) : size_t(wid) * 3;
  for (int32_t y = 0; y < hei; ++y) {
    uint8_t* row = bm.ScanLine(y);
    if (!row) return nullptr;
    std::memcpy(row, base.buf.data() + size_t(y) * size_t(rowL), n);
  }
  return &bm;
}

Tbitmap* Twic::getImage(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!doGetBuf(left, top, right, bottom, false)) return nullptr;
  return toWork(false);
}

Tbitmap* Twic::getImage() {
  wicBaseGet().bm->SetSize(fwidth, fheight);
  return getImage(0, 0, fwidth, fheight);
}

Tbitmap* Twic::getMonoImage(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!doGetBuf(left, top, right, bottom, true)) return nullptr;
  return toWork(true);
}

Tbitmap* Twic::getMonoImage() {
  wicBaseGet().mono->SetSize(fwidth, fheight);
  return getMonoImage(0, 0, fwidth, fheight);
}

bool Twic::getPixel(int32_t col, int32_t row, uint8_t& r, uint8_t& g, uint8_t& b) const {
  const std::vector<uint8_t>& buf = wicBaseGet().buf;
  if (col < 0 || row < 0 || col >= wid || row >= hei) return false;
  if (buf.size() < size_t(rowL) * size_t(hei)) return false;
  if (fmonoExtract) {
    const bool set = buf[size_t(row) * size_t(rowL) + size_t(col / 8)] & (0x80 >> (col % 8));
    r = g = b = set ? 255 : 0;
    return true;
  }
  const uint8_t* p = buf.data() + size_t(row) * size_t(rowL) + size_t(col) * 3;
  b = p[0], g = p[1], r = p[2];
  return true;
}

bool Twic::getPixel(int32_t col, int32_t row, Tbgr& c) const {
  if (mono || fmonoExtract) return false;
  return getPixel(col, row, c.red, c.green, c.blue);
}

void Twic::getPixelD(double col, double row, Tbgr& c) const {
  const double fc0 = std::floor(col), fr0 = std::floor(row);
  const double fc = col - fc0, fr = row - fr0;
  const int32_t c0 = int32_t(fc0), r0 = int32_t(fr0);
  const double wts[4] = {(1 - fc) * (1 - fr), fc * (1 - fr), (1 - fc) * fr, fc * fr};
  double sum[3] = {0, 0, 0}, wsum = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t r, g, b;
    if (!getPixel(c0 + (i & 1), r0 + (i >> 1), r, g, b)) continue;
    sum[0] += wts[i] * b, sum[1] += wts[i] * g, sum[2] += wts[i] * r;
    wsum += wts[i];
  }
  if (wsum == 0) {
    c = Tbgr{255, 255, 255};
    return;
  }
  auto ch = [&](double v) { return uint8_t(std::min(255.0, std::nearbyint(v / wsum))); };
  c = Tbgr{ch(sum[0]), ch(sum[1]), ch(sum[2])};
}

// Each screen pixel whose centre lies on the image takes the image at that
// centre: the exact fractional source position, not a rounded source
// rectangle, so the image sits where its georeference puts it at every zoom
// (as every GIS places it). Only the source pixels under the view, with the
// filter's margin, are decoded. The view's rotation is not applied.
void Twic::getPixelD(double col, double row, uint8_t& r, uint8_t& g, uint8_t& b) const {
  Tbgr c;
  getPixelD(col, row, c);
  r = c.red, g = c.green, b = c.blue;
}

double Twic::pixelHeight() const {
  const double h = fheight > 0 ? (fy2 - fy1) / fheight : 0;
  return h > 0 ? h : fmp;
}

bool Twic::Draw(Tview& view) {
  const double l = std::max(view.leftx(), fx1), r = std::min(view.rightx(), fx2);
  const double b = std::max(view.bottomy(), fy1), t = std::min(view.topy(), fy2);
  if (!(l < r && b < t)) return false;
  if (fwidth <= 0 || fheight <= 0 || view.width() <= 0 || view.height() <= 0) return true;
  const double pmx = (fx2 - fx1) / fwidth, pmy = (fy2 - fy1) / fheight; // ground size of a pixel
  const double vmx = view.mp(), vmy = (view.topy() - view.bottomy()) / view.height();
  if (!(pmx > 0) || !(pmy > 0) || !(vmx > 0) || !(vmy > 0)) return true;
  // Screen columns and rows whose centres lie on the image, within the view.
  const double sxA = view.box.left + (fx1 - view.leftx()) / vmx;
  const double sxB = view.box.left + (fx2 - view.leftx()) / vmx;
  const double syA = view.box.top + (view.topy() - fy2) / vmy;
  const double syB = view.box.top + (view.topy() - fy1) / vmy;
  auto firstCentre = [](double edge, int32_t lo, int32_t hi) {
    return int32_t(std::clamp(std::ceil(edge - 0.5), double(lo), double(hi)));
  };
  TRect target{firstCentre(sxA, view.box.left, view.box.right),
               firstCentre(syA, view.box.top, view.box.bottom),
               firstCentre(sxB, view.box.left, view.box.right),
               firstCentre(syB, view.box.top, view.box.bottom)};
  if (target.isEmpty()) return true;
  // Source position (image pixels from its top-left corner) of screen edge 0.
  const double du = vmx / pmx, dv = vmy / pmy;
  const double u0 = (view.leftx() - fx1) / pmx + (target.left - view.box.left) * du;
  const double v0 = (fy2 - view.topy()) / pmy + (target.top - view.box.top) * dv;
  // The source pixels the filter reaches: its radius beyond the sampled span.
  const double ru = std::max(1.0, du) + 1, rv = std::max(1.0, dv) + 1;
  const double uEnd = u0 + target.width() * du, vEnd = v0 + target.height() * dv;
  const TRect src{int32_t(std::max(0.0, std::floor(u0 - ru))),
                  int32_t(std::max(0.0, std::floor(v0 - rv))),
                  int32_t(std::min(double(fwidth), std::ceil(uEnd + ru))),
                  int32_t(std::min(double(fheight), std::ceil(vEnd + rv)))};
  if (!ensureDecoder()) return true;
  // Keep to what the decoder holds where a header claims more.
  const TRect win{src.left, src.top, std::min(src.right, wic2->width()),
                  std::min(src.bottom, wic2->height())};
  if (win.isEmpty()) return true;
  // The window is decoded a band of rows at a time while it is resampled, so
  // that it is never held whole; bands end on strip or tile boundaries, so
  // that each block is decoded once.
  const int32_t blockH = wic2->blockHeight();
  const int32_t band = blockH >= TbmSmooth::kSampledBand ? blockH
                       : blockH > 0 ? (TbmSmooth::kSampledBand + blockH - 1) / blockH * blockH
                                    : TbmSmooth::kSampledBand;
  const TbmSmooth::TsampledRows rowsOf = [&](int32_t first, int32_t maxCount, int32_t& count,
                                             int32_t& rl) -> const uint8_t* {
    int32_t n = maxCount;
    if (blockH > 0) {
      const int32_t end = (win.top + first + n) / blockH * blockH - win.top;
      if (end > first) n = end - first;
    }
    if (!getBuf(win.left, win.top + first, win.right, win.top + first + n)) return nullptr;
    if (wid != win.width() || hei != n) return nullptr;
    count = n;
    rl = rowL;
    return wicBaseGet().buf.data();
  };
  TbmSmooth& sm = *wicBaseGet().smooth;
  // The image's NoData pixels leave the view as it was, for this draw.
  struct TkeepNoData {
    int32_t& field;
    int32_t kept;
    ~TkeepNoData() { field = kept; }
  } keepNoData{sm.mask().m.noData, sm.mask().m.noData};
  if (wic2->noDataColour() >= 0) sm.mask().m.noData = wic2->noDataColour();
  const double eu0 = u0 - win.left, ev0 = v0 - win.top;
  const int32_t sw = win.width(), sh = win.height();
  TdibSection* dib = view.bm24() ? view.bm24()->getBitmap()
                     : view.bm() ? &view.bm()->Dib()
                                 : nullptr;
  if (dib && dib->bitCount() == 24) {
    sm.DrawSampled(*dib, target, rowsOf, band, sw, sh, eu0, du, ev0, dv);
  } else if (view.canvas && view.canvas->Handle()) {
    // Through a work bitmap holding what the canvas shows there, so that the
    // mask blends with it.
    TdibSection work(target.width(), target.height(), 24);
    if (!work.ok()) return true;
    Tdc wdc(&work);
    wdc.BitBlt(0, 0, target.width(), target.height(), view.canvas->Handle(), target.left,
               target.top, SRCCOPY);
    const TRect at{0, 0, target.width(), target.height()};
    const TRect keepView = sm.mask().viewBox;
    sm.mask().viewBox.left -= target.left;
    sm.mask().viewBox.top -= target.top;
    sm.DrawSampled(work, at, rowsOf, band, sw, sh, eu0, du, ev0, dv);
    sm.mask().viewBox = keepView;
    view.canvas->Handle()->BitBlt(target.left, target.top, target.width(), target.height(), &wdc, 0,
                                  0, SRCCOPY);
  }
  return true;
}

// Draws straight from the shared buffer, without a further copy of the
// extract into the work bitmap.
bool Twic::Draw(Tcanvas& canvas, const TRect& source, const TRect& target) {
  if (target.isEmpty() || !getBuf(source.left, source.top, source.right, source.bottom))
    return false;
  wicBaseGet().smooth->Draw(canvas, target, wicBaseGet().buf.data(), rowL, wid, hei);
  return true;
}

bool Twic::DrawExtract(Tcanvas& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Tbitmap* w = getImage(left, top, right, bottom);
  if (!w || !canvas.Handle()) return false;
  return canvas.Handle()->BitBlt(0, 0, wid, hei, w->Canvas().Handle(), 0, 0, SRCCOPY);
}

bool Twic::DrawExtract(Tbitmap& bm, const TRect& target, const TRect& source) {
  if (target.isEmpty() || !getBuf(source.left, source.top, source.right, source.bottom))
    return false;
  wicBaseGet().smooth->Draw(bm, target, wicBaseGet().buf.data(), rowL, wid, hei);
  return true;
}

bool Twic::DrawExtract(Tbm24& bm, const TRect& target, const TRect& source) {
  if (target.isEmpty() || !getBuf(source.left, source.top, source.right, source.bottom))
    return false;
  wicBaseGet().smooth->Draw(bm, target, wicBaseGet().buf.data(), rowL, wid, hei);
  return true;
}

TRect Twic::BitmapToBox(Tcanvas& canvas, const TRect& box) {
  const int32_t bw = box.width(), bh = box.height();
  if (bw < 20 || bh < 20 || fwidth <= 0 || fheight <= 0) return TRect{};
  const double aspect = double(fwidth) / fheight, boxAspect = double(bw) / bh;
  char ratios[64];
  std::snprintf(ratios, sizeof ratios, "%.2f %.2f", aspect, boxAspect);
  log(ratios);
  TRect r = box;
  if (aspect > boxAspect) {
    const double h = bw / aspect;
    const int32_t shift = int32_t(std::nearbyint((bh - h) / 2));
    r.top += shift;
    r.bottom -= shift;
  } else {
    const double w = aspect * bh;
    const int32_t shift = int32_t(std::nearbyint((bw - w) / 2));
    r.left += shift;
    r.right -= shift;
  }
  forceActualSize = true;
  log("getImage");
  Tbitmap* w = getImage();
  log("gotImage");
  forceActualSize = false;
  if (!w) return TRect{};
  wicBaseGet().smooth->Draw(canvas, r, *w, w->Width(), w->Height());
  log("drawn");
  return r;
}

bool Twic::getAsBm(Tbitmap& bm) {
  if (mono) {
    Tbitmap* w = getMonoImage();
    if (!w) return false;
    bm.SetPixelFormat(pf1bit);
    bm.SetSize(fwidth, fheight);
    for (int32_t y = 0; y < hei; ++y)
      std::memcpy(bm.ScanLine(y), w->ScanLine(y), size_t((wid + 7) / 8));
    return true;
  }
  Tbitmap* w = getImage();
  if (!w) return false;
  bm.SetPixelFormat(pf24bit);
  bm.SetSize(fwidth, fheight);
  for (int32_t y = 0; y < hei; ++y) std::memcpy(bm.ScanLine(y), w->ScanLine(y), size_t(wid) * 3);
  return true;
}

bool Twic::getAsBm(TrawBitmap24& bm) {
  return getAsBm(bm, 0, 0, fwidth, fheight);
}

bool Twic::getAsBm(TrawBitmap24& bm, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!getBuf(left, top, right, bottom)) return false;
  bm.setsize(wid, hei);
  const std::vector<uint8_t>& buf = wicBaseGet().buf;
  for (int32_t y = 0; y < hei; ++y) {
    uint8_t* row = bm.rowPt(y);
    if (!row) return false;
    std::memcpy(row, buf.data() + size_t(y) * size_t(rowL), size_t(wid) * 3);
  }
  return true;
}

bool Twic::SaveAs(const std::string& name) {
  setproc("SaveAs");
  ProcGuard g(*this);
  if (!ensureDecoder()) return g.fail();
  if (!wic2->SaveAs(name)) {
    seterr(wic2->err());
    return g.fail();
  }
  if (fcalibrated && !MakeWorldFile(name, fwidth, fheight, fx1, fy1, fmp, pixelHeight()) &&
      !worldFileName(name).empty()) {
    seterr("cannot write the world file: " + imageFileError());
    return g.fail();
  }
  return true;
}

bool Twic::SaveAs(const std::string& name, int32_t left, int32_t top, int32_t right,
                  int32_t bottom) {
  setproc("SaveAs");
  ProcGuard g(*this);
  forceActualSize = true;
  Tbitmap* w = getImage(left, top, right, bottom);
  forceActualSize = false;
  if (!w) return g.fail();
  TimageFormat f = formatOfType(imageTypeOf(name));
  if (f == TimageFormat::unknown) f = TimageFormat::bmp;
  if (!encodeTo(name, f, w->Dib())) {
    seterr("cannot write \"" + name + "\": " + platformCause());
    return g.fail();
  }
  if (fcalibrated) {
    const int32_t l = std::max(left, 0), b = std::min(bottom, fheight);
    const double mpy = pixelHeight();
    if (!MakeWorldFile(name, wid, hei, fx1 + l * fmp, fy2 - b * mpy, fmp, mpy) &&
        !worldFileName(name).empty()) {
      seterr("cannot write the world file: " + imageFileError());
      return g.fail();
    }
  }
  return true;
}

bool Twic::SaveAs(std::vector<uint8_t>& out, int32_t typeCode) {
  setproc("SaveAs");
  ProcGuard g(*this);
  if (!ensureDecoder()) return g.fail();
  if (!wic2->SaveAs(out, typeCode)) {
    seterr(wic2->err());
    return g.fail();
  }
  return true;
}

// ---------------------------------------------------------------------------
bool BMload(Tbitmap& bm, const std::string& name) {
  TdibSection d;
  if (!readImage(name, d)) return false;
  const TpixelFormat pf = d.bitCount() == 1    ? pf1bit
                          : d.bitCount() == 8  ? pf8bit
                          : d.bitCount() == 32 ? pf32bit
                                               : pf24bit;
  bm.SetPixelFormat(pf);
  if (!bm.SetSize(d.width(), d.height())) return false;
  TdibSection& t = bm.Dib();
  if (t.bitCount() != d.bitCount() || t.rowBytes() != d.rowBytes()) return false;
  t.palette() = d.palette();
  std::memcpy(t.bits(), d.bits(), std::min(t.sizeBytes(), d.sizeBytes()));
  return true;
}

bool BMsave(Tbitmap& bm, const std::string& name) {
  TimageFormat f = formatOfType(imageTypeOf(name));
  if (f == TimageFormat::unknown) f = TimageFormat::bmp;
  return encodeTo(name, f, bm.Dib());
}

bool BMsave(TrawBitmap24& bm, const std::string& name) {
  TdibSection* d = bm.getBitmap();
  if (!d) return false;
  TimageFormat f = formatOfType(imageTypeOf(name));
  if (f == TimageFormat::unknown) f = TimageFormat::bmp;
  return encodeTo(name, f, *d);
}

} // namespace korvane
