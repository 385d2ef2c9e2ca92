// The multi-record form over a drawing on the window layer's test desktop:
// its bar for one, nine and ten records, the record choice and the "All"
// view, and the object menu's commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/vcl/controls.h"
#include "tables/ui/r_dataEntry.h"
#include "tables/ui/r_multiDataEntry.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

class MultiDataEntryTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 400, 600);
    m = new TmultiDataEntry(form.get());
    m->SetBounds(0, 0, 400, 600);
  }
  void fill(int32_t n, const char* caption = nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      Tgob* ob = g.getItem(g.add(o_point, Txyvalues{{double(i), 0}}));
      ob->setcol(col_caption, caption ? caption : (i == 2 ? "b" : "a"));
    }
  }
  int32_t visibleButtons() const {
    int32_t n = 0;
    for (Tbutton* b : m->but) n += b->Visible();
    return n;
  }
  TgobArray g;
  std::unique_ptr<Tform> form;
  TmultiDataEntry* m = nullptr;
};

} // namespace

TEST_F(MultiDataEntryTest, TheBarFollowsTheNumberOfRecords) {
  EXPECT_EQ(m->NaturalHeight(), os.gp(30));
  const struct {
    int32_t records, buttons;
    bool all, slider;
  } cases[] = {{1, 0, false, false}, {9, 9, true, false}, {10, 0, true, true}};
  for (const auto& c : cases) {
    g.clear();
    fill(c.records);
    m->setG(&g);
    EXPECT_EQ(visibleButtons(), c.buttons) << c.records;
    EXPECT_EQ(m->allBut->Visible(), c.all) << c.records;
    EXPECT_EQ(m->slider->Visible(), c.slider) << c.records;
    EXPECT_TRUE(m->optBut->Visible());
  }
  EXPECT_EQ(m->slider->max, 10);
  EXPECT_EQ(m->NaturalHeight(), os.gp(24) + m->de->NaturalHeight());
  m->setRecords(12);
  EXPECT_EQ(m->allBut->caption(), os.wd("general", "All") + " 12");
}

// A record chosen is shown and marked selected, the others marked as the
// selection's group; "All" shows every record, disagreeing rows "Various";
// "Show one" comes back to the first record.
TEST_F(MultiDataEntryTest, RecordsAndTheAllView) {
  fill(3);
  int32_t records = 0;
  m->onRecord = [&](void*) { ++records; };
  m->setG(&g);
  m->doClick(m->but[2]);
  EXPECT_EQ(m->recordNum(), 2);
  EXPECT_EQ(m->de->gob(), g.getItem(2));
  EXPECT_EQ(g.getItem(2)->state, gob_select);
  EXPECT_EQ(g.getItem(0)->state, gob_selectgroup);
  m->doClick(m->allBut);
  EXPECT_EQ(m->recordNum(), -1);
  EXPECT_EQ(m->de->gob(), nullptr);
  ASSERT_NE(m->de->rowOf(col_caption), nullptr);
  EXPECT_TRUE(m->de->rowOf(col_caption)->various);
  EXPECT_EQ(m->allBut->caption(), os.wd("data", "Show one"));
  m->doClick(m->allBut);
  EXPECT_EQ(m->recordNum(), 0);
  EXPECT_EQ(m->de->gob(), g.getItem(0));
  EXPECT_GE(records, 4);
}

// On the live layer the menu offers moves within the list and deletion; on
// another layer neither.
TEST_F(MultiDataEntryTest, TheObjectMenu) {
  fill(3);
  m->setG(&g);
  auto commands = [&] {
    std::string s;
    for (const auto& [caption, command] : m->menuItems()) s += std::to_string(command) + " ";
    return s;
  };
  EXPECT_EQ(commands(), "1 2 ");
  m->isLive = true;
  m->setRecord(0);
  EXPECT_EQ(commands(), "1 2 10 12 ");
  m->setRecord(2);
  EXPECT_EQ(commands(), "1 2 11 12 ");
  m->setRecord(1);
  EXPECT_EQ(commands(), "1 2 10 11 12 ");
}
