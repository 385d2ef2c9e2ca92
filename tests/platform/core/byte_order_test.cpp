// Byte order: every width in both orders against hand-written bytes, and the
// cursors at the ends of their blocks, where a read or write that does not
// fit must touch nothing and leave the cursor failed.
#include "platform/core/byte_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvane;

namespace {

const uint8_t kLe[8] = {0x01, 0x02, 0x03, 0x84, 0x05, 0x06, 0x07, 0x88};

TEST(ByteOrder, LoadsAndStoresEachWidthInEachOrder) {
  EXPECT_EQ(loadLe16(kLe), 0x0201);
  EXPECT_EQ(loadBe16(kLe), 0x0102);
  EXPECT_EQ(loadLe32(kLe), 0x84030201u);
  EXPECT_EQ(loadBe32(kLe), 0x01020384u);
  EXPECT_EQ(loadLe64(kLe), 0x8807060584030201ull);
  EXPECT_EQ(loadBe64(kLe), 0x0102038405060788ull);
  EXPECT_EQ(loadLeI32(kLe), int32_t(0x84030201u));
  EXPECT_LT(loadLeI32(kLe), 0);
  EXPECT_EQ(loadBeI32(kLe + 3), int32_t(0x84050607u));
  EXPECT_EQ(load16(kLe, TbyteOrder::big), loadBe16(kLe));
  EXPECT_EQ(load32(kLe, TbyteOrder::little), loadLe32(kLe));
  EXPECT_EQ(load64(kLe, TbyteOrder::big), loadBe64(kLe));

  const struct {
    const char* id;
    void (*store)(uint8_t*);
    std::vector<uint8_t> want;
  } cases[] = {
      {"le16", [](uint8_t* p) { storeLe16(p, 0xA1B2); }, {0xB2, 0xA1}},
      {"be16", [](uint8_t* p) { storeBe16(p, 0xA1B2); }, {0xA1, 0xB2}},
      {"le32", [](uint8_t* p) { storeLe32(p, 0xA1B2C3D4); }, {0xD4, 0xC3, 0xB2, 0xA1}},
      {"be32", [](uint8_t* p) { storeBe32(p, 0xA1B2C3D4); }, {0xA1, 0xB2, 0xC3, 0xD4}},
      {"lei32", [](uint8_t* p) { storeLeI32(p, -2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"bei32", [](uint8_t* p) { storeBeI32(p, -2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"le64", [](uint8_t* p) { storeLe64(p, 0x0102030405060708ull); }, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"be64", [](uint8_t* p) { storeBe64(p, 0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"lef64", [](uint8_t* p) { storeLeF64(p, 1.5); }, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"bef64", [](uint8_t* p) { storeBeF64(p, 1.5); }, {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
      {"st16", [](uint8_t* p) { store16(p, 0x0102, TbyteOrder::big); }, {1, 2}},
      {"st32", [](uint8_t* p) { store32(p, 0x01020304, TbyteOrder::little); }, {4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    uint8_t b[10];
    std::memset(b, 0xEE, sizeof b);
    c.store(b + 1);
    EXPECT_EQ(b[0], 0xEE); // nothing written before
    EXPECT_EQ(std::vector<uint8_t>(b + 1, b + 1 + c.want.size()), c.want);
    EXPECT_EQ(b[1 + c.want.size()], 0xEE); // nor after
  }
  uint8_t d[8];
  storeLeF64(d, -0.0);
  EXPECT_TRUE(std::signbit(loadLeF64(d)));
  storeBeF64(d, std::numeric_limits<double>::infinity());
  EXPECT_EQ(loadBeF64(d), std::numeric_limits<double>::infinity());
}

TEST(ByteOrder, ReaderReadsToTheLastByteAndNoFurther) {
  const uint8_t b[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA};
  for (TbyteOrder o : {TbyteOrder::little, TbyteOrder::big}) {
    SCOPED_TRACE(o == TbyteOrder::big ? "big" : "little");
    const bool big = o == TbyteOrder::big;
    TbyteReader r(b, sizeof b, o);
    EXPECT_EQ(r.u16(), big ? 0x3412 : 0x1234);
    EXPECT_EQ(r.u32(), big ? 0x78563412u : 0x12345678u);
    EXPECT_TRUE(r.has(1));
    EXPECT_FALSE(r.has(2));
    EXPECT_EQ(r.u8(), 0xAA); // the very last byte
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, sizeof b);
    EXPECT_TRUE(r.has(0));
    EXPECT_EQ(r.take(0), b + sizeof b); // an empty read at the end fits
    EXPECT_EQ(r.u8(), 0);
    EXPECT_FALSE(r.ok);
  }

  // A read of each width one byte short of fitting reads nothing, fails,
  // and every later read fails with it.
  const struct {
    const char* id;
    size_t width;
    bool (*read)(TbyteReader&);
  } widths[] = {
      {"u8", 1, [](TbyteReader& r) { return r.u8() == 0; }},
      {"u16", 2, [](TbyteReader& r) { return r.u16() == 0; }},
      {"u32", 4, [](TbyteReader& r) { return r.u32() == 0; }},
      {"i32", 4, [](TbyteReader& r) { return r.i32() == 0; }},
      {"u64", 8, [](TbyteReader& r) { return r.u64() == 0; }},
      {"f64", 8, [](TbyteReader& r) { return r.f64() == 0.0; }},
      {"bytes", 3, [](TbyteReader& r) { return r.bytes(3).empty(); }},
      {"take", 5, [](TbyteReader& r) { return r.take(5) == nullptr; }},
  };
  const uint8_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.id);
    TbyteReader r(ones, w.width); // room for exactly one value after the byte below
    r.u8();
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(w.read(r));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.pos, w.width);
    EXPECT_EQ(r.u8(), 0); // stays failed
    EXPECT_FALSE(r.ok);
    uint8_t out[4] = {9, 9, 9, 9};
    TbyteReader c(ones, 3);
    EXPECT_FALSE(c.read(out, 4));
    EXPECT_EQ(out[0], 9); // nothing copied
  }

  // Positions past the end, and counts that would wrap size_t, fail.
  TbyteReader r(b, sizeof b);
  r.pos = sizeof b + 5;
  EXPECT_FALSE(r.has(0));
  EXPECT_EQ(r.u8(), 0);
  EXPECT_FALSE(r.ok);
  TbyteReader s(b, sizeof b);
  s.u8();
  EXPECT_EQ(s.take(SIZE_MAX), nullptr);
  EXPECT_FALSE(s.ok);
  TbyteReader empty(nullptr, 0);
  EXPECT_EQ(empty.u32(), 0u);
  EXPECT_FALSE(empty.ok);
}

TEST(ByteOrder, WritersStopAtTheEnd) {
  uint8_t b[7];
  std::memset(b, 0xEE, sizeof b);
  TbyteWriterBe w(b, 6);
  w.u16(0x0102);
  w.u32(0x03040506);
  EXPECT_TRUE(w.ok);
  w.u8(7); // no room
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 7), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0xEE}));
  TbyteWriter x(b, 6);
  x.u32(0x0A0B0C0D);
  x.u32(0xFFFFFFFF); // 2 bytes left: nothing written
  EXPECT_FALSE(x.ok);
  EXPECT_EQ(b[4], 5);
  EXPECT_EQ(b[0], 0x0D);

  std::vector<uint8_t> v;
  TbyteAppender a(v);
  a.u16(0x0102);
  a.f64(1.5);
  a.i32(-1);
  TbyteAppender be(v, TbyteOrder::big);
  be.u32(0x01020304);
  EXPECT_EQ(v, (std::vector<uint8_t>{2, 1, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 1,
                                     2, 3, 4}));
  EXPECT_TRUE(be.patch32(14, 0x0A0B0C0D));
  EXPECT_EQ(v[14], 0x0A);
  EXPECT_FALSE(a.patch32(15, 0)); // would reach one byte past the end
  EXPECT_FALSE(a.patch16(SIZE_MAX, 0));
  EXPECT_EQ(v.size(), 18u);
  EXPECT_EQ(v[17], 0x0D);
}

} // namespace
