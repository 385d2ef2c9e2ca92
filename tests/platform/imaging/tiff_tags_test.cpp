// The TIFF directory walk on hand-made headers: both byte orders of classic
// and BigTIFF files, values in the entry and at an offset, counts limited by
// the caller, and entries, values and next offsets that run past the end.
#include "platform/imaging/tiff_tags.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/pl_error.h"

using namespace korvane;

namespace {

class TvecSource : public TbyteSource {
public:
  explicit TvecSource(std::vector<uint8_t> b) : bytes(std::move(b)) {}
  uint64_t size() const override { return bytes.size(); }
  bool read(uint64_t off, void* buf, size_t n) const override {
    if (off > bytes.size() || n > bytes.size() - off) return false;
    if (n) std::memcpy(buf, bytes.data() + off, n);
    return true;
  }
  std::vector<uint8_t> bytes;
};

// One directory at the first offset: tag 256 SHORT 640 in the entry, tag 33550
// three DOUBLEs at an offset, tag 270 ASCII "ab\0\0", then the next offset.
std::vector<uint8_t> makeTiff(TbyteOrder o, bool big, uint64_t next = 0) {
  std::vector<uint8_t> v;
  TbyteAppender a(v, o);
  a.bytes(o == TbyteOrder::big ? "MM" : "II", 2);
  auto off = [&](uint64_t x) { big ? a.u64(x) : a.u32(uint32_t(x)); };
  if (big)
    a.u16(43), a.u16(8), a.u16(0), a.u64(16);
  else
    a.u16(42), a.u32(8);
  const size_t dir = v.size(), entry = big ? 20 : 12, count = big ? 8 : 2;
  const size_t values = dir + count + 3 * entry + (big ? 8 : 4);
  big ? a.u64(3) : a.u16(3);
  auto head = [&](uint16_t tag, uint16_t type, uint64_t n) {
    a.u16(tag), a.u16(type);
    big ? a.u64(n) : a.u32(uint32_t(n));
  };
  head(256, 3, 1);
  a.u16(640), a.u16(0);
  if (big) a.u32(0);
  head(33550, 12, 3);
  off(values);
  head(270, 2, 4);
  a.bytes("ab\0\0", 4);
  if (big) a.u32(0);
  off(next);
  a.f64(0.5), a.f64(-2), a.f64(1e300);
  return v;
}

TEST(TiffTags, WalksEachOrderAndLayout) {
  for (bool big : {false, true})
    for (TbyteOrder o : {TbyteOrder::little, TbyteOrder::big}) {
      SCOPED_TRACE(std::string(big ? "BigTIFF " : "classic ") +
                   (o == TbyteOrder::big ? "MM" : "II"));
      const TvecSource src(makeTiff(o, big));
      TtiffTagWalker w(src);
      ASSERT_TRUE(w.header()) << platform::lastError();
      EXPECT_EQ(w.order(), o);
      EXPECT_EQ(w.bigTiff(), big);
      TtiffDirectory d;
      ASSERT_TRUE(w.directory(w.firstDirectory(), d)) << platform::lastError();
      ASSERT_EQ(d.entries.size(), 3u);
      EXPECT_EQ(d.next, 0u);
      EXPECT_FALSE(d.nextMissing);
      std::vector<double> v;
      ASSERT_TRUE(w.numbers(d.entries[0], v));
      EXPECT_EQ(v, std::vector<double>{640});
      ASSERT_TRUE(w.numbers(d.entries[1], v));
      EXPECT_EQ(v, (std::vector<double>{0.5, -2, 1e300}));
      ASSERT_TRUE(w.numbers(d.entries[1], v, 2));
      EXPECT_EQ(v.size(), 2u);
      EXPECT_FALSE(w.numbers(d.entries[2], v)); // ASCII holds no numbers
      std::string s;
      ASSERT_TRUE(w.valueBytes(d.entries[2], s));
      EXPECT_EQ(s, std::string("ab\0\0", 4));
    }
}

TEST(TiffTags, RefusesWhatLiesPastTheEnd) {
  const std::vector<uint8_t> whole = makeTiff(TbyteOrder::little, false);
  // Cut inside the doubles: the directory reads, the doubles do not, even
  // when fewer are asked for.
  {
    const TvecSource src(std::vector<uint8_t>(whole.begin(), whole.end() - 1));
    TtiffTagWalker w(src);
    ASSERT_TRUE(w.header());
    TtiffDirectory d;
    ASSERT_TRUE(w.directory(8, d));
    std::vector<double> v{1};
    EXPECT_FALSE(w.numbers(d.entries[1], v, 1));
    EXPECT_TRUE(v.empty());
  }
  // Cut inside the next offset: the entries read, the next offset is missing.
  {
    const TvecSource src(std::vector<uint8_t>(whole.begin(), whole.begin() + 8 + 2 + 36 + 2));
    TtiffTagWalker w(src);
    ASSERT_TRUE(w.header());
    TtiffDirectory d;
    ASSERT_TRUE(w.directory(8, d));
    EXPECT_TRUE(d.nextMissing);
  }
  const struct {
    const char* id;
    size_t cut;        // bytes kept
    uint64_t dirAt;    // directory read
    const char* cause; // part of the error
  } cases[] = {
      {"ttag-1 entries cut", 8 + 2 + 30, 8, "runs past the end"},
      {"ttag-2 count outside", whole.size(), whole.size() - 1, "outside the file"},
      {"ttag-3 offset far out", whole.size(), uint64_t(1) << 62, "outside the file"},
      {"ttag-4 header cut", 7, 8, "too short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const TvecSource src(std::vector<uint8_t>(whole.begin(), whole.begin() + c.cut));
    TtiffTagWalker w(src);
    platform::clearLastError();
    TtiffDirectory d;
    EXPECT_FALSE(w.header() && w.directory(c.dirAt, d));
    EXPECT_NE(platform::lastError().find(c.cause), std::string::npos) << platform::lastError();
  }
  // A BigTIFF entry count of 2^64 - 1 is refused before anything is allocated.
  std::vector<uint8_t> big = makeTiff(TbyteOrder::little, true);
  std::memset(big.data() + 16, 0xFF, 8);
  const TvecSource src(big);
  TtiffTagWalker w(src);
  ASSERT_TRUE(w.header());
  TtiffDirectory d;
  EXPECT_FALSE(w.directory(16, d));
  EXPECT_NE(platform::lastError().find("runs past the end"), std::string::npos);
}

} // namespace
