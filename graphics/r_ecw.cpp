// ECW and JPEG 2000 images: GetJP2Size, TecwLite, TecwMan, ecwManGet,
// ecwValid, getBounds. Without an ECW SDK every read reports kEcwUnavailable.
#include "graphics/r_ecw.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "graphics/r_imageFiles.h"
#include "graphics/r_imageFiles_internal.h"

namespace korvane {

namespace {

std::unique_ptr<TecwMan> gecwMan;

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Codestream from position pos: SOC (FF 4F), then SIZ (FF 51): 16-bit length,
// 16-bit Rsiz, 32-bit Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz,
// 16-bit Csiz; all big-endian.
bool sizFrom(imgfile::Tsource& src, int64_t pos, int32_t& w, int32_t& h, int32_t& bands) {
  uint8_t b[42];
  if (!src.readAt(pos, b, 42) || b[0] != 0xFF || b[1] != 0x4F || b[2] != 0xFF || b[3] != 0x51)
    return imgfile::fail("no JPEG 2000 size marker");
  const uint32_t xs = be32(b + 8), ys = be32(b + 12), xo = be32(b + 16), yo = be32(b + 20);
  if (xs <= xo || ys <= yo || xs - xo > 0x7FFFFFFF || ys - yo > 0x7FFFFFFF)
    return imgfile::fail("JPEG 2000 header gives an invalid size");
  w = int32_t(xs - xo);
  h = int32_t(ys - yo);
  bands = b[40] << 8 | b[41];
  return true;
}

} // namespace

bool GetJP2Size(const std::string& name, int32_t& width, int32_t& height, int32_t& bands) {
  std::ifstream f(name, std::ios::binary);
  if (!f) return imgfile::fail("cannot open \"" + name + "\"");
  imgfile::Tsource src(f);
  uint8_t h[12];
  if (!src.readAt(0, h, 12)) return imgfile::fail("JPEG 2000 header cut short");
  if (h[0] == 0xFF && h[1] == 0x4F) return sizFrom(src, 0, width, height, bands);
  static const uint8_t sig[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  if (std::memcmp(h, sig, 12) != 0) return imgfile::fail("not a JPEG 2000 file");
  // Boxes: 32-bit length (1: a 64-bit length follows; 0: to the end), 4-byte type.
  int64_t pos = 12;
  for (int guard = 0; guard < 10000; ++guard) {
    uint8_t bx[16];
    if (!src.readAt(pos, bx, 8)) break;
    uint64_t len = be32(bx);
    int64_t head = 8;
    if (len == 1) {
      if (!src.readAt(pos + 8, bx + 8, 8)) break;
      len = uint64_t(be32(bx + 8)) << 32 | be32(bx + 12);
      head = 16;
    } else if (len == 0) {
      len = uint64_t(src.size() - pos);
    }
    if (std::memcmp(bx + 4, "jp2c", 4) == 0) return sizFrom(src, pos + head, width, height, bands);
    if (len < uint64_t(head) || len > uint64_t(src.size() - pos)) break;
    pos += int64_t(len);
  }
  return imgfile::fail("JPEG 2000 file has no codestream");
}

// ---------------------------------------------------------------------------
TecwLite::TecwLite() = default;
TecwLite::~TecwLite() {
  finishView();
}

void TecwLite::setname(const std::string& name) {
  finishView();
  fname.clear();
  if (!fpresent) seterr(kEcwUnavailable);
  (void)name;
}

void TecwLite::refreshView() {
  if (!fpresent) seterr(kEcwUnavailable);
}

void TecwLite::finishView() {}

int32_t TecwLite::GetExtract(uint8_t*, int32_t rowL, int32_t, int32_t, int32_t, int32_t, int32_t,
                             double) {
  if (!fpresent || fname.empty()) seterr(kEcwUnavailable);
  return rowL;
}

TecwMan::TecwMan() = default;
TecwMan::~TecwMan() = default;

bool TecwMan::getBounds(const std::string& name, double&, double&, double&, double&, double&) {
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) {
    seterr("no file \"" + name + "\"");
    return imgfile::fail("no file \"" + name + "\"");
  }
  seterr(kEcwUnavailable);
  return imgfile::fail(kEcwUnavailable);
}

TecwMan& ecwManGet() {
  if (!gecwMan) gecwMan = std::make_unique<TecwMan>();
  return *gecwMan;
}

bool ecwValid() {
  return ecwManGet().present();
}

bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2,
               double& mp) {
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) return imgfile::fail("no file \"" + name + "\"");
  return ecwManGet().getBounds(name, x1, y1, x2, y2, mp);
}

bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2) {
  double mp = 0;
  return getBounds(name, x1, y1, x2, y2, mp);
}

} // namespace korvane
