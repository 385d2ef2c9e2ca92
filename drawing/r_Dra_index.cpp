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

// The first 72 bytes of an index file's head (the checksum is left 0).
void putIndexHead(uint8_t* h, const Tstamp& stamp, uint64_t n, int32_t version, double x1,
                  double y1, double x2, double y2, uint32_t iniLen) {
  std::memset(h, 0, fileHeadSize);
  std::memcpy(h, magic, 4);
  storeLe32(h + 4, layoutVersion);
  storeLe64(h + 8, uint64_t(stamp.size));
  storeLe64(h + 16, uint64_t(stamp.mtime));
  storeLe32(h + 24, uint32_t(n));
  storeLe32(h + 28, uint32_t(version));
  storeLe64(h + 32, std::bit_cast<uint64_t>(x1));
  storeLe64(h + 40, std::bit_cast<uint64_t>(y1));
  storeLe64(h + 48, std::bit_cast<uint64_t>(x2));
  storeLe64(h + 56, std::bit_cast<uint64_t>(y2));
  storeLe32(h + 64, iniLen);
}

// The checksum's state after the head, ready for the bytes after byte 80.
Tsum headSum(const uint8_t* h) {
  Tsum first(0);
  first.blocks(h, 64);
  return Tsum(first.finish(h + 64, 8));
}

// `count` entries as the index file holds them, entrySize bytes each.
void putEntries(uint8_t* e, const DraRecord* r, size_t count) {
  for (size_t i = 0; i < count; ++i, e += entrySize) {
    storeLe32(e, r[i].position);
    storeLe32(e + 4, uint32_t(r[i].size));
    storeLe32(e + 8, uint32_t(r[i].obType));
    e[12] = r[i].kind;
    e[13] = e[14] = e[15] = 0;
    for (int k = 0; k < 4; ++k) storeLe32(e + 16 + 4 * k, uint32_t(r[i].v[k]));
  }
}

