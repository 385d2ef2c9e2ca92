// The object edit panel: the 500 ms rule after a load, the tabs chosen for
// each object and style option, the close cross and finish, revert with the
// undo store, the drawing-order menu, and an object deleted by its owner
// behind the panel's back.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/r_Data.h"
#include "storage/r_settings.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_captionEdit.h"
#include "tools_ui/r_gobEdit.h"
#include "tools_ui/r_pointEdit.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

class GobEdit : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    r_settings::settings().writeInt("preferences", "edit panel", 1);
    host = std::make_unique<Tform>();
    host->SetBounds(0, 0, 320, 600);
    panel = new TgobEdit(host.get(), nullptr);
    panel->SetBounds(0, 0, 300, 580);
    panel->clock = [this] { return ticks; };
    panel->backUp.position = [this] { return int32_t(undo.size()); };
    panel->backUp.clearToPosition = [this](int32_t i) { undo.resize(size_t(i)); };
    panel->backUp.delayedMinorSave = [this](const std::string& c) { undo.push_back(c); };
    panel->onQuitEdit = [this](void* s) { quits.push_back(s); };
    panel->onDelete = [this](void*) {
      // The owner removes the object from the drawing.
      g.delete_(int32_t(panel->gob()->index));
      ++deletes;
    };
    panel->onChange = [this](void*) { ++changes; };
    panel->onNeedRedrawlive = [this](void*) { ++redraws; };
  }
  Tgob* line(double y) { return g.getItem(g.add(o_line, Txyvalues{{0, y}, {10, y}})); }
  Tgob* point() { return g.getItem(g.add(o_point, Txyvalues{{5, 5}})); }
  int32_t selectedTab() {
    TsideItem* s = panel->side ? panel->side->selected() : nullptr;
    return s ? s->code : 0;
  }

  uint32_t ticks = 100000;
  std::vector<std::string> undo;
  std::vector<void*> quits;
  int deletes = 0, changes = 0, redraws = 0;
  TgobArray g;
  std::unique_ptr<Tform> host;
  TgobEdit* panel = nullptr; // owned by host
};

TEST_F(GobEdit, ReportsSoonAfterALoadAreDropped) {
  Tgob* a = line(0);
  panel->setGob(a);
  EXPECT_EQ(a->state, 4);
  const std::string unchanged = panel->finishBut->caption();
  ticks += 100;
  panel->doChange(panel->ce);
  EXPECT_FALSE(panel->changed);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(panel->finishBut->caption(), unchanged);
  EXPECT_EQ(panel->finishBut->colour, panel->oldColour);

  ticks += 500;
  panel->doChange(panel->ce);
  EXPECT_TRUE(panel->changed);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(redraws, 1); // from the caption tab
  EXPECT_EQ(panel->finishBut->caption(), "Confirm changes and finish edit");
  EXPECT_EQ(panel->finishBut->colour, panel->newColour);

  // A style change counts at once and asks for one "style change" snapshot.
  panel->setGob(a);
  panel->doStyleChange(nullptr);
  EXPECT_TRUE(panel->changed);
  EXPECT_EQ(undo, std::vector<std::string>{"style change"});
}

TEST_F(GobEdit, TabsFollowTheObjectAndTheStyleOption) {
  Tgob* p = point();
  Tgob* l = line(0);
  panel->styleOption = 1;
  panel->setGob(p);
  EXPECT_TRUE(panel->side->find(gbe_defaultStyle)->hidden);
  EXPECT_FALSE(panel->side->find(gbe_style)->hidden);
  EXPECT_FALSE(panel->side->find(gbe_geometry)->hidden);
  panel->side->open(gbe_geometry);
  EXPECT_EQ(selectedTab(), gbe_geometry);
  panel->setGob(p); // a point keeps the geometry tab
  EXPECT_EQ(selectedTab(), gbe_geometry);
  panel->setGob(l); // a line has none: back to the caption tab
  EXPECT_EQ(selectedTab(), gbe_caption);
  EXPECT_TRUE(panel->side->find(gbe_geometry)->hidden);

  panel->side->open(gbe_style);
  ASSERT_NE(panel->ns, nullptr);
  EXPECT_EQ(panel->ns->notice(), "one style applied to live layer (see live layer set-up)");
  panel->styleOption = 4;
  panel->setGob(l);
  EXPECT_FALSE(panel->side->find(gbe_defaultStyle)->hidden);
  EXPECT_TRUE(panel->side->find(gbe_style)->hidden);
  EXPECT_EQ(selectedTab(), gbe_caption);
  // Without the style editor the tab is there but disabled, and says why.
  EXPECT_FALSE(panel->side->find(gbe_defaultStyle)->enabled());
  EXPECT_EQ(panel->side->find(gbe_defaultStyle)->Hint(), "the style editor is not available yet");
  panel->onMakeStyleEditor = [](Tcontrol*) { return nullptr; };
  panel->setGob(l);
  EXPECT_TRUE(panel->side->find(gbe_defaultStyle)->enabled());
}

