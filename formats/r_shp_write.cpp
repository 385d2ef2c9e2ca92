// TwriteSHP: Write, the stream writers, WriteHeader, WriteFooter, the dBase
// table and projection text; SaveVectorFile.
//
// Layout written (integers "BE" big-endian, "LE" little-endian; f64 LE):
//   ".shp" header, 100 bytes:
//     0   int32 BE  9994          4-23  five int32 BE zeros
//     24  int32 BE  file length in 16-bit words
//     28  int32 LE  1000          32    int32 LE shape type (1, 3, 5; 0 none)
//     36  4 x f64   box of the written objects (zeros when none)
//     68  4 x f64   zeros (Z and M ranges)
//   record: int32 BE record number (drawing position + 1), int32 BE content
//     length in words, then:
//     point   (10 words): int32 LE 1, f64 x, f64 y
//     line    (22 + 2 r + 8 p words): int32 LE 3, 4 x f64 box, int32 LE r parts,
//             int32 LE p points, r x int32 LE part start, p x (f64 x, f64 y)
//     polygon (22 + 2 r + 8 p words): int32 LE 5, the same with r rings
//   ".shx": the main header with its own length in words at 24, then per
//     record int32 BE offset in words and int32 BE content length in words.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

#include "coords/r_LL.h"
#include "drawing/r_Dra.h"
#include "formats/r_formats_internal.h"
#include "formats/r_shp_internal.h"
#include "platform/core/byte_order.h"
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

bool shpSaveBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

bool shpAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text cut to at most n bytes without splitting a UTF-8 sequence.
std::string shpCutUtf8(const std::string& s, size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// The parts of an object that hold points; rings of polygons closed.
TpolyXyValues shpPartsOf(const Tgob& ob, bool closeRings) {
  TpolyXyValues parts;
  for (const Txyvalues& p : ob.xy) {
    if (p.empty()) continue;
    parts.push_back(p);
    Txyvalues& q = parts.back();
    if (closeRings && (q.front().x != q.back().x || q.front().y != q.back().y))
      q.push_back(q.front());
  }
  return parts;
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
  std::copy(mem.begin(), mem.begin() + shp_header_bytes, memindex.begin());
  storeBeI32(memindex.data() + 24, int32_t(memindex.size() / 2));
}

// Builds the dBase table of the written objects at dbfName (a ".cpg" beside
// it when the text needs UTF-8).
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
    if (ob->fdataList)
      for (const std::string& v : *ob->fdataList) ascii = ascii && shpAscii(v);
  }
  for (int32_t i = 0; i < ncols; ++i) ascii = ascii && shpAscii(cols.getName(i));
  longest = std::min<size_t>(longest, 252);
  TdbfMake make;
  make.allowLowerCase = allowLowerCase;
  make.codepage = ascii ? 850 : 65001;
  int32_t m = 0, idCol = -1, capCol = -1, styleCol = -1;
  // a drawing column of one of these names keeps the drawing's values
  if (withDefaultColumns || ncols == 0) {
    if (cols.indexOf("ID") < 0) {
      const int64_t last = obs.empty() ? 0 : int64_t(obs.size()) - 1;
      idCol = make.add("ID", 'N', std::max(4, shpDigits(last)), 0);
      ++m;
    }
    if (withDefaultColumns && cols.indexOf("CAPTION") < 0) {
      capCol = make.add("CAPTION", 'C', int32_t(longest) + 2, 0);
      ++m;
    }
    if (withDefaultColumns && cols.indexOf("STYLE_NUM") < 0) {
      styleCol =
          make.add("STYLE_NUM", 'N', std::max({4, shpDigits(styleLo), shpDigits(styleHi)}), 0);
      ++m;
    }
  }
  // each field takes its type's width, widened to hold the longest value
  // written (a text or number cut to the default width would be lost)
  for (int32_t i = 0; i < ncols; ++i) {
    const Tcolumn& c = *cols.getitem(i);
    size_t need = 0;
    for (Tgob* ob : obs)
      if (ob->fdataList && size_t(i) < ob->fdataList->size())
        need = std::max(need, (*ob->fdataList)[size_t(i)].size());
    Tcolumns one;
    Tcolumn* k = one.Add(c.fttype, c.name);
    k->assign(c);
    const char letter = dbfTypeLetter(c.fttype);
    if (need > 0 && (letter == 'C' || letter == 'N')) {
      TdbfMake probe;
      probe.add(one);
      int32_t width = 0, dec = 0;
      if (probe.tx && !probe.tx->empty()) {
        // "NAME,width,letter,decimals"
        const std::string& line = probe.tx->back();
        const size_t a = line.find(','), b = line.find(',', a + 1), d = line.rfind(',');
        width = std::atoi(line.substr(a + 1, b - a - 1).c_str());
        dec = std::atoi(line.substr(d + 1).c_str());
      }
      if (int32_t(need) > width) {
        make.add(c.name, letter, int32_t(std::min<size_t>(need, 254)), dec);
        continue;
      }
    }
    make.add(one);
  }
  if (!make.save(dbfName)) {
    seterr("cannot make the attribute table: " + make.err());
    return false;
  }
  Tdbf t;
  t.setfname(dbfName);
  if (!t.isOpen() || t.readonly) {
    seterr("cannot open the attribute table " + dbfName);
    return false;
  }
  if (int64_t(t.headersize) + int64_t(obs.size()) * t.recordsize + 1 > shp_max_file_bytes) {
    seterr("the attribute table would pass the 2 GiB limit of the format");
    return false;
  }
  int32_t refused = 0;
  for (size_t k = 0; k < obs.size(); ++k) {
    Tgob& ob = *obs[k];
    const int32_t r = t.addrow();
    if (r < 0) {
      seterr("cannot add a row to " + dbfName + ": " + t.err());
      return false;
    }
    for (int32_t i = 0; i < ncols && m + i < t.getcols(); ++i) {
      const std::string v = ob.getcol(i);
      if (!v.empty() && !t.setStringValue(m + i, r, v)) ++refused;
    }
    if (idCol >= 0) t.setIntegerValue(idCol, r, int32_t(k));
    if (capCol >= 0 && !t.setStringValue(capCol, r, shpCutUtf8(ob.fcaption, 252))) ++refused;
    if (styleCol >= 0) t.setIntegerValue(styleCol, r, ob.styleNumber);
    if (t.damaged()) {
      seterr("cannot write " + dbfName + ": " + t.err());
      return false;
    }
  }
  if (refused > 0) log(std::to_string(refused) + " values did not fit their fields in " + dbfName);
  return true;
}

