// TIFF: probe and tag access by the shared directory walk (layout in
// tiff_tags.h), pixels through libtiff block by block (TtiffReader,
// decodeTiff), and encoding (encodeTiff).
//
// libtiff reports errors through the handler given when a file is opened;
// ours records the text so that the failing call can hand it to platform::fail.
#include <tiffio.h>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_internal.h"
#include "platform/imaging/tiff_tags.h"

namespace korvane {

using platform::fail;
using namespace imaging;

namespace {

// ---- our own directory walk -------------------------------------------------

constexpr int kMaxPages = 65536;
constexpr uint64_t kMaxTagBytes = uint64_t(64) << 20;
constexpr tmsize_t kMaxLibtiffAlloc = tmsize_t(1) << 30;
// Largest decoded strip or tile we allocate: a window of a page whose blocks
// claim more is refused rather than claiming that much memory.
constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 30;
// A strip, tile or row buffer up to this size is allocated on the page's word;
// a larger one only when the bytes stored for its block could unpack to it.
constexpr uint64_t kEagerBlockBytes = uint64_t(16) << 20;
// Most a compressed block is taken to unpack to, per stored byte: above the
// bounds of deflate (1032), LZW (under 4096 bytes per 9-bit code) and PackBits
// (64), and of JPEG spending at least one bit per 8 x 8 block.
constexpr uint64_t kMaxUnpackRatio = 4096;

using TiffEntry = TtiffEntry;
using TiffDir = TtiffDirectory;

// The shared directory walk with the codec's own rules on top: a directory
// must lie after the header and hold 1 to 65,535 entries, a tag's values are
// read whole up to kMaxTagBytes, and the main chain ends quietly at a loop or
// a bad link once one directory was read.
class TiffParser {
public:
  explicit TiffParser(const Tsource& s) : w(s) {}

  // Reads the header; false with the cause.
  bool header(uint64_t& firstDir) {
    if (!w.header()) return false;
    firstDir = w.firstDirectory();
    return true;
  }

  bool directory(uint64_t off, TiffDir& dir) {
    if (off < 8) return fail("TIFF: directory offset lies outside the file");
    if (!w.directory(off, dir)) return false;
    if (dir.entries.empty() || dir.entries.size() > 65535)
      return fail("TIFF: bad directory entry count");
    return true;
  }

  // Offsets of every directory in the main chain (loops and bad links end it).
  bool chain(std::vector<uint64_t>& offsets) {
    uint64_t off = 0;
    if (!header(off)) return false;
    std::set<uint64_t> seen;
    while (off != 0 && offsets.size() < size_t(kMaxPages) && seen.insert(off).second) {
      TiffDir d;
      if (!directory(off, d)) {
        if (offsets.empty()) return false;
        break;
      }
      offsets.push_back(off);
      off = d.next;
    }
    if (offsets.empty()) return fail("TIFF: no image directory");
    return true;
  }

  bool numbers(const TiffEntry& e, std::vector<double>& v) const {
    const int sz = tiffTypeSize(e.type);
    if (!sz || e.count > kMaxTagBytes / uint64_t(sz)) return false;
    return w.numbers(e, v);
  }

  bool text(const TiffEntry& e, std::string& s) const {
    if (e.type != 2 || e.count > kMaxTagBytes) return false;
    if (!w.valueBytes(e, s)) return false;
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return true;
  }

