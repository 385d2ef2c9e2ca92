#pragma once
// Builders of small older-format files for the tests: enhanced metafiles
// written record by record, symbol-set files and style-file records.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zq3test {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void add32(Bytes& b, uint32_t v) {
  put32(b, b.size(), v);
}
inline void add16(Bytes& b, uint16_t v) {
  put16(b, b.size(), v);
}

// An EMF stream: a header for a picture of w x h pixels (0.1 mm a pixel)
// and the records added, closed by an end record.
class Emf {
public:
  Emf(int32_t w, int32_t h) {
    add32(b, 1);
    add32(b, 88);
    for (int32_t v : {0, 0, w, h}) add32(b, uint32_t(v));           // bounds
    for (int32_t v : {0, 0, w * 10, h * 10}) add32(b, uint32_t(v)); // frame, 0.01 mm
    add32(b, 0x464D4520);
    add32(b, 0x10000);
    add32(b, 0); // bytes, set by bytes()
    add32(b, 0); // records
    add16(b, 8); // handles
    add16(b, 0);
    add32(b, 0);
    add32(b, 0);
    add32(b, 0);
    for (int32_t v : {1000, 1000, 100, 100}) add32(b, uint32_t(v)); // device, millimetres
  }
  Emf& record(uint32_t type, std::initializer_list<uint32_t> body) {
    add32(b, type);
    add32(b, uint32_t(8 + 4 * body.size()));
    for (uint32_t v : body) add32(b, v);
    ++records;
    return *this;
  }
  Emf& brush(uint32_t index, uint32_t colour) { return record(39, {index, 0, colour, 0}); }
  Emf& pen(uint32_t index, uint32_t colour, uint32_t width = 1) {
    return record(38, {index, 0, width, 0, colour});
  }
  Emf& select(uint32_t index) { return record(37, {index}); }
  Emf& rectangle(int32_t l, int32_t t, int32_t r, int32_t bt) {
    return record(43, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(bt)});
  }
  Emf& ellipse(int32_t l, int32_t t, int32_t r, int32_t bt) {
    return record(42, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(bt)});
  }
  Bytes bytes() {
    Bytes out = b;
    add32(out, 14);
    add32(out, 20);
    add32(out, 0);
    add32(out, 16);
    add32(out, 20);
    put32(out, 48, uint32_t(out.size()));
    put32(out, 52, records + 2);
    return out;
  }

private:
  Bytes b;
  uint32_t records = 0;
};

// A 10 x 5 mm picture (100 x 50 pixels): its left half blue, its right half red.
inline Bytes emfHalves() {
  Emf e(100, 50);
  e.brush(1, 0xFF0000).pen(2, 0xFF0000).select(1).select(2).rectangle(0, 0, 50, 50);
  e.brush(3, 0x0000FF).pen(4, 0x0000FF).select(3).select(4).rectangle(50, 0, 100, 50);
  return e.bytes();
}

struct SybEntry {
  int32_t size = -1;   // -1: the metafile's size
  int32_t address = 0; // 0: where the metafile is put; negative: stored negated
  bool negate = false;
  uint32_t code = 0;
  std::string name;
  Bytes metafile;
};

// A symbol-set file of the entries, their metafiles after the table.
inline Bytes sybFile(std::vector<SybEntry> entries, const std::string& setName = "set") {
  Bytes b(150, 0);
  put32(b, 0, 0xEDCFEDCF);
  put32(b, 4, 4711);
  b[8] = uint8_t(setName.size());
  std::memcpy(b.data() + 9, setName.data(), setName.size());
  put32(b, 54, uint32_t(entries.size()));
  const double date = 45000.5;
  uint64_t d;
  std::memcpy(&d, &date, 8);
  for (int i = 0; i < 8; ++i) b[58 + size_t(i)] = uint8_t(d >> (8 * i));
  b[66] = 7;
  std::memcpy(b.data() + 67, "Korvane", 7);
  b.resize(150 + 50 * entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    SybEntry& e = entries[i];
    int32_t at = int32_t(b.size());
    b.insert(b.end(), e.metafile.begin(), e.metafile.end());
    const size_t t = 150 + 50 * i;
    put32(b, t, uint32_t(e.size == -1 ? int32_t(e.metafile.size()) : e.size));
    if (e.address != 0) at = e.address;
    put32(b, t + 4, uint32_t(e.negate ? -at : at));
    put32(b, t + 12, e.code);
    b[t + 20] = uint8_t(e.name.size());
    std::memcpy(b.data() + t + 21, e.name.data(), std::min<size_t>(e.name.size(), 29));
  }
  return b;
}

// A 6-byte real of v.
inline void putReal48(Bytes& b, size_t at, double v) {
  for (int i = 0; i < 6; ++i) b[at + size_t(i)] = 0;
  if (v == 0) return;
  int e = 0;
  const double m = std::frexp(std::fabs(v), &e); // |v| = m 2^e, m in [0.5, 1)
  const uint64_t frac = uint64_t(std::llround((m * 2 - 1) * double(uint64_t(1) << 39)));
  b[at] = uint8_t(e - 1 + 129);
  for (int i = 0; i < 5; ++i) b[at + 1 + size_t(i)] = uint8_t(frac >> (8 * i));
  if (v < 0) b[at + 5] |= 0x80;
}

// One style record of `size` bytes named `name` with plain defaults.
inline Bytes stlRecord(const std::string& name, int32_t size = 180) {
  Bytes r(size_t(size), 0);
  r[0] = 0xED;
  r[1] = 0x3C;
  put32(r, 2, uint32_t(size));
  const std::string shortName = name.substr(0, 13);
  r[6] = uint8_t(shortName.size());
  std::memcpy(r.data() + 7, shortName.data(), shortName.size());
  putReal48(r, 41, 0.2); // Lwidth
  putReal48(r, 60, 3.0); // Ssize
  putReal48(r, 71, 2.5); // Csize
  r[77] = 5;
  std::memcpy(r.data() + 78, "Arial", 5);
  r[107] = 50; // Lpercent
  put32(r, 176, 0x00FFFFFF);
  if (size > 180) {
    r[180] = uint8_t(name.size());
    std::memcpy(r.data() + 181, name.data(), name.size());
  }
  return r;
}

} // namespace zq3test
