// TReadDxf: doImport (group-code pairs streamed from the file, the HEADER,
// TABLES, BLOCKS and ENTITIES sections, inserts expanded with composed
// affine transforms, objects made), convertFromMillimetres; convertDxfFile.
//
// An ASCII DXF file is a sequence of pairs of lines: a group code (an
// integer) and its value. Sections open with (0 SECTION, 2 name) and close
// with (0 ENDSEC); (0 EOF) ends the file. The file is read one pair at a
// time and never held whole. A binary DXF file opens with the 22 bytes
// "AutoCAD Binary DXF" CR LF SUB NUL and is refused.
//
// Coordinates are read as written: the header's $INSBASE (the base for
// inserting this drawing into another) and $DIMLFAC (a factor for dimension
// texts) are recorded but neither moves nor scales the geometry.
//
// An INSERT places its block's members through the transform
//   p' = OCS T(insertion point) R(rotation) S(x, y, z scale) T(-base point) p
// (scale before rotation, as DXF defines it); a member that is itself an
// INSERT composes its own transform after its parent's. Inserts nest at most
// maxInsertDepth deep; an insert that would place a block inside itself is
// reported and skipped. An INSERT with column and row counts (codes 70, 71)
// and spacings (44, 45) places a grid of copies: cell (c, r) is shifted by
// (c x column spacing, r x row spacing) turned by the insert's rotation and
// not scaled; a count below 1 reads as 1, and a direction whose spacing is 0
// places one copy, since every copy would fall on the first.
//
// Object coordinate systems (the arbitrary axis algorithm of the DXF
// reference): circles, texts, inserts, lightweight and 2-D polylines are
// written in the plane whose normal is the extrusion N (codes 210, 220, 230,
// default (0, 0, 1)), at the elevation given by code 30 (38 for a
// lightweight polyline). With Az = N / |N|, Ax = Wy x Az when |Az.x| and
// |Az.y| are both below 1/64, else Wz x Az, normalised, and Ay = Az x Ax, an
// object point (x, y, elevation) lies at x Ax + y Ay + elevation Az in world
// coordinates; the drawing keeps its x and y. Points, lines and 3-D
// polylines are in world coordinates.
//
// Bulges (code 42 of a lightweight polyline's vertex or of a VERTEX) turn the
// segment from that vertex to the next into a circular arc of sweep
// 4 atan(bulge), counter-clockwise when positive, whose centre lies
// (1 - b^2) / (2 b) half-chords from the chord's midpoint along its left
// normal. The arc is drawn as equal chords of at most 4 degrees, as circles
// are, so no chord strays from the arc by more than r (1 - cos 2 deg), about
// 0.061% of the radius; every vertex lies on the arc.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <system_error>
#include <unordered_map>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_dxf.h"
#include "formats/r_dxf_internal.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "platform/core/pl_file.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

namespace {

constexpr int32_t kDxfInsert = 111;
constexpr int32_t kDxfLine = 112;
constexpr int32_t kDxfLwPolyline = 113;
constexpr int32_t kDxfHatch = 114;
constexpr int32_t kDxfStretched = 32; // horizontal justification: from the first point to the last

// Entity kinds while reading; after closing they are the object types
// o_point, o_line, o_polyGon and o_text, or an insert.
struct Tentity {
  int32_t kind = 0;
  int32_t block = -1; // block whose definition holds it; -1 outside definitions
  int32_t layer = 0;  // index into the reader's layer names
  int32_t hj = j_left, vj = j_centre;
  int32_t h72 = 0;       // group 72 as read
  int32_t v73 = -1;      // group 73 as read; -1 not given
  int32_t flags = 0;     // group 70 of a POLYLINE or LWPOLYLINE
  int32_t target = -1;   // INSERT: the block it places; -1 undefined
  int32_t att = -1;      // INSERT: index of its ATTRIB values; -1 none
  int64_t declared = -1; // LWPOLYLINE: group 90; -1 not given
  bool paper = false;    // in paper space: no object
  bool dropped = false;  // makes no object
  bool cyclic = false;   // INSERT that would place a block inside itself
  bool has11 = false;    // TEXT: an alignment point was given
  bool ySet = true;      // LWPOLYLINE: the last vertex has its y
  int32_t extra = -1;    // index of its DxfExtra; -1 when it needs none
  Txyvalues pts;         // as written (block coordinates inside a definition)
  xyrec p11;             // TEXT alignment point
  double z = 0, height = 0, rotation = 0, xscale = 1, yscale = 1, radius = 0;
  std::string text; // TEXT: the text; INSERT: the block name (upper case)
};

// What few entities carry: an extrusion other than (0, 0, 1), a grid of
// insert copies, bulges, z values per vertex. Kept beside the entities so
// that the common entity stays small.
struct DxfExtra {
  double nx = 0, ny = 0, nz = 1;         // extrusion as written
  double zscale = 1;                     // INSERT: code 43
  double z2 = 0;                         // LINE: the end's z (code 31)
  int64_t cols = 1, rows = 1;            // INSERT: codes 70 and 71 as read
  double colSpacing = 0, rowSpacing = 0; // INSERT: codes 44 and 45
  std::vector<double> bulges;  // by vertex; shorter than the vertices where the rest are 0
  std::vector<double> zs;      // 3-D POLYLINE: z by vertex; shorter where the rest are 0
  std::vector<uint32_t> rings; // HATCH: the points of each ring, in order, in pts
  bool tilted() const { return !(nx == 0 && ny == 0 && nz == 1); }
  bool needed() const {
    return tilted() || zscale != 1 || z2 != 0 || cols != 1 || rows != 1 || colSpacing != 0 ||
           rowSpacing != 0 || !bulges.empty() || !zs.empty() || !rings.empty();
  }
};

// A HATCH being read: its boundary paths become the rings of one polygon.
// Group codes of the entity after its common ones (DXF reference, HATCH):
//   10/20/30 elevation point, 2 pattern name, 70 solid fill, 71 associative,
//   91 number of boundary paths, then per path:
//     92 path type (bit 2: polyline), and for a polyline
//       72 has bulges, 73 closed, 93 vertices, per vertex 10/20 [42 bulge];
//     else 93 edges, per edge 72 type and
//       1 line:          10/20 start, 11/21 end
//       2 circular arc:  10/20 centre, 40 radius, 50/51 start and end angle
//                        (degrees), 73 counter-clockwise
//       3 elliptic arc:  10/20 centre, 11/21 major axis end (from the centre),
//                        40 minor to major ratio, 50/51 angles, 73 as above
//       4 spline:        94 ... (not read: the hatch is left out and reported)
//     97 source objects, then as many 330 handles;
//   75 hatch style (the end of the paths), pattern and seed data.
// A clockwise arc's angles are written as 360 - angle: it runs from
// -start down to -end.
struct DxfHatch {
  int32_t phase = 0;     // 0 before the paths, 1 in them, 2 after them
  bool polyline = false; // the path under way is a polyline
  bool bulged = false;   // its vertices carry bulges
  int32_t edge = 0;      // the edge under way: 1 line, 2 arc, 3 elliptic arc, 4 spline; 0 none
  xyrec p10, p11;        // the edge's points as read
  double r40 = 0, a50 = 0, a51 = 360;
  bool ccw = true;
  bool spline = false; // a spline edge was met: the hatch is not read
  Txyvalues ring;      // the path under way
  std::vector<double> bulges;
  std::vector<Txyvalues> rings; // the paths read
  int64_t points = 0;           // vertices of the rings read, arcs drawn
};

// Appends the points of the arc of centre c from parameter t0 to t1
// (radians), x axis `ax` and y axis `ay` (a circle: both of its radius), in
// chords of at most 4 degrees; the first point is left out when it repeats
// the ring's last.
void dxfHatchArc(const xyrec& c, const xyrec& ax, const xyrec& ay, double t0, double t1,
                 Txyvalues& out) {
  if (!std::isfinite(t0) || !std::isfinite(t1)) return;
  const double sweep = std::clamp(t1 - t0, -2 * M_PI, 2 * M_PI);
  const int32_t n = std::max(1, int32_t(std::ceil(std::fabs(sweep) / (4 * M_PI / 180) - 1e-9)));
  for (int32_t i = 0; i <= n; ++i) {
    const double t = t0 + sweep * i / n, ct = std::cos(t), st = std::sin(t);
    const xyrec p{c.x + ct * ax.x + st * ay.x, c.y + ct * ax.y + st * ay.y};
    if (i == 0 && !out.empty() && std::fabs(out.back().x - p.x) <= 1e-9 * (1 + std::fabs(p.x)) &&
        std::fabs(out.back().y - p.y) <= 1e-9 * (1 + std::fabs(p.y)))
      continue;
    out.push_back(p);
  }
}

struct Tblock {
  std::string name;
  double bx = 0, by = 0, bz = 0;
  bool paper = false;
  std::vector<int32_t> members;
  std::vector<std::pair<std::string, std::string>> attdefs; // tag (lower case), default
  int64_t count = 0;                                        // objects one insert places, saturated
  int64_t points = 0;                                       // their vertices, saturated
  int32_t height = 0;                                       // longest chain of inserts below
  bool unresolved = false; // an insert below names a block not (yet) defined
};

using DxfAtts = std::vector<std::pair<std::string, std::string>>;

// A 3-D affine transform, row by row: x' = m[0] x + m[1] y + m[2] z + m[3],
// y' = m[4] x + ... + m[7], z' = m[8] x + ... + m[11].
struct DxfAff {
  double m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  xyrec apply(const xyrec& p, double z) const {
    return {m[0] * p.x + m[1] * p.y + m[2] * z + m[3], m[4] * p.x + m[5] * p.y + m[6] * z + m[7]};
  }
  // Whether x' and y' do not depend on z.
  bool flat() const { return m[2] == 0 && m[6] == 0; }
  bool identity() const {
    static const DxfAff one;
    for (int i = 0; i < 12; ++i)
      if (m[i] != one.m[i]) return false;
    return true;
  }
  DxfAff then(const DxfAff& inner) const { // this after inner
    DxfAff r;
    for (int i = 0; i < 3; ++i) {
      const double* a = m + 4 * i;
      for (int j = 0; j < 4; ++j)
        r.m[4 * i + j] =
            a[0] * inner.m[j] + a[1] * inner.m[4 + j] + a[2] * inner.m[8 + j] + (j == 3 ? a[3] : 0);
    }
    return r;
  }
};

// One entity placed in the drawing: the entity, the transform from its own
// coordinates (a block's, for a member placed through inserts) to the
// drawing's, and the tag=value list its object takes (the entity's own, or
// that of the insert placing it); none when there are no values.
struct Tresolved {
  const Tentity& e;
  DxfAff m;
  const DxfAtts* attvalues;
};

// The object coordinate system of extrusion (nx, ny, nz) by the arbitrary
// axis algorithm; identity for (0, 0, 1) and for a normal that is zero or not
// finite.
DxfAff dxfOcs(double nx, double ny, double nz) {
  DxfAff r;
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(len > 0) || !std::isfinite(len)) return r;
  const double zx = nx / len, zy = ny / len, zz = nz / len;
  double xx, xy, xz;
  if (std::fabs(zx) < 1.0 / 64 && std::fabs(zy) < 1.0 / 64) {
    xx = zz, xy = 0, xz = -zx; // Wy x Az
  } else {
    xx = -zy, xy = zx, xz = 0; // Wz x Az
  }
  const double xl = std::sqrt(xx * xx + xy * xy + xz * xz);
  xx /= xl, xy /= xl, xz /= xl;
  const double yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx; // Az x Ax
  r.m[0] = xx, r.m[1] = yx, r.m[2] = zx;
  r.m[4] = xy, r.m[5] = yy, r.m[6] = zy;
  r.m[8] = xz, r.m[9] = yz, r.m[10] = zz;
  return r;
}

