// The criteria selection page on the window layer's test desktop: what its
// rows, the hand-picked set and invert select (as the objects' states and
// getall), scrolling through its rows, and that no evaluation renumbers the
// drawing's objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_gobSelectPage.h"
#include "selection/ui/r_selCriteria.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

// Ten squares 10 wide, 20 apart along x; captions "a" (even) and "b"
// (odd), style numbers 0, 1, 2, 0, ...; index and uid 100 + slot, so that
// a renumbering shows.
class GobSelectPage : public kvui::VclTest {
public:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    for (int i = 0; i < 10; ++i) {
      const double x = 20.0 * i;
      const int32_t k =
          g.add(o_polyGon, Txyvalues{{x, 0}, {x, 10}, {x + 10, 10}, {x + 10, 0}, {x, 0}});
      Tgob* ob = g.getItem(k);
      ob->fcaption = i % 2 ? "b" : "a";
      ob->styleNumber = i % 3;
    }
    for (int32_t i = 0; i < g.count(); ++i) {
      g.getItem(i)->index = 100 + i;
      g.getItem(i)->uid = 100 + i;
    }
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 320, 600);
    page = new TgobSelectPage(form.get());
    page->SetBounds(0, 0, 320, 600);
    page->setg(&g);
    form->Show();
  }
  std::set<int> selected() {
    std::set<int> s;
    for (int32_t i = 0; i < g.count(); ++i)
      if (g.getItem(i)->state == gob_select) s.insert(i);
    return s;
  }
  // A box over squares first..last.
  void box(int first, int last, bool replace) {
    page->manualSelect(1, Txyvalues{{20.0 * first - 1, -1}, {20.0 * last + 11, 11}}, 0, 0.5,
                       replace);
  }
  void click(double x, bool replace) { page->manualSelect(0, Txyvalues{{x, 5}}, 0, 0.5, replace); }
  TgobSelectItem* criterion(int32_t column, int32_t op, const std::string& value) {
    TgobSelectItem* row = page->addCriterion();
    row->chooseColumn(column);
    row->setOperator(op);
    row->setValue(value);
    return row;
  }
  TgobArray g;
  std::unique_ptr<Tform> form;
  TgobSelectPage* page = nullptr;
};

const std::set<int> kAllGSP = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

} // namespace

