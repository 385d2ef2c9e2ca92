// Tdbf extracts and CSV export, and the replacing of whole files through a
// temporary file beside them.
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/r_dbase.h"
#include "storage/r_dbase_internal.h"

namespace korvane {

namespace {

std::string csvField(const std::string& v) {
  if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
  std::string r = "\"";
  for (char c : v) r += c == '"' ? std::string("\"\"") : std::string(1, c);
  return r + "\"";
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

} // namespace

std::string tempFileBeside(const std::string& target, const std::string& suffix) {
  std::string tmp = target + ".kv" + "XXXXXX" + suffix;
  const int fd = ::mkstemps(tmp.data(), int(suffix.size()));
  if (fd < 0) return "";
  ::close(fd);
  return tmp;
}

bool syncAndRename(const std::string& from, const std::string& target) {
  const int fd = ::open(from.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : newFileMode();
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  return ok && std::rename(from.c_str(), target.c_str()) == 0;
}

bool replaceFileAtomically(const std::string& target, const std::string& bytes) {
  const std::string tmp = tempFileBeside(target, "");
  if (tmp.empty()) return false;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = fd >= 0 && writeAll(fd, bytes.data(), bytes.size());
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  ok = ok && syncAndRename(tmp, target);
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

bool Tdbf::makeExtractFromRowNumbers(const std::string& target, const TiList& rows) {
  setproc("makeExtractFromRowNumbers");
  ProcGuard g(*this);
  if (!f) {
    seterr("no table");
    return g.fail();
  }
  std::string bytes(headersize, '\0');
  if (!readAt(0, bytes.data(), bytes.size())) {
    seterr("header");
    return g.fail();
  }
  std::string rec(size_t(recordsize), '\0');
  for (int32_t r : rows) {
    if (r < 0 || r >= actualrows ||
        !readAt(int64_t(headersize) + int64_t(r) * recordsize, rec.data(), rec.size())) {
      seterr("row " + std::to_string(r) + " is not a record");
      return g.fail();
    }
    bytes += rec;
  }
  const uint32_t n = uint32_t(rows.size());
  for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = char(uint8_t(n >> (8 * i)));
  // a code page named by a ".cpg" file goes with the extract
  const bool needCpg = bytes[29] == 0;
  if ((needCpg && !replaceFileAtomically(cpgFileOf(target), cpgName(fcodepage) + "\n")) ||
      !replaceFileAtomically(target, bytes)) {
    seterr("cannot write " + target);
    return g.fail();
  }
  return true;
}

bool Tdbf::saveAsCSV(const std::string& target, bool includeheader, const TiList& rows) {
  setproc("saveAsCSV");
  ProcGuard g(*this);
  std::string out;
  auto line = [&out](const TStrings& items) {
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + csvField(items[i]);
    out += "\r\n";
  };
  if (includeheader && getcols() > 0) {
    TStrings names;
    for (int32_t c = 0; c < getcols(); ++c) names.push_back(ColumnName(c));
    line(names);
  }
  auto row = [&](int32_t r) {
    TStrings cells;
    for (int32_t c = 0; c < getcols(); ++c) cells.push_back(getString(c, r));
    line(cells);
  };
  if (rows.empty())
    for (int32_t r = 0; r < actualrows; ++r) row(r);
  else
    for (int32_t r : rows)
      if (r >= 0 && r < actualrows) row(r);
  if (!replaceFileAtomically(target, out)) {
    seterr("cannot write " + target);
    return g.fail();
  }
  return true;
}

} // namespace korvane
