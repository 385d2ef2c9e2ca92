// Symbol-set files: TsymbSet's setFilename, getsymbol, getsymbolById,
// getbounds, GetAsBitmap, exportToDir and save.
//
// File layout (integers little-endian; texts a length byte, then that many
// bytes in the Western code page):
//   0    u32   signature 0xEDCFEDCF (bytes CF ED CF ED)
//   4    i32   ID
//   8    text  name, at most 45 bytes (its space ends at 54)
//   54   i32   entries: number of table entries
//   58   f64   date: days since 30 December 1899
//   66   text  creator, at most 83 bytes (its space ends at 150)
//   150 + 50 i: entry i: symbRec (20 bytes), then the symbol's name, at
//               most 29 bytes, in the remaining 30
//     +0 i32 size   +4 i32 address   +8 u16 hotx   +10 u16 hoty
//     +12 u32 code  +16 f32 aspect
//   |address|, size bytes: an entry's enhanced metafile
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "platform/core/byte_order.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_ZQ3.h"
#include "styles/r_ZQ3_internal.h"

namespace korvane {

namespace {

constexpr uint32_t sybSignature = 0xEDCFEDCF;
constexpr size_t sybTableAt = 150, sybEntryBytes = 50, sybRecBytes = 20;
// The largest picture rendered as a bitmap, pixels each way.
constexpr int32_t sybMaxBitmapSide = 4096;

// The current local date and time as days since 30 December 1899.
double sybNow() {
  const std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  const std::time_t local = timegm(&lt);
  return double(local) / 86400.0 + 25569.0;
}

// A file name part from a symbol's name: path separators and control
// characters become '_', and "." and ".." are not names.
std::string sybSafeName(const std::string& name) {
  std::string s;
  for (char c : name) s += (c == '/' || c == '\\' || (unsigned char)c < 32) ? '_' : c;
  if (s.empty() || s == "." || s == "..") s = "_" + s;
  return s;
}

} // namespace

TsymbSet::TsymbSet() : TzqObject("") {}

TsymbSet::~TsymbSet() = default;

bool TsymbSet::refuse(const std::string& why) {
  list.clear();
  names.clear();
  entries = 0;
  fdata.clear();
  seterr(why);
  yo(fname + " is not a valid Korvane symbol file");
  return false;
}

bool TsymbSet::setFilename(const std::string& filename) {
  setproc("setFilename");
  ProcGuard guard(*this);
  list.clear();
  names.clear();
  entries = 0;
  fdata.clear();
  fname = filename;
  std::error_code ec;
  if (!std::filesystem::exists(filename, ec)) {
    std::mt19937 gen(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    ID = int32_t(std::uniform_int_distribution<int32_t>(0, 9999998)(gen));
    name = "unnamed";
    date = sybNow();
    creator = "Korvane";
    return true;
  }
  seterr("reading");
  if (!zq3detail::readWholeFile(filename, fdata))
    return guard.result(refuse("cannot read the file"));
  const uint8_t* p = fdata.data();
  const size_t n = fdata.size();
  if (n < sybTableAt || loadLe32(p) != sybSignature) return guard.result(refuse("no signature"));
  // The texts must lie inside their own spaces.
  if (p[8] > 45 || p[66] > 83) return guard.result(refuse("a set text runs past its space"));
  const int32_t count = loadLeI32(p + 54);
  if (count < 0 || uint64_t(count) > (n - sybTableAt) / sybEntryBytes)
    return guard.result(refuse("the entry count does not fit the file"));
  std::vector<symbRec> entriesRead;
  TStrings namesRead;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + sybTableAt + sybEntryBytes * size_t(i);
    symbRec r;
    r.size = loadLeI32(e);
    r.address = loadLeI32(e + 4);
    r.hotx = loadLe16(e + 8);
    r.hoty = loadLe16(e + 10);
    r.code = loadLe32(e + 12);
    const uint32_t a = loadLe32(e + 16);
    std::memcpy(&r.aspect, &a, 4);
    if (r.size <= 0) continue; // void entry
    const uint8_t len = e[sybRecBytes];
    if (len > sybEntryBytes - sybRecBytes - 1)
      return guard.result(refuse("a symbol name runs past its entry"));
    const uint64_t at = uint64_t(std::llabs(int64_t(r.address)));
    if (at > n || uint64_t(r.size) > n - at)
      return guard.result(refuse("a symbol lies outside the file"));
    entriesRead.push_back(r);
    namesRead.push_back(zq3detail::ansiToUtf8(e + sybRecBytes + 1, len));
  }
  ID = loadLeI32(p + 4);
  name = zq3detail::ansiToUtf8(p + 9, p[8]);
  const double d = loadLeF64(p + 58);
  date = std::isfinite(d) ? d : 0;
  creator = zq3detail::ansiToUtf8(p + 67, p[66]);
  list = std::move(entriesRead);
  names = std::move(namesRead);
  entries = int32_t(list.size());
  return true;
}

const std::vector<uint8_t>* TsymbSet::getsymbol(int32_t index) {
  if (index < 0 || index >= entries || size_t(index) >= list.size()) return nullptr;
  const symbRec& r = list[size_t(index)];
  const size_t at = size_t(std::llabs(int64_t(r.address)));
  meta.assign(fdata.begin() + ptrdiff_t(at), fdata.begin() + ptrdiff_t(at + size_t(r.size)));
  if (!readEmfHeader(meta.data(), meta.size(), emh)) {
    meta.clear();
    return nullptr;
  }
  return &meta;
}

const std::vector<uint8_t>* TsymbSet::getsymbolById(uint32_t code) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].code == code) return getsymbol(int32_t(i));
  return nullptr;
}

