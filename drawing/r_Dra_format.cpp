// Drawing-file format helpers: six-byte reals, byte assembly and reading,
// code-page and UTF-16 conversion, the index walk and record decoding shared
// by TreadDra2 and TfastDra.
//
// Record head (24 bytes, little-endian):
//   0 byte 0xF0 | 1 byte kind | 2 int32 length (head included, >= 24)
//   6,10,14,18 int32 min x, min y, max x, max y in hundredths
//   22 uint16 object records: point-entry offset from byte 24;
//      file head: object count mod 65536
// Point entry (13 bytes): six-byte x, six-byte y, flags (0x80 ends a part
// unless last, 0x40 no point). Label block (13 bytes): int32 labelx*100,
// int32 labely*100, int16 -labelRotation*10, byte labelJustify,
// byte labelFactor*100, byte 0x40.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "drawing/r_DataSymbols.h"
#include "drawing/r_Dra_internal.h"
#include "foundation/r_ini.h"
#include "foundation/r_stream.h"
#include "foundation/r_utf8.h"
#include "platform/core/pl_cores.h"
#include "platform/core/pl_memory.h"

namespace korvane {

int32_t draKindType(int32_t kind) {
  switch (kind) {
  case o_version:
    return o_version;
  case ob_point:
  case ob_node:
    return o_point;
  case ob_line:
  case ob_link:
  case ob_dimension:
    return o_line;
  case ob_polygon:
    return o_polyGon;
  case dra::kind_multiline:
    return o_multiline;
  case ob_text:
    return o_text;
  case o_attribute:
    return o_attribute;
  case o_gobattachment:
    return o_gobattachment;
  case o_file:
    return o_file;
  case o_ini:
    return o_ini;
  case o_ini_footer:
    return o_ini_footer;
  case ob_arrow:
    return o_arrow;
  case ob_note:
    return o_note;
  case o_data:
    return o_data;
  default:
    return 0;
  }
}

namespace dra {

bool real48Encode(double v, uint8_t out[6]) {
  std::memset(out, 0, 6);
  if (std::isnan(v)) return false;
  const double m = std::fabs(v);
  if (m < std::ldexp(1.0, -128)) return true;
  if (m >= std::ldexp(1.0, 127)) return false;
  uint64_t bits;
  std::memcpy(&bits, &m, 8);
  int32_t e = int32_t((bits >> 52) & 0x7FF) - 1023 + 129; // normal: m >= 2^-128
  uint64_t f = bits & ((uint64_t(1) << 52) - 1);
  uint64_t f39 = f >> 13;
  if ((f & 0x1FFF) >= 0x1000) ++f39;
  if (f39 >> 39) {
    f39 = 0;
    ++e;
  }
  if (e > 255) return false;
  out[0] = uint8_t(e);
  for (int i = 0; i < 5; ++i) out[1 + i] = uint8_t(f39 >> (8 * i));
  out[5] = uint8_t((out[5] & 0x7F) | (v < 0 ? 0x80 : 0));
  return true;
}

namespace {

// real48Decode, inlined into the loops that read millions of values.
inline double real48Bits(const uint8_t* in) {
  if (in[0] == 0) return 0;
  // The 39-bit fraction becomes the top of a double's 52-bit fraction and the
  // exponent e - 129 is rebiased by 1023: exact for every e from 1 to 255.
  const uint64_t f = loadLe32(in + 1) | (uint64_t(in[5] & 0x7F) << 32);
  const uint64_t bits = (uint64_t(in[5] & 0x80) << 56) | (uint64_t(in[0] + 894) << 52) | (f << 13);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// The code point of the UTF-16 unit at q[i] (`count` units at q,
// little-endian), a surrogate pair joined; i is left on the last unit taken.
inline char32_t utf16Joined(const uint8_t* q, uint32_t count, uint32_t& i) {
  char32_t cp = loadLe16(q + 2 * size_t(i));
  if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < count) {
    const char32_t lo = loadLe16(q + 2 * size_t(i) + 2);
    if (lo >= 0xDC00 && lo < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
      ++i;
    }
  }
  return cp;
}

// UTF-16 code units (`count` at q, little-endian) as UTF-8 into `out`,
// surrogate pairs joined and a lone surrogate as U+FFFD.
void utf16Units(const uint8_t* q, uint32_t count, std::string& out) {
  out.clear();
  uint32_t ascii = 0;
  while (ascii < count && q[2 * ascii + 1] == 0 && q[2 * ascii] < 0x80) ++ascii;
  out.resize(ascii);
  for (uint32_t i = 0; i < ascii; ++i) out[i] = char(q[2 * i]);
  if (ascii == count) return;
  out.reserve(size_t(count) + 8);
  for (uint32_t i = ascii; i < count; ++i) {
    const char32_t unit = loadLe16(q + 2 * size_t(i));
    if (unit < 0x80)
      out.push_back(char(unit));
    else
      appendUtf8(out, utf16Joined(q, count, i)); // a lone surrogate becomes U+FFFD
  }
}

} // namespace

double real48Decode(const uint8_t in[6]) {
  return real48Bits(in);
}

void Tbytes::real48(double d) {
  uint8_t r[6];
  if (!real48Encode(d, r)) throw std::overflow_error("value too large for a six-byte real");
  v.insert(v.end(), r, r + 6);
}

void Tbytes::text16(const std::string& utf8) {
  const std::u16string u = utf8ToUtf16(utf8);
  u32(uint32_t(u.size()));
  for (char16_t c : u) u16(c);
}

double Treader::real48() {
  const uint8_t* q = take(6);
  return q ? real48Decode(q) : 0;
}

std::string Treader::text16() {
  const uint32_t count = u32();
  const uint8_t* q = ok ? take(size_t(count) * 2) : nullptr;
  if (!q) {
    fail();
    return {};
  }
  std::string out;
  utf16Units(q, count, out);
  return out;
}

// ---------------------------------------------------------------------------
namespace {

// Code points of Windows-1252 bytes 0x80..0x9F (0: unassigned).
constexpr char16_t cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes UTF-8 into code points; an invalid sequence gives U+FFFD for its first byte.
std::u32string codePoints(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else {
      size_t need = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      if (c >= 0xF5) need = 0;
      if (need && i + need <= s.size()) {
        char32_t v = c & (0xFF >> (need + 1));
        bool good = true;
        for (size_t k = 1; k < need; ++k) {
          const uint8_t d = uint8_t(s[i + k]);
          if ((d & 0xC0) != 0x80) {
            good = false;
            break;
          }
          v = (v << 6) | (d & 0x3F);
        }
        const char32_t minimum = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
        if (good && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

} // namespace

std::string utf8ToSystem(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : codePoints(s)) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(char(cp));
      continue;
    }
    char b = '?';
    for (int k = 0; k < 32; ++k)
      if (cp1252High[k] && cp1252High[k] == cp) b = char(0x80 + k);
    out.push_back(b);
  }
  return out;
}

std::string systemToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const uint8_t c = uint8_t(ch);
    char32_t cp = c;
    if (c >= 0x80 && c < 0xA0) cp = cp1252High[c - 0x80] ? cp1252High[c - 0x80] : 0xFFFD;
    appendUtf8(out, cp);
  }
  return out;
}

std::u16string utf8ToUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (char32_t cp : codePoints(s)) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

std::string utf16ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, cp); // a lone surrogate becomes U+FFFD
  }
  return out;
}

