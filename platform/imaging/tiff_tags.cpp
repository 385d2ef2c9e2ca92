// The TIFF directory walk: tiffTypeSize, TtiffTagWalker (header, directory,
// numbers, valueBytes). Layout in tiff_tags.h.
#include "platform/imaging/tiff_tags.h"

#include <algorithm>

#include "platform/core/pl_error.h"

namespace korvane {

using platform::fail;

int tiffTypeSize(uint16_t type) {
  switch (type) {
  case 1:
  case 2:
  case 6:
  case 7:
    return 1; // BYTE, ASCII, SBYTE, UNDEFINED
  case 3:
  case 8:
    return 2; // SHORT, SSHORT
  case 4:
  case 9:
  case 11:
  case 13:
    return 4; // LONG, SLONG, FLOAT, IFD
  case 5:
  case 10:
  case 12:
  case 16:
  case 17:
  case 18:
    return 8; // RATIONAL, SRATIONAL, DOUBLE, LONG8, SLONG8, IFD8
  default:
    return 0;
  }
}

bool TtiffTagWalker::header() {
  uint8_t h[16];
  if (!fsrc.read(0, h, 8)) return fail("TIFF: file too short for its header");
  if (h[0] == 'I' && h[1] == 'I')
    forder = TbyteOrder::little;
  else if (h[0] == 'M' && h[1] == 'M')
    forder = TbyteOrder::big;
  else
    return fail("TIFF: bad byte order mark");
  const uint16_t version = load16(h + 2, forder);
  if (version == 42) {
    fbigTiff = false;
    freserved = 0;
    ffirst = load32(h + 4, forder);
  } else if (version == 43) {
    if (!fsrc.read(0, h, 16)) return fail("TIFF: file too short for its header");
    if (load16(h + 4, forder) != 8) return fail("TIFF: BigTIFF header has a bad offset size");
    fbigTiff = true;
    freserved = load16(h + 6, forder);
    ffirst = load64(h + 8, forder);
  } else {
    return fail("TIFF: bad version number " + std::to_string(version));
  }
  return true;
}

bool TtiffTagWalker::directory(uint64_t offset, TtiffDirectory& dir) const {
  dir = TtiffDirectory{};
  dir.offset = offset;
  const uint64_t countSize = fbigTiff ? 8 : 2, entrySize = fbigTiff ? 20 : 12,
                 valueField = fbigTiff ? 12 : 8;
  const uint64_t size = fsrc.size();
  uint8_t b[8];
  if (offset > size || !fsrc.read(offset, b, size_t(countSize)))
    return fail("TIFF: directory offset lies outside the file");
  const uint64_t n = fbigTiff ? load64(b, forder) : load16(b, forder);
  const uint64_t start = offset + countSize;
  // The count is checked against the bytes the file holds before any memory is taken.
  if (n > (size - start) / entrySize) return fail("TIFF: directory runs past the end of the file");
  std::vector<uint8_t> raw(size_t(n * entrySize));
  if (!raw.empty() && !fsrc.read(start, raw.data(), raw.size()))
    return fail("TIFF: directory runs past the end of the file");
  dir.entries.reserve(size_t(n));
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* p = raw.data() + i * entrySize;
    TtiffEntry e;
    e.tag = load16(p, forder);
    e.type = load16(p + 2, forder);
    e.count = fbigTiff ? load64(p + 4, forder) : load32(p + 4, forder);
    const int sz = tiffTypeSize(e.type);
    const uint64_t inlineBytes = valueField == 12 ? 8 : 4;
    if (sz > 0 && e.count <= inlineBytes / uint64_t(sz))
      e.valueAt = start + i * entrySize + valueField;
    else
      e.valueAt = fbigTiff ? load64(p + valueField, forder) : load32(p + valueField, forder);
    dir.entries.push_back(e);
  }
  const uint64_t nextAt = start + n * entrySize;
  if (fsrc.read(nextAt, b, fbigTiff ? 8 : 4))
    dir.next = fbigTiff ? load64(b, forder) : load32(b, forder);
  else
    dir.nextMissing = true;
  return true;
}

// True when all the entry's values lie inside the file; checked before any
// buffer is sized by the count.
bool TtiffTagWalker::fits(const TtiffEntry& e) const {
  const int sz = tiffTypeSize(e.type);
  const uint64_t size = fsrc.size();
  return sz > 0 && e.valueAt <= size && e.count <= (size - e.valueAt) / uint64_t(sz);
}

bool TtiffTagWalker::numbers(const TtiffEntry& e, std::vector<double>& out,
                             uint64_t maxCount) const {
  out.clear();
  const int sz = tiffTypeSize(e.type);
  if (sz == 0 || e.type == 2 || e.type == 7 || !fits(e)) return false;
  const uint64_t n = std::min(e.count, maxCount);
  if (n == 0) return true;
  std::vector<uint8_t> raw(size_t(n) * size_t(sz));
  if (!fsrc.read(e.valueAt, raw.data(), raw.size())) return false;
  out.reserve(size_t(n));
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* p = raw.data() + i * uint64_t(sz);
    double x = 0;
    switch (e.type) {
    case 1:
      x = p[0];
      break;
    case 6:
      x = int8_t(p[0]);
      break;
    case 3:
      x = load16(p, forder);
      break;
    case 8:
      x = int16_t(load16(p, forder));
      break;
    case 4:
    case 13:
      x = load32(p, forder);
      break;
    case 9:
      x = int32_t(load32(p, forder));
      break;
    case 5: {
      const uint32_t d = load32(p + 4, forder);
      x = d ? double(load32(p, forder)) / d : 0.0;
      break;
    }
    case 10: {
      const int32_t d = int32_t(load32(p + 4, forder));
      x = d ? double(int32_t(load32(p, forder))) / d : 0.0;
      break;
    }
    case 11:
      x = std::bit_cast<float>(load32(p, forder));
      break;
    case 12:
      x = std::bit_cast<double>(load64(p, forder));
      break;
    case 16:
    case 18:
      x = double(load64(p, forder));
      break;
    case 17:
      x = double(int64_t(load64(p, forder)));
      break;
    }
    out.push_back(x);
  }
  return true;
}

bool TtiffTagWalker::valueBytes(const TtiffEntry& e, std::string& out) const {
  out.clear();
  if (!fits(e)) return false;
  const uint64_t bytes = e.count * uint64_t(tiffTypeSize(e.type));
  if (bytes == 0) return true;
  std::string s(size_t(bytes), '\0');
  if (!fsrc.read(e.valueAt, s.data(), s.size())) return false;
  out.swap(s);
  return true;
}

} // namespace korvane
