// Band writers of BMP, TIFF and JPEG (see image_bands.h).
//
// BMP layout: the 54 bytes of bmp_header.h (height positive: rows stored
// bottom-up), then the rows, each width x 3 bytes of blue, green, red padded
// to 4 bytes; the image row r (from the top) lies at 54 + (height - 1 - r) x
// row bytes, so that each band is written at its own offset as it comes.
//
// libjpeg reports errors through error_exit, which longjmps back into the
// small routine that called it; those routines hold no object with a
// destructor between setjmp and the libjpeg calls.
#include "platform/imaging/image_bands.h"

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "platform/core/pl_save.h"
#include "platform/core/pl_error.h"
#include "platform/imaging/bmp_header.h"
#include "platform/imaging/image_internal.h"

namespace korvane {

namespace {

constexpr size_t kJpegOutBlock = 1 << 16;                // bytes written at a time
constexpr int64_t kBigTiffFrom = int64_t(2) << 30;       // raw pixel bytes
constexpr int64_t kTiffMaxPixelBytes = int64_t(1) << 42; // 4 TiB: more is refused

bool bandCheck(const TdibSection& band, int32_t width, int32_t done, int32_t height,
               std::string& why) {
  if (!band.ok() || band.bitCount() != 24 || band.width() != width) {
    why = "the rows are not 24-bit rows of the image's width";
    return false;
  }
  if (band.height() > height - done) {
    why = "more rows than the image has";
    return false;
  }
  return true;
}

// ---- BMP ----

class TbmpBands : public TbandImageWriter {
public:
  bool open(const std::string& target, int32_t w, int32_t h, std::string& why) {
    width = w;
    height = h;
    rowBytes = dibRowBytes(w, 24);
    if (!save.begin(target, why, true)) return false;
    TbmpHeaders hd;
    hd.pixelOffset = uint32_t(kBmpHeadersBytes);
    hd.width = w;
    hd.height = h;
    hd.bitCount = 24;
    hd.imageSize = uint32_t(rowBytes * h);
    hd.fileSize = uint32_t(kBmpHeadersBytes + rowBytes * h);
    hd.xPelsPerMeter = hd.yPelsPerMeter = 0;
    uint8_t b[kBmpHeadersBytes];
    writeBmpHeaders(hd, b);
    return put(b, kBmpHeadersBytes, 0, why);
  }
  bool rows(const TdibSection& band, std::string& why) override {
    if (!bandCheck(band, width, done, height, why)) return false;
    // The band's rows lie bottom-up in its memory, as in the file: one write.
    const int32_t n = band.height();
    const int64_t at = int64_t(kBmpHeadersBytes) + int64_t(height - done - n) * rowBytes;
    if (!put(band.bits(), size_t(rowBytes) * size_t(n), at, why)) return false;
    done += n;
    return true;
  }
  bool finish(std::string& why) override {
    if (done != height) {
      why = "the image ends short of its height";
      return false;
    }
    return save.commit(why);
  }

private:
  bool put(const uint8_t* data, size_t size, int64_t at, std::string& why) {
    while (size > 0) {
      const ssize_t n = ::pwrite(save.handle(), data, size, off_t(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why = n < 0 ? std::strerror(errno) : "the disk takes no more";
        return false;
      }
      data += n;
      size -= size_t(n);
      at += n;
    }
    return true;
  }
  platform::TsaveFile save;
  int32_t width = 0, height = 0, done = 0;
  int64_t rowBytes = 0;
};

// ---- TIFF ----

int bandTiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* text = static_cast<std::string*>(user);
  char msg[512];
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  if (text && text->empty()) *text = std::string("TIFF: ") + (module ? module : "") + ": " + msg;
  return 1;
}

int bandTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

class TtiffBands : public TbandImageWriter {
public:
  ~TtiffBands() override {
    if (tif) TIFFClose(tif);
  }
  bool open(const std::string& target, int32_t w, int32_t h, const std::vector<TtiffTag>& tags,
            std::string& why) {
    width = w;
    height = h;
    if (!save.begin(target, why, true)) return false;
    const bool big = int64_t(w) * 3 * h >= kBigTiffFrom;
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) {
      why = "TIFF: no memory";
      return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(opts, bandTiffError, &errors);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, bandTiffWarning, nullptr);
    tif = TIFFOpenExt(save.path().c_str(), big ? "w8" : "w", opts);
    TIFFOpenOptionsFree(opts);
    if (!tif) {
      why = errors.empty() ? "TIFF: cannot start the file" : errors;
      return false;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::max(TIFFDefaultStripSize(tif, 0), 1u));
    for (const TtiffTag& t : tags)
      if (!imaging::tiffSetExtraTag(tif, t)) {
        why = platform::lastError();
        return false;
      }
    row.resize(size_t(w) * 3);
    return true;
  }
  bool rows(const TdibSection& band, std::string& why) override {
    if (!bandCheck(band, width, done, height, why)) return false;
    for (int32_t r = 0; r < band.height(); ++r) {
      const uint8_t* s = band.scanLine(r);
      uint8_t* d = row.data();
      for (int32_t c = 0; c < width; ++c, s += 3, d += 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
      if (TIFFWriteScanline(tif, row.data(), uint32_t(done), 0) != 1) {
        why = errors.empty() ? "TIFF: a row cannot be written" : errors;
        return false;
      }
      ++done;
    }
    return true;
  }
  bool finish(std::string& why) override {
    if (done != height) {
      why = "the image ends short of its height";
      return false;
    }
    const bool flushed = TIFFFlush(tif) == 1;
    TIFFClose(tif);
    tif = nullptr;
    if (!flushed || !errors.empty()) {
      why = errors.empty() ? "TIFF: the file cannot be completed" : errors;
      return false;
    }
    return save.commit(why);
  }

private:
  platform::TsaveFile save;
  TIFF* tif = nullptr;
  std::string errors; // the first error libtiff reported
  std::vector<uint8_t> row;
  int32_t width = 0, height = 0, done = 0;
};

// ---- JPEG ----

struct JpegBandState {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_destination_mgr dest{};
  std::jmp_buf jump{};
  char error[JMSG_LENGTH_MAX + 16] = {};
  platform::TsaveFile* save = nullptr;
  std::vector<uint8_t> buf;
  std::string writeWhy; // why the disk refused; empty when it did not
  bool created = false;
};

JpegBandState* jpegBandState(j_common_ptr c) {
  return static_cast<JpegBandState*>(c->client_data);
}

void jpegBandExit(j_common_ptr c) {
  JpegBandState* s = jpegBandState(c);
  char msg[JMSG_LENGTH_MAX];
  (*c->err->format_message)(c, msg);
  std::snprintf(s->error, sizeof s->error, "JPEG: %s", msg);
  std::longjmp(s->jump, 1);
}

void jpegBandMessage(j_common_ptr) {}

void jpegBandInit(j_compress_ptr c) {
  JpegBandState* s = jpegBandState(reinterpret_cast<j_common_ptr>(c));
  c->dest->next_output_byte = s->buf.data();
  c->dest->free_in_buffer = s->buf.size();
}

boolean jpegBandEmpty(j_compress_ptr c) {
  JpegBandState* s = jpegBandState(reinterpret_cast<j_common_ptr>(c));
  if (!s->save->write(s->buf.data(), s->buf.size(), s->writeWhy)) ERREXIT(c, JERR_FILE_WRITE);
  c->dest->next_output_byte = s->buf.data();
  c->dest->free_in_buffer = s->buf.size();
  return TRUE;
}

void jpegBandTerm(j_compress_ptr c) {
  JpegBandState* s = jpegBandState(reinterpret_cast<j_common_ptr>(c));
  const size_t n = s->buf.size() - c->dest->free_in_buffer;
  if (n > 0 && !s->save->write(s->buf.data(), n, s->writeWhy)) ERREXIT(c, JERR_FILE_WRITE);
}

bool jpegBandStart(JpegBandState* s, int32_t w, int32_t h, int quality) {
  jpeg_compress_struct& cinfo = s->cinfo;
  cinfo.err = jpeg_std_error(&s->err);
  s->err.error_exit = jpegBandExit;
  s->err.output_message = jpegBandMessage;
  cinfo.client_data = s;
  if (setjmp(s->jump)) return false;
  jpeg_create_compress(&cinfo);
  s->created = true;
  s->dest.init_destination = jpegBandInit;
  s->dest.empty_output_buffer = jpegBandEmpty;
  s->dest.term_destination = jpegBandTerm;
  cinfo.dest = &s->dest;
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  return true;
}

bool jpegBandRows(JpegBandState* s, const TdibSection* band) {
  if (setjmp(s->jump)) return false;
  for (int32_t r = 0; r < band->height(); ++r) {
    JSAMPROW row = const_cast<JSAMPROW>(band->scanLine(r));
    jpeg_write_scanlines(&s->cinfo, &row, 1);
  }
  return true;
}

bool jpegBandFinish(JpegBandState* s) {
  if (setjmp(s->jump)) return false;
  jpeg_finish_compress(&s->cinfo);
  return true;
}

class TjpegBands : public TbandImageWriter {
public:
  ~TjpegBands() override {
    if (st.created) jpeg_destroy_compress(&st.cinfo);
  }
  bool open(const std::string& target, int32_t w, int32_t h, int32_t quality, std::string& why) {
    width = w;
    height = h;
    if (!save.begin(target, why, true)) return false;
    st.save = &save;
    st.buf.resize(kJpegOutBlock);
    if (!jpegBandStart(&st, w, h, std::clamp(quality, 0, 100))) return failed(why);
    return true;
  }
  bool rows(const TdibSection& band, std::string& why) override {
    if (!bandCheck(band, width, done, height, why)) return false;
    if (!jpegBandRows(&st, &band)) return failed(why);
    done += band.height();
    return true;
  }
  bool finish(std::string& why) override {
    if (done != height) {
      why = "the image ends short of its height";
      return false;
    }
    if (!jpegBandFinish(&st)) return failed(why);
    return save.commit(why);
  }

private:
  bool failed(std::string& why) {
    why = !st.writeWhy.empty() ? st.writeWhy : st.error[0] ? st.error : "JPEG: cannot write";
    return false;
  }
  platform::TsaveFile save;
  JpegBandState st;
  int32_t width = 0, height = 0, done = 0;
};

} // namespace

bool bandFormatHolds(TimageFormat format, int32_t width, int32_t height, std::string& why) {
  if (width < 1 || height < 1) {
    why = "an image needs at least one pixel each way";
    return false;
  }
  switch (format) {
  case TimageFormat::jpeg:
    if (width > kJpegMaxSide || height > kJpegMaxSide) {
      why = "a JPEG image can be at most " + std::to_string(kJpegMaxSide) +
            " pixels a side; this one would be " + std::to_string(width) + " x " +
            std::to_string(height);
      return false;
    }
    return true;
  case TimageFormat::bmp:
    if (dibRowBytes(width, 24) * int64_t(height) > kBmpMaxPixelBytes) {
      why = "a BMP image can hold at most 2 GB of rows; this one of " + std::to_string(width) +
            " x " + std::to_string(height) + " pixels would need " +
            std::to_string((dibRowBytes(width, 24) * int64_t(height) + 999999) / 1000000) + " MB";
      return false;
    }
    return true;
  case TimageFormat::tiff:
    if (int64_t(width) * 3 * height > kTiffMaxPixelBytes) {
      why = "a TIFF image of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is larger than 4 TB";
      return false;
    }
    return true;
  default:
    why = "images of this kind are not written in bands";
    return false;
  }
}

std::unique_ptr<TbandImageWriter> openBandWriter(TimageFormat format, const std::string& target,
                                                 int32_t width, int32_t height, std::string& why,
                                                 int32_t jpegQuality,
                                                 const std::vector<TtiffTag>& tiffTags) {
  if (!bandFormatHolds(format, width, height, why)) return nullptr;
  bool ok = false;
  std::unique_ptr<TbandImageWriter> w;
  if (format == TimageFormat::bmp) {
    auto b = std::make_unique<TbmpBands>();
    ok = b->open(target, width, height, why);
    w = std::move(b);
  } else if (format == TimageFormat::tiff) {
    auto t = std::make_unique<TtiffBands>();
    ok = t->open(target, width, height, tiffTags, why);
    w = std::move(t);
  } else {
    auto j = std::make_unique<TjpegBands>();
    ok = j->open(target, width, height, jpegQuality, why);
    w = std::move(j);
  }
  if (!ok) return nullptr;
  return w;
}

} // namespace korvane