int32_t hundredths(double v) {
  const double h = std::trunc(v * 100.0);
  if (!(h > -2147483648.0)) return INT32_MIN;
  if (!(h < 2147483647.0)) return INT32_MAX;
  return int32_t(h);
}

// ---------------------------------------------------------------------------
void adviseHugePages(const void* p, size_t bytes) {
  platform::adviseHugePages(p, bytes);
}

bool readAt(Treadstream& f, uint64_t position, uint32_t size, std::vector<uint8_t>& out) {
  if (out.size() < size) out.resize(size);
  if (int64_t(position) + int64_t(size) > f.size()) return false;
  // One positioned read: records are fetched out of order, and the stream's
  // own block buffer would be refilled whole for each of them.
  return f.directread(position, out.data(), size) == size;
}

// The reading ahead: two buffers of `room` bytes (for the tail of the block
// held) then a block; the thread reads the next block into the one not held.
struct Tblocks::Tahead {
  static constexpr uint32_t room = 64u << 10;
  std::unique_ptr<uint8_t[]> part[2];
  int32_t held = -1; // the part fdata lies in; -1: in buf
  std::mutex m;
  std::condition_variable cv;
  bool asked = false, done = false, stop = false;
  int32_t into = 0;  // the part being read into
  uint64_t at = 0;   // its file position
  uint32_t want = 0; // bytes asked for
  uint32_t got = 0;  // bytes read
  std::thread reader;
};

