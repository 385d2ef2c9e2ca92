// The VectorMap Local GML reader and its feature code names (see r_gml.h).
#include <algorithm>
#include <cmath>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_xmlLite.h"
#include "geometry/r_trig.h"
#include "uk/r_gml.h"
#include "uk/r_gml_internal.h"

namespace korvane {

namespace {

struct TvmlName {
  int32_t code;
  const char* name;
};

const TvmlName kVmlNames[] = {
    {15010, "Building outline"},
    {15011, "Important building outline"},
    {15012, "Overhead building line"},
    {15013, "Glasshouse outline"},
    {15014, "Building polygon"},
    {15016, "Glasshouse polygon"},
    {15031, "Urban general line detail"},
    {15032, "Rural general line detail"},
    {15033, "Urban general pecked detail"},
    {15044, "Rural general pecked detail"},
    {15100, "Tunnel alignments"},
    {15101, "Overhead Peck Detail"},
    {15102, "Electricity transmission line"},
    {15104, "Pylon"},
    {15110, "Point feature1"},
    {15111, "Point feature2"},
    {15120, "Antiquity site"},
    {15200, "Parish or Community Boundary"},
    {15201, "District or LB Boundary"},
    {15202, "County, Region or Island Boundary"},
    {15203, "Parliament Boundary"},
    {15300, "Multi track railway"},
    {15301, "Single track railway or siding"},
    {15302, "Narrow gauge railway"},
    {15400, "Standard contour line"},
    {15401, "Index contour line"},
    {15405, "Spot height position"},
    {15406, "Air height position"},
    {15408, "Triangulation station"},
    {15410, "Ridge or rock line"},
    {15442, "Refuse or Slag Heap"},
    {15450, "Sand Pit"},
    {15451, "Gravel Pit"},
    {15500, "Coniferous woodland"},
    {15501, "Coniferous woodland and Shrub"},
    {15502, "Mixed woodland"},
    {15503, "Mixed woodland and Shrub"},
    {15504, "Broad-leafed woodland"},
    {15505, "Broad-leafed woodland and Shrub"},
    {15506, "Orchard"},
    {15507, "Shrub"},
    {15508, "Shrub and Heathland"},
    {15509, "Shrub and Unimproved Grass"},
    {15510, "Shrub and Unimproved Grass and Boulders"},
    {15511, "Shrub and Marsh"},
    {15512, "Shrub and Marsh and Heath"},
    {15513, "Shrub and Marsh and Unimproved Grass"},
    {15514, "Shrub and Heathland and Unimproved Grass"},
    {15515, "Shrub and Heathland and Boulders"},
    {15516, "Shrub and Boulders"},
    {15517, "Heathland"},
    {15518, "Heathland and Unimproved Grass"},
    {15519, "Heathland and Unimproved Grass and Boulders"},
    {15520, "Heathland and Boulders"},
    {15521, "Heathland and Marsh"},
    {15522, "Unimproved Grass"},
    {15523, "Unimproved Grass and Boulders"},
    {15524, "Unimproved Grass and Shingle"},
    {15525, "Unimproved Grass and Sand"},
    {15526, "Marsh"},
    {15527, "Marsh and Unimproved Grass"},
    {15528, "Reeds"},
    {15529, "Inland Rock"},
    {15530, "Boulders"},
    {15531, "Boulders and Shingle"},
    {15532, "Boulders and Sand"},
    {15533, "Boulders and Mud"},
    {15534, "Shingle"},
    {15535, "Shingle and Sand"},
    {15536, "Shingle and Mud"},
    {15537, "Sand"},
    {15538, "Mud"},
    {15540, "Vegetation or Landform Limit"},
    {15550, "Custom landform polygon"},
    {15551, "Custom landform line"},
    {15560, "Top of standard slopes"},
    {15561, "Top of large slopes"},
    {15562, "Top of Cliff"},
    {15600, "Water Feature"},
    {15604, "Mean High Water"},
    {15605, "Mean Low Water"},
    {15606, "Point feature water1"},
    {15607, "Point feature water2"},
    {15608, "Sea polygon"},
    {15609, "Inland water polygon"},
    {15610, "Standard flow arrow"},
    {15611, "Large flow arrow"},
    {15700, "General road casing"},
    {15710, "Motorway, alignment"},
    {15720, "A Road, trunk, alignment"},
    {15723, "A Road, primary, alignment"},
    {15726, "A Road, primary and trunk, alignment"},
    {15729, "A Road, alignment"},
    {15740, "B Road, primary, alignment"},
    {15743, "B Road, alignment"},
    {15750, "Minor Road, alignment"},
    {15760, "Local Street, alignment"},
    {15770, "Alleyway, alignment"},
    {15780, "Private Road, Public Access, alignment"},
    {15782, "Private Road, Restricted, alignment"},
    {15790, "Pedestrianised Street, alignment"},
    {15792, "Road Tunnel"},
};

// Columns of the drawing, in order.
enum {
  vml_featureCode,
  vml_group,
  vml_roadName,
  vml_roadNumber,
  vml_drawLevel,
  vml_inTunnel,
  vml_orientation,
  vml_font,
  vml_height,
  vml_anchor,
  vml_textString
};

const struct {
  const char* name;
  int32_t type;
} kVmlColumns[] = {{"featureCode", ftInteger},    {"group", ftString},      {"roadName", ftString},
                   {"roadNumber", ftString},      {"drawLevel", ftInteger}, {"inTunnel", ftInteger},
                   {"orientation", ftInteger},    {"font", ftInteger},      {"height", ftInteger},
                   {"anchorPosition", ftInteger}, {"textString", ftString}};

std::string vmlWhole(double d) {
  const double r = std::round(d);
  if (std::fabs(r) < 9e15) return std::to_string(int64_t(r));
  return "0";
}

} // namespace

TVectorMapLocal::TVectorMapLocal() : TzqObject("vectorMapLocal") {
  fg = std::make_unique<TgobArray>();
  for (const auto& c : kVmlColumns) fg->addColumn(c.name, "", c.type);
}
TVectorMapLocal::~TVectorMapLocal() = default;

std::string TVectorMapLocal::nameFromCode(int32_t code) {
  for (const TvmlName& n : kVmlNames)
    if (n.code == code) return n.name;
  return std::to_string(code);
}

int32_t TVectorMapLocal::FeatureCodeFromName(const std::string& name) {
  for (const TvmlName& n : kVmlNames)
    if (name == n.name) return n.code;
  return gmlgeo::integer(name);
}

bool TVectorMapLocal::setName(const std::string& filename) {
  fname = filename;
  if (!fg) {
    fg = std::make_unique<TgobArray>();
    for (const auto& c : kVmlColumns) fg->addColumn(c.name, "", c.type);
  }
  fg->clearObjects();
  ffeatures.clear();
  fgroups.clear();
  version = 0;
  TxmlLite xml;
  if (!xml.setname(filename)) {
    seterr(xml.err());
    fname.clear();
    return false;
  }
  std::string prefix = "osgb";
  int32_t geom = 0, code = 0, font = 0, anchor = -1, geomDim = 0;
  bool bad = false, haveOrient = false, haveFont = false, haveHeight = false;
  double orient = 0, height = 0, orientRaw = 0;
  std::string group, textString, roadName, roadNumber, drawLevel, inTunnel;
  TpolyXyValues parts;
  const auto reset = [&] {
    geom = 0;
    code = 0;
    font = 0;
    anchor = -1;
    geomDim = 0;
    bad = haveOrient = haveFont = haveHeight = false;
    orient = height = orientRaw = 0;
    group.clear();
    textString.clear();
    roadName.clear();
    roadNumber.clear();
    drawLevel.clear();
    inTunnel.clear();
    parts.clear();
  };
  const auto complete = [&] {
    if (!geom || bad || parts.empty() || parts[0].empty()) return;
    TpolyXyValues keep;
    if (geom == o_point || geom == o_text)
      keep.push_back({parts[0][0]});
    else if (geom == o_line)
      keep.push_back(parts[0]);
    else
      keep = parts;
    Tgob* ob = fg->getItem(fg->add(geom, keep));
    ob->dataid = uint32_t(code);
    ob->setcol(vml_featureCode, std::to_string(code));
    ob->setcol(vml_group, group);
    if (!roadName.empty()) ob->setcol(vml_roadName, roadName);
    if (!roadNumber.empty()) ob->setcol(vml_roadNumber, roadNumber);
    if (!drawLevel.empty()) ob->setcol(vml_drawLevel, drawLevel);
    if (!inTunnel.empty()) ob->setcol(vml_inTunnel, inTunnel);
    if (geom == o_point) {
      ob->textrotation = -orient;
      if (haveOrient) ob->setcol(vml_orientation, vmlWhole(orientRaw));
    }
    if (geom == o_text) {
      ob->textrotation = orient;
      ob->textheight = 0.44 * height;
      ob->fcaption = textString;
      if (anchor >= 0 && anchor <= 8) {
        ob->setHjustify(anchor <= 2 ? 0 : anchor <= 5 ? 6 : 2);
        const int32_t r = anchor % 3;
        ob->setVjustify(r == 0 ? 8 : r == 1 ? 6 : 0);
      }
      if (haveOrient) ob->setcol(vml_orientation, vmlWhole(orientRaw));
      if (haveFont) ob->setcol(vml_font, std::to_string(font));
      if (haveHeight) ob->setcol(vml_height, vmlWhole(height));
      if (anchor >= 0) ob->setcol(vml_anchor, std::to_string(anchor));
      ob->setcol(vml_textString, textString);
    }
    bool have = false;
    for (const TidItem& f : ffeatures)
      if (f.id == code) {
        have = true;
        break;
      }
    if (!have) ffeatures.push_back({nameFromCode(code), code});
    if (std::find(fgroups.begin(), fgroups.end(), group) == fgroups.end()) fgroups.push_back(group);
  };

  std::string s, text;
  while (xml.readNext(s)) {
    const int32_t t = xml.xmlType();
    if (t == xml_End) {
      if (xml.tag().find("featureMember") != std::string::npos) {
        complete();
        reset();
      }
      continue;
    }
    if (t != xml_Start) continue;
    const std::string& name = xml.tag();
    if (name == "osgb:FeatureCollection") {
      version = 1;
      prefix = "osgb";
      continue;
    }
    if (name == "os:FeatureCollection" || name == "os:Transaction") {
      version = 2;
      prefix = "local";
      continue;
    }
    if (name.compare(0, 4, "gml:") == 0) {
      if (!geom) continue;
      const bool isList = name == "gml:posList", isCoords = name == "gml:coordinates",
                 isPos = name == "gml:pos";
      if (!isList && !isCoords && !isPos) {
        const int32_t d = gmlgeo::srsDimension(xml);
        if (!gmlgeo::dimensionOk(d))
          bad = true;
        else if (d)
          geomDim = d;
        continue;
      }
      int32_t dim = gmlgeo::srsDimension(xml);
      if (!gmlgeo::dimensionOk(dim)) bad = true;
      if (dim == 0) dim = geomDim;
      if (!gmlgeo::nextText(xml, text)) break;
      Txyvalues pts;
      const bool good = isList     ? gmlgeo::posList(text, dim, pts)
                        : isCoords ? gmlgeo::coordinates(text, pts)
                                   : gmlgeo::pos(text, pts);
      if (!good || pts.empty()) continue;
      if (isPos) parts.clear();
      parts.push_back(std::move(pts));
      continue;
    }
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
        name[prefix.size()] != ':')
      continue;
    const std::string n = name.substr(prefix.size() + 1);
    int32_t g = 0;
    const char* grp = nullptr;
    if (n == "point")
      g = o_point, grp = "VectorMapPoint";
    else if (n == "polyline")
      g = o_line, grp = "Line";
    else if (n == "polygon")
      g = o_polyGon, grp = "Area";
    else if (n == "anchorPoint")
      g = o_text, grp = "Text";
    if (g) {
      parts.clear();
      textString.clear();
      geom = g;
      group = grp;
      geomDim = gmlgeo::srsDimension(xml);
      if (!gmlgeo::dimensionOk(geomDim)) bad = true;
      continue;
    }
    if (n != "orientation" && n != "anchorPosition" && n != "font" && n != "featureCode" &&
        n != "height" && n != "textString" && n != "drawLevel" && n != "inTunnel" &&
        n != "roadNumber" && n != "roadName")
      continue;
    if (!gmlgeo::nextText(xml, text)) break;
    if (n == "orientation") {
      double d = 0;
      if (!gmlgeo::number(text, d)) d = 0;
      orientRaw = d;
      orient = d / 10;
      haveOrient = true;
    } else if (n == "anchorPosition") {
      anchor = gmlgeo::integer(text);
    } else if (n == "font") {
      font = gmlgeo::integer(text);
      haveFont = true;
    } else if (n == "featureCode") {
      code = gmlgeo::integer(text);
    } else if (n == "height") {
      if (!gmlgeo::number(text, height)) height = 0;
      haveHeight = true;
    } else if (n == "textString") {
      textString = text;
    } else if (n == "drawLevel") {
      drawLevel = std::to_string(gmlgeo::integer(text));
      if (geom) group = "RoadCLine";
    } else if (n == "inTunnel") {
      inTunnel = text == "true"    ? "1"
                 : text == "false" ? "0"
                                   : std::to_string(gmlgeo::integer(text));
      if (geom && group == "Line") group = "RailCLine";
    } else if (n == "roadNumber") {
      roadNumber = text;
    } else {
      roadName = text;
    }
  }
  if (xml.failed()) {
    seterr(xml.err());
    fg->clearObjects();
    ffeatures.clear();
    fgroups.clear();
    fname.clear();
    return false;
  }
  fg->updateBounds();
  return true;
}

