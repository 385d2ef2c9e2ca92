// MapInfo MIF/MID: pairs GDAL writes read as `ogrinfo -al` reads them
// (points, multi-section plines, regions with holes; integer, float,
// decimal, char, date and logical columns; comma and tab delimiters); our
// pairs read in ogrinfo in the British National Grid with the same geometry
// and values (quotes, commas, Welsh letters); a write-then-read pair round
// trips; bad pairs fail with their cause.
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "formats/r_mif.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct MifOgrFeature {
  std::map<std::string, std::string> values;
  std::vector<double> coords; // every number of the geometry, in order
};

std::vector<double> mifTestNumbers(const std::string& s) {
  std::vector<double> out;
  static const std::regex num(R"(-?\d+(\.\d+)?(e[-+]?\d+)?)");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), num); it != std::sregex_iterator(); ++it)
    out.push_back(std::stod(it->str()));
  return out;
}

std::vector<MifOgrFeature> mifTestOgr(const std::string& path) {
  const auto r = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<MifOgrFeature> out;
  static const std::regex value(R"(^  (\S+) \((\w+)\) = (.*)$)");
  static const std::regex geom(R"(^  (POINT|LINESTRING|POLYGON|MULTI)\w* ?\((.*)$)");
  std::istringstream in(r.out);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      out.emplace_back();
    } else if (!out.empty() && std::regex_match(line, m, geom)) {
      out.back().coords = mifTestNumbers(m[2].str());
    } else if (!out.empty() && std::regex_match(line, m, value) && m[1] != "Style") {
      out.back().values[m[1].str()] = m[3].str();
    }
  }
  return out;
}

std::vector<double> mifTestOurs(Tgob& ob) {
  std::vector<double> out;
  for (const Txyvalues& part : ob.xy)
    for (const xyrec& p : part) out.push_back(p.x), out.push_back(p.y);
  return out;
}

// Our object matches ogrinfo's feature: geometry to 1e-9, every value.
void mifTestSame(TgobArray& g, int32_t i, const MifOgrFeature& f) {
  SCOPED_TRACE("object " + std::to_string(i));
  Tgob* ob = g.getItem(i);
  const std::vector<double> ours = mifTestOurs(*ob);
  ASSERT_EQ(ours.size(), f.coords.size());
  for (size_t k = 0; k < ours.size(); ++k) EXPECT_NEAR(ours[k], f.coords[k], 1e-9);
  for (const auto& [name, want] : f.values) {
    const int32_t c = g.getColumns().indexOf(name);
    ASSERT_GE(c, 0) << name;
    std::string got = ob->getcol(c);
    const int32_t type = g.getColumns().getitem(c)->datatype();
    if (want == "(null)") {
      EXPECT_EQ(got, "") << name;
    } else if (type == ftFloat) {
      EXPECT_NEAR(std::stod(got), std::stod(want), 1e-9) << name;
    } else if (type == ftBoolean) {
      EXPECT_EQ(got, want == "T" || want == "1" ? "yes" : "no") << name;
    } else {
      EXPECT_EQ(got, want) << name;
    }
  }
}

const char* kMifTestGeojson =
    R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"n":3,"h":2.5,"name":"Oak, \"big\"","when":"2024-03-05"},"geometry":{"type":"Point","coordinates":[451000.5,206000.25]}},
{"type":"Feature","properties":{"n":-7,"h":1000.125,"name":"Heol ŵ","when":"1999-12-31"},"geometry":{"type":"MultiLineString","coordinates":[[[0,0],[10,5],[20,0]],[[30,30],[40,40]]]}},
{"type":"Feature","properties":{"n":4,"h":0,"name":"wood","when":null},"geometry":{"type":"Polygon","coordinates":[[[0,0],[0,100],[100,100],[100,0],[0,0]],[[10,10],[20,10],[20,20],[10,20],[10,10]]]}}
]})";

} // namespace

