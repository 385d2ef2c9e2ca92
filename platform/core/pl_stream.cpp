// TregularFileIn: a std::streambuf over a descriptor (read, lseek).
#include "platform/core/pl_stream.h"

#include <cerrno>
#include <streambuf>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/pl_file.h"

namespace korvane::platform {

struct TregularFileIn::Buf : public std::streambuf {
  int fd = -1;
  char data[65536];

  void reset(int to) {
    if (fd >= 0) ::close(fd);
    fd = to;
    setg(data, data, data);
  }

  ~Buf() override {
    if (fd >= 0) ::close(fd);
  }

  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (fd < 0) return traits_type::eof();
    ssize_t n;
    do n = ::read(fd, data, sizeof data);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(data, data, data + n);
    return traits_type::to_int_type(*gptr());
  }

  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    if (fd < 0) return pos_type(off_type(-1));
    // the descriptor stands after the buffered bytes
    const off_type ahead = off_type(egptr() - gptr());
    off_t at;
    if (dir == std::ios_base::cur) {
      at = ::lseek(fd, off - ahead, SEEK_CUR);
    } else {
      at = ::lseek(fd, off, dir == std::ios_base::beg ? SEEK_SET : SEEK_END);
    }
    if (at < 0) return pos_type(off_type(-1));
    setg(data, data, data);
    return pos_type(off_type(at));
  }

  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }

  std::streamsize xsgetn(char* s, std::streamsize n) override {
    std::streamsize got = 0;
    // what the buffer holds first, then large reads straight from the file
    const std::streamsize held = std::min<std::streamsize>(n, egptr() - gptr());
    if (held > 0) {
      traits_type::copy(s, gptr(), size_t(held));
      gbump(int(held));
      got = held;
    }
    while (got < n) {
      if (n - got < std::streamsize(sizeof data)) {
        if (underflow() == traits_type::eof()) break;
        const std::streamsize part = std::min<std::streamsize>(n - got, egptr() - gptr());
        traits_type::copy(s + got, gptr(), size_t(part));
        gbump(int(part));
        got += part;
        continue;
      }
      const ssize_t r = ::read(fd, s + got, size_t(n - got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += r;
    }
    return got;
  }
};

TregularFileIn::TregularFileIn() : std::istream(nullptr), fbuf(std::make_unique<Buf>()) {
  rdbuf(fbuf.get());
  setstate(std::ios_base::failbit);
}

TregularFileIn::TregularFileIn(const std::string& path) : TregularFileIn() {
  open(path);
}

TregularFileIn::~TregularFileIn() = default;

bool TregularFileIn::open(const std::string& path) {
  fbuf->reset(openRegularFile(path, O_RDONLY, fwhy));
  if (fbuf->fd < 0) {
    setstate(std::ios_base::failbit);
    return false;
  }
  fwhy.clear();
  clear();
  return true;
}

bool TregularFileIn::is_open() const {
  return fbuf->fd >= 0;
}

} // namespace korvane::platform
