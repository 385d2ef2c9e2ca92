// TReadShp: constructors, destructor, setname (record table, header box, unit
// factor, dBase columns), getnext, Read, getbounds, doAttributes, getmem and
// the record decoding shared with windowed reading; GetShpBounds.
//
// Layout read (integers "BE" big-endian, all else little-endian):
//   ".shp" header, 100 bytes:
//     0   int32 BE  file code 9994 (bytes 2-3 are 0x27 0x0A)
//     24  int32 BE  file length in 16-bit words (not used)
//     28  int32 LE  version 1000 (not used)
//     32  int32 LE  shape type
//     36  4 x f64   Xmin, Ymin, Xmax, Ymax
//     68  4 x f64   Z and M ranges (not used)
//   ".shx": the same header, then 8 bytes a record:
//     int32 BE offset of the record header in words; int32 BE content length in words
//   ".shp" record: int32 BE record number, int32 BE content length in words,
//     then the content from int32 LE shape type:
//     point (1, 11, 21):      f64 x, f64 y [, z, m]
//     polyline (3, 13, 23),
//     polygon (5, 15, 25):    4 x f64 box, int32 parts, int32 points,
//                             parts x int32 start, points x (f64 x, f64 y) [, z, m arrays]
//     multipoint (8, 18, 28): 4 x f64 box, int32 points, points x (f64 x, f64 y) [...]
#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>

#include "formats/r_shp_internal.h"
#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "foundation/r_stream.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "geometry/r_util.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_saveSet.h"
#include "storage/r_dbase.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_filetypes.h"

namespace korvane {

namespace {

constexpr double shpFarPoint = 1e12; // a record with a coordinate beyond this is refused
constexpr uint32_t shpBadSize = std::numeric_limits<uint32_t>::max();

// The record table entry of an offset and a content length in words, with
// values that cannot be a record's marked so that loading them fails.
shprec shpEntry(uint64_t address, int64_t contentWords) {
  shprec e;
  const uint64_t size = contentWords < 0 ? ~uint64_t(0) : uint64_t(contentWords) * 2 + 8;
  e.address = address > shpBadSize ? shpBadSize : uint32_t(address);
  e.size = size > shpBadSize ? shpBadSize : uint32_t(size);
  return e;
}

} // namespace

// ---------------------------------------------------------------------------
// helpers shared with the windowed reader and the writer

std::string shpSibling(const std::string& filename, const std::string& ext) {
  if (filename.size() < 3) return filename + ext;
  return filename.substr(0, filename.size() - 3) + ext;
}

bool shpFileExists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

int32_t shpObjectType(int32_t shapeType) {
  switch (shapeType) {
  case 1:
  case 11:
  case 21:
  case 8:
  case 18:
  case 28:
    return o_point;
  case 3:
  case 13:
  case 23:
    return o_line;
  case 5:
  case 15:
  case 25:
    return o_polyGon;
  default:
    return 0;
  }
}

int32_t shpTypeOfName(const std::string& filename) {
  if (osExists()) return osFileTypes().getFileType(filename);
  const size_t dot = filename.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : filename.substr(dot + 1);
  asciiLowerInPlace(ext);
  return ext == "shp" ? file_shp : ext == "dra" ? file_dra : 0;
}

bool shpIsMultipoint(int32_t shapeType) {
  return shapeType == 8 || shapeType == 18 || shapeType == 28;
}

void shpNestRings(const TpolyXyValues& rings, TshpRingNest& nest) {
  TlineMan& lm = getLineman();
  const size_t n = rings.size();
  nest.parent.assign(n, -1);
  nest.depth.assign(n, 0);
  nest.area.assign(n, 0);
  struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };
  std::vector<Box> box(n);
  std::vector<xyrec> test(n);
  for (size_t i = 0; i < n; ++i) {
    const Txyvalues& r = rings[i];
    if (r.empty()) continue;
    lm.bounds(box[i].x1, box[i].y1, box[i].x2, box[i].y2, r);
    nest.area[i] = r.size() < 3 ? 0 : lm.area(r);
    // a point a little way along the first rising edge: a ring's vertices
    // may lie on the ring around it, this point not
    test[i] = r.front();
    for (size_t k = 0; k + 1 < r.size(); ++k)
      if (r[k + 1].x > r[k].x) {
        test[i] = {r[k].x + 0.12345 * (r[k + 1].x - r[k].x),
                   r[k].y + 0.12345 * (r[k + 1].y - r[k].y)};
        break;
      }
  }
  // larger rings first: a ring's parent comes before it
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::abs(nest.area[a]) > std::abs(nest.area[b]);
  });
  for (size_t oi = 0; oi < n; ++oi) {
    const size_t i = order[oi];
    if (rings[i].empty()) continue;
    const double ai = std::abs(nest.area[i]);
    for (size_t oj = oi; oj-- > 0;) {
      const size_t j = order[oj];
      if (!(std::abs(nest.area[j]) > ai) || rings[j].size() < 3) continue;
      if (box[i].x1 < box[j].x1 || box[i].x2 > box[j].x2 || box[i].y1 < box[j].y1 ||
          box[i].y2 > box[j].y2)
        continue;
      if (!lm.inLoop(test[i].x, test[i].y, rings[j])) continue;
      nest.parent[i] = int32_t(j);
      nest.depth[i] = nest.depth[j] + 1;
      break;
    }
  }
}