// The transform of an INSERT placing a block with base point b, its grid
// cell shifted by (gx, gy) in the insert's own plane before rotation.
DxfAff dxfInsertAff(const Tentity& ins, const DxfExtra* x, const Tblock& b, double gx, double gy) {
  const double r = ins.rotation * M_PI / 180.0;
  const double cs = std::cos(r), sn = std::sin(r);
  const double sz = x ? x->zscale : 1;
  DxfAff m;
  m.m[0] = cs * ins.xscale, m.m[1] = -sn * ins.yscale, m.m[2] = 0;
  m.m[4] = sn * ins.xscale, m.m[5] = cs * ins.yscale, m.m[6] = 0;
  m.m[8] = 0, m.m[9] = 0, m.m[10] = sz;
  const xyrec at = ins.pts.empty() ? xyrec{} : ins.pts[0];
  const double ix = at.x + cs * gx - sn * gy, iy = at.y + sn * gx + cs * gy;
  m.m[3] = ix - (m.m[0] * b.bx + m.m[1] * b.by);
  m.m[7] = iy - (m.m[4] * b.bx + m.m[5] * b.by);
  m.m[11] = ins.z - sz * b.bz;
  return x && x->tilted() ? dxfOcs(x->nx, x->ny, x->nz).then(m) : m;
}

// How many copies an insert's grid places along one direction.
int64_t dxfGridCount(int64_t count, double spacing) {
  return spacing != 0 && std::isfinite(spacing) && count > 1 ? count : 1;
}

// Sets v[i], v growing with zeros to hold it.
void dxfSetAt(std::vector<double>& v, size_t i, double value) {
  if (value == 0 && i >= v.size()) return;
  if (i >= v.size()) v.resize(i + 1, 0);
  v[i] = value;
}

// a x b, saturated at cap (both at least 0).
int64_t dxfSatMul(int64_t a, int64_t b, int64_t cap) {
  if (a == 0 || b == 0) return 0;
  return a > cap / b ? cap : std::min(cap, a * b);
}

// Appends to `out` the points strictly inside the arc of bulge `bulge` from
// p0 to p1 (see the file's opening comment); nothing for a straight or
// zero-length segment, nor for an arc whose centre overflows.
void dxfArcPoints(const xyrec& p0, const xyrec& p1, double bulge, Txyvalues& out) {
  if (bulge == 0 || !std::isfinite(bulge)) return;
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  const double c = std::hypot(dx, dy);
  if (!(c > 0) || !std::isfinite(c)) return;
  const double sweep = 4 * std::atan(bulge);
  const double k = (1 / bulge - bulge) / 2; // cot(sweep / 2), without overflowing b^2
  const double cx = (p0.x + p1.x) / 2 - dy / 2 * k, cy = (p0.y + p1.y) / 2 + dx / 2 * k;
  if (!std::isfinite(cx) || !std::isfinite(cy)) return; // too large to draw: kept straight
  const int32_t n = std::max(1, int32_t(std::ceil(std::fabs(sweep) / (4 * M_PI / 180) - 1e-9)));
  const double rx = p0.x - cx, ry = p0.y - cy;
  for (int32_t i = 1; i < n; ++i) {
    const double a = sweep * i / n, ca = std::cos(a), sa = std::sin(a);
    out.push_back({cx + ca * rx - sa * ry, cy + sa * rx + ca * ry});
  }
}

std::string dxfTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Lines of a file, read through a buffer; CR LF and LF both end a line.
class DxfLines {
public:
  explicit DxfLines(std::FILE* f) : ff(f), buf(1 << 16) {}
  // The next line without its end; false at the end of the file. A line
  // longer than `limit` bytes sets tooLong and ends the reading.
  bool next(std::string& line, size_t limit, bool& tooLong) {
    line.clear();
    for (;;) {
      if (pos == len) {
        if (eof) return !line.empty();
        len = std::fread(buf.data(), 1, buf.size(), ff);
        pos = 0;
        if (len == 0) {
          eof = true;
          return !line.empty();
        }
      }
      const char* start = buf.data() + pos;
      const void* nl = std::memchr(start, '\n', len - pos);
      const size_t n = nl ? size_t(static_cast<const char*>(nl) - start) : len - pos;
      line.append(start, n);
      consumed += n + (nl ? 1 : 0);
      pos += n + (nl ? 1 : 0);
      if (line.size() > limit) {
        tooLong = true;
        return false;
      }
      if (nl) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
    }
  }
  uint64_t consumed = 0;

private:
  std::FILE* ff;
  std::vector<char> buf;
  size_t pos = 0, len = 0;
  bool eof = false;
};

enum DxfSection { ds_none, ds_header, ds_tables, ds_blocks, ds_entities, ds_objects, ds_other };

// The whole reading state of one file.
class DxfParser {
public:
  DxfParser(TReadDxf& r, TgobArray& g) : rd(r), g(g) {}
  bool parse(std::FILE* f, uint64_t size);
  bool place();
  // Reports, once the file is read, the entities that made no object.
  void reportSkipped();
  // Reports, once the objects are made, those drawn flat.
  void reportFlattened();

