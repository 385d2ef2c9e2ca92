// CSV import of points and texts: the number rule and the coordinate
// notations, the column guesses, RFC 4180 fields, positions against OGR's
// CSV driver, lines without a position, the file read a block at a time,
// and export then import.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_csv.h"
#include "formats/r_csv_internal.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// The points "POINT (x y)" of ogrinfo's report, in feature order.
std::vector<std::pair<double, double>> csvTestOgrPoints(const std::string& out) {
  std::vector<std::pair<double, double>> pts;
  for (size_t at = out.find("POINT ("); at != std::string::npos; at = out.find("POINT (", at + 1)) {
    std::istringstream in(out.substr(at + 7));
    double x = 0, y = 0;
    in >> x >> y;
    pts.emplace_back(x, y);
  }
  return pts;
}

} // namespace

TEST(CsvImport, NumberRule) {
  struct Case {
    const char* id;
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"sep-1", "1,234.5", true, 1234.5},
      {"sep-2", "1.234,5", true, 1234.5},
      {"sep-3", "1,234", true, 1.234},
      {"sep-4", "12 345", true, 12345},
      {"lead-1", ".5", true, 0.5},
      {"lead-2", "-.5", true, -0.5},
      {"exp-1", "1e5", true, 1e5},
      {"exp-2", "1.5E-05", true, 1.5e-5},
      {"exp-3", "-2.5e3", true, -2500},
      {"sign-1", "+3", true, 3},
      {"sign-2", "-1.5", true, -1.5},
      {"deg-1",
       "51\xC2\xB0"
       "30'",
       true, 5130},
      {"bad-1", "-", false, 0},
      {"bad-2", "abc", false, 0},
      {"bad-3", "", false, 0},
      {"bad-4", "inf", false, 0},
      {"trim-1", "  42 ", true, 42},
      {"full-1", "530000.123456789", true, 530000.123456789},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    double v = -99;
    EXPECT_EQ(TGobCsv::strToDouble(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

TEST(CsvImport, CoordinateNotationsAndHemispheres) {
  struct Case {
    const char* id;
    int32_t format;
    const char* field;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"dmm-1", TGobCsv::nfDmm, "5130.6", true, 51.51},
      {"dmm-2", TGobCsv::nfDmm, "5130", false, 0},
      {"dmmss-1", TGobCsv::nfDmmss, "513036.0", true, 51.51},
      {"dmmss-2", TGobCsv::nfDmmss, "036.0", false, 0},
      {"colon-1", TGobCsv::nfColon, "51:30:36", true, 51.51},
      {"colon-2", TGobCsv::nfColon, "-1:30:00", true, -0.5},
      {"dash-1", TGobCsv::nfDash, "51-30-36", true, 51.51},
      {"blank-1", TGobCsv::nfBlank, "51 30 36", true, 51.51},
      {"other-1", 9, "51", false, 0},
  };
  TGobCsv imp(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    imp.numFormat = c.format;
    double v = 0;
    EXPECT_EQ(imp.readCoordinate(c.field, v), c.ok);
    if (c.ok) {
      EXPECT_NEAR(v, c.value, 1e-12);
    }
  }

  // Hemisphere columns negate: S for y; W, west and O for x.
  const std::string dir = kvtest::freshDir("csv-hem");
  ASSERT_TRUE(kvtest::writeFile(dir + "h.csv", "lon,ew,lat,ns\n1:30:00,W,51:30:36,S\n"
                                               "2:00:00,west,52:00:00,N\n3:00:00,O,1:0:0,\n"));
  TgobArray g;
  TGobCsv h(&g);
  ASSERT_TRUE(h.setFilename(dir + "h.csv"));
  h.xfield = "lon";
  h.yField = "lat";
  h.EWfield = "ew";
  h.NSfield = "ns";
  h.numFormat = TGobCsv::nfColon;
  ASSERT_TRUE(h.doImport());
  ASSERT_EQ(g.count(), 3);
  EXPECT_NEAR(g.getItem(0)->xy[0][0].x, -1.5, 1e-12);
  EXPECT_NEAR(g.getItem(0)->xy[0][0].y, -51.51, 1e-12);
  EXPECT_NEAR(g.getItem(1)->xy[0][0].x, -2, 1e-12);
  EXPECT_NEAR(g.getItem(1)->xy[0][0].y, 52, 1e-12);
  EXPECT_NEAR(g.getItem(2)->xy[0][0].x, -3, 1e-12);
}

TEST(CsvImport, ColumnGuesses) {
  struct Case {
    const char* id;
    const char* header;
    const char* x;
    const char* y;
    const char* caption;
    bool header1;
    bool valid;
  };
  const Case cases[] = {
      {"g-1", "Easting,Northing,Name", "easting", "northing", "name", true, true},
      {"g-2", "posx,posy,city", "posx", "posy", "", true, true},
      {"g-3", "city,x,y", "x", "y", "", true, true},
      {"g-4", "id,name,x,y", "x", "y", "id", true, true},
      {"g-5", "name,caption,x,y", "x", "y", "caption", true, true},
      {"g-6", "1.5,2.5", "", "", "", false, false},
  };
  const std::string dir = kvtest::freshDir("csv-guess");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + "g.csv", std::string(c.header) + "\r\n"));
    TGobCsv imp(nullptr);
    ASSERT_TRUE(imp.setFilename(dir + "g.csv"));
    EXPECT_EQ(imp.xfield, c.x);
    EXPECT_EQ(imp.yField, c.y);
    EXPECT_EQ(imp.captionField, c.caption);
    EXPECT_EQ(imp.firstLineIsHeader(), c.header1);
    EXPECT_EQ(imp.valid, c.valid);
  }
  TGobCsv imp(nullptr);
  ASSERT_TRUE(imp.setFilename(dir + "g.csv"));
  EXPECT_EQ(imp.fields, (TStrings{"A", "B"}));
  // a missing file is an error, not an empty import
  EXPECT_FALSE(imp.setFilename(dir + "none.csv"));
  EXPECT_NE(imp.err().find("no such file"), std::string::npos);
}

