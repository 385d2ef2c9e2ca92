// JPEG through libjpeg-turbo: probe (our own marker walk), decode, encode.
//
// Layout: FF D8, then segments, each FF and a code byte; the standalone
// markers 01 and D0 .. D9 carry nothing, every other segment a u16 big-endian
// length that counts itself. A start-of-frame segment (C0 .. CF except C4, C8
// and CC) holds u8 precision, u16 height, u16 width, u8 component count.
// C2, C6, CA and CE are progressive.
//
// libjpeg reports errors by calling error_exit, which must not return: ours
// longjmps back into the small routine that called libjpeg. Those routines
// keep their state in a context object owned by the caller and hold no object
// with a destructor between setjmp and the libjpeg calls.
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_internal.h"

namespace korvane::imaging {

using platform::fail;

namespace {

constexpr int kMaxScans = 1000; // more scans than any sane progressive file needs
// Memory libjpeg may take for one image (progressive files keep all their
// coefficients): a small file that claims a huge frame fails instead of
// claiming gigabytes.
constexpr long kMaxJpegMemory = 2047L << 20;
// A file of several scans keeps all its coefficients (128 bytes per 8 x 8
// block) from the start. Up to this much is allowed whatever the file's size;
// beyond it the file must hold at least one bit per block, which every
// Huffman-coded file does (each block of each component is coded at least once).
constexpr uint64_t kEagerCoefficientBytes = uint64_t(64) << 20;
constexpr uint64_t kCoefficientBytesPerByte = 128 * 8;

struct JpegContext {
  jpeg_error_mgr err{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char error[JMSG_LENGTH_MAX + 16] = {};
  const uint8_t* data = nullptr;
  size_t len = 0;
  TimageReadOptions options;
  TimageInfo info;
  TrowStore store;                  // decoded pixels, as they arrive
  TdibSection dib;                  // decoded pixels
  std::vector<uint8_t> row;         // one CMYK row
  const TdibSection* src = nullptr; // pixels to encode
  int quality = 75;
  unsigned char* outBuf = nullptr; // malloc'd by libjpeg's memory destination
  unsigned long outLen = 0;
};

JpegContext* contextOf(j_common_ptr cinfo) {
  return static_cast<JpegContext*>(cinfo->client_data);
}

void jpegErrorExit(j_common_ptr cinfo) {
  JpegContext* c = contextOf(cinfo);
  char msg[JMSG_LENGTH_MAX] = {};
  cinfo->err->format_message(cinfo, msg);
  std::snprintf(c->error, sizeof c->error, "JPEG: %s", msg);
  std::longjmp(c->jump, 1);
}

// Warnings are quiet, except those of data that end early: the file ends
// (JWRN_JPEG_EOF), or a scan's coded data stops at a marker before its last
// block (JWRN_HIT_MARKER). libjpeg would go on and pad the image with
// made-up pixels; a truncated image is an error instead.
void jpegEmit(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
    JpegContext* c = contextOf(cinfo);
    std::snprintf(c->error, sizeof c->error, "JPEG: %s",
                  code == JWRN_JPEG_EOF ? "file is cut short"
                                        : "the image data of a scan stops short");
    std::longjmp(c->jump, 1);
  }
}

void jpegOutput(j_common_ptr) {}

void jpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    JpegContext* c = contextOf(cinfo);
    std::snprintf(c->error, sizeof c->error, "JPEG: too many progressive scans");
    std::longjmp(c->jump, 1);
  }
}

void setupErrors(JpegContext* c) {
  jpeg_std_error(&c->err);
  c->err.error_exit = jpegErrorExit;
  c->err.emit_message = jpegEmit;
  c->err.output_message = jpegOutput;
}

