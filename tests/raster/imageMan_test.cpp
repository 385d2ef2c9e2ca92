// The image manager: exact names, depths by each file's own header, extracts
// and pixel rectangles up to the last column and row, bands, resizing,
// merging to a pixel limit, saving with calibration and tile sets at an opacity.
#include "raster/r_imageMan.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "foundation/r_fileTypes.h"
#include "graphics/r_georef.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_zqTiles.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

std::string imSave(const std::string& name, int32_t w, int32_t h, int32_t bits, double x1 = 0,
                   double y1 = 0, double mp = 1) {
  TdibSection d;
  d.create(w, h, bits);
  if (bits == 24) rasterfx::positionBitmap(d, w, h);
  EXPECT_TRUE(getBitman().savetofile(d, name, x1, y1, mp));
  return name;
}

} // namespace

TEST(ImageMan, namesAreExactAndObjectsFreed) {
  const std::string dir = kvtest::freshDir("imnames");
  TimageMan m;
  EXPECT_EQ(m.add(dir + "missing.bmp"), -1);
  const std::string a = imSave(dir + "a.bmp", 8, 8, 24);
  imSave(dir + "A.bmp", 16, 4, 24);
  ASSERT_EQ(m.add(a), 0);
  EXPECT_EQ(m.find(a), 0);
  EXPECT_EQ(m.find(dir + "A.bmp"), -1); // another file, not this one
  ASSERT_EQ(m.add(dir + "A.bmp"), 1);
  EXPECT_EQ(m.getItem(m.find(dir + "A.bmp"))->width, 16);
  TimageOb* ob = m.getItem(0);
  m.delete_(ob);
  EXPECT_EQ(ob, nullptr);
  EXPECT_EQ(m.count(), 1);
  EXPECT_EQ(m.find(a), -1);
}

// A JPEG opened after a 1-bit image still reports its own depth.
TEST(ImageMan, jpegDepthFromItsOwnHeader) {
  const std::string dir = kvtest::freshDir("imdepth");
  TimageMan m;
  const std::string mono = imSave(dir + "mono.bmp", 16, 16, 1);
  const std::string jpg = imSave(dir + "colour.jpg", 16, 16, 24);
  ASSERT_GE(m.add(mono), 0);
  EXPECT_EQ(m.getItem(0)->depth, 1u);
  ASSERT_GE(m.add(jpg), 0);
  EXPECT_EQ(m.getItem(1)->filetype, file_jpeg);
  EXPECT_EQ(m.getItem(1)->depth, 24u);
}

// Right and bottom are exclusive: the last column and row are copied.
TEST(ImageMan, extractAndDrawRectReachTheLastPixel) {
  const std::string dir = kvtest::freshDir("imextract");
  TimageMan m;
  ASSERT_EQ(m.add(imSave(dir + "p.bmp", 64, 48, 24)), 0);
  TimageOb& ob = *m.getItem(0);
  Tbitmap bm(1, 1);
  m.makeExtract(bm, TRect{60, 40, 80, 90}, ob);
  ASSERT_EQ(bm.Width(), 4);
  ASSERT_EQ(bm.Dib().height(), 8);
  int32_t x, y;
  ASSERT_TRUE(rasterfx::positionOf(bm.Dib().scanLine(7) + 3 * 3, x, y));
  EXPECT_EQ(x, 63);
  EXPECT_EQ(y, 47);

  Tbitmap out(64, 48);
  out.Dib().fill(0xFFFFFF);
  m.DrawRect(out, TRect{0, 0, 64, 48}, TRect{0, 0, 64, 48}, ob);
  ASSERT_TRUE(rasterfx::positionOf(out.Dib().scanLine(47) + 3 * 63, x, y));
  EXPECT_EQ(x, 63);
  EXPECT_EQ(y, 47);
}