Tblocks::Tblocks(Treadstream& file, uint32_t block)
    : f(file), fblock(std::max<uint32_t>(block, 64)), fsize(file.size()) {}

Tblocks::~Tblocks() {
  if (!ahead) return;
  {
    std::lock_guard<std::mutex> lock(ahead->m);
    ahead->stop = true;
  }
  ahead->cv.notify_all();
  ahead->reader.join();
}

void Tblocks::readAhead() {
  if (ahead || platform::usableCores() < 2) return;
  auto a = std::make_unique<Tahead>();
  for (auto& p : a->part) {
    p.reset(new (std::nothrow) uint8_t[size_t(Tahead::room) + fblock]);
    if (!p) return;
  }
  Tahead* const r = a.get();
  try {
    a->reader = std::thread([this, r] {
      std::unique_lock<std::mutex> lock(r->m);
      for (;;) {
        r->cv.wait(lock, [r] { return r->stop || r->asked; });
        if (r->stop) return;
        r->asked = false;
        const uint64_t at = r->at;
        const uint32_t want = r->want;
        uint8_t* const into = r->part[r->into].get() + Tahead::room;
        lock.unlock();
        const uint32_t got = f.directread(at, into, want);
        lock.lock();
        r->got = got;
        r->done = true;
        r->cv.notify_all();
      }
    });
  } catch (const std::system_error&) {
    return; // no second thread: every block is read when it is wanted
  }
  ahead = std::move(a);
}

const uint8_t* Tblocks::takeAhead(uint64_t position, uint32_t count) {
  Tahead& r = *ahead;
  std::unique_lock<std::mutex> lock(r.m);
  if (!r.done && !r.asked && r.want == 0) return nullptr; // none under way
  r.cv.wait(lock, [&r] { return r.done; });
  r.done = false;
  r.want = 0;
  const uint64_t next = r.at;
  const uint32_t got = r.got;
  // The bytes wanted: the tail of the block held from `position`, then the
  // block read.
  if (position < fstart || position > next || next != fstart + fhave) return nullptr;
  const uint64_t tail = next - position;
  if (tail > Tahead::room || uint64_t(count) > tail + got) return nullptr;
  uint8_t* const base = r.part[r.into].get() + Tahead::room;
  if (tail > 0) std::memmove(base - tail, fdata + (position - fstart), size_t(tail));
  r.held = r.into;
  fdata = base - tail;
  fstart = position;
  fhave = uint32_t(tail) + got;
  return fdata;
}

const uint8_t* Tblocks::load(uint64_t position, uint32_t count) {
  if (int64_t(position) > fsize || int64_t(count) > fsize - int64_t(position)) return nullptr;
  const uint8_t* p = ahead ? takeAhead(position, count) : nullptr;
  if (!p) {
    const uint32_t want =
        uint32_t(std::min<int64_t>(std::max(count, fblock), fsize - int64_t(position)));
    if (want > fcap) {
      std::unique_ptr<uint8_t[]> b(new (std::nothrow) uint8_t[want]);
      if (!b) return nullptr;
      buf = std::move(b);
      fcap = want;
    }
    fstart = position;
    fdata = buf.get();
    fhave = f.directread(position, buf.get(), want);
    if (ahead) ahead->held = -1;
    p = fhave >= count ? fdata : nullptr;
  }
  // The next block, read while this one is used.
  if (ahead && p && int64_t(fstart + fhave) < fsize) {
    Tahead& r = *ahead;
    {
      std::lock_guard<std::mutex> lock(r.m);
      r.into = r.held == 0 ? 1 : 0;
      r.at = fstart + fhave;
      r.want = uint32_t(std::min<int64_t>(fblock, fsize - int64_t(r.at)));
      r.asked = true;
    }
    r.cv.notify_all();
  }
  return p;
}