bool shpReadHeader(Treadstream& f, uint8_t* header) {
  if (f.size() < int64_t(shp_header_bytes)) return false;
  if (f.directread(0, header, uint32_t(shp_header_bytes)) != shp_header_bytes) return false;
  return header[2] == 0x27 && header[3] == 0x0A;
}

// Reads a ".prj" file whole, lower-cased; at most 1 MiB (projection texts are
// a few hundred bytes). Empty when missing.
std::string shpReadPrj(const std::string& name) {
  std::string s, why;
  if (!platform::readRegularFile(name, s, why, size_t(1) << 20)) return "";
  asciiLowerInPlace(s);
  return s;
}

// The length unit of a WKT1 projected system: the UNIT clause directly inside
// PROJCS. Returns 1 for a text that is no projected system (geographic
// coordinates stay as they are), the unit's metres for one, and 0 with
// `problem` set when the projected system's unit cannot be read.
double shpUnitOfPrj(const std::string& lower, std::string& problem) {
  problem.clear();
  size_t i = lower.find_first_not_of(" \t\r\n\xef\xbb\xbf");
  if (i == std::string::npos || lower.compare(i, 7, "projcs[") != 0) return 1;
  i += 7;
  int depth = 1;
  bool quoted = false;
  size_t unitAt = std::string::npos;
  for (; i < lower.size() && depth > 0; ++i) {
    const char c = lower[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == '[' || c == '(') {
      ++depth;
      if (depth == 2 && i >= 4 && lower.compare(i - 4, 4, "unit") == 0 &&
          (i < 5 || !std::isalnum(static_cast<unsigned char>(lower[i - 5]))))
        unitAt = i + 1;
    } else if (c == ']' || c == ')') {
      --depth;
    }
  }
  if (unitAt == std::string::npos) {
    problem = "no unit in the projection text";
    return 0;
  }
  // UNIT["name",value ...]
  size_t q1 = lower.find('"', unitAt);
  size_t q2 = q1 == std::string::npos ? q1 : lower.find('"', q1 + 1);
  size_t comma = q2 == std::string::npos ? q2 : lower.find(',', q2 + 1);
  const std::string name = q2 == std::string::npos ? "" : lower.substr(q1 + 1, q2 - q1 - 1);
  if (comma == std::string::npos) {
    problem = "unit \"" + name + "\" without a value";
    return 0;
  }
  size_t a = lower.find_first_not_of(" \t\r\n", comma + 1);
  if (a == std::string::npos) a = lower.size();
  size_t b = a;
  while (b < lower.size() &&
         (std::isdigit(static_cast<unsigned char>(lower[b])) || lower[b] == '.' ||
          lower[b] == 'e' || lower[b] == '-' || lower[b] == '+'))
    ++b;
  double v = 0;
  const auto r = std::from_chars(lower.data() + a, lower.data() + b, v);
  if (r.ec != std::errc() || r.ptr != lower.data() + b || !std::isfinite(v) || v <= 0) {
    problem = "unit \"" + name + "\" has no readable value";
    return 0;
  }
  return v;
}

