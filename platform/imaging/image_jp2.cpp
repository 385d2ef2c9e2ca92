// JPEG 2000 through OpenJPEG: probeJp2 (headers and the GeoJP2 box),
// readJp2Window and writeJp2.
//
// Layout of a JP2 file: a sequence of boxes, each u32 length (big-endian,
// header included; 1: a u64 length follows the type; 0: to the end of the
// file) and a four-letter type: "jP  " signature, "ftyp", "jp2h" header,
// "jp2c" codestream, and any "uuid" boxes (16-byte UUID, then data). The
// GeoJP2 box is the UUID b14bf8bd-083d-4b43-a5ae-8cd7d5a6ce03 followed by a
// one-pixel GeoTIFF whose tags 33550 (pixel scale), 33922 (tie point) and
// 34735 (geo keys) georeference the image. A bare codestream starts FF 4F
// FF 51 and has no boxes.
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/core/byte_order.h"
#include "platform/core/pl_error.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_internal.h"
#include "platform/imaging/jp2_codec.h"
#include "platform/imaging/tiff_tags.h"

namespace korvane {

using platform::fail;

namespace {

constexpr uint8_t kGeoJp2Uuid[16] = {0xB1, 0x4B, 0xF8, 0xBD, 0x08, 0x3D, 0x4B, 0x43,
                                     0xA5, 0xAE, 0x8C, 0xD7, 0xD5, 0xA6, 0xCE, 0x03};
constexpr uint64_t kJp2MaxGeoBox = 1 << 20; // a GeoJP2 box larger than this is not read
constexpr int kJp2MaxBoxes = 100000;

class Tjp2MemSource : public TbyteSource {
public:
  Tjp2MemSource(const uint8_t* d, size_t n) : fd(d), fn(n) {}
  uint64_t size() const override { return fn; }
  bool read(uint64_t off, void* buf, size_t n) const override {
    if (off > fn || n > fn - off) return false;
    std::memcpy(buf, fd + off, n);
    return true;
  }

private:
  const uint8_t* fd;
  size_t fn;
};

// The georeference of a GeoJP2 box's GeoTIFF.
void jp2ReadGeoTiff(const std::vector<uint8_t>& tif, Tjp2Georef& geo) {
  Tjp2MemSource src(tif.data(), tif.size());
  TtiffTagWalker w(src);
  TtiffDirectory d;
  if (!w.header() || !w.directory(w.firstDirectory(), d)) return;
  std::vector<double> scale, tie, keys;
  for (const TtiffEntry& e : d.entries) {
    if (e.tag == 33550) w.numbers(e, scale, 3);
    if (e.tag == 33922) w.numbers(e, tie, 6);
    if (e.tag == 34735) w.numbers(e, keys, 4 + 4 * 256);
  }
  if (scale.size() < 2 || !(scale[0] > 0) || tie.size() < 6) return;
  int32_t rasterType = 1;
  for (size_t k = 4; k + 3 < keys.size(); k += 4) {
    if (keys[k + 1] != 0) continue;
    if (keys[k] == 1025) rasterType = int32_t(keys[k + 3]);
    if (keys[k] == 3072 || keys[k] == 2048) geo.epsg = int32_t(keys[k + 3]);
  }
  geo.mpx = scale[0];
  geo.mpy = scale[1] > 0 ? scale[1] : scale[0];
  geo.x1 = tie[3] - tie[0] * geo.mpx;
  geo.y2 = tie[4] + tie[1] * geo.mpy;
  if (rasterType == 2) geo.x1 -= geo.mpx / 2, geo.y2 += geo.mpy / 2;
  geo.present = std::isfinite(geo.x1) && std::isfinite(geo.y2) && std::isfinite(geo.mpx);
}

// Walks the top-level boxes for the GeoJP2 box. False when the file is no
// JP2 (a bare codestream gives true with no georeference).
bool jp2Boxes(const std::string& path, OPJ_CODEC_FORMAT& format, Tjp2Georef& geo) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return fail("cannot open \"" + path + "\"");
  f.seekg(0, std::ios::end);
  const uint64_t size = uint64_t(std::max<std::streamoff>(0, f.tellg()));
  uint8_t h[16];
  f.seekg(0);
  if (size < 12 || !f.read(reinterpret_cast<char*>(h), 12))
    return fail("\"" + path + "\" is too short for a JPEG 2000 image");
  if (h[0] == 0xFF && h[1] == 0x4F && h[2] == 0xFF && h[3] == 0x51) {
    format = OPJ_CODEC_J2K;
    return true;
  }
  if (loadBe32(h) != 12 || std::memcmp(h + 4, "jP  \r\n\x87\n", 8) != 0)
    return fail("\"" + path + "\" is no JPEG 2000 image");
  format = OPJ_CODEC_JP2;
  uint64_t p = 0;
  for (int n = 0; n < kJp2MaxBoxes && p + 8 <= size; n++) {
    f.clear();
    f.seekg(std::streamoff(p));
    if (!f.read(reinterpret_cast<char*>(h), 8)) break;
    uint64_t len = loadBe32(h), head = 8;
    if (len == 1) {
      if (!f.read(reinterpret_cast<char*>(h + 8), 8)) break;
      len = loadBe64(h + 8);
      head = 16;
    } else if (len == 0) {
      len = size - p;
    }
    if (len < head || len > size - p) break; // a damaged box ends the walk
    if (std::memcmp(h + 4, "uuid", 4) == 0 && len >= head + 16 && len - head <= kJp2MaxGeoBox) {
      std::vector<uint8_t> body(size_t(len - head));
      if (f.read(reinterpret_cast<char*>(body.data()), std::streamsize(body.size())) &&
          std::memcmp(body.data(), kGeoJp2Uuid, 16) == 0) {
        body.erase(body.begin(), body.begin() + 16);
        jp2ReadGeoTiff(body, geo);
      }
    }
    p += len;
  }
  return true;
}

struct Tjp2Messages {
  std::string error;
};

void jp2Error(const char* msg, void* data) {
  auto* m = static_cast<Tjp2Messages*>(data);
  if (m->error.empty()) {
    m->error = msg;
    while (!m->error.empty() && (m->error.back() == '\n' || m->error.back() == ' '))
      m->error.pop_back();
  }
}
void jp2Quiet(const char*, void*) {}

struct Tjp2Decoder {
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  Tjp2Messages msg;
  ~Tjp2Decoder() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }
  // Opens the file and reads the main header.
  bool open(const std::string& path, OPJ_CODEC_FORMAT format, int32_t reduce) {
    stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    codec = opj_create_decompress(format);
    if (!stream || !codec) return fail("cannot open \"" + path + "\"");
    opj_set_error_handler(codec, jp2Error, &msg);
    opj_set_warning_handler(codec, jp2Quiet, nullptr);
    opj_set_info_handler(codec, jp2Quiet, nullptr);
    opj_dparameters_t p;
    opj_set_default_decoder_parameters(&p);
    p.cp_reduce = OPJ_UINT32(reduce);
    if (!opj_setup_decoder(codec, &p) || !opj_read_header(stream, codec, &image) || !image)
      return fail("cannot read the JPEG 2000 header of \"" + path + "\": " + msg.error);
    return true;
  }
};

} // namespace