bool skipTrailingTags(Tblocks& f, int64_t& pos, int64_t size, int64_t& extra) {
  extra = 0;
  while (pos < size) {
    const uint8_t* m = f.view(uint64_t(pos), 1);
    if (!m) return false;
    if (m[0] == marker) return true;
    const uint8_t* t = pos + 8 <= size ? f.view(uint64_t(pos), 8) : nullptr;
    if (!t) return false;
    const int32_t tag = loadLeI32(t), count = loadLeI32(t + 4);
    const int64_t n = 8 + 2 * int64_t(count);
    if ((tag != 59 && tag != 62 && tag != 63) || count < 0 || pos + n > size) return false;
    extra += n;
    pos += n;
  }
  return true;
}

void buildIndex(Treadstream& f, Tindex& ix) {
  Tblocks blocks(f, 256u << 10);
  buildIndex(blocks, ix);
}

void buildIndex(Tblocks& f, Tindex& ix) {
  ix = Tindex();
  const int64_t size = f.size();
  if (size < headSize || size > int64_t(maxFileSize)) {
    ix.error = size < headSize ? "file shorter than a file head" : "file too large";
    return;
  }
  const uint8_t* h = f.view(0, headSize);
  if (!h || h[0] != marker || h[1] != kind_filehead) {
    ix.error = "not a drawing file";
    return;
  }
  ix.headOk = true;
  ix.x1 = loadLeI32(h + 6) / 100.0;
  ix.y1 = loadLeI32(h + 10) / 100.0;
  ix.x2 = loadLeI32(h + 14) / 100.0;
  ix.y2 = loadLeI32(h + 18) / 100.0;
  int64_t pos = headSize;
  // After the first records, room for the rest is reserved from their mean length.
  constexpr size_t sample = 1024;
  while (pos + headSize <= size) {
    if (ix.a.size() == sample) {
      const double mean = double(pos - headSize) / double(sample);
      const size_t more = size_t(double(size - pos) / mean * 1.1) + 16;
      reserveLarge(ix.a, sample + more);
      reserveLarge(ix.obList, ix.obList.size() + more / 2 + 16);
    }
    h = f.view(uint64_t(pos), headSize);
    if (!h) {
      ix.error = "read error at " + std::to_string(pos);
      break;
    }
    const int32_t len = loadLeI32(h + 2);
    if (len < headSize || pos + len > size) {
      ix.error = "bad record length at " + std::to_string(pos);
      break;
    }
    DraRecord e;
    e.position = uint32_t(pos);
    e.size = len;
    e.obType = draKindType(h[1]);
    e.kind = h[1];
    if (h[1] == o_version) ix.version = h[10];
    if (isObjectType(e.obType)) {
      e.v[0] = loadLeI32(h + 6);
      e.v[1] = loadLeI32(h + 10);
      e.v[2] = loadLeI32(h + 14);
      e.v[3] = loadLeI32(h + 18);
      switch (e.obType) {
      case o_point:
        ++ix.pointCnt;
        break;
      case o_polyGon:
        ++ix.polyCnt;
        break;
      case o_text:
        ++ix.textCnt;
        break;
      default:
        ++ix.lineCnt;
      }
      ix.obList.push_back(uint32_t(ix.a.size()));
    } else if (e.obType == o_attribute && len >= headSize + 16) {
      if (const uint8_t* t = f.view(uint64_t(pos) + headSize, 16)) {
        if (loadLeI32(t + 8) == 2) e.v[0] = loadLeI32(t + 12);
        if (loadLeI32(t) == 10) e.v[1] = loadLeI32(t + 4);
      }
    } else if (e.obType == o_ini && len >= headSize + 4) {
      if (const uint8_t* txt = f.view(uint64_t(pos) + 28, uint32_t(len - 28))) {
        ix.iniText.assign(reinterpret_cast<const char*>(txt), size_t(len - 28));
        ix.hasIni = true;
      }
    }
    pos += len;
    // Older files: tags 59, 62 and 63 may follow an attribute record's declared end.
    if (e.obType == o_attribute) {
      int64_t extra = 0;
      if (!skipTrailingTags(f, pos, size, extra) || int64_t(e.size) + extra > INT32_MAX)
        ix.error = "unexpected bytes after an attribute record at " + std::to_string(pos);
      e.size += int32_t(std::min<int64_t>(extra, INT32_MAX - e.size));
    }
    ix.a.push_back(e);
    if (!ix.error.empty()) break;
  }
}

