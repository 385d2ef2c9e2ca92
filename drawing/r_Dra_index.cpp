// The index file kept beside a drawing file ("<name>.dra.kvx"): indexFile,
// readIndexFile, openIndexFile, checkIndexEntries, writeIndexFile,
// indexFileName, fileStamp; TdraEntries.
//
// Walking the record heads of a large drawing file means reading the whole
// file; the index file holds the result of that walk so that opening reads
// one small file instead. It is a cache: it is trusted only when its stamp
// (the drawing's size and modification time) matches the drawing and its
// checksums match its bytes, and is otherwise ignored and written again.
// The drawing file itself is never changed. The head and the settings text
// carry a checksum of their own, so that an open can answer the count, the
// bounds and the settings from the head alone; the entries' checksum and
// their order and ranges are checked before the first entry is used.
//
// Layout, little-endian:
//   0   char[4]  "KVX1"
//   4   uint32   layout version (2)
//   8   int64    the drawing's size, bytes
//   16  int64    the drawing's modification time, ns since the file clock's epoch
//   24  uint32   n: index entries
//   28  int32    the drawing's format version (0: no version record)
//   32  double   x1, y1, x2, y2: the file head's bounds, world units
//   64  uint32   iniLen: settings text bytes; 0xFFFFFFFF: no settings record
//   68  uint32   entries that are objects
//   72  uint32   polygons, lines (and multilines), points, texts among them
//   88  uint64   checksum of the n entries (bytes 104 .. 104 + 32n)
//   96  uint64   checksum of bytes 0..95 and of the settings text
//   104 n entries of 32 bytes: uint32 position, int32 size, int32 type code,
//       uint8 kind, 3 bytes 0, int32 v[4] (as DraRecord holds them)
//   104 + 32n    iniLen bytes of settings text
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
constexpr uint32_t layoutVersion = 2;
constexpr size_t fileHeadSize = 104;
constexpr size_t headSumBytes = 96; // the head bytes under the head's checksum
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

// The first 96 bytes of an index file's head (the checksums are left 0).
void putIndexHead(uint8_t* h, const Tstamp& stamp, uint64_t n, int32_t version, double x1,
                  double y1, double x2, double y2, uint32_t iniLen, const uint32_t counts[5]) {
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
  for (int k = 0; k < 5; ++k) storeLe32(h + 68 + 4 * k, counts[k]);
}

// The checksum of `n` bytes at p, taken whole.
uint64_t sumOf(uint64_t seed, const uint8_t* p, size_t n) {
  Tsum sum(seed);
  sum.blocks(p, n & ~size_t(31));
  return sum.finish(p + (n & ~size_t(31)), n & 31);
}

// Stores the entries' checksum and the head's own (over bytes 0..95 and the
// `iniBytes` of settings text at ini).
void sealHead(uint8_t* h, uint64_t entriesSum, const uint8_t* ini, size_t iniBytes) {
  storeLe64(h + 88, entriesSum);
  storeLe64(h + 96, indexHeadChecksum(h, ini, iniBytes));
}