  TtiffTagWalker w;
};

const TiffEntry* findEntry(const TiffDir& d, uint16_t tag) {
  for (const auto& e : d.entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

// A tag's first number as an integer in [lo, hi]: dflt when the tag is absent
// or holds no number, false when it is NaN or out of range. The range is
// tested before converting: converting NaN or a value beyond the integer's
// range is undefined.
bool intTag(const TiffParser& p, const TiffDir& d, uint16_t tag, int64_t lo, int64_t hi,
            int64_t dflt, int64_t& out) {
  const TiffEntry* e = findEntry(d, tag);
  std::vector<double> v;
  if (!e || !p.numbers(*e, v) || v.empty()) {
    out = dflt;
    return true;
  }
  if (!(v[0] >= double(lo) && v[0] <= double(hi))) return false;
  out = int64_t(v[0]);
  return true;
}

// As intTag, with dflt also for a value out of range.
int64_t intOr(const TiffParser& p, const TiffDir& d, uint16_t tag, int64_t lo, int64_t hi,
              int64_t dflt) {
  int64_t x = dflt;
  return intTag(p, d, tag, lo, hi, dflt, x) ? x : dflt;
}

// Size, depth and colour of a directory from its tags.
bool infoFromDir(const TiffParser& p, const TiffDir& d, TimageInfo& ii) {
  ii.format = TimageFormat::tiff;
  int64_t w = 0, h = 0, bps = 0, spp = 0;
  if (!intTag(p, d, TIFFTAG_IMAGEWIDTH, 1, INT32_MAX, 0, w) ||
      !intTag(p, d, TIFFTAG_IMAGELENGTH, 1, INT32_MAX, 0, h) || w < 1 || h < 1)
    return fail("TIFF: bad or missing image size");
  ii.width = int32_t(w), ii.height = int32_t(h);
  if (!intTag(p, d, TIFFTAG_BITSPERSAMPLE, 1, 64, 1, bps) ||
      !intTag(p, d, TIFFTAG_SAMPLESPERPIXEL, 1, 64, 1, spp))
    return fail("TIFF: bad bits per sample or samples per pixel");
  ii.bitsPerSample = int32_t(bps), ii.channels = int32_t(spp);
  ii.bitDepth = ii.bitsPerSample * ii.channels;
  const int photometric = int(intOr(p, d, TIFFTAG_PHOTOMETRIC, 0, 65535, -1));
  const int compression = int(intOr(p, d, TIFFTAG_COMPRESSION, 0, 65535, 1));
  const int extra = int(intOr(p, d, TIFFTAG_EXTRASAMPLES, 0, 65535, 0));
  const bool alpha = findEntry(d, TIFFTAG_EXTRASAMPLES) && (extra == 1 || extra == 2);
  ii.hasAlpha = alpha;
  ii.tiled = findEntry(d, TIFFTAG_TILEWIDTH) != nullptr;
  switch (photometric) {
  case PHOTOMETRIC_MINISWHITE:
  case PHOTOMETRIC_MINISBLACK:
    ii.colour = ii.bitsPerSample == 1 && ii.channels == 1 ? TimageColour::bilevel
                : alpha                                   ? TimageColour::greyAlpha
                                                          : TimageColour::grey;
    break;
  case PHOTOMETRIC_RGB:
    ii.colour = alpha ? TimageColour::rgba : TimageColour::rgb;
    break;
  case PHOTOMETRIC_PALETTE:
    ii.colour = TimageColour::palette;
    break;
  case PHOTOMETRIC_SEPARATED:
    ii.colour = TimageColour::cmyk;
    break;
  case PHOTOMETRIC_YCBCR:
    ii.colour = compression == COMPRESSION_JPEG ? TimageColour::rgb : TimageColour::ycbcr;
    break;
  default:
    ii.colour = ii.channels == 1
                    ? (ii.bitsPerSample == 1 ? TimageColour::bilevel : TimageColour::grey)
                    : TimageColour::unknown;
  }
  return true;
}

// ---- libtiff over memory ----------------------------------------------------

struct MemFile {
  const uint8_t* data = nullptr;       // reading
  std::vector<uint8_t>* out = nullptr; // writing
  uint64_t size = 0;
  uint64_t pos = 0;
};

tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  if (n <= 0 || m->pos >= m->size) return 0;
  const uint64_t take = std::min<uint64_t>(uint64_t(n), m->size - m->pos);
  const uint8_t* from = m->out ? m->out->data() : m->data;
  std::memcpy(buf, from + m->pos, size_t(take));
  m->pos += take;
  return tmsize_t(take);
}

tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  if (!m->out || n < 0) return -1;
  const auto* b = static_cast<const uint8_t*>(buf);
  try {
    if (m->pos == m->out->size()) {
      // appending, the common case: no zero fill before the copy
      m->out->insert(m->out->end(), b, b + n);
    } else {
      if (m->pos + uint64_t(n) > m->out->size()) m->out->resize(size_t(m->pos + uint64_t(n)));
      std::memcpy(m->out->data() + m->pos, b, size_t(n));
    }
  } catch (...) {
    return -1;
  }
  m->pos += uint64_t(n);
  m->size = m->out->size();
  return n;
}

toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemFile*>(h);
  uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
  const int64_t delta = int64_t(off);
  if (delta < 0 && uint64_t(-delta) > base) return toff_t(-1);
  m->pos = base + uint64_t(delta);
  return m->pos;
}

int memClose(thandle_t) {
  return 0;
}
toff_t memSize(thandle_t h) {
  return static_cast<MemFile*>(h)->size;
}

int memMap(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<MemFile*>(h);
  if (m->out || !m->data) return 0;
  *base = const_cast<uint8_t*>(m->data);
  *size = m->size;
  return 1;
}
void memUnmap(thandle_t, void*, toff_t) {}

// Records libtiff's errors for the handle that reported them; warnings are dropped.
int recordError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* text = static_cast<std::string*>(user);
  char msg[512];
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  if (text && text->empty())
    *text = std::string("TIFF: ") + (module ? std::string(module) + ": " : "") + msg;
  return 1;
}
// Warnings are dropped, except a codec's "Premature EOF": libtiff pads the
// rows the data does not reach and reports success, but the image is
// truncated. Its text goes to the string given when the file was opened.
int recordTruncation(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* text = static_cast<std::string*>(user);
  if (!text || !text->empty() || std::strncmp(fmt, "Premature EOF", 13) != 0) return 1;
  char msg[512];
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  *text = std::string("TIFF: ") + (module ? std::string(module) + ": " : "") + msg;
  return 1;
}

// Errors that libtiff reports outside any handle go nowhere rather than to stderr.
void quietGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

struct OpenOptions {
  TIFFOpenOptions* opts = nullptr;
  explicit OpenOptions(std::string* errors, std::string* truncation = nullptr) {
    quietGlobalHandlers();
    opts = TIFFOpenOptionsAlloc();
    if (!opts) return;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, recordError, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, recordTruncation, truncation);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxLibtiffAlloc);
  }
  ~OpenOptions() {
    if (opts) TIFFOpenOptionsFree(opts);
  }
};

// ---- pixel layouts ----------------------------------------------------------

enum class Kind { bilevel, index8, rgb, greyAlpha, rgbaImage };

struct Layout {
  uint32_t width = 0, height = 0;
  uint16_t bps = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  bool tiled = false;
  uint32_t blockW = 0, blockH = 0; // tile size, or image width and rows per strip
  Kind kind = Kind::index8;
  bool minIsWhite = false;
  bool alpha = false;      // an alpha sample follows the colour samples
  bool assocAlpha = false; // colours are premultiplied by alpha
  int colourSamples = 1;
  int outBits = 8;
  std::vector<uint32_t> palette;
};

uint32_t sampleAt(const uint8_t* row, uint64_t index, int bps) {
  switch (bps) {
  case 8:
    return row[index];
  case 16: {
    uint16_t v;
    std::memcpy(&v, row + index * 2, 2);
    return v;
  }
  default: {
    const uint64_t bit = index * uint64_t(bps);
    const uint32_t byte = row[bit >> 3];
    return (byte >> (8 - bps - int(bit & 7))) & ((1u << bps) - 1);
  }
  }
}