// ---------------------------------------------------------------------------
void justifyFromLabel(Tgob& ob, int32_t labelJustify, int32_t version) {
  switch (labelJustify) {
  case 0:
    ob.fHjustify = 0;
    break;
  case 2:
    ob.fHjustify = 2;
    break;
  case 3:
  case 5:
  case 6:
    ob.fHjustify = 32;
    break;
  default:
    ob.fHjustify = 6;
  }
  ob.fVjustify = (ob.fobtype == o_text && version < 5) ? 24 : 6;
}

namespace {

// Captions: CR to '|' and LF removed, in place; nothing when there is no CR.
void barInPlace(std::string& s) {
  if (s.find('\r') == std::string::npos) return;
  size_t k = 0;
  for (char c : s)
    if (c == '\r')
      s[k++] = '|';
    else if (c != '\n')
      s[k++] = c;
  s.resize(k);
}

} // namespace

bool readGeometry(Treader& r, size_t at, int64_t n, bool closeRings, TpolyXyValues& xy) {
  xy.clear();
  if (n <= 0) return n == 0;
  r.pos = at;
  if (!r.has(size_t(n) * 13)) {
    r.ok = false;
    r.pos = r.size();
    return false;
  }
  // First the flags: parts and their sizes, so every list is sized once.
  const uint8_t* q = r.data() + at;
  size_t parts = 1;
  for (int64_t i = 0; i + 1 < n; ++i)
    if (q[13 * i + 12] & 0x80) ++parts;
  xy.reserve(parts);
  int64_t i = 0;
  while (i < n) {
    int64_t end = i;
    while (end + 1 < n && !(q[13 * end + 12] & 0x80)) ++end;
    // Each part is filled where it stays; one without points is taken back.
    Txyvalues& part = xy.emplace_back();
    part.reserve(size_t(end - i + 1) + (closeRings ? 1 : 0));
    for (; i <= end; ++i) {
      const uint8_t* e = q + 13 * i;
      if (e[12] & 0x40) continue;
      part.push_back({real48Bits(e), real48Bits(e + 6)});
    }
    if (part.empty()) xy.pop_back();
  }
  r.pos = at + size_t(n) * 13;
  if (closeRings)
    for (Txyvalues& ring : xy) {
      if (ring.front() == ring.back() && ring.size() > 1)
        ring.back() = ring.front();
      else
        ring.push_back(ring.front());
    }
  return true;
}

namespace {

// The caption and id of the older layout, held in the object record.
void readOldCaption(Treader& r, int32_t type, Tgob& ob, bool bar) {
  const bool pointOrText = type == o_point || type == o_text;
  r.pos = pointOrText ? 11 : 10;
  const uint8_t s = r.u8();
  const size_t block = r.pos;
  size_t blockSize = s;
  std::string caption;
  const uint8_t first = r.u8();
  r.pos = block;
  if (first == 254 && s != (pointOrText ? 254 : 0)) {
    r.skip(5);
    const uint32_t len = r.u32();
    caption = r.bytes(len);
  } else if (s == (pointOrText ? 254 : 0) && r.has(2) && loadLe16(r.data() + block) >= 254) {
    blockSize = r.u16();
    r.skip(4);
    const uint32_t len = r.u32();
    caption = r.bytes(len);
  } else {
    caption = r.bytes(s);
  }
  if (!r.ok) return;
  caption = systemToUtf8(caption);
  if (bar) barInPlace(caption);
  ob.fcaption = std::move(caption);
  if (type == o_text) return;
  r.pos = block + blockSize;
  const uint8_t n = r.u8();
  const std::string id = r.bytes(n);
  if (r.ok) ob.fid = systemToUtf8(id);
}

} // namespace

