// Selection criteria on a shapefile made by ogr2ogr, each selection judged by
// the rows ogrinfo finds for the same condition; and the criteria file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "formats/r_shp.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_selCriteria.h"
#include "selection/ui/r_selPage.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

std::string selCritRun(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string selCritQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The fidx values of the rows ogrinfo finds.
std::set<int32_t> selCritOgr(const std::string& shp, const std::string& where, bool sqlite) {
  const std::string sql = "SELECT fidx FROM t WHERE " + where;
  const std::string out =
      selCritRun("ogrinfo -ro -q " + selCritQuote(shp) + " -sql " + selCritQuote(sql) +
                 (sqlite ? " -dialect SQLite" : "") + " 2>&1");
  std::set<int32_t> ids;
  static const std::regex re("fidx \\([A-Za-z0-9]+\\) = (-?[0-9]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator();
       ++it)
    ids.insert(std::stoi((*it)[1]));
  return ids;
}

// A square of side `s` metres at column k.
std::string selCritSquare(int k, double s) {
  const double x = k * 1000.0;
  char b[256];
  snprintf(b, sizeof b, "\"POLYGON ((%g 0,%g %g,%g %g,%g 0,%g 0))\"", x, x, s, x + s, s, x + s, x);
  return b;
}

class SelCriteria : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    os.decimalseparator = ".";
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 300, 700);
    page = new TselPage2(form.get(), nullptr);
    page->SetBounds(0, 0, 300, 700);
  }
  void TearDown() override { os.decimalseparator = "."; }
  // Binds the page to the drawing as its live layer.
  void bind(TgobArray& drawing) {
    page->clearLayer();
    page->fLive = &drawing;
    page->setlayer("live");
  }
  std::set<int32_t> selected() {
    std::set<int32_t> ids;
    for (Tgob* ob : page->getsel()->a) ids.insert(g.IndexOf(ob));
    return ids;
  }
  TgobSelectPage2& criteria() { return *page->gsp; }
  TgobArray g;
  std::unique_ptr<Tform> form;
  TselPage2* page = nullptr;
};