// Entries encoded, checksummed and written a piece at a time.
constexpr size_t writePiece = 32768; // entries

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
  const size_t n = ix.a.size();
  const size_t iniBytes = ix.hasIni ? ix.iniText.size() : 0;
  const auto* ini = reinterpret_cast<const uint8_t*>(ix.iniText.data());
  uint8_t h[fileHeadSize];
  putIndexHead(h, stamp, n, ix.version, ix.x1, ix.y1, ix.x2, ix.y2,
               ix.hasIni ? uint32_t(iniBytes) : noIni);
  std::vector<uint8_t> piece;
  try {
    piece.resize(std::min(n, writePiece) * entrySize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The checksum in a first pass over the entries, so that the head can be
  // written first and the entries after it, a piece at a time, with no copy
  // of the whole file.
  Tsum sum = headSum(h);
  for (size_t done = 0; done < n;) {
    const size_t count = std::min(writePiece, n - done);
    putEntries(piece.data(), ix.a.data() + done, count);
    sum.blocks(piece.data(), count * entrySize);
    done += count;
  }
  sum.blocks(ini, iniBytes & ~size_t(31));
  storeLe64(h + 72, sum.finish(ini + (iniBytes & ~size_t(31)), iniBytes & 31));

  // Written under a name of its own and moved into place, so that a reader
  // never sees half a file and two writers never mix their bytes.
  platform::TsaveFile out;
  std::string why;
  if (!out.begin(indexFileName(filename), why) || !out.write(h, fileHeadSize, why)) return false;
  for (size_t done = 0; done < n;) {
    const size_t count = std::min(writePiece, n - done);
    putEntries(piece.data(), ix.a.data() + done, count);
    if (!out.write(piece.data(), count * entrySize, why)) return false;
    done += count;
  }
  if (iniBytes > 0 && !out.write(ini, iniBytes, why)) return false;
  // The drawing must still be the one indexed: a writer that replaced it
  // meanwhile would otherwise get our stale index under its stamp.
  Tstamp now;
  if (!fileStamp(filename, now) || now.size != stamp.size || now.mtime != stamp.mtime) return false;
  if (!out.commit(why)) return false;
  return true;
}

TindexSpill::TindexSpill(const std::string& drawing) : fdrawing(drawing) {}

TindexSpill::~TindexSpill() = default;

void TindexSpill::fail() {
  ffailed = true;
  fout.reset();
  fsave.reset(); // removes the temporary file
  std::vector<uint8_t>().swap(fwaiting);
  std::string().swap(finiText);
}

bool TindexSpill::open() {
  fsave = std::make_unique<platform::TsaveFile>();
  std::string why;
  if (!fsave->begin(indexFileName(fdrawing), why)) return false;
  fout = std::make_unique<TwriteStream>(fsave->path());
  // Pieces of a megabyte reach the file: the stream's buffer is allocated
  // larger, but only this much of it is ever touched.
  fout->bufsize = std::min<uint32_t>(fout->bufsize, 1u << 20);
  const uint8_t head[fileHeadSize] = {}; // written at finish
  if (!fout->opened() || !fout->write(head, fileHeadSize) ||
      !fout->write(fwaiting.data(), uint32_t(fwaiting.size())))
    return false;
  std::vector<uint8_t>().swap(fwaiting);
  return true;
}

void TindexSpill::add(const uint8_t* rec, size_t size, uint64_t position) {
  // The walk starts after the file head.
  if (ffailed || position == 0) return;
  if (size < size_t(headSize) || fcount >= 0xFFFFFFF0u || position > maxFileSize) return fail();
  // The entry as the walk of the finished drawing makes it (buildIndex).
  DraRecord e;
  e.position = uint32_t(position);
  e.size = loadLeI32(rec + 2);
  e.obType = draKindType(rec[1]);
  e.kind = rec[1];
  if (e.size < headSize || size_t(e.size) != size) return fail();
  try {
    if (rec[1] == o_version) fversion = rec[10];
    if (isObjectType(e.obType)) {
      for (int k = 0; k < 4; ++k) e.v[k] = loadLeI32(rec + 6 + 4 * k);
    } else if (e.obType == o_attribute && e.size >= headSize + 16) {
      const uint8_t* t = rec + headSize;
      if (loadLeI32(t + 8) == 2) e.v[0] = loadLeI32(t + 12);
      if (loadLeI32(t) == 10) e.v[1] = loadLeI32(t + 4);
    } else if (e.obType == o_ini && e.size >= headSize + 4) {
      if (size_t(e.size) - 28 >= noIni) return fail();
      finiText.assign(reinterpret_cast<const char*>(rec + 28), size_t(e.size) - 28);
      fhasIni = true;
    }
    uint8_t entry[entrySize];
    putEntries(entry, &e, 1);
    ++fcount;
    if (fout) {
      if (!fout->write(entry, entrySize)) return fail();
      return;
    }
    fwaiting.insert(fwaiting.end(), entry, entry + entrySize);
    // Into the file once the drawing is large enough to be indexed.
    if (int64_t(position + size) >= indexMinBytes && !open()) return fail();
  } catch (const std::bad_alloc&) {
    fail();
  }
}

bool TindexSpill::finish(const int32_t head[4]) {
  Tstamp stamp;
  if (ffailed || !fileStamp(fdrawing, stamp) || stamp.size < indexMinBytes) {
    fail();
    return false;
  }
  try {
    if (!fout && !open()) {
      fail();
      return false;
    }
    const size_t iniBytes = fhasIni ? finiText.size() : 0;
    const auto* ini = reinterpret_cast<const uint8_t*>(finiText.data());
    uint8_t h[fileHeadSize];
    putIndexHead(h, stamp, fcount, fversion, head[0] / 100.0, head[1] / 100.0, head[2] / 100.0,
                 head[3] / 100.0, fhasIni ? uint32_t(iniBytes) : noIni);
    // The entries read back once for the checksum, a piece at a time.
    Tsum sum = headSum(h);
    if (!fout->commit()) {
      fail();
      return false;
    }
    {
      Treadstream back(fsave->path());
      std::vector<uint8_t> piece(size_t(std::min<uint64_t>(fcount, writePiece)) * entrySize);
      for (uint64_t done = 0; done < fcount;) {
        const uint32_t bytes = uint32_t(std::min<uint64_t>(writePiece, fcount - done) * entrySize);
        if (back.directread(fileHeadSize + done * entrySize, piece.data(), bytes) != bytes) {
          fail();
          return false;
        }
        sum.blocks(piece.data(), bytes);
        done += bytes / entrySize;
      }
    }
    sum.blocks(ini, iniBytes & ~size_t(31));
    storeLe64(h + 72, sum.finish(ini + (iniBytes & ~size_t(31)), iniBytes & 31));
    if ((iniBytes > 0 && !fout->write(ini, uint32_t(iniBytes))) || !fout->setPos(0) ||
        !fout->write(h, fileHeadSize) || !fout->close()) {
      fail();
      return false;
    }
    fout.reset();
    // The drawing must still be the one indexed.
    Tstamp now;
    std::string why;
    if (!fileStamp(fdrawing, now) || now.size != stamp.size || now.mtime != stamp.mtime ||
        !fsave->commit(why)) {
      fail();
      return false;
    }
  } catch (const std::bad_alloc&) {
    fail();
    return false;
  }
  fsave.reset();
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