bool TwriteSHP::writeProjection(const std::string& prjName) {
  if (isUK) {
    std::ofstream out(prjName, std::ios::binary | std::ios::trunc);
    out << shp_bng_prj;
    out.close();
    return bool(out);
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
  std::random_device rd;
  char hex[17];
  snprintf(hex, sizeof hex, "%08x%08x", rd(), rd());
  const std::string stem =
      (filename.size() > 4 ? filename.substr(0, filename.size() - 4) : filename);
  const std::string tmp = stem + ".part-" + hex;
  const char* sides[] = {".shp", ".shx", ".dbf", ".cpg", ".prj"};
  auto cleanup = [&] {
    for (const char* s : sides) std::remove((tmp + s).c_str());
  };
  try {
    shapeType = obtype;
    WriteHeader();
    minx = miny = maxx = maxy = 0;
    bool any = false;
    std::vector<Tgob*> obs;
    const int32_t total = g.getcount();
    for (int32_t k = 0; k < total; ++k) {
      Tgob* ob = g.a[size_t(k)];
      if (!ob) continue;
      const int32_t t = ob->fobtype;
      if (t != o_point && t != o_line && t != o_polyGon) continue;
      if (shapeType != 0 && t != shapeType) continue;
      if (selectedOnly && ob->state != gob_select) continue;
      const TpolyXyValues parts = shpPartsOf(*ob, t == o_polyGon);
      if (parts.empty()) continue; // no geometry: nothing a reader could use
      if (shapeType == 0) shapeType = t;
      if ((k & 1023) == 0) {
        setpercent(int32_t(int64_t(k) * 100 / std::max(total, 1)));
        if (osExists()) os.doPercent(this);
      }
      cnt = k + 1;
      const size_t start = mem.size();
      writeBig(cnt);
      writeBig(0);
      double bx1 = parts[0][0].x, by1 = parts[0][0].y, bx2 = bx1, by2 = by1;
      for (const Txyvalues& p : parts)
        for (const xyrec& q : p) {
          bx1 = std::min(bx1, q.x);
          by1 = std::min(by1, q.y);
          bx2 = std::max(bx2, q.x);
          by2 = std::max(by2, q.y);
        }
      if (t == o_point) {
        writeLittle(1);
        writedouble(parts[0][0].x);
        writedouble(parts[0][0].y);
        bx2 = bx1 = parts[0][0].x;
        by2 = by1 = parts[0][0].y;
      } else {
        writeLittle(shpCodeOfObject(t));
        writedouble(bx1);
        writedouble(by1);
        writedouble(bx2);
        writedouble(by2);
        int64_t npts = 0;
        for (const Txyvalues& p : parts) npts += int64_t(p.size());
        if (npts > shp_max_file_bytes / 16) {
          seterr("an object has too many points for a shapefile");
          return guard.fail();
        }
        writeLittle(int32_t(parts.size()));
        writeLittle(int32_t(npts));
        int32_t at = 0;
        for (const Txyvalues& p : parts) {
          writeLittle(at);
          at += int32_t(p.size());
        }
        for (const Txyvalues& p : parts)
          for (const xyrec& q : p) {
            writedouble(q.x);
            writedouble(q.y);
          }
      }
      if (mem.size() > uint64_t(shp_max_file_bytes) ||
          memindex.size() + 8 > uint64_t(shp_max_file_bytes)) {
        seterr("the shapefile would pass the 2 GiB limit of the format");
        return guard.fail();
      }
      storeBeI32(mem.data() + start + 4, int32_t((mem.size() - start - 8) / 2));
      writeIndex(int32_t(start / 2));
      writeIndex(int32_t((mem.size() - start - 8) / 2));
      growExtent(any, minx, miny, maxx, maxy, bx1, by1, bx2, by2);
      obs.push_back(ob);
    }
    WriteFooter(shpCodeOfObject(shapeType));
    if (!shpSaveBytes(tmp + ".shp", mem) || !shpSaveBytes(tmp + ".shx", memindex)) {
      seterr("cannot write " + filename);
      cleanup();
      return guard.fail();
    }
    mem.clear();
    memindex.clear();
    if (!writeTable(g, obs, tmp + ".dbf")) {
      cleanup();
      return guard.fail();
    }
    const bool prj = writeProjection(tmp + ".prj");
    // every file is complete: the new set takes the old one's names
    std::string shx = filename;
    if (!shx.empty()) shx.back() = 'x';
    struct {
      std::string from, to;
      bool present;
    } moves[] = {{tmp + ".shx", shx, true},
                 {tmp + ".dbf", shpSibling(filename, "dbf"), true},
                 {tmp + ".cpg", shpSibling(filename, "cpg"), shpFileExists(tmp + ".cpg")},
                 {tmp + ".prj", shpSibling(filename, "prj"), prj},
                 {tmp + ".shp", filename, true}};
    for (auto& mv : moves) {
      std::error_code ec;
      if (!mv.present) {
        // an old code-page file would mislabel the new table
        if (mv.to == shpSibling(filename, "cpg")) fs::remove(mv.to, ec);
        continue;
      }
      fs::rename(mv.from, mv.to, ec);
      if (ec) {
        seterr("cannot replace " + mv.to + ": " + ec.message());
        cleanup();
        return guard.fail();
      }
    }
    // spatial indexes other programs built for the old set would send their
    // box searches to the wrong records of the new one
    for (const char* ext : {"qix", "sbn", "sbx"}) {
      std::error_code ec;
      fs::remove(shpSibling(filename, ext), ec);
    }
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
  const int32_t type = shpTypeOfName(filename);
  if (type == file_dra) {
    TwriteDra w;
    if (w.write(g, filename)) return true;
    g.seterr(w.err());
    return false;
  }
  if (type != file_shp) return false;
  int32_t points = 0, lines = 0, polys = 0;
  for (const Tgob* ob : g.a) {
    if (!ob) continue;
    points += ob->fobtype == o_point;
    lines += ob->fobtype == o_line;
    polys += ob->fobtype == o_polyGon;
  }
  if (points + lines + polys == 0) {
    g.seterr("no points, lines or polygons to save in " + filename);
    return false;
  }
  const std::string stem = filename.size() > 4 ? filename.substr(0, filename.size() - 4) : filename;
  auto one = [&](int32_t obtype, const std::string& name) {
    TwriteSHP w;
    w.epsgCode = epsgCode;
    w.isUK = epsgCode == 27700;
    if (w.Write(g, obtype, name)) return true;
    g.seterr(w.err());
    return false;
  };
  bool ok = true;
  if (polys > 0) ok = one(o_polyGon, filename) && ok;
  if (lines > 0) ok = one(o_line, polys > 0 ? stem + "-lines.shp" : filename) && ok;
  if (points > 0) ok = one(o_point, polys + lines > 0 ? stem + "-points.shp" : filename) && ok;
  return ok;
}

bool SaveVectorFile(TgobArray& g, const std::string& filename) {
  return SaveVectorFile(g, 0, filename);
}

} // namespace korvane
