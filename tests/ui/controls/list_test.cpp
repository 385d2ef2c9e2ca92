// TlistBox painted (hover tint, null fill below the last row, read-only
// rows, check-list colours) and driven (check column, pop-up mode), with its
// ids, natural size and delayed scroll to the top.
#include <memory>

#include "foundation/r_os_blend.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;
using kvui::rgbAt;

namespace {

class List : public kvui::UiTest {};

TlistBox* makeList(Tform& f, int rows) {
  auto* l = new TlistBox(&f);
  l->SetBounds(0, 0, 150, 200);
  for (int i = 0; i < rows; ++i) l->add("row " + std::to_string(i), 100 + i);
  return l;
}

} // namespace

TEST_F(List, idsAndNaturalSize) {
  Tform f;
  TlistBox* l = makeList(f, 0);
  EXPECT_EQ(l->getNheight(), 2 * GetSystemMetrics(SM_CYEDGE)); // empty: edges only
  EXPECT_EQ(l->getItemId(), -1);
  for (int i = 0; i < 3; ++i) l->add("row " + std::to_string(i), 100 + i);
  EXPECT_EQ(l->getNheight(), 3 * l->ItemHeight() + 4);
  l->setItemID(102);
  EXPECT_EQ(l->ItemIndex(), 2);
  EXPECT_EQ(l->getItemId(), 102);
  l->setItemID(7); // unknown: the selection is cleared
  EXPECT_EQ(l->ItemIndex(), -1);
  EXPECT_EQ(l->getItemId(), -1);
  l->setresult("row 1");
  EXPECT_EQ(l->getItemId(), 101);
  EXPECT_TRUE(l->getresult().empty());
}

TEST_F(List, hoverTintAndNullFill) {
  Tform f;
  TlistBox* l = makeList(f, 3);
  showForm(f, 150, 200);
  const int32_t ih = l->ItemHeight();
  kvui::move(f, 120, ih + ih / 2); // over row 1
  kvui::pump();
  EXPECT_EQ(l->over, 1);
  EXPECT_EQ(rgbAt(f, 140, ih + 2), 0xF5F6F9u);
  EXPECT_EQ(rgbAt(f, 140, 2), 0xFFFFFFu); // row 0 keeps white
  // Below the last row: the pale null fill on white.
  int pale = 0;
  for (int y = 3 * ih + 2; y < 190; ++y)
    for (int x = 2; x < 148; ++x) pale += rgbAt(f, x, y) == 0xF3F7FC;
  EXPECT_GT(pale, 50);
  // Without it the area keeps the list's background.
  l->withNullFill = false;
  l->Invalidate();
  kvui::pump();
  pale = 0;
  for (int y = 3 * ih + 2; y < 190; ++y)
    for (int x = 2; x < 148; ++x) pale += rgbAt(f, x, y) != 0xFFFFFF;
  EXPECT_EQ(pale, 0);
  kvui::move(f, 400, 400);
}

TEST_F(List, readOnlyRowsNeverLookSelected) {
  Tform f;
  TlistBox* l = makeList(f, 3);
  l->SetItemIndex(0);
  showForm(f, 150, 200);
  const uint32_t sel = ((osBlend().selColour & 0xFF) << 16) | (osBlend().selColour & 0xFF00) |
                       ((osBlend().selColour >> 16) & 0xFF);
  EXPECT_EQ(rgbAt(f, 140, 3), sel);
  l->readonly = true;
  l->SetFocus();
  l->Invalidate();
  kvui::pump();
  EXPECT_EQ(rgbAt(f, 140, 3), 0xFFFFFFu);
  EXPECT_EQ(rgbAt(f, 3, 1), 0xFFFFFFu); // no focus rectangle either
}

TEST_F(List, checkListChangesOnlyInTheCheckColumn) {
  Tform f;
  TlistBox* l = makeList(f, 3);
  l->setcheckList(true);
  showForm(f, 150, 200);
  const int32_t ih = l->ItemHeight();
  const struct {
    const char* id;
    int x;
    bool checked;
  } cases[] = {{"check-1 text", 60, false},
               {"check-2 box", 10, true},
               {"check-3 text", 80, true},
               {"check-4 box again", 5, false}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    kvui::click(f, t.x, ih / 2);
    kvui::pump();
    EXPECT_EQ(l->Selected(0), t.checked);
  }
  // A checked row in the default colours: green text on #E6FFE6.
  kvui::click(f, 10, ih / 2);
  kvui::move(f, 400, 400);
  kvui::pump();
  EXPECT_EQ(rgbAt(f, 140, 3), 0xE6FFE6u);
  EXPECT_EQ(rgbAt(f, 140, ih + 3), 0xFFE6E6u); // unchecked: red faded 90 %
}

TEST_F(List, popUpAnswersTheClickedRow) {
  Tform f;
  auto* empty = new TlistBox(&f);
  EXPECT_FALSE(empty->PopUp(TRect{10, 10, 50, 30}, 200)); // nothing shown
  auto* l = new TlistBox(&f);
  l->add("a", 1);
  l->add("b", 2);
  showForm(f, 300, 300);
  int32_t width = 0;
  Application().CallLater(30, [&] {
    width = l->Width();
    ASSERT_TRUE(l->dlg);
    const TPoint p = l->ClientToScreen({20, l->ItemHeight() + 3});
    const TPoint q = l->dlg->ScreenToClient(p);
    kvui::click(*l->dlg, q.x, q.y);
  });
  EXPECT_TRUE(l->PopUp(TRect{10, 10, 50, 30}, 200));
  EXPECT_EQ(l->getresult(), "b");
  EXPECT_GE(width, 100); // a narrow list pops up at least 100 wide
  EXPECT_EQ(l->dlg, nullptr);
}

TEST_F(List, scrollToTopWaits40ms) {
  Tform f;
  TlistBox* l = makeList(f, 40);
  showForm(f, 150, 200);
  l->SetTopIndex(20);
  const uint32_t t0 = Application().TickCount();
  l->scrollToTop();
  EXPECT_EQ(l->TopIndex(), 20);
  ASSERT_TRUE(kvui::pumpUntil([&] { return l->TopIndex() == 0; }));
  EXPECT_GE(Application().TickCount() - t0, 40u);
}

TEST_F(List, scrollingReachesTheOwner) {
  Tform f;
  TlistBox* l = makeList(f, 40);
  int scrolls = 0;
  l->onScroll = [&](void* s) { scrolls += s == l; };
  showForm(f, 150, 200);
  kvui::wheel(f, 20, 20, -1);
  kvui::pump();
  EXPECT_GT(l->TopIndex(), 0);
  EXPECT_EQ(scrolls, 1);
  l->SetItemIndex(0);
  l->SetFocus();
  kvui::key(f, SDLK_END, true);
  kvui::key(f, SDLK_END, false);
  kvui::pump();
  EXPECT_EQ(scrolls, 2);
}
