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
inline uint16_t loadLe16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t loadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t loadLe64(const uint8_t* p) {
  return uint64_t(loadLe32(p)) | (uint64_t(loadLe32(p + 4)) << 32);
}
inline uint16_t loadBe16(const uint8_t* p) {
  return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t loadBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t loadBe64(const uint8_t* p) {
  return (uint64_t(loadBe32(p)) << 32) | uint64_t(loadBe32(p + 4));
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
  return o == TbyteOrder::big ? loadBe16(p) : loadLe16(p);
}
inline uint32_t load32(const uint8_t* p, TbyteOrder o) {
  return o == TbyteOrder::big ? loadBe32(p) : loadLe32(p);
}
inline uint64_t load64(const uint8_t* p, TbyteOrder o) {
  return o == TbyteOrder::big ? loadBe64(p) : loadLe64(p);
}

// ---- stores -----------------------------------------------------------------
inline void storeLe16(uint8_t* p, uint16_t x) {
  p[0] = uint8_t(x);
  p[1] = uint8_t(x >> 8);
}
inline void storeLe32(uint8_t* p, uint32_t x) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(x >> (8 * i));
}
inline void storeLe64(uint8_t* p, uint64_t x) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(x >> (8 * i));
}
inline void storeBe16(uint8_t* p, uint16_t x) {
  p[0] = uint8_t(x >> 8);
  p[1] = uint8_t(x);
}
inline void storeBe32(uint8_t* p, uint32_t x) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(x >> (24 - 8 * i));
}
inline void storeBe64(uint8_t* p, uint64_t x) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(x >> (56 - 8 * i));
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
  o == TbyteOrder::big ? storeBe16(p, x) : storeLe16(p, x);
}
inline void store32(uint8_t* p, uint32_t x, TbyteOrder o) {
  o == TbyteOrder::big ? storeBe32(p, x) : storeLe32(p, x);
}
inline void store64(uint8_t* p, uint64_t x, TbyteOrder o) {
  o == TbyteOrder::big ? storeBe64(p, x) : storeLe64(p, x);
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
    if (!has(count)) return fail(), nullptr;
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
// Writes numbers in `order` into `size` bytes at `data`. A write that does not
// fit wholly before the end writes nothing, clears ok and moves pos to the
// end, so every later write of one byte or more fails too.
class TbyteWriter {
public:
  TbyteWriter(uint8_t* data, size_t size, TbyteOrder byteOrder = TbyteOrder::little)
      : order(byteOrder), p(data), n(size) {}

  TbyteOrder order; // order of the numbers written
  bool ok = true;   // false once a write did not fit
  size_t pos = 0;   // offset of the next write

  bool has(size_t count) const { return pos <= n && count <= n - pos; }
  void u8(uint32_t x) {
    if (uint8_t* q = take(1)) *q = uint8_t(x);
  }
  void u16(uint32_t x) {
    if (uint8_t* q = take(2)) store16(q, uint16_t(x), order);
  }
  void u32(uint32_t x) {
    if (uint8_t* q = take(4)) store32(q, x, order);
  }
  void u64(uint64_t x) {
    if (uint8_t* q = take(8)) store64(q, x, order);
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
    if (!has(count)) return fail(), nullptr;
    uint8_t* q = p + pos;
    pos += count;
    return q;
  }
  size_t size() const { return n; }
  uint8_t* data() const { return p; }
  bool fail() {
    ok = false;
    pos = n;
    return false;
  }

private:
  uint8_t* p;
  size_t n;
};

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
    v.insert(v.end(), b, b + 2);
  }
  void u32(uint32_t x) {
    uint8_t b[4];
    store32(b, x, order);
    v.insert(v.end(), b, b + 4);
  }
  void u64(uint64_t x) {
    uint8_t b[8];
    store64(b, x, order);
    v.insert(v.end(), b, b + 8);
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
