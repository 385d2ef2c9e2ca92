// TwriteDra: write, writeState, start, writeGob, writeAttributes,
// writeAttachments, writeFile, writeColumns, writeIni, writeVersion, finish,
// cancel; SaveDraFile; the drawing model's file hooks.
//
// Object record bodies (offsets from byte 24):
//   points:  0 254 | 1 0 | 2 int32 style % 10000 | 6 uint32 dataid | 10 byte 1 |
//            11 byte C (254 when C >= 254) | 12 caption block | byte N | id | byte 0 |
//            point entries | label block
//   lines, polygons, multilines: 0 254 | 1 0 | 2 style | 6 dataid |
//            10 byte C (0 when C >= 254) | 11 caption block | byte N | id | byte 0 |
//            point entries | label block
//   texts:   0 style byte | 1 flags | 2 labelJustify | 3 six-byte height/1.3 |
//            9 int16 rotation*10 | 11 byte C | 12 caption block | point entries
// Caption block (C = L + 18): C < 254: 254, int32 1, int32 L, L bytes, int32 2,
// int32 0, byte 0; else uint16 C, int32 1, int32 L, L bytes, int32 2, int32 0.
// Attribute record (kind 54): tagged values, int32 tag then the value.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <exception>

#include "drawing/r_DataSymbols.h"
#include "drawing/r_Dra_internal.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_stream.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_random.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

using dra::Tbytes;

constexpr uint32_t maxOffset = 0xFFFF; // the point-entry offset is a uint16

int32_t kindOf(int32_t type) {
  switch (type) {
  case o_point:
    return ob_point;
  case o_line:
    return ob_line;
  case o_polyGon:
    return ob_polygon;
  case o_multiline:
    return dra::kind_multiline;
  case o_text:
    return ob_text;
  default:
    return ob_null;
  }
}

bool geometryFits(const Tgob& ob) {
  const TpolyXyValues& xy = ob.xy;
  auto all = [&](size_t n) {
    for (const Txyvalues& p : xy)
      if (p.size() < n) return false;
    return true;
  };
  switch (ob.fobtype) {
  case o_point:
    return xy.size() == 1 && xy[0].size() == 1;
  case o_line:
    return xy.size() == 1 && xy[0].size() >= 2;
  case o_polyGon:
    return all(4);
  case o_multiline:
    return all(2);
  case o_text:
    return xy.size() == 1 && !xy[0].empty();
  default:
    return false;
  }
}

int32_t roundInt32(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (!(r < 2147483647.0)) return INT32_MAX;
  return int32_t(r);
}

int16_t roundInt16(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -32768.0)) return INT16_MIN;
  if (!(r < 32767.0)) return INT16_MAX;
  return int16_t(r);
}

void putHead(Tbytes& b, int32_t kind, double x1, double y1, double x2, double y2, uint32_t at22) {
  b.u8(dra::marker);
  b.u8(uint32_t(kind));
  b.i32(0); // length, patched when the record is complete
  b.i32(dra::hundredths(x1));
  b.i32(dra::hundredths(y1));
  b.i32(dra::hundredths(x2) + (dra::hundredths(x2) < INT32_MAX ? 1 : 0));
  b.i32(dra::hundredths(y2) + (dra::hundredths(y2) < INT32_MAX ? 1 : 0));
  b.u16(at22);
}

void putCaptionBlock(Tbytes& b, const std::string& cap) {
  const uint32_t c = uint32_t(cap.size() + 18);
  if (c < 254)
    b.u8(254);
  else
    b.u16(c);
  b.i32(1);
  b.i32(int32_t(cap.size()));
  b.bytes(cap);
  b.i32(2);
  b.i32(0);
  if (c < 254) b.u8(0);
}

