// Format detection, probing, reading and writing by format, and the helpers
// shared by the codecs: byte sources, whole-file reads, replacing writes,
// size checks and bitmap conversions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <random>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_internal.h"
#include "platform/core/pl_save.h"

namespace korvane {

using platform::fail;

namespace imaging {

bool TmemSource::read(uint64_t off, void* buf, size_t n) const {
  if (off > flen || n > flen - off) return false;
  if (n) std::memcpy(buf, fdata + off, n);
  return true;
}

TfileSource::~TfileSource() {
  if (ffd >= 0) ::close(ffd);
}

bool TfileSource::open(const std::string& path) {
  if (ffd >= 0) ::close(ffd);
  ffd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (ffd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (fstat(ffd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(ffd);
    ffd = -1;
    return fail("not a readable file: " + path);
  }
  fsize = uint64_t(st.st_size);
  return true;
}

bool TfileSource::read(uint64_t off, void* buf, size_t n) const {
  if (ffd < 0 || off > fsize || n > fsize - off) return false;
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    const ssize_t got = pread(ffd, p, n, off_t(off));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got, off += uint64_t(got), n -= size_t(got);
  }
  return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  TfileSource f;
  if (!f.open(path)) return false;
  if (f.size() > uint64_t(SIZE_MAX / 2)) return fail("file too large: " + path);
  std::vector<uint8_t> data(size_t(f.size()));
  if (!f.read(0, data.data(), data.size())) return fail("cannot read " + path);
  out.swap(data);
  return true;
}

bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (path.empty()) return fail("no file name given");
  std::string why;
  if (!platform::saveFileBytes(
          path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why))
    return fail("cannot write " + path + ": " + why);
  return true;
}

bool checkImageSize(int64_t width, int64_t height, int64_t maxPixels, const char* what) {
  char msg[160];
  if (width <= 0 || height <= 0) {
    std::snprintf(msg, sizeof msg, "%s: bad image size %lld x %lld", what, (long long)width,
                  (long long)height);
    return fail(msg);
  }
  if (width > INT32_MAX || height > INT32_MAX || width * height > maxPixels) {
    std::snprintf(msg, sizeof msg,
                  "%s: image of %lld x %lld pixels is over the limit of %lld pixels", what,
                  (long long)width, (long long)height, (long long)maxPixels);
    return fail(msg);
  }
  return true;
}

bool isGreyRamp(const std::vector<uint32_t>& palette) {
  const size_t n = palette.size();
  if (n < 2 || n > 256) return false;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = uint32_t(i * 255 / (n - 1));
    if (palette[i] != ((v << 16) | (v << 8) | v)) return false;
  }
  return true;
}

bool toBgr24(const TdibSection& src, TdibSection& dst) {
  TdibSection out;
  if (!out.create(src.width(), src.height(), 24)) return false;
  const auto& pal = src.palette();
  for (int32_t y = 0; y < src.height(); ++y) {
    const uint8_t* s = src.scanLine(y);
    uint8_t* d = out.scanLine(y);
    for (int32_t x = 0; x < src.width(); ++x, d += 3) {
      uint32_t q = 0;
      switch (src.bitCount()) {
      case 32:
      case 24: {
        const uint8_t* p = s + size_t(x) * size_t(src.bitCount() / 8);
        d[0] = p[0], d[1] = p[1], d[2] = p[2];
        continue;
      }
      case 8:
        q = s[x] < pal.size() ? pal[s[x]] : 0;
        break;
      default: {
        const size_t i = (s[x >> 3] >> (7 - (x & 7))) & 1;
        q = i < pal.size() ? pal[i] : 0;
      }
      }
      d[0] = uint8_t(q), d[1] = uint8_t(q >> 8), d[2] = uint8_t(q >> 16);
    }
  }
  dst = std::move(out);
  return true;
}

bool cropDib(const TdibSection& src, const TRect& r, TdibSection& dst) {
  TdibSection out;
  if (!out.create(r.width(), r.height(), src.bitCount())) return false;
  out.palette() = src.palette();
  for (int32_t y = 0; y < r.height(); ++y) {
    const uint8_t* s = src.scanLine(r.top + y);
    uint8_t* d = out.scanLine(y);
    if (src.bitCount() >= 8) {
      const size_t bpp = size_t(src.bitCount() / 8);
      std::memcpy(d, s + size_t(r.left) * bpp, size_t(r.width()) * bpp);
    } else {
      for (int32_t x = 0; x < r.width(); ++x) {
        const int32_t sx = r.left + x;
        if ((s[sx >> 3] >> (7 - (sx & 7))) & 1) d[x >> 3] |= uint8_t(0x80 >> (x & 7));
      }
    }
  }
  dst = std::move(out);
  return true;
}

TRect clampWindow(const TRect& window, int32_t width, int32_t height) {
  if (window.isEmpty() && window.left == 0 && window.top == 0) return TRect{0, 0, width, height};
  TRect r = window;
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > width) r.right = width;
  if (r.bottom > height) r.bottom = height;
  if (r.isEmpty()) return TRect{};
  return r;
}

