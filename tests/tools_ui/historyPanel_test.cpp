// The live layer's history panel (undo steps newest first, "Copy to live
// layer" keeping the later steps for redo) and the back-up panel over
// "backup.db" (versions per file newest first, previewed, handed back and
// purged by age), with the database as the sqlite3 shell sees it.
#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "platform/vcl/application.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_historyPanel.h"
#include "ui/frame/r_treeList.h"

using namespace korvane;

namespace {

// Empties `g` and adds `n` points.
void hpPoints(TgobArray& g, int n) {
  g.clear();
  for (int i = 1; i <= n; ++i) g.add(o_point, TpolyXyValues{{{double(i), double(i)}}});
  g.updateBounds();
}

class HistoryPanelTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    dir = kvtest::freshDir("history-panel");
  }
  std::string dir;
};

std::vector<std::string> rowsOf(const TlistBox& l) {
  std::vector<std::string> r;
  for (int32_t i = 0; i < l.Count(); ++i) r.push_back(l.Strings(i));
  return r;
}

} // namespace

// Five steps (step n holds n points) list newest first with ids 5..1, the
// newest previewed; "Copy to live layer" on step 3 makes it current and
// redo then leads to steps 4 and 5. A pending snapshot is stored before the
// list is made.
TEST_F(HistoryPanelTest, StepsNewestFirstAndCopyToLiveKeepsRedo) {
  TgobArray live;
  TbackUpLive store(dir + "backUpLive.db");
  ASSERT_TRUE(store.hasDatabase());
  store.setG(&live);
  for (int n = 1; n <= 4; ++n) {
    hpPoints(live, n);
    ASSERT_TRUE(store.save("step " + std::to_string(n)));
  }
  hpPoints(live, 5);
  store.DelayedSave(60, "step 5"); // pending: the panel stores it first

  auto panel = std::make_unique<TliveBackUpPanel>(store);
  panel->fill();
  ASSERT_EQ(store.count(), 5);
  TlistBox& list = *panel->list();
  ASSERT_EQ(list.Count(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list.getID(i), 5 - i);
    EXPECT_NE(list.Strings(i).find("step " + std::to_string(5 - i)), std::string::npos)
        << list.Strings(i);
  }
  EXPECT_EQ(list.ItemIndex(), 0);
  EXPECT_EQ(panel->preview().count(), 5);

  list.SetItemIndex(2);
  panel->doClick(&list);
  EXPECT_EQ(panel->preview().count(), 3);
  const std::string saved = dir + "step3.dra";
  ASSERT_TRUE(panel->saveAs(saved)) << panel->err();
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, saved));
  EXPECT_EQ(back.count(), 3);

  panel->doClick(panel->liveButton());
  EXPECT_EQ(panel->ModalResult(), TModalResult(1));
  panel.reset();
  EXPECT_EQ(store.position(), 3);
  EXPECT_EQ(live.count(), 3);
  ASSERT_TRUE(store.redoAvailable());
  ASSERT_TRUE(store.redo());
  EXPECT_EQ(live.count(), 4);
  ASSERT_TRUE(store.redo());
  EXPECT_EQ(live.count(), 5);
  EXPECT_FALSE(store.redoAvailable());

  // The close cross closes with result 1 and leaves the store where it is.
  TliveBackUpPanel again(store);
  again.Show();
  Application().ProcessMessages();
  const TRect cross = again.closeBox;
  const int cx = (cross.left + cross.right) / 2, cy = (cross.top + cross.bottom) / 2;
  kvui::move(again, cx, cy);
  Application().ProcessMessages();
  kvui::click(again, cx, cy);
  Application().ProcessMessages();
  EXPECT_EQ(again.ModalResult(), TModalResult(1));
  EXPECT_EQ(store.position(), 5);
  again.Hide();
}

