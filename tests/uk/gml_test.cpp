// The GML readers against GDAL's GML driver (feature counts, geometries by
// GEOS, codes and texts), their code tables, the import dispatcher, and
// hostile input.
#include <geos_c.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "tests/common/kvtest.h"
#include "tests/uk/gml_fixture.h"
#include "uk/r_gml.h"

using namespace korvane;

namespace {

std::string gtWkt(Tgob& ob) {
  const auto pts = [](const Txyvalues& p) {
    std::string s;
    for (size_t i = 0; i < p.size(); ++i)
      s += (i ? "," : "") + std::to_string(p[i].x) + " " + std::to_string(p[i].y);
    return s;
  };
  if (ob.obType() == o_point || ob.obType() == o_text)
    return "POINT (" + std::to_string(ob.xy[0][0].x) + " " + std::to_string(ob.xy[0][0].y) + ")";
  if (ob.obType() == o_line) return "LINESTRING (" + pts(ob.xy[0]) + ")";
  std::string s = "POLYGON (";
  for (size_t i = 0; i < ob.xy.size(); ++i) s += (i ? ",(" : "(") + pts(ob.xy[i]) + ")";
  return s + ")";
}

struct GtGeos {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSWKTReader* r = GEOSWKTReader_create_r(h);
  ~GtGeos() {
    GEOSWKTReader_destroy_r(h, r);
    GEOS_finish_r(h);
  }
  bool equal(const std::string& a, const std::string& b) {
    GEOSGeometry* ga = GEOSWKTReader_read_r(h, r, a.c_str());
    GEOSGeometry* gb = GEOSWKTReader_read_r(h, r, b.c_str());
    const bool eq = ga && gb && GEOSEquals_r(h, ga, gb) == 1;
    if (ga) GEOSGeom_destroy_r(h, ga);
    if (gb) GEOSGeom_destroy_r(h, gb);
    return eq;
  }
};

// Every GDAL feature with a geometry matches one of our objects, in file
// order, geometry equal under GEOS; the counts agree.
void gtSameAsGdal(TgobArray& g, const std::vector<kvgml::OgrFeature>& ogr) {
  GtGeos geos;
  std::vector<const kvgml::OgrFeature*> withGeom;
  for (const auto& f : ogr)
    if (!f.wkt.empty()) withGeom.push_back(&f);
  ASSERT_EQ(g.count(), int32_t(withGeom.size()));
  std::vector<bool> used(size_t(g.count()), false);
  for (const auto* f : withGeom) {
    bool found = false;
    for (int32_t i = 0; i < g.count() && !found; ++i)
      if (!used[size_t(i)] && geos.equal(gtWkt(*g.getItem(i)), f->wkt))
        used[size_t(i)] = found = true;
    EXPECT_TRUE(found) << f->layer << " " << f->wkt;
  }
}

std::string gtWrite(const std::string& dir, const std::string& name, const std::string& text) {
  const std::string f = dir + name;
  kvtest::writeFile(f, text);
  return f;
}

} // namespace