namespace {
constexpr int64_t kEagerBitmapBytes = int64_t(4) << 20; // allocated at once, whatever the claim
constexpr int64_t kBandBytes = int64_t(1) << 20;
constexpr int64_t kBitmapPerBandBytes = 4; // the bitmap is allocated at this ratio to the bands
constexpr int64_t kMaxBitmapBytes = int64_t(1) << 31; // the most TdibSection allocates
} // namespace

bool TrowStore::start(int32_t width, int32_t height, int32_t bitCount, uint8_t fill) {
  fdib.clear();
  fbands.clear();
  fheight = 0;
  fext = nullptr;
  if (width < 1 || height < 1) return fail("bitmap size must be at least 1 x 1");
  if (bitCount != 1 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    return fail("bitmap depth must be 1, 8, 24 or 32 bits");
  if (dibRowBytes(width, bitCount) * height > kMaxBitmapBytes) return fail("bitmap too large");
  fwidth = width, fheight = height, fbitCount = bitCount, ffill = fill;
  frowBytes = dibRowBytes(width, bitCount);
  fbandRows = int32_t(std::clamp<int64_t>(kBandBytes / frowBytes, 1, height));
  if (frowBytes * height <= kEagerBitmapBytes) return toBitmap();
  return true;
}

bool TrowStore::attach(uint8_t* base, int64_t stride, int32_t height) {
  fdib.clear();
  fbands.clear();
  fheight = 0;
  fext = nullptr;
  if (!base || height < 1) return fail("no memory for the rows");
  fext = base, fextStride = stride, fheight = height;
  return true;
}

// Allocates the bitmap and moves the bands into it.
bool TrowStore::toBitmap() {
  TdibSection d;
  if (!d.create(fwidth, fheight, fbitCount)) return false;
  if (ffill) std::memset(d.bits(), ffill, d.sizeBytes());
  for (size_t b = 0; b < fbands.size(); ++b) {
    for (int32_t i = 0; i < fbandRows; ++i) {
      const int64_t y = int64_t(b) * fbandRows + i;
      if (y >= fheight) break;
      std::memcpy(d.scanLine(int32_t(y)), fbands[b].data() + size_t(i) * size_t(frowBytes),
                  size_t(frowBytes));
    }
    std::vector<uint8_t>().swap(fbands[b]);
  }
  fbands.clear();
  fdib = std::move(d);
  return true;
}

uint8_t* TrowStore::row(int32_t y) {
  if (y < 0 || y >= fheight) {
    fail("row outside the bitmap");
    return nullptr;
  }
  if (fext) return fext + y * fextStride;
  if (!fdib.ok()) {
    try {
      while (int64_t(fbands.size()) * fbandRows <= y)
        fbands.emplace_back(size_t(fbandRows) * size_t(frowBytes), ffill);
    } catch (const std::bad_alloc&) {
      fail("out of memory for bitmap rows");
      return nullptr;
    }
    const int64_t held = int64_t(fbands.size()) * fbandRows * frowBytes;
    if (frowBytes * fheight <= held * kBitmapPerBandBytes && !toBitmap()) return nullptr;
  }
  if (fdib.ok()) return fdib.scanLine(y);
  return fbands[size_t(y / fbandRows)].data() + size_t(y % fbandRows) * size_t(frowBytes);
}

bool TrowStore::finish(TdibSection& out) {
  if (fheight < 1 || fext) return fail("no bitmap was started");
  if (!fdib.ok() && !toBitmap()) return false;
  out = std::move(fdib);
  fdib.clear();
  fheight = 0;
  return true;
}

bool finishDecoded(TdibSection& dib, const TimageReadOptions& options) {
  const TRect all{0, 0, dib.width(), dib.height()};
  const TRect r = clampWindow(options.window, dib.width(), dib.height());
  if (r.isEmpty()) return fail("the window lies outside the image");
  if (!(r == all) && !cropDib(dib, r, dib)) return false;
  if (options.force24 && dib.bitCount() != 24 && !toBgr24(dib, dib)) return false;
  return true;
}

} // namespace imaging