  TReadDxf& rd;
  TgobArray& g;
  std::vector<Tentity> ents;
  std::vector<Tblock> blocks;
  std::unordered_map<std::string, int32_t> blockIndex; // upper-case name
  std::vector<DxfAtts> atts;
  std::vector<DxfExtra> extras;
  std::vector<std::string> layerNames;                 // spelled as first met
  std::unordered_map<std::string, int32_t> layerIndex; // upper-case name
  std::unique_ptr<dxftext::TcodePage> cp;
  // The two readings of importEach. The first (scanOnly) makes no object and
  // finds the layers in use; the second (preset, its layer lists copied from
  // the first) gives each object its style number as it is made and hands it
  // to `sink`, then frees it.
  bool scanOnly = false;
  bool preset = false;
  const std::function<bool(Tgob&)>* sink = nullptr;
  bool sinkStopped = false;        // the sink refused an object
  std::vector<int32_t> layerStyle; // by layer index: place in rd.layers

private:
  std::string decode(const std::string& raw);
  int32_t layerOf(const std::string& name);
  void closeOpen();
  void handleEntityPair(int32_t code, const std::string& value);
  // A pair of the open HATCH; false for the common pairs handleEntityPair
  // reads for every entity (layer, elevation, paper space, extrusion).
  bool hatchPair(int32_t code, const std::string& value);
  void hatchEdgeEnd();        // the edge under way joins the ring
  void hatchPathEnd();        // the path under way becomes a ring
  DxfHatch hatch;             // the HATCH being read
  int64_t hatchesSkipped = 0; // HATCH entities left out (spline edges, no ring)
  int64_t paperSkipped = 0;   // entities in paper space
  int64_t meshesSkipped = 0;  // polygon and polyface meshes
  int64_t shortSkipped = 0;   // polylines of fewer than two vertices, circles of no radius
  int64_t flattened = 0;      // entities placed (an insert one) drawn flat
  bool flatHere = false;      // an object of the entity being placed was drawn flat
  std::map<std::string, int64_t> unread; // entity types not read, with their counts
  void endAtt();
  void problem(const std::string& text);
  const DxfExtra* extraOf(const Tentity& e) const {
    return e.extra >= 0 ? &extras[size_t(e.extra)] : nullptr;
  }
  int64_t cellsOf(const Tentity& ins) const {
    const DxfExtra* x = extraOf(ins);
    if (!x) return 1;
    return dxfSatMul(dxfGridCount(x->cols, x->colSpacing), dxfGridCount(x->rows, x->rowSpacing),
                     rd.maxPlaced + 1);
  }
  bool countBlocks();
  void countBlockDefs();
  bool startStream();
  void flushTop();
  void expand(const Tentity& ins, const DxfAff& m, const DxfAtts* values, int32_t depth, bool make);
  void emit(const Tentity& e, const DxfAff& m, const DxfAtts* values, bool make);
  // Places an entity of model space: its object, or an insert's objects.
  void placeTop(const Tentity& e, bool make);
  void makeObject(const Tresolved& r);
  void fixLayers();

  int32_t open = -1;     // the open entity
  int32_t header = -1;   // the block whose BLOCK record is being read
  int32_t curBlock = -1; // the block being defined
  int32_t lastInsert = -1;
  bool inVertex = false;
  DxfExtra pending;      // the open entity's rarer values
  bool lwBeyond = false; // the last LWPOLYLINE vertex lay beyond its code 90 count
  double rememberedX = 0;
  // An ATTDEF or ATTRIB record being read.
  bool attOn = false, attDef = false;
  std::string attTag, attValue;
  uint64_t bytesLeft = 0;
  bool failed = false;
  std::vector<bool> layerUsed;
  std::vector<bool> reportedDepth;
  int64_t placed = 0;
  int32_t made = 0;
  int64_t toPlace = 0;
  bool aborted = false;
  // Entities outside blocks are placed as soon as they are whole, once the
  // blocks they may insert are defined, and then dropped, so the reader holds
  // the block definitions and one entity, not the file's every entity. Their
  // objects take their layer's index as style number until the file's layers
  // are known (provisional), and are renumbered at the end.
  int32_t pendingTop = -1;     // the entity outside blocks just closed
  bool streamOn = false;       // entities outside blocks are being placed as read
  bool streamOff = false;      // no longer: they are held and placed at the end
  bool provisional = false;    // objects made now take a provisional style number
  int32_t streamedMade = 0;    // objects made while streaming (the drawing's first)
  int64_t streamedPlaced = 0;  // entities they place, saturated
  int64_t streamedPoints = 0;  // their vertices, saturated
  int32_t columnsAtStream = 0; // columns when the first was made

public:
  std::string error;
};

void DxfParser::problem(const std::string& text) {
  if (rd.problems.size() < 100) rd.problems.push_back(text);
  rd.log(text);
}

std::string DxfParser::decode(const std::string& raw) {
  if (dxftext::plainAscii(raw)) return dxftext::decodeDxfText(raw);
  if (!cp) {
    const bool utf8 = rd.acadver.size() >= 6 && rd.acadver.compare(0, 2, "AC") == 0 &&
                      rd.acadver.substr(2) >= "1021";
    cp = std::make_unique<dxftext::TcodePage>(utf8 ? "UTF-8"
                                                   : dxftext::dwgCodePageToIconv(rd.codepage));
  }
  return dxftext::decodeDxfText(cp->toUtf8(raw));
}

int32_t DxfParser::layerOf(const std::string& name) {
  const std::string key = asciiUpper(name);
  auto it = layerIndex.find(key);
  if (it != layerIndex.end()) return it->second;
  const int32_t i = int32_t(layerNames.size());
  layerNames.push_back(name);
  layerIndex.emplace(key, i);
  return i;
}

void DxfParser::closeOpen() {
  inVertex = false;
  if (open < 0) return;
  Tentity& e = ents[size_t(open)];
  open = -1;
  switch (e.kind) {
  case 2: // POLYLINE
  case kDxfLwPolyline: {
    const bool closed = (e.flags & 1) != 0;
    const bool is3d = e.kind == 2 && (e.flags & 8) != 0;
    if (e.kind == 2 && (e.flags & (16 | 64)) != 0) { // meshes
      e.dropped = true;
      if (!e.paper) ++meshesSkipped;
    }
    std::vector<double>& bulges = pending.bulges;
    if (is3d || e.dropped) bulges.clear();
    if (!bulges.empty()) {
      // Arcs in place of the bulged segments, the closing one included.
      bulges.resize(e.pts.size(), 0);
      Txyvalues out;
      out.reserve(e.pts.size() * 2);
      const size_t n = e.pts.size();
      for (size_t i = 0; i < n; ++i) {
        out.push_back(e.pts[i]);
        if (i + 1 < n || (closed && n > 1))
          dxfArcPoints(e.pts[i], e.pts[(i + 1) % n], bulges[i], out);
      }
      e.pts = std::move(out);
      bulges.clear();
    }
    if (is3d && !pending.zs.empty()) pending.zs.resize(e.pts.size(), 0);
    if (closed && e.pts.size() >= 3) {
      if (!(e.pts.back() == e.pts.front())) {
        e.pts.push_back(e.pts.front());
        if (!pending.zs.empty()) pending.zs.push_back(pending.zs.front());
      }
      e.kind = o_polyGon;
    } else {
      e.kind = o_line;
    }
    if (!is3d) pending.zs.clear();
    if (e.pts.size() < 2 && !e.dropped) {
      e.dropped = true;
      if (!e.paper) ++shortSkipped;
    }
    break;
  }
  case kDxfLine:
    e.kind = o_line;
    e.flags = -1; // in world coordinates
    break;
  case kDxfHatch: {
    if (hatch.phase == 1) hatchPathEnd();
    std::vector<Txyvalues>& rings = hatch.rings;
    e.kind = o_polyGon;
    if (hatch.spline || rings.empty()) {
      e.dropped = true;
      if (!e.paper) ++hatchesSkipped;
      break;
    }
    // the largest ring first: the outline, the others its holes
    auto area = [](const Txyvalues& r) {
      double a = 0;
      for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
      return std::fabs(a);
    };
    std::stable_sort(rings.begin(), rings.end(),
                     [&](const Txyvalues& a, const Txyvalues& b) { return area(a) > area(b); });
    e.pts.clear();
    for (const Txyvalues& r : rings) {
      e.pts.insert(e.pts.end(), r.begin(), r.end());
      pending.rings.push_back(uint32_t(r.size()));
    }
    if (pending.rings.size() == 1) pending.rings.clear();
    hatch = DxfHatch();
    break;
  }
  case 6: { // CIRCLE: a ring of 91 points from the top, clockwise
    const xyrec c = e.pts.empty() ? xyrec{} : e.pts[0];
    e.pts.clear();
    if (!(e.radius > 0)) {
      e.dropped = true;
      if (!e.paper) ++shortSkipped;
      break;
    }
    e.pts.reserve(91);
    for (int i = 0; i <= 90; ++i) {
      const double b = (i == 90 ? 0 : 4.0 * i) * M_PI / 180.0;
      e.pts.push_back({c.x + e.radius * std::sin(b), c.y + e.radius * std::cos(b)});
    }
    e.kind = o_polyGon;
    break;
  }
  case 20: { // TEXT
    switch (e.h72) {
    case 1:
      e.hj = j_centre;
      break;
    case 2:
      e.hj = j_right;
      break;
    case 3: // aligned and fit: the text runs from the first point to the second
    case 5:
      e.hj = kDxfStretched;
      break;
    case 4: // middle
      e.hj = j_centre;
      e.vj = j_centre;
      break;
    default:
      break;
    }
    break;
  }
  default:
    break;
  }
  if (e.paper) {
    e.dropped = true;
    ++paperSkipped;
  }
  if (!e.dropped && pending.needed()) {
    e.extra = int32_t(extras.size());
    extras.push_back(std::move(pending));
  }
  pending = DxfExtra();
  if (e.block < 0) pendingTop = int32_t(&e - ents.data());
}