bool decodeObject(const uint8_t* rec, size_t size, const DraRecord& e, bool withAttributes,
                  const TdecodeOptions& opt, Tgob& ob) {
  ob.clear();
  ob.uid = ob.parentuid = ob.dataid = 0;
  ob.flags = 0;
  // The fields kept in the block of rare fields are all at their defaults
  // while there is none.
  if (ob.fextras) {
    ob.labelx = ob.labely = 0;
    ob.notes.clear();
    ob.category.clear();
    ob.symbolElements.reset();
    ob.attachments.clear();
  }
  ob.x1 = e.x1();
  ob.y1 = e.y1();
  ob.x2 = e.x2();
  ob.y2 = e.y2();
  if (e.size < headSize || size < size_t(e.size)) return false;
  const int32_t type = e.obType;
  Treader head(rec, size_t(e.size));
  head.pos = 22;
  const size_t offset = head.u16();
  const size_t bodySize = size_t(e.size) - headSize;
  Treader r(rec + headSize, bodySize);
  ob.styleNumber = r.u8();
  if (type == o_text) {
    ob.fobtype = o_text;
    r.pos = 2;
    ob.labelJustify = r.u8();
    double h = r.real48() * 1.3;
    if (opt.version < 5) h /= 2;
    ob.textheight = h;
    const double rot = r.i16() / 10.0;
    ob.labelRotation = rot;
    ob.textrotation = rot;
    justifyFromLabel(ob, ob.labelJustify, opt.version);
    if (!r.ok || offset > bodySize) return false;
    if (!readGeometry(r, offset, int64_t((bodySize - offset) / 13), false, ob.xy)) return false;
  } else {
    if (ob.styleNumber == 254) {
      r.pos = 2;
      ob.styleNumber = r.i32();
    }
    r.pos = 6;
    ob.dataid = r.u32();
    ob.setType(type);
    if (!r.ok || offset > bodySize || bodySize < 13) return false;
    Treader label(rec + headSize + bodySize - 13, 13);
    const int32_t lx = label.i32(), ly = label.i32();
    const int16_t lr = label.i16();
    const uint8_t lj = label.u8(), lf = label.u8(), mark = label.u8();
    if (mark & 0x40) {
      ob.labelx = lx / 100.0;
      ob.labely = ly / 100.0;
      ob.labelRotation = -lr / 10.0;
      ob.labelJustify = lj;
      justifyFromLabel(ob, lj, opt.version);
      ob.labelFactor = lf / 100.0;
    }
    const int64_t n = int64_t((bodySize - offset) / 13) - 1;
    if (n < 0) return false;
    if (!readGeometry(r, offset, n, type == o_polyGon, ob.xy)) return false;
  }
  if (!withAttributes) readOldCaption(r, type, ob, opt.barCaptions);
  return true;
}

