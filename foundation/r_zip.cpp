// Tzip: packing files into zip archives (libzip), extracting archives into a
// folder without letting any entry escape it, and inflating gzip files (zlib).

// 64-bit file offsets also in 32-bit builds; this unit passes no off_t outside.
#define _FILE_OFFSET_BITS 64

#include "foundation/r_zip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

constexpr size_t chunkSize = 1 << 16;

std::string sysErrorZip() {
  return std::strerror(errno);
}

std::string zipCodeText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string s = zip_error_strerror(&e);
  zip_error_fini(&e);
  return s;
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::string unquoted(std::string s) {
  std::erase(s, '"');
  return s;
}

// Splits a list line "file|entry" at its first bar into the file and the
// entry name (empty when the line has no bar).
void splitLine(const std::string& line, std::string& file, std::string& entry) {
  std::string rest = line;
  if (osExists()) {
    file = osText().GetnextEx(rest, '|', true);
    entry = unquoted(trimmed(rest));
    return;
  }
  const size_t bar = rest.find('|');
  file = unquoted(trimmed(rest.substr(0, bar)));
  entry = bar == std::string::npos ? "" : unquoted(trimmed(rest.substr(bar + 1)));
}

// The file name without its folder; '/' and '\' both end a folder.
std::string ownName(const std::string& path) {
  const size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An archive entry name made relative and '/'-separated, or the reason it is
// refused: empty, absolute (leading '/' or '\', a drive letter) or holding a
// ".." component.
bool safeEntryName(const std::string& raw, std::string& name, std::string& why) {
  name = raw;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) {
    why = "has an empty name";
    return false;
  }
  if (name.front() == '/' || (name.size() >= 2 && name[1] == ':')) {
    why = "has an absolute name";
    return false;
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) {
      why = "has a \"..\" component";
      return false;
    }
    start = end + 1;
  }
  return true;
}

// A file descriptor closed with its owner.
class Fd {
public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_;
};

// The '/'-separated parts of a safe relative path, without empty and "." parts.
std::vector<std::string> partsOf(const std::string& rel) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    std::string part = rel.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

enum class Walk { ok, missing, refused };

// Walks the folders `parts` below the open folder `base` (named `baseName`,
// ending in '/') without following any link: each part is opened relative to
// the one before with O_NOFOLLOW, so a link planted anywhere on the way is
// refused, never passed through. With `create`, missing folders are made;
// without it the walk stops at the first missing one (missing). `dir` gets the
// last folder reached; `why` the reason when refused.
Walk walkFolders(int base, const std::string& baseName, const std::vector<std::string>& parts,
                 bool create, Fd& dir, std::string& why) {
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  dir = Fd(::openat(base, ".", flags));
  if (dir.get() < 0) {
    why = "cannot open \"" + baseName + "\": " + sysErrorZip();
    return Walk::refused;
  }
  std::string path = baseName;
  for (const std::string& part : parts) {
    path += part + "/";
    int next = ::openat(dir.get(), part.c_str(), flags);
    if (next < 0 && errno == ENOENT) {
      if (!create) return Walk::missing;
      if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
        why = "cannot make folder \"" + path + "\": " + sysErrorZip();
        return Walk::refused;
      }
      next = ::openat(dir.get(), part.c_str(), flags);
    }
    if (next < 0) {
      why = errno == ELOOP || errno == ENOTDIR
                ? "\"" + path.substr(0, path.size() - 1) + "\" is a link or not a folder"
                : "cannot open \"" + path + "\": " + sysErrorZip();
      return Walk::refused;
    }
    dir = Fd(next);
  }
  return Walk::ok;
}

// Splits an entry name into its folder parts and its file name (empty for a
// folder entry).
void splitEntry(const std::string& name, std::vector<std::string>& folders, std::string& leaf) {
  const size_t slash = name.rfind('/');
  folders = partsOf(slash == std::string::npos ? "" : name.substr(0, slash));
  leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  if (leaf == ".") leaf.clear();
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

} // namespace

void Tzip::add(const std::string& filename) {
  list.push_back(filename);
}

void Tzip::add(const std::string& filename, const std::string& newName) {
  list.push_back(filename + "|" + newName);
}

bool Tzip::zip(const std::string& target) {
  const bool ok = zipList(list, target);
  list.clear();
  return ok;
}

bool Tzip::zipFile(const std::string& source, const std::string& target) {
  return zipList(TStrings{source}, target);
}

