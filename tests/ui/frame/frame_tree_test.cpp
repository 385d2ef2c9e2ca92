// The two-level tree list: the click sequences and the tree's ownership.
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/frame/r_treeList.h"

using namespace korvane;

namespace {

class FrameTree : public kvframe::FrameTest {};

// Clicks on rows by their text; after each, the rows and the selection.
struct ClickCase {
  const char* id;
  bool backward;
  std::vector<const char*> clicks;
  std::vector<std::string> rows; // after the last click
  int32_t findex, fsubIndex;
  const char* selected;
  const char* subSelected;
};

const ClickCase kClicks[] = {
    {"tree-1 open group 2", false, {"g2"}, {"g0", "g1", "g2", "c0", "c1", "c2"}, 2, -1, "g2", ""},
    {"tree-2 close it again", false, {"g2", "g2"}, {"g0", "g1", "g2"}, -1, -1, "", ""},
    {"tree-3 group 0 closes group 2",
     false,
     {"g2", "g0"},
     {"g0", "a0", "g1", "g2"},
     0,
     -1,
     "g0",
     ""},
    {"tree-4 pick a sub-item",
     false,
     {"g2", "c1"},
     {"g0", "g1", "g2", "c0", "c1", "c2"},
     2,
     1,
     "g2",
     "c1"},
    {"tree-5 backward: last first",
     true,
     {"g2", "c2"},
     {"g0", "g1", "g2", "c2", "c1", "c0"},
     2,
     2,
     "g2",
     "c2"},
    {"tree-6 group after sub-item",
     false,
     {"g2", "c1", "g0"},
     {"g0", "a0", "g1", "g2"},
     0,
     -1,
     "g0",
     ""},
    {"tree-7 empty sub-list opens without rows",
     false,
     {"g1"},
     {"g0", "g1", "g2"},
     1,
     -1,
     "g1",
     ""},
};

void fill(TtreeList& t) {
  t.add("g0", std::make_unique<TStrings>(TStrings{"a0"}));
  t.add("g1", std::make_unique<TStrings>());
  t.add("g2", std::make_unique<TStrings>(TStrings{"c0", "c1", "c2"}));
}

void clickText(TtreeList& t, const std::string& text) {
  t.SetItemIndex(t.IndexOf(text));
  t.doSelect();
}

} // namespace

TEST_F(FrameTree, ClickSequences) {
  for (const ClickCase& c : kClicks) {
    SCOPED_TRACE(c.id);
    TtreeList t(nullptr);
    t.backwardSubList = c.backward;
    fill(t);
    t.refresh();
    int clicks = 0;
    t.onClick = [&](TtreeList* s) { clicks += s == &t; };
    for (const char* k : c.clicks) clickText(t, k);
    std::vector<std::string> rows;
    for (const TListItem& i : t.Items()) rows.push_back(i.text);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(t.findex, c.findex);
    EXPECT_EQ(t.fsubIndex, c.fsubIndex);
    EXPECT_EQ(t.selected(), c.selected);
    EXPECT_EQ(t.subSelected(), c.subSelected);
    EXPECT_EQ(clicks, int(c.clicks.size()));
  }
}

TEST_F(FrameTree, RealClickAndOpenBoxGlyph) {
  Tform f;
  f.SetBounds(0, 0, 240, 200);
  TtreeList t(&f);
  t.SetBounds(0, 0, 240, 200);
  fill(t);
  t.refresh();
  f.Show();
  kvframe::pump();
  const TRect r = t.ItemRect(2);
  kvframe::move(f, r.left + 60, r.top + r.height() / 2);
  kvframe::button(f, r.left + 60, r.top + r.height() / 2, true);
  kvframe::button(f, r.left + 60, r.top + r.height() / 2, false);
  kvframe::pump();
  EXPECT_EQ(t.selected(), "g2");
  ASSERT_EQ(t.Count(), 6);
  // The open group's box shows a minus: its centre column above the bar is white.
  f.Invalidate();
  f.PaintNow();
  const int32_t m = osScreen().gp(5);
  int32_t h = r.height() - 2 * m;
  if (h % 2 == 0) ++h;
  const int cx = r.left + m + h / 2, cy = r.top + m + h / 2;
  EXPECT_EQ(kvframe::rgbAt(f, cx, cy), 0x000000u);
  EXPECT_EQ(kvframe::rgbAt(f, cx, cy - 1), 0xFFFFFFu);
  const TRect r0 = t.ItemRect(0); // a closed group: plus
  const int cy0 = r0.top + m + h / 2;
  EXPECT_EQ(kvframe::rgbAt(f, cx, cy0 - 1), 0x000000u);
}

TEST_F(FrameTree, CallersTreeOutlivesTheList) {
  TStrings subA{"x", "y"};
  TtreeStrings mine{{"A", &subA}, {"B", nullptr}};
  {
    TtreeList t(nullptr);
    t.setTree(&mine);
    EXPECT_EQ(t.Count(), 2);
    t.setIndex(0, 1);
    EXPECT_EQ(t.Count(), 4);
    EXPECT_EQ(t.subSelected(), "y");
    EXPECT_EQ(t.fitemindex, 2);
  }
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].sub, &subA);
  EXPECT_EQ(subA, (TStrings{"x", "y"}));
}