void putPoints(Tbytes& b, const TpolyXyValues& xy) {
  for (size_t k = 0; k < xy.size(); ++k) {
    const Txyvalues& part = xy[k];
    for (size_t i = 0; i < part.size(); ++i) {
      b.real48(part[i].x);
      b.real48(part[i].y);
      uint8_t flag = (i == 0 || i + 1 == part.size()) ? 0x10 : 0;
      if (i + 1 == part.size() && k + 1 < xy.size()) flag = 0x90;
      b.u8(flag);
    }
  }
}

constexpr const char* partMark = ".part-"; // temporary files: target + mark + 16 hex digits

std::string makeTempName(const std::string& target) {
  char hex[17];
  snprintf(hex, sizeof hex, "%016llx", (unsigned long long)platform::randomWord());
  return target + partMark + hex;
}

// Whether `name` is `prefix` followed by 16 hex digits and then `rest`.
bool isPartName(const std::string& name, const std::string& prefix, const std::string& rest) {
  return name.size() == prefix.size() + 16 + rest.size() &&
         name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(prefix.size() + 16, rest.size(), rest) == 0 &&
         name.find_first_not_of("0123456789abcdef", prefix.size()) >= prefix.size() + 16;
}

// Removes the temporary files that writers of `target` left when they were
// killed: names of our own pattern that no running writer holds locked, and
// the index files of temporary drawings that are gone.
void removeStaleParts(const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path t(target);
  const fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
  const std::string prefix = t.filename().string() + partMark;
  const std::string kvx = dra::indexFileName("");
  std::vector<fs::path> indexes;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isPartName(name, prefix, ""))
      platform::removeUnlockedFile(it->path().string());
    else if (isPartName(name, prefix, kvx))
      indexes.push_back(it->path());
    else if (name.size() == prefix.size() + 16 + kvx.size() + std::strlen(partMark) + 16 &&
             isPartName(name.substr(0, prefix.size() + 16 + kvx.size()), prefix, kvx) &&
             isPartName(name, name.substr(0, prefix.size() + 16 + kvx.size()) + partMark, ""))
      platform::removeUnlockedFile(it->path().string()); // an index being written
  }
  // A held drawing keeps its temporary file, locked, until it takes its name.
  for (const fs::path& p : indexes) {
    const std::string s = p.string();
    if (!fs::exists(s.substr(0, s.size() - kvx.size()), ec)) fs::remove(p, ec);
  }
}

// The drawing's output stream, with the index of the records written to it.
class TdraOut : public TwriteStream {
public:
  explicit TdraOut(const std::string& filename)
      : TwriteStream(filename), index(std::make_unique<dra::TindexSpill>(filename)) {}
  std::unique_ptr<dra::TindexSpill> index; // none once finish has taken it
};

} // namespace

TwriteDra::TwriteDra() = default;

TwriteDra::~TwriteDra() {
  cancel();
}

bool TwriteDra::put(const std::vector<uint8_t>& bytes) {
  const int64_t at = mem ? mem->getPos() : 0;
  if (!mem || !mem->write(bytes.data(), uint32_t(bytes.size()))) {
    seterr("write failed: " + (mem ? mem->err() : std::string("no file open")));
    return false;
  }
  // Every record goes through here once, in file order (finish takes the
  // index before it patches the head).
  if (dra::TindexSpill* ix = static_cast<TdraOut&>(*mem).index.get())
    ix->add(bytes.data(), bytes.size(), uint64_t(at));
  return true;
}

void TwriteDra::cancel() {
  if (mem) {
    mem->close();
    mem.reset();
  }
  if (fsave && fsave->active()) {
    std::error_code ec;
    std::filesystem::remove(dra::indexFileName(fsave->path()), ec);
  }
  if (fsave) fsave->cancel();
}

