// TwriteSHP: Write, the stream writers, WriteHeader, WriteFooter, the dBase
// table and projection text; SaveVectorFile.
//
// Layout written (integers "BE" big-endian, "LE" little-endian; f64 LE):
//   ".shp" header, 100 bytes:
//     0   int32 BE  9994          4-23  five int32 BE zeros
//     24  int32 BE  file length in 16-bit words
//     28  int32 LE  1000          32    int32 LE shape type (1, 3, 5; 0 none)
//     36  4 x f64   box of the written objects (zeros when none)
//     68  4 x f64   Z range (zeros without heights), M range (zeros)
//   record: int32 BE record number (drawing position + 1), int32 BE content
//     length in words, then:
//     point   (10 words): int32 LE 1, f64 x, f64 y
//     line    (22 + 2 r + 8 p words): int32 LE 3, 4 x f64 box, int32 LE r parts,
//             int32 LE p points, r x int32 LE part start, p x (f64 x, f64 y)
//     polygon (22 + 2 r + 8 p words): int32 LE 5, the same with r rings
//     multipoint (20 + 8 p words): int32 LE 8, 4 x f64 box, int32 LE p, p x (f64 x, f64 y),
//             for points that share one record's id and values
//   with heights the types are 11, 13, 15 and 18: a point adds f64 z (no
//     measure), the others 2 x f64 Z range and p x f64 z
//   ".shx": the main header with its own length in words at 24, then per
//     record int32 BE offset in words and int32 BE content length in words.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <unordered_map>

#include "coords/r_LL.h"
#include "drawing/r_Dra.h"
#include "formats/r_formats_internal.h"
#include "formats/r_shp_internal.h"
#include "formats/r_vectorWrite.h"
#include "foundation/r_base.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_save.h"
#include "platform/core/pl_saveSet.h"
#include "storage/r_dbase.h"

