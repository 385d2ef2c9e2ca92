#pragma once
// Shared by the image probing and georeferencing sources: a bounds-checked
// reader over a byte stream, the TIFF directory walker and the module's error
// text. Not for use outside graphics/.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace korvane::imgfile {

// Records the cause of a failure for imageFileError() (and os.err when the
// environment object exists); returns false.
bool fail(const std::string& text);
void clearError();

// Reads a seekable stream by absolute positions; every read is checked against
// the stream's size, so a header that points past the end fails cleanly.
class Tsource {
public:
  explicit Tsource(std::istream& s);
  int64_t size() const { return fsize; }
  // Reads n bytes at pos. False (and no bytes) when they do not all lie in the stream.
  bool readAt(int64_t pos, void* out, size_t n);
  // The position after the last read.
  int64_t position() const { return fpos; }

private:
  std::istream& fs;
  int64_t fsize = 0;
  int64_t fpos = 0;
};

// One entry of a TIFF image directory (12 bytes, 20 in BigTIFF), with the
// position of its value.
struct TtifEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint64_t count = 0;
  int64_t valuePos = 0; // where the value lies: inside the entry or at its offset
};

// Walks the directory chain of a classic TIFF or a BigTIFF. Offsets, counts
// and values are checked against the file before anything is allocated for
// them; a chain that loops or runs past 1,000 directories ends with an error.
class TtifWalker {
public:
  explicit TtifWalker(Tsource& src) : fsrc(src) {}
  // Reads the header: "II" or "MM", then 42 and the 32-bit offset of the
  // first directory, or 43 (BigTIFF), 8, 0 and a 64-bit offset.
  bool begin();
  // Reads the next directory into entries. False at the end of the chain
  // (atEnd true) or on an error (atEnd false, cause recorded).
  bool next(std::vector<TtifEntry>& entries, bool& atEnd);
  // The values of an entry as numbers, at most maxCount of them. Types BYTE,
  // SHORT, LONG, RATIONAL, their signed forms, FLOAT and DOUBLE.
  bool numbers(const TtifEntry& e, std::vector<double>& out, uint32_t maxCount = 64);
  // The text of an ASCII entry without its final NUL.
  bool text(const TtifEntry& e, std::string& out);
  bool bigEndian() const { return fbig; }
  bool bigTiff() const { return fbigTiff; }

private:
  uint16_t get16(const uint8_t* p) const;
  uint32_t get32(const uint8_t* p) const;
  uint64_t get64(const uint8_t* p) const;
  bool fits(const TtifEntry& e, uint64_t count) const;

  Tsource& fsrc;
  bool fbig = false;
  bool fbigTiff = false;         // 64-bit offsets and counts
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

// Bytes of one value of a TIFF field type (BigTIFF's 64-bit types included);
// 0 for an unknown type.
int32_t tifTypeSize(uint16_t type);

} // namespace korvane::imgfile
