// CSV export of drawings: the short and text forms byte for byte, quoting
// read back by Python's csv module, and a failed write leaving the old file.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "coords/r_LL.h"
#include "formats/r_csv.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(Csv, ShortAndTextForms) {
  const std::string dir = kvtest::freshDir("csv-forms");
  struct Case {
    const char* id;
    bool withText;
    const char* expected;
  };
  const Case cases[] = {
      {"short", false,
       "\"caption\",\"id\",\"x\",\"y\",\"style num\",\"road\",\"n\"\r\n"
       "\"A\",\"\",1.500,2.000,0,\"New Street\",12\r\n"
       "\"B\",\"b7\",3.000,4.250,5,\"a,b\",\r\n"},
      {"text", true,
       "\"caption\",\"id\",\"x\",\"y\",\"txt_x2\",\"txt_y2\",\"style num\",\"txt_hjust\","
       "\"txt_vjust\",\"txt_rot\",\"txt_ht\",\"road\",\"n\"\r\n"
       "\"A\",\"\",1.500,2.000,1.500,2.000,0,\"\",\"\",0,0,\"New Street\",12\r\n"
       "\"B\",\"b7\",3.000,4.250,3.000,4.250,5,\"\",\"\",0,0,\"a,b\",\r\n"
       "\"Hall\",\"\",10.000,20.000,30.000,20.000,0,\"centre\",\"bottom\",12.50,3.00,,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    g.addColumn("road", "", 0);
    g.addColumn("n", "", 0);
    Tgob* a = g.getItem(g.addPoint(1.5, 2));
    a->setcol(col_caption, "A");
    a->setcol(0, "New Street");
    a->setcol(1, "12");
    Tgob* b = g.getItem(g.addPoint(3, 4.25));
    b->setcol(col_caption, "B");
    b->setcol(col_id, "b7");
    b->setcol(0, "a,b");
    b->styleNumber = 5;
    if (c.withText) {
      Tgob* t = g.getItem(g.add(o_text, Txyvalues{{10, 20}, {30, 20}}));
      t->setcol(col_caption, "Hall");
      t->fHjustify = 6;
      t->fVjustify = 8;
      t->textrotation = 12.5;
      t->textheight = 3;
    }
    Tcsv csv;
    const std::string file = dir + c.id + ".csv";
    ASSERT_TRUE(csv.write(g, file));
    EXPECT_EQ(kvtest::readFile(file), c.expected);
  }

  // An empty drawing writes the header alone.
  TgobArray empty;
  Tcsv csv;
  ASSERT_TRUE(csv.write(empty, dir + "empty.csv"));
  EXPECT_EQ(kvtest::readFile(dir + "empty.csv"),
            "\"caption\",\"id\",\"x\",\"y\",\"style num\"\r\n");
}