uint8_t to8(uint32_t v, int bps) {
  if (bps == 8) return uint8_t(v);
  if (bps == 16) return uint8_t(v >> 8);
  const uint32_t max = (1u << bps) - 1;
  return uint8_t((v * 255 + max / 2) / max);
}

// Runs a reader step, turning an exception (memory) into a recorded failure.
template <class F> bool guardedTiff(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return fail("TIFF: out of memory");
  } catch (const std::exception& e) {
    return fail(std::string("TIFF: ") + e.what());
  }
}

} // namespace

// ---- TtiffReader ------------------------------------------------------------

struct TtiffReader::Impl {
  TIFF* tif = nullptr;
  std::unique_ptr<Tsource> src; // for our own tag walk
  std::unique_ptr<MemFile> mem; // memory handle of openMemory
  std::string errors;           // libtiff's first error since the last clear
  std::string truncation;       // a codec's report of data that end early, since the last clear
  int64_t maxPixels = kDefaultMaxImagePixels;
  int32_t pages = 0;
  int32_t page = -1;
  TimageInfo info;
  TiffDir dir;
  Layout layout;
  bool layoutOk = false;
  std::string layoutError;
  int64_t blocks = 0;

  ~Impl() { closeTif(); }
  void closeTif() {
    if (tif) TIFFClose(tif);
    tif = nullptr;
  }
  bool libFail(const char* what) {
    std::string text = errors.empty() ? std::string("TIFF: ") + what : errors;
    errors.clear();
    return fail(text);
  }
  bool afterOpen();
  bool selectPage(int32_t p);
  bool makeLayout();
  bool mayAllocate(uint32_t block, uint64_t alloc, uint64_t bytes, const char* what);
  bool readBlocks(const TRect& r, TrowStore& out);
};

bool TtiffReader::Impl::afterOpen() {
  if (!tif) return libFail("cannot open the file");
  const tdir_t n = TIFFNumberOfDirectories(tif);
  pages = int32_t(std::min<tdir_t>(n, tdir_t(kMaxPages)));
  if (pages < 1) return fail("TIFF: no image directory");
  return selectPage(0);
}

bool TtiffReader::Impl::selectPage(int32_t p) {
  if (p < 0 || p >= pages) return fail("TIFF: no such page");
  errors.clear();
  if (p != int32_t(TIFFCurrentDirectory(tif)) && !TIFFSetDirectory(tif, tdir_t(p)))
    return libFail("cannot read the page directory");
  TiffParser parser(*src);
  uint64_t first = 0;
  if (!parser.header(first) || !parser.directory(TIFFCurrentDirOffset(tif), dir)) return false;
  TimageInfo ii;
  if (!infoFromDir(parser, dir, ii)) return false;
  ii.pages = pages;
  info = ii;
  page = p;
  layoutOk = makeLayout();
  if (!layoutOk) {
    layoutError = platform::lastError();
    platform::clearLastError();
  }
  return true;
}

bool TtiffReader::Impl::makeLayout() {
  Layout L;
  uint16_t compression = COMPRESSION_NONE, sampleFormat = SAMPLEFORMAT_UINT;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &L.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &L.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &L.bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &L.spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &L.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &L.photometric))
    L.photometric = L.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  if (L.width < 1 || L.height < 1) return fail("TIFF: bad image size");
  L.tiled = TIFFIsTiled(tif);
  if (L.tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &L.blockW);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &L.blockH);
    if (L.blockW < 1 || L.blockH < 1) return fail("TIFF: bad tile size");
  } else {
    uint32_t rps = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    L.blockW = L.width;
    L.blockH = rps < 1 || rps > L.height ? L.height : rps;
  }
  if (L.photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    L.photometric = PHOTOMETRIC_RGB;
  }
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  const int colourSamples = L.photometric == PHOTOMETRIC_RGB ? 3 : 1;
  if (extraCount > 0 && extra && L.spp > colourSamples &&
      (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA)) {
    L.alpha = true;
    L.assocAlpha = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  L.colourSamples = colourSamples;
  const bool uintSamples = sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID;
  const bool bpsOk = L.bps == 1 || L.bps == 2 || L.bps == 4 || L.bps == 8 || L.bps == 16;

  if (uintSamples && bpsOk &&
      (L.photometric == PHOTOMETRIC_MINISBLACK || L.photometric == PHOTOMETRIC_MINISWHITE)) {
    L.minIsWhite = L.photometric == PHOTOMETRIC_MINISWHITE;
    if (L.bps == 1 && L.spp == 1) {
      L.kind = Kind::bilevel, L.outBits = 1;
      L.palette =
          L.minIsWhite ? std::vector<uint32_t>{0xFFFFFF, 0} : std::vector<uint32_t>{0, 0xFFFFFF};
    } else if (L.alpha && L.spp >= 2) {
      L.kind = Kind::greyAlpha, L.outBits = 32;
    } else {
      L.kind = Kind::index8, L.outBits = 8;
      for (uint32_t i = 0; i < 256; ++i) L.palette.push_back((i << 16) | (i << 8) | i);
    }
  } else if (uintSamples && bpsOk && L.bps <= 8 && L.photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
      return fail("TIFF: palette image without a colour map");
    const size_t n = size_t(1) << L.bps;
    // Some writers store 8-bit colour maps; 16-bit ones have values above 255.
    bool eight = true;
    for (size_t i = 0; i < n; ++i)
      if (r[i] > 255 || g[i] > 255 || b[i] > 255) eight = false;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t rr = eight ? r[i] : r[i] >> 8, gg = eight ? g[i] : g[i] >> 8,
                     bb = eight ? b[i] : b[i] >> 8;
      L.palette.push_back((rr << 16) | (gg << 8) | bb);
    }
    L.kind = L.bps == 1 ? Kind::bilevel : Kind::index8;
    L.outBits = L.bps == 1 ? 1 : 8;
  } else if (uintSamples && (L.bps == 8 || L.bps == 16) && L.photometric == PHOTOMETRIC_RGB &&
             L.spp >= 3) {
    L.kind = Kind::rgb, L.outBits = L.alpha ? 32 : 24;
  } else {
    char emsg[1024] = {};
    if (!TIFFRGBAImageOK(tif, emsg))
      return fail(std::string("TIFF: unsupported pixel layout: ") + emsg);
    L.kind = Kind::rgbaImage, L.outBits = L.alpha ? 32 : 24;
    if (L.photometric == PHOTOMETRIC_SEPARATED && L.spp > 4) L.outBits = 24;
  }
  layout = L;
  return true;
}

