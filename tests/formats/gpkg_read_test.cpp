// The GeoPackage reader: our own files round-trip their objects' values,
// files of ogr2ogr read with the counts, attributes and boxes ogrinfo gives,
// and the file-level routines.
#include <regex>

#include "tests/formats/gpkg_fixture.h"

namespace kvgpkg {
namespace {

std::string sql3GpkgRead(const std::string& file, const std::string& cmd) {
  return kvtest::runTool({"sqlite3", file, cmd}).out;
}

TEST_F(GpkgTest, OwnFileRoundTripsObjectValues) {
  TgobArray g;
  g.getColumns().Add(ftString, "name");
  g.getColumns().Add(ftDouble, "depth");
  auto add = [&](int32_t type, TpolyXyValues parts, int n) {
    Tgob* ob = g.getItem(g.add(type, parts));
    ob->setcol(0, "n" + std::to_string(n) + ", with comma");
    ob->setcol(1, std::to_string(n) + ".5");
    ob->fcaption = "cap'" + std::to_string(n);
    ob->fid = "id" + std::to_string(n);
    ob->styleNumber = 100 + n;
    ob->labelRotation = 10 + n;
    ob->labelx = 1.25 * n;
    ob->labely = -2.5 * n;
    ob->tipx = 3 + n;
    ob->tipy = 4 + n;
    ob->setHjustify(n % 3 == 0 ? 0 : 2);
    ob->setVjustify(8);
    return ob;
  };
  // drawing order mixes the kinds; the file gives polygons, lines, points, texts
  add(o_text, {{{5, 6}}}, 1)->textheight = 3.5;
  g.getItem(0)->textrotation = 33;
  add(o_point, {{{7, 8}}}, 2);
  add(o_line, {{{0, 0}, {4, 3}}}, 3);
  add(o_polyGon, {ring(5, 10, 10), ring(4, 11, 10)}, 4);
  const std::string f = path("own.gpkg");
  ASSERT_TRUE(writeGpkg(&g, 27700, f, false));

  TgobArray r;
  int32_t epsg = 0;
  ASSERT_TRUE(getGpkg(r, epsg, f, nullptr));
  EXPECT_EQ(epsg, 27700);
  ASSERT_EQ(r.count(), 4);
  ASSERT_EQ(r.getColumns().getcount(), 2);
  EXPECT_EQ(r.getColumns().getName(1), "depth");
  const int32_t order[] = {3, 2, 1, 0}; // source slot of each object read
  for (int32_t i = 0; i < 4; ++i) {
    Tgob* a = r.getItem(i);
    Tgob* b = g.getItem(order[i]);
    SCOPED_TRACE(b->fid);
    EXPECT_EQ(a->fobtype, b->fobtype);
    EXPECT_EQ(a->xy, b->xy);
    EXPECT_EQ(a->getcol(0), b->getcol(0));
    EXPECT_EQ(a->getcol(1), b->getcol(1));
    EXPECT_EQ(a->fcaption, b->fcaption);
    EXPECT_EQ(a->fid, b->fid);
    EXPECT_EQ(a->styleNumber, b->styleNumber);
    EXPECT_EQ(a->hJustify(), b->hJustify());
    EXPECT_EQ(a->vJustify(), b->vJustify());
    EXPECT_EQ(a->x1, b->x1);
    EXPECT_EQ(a->y2, b->y2);
    if (b->fobtype == o_text) {
      EXPECT_EQ(a->textrotation, 33);
      EXPECT_EQ(a->textheight, 3.5);
    } else {
      EXPECT_EQ(a->labelRotation, b->labelRotation);
      EXPECT_EQ(a->labelx, b->labelx);
      EXPECT_EQ(a->labely, b->labely);
      EXPECT_EQ(a->tipx, b->tipx);
      EXPECT_EQ(a->tipy, b->tipy);
    }
  }
  EXPECT_EQ(r.x1, 0);
  EXPECT_EQ(r.y2, 11);
}

// A GeoPackage made by ogr2ogr from CSV rows of WKT with attributes.
std::string ogrGpkg(const std::string& dir, const std::string& name, const std::string& csv,
                    std::vector<std::string> extra) {
  const std::string in = dir + name + ".csv";
  const std::string out = dir + name + ".gpkg";
  kvtest::writeFile(in, csv);
  std::vector<std::string> args = ogrCsvArgs(out, in);
  args.insert(args.end(), extra.begin(), extra.end());
  const auto r = kvtest::runTool(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

TEST_F(GpkgTest, Ogr2ogrFilesReadAsOgrinfoSeesThem) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string csv = "name,kind,wkt\n"
                          "a,1,\"MULTIPOLYGON (((0 0,10 0,10 10,0 0)),((20 20,30 20,30 30,20 "
                          "20)),((40 0,50 0,50 5,40 0)))\"\n"
                          "b,2,\"MULTIPOLYGON (((100 100,110 100,110 110,100 100),(102 101,"
                          "108 101,108 107,102 101)))\"\n";
  struct {
    const char* id;
    std::vector<std::string> opts;
    const char* appid; // GPKG, GP11
  } const variants[] = {{"gpkg-1.2", {"-nln", "areas", "-nlt", "MULTIPOLYGON"}, "1196444487\n"},
                        {"gpkg-1.1",
                         {"-nln", "areas", "-nlt", "MULTIPOLYGON", "-dsco", "VERSION=1.1"},
                         "1196437809\n"}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.id);
    const std::string f = ogrGpkg(dir, v.id, csv, v.opts);
    EXPECT_EQ(sql3GpkgRead(f, "PRAGMA application_id"), v.appid);
    TreadGpKg r;
    ASSERT_TRUE(r.setname(f)) << r.err();
    ASSERT_EQ(r.TableCount(), 1u);
    TtableRec* t = r.getTable(0);
    EXPECT_EQ(t->rawObtype, o_multipolygon);
    EXPECT_EQ(t->obType, o_polyGon);
    EXPECT_EQ(t->epsg, 27700);
    EXPECT_EQ(t->records, 2u);
    // the box of gpkg_contents is ogrinfo's extent
    const std::string info = kvtest::runTool({"ogrinfo", "-so", f, "areas"}).out;
    char ext[200];
    std::snprintf(ext, sizeof ext, "Extent: (%.6f, %.6f) - (%.6f, %.6f)", t->x1, t->y1, t->x2,
                  t->y2);
    EXPECT_NE(info.find(ext), std::string::npos) << info;
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos);
    ASSERT_EQ(t->columns->getcount(), 2); // the key and geometry are no attributes
    EXPECT_EQ(t->columns->getName(0), "name");
    TgobArray g;
    ASSERT_TRUE(r.read(g));
    // three polygons of the first feature, one with a hole of the second
    ASSERT_EQ(g.count(), 4);
    EXPECT_EQ(g.getItem(0)->groupId, 0);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(g.getItem(i)->fobtype, o_polyGon);
      EXPECT_EQ(g.getItem(i)->getcol(0), "a");
      EXPECT_EQ(g.getItem(i)->getcol(1), "1");
      EXPECT_EQ(g.getItem(i)->xy.size(), 1u);
    }
    EXPECT_EQ(g.getItem(1)->x1, 20);
    EXPECT_EQ(g.getItem(2)->y2, 5);
    EXPECT_EQ(g.getItem(3)->xy.size(), 2u);
    EXPECT_EQ(g.x2, 110);
  }
}