TEST(GmlDetect, RootElementsTellTheProducts) {
  const std::string dir = kvtest::freshDir("gmldetect");
  struct Case {
    const char* text;
    int32_t format;
  } cases[] = {
      {kvgml::masterMapGml, gml_master},
      {kvgml::vectorMapLocalGml, gml_local},
      {kvgml::openMapGml, gml_openmap},
      {"<osgb:FeatureCollection xmlns:osgb=\"x\"><osgb:member/></osgb:FeatureCollection>",
       gml_unknown},
      {"<r><os:FeatureCollection xmlns:l=\"http://a/local/\"></os:FeatureCollection></r>",
       gml_local},
      {"", gml_unknown},
      {kvgml::inspireGml, gml_unknown},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string f = gtWrite(dir, "d" + std::to_string(n++) + ".gml", c.text);
    EXPECT_EQ(gmlDetect(f), c.format);
    Tgml2 d(f);
    EXPECT_EQ(d.format(), c.format);
    EXPECT_TRUE(d.ok()) << d.err();
    ASSERT_NE(d.g(), nullptr);
    EXPECT_EQ(d.features() == nullptr, c.format == gml_unknown);
  }
  // A product outside the set asked for builds no reader.
  const std::string mm = gtWrite(dir, "mm.gml", kvgml::masterMapGml);
  Tgml2 other(mm, {gml_local});
  EXPECT_EQ(other.format(), gml_master);
  EXPECT_EQ(other.g(), nullptr);
  EXPECT_EQ(other.features(), nullptr);
  // Released, the drawing and list outlive the dispatcher.
  std::unique_ptr<TgobArray> g;
  std::unique_ptr<TgmlFeatures> feats;
  {
    Tgml2 d(mm, {gml_master});
    d.releaseGandFeatures(g, feats);
    EXPECT_EQ(d.g(), nullptr);
  }
  ASSERT_TRUE(g && feats);
  EXPECT_EQ(g->count(), 6);
  EXPECT_EQ(feats->size(), 6u);
  EXPECT_EQ(g->getItem(0)->getcol(0), "osgb1000001");
  // A missing file is an error, not an empty product.
  Tgml2 missing(dir + "none.gml");
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.err().empty());
  EXPECT_EQ(missing.g(), nullptr);
}

TEST(GmlMasterMap, ReadsAsGdalDoesWithCodesTextsAndRings) {
  KV_NEED_TOOL("xmllint");
  const std::string dir = kvtest::freshDir("gmlmm");
  const std::string f = gtWrite(dir, "mm.gml", kvgml::masterMapGml);
  EXPECT_EQ(kvtest::runTool({"xmllint", "--noout", f}).exitCode, 0);
  TMasterMap mm;
  ASSERT_TRUE(mm.setName(f)) << mm.err();
  TgobArray& g = *mm.g();
  const auto ogr = kvgml::ogrFeatures(f);
  ASSERT_EQ(ogr.size(), 6u) << "GDAL's GML driver";
  gtSameAsGdal(g, ogr);
  // Objects in file order: area, line, area, point, text, point.
  const int32_t types[] = {o_polyGon, o_line, o_polyGon, o_point, o_text, o_point};
  const uint32_t codes[] = {1, 8, 8, 0, 0, 0};
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Tgob& ob = *g.getItem(i);
    EXPECT_EQ(ob.obType(), types[i]);
    EXPECT_EQ(ob.dataid, codes[i]);
    const auto it = std::find_if(ogr.begin(), ogr.end(), [&](const kvgml::OgrFeature& o) {
      return o.fields.at("fid") == ob.getcol(0);
    });
    ASSERT_NE(it, ogr.end());
    EXPECT_EQ(ob.getcol(3), it->fields.at("featureCode"));
    EXPECT_EQ(ob.getcol(1), it->fields.at("theme"));
    if (ob.obType() == o_text) {
      EXPECT_EQ(ob.getcaption(), it->fields.at("textString"));
    }
  }
  // Three rings, each in the reverse of the file's order.
  Tgob& area = *g.getItem(0);
  ASSERT_EQ(area.xy.size(), 3u);
  EXPECT_EQ(area.xy[0][1].x, 0);
  EXPECT_EQ(area.xy[0][1].y, 100);
  // The text: two points, the second twice the height along 90 degrees.
  Tgob& text = *g.getItem(4);
  ASSERT_EQ(text.xy[0].size(), 2u);
  EXPECT_NEAR(text.xy[0][1].x, 100, 1e-9);
  EXPECT_NEAR(text.xy[0][1].y, 204, 1e-9);
  EXPECT_EQ(double(text.textrotation), 0);
  EXPECT_EQ(text.textheight, 2);
  EXPECT_EQ(text.hJustify(), 6);
  EXPECT_EQ(text.vJustify(), 6);
  // Each reference decoded once, as GDAL decodes it.
  EXPECT_EQ(text.getcaption(), "Mill &apos; & <Farm> \"A\"");
  EXPECT_EQ(double(g.getItem(5)->textrotation), 45);
  EXPECT_EQ(mm.features().size(), 6u);
}

