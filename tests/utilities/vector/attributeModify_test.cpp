// The Modify attributes panel over a small drawing: the values its terms
// compose, new column names, deleting a column with its question, and undo of
// Apply and Delete; then the same panel in a window on a real X server, where
// a person picks the target and a serial term with the pointer and keys,
// applies and takes it back with Ctrl+Z.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "utilities/vector/r_attributeModify.h"

using namespace korvane;

namespace {

Txyvalues squareAM(double x, double y, double side) {
  return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
}

// Three polygons (the first of 12,340 m²) with captions, ids and a "name" column.
void drawingAM(TgobArray& g) {
  g.addColumn("name", "", ftString);
  const double sides[] = {std::sqrt(12340.0), 10, 20};
  const char* names[] = {"oak", "ash", ""};
  for (int i = 0; i < 3; ++i) {
    const int32_t k = g.add(o_polyGon, TpolyXyValues{squareAM(1000.0 * i, 0, sides[i])});
    Tgob* ob = g.getItem(k);
    ob->fcaption = "c" + std::to_string(i);
    ob->fid = "id" + std::to_string(i);
    ob->setcol(0, names[i]);
  }
}

// Chooses an item of a list as a click of the user would.
void pickAM(TAttributeModify2& p, TcomboBox* c, int32_t id) {
  c->setselid(id);
  ASSERT_EQ(c->getselId(), id);
  p.doClick(c);
}

std::vector<std::string> valuesAM(TgobArray& g, int32_t code) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < g.count(); ++i) v.push_back(g.getItem(i)->getcol(code));
  return v;
}

std::vector<std::string> itemsAM(TcomboBox* c) {
  std::vector<std::string> v;
  for (const auto& it : c->Items()) v.push_back(it.text);
  return v;
}

struct AttModifyFixture : ::testing::Test {
  void SetUp() override {
    createOs();
    Application().Initialize();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 700, 400);
    drawingAM(g);
    panel = new TAttributeModify2(form.get(), &g);
    panel->onRedrawLiveLayer = [this](void*) { ++redraws; };
    panel->onConfirm = [this](const std::string& q) {
      questions.push_back(q);
      return answer;
    };
  }
  void TearDown() override { form.reset(); }
  TgobArray g;
  std::unique_ptr<Tform> form;
  TAttributeModify2* panel = nullptr;
  int redraws = 0;
  std::vector<std::string> questions;
  bool answer = true;
};

} // namespace