void DxfParser::endAtt() {
  if (!attOn) return;
  attOn = false;
  if (attTag.empty()) return;
  std::string tag = attTag;
  asciiLowerInPlace(tag);
  g.getColumns().findOrAdd(tag, ftString);
  if (attDef) {
    if (curBlock >= 0) blocks[size_t(curBlock)].attdefs.emplace_back(tag, attValue);
  } else if (lastInsert >= 0) {
    Tentity& ins = ents[size_t(lastInsert)];
    if (ins.att < 0) {
      ins.att = int32_t(atts.size());
      atts.emplace_back();
    }
    atts[size_t(ins.att)].emplace_back(tag, attValue);
  }
}

void DxfParser::handleEntityPair(int32_t code, const std::string& value) {
  if (code == 0) {
    endAtt();
    header = -1;
    const std::string v = asciiUpper(value);
    if (v == "VERTEX") {
      if (open >= 0 && ents[size_t(open)].kind == 2) {
        ents[size_t(open)].pts.push_back({});
        inVertex = true;
      }
      return;
    }
    closeOpen();
    int32_t kind = 0;
    if (v != "ATTRIB" && v != "SEQEND") {
      flushTop();
      if (failed) return;
    }
    if (v == "BLOCK") {
      // A block defined after entities were placed: those still to come wait
      // for the end, when every block is known.
      if (streamOn) streamOff = true;
      header = curBlock = int32_t(blocks.size());
      blocks.emplace_back();
    } else if (v == "ENDBLK") {
      curBlock = -1;
    } else if (v == "POINT") {
      kind = o_point;
    } else if (v == "LINE") {
      kind = kDxfLine;
    } else if (v == "POLYLINE") {
      kind = 2;
    } else if (v == "LWPOLYLINE") {
      kind = kDxfLwPolyline;
    } else if (v == "CIRCLE") {
      kind = 6;
    } else if (v == "TEXT") {
      kind = o_text;
    } else if (v == "INSERT") {
      kind = kDxfInsert;
    } else if (v == "HATCH") {
      kind = kDxfHatch;
      hatch = DxfHatch();
    } else if (v == "ATTDEF" || v == "ATTRIB") {
      attOn = true;
      attDef = v == "ATTDEF";
      attTag.clear();
      attValue.clear();
    } else if (v != "SEQEND" && !v.empty() && unread.size() < 100) {
      ++unread[v];
    }
    if (kind) {
      pending = DxfExtra();
      lwBeyond = false;
      open = int32_t(ents.size());
      ents.emplace_back();
      Tentity& e = ents.back();
      e.kind = kind;
      e.block = curBlock;
      e.layer = layerOf("0");
      if (kind == o_point || kind == o_text || kind == kDxfInsert || kind == 6) e.pts.resize(1);
      if (kind == kDxfLine) e.pts.resize(2);
      if (kind == kDxfInsert) lastInsert = open;
    }
    return;
  }
  if (attOn) {
    if (code == 1) attValue = decode(value);
    if (code == 2) attTag = decode(dxfTrim(value));
    return;
  }
  double d = 0;
  auto num = [&]() {
    if (!dxftext::parseDouble(value, d)) d = 0;
    return d;
  };
  if (header >= 0) {
    Tblock& b = blocks[size_t(header)];
    switch (code) {
    case 2: {
      b.name = decode(dxfTrim(value));
      blockIndex.emplace(asciiUpper(b.name), header);
      break;
    }
    case 10:
      b.bx = num();
      break;
    case 20:
      b.by = num();
      break;
    case 30:
      b.bz = num();
      break;
    case 67:
      b.paper = dxfTrim(value) == "1";
      break;
    default:
      break;
    }
    return;
  }
  if (open < 0) return;
  Tentity& e = ents[size_t(open)];
  if (e.kind == kDxfHatch && hatchPair(code, value)) return;
  if (inVertex) {
    // The pairs of a VERTEX record: its position and its bulge.
    if (code == 10) e.pts.back().x = num();
    if (code == 20) e.pts.back().y = num();
    if (code == 30 && (e.flags & 8) != 0) dxfSetAt(pending.zs, e.pts.size() - 1, num());
    if (code == 42) dxfSetAt(pending.bulges, e.pts.size() - 1, num());
    return;
  }
  int64_t n = 0;
  switch (code) {
  case 1:
    if (e.kind == o_text) e.text = decode(value);
    break;
  case 2:
    if (e.kind == kDxfInsert) e.text = asciiUpper(decode(dxfTrim(value)));
    break;
  case 8:
    e.layer = layerOf(decode(dxfTrim(value)));
    break;
  case 10:
    if (e.kind == kDxfLwPolyline) {
      lwBeyond = e.declared >= 0 && int64_t(e.pts.size()) >= e.declared;
      if (!lwBeyond) {
        e.pts.push_back({num(), 0});
        e.ySet = false;
      }
    } else if (!e.pts.empty()) {
      e.pts[0].x = num();
    }
    break;
  case 20:
    if (e.kind == kDxfLwPolyline) {
      if (!e.ySet && !e.pts.empty()) e.pts.back().y = num();
      e.ySet = true;
    } else if (!e.pts.empty()) {
      e.pts[0].y = num();
    }
    break;
  case 11:
    if (e.kind == kDxfLine) e.pts[1].x = num();
    if (e.kind == o_text) e.p11.x = num(), e.has11 = true;
    break;
  case 21:
    if (e.kind == kDxfLine) e.pts[1].y = num();
    if (e.kind == o_text) e.p11.y = num();
    break;
  case 30:
    e.z = num();
    break;
  case 31:
    if (e.kind == kDxfLine) pending.z2 = num();
    break;
  case 38:
    if (e.kind == kDxfLwPolyline) e.z = num();
    break;
  case 40:
    if (e.kind == 6) e.radius = num();
    if (e.kind == o_text) e.height = num();
    break;
  case 41:
    if (e.kind == kDxfInsert) e.xscale = num();
    break;
  case 42:
    if (e.kind == kDxfInsert) e.yscale = num();
    if (e.kind == kDxfLwPolyline && !e.pts.empty() && !lwBeyond)
      dxfSetAt(pending.bulges, e.pts.size() - 1, num());
    break;
  case 43:
    if (e.kind == kDxfInsert) pending.zscale = num();
    break;
  case 44:
    if (e.kind == kDxfInsert) pending.colSpacing = num();
    break;
  case 45:
    if (e.kind == kDxfInsert) pending.rowSpacing = num();
    break;
  case 71:
    if (e.kind == kDxfInsert && dxftext::parseInt(value, n)) pending.rows = n;
    break;
  case 50:
    if (e.kind == o_text || e.kind == kDxfInsert) e.rotation = num();
    break;
  case 67:
    if (dxfTrim(value) == "1") e.paper = true;
    break;
  case 210:
    pending.nx = num();
    break;
  case 220:
    pending.ny = num();
    break;
  case 230:
    pending.nz = num();
    break;
  case 70:
    if ((e.kind == 2 || e.kind == kDxfLwPolyline) && dxftext::parseInt(value, n))
      e.flags = int32_t(n);
    if (e.kind == kDxfInsert && dxftext::parseInt(value, n)) pending.cols = n;
    break;
  case 72:
    if (e.kind == o_text && dxftext::parseInt(value, n)) e.h72 = int32_t(n);
    break;
  case 73:
    if (e.kind == o_text && dxftext::parseInt(value, n)) {
      e.v73 = int32_t(n);
      if (n == 0 || n == 1) e.vj = j_bottom;
      if (n == 2) e.vj = j_centre;
      if (n == 3) e.vj = j_top;
    }
    break;
  case 90:
    if (e.kind == kDxfLwPolyline && dxftext::parseInt(value, n)) {
      // Each vertex takes at least two pairs ("10\n0\n20\n0\n"), so a count
      // beyond a tenth of the bytes left cannot be met by the file.
      if (n < 0 || uint64_t(n) > bytesLeft / 10 + 1) {
        error = "DXF: a LWPOLYLINE claims " + std::to_string(n) +
                " vertices, more than the rest of the file can hold";
        failed = true;
        return;
      }
      e.declared = n;
      e.pts.reserve(size_t(n));
    }
    break;
  default:
    break;
  }
  (void)rememberedX;
}

