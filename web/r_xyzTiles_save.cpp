// The calibrated saves of TWebTiles: one tile or a block of tiles warped into
// another coordinate system, with a world file and a ".prj".
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "coords/r_LL.h"
#include "foundation/r_messages.h"
#include "platform/core/pl_error.h"
#include "platform/core/pl_save.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_bmTriangle2.h"
#include "web/r_download.h"
#include "web/r_imagePrj.h"
#include "web/r_xyzTiles.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

// Lower-case extension of a file name without the dot.
std::string xyzSaveExt(const std::string& filename) {
  std::string e = std::filesystem::path(filename).extension().string();
  if (!e.empty()) e.erase(0, 1);
  asciiLowerInPlace(e);
  return e;
}

// The world file beside an image: ".jpg" gives ".jgw", ".png" ".pgw", ".tif"
// ".tfw", anything else the extension's first and last letters and "w".
// Lines: pixel width, 0, 0, -pixel height, x and y of the top-left pixel's centre.
bool xyzSaveWorldFile(const std::string& filename, double minx, double maxy, double mp,
                      std::string& why) {
  std::string e = xyzSaveExt(filename);
  std::string we = e.size() >= 2 ? std::string{e.front(), e.back(), 'w'} : "wld";
  const std::string wf = std::filesystem::path(filename).replace_extension("." + we).string();
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.10f\n0\n0\n%.10f\n%.10f\n%.10f\n", mp, -mp, minx + mp / 2,
                maxy - mp / 2);
  return platform::saveFileBytes(wf, buf, why);
}

bool xyzSaveImage(const std::string& filename, const TdibSection& bm) {
  const std::string e = xyzSaveExt(filename);
  if (e == "png") return writePng(filename, bm);
  if (e == "jpg" || e == "jpeg") return writeJpeg(filename, bm);
  if (e == "tif" || e == "tiff") return writeTiff(filename, bm);
  return writeBmp(filename, bm);
}

} // namespace

bool TWebTiles::saveWarped(const TdibSection& mosaic, int32_t col1, int32_t row1, int32_t col2,
                           int32_t row2, const std::string& filename, TlatLong2& target,
                           bool square) {
  double ll[8];
  if (!getTileCorners(col1, row1, col2, row2, ll[0], ll[1], ll[2], ll[3], ll[4], ll[5], ll[6],
                      ll[7])) {
    seterr("the tiles' corners do not convert");
    return false;
  }
  double xy[8];
  for (int i = 0; i < 4; ++i) target.getXY(ll[2 * i], ll[2 * i + 1], xy[2 * i], xy[2 * i + 1]);
  double minx = xy[0], maxx = xy[0], miny = xy[1], maxy = xy[1];
  for (int i = 1; i < 4; ++i) {
    minx = std::min(minx, xy[2 * i]), maxx = std::max(maxx, xy[2 * i]);
    miny = std::min(miny, xy[2 * i + 1]), maxy = std::max(maxy, xy[2 * i + 1]);
  }
  const double dx = maxx - minx, dy = maxy - miny;
  if (!std::isfinite(dx) || !std::isfinite(dy) || !(dx > 0) || !(dy > 0)) {
    seterr("the tiles have no extent in the target system");
    return false;
  }
  const double mp =
      square ? std::min(dx, dy) / 256 : std::min(dx / mosaic.width(), dy / mosaic.height());
  const double ow = std::round(dx / mp), oh = std::round(dy / mp);
  if (ow * oh > double(kTileMosaicMaxPixels) || ow < 1 || oh < 1) {
    seterr("an image of " + std::to_string(int64_t(ow)) + " x " + std::to_string(int64_t(oh)) +
           " pixels is more than 100 million pixels");
    return false;
  }
  TdibSection out(int32_t(ow), int32_t(oh), 24);
  if (!out.ok()) {
    seterr("no memory for the image");
    return false;
  }
  for (int32_t y = 0; y < out.height(); ++y) std::fill_n(out.scanLine(y), out.width() * 3, 255);
  double px[8];
  for (int i = 0; i < 4; ++i) {
    px[2 * i] = std::round((xy[2 * i] - minx) / mp);
    px[2 * i + 1] = std::round((maxy - xy[2 * i + 1]) / mp);
  }
  TbmTriangle2 tri;
  tri.setBM(&mosaic);
  tri.Draw(out, px[0], px[1], px[2], px[3], px[4], px[5], px[6], px[7]);
  if (!xyzSaveImage(filename, out)) {
    seterr("cannot write " + filename + ": " + platform::lastError());
    return false;
  }
  std::string why;
  if (!xyzSaveWorldFile(filename, minx, maxy, mp, why) ||
      !writeImagePrj(filename, target.projType(), target.epsgcode(), why)) {
    seterr(why);
    return false;
  }
  return true;
}

