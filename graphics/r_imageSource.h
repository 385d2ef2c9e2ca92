#pragma once
// What readers of image files outside graphics/ share with its image probes: a
// bounds-checked reader over a byte stream and the error text that
// imageFileError() gives.
#include <cstdint>
#include <istream>
#include <string>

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

} // namespace korvane::imgfile
