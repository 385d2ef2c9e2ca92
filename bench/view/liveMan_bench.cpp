// A full live redraw against GDAL's rasteriser: 50,000 random polygons (5 to
// 8 corners, 1 to 15 pixels across) drawn at 1920 x 1080 by
// TliveMan::RedrawLive, each through the style engine with a plain fill
// style (no outline) into the live bitmap and painted into the object-id
// bitmap, and the same polygons burnt by GDALRasterizeGeometries (the
// library behind gdal_rasterize) into an in-memory raster of the same size
// and placement: three colour bands, and with the ids a second time into an
// Int32 band, or colour and ids in one pass into four Int32 bands. Both sides run in this process
// from geometry already in memory; GDAL's time includes filling its bands white, ours copying the
// base map and whitening the id bitmap. Before anything is timed the
// pictures and ids are compared (GDAL burns the pixels whose centres lie
// inside; we fill aliased as GDI does, so they must agree on most painted
// pixels and most ids). Then ours and GDAL's runs alternate and the medians
// are reported.
// Usage: liveMan_bench [count] [runs] [dump]   (default 50000, 7)
// With dump, the live bitmap's rows and then the id of every pixel (rows
// from the top, four bytes each) are written to that file after the first
// redraw, so that two builds' pictures can be compared byte for byte.
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "view/r_liveMan.h"

using namespace korvane;

namespace {

constexpr int32_t width = 1920, height = 1080;
constexpr double metresPerPixel = 200;
constexpr uint32_t fillRgb = 0x3C8C50; // 0xRRGGBB

void makePolygons(TgobArray& g, int32_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> cx(0, width * metresPerPixel),
      cy(0, height * metresPerPixel), size(150, 1500);
  std::uniform_int_distribution<int32_t> corners(5, 8);
  for (int32_t i = 0; i < count; ++i) {
    const double x = cx(rng), y = cy(rng), r = size(rng);
    const int32_t n = corners(rng);
    Txyvalues xy;
    for (int32_t k = 0; k < n; ++k) {
      const double a = 6.283185307 * k / n, rr = r * (0.6 + 0.4 * (k % 2));
      xy.push_back({x + rr * std::cos(a), y + rr * std::sin(a)});
    }
    xy.push_back(xy.front());
    g.add(o_polyGon, xy);
  }
  g.updateBounds();
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int32_t runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 7);
  createOs();
  GDALAllRegister();

  TgobArray g;
  makePolygons(g, count, 11);

  // Ours: the live overlay over a white base map, with a drawing handler
  // that draws each object through the style engine and paints its id.
  Tview view;
  view.box = TRect{0, 0, width, height};
  view.setppmm(96 / 25.4);
  view.setmp(metresPerPixel);
  view.centrex = width * metresPerPixel / 2;
  view.centrey = height * metresPerPixel / 2;
  // The base and live bitmaps in the raw form the style engine fills.
  Tbm24 base, live;
  base.setsize(width, height);
  live.setsize(width, height);
  base.fillWhite();
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  TmicroLibraryItem* fill = lib.getItem(lib.add(o_polyGon));
  fill->setvalue(fill_colour,
                 int32_t(((fillRgb & 0xFF) << 16) | (fillRgb & 0xFF00) | (fillRgb >> 16)));
  fill->setvalue(fill_opacity, 100);
  fill->setvalue(line_type, l_none);
  TliveMan lm;
  lm.basebm24 = &base;
  lm.livebm24 = &live;
  lm.view = &view;
  lm.liveG = &g;
  lm.withCaptions = false;
  lm.mouseButtonDown = [] { return false; };
  // As the drawing manager does: the priority from the style, then the
  // object drawn with its style and painted into the id bitmap.
  lm.onDrawLiveGob = [&](TzqObject* sender) {
    if (!sender) return;
    if (sender != &view) {
      static_cast<Tgob*>(sender)->transitoryIndex = getStyleValue(fill->codes, drawpriority, 0);
      return;
    }
    Tgob& ob = *lm.pendingGob;
    ms.Draw(view, ob, ob.state, &fill->codes);
    lm.paintId(view, ob, *ms.pc);
  };
  auto drawOurs = [&] { lm.RedrawLive(); };
  // The overlay's own part: the same redraw with a handler that only paints
  // the ids (one rasterisation per polygon, no style engine).
  auto drawIdsOnly = [&] {
    auto keep = lm.onDrawLiveGob;
    lm.onDrawLiveGob = [&](TzqObject* sender) {
      if (sender == &view) lm.paintId(view, *lm.pendingGob);
    };
    lm.RedrawLive();
    lm.onDrawLiveGob = keep;
  };
  // And its bookkeeping alone: bitmap copies, priorities, order, visible list.
  auto drawNothing = [&] {
    auto keep = lm.onDrawLiveGob;
    lm.onDrawLiveGob = [](TzqObject*) {};
    lm.RedrawLive();
    lm.onDrawLiveGob = keep;
  };

