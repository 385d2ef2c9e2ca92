// The tool option dialogs: input that is not a number stores nothing and
// runs nothing; each dialog's values go to "tool options.ini" and come back
// in the next dialog; the enabling rules of the cutter, buffer, merge and
// sliver dialogs; the buffer dialog kept on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_screen.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_objectMenu.h"
#include "tools_ui/r_toolDialogs.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_toolOptions.h"

using namespace korvane;

namespace {

class ToolDialogs : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    dir = kvtest::freshDir("tooldialogs");
    ini = openToolOptions(dir);
  }
  // Saves the file and opens it again, as the next dialog would find it.
  void reopen() {
    ASSERT_TRUE(ini->save());
    ini = openToolOptions(dir);
  }
  void type(Tedit* e, const std::string& text) {
    e->setText(text);
    e->ForceChange();
  }
  Tgob* polygon(TgobArray& g) {
    return g.getItem(g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
  }
  Tgob* line(TgobArray& g) { return g.getItem(g.add(o_line, Txyvalues{{0, 0}, {10, 0}})); }
  std::string dir;
  std::unique_ptr<TZQini> ini;
};

} // namespace

TEST_F(ToolDialogs, AWidthThatIsNoNumberStoresNothing) {
  ini->writestring("options", "temp cutter width", "3");
  ini->writestring("options", "buffer width", "7");
  ini->writestring("options", "sliver size", "20");
  const std::string before = ini->asText();
  TgobArray g;
  polygon(g);
  for (const char* bad : {"abc", "", "1.2.3", "nan"}) {
    SCOPED_TRACE(bad);
    TcutDlg cut(nullptr, *ini);
    type(cut.wedit, bad);
    EXPECT_FALSE(cut.accept());
    TbufferDlg buf(nullptr, *ini, &g);
    type(buf.wedit, bad);
    EXPECT_FALSE(buf.okbut->enabled());
    EXPECT_FALSE(buf.accept());
    ToverlapDlg sliv(nullptr, *ini);
    type(sliv.slivedit, bad);
    EXPECT_FALSE(sliv.okbut->enabled());
    EXPECT_FALSE(sliv.accept());
    EXPECT_EQ(ini->asText(), before);
  }
  // A buffer needs a width above 0: OK stays off and nothing is stored.
  for (const char* zero : {"0", "-4"}) {
    SCOPED_TRACE(zero);
    TbufferDlg buf(nullptr, *ini, &g);
    type(buf.wedit, zero);
    EXPECT_FALSE(buf.okbut->enabled());
    EXPECT_FALSE(buf.accept());
    EXPECT_EQ(ini->asText(), before);
  }
}

// Through the drawing manager: "cut live layer with line" with a width that
// is not a number, confirmed with OK, runs nothing and stores nothing.
TEST_F(ToolDialogs, ACutWithABadWidthRunsNothing) {
  TgobArray g;
  TdrawMan dm(nullptr, &g, dir);
  bindToolMenu(dm);
  line(g);
  g.getItem(g.add(o_line, Txyvalues{{5, -5}, {5, 5}}));
  Tsnapper& sn = dm.toolMan().snapperRef();
  sn.snapG = &g;
  sn.snapIndex = 1;
  const std::string before = dm.toolMan().toolsini().asText();
  int shown = 0;
  Application().CallLater(50, [&] {
    auto* d = dynamic_cast<TcutDlg*>(Application().ActiveForm());
    if (!d) return;
    ++shown;
    type(d->wedit, "wide");
    kvui::click(*d, d->okbut->Left() + 5, d->okbut->Top() + 5);
  });
  // Should the dialog not answer, it is cancelled so the test ends.
  Application().CallLater(4000, [] {
    if (Tform* f = Application().ActiveForm()) f->SetModalResult(mrCancel);
  });
  dm.menu.itemID = topo_line_cut;
  dm.menu.snapper = &sn;
  dm.doMenu();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(g.count(), 2);
  EXPECT_EQ(g.getItem(0)->xy[0].size(), 2u);
  EXPECT_EQ(g.getItem(1)->xy[0].size(), 2u);
  EXPECT_EQ(dm.toolMan().toolsini().asText(), before);
}

