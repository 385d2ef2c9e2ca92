// The XYZ image export (TwmtsImageCtrl::saveImage) of 4000 x 3000 pixels in
// EPSG:27700 over London from cached tiles, saved as TIFF with its world file
// and ".prj", against GDAL in the same process: GDALWarp (C API, bilinear,
// one thread) of an MBTiles file holding the same tile bytes, opened afresh
// at the same zoom with three bands, to the same grid, written by the GTiff
// driver without compression. Both sides use the same datum shift (EPSG:1314,
// OSTN15 off) and decode the compressed tiles in every run; no request is made
// (no server runs). Checks first that at least 99% of the two files' pixels
// agree within 8 levels and that neither TIFF is compressed, then times five
// interleaved runs (ours, then GDAL's) and prints each pair, the medians and
// the median of the five ratios (ours / GDAL; at most 1.2 meets the target).
//
//   r_wmtsImage_bench FOLDER     FOLDER receives the caches, the MBTiles and
//                                the images (emptied first)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>
#include <sqlite3.h>

#include "bench/raster/raster_bench.h"
#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/controls.h"
#include "graphics/r_view.h"
#include "ui/controls/r_edit.h"
#include "web/ui/r_wmtsImageCtrl.h"
#include "web/r_xyzTiles.h"

using namespace korvane;
using kvbench::median;
using kvbench::wallSeconds;