// ---------------------------------------------------------------------------

TReadShp::TReadShp() = default;

TReadShp::TReadShp(TgobArray* target) : g(target) {}

TReadShp::~TReadShp() {
  closeFiles();
  log("Treadshp destroy");
}

void TReadShp::closeFiles() {
  f.reset();
  dbf.reset();
  fastDbf.reset();
  rowCache.clear();
  rowCacheIndex = -1;
  mem.clear();
  mem.shrink_to_fit();
  fsize = 0;
}

bool TReadShp::getmem(uint64_t address, uint64_t size) {
  if (!f || size > fsize || address > fsize - size) return false;
  mem.resize(size_t(size));
  if (size == 0) return true;
  // records are mostly read in file order: through the stream's buffer
  f->setPos(address);
  return f->read(mem.data(), uint32_t(size)) == size;
}

bool TReadShp::fail(const std::string& label) {
  ffailed = true;
  seterr(label);
  errmsg("shape file error: " + label);
  log("shape file error " + std::to_string(index) + " of " + std::to_string(records));
  return false;
}

double TReadShp::unitFactor(const std::string& prj) {
  unitProblem.clear();
  if (!shpFileExists(prj)) return osExists() && os.shapefilesinfeet ? shp_us_foot : 1.0;
  std::string problem;
  const double u = shpUnitOfPrj(shpReadPrj(prj), problem);
  if (u > 0) return u;
  unitProblem = problem;
  log("TreadShp unit not understood in " + prj + ": " + problem);
  errmsg("shape file projection: " + problem + " in " + prj + "; coordinates are read unscaled");
  return 1.0;
}

bool TReadShp::loadRecordTable(const std::string& shx) {
  rows.clear();
  indexMissing = !shpFileExists(shx);
  if (!indexMissing) {
    Treadstream ix(shx);
    if (!ix.opened()) return fail("cannot open " + shx);
    const int64_t size = ix.size();
    if (size < int64_t(shp_header_bytes)) return fail("index file too short: " + shx);
    const int64_t n = (size - int64_t(shp_header_bytes)) / 8;
    // every record takes at least its 12 bytes in the main file
    if (n > int64_t(fsize / 12) + 1 || n > std::numeric_limits<int32_t>::max())
      return fail("index file lists more records than the shapefile holds: " + shx);
    rows.resize(size_t(n));
    std::vector<uint8_t> buf(size_t(std::min<int64_t>(n, 65536)) * 8);
    ix.setPos(shp_header_bytes);
    for (int64_t k = 0; k < n;) {
      const int64_t m = std::min<int64_t>(n - k, int64_t(buf.size() / 8));
      if (ix.read(buf.data(), uint32_t(m * 8)) != uint32_t(m * 8))
        return fail("cannot read " + shx);
      for (int64_t j = 0; j < m; ++j) {
        const uint8_t* p = buf.data() + j * 8;
        rows[size_t(k + j)] = shpEntry(uint64_t(loadBe32(p)) * 2, loadBeI32(p + 4));
      }
      k += m;
    }
    return true;
  }
  // no index: walk the records; a header that does not fit ends the walk
  // with an entry that cannot be loaded, so the read reports it there
  uint64_t pos = shp_header_bytes;
  uint8_t h[8];
  while (pos < fsize) {
    if (fsize - pos < 8 || f->directread(pos, h, 8) != 8) {
      rows.push_back(shpEntry(pos, -1));
      break;
    }
    const int32_t words = loadBeI32(h + 4);
    const shprec e = shpEntry(pos, words);
    rows.push_back(e);
    if (words < 2 || e.size > fsize - pos) break;
    pos += e.size;
  }
  return true;
}