bool TwriteDra::start(const std::string& filename) {
  cancel();
  fname = filename;
  if (!fsave) fsave = std::make_unique<platform::TsaveFile>();
  std::string why;
  if (!fsave->begin(filename, why)) {
    seterr("cannot write " + filename + ": " + why);
    abort = true;
    return false;
  }
  removeStaleParts(fsave->target());
  mem = std::make_unique<TdraOut>(fsave->path());
  // Only this much of the stream's buffer is ever touched.
  if (bufferBytes > 0) mem->bufsize = std::clamp<uint32_t>(bufferBytes, 1u << 16, mem->bufsize);
  obcnt = 0;
  x1 = y1 = x2 = y2 = 0;
  abort = false;
  replaced = false;
  if (!mem->opened()) {
    seterr("cannot create " + fsave->path() + ": " + mem->err());
    mem.reset();
    fsave->cancel();
    abort = true;
    return false;
  }
  buf.clear();
  Tbytes b(buf);
  b.u8(dra::marker);
  b.u8(dra::kind_filehead);
  b.i32(dra::headSize);
  for (int i = 0; i < 18; ++i) b.u8(0);
  if (!put(buf)) {
    abort = true;
    return false;
  }
  writeVersion();
  return !abort;
}

void TwriteDra::writeVersion() {
  buf.clear();
  Tbytes b(buf);
  b.u8(dra::marker);
  b.u8(o_version);
  b.i32(dra::headSize);
  b.i32(int32_t(mem->getPos()));
  b.u8(dra_version);
  for (int i = 11; i < dra::headSize; ++i) b.u8(0);
  if (!put(buf)) abort = true;
}

bool TwriteDra::writeGob(Tgob& ob) {
  if (abort || !mem || ob.xy.empty()) return false;
  const int32_t kind = kindOf(ob.fobtype);
  if (kind == ob_null || !geometryFits(ob)) return false;
  // A failed step, or an exception (a number the format cannot hold, no
  // memory), stops the writer with the step and the cause.
  auto failed = [this](const std::string& cause) {
    log("TwriteDra error " + fstep + " " + cause);
    seterr("object not written (" + fstep + "): " + cause);
    abort = true;
    return false;
  };
  try {
    fstep = "a";
    ob.updateBounds(false);
    if (obcnt == 0) {
      x1 = ob.x1;
      y1 = ob.y1;
      x2 = ob.x2;
      y2 = ob.y2;
    } else {
      x1 = std::min(x1, ob.x1);
      y1 = std::min(y1, ob.y1);
      x2 = std::max(x2, ob.x2);
      y2 = std::max(y2, ob.y2);
    }
    ++obcnt;
    fstep = "b";
    std::string id = dra::utf8ToSystem(ob.fid.empty() ? std::to_string(ob.uid) : ob.fid);
    std::string cap = dra::utf8ToSystem(ob.fcaption);
    // The point-entry offset is a uint16: long ids and captions are cut to fit
    // in the record (the attribute record keeps them whole).
    if (id.size() > maxOffset - 32) id.resize(maxOffset - 32);
    if (cap.size() + id.size() > maxOffset - 32) cap.resize(maxOffset - 32 - id.size());
    const uint32_t c = uint32_t(cap.size() + 18), n = uint32_t(id.size());
    const int32_t style = ob.styleNumber % 10000;
    buf.clear();
    Tbytes b(buf);
    if (ob.fobtype == o_text) {
      fstep = "text";
      putHead(b, kind, ob.x1, ob.y1, ob.x2, ob.y2, 12 + c);
      b.u8(style >= 0 && style <= 255 ? uint32_t(style) : 0);
      b.u8(uint32_t(ob.flags));
      b.u8(uint32_t(ob.labelJustify));
      b.real48(ob.textheight / 1.3);
      b.u16(uint16_t(roundInt16(ob.textrotation * 10)));
      b.u8(c < 254 ? c : 254);
      putCaptionBlock(b, cap);
      fstep = "e1";
      putPoints(b, ob.xy);
    } else {
      fstep = ob.fobtype == o_point ? "point" : "d";
      const bool point = ob.fobtype == o_point;
      putHead(b, kind, ob.x1, ob.y1, ob.x2, ob.y2, (point ? 14 : 13) + c + n);
      b.u8(254);
      b.u8(0);
      b.i32(style);
      b.u32(ob.dataid);
      if (point) {
        b.u8(1);
        b.u8(c < 254 ? c : 254);
      } else {
        b.u8(c < 254 ? c : 0);
      }
      putCaptionBlock(b, cap);
      b.u8(n & 0xFF);
      b.bytes(id);
      b.u8(0);
      fstep = "d1";
      putPoints(b, ob.xy);
      fstep = "d2";
      b.i32(roundInt32(ob.labelx * 100));
      b.i32(roundInt32(ob.labely * 100));
      b.u16(uint16_t(roundInt16(-ob.labelRotation * 10)));
      b.u8(uint32_t(ob.labelJustify));
      b.u8(uint32_t(roundInt32(ob.labelFactor * 100)));
      b.u8(0x40);
    }
    b.put32At(2, uint32_t(buf.size()));
    fstep = "e";
    if (!put(buf)) return failed(err());
    fstep = "e2";
    writeAttributes(ob);
    if (abort) return failed(err());
    fstep = "e3";
    writeAttachments(ob);
    if (abort) return failed(err());
  } catch (const std::exception& e) {
    return failed(e.what());
  }
  return true;
}