TEST_F(ToolDialogs, ValuesAreStoredAndReadBack) {
  TgobArray g;
  polygon(g);
  g.columns().Add(ftString, "Owner");
  {
    TcutDlg d(nullptr, *ini);
    type(d.wedit, "12.5");
    d.optBox->setItemID(2);
    ASSERT_TRUE(d.accept());
    EXPECT_DOUBLE_EQ(d.cutterwidth, 12.5);
    EXPECT_EQ(d.cutterOption, 2);
  }
  {
    TbufferDlg d(nullptr, *ini, &g);
    type(d.wedit, "25");
    d.numBox->setIndex(2);
    d.optBox->setItemID(buffer_internal);
    d.optionChanged();
    d.retainBox->setchecked(false);
    ASSERT_TRUE(d.accept());
    EXPECT_EQ(d.bufferNumber, 3);
    EXPECT_EQ(d.bufferOption, buffer_internal);
    EXPECT_FALSE(d.retainOriginals);
  }
  {
    TmergeDlg d(nullptr, *ini, &g);
    d.allBox->setchecked(false);
    d.allChanged();
    d.optBox->SetSelected(1, true); // with same ID
    d.optBox->SetSelected(3, true); // "Owner", column 0
    ASSERT_TRUE(d.accept());
    EXPECT_EQ(d.results, (TiList{-4, 0}));
  }
  {
    ToverlapDlg d(nullptr, *ini);
    type(d.slivedit, "75");
    ASSERT_TRUE(d.accept());
    EXPECT_DOUBLE_EQ(d.sliverSize, 75);
  }
  reopen();
  EXPECT_TRUE(std::filesystem::exists(toolOptionsPath(dir)));
  EXPECT_EQ(std::filesystem::path(toolOptionsPath(dir)).filename(), "tool options.ini");
  const struct {
    const char* key;
    const char* value;
  } keys[] = {{"temp cutter width", "12.5"}, {"temp cutter option", "2"},
              {"buffer width", "25"},        {"buffer numbers", "3"},
              {"buffer option", "2"},        {"retain original polygons", "no"},
              {"merge", "id,Owner"},         {"sliver size", "75"},
              {"absorb slivers", "yes"}};
  for (const auto& k : keys) EXPECT_EQ(ini->readString("options", k.key, "?"), k.value) << k.key;
  TcutDlg cut(nullptr, *ini);
  EXPECT_EQ(cut.wedit->text(), "12.5");
  EXPECT_EQ(cut.optBox->getItemId(), 2);
  TbufferDlg buf(nullptr, *ini, &g);
  EXPECT_EQ(buf.wedit->text(), "25");
  EXPECT_EQ(buf.numBox->getIndex(), 2);
  EXPECT_EQ(buf.optBox->getItemId(), buffer_internal);
  EXPECT_FALSE(buf.retainBox->checked());
  TmergeDlg merge(nullptr, *ini, &g);
  EXPECT_FALSE(merge.allBox->checked());
  EXPECT_TRUE(merge.optBox->Selected(1));
  EXPECT_TRUE(merge.optBox->Selected(3));
  EXPECT_FALSE(merge.optBox->Selected(0));
  ToverlapDlg sliv(nullptr, *ini);
  EXPECT_EQ(sliv.slivedit->text(), "75");
  EXPECT_TRUE(sliv.slivBox->checked());
}

TEST_F(ToolDialogs, CutterKindListFollowsTheWidth) {
  ini->writestring("options", "temp cutter width", "0");
  TcutDlg d(nullptr, *ini);
  EXPECT_FALSE(d.optBox->Enabled());
  type(d.wedit, "5");
  EXPECT_TRUE(d.optBox->Enabled());
  type(d.wedit, "five");
  EXPECT_FALSE(d.optBox->Enabled());
  // A width of 0 is valid: the cut is made with the line itself.
  type(d.wedit, "0");
  d.optBox->SetItemIndex(-1);
  ASSERT_TRUE(d.accept());
  EXPECT_EQ(d.cutterwidth, 0);
  EXPECT_EQ(d.cutterOption, -1);
}

