// A stand-in for the MrSID SDK, loaded by the tests exactly as the program
// loads the real library. Its "images" are text files:
//   FAKESID width height bands xorigin yorigin resolution minmag maxmag
// Decoded pixel (i, j) of a scene has band 0 = i, band 1 = j, band 2 = 0x33
// (low bytes). The last decode's arguments can be read back.
#include <cstdint>
#include <fstream>
#include <string>

namespace {

struct Timage {
  uint32_t w = 0, h = 0;
  uint16_t bands = 0;
  double x = 0, y = 0, res = 0, minMag = 0, maxMag = 0;
};

double lastDecode[5] = {};

} // namespace

extern "C" {

int32_t ltic_openMrSIDImageFile(void** image, const char* name) {
  std::ifstream f(name);
  std::string magic;
  auto* im = new Timage;
  if (!(f >> magic >> im->w >> im->h >> im->bands >> im->x >> im->y >> im->res >> im->minMag >>
        im->maxMag) ||
      magic != "FAKESID") {
    delete im;
    return 3;
  }
  *image = im;
  return 0;
}
int32_t ltic_closeImage(void* image) {
  delete static_cast<Timage*>(image);
  return 0;
}
uint32_t ltic_getWidth(void* image) {
  return static_cast<Timage*>(image)->w;
}
uint32_t ltic_getHeight(void* image) {
  return static_cast<Timage*>(image)->h;
}
int32_t ltic_getColorSpace(void*) {
  return 1;
}
int32_t ltic_getDataType(void*) {
  return 1;
}
uint16_t ltic_getNumBands(void* image) {
  return static_cast<Timage*>(image)->bands;
}
double ltic_getGeoXOrigin(void* image) {
  return static_cast<Timage*>(image)->x;
}
double ltic_getGeoYOrigin(void* image) {
  return static_cast<Timage*>(image)->y;
}
double ltic_getGeoXResolution(void* image) {
  return static_cast<Timage*>(image)->res;
}
double ltic_getMinMagnification(void* image) {
  return static_cast<Timage*>(image)->minMag;
}
double ltic_getMaxMagnification(void* image) {
  return static_cast<Timage*>(image)->maxMag;
}
int32_t ltic_decode(void* image, double x, double y, double w, double h, double mag,
                    uint8_t** bands) {
  const Timage* im = static_cast<Timage*>(image);
  lastDecode[0] = x, lastDecode[1] = y, lastDecode[2] = w, lastDecode[3] = h, lastDecode[4] = mag;
  const uint32_t cols = uint32_t(w), rows = uint32_t(h);
  for (uint32_t j = 0; j < rows; j++)
    for (uint32_t i = 0; i < cols; i++) {
      bands[0][j * cols + i] = uint8_t(i);
      if (im->bands >= 3) {
        bands[1][j * cols + i] = uint8_t(j);
        bands[2][j * cols + i] = 0x33;
      }
    }
  return 0;
}
void fakeSidLastDecode(double* out) {
  for (int i = 0; i < 5; i++) out[i] = lastDecode[i];
}
}