// Decodes c->data into c->dib. Returns false with c->error set.
bool decodeCore(JpegContext* c) {
  jpeg_decompress_struct cinfo{};
  cinfo.err = &c->err;
  cinfo.client_data = c;
  setupErrors(c);
  if (setjmp(c->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxJpegMemory;
  c->progress.progress_monitor = jpegProgress;
  cinfo.progress = &c->progress;
  jpeg_mem_src(&cinfo, c->data, static_cast<unsigned long>(c->len));
  jpeg_read_header(&cinfo, TRUE);

  TimageInfo& ii = c->info;
  ii.format = TimageFormat::jpeg;
  ii.width = int32_t(cinfo.image_width), ii.height = int32_t(cinfo.image_height);
  ii.channels = cinfo.num_components;
  ii.bitsPerSample = cinfo.data_precision;
  ii.bitDepth = ii.channels * ii.bitsPerSample;
  ii.progressive = cinfo.progressive_mode;
  if (!checkImageSize(ii.width, ii.height, c->options.maxPixels, "JPEG")) {
    std::snprintf(c->error, sizeof c->error, "%s", platform::lastError().c_str());
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (jpeg_has_multiple_scans(&cinfo)) {
    uint64_t coefficients = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
      const jpeg_component_info& ci = cinfo.comp_info[i];
      const uint64_t wb = (uint64_t(ci.width_in_blocks) + ci.h_samp_factor - 1) / ci.h_samp_factor *
                          ci.h_samp_factor,
                     hb = (uint64_t(ci.height_in_blocks) + ci.v_samp_factor - 1) /
                          ci.v_samp_factor * ci.v_samp_factor;
      coefficients += wb * hb * 128;
    }
    if (coefficients > kEagerCoefficientBytes &&
        coefficients > uint64_t(c->len) * kCoefficientBytesPerByte) {
      std::snprintf(c->error, sizeof c->error,
                    "JPEG: %zu bytes of data cannot hold the scans of a %d x %d image", c->len,
                    ii.width, ii.height);
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
  }
  int outBits = 24;
  bool cmyk = false;
  switch (cinfo.jpeg_color_space) {
  case JCS_GRAYSCALE:
    ii.colour = TimageColour::grey;
    cinfo.out_color_space = JCS_GRAYSCALE;
    outBits = 8;
    break;
  case JCS_CMYK:
  case JCS_YCCK:
    ii.colour = TimageColour::cmyk;
    cinfo.out_color_space = JCS_CMYK;
    cmyk = true;
    break;
  default:
    ii.colour = TimageColour::rgb;
    cinfo.out_color_space = JCS_EXT_BGR;
  }
  jpeg_start_decompress(&cinfo);
  // The bitmap grows with the rows that decode, not with the frame's claim.
  if (!c->store.start(ii.width, ii.height, outBits)) {
    std::snprintf(c->error, sizeof c->error, "JPEG: %s", platform::lastError().c_str());
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (cmyk) c->row.resize(size_t(ii.width) * 4);
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    const int32_t y = int32_t(cinfo.output_scanline);
    uint8_t* d = c->store.row(y);
    if (!d) {
      std::snprintf(c->error, sizeof c->error, "JPEG: %s", platform::lastError().c_str());
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    JSAMPROW target = cmyk ? c->row.data() : d;
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) {
      std::snprintf(c->error, sizeof c->error, "JPEG: the image data stops short");
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    if (!cmyk) continue;
    for (int32_t x = 0; x < ii.width; ++x, d += 3) {
      const uint8_t* s = c->row.data() + size_t(x) * 4;
      // Adobe files store CMYK inverted: the stored value is already 255 - ink.
      const int k = inverted ? s[3] : 255 - s[3];
      for (int i = 0; i < 3; ++i) {
        const int v = inverted ? s[i] : 255 - s[i];
        d[2 - i] = uint8_t((v * k + 127) / 255);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (!c->store.finish(c->dib)) {
    std::snprintf(c->error, sizeof c->error, "JPEG: %s", platform::lastError().c_str());
    return false;
  }
  return true;
}

// Encodes *c->src (24 or 32 bits, or 8 bits holding grey) into c->outBuf.
bool encodeCore(JpegContext* c) {
  jpeg_compress_struct cinfo{};
  cinfo.err = &c->err;
  cinfo.client_data = c;
  setupErrors(c);
  if (setjmp(c->jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &c->outBuf, &c->outLen);
  const TdibSection& bm = *c->src;
  cinfo.image_width = JDIMENSION(bm.width());
  cinfo.image_height = JDIMENSION(bm.height());
  switch (bm.bitCount()) {
  case 8:
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    break;
  case 32:
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    break;
  default:
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
  }
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, c->quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bm.scanLine(int32_t(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

bool isSof(uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

} // namespace

bool probeJpeg(const Tsource& src, TimageInfo& info) {
  uint8_t b[8];
  if (!src.read(0, b, 2) || b[0] != 0xFF || b[1] != 0xD8)
    return fail("JPEG: no start-of-image marker");
  uint64_t pos = 2;
  for (;;) {
    if (!src.read(pos, b, 2)) return fail("JPEG: file ends before the frame header");
    if (b[0] != 0xFF) return fail("JPEG: marker expected");
    const uint8_t code = b[1];
    if (code == 0xFF) { // fill byte
      pos += 1;
      continue;
    }
    pos += 2;
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD9)) {
      if (code == 0xD9) return fail("JPEG: no frame header");
      continue;
    }
    if (!src.read(pos, b, 2)) return fail("JPEG: file ends before the frame header");
    const uint16_t segLen = loadBe16(b);
    if (segLen < 2) return fail("JPEG: bad segment length");
    if (isSof(code)) {
      uint8_t f[6];
      if (segLen < 8 || !src.read(pos + 2, f, 6)) return fail("JPEG: frame header cut short");
      TimageInfo ii;
      ii.format = TimageFormat::jpeg;
      ii.bitsPerSample = f[0];
      ii.height = loadBe16(f + 1);
      ii.width = loadBe16(f + 3);
      ii.channels = f[5];
      if (ii.width == 0 || ii.height == 0 || ii.channels == 0)
        return fail("JPEG: bad frame header");
      ii.bitDepth = ii.bitsPerSample * ii.channels;
      ii.progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
      ii.colour = ii.channels == 1   ? TimageColour::grey
                  : ii.channels == 4 ? TimageColour::cmyk
                                     : TimageColour::rgb;
      info = ii;
      return true;
    }
    pos += segLen;
  }
}

bool decodeJpeg(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
                TimageInfo& info) {
  auto c = std::make_unique<JpegContext>();
  c->data = data, c->len = len, c->options = options;
  if (!decodeCore(c.get())) return fail(c->error);
  dib = std::move(c->dib);
  info = c->info;
  return true;
}

bool encodeJpeg(const TdibSection& bm, const TimageWriteOptions& options,
                std::vector<uint8_t>& out) {
  auto c = std::make_unique<JpegContext>();
  c->quality = options.jpegQuality < 0 ? 0 : options.jpegQuality > 100 ? 100 : options.jpegQuality;
  TdibSection converted;
  const bool grey = bm.bitCount() == 8 && bm.palette().size() == 256 && isGreyRamp(bm.palette());
  if (bm.bitCount() == 24 || bm.bitCount() == 32 || grey) {
    c->src = &bm;
  } else {
    if (!toBgr24(bm, converted)) return false;
    c->src = &converted;
  }
  const bool ok = encodeCore(c.get());
  if (ok) {
    try {
      std::vector<uint8_t> v(c->outBuf, c->outBuf + c->outLen);
      out.swap(v);
    } catch (...) {
      std::free(c->outBuf);
      throw;
    }
  }
  std::free(c->outBuf);
  return ok ? true : fail(c->error);
}

} // namespace korvane::imaging
