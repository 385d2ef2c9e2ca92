// The terrain file: the writer's file, paging, the code table, footers,
// GDAL reading our files, damaged files, and the random-access reader.

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/byte_order.h"
#include "raster/r_planeMin.h"
#include "terrain/r_3d.h"
#include "terrain/r_Geom3D.h"
#include "terrain/r_terSet.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"

using namespace korvane;

namespace {

float terF32(const std::string& b, size_t at) {
  return std::bit_cast<float>(loadLe32(reinterpret_cast<const uint8_t*>(b.data()) + at));
}

// A terrain file of its own making: header, samples (f32, or u16 codes when
// `coded`), then the footer when one is given.
std::string terFile(int32_t cols, int32_t rows, const std::vector<double>& samples, bool coded,
                    const float* footer, double left = 0, double bottom = 0, double step = 1) {
  std::string b(36, '\0');
  auto* p = reinterpret_cast<uint8_t*>(b.data());
  p[0] = 3;
  p[1] = coded ? 0 : 2;
  storeLe32(p + 4, std::bit_cast<uint32_t>(float(left)));
  storeLe32(p + 8, std::bit_cast<uint32_t>(float(bottom)));
  storeLe32(p + 20, std::bit_cast<uint32_t>(float(step)));
  storeLe32(p + 24, std::bit_cast<uint32_t>(float(step)));
  storeLeI32(p + 28, rows);
  storeLeI32(p + 32, cols);
  for (double v : samples) {
    uint8_t s[4];
    if (coded) {
      storeLe16(s, uint16_t(v));
      b.append(reinterpret_cast<char*>(s), 2);
    } else {
      storeLe32(s, std::bit_cast<uint32_t>(float(v)));
      b.append(reinterpret_cast<char*>(s), 4);
    }
  }
  if (footer) {
    uint8_t f[8];
    storeLeI32(f, 8);
    storeLe32(f + 4, std::bit_cast<uint32_t>(*footer));
    b.append(reinterpret_cast<char*>(f), 8);
  }
  return b;
}

// A file of cols x rows samples 10 m apart from (1000, 2000): coded 16-bit
// heights, or floats with a sample that is not a number beside cells of zeros.
void writeCurvedFixture(const std::string& file, int32_t cols, int32_t rows, bool coded) {
  std::vector<double> s(size_t(cols) * rows);
  for (size_t i = 0; i < s.size(); i++)
    s[i] = coded ? double(10000 + (i * 7919) % 9000) : std::sin(double(i)) * 300 + 150;
  if (!coded) s[40] = 0, s[41] = 0, s[42] = 0, s[64] = 0, s[65] = 0;
  kvtest::writeFile(file, terFile(cols, rows, s, coded, nullptr, 1000, 2000, 10));
}

} // namespace

TEST(TerWrite, ANewFileIsCompleteWithNullsAndTheHeaderTakesTheExtremes) {
  const std::string dir = kvtest::freshDir("terwrite");
  {
    TTerWrite w(dir + "a.ter", 3, 2, 100, 200, 5);
    ASSERT_TRUE(w.ok()) << w.err();
  }
  std::string b = kvtest::readFile(dir + "a.ter");
  ASSERT_EQ(b.size(), 68u);
  for (size_t at = 36; at < 60; at += 4) EXPECT_EQ(terF32(b, at), -999.0f);
  EXPECT_EQ(terF32(b, 12), 0.0f);
  EXPECT_EQ(terF32(b, 16), 0.0f);
  EXPECT_EQ(terF32(b, 64), -999.0f);
  {
    TTerWrite w(dir + "a.ter", 3, 2, 100, 200, 5);
    w.setZ(2, 1, 5.5);
    w.setZ(3, 0, 7); // outside: ignored
  }
  b = kvtest::readFile(dir + "a.ter");
  ASSERT_EQ(b.size(), 68u);
  EXPECT_EQ(terF32(b, 56), 5.5f);
  EXPECT_EQ(terF32(b, 12), 5.5f);
  EXPECT_EQ(terF32(b, 16), 5.5f);
  EXPECT_EQ(terF32(b, 4), 100.0f);
  EXPECT_EQ(b[1], 2);
}