TEST(GmlMasterMap, CodeTableFiltersAndCatalogue) {
  struct Key {
    const char *group, *term, *presence, *make;
    int32_t code;
  } keys[] = {{"Building", "", "", "Manmade", 1},
              {"building", "", "", "MANMADE", 1},
              {"General Surface", "Step", "", "Manmade", 8},
              {"Landform", "", "", "Manmade", 11},
              {"Landform", "", "", "Natural", 12},
              {"Structure", "", "", "Manmade", 41},
              {"Rail", "Switch", "", "", 114},
              {"Nothing", "", "", "", 0}};
  for (const Key& k : keys)
    EXPECT_EQ(TMasterMap::codeOf(k.group, k.term, k.presence, k.make), k.code) << k.group;
  TidStrings list;
  TMasterMap::getFeatures(list);
  TMasterMap::getFeatures(list);
  EXPECT_EQ(list.size(), 173u);
  EXPECT_EQ(std::count_if(list.begin(), list.end(),
                          [](const TidItem& i) { return i.text == "Structure (Point)"; }),
            2);
  TMasterMap::getThemes(list);
  EXPECT_EQ(list.size(), 9u);
  TMasterMap::getDescriptiveGroups(list);
  EXPECT_EQ(list.size(), 30u);
  // Filters keep what they name and still reset the state.
  const std::string dir = kvtest::freshDir("gmlmmf");
  const std::string f = gtWrite(dir, "mm.gml", kvgml::masterMapGml);
  TMasterMap mm;
  const TStrings themes = {"Buildings"};
  mm.themeFilter = &themes;
  ASSERT_TRUE(mm.setName(f));
  EXPECT_EQ(mm.g()->count(), 3);
  const TStrings groups = {"building"};
  mm.themeFilter = nullptr;
  mm.groupFilter = &groups;
  ASSERT_TRUE(mm.setName(f));
  EXPECT_EQ(mm.g()->count(), 2);
  mm.groupFilter = nullptr;
  const TiList codes = {10058};
  const TStrings terms = {"Step"};
  mm.themeFilter = nullptr;
  mm.filter = &codes;
  mm.termFilter = &terms;
  ASSERT_TRUE(mm.setName(f));
  ASSERT_EQ(mm.g()->count(), 1);
  EXPECT_EQ(mm.g()->getItem(0)->obType(), o_line);
}

TEST(GmlMasterMap, ConvertWritesWhatSaveAsWrites) {
  const std::string dir = kvtest::freshDir("gmlmmc");
  const std::string f = gtWrite(dir, "mm.gml", kvgml::masterMapGml);
  TMasterMap a, b;
  ASSERT_TRUE(a.convert(f, dir + "conv.dra")) << a.err();
  ASSERT_TRUE(b.setName(f));
  ASSERT_TRUE(b.saveAs(dir + "save.dra"));
  TgobArray ga, gb;
  ASSERT_TRUE(ReadDra(ga, dir + "conv.dra"));
  ASSERT_TRUE(ReadDra(gb, dir + "save.dra"));
  ASSERT_EQ(ga.count(), gb.count());
  ASSERT_EQ(ga.getColumns().count(), 4);
  for (int32_t i = 0; i < ga.count(); ++i) {
    SCOPED_TRACE(i);
    Tgob &x = *ga.getItem(i), &y = *gb.getItem(i);
    EXPECT_EQ(x.obType(), y.obType());
    EXPECT_EQ(x.xy, y.xy);
    EXPECT_EQ(x.dataid, y.dataid);
    EXPECT_EQ(x.getcaption(), y.getcaption());
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(x.getcol(c), y.getcol(c));
  }
  double x1, y1, x2, y2;
  ASSERT_TRUE(DraBounds(dir + "conv.dra", x1, y1, x2, y2));
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y2, 204);
  // A file whose markup breaks off converts nothing and keeps the target.
  const std::string cut = gtWrite(dir, "cut.gml", std::string(kvgml::masterMapGml).substr(0, 900));
  TMasterMap c;
  EXPECT_FALSE(c.convert(cut, dir + "conv.dra"));
  EXPECT_FALSE(c.err().empty());
  TgobArray again;
  ASSERT_TRUE(ReadDra(again, dir + "conv.dra"));
  EXPECT_EQ(again.count(), 6);
}

