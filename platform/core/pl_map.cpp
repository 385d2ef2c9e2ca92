// TmappedFile: mapping a file read-only (mmap) and mapping it out.
#include "platform/core/pl_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/core/pl_error.h"
#include "platform/core/pl_file.h"

namespace korvane::platform {

TmappedFile::~TmappedFile() {
  close();
}

void TmappedFile::close() {
  if (fdata) munmap(const_cast<uint8_t*>(fdata), fsize);
  fdata = nullptr;
  fsize = 0;
}

void TmappedFile::release(size_t offset, size_t bytes) const {
  if (!fdata || offset >= fsize) return;
  bytes = std::min(bytes, fsize - offset);
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t start = (offset + page - 1) / page * page, end = (offset + bytes) / page * page;
  // The mapping is private and never written: its pages are the file's, and
  // dropping them only drops them from this process.
  if (end > start) madvise(const_cast<uint8_t*>(fdata) + start, end - start, MADV_DONTNEED);
}

bool TmappedFile::open(const std::string& path, bool populate) {
  close();
  std::string why;
  const int fd = openRegularFile(path, O_RDONLY, why);
  if (fd < 0) {
    constexpr std::string_view kNotRegular = "not a regular file";
    if (why.compare(0, kNotRegular.size(), kNotRegular) == 0)
      return fail("cannot map " + path + ": not a file" + why.substr(kNotRegular.size()));
    return fail("cannot open " + path + ": " + why);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail("cannot map " + path + ": " + std::strerror(e));
  }
  // A file larger than the address space (32-bit builds) cannot be mapped whole.
  if (uint64_t(st.st_size) > uint64_t(SIZE_MAX / 2)) {
    ::close(fd);
    return fail("cannot map " + path + ": too large");
  }
  const size_t size = size_t(st.st_size);
  if (size == 0) {
    ::close(fd);
    return true;
  }
  int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
  if (populate) flags |= MAP_POPULATE;
#else
  (void)populate;
#endif
  void* p = mmap(nullptr, size, PROT_READ, flags, fd, 0);
  const int e = errno;
  ::close(fd); // the mapping keeps the file
  if (p == MAP_FAILED) return fail("cannot map " + path + ": " + std::strerror(e));
  fdata = static_cast<const uint8_t*>(p);
  fsize = size;
  return true;
}

} // namespace korvane::platform
