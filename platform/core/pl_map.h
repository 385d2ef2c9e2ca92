#pragma once
// A file mapped read-only into memory: its bytes read in place from the
// system's file cache, with no copy and no fresh memory to fill. Used for
// large files read whole and often (the drawing index).
//
// The mapping shows the file as it is on the disk: a file replaced by a rename
// keeps its old bytes mapped. A file cut short in place by another program
// while mapped (a copy over it, an unzip) would make reading past its new end
// kill the process; here the pages lost read as zeros instead and lost() says
// so, for the reader to give up the file with an error.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane::platform {

class TmappedFile {
public:
  TmappedFile() = default;
  ~TmappedFile();
  TmappedFile(const TmappedFile&) = delete;
  TmappedFile& operator=(const TmappedFile&) = delete;

  // Maps the whole of `path` read-only, mapping any earlier file out first.
  // `populate`: have the system map every page now (one call, for a file
  // that will be read whole) rather than page by page as it is read. False,
  // nothing mapped, when the file cannot be opened or mapped (cause in
  // lastError); an empty file maps as size 0 with data nullptr.
  bool open(const std::string& path, bool populate = false);
  void close();
  // Hands back the memory of the whole pages inside [offset, offset + bytes)
  // that will not be read again soon; reading them again reads the file
  // again, with the same bytes. Nothing outside the mapping.
  void release(size_t offset, size_t bytes) const;
  const uint8_t* data() const { return fdata; }
  size_t size() const { return fsize; }
  // Whether a read found pages of the mapping cut off the file since it was
  // mapped (they read as zeros): a load of one flag, for every read.
  bool lost() const;
  // lost(), or the file is now shorter than its mapping (whose last page's
  // tail then reads as zeros without a fault): a call to the system.
  bool shrunk() const;

private:
  const uint8_t* fdata = nullptr;
  size_t fsize = 0;
  int fslot = -1; // the mapping's entry in the table the fault handler reads
  int ffd = -1;   // the file, kept open to ask its size
};

} // namespace korvane::platform
