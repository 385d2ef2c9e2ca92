// What an import cannot keep is said after it: features without a geometry
// or with an empty one left out, and heights that vary along a geometry
// flattened, counted against ogrinfo's reading of files GDAL wrote.
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "platform/vcl/application.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/coords/coords_fixture.h"
#include "utilities/vector/r_savePanel.h"
#include "utilities/vector/r_vecImport.h"
#include "utilities/vector/r_vecPanel.h"

using namespace korvane;

namespace {

// Six features: one without a geometry, one with an empty line, a line and
// a point at one height each, a line whose height varies, a plain point.
constexpr const char* kLeftOutFixture = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"n":"nogeom"},"geometry":null},
{"type":"Feature","properties":{"n":"flat3d"},"geometry":{"type":"LineString","coordinates":[[-1.3,51.75,5],[-1.29,51.76,5]]}},
{"type":"Feature","properties":{"n":"vary3d"},"geometry":{"type":"LineString","coordinates":[[-1.3,51.75,5],[-1.29,51.76,9]]}},
{"type":"Feature","properties":{"n":"pt3d"},"geometry":{"type":"Point","coordinates":[-1.3,51.75,7]}},
{"type":"Feature","properties":{"n":"empty"},"geometry":{"type":"LineString","coordinates":[]}},
{"type":"Feature","properties":{"n":"plain"},"geometry":{"type":"Point","coordinates":[-1.31,51.74]}}
]})";

// A DXF file of entities the drawing cannot hold beside ones it draws, as
// ogrinfo lists them: a line at one height, a line and a 3-D polyline whose
// heights vary, a point, a 3DFACE and an ARC (kinds not read), a polyline of
// one vertex, a circle of no radius, a line in paper space, a polyface mesh
// and a plain polyline. What is left out is level, so that the heights
// ogrinfo finds varying are those of the objects drawn.
constexpr const char* kLeftOutDxf =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\nA\n10\n0\n20\n0\n30\n5\n11\n10\n21\n10\n31\n5\n"
    "0\nLINE\n8\nA\n10\n0\n20\n0\n30\n5\n11\n10\n21\n0\n31\n9\n"
    "0\nPOLYLINE\n8\nB\n66\n1\n70\n8\n10\n0\n20\n0\n30\n0\n"
    "0\nVERTEX\n8\nB\n10\n0\n20\n0\n30\n1\n70\n32\n"
    "0\nVERTEX\n8\nB\n10\n5\n20\n0\n30\n2\n70\n32\n"
    "0\nVERTEX\n8\nB\n10\n5\n20\n5\n30\n3\n70\n32\n0\nSEQEND\n"
    "0\nPOINT\n8\nC\n10\n1\n20\n2\n30\n7\n"
    "0\n3DFACE\n8\nD\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n"
    "13\n0\n23\n1\n33\n0\n"
    "0\nARC\n8\nH\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n"
    "0\nLWPOLYLINE\n8\nE\n90\n1\n70\n0\n10\n3\n20\n3\n"
    "0\nCIRCLE\n8\nE\n10\n3\n20\n3\n40\n0\n"
    "0\nLINE\n8\nF\n67\n1\n10\n0\n20\n0\n11\n1\n21\n1\n"
    "0\nPOLYLINE\n8\nG\n66\n1\n70\n64\n71\n4\n72\n1\n10\n0\n20\n0\n30\n0\n"
    "0\nVERTEX\n8\nG\n10\n0\n20\n0\n30\n0\n70\n192\n"
    "0\nVERTEX\n8\nG\n10\n1\n20\n0\n30\n0\n70\n192\n"
    "0\nVERTEX\n8\nG\n10\n1\n20\n1\n30\n0\n70\n192\n"
    "0\nVERTEX\n8\nG\n10\n0\n20\n1\n30\n0\n70\n192\n"
    "0\nVERTEX\n8\nG\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n74\n4\n"
    "0\nSEQEND\n"
    "0\nPOLYLINE\n8\nB\n66\n1\n70\n0\n"
    "0\nVERTEX\n8\nB\n10\n0\n20\n0\n0\nVERTEX\n8\nB\n10\n5\n20\n0\n0\nSEQEND\n"
    "0\nENDSEC\n0\nEOF\n";