// Both writers save by rename: a write that fails midway (a file-size
// limit) is reported and keeps the file that was there, the sample writer's
// file takes its name only once finished, and no temporary file stays.
TEST(TerWrite, AFailedWriteKeepsTheOldFile) {
  const std::string dir = kvtest::freshDir("terkeep");
  ASSERT_TRUE(kvtest::writeFile(dir + "a.ter", "old"));
  {
    TTerWrite w(dir + "a.ter", 3, 2, 100, 200, 5);
    ASSERT_TRUE(w.ok()) << w.err();
    w.setZ(0, 0, 1);
    EXPECT_EQ(kvtest::readFile(dir + "a.ter"), "old"); // not finished yet
    ASSERT_TRUE(w.finish()) << w.err();
  }
  EXPECT_EQ(kvtest::readFile(dir + "a.ter").size(), 68u);
  Tgrid big(400, 400, 0, 0, 5);
  TTer t;
  const bool saved = kvtest::underFileSizeLimit(4096, [&] { return t.saveAs(big, dir + "a.ter"); });
  std::string why;
  const bool finished = kvtest::underFileSizeLimit(4096, [&] {
    TTerWrite w(dir + "a.ter", big);
    const bool done = w.ok() && w.finish();
    why = w.err();
    return done;
  });
  EXPECT_FALSE(saved);
  EXPECT_NE(t.err().find("File too large"), std::string::npos) << t.err();
  EXPECT_FALSE(finished);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(kvtest::readFile(dir + "a.ter").size(), 68u);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string(), "a.ter");
}

TEST(TerWrite, RowsPagedOutAndInKeepTheirValues) {
  const std::string dir = kvtest::freshDir("terpage");
  constexpr int32_t cols = 2500000, rows = 3; // two rows fit the buffer
  {
    TTerWrite w(dir + "p.ter", cols, rows, 0, 0, 1);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.bufrows, 2);
    w.setZ(7, 0, 1.5);
    w.setZ(cols - 1, 2, 2.5); // pages row 0 and 1 out
    w.setZ(9, 1, 3.5);        // and back in
    w.setZ(8, 2, 4.5);
  }
  TTerRead r(dir + "p.ter");
  ASSERT_TRUE(r.valid()) << r.err();
  EXPECT_FALSE(r.inMemory());
  EXPECT_EQ(r.getrawz(7, 0), 1.5);
  EXPECT_EQ(r.getrawz(cols - 1, 2), 2.5);
  EXPECT_EQ(r.getrawz(9, 1), 3.5);
  EXPECT_EQ(r.getrawz(8, 2), 4.5);
  EXPECT_EQ(r.getrawz(10, 1), -999);
  EXPECT_EQ(r.minz, 1.5);
  EXPECT_EQ(r.maxz, 4.5);
}

TEST(TerFile, CodedHeightsDecodeByTheTable) {
  struct {
    uint16_t code;
    double z;
  } table[] = {{10000, 0},     {10001, 0.1},    {40000, 3000}, {40001, 3000.2},
               {60000, 7000},  {60001, 7000.4}, {65535, 9214}, {9000, -100},
               {8999, -100.5}, {5000, -2100},   {4999, -2101}, {0, -7100}};
  for (const auto& t : table) {
    SCOPED_TRACE(t.code);
    EXPECT_EQ(terDecode(t.code), float(t.z));
  }
  const std::string dir = kvtest::freshDir("tercoded");
  kvtest::writeFile(dir + "c.ter", terFile(2, 1, {10001, 40001}, true, nullptr));
  TTerRead r(dir + "c.ter");
  ASSERT_TRUE(r.valid());
  EXPECT_EQ(r.getrawz(0, 0), double(0.1f));
  EXPECT_EQ(r.getrawz(1, 0), double(3000.2f));
}