TEST(MifRead, GdalPairsReadAsOgrinfoReadsThem) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("mif-gdal");
  ASSERT_TRUE(kvtest::writeFile(dir + "in.geojson", kMifTestGeojson));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "MapInfo File", "-dsco", "FORMAT=MIF", dir + "gj.mif",
                             dir + "in.geojson", "-a_srs", "EPSG:27700"})
                .exitCode,
            0);
  ASSERT_TRUE(kvtest::writeFile(dir + "d.csv",
                                "WKT,n,h,name,when\n"
                                "\"POINT (1 2)\",3,2.5,\"Oak, \"\"big\"\"\",2024/03/05\n"
                                "\"LINESTRING (0 0,1 1)\",4,1.125,x,\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "d.csvt",
                                "\"WKT\",\"Integer\",\"Real(12.3)\",\"String(30)\",\"Date\"\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "MapInfo File", "-dsco", "FORMAT=MIF",
                             dir + "dec.mif", dir + "d.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                             "-oo", "KEEP_GEOM_COLUMNS=NO"})
                .exitCode,
            0);
  // A Logical column and a tab delimiter, made from GDAL's pair.
  std::string mif = kvtest::readFile(dir + "dec.mif");
  mif.replace(mif.find("  n Integer"), 11, "  n Logical");
  ASSERT_TRUE(kvtest::writeFile(dir + "logical.mif", mif));
  ASSERT_TRUE(kvtest::writeFile(dir + "logical.MID",
                                "T,2.5,\"Oak, \"\"big\"\"\",20240305\nF,1.125,\"x\",\n"));
  mif.replace(mif.find("Delimiter \",\""), 13, "Delimiter \"\t\"");
  ASSERT_TRUE(kvtest::writeFile(dir + "tab.mif", mif));
  ASSERT_TRUE(kvtest::writeFile(dir + "tab.mid",
                                "T\t2.5\t\"Oak, \"\"big\"\"\"\t20240305\nF\t1.125\t\"x,y\"\t\n"));
  for (const char* name : {"gj.mif", "dec.mif", "logical.mif", "tab.mif"}) {
    SCOPED_TRACE(name);
    const std::vector<MifOgrFeature> want = mifTestOgr(dir + name);
    ASSERT_FALSE(want.empty());
    TgobArray g;
    TreadMif r;
    ASSERT_TRUE(r.read(g, dir + name)) << r.err();
    ASSERT_EQ(g.getcount(), int32_t(want.size()));
    for (int32_t i = 0; i < g.getcount(); ++i) mifTestSame(g, i, want[size_t(i)]);
  }
  // Column types as declared, the header's delimiter and clause.
  TgobArray g;
  TreadMif r;
  ASSERT_TRUE(r.read(g, dir + "tab.mif"));
  EXPECT_EQ(r.delimiter(), '\t');
  Tcolumns& cols = g.getColumns();
  EXPECT_EQ(cols.getitem(cols.indexOf("n"))->datatype(), ftBoolean);
  EXPECT_EQ(cols.getitem(cols.indexOf("h"))->datatype(), ftFloat);
  EXPECT_EQ(cols.getitem(cols.indexOf("h"))->decplaces, 3);
  EXPECT_EQ(cols.getitem(cols.indexOf("when"))->datatype(), ftDate);
  EXPECT_EQ(g.getItem(1)->getcol(cols.indexOf("name")), "x,y");
  TgobArray b;
  ASSERT_TRUE(r.read(b, dir + "gj.mif"));
  EXPECT_EQ(r.coordStr(), "earth projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000");
  EXPECT_EQ(b.getItem(1)->obType(), o_line);
  EXPECT_EQ(b.getItem(1)->xy.size(), 2u);
  EXPECT_EQ(b.getItem(2)->obType(), o_polyGon);
  EXPECT_EQ(b.getItem(2)->xy.size(), 2u);
}