bool TWebTiles::SaveAs(int32_t col, int32_t row, const std::string& filename, TlatLong2& target) {
  return SaveAs(col, row, col, row, filename, target);
}

bool TWebTiles::SaveAs(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                       const std::string& filename, TlatLong2& target) {
  setproc("SaveAs");
  ProcGuard g(*this);
  col1 = clampTile(col1), col2 = clampTile(col2), row1 = clampTile(row1), row2 = clampTile(row2);
  if (col2 < col1) std::swap(col1, col2);
  if (row2 < row1) std::swap(row1, row2);
  const int64_t cols = col2 - col1 + 1, nrows = row2 - row1 + 1;
  if (cols * 256 * nrows * 256 > kTileMosaicMaxPixels) {
    seterr("a mosaic of " + std::to_string(cols) + " x " + std::to_string(nrows) +
           " tiles is more than 100 million pixels");
    return g.fail();
  }
  TdibSection mosaic(int32_t(cols * 256), int32_t(nrows * 256), 24);
  if (!mosaic.ok()) {
    seterr("no memory for the mosaic");
    return g.fail();
  }
  for (int32_t y = 0; y < mosaic.height(); ++y)
    std::fill_n(mosaic.scanLine(y), mosaic.width() * 3, 255);
  Tdownloader window;
  window.forTiles();
  int32_t index = 0, got = 0;
  for (int32_t r = row1; r <= row2; ++r)
    for (int32_t c = col1; c <= col2; ++c, ++index) {
      std::string body, why;
      if (!window.execute(index, int32_t(cols * nrows), getUrl(c, r), body, kTileMaxBytes)) {
        if (window.dw->abort) return g.fail();
        continue;
      }
      TdibSection t;
      int32_t found = format;
      if (!checkTileImage(reinterpret_cast<const uint8_t*>(body.data()), body.size(), found, why,
                          &t)) {
        log("failed " + std::to_string(c) + " " + std::to_string(r) + ": " + why);
        continue;
      }
      ++got;
      const int32_t ox = (c - col1) * 256, oy = (r - row1) * 256;
      const int32_t bytes = t.bitCount() / 8;
      for (int32_t y = 0; y < std::min(256, t.height()); ++y) {
        const uint8_t* s = t.scanLine(y);
        uint8_t* d = mosaic.scanLine(oy + y) + ox * 3;
        for (int32_t x = 0; x < std::min(256, t.width()); ++x, s += bytes, d += 3) {
          // a transparent pixel leaves the mosaic's white
          const int32_t a = bytes == 4 ? s[3] : 255;
          for (int32_t k = 0; k < 3; ++k) d[k] = uint8_t((s[k] * a + 255 * (255 - a) + 127) / 255);
        }
      }
    }
  if (got == 0) {
    seterr("no tile could be fetched");
    return g.fail();
  }
  return g.result(
      saveWarped(mosaic, col1, row1, col2, row2, filename, target, cols == 1 && nrows == 1));
}

} // namespace korvane
