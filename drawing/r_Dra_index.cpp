// The index file kept beside a drawing file ("<name>.dra.kvx"): indexFile,
// readIndexFile, writeIndexFile, indexFileName, fileStamp; TdraEntries.
//
// Walking the record heads of a large drawing file means reading the whole
// file; the index file holds the result of that walk so that opening reads
// one small file instead. It is a cache: it is trusted only when its stamp
// (the drawing's size and modification time) matches the drawing and its
// checksum matches its bytes, and is otherwise ignored and written again.
// The drawing file itself is never changed.
//
// Layout, little-endian:
//   0   char[4]  "KVX1"
//   4   uint32   layout version (1)
//   8   int64    the drawing's size, bytes
//   16  int64    the drawing's modification time, ns since the file clock's epoch
//   24  uint32   n: index entries
//   28  int32    the drawing's format version (0: no version record)
//   32  double   x1, y1, x2, y2: the file head's bounds, world units
//   64  uint32   iniLen: settings text bytes; 0xFFFFFFFF: no settings record
//   68  uint32   reserved, 0
//   72  uint64   checksum of bytes 0..71 and of everything after byte 80
//   80  n entries of 32 bytes: uint32 position, int32 size, int32 type code,
//       uint8 kind, 3 bytes 0, int32 v[4] (as DraRecord holds them)
//   80 + 32n     iniLen bytes of settings text
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "drawing/r_Dra_internal.h"
#include "foundation/r_stream.h"
#include "platform/core/pl_map.h"
#include "platform/core/pl_save.h"