using namespace imaging;

namespace {

constexpr uint8_t kPngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Runs a codec step, turning any exception (memory, library) into a recorded failure.
template <class F> bool guarded(const char* what, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return fail(std::string(what) + ": out of memory");
  } catch (const std::exception& e) {
    return fail(std::string(what) + ": " + e.what());
  } catch (...) {
    return fail(std::string(what) + ": unexpected failure");
  }
}

bool probeSource(const Tsource& src, TimageInfo& info) {
  uint8_t head[16] = {};
  const size_t n = size_t(std::min<uint64_t>(src.size(), sizeof head));
  if (!src.read(0, head, n)) return fail("cannot read the image header");
  TimageInfo got;
  bool ok = false;
  switch (detectImageFormat(head, n)) {
  case TimageFormat::bmp:
    ok = probeBmp(src, got);
    break;
  case TimageFormat::png:
    ok = probePng(src, got);
    break;
  case TimageFormat::jpeg:
    ok = probeJpeg(src, got);
    break;
  case TimageFormat::gif:
    ok = probeGif(src, got);
    break;
  case TimageFormat::tiff:
    ok = probeTiff(src, got);
    break;
  default:
    return fail("not an image of a known format");
  }
  if (ok) info = got;
  return ok;
}

bool decodeMemory(const uint8_t* data, size_t len, TdibSection& out,
                  const TimageReadOptions* options, TimageInfo* info) {
  const TimageReadOptions opts = options ? *options : TimageReadOptions{};
  TdibSection dib;
  TimageInfo got;
  bool ok = false;
  switch (detectImageFormat(data, len)) {
  case TimageFormat::bmp:
    ok = decodeBmp(data, len, opts, dib, got);
    break;
  case TimageFormat::png:
    ok = decodePng(data, len, opts, dib, got);
    break;
  case TimageFormat::jpeg:
    ok = decodeJpeg(data, len, opts, dib, got);
    break;
  case TimageFormat::gif:
    ok = decodeGif(data, len, opts, dib, got);
    break;
  case TimageFormat::tiff:
    // The TIFF decoder reads the window block by block and converts itself.
    ok = decodeTiff(data, len, opts, dib, got);
    if (ok) {
      out = std::move(dib);
      if (info) *info = got;
    }
    return ok;
  default:
    return fail("not an image of a known format");
  }
  if (!ok || !finishDecoded(dib, opts)) return false;
  out = std::move(dib);
  if (info) *info = got;
  return true;
}

} // namespace

TimageFormat detectImageFormat(const uint8_t* data, size_t len) {
  if (!data) return TimageFormat::unknown;
  if (len >= 8 && std::memcmp(data, kPngSig, 8) == 0) return TimageFormat::png;
  if (len >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return TimageFormat::jpeg;
  if (len >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return TimageFormat::gif;
  if (len >= 4 &&
      ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
       (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43))))
    return TimageFormat::tiff;
  if (len >= 14 && data[0] == 'B' && data[1] == 'M') return TimageFormat::bmp;
  return TimageFormat::unknown;
}

