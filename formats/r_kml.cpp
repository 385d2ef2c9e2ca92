// Tkml and TkmlWrite: KML reading through the streaming XML tokenizer and
// KML 2.1 writing.
#include "formats/r_kml.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "formats/r_GeoPackage.h"
#include "formats/r_gpxWords.h"
#include "formats/r_readNotes.h"
#include "formats/r_xmlLite.h"
#include "formats/r_xml_internal.h"
#include "geometry/r_trig.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

// The altitudes of a geometry's tuples.
struct KmlHeights {
  bool any = false;
  double lo = 0, hi = 0;
  void take(double z) {
    lo = any ? std::min(lo, z) : z;
    hi = any ? std::max(hi, z) : z;
    any = true;
  }
};

// One geometry read inside the current Placemark.
struct KmlGeometry {
  int32_t type = 0;
  TpolyXyValues parts;
  KmlHeights heights;
};

// The tuples of a coordinates text as one part: "lon,lat[,alt]" separated by
// white space; a tuple without a numeric longitude and latitude is counted,
// the altitudes are taken into `heights`.
Txyvalues kmlTuples(const std::string& text, int32_t& skipped, KmlHeights& heights) {
  Txyvalues part;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    if (i >= n) break;
    const size_t b = i;
    while (i<n&& static_cast<unsigned char>(text[i])> ' ') ++i;
    std::string_view t(text.data() + b, i - b);
    const size_t c1 = t.find(',');
    double lon = 0, lat = 0;
    bool ok = c1 != std::string_view::npos;
    if (ok) {
      const size_t c2 = t.find(',', c1 + 1);
      std::string_view a = t.substr(0, c1);
      std::string_view bb =
          t.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
      // ',' separates the fields, so only '.' is a decimal point here
      ok = a.find(',') == std::string_view::npos && xmlParseNumber(a, lon) &&
           xmlParseNumber(bb, lat) && std::fabs(lon) <= 360 && std::fabs(lat) <= 90;
    }
    if (!ok) {
      ++skipped;
      continue;
    }
    if (const size_t c2 = t.find(',', c1 + 1); c2 != std::string_view::npos) {
      double z = 0;
      if (xmlParseNumber(t.substr(c2 + 1), z) && std::isfinite(z)) heights.take(z);
    }
    if (!part.empty() && part.back().x == lon && part.back().y == lat) continue;
    part.push_back(xyrec{lon, lat});
  }
  return part;
}

} // namespace

Tkml::Tkml() = default;
Tkml::~Tkml() = default;