// Below the band size an enlarged rectangle is drawn smoothed (greys
// between a black and a white pixel) and a reduced one averaged with
// halftone (alternating columns become grey).
TEST(ImageMan, drawRectSmoothsAndAverages) {
  const std::string dir = kvtest::freshDir("imsmooth");
  TdibSection stripes;
  ASSERT_TRUE(stripes.create(8, 2, 24));
  for (int32_t y = 0; y < 2; y++)
    for (int32_t x = 0; x < 8; x++) stripes.setPixel(x, y, x % 2 ? 0xFFFFFF : 0);
  ASSERT_TRUE(getBitman().savetofile(stripes, dir + "s.bmp"));
  TimageMan m;
  ASSERT_EQ(m.add(dir + "s.bmp"), 0);
  TimageOb& ob = *m.getItem(0);
  {
    SCOPED_TRACE("drawrect-1.1 enlarged 8 times: greys between black and white");
    Tbitmap out(64, 16);
    out.Dib().fill(RGB(0, 255, 0));
    m.DrawRect(out, TRect{0, 0, 64, 16}, TRect{0, 0, 8, 2}, ob);
    int32_t greys = 0, other = 0;
    for (int32_t x = 0; x < 64; x++) {
      const TColorRef c = out.Dib().pixel(x, 8);
      const int32_t v = GetRValue(c);
      other += GetGValue(c) != v || GetBValue(c) != v;
      greys += v > 40 && v < 215;
    }
    EXPECT_EQ(other, 0);
    EXPECT_GE(greys, 14); // at least one on each side of each of the 7 edges
    // Drawn from the extract in the manager's work bitmap by its smoother.
    ASSERT_NE(m.temp, nullptr);
    EXPECT_EQ(m.temp->Width(), 8);
    EXPECT_EQ(m.temp->Height(), 2);
    EXPECT_NE(m.smooth, nullptr);
  }
  {
    SCOPED_TRACE("drawrect-1.2 halved: each pair of columns averaged");
    Tbitmap out(4, 1);
    out.Dib().fill(RGB(0, 255, 0));
    m.DrawRect(out, TRect{0, 0, 4, 1}, TRect{0, 0, 8, 2}, ob);
    for (int32_t x = 0; x < 4; x++) {
      SCOPED_TRACE(x);
      EXPECT_NEAR(int32_t(GetRValue(out.Dib().pixel(x, 0))), 128, 2);
      EXPECT_NEAR(int32_t(GetGValue(out.Dib().pixel(x, 0))), 128, 2);
    }
  }
}

TEST(ImageMan, bandsAndResize) {
  const std::string dir = kvtest::freshDir("imbands");
  TimageMan m;
  ASSERT_EQ(m.add(imSave(dir + "big.bmp", 2000, 1000, 24)), 0);
  TimageOb& ob = *m.getItem(0);
  Tbitmap out(200, 100);
  m.DrawRect(out, TRect{0, 0, 200, 100}, TRect{0, 0, 2000, 1000}, ob);
  EXPECT_EQ(m.lastBands, 2);
  m.DrawRect(out, TRect{0, 0, 200, 100}, TRect{0, 0, 1999, 1000}, ob);
  EXPECT_EQ(m.lastBands, 1);
  int32_t x, y;
  ASSERT_TRUE(rasterfx::positionOf(out.Dib().scanLine(99) + 3 * 199, x, y));
  EXPECT_NEAR(y, 995, 6); // the lower band lies below the upper

  const struct {
    const char* id;
    double f;
    bool ok;
    int32_t w;
  } cases[] = {{"resize-1 0.01", 0.01, true, 20},
               {"resize-2 5", 5, true, 10000},
               {"resize-3 0.009", 0.009, false, 0},
               {"resize-4 5.01", 5.01, false, 0}};
  TimageOb small;
  small.filetype = file_zqtiles; // nothing drawn: only the sizes matter here
  small.width = 2000, small.height = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::unique_ptr<Tbitmap> r;
    EXPECT_EQ(m.resize(r, c.f, small), c.ok);
    EXPECT_EQ(r != nullptr, c.ok);
    if (r) {
      EXPECT_EQ(r->Width(), c.w);
    }
  }
}

