// The apply-style dialog: tabs only for the kinds selected, "Apply" enabled
// by the first pick, each style written the way the style choice reads it
// back, and the close cross cancelling. The style library's list is stood in
// for by a list of two styles per kind.
#include "drawing/r_Data.h"
#include "layers/ui/r_applyStyle.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

// Two styles of every kind: numbered 10012 and named "12", and 7 named "Oak".
class AsFakeList : public TstylePickList {
public:
  explicit AsFakeList(Tcontrol* owner) : box(new TZQcontrol(owner)) {
    numbered.UserStyleNum = 10012;
    numbered.name = "12";
    named.UserStyleNum = 7;
    named.name = "Oak";
  }
  Tcontrol* control() override { return box; }
  void setKind(int32_t k) override { kind = k; }
  int32_t index() const override { return at; }
  void setIndex(int32_t i) override { at = i; }
  TmicroLibraryItem* current() override { return at == 0 ? &numbered : at == 1 ? &named : nullptr; }
  bool getwith(int32_t) override { return false; }
  void switchFilter() override {}
  int32_t count() const override { return rows; }
  // The user picks a row.
  void pick(int32_t i) {
    at = i;
    if (onChange) onChange();
  }
  TZQcontrol* box;
  TmicroLibraryItem numbered, named;
  int32_t kind = 0, at = -1;
  int32_t rows = -1; // the rows it says it lists
};

struct AsInstall {
  AsInstall() {
    makeStylePickList = [this](Tcontrol* owner, TmicroStyle*) {
      auto l = std::make_unique<AsFakeList>(owner);
      last = l.get();
      return std::unique_ptr<TstylePickList>(std::move(l));
    };
  }
  ~AsInstall() { makeStylePickList = nullptr; }
  AsFakeList* last = nullptr;
};

// A selection of objects of the kinds given.
void asFill(TgobArray& g, const std::vector<int32_t>& kinds) {
  for (int32_t k : kinds) g.add(k, Txyvalues{{0, 0}, {1, 0}, {1, 1}, {0, 0}});
}

} // namespace

using ApplyStyleTest = kvpage::PageTest;

// Only lines: no tabs, the line styles at once, "Apply" enabled by the
// first pick. Polygons and points: the tabs "polygons" then "points".
TEST_F(ApplyStyleTest, TabsOnlyForTheKindsSelected) {
  AsInstall fake;
  TstyleChoice sc;
  {
    TgobArray g;
    asFill(g, {o_line, o_line});
    TapplyStyle2 d;
    d.setSc(&sc);
    d.setG(&g);
    d.doPreShow();
    EXPECT_EQ(d.tabs, nullptr);
    EXPECT_EQ(fake.last->kind, o_line);
    EXPECT_FALSE(d.okbut->ffenabled);
    fake.last->pick(1);
    EXPECT_TRUE(d.okbut->ffenabled);
    EXPECT_EQ(d.lineIndex, 1);
    EXPECT_EQ(d.p[1], &fake.last->named);
  }
  TgobArray g;
  asFill(g, {o_point, o_polyGon, o_point, o_text + 100});
  TapplyStyle2 d;
  d.setSc(&sc);
  d.setG(&g);
  d.doPreShow();
  ASSERT_NE(d.tabs, nullptr);
  EXPECT_EQ(d.tabs->names(), (std::vector<std::string>{"polygons", "points"}));
  EXPECT_EQ(d.obType(), o_polyGon);
  EXPECT_EQ(fake.last->kind, o_polyGon);
  // Each kind keeps its own position while the user switches tabs.
  fake.last->pick(0);
  d.tabs->setid(o_point);
  EXPECT_EQ(fake.last->kind, o_point);
  EXPECT_EQ(fake.last->index(), -1);
  d.tabs->setid(o_polyGon);
  EXPECT_EQ(fake.last->index(), 0);
}

