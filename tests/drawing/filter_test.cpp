// TgobFilter: criteria lines and programmatic conditions over a small
// drawing, value lists, selection and inversion, and the result drawing.
#include <gtest/gtest.h>

#include "drawing/r_DataFilter.h"
#include "foundation/r_base.h"

using namespace korvane;

namespace {

struct Filter : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
    g.addColumn("tree", "", ftString);
    g.addColumn("count", "", ftInteger);
    g.addColumn("h", "", ftDouble);
    g.addColumn("ok", "", ftBoolean);
    struct Row {
      const char* caption;
      int32_t style;
      const char* tree;
      const char* count;
      const char* h;
      const char* ok;
    } rows[] = {
        {"Oak lane", 0, "Oak", "3", "1.234", "yes"}, // 0
        {"oak hill", 5, "Ash", "abc", "2.5", "no"},  // 1
        {"Elm", 7, "Elm", "10", "1.5", "y"},         // 2
        {"Oaks", 12, "Oak,Ash", "-1", "", ""},       // 3
    };
    for (const Row& r : rows) {
      Tgob& ob = *g.a[size_t(g.addPoint(1, 1))];
      ob.fcaption = r.caption;
      ob.styleNumber = r.style;
      ob.getDataList() = {r.tree, r.count, r.h, r.ok};
    }
  }
  TiList run(const TStrings& lines, bool selectionOnly = false, bool invert = false) {
    TgobFilter f(&g);
    f.selectionOnly = selectionOnly;
    f.invert = invert;
    f.setFilter(lines);
    f.search();
    return f.selected;
  }
  TgobArray g;
};

} // namespace