namespace {

// Reorders n 3-byte RGB pixels to BGR. On x86 processors with SSSE3 four
// pixels go at a time through one byte shuffle: 16 bytes are loaded and
// stored while six or more pixels remain, so neither reaches past the n
// pixels, and the 4 bytes stored beyond the four are rewritten next.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) void rgbToBgrSsse3(const uint8_t* s, uint8_t* d, uint32_t n) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
  uint32_t i = 0;
  for (; i + 6 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * size_t(i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * size_t(i)), _mm_shuffle_epi8(v, order));
  }
  for (; i < n; ++i) d[3 * i] = s[3 * i + 2], d[3 * i + 1] = s[3 * i + 1], d[3 * i + 2] = s[3 * i];
}
#endif

void rgbToBgr(const uint8_t* s, uint8_t* d, uint32_t n) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    rgbToBgrSsse3(s, d, n);
    return;
  }
#endif
  for (uint32_t i = 0; i < n; ++i)
    d[3 * i] = s[3 * i + 2], d[3 * i + 1] = s[3 * i + 1], d[3 * i + 2] = s[3 * i];
}

// Swaps the first and third bytes of n 4-byte pixels (BGRA to RGBA and back).
void bgraToRgba(const uint8_t* s, uint8_t* d, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, s += 4, d += 4)
    d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
}

// Converts pixels [x0, x0 + n) of one block row into an output row at column ox.
// rows[s] is the block row of sample plane s (rows[0] alone when interleaved).
void convertRow(const Layout& L, const uint8_t* const* rows, uint32_t x0, uint32_t n, uint8_t* out,
                uint32_t ox) {
  const bool sep = L.planar == PLANARCONFIG_SEPARATE;
  const int spp = L.spp;
  auto sample = [&](uint32_t x, int s) -> uint32_t {
    return sep ? sampleAt(rows[s], x, L.bps) : sampleAt(rows[0], uint64_t(x) * spp + s, L.bps);
  };
  switch (L.kind) {
  case Kind::bilevel: {
    uint32_t i = 0;
    if (!sep && spp == 1 && L.bps == 1 && (x0 & 7) == 0 && (ox & 7) == 0) {
      // Whole bytes of bits are the output's bits as they are.
      std::memcpy(out + (ox >> 3), rows[0] + (x0 >> 3), n >> 3);
      i = n & ~7u;
    }
    for (; i < n; ++i) {
      const uint32_t v = sample(x0 + i, 0);
      const uint32_t ox1 = ox + i;
      if (v)
        out[ox1 >> 3] |= uint8_t(0x80 >> (ox1 & 7));
      else
        out[ox1 >> 3] &= uint8_t(~(0x80 >> (ox1 & 7)));
    }
    break;
  }
  case Kind::index8:
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t v = sample(x0 + i, 0);
      if (L.photometric == PHOTOMETRIC_PALETTE)
        out[ox + i] = uint8_t(v);
      else {
        const uint8_t g = to8(v, L.bps);
        out[ox + i] = L.minIsWhite ? uint8_t(255 - g) : g;
      }
    }
    break;
  case Kind::greyAlpha:
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t g = to8(sample(x0 + i, 0), L.bps);
      const uint8_t a = to8(sample(x0 + i, 1), L.bps);
      if (L.minIsWhite) g = uint8_t(255 - g);
      if (L.assocAlpha && a) g = uint8_t(std::min(255, g * 255 / a));
      uint8_t* d = out + size_t(ox + i) * 4;
      d[0] = d[1] = d[2] = g, d[3] = a;
    }
    break;
  case Kind::rgb: {
    if (!sep && L.bps == 8 && !L.alpha) {
      // 8-bit interleaved colour: reorder RGB to BGR, skipping extra samples.
      const uint8_t* s = rows[0] + size_t(x0) * size_t(spp);
      uint8_t* d = out + size_t(ox) * 3;
      if (spp == 3) {
        rgbToBgr(s, d, n);
      } else {
        for (uint32_t i = 0; i < n; ++i, s += spp, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
      }
      break;
    }
    const int bpp = L.alpha ? 4 : 3;
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t c[3] = {to8(sample(x0 + i, 0), L.bps), to8(sample(x0 + i, 1), L.bps),
                      to8(sample(x0 + i, 2), L.bps)};
      uint8_t* d = out + size_t(ox + i) * size_t(bpp);
      if (L.alpha) {
        const uint8_t a = to8(sample(x0 + i, 3), L.bps);
        if (L.assocAlpha && a)
          for (auto& v : c) v = uint8_t(std::min(255, v * 255 / a));
        d[3] = a;
      }
      d[0] = c[2], d[1] = c[1], d[2] = c[0];
    }
    break;
  }
  case Kind::rgbaImage:
    break;
  }
}

} // namespace