// Each case sets the target and up to six terms, applies, and reads the
// target of the three objects.
TEST_F(AttModifyFixture, TermsComposeEveryObjectsValue) {
  struct Term {
    int32_t id;
    const char* text; // the edit box's text for serial and constant terms
  };
  struct Case {
    const char* name;
    int32_t target;
    std::vector<Term> terms;
    std::vector<std::string> expected;
  } const cases[] = {
      {"serial-and-constant",
       col_caption,
       {{am_serial, "100"}, {am_constant, "-A"}},
       {"100-A", "101-A", "102-A"}},
      {"serial-not-a-number-counts-0", col_id, {{am_serial, "1x"}}, {"0", "1", "2"}},
      {"hectares-3-decimals", col_caption, {{am_hectares3, ""}}, {"1.234", "0.010", "0.040"}},
      {"hectares-2-then-column",
       0,
       {{col_hectares, ""}, {am_constant, " "}, {0, ""}},
       {"1.23 oak", "0.01 ash", "0.04 "}},
      {"caption-and-id",
       col_caption,
       {{col_caption, ""}, {col_id, ""}},
       {"c0id0", "c1id1", "c2id2"}},
      {"six-nones-empty-the-target",
       col_id,
       {{am_none, ""}, {am_none, ""}, {am_none, ""}, {am_none, ""}, {am_none, ""}, {am_none, ""}},
       {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TgobArray gc;
    drawingAM(gc);
    panel->fg = &gc;
    panel->Reload(col_caption);
    for (TcomboBox* t : panel->combos) panel->load(*t, am_none);
    pickAM(*panel, panel->targetBox, c.target);
    for (size_t i = 0; i < c.terms.size(); ++i) {
      pickAM(*panel, panel->combos[i], c.terms[i].id);
      const bool needsText = c.terms[i].id == am_serial || c.terms[i].id == am_constant;
      EXPECT_EQ(panel->edit[i]->Visible(), needsText);
      if (needsText) panel->edit[i]->setText(c.terms[i].text);
    }
    ASSERT_TRUE(panel->apply());
    EXPECT_EQ(valuesAM(gc, c.target), c.expected);
    EXPECT_TRUE(panel->changed);
    panel->fg = &g;
  }
}

// A new column named like one in use gets " (n)"; the term lists show it and
// the delete button names it once it is the target.
TEST_F(AttModifyFixture, NewColumnsAreNamedUniquelyAndListed) {
  EXPECT_FALSE(panel->targetedit->Visible());
  for (const char* expected : {"name (1)", "name (2)"}) {
    SCOPED_TRACE(expected);
    pickAM(*panel, panel->targetBox, am_newColumn);
    EXPECT_TRUE(panel->targetedit->Visible());
    panel->targetedit->setText("name");
    pickAM(*panel, panel->combos[0], am_serial);
    ASSERT_TRUE(panel->apply());
    const int32_t last = g.getColumns().count() - 1;
    EXPECT_EQ(g.getColumns().getName(last), expected);
    EXPECT_EQ(panel->targetBox->getselId(), last);
    EXPECT_FALSE(panel->targetedit->Visible());
    EXPECT_TRUE(panel->delBut->Visible());
    EXPECT_NE(panel->delBut->caption().find(std::string("\"") + expected + "\""),
              std::string::npos);
    for (TcomboBox* c : panel->combos) {
      const auto items = itemsAM(c);
      EXPECT_EQ(items.back(), expected);
    }
    // The serial term kept its choice through the refill.
    EXPECT_EQ(panel->combos[0]->getselId(), am_serial);
    EXPECT_EQ(valuesAM(g, last), (std::vector<std::string>{"0", "1", "2"}));
  }
  // An empty name gives "new".
  pickAM(*panel, panel->targetBox, am_newColumn);
  panel->targetedit->setText("");
  ASSERT_TRUE(panel->apply());
  EXPECT_EQ(g.getColumns().getName(g.getColumns().count() - 1), "new");
}

// Apply and Delete are one undo step each, taken back newest first; Delete
// asks when the column holds values, and a "no" changes nothing.
TEST_F(AttModifyFixture, ApplyAndDeleteAreEachOneUndoStep) {
  const auto captions = valuesAM(g, col_caption);
  const auto names = valuesAM(g, 0);
  const auto styles = valuesAM(g, col_stylenum);
  pickAM(*panel, panel->targetBox, col_caption);
  pickAM(*panel, panel->combos[0], am_constant);
  panel->edit[0]->setText("x");
  ASSERT_TRUE(panel->apply());
  EXPECT_EQ(valuesAM(g, col_caption), (std::vector<std::string>{"x", "x", "x"}));
  pickAM(*panel, panel->targetBox, col_stylenum);
  pickAM(*panel, panel->combos[0], am_serial);
  panel->edit[0]->setText("7");
  ASSERT_TRUE(panel->apply());
  EXPECT_EQ(valuesAM(g, col_stylenum), (std::vector<std::string>{"7", "8", "9"}));

  pickAM(*panel, panel->targetBox, 0);
  ASSERT_TRUE(panel->delBut->Visible());
  answer = false;
  EXPECT_FALSE(panel->deleteColumn());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("\"name\""), std::string::npos) << questions[0];
  EXPECT_EQ(g.getColumns().count(), 1);
  answer = true;
  panel->doClick(panel->delBut);
  EXPECT_EQ(g.getColumns().count(), 0);
  EXPECT_FALSE(panel->delBut->Visible());
  EXPECT_EQ(itemsAM(panel->combos[0]).size(), 9u);

  // Ctrl+Z in the panel: the column comes back with its values, then the
  // style numbers, then the captions.
  uint16_t key = 'Z';
  panel->SetFocus();
  panel->KeyDown(key, ssCtrl);
  ASSERT_EQ(g.getColumns().count(), 1);
  EXPECT_EQ(g.getColumns().getName(0), "name");
  EXPECT_EQ(valuesAM(g, 0), names);
  EXPECT_EQ(itemsAM(panel->combos[0]).back(), "name");
  ASSERT_TRUE(panel->undo());
  EXPECT_EQ(valuesAM(g, col_stylenum), styles);
  EXPECT_EQ(valuesAM(g, col_caption), (std::vector<std::string>{"x", "x", "x"}));
  ASSERT_TRUE(panel->undo());
  EXPECT_EQ(valuesAM(g, col_caption), captions);
  EXPECT_FALSE(panel->undo());

  // An empty column goes without a question; the undo of a new column's
  // Apply removes the column.
  questions.clear();
  pickAM(*panel, panel->targetBox, am_newColumn);
  panel->targetedit->setText("empty");
  pickAM(*panel, panel->combos[0], am_none);
  ASSERT_TRUE(panel->apply());
  ASSERT_EQ(g.getColumns().count(), 2);
  ASSERT_TRUE(panel->undo());
  EXPECT_EQ(g.getColumns().count(), 1);
  pickAM(*panel, panel->targetBox, am_newColumn);
  ASSERT_TRUE(panel->apply());
  pickAM(*panel, panel->targetBox, 1);
  EXPECT_TRUE(panel->deleteColumn());
  EXPECT_TRUE(questions.empty());
  EXPECT_GE(redraws, 4);
}

// ---- in a real window -----------------------------------------------------------

namespace {

class RealXAttModify : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    createOs(); // the services the panel measures its texts with
    drawingAM(g);
    form = std::make_unique<Tform>();
    form->SetBounds(60, 60, 560, 300);
    panel = new TAttributeModify2(form.get(), &g);
    form->Show();
    Application().SetMainForm(form.get());
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    kvui::settle();
  }
  void TearDown() override {
    kvui::RealXTest::TearDown();
    form.reset();
  }
  // Opens a list with a click and clicks its row `row`.
  bool choose(TcomboBox* c, int row) { return kvui::xChoose(*c, row); }
  TgobArray g;
  std::unique_ptr<Tform> form;
  TAttributeModify2* panel = nullptr;
};

} // namespace

