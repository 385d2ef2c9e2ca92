// The OpenMap Local GML reader (see r_gml.h).
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_xmlLite.h"
#include "uk/r_gml.h"
#include "uk/r_gml_internal.h"

namespace korvane {

TOpenMap::TOpenMap() : TzqObject("openMap") {
  fg = std::make_unique<TgobArray>();
  fg->addColumn("feature", "", ftInteger);
  fg->addColumn("road number", "", ftString);
  // Classifications are words ("A Road", "Motorway"), so the column holds text.
  fg->addColumn("classification", "", ftString);
}
TOpenMap::~TOpenMap() = default;

bool TOpenMap::setName(const std::string& filename) {
  return read(filename, nullptr);
}

bool TOpenMap::read(const std::string& filename, TwriteDra* wr) {
  if (!fg) {
    fg = std::make_unique<TgobArray>();
    fg->addColumn("feature", "", ftInteger);
    fg->addColumn("road number", "", ftString);
    fg->addColumn("classification", "", ftString);
  }
  fg->clearObjects();
  ffeatures.clear();
  fname = filename;
  TxmlLite xml;
  if (!xml.setname(filename)) {
    seterr(xml.err());
    fname.clear();
    return false;
  }
  std::unique_ptr<Tgob> gob;
  if (wr) gob = std::make_unique<Tgob>();
  int32_t geom = 0, code = 0, geomDim = 0;
  bool bad = false;
  double height = 0, orient = 0;
  std::string placeName, roadNumber, classification;
  TpolyXyValues parts;
  const auto reset = [&] {
    geom = code = geomDim = 0;
    bad = false;
    height = orient = 0;
    placeName.clear();
    roadNumber.clear();
    classification.clear();
    parts.clear();
  };
  const auto complete = [&]() -> bool {
    if (!geom || bad || parts.empty() || parts[0].empty()) return true;
    Tgob* ob;
    if (wr) {
      ob = gob.get();
      ob->clear();
      ob->g = fg.get();
      ob->setType(geom);
      ob->xy = parts;
      ob->updateBounds();
    } else {
      ob = fg->getItem(fg->add(geom, parts));
    }
    if (geom == o_text) {
      ob->textheight = height;
      ob->textrotation = orient;
    }
    ob->fcaption = placeName;
    ob->dataid = uint32_t(code);
    ob->setcol(0, std::to_string(code));
    if (!roadNumber.empty()) ob->setcol(1, roadNumber);
    if (!classification.empty()) ob->setcol(2, classification);
    if (onNeedStyle) {
      pendingName = std::to_string(code) + "," + classification;
      pendingStyle = 0;
      onNeedStyle(this);
      int32_t st = pendingStyle;
      if (geom == o_point)
        st += 20000;
      else if (geom == o_line)
        st += 10000;
      else if (geom == o_text)
        st += 30000;
      ob->styleNumber = st;
    }
    if (wr && !wr->writeGob(*ob) && wr->abort) {
      seterr(wr->err());
      return false;
    }
    return true;
  };

  std::string s, text;
  bool ok = true;
  while (ok && xml.readNext(s)) {
    const int32_t t = xml.xmlType();
    const std::string& name = xml.tag();
    if (t == xml_End) {
      if (name == "omap:featureMember" || name == "os:featureMember") {
        ok = complete();
        reset();
      }
      continue;
    }
    if (t != xml_Start) continue;
    if (name == "omap:featureMember" || name == "os:featureMember") {
      reset();
      continue;
    }
    if (name.compare(0, 4, "gml:") == 0) {
      if (name == "gml:PolygonPatch" || name == "gml:Polygon") {
        geom = o_polyGon;
        parts.clear();
      } else if (name == "gml:LineString") {
        geom = o_line;
        parts.clear();
      } else if (name == "gml:Point") {
        if (geom) continue;
        geom = o_point;
        parts.clear();
      } else if (name == "gml:pos" || name == "gml:posList" || name == "gml:coordinates") {
        if (!geom) continue;
        int32_t dim = gmlgeo::srsDimension(xml);
        if (!gmlgeo::dimensionOk(dim)) bad = true;
        if (dim == 0) dim = geomDim;
        if (!gmlgeo::nextText(xml, text)) break;
        Txyvalues pts;
        const bool isPos = name == "gml:pos";
        const bool good = isPos                   ? gmlgeo::pos(text, pts)
                          : name == "gml:posList" ? gmlgeo::posList(text, dim, pts)
                                                  : gmlgeo::coordinates(text, pts);
        if (!good || pts.empty()) continue;
        if (isPos) parts.clear();
        parts.push_back(std::move(pts));
        continue;
      } else {
        continue;
      }
      // A geometry element: the dimension of its lists.
      geomDim = gmlgeo::srsDimension(xml);
      if (!gmlgeo::dimensionOk(geomDim)) bad = true;
      continue;
    }
    if (name.compare(0, 4, "oml:") != 0) continue;
    const std::string n = name.substr(4);
    if (n.compare(0, 10, "NamedPlace") == 0) {
      geom = o_text;
      parts.clear();
      continue;
    }
    if (n != "featureCode" && n != "distinctiveName" && n != "textOrientation" &&
        n != "fontHeight" && n != "roadNumber" && n != "classification")
      continue;
    if (!gmlgeo::nextText(xml, text)) break;
    if (n == "featureCode") {
      code = gmlgeo::integer(text);
      bool have = false;
      for (const TidItem& f : ffeatures)
        if (f.text == text) {
          have = true;
          break;
        }
      if (!have) ffeatures.push_back({text, code});
    } else if (n == "distinctiveName") {
      placeName = text;
    } else if (n == "textOrientation") {
      if (!gmlgeo::number(text, orient)) orient = 0;
    } else if (n == "fontHeight") {
      if (text == "Small")
        height = small;
      else if (text == "Medium")
        height = medium;
      else if (text == "Large")
        height = large;
    } else if (n == "roadNumber") {
      roadNumber = text;
    } else {
      classification = text;
    }
  }
  if (!ok || xml.failed()) {
    if (ok) seterr(xml.err());
    fg->clearObjects();
    ffeatures.clear();
    fname.clear();
    return false;
  }
  if (wr) {
    fg->x1 = wr->x1;
    fg->y1 = wr->y1;
    fg->x2 = wr->x2;
    fg->y2 = wr->y2;
  } else {
    fg->updateBounds();
  }
  return true;
}

bool TOpenMap::saveAs(const std::string& filename) {
  return gmlgeo::saveDrawing(*this, fg.get(), filename);
}

bool TOpenMap::convert(const std::string& source, const std::string& target) {
  return gmlgeo::streamToDrawing(
      *this, target, [&](TwriteDra* wr) { return read(source, wr); }, fg);
}

} // namespace korvane