TEST_F(GpkgTest, TableKindsAndColumnsFoundByName) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("sqlite3");
  const std::string f = ogrGpkg(dir, "kinds", "name,wkt\np,\"POINT (1 2)\"\nq,\"POINT (3 4)\"\n",
                                {"-nln", "Text_1", "-nlt", "POINT"});
  ogrGpkg(dir, "kinds", "name,wkt\nl,\"MULTILINESTRING ((0 0,1 1))\"\n",
          {"-update", "-nln", "rivers", "-nlt", "MULTILINESTRING"});
  ogrGpkg(dir, "kinds", "name,wkt\nm,\"POINT (5 6)\"\n",
          {"-update", "-nln", "my_text", "-nlt", "POINT"});
  // a table laid out otherwise: attributes first, the geometry third, the key last
  sql3GpkgRead(
      f, "CREATE TABLE odd (label TEXT, kind TEXT, shape BLOB, zq_caption TEXT, key INTEGER "
         "PRIMARY KEY); INSERT INTO odd SELECT name, 'k' || fid, geom, 'c', fid + 10 FROM "
         "Text_1; INSERT INTO gpkg_geometry_columns VALUES ('odd', 'shape', 'POINT', 27700, 0, "
         "0); INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES "
         "('odd', 'features', 'odd', 27700);");
  TreadGpKg r;
  ASSERT_TRUE(r.setname(f)) << r.err();
  ASSERT_EQ(r.TableCount(), 4u);
  EXPECT_EQ(r.getTable(0)->obType, o_text);  // POINT named with "Text"
  EXPECT_EQ(r.getTable(1)->obType, o_line);  // MULTILINESTRING
  EXPECT_EQ(r.getTable(2)->obType, o_point); // "text" in lower case only
  Tcolumns& odd = *r.getTable(3)->columns;
  ASSERT_EQ(odd.getcount(), 2);
  EXPECT_EQ(odd.getName(0), "label");
  EXPECT_EQ(odd.getName(1), "kind");
  EXPECT_EQ(r.getTable(3)->zqColumns->getcount(), 1);

  TgobArray g;
  ASSERT_TRUE(r.read(g));
  // the line of the multiline table, points of my_text, then points of odd, then texts
  ASSERT_EQ(g.count(), 6);
  EXPECT_EQ(g.getItem(0)->fobtype, o_line);
  EXPECT_EQ(g.getItem(0)->xy, (TpolyXyValues{{{0, 0}, {1, 1}}}));
  EXPECT_EQ(g.getItem(0)->groupId, 1);
  EXPECT_EQ(g.getItem(1)->fobtype, o_point);
  EXPECT_EQ(g.getItem(2)->getcol(g.getColumns().indexOf("label")), "p");
  EXPECT_EQ(g.getItem(2)->getcol(g.getColumns().indexOf("kind")), "k1");
  EXPECT_EQ(g.getItem(2)->xy, (TpolyXyValues{{{1, 2}}}));
  EXPECT_EQ(g.getItem(2)->fcaption, ""); // zq_ of other software is no object value
  EXPECT_EQ(g.getItem(5)->fobtype, o_text);
  EXPECT_EQ(g.getColumns().indexOf("zq_caption"), -1);

  // getGpkg: an empty list receives the tables; names choose tables
  TStrings names;
  TiList types;
  int32_t epsg = 0;
  ASSERT_TRUE(getGpkg(g, epsg, f, &names, &types));
  EXPECT_EQ(names, (TStrings{"Text_1", "rivers", "my_text", "odd"}));
  EXPECT_EQ(types, (TiList{o_text, o_line, o_point, o_point}));
  names = {"MY_TEXT"};
  ASSERT_TRUE(getGpkg(g, epsg, f, &names));
  EXPECT_EQ(g.count(), 1);
  names = {"no such table"};
  ASSERT_TRUE(getGpkg(g, epsg, f, &names));
  EXPECT_EQ(g.count(), 0);
  TStrings layers;
  ASSERT_TRUE(gpkgLayers(f, layers));
  EXPECT_EQ(layers, (TStrings{"Text_1", "rivers", "my_text", "odd"}));
}