bool Tkml::doImport(TgobArray& g, const std::string& filename) {
  setproc("doImport");
  ProcGuard guard(*this);
  g.clear();
  g.addColumn("feature", "", ftString);
  features.clear();
  warnings.clear();
  skipped = 0;
  TxmlLite xml;
  if (!xml.setname(filename)) {
    seterr(xml.err());
    return guard.fail();
  }
  std::vector<KmlGeometry> geoms; // of the Placemark being read, or of loose geometry
  std::string name, feature;
  int32_t placemarkLevel = -1;        // level depth of the open Placemark; -1 none
  int32_t ringKind = 0;               // 1 inside outerBoundaryIs, 2 inside innerBoundaryIs
  bool inPolygon = false;             // the rings read belong to the polygon being read
  int32_t leftOut = 0, flattened = 0; // placemarks without a geometry; geometries drawn flat
  // the objects of the geometries read; their number
  auto emit = [&] {
    int32_t added = 0;
    for (KmlGeometry& k : geoms) {
      erase_if(k.parts, [](const Txyvalues& p) { return p.empty(); });
      if (k.parts.empty()) continue;
      if (k.type != o_polyGon) k.parts.resize(1);
      const int32_t i = g.add(k.type, k.parts);
      ++added;
      if (Tgob* ob = g.getItem(i)) {
        ob->fcaption = name;
        ob->setcol(0, feature);
        // one altitude is the object's height; altitudes that vary are not kept
        if (k.heights.any && k.heights.lo == k.heights.hi)
          ob->z = k.heights.lo;
        else if (k.heights.any)
          ++flattened;
      }
      if (std::find(features.begin(), features.end(), feature) == features.end())
        features.push_back(feature);
    }
    geoms.clear();
    return added;
  };
  std::string s;
  while (xml.readNext(s)) {
    const int32_t t = xml.xmlType();
    if (t == xml_Start) {
      const std::string& n = xml.tag();
      if (n == "Placemark") {
        emit();
        placemarkLevel = xml.currentLevel();
        name.clear();
        feature.clear();
      } else if (n == "name" || n == "styleUrl") {
        // only the Placemark's own name and style
        const bool own = placemarkLevel >= 0 && xml.currentLevel() == placemarkLevel + 1;
        const std::string which = n;
        if (!xml.readNext(s)) break;
        if (own && xml.xmlType() == xml_Content) (which == "name" ? name : feature) = s;
      } else if (n == "Point" || n == "LineString" || n == "LinearRing" || n == "Polygon") {
        if (n == "LinearRing" && inPolygon) continue; // a ring of the polygon being read
        geoms.push_back({n == "Point" ? o_point : n == "Polygon" ? o_polyGon : o_line, {}, {}});
        if (n == "Polygon") inPolygon = true;
      } else if (n == "outerBoundaryIs") {
        ringKind = 1;
      } else if (n == "innerBoundaryIs") {
        ringKind = 2;
      } else if (n == "coordinates") {
        if (!xml.readNext(s)) break;
        if (xml.xmlType() != xml_Content || geoms.empty()) continue;
        Txyvalues part = kmlTuples(s, skipped, geoms.back().heights);
        TpolyXyValues& parts = geoms.back().parts;
        if (geoms.back().type == o_polyGon && ringKind == 1 && !parts.empty())
          parts.insert(parts.begin(), std::move(part)); // the outer ring leads
        else
          parts.push_back(std::move(part));
      }
    } else if (t == xml_End) {
      const std::string& n = xml.tag();
      if (n == "Placemark") {
        if (emit() == 0) ++leftOut;
        placemarkLevel = -1;
        name.clear();
        feature.clear();
      } else if (n == "Point" || n == "LineString" || n == "Polygon" ||
                 (n == "LinearRing" && !inPolygon)) {
        if (n == "Polygon") inPolygon = false;
        if (placemarkLevel < 0) emit(); // loose geometry: no name
      } else if (n == "outerBoundaryIs" || n == "innerBoundaryIs") {
        ringKind = 0;
      }
    }
  }
  emit();
  if (skipped)
    warnings.push_back(std::to_string(skipped) +
                       " coordinate tuples without a numeric longitude and latitude were skipped");
  addCountedNote(warnings, leftOut, " placemark without a geometry was left out",
                 " placemarks without a geometry were left out");
  addCountedNote(warnings, flattened, " geometry whose heights vary was flattened",
                 " geometries whose heights vary were flattened");
  if (xml.failed()) warnings.push_back("reading stopped: " + xml.err());
  for (const std::string& w : warnings) log(filename + ": " + w);
  g.updateBounds();
  return true;
}

// ---------------------------------------------------------------------------

namespace {
const char* const kmlCredit = "Created with <a href=\"https://www.korvane.example/\">Korvane</a>";

// The polygons of a polygon's parts: each outer ring with the holes inside
// it, as the GeoPackage writer nests them; the parts as one polygon when
// none of them can enclose an area.
TpolyPolyXYvalues kmlMembers(const TpolyXyValues& parts) {
  Tgob ob;
  ob.fobtype = o_polyGon;
  ob.xy = parts;
  TpolyPolyXYvalues members;
  if (!gpkgMembers(ob, members)) members.assign(1, parts);
  return members;
}

void kmlStyle(TStrings& list, const std::string& id, const std::string& polyColour, int outline) {
  list.push_back("    <Style id=\"" + xmlEscape(id) + "\">");
  list.push_back("      <LineStyle>");
  list.push_back("         <color>ff000000</color>");
  list.push_back("      </LineStyle>");
  list.push_back("      <PolyStyle>");
  list.push_back("         <color>" + polyColour + "</color>");
  list.push_back("         <outline>" + std::to_string(outline) + "</outline>");
  list.push_back("      </PolyStyle>");
  list.push_back("    </Style>");
}
} // namespace

TkmlWrite::TkmlWrite(const std::string& filename, const std::string& title,
                     const std::string& description)
    : fname(filename) {
  std::string t = title;
  if (t.empty()) t = std::filesystem::path(filename).stem().string();
  const std::string d = description.empty() ? std::string(kmlCredit) : description;
  list.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  list.push_back("<kml xmlns=\"http://earth.google.com/kml/2.1\">");
  list.push_back("<Document>");
  list.push_back("  <name>" + xmlEscape(t) + "</name>");
  list.push_back("    <description>" + xmlCdata(d) + "</description>");
  kmlStyle(list, "default", "7fffffff", 1);
  list.push_back("<Folder>");
  list.push_back("<name>" + xmlEscape(t) + "</name>");
  list.push_back("<open>1</open>");
  list.push_back("<Document>");
}

