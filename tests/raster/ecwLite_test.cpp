// ECW and JPEG 2000 images: JPEG 2000 sizes judged by gdalinfo; without the
// SDK ECW files are unreadable; with a stand-in SDK (ecwsdk/) the binding,
// extents, windows and row placement of extracts, and the external writer.
#include "raster/r_ecw.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_imageFiles.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"

using namespace korvane;

TEST(Ecw, jpeg2000SizesAgreeWithGdalinfo) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("jp2");
  std::string ppm = "P6 37 21 255\n";
  for (int i = 0; i < 37 * 21 * 3; ++i) ppm += char(i * 7);
  kvtest::writeFile(dir + "s.ppm", ppm);
  for (const std::string name : {"a.jp2", "a.j2k"}) {
    SCOPED_TRACE(name);
    const std::string codec = name == "a.jp2" ? "CODEC=JP2" : "CODEC=J2K";
    ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "-of", "JP2OpenJPEG", "-co", codec,
                               dir + "s.ppm", dir + name})
                  .exitCode,
              0);
    const fixtures::GdalInfo g = fixtures::gdalInfo(dir + name);
    ASSERT_TRUE(g.ok);
    int32_t w = 0, h = 0, b = 0;
    ASSERT_TRUE(GetJP2Size(dir + name, w, h, b));
    EXPECT_EQ(w, g.width);
    EXPECT_EQ(h, g.height);
    EXPECT_EQ(b, 3);
    // Cut short: a clean failure.
    const std::string bytes = kvtest::readFile(dir + name);
    for (size_t n = 0; n < std::min<size_t>(bytes.size(), 200); n += 7) {
      kvtest::writeFile(dir + "cut.jp2", bytes.substr(0, n));
      GetJP2Size(dir + "cut.jp2", w, h, b);
    }
  }
}

namespace {

// Points the program folder at `dir` for one test and unbinds the SDK before
// and after, so that each test binds afresh.
class TprogramFolder {
public:
  explicit TprogramFolder(const std::string& dir) : kept((createOs(), os.basedir())) {
    ecwUnload();
    os.setBaseDir(dir);
  }
  ~TprogramFolder() {
    ecwUnload();
    os.setBaseDir(kept);
  }

private:
  std::string kept;
};

std::string fakeFile(const std::string& path, const std::string& header) {
  kvtest::writeFile(path, "FAKEECW " + header + "\n");
  return path;
}

// The window and pixel size the stand-in SDK was last asked for.
std::vector<uint32_t> lastWindow() {
  void* h = dlopen(KV_FAKE_ECW_DIR "NCSecw.so", RTLD_NOW | RTLD_NOLOAD);
  std::vector<uint32_t> w(6, 0);
  if (!h) return w;
  auto f = reinterpret_cast<void (*)(uint32_t*)>(dlsym(h, "fakeEcwLastWindow"));
  if (f) f(w.data());
  dlclose(h);
  return w;
}

int openViews() {
  void* h = dlopen(KV_FAKE_ECW_DIR "NCSecw.so", RTLD_NOW | RTLD_NOLOAD);
  if (!h) return -1;
  auto f = reinterpret_cast<int32_t (*)()>(dlsym(h, "fakeEcwOpenViews"));
  const int n = f ? f() : -1;
  dlclose(h);
  return n;
}

constexpr uint8_t kUntouched = 0xEE;

} // namespace

TEST(Ecw, unreadableWithoutSdk) {
  const std::string dir = kvtest::freshDir("ecw");
  TprogramFolder folder(dir);
  kvtest::writeFile(dir + "x.ecw", std::string(64, '\x01'));
  EXPECT_FALSE(ecwValid());
  double x1, y1, x2, y2, mp;
  EXPECT_FALSE(getBounds(dir + "x.ecw", x1, y1, x2, y2, mp));
  EXPECT_EQ(imageFileError(), kEcwUnavailable);
  EXPECT_FALSE(getBounds(dir + "missing.ecw", x1, y1, x2, y2));
  EXPECT_EQ(ecwManGet().add(dir + "x.ecw"), 0);
  TecwLite e;
  EXPECT_FALSE(e.present());
  e.setname(dir + "x.ecw");
  EXPECT_TRUE(e.filename().empty());
  EXPECT_NE(e.err().find(kEcwUnavailable), std::string::npos);
  uint8_t buf[12 * 2];
  std::fill(std::begin(buf), std::end(buf), 7);
  EXPECT_EQ(e.GetExtract(buf + 12, 12, 2, 0, 0, 4, 2, 1.0), 12);
  EXPECT_EQ(buf[0] + buf[23], 14);        // nothing written
  EXPECT_TRUE(recognised(dir + "x.ecw")); // the name is accepted; reading is refused
}