// Two 5000 x 6000 tiles side by side merge at a limit of 4000 into 4000 x
// 2400 at 2.5 times their resolution.
TEST(ImageMan, mergeToPixelLimit) {
  const std::string dir = kvtest::freshDir("immerge");
  const std::string a = imSave(dir + "a.bmp", 5000, 6000, 1, 0, 0, 1);
  const std::string b = imSave(dir + "b.bmp", 5000, 6000, 1, 5000, 0, 1);
  TimageMan m;
  Tbitmap bm(1, 1);
  double x1, y1, x2, y2, mp;
  ASSERT_TRUE(m.merge(bm, {a, b}, 4000, x1, y1, x2, y2, mp));
  EXPECT_EQ(bm.Width(), 4000);
  EXPECT_EQ(bm.Dib().height(), 2400);
  EXPECT_DOUBLE_EQ(mp, 2.5);
  EXPECT_EQ(x2, 10000);
  EXPECT_EQ(y2, 6000);
  EXPECT_EQ(bm.Dib().pixel(2000, 1200), 0u); // black tiles drawn over the white

  const std::string raw = dir + "raw.bmp";
  TdibSection d;
  d.create(4, 4, 24);
  ASSERT_TRUE(getBitman().savetofile(d, raw));
  EXPECT_FALSE(m.merge(bm, {a, raw}, 4000, x1, y1, x2, y2, mp));
}