TkmlWrite::~TkmlWrite() = default;

std::string TkmlWrite::styleColour(const std::string& feature) {
  int64_t c = 0;
  const char* b = feature.data();
  const char* e = b + feature.size();
  auto r = std::from_chars(b, e, c);
  if (feature.empty() || r.ec != std::errc() || r.ptr != e) return "afffffff";
  char buf[16];
  std::snprintf(buf, sizeof buf, "cf%02x%02x%02x", unsigned((c >> 16) & 0xFF),
                unsigned((c >> 8) & 0xFF), unsigned(c & 0xFF));
  return buf;
}

std::string TkmlWrite::tuple(double lon, double lat, double z) const {
  return xmlNumber(lon, decplace) + "," + xmlNumber(lat, decplace) + "," + xmlShortNumber(z, 6);
}

void TkmlWrite::head(const std::string& name, const std::string& feature, const std::string& desc) {
  list.push_back("<Placemark>");
  list.push_back("<name>" + xmlEscape(name) + "</name>");
  if (!feature.empty()) list.push_back("<styleUrl>#" + xmlEscape(feature) + "</styleUrl>");
  if (!desc.empty()) list.push_back("<description>" + xmlCdata(desc) + "</description>");
  if (!fwords.empty()) {
    list.push_back("<ExtendedData><Data name=\"what3words\"><value>" + xmlEscape(fwords) +
                   "</value></Data></ExtendedData>");
    fwords.clear();
  }
  ++written;
}

void TkmlWrite::writePoint(double lon, double lat, double z, const std::string& name,
                           const std::string& feature, const std::string& desc) {
  head(name, feature, desc);
  list.push_back("<Point>");
  list.push_back("<coordinates>" + tuple(lon, lat, z) + "</coordinates>");
  list.push_back("</Point>");
  list.push_back("</Placemark>");
}

void TkmlWrite::lineString(const Txyvalues& xy) {
  list.push_back("<LineString>");
  list.push_back("<tessellate>1</tessellate>");
  list.push_back("<altitudeMode>clampToGround</altitudeMode>");
  list.push_back("<coordinates>");
  for (const xyrec& p : xy) list.push_back(tuple(p.x, p.y, 0));
  list.push_back("</coordinates>");
  list.push_back("</LineString>");
}

void TkmlWrite::writeLine(const Txyvalues& xy, const std::string& name, const std::string& feature,
                          const std::string& desc) {
  head(name, feature, desc);
  lineString(xy);
  list.push_back("</Placemark>");
}

void TkmlWrite::writeLines(const TpolyXyValues& parts, const std::string& name,
                           const std::string& feature, const std::string& desc) {
  TpolyXyValues kept;
  for (const Txyvalues& p : parts)
    if (!p.empty()) kept.push_back(p);
  if (kept.size() <= 1) {
    writeLine(kept.empty() ? Txyvalues() : kept[0], name, feature, desc);
    return;
  }
  head(name, feature, desc);
  list.push_back("<MultiGeometry>");
  for (const Txyvalues& p : kept) lineString(p);
  list.push_back("</MultiGeometry>");
  list.push_back("</Placemark>");
}

void TkmlWrite::ring(const Txyvalues& pts, double z) {
  list.push_back("<LinearRing>");
  list.push_back("<coordinates>");
  for (const xyrec& p : pts) list.push_back(tuple(p.x, p.y, z));
  // KML rings are closed: the first point again when the part does not end on it
  if (!pts.empty() && (pts.front().x != pts.back().x || pts.front().y != pts.back().y))
    list.push_back(tuple(pts.front().x, pts.front().y, z));
  list.push_back("</coordinates>");
  list.push_back("</LinearRing>");
}

void TkmlWrite::polygon(const TpolyXyValues& rings, bool tessellate) {
  list.push_back("<Polygon>");
  if (tessellate) list.push_back("<tessellate>1</tessellate>");
  list.push_back("<altitudeMode>clampToGround</altitudeMode>");
  for (size_t i = 0; i < rings.size(); ++i) {
    const char* b = i == 0 ? "outerBoundaryIs" : "innerBoundaryIs";
    list.push_back(std::string("<") + b + ">");
    ring(rings[i], 0);
    list.push_back(std::string("</") + b + ">");
  }
  list.push_back("</Polygon>");
}

void TkmlWrite::writePoly(const TpolyXyValues& parts, const std::string& name,
                          const std::string& feature, const std::string& desc) {
  head(name, feature, desc);
  const TpolyPolyXYvalues members = kmlMembers(parts);
  if (members.size() > 1) list.push_back("<MultiGeometry>");
  for (const TpolyXyValues& m : members) polygon(m, false);
  if (members.size() > 1) list.push_back("</MultiGeometry>");
  list.push_back("</Placemark>");
}