// The archive is written to a temporary file beside `target` (a TsaveFile)
// and takes its name when complete and on the disk, so a failure or a kill
// leaves any earlier file untouched. libzip writes the temporary file by its
// own temporary and rename ("<temporary>.XXXXXX", a name the start-up
// clean-up also knows); TsaveFile then takes the file renamed in.
bool Tzip::zipList(const TStrings& source, const std::string& target) {
  platform::TsaveFile save;
  std::string why;
  if (!save.begin(target, why)) {
    seterr("zip: cannot write \"" + target + "\": " + why);
    return false;
  }
  if (source.empty()) {
    // libzip writes no file for an empty archive: write the bare end record
    // (signature PK 5 6, then 18 zero bytes: no entries, no directory).
    static constexpr char empty[22] = {'P', 'K', 5, 6};
    const bool ok = save.write(empty, sizeof empty, why) && save.commit(why);
    if (!ok) seterr("zip: cannot write \"" + target + "\": " + why);
    return ok;
  }
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> z(
      zip_open(save.path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!z) {
    seterr("zip: cannot write \"" + target + "\": " + zipCodeText(code));
    return false;
  }
  for (const std::string& line : source) {
    std::string file, entry;
    splitLine(line, file, entry);
    if (entry.empty()) entry = ownName(file);
    if (!isRegularFile(file)) {
      seterr("zip: cannot read \"" + file + "\"");
      return false;
    }
    zip_source_t* src = zip_source_file(z.get(), file.c_str(), 0, 0);
    if (!src) {
      seterr("zip: cannot read \"" + file + "\": " + zip_strerror(z.get()));
      return false;
    }
    const zip_int64_t index = zip_file_add(z.get(), entry.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      seterr("zip: cannot add \"" + entry + "\": " + zip_strerror(z.get()));
      return false;
    }
    if (zip_set_file_compression(z.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0) {
      seterr("zip: cannot compress \"" + entry + "\": " + zip_strerror(z.get()));
      return false;
    }
  }
  if (zip_close(z.get()) != 0) {
    seterr("zip: cannot write \"" + target + "\": " + zip_strerror(z.get()));
    return false;
  }
  z.release();
  if (!save.commit(why)) {
    seterr("zip: cannot write \"" + target + "\": " + why);
    return false;
  }
  return true;
}

// Every entry is checked before any is extracted: its name, its kind and the
// folders it passes through inside `targetdir`. Files are then written through
// folder descriptors opened one level at a time without following links, and
// created exclusively, so nothing lands outside the target folder even when
// links are planted inside it.
bool Tzip::unzip(const std::string& source, const std::string& targetdir) {
  struct stat st {};
  if (targetdir.empty() || ::stat(targetdir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    seterr("unzip: the folder \"" + targetdir + "\" does not exist");
    return false;
  }
  const std::string base = targetdir.back() == '/' ? targetdir : targetdir + "/";
  if (::stat(source.c_str(), &st) != 0) {
    seterr(errno == ENOENT ? "unzip: the archive \"" + source + "\" does not exist"
                           : "unzip: cannot open \"" + source + "\": " + sysErrorZip());
    return false;
  }
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(source.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!z) {
    // libzip answers "no such file" for a directory record whose size or
    // offset announces a ZIP64 record that is not there; the file does exist.
    seterr(code == ZIP_ER_NOENT
               ? "unzip: \"" + source + "\" is damaged: its directory refers to records it lacks"
               : "unzip: cannot open \"" + source + "\": " + zipCodeText(code));
    return false;
  }
  const Fd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (baseFd.get() < 0) {
    seterr("unzip: cannot open \"" + base + "\": " + sysErrorZip());
    return false;
  }
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);

  // Check every entry before extracting any.
  std::vector<std::string> names(size_t(count > 0 ? count : 0));
  uint64_t declared = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t zs;
    zip_stat_init(&zs);
    if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &zs) != 0 || !(zs.valid & ZIP_STAT_NAME)) {
      seterr("unzip: cannot read entry " + std::to_string(i) + " of \"" + source + "\"");
      return false;
    }
    std::string why;
    if (!safeEntryName(zs.name, names[size_t(i)], why)) {
      seterr("unzip: entry \"" + std::string(zs.name) + "\" " + why + "; nothing extracted");
      return false;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(z.get(), zip_uint64_t(i), 0, &opsys, &attr) == 0 &&
        opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK) {
      seterr("unzip: entry \"" + std::string(zs.name) + "\" is a link; nothing extracted");
      return false;
    }
    if (zs.valid & ZIP_STAT_SIZE) declared += zs.size;
    if (declared > maxUnzipSize) {
      seterr("unzip: \"" + source + "\" holds more than " + std::to_string(maxUnzipSize) +
             " bytes; nothing extracted");
      return false;
    }
    std::vector<std::string> folders;
    std::string leaf;
    splitEntry(names[size_t(i)], folders, leaf);
    Fd dir;
    const Walk w = walkFolders(baseFd.get(), base, folders, false, dir, why);
    if (w == Walk::refused) {
      seterr("unzip: " + why + "; nothing extracted");
      return false;
    }
    struct stat old {};
    if (w == Walk::ok && !leaf.empty() &&
        ::fstatat(dir.get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(old.st_mode)) {
      seterr("unzip: the folder \"" + base + names[size_t(i)] +
             "\" is in the way of a file; nothing extracted");
      return false;
    }
  }

  uint64_t written = 0;
  std::vector<char> chunk(chunkSize);
  for (zip_int64_t i = 0; i < count; ++i) {
    const std::string& name = names[size_t(i)];
    std::vector<std::string> folders;
    std::string leaf, why;
    splitEntry(name, folders, leaf);
    Fd dir;
    if (walkFolders(baseFd.get(), base, folders, true, dir, why) != Walk::ok) {
      seterr("unzip: " + why);
      return false;
    }
    if (leaf.empty()) continue;
    const std::string path = base + name;
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(z.get(), zip_uint64_t(i), 0));
    if (!in) {
      seterr("unzip: cannot read entry \"" + name + "\": " + zip_strerror(z.get()));
      return false;
    }
    // Written beside its name and renamed over it when whole: an existing
    // file is kept until then (whole after a kill), and an existing link is
    // replaced itself, never followed.
    platform::TsaveFile save;
    if (!save.beginAt(dir.get(), leaf, path, why)) {
      seterr("unzip: cannot create \"" + path + "\": " + why);
      return false;
    }
    std::string failure;
    for (;;) {
      const zip_int64_t n = zip_fread(in.get(), chunk.data(), chunk.size());
      if (n < 0) {
        failure = "entry \"" + name + "\" is damaged: " + zip_file_strerror(in.get());
        break;
      }
      if (n == 0) break;
      written += uint64_t(n);
      if (written > maxUnzipSize) {
        failure = "\"" + source + "\" unpacks to more than " + std::to_string(maxUnzipSize) +
                  " bytes; extraction stopped";
        break;
      }
      if (!save.write(chunk.data(), size_t(n), why)) {
        failure = "cannot write \"" + path + "\": " + why;
        break;
      }
    }
    if (failure.empty() && !save.commit(why)) failure = "cannot write \"" + path + "\": " + why;
    if (!failure.empty()) {
      save.cancel();
      seterr("unzip: " + failure);
      return false;
    }
  }
  return true;
}