// Whether a buffer of `alloc` bytes may be allocated for decoding a block
// whose samples take `bytes` once unpacked: at once up to kEagerBlockBytes,
// beyond that only when the bytes stored for the block could unpack to them.
// False with the cause recorded.
bool TtiffReader::Impl::mayAllocate(uint32_t block, uint64_t alloc, uint64_t bytes,
                                    const char* what) {
  if (alloc <= kEagerBlockBytes) return true;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const uint64_t ratio = compression == COMPRESSION_NONE ? 1 : kMaxUnpackRatio;
  int err = 0;
  const uint64_t stored = TIFFGetStrileByteCountWithErr(tif, block, &err);
  if (!err && stored <= UINT64_MAX / ratio && stored * ratio >= bytes) return true;
  char msg[200];
  std::snprintf(msg, sizeof msg, "TIFF: %llu stored bytes cannot hold a %s of %llu bytes",
                (unsigned long long)(err ? 0 : stored), what, (unsigned long long)bytes);
  return fail(msg);
}

bool TtiffReader::Impl::readBlocks(const TRect& r, TrowStore& out) {
  const Layout& L = layout;
  const bool sep = L.planar == PLANARCONFIG_SEPARATE && L.spp > 1;
  const int planes = sep ? L.spp : 1;
  blocks = 0;
  errors.clear();
  truncation.clear();
  auto cutShort = [&] {
    if (truncation.empty()) return false;
    fail(truncation);
    truncation.clear();
    return true;
  };
  auto blockAt = [&](uint32_t bx, uint32_t by, int s) {
    return L.tiled ? TIFFComputeTile(tif, bx, by, 0, uint16_t(s))
                   : TIFFComputeStrip(tif, by, uint16_t(s));
  };
  const uint32_t firstX = uint32_t(r.left) / L.blockW * L.blockW,
                 firstY = uint32_t(r.top) / L.blockH * L.blockH;
  if (L.kind == Kind::rgbaImage) {
    const uint64_t rasterBytes = uint64_t(L.blockW) * L.blockH * 4;
    if (rasterBytes > kMaxBlockBytes) return fail("TIFF: a strip or tile is too large to decode");
    // The raster takes 4 bytes a pixel, whatever the samples take.
    const uint64_t samples =
        L.tiled ? uint64_t(TIFFTileSize64(tif))
                : uint64_t(TIFFVStripSize64(tif, std::min(L.blockH, L.height - firstY)));
    if (!mayAllocate(blockAt(firstX, firstY, 0), rasterBytes, samples, "strip or tile"))
      return false;
    std::vector<uint32_t> raster(size_t(L.blockW) * L.blockH);
    const int bpp = L.outBits / 8;
    for (uint32_t by = firstY; by < uint32_t(r.bottom); by += L.blockH) {
      for (uint32_t bx = firstX; bx < uint32_t(r.right); bx += L.blockW) {
        const uint32_t rowsIn = L.tiled ? L.blockH : std::min(L.blockH, L.height - by);
        const int ok = L.tiled ? TIFFReadRGBATileExt(tif, bx, by, raster.data(), 1)
                               : TIFFReadRGBAStripExt(tif, by, raster.data(), 1);
        if (!ok) return libFail("cannot decode a block");
        if (cutShort()) return false;
        ++blocks;
        const uint32_t y0 = std::max<uint32_t>(by, uint32_t(r.top)),
                       y1 = std::min<uint32_t>(by + L.blockH, uint32_t(r.bottom));
        const uint32_t x0 = std::max<uint32_t>(bx, uint32_t(r.left)),
                       x1 = std::min<uint32_t>(bx + L.blockW, uint32_t(r.right));
        for (uint32_t y = y0; y < y1; ++y) {
          // The raster's origin is its lower-left corner.
          const uint32_t* src = raster.data() + size_t(rowsIn - 1 - (y - by)) * L.blockW;
          uint8_t* d = out.row(int32_t(y) - r.top);
          if (!d) return false;
          for (uint32_t x = x0; x < x1; ++x) {
            const uint32_t px = src[x - bx];
            uint8_t* p = d + size_t(x - uint32_t(r.left)) * size_t(bpp);
            p[0] = uint8_t(TIFFGetB(px)), p[1] = uint8_t(TIFFGetG(px)),
            p[2] = uint8_t(TIFFGetR(px));
            if (bpp == 4) p[3] = uint8_t(TIFFGetA(px));
          }
        }
      }
    }
    return true;
  }

  const uint64_t rowBytes = (uint64_t(L.blockW) * uint64_t(sep ? 1 : L.spp) * L.bps + 7) / 8;
  const uint64_t blockBytes = rowBytes * L.blockH;
  const tmsize_t libSize = L.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  if (libSize <= 0 || uint64_t(libSize) < blockBytes)
    return libFail("block size does not match the layout");
  std::vector<const uint8_t*> rows(static_cast<size_t>(planes));

  // A large interleaved strip is read row by row: no buffer for the whole
  // strip, and memory for the bitmap grows with the rows that decode.
  if (!L.tiled && !sep && uint64_t(libSize) > kEagerBlockBytes) {
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    if (lineSize <= 0 || uint64_t(lineSize) < rowBytes)
      return libFail("row size does not match the layout");
    if (!mayAllocate(blockAt(0, firstY, 0), uint64_t(lineSize), uint64_t(lineSize), "row"))
      return false;
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    rows[0] = line.data();
    int64_t lastStrip = -1;
    // Rows go in order from the start of the strip: most codecs cannot skip.
    for (uint32_t y = firstY; y < uint32_t(r.bottom); ++y) {
      if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return libFail("cannot decode a row");
      if (cutShort()) return false;
      if (int64_t(y / L.blockH) != lastStrip) ++blocks, lastStrip = int64_t(y / L.blockH);
      if (y < uint32_t(r.top)) continue;
      uint8_t* d = out.row(int32_t(y) - r.top);
      if (!d) return false;
      convertRow(L, rows.data(), uint32_t(r.left), uint32_t(r.width()), d, 0);
    }
    return true;
  }

  if (uint64_t(libSize) > kMaxBlockBytes)
    return fail("TIFF: a strip or tile is too large to decode");
  const uint64_t firstBytes =
      L.tiled ? uint64_t(libSize) : rowBytes * std::min(L.blockH, L.height - firstY);
  if (!mayAllocate(blockAt(firstX, firstY, 0), uint64_t(libSize), firstBytes,
                   L.tiled ? "tile" : "strip"))
    return false;
  std::vector<std::vector<uint8_t>> buf(static_cast<size_t>(planes));
  for (auto& b : buf) b.resize(size_t(libSize));
  for (uint32_t by = firstY; by < uint32_t(r.bottom); by += L.blockH) {
    for (uint32_t bx = firstX; bx < uint32_t(r.right); bx += L.blockW) {
      for (int s = 0; s < planes; ++s) {
        tmsize_t got = 0;
        if (L.tiled)
          got = TIFFReadEncodedTile(tif, blockAt(bx, by, s), buf[size_t(s)].data(), libSize);
        else
          got = TIFFReadEncodedStrip(tif, blockAt(bx, by, s), buf[size_t(s)].data(), libSize);
        if (got < 0) return libFail("cannot decode a block");
        if (cutShort()) return false;
        ++blocks;
      }
      const uint32_t y0 = std::max<uint32_t>(by, uint32_t(r.top)),
                     y1 = std::min<uint32_t>(by + L.blockH, uint32_t(r.bottom));
      const uint32_t x0 = std::max<uint32_t>(bx, uint32_t(r.left)),
                     x1 = std::min<uint32_t>(bx + L.blockW, uint32_t(r.right));
      for (uint32_t y = y0; y < y1; ++y) {
        for (int s = 0; s < planes; ++s)
          rows[size_t(s)] = buf[size_t(s)].data() + size_t(y - by) * rowBytes;
        uint8_t* d = out.row(int32_t(y) - r.top);
        if (!d) return false;
        convertRow(L, rows.data(), x0 - bx, x1 - x0, d, x0 - uint32_t(r.left));
      }
    }
  }
  return true;
}

