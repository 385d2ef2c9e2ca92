// Attribute export: CSV tables judged by Python's csv module and by ogrinfo,
// row choice, the column export, and the dBase and drawing-file writers
// reached through their hooks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct Export : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
    dir = kvtest::freshDir("export");
  }
  void TearDown() override { exportHooks = TexportHooks{}; }
  std::string dir;
};

Txyvalues exportRing(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

// A drawing with every kind of row the table export writes.
void fill(TgobArray& g) {
  g.addColumn("name", "", ftString);
  g.addColumn("count", "", ftInteger);
  g.addColumn("h", "", ftDouble, 1);
  Tgob* p = g.a[size_t(g.addPoint(1, 2))];
  p->fcaption = "two\nlines";
  p->fid = "A\"1";
  p->getDataList() = {"", "", ""};
  p->setcol(0, "Oak, old");
  p->setcol(1, "1,5");
  p->setcol(2, "2.25");
  Tgob* l = g.a[size_t(g.add(o_line, Txyvalues{{0, 0}, {3, 4}}))];
  l->fcaption = "l";
  l->styleNumber = 3;
  l->getDataList() = {"say \"hi\""};
  g.a[size_t(g.add(o_polyGon, exportRing(0, 0, 100, 100)))]->fcaption = "p";
  Tgob* m = g.a[size_t(g.add())];
  m->setType(o_multipolygon);
  m->polyxy = {{exportRing(0, 0, 1, 1)}};
  g.a[size_t(g.add(o_text, Txyvalues{{5, 5}}))]->fcaption = "t";
}

// The system's Python (quicker to start than a user's wrapper), else the one on PATH.
std::string python() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The rows of a CSV file as Python's csv module reads them, one line of
// fields joined by '|' per row.
std::string pythonRows(const std::string& file) {
  const auto r = kvtest::runTool({python(), "-c",
                                  "import csv,sys\n"
                                  "with open(sys.argv[1], newline='') as f:\n"
                                  "  for row in csv.reader(f, strict=True): print('|'.join(row))\n",
                                  file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

} // namespace

TEST_F(Export, tableToCsvParsesAsWritten) {
  KV_NEED_TOOL("python3");
  TgobArray g;
  fill(g);
  const std::string file = dir + "table.csv";
  ASSERT_TRUE(g.SaveAttributes(file, true, false));
  const std::string expected =
      "object type|caption|id|metres2|hectares|length|style number|name|count|h\n"
      "point|two|lines|A\"1|0|0|0|0|Oak, old|1,5|2.25\n"
      "line|l||0|0|5.00|3|say \"hi\"||\n"
      "polygon|p||10000.00|1.00|400.00|0||0|0\n"
      "unknown|||0|0|0|0||0|0\n"
      "text|t||0|0|0|0||0|0\n";
  EXPECT_EQ(pythonRows(file), expected);
  const std::string bytes = kvtest::readFile(file);
  EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")),
            "object type,caption,id,metres2,hectares,length,style number,\"name\",\"count\",\"h\"");
  EXPECT_NE(bytes.find("\r\npoint,\"two|lines\",\"A\"\"1\",0,0,0,0,\"Oak, old\",\"1,5\",2.25\r\n"),
            std::string::npos);
}

TEST_F(Export, tableToCsvOpensInOgrinfo) {
  KV_NEED_TOOL("ogrinfo");
  TgobArray g;
  fill(g);
  const std::string file = dir + "table.csv";
  ASSERT_TRUE(g.SaveAttributes(file, true, false));
  const auto r = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream in(r.out);
  std::string line;
  std::vector<std::string> names, counts, captions;
  while (std::getline(in, line)) {
    auto value = [&](const std::string& key) {
      const std::string head = "  " + key + " (String) = ";
      return line.rfind(head, 0) == 0 ? line.substr(head.size()) : std::string("\x01");
    };
    if (std::string v = value("name"); v != "\x01") names.push_back(v);
    if (std::string v = value("count"); v != "\x01") counts.push_back(v);
    if (std::string v = value("caption"); v != "\x01") captions.push_back(v);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"two|lines", "l", "p", "", "t"}));
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "Oak, old");
  EXPECT_EQ(names[1], "say \"hi\"");
  EXPECT_EQ(counts[0], "1,5");
}