TEST(Csv, QuotesAreDoubledAndAFailedWriteKeepsTheOldFile) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("csv-quotes");
  TgobArray g;
  g.addColumn("note", "", 0);
  Tgob* a = g.getItem(g.addPoint(1, 2));
  a->setcol(col_caption, "Smith's \"Old\" Mill, North");
  a->setcol(0, "said \"no\"");
  Tcsv csv;
  ASSERT_TRUE(csv.write(g, dir + "q.csv"));
  const kvtest::ToolResult r =
      kvtest::runTool({"python3", "-c",
                       "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                       "print(len(rows));print(rows[1][0]);print(rows[1][5]);print(len(rows[1]))",
                       dir + "q.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2\nSmith's \"Old\" Mill, North\nsaid \"no\"\n6\n");

  // A folder that does not exist: false with the cause; nothing left behind.
  EXPECT_FALSE(csv.write(g, dir + "missing/q.csv"));
  EXPECT_NE(csv.err().find("cannot write"), std::string::npos);

  // A link planted at the name a working file once had is never written
  // through, and a write that fails midway (a file-size limit) keeps the
  // file already there whole, with nothing left beside it.
  ASSERT_TRUE(kvtest::writeFile(dir + "victim", "keep"));
  std::filesystem::create_symlink(dir + "victim", dir + "old.csv.part");
  ASSERT_TRUE(kvtest::writeFile(dir + "old.csv", "old"));
  ASSERT_TRUE(csv.write(g, dir + "old.csv")) << csv.err();
  EXPECT_EQ(kvtest::readFile(dir + "victim"), "keep");
  EXPECT_NE(kvtest::readFile(dir + "old.csv").find("Mill"), std::string::npos);
  const std::string written = kvtest::readFile(dir + "old.csv");
  for (int i = 0; i < 2000; i++) g.getItem(g.addPoint(i, i))->setcol(0, std::string(40, 'n'));
  const bool ok = kvtest::underFileSizeLimit(8192, [&] { return csv.write(g, dir + "old.csv"); });
  EXPECT_FALSE(ok);
  EXPECT_NE(csv.err().find("File too large"), std::string::npos) << csv.err();
  EXPECT_EQ(kvtest::readFile(dir + "old.csv"), written);
  const auto files = std::distance(std::filesystem::directory_iterator(dir),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(files, 4) << "q.csv, old.csv, the victim and the link only";
}

// The three-word column: every object's address is asked for at the
// position its line gives (in the text form a line's first point and a
// text's anchor), once, after one question naming the count, off the
// writing thread; a no writes nothing.
TEST(Csv, ThreeWordAddressesAreAskedAtTheWrittenPositions) {
  const std::string dir = kvtest::freshDir("csv-words");
  TgobArray g;
  g.addPoint(-1.5, 52);
  g.add(o_line, Txyvalues{{-2, 51}, {-2.5, 51.5}});
  Tgob* t = g.getItem(g.add(o_text, Txyvalues{{-3, 50}, {-3.5, 50}}));
  t->setcol(col_caption, "Hall");
  Tcsv csv;
  csv.projType = p_latlong;
  std::atomic<int> onThisThread{0};
  const std::thread::id writer = std::this_thread::get_id();
  std::mutex m;
  std::vector<std::pair<double, double>> asked;
  csv.threeWords = [&](double lng, double lat) {
    if (std::this_thread::get_id() == writer) onThisThread++;
    std::lock_guard<std::mutex> hold(m);
    asked.emplace_back(lng, lat);
    return "w" + std::to_string(int(-lng * 10)) + ".b.c";
  };
  TStrings questions;
  bool yes = false;
  csv.ask = [&](const std::string& q) {
    questions.push_back(q);
    return yes;
  };
  const std::string file = dir + "w.csv";
  EXPECT_FALSE(csv.write(g, file));
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("3 objects"), std::string::npos) << questions[0];
  yes = true;
  ASSERT_TRUE(csv.write(g, file)) << csv.err();
  EXPECT_EQ(onThisThread, 0);
  EXPECT_EQ(asked, (std::vector<std::pair<double, double>>{{-1.5, 52}, {-2, 51}, {-3, 50}}));
  const std::string text = kvtest::readFile(file);
  for (const char* w : {"\"w15.b.c\"", "\"w20.b.c\"", "\"w30.b.c\""})
    EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
}