TEST_F(SelCriteria, EachSelectionIsWhatOgrinfoFindsForTheSameCondition) {
  if (!kvtest::haveTool("ogr2ogr") || !kvtest::haveTool("ogrinfo"))
    GTEST_SKIP() << "needs GDAL's ogr2ogr and ogrinfo";
  const std::string dir = kvtest::freshDir("selcrit");
  // Captions, exact 10,000 m2 areas, truth texts and floats. Text columns
  // of OGR's SQLite dialect compare without case: = and IN compare hex().
  struct Row {
    const char* name;
    double side;
    const char* flag;
    const char* val;
    int n;
  };
  const Row rows[] = {
      {"Wood", 100, "Yes", "1.5", 1},   {"wood", 100, "TRUE", "2.5", 2}, {"A", 50, "1", "3.25", 3},
      {"B", 200, "y", "1.5", 4},        {"A,B", 100, "T", "0", 3},       {"", 10, "no", "2.5", 6},
      {"Woodland", 150, "no", "-1", 7},
  };
  std::string csv = "fidx,WKT,name,flag,val,n\n";
  for (int i = 0; i < int(std::size(rows)); ++i)
    csv += std::to_string(i) + "," + selCritSquare(i, rows[i].side) + ",\"" + rows[i].name + "\"," +
           rows[i].flag + "," + rows[i].val + "," + std::to_string(rows[i].n) + "\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", csv));
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csvt", "Integer,WKT,String,String,Real,Integer\n"));
  const std::string shp = dir + "t.shp";
  selCritRun(
      "ogr2ogr -f 'ESRI Shapefile' " + selCritQuote(shp) + " " + selCritQuote(dir + "t.csv") +
      " -nln t -lco ENCODING=UTF-8 -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO 2>&1");
  TReadShp reader;
  ASSERT_TRUE(reader.Read(g, shp)) << reader.err();
  ASSERT_EQ(g.count(), int32_t(std::size(rows)));
  Tcolumns& cols = g.getColumns();
  const int32_t name = cols.indexOf("name"), flag = cols.indexOf("flag"), val = cols.indexOf("val"),
                n = cols.indexOf("n"), fidx = cols.indexOf("fidx");
  ASSERT_TRUE(name >= 0 && flag >= 0 && val >= 0 && n >= 0 && fidx >= 0);
  cols.getitem(flag)->settype(ftBoolean);
  // The records keep their order: fidx i is object i, and the caption is the name.
  for (int32_t i = 0; i < g.count(); ++i) {
    ASSERT_EQ(g.getItem(i)->getcol(fidx), std::to_string(i));
    g.getItem(i)->fcaption = g.getItem(i)->getcol(name);
  }
  ASSERT_EQ(cols.getitem(val)->datatype(), ftFloat);
  ASSERT_EQ(cols.getitem(n)->datatype(), ftInteger);
  bind(g);

  struct Case {
    const char* id;
    int32_t column;
    int32_t op;
    const char* value;
    int32_t option;
    const char* where;
    bool sqlite;
  };
  const Case cases[] = {
      {"caption-eq", col_caption, f_equal, "Wood", 0, "hex(name) = hex('Wood')", true},
      {"caption-case", col_caption, f_equal, "wood", 0, "hex(name) = hex('wood')", true},
      {"caption-empty", col_caption, f_equal, "", 0, "hex(name) = ''", true},
      {"contains-empty", col_caption, f_contains, "", 0, "0", true},
      {"contains", col_caption, f_contains, "ood", 0, "instr(name, 'ood') > 0", true},
      {"list", col_caption, f_equal, "A, B", 0, "hex(name) IN (hex('A'), hex('B'))", true},
      {"list-not", col_caption, f_not_equal, "A, B", 0, "hex(name) NOT IN (hex('A'), hex('B'))",
       true},
      {"contains-comma", col_caption, f_contains, "A,B", 0, "instr(name, 'A,B') > 0", true},
      {"attr-text", name, f_equal, "Woodland", 0, "hex(name) = hex('Woodland')", true},
      {"hectares-1", col_hectares, f_equal, "1", 0, "OGR_GEOM_AREA = 10000", false},
      {"area-gt", col_area, f_numeric_greater, "10000", 0, "OGR_GEOM_AREA > 10000", false},
      {"area-ge", col_area, f_numeric_greater_or_equal, "10000", 0, "OGR_GEOM_AREA >= 10000",
       false},
      {"float-list", val, f_equal, "1.5, 2.5", 0, "val IN (1.5, 2.5)", true},
      {"float-lt", val, f_numeric_lesser, "1.5", 0, "val < 1.5", true},
      {"int-ne", n, f_not_equal, "3", 0, "n <> 3", true},
      {"int-le", n, f_numeric_lesser_or_equal, "3", 0, "n <= 3", true},
      {"bool-yes", flag, f_equal, "", 1, "lower(flag) IN ('yes', 'true', '1', 'y', 't')", true},
      {"bool-not-yes", flag, f_not_equal, "", 1,
       "lower(flag) NOT IN ('yes', 'true', '1', 'y', 't')", true},
      {"type-polygon", col_obtype, f_equal, "1,2,3", o_polyGon, "1", true},
      {"type-line", col_obtype, f_equal, "", o_line, "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    criteria().clear();
    TgobSelectItem* row = criteria().addCriterion();
    ASSERT_NE(row, nullptr);
    row->setValue(c.value);
    row->chooseColumn(c.column);
    row->setOperator(c.op);
    row->setOption(c.option);
    ASSERT_TRUE(criteria().refreshSelection()) << criteria().lastError;
    const std::set<int32_t> want = selCritOgr(shp, c.where, c.sqlite);
    EXPECT_EQ(selected(), want);
  }
  // The first object of a row stays the layer's, with its place and uid.
  for (int32_t i = 0; i < g.count(); ++i) {
    EXPECT_EQ(g.getItem(i)->index, i);
    EXPECT_EQ(g.getItem(i)->state, gob_normal);
  }

  // While "," is the decimal separator, ";" separates the items of a float list.
  os.decimalseparator = ",";
  criteria().clear();
  TgobSelectItem* row = criteria().addCriterion();
  row->chooseColumn(val);
  row->setValue("1,5;2,5");
  ASSERT_TRUE(criteria().refreshSelection()) << criteria().lastError;
  EXPECT_EQ(selected(), selCritOgr(shp, "val IN (1.5, 2.5)", true));
}