bool DxfParser::hatchPair(int32_t code, const std::string& value) {
  if (code == 8 || code == 30 || code == 67 || code == 210 || code == 220 || code == 230)
    return false;
  DxfHatch& h = hatch;
  double d = 0;
  const bool isNum = dxftext::parseDouble(value, d) && std::isfinite(d);
  if (!isNum) d = 0;
  int64_t n = 0;
  dxftext::parseInt(value, n);
  switch (h.phase) {
  case 0:
    if (code == 91) h.phase = 1;
    return true;
  case 1:
    break;
  default:
    return true; // pattern, seed points, extended data
  }
  // one hatch holds at most the vertices a whole file may place
  if (h.points + int64_t(h.ring.size()) > rd.maxPoints) {
    error = "DXF: a HATCH has more than " + std::to_string(rd.maxPoints) + " vertices";
    failed = true;
    return true;
  }
  if (code == 75) { // the hatch style follows the last path
    hatchPathEnd();
    h.phase = 2;
    return true;
  }
  if (code == 92) {
    hatchPathEnd();
    h.polyline = (n & 2) != 0;
    h.bulged = false;
    h.edge = 0;
    return true;
  }
  if (h.polyline) {
    switch (code) {
    case 72:
      h.bulged = n != 0;
      break;
    case 10:
      h.ring.push_back({d, 0});
      break;
    case 20:
      if (!h.ring.empty()) h.ring.back().y = d;
      break;
    case 42:
      if (!h.ring.empty()) dxfSetAt(h.bulges, h.ring.size() - 1, d);
      break;
    default:
      break;
    }
    return true;
  }
  if (code == 72 || code == 97) {
    hatchEdgeEnd();
    h.edge = code == 72 ? int32_t(n) : 0;
    h.p10 = h.p11 = xyrec{};
    h.r40 = 0, h.a50 = 0, h.a51 = 360;
    h.ccw = true;
    if (h.edge == 4) h.spline = true;
    return true;
  }
  if (h.edge == 4) return true; // a spline's own pairs
  switch (code) {
  case 10:
    h.p10.x = d;
    break;
  case 20:
    h.p10.y = d;
    break;
  case 11:
    h.p11.x = d;
    break;
  case 21:
    h.p11.y = d;
    break;
  case 40:
    h.r40 = d;
    break;
  case 50:
    h.a50 = d;
    break;
  case 51:
    h.a51 = d;
    break;
  case 73:
    h.ccw = n != 0;
    break;
  default:
    break;
  }
  return true;
}

void DxfParser::hatchEdgeEnd() {
  DxfHatch& h = hatch;
  const int32_t edge = h.edge;
  h.edge = 0;
  Txyvalues& r = h.ring;
  if (edge == 1) {
    if (r.empty() || !(r.back() == h.p10)) r.push_back(h.p10);
    r.push_back(h.p11);
    return;
  }
  if (edge != 2 && edge != 3) return;
  // the sweep in degrees, counter-clockwise from s to e, or clockwise from
  // -start to -end
  double s = h.a50, e = h.a51;
  if (!std::isfinite(s) || !std::isfinite(e)) return;
  // Angles beyond a few turns are brought onto the circle first: past about
  // 1e16 a turn added no longer changes the number.
  if (std::fabs(s) > 3600 || std::fabs(e) > 3600) {
    s = std::fmod(s, 360);
    e = std::fmod(e, 360);
  }
  if (h.ccw) {
    if (e <= s) e += 360 * (std::floor((s - e) / 360) + 1);
    if (e <= s) e += 360;
    if (e - s > 360) e = s + 360;
  } else {
    s = -s, e = -e;
    if (e >= s) e -= 360 * (std::floor((e - s) / 360) + 1);
    if (e >= s) e -= 360;
    if (s - e > 360) e = s - 360;
  }
  const double rad = M_PI / 180;
  if (edge == 2) {
    if (!(h.r40 > 0)) return;
    dxfHatchArc(h.p10, {h.r40, 0}, {0, h.r40}, s * rad, e * rad, r);
    return;
  }
  // an elliptic arc: its angles turned into the parameters of the axes
  const double ratio = h.r40;
  if (!(ratio > 0) || !(std::hypot(h.p11.x, h.p11.y) > 0)) return;
  const xyrec ax = h.p11, ay{-h.p11.y * ratio, h.p11.x * ratio};
  auto param = [ratio](double a) {
    const double t = std::atan2(std::sin(a) / ratio, std::cos(a));
    return t + 2 * M_PI * std::floor((a - t) / (2 * M_PI) + 0.5); // on the angle's turn
  };
  dxfHatchArc(h.p10, ax, ay, param(s * rad), param(e * rad), r);
}

void DxfParser::hatchPathEnd() {
  DxfHatch& h = hatch;
  hatchEdgeEnd();
  Txyvalues r = std::move(h.ring);
  h.ring.clear();
  if (h.polyline && !h.bulges.empty() && r.size() > 1) {
    h.bulges.resize(r.size(), 0);
    Txyvalues out;
    for (size_t i = 0; i < r.size(); ++i) {
      out.push_back(r[i]);
      dxfArcPoints(r[i], r[(i + 1) % r.size()], h.bulges[i], out);
    }
    r = std::move(out);
  }
  h.bulges.clear();
  if (r.size() >= 3 && !(r.back() == r.front())) r.push_back(r.front());
  if (r.size() >= 4) {
    h.points += int64_t(r.size());
    h.rings.push_back(std::move(r));
  }
}

bool DxfParser::parse(std::FILE* f, uint64_t size) {
  DxfLines lines(f);
  std::string codeLine, value;
  DxfSection section = ds_none;
  std::string headerVar;
  bool inLayer = false;
  std::string layerName;
  uint64_t pair = 0;
  int32_t lastPc = -1;
  for (;;) {
    if (aborted) break;
    bool tooLong = false;
    if (!lines.next(codeLine, rd.maxLineBytes, tooLong)) {
      if (tooLong) break;
      break;
    }
    if (!lines.next(value, rd.maxLineBytes, tooLong)) {
      if (tooLong) {
        error = "DXF: a line of more than " + std::to_string(rd.maxLineBytes) + " bytes";
        return false;
      }
      break; // a last odd line
    }
    ++pair;
    bytesLeft = size > lines.consumed ? size - lines.consumed : 0;
    if ((pair & 4095) == 0 && size > 0) {
      const int32_t pc = int32_t(lines.consumed * 80 / size);
      if (pc != lastPc) rd.setpercent(lastPc = pc);
    }
    int64_t code = 0;
    if (!dxftext::parseInt(codeLine, code)) {
      error = "DXF: line " + std::to_string(pair * 2 - 1) + " holds no group code";
      return false;
    }
    // Group codes are 0..1071; values are kept trimmed of a line end only.
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (code == 0) {
      const std::string v = asciiUpper(dxfTrim(value));
      if (v == "EOF") break;
      if (v == "ENDSEC") {
        if (section == ds_blocks || section == ds_entities) {
          endAtt();
          closeOpen();
          curBlock = -1;
          header = -1;
          flushTop();
          if (failed) return false;
        }
        section = ds_none;
        continue;
      }
      if (v == "SECTION" && section != ds_none && section != ds_objects) {
        // A section that was never closed ends where the next one begins.
        if (section == ds_blocks || section == ds_entities) {
          endAtt();
          closeOpen();
          flushTop();
          if (failed) return false;
        }
        section = ds_none;
      }
    }
    if (section == ds_none) {
      if (code == 2) {
        const std::string v = asciiUpper(dxfTrim(value));
        section = v == "HEADER"     ? ds_header
                  : v == "TABLES"   ? ds_tables
                  : v == "BLOCKS"   ? ds_blocks
                  : v == "ENTITIES" ? ds_entities
                  : v == "OBJECTS"  ? ds_objects
                                    : ds_other;
      }
      continue;
    }
    switch (section) {
    case ds_header:
      if (code == 9) {
        headerVar = asciiUpper(dxfTrim(value));
      } else if (headerVar == "$ACADVER" && code == 1) {
        rd.acadver = asciiUpper(dxfTrim(value));
      } else if (headerVar == "$DWGCODEPAGE" && code == 3) {
        rd.codepage = dxfTrim(value);
      } else if (headerVar == "$INSBASE" && (code == 10 || code == 20)) {
        double d = 0;
        dxftext::parseDouble(value, d);
        (code == 10 ? rd.originx : rd.originy) = d;
      } else if (headerVar == "$DIMLFAC" && code == 40) {
        double d = 1;
        if (dxftext::parseDouble(value, d)) rd.originalfactor = d;
      }
      break;
    case ds_tables:
      if (code == 0) {
        if (inLayer && rd.headerLayers) rd.headerLayers->push_back({layerName, 7});
        const std::string v = asciiUpper(dxfTrim(value));
        inLayer = v == "LAYER";
        layerName.clear();
      } else if (inLayer && code == 2) {
        layerName = decode(dxfTrim(value));
      } else if (inLayer && code == 62 && rd.headerLayers) {
        int64_t n = 0;
        dxftext::parseInt(value, n);
        rd.headerLayers->push_back({layerName, int32_t(n)});
        inLayer = false;
      }
      break;
    case ds_blocks:
    case ds_entities:
      handleEntityPair(int32_t(code), value);
      if (failed) return false;
      break;
    default:
      break;
    }
  }
  endAtt();
  closeOpen();
  flushTop();
  return !failed;
}