TEST(Ecw, unloadableLibraryIsReportedOnceAndIgnored) {
  const std::string dir = kvtest::freshDir("ecwbad");
  kvtest::writeFile(dir + "NCSecw.so", "not a library");
  TprogramFolder folder(dir);
  EXPECT_FALSE(ecwValid());
  TecwLite e;
  EXPECT_FALSE(e.present());
  e.setname(fakeFile(dir + "a.ecw", "10 10 3 0 1 1 0 10 EPSG:27700"));
  EXPECT_TRUE(e.filename().empty());
}

TEST(Ecw, extentsFromTheSdk) {
  const std::string dir = kvtest::freshDir("ecwext");
  TprogramFolder folder(KV_FAKE_ECW_DIR);
  ASSERT_TRUE(ecwValid());
  struct Case {
    const char* name;
    const char* header;
    double x1, y1, x2, y2, mp;
  } cases[] = {
      {"m.ecw", "1000 500 3 0 2 -2 300000 600000 EPSG:27700", 300000, 599000, 302000, 600000, 2},
      {"ft.ecw", "100 100 3 3 10 10 1000 2000 EPSG:2272", 304.8, 304.8, 609.6, 609.6, 3.048},
      // No projection and a tile name: the tile's extent and pixel size.
      {"SU1234.ecw", "200 200 3 0 1 1 0 200 RAW", 412000, 134000, 413000, 135000, 5},
      // No projection and no tile name: the file's own units.
      {"scan.ecw", "200 100 3 0 0.5 0.5 10 60 RAW", 10, 10, 110, 60, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = fakeFile(dir + c.name, c.header);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
    ASSERT_TRUE(getBounds(path, x1, y1, x2, y2, mp));
    EXPECT_NEAR(x1, c.x1, 1e-9);
    EXPECT_NEAR(y1, c.y1, 1e-9);
    EXPECT_NEAR(x2, c.x2, 1e-9);
    EXPECT_NEAR(y2, c.y2, 1e-9);
    EXPECT_NEAR(mp, c.mp, 1e-12);
  }
  // A file the SDK cannot open, one with no usable size, a missing one.
  double x1, y1, x2, y2;
  kvtest::writeFile(dir + "junk.ecw", "junk");
  EXPECT_FALSE(getBounds(dir + "junk.ecw", x1, y1, x2, y2));
  EXPECT_FALSE(getBounds(fakeFile(dir + "zero.ecw", "0 10 3 0 1 1 0 0 RAW"), x1, y1, x2, y2));
  EXPECT_FALSE(getBounds(dir + "none.ecw", x1, y1, x2, y2));
  // A name outside ASCII reaches the SDK intact.
  EXPECT_TRUE(
      getBounds(fakeFile(dir + "Llyn Ŵy.ecw", "10 10 3 0 1 1 0 10 EPSG:27700"), x1, y1, x2, y2));
}

// Extract geometry: the output is one pixel wider than the wanted pixels, line i
// of the view lands in row th - 1 - i, and what the view does not cover keeps
// its content.
TEST(Ecw, extractWindowsAndRows) {
  const std::string dir = kvtest::freshDir("ecwx");
  TprogramFolder folder(KV_FAKE_ECW_DIR);
  struct Case {
    const char* header;
    int32_t left, top, right, bottom;
    double mp;
    int32_t bufferRows;
    std::vector<uint32_t> window; // l, t, r, b, wid, hei asked of the SDK
    int32_t firstRow, lastRow;    // rows written, from the bottom
    int32_t pixels;               // pixels written in each
  } cases[] = {
      // Cells coarser than the output pixel: the view is the window in cells.
      {"1000 1000 3 0 1 1 0 1000 EPSG:27700",
       0,
       0,
       100,
       100,
       1.0,
       101,
       {0, 0, 99, 99, 100, 100},
       1,
       100,
       100},
      // Twice the cell size: 501 x 401 pixels.
      {"2000 2000 3 0 1 1 0 2000 EPSG:27700",
       0,
       0,
       1000,
       800,
       2.0,
       401,
       {0, 0, 999, 799, 501, 401},
       0,
       400,
       501},
      // Narrow and tall at the cell size: 11 x 330.
      {"2000 2000 3 0 1 1 0 2000 EPSG:27700",
       0,
       0,
       10,
       300,
       1.0,
       330,
       {0, 0, 9, 299, 10, 300},
       30,
       329,
       10},
      // The caller's buffer has room for fewer rows than the view gives.
      {"2000 2000 3 0 1 1 0 2000 EPSG:27700",
       0,
       0,
       10,
       300,
       1.0,
       100,
       {0, 0, 9, 299, 10, 300},
       30,
       99,
       10},
      // The whole file at its own resolution (9 wanted pixels give 10): every
      // cell is read, none squeezed out of the last column or row.
      {"10 10 3 0 1 1 0 10 EPSG:27700", 0, 0, 10, 10, 10.0 / 9, 10, {0, 0, 9, 9, 10, 10}, 0, 9, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.right << "x" << c.bottom << " rows " << c.bufferRows);
    TecwLite e;
    e.setname(fakeFile(dir + "a.ecw", c.header));
    ASSERT_EQ(e.filename(), dir + "a.ecw");
    const int32_t rowL = 1600;
    std::vector<uint8_t> buf(size_t(rowL) * c.bufferRows, kUntouched);
    EXPECT_EQ(e.GetExtract(buf.data(), rowL, c.bufferRows, c.left, c.top, c.right, c.bottom, c.mp),
              rowL);
    EXPECT_EQ(lastWindow(), c.window);
    for (int32_t row = 0; row < c.bufferRows; ++row) {
      const uint8_t* p = buf.data() + size_t(row) * rowL;
      const bool written = row >= c.firstRow && row <= c.lastRow;
      ASSERT_EQ(p[2] == 0x5A, written) << "row " << row;
      if (!written) continue;
      // The view's first line (blue 0) is the highest row the view reaches.
      const int32_t th = c.window[5] + c.firstRow;
      EXPECT_EQ(p[0], uint8_t(th - 1 - row)) << "row " << row;
      EXPECT_EQ(p[3 * (c.pixels - 1) + 1], uint8_t(c.pixels - 1));
      EXPECT_EQ(p[3 * (c.pixels - 1) + 2], 0x5A);
      EXPECT_EQ(p[3 * c.pixels], kUntouched);
    }
    e.finishView();
    EXPECT_EQ(openViews(), 0);
  }
}

TEST(Ecw, fourBandsAndEmptyWindows) {
  const std::string dir = kvtest::freshDir("ecw4");
  TprogramFolder folder(KV_FAKE_ECW_DIR);
  TecwLite e;
  e.setname(fakeFile(dir + "rgba.ecw", "100 100 4 0 1 1 0 100 EPSG:27700"));
  ASSERT_EQ(e.bitdepth, 32);
  const int32_t rowL = 64;
  std::vector<uint8_t> buf(size_t(rowL) * 11, kUntouched);
  e.GetExtract(buf.data(), rowL, 11, 0, 0, 10, 10, 1.0);
  // Pixels of blue, green, red; never the fourth byte.
  const uint8_t* top = buf.data() + 10 * size_t(rowL);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(top[3 * k], 0);
    EXPECT_EQ(top[3 * k + 1], k);
    EXPECT_EQ(top[3 * k + 2], 0x5A);
  }
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0x77), 0);

  // Windows beside, above and below the file, and an empty one: nothing written.
  for (const auto& w : std::vector<std::array<int32_t, 4>>{{-50, 0, -10, 10},
                                                           {110, 0, 150, 10},
                                                           {0, -40, 10, -5},
                                                           {0, 120, 10, 140},
                                                           {5, 5, 5, 5}}) {
    std::fill(buf.begin(), buf.end(), kUntouched);
    EXPECT_EQ(e.GetExtract(buf.data(), rowL, 11, w[0], w[1], w[2], w[3], 1.0), rowL);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), kUntouched), ptrdiff_t(buf.size()));
  }
  // After finishView nothing is read until refreshView opens the view again.
  e.finishView();
  EXPECT_FALSE(e.viewOpen());
  e.GetExtract(buf.data(), rowL, 11, 0, 0, 10, 10, 1.0);
  EXPECT_EQ(std::count(buf.begin(), buf.end(), kUntouched), ptrdiff_t(buf.size()));
  e.refreshView();
  EXPECT_TRUE(e.viewOpen());
  // The form without a row length: 10 wanted pixels of 3 bytes, rounded up
  // to 32 bytes; the eleventh output pixel finds no room and is not written.
  std::vector<uint8_t> small(32 * 11, kUntouched);
  EXPECT_EQ(e.GetExtract(small.data(), 11, 0, 0, 10, 10, 1.0), 32);
  EXPECT_EQ(small[32 * 10 + 27 + 2], 0x5A);
  EXPECT_EQ(small[32 * 10 + 30], kUntouched);
}