TEST(MifWrite, PairsReadInOgrInTheBritishGridAndRoundTrip) {
  KV_NEED_TOOL("ogrinfo");
  createOs();
  const std::string dir = kvtest::freshDir("mif-write");
  for (const bool welsh : {false, true}) {
    SCOPED_TRACE(welsh ? "UTF-8" : "WindowsLatin1");
    TgobArray g;
    Tcolumns& cols = g.getColumns();
    cols.Add(ftString, "place name");
    cols.Add(ftInteger, "n");
    cols.Add(ftFloat, "h")->decplaces = 3;
    cols.Add(ftDate, "when");
    cols.Add(ftBoolean, "ok");
    cols.Add(ftMemo, "notes");
    auto values = [&](Tgob* ob, std::vector<std::string> v) {
      for (size_t k = 0; k < v.size(); ++k) ob->setcol(int32_t(k), v[k]);
    };
    Tgob* p = g.getItem(g.addPoint(451000.25, 206000.5));
    p->fcaption = "say \"hi\", then go";
    p->styleNumber = 20003;
    values(p, {welsh ? "Tŷ Ŵ" : "Café, \"Le\"", "3", "2.5", "2024/03/05", "yes", "a, b"});
    Tgob* l =
        g.getItem(g.add(o_line, TpolyXyValues{{{0, 0}, {10, 5}, {20, 0}}, {{30, 30}, {40, 40}}}));
    l->fcaption = "road";
    l->styleNumber = 10001;
    values(l, {"plain", "-7", "1000.125", "", "no", ""});
    Tgob* a =
        g.getItem(g.add(o_polyGon, TpolyXyValues{{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}},
                                                 {{10, 10}, {20, 10}, {20, 20}, {10, 10}}}));
    a->fcaption = "wood";
    a->styleNumber = 5;
    values(a, {"w", "4", "0", "1999/12/31", "yes", "x"});
    g.getItem(g.add(o_text, TpolyXyValues{{{1, 1}}}))->fcaption = "not written";
    TlatLong bng;
    TwriteMif w;
    const std::string name = dir + (welsh ? "welsh.mif" : "latin.mif");
    ASSERT_TRUE(w.write(g, name, bng.getMIF())) << w.err();
    EXPECT_EQ(w.decplaces, 3);
    const std::string head = kvtest::readFile(name);
    EXPECT_NE(head.find(welsh ? "Charset \"UTF-8\"" : "Charset \"WindowsLatin1\""),
              std::string::npos);
    EXPECT_NE(head.find("  notes Char(254)"), std::string::npos);
    EXPECT_NE(head.find("  place_name Char(200)"), std::string::npos);
    EXPECT_NE(head.find("  h Decimal(20,3)"), std::string::npos);
    const auto so = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", name});
    EXPECT_NE(so.out.find("Transverse Mercator"), std::string::npos) << so.out;
    EXPECT_NE(so.out.find("PARAMETER[\"False northing\",-100000"), std::string::npos) << so.out;
    EXPECT_NE(so.out.find("PARAMETER[\"Scale factor at natural origin\",0.9996012717"),
              std::string::npos);
    const std::vector<MifOgrFeature> ogr = mifTestOgr(name);
    ASSERT_EQ(ogr.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const std::vector<double> ours = mifTestOurs(*g.getItem(i));
      ASSERT_EQ(ours.size(), ogr[size_t(i)].coords.size());
      for (size_t k = 0; k < ours.size(); ++k)
        EXPECT_NEAR(ours[k], ogr[size_t(i)].coords[k], 0.005);
    }
    EXPECT_EQ(ogr[0].values.at("zq_caption"), "say \"hi\", then go");
    EXPECT_EQ(ogr[0].values.at("zq_style"), "20003");
    EXPECT_EQ(ogr[0].values.at("place_name"), welsh ? "Tŷ Ŵ" : "Café, \"Le\"");
    EXPECT_EQ(ogr[0].values.at("notes"), "a, b");
    EXPECT_EQ(ogr[0].values.at("when"), "2024/03/05");
    EXPECT_EQ(ogr[1].values.at("n"), "-7");
    EXPECT_EQ(ogr[1].values.at("h"), "1000.125");

    // Ours reads it back the same.
    TgobArray back;
    TreadMif r;
    ASSERT_TRUE(r.read(back, name)) << r.err();
    ASSERT_EQ(back.getcount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      Tgob* x = g.getItem(i);
      Tgob* y = back.getItem(i);
      EXPECT_EQ(y->obType(), x->obType());
      EXPECT_EQ(y->xy, x->xy);
      EXPECT_EQ(y->getcaption(), x->getcaption());
      EXPECT_EQ(y->styleNumber, x->styleNumber);
      for (int32_t c = 0; c < cols.count(); ++c)
        EXPECT_EQ(y->getcol(c), x->getcol(c)) << cols.getName(c);
    }
  }
}