TEST_F(GobEdit, StoredDefaultStyleTabOpensCaptionWithoutOwnStyles) {
  r_settings::settings().writeInt("preferences", "edit panel", gbe_defaultStyle);
  panel->styleOption = 2;
  panel->setGob(line(0));
  EXPECT_EQ(selectedTab(), gbe_caption);
}

TEST_F(GobEdit, CloseCrossDeletesANewObject) {
  Tgob* a = line(0);
  line(1);
  panel->isNew = true;
  panel->setGob(a);
  panel->hit = 1;
  panel->finish();
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(panel->gob(), nullptr);
  EXPECT_EQ(g.count(), 1);
  panel->finish(); // nothing without an object
  EXPECT_EQ(deletes, 1);
}

// The caption tab's box, filled at the load, passes its text on after its
// delay; a caption written meanwhile by another route (the attributes form)
// stays, and a caption typed into the box still counts.
TEST_F(GobEdit, TheCaptionBoxsEchoLeavesACaptionWrittenByAnotherRoute) {
  Tgob* a = line(0);
  a->fcaption = "before";
  panel->setGob(a);
  ASSERT_NE(panel->ce, nullptr);
  a->fcaption = "Hill";
  kvui::pumpUntil([] { return false; }, 700); // past the box's delay
  EXPECT_EQ(a->caption(), "Hill");

  // Typed: the box's text is the caption once its delay has run out.
  panel->ce->memo->memo->SetText("Typed");
  ASSERT_TRUE(kvui::pumpUntil([&] { return a->caption() == "Typed"; }, 3000));
}

TEST_F(GobEdit, CloseCrossRestoresAnExistingObjectAndDropsItsUndoSteps) {
  Tgob* a = line(0);
  a->fcaption = "before";
  undo = {"older"};
  panel->setGob(a);
  EXPECT_EQ(panel->backUpIndex, 1);
  a->fcaption = "after";
  a->xy[0][1].x = 99;
  undo.push_back("vertex operation");
  ticks += 600;
  panel->doChange(panel->ce);
  panel->hit = 1;
  panel->finish();
  EXPECT_EQ(a->caption(), "before");
  EXPECT_DOUBLE_EQ(a->xy[0][1].x, 10);
  EXPECT_EQ(undo, std::vector<std::string>{"older"});
  ASSERT_EQ(quits.size(), 2u);
  EXPECT_EQ(quits[0], panel->revBut);
  EXPECT_EQ(quits[1], panel->finishBut);
  EXPECT_EQ(a->state, 0);
  EXPECT_EQ(panel->gob(), nullptr);

  // With the mouse last elsewhere, a tool change confirms the edit.
  panel->setGob(a);
  a->fcaption = "kept";
  panel->hit = 0;
  panel->finish();
  EXPECT_EQ(a->caption(), "kept");
  EXPECT_EQ(quits.back(), panel->finishBut);
}

TEST_F(GobEdit, DrawingOrderMenu) {
  Tgob* first = line(0);
  line(1);
  Tgob* last = line(2);
  panel->setGob(last);
  EXPECT_FALSE(panel->menuRowEnabled(1));
  EXPECT_FALSE(panel->menuRowEnabled(2));
  EXPECT_TRUE(panel->menuRowEnabled(3));
  EXPECT_TRUE(panel->menuRowEnabled(4));
  panel->setGob(first);
  EXPECT_TRUE(panel->menuRowEnabled(1));
  EXPECT_FALSE(panel->menuRowEnabled(3));
  EXPECT_FALSE(panel->menuRowEnabled(4));

  int32_t editIndex = -1;
  panel->onEditIndex = [&](int32_t i) { editIndex = i; };
  ticks += 600;
  panel->doMenuRow(1);
  EXPECT_EQ(g.getItem(2), first);
  EXPECT_EQ(editIndex, 2);
  EXPECT_TRUE(panel->changed);
  EXPECT_TRUE(panel->indexChanged);
  EXPECT_FALSE(panel->menuRowEnabled(6)); // revert off once the order changed
  panel->setGob(first);
  EXPECT_FALSE(panel->indexChanged);
}