// What each object receives by the choice's option and attribute; only the
// kinds with a chosen style change.
TEST_F(ApplyStyleTest, ApplyWritesTheWayTheChoiceReadsBack) {
  AsInstall fake;
  struct Case {
    const char* id;
    int32_t option, field;
    int32_t pick; // 0 the style numbered 10012 named "12", 1 the style 7 "Oak"
    int32_t col;  // the column read back from the polygon
    const char* want;
  };
  const Case cases[] = {
      {"number", style_stylenumber, 3, 0, col_stylenum, "12"},
      {"datanum style", style_datanum, col_stylenum, 1, col_stylenum, "7"},
      {"datanum caption", style_datanum, col_caption, 0, col_caption, "12"},
      {"datanum id", style_datanum, col_id, 1, col_id, "7"},
      {"datanum column", style_datanum, 2, 0, 2, "12"},
      {"dataname digits", style_dataname, col_stylenum, 0, col_stylenum, "12"},
      {"dataname letters", style_dataname, col_stylenum, 1, col_stylenum, "3"},
      {"dataname caption", style_dataname, col_caption, 1, col_caption, "Oak"},
      {"dataname id", style_dataname, col_id, 1, col_id, "Oak"},
      {"dataname column", style_dataname, 0, 1, 0, "Oak"},
      {"link without table", style_datanum, 1002, 0, 2, ""},
      {"one style", style_one, col_stylenum, 0, col_stylenum, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    asFill(g, {o_polyGon, o_point});
    for (int32_t i = 0; i < 2; ++i) g.getItem(i)->setcol(col_stylenum, "3");
    TstyleChoice sc;
    sc.option = c.option;
    sc.fieldid = c.field;
    TapplyStyle2 d;
    d.setSc(&sc);
    d.setG(&g);
    d.doPreShow();
    fake.last->pick(c.pick); // the polygons' tab is selected first
    d.apply();
    EXPECT_EQ(g.getItem(0)->getcol(c.col), c.want);
    EXPECT_EQ(g.getItem(1)->getcol(col_stylenum), "3"); // the points: no style chosen
  }
}

// The close cross ends the dialog with Cancel.
TEST_F(ApplyStyleTest, CloseCrossCancels) {
  AsInstall fake;
  TstyleChoice sc;
  TgobArray g;
  asFill(g, {o_line});
  TapplyStyle2 d;
  d.setSc(&sc);
  d.setG(&g);
  d.onShow = [&](Tform& f) {
    const TPoint c{(d.closeBox.left + d.closeBox.right) / 2,
                   (d.closeBox.top + d.closeBox.bottom) / 2};
    kvui::move(f, c.x, c.y);
    kvui::click(f, c.x, c.y);
  };
  EXPECT_EQ(d.execute(10, 10), mrCancel);
}

// A list that offers nothing says why in its place, and "Apply" stays off:
// no style set, no style of the kind in the set, none through the filter.
// With polygons and lines selected each tab says its own.
TEST_F(ApplyStyleTest, AnEmptyListSaysWhyAndApplyStaysOff) {
  AsInstall fake;
  TmicroStyle lineStyles{""}, polygonStyles{""};
  lineStyles.library().add(o_line);
  polygonStyles.library().add(o_polyGon);
  struct Case {
    const char* id;
    TmicroStyle* engine;
    int32_t rows; // what the list says it lists
    const char* note;
  } const cases[] = {
      {"empty-1 no style set", nullptr, -1, "There is no style set to choose a style from."},
      {"empty-2 no style of the kind", &lineStyles, 0, "The style set has no polygon styles."},
      {"empty-3 none through the filter", &polygonStyles, 0,
       "No polygon style matches the filter."},
      {"empty-4 styles listed", &polygonStyles, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TstyleChoice sc;
    TgobArray g;
    asFill(g, {o_polyGon});
    TapplyStyle2 d;
    d.setSc(&sc);
    d.setms(c.engine);
    ASSERT_NE(fake.last, nullptr);
    fake.last->rows = c.rows;
    d.setG(&g);
    d.doPreShow();
    EXPECT_EQ(d.emptyNote, c.note);
    EXPECT_EQ(fake.last->box->Visible(), d.emptyNote.empty()) << "the note shows in its place";
    EXPECT_FALSE(d.okbut->ffenabled);
  }
  TstyleChoice sc;
  TgobArray g;
  asFill(g, {o_polyGon, o_line});
  TapplyStyle2 d;
  d.setSc(&sc);
  d.setms(&lineStyles);
  fake.last->rows = 1;
  d.setG(&g);
  d.doPreShow();
  ASSERT_NE(d.tabs, nullptr);
  EXPECT_EQ(d.emptyNote, "The style set has no polygon styles.");
  d.SetType(o_line);
  EXPECT_EQ(d.emptyNote, "");
  EXPECT_TRUE(fake.last->box->Visible());
}