TEST_F(GpkgTest, FilesThatAreNotGeoPackagesAndBounds) {
  KV_NEED_TOOL("sqlite3");
  const std::string plain = path("plain.sqlite");
  sql3GpkgRead(plain, "CREATE TABLE gpkg_geometry_columns (table_name TEXT); CREATE TABLE x (a);");
  const std::string emptyContents = path("empty.gpkg");
  sql3GpkgRead(emptyContents,
               "PRAGMA application_id = 1196444487; CREATE TABLE gpkg_contents (table_name "
               "TEXT, min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE); CREATE "
               "TABLE gpkg_geometry_columns (table_name TEXT, column_name TEXT, "
               "geometry_type_name TEXT, srs_id INTEGER);");
  const std::string junk = path("junk.gpkg");
  kvtest::writeFile(junk, std::string(3000, 'x'));
  struct {
    const char* id;
    std::string file;
    bool accepted;
    bool bounds;
    double box;
  } const cases[] = {{"file-1 application id 0", plain, false, true, -1},
                     {"file-2 empty catalogue", emptyContents, true, true, 0},
                     {"file-3 not a database", junk, false, true, -1},
                     {"file-4 missing", path("none.gpkg"), false, false, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TreadGpKg r;
    EXPECT_EQ(r.setname(c.file), c.accepted);
    EXPECT_EQ(r.TableCount(), 0u);
    double x1 = 7, y1 = 7, x2 = 7, y2 = 7;
    EXPECT_EQ(gpkgBounds(c.file, x1, y1, x2, y2), c.bounds);
    EXPECT_EQ(x1, c.box);
    EXPECT_EQ(y2, c.box);
    TgobArray g;
    EXPECT_FALSE(getGpkg(g, c.file));
  }
}

} // namespace
} // namespace kvgpkg

namespace kvgpkg {
namespace {

// Our own file cut at a sample of lengths: every reader fails or reads
// what is left, cleanly.
TEST_F(GpkgTest, CutFilesReadCleanly) {
  TgobArray g;
  g.getColumns().Add(ftString, "name");
  for (int i = 0; i < 40; ++i) {
    g.getItem(g.add(o_polyGon, TpolyXyValues{ring(5, 10.0 * i, 0)}))->setcol(0, "p");
    g.add(o_line, Txyvalues{{double(i), 0}, {double(i), 5}});
    g.add(o_text, Txyvalues{{double(i), 1}});
  }
  const std::string f = path("whole.gpkg");
  ASSERT_TRUE(writeGpkg(&g, 27700, f, false));
  const std::string bytes = kvtest::readFile(f);
  ASSERT_GT(bytes.size(), 4096u);
  for (size_t cut = 0; cut < bytes.size(); cut += cut < 200 ? 37 : 1024) {
    SCOPED_TRACE(cut);
    const std::string part = path("cut.gpkg");
    ASSERT_TRUE(kvtest::writeFile(part, bytes.substr(0, cut)));
    TreadGpKg r;
    TgobArray out;
    if (r.setname(part)) r.read(out);
    EXPECT_LE(out.count(), g.count());
    TGpkgLayerDirect d(part, "Polygon_1");
    TgobArray dg;
    d.read(dg, -1e9, -1e9, 1e9, 1e9);
    EXPECT_LE(dg.count(), 40);
    Tvml v;
    TgobArray vg;
    v.read(vg, part);
  }
}

} // namespace
} // namespace kvgpkg
