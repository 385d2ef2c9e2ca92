// The multi-record form as a control in a real window on an X server, used
// with the pointer: "All" shows the three records together with "Various"
// on the toolkit's colour where they disagree, a record button shows that
// record, and ten records page with the slider; the objects of a hit list
// are records as a drawing's are.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "platform/vcl/controls.h"
#include "tables/ui/r_dataEntry.h"
#include "tables/ui/r_multiDataEntry.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

class RealXMultiData : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    createOs();
    for (const char* caption : {"a", "a", "b"}) {
      Tgob* ob = g.getItem(g.add(o_point, Txyvalues{{0, 0}}));
      ob->setcol(col_caption, caption);
    }
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 360, 420);
    m = new TmultiDataEntry(form.get());
    m->SetBounds(0, 0, 360, 420);
    m->setG(&g);
    form->Show();
    kvui::settle();
  }
  void TearDown() override {
    form.reset();
    kvui::RealXTest::TearDown();
  }
  // "All" pressed: every record shown together; the caption row, none
  // when the click did not take.
  TdataField* showAll() {
    if (!kvui::xClick(*m->allBut, m->allBut->Width() / 2, m->allBut->Height() / 2)) return nullptr;
    kvui::settle();
    return m->recordNum() == -1 ? m->de->rowOf(col_caption) : nullptr;
  }
  // The colour (0x00BBGGRR) of a screen pixel.
  int32_t screenColour(const Tcontrol& c, int x, int y) {
    const TPoint p = c.ClientToScreen(TPoint{x, y});
    const kvtest::ToolResult r = kvtest::runTool(
        {"sh", "-c",
         "import -window root -depth 8 miff:- | convert - -format '%[fx:round(255*p{" +
             std::to_string(p.x) + "," + std::to_string(p.y) + "}.r)] %[fx:round(255*p{" +
             std::to_string(p.x) + "," + std::to_string(p.y) + "}.g)] %[fx:round(255*p{" +
             std::to_string(p.x) + "," + std::to_string(p.y) + "}.b)]' info:"});
    int rr = -1, gg = -1, bb = -1;
    std::sscanf(r.out.c_str(), "%d %d %d", &rr, &gg, &bb);
    return rr | (gg << 8) | (bb << 16);
  }
  TgobArray g;
  std::unique_ptr<Tform> form;
  TmultiDataEntry* m = nullptr;
};

} // namespace

TEST(XvfbMultiData, MultiRecordFormOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  EXPECT_TRUE(kvui::runRealXChild("RealXMultiData.*", 3));
}

TEST_F(RealXMultiData, AllShowsVariousAndAButtonShowsItsRecord) {
  ASSERT_TRUE(m->allBut->Visible());
  TdataField* caption = showAll();
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->various);
  kvui::settle();
  EXPECT_EQ(screenColour(*caption, caption->xdivide + 30, 3), varColour & 0xFFFFFF);

  ASSERT_TRUE(kvui::xClick(*m->but[2], m->but[2]->Width() / 2, m->but[2]->Height() / 2));
  kvui::settle();
  EXPECT_EQ(m->recordNum(), 2);
  EXPECT_EQ(m->de->gob(), g.getItem(2));
  EXPECT_EQ(m->de->rowOf(col_caption)->fvalue, "b");
}

TEST_F(RealXMultiData, TenRecordsPageWithTheSlider) {
  for (int i = 0; i < 7; ++i)
    g.getItem(g.add(o_point, Txyvalues{{0, 0}}))->setcol(col_caption, "c");
  m->setG(&g);
  kvui::settle();
  ASSERT_TRUE(m->slider->Visible());
  for (Tbutton* b : m->but) EXPECT_FALSE(b->Visible());
  // A click on the slider's track to the right of its thumb steps on by one.
  ASSERT_TRUE(kvui::xClick(*m->slider, m->slider->Width() - m->slider->rightMargin - 2,
                           m->slider->Height() / 2));
  kvui::settle();
  EXPECT_EQ(m->recordNum(), 1);
  EXPECT_EQ(m->de->gob(), g.getItem(1));
  EXPECT_EQ(g.getItem(1)->state, gob_select);
}

// The objects of a hit list as the records: the same bar and "All" view as
// for a drawing, each hit naming its object by the drawing it was tagged
// with and its slot there.
TEST_F(RealXMultiData, AHitListsObjectsAreTheRecords) {
  TgobArray other;
  other.getItem(other.add(o_point, Txyvalues{{5, 5}}))->setcol(col_caption, "b");
  ThitList hits;
  for (const auto& [drawing, slot] :
       {std::pair<TgobArray*, int32_t>{&g, 1}, {&g, 0}, {&other, 0}}) {
    Thitrec* h = hits.getitem(hits.add());
    h->tag = reinterpret_cast<intptr_t>(drawing);
    h->index = slot;
  }
  m->setHits(&hits);
  kvui::settle();
  EXPECT_EQ(m->records(), 3);
  EXPECT_EQ(m->de->gob(), g.getItem(1));
  TdataField* caption = showAll();
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->various);
  ASSERT_TRUE(kvui::xClick(*m->but[2], m->but[2]->Width() / 2, m->but[2]->Height() / 2));
  kvui::settle();
  EXPECT_EQ(m->recordNum(), 2);
  EXPECT_EQ(m->de->gob(), other.getItem(0));
  EXPECT_EQ(m->de->rowOf(col_caption)->fvalue, "b");
  // Two hits of one caption show it, not "Various"; a drawing given again
  // takes the place of the hits.
  hits.delete_(2);
  m->setHits(&hits);
  caption = showAll();
  ASSERT_NE(caption, nullptr);
  EXPECT_FALSE(caption->various);
  EXPECT_EQ(caption->fvalue, "a");
  m->setG(&g);
  kvui::settle();
  EXPECT_EQ(m->records(), 3);
  EXPECT_EQ(m->de->gob(), g.getItem(0));
}