TEST(Ecw, tileNamedFileReadsInTileUnits) {
  const std::string dir = kvtest::freshDir("ecwtile");
  TprogramFolder folder(KV_FAKE_ECW_DIR);
  // 200 cells of one file unit over a 1 km tile: 5 m a cell. Asking 10 m a
  // pixel asks the SDK for 2 file units a pixel.
  TecwLite e;
  e.setname(fakeFile(dir + "SU1234.ecw", "200 200 3 0 1 1 0 200 RAW"));
  ASSERT_DOUBLE_EQ(e.kmp, 5);
  std::vector<uint8_t> buf(size_t(400) * 120, kUntouched);
  e.GetExtract(buf.data(), 400, 120, 0, 0, 200, 200, 10.0);
  EXPECT_EQ(lastWindow(), (std::vector<uint32_t>{0, 0, 199, 199, 101, 101}));
}

TEST(Ecw, managerKeepsReadersById) {
  const std::string dir = kvtest::freshDir("ecwman");
  TprogramFolder folder(KV_FAKE_ECW_DIR);
  TecwMan& m = ecwManGet();
  const std::string a = fakeFile(dir + "a.ecw", "10 10 3 0 1 1 0 10 EPSG:27700");
  const std::string b = fakeFile(dir + "b.ecw", "20 10 3 0 1 1 0 10 EPSG:27700");
  const int32_t ia = m.add(a), ib = m.add(b);
  EXPECT_GT(ia, 0);
  EXPECT_GT(ib, 0);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(m.add(a), ia);
  ASSERT_NE(m.getitem(ib), nullptr);
  EXPECT_EQ(m.getitem(ib)->fwidth, 20);
  EXPECT_EQ(m.add(dir + "missing.ecw"), 0);
  m.close(ia);
  m.close(b);
  EXPECT_EQ(m.getitem(ia), nullptr);
  EXPECT_EQ(m.getitem(ib), nullptr);
  EXPECT_EQ(m.getitem(12345), nullptr);
}