TEST_F(Export, rowChoiceAndRefusals) {
  KV_NEED_TOOL("python3");
  TgobArray g;
  fill(g);
  const std::string file = dir + "rows.csv";
  ASSERT_TRUE(g.SaveAttributes(file, false, true, TiList{3, 1}));
  EXPECT_EQ(pythonRows(file), "name|count|h\n|0|0\nsay \"hi\"||\n");
  g.a[2]->state = gob_select;
  ASSERT_TRUE(g.SaveAttributes(file, false, true));
  EXPECT_EQ(pythonRows(file), "name|count|h\n|0|0\n");

  TgobArray bare;
  bare.addPoint(1, 1);
  EXPECT_FALSE(bare.SaveAttributes(dir + "none.csv", false, false));
  EXPECT_FALSE(os.FileExists(dir + "none.csv"));
  EXPECT_TRUE(bare.SaveAttributes(dir + "t.txt", true, false));
  EXPECT_FALSE(os.FileExists(dir + "t.txt"));
  EXPECT_FALSE(bare.SaveAttributes(dir + "t.dbf", true, false));
  EXPECT_NE(bare.err().find("no dBase writer"), std::string::npos);
  EXPECT_FALSE(bare.SaveAttributes(dir + "missing/t.csv", true, false));
}

TEST_F(Export, tableToDbfThroughTheWriter) {
  TgobArray g;
  fill(g);
  std::vector<TexportHooks::Field> fields;
  std::vector<TStrings> rows;
  exportHooks.saveDbf = [&](const std::string&, const std::vector<TexportHooks::Field>& f,
                            const std::vector<TStrings>& r, bool) {
    fields = f;
    rows = r;
    return true;
  };
  ASSERT_TRUE(g.SaveAttributes(dir + "t.dbf", true, false));
  ASSERT_EQ(fields.size(), 10u);
  EXPECT_EQ(fields[3].name, "METRES2");
  EXPECT_EQ(fields[3].decimals, 2);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2][3], "10000.00");
  EXPECT_EQ(rows[3][0], ""); // a multipolygon has no type word
  EXPECT_EQ(rows[0][9], "2.3");
}

TEST_F(Export, columnExport) {
  KV_NEED_TOOL("python3");
  TgobArray g;
  fill(g);
  g.addColumn("caption", "", ftString);
  const std::string file = dir + "cols.csv";
  ASSERT_TRUE(g.SaveAttributes(file, TiList{col_seedx, col_seedy, 2, 2, col_caption, 3, -50}));
  const std::string rows = pythonRows(file);
  EXPECT_EQ(rows.substr(0, rows.find('\n')), "seed x|seed y|h|caption");
  EXPECT_NE(rows.find("\n1.00|2.00|2.3|two|lines\n"), std::string::npos);

  TgobArray* written = nullptr;
  std::string seedy;
  exportHooks.saveDra = [&](TgobArray& out, const std::string&) {
    written = &out;
    seedy = out.a[2]->getcol(out.getColumns().indexOf("SEEDY_M"));
    EXPECT_EQ(out.getColumns().getcount(), 3);
    EXPECT_EQ(out.getcount(), 5);
    EXPECT_EQ(out.a[2]->getDataList()[0], "50.000");
    return true;
  };
  ASSERT_TRUE(g.SaveAttributes(dir + "cols.dra", TiList{col_seedy, col_seedx, 2}));
  EXPECT_NE(written, nullptr);
  EXPECT_EQ(seedy, "50.000");
  exportHooks.saveDra = nullptr;
  EXPECT_FALSE(g.SaveAttributes(dir + "cols.dra", TiList{col_seedy}));
}