// OpenStreetMap data with what a drawing cannot hold: a route and a site
// relation (OGR's multilinestrings and other_relations), a way with one node
// missing from the file, one with all of them missing, a way of one node and
// a multipolygon relation whose way is missing.
constexpr const char* kLeftOutOsm = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
<node id="1" lat="51.750" lon="-1.300" version="1"/>
<node id="2" lat="51.751" lon="-1.300" version="1"/>
<node id="3" lat="51.751" lon="-1.299" version="1"/>
<node id="4" lat="51.750" lon="-1.299" version="1"/>
<node id="5" lat="51.752" lon="-1.298" version="1"><tag k="amenity" v="pub"/><tag k="name" v="Inn"/></node>
<way id="10" version="1"><nd ref="1"/><nd ref="2"/><tag k="highway" v="road"/></way>
<way id="11" version="1"><nd ref="1"/><nd ref="99"/><nd ref="3"/><tag k="highway" v="track"/></way>
<way id="12" version="1"><nd ref="98"/><nd ref="99"/><tag k="highway" v="path"/></way>
<way id="13" version="1"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/></way>
<way id="14" version="1"><nd ref="3"/><tag k="highway" v="stub"/></way>
<relation id="20" version="1"><member type="way" ref="10" role=""/><tag k="type" v="route"/><tag k="route" v="bus"/></relation>
<relation id="21" version="1"><member type="way" ref="13" role="outer"/><tag k="type" v="multipolygon"/><tag k="landuse" v="grass"/></relation>
<relation id="22" version="1"><member type="node" ref="5" role=""/><tag k="type" v="site"/></relation>
<relation id="23" version="1"><member type="way" ref="77" role="outer"/><tag k="type" v="multipolygon"/></relation>
</osm>
)";

// ogrinfo's count of the features of a file with no geometry or an empty one,
// of those whose heights vary, and of each layer's.
struct OgrKinds {
  int none = 0, empty = 0, varying = 0, total = 0;
  std::map<std::string, int> layers;
};

// `more` holds ogrinfo's options and, last, a layer to count alone.
OgrKinds ogrKinds(const std::string& file, std::vector<std::string> more) {
  std::vector<std::string> args = {"ogrinfo", "-ro", "-q"};
  std::string layer;
  if (more.size() % 2 == 1) {
    layer = more.back();
    more.pop_back();
  }
  args.insert(args.end(), more.begin(), more.end());
  if (layer.empty()) args.push_back("-al");
  args.push_back(file);
  if (!layer.empty()) args.push_back(layer);
  const kvtest::ToolResult r = kvtest::runTool(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  OgrKinds k;
  std::istringstream in(r.out);
  std::string line;
  bool open = false, geometry = false;
  auto close = [&] {
    if (open && !geometry) ++k.none;
    open = geometry = false;
  };
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      close();
      open = true;
      ++k.total;
      ++k.layers[line.substr(11, line.find(')') - 11)];
      continue;
    }
    if (!open || line.size() < 3 || line[0] != ' ' || line[1] != ' ' ||
        !std::isupper(uint8_t(line[2])) || line.find(" = ") != std::string::npos)
      continue;
    geometry = true;
    if (line.find("EMPTY") != std::string::npos) ++k.empty;
    // the heights of a Z geometry: every third number of its tuples
    if (line.find(" Z ") != std::string::npos) {
      std::vector<double> zs;
      std::string t = line.substr(line.find('('));
      for (char& c : t)
        if (c == '(' || c == ')') c = ' ';
      std::istringstream tuples(t);
      std::string tuple;
      while (std::getline(tuples, tuple, ',')) {
        std::istringstream nums(tuple);
        double x = 0, y = 0, z = 0;
        if (nums >> x >> y >> z) zs.push_back(z);
      }
      for (double z : zs)
        if (z != zs.front()) {
          ++k.varying;
          break;
        }
    }
  }
  close();
  return k;
}

// The notes of an import as the Vector section tells them after the file's name.
std::string joinedNotes(const TStrings& notes) {
  std::string out;
  for (const std::string& n : notes) out += (out.empty() ? "" : "; ") + n;
  return out;
}

// The Vector section of the Utilities tab, its messages gathered.
class ImportLeftOut : public kvcoords::CoordsTest {
protected:
  void SetUp() override {
    kvcoords::CoordsTest::SetUp();
    Application().Initialize();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 800, 600);
    section = std::make_unique<Tvecpanel>(form.get(), nullptr);
    section->onMessage = [this](const std::string& m) { messages.push_back(m); };
    section->onAsk = [](const std::string&) { return false; };
  }
  void TearDown() override {
    section.reset();
    form.reset();
    kvcoords::CoordsTest::TearDown();
  }
  std::unique_ptr<Tform> form;
  std::unique_ptr<Tvecpanel> section;
  std::vector<std::string> messages;
};

} // namespace