TtiffReader::TtiffReader() : fimpl(std::make_unique<Impl>()) {}
TtiffReader::~TtiffReader() = default;

bool TtiffReader::open(const std::string& path, int64_t maxPixels) {
  return guardedTiff([&] {
    close();
    auto file = std::make_unique<TfileSource>();
    if (!file->open(path)) return false;
    Impl& m = *fimpl;
    m.src = std::move(file);
    m.maxPixels = maxPixels;
    {
      OpenOptions o(&m.errors, &m.truncation);
      // "m": read with read(), not a memory map that a shrinking file would break.
      m.tif = TIFFOpenExt(path.c_str(), "rm", o.opts);
    }
    if (!m.afterOpen()) {
      close();
      return false;
    }
    return true;
  });
}

bool TtiffReader::openMemory(const uint8_t* data, size_t len, int64_t maxPixels) {
  return guardedTiff([&] {
    close();
    if (!data) return fail("TIFF: no data");
    Impl& m = *fimpl;
    m.src = std::make_unique<TmemSource>(data, len);
    m.mem = std::make_unique<MemFile>();
    m.mem->data = data, m.mem->size = len;
    m.maxPixels = maxPixels;
    {
      TiffParser check(*m.src);
      uint64_t first = 0;
      if (!check.header(first)) return false;
    }
    {
      OpenOptions o(&m.errors, &m.truncation);
      m.tif = TIFFClientOpenExt("memory", "r", m.mem.get(), memRead, memWrite, memSeek, memClose,
                                memSize, memMap, memUnmap, o.opts);
    }
    if (!m.afterOpen()) {
      close();
      return false;
    }
    return true;
  });
}

void TtiffReader::close() {
  Impl& m = *fimpl;
  m.closeTif();
  m.src.reset();
  m.mem.reset();
  m.errors.clear();
  m.pages = 0, m.page = -1;
  m.info = TimageInfo{};
  m.dir = TiffDir{};
  m.layoutOk = false;
  m.blocks = 0;
}

bool TtiffReader::isOpen() const {
  return fimpl->tif != nullptr;
}
int32_t TtiffReader::pageCount() const {
  return fimpl->pages;
}
int32_t TtiffReader::page() const {
  return fimpl->page;
}
const TimageInfo& TtiffReader::info() const {
  return fimpl->info;
}
int64_t TtiffReader::lastBlocksRead() const {
  return fimpl->blocks;
}

bool TtiffReader::setPage(int32_t p) {
  return guardedTiff([&] {
    if (!isOpen()) return fail("TIFF: no file is open");
    return fimpl->selectPage(p);
  });
}

int32_t TtiffReader::tileWidth() const {
  return fimpl->layoutOk && fimpl->layout.tiled ? int32_t(fimpl->layout.blockW) : 0;
}
int32_t TtiffReader::tileHeight() const {
  return fimpl->layoutOk && fimpl->layout.tiled ? int32_t(fimpl->layout.blockH) : 0;
}

bool TtiffReader::hasTag(uint16_t tag) const {
  return isOpen() && findEntry(fimpl->dir, tag) != nullptr;
}

bool TtiffReader::tagNumbers(uint16_t tag, std::vector<double>& values) const {
  return guardedTiff([&] {
    if (!isOpen()) return fail("TIFF: no file is open");
    const TiffEntry* e = findEntry(fimpl->dir, tag);
    if (!e) return fail("TIFF: tag " + std::to_string(tag) + " is absent");
    TiffParser p(*fimpl->src);
    uint64_t first = 0;
    std::vector<double> v;
    if (!p.header(first) || !p.numbers(*e, v))
      return fail("TIFF: tag " + std::to_string(tag) + " holds no numbers that can be read");
    values.swap(v);
    return true;
  });
}

