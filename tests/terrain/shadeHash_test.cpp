// The hill shading of every road that draws it, as fingerprints of the
// pictures: the terrain database, a folder of tiles, one terrain file (on
// its nodes and on a finer lattice), the shading model's passes and the
// grid preview, each over a patterned picture so that every channel's
// darkening counts. A change to the shading that alters a picture (one
// level of one channel of one pixel) changes its fingerprint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "terrain/r_3d.h"
#include "terrain/r_gridRender.h"
#include "terrain/r_slope.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A hill by a valley on a tilted plain, with ripples.
double shadeHashHeight(double x, double y) {
  const double dx = x - 401300, dy = y - 101100, ex = x - 400500, ey = y - 101700;
  return 150 + 0.01 * (x - 400000) + 300 * std::exp(-(dx * dx + dy * dy) / (2 * 500.0 * 500.0)) -
         120 * std::exp(-(ex * ex + ey * ey) / (2 * 300.0 * 300.0)) +
         12 * std::sin(x / 90) * std::cos(y / 70);
}

uint64_t shadeHashOf(Tbm24& bm) {
  uint64_t h = 1469598103934665603ull;
  for (int32_t r = 0; r < bm.height(); ++r) {
    const uint8_t* p = bm.rowPt(r);
    for (int32_t i = 0; i < 3 * bm.width(); ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  return h;
}

void shadeHashPattern(Tbm24& bm) {
  for (int32_t r = 0; r < bm.height(); ++r)
    for (int32_t c = 0; c < bm.width(); ++c)
      bm.setPixel(c, r,
                  Tbgr{uint8_t(60 + (c * 7) % 196), uint8_t(255 - (r * 3) % 200),
                       uint8_t(40 + (c + 2 * r) % 216)});
}

struct ShadeHashView {
  Tbm24 bm;
  Tview view;
  ShadeHashView(int32_t w, int32_t h, double left, double top, double mp) {
    bm.setsize(w, h);
    shadeHashPattern(bm);
    view.box = TRect{0, 0, w, h};
    view.setppmm(96 / 25.4);
    view.setmp(mp);
    view.centrex = left + w / 2.0 * mp;
    view.centrey = top - h / 2.0 * mp;
    view.setbm24(&bm);
  }
};

// Four 2 km tiles of 20 m nodes from (400000, 100000), as terrain files in
// a folder and in a database, and the whole as one file.
struct ShadeHashData {
  std::string dir, tiles, db, whole;
  bool ok = false;
  ShadeHashData() {
    createOs();
    dir = kvtest::freshDir("shadeHash");
    tiles = dir + "tiles/";
    os.MakeDirectory(tiles);
    for (int tx = 0; tx < 2; ++tx)
      for (int ty = 0; ty < 2; ++ty) {
        Tgrid g(100, 100, 400000 + tx * 2000, 100000 + ty * 2000, 20);
        for (int c = 0; c < 100; ++c)
          for (int r = 0; r < 100; ++r)
            g.setItem(c, r, shadeHashHeight(g.fminx + c * 20, g.fminy + r * 20));
        TTer t;
        if (!t.saveAs(g, tiles + "t" + std::to_string(tx) + std::to_string(ty) + ".ter")) return;
      }
    db = dir + "GBterrain.db";
    {
      TterLite2 t(db);
      if (!t.add(tiles, "terrain20", file_ter)) return;
    }
    Tgrid g(200, 200, 400000, 100000, 20);
    for (int c = 0; c < 200; ++c)
      for (int r = 0; r < 200; ++r)
        g.setItem(c, r, shadeHashHeight(g.fminx + c * 20, g.fminy + r * 20));
    whole = dir + "whole.ter";
    TTer t;
    ok = t.saveAs(g, whole);
  }
};

ShadeHashData& shadeHashData() {
  static ShadeHashData d;
  return d;
}

struct ShadeHashCase {
  const char* what;
  uint64_t want;
  std::function<uint64_t()> draw;
};

void shadeHashCheck(const std::vector<ShadeHashCase>& cases) {
  for (const ShadeHashCase& k : cases) {
    const uint64_t got = k.draw();
    EXPECT_EQ(got, k.want) << k.what << ": 0x" << std::hex << got;
  }
}

} // namespace

TEST(ShadeHash, TerrainSetRoadsDrawTheirPictures) {
  ShadeHashData& d = shadeHashData();
  ASSERT_TRUE(d.ok);
  TTerRead whole(d.whole);
  ASSERT_TRUE(whole.valid());
  // A set drawing a view at (left, top) and mp metres a pixel.
  auto shade = [](TterSet& set, double left, double top, double mp, int32_t resolution,
                  int32_t choice, int32_t inten, int32_t bands) {
    ShadeHashView v(230, 170, left, top, mp);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    v.view.bounds(x1, y1, x2, y2);
    set.initView(x1, y1, x2, y2);
    set.generateShade(v.view, resolution, choice, inten, bands);
    return shadeHashOf(v.bm);
  };
  auto layer = [](TterSet& set, double left, double top, double mp, int32_t resolution,
                  int32_t choice, int32_t inten) {
    ShadeHashView v(230, 170, left, top, mp);
    TterLayerStyle style;
    style.choice = choice;
    style.intensity = inten;
    style.resolution = resolution;
    set.drawLayer(v.view, style);
    return shadeHashOf(v.bm);
  };
  TterSet db(d.db), folder(d.tiles, "ter");
  std::unique_ptr<TterSet> file = TterSet::overFile(whole);
  // (over the seams at 1340..3640 m east, 1300..3000 m north of the tiles' corner)
  const double L = 401340, T = 103000;
  shadeHashCheck({
      {"database, slope", 0xc18390c51b2f3d78ull,
       [&] { return shade(db, L, T, 10, 1, ter_slope, 100, 1); }},
      {"database, slope, cores", 0xc18390c51b2f3d78ull,
       [&] { return shade(db, L, T, 10, 1, ter_slope, 100, 0); }},
      {"database, hybrid", 0x74e22255e2d26e4ull,
       [&] { return shade(db, L, T, 7.3, 1, ter_hybrid, 80, 1); }},
      {"database, slope, far", 0x11e361b13dd1a427ull,
       [&] { return shade(db, 399000, 104500, 27, 1, ter_slope, 60, 1); }},
      {"database, layer", 0x662d5fc8f3cf8fceull,
       [&] { return layer(db, L, T, 4.1, 0, ter_slope, 100); }},
      {"folder, slope", 0xd180af5085c8cdceull,
       [&] { return shade(folder, L, T, 10, 2, ter_slope, 100, 1); }},
      {"folder, slope, cores", 0xd180af5085c8cdceull,
       [&] { return shade(folder, L, T, 10, 2, ter_slope, 100, 0); }},
      {"folder, hybrid", 0xe32b13fbccc32f34ull,
       [&] { return shade(folder, L, T, 7.3, 3, ter_hybrid, 80, 1); }},
      {"folder, layer", 0xcffaef0454c7f2d0ull,
       [&] { return layer(folder, L, T, 4.1, 0, ter_slope, 100); }},
      // These two views reach past the file's last nodes, where nothing is
      // shaded: the file answers on GDAL's box, half a cell beyond them.
      {"file, on its nodes", 0xde6239782fc0e6ccull,
       [&] { return layer(*file, 400010, 103990, 20, 1, ter_slope, 100); }},
      {"file, on its nodes, 70%", 0x12ad7f29a2946bf3ull,
       [&] { return layer(*file, 400010, 103990, 20, 1, ter_slope, 70); }},
      {"file, lattice", 0x7d614a1b7fbe1c9dull,
       [&] { return layer(*file, L, T, 6.2, 5, ter_slope, 100); }},
      {"file, hybrid", 0x930048c54ac0bc34ull,
       [&] { return layer(*file, L, T, 6.2, 2, ter_hybrid, 90); }},
  });
}

TEST(ShadeHash, ModelAndPreviewDrawTheirPictures) {
  createOs();
  // The shading model over a surface of the same hill (its gradient by
  // differences), each pass of it that darkens by the slope.
  // (the slope pass, with the bearing, at a percentage, towards a colour;
  // the direction traces at 80 %)
  auto model = [](bool slope, bool plus, uint32_t percent, int32_t colour, bool direction) {
    ShadeHashView v(160, 120, 400900, 101800, 9);
    Tslope s;
    s.withalt = s.withContours = s.withForce = s.withBackground = false;
    s.withSlope = slope;
    s.withSlopePlus = plus;
    s.slopePercent = percent;
    s.slopeColour = colour;
    s.withDirection = direction;
    s.directionPercent = 80;
    s.onNeedZplus = [&s](TzqObject*) {
      const double x = s.pendingx, y = s.pendingy, e = 0.5;
      const double gx = (shadeHashHeight(x + e, y) - shadeHashHeight(x - e, y)) / (2 * e);
      const double gy = (shadeHashHeight(x, y + e) - shadeHashHeight(x, y - e)) / (2 * e);
      s.pendingz = shadeHashHeight(x, y);
      s.pendingSlope = std::atan(std::hypot(gx, gy));
      s.pendingBearing = std::atan2(-gx, -gy);
      s.pendingA = -gx, s.pendingB = -gy, s.pendingC = 1;
    };
    s.onNeedZ = [&s](TzqObject*) { s.pendingz = shadeHashHeight(s.pendingx, s.pendingy); };
    EXPECT_TRUE(s.Draw(v.view));
    return shadeHashOf(v.bm);
  };
  // The grid preview, slope and direction fades of a coloured tint.
  auto preview = [](bool slope, bool direction) {
    Tgrid g(120, 90, 400600, 101000, 20);
    for (int c = 0; c < 120; ++c)
      for (int r = 0; r < 90; ++r)
        g.setItem(c, r, shadeHashHeight(g.fminx + c * 20, g.fminy + r * 20));
    TrawBitmap24 bm;
    bm.setsize(200, 150);
    bm.fillAll(Tbgr{1, 2, 3});
    Tcanvas canvas(bm.getBMdc());
    Tview view;
    view.box = TRect{0, 0, 200, 150};
    view.centrex = 401800, view.centrey = 101900;
    view.setppmm(96 / 25.4);
    view.setmp(11);
    view.canvas = &canvas;
    TgridRender p;
    p.showAltitude = true;
    p.showSlope = slope;
    p.showDirection = direction;
    p.Preview(view, g);
    uint64_t h = 1469598103934665603ull;
    for (int32_t r = 0; r < 150; ++r)
      for (int32_t c = 0; c < 200; ++c) {
        Tbgr px;
        bm.getPixel(c, r, px);
        for (const uint8_t b : {px.blue, px.green, px.red}) h = (h ^ b) * 1099511628211ull;
      }
    return h;
  };
  shadeHashCheck({
      {"model, slope", 0xb9ccd6c921a2adb8ull, [&] { return model(true, false, 70, 0, false); }},
      {"model, slope and bearing", 0x4e54d57b10ecba5dull,
       [&] { return model(true, true, 30, 0, false); }},
      {"model, slope tinted", 0xc1309f497a52e993ull,
       [&] { return model(true, false, 30, 0x3080C0, false); }},
      {"model, direction traces", 0x7b2dca373ef2d654ull,
       [&] { return model(false, true, 30, 0, true); }},
      {"preview, slope", 0xe225d0674c1ea7dfull, [&] { return preview(true, false); }},
      {"preview, direction", 0x207190d95c7f9f37ull, [&] { return preview(false, true); }},
      {"preview, both", 0x4cac92f6b9cead8eull, [&] { return preview(true, true); }},
  });
}