TEST(ImageMan, saveBitmapWithCalibration) {
  const std::string dir = kvtest::freshDir("imsave");
  TimageMan m;
  Tbitmap bm(300, 400);
  ASSERT_TRUE(m.saveAs(bm, 1000, 2000, 0.5, dir + "out.bmp"));
  std::ifstream wf(dir + "out.bpw");
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(wf, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_DOUBLE_EQ(std::stod(lines[5]), 2200 - 0.25); // top y at the pixel centre
  EXPECT_FALSE(m.saveAs(bm, 1000, 2000, 0.5, dir + "out.png"));
  ASSERT_EQ(m.add(dir + "out.bmp"), 0);
  EXPECT_DOUBLE_EQ(m.getItem(0)->y2, 2200);
  EXPECT_TRUE(m.getItem(0)->calibrated);
}

// A tile set opens as an image with its extent and draws through its reader,
// here at 50 % over a black view.
TEST(ImageMan, tileSetAtOpacity) {
  const std::string dir = kvtest::freshDir("imzq");
  TdibSection d;
  d.create(50, 50, 24);
  d.fill(RGB(200, 0, 0));
  ASSERT_TRUE(getBitman().savetofile(d, dir + "t.bmp", 1000, 2000, 0.5));
  {
    TzqTiles t(dir + "set.ZQtiles");
    ASSERT_TRUE(t.add("0.5m", std::vector<std::string>{dir + "t.bmp"}, file_bmp, 0.5, 0, 9999));
  }
  TimageMan m;
  ASSERT_EQ(m.add(dir + "set.ZQtiles"), 0);
  TimageOb& ob = *m.getItem(0);
  EXPECT_EQ(ob.filetype, file_zqtiles);
  EXPECT_EQ(ob.x2, 1025);
  EXPECT_EQ(ob.mp, 0.5);
  Tbitmap out(40, 40);
  out.Dib().fill(0);
  Tview v;
  v.box = TRect{0, 0, 40, 40};
  v.setppmm(1);
  v.setmp(0.5);
  v.setbm(&out);
  v.centrex = 1025, v.centrey = 2025; // the tile fills the south-west quarter
  m.Draw(v, ob, 50);
  EXPECT_EQ(out.Dib().pixel(5, 35), RGB(100, 0, 0));
  EXPECT_EQ(out.Dib().pixel(35, 5), 0u);
  EXPECT_EQ(ob.targetMp, 0.5);
}

namespace {

// 2 x 2 BMP tiles of 100 px at 2 m from (5000, 8000), a smooth ramp over
// the whole 200 x 200 pixels.
std::string imTiles(const std::string& dir) {
  for (int32_t ty = 0; ty < 2; ty++)
    for (int32_t tx = 0; tx < 2; tx++) {
      TdibSection d;
      d.create(100, 100, 24);
      for (int32_t y = 0; y < 100; y++)
        for (int32_t x = 0; x < 100; x++)
          d.setPixel(x, y, RGB((tx * 100 + x) * 255 / 199, (ty * 100 + y) * 255 / 199, 60));
      EXPECT_TRUE(
          getBitman().savetofile(d, dir + "t" + std::to_string(ty) + std::to_string(tx) + ".bmp",
                                 5000 + tx * 200, 8000 + (1 - ty) * 200, 2));
    }
  return dir;
}

struct ImView {
  Tbitmap out;
  Tview v;
  ImView(int32_t w, int32_t h, double cx, double cy, double mp) : out(w, h) {
    out.Dib().fill(0);
    v.box = TRect{0, 0, w, h};
    v.setppmm(1);
    v.setmp(mp);
    v.setbm(&out);
    v.centrex = cx, v.centrey = cy;
  }
};

} // namespace

// Tiles in view are opened, those out of view closed; the lines form keeps
// names and extents as given.
TEST(ImageMan, tileDirectories) {
  const std::string dir = imTiles(kvtest::freshDir("imdir"));
  TimageMan& m = imageManGet();
  m.clear();
  TimageDir d(dir, "bmp", false);
  ASSERT_EQ(d.count(), 4);
  EXPECT_EQ(d.fileType, file_bmp);
  EXPECT_EQ(d.x1, 5000);
  EXPECT_EQ(d.y2, 8400);
  EXPECT_EQ(d.fmp, 2);
  EXPECT_EQ(d.find(5000, 8400), 0); // edges included
  EXPECT_EQ(d.find(4999, 8400), -1);
  {
    ImView w(40, 40, 5100, 8300, 2); // inside the north-west tile
    m.Draw(w.v, d);
    EXPECT_EQ(m.count(), 1);
    EXPECT_NE(d.getItem(0)->imageOb, nullptr);
    EXPECT_EQ(w.out.Dib().pixel(20, 20), RGB(50 * 255 / 199, 50 * 255 / 199, 60));
  }
  {
    ImView w(40, 40, 5300, 8100, 2); // the south-east tile only
    m.Draw(w.v, d);
    EXPECT_EQ(m.count(), 1);
    EXPECT_EQ(d.getItem(0)->imageOb, nullptr);
    EXPECT_NE(d.getItem(3)->imageOb, nullptr);
  }
  {
    ImView w(40, 40, 9000, 9000, 2); // nothing in view: white
    m.Draw(w.v, d);
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(w.out.Dib().pixel(0, 0), 0xFFFFFFu);
  }
  d.clearUseage();
  int32_t freed = 0;
  d.onFreeTile = [&](TtileLite*) { freed++; };
  d.clear();
  EXPECT_EQ(freed, 4);

  TimageDir l("c:\\tiles", {"t1=1000.5,2000,1500.5,2500,c:\\tiles\\a.tif"});
  ASSERT_EQ(l.count(), 1);
  EXPECT_EQ(l.fileType, file_tiff);
  EXPECT_EQ(l.fileName(0), "c:\\tiles\\a.tif");
  EXPECT_EQ(l.getItem(0)->x1, 1000.5);
  EXPECT_EQ(l.getItem(0)->y2, 2500);
}

// An image, a tile folder and a tile set of the same pixels drawn at several
// scales match gdalwarp's output over the same box and size, the image's last
// column and row included.
TEST(ImageMan, drawsWhereGdalwarpPutsThem) {
  KV_NEED_TOOL("gdalwarp");
  KV_NEED_TOOL("gdalbuildvrt");
  const std::string root = kvtest::freshDir("imwarp");
  const std::string dir = root + "tiles/";
  std::filesystem::create_directories(dir);
  imTiles(dir);
  std::vector<std::string> args = {"gdalbuildvrt", "-q", root + "all.vrt"};
  for (const char* n : {"t00", "t01", "t10", "t11"}) args.push_back(dir + n + ".bmp");
  ASSERT_EQ(kvtest::runTool(args).exitCode, 0);
  ASSERT_EQ(
      kvtest::runTool({"gdal_translate", "-q", "-of", "BMP", root + "all.vrt", root + "whole.bmp"})
          .exitCode,
      0);
  ASSERT_TRUE(MakeWorldFile(root + "whole.bmp", 200, 200, 5000, 8000, 2));
  {
    TzqTiles t(root + "set.ZQtiles");
    ASSERT_TRUE(t.add("2m", dir, file_bmp, 2, 0, 9999999));
  }
  TimageMan& m = imageManGet();
  m.clear();
  TimageDir folder(dir, "bmp", false);
  const struct {
    const char* id;
    double cx, cy, mp;
  } views[] = {{"view-1 1:1 across the tile corner", 5200, 8200, 2},
               {"view-2 zoomed in on the last column and row", 5390, 8010, 0.5},
               {"view-3 zoomed out", 5200, 8200, 5},
               {"view-4 1:1 over the south-east corner", 5390, 8010, 2}};
  for (const auto& s : views) {
    SCOPED_TRACE(s.id);
    const int32_t n = 60;
    const double half = n / 2.0 * s.mp;
    const std::string ref = root + "ref.bmp";
    ASSERT_EQ(kvtest::runTool({"gdalwarp", "-q", "-overwrite", "-of", "BMP", "-r",
                               s.mp > 2 ? "average" : "near", "-te", std::to_string(s.cx - half),
                               std::to_string(s.cy - half), std::to_string(s.cx + half),
                               std::to_string(s.cy + half), "-ts", std::to_string(n),
                               std::to_string(n), root + "all.vrt", ref})
                  .exitCode,
              0);
    TdibSection want;
    ASSERT_TRUE(getBitman().GetAsBmp(want, ref));
    for (int kind = 0; kind < 3; kind++) {
      SCOPED_TRACE(kind == 0 ? "image" : kind == 1 ? "tile folder" : "tile set");
      ImView w(n, n, s.cx, s.cy, s.mp);
      if (kind == 0) {
        const int32_t k = m.find(root + "whole.bmp") >= 0 ? m.find(root + "whole.bmp")
                                                          : m.add(root + "whole.bmp");
        m.Draw(w.v, *m.getItem(k));
      } else if (kind == 1) {
        m.Draw(w.v, folder);
      } else {
        const int32_t k = m.find(root + "set.ZQtiles") >= 0 ? m.find(root + "set.ZQtiles")
                                                            : m.add(root + "set.ZQtiles");
        m.Draw(w.v, *m.getItem(k));
      }
      double sum = 0;
      int32_t blank = 0;
      for (int32_t y = 0; y < n; y++)
        for (int32_t x = 0; x < n; x++) {
          const TColorRef a = w.out.Dib().pixel(x, y), b = want.pixel(x, y);
          const bool wantData = b != 0;
          if (!wantData) continue; // outside the data: gdalwarp leaves 0
          blank += a == 0 || a == 0xFFFFFF;
          for (int k = 0; k < 3; k++)
            sum += std::abs(int((a >> (8 * k)) & 255) - int((b >> (8 * k)) & 255));
        }
      EXPECT_EQ(blank, 0);
      EXPECT_LT(sum / (3.0 * n * n), 3.0);
    }
  }
}

// 1-bit tiles drawn with blackColour show their black in that colour and
// their white as white; near-white pixels of an image drawn with
// transparency let the background show.
TEST(ImageMan, blackColourAndTransparency) {
  const std::string dir = kvtest::freshDir("imblack");
  TdibSection mono;
  mono.create(20, 20, 1);
  for (int32_t y = 0; y < 20; y++)
    for (int32_t x = 10; x < 20; x++) mono.setPixel(x, y, 0xFFFFFF);
  ASSERT_TRUE(getBitman().savetofile(mono, dir + "m.bmp", 0, 0, 1));
  TimageMan& m = imageManGet();
  m.clear();
  TimageDir d(dir, "bmp", false);
  ASSERT_EQ(d.count(), 1);
  m.blackColour = RGB(255, 0, 0);
  ImView w(20, 20, 10, 10, 1);
  m.Draw(w.v, d);
  m.blackColour = 0;
  EXPECT_EQ(w.out.Dib().pixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(w.out.Dib().pixel(15, 5), 0xFFFFFFu);

  // A tile set of near-white and white pixels over a grey view.
  TdibSection light;
  light.create(20, 20, 24);
  light.fill(RGB(255, 255, 255));
  for (int32_t y = 0; y < 20; y++)
    for (int32_t x = 0; x < 10; x++) light.setPixel(x, y, RGB(228, 228, 228));
  ASSERT_TRUE(getBitman().savetofile(light, dir + "l.bmp", 0, 0, 1));
  {
    TzqTiles t(dir + "l.ZQtiles");
    ASSERT_TRUE(t.add("1m", std::vector<std::string>{dir + "l.bmp"}, file_bmp, 1, 0, 9999999));
  }
  const int32_t k = m.add(dir + "l.ZQtiles");
  ASSERT_GE(k, 0);
  ImView g(20, 20, 10, 10, 1);
  g.out.Dib().fill(RGB(100, 100, 100));
  m.transparent = true;
  m.Draw(g.v, *m.getItem(k));
  m.transparent = false;
  EXPECT_EQ(g.out.Dib().pixel(15, 5), RGB(100, 100, 100)); // white shows the background
  EXPECT_EQ(g.out.Dib().pixel(5, 5), RGB(163, 163, 163));  // 100 + (27 / 55) x 128, rounded
}

// A view drawn again gives the picture a fresh draw gives: the image's own
// pixels where it covers the view, what lay below elsewhere; a file written
// again is read again.
TEST(ImageMan, sameViewDrawnAgainAsFresh) {
  const std::string dir = kvtest::freshDir("imagain");
  const std::string file = imSave(dir + "a.bmp", 40, 30, 24, 1000, 2000, 1);
  TimageMan m;
  const int32_t k = m.add(file);
  ASSERT_GE(k, 0);
  TimageOb& ob = *m.getItem(k);
  const double cx = (ob.x1 + ob.x2) / 2, cy = (ob.y1 + ob.y2) / 2;
  // the picture of a manager that has drawn nothing yet, over a background
  auto fresh = [&](double x, double y, double mp, uint32_t below) {
    TimageMan other;
    const int32_t j = other.add(file);
    auto w = std::make_unique<ImView>(50, 40, x, y, mp);
    w->out.Dib().fill(below);
    if (j >= 0) other.Draw(w->v, *other.getItem(j));
    return w;
  };
  auto same = [](const Tbitmap& a, const Tbitmap& b) {
    int32_t n = 0;
    for (int32_t y = 0; y < 40; y++)
      n += std::memcmp(a.Dib().scanLine(y), b.Dib().scanLine(y), 50 * 3) != 0;
    return n;
  };
  const struct {
    const char* id;
    double dx, dy, mp;
  } views[] = {{"again-1 1:1 on the grid, image wholly in view", 0, 0, 1},
               {"again-2 1:1 on the grid, image cut by the view's edge", 30, 0, 1},
               {"again-3 enlarged, cut at two edges", 12.3, -8.1, 0.5},
               {"again-4 shrunk", 0.4, 0.2, 1.7}};
  for (const auto& s : views) {
    SCOPED_TRACE(s.id);
    ImView w(50, 40, cx + s.dx, cy + s.dy, s.mp);
    m.Draw(w.v, ob);
    w.out.Dib().fill(0x123456);
    m.Draw(w.v, ob);
    EXPECT_EQ(same(w.out, fresh(cx + s.dx, cy + s.dy, s.mp, 0x123456)->out), 0);
    // one view pixel further
    w.v.centrex += s.mp;
    w.out.Dib().fill(0x123456);
    m.Draw(w.v, ob);
    EXPECT_EQ(same(w.out, fresh(w.v.centrex, cy + s.dy, s.mp, 0x123456)->out), 0);
  }
  // the file written again, other pixels, and read again: a view drawn
  // before shows them
  ImView w(50, 40, cx, cy, 1);
  m.Draw(w.v, ob);
  {
    TdibSection d;
    d.create(40, 30, 24);
    d.fill(0x0000FF);
    ASSERT_TRUE(getBitman().savetofile(d, file, 1000, 2000, 1));
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                               std::chrono::seconds(2));
  }
  m.updateFromFile(ob);
  m.Draw(w.v, ob);
  EXPECT_EQ(same(w.out, fresh(cx, cy, 1, 0)->out), 0);
  EXPECT_EQ(w.out.Dib().pixel(25, 20), fresh(cx, cy, 1, 0)->out.Dib().pixel(25, 20));
  EXPECT_EQ(w.out.Dib().pixel(25, 20), TColorRef(0x0000FF));
}
