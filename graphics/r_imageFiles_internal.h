#pragma once
// Shared by the image probing and georeferencing sources: the TIFF directory
// chain (read through the imaging layer's walk) over the bounds-checked reader
// and error text of graphics/r_imageSource.h. Not for use outside graphics/.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/r_imageSource.h"
#include "platform/imaging/tiff_tags.h"

namespace korvane::imgfile {

// One entry of a TIFF image directory, as the imaging layer's walk reads it.
using TtifEntry = TtiffEntry;

// Tsource as the imaging layer's random-access source.
class TsourceBytes : public TbyteSource {
public:
  explicit TsourceBytes(Tsource& s) : fs(s) {}
  uint64_t size() const override { return uint64_t(fs.size()); }
  bool read(uint64_t off, void* buf, size_t n) const override {
    return off <= uint64_t(INT64_MAX) && fs.readAt(int64_t(off), buf, n);
  }

private:
  Tsource& fs;
};

// Walks the directory chain of a classic TIFF or a BigTIFF through the
// imaging layer's directory walk, with the probes' rules: a directory must
// end with its next-directory offset inside the file, and a chain that loops
// or runs past 1,000 directories ends with an error. Causes are recorded
// with fail.
class TtifWalker {
public:
  explicit TtifWalker(Tsource& src) : fsrc(src), fbytes(src), fwalk(fbytes) {}
  // Reads the header: "II" or "MM", then 42 and the 32-bit offset of the
  // first directory, or 43 (BigTIFF), 8, 0 and a 64-bit offset.
  bool begin();
  // Reads the next directory into entries. False at the end of the chain
  // (atEnd true) or on an error (atEnd false, cause recorded).
  bool next(std::vector<TtifEntry>& entries, bool& atEnd);
  // The values of an entry as numbers, at most maxCount of them. Types BYTE,
  // SHORT, LONG, RATIONAL, their signed forms, FLOAT and DOUBLE; the whole
  // value must lie in the file, and hold one value at least.
  bool numbers(const TtifEntry& e, std::vector<double>& out, uint32_t maxCount = 64);
  // The text of an ASCII entry up to its first NUL.
  bool text(const TtifEntry& e, std::string& out);
  bool bigEndian() const { return fwalk.order() == TbyteOrder::big; }
  bool bigTiff() const { return fwalk.bigTiff(); }

private:
  Tsource& fsrc;
  TsourceBytes fbytes;
  TtiffTagWalker fwalk;
  int64_t fnext = 0;             // offset of the next directory; 0 at the end
  std::vector<int64_t> fvisited; // directories read, to stop loops
};

// Size and sample layout of a TIFF directory: tags 256 (width), 257
// (height), 258 (bits of the first sample) and 277 (samples per pixel).
struct TtifLayout {
  int32_t width = -1, height = -1;
  int32_t samples = 1, bits = 1;
  // Takes one tag's first value; false (cause recorded) when out of range.
  bool take(uint16_t tag, double v);
};
bool tifLayoutTag(uint16_t tag);

} // namespace korvane::imgfile
