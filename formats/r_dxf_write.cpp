// TwriteDXF: write, writeSelected, getLayerName and the sections of an R12
// DXF file.
//
// Layout written (one item per line, CR LF line ends, Windows-1252 bytes;
// characters outside Windows-1252 as \U+xxxx as R12 programs write them):
//   0 SECTION 2 HEADER: $ACADVER AC1009, $DWGCODEPAGE ANSI_1252,
//     $EXTMIN and $EXTMAX (10, 20), 0 ENDSEC
//   0 SECTION 2 TABLES: 0 TABLE 2 LAYER 70 count, per layer
//     0 LAYER 2 name 70 0 62 colour 6 CONTINUOUS; 0 ENDTAB 0 ENDSEC
//   0 SECTION 2 ENTITIES: POINT, LINE, POLYLINE (66 1, 70 1 when closed,
//     VERTEX records, SEQEND) and TEXT (one per line of a caption), 0 ENDSEC
//   0 EOF
// Group codes are right-aligned in three characters. No value holds a line
// break, so every pair stays two lines.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "drawing/r_Data.h"
#include "formats/r_dxf.h"
#include "formats/r_dxf_internal.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

// Characters that DXF layer names may not hold become '_'.
std::string dxfCleanName(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
      r += '_';
    } else if (std::strchr("<>/\\\":;?*|=`", c) && c != 0) {
      r += '_';
    } else {
      r += c;
    }
  }
  return r;
}

// The first n code points of UTF-8 text.
std::string dxfFirstCodePoints(const std::string& s, size_t n) {
  size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return s.substr(0, i);
}

// The lines of a caption: '|' (the drawing's line break), CR LF, LF and CR
// each break one.
std::vector<std::string> dxfCaptionLines(const std::string& caption) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '|' || c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < caption.size() && caption[i + 1] == '\n') ++i;
      out.emplace_back();
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
      out.back() += c == '\t' ? ' ' : c;
    }
  }
  return out;
}

class DxfOut {
public:
  explicit DxfOut(int32_t places) : decplaces(places) {}
  void pair(int32_t code, const std::string& value) {
    char c[8];
    std::snprintf(c, sizeof c, "%3d", int(code));
    text += c;
    text += "\r\n";
    text += dxftext::utf8ToCp1252Escaped(value);
    text += "\r\n";
  }
  void num(int32_t code, double v) { pair(code, dxftext::fixed(v, decplaces)); }
  std::string text;
  int32_t decplaces;
};

} // namespace

TwriteDXF::TwriteDXF() : TzqObject("dxfWriter") {}

TwriteDXF::~TwriteDXF() = default;

std::string TwriteDXF::getLayerName(int32_t styleNumber) const {
  for (const TdxfLayer& l : layeralias)
    if (l.id == styleNumber) return dxfFirstCodePoints(l.name, 31);
  return std::to_string(styleNumber);
}

// The one normalised name of an object's layer, used alike in the LAYER
// table and on the entity.
std::string TwriteDXF::layerOf(Tgob& ob) const {
  std::string name =
      featurecol == col_stylenum ? getLayerName(ob.styleNumber) : gobValue(ob, featurecol);
  if (featurecol == col_none) name.clear();
  name = dxfCleanName(name);
  if (oldStyleLayerNames) {
    name = dxfFirstCodePoints(name, 31);
    asciiUpperInPlace(name);
  }
  return name.empty() ? "0" : name;
}

bool TwriteDXF::write(TgobArray& g, const std::string& filename) {
  return doWrite(g, filename, false);
}

bool TwriteDXF::writeSelected(TgobArray& g, const std::string& filename) {
  return doWrite(g, filename, true);
}