bool Tzip::gunzip(const std::string& source, std::string& out) {
  out.clear();
  const bool ok = gunzip(source, [&out](const char* data, size_t size) {
    out.append(data, size);
    return true;
  });
  if (!ok) out.clear();
  return ok;
}

// The input is read and inflated one 64 KiB piece at a time and each piece is
// handed on at once: memory stays the same whatever the file expands to.
bool Tzip::gunzip(const std::string& source,
                  const std::function<bool(const char* data, size_t size)>& sink) {
  FILE* f = std::fopen(source.c_str(), "rb");
  if (!f) {
    seterr("gunzip: cannot open \"" + source + "\": " + sysErrorZip());
    return false;
  }
  z_stream zs{};
  if (inflateInit2(&zs, 31) != Z_OK) {
    std::fclose(f);
    seterr("gunzip: cannot start the inflater");
    return false;
  }
  std::vector<unsigned char> in(chunkSize), buf(chunkSize);
  std::string failure;
  uint64_t total = 0;
  bool ended = false; // the last member ended and no input followed it
  bool any = false;   // any input at all
  for (;;) {
    if (zs.avail_in == 0) {
      const size_t n = std::fread(in.data(), 1, in.size(), f);
      if (n == 0) {
        if (std::ferror(f))
          failure = "cannot read \"" + source + "\"";
        else if (!ended)
          failure = any ? "\"" + source + "\" is truncated" : "\"" + source + "\" is empty";
        break;
      }
      any = true;
      zs.next_in = in.data();
      zs.avail_in = uInt(n);
    }
    if (ended) {
      // Another gzip member follows.
      inflateReset(&zs);
      ended = false;
    }
    zs.next_out = buf.data();
    zs.avail_out = uInt(buf.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      failure =
          "\"" + source + "\" is not valid gzip data" + (zs.msg ? std::string(": ") + zs.msg : "");
      break;
    }
    const size_t produced = buf.size() - zs.avail_out;
    total += produced;
    if (total > maxUnzipSize) {
      failure =
          "\"" + source + "\" unpacks to more than " + std::to_string(maxUnzipSize) + " bytes";
      break;
    }
    if (produced > 0 && !sink(reinterpret_cast<const char*>(buf.data()), produced)) {
      failure = "the output of \"" + source + "\" could not be written";
      break;
    }
    if (rc == Z_STREAM_END) ended = true;
  }
  inflateEnd(&zs);
  std::fclose(f);
  if (!failure.empty()) {
    seterr("gunzip: " + failure);
    return false;
  }
  return true;
}

} // namespace korvane