TRect TsymbSet::getbounds(const std::vector<uint8_t>& m) {
  TemfHeader h;
  return readEmfHeader(m.data(), m.size(), h) ? h.bounds : TRect{};
}

Tbitmap* TsymbSet::GetAsBitmap(int32_t index) {
  const std::vector<uint8_t>* m = getsymbol(index);
  if (!m) return nullptr;
  const int64_t w = int64_t(emh.bounds.right) - emh.bounds.left;
  const int64_t h = int64_t(emh.bounds.bottom) - emh.bounds.top;
  if (w <= 0 || h <= 0 || w > sybMaxBitmapSide || h > sybMaxBitmapSide) return nullptr;
  bm = std::make_unique<Tbitmap>(int32_t(w), int32_t(h), pf24bit);
  if (bm->Empty()) return nullptr;
  Tcanvas& c = bm->Canvas();
  c.Brush.Color = 0xFEFEFE;
  c.Brush.Style = bsSolid;
  c.FillRect({0, 0, int32_t(w), int32_t(h)});
  std::string why;
  if (!playEnhMetaFile(c, m->data(), m->size(), {0, 0, int32_t(w), int32_t(h)}, nullptr, &why)) {
    bm.reset();
    seterr("symbol " + std::to_string(index) + ": " + why);
    return nullptr;
  }
  // The background becomes pure white; white drawn by the symbol near-white.
  for (int32_t y = 0; y < int32_t(h); ++y) {
    uint8_t* row = bm->ScanLine(y);
    for (int32_t x = 0; x < int32_t(w); ++x, row += 3) {
      if (row[0] == 254 && row[1] == 254 && row[2] == 254)
        row[0] = row[1] = row[2] = 255;
      else if (row[0] == 255 && row[1] == 255 && row[2] == 255)
        row[0] = row[1] = row[2] = 254;
    }
  }
  return bm.get();
}

bool TsymbSet::exportToDir(const std::string& dir) {
  setproc("exportToDir");
  ProcGuard guard(*this);
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    seterr("cannot make the folder " + dir);
    return guard.fail();
  }
  const std::string folder = (dir.empty() || dir.back() == '/') ? dir : dir + "/";
  bool ok = true;
  for (int32_t i = 0; i < entries; ++i) {
    const std::string base = sybSafeName(names[size_t(i)]);
    std::string file = base + ".bmp";
    for (int n = 1; fs::exists(folder + file, ec); ++n)
      file = base + " (" + std::to_string(n) + ").bmp";
    Tbitmap* b = GetAsBitmap(i);
    if (!b) continue;
    if (!writeBmp(folder + file, b->Dib())) {
      seterr("cannot write " + folder + file);
      ok = false;
    }
  }
  return guard.result(ok);
}

void TsymbSet::save(TZQini& ini) {
  std::mt19937 gen(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int32_t> id(0, 1999999999);
  for (int32_t i = 0; i < entries; ++i) {
    const std::string n = std::to_string(40001 + i) + ".";
    ini.writestring("styles", n + "type", "symbol");
    ini.writestring("styles", n + "id", std::to_string(int64_t(100000) + id(gen)));
    ini.writestring("styles", n + "name", names[size_t(i)]);
    ini.writestring("styles", n + "count", "1");
    ini.writestring("styles", n + "element.0.type", "image");
    ini.writestring("styles", n + "element.0.cx", "0");
    ini.writestring("styles", n + "element.0.cy", "0");
    ini.writestring("styles", n + "element.0.width", "200");
    ini.writestring("styles", n + "element.0.height", "200");
    const symbRec& r = list[size_t(i)];
    const size_t at = size_t(std::llabs(int64_t(r.address)));
    ini.writeBinaryStream("styles", n + "element.0.metafile",
                          std::vector<uint8_t>(fdata.begin() + ptrdiff_t(at),
                                               fdata.begin() + ptrdiff_t(at + size_t(r.size))));
  }
}

} // namespace korvane