TEST(TerFile, TheFootersNullMarkerIsFoundAfterSamplesOfEitherWidth) {
  const std::string dir = kvtest::freshDir("terfooter");
  const float m = -32768;
  kvtest::writeFile(dir + "f.ter", terFile(2, 2, {1, -32768, 3, -32768}, false, &m));
  TTer t;
  ASSERT_TRUE(t.setname(dir + "f.ter")) << t.err();
  EXPECT_TRUE(t.hasnulls);
  EXPECT_EQ(t.getItem(1, 0), -999);
  EXPECT_EQ(t.getItem(1, 1), -999);
  EXPECT_EQ(t.minz(), 1);
  EXPECT_EQ(t.maxz(), 3);
  // A coded file's footer follows its 2-byte samples: code 0 (-7100 m) is its null.
  const float coded = -7100;
  kvtest::writeFile(dir + "c.ter", terFile(2, 2, {0, 10010, 10020, 0}, true, &coded));
  TTer c;
  ASSERT_TRUE(c.setname(dir + "c.ter"));
  EXPECT_TRUE(c.hasnulls);
  EXPECT_EQ(c.getItem(0, 0), -999);
  EXPECT_EQ(c.getItem(1, 0), double(1.0f));
  EXPECT_EQ(c.minz(), double(1.0f));
  // Without a footer -999 is the marker.
  kvtest::writeFile(dir + "n.ter", terFile(2, 1, {-999, 4}, false, nullptr));
  TTer n;
  ASSERT_TRUE(n.setname(dir + "n.ter"));
  EXPECT_TRUE(n.hasnulls);
  EXPECT_EQ(n.minz(), 4);
}