// Python's csv module writes the quoted commas, doubled quotes and line
// breaks; OGR's CSV driver reads the same file (and one that ogr2ogr wrote
// with GEOMETRY=AS_XY); ours must give OGR's positions and Python's values.
TEST(CsvImport, PositionsAndFieldsAgreeWithOgrAndPython) {
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("csv-ogr");
  const kvtest::ToolResult py = kvtest::runTool(
      {"python3", "-c",
       "import csv,sys\n"
       "w=csv.writer(open(sys.argv[1],'w',newline=''))\n"
       "w.writerow(['X','Y','name','note'])\n"
       "w.writerow(['530000.123456789','180000.987654321','Smith, J','said \"hi\"'])\n"
       "w.writerow(['412345.5','289012.25','two\\nlines','a,b,c'])\n"
       "w.writerow(['-1.5e2','2.5E+01','exp','plain'])\n"
       "w=csv.writer(open(sys.argv[2],'w',newline=''))\n"
       "w.writerow(['X','Y','name'])\n"
       "w.writerow(['-1.123456789','52.987654321','Ely \"Cathedral\"'])\n"
       "w.writerow(['-0.000012345','51.5','Lon, don'])\n",
       dir + "bng.csv", dir + "wgs.csv"});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  // ogr2ogr's own CSV: from a GeoJSON of two points in EPSG:4326
  ASSERT_TRUE(kvtest::writeFile(dir + "src.geojson",
                                R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"A, \"quoted\""},"geometry":{"type":"Point","coordinates":[-3.1234567891,55.9876543219]}},
{"type":"Feature","properties":{"name":"B\nnext"},"geometry":{"type":"Point","coordinates":[0.5,51.25]}}]})"));
  const kvtest::ToolResult conv = kvtest::runTool(
      {"ogr2ogr", "-f", "CSV", "-lco", "GEOMETRY=AS_XY", dir + "ogr.csv", dir + "src.geojson"});
  ASSERT_EQ(conv.exitCode, 0) << conv.err;
  // and in EPSG:27700, millimetres at national grid coordinates
  ASSERT_TRUE(kvtest::writeFile(dir + "bng.geojson",
                                R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"C, \"q\""},"geometry":{"type":"Point","coordinates":[530000.001,180000.002]}},
{"type":"Feature","properties":{"name":"D\nnext"},"geometry":{"type":"Point","coordinates":[123456.789,987654.321]}}]})"));
  const kvtest::ToolResult convBng =
      kvtest::runTool({"ogr2ogr", "-f", "CSV", "-lco", "GEOMETRY=AS_XY", "-a_srs", "EPSG:27700",
                       dir + "ogrbng.csv", dir + "bng.geojson"});
  ASSERT_EQ(convBng.exitCode, 0) << convBng.err;

  for (const char* name : {"bng.csv", "wgs.csv", "ogr.csv", "ogrbng.csv"}) {
    SCOPED_TRACE(name);
    const std::string file = dir + name;
    const kvtest::ToolResult info =
        kvtest::runTool({"ogrinfo", "-ro", "-al", "-oo", "X_POSSIBLE_NAMES=X", "-oo",
                         "Y_POSSIBLE_NAMES=Y", "-oo", "KEEP_GEOM_COLUMNS=NO", file});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const auto want = csvTestOgrPoints(info.out);
    TgobArray g;
    TGobCsv imp(&g);
    ASSERT_TRUE(imp.setFilename(file));
    ASSERT_TRUE(imp.doImport());
    ASSERT_EQ(size_t(g.count()), want.size());
    for (int32_t i = 0; i < g.count(); i++) {
      EXPECT_NEAR(g.getItem(i)->xy[0][0].x, want[size_t(i)].first, 1e-9) << i;
      EXPECT_NEAR(g.getItem(i)->xy[0][0].y, want[size_t(i)].second, 1e-9) << i;
    }
    EXPECT_EQ(imp.noPosition, 0);
  }

  TgobArray g;
  TGobCsv imp(&g);
  ASSERT_TRUE(imp.setFilename(dir + "bng.csv"));
  ASSERT_TRUE(imp.doImport());
  ASSERT_EQ(g.count(), 3);
  EXPECT_EQ(g.getItem(0)->getcol(col_caption), "Smith, J");
  EXPECT_EQ(g.getItem(0)->getcol(0), "said \"hi\"");
  EXPECT_EQ(g.getItem(1)->getcol(col_caption), "two\nlines");
  EXPECT_EQ(g.getItem(1)->getcol(0), "a,b,c");
  EXPECT_DOUBLE_EQ(g.getItem(2)->xy[0][0].x, -150);
  EXPECT_DOUBLE_EQ(g.getItem(2)->xy[0][0].y, 25);
}