// Counts what one insert of each block places, finds inserts that would
// place a block inside itself, and the longest chain of inserts below each
// block. Iterative, so a long chain of blocks cannot exhaust the stack.
void DxfParser::countBlockDefs() {
  for (Tentity& e : ents)
    if (e.kind == kDxfInsert) {
      auto it = blockIndex.find(e.text);
      e.target = it == blockIndex.end() ? -1 : it->second;
      if (e.target >= 0 && blocks[size_t(e.target)].paper) e.target = -1;
    }
  for (Tblock& b : blocks) b.members.clear();
  for (size_t i = 0; i < ents.size(); ++i)
    if (ents[i].block >= 0 && !blocks[size_t(ents[i].block)].paper)
      blocks[size_t(ents[i].block)].members.push_back(int32_t(i));
  const int64_t cap = rd.maxPlaced + 1, pointCap = rd.maxPoints + 1;
  std::vector<uint8_t> colour(blocks.size(), 0); // 0 new, 1 on the path, 2 done
  struct Frame {
    int32_t block;
    size_t next;
  };
  std::vector<Frame> stack;
  for (size_t root = 0; root < blocks.size(); ++root) {
    if (colour[root]) continue;
    stack.push_back({int32_t(root), 0});
    colour[root] = 1;
    while (!stack.empty()) {
      Frame& fr = stack.back();
      Tblock& b = blocks[size_t(fr.block)];
      if (fr.next < b.members.size()) {
        Tentity& m = ents[size_t(b.members[fr.next++])];
        if (m.kind != kDxfInsert || m.target < 0 || m.cyclic) continue;
        if (colour[size_t(m.target)] == 1) {
          m.cyclic = true;
          problem("DXF: block " + blocks[size_t(m.target)].name +
                  " inserts itself; the insert is skipped");
        } else if (colour[size_t(m.target)] == 0) {
          colour[size_t(m.target)] = 1;
          stack.push_back({m.target, 0});
        }
        continue;
      }
      // All members are done: sum them.
      int64_t count = 0, points = 0;
      int32_t height = 0;
      bool unresolved = false;
      for (int32_t mi : b.members) {
        const Tentity& m = ents[size_t(mi)];
        if (m.kind == kDxfInsert) {
          if (m.target < 0 && blockIndex.find(m.text) == blockIndex.end()) unresolved = true;
          if (m.target < 0 || m.cyclic) continue;
          unresolved = unresolved || blocks[size_t(m.target)].unresolved;
          const Tblock& t = blocks[size_t(m.target)];
          const int64_t cells = cellsOf(m);
          count = std::min(cap, count + dxfSatMul(t.count, cells, cap));
          points = std::min(pointCap, points + dxfSatMul(t.points, cells, pointCap));
          height = std::max(height, t.height + 1);
        } else if (!m.dropped) {
          count = std::min(cap, count + 1);
          points = std::min(pointCap, points + int64_t(m.pts.size()));
        }
      }
      b.count = count;
      b.points = points;
      b.height = height;
      b.unresolved = unresolved;
      colour[size_t(fr.block)] = 2;
      stack.pop_back();
    }
  }
}

bool DxfParser::countBlocks() {
  countBlockDefs();
  const int64_t cap = rd.maxPlaced + 1, pointCap = rd.maxPoints + 1;
  toPlace = streamedPlaced;
  int64_t points = streamedPoints;
  for (const Tentity& e : ents) {
    if (e.block >= 0) continue;
    if (e.kind == kDxfInsert) {
      if (e.target >= 0 && !e.paper) {
        const Tblock& t = blocks[size_t(e.target)];
        const int64_t cells = cellsOf(e);
        toPlace = std::min(cap, toPlace + dxfSatMul(t.count, cells, cap));
        points = std::min(pointCap, points + dxfSatMul(t.points, cells, pointCap));
      }
    } else if (!e.dropped) {
      toPlace = std::min(cap, toPlace + 1);
      points = std::min(pointCap, points + int64_t(e.pts.size()));
    }
  }
  if (toPlace > rd.maxPlaced) {
    error = "DXF: the inserts place more than " + std::to_string(rd.maxPlaced) + " entities";
    return false;
  }
  if (points > rd.maxPoints) {
    error = "DXF: the inserts place more than " + std::to_string(rd.maxPoints) + " vertices";
    return false;
  }
  return true;
}

void DxfParser::emit(const Tentity& e, const DxfAff& m, const DxfAtts* values, bool make) {
  if (e.dropped) return;
  if (!make) {
    if (layerUsed.size() <= size_t(e.layer)) layerUsed.resize(layerNames.size(), false);
    layerUsed[size_t(e.layer)] = true;
    return;
  }
  if (aborted) return;
  // Points, lines (flags -1) and 3-D polylines (flag 8) are in world coordinates.
  const DxfExtra* x = extraOf(e);
  const bool ocs = x && x->tilted() && e.kind != o_point && (e.flags & 8) == 0;
  makeObject(Tresolved{e, ocs ? m.then(dxfOcs(x->nx, x->ny, x->nz)) : m, values});
  ++placed;
  if ((placed & 1023) == 0) {
    if (cancelRequestedNow()) aborted = true;
    if (toPlace > 0) rd.setpercent(80 + int32_t(placed * 15 / toPlace));
  }
}

void DxfParser::placeTop(const Tentity& e, bool make) {
  const DxfAff identity;
  flatHere = false;
  if (e.kind == kDxfInsert) {
    if (e.target >= 0 && !e.paper)
      expand(e, identity, e.att >= 0 ? &atts[size_t(e.att)] : nullptr, 1, make);
  } else {
    emit(e, identity, nullptr, make);
  }
  if (flatHere) ++flattened;
}

void DxfParser::expand(const Tentity& ins, const DxfAff& m, const DxfAtts* values, int32_t depth,
                       bool make) {
  const Tblock& b = blocks[size_t(ins.target)];
  if (b.count == 0) return;
  if (depth > rd.maxInsertDepth) {
    if (!reportedDepth[size_t(ins.target)]) {
      reportedDepth[size_t(ins.target)] = true;
      problem("DXF: inserts of block " + b.name + " nest more than " +
              std::to_string(rd.maxInsertDepth) + " deep; they are skipped");
    }
    return;
  }
  const DxfExtra* x = extraOf(ins);
  // Every cell of a grid uses the same layers, so the first walk takes one.
  const int64_t cols = x && make ? dxfGridCount(x->cols, x->colSpacing) : 1;
  const int64_t rows = x && make ? dxfGridCount(x->rows, x->rowSpacing) : 1;
  for (int64_t row = 0; row < rows; ++row)
    for (int64_t col = 0; col < cols; ++col) {
      const DxfAff here = m.then(
          x ? dxfInsertAff(ins, x, b, double(col) * x->colSpacing, double(row) * x->rowSpacing)
            : dxfInsertAff(ins, nullptr, b, 0, 0));
      for (int32_t mi : b.members) {
        const Tentity& e = ents[size_t(mi)];
        if (e.kind == kDxfInsert) {
          if (e.target < 0 || e.cyclic || e.paper) continue;
          const DxfAtts* inner = e.att >= 0 ? &atts[size_t(e.att)] : values;
          expand(e, here, inner, depth + 1, make);
        } else {
          emit(e, here, values, make);
        }
        if (aborted) return;
      }
    }
}

// The style number of an object of a kind on the layer at `place` of the
// sorted layer list, and the kind's bit in that layer's id.
void dxfKindStyle(int32_t kind, int32_t& offset, int32_t& bit) {
  switch (kind) {
  case o_point:
    offset = 20000, bit = 1;
    break;
  case o_line:
    offset = 10000, bit = 2;
    break;
  case o_polyGon:
    offset = 0, bit = 4;
    break;
  default:
    offset = 30000, bit = 8;
    break;
  }
}