TEST_F(ImportLeftOut, EveryReaderSaysWhatItLeftOutOrFlattened) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("leftout");
  const std::string src = dir + "z.geojson";
  ASSERT_TRUE(kvtest::writeFile(src, kLeftOutFixture));
  struct Case {
    int32_t row;
    const char* file;
    std::vector<std::string> args; // ogr2ogr's, before the names
    bool keepsNoGeometry;          // rows without a geometry stay, as objects without points
    std::vector<std::string> ogrinfo = {}; // ogrinfo's options, before the name
    const char* text = nullptr;            // the file as it stands, made by no converter
    std::vector<std::string> undrawn = {}; // ogrinfo's layers whose features are left out
    bool heights = true;                   // the format holds heights
    // the words of the notes that count what ogrinfo lists and the reader leaves out
    std::vector<std::string> words = {"left out", "were skipped"};
  } const cases[] = {
      {file_geojson, "copy.geojson", {"-f", "GeoJSON"}, false},
      {vecImport_gpkg, "z.gpkg", {"-f", "GPKG"}, true},
      {file_kml, "z.kml", {"-f", "KML"}, false},
      {file_mif, "z.mif", {"-f", "MapInfo File"}, true},
      {file_shp,
       "zl.shp",
       {"-f", "ESRI Shapefile", "-nlt", "LINESTRINGZ", "-where", "n<>'pt3d' and n<>'plain'"},
       false},
      // GPX holds the lines as tracks, the ones without a geometry empty
      {file_gpx,
       "z.gpx",
       {"-f", "GPX", "-nlt", "LINESTRING25D", "-lco", "FORCE_GPX_TRACK=YES", "-where",
        "n<>'pt3d' and n<>'plain'"},
       false,
       {"-oo", "ELE_AS_25D=YES", "tracks"}},
      {vecImport_genericGml, "z.gml", {"-f", "GML"}, false},
      {vecImport_genericGml, "z3.gml", {"-f", "GML", "-dsco", "FORMAT=GML3"}, false},
      {vecImport_genericGml, "z2.gml", {"-f", "GML", "-dsco", "FORMAT=GML2"}, false},
      // the DXF writer takes no feature without a geometry
      {file_dxf, "z.dxf", {"-skipfailures", "-f", "DXF"}, false},
      {file_dxf, "kinds.dxf", {}, false, {}, kLeftOutDxf},
      // ways and relations OGR cannot build either are said apart (below)
      {file_osm,
       "kinds.osm",
       {},
       false,
       {},
       kLeftOutOsm,
       {"multilinestrings", "other_relations"},
       false,
       {"member ways"}},
  };
  // the sum of the counts in the notes holding `what`: every word of digits
  // ("3 features ...", "DXF: 2 entities ...", "... skipped: 1 ARC, 2 SPLINE")
  auto noted = [](const TStrings& notes, const std::vector<std::string>& what) {
    int n = 0;
    for (const std::string& note : notes)
      for (const std::string& w : what)
        if (note.find(w) != std::string::npos) {
          std::istringstream words(note);
          std::string word;
          while (words >> word)
            if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos)
              n += std::stoi(word);
          break;
        }
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.text) {
      ASSERT_TRUE(kvtest::writeFile(dir + c.file, c.text));
    } else {
      std::vector<std::string> args = {"ogr2ogr"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      args.push_back(dir + c.file);
      args.push_back(src);
      const kvtest::ToolResult made = kvtest::runTool(args);
      ASSERT_TRUE(made.exitCode == 0 || (!c.args.empty() && c.args[0] == "-skipfailures"))
          << made.err;
    }
    const OgrKinds k = ogrKinds(dir + c.file, c.ogrinfo);
    std::unique_ptr<TgobArray> g = std::make_unique<TgobArray>();
    TimportSource s;
    std::string why, first;
    ASSERT_TRUE(importRead(c.row, dir + c.file, g, s, why, first)) << why;
    std::string notes;
    for (const std::string& n : s.notes) notes += n + "; ";
    int leftOut = c.keepsNoGeometry ? 0 : k.none + k.empty;
    for (const std::string& layer : c.undrawn)
      leftOut += k.layers.count(layer) ? k.layers.at(layer) : 0;
    // every feature ogrinfo lists is drawn or said to be left out
    const int said = noted(s.notes, c.words);
    EXPECT_EQ(g->count() + said, k.total) << notes;
    if (!c.text || !c.undrawn.empty()) {
      EXPECT_EQ(said, leftOut) << notes;
    }
    EXPECT_EQ(noted(s.notes, {"heights vary"}), k.varying) << notes;
    // one height along a geometry is the object's own (the line at 5 m)
    bool atFive = false;
    for (Tgob* ob : g->a) atFive = atFive || (ob && ob->obType() == o_line && ob->z == 5);
    EXPECT_EQ(atFive, c.heights && c.row != file_mif) << notes; // MIF holds no heights
    // the Vector section's import tells the same after the file's name
    messages.clear();
    ASSERT_TRUE(section->startImport(c.row, dir + c.file, ""));
    const std::string told = dir + c.file + ": " + joinedNotes(s.notes);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), told), s.notes.empty() ? 0 : 1)
        << (messages.empty() ? "" : messages[0]);
    if (c.row == vecImport_gpkg) {
      // and so does its choice of the GeoPackage's tables
      messages.clear();
      section->importUpdate();
      EXPECT_EQ(messages, std::vector<std::string>{told});
    }
  }
}

