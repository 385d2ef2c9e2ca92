#pragma once
// Fixed-width numbers in a chosen byte order, for every reader and writer of
// a binary layout: loads and stores at a pointer, small cursors that read
// from or write into a block of known size and record a failure instead of
// stepping past its end, and the interface of a random-access byte source.
//
// The pointer forms (loadLe32, storeBe16, ...) do no bounds check: the caller
// has made sure the bytes are there. The cursors check every access.
// Floating-point values travel as the bits of their IEEE 754 form.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace korvane {

enum class TbyteOrder : uint8_t { little, big };

// ---- loads ------------------------------------------------------------------
// Each is one unaligned load, reversed when the order is not the host's.
namespace byteorder_detail {
constexpr bool hostLittle = std::endian::native == std::endian::little;
inline uint16_t swap(uint16_t x) {
  return __builtin_bswap16(x);
}
inline uint32_t swap(uint32_t x) {
  return __builtin_bswap32(x);
}
inline uint64_t swap(uint64_t x) {
  return __builtin_bswap64(x);
}
template <class T> T load(const uint8_t* p, bool little) {
  T x;
  std::memcpy(&x, p, sizeof x);
  return little == hostLittle ? x : swap(x);
}
template <class T> void store(uint8_t* p, T x, bool little) {
  if (little != hostLittle) x = swap(x);
  std::memcpy(p, &x, sizeof x);
}
} // namespace byteorder_detail

inline uint16_t loadLe16(const uint8_t* p) {
  return byteorder_detail::load<uint16_t>(p, true);
}
inline uint32_t loadLe32(const uint8_t* p) {
  return byteorder_detail::load<uint32_t>(p, true);
}
inline uint64_t loadLe64(const uint8_t* p) {
  return byteorder_detail::load<uint64_t>(p, true);
}
inline uint16_t loadBe16(const uint8_t* p) {
  return byteorder_detail::load<uint16_t>(p, false);
}
inline uint32_t loadBe32(const uint8_t* p) {
  return byteorder_detail::load<uint32_t>(p, false);
}
inline uint64_t loadBe64(const uint8_t* p) {
  return byteorder_detail::load<uint64_t>(p, false);
}
inline int32_t loadLeI32(const uint8_t* p) {
  return int32_t(loadLe32(p));
}
inline int32_t loadBeI32(const uint8_t* p) {
  return int32_t(loadBe32(p));
}
inline double loadLeF64(const uint8_t* p) {
  return std::bit_cast<double>(loadLe64(p));
}
inline double loadBeF64(const uint8_t* p) {
  return std::bit_cast<double>(loadBe64(p));
}
inline uint16_t load16(const uint8_t* p, TbyteOrder o) {
  return byteorder_detail::load<uint16_t>(p, o == TbyteOrder::little);
}
inline uint32_t load32(const uint8_t* p, TbyteOrder o) {
  return byteorder_detail::load<uint32_t>(p, o == TbyteOrder::little);
}
inline uint64_t load64(const uint8_t* p, TbyteOrder o) {
  return byteorder_detail::load<uint64_t>(p, o == TbyteOrder::little);
}