  // GDAL: the same polygons as OGR geometries, burnt into MEM rasters.
  std::vector<OGRGeometryH> geoms;
  for (int32_t i = 0; i < g.count(); ++i) {
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    for (const xyrec& p : g.getItem(i)->xy[0]) OGR_G_AddPoint_2D(ring, p.x, p.y);
    OGRGeometryH poly = OGR_G_CreateGeometry(wkbPolygon);
    OGR_G_AddGeometryDirectly(poly, ring);
    geoms.push_back(poly);
  }
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH pic = GDALCreate(mem, "", width, height, 3, GDT_Byte, nullptr);
  GDALDatasetH ids = GDALCreate(mem, "", width, height, 1, GDT_Int32, nullptr);
  // Colour and id burnt in one pass: four Int32 bands, one rasterisation.
  GDALDatasetH oneRaster = GDALCreate(mem, "", width, height, 4, GDT_Int32, nullptr);
  double gt[6] = {0, metresPerPixel, 0, height * metresPerPixel, 0, -metresPerPixel};
  GDALSetGeoTransform(pic, gt);
  GDALSetGeoTransform(ids, gt);
  GDALSetGeoTransform(oneRaster, gt);
  int bands[3] = {1, 2, 3};
  int bands4[4] = {1, 2, 3, 4};
  std::vector<double> burnColour, burnId, burnBoth;
  for (int32_t i = 0; i < g.count(); ++i) {
    burnColour.insert(burnColour.end(), {double(fillRgb >> 16), double((fillRgb >> 8) & 0xFF),
                                         double(fillRgb & 0xFF)});
    burnId.push_back(i);
    burnBoth.insert(burnBoth.end(), {double(fillRgb >> 16), double((fillRgb >> 8) & 0xFF),
                                     double(fillRgb & 0xFF), double(i)});
  }
  auto drawGdalOnePass = [&] {
    for (int b = 1; b <= 3; ++b) GDALFillRaster(GDALGetRasterBand(oneRaster, b), 255, 0);
    GDALFillRaster(GDALGetRasterBand(oneRaster, 4), 16777215, 0);
    GDALRasterizeGeometries(oneRaster, 4, bands4, int(geoms.size()), geoms.data(), nullptr, nullptr,
                            burnBoth.data(), nullptr, nullptr, nullptr);
  };
  auto drawGdal = [&](bool withIds) {
    for (int b = 1; b <= 3; ++b) GDALFillRaster(GDALGetRasterBand(pic, b), 255, 0);
    GDALRasterizeGeometries(pic, 3, bands, int(geoms.size()), geoms.data(), nullptr, nullptr,
                            burnColour.data(), nullptr, nullptr, nullptr);
    if (withIds) {
      GDALFillRaster(GDALGetRasterBand(ids, 1), 16777215, 0);
      GDALRasterizeGeometries(ids, 1, bands, int(geoms.size()), geoms.data(), nullptr, nullptr,
                              burnId.data(), nullptr, nullptr, nullptr);
    }
  };