bool TVectorMapLocal::saveAs(const std::string& filename) {
  return gmlgeo::saveDrawing(*this, fg.get(), filename);
}

bool TVectorMapLocal::convert(const std::string& source, const std::string& target) {
  return setName(source) && saveAs(target);
}

bool TVectorMapLocal::read(TgobArray& out, double x1, double y1, double x2, double y2,
                           uint32_t groups) {
  out.clear();
  if (!fg) return false;
  const auto want = [&](size_t i) { return i < 32 && (groups >> i & 1u); };
  const auto need = [&](const char* name, int32_t type) {
    if (out.getColumns().indexOf(name) < 0) out.addColumn(name, "", type);
  };
  for (size_t i = 0; i < fgroups.size(); ++i) {
    if (!want(i)) continue;
    need("featureCode", ftInteger);
    const std::string& gname = fgroups[i];
    if (gname == "RailCLine") need("inTunnel", ftInteger);
    if (gname == "RoadCLine") {
      need("roadName", ftString);
      need("roadNumber", ftString);
      need("drawLevel", ftInteger);
      need("inTunnel", ftInteger);
    }
    if (gname == "VectorMapPoint") need("orientation", ftInteger);
    if (gname == "Text") {
      need("orientation", ftInteger);
      need("font", ftInteger);
      need("height", ftInteger);
      need("anchorPosition", ftInteger);
      need("textString", ftString);
    }
  }
  Tcolumns& cols = out.getColumns();
  for (int32_t i = 0; i < fg->count(); ++i) {
    Tgob* ob = fg->getItem(i);
    if (!ob || ob->x2 < x1 || ob->x1 > x2 || ob->y2 < y1 || ob->y1 > y2) continue;
    const std::string grp = ob->getcol(vml_group);
    const auto it = std::find(fgroups.begin(), fgroups.end(), grp);
    if (it == fgroups.end() || !want(size_t(it - fgroups.begin()))) continue;
    Tgob* c = out.getItem(out.add(ob->obType(), ob->xy));
    c->dataid = ob->dataid;
    c->fcaption = ob->fcaption;
    c->textheight = ob->textheight;
    c->textrotation = double(ob->textrotation);
    c->fHjustify = ob->fHjustify;
    c->fVjustify = ob->fVjustify;
    c->justifyFlags = ob->justifyFlags;
    for (int32_t k = 0; k < cols.count(); ++k) {
      const int32_t from = fg->getColumns().indexOf(cols.getName(k));
      if (from >= 0 && from < int32_t(ob->getDataList().size()))
        c->getDataList().resize(size_t(cols.count())),
            c->getDataList()[size_t(k)] = ob->getDataList()[size_t(from)];
    }
  }
  out.updateBounds();
  return out.count() > 0;
}

} // namespace korvane