TEST_F(ToolDialogs, BufferKindsFollowTheObjects) {
  TgobArray one, lineOnly, two, points;
  polygon(one);
  line(lineOnly);
  polygon(two);
  polygon(two);
  points.add(o_point, Txyvalues{{1, 1}});
  {
    SCOPED_TRACE("buf-1 one polygon: external buffers keep the source");
    TbufferDlg d(nullptr, *ini, &one);
    ASSERT_NE(d.retainBox, nullptr);
    EXPECT_EQ(d.retainBox->caption(), "Retain original polygon");
    d.optBox->setItemID(buffer_external);
    d.optionChanged();
    EXPECT_FALSE(d.retainBox->enabled());
    d.retainBox->setchecked(false);
    ASSERT_TRUE(d.accept());
    EXPECT_TRUE(d.retainOriginals);
  }
  {
    SCOPED_TRACE("buf-2 two polygons");
    TbufferDlg d(nullptr, *ini, &two);
    EXPECT_EQ(d.retainBox->caption(), "Retain original polygons");
  }
  {
    SCOPED_TRACE("buf-3 one line: stored option 1 selects no row");
    ini->writeInteger("options", "buffer option", 1);
    ini->writeInteger("options", "buffer numbers", 0);
    TbufferDlg d(nullptr, *ini, &lineOnly);
    EXPECT_EQ(d.retainBox, nullptr);
    ASSERT_NE(d.optBox, nullptr);
    EXPECT_EQ(d.optBox->Count(), 3);
    EXPECT_EQ(d.optBox->getID(1), buffer_line_rightline);
    EXPECT_EQ(d.numBox->getIndex(), 0);
    ASSERT_TRUE(d.accept());
    EXPECT_EQ(d.bufferOption, -1);
    EXPECT_EQ(d.bufferNumber, 1);
  }
  {
    SCOPED_TRACE("buf-4 points only: no list, external");
    TbufferDlg d(nullptr, *ini, &points);
    EXPECT_EQ(d.optBox, nullptr);
    EXPECT_EQ(d.Height(), osScreen().gp(56));
    ASSERT_TRUE(d.accept());
    EXPECT_EQ(d.bufferOption, buffer_external);
  }
}

TEST_F(ToolDialogs, BufferDialogStaysOnTheScreen) {
  TgobArray g;
  polygon(g);
  TbufferDlg d(nullptr, *ini, &g);
  const TRect wa = Screen().WorkAreaRect();
  EXPECT_EQ(d.placeFor(wa.left + 10, wa.top + 10), (TPoint{wa.left + 10, wa.top + 10}));
  const TPoint p = d.placeFor(wa.right - 5, wa.bottom - 5);
  EXPECT_EQ(p.x, wa.right - 5 - d.Width());
  EXPECT_EQ(p.y, wa.bottom - 5 - d.Height());
}

TEST_F(ToolDialogs, MergeTicksOnlyWhatMatches) {
  TgobArray g;
  polygon(g);
  g.columns().Add(ftString, "Owner");
  ini->writestring("options", "merge", "ID,nothing");
  TmergeDlg d(nullptr, *ini, &g);
  EXPECT_FALSE(d.allBox->checked());
  EXPECT_TRUE(d.optBox->Enabled());
  for (int32_t r = 0; r < d.optBox->Count(); ++r) EXPECT_EQ(d.optBox->Selected(r), r == 1) << r;
  EXPECT_EQ(d.optBox->Strings(3), "with same value of \"Owner\"");
  d.allBox->setchecked(true);
  d.allChanged();
  EXPECT_FALSE(d.optBox->Enabled());
  ASSERT_TRUE(d.accept());
  EXPECT_EQ(d.results, TiList{-99});
  EXPECT_EQ(ini->readString("options", "merge", ""), "all");
}

TEST_F(ToolDialogs, UncheckedSliversGiveSizeZero) {
  ini->writestring("options", "sliver size", "40");
  {
    ToverlapDlg d(nullptr, *ini);
    d.slivBox->setchecked(false);
    d.checkChanged();
    EXPECT_FALSE(d.slivedit->enabled());
    type(d.slivedit, "x"); // not read while unchecked
    ASSERT_TRUE(d.accept());
    EXPECT_EQ(d.sliverSize, 0);
  }
  EXPECT_EQ(ini->readString("options", "absorb slivers", ""), "no");
  EXPECT_EQ(ini->readString("options", "sliver size", ""), "40");
  ToverlapDlg next(nullptr, *ini);
  EXPECT_FALSE(next.slivBox->checked());
}