// A script's "add layer" of a DXF file and "load live layer" of a
// GeoPackage read them through the import's readers, and the headless road
// says what they left out or drew flat, as the import does; the DXF layer
// whether its drawing is made or found made before.
TEST_F(ImportLeftOut, ScriptsSayWhatTheImportSays) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("leftout-script");
  const std::string dxf = dir + "kinds.dxf", gpkg = dir + "z.gpkg";
  ASSERT_TRUE(kvtest::writeFile(dxf, kLeftOutDxf));
  ASSERT_TRUE(kvtest::writeFile(dir + "z.geojson", kLeftOutFixture));
  const kvtest::ToolResult made =
      kvtest::runTool({"ogr2ogr", "-f", "GPKG", gpkg, dir + "z.geojson"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  struct Road {
    int32_t row;
    std::string file, script;
    const char* told;
  } const roads[] = {
      {file_dxf, dxf, "command=add layer\nfilename=" + dxf + "\n", "add layer: "},
      {vecImport_gpkg, gpkg, "command=load live layer\nfilename=" + gpkg + "\n",
       "load live layer: "},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.file);
    std::unique_ptr<TgobArray> g = std::make_unique<TgobArray>();
    TimportSource s;
    std::string why, first;
    ASSERT_TRUE(importRead(road.row, road.file, g, s, why, first)) << why;
    ASSERT_FALSE(s.notes.empty());
    ASSERT_TRUE(kvtest::writeFile(dir + "run.script", road.script));
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run == 0 ? "first" : "again");
      const kvprog::HeadlessResult h = kvprog::runHeadless(dir, dir + "run.script");
      ASSERT_EQ(h.exitCode, 0) << h.out;
      for (const std::string& n : s.notes)
        EXPECT_NE(h.out.find(dir + "run.script: " + road.told + road.file + ": " + n + "\n"),
                  std::string::npos)
            << n << "\n"
            << h.out;
    }
  }
}

// The ways and relations that name what the file lacks are counted as
// osmium's reference check lists them: ways drawn without their missing
// nodes or left out, multipolygons left without a ring.
TEST_F(ImportLeftOut, OsmReferencesMissingFromTheFileAreCountedAsOsmiumFindsThem) {
  KV_NEED_TOOL("osmium");
  const std::string dir = kvtest::freshDir("leftout-osm");
  const std::string file = dir + "kinds.osm";
  ASSERT_TRUE(kvtest::writeFile(file, kLeftOutOsm));
  const kvtest::ToolResult r = kvtest::runTool({"osmium", "check-refs", "-r", "-i", file});
  // "n99 in w11": the distinct ways and relations that miss a member
  std::map<char, std::map<std::string, bool>> missing;
  std::istringstream in(r.out);
  std::string what, on, holder;
  while (in >> what >> on >> holder)
    if (on == "in" && !holder.empty()) missing[holder[0]][holder] = true;
  ASSERT_FALSE(missing['w'].empty()) << r.out << r.err;
  std::unique_ptr<TgobArray> g = std::make_unique<TgobArray>();
  TimportSource s;
  std::string why, first;
  ASSERT_TRUE(importRead(file_osm, file, g, s, why, first)) << why;
  auto count = [&](const std::string& words) {
    int n = 0;
    for (const std::string& note : s.notes)
      if (note.find(words) != std::string::npos) n += std::atoi(note.c_str());
    return n;
  };
  std::string notes;
  for (const std::string& n : s.notes) notes += n + "; ";
  EXPECT_EQ(count("missing from the file"), int(missing['w'].size())) << notes;
  EXPECT_EQ(count("without a whole ring"), int(missing['r'].size())) << notes;
  EXPECT_EQ(count("of a single node"), 1) << notes;
}
