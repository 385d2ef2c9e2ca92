#pragma once
// Helpers shared by the drawing-file writer, readers and scanners: the
// six-byte real, record assembly and bounds-checked record reading, the
// system code page, the index walk and the decoding of object and attribute
// records. Not part of the public interface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Dra.h"
#include "platform/core/byte_order.h"

namespace korvane {

class Treadstream;

namespace dra {

constexpr uint8_t marker = 0xF0;
constexpr int32_t headSize = 24;
constexpr int32_t kind_filehead = 8;
constexpr int32_t kind_multiline = 11;
constexpr uint32_t maxFileSize = 0x7FFFFFFF; // positions are stored as int32

// Record kinds that hold an object: points, lines, polygons, multilines, texts.
inline bool isObjectType(int32_t t) {
  return t == o_point || t == o_line || t == o_polyGon || t == o_multiline || t == o_text;
}

// Whether an object record's bounds touch or overlap the box, given with
// bx1 <= bx2 and by1 <= by2.
inline bool boundsTouch(const DraRecord& e, double bx1, double by1, double bx2, double by2) {
  return !(e.x2() < bx1 || e.x1() > bx2 || e.y2() < by1 || e.y1() > by2);
}

// boundsTouch for many entries against one box, on the hundredths the entries
// hold: the box's edges are turned once into the integer limits at which each
// of boundsTouch's four tests changes, so an entry is tested with four integer
// comparisons and no division, with the same result as boundsTouch.
class TboxTest {
public:
  TboxTest(double bx1, double by1, double bx2, double by2)
      : x1(least(bx1)), y1(least(by1)), x2(most(bx2)), y2(most(by2)) {}
  bool touches(const DraRecord& e) const {
    return e.v[2] >= x1 && e.v[0] <= x2 && e.v[3] >= y1 && e.v[1] <= y2;
  }

private:
  // The least v of int32 range (or one past it) with !(v / 100.0 < b).
  static int64_t least(double b) {
    constexpr int64_t lo = INT32_MIN, hi = int64_t(INT32_MAX) + 1;
    if (b != b) return lo; // NaN: no test fails
    int64_t v = b * 100 <= double(lo) ? lo : b * 100 >= double(hi) ? hi : int64_t(b * 100);
    while (v > lo && !(double(v - 1) / 100.0 < b)) --v;
    while (v < hi && double(v) / 100.0 < b) ++v;
    return v;
  }
  // The greatest v of int32 range (or one before it) with !(v / 100.0 > b).
  static int64_t most(double b) {
    constexpr int64_t lo = int64_t(INT32_MIN) - 1, hi = INT32_MAX;
    if (b != b) return hi;
    int64_t v = b * 100 <= double(lo) ? lo : b * 100 >= double(hi) ? hi : int64_t(b * 100);
    while (v < hi && !(double(v + 1) / 100.0 > b)) ++v;
    while (v > lo && double(v) / 100.0 > b) --v;
    return v;
  }
  int64_t x1, y1, x2, y2;
};

// Six-byte real (bytes 0..5): byte 0 the exponent biased by 129 (0: the value
// 0); bytes 1..5 a 39-bit fraction, least significant byte first, ending in
// the low 7 bits of byte 5; the top bit of byte 5 the sign.
// Value = (-1)^s * 2^(e-129) * (1 + f/2^39).
// Encodes `v` rounded to 39 fraction bits (halves up); magnitudes below
// 2^-128 give 0. False for magnitudes of 2^127 or more and for NaN.
bool real48Encode(double v, uint8_t out[6]);
double real48Decode(const uint8_t in[6]);

// Little-endian record assembly: the shared appender's numbers and bytes,
// and the drawing file's own six-byte reals and UTF-16 texts.
class Tbytes : public TbyteAppender {
public:
  explicit Tbytes(std::vector<uint8_t>& target) : TbyteAppender(target) {}
  // Throws std::overflow_error for a value the format cannot hold.
  void real48(double d);
  // int32 count of UTF-16 code units, then the units.
  void text16(const std::string& utf8);
  // Rewrites 4 bytes already appended; nothing when they lie past the end.
  void put32At(size_t at, uint32_t x) { patch32(at, x); }
};

// Bounds-checked little-endian reading of one record (the shared reader: a
// read past the end gives 0 and clears ok), with the drawing file's six-byte
// reals and UTF-16 texts.
class Treader : public TbyteReader {
public:
  Treader(const uint8_t* data, size_t size) : TbyteReader(data, size) {}
  double real48();
  // int32 count of UTF-16 code units, then the units, as UTF-8.
  std::string text16();
};

// Windows-1252, the system code page of drawing-file captions and ids.
std::string utf8ToSystem(const std::string& s);
std::string systemToUtf8(const std::string& s);
// UTF-16 code units of UTF-8 text (invalid bytes read as U+FFFD).
std::u16string utf8ToUtf16(const std::string& s);
std::string utf16ToUtf8(const std::u16string& s);

// Hundredths of a world unit in record heads: truncated toward zero, clamped
// to int32.
int32_t hundredths(double v);

// The whole index of a file, built by one walk over the record heads.
// What identifies one version of a drawing file.
struct Tstamp {
  int64_t size = 0;  // bytes
  int64_t mtime = 0; // modification time, ns since the file clock's epoch
};
struct Tindex {
  TdraEntries a;
  std::vector<uint32_t> obList;
  int32_t version = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t polyCnt = 0, lineCnt = 0, pointCnt = 0, textCnt = 0;
  bool headOk = false; // the file head was read and is a drawing file's
  bool hasIni = false;
  std::string iniText; // the settings record's text from byte 28
  std::string error;   // why the walk stopped early; empty when it reached the end
  // An index file opened by its head alone (openIndexFile): the entries are
  // shown but not yet checked, obList is empty, and the counts and objects
  // are the head's until checkIndexEntries.
  bool unchecked = false;
  uint32_t objects = 0;    // the head's count of object entries
  uint64_t entriesSum = 0; // the head's checksum of the entries
  Tstamp stamp;            // the drawing's stamp when indexed
};
// Sequential reading in large blocks straight from the file (positioned
// reads, so the stream's own read position and buffer are left alone).
class Tblocks {
public:
  // `block`: bytes read at a time (a record longer than that is read whole).
  explicit Tblocks(Treadstream& file, uint32_t block = 4u << 20);
  ~Tblocks();
  Tblocks(const Tblocks&) = delete;
  Tblocks& operator=(const Tblocks&) = delete;
  // `count` bytes at `position`, valid until the next call; none when the
  // file ends before them.
  const uint8_t* view(uint64_t position, uint32_t count) {
    if (holds(position, count)) return fdata + (position - fstart);
    return load(position, count);
  }
  // Whether view would answer from the block held, without reading.
  bool holds(uint64_t position, uint32_t count) const {
    return position >= fstart && position - fstart <= fhave && count <= fhave - (position - fstart);
  }
  int64_t size() const { return fsize; }
  // For one pass through the file in order: from now on a second thread
  // reads the block after the one held while the caller works on it. What
  // view answers is unchanged. On one core, reads stay as before.
  void readAhead();

private:
  struct Tahead;
  // view when the bytes are not in the buffer: reads the block at `position`.
  const uint8_t* load(uint64_t position, uint32_t count);
  // The block read ahead when it holds the `count` bytes at `position`
  // (with the tail of the block held, copied in front of it); else none.
  const uint8_t* takeAhead(uint64_t position, uint32_t count);
  Treadstream& f;
  std::unique_ptr<uint8_t[]> buf;
  const uint8_t* fdata = nullptr; // the block held: in buf or a block read ahead
  uint32_t fcap = 0;              // bytes buf holds room for
  uint32_t fblock;                // bytes read at a time
  uint64_t fstart = 0;            // file position of fdata[0]
  uint32_t fhave = 0;             // valid bytes at fdata
  int64_t fsize = 0;              // the file's size
  std::unique_ptr<Tahead> ahead;
};

// Walks the file from offset 24 and indexes every record (the trailing tags of
// older attribute records counted into their entry). A head shorter than 24
// bytes or reaching past the end ends the walk with `error` set.
void buildIndex(Treadstream& f, Tindex& ix);
void buildIndex(Tblocks& f, Tindex& ix);

// The index kept beside a drawing file, "<name>.kvx" (layout in
// r_Dra_index.cpp). Only drawings of at least indexMinBytes get one: smaller
// files are walked in a few milliseconds (tests lower it).
inline int64_t indexMinBytes = 4 << 20;
// The drawing's stamp; false when it cannot be read.
bool fileStamp(const std::string& filename, Tstamp& stamp);
std::string indexFileName(const std::string& filename);
// The checksums an index file stores at bytes 96 (of its bytes 0..95 at
// `head` and of the `n` bytes of settings text at `ini`) and 88 (of the `n`
// bytes of its entries).
uint64_t indexHeadChecksum(const uint8_t* head, const uint8_t* ini, size_t n);
uint64_t indexEntriesChecksum(const uint8_t* entries, size_t n);
// Fills `ix` from the index file of `filename` when it exists, matches
// `stamp` and is whole and consistent; false (ix untouched) otherwise.
bool readIndexFile(const std::string& filename, const Tstamp& stamp, Tindex& ix);
// readIndexFile checking only what opening needs: the head, its checksum
// with the settings text, the stamp and the file's length. Entries read in
// place are left unchecked (ix.unchecked) for checkIndexEntries, which must
// pass before any entry is used.
bool openIndexFile(const std::string& filename, const Tstamp& stamp, Tindex& ix);
// Checks the unchecked entries of `ix` against their checksum, the drawing
// at `stamp` and the head's counts, and fills the object list; false (ix
// untouched) when they fail: the index must then be walked again.
bool checkIndexEntries(Tindex& ix, const Tstamp& stamp);
// Replaces the index file of `filename` with `ix`, a complete walk of the
// drawing as it is at `stamp`; false, nothing left behind, when it cannot be
// written or the drawing changed meanwhile.
bool writeIndexFile(const std::string& filename, const Tstamp& stamp, const Tindex& ix);
// The index of the drawing open in `f`: from its index file when that is
// valid, else by buildIndex, then written to the index file for next time.
// `lazy`: an index file is opened by openIndexFile, its entries unchecked.
void indexFile(Treadstream& f, const std::string& filename, Tindex& ix, bool lazy = false);

// The index file of a drawing being written, made from the records as they
// are written, so that finishing a large drawing never holds its whole index:
// the entries go to the index's temporary file as they come (while the
// drawing is below indexMinBytes they wait in memory), and finish reads them
// back once for the checksum. The bytes are those writeIndexFile writes for
// the walk of the finished drawing.
class TindexSpill {
public:
  // For the drawing being written to `drawing`.
  explicit TindexSpill(const std::string& drawing);
  ~TindexSpill(); // an unfinished index file is removed
  TindexSpill(const TindexSpill&) = delete;
  TindexSpill& operator=(const TindexSpill&) = delete;
  // The whole record at `rec` (`size` bytes, head included), written at
  // `position` of the drawing, right after the record added before it.
  void add(const uint8_t* rec, size_t size, uint64_t position);
  // Writes the index file of the drawing, now closed and complete, whose file
  // head holds the bounds `head` (hundredths, as at bytes 6..21). False,
  // nothing left behind, when the drawing is below indexMinBytes, a step
  // failed or the drawing changed meanwhile.
  bool finish(const int32_t head[4]);

private:
  bool open(); // the temporary file, with the entries waiting in memory
  void fail();
  std::string fdrawing;
  std::unique_ptr<platform::TsaveFile> fsave;
  std::unique_ptr<TwriteStream> fout;
  std::vector<uint8_t> fwaiting; // encoded entries not yet in the file
  uint64_t fcount = 0;           // entries added
  uint32_t fcounts[5] = {};      // objects, polygons, lines, points, texts among them
  int32_t fversion = 0;
  bool fhasIni = false;
  std::string finiText;
  bool ffailed = false;
};

// Steps over the tags 59, 62 and 63 that older files put after an attribute
// record's declared end, from `pos` up to the next record marker; `extra`
// gets the bytes stepped over. False when other bytes stand there.
bool skipTrailingTags(Tblocks& f, int64_t& pos, int64_t size, int64_t& extra);

// Point entries from the reader's offset `at`, `n` entries of 13 bytes, into
// parts (0x80 ends a part unless last, 0x40 entries skipped); `closeRings`
// closes every part. False when the entries run past the data.
bool readGeometry(Treader& r, size_t at, int64_t n, bool closeRings, TpolyXyValues& xy);

// Advises the kernel to back the whole 2 MiB pages inside [p, p + bytes) with
// huge pages, so filling a large index faults once per 2 MiB instead of once
// per 4 KiB. A hint only: does nothing for small blocks or where unsupported.
void adviseHugePages(const void* p, size_t bytes);
// Reserves room for `n` elements in `v` and advises huge pages for it.
template <class T> void reserveLarge(std::vector<T>& v, size_t n) {
  v.reserve(n);
  adviseHugePages(v.data(), v.capacity() * sizeof(T));
}
inline void reserveLarge(TdraEntries& v, size_t n) {
  reserveLarge(v.own(), n);
  v.sync();
}

// Reads `size` bytes at `position` into `out`; false when the file is short.
bool readAt(Treadstream& f, uint64_t position, uint32_t size, std::vector<uint8_t>& out);

// Decoding rules that differ between callers.
struct TdecodeOptions {
  int32_t version = dra_version;
  bool barCaptions = true; // captions: CR to '|', LF removed
};

// Horizontal and vertical justification from a label justification, the one
// rule for every reader: 0 -> 0, 2 -> 2, 3, 5, 6 -> 32, others 6; vertical 24
// for texts of files before version 5, else 6.
void justifyFromLabel(Tgob& ob, int32_t labelJustify, int32_t version);

// Decodes an object record (`rec`, head included) of index entry `e` into
// `ob`, which is cleared first. `withAttributes`: caption and id come from the
// attribute record that follows, not from the object record. False when the
// record does not hold what its head says (the object is then partly filled).
bool decodeObject(const uint8_t* rec, size_t size, const DraRecord& e, bool withAttributes,
                  const TdecodeOptions& opt, Tgob& ob);
// Applies an attribute record (head included, trailing tags counted in its
// size). False when a value runs past the record.
bool decodeAttributes(const uint8_t* rec, size_t size, const TdecodeOptions& opt, Tgob& ob);

// Merges the "symbols" section of embedded settings into the program-wide store.
void mergeSymbols(TZQini& ini);

} // namespace dra
} // namespace korvane
