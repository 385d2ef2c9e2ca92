// Symbol-set files: entries, void and negative addresses, duplicate codes,
// bitmaps with the white swap, export, symbol styles, and files that lie.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_ZQ3.h"
#include "styles/r_emf.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;
using namespace zq3test;

namespace {

class SymbSet : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("syb");
  }
  std::string write(const std::string& name, const Bytes& b) {
    const std::string path = dir + name;
    kvtest::writeFile(path, std::string(b.begin(), b.end()));
    return path;
  }
  std::string dir;
};

// A black-outlined white box on the picture: what the white swap is for.
Bytes boxMetafile(int32_t w, int32_t h) {
  return Emf(w, h)
      .brush(1, 0xFFFFFF)
      .select(1)
      .pen(2, 0)
      .select(2)
      .rectangle(2, 2, w - 2, h - 2)
      .bytes();
}

TEST_F(SymbSet, entriesVoidNegativeAndDuplicates) {
  const Bytes a = boxMetafile(20, 10), b = Emf(8, 8).ellipse(0, 0, 8, 8).bytes(),
              c = boxMetafile(12, 12);
  SybEntry e0{-1, 0, false, 7, "first", a};
  SybEntry e1{0, 0, false, 8, "void", b};
  SybEntry e2{-1, 0, true, 7, "third", c}; // address stored negated, same code as the first
  const std::string path = write("three.syb", sybFile({e0, e1, e2}));
  TsymbSet set;
  ASSERT_TRUE(set.setFilename(path));
  EXPECT_EQ(set.ID, 4711);
  EXPECT_EQ(set.name, "set");
  EXPECT_EQ(set.creator, "Korvane");
  EXPECT_DOUBLE_EQ(set.date, 45000.5);
  EXPECT_EQ(set.entries, 2);
  EXPECT_EQ(set.names, (TStrings{"first", "third"}));
  const std::vector<uint8_t>* m = set.getsymbol(1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(*m, c);
  EXPECT_EQ(TsymbSet::getbounds(*m), (TRect{0, 0, 12, 12}));
  ASSERT_NE(set.getsymbolById(7), nullptr);
  EXPECT_EQ(*set.getsymbolById(7), a);
  EXPECT_EQ(set.getsymbolById(8), nullptr);
  EXPECT_EQ(set.getsymbol(2), nullptr);
  EXPECT_EQ(set.getsymbol(-1), nullptr);
  EXPECT_EQ(set.GetAsBitmap(5), nullptr);
}

TEST_F(SymbSet, bitmapSwapsBackgroundAndSymbolWhite) {
  const std::string path =
      write("box.syb", sybFile({{-1, 0, false, 1, "box", boxMetafile(20, 10)}}));
  TsymbSet set;
  ASSERT_TRUE(set.setFilename(path));
  Tbitmap* bm = set.GetAsBitmap(0);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->Width(), 20);
  EXPECT_EQ(bm->Height(), 10);
  EXPECT_EQ(bm->Canvas().Pixel(0, 0), 0xFFFFFF);  // around the symbol: pure white
  EXPECT_EQ(bm->Canvas().Pixel(10, 5), 0xFEFEFE); // the symbol's own white
  EXPECT_EQ(bm->Canvas().Pixel(2, 5), 0);         // its outline
}