// The counts of an index as the head holds them: objects, polygons, lines,
// points, texts.
void countsOf(const Tindex& ix, uint32_t c[5]) {
  c[0] = uint32_t(ix.obList.size());
  c[1] = ix.polyCnt, c[2] = ix.lineCnt, c[3] = ix.pointCnt, c[4] = ix.textCnt;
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

// Where an entry of type `obType` counts among the head's counts (1
// polygons, 2 lines and multilines, 3 points, 4 texts); 0 for no object.
int countSlot(int32_t obType) {
  switch (obType) {
  case o_polyGon:
    return 1;
  case o_line:
  case o_multiline:
    return 2;
  case o_point:
    return 3;
  case o_text:
    return 4;
  default:
    return 0;
  }
}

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
    switch (countSlot(r.obType)) {
    case 1:
      ++out.polyCnt;
      break;
    case 2:
      ++out.lineCnt;
      break;
    case 3:
      ++out.pointCnt;
      break;
    case 4:
      ++out.textCnt;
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
// length and the head's values (counts included). The head's checksum is
// checked by the caller, with the settings text.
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
  out.objects = loadLe32(h + 68);
  out.polyCnt = loadLe32(h + 72);
  out.lineCnt = loadLe32(h + 76);
  out.pointCnt = loadLe32(h + 80);
  out.textCnt = loadLe32(h + 84);
  out.entriesSum = loadLe64(h + 88);
  return out.objects <= n;
}

// The entries of `ix` checked in pieces of `piece` from `done` on, each piece
// summed into `sum` and checked against the drawing while it is in the cache.
bool sumAndCheck(Tindex& ix, Tsum& sum, const Tstamp& stamp, uint64_t& end, size_t done,
                 size_t last) {
  constexpr size_t piece = 1024; // entries
  const auto* bytes = reinterpret_cast<const uint8_t*>(ix.a.data());
  while (done < last) {
    const size_t count = std::min(piece, last - done);
    sum.blocks(bytes + done * entrySize, count * entrySize);
    if (!checkEntries(ix, done, done + count, stamp, end)) return false;
    done += count;
  }
  return true;
}

// What reading an index file in place came to.
enum class Tmapped { ok, bad, cannotMap };

// openIndexFile reading the head in place from the mapped file and showing
// the entries where they lie, unchecked (nothing copied, nothing filled).
// `cannotMap` when the file cannot be mapped (the caller then reads it).
// `whole`: every page is mapped in one call, for a caller that reads them
// all at once; otherwise pages are read as the entries are first used.
Tmapped mapIndexHead(const std::string& filename, const Tstamp& stamp, Tindex& ix, bool whole) {
  auto map = std::make_shared<platform::TmappedFile>();
  if (!map->open(indexFileName(filename), whole)) return Tmapped::cannotMap;
  const uint8_t* h = map->data();
  const size_t size = map->size();
  Tindex out;
  uint64_t n = 0;
  uint32_t iniLen = 0;
  if (size < fileHeadSize || !readIndexHead(h, size, stamp, n, iniLen, out)) return Tmapped::bad;
  const uint64_t iniBytes = iniLen == noIni ? 0 : iniLen;
  const uint8_t* tail = h + fileHeadSize + n * entrySize;
  if (indexHeadChecksum(h, tail, size_t(iniBytes)) != loadLe64(h + 96)) return Tmapped::bad;
  try {
    if (iniLen != noIni) {
      out.hasIni = true;
      out.iniText.assign(reinterpret_cast<const char*>(tail), iniLen);
    }
  } catch (const std::bad_alloc&) {
    return Tmapped::bad;
  }
  out.a.view(reinterpret_cast<const DraRecord*>(h + fileHeadSize), size_t(n), map);
  out.unchecked = true;
  ix = std::move(out);
  return Tmapped::ok;
}

} // namespace

uint64_t indexHeadChecksum(const uint8_t* head, const uint8_t* ini, size_t n) {
  Tsum sum(sumOf(0, head, headSumBytes));
  sum.blocks(ini, n & ~size_t(31));
  return sum.finish(ini + (n & ~size_t(31)), n & 31);
}