  // Validate: painted pixels and ids of both sides.
  drawOurs();
  if (argc > 3) {
    FILE* f = std::fopen(argv[3], "wb");
    if (!f) {
      std::fprintf(stderr, "cannot write %s\n", argv[3]);
      return 1;
    }
    for (int32_t y = 0; y < height; ++y) std::fwrite(live.rowPt(y), 3, size_t(width), f);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const int32_t id = lm.getId(x, y);
        std::fwrite(&id, 4, 1, f);
      }
    std::fclose(f);
  }
  drawGdal(true);
  std::vector<uint8_t> red(size_t(width) * height);
  std::vector<int32_t> gid(size_t(width) * height);
  if (GDALRasterIO(GDALGetRasterBand(pic, 1), GF_Read, 0, 0, width, height, red.data(), width,
                   height, GDT_Byte, 0, 0) != CE_None ||
      GDALRasterIO(GDALGetRasterBand(ids, 1), GF_Read, 0, 0, width, height, gid.data(), width,
                   height, GDT_Int32, 0, 0) != CE_None) {
    std::fprintf(stderr, "cannot read GDAL's rasters\n");
    return 1;
  }
  int64_t both = 0, either = 0, idSet = 0, idSame = 0, ourColour = 0, idMatchesPicture = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = live.rowPt(y);
    for (int32_t x = 0; x < width; ++x) {
      const size_t i = size_t(y) * width + x;
      const bool ours = !(row[3 * x] == 255 && row[3 * x + 1] == 255 && row[3 * x + 2] == 255);
      const bool theirs = red[i] != 255;
      both += ours && theirs;
      either += ours || theirs;
      ourColour += ours && row[3 * x + 2] == (fillRgb >> 16) && row[3 * x] == (fillRgb & 0xFF);
      idMatchesPicture += ours == (lm.getId(x, y) != 16777215);
      if (gid[i] != 16777215 && lm.getId(x, y) != 16777215) {
        ++idSet;
        idSame += gid[i] == lm.getId(x, y);
      }
    }
  }
  const double shared = either ? double(both) / double(either) : 0;
  const double idAgree = idSet ? double(idSame) / double(idSet) : 0;
  const double idPicture = double(idMatchesPicture) / (double(width) * height);
  std::printf("validation: %lld pixels painted by either, %.1f%% by both (edge pixels differ: GDAL "
              "burns pixel centres, we round corners to whole pixels); ids agree on %.1f%% of "
              "%lld pixels both name; our id bitmap names an object exactly where our picture "
              "is painted on %.2f%% of the pixels; visible objects %d\n",
              (long long)either, 100 * shared, 100 * idAgree, (long long)idSet, 100 * idPicture,
              lm.VisibleCount());
  if (lm.VisibleCount() != count || shared < 0.7 || idAgree < 0.8 || idPicture < 0.99 ||
      ourColour < both / 2) {
    std::fprintf(stderr, "the pictures do not agree: nothing timed\n");
    return 1;
  }

  std::vector<double> tOurs, tIds, tNothing, tGdal, tGdalIds, tGdalBoth;
  for (int32_t r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    drawNothing();
    tNothing.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    drawIdsOnly();
    tIds.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    drawOurs();
    tOurs.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    drawGdal(false);
    tGdal.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    drawGdal(true);
    tGdalIds.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    drawGdalOnePass();
    tGdalBoth.push_back(seconds(t0));
  }
  for (int32_t r = 0; r < runs; ++r)
    std::printf("  run %d: live redraw %.1f ms, ids only %.1f ms, bookkeeping %.1f ms, GDAL colour "
                "%.1f ms, GDAL colour and ids %.1f ms, in one pass %.1f ms\n",
                r + 1, tOurs[size_t(r)] * 1000, tIds[size_t(r)] * 1000, tNothing[size_t(r)] * 1000,
                tGdal[size_t(r)] * 1000, tGdalIds[size_t(r)] * 1000, tGdalBoth[size_t(r)] * 1000);
  const double ours = median(tOurs) * 1000, idsOnly = median(tIds) * 1000,
               nothing = median(tNothing) * 1000, gdal = median(tGdal) * 1000,
               gdalIds = median(tGdalIds) * 1000, gdalBoth = median(tGdalBoth) * 1000;
  std::printf("%d polygons at %d x %d, median of %d runs:\n", count, width, height, runs);
  std::printf("  live redraw (live and id bitmaps)   %8.1f ms\n", ours);
  std::printf("  the same painting the ids only (no style engine) %8.1f ms\n", idsOnly);
  std::printf("  the same drawing nothing (the overlay's bookkeeping) %8.1f ms\n", nothing);
  std::printf("  GDAL rasterize (colour bands)       %8.1f ms   ratio ours/GDAL %.2f\n", gdal,
              ours / gdal);
  std::printf("  GDAL rasterize (colour and ids)     %8.1f ms   ratio ours/GDAL %.2f\n", gdalIds,
              ours / gdalIds);
  std::printf("  GDAL rasterize (colour and ids in one pass, four Int32 bands) %8.1f ms   ratio "
              "ours/GDAL %.2f\n",
              gdalBoth, ours / gdalBoth);
  // The live redraw makes a picture and an id raster; GDAL making both (either
  // way) is the same work, its colour bands alone half of it.
  const double sameWork = std::min(gdalIds, gdalBoth);
  std::printf("  target 150 ms: %s; no slower than GDAL making the same colour and id rasters: %s "
              "(%.2f); than its colour bands alone: %s (%.2f)\n",
              ours <= 150 ? "met" : "NOT met", ours <= sameWork ? "met" : "NOT met",
              ours / sameWork, ours <= gdal ? "met" : "not met", ours / gdal);

  for (OGRGeometryH h : geoms) OGR_G_DestroyGeometry(h);
  GDALClose(pic);
  GDALClose(ids);
  GDALClose(oneRaster);
  return 0;
}
