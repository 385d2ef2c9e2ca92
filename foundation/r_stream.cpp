// Treadstream, TwriteStream and TPtrStream: buffered reading and writing of
// byte-record files with 64-bit positions, and reading an outside memory block.

// 64-bit file offsets also in 32-bit builds; this unit passes no off_t outside.
#define _FILE_OFFSET_BITS 64

#include "foundation/r_stream.h"

#include "foundation/r_messages.h"
#include "platform/core/pl_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

std::string sysErrorStream() {
  return std::strerror(errno);
}

// Reads up to `size` bytes at `pos`, retrying short reads and interruptions;
// the bytes read (fewer at the end of the file or on an error).
uint64_t preadAll(int fd, uint8_t* to, uint64_t size, uint64_t pos) {
  uint64_t done = 0;
  while (done < size) {
    const size_t want = size_t(std::min<uint64_t>(size - done, 1u << 30));
    const ssize_t n = ::pread(fd, to + done, want, off_t(pos + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += uint64_t(n);
  }
  return done;
}

} // namespace

// ---------------------------------------------------------------------------
// Treadstream

Treadstream::Treadstream(const std::string& filename) : fname(filename) {
  openFile();
}

Treadstream::~Treadstream() {
  if (ffd >= 0) ::close(ffd);
}

// Opens the file, takes its size, sizes the buffer to min(1,000,000, size)
// (at least 1 byte) and moves to position 0 with no block held.
bool Treadstream::openFile() {
  fposition = 0;
  bufPosition = 0;
  lastSize = 0;
  fblock = -1;
  fsize = 0;
  std::string why;
  int fd = platform::openRegularFile(fname, O_RDONLY, why);
  if (fd < 0) {
    seterr("cannot open \"" + fname + "\": " + why);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    seterr("cannot open \"" + fname + "\": " + sysErrorStream());
    ::close(fd);
    return false;
  }
  const uint32_t want =
      uint32_t(std::clamp<int64_t>(int64_t(st.st_size), 1, int64_t(defaultBufSize)));
  if (!buf || want != fBufSize) {
    std::unique_ptr<uint8_t[]> b(new (std::nothrow) uint8_t[want]);
    if (!b) {
      seterr("cannot open \"" + fname + "\": out of memory for the buffer");
      ::close(fd);
      return false;
    }
    buf = std::move(b);
    fBufSize = want;
  }
  ffd = fd;
  fsize = int64_t(st.st_size);
  fresting = false;
  return true;
}

void Treadstream::loadBlock(uint64_t block) {
  lastSize = 0;
  fblock = -1;
  if (ffd < 0) return;
  lastSize = uint32_t(preadAll(ffd, buf.get(), fBufSize, block * fBufSize));
  fblock = int64_t(block);
}

void Treadstream::setPos(uint64_t value) {
  const uint64_t newBlock = value / fBufSize;
  bufPosition = uint32_t(value % fBufSize);
  fposition = value;
  if (int64_t(newBlock) == fblock && bufPosition != 0) return;
  loadBlock(newBlock);
}

uint32_t Treadstream::read(void* v, uint32_t size) {
  if (ffd < 0) {
    seterr(fresting ? "read while resting: \"" + fname + "\"" : "read of an unopened file");
    return 0;
  }
  if (size == 0) return 0; // nothing to copy, into what may be no buffer at all
  const uint64_t block = fposition / fBufSize;
  if (fblock != int64_t(block)) setPos(fposition);
  if (uint64_t(bufPosition) + size > lastSize) {
    const uint64_t n = preadAll(ffd, static_cast<uint8_t*>(v), size, fposition);
    setPos(fposition + size);
    return uint32_t(n);
  }
  std::memcpy(v, buf.get() + bufPosition, size);
  bufPosition += size;
  if ((fposition + size) % fBufSize == 0)
    setPos(fposition + size);
  else
    fposition += size;
  return size;
}

uint32_t Treadstream::directread(uint64_t position, void* v, uint32_t size) {
  if (ffd < 0) return 0;
  return uint32_t(preadAll(ffd, static_cast<uint8_t*>(v), size, position));
}

void Treadstream::setBufSize(uint32_t value) {
  value = std::max<uint32_t>(value, 1);
  if (value == fBufSize && buf) return;
  std::unique_ptr<uint8_t[]> b(new (std::nothrow) uint8_t[value]);
  if (!b) {
    seterr("setBufSize: out of memory");
    return;
  }
  buf = std::move(b);
  fBufSize = value;
  fblock = -1;
  lastSize = 0;
  bufPosition = uint32_t(fposition % fBufSize);
}

bool Treadstream::setrest(bool value) {
  if (value == fresting) return true;
  if (value) {
    if (ffd >= 0) ::close(ffd);
    ffd = -1;
    fresting = true;
    fblock = -1;
    lastSize = 0;
    return true;
  }
  return openFile();
}

// ---------------------------------------------------------------------------
// TwriteStream

TwriteStream::TwriteStream(const std::string& filename) : fname(filename) {
  pt.reset(new (std::nothrow) uint8_t[bufsize]);
  if (!pt) {
    fail("cannot create \"" + fname + "\": out of memory for the buffer");
    return;
  }
  ffd = ::open(fname.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (ffd < 0) fail("cannot create \"" + fname + "\": " + sysErrorStream());
}

TwriteStream::~TwriteStream() {
  if (ffd >= 0 && !close()) log("close failed: " + err());
}

bool TwriteStream::fail(const std::string& what) {
  ffailed = true;
  seterr(what);
  return false;
}

bool TwriteStream::write(const void* buffer, uint32_t size) {
  if (!ok()) return ffd < 0 ? fail("write to \"" + fname + "\": file not open") : false;
  const uint8_t* src = static_cast<const uint8_t*>(buffer);
  while (size > 0) {
    const uint32_t n = std::min(bufsize - cnt, size);
    std::memcpy(pt.get() + cnt, src, n);
    cnt += n;
    src += n;
    size -= n;
    if (cnt == bufsize && !commit()) return false;
  }
  return true;
}

bool TwriteStream::commit() {
  if (!ok()) return false;
  uint32_t done = 0;
  while (done < cnt) {
    const ssize_t n = ::write(ffd, pt.get() + done, cnt - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? sysErrorStream() : "nothing written";
      ffilepos += done;
      cnt = 0;
      return fail("write to \"" + fname + "\" failed: " + why);
    }
    done += uint32_t(n);
  }
  ffilepos += done;
  cnt = 0;
  return true;
}

bool TwriteStream::setPos(int64_t value) {
  if (!commit()) return false;
  if (value < 0 || ::lseek(ffd, off_t(value), SEEK_SET) < 0)
    return fail("cannot move to byte " + std::to_string(value) + " of \"" + fname + "\"");
  ffilepos = value;
  return true;
}

bool TwriteStream::close() {
  if (ffd < 0) return false;
  bool good = commit();
  if (::close(ffd) != 0 && good)
    good = fail("closing \"" + fname + "\" failed: " + sysErrorStream());
  ffd = -1;
  return good;
}

// ---------------------------------------------------------------------------
// TPtrStream

void TPtrStream::SetPointer(const void* ptr, int64_t size) {
  fptr = static_cast<const uint8_t*>(ptr);
  fsize = ptr ? std::max<int64_t>(size, 0) : 0;
  fpos = 0;
}

bool TPtrStream::read(void* buffer, int64_t count, int64_t offset) {
  if (offset < 0 || count < 0 || offset > fsize || count > fsize - offset) return false;
  if (count > 0) std::memcpy(buffer, fptr + offset, size_t(count));
  fpos = offset + count;
  return true;
}

int64_t TPtrStream::Read(void* buffer, int64_t count) {
  const int64_t n = std::clamp<int64_t>(fsize - fpos, 0, std::max<int64_t>(count, 0));
  if (n > 0) std::memcpy(buffer, fptr + fpos, size_t(n));
  fpos += n;
  return n;
}

int64_t TPtrStream::Seek(int64_t offset) {
  fpos = std::clamp<int64_t>(offset, 0, fsize);
  return fpos;
}

} // namespace korvane