TEST(TerFile, DamagedFilesAreRefusedBeforeAnythingIsRead) {
  const std::string dir = kvtest::freshDir("terbad");
  std::string huge = terFile(4, 4, {}, false, nullptr);
  storeLeI32(reinterpret_cast<uint8_t*>(huge.data()) + 28, INT32_MAX);
  std::string wide = terFile(2, 2, {}, false, nullptr);
  storeLeI32(reinterpret_cast<uint8_t*>(wide.data()) + 28, 65536);
  storeLeI32(reinterpret_cast<uint8_t*>(wide.data()) + 32, 65536); // 2^32 samples
  std::string square = terFile(2, 2, {}, false, nullptr);
  storeLeI32(reinterpret_cast<uint8_t*>(square.data()) + 28, INT32_MAX);
  storeLeI32(reinterpret_cast<uint8_t*>(square.data()) + 32, INT32_MAX); // bytes beyond 2^63
  const std::vector<double> four = {1, 2, 3, 4};
  const double nan = std::nan(""), inf = HUGE_VAL;
  std::string flatY = terFile(2, 2, four, false, nullptr);
  storeLe32(reinterpret_cast<uint8_t*>(flatY.data()) + 24, 0); // stepY 0
  struct {
    const char* id;
    std::string bytes;
    const char* why; // part of the cause, where it is fixed
  } cases[] = {
      {"2^62 samples", square, "do not fit"},
      {"header cut", terFile(2, 2, four, false, nullptr).substr(0, 30), "36-byte"},
      {"last sample cut", terFile(2, 2, four, false, nullptr).substr(0, 51), "do not fit"},
      {"2^31 rows", huge, "do not fit"},
      {"2^32 samples", wide, "do not fit"},
      {"no columns", terFile(0, 2, {}, false, nullptr), "0 columns"},
      {"negative rows", terFile(2, -2, {}, false, nullptr), "-2 rows"},
      {"step 0", terFile(2, 2, four, false, nullptr, 0, 0, 0), "a step of 0 by 0"},
      {"step NaN", terFile(2, 2, four, false, nullptr, 0, 0, nan), "a step of nan by nan"},
      {"step -1", terFile(2, 2, four, false, nullptr, 0, 0, -1), "a step of -1 by -1"},
      {"stepY 0", flatY, "a step of 1 by 0"},
      {"step infinite", terFile(2, 2, four, false, nullptr, 0, 0, inf), "a step of inf"},
      {"extent beyond floats", terFile(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, false, nullptr, 0, 0, 3e38),
       "beyond the range"},
      {"corner NaN", terFile(2, 2, four, false, nullptr, nan, 0, 1), "beyond the range"},
      {"sample NaN", terFile(2, 2, {1, nan, 3, 4}, false, nullptr),
       "the sample at column 1, row 0 is not a number"},
      {"sample infinite", terFile(2, 2, {1, 2, 3, -inf}, false, nullptr),
       "the sample at column 1, row 1 is not a number"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    const std::string f = dir + "bad.ter";
    kvtest::writeFile(f, k.bytes);
    TTer t;
    Tgrid g(3, 3, 0, 0, 1);
    EXPECT_FALSE(t.read(g, f));
    EXPECT_NE(t.err().find(k.why), std::string::npos) << t.err();
    EXPECT_EQ(g.cols(), 0u);
    EXPECT_TRUE(g.gmem.empty());
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cell = 0;
    int32_t cols = 0, rows = 0;
    // Bounds read the header alone.
    const bool headerOk = std::string(k.id).rfind("sample ", 0) == 0;
    EXPECT_EQ(TerBounds(f, x1, y1, x2, y2, cell, cols, rows), headerOk);
    EXPECT_EQ(t.getBounds(f, x1, y1, x2, y2, cell), headerOk);
    TTerRead r(f);
    EXPECT_FALSE(r.valid());
    EXPECT_NE(r.err().find(k.why), std::string::npos) << r.err();
    EXPECT_EQ(r.getrawz(0, 0), 0);
  }
  TTer t;
  EXPECT_FALSE(t.setname(dir + "missing.ter"));
  EXPECT_NE(t.err().find("cannot open"), std::string::npos);
  double a = 0;
  int32_t i = 0;
  EXPECT_FALSE(TerBounds(dir + "x.dem", a, a, a, a, a, i, i));
}

TEST(TerFile, GdalReadsOurFilesThroughARawVrtAtEveryNode) {
  KV_NEED_TOOL("gdallocationinfo");
  const std::string dir = kvtest::freshDir("tervrt");
  constexpr int n = 201;
  Tgrid g(n, n, 400000, 100000, 50);
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) g.setItem(c, r, 0.25 * c - 0.5 * r + ((c * 31 + r * 17) % 11));
  TTer t;
  ASSERT_TRUE(t.saveAs(g, dir + "g.ter")) << t.err();
  EXPECT_EQ(kvtest::readFile(dir + "g.ter").size(), size_t(36 + n * n * 4 + 8));
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cell = 0;
  int32_t cols = 0, rows = 0;
  ASSERT_TRUE(TerBounds(dir + "g.ter", x1, y1, x2, y2, cell, cols, rows));
  EXPECT_EQ(x2, 410000);
  EXPECT_EQ(y2, 110000);
  EXPECT_EQ(cols, n);
  // The raw VRT: the last row (the north) first, lines running backwards.
  char vrt[1024];
  snprintf(vrt, sizeof vrt,
           "<VRTDataset rasterXSize=\"%d\" rasterYSize=\"%d\">\n"
           " <GeoTransform>%.17g, %.17g, 0, %.17g, 0, %.17g</GeoTransform>\n"
           " <VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
           "  <SourceFilename relativetoVRT=\"1\">g.ter</SourceFilename>\n"
           "  <ImageOffset>%d</ImageOffset><PixelOffset>4</PixelOffset>\n"
           "  <LineOffset>%d</LineOffset><ByteOrder>LSB</ByteOrder>\n"
           " </VRTRasterBand>\n</VRTDataset>\n",
           n, n, x1 - cell / 2, cell, y2 + cell / 2, -cell, 36 + (n - 1) * n * 4, -n * 4);
  kvtest::writeFile(dir + "g.vrt", vrt);
  std::vector<std::pair<double, double>> at;
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) at.push_back({x1 + c * cell, y1 + r * cell});
  const std::vector<double> v = kvterrain::gdalValues(dir + "g.vrt", at);
  ASSERT_EQ(v.size(), at.size());
  TTer back;
  ASSERT_TRUE(back.setname(dir + "g.ter"));
  size_t bad = 0;
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) {
      const double z = v[size_t(r) * n + c];
      if (z != double(float(g.getItem(c, r))) || back.getItem(c, r) != z) bad++;
    }
  EXPECT_EQ(bad, 0u);
}