TEST(CsvImport, LinesWithoutAPositionAreCountedAndReported) {
  const std::string dir = kvtest::freshDir("csv-nopos");
  std::string text = "x,y,name\n";
  for (int i = 0; i < 10000; i++)
    text += i % 25 == 3 ? "n/a,," + std::to_string(i) + "\n"
                        : std::to_string(i) + "," + std::to_string(i * 2) + ",p\n";
  text += "\n"; // a blank line is no data line
  ASSERT_TRUE(kvtest::writeFile(dir + "p.csv", text));
  TgobArray g;
  TGobCsv imp(&g);
  ASSERT_TRUE(imp.setFilename(dir + "p.csv"));
  ASSERT_TRUE(imp.doImport());
  EXPECT_EQ(g.count(), 9600);
  EXPECT_EQ(imp.noPosition, 400);
  EXPECT_EQ(imp.report, "400 of 10,000 lines have no position");
  // a short line keeps its attributes empty; a missing coordinate drops it
  ASSERT_TRUE(kvtest::writeFile(dir + "s.csv", "x,y,a,b\n1,2\n3\n"));
  ASSERT_TRUE(imp.setFilename(dir + "s.csv"));
  ASSERT_TRUE(imp.doImport());
  ASSERT_EQ(g.count(), 1);
  EXPECT_EQ(g.getItem(0)->getcol(1), "");
  EXPECT_EQ(imp.report, "1 of 2 lines have no position");
}