// ---- stores -----------------------------------------------------------------
inline void storeLe16(uint8_t* p, uint16_t x) {
  byteorder_detail::store(p, x, true);
}
inline void storeLe32(uint8_t* p, uint32_t x) {
  byteorder_detail::store(p, x, true);
}
inline void storeLe64(uint8_t* p, uint64_t x) {
  byteorder_detail::store(p, x, true);
}
inline void storeBe16(uint8_t* p, uint16_t x) {
  byteorder_detail::store(p, x, false);
}
inline void storeBe32(uint8_t* p, uint32_t x) {
  byteorder_detail::store(p, x, false);
}
inline void storeBe64(uint8_t* p, uint64_t x) {
  byteorder_detail::store(p, x, false);
}
inline void storeLeI32(uint8_t* p, int32_t x) {
  storeLe32(p, uint32_t(x));
}
inline void storeBeI32(uint8_t* p, int32_t x) {
  storeBe32(p, uint32_t(x));
}
inline void storeLeF64(uint8_t* p, double d) {
  storeLe64(p, std::bit_cast<uint64_t>(d));
}
inline void storeBeF64(uint8_t* p, double d) {
  storeBe64(p, std::bit_cast<uint64_t>(d));
}
inline void store16(uint8_t* p, uint16_t x, TbyteOrder o) {
  byteorder_detail::store(p, x, o == TbyteOrder::little);
}
inline void store32(uint8_t* p, uint32_t x, TbyteOrder o) {
  byteorder_detail::store(p, x, o == TbyteOrder::little);
}
inline void store64(uint8_t* p, uint64_t x, TbyteOrder o) {
  byteorder_detail::store(p, x, o == TbyteOrder::little);
}

// Random access to the bytes of a file or memory.
class TbyteSource {
public:
  virtual ~TbyteSource() = default;
  virtual uint64_t size() const = 0;
  // Copies n bytes from offset off; false (nothing recorded) when they are not all there.
  virtual bool read(uint64_t off, void* buf, size_t n) const = 0;
};

// ---- reading cursor ---------------------------------------------------------
// Reads numbers in `order` from `size` bytes at `data`, which the caller keeps
// alive. A read that does not fit wholly before the end reads nothing, gives
// 0 (or empty), clears ok and moves pos to the end, so every later read of
// one byte or more fails too. ok never turns true again by itself; callers
// may move pos (a pos past the end makes every read fail).
class TbyteReader {
public:
  TbyteReader(const uint8_t* data, size_t size, TbyteOrder byteOrder = TbyteOrder::little)
      : order(byteOrder), p(data), n(size) {}

  TbyteOrder order; // order of the numbers read
  bool ok = true;   // false once a read did not fit
  size_t pos = 0;   // offset of the next read

  // Whether `count` bytes lie between pos and the end.
  bool has(size_t count) const { return pos <= n && count <= n - pos; }
  uint8_t u8() { return has(1) ? p[pos++] : uint8_t(fail()); }
  uint16_t u16() {
    const uint8_t* q = take(2);
    return q ? load16(q, order) : 0;
  }
  uint32_t u32() {
    const uint8_t* q = take(4);
    return q ? load32(q, order) : 0;
  }
  uint64_t u64() {
    const uint8_t* q = take(8);
    return q ? load64(q, order) : 0;
  }
  int16_t i16() { return int16_t(u16()); }
  int32_t i32() { return int32_t(u32()); }
  int64_t i64() { return int64_t(u64()); }
  float f32() { return std::bit_cast<float>(u32()); }
  double f64() { return std::bit_cast<double>(u64()); }
  // The next `count` bytes in place, stepped over; nullptr when they do not fit.
  const uint8_t* take(size_t count) {
    if (!has(count)) [[unlikely]]
      return fail(), nullptr;
    const uint8_t* q = p + pos;
    pos += count;
    return q;
  }
  // Copies the next `count` bytes to `out`; false (out untouched) when they do not fit.
  bool read(void* out, size_t count) {
    const uint8_t* q = take(count);
    if (q && count) std::memcpy(out, q, count);
    return q != nullptr;
  }
  std::string bytes(size_t count) {
    const uint8_t* q = take(count);
    return q ? std::string(reinterpret_cast<const char*>(q), count) : std::string();
  }
  void skip(size_t count) { take(count); }
  size_t size() const { return n; }
  const uint8_t* data() const { return p; }
  // Records a failure: ok false, pos at the end. Returns false.
  bool fail() {
    ok = false;
    pos = n;
    return false;
  }

private:
  const uint8_t* p;
  size_t n;
};