namespace korvane {

int64_t shp_max_file_bytes = 0x7fffffff;

const char* const shp_bng_prj =
    "PROJCS[\"OSGB_1936_British_National_Grid\",GEOGCS[\"GCS_OSGB 1936\",DATUM[\"D_OSGB_1936\","
    "SPHEROID[\"Airy_1830\",6377563.396,299.3249646]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",49],PARAMETER[\"central_meridian\",-2],"
    "PARAMETER[\"scale_factor\",0.9996012717],PARAMETER[\"false_easting\",400000],"
    "PARAMETER[\"false_northing\",-100000],UNIT[\"Meter\",1]]";

namespace {

int32_t shpCodeOfObject(int32_t obType) {
  return obType == o_point ? 1 : obType == o_line ? 3 : obType == o_polyGon ? 5 : 0;
}

// Digits (with a minus sign) of a whole number.
int32_t shpDigits(int64_t v) {
  int32_t n = v < 0 ? 2 : 1;
  for (uint64_t a = uint64_t(v < 0 ? -v : v); a >= 10; a /= 10) ++n;
  return n;
}

bool shpAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
bool shpAscii(const std::string& s) {
  return shpAscii(std::string_view(s));
}

// The text cut to at most n bytes without splitting a UTF-8 sequence.
std::string shpCutUtf8(const std::string& s, size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// The stored value of an object's column as the user sees it (a value with
// a comma is held in quotes); empty when it has none.
std::string shpValue(const Tgob& ob, int32_t col) {
  return ob.storedText(col);
}

// Twice the signed area of a ring by the shoelace sum: positive anticlockwise.
double shpShoelace(const Txyvalues& r) {
  double a = 0;
  for (size_t i = 0, n = r.size(); i < n; ++i) {
    const xyrec& p = r[i];
    const xyrec& q = r[(i + 1) % n];
    a += (p.x - q.x) * (p.y + q.y);
  }
  return a;
}

// One part as written: the object's points, or a closed or turned copy.
struct TshpPart {
  const Txyvalues* points = nullptr;
  Txyvalues copy; // used when the part had to be closed or turned
  const Txyvalues& get() const { return points ? *points : copy; }
};

// The parts of an object that hold points. Rings of polygons are closed and
// turned as the format wants them: a ring inside an even number of others
// (an outer ring, an island in a hole) clockwise, one inside an odd number
// (a hole) anticlockwise.
void shpPartsOf(const Tgob& ob, bool rings, std::vector<TshpPart>& parts) {
  const size_t base = parts.size();
  for (const Txyvalues& p : ob.xy) {
    if (p.empty()) continue;
    TshpPart part;
    if (rings && (p.front().x != p.back().x || p.front().y != p.back().y)) {
      part.copy = p;
      part.copy.push_back(p.front());
    } else {
      part.points = &p;
    }
    parts.push_back(std::move(part));
  }
  const size_t n = parts.size() - base;
  if (!rings || n == 0) return;
  std::vector<int32_t> depth(n, 0);
  if (n > 1) {
    TpolyXyValues all;
    all.reserve(n);
    for (size_t i = base; i < parts.size(); ++i) all.push_back(parts[i].get());
    TshpRingNest nest;
    shpNestRings(all, nest);
    depth = nest.depth;
  }
  for (size_t i = 0; i < n; ++i) {
    TshpPart& part = parts[base + i];
    const double a = shpShoelace(part.get());
    const bool clockwise = a < 0;
    if (a == 0 || clockwise == (depth[i] % 2 == 0)) continue;
    if (part.points) part.copy = *part.points;
    part.points = nullptr;
    std::reverse(part.copy.begin(), part.copy.end());
  }
}

// Whether object b continues the record of object a: the reader gives every
// polygon of a multi-polygon record and every point of a multipoint record
// an object of its own with the record's id and values.
bool shpSameRecord(const Tgob& a, const Tgob& b) {
  if (a.fobtype != b.fobtype || a.fid.empty() || a.fid != b.fid) return false;
  if (a.styleNumber != b.styleNumber || a.z != b.z || a.fcaption != b.fcaption) return false;
  const size_t n = a.fdataList.size();
  if (n == 0 || b.fdataList.size() == 0) return n == b.fdataList.size();
  if (b.fdataList.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (a.fdataList.at(i) != b.fdataList.at(i)) return false;
  return true;
}

// The dBase field of a drawing column and the cells it will hold: the width
// and decimals the column was read with (widened when a value needs more),
// else the type's width widened to the longest value; real numbers without a
// read width get the decimals their values are written with.
TdbfWriter::Field shpFieldOf(const Tcolumn& c, const std::vector<Tgob*>& obs, int32_t col,
                             bool utf8) {
  TdbfWriter::Field f;
  f.name = c.name;
  switch (c.fttype) {
  case ftBoolean:
    f.letter = 'L';
    f.width = 1;
    return f;
  case ftDate:
  case ftDateTime:
    f.letter = 'D';
    f.width = 8;
    return f;
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftByte:
  case ftAutoInc:
  case ftFloat:
  case ftLinear:
  case ftArea:
  case ftPaperLinear:
  case ftPercent:
  case ftCoord:
    f.letter = 'N';
    break;
  default:
    f.letter = 'C';
    break;
  }
  const bool whole = c.fttype != ftFloat && c.fttype != ftLinear && c.fttype != ftArea &&
                     c.fttype != ftPaperLinear && c.fttype != ftPercent && c.fttype != ftCoord;
  const bool read = c.dbfwidth > 0;
  if (f.letter == 'C') {
    size_t need = 1;
    for (const Tgob* ob : obs)
      if (size_t(col) < ob->fdataList.size()) {
        const std::string v = shpValue(*ob, col);
        // a letter of code page 850 takes one byte, of UTF-8 its own
        size_t n = v.size();
        if (!utf8)
          n = size_t(std::count_if(v.begin(), v.end(), [](char ch) {
            return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
          }));
        need = std::max(need, n);
      }
    const int32_t base = read || c.customWidth ? std::max(c.dbfwidth, 1) : 40;
    f.width = std::min<int32_t>(254, std::max<int32_t>(base, int32_t(need)));
    return f;
  }
  // numbers: the decimals first, then the widest value written with them
  int32_t dec = whole ? 0 : read ? c.decplaces : -1;
  if (dec < 0) {
    dec = 0;
    for (const Tgob* ob : obs)
      if (size_t(col) < ob->fdataList.size()) {
        const std::string v = shpValue(*ob, col);
        if (v.empty()) continue;
        const size_t dot = v.find('.');
        if (dot == std::string::npos || v.find_first_of("eE") != std::string::npos) continue;
        size_t end = v.size();
        while (end > dot + 1 && (v[end - 1] == ' ' || v[end - 1] == '0')) --end;
        dec = std::max<int32_t>(dec, int32_t(end - dot - 1));
      }
    // at least the decimals the column shows, and one, so that the field
    // reads back as a real number
    dec = std::clamp(std::max({dec, c.decplaces, 1}), 1, 15);
  }
  int32_t need = 1;
  for (const Tgob* ob : obs)
    if (size_t(col) < ob->fdataList.size()) {
      const std::string v = shpValue(*ob, col);
      if (v.empty()) continue;
      const char* b = v.data() + (v[0] == '+' ? 1 : 0);
      const char* e = v.data() + v.size();
      // a whole number is written as it stands (the table writer keeps
      // every digit): its digits, not those of the nearest double
      int64_t i = 0;
      const auto ir = std::from_chars(b, e, i);
      if (dec == 0 && ir.ec == std::errc() && ir.ptr == e && b != e) {
        need = std::max(need, shpDigits(i));
        continue;
      }
      double d = 0;
      if (std::from_chars(b, e, d).ec != std::errc() || !std::isfinite(d)) continue;
      // rounded to the decimals, as the value will be written; beyond 64
      // bits the digits of its whole part (1e21 has 22)
      const double a = std::abs(d) + 0.5 * std::pow(10.0, -dec);
      const int32_t digits =
          a < 9e18 ? shpDigits(int64_t(a)) : int32_t(std::floor(std::log10(a))) + 1;
      need = std::max(need, (d < 0 ? 1 : 0) + digits + (dec ? dec + 1 : 0));
    }
  // 9 digits: GDAL reads a wider whole-number field as a 64-bit one, and one
  // of 19 digits or more as a real; a 64-bit column (20 wide) takes the 18
  // digits GDAL gives one
  const int32_t base = read    ? (whole && c.dbfwidth >= 19 ? 18 : c.dbfwidth)
                       : whole ? 9
                               : std::max(16, dec + 3);
  f.width = std::min<int32_t>(254, std::max(base, need));
  f.decimals = std::min(dec, std::max(0, f.width - 2));
  return f;
}

} // namespace

TwriteSHP::TwriteSHP() = default;
TwriteSHP::~TwriteSHP() = default;

void TwriteSHP::writeBig(int32_t v) {
  TbyteAppender(mem, TbyteOrder::big).i32(v);
}
void TwriteSHP::writeLittle(int32_t v) {
  TbyteAppender(mem).i32(v);
}
void TwriteSHP::writeIndex(int32_t v) {
  TbyteAppender(memindex, TbyteOrder::big).i32(v);
}
void TwriteSHP::writedouble(double v) {
  TbyteAppender(mem).f64(v);
}

void TwriteSHP::WriteHeader() {
  mem.clear();
  memindex.clear();
  cnt = 0;
  writeBig(int32_t(shp_file_code));
  for (int i = 0; i < 5; ++i) writeBig(0);
  writeBig(0);
  writeLittle(1000);
  writeLittle(shpCodeOfObject(shapeType));
  for (int i = 0; i < 8; ++i) writedouble(0);
  memindex.assign(mem.begin(), mem.end());
}

void TwriteSHP::WriteFooter(int32_t shpType) {
  storeBeI32(mem.data() + 24, int32_t(mem.size() / 2));
  storeLeI32(mem.data() + 28, 1000);
  storeLeI32(mem.data() + 32, shpType);
  storeLeF64(mem.data() + 36, minx);
  storeLeF64(mem.data() + 44, miny);
  storeLeF64(mem.data() + 52, maxx);
  storeLeF64(mem.data() + 60, maxy);
  storeLeF64(mem.data() + 68, withZ ? zmin : 0);
  storeLeF64(mem.data() + 76, withZ ? zmax : 0);
  std::copy(mem.begin(), mem.begin() + shp_header_bytes, memindex.begin());
  storeBeI32(memindex.data() + 24, int32_t(memindex.size() / 2));
}

// Builds the dBase table of the written objects at dbfName (a ".cpg" beside
// it when the text needs UTF-8): each drawing column as a field of its type
// with the width and decimals it was read with, empty values as blanks.
bool TwriteSHP::writeTable(TgobArray& g, const std::vector<Tgob*>& obs,
                           const std::string& dbfName) {
  Tcolumns& cols = g.getColumns();
  const int32_t ncols = cols.getcount();
  bool ascii = true;
  size_t longest = 0;
  int64_t styleLo = 0, styleHi = 0;
  for (const Tgob* ob : obs) {
    longest = std::max(longest, ob->fcaption.size());
    styleLo = std::min<int64_t>(styleLo, ob->styleNumber);
    styleHi = std::max<int64_t>(styleHi, ob->styleNumber);
    ascii = ascii && shpAscii(ob->fcaption);
    for (size_t i = 0; i < ob->fdataList.size(); ++i)
      ascii = ascii && shpAscii(ob->fdataList.at(i));
  }
  for (int32_t i = 0; i < ncols; ++i) ascii = ascii && shpAscii(cols.getName(i));
  longest = std::min<size_t>(longest, 252);
  std::vector<TdbfWriter::Field> fields;
  int32_t idCol = -1, capCol = -1, styleCol = -1;
  // a drawing column of one of these names keeps the drawing's values
  if (withDefaultColumns || ncols == 0) {
    if (cols.indexOf("ID") < 0) {
      const int64_t last = obs.empty() ? 0 : int64_t(obs.size()) - 1;
      idCol = int32_t(fields.size());
      fields.push_back({"ID", 'N', std::max(4, shpDigits(last)), 0});
    }
    if (withDefaultColumns && cols.indexOf("CAPTION") < 0) {
      capCol = int32_t(fields.size());
      fields.push_back({"CAPTION", 'C', int32_t(longest) + 2, 0});
    }
    if (withDefaultColumns && cols.indexOf("STYLE_NUM") < 0) {
      styleCol = int32_t(fields.size());
      fields.push_back(
          {"STYLE_NUM", 'N', std::max({4, shpDigits(styleLo), shpDigits(styleHi)}), 0});
    }
  }
  const int32_t m = int32_t(fields.size());
  // A dBase name is at most 10 bytes and the NUL that ends it, as GDAL
  // writes and reads it: longer names are cut (the table writer makes names
  // the cut repeats unique, "LONGFIEL_1").
  for (int32_t i = 0; i < ncols; ++i) {
    fields.push_back(shpFieldOf(*cols.getitem(i), obs, i, !ascii));
    fields.back().name = shpCutUtf8(fields.back().name, 10);
  }
  TdbfWriter t;
  t.allowLowerCase = allowLowerCase;
  if (!t.begin(fields, ascii ? 850 : 65001)) {
    seterr("cannot make the attribute table: " + t.err());
    return false;
  }
  const int64_t recordSize = [&] {
    int64_t n = 1;
    for (const auto& f : t.fields()) n += f.width;
    return n;
  }();
  if (t.size() + int64_t(obs.size()) * recordSize > shp_max_file_bytes) {
    seterr("the attribute table would pass the 2 GiB limit of the format");
    return false;
  }
  TStrings row;
  for (size_t k = 0; k < obs.size(); ++k) {
    Tgob& ob = *obs[k];
    row.assign(size_t(m + ncols), std::string());
    for (int32_t i = 0; i < ncols; ++i) row[size_t(m + i)] = shpValue(ob, i);
    if (idCol >= 0) row[size_t(idCol)] = std::to_string(k);
    if (capCol >= 0) row[size_t(capCol)] = shpCutUtf8(ob.fcaption, 252);
    if (styleCol >= 0) row[size_t(styleCol)] = std::to_string(ob.styleNumber);
    t.addRow(row);
  }
  if (!t.save(dbfName)) {
    seterr("cannot write " + dbfName + ": " + t.err());
    return false;
  }
  if (t.refused > 0) {
    warnings.push_back(std::to_string(t.refused) +
                       " values did not fit their fields and were cut or left empty (first: " +
                       t.firstRefused + ")");
    log(warnings.back() + " in " + dbfName);
  }
  return true;
}

bool TwriteSHP::writeProjection(const std::string& prjName) {
  if (isUK) {
    std::string why;
    return platform::saveFileBytes(prjName, shp_bng_prj, why);
  }
  if (epsgCode > 0 && !writeWKT(epsgCode, prjName)) {
    log("no projection text for EPSG " + std::to_string(epsgCode));
    return false;
  }
  return epsgCode > 0;
}

bool TwriteSHP::Write(TgobArray& g, int32_t obtype, const std::string& filename,
                      bool selectedOnly) {
  setproc("Write");
  ProcGuard guard(*this);
  namespace fs = std::filesystem;
  // The set is saved by rename, one temporary file per side sharing one
  // stem ("<name>.part-<hex>.shp", ".shx", ...), so that the table's code
  // page file lands beside it; the old set stays until every side is whole.
  std::string shx = filename;
  if (!shx.empty()) shx.back() = 'x';
  struct {
    std::string target;
    platform::TsaveFile file;
  } side[] = {{shx, {}},
              {shpSibling(filename, "dbf"), {}},
              {shpSibling(filename, "cpg"), {}},
              {shpSibling(filename, "prj"), {}},
              {filename, {}}};
  platform::TsaveFile& shpFile = side[4].file;
  std::string why;
  bool made = shpFile.begin(filename, why, true);
  for (int k = 0; made && k < 4; ++k)
    made = side[k].file.begin(side[k].target, why, true, shpFile.tag());
  auto cleanup = [&] {
    for (auto& sd : side) sd.file.cancel();
  };
  if (!made) {
    seterr("cannot write " + filename + ": " + why);
    cleanup();
    return guard.fail();
  }
  try {
    shapeType = obtype;
    warnings.clear();
    anyZ = false;
    zmin = zmax = 0;
    WriteHeader();
    minx = miny = maxx = maxy = 0;
    bool any = false;
    std::vector<Tgob*> obs;
    const int32_t total = g.getcount();
    // the objects written, and whether any has a height: then every record
    // carries one (the Z shape types)
    std::vector<int32_t> picked;
    picked.reserve(size_t(total));
    withZ = false;
    size_t estimate = shp_header_bytes;
    for (int32_t k = 0; k < total; ++k) {
      Tgob* ob = g.a[size_t(k)];
      if (!ob) continue;
      const int32_t t = ob->fobtype;
      if (t != o_point && t != o_line && t != o_polyGon) continue;
      if (shapeType != 0 && t != shapeType) continue;
      if (selectedOnly && ob->state != gob_select) continue;
      size_t points = 0, parts = 0;
      for (const Txyvalues& p : ob->xy)
        if (!p.empty()) {
          points += p.size() + 1;
          ++parts;
        }
      if (parts == 0) continue; // no geometry: nothing a reader could use
      if (shapeType == 0) shapeType = t;
      withZ = withZ || ob->z != 0;
      picked.push_back(k);
      estimate += 8 + (t == o_point ? 20 : 44 + parts * 4 + points * 16);
    }
    if (withZ) estimate += picked.size() * 16 + (estimate - shp_header_bytes) / 2;
    mem.reserve(estimate);
    memindex.reserve(shp_header_bytes + picked.size() * 8);
    // objects that came from one record go back into one record, at the
    // place of its first object
    std::vector<std::vector<int32_t>> groups;
    bool multipoint = false;
    {
      std::unordered_map<std::string, std::vector<size_t>> byId;
      for (const int32_t k : picked) {
        Tgob* ob = g.a[size_t(k)];
        bool joined = false;
        if (!ob->fid.empty()) {
          std::vector<size_t>& same = byId[ob->fid];
          for (size_t gi : same)
            if (shpSameRecord(*g.a[size_t(groups[gi][0])], *ob)) {
              groups[gi].push_back(k);
              multipoint = multipoint || shapeType == o_point;
              joined = true;
              break;
            }
          if (!joined) same.push_back(groups.size());
        }
        if (!joined) groups.push_back({k});
      }
    }
    const int32_t code = (multipoint ? 8 : shpCodeOfObject(shapeType)) + (withZ ? 10 : 0);
    storeLeI32(mem.data() + 32, code);
    std::vector<TshpPart> parts;
    std::vector<double> partZ;
    for (const std::vector<int32_t>& group : groups) {
      Tgob* ob = g.a[size_t(group[0])];
      const int32_t t = ob->fobtype;
      parts.clear();
      partZ.clear();
      for (const int32_t i : group) {
        const Tgob* member = g.a[size_t(i)];
        const size_t before = parts.size();
        shpPartsOf(*member, t == o_polyGon, parts);
        // a point object gives its first point
        if (t == o_point) parts.resize(before + 1);
        partZ.resize(parts.size(), member->z);
      }
      const int32_t k = group[0];
      if ((k & 1023) == 0) {
        setpercent(int32_t(int64_t(k) * 100 / std::max(total, 1)));
        if (osExists()) os.doPercent(this);
      }
      cnt = k + 1;
      const size_t start = mem.size();
      const Txyvalues& first = parts[0].get();
      double bx1 = first[0].x, by1 = first[0].y, bx2 = bx1, by2 = by1;
      double z1 = partZ[0], z2 = z1;
      int64_t npts = 0;
      for (size_t i = 0; i < parts.size(); ++i) {
        const Txyvalues& p = parts[i].get();
        const size_t used = t == o_point ? 1 : p.size();
        npts += int64_t(used);
        z1 = std::min(z1, partZ[i]);
        z2 = std::max(z2, partZ[i]);
        for (size_t j = 0; j < used; ++j) {
          bx1 = std::min(bx1, p[j].x);
          by1 = std::min(by1, p[j].y);
          bx2 = std::max(bx2, p[j].x);
          by2 = std::max(by2, p[j].y);
        }
      }
      if (npts > shp_max_file_bytes / 16) {
        seterr("an object has too many points for a shapefile");
        return guard.fail();
      }
      // the whole record is sized first and filled in place
      const size_t zBytes = withZ ? 16 + size_t(npts) * 8 : 0;
      size_t content = 0;
      if (t == o_point && !multipoint)
        content = 20 + (withZ ? 8 : 0); // no measure, as GDAL writes PointZ
      else if (t == o_point)
        content = 40 + size_t(npts) * 16 + zBytes;
      else
        content = 44 + parts.size() * 4 + size_t(npts) * 16 + zBytes;
      mem.resize(start + 8 + content);
      uint8_t* w = mem.data() + start;
      storeBeI32(w, cnt);
      storeBeI32(w + 4, int32_t(content / 2));
      storeLeI32(w + 8, code);
      if (t == o_point && !multipoint) {
        storeLeF64(w + 12, bx1);
        storeLeF64(w + 20, by1);
        if (withZ) storeLeF64(w + 28, partZ[0]);
      } else {
        storeLeF64(w + 12, bx1);
        storeLeF64(w + 20, by1);
        storeLeF64(w + 28, bx2);
        storeLeF64(w + 36, by2);
        uint8_t* q = w + 44;
        if (t != o_point) {
          storeLeI32(q, int32_t(parts.size()));
          q += 4;
        }
        storeLeI32(q, int32_t(npts));
        q += 4;
        if (t != o_point) {
          int32_t at = 0;
          for (const TshpPart& part : parts) {
            storeLeI32(q, at);
            q += 4;
            at += int32_t(part.get().size());
          }
        }
        for (const TshpPart& part : parts) {
          const Txyvalues& p = part.get();
          const size_t used = t == o_point ? 1 : p.size();
          for (size_t j = 0; j < used; ++j, q += 16) {
            storeLeF64(q, p[j].x);
            storeLeF64(q + 8, p[j].y);
          }
        }
        if (withZ) {
          storeLeF64(q, z1);
          storeLeF64(q + 8, z2);
          q += 16;
          for (size_t i = 0; i < parts.size(); ++i) {
            const size_t used = t == o_point ? 1 : parts[i].get().size();
            for (size_t j = 0; j < used; ++j, q += 8) storeLeF64(q, partZ[i]);
          }
        }
      }
      if (mem.size() > uint64_t(shp_max_file_bytes) ||
          memindex.size() + 8 > uint64_t(shp_max_file_bytes)) {
        seterr("the shapefile would pass the 2 GiB limit of the format");
        return guard.fail();
      }
      writeIndex(int32_t(start / 2));
      writeIndex(int32_t(content / 2));
      growExtent(any, minx, miny, maxx, maxy, bx1, by1, bx2, by2);
      if (withZ) {
        zmin = anyZ ? std::min(zmin, z1) : z1;
        zmax = anyZ ? std::max(zmax, z2) : z2;
        anyZ = true;
      }
      obs.push_back(ob);
    }
    WriteFooter(code);
    if (!shpFile.write(mem.data(), mem.size(), why) ||
        !side[0].file.write(memindex.data(), memindex.size(), why)) {
      seterr("cannot write " + filename + ": " + why);
      cleanup();
      return guard.fail();
    }
    mem.clear();
    memindex.clear();
    if (!writeTable(g, obs, side[1].file.path())) {
      cleanup();
      return guard.fail();
    }
    // the table writes its code page file beside it, when one is needed; an
    // old one would mislabel the new table
    std::error_code sizeEc;
    const bool cpg = fs::file_size(side[2].file.path(), sizeEc) > 0 && !sizeEc;
    const bool prj = writeProjection(side[3].file.path());
    if (!cpg) side[2].file.cancel();
    if (!prj) side[3].file.cancel();
    // every file is complete and on the disk: the new set takes the old one's
    // names, the ".shp" last
    for (auto& sd : side)
      if (sd.file.active() && !sd.file.prepare(why)) {
        seterr("cannot write " + sd.target + ": " + why);
        cleanup();
        return guard.fail();
      }
    // The renames are listed in the set's journal first, so that a kill
    // between two of them is finished when the set is next opened, rather
    // than leaving new sides beside an old ".shp". An old code page file
    // would mislabel the new table, and spatial indexes other programs
    // built for the old set would send their box searches to the wrong
    // records of the new one: they go too.
    platform::TsaveSet set(shpFile.target());
    for (auto& sd : side)
      if (sd.file.active()) set.rename(sd.file.path(), sd.file.target());
    std::vector<std::string> removed;
    if (!cpg) removed.push_back(side[2].target);
    for (const char* ext : {"qix", "sbn", "sbx"}) removed.push_back(shpSibling(filename, ext));
    for (const std::string& r : removed) set.remove(r);
    if (!set.begin(why)) {
      seterr("cannot write " + filename + ": " + why);
      cleanup();
      return guard.fail();
    }
    for (auto& sd : side)
      if (sd.file.active() && !sd.file.commit(why)) {
        seterr("cannot replace " + sd.target + ": " + why);
        cleanup();
        return guard.fail();
      }
    for (const std::string& r : removed) {
      std::error_code ec;
      fs::remove(r, ec);
    }
    if (!set.end(why)) log("the shapefile set " + filename + " may not be on the disk: " + why);
    setpercent(0);
    return true;
  } catch (const std::exception& e) {
    seterr(std::string("cannot write ") + filename + ": " + e.what());
    cleanup();
    return guard.fail();
  }
}

// ---------------------------------------------------------------------------

bool SaveVectorFile(TgobArray& g, int32_t epsgCode, const std::string& filename) {
  // the one writer with the choices of every save of a drawing (field names
  // as the drawing has them), which splits a shapefile by object type
  TvectorWrite c = vectorWriteOfEpsg(epsgCode);
  c.shpPrj = epsgCode > 0;
  std::string why;
  if (writeVectorFile(g, c, filename, getLL2(), why)) return true;
  g.seterr(why);
  return false;
}

bool SaveVectorFile(TgobArray& g, const std::string& filename) {
  return SaveVectorFile(g, 0, filename);
}

} // namespace korvane