bool probeJp2(const std::string& path, Tjp2Info& info) {
  OPJ_CODEC_FORMAT format = OPJ_CODEC_JP2;
  Tjp2Info out;
  if (!jp2Boxes(path, format, out.geo)) return false;
  Tjp2Decoder d;
  if (!d.open(path, format, 0)) return false;
  out.width = int32_t(d.image->x1 - d.image->x0);
  out.height = int32_t(d.image->y1 - d.image->y0);
  out.components = int32_t(d.image->numcomps);
  if (opj_codestream_info_v2_t* ci = opj_get_cstr_info(d.codec)) {
    if (ci->m_default_tile_info.tccp_info)
      out.levels = int32_t(ci->m_default_tile_info.tccp_info[0].numresolutions) - 1;
    opj_destroy_cstr_info(&ci);
  }
  if (out.width <= 0 || out.height <= 0 || out.components <= 0)
    return fail("\"" + path + "\" has no pixels");
  info = out;
  return true;
}

bool readJp2Window(const std::string& path, const TRect& window, int32_t reduce, TdibSection& out,
                   int64_t maxPixels) {
  Tjp2Info info;
  if (!probeJp2(path, info)) return false;
  const int32_t l = std::max(0, window.left), t = std::max(0, window.top);
  const int32_t r = std::min(info.width, window.right), b = std::min(info.height, window.bottom);
  if (r <= l || b <= t) return fail("the window misses the JPEG 2000 image");
  if (reduce < 0 || reduce > info.levels)
    return fail("\"" + path + "\" cannot be reduced " + std::to_string(reduce) + " times");
  const int64_t ow = ((int64_t(r) - l) + (int64_t(1) << reduce) - 1) >> reduce;
  const int64_t oh = ((int64_t(b) - t) + (int64_t(1) << reduce) - 1) >> reduce;
  if (ow * oh > maxPixels) return fail("the JPEG 2000 window is too large");
  OPJ_CODEC_FORMAT format = OPJ_CODEC_JP2;
  Tjp2Georef g;
  if (!jp2Boxes(path, format, g)) return false;
  Tjp2Decoder d;
  if (!d.open(path, format, reduce)) return false;
  opj_image_t* im = d.image;
  if (!opj_set_decode_area(d.codec, im, OPJ_INT32(im->x0 + l), OPJ_INT32(im->y0 + t),
                           OPJ_INT32(im->x0 + r), OPJ_INT32(im->y0 + b)) ||
      !opj_decode(d.codec, d.stream, im) || !opj_end_decompress(d.codec, d.stream))
    return fail("cannot decode \"" + path + "\": " + d.msg.error);
  const int32_t nc = std::min<int32_t>(3, int32_t(im->numcomps));
  const int32_t w = int32_t(im->comps[0].w), h = int32_t(im->comps[0].h);
  for (int32_t c = 0; c < nc; c++)
    if (!im->comps[c].data || int32_t(im->comps[c].w) != w || int32_t(im->comps[c].h) != h ||
        im->comps[c].dx != 1 || im->comps[c].dy != 1 || im->comps[c].prec < 1 ||
        im->comps[c].prec > 31)
      return fail("\"" + path + "\" has subsampled or empty components");
  TdibSection o;
  if (w <= 0 || h <= 0 || !o.create(w, h, 24)) return fail("cannot make the JPEG 2000 window");
  for (int32_t y = 0; y < h; y++) {
    uint8_t* row = o.scanLine(y);
    for (int32_t x = 0; x < w; x++) {
      uint8_t v[3];
      for (int32_t k = 0; k < 3; k++) {
        const opj_image_comp_t& cp = im->comps[k < nc ? k : 0];
        int64_t s = cp.data[size_t(y) * w + x];
        if (cp.sgnd) s += int64_t(1) << (cp.prec - 1);
        if (cp.prec > 8) s >>= (cp.prec - 8);
        if (cp.prec < 8) s <<= (8 - cp.prec);
        v[k] = uint8_t(std::clamp<int64_t>(s, 0, 255));
      }
      row[3 * x] = v[2], row[3 * x + 1] = v[1], row[3 * x + 2] = v[0];
    }
  }
  out = std::move(o);
  return true;
}