TEST(GmlVectorMapLocal, ReadsAsGdalDoesWithGroupsAndTexts) {
  KV_NEED_TOOL("xmllint");
  const std::string dir = kvtest::freshDir("gmlvml");
  const std::string f = gtWrite(dir, "vml.gml", kvgml::vectorMapLocalGml);
  EXPECT_EQ(kvtest::runTool({"xmllint", "--noout", f}).exitCode, 0);
  TVectorMapLocal v;
  ASSERT_TRUE(v.setName(f)) << v.err();
  EXPECT_EQ(v.version, 2);
  TgobArray& g = *v.g();
  const auto ogr = kvgml::ogrFeatures(f);
  ASSERT_EQ(ogr.size(), 6u);
  gtSameAsGdal(g, ogr);
  const char* groups[] = {"Area", "RoadCLine", "RailCLine", "Line", "Text", "VectorMapPoint"};
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Tgob& ob = *g.getItem(i);
    EXPECT_EQ(ob.getdata("group"), groups[i]);
    EXPECT_EQ(ob.getdata("featureCode"), ogr[size_t(i)].fields.at("featureCode"));
    EXPECT_EQ(std::to_string(ob.dataid), ogr[size_t(i)].fields.at("featureCode"));
  }
  EXPECT_EQ(g.getItem(0)->xy.size(), 2u);
  // The 3-D list keeps x and y of every point.
  ASSERT_EQ(g.getItem(1)->xy[0].size(), 3u);
  EXPECT_EQ(g.getItem(1)->xy[0][2].x, 1100);
  EXPECT_EQ(g.getItem(1)->xy[0][2].y, 1060);
  EXPECT_EQ(g.getItem(1)->getdata("roadName"), ogr[1].fields.at("roadName"));
  Tgob& t = *g.getItem(4);
  EXPECT_EQ(t.hJustify(), 6);
  EXPECT_EQ(t.vJustify(), 6);
  EXPECT_EQ(double(t.textrotation), 45);
  EXPECT_NEAR(t.textheight, 2.2, 1e-12);
  EXPECT_EQ(t.getcaption(), ogr[4].fields.at("textString"));
  EXPECT_EQ(t.getdata("orientation"), "450");
  EXPECT_EQ(t.getdata("height"), "5");
  EXPECT_EQ(t.getdata("anchorPosition"), "4");
  EXPECT_EQ(double(g.getItem(5)->textrotation), -90);
  // read: only the texts in the box.
  TgobArray texts;
  const auto& fg = v.featureGroups();
  const size_t textPos = size_t(std::find(fg.begin(), fg.end(), "Text") - fg.begin());
  ASSERT_TRUE(v.read(texts, 1000, 1000, 1100, 1100, 1u << textPos));
  EXPECT_EQ(texts.count(), 1);
  EXPECT_EQ(texts.getColumns().count(), 6);
  EXPECT_EQ(texts.getItem(0)->getdata("textString"), "Church & Hall");
  // A second file leaves nothing of the first.
  const std::string f2 = gtWrite(dir, "vml2.gml", kvgml::vectorMapLocalGml);
  ASSERT_TRUE(v.setName(f2));
  EXPECT_EQ(v.g()->count(), 6);
  EXPECT_EQ(v.features().size(), 6u);
}