namespace {

// The attribute record's reader: little-endian values from a pointer, with
// TbyteReader's rule that a read past the end gives 0, stops the reading and
// clears ok.
struct TattributeCursor {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;
  bool has(size_t n) const { return n <= size_t(end - p); }
  const uint8_t* take(size_t n) {
    if (!has(n)) [[unlikely]] {
      ok = false;
      p = end;
      return nullptr;
    }
    const uint8_t* q = p;
    p += n;
    return q;
  }
  uint32_t u32() {
    const uint8_t* q = take(4);
    return q ? loadLe32(q) : 0;
  }
  double f64() {
    const uint8_t* q = take(8);
    return q ? loadLeF64(q) : 0;
  }
  // A UTF-16 text (int32 count of units, then the units) as UTF-8 into `out`.
  void text16(std::string& out) {
    const uint32_t count = u32();
    if (count == 0) {
      out.clear();
      return;
    }
    const uint8_t* q = ok ? take(size_t(count) * 2) : nullptr;
    if (q)
      utf16Units(q, count, out);
    else
      out.clear();
  }
  // A UTF-16 text as values: one per CR LF, and the units after the last
  // one when there are any. The pieces are decoded in one pass into one
  // text, then packed into the object from it: one block per object.
  void values16(Tgob& ob) {
    const uint32_t count = u32();
    const uint8_t* q = ok ? take(size_t(count) * 2) : nullptr;
    if (!q) return;
    // At most three UTF-8 bytes a unit (a pair of units gives four).
    static thread_local std::vector<char> text;
    static thread_local std::vector<size_t> ends;
    static thread_local std::vector<std::string_view> views;
    if (text.size() < size_t(count) * 3) text.resize(size_t(count) * 3);
    char* const t0 = text.data();
    char* w = t0;
    ends.clear();
    uint32_t start = 0; // first unit of the piece being decoded
    for (uint32_t i = 0; i < count;) {
      const char32_t cp = loadLe16(q + 2 * size_t(i));
      if (cp < 0x80) {
        // CR then LF ends a piece.
        if (cp == 0x000D && i + 1 < count && loadLe16(q + 2 * size_t(i) + 2) == 0x000A) {
          ends.push_back(size_t(w - t0));
          i += 2;
          start = i;
          continue;
        }
        *w++ = char(cp);
        ++i;
        continue;
      }
      // A pair joins within its piece only: a CR, which ends a piece, is no
      // low surrogate.
      putUtf8(w, utf16Joined(q, count, i));
      ++i;
    }
    if (start < count) ends.push_back(size_t(w - t0));
    views.clear();
    for (size_t i = 0, from = 0; i < ends.size(); from = ends[i++])
      views.emplace_back(t0 + from, ends[i] - from);
    ob.fdataList.pack(views.data(), views.size());
  }
};

// The value of a whole-number tag (1..19) into the object; `old`: a file
// before version 5, `text`: the object is a text.
void applyWordTag(Tgob& ob, int32_t tag, uint32_t v, bool old, bool text) {
  const int32_t iv = int32_t(v);
  switch (tag) {
  case 10:
    ob.dataid = v;
    break;
  case 2:
    ob.styleNumber = iv;
    break;
  case 4:
    if (!old)
      ob.fHjustify = iv;
    else if (text) {
      if (iv == 1000) ob.fHjustify = 32;
    } else {
      ob.fHjustify = iv == 1 ? 0 : iv == 2 ? 2 : iv == 1000 ? 32 : 6;
    }
    break;
  case 5:
    if (!old)
      ob.fVjustify = iv;
    else if (!text)
      ob.fVjustify = iv == 0 ? 6 : iv == 100 ? 24 : iv == 500 ? 0 : iv;
    break;
  case 8:
    ob.tipType = iv;
    break;
  case 9:
    ob.symbolMultiply = iv;
    break;
  case 11:
    ob.uid = v;
    break;
  case 15:
    ob.parentuid = v;
    break;
  case 16:
    ob.justifyFlags = iv;
    break;
  default:
    break;
  }
}

// The value of a real tag (20..39 but 34) into the object.
void applyRealTag(Tgob& ob, int32_t tag, double d) {
  switch (tag) {
  case 22:
    ob.textrotation = d;
    break;
  case 27:
    ob.tipx = d;
    break;
  case 28:
    ob.tipy = d;
    break;
  case 33:
    ob.z = d;
    break;
  default:
    break;
  }
}

// The writer's leading numbers: each tag and where it stands in the record
// after the head (a tag of 1..19 holds 4 bytes, of 20..39 8).
struct TfixedTag {
  int32_t tag;
  uint32_t at;
};
constexpr TfixedTag fixedTags[] = {{10, 0},  {2, 8},    {4, 16},  {5, 24}, {22, 32},
                                   {27, 44}, {28, 56},  {8, 68},  {9, 76}, {33, 84},
                                   {11, 96}, {15, 104}, {16, 112}};
constexpr size_t fixedTagsSize = 120;

// The NULL values that tag 60 lists (column numbers separated by commas)
// marked in the values read: a number beyond them, or anything but digits,
// marks nothing. The values are packed again as they were read.
void markNulls(Tgob& ob, std::string_view list) {
  const size_t n = ob.fdataList.size();
  std::vector<size_t> marks;
  for (size_t from = 0; from <= list.size();) {
    size_t to = list.find(',', from);
    if (to == std::string_view::npos) to = list.size();
    size_t k = 0;
    const auto [end, ec] = std::from_chars(list.data() + from, list.data() + to, k);
    if (ec == std::errc() && end == list.data() + to && k < n && ob.fdataList.at(k).empty())
      marks.push_back(k);
    from = to + 1;
  }
  if (marks.empty()) return;
  const bool packed = ob.fdataList.packed();
  TStrings& d = *ob.fdataList;
  for (size_t k : marks) d[k] = nullValue;
  if (packed) ob.fdataList.pack(d);
}

} // namespace

