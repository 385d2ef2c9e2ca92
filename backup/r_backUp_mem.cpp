// TgobMem: saveToMem, loadFromMem with box and type filters, getColumns.
// The layout is given in r_backUp.h.
#include <bit>
#include <cstring>

#include "backup/r_backUp.h"
#include "drawing/r_DataSymbols.h"
#include "platform/core/byte_order.h"

namespace korvane {

namespace {

static_assert(sizeof(xyrec) == 16, "a point is two doubles");

// Writes little-endian values into a block sized in advance (the shared
// bounded writer: a write past the block's end writes nothing and clears ok).
class Tput : public TbyteWriter {
public:
  Tput(uint8_t* target, size_t size) : TbyteWriter(target, size) {}
  void points(const Txyvalues& l) {
    u32(uint32_t(l.size()));
    uint8_t* q = take(16 * l.size());
    if (!q) return;
    if constexpr (std::endian::native == std::endian::little) {
      if (!l.empty()) std::memcpy(q, l.data(), 16 * l.size());
    } else {
      for (const xyrec& r : l) {
        storeLeF64(q, r.x);
        storeLeF64(q + 8, r.y);
        q += 16;
      }
    }
  }
  // The values escaped ('\' as "\\", CR as "\r", LF as "\n"), CR LF after each;
  // the runs between escapes are copied whole.
  void values(const TdataValues& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string_view v = list.at(i);
      const char* c = v.data();
      const char* const end = c + v.size();
      for (;;) {
        const char* e = c;
        while (e != end && *e != '\\' && *e != '\r' && *e != '\n') ++e;
        bytes(c, size_t(e - c));
        if (e == end) break;
        u8('\\');
        u8(*e == '\r' ? 'r' : *e == '\n' ? 'n' : '\\');
        c = e + 1;
      }
      u8('\r');
      u8('\n');
    }
  }
};

// Bounds-checked reading (the shared reader: a read past the end clears ok
// and gives 0), with the point lists of the layout.
class Tget : public TbyteReader {
public:
  Tget(const uint8_t* data, size_t size) : TbyteReader(data, size) {}
  bool points(Txyvalues& l) {
    const uint32_t count = u32();
    if (!ok || !has(size_t(count) * 16)) return fail();
    l.resize(count);
    for (xyrec& q : l) {
      q.x = f64();
      q.y = f64();
    }
    return ok;
  }
};

// Calls put(unit) for the UTF-16 code units of UTF-8 text `s`, at most
// `limit` of them (a byte that starts no complete sequence counts as U+FFFD);
// returns how many were given.
template <class Put> size_t utf16Units(const std::string& s, size_t limit, Put put) {
  size_t n = 0;
  for (size_t i = 0; i < s.size() && n < limit;) {
    const uint8_t c = uint8_t(s[i]);
    if (c < 0x80) {
      put(char16_t(c));
      ++n;
      ++i;
      continue;
    }
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if ((c >> 5) == 6 && i + 1 < s.size())
      cp = (c & 0x1F) << 6 | (s[i + 1] & 0x3F), len = 2;
    else if ((c >> 4) == 14 && i + 2 < s.size())
      cp = (c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F), len = 3;
    else if ((c >> 3) == 30 && i + 3 < s.size())
      cp = (c & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F),
      len = 4;
    i += len;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      put(char16_t(0xD800 + (cp >> 10)));
      if (++n == limit) break;
      put(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      put(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
    }
    ++n;
  }
  return n;
}

std::string fromUtf16(const uint8_t* b, size_t units) {
  std::string out;
  for (size_t i = 0; i < units; ++i) {
    char32_t cp = loadLe16(b + 2 * i);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units) {
      const char32_t lo = loadLe16(b + 2 * i + 2);
      if (lo >= 0xDC00 && lo < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    appendUtf8(out, cp);
  }
  return out;
}

// Bytes of the escaped value text that Tput::values writes.
size_t valuesSize(const TdataValues& list) {
  size_t n = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string_view v = list.at(i);
    n += v.size() + 2;
    for (char c : v) n += c == '\\' || c == '\r' || c == '\n';
  }
  return n;
}

TStrings unescapeValues(const std::string& s) {
  TStrings out;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out.push_back(cur);
      cur.clear();
      ++i;
    } else if (c == '\\' && i + 1 < s.size()) {
      const char e = s[++i];
      cur.push_back(e == 'r' ? '\r' : e == 'n' ? '\n' : e);
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::string columnText(const Tcolumns& c) {
  TStrings lines;
  c.savetoList(lines);
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

TStrings splitLines(const std::string& s) {
  TStrings out;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    std::string line = s.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

// The fields of an object beyond the 144-byte head, its texts and its
// geometry, appended to the record (layout in r_backUp.h). Fields at the
// value of a new object are left out and flagged absent in the mask.
enum : uint32_t {
  ext_flags = 1u << 0,
  ext_uid = 1u << 1,
  ext_parent = 1u << 2,
  ext_state = 1u << 3,
  ext_dataid = 1u << 4,
  ext_z = 1u << 5,
  ext_seed = 1u << 6,
  ext_justify = 1u << 7,
  ext_notes = 1u << 8,
  ext_category = 1u << 9,
  ext_microstyle = 1u << 10,
  ext_validTimes = 1u << 11,
  ext_attachments = 1u << 12,
  ext_symbol = 1u << 13,
};

class Tappend : public TbyteAppender {
public:
  explicit Tappend(std::vector<uint8_t>& target) : TbyteAppender(target) {}
  void text(const std::string& t) {
    u32(uint32_t(t.size()));
    bytes(t);
  }
};

// Builds the extension of `ob` into `out` (cleared first): u32 bytes that
// follow, u32 mask, then the fields present in mask order.
void buildExtension(const Tgob& ob, std::vector<uint8_t>& out) {
  out.clear();
  Tappend a(out);
  a.u32(0);
  a.u32(0);
  uint32_t mask = 0;
  if (ob.flags != 0) mask |= ext_flags, a.u32(uint32_t(ob.flags));
  if (ob.uid != 0) mask |= ext_uid, a.u32(ob.uid);
  if (ob.parentuid != 0) mask |= ext_parent, a.u32(ob.parentuid);
  if (ob.state != gob_normal) mask |= ext_state, a.u32(uint32_t(ob.state));
  if (ob.dataid != 0) mask |= ext_dataid, a.u32(ob.dataid);
  if (ob.z != 0) mask |= ext_z, a.f64(ob.z);
  if (ob.seedx != seed_unset) mask |= ext_seed, a.f64(ob.seedx), a.f64(ob.seedy);
  if (ob.fHjustify != 6 || ob.fVjustify != 6)
    mask |= ext_justify, a.u32(uint32_t(ob.fHjustify)), a.u32(uint32_t(ob.fVjustify));
  if (!ob.notes.empty()) mask |= ext_notes, a.text(ob.notes);
  if (!ob.category.empty()) mask |= ext_category, a.text(ob.category);
  if (!ob.microstyle.empty()) {
    mask |= ext_microstyle;
    a.u32(uint32_t(ob.microstyle.size()));
    for (const TPoint& q : ob.microstyle) a.u32(uint32_t(q.x)), a.u32(uint32_t(q.y));
  }
  if (!ob.validTimes.empty()) {
    mask |= ext_validTimes;
    a.u32(uint32_t(ob.validTimes.size()));
    for (const xyrec& q : ob.validTimes) a.f64(q.x), a.f64(q.y);
  }
  if (!ob.attachments.empty()) {
    mask |= ext_attachments;
    a.u32(uint32_t(ob.attachments.size()));
    for (const auto& [path, image] : ob.attachments) {
      a.text(path);
      a.u32(image ? 1 : 0);
      if (image) a.text(image->original), a.u32(image->size), a.u32(image->usecount);
    }
  }
  if (ob.symbolElements) {
    mask |= ext_symbol;
    TsymbolElements& se = *ob.symbolElements;
    // the name goes apart from the definition, so that no character of it
    // can change how the elements read
    std::string name = std::move(se.name);
    se.name.clear();
    a.text(se.getdef());
    se.name = std::move(name);
    a.text(se.name);
    a.u32(uint32_t(se.code));
    a.f64(se.insertx);
    a.f64(se.inserty);
  }
  a.patch32(0, uint32_t(out.size() - 4)); // bytes that follow
  a.patch32(4, mask);
}

bool touches(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2,
             double by2) {
  return !(ax2 < std::min(bx1, bx2) || ax1 > std::max(bx1, bx2) || ay2 < std::min(by1, by2) ||
           ay1 > std::max(by1, by2));
}

// Reads the extension at the reader's position into `ob`; false when it
// does not hold what its length and mask say.
bool readExtension(Tget& r, Tgob& ob) {
  const uint32_t bytes = r.u32();
  if (!r.ok || !r.has(bytes) || bytes < 4) return false;
  const size_t end = r.pos + bytes;
  Tget e(r.data(), end);
  e.pos = r.pos;
  const uint32_t mask = e.u32();
  auto text = [&e]() {
    const uint32_t n = e.u32();
    return e.bytes(n);
  };
  if (mask & ext_flags) ob.flags = int32_t(e.u32());
  if (mask & ext_uid) ob.uid = e.u32();
  if (mask & ext_parent) ob.parentuid = e.u32();
  if (mask & ext_state) ob.state = int32_t(e.u32());
  if (mask & ext_dataid) ob.dataid = e.u32();
  if (mask & ext_z) ob.z = e.f64();
  if (mask & ext_seed) ob.seedx = e.f64(), ob.seedy = e.f64();
  if (mask & ext_justify) ob.fHjustify = int32_t(e.u32()), ob.fVjustify = int32_t(e.u32());
  if (mask & ext_notes) ob.notes = text();
  if (mask & ext_category) ob.category = text();
  if (mask & ext_microstyle) {
    const uint32_t n = e.u32();
    if (!e.has(size_t(n) * 8)) return false;
    ob.microstyle.resize(n);
    for (TPoint& q : ob.microstyle) q.x = int32_t(e.u32()), q.y = int32_t(e.u32());
  }
  if (mask & ext_validTimes) {
    const uint32_t n = e.u32();
    if (!e.has(size_t(n) * 16)) return false;
    ob.validTimes.resize(n);
    for (xyrec& q : ob.validTimes) q.x = e.f64(), q.y = e.f64();
  }
  if (mask & ext_attachments) {
    const uint32_t n = e.u32();
    if (!e.has(size_t(n) * 8)) return false;
    ob.attachments.clear();
    for (uint32_t i = 0; i < n && e.ok; ++i) {
      std::string path = text();
      std::unique_ptr<TfileImage> image;
      if (e.u32() != 0) {
        image = std::make_unique<TfileImage>();
        image->original = text();
        image->size = e.u32();
        image->usecount = e.u32();
      }
      ob.attachments.emplace_back(std::move(path), std::move(image));
    }
  }
  if (mask & ext_symbol) {
    const std::string def = text();
    std::string name = text();
    const int32_t code = int32_t(e.u32());
    const double ix = e.f64(), iy = e.f64();
    if (e.ok) {
      ob.symbolElements = std::make_unique<TsymbolElements>();
      ob.symbolElements->setdef(def);
      ob.symbolElements->name = std::move(name);
      ob.symbolElements->code = code;
      ob.symbolElements->insertx = ix;
      ob.symbolElements->inserty = iy;
    }
  }
  r.pos = end;
  return e.ok;
}

// Decodes one object record (`size` bytes at `rec`, head included) into
// `ob`, which the caller has cleared: the head, attribute text, caption, id,
// geometry and, when bytes follow the geometry, the extension. False when
// the record does not hold what its sizes say (`ob` then partly filled).
bool decodeRecord(const uint8_t* rec, size_t size, Tgob& ob) {
  Tget r(rec, size);
  const uint32_t stated = r.u32();
  const uint32_t type = r.u16();
  r.pos += 2;
  const double x1 = r.f64(), y2 = r.f64(), x2 = r.f64(), y1 = r.f64();
  if (!r.ok || stated != size || size < TgobMem::gobHeadSize) return false;
  ob.setType(int32_t(type));
  ob.x1 = x1;
  ob.y1 = y1;
  ob.x2 = x2;
  ob.y2 = y2;
  ob.styleNumber = int32_t(r.u32());
  r.pos += 4;
  ob.textheight = r.f64();
  ob.textrotation = r.f64();
  ob.labelRotation = r.f64();
  ob.labelFactor = r.f64();
  ob.labelJustify = int32_t(r.u32());
  r.pos += 4;
  ob.labelx = r.f64();
  ob.labely = r.f64();
  ob.tipx = r.f64();
  ob.tipy = r.f64();
  ob.tipType = int32_t(r.u32());
  ob.justifyFlags = int32_t(r.u32());
  ob.symbolMultiply = int32_t(r.u32());
  const uint32_t attr = r.u32(), capBytes = r.u16(), idBytes = r.u16();
  r.pos = TgobMem::gobHeadSize;
  const std::string values = r.bytes(attr);
  if (attr > 0) ob.fdataList.pack(unescapeValues(values));
  const std::string cap = r.bytes(capBytes & ~1u);
  r.pos += capBytes & 1u;
  const std::string id = r.bytes(idBytes & ~1u);
  r.pos += idBytes & 1u;
  ob.fcaption = fromUtf16(reinterpret_cast<const uint8_t*>(cap.data()), cap.size() / 2);
  ob.fid = fromUtf16(reinterpret_cast<const uint8_t*>(id.data()), id.size() / 2);
  switch (type) {
  case o_line:
  case o_multipoint:
  case o_text: {
    Txyvalues l;
    if (r.points(l)) ob.xy = {l};
    break;
  }
  case o_polyGon:
  case o_multiline: {
    const uint32_t parts = r.u32();
    if (!r.has(size_t(parts) * 4)) {
      r.fail();
      break;
    }
    ob.xy.resize(parts);
    for (Txyvalues& p : ob.xy)
      if (!r.points(p)) break;
    break;
  }
  case o_multipolygon: {
    const uint32_t polys = r.u32();
    if (!r.has(size_t(polys) * 4)) {
      r.fail();
      break;
    }
    ob.polyxy.resize(polys);
    for (TpolyXyValues& poly : ob.polyxy) {
      const uint32_t rings = r.u32();
      if (!r.has(size_t(rings) * 4)) {
        r.fail();
        break;
      }
      poly.resize(rings);
      for (Txyvalues& ring : poly)
        if (!r.points(ring)) break;
      if (!r.ok) break;
    }
    break;
  }
  case o_point:
    ob.xy = {{{x1, y1}}};
    break;
  default:
    break;
  }
  if (!r.ok || r.pos > size) return false;
  // records of the first snapshot form end with the geometry
  if (r.pos < size) {
    ob.dataid = 0; // as stored, not as setType chose
    if (!readExtension(r, ob)) return false;
  }
  return r.pos == size;
}

} // namespace

TgobMem::TgobMem() = default;
TgobMem::~TgobMem() = default;

bool TgobMem::saveToMem(TgobArray& g, TsnapStream& mem) {
  const std::string cols = g.fcolumns ? columnText(*g.fcolumns) : std::string();
  if (cols.size() > 0xFFFF) {
    seterr("column list too long for a snapshot");
    return false;
  }
  constexpr size_t maxUnits = 0x7FFF; // caption and id code units that a record holds
  const auto none = [](char16_t) {};
  fcolumnsSize = uint32_t(cols.size());
  fstart = headSize + fcolumnsSize;
  const int32_t n = g.getcount();
  sizes.assign(size_t(n), 0);
  // Each record is sized and then written while its object is at hand. The
  // block grows only beyond what an earlier snapshot left in `mem`, and
  // every byte up to the final size is written, so nothing is cleared.
  size_t total = fstart;
  if (mem.size() < total) mem.resize(total);
  uint32_t count = 0;
  std::vector<uint8_t> ext;
  for (int32_t i = 0; i < n; ++i) {
    const Tgob* ob = g.a[size_t(i)];
    if (!ob) continue;
    ++count;
    uint64_t size = gobHeadSize;
    size += valuesSize(ob->fdataList);
    size += 2 * utf16Units(ob->fcaption, maxUnits, none);
    size += 2 * utf16Units(ob->fid, maxUnits, none);
    switch (ob->fobtype) {
    case o_line:
    case o_multipoint:
    case o_text:
      size += 4 + (ob->xy.empty() ? 0 : 16 * ob->xy[0].size());
      break;
    case o_polyGon:
    case o_multiline:
      size += 4;
      for (const Txyvalues& p : ob->xy) size += 4 + 16 * p.size();
      break;
    case o_multipolygon:
      size += 4;
      for (const TpolyXyValues& poly : ob->polyxy) {
        size += 4;
        for (const Txyvalues& r : poly) size += 4 + 16 * r.size();
      }
      break;
    default:
      break;
    }
    buildExtension(*ob, ext);
    size += ext.size();
    if (size > 0xFFFFFFFFu) {
      seterr("object too large for a snapshot");
      return false;
    }
    if (total + size > 0xFFFFFFFFu) {
      seterr("drawing too large for a snapshot");
      return false;
    }
    sizes[size_t(i)] = int32_t(size);
    if (mem.size() < total + size) mem.resize(std::max<size_t>(total + size, mem.size() / 2 * 3));
    Tput b(mem.data() + total, size_t(size));
    total += size;
    // The fixed head goes through a writer of its own over exactly its
    // bytes, whose bounds are then known while compiling. Its last 12 bytes,
    // the attribute, caption and id byte counts, are filled once known.
    constexpr size_t sizeFields = gobHeadSize - 12;
    if (uint8_t* const head = b.take(gobHeadSize)) {
      TbyteWriter h(head, gobHeadSize);
      h.u32(uint32_t(size));
      h.u16(uint32_t(ob->fobtype));
      h.zeros(2);
      h.f64(ob->x1);
      h.f64(ob->y2);
      h.f64(ob->x2);
      h.f64(ob->y1);
      h.u32(uint32_t(ob->styleNumber));
      h.zeros(4);
      h.f64(ob->textheight);
      h.f64(ob->textrotation);
      h.f64(ob->labelRotation);
      h.f64(ob->labelFactor);
      h.u32(uint32_t(ob->labelJustify));
      h.zeros(4);
      h.f64(ob->labelx);
      h.f64(ob->labely);
      h.f64(ob->tipx);
      h.f64(ob->tipy);
      h.u32(uint32_t(ob->tipType));
      h.u32(uint32_t(ob->justifyFlags));
      h.u32(uint32_t(ob->symbolMultiply));
      h.zeros(12);
    }
    const size_t text = b.pos();
    b.values(ob->fdataList);
    const uint32_t attributeBytes = uint32_t(b.pos() - text);
    const auto put = [&b](char16_t u) { b.u16(u); };
    const size_t capUnits = utf16Units(ob->fcaption, maxUnits, put);
    const size_t idUnits = utf16Units(ob->fid, maxUnits, put);
    if (b.ok) { // the head was written, so the 12 bytes at sizeFields lie in the record
      storeLe32(b.data() + sizeFields, attributeBytes);
      storeLe16(b.data() + sizeFields + 4, uint16_t(capUnits * 2));
      storeLe16(b.data() + sizeFields + 6, uint16_t(idUnits * 2));
    }
    switch (ob->fobtype) {
    case o_line:
    case o_multipoint:
    case o_text:
      b.points(ob->xy.empty() ? Txyvalues() : ob->xy[0]);
      break;
    case o_polyGon:
    case o_multiline:
      b.u32(uint32_t(ob->xy.size()));
      for (const Txyvalues& p : ob->xy) b.points(p);
      break;
    case o_multipolygon:
      b.u32(uint32_t(ob->polyxy.size()));
      for (const TpolyXyValues& poly : ob->polyxy) {
        b.u32(uint32_t(poly.size()));
        for (const Txyvalues& r : poly) b.points(r);
      }
      break;
    default:
      break;
    }
    b.bytes(ext.data(), ext.size());
    if (!b.ok) {
      seterr("object record larger than its size");
      return false;
    }
  }
  mem.resize(total);
  Tput h(mem.data(), mem.size());
  h.u32(uint32_t(total));
  h.u16(snapVersion);
  h.zeros(2);
  h.f64(g.x1);
  h.f64(g.y2);
  h.f64(g.x2);
  h.f64(g.y1);
  h.u32(count);
  h.u16(fcolumnsSize);
  h.zeros(2);
  h.bytes(cols.data(), cols.size());
  return true;
}

bool TgobMem::loadFromMem(TgobArray& g, const TsnapStream& mem) {
  return loadFromMem(g, 0, 0, 0, 0, TtypeSet(), mem);
}

bool TgobMem::loadFromMem(TgobArray& g, const TtypeSet& types, const TsnapStream& mem) {
  return loadFromMem(g, 0, 0, 0, 0, types, mem);
}

bool TgobMem::loadFromMem(TgobArray& g, double bx1, double by1, double bx2, double by2,
                          const TsnapStream& mem) {
  return loadFromMem(g, bx1, by1, bx2, by2, TtypeSet(), mem);
}

bool TgobMem::loadFromMem(TgobArray& g, double bx1, double by1, double bx2, double by2,
                          const TtypeSet& types, const TsnapStream& mem) {
  g.clear();
  Tget r(mem.data(), mem.size());
  const uint32_t blockSize = r.u32();
  r.u16();
  r.pos += 2;
  const double hx1 = r.f64(), hy2 = r.f64(), hx2 = r.f64(), hy1 = r.f64();
  const uint32_t count = r.u32();
  const uint32_t colSize = r.u16();
  r.pos = headSize;
  if (!r.ok || mem.size() < headSize) {
    seterr("snapshot shorter than its head");
    return false;
  }
  if (blockSize != mem.size()) {
    seterr("snapshot head gives " + std::to_string(blockSize) + " bytes for a block of " +
           std::to_string(mem.size()));
    return false;
  }
  const bool boxOn = bx1 != bx2;
  if (boxOn && !touches(hx1, hy1, hx2, hy2, bx1, by1, bx2, by2)) return false;
  if (count > (mem.size() - headSize) / gobHeadSize) {
    seterr("snapshot holds fewer objects than its head says");
    return false;
  }
  g.setlengthOfArray(int32_t(count));
  g.x1 = hx1;
  g.y1 = hy1;
  g.x2 = hx2;
  g.y2 = hy2;
  if (colSize > 0) {
    const std::string text = r.bytes(colSize);
    if (!r.ok) {
      g.setlengthOfArray(0);
      seterr("snapshot column list cut short");
      return false;
    }
    const TStrings lines = splitLines(text);
    g.getColumns().LoadFromList(&lines);
  }
  const bool anyType = types.none();
  uint32_t kept = 0;
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) {
    const size_t start = r.pos;
    const uint32_t size = r.u32();
    const uint32_t type = r.u16();
    r.pos += 2;
    const double x1 = r.f64(), y2 = r.f64(), x2 = r.f64(), y1 = r.f64();
    if (!r.ok || size < gobHeadSize || !Tget(mem.data(), mem.size()).has(start + size)) {
      ok = false;
      break;
    }
    const bool pass = (!boxOn || touches(x1, y1, x2, y2, bx1, by1, bx2, by2)) &&
                      (anyType || (type < 256 && types.test(type)));
    if (!pass) {
      r.pos = start + size;
      continue;
    }
    auto* ob = new Tgob;
    g.a[kept] = ob;
    ob->g = &g;
    ob->index = kept;
    ++kept;
    if (!decodeRecord(mem.data() + start, size, *ob)) ok = false;
    r.pos = start + size;
  }
  if (!ok) seterr("snapshot record does not hold what its sizes say");
  if (kept < count) {
    g.setlengthOfArray(int32_t(kept));
    if (kept > 0) g.updateBounds();
  }
  return ok && kept > 0;
}

Tgob* TgobMem::getGob(const uint8_t* p, size_t size) {
  setproc("getGob");
  ProcGuard guard(*this);
  if (!fgob) fgob = std::make_unique<Tgob>();
  fgob->clear();
  fgob->fdataList.reset();
  fgob->notes.clear();
  fgob->category.clear();
  fgob->attachments.clear();
  fgob->symbolElements.reset();
  fgob->flags = 0;
  fgob->uid = fgob->parentuid = fgob->dataid = 0;
  if (!p || size < gobHeadSize || !decodeRecord(p, size, *fgob)) {
    seterr("not an object record of a snapshot");
    guard.fail();
    return nullptr;
  }
  return fgob.get();
}

bool TgobMem::getColumns(Tcolumns& columns, const TsnapStream& mem) {
  Tget r(mem.data(), mem.size());
  if (r.u32() != mem.size()) return false;
  r.pos = 44;
  const uint32_t size = r.u16();
  if (!r.ok || size == 0) return false;
  r.pos = headSize;
  const std::string text = r.bytes(size);
  if (!r.ok) return false;
  const TStrings lines = splitLines(text);
  columns.LoadFromList(&lines);
  return true;
}

} // namespace korvane