TEST(GmlVectorMapLocal, EveryNameTranslatesBack) {
  for (int32_t code = 15000; code < 16000; ++code) {
    const std::string n = TVectorMapLocal::nameFromCode(code);
    EXPECT_EQ(TVectorMapLocal::FeatureCodeFromName(n), code) << n;
  }
  EXPECT_EQ(TVectorMapLocal::nameFromCode(15999), "15999");
  EXPECT_EQ(TVectorMapLocal::FeatureCodeFromName("Pylon"), 15104);
  EXPECT_EQ(TVectorMapLocal::FeatureCodeFromName("Sea polygon"), 15608);
  EXPECT_EQ(TVectorMapLocal::FeatureCodeFromName("sea polygon"), 0);
}

TEST(GmlOpenMap, ReadsAsGdalDoesAndEachMemberStartsClean) {
  KV_NEED_TOOL("xmllint");
  const std::string dir = kvtest::freshDir("gmlom");
  const std::string f = gtWrite(dir, "om.gml", kvgml::openMapGml);
  EXPECT_EQ(kvtest::runTool({"xmllint", "--noout", f}).exitCode, 0);
  TOpenMap om;
  ASSERT_TRUE(om.setName(f)) << om.err();
  TgobArray& g = *om.g();
  const auto ogr = kvgml::ogrFeatures(f);
  ASSERT_EQ(ogr.size(), 5u);
  gtSameAsGdal(g, ogr);
  ASSERT_EQ(g.count(), 4);
  EXPECT_EQ(g.getItem(0)->xy.size(), 2u);
  EXPECT_EQ(g.getItem(1)->getcaption(), "London Road");
  EXPECT_EQ(g.getItem(1)->getdata("road number"), "A11");
  EXPECT_EQ(g.getItem(1)->getdata("classification"), "A Road");
  // The member after one without geometry carries nothing of it.
  Tgob& lane = *g.getItem(2);
  EXPECT_EQ(lane.dataid, 25790u);
  EXPECT_EQ(lane.getcaption(), "");
  EXPECT_EQ(lane.getdata("road number"), "");
  EXPECT_EQ(lane.getdata("classification"), "");
  Tgob& place = *g.getItem(3);
  EXPECT_EQ(place.obType(), o_text);
  EXPECT_EQ(place.textheight, 10);
  EXPECT_EQ(double(place.textrotation), 30);
  EXPECT_EQ(place.getcaption(), "Little Snoring");
  EXPECT_EQ(om.features().size(), 5u);
  // The stream conversion writes the same objects.
  TOpenMap c;
  ASSERT_TRUE(c.convert(f, dir + "om.dra")) << c.err();
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, dir + "om.dra"));
  ASSERT_EQ(back.count(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(back.getItem(i)->xy, g.getItem(i)->xy);
}

TEST(GmlGeneric, GdalWrittenGml2And3In2DAnd3DAndInspireLabels) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("gmlgen");
  kvtest::writeFile(
      dir + "in.csv",
      "id,WKT\n1,\"POINT (1 2 3)\"\n2,\"LINESTRING (0 0 1,10 10 2,20 0 3)\"\n"
      "3,\"POLYGON ((0 0 1,30 0 1,30 30 1,0 30 1,0 0 1),(5 5 1,10 5 1,10 10 1,5 5 1))\"\n"
      "4,\"POINT (7.5 -8.25 0)\"\n");
  for (const char* fmt : {"GML2", "GML3", "GML3.2"})
    for (bool flat : {false, true}) {
      SCOPED_TRACE(std::string(fmt) + (flat ? " 2D" : " 3D"));
      const std::string out = dir + fmt + (flat ? "_2d" : "_3d") + ".gml";
      std::vector<std::string> args = {"ogr2ogr",
                                       "-f",
                                       "GML",
                                       out,
                                       dir + "in.csv",
                                       "-oo",
                                       "GEOM_POSSIBLE_NAMES=WKT",
                                       "-oo",
                                       "KEEP_GEOM_COLUMNS=NO",
                                       "-dsco",
                                       std::string("FORMAT=") + fmt};
      if (flat) args.insert(args.end(), {"-dim", "2"});
      ASSERT_EQ(kvtest::runTool(args).exitCode, 0);
      TgenericGML r;
      ASSERT_TRUE(r.setname(out)) << r.err();
      gtSameAsGdal(*r.g(), kvgml::ogrFeatures(out));
    }
  const std::string lr = gtWrite(dir, "lr.gml", kvgml::inspireGml);
  if (kvtest::haveTool("xmllint")) {
    EXPECT_EQ(kvtest::runTool({"xmllint", "--noout", lr}).exitCode, 0);
  }
  TgenericGML r;
  ASSERT_TRUE(r.setname(lr));
  const auto ogr = kvgml::ogrFeatures(lr);
  gtSameAsGdal(*r.g(), ogr);
  ASSERT_EQ(r.g()->count(), 2);
  EXPECT_EQ(r.g()->getItem(1)->getcaption(), ogr[1].fields.at("LABEL"));
}