// The writer's exit status is its notice; without the program nothing runs.
TEST(Ecw, externalWriter) {
  const std::string dir = kvtest::freshDir("ecww");
  TprogramFolder folder(dir);
  kvtest::writeFile(dir + "src.bmp", "pixels");
  TecwWrite none;
  none.convert(dir + "src.bmp", dir + "out.ecw");
  EXPECT_FALSE(none.success());
  EXPECT_FALSE(std::filesystem::exists(dir + "out.ecw"));

  const auto writer = [&](const std::string& script) {
    kvtest::writeFile(dir + "ecwWrite", "#!/bin/sh\n" + script + "\n");
    chmod((dir + "ecwWrite").c_str(), 0755);
  };
  writer("cp \"$1\" \"$2\"");
  kvtest::writeFile(dir + "out.ecw", "old");
  TecwWrite ok;
  ok.convert(dir + "src.bmp", dir + "out.ecw");
  EXPECT_TRUE(ok.success());
  EXPECT_EQ(kvtest::readFile(dir + "out.ecw"), "pixels");

  writer("exit 1");
  TecwWrite bad;
  bad.convert(dir + "src.bmp", dir + "out2.ecw");
  EXPECT_FALSE(bad.success());
  TecwWrite missing;
  writer("cp \"$1\" \"$2\"");
  missing.convert(dir + "nosuch.bmp", dir + "out3.ecw");
  EXPECT_FALSE(missing.success());

  // A folder: every bitmap becomes name.ecw in the target folder; only the
  // last run is given the window handle.
  const std::string src = dir + "in/", dst = dir + "out/";
  std::filesystem::create_directories(src);
  std::filesystem::create_directories(dst);
  kvtest::writeFile(src + "one.bmp", "1");
  kvtest::writeFile(src + "two.bmp", "2");
  kvtest::writeFile(src + "skip.png", "3");
  writer("cp \"$1\" \"$2\"; echo $# >> \"" + dir + "argc\"");
  TecwWrite batch;
  batch.convert(src, file_bmp, dst);
  EXPECT_TRUE(batch.success());
  EXPECT_EQ(kvtest::readFile(dst + "one.ecw"), "1");
  EXPECT_EQ(kvtest::readFile(dst + "two.ecw"), "2");
  EXPECT_FALSE(std::filesystem::exists(dst + "skip.ecw"));
  EXPECT_EQ(kvtest::readFile(dir + "argc"), "2\n3\n");
}