// Values GDAL must read back as the drawing holds them: dates in every form
// a drawing holds, whole numbers past 32 bits, reals of 15 significant
// digits in a column showing 2 decimals, nulls; a two-part line and a
// polygon with a hole keep every part.
TEST(MifWrite, DatesBigIntegersRealsAndNullsReadInOgrAsHeld) {
  KV_NEED_TOOL("ogrinfo");
  createOs();
  const std::string dir = kvtest::freshDir("mif-values");
  struct Case {
    const char* id;
    const char* when;
    const char* big;
    const char* real;
    const char* ogrWhen; // as ogrinfo shows each
    const char* ogrBig;
    const char* ogrReal;
  };
  const Case cases[] = {
      {"month-name", "2024 February 29", "12345678901234", "-333.374485596333", "2024/02/29",
       "12345678901234", "-333.374485596333"},
      {"day-first", "29/02/2024", "-99999999999999", "0.1", "2024/02/29", "-99999999999999", "0.1"},
      {"iso", "1999-12-31", "7", "123456789.012345", "1999/12/31", "7", "123456789.012345"},
      // MIF has no null number: GDAL reads an empty one as 0
      {"nulls", "", "", "", "(null)", "0", "0"},
  };
  TgobArray g;
  Tcolumns& cols = g.getColumns();
  cols.Add(ftDate, "when");
  cols.Add(ftInteger, "big");
  cols.Add(ftFloat, "h")->decplaces = 2;
  const TpolyXyValues shapes[] = {
      {{{451000, 206000}}},
      {{{0, 0}, {10, 5}, {20, 0}}, {{30, 30}, {40, 40}}},
      {{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, {{10, 10}, {20, 10}, {20, 20}, {10, 10}}},
      {{{5, 5}}},
  };
  const int32_t types[] = {o_point, o_line, o_polyGon, o_point};
  for (size_t k = 0; k < std::size(cases); ++k) {
    Tgob* ob = g.getItem(types[k] == o_point ? g.addPoint(shapes[k][0][0].x, shapes[k][0][0].y)
                                             : g.add(types[k], shapes[k]));
    ob->setcol(0, cases[k].when);
    ob->setcol(1, cases[k].big);
    ob->setcol(2, cases[k].real);
  }
  TlatLong bng;
  TwriteMif w;
  ASSERT_TRUE(w.write(g, dir + "v.mif", bng.getMIF())) << w.err();
  const std::vector<MifOgrFeature> ogr = mifTestOgr(dir + "v.mif");
  ASSERT_EQ(ogr.size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].id);
    // ogrinfo lists no field that is not set
    auto value = [&](const char* name) {
      const auto at = ogr[k].values.find(name);
      return at == ogr[k].values.end() ? std::string("(null)") : at->second;
    };
    EXPECT_EQ(value("when"), cases[k].ogrWhen);
    EXPECT_EQ(value("big"), cases[k].ogrBig);
    EXPECT_EQ(value("h"), cases[k].ogrReal);
    EXPECT_EQ(ogr[k].coords, mifTestOurs(*g.getItem(int32_t(k))));
  }
  const auto so = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", dir + "v.mif"});
  EXPECT_NE(so.out.find("big: Real (20.0)"), std::string::npos) << so.out;
  EXPECT_NE(so.out.find("h: Real (0.0)"), std::string::npos) << so.out;
  const auto wkt = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", dir + "v.mif"});
  EXPECT_NE(wkt.out.find("MULTILINESTRING ((0 0,10 5,20 0),(30 30,40 40))"), std::string::npos)
      << wkt.out;
  EXPECT_NE(wkt.out.find("POLYGON ((0 0,0 100,100 100,100 0,0 0),(10 10,20 10,20 20,10 10))"),
            std::string::npos)
      << wkt.out;
  // Ours reads the values back as written.
  TgobArray back;
  TreadMif r;
  ASSERT_TRUE(r.read(back, dir + "v.mif")) << r.err();
  EXPECT_EQ(back.getItem(0)->getcol(0), "2024/02/29");
  EXPECT_EQ(back.getItem(0)->getcol(1), "12345678901234");
  EXPECT_EQ(back.getItem(0)->getcol(2), "-333.374485596333");
}

TEST(MifWrite, LongitudeAndLatitudeGetEightDecimals) {
  const std::string dir = kvtest::freshDir("mif-ll");
  TgobArray g;
  g.addPoint(-3.123456789, 51.987654321);
  TwriteMif w;
  ASSERT_TRUE(w.write(g, dir + "ll.mif", "CoordSys Earth Projection 1, 104")) << w.err();
  EXPECT_EQ(w.decplaces, 8);
  EXPECT_NE(kvtest::readFile(dir + "ll.mif").find("Point -3.12345679 51.98765432\r\n"),
            std::string::npos);
  // grid metres to the millimetre
  ASSERT_TRUE(w.write(g, dir + "grid.mif",
                      "CoordSys Earth Projection 8,79,\"m\",-2,49,0.9996012717,400000,-100000"));
  EXPECT_EQ(w.decplaces, 3);
  EXPECT_NE(kvtest::readFile(dir + "grid.mif").find("Point -3.123 51.988\r\n"), std::string::npos);
}

