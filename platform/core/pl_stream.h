#pragma once
// An input stream over a regular file opened with openRegularFile: a pipe,
// a device, a socket or a folder is refused at once, with the cause, instead
// of blocking the reader. Seeks and reads go straight to the file.
#include <istream>
#include <memory>
#include <string>

namespace korvane::platform {

class TregularFileIn : public std::istream {
public:
  TregularFileIn();
  // Opens `path` (see open).
  explicit TregularFileIn(const std::string& path);
  ~TregularFileIn() override;
  TregularFileIn(const TregularFileIn&) = delete;
  TregularFileIn& operator=(const TregularFileIn&) = delete;

  // Opens `path` for reading when it is a regular file. False, with the
  // stream failed and why() saying why ("not a regular file: a pipe", or the
  // system's message), when it cannot.
  bool open(const std::string& path);
  bool is_open() const;
  const std::string& why() const { return fwhy; }

private:
  struct Buf;
  std::unique_ptr<Buf> fbuf;
  std::string fwhy;
};

} // namespace korvane::platform
