// What an import cannot keep is said after it: features without a geometry
// or with an empty one left out, and heights that vary along a geometry
// flattened, counted against ogrinfo's reading of files GDAL wrote.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "tests/common/kvtest.h"
#include "tests/coords/coords_fixture.h"
#include "utilities/vector/r_vecImport.h"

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

// ogrinfo's count of the features of a file with no geometry or an empty one,
// and of those whose heights vary.
struct OgrKinds {
  int none = 0, empty = 0, varying = 0, total = 0;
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

class ImportLeftOut : public kvcoords::CoordsTest {};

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
  };
  // the sum of the counts that lead the notes holding `what`
  auto noted = [](const TStrings& notes, const std::vector<std::string>& what) {
    int n = 0;
    for (const std::string& note : notes)
      for (const std::string& w : what)
        if (note.find(w) != std::string::npos) {
          n += std::atoi(note.c_str());
          break;
        }
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {"ogr2ogr"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir + c.file);
    args.push_back(src);
    const kvtest::ToolResult made = kvtest::runTool(args);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const OgrKinds k = ogrKinds(dir + c.file, c.ogrinfo);
    std::unique_ptr<TgobArray> g = std::make_unique<TgobArray>();
    TimportSource s;
    std::string why, first;
    ASSERT_TRUE(importRead(c.row, dir + c.file, g, s, why, first)) << why;
    std::string notes;
    for (const std::string& n : s.notes) notes += n + "; ";
    const int leftOut = c.keepsNoGeometry ? 0 : k.none + k.empty;
    EXPECT_EQ(g->count(), k.total - leftOut) << notes;
    EXPECT_EQ(noted(s.notes, {"without a geometry", "empty geometry", "without a point"}), leftOut)
        << notes;
    EXPECT_EQ(noted(s.notes, {"heights vary"}), k.varying) << notes;
    // one height along a geometry is the object's own (the line at 5 m)
    bool atFive = false;
    for (Tgob* ob : g->a) atFive = atFive || (ob && ob->obType() == o_line && ob->z == 5);
    EXPECT_EQ(atFive, c.row != file_mif) << notes; // MIF holds no heights
  }
}