// Values GDAL reads back as the drawing holds them: dates in every form a
// drawing holds as ISO 8601, whole numbers past 32 bits, reals of 15
// significant digits in a column showing 2 decimals, and nulls.
TEST(Csv, ValuesReadInOgrAsTheDrawingHoldsThem) {
  KV_NEED_TOOL("ogrinfo");
  createOs();
  const std::string dir = kvtest::freshDir("csv-ogr");
  struct Case {
    const char* id;
    const char* when;
    const char* stamp;
    const char* big;
    const char* real;
    const char* ogrWhen; // as ogrinfo shows each
    const char* ogrStamp;
    const char* written; // the when cell as written
  };
  const Case cases[] = {
      {"month-name", "2024 February 29", "2024-02-29 13:45:00", "12345678901234",
       "-333.374485596333", "2024/02/29", "2024/02/29 13:45:00", "2024-02-29"},
      {"day-first", "29/02/2024", "2024/02/29T06:07:08Z", "-99999999999999", "0.1", "2024/02/29",
       "2024/02/29 06:07:08", "2024-02-29"},
      {"slashes", "1999/12/31", "1999-12-31", "7", "123456789.012345", "1999/12/31",
       "1999/12/31 00:00:00", "1999-12-31"},
      {"nulls", "", "", "", "", "(null)", "(null)", ""},
      {"not-a-date", "2023 February 29", "", "1", "1", "(null)", "(null)", "\"2023 February 29\""},
  };
  TgobArray g;
  Tcolumns& cols = g.getColumns();
  cols.Add(ftDate, "when");
  cols.Add(ftDateTime, "stamp");
  cols.Add(ftInteger, "big");
  cols.Add(ftFloat, "h")->decplaces = 2;
  for (const Case& c : cases) {
    Tgob* ob = g.getItem(g.addPoint(451000.125, 206000.5));
    ob->setcol(0, c.when);
    ob->setcol(1, c.stamp);
    ob->setcol(2, c.big);
    ob->setcol(3, c.real);
  }
  Tcsv csv;
  ASSERT_TRUE(csv.write(g, dir + "v.csv")) << csv.err();
  const std::string text = kvtest::readFile(dir + "v.csv");
  const auto r =
      kvtest::runTool({"ogrinfo", "-ro", "-al", "-oo", "AUTODETECT_TYPE=YES", "-oo",
                       "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y", dir + "v.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // one feature's lines a block
  std::vector<std::string> features;
  for (size_t at = r.out.find("OGRFeature("); at != std::string::npos;) {
    const size_t next = r.out.find("OGRFeature(", at + 1);
    features.push_back(r.out.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  ASSERT_EQ(features.size(), std::size(cases)) << r.out;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.id);
    const std::string& f = features[k];
    EXPECT_NE(text.find("\r\n\"\",\"\",451000.125,206000.500,0," + std::string(c.written)),
              std::string::npos)
        << text;
    if (k == std::size(cases) - 1) continue; // a text no date makes the column no date column
    auto has = [&](const std::string& field, const std::string& type, const std::string& v) {
      const std::string line = "  " + field + " (" + type + ") = " + v + "\n";
      if (v == "(null)")
        EXPECT_TRUE(f.find(line) != std::string::npos ||
                    f.find("  " + field + " (") == std::string::npos)
            << f;
      else
        EXPECT_NE(f.find(line), std::string::npos) << line << f;
    };
    has("big", "Integer64", *c.big ? c.big : "(null)");
    has("h", "Real", *c.real ? c.real : "(null)");
    has("x", "Real", "451000.125");
  }
  // Without the text that is no date, every column takes its type in GDAL.
  g.delete_(g.getcount() - 1);
  ASSERT_TRUE(csv.write(g, dir + "d.csv")) << csv.err();
  const auto d =
      kvtest::runTool({"ogrinfo", "-ro", "-al", "-oo", "AUTODETECT_TYPE=YES", "-oo",
                       "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y", dir + "d.csv"});
  for (const Case& c : cases) {
    if (std::string(c.id) == "not-a-date" || !*c.when) continue;
    SCOPED_TRACE(c.id);
    EXPECT_NE(d.out.find("  when (Date) = " + std::string(c.ogrWhen) + "\n"), std::string::npos)
        << d.out;
    EXPECT_NE(d.out.find("  stamp (DateTime) = " + std::string(c.ogrStamp) + "\n"),
              std::string::npos)
        << d.out;
  }
}

// Degrees get 8 decimals when the caller names a longitude and latitude
// system, whatever the drawing's own projection says.
TEST(Csv, DegreesOfTheCallersSystemGetEightDecimals) {
  const std::string dir = kvtest::freshDir("csv-degrees");
  TgobArray g;
  g.addPoint(-3.123456789, 51.987654321);
  Tcsv csv;
  csv.degrees = true;
  ASSERT_TRUE(csv.write(g, dir + "ll.csv"));
  EXPECT_NE(kvtest::readFile(dir + "ll.csv").find(",-3.12345679,51.98765432,"), std::string::npos);
}