// A file of several megabytes gives its text's memory back while it is
// imported; a second import with other choices reads the file again and
// sees every record, quoted line breaks and doubled quotes included.
TEST(CsvImport, ALargeFileImportsTwiceWithTheSameRecords) {
  const std::string dir = kvtest::freshDir("csv-twice");
  std::string text = "x,y,name,note\n";
  constexpr int rows = 60000;
  for (int i = 0; i < rows; i++)
    text += std::to_string(i) + ".5," + std::to_string(i * 2) + ",n" + std::to_string(i) +
            ",\"say \"\"hi\"\"\nline " + std::to_string(i) + " of some length\"\n";
  ASSERT_GT(text.size(), size_t(3) << 20);
  ASSERT_TRUE(kvtest::writeFile(dir + "big.csv", text));
  TgobArray g;
  TGobCsv imp(&g);
  ASSERT_TRUE(imp.setFilename(dir + "big.csv"));
  EXPECT_EQ(imp.lineCount(), rows + 1);
  auto check = [&](const char* round) {
    ASSERT_EQ(g.count(), rows) << round;
    for (int i : {0, 1, rows / 2, rows - 1}) {
      Tgob* ob = g.getItem(i);
      ASSERT_NE(ob, nullptr) << round;
      EXPECT_EQ(ob->xy[0][0].x, i + 0.5) << round;
      EXPECT_EQ(ob->xy[0][0].y, i * 2.0) << round;
      EXPECT_EQ(ob->caption(), "n" + std::to_string(i)) << round;
      const int32_t note = g.columns().indexOf("note");
      ASSERT_GE(note, 0) << round;
      EXPECT_EQ(ob->getcol(note), "say \"hi\"\nline " + std::to_string(i) + " of some length")
          << round;
    }
  };
  ASSERT_TRUE(imp.doImport());
  check("first");
  imp.captionField.clear();
  ASSERT_TRUE(imp.doImport());
  ASSERT_EQ(g.count(), rows);
  EXPECT_EQ(g.getItem(rows - 1)->caption(), "");
  imp.captionField = "name";
  ASSERT_TRUE(imp.doImport());
  check("third");
}

