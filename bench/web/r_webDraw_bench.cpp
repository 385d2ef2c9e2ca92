// A cached redraw of XYZ tiles into a 1920 x 1080 British National Grid view
// (1:10,000 over London) against GDAL's warper in the same process: GDALWarp,
// bilinear, one thread, from an MBTiles file holding the same tile bytes
// opened afresh at the same zoom (ZOOM_LEVEL), into a 1920 x 1080 in-memory
// EPSG:27700 grid. Both sides use the same datum shift (EPSG:1314, OSTN15
// off) and decode the compressed tiles in every run; no request is made (no
// server runs). Checks first that at least 99% of pixels agree, then times
// five interleaved runs of each and prints the medians and the ratios
// (ours / GDAL; 1 or below meets the target). TwebTilesDb is timed in both
// warp modes: pixel by pixel (TbmTriangle2) and through the device context's
// quad warper (TdcTriangle).
//
//   r_webDraw_bench FOLDER     FOLDER receives the caches and the MBTiles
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
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "web/r_xyzTiles.h"

using namespace korvane;
using kvbench::median;
using kvbench::wallSeconds;

namespace {

constexpr const char* kOsgb =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
    "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs";

// A 256 x 256 PNG of its tile's colour with gentle ramps across it, as bytes.
std::string benchTile(const std::string& dir, int32_t z, int32_t c, int32_t r) {
  TdibSection bm(256, 256, 24);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      bm.setPixel(x, y, RGB(c % 251, (r % 251 + y / 4) % 251, (4 * z + 2 + x / 4) % 251));
    }
  const std::string f = dir + "tile.png";
  if (!writePng(f, bm)) return {};
  std::FILE* in = std::fopen(f.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  for (size_t n; in && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, n);
  if (in) std::fclose(in);
  return bytes;
}

bool benchExec(sqlite3* db, const std::string& sql) {
  char* e = nullptr;
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &e) == SQLITE_OK;
  if (!ok) std::printf("FAIL: %s: %s\n", sql.c_str(), e ? e : "");
  sqlite3_free(e);
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: r_webDraw_bench FOLDER\n");
    return 1;
  }
  std::string dir = argv[1];
  if (dir.back() != '/') dir += '/';
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  createOs();
  os.commonDataDir = dir + "common/";
  epsgDatabasePath() = KV_EPSG_DB;
  GDALAllRegister();
  const int32_t W = 1920, H = 1080;
  const double mp = 10000 / (96 / 25.4 * 1000);
  TlatLong2 bng;
  bng.setEpsg(27700);
  const auto makeView = [&](Tview& v, Tbm24& bm) {
    bm.setsize(W, H);
    bm.fillWhite();
    v.box = TRect{0, 0, W, H};
    v.centrex = 530000;
    v.centrey = 180000;
    v.setmp(mp);
    v.setbm24(&bm);
  };
  TwebTilesDb db("bench", "https://127.0.0.1:9/{z}/{x}/{y}.png", 19);
  TWebTiles files("bench", "https://127.0.0.1:9/{z}/{x}/{y}.png", 19);
  Tview v;
  Tbm24 bm;
  makeView(v, bm);
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!db.drawRange(v, db.drawTarget(bng), c1, r1, c2, r2)) {
    std::printf("FAIL: no tile range\n");
    return 1;
  }
  const int32_t z = db.zoomLevel();
  db.setZoom(z);
  files.setZoom(z);
  // The same bytes in the SQLite cache, the tile folder and an MBTiles file.
  sqlite3 *cache = nullptr, *mb = nullptr;
  const std::string mbFile = dir + "bench.mbtiles";
  if (sqlite3_open(db.fileName().c_str(), &cache) != SQLITE_OK ||
      sqlite3_open(mbFile.c_str(), &mb) != SQLITE_OK)
    return 1;
  benchExec(mb, "CREATE TABLE metadata(name text, value text); CREATE TABLE tiles(zoom_level "
                "integer, tile_column integer, tile_row integer, tile_data blob);"
                "INSERT INTO metadata VALUES ('name','bench'),('format','png'),('minzoom','" +
                    std::to_string(z) + "'),('maxzoom','" + std::to_string(z) +
                    "'),('bounds','-180,-85.0511287798,180,85.0511287798')");
  sqlite3_stmt *ins = nullptr, *insMb = nullptr;
  sqlite3_prepare_v2(
      cache,
      ("INSERT INTO \"" + std::to_string(z) + "\" (col, row, date, tile) VALUES (?, ?, ?, ?)")
          .c_str(),
      -1, &ins, nullptr);
  sqlite3_prepare_v2(mb, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &insMb, nullptr);
  int32_t tiles = 0;
  for (int32_t r = r1; r <= r2; ++r)
    for (int32_t c = c1; c <= c2; ++c, ++tiles) {
      const std::string t = benchTile(dir, z, c, r);
      sqlite3_bind_int(ins, 1, c);
      sqlite3_bind_int(ins, 2, r);
      sqlite3_bind_int64(ins, 3, db.day);
      sqlite3_bind_blob(ins, 4, t.data(), int(t.size()), SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
      sqlite3_bind_int(insMb, 1, z);
      sqlite3_bind_int(insMb, 2, c);
      sqlite3_bind_int(insMb, 3, (1 << z) - 1 - r);
      sqlite3_bind_blob(insMb, 4, t.data(), int(t.size()), SQLITE_TRANSIENT);
      sqlite3_step(insMb);
      sqlite3_reset(insMb);
      std::FILE* f = std::fopen(files.tileFile(c, r).c_str(), "wb");
      if (f) std::fwrite(t.data(), 1, t.size(), f), std::fclose(f);
    }
  sqlite3_finalize(ins);
  sqlite3_finalize(insMb);
  sqlite3_close(cache);
  sqlite3_close(mb);

  // GDAL: the MBTiles opened afresh at the zoom, warped into memory.
  char te[4][32];
  std::snprintf(te[0], 32, "%.9f", v.leftx());
  std::snprintf(te[1], 32, "%.9f", v.bottomy());
  std::snprintf(te[2], 32, "%.9f", v.rightx());
  std::snprintf(te[3], 32, "%.9f", v.topy());
  const std::string ws = std::to_string(W), hs = std::to_string(H);
  const char* args[] = {"-r",  "bilinear", "-t_srs", kOsgb,           "-te",      te[0],
                        te[1], te[2],      te[3],    "-ts",           ws.c_str(), hs.c_str(),
                        "-of", "MEM",      "-wo",    "NUM_THREADS=1", nullptr};
  GDALWarpAppOptions* opts = GDALWarpAppOptionsNew(const_cast<char**>(args), nullptr);
  const std::string zo = "ZOOM_LEVEL=" + std::to_string(z);
  const char* oo[] = {zo.c_str(), nullptr};
  GDALDatasetH gds = nullptr;
  auto runGdal = [&] {
    if (gds) GDALClose(gds);
    gds = nullptr;
    GDALDatasetH sds = GDALOpenEx(mbFile.c_str(), GDAL_OF_RASTER, nullptr, oo, nullptr);
    if (!sds) return;
    int err = 0;
    gds = GDALWarp("", nullptr, 1, &sds, opts, &err);
    GDALClose(sds);
  };
  runGdal();
  if (!gds) {
    std::printf("FAIL: GDALWarp gave no result\n");
    return 1;
  }
  auto runDb = [&] {
    makeView(v, bm);
    db.highQuality = true;
    db.Draw(v, bng);
  };
  Tview vq;
  Tbm24 bmq;
  auto runQuad = [&] {
    makeView(vq, bmq);
    db.highQuality = false;
    db.Draw(vq, bng);
  };
  Tview vf;
  Tbm24 bmf;
  auto runFiles = [&] {
    makeView(vf, bmf);
    files.Draw(vf, bng);
  };
  runDb();
  runQuad();
  runFiles();
  if (db.lastDrawRequests + files.lastDrawRequests != 0) {
    std::printf("FAIL: a cached redraw made requests\n");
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
  for (Tbm24* ours : {&bm, &bmq, &bmf}) {
    int64_t same = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        uint8_t r = 0, g = 0, b = 0;
        ours->getPixel(x, y, r, g, b);
        const size_t i = size_t(y) * W + x;
        same += std::abs(r - gb[0][i]) <= 8 && std::abs(g - gb[1][i]) <= 8 &&
                std::abs(b - gb[2][i]) <= 8;
      }
    const double share = double(same) / (double(W) * H);
    std::printf("check: %.4f of pixels agree with GDAL's within 8 levels\n", share);
    if (share < 0.99) {
      std::printf("FAIL: fewer than 99%% of pixels agree\n");
      return 1;
    }
  }
  std::vector<double> tDb, tQuad, tFiles, tGdal;
  for (int k = 0; k < 5; ++k) {
    double t0 = wallSeconds();
    runDb();
    tDb.push_back(wallSeconds() - t0);
    t0 = wallSeconds();
    runQuad();
    tQuad.push_back(wallSeconds() - t0);
    t0 = wallSeconds();
    runFiles();
    tFiles.push_back(wallSeconds() - t0);
    t0 = wallSeconds();
    runGdal();
    tGdal.push_back(wallSeconds() - t0);
  }
  const double a = median(tDb), qd = median(tQuad), f = median(tFiles), g = median(tGdal);
  std::printf("%d x %d BNG at 1:10000, zoom %d, %d tiles: TwebTilesDb %.3f s (quad warper %.3f s), "
              "TWebTiles %.3f s, GDAL %.3f s; ratios %.3f (quad %.3f) and %.3f\n",
              W, H, z, tiles, a, qd, f, g, a / g, qd / g, f / g);
  GDALClose(gds);
  GDALWarpAppOptionsFree(opts);
  return 0;
}