TEST(TerRead, FilesBelowAndAtTheLimitAnswerTheSameSamples) {
  const std::string dir = kvtest::freshDir("terread");
  constexpr int32_t cols = 1000, rows = 4999;
  std::vector<double> s(size_t(cols) * rows);
  for (size_t i = 0; i < s.size(); i++) s[i] = double(i % 977) * 0.5 - 100;
  const float m = -999;
  std::string b = terFile(cols, rows, s, false, &m, 400000, 100000, 50);
  const size_t base = b.size();
  b.resize(20000000 - 1, '\0');
  kvtest::writeFile(dir + "mem.ter", b);
  b.resize(20000000, '\0');
  kvtest::writeFile(dir + "disk.ter", b);
  ASSERT_LT(base, b.size());
  TTerRead mem(dir + "mem.ter"), disk(dir + "disk.ter");
  ASSERT_TRUE(mem.valid());
  ASSERT_TRUE(disk.valid());
  EXPECT_TRUE(mem.inMemory());
  EXPECT_FALSE(disk.inMemory());
  for (int32_t r = -3; r < rows + 3; r += 97)
    for (int32_t c = -3; c < cols + 600; c += 41) {
      const int32_t cc = std::clamp(c, 0, cols - 1), rc = std::clamp(r, 0, rows - 1);
      EXPECT_EQ(mem.getrawz(c, r), disk.getrawz(c, r));
      EXPECT_EQ(mem.getrawz(c, r), s[size_t(rc) * cols + cc]);
    }
  // The curved surface from held samples equals the one read from disk.
  for (double c : {-2.5, 0.3, 517.25, cols - 2.6, cols + 1.5})
    for (double r : {-1.75, 2.5, rows - 0.5})
      EXPECT_EQ(mem.CurvedZ(c, r), disk.CurvedZ(c, r)) << c << "," << r;
  // The last node, and the box half a cell beyond the outer nodes.
  EXPECT_EQ(mem.maxx, 400000 + (cols - 1) * 50.0);
  EXPECT_EQ(mem.boxx1, 400000 - 25.0);
  EXPECT_EQ(mem.boxx2, 400000 + (cols - 0.5) * 50.0);
  EXPECT_EQ(mem.boxy2, 100000 + (rows - 0.5) * 50.0);
  double z = 0;
  EXPECT_TRUE(mem.getZ(mem.boxx2 - 15, 100100, z));
  // Columns beyond the last repeat it.
  const double last = mem.getrawz(cols - 1, 2);
  EXPECT_NEAR(z, catmullRom(mem.getrawz(cols - 2, 2), last, last, last, 0.2), 1e-9);
  EXPECT_FALSE(mem.getZ(mem.boxx2 + 2, 100100, z));
  EXPECT_EQ(z, 0);
  EXPECT_EQ(mem.getPlane(mem.boxx1 - 1, 100100), nullptr);
  TplaneMin* p = mem.getPlane(400100, 100100);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(mem.getPlane(400200, 100200), p);
}