// The file is read a block at a time: every split of a record by a block's
// end (a quoted line break, a doubled quote, CR LF, a character of several
// bytes or a UTF-16 surrogate pair cut in two) gives the records and the
// encoding that decoding and splitting the whole file gives, in every
// encoding. The text past the block's end alone decides a file without a
// mark to be Windows-1252.
TEST(CsvImport, BlockReadsGiveTheRecordsOfTheWholeText) {
  using csvtext::Tencoding;
  const std::string dir = kvtest::freshDir("csv-blocks");
  const std::string tail =
      "a,\"x\r\ny\"\r\nb, \"q\"\"r\" ,s\nc,\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\nd\r";
  const Tencoding encodings[] = {Tencoding::utf8, Tencoding::utf8bom, Tencoding::utf16le,
                                 Tencoding::utf16be, Tencoding::cp1252};
  int n = 0;
  for (Tencoding enc : encodings) {
    const bool wide = enc == Tencoding::utf16le || enc == Tencoding::utf16be;
    const size_t units = csvtext::kCsvReadBlockBytes / (wide ? 2 : 1);
    for (size_t pad = 0; pad < 40; pad++) {
      SCOPED_TRACE(std::to_string(int(enc)) + " pad " + std::to_string(pad));
      // the tail starts 40 characters before the first block's end, then nearer
      const std::string text = "x,y\n" + std::string(units - 46 + pad, 'p') + "\n" + tail;
      const std::string bytes = csvtext::encode(text, enc);
      const std::string file = dir + std::to_string(n++) + ".csv";
      ASSERT_TRUE(kvtest::writeFile(file, bytes));
      Tencoding want;
      const std::string whole = csvtext::decode(bytes, want);
      std::vector<std::string> records;
      for (size_t at = 0; at < whole.size();) {
        const size_t end = csvtext::skipRecord(whole, at);
        records.push_back(whole.substr(at, end - at));
        at = end;
      }
      ASSERT_EQ(records.size(), 6u);
      for (bool cp1252 : {false, want == Tencoding::cp1252}) {
        csvtext::TcsvFileReader in;
        std::string why;
        ASSERT_TRUE(in.open(file, cp1252, why)) << why;
        std::string_view r;
        size_t k = 0;
        for (; in.next(r); k++)
          if (cp1252 == (want == Tencoding::cp1252)) {
            ASSERT_LT(k, records.size());
            EXPECT_EQ(r, records[k]) << k;
          }
        EXPECT_FALSE(in.failed());
        EXPECT_EQ(k, records.size());
        EXPECT_EQ(in.encoding(), want);
        EXPECT_EQ(in.bytesRead(), bytes.size());
      }
    }
  }
}

