// The style search: names by case-folded pieces, categories, the number
// range, and the delayed change of its boxes.
#include <gtest/gtest.h>

#include <memory>

#include "drawing/r_Data.h"
#include "editors/r_styleSearch.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class StyleSearchTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 420, 200);
    form->Show();
    search = new TmicroSearch(form.get());
    search->SetBounds(0, 0, 400, search->Height());
    search->onchange = [this](void*) { ++changes; };
    Application().ProcessMessages();
  }
  void TearDown() override {
    Application().ProcessMessages();
    form.reset();
  }
  static TmicroLibraryItem style(const std::string& name, int32_t number,
                                 const std::string& category = "") {
    TmicroLibraryItem s;
    s.name = name;
    s.UserStyleNum = number;
    s.category = category;
    return s;
  }
  std::unique_ptr<Tform> form;
  TmicroSearch* search = nullptr;
  int changes = 0;
};

TEST_F(StyleSearchTest, MatchesByNameCategoriesAndNumbers) {
  // A new search takes every style numbered 0 to 99999.
  for (int32_t n : {0, 5, 99999}) EXPECT_TRUE(search->valid(style("x", n))) << n;
  for (int32_t n : {-1, 100000}) EXPECT_FALSE(search->valid(style("x", n))) << n;
  const struct {
    const char* typed;
    const char* name;
    bool match;
  } names[] = {{"Road", "Main road", true},
               {"Road", "ROADS", true},
               {"Road", "Rod", false},
               {"átha", "Baile Átha Cliath", true},
               {"ÁTHA", "Baile Átha Cliath", true},
               {"straße", "STRASSE", true},
               {"", "anything", true}};
  for (const auto& k : names) {
    search->nameEdit->setText(k.typed);
    search->doClick(search->nameEdit);
    EXPECT_EQ(search->valid(style(k.name, 1)), k.match) << k.typed << " / " << k.name;
    EXPECT_EQ(styleNameHolds(style(k.name, 1), k.typed), k.match) << k.typed;
  }
  search->clear();
  search->notes = {"Rivers", "lakes"};
  EXPECT_TRUE(search->valid(style("w", 1, "lakes|rivers|wetland")));
  EXPECT_TRUE(search->valid(style("w", 1, " Lakes | \"RIVERS\" ")));
  EXPECT_FALSE(search->valid(style("w", 1, "rivers")));
  EXPECT_FALSE(search->valid(style("w", 1)));
  search->notes.clear();
  EXPECT_TRUE(search->valid(style("w", 1)));
  // A style numbered exactly max matches; min above max matches none.
  search->min = 10;
  search->max = 20;
  EXPECT_TRUE(search->valid(style("a", 20)));
  EXPECT_TRUE(search->valid(style("a", 10)));
  EXPECT_FALSE(search->valid(style("a", 21)));
  search->min = 30;
  EXPECT_FALSE(search->valid(style("a", 25)));
}

TEST_F(StyleSearchTest, RangeBoxesTakeWholeNumbersAfterTheirDelay) {
  // "1" then "15" typed at once: one change, with 15.
  const TPoint p = search->minEdit->ClientToScreen(TPoint{4, 4});
  const TPoint f = form->ScreenToClient(p);
  kvui::click(*form, f.x, f.y);
  Application().ProcessMessages();
  search->minEdit->setText("");
  kvui::text(*form, "1");
  kvui::text(*form, "5");
  ASSERT_TRUE(kvui::pumpUntil([&] { return changes > 0; }));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(search->min, 15);
  // A cleared maximum starts no search and keeps the old value.
  search->maxEdit->setText("");
  search->doClick(search->maxEdit);
  EXPECT_EQ(search->max, 99999);
  EXPECT_EQ(changes, 1);
  search->maxEdit->setText("40");
  search->doClick(search->maxEdit);
  EXPECT_EQ(search->max, 40);
  EXPECT_EQ(changes, 2);
}

} // namespace