// A mapped file cut short by another program while open (a copy over it,
// an unzip) makes the reads that follow an error, never a bus error: cut to
// a page's edge (the lost pages fault) and within the last page (no fault,
// the file's size tells).
TEST(TerRead, AMappedFileCutShortWhileOpenIsAnError) {
  const std::string dir = kvtest::freshDir("tercut");
  constexpr int32_t cols = 2000, rows = 2600; // 20.8 MB, mapped
  std::vector<double> s(size_t(cols) * rows);
  for (size_t i = 0; i < s.size(); i++) s[i] = double(i % 991) * 0.25;
  const std::string bytes = terFile(cols, rows, s, false, nullptr, 400000, 100000, 50);
  for (const size_t keep : {size_t(4096 * 100), bytes.size() - 6})
    for (const bool run : {false, true}) {
      SCOPED_TRACE(std::to_string(keep) + (run ? " run" : " single"));
      ASSERT_TRUE(kvtest::writeFile(dir + "t.ter", bytes));
      TTerRead t(dir + "t.ter");
      ASSERT_TRUE(t.valid()) << t.err();
      ASSERT_FALSE(t.inMemory());
      double z = 0;
      ASSERT_TRUE(t.getZ(400100, 100100, z));
      EXPECT_EQ(z, s[size_t(2) * cols + 2]);
      // Another descriptor cuts it, as a copy over it would.
      std::filesystem::resize_file(dir + "t.ter", keep);
      const double x = 400000 + (cols - 1) * 50.0, y = 100000 + (rows - 1) * 50.0;
      if (run) {
        const double xs[2] = {400100, x}, ys[2] = {100100, y};
        double zs[2] = {1, 1};
        uint8_t ok[2] = {1, 1};
        t.getRun(2, xs, ys, zs, nullptr, nullptr, ok);
        EXPECT_EQ(ok[0] + ok[1], 0);
      } else {
        const bool answered = t.getZ(x, y, z);
        // A cut within the last page faults nowhere: the next run sees it.
        if (answered) {
          double zs[1] = {1};
          uint8_t ok[1] = {1};
          t.getRun(1, &x, &y, zs, nullptr, nullptr, ok);
          EXPECT_EQ(ok[0], 0);
        }
      }
      EXPECT_FALSE(t.valid());
      EXPECT_NE(t.err().find("cut short while it was open"), std::string::npos) << t.err();
      EXPECT_FALSE(t.getZ(400100, 100100, z));
      EXPECT_EQ(t.getrawz(0, 0), 0);
    }
}