TEST(XvfbAttModify, SerialNumbersIntoANewColumnAndBack) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXAttModify.*", 1));
}

// The target list: caption, id, style, "name", "create new attributre"
// (row 4); the term list: "none", "serial number" (row 1).
TEST_F(RealXAttModify, SerialNumbersIntoANewColumnApplyThenCtrlZ) {
  ASSERT_TRUE(choose(panel->targetBox, 4));
  ASSERT_EQ(panel->targetBox->getselId(), am_newColumn);
  ASSERT_TRUE(panel->targetedit->Visible());
  ASSERT_TRUE(kvui::xClick(*panel->targetedit, 20, panel->targetedit->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->targetedit->Focused(); }, 10000));
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "40", "plot"}));
  ASSERT_TRUE(choose(panel->combos[0], 1));
  ASSERT_EQ(panel->combos[0]->getselId(), am_serial);
  ASSERT_TRUE(panel->edit[0]->Visible());
  EXPECT_EQ(panel->edit[0]->text(), "0");
  ASSERT_TRUE(kvui::xClick(*panel->edit[0], 10, panel->edit[0]->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->edit[0]->Focused(); }, 10000));
  ASSERT_TRUE(kvui::xdo({"key", "ctrl+a"}));
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "40", "100"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->edit[0]->text() == "100"; }, 10000))
      << panel->edit[0]->text();
  ASSERT_TRUE(
      kvui::xClick(*panel->applyBut, panel->applyBut->Width() / 2, panel->applyBut->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g.getColumns().count() == 2; }, 10000));
  EXPECT_EQ(g.getColumns().getName(1), "plot");
  EXPECT_EQ(valuesAM(g, 1), (std::vector<std::string>{"100", "101", "102"}));
  ASSERT_TRUE(kvui::xdo({"key", "ctrl+z"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g.getColumns().count() == 1; }, 10000));
  EXPECT_EQ(g.getColumns().getName(0), "name");
  EXPECT_EQ(panel->targetBox->getselId(), col_caption);
}
