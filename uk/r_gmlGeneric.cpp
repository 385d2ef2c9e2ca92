// The generic GML reader and the GML import dispatcher (see r_gml.h).
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_readNotes.h"
#include "formats/r_xmlLite.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "uk/r_gml.h"
#include "uk/r_gml_internal.h"

namespace korvane {

namespace {

// Whether a srsName gives positions latitude or northing first: the EPSG
// systems named as "urn:ogc:def:crs:EPSG:[version]:N",
// "urn:x-ogc:def:crs:EPSG:[version]:N" or
// "http://www.opengis.net/def/crs/EPSG/0/N", whose axis order is the EPSG
// one, when the program's EPSG data gives the code's first axis as north
// (without the data: the geographic codes 4000 to 4999). The short
// "EPSG:N", "http://www.opengis.net/gml/srs/epsg.xml#N" and every other
// name are taken as x (longitude or easting) first.
bool gmlLatitudeFirst(std::string_view srs) {
  std::string_view code;
  for (const std::string_view head :
       {std::string_view("urn:ogc:def:crs:EPSG:"), std::string_view("urn:x-ogc:def:crs:EPSG:")})
    if (srs.substr(0, head.size()) == head) {
      const size_t colon = srs.rfind(':');
      code = srs.substr(colon + 1);
    }
  constexpr std::string_view http = "http://www.opengis.net/def/crs/EPSG/0/";
  if (srs.substr(0, http.size()) == http) code = srs.substr(http.size());
  if (code.empty() || code.size() > 9 || code.find_first_not_of("0123456789") != code.npos)
    return false;
  const int32_t n = gmlgeo::integer(code);
  Tepsg2* db = getProjMan().epsg.get();
  if (db && db->codeExists(n)) return db->northFirst(n);
  return n >= 4000 && n <= 4999;
}

} // namespace

TgenericGML::TgenericGML() : TzqObject("genericGML") {}
TgenericGML::~TgenericGML() = default;

bool TgenericGML::setname(const std::string& filename) {
  fg.reset();
  fname.clear();
  fsrs.clear();
  warnings.clear();
  leftOut = flattened = 0;
  TxmlLite xml;
  if (!xml.setname(filename)) {
    seterr(xml.err());
    return false;
  }
  fname = filename;
  auto g = std::make_unique<TgobArray>();
  int32_t kind = 0, geomDim = 0;
  bool bad = false; // the geometry under way is refused
  TpolyXyValues parts;
  Tgob* last = nullptr;
  // The elements open that carry a srsName: their level and whether it
  // puts latitude first. The innermost one rules the positions inside it.
  std::vector<std::pair<int32_t, bool>> srs;
  std::string s, text, srsName;
  std::map<std::string, bool, std::less<>> latFirst;
  // The feature members open (featureMember, featureMembers, member) by
  // level: each element directly inside one is a feature. The feature under
  // way: its level (0 none), the objects before it, whether it was flattened.
  std::vector<int32_t> members;
  int32_t featureLevel = 0, objectsBefore = 0;
  bool featureFlat = false;
  std::vector<double> zs; // the heights of the geometry under way
  while (xml.readNext(s)) {
    const int32_t t = xml.xmlType();
    if (t != xml_Start && t != xml_complete && t != xml_End) continue;
    const std::string& name = xml.tag();
    const int32_t level = xml.currentLevel();
    if (t == xml_End) {
      if (featureLevel > level) {
        if (g->count() == objectsBefore) ++leftOut;
        if (featureFlat) ++flattened;
        featureLevel = 0;
      }
      while (!members.empty() && members.back() > level) members.pop_back();
    } else if (!members.empty() && featureLevel == 0 &&
               level == members.back() + (t == xml_Start ? 1 : 0)) {
      if (t == xml_complete) {
        ++leftOut; // a feature of no content
      } else {
        featureLevel = level;
        objectsBefore = g->count();
        featureFlat = false;
      }
    }
    if (t == xml_Start && featureLevel == 0) {
      const size_t colon = name.find(':');
      const std::string_view local =
          std::string_view(name).substr(colon == std::string::npos ? 0 : colon + 1);
      if (local == "featureMember" || local == "featureMembers" || local == "member")
        members.push_back(level);
    }
    if (t == xml_End)
      while (!srs.empty() && srs.back().first > xml.currentLevel()) srs.pop_back();
    else if (t == xml_Start && s.find("srsName") != std::string::npos &&
             xml.hasAtt("srsName", srsName)) {
      // each name is looked up once a file
      auto known = latFirst.find(srsName);
      if (known == latFirst.end())
        known = latFirst.emplace(srsName.substr(0, 200), gmlLatitudeFirst(srsName)).first;
      srs.emplace_back(xml.currentLevel(), known->second);
      if (fsrs.empty()) fsrs = srsName.substr(0, 200);
    }
    if (t == xml_End) {
      int32_t k = 0;
      if (name == "gml:Polygon")
        k = o_polyGon;
      else if (name == "gml:LineString")
        k = o_line;
      else if (name == "gml:Point")
        k = o_point;
      if (!k) continue;
      if (kind && !bad && !parts.empty()) {
        last = g->getItem(g->add(kind, parts));
        // one height along the geometry is the object's; heights that vary
        // are drawn flat, and counted
        bool same = !zs.empty() && std::isfinite(zs[0]);
        for (size_t i = 1; i < zs.size() && same; ++i) same = zs[i] == zs[0];
        if (same) {
          last->z = zs[0];
        } else if (!zs.empty()) {
          if (featureLevel)
            featureFlat = true;
          else
            ++flattened;
        }
      }
      kind = 0;
      bad = false;
      parts.clear();
      zs.clear();
      continue;
    }
    if (name == "gml:Polygon" || name == "gml:LineString" || name == "gml:Point") {
      kind = name == "gml:Polygon" ? o_polyGon : name == "gml:LineString" ? o_line : o_point;
      parts.clear();
      zs.clear();
      geomDim = gmlgeo::srsDimension(xml);
      bad = !gmlgeo::dimensionOk(geomDim);
      if (t == xml_complete) kind = 0;
      continue;
    }
    if (name == "LR:LABEL") {
      if (t == xml_Start && gmlgeo::nextText(xml, text) && last) last->fcaption = text;
      continue;
    }
    if (!kind || t != xml_Start) continue;
    const bool isList = name == "gml:posList", isCoords = name == "gml:coordinates",
               isPos = name == "gml:pos";
    if (!isList && !isCoords && !isPos) continue;
    int32_t dim = gmlgeo::srsDimension(xml);
    if (!gmlgeo::dimensionOk(dim)) bad = true;
    if (dim == 0) dim = geomDim;
    if (!gmlgeo::nextText(xml, text)) break;
    if (bad) continue;
    Txyvalues pts;
    const size_t heights = zs.size();
    const bool ok = isList     ? gmlgeo::posList(text, dim, pts, &zs)
                    : isCoords ? gmlgeo::coordinates(text, pts, &zs)
                               : gmlgeo::pos(text, pts, &zs);
    if (!ok) zs.resize(heights); // the part is dropped, its heights with it
    if (ok && !srs.empty() && srs.back().second)
      for (xyrec& p : pts) std::swap(p.x, p.y);
    if (ok && !pts.empty()) parts.push_back(std::move(pts));
  }
  if (xml.failed()) {
    seterr(xml.err());
    fname.clear();
    return false;
  }
  g->updateBounds();
  fg = std::move(g);
  addCountedNote(warnings, leftOut, " feature without a geometry or with an empty one was left out",
                 " features without a geometry or with an empty one were left out");
  addCountedNote(warnings, flattened, " feature whose heights vary was flattened",
                 " features whose heights vary were flattened");
  return true;
}

namespace gmlgeo {

bool saveDrawing(TzqObject& who, TgobArray* g, const std::string& filename) {
  if (!g || g->count() == 0) return false;
  TwriteDra wr;
  if (!wr.write(*g, filename)) {
    who.seterr(wr.err());
    return false;
  }
  return true;
}

bool streamToDrawing(TzqObject& who, const std::string& target,
                     const std::function<bool(TwriteDra*)>& read,
                     const std::unique_ptr<TgobArray>& columns) {
  TwriteDra wr;
  if (!wr.start(target)) {
    who.seterr(wr.err());
    return false;
  }
  if (!read(&wr)) {
    wr.cancel();
    return false;
  }
  if (!columns || !wr.writeColumns(*columns) || !wr.finish()) {
    who.seterr(wr.err());
    wr.cancel();
    return false;
  }
  return true;
}

} // namespace gmlgeo

bool TgenericGML::saveAs(const std::string& filename) {
  return gmlgeo::saveDrawing(*this, fg.get(), filename);
}

bool TgenericGML::convert(const std::string& source, const std::string& target) {
  return setname(source) && saveAs(target);
}

// ---------------------------------------------------------------------------

Tgml2::Tgml2(const std::string& filename, TgmlSet allow,
             std::function<int32_t(const std::string& featureName)> styleOf)
    : TzqObject("gml2") {
  {
    TxmlLite probe;
    if (!probe.setname(filename)) {
      seterr(probe.err());
      return;
    }
  }
  fformat = gmlDetect(filename);
  if (!allow.empty() && !allow.has(fformat)) return;
  {
    Tprogress busy(osText().wd("utility", "importing"));
    switch (fformat) {
    case gml_openmap:
      openMap = std::make_unique<TOpenMap>();
      if (styleOf)
        openMap->onNeedStyle = [styleOf](TOpenMap* m) {
          m->pendingStyle = styleOf(m->pendingName);
        };
      fok = openMap->setName(filename);
      if (!fok) seterr(openMap->err());
      fg = openMap->g();
      ffeatures = &openMap->ffeatures;
      break;
    case gml_local:
      vectorMap = std::make_unique<TVectorMapLocal>();
      fok = vectorMap->setName(filename);
      if (!fok) seterr(vectorMap->err());
      fg = vectorMap->g();
      ffeatures = &vectorMap->ffeatures;
      break;
    case gml_master:
      masterMap = std::make_unique<TMasterMap>();
      if (styleOf)
        masterMap->onNeedStyle = [styleOf](TMasterMap* m) {
          m->pendingStyle = styleOf(m->pendingName);
        };
      fok = masterMap->setName(filename);
      if (!fok) seterr(masterMap->err());
      fg = masterMap->g();
      ffeatures = &masterMap->ffeatures;
      break;
    default:
      generic = std::make_unique<TgenericGML>();
      fok = generic->setname(filename);
      if (!fok) seterr(generic->err());
      fg = generic->g();
      break;
    }
  }
  if (!fok) {
    fg = nullptr;
    ffeatures = nullptr;
    return;
  }
  if (ffeatures)
    std::stable_sort(ffeatures->begin(), ffeatures->end(), [](const TidItem& a, const TidItem& b) {
      return osText().CompareText(a.text, b.text) < 0;
    });
}

Tgml2::~Tgml2() = default;

std::string Tgml2::srsName() const {
  return generic ? generic->srsName() : std::string();
}

TStrings Tgml2::notes() const {
  return generic ? generic->warnings : TStrings();
}

void Tgml2::releaseGandFeatures(std::unique_ptr<TgobArray>& g,
                                std::unique_ptr<TgmlFeatures>& features) {
  g.reset();
  features.reset();
  if (!fg) return;
  if (openMap) g = std::move(openMap->fg);
  if (vectorMap) g = std::move(vectorMap->fg);
  if (masterMap) g = std::move(masterMap->fg);
  if (generic) g = std::move(generic->fg);
  if (ffeatures) features = std::make_unique<TgmlFeatures>(std::move(*ffeatures));
  openMap.reset();
  vectorMap.reset();
  masterMap.reset();
  generic.reset();
  fg = nullptr;
  ffeatures = nullptr;
}

} // namespace korvane