// GDAL writes GML 3 in EPSG:4326 latitude first (urn:ogc:def:crs:EPSG::4326)
// and GML 2 longitude first (EPSG:4326); both read as ogrinfo reads them.
// Hand-made files: the srsName nearest a position rules it, and a grid
// system or the short form keeps x first.
TEST(GmlGeneric, AxisOrderFollowsTheSrsName) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("gmlaxis");
  kvtest::writeFile(dir + "in.csv",
                    "id,WKT\n1,\"POINT (-3.5 51.25)\"\n2,\"LINESTRING (-1 50,-2 52,-2.5 53.5)\"\n"
                    "3,\"POLYGON ((-6 50,-5 50,-5 51,-6 50),(-5.8 50.1,-5.2 50.1,-5.2 50.5,-5.8 "
                    "50.1))\"\n");
  for (const char* fmt : {"GML2", "GML3", "GML3.2"}) {
    SCOPED_TRACE(fmt);
    const std::string out = dir + fmt + ".gml";
    ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "GML", out, dir + "in.csv", "-a_srs", "EPSG:4326",
                               "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO",
                               "-dsco", std::string("FORMAT=") + fmt})
                  .exitCode,
              0);
    if (std::string(fmt) != "GML2") {
      EXPECT_NE(kvtest::readFile(out).find("EPSG::4326"), std::string::npos);
    }
    TgenericGML r;
    ASSERT_TRUE(r.setname(out)) << r.err();
    gtSameAsGdal(*r.g(), kvgml::ogrFeatures(out));
    ASSERT_GE(r.g()->count(), 1);
    EXPECT_EQ(r.g()->getItem(0)->xy[0][0].x, -3.5);
  }
  const auto doc = [](const std::string& outer, const std::string& inner) {
    return "<?xml version=\"1.0\"?>\n<c xmlns:gml=\"http://www.opengis.net/gml\">"
           "<gml:featureMember><f" +
           outer + "><gml:Point" + inner +
           "><gml:pos>51.5 -0.25</gml:pos></gml:Point></f></gml:featureMember>"
           "<gml:featureMember><f><gml:Point><gml:pos>7 8</gml:pos></gml:Point></f>"
           "</gml:featureMember></c>\n";
  };
  struct Case {
    const char* id;
    std::string text;
    double x, y; // the first point; the second is always 7, 8
  } cases[] = {
      {"axis-1 urn", doc("", " srsName=\"urn:ogc:def:crs:EPSG::4326\""), -0.25, 51.5},
      {"axis-2 http", doc("", " srsName=\"http://www.opengis.net/def/crs/EPSG/0/4258\""), -0.25,
       51.5},
      {"axis-3 versioned urn on the feature",
       doc(" srsName=\"urn:x-ogc:def:crs:EPSG:6.6:4326\"", ""), -0.25, 51.5},
      {"axis-4 short form", doc("", " srsName=\"EPSG:4326\""), 51.5, -0.25},
      {"axis-5 grid urn", doc("", " srsName=\"urn:ogc:def:crs:EPSG::27700\""), 51.5, -0.25},
      {"axis-6 inner name wins",
       doc(" srsName=\"urn:ogc:def:crs:EPSG::4326\"", " srsName=\"EPSG:4326\""), 51.5, -0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgenericGML r;
    ASSERT_TRUE(r.setname(gtWrite(dir, "axis.gml", c.text))) << r.err();
    ASSERT_EQ(r.g()->count(), 2);
    EXPECT_EQ(r.g()->getItem(0)->xy[0][0].x, c.x);
    EXPECT_EQ(r.g()->getItem(0)->xy[0][0].y, c.y);
    EXPECT_EQ(r.g()->getItem(1)->xy[0][0].x, 7); // no srsName around it
  }
}