// A number column's value that is no number keeps the map from being
// evaluated by a guess: "1O0" is not 0, and the selection stays as it was.
TEST_F(SelCriteria, NumberValuesThatAreNoNumberAreMarkedAndNotEvaluated) {
  for (double side : {50.0, 100.0, 200.0}) {
    const double s = side;
    g.add(o_polyGon, Txyvalues{{0, 0}, {0, s}, {s, s}, {s, 0}, {0, 0}});
  }
  bind(g);
  TgobSelectItem* row = criteria().addCriterion();
  row->chooseColumn(col_area);
  row->setOperator(f_numeric_greater);
  row->setValue("5000");
  ASSERT_TRUE(criteria().refreshSelection());
  EXPECT_EQ(selected(), (std::set<int32_t>{1, 2}));
  for (const char* bad : {"1O0", "", "abc", "1.5, x"}) {
    SCOPED_TRACE(bad);
    row->setValue(bad);
    EXPECT_NE(row->problem(), "");
    EXPECT_FALSE(criteria().refreshSelection());
    EXPECT_EQ(selected(), (std::set<int32_t>{1, 2}));
    EXPECT_TRUE(criteria().refreshBut->enabled());
  }
  row->setValue("20000");
  EXPECT_EQ(row->problem(), "");
  EXPECT_TRUE(criteria().refreshSelection());
  EXPECT_EQ(selected(), (std::set<int32_t>{2}));
}