bool TtiffReader::tagText(uint16_t tag, std::string& text) const {
  return guardedTiff([&] {
    if (!isOpen()) return fail("TIFF: no file is open");
    const TiffEntry* e = findEntry(fimpl->dir, tag);
    if (!e) return fail("TIFF: tag " + std::to_string(tag) + " is absent");
    TiffParser p(*fimpl->src);
    uint64_t first = 0;
    std::string s;
    if (!p.header(first) || !p.text(*e, s))
      return fail("TIFF: tag " + std::to_string(tag) + " holds no text that can be read");
    text.swap(s);
    return true;
  });
}

std::vector<uint16_t> TtiffReader::tags() const {
  std::vector<uint16_t> out;
  for (const auto& e : fimpl->dir.entries) out.push_back(e.tag);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool TtiffReader::readWindow(const TRect& window, TdibSection& out,
                             const TimageReadOptions* options) {
  return guardedTiff([&] {
    if (!isOpen()) return fail("TIFF: no file is open");
    Impl& m = *fimpl;
    if (!m.layoutOk)
      return fail(m.layoutError.empty() ? "TIFF: unsupported pixel layout" : m.layoutError);
    const TimageReadOptions opts = options ? *options : TimageReadOptions{};
    const int64_t limit = std::min(opts.maxPixels, m.maxPixels);
    const TRect r = clampWindow(window, int32_t(m.layout.width), int32_t(m.layout.height));
    if (r.isEmpty()) return fail("TIFF: the window lies outside the image");
    if (!checkImageSize(r.width(), r.height(), limit, "TIFF")) return false;
    TrowStore store;
    TdibSection dib;
    if (!store.start(r.width(), r.height(), m.layout.outBits) || !m.readBlocks(r, store) ||
        !store.finish(dib))
      return false;
    if (m.layout.outBits <= 8) dib.palette() = m.layout.palette;
    if (opts.force24 && dib.bitCount() != 24 && !toBgr24(dib, dib)) return false;
    out = std::move(dib);
    return true;
  });
}

bool TtiffReader::readsAs24() const {
  return isOpen() && fimpl->layoutOk && fimpl->layout.outBits == 24;
}

bool TtiffReader::readWindowBgr(const TRect& window, uint8_t* rows, int64_t stride) {
  return guardedTiff([&] {
    if (!isOpen()) return fail("TIFF: no file is open");
    Impl& m = *fimpl;
    if (!m.layoutOk)
      return fail(m.layoutError.empty() ? "TIFF: unsupported pixel layout" : m.layoutError);
    if (m.layout.outBits != 24) return fail("TIFF: the page does not read as 24-bit colour");
    const TRect r = clampWindow(window, int32_t(m.layout.width), int32_t(m.layout.height));
    if (r.isEmpty() || !(r == window)) return fail("TIFF: the window leaves the image");
    if (!rows || stride < int64_t(r.width()) * 3) return fail("TIFF: no room for the rows");
    TrowStore store;
    return store.attach(rows, stride, r.height()) && m.readBlocks(r, store);
  });
}

bool TtiffReader::read(TdibSection& out, const TimageReadOptions* options) {
  TimageReadOptions opts = options ? *options : TimageReadOptions{};
  opts.window = TRect{};
  return readWindow(TRect{}, out, &opts);
}

namespace imaging {

bool probeTiff(const Tsource& src, TimageInfo& info) {
  TiffParser p(src);
  std::vector<uint64_t> chain;
  if (!p.chain(chain)) return false;
  TiffDir d;
  TimageInfo ii;
  if (!p.directory(chain[0], d) || !infoFromDir(p, d, ii)) return false;
  ii.pages = int32_t(chain.size());
  info = ii;
  return true;
}

bool decodeTiff(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
                TimageInfo& info) {
  TtiffReader reader;
  if (!reader.openMemory(data, len, options.maxPixels)) return false;
  if (!reader.readWindow(options.window, dib, &options)) return false;
  info = reader.info();
  return true;
}

// Registers an extra tag with libtiff (when it does not know it) and sets it.
bool tiffSetExtraTag(TIFF* tif, const TtiffTag& t) {
  static char name[] = "KorvaneExtraTag";
  const TIFFField* known = TIFFFindField(tif, t.tag, TIFF_ANY);
  if (t.type == TtiffTagType::ascii) {
    if (known && TIFFFieldDataType(known) != TIFF_ASCII)
      return fail("TIFF: tag " + std::to_string(t.tag) + " is not a text tag");
    if (!known) {
      TIFFFieldInfo fi{ttag_t(t.tag), TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0,
                       name};
      if (TIFFMergeFieldInfo(tif, &fi, 1) != 0)
        return fail("TIFF: cannot register tag " + std::to_string(t.tag));
    }
    return TIFFSetField(tif, t.tag, t.text.c_str()) == 1
               ? true
               : fail("TIFF: cannot set tag " + std::to_string(t.tag));
  }
  if (known)
    return fail("TIFF: tag " + std::to_string(t.tag) + " is written by the encoder itself");
  if (t.numbers.empty()) return fail("TIFF: tag " + std::to_string(t.tag) + " has no values");
  const TIFFDataType type = t.type == TtiffTagType::shortInt  ? TIFF_SHORT
                            : t.type == TtiffTagType::longInt ? TIFF_LONG
                                                              : TIFF_DOUBLE;
  TIFFFieldInfo fi{ttag_t(t.tag), TIFF_VARIABLE2, TIFF_VARIABLE2, type, FIELD_CUSTOM, 1, 1, name};
  if (TIFFMergeFieldInfo(tif, &fi, 1) != 0)
    return fail("TIFF: cannot register tag " + std::to_string(t.tag));
  const uint32_t n = uint32_t(t.numbers.size());
  int ok = 0;
  if (type == TIFF_SHORT) {
    std::vector<uint16_t> v;
    for (double x : t.numbers) {
      if (!(x >= 0 && x <= 65535) || x != std::floor(x))
        return fail("TIFF: value out of range for a SHORT tag");
      v.push_back(uint16_t(x));
    }
    ok = TIFFSetField(tif, t.tag, n, v.data());
  } else if (type == TIFF_LONG) {
    std::vector<uint32_t> v;
    for (double x : t.numbers) {
      if (!(x >= 0 && x <= 4294967295.0) || x != std::floor(x))
        return fail("TIFF: value out of range for a LONG tag");
      v.push_back(uint32_t(x));
    }
    ok = TIFFSetField(tif, t.tag, n, v.data());
  } else {
    ok = TIFFSetField(tif, t.tag, n, t.numbers.data());
  }
  return ok == 1 ? true : fail("TIFF: cannot set tag " + std::to_string(t.tag));
}

namespace {

struct TiffWriter {
  TIFF* tif = nullptr;
  ~TiffWriter() {
    if (tif) TIFFClose(tif);
  }
};

} // namespace

bool encodeTiff(const TdibSection& bm, const TimageWriteOptions& options,
                std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  MemFile mem;
  mem.out = &bytes;
  std::string errors;
  TiffWriter w;
  {
    OpenOptions o(&errors);
    w.tif = TIFFClientOpenExt("memory", "w", &mem, memRead, memWrite, memSeek, memClose, memSize,
                              memMap, memUnmap, o.opts);
  }
  TIFF* tif = w.tif;
  if (!tif) return fail(errors.empty() ? "TIFF: cannot start the encoder" : errors);
  const auto& pal = bm.palette();
  const int bits = bm.bitCount();
  uint16_t spp = 1, bps = 8, photometric = PHOTOMETRIC_MINISBLACK;
  if (bits == 24)
    spp = 3, photometric = PHOTOMETRIC_RGB;
  else if (bits == 32)
    spp = 4, photometric = PHOTOMETRIC_RGB;
  else if (bits == 8)
    photometric =
        pal.size() == 256 && isGreyRamp(pal) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE;
  else {
    bps = 1;
    const bool blackWhite = pal.size() == 2 && pal[0] == 0 && pal[1] == 0xFFFFFF;
    const bool whiteBlack = pal.size() == 2 && pal[0] == 0xFFFFFF && pal[1] == 0;
    photometric = blackWhite   ? PHOTOMETRIC_MINISBLACK
                  : whiteBlack ? PHOTOMETRIC_MINISWHITE
                               : PHOTOMETRIC_PALETTE;
  }
  uint16_t compression = COMPRESSION_NONE;
  switch (options.tiffCompression) {
  case TtiffCompression::lzw:
    compression = COMPRESSION_LZW;
    break;
  case TtiffCompression::deflate:
    compression = COMPRESSION_ADOBE_DEFLATE;
    break;
  case TtiffCompression::packbits:
    compression = COMPRESSION_PACKBITS;
    break;
  default:
    break;
  }
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(bm.width()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(bm.height()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (!TIFFSetField(tif, TIFFTAG_COMPRESSION, compression))
    return fail("TIFF: compression not available");
  if (bits == 32) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
  }
  if (photometric == PHOTOMETRIC_PALETTE) {
    const size_t n = size_t(1) << bps;
    std::vector<uint16_t> r(n, 0), g(n, 0), b(n, 0);
    for (size_t i = 0; i < n && i < pal.size(); ++i) {
      r[i] = uint16_t(((pal[i] >> 16) & 0xFF) * 257);
      g[i] = uint16_t(((pal[i] >> 8) & 0xFF) * 257);
      b[i] = uint16_t((pal[i] & 0xFF) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  const uint32_t height = uint32_t(bm.height());
  // libtiff's default gives at least one row, and may give more than the image has
  const uint32_t rowsPerStrip = std::max(TIFFDefaultStripSize(tif, 0), 1u);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  for (const auto& t : options.tiffTags)
    if (!tiffSetExtraTag(tif, t)) return false;

  // Whole strips go to libtiff at once: rows are reordered straight into the
  // strip, uncompressed strips are appended as they are, and the memory file
  // holds the pixels before the first write, so that it grows only for the
  // directory.
  const size_t rowLen = (size_t(bm.width()) * spp * bps + 7) / 8;
  const uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
  try {
    bytes.reserve(rowLen * height + size_t(strips) * 16 + 4096);
  } catch (...) {
    return fail("TIFF: no memory for the file");
  }
  std::vector<uint8_t> strip(rowLen * std::min(rowsPerStrip, height));
  for (uint32_t k = 0; k < strips; ++k) {
    const uint32_t y0 = k * rowsPerStrip, rows = std::min(rowsPerStrip, height - y0);
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t* s = bm.scanLine(int32_t(y0 + r));
      uint8_t* d = strip.data() + size_t(r) * rowLen;
      if (bits == 24) {
        rgbToBgr(s, d, uint32_t(bm.width()));
      } else if (bits == 32) {
        bgraToRgba(s, d, uint32_t(bm.width()));
      } else {
        std::memcpy(d, s, rowLen);
      }
    }
    const tmsize_t len = tmsize_t(rowLen * rows);
    const tmsize_t put = compression == COMPRESSION_NONE
                             ? TIFFWriteRawStrip(tif, k, strip.data(), len)
                             : TIFFWriteEncodedStrip(tif, k, strip.data(), len);
    if (put != len) return fail(errors.empty() ? "TIFF: cannot write the pixels" : errors);
  }
  if (!TIFFFlush(tif)) return fail(errors.empty() ? "TIFF: cannot finish the file" : errors);
  TIFFClose(tif);
  w.tif = nullptr;
  if (!errors.empty()) return fail(errors);
  out.swap(bytes);
  return true;
}

} // namespace imaging

} // namespace korvane