TEST(GmlHostile, BadCoordinatesAndDimensionsDropTheirGeometry) {
  const std::string dir = kvtest::freshDir("gmlhost");
  const auto gen = [](const std::string& body) {
    return "<?xml version=\"1.0\"?><c xmlns:gml=\"g\"><m>" + body + "</m></c>";
  };
  struct Case {
    const char* body;
    int32_t objects;
  } cases[] = {
      {"<gml:Point><gml:pos>1 2</gml:pos></gml:Point>", 1},
      {"<gml:Point><gml:pos>nan 2</gml:pos></gml:Point>", 0},
      {"<gml:LineString><gml:posList>0 0 1e999 1</gml:posList></gml:LineString>", 0},
      {"<gml:LineString srsDimension=\"99\"><gml:posList>0 0 1 1</gml:posList></gml:LineString>",
       0},
      {"<gml:LineString><gml:posList srsDimension=\"0\">0 0 1 1</gml:posList></gml:LineString>", 0},
      {"<gml:LineString><gml:posList srsDimension=\"4\">0 0 9 9 1 1 9 "
       "9</gml:posList></gml:LineString>",
       1},
      {"<gml:LineString><gml:coordinates>0,0,5 1,1,6</gml:coordinates></gml:LineString>", 1},
      {"<gml:Point></gml:Point>", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string f = gtWrite(dir, "h" + std::to_string(n++) + ".gml", gen(c.body));
    TgenericGML r;
    ASSERT_TRUE(r.setname(f)) << r.err();
    EXPECT_EQ(r.g()->count(), c.objects);
    if (c.objects && std::string(c.body).find("4\"") != std::string::npos) {
      EXPECT_EQ(r.g()->getItem(0)->xy[0][1].x, 1);
    }
    if (c.objects && std::string(c.body).find("0,0,5") != std::string::npos) {
      EXPECT_EQ(r.g()->getItem(0)->xy[0][1].y, 1);
    }
  }
  // The product readers refuse a dimension out of range on the list itself.
  const std::string vml = std::string(kvgml::vectorMapLocalGml);
  const std::string om = std::string(kvgml::openMapGml);
  const auto dim99 = [](std::string s) {
    for (size_t p = 0; (p = s.find("<gml:posList", p)) != std::string::npos; p += 12)
      s.insert(p + 12, " srsDimension=\"99\"");
    return s;
  };
  TVectorMapLocal v;
  ASSERT_TRUE(v.setName(gtWrite(dir, "v99.gml", dim99(vml))));
  EXPECT_EQ(v.g()->count(), 2); // the text and the point use gml:pos
  TOpenMap o;
  ASSERT_TRUE(o.setName(gtWrite(dir, "o99.gml", dim99(om))));
  EXPECT_EQ(o.g()->count(), 1);
  // Unterminated markup and a missing file: false, a cause, no drawing.
  const std::string cut = gtWrite(dir, "cut.gml", "<c><gml:Point><gml:pos>1 2</gml:po");
  for (const std::string& f : {cut, dir + "missing.gml"}) {
    TgenericGML r;
    EXPECT_FALSE(r.setname(f));
    EXPECT_FALSE(r.err().empty());
    EXPECT_EQ(r.g(), nullptr);
    TMasterMap m;
    EXPECT_FALSE(m.setName(f));
    EXPECT_FALSE(m.err().empty());
    TVectorMapLocal v;
    EXPECT_FALSE(v.setName(f));
    TOpenMap o;
    EXPECT_FALSE(o.setName(f));
  }
}