namespace korvane {
namespace dra {

namespace {

constexpr char magic[4] = {'K', 'V', 'X', '1'};
constexpr uint32_t layoutVersion = 1;
constexpr size_t fileHeadSize = 80;
constexpr size_t entrySize = 32;
constexpr uint32_t noIni = 0xFFFFFFFFu;

// A 64-bit checksum taken in pieces: four interleaved multiply-rotate lanes
// over 8-byte words (fast enough to check tens of megabytes on every open).
// `blocks` takes whole 32-byte blocks; `finish` the rest, once.
class Tsum {
public:
  explicit Tsum(uint64_t seed)
      : h{seed, seed ^ 0x1234567ull, seed ^ 0x89ABCDEFull, seed ^ 0x5555ull} {}
  void blocks(const uint8_t* p, size_t n) {
    // The lanes in locals, so that they stay in registers through the loop.
    uint64_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (size_t i = 0; i + 32 <= n; i += 32) {
      a = std::rotl((a ^ loadLe64(p + i)) * k, 31);
      b = std::rotl((b ^ loadLe64(p + i + 8)) * k, 31);
      c = std::rotl((c ^ loadLe64(p + i + 16)) * k, 31);
      d = std::rotl((d ^ loadLe64(p + i + 24)) * k, 31);
    }
    h[0] = a, h[1] = b, h[2] = c, h[3] = d;
    total += n;
  }
  uint64_t finish(const uint8_t* p, size_t n) {
    uint64_t r = h[0] ^ std::rotl(h[1], 7) ^ std::rotl(h[2], 13) ^ std::rotl(h[3], 19);
    for (size_t i = 0; i < n; ++i) r = std::rotl((r ^ p[i]) * k, 31);
    return (r ^ uint64_t(total + n)) * k;
  }

private:
  static constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
  uint64_t h[4];
  size_t total = 0;
};

// Whether the index file's entries have DraRecord's own layout on this
// machine, so that they can be read in place.
constexpr bool sameLayout = std::endian::native == std::endian::little &&
                            sizeof(DraRecord) == entrySize && offsetof(DraRecord, position) == 0 &&
                            offsetof(DraRecord, size) == 4 && offsetof(DraRecord, obType) == 8 &&
                            offsetof(DraRecord, kind) == 12 && offsetof(DraRecord, v) == 16;

// The object-type code of each record kind (draKindType), looked up per entry.
struct TkindTypes {
  int32_t t[256];
  TkindTypes() {
    for (int k = 0; k < 256; ++k) t[k] = draKindType(k);
  }
};

// Checks entries [first, last) against the drawing and counts them into `out`
// (object list, counts); `end` is where the next record must start. False
// when an entry lies outside the drawing, out of file order, or says other
// than its kind says: a cache that does so is ignored, whatever its checksum.
bool checkEntries(Tindex& out, size_t first, size_t last, const Tstamp& stamp, uint64_t& end) {
  static const TkindTypes types;
  const DraRecord* a = out.a.data();
  for (size_t i = first; i < last; ++i) {
    const DraRecord& r = a[i];
    if (r.position != end || r.size < headSize || end + uint32_t(r.size) > uint64_t(stamp.size) ||
        r.obType != types.t[r.kind])
      return false;
    end += uint32_t(r.size);
    switch (r.obType) {
    case o_point:
      ++out.pointCnt;
      break;
    case o_polyGon:
      ++out.polyCnt;
      break;
    case o_text:
      ++out.textCnt;
      break;
    case o_line:
    case o_multiline:
      ++out.lineCnt;
      break;
    default:
      continue;
    }
    out.obList.push_back(uint32_t(i));
  }
  return true;
}

// Checks an index file's head (fileHeadSize bytes at h) against the drawing's
// stamp and the file's size, and takes the entry count, the settings text's
// length and the head's values.
bool readIndexHead(const uint8_t* h, uint64_t fileSize, const Tstamp& stamp, uint64_t& n,
                   uint32_t& iniLen, Tindex& out) {
  if (std::memcmp(h, magic, 4) != 0 || loadLe32(h + 4) != layoutVersion) return false;
  if (int64_t(loadLe64(h + 8)) != stamp.size || int64_t(loadLe64(h + 16)) != stamp.mtime)
    return false;
  n = loadLe32(h + 24);
  iniLen = loadLe32(h + 64);
  const uint64_t iniBytes = iniLen == noIni ? 0 : iniLen;
  if (fileSize != fileHeadSize + n * entrySize + iniBytes) return false;
  out.headOk = true;
  out.version = int32_t(loadLe32(h + 28));
  out.x1 = loadLeF64(h + 32);
  out.y1 = loadLeF64(h + 40);
  out.x2 = loadLeF64(h + 48);
  out.y2 = loadLeF64(h + 56);
  return true;
}

// What reading an index file in place came to.
enum class Tmapped { ok, bad, cannotMap };

// readIndexFile reading the entries in place from the mapped file: nothing
// copied, no fresh memory filled but the object list. `cannotMap` when the
// file cannot be mapped (the caller then reads it).
Tmapped readMappedIndex(const std::string& filename, const Tstamp& stamp, Tindex& ix) {
  auto map = std::make_shared<platform::TmappedFile>();
  // Every page is read at once below: have them all mapped in one call.
  if (!map->open(indexFileName(filename), true)) return Tmapped::cannotMap;
  const uint8_t* h = map->data();
  const size_t size = map->size();
  Tindex out;
  uint64_t n = 0;
  uint32_t iniLen = 0;
  if (size < fileHeadSize || !readIndexHead(h, size, stamp, n, iniLen, out)) return Tmapped::bad;
  const uint64_t iniBytes = iniLen == noIni ? 0 : iniLen;
  try {
    const uint8_t* entries = h + fileHeadSize;
    out.a.view(reinterpret_cast<const DraRecord*>(entries), size_t(n), map);
    reserveLarge(out.obList, size_t(n / 2 + 16));
    // The checksum and the checks go over the entries a piece at a time, so
    // that each piece is read from memory once.
    Tsum first(0);
    first.blocks(h, 64);
    Tsum sum(first.finish(h + 64, 8));
    constexpr size_t piece = 1024; // entries
    uint64_t end = headSize;
    for (size_t done = 0; done < size_t(n);) {
      const size_t count = std::min(piece, size_t(n) - done);
      sum.blocks(entries + done * entrySize, count * entrySize);
      if (!checkEntries(out, done, done + count, stamp, end)) return Tmapped::bad;
      done += count;
    }
    const uint8_t* tail = entries + n * entrySize;
    sum.blocks(tail, iniBytes & ~uint64_t(31));
    if (sum.finish(tail + (iniBytes & ~uint64_t(31)), iniBytes & 31) != loadLe64(h + 72))
      return Tmapped::bad;
    if (iniLen != noIni) {
      out.hasIni = true;
      out.iniText.assign(reinterpret_cast<const char*>(tail), iniLen);
    }
  } catch (const std::bad_alloc&) {
    return Tmapped::bad;
  }
  ix = std::move(out);
  return Tmapped::ok;
}

} // namespace

uint64_t indexFileChecksum(const uint8_t* head, const uint8_t* payload, size_t n) {
  Tsum first(0);
  first.blocks(head, 64);
  Tsum sum(first.finish(head + 64, 8));
  sum.blocks(payload, n & ~size_t(31));
  return sum.finish(payload + (n & ~size_t(31)), n & 31);
}

std::string indexFileName(const std::string& filename) {
  return filename + ".kvx";
}

bool fileStamp(const std::string& filename, Tstamp& stamp) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(filename, ec);
  if (ec) return false;
  const auto time = std::filesystem::last_write_time(filename, ec);
  if (ec) return false;
  stamp.size = int64_t(size);
  stamp.mtime = int64_t(time.time_since_epoch().count());
  return true;
}

bool readIndexFile(const std::string& filename, const Tstamp& stamp, Tindex& ix) {
  if constexpr (sameLayout) {
    const Tmapped m = readMappedIndex(filename, stamp, ix);
    if (m != Tmapped::cannotMap) return m == Tmapped::ok;
  }
  // Read piece by piece where the entries cannot be read in place.
  Treadstream f(indexFileName(filename));
  uint8_t h[fileHeadSize];
  if (!f.opened() || f.size() < int64_t(fileHeadSize) ||
      f.directread(0, h, fileHeadSize) != fileHeadSize)
    return false;
  Tindex out;
  uint64_t n = 0;
  uint32_t iniLen = 0;
  if (!readIndexHead(h, uint64_t(f.size()), stamp, n, iniLen, out)) return false;
  Tsum first(0);
  first.blocks(h, 64);
  Tsum sum(first.finish(h + 64, 8));
  try {
    reserveLarge(out.a, size_t(n));
    reserveLarge(out.obList, size_t(n / 2 + 16));
    // Entries are read a piece at a time, checked and appended: the index is
    // written to once, with no whole copy of the file in between.
    constexpr size_t piece = 32768; // entries
    std::vector<DraRecord> piecebuf(piece * entrySize / sizeof(DraRecord) + 1);
    auto* buf = reinterpret_cast<uint8_t*>(piecebuf.data());
    uint64_t end = headSize; // where the next record must start
    for (uint64_t done = 0; done < n;) {
      const size_t count = size_t(std::min<uint64_t>(piece, n - done));
      const uint32_t bytes = uint32_t(count * entrySize);
      if (f.directread(fileHeadSize + done * entrySize, buf, bytes) != bytes) return false;
      sum.blocks(buf, bytes);
      const size_t first = out.a.size();
      if constexpr (sameLayout) {
        out.a.own().insert(out.a.own().end(), piecebuf.begin(),
                           piecebuf.begin() + ptrdiff_t(count));
      } else {
        const uint8_t* e = buf;
        for (size_t i = 0; i < count; ++i, e += entrySize) {
          DraRecord r;
          r.position = loadLe32(e);
          r.size = int32_t(loadLe32(e + 4));
          r.obType = int32_t(loadLe32(e + 8));
          r.kind = e[12];
          for (int k = 0; k < 4; ++k) r.v[k] = int32_t(loadLe32(e + 16 + 4 * k));
          out.a.own().push_back(r);
        }
      }
      out.a.sync();
      if (!checkEntries(out, first, out.a.size(), stamp, end)) return false;
      done += count;
    }
    if (iniLen != noIni) {
      out.hasIni = true;
      out.iniText.resize(iniLen);
      if (f.directread(fileHeadSize + n * entrySize, out.iniText.data(), iniLen) != iniLen)
        return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto* tail = reinterpret_cast<const uint8_t*>(out.iniText.data());
  sum.blocks(tail, out.iniText.size() & ~size_t(31));
  if (sum.finish(tail + (out.iniText.size() & ~size_t(31)), out.iniText.size() & 31) !=
      loadLe64(h + 72))
    return false;
  ix = std::move(out);
  return true;
}

bool writeIndexFile(const std::string& filename, const Tstamp& stamp, const Tindex& ix) {
  if (!ix.headOk || !ix.error.empty() || ix.a.size() > 0xFFFFFFF0u || ix.iniText.size() >= noIni)
    return false;
  std::vector<uint8_t> data;
  try {
    data.assign(fileHeadSize + ix.a.size() * entrySize + (ix.hasIni ? ix.iniText.size() : 0), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* h = data.data();
  std::memcpy(h, magic, 4);
  storeLe32(h + 4, layoutVersion);
  storeLe64(h + 8, uint64_t(stamp.size));
  storeLe64(h + 16, uint64_t(stamp.mtime));
  storeLe32(h + 24, uint32_t(ix.a.size()));
  storeLe32(h + 28, uint32_t(ix.version));
  storeLe64(h + 32, std::bit_cast<uint64_t>(ix.x1));
  storeLe64(h + 40, std::bit_cast<uint64_t>(ix.y1));
  storeLe64(h + 48, std::bit_cast<uint64_t>(ix.x2));
  storeLe64(h + 56, std::bit_cast<uint64_t>(ix.y2));
  storeLe32(h + 64, ix.hasIni ? uint32_t(ix.iniText.size()) : noIni);
  uint8_t* e = h + fileHeadSize;
  for (const DraRecord& r : ix.a) {
    storeLe32(e, r.position);
    storeLe32(e + 4, uint32_t(r.size));
    storeLe32(e + 8, uint32_t(r.obType));
    e[12] = r.kind;
    for (int k = 0; k < 4; ++k) storeLe32(e + 16 + 4 * k, uint32_t(r.v[k]));
    e += entrySize;
  }
  if (ix.hasIni) std::memcpy(e, ix.iniText.data(), ix.iniText.size());
  storeLe64(h + 72, indexFileChecksum(h, h + fileHeadSize, data.size() - fileHeadSize));

  // Written under a name of its own and moved into place, so that a reader
  // never sees half a file and two writers never mix their bytes.
  platform::TsaveFile out;
  std::string why;
  if (!out.begin(indexFileName(filename), why) || !out.write(data.data(), data.size(), why))
    return false;
  // The drawing must still be the one indexed: a writer that replaced it
  // meanwhile would otherwise get our stale index under its stamp.
  Tstamp now;
  if (!fileStamp(filename, now) || now.size != stamp.size || now.mtime != stamp.mtime) return false;
  if (!out.commit(why)) return false;
  return true;
}

void indexFile(Treadstream& f, const std::string& filename, Tindex& ix) {
  Tstamp stamp;
  // The stamp must describe the bytes the stream reads: a file replaced after
  // the stream opened it has another size or time, or is caught by the
  // entries' check against the stream's size.
  const bool stamped = fileStamp(filename, stamp) && stamp.size == f.size();
  if (stamped && f.size() >= indexMinBytes && readIndexFile(filename, stamp, ix)) return;
  buildIndex(f, ix);
  if (stamped && f.size() >= indexMinBytes && ix.headOk && ix.error.empty())
    writeIndexFile(filename, stamp, ix);
}

} // namespace dra

void TdraEntries::clear() {
  fown.clear();
  fkeep.reset();
  sync();
}

std::vector<DraRecord>& TdraEntries::own() {
  if (fkeep) {
    fown.assign(fp, fp + fn);
    fkeep.reset();
    sync();
  }
  return fown;
}

void TdraEntries::view(const DraRecord* p, size_t n,
                       std::shared_ptr<const platform::TmappedFile> map) {
  fown.clear();
  fkeep = std::move(map);
  fp = p;
  fn = n;
}

void TdraEntries::release(size_t upTo) const {
  if (!fkeep) return;
  const size_t at = size_t(reinterpret_cast<const uint8_t*>(fp) - fkeep->data());
  fkeep->release(at, std::min(upTo, fn) * sizeof(DraRecord));
}

TdraEntries& TdraEntries::operator=(const TdraEntries& o) {
  if (this == &o) return *this;
  fown = o.fown;
  fkeep = o.fkeep;
  if (fkeep) {
    fp = o.fp;
    fn = o.fn;
  } else {
    sync();
  }
  return *this;
}

TdraEntries& TdraEntries::operator=(TdraEntries&& o) noexcept {
  if (this == &o) return *this;
  fown = std::move(o.fown);
  fkeep = std::move(o.fkeep);
  if (fkeep) {
    fp = o.fp;
    fn = o.fn;
  } else {
    sync();
  }
  o.fown.clear();
  o.fkeep.reset();
  o.sync();
  return *this;
}

} // namespace korvane