bool TReadShp::setname(const std::string& filename) {
  log("TreadShp setname " + filename);
  closeFiles();
  // a save of the set killed between its renames is finished first, so that
  // its sides are of one version
  platform::finishSetSave(filename);
  fname = filename;
  rows.clear();
  xy.clear();
  pxy.clear();
  pcnt = 0;
  records = 0;
  index = -1;
  fopened = false;
  ffailed = false;
  ffinished = false;
  firstRecord = true;
  warnings.clear();
  droppedFields.clear();
  damagedRecords = farRecords = deletedRows = mDropped = zVarying = nullRecords = emptyRecords = 0;
  otherTypes.clear();
  firstDamage.clear();
  minx = miny = maxx = maxy = 0;
  dbfMissing = !shpFileExists(shpSibling(filename, "dbf"));
  f = std::make_unique<Treadstream>(filename);
  f->setBufSize(1 << 16);
  if (!f->opened()) {
    f.reset();
    ffailed = true;
    seterr("cannot open " + filename);
    return false;
  }
  fsize = uint64_t(std::max<int64_t>(f->size(), 0));
  uint8_t header[shp_header_bytes];
  if (!shpReadHeader(*f, header)) {
    closeFiles();
    ffailed = true;
    seterr("not a shapefile: " + filename);
    return false;
  }
  if (!loadRecordTable(shpSibling(filename, "shx"))) {
    closeFiles();
    rows.clear();
    return false;
  }
  records = int32_t(rows.size());
  originalMultiply = unitFactor(shpSibling(filename, "prj"));
  multiply = useOriginalUnits ? 1.0 : originalMultiply;
  minx = loadLeF64(header + 36) * multiply;
  miny = loadLeF64(header + 44) * multiply;
  maxx = loadLeF64(header + 52) * multiply;
  maxy = loadLeF64(header + 60) * multiply;
  const double d = std::max(maxx - minx, maxy - miny);
  equality = d < 2 || !std::isfinite(d) ? 0 : d / 1000000.0;
  log("TreadShp setname DBF");
  if (g && !dbfMissing) {
    dbf = std::make_unique<Tdbf>();
    dbf->setfname(shpSibling(filename, "dbf"));
    dbf->readonly = true;
    if (dbf->isOpen()) {
      Tcolumns& cols = g->getColumns();
      bool dates = false;
      dbf->blanksAsNull = true;
      for (int32_t i = 0; i < dbf->getcols(); ++i) {
        if (cols.getcount() >= Tcolumns::maxColumns) {
          // a drawing holds at most 250 columns
          droppedFields = std::to_string(dbf->getcols() - i) + " fields after the " +
                          std::to_string(Tcolumns::maxColumns) + "th dropped (from " +
                          dbf->ColumnName(i) + " on)";
          break;
        }
        // the field's width and decimals go with the column, so that the
        // table is written back as it was
        Tcolumn* c = cols.Add(dbf->ColumnType(i), dbf->ColumnName(i));
        c->dbfwidth = dbf->ColumnWidth(i);
        c->decplaces = dbf->ColumnDecPlaces(i);
        dates = dates || dbf->ColumnType(i) == ftDate || dbf->ColumnType(i) == ftDateTime;
      }
      if (!dates) {
        fastDbf = std::make_unique<TreadDbf>();
        fastDbf->blanksAsNull = true;
        fastDbf->setfname(shpSibling(filename, "dbf"));
        if (fastDbf->getcols() == dbf->getcols())
          dbf.reset();
        else
          fastDbf.reset();
      }
    } else {
      dbf.reset();
    }
  }
  fopened = true;
  log("TreadShp setname end");
  return true;
}