// On failure the step below sets abort and leaves the cause in err, which its
// caller (writeGob or writeColumns) reports with its own step.
void TwriteDra::writeAttributes(Tgob& ob) {
  buf.clear();
  Tbytes b(buf);
  putHead(b, o_attribute, x1, y1, x2, y2, 0);
  auto i4 = [&](int32_t tag, uint32_t v) {
    b.i32(tag);
    b.u32(v);
  };
  auto d8 = [&](int32_t tag, double v) {
    b.i32(tag);
    b.f64(v);
  };
  auto t = [&](int32_t tag, const std::string& s) {
    b.i32(tag);
    b.text16(s);
  };
  i4(10, ob.dataid);
  i4(2, uint32_t(ob.styleNumber));
  i4(4, uint32_t(ob.fHjustify));
  i4(5, uint32_t(ob.fVjustify));
  d8(22, ob.textrotation);
  d8(27, ob.tipx);
  d8(28, ob.tipy);
  i4(8, uint32_t(ob.tipType));
  i4(9, uint32_t(ob.symbolMultiply));
  d8(33, ob.z);
  i4(11, ob.uid);
  i4(15, ob.parentuid);
  i4(16, uint32_t(ob.justifyFlags));
  t(51, ob.fid);
  t(50, ob.fcaption);
  // A NULL value is written empty, as readers before tag 60 take it, and
  // listed in tag 60 (column numbers, comma separated), which they step over.
  std::string data, nulls;
  for (size_t i = 0; i < ob.fdataList.size(); ++i) {
    const std::string_view v = ob.fdataList.at(i);
    if (isNullValue(v)) {
      if (!nulls.empty()) nulls += ',';
      nulls += std::to_string(i);
    } else {
      data += v;
    }
    data += "\r\n";
  }
  t(54, data);
  if (!nulls.empty()) t(60, nulls);
  if (!ob.microstyle.empty()) {
    b.i32(58);
    b.u32(uint32_t(ob.microstyle.size()));
    for (const TPoint& p : ob.microstyle) {
      b.i32(p.x);
      b.i32(p.y);
    }
  }
  if (ob.symbolElements && ob.symbolElements->getcount() > 0) t(59, ob.symbolElements->getdef());
  if (!ob.notes.empty()) t(62, ob.notes);
  if (!ob.category.empty()) t(63, ob.category);
  if (buf.size() > size_t(INT32_MAX)) {
    ferr = "attribute record too long";
    abort = true;
    return;
  }
  b.put32At(2, uint32_t(buf.size()));
  if (!put(buf)) abort = true;
}