bool TwriteDXF::doWrite(TgobArray& g, const std::string& filename, bool selectedOnly) {
  setproc("write");
  ProcGuard guard(*this);
  fname = filename;
  g.updateBounds();
  const bool ll = g.getcount() > 0 && g.x1 >= -180 && g.y1 >= -90 && g.x2 <= 180 && g.y2 <= 90;
  // a millimetre either way: 8 decimals of a degree, 3 of a metre
  decplaces = ll ? 8 : 3;
  DxfOut out(decplaces);
  // Layers: "0" and every name the entities use.
  std::set<std::string> names{"0"};
  std::vector<std::string> obLayer(size_t(g.getcount()));
  for (int32_t i = 0; i < g.getcount(); ++i)
    if (Tgob* ob = g.getItem(i)) names.insert(obLayer[size_t(i)] = layerOf(*ob));
  out.pair(0, "SECTION");
  out.pair(2, "HEADER");
  out.pair(9, "$ACADVER");
  out.pair(1, "AC1009");
  out.pair(9, "$DWGCODEPAGE");
  out.pair(3, "ANSI_1252");
  out.pair(9, "$EXTMIN");
  out.num(10, g.x1);
  out.num(20, g.y1);
  out.pair(9, "$EXTMAX");
  out.num(10, g.x2);
  out.num(20, g.y2);
  out.pair(0, "ENDSEC");
  out.pair(0, "SECTION");
  out.pair(2, "TABLES");
  out.pair(0, "TABLE");
  out.pair(2, "LAYER");
  if (headerLayers && !headerLayers->empty()) {
    out.pair(70, std::to_string(headerLayers->size()));
    for (const TdxfLayer& l : *headerLayers) {
      std::string n = dxfCleanName(l.name);
      if (oldStyleLayerNames) {
        n = dxfFirstCodePoints(n, 31);
        asciiUpperInPlace(n);
      }
      out.pair(0, "LAYER");
      out.pair(2, n.empty() ? "0" : n);
      out.pair(70, "0");
      out.pair(62, std::to_string(l.id));
      out.pair(6, "CONTINUOUS");
    }
  } else {
    out.pair(70, std::to_string(names.size()));
    int32_t n = 0;
    for (const std::string& name : names) {
      int32_t k = 7;
      if (layerColourAlias.empty()) {
        int64_t v = 0;
        if (name == "0") {
          k = 7;
        } else if (dxftext::parseInt(name, v)) {
          k = int32_t(std::clamp<int64_t>(v, -1, 1000));
        } else {
          k = n + 1;
          for (const TdxfLayer& l : layeralias)
            if (dxfCleanName(l.name) == name) k = l.id % 1000;
        }
        if (k < 1 || k > 254) k = 7;
      } else {
        for (const TdxfLayer& l : layerColourAlias)
          if (dxfCleanName(l.name) == name) k = l.id < 1 || l.id > 255 ? 7 : l.id;
      }
      out.pair(0, "LAYER");
      out.pair(2, name);
      out.pair(70, "0");
      out.pair(62, std::to_string(k));
      out.pair(6, "CONTINUOUS");
      ++n;
    }
  }
  out.pair(0, "ENDTAB");
  out.pair(0, "ENDSEC");
  out.pair(0, "SECTION");
  out.pair(2, "ENTITIES");
  const int32_t count = g.getcount();
  for (int32_t i = 0; i < count; ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->state == gob_deleted || (selectedOnly && ob->state != gob_select)) continue;
    const std::string& layer = obLayer[size_t(i)];
    const double z = ob->z;
    switch (ob->obType()) {
    case o_point:
      for (const Txyvalues& part : ob->xy) {
        if (part.empty()) continue;
        out.pair(0, "POINT");
        out.pair(8, layer);
        out.num(10, part[0].x);
        out.num(20, part[0].y);
        out.num(30, z);
      }
      break;
    case o_line:
    case o_polyGon: {
      const bool closed = ob->obType() == o_polyGon;
      for (const Txyvalues& part : ob->xy) {
        if (part.size() < 2) continue;
        if (part.size() == 2) {
          out.pair(0, "LINE");
          out.pair(8, layer);
          out.num(10, part[0].x);
          out.num(20, part[0].y);
          out.num(30, z);
          out.num(11, part[1].x);
          out.num(21, part[1].y);
          out.num(31, z);
          continue;
        }
        out.pair(0, "POLYLINE");
        out.pair(8, layer);
        out.pair(66, "1");
        out.num(10, 0);
        out.num(20, 0);
        out.num(30, z);
        if (closed) out.pair(70, "1");
        // A closed ring's repeated last point is left to the closed flag.
        size_t n = part.size();
        if (closed && n > 3 && part[n - 1] == part[0]) --n;
        for (size_t k = 0; k < n; ++k) {
          out.pair(0, "VERTEX");
          out.pair(8, layer);
          out.num(10, part[k].x);
          out.num(20, part[k].y);
          out.num(30, z);
        }
        out.pair(0, "SEQEND");
        out.pair(8, layer);
      }
      break;
    }
    case o_text: {
      if (ob->xy.empty() || ob->xy[0].empty()) break;
      const xyrec at = ob->xy[0][0];
      const int32_t hj = ob->hJustify(), vj = ob->vJustify();
      const int32_t h72 = hj == j_left ? 0 : hj == j_right ? 2 : 1;
      const int32_t v73 = vj == j_bottom ? 0 : vj == j_top ? 3 : 2;
      const double rot = ob->textrotation;
      const double height = ob->textheight > 0 ? ob->textheight : 1;
      const std::vector<std::string> lines = dxfCaptionLines(ob->getcaption());
      // Lines are stacked down the text's direction, 1.5 heights apart.
      const double r = rot * M_PI / 180.0;
      const double dx = std::sin(r) * height * 1.5, dy = -std::cos(r) * height * 1.5;
      for (size_t k = 0; k < lines.size(); ++k) {
        const double x = at.x + dx * double(k), y = at.y + dy * double(k);
        out.pair(0, "TEXT");
        out.pair(8, layer);
        out.num(10, x);
        out.num(20, y);
        out.num(30, z);
        out.num(40, height);
        out.pair(1, lines[k]);
        out.pair(50, dxftext::fixed(rot, 6));
        out.pair(72, std::to_string(h72));
        if (!(h72 == 0 && v73 == 0)) {
          out.num(11, x);
          out.num(21, y);
          out.num(31, z);
        }
        out.pair(73, std::to_string(v73));
      }
      break;
    }
    default:
      break;
    }
    if (count > 0 && (i & 1023) == 0) setpercent(int32_t(int64_t(i) * 100 / count));
  }
  out.pair(0, "ENDSEC");
  out.pair(0, "EOF");
  // Written beside the target and renamed over it when complete.
  std::string why;
  if (!platform::saveFileBytes(filename, out.text, why)) {
    seterr("cannot write " + filename + ": " + why);
    return guard.fail();
  }
  setpercent(0);
  return true;
}

} // namespace korvane