namespace {

struct Tjp2Sink {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
};

OPJ_SIZE_T jp2SinkWrite(void* buf, OPJ_SIZE_T n, void* data) {
  auto* s = static_cast<Tjp2Sink*>(data);
  if (s->pos + n > s->bytes.size()) s->bytes.resize(s->pos + n);
  std::memcpy(s->bytes.data() + s->pos, buf, n);
  s->pos += n;
  return n;
}
OPJ_OFF_T jp2SinkSkip(OPJ_OFF_T n, void* data) {
  auto* s = static_cast<Tjp2Sink*>(data);
  if (n < 0 && size_t(-n) > s->pos) return -1;
  s->pos = size_t(OPJ_OFF_T(s->pos) + n);
  if (s->pos > s->bytes.size()) s->bytes.resize(s->pos);
  return n;
}
OPJ_BOOL jp2SinkSeek(OPJ_OFF_T n, void* data) {
  auto* s = static_cast<Tjp2Sink*>(data);
  if (n < 0) return OPJ_FALSE;
  s->pos = size_t(n);
  if (s->pos > s->bytes.size()) s->bytes.resize(s->pos);
  return OPJ_TRUE;
}

} // namespace

bool writeJp2(const std::string& path, const TdibSection& bm, const Tjp2Georef& geo) {
  if (!bm.ok()) return fail("the bitmap to encode is empty");
  const int32_t w = bm.width(), h = bm.height();
  opj_image_cmptparm_t cp[3];
  std::memset(cp, 0, sizeof cp);
  for (auto& c : cp) {
    c.dx = c.dy = 1;
    c.w = OPJ_UINT32(w);
    c.h = OPJ_UINT32(h);
    c.prec = 8;
    c.sgnd = 0;
  }
  std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> im(opj_image_create(3, cp, OPJ_CLRSPC_SRGB),
                                                          opj_image_destroy);
  if (!im) return fail("cannot make the JPEG 2000 image");
  im->x0 = im->y0 = 0;
  im->x1 = OPJ_UINT32(w);
  im->y1 = OPJ_UINT32(h);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      const TColorRef c = bm.pixel(x, y);
      const size_t i = size_t(y) * w + x;
      im->comps[0].data[i] = GetRValue(c);
      im->comps[1].data[i] = GetGValue(c);
      im->comps[2].data[i] = GetBValue(c);
    }
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  p.tcp_numlayers = 1;
  p.tcp_rates[0] = 0; // lossless
  p.cp_disto_alloc = 1;
  p.irreversible = 0;
  p.tcp_mct = 1;
  p.numresolution = 1;
  while (p.numresolution < 6 && (std::min(w, h) >> p.numresolution) >= 1) p.numresolution++;
  Tjp2Messages msg;
  std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(opj_create_compress(OPJ_CODEC_JP2),
                                                             opj_destroy_codec);
  Tjp2Sink sink;
  std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(
      opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE), opj_stream_destroy);
  if (!codec || !stream) return fail("cannot start the JPEG 2000 encoder");
  opj_set_error_handler(codec.get(), jp2Error, &msg);
  opj_set_warning_handler(codec.get(), jp2Quiet, nullptr);
  opj_set_info_handler(codec.get(), jp2Quiet, nullptr);
  opj_stream_set_user_data(stream.get(), &sink, nullptr);
  opj_stream_set_write_function(stream.get(), jp2SinkWrite);
  opj_stream_set_skip_function(stream.get(), jp2SinkSkip);
  opj_stream_set_seek_function(stream.get(), jp2SinkSeek);
  if (!opj_setup_encoder(codec.get(), &p, im.get()) ||
      !opj_start_compress(codec.get(), im.get(), stream.get()) ||
      !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
    return fail("cannot encode the JPEG 2000 image: " + msg.error);
  stream.reset();
  std::vector<uint8_t> bytes = std::move(sink.bytes);
  if (geo.present) {
    // The GeoJP2 box: a one-pixel GeoTIFF of the georeference.
    TdibSection one(1, 1, 8);
    TimageWriteOptions o;
    o.tiffCompression = TtiffCompression::none;
    std::vector<double> keys = {1, 1, 0, 0};
    auto key = [&](double id, double v) {
      keys.insert(keys.end(), {id, 0, 1, v});
      keys[3] += 1;
    };
    if (geo.epsg > 0) key(1024, geo.epsg == 4326 ? 2 : 1);
    key(1025, 1);
    if (geo.epsg == 4326)
      key(2048, 4326);
    else if (geo.epsg > 0)
      key(3072, geo.epsg);
    o.tiffTags = {{33550, TtiffTagType::doubleFloat, {geo.mpx, geo.mpy, 0}, ""},
                  {33922, TtiffTagType::doubleFloat, {0, 0, 0, geo.x1, geo.y2, 0}, ""},
                  {34735, TtiffTagType::shortInt, keys, ""}};
    std::vector<uint8_t> tif;
    if (!encodeImage(TimageFormat::tiff, one, tif, &o)) return false;
    uint8_t head[8];
    storeBe32(head, uint32_t(8 + 16 + tif.size()));
    std::memcpy(head + 4, "uuid", 4);
    bytes.insert(bytes.end(), head, head + 8);
    bytes.insert(bytes.end(), kGeoJp2Uuid, kGeoJp2Uuid + 16);
    bytes.insert(bytes.end(), tif.begin(), tif.end());
  }
  return imaging::replaceFile(path, bytes);
}

} // namespace korvane