// The file's curved surface keeps recent cells and reads their nodes
// straight from the samples: every answer, along rows, at random and past
// the edges, equals a plain surface over the clamped samples to the bit.
TEST(TerRead, CurvedSurfaceEqualsAPlainSurfaceOverTheSamples) {
  const std::string dir = kvtest::freshDir("tercurved");
  constexpr int32_t cols = 23, rows = 17;
  for (bool coded : {false, true}) {
    SCOPED_TRACE(coded ? "coded" : "f32");
    writeCurvedFixture(dir + "s.ter", cols, rows, coded);
    TTerRead t(dir + "s.ter");
    ASSERT_TRUE(t.valid());
    ASSERT_TRUE(t.inMemory());
    TgridGeom2 plain(10, [&t](TgridGeom2* g) { g->requestedZ = t.getrawz(g->col, g->row); });
    auto same = [](double a, double b) {
      return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    for (bool smooth : {false, true}) {
      t.smoothen = plain.smoothen = smooth;
      uint64_t seed = 5;
      for (int i = 0; i < 3000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double c = i < 1500 ? -3 + double(seed >> 11) / double(1ull << 53) * (cols + 6)
                                  : (i % 300) * 0.09 - 2;
        const double r = i < 1500 ? -3 + double(seed >> 40) / double(1ull << 24) * (rows + 6)
                                  : i / 300 * 1.7 - 1;
        ASSERT_TRUE(same(t.CurvedZ(c, r), plain.getCurvedZ(c, r))) << c << "," << r;
        const double x = 1000 + c * 10, y = 2000 + r * 10;
        double z = 0, sl = 0, b = 0, sl2 = 0, b2 = 0;
        if (!t.GetZ(x, y, z, sl, b)) continue;
        const double z2 =
            plain.getCurvedZ((x - t.minx) / t.head.stepX, (y - t.miny) / t.head.stepY, sl2, b2);
        ASSERT_TRUE(same(z, z2) && same(sl, sl2) && same(b, b2)) << c << "," << r;
      }
    }
  }
}

// A run of places answers as each place asked alone, to the bit: rows of
// places a pixel apart at several pixel sizes, places a ten-thousandth of a
// cell inside a cell's sides (where the slope's probes cross into the next
// cell), nodes, places beside the sample that is not a number and the cells
// of zeros, beyond the box and not numbers; smoothed and not, with and
// without slopes (and bearings), through the file and through a set
// imposing it.
TEST(TerRead, RunsOfPlacesAnswerAsEachPlaceAlone) {
  const std::string dir = kvtest::freshDir("terrun");
  constexpr int32_t cols = 23, rows = 17;
  for (bool coded : {false, true}) {
    SCOPED_TRACE(coded ? "coded" : "f32");
    writeCurvedFixture(dir + "s.ter", cols, rows, coded);
    std::vector<double> xs, ys;
    for (double step : {10.0, 3.7, 0.9, 25.0})
      for (double y = 1990; y < 2180; y += step * 1.3)
        for (double x = 990; x < 1240; x += step) xs.push_back(x), ys.push_back(y);
    for (int32_t c = 0; c < cols; ++c)
      for (int32_t r = 0; r < rows; ++r)
        for (double fx : {0.0, 0.0005, 0.001, 0.5, 0.9995})
          for (double fy : {0.0, 0.0005, 0.5, 0.999, 0.9995})
            xs.push_back(1000 + (c + fx) * 10), ys.push_back(2000 + (r + fy) * 10);
    // Pairs of places a cell either side of points walking along rows, as a
    // shading model's probes across the slope lie.
    for (double y = 1995; y < 2170; y += 7.3)
      for (double x = 995; x < 1230; x += 4.1)
        for (double side : {1.0, -1.0}) {
          const double t = x * 0.37 + y;
          xs.push_back(x + side * 10 * std::cos(t)), ys.push_back(y + side * 10 * std::sin(t));
        }
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300})
      xs.push_back(bad), ys.push_back(2050), xs.push_back(1050), ys.push_back(bad);
    const int32_t n = int32_t(xs.size());
    auto same = [](double a, double b) {
      return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    // Kinds of run: plain heights, slopes alone (no bearings asked),
    // slopes and bearings, and through the set the heights of the form
    // with slopes (getHeightRun).
    const char* const kinds[] = {"", " slopes alone", " slopes", " heights of slopes"};
    for (bool smooth : {false, true})
      for (int32_t kind = 0; kind < 4; ++kind)
        for (bool viaSet : {false, true}) {
          if (kind == 3 && !viaSet) continue;
          SCOPED_TRACE(std::string(smooth ? "smoothed" : "plain") + kinds[kind] +
                       (viaSet ? " set" : ""));
          const bool plus = kind > 0, bearings = kind == 2;
          TTerRead run(dir + "s.ter"), alone(dir + "s.ter");
          run.smoothen = alone.smoothen = smooth;
          TterSet runSet("", "ter"), aloneSet("", "ter");
          runSet.imposedTer = &run, aloneSet.imposedTer = &alone;
          std::vector<double> z(size_t(n), -1), sl(size_t(n), -1), b(size_t(n), -1);
          std::vector<uint8_t> ok(size_t(n), 9);
          double* slopes = kind == 1 || kind == 2 ? sl.data() : nullptr;
          double* bears = bearings ? b.data() : nullptr;
          if (kind == 3)
            runSet.getHeightRun(n, xs.data(), ys.data(), z.data(), ok.data());
          else if (viaSet)
            runSet.getRun(n, xs.data(), ys.data(), z.data(), slopes, bears, ok.data());
          else
            run.getRun(n, xs.data(), ys.data(), z.data(), slopes, bears, ok.data());
          int32_t answered = 0;
          for (int32_t i = 0; i < n; ++i) {
            double z2 = 0, sl2 = 0, b2 = 0;
            bool ok2 = false;
            if (viaSet)
              ok2 = plus ? aloneSet.getZ(xs[size_t(i)], ys[size_t(i)], z2, sl2, b2)
                         : aloneSet.getZ(xs[size_t(i)], ys[size_t(i)], z2);
            else
              ok2 = plus ? alone.GetZ(xs[size_t(i)], ys[size_t(i)], z2, sl2, b2)
                         : alone.getZ(xs[size_t(i)], ys[size_t(i)], z2);
            if (!ok2) z2 = sl2 = b2 = 0;
            answered += ok2;
            ASSERT_EQ(ok[size_t(i)], ok2 ? 1 : 0) << xs[size_t(i)] << "," << ys[size_t(i)];
            ASSERT_TRUE(same(z[size_t(i)], z2)) << xs[size_t(i)] << "," << ys[size_t(i)];
            if (slopes) {
              ASSERT_TRUE(same(sl[size_t(i)], sl2)) << xs[size_t(i)] << "," << ys[size_t(i)];
            }
            if (bears) {
              ASSERT_TRUE(same(b[size_t(i)], b2)) << xs[size_t(i)] << "," << ys[size_t(i)];
            }
          }
          EXPECT_GT(answered, n / 2);
        }
  }
}