void TReadShp::doAttributes(Tgob& gob, int32_t row) {
  gob.fdataList.reset(); // a packed block is not unpacked only to be emptied
  TStrings& d = gob.getDataList();
  if (fastDbf && fastDbf->getcols() > 0) {
    if (rowCacheIndex != row) {
      rowCache.clear();
      if (row >= 0 && row < fastDbf->records() && fastDbf->gotorow(row)) fastDbf->getRow(rowCache);
      rowCache.resize(size_t(fastDbf->getcols()));
      rowCacheIndex = row;
    }
    rowCache.resize(std::min(rowCache.size(), size_t(g ? g->getColumns().getcount() : 0)));
    // the texts move to the object; a second object of the row reads it again
    d = std::move(rowCache);
    rowCache.clear();
    rowCacheIndex = -1;
  } else if (dbf && dbf->getcols() > 0) {
    const int32_t n = std::min(dbf->getcols(), g ? g->getColumns().getcount() : dbf->getcols());
    d.reserve(size_t(n));
    for (int32_t c = 0; c < n; ++c) d.push_back(dbf->getString(c, row));
  }
  // a blank text field is NULL, as GDAL reads it: dBase has no other form of it
  if (g) {
    const Tcolumns& cols = g->getColumns();
    for (size_t c = 0; c < d.size() && c < size_t(cols.getcount()); ++c)
      if (d[c].empty() && cols.getitem(int32_t(c))->fttype == ftString) d[c] = nullValue;
  }
  // the row's values in one block of the object's own
  gob.fdataList.pack(d);
  gob.fid = std::to_string(row);
}

// Splits the parts of a polyline or polygon record (p: the bytes after the
// shape type and box) into xy. The caller has checked nothing; every count
// and start is checked here against the n bytes.
bool TReadShp::readParts(const uint8_t* p, size_t n, bool keepDuplicates) {
  TbyteReader r(p, n);
  const int32_t np = r.i32();
  const int32_t npts = r.i32();
  if (!r.ok) return recordFault("record too short for its part and point counts");
  if (np < 0 || npts < 0) return recordFault("negative part or point count");
  if (uint64_t(np) * 4 + uint64_t(npts) * 16 > n - r.pos)
    return recordFault("part or point count beyond the record");
  const uint8_t* starts = r.take(size_t(np) * 4);
  const uint8_t* pts = r.take(size_t(npts) * 16);
  xy.clear();
  xy.reserve(size_t(np));
  Tutil& u = getUtil();
  const bool dup = keepDuplicates || u.allowduplicates;
  for (int32_t i = 0; i < np; ++i) {
    const int32_t s = loadLeI32(starts + size_t(i) * 4);
    if (s < 0 || s > npts) return recordFault("part start outside the points");
    int32_t e = npts;
    if (i + 1 < np) {
      e = loadLeI32(starts + size_t(i + 1) * 4);
      if (e < 0 || e > npts) return recordFault("part start outside the points");
    }
    if (e <= s) continue;
    Txyvalues part;
    part.reserve(size_t(e - s));
    for (int32_t k = s; k < e; ++k) {
      const uint8_t* q = pts + size_t(k) * 16;
      const double x = loadLeF64(q) * multiply, y = loadLeF64(q + 8) * multiply;
      if (!dup && !part.empty() && part.back().x == x && part.back().y == y) continue;
      part.push_back({x, y});
    }
    xy.push_back(std::move(part));
  }
  return true;
}