// One record per file attached to the object; stops at the first failure.
void TwriteDra::writeAttachments(Tgob& ob) {
  for (const auto& [path, image] : ob.attachments) {
    writeFile(o_gobattachment, path, image ? image->original : std::string());
    if (abort) return;
  }
}

// One attached-file record: the name held, then the working copy's bytes.
void TwriteDra::writeFile(int32_t kind, const std::string& filename,
                          const std::string& attachedName) {
  auto failed = [&](const std::string& cause) {
    ferr = cause + filename;
    abort = true;
  };
  // only a regular file: a pipe attached is never waited on
  std::string bytes, why;
  if (!platform::readRegularFile(filename, bytes, why))
    return failed("attached file cannot be read: ");
  buf.clear();
  Tbytes b(buf);
  putHead(b, kind, x1, y1, x2, y2, 0);
  b.text16(attachedName);
  if (buf.size() + bytes.size() > size_t(INT32_MAX)) return failed("attached file too large: ");
  b.bytes(bytes);
  b.put32At(2, uint32_t(buf.size()));
  if (!put(buf)) abort = true;
}

// The embedded settings record and its footer.
void TwriteDra::writeIni(TZQini& ini) {
  const std::string text = ini.asText();
  const int64_t at = mem->getPos();
  if (at > int64_t(dra::maxFileSize) || text.size() > size_t(INT32_MAX) - 28) {
    ferr = "drawing file too large";
    abort = true;
    return;
  }
  buf.clear();
  Tbytes b(buf);
  putHead(b, o_ini, x1, y1, x2, y2, 0);
  b.i32(0);
  b.bytes(text);
  b.put32At(2, uint32_t(buf.size()));
  if (!put(buf)) {
    abort = true;
    return;
  }
  buf.clear();
  b.u8(dra::marker);
  b.u8(o_ini_footer);
  b.i32(dra::headSize);
  b.i32(int32_t(at));
  for (int i = 10; i < 20; ++i) b.u8(0);
  b.u8(0xF0);
  b.u8(0x44);
  b.u8(0xF0);
  b.u8(0x44);
  if (!put(buf)) abort = true;
}

bool TwriteDra::writeColumns(TgobArray& g) {
  if (abort || !mem) return false;
  // A failed step or an exception (no memory) stops the writer with the cause.
  auto failed = [this](const std::string& cause) {
    seterr("settings not written: " + cause);
    abort = true;
    return false;
  };
  try {
    TZQini& ini = g.getIni();
    if (g.fcolumns && g.fcolumns->getcount() > 0)
      g.fcolumns->saveToIni(ini);
    else
      ini.EraseSection("columns");
    setpercent(85);
    Tos& o = createOs();
    ini.writestring("settings", "version", g.version > 0 ? o.DoubleToStrUK(g.version, 6) : "3");
    ini.writestring("settings", "highest id", std::to_string(g.highestDataId));
    if (!g.projectionDef.empty()) ini.writestring("context", "projection", g.projectionDef);
    const std::pair<const char*, int32_t> places[] = {{"hectare dec places", g.HaDecPlaces},
                                                      {"area dec places", g.areaDecPlaces},
                                                      {"linear dec places", g.linearDecPlaces}};
    for (const auto& [key, value] : places)
      if (value != 2)
        ini.writeInteger("settings", key, value);
      else
        ini.EraseValue("settings", key);
    if (fgatherSymbols) {
      ini.EraseSection("symbols");
      if (!fsymbols.empty()) ini.WriteSection("symbols", &fsymbols);
    }
    setpercent(90);
    size_t i = 0;
    for (const auto& [path, image] : g.fileList) {
      setpercent(int32_t(std::nearbyint(double(i++) * 100.0 / double(g.fileList.size()))));
      o.doPercent(this);
      writeFile(o_file, path, image ? image->original : std::string());
      if (abort) return failed(err());
    }
    writeIni(ini);
    if (abort) return failed(err());
  } catch (const std::exception& e) {
    return failed(e.what());
  }
  return true;
}