TEST_F(GobSelectPage, RowsManualPicksAndInvertSelectAsTheyShould) {
  struct Case {
    const char* id;
    std::function<void(GobSelectPage&)> act;
    std::set<int> want;
    bool all;
    size_t rows; // rows left on the page, the manual criterion included
  };
  const Case cases[] = {
      {"no-rows", [](GobSelectPage& t) { t.page->evaluate(); }, kAllGSP, true, 0},
      {"no-rows-invert", [](GobSelectPage& t) { t.page->setInverted(true); }, kAllGSP, true, 0},
      {"delete-last-row",
       [](GobSelectPage& t) {
         TgobSelectItem* r = t.criterion(col_stylenum, f_equal, "1");
         t.page->evaluate();
         t.page->dodelete(r);
       },
       {},
       true,
       0},
      {"empty-click-drops-manual-when-appending",
       [](GobSelectPage& t) {
         t.box(2, 3, true);
         t.click(15, false);
       },
       kAllGSP, true, 0},
      {"empty-click-keeps-criteria",
       [](GobSelectPage& t) {
         t.criterion(col_caption, f_equal, "a");
         t.box(2, 3, true);
         t.click(15, false);
       },
       {0, 2, 4, 6, 8},
       false,
       1},
      {"append-toggles",
       [](GobSelectPage& t) {
         t.click(25, false);
         t.click(45, false);
         t.click(25, false);
       },
       {2},
       false,
       1},
      {"toggled-to-none-means-all",
       [](GobSelectPage& t) {
         t.click(25, false);
         t.click(25, false);
       },
       kAllGSP, true, 1},
      {"toggled-to-none-inverted-means-none",
       [](GobSelectPage& t) {
         t.click(25, false);
         t.click(25, false);
         t.page->setInverted(true);
       },
       {},
       false,
       1},
      {"replace",
       [](GobSelectPage& t) {
         t.box(0, 1, true);
         t.box(5, 6, true);
       },
       {5, 6},
       false,
       1},
      {"manual-inverted",
       [](GobSelectPage& t) {
         t.box(2, 3, true);
         t.page->setInverted(true);
       },
       {0, 1, 4, 5, 6, 7, 8, 9},
       false,
       1},
      {"criteria-among-picked",
       [](GobSelectPage& t) {
         t.box(0, 4, true);
         t.criterion(col_caption, f_equal, "a");
         t.page->evaluate();
       },
       {0, 2, 4},
       false,
       2},
      {"criteria-among-picked-inverted",
       [](GobSelectPage& t) {
         t.box(0, 4, true);
         t.criterion(col_caption, f_equal, "a");
         t.page->setInverted(true);
       },
       {1, 3, 5, 6, 7, 8, 9},
       false,
       2},
      {"two-criteria",
       [](GobSelectPage& t) {
         t.criterion(col_caption, f_contains, "a");
         t.criterion(col_stylenum, f_equal, "0");
         t.page->evaluate();
       },
       {0, 6},
       false,
       2},
      {"criteria-taking-everything",
       [](GobSelectPage& t) {
         t.criterion(col_stylenum, f_numeric_lesser, "100");
         t.page->evaluate();
       },
       kAllGSP, true, 1},
      {"clear-all",
       [](GobSelectPage& t) {
         t.box(0, 4, true);
         t.criterion(col_caption, f_equal, "a");
         t.page->setInverted(true);
         t.page->clearAll();
       },
       {},
       true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    page->setg(&g);
    page->invertBox->setchecked(false);
    for (int32_t i = 0; i < g.count(); ++i) g.getItem(i)->state = gob_normal;
    c.act(*this);
    EXPECT_EQ(selected(), c.want);
    EXPECT_EQ(page->getall(), c.all);
    EXPECT_EQ(page->a.size(), c.rows);
    EXPECT_FALSE(page->pending());
    for (int32_t i = 0; i < g.count(); ++i) {
      EXPECT_EQ(g.getItem(i)->index, uint32_t(100 + i));
      EXPECT_EQ(g.getItem(i)->uid, uint32_t(100 + i));
    }
  }
}

// Changes wait for "Refresh": a new or edited row leaves the states and
// marks the page pending; the manual criterion counts the picks and leads
// the rows; a number that is no number refuses to evaluate.
TEST_F(GobSelectPage, ChangesWaitForRefreshAndTheManualRowLeads) {
  page->evaluate();
  TgobSelectItem* row = criterion(col_stylenum, f_equal, "2");
  EXPECT_TRUE(page->pending());
  EXPECT_EQ(selected(), kAllGSP);
  page->evaluate();
  EXPECT_EQ(selected(), (std::set<int>{2, 5, 8}));
  EXPECT_EQ(page->totalLine(), "3 of 10 objects selected");
  box(4, 6, true);
  ASSERT_EQ(page->a.size(), 2u);
  EXPECT_EQ(page->a[0]->colIndex, manual_select);
  EXPECT_EQ(page->a[0]->manualCnt, 3u);
  EXPECT_EQ(page->a[1], row);
  EXPECT_EQ(selected(), (std::set<int>{5}));
  row->setValue("x", true);
  EXPECT_TRUE(page->pending());
  EXPECT_FALSE(page->evaluate());
  EXPECT_FALSE(page->lastError.empty());
  EXPECT_EQ(selected(), (std::set<int>{5}));
  // The manual criterion's own "Clear" empties the manual set; the row
  // goes once its click is over.
  row->setValue("2", true);
  page->a[0]->doClick(page->a[0]->delBut);
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->a.size() == 1; }));
  EXPECT_TRUE(page->fmanual.empty());
  EXPECT_EQ(selected(), (std::set<int>{2, 5, 8}));
  // A "Clear" whose page is freed before the click is over does nothing.
  page->a[0]->doClick(page->a[0]->delBut);
  delete page;
  page = nullptr;
  Application().ProcessMessages();
}

// With more rows than fit, the arrows show; scrolling down stops with the
// last row in view and scrolling up at the first row; once all fit again
// the arrows go and the first row shows.
TEST_F(GobSelectPage, ScrollingStopsAtBothEnds) {
  page->SetBounds(0, 0, 320, 300);
  EXPECT_FALSE(page->upBut->Visible());
  for (int i = 0; i < 6; ++i) criterion(col_stylenum, f_equal, "1");
  EXPECT_TRUE(page->upBut->Visible());
  EXPECT_FALSE(page->canScrollUp());
  ASSERT_TRUE(page->canScrollDown());
  int downs = 0;
  while (page->canScrollDown() && downs < 20) {
    page->doClick(page->downBut);
    ++downs;
  }
  EXPECT_LT(downs, 6);
  const TgobSelectItem* last = page->a.back();
  EXPECT_LE(last->Top() + last->Height(), page->Height());
  EXPECT_FALSE(page->a.front()->Visible());
  const int32_t top = page->topIndex;
  page->doClick(page->downBut);
  EXPECT_EQ(page->topIndex, top);
  for (int i = 0; i < 20; ++i) page->doClick(page->upBut);
  EXPECT_EQ(page->topIndex, 0);
  EXPECT_TRUE(page->a.front()->Visible());
  page->SetBounds(0, 0, 320, 2000);
  EXPECT_FALSE(page->upBut->Visible());
  EXPECT_EQ(page->topIndex, 0);
}