TEST_F(SymbSet, exportKeepsNamesUniqueAndInsideTheFolder) {
  const Bytes m = boxMetafile(6, 6);
  const std::string path = write("dup.syb", sybFile({{-1, 0, false, 1, "mark", m},
                                                     {-1, 0, false, 2, "mark", m},
                                                     {-1, 0, false, 3, "../up", m}}));
  TsymbSet set;
  ASSERT_TRUE(set.setFilename(path));
  const std::string out = dir + "out/sub/";
  ASSERT_TRUE(set.exportToDir(out));
  EXPECT_TRUE(std::filesystem::exists(out + "mark.bmp"));
  EXPECT_TRUE(std::filesystem::exists(out + "mark (1).bmp"));
  EXPECT_TRUE(std::filesystem::exists(out + ".._up.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir + "out/up.bmp"));
  TdibSection back;
  ASSERT_TRUE(readImage(out + "mark.bmp", back));
  EXPECT_EQ(back.width(), 6);
}

TEST_F(SymbSet, symbolStylesHoldEachMetafileExactly) {
  const Bytes big = boxMetafile(20, 10), small = Emf(4, 4).bytes();
  ASSERT_LT(small.size(), big.size());
  const std::string path =
      write("two.syb", sybFile({{-1, 0, false, 1, "big", big}, {-1, 0, false, 2, "small", small}}));
  TsymbSet set;
  ASSERT_TRUE(set.setFilename(path));
  TZQini ini;
  set.save(ini);
  EXPECT_EQ(ini.readString("styles", "40002.type", ""), "symbol");
  EXPECT_EQ(ini.readString("styles", "40002.name", ""), "small");
  EXPECT_EQ(ini.readString("styles", "40002.count", ""), "1");
  EXPECT_EQ(ini.readString("styles", "40002.element.0.type", ""), "image");
  EXPECT_EQ(ini.readString("styles", "40002.element.0.width", ""), "200");
  std::string hex;
  for (uint8_t v : small) {
    static const char d[] = "0123456789ABCDEF";
    hex += d[v >> 4];
    hex += d[v & 15];
  }
  EXPECT_EQ(ini.readString("styles", "40002.element.0.metafile", ""), hex);
  const long long id = std::stoll(ini.readString("styles", "40001.id", "0"));
  EXPECT_GE(id, 100000);
  EXPECT_LE(id, 2000099999);
}

TEST_F(SymbSet, missingFileGivesFreshIdentity) {
  TsymbSet set;
  EXPECT_TRUE(set.setFilename(dir + "none.syb"));
  EXPECT_EQ(set.entries, 0);
  EXPECT_EQ(set.name, "unnamed");
  EXPECT_EQ(set.creator, "Korvane");
  EXPECT_GE(set.ID, 0);
  EXPECT_LE(set.ID, 9999998);
  EXPECT_GT(set.date, 40000);
}

TEST_F(SymbSet, lyingFilesAreRefusedWhole) {
  const Bytes m = boxMetafile(8, 8);
  const Bytes good = sybFile({{-1, 0, false, 1, "a", m}, {-1, 0, false, 2, "b", m}});
  struct Case {
    const char* id;
    Bytes bytes;
  };
  std::vector<Case> cases;
  {
    Bytes b = good;
    b[0] = 0;
    cases.push_back({"syb-bad-1 signature", b});
  }
  {
    Bytes b = good;
    put32(b, 54, 1000000);
    cases.push_back({"syb-bad-2 entries past the file", b});
  }
  {
    Bytes b = good;
    put32(b, 54, uint32_t(-3));
    cases.push_back({"syb-bad-3 negative entries", b});
  }
  {
    Bytes b = good;
    put32(b, 150 + 4, uint32_t(b.size() - 10));
    cases.push_back({"syb-bad-4 address near the end", b});
  }
  {
    Bytes b = good;
    put32(b, 150 + 4, 0x80000000u);
    cases.push_back({"syb-bad-5 most negative address", b});
  }
  {
    Bytes b = good;
    put32(b, 200, 0x7FFFFFFF);
    cases.push_back({"syb-bad-6 size past the file", b});
  }
  {
    Bytes b = good;
    b[150 + 20] = 200;
    cases.push_back({"syb-bad-7 name past its entry", b});
  }
  {
    Bytes b = good;
    b[8] = 120;
    cases.push_back({"syb-bad-8 set name past its space", b});
  }
  for (size_t n = 0; n < good.size(); n += 7)
    cases.push_back({"syb-cut", Bytes(good.begin(), good.begin() + ptrdiff_t(n))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = write("lie.syb", c.bytes);
    TsymbSet set;
    const bool ok = set.setFilename(path);
    // A cut that still holds every entry whole reads; everything else is refused.
    if (std::string(c.id) != "syb-cut") {
      EXPECT_FALSE(ok);
    }
    if (ok) {
      for (int32_t i = 0; i < set.entries; ++i) set.GetAsBitmap(i);
      continue;
    }
    EXPECT_EQ(set.entries, 0);
    EXPECT_TRUE(set.names.empty());
    EXPECT_EQ(set.getsymbol(0), nullptr);
  }
  // The good file itself reads.
  TsymbSet set;
  EXPECT_TRUE(set.setFilename(write("good.syb", good)));
  EXPECT_EQ(set.entries, 2);
}

TEST_F(SymbSet, metafileMappingPathsAndBeziers) {
  // Logical units of 0..400 mapped onto the 40-pixel picture by window and
  // viewport extents; a filled path and a Bézier stroke.
  Emf e(40, 40);
  e.record(17, {8});                            // MM_ANISOTROPIC
  e.record(9, {400, 400}).record(11, {40, 40}); // window and viewport extents
  e.brush(1, 0xFF0000).select(1).record(37, {0x80000008u});
  e.record(59, {}); // BEGINPATH
  e.record(27, {0, 0}).record(54, {200, 0}).record(54, {200, 200}).record(54, {0, 200});
  e.record(61, {}).record(60, {}).record(62, {0, 0, 0, 0}); // close, end, fill
  e.pen(2, 0x00FF00, 3).select(2);
  e.record(2, {0, 0, 0, 0, 4, 220, 300, 260, 260, 340, 340, 380, 300}); // POLYBEZIER
  const Bytes b = e.bytes();
  Tbitmap bm(40, 40);
  int32_t skipped = -1;
  ASSERT_TRUE(playEnhMetaFile(bm.Canvas(), b.data(), b.size(), {0, 0, 40, 40}, &skipped));
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(bm.Canvas().Pixel(10, 10), 0xFF0000);
  EXPECT_EQ(bm.Canvas().Pixel(30, 10), 0xFFFFFF);
  int green = 0;
  TRect box{40, 40, 0, 0};
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x)
      if (bm.Canvas().Pixel(x, y) == 0x00FF00) {
        ++green;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
               std::max(box.bottom, y + 1)};
      }
  EXPECT_GT(green, 10) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
  EXPECT_GE(box.left, 21);
  EXPECT_LE(box.right, 40);
  EXPECT_GE(box.top, 26);
  EXPECT_LE(box.bottom, 35);
}

TEST_F(SymbSet, metafileRecordsPlayAndUnknownOnesAreCounted) {
  Emf e(40, 40);
  e.brush(1, 0x0000FF).select(1).pen(2, 0x00FF00).select(2);
  e.record(86, {0, 0, 0, 0, 3, (2u << 16) | 2u, (2u << 16) | 30u, (30u << 16) | 16u}); // POLYGON16
  e.record(200, {1, 2, 3});                                                            // unknown
  e.record(37, {0x80000004u}); // black brush
  e.ellipse(30, 30, 38, 38);
  e.record(33, {});                                               // SAVEDC
  e.record(35, {0x3F800000u, 0, 0, 0x3F800000u, 0x41200000u, 0}); // move x by 10
  e.rectangle(20, 2, 24, 6);
  e.record(34, {uint32_t(-1)}); // RESTOREDC
  e.rectangle(20, 2, 24, 6);
  e.record(37, {99}); // no such object
  const Bytes b = e.bytes();
  Tbitmap bm(40, 40);
  int32_t skipped = -1;
  ASSERT_TRUE(playEnhMetaFile(bm.Canvas(), b.data(), b.size(), {0, 0, 40, 40}, &skipped));
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(bm.Canvas().Pixel(10, 8), 0x0000FF); // inside the polygon
  EXPECT_EQ(bm.Canvas().Pixel(34, 34), 0);       // the ellipse, black brush
  EXPECT_EQ(bm.Canvas().Pixel(31, 4), 0);        // the rectangle moved by 10
  EXPECT_EQ(bm.Canvas().Pixel(21, 4), 0);        // and the one after the restore
  // Scaled into a destination twice the size.
  Tbitmap big(80, 80);
  ASSERT_TRUE(playEnhMetaFile(big.Canvas(), b.data(), b.size(), {0, 0, 80, 80}));
  EXPECT_EQ(big.Canvas().Pixel(20, 16), 0x0000FF);
  EXPECT_EQ(big.Canvas().Pixel(68, 68), 0);
  // Text in a font of the metafile's own.
  Emf te(60, 40);
  std::initializer_list<uint32_t> font = {3,
                                          uint32_t(-24),
                                          0,
                                          0,
                                          0,
                                          700,
                                          0,
                                          0,
                                          'A' | ('r' << 16),
                                          'i' | ('a' << 16),
                                          'l',
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0};
  te.record(82, font).select(3).record(18, {TRANSPARENT}).record(24, {0x0000FF});
  te.record(84, {0, 0, 60, 40, 1, 0, 0, 4, 30, 2, 76, 0, 0, 0, 60, 40, 0, 'H' | ('I' << 16)});
  const Bytes tb = te.bytes();
  Tbitmap text(60, 40);
  ASSERT_TRUE(playEnhMetaFile(text.Canvas(), tb.data(), tb.size(), {0, 0, 60, 40}, &skipped));
  EXPECT_EQ(skipped, 0);
  int red = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 60; ++x) red += text.Canvas().Pixel(x, y) == 0x0000FF;
  EXPECT_GT(red, 20);
  // Not a metafile; records that overrun the stream end the play.
  const uint8_t junk[4] = {1, 2, 3, 4};
  EXPECT_FALSE(playEnhMetaFile(bm.Canvas(), junk, sizeof junk, {0, 0, 4, 4}));
  Bytes cut = b;
  put32(cut, 88 + 4, 0x7FFFFFF0u);
  EXPECT_TRUE(playEnhMetaFile(bm.Canvas(), cut.data(), cut.size(), {0, 0, 40, 40}));
  for (size_t n = 0; n < b.size(); n += 5) {
    TemfHeader h;
    if (!readEmfHeader(b.data(), n, h)) continue;
    playEnhMetaFile(bm.Canvas(), b.data(), n, {0, 0, 40, 40});
  }
}

} // namespace