// ---- writing cursors --------------------------------------------------------
// Writes numbers in byte order O into `size` bytes at `data`. A write that
// does not fit wholly before the end writes nothing, clears ok and moves the
// cursor to the end, so every later write of one byte or more fails too. The
// order is fixed at compile time and the cursor kept as a pointer: record
// writers put millions of fields through it.
template <TbyteOrder O> class TbyteWriterOf {
public:
  TbyteWriterOf(uint8_t* data, size_t size) : fbegin(data), fcur(data), fend(data + size) {}

  bool ok = true; // false once a write did not fit

  // Offset of the next write.
  size_t pos() const { return size_t(fcur - fbegin); }
  bool has(size_t count) const { return count <= size_t(fend - fcur); }
  void u8(uint32_t x) {
    if (uint8_t* q = take(1)) *q = uint8_t(x);
  }
  void u16(uint32_t x) {
    if (uint8_t* q = take(2)) store16(q, uint16_t(x), O);
  }
  void u32(uint32_t x) {
    if (uint8_t* q = take(4)) store32(q, x, O);
  }
  void u64(uint64_t x) {
    if (uint8_t* q = take(8)) store64(q, x, O);
  }
  void i32(int32_t x) { u32(uint32_t(x)); }
  void f64(double d) { u64(std::bit_cast<uint64_t>(d)); }
  void bytes(const void* src, size_t count) {
    uint8_t* q = take(count);
    if (q && count) std::memcpy(q, src, count);
  }
  void zeros(size_t count) {
    uint8_t* q = take(count);
    if (q && count) std::memset(q, 0, count);
  }
  // Room for the next `count` bytes, stepped over, for the caller to fill;
  // nullptr when they do not fit.
  uint8_t* take(size_t count) {
    if (count > size_t(fend - fcur)) [[unlikely]]
      return fail(), nullptr;
    uint8_t* q = fcur;
    fcur += count;
    return q;
  }
  size_t size() const { return size_t(fend - fbegin); }
  uint8_t* data() const { return fbegin; }
  bool fail() {
    ok = false;
    fcur = fend;
    return false;
  }

private:
  uint8_t* fbegin;
  uint8_t* fcur;
  uint8_t* fend;
};
using TbyteWriter = TbyteWriterOf<TbyteOrder::little>;
using TbyteWriterBe = TbyteWriterOf<TbyteOrder::big>;

// Appends numbers in `order` to a growing vector. Appending cannot run out of
// room (short of memory, when the vector throws std::bad_alloc); the patch
// forms rewrite bytes already appended and are checked: one that does not
// lie wholly inside the vector writes nothing and returns false.
class TbyteAppender {
public:
  explicit TbyteAppender(std::vector<uint8_t>& target, TbyteOrder byteOrder = TbyteOrder::little)
      : v(target), order(byteOrder) {}

  std::vector<uint8_t>& v; // the bytes appended to
  TbyteOrder order;        // order of the numbers written

  void u8(uint32_t x) { v.push_back(uint8_t(x)); }
  void u16(uint32_t x) {
    uint8_t b[2];
    store16(b, uint16_t(x), order);
    for (uint8_t c : b) v.push_back(c);
  }
  void u32(uint32_t x) {
    uint8_t b[4];
    store32(b, x, order);
    for (uint8_t c : b) v.push_back(c);
  }
  void u64(uint64_t x) {
    uint8_t b[8];
    store64(b, x, order);
    for (uint8_t c : b) v.push_back(c);
  }
  void i32(int32_t x) { u32(uint32_t(x)); }
  void f64(double d) { u64(std::bit_cast<uint64_t>(d)); }
  void bytes(const void* src, size_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    v.insert(v.end(), s, s + count);
  }
  void bytes(const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }
  bool patch16(size_t at, uint32_t x) {
    if (at > v.size() || v.size() - at < 2) return false;
    store16(v.data() + at, uint16_t(x), order);
    return true;
  }
  bool patch32(size_t at, uint32_t x) {
    if (at > v.size() || v.size() - at < 4) return false;
    store32(v.data() + at, x, order);
    return true;
  }
};

} // namespace korvane