// The import reads the file's encoding from the whole file and its fields
// through the blocks; an empty file has no line, a last line without a line
// break is a line, and a file gone or changed in encoding before the import
// is an error.
TEST(CsvImport, EncodingsAndTheEndsOfTheFile) {
  using csvtext::Tencoding;
  const std::string dir = kvtest::freshDir("csv-ends");
  std::string rows;
  for (int i = 0; rows.size() < csvtext::kCsvReadBlockBytes + 100; i++)
    rows += std::to_string(i) + "," + std::to_string(i * 2) + ",plain\n";
  const std::string big = "x,y,n\xC3\xA4me\n" + rows + "7,8,\"Caf\xC3\xA9\r\n\xE2\x82\xAC\"";
  const int bigRows = int(std::count(rows.begin(), rows.end(), '\n')) + 1;
  struct Case {
    const char* id;
    std::string bytes;
    int records; // lineCount, header included
    int objects; // -1: the import fails
  } cases[] = {
      {"utf8", csvtext::encode(big, Tencoding::utf8), bigRows + 1, bigRows},
      {"utf8bom", csvtext::encode(big, Tencoding::utf8bom), bigRows + 1, bigRows},
      {"utf16le", csvtext::encode(big, Tencoding::utf16le), bigRows + 1, bigRows},
      {"utf16be", csvtext::encode(big, Tencoding::utf16be), bigRows + 1, bigRows},
      {"cp1252", csvtext::encode(big, Tencoding::cp1252), bigRows + 1, bigRows},
      {"empty", "", 0, -1},
      {"mark only", "\xEF\xBB\xBF", 0, -1},
      {"header only", "x,y", 1, -1},
      {"no last break", "x,y\n1,2\n3,4", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string file = dir + c.id + ".csv";
    ASSERT_TRUE(kvtest::writeFile(file, c.bytes));
    TgobArray g;
    TGobCsv imp(&g);
    ASSERT_TRUE(imp.setFilename(file)) << imp.err();
    EXPECT_EQ(imp.lineCount(), c.records);
    if (c.objects < 0) {
      EXPECT_FALSE(imp.doImport());
      EXPECT_EQ(g.count(), 0);
      continue;
    }
    ASSERT_TRUE(imp.doImport()) << imp.err();
    ASSERT_EQ(g.count(), c.objects);
    EXPECT_EQ(g.getItem(c.objects - 1)->xy[0][0].x, c.records > 3 ? 7 : 3);
    if (c.records <= 3) continue;
    ASSERT_EQ(imp.fields.size(), 3u);
    EXPECT_EQ(imp.fields[2], "n\xC3\xA4me");
    EXPECT_EQ(g.getItem(0)->getcol(0), "plain");
    EXPECT_EQ(g.getItem(c.objects - 1)->getcol(0), "Caf\xC3\xA9\r\n\xE2\x82\xAC");
  }

  ASSERT_TRUE(kvtest::writeFile(dir + "gone.csv", "x,y\n1,2\n"));
  TgobArray g;
  TGobCsv imp(&g);
  ASSERT_TRUE(imp.setFilename(dir + "gone.csv"));
  std::filesystem::remove(dir + "gone.csv");
  EXPECT_FALSE(imp.doImport());
  EXPECT_NE(imp.err().find("no such file"), std::string::npos) << imp.err();
  // chosen as UTF-8, then rewritten in Windows-1252: no texts read wrongly
  ASSERT_TRUE(kvtest::writeFile(dir + "changed.csv", "x,y,n\n1,2,a\n"));
  ASSERT_TRUE(imp.setFilename(dir + "changed.csv"));
  ASSERT_TRUE(kvtest::writeFile(dir + "changed.csv", "x,y,n\n1,2,Caf\xE9\n"));
  EXPECT_FALSE(imp.doImport());
  EXPECT_EQ(g.count(), 0);
  EXPECT_NE(imp.err().find("has changed since it was chosen"), std::string::npos) << imp.err();
}

// The export's columns read back: captions with quotes, commas and line
// breaks (attribute values of drawings hold none), justifications, rotations and heights, positions
// to the 0.0005 m written, attribute values; Python's csv reads the header and the fields.
TEST(CsvImport, ExportThenImportKeepsPointsAndTexts) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("csv-trip");
  TgobArray g;
  g.addColumn("road", "", ftString);
  Tgob* p = g.getItem(g.addPoint(530000.1234, 180000.5678));
  p->setcol(col_caption, "Smith's \"Old\" Mill,\r\nNorth");
  p->setcol(0, "a, \"b\"");
  p->styleNumber = 4;
  Tgob* t = g.getItem(g.add(o_text, Txyvalues{{412345.25, 289012.75}, {412400, 289012.75}}));
  t->setcol(col_caption, "Hall");
  t->setcol(0, "x, \"y\"");
  t->setHjustify(2);
  t->setVjustify(8);
  t->textrotation = 12.5;
  t->textheight = 3.25;
  Tcsv out;
  ASSERT_TRUE(out.write(g, dir + "trip.csv"));

  const kvtest::ToolResult py =
      kvtest::runTool({"python3", "-c",
                       "import csv,sys\nr=list(csv.reader(open(sys.argv[1],newline='')))\n"
                       "print(r[0][:4]);print(repr(r[1][0]));print(repr(r[2][11]))",
                       dir + "trip.csv"});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out, "['caption', 'id', 'x', 'y']\n'Smith\\'s \"Old\" Mill,\\r\\nNorth'\n"
                    "'x, \"y\"'\n");

  TgobArray back;
  TGobCsv imp(&back);
  ASSERT_TRUE(imp.setFilename(dir + "trip.csv"));
  EXPECT_EQ(imp.xfield, "x");
  EXPECT_EQ(imp.captionField, "caption");
  imp.styleNumField = "style num";
  ASSERT_TRUE(imp.doImport());
  ASSERT_EQ(back.count(), 2);
  const Tgob* a = back.getItem(0);
  const Tgob* b = back.getItem(1);
  EXPECT_EQ(a->obType(), o_point);
  EXPECT_NEAR(a->xy[0][0].x, 530000.1234, 0.0005);
  EXPECT_NEAR(a->xy[0][0].y, 180000.5678, 0.0005);
  EXPECT_EQ(const_cast<Tgob*>(a)->getcol(col_caption), "Smith's \"Old\" Mill,\r\nNorth");
  EXPECT_EQ(a->styleNumber, 4);
  EXPECT_EQ(b->obType(), o_text);
  ASSERT_EQ(b->xy[0].size(), 2u);
  EXPECT_NEAR(b->xy[0][1].x, 412400, 0.0005);
  EXPECT_EQ(b->hJustify(), 2);
  EXPECT_EQ(b->fVjustify, 8);
  EXPECT_DOUBLE_EQ(b->textrotation.get(), 12.5);
  EXPECT_DOUBLE_EQ(b->textheight, 3.25);
  const int32_t road = back.columns().indexOf("road");
  ASSERT_GE(road, 0);
  EXPECT_EQ(const_cast<Tgob*>(a)->getcol(road), "a, \"b\"");
  EXPECT_EQ(const_cast<Tgob*>(b)->getcol(road), "x, \"y\"");

  // Longitude and latitude keep 8 decimals.
  TgobArray ll;
  ll.projectionDef = "Lat/Long (WGS84)";
  ll.addPoint(-1.123456789, 52.987654321);
  Tcsv llout;
  ASSERT_TRUE(llout.write(ll, dir + "ll.csv"));
  EXPECT_NE(kvtest::readFile(dir + "ll.csv").find("-1.12345679,52.98765432"), std::string::npos)
      << kvtest::readFile(dir + "ll.csv");
}