// Regroups the rings in xy into polygons in pxy by how deep each ring lies
// among the others: every ring inside an even number of rings (an outer
// ring, an island in a hole, ...) with the rings directly inside it as its
// holes; then each polygon is normalised.
void TReadShp::regroup(bool useOwnTolerance) {
  pxy.clear();
  TlineMan& lm = getLineman();
  Ttrig& t = getTrig();
  const double saved = t.equality;
  if (useOwnTolerance) t.equality = equality;
  if (xy.size() == 1) {
    pxy.push_back(std::move(xy));
  } else {
    TshpRingNest nest;
    shpNestRings(xy, nest);
    for (size_t i = 0; i < xy.size(); ++i) {
      if (nest.depth[i] % 2 != 0 || xy[i].empty()) continue;
      TpolyXyValues poly;
      poly.push_back(xy[i]);
      for (size_t j = 0; j < xy.size(); ++j)
        if (nest.parent[j] == int32_t(i) && !xy[j].empty()) poly.push_back(xy[j]);
      pxy.push_back(std::move(poly));
    }
  }
  for (TpolyXyValues& poly : pxy) lm.CheckPolygon(poly);
  t.equality = saved;
  pxy.erase(std::remove_if(pxy.begin(), pxy.end(),
                           [](const TpolyXyValues& poly) { return poly.empty(); }),
            pxy.end());
  xy.clear();
}

bool TReadShp::recordFault(const std::string& label) {
  recordProblem = label;
  seterr(label);
  return false;
}

// Reads the heights and measures that follow the points of a Z or M record
// (`at`: the offset in mem after the points): a constant height becomes the
// record's, a varying one and every measure are counted as dropped. Missing
// or short arrays are taken as absent, as the format allows for measures.
void TReadShp::readHeights(int32_t type, size_t at, int32_t npts) {
  recordZ = 0;
  const bool hasZ = type == 11 || type == 13 || type == 15 || type == 18;
  const bool point = type == 11 || type == 21;
  const size_t n = mem.size();
  auto f64At = [&](size_t k) { return loadLeF64(mem.data() + k); };
  if (hasZ) {
    const size_t zAt = point ? at : at + 16;
    if (npts > 0 && zAt + size_t(npts) * 8 <= n) {
      double lo = f64At(zAt), hi = lo;
      for (int32_t k = 1; k < npts; ++k) {
        const double z = f64At(zAt + size_t(k) * 8);
        lo = std::min(lo, z);
        hi = std::max(hi, z);
      }
      if (std::isfinite(lo) && lo == hi)
        recordZ = lo;
      else if (std::isfinite(lo) && std::isfinite(hi) && type != 18)
        ++zVarying;
      if (type == 18) {
        recordZs.resize(size_t(npts));
        for (int32_t k = 0; k < npts; ++k) recordZs[size_t(k)] = f64At(zAt + size_t(k) * 8);
      }
      at = zAt + size_t(npts) * 8;
    } else {
      return;
    }
  }
  // measures: "no data" is any value below -1e38
  const size_t mAt = point ? at : at + 16;
  for (int32_t k = 0; k < npts && mAt + size_t(k + 1) * 8 <= n; ++k)
    if (f64At(mAt + size_t(k) * 8) > -1e38) {
      ++mDropped;
      return;
    }
}