TimageFormat detectImageFormat(const std::string& path) {
  TfileSource f;
  if (!f.open(path)) return TimageFormat::unknown;
  uint8_t head[16] = {};
  const size_t n = size_t(std::min<uint64_t>(f.size(), sizeof head));
  if (!f.read(0, head, n)) return TimageFormat::unknown;
  return detectImageFormat(head, n);
}

const char* imageFormatName(TimageFormat format) {
  switch (format) {
  case TimageFormat::bmp:
    return "bmp";
  case TimageFormat::png:
    return "png";
  case TimageFormat::jpeg:
    return "jpeg";
  case TimageFormat::gif:
    return "gif";
  case TimageFormat::tiff:
    return "tiff";
  default:
    return "unknown";
  }
}

bool probeImage(const std::string& path, TimageInfo& info) {
  return guarded("probe image", [&] {
    TfileSource f;
    return f.open(path) && probeSource(f, info);
  });
}

bool probeImageMemory(const uint8_t* data, size_t len, TimageInfo& info) {
  return guarded("probe image", [&] {
    if (!data) return fail("no image data");
    return probeSource(TmemSource(data, len), info);
  });
}

bool readImage(const std::string& path, TdibSection& out, const TimageReadOptions* options,
               TimageInfo* info) {
  return guarded("read image", [&] {
    std::vector<uint8_t> data;
    if (!readWholeFile(path, data)) return false;
    return decodeMemory(data.data(), data.size(), out, options, info);
  });
}

bool readImageMemory(const uint8_t* data, size_t len, TdibSection& out,
                     const TimageReadOptions* options, TimageInfo* info) {
  return guarded("read image", [&] {
    if (!data) return fail("no image data");
    return decodeMemory(data, len, out, options, info);
  });
}

bool encodeImage(TimageFormat format, const TdibSection& bm, std::vector<uint8_t>& out,
                 const TimageWriteOptions* options) {
  return guarded("encode image", [&] {
    if (!bm.ok()) return fail("the bitmap to encode is empty");
    const TimageWriteOptions opts = options ? *options : TimageWriteOptions{};
    std::vector<uint8_t> bytes;
    bool ok = false;
    switch (format) {
    case TimageFormat::bmp:
      ok = encodeBmp(bm, opts, bytes);
      break;
    case TimageFormat::png:
      ok = encodePng(bm, opts, bytes);
      break;
    case TimageFormat::jpeg:
      ok = encodeJpeg(bm, opts, bytes);
      break;
    case TimageFormat::tiff:
      ok = encodeTiff(bm, opts, bytes);
      break;
    case TimageFormat::gif:
      ok = encodeGif(bm, opts, bytes);
      break;
    default:
      return fail(std::string("no encoder for the format ") + imageFormatName(format));
    }
    if (ok) out.swap(bytes);
    return ok;
  });
}

bool writeImage(const std::string& path, TimageFormat format, const TdibSection& bm,
                const TimageWriteOptions* options) {
  std::vector<uint8_t> bytes;
  if (!encodeImage(format, bm, bytes, options)) return false;
  return guarded("write image", [&] { return replaceFile(path, bytes); });
}

bool writeBmp(const std::string& path, const TdibSection& bm, const TimageWriteOptions* options) {
  return writeImage(path, TimageFormat::bmp, bm, options);
}
bool writePng(const std::string& path, const TdibSection& bm, const TimageWriteOptions* options) {
  return writeImage(path, TimageFormat::png, bm, options);
}
bool writeJpeg(const std::string& path, const TdibSection& bm, const TimageWriteOptions* options) {
  return writeImage(path, TimageFormat::jpeg, bm, options);
}
bool writeTiff(const std::string& path, const TdibSection& bm, const TimageWriteOptions* options) {
  return writeImage(path, TimageFormat::tiff, bm, options);
}
bool writeGif(const std::string& path, const TdibSection& bm, const TimageWriteOptions* options) {
  return writeImage(path, TimageFormat::gif, bm, options);
}

} // namespace korvane