void DxfParser::makeObject(const Tresolved& r) {
  const Tentity& e = r.e;
  const DxfAff& m = r.m;
  const DxfAtts* values = r.attvalues;
  TpolyXyValues parts(1);
  Txyvalues& part = parts[0];
  double rotation = 0, height = e.height;
  if (e.kind == o_text) {
    // DXF places a text that is not left-aligned on its baseline at its
    // alignment point.
    const bool atAlign = e.has11 && (e.h72 != 0 || e.v73 > 0);
    const xyrec at = atAlign && e.hj != kDxfStretched ? e.p11 : e.pts[0];
    part.push_back(m.apply(at, e.z));
    if (e.hj == kDxfStretched && e.has11) part.push_back(m.apply(e.p11, e.z));
    const double r = e.rotation * M_PI / 180.0;
    const double ux = m.m[0] * std::cos(r) + m.m[1] * std::sin(r);
    const double uy = m.m[4] * std::cos(r) + m.m[5] * std::sin(r);
    rotation = std::atan2(uy, ux) * 180.0 / M_PI;
    if (rotation < 0) rotation += 360;
    if (std::fabs(rotation - 360) < 1e-12) rotation = 0;
    const double vx = -m.m[0] * std::sin(r) + m.m[1] * std::cos(r);
    const double vy = -m.m[4] * std::sin(r) + m.m[5] * std::cos(r);
    height = e.height * std::hypot(vx, vy);
  } else if (m.identity()) {
    part = e.pts;
  } else {
    // A vertex's z: a LINE's end its code 31, a 3-D polyline's vertex its
    // own, every other vertex the entity's z (its elevation).
    const DxfExtra* x = extraOf(e);
    part.reserve(e.pts.size());
    for (size_t k = 0; k < e.pts.size(); ++k) {
      double z = e.z;
      if (!m.flat()) {
        if (e.flags == -1 && k == 1) z = x ? x->z2 : 0;
        if ((e.flags & 8) != 0 && e.flags != -1) z = x && k < x->zs.size() ? x->zs[k] : 0;
      }
      part.push_back(m.apply(e.pts[k], z));
    }
  }
  if (const DxfExtra* x = extraOf(e); x && !x->rings.empty() && part.size() == e.pts.size()) {
    // a HATCH's rings, held one after another
    Txyvalues all = std::move(part);
    parts.clear();
    size_t at = 0;
    for (uint32_t n : x->rings) {
      parts.emplace_back(all.begin() + ptrdiff_t(at), all.begin() + ptrdiff_t(at + n));
      at += n;
    }
  }
  // The object's height: the one height of its vertices where they are
  // placed (a LINE's end its code 31, a 3-D polyline's vertex its own, every
  // other vertex the entity's elevation, through the inserts and the plane
  // of the entity). Heights that vary along it, as on a tilted plane, are
  // drawn flat at the entity's elevation, and counted.
  double z = e.z;
  if (e.kind != o_text && !e.pts.empty()) {
    const DxfExtra* x = extraOf(e);
    auto placedZ = [&](size_t k) {
      double v = e.z;
      if (e.flags == -1 && k == 1) v = x ? x->z2 : 0;
      if ((e.flags & 8) != 0 && e.flags != -1 && x && !x->zs.empty())
        v = k < x->zs.size() ? x->zs[k] : 0;
      return m.m[8] * e.pts[k].x + m.m[9] * e.pts[k].y + m.m[10] * v + m.m[11];
    };
    const double first = placedZ(0);
    bool same = std::isfinite(first);
    for (size_t k = 1; k < e.pts.size() && same; ++k)
      same = std::fabs(placedZ(k) - first) <= 1e-9 * (1 + std::fabs(first));
    if (same)
      z = first;
    else
      flatHere = true;
  }
  const int32_t i = g.add(e.kind, parts);
  Tgob* ob = g.getItem(i);
  ob->z = z;
  const int32_t layer = e.layer;
  ob->setcol(0, layerNames[size_t(layer)]);
  if (rd.asContours) ob->setcol(1, osNumbers().DoubleToStringUK(z, 3));
  int32_t offset = 0, bit = 0;
  dxfKindStyle(e.kind, offset, bit);
  if (provisional) {
    // renumbered once the file's layers are known (place)
    ob->styleNumber = layer;
    if (layerUsed.size() <= size_t(layer)) layerUsed.resize(layerNames.size(), false);
    layerUsed[size_t(layer)] = true;
  } else {
    const int32_t place = layerStyle[size_t(layer)];
    ob->styleNumber = place + offset;
    rd.layers[size_t(place)].id |= bit;
  }
  if (e.kind == o_text) {
    ob->textheight = height;
    ob->textrotation = rotation;
    ob->setHjustify(e.hj);
    ob->setVjustify(e.vj);
    ob->fcaption = e.text;
  } else {
    ob->fcaption = layerNames[size_t(layer)];
  }
  if (values && !values->empty()) {
    Tcolumns& cols = g.getColumns();
    for (int32_t c = 1; c < cols.count(); ++c) {
      const std::string& name = cols.getName(c);
      std::string v;
      for (const auto& tv : *values)
        if (asciiUpper(tv.first) == asciiUpper(name)) {
          v = tv.second;
          break;
        }
      ob->setcol(c, v);
    }
  }
  // the object's values in one block of its own
  if (ob->fdataList) ob->fdataList.pack(*ob->fdataList);
  ++made;
  if (sink) {
    ob->uid = uint32_t(made - 1); // as in a drawing holding them all
    const bool taken = (*sink)(*ob);
    g.clearObjects();
    if (!taken) aborted = sinkStopped = true;
  }
}

bool DxfParser::startStream() {
  if (streamOff) return false;
  // Objects keep the file's order: only while no entity outside blocks is
  // held may the next be placed at once.
  for (size_t i = 0; i + 1 < ents.size(); ++i)
    if (ents[i].block < 0) {
      streamOff = true;
      return false;
    }
  countBlockDefs();
  reportedDepth.assign(blocks.size(), false);
  columnsAtStream = g.getColumns().count();
  streamOn = true;
  return true;
}

void DxfParser::flushTop() {
  if (pendingTop < 0) return;
  const size_t i = size_t(pendingTop);
  pendingTop = -1;
  if (failed || aborted) return;
  if (i + 1 != ents.size()) {
    streamOff = true;
    return;
  }
  if (!streamOn && !startStream()) return;
  if (streamOff) return;
  Tentity& e = ents[i];
  if (e.kind == kDxfInsert) {
    auto it = blockIndex.find(e.text);
    // a block that is not defined yet, or one that inserts such a block, may
    // be defined further on: this insert and everything after it wait for
    // the end
    if (it == blockIndex.end() || blocks[size_t(it->second)].unresolved) {
      streamOff = true;
      return;
    }
    e.target = blocks[size_t(it->second)].paper ? -1 : it->second;
  }
  const int64_t cap = rd.maxPlaced + 1, pointCap = rd.maxPoints + 1;
  int64_t count = 0, points = 0;
  if (e.kind == kDxfInsert) {
    if (e.target >= 0 && !e.paper) {
      const Tblock& t = blocks[size_t(e.target)];
      const int64_t cells = cellsOf(e);
      count = dxfSatMul(t.count, cells, cap);
      points = dxfSatMul(t.points, cells, pointCap);
    }
  } else if (!e.dropped) {
    count = 1;
    points = int64_t(e.pts.size());
  }
  streamedPlaced = std::min(cap, streamedPlaced + count);
  streamedPoints = std::min(pointCap, streamedPoints + points);
  if (streamedPlaced > rd.maxPlaced) {
    error = "DXF: the inserts place more than " + std::to_string(rd.maxPlaced) + " entities";
    failed = true;
    return;
  }
  if (streamedPoints > rd.maxPoints) {
    error = "DXF: the inserts place more than " + std::to_string(rd.maxPoints) + " vertices";
    failed = true;
    return;
  }
  const bool make = !scanOnly;
  provisional = make && !preset;
  placeTop(e, make);
  provisional = false;
  streamedMade = made;
  // Dropped once placed, with what only it used.
  if (e.att >= 0 && size_t(e.att) + 1 == atts.size()) atts.pop_back();
  if (e.extra >= 0 && size_t(e.extra) + 1 == extras.size()) extras.pop_back();
  if (lastInsert == int32_t(i)) lastInsert = -1;
  ents.pop_back();
}

// The layers in use sorted by name ignoring case: each one's place, which
// fixes its objects' style numbers.
void DxfParser::fixLayers() {
  layerUsed.resize(layerNames.size(), false);
  std::vector<int32_t> order;
  for (size_t i = 0; i < layerNames.size(); ++i)
    if (layerUsed[i]) order.push_back(int32_t(i));
  std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
    return asciiUpper(layerNames[size_t(x)]) < asciiUpper(layerNames[size_t(y)]);
  });
  layerStyle.assign(layerNames.size(), 0);
  rd.layers.clear();
  for (size_t k = 0; k < order.size(); ++k) {
    layerStyle[size_t(order[k])] = int32_t(k);
    rd.layers.push_back({layerNames[size_t(order[k])], 0});
  }
}