// Decodes the record in mem. False for a damaged record (cause in
// recordProblem); a record that is read but not kept (a coordinate beyond
// 1e12, a shape type that gives no object) leaves obType 0 and is counted.
bool TReadShp::decodeRecord() {
  TbyteReader r(mem.data(), mem.size());
  r.skip(8); // record number and content length: the table's entry is used
  const int32_t type = r.i32();
  if (!r.ok) return recordFault("record too short for its shape type");
  xy.clear();
  recordZ = 0;
  recordZs.clear();
  obType = shpObjectType(type);
  if (firstRecord) {
    firstRecord = false;
    if (g && !shpIsMultipoint(type)) g->setlengthOfArray(records);
  }
  if (obType == 0) {
    if (type != 0)
      ++otherTypes[type];
    else
      ++nullRecords;
    return true;
  }
  if (type == 1 || type == 11 || type == 21) {
    const double x = r.f64() * multiply, y = r.f64() * multiply;
    if (!r.ok) return recordFault("point record too short");
    xy.push_back(Txyvalues{{x, y}});
    if (type != 1) readHeights(type, r.pos, 1);
  } else {
    r.skip(32); // the record's box
    if (!r.ok) return recordFault("record too short for its box");
    if (shpIsMultipoint(type)) {
      const int32_t npts = r.i32();
      if (!r.ok) return recordFault("record too short for its point count");
      if (npts < 0 || uint64_t(npts) * 16 > r.size() - r.pos)
        return recordFault("point count beyond the record");
      xy.reserve(size_t(npts));
      for (int32_t k = 0; k < npts; ++k) {
        const double x = r.f64() * multiply, y = r.f64() * multiply;
        xy.push_back(Txyvalues{{x, y}});
      }
      if (type != 8) readHeights(type, r.pos, npts);
    } else {
      const size_t at = r.pos;
      if (!readParts(mem.data() + at, mem.size() - at, false)) return false;
      if (type != 3 && type != 5) {
        const int32_t np = loadLeI32(mem.data() + at), npts = loadLeI32(mem.data() + at + 4);
        readHeights(type, at + 8 + size_t(np) * 4 + size_t(npts) * 16, npts);
      }
    }
  }
  // a coordinate no map can hold: the record is refused, the read goes on
  for (const Txyvalues& part : xy)
    for (const xyrec& q : part)
      if (!(std::abs(q.x) <= shpFarPoint) || !(std::abs(q.y) <= shpFarPoint)) {
        ++farRecords;
        xy.clear();
        obType = 0;
        return true;
      }
  if (obType == o_polyGon && !xy.empty()) {
    regroup(true);
    if (pxy.empty()) {
      log("shp empty object index: " + std::to_string(index));
    } else {
      xy = std::move(pxy[0]);
    }
  }
  return true;
}

void TReadShp::emitPolygon() {
  TpolyXyValues& poly = pxy[size_t(pcnt)];
  if (g && !poly.empty()) {
    const int32_t slot = g->add();
    Tgob* ob = g->a[size_t(slot)];
    ob->setType(o_polyGon);
    ob->xy = std::move(poly);
    ob->z = recordZ;
    doAttributes(*ob, index);
    ob->updateBounds(true);
  }
  ++pcnt;
  if (pcnt >= int32_t(pxy.size())) pxy.clear();
}

// Ends a read, however it ended: the table and record buffer are released;
// an attached drawing loses the slots that null, empty and unread records
// left empty (the objects keep their order and ids) and gets its box.
void TReadShp::finishRead() {
  if (ffinished) return;
  ffinished = true;
  dbf.reset();
  fastDbf.reset();
  mem.clear();
  mem.shrink_to_fit();
  pxy.clear();
  if (g) {
    auto& a = g->a;
    a.erase(std::remove(a.begin(), a.end(), nullptr), a.end());
    for (size_t i = 0; i < a.size(); ++i) a[i]->index = uint32_t(i);
    g->updateBounds();
    records = g->getcount();
  }
  setpercent(0);
  if (osExists()) os.doPercent(this);
}

bool TReadShp::rowDeleted(int32_t row) {
  if (fastDbf) return fastDbf->deletedRow(row);
  return dbf && dbf->deletedRow(row);
}

