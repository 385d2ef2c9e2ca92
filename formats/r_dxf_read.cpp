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
//   p' = T(insertion point) R(rotation) S(x scale, y scale) T(-base point) p
// (scale before rotation, as DXF defines it); a member that is itself an
// INSERT composes its own transform after its parent's. Inserts nest at most
// maxInsertDepth deep; an insert that would place a block inside itself is
// reported and skipped.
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
#include "foundation/r_fileTypes.h"

namespace korvane {

namespace {

constexpr int32_t kDxfInsert = 111;
constexpr int32_t kDxfLine = 112;
constexpr int32_t kDxfLwPolyline = 113;
constexpr int32_t kDxfStretched = 32; // horizontal justification: from the first point to the last

// Entity kinds while reading; after closing they are the object types
// o_point, o_line, o_polyGon and o_text, or an insert.
struct DxfEnt {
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
  bool flip = false;     // extrusion (0, 0, -1): the object coordinates are mirrored in x
  Txyvalues pts;         // as written (block coordinates inside a definition)
  xyrec p11;             // TEXT alignment point
  double z = 0, height = 0, rotation = 0, xscale = 1, yscale = 1, radius = 0;
  std::string text; // TEXT: the text; INSERT: the block name (upper case)
};

struct DxfBlock {
  std::string name;
  double bx = 0, by = 0;
  bool paper = false;
  std::vector<int32_t> members;
  std::vector<std::pair<std::string, std::string>> attdefs; // tag (lower case), default
  int64_t count = 0;                                        // objects one insert places, saturated
  int32_t height = 0;                                       // longest chain of inserts below
};

using DxfAtts = std::vector<std::pair<std::string, std::string>>;

// A 2-D affine transform: x' = a x + b y + e, y' = c x + d y + f.
struct DxfAff {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  xyrec apply(const xyrec& p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  DxfAff then(const DxfAff& inner) const { // this after inner
    DxfAff r;
    r.a = a * inner.a + b * inner.c;
    r.b = a * inner.b + b * inner.d;
    r.c = c * inner.a + d * inner.c;
    r.d = c * inner.b + d * inner.d;
    r.e = a * inner.e + b * inner.f + e;
    r.f = c * inner.e + d * inner.f + f;
    return r;
  }
};

// Object coordinates of an entity whose extrusion is (0, 0, -1) in world
// coordinates: x mirrored.
const DxfAff kDxfFlip{-1, 0, 0, 1, 0, 0};

// The transform of an INSERT placing a block with base point (bx, by).
DxfAff dxfInsertAff(const DxfEnt& ins, double bx, double by) {
  const double r = ins.rotation * M_PI / 180.0;
  const double cs = std::cos(r), sn = std::sin(r);
  DxfAff m;
  m.a = cs * ins.xscale;
  m.b = -sn * ins.yscale;
  m.c = sn * ins.xscale;
  m.d = cs * ins.yscale;
  const xyrec at = ins.pts.empty() ? xyrec{} : ins.pts[0];
  m.e = at.x - (m.a * bx + m.b * by);
  m.f = at.y - (m.c * bx + m.d * by);
  return m;
}

std::string dxfUpperAscii(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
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

  TReadDxf& rd;
  TgobArray& g;
  std::vector<DxfEnt> ents;
  std::vector<DxfBlock> blocks;
  std::unordered_map<std::string, int32_t> blockIndex; // upper-case name
  std::vector<DxfAtts> atts;
  std::vector<std::string> layerNames;                 // spelled as first met
  std::unordered_map<std::string, int32_t> layerIndex; // upper-case name
  std::unique_ptr<dxftext::TcodePage> cp;

private:
  std::string decode(const std::string& raw);
  int32_t layerOf(const std::string& name);
  void closeOpen();
  void handleEntityPair(int32_t code, const std::string& value);
  void endAtt();
  void problem(const std::string& text);
  bool countBlocks();
  void expand(const DxfEnt& ins, const DxfAff& m, const DxfAtts* values, int32_t depth, bool make);
  void emit(const DxfEnt& e, const DxfAff& m, const DxfAtts* values, bool make);
  void makeObject(const DxfEnt& e, const DxfAff& m, const DxfAtts* values);

  int32_t open = -1;     // the open entity
  int32_t header = -1;   // the block whose BLOCK record is being read
  int32_t curBlock = -1; // the block being defined
  int32_t lastInsert = -1;
  bool inVertex = false;
  double rememberedX = 0;
  // An ATTDEF or ATTRIB record being read.
  bool attOn = false, attDef = false;
  std::string attTag, attValue;
  uint64_t bytesLeft = 0;
  bool failed = false;
  std::vector<bool> layerUsed;
  std::vector<int32_t> layerStyle; // by layer index: place in rd.layers
  std::vector<bool> reportedDepth;
  int64_t placed = 0;
  int32_t made = 0;
  int64_t toPlace = 0;
  bool aborted = false;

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
  const std::string key = dxfUpperAscii(name);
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
  DxfEnt& e = ents[size_t(open)];
  open = -1;
  switch (e.kind) {
  case 2: // POLYLINE
  case kDxfLwPolyline: {
    const bool closed = (e.flags & 1) != 0;
    if (e.kind == 2 && (e.flags & (16 | 64)) != 0) e.dropped = true; // meshes
    if (closed && e.pts.size() >= 3) {
      if (!(e.pts.back() == e.pts.front())) e.pts.push_back(e.pts.front());
      e.kind = o_polyGon;
    } else {
      e.kind = o_line;
    }
    if (e.pts.size() < 2) e.dropped = true;
    break;
  }
  case kDxfLine:
    e.kind = o_line;
    e.flags = -1; // in world coordinates
    break;
  case 6: { // CIRCLE: a ring of 91 points from the top, clockwise
    const xyrec c = e.pts.empty() ? xyrec{} : e.pts[0];
    e.pts.clear();
    if (!(e.radius > 0)) {
      e.dropped = true;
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
  if (e.paper) e.dropped = true;
}

void DxfParser::endAtt() {
  if (!attOn) return;
  attOn = false;
  if (attTag.empty()) return;
  std::string tag = attTag;
  for (char& c : tag) c = char(std::tolower(static_cast<unsigned char>(c)));
  g.getColumns().findOrAdd(tag, ftString);
  if (attDef) {
    if (curBlock >= 0) blocks[size_t(curBlock)].attdefs.emplace_back(tag, attValue);
  } else if (lastInsert >= 0) {
    DxfEnt& ins = ents[size_t(lastInsert)];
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
    const std::string v = dxfUpperAscii(value);
    if (v == "VERTEX") {
      if (open >= 0 && ents[size_t(open)].kind == 2) {
        ents[size_t(open)].pts.push_back({});
        inVertex = true;
      }
      return;
    }
    closeOpen();
    int32_t kind = 0;
    if (v == "BLOCK") {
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
    } else if (v == "ATTDEF" || v == "ATTRIB") {
      attOn = true;
      attDef = v == "ATTDEF";
      attTag.clear();
      attValue.clear();
    }
    if (kind) {
      open = int32_t(ents.size());
      ents.emplace_back();
      DxfEnt& e = ents.back();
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
    DxfBlock& b = blocks[size_t(header)];
    switch (code) {
    case 2: {
      b.name = decode(dxfTrim(value));
      blockIndex.emplace(dxfUpperAscii(b.name), header);
      break;
    }
    case 10:
      b.bx = num();
      break;
    case 20:
      b.by = num();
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
  DxfEnt& e = ents[size_t(open)];
  if (inVertex) {
    // The pairs of a VERTEX record: only its position is used.
    if (code == 10) e.pts.back().x = num();
    if (code == 20) e.pts.back().y = num();
    return;
  }
  int64_t n = 0;
  switch (code) {
  case 1:
    if (e.kind == o_text) e.text = decode(value);
    break;
  case 2:
    if (e.kind == kDxfInsert) e.text = dxfUpperAscii(decode(dxfTrim(value)));
    break;
  case 8:
    e.layer = layerOf(decode(dxfTrim(value)));
    break;
  case 10:
    if (e.kind == kDxfLwPolyline) {
      if (e.declared < 0 || int64_t(e.pts.size()) < e.declared) {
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
    break;
  case 50:
    if (e.kind == o_text || e.kind == kDxfInsert) e.rotation = num();
    break;
  case 67:
    if (dxfTrim(value) == "1") e.paper = true;
    break;
  case 230:
    e.flip = num() < 0;
    break;
  case 70:
    if ((e.kind == 2 || e.kind == kDxfLwPolyline) && dxftext::parseInt(value, n))
      e.flags = int32_t(n);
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
      const std::string v = dxfUpperAscii(dxfTrim(value));
      if (v == "EOF") break;
      if (v == "ENDSEC") {
        if (section == ds_blocks || section == ds_entities) {
          endAtt();
          closeOpen();
          curBlock = -1;
          header = -1;
        }
        section = ds_none;
        continue;
      }
      if (v == "SECTION" && section != ds_none && section != ds_objects) {
        // A section that was never closed ends where the next one begins.
        if (section == ds_blocks || section == ds_entities) {
          endAtt();
          closeOpen();
        }
        section = ds_none;
      }
    }
    if (section == ds_none) {
      if (code == 2) {
        const std::string v = dxfUpperAscii(dxfTrim(value));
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
        headerVar = dxfUpperAscii(dxfTrim(value));
      } else if (headerVar == "$ACADVER" && code == 1) {
        rd.acadver = dxfUpperAscii(dxfTrim(value));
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
        const std::string v = dxfUpperAscii(dxfTrim(value));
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
  return true;
}

// Counts what one insert of each block places, finds inserts that would
// place a block inside itself, and the longest chain of inserts below each
// block. Iterative, so a long chain of blocks cannot exhaust the stack.
bool DxfParser::countBlocks() {
  for (DxfEnt& e : ents)
    if (e.kind == kDxfInsert) {
      auto it = blockIndex.find(e.text);
      e.target = it == blockIndex.end() ? -1 : it->second;
      if (e.target >= 0 && blocks[size_t(e.target)].paper) e.target = -1;
    }
  for (size_t i = 0; i < ents.size(); ++i)
    if (ents[i].block >= 0 && !blocks[size_t(ents[i].block)].paper)
      blocks[size_t(ents[i].block)].members.push_back(int32_t(i));
  const int64_t cap = rd.maxPlaced + 1;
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
      DxfBlock& b = blocks[size_t(fr.block)];
      if (fr.next < b.members.size()) {
        DxfEnt& m = ents[size_t(b.members[fr.next++])];
        if (m.kind != kDxfInsert || m.target < 0) continue;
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
      int64_t count = 0;
      int32_t height = 0;
      for (int32_t mi : b.members) {
        const DxfEnt& m = ents[size_t(mi)];
        if (m.kind == kDxfInsert) {
          if (m.target < 0 || m.cyclic) continue;
          const DxfBlock& t = blocks[size_t(m.target)];
          count = std::min(cap, count + t.count);
          height = std::max(height, t.height + 1);
        } else if (!m.dropped) {
          count = std::min(cap, count + 1);
        }
      }
      b.count = count;
      b.height = height;
      colour[size_t(fr.block)] = 2;
      stack.pop_back();
    }
  }
  toPlace = 0;
  for (const DxfEnt& e : ents) {
    if (e.block >= 0) continue;
    if (e.kind == kDxfInsert) {
      if (e.target >= 0 && !e.paper)
        toPlace = std::min(cap, toPlace + blocks[size_t(e.target)].count);
    } else if (!e.dropped) {
      toPlace = std::min(cap, toPlace + 1);
    }
  }
  if (toPlace > rd.maxPlaced) {
    error = "DXF: the inserts place more than " + std::to_string(rd.maxPlaced) + " entities";
    return false;
  }
  return true;
}

void DxfParser::emit(const DxfEnt& e, const DxfAff& m, const DxfAtts* values, bool make) {
  if (e.dropped) return;
  if (!make) {
    layerUsed[size_t(e.layer)] = true;
    return;
  }
  if (aborted) return;
  // Points, lines (flags -1) and 3-D polylines (flag 8) are in world coordinates.
  const bool ocs = e.flip && e.kind != o_point && (e.flags & 8) == 0;
  makeObject(e, ocs ? m.then(kDxfFlip) : m, values);
  ++placed;
  if ((placed & 1023) == 0) {
    if (osExists() && os.getabort()) aborted = true;
    if (toPlace > 0) rd.setpercent(80 + int32_t(placed * 15 / toPlace));
  }
}

void DxfParser::expand(const DxfEnt& ins, const DxfAff& m, const DxfAtts* values, int32_t depth,
                       bool make) {
  const DxfBlock& b = blocks[size_t(ins.target)];
  if (b.count == 0) return;
  if (depth > rd.maxInsertDepth) {
    if (!reportedDepth[size_t(ins.target)]) {
      reportedDepth[size_t(ins.target)] = true;
      problem("DXF: inserts of block " + b.name + " nest more than " +
              std::to_string(rd.maxInsertDepth) + " deep; they are skipped");
    }
    return;
  }
  const DxfAff here = (ins.flip ? m.then(kDxfFlip) : m).then(dxfInsertAff(ins, b.bx, b.by));
  for (int32_t mi : b.members) {
    const DxfEnt& e = ents[size_t(mi)];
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

void DxfParser::makeObject(const DxfEnt& e, const DxfAff& m, const DxfAtts* values) {
  TpolyXyValues parts(1);
  Txyvalues& part = parts[0];
  double rotation = 0, height = e.height;
  if (e.kind == o_text) {
    // DXF places a text that is not left-aligned on its baseline at its
    // alignment point.
    const bool atAlign = e.has11 && (e.h72 != 0 || e.v73 > 0);
    const xyrec at = atAlign && e.hj != kDxfStretched ? e.p11 : e.pts[0];
    part.push_back(m.apply(at));
    if (e.hj == kDxfStretched && e.has11) part.push_back(m.apply(e.p11));
    const double r = e.rotation * M_PI / 180.0;
    const double ux = m.a * std::cos(r) + m.b * std::sin(r);
    const double uy = m.c * std::cos(r) + m.d * std::sin(r);
    rotation = std::atan2(uy, ux) * 180.0 / M_PI;
    if (rotation < 0) rotation += 360;
    if (std::fabs(rotation - 360) < 1e-12) rotation = 0;
    const double vx = -m.a * std::sin(r) + m.b * std::cos(r);
    const double vy = -m.c * std::sin(r) + m.d * std::cos(r);
    height = e.height * std::hypot(vx, vy);
  } else if (m.identity()) {
    part = e.pts;
  } else {
    part.reserve(e.pts.size());
    for (const xyrec& p : e.pts) part.push_back(m.apply(p));
  }
  const int32_t i = g.add(e.kind, parts);
  Tgob* ob = g.getItem(i);
  ob->z = e.z;
  const int32_t layer = e.layer;
  ob->setcol(0, layerNames[size_t(layer)]);
  if (rd.asContours) ob->setcol(1, os.DoubleToStringUK(e.z, 3));
  int32_t offset = 0, bit = 0;
  switch (e.kind) {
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
  const int32_t place = layerStyle[size_t(layer)];
  ob->styleNumber = place + offset;
  rd.layers[size_t(place)].id |= bit;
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
        if (dxfUpperAscii(tv.first) == dxfUpperAscii(name)) {
          v = tv.second;
          break;
        }
      ob->setcol(c, v);
    }
  }
  ++made;
}

bool DxfParser::place() {
  if (!countBlocks()) return false;
  reportedDepth.assign(blocks.size(), false);
  layerUsed.assign(layerNames.size(), false);
  // Two walks over what the file places: the first finds the layers in
  // use, so that each layer's style number is fixed before any object is
  // made; the second makes the objects.
  for (int pass = 0; pass < 2; ++pass) {
    const bool make = pass == 1;
    if (make) {
      std::vector<int32_t> order;
      for (size_t i = 0; i < layerNames.size(); ++i)
        if (layerUsed[i]) order.push_back(int32_t(i));
      std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        return dxfUpperAscii(layerNames[size_t(x)]) < dxfUpperAscii(layerNames[size_t(y)]);
      });
      layerStyle.assign(layerNames.size(), 0);
      rd.layers.clear();
      for (size_t k = 0; k < order.size(); ++k) {
        layerStyle[size_t(order[k])] = int32_t(k);
        rd.layers.push_back({layerNames[size_t(order[k])], 0});
      }
    }
    const DxfAff identity;
    for (const DxfEnt& e : ents) {
      if (e.block >= 0) continue;
      if (e.kind == kDxfInsert) {
        if (e.target >= 0 && !e.paper)
          expand(e, identity, e.att >= 0 ? &atts[size_t(e.att)] : nullptr, 1, make);
      } else {
        emit(e, identity, nullptr, make);
      }
      if (aborted) break;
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

bool TReadDxf::doImport() {
  setproc("doImport");
  ProcGuard guard(*this);
  TgobArray& g = *fg;
  layers.clear();
  problems.clear();
  acadver.clear();
  codepage.clear();
  originx = originy = 0;
  originalfactor = 1;
  if (osExists()) os.setabort(false);
  std::FILE* f = std::fopen(filename.c_str(), "rb");
  if (!f) {
    seterr("cannot open " + filename);
    return guard.fail();
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  // A binary DXF file, or a byte-order mark before the text.
  char head[22] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  if (got >= 18 && std::memcmp(head, "AutoCAD Binary DXF", 18) == 0) {
    seterr("binary DXF files cannot be read: save the drawing as ASCII DXF (" + filename + ")");
    return guard.fail();
  }
  const bool bom = got >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0;
  std::fseek(f, bom ? 3 : 0, SEEK_SET);
  try {
    g.clear();
    g.getColumns().Add(ftString, "feature");
    if (asContours) g.getColumns().Add(ftFloat, "z");
    DxfParser p(*this, g);
    if (bom) acadver = "AC1021"; // the text is UTF-8
    bool ok = p.parse(f, dxfFileSize(filename));
    if (bom && acadver == "AC1021") p.cp = std::make_unique<dxftext::TcodePage>("UTF-8");
    if (ok) ok = p.place();
    if (!ok) {
      g.clearObjects();
      layers.clear();
      seterr(p.error + " (" + filename + ")");
      return guard.fail();
    }
    g.updateBounds();
    setpercent(0);
    return true;
  } catch (const std::bad_alloc&) {
    g.clearObjects();
    layers.clear();
    seterr("out of memory reading " + filename);
    return guard.fail();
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

bool convertDxfFile(const std::string& source, const std::string& target, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const size_t dot = source.find_last_of('.');
  if (dot == std::string::npos || dxfUpperAscii(source.substr(dot + 1)) != "DXF")
    return fail("not a DXF file: " + source);
  TgobArray g;
  TReadDxf rd(g);
  rd.filename = source;
  if (!rd.doImport()) return fail(rd.err());
  TwriteDra w;
  if (!w.write(g, target)) return fail("drawing not written: " + w.err());
  return true;
}

} // namespace korvane