TEST_F(GobEdit, ObjectDeletedByTheOwnerIsForgotten) {
  Tgob* a = line(0);
  Tgob* b = line(1);
  panel->setGob(a);
  panel->side->open(gbe_caption);
  // The owner deletes the object by its own route (a key in the map).
  g.delete_(0);
  panel->setGob(b); // must not write into the freed object
  EXPECT_EQ(panel->gob(), b);
  EXPECT_EQ(b->state, 4);
  g.delete_(0);
  panel->finish();
  EXPECT_EQ(panel->gob(), nullptr);
  EXPECT_TRUE(quits.empty());
}

TEST_F(GobEdit, EditToolChangesReachTheCaptionTab) {
  Tgob* t = g.getItem(g.add(o_text, Txyvalues{{0, 0}, {10, 0}}));
  t->textheight = 2;
  panel->setGob(t);
  ASSERT_NE(panel->ce, nullptr);
  EXPECT_EQ(panel->ce->htEdit->text(), "2.00");
  t->textheight = 7;
  t->textrotation = 30;
  panel->doModifyGob(t);
  EXPECT_EQ(panel->ce->htEdit->text(), "7.00");
  EXPECT_EQ(panel->ce->rotEdit->text(), "-30.00");

  // A caption changed in the attribute form shows in the caption box and
  // counts as a change once the quiet time is over.
  ticks += 600;
  t->fcaption = "from the form";
  panel->doCaptionChange(t);
  EXPECT_EQ(panel->ce->memo->bartext(), "from the form");
  EXPECT_TRUE(panel->changed);
  EXPECT_EQ(redraws, 1);
}

TEST_F(GobEdit, PendingPointReportEndsWithADeletedObject) {
  Tgob* p = point();
  panel->setGob(p);
  panel->side->open(gbe_geometry);
  ASSERT_NE(panel->pe, nullptr);
  panel->pe->xedit->setText("12");
  panel->pe->doClick(panel->pe->xedit);
  ASSERT_TRUE(panel->pe->reportPending());
  panel->doClick(panel->delBut);
  EXPECT_EQ(deletes, 1);
  EXPECT_FALSE(panel->pe->reportPending());
  kvui::pumpUntil([] { return false; }, 700);
  EXPECT_EQ(changes, 0);
}

TEST_F(GobEdit, AFinishedEditLeavesNoObjectToTheCaptionTab) {
  Tgob* a = line(0);
  panel->setGob(a);
  panel->side->open(gbe_caption);
  ASSERT_NE(panel->ce, nullptr);
  ASSERT_EQ(panel->ce->gob, a);
  ticks += 600;
  panel->finish();
  EXPECT_EQ(panel->gob(), nullptr);
  // An undo frees the line; the caption boxes' reports still due must find
  // no object.
  EXPECT_EQ(panel->ce->gob, nullptr);
  g.delete_(0);
  kvui::pumpUntil([] { return false; }, 700);
  EXPECT_EQ(changes, 0);
}

// The drawing-order menu opened from the header's arrow goes with the edit:
// finishing through the button (the pointer never back over the header to
// close it) leaves no menu on screen.
TEST_F(GobEdit, TheDrawingOrderMenuClosesWithTheEdit) {
  Tgob* a = line(0);
  line(1);
  panel->setGob(a);
  host->Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return host->Showing(); }));
  kvui::pumpUntil([] { return false; }, 100);
  const TRect m = panel->menuBox;
  panel->doMouseMove((m.left + m.right) / 2, (m.top + m.bottom) / 2);
  ASSERT_NE(panel->qm, nullptr);
  TquickMenu* menu = panel->qm;
  EXPECT_TRUE(menu->Visible());
  ticks += 600;
  panel->doClick(panel->finishBut);
  EXPECT_EQ(panel->gob(), nullptr);
  EXPECT_EQ(panel->qm, nullptr);
  EXPECT_FALSE(menu->Visible()) << "hidden now; freed at the next pass of the message loop";
  Application().ProcessMessages();
}