TEST(TerRead, OffsetsBeyondFourGigabytesReachTheirSamples) {
  // A sparse file of 40000 x 30000 samples (4.8 GB): the header, the last
  // row's samples and the footer are written, the rest is a hole.
  const std::string dir = kvtest::freshDir("terlarge");
  const std::string f = dir + "big.ter";
  constexpr int32_t cols = 40000, rows = 30000;
  {
    std::ofstream o(f, std::ios::binary);
    const float m = -999;
    const std::string head = terFile(cols, rows, {}, false, nullptr, 0, 0, 10);
    o.write(head.data(), std::streamsize(head.size()));
    const int64_t last = 36 + (int64_t(rows - 1) * cols + (cols - 2)) * 4;
    o.seekp(std::streamoff(last));
    for (float v : {12.5f, -3.25f}) {
      uint8_t b[4];
      storeLe32(b, std::bit_cast<uint32_t>(v));
      o.write(reinterpret_cast<char*>(b), 4);
    }
    uint8_t foot[8];
    storeLeI32(foot, 8);
    storeLe32(foot + 4, std::bit_cast<uint32_t>(m));
    o.write(reinterpret_cast<char*>(foot), 8);
    ASSERT_TRUE(o.good());
  }
  TTerRead r(f);
  ASSERT_TRUE(r.valid()) << r.err();
  EXPECT_FALSE(r.inMemory());
  EXPECT_EQ(r.getrawz(cols - 2, rows - 1), 12.5);
  EXPECT_EQ(r.getrawz(cols + 5, rows + 5), -3.25);
  EXPECT_EQ(r.getrawz(0, 0), 0);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cell = 0;
  int32_t c = 0, rr = 0;
  ASSERT_TRUE(TerBounds(f, x1, y1, x2, y2, cell, c, rr));
  EXPECT_EQ(x2, (cols - 1) * 10.0);
  EXPECT_EQ(rr, rows);
}