bool TReadShp::getnext() {
  if (!fopened || ffinished) return false;
  if (pcnt < int32_t(pxy.size())) {
    emitPolygon();
    return true;
  }
  for (;;) {
    ++index;
    pxy.clear();
    pcnt = 1;
    if (index >= int32_t(rows.size())) {
      finishRead();
      return false;
    }
    if (records > 0 && (index & 255) == 0) {
      setpercent(int32_t(std::lround(double(index) * 100.0 / records)));
      if (osExists()) os.doPercent(this);
    }
    // a row flagged deleted in the table deletes its record
    if (rowDeleted(index)) {
      ++deletedRows;
      continue;
    }
    const shprec& e = rows[size_t(index)];
    bool ok = true;
    if (e.size < 12 || e.address < shp_header_bytes || !getmem(e.address, e.size))
      ok = recordFault("record " + std::to_string(index) + " lies outside the file");
    else
      ok = decodeRecord();
    if (!ok) {
      // one damaged record costs that record only
      if (damagedRecords++ == 0)
        firstDamage = "record " + std::to_string(index) + ": " + recordProblem;
      log("shape file error in record " + std::to_string(index) + ": " + recordProblem);
      xy.clear();
      pxy.clear();
      continue;
    }
    if (obType != 0 && xy.empty()) ++emptyRecords;
    if (g && !xy.empty()) {
      if (shpIsMultipoint(loadLeI32(mem.data() + 8))) {
        for (size_t k = 0; k < xy.size(); ++k) {
          const Txyvalues& part = xy[k];
          const int32_t slot = g->addPoint(part[0].x, part[0].y);
          if (k < recordZs.size()) g->a[size_t(slot)]->z = recordZs[k];
          doAttributes(*g->a[size_t(slot)], index);
        }
      } else {
        const int32_t slot = g->add(index);
        Tgob* ob = g->a[size_t(slot)];
        ob->setType(obType);
        ob->xy = std::move(xy);
        ob->z = recordZ;
        doAttributes(*ob, index);
        ob->updateBounds(false);
      }
    }
    if (g) xy.clear();
    return true;
  }
}

void TReadShp::reportDropped() {
  auto say = [&](int64_t n, const std::string& text) {
    if (n > 0) warnings.push_back(std::to_string(n) + " " + text);
  };
  say(damagedRecords, "damaged records skipped (first: " + firstDamage + ")");
  say(farRecords, "records with a coordinate beyond 1e12 or not a number skipped");
  for (const auto& [type, n] : otherTypes)
    say(n, type == 31 ? "MultiPatch records skipped: surfaces cannot be read"
                      : "records of shape type " + std::to_string(type) + " skipped");
  say(nullRecords, "records without a geometry (null shapes) left out");
  say(emptyRecords, "records with an empty geometry left out");
  say(deletedRows, "records whose table row is flagged deleted skipped");
  say(mDropped, "records with measures (M values): the measures were dropped");
  say(zVarying, "lines or polygons whose heights vary along them: the heights were dropped");
  if (!droppedFields.empty()) warnings.push_back(droppedFields);
  if (warnings.empty()) return;
  std::string text;
  for (const std::string& w : warnings) text += (text.empty() ? "" : "; ") + w;
  log("shape file " + fname + ": " + text);
  errmsg("shape file " + fname + ": " + text);
}

bool TReadShp::Read(TgobArray& target, const std::string& filename) {
  setproc("Read");
  ProcGuard guard(*this);
  try {
    resetCancel();
    useOriginalUnits = true;
    g = &target;
    target.clear();
    if (!setname(filename)) return guard.fail();
    for (int32_t n = 1; getnext(); ++n)
      if ((n & 255) == 0 && cancelRequestedNow()) break;
    finishRead();
    for (Tgob* ob : target.a) ob->g = &target;
    if (!ffailed && damagedRecords > 0 && target.getcount() == 0) {
      seterr("shape file error: every record is damaged (first: " + firstDamage + ")");
      ffailed = true;
    }
    reportDropped();
    return guard.result(!ffailed);
  } catch (const std::bad_alloc&) {
    seterr("out of memory reading " + filename);
    finishRead();
    return guard.fail();
  }
}

bool TReadShp::getbounds(const std::string& filename, double& x1, double& y1, double& x2,
                         double& y2) {
  Treadstream s(filename);
  uint8_t header[shp_header_bytes];
  if (!s.opened() || !shpReadHeader(s, header)) return false;
  multiply = originalMultiply = unitFactor(shpSibling(filename, "prj"));
  x1 = loadLeF64(header + 36) * multiply;
  y1 = loadLeF64(header + 44) * multiply;
  x2 = loadLeF64(header + 52) * multiply;
  y2 = loadLeF64(header + 60) * multiply;
  return true;
}

bool GetShpBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2) {
  if (!shpFileExists(filename)) return false;
  TReadShp r;
  const bool ok = r.getbounds(filename, x1, y1, x2, y2);
  log("getbounds");
  return ok;
}

} // namespace korvane