// A three-word column gives positions only through the address service, which
// one import asks at most 1,000 times, once an address, after one question
// naming the count, and off the importing thread.
TEST(CsvImport, ThreeWordAddressesAreLookedUpAtMostAThousandTimes) {
  const std::string dir = kvtest::freshDir("csv-w3w");
  ASSERT_TRUE(kvtest::writeFile(dir + "w.csv",
                                "name,words\na,one.two.three\nb,no.such.place\nc,one.two.three\n"));
  TgobArray g;
  TGobCsv imp(&g);
  ASSERT_TRUE(imp.setFilename(dir + "w.csv"));
  imp.w3wField = "words";
  imp.projType = 101; // longitude and latitude
  std::atomic<int> asked{0}, onThisThread{0};
  const std::thread::id importer = std::this_thread::get_id();
  imp.wordsToPosition = [&](const std::string& w, double& lng, double& lat) {
    asked++;
    if (std::this_thread::get_id() == importer) onThisThread++;
    if (w != "one.two.three") return false;
    lng = -1.5, lat = 52.25;
    return true;
  };
  TStrings questions;
  bool yes = false;
  imp.ask = [&](const std::string& q) {
    questions.push_back(q);
    return yes;
  };
  EXPECT_FALSE(imp.doImport());
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(g.count(), 0);
  EXPECT_EQ(
      questions,
      TStrings{"Send 2 three-word addresses to the what3words service to find their positions?"});
  EXPECT_NE(imp.err().find("answered no"), std::string::npos) << imp.err();
  yes = true;
  ASSERT_TRUE(imp.doImport()) << imp.err();
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(onThisThread, 0);
  ASSERT_EQ(g.count(), 2);
  for (int32_t i = 0; i < 2; i++) {
    EXPECT_NEAR(g.getItem(i)->xy[0][0].x, -1.5, 1e-9);
    EXPECT_NEAR(g.getItem(i)->xy[0][0].y, 52.25, 1e-9);
  }
  EXPECT_EQ(imp.report, "1 of 3 lines have no position");

  std::string many = "words\n";
  for (int i = 0; i < 1001; i++) many += "w" + std::to_string(i) + ".b.c\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "many.csv", many));
  ASSERT_TRUE(imp.setFilename(dir + "many.csv"));
  imp.w3wField = "words";
  asked = 0;
  EXPECT_FALSE(imp.doImport());
  EXPECT_EQ(asked, 0);
  EXPECT_NE(imp.err().find("1,001 three-word addresses; at most 1,000"), std::string::npos)
      << imp.err();
}
