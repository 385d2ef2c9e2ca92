// TlayerReport: rows per style name and type with counts, areas and
// lengths, the row lists and their type, and the CSV read back by python3's
// csv module.
#include "layers/r_layerReport.h"

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"

namespace korvane {
namespace {

struct LayerReport : ::testing::Test {
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("layerreport");
    // Styles by style number: 1 and 2 named with commas and quotes, 3 unnamed.
    styles[0].name = "Fields, \"arable\"";
    styles[0].UserStyleNum = 11;
    styles[0].notes = "crops, \"mostly\" wheat";
    styles[1].name = "Roads";
    styles[1].UserStyleNum = 22;
    choice.styleName = [this](Tgob& ob, TmicroLibraryItem*& mli) {
      mli = ob.styleNumber >= 1 && ob.styleNumber <= 2 ? &styles[ob.styleNumber - 1] : nullptr;
      return mli ? mli->name : std::string();
    };
  }
  Tgob& add(TgobArray& g, int32_t type, const Txyvalues& xy, int32_t style) {
    Tgob& ob = *g.getItem(g.add(type, xy));
    ob.styleNumber = style;
    return ob;
  }
  std::string dir;
  TmicroLibraryItem styles[2];
  TreportStyleChoice choice;
};

// Rows and totals of a small layer of two files.
TEST_F(LayerReport, CountsAreasAndLengthsPerStyleAndType) {
  TgobArray a, b;
  add(a, o_polyGon, {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, 1); // 10,000 m2
  add(a, o_polyGon, {{0, 0}, {0, 100}, {123.456789, 100}, {123.456789, 0}, {0, 0}}, 2);
  add(a, o_line, {{0, 0}, {3, 4}}, 2);
  add(b, o_line, {{10, 0}, {10, 12.5}}, 2);
  add(b, o_polyGon, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 1);
  add(b, o_polyGon, {{0, 0}, {0, 10}, {10, 10}, {0, 0}}, 9); // unnamed
  add(b, o_line, {{0, 0}, {1, 0}}, 9);                       // unnamed
  add(b, o_text, {{5, 5}}, 9);
  int events = 0;
  TlayerReport r;
  r.onUpdate = [&](TzqObject* sender) { events += sender == &r; };
  r.process({&a, &b}, &choice);
  EXPECT_EQ(events, 1);

  struct Row {
    const char* name;
    int32_t type, cnt;
    double area, length;
  };
  const Row want[] = {
      {"Fields, \"arable\"", o_polyGon, 2, 10100, 0},
      {"Roads", o_polyGon, 1, 12345.6789, 0},
      {"Roads", o_line, 2, 0, 17.5},
      {"unnamed", o_polyGon, 1, 50, 0},
      {"unnamed", o_line, 1, 0, 1},
      {"unnamed", o_text, 1, 0, 0},
  };
  ASSERT_EQ(r.count(), 6);
  for (int32_t i = 0; i < r.count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.getItem(i)->name, want[i].name);
    EXPECT_EQ(r.getItem(i)->obType, want[i].type);
    EXPECT_EQ(r.getItem(i)->cnt, want[i].cnt);
    EXPECT_NEAR(r.getItem(i)->area, want[i].area, 1e-6);
    EXPECT_NEAR(r.getItem(i)->linelength, want[i].length, 1e-9);
  }
  EXPECT_EQ(r.getItem(0)->mli, &styles[0]);
  EXPECT_EQ(r.getItem(3)->mli, nullptr);
  ASSERT_EQ(r.polys.size(), 3u);
  EXPECT_EQ(r.polys[1].second, r.getItem(1));
  EXPECT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.textObs.size(), 1u);
  EXPECT_EQ(r.getObType(), 999);

  // The CSV read back by python3's csv module, one row a line, fields by '|'.
  const std::string csv = dir + "report.csv";
  ASSERT_TRUE(r.saveAs(csv)) << r.err();
  KV_NEED_TOOL("python3");
  const auto py =
      kvtest::runTool({"python3", "-c",
                       "import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline='')): "
                       "print('|'.join(row))",
                       csv});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out, "type|name|style_number|notes|count|hectares|length\n"
                    "polygon|Fields, \"arable\"|11|crops, \"mostly\" wheat|2|1.010|0.000000\n"
                    "polygon|Roads|22||1|1.235|0.000000\n"
                    "line|Roads|22||2|0.000|17.500000\n"
                    "polygon|unnamed|0||1|0.005|0.000000\n"
                    "line|unnamed|0||1|0.000|1.000000\n"
                    "text|unnamed|0||1|0.000|0.000000\n");
  EXPECT_NE(kvtest::readFile(csv).find("length\r\npolygon,\"Fields, \"\"arable\"\"\",11,"),
            std::string::npos)
      << "CR LF lines, quotes doubled";
}

TEST_F(LayerReport, RowTypesAndEmptyLayers) {
  TgobArray multi;
  Tgob& m = add(multi, o_polyGon, {{0, 0}, {0, 10}, {10, 10}, {0, 0}}, 1);
  m.fobtype = o_multipolygon;
  TlayerReport r;
  r.process(multi, choice);
  EXPECT_EQ(r.count(), 1);
  EXPECT_EQ(r.getItem(0)->area, 0) << "multi-part objects add no area";
  EXPECT_EQ(r.getObType(), 0);

  TgobArray lines;
  add(lines, o_line, {{0, 0}, {0, 1}}, 1);
  r.process(lines, choice);
  EXPECT_EQ(r.getObType(), o_line);

  int events = 0;
  r.onUpdate = [&](TzqObject*) { ++events; };
  r.process({&lines}, nullptr);
  EXPECT_EQ(r.count(), 0);
  r.process({}, &choice);
  EXPECT_EQ(events, 0) << "a layer without files or style choice raises nothing";
  TgobArray empty;
  r.process({&empty}, &choice);
  EXPECT_EQ(events, 1);
  const std::string csv = dir + "empty.csv";
  ASSERT_TRUE(r.saveAs(csv));
  EXPECT_EQ(kvtest::readFile(csv), "type,name,style_number,notes,count,hectares,length\r\n");
  EXPECT_FALSE(r.saveAs(dir + "no/such/folder.csv"));

  r.process({&lines}, &choice);
  add(lines, o_line, {{0, 0}, {0, 2}}, 1);
  r.refresh();
  EXPECT_EQ(r.getItem(0)->cnt, 2);
  EXPECT_DOUBLE_EQ(r.getItem(0)->linelength, 3);
}

} // namespace
} // namespace korvane