namespace {

constexpr const char* kWmtsImageOsgb =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
    "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs";
constexpr const char* kWmtsImageUrl = "https://127.0.0.1:9/{z}/{x}/{y}.png";

// A 256 x 256 PNG of its tile's colour with gentle ramps across it, as bytes.
std::string wmtsImageTile(const std::string& dir, int32_t z, int32_t c, int32_t r) {
  TdibSection bm(256, 256, 24);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x)
      bm.setPixel(x, y, RGB(c % 251, (r % 251 + y / 4) % 251, (4 * z + 2 + x / 4) % 251));
  const std::string f = dir + "tile.png";
  if (!writePng(f, bm)) return {};
  std::FILE* in = std::fopen(f.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  for (size_t n; in && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, n);
  if (in) std::fclose(in);
  return bytes;
}

bool wmtsImageExec(sqlite3* db, const std::string& sql) {
  char* e = nullptr;
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &e) == SQLITE_OK;
  if (!ok) std::printf("FAIL: %s: %s\n", sql.c_str(), e ? e : "");
  sqlite3_free(e);
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: r_wmtsImage_bench FOLDER\n");
    return 1;
  }
  std::string dir = argv[1];
  if (dir.back() != '/') dir += '/';
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "config");
  createOs();
  os.setconfig(dir + "config/");
  os.commonDataDir = dir + "common/";
  epsgDatabasePath() = KV_EPSG_DB;
  GDALAllRegister();
  Application().Initialize();
  const int32_t W = 4000, H = 3000;
  const double cx = 530000, cy = 180000, mp = 2.5;
  {
    std::FILE* f = std::fopen((dir + "config/WMTS.ini").c_str(), "wb");
    if (!f) return 1;
    std::fprintf(f, "[bench]\nurl=%s\nlevel=19\n\n", kWmtsImageUrl);
    std::fclose(f);
  }
  Tform form;
  form.SetBounds(0, 0, 400, 400);
  auto* img = new TwmtsImageCtrl(&form);
  img->latLong->setEpsg(27700);
  img->xedit->setText("530000");
  img->yedit->setText("180000");
  img->mpedit->setText("2.5");
  img->widedit->setText(std::to_string(W));
  img->heiEdit->setText(std::to_string(H));
  img->setName("bench");
  if (!img->canSave()) {
    std::printf("FAIL: the export refuses the image\n");
    return 1;
  }
  // The tiles the export draws from: the same range at the same zoom.
  TlatLong2 bng;
  bng.setEpsg(27700);
  TWebTiles files("bench", kWmtsImageUrl, 19);
  Tview v;
  v.box = TRect{0, 0, W, H};
  v.centrex = cx;
  v.centrey = cy;
  v.setmp(mp);
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!files.drawRange(v, files.drawTarget(bng), c1, r1, c2, r2)) {
    std::printf("FAIL: no tile range\n");
    return 1;
  }
  const int32_t z = files.zoomLevel();
  files.setZoom(z);
  sqlite3* mb = nullptr;
  const std::string mbFile = dir + "bench.mbtiles";
  if (sqlite3_open(mbFile.c_str(), &mb) != SQLITE_OK) return 1;
  wmtsImageExec(mb, "CREATE TABLE metadata(name text, value text); CREATE TABLE tiles(zoom_level "
                    "integer, tile_column integer, tile_row integer, tile_data blob);"
                    "INSERT INTO metadata VALUES ('name','bench'),('format','png'),('minzoom','" +
                        std::to_string(z) + "'),('maxzoom','" + std::to_string(z) +
                        "'),('bounds','-180,-85.0511287798,180,85.0511287798')");
  wmtsImageExec(mb, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(mb, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &ins, nullptr);
  int32_t tiles = 0;
  for (int32_t r = r1; r <= r2; ++r)
    for (int32_t c = c1; c <= c2; ++c, ++tiles) {
      const std::string t = wmtsImageTile(dir, z, c, r);
      sqlite3_bind_int(ins, 1, z);
      sqlite3_bind_int(ins, 2, c);
      sqlite3_bind_int(ins, 3, (1 << z) - 1 - r);
      sqlite3_bind_blob(ins, 4, t.data(), int(t.size()), SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
      const std::string tf = files.tileFile(c, r);
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(tf).parent_path(), ec);
      std::FILE* f = std::fopen(tf.c_str(), "wb");
      if (f) std::fwrite(t.data(), 1, t.size(), f), std::fclose(f);
    }
  sqlite3_finalize(ins);
  wmtsImageExec(mb, "COMMIT");
  sqlite3_close(mb);

  // GDAL: the MBTiles opened afresh at the zoom, warped into an uncompressed
  // GeoTIFF.
  char te[4][32];
  std::snprintf(te[0], 32, "%.9f", cx - W / 2.0 * mp);
  std::snprintf(te[1], 32, "%.9f", cy - H / 2.0 * mp);
  std::snprintf(te[2], 32, "%.9f", cx + W / 2.0 * mp);
  std::snprintf(te[3], 32, "%.9f", cy + H / 2.0 * mp);
  const std::string ws = std::to_string(W), hs = std::to_string(H);
  const char* args[] = {
      "-r",  "bilinear",      "-t_srs", kWmtsImageOsgb,  "-te",        te[0],  te[1],
      te[2], te[3],           "-ts",    ws.c_str(),      hs.c_str(),   "-of",  "GTiff",
      "-co", "COMPRESS=NONE", "-wo",    "NUM_THREADS=1", "-overwrite", nullptr};
  GDALWarpAppOptions* opts = GDALWarpAppOptionsNew(const_cast<char**>(args), nullptr);
  const std::string zo = "ZOOM_LEVEL=" + std::to_string(z);
  const char* oo[] = {zo.c_str(), "BAND_COUNT=3", nullptr};
  const std::string gdalFile = dir + "gdal.tif", ours = dir + "ours.tif";
  auto runGdal = [&] {
    std::filesystem::remove(gdalFile);
    GDALDatasetH sds = GDALOpenEx(mbFile.c_str(), GDAL_OF_RASTER, nullptr, oo, nullptr);
    if (!sds) return false;
    int err = 0;
    GDALDatasetH gds = GDALWarp(gdalFile.c_str(), nullptr, 1, &sds, opts, &err);
    GDALClose(sds);
    if (!gds) return false;
    GDALClose(gds);
    return true;
  };
  auto runOurs = [&] {
    std::filesystem::remove(ours);
    return img->saveImage(ours);
  };
  if (!runGdal()) {
    std::printf("FAIL: GDALWarp gave no result\n");
    return 1;
  }
  if (!runOurs()) {
    std::printf("FAIL: saveImage: %s\n", img->err().c_str());
    return 1;
  }
  // The outputs agree first.
  TdibSection mine;
  TimageReadOptions ro;
  ro.force24 = true;
  GDALDatasetH gds = GDALOpen(gdalFile.c_str(), GA_ReadOnly);
  if (!readImage(ours, mine, &ro) || mine.width() != W || mine.height() != H || !gds ||
      GDALGetRasterCount(gds) < 3) {
    std::printf("FAIL: the images cannot be read back\n");
    return 1;
  }
  std::vector<uint8_t> gb[3];
  for (int b = 0; b < 3; b++) {
    gb[b].resize(size_t(W) * H);
    if (GDALRasterIO(GDALGetRasterBand(gds, b + 1), GF_Read, 0, 0, W, H, gb[b].data(), W, H,
                     GDT_Byte, 0, 0) != CE_None) {
      std::printf("FAIL: cannot read GDAL's result\n");
      return 1;
    }
  }
  GDALClose(gds);
  // Like with like: both files hold their pixels without compression.
  for (const std::string* f : {&gdalFile, &ours}) {
    GDALDatasetH d = GDALOpen(f->c_str(), GA_ReadOnly);
    const char* c = d ? GDALGetMetadataItem(d, "COMPRESSION", "IMAGE_STRUCTURE") : "unreadable";
    const std::string comp = c ? c : "";
    if (d) GDALClose(d);
    if (!comp.empty()) {
      std::printf("FAIL: %s is compressed (%s)\n", f->c_str(), comp.c_str());
      return 1;
    }
  }
  int64_t same = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint8_t* p = mine.scanLine(y) + size_t(x) * 3;
      const int r = p[2], g = p[1], b = p[0];
      const size_t i = size_t(y) * W + x;
      same +=
          std::abs(r - gb[0][i]) <= 8 && std::abs(g - gb[1][i]) <= 8 && std::abs(b - gb[2][i]) <= 8;
    }
  const double share = double(same) / (double(W) * H);
  std::printf("check: %.4f of pixels agree with GDAL's within 8 levels\n", share);
  if (share < 0.99) {
    std::printf("FAIL: fewer than 99%% of pixels agree\n");
    return 1;
  }
  std::vector<double> tOurs, tGdal, ratios;
  for (int k = 0; k < 5; ++k) {
    double t0 = wallSeconds();
    if (!runOurs()) return 1;
    tOurs.push_back(wallSeconds() - t0);
    t0 = wallSeconds();
    if (!runGdal()) return 1;
    tGdal.push_back(wallSeconds() - t0);
    ratios.push_back(tOurs.back() / tGdal.back());
    std::printf("run %d: saveImage %.3f s, GDALWarp + GTiff %.3f s, ratio %.3f\n", k + 1,
                tOurs.back(), tGdal.back(), ratios.back());
  }
  const double a = median(tOurs), g = median(tGdal), r = median(ratios);
  std::printf("%d x %d EPSG:27700 at %.1f m, zoom %d, %d tiles, uncompressed TIFF: medians "
              "saveImage %.3f s, GDALWarp + GTiff %.3f s; median ratio %.3f (target <= 1.2: %s)\n",
              W, H, mp, z, tiles, a, g, r, r <= 1.2 ? "met" : "not met");
  GDALWarpAppOptionsFree(opts);
  delete img;
  return 0;
}