bool decodeAttributes(const uint8_t* rec, size_t size, const TdecodeOptions& opt, Tgob& ob) {
  if (size < size_t(headSize)) return false;
  TattributeCursor r{rec + headSize, rec + size};
  const bool text = ob.fobtype == o_text;
  const bool old = opt.version < 5;
  // The numbers every writer of this layout puts first, in this order: taken
  // at their fixed places, so the values load side by side instead of each
  // waiting on the tag before it. Any other order goes through the loop.
  if (!old && r.has(fixedTagsSize)) {
    bool fixed = true;
    for (const TfixedTag& f : fixedTags) fixed &= int32_t(loadLe32(r.p + f.at)) == f.tag;
    if (fixed) {
      const uint8_t* p = r.p;
      ob.dataid = loadLe32(p + 4);
      ob.styleNumber = int32_t(loadLe32(p + 12));
      ob.fHjustify = int32_t(loadLe32(p + 20));
      ob.fVjustify = int32_t(loadLe32(p + 28));
      ob.textrotation = loadLeF64(p + 36);
      ob.tipx = loadLeF64(p + 48);
      ob.tipy = loadLeF64(p + 60);
      ob.tipType = int32_t(loadLe32(p + 72));
      ob.symbolMultiply = int32_t(loadLe32(p + 80));
      ob.z = loadLeF64(p + 88);
      ob.uid = loadLe32(p + 100);
      ob.parentuid = loadLe32(p + 108);
      ob.justifyFlags = int32_t(loadLe32(p + 116));
      r.p += fixedTagsSize;
    }
  }
  std::string s, nulls;
  while (r.ok && r.p < r.end) {
    // Numbers, the most of a record, straight from the bytes; one cut short
    // by the record's end stops the reading as any value does.
    const size_t left = size_t(r.end - r.p);
    if (left < 4) {
      r.take(4);
      break;
    }
    const int32_t tag = int32_t(loadLe32(r.p));
    if (tag >= 1 && tag <= 19) {
      if (!r.take(8)) break;
      applyWordTag(ob, tag, loadLe32(r.p - 4), old, text);
      continue;
    }
    if (tag >= 20 && tag <= 39 && tag != 34) {
      if (!r.take(12)) break;
      applyRealTag(ob, tag, loadLeF64(r.p - 8));
      continue;
    }
    r.p += 4;
    if (tag == 34) {
      const uint32_t count = r.u32();
      r.take(size_t(count) * 16);
    } else if (tag == 58) {
      const uint32_t count = r.u32();
      if (!r.ok || !r.has(size_t(count) * 8)) {
        r.ok = false;
        break;
      }
      ob.microstyle.clear();
      ob.microstyle.reserve(count);
      for (uint32_t i = 0; i < count; ++i) {
        TPoint p;
        p.x = int32_t(loadLe32(r.p));
        p.y = int32_t(loadLe32(r.p + 4));
        r.p += 8;
        ob.microstyle.push_back(p);
      }
    } else if (tag == 54) {
      r.values16(ob);
      if (!r.ok) break;
    } else if (tag >= 50 && tag <= 63) {
      r.text16(s);
      if (!r.ok) break;
      switch (tag) {
      case 51: {
        // Fewer than 256 UTF-16 units, all below 256: at most two UTF-8 bytes each.
        bool fits = true;
        size_t units = 0;
        for (size_t k = 0; k < s.size() && fits; ++k) {
          const uint8_t c = uint8_t(s[k]);
          if ((c & 0xC0) == 0x80) continue;
          ++units;
          fits = c < 0x80 || c == 0xC2 || c == 0xC3;
        }
        if (fits && units < 256)
          ob.fid = std::move(s);
        else
          ob.fid = std::string();
        break;
      }
      case 50:
        if (opt.barCaptions) barInPlace(s);
        ob.fcaption = std::move(s);
        break;
      case 59:
        ob.symbolElements = std::make_unique<TsymbolElements>();
        ob.symbolElements->setdef(s);
        break;
      case 62:
        ob.notes = s;
        break;
      case 63:
        ob.category = s;
        break;
      case 60:
        nulls = std::move(s);
        break;
      default:
        break;
      }
    } else {
      // A tag no writer writes: its first int32 counts the bytes to step over.
      const uint32_t count = r.u32();
      r.take(count);
    }
  }
  if (!nulls.empty()) markNulls(ob, nulls);
  return r.ok;
}

void mergeSymbols(TZQini& ini) {
  if (ini.sectionExists("symbols")) getCustomSymbols().addfromini(ini);
}

} // namespace dra
} // namespace korvane
