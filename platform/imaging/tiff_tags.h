#pragma once
// The directory walk of TIFF and BigTIFF files without libtiff: the header,
// one image directory at a time, and the values of its entries, read through
// any random-access source. The TIFF codec reads its tags through it, and so
// do the probes and georeferencing readers above the platform layer, which
// also take files that carry tags but no pixels libtiff would accept.
//
// Layout: 8-byte header "II" (little-endian) or "MM" (big-endian), u16 42 and
// u32 offset of the first directory; BigTIFF has u16 43, u16 8 (offset size),
// u16 0 and a u64 offset. A directory is a u16 entry count (u64 in BigTIFF),
// entries of u16 tag, u16 type, u32 count, u32 value (BigTIFF: u64 count, u64
// value, 20 bytes an entry), then the offset of the next directory (0 ends
// the chain). A value that fits the value field (4 bytes, 8 in BigTIFF) lies
// in it, otherwise at the offset it holds. Everything is in the header's
// byte order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/byte_order.h"

namespace korvane {

// Bytes of one value of a TIFF field type: 1 BYTE, ASCII, SBYTE, UNDEFINED;
// 2 SHORT, SSHORT; 4 LONG, SLONG, FLOAT, IFD; 8 RATIONAL, SRATIONAL, DOUBLE,
// LONG8, SLONG8, IFD8; 0 for an unknown type.
int tiffTypeSize(uint16_t type);

// One directory entry.
struct TtiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint64_t count = 0;   // values
  uint64_t valueAt = 0; // file offset of the values: in the entry when they fit its value field
};

struct TtiffDirectory {
  uint64_t offset = 0;             // where the directory lies
  std::vector<TtiffEntry> entries; // in stored order
  uint64_t next = 0;               // offset of the next directory; 0 ends the chain
  bool nextMissing = false;        // the next-offset field lies past the end (next is 0)
};

// Reads headers, directories and values from a source the caller keeps alive.
// Failures of header and directory record their cause with platform::fail;
// numbers and valueBytes only answer false, the caller naming the tag.
class TtiffTagWalker {
public:
  explicit TtiffTagWalker(const TbyteSource& src) : fsrc(src) {}
  // Reads the header. False for a file too short, no byte-order mark, a
  // version other than 42 and 43, or a BigTIFF offset size other than 8.
  bool header();
  TbyteOrder order() const { return forder; }
  bool bigTiff() const { return fbigTiff; }
  uint64_t firstDirectory() const { return ffirst; }
  // The BigTIFF header's u16 after the offset size (0 in a valid file).
  uint16_t bigTiffReserved() const { return freserved; }
  // Reads the directory at `offset` (after header). False when its count
  // lies outside the file or its entries run past the end; the entries are
  // checked against the file before anything is allocated for them. A
  // directory of no entries is read as such.
  bool directory(uint64_t offset, TtiffDirectory& dir) const;
  // The first min(count, maxCount) values of a numeric entry as doubles
  // (rationals divided out, a zero denominator giving 0). False, out empty,
  // for ASCII, UNDEFINED and unknown types and when the whole value does not
  // lie in the file; an entry of no values gives true and no numbers.
  bool numbers(const TtiffEntry& e, std::vector<double>& out, uint64_t maxCount = UINT64_MAX) const;
  // The raw bytes of an entry's values. False (out empty) for an unknown
  // type or values that do not lie in the file.
  bool valueBytes(const TtiffEntry& e, std::string& out) const;

private:
  bool fits(const TtiffEntry& e) const;

  const TbyteSource& fsrc;
  TbyteOrder forder = TbyteOrder::little;
  bool fbigTiff = false;
  uint64_t ffirst = 0;
  uint16_t freserved = 0;
};

} // namespace korvane
