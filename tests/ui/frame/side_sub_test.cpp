// Sub-side bars: the bar's height stops at maxHeight, the side bar hands it
// its free height, items open one at a time, and the item boxes.
#include <chrono>

#include "foundation/r_os_screen.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

class SubSide : public kvframe::FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 500, 600);
    bar = new TsideBar(form.get());
    bar->SetBounds(0, 0, 300, 600);
    section = bar->add("layers", 1);
    sub = std::make_unique<TsubSideBar>(nullptr, section);
    sub->SetWidth(bar->Width() - 1);
    section->setPanel(sub.get());
    form->Show();
    kvframe::pump();
  }
  void TearDown() override {
    form.reset();
    sub.reset();
    FrameTest::TearDown();
  }
  std::unique_ptr<Tform> form;
  TsideBar* bar = nullptr;
  TsideItem* section = nullptr;
  std::unique_ptr<TsubSideBar> sub;
};

} // namespace

TEST_F(SubSide, HeightStopsAtMaxHeight) {
  const int32_t cap = osScreen().gp(16);
  struct Case {
    const char* id;
    int items;
    int32_t maxHeight;
    int32_t height;
    bool scrolls;
  };
  const Case cases[] = {
      {"sub-1 fits", 3, 120, 3 * cap, false},
      {"sub-2 stops at maxHeight", 12, 120, 120, true},
      {"sub-3 lower maxHeight", 12, 60, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    sub->clear();
    for (int i = 0; i < c.items; ++i) sub->add("item " + std::to_string(i), i);
    sub->setMaxHeight(c.maxHeight);
    sub->doChangeHeight(nullptr);
    EXPECT_EQ(sub->Height(), c.height);
    EXPECT_EQ(sub->listHeight(), c.height);
    EXPECT_EQ(sub->scrolling(), c.scrolls);
    EXPECT_EQ(section->openHeight(), c.height + section->capHt);
    EXPECT_EQ(sub->a.back()->index, c.items - 1);
  }
  // The side bar gives the sub-side bar its free height when it is resized.
  bar->SetBounds(0, 0, 300, 400);
  EXPECT_EQ(sub->maxHeight(), bar->getMaxHeight());
}

// Opening an item with onlyOneOpen closes the others; the panel is made on
// first opening; the remove box reports 50 ms later and delete renumbers.
TEST_F(SubSide, ItemsOpenAndBoxes) {
  sub->onlyOneOpen = true;
  int panels = 0;
  std::vector<std::unique_ptr<TZQcontrol>> owned;
  sub->onNeedPanel = [&](Tcontrol* s) {
    ++panels;
    owned.push_back(std::make_unique<TZQcontrol>());
    owned.back()->SetHeight(30);
    static_cast<TsubSideItem*>(s)->setPanel(owned.back().get());
  };
  for (int i = 0; i < 3; ++i) sub->add("item " + std::to_string(i), 10 + i);
  sub->doChangeHeight(nullptr);
  bar->setSel(section);
  TsubSideItem* i0 = sub->a[0];
  TsubSideItem* i1 = sub->a[1];
  i0->hit = -1;
  i0->click();
  EXPECT_TRUE(i0->open());
  EXPECT_EQ(i0->Height(), i0->capHt + 30);
  i1->hit = -1;
  i1->click();
  EXPECT_TRUE(i1->open());
  EXPECT_FALSE(i0->open());
  EXPECT_EQ(i0->Height(), i0->capHt);
  EXPECT_EQ(panels, 2);
  EXPECT_EQ(sub->Height(), 2 * i0->capHt + i1->capHt + 30);

  std::vector<int64_t> removed;
  sub->onDelete = [&](Tcontrol* s) { removed.push_back(static_cast<TsubSideItem*>(s)->id); };
  TsubSideItem* i2 = sub->a[2];
  i2->placeBoxes();
  ASSERT_GT(i2->closeBox.right, i2->closeBox.left);
  EXPECT_EQ(i2->boxAt(i2->closeBox.left + 2, 4), 1);
  i2->hit = 1;
  i2->click();
  EXPECT_TRUE(removed.empty()) << "50 ms later";
  const auto t0 = std::chrono::steady_clock::now();
  while (removed.empty() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(3)) {
    kvframe::pump();
    SDL_Delay(2);
  }
  EXPECT_EQ(removed, std::vector<int64_t>{12});
  sub->delete_(sub->find(int64_t(11)));
  ASSERT_EQ(sub->count(), 2);
  EXPECT_EQ(sub->a[1]->index, 1);
  EXPECT_EQ(sub->find(int64_t(12)), 1);
}