bool DxfParser::place() {
  if (!countBlocks()) return false;
  reportedDepth.resize(blocks.size(), false);
  layerUsed.resize(layerNames.size(), false);
  // Two walks over what the file places: the first finds the layers in
  // use, so that each layer's style number is fixed before any object is
  // made; the second makes the objects. A scan takes only the first; a
  // reading whose layers a scan fixed, only the second.
  for (int pass = 0; pass < 2; ++pass) {
    const bool make = pass == 1;
    if (!make && preset) continue;
    if (make && scanOnly) {
      fixLayers();
      break;
    }
    if (make && !preset) {
      fixLayers();
      for (int32_t k = 0; k < streamedMade; ++k) {
        Tgob* ob = g.getItem(k);
        if (!ob) continue;
        int32_t offset = 0, bit = 0;
        dxfKindStyle(ob->obType(), offset, bit);
        const int32_t at = layerStyle[size_t(ob->styleNumber)];
        ob->styleNumber = at + offset;
        rd.layers[size_t(at)].id |= bit;
      }
    }
    for (const Tentity& e : ents) {
      if (e.block >= 0) continue;
      placeTop(e, make);
      if (aborted) break;
    }
  }
  // Objects made before a column was added (an ATTRIB tag met later) get
  // its default, as objects made after it do.
  const Tcolumns& cols = g.getColumns();
  if (streamedMade > 0 && cols.count() > columnsAtStream)
    for (int32_t k = 0; k < streamedMade; ++k) {
      Tgob* ob = g.getItem(k);
      if (!ob) continue;
      TStrings& d = ob->getDataList();
      for (int32_t c = int32_t(d.size()); c < cols.count(); ++c) {
        const Tcolumn* col = cols.a[size_t(c)];
        d.push_back(col ? col->default_ : std::string());
      }
    }
  return true;
}

// The file's size in bytes; 0 when unknown.
uint64_t dxfFileSize(const std::string& name) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(name, ec);
  return ec ? 0 : uint64_t(n);
}

} // namespace

TReadDxf::TReadDxf(TgobArray& target) : TzqObject("dxf"), fg(&target) {}

TReadDxf::~TReadDxf() = default;

std::FILE* TReadDxf::begin(bool& bom) {
  layers.clear();
  problems.clear();
  acadver.clear();
  codepage.clear();
  originx = originy = 0;
  originalfactor = 1;
  resetCancel();
  // only a regular file: a pipe named as a drawing is never waited on
  std::string why;
  std::FILE* f = platform::openRegularStream(filename, why);
  if (!f) {
    seterr("cannot open " + filename + ": " + why);
    return nullptr;
  }
  // A binary DXF file, or a byte-order mark before the text.
  char head[22] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  if (got >= 18 && std::memcmp(head, "AutoCAD Binary DXF", 18) == 0) {
    std::fclose(f);
    seterr("binary DXF files cannot be read: save the drawing as ASCII DXF (" + filename + ")");
    return nullptr;
  }
  bom = got >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0;
  std::fseek(f, bom ? 3 : 0, SEEK_SET);
  TgobArray& g = *fg;
  g.clear();
  g.getColumns().Add(ftString, "feature");
  if (asContours) g.getColumns().Add(ftFloat, "z");
  return f;
}

namespace {

struct DxfCloser {
  std::FILE* f;
  ~DxfCloser() {
    if (f) std::fclose(f);
  }
};

// One reading of an open file by `p`; false with the cause in p.error.
void DxfParser::reportSkipped() {
  auto say = [&](int64_t n, const char* one, const char* many) {
    if (n > 0) problem("DXF: " + std::to_string(n) + (n == 1 ? one : many));
  };
  say(paperSkipped, " entity in paper space was left out",
      " entities in paper space were left out");
  say(meshesSkipped, " polygon or polyface mesh was left out",
      " polygon or polyface meshes were left out");
  say(shortSkipped, " polyline of fewer than two vertices or circle of no radius was left out",
      " polylines of fewer than two vertices or circles of no radius were left out");
  if (hatchesSkipped > 0)
    problem("DXF: " + std::to_string(hatchesSkipped) +
            " HATCH entities were left out (a spline edge or no closed boundary)");
  if (unread.empty()) return;
  std::string list;
  for (const auto& [type, count] : unread)
    list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + type;
  problem("DXF: entities of types this reader does not read were skipped: " + list);
}

void DxfParser::reportFlattened() {
  if (flattened > 0)
    problem("DXF: " + std::to_string(flattened) +
            (flattened == 1 ? " entity whose heights vary was flattened"
                            : " entities whose heights vary were flattened"));
}

bool dxfRead(TReadDxf& rd, DxfParser& p, std::FILE* f, bool bom) {
  if (bom) rd.acadver = "AC1021"; // the text is UTF-8
  bool ok = p.parse(f, dxfFileSize(rd.filename));
  if (ok) p.reportSkipped();
  if (bom && rd.acadver == "AC1021") p.cp = std::make_unique<dxftext::TcodePage>("UTF-8");
  if (!ok || !p.place()) return false;
  p.reportFlattened();
  return true;
}

} // namespace

bool TReadDxf::failWith(ProcGuard& guard, const std::string& why) {
  fg->clearObjects();
  layers.clear();
  seterr(why);
  return guard.fail();
}

bool TReadDxf::doImport() {
  return readFile(nullptr);
}

bool TReadDxf::importEach(const std::function<bool(Tgob&)>& sink) {
  return readFile(&sink);
}

bool TReadDxf::readFile(const std::function<bool(Tgob&)>* sink) {
  setproc(sink ? "importEach" : "doImport");
  ProcGuard guard(*this);
  TgobArray& g = *fg;
  bool bom = false;
  DxfCloser closer{nullptr};
  try {
    closer.f = begin(bom);
    if (!closer.f) return guard.fail();
    if (!sink) {
      DxfParser p(*this, g);
      if (!dxfRead(*this, p, closer.f, bom))
        return failWith(guard, p.error + " (" + filename + ")");
      g.updateBounds();
      setpercent(0);
      return true;
    }
    // The scan: layers, columns and counts, and every failure a reading
    // meets, before the first object is handed on.
    DxfParser scan(*this, g);
    scan.scanOnly = true;
    if (!dxfRead(*this, scan, closer.f, bom))
      return failWith(guard, scan.error + " (" + filename + ")");
    // Stopped by the user: what was read is not the file, so nothing is
    // handed on as if it were.
    if (cancelRequestedNow()) return failWith(guard, "reading stopped: " + filename);
    std::fseek(closer.f, bom ? 3 : 0, SEEK_SET);
    problems.clear();
    acadver.clear();
    codepage.clear();
    // The scan filled headerLayers; the second reading leaves it alone.
    struct KeepHeader {
      TReadDxf& r;
      std::vector<TdxfLayer>* kept;
      ~KeepHeader() { r.headerLayers = kept; }
    } keepHeader{*this, headerLayers};
    headerLayers = nullptr;
    DxfParser p(*this, g);
    p.preset = true;
    p.sink = sink;
    p.layerNames = scan.layerNames;
    p.layerIndex = scan.layerIndex;
    p.layerStyle = scan.layerStyle;
    const bool ok = dxfRead(*this, p, closer.f, bom);
    g.clearObjects();
    if (!ok) return failWith(guard, p.error + " (" + filename + ")");
    if (p.sinkStopped) return failWith(guard, "objects of " + filename + " not taken");
    if (cancelRequestedNow()) return failWith(guard, "reading stopped: " + filename);
    setpercent(0);
    return true;
  } catch (const std::bad_alloc&) {
    return failWith(guard, "out of memory reading " + filename);
  }
}

void TReadDxf::convertFromMillimetres() {
  TgobArray& g = *fg;
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part) p.x /= 1000, p.y /= 1000;
    ob->textheight /= 1000;
    ob->updateBounds(true);
  }
  g.updateBounds();
}

bool convertDxfFile(const std::string& source, const std::string& target, std::string* error,
                    TStrings* notes) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const size_t dot = source.find_last_of('.');
  if (dot == std::string::npos || asciiUpper(source.substr(dot + 1)) != "DXF")
    return fail("not a DXF file: " + source);
  TgobArray g;
  TReadDxf rd(g);
  rd.filename = source;
  TwriteDra w;
  w.bufferBytes = 1u << 20;
  if (!w.start(target)) return fail("drawing not written: " + w.err());
  bool refused = false;
  const bool read = rd.importEach([&](Tgob& ob) {
    if (w.writeGob(ob)) return true;
    refused = !w.abort; // a geometry the format cannot hold
    return false;
  });
  if (!read) {
    const std::string why = w.err();
    w.cancel();
    if (refused) return fail("drawing not written: an object the drawing file cannot hold");
    if (!why.empty()) return fail("drawing not written: " + why);
    return fail(rd.err().empty() ? "DXF not read: " + source : rd.err());
  }
  if (!w.writeColumns(g) || !w.finish()) {
    const std::string why = w.err();
    w.cancel();
    return fail("drawing not written: " + why);
  }
  if (notes) notes->assign(rd.problems.begin(), rd.problems.end());
  return true;
}

} // namespace korvane