// Two versions of a drawing file in "backup.db", the older stored 40 days
// ago: the tree lists the file and, opened, its versions newest first; a
// file row disables the buttons, a version enables them and previews its
// drawing, which "Copy to live layer" hands to the opener. The days box
// takes only a whole number above 0; "Discard" at 30 days removes the old
// version (sqlite3 shows what is left) and disables itself.
TEST_F(HistoryPanelTest, BackupVersionsPreviewedRestoredAndPurged) {
  KV_NEED_TOOL("sqlite3");
  settings().writeInteger("live", "days to save", 90);
  const std::string dbName = dir + "backup.db";
  const std::string file = dir + "sites.dra";
  auto sql = [&](const std::string& statement) {
    const auto r = kvtest::runTool({"sqlite3", dbName, statement});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  };
  auto writeDrawing = [&](int n) {
    TgobArray g;
    hpPoints(g, n);
    TwriteDra w;
    ASSERT_TRUE(w.write(g, file)) << w.err();
  };
  {
    TbackUpDB store(dbName);
    writeDrawing(2);
    ASSERT_TRUE(store.save(file)) << store.err();
    writeDrawing(7);
    ASSERT_TRUE(store.save(file)) << store.err();
  }
  sql("UPDATE files SET date = strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-40 days') "
      "WHERE rowid = (SELECT min(rowid) FROM files)");
  EXPECT_EQ(sql("SELECT count(*) FROM files WHERE filename = '" + file + "'"), "2\n");

  Tform form;
  form.SetBounds(0, 0, 800, 600);
  TbackupPanel& panel = *new TbackupPanel(&form, dbName);
  panel.SetBounds(0, 0, 800, 600);
  int recovered = 0;
  panel.onRecover = [&](TbackupPanel& p) {
    ++recovered;
    EXPECT_EQ(p.version()->count(), 7);
  };
  panel.reenter();
  TtreeList& tree = *panel.tree();
  ASSERT_EQ(tree.Count(), 1);
  tree.SetItemIndex(0);
  tree.doSelect(); // the file row opens its versions
  const TStrings dates = panel.db().getVersions(file);
  ASSERT_EQ(dates.size(), 2u);
  EXPECT_EQ(rowsOf(tree), (std::vector<std::string>{file, dates[1], dates[0]}));
  EXPECT_FALSE(panel.loadButton()->Enabled());
  EXPECT_FALSE(panel.saveButton()->Enabled());

  tree.SetItemIndex(1); // the newest version
  tree.doSelect();
  ASSERT_NE(panel.version(), nullptr);
  EXPECT_EQ(panel.version()->count(), 7);
  EXPECT_TRUE(panel.loadButton()->Enabled());
  EXPECT_TRUE(panel.saveButton()->Enabled());
  panel.doClick(panel.loadButton());
  EXPECT_EQ(recovered, 1);
  tree.SetItemIndex(2); // the older version
  tree.doSelect();
  EXPECT_EQ(panel.version()->count(), 2);
  const std::string copy = dir + "copy.dra";
  ASSERT_TRUE(panel.saveVersionAs(copy)) << panel.err();
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, copy));
  EXPECT_EQ(back.count(), 2);
  tree.SetItemIndex(0); // the file row again
  tree.doSelect();
  EXPECT_FALSE(panel.loadButton()->Enabled());

  for (const char* bad : {"0", "abc", "-5", ""}) {
    SCOPED_TRACE(bad);
    panel.daysEdit()->setText(bad);
    panel.doClick(panel.daysEdit());
    EXPECT_FALSE(panel.discardButton()->Enabled());
    EXPECT_EQ(settings().readInteger("live", "days to save", -1), 90);
  }
  panel.daysEdit()->setText("30");
  panel.doClick(panel.daysEdit());
  EXPECT_TRUE(panel.discardButton()->Enabled());
  EXPECT_EQ(settings().readInteger("live", "days to save", -1), 30);
  panel.doClick(panel.discardButton());
  EXPECT_FALSE(panel.discardButton()->Enabled());
  EXPECT_EQ(panel.db().getVersions(file), (TStrings{dates[1]}));
  EXPECT_EQ(sql("SELECT date FROM files WHERE filename = '" + file + "'"), dates[1] + "\n");

  // The close cross hides the panel.
  panel.Show();
  form.Show();
  Application().ProcessMessages();
  const int cx = panel.Width() - 10, cy = 10;
  kvui::move(form, cx, cy);
  Application().ProcessMessages();
  kvui::click(form, cx, cy);
  Application().ProcessMessages();
  EXPECT_FALSE(panel.Visible());
  form.Hide();
}