TEST_F(Filter, criteriaLines) {
  struct Case {
    const char* id;
    TStrings lines;
    TiList passing;
  } cases[] = {
      {"none", {}, {0, 1, 2, 3}},
      {"like-quoted", {"caption=LIKE 'Oak'"}, {0, 3}},
      {"like-lower", {"caption=LIKE oak"}, {1}},
      {"style-ge", {"style number=>= 5"}, {1, 2, 3}},
      {"style-no-blank", {"style number=5"}, {0}},
      {"text-list-equal", {"tree== Oak,Ash"}, {0, 1}},
      {"text-list-not-equal", {"tree=<> Oak,Ash"}, {2, 3}},
      {"text-equal-stored-comma", {"tree== 'Oak,Ash'"}, {0, 1}},
      {"float-rounded", {"h== 1.23"}, {0}},
      {"float-lt", {"h=< 1.5"}, {0, 3}},
      {"integer-nonnumber", {"count== 0"}, {1}},
      {"integer-list", {"COUNT== 3,10"}, {0, 2}},
      {"boolean", {"ok== yes"}, {0, 2}},
      {"boolean-gt-passes", {"ok=> yes"}, {0, 1, 2, 3}},
      {"unknown-column", {"nothing== 1"}, {0, 1, 2, 3}},
      {"two-conditions", {"caption=LIKE Oak", "style number=< 10"}, {0}},
      {"object-type", {"object type== 1"}, {0, 1, 2, 3}},
      {"empty-contains", {"tree=LIKE "}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(run(c.lines), c.passing);
  }
}

TEST_F(Filter, selectionAndInversion) {
  g.a[1]->state = gob_select;
  g.a[2]->state = gob_select;
  EXPECT_EQ(run({}, true), (TiList{1, 2}));
  EXPECT_EQ(run({}, false, true), TiList{});
  EXPECT_EQ(run({}, true, true), (TiList{0, 3}));
  EXPECT_EQ(run({"style number=>= 5"}, true), (TiList{1, 2}));

  TgobFilter f(&g);
  f.setFilter({"caption=LIKE Oak"});
  ASSERT_TRUE(f.search());
  EXPECT_EQ(f.selG->getcount(), 2);
  EXPECT_EQ(f.selG->a[1], g.a[3]);
  EXPECT_FALSE(f.selG->owned);
  f.SelectSelection();
  EXPECT_EQ(g.a[0]->state, gob_select);
  EXPECT_EQ(g.a[1]->state, gob_normal);
  f.setAll(col_caption, "set");
  EXPECT_EQ(g.a[3]->fcaption, "set");
  TgobArray copy;
  f.saveSelection(copy);
  EXPECT_EQ(copy.getcount(), 2);
  f.delete_(0);
  EXPECT_EQ(g.getcount(), 3);
  EXPECT_EQ(f.selected, TiList{2});
  f.setG(&g);
  EXPECT_EQ(f.selected, (TiList{0, 1, 2}));
}

TEST_F(Filter, conditionsAndDelimiters) {
  TgobFilter f(&g);
  TfilterItem* it = f.add(col_area);
  EXPECT_EQ(it->ftType, ftFloat);
  EXPECT_EQ(it->delimiter, ',');
  it->op = f_numeric_greater;
  it->dValue = -1;
  EXPECT_TRUE(f.search());
  EXPECT_EQ(f.add(col_caption)->ftType, ftString);
  EXPECT_EQ(f.add(col_serial)->ftType, ftInteger);

  os.decimalseparator = ",";
  os.thousandseparator = ".";
  TfilterItem h(&g, 2);
  EXPECT_EQ(h.delimiter, ';');
  h.strValue = "1,5;2,5";
  EXPECT_FALSE(h.passes(*g.a[0]));
  EXPECT_TRUE(h.passes(*g.a[1]));
  EXPECT_TRUE(h.passes(*g.a[2]));
  os.decimalseparator = ".";
  os.thousandseparator = ",";
  TfilterItem dot(&g, 2);
  dot.strValue = "1.5,2.5";
  EXPECT_TRUE(dot.passes(*g.a[2]));
  dot.strValue = ",1.23";
  dot.op = f_not_equal;
  EXPECT_FALSE(dot.passes(*g.a[0]));
  EXPECT_TRUE(dot.passes(*g.a[1]));
}

// Order and lookups over the passing objects: sorts by numbers and by text
// (stable both ways), the text fallback, minimum and maximum, finding and
// selecting by value, and the unique values of a column.
TEST_F(Filter, sortsAndLookupsOverThePassingObjects) {
  TgobFilter f(&g);
  const struct {
    const char* id;
    int32_t column;
    bool ascending;
    int form; // 3: asNumbers given true, 2: by type, 1: ascending by type
    TiList order;
  } sorts[] = {
      {"sort-1 style descending", col_stylenum, false, 2, {3, 2, 1, 0}},
      {"sort-2 float ascending", 2, true, 2, {3, 0, 2, 1}}, // the empty value reads 0
      {"sort-3 caption text", col_caption, true, 1, {2, 1, 0, 3}},
      {"sort-4 integer, abc is 0", 1, true, 2, {3, 1, 0, 2}},
      {"sort-5 text as numbers falls back", 0, true, 3, {1, 2, 0, 3}},
      {"sort-6 caption descending", col_caption, false, 2, {3, 0, 1, 2}},
  };
  for (const auto& c : sorts) {
    SCOPED_TRACE(c.id);
    f.clear();
    if (c.form == 3)
      f.Sort(c.column, c.ascending, true);
    else if (c.form == 2)
      f.Sort(c.column, c.ascending);
    else
      f.Sort(c.column);
    EXPECT_EQ(f.selected, c.order);
    ASSERT_EQ(f.selG->a.size(), c.order.size());
    for (size_t k = 0; k < c.order.size(); ++k) EXPECT_EQ(f.selG->a[k], g.a[size_t(c.order[k])]);
  }
  // equal keys keep their order in both directions
  g.a[1]->styleNumber = 7;
  f.clear();
  f.Sort(col_stylenum, false);
  EXPECT_EQ(f.selected, (TiList{3, 1, 2, 0}));
  g.a[1]->styleNumber = 5;

  double lo = 1, hi = 1;
  f.clear();
  f.getMinMax(col_stylenum, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 12);
  f.setFilter({"style number=>= 5"});
  ASSERT_TRUE(f.search());
  f.getMinMax(2, lo, hi);
  EXPECT_DOUBLE_EQ(lo, 0);
  EXPECT_DOUBLE_EQ(hi, 2.5);
  f.getMinMax(0, lo, hi); // text column
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);

  EXPECT_EQ(f.findRow(0, "Oak"), 0); // the whole drawing, not only the passing objects
  EXPECT_EQ(f.findRow(col_caption, "Elm"), 2);
  EXPECT_EQ(f.findRow(0, "oak"), -1);
  f.selectRows(0, {"Oak", "Elm"});
  EXPECT_EQ(f.selected, (TiList{0, 2}));
  ASSERT_EQ(f.selG->a.size(), 2u);
  EXPECT_EQ(f.selG->a[1], g.a[2]);

  TStrings values;
  f.clear();
  f.getUniqueValues(0, values);
  EXPECT_EQ(values, (TStrings{"Ash", "Elm", "Oak", "Oak,Ash"}));
  f.getUniqueValues(col_stylenum, values);
  EXPECT_EQ(values, (TStrings{"0", "5", "7", "12"}));
  f.setFilter({"style number=< 10"});
  f.search();
  f.getUniqueValues(2, values);
  EXPECT_EQ(values, (TStrings{"1.230", "1.500", "2.500"}));
  f.getUniqueValues(1, values); // "abc" is no number: text order
  EXPECT_EQ(values, (TStrings{"10", "3", "abc"}));
  // whole numbers beyond the 64-bit range stay whole
  g.a[0]->getDataList()[1] = "80000000000000000000000000000000000";
  g.a[1]->getDataList()[1] = "3";
  f.getUniqueValues(1, values);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], "3");
  EXPECT_EQ(values[2].find('.'), std::string::npos) << values[2];
}
