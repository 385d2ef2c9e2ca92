// The GeoPackage geometry blob: sizes written, the decoders on hand-made
// blobs of every flag variant, blobs written by ogr2ogr, and hostile blobs.
#include <chrono>
#include <limits>

#include "tests/formats/gpkg_fixture.h"

namespace kvgpkg {
namespace {

// ---- encoding -------------------------------------------------------------

TEST_F(GpkgTest, EncodedSizesAndLayout) {
  TgobArray g;
  const int32_t pt = g.add(o_point, Txyvalues{{10.5, 20.25}});
  const int32_t tx = g.add(o_text, Txyvalues{{10.5, 20.25}});
  const int32_t ln = g.add(o_line, TpolyXyValues{{{0, 0}, {3, 4}, {6, 0}}, {{9, 9}, {8, 8}}});
  const int32_t pg = g.add(o_polyGon, TpolyXyValues{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                                                    {{2, 2}, {4, 2}, {4, 4}, {2, 2}}});
  const int32_t mp = g.add(o_multipoint, Txyvalues{{1, 1}});
  struct {
    const char* id;
    int32_t slot;
    bool ok;
    size_t size;
    uint8_t flags;
  } const cases[] = {{"enc-1 point", pt, true, 29, 1},
                     {"enc-2 text", tx, true, 29, 1},
                     // both parts, each a LineString member of a MultiLineString
                     {"enc-3 line of two parts", ln, true, 49 + (9 + 16 * 3) + (9 + 16 * 2), 3},
                     {"enc-4 polygon", pg, true, 49 + (4 + 16 * 5) + (4 + 16 * 4), 3},
                     {"enc-5 multipoint not written", mp, false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmemStream mem;
    ASSERT_EQ(encodeGob(*g.getItem(c.slot), 27700, mem), c.ok);
    ASSERT_EQ(mem.size(), c.size);
    if (!c.ok) continue;
    EXPECT_EQ(mem[0], 0x47);
    EXPECT_EQ(mem[1], 0x50);
    EXPECT_EQ(mem[3], c.flags);
    EXPECT_EQ(mem[4] | mem[5] << 8 | mem[6] << 16 | mem[7] << 24, 27700);
  }
  // a text encodes exactly like a point at its anchor
  TmemStream a, b;
  encodeGob(*g.getItem(pt), 27700, a);
  encodeGob(*g.getItem(tx), 27700, b);
  EXPECT_EQ(a, b);
  // the line's envelope is the box of both parts
  TmemStream line;
  encodeGob(*g.getItem(ln), 27700, line);
  double x1, y1, x2, y2;
  ASSERT_TRUE(geomExtent(line.data(), line.size(), x1, y1, x2, y2));
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 9);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(y2, 9);
  // round trips
  TpolyPolyXYvalues members;
  ASSERT_TRUE(decodeMultiGeom(o_multiline, members, line));
  EXPECT_EQ(members, (TpolyPolyXYvalues{{{{0, 0}, {3, 4}, {6, 0}}}, {{{9, 9}, {8, 8}}}}));
  TmemStream poly;
  encodeGob(*g.getItem(pg), 27700, poly);
  TpolyXyValues parts;
  ASSERT_TRUE(decodeGeom(o_polyGon, parts, poly));
  EXPECT_EQ(parts, g.getItem(pg)->xy);
}

// ---- decoding hand-made blobs ---------------------------------------------

TEST_F(GpkgTest, DecodeGeomCases) {
  const TpolyXyValues untouched = {{{-7, -7}}};
  auto pointBlob = [](uint8_t flags, std::vector<double> env, bool bigWkb) {
    Bytes b;
    b.head(flags, 27700, env).wkb(1, bigWkb).xy(3, 4);
    return b.b;
  };
  auto lineBlob = [](uint32_t n) {
    Bytes b;
    b.head(3, 27700, {0, 9, 0, 9}).wkb(2).u32(n);
    for (uint32_t i = 0; i < n; ++i) b.xy(i, 2 * i);
    return b.b;
  };
  auto polyBlob = [](std::vector<int> rings) {
    Bytes b;
    b.head(3, 27700, {0, 9, 0, 9}).wkb(3).u32(uint32_t(rings.size()));
    for (int n : rings) {
      b.u32(uint32_t(n));
      for (const xyrec& p : ring(n)) b.xy(p.x, p.y);
    }
    return b.b;
  };
  Bytes bigHeader; // header numbers and envelope big-endian, WKB little-endian
  bigHeader.head(2, 27700, {0, 9, 0, 9}).wkb(1).xy(3, 4);
  Bytes zPoint; // ISO WKB Point Z with an x/y/z envelope
  zPoint.head(5, 4326, {3, 3, 4, 4, 7, 7}).wkb(1001).f64(3).f64(4).f64(7);
  Bytes zmLine; // LineString ZM with an x/y/z/m envelope
  zmLine.head(9, 4326, {3, 5, 4, 6, 0, 0, 0, 0}).wkb(3002).u32(2);
  zmLine.f64(3).f64(4).f64(1).f64(2).f64(5).f64(6).f64(1).f64(2);
  Bytes empty;
  empty.head(1 | 0x10, 27700).wkb(1).xy(std::nan(""), std::nan(""));
  Bytes badEnvelope;
  badEnvelope.head(1 | (5 << 1), 27700, {0, 0, 0, 0}).wkb(1).xy(3, 4);

  const TpolyXyValues pt34 = {{{3, 4}}};
  struct {
    const char* id;
    int32_t obType;
    std::vector<uint8_t> blob;
    bool ok;
    TpolyXyValues parts; // expected parts after the call
  } const cases[] = {
      {"dec-1.1 point, no envelope", o_point, pointBlob(1, {}, false), true, pt34},
      {"dec-1.2 point with an x/y envelope", o_point, pointBlob(3, {3, 3, 4, 4}, false), true,
       pt34},
      {"dec-1.3 point, big-endian WKB", o_point, pointBlob(1, {}, true), true, pt34},
      {"dec-1.4 point, big-endian header", o_point, bigHeader.b, true, pt34},
      {"dec-1.5 point Z, 48-byte envelope", o_point, zPoint.b, true, pt34},
      {"dec-1.6 text reads a point", o_text, pointBlob(1, {}, false), true, pt34},
      {"dec-1.7 empty flag", o_point, empty.b, false, untouched},
      {"dec-1.8 envelope kind 5 does not exist", o_point, badEnvelope.b, false, untouched},
      {"dec-1.9 a line blob read as a point", o_point, lineBlob(2), false, untouched},
      {"dec-2.1 line of 3 points", o_line, lineBlob(3), true, {{{0, 0}, {1, 2}, {2, 4}}}},
      {"dec-2.2 line of 0 points", o_line, lineBlob(0), false, untouched},
      {"dec-2.3 road reads a line", o_road, lineBlob(2), true, {{{0, 0}, {1, 2}}}},
      {"dec-2.4 line ZM, 64-byte envelope", o_line, zmLine.b, true, {{{3, 4}, {5, 6}}}},
      {"dec-3.1 rings of 3, 5, 0 points", o_polyGon, polyBlob({3, 5, 0}), true, {ring(5)}},
      {"dec-3.2 only ring has 3 points", o_polyGon, polyBlob({3}), false, {}},
      {"dec-3.3 no rings", o_polyGon, polyBlob({}), false, untouched},
      {"dec-3.4 outer and hole", o_polyGon, polyBlob({5, 4}), true, {ring(5), ring(4)}},
      {"dec-4.1 NULL geometry", o_point, {}, false, untouched},
      {"dec-4.2 header only", o_line, {0x47, 0x50, 0, 3, 0, 0, 0, 0}, false, untouched},
      {"dec-4.3 no magic",
       o_point,
       {0x47, 0x51, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0},
       false,
       untouched},
      {"dec-5.1 other types read nothing", o_multipoint, pointBlob(1, {}, false), true, untouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TpolyXyValues parts = untouched;
    EXPECT_EQ(decodeGeom(c.obType, parts, c.blob), c.ok);
    EXPECT_EQ(parts, c.parts);
  }
}

TEST_F(GpkgTest, DecodeMultiGeomCases) {
  auto multiPoly = [](std::vector<std::vector<int>> polys) {
    Bytes b;
    b.head(3, 27700, {0, 9, 0, 9}).wkb(6).u32(uint32_t(polys.size()));
    for (const auto& rings : polys) {
      b.wkb(3).u32(uint32_t(rings.size()));
      for (int n : rings) {
        b.u32(uint32_t(n));
        for (const xyrec& p : ring(n)) b.xy(p.x, p.y);
      }
    }
    return b.b;
  };
  Bytes mpoint;
  mpoint.head(3, 27700, {1, 2, 1, 2}).wkb(4).u32(2).wkb(1).xy(1, 1).wkb(1, true).xy(2, 2);
  Bytes mline;
  mline.head(3, 27700, {1, 4, 1, 4}).wkb(5).u32(1).wkb(2).u32(2).xy(1, 1).xy(4, 4);
  Bytes wrongMember; // a MultiPoint holding a LineString
  wrongMember.head(3, 27700, {1, 4, 1, 4}).wkb(4).u32(1).wkb(2).u32(1).xy(1, 1);
  struct {
    const char* id;
    int32_t obType;
    std::vector<uint8_t> blob;
    bool ok;
    TpolyPolyXYvalues members;
  } const cases[] = {
      {"multi-1 polygons of 1 and 2 rings",
       o_multipolygon,
       multiPoly({{4}, {5, 4}}),
       true,
       {{ring(4)}, {ring(5), ring(4)}}},
      {"multi-2 member without rings", o_multipolygon, multiPoly({{4}, {}}), true, {{ring(4)}, {}}},
      {"multi-3 rings kept whatever their size",
       o_multipolygon,
       multiPoly({{3}}),
       true,
       {{ring(3)}}},
      {"multi-4 no members", o_multipolygon, multiPoly({}), false, {}},
      {"multi-5 points, mixed byte order", o_multipoint, mpoint.b, true, {{{{1, 1}}}, {{{2, 2}}}}},
      {"multi-6 lines", o_multiline, mline.b, true, {{{{1, 1}, {4, 4}}}}},
      {"multi-7 wrong member type", o_multipoint, wrongMember.b, false, {}},
      {"multi-8 type other than asked", o_multiline, mpoint.b, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TpolyPolyXYvalues members = {{{{-1, -1}}}};
    EXPECT_EQ(decodeMultiGeom(c.obType, members, c.blob), c.ok);
    EXPECT_EQ(members, c.members);
  }
}

TEST_F(GpkgTest, ObjectTypeOfBlobAndOfNames) {
  Bytes p1, p3, coll;
  p1.head(1, 0).wkb(1).xy(0, 0);
  p3.head(3, 0, {0, 1, 0, 1}).wkb(6).u32(0);
  coll.head(1, 0).wkb(7).u32(0);
  EXPECT_EQ(getGPKGobType(p1.b), o_point);
  EXPECT_EQ(getGPKGobType(p3.b), o_multipolygon);
  EXPECT_EQ(getGPKGobType(coll.b), 0);
  EXPECT_EQ(getGPKGobType(TmemStream{}), 0);
  struct {
    const char* name;
    int32_t type;
  } const names[] = {{"POINT", 1},       {"LINESTRING", 2},       {"POLYGON", 6},
                     {"MULTIPOINT", 10}, {"MULTILINESTRING", 11}, {"MULTIPOLYGON", 12},
                     {"Point", 0},       {"GEOMETRY", 0},         {"", 0}};
  for (const auto& n : names) EXPECT_EQ(geomType(n.name), n.type) << n.name;
}

// Every cut of valid blobs, and counts far beyond the bytes, fail at once.
TEST_F(GpkgTest, HostileBlobsFailQuickly) {
  Bytes poly;
  poly.head(3, 27700, {0, 9, 0, 9}).wkb(3).u32(2).u32(5);
  for (const xyrec& p : ring(5)) poly.xy(p.x, p.y);
  poly.u32(4);
  for (const xyrec& p : ring(4)) poly.xy(p.x, p.y);
  Bytes multi;
  multi.head(3, 27700, {0, 9, 0, 9}).wkb(6).u32(1).wkb(3).u32(1).u32(4);
  for (const xyrec& p : ring(4)) multi.xy(p.x, p.y);
  for (size_t cut = 0; cut < poly.b.size(); ++cut) {
    TpolyXyValues parts;
    EXPECT_FALSE(decodeGeom(o_polyGon, parts, poly.b.data(), cut)) << cut;
    double x1, y1, x2, y2;
    if (cut < 40) {
      EXPECT_FALSE(geomExtent(poly.b.data(), cut, x1, y1, x2, y2)) << cut;
    }
  }
  for (size_t cut = 0; cut < multi.b.size(); ++cut) {
    TpolyPolyXYvalues m;
    EXPECT_FALSE(decodeMultiGeom(o_multipolygon, m, multi.b.data(), cut)) << cut;
  }
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t huge : {0xFFFFFFFFu, 0x10000000u, 0x7FFFFFFFu}) {
    Bytes line, rings, members, bare, deep;
    line.head(3, 0, {0, 1, 0, 1}).wkb(2).u32(huge).xy(1, 1);
    rings.head(3, 0, {0, 1, 0, 1}).wkb(3).u32(huge).u32(huge);
    members.head(3, 0, {0, 1, 0, 1}).wkb(6).u32(huge).wkb(3).u32(huge);
    bare.head(1, 0).wkb(6).u32(huge).wkb(3).u32(huge); // no envelope: the box needs the points
    deep.head(1, 0).wkb(7).u32(1).wkb(7).u32(1).wkb(7).u32(1).wkb(7).u32(1).wkb(7).u32(1);
    deep.wkb(7).u32(1).wkb(7).u32(1).wkb(7).u32(1).wkb(7).u32(1).wkb(7).u32(1).wkb(1).xy(0, 0);
    TpolyXyValues parts;
    TpolyPolyXYvalues m;
    double x1, y1, x2, y2;
    EXPECT_FALSE(decodeGeom(o_line, parts, line.b));
    EXPECT_FALSE(decodeGeom(o_polyGon, parts, rings.b));
    EXPECT_FALSE(decodeMultiGeom(o_multipolygon, m, members.b));
    EXPECT_FALSE(geomExtent(bare.b.data(), bare.b.size(), x1, y1, x2, y2));
    EXPECT_FALSE(geomExtent(deep.b.data(), deep.b.size(), x1, y1, x2, y2));
  }
  // bounded work: nothing is sized by the counts (a generous bound for a loaded machine)
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// An arc through points whose centre overflows, or through a point that is
// no number, is drawn as its straight chords.
TEST_F(GpkgTest, ArcsWithoutAFiniteCentreAreChords) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    const char* id;
    xyrec a, b, c;
  } const cases[] = {
      {"arc-1 centre overflows", {0, 0}, {1e200, 1}, {2e200, 0}},
      {"arc-2 not a number", {nan, 0}, {1, 1}, {2, 0}},
      {"arc-3 infinite", {0, 0}, {std::numeric_limits<double>::infinity(), 1}, {2, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Bytes arc;
    arc.head(1, 0).wkb(8).u32(3).xy(c.a.x, c.a.y).xy(c.b.x, c.b.y).xy(c.c.x, c.c.y);
    std::vector<TgpkgShape> shapes;
    ASSERT_TRUE(decodeShapes(arc.b.data(), arc.b.size(), shapes));
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(shapes[0].xy.size(), 1u);
    EXPECT_EQ(shapes[0].xy[0].size(), 3u);
  }
}

// ---- blobs written by ogr2ogr -----------------------------------------------

// Reads every geometry blob of a table of a GeoPackage.
std::vector<TmemStream> blobsOf(const std::string& file, const std::string& table) {
  TliteDB db;
  db.suppressErrorMessages = true;
  db.setfile(file);
  std::vector<TmemStream> r;
  sqlite3_stmt* st = db.start("SELECT geom FROM " + TsqlBase::qn(table) + " ORDER BY fid");
  while (st && db.getnext(st)) {
    TmemStream m;
    db.getBlob(st, 0, m);
    r.push_back(m);
  }
  db.finish(st);
  return r;
}

TEST_F(GpkgTest, BlobsWrittenByOgr2ogrDecodeToTheSamePoints) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string csv = path("shapes.csv");
  kvtest::writeFile(csv, "id,wkt\n"
                         "1,\"POINT (451000.5 210000.25)\"\n"
                         "2,\"LINESTRING (0 0,10 5,20 0)\"\n"
                         "3,\"POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,2 2))\"\n"
                         "4,\"MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))\"\n"
                         "5,\"POINT EMPTY\"\n");
  const TpolyXyValues pointParts = {{{451000.5, 210000.25}}};
  const TpolyXyValues lineParts = {{{0, 0}, {10, 5}, {20, 0}}};
  const TpolyXyValues polyParts = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                                   {{2, 2}, {2, 4}, {4, 4}, {2, 2}}};
  // each variant: the GDAL options and the flags byte its blobs carry for a line
  struct {
    const char* id;
    std::vector<std::string> opts;
    int lineFlags;
  } const variants[] = {{"ogr-1 XY", {"-dim", "XY"}, 3},
                        {"ogr-2 XYZ", {"-dim", "XYZ"}, 5},
                        {"ogr-3 XYM", {"-dim", "XYM"}, 3},
                        {"ogr-4 XYZM", {"-dim", "XYZM"}, 5}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.id);
    const std::string out = path(std::string(v.id).substr(0, 5) + ".gpkg");
    std::vector<std::string> args = {"ogr2ogr",
                                     "-f",
                                     "GPKG",
                                     out,
                                     csv,
                                     "-nln",
                                     "t",
                                     "-oo",
                                     "GEOM_POSSIBLE_NAMES=wkt",
                                     "-oo",
                                     "KEEP_GEOM_COLUMNS=NO",
                                     "-nlt",
                                     "GEOMETRY"};
    args.insert(args.end(), v.opts.begin(), v.opts.end());
    const auto res = kvtest::runTool(args);
    ASSERT_EQ(res.exitCode, 0) << res.err;
    const auto blobs = blobsOf(out, "t");
    ASSERT_EQ(blobs.size(), 5u);
    EXPECT_EQ(blobs[1][3], v.lineFlags);
    TpolyXyValues parts;
    ASSERT_TRUE(decodeGeom(o_point, parts, blobs[0]));
    EXPECT_EQ(parts, pointParts);
    ASSERT_TRUE(decodeGeom(o_line, parts, blobs[1]));
    EXPECT_EQ(parts, lineParts);
    ASSERT_TRUE(decodeGeom(o_polyGon, parts, blobs[2]));
    EXPECT_EQ(parts, polyParts);
    TpolyPolyXYvalues members;
    ASSERT_TRUE(decodeMultiGeom(o_multipolygon, members, blobs[3]));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1][0][2], (xyrec{6, 6}));
    // the empty point carries the empty flag and decodes to nothing
    parts = pointParts;
    EXPECT_FALSE(decodeGeom(o_point, parts, blobs[4]));
    EXPECT_EQ(parts, pointParts);
    double x1, y1, x2, y2;
    ASSERT_TRUE(geomExtent(blobs[2].data(), blobs[2].size(), x1, y1, x2, y2));
    EXPECT_EQ(x2, 10);
    EXPECT_EQ(y2, 10);
    EXPECT_EQ(getGPKGobType(blobs[3]), o_multipolygon);
  }
}

} // namespace
} // namespace kvgpkg