// The criteria section's cases: manual sets, invert, "select all", files.
TEST_F(SelCriteria, ManualSetInvertSelectAllAndTheirCountLines) {
  for (int i = 0; i < 6; ++i) {
    const int32_t k =
        g.add(o_polyGon, Txyvalues{{0.0 + i, 0}, {0.0 + i, 1}, {1.0 + i, 1}, {0.0 + i, 0}});
    g.getItem(k)->styleNumber = i % 3;
  }
  bind(g);
  std::vector<uint32_t> uids;
  for (Tgob* ob : g.a) uids.push_back(ob->uid);
  TgobArray picked;
  picked.owned = false;
  auto pick = [&](std::initializer_list<int> which) {
    picked.a.clear();
    for (int i : which) picked.a.push_back(g.getItem(i));
    page->setmanual(&picked);
  };
  struct Case {
    const char* id;
    std::vector<int> manual;
    bool invert;
    int styleAbove; // -1: no criterion
    std::set<int32_t> want;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"nothing", {}, false, -1, {}, {}},
      {"invert-empty", {}, true, -1, {}, {}},
      {"manual", {4, 1}, false, -1, {4, 1}, {"2 manually selected objects from a total of 6"}},
      {"invert-manual",
       {0, 1},
       true,
       -1,
       {2, 3, 4, 5},
       {"4 manually selected objects from a total of 6"}},
      {"manual-criterion",
       {0, 1, 2},
       false,
       0,
       {1, 2},
       {"3 manually selected objects from a total of 6",
        "2 objects selected from the sub-set of 3"}},
      {"criterion", {}, false, 1, {2, 5}, {"2 objects selected from a total of 6"}},
      {"one-manual", {3}, false, -1, {3}, {"1 manually selected object from a total of 6"}},
      {"one-criterion",
       {0, 1, 2},
       false,
       1,
       {2},
       {"3 manually selected objects from a total of 6",
        "1 object selected from the sub-set of 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    page->clearSelection();
    if (!c.manual.empty()) {
      picked.a.clear();
      for (int i : c.manual) picked.a.push_back(g.getItem(i));
      page->setmanual(&picked);
    }
    if (c.styleAbove >= 0) {
      TgobSelectItem* row = criteria().addCriterion();
      row->setOperator(f_numeric_greater);
      row->setValue(std::to_string(c.styleAbove));
    }
    criteria().invertBox->setchecked(c.invert);
    ASSERT_TRUE(criteria().refreshSelection());
    EXPECT_EQ(selected(), c.want);
    EXPECT_EQ(criteria().countLines(), c.lines);
    if (c.manual.size() == 2 && !c.invert) {
      // Picking order is kept without criteria.
      ASSERT_EQ(page->getsel()->count(), 2);
      EXPECT_EQ(page->getsel()->a[0], g.getItem(4));
    }
  }
  // "select all", then a criterion: among the whole layer.
  page->clearSelection();
  criteria().command(8, 8, "", 0, 0);
  EXPECT_EQ(page->getsel()->count(), 6);
  TgobSelectItem* row = criteria().addCriterion();
  row->setValue("2");
  ASSERT_TRUE(criteria().refreshSelection());
  EXPECT_EQ(selected(), (std::set<int32_t>{2, 5}));
  // Every evaluation leaves the layer's objects in their places.
  for (int32_t i = 0; i < g.count(); ++i) {
    EXPECT_EQ(g.getItem(i)->index, i);
    EXPECT_EQ(g.getItem(i)->uid, uids[size_t(i)]);
  }
  (void)pick;
}

// Criteria files: Python's configparser reads the sections and keys; an
// inverted file reloads ticked; floats are stored with "."; a column the
// drawing lacks is shown by its name and selects nothing; a missing or empty
// file keeps the criteria; more than 200 are refused.
TEST_F(SelCriteria, CriteriaFilesRoundTripAndHostileFilesKeepTheCriteria) {
  const std::string dir = kvtest::freshDir("selcritfile");
  g.addColumn("a", "", ftString);
  g.addColumn("b", "", ftString);
  g.addColumn("size", "", ftFloat);
  g.addColumn("d", "", ftString);
  for (int i = 0; i < 4; ++i) {
    const int32_t k = g.addPoint(i, i);
    g.getItem(k)->setcol(3, i % 2 ? "x" : "y");
    g.getItem(k)->setcol(2, i == 1 ? "1.5" : "4");
  }
  bind(g);
  os.decimalseparator = ",";
  TgobSelectItem* r1 = criteria().addCriterion();
  r1->chooseColumn(3);
  r1->setValue("x");
  TgobSelectItem* r2 = criteria().addCriterion();
  r2->chooseColumn(2);
  r2->setOperator(f_numeric_lesser);
  r2->setValue("1,5");
  criteria().invertBox->setchecked(true);
  const std::string file = dir + "four.criteria";
  ASSERT_TRUE(criteria().saveFile(file)) << criteria().lastError;

  if (kvtest::haveTool("python3")) {
    const std::string py =
        "import configparser,sys\n"
        "c=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
        "print(c['settings']['invert'], c['settings']['decimal separator'])\n"
        "for s in ('criterion 1','criterion 2'):\n"
        "  print(s, c[s]['column index'], c[s]['column name'], c[s]['operator'], c[s]['value'])\n";
    ASSERT_TRUE(kvtest::writeFile(dir + "read.py", py));
    EXPECT_EQ(selCritRun("python3 " + dir + "read.py " + file),
              "yes .\ncriterion 1 3 d 4 x\ncriterion 2 2 size 13 1.5\n");
  }

  // Read back where "." is the separator: the same number.
  os.decimalseparator = ".";
  criteria().clear();
  ASSERT_TRUE(criteria().loadFile(file)) << criteria().lastError;
  ASSERT_EQ(criteria().a.size(), 2u);
  EXPECT_TRUE(criteria().inverted());
  EXPECT_EQ(criteria().a[1]->valueText(), "1.5");
  EXPECT_EQ(criteria().a[1]->chosenOperator(), f_numeric_lesser);
  // Inverted: not (d = x and size < 1.5), which is every object.
  EXPECT_EQ(selected(), (std::set<int32_t>{0, 1, 2, 3}));

  // Hostile and empty files keep the criteria the user had.
  ASSERT_TRUE(kvtest::writeFile(dir + "none.criteria", "[settings]\ninvert=yes\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "junk.criteria", std::string("\x00\x01zz", 4)));
  std::string many;
  for (int i = 1; i <= 201; ++i) many += "[criterion " + std::to_string(i) + "]\ncolumn index=-2\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "many.criteria", many));
  for (const char* bad : {"missing.criteria", "none.criteria", "junk.criteria", "many.criteria"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(criteria().loadFile(dir + bad));
    EXPECT_NE(criteria().lastError, "");
    EXPECT_EQ(criteria().a.size(), 2u);
    EXPECT_EQ(criteria().a[0]->valueText(), "x");
  }

  // A file for the four-column drawing on a two-column one: the missing
  // column is shown by name and takes no part.
  TgobArray two;
  two.addColumn("a", "", ftString);
  two.addColumn("b", "", ftString);
  for (int i = 0; i < 3; ++i) two.addPoint(i, 0);
  page->clearLayer();
  EXPECT_TRUE(criteria().a.empty());
  page->fLive = &two;
  page->setlayer("live");
  ASSERT_TRUE(criteria().loadFile(file));
  ASSERT_EQ(criteria().a.size(), 2u);
  EXPECT_EQ(criteria().a[0]->missingName, "d");
  EXPECT_NE(criteria().a[0]->problem().find("\"d\""), std::string::npos);
  EXPECT_EQ(criteria().a[1]->missingName, "size");
  // Inverted, no usable criterion and no manual set: nothing.
  EXPECT_EQ(page->getsel()->count(), 0);
  // A file without a "settings" section reloads unticked.
  ASSERT_TRUE(
      kvtest::writeFile(dir + "plain.criteria", "[criterion 1]\ncolumn index=-3\noption=6\n"));
  ASSERT_TRUE(criteria().loadFile(dir + "plain.criteria"));
  EXPECT_FALSE(criteria().inverted());
  EXPECT_FALSE(criteria().a[0]->operatorShown());
  EXPECT_EQ(criteria().a[0]->chosenOption(), o_polyGon);
}

} // namespace