bool TwriteDra::finish() {
  if (!mem) return false;
  // The index, complete with the last record; an index that fails to be
  // written leaves none (readers then walk the drawing and write it).
  const std::unique_ptr<dra::TindexSpill> index = std::move(static_cast<TdraOut&>(*mem).index);
  const int32_t head[4] = {dra::hundredths(x1), dra::hundredths(y1), dra::hundredths(x2),
                           dra::hundredths(y2)};
  bool ok = !abort;
  if (ok) {
    buf.clear();
    Tbytes b(buf);
    for (int32_t v : head) b.i32(v);
    b.u16(uint32_t(obcnt) & 0xFFFF);
    ok = mem->getPos() <= int64_t(dra::maxFileSize) && mem->setPos(6) && put(buf);
    if (!ok && err().empty()) seterr("drawing file too large");
  }
  if (ok && !mem->close()) ok = false;
  if (!ok) {
    if (err().empty()) seterr("write failed: " + mem->err());
    cancel();
    return false;
  }
  mem.reset();
  // the replaced file's permissions stay; the bytes are on the disk before
  // the name moves to them
  std::string why;
  if (!fsave->prepare(why)) {
    seterr("cannot write " + fname + ": " + why);
    cancel();
    return false;
  }
  // indexed under its temporary name, so that the index moves with it
  if (index) index->finish(head);
  if (holdRename) return true;
  if (!commitHeld(why)) {
    seterr("cannot write " + fname + ": " + why);
    return false;
  }
  return true;
}

std::string TwriteDra::heldPath() const {
  return fsave && fsave->active() ? fsave->path() : std::string();
}

std::string TwriteDra::heldTarget() const {
  return fsave && fsave->active() ? fsave->target() : std::string();
}

bool TwriteDra::commitHeld(std::string& why) {
  if (!fsave || !fsave->active()) {
    why = "nothing written";
    return false;
  }
  const std::string real = fsave->target();
  const std::string heldIndex = dra::indexFileName(fsave->path());
  std::error_code ec;
  if (!fsave->commit(why)) {
    std::filesystem::remove(heldIndex, ec);
    return false;
  }
  replaced = true;
  if (fname != real) std::filesystem::remove(dra::indexFileName(fname), ec);
  // The drawing moved first: a reader between the two moves finds an index
  // whose stamp does not match and walks the file instead. The old file's
  // index no longer describes it; a drawing written without one (too small,
  // or its index failed) is left to its first reader.
  std::filesystem::rename(heldIndex, dra::indexFileName(real), ec);
  if (ec) {
    std::filesystem::remove(heldIndex, ec);
    std::filesystem::remove(dra::indexFileName(real), ec);
  }
  return true;
}

bool TwriteDra::write(TgobArray& g, const std::string& filename) {
  const bool keep = anystate;
  anystate = true;
  const bool ok = writeState(g, filename, gob_normal, nullptr);
  anystate = keep;
  return ok;
}

bool TwriteDra::writeState(TgobArray& g, const std::string& filename, int32_t state) {
  return writeState(g, filename, state, nullptr);
}