uint64_t indexEntriesChecksum(const uint8_t* entries, size_t n) {
  return sumOf(1, entries, n);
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

bool checkIndexEntries(Tindex& ix, const Tstamp& stamp) {
  if (!ix.unchecked) return true;
  Tindex out;
  out.a = ix.a;
  try {
    reserveLarge(out.obList, size_t(ix.objects));
    Tsum sum(1);
    uint64_t end = headSize;
    if (!sumAndCheck(out, sum, stamp, end, 0, out.a.size())) return false;
    // Whole entries only: nothing is left for finish.
    if (sum.finish(nullptr, 0) != ix.entriesSum) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (out.obList.size() != ix.objects || out.polyCnt != ix.polyCnt || out.lineCnt != ix.lineCnt ||
      out.pointCnt != ix.pointCnt || out.textCnt != ix.textCnt)
    return false;
  ix.obList = std::move(out.obList);
  ix.unchecked = false;
  return true;
}

bool openIndexFile(const std::string& filename, const Tstamp& stamp, Tindex& ix) {
  if constexpr (sameLayout) {
    const Tmapped m = mapIndexHead(filename, stamp, ix, false);
    if (m != Tmapped::cannotMap) return m == Tmapped::ok;
  }
  return readIndexFile(filename, stamp, ix);
}

bool readIndexFile(const std::string& filename, const Tstamp& stamp, Tindex& ix) {
  if constexpr (sameLayout) {
    Tindex out;
    const Tmapped m = mapIndexHead(filename, stamp, out, true);
    if (m == Tmapped::bad || (m == Tmapped::ok && !checkIndexEntries(out, stamp))) return false;
    if (m == Tmapped::ok) {
      ix = std::move(out);
      return true;
    }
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
  const Tindex head = out;
  Tsum sum(1);
  try {
    if (iniLen != noIni) {
      out.hasIni = true;
      out.iniText.resize(iniLen);
      if (f.directread(fileHeadSize + n * entrySize, out.iniText.data(), iniLen) != iniLen)
        return false;
    }
    if (indexHeadChecksum(h, reinterpret_cast<const uint8_t*>(out.iniText.data()),
                          out.iniText.size()) != loadLe64(h + 96))
      return false;
    out.polyCnt = out.lineCnt = out.pointCnt = out.textCnt = 0;
    reserveLarge(out.a, size_t(n));
    reserveLarge(out.obList, size_t(head.objects));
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
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (sum.finish(nullptr, 0) != head.entriesSum || out.obList.size() != head.objects ||
      out.polyCnt != head.polyCnt || out.lineCnt != head.lineCnt || out.pointCnt != head.pointCnt ||
      out.textCnt != head.textCnt)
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
  uint32_t counts[5];
  countsOf(ix, counts);
  putIndexHead(h, stamp, n, ix.version, ix.x1, ix.y1, ix.x2, ix.y2,
               ix.hasIni ? uint32_t(iniBytes) : noIni, counts);
  std::vector<uint8_t> piece;
  try {
    piece.resize(std::min(n, writePiece) * entrySize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The checksum in a first pass over the entries, so that the head can be
  // written first and the entries after it, a piece at a time, with no copy
  // of the whole file.
  Tsum sum(1);
  for (size_t done = 0; done < n;) {
    const size_t count = std::min(writePiece, n - done);
    putEntries(piece.data(), ix.a.data() + done, count);
    sum.blocks(piece.data(), count * entrySize);
    done += count;
  }
  sealHead(h, sum.finish(nullptr, 0), ini, iniBytes);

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
    if (const int k = countSlot(e.obType)) ++fcounts[0], ++fcounts[k];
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
                 head[3] / 100.0, fhasIni ? uint32_t(iniBytes) : noIni, fcounts);
    // The entries read back once for the checksum, a piece at a time.
    Tsum sum(1);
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
    sealHead(h, sum.finish(nullptr, 0), ini, iniBytes);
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

void indexFile(Treadstream& f, const std::string& filename, Tindex& ix, bool lazy) {
  Tstamp stamp;
  // The stamp must describe the bytes the stream reads: a file replaced after
  // the stream opened it has another size or time, or is caught by the
  // entries' check against the stream's size.
  const bool stamped = fileStamp(filename, stamp) && stamp.size == f.size();
  ix.stamp = stamp;
  if (stamped && f.size() >= indexMinBytes &&
      (lazy ? openIndexFile(filename, stamp, ix) : readIndexFile(filename, stamp, ix))) {
    ix.stamp = stamp;
    return;
  }
  buildIndex(f, ix);
  ix.stamp = stamp;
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