void TkmlWrite::writeDrapePoly(const TpolyXyValues& parts, double height, const std::string& name,
                               const std::string& feature, const std::string& desc) {
  head(name, feature, desc);
  list.push_back("<MultiGeometry>");
  if (height > 0)
    for (const Txyvalues& part : parts) {
      list.push_back("<LineString>");
      list.push_back("<extrude>1</extrude>");
      list.push_back("<altitudeMode>relativeToGround</altitudeMode>");
      list.push_back("<coordinates>");
      for (const xyrec& p : part) list.push_back(tuple(p.x, p.y, height));
      list.push_back("</coordinates>");
      list.push_back("</LineString>");
    }
  for (const TpolyXyValues& m : kmlMembers(parts)) polygon(m, true);
  list.push_back("</MultiGeometry>");
  list.push_back("</Placemark>");
}

void TkmlWrite::write(TgobArray& g, int32_t featurecol, int32_t descCol, int32_t zcol) {
  TStrings styles;
  for (int32_t i = 0; i < g.count(); ++i)
    if (Tgob* ob = g.getItem(i)) {
      const std::string f = gobValue(*ob, featurecol);
      if (!f.empty() && std::find(styles.begin(), styles.end(), f) == styles.end())
        styles.push_back(f);
    }
  for (const std::string& f : styles) kmlStyle(list, f, styleColour(f), 0);
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty() || ob->xy[0].empty()) continue;
    const int32_t type = ob->obType();
    if (type != o_point && type != o_line && type != o_polyGon) continue;
    TpolyXyValues parts = ob->xy; // a copy: the drawing keeps its own coordinates
    if (LL) {
      bool ok = true;
      for (Txyvalues& p : parts) ok = ok && xmlToLongLat(*LL, p);
      if (!ok) {
        ++unconverted;
        continue;
      }
    }
    double z = 0;
    xmlParseNumber(gobValue(*ob, zcol), z);
    std::string feature = gobValue(*ob, featurecol);
    std::string desc = gobValue(*ob, descCol);
    if (desc.empty())
      desc = feature;
    else if (!feature.empty())
      desc = feature + " - " + desc;
    if (feature.empty()) feature = "default";
    fwords = words ? words->wordsOf(i) : std::string();
    if (type == o_point)
      writePoint(parts[0][0].x, parts[0][0].y, 0, ob->caption(), feature, desc);
    else if (type == o_line)
      writeLines(parts, ob->caption(), feature, desc);
    else if (z > 0)
      writeDrapePoly(parts, z, ob->caption(), feature, desc);
    else
      writePoly(parts, ob->caption(), feature, desc);
  }
}

void TkmlWrite::lookAt(double x, double y, double height, double targetX, double targetY) {
  const Ttrig& t = getTrig();
  const double range = t.getdistance(x, y, height, targetX, targetY, 0);
  // straight down there is no bearing: north
  const bool below = targetX == x && targetY == y;
  double heading = below ? 0 : t.arcTan(targetX - x, targetY - y) * 180 / std::numbers::pi;
  if (heading < 0) heading += 360;
  const double tilt = range > 0 ? 90 - t.ArcSin(height / range) * 180 / std::numbers::pi : 0;
  double lon = targetX, lat = targetY;
  if (LL) {
    Txyvalues p{xyrec{targetX, targetY}};
    if (xmlToLongLat(*LL, p)) lon = p[0].x, lat = p[0].y;
  }
  list.push_back("<LookAt>");
  list.push_back("<longitude>" + xmlNumber(lon, 6) + "</longitude>");
  list.push_back("<latitude>" + xmlNumber(lat, 6) + "</latitude>");
  list.push_back("<range>" + xmlNumber(range, 6) + "</range>");
  list.push_back("<tilt>" + xmlNumber(tilt, 6) + "</tilt>");
  list.push_back("<heading>" + xmlNumber(heading, 6) + "</heading>");
  list.push_back("</LookAt>");
}

bool TkmlWrite::save() {
  setproc("save");
  ProcGuard guard(*this);
  if (fsaved) return true;
  fsaved = true;
  list.push_back("</Document>");
  list.push_back("</Folder>");
  list.push_back("</Document>");
  list.push_back("</kml>");
  std::string why;
  if (!platform::saveFileBytes(fname, xmlJoinLines(list), why)) {
    seterr("cannot write " + fname + ": " + why);
    return guard.fail();
  }
  return true;
}

} // namespace korvane