TEST(MifRead, BadPairsFailWithTheirCause) {
  const std::string dir = kvtest::freshDir("mif-bad");
  const std::string head = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 2\n"
                           "  zq_caption Char(200)\n  zq_style Integer\nData\n\n";
  struct Case {
    const char* id;
    std::string mif;
    const char* mid; // nullptr: no MID file
    const char* error;
  };
  const Case cases[] = {
      {"mid-1 missing", head + "Point 1 2\n", nullptr, "File missing: \""},
      {"mid-2 short", head + "Point 1 2\nPoint 3 4\n", "\"a\",1\n",
       "more objects than the MID file has rows"},
      {"mid-3 bad style", head + "Point 1 2\n", "\"a\",x\n",
       "the style number \"x\" is not an integer"},
      {"count-1 huge", head + "Pline 1000000000\n0 0\n1 1\n", "\"a\",1\n",
       "claims 1000000000 points"},
      {"count-2 huge region", head + "Region 999999999\n  3\n0 0\n1 1\n0 0\n", "\"a\",1\n",
       "claims 999999999 polygons"},
      {"pt-1 bad point", head + "Pline 2\n0 0\nx y\n", "\"a\",1\n", "a point line \"x y\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string name = dir + std::string(c.id).substr(0, 5) + ".mif";
    ASSERT_TRUE(kvtest::writeFile(name, c.mif));
    if (c.mid) {
      ASSERT_TRUE(kvtest::writeFile(name.substr(0, name.size() - 3) + "mid", c.mid));
    }
    TgobArray g;
    TreadMif r;
    EXPECT_FALSE(r.read(g, name));
    EXPECT_NE(r.err().find(c.error), std::string::npos) << r.err();
  }
  // The MID file is found whatever the case of its extension, and a Text
  // object takes its row without adding an object.
  ASSERT_TRUE(kvtest::writeFile(dir + "x.MIF", head + "Text\n  \"label\"\n  1 1 2 2\nPoint 1 2\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "x.mid", "\"t\",1\n\"p\",20000\n"));
  TgobArray g;
  TreadMif r;
  ASSERT_TRUE(r.read(g, dir + "x.MIF")) << r.err();
  ASSERT_EQ(g.getcount(), 1);
  EXPECT_EQ(g.getItem(0)->getcaption(), "p");
  EXPECT_EQ(g.getItem(0)->styleNumber, 20000);
}

TEST(MifRead, PairsCutAtAnyLengthReadOrFailCleanly) {
  const std::string dir = kvtest::freshDir("mif-cut");
  TgobArray g;
  g.getColumns().Add(ftString, "name");
  for (int i = 0; i < 20; ++i) {
    Tgob* ob = g.getItem(g.add(i % 2 ? o_line : o_polyGon,
                               TpolyXyValues{{{0, 0}, {double(i), 1}, {1, double(i)}, {0, 0}}}));
    ob->setcol(0, "n \"" + std::to_string(i) + "\", ŵ");
  }
  TwriteMif w;
  ASSERT_TRUE(w.write(g, dir + "whole.mif", "CoordSys NonEarth Units \"m\"")) << w.err();
  const std::string mif = kvtest::readFile(dir + "whole.mif");
  const std::string mid = kvtest::readFile(dir + "whole.mid");
  for (size_t n = 0; n <= mif.size(); n += 7) {
    kvtest::writeFile(dir + "cut.mif", mif.substr(0, n));
    kvtest::writeFile(dir + "cut.mid", mid.substr(0, std::min(mid.size(), n)));
    TgobArray back;
    TreadMif r;
    if (!r.read(back, dir + "cut.mif")) {
      EXPECT_FALSE(r.err().empty()) << n;
    }
  }
}

// A pipe named as the MIF file or found as its MID table is refused at
// once, never waited on.
TEST(MifRead, APipeAsEitherFileIsRefusedAtOnce) {
  const std::string dir = kvtest::freshDir("mif-pipe");
  ASSERT_TRUE(kvtest::writeFile(dir + "a.mif", "Version 300\nColumns 1\n  x Integer\nData\n"));
  ASSERT_EQ(::mkfifo((dir + "a.mid").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir + "b.mif").c_str(), 0600), 0);
  ASSERT_TRUE(kvtest::writeFile(dir + "b.mid", "1\n"));
  for (const char* name : {"a.mid", "b.mif"}) {
    const std::string mif = dir + (name[0] == 'a' ? "a.mif" : "b.mif");
    kvtest::returnsWithoutWaitingOnPipe(dir + name, name, [&] {
      TgobArray g;
      TreadMif r;
      EXPECT_FALSE(r.read(g, mif));
      EXPECT_FALSE(r.err().empty());
    });
  }
}