bool TwriteDra::writeState(TgobArray& g, const std::string& filename, int32_t state,
                           const TiList* indices) {
  Tos& o = createOs();
  log("writedra: d1 " + filename);
  refused = 0;
  fsymbols.clear();
  fgatherSymbols = true;
  setpercent(1);
  log("writedra: d2");
  if (!start(filename)) {
    fgatherSymbols = false;
    finishProgress();
    return false;
  }
  log("writedra: d2a");
  std::string firstRefused;
  const int32_t n = indices ? int32_t(indices->size()) : g.getcount();
  for (int32_t k = 0; k < n && !abort; ++k) {
    setpercent(int32_t(std::nearbyint(double(k) * 80.0 / double(n) + 1.0)));
    const int32_t i = indices ? (*indices)[size_t(k)] : k;
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    if (!anystate && ob->state != state) continue;
    if (ob->xy.empty()) continue;
    if (!writeGob(*ob)) {
      if (abort) break;
      ob->state = gob_invalid;
      if (refused++ == 0) firstRefused = std::to_string(i);
      continue;
    }
    if (ob->microstyle.empty()) continue;
    std::vector<int32_t> codes;
    if (ob->fobtype == o_point)
      codes = {symbol_customid};
    else if (ob->fobtype == o_line)
      codes = {line_symbol_customid, line_symbol2_customid};
    else if (ob->fobtype == o_polyGon)
      codes = {fill_symbol_customid, fill_symbol2_customid};
    for (const TPoint& p : ob->microstyle) {
      if (std::find(codes.begin(), codes.end(), p.x) == codes.end()) continue;
      const std::string code = std::to_string(p.y);
      if (std::find(fsymbolCodes.begin(), fsymbolCodes.end(), code) != fsymbolCodes.end()) continue;
      TcustomSymbols& store = getCustomSymbols();
      for (size_t s = 0; s < store.names.size(); ++s)
        if (store.names[s] == code) {
          fsymbols.push_back(store.list[s].text);
          fsymbolCodes.push_back(code);
          break;
        }
    }
  }
  log("writedra: d3 " + o.BoolAsStr(abort));
  log("writedra: columns " + o.BoolAsStr(g.fcolumns && g.fcolumns->getcount() > 0));
  log("writedra: ini " + o.BoolAsStr(g.fini != nullptr));
  bool ok = !abort;
  if (ok) {
    log("writedra: d4b");
    ok = writeColumns(g);
    log("writedra: d4c");
  }
  if (ok) {
    log("writedra: d5");
    ok = finish();
    log("writedra: d6");
    if (ok) setpercent(93);
  }
  fgatherSymbols = false;
  fsymbolCodes.clear();
  if (!ok) {
    log("writedra: d7");
    const std::string cause = err();
    cancel();
    seterr(cause.empty() ? "drawing file not written: " + filename : cause);
    finishProgress();
    return false;
  }
  log("writedra: d8");
  finishProgress();
  if (refused > 0) {
    seterr(std::to_string(refused) + " object(s) could not be written to " + filename +
           " (wrong type or geometry), the first at index " + firstRefused +
           "; they are marked invalid");
    return false;
  }
  return true;
}

void TwriteDra::finishProgress() {
  log("writedra: d9");
  setpercent(0);
  createOs().doPercent(this);
}

bool TwriteDra::saveToMem(TgobArray& g, std::vector<uint8_t>& out) {
  out.clear();
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) {
    seterr("no folder for temporary files: " + ec.message());
    return false;
  }
  const std::string file = makeTempName((dir / "drawing.dra").string()) + ".dra";
  bool ok = writeState(g, file, gob_normal);
  if (ok || replaced) {
    std::string bytes, why;
    if (platform::readRegularFile(file, bytes, why)) {
      out.assign(bytes.begin(), bytes.end());
    } else {
      seterr("cannot read back " + file + ": " + why);
      ok = false;
    }
  }
  std::filesystem::remove(file, ec);
  std::filesystem::remove(dra::indexFileName(file), ec);
  return ok;
}

bool SaveDraFile(TgobArray& g, const std::string& filename) {
  TwriteDra w;
  const bool ok = w.write(g, filename);
  if (!ok) g.seterr(w.err());
  return ok;
}

std::string draIndexFileName(const std::string& filename) {
  return dra::indexFileName(filename);
}

void removeDraIndex(const std::string& filename) {
  std::error_code ec;
  std::filesystem::remove(dra::indexFileName(filename), ec);
}

bool writeDrawingFile(TgobArray& g, const std::string& filename) {
  return SaveDraFile(g, filename);
}

} // namespace korvane
